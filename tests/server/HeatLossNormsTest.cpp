// The normative heat losses of a source's network on the stand-in server: every section of the
// source's part of the layer computed from the normative tables of its laying (one-pipe,
// two-pipe and summed layouts, chosen by laying year and hours) and recomputed by python3 from
// the stored rows; the codes; the caller's own rows against the shared ones; the flows.
#include "ExternalTool.h"
#include "ServerTestKit.h"
#include "heatlosses/TPSvBackend.h"
#include "methods/HeatCalc.h"
#include "methods/HeatLossNorms.h"
#include "methods/SectionLossRows.h"
#include "platform/ClientDataSet.h"
#include "shell/server/ClientDataModul.h"
#include <QDataStream>
#include <QJsonArray>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <functional>
#include <tuple>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace {

// Drives heat loss calls of a test server over its seeded demo network and compares the answers
// with the stored rows, with a second way of asking for the same thing, or with a python3
// recomputation. A test changes tables directly through srv.Exec, runs a calculation through a
// session's Call, then reads the result back through the session's client data sets or straight
// from SQL. Sessions of one test share the server's database, so what one of them or a direct
// statement writes is there for the next call. Several tests also compare server-side read
// counters before and after a change, which makes the number and order of calls part of what is
// checked.
struct NormLosses : ::testing::Test
{
    // Declared before admin on purpose: members are built in order of declaration and destroyed in
    // reverse, so the session is made on a running server and is gone before the server goes.
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    std::unique_ptr<TestSession> admin = Admin(srv);
    int boiler = 0;

    void SetUp() override
    {
        // The sessions that the tests open for the viewer make this same call before their first
        // calculation. A fatal failure here keeps the body of the test from running.
        ASSERT_FALSE(admin->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
        // The source is found by its code, so its id may change with the demo data. If no row has
        // that code, the null result reads as 0 and the next assertion stops the test before a
        // call goes out with source 0.
        boiler = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt();
        ASSERT_GT(boiler, 0);
    }
    // Builds the parameters of one pass: supply and return temperature vary, the rest is fixed.
    // The text in more is pasted in before the closing brace, so it has to start with a comma, as
    // in ,"WithRashod":true. It may repeat a key: a second Pipes comes after the empty one, and
    // the tests that pass a list this way count on the later one being taken. It is substituted
    // last, so a percent sign in it is not expanded again.
    static QString Request(double tp, double to, const char *more = "")
    {
        return QStringLiteral("{\"CurrTemp\":-5,\"IsSetTemp\":true,\"UsredTempVozduh\":3.5,\"UsredTempGrunt\":6,\"TempPomesch\":20,"
                              "\"TempPodval\":12,\"DefYear\":2005,\"WithRashod\":false,\"TemperP\":%1,\"TemperO\":%2,\"KolChasov\":0,"
                              "\"Pipes\":\"\"%3}")
            .arg(tp)
            .arg(to)
            .arg(QString::fromUtf8(more));
    }
    // Runs the loss calculation for the whole source (first argument 0) and returns its code; the
    // tests expect 0 for a run that stored its rows, 1 for missing hours and 2 for unfit
    // temperatures. The last argument picks the form of the call: 1 here, 10 for a single
    // section's card, 11 for a JSON list of items. A fault is reported without ending the test, so
    // the caller still gets a number.
    int Run(TestSession &s, const QString &request)
    {
        const auto o = s.Call(QStringLiteral("CalcUchTeploPoteri"), {0, boiler, 1, QString(), request, 1});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        return o.result.toInt();
    }
    // Id -> (NormTeploPoteriP, NormTeploPoteriO) of UchProkladka's rows.
    std::map<int, std::pair<double, double>> Rows(TestSession &s)
    {
        // The set is closed before the call and opened after it, so that the loop sees the rows of
        // this call and not those left open by an earlier one. The same order is kept wherever a
        // test reads through cdsDop or cdsSpisok.
        TClientDataSet &ds = s.dm.cdsDop;
        ds.Close();
        const auto o = s.Call(QStringLiteral("UchProkladka"), {1, boiler, 0, 10, 0});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        std::map<int, std::pair<double, double>> out;
        ds.Open();
        // The map is keyed by section, so a section answered twice would count once and keep its
        // last values.
        for (ds.First(); !ds.Eof(); ds.Next())
            out[ds.FieldByName("Id").AsInteger()] = {ds.FieldByName("NormTeploPoteriP").AsFloat(), ds.FieldByName("NormTeploPoteriO").AsFloat()};
        ds.Close();
        return out;
    }
    // The sections the calculator's loss call over the boiler house stores for the session.
    std::set<int> CalcSections(TestSession &s)
    {
        // Rows of all users go, not just this session's. The select below has no user filter
        // either, so the ids it finds can come only from the call made in between.
        srv.Exec(QStringLiteral("DELETE FROM UchNormPoteriUser"));
        const QString request = QStringLiteral("{\"StopAtCode\":true,\"SumsOnly\":true,\"Items\":[{\"IdIstok\":%1,\"IdNetwork\":1,\"Params\":[%2]}]}")
                                    .arg(boiler)
                                    .arg(Request(90, 50));
        const auto o = s.Call(QStringLiteral("CalcUchTeploPoteri"), {0, 0, 0, QString(), request, 11});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        std::set<int> ids;
        // On an empty table group_concat gives NULL, which becomes an empty text. Skipping empty
        // parts then yields an empty set; without it the one empty part would go in as section 0.
        for (const QString &id : srv.Scalar(QStringLiteral("SELECT group_concat(Id) FROM UchNormPoteriUser")).toString().split(u',', Qt::SkipEmptyParts))
            ids.insert(id.toInt());
        return ids;
    }
    // The answer of the calculator's loss call as the client reads it (rows cut to the sums'
    // eight fields, the full rows' JSON and the sums' binary alike) or the fault, and its rows.
    std::pair<QString, int> LossAnswer(const QString &request, bool sumsOnly)
    {
        // The form of the answer depends on SumsOnly inside the request, which this method does
        // not look at. The caller's sumsOnly must therefore say the same as the request, or the
        // wrong decoder is applied to the result.
        const auto o = admin->Call(QStringLiteral("CalcUchTeploPoteri"), {0, 0, 0, QString(), request, 11});
        QStringList answer;
        int rows = 0;
        // Both decoders end in this one formatter, so equal answers give equal text. Seventeen
        // significant digits are enough to tell any two different doubles apart, which makes the
        // later text comparison an exact one. Taking the arrays by reference lets the JSON branch
        // pass braced lists straight in.
        const auto row = [&answer, &rows](const int (&head)[4], const double (&values)[4]) {
            answer << QStringLiteral("  %1 %2 %3 %4 %5 %6 %7 %8")
                          .arg(head[0])
                          .arg(head[1])
                          .arg(head[2])
                          .arg(head[3])
                          .arg(values[0], 0, 'g', 17)
                          .arg(values[1], 0, 'g', 17)
                          .arg(values[2], 0, 'g', 17)
                          .arg(values[3], 0, 'g', 17);
            ++rows;
        };
        if (!o.fault && sumsOnly) {
            QDataStream in(o.result.toByteArray());
            // The stream version fixes how the text and numbers are laid out, so it has to match
            // the one the answer was written with. The layout read below is a count of items, then
            // for each a failed flag, an error text and a count of passes; a pass is a code, a
            // count of rows and the rows, each of four integers and four doubles.
            in.setVersion(QDataStream::Qt_6_0);
            quint32 count = 0;
            in >> count;
            for (quint32 i = 0; i < count; ++i) {
                bool failed = false;
                QString error;
                quint32 passes = 0;
                in >> failed >> error >> passes;
                answer << (failed ? QStringLiteral("error ") + error : QStringLiteral("item"));
                for (quint32 k = 0; k < passes; ++k) {
                    qint32 code = 0;
                    quint32 n = 0;
                    in >> code >> n;
                    answer << QStringLiteral(" code %1").arg(code);
                    for (quint32 j = 0; j < n; ++j) {
                        int head[4];
                        double values[4];
                        in >> head[0] >> head[1] >> head[2] >> head[3] >> values[0] >> values[1] >> values[2] >> values[3];
                        row(head, values);
                    }
                }
            }
            // QDataStream does not throw on short input but sets a status and leaves zeros, so a
            // truncated answer would otherwise pass as rows of zeros. The check for the end
            // catches the opposite case, bytes that the loops above did not expect.
            EXPECT_EQ(in.status(), QDataStream::Ok);
            EXPECT_TRUE(in.atEnd());
        } else if (!o.fault) {
            for (const QJsonValue &item : QJsonDocument::fromJson(o.result.toString().toUtf8()).array()) {
                const QJsonObject io = item.toObject();
                // The JSON form marks a failed item by having an Error key, where the binary form
                // has a flag. Both are turned into the same "error ..." or "item" line so that the
                // two answers can be compared.
                answer << (io.contains(QStringLiteral("Error")) ? QStringLiteral("error ") + io.value(QStringLiteral("Error")).toString() : QStringLiteral("item"));
                for (const QJsonValue &pass : io.value(QStringLiteral("Passes")).toArray()) {
                    answer << QStringLiteral(" code %1").arg(pass[QStringLiteral("Code")].toInt());
                    for (const QJsonValue &r : pass[QStringLiteral("Rows")].toArray()) {
                        const QJsonArray f = r.toArray();
                        row({f.at(0).toInt(), f.at(1).toInt(), f.at(2).toInt(), f.at(3).toInt()},
                            {f.at(4).toDouble(), f.at(5).toDouble(), f.at(6).toDouble(), f.at(7).toDouble()});
                    }
                }
            }
        }
        // A fault becomes text as well, with a row count of 0, so that a test can check that two
        // forms of a call fail with the same message.
        return {o.fault ? QStringLiteral("fault: ") + o.text : answer.join(QLatin1Char('\n')), rows};
    }
};

TEST_F(NormLosses, EverySectionOfTheSourceEqualsThePythonRecomputationOfItsTable)
{
    // The pipes over the five laying kinds, a missing return line, years choosing the table.
    srv.Exec(QStringLiteral("UPDATE UchInfo SET ProklType = 1 + (Id % 5) WHERE IdObject = 1 AND Id IN (SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 2)"));
    const int first = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2 AND IdNetwork = 1")).toInt();
    srv.Exec(QStringLiteral("UPDATE UchInfo SET IsPipeO = 0, ProklType = 3 WHERE IdObject = 1 AND Id = ?"), {first});
    // Sections whose id divides by 3 lose their commissioning date, so the year for choosing a
    // table cannot come from the section. The request carries DefYear 2005 alongside.
    srv.Exec(QStringLiteral("UPDATE Uchastki SET DataVvoda = NULL WHERE IdObject = 1 AND Id % 3 = 0"));
    srv.Exec(QStringLiteral("UPDATE UchPoteri SET P_Armatura = 0.1 + (Id % 4) * 0.05 WHERE IdObject = 1"));
    // Channel-less sections laid from 2000 on have a table of their own.
    srv.Exec(QStringLiteral("INSERT INTO NormUchTeploPoteriList (Id, Cap, TipProkl, GodMin, GodMax, TipTable, TipPoteri) VALUES (6, 'Новая', 3, 2000, 9999, 0, 1)"));
    // Table 2 now ends at 1999 and the new table 6 starts at 2000, so no year falls into both and
    // the choice between these two stays unambiguous.
    srv.Exec(QStringLiteral("UPDATE NormUchTeploPoteriList SET GodMax = 1999 WHERE Id = 2"));
    srv.Exec(QStringLiteral("INSERT INTO NormUchTeploPoteri (IdTable, Diam, TempP, PoteriP) VALUES (6, 50, 50, 11), (6, 50, 100, 19), (6, 200, 50, 22), (6, 200, 100, 37)"));
    const QString request = Request(95.5, 52.25);
    ASSERT_EQ(Run(*admin, request), 0);
    const auto rows = Rows(*admin);
    ASSERT_GE(rows.size(), 5u);
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    // The script gets the same parameters plus the operating hours. They are added by hand because
    // KolChasov in the request is 0; 8400 is the figure the source's own network record holds, as
    // the test of the network records checks.
    QJsonObject req = QJsonDocument::fromJson(request.toUtf8()).object();
    req[QStringLiteral("Hours")] = 8400;
    const QString reqText = QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact));
    int nonzero = 0;
    for (const auto &[id, q] : rows) {
        SCOPED_TRACE(id);
        // The script runs once per section and reads the database file itself, so it sees the
        // stored rows and not values handed over by the server. A failed start leaves py empty,
        // which the assertion below tests before it looks at the exit code.
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral(VELMOR_FIXTURES "/pipecard/section_losses.py"), srv.DatabasePath(), QStringLiteral("1"),
                                             QString::number(id), QStringLiteral("-5"), reqText});
        ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        const QJsonObject r = QJsonDocument::fromJson(py->Out.toUtf8()).object();
        const double p = r["norm"].toArray()[0].toDouble(), o = r["norm"].toArray()[1].toDouble();
        // The allowed difference is relative for large values and absolute below 1: a loss of 250
        // may differ by 2.5e-7, one of 0.2 by 1e-9. A purely relative limit would demand bit
        // equality at 0.
        EXPECT_NEAR(q.first, p, 1e-9 * std::max(1.0, std::fabs(p))) << py->Out.toStdString();
        EXPECT_NEAR(q.second, o, 1e-9 * std::max(1.0, std::fabs(o))) << py->Out.toStdString();
        nonzero += q.first > 0;
    }
    // Two sides that both answer zero would agree all the way through, so at least four sections
    // must have a real supply loss.
    EXPECT_GE(nonzero, 4);
    // This section lost its return line above, so its return loss must be exactly 0 and not merely
    // small.
    EXPECT_EQ(rows.at(first).second, 0);
}

// Walks one section through a chain of states, each step building on the rows the previous one
// left. The order matters: the caller's row is stored first, then a newer shared one, then a newer
// one of the caller's again.
TEST_F(NormLosses, CodesOwnRowsAgainstSharedOnesAndTheFlows)
{
    const int pipe = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2 AND IdNetwork = 1")).toInt();
    // Not above the return, a return line colder than a room.
    EXPECT_EQ(Run(*admin, Request(70, 70)), 2);
    // With laying 5 the return temperature is compared with the room's: 19 lies below the
    // TempPomesch of 20 in the request, which gives code 2. The supply of 70 is well above the
    // return, so the first reason for this code does not apply here.
    srv.Exec(QStringLiteral("UPDATE UchInfo SET ProklType = 5 WHERE IdObject = 1 AND Id = ?"), {pipe});
    EXPECT_EQ(Run(*admin, Request(70, 19)), 2);
    // Neither of the two runs that ended with code 2 may have left rows behind.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM UchNormPoteriUser")).toInt(), 0);
    ASSERT_EQ(Run(*admin, Request(90, 50)), 0);
    const double mine = Rows(*admin).at(pipe).first;
    ASSERT_GT(mine, 0);
    // The viewer runs it too, with rows of its own; the admin's stay.
    auto viewer = Viewer(srv);
    ASSERT_FALSE(viewer->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    EXPECT_EQ(Run(*viewer, Request(110, 60)), 0);
    // The viewer's run uses 110 and 60 instead of 90 and 50, so its losses must come out higher.
    // Different numbers are needed here: with equal ones, a viewer reading the admin's rows would
    // go unnoticed on this line and the next.
    EXPECT_GT(Rows(*viewer).at(pipe).first, mine);
    EXPECT_EQ(Rows(*admin).at(pipe).first, mine);
    // The shared losses the card computes later are newer: they are read back instead.
    const auto card = admin->Call(QStringLiteral("CalcUchTeploPoteri"), {pipe, boiler, 1, QString(), Request(60, 40), 10});
    ASSERT_FALSE(card.fault) << card.text.toStdString();
    // Read straight from the shared table, since the card's form of the call stores there and not
    // in the caller's own rows.
    const double shared = srv.Scalar(QStringLiteral("SELECT NormTeploPoteriP FROM UchPoteri WHERE IdObject = 1 AND Id = ?"), {pipe}).toDouble();
    EXPECT_EQ(Rows(*admin).at(pipe).first, shared);
    // Computed at 60 and 40, the shared value has to differ from the caller's at 90 and 50,
    // otherwise the equality above could not tell which of the two rows was read.
    EXPECT_NE(shared, mine);
    // With the flows: a section without flow in the caller's last results gets nothing.
    srv.Exec(QStringLiteral("INSERT OR REPLACE INTO RezUch (IdObject, IdUser, Id, RashodP, RashodO) VALUES (1, 1, ?, 0, 0)"), {pipe});
    // This run is later than the shared row, so the caller's value shows again. The expected 0
    // therefore comes from the zero flows just stored for this user, while a shared value still
    // showing would be above 0.
    ASSERT_EQ(Run(*admin, Request(90, 50, ",\"WithRashod\":true")), 0);
    EXPECT_EQ(Rows(*admin).at(pipe).first, 0);
    // No operating hours on the source's network record.
    srv.Exec(QStringLiteral("UPDATE IstokNetworks SET KolChasov = 0"));
    // The request gives KolChasov 0 as well, so with the network records emptied no operating
    // hours are left to calculate with, and the code is 1.
    EXPECT_EQ(Run(*admin, Request(90, 50)), 1);
    // A bad pipe list is refused.
    EXPECT_TRUE(admin->Call(QStringLiteral("CalcUchTeploPoteri"), {0, boiler, 1, QString(), Request(90, 50, ",\"Pipes\":\"1,x\""), 1}).fault);
}

// Checks calls whose answers the calculator takes in three different ways: from the changed
// arguments, from a data set and from the returned number.
TEST_F(NormLosses, AirTemperaturesAndTheSourceNetworkRecords)
{
    // The two temperatures come back in the arguments, so what is sent in their place is a mere
    // 0.0 and the values are read from o.args.
    const auto o = admin->Call(QStringLiteral("GetNormTempersPodPom"), {0.0, 0.0});
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    ASSERT_EQ(o.args.size(), 2);
    EXPECT_EQ(o.args[0].toDouble(), 20);
    EXPECT_EQ(o.args[1].toDouble(), 40);
    TClientDataSet &ds = admin->dm.cdsSpisok;
    ds.Close();
    // The source id goes in with a minus sign and asks for the records of this one source. An id
    // that belongs to no source is a fault, not an empty answer, as the call with -123456 below
    // shows.
    ASSERT_FALSE(admin->Call(QStringLiteral("Istochniki"), {-boiler, 1}).fault);
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("KolChasov").AsInteger(), 8400);
    ds.Close();
    EXPECT_TRUE(admin->Call(QStringLiteral("Istochniki"), {-123456, 1}).fault);
    // The drain water of the devices at a source's substations.
    const auto at = [&](int elem) {
        return srv.Scalar(QStringLiteral("SELECT SUM(d.Rashod * d.KolChasov * u.Kol) FROM SarzUstanovki u JOIN SARZ d ON d.Id = u.IdSARZ "
                                         "WHERE u.IdObject = 1 AND u.IdElem = ?"), {elem}).toDouble();
    };
    const auto sarz = [&](int source) {
        const auto r = admin->Call(QStringLiteral("SARZ"), {0, 0, 1, source, QString(), 0, 0, QString(), 0, 50});
        EXPECT_FALSE(r.fault) << r.text.toStdString();
        return r.result.toDouble();
    };
    // The demo's substation is a source of its own, not fed by the boiler house.
    const int ctp = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 72")).toInt();
    const double expected = at(ctp);
    // A sum of 0 would let the comparison after it succeed without any device having been counted.
    ASSERT_GT(expected, 0);
    EXPECT_DOUBLE_EQ(sarz(ctp), expected);
    // The boiler house's own device counts for it.
    EXPECT_GT(at(boiler), 0);
    EXPECT_DOUBLE_EQ(sarz(boiler), at(boiler));
    // Only the boiler house loses its devices, so its answer drops to 0 while the substation's
    // stay in place for the steps that follow.
    srv.Exec(QStringLiteral("DELETE FROM SarzUstanovki WHERE IdElem = ?"), {boiler});
    EXPECT_EQ(sarz(boiler), 0);
    srv.Exec(QStringLiteral("UPDATE SarzUstanovki SET Kol = 3"));
    // Makes sure that the new number of devices really moved the sum. Without this the next line
    // could be met by a figure kept from before the update.
    EXPECT_NE(at(ctp), expected);
    EXPECT_DOUBLE_EQ(sarz(ctp), at(ctp));
    srv.Exec(QStringLiteral("DELETE FROM SarzUstanovki"));
    EXPECT_EQ(sarz(ctp), 0);
}

// An empty list asks for all sections of the source, a list of ids for just those. The lists are
// compared by id and by the AllYear mark that UchType decides.
TEST_F(NormLosses, PipeVolumeRowsOfTheSourceHonourTheListAndTheMode)
{
    const auto stat = [&](const QString &pipes) {
        TClientDataSet &ds = admin->dm.cdsDop;
        ds.Close();
        const auto o = admin->Call(QStringLiteral("Stat"), {1, boiler, 0, pipes, 200});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        std::map<int, int> allYear;
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            allYear[ds.FieldByName("Id").AsInteger()] = ds.FieldByName("AllYear").AsInteger();
        ds.Close();
        return allYear;
    };
    // Every section whose losses the source computes has its volume row.
    const auto all = stat(QString());
    ASSERT_GE(all.size(), 2u);
    // No loss run is needed first: UchProkladka lists the sections of the source whether or not
    // they have stored losses, and only the ids are used here.
    for (const auto &row : Rows(*admin))
        EXPECT_TRUE(all.count(row.first)) << row.first;
    // The map is sorted by id, so these are the two lowest sections. The assertion of at least two
    // rows above is what makes stepping to the second one valid.
    const int a = all.begin()->first, b = std::next(all.begin())->first;
    srv.Exec(QStringLiteral("UPDATE Uchastki SET UchType = NULL WHERE IdObject = 1 AND Id = ?"), {a});
    srv.Exec(QStringLiteral("UPDATE Uchastki SET UchType = 2 WHERE IdObject = 1 AND Id = ?"), {b});
    const auto two = stat(QStringLiteral("%1,%2").arg(a).arg(b));
    // A section without a UchType counts as working all year (1), one of type 2 does not (0).
    // Comparing the whole map also proves that the list let no third section through.
    EXPECT_EQ(two, (std::map<int, int>{{a, 1}, {b, 0}}));
    // Ids are separated by commas; a semicolon makes the text a fault and is not skipped.
    EXPECT_TRUE(admin->Call(QStringLiteral("Stat"), {1, boiler, 0, QStringLiteral("1;2"), 200}).fault);
}

// A substation's network starts at its outlets: the pipe feeding it belongs to the source
// upstream only, and a change to the network shows in the next request.
TEST_F(NormLosses, SubstationNetworkStartsAtItsOutletsAndFollowsChanges)
{
    const auto pipesOf = [&](int source) {
        TClientDataSet &ds = admin->dm.cdsDop;
        ds.Close();
        const auto o = admin->Call(QStringLiteral("Stat"), {1, source, 0, QString(), 200});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        std::set<int> ids;
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            ids.insert(ds.FieldByName("Id").AsInteger());
        ds.Close();
        return ids;
    };
    const int ctp = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 72")).toInt();
    // Kept as the reference for the end of the test, where the same set plus exactly one new
    // section is expected.
    const std::set<int> before = pipesOf(boiler);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(pipesOf(ctp).empty());
    // A chamber of the boiler house's network feeds the substation, which feeds a consumer.
    QStringList known;
    for (int id : before)
        known << QString::number(id);
    // Looks for a node of type 3 at the end of one of the boiler house's own sections, so that
    // whatever is attached to it is reached from the boiler house.
    const int chamber = srv.Scalar(QStringLiteral("SELECT MIN(u.Kusel) FROM Uchastki u JOIN Schem s ON s.IdObject = u.IdObject AND s.Id = u.Kusel "
                                                  "WHERE u.IdObject = 1 AND s.Tip = 3 AND u.Id IN (%1)")
                                       .arg(known.join(QLatin1Char(','))))
                                .toInt();
    ASSERT_GT(chamber, 0);
    // These ids are picked by hand and have to stay clear of those the demo network uses.
    const int inlet = 2900001, outlet = 2900002, house = 2900003;
    srv.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork) VALUES (1, ?1, 2, 1, 1, 1), (1, ?2, 2, 1, 1, 1), "
                            "(1, ?3, 1, 1, 1, 1)"),
             {inlet, outlet, house});
    // The numbered parameters repeat the substation: the inlet runs from the chamber (?3) to the
    // substation (?4), the outlet from the substation (?4) to the consumer (?5). The substation is
    // thus the end of one section and the start of the other, which is the border the test is
    // about.
    srv.Exec(QStringLiteral("INSERT INTO Uchastki (IdObject, Id, Nusel, Kusel, Dlina) VALUES (1, ?1, ?3, ?4, 50), (1, ?2, ?4, ?5, 30)"),
             {inlet, outlet, chamber, ctp, house});
    std::set<int> withInlet = before;
    withInlet.insert(inlet);
    // Only the inlet is added. The outlet lies beyond the substation and must not appear here,
    // although the boiler house is connected to it through the inlet.
    EXPECT_EQ(pipesOf(boiler), withInlet);
    EXPECT_EQ(pipesOf(ctp), (std::set<int>{outlet}));
}

// Gives consumers loads or stored volumes, then checks the volumes in three ways: as a sum over
// single consumers, against a python3 recomputation, and under a filter by owner. Loads vary with
// the id: consumer 9 gets 100 + 9 % 7 * 10 = 120.
TEST_F(NormLosses, SystemVolumesOfTheFedConsumersFollowTheOwnerAndConsumerFilters)
{
    // Loads on every consumer, a stored volume on one, ventilation on another.
    srv.Exec(QStringLiteral("INSERT OR REPLACE INTO ZavisimSource (IdObject, Id, Nagr) SELECT 1, Id, 100 + Id % 7 * 10 FROM Schem WHERE IdObject = 1 AND Tip = 1"));
    const int first = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM ZavisimSource WHERE IdObject = 1")).toInt();
    // The stored volume sits next to a load on the same row, so the test can tell whether the
    // stored one takes precedence.
    srv.Exec(QStringLiteral("UPDATE ZavisimSource SET Obem = 7.25 WHERE IdObject = 1 AND Id = ?"), {first});
    srv.Exec(QStringLiteral("INSERT OR REPLACE INTO VentNVSource (IdObject, Id, Nagr) SELECT 1, Id, 40 FROM Schem WHERE IdObject = 1 AND Tip = 1"));
    srv.Exec(QStringLiteral("INSERT OR REPLACE INTO VentVVSource (IdObject, Id, Nagr, Obem) SELECT 1, Id, 50, 0.5 FROM Schem WHERE IdObject = 1 AND Tip = 1"));
    // Mode 0 takes a list of consumers such as (0,15) and mode 1 an owner filter such as P77I. An
    // empty text in mode 0 means no restriction. The three volumes come back as one row.
    const auto volumes = [&](const QString &text, int mode) {
        TClientDataSet &ds = admin->dm.cdsDop;
        ds.Close();
        const auto o = admin->Call(QStringLiteral("CalcPotrObem"), {1, boiler, text, mode});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        ds.Open();
        const std::array<double, 3> v{ds.FieldByName("ZSO").AsFloat(), ds.FieldByName("VNV").AsFloat(), ds.FieldByName("VVV").AsFloat()};
        ds.Close();
        return v;
    };
    const auto all = volumes(QString(), 0);
    // Consumer by consumer: the fed ones add up to the whole; python3 recomputes each from its rows.
    std::array<double, 3> sum{0, 0, 0};
    QStringList fed;
    // This goes over the consumers of the whole object, not just those the boiler house feeds. One
    // that it does not feed answers 0 and so changes nothing in the sum.
    for (const QString &id : srv.Scalar(QStringLiteral("SELECT group_concat(Id) FROM Schem WHERE IdObject = 1 AND Tip = 1")).toString().split(',')) {
        const auto one = volumes(QStringLiteral("(0,%1)").arg(id), 0);
        for (int k = 0; k < 3; ++k)
            sum[k] += one[k];
        // A consumer with a heating volume above 0 counts as fed, as each has been given a heating
        // load or volume. The figures travel to the script as id:heating:supply:exhaust with 17
        // digits, so no precision is lost on the way.
        if (one[0] > 0)
            fed << QStringLiteral("%1:%2:%3:%4").arg(id).arg(one[0], 0, 'g', 17).arg(one[1], 0, 'g', 17).arg(one[2], 0, 'g', 17);
    }
    ASSERT_GE(fed.size(), 2);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(sum[k], all[k], 1e-9);
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    // The script uses a stored volume when there is one and otherwise the load times a rate,
    // divided by 1000. A heating load of 120 gives 30 * 120 / 1000 = 3.6, a supply ventilation
    // load of 40 gives 15 * 40 / 1000 = 0.6, and the exhaust ventilation keeps its stored 0.5 in
    // spite of its load of 50. The exit code tells the test whether any consumer differed.
    const auto py = RunExternalToolFull(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), QStringLiteral(R"(
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
def vol(table, per, i):
    row = db.execute("SELECT Obem, Nagr FROM %s WHERE IdObject = 1 AND Id = ?" % table, (i,)).fetchone()
    if row is None: return 0.0
    return row[0] if row[0] is not None else per * (row[1] or 0) / 1000.0
bad = 0
for item in sys.argv[2:]:
    i, z, n, v = item.split(":")
    want = (vol("ZavisimSource", 30, int(i)), vol("VentNVSource", 15, int(i)), vol("VentVVSource", 15, int(i)))
    for a, b in zip(want, (float(z), float(n), float(v))):
        if abs(a - b) > 1e-9 * max(1, abs(a)): print("consumer", i, want, z, n, v); bad += 1
sys.exit(1 if bad else 0)
)"), srv.DatabasePath()} + QStringList(fed));
    ASSERT_TRUE(py.has_value());
    EXPECT_EQ(py->ExitCode, 0) << py->Out.toStdString() << py->Err.toStdString();
    // The owner filter: only the consumers of owner 77.
    const int owned = fed.first().section(':', 0, 0).toInt();
    srv.Exec(QStringLiteral("INSERT OR REPLACE INTO PotrInfo (IdObject, Id, IdPrin) VALUES (1, ?, 77)"), {owned});
    EXPECT_EQ(volumes(QStringLiteral("P77I"), 1), volumes(QStringLiteral("(0,%1)").arg(owned), 0));
    // The part in brackets narrows the owner's consumers further. A list of just 0 matches none of
    // them, so the volumes are 0 although owner 77 has a fed consumer.
    EXPECT_EQ(volumes(QStringLiteral("P77I(0)"), 1)[0], 0);
    EXPECT_EQ(volumes(QStringLiteral("P78,79I"), 1)[0], 0);
    // Texts that are not filters are refused.
    for (const char *bad : {"P77", "(0,x)", "PI(0)", "0,5"})
        EXPECT_TRUE(admin->Call(QStringLiteral("CalcPotrObem"), {1, boiler, QString::fromUtf8(bad), QString::fromUtf8(bad)[0] == 'P' ? 1 : 0}).fault) << bad;
}

TEST_F(NormLosses, SectionRowsCarryTheDiameterKindTheEndConsumersVolumeAndTheEndNodes)
{
    // Replacing the whole row also clears a volume stored earlier, as columns left out of the
    // insert fall back to their defaults. The heating volume must therefore come from the load of
    // 120.
    srv.Exec(QStringLiteral("INSERT OR REPLACE INTO ZavisimSource (IdObject, Id, Nagr) SELECT 1, Id, 120 FROM Schem WHERE IdObject = 1 AND Tip = 1"));
    srv.Exec(QStringLiteral("INSERT OR REPLACE INTO VentNVSource (IdObject, Id, Nagr, Obem) SELECT 1, Id, 40, 0.75 FROM Schem WHERE IdObject = 1 AND Tip = 1"));
    srv.Exec(QStringLiteral("UPDATE PotrInfo SET AbonNumber = 'А-' || Id WHERE IdObject = 1"));
    struct TRow
    {
        int id;
        double d, vol;
        QString abon;
        int tipKU;
    };
    // The same section rows are read with the kind of diameter as a parameter, and each row must
    // repeat the kind it was asked for.
    const auto rows = [&](int ispDiam) {
        TClientDataSet &ds = admin->dm.cdsDop;
        ds.Close();
        const auto o = admin->Call(QStringLiteral("UchProkladka"), {1, boiler, ispDiam, 10, 0});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        std::vector<TRow> out;
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            EXPECT_EQ(ds.FieldByName("IspDiam").AsInteger(), ispDiam);
            out.push_back({ds.FieldByName("Id").AsInteger(), ds.FieldByName("UDiamP").AsFloat(), ds.FieldByName("SysVolume").AsFloat(),
                           ds.FieldByName("AbonNumber_KU").AsString(), ds.FieldByName("Tip_KU").AsInteger()});
        }
        ds.Close();
        return out;
    };
    // The diameter of each kind is the catalogue row's.
    for (const auto &[kind, column] : {std::pair{0, "DiamV"}, {1, "DiamU"}, {2, "DiamN"}}) {
        SCOPED_TRACE(kind);
        // The expected diameter is looked up section by section through the supply line's
        // catalogue id, with the column that belongs to the kind being tested.
        for (const TRow &r : rows(kind))
            EXPECT_EQ(r.d, srv.Scalar(QStringLiteral("SELECT d.%1 FROM UchInfo i JOIN Diametrs d ON d.Id = i.IdDiamP WHERE i.IdObject = 1 AND i.Id = ?")
                                          .arg(QLatin1String(column)),
                                      {r.id})
                               .toDouble());
    }
    // A section ending at a consumer: its heating at 30 m3 per Gcal/h and the stored ventilation volume.
    int atConsumer = 0;
    for (const TRow &r : rows(0)) {
        if (r.tipKU == 1) {
            ++atConsumer;
            // For each such section this comes to 3.6 + 0.75 = 4.35.
            EXPECT_DOUBLE_EQ(r.vol, 30 * 120 / 1000.0 + 0.75) << r.id;
            EXPECT_TRUE(r.abon.startsWith(QStringLiteral("А-"))) << r.id;
        } else {
            // A section that ends anywhere but at a consumer carries no system volume, so adding
            // up the rows does not count a consumer again on the way to it.
            EXPECT_EQ(r.vol, 0) << r.id;
        }
    }
    // Without at least one section ending at a consumer, the checks of the first branch would
    // never have run.
    EXPECT_GT(atConsumer, 0);
}

// The client's reading of the same rows names each end as the server does.
TEST_F(NormLosses, TheClientsSectionRowsKeepTheEndNodesTheServerSends)
{
    // The server's own answer is gathered first and directly, so that the client's reading below
    // has something independent to be compared with.
    std::map<int, std::pair<QString, QString>> sent;
    std::map<int, int> tipKU;
    {
        TClientDataSet &ds = admin->dm.cdsDop;
        ds.Close();
        ASSERT_FALSE(admin->Call(QStringLiteral("UchProkladka"), {1, boiler, 0, 10, 0}).fault);
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const int id = ds.FieldByName("Id").AsInteger();
            sent[id] = {ds.FieldByName("Cod_NU").AsString(), ds.FieldByName("Cod_KU").AsString()};
            tipKU[id] = ds.FieldByName("Tip_KU").AsInteger();
        }
        ds.Close();
    }
    ASSERT_FALSE(sent.empty());
    // The client backend takes its session from the global DM, so it is pointed at the admin's
    // module for the call. It has to be put back on both ways out, after an exception too, or
    // later code would work with the module of a session that may be gone.
    TDM *was = DM;
    DM = &admin->dm;
    QVector<TTPSvUchRow> rows;
    try {
        rows = TTPSvAppBackend().UchProkladka(1, boiler);
    } catch (...) {
        DM = was;
        throw;
    }
    DM = was;
    ASSERT_EQ(rows.size(), qsizetype(sent.size()));
    int named = 0;
    for (const TTPSvUchRow &r : rows) {
        SCOPED_TRACE(r.Id);
        EXPECT_EQ(r.NU.Cod, sent[r.Id].first);
        EXPECT_EQ(r.KU.Cod, sent[r.Id].second);
        EXPECT_EQ(r.KU.Tip, tipKU[r.Id]);
        // Counts sections whose start node has a code, so that the test cannot succeed on empty
        // codes alone.
        named += !r.NU.Cod.isEmpty();
    }
    EXPECT_GT(named, 0);
}

// Every field of each row as text, by source, of one read of UchProkladka.
std::map<int, std::vector<QStringList>> SectionRowsBySource(TestSession &s, const QVariantList &args, int fixedSource)
{
    // Makes two forms of the call comparable. A read of several sources is grouped by its IdIstok
    // column, while for a read of one source the caller passes the id as fixedSource and the rows
    // are filed under that. The order of rows within a source is kept.
    TClientDataSet &ds = s.dm.cdsDop;
    ds.Close();
    const auto o = s.Call(QStringLiteral("UchProkladka"), args);
    EXPECT_FALSE(o.fault) << o.text.toStdString();
    std::map<int, std::vector<QStringList>> out;
    if (o.fault)
        return out;
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QStringList row;
        // Walking over the set's own field names brings a column added later into the comparison
        // by itself. IdIstok is left out of the text because it serves as the key and need not be
        // the same in both forms.
        for (const QString &f : ds.FieldNames())
            if (f.compare(QLatin1String("IdIstok"), Qt::CaseInsensitive) != 0)
                row << f + QLatin1Char('=') + ds.FieldByName(f).AsString();
        out[fixedSource > 0 ? fixedSource : ds.FieldByName("IdIstok").AsInteger()].push_back(row);
    }
    ds.Close();
    return out;
}

// The rows of several sources read at once equal each source's own read, field by field and in
// order, for the caller (own and shared values) and the viewer alike.
TEST_F(NormLosses, TheRowsOfSeveralSourcesReadAtOnceEqualEachSourcesOwnRead)
{
    // The second source of this test, found by its code like the boiler house in SetUp.
    const int ctp = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ЦТП-1'")).toInt();
    ASSERT_GT(ctp, 0);
    // The two runs leave different kinds of rows: the first stores the caller's own for the boiler
    // house, the second goes over the substation's sections in the form that takes a list of
    // sources. Both forms of reading then have stored values to agree on.
    ASSERT_EQ(Run(*admin, Request(95.5, 52.25)), 0);
    ASSERT_FALSE(admin->Call(QStringLiteral("CalcAllUchTeploPoteri"), {QString::number(ctp), 1, QStringLiteral("{\"CurrTemp\":-10}"), 10}).fault);
    auto viewer = Viewer(srv);
    ASSERT_FALSE(viewer->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    for (TestSession *s : {admin.get(), viewer.get()}) {
        for (int ispDiam : {0, 2}) {
            SCOPED_TRACE(ispDiam);
            // The form with 11 takes the sources as text, the form with 10 below takes one id. The
            // substation is listed first, so the grouping cannot lean on the order in which the
            // ids are given.
            auto all = SectionRowsBySource(*s, {1, QStringLiteral("%1,%2").arg(ctp).arg(boiler), ispDiam, 11, 0}, 0);
            ASSERT_FALSE(all[boiler].empty());
            for (int id : {boiler, ctp}) {
                auto one = SectionRowsBySource(*s, {1, id, ispDiam, 10, 0}, id);
                EXPECT_EQ(all[id], one[id]) << id;
            }
            // Checked after the loop on purpose: looking up a source without rows adds an empty
            // entry for it, so up to two entries are expected, and a third could only be a source
            // that was not asked for.
            EXPECT_LE(all.size(), 2u);
        }
    }
    // A list naming anything but a source of the object is refused; an empty one reads nothing.
    const int pipe = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2")).toInt();
    // Three kinds of wrong entry: the id of a section instead of a source, a word, and an id that
    // does not exist. The good id in front of the first two does not save the list.
    for (const QString &bad : {QStringLiteral("%1,%2").arg(boiler).arg(pipe), QStringLiteral("%1,x").arg(boiler), QStringLiteral("999999")})
        EXPECT_TRUE(viewer->Call(QStringLiteral("UchProkladka"), {1, bad, 0, 11, 0}).fault) << bad.toStdString();
    EXPECT_TRUE(SectionRowsBySource(*viewer, {1, QString(), 0, 11, 0}, 0).empty());
    // The client's reading splits the answers by source as each source's own read gives it.
    srv.Exec(QStringLiteral("INSERT INTO IstokNetworks (IdObject, IdIstok, IdNetwork, TipSetei, KolChasov) VALUES (1, ?, 1, 99, 5000)"), {ctp});
    TDM *was = DM;
    DM = &admin->dm;
    QHash<int, QVector<TTPSvUchRow>> rows, rowsTwice;
    QHash<int, QVector<TTPSvUchRow>> rowsOneByOne;
    QHash<int, QVector<TTPSvNetRow>> nets;
    QHash<int, QVector<TTPSvNetRow>> netsOneByOne;
    try {
        TTPSvAppBackend backend;
        rows = backend.UchProkladkaAll(1, {boiler, ctp});
        // The substation is named twice with another source in between, to see that its rows do
        // not get mixed with the boiler house's when the answer is split.
        rowsTwice = backend.UchProkladkaAll(1, {ctp, boiler, ctp});
        for (int id : {ctp, boiler})
            rowsOneByOne.insert(id, backend.UchProkladka(1, id));
        nets = backend.IstochnikiAll({ctp, boiler}, 1);
        for (int id : {ctp, boiler})
            netsOneByOne.insert(id, backend.Istochniki(id, 1));
    } catch (...) {
        DM = was;
        throw;
    }
    DM = was;
    ASSERT_EQ(nets.size(), 2);
    // One record comes with the demo network and one was inserted above.
    EXPECT_EQ(nets.value(ctp).size(), 2);
    for (int id : {ctp, boiler}) {
        const QVector<TTPSvNetRow> all = nets.value(id), one = netsOneByOne.value(id);
        ASSERT_EQ(all.size(), one.size()) << id;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const TTPSvNetRow &a = all[i], &b = one[i];
            EXPECT_EQ(std::tuple(a.TipSetei, a.NaznCap, a.BaseNazn, a.KolChasov), std::tuple(b.TipSetei, b.NaznCap, b.BaseNazn, b.KolChasov));
        }
    }
    EXPECT_TRUE(viewer->Call(QStringLiteral("IstochnikiList"), {1, QStringLiteral("%1,%2").arg(boiler).arg(pipe)}).fault);
    ASSERT_EQ(rows.size(), 2);
    ASSERT_FALSE(rowsOneByOne.value(boiler).isEmpty());
    // Every field of every row, each source's rows in their own list; with a source listed twice
    // each list is its source's rows in order, whole, as often as the server answers them.
    const auto fields = [](const TTPSvUchRow &r) {
        const auto end = [](const TTPSvUchEnd &e) { return std::tuple(e.Tip, e.Cod, e.ShortCap, e.Number, e.Block, e.Structure, e.AbonNumber); };
        return std::tuple(std::tuple(r.Id, r.Cod, r.Prin, r.UchType, r.Prokladka, r.KoefNormPoteriP, r.NormTeploPoteriP, r.KoefNormPoteriO,
                                     r.NormTeploPoteriO, r.IsPipeP, r.IsPipeO, r.DiamP, r.DiamO, r.DlinaP, r.DlinaO, r.RashodP, r.RashodO),
                          std::tuple(r.IspDiam, r.UDiamP, r.UDiamO, r.SysVolume, end(r.NU), end(r.KU), r.UsedChasi, r.TeploPoteriP, r.TeploPoteriO,
                                     r.NormUtechP, r.NormUtechO, r.NormUtechTP, r.NormUtechTO, r.SysUtech, r.SysUtechT),
                          std::tuple(r.PrinCap, r.DataVvoda, r.KolChasov));
    };
    for (int id : {ctp, boiler}) {
        const QVector<TTPSvUchRow> one = rowsOneByOne.value(id), all = rows.value(id), twice = rowsTwice.value(id);
        ASSERT_EQ(all.size(), one.size()) << id;
        for (qsizetype i = 0; i < one.size(); ++i)
            EXPECT_TRUE(fields(all[i]) == fields(one[i])) << id << " row " << i;
        if (one.isEmpty()) {
            EXPECT_TRUE(twice.isEmpty()) << id;
            continue;
        }
        ASSERT_FALSE(twice.isEmpty()) << id;
        // The rows of a source listed twice may come once or several times over, but only as whole
        // copies. With 3 rows of its own and 6 answered, row 4 is compared with row 4 % 3 = 1.
        ASSERT_EQ(twice.size() % one.size(), 0) << id;
        for (qsizetype i = 0; i < twice.size(); ++i)
            EXPECT_TRUE(fields(twice[i]) == fields(one[i % one.size()])) << id << " row " << i;
    }
}

// The ends of the sections that the read of several sources keeps per object follow every change
// of what the rows show of them, whoever writes it: after each, one new read of the ends, and the
// rows equal the source's own read (which joins the ends each time).
TEST_F(NormLosses, TheKeptEndsOfTheSectionsFollowEveryChangeOfWhatTheRowsShowOfThem)
{
    // Reads the boiler house's sections in both forms and expects them equal. Only the form for
    // several sources works from the kept ends; the other joins them anew and so acts as the
    // reference. It returns the reference rows for the last check of the test.
    const auto same = [&] {
        auto all = SectionRowsBySource(*admin, {1, QString::number(boiler), 0, 11, 0}, 0);
        auto one = SectionRowsBySource(*admin, {1, boiler, 0, 10, 0}, boiler);
        EXPECT_GT(one[boiler].size(), 5u);
        EXPECT_EQ(all[boiler], one[boiler]);
        return one[boiler];
    };
    same();
    // Taken after a first reading has filled what is kept, so that the second one, with nothing
    // changed in between, must leave the counter as it is.
    const qint64 reads = SectionEndReads();
    same();
    EXPECT_EQ(SectionEndReads(), reads);
    // End nodes are gathered by absolute value, as the sign of Kusel or Nusel is not part of the
    // node's id. The consumers among them are a narrower set built on top of this one.
    const QString ends = QStringLiteral("(SELECT abs(Kusel) FROM Uchastki WHERE IdObject = 1 UNION SELECT abs(Nusel) FROM Uchastki WHERE IdObject = 1)");
    const QString consumers = QStringLiteral("(SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 1 AND Id IN %1)").arg(ends);
    // In the statements %1 stands for the end nodes and %2 for the consumers among them. The
    // changes are not undone, so each one works on the data the previous ones left; the change of
    // an end's type, for instance, adds a consumer that the last statement can meet.
    const struct
    {
        const char *name, *sql;
    } changes[] = {
        {"an end's name", "UPDATE Schem SET Cod = Cod || '-2' WHERE IdObject = 1 AND Id IN %1"},
        {"a consumer's address", "UPDATE Schem SET IdAddr = (SELECT MAX(Id) FROM Houses) WHERE IdObject = 1 AND Id IN %2"},
        {"a house's number", "UPDATE Houses SET Number = Number || 'а', Block = '2', Structure = '1'"},
        {"a street's short name", "UPDATE AddrObjs SET ShortCap = ShortCap || ' (новая)'"},
        {"a subscriber number", "UPDATE PotrInfo SET AbonNumber = 'А-' || Id WHERE IdObject = 1 AND Id IN %2"},
        {"a dependent system's volume", "INSERT OR REPLACE INTO ZavisimSource (IdObject, Id, Obem) SELECT 1, Id, 7.5 FROM %2"},
        {"a supply ventilation's load", "INSERT OR IGNORE INTO VentNVSource (IdObject, Id, Nagr) SELECT 1, Id, 0.4 FROM %2"},
        {"an exhaust ventilation's volume", "INSERT OR IGNORE INTO VentVVSource (IdObject, Id, Obem) SELECT 1, Id, 2.5 FROM %2"},
        {"an end's type", "UPDATE Schem SET Tip = 1 WHERE IdObject = 1 AND Id = (SELECT MAX(Id) FROM Schem WHERE IdObject = 1 AND Tip <> 1 AND Id IN %1)"},
        {"a section's end moved", "UPDATE Uchastki SET Kusel = (SELECT MAX(Id) FROM %2) WHERE IdObject = 1 AND Id = "
                                  "(SELECT MIN(Id) FROM Uchastki WHERE IdObject = 1 AND Kusel IN %2 AND Kusel <> (SELECT MAX(Id) FROM %2))"},
    };
    qint64 expected = reads;
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        // Plain replacement is used instead of arg because some statements have neither mark and
        // others repeat one. The text put in for %2 already has its own inner mark filled, so the
        // order of the two replacements does no harm.
        srv.Exec(QString::fromUtf8(c.sql).replace(QStringLiteral("%1"), ends).replace(QStringLiteral("%2"), consumers));
        same();
        // Exactly one more read per change: none would mean stale ends, and more would mean that
        // the kept ones are thrown away too often.
        EXPECT_EQ(SectionEndReads(), ++expected);
    }
    // The changed values reached the rows.
    const QStringList rows = [&] {
        QStringList out;
        for (const QStringList &r : same())
            out << r.join(QLatin1Char(';'));
        return out;
    }();
    for (const char *shown : {"AbonNumber_KU=А-", "Number_KU=", "Cod_NU="})
        EXPECT_TRUE(rows.join(QLatin1Char('\n')).contains(QString::fromUtf8(shown))) << shown;
}

// The calculator's reads of several sources at once answer every read as the read by itself
// does (network records, schedule, a dated period's schedule in force, volumes with a consumer
// filter, pipes of a list, drain water), for the admin and the viewer, and make no other server
// call but the schedule of the dated period; a list naming anything but a source of the object
// is refused; the session's providers stay as they were.
TEST_F(NormLosses, TheCalculatorsReadsOfSeveralSourcesAtOnceAnswerAsEachRead)
{
    const int ctp = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ЦТП-1'")).toInt();
    ASSERT_GT(ctp, 0);
    // The 5000 hours mark this record, so that its presence in the answers can be checked at the
    // end of the loop.
    srv.Exec(QStringLiteral("INSERT INTO IstokNetworks (IdObject, IdIstok, IdNetwork, TipSetei, KolChasov) VALUES (1, ?, 1, 99, 5000)"), {ctp});
    srv.Exec(QStringLiteral("UPDATE IstokParams SET Tvod_p = 95.5 WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1"), {boiler});
    // The period has no end date and began in 2000, so it is the one in force for the substation,
    // with 87.25 as its supply temperature. The boiler house gets 95.5 in its plain record
    // instead, so each way of finding a schedule has a number of its own to look for.
    srv.Exec(QStringLiteral("INSERT INTO IstokParamPeriods (IdObject, IdIstok, IdNetwork, IdPeriod, DateB, DateE, Tnvoz, Tvod_p, Tvod_o) "
                            "VALUES (1, ?, 1, 61000, '2000-01-01', NULL, -24, 87.25, 61)"),
             {ctp});
    const int pipe = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2 AND IdNetwork = 1")).toInt();
    const int prin = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Prin")).toInt();
    auto viewer = Viewer(srv);
    ASSERT_FALSE(viewer->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    // Everything a source and layer gives, as text.
    const auto image = [&](TTPSvAppBackend &b, int id, int layer, const QString &potrs, int mode, const QString &pipes) {
        QStringList out;
        // A read that throws becomes a line of text like any other, so a failure must show up in
        // both ways of reading at the same place. It also lets the remaining reads go on.
        const auto guarded = [&out](const char *what, const std::function<QString()> &read) {
            try {
                out << QString::fromLatin1(what) + QLatin1Char(' ') + read();
            } catch (const std::exception &) {
                out << QString::fromLatin1(what) + QStringLiteral(" failed");
            }
        };
        guarded("net", [&] {
            QStringList t;
            for (const TTPSvNetRow &r : b.Istochniki(id, layer))
                t << QStringLiteral("%1/%2/%3/%4").arg(r.TipSetei).arg(r.NaznCap).arg(r.BaseNazn).arg(r.KolChasov);
            return t.join(QLatin1Char(';'));
        });
        guarded("grafik", [&] {
            const TTPSvGrafikRow g = b.IstokNetworkParams(id, layer);
            return QStringLiteral("%1 %2 %3 %4 %5").arg(g.TextP, g.TextO).arg(g.Tvod_p, 0, 'g', 17).arg(g.Tvod_o, 0, 'g', 17).arg(g.Tnvoz, 0, 'g', 17);
        });
        guarded("volumes", [&] {
            const auto v = b.CalcPotrObem(layer, id, potrs, mode);
            return v ? QStringLiteral("%1 %2 %3").arg(v->ZSO, 0, 'g', 17).arg(v->VNV, 0, 'g', 17).arg(v->VVV, 0, 'g', 17) : QStringLiteral("none");
        });
        guarded("stat", [&] {
            QStringList t;
            for (const TTPSvStatRow &r : b.Stat(layer, id, pipes))
                t << QStringLiteral("%1/%2/%3/%4/%5/%6/%7/%8").arg(r.Prin).arg(r.AllYear).arg(r.IsPipeP).arg(r.DiamP, 0, 'g', 17).arg(r.DlinaP, 0, 'g', 17)
                         .arg(r.IsPipeO).arg(r.DiamO, 0, 'g', 17).arg(r.DlinaO, 0, 'g', 17);
            return t.join(QLatin1Char(';'));
        });
        guarded("sarz", [&] { return QString::number(b.SARZ(layer, id), 'g', 17); });
        return out;
    };
    // The first case has no filters; the second restricts the volumes to one owner and the pipes
    // to one section. What is read ahead has to be asked for with the same filters as the reads
    // that follow.
    struct TCase
    {
        QString potrs;
        int mode;
        QString pipes;
    } cases[] = {{QString(), 0, QString()}, {QStringLiteral("P%1I").arg(prin), 1, QString::number(pipe)}};
    for (TestSession *s : {admin.get(), viewer.get()})
        for (const TCase &k : cases) {
            SCOPED_TRACE(k.potrs.toStdString());
            TDM *was = DM;
            DM = &s->dm;
            QStringList one, all;
            int calls = 0;
            try {
                TTPSvAppBackend backend;
                // The reference is gathered before anything is read ahead, so these reads go to
                // the server one by one: two sources by two layers, each with the five reads of
                // image.
                for (int id : {boiler, ctp})
                    for (int layer : {1, 2})
                        one << image(backend, id, layer, k.potrs, k.mode, k.pipes);
                // Adds up the server's own call counts for the five single reads and the combined
                // one. Only differences are used, since the counts also hold calls made before.
                const auto count = [&] {
                    int n = 0;
                    srv.Run([&n](ServerEngine &e) {
                        for (const char *m : {"Istochniki", "IstokNetworkParams", "CalcPotrObem", "Stat", "SARZ", "TeploPoteriIstoki"})
                            n += e.CallCount(QString::fromLatin1(m));
                    });
                    return n;
                };
                const int before = count();
                // From here until the reads are dropped, the same image calls are expected to be
                // answered from what this one call brought.
                backend.ReadAhead({boiler, ctp}, {1, 2}, k.potrs, k.mode, k.pipes);
                for (int id : {boiler, ctp})
                    for (int layer : {1, 2})
                        all << image(backend, id, layer, k.potrs, k.mode, k.pipes);
                calls = count() - before;
                backend.DropReadsAhead();
            } catch (...) {
                DM = was;
                throw;
            }
            DM = was;
            EXPECT_EQ(all, one);
            // One is the combined call and the other the schedule of the substation's dated
            // period. The five reads for four pairs of source and layer would otherwise mean
            // twenty calls.
            EXPECT_EQ(calls, 2);
            // Makes sure that the compared answers hold the prepared values and not just equal
            // blanks. Both decimal signs are accepted, as the schedule's texts may be written with
            // a comma.
            EXPECT_TRUE(one.filter(QStringLiteral("95.5")).size() + one.filter(QStringLiteral("95,5")).size() > 0) << one.join('\n').toStdString();
            EXPECT_TRUE(one.filter(QStringLiteral("87.25")).size() + one.filter(QStringLiteral("87,25")).size() > 0) << one.join('\n').toStdString();
            EXPECT_FALSE(one.filter(QStringLiteral("/5000")).isEmpty()) << one.join('\n').toStdString();
        }
    // A list naming anything but a source of the object is refused; the providers stay.
    const auto request = [](const QString &sources) {
        return QStringLiteral("{\"Sources\":[%1],\"Networks\":[1],\"Potrs\":\"\",\"PotrMode\":0,\"Pipes\":\"\"}").arg(sources);
    };
    for (const QString &bad : {QStringLiteral("%1,%2").arg(boiler).arg(pipe), QStringLiteral("999999"), QStringLiteral("\"x\"")})
        EXPECT_TRUE(viewer->Call(QStringLiteral("TeploPoteriIstoki"), {request(bad)}).fault) << bad.toStdString();
    EXPECT_TRUE(viewer->Call(QStringLiteral("TeploPoteriIstoki"), {QStringLiteral("{")}).fault);
    TClientDataSet &ds = viewer->dm.cdsSpisok;
    ds.Close();
    ASSERT_FALSE(viewer->Call(QStringLiteral("Istochniki"), {-boiler, 1}).fault);
    // This call for the substation comes between the boiler house's Istochniki call and the
    // opening of its set. The set must still give one record with 8400 hours; the substation has
    // two, one of them with 5000.
    ASSERT_FALSE(viewer->Call(QStringLiteral("TeploPoteriIstoki"), {request(QString::number(ctp))}).fault);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("KolChasov").AsInteger(), 8400);
    ds.Close();
}

// The calculator's loss call with the sums' fields only answers and stores as the call with
// full rows, which stores each pass and reads it back: the caller's older rows, shared rows
// older and newer than the run, a selection, codes going on or stopping, a bad pass.
TEST_F(NormLosses, TheLossCallsSumsAnswerAndStoreAsEachPassStoredThenRead)
{
    const int ctp = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ЦТП-1'")).toInt();
    ASSERT_GT(ctp, 0);
    // The one moment the prepared stamps are counted from, in days as julianday gives them. It is
    // taken once, so both forms of a case start from identical rows and the stored rows can be
    // judged against it.
    const double now = srv.Scalar(QStringLiteral("SELECT julianday('now')")).toDouble();
    const QString some = srv.Scalar(QStringLiteral("SELECT group_concat(Id, ',') FROM Schem WHERE IdObject = 1 AND Tip = 2 AND IdNetwork = 1 AND Id % 2 = 0"))
                             .toString();
    ASSERT_FALSE(some.isEmpty());
    // Runs before each call, since a call leaves rows that would decide what the next one shows.
    // Only the caller's rows and the shared loss fields are reset.
    const auto prepare = [&] {
        srv.Exec(QStringLiteral("DELETE FROM UchNormPoteriUser"));
        srv.Exec(QStringLiteral("UPDATE UchPoteri SET NormTeploPoteriP = NULL, NormTeploPoteriO = NULL, NormStamp = NULL, UsedChasi = 0, ReqHours = NULL WHERE IdObject = 1"));
        // By rank: none of the caller's rows, an older one, one and shared rows older than the
        // run, one and shared rows newer than the run; some shared rows with their hours.
        const QString ranked = QStringLiteral("(SELECT Id FROM (SELECT Id, ROW_NUMBER() OVER (ORDER BY Id) - 1 AS n FROM Schem WHERE IdObject = 1 AND Tip = 2 "
                                              "AND IdNetwork = 1) WHERE n % 4 IN (%1))");
        // Sections are ranked by id and sorted by rank modulo 4, so that 0 gets no row of the
        // caller's and 1, 2 and 3 get one stamped a day before now. Rank 5, for example, has 5 % 4
        // = 1: an old row of its own and no shared one.
        srv.Exec(QStringLiteral("INSERT INTO UchNormPoteriUser (IdObject, IdUser, Id, NormTeploPoteriP, NormTeploPoteriO, TempP, TempO, Code, Stamp) "
                                "SELECT 1, 1, Id, 1.5, 2.5, 50, 40, 0, ?1 - 1 FROM Schem WHERE IdObject = 1 AND Id IN %1")
                     .arg(ranked.arg(QStringLiteral("1, 2, 3"))),
                 {now});
        // Remainder 2 gets a shared row half a day old, which is newer than the caller's prepared
        // row but older than what the run will store. UsedChasi is set to the truth of Id % 3 = 0,
        // so it is 1 for section 9 and 0 for section 10.
        srv.Exec(QStringLiteral("UPDATE UchPoteri SET NormTeploPoteriP = 7.25, NormTeploPoteriO = 3, NormStamp = ?1 - 0.5, UsedChasi = Id % 3 = 0, ReqHours = 24 "
                                "WHERE IdObject = 1 AND Id IN %1")
                     .arg(ranked.arg(QStringLiteral("2"))),
                 {now});
        // Remainder 3 gets a shared row stamped ten days ahead, so it stays newer than anything
        // the run stores and must show in the answer instead of the computed value.
        srv.Exec(QStringLiteral("UPDATE UchPoteri SET NormTeploPoteriP = 6.5, NormTeploPoteriO = 2, NormStamp = ?1 + 10, UsedChasi = Id % 3 = 0, ReqHours = 24 "
                                "WHERE IdObject = 1 AND Id IN %1")
                     .arg(ranked.arg(QStringLiteral("3"))),
                 {now});
    };
    // Both passes' kinds over the ranks.
    srv.Exec(QStringLiteral("UPDATE Uchastki SET UchType = 1 + (SELECT n / 4 % 2 FROM (SELECT Id AS i, ROW_NUMBER() OVER (ORDER BY Id) - 1 AS n FROM Schem "
                            "WHERE IdObject = 1 AND Tip = 2 AND IdNetwork = 1) WHERE i = Uchastki.Id) WHERE IdObject = 1 AND Id IN "
                            "(SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 2 AND IdNetwork = 1)"));
    const auto params = [](std::initializer_list<QString> texts) {
        QJsonArray a;
        for (const QString &t : texts)
            a.append(QJsonDocument::fromJson(t.toUtf8()).object());
        return a;
    };
    // The first list is one the call refuses, the second names the sections with even ids. Both
    // repeat the Pipes key that Request has already written, which is why they begin with a comma.
    const QString bad = QStringLiteral(",\"Pipes\":\"1,x\""), selection = QStringLiteral(",\"Pipes\":\"%1\"").arg(some);
    struct TCase
    {
        const char *name;
        bool stopAtCode;
        std::vector<std::pair<int, QJsonArray>> items;
    };
    // Each item is a source with its passes in order. The cases put a source twice, narrow it to a
    // selection or let a pass fail part way, since an item must see what the earlier ones stored.
    // The last two differ in stopAtCode: when set, a refused pass is an error of its item; when
    // not, it makes the whole call a fault.
    const std::vector<TCase> cases = {
        {"two passes, two sources, a source again", true,
         {{boiler, params({Request(90, 50), Request(80, 45)})}, {ctp, params({Request(90, 50), Request(80, 45)})}, {boiler, params({Request(70, 40)})}}},
        {"a selection", true, {{boiler, params({Request(90, 50, selection.toUtf8().constData()), Request(80, 45, selection.toUtf8().constData())})}}},
        {"a selection after the whole source", true,
         {{boiler, params({Request(90, 50), Request(80, 45)})}, {ctp, params({Request(85, 50)})}, {boiler, params({Request(70, 40, selection.toUtf8().constData())})}}},
        {"code 2 goes on", false, {{boiler, params({Request(90, 50), Request(70, 70)})}, {ctp, params({Request(85, 50)})}}},
        {"code 2 stops the source", true, {{boiler, params({Request(90, 50), Request(70, 70)})}, {boiler, params({Request(90, 50)})}, {ctp, params({Request(85, 50)})}}},
        {"a bad second pass", true, {{boiler, params({Request(90, 50), Request(80, 45, bad.toUtf8().constData())})}, {ctp, params({Request(90, 50)})}}},
        {"a bad second pass fails the call", false, {{ctp, params({Request(90, 50)})}, {boiler, params({Request(90, 50), Request(80, 45, bad.toUtf8().constData())})}}},
    };
    // The answer (LossAnswer) and the stored rows but their stamps.
    const auto run = [&](const TCase &c, bool sumsOnly) {
        prepare();
        QJsonArray items;
        for (const auto &[id, p] : c.items)
            items.append(QJsonObject{{QStringLiteral("IdIstok"), id}, {QStringLiteral("IdNetwork"), 1}, {QStringLiteral("Params"), p}});
        const QString request = QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("StopAtCode"), c.stopAtCode}, {QStringLiteral("SumsOnly"), sumsOnly}, {QStringLiteral("Items"), items}})
                .toJson(QJsonDocument::Compact));
        const auto [answer, rows] = LossAnswer(request, sumsOnly);
        // Rows of all users go into one text in a fixed order. quote keeps NULL apart from other
        // values. The stamps themselves differ between two runs, so only whether a row was written
        // after the common moment is compared, as 1 or 0.
        const QString stored = srv.Scalar(QStringLiteral("SELECT group_concat(x, ';') FROM (SELECT IdUser || ':' || Id || ':' || quote(NormTeploPoteriP) || ':' || "
                                                         "quote(NormTeploPoteriO) || ':' || quote(TempP) || ':' || quote(TempO) || ':' || Code || ':' || "
                                                         "(Stamp > ?1) AS x FROM UchNormPoteriUser ORDER BY IdUser, Id)"),
                                          {now})
                                   .toString();
        return std::tuple(answer, stored, rows);
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [fullAnswer, fullStored, fullRows] = run(c, false);
        const auto [sumsAnswer, sumsStored, sumsRows] = run(c, true);
        EXPECT_EQ(sumsAnswer, fullAnswer);
        EXPECT_EQ(sumsStored, fullStored);
        EXPECT_EQ(sumsRows, fullRows);
        // This case answers with a fault and so has no rows. In the others more than five rows
        // must have come, or equality would mean little.
        if (std::string(c.name) != "a bad second pass fails the call")
            EXPECT_GT(fullRows, 5) << fullAnswer.toStdString();
    }
}

// The network a loss call reads stays read while only loss rows, results and cards' other fields
// are written, by the calls of any session or by another connection; a change of the network's
// tables by another connection or by another process is read once more, and shows.
TEST_F(NormLosses, TheLossRowsACalculationWritesKeepItsNetworkRead)
{
    auto viewer = Viewer(srv);
    ASSERT_FALSE(viewer->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    // The first calculation reads the network, so the counter taken after it stands for a network
    // that is already kept.
    const std::set<int> all = CalcSections(*admin);
    ASSERT_GT(all.size(), 5u);
    const qint64 reads = HeatNetReads();
    // The sessions take turns, and each run deletes and stores loss rows. Both are served from the
    // same read network, which is therefore not tied to one session.
    for (TestSession *s : {admin.get(), viewer.get(), admin.get()})
        EXPECT_EQ(CalcSections(*s), all);
    srv.Exec(QStringLiteral("UPDATE UchPoteri SET KoefNormPoteriP = 1.2 WHERE IdObject = 1"));
    // Cod and, on the next statement, ProklType and IsPipeP are written with the values they had,
    // while XMin really changes. Naming a column in an update must not be enough to have the
    // network read again.
    srv.Exec(QStringLiteral("UPDATE Schem SET XMin = XMin + 1, Cod = Cod WHERE IdObject = 1"));
    srv.Exec(QStringLiteral("UPDATE UchInfo SET ProklType = ProklType, IsPipeP = IsPipeP WHERE IdObject = 1"));
    EXPECT_EQ(CalcSections(*viewer), all);
    EXPECT_EQ(HeatNetReads(), reads);
    // A section's length changed by another connection: read again once for both sessions.
    const int pipe = *all.begin();
    // A longer section does not change which sections are reached, so the sets stay equal and only
    // the counter tells that the network was read again. One read serves both sessions.
    srv.Exec(QStringLiteral("UPDATE Uchastki SET Dlina = IFNULL(Dlina, 0) + 1 WHERE IdObject = 1 AND Id = ?"), {pipe});
    EXPECT_EQ(CalcSections(*admin), all);
    EXPECT_EQ(CalcSections(*viewer), all);
    EXPECT_EQ(HeatNetReads(), reads + 1);
    // Both lines of the section taken out by another process.
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    // A process of its own writes to the database file, so nothing inside the server takes part in
    // the change; it has to be noticed from the database.
    const auto py = RunExternalToolFull(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), QStringLiteral(R"(
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("UPDATE UchInfo SET IsPipeP = 0, IsPipeO = 0 WHERE IdObject = 1 AND Id = ?", (int(sys.argv[2]),))
db.commit()
)"), srv.DatabasePath(), QString::number(pipe)});
    ASSERT_TRUE(py.has_value());
    ASSERT_EQ(py->ExitCode, 0) << py->Err.toStdString();
    const std::set<int> without = CalcSections(*viewer);
    EXPECT_FALSE(without.count(pipe));
    // Sections beyond the one taken out may drop out with it, so the result is checked to be a
    // part of the former set and no exact set is expected. Both sets are sorted, as std::includes
    // requires.
    EXPECT_TRUE(std::includes(all.begin(), all.end(), without.begin(), without.end()));
    EXPECT_EQ(HeatNetReads(), reads + 2);
}

// A loss call that computes what the caller's rows hold leaves them as they are; it writes a row
// again where its values change, or where a shared row became newer than it (the caller's values
// then show again): UchProkladka answers what a call writing every row would leave.
TEST_F(NormLosses, ALossCallWritesTheCallersRowsOnlyWhereTheirValuesOrTheirPrecedenceChange)
{
    const auto call = [&](double tp) {
        const auto o = admin->Call(QStringLiteral("CalcUchTeploPoteri"),
                                   {0, 0, 0, QString(),
                                    QStringLiteral("{\"StopAtCode\":true,\"SumsOnly\":true,\"Items\":[{\"IdIstok\":%1,\"IdNetwork\":1,\"Params\":[%2]}]}")
                                        .arg(boiler)
                                        .arg(Request(tp, 50)),
                                    11});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
    };
    // Seventeen digits keep each stamp exact through the text, so two readings of an untouched row
    // are equal and a difference means that the row was written.
    const auto stamps = [&] {
        std::map<int, double> out;
        for (const QString &r : srv.Scalar(QStringLiteral("SELECT group_concat(Id || ':' || printf('%.17g', Stamp), ';') FROM UchNormPoteriUser"))
                                    .toString()
                                    .split(u';', Qt::SkipEmptyParts))
            out[r.section(u':', 0, 0).toInt()] = r.section(u':', 1).toDouble();
        return out;
    };
    // Counts rows that are new or whose stamp changed. A row that has vanished is not counted.
    const auto rewritten = [&](const std::map<int, double> &before) {
        int n = 0;
        for (const auto &[id, stamp] : stamps())
            n += before.count(id) == 0 || before.at(id) != stamp;
        return n;
    };
    // Stamps are the server's clock in whole milliseconds: a call meant to stamp later waits for it
    // to pass the stamps there are.
    const auto clockPast = [&](const std::map<int, double> &Stamps) {
        double last = 0;
        for (const auto &[id, stamp] : Stamps)
            last = std::max(last, stamp);
        // Waits by asking the database's clock again and again. Usually this is a matter of a
        // millisecond: a row rewritten within the same one would keep its stamp and look untouched
        // to rewritten.
        while (srv.Scalar(QStringLiteral("SELECT julianday('now')")).toDouble() <= last) {
        }
    };
    srv.Exec(QStringLiteral("DELETE FROM UchNormPoteriUser"));
    call(90);
    const std::map<int, double> first = stamps();
    const auto own = Rows(*admin);
    ASSERT_GT(first.size(), 5u);
    ASSERT_TRUE(own.count(first.begin()->first));
    call(90);
    // The same temperatures give the same values, so not a single stamp may move.
    EXPECT_EQ(rewritten(first), 0);
    EXPECT_EQ(Rows(*admin), own);
    // A shared row newer than the caller's one, older than the next call.
    const int pipe = first.begin()->first;
    clockPast(first);
    // The shared stamp is set half way between the caller's row and the present: with the two 10
    // ms apart it lies 5 ms after the first. It is newer than the caller's row, so 777 and 555
    // show, and older than the next call, whose values can then show again.
    srv.Exec(QStringLiteral("UPDATE UchPoteri SET NormTeploPoteriP = 777, NormTeploPoteriO = 555, UsedChasi = 0, "
                            "NormStamp = ((SELECT Stamp FROM UchNormPoteriUser WHERE IdObject = 1 AND Id = ?1) + julianday('now')) / 2 "
                            "WHERE IdObject = 1 AND Id = ?1"),
             {pipe});
    EXPECT_EQ(Rows(*admin).at(pipe), std::pair(777.0, 555.0));
    call(90);
    // Only the section with the newer shared row is written again, although its computed values
    // are the ones its row already held.
    EXPECT_EQ(rewritten(first), 1);
    EXPECT_EQ(Rows(*admin), own);
    // Other temperatures: every row anew.
    const std::map<int, double> before = stamps();
    clockPast(before);
    call(95);
    // A supply of 95 instead of 90 changes the values, so each row gets a new stamp. Waiting for
    // the clock beforehand is what makes all of them countable.
    EXPECT_EQ(rewritten(before), int(before.size()));
    EXPECT_NE(Rows(*admin), own);
}

// The section rows a loss call keeps of a network are read once while the calls write only their
// own loss rows, and once more after a change of anything they read by another connection: the
// sums' answer stays the answer of the full rows, read from the tables.
TEST_F(NormLosses, TheKeptSectionRowsOfANetworkFollowEveryChangeOfWhatTheyRead)
{
    // Sends the same two passes in either form. The same flag goes into the request and to
    // LossAnswer, which must know how to decode what comes back.
    const auto call = [&](bool sumsOnly) {
        return LossAnswer(QStringLiteral("{\"StopAtCode\":true,\"SumsOnly\":%1,\"Items\":[{\"IdIstok\":%2,\"IdNetwork\":1,\"Params\":[%3,%4]}]}")
                              .arg(sumsOnly ? QStringLiteral("true") : QStringLiteral("false"))
                              .arg(boiler)
                              .arg(Request(90, 50), Request(80, 45)),
                          sumsOnly);
    };
    const auto same = [&] {
        // The short form runs first, on what is kept, and the full form after it as the reference.
        // Comparing the pairs compares the text of the answers and the number of rows.
        const auto sums = call(true);
        EXPECT_GT(sums.second, 5) << sums.first.toStdString();
        EXPECT_EQ(sums, call(false));
    };
    same();
    const qint64 reads = LossSectionTableReads();
    same();
    EXPECT_EQ(LossSectionTableReads(), reads);
    const QString sections = QStringLiteral("(SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 2 AND IdNetwork = 1)");
    // Each statement touches something the losses are computed from: the section's records, or the
    // catalogues of diameters, insulation and network types. They are not undone, so their effects
    // add up from one to the next.
    const struct
    {
        const char *name, *sql;
    } changes[] = {
        {"a coefficient", "UPDATE UchPoteri SET KoefNormPoteriP = 1.3 WHERE IdObject = 1 AND Id IN %1"},
        {"a fittings share", "UPDATE UchPoteri SET P_Armatura = 0.45 WHERE IdObject = 1 AND Id IN %1"},
        {"the laying", "UPDATE UchInfo SET ProklType = CASE ProklType WHEN 1 THEN 2 ELSE 1 END WHERE IdObject = 1 AND Id IN %1"},
        {"the mode", "UPDATE Uchastki SET UchType = CASE IFNULL(UchType, 0) WHEN 2 THEN 1 ELSE 2 END WHERE IdObject = 1 AND Id IN %1"},
        {"the laying year", "UPDATE Uchastki SET DataVvoda = '1950-06-01' WHERE IdObject = 1 AND Id IN %1"},
        {"the supply line's length", "UPDATE Uchastki SET DlinaP = 123.5 WHERE IdObject = 1 AND Id IN %1"},
        {"the owner", "UPDATE UchInfo SET IdPrin = 7 WHERE IdObject = 1 AND Id IN %1"},
        {"a diameter record", "UPDATE Diametrs SET DiamU = DiamU + 25"},
        {"an insulation", "UPDATE Isolations SET Koef = Koef * 2"},
        {"the network type's ground", "UPDATE NetworkTypes SET TempGrunt = IFNULL(TempGrunt, 0) + 3"},
        {"a section's loss card row deleted", "DELETE FROM UchPoteri WHERE IdObject = 1 AND Id = (SELECT MAX(Id) FROM %1)"},
        // Last: from here the shared values stand for the computed ones.
        {"shared losses newer than the run", "UPDATE UchPoteri SET NormTeploPoteriP = 9.5, NormStamp = julianday('now') + 10 WHERE IdObject = 1 AND Id IN %1"},
    };
    qint64 expected = reads;
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        const QString sql = QString::fromUtf8(c.sql);
        // Statements on catalogues have no mark for the sections. Calling arg on such a text would
        // only give a warning, so it is left out there.
        srv.Exec(sql.contains(QStringLiteral("%1")) ? sql.arg(sections) : sql);
        same();
        // One more read per change, even though same makes two loss calls with two passes each.
        EXPECT_EQ(LossSectionTableReads(), ++expected);
    }
}

// A section changed through its card between two loss calls: the second call walks the changed
// network, and the change undone through the card brings the sections back.
TEST_F(NormLosses, ASectionsCardChangeShowsInTheNextLossCall)
{
    const std::set<int> all = CalcSections(*admin);
    ASSERT_GT(all.size(), 5u);
    // A section with sections beyond it.
    const int pipe = srv.Scalar(QStringLiteral("SELECT MIN(u.Id) FROM Uchastki u JOIN Uchastki n ON n.IdObject = u.IdObject AND ABS(n.Nusel) = ABS(u.Kusel) "
                                               "WHERE u.IdObject = 1 AND u.Id IN (%1) AND n.Id IN (%1)")
                                    .arg([&] {
                                        QStringList ids;
                                        for (int id : all)
                                            ids << QString::number(id);
                                        return ids.join(u',');
                                    }()))
                         .toInt();
    ASSERT_GT(pipe, 0);
    // Two ways to break the network at a section, each in another table of the card: a section
    // without lines, or one that leads nowhere.
    const struct
    {
        const char *name;
        const char *table;  // the card's row: its section or its line row
        std::vector<std::pair<const char *, int>> fields;
    } cases[] = {{"both lines taken out", "UchInfo", {{"IsPipeP", 0}, {"IsPipeO", 0}}}, {"the end node cleared", "Uchastki", {{"Kusel", 0}}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet &ds = QByteArray(c.table) == "UchInfo" ? admin->dm.cdsUchInfo : admin->dm.cdsUchastki;
        // Makes the change the way a user's card does: load the section's card, edit the one row
        // and send the update back. Both sets are closed first, as the call serves both tables. An
        // assertion failing in here leaves only this lambda, not the test.
        const auto edit = [&](const std::vector<std::pair<const char *, int>> &fields) {
            admin->dm.cdsUchastki.Close();
            admin->dm.cdsUchInfo.Close();
            const auto o = admin->Call(QStringLiteral("Passport"), {pipe, 1, 1, 2});
            ASSERT_FALSE(o.fault) << o.text.toStdString();
            ds.Open();
            ASSERT_EQ(ds.RecordCount(), 1);
            ds.Edit();
            for (const auto &[name, value] : fields)
                ds.FieldByName(name).SetAsInteger(value);
            ds.Post();
            // The result is the number of rows that could not be written, so 0 means that the
            // change has arrived.
            EXPECT_EQ(ds.ApplyUpdates(-1), 0);
        };
        // The values are read from the table before the first edit, so that the second edit can
        // put back what was there and not some assumed default.
        std::vector<std::pair<const char *, int>> was;
        for (const auto &[name, value] : c.fields)
            was.emplace_back(name, srv.Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(name), QLatin1String(c.table)),
                                              {pipe})
                                       .toInt());
        edit(c.fields);
        const std::set<int> changed = CalcSections(*admin);
        EXPECT_FALSE(changed.count(pipe));
        // At least two sections must be missing, the changed one and one beyond it: of 20 sections
        // no more than 18 may be left.
        EXPECT_LT(changed.size() + 1, all.size());
        EXPECT_TRUE(std::includes(all.begin(), all.end(), changed.begin(), changed.end()));
        edit(was);
        EXPECT_EQ(CalcSections(*admin), all);
    }
}

TEST_F(NormLosses, AConsumersFullFlowIsTheCallersLastResult)
{
    const int potr = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 1")).toInt();
    // A refused call gives no value at all, while a consumer without a result gives 0. The
    // optional keeps the two apart, and the checks at the end depend on that.
    const auto flow = [&](TestSession &s, int object, int id) -> std::optional<double> {
        TClientDataSet &ds = s.dm.cdsSpisok;
        ds.Close();
        if (s.Call(QStringLiteral("GetFullPotrRashod"), {object, 0, id}).fault)
            return std::nullopt;
        ds.Open();
        const double v = ds.Fields(0).AsFloat();
        ds.Close();
        return v;
    };
    srv.Exec(QStringLiteral("DELETE FROM RezPotr WHERE IdObject = 1 AND Id = ?"), {potr});
    EXPECT_EQ(flow(*admin, 1, potr), 0.0);
    // The row is stored for user 1, which is the admin's, so the viewer's read below must not find
    // it.
    srv.Exec(QStringLiteral("INSERT INTO RezPotr (IdObject, IdUser, Id, G) VALUES (1, 1, ?, 12.5)"), {potr});
    EXPECT_EQ(flow(*admin, 1, potr), 12.5);
    auto viewer = Viewer(srv);
    ASSERT_FALSE(viewer->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    EXPECT_EQ(flow(*viewer, 1, potr), 0.0);  // the viewer has no results of its own
    EXPECT_FALSE(flow(*admin, 1, boiler).has_value());  // not a consumer
    EXPECT_FALSE(flow(*admin, 2, potr).has_value());    // another object
}

} // namespace

// The commissioning date that picks a section's table, read from every form it may be stored
// in, is the date the stored value reads as (QVariant's date and time of it), the other fields
// of the section unchanged.
TEST_F(NormLosses, ASectionsCommissioningDateIsTheDateItsStoredValueReadsAs)
{
    const int pipe = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2 AND IdNetwork = 1")).toInt();
    ASSERT_GT(pipe, 0);
    // The list mixes proper dates with and without a time, days, hours and minutes out of the
    // usual range, single digits, words, plain numbers and a null. The commissioning date is read
    // from each of them without the column's type helping.
    const QVariant stored[] = {QStringLiteral("1990-06-01T00:00:00.000"), QStringLiteral("1990-06-01"), QStringLiteral("2004-02-29T23:59:59.999"),
                               QStringLiteral("2003-02-29T00:00:00.000"), QStringLiteral("1990-06-01T24:00:00.000"),
                               QStringLiteral("1990-06-01T12:60:00.000"), QStringLiteral("1990-06-01 12:00:00"), QStringLiteral("1990-6-1"),
                               QStringLiteral("0000-01-01"), QStringLiteral("abc"), QStringLiteral(""), 2450000.5, 1990, QVariant()};
    std::optional<TLossSectionRow> first;
    for (const QVariant &v : stored) {
        srv.Exec(QStringLiteral("UPDATE Uchastki SET DataVvoda = ? WHERE IdObject = 1 AND Id = ?"), {v, pipe});
        std::vector<TLossSectionRow> rows;
        srv.Run([&](ServerEngine &e) { rows = ReadLossSections(e.Db(), 1, pipe, 0); });
        ASSERT_EQ(rows.size(), 1u) << v.toString().toStdString();
        // The expected date is worked out by Qt from the very value that was stored. For a text
        // such as abc the conversion gives an invalid date, and the section must then have an
        // invalid one too.
        const QDate expected = v.isNull() ? QDate() : v.toDateTime().date();
        EXPECT_EQ(rows[0].vvod, expected) << v.toString().toStdString();
        // The first reading is the pattern for the later ones: only the date changes between them,
        // so laying, length, diameter and type must stay the same however odd the stored date is.
        if (!first)
            first = rows[0];
        EXPECT_EQ(rows[0].s.laying, first->s.laying);
        EXPECT_EQ(rows[0].s.line[0].L, first->s.line[0].L);
        EXPECT_EQ(rows[0].s.line[1].diamU, first->s.line[1].diamU);
        EXPECT_EQ(rows[0].uchType, first->uchType);
    }
}
