// The normative heat-loss tables' book on the stand-in server: the list and the rows in both
// layouts, a table and a row made and changed through their providers, deletes, and the viewer
// refused every change with nothing changed.
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>

namespace {

struct NormLossBook : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    std::unique_ptr<TestSession> admin = Admin(srv);

    QStringList Fields(TestSession &s, const QString &method, const QVariantList &args)
    {
        TClientDataSet &ds = s.dm.cdsDop;
        ds.Close();
        const auto o = s.Call(method, args);
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        QStringList out;
        if (o.fault)
            return out;
        ds.Open();
        for (int i = 0; i < ds.FieldCount(); ++i)
            out << ds.Fields(i).FieldName();
        ds.Close();
        return out;
    }
};

TEST_F(NormLossBook, ListsRowsInBothLayoutsAndStoresThroughTheProviders)
{
    EXPECT_EQ(Fields(*admin, QStringLiteral("NormUchTeploPoteri"), {0, 4, 0, 1}),
              (QStringList{QStringLiteral("Id"), QStringLiteral("Diam"), QStringLiteral("Temp"), QStringLiteral("Poteri")}));
    EXPECT_EQ(Fields(*admin, QStringLiteral("NormUchTeploPoteri"), {0, 3, 1, 1}),
              (QStringList{QStringLiteral("Id"), QStringLiteral("Diam"), QStringLiteral("TempP"), QStringLiteral("TempO"), QStringLiteral("PoteriP"),
                           QStringLiteral("PoteriO")}));
    EXPECT_TRUE(Fields(*admin, QStringLiteral("NormUchTeploPoteriList"), {0, 0, 10, true}).contains(QStringLiteral("TipPoteri")));
    // A new row of the one-pipe table through mode 3.
    TClientDataSet &ds = admin->dm.cdsDop;
    ds.Close();
    ASSERT_FALSE(admin->Call(QStringLiteral("NormUchTeploPoteri"), {0, 4, 0, 3}).fault);
    ds.Open();
    EXPECT_TRUE(ds.Eof());
    ds.Append();
    ds.FieldByName("Diam").SetValue(125);
    ds.FieldByName("TempP").SetValue(65.5);
    ds.FieldByName("PoteriP").SetValue(31);
    ds.Post();
    EXPECT_EQ(ds.ApplyUpdates(-1), 0);
    ds.Close();
    const int row = srv.Scalar(QStringLiteral("SELECT Id FROM NormUchTeploPoteri WHERE IdTable = 4 AND Diam = 125")).toInt();
    ASSERT_GT(row, 0);
    // Changed through mode 2.
    ASSERT_FALSE(admin->Call(QStringLiteral("NormUchTeploPoteri"), {row, 4, 0, 2}).fault);
    ds.Open();
    ASSERT_FALSE(ds.Eof());
    ds.Edit();
    ds.FieldByName("PoteriP").SetValue(33.5);
    ds.Post();
    EXPECT_EQ(ds.ApplyUpdates(-1), 0);
    ds.Close();
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT PoteriP FROM NormUchTeploPoteri WHERE Id = ?"), {row}).toDouble(), 33.5);

    // The viewer reads and changes nothing.
    auto viewer = Viewer(srv);
    EXPECT_FALSE(Fields(*viewer, QStringLiteral("NormUchTeploPoteriList"), {0, 0, 10, true}).isEmpty());
    const QByteArray before = DbChecksum(srv);
    const QVariantList refused[] = {{row, 4, 0, 4}, {row, 4, 0, 2}, {0, 4, 0, 3}};
    for (const QVariantList &a : refused)
        EXPECT_TRUE(viewer->Call(QStringLiteral("NormUchTeploPoteri"), a).fault);
    EXPECT_TRUE(viewer->Call(QStringLiteral("NormUchTeploPoteriList"), {4, 0, 14, true}).fault);
    EXPECT_TRUE(viewer->Call(QStringLiteral("NormUchTeploPoteriList"), {4, 0, 12, false}).fault);
    EXPECT_EQ(DbChecksum(srv), before);

    // Deletes: a row, then a table with its rows.
    ASSERT_FALSE(admin->Call(QStringLiteral("NormUchTeploPoteri"), {row, 4, 0, 4}).fault);
    EXPECT_FALSE(srv.Scalar(QStringLiteral("SELECT 1 FROM NormUchTeploPoteri WHERE Id = ?"), {row}).isValid());
    ASSERT_FALSE(admin->Call(QStringLiteral("NormUchTeploPoteriList"), {4, 0, 14, true}).fault);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM NormUchTeploPoteri WHERE IdTable = 4")).toInt(), 0);
    // A bad layout or an unknown table is refused.
    EXPECT_TRUE(admin->Call(QStringLiteral("NormUchTeploPoteri"), {0, 3, 2, 1}).fault);
    EXPECT_TRUE(admin->Call(QStringLiteral("NormUchTeploPoteri"), {0, 987654, 1, 1}).fault);
}

} // namespace
