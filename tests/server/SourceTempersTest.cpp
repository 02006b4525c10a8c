// The actual monthly temperatures of the sources on the stand-in server: the month's rows (stored
// values, else the norm document's), the schedule fill recomputed by python3, and the save batch
// through ClientQuery: two network types replaced in one go, the viewer and every malformed or
// out-of-bounds batch refused with nothing changed.
#include "ExternalTool.h"
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Checks the monthly temperatures of heat sources by calling the server as a signed-in user and
// comparing the outcome with the IstokTempers table itself. SetUp selects object 1 and finds one
// boiler house and one substation, whose ids the tests put into their calls. Answers arrive in the
// session's cdsSpisok data set and are read by Rows, while StoredRow and Stored query the database
// directly and so confirm what a call really kept. IstokTempers reads a month in mode 1 and fills
// it in mode 3; ClientQuery takes a whole save as SQL text. GoogleTest builds the fixture anew for
// each test, so rows saved by one are not seen by another.
struct SourceTempers : ::testing::Test
{
    // Must stay above admin: members are initialised in the order of declaration, and the session
    // is made from the server. They are destroyed in reverse, so the session goes before the
    // server it uses.
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    std::unique_ptr<TestSession> admin = Admin(srv);
    int boiler = 0, ctp = 0;
    // Read once when the fixture is built, so a test running past midnight at a month's end keeps
    // asking for the same month.
    const int year = QDate::currentDate().year(), month = QDate::currentDate().month();

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its object selected or with an id of 0.
        ASSERT_FALSE(admin->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
        boiler = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt();
        ctp = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 72")).toInt();
        ASSERT_GT(boiler, 0);
        ASSERT_GT(ctp, 0);
    }
    // IdI, KolChasov, TempP, TempO, TempVoz, TempGrunt, TempHV of each row of mode 1.
    std::vector<std::vector<double>> Rows(TestSession &s, int network, const QString &list, int y, int m)
    {
        // The data set belongs to the session and outlives the call, so it is closed both before
        // the call and after reading; rows of one answer are not left open for the next.
        TClientDataSet &ds = s.dm.cdsSpisok;
        ds.Close();
        const auto o = s.Call(QStringLiteral("IstokTempers"), {network, list, y, m, 1});
        // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void.
        // The early return below then gives an empty list, with the failure already recorded.
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        std::vector<std::vector<double>> out;
        if (o.fault)
            return out;
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            std::vector<double> cells;
            // The order of these names is the order of the cells, and the tests compare by
            // position. Ids are read as floating point too, so that one vector can hold the entire
            // row.
            for (const char *f : {"IdI", "KolChasov", "TempP", "TempO", "TempVoz", "TempGrunt", "TempHV"})
                cells.push_back(ds.FieldByName(f).AsFloat());
            out.push_back(cells);
        }
        ds.Close();
        return out;
    }
    // KolChasov, TempP, TempO, TempVoz, TempGrunt, TempHV of a stored row; none when absent.
    std::vector<double> StoredRow(int istok, int network)
    {
        std::vector<double> out;
        for (const char *f : {"KolChasov", "TempP", "TempO", "TempVoz", "TempGrunt", "TempHV"}) {
            // A column name cannot be a bound parameter, so it is put into the text with arg, one
            // query per column; the ids and the month are bound.
            const QVariant v = srv.Scalar(QStringLiteral("SELECT %1 FROM IstokTempers WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = ? AND Year = ? AND Month = ?")
                                              .arg(QLatin1String(f)),
                                          {istok, network, year, month});
            // One absent or null column makes the whole result empty, so a comparison with a full
            // expected row fails instead of meeting a made-up 0.
            if (!v.isValid() || v.isNull())
                return {};
            out.push_back(v.toDouble());
        }
        return out;
    }
    QString Stored() const
    {
        // All rows of object 1 as one text, sorted in the subquery so that an unchanged table
        // gives the same text again. The cast is there because this method is const and the query
        // helper is called on a non-const server.
        return const_cast<TestServer &>(srv)
            .Scalar(QStringLiteral("SELECT group_concat(r, ';') FROM (SELECT IdIstok || '|' || IdNetwork || '|' || KolChasov || '|' || TempP || '|' || TempO "
                                   "|| '|' || TempVoz || '|' || TempGrunt || '|' || TempHV AS r FROM IstokTempers WHERE IdObject = 1 "
                                   "ORDER BY IdNetwork, IdIstok, Year, Month)"))
            .toString();
    }
};

TEST_F(SourceTempers, MonthRowsAreStoredValuesElseTheNormDocuments)
{
    // 999999 stands for an element that does not exist: it is allowed in the list but must yield
    // no row, hence two rows below and not three.
    const QString list = QStringLiteral("(%1,%2,999999)").arg(boiler).arg(ctp);
    // This month the demo boiler house has its stored values; the substation the norm's.
    const auto now = Rows(*admin, 1, list, year, month);
    // Fatal on purpose, because the next checks index now[0] and now[1].
    ASSERT_EQ(now.size(), 2u);
    // Exact comparison works here: 85.5, 52.25 and -3.5 have exact binary forms.
    EXPECT_EQ(now[0], (std::vector<double>{double(boiler), 720, 85.5, 52.25, -3.5, 4, 6}));
    std::vector<double> norm{double(ctp)};
    // Same order as in Rows. The two "0" entries become SELECT 0, so the expected supply and
    // return temperatures are zero: the norm gives hours, air, ground and cold water only. With
    // several active groups the one with the lowest Id counts.
    for (const char *f : {"KolChasov", "0", "0", "Temp_Voz", "Temp_Grunt", "TempHolodVoda"})
        norm.push_back(srv.Scalar(QStringLiteral("SELECT %1 FROM NormPeriods p WHERE p.Month = ? AND p.IdGroup = "
                                                 "(SELECT Id FROM NormPeriodGroups WHERE IsActive <> 0 ORDER BY Id LIMIT 1)")
                                      .arg(QLatin1String(f)),
                                  {month})
                           .toDouble());
    EXPECT_EQ(now[1], norm);
    EXPECT_NE(norm[1], 0); // the norm document has the month
    // Another network type has neither source.
    EXPECT_TRUE(Rows(*admin, 2, list, year, month).empty());
    // A list that is not one is refused.
    EXPECT_TRUE(admin->Call(QStringLiteral("IstokTempers"), {1, QStringLiteral("(1;2)"), year, month, 1}).fault);
    // The list is the valid one from above, so only month 13 can be the reason for the refusal.
    EXPECT_TRUE(admin->Call(QStringLiteral("IstokTempers"), {1, list, year, 13, 1}).fault);
    // The sources of a layer.
    TClientDataSet &ds = admin->dm.cdsSpisok;
    ds.Close();
    // This call answers into the same cdsSpisok, which is why it is closed first. The expected
    // count takes types 71 and 72 of network 1 together.
    ASSERT_FALSE(admin->Call(QStringLiteral("Istochniki"), {0, 1}).fault);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND IdNetwork = 1 AND Tip IN (71, 72)")).toInt());
    ds.Close();
}

TEST_F(SourceTempers, ScheduleFillEqualsThePythonRecomputation)
{
    // Gives the next month and wraps within the same year: 5 becomes 6, and 12 becomes 1.
    const int other = month % 12 + 1; // a month without stored rows: the norm's air temperature
    for (const int m : {month, other}) {
        SCOPED_TRACE(m);
        const auto o = admin->Call(QStringLiteral("IstokTempers"), {1, QStringLiteral("(%1)").arg(boiler), year, m, 3});
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        // Skipping leaves the whole test, so without python3 the second month and the viewer's
        // check below do not run either.
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            GTEST_SKIP() << "python3 is not installed";
        // Started after the fill and given the server's own database file, so both computations
        // work from the same data.
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral(VELMOR_FIXTURES "/heatlosses/source_tempers.py"), srv.DatabasePath(), QStringLiteral("1"),
                                             QString::number(boiler), QStringLiteral("1"), QString::number(year), QString::number(m)});
        ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        const QJsonObject r = QJsonDocument::fromJson(py->Out.toUtf8()).object();
        // Unparsable output turns into an empty object, whose "tp" would read as 0; this check
        // stops first and prints the raw output.
        ASSERT_TRUE(r.contains(QStringLiteral("tp"))) << py->Out.toStdString();
        const double tp = srv.Scalar(QStringLiteral("SELECT TempP FROM IstokTempers WHERE IdIstok = ? AND IdNetwork = 1 AND Year = ? AND Month = ?"), {boiler, year, m}).toDouble();
        const double to = srv.Scalar(QStringLiteral("SELECT TempO FROM IstokTempers WHERE IdIstok = ? AND IdNetwork = 1 AND Year = ? AND Month = ?"), {boiler, year, m}).toDouble();
        // Two separate floating-point computations may differ in the last digits, so a small
        // tolerance replaces equality.
        EXPECT_NEAR(tp, r["tp"].toDouble(), 1e-9);
        EXPECT_NEAR(to, r["to"].toDouble(), 1e-9);
        EXPECT_GT(tp, to);
    }
    // The stored month kept its own hours and air; the new one took the norm's.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT KolChasov || '|' || TempVoz FROM IstokTempers WHERE IdIstok = ? AND Month = ?"), {boiler, month}).toString(),
              QStringLiteral("720|-3.5"));
    // The viewer may not fill.
    auto viewer = Viewer(srv);
    const QByteArray before = DbChecksum(srv);
    EXPECT_TRUE(viewer->Call(QStringLiteral("IstokTempers"), {1, QStringLiteral("(%1)").arg(boiler), year, month, 3}).fault);
    EXPECT_EQ(DbChecksum(srv), before);
}

TEST_F(SourceTempers, SaveBatchReplacesTheMonthOfTwoNetworksAndRefusesEverythingElse)
{
    // A second network type with a source of its own.
    srv.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdNetwork, Cod) VALUES (1, 14500, 71, 2, 'Котельная ГВС')"));
    // A bare carriage return separates the statements. The case that swaps it for spaces must be
    // refused, so it is part of the format and not mere layout.
    const QString cr(QChar(13));
    // The DELETE names two network types, one month and a list of sources; the inserts have to
    // stay inside that scope. An empty sources argument means the boiler house, the substation and
    // 14500.
    const auto batch = [&](const QString &inserts, const QString &sources = QString()) {
        return QStringLiteral("BEGIN TRANSACTION ") + cr + QStringLiteral("DELETE FROM IstokTempers WHERE IdObject=1 AND IdNetwork  IN (1,2) AND Month=%1 AND Year=%2 AND IdIstok in (%3) ")
                                                            .arg(month)
                                                            .arg(year)
                                                            .arg(sources.isEmpty() ? QStringLiteral("%1,%2,14500").arg(boiler).arg(ctp) : sources)
               + cr + inserts + cr + QStringLiteral(" COMMIT TRANSACTION");
    };
    // values holds eight numbers in column order: hours, month, year, then the five temperatures.
    // Month and year are left to the caller so that a case can put in a wrong month.
    const auto insert = [&](int istok, int net, const QString &values) {
        return QStringLiteral(" INSERT INTO IstokTempers (IdIstok,IdObject,IdNetwork,KolChasov,Month,Year,TempP,TempO,TempVoz,TempGrunt,TempHV) VALUES (%1,1,%2,%3)")
                   .arg(istok)
                   .arg(net)
                   .arg(values)
               + cr;
    };
    // 744 is 31 × 24, the hours of the longest month, and is accepted whatever month the test runs
    // in; the refused case below uses 745.
    const QString good = batch(insert(boiler, 1, QStringLiteral("700,%1,%2,90,55.5,-7.25,3,5").arg(month).arg(year))
                               + insert(ctp, 1, QStringLiteral("650,%1,%2,80,50,-7.25,3,5").arg(month).arg(year))
                               + insert(14500, 2, QStringLiteral("744,%1,%2,65,40,-7.25,3,5").arg(month).arg(year)));

    struct TCase
    {
        const char *what;
        QString text;
    };
    const QString m = QString::number(month), y = QString::number(year);
    // The later cases edit a copy, QString(good), because replace and remove work in place.
    // Replacing IdObject=1 touches the DELETE alone, as the inserts give the object as a plain
    // value.
    const TCase refused[] = {
        {"a row of another month", batch(insert(boiler, 1, QStringLiteral("700,%1,%2,90,55,1,1,1").arg(month % 12 + 1).arg(year)))},
        {"a row of a source not listed", batch(insert(boiler, 1, QStringLiteral("700,") + m + u',' + y + QStringLiteral(",90,55,1,1,1")),
                                               QStringLiteral("%1").arg(ctp))},
        {"a listed id that is no source", batch(insert(boiler, 1, QStringLiteral("700,") + m + u',' + y + QStringLiteral(",90,55,1,1,1")),
                                                QStringLiteral("%1,5").arg(boiler))},
        {"a network type not deleted", batch(insert(boiler, 3, QStringLiteral("700,") + m + u',' + y + QStringLiteral(",90,55,1,1,1")))},
        {"a text value", batch(insert(boiler, 1, QStringLiteral("700,") + m + u',' + y + QStringLiteral(",'90',55,1,1,1")))},
        {"hours beyond the month", batch(insert(boiler, 1, QStringLiteral("745,") + m + u',' + y + QStringLiteral(",90,55,1,1,1")))},
        {"another object", QString(good).replace(QStringLiteral("IdObject=1"), QStringLiteral("IdObject=2"))},
        {"a statement more", QString(good).replace(QStringLiteral(" COMMIT TRANSACTION"), QStringLiteral("DELETE FROM Schem") + cr + QStringLiteral(" COMMIT TRANSACTION"))},
        {"statements not on their own lines", QString(good).replace(cr, QStringLiteral(" "))},
        {"no commit", QString(good).remove(QStringLiteral(" COMMIT TRANSACTION"))},
        {"a begin alone", QStringLiteral("BEGIN TRANSACTION")},
    };
    const QString before = Stored();
    for (const TCase &k : refused) {
        SCOPED_TRACE(k.what);
        const auto o = admin->Call(QStringLiteral("ClientQuery"), {k.text});
        EXPECT_TRUE(o.fault);
        EXPECT_EQ(Stored(), before);
    }
    // The viewer may not save.
    auto viewer = Viewer(srv);
    // The very text the administrator saves below, so the refusal can come only from the role.
    const auto v = viewer->Call(QStringLiteral("ClientQuery"), {good});
    EXPECT_TRUE(v.fault);
    EXPECT_TRUE(v.text.startsWith(QStringLiteral("Отказано в доступе"))) << v.text.toStdString();
    EXPECT_EQ(Stored(), before);

    // The good batch replaces the demo row and adds the other two.
    const auto o = admin->Call(QStringLiteral("ClientQuery"), {good});
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    EXPECT_EQ(StoredRow(boiler, 1), (std::vector<double>{700, 90, 55.5, -7.25, 3, 5}));
    EXPECT_EQ(StoredRow(ctp, 1), (std::vector<double>{650, 80, 50, -7.25, 3, 5}));
    EXPECT_EQ(StoredRow(14500, 2), (std::vector<double>{744, 65, 40, -7.25, 3, 5}));
    // Counts the entire table: the boiler house's demo row was replaced and not doubled, and no
    // row beyond the three was written.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokTempers")).toInt(), 3);
}

} // namespace
