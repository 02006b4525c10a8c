// The statistics method on the demo network: counts by type, pipe lengths by diameter, consumer
// systems, the part of a source, and no rows outside the session's object.
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <QMap>
#include <gtest/gtest.h>

namespace {

struct StatMethod : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    std::unique_ptr<TestSession> admin = Admin(srv);
    void SetUp() override { ASSERT_FALSE(admin->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault); }

    // Rows of one call: the first column by the second.
    QMap<double, double> Rows(int Network, int S, int A, int Mode, bool *Fault = nullptr)
    {
        TClientDataSet &ds = admin->dm.cdsDop;
        ds.Close();
        const auto o = admin->Call(QStringLiteral("Stat"), {Network, S, A, 0, Mode});
        if (Fault)
            *Fault = o.fault;
        QMap<double, double> out;
        if (o.fault)
            return out;
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            out.insert(ds.Fields(0).AsFloat(), ds.Fields(1).AsFloat());
        ds.Close();
        return out;
    }
    int IdOf(const char *Cod) { return srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(Cod)}).toInt(); }
};

TEST_F(StatMethod, CountsByTypeMatchTheStoredElements)
{
    const auto counts = Rows(1, 0, 0, 100);
    ASSERT_FALSE(counts.isEmpty());
    double total = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        EXPECT_EQ(it.value(), srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND IdNetwork = 1 AND Tip = ?"), {int(it.key())}).toInt())
            << it.key();
        total += it.value();
    }
    EXPECT_EQ(total, srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND IdNetwork = 1")).toInt());
    // A network the object does not have: nothing.
    EXPECT_TRUE(Rows(77, 0, 0, 100).isEmpty());
}

TEST_F(StatMethod, PipesByDiameterAndConsumerSystems)
{
    const auto pipes = Rows(1, 0, 0, 1);
    ASSERT_GE(pipes.size(), 2);
    double length = 0;
    for (double l : pipes)
        length += l;
    EXPECT_NEAR(length, srv.Scalar(QStringLiteral("SELECT SUM(u.Dlina) FROM Uchastki u JOIN Schem s ON s.IdObject = u.IdObject AND s.Id = u.Id "
                                                  "WHERE s.IdObject = 1 AND s.IdNetwork = 1")).toDouble(), 1e-9);
    // Each system answers its rows' count and the sum of their design loads as the system table
    // holds them (Mcal/h; the one store the input tables and the calculation read); a system
    // without rows, and the codes of none, answer no row.
    struct S { int code; const char *table, *load, *where; };
    const S systems[] = {
        {19, "NezavisimSource", "IFNULL(t.Nagr, 0)", "1"},
        {10, "ZavisimSource", "IFNULL(t.Nagr, 0)", "IFNULL(t.Sposob, 0) = 0"},
        {11, "ZavisimSource", "IFNULL(t.Nagr, 0)", "t.Sposob = 1"},
        {14, "GVSPredZSOSource", "IFNULL(t.NagrO, 0) + IFNULL(t.NagrGVS, 0)", "1"},
        {12, "GVSparSource", "IFNULL(t.Nagr, 0)", "1"},
        {13, "GVS2StupSource", "IFNULL(t.RNagr, 0)", "1"},
        {15, "GVSPoslZSOSource", "IFNULL(t.NagrO_R, 0) + IFNULL(t.NagrGVS_R, 0)", "1"},
        {22, "GVSPoslNSOSource", "IFNULL(t.NagrO_R, 0) + IFNULL(t.NagrGVS_R, 0)", "1"},
        {16, "GVSelevSource", "IFNULL(t.NagrGVS, 0)", "1"},
        {17, "VentNVSource", "IFNULL(t.Nagr, 0)", "1"},
        {18, "VentVVSource", "IFNULL(t.Nagr, 0)", "1"},
        {20, "", "", ""},
        {21, "", "", ""},
    };
    // the rows of the network's consumers and substations in a system table, by an aggregate
    const auto over = [&](const S &x, const QString &aggregate) {
        return srv.Scalar(QStringLiteral("SELECT %3 FROM %1 t JOIN Schem s ON s.IdObject = t.IdObject AND s.Id = t.Id "
                                         "WHERE s.IdObject = 1 AND s.IdNetwork = 1 AND %2")
                              .arg(QLatin1String(x.table), QLatin1String(x.where), aggregate));
    };
    int answered = 0;
    for (const S &x : systems) {
        SCOPED_TRACE(x.code);
        const auto r = Rows(1, 0, 0, x.code);
        const int kol = *x.table ? over(x, QStringLiteral("COUNT(*)")).toInt() : 0;
        if (kol == 0) {
            EXPECT_TRUE(r.isEmpty());
            continue;
        }
        ++answered;
        ASSERT_EQ(r.size(), 1);
        EXPECT_DOUBLE_EQ(r.firstKey(), over(x, QStringLiteral("SUM(%1)").arg(QLatin1String(x.load))).toDouble());
        EXPECT_EQ(r.first(), kol);
    }
    EXPECT_GE(answered, 5);
    // A load typed into a system is what its code sums.
    const int school = IdOf("Школа ул. Северная, 3");
    srv.Exec(QStringLiteral("UPDATE NezavisimSource SET Nagr = 612.5 WHERE IdObject = 1 AND Id = ?"), {school});
    EXPECT_DOUBLE_EQ(Rows(1, 0, 0, 19).firstKey(), over(systems[0], QStringLiteral("SUM(IFNULL(t.Nagr, 0))")).toDouble());
    EXPECT_GE(Rows(1, 0, 0, 19).firstKey(), 612.5);
    // An undeclared mode is refused.
    bool fault = false;
    Rows(1, 0, 0, 5, &fault);
    EXPECT_TRUE(fault);
}

TEST_F(StatMethod, ASourcesPartIsPartOfTheWhole)
{
    const int boiler = IdOf("Котельная №1");
    ASSERT_GT(boiler, 0);
    const auto all = Rows(1, 0, 0, 100), own = Rows(1, boiler, 0, 100), dependants = Rows(1, -boiler, 0, 100);
    ASSERT_FALSE(own.isEmpty());
    double sumAll = 0, sumOwn = 0, sumDep = 0;
    for (double v : all)
        sumAll += v;
    for (double v : own)
        sumOwn += v;
    for (double v : dependants)
        sumDep += v;
    EXPECT_LE(sumOwn, sumDep);
    EXPECT_LE(sumDep, sumAll);
    EXPECT_EQ(own.value(71), 1); // the source itself
    // An id that is no source of the network: nothing.
    EXPECT_TRUE(Rows(1, IdOf("ТК-1"), 0, 100).isEmpty());
}

} // namespace

TEST_F(StatMethod, UpdateGraphStoresWhatEachSourceFeeds)
{
    const QString kotel = QString::number(IdOf("Котельная №1"));
    ASSERT_NE(kotel, QStringLiteral("0"));
    struct Case
    {
        QString Ids;
        int Mode;
        bool Fault;
        int Result;    // when no fault
        int MinStored; // rows of IstokGraph afterwards
    } cases[] = {
        {kotel, 0, false, 0, 10},                       // the boiler house feeds its network
        {kotel, 1, false, 0, 10},                       // and with the sources it feeds
        {kotel + QStringLiteral(",999999"), 2, false, 1, 10}, // one of them feeds nothing
        {QStringLiteral("999999"), 0, false, 1, 0},     // no such element
        {QStringLiteral("1;DROP TABLE Schem"), 0, true, 0, 0}, // not a list of ids
        {QStringLiteral("-4"), 2, true, 0, 0},
    };
    for (const Case &c : cases) {
        srv.Exec(QStringLiteral("DELETE FROM IstokGraph"));
        const auto o = admin->Call(QStringLiteral("UpdateGraph"), {c.Ids, 1, c.Mode, 0.0});
        ASSERT_EQ(o.fault, c.Fault) << c.Ids.toStdString();
        const int stored = srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokGraph WHERE IdObject = 1 AND IdNetwork = 1")).toInt();
        EXPECT_GE(stored, c.MinStored) << c.Ids.toStdString();
        if (c.Fault)
            EXPECT_EQ(stored, 0) << c.Ids.toStdString();
        else
            EXPECT_EQ(o.result.toInt(), c.Result) << c.Ids.toStdString();
    }
    // the part stored is the statistics' part of the source
    srv.Exec(QStringLiteral("DELETE FROM IstokGraph"));
    ASSERT_FALSE(admin->Call(QStringLiteral("UpdateGraph"), {kotel, 1, 0, 0.0}).fault);
    const auto own = Rows(1, kotel.toInt(), 0, 100);
    double counted = 0;
    for (double n : own)
        counted += n;
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokGraph")).toInt(), int(counted));
    // the read-only role stores nothing
    srv.Exec(QStringLiteral("DELETE FROM IstokGraph"));
    auto viewer = Viewer(srv);
    EXPECT_TRUE(viewer->Call(QStringLiteral("UpdateGraph"), {kotel, 1, 0, 0.0}).fault);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokGraph")).toInt(), 0);
}
