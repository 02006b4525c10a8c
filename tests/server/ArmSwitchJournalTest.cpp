// The switching journal on the server: unsafe events refused with nothing stored (another object,
// a valve the chamber lacks, openings out of range, bad JSON, an unknown reason), the user and
// dispatcher time taken from the session; filter values bound (a text with quotes finds nothing
// and drops nothing); a scheme element that is no valve of the chamber is not writable.
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>

namespace {

// The tests drive two server methods from an administrator's session on the demo network. The
// third argument of ArmSwitchJournal selects the action: 1 stores the event given as JSON, 0 lists
// entries by a JSON filter, 3 deletes by id. KameraSchem positions cdsDop on the valves of a
// chamber with mode 31 and on a single one with mode 32. SetUp finds a chamber and one of its
// valves, Event builds journal entries from them, and Count shows whether a refused call stored
// anything.
struct ArmSwitchServer : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    std::unique_ptr<TestSession> admin = Admin(srv);
    int tk2 = 0, valve = 0;

    void SetUp() override
    {
        tk2 = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ТК-2'")).toInt();
        // Needs tk2 from the line above, so that the valve is one that really belongs to this
        // chamber.
        valve = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Zadvizhki WHERE IdObject = 1 AND IdTK = ?"), {tk2}).toInt();
    }
    QString Event(int Arm, int TK, int Object, double Old, double New, int Reason = 0) const
    {
        // IdUser 77 and DateFact 0 are fixed here so that a test can tell whether the server took
        // them from the client. Each arg call fills the lowest marker left, so Reason, the last
        // parameter, has to be passed before Old and New.
        return QStringLiteral(R"({"IdArm":%1,"IdTK":%2,"IdObject":%3,"IdUser":77,"Reason":%4,"MasterId":-1,"FIOFact":"","DateFact":0,)"
                              R"("Old":%5,"New":%6,"Info":"","InSchem":false,"IsPod":true})")
            .arg(Arm)
            .arg(TK)
            .arg(Object)
            .arg(Reason)
            .arg(Old)
            .arg(New);
    }
    int Count() { return srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM ArmSwitchJournal")).toInt(); }
};

} // namespace

TEST_F(ArmSwitchServer, UnsafeEventsAreRefusedAndAGoodOneTakesTheSessionsUser)
{
    const int before = Count();
    // Openings are fractions from 0 to 1, so 1.5 would be 150%. The well-formed events each have
    // one wrong value.
    const struct
    {
        QString json;
        const char *why;
    } bad[] = {{Event(valve, tk2, 2, 1, 0), "another object"},
               {Event(valve, tk2 + 100000, 1, 1, 0), "a chamber without the valve"},
               {Event(999999, tk2, 1, 1, 0), "no such valve"},
               {Event(valve, tk2, 1, 1.5, 0), "an opening above 100%"},
               {Event(valve, tk2, 1, 1, -0.1), "a negative opening"},
               {Event(valve, tk2, 1, 1, 0, 9999), "an unknown reason"},
               {QStringLiteral("{\"IdArm\":"), "broken JSON"},
               {QStringLiteral("[]"), "not an object"}};
    for (const auto &b : bad) {
        const auto r = admin->Call(QStringLiteral("ArmSwitchJournal"), {0, b.json, 1});
        EXPECT_TRUE(r.fault) << b.why;
        // Counted inside the loop so that a failure names the event that was stored.
        EXPECT_EQ(Count(), before) << b.why;
    }
    const auto ok = admin->Call(QStringLiteral("ArmSwitchJournal"), {0, Event(valve, tk2, 1, 0.29, 1), 1});
    ASSERT_FALSE(ok.fault) << ok.text.toStdString();
    // The id of the new entry comes back through the first argument, which was sent as 0.
    const int id = ok.args.value(0).toInt();
    ASSERT_GT(id, 0);
    // User 1 is the session's user, not the 77 written in the event.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT IdUser FROM ArmSwitchJournal WHERE Id = ?"), {id}).toInt(), 1);
    // The event carried 0 as its date, so a large value here was filled in by the server.
    EXPECT_GT(srv.Scalar(QStringLiteral("SELECT aDate FROM ArmSwitchJournal WHERE Id = ?"), {id}).toDouble(), 45000.0);
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT OldSost FROM ArmSwitchJournal WHERE Id = ?"), {id}).toDouble(), 0.29);
    // Deleting: 0 once, then 1 (nothing left to delete).
    EXPECT_EQ(admin->Call(QStringLiteral("ArmSwitchJournal"), {id, QString(), 3}).result.toInt(), 0);
    EXPECT_EQ(admin->Call(QStringLiteral("ArmSwitchJournal"), {id, QString(), 3}).result.toInt(), 1);
}

TEST_F(ArmSwitchServer, FilterValuesAreBoundAndTypesChecked)
{
    const int before = Count();
    const auto rows = [&](const QString &filter) {
        const auto r = admin->Call(QStringLiteral("ArmSwitchJournal"), {0, filter, 0});
        // ASSERT can't be used in a lambda that returns a value, so a fault is only recorded and
        // the counting goes on.
        EXPECT_FALSE(r.fault) << r.text.toStdString();
        admin->dm.cdsDop.Close();
        admin->dm.cdsDop.Open();
        return admin->dm.cdsDop.RecordCount();
    };
    EXPECT_EQ(rows(QString()), before);
    // The lower-case text finds entries of ТК-2, so the comparison ignores case for Cyrillic as
    // well.
    EXPECT_EQ(rows(QStringLiteral(R"({"TKCap":"тк-2"})")), before);
    EXPECT_EQ(rows(QStringLiteral(R"({"TKCap":"x') OR 1=1; DROP TABLE ArmSwitchJournal; --"})")), 0);
    EXPECT_EQ(Count(), before);
    EXPECT_EQ(rows(QStringLiteral(R"({"NewSost":"29,00"})")), 1);
    EXPECT_EQ(rows(QStringLiteral(R"({"FromF":true,"DFromF":45602})")), 1);
    // -1 stands for no restriction and lists everything, while 1 is a real value that no demo
    // entry has.
    EXPECT_EQ(rows(QStringLiteral(R"({"TipSeti":-1})")), before);
    EXPECT_EQ(rows(QStringLiteral(R"({"TipSeti":1})")), 0);
    EXPECT_TRUE(admin->Call(QStringLiteral("ArmSwitchJournal"), {0, QStringLiteral(R"({"From":"yes"})"), 0}).fault);
    // A date flag switched on without its date is an error and is not quietly ignored.
    EXPECT_TRUE(admin->Call(QStringLiteral("ArmSwitchJournal"), {0, QStringLiteral(R"({"From":true})"), 0}).fault);
}

TEST_F(ArmSwitchServer, OnlyTheChambersSchemeValvesAreWritable)
{
    const int tk1 = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ТК-1'")).toInt();
    admin->Call(QStringLiteral("KameraSchem"), {0, 1, 0, tk1, 0, 31});
    admin->dm.cdsDop.Close();
    admin->dm.cdsDop.Open();
    EXPECT_EQ(admin->dm.cdsDop.RecordCount(), 3);
    // The node 5 of the scheme, and a valve asked for through another chamber: no row to write.
    for (const auto &[id, chamber] : {std::pair{5, tk1}, std::pair{3, tk1 + 1}}) {
        admin->Call(QStringLiteral("KameraSchem"), {id, 1, 0, chamber, 0, 32});
        admin->dm.cdsDop.Close();
        admin->dm.cdsDop.Open();
        // With no row in the dataset there is nothing to edit, and so nothing an apply could send.
        EXPECT_EQ(admin->dm.cdsDop.RecordCount(), 0) << id;
    }
    admin->Call(QStringLiteral("KameraSchem"), {9321, 1, 0, tk1, 0, 32});
    TClientDataSet &ds = admin->dm.cdsDop;
    ds.Close();
    ds.Open();
    // Fatal, since the edit below needs a current row.
    ASSERT_EQ(ds.RecordCount(), 1);
    ds.Edit();
    ds.FieldByName("Step").SetAsFloat(0);
    ds.Post();
    EXPECT_EQ(ds.ApplyUpdates(-1), 0);
    // The edit made through the dataset lands in ElemsSchemsState, under the object and element
    // the call named.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Step FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 9321")).toDouble(), 0.0);
}
