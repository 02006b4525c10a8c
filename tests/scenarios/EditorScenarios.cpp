// The editor: an element taken into edit by a click, moved by a drag or by a vertex, stored with
// Enter, put back with Escape or deleted, as the server then holds it.
#include "ScenarioKit.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectsArr.h"
#include "model/blob/GeomSQL.h"
#include "platform/Ribbon.h"
#include "schematic/EditorPanels.h"
#include "schemcore/VLSchemState.h"
#include "shell/settings/VLSettings.h"

namespace {

// The stored centre of an element's rectangle.
QPointF StoredCentre(TestServer &srv, int id)
{
    return {srv.Scalar(QStringLiteral("SELECT (XMin + XMax) / 2 FROM Schem WHERE Id = ?"), {id}).toDouble(),
            srv.Scalar(QStringLiteral("SELECT (YMin + YMax) / 2 FROM Schem WHERE Id = ?"), {id}).toDouble()};
}

struct EditorScenario : TScenario
{
    // Logged in, "Редактор" -> "Опции" -> "Редактор" pressed.
    void EnterEditor()
    {
        ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Редактор")));
        ASSERT_TRUE(SchemState.Has(mdEdit));
    }
};

} // namespace

// The start makes no editor page: entering the editor by its command makes it, the element
// panels put away.
TEST_F(EditorScenario, TheEditorPageIsMadeAtTheEditorsFirstUse)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TRibbon *r = form->MainMenuRibbon;
    const TRibbonPage *page = r->Page(r->IndexOf(QStringLiteral("Редактор")));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->Made());
    form->Action(QStringLiteral("acEditObjMode"))->trigger();
    ASSERT_TRUE(SchemState.Has(mdEdit));
    EXPECT_TRUE(page->Made());
    for (const TEditorPanelType t : {eptSave, eptRotate, eptVertex, eptCaption, eptPipes}) {
        QWidget *panel = EditorManager.GetPanel(t);
        ASSERT_NE(panel, nullptr) << int(t);
        EXPECT_EQ(panel->parentWidget(), page) << int(t);
        EXPECT_FALSE(TEditorManager::GroupShown(panel)) << int(t);
    }
}

TEST_F(EditorScenario, MoveAChamberAndStoreItWithEnter)
{
    EnterEditor();
    TSchemObject *tk = FirstOf(obTKam);
    ASSERT_NE(tk, nullptr);
    const int id = tk->Id();
    const QPointF stored = StoredCentre(Server(), id);
    // A second client, the other demo administrator, is logged in meanwhile.
    TDM other;
    LogInTestDM(other, Server().Port(), QString::fromLatin1(TestServer::Second), QString::fromLatin1(TestServer::SecondPassword));
    const QPoint at = ScreenOf(tk);
    Click(at);
    ASSERT_EQ(ObjectsManadger->CurrObj(), tk) << "a click takes the chamber into edit";
    Drag(at, at + QPoint(30, 0));
    const double moved = tk->Xo() - stored.x();
    EXPECT_NEAR(moved, 30 / Schem()->View().dScale, 2 / Schem()->View().dScale);
    Key(Qt::Key_Return);
    EXPECT_EQ(ObjectsManadger->CurrObj(), nullptr) << "Enter ends the edit";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_NEAR(StoredCentre(Server(), id).x() - stored.x(), moved, 0.5);
    // The second client's synchronisation brings the moved chamber.
    int object = 1;
    other.cdsSynhro.Close();
    other.AppServer(QStringLiteral("Synhro"), {0, VarRef(object), QVariant(QDateTime::currentDateTimeUtc().addSecs(-60)), 0});
    other.cdsSynhro.Open();
    bool seen = false;
    for (other.cdsSynhro.First(); !other.cdsSynhro.Eof(); other.cdsSynhro.Next())
        seen = seen || other.cdsSynhro.FieldByName(QStringLiteral("Id")).AsInteger() == id;
    EXPECT_TRUE(seen);
}

TEST_F(EditorScenario, EscapePutsAMovedChamberBack)
{
    EnterEditor();
    TSchemObject *tk = FirstOf(obTKam);
    ASSERT_NE(tk, nullptr);
    const int id = tk->Id();
    const QPointF stored = StoredCentre(Server(), id);
    const double x = tk->Xo();
    const QPoint at = ScreenOf(tk);
    Click(at);
    ASSERT_EQ(ObjectsManadger->CurrObj(), tk);
    Drag(at, at + QPoint(30, 0));
    EXPECT_NE(tk->Xo(), x);
    Key(Qt::Key_Escape);
    EXPECT_EQ(ObjectsManadger->CurrObj(), nullptr);
    EXPECT_DOUBLE_EQ(StoredCentre(Server(), id).x(), stored.x());
    // The chamber is shown where it is stored.
    TSchemObject *again = ObjectsManadger->Objects(obTKam)->Find(id);
    ASSERT_NE(again, nullptr);
    EXPECT_NEAR(again->Xo(), x, 1e-6);
}

TEST_F(EditorScenario, ADragFarFromTheChamberInEditLeavesItInPlace)
{
    EnterEditor();
    TSchemObject *tk = FirstOf(obTKam);
    ASSERT_NE(tk, nullptr);
    const QPoint at = ScreenOf(tk);
    Click(at);
    ASSERT_EQ(ObjectsManadger->CurrObj(), tk);
    const double x = tk->Xo(), y = tk->Yo();
    // A press on empty space 80 pixels away, dragged: the chamber stays.
    const QPoint away = at + QPoint(0, at.y() > 100 ? -80 : 80);
    Drag(away, away + QPoint(40, 20));
    EXPECT_DOUBLE_EQ(tk->Xo(), x);
    EXPECT_DOUBLE_EQ(tk->Yo(), y);
    // A press on the chamber itself still moves it.
    Drag(at, at + QPoint(20, 0));
    EXPECT_GT(tk->Xo(), x);
    Key(Qt::Key_Escape);
}

TEST_F(EditorScenario, DeleteAValveInEditWithTheDeleteKey)
{
    EnterEditor();
    TSchemObject *valve = FirstOf(obZad);
    ASSERT_NE(valve, nullptr);
    const int id = valve->Id();
    Click(ScreenOf(valve));
    ASSERT_EQ(ObjectsManadger->CurrObj(), valve) << "a click takes the valve into edit";
    // Answered "Нет": the valve stays, in the edit and on the server.
    answer = false;
    Key(Qt::Key_Delete);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Удаление \"Задвижка\". Продолжить?")});
    EXPECT_EQ(ObjectsManadger->CurrObj(), valve);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 1);
    // Answered "Да": gone from the server, the schematic and the edit.
    answer = true;
    questions.clear();
    Key(Qt::Key_Delete);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(ObjectsManadger->CurrObj(), nullptr);
    EXPECT_EQ(ObjectsManadger->Objects(obZad)->Find(id), nullptr);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(SchemState.Has(mdEdit));
}

TEST_F(EditorScenario, TheDeleteModeButtonDeletesTheClickedElement)
{
    EnterEditor();
    TSchemObject *valve = FirstOf(obZad);
    ASSERT_NE(valve, nullptr);
    const int id = valve->Id();
    const QPoint at = ScreenOf(valve);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Удаление"), QStringLiteral("Операции")));
    EXPECT_EQ(SchemState.fMode, TSchemModeSet{mdDelete});
    Click(at);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Удаление \"Задвижка\". Продолжить?")});
    EXPECT_EQ(ObjectsManadger->Objects(obZad)->Find(id), nullptr);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 0);
    EXPECT_EQ(SchemState.fMode, TSchemModeSet{mdDelete}) << "the next click deletes again";
}

TEST_F(EditorScenario, DragAPipeVertexAndStoreIt)
{
    EnterEditor();
    // The pipe of the main with a bend: three vertices.
    TSchemObjectsArr *pipes = ObjectsManadger->Objects(obTruba);
    TPolyPixObject *pipe = nullptr;
    for (int i = 0; i < pipes->Count() && !pipe; ++i)
        if (auto *p = dynamic_cast<TPolyPixObject *>((*pipes)[i]); p && p->PixCount() == 3)
            pipe = p;
    ASSERT_NE(pipe, nullptr);
    const int id = pipe->Id();
    // Vertices are kept relative to the element's origin.
    auto vertex = [pipe](int i) {
        const TRealPoint v = pipe->GetRVertex(i);
        return TRealPoint{pipe->Xo() + v.X, pipe->Yo() + v.Y};
    };
    const TRealPoint first = vertex(0), bend = vertex(1), last = vertex(2);
    const QPoint at = ScreenOf(bend.X, bend.Y);
    // A regulator stands near the bend: the pipe is taken by the middle of its second segment.
    Click(ScreenOf((bend.X + last.X) / 2, (bend.Y + last.Y) / 2));
    ASSERT_EQ(ObjectsManadger->CurrObj(), pipe) << "a click on the pipe takes it into edit";
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Вершины"), QStringLiteral("Операции")));
    EXPECT_EQ(ObjectsManadger->CurrObjMode(), omVertex);
    Drag(at, at + QPoint(0, 30));
    const double dScale = Schem()->View().dScale;
    EXPECT_NEAR(vertex(1).Y - bend.Y, 30 / dScale, 1.5 / dScale);
    EXPECT_NEAR(vertex(1).X, bend.X, 1.5 / dScale);
    EXPECT_TRUE(vertex(0).Equal(first));
    EXPECT_TRUE(vertex(2).Equal(last));
    const TRealPoint moved = vertex(1);
    Key(Qt::Key_Return);
    EXPECT_EQ(ObjectsManadger->CurrObj(), nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The stored row holds the moved bend and the ends where they were.
    TRealPointsArr stored;
    QString error;
    ASSERT_TRUE(ReadPolylineFromBytes(Server().Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toByteArray(),
                                      stored, &error))
        << error.toStdString();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_NEAR(stored[1].X, moved.X, 0.01);
    EXPECT_NEAR(stored[1].Y, moved.Y, 0.01);
    EXPECT_NEAR(stored[0].X, first.X, 0.01);
    EXPECT_NEAR(stored[2].Y, last.Y, 0.01);
}

namespace {

// The loaded chamber of that caption; none when it is not loaded.
TSchemObject *Chamber(const QString &caption)
{
    TSchemObjectsArr *a = ObjectsManadger->Objects(obTKam);
    for (int i = 0; a && i < a->Count(); ++i)
        if ((*a)[i] && (*a)[i]->Caption() == caption)
            return (*a)[i];
    return nullptr;
}

// The stored columns a move must keep, as text.
QString KeptColumns(TestServer &srv, int id)
{
    return srv.Scalar(QStringLiteral("SELECT IdNetwork || '|' || IdLayer || '|' || IdKontur || '|' || Cod || '|' || Tip "
                                     "FROM Schem WHERE IdObject = 1 AND Id = ?"),
                      {id})
        .toString();
}

} // namespace

// The first user's program, started by the scenario below in a process of its own: the demo
// administrator drags ТК-4 40 pixels to the right in the editor and stores it with Enter.
TEST_F(EditorScenario, DISABLED_TheOtherUserDragsTK4AndStoresIt)
{
    ExternalPort = ExternalServerPort();
    if (ExternalPort <= 0)
        GTEST_SKIP() << "run by AChamberTheOtherUserDragsIsDrawnAtItsNewPlaceWithinTheInterval";
    EnterEditor();
    TSchemObject *tk = Chamber(QStringLiteral("ТК-4"));
    ASSERT_NE(tk, nullptr);
    const QPoint at = ScreenOf(tk);
    ASSERT_TRUE(Box()->rect().contains(at));
    Click(at);
    ASSERT_EQ(ObjectsManadger->CurrObj(), tk);
    Drag(at, at + QPoint(40, 0));
    Key(Qt::Key_Return);
    EXPECT_EQ(ObjectsManadger->CurrObj(), nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// Two users on one server: the second demo administrator watches the schematic while the demo
// administrator (another program) drags ТК-4 in the editor and stores it. The row keeps its
// network, layer, contour and code; the watching window draws the chamber at its new place within
// one synchronisation interval.
TEST_F(EditorScenario, AChamberTheOtherUserDragsIsDrawnAtItsNewPlaceWithinTheInterval)
{
    // The users' synchronisation interval: 2 s.
    Server().Exec(QStringLiteral("UPDATE Users SET Params = json_set(Params, '$.Elements_SynhroTime', 2)"));
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Second), QString::fromLatin1(TestServer::SecondPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(ParamSet.SynhroTime, 2);
    TSchemObject *tk = Chamber(QStringLiteral("ТК-4"));
    ASSERT_NE(tk, nullptr);
    const int id = tk->Id();
    const QString kept = KeptColumns(Server(), id);
    const QPointF stored = StoredCentre(Server(), id);
    const double x = tk->Xo();

    ASSERT_EQ(RunInOtherProcess(QStringLiteral("EditorScenario.DISABLED_TheOtherUserDragsTK4AndStoresIt")), 0);
    const QDateTime lastSynhro = ObjectsManadger->LastSynhroDate();
    const QPointF moved = StoredCentre(Server(), id);
    EXPECT_GT(moved.x() - stored.x(), 20 / Schem()->View().dScale);
    EXPECT_EQ(KeptColumns(Server(), id), kept);

    // The first synchronisation after the other program's save brings it (the wait is for that
    // synchronisation, however slow the machine).
    TRealPoint now;
    ASSERT_TRUE(ReadPointFromBytes(Server().Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toByteArray(), now));
    EXPECT_GT(now.X - x, 20 / Schem()->View().dScale);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ObjectsManadger->LastSynhroDate() != lastSynhro; }, ParamSet.SynhroTime * 1000 + 60000));
    EXPECT_TRUE(std::abs(tk->Xo() - now.X) < 1e-3 && std::abs(tk->Yo() - now.Y) < 1e-3) << tk->Xo() << " instead of " << now.X;
    Idle(100);
    EXPECT_GT(DrawnAround(ScreenOf(tk), 3), 0) << "the chamber is drawn at its new place";
    EXPECT_EQ(ObjectsManadger->GetHitObject(RoundToInt(tk->Xo()), RoundToInt(tk->Yo())), tk);
}
