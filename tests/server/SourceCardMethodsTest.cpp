// The heat source card's rows on the server: its card row as dspPotrSystem, the network types it
// feeds made and deleted by the roles that may, and the flag of its internal scheme.
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>

namespace {

struct SourceCardMethods : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    int source = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt();
    int Fed(int Network)
    {
        return srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokParams WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = ?"), {source, Network}).toInt();
    }
    // The rows of mode 0 as "Id:IdBase:IsPresent".
    QStringList NetworkRows(TestSession &s)
    {
        s.dm.cdsDop.Close();
        const auto o = s.Call(QStringLiteral("IstokNetworkParams"), {source, 0, 0, 0});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        QStringList rows;
        s.dm.cdsDop.Open();
        for (s.dm.cdsDop.First(); !s.dm.cdsDop.Eof(); s.dm.cdsDop.Next())
            rows << QStringLiteral("%1:%2:%3")
                        .arg(s.dm.cdsDop.FieldByName("Id").AsInteger())
                        .arg(s.dm.cdsDop.FieldByName("IdBase").AsInteger())
                        .arg(s.dm.cdsDop.FieldByName("IsPresent").AsInteger());
        s.dm.cdsDop.Close();
        return rows;
    }
};

TEST_F(SourceCardMethods, PassportGivesTheSourceRowAsItsSystemRowWithTheDemoValues)
{
    ASSERT_GT(source, 0);
    auto admin = Admin(srv);
    TDM &dm = admin->dm;
    ASSERT_FALSE(admin->Call(QStringLiteral("Passport"), {source, 1, 1, 71}).fault);
    dm.cdsPotrSystem.Open();
    ASSERT_EQ(dm.cdsPotrSystem.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(dm.cdsPotrSystem.FieldByName("SoprSP").AsFloat(), 0.0021);
    EXPECT_EQ(dm.cdsPotrSystem.FieldByName("KolDom").AsInteger(), 46);
    EXPECT_EQ(dm.cdsPotrSystem.FieldByName("TrubaMat").AsString(), QStringLiteral("Кирпич"));
    // A change of the row reaches IstInfo.
    dm.cdsPotrSystem.Edit();
    dm.cdsPotrSystem.FieldByName("MaxNagr").SetAsFloat(31.5);
    dm.cdsPotrSystem.Post();
    EXPECT_EQ(dm.cdsPotrSystem.ApplyUpdates(-1), 0);
    dm.cdsPotrSystem.Close();
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT MaxNagr FROM IstInfo WHERE IdObject = 1 AND Id = ?"), {source}).toDouble(), 31.5);
    // The viewer's row refuses changes.
    auto viewer = Viewer(srv);
    ASSERT_FALSE(viewer->Call(QStringLiteral("Passport"), {source, 1, 1, 71}).fault);
    viewer->dm.cdsPotrSystem.Open();
    viewer->dm.cdsPotrSystem.Edit();
    viewer->dm.cdsPotrSystem.FieldByName("MaxNagr").SetAsFloat(1);
    viewer->dm.cdsPotrSystem.Post();
    EXPECT_GT(viewer->dm.cdsPotrSystem.ApplyUpdates(-1), 0);
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT MaxNagr FROM IstInfo WHERE IdObject = 1 AND Id = ?"), {source}).toDouble(), 31.5);
}

TEST_F(SourceCardMethods, TheNetworkListIsMadeAndDeletedOnlyByARoleThatMayEdit)
{
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    // The demo boiler house feeds the heating type only; every type of the object is listed with
    // its base.
    EXPECT_EQ(NetworkRows(*admin), (QStringList{QStringLiteral("1:0:1"), QStringLiteral("2:1:0"), QStringLiteral("3:2:0"), QStringLiteral("4:3:0"),
                                                QStringLiteral("5:4:0"), QStringLiteral("6:5:0")}));
    EXPECT_EQ(NetworkRows(*viewer), NetworkRows(*admin));
    struct Case
    {
        const char *who;
        int network, mode;
        bool refused;
        int fedAfter;
    } cases[] = {
        {"viewer", 2, 1, true, 0},  {"admin", 2, 1, false, 1}, {"admin", 2, 1, false, 1},   // made once
        {"viewer", 2, 3, true, 1},  {"admin", 2, 3, false, 0}, {"admin", 99, 1, true, 0},   // a type the object lacks
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.who) + " " + std::to_string(c.network) + " " + std::to_string(c.mode));
        TestSession &s = QLatin1String(c.who) == QLatin1String("admin") ? *admin : *viewer;
        const auto o = s.Call(QStringLiteral("IstokNetworkParams"), {source, c.network, 0, c.mode});
        EXPECT_EQ(o.fault, c.refused) << o.text.toStdString();
        if (c.refused)
            EXPECT_FALSE(o.text.isEmpty());
        EXPECT_EQ(Fed(c.network), c.fedAfter);
    }
    // An element that is no source is refused.
    const int tk = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 3")).toInt();
    EXPECT_TRUE(admin->Call(QStringLiteral("IstokNetworkParams"), {tk, 1, 0, 1}).fault);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokParams WHERE IdObject = 1 AND IdIstok = ?"), {tk}).toInt(), 0);
}

TEST_F(SourceCardMethods, TheInternalSchemeFlagIsReadByAllAndStoredByAnEditor)
{
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    auto flag = [&](TestSession &s) { return s.Call(QStringLiteral("ElemsSchems"), {source, 1, 1, source, 0, 21}).result.toInt(); };
    EXPECT_EQ(flag(*admin), 0);
    EXPECT_TRUE(viewer->Call(QStringLiteral("ElemsSchems"), {source, 1, 1, source, 1, 20}).fault);
    EXPECT_EQ(flag(*viewer), 0);
    ASSERT_FALSE(admin->Call(QStringLiteral("ElemsSchems"), {source, 1, 1, source, 1, 20}).fault);
    EXPECT_EQ(flag(*viewer), 1);
    ASSERT_FALSE(admin->Call(QStringLiteral("ElemsSchems"), {source, 1, 1, source, 0, 20}).fault);
    EXPECT_EQ(flag(*admin), 0);
}

TEST_F(SourceCardMethods, TheViewerReadsTheEquipmentAndChangesNothing)
{
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    for (int base : {0, 10, 20, 30, 40}) {
        SCOPED_TRACE(base);
        viewer->dm.cdsSpisok.Close();
        ASSERT_FALSE(viewer->Call(QStringLiteral("IstOborud"), {1, source, 0, base}).fault);
        viewer->dm.cdsSpisok.Open();
        EXPECT_EQ(viewer->dm.cdsSpisok.RecordCount(), 1);
        viewer->dm.cdsSpisok.Close();
        for (int op : {2, 3}) {
            const auto o = viewer->Call(QStringLiteral("IstOborud"), {1, source, 1, base + op});
            EXPECT_TRUE(o.fault);
            EXPECT_TRUE(o.text.startsWith(QStringLiteral("Отказано в доступе"))) << o.text.toStdString();
        }
        // The row read by the viewer refuses its changes.
        ASSERT_FALSE(viewer->Call(QStringLiteral("IstOborud"), {1, source, 1, base + 1}).fault);
        TClientDataSet &row = viewer->dm.cdsSpisok;
        row.Open();
        ASSERT_EQ(row.RecordCount(), 1);
        row.Edit();
        row.FieldByName(base == 0 ? "ZavNum" : "Name").SetAsString(QStringLiteral("x"));
        row.Post();
        EXPECT_GT(row.ApplyUpdates(-1), 0);
        row.Close();
    }
    // Unknown modes, another element's equipment made: refused.
    EXPECT_TRUE(admin->Call(QStringLiteral("IstOborud"), {1, source, 0, 50}).fault);
    EXPECT_TRUE(admin->Call(QStringLiteral("IstOborud"), {1, source, 0, 4}).fault);
    const int tk = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 3")).toInt();
    EXPECT_TRUE(admin->Call(QStringLiteral("IstOborud"), {1, tk, 0, 2}).fault);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstOborKotel")).toInt(), 1);
}

} // namespace
