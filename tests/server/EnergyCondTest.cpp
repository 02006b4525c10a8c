// Energy-efficiency conditions on the stand-in server: the snapshot a new condition takes,
// recomputed by python3 from the rows sqlite3 reads (with and without the user's results); -1 for
// a network the source does not serve; who sees and who changes a condition by its access code,
// owner and role; the filters of the list.
#include "ExternalTool.h"
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Runs EnergyCond against a demo server and checks its answers against the EnergyCond table. Mode
// 1 makes a condition and returns its id, mode 2 opens one for editing, mode 3 lists and mode 4
// deletes; the rows of modes 2 and 3 are read from cdsSpisok. SetUp finds the boiler that serves
// as the source throughout. The access and filter tests insert their rows straight into the table,
// since that lets them choose owner, role and access code freely, and then ask through a session
// what its user may do.
struct EnergyConds : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    // Declared after srv on purpose: members are built in this order and destroyed in reverse, so
    // the session never outlives its server.
    std::unique_ptr<TestSession> admin = Admin(srv);
    int boiler = 0;

    void SetUp() override
    {
        ASSERT_FALSE(admin->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
        boiler = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt();
        ASSERT_GT(boiler, 0);
    }

    // The arguments go by position. The two zeros before Mode are the places where Listed passes
    // its user and role filters.
    static QVariantList Args(int Id, int Object, int Network, int Source, int Mode, const QString &Prim = QString())
    {
        return {Id, Object, Network, Source, 0, Prim, QString(), 0, 0, Mode};
    }
    // The ids mode 3 lists for a session with these filters (network 1).
    static QList<int> Listed(TestSession &S, int Object = 0, int Source = 0, int User = 0, int Role = 0)
    {
        // The ids keep the order in which the server lists them, and TheListFilters compares that
        // order too.
        QList<int> ids;
        const auto o = S.Call(QStringLiteral("EnergyCond"), {0, Object, 1, Source, 0, QString(), QString(), User, Role, 3});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        TClientDataSet &ds = S.dm.cdsSpisok;
        ds.Close();
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            ids << ds.FieldByName("Id").AsInteger();
        ds.Close();
        return ids;
    }
};

TEST_F(EnergyConds, TheSnapshotAgreesWithPythonWithAndWithoutTheUsersResults)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    // Each run makes a condition of its own. A failed ASSERT leaves only this lambda, so the
    // second run still takes place after a failure in the first.
    const auto check = [&](const char *What) {
        SCOPED_TRACE(What);
        const auto o = admin->Call(QStringLiteral("EnergyCond"), Args(0, 1, 1, boiler, 1, QStringLiteral("Примечание")));
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        const int id = o.result.toInt();
        ASSERT_GT(id, 0);
        // Places 7 and 8 went in as 0 and come back holding the user and role of the session that
        // made the condition.
        EXPECT_EQ(o.args.value(7).toInt(), 1);
        EXPECT_EQ(o.args.value(8).toInt(), 1);
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral(VELMOR_FIXTURES "/energy/energy_cond_snapshot.py"), srv.DatabasePath(),
                                             QStringLiteral("1"), QString::number(boiler), QStringLiteral("1"), QStringLiteral("1")});
        ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        const QJsonObject e = QJsonDocument::fromJson(py->Out.toUtf8()).object();
        // Guards against an empty agreement: with too few consumers the sums would prove little.
        ASSERT_GT(e["consumers"].toInt(), 2) << py->Out.toStdString();
        // The other keys of the script's answer are column names of EnergyCond and go into the
        // query as they are, so a key without a column of that name breaks the check.
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (it.key() == QLatin1String("consumers"))
                continue;
            const double stored = srv.Scalar(QStringLiteral("SELECT %1 FROM EnergyCond WHERE Id = ?").arg(it.key()), {id}).toDouble();
            // The tolerance is relative for large values and absolute for small ones: a stored
            // 2000000 may differ by 0.002, a stored 0.5 by 1e-9.
            EXPECT_NEAR(stored, it.value().toDouble(), 1e-9 * std::max(1.0, std::fabs(stored))) << it.key().toStdString();
        }
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Prim FROM EnergyCond WHERE Id = ?"), {id}).toString(), QStringLiteral("Примечание"));
        EXPECT_TRUE(srv.Scalar(QStringLiteral("SELECT FullCap FROM EnergyCond WHERE Id = ?"), {id})
                        .toString()
                        .startsWith(QStringLiteral("Котельная №1 – Тепловая сеть (отопление) – ")));
        // Two zeros would agree as well, so the planned value must also be positive.
        EXPECT_GT(srv.Scalar(QStringLiteral("SELECT Q_Zav_P FROM EnergyCond WHERE Id = ?"), {id}).toDouble(), 0);
    };
    // The demo user's results removed: actual loads equal the plan, the flow is the record's.
    srv.Exec(QStringLiteral("DELETE FROM RezPotrSys WHERE IdUser = 1"));
    srv.Exec(QStringLiteral("DELETE FROM RezPotr WHERE IdUser = 1"));
    check("without results");
    // Results of the first consumer the boiler feeds: its heating 20 % over, its flow.
    const int consumer = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM ZavisimSource WHERE IdObject = 1 AND COALESCE(Nagr, 0) > 0")).toInt();
    // Only this consumer gets results, so the second snapshot mixes both cases: one consumer with
    // its own factor and flow, the rest still on the plan.
    srv.Exec(QStringLiteral("INSERT INTO RezPotrSys (IdObject, IdUser, Id, Sys, Koef) VALUES (1, 1, ?, 1, 1.2)"), {consumer});
    srv.Exec(QStringLiteral("INSERT INTO RezPotr (IdObject, IdUser, Id, G) VALUES (1, 1, ?, 17.25)"), {consumer});
    check("with results");
}

TEST_F(EnergyConds, ANetworkTheSourceDoesNotServeGivesMinusOne)
{
    const int before = srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM EnergyCond")).toInt();
    const auto o = admin->Call(QStringLiteral("EnergyCond"), Args(0, 1, 3, boiler, 1, QStringLiteral("Примечание")));
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    // A network that is not served is an answer and not a fault: the call succeeds, and the row
    // count stays as it was.
    EXPECT_EQ(o.result.toInt(), -1);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM EnergyCond")).toInt(), before);
}

TEST_F(EnergyConds, WhoSeesAndWhoChangesByAccessOwnerAndRole)
{
    struct TCase
    {
        int user, role, access;
        bool sees, changes; // for the demo user (user 1, role 1, "fn_Edit" at Edit level)
    };
    // The rule behind the table: the owner sees and changes under every code. For others, 0 gives
    // nothing, 1 lets the same role see, 2 lets it change too, 3 lets everyone see and 4 lets
    // everyone change. So {3, 1, 2} is open to role 1, while {2, 2, 2} is hidden from it.
    const TCase cases[] = {
        {1, 1, 0, true, true},   {1, 1, 1, true, true},   {1, 1, 2, true, true},   {1, 1, 3, true, true},   {1, 1, 4, true, true},
        {1, 2, 2, true, true},   // the owner stored with another role still changes it
        {3, 1, 0, false, false}, {3, 1, 1, true, false},  {3, 1, 2, true, true},   {3, 1, 3, true, false},  {3, 1, 4, true, true},
        {2, 2, 0, false, false}, {2, 2, 1, false, false}, {2, 2, 2, false, false}, {2, 2, 3, true, false},  {2, 2, 4, true, true},
    };
    srv.Exec(QStringLiteral("DELETE FROM EnergyCond"));
    auto viewer = Viewer(srv);
    ASSERT_FALSE(viewer->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    for (const TCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("owner %1, role %2, access %3").arg(c.user).arg(c.role).arg(c.access).toStdString());
        srv.Exec(QStringLiteral("INSERT INTO EnergyCond (IdObject, IdIstok, IdNetwork, IdUser, IdRole, Access, Prim, FullCap) "
                                "VALUES (1, ?, 1, ?, ?, ?, 'п', 'к')"),
                 {boiler, c.user, c.role, c.access});
        const int id = srv.Scalar(QStringLiteral("SELECT MAX(Id) FROM EnergyCond")).toInt();
        // Conditions that the administrator may not delete stay for the later cases, so the list
        // is searched for this id and not compared as a whole.
        EXPECT_EQ(Listed(*admin).contains(id), c.sees);
        const auto open = admin->Call(QStringLiteral("EnergyCond"), Args(id, 0, 0, 0, 2));
        EXPECT_EQ(open.fault, !c.sees) << open.text.toStdString();
        // Opening a condition that may only be read is no fault; the result then carries the
        // reason why it can't be changed, and is empty when it can.
        if (c.sees)
            EXPECT_EQ(open.result.toString(), c.changes ? QString() : QStringLiteral("Нет прав на изменение условия"));
        // The viewer (role 2, no "fn_Edit") sees by the same rule and changes nothing.
        const bool viewerSees = c.user == 2 || ((c.access == 1 || c.access == 2) && c.role == 2) || c.access >= 3;
        EXPECT_EQ(Listed(*viewer).contains(id), viewerSees);
        const QByteArray digest = DbChecksum(srv);
        // The viewer tries first, because the administrator's delete below may remove the row.
        const auto refused = viewer->Call(QStringLiteral("EnergyCond"), Args(id, 0, 0, 0, 4));
        EXPECT_TRUE(refused.fault);
        EXPECT_EQ(DbChecksum(srv), digest);
        const auto del = admin->Call(QStringLiteral("EnergyCond"), Args(id, 0, 0, 0, 4));
        EXPECT_EQ(del.fault, !c.changes) << del.text.toStdString();
        // The text is checked just for visible conditions; for a hidden one the test asks only
        // that the call faults.
        if (c.sees && !c.changes)
            EXPECT_EQ(del.text, QStringLiteral("Нет прав на изменение условия"));
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM EnergyCond WHERE Id = ?"), {id}).toInt(), c.changes ? 0 : 1);
    }
}

TEST_F(EnergyConds, TheUpdateOfModeTwoTakesAccessAndNoteOnlyFromWhoMayChange)
{
    srv.Exec(QStringLiteral("DELETE FROM EnergyCond"));
    // Both rows take the boiler from the same ?1. The second belongs to user 3 with code 3, so the
    // administrator can open it but not change it.
    srv.Exec(QStringLiteral("INSERT INTO EnergyCond (Id, IdObject, IdIstok, IdNetwork, IdUser, IdRole, Access, Prim, FullCap) VALUES "
                            "(1, 1, ?1, 1, 1, 1, 0, 'свой', 'к'), (2, 1, ?1, 1, 3, 1, 3, 'чужой', 'к')"),
             {boiler});
    for (int id : {1, 2}) {
        ASSERT_FALSE(admin->Call(QStringLiteral("EnergyCond"), Args(id, 0, 0, 0, 2)).fault);
        TClientDataSet &ds = admin->dm.cdsSpisok;
        ds.Close();
        ds.Open();
        ds.Edit();
        ds.FieldByName("Prim").SetAsString(QStringLiteral("новое"));
        ds.FieldByName("Access").SetAsInteger(4);
        ds.Post();
        // Mode 2 opened both conditions without a fault, so the right to change is decided here,
        // when the edit is sent: condition 1 is stored, condition 2 counts as one error.
        EXPECT_EQ(ds.ApplyUpdates(-1), id == 1 ? 0 : 1);
        ds.Close();
    }
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Prim || Access FROM EnergyCond WHERE Id = 1")).toString(), QStringLiteral("новое4"));
    // Neither the note nor the access code of the refused edit got through.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Prim || Access FROM EnergyCond WHERE Id = 2")).toString(), QStringLiteral("чужой3"));
}

TEST_F(EnergyConds, TheListFilters)
{
    srv.Exec(QStringLiteral("DELETE FROM EnergyCond"));
    // Each row differs from the first in what a filter looks at: row 2 in source, row 3 in owner,
    // row 4 in network, row 5 in owner and role. Their access codes leave all of them visible to
    // the administrator, so only the filters decide.
    srv.Exec(QStringLiteral("INSERT INTO EnergyCond (Id, IdObject, IdIstok, IdNetwork, IdUser, IdRole, Access) VALUES "
                            "(1, 1, ?1, 1, 1, 1, 0), (2, 1, ?1 + 1, 1, 1, 1, 0), (3, 1, ?1, 1, 3, 1, 2), (4, 1, ?1, 2, 1, 1, 0), (5, 1, ?1, 1, 2, 2, 3)"),
             {boiler});
    // Row 4 is missing because Listed asks for network 1.
    EXPECT_EQ(Listed(*admin), (QList<int>{1, 2, 3, 5}));
    EXPECT_EQ(Listed(*admin, 1, boiler, 1, 1), (QList<int>{1}));
    EXPECT_EQ(Listed(*admin, 1, 0, 1, 1), (QList<int>{1, 2}));
    // With user 0 the owner no longer matters, so row 3 joins row 1; row 2 falls out by source and
    // row 5 by role.
    EXPECT_EQ(Listed(*admin, 1, boiler, 0, 1), (QList<int>{1, 3}));
    // The same request as the first one, repeated after the narrower ones: their filters must not
    // linger in the session.
    EXPECT_EQ(Listed(*admin, 0, 0, 0, 0), (QList<int>{1, 2, 3, 5}));
}

} // namespace
