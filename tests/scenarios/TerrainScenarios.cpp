// The terrain: a relief layer made in the layers panel, its surface built from the demo object's
// height points and isolines in "Параметры триангуляции", cancelled, then built and stored; the
// profile along the ruler in the window "Профиль".
#include "ScenarioKit.h"
#include "LayerPanelDriver.h"
#include "geo/terrain/VLDelaunayTriangle.h"
#include "layers/ReliefBackground.h"
#include "layers/VLLayers.h"
#include "layers/VLLayersFrame.h"
#include "layers/VLTriangulateParams.h"
#include "layers/VLTriangulateProfile.h"
#include "platform/TreeGrid.h"
#include "schematic/MeasureLineUnit.h"
#include "schematic/Schem.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QToolButton>
#include <QValueAxis>
#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace {

using Scenario = TScenario;

int ReliefRows(TestServer &s)
{
    return s.Scalar(QStringLiteral("SELECT COUNT(*) FROM SchemLayers WHERE IdObject = 1 AND Tip = 5")).toInt();
}

QString ReliefParams(TestServer &s)
{
    return s.Scalar(QStringLiteral("SELECT Params FROM SchemLayers WHERE IdObject = 1 AND Tip = 5 ORDER BY Id DESC LIMIT 1")).toString();
}

int CountColor(const QImage &img, QColor c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixelColor(x, y) == c;
    return n;
}

// The relief layer made through the panel ("Создать новый слой", "Рельеф"): the newest stored one.
TVLReliefLayer *NewReliefLayer(TScenario &sc, TLayersFrame *frame)
{
    TMenuDriver menu(QStringLiteral("Рельеф"));
    QTest::mouseClick(frame->NewLayerBtn, Qt::LeftButton);
    menu.Wait();
    EXPECT_TRUE(menu.Seen);
    const int id = sc.Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM SchemLayers WHERE IdObject = 1 AND Tip = 5")).toInt();
    TVLLayer *l = LayersManadger ? LayersManadger->GetLayerById(id) : nullptr;
    return l && l->tip() == ltRelief ? static_cast<TVLReliefLayer *>(l) : nullptr;
}

// The surface of a relief layer; none when the layer has no terrain background.
const TDelaunayTriangle *Surface(const TVLReliefLayer *relief)
{
    const auto *b = relief ? dynamic_cast<const TReliefBackground *>(relief->Background()) : nullptr;
    return b ? &b->Triangulate : nullptr;
}

} // namespace

TEST_F(Scenario, BuildTheTerrainCancelThenStoreIt)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    auto *frame = form->LayersPanel->findChild<TLayersFrame *>();
    ASSERT_NE(frame, nullptr);
    const int rowsBefore = ReliefRows(Server());
    TVLReliefLayer *relief = NewReliefLayer(*this, frame);
    ASSERT_NE(relief, nullptr);
    EXPECT_NE(relief, LayersManadger->ReliefLayer()) << "the demo relief comes first";
    EXPECT_EQ(ReliefRows(Server()), rowsBefore + 1);
    const QString storedEmpty = ReliefParams(Server());
    ASSERT_TRUE(frame->EditFileBtn->isEnabled());

    // "Построить", then "Отмена": the surface shows until the layer is read again, nothing stored.
    {
        QString caption;
        int built = 0;
        ModalDriver d([&](QWidget *w) {
            caption = w->windowTitle();
            auto *f = qobject_cast<TTriangulateParamsForm *>(w);
            if (!f) {
                w->close();
                return;
            }
            EXPECT_EQ(f->CreateBtn->toolTip(), QStringLiteral("Построить триангуляцию по заданным параметрам"));
            EXPECT_TRUE(f->IsGeoPointCB->isChecked() && f->IsIsolineCB->isChecked());
            QTest::mouseClick(f->CreateBtn, Qt::LeftButton);
            built = f->Triangulate()->TriangleCount();
            QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
        });
        QTest::mouseClick(frame->EditFileBtn, Qt::LeftButton);
        Idle(50);
        EXPECT_EQ(caption, QStringLiteral("Параметры триангуляции"));
        EXPECT_GT(built, 2);
        EXPECT_FALSE(d.timedOut);
    }
    EXPECT_EQ(ReliefParams(Server()), storedEmpty);

    // "Построить" with shading, "Готово": stored, and a fresh read gives the same mesh.
    std::multiset<std::array<std::array<double, 3>, 3>> inMemory;
    {
        ModalDriver d([&](QWidget *w) {
            auto *f = qobject_cast<TTriangulateParamsForm *>(w);
            if (!f) {
                w->close();
                return;
            }
            QTest::mouseClick(f->CreateBtn, Qt::LeftButton);
            f->EdgeWidthEdit->clear();
            QTest::keyClicks(f->EdgeWidthEdit, QStringLiteral("256"));
            QTest::mouseClick(f->OkBtn, Qt::LeftButton); // refused: the dialog stays
            EXPECT_TRUE(f->isVisible());
            f->EdgeWidthEdit->clear();
            QTest::keyClicks(f->EdgeWidthEdit, QStringLiteral("1"));
            f->IsLightCB->setChecked(true);
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(frame->EditFileBtn, Qt::LeftButton);
        Idle(50);
        EXPECT_FALSE(d.timedOut);
    }
    EXPECT_TRUE(messages.contains(QStringLiteral("Толщина линий должна быть целым числом от 0 до 255.")));
    const QString stored = ReliefParams(Server());
    ASSERT_NE(stored, storedEmpty);
    auto *b = dynamic_cast<TReliefBackground *>(relief->Background());
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < b->Triangulate.TriangleCount(); ++i) {
        std::array<std::array<double, 3>, 3> k;
        for (int n = 0; n < 3; ++n) {
            const TDTNode *node = b->Triangulate.GetTriangle(i)->Nodes[n];
            k[size_t(n)] = {node->X, node->Y, node->Z};
        }
        std::sort(k.begin(), k.end());
        inMemory.insert(k);
    }
    TDelaunayTriangle reread;
    ASSERT_TRUE(reread.LoadParams(stored));
    EXPECT_TRUE(reread.IsLight());
    std::multiset<std::array<std::array<double, 3>, 3>> fromServer;
    for (int i = 0; i < reread.TriangleCount(); ++i) {
        std::array<std::array<double, 3>, 3> k;
        for (int n = 0; n < 3; ++n) {
            const TDTNode *node = reread.GetTriangle(i)->Nodes[n];
            k[size_t(n)] = {node->X, node->Y, node->Z};
        }
        std::sort(k.begin(), k.end());
        fromServer.insert(k);
    }
    EXPECT_EQ(fromServer, inMemory);

    // The shaded surface shows under the network, and the cursor read-out gives its height (at
    // the middle of the view: the surface reaches beyond it).
    const QPoint at = Box()->rect().center();
    const TRealPoint mid = Schem()->View().ScreenToLocal(double(at.x()), double(at.y()));
    const double cx = mid.X, cy = mid.Y;
    ASSERT_TRUE(reread.MinX() < cx && cx < reread.MaxX() && reread.MinY() < cy && cy < reread.MaxY());
    MoveTo(at);
    Idle(20);
    EXPECT_TRUE(Schem()->CoordsText(at.x(), at.y()).contains(QStringLiteral(" ; Z: ")));
    // the grey of the shaded triangle under the point fills most of the box around it
    const TDTTriangle *under = b->Triangulate.FindTriangle(cx, cy);
    ASSERT_NE(under, nullptr);
    const int g = int(std::lround(255 * under->LightKoef()));
    EXPECT_GT(CountColor(BoxImage().copy(QRect(at - QPoint(20, 20), QSize(40, 40))), QColor(g, g, g)), 200);
}

TEST_F(Scenario, TerrainProfileAlongTheRuler)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // Profiles read the first relief layer of the tree: the demo network's.
    ASSERT_NE(LayersManadger, nullptr);
    const TDelaunayTriangle *surface = Surface(LayersManadger->ReliefLayer());
    ASSERT_TRUE(surface && surface->TriangleCount() > 2);
    const TDelaunayTriangle &m = *surface;

    // "Линейка": the add toggle down, two points across the surface, "Профиль".
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Линейка")));
    Idle(20);
    TMeasureLineForm *ruler = MeasureLine().Form();
    ASSERT_NE(ruler, nullptr);
    QTest::mouseClick(ruler->MLAddPointEBtn, Qt::LeftButton);
    const double w = m.MaxX() - m.MinX(), h = m.MaxY() - m.MinY();
    const QPoint a = ScreenOf(m.MinX() + w * 0.2, m.MinY() + h * 0.3);
    const QPoint e = ScreenOf(m.MinX() + w * 0.8, m.MinY() + h * 0.6);
    Click(a);
    Click(e);
    Idle(20);
    ASSERT_EQ(MeasureLine().Count(), 2);
    QList<QPointF> points;
    QString caption, axis;
    {
        ModalDriver d([&](QWidget *w) {
            caption = w->windowTitle();
            if (auto *f = qobject_cast<TProfileForm *>(w)) {
                points = f->Series1->points();
                axis = f->BottomAxis->titleText();
            }
            w->close();
        });
        QTest::mouseClick(ruler->ProfileBtn, Qt::LeftButton);
        Idle(50);
    }
    EXPECT_EQ(caption, QStringLiteral("Профиль"));
    EXPECT_EQ(axis, QStringLiteral("Длина, м"));
    ASSERT_GE(points.size(), 2);
    for (int i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].x(), std::round(points[i].x()));
        if (i > 0)
            EXPECT_GE(points[i].x(), points[i - 1].x());
    }
    EXPECT_EQ(points.front().x(), 0);
    EXPECT_NEAR(points.back().x(), MeasureLine().mLength(), 1.0);
    EXPECT_NEAR(points.front().y(), m.GetZ(MeasureLine().Vertex(0).X, MeasureLine().Vertex(0).Y), 1e-6);
}

// The demo network's relief, stored hidden: shown from the layers panel, its shaded surface under
// the network, and its height in the coordinates line under the cursor.
TEST_F(Scenario, DemoReliefShownFromTheLayersPanel)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    auto *frame = form->LayersPanel->findChild<TLayersFrame *>();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(LayersManadger, nullptr);
    TVLReliefLayer *relief = LayersManadger->ReliefLayer();
    ASSERT_NE(relief, nullptr);
    EXPECT_EQ(relief->Caption(), QStringLiteral("Рельеф"));
    const TDelaunayTriangle *surface = Surface(relief);
    ASSERT_TRUE(surface && surface->TriangleCount() > 300) << (surface ? surface->TriangleCount() : 0);
    const TDelaunayTriangle &m = *surface;
    EXPECT_TRUE(m.IsLight());
    // hills and a valley in metres, not a plane
    EXPECT_GT(m.MinZ(), 100);
    EXPECT_LT(m.MinZ() + 15, m.MaxZ());
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IsVisible FROM SchemLayers WHERE Id = %1").arg(relief->Id())).toInt(), 0);

    // A triangle of the surface shown large where nothing is drawn yet.
    const QImage before = BoxImage();
    const QRgb empty = before.pixel(0, before.height() - 1);
    const QRect inner = before.rect().adjusted(10, 10, -10, -10);
    const TDTTriangle *spot = nullptr;
    QPoint at;
    for (int i = 0; i < m.TriangleCount() && !spot; ++i) {
        const TDTTriangle *t = m.GetTriangle(i);
        const TRealPoint c = t->Center();
        const QPoint p = ScreenOf(c.X, c.Y);
        bool clear = inner.contains(p);
        // well inside: at least 6 pixels from each edge
        for (int k = 0; clear && k < 3; ++k) {
            const QPointF a = ScreenOf(t->Nodes[k]->X, t->Nodes[k]->Y), b = ScreenOf(t->Nodes[(k + 1) % 3]->X, t->Nodes[(k + 1) % 3]->Y);
            const QPointF d = b - a, v = QPointF(p) - a;
            const double len = std::hypot(d.x(), d.y());
            clear = len > 0 && std::fabs(d.x() * v.y() - d.y() * v.x()) / len > 6;
        }
        for (int dy = -4; clear && dy <= 4; ++dy)
            for (int dx = -4; clear && dx <= 4; ++dx)
                clear = before.pixel(p + QPoint(dx, dy)) == empty;
        if (clear) {
            spot = t;
            at = p;
        }
    }
    ASSERT_NE(spot, nullptr) << "no empty place on the surface";

    ShowLayer(*this, frame, relief->Id());
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IsVisible FROM SchemLayers WHERE Id = %1").arg(relief->Id())).toInt(), 1);
    const int g = int(std::lround(255 * spot->LightKoef()));
    EXPECT_EQ(QColor(BoxImage().pixel(at)), QColor(g, g, g));

    // The coordinates line gives the surface's height under the cursor.
    MoveTo(at);
    Idle(20);
    const TRealPoint w = Schem()->View().ScreenToLocal(double(at.x()), double(at.y()));
    const double z = m.GetZ(w.X, w.Y);
    EXPECT_GT(z, 100);
    EXPECT_TRUE(Schem()->PanelText(0).contains(QStringLiteral(" ; Z: ") + FixedWithSeparator(z, ParamSet.Grid.KolZnakov)))
        << Schem()->PanelText(0).toStdString();
}
