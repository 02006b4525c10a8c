// The water and drainage cards' extra rows of Passport: the depth row of the drainage points and
// the reservoir's hydraulic row, made for those who may change them, read by the viewer without a
// trace, and changed only within the kind's key.
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>

namespace {

struct WaterCardMethods : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    int IdOf(const char *Cod) { return srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(Cod)}).toInt(); }
    // The extra dataset after Passport of an element.
    TClientDataSet &Extra(TestSession &s, int Id, int Network, int Tip, bool Reservoir)
    {
        TClientDataSet &ds = Reservoir ? s.dm.cdsPotrSystem : s.dm.cdsUchastki;
        ds.Close();
        const TestSession::Outcome o = s.Call(QStringLiteral("Passport"), {Id, 1, Network, Tip});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        ds.Open();
        return ds;
    }
};

TEST_F(WaterCardMethods, TheExtraRowOfEachKindForTheEditorAndTheViewer)
{
    const struct
    {
        const char *cod;
        int network, tip;
        const char *table;
        bool reservoir;
    } cases[] = {
        {"УК-1", 4, 4, "DrainGlubins", false},   {"ОС-1", 4, 102, "DrainGlubins", false}, {"ПК-1", 4, 101, "DrainGlubins", false},
        {"СК-1", 4, 103, "DrainGlubins", false}, {"РЧВ-1", 3, 74, "ReservHydro", true},
    };
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cod);
        const int id = IdOf(c.cod);
        const QString table = QString::fromLatin1(c.table);
        srv.Exec(QStringLiteral("DELETE FROM %1 WHERE IdObject = 1 AND Id = ?").arg(table), {id});
        const QByteArray before = DbChecksum(srv);
        // The viewer: one row of nulls, nothing stored, its change refused.
        TClientDataSet &read = Extra(*viewer, id, c.network, c.tip, c.reservoir);
        ASSERT_EQ(read.RecordCount(), 1);
        EXPECT_EQ(read.FieldByName("Id").AsInteger(), id);
        EXPECT_EQ(DbChecksum(srv), before);
        const char *field = c.reservoir ? "VisotaVoda" : "GlubinaIn";
        read.Edit();
        read.FieldByName(field).SetAsFloat(7);
        read.Post();
        EXPECT_EQ(read.ApplyUpdates(-1), 1);
        EXPECT_EQ(DbChecksum(srv), before);
        // The editor: the row made and changed.
        TClientDataSet &own = Extra(*admin, id, c.network, c.tip, c.reservoir);
        ASSERT_EQ(own.RecordCount(), 1);
        own.Edit();
        own.FieldByName(field).SetAsFloat(7.5);
        own.Post();
        EXPECT_EQ(own.ApplyUpdates(-1), 0);
        EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(field), table), {id}).toDouble(),
                         7.5);
    }
    // A node of the heating network has no depth row.
    const int heatNode = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 4 AND IdNetwork = 1")).toInt();
    admin->dm.cdsUchastki.Close();
    ASSERT_FALSE(admin->Call(QStringLiteral("Passport"), {heatNode, 1, 1, 4}).fault);
    EXPECT_FALSE(srv.Scalar(QStringLiteral("SELECT 1 FROM DrainGlubins WHERE IdObject = 1 AND Id = ?"), {heatNode}).isValid());
}

TEST_F(WaterCardMethods, TheDepthsFollowTheirKeyInTheContour)
{
    const int id = IdOf("ПК-1");
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE IdRole = 1 AND ObjName = 'Dat_DrKolodec_Tehn'"));
    auto limited = Admin(srv);
    TClientDataSet &ds = Extra(*limited, id, 4, 101, false);
    ASSERT_EQ(ds.RecordCount(), 1);
    ds.Edit();
    ds.FieldByName("GlubinaIn").SetAsFloat(9);
    ds.Post();
    EXPECT_EQ(ds.ApplyUpdates(-1), 1);
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT GlubinaIn FROM DrainGlubins WHERE IdObject = 1 AND Id = ?"), {id}).toDouble(), 2.2);
    // The booster station's mark reaches the element row the schematic reads.
    srv.Exec(QStringLiteral("UPDATE DrainKolodec SET IsNas = 1 WHERE IdObject = 1 AND Id = ?"), {id});
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT IsNas FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 1);
}

} // namespace
