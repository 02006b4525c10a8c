// A source's balance dates and balances, and the chamber radii of a range of years, equal an
// independent python3 reading of the stored rows; any reader of the object reads them; a wrong
// source, mode or date is refused without harm.
#include "ExternalTool.h"
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Runs the IstokBalance and TKRadiuses calls in a session and checks the rows they leave in its
// client data sets against JSON that a python script computes from the same database file. The
// fixture builds a seeded server for every test, so rows added by one test never reach another.
// Days() turns calendar dates into the numbers the balance call takes, while Python() hands the
// script ISO texts, so the two sides share only the stored data. A data set has to be opened after
// the call that fills it, and the comparing loops close it before calling again.
struct IstokBalanceMethods : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    int Source() { return srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt(); }
    // A second dated period of the demo boiler house beside the demo's 2024/25 season.
    void AddSecondSeason()
    {
        // Gives the source a period with figures of its own, so that a balance taken on the wrong
        // date shows up as a wrong number.
        srv.Exec(QStringLiteral("INSERT INTO IstokNapor (IdObject, IdIstok, IdNetwork, IdPeriod, DateB, DateE, SetupQ, RaspQ, Nugdu) "
                                "VALUES (1, ?, 1, 2, '2025-10-01', '2026-04-30', 32, 29.5, 0.7)"),
                 {Source()});
    }
    // Day numbers count from 1899-12-30, the zero of TDateTime: 2024-10-01 becomes 45566.0. The
    // result is whole, so a time of day can be added as a fraction.
    static double Days(const QDate &d) { return double(QDate(1899, 12, 30).daysTo(d)); }
    QJsonDocument Python(const QStringList &Args)
    {
        // The script takes the database path, object, source and network first, then a command
        // word with its own arguments from Args. The network is fixed at 1 here, which is why the
        // radii test builds its own argument list.
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            QStringList{QStringLiteral(VELMOR_FIXTURES "/energy/heat_supply.py"), srv.DatabasePath(), QStringLiteral("1"),
                                                        QString::number(Source()), QStringLiteral("1")}
                                                + Args);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failure is recorded
        // and the run goes on; without a process result the caller gets an empty document.
        EXPECT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        return py ? QJsonDocument::fromJson(py->Out.toUtf8()) : QJsonDocument();
    }
};

TEST_F(IstokBalanceMethods, DatesAndBalancesEqualPythonForAReader)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    const int source = Source();
    // This call and the added season both write, so they come before the first comparison: the
    // server and the script then read the same rows.
    ASSERT_FALSE(admin->Call(QStringLiteral("UpdateGraph"), {QString::number(source), 1, 0, 0.0}).fault);
    AddSecondSeason();
    TClientDataSet &ds = viewer->dm.cdsSpisok;

    // The bounds: open, each alone, exactly on a date (inclusive) and a day past it.
    struct Bounds
    {
        const char *from, *to;
    } const bounds[] = {{"", ""}, {"2024-09-30", ""}, {"2024-10-01", ""}, {"", "2025-09-30"}, {"", "2025-09-29"}, {"2024-01-01", "2026-12-31"}};
    for (const Bounds &b : bounds) {
        SCOPED_TRACE(std::string(b.from) + ".." + b.to);
        const QDate from = QDate::fromString(QString::fromLatin1(b.from), Qt::ISODate), to = QDate::fromString(QString::fromLatin1(b.to), Qt::ISODate);
        ds.Close();
        // An invalid date is sent as 0.0, meaning no bound on that side; the last argument 0 asks
        // for the list of dates.
        const auto o = viewer->Call(QStringLiteral("IstokBalance"), {source, 1, from.isValid() ? Days(from) : 0.0, to.isValid() ? Days(to) : 0.0, 0});
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        ds.Open();
        QStringList got;
        for (ds.First(); !ds.Eof(); ds.Next())
            got << ds.FieldByName("aDate").AsDateTime().date().toString(Qt::ISODate);
        QStringList want;
        // array() returns by value, so the loop keeps the array alive although the temporary
        // document is gone before the first step.
        for (const QJsonValue v : Python({QStringLiteral("dates"), QString::fromLatin1(b.from), QString::fromLatin1(b.to)}).array())
            want << v.toString();
        // Comparing whole lists checks the order and any repeated dates, not just which dates
        // occur.
        EXPECT_EQ(got, want);
    }
    ds.Close();
    // Both demo periods are there, and the open-ended current row gives no date.
    ASSERT_FALSE(viewer->Call(QStringLiteral("IstokBalance"), {source, 1, 0.0, 0.0, 0}).fault);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.Close();

    // The balance at dates before, at the start, inside, at the end and after each period.
    const QStringList dates{QStringLiteral("2020-05-05"), QStringLiteral("2024-10-01"), QStringLiteral("2025-01-15"), QStringLiteral("2025-04-30"),
                            QStringLiteral("2025-05-01"), QStringLiteral("2025-10-01"), QStringLiteral("2026-04-30"), QStringLiteral("2026-12-15")};
    // One script run answers all the dates; the object is keyed by the ISO text of each date.
    const QJsonObject want = Python(QStringList{QStringLiteral("balance")} + dates).object();
    for (const QString &d : dates) {
        SCOPED_TRACE(d.toStdString());
        ds.Close();
        // The time of day does not matter.
        const auto o = viewer->Call(QStringLiteral("IstokBalance"), {source, 1, Days(QDate::fromString(d, Qt::ISODate)) + 0.75, 0, 1});
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        ds.Open();
        const QJsonArray w = want.value(d).toArray();
        // A date outside the periods, such as 2020-05-05, must still give exactly one row, not an
        // empty set.
        ASSERT_EQ(ds.RecordCount(), 1);
        ASSERT_EQ(w.size(), 4);
        // The order must match the four numbers in the script's array, since the index alone pairs
        // them.
        const char *const fields[] = {"SetupQ", "RaspQ", "Nugdu", "PrisoedQ"};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(ds.FieldByName(fields[i]).AsFloat(), w[i].toDouble(), 1e-9) << fields[i];
        // Keeps the comparison from passing merely because both sides found zero.
        EXPECT_GT(ds.FieldByName("PrisoedQ").AsFloat(), 0);
    }
    ds.Close();
    // The periods really differ, so the dates matter.
    EXPECT_NE(want.value(QStringLiteral("2025-10-01")).toArray()[1].toDouble(), want.value(QStringLiteral("2026-12-15")).toArray()[1].toDouble());
}

TEST_F(IstokBalanceMethods, AWrongSourceModeOrDateIsRefusedAndChangesNothing)
{
    auto viewer = Viewer(srv);
    const int source = Source();
    const int chamber = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ТК-1'")).toInt();
    // Taken once the session is open, so anything that opening it stores is not counted as a
    // change.
    const QByteArray before = DbChecksum(srv);
    // In turn: an unknown id, an element that is a chamber, an unknown mode, four unusable dates
    // for mode 1, and a list that is too short. The 0.0 that leaves a bound open in mode 0 is no
    // date for a balance in mode 1.
    const QVariantList refused[] = {
        {999999, 1, 0.0, 0.0, 0}, {chamber, 1, 0.0, 0.0, 0},   {source, 1, 0.0, 0.0, 2},       {source, 1, 0.0, 0.0, 1},
        {source, 1, -5.0, 0.0, 1}, {source, 1, 1e300, 0.0, 1}, {source, 1, QStringLiteral("abc"), 0.0, 1}, {source, 1, 0.0},
    };
    for (const QVariantList &args : refused) {
        const auto o = viewer->Call(QStringLiteral("IstokBalance"), args);
        EXPECT_TRUE(o.fault) << args.size();
    }
    // A nonsense bound is an open bound; a network the source does not serve has no balance.
    EXPECT_FALSE(viewer->Call(QStringLiteral("IstokBalance"), {source, 1, QStringLiteral("abc"), -1.0, 0}).fault);
    // 45000.0 is 2023-03-15, a usable date, so the empty result comes from network 77 alone.
    ASSERT_FALSE(viewer->Call(QStringLiteral("IstokBalance"), {source, 77, 45000.0, 0, 1}).fault);
    viewer->dm.cdsSpisok.Open();
    EXPECT_EQ(viewer->dm.cdsSpisok.RecordCount(), 0);
    viewer->dm.cdsSpisok.Close();
    // Covers the two accepted calls as well as the refused ones.
    EXPECT_EQ(DbChecksum(srv), before);
}

TEST_F(IstokBalanceMethods, TheChamberRadiiOfARangeOfYearsEqualPython)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    auto viewer = Viewer(srv);
    const int source = Source();
    TClientDataSet &ds = viewer->dm.cdsDop;
    struct Range
    {
        // Besides plain ranges there are a reversed one, network 0 and a network the source does
        // not serve; the script decides how many rows each should give.
        int from, to, network;
    } const ranges[] = {{2020, 2025, 1}, {2022, 2023, 1}, {2025, 2020, 1}, {2000, 2020, 0}, {2020, 2025, 77}};
    for (const Range &r : ranges) {
        SCOPED_TRACE(r.from * 10000 + r.to);
        const QJsonArray want = [&] {
            const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                                {QStringLiteral(VELMOR_FIXTURES "/energy/heat_supply.py"), srv.DatabasePath(), QStringLiteral("1"),
                                                 QString::number(source), QString::number(r.network), QStringLiteral("radii"), QString::number(r.from),
                                                 QString::number(r.to)});
            return py ? QJsonDocument::fromJson(py->Out.toUtf8()).array() : QJsonArray();
        }();
        // Both modes must return the same records in the same order, so one script result serves
        // for both; mode 6 is compared on fewer columns.
        for (int mode : {6, 7}) {
            ds.Close();
            int network = r.network, istok = source;
            const auto o = viewer->Call(QStringLiteral("TKRadiuses"), {r.from, r.to, network, istok, mode});
            ASSERT_FALSE(o.fault) << o.text.toStdString();
            ds.Open();
            // Stops here on a mismatch, because the loop below uses the row number as an index
            // into want.
            ASSERT_EQ(ds.RecordCount(), want.size()) << mode;
            int i = 0;
            for (ds.First(); !ds.Eof(); ds.Next(), ++i) {
                const QJsonArray w = want[i].toArray();
                EXPECT_EQ(ds.FieldByName("IdTK").AsInteger(), w[1].toInt());
                EXPECT_NEAR(ds.FieldByName("R").AsFloat(), w[10].toDouble(), 1e-12);
                if (mode == 6) {
                    EXPECT_EQ(ds.FieldByName("Color").AsInteger(), w[11].toInt());
                    // The loop header still advances both the data set and i, so the rows stay
                    // paired.
                    continue;
                }
                EXPECT_EQ(ds.FieldByName("Id").AsInteger(), w[0].toInt());
                EXPECT_EQ(ds.FieldByName("Cap").AsString(), w[2].toString());
                EXPECT_EQ(ds.FieldByName("PriceCap").AsString(), w[3].toString());
                EXPECT_EQ(ds.FieldByName("aYear").AsInteger(), w[4].toInt());
                EXPECT_NEAR(ds.FieldByName("Q").AsFloat(), w[5].toDouble(), 1e-12);
                EXPECT_EQ(ds.FieldByName("MaterialCap").AsString(), w[6].toString());
                EXPECT_EQ(ds.FieldByName("ProklType").AsInteger(), w[7].toInt());
                EXPECT_NEAR(ds.FieldByName("DopuskTP").AsFloat(), w[8].toDouble(), 1e-12);
                EXPECT_NEAR(ds.FieldByName("DopuskGP").AsFloat(), w[9].toDouble(), 1e-12);
            }
        }
    }
    ds.Close();
    // The demo: two chambers of 2020 to 2025, six records each, with radii.
    ASSERT_FALSE(viewer->Call(QStringLiteral("TKRadiuses"), {2020, 2025, 1, source, 7}).fault);
    ds.Open();
    // A fixed count, so that an empty answer from both sides cannot pass: 2 chambers with 6
    // records each, plus 1, make 13.
    EXPECT_EQ(ds.RecordCount(), 13) << "ТК-1's record of 2025 and twelve of ТК-2 and ТК-3";
    ds.Close();
}

} // namespace
