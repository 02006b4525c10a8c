// The reliability indicators of a heating network on a small fixture with a loop (its pipes are
// no building's path), pipes of the three age bands and of no stated year, valves bounding the
// zones, another boiler house beyond a substation, storage factors and minimum temperatures set
// and unset, the whole network and a route: the stored rows, the pipe and building rows the
// result windows read and the colouring's P and K equal an independent python3 networkx
// recomputation to 1e-9.
#include "ExternalTool.h"
#include "SchemDemoData.h"
#include "ServerTestKit.h"
#include "db/SqlDb.h"
#include "methods/HeatCalc.h"
#include "methods/Reliability.h"
#include "platform/ClientDataSet.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Builds a ten-pipe network in the database and checks the Reliability call on it from three
// sides. Mode 1 computes and stores rows for the calling user; modes 0 and 10 then return the
// stored pipe and building rows through cdsDop. One test compares the stored figures with a Python
// script run over the same database, one calls the model's functions directly with values worked
// out by hand, and one reads the rows back and sends requests that must be refused. Both sessions
// call SaveUserParams before their first Reliability call.
struct TRelElem
{
    int id, tip;
};
// Source 15150 heats three consumers: the buildings 15155 and 15156 and the substation 15157,
// which is why whole-network runs expect 3. 15160 has the same tip as the source and stands beyond
// the substation.
const TRelElem kRelElems[] = {{15150, 71}, {15151, 3}, {15152, 3}, {15153, 3}, {15154, 3}, {15155, 1},
                              {15156, 1},  {15157, 72}, {15160, 71}, {15161, 3}};
// Pipes: id, from, to, length, diameter, year put in service (0: none).
struct TRelPipe
{
    int id, a, b;
    double length, diam;
    int year;
};
// The loop runs 15151, 15152, 15154, 15153 over pipes 15171, 15175, 15174 and 15173. Pipe 15170
// before it is the only way out of the source, and 15172, 15176 and 15177 branch off it to the
// consumers.
const TRelPipe kRelPipes[] = {{15170, 15150, 15151, 300, 300, 2023}, {15171, 15151, 15152, 200, 250, 2015},
                              {15172, 15152, 15155, 80, 100, 1990},  {15173, 15151, 15153, 150, 200, 0},
                              {15174, 15153, 15154, 120, 150, 2010}, {15175, 15154, 15152, 100, 150, 2010},
                              {15176, 15154, 15156, 60, 80, 2000},   {15177, 15153, 15157, 90, 125, 2005},
                              {15178, 15157, 15160, 50, 100, 2005},  {15179, 15160, 15161, 40, 100, 2005}};

struct Reliability : ::testing::Test
{
    TestServer srv;
    // Initialised from srv, which must therefore stay declared above it; it is also destroyed
    // before the server is.
    std::unique_ptr<TestSession> viewer = Viewer(srv);

    void SetUp() override
    {
        // The rows are written inside the engine through its own SqlDb, ahead of the first call
        // that reads them.
        srv.Run([](ServerEngine &e) {
            SqlDb &db = e.Db();
            ElementRowWriter w(db, 1);
            for (const TRelElem &el : kRelElems) {
                ElementRowWriter::Row r;
                r.id = el.id;
                r.tip = el.tip;
                r.network = 1;
                r.cod = QStringLiteral("Н-%1").arg(el.id);
                r.points << TRealPoint{double(el.id), 0};
                w.Add(r);
            }
            for (const TRelPipe &p : kRelPipes) {
                ElementRowWriter::Row r;
                r.id = p.id;
                r.tip = 2;
                r.network = 1;
                r.geometry = ElementRowWriter::Line;
                // The coordinates are made up from the end nodes' numbers; which nodes a pipe
                // joins is stated by Nusel and Kusel in the insert below.
                r.points << TRealPoint{double(p.a), 0} << TRealPoint{double(p.b), 1};
                w.Add(r);
                // A year such as 2023 is stored as the first of June of that year, while year 0
                // becomes a null date, as for pipe 15173.
                db.Exec(QStringLiteral("INSERT INTO Uchastki (IdObject, Id, Nusel, Kusel, Dlina, DataVvoda) VALUES (1, ?, ?, ?, ?, ?)"),
                        {p.id, p.a, p.b, p.length, p.year > 0 ? QVariant(QStringLiteral("%1-06-01 00:00:00").arg(p.year)) : QVariant()});
                // The return pipe is made narrower than the supply one, so that swapping the two
                // lines changes the figures. Pipe 15172 gets 100 and 80.
                db.Exec(QStringLiteral("INSERT OR REPLACE INTO UchInfo (IdObject, Id, DiamP, DiamO) VALUES (1, ?, ?, ?)"),
                        {p.id, p.diam, p.diam * 0.8});
            }
            // Valve 15180 has ones throughout, while the others have a single zero each: 15181 in
            // Obr, 15182 in Pod and 15183 in StepO. A flag that was ignored or mixed up with
            // another can then show in the figures.
            db.Exec(QStringLiteral("INSERT INTO Zadvizhki (IdObject, Id, IdTK, IdPipe, Pod, StepP, Obr, StepO) VALUES "
                                   "(1, 15180, 15151, 15170, 1, 1, 1, 1), (1, 15181, 15151, 15171, 1, 1, 0, 1), "
                                   "(1, 15182, 15152, 15172, 0, 1, 1, 1), (1, 15183, 15153, 15177, 1, 1, 1, 0)"));
            db.Exec(QStringLiteral("INSERT OR REPLACE INTO ZavisimSource (IdObject, Id, Nagr) VALUES (1, 15155, 500), (1, 15156, 300)"));
            db.Exec(QStringLiteral("INSERT OR REPLACE INTO GVSparSource (IdObject, Id, Nagr) VALUES (1, 15155, 100)"));
            // Only 15155 gets its own storage factor and minimum temperature; the other consumers
            // have to do with defaults, which the read-back test looks at.
            db.Exec(QStringLiteral("INSERT OR REPLACE INTO BuildingInfo (IdObject, Id, KoefAkum, Tmin) VALUES (1, 15155, 20, 16)"));
            db.Exec(QStringLiteral("INSERT OR REPLACE INTO IstokNetworks (IdObject, IdIstok, IdNetwork, TipSetei, KolChasov) VALUES (1, 15150, 1, 0, 5000)"));
            SeedIstokSchedule(db, 1, 15150, 150, 60, 25);
        });
        ASSERT_FALSE(viewer->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    }

    // Runs mode 1 and compares what it stored with python's figures.
    void CheckAgainstPython(const QString &options, const QString &routeEnd, const QString &routePath, int buildings)
    {
        const auto o = viewer->Call(QStringLiteral("Reliability"), {1, 15150, options, routeEnd, routePath, 1});
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        EXPECT_EQ(o.result.toInt(), buildings);
        // Runs after the call, on the same database and with the same options and route texts, so
        // both sides start from equal input.
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral(VELMOR_FIXTURES "/calc/reliability_check.py"), srv.DatabasePath(), QStringLiteral("1"),
                                             QStringLiteral("1"), QStringLiteral("15150"), options, routeEnd, routePath});
        // GTEST_SKIP returns from this helper only, so the caller's loop goes on and the remaining
        // cases still check that the call succeeds and counts its buildings.
        if (!py) {
            GTEST_SKIP() << "python3 is not installed";
        }
        ASSERT_EQ(py->ExitCode, 0) << py->Err.toStdString();
        const QJsonObject e = QJsonDocument::fromJson(py->Out.toUtf8()).object();
        const QJsonObject pipes = e["pipes"].toObject(), potr = e["buildings"].toObject();
        // The loop below goes by the script's keys and would miss a pipe that only the server
        // stored, so the counts are compared first.
        ASSERT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM ReliabilityUch WHERE IdIstok = 15150")).toInt(), pipes.size());
        for (auto it = pipes.begin(); it != pipes.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            const QJsonArray x = it.value().toArray();
            // The order of these names must match the order of the script's array, since column i
            // is compared with x[i].
            const QString cols = QStringLiteral("IntOtkazP, PotokOtkazP, TimeZP, VerSostP, IntOtkazO, PotokOtkazO, TimeZO, VerSostO, WorkYears");
            const QStringList names = cols.split(QStringLiteral(", "));
            for (int i = 0; i < names.size(); ++i) {
                const double got = srv.Scalar(QStringLiteral("SELECT %1 FROM ReliabilityUch WHERE IdIstok = 15150 AND Id = ?").arg(names[i]),
                                              {it.key().toInt()})
                                       .toDouble();
                // The tolerance is relative for large values and absolute below 1: a figure of
                // 5000 may differ by 5e-6, one of 0.5 by 1e-9.
                EXPECT_NEAR(got, x[i].toDouble(), 1e-9 * std::max(1.0, std::abs(x[i].toDouble()))) << names[i].toStdString();
            }
        }
        ASSERT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM ReliabilityPotr WHERE IdIstok = 15150")).toInt(), potr.size());
        for (auto it = potr.begin(); it != potr.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            const QJsonArray x = it.value().toArray();
            int i = 0;
            for (const char *col : {"P", "K", "Nedootpusk"}) {
                const double got = srv.Scalar(QStringLiteral("SELECT %1 FROM ReliabilityPotr WHERE IdIstok = 15150 AND Id = ?").arg(QLatin1String(col)),
                                              {it.key().toInt()})
                                       .toDouble();
                EXPECT_NEAR(got, x[i].toDouble(), 1e-9 * std::max(1.0, std::abs(x[i].toDouble()))) << col;
                ++i;
            }
            // the colouring reads the same P and K from the caller's results
            EXPECT_NEAR(srv.Scalar(QStringLiteral("SELECT P FROM RezPotr WHERE Id = ? AND IdUser = (SELECT IdUser FROM ReliabilityPotr "
                                                  "WHERE Id = ?)"),
                                   {it.key().toInt(), it.key().toInt()})
                            .toDouble(),
                        x[0].toDouble(), 1e-12);
        }
    }
};

const char *const kRelOptions = "Temp=-26, Ras_Tochnost=0.001, DefYear=1980, Period=15.01.2025, TempMin=-30, TempSr=-3.5, TauMin=100, TauHol=100";

} // namespace

TEST_F(Reliability, TheIndicatorsEqualAnIndependentRecomputation)
{
    struct TCase
    {
        const char *name, *options, *routeEnd, *routePath;
        int buildings;
    };
    // The first route runs 15150, 15151, 15152, 15155; the second takes the longer side of the
    // loop through 15153 and 15154. With a route only the consumer at its end is counted, so the
    // result drops from 3 to 1.
    const TCase cases[] = {
        {"whole network", kRelOptions, "", "", 3},
        {"minimum outdoor temperature above a building's minimum", "DefYear=1970, Period=01.02.2024, TempMin=14, TempSr=0, TauMin=0, TauHol=0", "", "", 3},
        {"route to a consumer", kRelOptions, "15155", "15170,15171,15172", 1},
        {"route through the loop", kRelOptions, "15156", "15170,15173,15174,15176", 1},
    };
    // The cases share one server, and the row counts are checked after each, so a run has to
    // replace what the previous one stored for the source.
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.name);
        CheckAgainstPython(QString::fromUtf8(k.options), QString::fromUtf8(k.routeEnd), QString::fromUtf8(k.routePath), k.buildings);
    }
}

// The model's pieces by hand: the three age bands, a loop's pipes off a building's path, the
// allowed time without a limit.
TEST_F(Reliability, TheModelFollowsItsStatedFormulas)
{
    // At 2 years the factor is 0.2 to the power −0.2, about 1.38, giving roughly 7.9e-6. At 10
    // years it is 1, and at 30 years the exponent is 0.5·e^1.5 − 1, about 1.24, so the rate rises
    // to about 2.2e-5.
    EXPECT_NEAR(ReliabilityLambda(2), 5.7e-6 * std::pow(0.2, -0.2), 1e-18);
    EXPECT_NEAR(ReliabilityLambda(10), 5.7e-6, 1e-18);
    EXPECT_NEAR(ReliabilityLambda(30), 5.7e-6 * std::pow(3.0, 0.5 * std::exp(1.5) - 1), 1e-18);
    // Age 0 is counted as 1 year, because 0 to the negative power of the first band would be
    // infinite.
    EXPECT_EQ(ReliabilityLambda(0), ReliabilityLambda(1));

    TReliabilityInput in;
    in.source = 1;
    in.hours = 1000;
    in.tempMin = -20;
    in.tnvoz = -25;
    // 1 - 2 - 3 with a second pipe 2 - 3: only the first pipe is on building 3's path.
    in.pipes = {{10, 1, 2, 100, {200, 200}, 10, {100, 100}}, {11, 2, 3, 100, {200, 200}, 10, {100, 100}},
                {12, 3, 2, 100, {200, 200}, 10, {100, 100}}};
    // Two entries at the same node 3 let a single run cover both outcomes: a factor of 40 with no
    // minimum temperature, and a factor of 0.1 with a minimum of 15.
    in.buildings = {{3, 1, 1.0, 40, 0}, {3, 1, 1.0, 0.1, 15}};
    const TReliabilityResult r = ComputeReliability(in);
    // The length 100 enters as 0.1 and the diameter 200 as 0.2. That makes omega 5.7e-7 and z
    // about 6.565, so omega·z is about 3.74e-6.
    const double omega = 5.7e-6 * 0.1, z = 6 * (1 + 0.65 * std::pow(0.2, 1.2));
    EXPECT_NEAR(r.pipes[0].z[0], z, 1e-12);
    // The sum in the denominator has 6 terms, as three pipes with a supply and a return line make
    // six lines that can fail. The loop's pipes count here although they are on no path.
    EXPECT_NEAR(r.pipes[1].verSost[1], omega * z / (1 + 6 * omega * z), 1e-15);
    // no limit (Tmin 0): nothing critical, the undersupply over the path's two lines
    EXPECT_EQ(r.buildings[0].p, 1.0);
    EXPECT_NEAR(r.buildings[0].k, 1.0, 1e-15);
    // 1000 hours times two lines times omega·z is about 7.48e-3, and with load 1 and the share
    // 20/45 the undersupply is about 3.33e-3.
    EXPECT_NEAR(r.buildings[0].nedootpusk, 1000 * 2 * omega * z * 1.0 * 20 / 45, 1e-12);
    // a short allowed time: both lines of the path critical
    EXPECT_NEAR(r.buildings[1].p, std::exp(-1000 * 2 * omega), 1e-15);
    // The hours cancel out, which leaves 1 − 2·omega·z, about 0.9999925.
    EXPECT_NEAR(r.buildings[1].k, 1 - 1000 * 2 * omega * z / 1000, 1e-15);
}

TEST_F(Reliability, ReadsBackTheCallersRowsAndRefusesBadInput)
{
    // The run that fills the tables; the later calls in modes 0 and 10 pass no options and only
    // read what it stored.
    ASSERT_FALSE(viewer->Call(QStringLiteral("Reliability"), {1, 15150, QString::fromUtf8(kRelOptions), QString(), QString(), 1}).fault);
    TClientDataSet &ds = viewer->dm.cdsDop;
    ASSERT_FALSE(viewer->Call(QStringLiteral("Reliability"), {1, 15150, QString(), QString(), QString(), 0}).fault);
    ds.Open();
    // Nine of the ten pipes: 15179 lies beyond 15160, the other element with the source's tip, and
    // is not counted to this source.
    EXPECT_EQ(ds.RecordCount(), 9);
    ASSERT_TRUE(ds.Locate(QStringLiteral("Id"), 15172));
    // The age is the difference of the calendar years, 2025 − 1990 = 35, although the period in
    // January comes before the June date of the pipe.
    EXPECT_EQ(ds.FieldByName("WorkYears").AsInteger(), 35);
    EXPECT_EQ(ds.FieldByName("Cod_NU").AsString(), QStringLiteral("Н-15152"));
    EXPECT_DOUBLE_EQ(ds.FieldByName("DiamO").AsFloat(), 80);
    ds.Close();
    ASSERT_FALSE(viewer->Call(QStringLiteral("Reliability"), {1, 15150, QString(), QString(), QString(), 10}).fault);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 3);
    ASSERT_TRUE(ds.Locate(QStringLiteral("Id"), 15156));
    // No BuildingInfo values were given for 15156, so 40 and 12 are the defaults. Its load was
    // stored as 300 and comes back divided by 1000.
    EXPECT_DOUBLE_EQ(ds.FieldByName("KoefAkum").AsFloat(), 40);
    EXPECT_DOUBLE_EQ(ds.FieldByName("Tmin").AsFloat(), 12);
    EXPECT_DOUBLE_EQ(ds.FieldByName("Nagr").AsFloat(), 0.3);
    ASSERT_TRUE(ds.Locate(QStringLiteral("Id"), 15157));
    // The substation gets 0 here instead of the 12 of a building, and in the model 0 means that
    // there is no limit.
    EXPECT_DOUBLE_EQ(ds.FieldByName("Tmin").AsFloat(), 0);
    ds.Close();
    // another user's rows are not this one's
    auto admin = Admin(srv);
    ASSERT_FALSE(admin->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    ASSERT_FALSE(admin->Call(QStringLiteral("Reliability"), {1, 15150, QString(), QString(), QString(), 10}).fault);
    admin->dm.cdsDop.Open();
    // Same source and same mode as above, but the admin has run no calculation, so the viewer's
    // three rows must not appear.
    EXPECT_EQ(admin->dm.cdsDop.RecordCount(), 0);

    struct TBad
    {
        const char *name;
        QVariantList args;
    };
    const TBad bad[] = {
        {"unknown mode", {1, 15150, QString(), QString(), QString(), 7}},
        {"not a source", {1, 15155, QString::fromUtf8(kRelOptions), QString(), QString(), 1}},
        {"no period", {1, 15150, QStringLiteral("TempMin=-30"), QString(), QString(), 1}},
        {"route text that is no list", {1, 15150, QString::fromUtf8(kRelOptions), QStringLiteral("15155"), QStringLiteral("15170;1"), 1}},
        {"route end that is no building", {1, 15150, QString::fromUtf8(kRelOptions), QStringLiteral("15152"), QStringLiteral("15170,15171"), 1}},
        {"route of other pipes", {1, 15150, QString::fromUtf8(kRelOptions), QStringLiteral("15155"), QStringLiteral("1,2"), 1}},
    };
    // The sum of P serves as a mark of the stored results. It is compared exactly at the end,
    // because a refused request has to stop before it deletes or rewrites a row.
    const double before = srv.Scalar(QStringLiteral("SELECT SUM(P) FROM ReliabilityPotr")).toDouble();
    for (const TBad &b : bad) {
        SCOPED_TRACE(b.name);
        const auto o = viewer->Call(QStringLiteral("Reliability"), b.args);
        EXPECT_TRUE(o.fault);
        EXPECT_FALSE(o.text.isEmpty());
    }
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT SUM(P) FROM ReliabilityPotr")).toDouble(), before);
}
