// The schematic window's menus and companions as the user meets them: the right-click menus of a
// pipe, a chamber and the boiler house, the network determination on the server, the status
// bar's menus, the go-to-coordinates window, the rubber band, the message panel and the draw order.
#include "ScenarioKit.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/ElemSupport.h"
#include "platform/TreeGrid.h"
#include "schematic/MoveToCoord.h"
#include "schematic/Msg.h"
#include "schematic/SchemInformer.h"
#include "shell/MainHooks.h"
#include "schemcore/VLSchemState.h"
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>

namespace {

using Scenario = TScenario;

// A straight pipe's middle, away from the elements at its ends.
QPoint PipeMiddle(const TScenario &s, TSchemObject *&pipe)
{
    TSchemObjectsArr *a = ObjectsManadger->Objects(obTruba);
    for (int i = 0; a && i < a->Count(); ++i)
        if (auto *p = dynamic_cast<TPolyPixObject *>(a->Elements(i)); p && p->Figure().vertexes.size() == 2) {
            const TRealPoint v = p->Figure().vertexes[1];
            pipe = p;
            return s.ScreenOf(p->Xo() + v.X / 2, p->Yo() + v.Y / 2);
        }
    return {};
}

QPoint Centre(const TScenario &s, const TSchemObject *o)
{
    const TRealPoint c = o->FrameRect().Center();
    return s.ScreenOf(c.X, c.Y);
}

// A right press and release on a status-bar panel, as the user gives them.
void ClickPanel(QWidget *Panel, Qt::MouseButton B, bool Double = false)
{
    const QPoint at = Panel->rect().center();
    if (Double)
        QTest::mouseDClick(Panel, B, {}, at);
    else
        QTest::mouseClick(Panel, B, {}, at);
}

} // namespace

TEST_F(Scenario, RightClicksOnAPipeAChamberAndTheBoilerHouseOpenTheirMenus)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(ObjectsManadger->ActiveNetwork.Id, 1);

    // The pipe: its menu, and the network behind its end selected.
    TSchemObject *pipe = nullptr;
    const QPoint mid = PipeMiddle(*this, pipe);
    ASSERT_NE(pipe, nullptr);
    {
        TMenuDriver menu(QStringLiteral("Сеть с конца"));
        Click(mid, Qt::RightButton);
        menu.Wait();
        EXPECT_EQ(menu.Items, (QStringList{"Результаты расчета", "Авария", "Сеть с конца", "Сеть с начала"}));
    }
    Idle(100);
    EXPECT_TRUE(ObjectsManadger->IsSelObjects()) << "the network behind the pipe's end is selected";
    ObjectsManadger->CancelObjSelection();

    // The chamber: its menu; "Результаты расчета" opens its result window.
    QStringList results;
    ElemWindowLinks.ShowResult = [&](const QString &Form, int Id, const QString &) { results << QStringLiteral("%1 %2").arg(Form).arg(Id); };
    TSchemObject *tk = FirstOf(obTKam);
    ASSERT_NE(tk, nullptr);
    {
        TMenuDriver menu(QStringLiteral("Результаты расчета"));
        Click(ScreenOf(tk), Qt::RightButton);
        menu.Wait();
        ASSERT_GE(menu.Items.size(), 2);
        EXPECT_EQ(menu.Items.mid(0, 2), (QStringList{"Результаты расчета", "Открыть схему"}));
    }
    Idle(50);
    ElemWindowLinks.ShowResult = nullptr;
    EXPECT_EQ(results.size(), 1);
    EXPECT_TRUE(!results.isEmpty() && results[0].endsWith(QStringLiteral(" %1").arg(tk->Id())));

    // The boiler house: the source menu; "Активировать" makes it the active source.
    TSchemObject *kotel = FirstOf(obKotel);
    ASSERT_NE(kotel, nullptr);
    MainServices.SetActiveIstok(nullptr, obNil);
    ASSERT_EQ(Schem()->PanelText(3), QStringLiteral("Активный источник: Не выбран источник"));
    {
        TMenuDriver menu(QStringLiteral("Активировать"));
        Click(Centre(*this, kotel), Qt::RightButton);
        menu.Wait();
        EXPECT_EQ(menu.Items, (QStringList{"Активировать", "Результаты расчета", "Напоры/расходы", "Сеть источника",
                                           "Определить сеть", "Определить сеть выделенных",
                                           "Определить сеть с зависимыми", "Открыть схему"}));
    }
    Idle(50);
    EXPECT_EQ(Schem()->PanelText(3), QStringLiteral("Активный источник: ") + kotel->GetCaption())
        << "caption " << kotel->GetCaption().toStdString();
    EXPECT_EQ(ObjectsManadger->ActiveIstok.Id, kotel->Id());

    // "Определить сеть": the server stores what the source feeds and the user is told.
    messages.clear();
    {
        TMenuDriver menu(QStringLiteral("Определить сеть"));
        Click(Centre(*this, kotel), Qt::RightButton);
        menu.Wait();
    }
    Until([&] { return !messages.isEmpty(); });
    EXPECT_EQ(messages, QStringList{QStringLiteral("Граф переопределен!")});
    EXPECT_GT(Server().Scalar("SELECT COUNT(*) FROM IstokGraph WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1",
                              {kotel->Id()}).toInt(), 5);
    EXPECT_TRUE(ObjectsManadger->IsSelObjects()) << "the source's network is shown";
    // "Определить сеть выделенных" with no selected source asks the server nothing and says nothing.
    ObjectsManadger->CancelObjSelection();
    Server().Exec("DELETE FROM IstokGraph");
    messages.clear();
    {
        TMenuDriver menu(QStringLiteral("Определить сеть выделенных"));
        Click(Centre(*this, kotel), Qt::RightButton);
        menu.Wait();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar("SELECT COUNT(*) FROM IstokGraph").toInt(), 0);
}

TEST_F(Scenario, TheStatusBarOffersTheActiveSourceAndGoingToCoordinates)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *kotel = FirstOf(obKotel);
    ASSERT_NE(kotel, nullptr);
    MainServices.SetActiveIstok(kotel, obKotel);
    // Right click on panel 3: the source menu of the active source.
    {
        TMenuDriver menu;
        ClickPanel(Schem()->Panels[3], Qt::RightButton);
        menu.Wait();
        EXPECT_TRUE(menu.Items.contains(QStringLiteral("Определить сеть"))) << menu.Items.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(menu.Items.contains(QStringLiteral("Напоры/расходы")));
    }
    // Double click on panel 3: the source comes to the centre of the window.
    Schem()->GoToXY({kotel->Xo() + 5000, kotel->Yo() - 3000}, 0);
    ClickPanel(Schem()->Panels[3], Qt::LeftButton, true);
    Idle(50);
    const QPoint centre(Box()->width() / 2, Box()->height() / 2);
    EXPECT_LE((ScreenOf(kotel) - centre).manhattanLength(), 2);
    // Right click on panel 0: "Перейти к координатам" opens the window; its button moves the view.
    {
        TMenuDriver menu(QStringLiteral("Перейти к координатам"));
        ClickPanel(Schem()->Panels[0], Qt::RightButton);
        menu.Wait();
        EXPECT_EQ(menu.Items, (QStringList{"Перейти к координатам", "Снимок экрана"}));
    }
    Idle(50);
    QWidget *w = WindowCaptioned(QStringLiteral("Перейти к координатам"));
    ASSERT_NE(w, nullptr);
    auto *x = w->findChild<QLineEdit *>(QStringLiteral("XEdit"));
    auto *y = w->findChild<QLineEdit *>(QStringLiteral("YEdit"));
    ASSERT_TRUE(x && y);
    x->selectAll();
    QTest::keyClicks(x, QStringLiteral("150,5"));
    y->selectAll();
    QTest::keyClicks(y, QStringLiteral("-40"));
    QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("GoToBtn")), Qt::LeftButton);
    Idle(50);
    EXPECT_LE((ScreenOf(150.5, -40) - centre).manhattanLength(), 2);
    // The menu again: still the one window.
    {
        TMenuDriver menu(QStringLiteral("Перейти к координатам"));
        ClickPanel(Schem()->Panels[0], Qt::RightButton);
        menu.Wait();
    }
    Idle(50);
    int open = 0;
    for (QWidget *t : QApplication::topLevelWidgets())
        open += qobject_cast<TMoveToCoordForm *>(t) && t->isVisible();
    EXPECT_EQ(open, 1);
    w->close();
}

TEST_F(Scenario, TheSelectionBandSelectsWhatItCoversAndTheSelectionIsDrawn)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *tk = FirstOf(obTKam);
    ASSERT_NE(tk, nullptr);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Выделение")));
    ASSERT_TRUE(SchemState.Has(mdSelect));
    const QPoint at = ScreenOf(tk);
    const QImage before = BoxImage();
    Press(at - QPoint(6, 6));
    MoveTo(at, Qt::LeftButton);
    MoveTo(at + QPoint(6, 6), Qt::LeftButton);
    EXPECT_NE(BoxImage(), before) << "the band is on the picture";
    Release(at + QPoint(6, 6));
    Idle(100);
    EXPECT_TRUE(tk->IsSelected());
    // only what the band covered
    int selected = 0;
    for (int t = 1; t < ObjTypesCount; ++t)
        if (TSchemObjectsArr *a = ObjectsManadger->Objects(TObjType(t)))
            for (int i = 0; i < a->Count(); ++i)
                if (TSchemObject *o = a->Elements(i); o && o->IsSelected()) {
                    ++selected;
                    const TRealPoint s = Schem()->View().LocalToScreen(o->FrameRect().Center());
                    EXPECT_LE(std::abs(s.X - at.x()), 12) << "type " << t << " id " << o->Id();
                }
    EXPECT_GE(selected, 1);
    // the selected chamber looks different from before
    EXPECT_NE(BoxImage(), before);
    // Leaving the mode: a click selects no band.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Выделение")));
    EXPECT_FALSE(SchemState.Has(mdSelect));
}

TEST_F(Scenario, TheMessagePanelShowsLinesAndBringsTheLinkedElementIntoView)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_NE(MsgForm.data(), nullptr);
    TSchemObject *tk = FirstOf(obTKam);
    ASSERT_NE(tk, nullptr);
    Schem()->GoToXY({tk->Xo() - 4000, tk->Yo() + 2500}, 0);
    AddMsg(QStringLiteral("Проверка камеры"), lmtError, false, new TMsgGlobObj(tk->Id(), tk->GetTypeInd()));
    Idle(50);
    EXPECT_TRUE(MsgForm->isVisible()) << "a new line shows the panel";
    TTreeGrid *tree = MsgForm->MsgTree;
    ASSERT_EQ(tree->TopCount(), 1);
    EXPECT_EQ(tree->Text(tree->TopNode(0), 1), QStringLiteral("Проверка камеры"));
    // a double click on the line centres the chamber
    const QRect cell = tree->CellRect(tree->TopNode(0), 1);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
    Idle(50);
    const QPoint centre(Box()->width() / 2, Box()->height() / 2);
    EXPECT_LE((ScreenOf(tk) - centre).manhattanLength(), 2);
    // the right-click menu of the line offers the element's commands
    {
        TMenuDriver menu(QStringLiteral("Выделить на схеме"));
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, cell.center());
        QContextMenuEvent e(QContextMenuEvent::Mouse, cell.center(), tree->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(tree->viewport(), &e);
        menu.Wait();
        EXPECT_EQ(menu.Items, (QStringList{"Показать объект", "Выделить на схеме", "Очистить", "Сохранить в файл", "Экспорт в Excel"}));
    }
    Idle(50);
    EXPECT_TRUE(tk->IsSelected());
    // the informer names the object, contour and network in the window's corner
    EXPECT_TRUE(Informer.ObjectCap.startsWith(QStringLiteral("Объект: "))) << Informer.ObjectCap.toStdString();
    EXPECT_EQ(Informer.NetworkCap, QStringLiteral("Сеть: Тепловая сеть (отопление)"));
    EXPECT_GT(DrawnAround(QPoint(40, 12), 30), 10);
}

TEST_F(Scenario, TheDrawOrderMovedByTheMenuHoldsAfterTheSchematicIsLoadedAgain)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Редактор")));
    ASSERT_TRUE(SchemState.Has(mdEdit));
    // The stored free polygon lies under the free line; the menu of a right click brings it up.
    TSchemObjectsArr *lines = ObjectsManadger->Objects(obLine);
    ASSERT_NE(lines, nullptr);
    ASSERT_GE(lines->Count(), 2);
    TSchemObject *poly = lines->Elements(0);
    const int polyId = poly->Id();
    ASSERT_NE(lines->Elements(lines->Count() - 1)->Id(), polyId);
    messages.clear();
    {
        TMenuDriver menu(QStringLiteral("Переместить на передний план"));
        Click(Centre(*this, poly), Qt::RightButton);
        menu.Wait();
        EXPECT_EQ(menu.Items, (QStringList{"Переместить на передний план", "Переместить на задний план"}));
    }
    Idle(100);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines->Elements(lines->Count() - 1)->Id(), polyId);
    EXPECT_EQ(Server().Scalar("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 6 AND Id <> ? "
                              "AND zBuf >= (SELECT zBuf FROM Schem WHERE IdObject = 1 AND Id = ?)", {polyId, polyId}).toInt(), 0)
        << "the polygon is stored above every other free line";
    // Loaded again, the polygon stays on top.
    CallHook(MainHooks.LoadSchem, 0);
    Idle(200);
    lines = ObjectsManadger->Objects(obLine);
    ASSERT_NE(lines, nullptr);
    ASSERT_GE(lines->Count(), 2);
    EXPECT_EQ(lines->Elements(lines->Count() - 1)->Id(), polyId);
}
