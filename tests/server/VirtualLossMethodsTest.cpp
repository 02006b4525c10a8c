// The virtual networks of the heat losses on the stand-in server: the demo group and its pipes
// as listed, a new group and pipe stored from an appended row (a source not chosen kept as -1,
// an empty text as no value), an empty name refused with nothing stored, deletes refused for
// records in stored results, and the viewer reading but changing nothing.
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>

namespace {

struct VirtualLosses : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    std::unique_ptr<TestSession> admin = Admin(srv);

    TestSession::Outcome Call(TestSession &s, int id, int group, int mode)
    {
        s.dm.cdsDop.Close();
        return s.Call(QStringLiteral("VirtualTeploPoteri"), {id, group, 1, mode});
    }
    // The texts of one field over the rows a mode positions.
    QStringList Column(TestSession &s, int group, int mode, const char *field)
    {
        const auto o = Call(s, 0, group, mode);
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        TClientDataSet &ds = s.dm.cdsDop;
        ds.Open();
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(field).AsString();
        ds.Close();
        return out;
    }
    // Positions a new-row mode, appends a row written by Write and applies it: the error count.
    int AppendRow(TestSession &s, int group, int mode, const std::function<void(TClientDataSet &)> &Write)
    {
        const auto o = Call(s, 0, group, mode);
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        TClientDataSet &ds = s.dm.cdsDop;
        ds.Open();
        EXPECT_EQ(ds.RecordCount(), 0);
        ds.Append();
        Write(ds);
        ds.Post();
        const int errors = ds.ApplyUpdates(-1);
        ds.Close();
        return errors;
    }
};

TEST_F(VirtualLosses, TheDemoGroupAndItsPipesAreListed)
{
    EXPECT_EQ(Column(*admin, 0, 0, "Caption"), QStringList{QStringLiteral("Квартальные сети")});
    EXPECT_EQ(Column(*admin, 0, 0, "IstokCap"), QStringList{QStringLiteral("Котельная №1")});
    EXPECT_EQ(Column(*admin, 0, 0, "NetworkCap"), QStringList{QStringLiteral("Тепловая сеть (отопление)")});
    EXPECT_EQ(Column(*admin, 14100, 10, "NuselCap"), (QStringList{QStringLiteral("12"), QStringLiteral("14")}));
    EXPECT_EQ(Column(*admin, 14100, 10, "DiamP"), (QStringList{QStringLiteral("150"), QStringLiteral("80")}));
    // Another object's view of the group: none.
    EXPECT_TRUE(Column(*admin, 99999, 10, "NuselCap").isEmpty());
}

TEST_F(VirtualLosses, NewRecordsAreStoredAndAnEmptyNameIsRefused)
{
    EXPECT_EQ(AppendRow(*admin, 0, 1,
                        [](TClientDataSet &ds) {
                            ds.FieldByName("Caption").SetAsString(QStringLiteral("Новая"));
                            ds.FieldByName("IdIstok").SetAsInteger(-1);
                            ds.FieldByName("IdNetwork").SetAsInteger(2);
                            ds.FieldByName("TipSeti").SetAsInteger(2);
                            ds.FieldByName("TempG").SetAsFloat(7.5);
                        }),
              0);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT IdIstok || '|' || IdNetwork || '|' || TipSeti || '|' || TempG || '|' || (Hours IS NULL) || '|' || IdObject "
                                        "FROM VirtualTPGroups WHERE Caption = 'Новая'"))
                  .toString(),
              QStringLiteral("-1|2|2|7.5|1|1"));
    const int before = srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM VirtualTPGroups")).toInt();
    EXPECT_GT(AppendRow(*admin, 0, 1, [](TClientDataSet &ds) { ds.FieldByName("Caption").SetAsString(QStringLiteral("  ")); }), 0);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM VirtualTPGroups")).toInt(), before);

    EXPECT_EQ(AppendRow(*admin, 14100, 11,
                        [](TClientDataSet &ds) {
                            ds.FieldByName("NuselCap").SetAsString(QStringLiteral("20"));
                            ds.FieldByName("Prokladka").SetAsInteger(4);
                            ds.FieldByName("DlinaP").SetAsFloat(33.25);
                        }),
              0);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT IdGroup || '|' || Prokladka || '|' || DlinaP FROM VirtualTPPipes WHERE NuselCap = '20'")).toString(),
              QStringLiteral("14100|4|33.25"));
    // A pipe of a group that is not the object's is refused.
    EXPECT_TRUE(Call(*admin, 0, 99999, 11).fault);
}

TEST_F(VirtualLosses, RecordsInStoredResultsAreNotDeleted)
{
    srv.Exec(QStringLiteral("INSERT INTO VirtualTPResults (IdObject, IdGroup, IdPipe, Stamp) VALUES (1, 14100, 14101, 1)"));
    const auto pipes = [&] { return srv.Scalar(QStringLiteral("SELECT group_concat(Id) FROM (SELECT Id FROM VirtualTPPipes ORDER BY Id)")).toString(); };
    EXPECT_EQ(Call(*admin, 14101, 14100, 13).result.toInt(), 1);
    EXPECT_EQ(Call(*admin, 14100, 0, 3).result.toInt(), 1);
    EXPECT_EQ(pipes(), QStringLiteral("14101,14102"));
    EXPECT_EQ(Call(*admin, 14102, 14100, 13).result.toInt(), 0);
    EXPECT_EQ(pipes(), QStringLiteral("14101"));
    srv.Exec(QStringLiteral("DELETE FROM VirtualTPResults"));
    EXPECT_EQ(Call(*admin, 14100, 0, 3).result.toInt(), 0);
    EXPECT_EQ(pipes(), QString());
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM VirtualTPGroups")).toInt(), 0);
}

TEST_F(VirtualLosses, TheViewerReadsAndChangesNothing)
{
    auto viewer = Viewer(srv);
    EXPECT_EQ(Column(*viewer, 14100, 10, "KuselCap").size(), 2);
    for (const auto &[id, group, mode] : {std::tuple{0, 0, 1}, {14100, 0, 2}, {14100, 0, 3}, {0, 14100, 11}, {14101, 14100, 12}, {14101, 14100, 13}}) {
        const auto o = Call(*viewer, id, group, mode);
        EXPECT_TRUE(o.fault) << mode;
        EXPECT_TRUE(o.text.startsWith(AccessDeniedPrefix)) << o.text.toStdString();
    }
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM VirtualTPPipes")).toInt(), 2);
}

} // namespace
