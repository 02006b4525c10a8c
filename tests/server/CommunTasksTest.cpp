// The cut-off search of a damaged pipe on a small heating network with a loop, a shut valve, a
// valve on the return line only, a pipe next to the source, a part without valves, another
// source, given valves and a water network: codes, closing valves, drained pipes and the area
// equal to an independent python3 networkx search over the same rows read with sqlite3.
#include "ExternalTool.h"
#include "SchemDemoData.h"
#include "ServerTestKit.h"
#include "db/SqlDb.h"
#include "methods/HeatCalc.h"
#include "platform/ClientDataSet.h"
#include <algorithm>
#include <cmath>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Elements: id, type, network.
struct TElem
{
    // By their use below, types 71 and 74 are sources, 3 and 15 the chambers that hold valves, and
    // 1 the consumers.
    int id, tip, network;
};
// Three heat sources and one water source. Pipes tie 9502, 9503 and 9504 into a loop fed by 9501,
// while 9510 and 9516 meet in 9511, apart from that loop.
const TElem kElems[] = {{9501, 71, 1}, {9502, 3, 1},  {9503, 3, 1},  {9504, 3, 1},  {9505, 1, 1},  {9506, 1, 1},
                        {9507, 1, 1},  {9508, 3, 1},  {9510, 71, 1}, {9511, 3, 1},  {9512, 1, 1},  {9516, 71, 1},
                        {9513, 74, 3}, {9514, 15, 3}, {9515, 1, 3}};
// Pipes: id, type, network, from, to.
struct TPipeRow
{
    // The ends a and b are element ids and become Nusel and Kusel in Uchastki.
    int id, tip, network, a, b;
};
// The loop is 9521, 9522 and 9523. Consumers 9505 and 9506 hang on it directly, 9507 through
// chamber 9508, so a broken branch such as 9524 has to be cut off from both directions of the
// loop.
const TPipeRow kPipes[] = {{9520, 2, 1, 9501, 9502}, {9521, 2, 1, 9502, 9503}, {9522, 2, 1, 9503, 9504}, {9523, 2, 1, 9504, 9502},
                           {9524, 2, 1, 9503, 9505}, {9525, 2, 1, 9504, 9506}, {9526, 2, 1, 9502, 9508}, {9527, 2, 1, 9508, 9507},
                           {9529, 2, 1, 9510, 9511}, {9530, 2, 1, 9511, 9512}, {9533, 2, 1, 9516, 9511}, {9531, 22, 3, 9513, 9514},
                           {9532, 22, 3, 9514, 9515}};
// Valves: id, chamber, pipe, Pod, StepP, Obr, StepO.
struct TValve
{
    // A valve sits on one pipe at the chamber tk, so the end matters: 9541 and 9542 are both on
    // pipe 9521, at 9502 and at 9503.
    int id, tk, pipe, pod;
    // Step 0 means shut on that line, and pod or obr 0 means the line has no such valve; the
    // search treats the two differently, as a shut valve still bounds the area.
    double stepP;
    int obr;
    double stepO;
};
// The exceptions drive the cases: 9547 exists on the return line only, 9548 is shut on the supply
// line, 9550 and 9551 are shut on both, and 9549 has no return line.
const TValve kValves[] = {{9540, 9502, 9520, 1, 1, 1, 1}, {9541, 9502, 9521, 1, 1, 1, 1}, {9542, 9503, 9521, 1, 1, 1, 1},
                          {9543, 9503, 9522, 1, 1, 1, 1}, {9544, 9504, 9522, 1, 1, 1, 1}, {9545, 9504, 9523, 1, 1, 1, 1},
                          {9546, 9502, 9523, 1, 1, 1, 1}, {9547, 9502, 9526, 0, 1, 1, 1}, {9548, 9508, 9527, 1, 0, 1, 1},
                          {9551, 9511, 9529, 1, 0, 1, 0}, {9550, 9511, 9533, 1, 0, 1, 0}, {9549, 9514, 9532, 1, 1, 0, 1}};

struct CutOff : ::testing::Test
{
    TestServer srv;
    // The session opens before SetUp adds the network, so the rows are written while it is already
    // logged in.
    std::unique_ptr<TestSession> admin = Admin(srv);

    void SetUp() override
    {
        srv.Run([](ServerEngine &e) {
            SqlDb &db = e.Db();
            ElementRowWriter w(db, 1);
            for (const TElem &el : kElems) {
                ElementRowWriter::Row r;
                r.id = el.id;
                r.tip = el.tip;
                r.network = el.network;
                // The code returns as the chamber caption of a drain valve: 9504 is expected later
                // as Э-9504.
                r.cod = QStringLiteral("Э-%1").arg(el.id);
                r.points << TRealPoint{double(el.id), 0};
                w.Add(r);
                // Each consumer needs this card: the last case of the search deletes the one of
                // 9505 and expects code -6.
                if (el.tip == 1)
                    db.Exec(QStringLiteral("INSERT INTO PotrInfo (IdObject, Id) VALUES (1, ?)"), {el.id});
            }
            for (const TPipeRow &p : kPipes) {
                ElementRowWriter::Row r;
                r.id = p.id;
                r.tip = p.tip;
                r.network = p.network;
                r.geometry = ElementRowWriter::Line;
                // The points are only placeholders: pipe 9520 ends at (9502, 1) while chamber 9502
                // lies at (9502, 0). What joins them is the pair of ids written to Uchastki below.
                r.points << TRealPoint{double(p.a), 0} << TRealPoint{double(p.b), 1};
                w.Add(r);
                db.Exec(QStringLiteral("INSERT INTO Uchastki (IdObject, Id, Nusel, Kusel, Dlina) VALUES (1, ?, ?, ?, 50)"), {p.id, p.a, p.b});
            }
            for (const TValve &v : kValves)
                db.Exec(QStringLiteral("INSERT INTO Zadvizhki (IdObject, Id, IdTK, IdPipe, Pod, StepP, Obr, StepO) VALUES (1, ?, ?, ?, ?, ?, ?, ?)"),
                        {v.id, v.tk, v.pipe, v.pod, v.stepP, v.obr, v.stepO});
            // Source 9516 is left without a schedule on purpose, as a case expects -5 for it.
            // Water source 9513 has none either and still gets code 0 in mode 10.
            SeedIstokSchedule(db, 1, 9501, 150, 60, 25);
            SeedIstokSchedule(db, 1, 9510, 150, 60, 25);
        });
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_FALSE(admin->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    }
};

} // namespace

// Each case is checked twice, against valves worked out by hand and against the python search on
// the same database file. For pipe 9524 the walk from 9503 meets 9542 on pipe 9521 and 9543 on
// pipe 9522, so these two close both lines.
TEST_F(CutOff, SearchAgreesWithAnIndependentGraphSearch)
{
    struct TCase
    {
        const char *name;
        int pipe, network, istok, mode;
        // Given valves replace the nearest ones. With 9541 and 9545 the walk from 9524 passes
        // 9542, 9543 and 9544 and stops only at the far ends of the loop, so chamber 9504 is cut
        // off too.
        const char *given; // valve-ids document of modes 1 and 11
        int code;
        const char *before; // SQL run first
        // A valve already shut bounds the area but is not listed, as nothing is left to close: for
        // pipe 9527 the supply side is empty and the return side has 9548, giving "|9548". Ids
        // must stand in the order the server returns them.
        const char *zads;   // the closing valves worked out by hand, "supply|return"
    };
    // The case that deletes a consumer card has to stay last, because its SQL lasts for the rest
    // of the loop and the other cases on pipe 9524 need that card.
    const TCase cases[] = {
        {"branch to a consumer", 9524, 1, 9501, 0, "", 0, "", "9542,9543|9542,9543"},
        {"valves at both ends", 9522, 1, 9501, 0, "", 0, "", "9543,9544|9543,9544"},
        {"shut supply valve bounds unlisted", 9527, 1, 9501, 0, "", 0, "", "|9548"},
        {"valve on the return line only", 9526, 1, 9501, 0, "", 0, "", "9540,9541,9546|9547,9548"},
        {"pipe next to the source", 9520, 1, 9501, 0, "", -3, "", ""},
        {"given valves around the loop", 9524, 1, 9501, 1, R"({"ZadsP":[{"Id":9541},{"Id":9545}],"ZadsO":[{"Id":9541},{"Id":9545}]})", 0, "", "9541,9545|9541,9545"},
        {"an unknown given valve", 9524, 1, 9501, 1, R"({"ZadsP":[{"Id":9999}]})", -4, "", ""},
        {"pipe of another source", 9524, 1, 9510, 0, "", -1, "", ""},
        {"no valve met", 9530, 1, 9510, 0, "", -2, "", ""},
        {"water network", 9532, 3, 9513, 10, "", 0, "", "9549|"},
        {"source without a schedule", 9530, 1, 9516, 0, "", -5, "", ""},
        {"building without a card", 9524, 1, 9501, 0, "", -6, "DELETE FROM PotrInfo WHERE Id = 9505", ""},
    };
    const bool python = QFile::exists(QStringLiteral("/usr/bin/python3"));
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.name);
        if (*k.before)
            srv.Exec(QString::fromUtf8(k.before));
        admin->dm.cdsSpisok.Close();
        const auto o = admin->Call(QStringLiteral("CommunTasks"), {k.pipe, k.network, k.istok, k.mode >= 10 ? QVariant(0) : QVariant(-15.0),
                                                                    QString::fromUtf8(k.given), k.mode});
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        EXPECT_EQ(o.result.toInt(), k.code);
        // Codes -5 and -6 concern the schedule and the cards, not the graph, so python is not
        // asked. Without python installed only the code is checked; the hand lists and the area
        // are skipped as well.
        if (!python || k.code == -5 || k.code == -6)
            continue;
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral(VELMOR_FIXTURES "/calc/cutoff_check.py"), srv.DatabasePath(), QStringLiteral("1"),
                                             QString::number(k.network), QString::number(k.pipe), QString::number(k.istok),
                                             k.mode >= 10 ? QStringLiteral("1") : QStringLiteral("0"), QString::fromUtf8(k.given)});
        // A missing result or a failed script ends the whole test, not just this case.
        ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        const QJsonObject e = QJsonDocument::fromJson(py->Out.toUtf8()).object();
        EXPECT_EQ(e["code"].toInt(), k.code) << py->Out.toStdString();
        if (k.code != 0)
            continue;
        // Argument 4 works both ways: it carries the given valves in and the result document out.
        const QJsonObject d = QJsonDocument::fromJson(o.args.value(4).toString().toUtf8()).object();
        QStringList hand;
        for (const char *side : {"ZadsP", "ZadsO"}) {
            QStringList ids;
            for (const QJsonValue &v : d[QLatin1String(side)].toArray())
                ids << QString::number(v.toObject()["Id"].toInt());
            hand << ids.join(QLatin1Char(','));
        }
        EXPECT_EQ(hand.join(QLatin1Char('|')), QString::fromUtf8(k.zads));
        for (const char *side : {"ZadsP", "ZadsO", "SlivP", "SlivO"}) {
            // A side the script does not report is passed over rather than taken as empty.
            if (!e.contains(QLatin1String(side)))
                continue;
            QJsonArray ids;
            for (const QJsonValue &v : d[QLatin1String(side)].toArray())
                ids.append(v.toObject()["Id"].toInt());
            EXPECT_EQ(ids, e[QLatin1String(side)].toArray()) << side << " " << py->Out.toStdString();
        }
        // The area behind dspSpisok, sorted as python sorts it.
        QList<std::pair<int, int>> area;
        TClientDataSet &sp = admin->dm.cdsSpisok;
        sp.Open();
        for (sp.First(); !sp.Eof(); sp.Next())
            area.append({sp.FieldByName("Tip").AsInteger(), sp.FieldByName("Id").AsInteger()});
        sp.Close();
        // Pairs sort by type first, so {1, 9505} comes before {3, 9503} although its id is larger;
        // the order of the data set's rows does not matter.
        std::sort(area.begin(), area.end());
        QJsonArray got;
        for (const auto &[t, id] : area)
            got.append(QJsonArray{t, id});
        // Needed because a missing "area" in the python output reads as an empty array and would
        // equal an empty result.
        EXPECT_FALSE(got.isEmpty());
        EXPECT_EQ(got, e["area"].toArray()) << py->Out.toStdString();
    }
}

// The candidates: the closing valves and those the walk meets beyond each of them, per line;
// drain valves from the chamber with the lowest height mark.
TEST_F(CutOff, TheCandidatesAddTheRingBeyondTheClosingValves)
{
    // Pipe 9522 joins exactly these two chambers, so the lower mark, 118.5 at 9504, decides that
    // valve 9544 drains it on both lines.
    srv.Exec(QStringLiteral("UPDATE Schem SET Geo = CASE Id WHEN 9503 THEN 120 WHEN 9504 THEN 118.5 ELSE Geo END WHERE IdObject = 1"));
    const auto o = admin->Call(QStringLiteral("CommunTasks"), {9522, 1, 9501, -15.0, QString(), 0});
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    ASSERT_EQ(o.result.toInt(), 0);
    const QJsonObject d = QJsonDocument::fromJson(o.args.value(4).toString().toUtf8()).object();
    QStringList arm;
    for (const QJsonValue &v : d["ArmForUse"].toArray())
        arm << QStringLiteral("%1%2").arg(v.toObject()["IsPod"].toBool() ? "P" : "O").arg(v.toObject()["Id"].toInt());
    // The closing valves are 9543 and 9544. Beyond 9543 lies chamber 9503 with 9542, beyond 9544
    // lies 9504 with 9545, which adds one valve at each end. Supply comes first, then return.
    EXPECT_EQ(arm, (QStringList{"P9542", "P9543", "P9544", "P9545", "O9542", "O9543", "O9544", "O9545"}));
    for (const char *side : {"Sliv_ZadsP", "Sliv_ZadsO"}) {
        const QJsonArray drain = d[QLatin1String(side)].toArray();
        ASSERT_EQ(drain.size(), 1) << side;
        EXPECT_EQ(drain[0].toObject()["Id"].toInt(), 9544);
        EXPECT_EQ(drain[0].toObject()["TKCap"].toString(), QStringLiteral("Э-9504"));
    }
    // The buildings cut off: none here; the pipe itself to drain with its length.
    EXPECT_TRUE(d["Potr"].toArray().isEmpty());
    EXPECT_EQ(d["Pipe"].toObject()["DlinaP"].toDouble(), 50);

    // The consumer behind B: its loads now (heating by the outdoor temperature, hot water as
    // designed) and its cooling time with the storage factor of 40 h.
    srv.Exec(QStringLiteral("INSERT INTO ZavisimSource (IdObject, Id, Nagr) VALUES (1, 9505, 100)"));
    srv.Exec(QStringLiteral("INSERT INTO GVSparSource (IdObject, Id, Nagr) VALUES (1, 9505, 20)"));
    const auto b = admin->Call(QStringLiteral("CommunTasks"), {9524, 1, 9501, -15.0, QString(), 0});
    ASSERT_EQ(b.result.toInt(), 0);
    const QJsonArray potr = QJsonDocument::fromJson(b.args.value(4).toString().toUtf8()).object()["Potr"].toArray();
    ASSERT_EQ(potr.size(), 1);
    const QJsonObject p = potr[0].toObject();
    EXPECT_EQ(p["Id"].toInt(), 9505);
    EXPECT_DOUBLE_EQ(p["OtopR"].toDouble(), 100);
    // At -15 outdoors the design load of 100 falls to 75, while hot water stays at its full 20.
    EXPECT_NEAR(p["OtopT"].toDouble(), 100.0 * 33 / 44, 1e-9);
    EXPECT_DOUBLE_EQ(p["GVST"].toDouble(), 20);
    // About 8.03, from 40 times ln(33/27); the card has no factor of its own yet, so 40 applies.
    EXPECT_NEAR(p["Z"].toDouble(), 40 * std::log(33.0 / 27), 1e-9);

    // The building's category, residents, storage factor and the contacts linked to its address.
    srv.Exec(QStringLiteral("UPDATE PotrInfo SET Category = 2, People = 35, KoefZ = 25 WHERE IdObject = 1 AND Id = 9505"));
    // Address 77 is the link: the consumer points to it here, and DispOrgAddresses ties it to
    // organisation 9590.
    srv.Exec(QStringLiteral("UPDATE Schem SET IdAddr = 77 WHERE IdObject = 1 AND Id = 9505"));
    srv.Exec(QStringLiteral("INSERT INTO DispOrgs (Id, Caption, FIO, GPhones, MPhones, Mailes) VALUES "
                            "(9590, 'УК', 'Иванов', '\"1-11\";\"1-12\"', '\"8 900\"', 'a@velmor.ru')"));
    srv.Exec(QStringLiteral("INSERT INTO DispOrgAddresses (IdDispOrg, IdAddress) VALUES (9590, 77)"));
    const auto c = admin->Call(QStringLiteral("CommunTasks"), {9524, 1, 9501, -15.0, QString(), 0});
    ASSERT_EQ(c.result.toInt(), 0);
    const QJsonObject q = QJsonDocument::fromJson(c.args.value(4).toString().toUtf8()).object()["Potr"].toArray()[0].toObject();
    EXPECT_EQ(q["Category"].toInt(), 2);
    EXPECT_EQ(q["People"].toInt(), 35);
    EXPECT_NEAR(q["Z"].toDouble(), 25 * std::log(33.0 / 27), 1e-9);
    // The quotes around each stored phone are dropped, while the semicolon between the numbers of
    // one field stays; the fields are joined by commas after the caption and the name in brackets.
    EXPECT_EQ(q["Contacts"].toString(), QStringLiteral("УК (Иванов): 1-11;1-12, 8 900, a@velmor.ru"));

    // The contacts of listed consumers (what is no number left out), one row per address.
    ASSERT_FALSE(admin->Call(QStringLiteral("UchDam"), {1, 0, 0, 0, 0, QStringLiteral("9505,x,9512"), 21}).fault);
    TClientDataSet &ds = admin->dm.cdsPotrSystem;
    ds.Open();
    // Fatal, so that the fields below are not read from an empty set.
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 9505);
    EXPECT_EQ(ds.FieldByName("GPhones").AsString(), QStringLiteral("1-11;1-12"));
    EXPECT_EQ(ds.FieldByName("Mailes").AsString(), QStringLiteral("a@velmor.ru"));
    EXPECT_EQ(ds.FieldByName("IdAddr").AsInteger(), 77);
    ds.Close();
}
