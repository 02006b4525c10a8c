/*
 * Calculates the heating network fed by one source, checks its input data, reports its heat losses
 * and generates demo input. Rows from the database become a graph of pipes and nodes, which Walk
 * follows from the source. RunHeatCalc builds a supply and a return line from it, solves flows and
 * heads, then temperatures, and stores the results per user in one transaction. The order is
 * fixed: the schedule gives the temperatures for the loss laws, and the hydraulic flows are needed
 * for the temperatures. The graph and the walks of sources are cached and shared by the entry
 * points, so they are treated as read-only.
 */
#include "HeatCalc.h"
#include "SectionLossRows.h"
#include "calc/core/HeatNetSolver.h"
#include "calc/core/TempSchedule.h"
#include "db/SqlDb.h"
#include "db/StampedCache.h"
#include <QElapsedTimer>
#include <QSet>
#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>

namespace {

constexpr int kTipPipe = 2, kTipKotel = 71, kTipCTP = 72;
constexpr double kDefaultGround = 5;       // degrees

// One pipe with its two lines side by side. Index 0 is supply and 1 is return, here and in each
// two-element array of the calculation.
struct TPipeRow
{
    int id = 0, from = 0, to = 0;
    // Taken from Uchastki unless it is zero or missing there, then from UchInfo; 0 when neither
    // has it.
    double length = 0;
    double diam[2] = {0, 0};      // mm, supply and return
    double rough[2] = {0, 0};     // mm
    double share[2] = {-1, -1};   // %, -1 the options' share
    bool line[2] = {true, true};  // the line exists and no valve shuts it
};

// A consumer system's load and resistance, with the system code of the coefficient modes.
struct TSystem
{
    // Written to RezPotrSys as the key of the system's coefficient, so one consumer gets one row
    // per code.
    int sys = 0;
    bool hotWater = false;
    double load = 0;  // Mcal/h
    double sopr = 0;  // m
};

// The heating network of an object: pipes by their ends, the kinds of the nodes.
struct THeatNet
{
    // Filled once in id order; byNode and the walks keep positions in this vector, so it must not
    // be reordered afterwards.
    std::vector<TPipeRow> pipes;
    std::map<int, std::vector<int>> byNode;  // node -> pipe indexes
    // Holds node elements of the whole object. A pipe end absent from here counts as unknown and
    // the walk does not cross such a pipe.
    QHash<int, int> tip;                      // node id -> element type
    QHash<int, QString> cod;
};

// Counts real reads of the tables, not requests answered from the cache; atomic because it is
// shared by the whole process.
std::atomic<qint64> gNetReads{0};

// Builds the graph in three passes: nodes, valves, then the pipes of one network with the valves
// applied. The callback runs once per 1000 rows of nodes and of pipes, so a long read can be
// interrupted by it.
THeatNet ReadNetRows(SqlDb &db, int idObject, int idNetwork, const std::function<void()> &check)
{
    ++gNetReads;
    THeatNet n;
    {
        // Nodes are not filtered by network, since a pipe of this network may end at an element
        // filed under another one.
        SqlQuery q(db, QStringLiteral("SELECT Id, Tip, Cod FROM Schem WHERE IdObject = ? AND Tip IN (1, 3, 4, 10, 11, 12, 13, 14, 16, 17, 71, 72)"));
        q.BindAll({idObject});
        for (int row = 1; q.Next(); ++row) {
            if (row % 1000 == 0)
                check();
            n.tip.insert(q.Value(0).toInt(), q.Value(1).toInt());
            n.cod.insert(q.Value(0).toInt(), q.Value(2).toString());
        }
    }
    // Smallest opening per pipe for supply and return. A valve that is not on a line counts as 1
    // there, so it cannot shut it: supply valves at 1 and 0 give 0, and one closed valve is enough
    // to close the line.
    std::map<int, std::pair<double, double>> valves;
    {
        SqlQuery q(db, QStringLiteral("SELECT IdPipe, MIN(CASE WHEN Pod <> 0 THEN StepP ELSE 1 END), MIN(CASE WHEN Obr <> 0 THEN StepO ELSE 1 END) "
                                      "FROM Zadvizhki WHERE IdObject = ? GROUP BY IdPipe"));
        q.BindAll({idObject});
        while (q.Next())
            valves[q.Value(0).toInt()] = {q.Value(1).toDouble(), q.Value(2).toDouble()};
    }
    // The left joins keep a pipe that has no row in Uchastki or UchInfo: it comes with zero ends,
    // length and diameters. Return diameter and roughness fall back to those of the supply.
    SqlQuery q(db, QStringLiteral(
                       "SELECT s.Id, ABS(COALESCE(u.Nusel, 0)), ABS(COALESCE(u.Kusel, 0)), COALESCE(NULLIF(u.Dlina, 0), i.Dlina, 0), "
                       "COALESCE(i.DiamP, 0), COALESCE(i.DiamO, i.DiamP, 0), COALESCE(i.SherP, ?), COALESCE(i.SherO, i.SherP, ?), "
                       "COALESCE(i.DolP, -1), COALESCE(i.DolO, -1), COALESCE(i.IsPipeP, 1), COALESCE(i.IsPipeO, 1) "
                       "FROM Schem s LEFT JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id "
                       "LEFT JOIN UchInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id "
                       "WHERE s.IdObject = ? AND s.Tip = 2 AND s.IdNetwork = ? ORDER BY s.Id"));
    // The two roughness defaults are bound first because their placeholders stand in the select
    // list, ahead of the WHERE clause.
    q.BindAll({kDefaultRough, kDefaultRough, idObject, idNetwork});
    int rows = 0;
    while (q.Next()) {
        if (++rows % 1000 == 0)
            check();
        TPipeRow p;
        p.id = q.Value(0).toInt();
        p.from = q.Value(1).toInt();
        p.to = q.Value(2).toInt();
        p.length = q.Value(3).toDouble();
        // The columns come in supply and return pairs, so diameters are read from columns 4 and 5,
        // roughness from 6 and 7, and so on.
        for (int l = 0; l < 2; ++l) {
            p.diam[l] = q.Value(4 + l).toDouble();
            p.rough[l] = q.Value(6 + l).toDouble();
            p.share[l] = q.Value(8 + l).toDouble();
            p.line[l] = q.Value(10 + l).toInt() != 0;
        }
        const auto v = valves.find(p.id);
        if (v != valves.end()) {
            // A valve can only close a line; an open one does not bring back a line the pipe does
            // not have.
            p.line[0] = p.line[0] && v->second.first > 0;
            p.line[1] = p.line[1] && v->second.second > 0;
        }
        const int idx = int(n.pipes.size());
        n.pipes.push_back(p);
        // A zero end means the pipe is not attached there, so it is not listed under any node for
        // that end.
        if (p.from > 0)
            n.byNode[p.from].push_back(idx);
        // A pipe with both ends at one node is listed once.
        if (p.to > 0 && p.to != p.from)
            n.byNode[p.to].push_back(idx);
    }
    return n;
}

// The network read again only when its tables have changed since the last request.
std::shared_ptr<const THeatNet> ReadNet(SqlDb &db, int idObject, int idNetwork, const std::function<void()> &check)
{
    // The callback is used only if the rows are really read; a cached network returns without
    // calling it.
    return TNetworkCache<std::pair<int, int>, THeatNet>::Get(db, {idObject, idNetwork}, [&] { return ReadNetRows(db, idObject, idNetwork, check); });
}

// A section with its loss law.
struct TSectionLaw
{
    // The section is kept beside its law because LineHeatLoss needs both.
    TLossSection s;
    TLineLaw law;
};

// The one loss law of each pipe of a network at the source's temperatures tau and outdoor
// temperature temp (air sections), ground at t0 unless the network type has its own: by pipe id.
QHash<int, TSectionLaw> NetworkLossLaws(SqlDb &db, int idObject, int idIstok, int idNetwork, double temp, const double tau[2], double t0)
{
    TLossParams p;
    p.CurrTemp = temp;
    p.UsredTempGrunt = t0;
    // A missing row or an empty coefficient gives 0 here.
    const double lambdaG = db.Scalar(QStringLiteral("SELECT KoefGrunt FROM IstokInfo WHERE IdObject = ? AND Id = ?"), {idObject, idIstok}).toDouble();
    QHash<int, TSectionLaw> out;
    for (const TLossSectionRow &r : ReadLossSections(db, idObject, 0, idNetwork)) {
        TSectionLaw &l = out[r.id];
        l.s = r.s;
        // The line temperatures are set before the surroundings and the law, because LineLaw works
        // from the finished section.
        l.s.line[0].tau = tau[0];
        l.s.line[1].tau = tau[1];
        SetSurroundings(l.s, r, p, lambdaG);
        l.law = LineLaw(l.s);
    }
    return out;
}

bool Known(const THeatNet &n, int node) { return node > 0 && n.tip.contains(node); }

// The nodes and pipes reached from the source along line l (0 supply, 1 return, -1 either);
// consumers and other sources end the walk. A substation's network starts at its outlets: the
// pipes ending at it feed it from the network upstream, which is not its own.
void Walk(const THeatNet &n, int source, int l, std::vector<int> &nodes, std::vector<int> &pipes)
{
    // Breadth-first search from the source. Nodes and pipes come out in the order they are
    // reached, which BuildLine and GenerateHeatCalcInput rely on.
    const bool substation = n.tip.value(source) == kTipCTP;
    QSet<int> seen{source};
    // Pipes are marked separately from nodes: a pipe that closes a loop joins two nodes already
    // seen and still has to be listed.
    std::vector<char> used(n.pipes.size(), 0);
    std::deque<int> todo{source};
    // The source is always the first node, and so gets solver index 0 in BuildLine.
    nodes = {source};
    pipes.clear();
    while (!todo.empty()) {
        const int node = todo.front();
        todo.pop_front();
        if (node != source) {
            // Such a node is listed, but its pipes are not followed. The source itself is exempt,
            // or the walk from a boiler house would end at once.
            const int t = n.tip.value(node);
            if (t == kTipPotr || t == kTipKotel || t == kTipCTP)
                continue;
        }
        const auto it = n.byNode.find(node);
        if (it == n.byNode.end())
            continue;
        for (int j : it->second) {
            const TPipeRow &p = n.pipes[j];
            // For a single line the pipe must be open on that line; for -1 one open line of the
            // two is enough.
            if (used[j] || (l >= 0 && !p.line[l]) || (l < 0 && !p.line[0] && !p.line[1]))
                continue;
            // With substation 9 and pipes 5 to 9 and 9 to 12, the walk takes the second and leaves
            // the first. This depends on the pipe's stored direction, not on the flow.
            if (substation && node == source && p.to == source && p.from != source)
                continue;
            // The solver needs a node at both ends, so a dangling pipe is left out here;
            // FindHeatDataErrors looks for these pipes separately.
            if (!Known(n, p.from) || !Known(n, p.to))
                continue;
            // Marked as soon as it is taken, otherwise the same pipe would be listed again from
            // its other end.
            used[j] = 1;
            pipes.push_back(j);
            const int other = p.from == node ? p.to : p.from;
            if (!seen.contains(other)) {
                seen.insert(other);
                nodes.push_back(other);
                todo.push_back(other);
            }
        }
    }
}

// What a source's walk along either line reaches: its pipes' ids in the walk's order, the
// consumers and the other sources (id, caption) among the nodes, in the walk's order.
struct TSourceWalk
{
    std::vector<int> pipes, consumers;
    std::vector<std::pair<int, QString>> childs;
};

// Turns the walk's positions into element ids, so the result stays usable without the network it
// was made from. The starting source is not listed among its own children.
TSourceWalk MakeSourceWalk(const THeatNet &n, int idIstok)
{
    std::vector<int> nodes, pipes;
    Walk(n, idIstok, -1, nodes, pipes);
    TSourceWalk w;
    w.pipes.reserve(pipes.size());
    for (int j : pipes)
        w.pipes.push_back(n.pipes[j].id);
    for (int node : nodes) {
        if (node == idIstok)
            continue;
        const int t = n.tip.value(node);
        if (t == kTipPotr)
            w.consumers.push_back(node);
        else if (t == kTipKotel || t == kTipCTP)
            w.childs.emplace_back(node, n.cod.value(node));
    }
    return w;
}

// The walk of a source in a network, made once while the network is unchanged. Only the walks
// of sources are kept (they share the network out between them); a walk from any other node a
// caller names is made each time.
std::shared_ptr<const TSourceWalk> SourceWalk(SqlDb &db, int idObject, int idIstok, int idNetwork)
{
    // Looked up first, so that a kept walk does not need the network at all. A node that is not a
    // source is never stored and therefore always misses here.
    if (auto kept = TNetworkCacheMap<int, TSourceWalk>::Find(db, {idObject, idNetwork}, idIstok))
        return kept;
    const auto netRows = ReadNet(db, idObject, idNetwork, [] {});
    // The node's type decides whether the walk may be kept; an unknown id gives 0 and is treated
    // as not a source.
    const int t = netRows->tip.value(idIstok);
    if (t != kTipKotel && t != kTipCTP)
        return std::make_shared<const TSourceWalk>(MakeSourceWalk(*netRows, idIstok));
    return TNetworkCacheMap<int, TSourceWalk>::Get(db, {idObject, idNetwork}, idIstok, [&] { return MakeSourceWalk(*netRows, idIstok); });
}

} // namespace

// Gives nothing when the row is missing or one of its four basic temperatures is empty, so callers
// treat both as no schedule. The other values have fallbacks.
std::optional<TTempGraphRow> ReadSchedule(SqlDb &db, int idObject, int idIstok, int idNetwork)
{
    SqlQuery q(db, QStringLiteral("SELECT Tnvoz, Tvvoz, Tvod_p, Tvod_o, Tvod_vhod, COALESCE(Tvod_ns, 0), COALESCE(Tvod_vs, 0), UseTfact, "
                                  "COALESCE(Tfact, 0), COALESCE(Tnfact, 0) FROM IstokParams WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = ? "
                                  "AND Tvod_p IS NOT NULL AND Tvod_o IS NOT NULL AND Tvvoz IS NOT NULL AND Tnvoz IS NOT NULL"));
    q.BindAll({idObject, idIstok, idNetwork});
    if (!q.Next())
        return std::nullopt;
    TTempGraphRow r;
    r.Tnvoz = q.Value(0).toDouble();
    r.Tvvoz = q.Value(1).toDouble();
    r.Tvod_p = q.Value(2).toDouble();
    r.Tvod_o = q.Value(3).toDouble();
    // Without an inlet temperature of its own the schedule uses the supply temperature Tvod_p.
    r.Tvod_vhod = q.Value(4).isNull() ? r.Tvod_p : q.Value(4).toDouble();
    r.Tvod_ns = q.Value(5).toDouble();
    r.Tvod_vs = q.Value(6).toDouble();
    r.UseTfact = q.Value(7).toInt() != 0;
    r.Tfact = q.Value(8).toDouble();
    r.Tnfact = q.Value(9).toDouble();
    return r;
}

namespace {

// The systems of the consumers, by consumer id.
QHash<int, std::vector<TSystem>> ReadSystems(SqlDb &db, int idObject, const std::function<void()> &check = [] {})
{
    // Collects the rows of five tables under the consumer's id. A consumer may have several
    // systems, also of one kind, and one without rows is absent from the result.
    struct TTable
    {
        const char *table;
        int sys;
        bool hotWater;
    };
    // The order matters: systems are appended table by table, and RunHeatCalc takes the
    // coefficient of the first one that is not hot water as the consumer's heating coefficient.
    static const TTable tables[] = {{"ZavisimSource", 1, false}, {"NezavisimSource", 9, false}, {"VentNVSource", 6, false},
                                    {"VentVVSource", 7, false},  {"GVSparSource", 2, true}};
    QHash<int, std::vector<TSystem>> out;
    for (const TTable &t : tables) {
        SqlQuery q(db, QStringLiteral("SELECT Id, COALESCE(Nagr, 0), COALESCE(Sopr, 0) FROM %1 WHERE IdObject = ?").arg(QString::fromLatin1(t.table)));
        q.BindAll({idObject});
        for (int row = 1; q.Next(); ++row) {
            if (row % 1000 == 0)
                check();
            out[q.Value(0).toInt()].push_back(TSystem{t.sys, t.hotWater, q.Value(1).toDouble(), q.Value(2).toDouble()});
        }
    }
    return out;
}

// One line as the solver sees it: the walked nodes and pipes.
struct TLine
{
    // Solver numbering belongs to one line. A valve may close only the supply or only the return,
    // so the same node can have different indexes in the two lines and must be looked up in each.
    heatcalc::TNetwork net;
    QHash<int, int> index;      // node id -> solver index
    std::vector<int> pipes;     // solver pipe -> index into THeatNet::pipes
    // Infinite where the pipe has no usable law, which means no heat is lost there.
    std::vector<double> R;      // loss resistance per solver pipe over its hydraulic length
    std::vector<double> t0;     // surroundings per solver pipe
};

// Prepares one line for the solver: numbers the walked nodes, fixes the head at the source and
// converts the pipes to metres and fractions. Demands start at zero and are filled in later by
// RunHeatCalc.
TLine BuildLine(const THeatNet &n, const QHash<int, TSectionLaw> &laws, int source, int l, double head, double dolPoter)
{
    TLine line;
    std::vector<int> nodes;
    Walk(n, source, l, nodes, line.pipes);
    line.net.nodeCount = int(nodes.size());
    for (int i = 0; i < int(nodes.size()); ++i)
        line.index.insert(nodes[i], i);
    line.net.demand.assign(nodes.size(), 0);
    line.net.fixedHead.assign(nodes.size(), heatcalc::kNoHead);
    // Index 0 is the source because Walk puts it first; the other nodes have their heads solved.
    line.net.fixedHead[0] = head;
    for (int j : line.pipes) {
        const TPipeRow &p = n.pipes[j];
        const double d = p.diam[l] / 1000;
        // The ends keep the stored direction, so a negative flow means water runs from the second
        // end to the first. A pipe's own loss share goes before the option: with -1 and an option
        // of 20 the fraction is 0.2.
        line.net.pipes.push_back({line.index.value(p.from), line.index.value(p.to), p.length, d, p.rough[l] / 1000,
                                  (p.share[l] >= 0 ? p.share[l] : dolPoter) / 100});
        // The section's own law over its line's length, spread over the solver's length.
        const auto law = laws.constFind(p.id);
        double R = std::numeric_limits<double>::infinity(), t0 = 0;
        if (law != laws.constEnd()) {
            const double L = law->s.line[l].L;
            // Scaling keeps the total loss when the two lengths differ. With R = 2 over L = 120
            // and a hydraulic length of 100, R becomes 1.667, and 100 / 1.667 equals 120 / 2. A
            // zero L is excluded to avoid dividing by it.
            if (law->law.ok && L > 0 && std::isfinite(law->law.R[l]))
                R = law->law.R[l] * p.length / L;
            t0 = law->law.t;
        }
        line.R.push_back(R);
        line.t0.push_back(t0);
    }
    return line;
}

double GroundTemperature(SqlDb &db, int idNetwork)
{
    // The default applies to an unknown network type and to an empty value; a stored 0 is kept as
    // a real temperature.
    const QVariant v = db.Scalar(QStringLiteral("SELECT TempGrunt FROM NetworkTypes WHERE Id = ?"), {idNetwork});
    return v.isNull() || !v.isValid() ? kDefaultGround : v.toDouble();
}

} // namespace

std::optional<std::pair<double, double>> ReadIstokHeads(SqlDb &db, int idObject, int idIstok, int idNetwork)
{
    // Of the periods that cover today the one with the latest start wins, and an empty end date
    // means it is still running. Rows lacking either head are passed over. SQLite's date('now') is
    // the UTC date.
    SqlQuery q(db, QStringLiteral("SELECT NaporP, NaporO FROM IstokNapor WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = ? "
                                  "AND DateB <= date('now') AND (DateE IS NULL OR DateE >= date('now')) AND NaporP IS NOT NULL AND NaporO IS NOT NULL ORDER BY DateB DESC LIMIT 1"));
    q.BindAll({idObject, idIstok, idNetwork});
    if (!q.Next())
        return std::nullopt;
    return std::make_pair(q.Value(0).toDouble(), q.Value(1).toDouble());
}

TCalcTicker::TCalcTicker(const TCalcProgress &p) : fP(p)
{
    // Started here, so the first throttled report comes no sooner than 100 ms after construction.
    fClock.start();
}

// The caller's check runs on each call, while progress is sent at most once per 100 ms. This lets
// tight loops call it often without flooding the client.
void TCalcTicker::Tick(const QString &dop)
{
    fP.check();
    if (fClock.elapsed() >= 100) {
        fClock.restart();
        fP.progress(QStringLiteral("-1"), dop, true);
    }
}

// Splits "name=value" items at commas. Names are stored in lower case to make lookups independent
// of case. Since a comma ends an item, fractions have to be written with a point.
TCalcOptions::TCalcOptions(const QString &text)
{
    for (const QString &item : text.split(QLatin1Char(','))) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // An item without "=" or with nothing before it is dropped; further "=" signs stay in the
        // value.
        if (eq > 0)
            fValues.insert(item.left(eq).trimmed().toLower(), item.mid(eq + 1).trimmed());
    }
}

// The default is returned for a missing, empty, unreadable or non-finite value, so a caller can
// pass NAN to learn that the option was not given.
double TCalcOptions::Num(const char *key, double def) const
{
    const auto it = fValues.constFind(QString::fromLatin1(key).toLower());
    if (it == fValues.constEnd() || it->isEmpty())
        return def;
    bool ok = false;
    const double v = it->toDouble(&ok);
    return ok && std::isfinite(v) ? v : def;
}

// Returns 0 when the results are stored, 1 without a schedule, 2 when the schedule cannot be
// calculated, and 3 after a reason was given through addMsg. Nothing is written before stage 4, so
// an earlier return leaves the previous results in place.
int RunHeatCalc(SqlDb &db, int idObject, int idUser, int idIstok, int idNetwork, int mode, const TCalcOptions &opt,
                const TCalcProgress &p, const std::function<void(const QString &)> &addMsg)
{
    const double temp = opt.Num("Temp", NAN);
    if (!std::isfinite(temp)) {
        addMsg(QStringLiteral("Не задана температура наружного воздуха для расчета"));
        return 3;
    }
    // The limits keep the solver from being given a zero or absurdly strict accuracy.
    const double accuracy = std::clamp(opt.Num("Ras_Tochnost", 0.001), 1e-6, 10.0);
    const double dolPoter = std::clamp(opt.Num("Dol_Poter", 20), 0.0, 1000.0);
    const bool summer = opt.Flag("LetRezhim");
    TCalcTicker ticker(p);

    // The first progress report opens the client's window; the stages go into it.
    p.progress(QStringLiteral("Расчет тепловой сети"), QStringLiteral("Чтение исходных данных"), true);
    p.stage(1, QStringLiteral("Чтение исходных данных"), QString(), 0);
    const std::optional<TTempGraphRow> row = ReadSchedule(db, idObject, idIstok, idNetwork);
    if (!row)
        return 1;
    TTempRezhimCalc sched;
    // Failure is signalled in two ways, by a non-zero result and by an exception; both become code
    // 2.
    try {
        if (sched.Calc(*row, temp) != 0)
            return 2;
    } catch (const ETempScheduleError &) {
        return 2;
    }
    const auto heads = ReadIstokHeads(db, idObject, idIstok, idNetwork);
    if (!heads) {
        addMsg(QStringLiteral("Для источника не заданы напоры в подающем и обратном трубопроводах"));
        return 3;
    }
    const auto netRows = ReadNet(db, idObject, idNetwork, [&] { ticker.Tick(QStringLiteral("Чтение участков")); });
    const THeatNet &n = *netRows;
    const QHash<int, std::vector<TSystem>> systems = ReadSystems(db, idObject, [&] { ticker.Tick(QStringLiteral("Чтение нагрузок")); });
    const double t0 = GroundTemperature(db, idNetwork);
    // Ordered like the lines: supply, then return.
    const double tau[2] = {sched.Tau1o, sched.Tau2o};
    const QHash<int, TSectionLaw> laws = NetworkLossLaws(db, idObject, idIstok, idNetwork, temp, tau, t0);
    ticker.Tick(QStringLiteral("Обход сети"));
    // Each line is walked on its own, so its set of nodes reflects the valves of that line alone.
    TLine lines[2] = {BuildLine(n, laws, idIstok, 0, heads->first, dolPoter), BuildLine(n, laws, idIstok, 1, heads->second, dolPoter)};
    ticker.Tick(QStringLiteral("Нагрузки потребителей"));
    // Consumers on both lines draw their systems' flows.
    struct TConsumer
    {
        int id = 0;
        double G = 0;
        std::vector<std::pair<TSystem, double>> flows;
    };
    std::vector<TConsumer> consumers;
    // The index is a hash, so the order of consumers is not defined; nothing below depends on it.
    for (auto it = lines[0].index.constBegin(); it != lines[0].index.constEnd(); ++it) {
        const int id = it.key();
        const int t = n.tip.value(id);
        // A consumer needs both lines to have circulation. A substation further down counts as a
        // consumer, but not when it is the source being calculated.
        if (id == idIstok || (t != kTipPotr && t != kTipCTP) || !lines[1].index.contains(id))
            continue;
        if (consumers.size() % 500 == 0)
            ticker.Tick(QStringLiteral("Нагрузки потребителей"));
        TConsumer c{id, 0, {}};
        for (const TSystem &s : systems.value(id)) {
            double G = 0;
            if (s.hotWater) {
                // Mcal/h divided by degrees gives t/h: a load of 10 over a drop of 40 degrees is
                // 0.25 t/h. When Tau1g_r is below 30 the drop between Tau1o_r and Tau2o_r is used
                // instead.
                const double dtau = sched.Tau1g_r >= 30 ? sched.Tau1g_r - sched.Tau2g_r : sched.Tau1o_r - sched.Tau2o_r;
                G = dtau > 0 ? s.load / dtau : 0;
            } else if (!summer) {
                // In summer mode heating and ventilation systems keep zero flow, yet remain in the
                // list so their coefficients are still written.
                G = sched.GetG_otop(*row, temp, s.load);
            }
            // Replaces NaN, infinity and negative flows by zero, because one such demand would
            // spoil the balance of the whole line.
            if (!std::isfinite(G) || G < 0)
                G = 0;
            c.G += G;
            c.flows.emplace_back(s, G);
        }
        // The consumer takes water from the supply and gives the same amount to the return, hence
        // the opposite signs.
        lines[0].net.demand[it.value()] = c.G;
        lines[1].net.demand[lines[1].index.value(id)] = -c.G;
        consumers.push_back(std::move(c));
    }
    p.stage(1, QString(), QStringLiteral("узлов: %1").arg(lines[0].net.nodeCount), 1);

    p.stage(2, QStringLiteral("Гидравлический расчет"), QString(), 0);
    p.progress(QStringLiteral("-1"), QStringLiteral("Гидравлический расчет"), true);
    heatcalc::TResult hydro[2];
    for (int l = 0; l < 2; ++l) {
        heatcalc::TOptions o;
        o.accuracy = accuracy;
        o.temperature = l == 0 ? sched.Tau1o : sched.Tau2o;
        o.tick = [&](int it) { ticker.Tick(QStringLiteral("%1 трубопровод, итерация %2").arg(l == 0 ? "Подающий" : "Обратный").arg(it)); };
        // With no pipes the line is the source alone. Its head is copied and the solver skipped;
        // the later loops over pipes then have nothing to read.
        if (lines[l].net.pipes.empty()) {
            hydro[l].head = lines[l].net.fixedHead;
            continue;
        }
        // A solver failure ends the run with its text as the message, before any result is
        // written.
        try {
            hydro[l] = heatcalc::SolveHydraulics(lines[l].net, o);
        } catch (const ECalcError &e) {
            addMsg(e.Text());
            return 3;
        }
    }
    p.stage(2, QString(), QStringLiteral("итераций: %1").arg(std::max(hydro[0].iterations, hydro[1].iterations)), 1);

    p.stage(3, QStringLiteral("Тепловой расчет"), QString(), 0);
    p.progress(QStringLiteral("-1"), QStringLiteral("Тепловой расчет"), true);
    std::vector<double> temps[2], pipeOut[2];
    for (int l = 0; l < 2; ++l) {
        // The temperature of water entering the line at a node. In the supply it enters at the
        // source, in the return at each consumer; the remaining nodes hold the ground temperature.
        std::vector<double> inlet(lines[l].net.nodeCount, t0);
        if (l == 0)
            inlet[0] = sched.Tau1o;
        else
            for (const TConsumer &c : consumers)
                inlet[lines[1].index.value(c.id)] = sched.Tau2o;
        if (lines[l].net.pipes.empty()) {
            temps[l] = inlet;
            continue;
        }
        // Besides the node temperatures this fills pipeOut, the temperature at which water leaves
        // each pipe, which differs from the node's where several flows mix.
        temps[l] = heatcalc::Temperatures(lines[l].net, hydro[l], inlet, lines[l].R, lines[l].t0, t0, pipeOut[l]);
        ticker.Tick(QStringLiteral("Тепловой расчет"));
    }
    p.stage(3, QString(), QString(), 1);

    p.stage(4, QStringLiteral("Запись результатов"), QString(), 0);
    p.progress(QStringLiteral("-1"), QStringLiteral("Запись результатов"), true);
    p.check();
    // Pipe results of both lines.
    struct TPipeRez
    {
        // Tells a line that was not reached from one with zero flow; the first is stored with
        // empty temperatures and heads.
        bool in[2] = {false, false};
        double G[2] = {0, 0}, loss[2] = {0, 0}, vel[2] = {0, 0}, tN[2] = {0, 0}, tK[2] = {0, 0}, hN[2] = {0, 0}, hK[2] = {0, 0}, q[2] = {0, 0};
    };
    // Joins both lines by pipe id, since a pipe may be present in one of them only and at
    // different positions.
    std::map<int, TPipeRez> rez;
    for (int l = 0; l < 2; ++l) {
        const TLine &line = lines[l];
        for (int k = 0; k < int(line.pipes.size()); ++k) {
            const TPipeRow &row = n.pipes[line.pipes[k]];
            const heatcalc::TPipe &sp = line.net.pipes[k];
            TPipeRez &r = rez[row.id];
            const double G = hydro[l].flow[k];
            r.in[l] = true;
            r.G[l] = G;
            r.loss[l] = std::fabs(hydro[l].loss[k]);
            r.vel[l] = hydro[l].velocity[k];
            // Heads belong to the pipe's stored ends, whichever way the water runs.
            r.hN[l] = hydro[l].head[sp.from];
            r.hK[l] = hydro[l].head[sp.to];
            // Water enters at the first end when the flow is positive and at the second when it is
            // negative. With G = -5 the second end has its node's temperature, and the first has
            // the outlet temperature from pipeOut.
            const double tUp = G >= 0 ? temps[l][sp.from] : temps[l][sp.to];
            r.tN[l] = G >= 0 ? tUp : pipeOut[l][k];
            r.tK[l] = G >= 0 ? pipeOut[l][k] : tUp;
            const auto law = laws.constFind(row.id);
            r.q[l] = law == laws.constEnd() ? 0.0 : LineHeatLoss(law->s, law->law, l, tUp, G);
        }
    }
    // Old rows are deleted and new ones inserted in a single transaction, so a failure or an
    // interruption leaves the user's former results whole.
    db.Begin();
    try {
        const QVariantList who{idObject, idUser};
        // Rows are replaced pipe by pipe, so the user's results for pipes outside this run, such
        // as those of another source, remain.
        SqlQuery delUch(db, QStringLiteral("DELETE FROM RezUch WHERE IdObject = ? AND IdUser = ? AND Id = ?"));
        SqlQuery insUch(db, QStringLiteral("INSERT INTO RezUch (IdObject, IdUser, Id, G1, V1, dH, RashodP, DlinaP, PoteriP, RashodO, DlinaO, PoteriO, "
                                           "IsPipeP, IsPipeO, IsClosed, TauPN, TauPK, TauON, TauOK, VelP, VelO, HPN, HPK, HON, HOK, QPotP, QPotO) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        QHash<int, double> lengths;
        for (const TPipeRow &row : n.pipes)
            lengths.insert(row.id, row.length);
        // Counts pipes and consumers together and reports once per 500. The check inside may
        // throw, which leads to the rollback below.
        auto writing = [&ticker, rows = 0]() mutable {
            if (++rows % 500 == 0)
                ticker.Tick(QStringLiteral("Запись результатов"));
        };
        for (const auto &entry : rez) {
            writing();
            // Named, not bound: clang 14 does not let a lambda take a structured binding.
            const auto &id = entry.first;
            const auto &r = entry.second;
            delUch.BindAll({idObject, idUser, id});
            delUch.Exec();
            delUch.Reset();
            const double L = lengths.value(id);
            // Stores NULL rather than 0 for a line the run did not reach.
            const auto opt2 = [&](int l, double v) { return r.in[l] ? QVariant(v) : QVariant(); };
            // The values follow the column list exactly. G1, V1 and dH repeat the flow, velocity
            // and loss of the supply line.
            insUch.BindAll({idObject, idUser, id, r.G[0], r.vel[0], r.loss[0], r.G[0], L, r.loss[0], r.G[1], L, r.loss[1], r.in[0] ? 1 : 0,
                            r.in[1] ? 1 : 0, (!r.in[0] && !r.in[1]) ? 1 : 0, opt2(0, r.tN[0]), opt2(0, r.tK[0]), opt2(1, r.tN[1]),
                            opt2(1, r.tK[1]), r.vel[0], r.vel[1], opt2(0, r.hN[0]), opt2(0, r.hK[0]), opt2(1, r.hN[1]), opt2(1, r.hK[1]),
                            r.q[0], r.q[1]});
            insUch.Exec();
            insUch.Reset();
        }
        SqlQuery delPotr(db, QStringLiteral("DELETE FROM RezPotr WHERE IdObject = ? AND IdUser = ? AND Id = ?"));
        SqlQuery delSys(db, QStringLiteral("DELETE FROM RezPotrSys WHERE IdObject = ? AND IdUser = ? AND Id = ?"));
        SqlQuery insPotr(db, QStringLiteral("INSERT INTO RezPotr (IdObject, IdUser, Id, G, dH, Qot, Sposob, Napor, Sopr, PerepadElev, NaporN, NaporK, "
                                            "Rashod, Shaiba, Tau1, Tau2) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, 0, ?, ?, ?, ?, ?, ?)"));
        SqlQuery insSys(db, QStringLiteral("INSERT INTO RezPotrSys (IdObject, IdUser, Id, Sys, Koef) VALUES (?, ?, ?, ?, ?)"));
        for (const TConsumer &c : consumers) {
            writing();
            const int i0 = lines[0].index.value(c.id), i1 = lines[1].index.value(c.id);
            const double hP = hydro[0].head[i0], hO = hydro[1].head[i1];
            const double dH = hP - hO;
            double sopr = 0;
            // The available head has to suffice for the most demanding system, so the largest
            // resistance is taken, not the sum.
            for (const auto &[s, G] : c.flows)
                sopr = std::max(sopr, s.sopr);
            QVariant shaiba;
            // Mode 2 sizes the throttle washer that burns the excess head; other modes store NULL.
            // With G = 8, dH = 20 and sopr = 4 the result is 10 * (64 / 16)^0.25 = 14.14. Without
            // excess head or flow it is 0, which also avoids dividing by zero.
            if (mode == 2)
                shaiba = dH > sopr && c.G > 0 ? 10 * std::pow(c.G * c.G / (dH - sopr), 0.25) : 0.0;
            const double tau1 = temps[0][i0];
            for (SqlQuery *d : {&delPotr, &delSys}) {
                d->BindAll({idObject, idUser, c.id});
                d->Exec();
                d->Reset();
            }
            // The heat is the flow times the drop from the arriving temperature to Tau2o, so
            // cooling along the supply reduces it. t/h times degrees gives Mcal/h.
            insPotr.BindAll({idObject, idUser, c.id, c.G, dH, c.G * (tau1 - sched.Tau2o), dH, sopr, hP, hO, c.G, shaiba, tau1, sched.Tau2o});
            insPotr.Exec();
            insPotr.Reset();
            // One row is stored per system code; for a repeated code the first system's
            // coefficient stands.
            QSet<int> written;
            double koefOtop = 1;
            bool haveOtop = false;
            for (const auto &[s, G] : c.flows) {
                // Head loss grows with the square of flow, so the ratio of real to design flow is
                // a root: dH = 8 over a resistance of 2 gives 2. A system without resistance gets
                // 1, and without a positive head difference the coefficient is 0.
                const double k = s.sopr > 0 ? (dH > 0 ? std::sqrt(dH / s.sopr) : 0.0) : 1.0;
                // Taken before the duplicate test, from the first system that is not hot water.
                if (!s.hotWater && !haveOtop) {
                    koefOtop = k;
                    haveOtop = true;
                }
                if (written.contains(s.sys))
                    continue;
                written.insert(s.sys);
                insSys.BindAll({idObject, idUser, c.id, s.sys, k});
                insSys.Exec();
                insSys.Reset();
            }
            // Written for each consumer under its own code, which none of the system tables uses;
            // it is 1 when the consumer has no heating or ventilation system.
            insSys.BindAll({idObject, idUser, c.id, 19, koefOtop});
            insSys.Exec();
            insSys.Reset();
        }
        // The last chance to interrupt: a throw here still undoes all the rows.
        p.check();
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
    p.stage(4, QString(), QStringLiteral("участков: %1, потребителей: %2").arg(rez.size()).arg(consumers.size()), 1);
    return 0;
}

// Collects the problems it finds instead of stopping at the first, and changes nothing. The walk
// covers pipes open on either line, so it can include pipes that RunHeatCalc reaches on one line
// only.
std::vector<TCalcFinding> FindHeatDataErrors(SqlDb &db, int idObject, int idIstok, int idNetwork, bool checkDiams)
{
    std::vector<TCalcFinding> out;
    // 0 when the source's element does not exist.
    const int tip = db.Scalar(QStringLiteral("SELECT Tip FROM Schem WHERE IdObject = ? AND Id = ?"), {idObject, idIstok}).toInt();
    if (!ReadSchedule(db, idObject, idIstok, idNetwork))
        out.push_back({tip, idIstok, QStringLiteral("Для источника не задан температурный график")});
    if (!ReadIstokHeads(db, idObject, idIstok, idNetwork))
        out.push_back({tip, idIstok, QStringLiteral("Для источника не заданы напоры в подающем и обратном трубопроводах")});
    const auto netRows = ReadNet(db, idObject, idNetwork, [] {});
    const THeatNet &n = *netRows;
    std::vector<int> nodes, pipes;
    Walk(n, idIstok, -1, nodes, pipes);
    for (int j : pipes) {
        const TPipeRow &p = n.pipes[j];
        if (!(p.length > 0))
            out.push_back({kTipPipe, p.id, QStringLiteral("Не задана длина участка")});
        // A diameter is required only for a line that exists and is open; a pipe lacking both gets
        // one finding.
        if (checkDiams && ((p.line[0] && !(p.diam[0] > 0)) || (p.line[1] && !(p.diam[1] > 0))))
            out.push_back({kTipPipe, p.id, QStringLiteral("Не задан диаметр участка")});
    }
    // Pipes with an open line at a reached node whose other end is unknown.
    QSet<int> reported;
    // Goes back to the neighbours of the reached nodes, because Walk leaves out pipes with an
    // unknown end and they are not among its results.
    for (int node : nodes) {
        const auto it = n.byNode.find(node);
        if (it == n.byNode.end())
            continue;
        for (int j : it->second) {
            const TPipeRow &p = n.pipes[j];
            if ((p.line[0] || p.line[1]) && (!Known(n, p.from) || !Known(n, p.to)) && !reported.contains(p.id)) {
                // Keeps a pipe that is listed under two reached nodes from being reported twice.
                reported.insert(p.id);
                out.push_back({kTipPipe, p.id, QStringLiteral("Участок не присоединен к узлу с одного из концов")});
            }
        }
    }
    const QHash<int, std::vector<TSystem>> systems = ReadSystems(db, idObject);
    for (int node : nodes) {
        // Substations are not checked for a load, although the calculation treats them as
        // consumers.
        if (node == idIstok || n.tip.value(node) != kTipPotr)
            continue;
        double load = 0;
        for (const TSystem &s : systems.value(node))
            load += s.load;
        // The loads of all systems are summed, so one loaded system is enough.
        if (!(load > 0))
            out.push_back({kTipPotr, node, QStringLiteral("Не задана нагрузка потребителя %1").arg(n.cod.value(node))});
    }
    return out;
}

std::vector<std::pair<int, QString>> HeatIstokChilds(SqlDb &db, int idObject, int idIstok)
{
    // The network is the one the source's own element is filed under; an unknown element has no
    // children.
    const QVariant net = db.Scalar(QStringLiteral("SELECT IdNetwork FROM Schem WHERE IdObject = ? AND Id = ?"), {idObject, idIstok});
    if (!net.isValid())
        return {};
    return SourceWalk(db, idObject, idIstok, net.toInt())->childs;
}

// Comparing two values shows whether requests in between were answered from the cache.
qint64 HeatNetReads()
{
    return gNetReads;
}

std::vector<int> SourcePipes(SqlDb &db, int idObject, int idIstok, int idNetwork)
{
    return SourceWalk(db, idObject, idIstok, idNetwork)->pipes;
}

std::vector<int> SourceConsumers(SqlDb &db, int idObject, int idIstok, int idNetwork)
{
    return SourceWalk(db, idObject, idIstok, idNetwork)->consumers;
}

// Estimates losses with the source's temperatures in all pipes, without cooling along the way, so
// no hydraulic run is needed first. A missing or failing schedule is thrown as ECalcError, not
// returned as a code.
std::vector<TPipeLoss> HeatNetworkLosses(SqlDb &db, int idObject, int idUser, int idIstok, int idNetwork, double temp)
{
    std::vector<TPipeLoss> out;
    const std::optional<TTempGraphRow> row = ReadSchedule(db, idObject, idIstok, idNetwork);
    if (!row)
        throw ECalcError(QStringLiteral("Для источника не задан температурный график"));
    TTempRezhimCalc sched;
    try {
        if (sched.Calc(*row, temp) != 0)
            throw ECalcError(QStringLiteral("Температурный график источника не рассчитывается при температуре %1").arg(temp));
    } catch (const ETempScheduleError &e) {
        throw ECalcError(e.Text());
    }
    const auto netRows = ReadNet(db, idObject, idNetwork, [] {});
    const THeatNet &n = *netRows;
    const double tau[2] = {sched.Tau1o, sched.Tau2o};
    const QHash<int, TSectionLaw> laws = NetworkLossLaws(db, idObject, idIstok, idNetwork, temp, tau, GroundTemperature(db, idNetwork));
    // Flows from the user's last stored results; a pipe without a row is calculated with zero
    // flow.
    QHash<int, std::pair<double, double>> flows;
    {
        SqlQuery q(db, QStringLiteral("SELECT Id, RashodP, RashodO FROM RezUch WHERE IdObject = ? AND IdUser = ?"));
        q.BindAll({idObject, idUser});
        while (q.Next())
            flows.insert(q.Value(0).toInt(), {q.Value(1).toDouble(), q.Value(2).toDouble()});
    }
    std::vector<int> nodes, pipes;
    Walk(n, idIstok, -1, nodes, pipes);
    for (int j : pipes) {
        const TPipeRow &p = n.pipes[j];
        TPipeLoss l{p.id, {0, 0}};
        const auto law = laws.constFind(p.id);
        // A pipe without a law, like a closed line, keeps a zero loss but still gets its entry in
        // the result.
        for (int k = 0; k < 2 && law != laws.constEnd(); ++k) {
            if (!p.line[k])
                continue;
            const auto f = flows.constFind(p.id);
            // Stored flows are signed by direction, while the loss depends on the amount.
            const double G = f == flows.constEnd() ? 0.0 : std::fabs(k == 0 ? f->first : f->second);
            l.q[k] = LineHeatLoss(law->s, law->law, k, tau[k], G);
        }
        out.push_back(l);
    }
    return out;
}

namespace {

// The standard inner diameters of the generated pipes, mm, and the specific loss they are sized to.
constexpr double kGenDiams[] = {50, 65, 80, 100, 125, 150, 200, 250, 300, 350, 400, 500, 600, 700, 800, 1000, 1200, 1400};
constexpr double kGenSpecificLoss = 0.005; // m per m at the design flow
constexpr double kGenDesignDrop = 80;      // degrees: 150/70

// Tries the diameters in rising order and returns the first whose drop is within the limit, or the
// largest when none is. A load of 800 Mcal/h over 80 degrees means 10 t/h.
double GenDiameter(double load)
{
    const double G = load / kGenDesignDrop;
    for (double d : kGenDiams) {
        // The length is 1 m, so the loss computed from it can be compared directly with the limit
        // per metre.
        const heatcalc::TPipe p{0, 1, 1.0, d / 1000, kDefaultRough / 1000, 0};
        if (heatcalc::PipeResistance(p, G, heatcalc::Viscosity(70)) * G * G <= kGenSpecificLoss)
            return d;
    }
    return kGenDiams[std::size(kGenDiams) - 1];
}

} // namespace

// Writes the schedule and then the heads, both for network 1. The early start date makes the heads
// valid today unless a later period overrides them.
void SeedIstokSchedule(SqlDb &db, int idObject, int idIstok, double tvod_p, double naporP, double naporO)
{
    SeedIstokTempGraph(db, idObject, idIstok, tvod_p);
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO IstokNapor (IdObject, IdIstok, IdNetwork, DateB, NaporP, NaporO) VALUES (?, ?, 1, '1900-01-01', ?, ?)"),
            {idObject, idIstok, naporP, naporO});
}

void SeedIstokTempGraph(SqlDb &db, int idObject, int idIstok, double tvod_p)
{
    // Creates the row only if it is missing; the update below then fills it, so other columns of
    // an existing row are kept.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstokParams (IdObject, IdIstok, IdNetwork) VALUES (?, ?, 1)"), {idObject, idIstok});
    // The break point's outdoor temperature as the schedule gives it.
    const TTempGraphRow row{-26, 18, tvod_p, 70, 95, 70, 0, false, 0, 0};
    // Run at the coldest design temperature just to obtain Tn_izl, which is stored as Tnvoz_ns.
    TTempRezhimCalc t;
    t.Calc(row, row.Tnvoz);
    db.Exec(QStringLiteral("UPDATE IstokParams SET Tnvoz = ?, Tvvoz = ?, Tvod_p = ?, Tvod_o = ?, Tvod_vhod = ?, Tvod_ns = ?, "
                           "Tvod_vs = 0, Tnvoz_ns = ? WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = 1"),
            {row.Tnvoz, row.Tvvoz, row.Tvod_p, row.Tvod_o, row.Tvod_vhod, row.Tvod_ns, t.Tn_izl, idObject, idIstok});
}

// Replaces the object's loads, schedules and heads with generated ones and sizes its pipes to
// match. Returns the source's id, or 0 with nothing changed when no boiler house has an outgoing
// pipe.
int GenerateHeatCalcInput(SqlDb &db, int idObject)
{
    // The lowest id among boiler houses at which a pipe begins, so repeated calls choose the same
    // source.
    const QVariant first = db.Scalar(QStringLiteral("SELECT MIN(s.Id) FROM Schem s JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Nusel = s.Id "
                                                    "WHERE s.IdObject = ? AND s.Tip = 71"),
                                     {idObject});
    if (first.isNull() || !first.isValid())
        return 0;
    const int root = first.toInt();
    db.InTransaction([&] {
        for (const char *table : {"ZavisimSource", "NezavisimSource", "VentNVSource", "VentVVSource", "GVSparSource", "IstokParams", "IstokNapor"})
            db.Exec(QStringLiteral("DELETE FROM %1 WHERE IdObject = ?").arg(QString::fromLatin1(table)), {idObject});
        // The valves stay (the cut-off search and the zones of the reliability model stand on
        // them), open: every consumer is fed, as in the network the results are computed for.
        db.Exec(QStringLiteral("UPDATE Zadvizhki SET StepP = 1, StepO = 1 WHERE IdObject = ? AND (StepP <> 1 OR StepO <> 1)"), {idObject});
        // Has to follow the deletes, which also clear the two tables it fills.
        SeedIstokSchedule(db, idObject, root, 150, 120, 30);
        // Consumers heat 20 to 100 Mcal/h behind 2 to 4 m, a substation three times that; one in
        // four also heats its tap water.
        db.Exec(QStringLiteral("INSERT INTO ZavisimSource (IdObject, Id, Cod, Nagr, Sopr) SELECT IdObject, Id, 'Zav_' || Id, "
                               "(20 + (Id % 9) * 10) * (CASE Tip WHEN 72 THEN 3 ELSE 1 END), 2 + Id % 3 FROM Schem WHERE IdObject = ? AND Tip IN (1, 72)"),
                {idObject});
        // Consumer 8, for example, has 20 + 8 * 10 = 100 Mcal/h of heating and, as 8 divides by 4,
        // another 10 for hot water, so its pipe is sized for 110.
        db.Exec(QStringLiteral("INSERT INTO GVSparSource (IdObject, Id, Cod, Nagr, Sopr) SELECT IdObject, Id, 'GVSpar_' || Id, 10, 1 FROM Schem "
                               "WHERE IdObject = ? AND Tip = 1 AND Id % 4 = 0"),
                {idObject});
        // Diameters stepping down with the load each pipe carries from the boiler house.
        const auto netRows = ReadNet(db, idObject, 1, [] {});
        // Read after the valves were opened, so the walk is not cut short by a closed one.
        const THeatNet &n = *netRows;
        QHash<int, double> load;
        {
            SqlQuery q(db, QStringLiteral("SELECT Id, SUM(Nagr) FROM (SELECT Id, Nagr FROM ZavisimSource WHERE IdObject = ?1 UNION ALL "
                                          "SELECT Id, Nagr FROM GVSparSource WHERE IdObject = ?1) GROUP BY Id"));
            q.BindAll({idObject});
            while (q.Next())
                load.insert(q.Value(0).toInt(), q.Value(1).toDouble());
        }
        std::vector<int> nodes, pipes;
        Walk(n, root, -1, nodes, pipes);
        // The walk's order is breadth first: a node's tree pipe is the one it was reached by.
        QHash<int, int> treePipe;
        QSet<int> seen{root};
        for (int j : pipes) {
            const TPipeRow &p = n.pipes[j];
            // In walk order one end of each pipe has been seen already, so at most one end is new,
            // and this pipe becomes its tree pipe. A pipe with no new end closes a loop.
            for (int end : {p.from, p.to})
                if (!seen.contains(end)) {
                    seen.insert(end);
                    treePipe.insert(end, j);
                }
        }
        QHash<int, double> carried; // node -> load of the subtree below it
        // Backwards through the walk, children come before their parents, so a node's sum is
        // complete when it is passed up. With source 1, node 2 and consumers 3 (50) and 4 (30),
        // node 2 gets 80 and passes 80 to the source.
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            const int node = *it;
            const double own = carried.value(node) + load.value(node);
            carried[node] = own;
            const auto tp = treePipe.constFind(node);
            if (tp != treePipe.constEnd()) {
                const TPipeRow &p = n.pipes[*tp];
                // The other end of the tree pipe is the parent, whichever way the pipe is stored.
                carried[p.from == node ? p.to : p.from] += own;
            }
        }
        // Updates an existing row in place, keeping its other columns, and marks both lines as
        // present.
        SqlQuery set(db, QStringLiteral("INSERT INTO UchInfo (IdObject, Id, Dlina, DiamP, DiamO, SherP, SherO) VALUES (?, ?, ?, ?, ?, ?, ?) "
                                        "ON CONFLICT (IdObject, Id) DO UPDATE SET Dlina = excluded.Dlina, DiamP = excluded.DiamP, "
                                        "DiamO = excluded.DiamO, SherP = excluded.SherP, SherO = excluded.SherO, IsPipeP = 1, IsPipeO = 1"));
        for (int j : pipes) {
            const TPipeRow &p = n.pipes[j];
            const bool tree = treePipe.value(p.to, -1) == j || treePipe.value(p.from, -1) == j;
            // The lower end of a tree pipe carries the smaller sum, so the minimum is that pipe's
            // own load: between sums of 80 and 50 it is 50. A loop-closing pipe has no load of its
            // own and is sized for half the smaller end.
            const double carriedLoad = tree ? std::min(carried.value(p.from), carried.value(p.to))
                                            : std::min(carried.value(p.from), carried.value(p.to)) / 2;
            const double d = GenDiameter(carriedLoad);
            // Supply and return get the same diameter, as the same water flows back.
            set.BindAll({idObject, p.id, p.length, d, d, kDefaultRough, kDefaultRough});
            set.Exec();
            set.Reset();
        }
    });
    return root;
}
