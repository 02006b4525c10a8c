// The editor: an element taken into edit by a click, moved by a drag, stored with Enter or put
// back with Escape, as the server then holds it.
#include "ScenarioKit.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "schemcore/VLSchemState.h"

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
