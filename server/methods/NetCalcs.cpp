/*
 * Calculates water supply, drainage, waste collection and electric networks kept in the database
 * as elements and joining edges, checks their data for gaps and seeds demo input. A run loads one
 * network into a graph; except for waste, it then walks breadth-first from the source, and the
 * order of nodes and edges found there drives the subtree sums, the hydraulic solver's numbering
 * and the rows written. Waste has its own directed search from each container site. Results are
 * computed in full before a single transaction writes them under the object and user, so a refused
 * calculation leaves the tables as they were. A run returns 0 on success and a nonzero code after
 * reporting a reason through addMsg.
 */
#include "NetCalcs.h"
#include "calc/core/HeatNetSolver.h"
#include "db/SqlDb.h"
#include <QSet>
#include <cmath>
#include <deque>
#include <map>
#include <numbers>

// Inside a namespace of its own: the server is built in unity files beside HeatCalc.cpp.
namespace netcalc {

namespace {

// Codes compared with Schem.Tip; nodes and edges share that column and one id space.
constexpr int kTipWell = 15, kTipReservuar = 74, kTipDrClear = 102, kTipTKOSite = 201, kTipELIst = 302, kTipELApparat = 306,
              kTipAirLine = 310, kTipKabLine = 311;
constexpr double kColdWater = 10;      // water temperature of the supply network, degrees
constexpr double kHydrantFlow = 36;    // a fire hydrant's draw, t/h (10 l/s)
// Manning roughness; in ManningPartFull the flow at a given filling is inversely proportional to
// it.
constexpr double kManningN = 0.013;
// Stored beside each computed velocity as its limits; the calculation neither clamps to them nor
// fails on them.
constexpr double kDrainVMin = 0.7, kDrainVMax = 4; // m/s
// Stands in for a power factor that is NULL or zero on the card.
constexpr double kDefaultCosFi = 0.9;

// An edge of a network: its element, its end nodes (0 unknown) and length.
struct TEdge
{
    // An edge with a zero or unknown end stays in the graph: walks skip it, but FindNetDataErrors
    // needs it to report the missing joint.
    int id = 0, tip = 0, from = 0, to = 0;
    // Metres; 0 means not given, and the type's card may then supply it.
    double length = 0;
};

// Edges are referred to by their index in the vector, so it must not be reordered or shortened
// once byNode is filled. Changing an edge's length in place is fine.
struct TGraph
{
    std::vector<TEdge> edges;
    // An edge is listed under both of its ends whatever its drawn direction; code that cares about
    // direction must compare from and to itself.
    std::map<int, std::vector<int>> byNode; // node -> edge indexes
    QHash<int, int> tip;                    // node id -> element type
    QHash<int, QString> cod;
    // Fails for 0, for a deleted element and for an id that belongs to an edge, since ReadGraph
    // puts none of these in tip.
    bool Known(int node) const { return node > 0 && tip.contains(node); }
};

// Nodes are read for the whole object, edges just for one network and the given types. edgeTips
// goes into the SQL text as it is, so it has to be a fixed list such as "310, 311". check is
// called after each 1000 edges.
TGraph ReadGraph(SqlDb &db, int idObject, int idNetwork, const QString &edgeTips, const std::function<void()> &check)
{
    TGraph g;
    {
        // Types 22, 23, 210, 310 and 311 are the edges of the calculations below; leaving them out
        // here keeps an edge id from being accepted as an end node.
        SqlQuery q(db, QStringLiteral("SELECT Id, Tip, Cod FROM Schem WHERE IdObject = ? AND Tip NOT IN (2, 22, 23, 210, 310, 311)"));
        q.BindAll({idObject});
        while (q.Next()) {
            g.tip.insert(q.Value(0).toInt(), q.Value(1).toInt());
            g.cod.insert(q.Value(0).toInt(), q.Value(2).toString());
        }
    }
    // The LEFT JOIN keeps an edge that has no Uchastki row, with both ends and the length 0. ABS
    // is needed because node ids may be stored with a minus sign. The order by id makes the walk
    // repeatable: in a loop the same edge closes it on each run.
    SqlQuery q(db, QStringLiteral("SELECT s.Id, s.Tip, ABS(COALESCE(u.Nusel, 0)), ABS(COALESCE(u.Kusel, 0)), COALESCE(u.Dlina, 0) FROM Schem s "
                                  "LEFT JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id "
                                  "WHERE s.IdObject = ? AND s.Tip IN (%1) AND s.IdNetwork = ? ORDER BY s.Id")
                       .arg(edgeTips));
    q.BindAll({idObject, idNetwork});
    int rows = 0;
    while (q.Next()) {
        if (++rows % 1000 == 0)
            check();
        TEdge e{q.Value(0).toInt(), q.Value(1).toInt(), q.Value(2).toInt(), q.Value(3).toInt(), q.Value(4).toDouble()};
        const int idx = int(g.edges.size());
        g.edges.push_back(e);
        if (e.from > 0)
            g.byNode[e.from].push_back(idx);
        // An edge from a node to itself is listed once, not twice.
        if (e.to > 0 && e.to != e.from)
            g.byNode[e.to].push_back(idx);
    }
    return g;
}

// The walk from a source: nodes in the order reached, each with the edge it was reached by (-1
// for the source), and every edge used (tree edges and those closing loops). A node for which
// stop is true is reached but not passed.
struct TWalk
{
    std::vector<int> nodes;
    QHash<int, int> parentEdge; // node -> edge index
    std::vector<int> edges;
};

// Breadth-first, so a parent stands before its children in nodes and each node is reached over the
// fewest edges. Drawn direction is ignored. For edges S-A, S-B and A-B from S, nodes are S, A, B
// with parents S-A and S-B; A-B gets into edges when A is handled but becomes nobody's parent
// edge.
TWalk WalkGraph(const TGraph &g, int source, const std::function<bool(int edge)> &open, const std::function<bool(int node)> &stop)
{
    TWalk w;
    // Both ends list the same edge; without this mark a tree edge would be recorded again from its
    // far end.
    std::vector<char> used(g.edges.size(), 0);
    std::deque<int> todo{source};
    w.nodes = {source};
    w.parentEdge.insert(source, -1);
    while (!todo.empty()) {
        const int node = todo.front();
        todo.pop_front();
        // The source is exempt because it can itself be of a stopping type, for example a
        // reservoir feeding a water network; the walk would otherwise end at once.
        if (node != source && stop(node))
            continue;
        const auto it = g.byNode.find(node);
        if (it == g.byNode.end())
            continue;
        for (int j : it->second) {
            const TEdge &e = g.edges[j];
            if (used[j] || !open(j) || !g.Known(e.from) || !g.Known(e.to) || e.from == e.to)
                continue;
            used[j] = 1;
            w.edges.push_back(j);
            const int other = e.from == node ? e.to : e.from;
            // parentEdge doubles as the visited set, which is why the source is entered with -1
            // before the loop.
            if (!w.parentEdge.contains(other)) {
                w.parentEdge.insert(other, j);
                w.nodes.push_back(other);
                todo.push_back(other);
            }
        }
    }
    return w;
}

// Sums of a per-node value over the subtree each tree edge carries towards the source.
QHash<int, double> SubtreeSums(const TGraph &g, const TWalk &w, const QHash<int, double> &atNode)
{
    QHash<int, double> below; // node -> sum of its subtree
    QHash<int, double> edgeSum;
    // Going backwards through the walk's order handles children before their parent, so a node's
    // sum is complete when it is passed on. For a chain S-A-B with 4 at A and 6.5 at B, edge A-B
    // gets 6.5 and edge S-A gets 10.5. Loop-closing edges get no entry and read as 0.
    for (auto it = w.nodes.rbegin(); it != w.nodes.rend(); ++it) {
        const int node = *it;
        below[node] += atNode.value(node);
        const int j = w.parentEdge.value(node, -1);
        if (j < 0)
            continue;
        const TEdge &e = g.edges[j];
        const int parent = e.from == node ? e.to : e.from;
        below[parent] += below[node];
        edgeSum.insert(j, below[node]);
    }
    return edgeSum;
}

// The query must take the object id as its one parameter and return an id and a number. Rows with
// the same id are added together, which the waste run relies on to total the producers of a site.
QHash<int, double> ReadNodeValues(SqlDb &db, const QString &sql, int idObject)
{
    QHash<int, double> out;
    SqlQuery q(db, sql);
    q.BindAll({idObject});
    while (q.Next())
        out[q.Value(0).toInt()] += q.Value(1).toDouble();
    return out;
}

// Runs write in one transaction; any failure rolls it back.
template <class F>
void InTransaction(SqlDb &db, F write)
{
    // Begin stands outside the try, so a failure to start is not followed by a rollback; Commit
    // stands inside, so a failed commit is. The exception goes on to the caller either way.
    db.Begin();
    try {
        write();
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

// Reports the start of a stage with 0 as the last argument; the runs report its end themselves,
// with the same id, a count and 1.
void Stage(const TCalcProgress &p, int id, const QString &caption)
{
    p.stage(id, caption, QString(), 0);
    p.progress(QStringLiteral("-1"), caption, true);
}

// The water pipes: card data and the valves that shut them.
struct TWaterPipe
{
    // Diameter and roughness are in millimetres, the share in percent. A share of -1 means not
    // given, which has to stay distinct from a real 0.
    double diam = 0, rough = kDefaultRough, share = -1;
    bool open = true;
};

// A pipe is open when its IsPipe is not 0 and no valve on it with a nonzero Pod has StepP at or
// below 0. A NULL step does not shut the pipe, as the comparison is then not true. A pipe without
// a card gets diameter 0, the default roughness, no share of its own and counts as open.
QHash<int, TWaterPipe> ReadWaterPipes(SqlDb &db, int idObject)
{
    QHash<int, TWaterPipe> out;
    SqlQuery q(db, QStringLiteral("SELECT s.Id, COALESCE(i.Diam, 0), COALESCE(i.Sher, ?), COALESCE(i.Dol, -1), COALESCE(i.IsPipe, 1), "
                                  "COALESCE(i.Dlina, 0), EXISTS (SELECT 1 FROM Zadvizhki z WHERE z.IdObject = s.IdObject AND z.IdPipe = s.Id "
                                  "AND z.Pod <> 0 AND z.StepP <= 0) FROM Schem s LEFT JOIN UchHydroInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id "
                                  "WHERE s.IdObject = ? AND s.Tip = 22"));
    // The default roughness is bound first because its placeholder stands in the SELECT list,
    // ahead of the one for the object.
    q.BindAll({kDefaultRough, idObject});
    while (q.Next())
        out.insert(q.Value(0).toInt(), TWaterPipe{q.Value(1).toDouble(), q.Value(2).toDouble(), q.Value(3).toDouble(),
                                                  q.Value(4).toInt() != 0 && q.Value(6).toInt() == 0});
    return out;
}

// Card lengths where the edge has none.
void CardLengths(SqlDb &db, TGraph &g, int idObject, const QString &table)
{
    // Just positive lengths are read, so a missing card and an empty one have the same effect: the
    // edge stays at 0. A length already on the edge wins over the card.
    const QHash<int, double> lengths = ReadNodeValues(db, QStringLiteral("SELECT Id, Dlina FROM %1 WHERE IdObject = ? AND Dlina > 0").arg(table), idObject);
    for (TEdge &e : g.edges)
        if (!(e.length > 0))
            e.length = lengths.value(e.id);
}

// Diameter in millimetres, slope as a plain ratio (0.005 is 5 mm per metre). Zero stands for not
// given, and RunDrainCalc refuses such a pipe.
struct TDrainPipe
{
    double diam = 0, slope = 0;
};

QHash<int, TDrainPipe> ReadDrainPipes(SqlDb &db, int idObject)
{
    QHash<int, TDrainPipe> out;
    SqlQuery q(db, QStringLiteral("SELECT Id, COALESCE(Diam, 0), COALESCE(Uklon, 0) FROM UchDrainInfo WHERE IdObject = ?"));
    q.BindAll({idObject});
    while (q.Next())
        out.insert(q.Value(0).toInt(), TDrainPipe{q.Value(1).toDouble(), q.Value(2).toDouble()});
    return out;
}

// An electric line's brand data: resistances per km.
struct TBrand
{
    // found tells a brand that is missing from one whose resistances are really 0.
    double r0 = 0, x0 = 0;
    bool found = false;
};

// A brand of 0 makes the calculation fall back to the default for the line's kind. The length is
// in metres, to go with resistances per km.
struct TElLine
{
    int brand = 0;
    double length = 0;
};

QHash<int, TElLine> ReadElLines(SqlDb &db, int idObject)
{
    QHash<int, TElLine> out;
    // Both kinds of line share one map, as element ids are looked up there without regard to the
    // kind; were an id in both tables, the cable row would win.
    for (const char *table : {"EL_AirLineInfo", "EL_KabLineInfo"}) {
        SqlQuery q(db, QStringLiteral("SELECT Id, COALESCE(IdMarka, 0), COALESCE(Dlina, 0) FROM %1 WHERE IdObject = ?").arg(QString::fromLatin1(table)));
        q.BindAll({idObject});
        while (q.Next())
            out.insert(q.Value(0).toInt(), TElLine{q.Value(1).toInt(), q.Value(2).toDouble()});
    }
    return out;
}

TBrand ReadBrand(SqlDb &db, const char *table, int id)
{
    SqlQuery q(db, QStringLiteral("SELECT COALESCE(R0, 0), COALESCE(X0, 0) FROM %1 WHERE Id = ?").arg(QString::fromLatin1(table)));
    q.BindAll({id});
    if (!q.Next())
        return {};
    return TBrand{q.Value(0).toDouble(), q.Value(1).toDouble(), true};
}

// The supply voltage of a power source, kV; 0 when not given.
double SourceVoltage(SqlDb &db, int idObject, int idIstok)
{
    // The inner join gives no row for a source without a class, and the empty value converts to 0,
    // which callers catch with !(U > 0).
    return db.Scalar(QStringLiteral("SELECT c.U FROM EL_ISTInfo i JOIN UClasses c ON c.Id = i.IdU WHERE i.IdObject = ? AND i.Id = ?"),
                     {idObject, idIstok})
        .toDouble();
}

// Electric lines open for current: a switching apparatus in the off state stops the walk.
bool ApparatOff(SqlDb &db, int idObject, int node)
{
    // An apparatus without a card or with a NULL state counts as switched on. This is a query for
    // each apparatus the walk takes up, made while it runs.
    return db.Scalar(QStringLiteral("SELECT 1 FROM EL_ComAppInfo WHERE IdObject = ? AND Id = ? AND State = 0"), {idObject, node}).isValid();
}

} // namespace

// Turns the daily average into the draw of one hour. Dividing by the row's real sum keeps the mean
// of the 24 coefficients at 1 even if the percents do not add up to 100: the weekday row adds up
// to 99, so hour 9 gives 6.25 * 24 / 99, about 1.52.
double HourlyCoefficient(int aDay, int aTime)
{
    // Percent of the day's consumption per hour: weekday, Saturday, Sunday, holiday.
    static const double kShare[4][24] = {
        {1.5, 1.5, 1.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.25, 6.25, 6.25, 5.5, 5, 5, 5, 4.5, 4.5, 5, 5.5, 5.5, 5, 3.5, 2.5, 1.75},
        {1.5, 1.5, 1.5, 1.5, 2, 2.5, 3.5, 4.5, 5.5, 6.5, 6.5, 6, 5.5, 5, 5, 5, 5, 5, 5.5, 5.5, 5, 4, 3, 2},
        {2, 1.5, 1.5, 1.5, 1.5, 2, 2.5, 3.5, 4.5, 6, 6.5, 6.5, 6, 5.5, 5, 5, 5, 5, 5.5, 5.5, 5, 4, 3, 2.5},
        {2, 1.5, 1.5, 1.5, 1.5, 2, 2.5, 3.5, 4.5, 6, 6.5, 6.5, 6, 5.5, 5, 5, 5, 5, 5.5, 5.5, 5, 4, 3, 2.5},
    };
    // Days run from 0 and hours from 1; values out of range take the nearest end, so hour 0 is
    // treated as hour 1.
    const int d = std::clamp(aDay, 0, 3), h = std::clamp(aTime, 1, 24) - 1;
    double sum = 0;
    for (double v : kShare[d])
        sum += v;
    return kShare[d][h] * 24 / sum;
}

// Works in metres and cubic metres per second, with the angle th that the water surface spans at
// the pipe's centre: 0 is empty, pi half full, 2 pi full. It first finds the angle of greatest
// flow, then the angle below it that carries q. Diameter, slope and n must be positive.
TPartFull ManningPartFull(double d, double slope, double n, double q)
{
    // Area of the circular segment under water: at pi it is half the circle, at 2 pi the whole pi
    // * d * d / 4.
    const auto area = [d](double th) { return d * d / 8 * (th - std::sin(th)); };
    const auto flow = [&](double th) {
        const double a = area(th);
        const double per = d * th / 2;
        // At angle 0 the area and the wetted perimeter are both 0, and their ratio would not be a
        // number.
        return a <= 0 ? 0.0 : a * std::pow(a / per, 2.0 / 3) * std::sqrt(slope) / n;
    };
    TPartFull r;
    // No flow, a negative one or NaN returns the result in its default state.
    if (!(q > 0))
        return r;
    // The flow grows with the angle up to its best filling (about 308 degrees), then falls.
    double lo = 0, hi = 2 * std::numbers::pi;
    // A ternary search, valid because the flow has a single peak; each step drops the third of the
    // range that cannot hold it.
    for (int i = 0; i < 200; ++i) {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        (flow(a) < flow(b) ? lo : hi) = flow(a) < flow(b) ? a : b;
    }
    const double best = (lo + hi) / 2;
    // The limit is the peak, not the flow of a full section, as a pipe filled to the peak carries
    // about 7 percent more than a full one. Above it the pipe counts as running full, and the
    // velocity follows from the whole section.
    if (q > flow(best)) {
        r.full = true;
        r.angle = 2 * std::numbers::pi;
        r.velocity = q / (std::numbers::pi * d * d / 4);
        r.filling = 1;
        return r;
    }
    // Bisection needs a flow that grows over the whole range, so it stays below the peak. A flow
    // between that of the full section and the peak fits two fillings; this gives the smaller.
    lo = 0;
    hi = best;
    for (int i = 0; i < 200 && hi - lo > 1e-13; ++i) {
        const double m = (lo + hi) / 2;
        (flow(m) < q ? lo : hi) = m;
    }
    r.angle = (lo + hi) / 2;
    r.velocity = q / area(r.angle);
    // Depth over diameter: an angle of pi gives 0.5, and 308 degrees gives about 0.95.
    r.filling = (1 - std::cos(r.angle / 2)) / 2;
    return r;
}

// Computes heads and flows of the pipes reachable from the source through open pipes. Node i of
// the solver is w.nodes[i] and pipe k is w.edges[k]; the writing below depends on this numbering.
// A missing source head or a solver error gives 3.
int RunWaterCalc(SqlDb &db, int idObject, int idUser, int idIstok, int idNetwork, int, const TCalcOptions &opt, const TCalcProgress &p,
                 const std::function<void(const QString &)> &addMsg)
{
    const double accuracy = std::clamp(opt.Num("Ras_Tochnost", 0.001), 1e-6, 10.0);
    const double dolPoter = std::clamp(opt.Num("Dol_Poter", 20), 0.0, 1000.0);
    // Without IsUse the demands stay at their stored values.
    const double koef = opt.Flag("IsUse") ? HourlyCoefficient(int(opt.Num("aDay", 0)), int(opt.Num("aTime", 1))) : 1.0;
    TCalcTicker ticker(p);
    p.progress(QStringLiteral("Расчет сети водоснабжения"), QStringLiteral("Чтение исходных данных"), true);
    p.stage(1, QStringLiteral("Чтение исходных данных"), QString(), 0);
    // The first head of the pair becomes the fixed head at the source, without which the solver
    // would have nothing to measure the others from.
    const auto heads = ReadIstokHeads(db, idObject, idIstok, idNetwork);
    if (!heads) {
        addMsg(QStringLiteral("Для источника не задан напор"));
        return 3;
    }
    TGraph g = ReadGraph(db, idObject, idNetwork, QStringLiteral("22"), [&] { ticker.Tick(QStringLiteral("Чтение участков")); });
    CardLengths(db, g, idObject, QStringLiteral("UchHydroInfo"));
    const QHash<int, TWaterPipe> pipes = ReadWaterPipes(db, idObject);
    const auto isOpen = [&](int j) { return pipes.value(g.edges[j].id).open; };
    // Consumers and other reservoirs end the walk. A reservoir reached this way is an ordinary
    // node without a fixed head, so it does not feed the network.
    const TWalk w = WalkGraph(g, idIstok, isOpen, [&](int node) { const int t = g.tip.value(node); return t == kTipPotr || t == kTipReservuar; });
    QHash<int, double> demand = ReadNodeValues(db, QStringLiteral("SELECT Id, COALESCE(Rashod, 0) FROM HVS_Source WHERE IdObject = ?"), idObject);
    for (double &v : demand)
        v *= koef;
    // Added after the hourly coefficient, so a hydrant draws its full flow at any hour, and all
    // hydrants of the object draw at once. A well with 20 t/h at a coefficient of 1.52 comes to
    // 30.4 + 36 = 66.4 t/h.
    if (opt.Flag("WithPGidr")) {
        SqlQuery q(db, QStringLiteral("SELECT Id FROM KolodecInfo WHERE IdObject = ? AND HasGidrant <> 0"));
        q.BindAll({idObject});
        while (q.Next())
            demand[q.Value(0).toInt()] += kHydrantFlow;
    }
    heatcalc::TNetwork net;
    QHash<int, int> index;
    for (int i = 0; i < int(w.nodes.size()); ++i)
        index.insert(w.nodes[i], i);
    net.nodeCount = int(w.nodes.size());
    net.demand.assign(w.nodes.size(), 0);
    net.fixedHead.assign(w.nodes.size(), heatcalc::kNoHead);
    // The walk puts the source first, so it is node 0, the single node with a fixed head. The
    // loops over demands start at 1 for the same reason.
    net.fixedHead[0] = heads->first;
    // A negative demand counts as 0 and cannot act as an inflow.
    for (int i = 1; i < net.nodeCount; ++i)
        net.demand[i] = std::max(0.0, demand.value(w.nodes[i]));
    // Must keep the order of w.edges, as the solver's results are matched by position. Millimetres
    // become metres and percent a fraction: a pipe without its own share takes the option, 20
    // giving 0.2, while its own 0 is kept.
    for (int j : w.edges) {
        const TEdge &e = g.edges[j];
        const TWaterPipe &pp = pipes.value(e.id);
        net.pipes.push_back({index.value(e.from), index.value(e.to), e.length, pp.diam / 1000, pp.rough / 1000, (pp.share >= 0 ? pp.share : dolPoter) / 100});
    }
    p.stage(1, QString(), QStringLiteral("узлов: %1").arg(net.nodeCount), 1);
    Stage(p, 2, QStringLiteral("Гидравлический расчет"));
    heatcalc::TResult hydro;
    // With no pipe reached the solver is skipped; the heads are preset so that the result still
    // has the source's head.
    hydro.head = net.fixedHead;
    if (!net.pipes.empty()) {
        heatcalc::TOptions o;
        o.accuracy = accuracy;
        o.temperature = kColdWater;
        o.tick = [&](int it) { ticker.Tick(QStringLiteral("итерация %1").arg(it)); };
        // A calculation error becomes a message and code 3 before anything is written; other
        // exceptions pass through to the caller.
        try {
            hydro = heatcalc::SolveHydraulics(net, o);
        } catch (const ECalcError &e) {
            addMsg(e.Text());
            return 3;
        }
    }
    p.stage(2, QString(), QStringLiteral("итераций: %1").arg(hydro.iterations), 1);
    Stage(p, 4, QStringLiteral("Запись результатов"));
    p.check();
    InTransaction(db, [&] {
        // Both statements are prepared once and reset after each row, ready for the next values.
        SqlQuery del(db, QStringLiteral("DELETE FROM RezUchHydro WHERE IdObject = ? AND IdUser = ? AND Id = ?"));
        SqlQuery ins(db, QStringLiteral("INSERT INTO RezUchHydro (IdObject, IdUser, Id, G, Rashod, Dlina, Poteri, IsPipe, IsClosed, Vel, HN, HK) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, 1, 0, ?, ?, ?)"));
        for (int k = 0; k < int(w.edges.size()); ++k) {
            const TEdge &e = g.edges[w.edges[k]];
            const heatcalc::TPipe &sp = net.pipes[k];
            del.BindAll({idObject, idUser, e.id});
            del.Exec();
            del.Reset();
            // The flow fills both G and Rashod with the solver's sign, the loss goes in as a
            // magnitude. HN and HK are the heads at the drawn start and end of the pipe, whichever
            // way the water runs.
            ins.BindAll({idObject, idUser, e.id, hydro.flow[k], hydro.flow[k], e.length, std::fabs(hydro.loss[k]), hydro.velocity[k],
                         hydro.head[sp.from], hydro.head[sp.to]});
            ins.Exec();
            ins.Reset();
        }
        // Shut pipes at the reached nodes.
        SqlQuery closed(db, QStringLiteral("INSERT OR REPLACE INTO RezUchHydro (IdObject, IdUser, Id, G, Rashod, Dlina, Poteri, IsPipe, IsClosed) "
                                           "VALUES (?, ?, ?, 0, 0, ?, 0, 0, 1)"));
        // The walk never enters a shut pipe, so these are looked up from the nodes. One with both
        // ends reached comes up twice, and the second write replaces the first with the same
        // values.
        for (int node : w.nodes)
            for (int j : g.byNode.count(node) ? g.byNode.at(node) : std::vector<int>{})
                if (!isOpen(j)) {
                    closed.BindAll({idObject, idUser, g.edges[j].id, g.edges[j].length});
                    closed.Exec();
                    closed.Reset();
                }
        SqlQuery delPotr(db, QStringLiteral("DELETE FROM RezPotr WHERE IdObject = ? AND IdUser = ? AND Id = ?"));
        SqlQuery insPotr(db, QStringLiteral("INSERT INTO RezPotr (IdObject, IdUser, Id, G, Napor, NaporN, Rashod) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        // Covers any node that draws water, wells with a hydrant included; nodes without demand
        // get no row here.
        for (int i = 1; i < net.nodeCount; ++i) {
            if (!(net.demand[i] > 0))
                continue;
            delPotr.BindAll({idObject, idUser, w.nodes[i]});
            delPotr.Exec();
            delPotr.Reset();
            insPotr.BindAll({idObject, idUser, w.nodes[i], net.demand[i], hydro.head[i], hydro.head[i], net.demand[i]});
            insPotr.Exec();
            insPotr.Reset();
        }
        // Called inside the transaction, so if it throws, the rows just written are rolled back.
        p.check();
    });
    p.stage(4, QString(), QStringLiteral("участков: %1").arg(w.edges.size()), 1);
    return 0;
}

// Here water runs towards idIstok: the walk goes upstream from it, and each tree pipe carries the
// inflow of all nodes behind it. Having no pipe at the source, or a pipe without diameter or
// slope, gives 1.
int RunDrainCalc(SqlDb &db, int idObject, int idUser, int idIstok, int idNetwork, const TCalcOptions &opt, const TCalcProgress &p,
                 const std::function<void(const QString &)> &addMsg)
{
    const double koef = opt.Flag("IsUse") ? HourlyCoefficient(int(opt.Num("aDay", 0)), int(opt.Num("aTime", 1))) : 1.0;
    TCalcTicker ticker(p);
    p.progress(QStringLiteral("Расчет сети водоотведения"), QStringLiteral("Чтение исходных данных"), true);
    p.stage(1, QStringLiteral("Чтение исходных данных"), QString(), 0);
    TGraph g = ReadGraph(db, idObject, idNetwork, QStringLiteral("23"), [&] { ticker.Tick(QStringLiteral("Чтение участков")); });
    CardLengths(db, g, idObject, QStringLiteral("UchDrainInfo"));
    const QHash<int, TDrainPipe> pipes = ReadDrainPipes(db, idObject);
    // Another treatment facility ends its branch, so inflows beyond it are not led to this one;
    // the starting facility is exempt inside WalkGraph.
    const TWalk w = WalkGraph(g, idIstok, [](int) { return true; }, [&](int node) { return g.tip.value(node) == kTipDrClear; });
    if (w.edges.empty()) {
        addMsg(QStringLiteral("К источнику не присоединен ни один участок сети"));
        return 1;
    }
    QHash<int, double> inflow = ReadNodeValues(db, QStringLiteral("SELECT Id, COALESCE(Rashod, 0) FROM Drain_Source WHERE IdObject = ?"), idObject);
    // Negative inflows become 0, which keeps the sums from shrinking on the way down.
    for (double &v : inflow)
        v = std::max(0.0, v * koef);
    const QHash<int, double> flows = SubtreeSums(g, w, inflow);
    p.stage(1, QString(), QStringLiteral("узлов: %1").arg(w.nodes.size()), 1);
    Stage(p, 2, QStringLiteral("Гидравлический расчет"));
    struct TRez
    {
        int id;
        double q, velocity, filling;
    };
    // Rows are gathered first, so a pipe with missing data stops the run before the database is
    // touched.
    std::vector<TRez> rez;
    for (int j : w.edges) {
        ticker.Tick(QStringLiteral("Гидравлический расчет"));
        const TEdge &e = g.edges[j];
        const TDrainPipe dp = pipes.value(e.id);
        // Applies to loop-closing pipes too, though they carry no flow. The form !(x > 0) catches
        // NaN as well.
        if (!(dp.diam > 0) || !(dp.slope > 0)) {
            addMsg(QStringLiteral("Не заданы диаметр или уклон участка %1").arg(e.id));
            return 1;
        }
        const double q = flows.value(j); // l/s; loop-closing edges carry none
        // Millimetres become metres and l/s cubic metres per second. A 200 mm pipe at slope 0.005
        // carries about 23.2 l/s when full, so 10.5 l/s leaves it a little under half full.
        const TPartFull pf = ManningPartFull(dp.diam / 1000, dp.slope, kManningN, q / 1000);
        rez.push_back({e.id, q, pf.velocity, pf.filling});
    }
    p.stage(2, QString(), QStringLiteral("участков: %1").arg(rez.size()), 1);
    Stage(p, 4, QStringLiteral("Запись результатов"));
    p.check();
    InTransaction(db, [&] {
        SqlQuery ins(db, QStringLiteral("INSERT OR REPLACE INTO RezUchDrain (IdObject, IdUser, Id, Rashod, IsPipe, Velocity, VelocityMin, VelocityMax, "
                                        "IsClosed, Napolnenie) VALUES (?, ?, ?, ?, 1, ?, ?, ?, 0, ?)"));
        for (const TRez &r : rez) {
            ins.BindAll({idObject, idUser, r.id, r.q, r.velocity, kDrainVMin, kDrainVMax, r.filling});
            ins.Exec();
            ins.Reset();
        }
        p.check();
    });
    p.stage(4, QString(), QStringLiteral("участков: %1").arg(rez.size()), 1);
    return 0;
}

// Routes are one-way, so WalkGraph, which ignores direction, is not used; each site gets its own
// breadth-first search. Sites that reach no facility add nothing and raise no message, and the
// result is 0 in any case short of an exception.
int RunWasteCalc(SqlDb &db, int idObject, int idUser, int idNetwork, const TCalcOptions &opt, const TCalcProgress &p,
                 const std::function<void(const QString &)> &)
{
    // A positive value keeps just the routes of that UchType; 0 takes them all.
    const int subNet = int(opt.Num("SubNet", 0));
    TCalcTicker ticker(p);
    p.progress(QStringLiteral("Расчет сети сбора ТКО"), QStringLiteral("Чтение исходных данных"), true);
    p.stage(1, QStringLiteral("Чтение исходных данных"), QString(), 0);
    const TGraph g = ReadGraph(db, idObject, idNetwork, QStringLiteral("210"), [&] { ticker.Tick(QStringLiteral("Чтение маршрутов")); });
    QHash<int, int> routeType;
    {
        SqlQuery q(db, QStringLiteral("SELECT u.Id, COALESCE(u.UchType, 0) FROM Uchastki u JOIN Schem s ON s.IdObject = u.IdObject AND s.Id = u.Id "
                                      "WHERE u.IdObject = ? AND s.Tip = 210"));
        q.BindAll({idObject});
        while (q.Next())
            routeType.insert(q.Value(0).toInt(), q.Value(1).toInt());
    }
    // The waste of each container site: its producers' volumes.
    const QHash<int, double> atSite = ReadNodeValues(
        db,
        QStringLiteral("SELECT s.Vid, COALESCE(i.ObemTKO, 0) FROM Schem s JOIN PotrInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id "
                       "WHERE s.IdObject = ? AND s.Tip = 1 AND s.LTip = 201 AND s.Vid > 0"),
        idObject);
    p.stage(1, QString(), QStringLiteral("маршрутов: %1").arg(g.edges.size()), 1);
    Stage(p, 2, QStringLiteral("Расчет потоков отходов"));
    // Each site's waste goes along the routes of the waste type, from start to end, to the nearest
    // facility (fewest routes; of equals the first reached).
    const auto isFacility = [&](int node) { const int t = g.tip.value(node); return t >= 202 && t <= 205; };
    // Facilities touching a route of this network start at 0, so they get a row even when no waste
    // arrives.
    QHash<int, double> prihod;
    for (auto it = g.tip.constBegin(); it != g.tip.constEnd(); ++it)
        if (isFacility(it.key()) && g.byNode.count(it.key()))
            prihod.insert(it.key(), 0);
    for (auto it = atSite.constBegin(); it != atSite.constEnd(); ++it) {
        ticker.Tick(QStringLiteral("Расчет потоков отходов"));
        // Vid may point at an element that is not a container site; its volume is then left out.
        if (g.tip.value(it.key()) != kTipTKOSite || !(it.value() > 0))
            continue;
        // Nodes are marked when queued, not when taken out, so none is queued twice and a ring of
        // routes cannot keep the search going.
        QSet<int> seen{it.key()};
        std::deque<int> todo{it.key()};
        while (!todo.empty()) {
            const int node = todo.front();
            todo.pop_front();
            // Nodes leave the queue in order of distance, so the first facility taken out is the
            // nearest and gets the whole volume. With routes site-A-F1 and site-F2, a volume of
            // 250 goes to F2 and F1 gets nothing from it.
            if (isFacility(node)) {
                prihod[node] += it.value();
                break;
            }
            const auto e = g.byNode.find(node);
            if (e == g.byNode.end())
                continue;
            for (int j : e->second) {
                const TEdge &r = g.edges[j];
                // byNode also lists the routes that arrive at the node; comparing from leaves
                // those that start here.
                if (r.from != node || (subNet > 0 && routeType.value(r.id) != subNet) || seen.contains(r.to) || !g.Known(r.to))
                    continue;
                seen.insert(r.to);
                todo.push_back(r.to);
            }
        }
    }
    p.stage(2, QString(), QStringLiteral("объектов: %1").arg(prihod.size()), 1);
    Stage(p, 4, QStringLiteral("Запись результатов"));
    p.check();
    InTransaction(db, [&] {
        SqlQuery ins(db, QStringLiteral("INSERT OR REPLACE INTO RezTKO (IdObject, IdUser, Id, Prihod) VALUES (?, ?, ?, ?)"));
        for (auto it = prihod.constBegin(); it != prihod.constEnd(); ++it) {
            ins.BindAll({idObject, idUser, it.key(), it.value()});
            ins.Exec();
            ins.Reset();
        }
        p.check();
    });
    p.stage(4, QString(), QStringLiteral("объектов: %1").arg(prihod.size()), 1);
    return 0;
}

// Treats the network as a three-phase tree fed from one source: loads are summed towards it, then
// currents and voltage drops are found outwards. The source's class voltage is used for the whole
// tree, and losses in the lines are not added to the loads.
int RunElectroCalc(SqlDb &db, int idObject, int idUser, int idIstok, int idNetwork, const TCalcOptions &opt, const TCalcProgress &p,
                   const std::function<void(const QString &)> &addMsg)
{
    // The id of the line at whose far end a short circuit is computed; 0 asks for none.
    const int lineKZ = int(opt.Num("LineKZ", 0));
    const int defKabel = int(opt.Num("DefKabel", 0)), defProvod = int(opt.Num("DefProvod", 0));
    TCalcTicker ticker(p);
    p.progress(QStringLiteral("Расчет электрической сети"), QStringLiteral("Чтение исходных данных"), true);
    p.stage(1, QStringLiteral("Чтение исходных данных"), QString(), 0);
    const double U = SourceVoltage(db, idObject, idIstok);
    if (!(U > 0)) {
        addMsg(QStringLiteral("Для источника питания не задан класс напряжения"));
        return 1;
    }
    TGraph g = ReadGraph(db, idObject, idNetwork, QStringLiteral("310, 311"), [&] { ticker.Tick(QStringLiteral("Чтение участков")); });
    const QHash<int, TElLine> lines = ReadElLines(db, idObject);
    // Here the card's length overrides the edge's, the reverse of what CardLengths does.
    for (TEdge &e : g.edges)
        if (lines.value(e.id).length > 0)
            e.length = lines.value(e.id).length;
    // Another power source ends the walk, so its side is not fed from here. A switched-off
    // apparatus is reached and gets a voltage, but nothing beyond it is.
    const TWalk w = WalkGraph(g, idIstok, [](int) { return true; },
                         [&](int node) { const int t = g.tip.value(node); return t == kTipELIst || (t == kTipELApparat && ApparatOff(db, idObject, node)); });
    QHash<int, double> P, Q;
    {
        SqlQuery q(db, QStringLiteral("SELECT Id, COALESCE(P, 0), COALESCE(NULLIF(CosFi, 0), ?) FROM EL_TPInfo WHERE IdObject = ? AND P > 0"));
        q.BindAll({kDefaultCosFi, idObject});
        while (q.Next()) {
            // The power factor is kept within 0.05 to 1: above 1 acos has no value, and near 0 the
            // tangent grows without bound. For 400 kW at 0.85 the reactive part is 400 * 0.62,
            // about 248 kvar.
            const double pw = q.Value(1).toDouble(), cf = std::clamp(q.Value(2).toDouble(), 0.05, 1.0);
            P[q.Value(0).toInt()] += pw;
            Q[q.Value(0).toInt()] += pw * std::tan(std::acos(cf));
        }
    }
    // Line impedances from the brands, the default brand where a line has none.
    QHash<int, std::pair<double, double>> Z; // edge index -> R, X (ohm)
    for (int j : w.edges) {
        const TEdge &e = g.edges[j];
        const bool air = e.tip == kTipAirLine;
        // The line's own brand comes first, then the option for its kind. With neither, or with an
        // id absent from the brand table, the run stops with 1, for a loop-closing line too.
        int brand = lines.value(e.id).brand;
        if (brand <= 0)
            brand = air ? defProvod : defKabel;
        const TBrand b = brand > 0 ? ReadBrand(db, air ? "Provoda" : "Kabeli", brand) : TBrand{};
        if (!b.found) {
            addMsg(QStringLiteral("Не задана марка %1 участка %2").arg(air ? QStringLiteral("провода") : QStringLiteral("кабеля")).arg(e.id));
            return 1;
        }
        // Ohm per km times metres: 850 m of cable with R0 0.326 and X0 0.083 gives about 0.277 and
        // 0.071 ohm.
        Z.insert(j, {b.r0 * e.length / 1000, b.x0 * e.length / 1000});
    }
    p.stage(1, QString(), QStringLiteral("узлов: %1").arg(w.nodes.size()), 1);
    Stage(p, 2, QStringLiteral("Расчет токов и потерь напряжения"));
    // Active and reactive loads are summed apart, because full powers with different power factors
    // cannot simply be added.
    const QHash<int, double> Pl = SubtreeSums(g, w, P), Ql = SubtreeSums(g, w, Q);
    // Voltages and path impedances down the tree, in the walk's order.
    QHash<int, double> nodeU{{idIstok, U * 1000}};
    QHash<int, std::pair<double, double>> pathZ{{idIstok, {0, 0}}};
    struct TRez
    {
        int id;
        double P, Q, I, dU, Uend;
        QVariant Ikz;
    };
    std::vector<TRez> rez;
    // The walk's order guarantees that the parent's voltage and path impedance are already stored
    // when a node needs them.
    for (int node : w.nodes) {
        const int j = w.parentEdge.value(node, -1);
        if (j < 0)
            continue;
        ticker.Tick(QStringLiteral("Расчет токов"));
        const TEdge &e = g.edges[j];
        const int parent = e.from == node ? e.to : e.from;
        const auto [R, X] = Z.value(j);
        const double pl = Pl.value(j), ql = Ql.value(j);
        // Kilowatts and kvar over kilovolts give amperes: 400 kW with 248 kvar at 10 kV is about
        // 27.2 A.
        const double I = std::hypot(pl, ql) / (std::sqrt(3.0) * U);
        // Kilowatts times ohms over kilovolts give volts, the unit of nodeU: over 0.277 and 0.071
        // ohm, 400 kW and 248 kvar at 10 kV lose about 12.8 V.
        const double dU = (pl * R + ql * X) / U;
        nodeU.insert(node, nodeU.value(parent) - dU);
        const auto pz = pathZ.value(parent);
        pathZ.insert(node, {pz.first + R, pz.second + X});
        QVariant ikz;
        // The path runs from the source to the line's far end, with no impedance for the source
        // itself. At 10 kV and 0.277 + j0.071 ohm, z is about 0.286 and the current about 20.2 kA.
        // A path without impedance gives 0 instead of a division by zero.
        if (e.id == lineKZ) {
            const double z = std::hypot(pz.first + R, pz.second + X);
            ikz = z > 0 ? U * 1000 / (std::sqrt(3.0) * z) : 0.0;
        }
        rez.push_back({e.id, pl, ql, I, dU, nodeU.value(node), ikz});
    }
    // Lines closing loops carry nothing.
    QSet<int> inTree;
    for (const TRez &r : rez)
        inTree.insert(r.id);
    // They are added after the tree lines with zeros and an empty Ikz, so that each line reached
    // has a result row.
    for (int j : w.edges)
        if (!inTree.contains(g.edges[j].id))
            rez.push_back({g.edges[j].id, 0, 0, 0, 0, 0, QVariant()});
    // A line out of reach has no entry and a loop-closing one has no Ikz; both end the run with 1
    // before anything is written.
    if (lineKZ > 0) {
        const auto it = std::find_if(rez.begin(), rez.end(), [&](const TRez &r) { return r.id == lineKZ; });
        if (it == rez.end() || !it->Ikz.isValid()) {
            addMsg(QStringLiteral("Участок %1 не питается от источника").arg(lineKZ));
            return 1;
        }
        addMsg(QStringLiteral("Ток трехфазного короткого замыкания в конце участка: %1 кА").arg(it->Ikz.toDouble() / 1000, 0, 'f', 3));
    }
    p.stage(2, QString(), QStringLiteral("участков: %1").arg(rez.size()), 1);
    Stage(p, 4, QStringLiteral("Запись результатов"));
    p.check();
    InTransaction(db, [&] {
        SqlQuery ins(db, QStringLiteral("INSERT OR REPLACE INTO RezEL (IdObject, IdUser, Id, P, Q, I, dU, U, Ikz) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const TRez &r : rez) {
            ins.BindAll({idObject, idUser, r.id, r.P, r.Q, r.I, r.dU, r.Uend, r.Ikz});
            ins.Exec();
            ins.Reset();
        }
        p.check();
    });
    p.stage(4, QString(), QStringLiteral("участков: %1").arg(rez.size()), 1);
    return 0;
}

// Gathers all findings instead of stopping at the first, each with the element's type and id. base
// picks the network: 2 water, 3 drainage, otherwise electric lines. Just the part reachable from
// the source is looked at.
std::vector<TCalcFinding> FindNetDataErrors(SqlDb &db, int idObject, int idIstok, int idNetwork, int base, bool checkDiams)
{
    std::vector<TCalcFinding> out;
    // Besides labelling findings about the source, this type stops the walk at other sources of
    // the same kind.
    const int tip = db.Scalar(QStringLiteral("SELECT Tip FROM Schem WHERE IdObject = ? AND Id = ?"), {idObject, idIstok}).toInt();
    if (base == 2 && !ReadIstokHeads(db, idObject, idIstok, idNetwork))
        out.push_back({tip, idIstok, QStringLiteral("Для источника не задан напор")});
    if (base == 5 && !(SourceVoltage(db, idObject, idIstok) > 0))
        out.push_back({tip, idIstok, QStringLiteral("Для источника питания не задан класс напряжения")});
    const QString edgeTips = base == 2 ? QStringLiteral("22") : base == 3 ? QStringLiteral("23") : QStringLiteral("310, 311");
    TGraph g = ReadGraph(db, idObject, idNetwork, edgeTips, [] {});
    CardLengths(db, g, idObject, base == 2 ? QStringLiteral("UchHydroInfo") : QStringLiteral("UchDrainInfo"));
    if (base == 5) {
        const QHash<int, TElLine> lines = ReadElLines(db, idObject);
        for (TEdge &e : g.edges)
            if (lines.value(e.id).length > 0)
                e.length = lines.value(e.id).length;
    }
    const QHash<int, TWaterPipe> water = base == 2 ? ReadWaterPipes(db, idObject) : QHash<int, TWaterPipe>{};
    const QHash<int, TDrainPipe> drain = base == 3 ? ReadDrainPipes(db, idObject) : QHash<int, TDrainPipe>{};
    // Shut water pipes are not passed, as in the calculation, so missing data behind them is not
    // reported.
    const TWalk w = WalkGraph(g, idIstok, [&](int j) { return base != 2 || water.value(g.edges[j].id).open; },
                         [&](int node) { const int t = g.tip.value(node); return t == kTipPotr || t == tip; });
    for (int j : w.edges) {
        const TEdge &e = g.edges[j];
        const int et = e.tip;
        if (!(e.length > 0))
            out.push_back({et, e.id, QStringLiteral("Не задана длина участка")});
        // Water diameters are checked on request; those of drainage always, since RunDrainCalc
        // cannot do without them.
        if (base == 2 && checkDiams && !(water.value(e.id).diam > 0))
            out.push_back({et, e.id, QStringLiteral("Не задан диаметр участка")});
        if (base == 3 && !(drain.value(e.id).diam > 0))
            out.push_back({et, e.id, QStringLiteral("Не задан диаметр участка")});
        if (base == 3 && !(drain.value(e.id).slope > 0))
            out.push_back({et, e.id, QStringLiteral("Не задан уклон участка")});
    }
    // Edges at reached nodes whose other end is unknown.
    QSet<int> reported;
    // WalkGraph leaves out edges with an unknown end, so they have to be looked up from the nodes.
    // An edge with neither end at a reached node stays unnoticed.
    for (int node : w.nodes) {
        const auto it = g.byNode.find(node);
        if (it == g.byNode.end())
            continue;
        for (int j : it->second) {
            const TEdge &e = g.edges[j];
            if ((!g.Known(e.from) || !g.Known(e.to)) && !reported.contains(e.id)) {
                reported.insert(e.id);
                out.push_back({e.tip, e.id, QStringLiteral("Участок не присоединен к узлу с одного из концов")});
            }
        }
    }
    return out;
}

// Expects the demo elements to exist already, found by their codes. Rows are mostly added with
// INSERT OR IGNORE and then updated, so it can be repeated, and columns not named here keep their
// values.
void SeedDemoNetCalcInput(SqlDb &db, int idObject)
{
    const QVariantList o{idObject};
    const auto idOf = [&](const char *cod) {
        return db.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ? AND Cod = ?"), {idObject, QString::fromUtf8(cod)});
    };
    // The nth edge of a type (by id) gets an end joined to a source.
    const auto joinEnd = [&](int tip, int nth, const char *column, const char *cod) {
        // nth counts from 0 in order of id. The column name is put into the SQL text, as a
        // parameter cannot stand for a name.
        db.Exec(QStringLiteral("UPDATE Uchastki SET %1 = ? WHERE IdObject = ? AND Id = (SELECT Id FROM Schem WHERE IdObject = ? AND Tip = ? "
                               "ORDER BY Id LIMIT 1 OFFSET ?)")
                    .arg(QString::fromLatin1(column)),
                {idOf(cod), idObject, idObject, tip, nth});
    };
    // Water: the reservoir feeds the first pipe; its shut valves are opened; two wells draw water, the
    // last has a hydrant.
    joinEnd(22, 0, "Nusel", "РЧВ-1");
    // The valve of the well the pipe no longer ends at goes with that end.
    db.Exec(QStringLiteral("DELETE FROM Zadvizhki WHERE IdObject = ?1 AND IdPipe IN (SELECT Id FROM Schem WHERE IdObject = ?1 AND Tip = 22) "
                           "AND NOT EXISTS (SELECT 1 FROM Uchastki u WHERE u.IdObject = ?1 AND u.Id = Zadvizhki.IdPipe "
                           "AND Zadvizhki.IdTK IN (ABS(u.Nusel), ABS(u.Kusel)))"),
            o);
    // ReadWaterPipes takes a pipe with a step of 0 as shut, which would cut the demo network off.
    // Valves already open keep their step.
    db.Exec(QStringLiteral("UPDATE Zadvizhki SET StepP = CASE WHEN COALESCE(StepP, 0) <= 0 THEN 1 ELSE StepP END, "
                           "StepO = CASE WHEN COALESCE(StepO, 0) <= 0 THEN 1 ELSE StepO END WHERE IdObject = ?1 AND IdPipe IN "
                           "(SELECT Id FROM Schem WHERE IdObject = ?1 AND Tip = 22)"),
            o);
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO UchHydroInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 22"), o);
    // The pipe with the lowest id gets 150 mm, the others 100 mm.
    db.Exec(QStringLiteral("UPDATE UchHydroInfo SET Diam = CASE WHEN Id = (SELECT MIN(Id) FROM Schem WHERE IdObject = ?1 AND Tip = 22) THEN 150 ELSE 100 END, "
                           "Sher = 0.5 WHERE IdObject = ?1"),
            o);
    const QVariant reserv = idOf("РЧВ-1");
    // The head of 45 is entered for network 3, so a water run with another idNetwork would not be
    // given this row.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO IstokNapor (IdObject, IdIstok, IdNetwork, DateB, NaporP, NaporO) VALUES (?, ?, 3, '1900-01-01', 45, 0)"),
            {idObject, reserv});
    // The two wells draw 32 t/h together, or 68 with the hydrant switched on.
    for (const auto &[cod, rashod] : {std::pair{"ВК-2", 12.0}, std::pair{"ВК-3", 20.0}})
    {
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO HVS_Source (IdObject, Id, Cod) VALUES (?, ?, ?)"),
                {idObject, idOf(cod), QStringLiteral("HVS_") + QString::fromUtf8(cod)});
        db.Exec(QStringLiteral("UPDATE HVS_Source SET Rashod = ? WHERE IdObject = ? AND Id = ?"), {rashod, idObject, idOf(cod)});
    }
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO KolodecInfo (IdObject, Id) VALUES (?, ?)"), {idObject, idOf("ВК-3")});
    db.Exec(QStringLiteral("UPDATE KolodecInfo SET HasGidrant = 1 WHERE IdObject = ? AND Id = ?"), {idObject, idOf("ВК-3")});
    // Drainage: the last pipe ends at the treatment facility; wells take in the outlets' flows.
    joinEnd(23, 1, "Kusel", "ОС-1");
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO UchDrainInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 23"), o);
    db.Exec(QStringLiteral("UPDATE UchDrainInfo SET Diam = 200, Uklon = 0.005 WHERE IdObject = ?"), o);
    // With both wells connected, 10.5 l/s arrives at the facility.
    for (const auto &[cod, rashod] : {std::pair{"СК-1", 4.0}, std::pair{"СК-2", 6.5}})
    {
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO Drain_Source (IdObject, Id, Cod) VALUES (?, ?, ?)"),
                {idObject, idOf(cod), QStringLiteral("Drain_") + QString::fromUtf8(cod)});
        db.Exec(QStringLiteral("UPDATE Drain_Source SET Rashod = ? WHERE IdObject = ? AND Id = ?"), {rashod, idObject, idOf(cod)});
    }
    // Electric: 10 kV from the power source over the cable line to the support and the overhead
    // line on to the substation's load.
    joinEnd(311, 0, "Kusel", "ЭС-1");
    // The cable is joined to the source by its drawn end and the overhead line to the load by its
    // drawn start; this works because the walk ignores direction.
    joinEnd(310, 0, "Nusel", "ТП-1");
    db.Exec(QStringLiteral("INSERT INTO UClasses (U) SELECT 10 WHERE NOT EXISTS (SELECT 1 FROM UClasses WHERE U = 10)"));
    // A brand is added just when the table is empty, so existing brands stay as they are; the next
    // line does the same for wires.
    db.Exec(QStringLiteral("INSERT INTO Kabeli (Cap, R0, X0) SELECT 'ААБл 3х95', 0.326, 0.083 WHERE NOT EXISTS (SELECT 1 FROM Kabeli)"));
    db.Exec(QStringLiteral("INSERT INTO Provoda (Cap, R0, X0) SELECT 'АС-70', 0.428, 0.4 WHERE NOT EXISTS (SELECT 1 FROM Provoda)"));
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO EL_ISTInfo (IdObject, Id, IdU) VALUES (?, ?, (SELECT MIN(Id) FROM UClasses WHERE U = 10))"),
            {idObject, idOf("ЭС-1")});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO EL_TPInfo (IdObject, Id) VALUES (?, ?)"), {idObject, idOf("ТП-1")});
    db.Exec(QStringLiteral("UPDATE EL_TPInfo SET P = 400, CosFi = 0.85 WHERE IdObject = ? AND Id = ?"), {idObject, idOf("ТП-1")});
    for (const auto &[table, tip] : {std::pair{"EL_KabLineInfo", 311}, std::pair{"EL_AirLineInfo", 310}}) {
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = %2")
                    .arg(QString::fromLatin1(table))
                    .arg(tip),
                o);
        // The cable gets a brand, but the overhead line is left with NULL, so RunElectroCalc needs
        // the DefProvod option and returns 1 without it. The lengths are 850 m and 1200 m.
        db.Exec(QStringLiteral("UPDATE %1 SET IdMarka = %2, Dlina = %3 WHERE IdObject = ?")
                    .arg(QString::fromLatin1(table), tip == 311 ? QStringLiteral("(SELECT MIN(Id) FROM Kabeli)") : QStringLiteral("NULL"))
                    .arg(tip == 311 ? 850 : 1200),
                o);
    }
    // Waste: the building's yearly volume goes to its container site.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO PotrInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 1 AND LTip = 201"), o);
    // Each such consumer gets 250; RunWasteCalc adds them up by the site named in Vid.
    db.Exec(QStringLiteral("UPDATE PotrInfo SET ObemTKO = 250 WHERE IdObject = ?1 AND Id IN (SELECT Id FROM Schem WHERE IdObject = ?1 AND Tip = 1 AND LTip = 201)"), o);
}

} // namespace netcalc

// From here down are the global entry points. The netcalc:: qualifier matters: without it a
// function would call itself without end. The two sets are separate functions, so a changed
// parameter list has to be changed in both.
double HourlyCoefficient(int aDay, int aTime)
{
    return netcalc::HourlyCoefficient(aDay, aTime);
}

TPartFull ManningPartFull(double d, double slope, double n, double q)
{
    return netcalc::ManningPartFull(d, slope, n, q);
}

int RunWaterCalc(SqlDb &db, int idObject, int idUser, int idIstok, int idNetwork, int mode, const TCalcOptions &opt,
                 const TCalcProgress &p, const std::function<void(const QString &)> &addMsg)
{
    return netcalc::RunWaterCalc(db, idObject, idUser, idIstok, idNetwork, mode, opt, p, addMsg);
}

int RunDrainCalc(SqlDb &db, int idObject, int idUser, int idIstok, int idNetwork, const TCalcOptions &opt, const TCalcProgress &p,
                 const std::function<void(const QString &)> &addMsg)
{
    return netcalc::RunDrainCalc(db, idObject, idUser, idIstok, idNetwork, opt, p, addMsg);
}

int RunWasteCalc(SqlDb &db, int idObject, int idUser, int idNetwork, const TCalcOptions &opt, const TCalcProgress &p,
                 const std::function<void(const QString &)> &addMsg)
{
    return netcalc::RunWasteCalc(db, idObject, idUser, idNetwork, opt, p, addMsg);
}

int RunElectroCalc(SqlDb &db, int idObject, int idUser, int idIstok, int idNetwork, const TCalcOptions &opt, const TCalcProgress &p,
                   const std::function<void(const QString &)> &addMsg)
{
    return netcalc::RunElectroCalc(db, idObject, idUser, idIstok, idNetwork, opt, p, addMsg);
}

std::vector<TCalcFinding> FindNetDataErrors(SqlDb &db, int idObject, int idIstok, int idNetwork, int base, bool checkDiams)
{
    return netcalc::FindNetDataErrors(db, idObject, idIstok, idNetwork, base, checkDiams);
}

void SeedDemoNetCalcInput(SqlDb &db, int idObject)
{
    netcalc::SeedDemoNetCalcInput(db, idObject);
}
