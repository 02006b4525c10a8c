// The pumping station's chart on the demo network: the group law's points for parallel, series
// and head-change stations equal an independent python3 computation over the station's row read
// with sqlite3 and the request read with json; bad requests are answered as failures; the state
// row takes the largest flow and the head at the station's end of the caller's own results.
#include "ExternalTool.h"
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Compares the NasosChart call with figures obtained independently of the server. With 0 as its
// last argument the call takes a JSON request in its third argument and puts the curve back in the
// same place; with 1 it fills a state row read through cdsDop. The curve test writes the station's
// row first, because both the server and the Python script read it from the database. The state
// test instead writes pipes and one user's results, and expects another user to see none of them.
struct PumpChartMethods : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    // Gives 0 when the demo network has no such station, which the curve test rules out before it
    // goes on.
    int Station() { return srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ПНС-1'")).toInt(); }
};

// The law in python3 over the station's stored row and the request text.
const char *const kPumpLawPy = R"PY(
import json, sqlite3, sys
db, idobj, ident, req = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), json.loads(sys.argv[4])
row = sqlite3.connect(db).execute(
    "SELECT IFNULL(Napor,0), IFNULL(Sopr,0), IFNULL(Kol,1), IFNULL(Schem,0), IFNULL(IsDopNapor,0), IFNULL(DopNapor,0) "
    "FROM PNSTable WHERE IdObject=? AND Id=?", (idobj, ident)).fetchone()
h0, s, n, schem, fixed, dh0 = row
n = max(n, 1)
g1, g2, cp, h, tip = req["G1"], req["G2"], req["cP"], req["H"], req["Tip"]
assert isinstance(cp, int)
pts = []
for k in range(cp):
    g = g1 + k * (g2 - g1) / (cp - 1)
    dh = dh0 if fixed else (n * h0 - s * g * g if schem == 1 else h0 - s / (n * n) * g * g)
    if dh < 0:
        break
    pts.append({"G": g, "H": h + dh if tip == 0 else h - dh})
print(json.dumps(pts))
)PY";

TEST_F(PumpChartMethods, TheCurveFollowsTheGroupLawOfEachKindOfStation)
{
    // Checked before any work, since without the script there is nothing to compare the curve
    // with.
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    auto admin = Admin(srv);
    const int pns = Station();
    ASSERT_GT(pns, 0);
    // In the series case the step is 50, so flows 0 to 500 give 11 points and 550 is dropped. The
    // fixed head change gives 5 + 12.5 = 17.5 at flows 10, 15 and 20. A station with no pumps
    // counts as one: 20 − 0.001·G² is 20 at 0, 10 at 100 and negative at 200, which leaves 2
    // points.
    const struct
    {
        const char *name;
        const char *row;      // the station's row
        const char *request;
        // Worked out by hand, as a check on the server and the script alike. In the parallel case
        // the head is 30 − 0.0002/4·G², which reaches 0 near G = 774.6; with a step of 100 from 1
        // the last flow kept is 701, hence 8.
        int points;           // the points the answer holds
    } cases[] = {
        {"parallel", "Napor = 30, Sopr = 0.0002, Kol = 2, Schem = 0, IsDopNapor = 0", R"({"G1":1,"G2":1001,"cP":11,"H":60.5,"Tip":0})", 8},
        // 2·30 − 0.0002·G² falls below 0 past G ≈ 547.7
        {"series", "Napor = 30, Sopr = 0.0002, Kol = 2, Schem = 1, IsDopNapor = 0", R"({"G1":0,"G2":1000,"cP":21,"H":40,"Tip":1})", 11},
        {"head change", "Napor = 30, Sopr = 0.0002, Kol = 2, Schem = 0, IsDopNapor = 1, DopNapor = 12.5", R"({"G1":10,"G2":20,"cP":3,"H":5,"Tip":0})", 3},
        {"no pumps", "Napor = 20, Sopr = 0.001, Kol = 0, Schem = 0, IsDopNapor = 0", R"({"G1":0,"G2":300,"cP":4,"H":0,"Tip":0})", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // DopNapor is reset so that a value from one case does not stay for the next. SQLite uses
        // the rightmost assignment when a column is named twice, so the 12.5 of the head change
        // case still wins.
        srv.Exec(QStringLiteral("UPDATE PNSTable SET DopNapor = 0, %1 WHERE IdObject = 1 AND Id = ?").arg(QString::fromUtf8(c.row)), {pns});
        const auto o = admin->Call(QStringLiteral("NasosChart"), {pns, 1, QString::fromUtf8(c.request), 0});
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        ASSERT_EQ(o.result.toInt(), 0);
        // The answer replaces the request, so it is read from the outcome's argument with index 2.
        const QJsonArray usels = QJsonDocument::fromJson(o.args.value(2).toString().toUtf8()).object().value(QStringLiteral("Usels")).toArray();
        ASSERT_EQ(usels.size(), 1);
        const QJsonObject curve = usels[0].toObject();
        EXPECT_EQ(curve.value(QStringLiteral("Pipe")).toString(), QString::number(pns));
        EXPECT_EQ(curve.value(QStringLiteral("Cap")).toString(), QStringLiteral("Насосная группа"));
        const QJsonArray got = curve.value(QStringLiteral("Points")).toArray();
        // After -c Python puts the remaining arguments in sys.argv from index 1, so the database
        // path is argv[1] and the request argv[4].
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kPumpLawPy), srv.DatabasePath(),
                                                                                 QStringLiteral("1"), QString::number(pns), QString::fromUtf8(c.request)});
        ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        const QJsonArray want = QJsonDocument::fromJson(py->Out.toUtf8()).array();
        EXPECT_EQ(got.size(), c.points);
        // An ASSERT, because the loop below indexes both arrays by the same number.
        ASSERT_EQ(got.size(), want.size());
        for (int i = 0; i < got.size(); ++i) {
            // A small tolerance allows for the same law being evaluated with its operations in
            // another order.
            EXPECT_NEAR(got[i].toObject()["G"].toDouble(), want[i].toObject()["G"].toDouble(), 1e-9) << i;
            EXPECT_NEAR(got[i].toObject()["H"].toDouble(), want[i].toObject()["H"].toDouble(), 1e-9) << i;
        }
    }
}

TEST_F(PumpChartMethods, ARequestTheLawCannotAnswerFailsAndTheTextStays)
{
    auto admin = Admin(srv);
    const int pns = Station();
    // Besides broken JSON and an array, the list breaks one rule at a time: a single point, which
    // would divide by cP − 1 = 0; equal ends of the flow range; a fractional count; no H; a Tip
    // other than 0 or 1; a huge count; and a number given as a string.
    const char *const bad[] = {
        "не JSON", R"({"G1":1,"G2":100,"cP":1,"H":0,"Tip":0})", R"({"G1":100,"G2":100,"cP":5,"H":0,"Tip":0})",
        R"({"G1":1,"G2":100,"cP":2.5,"H":0,"Tip":0})", R"({"G1":1,"G2":100,"cP":5,"Tip":0})", R"({"G1":1,"G2":100,"cP":5,"H":0,"Tip":2})",
        R"({"G1":1,"G2":100,"cP":100000000,"H":0,"Tip":0})", R"({"G1":"1","G2":100,"cP":5,"H":0,"Tip":0})", "[]",
    };
    for (const char *b : bad) {
        SCOPED_TRACE(b);
        const auto o = admin->Call(QStringLiteral("NasosChart"), {pns, 1, QString::fromUtf8(b), 0});
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        // A bad request is no fault of the call: it comes back as a result other than 0, and the
        // third argument still holds the text that was sent.
        EXPECT_NE(o.result.toInt(), 0);
        EXPECT_EQ(o.args.value(2).toString(), QString::fromUtf8(b));
    }
    // Another element than a station is refused with a Russian text.
    const int tk = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ТК-1'")).toInt();
    const auto o = admin->Call(QStringLiteral("NasosChart"), {tk, 1, QString(), 1});
    // Unlike a bad request, the wrong element does raise a fault, and its text is what the user is
    // given.
    EXPECT_TRUE(o.fault);
    EXPECT_EQ(o.text, QStringLiteral("Насосная станция не найдена"));
}

TEST_F(PumpChartMethods, TheStateTakesTheLargestFlowsAndTheHeadsAtTheStationOfTheCallersResults)
{
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    const int pns = Station();
    srv.Exec(QStringLiteral("UPDATE Schem SET Geo = 148.5 WHERE IdObject = 1 AND Id = ?"), {pns});
    // Asks for the state row and returns elevation, supply head, return head, supply flow and
    // return flow, in that order. The dataset is closed first so that Open takes this call's
    // answer.
    auto state = [&](TestSession &s) {
        s.dm.cdsDop.Close();
        const auto o = s.Call(QStringLiteral("NasosChart"), {pns, 1, QString(), 1});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        s.dm.cdsDop.Open();
        QVector<double> v;
        for (const char *f : {"Geo", "NaporP", "NaporO", "RashodP", "RashodO"})
            v << s.dm.cdsDop.FieldByName(f).AsFloat();
        s.dm.cdsDop.Close();
        return v;
    };
    EXPECT_EQ(state(*admin), (QVector<double>{148.5, 0, 0, 0, 0})) << "no results: heads and flows 0";
    // Two pipes of the station: 13001 leaves it (its start heads), 13002 comes to it (its end
    // heads); the supply's largest flow is on 13002, the return's on 13001 (a negative flow).
    srv.Exec(QStringLiteral("INSERT INTO Uchastki (IdObject, Id, Nusel, Kusel) VALUES (1, 13001, ?, 999999), (1, 13002, 999998, ?)"), {pns, pns});
    // Results are stored per user, so the rows below need the number behind the admin session's
    // login.
    const int user = srv.Scalar(QStringLiteral("SELECT Id FROM Users WHERE Login = ?"), {QString::fromLatin1(TestServer::User)}).toInt();
    srv.Exec(QStringLiteral("INSERT INTO RezUch (IdObject, IdUser, Id, RashodP, RashodO, HPN, HPK, HON, HOK) VALUES "
                            "(1, ?, 13001, 50, -120, 61, 60, 31, 32), (1, ?, 13002, 80, 70, 66, 64, 35, 36)"),
             {user, user});
    // Supply: 80 on 13002 beats 50, and that pipe ends at the station, so its end head 64 is
    // taken. Return: −120 on 13001 counts as 120 and beats 70, and that pipe starts there, so its
    // start head 31 is taken.
    EXPECT_EQ(state(*admin), (QVector<double>{148.5, 64, 31, 80, 120}));
    EXPECT_EQ(state(*viewer), (QVector<double>{148.5, 0, 0, 0, 0})) << "another user's results are not the viewer's";
}

} // namespace
