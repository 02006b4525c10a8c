// The colouring modes' rows on the demo network: each group and mode of the table, the source
// selection, the rows of closed contours and other objects kept out, the integration bus.
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include "platform/core/IntegrationBus.h"
#include <gtest/gtest.h>

namespace {

struct ViewModeMethod : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    std::unique_ptr<TestSession> admin = Admin(srv);
    void SetUp() override { ASSERT_FALSE(admin->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault); }

    // The rows' element ids (the column "Id", else the first), or the fault's text.
    QString Rows(TestSession &s, TClientDataSet TDM::*ds, const QString &method, const QVariantList &args)
    {
        TClientDataSet &d = s.dm.*ds;
        d.Close();
        const auto o = s.Call(method, args);
        if (o.fault)
            return o.text;
        d.Open();
        QStringList out;
        TField *id = d.FindField("Id");
        for (d.First(); !d.Eof(); d.Next())
            out << QString::number((id ? *id : d.Fields(0)).AsInteger());
        d.Close();
        return out.join(QLatin1Char(','));
    }
    QString Mode(int Group, int Mode, int Network, int Kind, const QString &Ids)
    {
        return Rows(*admin, &TDM::cdsSpisok, QStringLiteral("SchemViewMode"), {Group, Mode, Network, Kind, Ids});
    }
    QString IdsOf(const QString &Condition)
    {
        QStringList out;
        const QString list = srv.Scalar(QStringLiteral("SELECT group_concat(Id) FROM (SELECT Id FROM Schem WHERE IdObject = 1 AND %1 ORDER BY Id)")
                                            .arg(Condition))
                                 .toString();
        return list;
    }
};

} // namespace

TEST_F(ViewModeMethod, EveryGroupAndModeAnswersFromTheDemoData)
{
    struct Row
    {
        int group, mode, network;
        const char *expected; // a condition over the demo's element rows
    } rows[] = {
        {2, 3, 1, "Tip = 2"},
        {22, 3, 3, "Tip = 22"},
        {23, 3, 4, "Tip = 23"},
        {1, 50, 1, "Tip = 1"},
        {5, 50, 0, "Tip = 5"},
        {1, 51, 1, "Tip = 1"},
        {2, 6, 1, "Tip = 2"},
        {23, 6, 4, "Tip = 23"},
        {2, 10, 1, "Tip = 2 AND IdKontur = 1"},
        {72, 1, 1, "Tip = 72"},
        {310, 1, 6, "Tip IN (310, 311)"},
        {10, 1, 1, "Tip = 10"},
        {11, 1, 1, "Tip = 11 AND Cod <> 'РВ-2'"},  // РВ-2 has no set head
        {73, 1, 3, "Tip = 73"},
        {101, 1, 4, "Tip = 101"},
        {200, 1, 0, "Tip = 202"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.group << "/" << r.mode);
        EXPECT_EQ(Mode(r.group, r.mode, r.network, 3, QString()), IdsOf(QString::fromUtf8(r.expected)));
    }
    // The chambers with an internal scheme of the boiler house's network: ТК-1.
    EXPECT_EQ(Mode(3, 1, 1, 1, QString()), IdsOf(QStringLiteral("Cod = 'ТК-1'")));
    // An unknown pair is refused in Russian.
    EXPECT_EQ(Mode(2, 99, 1, 3, QString()), QStringLiteral("Режим отображения 2/99 сервером не поддерживается"));
    EXPECT_TRUE(Mode(2, 3, 1, 0, QStringLiteral("1;DROP")).startsWith(QStringLiteral("Неверный список источников")));
}

TEST_F(ViewModeMethod, SourcesKeepWhatTheirNetworkReaches)
{
    const int boiler = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 71")).toInt();
    // The boiler house feeds the heating pipes; the valves go with its network.
    const QString pipes = Mode(2, 3, 1, 0, QString::number(boiler));
    EXPECT_FALSE(pipes.isEmpty());
    EXPECT_EQ(Mode(10, 1, 1, 1, QString::number(boiler)), IdsOf(QStringLiteral("Tip = 10 AND IdNetwork = 1")));
    // A source that feeds nothing of the water network: the network.
    EXPECT_EQ(Mode(22, 3, 3, 0, QString::number(boiler)), IdsOf(QStringLiteral("Tip = 22")));
    // No source at all on the heating network: nothing reached, so the network.
    EXPECT_EQ(Mode(2, 3, 1, 2, QString()), IdsOf(QStringLiteral("Tip = 2")));
}

TEST_F(ViewModeMethod, ClosedContoursAndOtherObjectsGiveNoRows)
{
    // Contours by role: the viewer's role has contours 1 and 3, not 2.
    TestServer closed{[](ServerConfig &c) {
        c.seedDemoNetwork = true;
        c.allKontursAccess = false;
    }};
    closed.Exec(QStringLiteral("DELETE FROM KonturRoles WHERE IdRole = 2"));
    closed.Exec(QStringLiteral("INSERT INTO KonturRoles (IdKontur, IdRole) VALUES (1, 2), (3, 2)"));
    auto viewer = Viewer(closed);
    ASSERT_FALSE(viewer->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    const QByteArray before = DbChecksum(closed);
    const QString seen = Rows(*viewer, &TDM::cdsSpisok, QStringLiteral("SchemViewMode"), {2, 3, 1, 3, QString()});
    ASSERT_FALSE(seen.isEmpty());
    for (const QString &id : seen.split(QLatin1Char(',')))
        EXPECT_NE(closed.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {id.toInt()}).toInt(), 2)
            << id.toStdString();
    EXPECT_EQ(seen.split(QLatin1Char(',')).size(),
              closed.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 2 AND IdKontur <> 2")).toInt());
    // Dispatching marks of the closed contour: refused; of an open one: the rows it holds.
    EXPECT_TRUE(Rows(*viewer, &TDM::cdsDop, QStringLiteral("GetNSI_MUID"), {1, -2, 0}).startsWith(AccessDeniedPrefix));
    EXPECT_EQ(Rows(*viewer, &TDM::cdsDop, QStringLiteral("GetNSI_MUID"), {1, -1, 0}), QString()) << "the school stands in contour 2";
    EXPECT_EQ(DbChecksum(closed), before);
    // Another object: both refused.
    closed.Exec(QStringLiteral("DELETE FROM ObjectRoles WHERE IdObject = 1 AND IdRole = 2"));
    const QByteArray cut = DbChecksum(closed);
    EXPECT_TRUE(Rows(*viewer, &TDM::cdsDop, QStringLiteral("GetNSI_MUID"), {1, 0, 0}).startsWith(AccessDeniedPrefix));
    EXPECT_FALSE(Rows(*viewer, &TDM::cdsSpisok, QStringLiteral("SchemViewMode"), {2, 3, 1, 3, QString()}).contains(QLatin1Char(',')));
    EXPECT_EQ(DbChecksum(closed), cut);
}

TEST_F(ViewModeMethod, TheBusAnswersOrIsToldUnreachable)
{
    EXPECT_EQ(Rows(*admin, &TDM::cdsDop, QStringLiteral("GetNSI_MUID"), {1, -1, 0}),
              IdsOf(QStringLiteral("Tip = 1 AND Cod LIKE 'Школа%'")));
    EXPECT_EQ(Rows(*admin, &TDM::cdsDop, QStringLiteral("GetNSI_MUID"), {1, 0, 7}), IdsOf(QStringLiteral("Tip = 72")));
    TestServer down{[](ServerConfig &c) {
        c.seedDemoNetwork = true;
        c.integrationBus = false;
    }};
    auto s = Admin(down);
    ASSERT_FALSE(s->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    EXPECT_TRUE(Rows(*s, &TDM::cdsDop, QStringLiteral("GetNSI_MUID"), {1, 0, 0}).startsWith(BusUnreachablePrefix()));
}
