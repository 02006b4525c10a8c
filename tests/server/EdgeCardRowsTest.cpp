// The rows of the water and drainage pipe cards and of the waste route card (Passport): the
// section row with its end nodes' captions and the hydraulic row under the card's names, read by
// the viewer without a trace, changed only with the card's key.
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>

namespace {

struct EdgeCardRows : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    // The section of that type ending at the node named Cod.
    int SectionTo(int Tip, const char *Cod)
    {
        return srv
            .Scalar(QStringLiteral("SELECT u.Id FROM Uchastki u JOIN Schem s ON s.IdObject = u.IdObject AND s.Id = u.Id JOIN Schem k "
                                   "ON k.IdObject = u.IdObject AND k.Id = abs(u.Kusel) WHERE u.IdObject = 1 AND s.Tip = ? AND k.Cod = ?"),
                    {Tip, QString::fromUtf8(Cod)})
            .toInt();
    }
    bool Open(TestSession &s, int Id, int Network, int Tip)
    {
        s.dm.cdsUchastki.Close();
        s.dm.cdsUchInfo.Close();
        const TestSession::Outcome o = s.Call(QStringLiteral("Passport"), {Id, 1, Network, Tip});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        s.dm.cdsUchastki.Open();
        s.dm.cdsUchInfo.Open();
        return !o.fault;
    }
};

TEST_F(EdgeCardRows, EachKindReadsItsEndsAndItsOwnRow)
{
    const struct
    {
        int tip, network;
        const char *start, *end;
        const char *table;   // none: the route
        const char *field;   // a field of the hydraulic row the card changes
    } cases[] = {{22, 3, "ВК-2", "ВК-4", "UchHydroInfo", "Sopr"}, {23, 4, "СК-2", "ОС-1", "UchDrainInfo", "UchType"},
                 {210, 5, "КП-1", "КП-2", nullptr, nullptr}};
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tip);
        const int id = SectionTo(c.tip, c.end);
        ASSERT_GT(id, 0);
        if (c.table)
            srv.Exec(QStringLiteral("DELETE FROM %1 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(c.table)), {id});
        const QByteArray before = DbChecksum(srv);
        // The viewer: both rows, the ends' names, nothing stored, a change refused.
        ASSERT_TRUE(Open(*viewer, id, c.network, c.tip));
        TClientDataSet &uch = viewer->dm.cdsUchastki;
        ASSERT_EQ(uch.RecordCount(), 1);
        EXPECT_EQ(uch.FieldByName("Cod_NU").AsString(), QString::fromUtf8(c.start));
        EXPECT_EQ(uch.FieldByName("Cod_KU").AsString(), QString::fromUtf8(c.end));
        EXPECT_EQ(uch.FieldByName("Tip_KU").AsInteger(),
                  srv.Scalar(QStringLiteral("SELECT Tip FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(c.end)}).toInt());
        EXPECT_EQ(viewer->dm.cdsUchInfo.RecordCount(), 1);
        uch.Edit();
        uch.FieldByName("DopInfo").SetAsString(QStringLiteral("чужое"));
        uch.Post();
        EXPECT_EQ(uch.ApplyUpdates(-1), 1);
        EXPECT_EQ(DbChecksum(srv), before);
        // The editor: the ends and the length stored, the hydraulic row made and changed.
        ASSERT_TRUE(Open(*admin, id, c.network, c.tip));
        TClientDataSet &own = admin->dm.cdsUchastki;
        const int n = own.FieldByName("Nusel").AsInteger(), k = own.FieldByName("Kusel").AsInteger();
        own.Edit();
        own.FieldByName("Nusel").SetAsInteger(k);
        own.FieldByName("Kusel").SetAsInteger(n);
        own.FieldByName("Dlina").SetAsFloat(12.5);
        own.Post();
        EXPECT_EQ(own.ApplyUpdates(-1), 0);
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Nusel FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), k);
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Nusel FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), k);
        EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT Dlina FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {id}).toDouble(), 12.5);
        if (!c.table)
            continue;
        TClientDataSet &info = admin->dm.cdsUchInfo;
        ASSERT_EQ(info.RecordCount(), 1);
        info.Edit();
        info.FieldByName(c.field).SetAsInteger(3);
        info.FieldByName("Otvet").SetAsInteger(0);
        info.Post();
        EXPECT_EQ(info.ApplyUpdates(-1), 0);
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(c.field), QLatin1String(c.table)),
                             {id})
                      .toInt(),
                  3);
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT IdOtvet FROM %1 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(c.table)), {id}).toInt(), 0);
    }
}

TEST_F(EdgeCardRows, TheSectionFollowsTheCardsKeyInItsContour)
{
    const int id = SectionTo(22, "ВК-4");
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE IdRole = 1 AND ObjName = 'Dat_Uch_HydroParams'"));
    auto limited = Admin(srv);
    ASSERT_TRUE(Open(*limited, id, 3, 22));
    TClientDataSet &uch = limited->dm.cdsUchastki;
    const QVariant was = srv.Scalar(QStringLiteral("SELECT Nusel FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {id});
    uch.Edit();
    uch.FieldByName("Nusel").SetAsInteger(0);
    uch.Post();
    EXPECT_EQ(uch.ApplyUpdates(-1), 1);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Nusel FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {id}), was);
}

} // namespace
