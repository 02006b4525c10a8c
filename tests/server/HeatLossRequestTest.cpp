// The heat-loss request on the stand-in server: the sources texts, the modes, the shared rows
// read back by every user through UchProkladka, a month's request at the stored actual
// temperatures with its hours and the leaks recomputed by python3, the key it needs and the
// stored rows a failing request leaves as they were.
#include "ExternalTool.h"
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <map>

namespace {

// Each case gets a fresh instance of this fixture, so it has its own server with the demo network,
// and what one case stores can't reach another. SetUp clears the results in UchPoteri. A case then
// sends a request through All, and checks it either by the columns in the database (Stored,
// Scalar) or by the rows a session reads back (Rows).
struct LossRequest : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    // Must stay declared after srv: members are built in order and destroyed in reverse, so the
    // session is made from a live server and goes before it.
    std::unique_ptr<TestSession> admin = Admin(srv);
    int boiler = 0, ctp = 0;

    void SetUp() override
    {
        ASSERT_FALSE(admin->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
        boiler = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt();
        // Not asserted, unlike boiler: a network without this row leaves 0 here, and the case that
        // uses it tests for that.
        ctp = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ЦТП-1'")).toInt();
        ASSERT_GT(boiler, 0);
        // No stored results before the requests of a case.
        srv.Exec(QStringLiteral("UPDATE UchPoteri SET NormTeploPoteriP = NULL, NormTeploPoteriO = NULL, NormStamp = NULL, QRasP = NULL, "
                                "QRasO = NULL, NormUtechP = NULL, NormUtechO = NULL, NormUtechTP = NULL, NormUtechTO = NULL, SysUtech = NULL, "
                                "SysUtechT = NULL, UsedChasi = 0, ReqHours = NULL"));
    }
    // The text of more lands just before the closing brace, so a non-empty one must start with its
    // own comma, as in ,"Month":3,"Year":2024. The base text names no month and has KolChasov 0.
    static QString Params(const char *more = "")
    {
        return QStringLiteral("{\"CurrTemp\":-10,\"IsSetTemp\":true,\"UsredTempVozduh\":0,\"UsredTempGrunt\":0,\"TempPomesch\":20,"
                              "\"TempPodval\":5,\"DefYear\":1990,\"WithRashod\":false,\"TempHV\":0,\"B\":0.75,\"KUtech\":0.0025,"
                              "\"TemperP\":0,\"TemperO\":0,\"KolChasov\":0,\"NeedSys\":true,\"NeedVirtual\":false%1}")
            .arg(QString::fromUtf8(more));
    }
    TestSession::Outcome All(TestSession &s, const QString &sources, int mode, const QString &params = Params())
    {
        return s.Call(QStringLiteral("CalcAllUchTeploPoteri"), {sources, 1, params, mode});
    }
    // UchProkladka's rows of a source: Id -> the row's fields.
    std::map<int, QJsonObject> Rows(TestSession &s, int istok)
    {
        TClientDataSet &ds = s.dm.cdsDop;
        ds.Close();
        // The rows arrive in the session's own cdsDop, which is closed before the call and opened
        // after it, so that rows of an earlier read don't remain. The check below is an EXPECT
        // because a fatal ASSERT can't be used in a function that returns a value.
        const auto o = s.Call(QStringLiteral("UchProkladka"), {1, istok, 0, 10, 0});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        std::map<int, QJsonObject> out;
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QJsonObject r;
            for (const char *f : {"NormTeploPoteriP", "NormTeploPoteriO", "TeploPoteriP", "TeploPoteriO", "NormUtechP", "NormUtechO",
                                  "NormUtechTP", "NormUtechTO", "SysUtech", "SysUtechT", "KolChasov"})
                r[QString::fromLatin1(f)] = ds.FieldByName(f).AsFloat();
            r[QStringLiteral("UsedChasi")] = ds.FieldByName("UsedChasi").AsBoolean();
            out[ds.FieldByName("Id").AsInteger()] = r;
        }
        ds.Close();
        return out;
    }
    // The column name is spliced into the SQL, since a name can't be bound as a parameter; pass
    // literals.
    int Stored(const char *column)
    {
        return srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM UchPoteri WHERE IdObject = 1 AND %1 IS NOT NULL").arg(QLatin1String(column))).toInt();
    }
};

TEST_F(LossRequest, TheSourcesTextsChooseTheSourcesAndBadOnesAreRefused)
{
    // Empty: nothing requested, nothing stored.
    auto o = All(*admin, QString(), 10);
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    EXPECT_EQ(o.result.toInt(), 0);
    EXPECT_EQ(Stored("NormStamp"), 0);
    // One source; the source and those it feeds; a list.
    o = All(*admin, QString::number(boiler), 1);
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    // The result is the number of rows stored: SetUp left NormStamp NULL throughout, so the count
    // of stamped rows must equal it.
    const int alone = o.result.toInt();
    EXPECT_GT(alone, 0);
    EXPECT_EQ(Stored("NormStamp"), alone);
    EXPECT_EQ(Stored("QRasP"), 0) << "mode 1 stores the normative losses only";
    // The star adds the sources fed by this one, so the count can't fall below that of the source
    // alone.
    o = All(*admin, QStringLiteral("*%1").arg(boiler), 0);
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    EXPECT_GE(o.result.toInt(), alone);
    // Mode 1 has just left QRasP empty, so values here come from this mode 0 request.
    EXPECT_GT(Stored("QRasP"), 0);
    if (ctp > 0) {
        o = All(*admin, QStringLiteral("%1,%2").arg(boiler).arg(ctp), 10);
        ASSERT_FALSE(o.fault) << o.text.toStdString();
    }
    const struct
    {
        QString text;
        const char *why;
    } bad[] = {{QStringLiteral("1;2"), "a separator of another kind"},
               {QStringLiteral("*x"), "no id after the star"},
               {QStringLiteral("(%1)").arg(boiler), "brackets"},
               {QStringLiteral("999999"), "no source of the object"},
               {QString::number(srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2")).toInt()), "a pipe"}};
    for (const auto &b : bad)
        EXPECT_TRUE(All(*admin, b.text, 10).fault) << b.why;
    EXPECT_TRUE(All(*admin, QString::number(boiler), 5).fault) << "an unknown mode";
    EXPECT_TRUE(All(*admin, QString::number(boiler), 10, Params(",\"Month\":13,\"Year\":2020")).fault);
    // Valid JSON, but an array where an object of parameters is expected.
    EXPECT_TRUE(All(*admin, QString::number(boiler), 10, QStringLiteral("[1]")).fault);
}

TEST_F(LossRequest, SharedRowsReachEveryUserAndTheViewerChangesNothing)
{
    auto o = All(*admin, QString::number(boiler), 10);
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    auto viewer = Viewer(srv);
    // The viewer's session saves the same parameters as SetUp did for the admin, so both read
    // alike.
    ASSERT_FALSE(viewer->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    const auto mine = Rows(*admin, boiler), theirs = Rows(*viewer, boiler);
    ASSERT_FALSE(mine.empty());
    int withLoss = 0;
    for (const auto &[id, r] : mine) {
        // Compares all twelve fields exactly; at() throws, failing the case, if the viewer lacks
        // the row.
        EXPECT_EQ(theirs.at(id), r) << id;
        EXPECT_FALSE(r["UsedChasi"].toBool());
        // Without a month the hours are not applied: the multiplier is 1 and the values stay
        // hourly.
        EXPECT_EQ(r["KolChasov"].toDouble(), 1);
        withLoss += r["NormTeploPoteriP"].toDouble() > 0 && r["TeploPoteriP"].toDouble() > 0;
        // The calculated losses come back in Mcal/h from the stored watts.
        const double w = srv.Scalar(QStringLiteral("SELECT IFNULL(QRasP, 0) FROM UchPoteri WHERE IdObject = 1 AND Id = ?"), {id}).toDouble();
        // 1000 W gives 0.8598452 Mcal/h. The tolerance has an absolute part for zero losses and a
        // part that grows with w.
        EXPECT_NEAR(r["TeploPoteriP"].toDouble(), w * 0.0008598452, 1e-12 + 1e-12 * w) << id;
    }
    EXPECT_GT(withLoss, 0);
    // The viewer's request: refused by both methods, the stored rows unchanged.
    const QString before = srv.Scalar(QStringLiteral("SELECT group_concat(Id || ':' || NormTeploPoteriP || ':' || QRasP) FROM UchPoteri WHERE IdObject = 1")).toString();
    EXPECT_TRUE(All(*viewer, QString::number(boiler), 10).fault);
    EXPECT_TRUE(viewer->Call(QStringLiteral("CalcUchTeploPoteri"), {0, boiler, 1, QString(), Params(), 1}).fault);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT group_concat(Id || ':' || NormTeploPoteriP || ':' || QRasP) FROM UchPoteri WHERE IdObject = 1")).toString(),
              before);
    // The same request by the source's own method stores the same values.
    srv.Exec(QStringLiteral("UPDATE UchPoteri SET NormTeploPoteriP = NULL, QRasP = NULL"));
    o = admin->Call(QStringLiteral("CalcUchTeploPoteri"), {0, boiler, 1, QString(), Params(), 10});
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    const auto again = Rows(*admin, boiler);
    for (const auto &[id, r] : mine)
        EXPECT_EQ(again.at(id), r) << id;
}

TEST_F(LossRequest, AMonthAtItsActualTemperaturesCarriesItsHoursAndTheLeaksMatchPython)
{
    // The boiler house's actual values of March 2024.
    srv.Exec(QStringLiteral("INSERT OR REPLACE INTO IstokTempers (IdObject, IdIstok, IdNetwork, Year, Month, KolChasov, TempP, TempO, TempVoz, TempGrunt, TempHV) "
                            "VALUES (1, ?, 1, 2024, 3, 744, 85.5, 52.25, -3.5, 4, 6)"),
            {boiler});
    const auto o = All(*admin, QString::number(boiler), 10, Params(",\"Month\":3,\"Year\":2024"));
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    const auto rows = Rows(*admin, boiler);
    ASSERT_FALSE(rows.empty());
    QJsonArray ids;
    for (const auto &[id, r] : rows) {
        EXPECT_TRUE(r["UsedChasi"].toBool()) << id;
        ids.append(id);
    }
    // The normative losses are those of the month's temperatures, times its hours.
    const int pipe = rows.begin()->first;
    const double perHour = srv.Scalar(QStringLiteral("SELECT NormTeploPoteriP FROM UchPoteri WHERE IdObject = 1 AND Id = ?"), {pipe}).toDouble();
    // The table keeps the hourly value and the read multiplies it: a stored 2 would come back as
    // 1488.
    EXPECT_DOUBLE_EQ(rows.at(pipe)["NormTeploPoteriP"].toDouble(), perHour * 744);
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    // The script works on the same database file. Its temperatures repeat the row inserted above,
    // 0.0025 and 0.75 repeat KUtech and B of Params, and 744 the hours, so a change to one needs
    // the other.
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral(VELMOR_FIXTURES "/heatlosses/request_leaks.py"), srv.DatabasePath(), QStringLiteral("1"),
                                         QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)), QStringLiteral("85.5"),
                                         QStringLiteral("52.25"), QStringLiteral("6"), QStringLiteral("0.0025"), QStringLiteral("0.75"),
                                         QStringLiteral("1"), QStringLiteral("744")});
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
    const QJsonObject expected = QJsonDocument::fromJson(py->Out.toUtf8()).object();
    int leaking = 0, systems = 0;
    // The order must match the six numbers the script gives for each Id; e[0] and e[4] below rely
    // on it too.
    const char *fields[] = {"NormUtechP", "NormUtechO", "NormUtechTP", "NormUtechTO", "SysUtech", "SysUtechT"};
    for (const auto &[id, r] : rows) {
        const QJsonArray e = expected[QString::number(id)].toArray();
        // An Id missing from the output yields an empty array, which stops the case here instead
        // of comparing with zeros.
        ASSERT_EQ(e.size(), 6) << id;
        for (int k = 0; k < 6; ++k) {
            const double want = e[k].toDouble();
            // Relative above 1 and absolute below it: 5000 allows 5e-6, while 0.01 allows 1e-9.
            EXPECT_NEAR(r[QString::fromLatin1(fields[k])].toDouble(), want, 1e-9 * std::max(1.0, std::fabs(want))) << id << " " << fields[k];
        }
        leaking += e[0].toDouble() > 0;
        systems += e[4].toDouble() > 0;
    }
    // Without these two, a network whose leaks are all zero would pass the comparison and prove
    // nothing.
    EXPECT_GT(leaking, 0);
    EXPECT_GT(systems, 0);
    // A month with neither actual values nor a norm document's month: refused, the stored rows stay.
    srv.Exec(QStringLiteral("DELETE FROM NormPeriods WHERE Month = 7"));
    const double kept = srv.Scalar(QStringLiteral("SELECT NormTeploPoteriP FROM UchPoteri WHERE IdObject = 1 AND Id = ?"), {pipe}).toDouble();
    EXPECT_TRUE(All(*admin, QString::number(boiler), 10, Params(",\"Month\":7,\"Year\":2024")).fault);
    // Exact equality is right here, since an untouched value is read twice.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT NormTeploPoteriP FROM UchPoteri WHERE IdObject = 1 AND Id = ?"), {pipe}).toDouble(), kept);
}

} // namespace
