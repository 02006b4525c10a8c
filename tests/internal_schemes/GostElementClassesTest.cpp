// The heat and electric element classes over the stand-in: rows, type and packet codes, the state
// read from the stored rows and its symbol codes (again after a second reading), the pipe's colour
// and the valves and orifices it carries (re-placed, deleted and saved with it, positions
// cross-checked by python3-shapely), electric end codes, and the areas a device feeds or switches
// (the server's walk against an independent python3 breadth-first walk over the stored rows).
#include "ExternalTool.h"
#include "GostServerFixture.h"
#include "internal_schemes/elements/ElectricOneLineElems.h"
#include "internal_schemes/elements/ElectroShina.h"
#include "internal_schemes/elements/ThermalElements.h"
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>

namespace {

// Checks the element classes without windows: a TRecordingSchemeHost stands for the scheme,
// objects are created into its arrays, and the results are compared with rows read directly from
// the server's database. StoreRow and SetState prepare rows for an object to read, while Place
// gives an object an id without reading its row. The classes are registered for each test and
// reset before the base teardown.
class GostClasses : public GostSchemeServer
{
protected:
    void SetUp() override
    {
        GostSchemeServer::SetUp();
        RegisterThermalElements();
        RegisterElectricOneLineElems();
        // The tests that use this id first assert that it is above 0, so a missing demo scheme
        // stops them early.
        substation = srv.Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема ТП-1'")).toInt();
    }
    void TearDown() override
    {
        ResetGostElemClasses();
        GostSchemeServer::TearDown();
    }
    // A stored point element of the scheme with a state row.
    int StoreRow(int schem, int tip, const QString &state)
    {
        // The id is one above the largest of the object, so the row does not collide with the
        // demo's elements. The geometry is filled with zero bytes because the callers look at the
        // state and not at the position.
        const int id = srv.Scalar(QStringLiteral("SELECT MAX(Id) + 1 FROM ElemsSchemsContent WHERE IdObject = 1")).toInt();
        srv.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, XY) VALUES (1, ?, ?, ?, zeroblob(16))"), {schem, id, tip});
        // A kind without state gets no row in ElemsSchemsState at all, so those cases also cover
        // reading an element whose state row is absent.
        if (!state.isEmpty())
            srv.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id) VALUES (1, ?)"), {id});
        SetState(id, state);
        return id;
    }
    void SetState(int id, const QString &state)
    {
        // The state is the SET part of an UPDATE, such as "Step = 0.5", and changes just the
        // columns it names. The state row must already exist, since an UPDATE without a matching
        // row changes nothing.
        if (!state.isEmpty())
            srv.Exec(QStringLiteral("UPDATE ElemsSchemsState SET %1 WHERE IdObject = 1 AND Id = ?").arg(state), {id});
    }
    TGostSchemeObject *Place(TRecordingSchemeHost &host, TGostObjType row, int id)
    {
        // The object gets its id but is not reloaded, which is enough for a command that goes by
        // id. The host must have an array for this kind.
        TGostSchemeObject *o = host.ElemsArr(row)->Put(CreateGostObject(row, &host), -1);
        o->SetId(id);
        return o;
    }

    int substation = 0;
};

QStringList Cods(const TGostSchemeObject *o)
{
    // An object that is not a TGostElement has no symbol codes and gives an empty list, so callers
    // need no check of their own.
    const auto *e = dynamic_cast<const TGostElement *>(o);
    return e ? e->SymbolCods() : QStringList();
}

} // namespace

TEST_F(GostClasses, EveryFamilyReadsItsStateAndShowsItsCodes)
{
    ASSERT_GT(substation, 0);
    struct
    {
        TSchemTypes Kind;
        TGostObjType Row;
        int TypeInd, LoadMod;
        // The codes of an object just created, before any row is read: a valve starts as "o" and a
        // regulator as "a", while the electric kinds start with none.
        QStringList New;
        QString First;
        // For the kinds with a Step, 0 gives "c", 1 gives "o" and a value between, such as 0.5 or
        // 0.25, gives "m".
        QStringList AfterFirst;
        QString Second;
        // The second state is laid over the first. The transformer starts with Schema1 to Schema3
        // at 1, 2, 3 and shows tr1, zv2, zi3; setting Schema1 to 0 and Schema3 to 1 drops the
        // first code, keeps zv2 from the untouched column and turns the third into tr3.
        QStringList AfterSecond;
    } const cases[] = {
        {stKamera, kobZad, 503, 52, {"o"}, "Step = 0.5", {"m"}, "Step = 0", {"c"}},
        {stKamera, kobDevZad, 508, 53, {"o"}, "Step = 0", {"c"}, "Step = 1", {"o"}},
        {stKamera, kobVozduh, 501, 54, {"o"}, "Step = 0.25", {"m"}, "Step = 0", {"c"}},
        {stKamera, kobShaiba, 506, 55, {}, "", {}, "", {}},
        {stKamera, kobRegul, 504, 56, {"a"}, "IsBefore = 1", {"b"}, "IsBefore = 0", {"a"}},
        {stKamera, kobPoint, 502, 57, {"p"}, "Pod = 0", {"o"}, "Pod = 1", {"p"}},
        {stKamera, kobRegulDH, 511, 59, {}, "LinkId = 4, LinkCod = 'in'", {}, "", {}},
        {stKamera, kobBackKlapan, 509, 51, {}, "", {}, "", {}},
        {stIstok, tobKotel, 621, 51, {}, "", {}, "", {}},
        {stElectric, eobTransformU, 701, 52, {}, "Schema1 = 1, Schema2 = 2, Schema3 = 3", {"tr1", "zv2", "zi3"}, "Schema1 = 0, Schema3 = 1", {"zv2", "tr3"}},
        {stElectric, eobComutator, 705, 53, {}, "IsSwitch = 0", {"off"}, "IsSwitch = 1", {"on"}},
        {stElectric, eobMarshrutizator, 709, 54, {}, "IsSwitch = 1", {"on"}, "IsSwitch = 0", {"off"}},
        {stElectric, eobPoint, 710, 51, {}, "", {}, "", {}},
        {stElectricOneLine, eobolTransformU, 801, 52, {}, "Schema2 = 3", {"zi2"}, "Schema2 = 0", {}},
        {stElectricOneLine, eobolComutator, 805, 53, {}, "IsSwitch = 0", {"off"}, "IsSwitch = 1", {"on"}},
        {stElectricOneLine, eobolMarshrutizator, 809, 54, {}, "IsSwitch = 0", {"off"}, "IsSwitch = 1", {"on"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(GostObjTypes(c.Row).Cap.toStdString() + " " + std::to_string(c.TypeInd));
        // The scheme just has to be one that can hold the rows, so the one-line kinds use the
        // substation's as well.
        const int schem = c.Kind == stKamera ? 1 : c.Kind == stIstok ? 2 : substation;
        TRecordingSchemeHost host(c.Kind, schem);
        TGostSchemeObject *o = host.ElemsArr(c.Row)->Put(CreateGostObject(c.Row, &host), -1);
        EXPECT_EQ(o->TypeInd(), c.TypeInd);
        EXPECT_EQ(o->LoadMod(), c.LoadMod);
        EXPECT_EQ(Cods(o), c.New) << "before any row is read";
        o->SetId(StoreRow(schem, c.TypeInd, c.First.isEmpty() ? QString() : c.First));
        o->Reload();
        EXPECT_FALSE(o->LoadFailed());
        EXPECT_EQ(Cods(o), c.AfterFirst);
        if (!c.Second.isEmpty()) {
            SetState(o->Id(), c.Second);
            // ReloadInfo reads the state again into an object that already has codes. A breaker
            // going from IsSwitch 0 to 1 must show "on" alone, not "off" and "on" together.
            o->ReloadInfo();
            EXPECT_EQ(Cods(o), c.AfterSecond) << "a second reading replaces the codes";
        }
        // This kind shows no symbol codes, so its link fields are the evidence that its state row
        // was read.
        if (auto *dh = dynamic_cast<TIstok_RegulDHObj *>(o)) {
            EXPECT_EQ(dh->LinkId(), 4);
            EXPECT_EQ(dh->LinkCod(), QStringLiteral("in"));
        }
    }
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
}

TEST_F(GostClasses, APipeIsColouredByDirectionAndRole)
{
    TRecordingSchemeHost host(stKamera, 1);
    auto *pipe = static_cast<TIstok_Line *>(host.ElemsArr(kobLine)->Put(CreateGostObject(kobLine, &host), -1));
    // Half a millimetre at 96 dots per inch: 96 * 0.5 / 25.4 is about 1.89 pixels.
    EXPECT_NEAR(pipe->Tol(), 96 * 0.5 / 25.4, 1e-12);
    EXPECT_EQ(pipe->LoadMod(), 58);
    struct
    {
        bool Pod;
        // Colours have blue in the high byte and red in the low one, so 0x0000FF is red and
        // 0xFF0000 is blue. Tip 0 and 2 are coloured by direction, red when Pod is set and blue
        // when not; Tip 1 and 3 are black either way.
        int Tip, Color;
    } const cases[] = {{true, 0, 0x0000FF}, {false, 0, 0xFF0000}, {true, 1, 0}, {false, 1, 0}, {true, 2, 0x0000FF}, {false, 2, 0xFF0000}, {true, 3, 0}, {false, 3, 0}};
    for (const auto &c : cases) {
        pipe->SetIsPod(c.Pod);
        pipe->SetTip(c.Tip);
        EXPECT_EQ(pipe->GetColor(), c.Color) << c.Pod << ' ' << c.Tip;
    }
    // The demo's return pipe reads blue.
    pipe->SetId(2);
    // The loop left the pipe with Tip 3, which is black, so the blue below shows that Reload
    // replaced the Tip as well.
    pipe->Reload();
    EXPECT_FALSE(pipe->IsPod());
    EXPECT_EQ(pipe->GetColor(), 0xFF0000);
}

TEST_F(GostClasses, ThePipesValvesAndOrificesFollowItAndGoWithIt)
{
    TRecordingSchemeHost host(stKamera, 1);
    auto *pipe = static_cast<TIstok_Line *>(host.ElemsArr(kobLine)->Put(CreateGostObject(kobLine, &host), -1));
    pipe->SetPoints({{0, 0}, {100, 0}, {100, 100}});
    // The pipe is saved before its children because their rows refer to it by id, and it has none
    // until this save.
    pipe->SaveToBase();
    ASSERT_GT(pipe->Id(), 0);
    auto *valve = static_cast<TIstok_ZadObj *>(host.ElemsArr(kobZad)->Put(CreateGostObject(kobZad, &host), -1));
    // The pipe has edge 0 from (0, 0) to (100, 0) and edge 1 from (100, 0) to (100, 100). The
    // valve lies 30 of 100 along edge 1 and the orifice 40 of 100 along edge 0, so a drag of the
    // shared vertex affects both.
    valve->SetPosition({100, 30});
    valve->SetLine(pipe);
    auto *orifice = static_cast<TIstok_ShaibaObj *>(host.ElemsArr(kobShaiba)->Put(CreateGostObject(kobShaiba, &host), -1));
    orifice->SetPosition({40, 0});
    orifice->SetLine(pipe);
    valve->SaveToBase();
    orifice->SaveToBase();
    ASSERT_GT(valve->Id(), 0);
    ASSERT_GT(orifice->Id(), 0);
    EXPECT_EQ(pipe->Childs().size(), 2u);

    // Moves of the whole pipe and drags of its vertices; python3-shapely places each child.
    QString input;
    std::vector<TRealPoint> ours;
    // For each child, writes the ends of its edge and its share along that edge to the script's
    // input, and its own position to ours. Both grow in the same order, so output row i belongs to
    // ours[i]; three calls with two children make six rows. Seventeen significant digits carry a
    // double through text without loss.
    auto record = [&] {
        for (TGostOnLineElement *e : {static_cast<TGostOnLineElement *>(valve), static_cast<TGostOnLineElement *>(orifice)}) {
            const TRealPoint a = pipe->Points()[size_t(e->NEdge())], b = pipe->Points()[size_t(e->NEdge() + 1)];
            input += QStringLiteral("%1 %2 %3 %4 %5\n").arg(a.X, 0, 'g', 17).arg(a.Y, 0, 'g', 17).arg(b.X, 0, 'g', 17).arg(b.Y, 0, 'g', 17).arg(e->PerPos(), 0, 'g', 17);
            ours.push_back(e->Position());
        }
    };
    pipe->Offset(10, 5, true, true);
    record();
    EXPECT_EQ(valve->Position(), (TRealPoint{110, 35}));
    int ind = 1;
    // A child keeps its share of the edge and not its distance from an end. If vertex 1 goes from
    // (110, 5) to (135, 5), the valve at 0.3 of the edge to (110, 105) comes to (127.5, 35), and
    // the orifice at 0.4 of the edge from (10, 5) comes to (60, 5).
    pipe->OffsetVertex(ind, 25, 0);
    record();
    ind = 2;
    pipe->OffsetVertex(ind, 0, 40);
    record();
    const auto out = RunExternalTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys
from shapely.geometry import LineString
for s in sys.stdin:
    ax, ay, bx, by, t = map(float, s.split())
    p = LineString([(ax, ay), (bx, by)]).interpolate(t, normalized=True)
    print(repr(p.x), repr(p.y))
)")},
                                     input);
    // Without python3 or shapely there is no output to compare, and this part is skipped instead
    // of failing the test.
    if (out && !out->trimmed().isEmpty()) {
        const QStringList rows = out->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(rows.size(), qsizetype(ours.size()));
        for (size_t i = 0; i < ours.size(); ++i) {
            const std::vector<double> v = NumbersOf(rows[qsizetype(i)]);
            EXPECT_NEAR(ours[i].X, v[0], 1e-9) << i;
            EXPECT_NEAR(ours[i].Y, v[1], 1e-9) << i;
        }
    }

    // A refused pipe save still saves its children.
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_pipe BEFORE UPDATE OF XY ON ElemsSchemsContent WHEN NEW.Id = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                 .arg(pipe->Id()));
    // The trigger refuses updates of the pipe's row alone, so the valve's update can still go
    // through. The comparison needs the stored point to be older than the moves above; otherwise a
    // skipped child save would look the same.
    const QByteArray before = srv.Scalar(QStringLiteral("SELECT XY FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {valve->Id()}).toByteArray();
    talk.Clear();
    pipe->SaveToBase();
    // One box for the pipe and none for the children, whose saves succeeded.
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Проблемы при сохранении объекта \"Трубопроводы\"")});
    const QByteArray after = srv.Scalar(QStringLiteral("SELECT XY FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {valve->Id()}).toByteArray();
    EXPECT_NE(after, before);
    EXPECT_EQ(after, WritePointXY(valve->Position()));
    srv.Exec(QStringLiteral("DROP TRIGGER refuse_pipe"));

    // Deleting the pipe (one question) deletes its children without asking.
    const int valveId = valve->Id(), orificeId = orifice->Id(), pipeId = pipe->Id();
    talk.Clear();
    EXPECT_TRUE(pipe->DeleteObj(true));
    EXPECT_EQ(talk.Questions.size(), 1);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent WHERE IdObject = 1 AND Id IN (?, ?, ?)"), {valveId, orificeId, pipeId}).toInt(), 0);
    EXPECT_EQ(host.ElemsArr(kobZad)->Find(valveId), nullptr);
    EXPECT_EQ(host.ElemsArr(kobShaiba)->Find(orificeId), nullptr);
}

TEST_F(GostClasses, ElectricEndCodesAreStoredNormalised)
{
    struct
    {
        const char *Cod, *Stored;
    } const cases[] = {{"1", "1o"}, {"2", "2o"}, {"3", "3o"}, {"4", "4"}, {"21", "21"}, {"2o", "2o"}, {"", ""}, {"in", "in"}, {" 2", " 2"}};
    // Exactly "1", "2" and "3" gain an "o". The match is on the whole string without trimming, so
    // "21", "2o" and " 2" stay as they are, and so does an empty code.
    for (const auto &c : cases)
        EXPECT_EQ(TEl_Line::NormalizeEndCod(QString::fromUtf8(c.Cod)), QString::fromUtf8(c.Stored)) << c.Cod;
    ASSERT_GT(substation, 0);
    TRecordingSchemeHost host(stElectric, substation);
    auto *l = static_cast<TEl_Line *>(host.ElemsArr(eobLine)->Put(CreateGostObject(eobLine, &host), -1));
    l->SetPoints({{0, 0}, {50, 0}});
    // One end has a code that is changed on saving and the other one that is not, so the stored
    // row shows both outcomes.
    l->Nusel.SetBind(10, 1, QStringLiteral("2"));
    l->Kusel.SetBind(11, 0, QStringLiteral("21"));
    l->SaveToBase();
    ASSERT_GT(l->Id(), 0) << talk.Boxes.join(u'|').toStdString();
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Nusel || ' ' || NuselCod || ' ' || Kusel || ' ' || KuselCod FROM ElemsSchemsLines WHERE IdObject = 1 AND Id = ?"), {l->Id()})
                  .toString(),
              QStringLiteral("10 2o 11 21"));
    EXPECT_EQ(l->Nusel.Cod, QStringLiteral("2")) << "the line in memory keeps the pivot's code";
}

TEST_F(GostClasses, FedAndSwitchedAreasAgreeWithAPythonWalk)
{
    ASSERT_GT(substation, 0);
    // A hand-built one-line scheme: bar 9351 fed by the network's source (linked), two breakers
    // 9353 and 9355 in parallel to bar 9357, which feeds the transformer 9359.
    const int hand = srv.Scalar(QStringLiteral("SELECT MAX(Id) + 1 FROM ElemSchems WHERE IdObject = 1")).toInt();
    srv.Exec(QStringLiteral("INSERT INTO ElemSchems (IdObject, Id, IdElem, IdNetwork, Caption) VALUES (1, ?, ?, 1, 'Ручная')"), {hand, -hand});
    const struct
    {
        // N and K are the ends of a line (831) and stay 0 for the bars (850), the breakers (805)
        // and the transformer (801). The first path runs 9351, 9354, 9353, 9358, 9357 and the
        // second 9351, 9356, 9355, 9360, 9357; then 9361 leads on to 9359.
        int Id, Tip, N, K;
    } rows[] = {{9351, 850, 0, 0}, {9353, 805, 0, 0}, {9354, 831, 9351, 9353}, {9355, 805, 0, 0}, {9356, 831, 9351, 9355},
                {9357, 850, 0, 0}, {9358, 831, 9353, 9357}, {9360, 831, 9355, 9357}, {9359, 801, 0, 0}, {9361, 831, 9357, 9359}};
    for (const auto &r : rows) {
        srv.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, XY) VALUES (1, ?, ?, ?, zeroblob(16))"), {hand, r.Id, r.Tip});
        if (r.Tip == 831)
            srv.Exec(QStringLiteral("INSERT INTO ElemsSchemsLines (IdObject, Id, Nusel, Kusel) VALUES (1, ?, ?, ?)"), {r.Id, r.N, r.K});
    }
    // The LinkId above 0 is what makes this bar a feed in the walk. The breakers have no state
    // rows yet, and the query below reads that as switched on.
    srv.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, LinkId) VALUES (1, 9351, 1)"));
    auto pythonArea = [&](int schem, int op, int start) {
        // One text line per element with six numbers: id, type, switch state, both line ends and
        // the link. Missing values become defaults, since the script needs an integer in every
        // place, and a missing switch state counts as closed.
        const QString rowsText = srv.Scalar(QStringLiteral(
            "SELECT group_concat(e.Id || ' ' || e.Tip || ' ' || IFNULL(s.IsSwitch, 1) || ' ' || IFNULL(l.Nusel, 0) || ' ' || IFNULL(l.Kusel, 0) || ' ' || IFNULL(s.LinkId, 0), char(10)) "
            "FROM ElemsSchemsContent e LEFT JOIN ElemsSchemsState s ON s.IdObject = e.IdObject AND s.Id = e.Id "
            "LEFT JOIN ElemsSchemsLines l ON l.IdObject = e.IdObject AND l.Id = e.Id WHERE e.IdObject = 1 AND e.IdSchem = ?"), {schem}).toString();
        // The walk enters an open switch but does not go past it, so the switch itself belongs to
        // the fed area. For 203 the area is all that is reached from the start. Otherwise it is
        // what the feeds reach with the start as it stands, less what they reach with it opened,
        // less the start itself.
        const auto out = RunExternalTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys
from collections import defaultdict, deque
lines = sys.stdin.read().split('\n')
op, start = map(int, lines[0].split())
tip, off, adj, link = {}, set(), defaultdict(list), {}
rows = [list(map(int, s.split())) for s in lines[1:] if s.strip()]
for i, t, sw, n, k, lk in rows:
    tip[i] = t; link[i] = lk
    if t in (705, 805, 709, 809) and not sw:
        off.add(i)
for i, t, sw, n, k, lk in rows:
    if t in (505, 731, 831):
        for e in (n, k):
            if e in tip and e != i:
                adj[i].append(e); adj[e].append(i)
def fed(srcs, opened):
    seen = set(s for s in srcs if s in tip); q = deque(seen)
    while q:
        x = q.popleft()
        if x in off or x == opened:
            continue
        for y in adj[x]:
            if y not in seen:
                seen.add(y); q.append(y)
    return seen
if op == 203:
    area = fed([start], 0)
else:
    feeds = [i for i in tip if tip[i] == 710 or (tip[i] == 850 and link[i] > 0)]
    area = fed(feeds, 0) - fed(feeds, start) - {start}
print(' '.join(map(str, sorted(area))))
)")},
                                         QStringLiteral("%1 %2\n").arg(op).arg(start) + rowsText);
        return out ? std::optional<QString>(out->trimmed()) : std::nullopt;
    };
    // The element's area command: every stored element of the scheme in its array, the answer
    // selected.
    auto clientArea = [&](TSchemTypes kind, int schem, int id) {
        TRecordingSchemeHost host(kind, schem);
        const QString all = srv.Scalar(QStringLiteral("SELECT group_concat(Id || ' ' || Tip, ',') FROM ElemsSchemsContent WHERE IdObject = 1 AND IdSchem = ?"), {schem}).toString();
        TGostElement *device = nullptr;
        for (const QString &r : all.split(u',')) {
            const std::vector<double> v = NumbersOf(r);
            // Kinds for which the host has no array are left out, since Place would have nowhere
            // to put them.
            const TGostObjType t = GetGostObjType(int(v[1]));
            if (!host.ElemsArr(t))
                continue;
            TGostSchemeObject *o = Place(host, t, int(v[0]));
            if (int(v[0]) == id)
                device = dynamic_cast<TGostElement *>(o);
        }
        QStringList t;
        if (!device) {
            // ADD_FAILURE marks the test as failed but does not leave the function, so an empty
            // answer is returned to avoid using a null device.
            ADD_FAILURE() << "no device " << id;
            return t.join(u' ');
        }
        TMessage m;
        // The command leaves its answer in the host's selection. The ids are sorted as numbers, as
        // the script sorts them, so that the two texts can be compared directly.
        m.Msg = elm_DISPAREA;
        EXPECT_TRUE(device->MessageHandler(m));
        QList<int> ids;
        for (int i = 0; i < host.Selection.Length(); ++i)
            ids << host.Selection.GetElement(i)->Id();
        std::sort(ids.begin(), ids.end());
        for (int i : ids)
            t << QString::number(i);
        host.Selection.Clear();
        return t.join(u' ');
    };
    const int oneLine = srv.Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Однолинейная схема сети'")).toInt();
    ASSERT_GT(oneLine, 0);
    struct
    {
        const char *Name;
        TSchemTypes Kind;
        // Op tells the Python walk which rule to use: 203 for the area fed from a point, 201 for
        // the area behind a switch. The element under test gets the same command in both cases and
        // chooses by itself.
        int Schem, Op, Start;
        // The changes stay in the database, so the order of the cases matters: QF-1 is switched
        // off while QF-2 is still on from the case before. The last case inserts a state row
        // because breaker 9355 has had none so far.
        const char *Before; // a state changed first
        // In the hand-built scheme, opening 9353 alone changes nothing, as 9357 is still fed
        // through 9355, hence 0. With 9355 off, all ten elements are reached while 9353 is closed,
        // but just 9351, 9354, 9353, 9356 and 9355 once it is open; the difference is 9357 to 9361
        // without a gap, which is 5.
        int Size;
    } const cases[] = {
        {"the demo point feeds up to the open breaker", stElectric, substation, 203, 9300, "", 9},
        {"QF-2 switched on: the meter is fed too", stElectric, substation, 203, 9300,
         "UPDATE ElemsSchemsState SET IsSwitch = 1 WHERE IdObject = 1 AND Id = 9303", 11},
        {"QF-1 switched off: the transformer is not fed", stElectric, substation, 203, 9300,
         "UPDATE ElemsSchemsState SET IsSwitch = 0 WHERE IdObject = 1 AND Id = 11", 9},
        {"the demo one-line breaker switches what lies beyond it", stElectricOneLine, oneLine, 201, 9311, "", 4},
        {"a breaker with a parallel path switches nothing", stElectricOneLine, hand, 201, 9353, "", 0},
        {"the parallel breaker off: the first one switches the bar and the transformer", stElectricOneLine, hand, 201, 9353,
         "INSERT INTO ElemsSchemsState (IdObject, Id, IsSwitch) VALUES (1, 9355, 0)", 5},
    };
    QList<int> fedSizes;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        if (*c.Before)
            srv.Exec(QString::fromUtf8(c.Before));
        const QString got = clientArea(c.Kind, c.Schem, c.Start);
        // Empty parts are skipped because splitting an empty answer would otherwise give one part
        // and a size of 1 instead of 0.
        EXPECT_EQ(got.split(u' ', Qt::SkipEmptyParts).size(), c.Size) << got.toStdString();
        // python3 absent: the sizes above still hold.
        if (const auto expected = pythonArea(c.Schem, c.Op, c.Start))
            EXPECT_EQ(got, *expected);
        if (c.Op == 203)
            fedSizes << int(got.split(u' ', Qt::SkipEmptyParts).size());
    }
    EXPECT_EQ(talk.Boxes, QStringList());
    // Switching QF-2 on grew the fed area; switching QF-1 off shrank it.
    ASSERT_EQ(fedSizes.size(), 3);
    EXPECT_GT(fedSizes[1], fedSizes[0]);
    EXPECT_LT(fedSizes[2], fedSizes[1]);
}

TEST_F(GostClasses, ABusBarIsDrawnAlongAnAxisAndKeepsItsNodesApart)
{
    ASSERT_GT(substation, 0);
    TRecordingSchemeHost host(stElectric, substation);
    auto *bar = static_cast<TElectro_Shina *>(host.ElemsArr(eobShina)->Put(CreateGostObject(eobShina, &host), -1));
    // Drawing: the free end follows the larger displacement; a 45-degree end becomes horizontal.
    struct
    {
        // Each bar starts at (100, 100). A drag to (130, 110) is 30 across and 10 down, so the end
        // goes to (130, 100); finishing at (130, 140) is 30 across and 40 down, so the bar turns
        // vertical and ends at (100, 140). The last draw leaves a bar from (100, 100) to (130,
        // 100), which the rest of the test uses.
        TRealPoint Drag, DragEnd, Finish, FinishEnd;
    } const draws[] = {
        {{130, 110}, {130, 100}, {130, 140}, {100, 140}},
        {{105, 160}, {100, 160}, {140, 140}, {140, 100}},
        {{60, 100}, {60, 100}, {130, 130}, {130, 100}},
    };
    for (const auto &d : draws) {
        bar->StartNew({100, 100});
        bar->DragNew(d.Drag);
        EXPECT_EQ(bar->Points()[1], d.DragEnd);
        bar->FinishNew(d.Finish);
        EXPECT_EQ(bar->Points()[1], d.FinishEnd);
    }
    // Nodes: strictly between the ends and 10 or more from every vertex along the axis.
    EXPECT_TRUE(bar->IsHorz());
    struct
    {
        TRealPoint P;
        // The rows build on each other. (110, 103) is accepted and put on the axis at (110, 100);
        // 115 is then refused as 5 from that node, while 120 is accepted at exactly 10 from both
        // 110 and 130, and 125 is refused as 5 from either neighbour.
        bool Added;
    } const nodes[] = {{{100, 100}, false}, {{95, 100}, false}, {{131, 100}, false}, {{105, 99}, false}, {{110, 103}, true},
                       {{115, 100}, false}, {{120, 100}, true}, {{125, 100}, false}};
    for (const auto &n : nodes)
        EXPECT_EQ(bar->AddNode(n.P), n.Added) << n.P.X;
    // Nodes go in right after the first end, on the bar's axis.
    EXPECT_EQ(bar->Points(), (TRealPointsArr{{100, 100}, {120, 100}, {110, 100}, {130, 100}}));
    // The pivot number is the index in Points and not the order along the bar: the node at 110 was
    // added first and pushed to index 2 by the node at 120.
    EXPECT_EQ(bar->GetNearPivot({112, 90}), 2);
    // An end dragged along the axis stops 10 short of its neighbour; across the axis nothing moves.
    EXPECT_FALSE(bar->MoveVertex(3, -5, 0)) << "121 is within 10 of the node at 120";
    EXPECT_EQ(bar->Points()[3], (TRealPoint{130, 100}));
    // The bar is horizontal, so 15 is added to X and the 20 across the axis is dropped.
    EXPECT_TRUE(bar->MoveVertex(3, 15, 20));
    EXPECT_EQ(bar->Points()[3], (TRealPoint{145, 100}));
    EXPECT_TRUE(bar->DeleteNode({120, 100}));
    EXPECT_FALSE(bar->DeleteNode({100, 100})) << "an end is no node";
    // The caption goes above the middle of a horizontal bar, above the upper end of a vertical one.
    const double w = bar->WidthPix();
    EXPECT_EQ(bar->CaptionPoint(), (TRealPoint{bar->Midle().X, 100 - (w + 10)}));
    // Stored with a width of 0: read as 5 mm and saved back as 5.
    bar->SetCaption(QStringLiteral("Ш-2"));
    bar->SaveToBase();
    ASSERT_GT(bar->Id(), 0) << talk.Boxes.join(u'|').toStdString();
    // A bar keeps its width in the Angle column, so clearing that column is how a stored width of
    // 0 is made.
    srv.Exec(QStringLiteral("UPDATE ElemsSchemsContent SET Angle = 0 WHERE IdObject = 1 AND Id = ?"), {bar->Id()});
    // A second host with a new object makes sure that the values below come from the stored row
    // and not from the bar in memory.
    TRecordingSchemeHost other(stElectric, substation);
    auto *back = static_cast<TElectro_Shina *>(other.ElemsArr(eobShina)->Put(CreateGostObject(eobShina, &other), -1));
    back->SetId(bar->Id());
    back->Reload();
    EXPECT_EQ(back->Width(), 5.0);
    EXPECT_EQ(back->Caption(), QStringLiteral("Ш-2"));
    // Two ends and the node at 110, as the node at 120 was deleted before the save.
    EXPECT_EQ(back->Points().size(), 3u);
    back->SaveToBase();
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Angle FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {bar->Id()}).toDouble(), 5.0);
    // The substation's bar shows its nodes, the one-line bar only while edited.
    TRecordingSchemeHost one(stElectricOneLine, substation);
    auto *ol = one.ElemsArr(eobolShina)->Put(CreateGostObject(eobolShina, &one), -1);
    EXPECT_TRUE(bar->ShowNodes());
    EXPECT_FALSE(static_cast<TElectro_Shina *>(ol)->ShowNodes());
    // A line end dropped on the bar binds to its nearest node.
    auto *line = static_cast<TEl_Line *>(host.ElemsArr(eobLine)->Put(CreateGostObject(eobLine, &host), -1));
    line->SetPoints({{110, 40}, {110, 99}});
    // BindEnd(1) binds the last end, held in Kusel. That end is 1 short of the bar and moves onto
    // the node at (110, 100), which has become pivot 1 since the node at 120 was deleted.
    line->BindEnd(1);
    EXPECT_EQ(line->Kusel.Id, bar->Id());
    EXPECT_EQ(line->Kusel.Pivot, 1);
    EXPECT_EQ(line->Points().back(), bar->GetPivot(1));
}
