// The reliability indicators of a heating network: failure rates by age, restoration times by
// diameter and the zone the cut-off search isolates, state probabilities, and per building the
// probability of failure-free supply, readiness and undersupply over the pipes that cut it off.
#include "Reliability.h"
#include "CommunTasks.h"
#include "HeatCalc.h"
#include "LoadSummary.h"
#include "MethodRegistry.h"
#include "PipeCard.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QDate>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Values of Schem.Tip. Both kinds can be the source of a calculation; 71 also stops the walk
// through the network, while 72 also counts as a supplied building.
constexpr int kRelTipKotel = 71, kRelTipCTP = 72;
constexpr double kDefHours = 8760, kDefBeta = 40, kDefTminPotr = 12;

// Adjacency of the pipes: node -> (pipe index, other node).
using TAdjacency = QHash<int, std::vector<std::pair<int, int>>>;

// A pipe is entered under both its ends, so a node with a single entry is a free end of the route;
// ReadReliabilityInput relies on this to find where a route starts.
TAdjacency Adjacency(const std::vector<TReliabilityPipe> &pipes)
{
    TAdjacency at;
    for (std::size_t k = 0; k < pipes.size(); ++k) {
        at[pipes[k].a].push_back({int(k), pipes[k].b});
        at[pipes[k].b].push_back({int(k), pipes[k].a});
    }
    return at;
}

// The pipes' graph over dense node numbers: each node's (pipe index, other node number) in the
// order of the pipes, as Adjacency lists them.
struct TPipeGraph
{
    // Numbers are given in the order the nodes first appear in the pipes; number and ids are
    // inverse to each other and must grow together.
    QHash<int, int> number;          // node id -> node number
    std::vector<int> ids;            // node number -> node id
    // The entries of node n are edges[first[n]] up to, not including, edges[first[n + 1]]. Pipes
    // 10-20 and 20-30 give ids {10, 20, 30} and first {0, 1, 3, 4}: node 20 has number 1 and owns
    // entries 1 and 2.
    std::vector<int> first;          // node number -> its first entry in edges; one more at the end
    std::vector<std::pair<int, int>> edges;

    explicit TPipeGraph(const std::vector<TReliabilityPipe> &pipes)
    {
        number.reserve(qsizetype(pipes.size()) + 1);
        // Both ends of pipe k as node numbers, at 2k and 2k + 1, so the passes below need no more
        // hash lookups.
        std::vector<int> ends(2 * pipes.size());
        for (std::size_t k = 0; k < pipes.size(); ++k)
            for (int e = 0; e < 2; ++e) {
                const int id = e == 0 ? pipes[k].a : pipes[k].b;
                auto it = number.find(id);
                if (it == number.end()) {
                    it = number.insert(id, int(number.size()));
                    ids.push_back(id);
                }
                ends[2 * k + std::size_t(e)] = *it;
            }
        // Each node's entries are counted one slot to the right; the running sum then turns the
        // counts into start positions, with the total in the last slot.
        first.assign(std::size_t(number.size()) + 1, 0);
        for (int n : ends)
            ++first[std::size_t(n) + 1];
        for (std::size_t n = 1; n < first.size(); ++n)
            first[n] += first[n - 1];
        edges.resize(ends.size());
        // The next free place of each node. It is a copy because first must keep the start
        // positions.
        std::vector<int> fill(first.begin(), first.end() - 1);
        for (std::size_t k = 0; k < pipes.size(); ++k) {
            const int a = ends[2 * k], b = ends[2 * k + 1];
            edges[std::size_t(fill[std::size_t(a)]++)] = {int(k), b};
            edges[std::size_t(fill[std::size_t(b)]++)] = {int(k), a};
        }
    }
    int Nodes() const { return int(first.size()) - 1; }
    // -1 for a node no pipe touches; callers must test for it before using the number as an index.
    int Number(int id) const { return number.value(id, -1); }
};

// The pipes whose removal splits their component (iterative lowlink search; parallel pipes
// between two nodes are no bridges).
std::vector<bool> Bridges(const std::vector<TReliabilityPipe> &pipes, const TPipeGraph &g)
{
    // Indexed like pipes, so the graph must have been built from the same vector.
    std::vector<bool> bridge(pipes.size(), false);
    // order is the visit number of a node, -1 while unvisited; low is the earliest visit number
    // that the node or its subtree reaches without the pipe it was entered by.
    std::vector<int> order(std::size_t(g.Nodes()), -1), low(std::size_t(g.Nodes()), 0);
    int counter = 0;
    struct TFrame
    {
        // viaPipe is the pipe the node was entered by, -1 at a start; next is the position in
        // edges to go on from. The explicit stack spares long pipe chains a deep recursion.
        int node, viaPipe, next;
    };
    std::vector<TFrame> stack;
    // Each component gets its own start, so bridges are also found in parts not joined to the
    // source.
    for (int start = 0; start < g.Nodes(); ++start) {
        if (order[std::size_t(start)] >= 0)
            continue;
        stack.push_back({start, -1, g.first[std::size_t(start)]});
        order[std::size_t(start)] = low[std::size_t(start)] = counter++;
        while (!stack.empty()) {
            TFrame &f = stack.back();
            if (f.next < g.first[std::size_t(f.node) + 1]) {
                // next moves on before a child is pushed, so the frame resumes with the following
                // pipe. The push can move the stack's storage and leave f dangling, which is why
                // the loop continues at once after it.
                const auto [pipe, other] = g.edges[std::size_t(f.next++)];
                // The comparison is by pipe, not by node: a second pipe to the same parent is a
                // real way back and keeps both from being bridges.
                if (pipe == f.viaPipe)
                    continue;
                if (order[std::size_t(other)] >= 0) {
                    low[std::size_t(f.node)] = std::min(low[std::size_t(f.node)], order[std::size_t(other)]);
                } else {
                    order[std::size_t(other)] = low[std::size_t(other)] = counter++;
                    stack.push_back({other, pipe, g.first[std::size_t(other)]});
                }
                continue;
            }
            // Copied because the pop ends the life of the frame f refers to.
            const TFrame done = f;
            stack.pop_back();
            // An empty stack means a start node was finished; it has no parent and its viaPipe of
            // -1 must not be used as an index.
            if (!stack.empty()) {
                const int parent = stack.back().node;
                low[std::size_t(parent)] = std::min(low[std::size_t(parent)], low[std::size_t(done.node)]);
                // Nothing below the child gets back to the parent or earlier, so this pipe is the
                // only link. In a ring 1-2, 2-3, 3-1 with a tail 3-4, the visit numbers are 0, 1,
                // 2, 3; node 4 keeps low 3 > 2, so the tail is a bridge, while the ring's nodes
                // have low 0 and its pipes are not.
                if (low[std::size_t(done.node)] > order[std::size_t(parent)])
                    bridge[std::size_t(done.viaPipe)] = true;
            }
        }
    }
    return bridge;
}

// Allowed interruption of a building, h: infinite when its minimum temperature sets no limit.
double AllowedTime(const TReliabilityBuilding &b, double tempMin)
{
    // Zero means no limit is set. A minimum at or below the outdoor temperature is never undercut
    // by cooling, and the formula below would divide by zero or take the logarithm of a negative
    // number.
    if (b.tmin == 0 || b.tmin <= tempMin)
        return std::numeric_limits<double>::infinity();
    // With beta 40 h and tmin 12, tempMin 0 allows 40 ln(20 / 12) = 20.4 h and tempMin -26 allows
    // 40 ln(46 / 38) = 7.6 h.
    return b.beta * std::log((20 - tempMin) / (b.tmin - tempMin));
}

} // namespace

double ReliabilityLambda(int years)
{
    // At least 1, since a zero age with the negative exponent of new pipes would give an infinite
    // rate.
    const double tau = std::max(1, years);
    // The rate falls during the first three years, is level from 4 to 17 years, where the exponent
    // is zero, and then climbs ever faster: about 9.0e-6 at 1 year, 5.7e-6 at 10 and 2.2e-5 at 30.
    const double alpha = tau <= 3 ? 0.8 : tau <= 17 ? 1.0 : 0.5 * std::exp(tau / 20);
    return 5.7e-6 * std::pow(0.1 * tau, alpha - 1);
}

TReliabilityResult ComputeReliability(const TReliabilityInput &in)
{
    TReliabilityResult out;
    // Results keep the order of the input pipes; the bridge flags, the walk and StoreReliability
    // all match them by index.
    out.pipes.resize(in.pipes.size());
    double sumOZ = 0;
    for (std::size_t k = 0; k < in.pipes.size(); ++k) {
        const TReliabilityPipe &p = in.pipes[k];
        TReliabilityPipeResult &r = out.pipes[k];
        r.id = p.id;
        const double lambda = ReliabilityLambda(p.years);
        for (int l = 0; l < 2; ++l) {
            r.lambda[l] = lambda;
            r.omega[l] = lambda * p.length / 1000;
            // Restoring takes at least 6 h, the value for a zero diameter. A 500 mm line with a
            // 1000 m zone takes 6 (1 + 2 * 0.435) = 11.2 h. A negative diameter is raised to zero
            // because a fractional power of it is not a number.
            r.z[l] = 6 * (1 + (0.5 + 0.0015 * p.zone[l]) * std::pow(std::max(0.0, p.diam[l]) / 1000, 1.2));
            sumOZ += r.omega[l] * r.z[l];
        }
    }
    // Needs the sum over both lines of all pipes, hence the second pass for verSost. p0 and all
    // the verSost values together make 1.
    const double p0 = 1 / (1 + sumOZ);
    for (TReliabilityPipeResult &r : out.pipes)
        for (int l = 0; l < 2; ++l)
            r.verSost[l] = p0 * r.omega[l] * r.z[l];

    const TPipeGraph g(in.pipes);
    const std::vector<bool> bridge = Bridges(in.pipes, g);
    // The walk's tree from the source: the pipe each node was reached by (-1 at the source, -2
    // not reached) and the node it was reached from.
    std::vector<int> via(std::size_t(g.Nodes()), -2), from(std::size_t(g.Nodes()), -1);
    // A source that no pipe touches leaves every node unreached, so all buildings get an empty
    // path.
    if (const int s = g.Number(in.source); s >= 0) {
        via[std::size_t(s)] = -1;
        std::vector<int> todo{s};
        for (std::size_t head = 0; head < todo.size(); ++head) {
            const int node = todo[head];
            for (int e = g.first[std::size_t(node)]; e < g.first[std::size_t(node) + 1]; ++e) {
                const auto [pipe, other] = g.edges[std::size_t(e)];
                // The first pipe to reach a node stays its way back. Which one wins in a ring does
                // not matter: every route from the source to a building crosses the same bridges,
                // and only bridges are counted below.
                if (via[std::size_t(other)] == -2) {
                    via[std::size_t(other)] = pipe;
                    from[std::size_t(other)] = node;
                    todo.push_back(other);
                }
            }
        }
    }
    // Guards the division by T in the readiness formula for callers that pass no hours.
    const double T = in.hours > 0 ? in.hours : kDefHours;
    // The share of the design load in use at the mean outdoor temperature: -4 against a design -26
    // gives 24 / 46 = 0.52. tnvoz must be below 20, which ReadReliabilityInput enforces.
    const double undersupply = (20 - in.tempSr) / (20 - in.tnvoz);
    out.buildings.reserve(in.buildings.size());
    for (const TReliabilityBuilding &b : in.buildings) {
        const double allowed = AllowedTime(b, in.tempMin);
        double critO = 0, critOZ = 0, pathOZ = 0;
        // Goes back from the building to the source, where via is -1. An unknown or unreached
        // building ends the loop at once and keeps P = 1 and zero undersupply.
        for (int node = g.Number(b.id); node >= 0 && via[std::size_t(node)] >= 0; node = from[std::size_t(node)]) {
            const int k = via[std::size_t(node)];
            // A pipe in a ring is passed over, since its failure alone leaves the building another
            // way to the source.
            if (bridge[std::size_t(k)])
                for (int l = 0; l < 2; ++l) {
                    const TReliabilityPipeResult &r = out.pipes[std::size_t(k)];
                    pathOZ += r.omega[l] * r.z[l];
                    // Every bridge line adds to the undersupply, but only one that takes longer to
                    // restore than the building can wait lowers P and K. An infinite allowed time
                    // makes no line critical.
                    if (r.z[l] > allowed) {
                        critO += r.omega[l];
                        critOZ += r.omega[l] * r.z[l];
                    }
                }
        }
        // One critical 500 m bridge of 10 years has ω = 2.85e-6 per line; with z = 11.2 on both
        // lines and T = 8760, P = exp(-0.05) = 0.95. At a load of 0.5 and a share of 0.52 the
        // undersupply is about 0.15 Gcal.
        out.buildings.push_back({b.id, std::exp(-T * critO), 1 - (in.tauHol + T * critOZ) / T, T * pathOZ * b.nagr * undersupply});
    }
    return out;
}

namespace {

// Route sections of the client's text "id,id,..."; a piece that is no id refuses the call.
QSet<int> RouteSections(const QString &text)
{
    // A set, so repeated ids count once and the order of the text is lost: "12, 15,,12" gives 12
    // and 15. A piece of blanks alone is refused, unlike an empty one.
    QSet<int> ids;
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = piece.trimmed().toInt(&ok);
        if (!ok)
            throw MethodError(QStringLiteral("Неверно задан маршрут: \"%1\"").arg(piece.trimmed().left(40)));
        ids.insert(id);
    }
    return ids;
}

int YearOf(const QVariant &v)
{
    // Zero stands for an unknown year, and the caller then uses its default year.
    if (v.isNull())
        return 0;
    const QDate d = v.toDate();
    if (d.isValid())
        return d.year();
    // A value that is no full date may still start with its year: "1998" gives 1998, while
    // "01.05.1998" gives 0.
    bool ok = false;
    const int y = v.toString().left(4).toInt(&ok);
    return ok ? y : 0;
}

struct TReliabilityRequest
{
    // routeEnd stays 0 when the client names no end. The options and the route are filled in mode
    // 1 only.
    int idObject = 0, idIstok = 0, idNetwork = 0, routeEnd = 0;
    QString options, routePath;
};

// The model's input read from the object's rows.
TReliabilityInput ReadReliabilityInput(SqlDb &db, const TReliabilityRequest &r)
{
    const TCalcOptions opt(r.options);
    TReliabilityInput in;
    in.source = r.idIstok;
    in.tempMin = opt.Num("TempMin", 0);
    in.tempSr = opt.Num("TempSr", 0);
    in.tauHol = opt.Num("TauHol", 0);
    // Only the year of the period enters the calculation, as the moment at which the pipes' ages
    // are taken.
    const QDate period = QDate::fromString(opt.Text("Period"), QStringLiteral("dd.MM.yyyy"));
    if (!period.isValid())
        throw MethodError(QStringLiteral("Не задан период расчета показателей надежности"));
    const int defYear = int(opt.Num("DefYear", 0));
    const std::optional<TTempGraphRow> schedule = ReadSchedule(db, r.idObject, r.idIstok, r.idNetwork);
    if (!schedule)
        throw MethodError(QStringLiteral("Для источника не задан температурный график"));
    in.tnvoz = schedule->Tnvoz;
    // At 20 the undersupply formula would divide by zero, and above it would turn negative.
    if (in.tnvoz >= 20)
        throw MethodError(QStringLiteral("Расчетная температура наружного воздуха графика должна быть ниже 20 °C"));
    // MAX yields one row even when nothing matches; its null then reads as 0 and the default
    // applies.
    in.hours = db.Scalar(QStringLiteral("SELECT MAX(KolChasov) FROM IstokNetworks WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = ?"),
                         {r.idObject, r.idIstok, r.idNetwork})
                   .toDouble();
    if (in.hours <= 0)
        in.hours = kDefHours;

    // Holds only these three kinds. Any other node reads as 0 and so is neither a source nor a
    // building.
    QHash<int, int> tips;
    {
        SqlQuery q(db, QStringLiteral("SELECT Id, Tip FROM Schem WHERE IdObject = ? AND Tip IN (1, 71, 72)"));
        q.BindAll({r.idObject});
        while (q.Next())
            tips.insert(q.Value(0).toInt(), q.Value(1).toInt());
    }
    std::vector<TReliabilityPipe> all;
    {
        // A zero length in Uchastki counts as missing and gives way to the one in UchInfo, and a
        // missing return diameter takes the supply one. The LEFT JOIN keeps pipes without a
        // UchInfo row.
        SqlQuery q(db, QStringLiteral("SELECT s.Id, ABS(IFNULL(u.Nusel, 0)), ABS(IFNULL(u.Kusel, 0)), COALESCE(NULLIF(u.Dlina, 0), i.Dlina, 0), "
                                      "IFNULL(i.DiamP, 0), COALESCE(i.DiamO, i.DiamP, 0), u.DataVvoda FROM Schem s "
                                      "JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id "
                                      "LEFT JOIN UchInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id "
                                      "WHERE s.IdObject = ? AND s.Tip = 2 AND s.IdNetwork = ? ORDER BY s.Id"));
        q.BindAll({r.idObject, r.idNetwork});
        while (q.Next()) {
            TReliabilityPipe p;
            p.id = q.Value(0).toInt();
            p.a = q.Value(1).toInt();
            p.b = q.Value(2).toInt();
            // Pipes with a missing end would all meet in node 0 and join unrelated parts of the
            // network; a pipe from a node to itself supplies nothing.
            if (p.a <= 0 || p.b <= 0 || p.a == p.b)
                continue;
            p.length = std::max(0.0, q.Value(3).toDouble());
            p.diam[0] = q.Value(4).toDouble();
            p.diam[1] = q.Value(5).toDouble();
            const int year = YearOf(q.Value(6));
            // A pipe of 1998 in a period of 2024 has 26 years. One put in service in the period's
            // year or later counts as 1.
            p.years = std::max(1, period.year() - (year > 0 ? year : defYear));
            // The pipe's own length serves as the zone until CutZoneLengths, read further down,
            // supplies a better one.
            p.zone[0] = p.zone[1] = p.length;
            all.push_back(p);
        }
    }

    QSet<int> buildings;
    if (!r.routePath.trimmed().isEmpty()) {
        // Along a route: its sections of the network and its end building.
        const QSet<int> route = RouteSections(r.routePath);
        for (const TReliabilityPipe &p : all)
            if (route.contains(p.id))
                in.pipes.push_back(p);
        if (in.pipes.empty())
            throw MethodError(QStringLiteral("Маршрут не содержит участков сети источника"));
        // An end that was not given is 0, has no kind here and is refused as well.
        const int tip = tips.value(r.routeEnd);
        if (tip != kTipPotr && tip != kRelTipCTP)
            throw MethodError(QStringLiteral("Конечная точка маршрута не является строением"));
        buildings.insert(r.routeEnd);
        // A route that does not pass the active source starts at its first section's free end.
        const TAdjacency at = Adjacency(in.pipes);
        if (!at.contains(in.source))
            for (auto it = at.cbegin(); it != at.cend(); ++it)
                if (it->size() == 1 && it.key() != r.routeEnd && (tips.value(it.key()) == kRelTipKotel || tips.value(it.key()) == kRelTipCTP))
                    in.source = it.key();
    } else {
        // The source's network: what its walk reaches without passing another boiler house.
        const TPipeGraph g(all);
        const int source = g.Number(r.idIstok);
        std::vector<bool> seen(std::size_t(g.Nodes()), false), taken(all.size(), false);
        std::vector<int> todo;
        if (source >= 0) {
            seen[std::size_t(source)] = true;
            todo.push_back(source);
        }
        for (std::size_t head = 0; head < todo.size(); ++head) {
            const int node = todo[head];
            // Another boiler house is reached and the pipe leading to it is taken, but the walk
            // does not go on behind it. The chosen source is exempt, or nothing would be walked.
            if (node != source && tips.value(g.ids[std::size_t(node)]) == kRelTipKotel)
                continue;
            for (int e = g.first[std::size_t(node)]; e < g.first[std::size_t(node) + 1]; ++e) {
                const auto [pipe, other] = g.edges[std::size_t(e)];
                // Marked before the test of the far node, so pipes that close a ring are taken
                // too; without them the rest of the ring would look like bridges.
                taken[std::size_t(pipe)] = true;
                if (!seen[std::size_t(other)]) {
                    seen[std::size_t(other)] = true;
                    todo.push_back(other);
                }
            }
        }
        // Running over all keeps the pipes in the order of their ids rather than in the order of
        // the walk.
        for (std::size_t k = 0; k < all.size(); ++k)
            if (taken[k])
                in.pipes.push_back(all[k]);
        for (int node : todo) {
            const int id = g.ids[std::size_t(node)], tip = tips.value(id);
            if (node != source && (tip == kTipPotr || tip == kRelTipCTP))
                buildings.insert(id);
        }
    }

    QHash<int, int> index;
    for (std::size_t k = 0; k < in.pipes.size(); ++k)
        index.insert(in.pipes[k].id, int(k));
    // Zones cover the whole network; those of pipes outside the input are dropped here.
    for (const TCutZoneLength &z : CutZoneLengths(db, r.idObject, r.idNetwork))
        if (const auto it = index.constFind(z.id); it != index.constEnd())
            for (int l = 0; l < 2; ++l)
                in.pipes[std::size_t(*it)].zone[l] = z.length[l];

    QHash<int, double> loads;
    {
        SqlQuery q(db, QStringLiteral("SELECT l.Id, SUM(l.Otop + l.GVS + l.Vent) FROM %1 l WHERE l.IdObject = ? GROUP BY l.Id")
                           .arg(ConsumerLoadsSql(false, false)));
        q.BindAll({r.idObject});
        while (q.Next())
            loads.insert(q.Value(0).toInt(), q.Value(1).toDouble());
    }
    // Kept as variants because a missing value and a stored zero are treated differently for the
    // minimum temperature.
    QHash<int, std::pair<QVariant, QVariant>> cards;
    {
        SqlQuery q(db, QStringLiteral("SELECT Id, KoefAkum, Tmin FROM BuildingInfo WHERE IdObject = ?"));
        q.BindAll({r.idObject});
        while (q.Next())
            cards.insert(q.Value(0).toInt(), {q.Value(1), q.Value(2)});
    }
    // A QSet has no fixed order; sorting makes the results come out alike on each run.
    QList<int> ordered(buildings.begin(), buildings.end());
    std::sort(ordered.begin(), ordered.end());
    for (int id : ordered) {
        TReliabilityBuilding b;
        b.id = id;
        b.tip = tips.value(id);
        // Brings the summed load to the Gcal/h of the model: 500 becomes 0.5. A building without
        // loads gets 0 and so no undersupply.
        b.nagr = loads.value(id) / 1000;
        const auto card = cards.value(id);
        b.beta = card.first.isNull() || card.first.toDouble() <= 0 ? kDefBeta : card.first.toDouble();
        // A stored value is kept even when it is 0, which AllowedTime reads as no limit. If
        // missing, an ordinary building gets 12, and one of kind 72 gets 0.
        b.tmin = !card.second.isNull() ? card.second.toDouble() : b.tip == kTipPotr ? kDefTminPotr : 0;
        in.buildings.push_back(b);
    }
    return in;
}

void StoreReliability(SqlDb &db, const TReliabilityRequest &r, int idUser, const TReliabilityInput &in, const TReliabilityResult &res)
{
    // The leading columns of both result tables, used to clear the old rows and to start each new
    // one. The user is part of it, so callers do not overwrite each other's results.
    const QVariantList key{r.idObject, idUser, r.idIstok, r.idNetwork};
    // The old rows go and the new ones come in one transaction, so that readers do not meet a
    // half-filled result. Deleting first also removes pipes and buildings no longer in the
    // calculation.
    db.InTransaction([&] {
        db.Exec(QStringLiteral("DELETE FROM ReliabilityUch WHERE IdObject = ? AND IdUser = ? AND IdIstok = ? AND IdNetwork = ?"), key);
        db.Exec(QStringLiteral("DELETE FROM ReliabilityPotr WHERE IdObject = ? AND IdUser = ? AND IdIstok = ? AND IdNetwork = ?"), key);
        SqlQuery u(db, QStringLiteral("INSERT INTO ReliabilityUch (IdObject, IdUser, IdIstok, IdNetwork, Id, WorkYears, DlinaP, DiamP, IntOtkazP, "
                                      "PotokOtkazP, TimeZP, VerSostP, DlinaO, DiamO, IntOtkazO, PotokOtkazO, TimeZO, VerSostO) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (std::size_t k = 0; k < in.pipes.size(); ++k) {
            const TReliabilityPipe &p = in.pipes[k];
            const TReliabilityPipeResult &x = res.pipes[k];
            QVariantList row = key;
            row << p.id << p.years;
            // The supply line's six values, then the return line's, in the column order of the
            // INSERT. The length is the same for both.
            for (int l = 0; l < 2; ++l)
                row << p.length << p.diam[l] << x.lambda[l] << x.omega[l] << x.z[l] << x.verSost[l];
            u.BindAll(row);
            u.Exec();
            u.Reset();
        }
        SqlQuery b(db, QStringLiteral("INSERT INTO ReliabilityPotr (IdObject, IdUser, IdIstok, IdNetwork, Id, Tip, Nagr, KoefAkum, Tmin, P, K, "
                                      "Nedootpusk) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // This table is keyed without source and network: a building calculated for several of
        // them shows the latest P and K.
        SqlQuery rez(db, QStringLiteral("INSERT INTO RezPotr (IdObject, IdUser, Id, P, K) VALUES (?, ?, ?, ?, ?) "
                                        "ON CONFLICT (IdObject, IdUser, Id) DO UPDATE SET P = excluded.P, K = excluded.K"));
        for (std::size_t k = 0; k < in.buildings.size(); ++k) {
            const TReliabilityBuilding &x = in.buildings[k];
            const TReliabilityBuildingResult &y = res.buildings[k];
            QVariantList row = key;
            row << x.id << x.tip << x.nagr << x.beta << x.tmin << y.p << y.k << y.nedootpusk;
            b.BindAll(row);
            b.Exec();
            b.Reset();
            rez.BindAll({r.idObject, idUser, x.id, y.p, y.k});
            rez.Exec();
            rez.Reset();
        }
    });
}

// Reliability(var IdNetwork, var IdIstok, var Options, var RouteEndId, var RoutePath, Mode).
QVariant Reliability(MethodContext &c)
{
    c.Need(6);
    TReliabilityRequest r;
    r.idNetwork = c.Int(0);
    r.idIstok = c.Int(1);
    const int mode = c.Int(5);
    r.idObject = c.SessionObject();
    SqlDb &db = c.Db();
    // Checked in every mode, against the session's own object rather than one named by the client.
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND Tip IN (71, 72)"), {r.idObject, r.idIstok}).isValid())
        throw MethodError(QStringLiteral("Источник %1 не найден в текущем объекте").arg(r.idIstok));
    const int user = c.Session().UserId();
    switch (mode) {
    case 1: {
        r.options = c.Str(2);
        const QString end = c.Str(3).trimmed();
        r.routePath = c.Str(4);
        // Starts as true because an empty end skips the conversion and is allowed.
        bool ok = true;
        r.routeEnd = end.isEmpty() ? 0 : end.toInt(&ok);
        if (!ok)
            throw MethodError(QStringLiteral("Неверно задан конец маршрута: \"%1\"").arg(end.left(40)));
        const TReliabilityInput in = ReadReliabilityInput(db, r);
        // Input and results are complete before StoreReliability opens its transaction, so a
        // refused calculation leaves the earlier results in place.
        StoreReliability(db, r, user, in, ComputeReliability(in));
        return QVariant(int(in.buildings.size()));
    }
    // Modes 0 and 10 only show what mode 1 stored for this user, source and network; before the
    // first calculation they give no rows.
    case 0:
        c.Position(kDop,
                   QStringLiteral("SELECT r.Id, r.WorkYears, r.DlinaP, r.DiamP, r.IntOtkazP, r.PotokOtkazP, r.TimeZP, r.VerSostP, r.DlinaO, "
                                  "r.DiamO, r.IntOtkazO, r.PotokOtkazO, r.TimeZO, r.VerSostO, u.Nusel, u.Kusel, %1, %2 FROM ReliabilityUch r "
                                  "JOIN Uchastki u ON u.IdObject = r.IdObject AND u.Id = r.Id %3 %4 "
                                  "WHERE r.IdObject = ? AND r.IdUser = ? AND r.IdIstok = ? AND r.IdNetwork = ? ORDER BY r.Id")
                       .arg(PipeNodeFields("_NU", "nu"), PipeNodeFields("_KU", "ku"), PipeNodeJoin("Nusel", "nu"), PipeNodeJoin("Kusel", "ku")),
                   {r.idObject, user, r.idIstok, r.idNetwork});
        return QVariant();
    case 10:
        // Houses are joined only for Tip 1, so rows of kind 72 have an empty address. The LEFT
        // JOINs keep buildings without an address or a PotrInfo row.
        c.Position(kDop,
                   QStringLiteral("SELECT r.Id, r.Tip, r.Nagr, r.KoefAkum, r.Tmin, r.P, r.K, r.Nedootpusk, s.Cod, st.Caption AS StreetCap, "
                                  "st.ShortCap, h.Number, h.Block, h.Structure, p.AbonNumber FROM ReliabilityPotr r "
                                  "JOIN Schem s ON s.IdObject = r.IdObject AND s.Id = r.Id "
                                  "LEFT JOIN Houses h ON h.Id = s.IdAddr AND s.Tip = 1 LEFT JOIN AddrObjs st ON st.Id = h.ParentId "
                                  "LEFT JOIN PotrInfo p ON p.IdObject = r.IdObject AND p.Id = r.Id "
                                  "WHERE r.IdObject = ? AND r.IdUser = ? AND r.IdIstok = ? AND r.IdNetwork = ? ORDER BY r.Id"),
                   {r.idObject, user, r.idIstok, r.idNetwork});
        return QVariant();
    default:
        throw MethodError(QStringLiteral("Неизвестный режим расчета надежности: %1").arg(mode));
    }
}

} // namespace

void RegisterReliabilityMethods(MethodRegistry &r)
{
    // Reads the object's network and writes only the caller's own result rows: every role that
    // opens the object, the viewer included (SessionObject checks it).
    r.Add(QStringLiteral("Reliability"), MethodAccess::LoggedIn(), Reliability);
}

void SeedDemoReliability(SqlDb &db, int idObject)
{
    // Storage factors (h) and the lowest admissible indoor temperatures of the heated buildings;
    // a storage factor already given stays.
    struct TDemoBuilding
    {
        const char *cod;
        double beta, tmin;
    };
    // The school can wait 25 ln(20 / 16) = 5.6 h at TempMin 0, less than the shortest restoration
    // of 6 h, so every bridge line on its path is critical.
    const TDemoBuilding buildings[] = {
        {"Жилой дом ул. Северная, 1", 40, 12}, {"Школа ул. Северная, 3", 25, 16}, {"Детский сад ул. Южная, 2", 30, 18}};
    for (const TDemoBuilding &b : buildings) {
        const QVariantList p{idObject, QString::fromUtf8(b.cod), b.beta, b.tmin};
        // Makes sure there is a row for the UPDATE to change; an existing one is left alone. A Cod
        // the object lacks adds nothing here and changes nothing below.
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO BuildingInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Cod = ?"),
                {p[0], p[1]});
        // The numbered parameters follow the order of p and let the object and Cod be used twice.
        // Tmin is overwritten, so a repeated run ends in the same state.
        db.Exec(QStringLiteral("UPDATE BuildingInfo SET KoefAkum = IFNULL(KoefAkum, ?3), Tmin = ?4 WHERE IdObject = ?1 "
                               "AND Id = (SELECT Id FROM Schem WHERE IdObject = ?1 AND Cod = ?2)"),
                p);
    }
}
