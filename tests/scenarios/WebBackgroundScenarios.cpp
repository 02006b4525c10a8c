// Web backgrounds reached by the user: a tile layer and a WMS layer made in the layers panel,
// set in their dialogs against a local tile server (and a real MapServer when Debian's is
// installed) and shown under the network; places found by address in "Геокодирование" and shown
// on the schematic.
#include "ScenarioKit.h"
#include "ImageCompare.h"
#include "LayerPanelDriver.h"
#include "TileStandIn.h"
#include "TypeText.h"
#include "geo/SystemCoordinates.h"
#include "geo/forms/GeoCod.h"
#include "geo/raster/RastrTile.h"
#include "geo/raster/forms/EditTileLayer.h"
#include "geo/raster/forms/EditWMSLayer.h"
#include "platform/NetFetch.h"
#include "layers/VLLayers.h"
#include "layers/VLLayersFrame.h"
#include "schematic/Msg.h"
#include "platform/TreeGrid.h"
#include "platform/core/IniFile.h"
#include "shell/Globals.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using Scenario = TScenario;

// The newest layer of a kind and its stored settings.
int NewestLayer(TestServer &s, int Tip)
{
    return s.Scalar(QStringLiteral("SELECT MAX(Id) FROM SchemLayers WHERE IdObject = 1 AND Tip = %1").arg(Tip)).toInt();
}

QJsonObject StoredLayerParams(TestServer &s, int Id)
{
    return QJsonDocument::fromJson(s.Scalar(QStringLiteral("SELECT Params FROM SchemLayers WHERE Id = %1").arg(Id)).toString().toUtf8()).object();
}

// A layer of the kind made through "Создать новый слой" and the kind's item.
int NewLayerOfKind(TScenario &sc, TLayersFrame *frame, const QString &item, int Tip)
{
    const int before = NewestLayer(sc.Server(), Tip);
    TMenuDriver menu(item);
    QTest::mouseClick(frame->NewLayerBtn, Qt::LeftButton);
    menu.Wait();
    EXPECT_TRUE(menu.Seen);
    const int id = NewestLayer(sc.Server(), Tip);
    EXPECT_GT(id, before);
    return id;
}

// Waits until the schematic shows Enough pixels of a colour (the tiles arrive on their own).
int WaitForColour(TScenario &sc, QRgb c, int Enough)
{
    int n = 0;
    sc.Until([&] {
        n = CountColour(sc.BoxImage(), c);
        return n >= Enough;
    });
    return n;
}

// The stand-in's blue and orange tile pixels in the box, once they cover a third of it (the
// tiles arrive one by one) or at the wait's deadline.
std::pair<int, int> WaitForTiles(TScenario &sc, int Area)
{
    int blue = 0, orange = 0;
    sc.Until([&] {
        const QImage box = sc.BoxImage();
        blue = CountColour(box, qRgb(40, 140, 220));
        orange = CountColour(box, qRgb(230, 120, 40));
        return blue + orange > Area / 3;
    });
    return {blue, orange};
}

// The base address of a geocoding service in the local settings file.
void SetService(int N, const QString &Base)
{
    TIniFile f(StartOptions.iniPath);
    f.WriteString(QStringLiteral("GeoCoding"), QStringLiteral("Service%1").arg(N), Base);
    ASSERT_TRUE(f.UpdateFile());
}

struct WebScenario : TScenario
{
    TTileStandIn tiles;
    QTemporaryDir cash;
    QString oldCash;

    void SetUp() override
    {
        TScenario::SetUp();
        ASSERT_TRUE(tiles.Ok());
        ASSERT_TRUE(cash.isValid());
    }
    // The cache in a folder of the test's own (after the settings set theirs).
    void OwnCache()
    {
        oldCash = RastrCashPath;
        RastrCashPath = cash.path() + u'/';
    }
    void TearDown() override
    {
        if (!oldCash.isEmpty())
            RastrCashPath = oldCash;
        TScenario::TearDown();
    }
};

} // namespace

TEST_F(WebScenario, ShowMapTilesFromATileServerUnderTheNetwork)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    OwnCache();
    auto *frame = form->LayersPanel->findChild<TLayersFrame *>();
    ASSERT_NE(frame, nullptr);
    const int id = NewLayerOfKind(*this, frame, QStringLiteral("Tile"), ltTile);

    // "Редактировать текущий слой": the tile dialog filled in and confirmed.
    {
        ModalDriver d([&](QWidget *w) {
            auto *f = qobject_cast<TEditTileLayerForm *>(w);
            if (!f) {
                w->close();
                return;
            }
            f->ChooseProjection = [](int &Id, QString &Cap) {
                Id = 2;
                Cap = QStringLiteral("WGS 84 / Pseudo-Mercator");
                return true;
            };
            QTest::keyClicks(f->TilePathEdit, tiles.Base() + QStringLiteral("/tiles/ok/"));
            QTest::keyClicks(f->ParamsShablonEdit, QStringLiteral("<z>/<x>/<y>"));
            QTest::mouseClick(f->SetExtCB, Qt::LeftButton);
            QTest::mouseClick(f->SetProjectBtn, Qt::LeftButton);
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(frame->EditFileBtn, Qt::LeftButton);
        Idle(100);
        EXPECT_EQ(d.seen, QByteArray("TEditTileLayerForm"));
        EXPECT_FALSE(d.timedOut);
    }
    const QJsonObject stored = StoredLayerParams(Server(), id);
    EXPECT_EQ(stored.value(QStringLiteral("TilePath")).toString(), tiles.Base() + QStringLiteral("/tiles/ok/"));
    EXPECT_EQ(stored.value(QStringLiteral("TileShablon")).toString(), QStringLiteral("<z>/<x>/<y>"));
    EXPECT_TRUE(stored.value(QStringLiteral("TileNeedExt")).toBool());
    EXPECT_EQ(stored.value(QStringLiteral("TileProj")).toInt(), 2);

    // Shown: the tiles come in and the schematic shows them under the network.
    ShowLayer(*this, frame, id);
    const int area = Box()->width() * Box()->height();
    const auto [blue, orange] = WaitForTiles(*this, area);
    EXPECT_GT(blue, area / 8);
    EXPECT_GT(blue + orange, area / 3) << "blue " << blue << " orange " << orange;
    ASSERT_FALSE(tiles.Requests().isEmpty());
    EXPECT_TRUE(tiles.Requests().first().startsWith(QStringLiteral("/tiles/ok/")));
    EXPECT_TRUE(tiles.Requests().first().endsWith(QStringLiteral(".png")));
    // the cache holds them by level, column and row
    int cached = 0;
    for (QDirIterator it(cash.path() + QStringLiteral("/C_%1").arg(id), {QStringLiteral("*.bmp")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++cached;
    EXPECT_GT(cached, 0);

    // The mouse wheel zooms in: the next level's tiles are asked for and shown.
    const qsizetype asked = tiles.Requests().size();
    for (int i = 0; i < 6 && tiles.Requests().size() == asked; ++i) {
        Wheel(Box()->rect().center(), 1);
        // The zoom gesture ends, and the view is drawn anew, 250 ms after the last turn.
        EndGesture();
        // the tiles of the new view have been asked for and answered
        Until([] { return NetPending() == 0; });
    }
    EXPECT_GT(tiles.Requests().size(), asked);
    EXPECT_GT(WaitForColour(*this, qRgb(40, 140, 220), area / 8), 0);
}

// The demo network's web map, stored hidden and pointing at the stand-in's usual port: the user
// types the address of the running stand-in into the layer's dialog and shows the layer.
TEST_F(WebScenario, ShowTheDemoWebMapFromTheLayersPanel)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    OwnCache();
    auto *frame = form->LayersPanel->findChild<TLayersFrame *>();
    ASSERT_NE(frame, nullptr);
    const QString caption = QStringLiteral("Web-подложка (локальный сервер)");
    const int id = Server().Scalar(QStringLiteral("SELECT Id FROM SchemLayers WHERE IdObject = 1 AND Tip = 3 AND Caption = ?"), {caption}).toInt();
    ASSERT_GT(id, 0);
    EXPECT_EQ(StoredLayerParams(Server(), id).value(QStringLiteral("TilePath")).toString(), QStringLiteral("http://127.0.0.1:8765/tiles/ok/"));
    // its WMS neighbour is there too, hidden
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IsVisible || ':' || json_extract(Params, '$.UseLayers[0].Name') FROM SchemLayers "
                                             "WHERE IdObject = 1 AND Tip = 4 AND Caption = 'WMS-подложка (локальный сервер)'")).toString(),
              QStringLiteral("0:a"));
    const int area = Box()->width() * Box()->height();
    EXPECT_LT(CountColour(BoxImage(), qRgb(40, 140, 220)), area / 100);

    ASSERT_TRUE(FocusLayer(frame, caption));
    {
        ModalDriver d([&](QWidget *w) {
            auto *f = qobject_cast<TEditTileLayerForm *>(w);
            if (!f) {
                w->close();
                return;
            }
            EXPECT_EQ(f->TilePathEdit->text(), QStringLiteral("http://127.0.0.1:8765/tiles/ok/"));
            f->TilePathEdit->selectAll();
            QTest::keyClick(f->TilePathEdit, Qt::Key_Delete);
            QTest::keyClicks(f->TilePathEdit, tiles.Base() + QStringLiteral("/tiles/ok/"));
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(frame->EditFileBtn, Qt::LeftButton);
        Idle(100);
        EXPECT_EQ(d.seen, QByteArray("TEditTileLayerForm"));
        EXPECT_FALSE(d.timedOut);
    }
    EXPECT_EQ(StoredLayerParams(Server(), id).value(QStringLiteral("TilePath")).toString(), tiles.Base() + QStringLiteral("/tiles/ok/"));
    EXPECT_TRUE(tiles.Requests().isEmpty()) << "a hidden layer asks nothing";

    ShowLayer(*this, frame, id);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IsVisible FROM SchemLayers WHERE Id = %1").arg(id)).toInt(), 1);
    const auto [blue, orange] = WaitForTiles(*this, area);
    EXPECT_GT(blue, area / 8);
    EXPECT_GT(blue + orange, area / 3) << "blue " << blue << " orange " << orange;
    ASSERT_FALSE(tiles.Requests().isEmpty());
    EXPECT_TRUE(tiles.Requests().first().startsWith(QStringLiteral("/tiles/ok/")));
}

TEST_F(WebScenario, SetUpAWMSLayerFromTheServersLayersAndSeeItsPictures)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    OwnCache();
    auto *frame = form->LayersPanel->findChild<TLayersFrame *>();
    ASSERT_NE(frame, nullptr);
    const int id = NewLayerOfKind(*this, frame, QStringLiteral("WMS"), ltWMS);

    // "WMS сервер": the address, "Параметры" reads the layers, two chosen (one twice), "Готово".
    QStringList top;
    {
        ModalDriver d([&](QWidget *w) {
            auto *f = qobject_cast<TEditWMSLayerForm *>(w);
            if (!f) {
                w->close();
                return;
            }
            EXPECT_EQ(f->windowTitle(), QStringLiteral("WMS сервер"));
            EXPECT_EQ(f->SizeEdit->text(), QStringLiteral("256"));
            EXPECT_EQ(f->FormatCB->currentText(), QStringLiteral("png"));
            f->ChooseProjection = [](int &Id, QString &Cap) {
                Id = 2;
                Cap = QStringLiteral("WGS 84 / Pseudo-Mercator");
                return true;
            };
            QTest::keyClicks(f->UrlEdit, tiles.Base() + QStringLiteral("/wms"));
            QTest::mouseClick(f->WMSGetLayersBtn, Qt::LeftButton);
            for (int i = 0; i < f->WMSLayersVST->topLevelItemCount(); ++i)
                top << f->WMSLayersVST->topLevelItem(i)->text(0);
            for (const char *name : {"b", "a", "a"}) {
                QTreeWidgetItem *n = f->FindNode(QString::fromLatin1(name));
                if (!n)
                    continue;
                f->WMSLayersVST->setCurrentItem(n);
                QTest::mouseClick(f->WMSAddLayerBtn, Qt::LeftButton);
            }
            f->UseLayersLB->setCurrentRow(1);
            QTest::mouseClick(f->WMSUpLayerBtn, Qt::LeftButton);
            QTest::mouseClick(f->WMSSetProjectBtn, Qt::LeftButton);
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(frame->EditFileBtn, Qt::LeftButton);
        Idle(100);
        EXPECT_EQ(d.seen, QByteArray("TEditWMSLayerForm"));
        EXPECT_FALSE(d.timedOut);
    }
    EXPECT_EQ(top, QStringList{QStringLiteral("Все слои")});
    const QJsonObject stored = StoredLayerParams(Server(), id);
    EXPECT_EQ(stored.value(QStringLiteral("Url")).toString(), tiles.Base() + QStringLiteral("/wms"));
    EXPECT_EQ(stored.value(QStringLiteral("Version")).toString(), QStringLiteral("1.3.0"));
    EXPECT_EQ(stored.value(QStringLiteral("Size")).toInt(), 256);
    EXPECT_EQ(stored.value(QStringLiteral("Proj")).toInt(), 2);
    const QJsonArray use = stored.value(QStringLiteral("UseLayers")).toArray();
    ASSERT_EQ(use.size(), 2);
    EXPECT_EQ(use[0].toObject().value(QStringLiteral("Name")).toString(), QStringLiteral("a"));
    EXPECT_EQ(use[0].toObject().value(QStringLiteral("Style")).toString(), QStringLiteral("plain"));
    EXPECT_EQ(use[1].toObject().value(QStringLiteral("Name")).toString(), QStringLiteral("b"));
    EXPECT_TRUE(tiles.Agents().contains(QStringLiteral("Velmor")));

    // Shown: the service's pictures under the network.
    ShowLayer(*this, frame, id);
    const int area = Box()->width() * Box()->height();
    EXPECT_GT(WaitForColour(*this, qRgb(60, 200, 90), area / 3), area / 3);
    bool getMap = false;
    for (const QString &r : tiles.Requests())
        getMap = getMap || (r.contains(QStringLiteral("REQUEST=GetMap&CRS=EPSG:3857&BBOX=")) && r.contains(QStringLiteral("&LAYERS=a,b&STYLES=plain,&FORMAT=image/png")));
    EXPECT_TRUE(getMap);

    // The service gone: the dialog says so, keeps the chosen layers by name, and "Готово" stores
    // them unchanged.
    QJsonObject gone = stored;
    gone.insert(QStringLiteral("Url"), QStringLiteral("http://127.0.0.1:1/wms"));
    Server().Exec(QStringLiteral("UPDATE SchemLayers SET Params = ? WHERE Id = %1").arg(id),
                  {QString::fromUtf8(QJsonDocument(gone).toJson(QJsonDocument::Compact))});
    QStringList chosen;
    {
        ModalDriver *self = nullptr;
        ModalDriver d([&](QWidget *w) {
            // The wait window of the capabilities request goes by itself when the refusal comes.
            if (w->objectName() == QLatin1String("NetWaitDialog")) {
                self->poll.start();
                return;
            }
            auto *f = qobject_cast<TEditWMSLayerForm *>(w);
            if (!f) {
                w->close();
                return;
            }
            for (int i = 0; i < f->UseLayersLB->count(); ++i)
                chosen << f->UseLayersLB->item(i)->text();
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
        });
        self = &d;
        QTest::mouseClick(frame->EditFileBtn, Qt::LeftButton);
        Idle(100);
        EXPECT_FALSE(d.timedOut);
    }
    EXPECT_TRUE(messages.contains(QStringLiteral("Не удалось прочитать параметры WMS сервера: сервер отказал в соединении")))
        << messages.join(u'|').toStdString();
    EXPECT_EQ(chosen, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(StoredLayerParams(Server(), id).value(QStringLiteral("UseLayers")), stored.value(QStringLiteral("UseLayers")));
}

// Debian's MapServer (its CGI program behind a small local HTTP wrapper) as the WMS server: its
// layers in the dialog; a picture format it does not offer brings its own refusal into the
// message panel; its pictures under the network once the format is one it draws.
TEST_F(WebScenario, AWMSLayerFromARealMapServer)
{
    const QString mapserv = QStringLiteral("/usr/lib/cgi-bin/mapserv");
    if (!QFile::exists(mapserv))
        GTEST_SKIP() << "MapServer (cgi-mapserver) is not installed";
    TTileStandIn ms(QStringLiteral(VELMOR_FIXTURES "/wms/mapserv_cgi.py"),
                    {QStringLiteral(VELMOR_FIXTURES "/wms/velmor.map"), QStringLiteral("--mapserv"), mapserv});
    ASSERT_TRUE(ms.Ok());
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    OwnCache();
    auto *frame = form->LayersPanel->findChild<TLayersFrame *>();
    ASSERT_NE(frame, nullptr);
    const int id = NewLayerOfKind(*this, frame, QStringLiteral("WMS"), ltWMS);

    // The dialog reads the server's layers; both are chosen, with GIF, which it does not draw.
    QStringList top, children;
    auto edit = [&](const std::function<void(TEditWMSLayerForm &)> &Fill) {
        ModalDriver *self = nullptr;
        ModalDriver d([&](QWidget *w) {
            // The wait window of the capabilities read goes by itself when the answer comes.
            if (w->objectName() == QLatin1String("NetWaitDialog")) {
                self->poll.start();
                return;
            }
            auto *f = qobject_cast<TEditWMSLayerForm *>(w);
            if (!f) {
                w->close();
                return;
            }
            Fill(*f);
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
        });
        self = &d;
        QTest::mouseClick(frame->EditFileBtn, Qt::LeftButton);
        Idle(100);
        EXPECT_EQ(d.seen, QByteArray("TEditWMSLayerForm"));
        EXPECT_FALSE(d.timedOut);
    };
    edit([&](TEditWMSLayerForm &f) {
        f.ChooseProjection = [](int &Id, QString &Cap) {
            Id = 2;
            Cap = QStringLiteral("WGS 84 / Pseudo-Mercator");
            return true;
        };
        QTest::keyClicks(f.UrlEdit, ms.Base() + QStringLiteral("/wms"));
        QTest::mouseClick(f.WMSGetLayersBtn, Qt::LeftButton);
        for (int i = 0; i < f.WMSLayersVST->topLevelItemCount(); ++i) {
            QTreeWidgetItem *t = f.WMSLayersVST->topLevelItem(i);
            top << t->text(0);
            for (int k = 0; k < t->childCount(); ++k)
                children << t->child(k)->text(0) + u'/' + t->child(k)->text(1);
        }
        for (const char *name : {"sushi", "voda"})
            if (QTreeWidgetItem *n = f.FindNode(QString::fromLatin1(name))) {
                f.WMSLayersVST->setCurrentItem(n);
                QTest::mouseClick(f.WMSAddLayerBtn, Qt::LeftButton);
            }
        QTest::mouseClick(f.WMSSetProjectBtn, Qt::LeftButton);
        f.FormatCB->setCurrentIndex(f.FormatCB->findText(QStringLiteral("gif")));
    });
    EXPECT_EQ(top, QStringList{QStringLiteral("Тестовый сервер")});
    EXPECT_EQ(children, (QStringList{QStringLiteral("Суша/sushi"), QStringLiteral("Вода/voda")}));
    const QJsonObject stored = StoredLayerParams(Server(), id);
    EXPECT_EQ(stored.value(QStringLiteral("Version")).toString(), QStringLiteral("1.3.0"));
    EXPECT_EQ(stored.value(QStringLiteral("Format")).toInt(), 1);
    EXPECT_EQ(stored.value(QStringLiteral("UseLayers")).toArray().size(), 2);

    // Shown: the server refuses the format; the panel says so in its words.
    ShowLayer(*this, frame, id);
    const QString refused = QStringLiteral("сервер WMS отклонил запрос: ");
    QString line;
    QElapsedTimer t;
    t.start();
    while (line.isEmpty() && t.elapsed() < 20000) {
        Idle(100);
        for (const QString &l : MsgForm ? MsgForm->Lines() : QStringList())
            if (l.contains(refused))
                line = l;
    }
    EXPECT_TRUE(line.contains(QStringLiteral("image/gif"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("не загружено фрагментов"))) << line.toStdString();
    bool asked = false;
    for (const QString &r : ms.Requests())
        asked = asked || (r.contains(QStringLiteral("&REQUEST=GetMap&CRS=EPSG:3857&BBOX=")) && r.contains(QStringLiteral("&LAYERS=sushi,voda&STYLES=default,default")) &&
                          r.endsWith(QStringLiteral("&FORMAT=image/gif&EXCEPTIONS=XML")));
    EXPECT_TRUE(asked) << ms.Requests().join(u'\n').toStdString();

    // PNG: the land layer's colour under the network.
    edit([&](TEditWMSLayerForm &f) {
        EXPECT_EQ(f.UseLayersLB->count(), 2);
        f.FormatCB->setCurrentIndex(f.FormatCB->findText(QStringLiteral("png")));
    });
    EXPECT_EQ(StoredLayerParams(Server(), id).value(QStringLiteral("Format")).toInt(), 0);
    const int area = Box()->width() * Box()->height();
    EXPECT_GT(WaitForColour(*this, qRgb(200, 60, 160), area / 3), area / 3);
}

TEST_F(WebScenario, FindAnAddressAndShowItOnTheSchematic)
{
    QTemporaryDir iniDir;
    const QString oldIni = StartOptions.iniPath;
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    const QString ini = StartOptions.iniPath.isEmpty() ? ClientIniPath() : StartOptions.iniPath;
    StartOptions.iniPath = iniDir.filePath(QStringLiteral("VLclient.ini"));
    SetService(0, tiles.Base());
    SetService(1, tiles.Base());
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Геокодирование")));
    Idle(50);
    auto *g = form->findChild<TGeoCodForm *>(QStringLiteral("GeoCodForm"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->windowTitle(), QStringLiteral("Геокодирование"));
    TypeText(g->AddressEdit, QStringLiteral("Ярославль  улица Кирова"));
    QTest::keyClick(g->AddressEdit, Qt::Key_Return);
    Idle(50);
    ASSERT_EQ(g->AddressesVST->topLevelItemCount(), 2) << messages.join(u'|').toStdString();
    EXPECT_EQ(g->AddressesVST->topLevelItem(0)->text(0), QStringLiteral("Ярославль, Россия"));
    EXPECT_EQ(g->AddressesVST->topLevelItem(0)->text(1), QStringLiteral("39.893787"));
    EXPECT_EQ(g->AddressesVST->topLevelItem(1)->text(1), QStringLiteral("-1.000000"));
    EXPECT_TRUE(tiles.Requests().last().startsWith(QStringLiteral("/maps/api/geocode/xml?address=%D0%AF")));

    // Header clicks: "Долгота" first lists the largest longitude first, then the smallest.
    QHeaderView *h = g->AddressesVST->header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 10, h->height() / 2));
    EXPECT_EQ(g->AddressesVST->topLevelItem(0)->text(1), QStringLiteral("-1.000000"));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 10, h->height() / 2));
    EXPECT_EQ(g->AddressesVST->topLevelItem(0)->text(1), QStringLiteral("39.893787"));

    // "Найти на схеме": the place at the window's centre, at the scale of its kind.
    g->AddressesVST->setCurrentItem(g->AddressesVST->topLevelItem(0));
    QTest::mouseClick(g->ShowBtn, Qt::LeftButton);
    Idle(50);
    const TRealPoint p = ViewSystemCoord->ToXY(39.893787, 57.626569);
    const QPoint at = ScreenOf(p.X, p.Y);
    const QPoint c = Box()->rect().center();
    EXPECT_LE(std::abs(at.x() - c.x()), 1);
    EXPECT_LE(std::abs(at.y() - c.y()), 1);

    // The second service; then a service that answers no XML.
    g->ServerCB->setCurrentIndex(1);
    QTest::mouseClick(g->GetObjectsBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(g->AddressesVST->topLevelItemCount(), 1);
    SetService(1, tiles.Base() + QStringLiteral("/broken"));
    QTest::mouseClick(g->GetObjectsBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(g->AddressesVST->topLevelItemCount(), 0);
    EXPECT_TRUE(messages.contains(QStringLiteral("Ответ сервиса геокодирования не является документом XML."))) << messages.join(u'|').toStdString();
    StartOptions.iniPath = oldIni;
    Q_UNUSED(ini);
}
