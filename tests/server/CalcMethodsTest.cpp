// The heating calculation of the stand-in server on the demo network: results equal to an
// independent python3 (numpy) recomputation from the database, its four stages reported as it
// goes, the viewer's own rows only, a failed run keeping the old rows; the data check's findings
// and the sources a network feeds; the generated network joined and calculated.
#include "ExternalTool.h"
#include "ServerTestKit.h"
#include "SchemDemoData.h"
#include "methods/CalcResultModes.h"
#include "platform/ClientDataSet.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Drives calculation and data-check calls through client sessions on a seeded server and compares
// return codes, messages and stored rows with what the database should hold. Each test gets its
// own server and admin session; SetUp saves that user's parameters and registers a callback
// handler that turns the server's reports into plain strings. Calc starts a heating run and
// returns its code, while Rows condenses a user's stored flows into one string, so that
// "unchanged" is a string comparison. Tests edit input tables by SQL between calls. Numeric
// agreement is judged by python scripts, and those parts are skipped where python3 is absent.
struct CalcMethod : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    // Declared after srv because its initializer uses the server; members are destroyed in reverse
    // order, so the session also goes before the server does.
    std::unique_ptr<TestSession> admin = Admin(srv);
    // The three lists grow over all runs of a test and are shared by every session passed to
    // Listen. A test that compares a whole list, or looks at its first entry, has to clear it
    // before the run in question.
    QStringList progress;  // "msg|dop|more" of each progress report
    QStringList stages;    // "id|caption|dop|mode"
    QStringList lines;     // message lines sent by the server

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test calculates for a
        // user whose parameters were not saved. A test that opens a viewer session repeats this
        // call for that user.
        ASSERT_FALSE(admin->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
        Listen(*admin);
    }
    void Listen(TestSession &s)
    {
        s.dm.SConnection1.SetCallbackHandler([this](const vlproto::CallbackMsg &m) {
            // A message with fewer arguments gives empty parts instead of an index out of range,
            // and the joined string keeps its separators: a progress report with just "a" and "5"
            // is stored as "a|5|".
            const auto text = [&](int i) { return i < m.args.size() ? m.args[i].toString() : QString(); };
            if (m.operation == 1)
                progress << text(0) + QLatin1Char('|') + text(1) + QLatin1Char('|') + text(2);
            else if (m.operation == 7)
                stages << text(0) + QLatin1Char('|') + text(1) + QLatin1Char('|') + text(2) + QLatin1Char('|') + text(3);
            else if (m.operation == 3)
                lines << text(0);
            // Every operation is answered with its own id and unchanged arguments, including those
            // that none of the branches above records.
            vlproto::CallbackResultMsg r;
            r.id = m.id;
            r.args = m.args;
            return r;
        });
        // Registered after the handler is in place, so a callback the server sends straight after
        // this call already finds it.
        s.dm.AppServer(QStringLiteral("SetCallback"), {"IClient"});
    }
    // The codes are Cyrillic literals in this source, hence fromUtf8 before binding. A null result
    // reads as 0.
    int IdOf(const char *Cod) { return srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(Cod)}).toInt(); }
    // Returns the run's own code, where 0 is success; a fault is something else, the call itself
    // failing. For -10 the options read "Temp=-10, Ras_Tochnost=0.001, Dol_Poter=20". EXPECT is
    // used because gtest's ASSERT macros return without a value and do not compile in a function
    // returning int.
    int Calc(TestSession &s, double temp)
    {
        const auto o = s.Call(QStringLiteral("DoRaschetTeploSet"),
                              {IdOf("Котельная №1"), 1, 1, QStringLiteral("Temp=%1, Ras_Tochnost=0.001, Dol_Poter=20").arg(temp), QString()});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        return o.result.toInt();
    }
    // One "Id:RashodP:RashodO" part per row in Id order, so two calls can be compared directly. In
    // SQLite a null flow makes the whole part null and group_concat leaves it out; a user without
    // rows gives an empty string.
    QString Rows(int user)
    {
        return srv.Scalar(QStringLiteral("SELECT group_concat(Id || ':' || RashodP || ':' || RashodO, ',') FROM (SELECT * FROM RezUch "
                                         "WHERE IdObject = 1 AND IdUser = ? ORDER BY Id)"),
                          {user})
            .toString();
    }
};

} // namespace

TEST_F(CalcMethod, HeatingResultsAgreeWithPythonRecomputation)
{
    ASSERT_EQ(Calc(*admin, -10), 0) << lines.join(QLatin1Char('|')).toStdString();
    // Four stages in order, each done; the window closed at the end.
    QStringList captions;
    // A stage report can come with an empty caption, such as one starting "4||"; section 1 is then
    // empty and the report is left out, so only the named stages are compared, in the order they
    // arrived.
    for (const QString &s : stages)
        if (!s.section(QLatin1Char('|'), 1, 1).isEmpty())
            captions << s.section(QLatin1Char('|'), 1, 1);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Чтение исходных данных"), QStringLiteral("Гидравлический расчет"),
                                     QStringLiteral("Тепловой расчет"), QStringLiteral("Запись результатов")}));
    // Guards the last() below, which needs a non-empty list. The third part of a progress report
    // must be false at the end, which is what closes the window.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(progress.last().endsWith(QLatin1String("|false"))) << progress.last().toStdString();
    EXPECT_TRUE(stages.first().startsWith(QStringLiteral("1|Чтение исходных данных|"))) << stages.join(QLatin1Char(',')).toStdString();
    // Placed after the checks that need only the server, so these still count on a machine without
    // python3.
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    // The temperature given to the script must be the one given to Calc above: the script
    // recomputes from the database and compares with the rows stored for that run.
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral(VELMOR_FIXTURES "/calc/heat_check.py"), srv.DatabasePath(), QStringLiteral("1"),
                                         QString::number(IdOf("Котельная №1")), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("-10")});
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
    const QJsonObject r = QJsonDocument::fromJson(py->Out.toUtf8()).object();
    // Output that is not JSON gives an empty object whose numbers all read as 0, so the count of 3
    // fails here before the upper bounds below, which a 0 would satisfy.
    EXPECT_EQ(r["consumers"].toInt(), 3) << py->Out.toStdString();
    EXPECT_GE(r["pipes"].toInt(), 9);
    EXPECT_EQ(r["missing"].toInt(), 0);
    EXPECT_LT(r["flow"].toDouble(), 0.01) << py->Out.toStdString();
    EXPECT_LT(r["head"].toDouble(), 0.01);
    EXPECT_LT(r["G"].toDouble(), 2e-3);
    EXPECT_LT(r["koef"].toDouble(), 1e-3);
}

TEST_F(CalcMethod, ViewerStoresOnlyItsOwnRowsAndAFailedRunKeepsThem)
{
    // User 1 is the admin and user 2 the viewer. Whatever the admin has stored at this point must
    // be the same string after the viewer's run.
    const QString adminBefore = Rows(1);
    auto viewer = Viewer(srv);
    ASSERT_FALSE(viewer->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    Listen(*viewer);
    ASSERT_EQ(Calc(*viewer, -15), 0);
    EXPECT_EQ(Rows(1), adminBefore);
    const QString viewerRows = Rows(2);
    // The viewer's run was made at -15 and must have left rows of its own; they are the reference
    // for the three failing runs below.
    EXPECT_NE(viewerRows, adminBefore);
    // Without heads the run fails with a line and the rows stay.
    srv.Exec(QStringLiteral("DELETE FROM IstokNapor WHERE IdObject = 1"));
    // The handler appends to the same list on every run, and the check below compares the whole
    // list with a single line.
    lines.clear();
    EXPECT_EQ(Calc(*viewer, -5), 3);
    EXPECT_EQ(Rows(2), viewerRows);
    EXPECT_EQ(lines, QStringList{QStringLiteral("Для источника не заданы напоры в подающем и обратном трубопроводах")});
    // Without a schedule: code 1; a schedule the formulas cannot serve: code 2.
    srv.Exec(QStringLiteral("UPDATE IstokParams SET Tvod_p = NULL WHERE IdObject = 1"));
    // The heads deleted above are still missing, which by itself gives 3. Getting 1 shows that the
    // missing schedule is found before the missing heads.
    EXPECT_EQ(Calc(*viewer, -5), 1);
    srv.Exec(QStringLiteral("UPDATE IstokParams SET Tvod_p = 150 WHERE IdObject = 1"));
    // With Tvod_p back at 150 only the outdoor temperature of 25 is out of reach for the schedule.
    // The code is 2 although the heads are still missing, so this too is decided before them.
    EXPECT_EQ(Calc(*viewer, 25), 2);
    EXPECT_EQ(Rows(2), viewerRows);
}

TEST_F(CalcMethod, DataCheckFindsWhatStopsTheCalculation)
{
    const int boiler = IdOf("Котельная №1");
    TClientDataSet &ds = admin->dm.cdsDop;
    // Runs the check and reads its findings through cdsDop as "type:id:message". The dataset is
    // closed first so that Open fetches the findings of this call and not those of the previous
    // one.
    const auto check = [&]() {
        ds.Close();
        const auto o = admin->Call(QStringLiteral("FindDataErrors"), {boiler, 1, 0, QStringLiteral("{\"CheckDiams\":true}")});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        QStringList rows;
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            rows << QStringLiteral("%1:%2:%3").arg(ds.FieldByName("ErrObjType").AsInteger()).arg(ds.FieldByName("ErrIdObj").AsInteger()).arg(ds.FieldByName("Msg").AsString());
        ds.Close();
        // The call's own result has to agree with the dataset: true exactly when there is at least
        // one finding.
        EXPECT_EQ(o.result.toBool(), !rows.isEmpty());
        return rows;
    };
    // The untouched demo has no findings, so the three found later can be put down to the three
    // edits that follow.
    EXPECT_EQ(check(), QStringList());
    const int pipe = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2")).toInt();
    srv.Exec(QStringLiteral("UPDATE UchInfo SET DiamP = 0 WHERE IdObject = 1 AND Id = ?"), {pipe});
    const int school = IdOf("Школа ул. Северная, 3");
    srv.Exec(QStringLiteral("UPDATE ZavisimSource SET Nagr = 0 WHERE IdObject = 1 AND Id = ?"), {school});
    srv.Exec(QStringLiteral("DELETE FROM IstokNapor WHERE IdObject = 1 AND IdIstok = ?"), {boiler});
    const QStringList rows = check();
    EXPECT_TRUE(rows.contains(QStringLiteral("71:%1:Для источника не заданы напоры в подающем и обратном трубопроводах").arg(boiler)));
    EXPECT_TRUE(rows.contains(QStringLiteral("2:%1:Не задан диаметр участка").arg(pipe)));
    EXPECT_TRUE(rows.contains(QStringLiteral("1:%1:Не задана нагрузка потребителя Школа ул. Северная, 3").arg(school)));
    // Together with the three contains checks this means exactly these findings, in whatever order
    // the server lists them.
    EXPECT_EQ(rows.size(), 3);
    // Joined and opened, the substation's pipe makes the boiler house's network reach it.
    srv.Exec(QStringLiteral("UPDATE Uchastki SET Kusel = ? WHERE IdObject = 1 AND Nusel = ? AND COALESCE(Kusel, 0) = 0"), {IdOf("ЦТП-1"), IdOf("У-2")});
    // The update above fills the free end of the pipe that starts at У-2; this one opens the
    // supply and the return side of every pipe of the object, so that nothing closed stands
    // between the boiler house and ЦТП-1.
    srv.Exec(QStringLiteral("UPDATE UchInfo SET IsPipeP = 1, IsPipeO = 1 WHERE IdObject = 1"));
    TClientDataSet &sp = admin->dm.cdsSpisok;
    sp.Close();
    ASSERT_FALSE(admin->Call(QStringLiteral("GetIstokChilds"), {boiler, 0, 0}).fault);
    sp.Open();
    ASSERT_EQ(sp.RecordCount(), 1);
    EXPECT_EQ(sp.FieldByName("Caption").AsString(), QStringLiteral("ЦТП-1"));
    sp.Close();
    // Another object's source is refused.
    EXPECT_TRUE(admin->Call(QStringLiteral("FindDataErrors"), {999999, 1, 0, QStringLiteral("{}")}).fault);
}

TEST_F(CalcMethod, StopAskedDuringTheRunEndsItAndKeepsTheRows)
{
    // A chain of 50,000 pipes from the boiler house to one consumer: the run lasts.
    const int boiler = IdOf("Котельная №1");
    // Makes nodes 1000001 to 1050000 and pipes 2000001 to 2050000 in one statement, so node and
    // pipe number i differ by exactly 1000000. The next inserts rely on that offset.
    srv.Exec(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 50000) "
                            "INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork) SELECT 1, 1000000 + i, 3, 1, 1, 1 FROM k "
                            "UNION ALL SELECT 1, 2000000 + i, 2, 1, 1, 1 FROM k"));
    srv.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork) VALUES (1, 3000000, 1, 1, 1, 1), (1, 3000001, 2, 1, 1, 1)"));
    // Pipe 2000001 runs from the boiler house to node 1000001. Every later pipe starts where the
    // one before ended: 2000002 starts at 2000002 - 1000001 = 1000001 and ends at 2000002 -
    // 1000000 = 1000002.
    srv.Exec(QStringLiteral("INSERT INTO Uchastki (IdObject, Id, Nusel, Kusel, Dlina) SELECT 1, Id, CASE Id WHEN 2000001 THEN ? ELSE Id - 1000001 END, "
                            "Id - 1000000, 10 FROM Schem WHERE IdObject = 1 AND Id BETWEEN 2000001 AND 2050000"),
             {boiler});
    // The last link: pipe 3000001 leads from the chain's end, node 1050000, to consumer 3000000.
    // The load given to that consumer below puts a demand at the far end of the chain.
    srv.Exec(QStringLiteral("INSERT INTO Uchastki (IdObject, Id, Nusel, Kusel, Dlina) VALUES (1, 3000001, 1050000, 3000000, 10)"));
    srv.Exec(QStringLiteral("INSERT INTO UchInfo (IdObject, Id, DiamP, DiamO) SELECT 1, Id, 300, 300 FROM Schem WHERE IdObject = 1 AND Id > 2000000"));
    srv.Exec(QStringLiteral("INSERT INTO ZavisimSource (IdObject, Id, Nagr, Sopr) VALUES (1, 3000000, 500, 2)"));
    const QString before = Rows(1);
    bool asked = false;
    TDM &dm = admin->dm;
    // Replaces the handler set by SetUp; the registration with the server stays in force, so
    // SetCallback is not called again. Progress and stages are not recorded while this one is in
    // place.
    dm.SConnection1.SetCallbackHandler([&](const vlproto::CallbackMsg &m) {
        // The stop button: sent at the first report, its answer not waited for.
        if (m.operation == 1 && !asked) {
            // Set before sending, so the many progress reports of a long run lead to a single stop
            // request.
            asked = true;
            // The reply to this callback goes out only when the handler returns, so waiting here
            // for StopCalc's answer would hold that reply back.
            dm.SConnection1.Abandon(dm.SConnection1.SendCall(QStringLiteral("StopCalc"), {}));
        }
        if (m.operation == 3 && !m.args.isEmpty())
            lines << m.args[0].toString();
        vlproto::CallbackResultMsg r;
        r.id = m.id;
        r.args = m.args;
        return r;
    });
    lines.clear();
    // Missing heads end a heating run with 3 as well; the message line checked below tells the two
    // apart.
    EXPECT_EQ(Calc(*admin, -10), 3);
    EXPECT_TRUE(asked);
    EXPECT_EQ(lines, QStringList{QStringLiteral("Расчет прерван пользователем")});
    EXPECT_EQ(Rows(1), before);
    // The next run is not stopped by the old request.
    Listen(*admin);
    // Takes the chain's elements and links out again, so the last run works on the demo's own
    // network and is not another long one.
    srv.Exec(QStringLiteral("DELETE FROM Schem WHERE IdObject = 1 AND Id >= 1000000"));
    srv.Exec(QStringLiteral("DELETE FROM Uchastki WHERE IdObject = 1 AND Id >= 1000000"));
    EXPECT_EQ(Calc(*admin, -10), 0);
}

// While one step of a run reports nothing, the server still tells the client it is running (the
// progress window stays alive); the stop asked at the third such report ends the run.
TEST_F(CalcMethod, ASilentStepOfARunStillReportsProgress)
{
    int beats = 0;
    bool asked = false;
    TDM &dm = admin->dm;
    dm.SConnection1.SetCallbackHandler([&](const vlproto::CallbackMsg &m) {
        const auto text = [&](int i) { return i < m.args.size() ? m.args[i].toString() : QString(); };
        if (m.operation == 1)
            progress << text(0) + QLatin1Char('|') + text(1) + QLatin1Char('|') + text(2);
        // The order of the conditions matters: last() is read only after a progress report was
        // just appended, and beats grows only for a "-1|-1|true" report. The run's opening report
        // has a caption and is not counted, so the stop goes out at the third silent one.
        if (m.operation == 1 && progress.last() == QLatin1String("-1|-1|true") && ++beats == 3 && !asked) {
            asked = true;
            dm.SConnection1.Abandon(dm.SConnection1.SendCall(QStringLiteral("StopCalc"), {}));
        }
        if (m.operation == 3)
            lines << text(0);
        vlproto::CallbackResultMsg r;
        r.id = m.id;
        r.args = m.args;
        return r;
    });
    const auto o = admin->Call(QStringLiteral("Test_SilentCalc"), {});
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    // The same code and the same line as a stopped heating run, although this run's step reports
    // nothing by itself.
    EXPECT_EQ(o.result.toInt(), 3);
    EXPECT_TRUE(asked) << progress.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(progress.first(), QStringLiteral("Проверка|Шаг без отчетов|true"));
    EXPECT_EQ(progress.last(), QStringLiteral("-1|-1|false"));
    EXPECT_EQ(lines, QStringList{QStringLiteral("Расчет прерван пользователем")});
    // Nothing repeats once the run has ended.
    const qsizetype after = progress.size();
    // A full round trip to the server after the run gives a late report the chance to arrive
    // before the count is compared.
    EXPECT_FALSE(admin->Call(QStringLiteral("Test_Echo"), {1}).fault);
    EXPECT_EQ(progress.size(), after);
}

namespace {

// One calculation of another network kind on the demo: its method, source, network, options
// and the recomputation's kind.
struct TNetCase
{
    // Both point to string literals, so nothing is owned. The source is a Cod that IdOf resolves
    // when the case is run.
    const char *method, *source;
    int network;
    QString options;
    // Passed to the script as its kind; it also decides how many elements are expected and whether
    // the short-circuit checks apply.
    const char *check;
};

} // namespace

TEST_F(CalcMethod, WaterDrainageWasteAndElectricResultsAgreeWithPythonRecomputation)
{
    // The electric case needs real ids in its options. With 40 here and 2 for the wire they would
    // end in "LineKZ=40,DefKabel=0,DefProvod=2".
    const int airLine = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 310")).toInt();
    const int provod = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Provoda")).toInt();
    // Cases with the same source run for the same user one after the other, so each has to be
    // compared with the script before the next one starts. That is why the script is called inside
    // the loop.
    const TNetCase cases[] = {
        {"DoRaschetHVS", "РЧВ-1", 3, QStringLiteral("Dol_Poter=20, aDay=1, Ras_Tochnost=0.0001, aTime=9"), "water"},
        {"DoRaschetHVS", "РЧВ-1", 3, QStringLiteral("Dol_Poter=15, aDay=2, Ras_Tochnost=0.0001, aTime=20, IsUse=1, WithPGidr=1"), "water"},
        {"DoRaschetDrain", "ОС-1", 4, QStringLiteral("Ras_Tochnost=0.001, aDay=0, Dol_Poter=0, aTime=12, Temper=10"), "drain"},
        {"DoRaschetDrain", "ОС-1", 4, QStringLiteral("Ras_Tochnost=0.001, aDay=3, Dol_Poter=0, aTime=8, Temper=10, IsUse=1"), "drain"},
        {"DoRaschetOthodu", "Полигон ТКО", 5, QStringLiteral("SubNet=0"), "waste"},
        {"DoRaschetOthodu", "Полигон ТКО", 5, QStringLiteral("SubNet=1"), "waste"},
        {"DoRaschetElectro", "ЭС-1", 6, QStringLiteral("Ras_Tochnost=0.001,UClasses=,LineKZ=%1,DefKabel=0,DefProvod=%2").arg(airLine).arg(provod),
         "electro"},
    };
    for (const TNetCase &k : cases) {
        // Adds the case's options to every failure message, as the checks below are shared by all
        // the cases.
        SCOPED_TRACE(k.options.toStdString());
        // Cleared per case: the first stage must be this run's, and the electric case counts its
        // message lines.
        stages.clear();
        lines.clear();
        const auto o = admin->Call(QString::fromLatin1(k.method), {IdOf(k.source), k.network, k.options, 1});
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        ASSERT_EQ(o.result.toInt(), 0) << lines.join(QLatin1Char('|')).toStdString();
        ASSERT_FALSE(stages.isEmpty());
        EXPECT_TRUE(stages.first().startsWith(QStringLiteral("1|Чтение исходных данных|")));
        EXPECT_TRUE(stages.last().startsWith(QStringLiteral("4||"))) << stages.last().toStdString();
        EXPECT_TRUE(progress.last().endsWith(QLatin1String("|false")));
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            GTEST_SKIP() << "python3 is not installed";
        // The script receives the very option string the server was given, so both work from the
        // same hour, day and accuracy.
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral(VELMOR_FIXTURES "/calc/net_check.py"), srv.DatabasePath(), QStringLiteral("1"),
                                             QString::fromLatin1(k.check), QString::number(IdOf(k.source)), QString::number(k.network),
                                             QStringLiteral("1"), k.options});
        ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        const QJsonObject r = QJsonDocument::fromJson(py->Out.toUtf8()).object();
        // The demo's waste network has one facility; the others two sections each.
        EXPECT_GE(r["elements"].toInt(), QString::fromLatin1(k.check) == QLatin1String("waste") ? 1 : 2) << py->Out.toStdString();
        EXPECT_EQ(r["missing"].toInt(), 0) << py->Out.toStdString();
        // All the deviations are checked for every kind. A quantity absent from the script's
        // output reads as 0 and passes, so a kind needs no list of its own.
        EXPECT_LT(r["flow"].toDouble(), 1e-3) << py->Out.toStdString();
        EXPECT_LT(r["head"].toDouble(), 1e-4) << py->Out.toStdString();
        EXPECT_LT(r["velocity"].toDouble(), 1e-6) << py->Out.toStdString();
        EXPECT_LT(r["filling"].toDouble(), 1e-6) << py->Out.toStdString();
        EXPECT_LT(r["current"].toDouble(), 1e-6) << py->Out.toStdString();
        EXPECT_LT(r["voltage"].toDouble(), 1e-6) << py->Out.toStdString();
        EXPECT_LT(r["prihod"].toDouble(), 1e-9) << py->Out.toStdString();
        if (QString::fromLatin1(k.check) == QLatin1String("electro")) {
            // Makes sure the short-circuit current is a number before it is used as a divisor. The
            // stored value is then compared as a ratio, so 1e-6 is a relative tolerance whatever
            // the size of the current.
            ASSERT_TRUE(r["ikz"].isDouble()) << py->Out.toStdString();
            EXPECT_NEAR(r["ikz_stored"].toDouble() / r["ikz"].toDouble(), 1, 1e-6);
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Ток трехфазного короткого замыкания в конце участка: "))) << lines[0].toStdString();
        }
    }
    // The waste of the first site reaches the landfill over both waste types only.
    const int landfill = IdOf("Полигон ТКО");
    // Sees what the later of the two waste runs, the one with SubNet=1, left for user 1; the
    // electric run after it is checked through other quantities.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Prihod FROM RezTKO WHERE IdObject = 1 AND IdUser = 1 AND Id = ?"), {landfill}).toDouble(), 0);
}

TEST_F(CalcMethod, OtherKindsFailWithTheirCodesKeepingTheRowsAndWriteOnlyTheCallersRows)
{
    // Clears the lines first, so after each call they hold the messages of that run alone.
    const auto run = [&](TestSession &s, const char *method, const char *source, int network, const QString &options) {
        lines.clear();
        const auto o = s.Call(QString::fromLatin1(method), {IdOf(source), network, options, 1});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        return o.result.toInt();
    };
    // A table name cannot be bound as a parameter, so it is put into the text; the callers pass
    // the literals listed below. Only ids are compared, so this shows rows lost or added but not
    // changed values.
    const auto rows = [&](const char *table, int user) {
        return srv.Scalar(QStringLiteral("SELECT group_concat(Id, ',') FROM (SELECT Id FROM %1 WHERE IdObject = 1 AND IdUser = ? ORDER BY Id)")
                              .arg(QString::fromLatin1(table)),
                          {user})
            .toString();
    };
    const QString water = QStringLiteral("Dol_Poter=20, aDay=0, Ras_Tochnost=0.001, aTime=1");
    const QString drain = QStringLiteral("Ras_Tochnost=0.001, aDay=0, Dol_Poter=0, aTime=1, Temper=10");
    const QString electro = QStringLiteral("Ras_Tochnost=0.001,UClasses=,LineKZ=0,DefKabel=0,DefProvod=%1")
                                .arg(srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Provoda")).toInt());
    auto viewer = Viewer(srv);
    ASSERT_FALSE(viewer->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    Listen(*viewer);
    // All four kinds must succeed once before any input is removed, otherwise there would be no
    // rows whose survival could be checked.
    ASSERT_EQ(run(*viewer, "DoRaschetHVS", "РЧВ-1", 3, water), 0);
    ASSERT_EQ(run(*viewer, "DoRaschetDrain", "ОС-1", 4, drain), 0);
    ASSERT_EQ(run(*viewer, "DoRaschetElectro", "ЭС-1", 6, electro), 0);
    ASSERT_EQ(run(*viewer, "DoRaschetOthodu", "Полигон ТКО", 5, QStringLiteral("SubNet=0")), 0);
    // viewerRows is filled in this order, and the loop after the failing runs pairs both by index.
    const char *tables[] = {"RezUchHydro", "RezUchDrain", "RezEL", "RezTKO"};
    QStringList viewerRows;
    for (const char *t : tables) {
        viewerRows << rows(t, 2);
        EXPECT_FALSE(viewerRows.last().isEmpty()) << t;
    }
    // The ids alone would not reveal a rewritten flow, so the water flows are kept as well.
    const QString hydroBefore = srv.Scalar(QStringLiteral("SELECT group_concat(Rashod, ',') FROM RezUchHydro WHERE IdUser = 2")).toString();
    // Missing input: each kind's code and line, the rows kept.
    srv.Exec(QStringLiteral("DELETE FROM IstokNapor WHERE IdObject = 1 AND IdNetwork = 3"));
    // Codes belong to the kind of calculation: a missing head gives 3 here, while the drainage and
    // electric runs below both use 1 for quite different input. The message line names the cause.
    EXPECT_EQ(run(*viewer, "DoRaschetHVS", "РЧВ-1", 3, water), 3);
    EXPECT_EQ(lines, QStringList{QStringLiteral("Для источника не задан напор")});
    srv.Exec(QStringLiteral("UPDATE UchDrainInfo SET Uklon = 0 WHERE IdObject = 1"));
    EXPECT_EQ(run(*viewer, "DoRaschetDrain", "ОС-1", 4, drain), 1);
    EXPECT_EQ(lines.size(), 1);
    srv.Exec(QStringLiteral("DELETE FROM EL_ISTInfo WHERE IdObject = 1"));
    EXPECT_EQ(run(*viewer, "DoRaschetElectro", "ЭС-1", 6, electro), 1);
    EXPECT_EQ(lines, QStringList{QStringLiteral("Для источника питания не задан класс напряжения")});
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows(tables[i], 2), viewerRows[i]) << tables[i];
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT group_concat(Rashod, ',') FROM RezUchHydro WHERE IdUser = 2")).toString(), hydroBefore);
    // A source of another kind is refused.
    EXPECT_TRUE(viewer->Call(QStringLiteral("DoRaschetHVS"), {IdOf("ОС-1"), 3, water, 1}).fault);
}

TEST_F(CalcMethod, DataCheckOfTheOtherKindsFindsLengthsDiametersSlopesAndTheSourcesInput)
{
    // In the calls here and in the heating check, base is one less than the network: 0 for 1, 2
    // for 3, 3 for 4, 5 for 6. The findings carry no element id, so the same message on several
    // pipes gives equal strings.
    const auto check = [&](const char *source, int network, int base) {
        TClientDataSet &ds = admin->dm.cdsDop;
        ds.Close();
        const auto o = admin->Call(QStringLiteral("FindDataErrors"), {IdOf(source), network, base, QStringLiteral("{\"CheckDiams\":true}")});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        QStringList rows;
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            rows << QStringLiteral("%1:%2").arg(ds.FieldByName("ErrObjType").AsInteger()).arg(ds.FieldByName("Msg").AsString());
        ds.Close();
        return rows;
    };
    EXPECT_EQ(check("РЧВ-1", 3, 2), QStringList());
    EXPECT_EQ(check("ОС-1", 4, 3), QStringList());
    EXPECT_EQ(check("ЭС-1", 6, 5), QStringList());
    srv.Exec(QStringLiteral("UPDATE UchHydroInfo SET Diam = 0 WHERE IdObject = 1"));
    srv.Exec(QStringLiteral("DELETE FROM IstokNapor WHERE IdObject = 1 AND IdNetwork = 3"));
    // The source's head, then each water pipe the reservoir feeds (every one of the demo).
    QStringList water{QStringLiteral("74:Для источника не задан напор")};
    // Adds one equal line per water pipe: with two pipes the expected list has three entries, the
    // head's first. The comparison below also fixes that order.
    for (int k = srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 22")).toInt(); k > 0; --k)
        water << QStringLiteral("22:Не задан диаметр участка");
    EXPECT_GE(water.size(), 3);
    EXPECT_EQ(check("РЧВ-1", 3, 2), water);
    // Only the drain pipe with the lowest id loses its slope, so exactly one finding is expected;
    // a null slope is treated as not set.
    srv.Exec(QStringLiteral("UPDATE UchDrainInfo SET Uklon = NULL WHERE IdObject = 1 AND Id = (SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 23)"));
    EXPECT_EQ(check("ОС-1", 4, 3), QStringList{QStringLiteral("23:Не задан уклон участка")});
    srv.Exec(QStringLiteral("DELETE FROM EL_ISTInfo WHERE IdObject = 1"));
    EXPECT_EQ(check("ЭС-1", 6, 5), QStringList{QStringLiteral("302:Для источника питания не задан класс напряжения")});
}

TEST_F(CalcMethod, TheCardTheRecalculationAndTheThermalStepGiveOneLossOfASection)
{
    const int boiler = IdOf("Котельная №1");
    // The first pipe from the boiler house, laid above ground with part of it bare: its water
    // enters at the source's temperature.
    const int pipe = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Uchastki WHERE IdObject = 1 AND (Nusel = ? OR Kusel = ?)"), {boiler, boiler}).toInt();
    ASSERT_GT(pipe, 0);
    srv.Exec(QStringLiteral("UPDATE UchInfo SET ProklType = 2, IdDiamP = (SELECT MIN(Id) FROM Diametrs WHERE DiamN > 100) WHERE IdObject = 1 AND Id = ?"), {pipe});
    // An UPDATE does nothing where there is no row, so one is made first; if the pipe already has
    // its loss row, this leaves it for the UPDATE to change.
    srv.Exec(QStringLiteral("INSERT OR IGNORE INTO UchPoteri (IdObject, Id) VALUES (1, ?)"), {pipe});
    srv.Exec(QStringLiteral("UPDATE UchPoteri SET P_Armatura = 0.15, P_Stepen = 0.8, P_TolIzol = 40, P_TipIzol = (SELECT MIN(Id) FROM Isolations WHERE Koef > 0) "
                            "WHERE IdObject = 1 AND Id = ?"),
            {pipe});
    // The same outdoor temperature goes to Calc, to the recalculation, to the card and to the
    // script. If one differed, the losses could not agree to 1e-9.
    const QString params = QStringLiteral("{\"CurrTemp\":-10}");
    const auto recalc = [&] {
        const auto o = admin->Call(QStringLiteral("CalcUchTeploPoteri"), {0, boiler, 1, QString(), params, 0});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        return o.result.toInt();
    };
    // The script gets only the database, ids and the temperature, so the losses it compares are
    // those stored there. Without a result the object is empty and flowing reads 0, which stops
    // the test before any division.
    const auto check = [&](int user) {
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral(VELMOR_FIXTURES "/calc/heatloss_check.py"), srv.DatabasePath(), QStringLiteral("1"),
                                             QString::number(user), QString::number(pipe), QStringLiteral("-10")});
        EXPECT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        return py ? QJsonDocument::fromJson(py->Out.toUtf8()).object() : QJsonObject();
    };
    // Has to come first: the recalculation works with the flows this run stores, and the card
    // takes its supply temperature from the run's TauPN.
    ASSERT_EQ(Calc(*admin, -10), 0);
    EXPECT_GE(recalc(), 9);
    // The card at the water's temperature as the calculation found it.
    const double tin = srv.Scalar(QStringLiteral("SELECT TauPN FROM RezUch WHERE IdObject = 1 AND IdUser = 1 AND Id = ?"), {pipe}).toDouble();
    // 17 significant digits bring a double back exactly. With the default six, 123.456789 would be
    // sent as 123.457, a relative error of about 2e-6 and far above the 1e-9 asked for below.
    const auto card = admin->Call(QStringLiteral("CalcUchTeploPoteri"),
                                  {pipe, boiler, 1, QString(), QStringLiteral("{\"CurrTemp\":-10,\"TemperP\":%1,\"TemperO\":40}").arg(tin, 0, 'g', 17), 10});
    ASSERT_FALSE(card.fault) << card.text.toStdString();
    // The normative recalculation with a section id other than the card's is refused; a viewer
    // may not change the shared losses.
    auto viewer = Viewer(srv);
    ASSERT_FALSE(viewer->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    EXPECT_TRUE(viewer->Call(QStringLiteral("CalcUchTeploPoteri"), {0, boiler, 1, QString(), params, 0}).fault);
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    QJsonObject r = check(1);
    const double flowing = r["flowing"].toDouble(), steady = r["steady"].toDouble();
    ASSERT_GT(flowing, 0);
    // The loss with flowing water must lie clearly below the steady one; were they equal, the
    // comparisons below could not show which of the two a method used.
    ASSERT_LT(flowing, steady);
    // The thermal step and the recalculation at the calculated flow; the card without a flow.
    EXPECT_NEAR(r["calculation"].toDouble() / flowing, 1, 1e-9);
    EXPECT_NEAR(r["recalculation"].toDouble() / flowing, 1, 1e-9);
    EXPECT_NEAR(r["card"].toDouble() / steady, 1, 1e-9);
    // Without the user's flows the recalculation gives the card's steady loss.
    srv.Exec(QStringLiteral("UPDATE RezUch SET RashodP = 0, RashodO = 0 WHERE IdObject = 1 AND IdUser = 1"));
    EXPECT_GE(recalc(), 9);
    r = check(1);
    // steady is the value from before the flows were zeroed, so this compares the new
    // recalculation with the loss the card gave earlier.
    EXPECT_NEAR(r["recalculation"].toDouble() / steady, 1, 1e-9);
}

// vlserver --generate: the heating pipes join one boiler house with every consumer, about 1 % of
// them close loops, and the stored results are the calculation's (balanced flows, Darcy losses).
TEST(GeneratedNetwork, IsConnectedAndItsResultsComeFromTheCalculation)
{
    TestServer gen;
    // Works on the server's database directly, without a session. The elements must exist before
    // results are calculated for them.
    gen.Run([](ServerEngine &e) {
        GenerateElements(e.Db(), 1, 8000);
        GenerateCalcResults(e.Db(), 1);
    });
    const int pipes = gen.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 2")).toInt();
    // Keeps the later checks meaningful: above 1000 pipes, at least 10 loops are expected.
    ASSERT_GT(pipes, 1000);
    // Every user got the first user's rows.
    EXPECT_EQ(gen.Scalar(QStringLiteral("SELECT COUNT(DISTINCT IdUser) FROM RezUch WHERE IdObject = 1")).toInt(),
              gen.Scalar(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt());
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral(VELMOR_FIXTURES "/calc/generated_check.py"), gen.DatabasePath(), QStringLiteral("1"),
                                         QStringLiteral("2")});
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
    const QJsonObject r = QJsonDocument::fromJson(py->Out.toUtf8()).object();
    // Every heating pipe counted in the database must be joined, and on the next line every
    // consumer must be reached from the source.
    EXPECT_EQ(r["joined"].toInt(), pipes) << py->Out.toStdString();
    EXPECT_EQ(r["reached"].toInt(), r["consumers"].toInt());
    // Rules out that the equality above holds merely because both counts are 0.
    EXPECT_GT(r["consumers"].toInt(), 500);
    // Integer division, so the expected number is rounded down: 2345 pipes must close exactly 23
    // loops.
    EXPECT_EQ(r["loops"].toInt(), pipes / 100);
    EXPECT_EQ(r["missing"].toInt(), 0);
    EXPECT_LT(r["balP"].toDouble(), 1e-3);
    EXPECT_LT(r["balO"].toDouble(), 1e-3);
    EXPECT_LT(r["source"].toDouble(), 1e-6);
    EXPECT_LT(r["loss"].toDouble(), 1e-6);
    EXPECT_GE(r["diams"].toInt(), 5);
}
