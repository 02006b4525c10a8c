// SchemLayers on the stand-in server: each mode reaches only objects the role may open, element
// id lists are checked before anything runs, and a layer never becomes its own ancestor.
#include "ServerTestKit.h"
#include "platform/MessageBox.h"
#include <gtest/gtest.h>

namespace {

struct LayerMethods : ::testing::Test
{
    void SetUp() override
    {
        // object 2, which only the administrators may open, with a layer of its own; below the
        // demo layer 1 a child 5 and a grandchild 6
        srv.Run([](ServerEngine &e) {
            e.Db().Exec("INSERT INTO Objects (Id, IdFrom, Caption, IdSC) VALUES (2, 0, 'Закрытая сеть', 1)");
            e.Db().Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (2, 1)");
            e.Db().Exec("INSERT INTO SchemLayers (Id, IdObject, IdFrom, Tip, Caption) VALUES (50, 2, 0, 2, 'Закрытый растр'), "
                        "(5, 1, 1, 0, 'Дочерний'), (6, 1, 5, 0, 'Внук')");
        });
        admin = Admin(srv);
        viewer = Viewer(srv);
    }
    QVariant Scalar(const QString &sql, const QVariantList &params = {})
    {
        QVariant v;
        srv.Run([&](ServerEngine &e) { v = e.Db().Scalar(sql, params); });
        return v;
    }
    int Rows(TestSession &s, const QVariantList &args)
    {
        TClientDataSet &ds = s.dm.cdsDop;
        ds.Close();
        const TestSession::Outcome o = s.Call(QStringLiteral("SchemLayers"), args);
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        ds.Open();
        const int n = ds.RecordCount();
        ds.Close();
        return n;
    }

    TestServer srv;
    std::unique_ptr<TestSession> admin, viewer;
};

} // namespace

TEST_F(LayerMethods, EveryModeStaysInsideObjectsTheRoleMayOpen)
{
    // reads of a closed object give no rows
    EXPECT_EQ(Rows(*viewer, {0, 2, "", 0}), 0);
    EXPECT_EQ(Rows(*admin, {0, 2, "", 0}), 1);
    EXPECT_EQ(Rows(*viewer, {0, 1, "", 0}), 4);
    // everything that names a layer of it, or would put one there, is refused and changes nothing
    srv.Run([](ServerEngine &e) { e.Db().Exec("UPDATE Users SET LastObject = 2 WHERE Id = 2"); });
    const QVariantList refused[] = {
        {50, 0, "", 1},
        {0, 0, "", 1},   // a new top-level layer of the user's current object
        {50, 0, "", 3},
        {0, 0, R"({"layers":[{"Id":50,"Cap":"Взлом","Vis":true,"Lock":false,"Order":0}]})", 4},
        {50, 2, "", 5},
        {2, 0, 0, 10},
        {50, 0, "(1)", 12},
        {50, 0, "", 21},
        {1, 0, "", 22},
    };
    srv.Run([](ServerEngine &e) { e.Db().Exec("INSERT INTO LayerPresets (Id, Tip, Caption) VALUES (1, 2, 'Шаблон')"); });
    const QByteArray before = DbChecksum(srv);
    for (const QVariantList &args : refused) {
        SCOPED_TRACE(args.value(3).toInt());
        const TestSession::Outcome o = viewer->Call(QStringLiteral("SchemLayers"), args);
        EXPECT_TRUE(o.fault);
        EXPECT_TRUE(o.text.startsWith(AccessDeniedPrefix)) << o.text.toStdString();
    }
    EXPECT_EQ(DbChecksum(srv), before);
    // one tree text may not reach into another object
    const TestSession::Outcome mixed = admin->Call(
        QStringLiteral("SchemLayers"),
        {0, 0, R"({"layers":[{"Id":1,"Cap":"А","Vis":true,"Lock":false,"Order":0},{"Id":50,"Cap":"Б","Vis":true,"Lock":false,"Order":0}]})", 4});
    EXPECT_TRUE(mixed.fault);
    EXPECT_EQ(DbChecksum(srv), before);
}

TEST_F(LayerMethods, ElementIdListsAreCheckedBeforeAnythingRuns)
{
    srv.Run([](ServerEngine &e) {
        e.Db().Exec("INSERT INTO Schem (IdObject, Id, Tip, IdLayer) VALUES (1, 1, 3, 1), (1, 2, 3, 1), (1, 3, 3, 1)");
        // the same ids in another object stay where they are
        e.Db().Exec("INSERT OR IGNORE INTO Objects (Id, Caption) VALUES (2, 'Другой объект')");
        e.Db().Exec("INSERT INTO Schem (IdObject, Id, Tip, IdLayer) VALUES (2, 1, 3, 1), (2, 3, 3, 1)");
    });
    const char *bad[] = {"1,2", "(1;2)", "(1,2) OR 1=1", "()", "(1,,2)", "(-1)", "( 1)", "(1)x", "(1,2", "(1.5)",
                         "(1) ; DELETE FROM Schem", "(9999999999999999999)", ""};
    const QByteArray before = DbChecksum(srv);
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        for (int mode : {12, 13, 14}) {
            const TestSession::Outcome o = admin->Call(QStringLiteral("SchemLayers"), {2, 0, QString::fromUtf8(text), mode});
            EXPECT_TRUE(o.fault);
            EXPECT_TRUE(o.text.startsWith(QStringLiteral("Неверный список элементов"))) << o.text.toStdString();
        }
    }
    EXPECT_EQ(DbChecksum(srv), before);
    // into a layer that holds no elements
    EXPECT_TRUE(admin->Call(QStringLiteral("SchemLayers"), {4, 0, "(1)", 12}).fault);
    EXPECT_FALSE(admin->Call(QStringLiteral("SchemLayers"), {2, 0, "(1,3)", 12}).fault);
    EXPECT_FALSE(admin->Call(QStringLiteral("SchemLayers"), {3, 0, "(2)", 13}).fault);
    EXPECT_EQ(Scalar("SELECT group_concat(IdLayer) FROM (SELECT IdLayer FROM Schem WHERE IdObject = 1 ORDER BY Id)").toString(), QStringLiteral("2,3,2"));
    EXPECT_EQ(Scalar("SELECT group_concat(IdLayer) FROM (SELECT IdLayer FROM Schem WHERE IdObject = 2 ORDER BY Id)").toString(), QStringLiteral("1,1"));
}

TEST_F(LayerMethods, ALayerNeverBecomesItsOwnAncestor)
{
    TClientDataSet &ds = admin->dm.cdsDop;
    auto moveUnder = [&](int id, int parent) {
        ds.Close();
        admin->dm.AppServer(QStringLiteral("SchemLayers"), {id, 0, QString(), 3});
        ds.Open();
        ds.Edit();
        ds.FieldByName(QStringLiteral("IdFrom")).SetAsInteger(parent);
        ds.Post();
        const bool stored = ApplyUpdatesOrShow(ds, QStringLiteral("отказ"));
        ds.Close();
        return stored;
    };
    MessageHook = [](const QString &) {};
    EXPECT_FALSE(moveUnder(1, 6));    // under its grandchild
    EXPECT_FALSE(moveUnder(1, 1));    // under itself
    EXPECT_FALSE(moveUnder(1, 50));   // into another object
    EXPECT_FALSE(moveUnder(1, 777));  // under nothing
    EXPECT_EQ(Scalar("SELECT IdFrom FROM SchemLayers WHERE Id = 1").toInt(), 0);
    EXPECT_TRUE(moveUnder(6, 0));     // out to the top level: last there
    EXPECT_EQ(Scalar("SELECT Ord FROM SchemLayers WHERE Id = 6").toInt(), 4);
    EXPECT_TRUE(moveUnder(1, 6));     // now it may go there
    MessageHook = nullptr;

    // deleting: a layer with children is refused, one gone already counts as deleted
    EXPECT_TRUE(admin->Call(QStringLiteral("SchemLayers"), {6, 0, "", 5}).fault);
    EXPECT_EQ(admin->Call(QStringLiteral("SchemLayers"), {999, 0, "", 5}).result.toInt(), 0);
    // unknown kinds and unreadable tree texts are refused
    EXPECT_TRUE(admin->Call(QStringLiteral("SchemLayers"), {0, 6, "", 1}).fault);
    for (const char *text : {"", "[]", R"({"layers":{}})", R"({"layers":[{"Id":"1"}]})", R"({"layers":[1]})"})
        EXPECT_TRUE(admin->Call(QStringLiteral("SchemLayers"), {0, 0, QString::fromUtf8(text), 4}).fault) << text;
    // the element layers of an object, for the contours window
    EXPECT_EQ(Rows(*admin, {1, 0, 0, 10}), 5);
}
