// The cut-off task of a damaged pipe (CommunTasks): the valves that isolate it on each line, the
// second ring of valves beyond them, the area the sources no longer reach once they are shut,
// the pipes to drain and the buildings cut off with their loads and cooling times.
//
// The search, per line (heat: supply by the valves' Pod, return by Obr; water: one line): from
// each end n of the damaged pipe a valve on (that pipe, n) closes there, else the walk goes into
// n; from a reached node, for each other pipe p a valve on (p, n) closes there, else p joins the
// zone and a valve at p's far end closes there, else the walk goes on; a source reached ends its
// path (code -3); a shut valve (opening 0) bounds the zone without being listed.
#include "CommunTasks.h"
#include "PipeCard.h"
#include "HeatCalc.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "SchemDemoData.h"
#include "db/SqlDb.h"
#include "db/StampedCache.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <set>

namespace {

struct TCutValve
{
    int id = 0, tk = 0, pipe = 0;
    bool on[2] = {false, false};   // the line has a valve
    bool shut[2] = {false, false}; // its opening is 0
    QString cap[2];
};

struct TCutPipe
{
    int id = 0, a = 0, b = 0;
    double length = 0, diam[2] = {0, 0};
};

struct TCutNet
{
    std::vector<TCutPipe> pipes;
    QHash<int, int> pipeIndex;                  // pipe id -> index
    std::map<std::pair<int, int>, int> valveAt; // (pipe id, node) -> valve index
    std::vector<TCutValve> valves;
    QHash<int, int> tip;
    QHash<int, QString> cod;
    QHash<int, double> geo;
    QSet<int> sources;
    // Pipe ends as dense node indexes (ascending by element id), their pipes, and the valve at
    // each end of a pipe (-1 none).
    std::vector<int> nodeIds;
    QHash<int, int> nodeIndex;
    std::vector<std::vector<int>> atNode;
    std::vector<std::array<int, 2>> endNode, endValve;
    std::vector<char> isSource; // by dense node
    std::vector<int> component; // by dense node: the class of nodes joined by pipes
};

TCutNet ReadCutNet(SqlDb &db, int idObject, int idNetwork, bool water)
{
    TCutNet n;
    {
        SqlQuery q(db, QStringLiteral("SELECT Id, Tip, Cod, Geo FROM Schem WHERE IdObject = ? AND Tip NOT IN (2, 22, 23)"));
        q.BindAll({idObject});
        while (q.Next()) {
            const int id = q.Value(0).toInt();
            n.tip.insert(id, q.Value(1).toInt());
            n.cod.insert(id, q.Value(2).toString());
            if (!q.Value(3).isNull())
                n.geo.insert(id, q.Value(3).toDouble());
            if (q.Value(1).toInt() == (water ? 74 : 71))
                n.sources.insert(id);
        }
    }
    SqlQuery q(db, water ? QStringLiteral("SELECT s.Id, ABS(COALESCE(u.Nusel, 0)), ABS(COALESCE(u.Kusel, 0)), COALESCE(NULLIF(u.Dlina, 0), i.Dlina, 0), "
                                          "COALESCE(i.Diam, 0), 0 FROM Schem s LEFT JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id "
                                          "LEFT JOIN UchHydroInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id WHERE s.IdObject = ? AND s.Tip = 22 "
                                          "AND s.IdNetwork = ? ORDER BY s.Id")
                         : QStringLiteral("SELECT s.Id, ABS(COALESCE(u.Nusel, 0)), ABS(COALESCE(u.Kusel, 0)), COALESCE(NULLIF(u.Dlina, 0), i.Dlina, 0), "
                                          "COALESCE(i.DiamP, 0), COALESCE(i.DiamO, i.DiamP, 0) FROM Schem s LEFT JOIN Uchastki u ON u.IdObject = "
                                          "s.IdObject AND u.Id = s.Id LEFT JOIN UchInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id WHERE "
                                          "s.IdObject = ? AND s.Tip = 2 AND s.IdNetwork = ? ORDER BY s.Id"));
    q.BindAll({idObject, idNetwork});
    while (q.Next()) {
        TCutPipe p{q.Value(0).toInt(), q.Value(1).toInt(), q.Value(2).toInt(), q.Value(3).toDouble(), {q.Value(4).toDouble(), q.Value(5).toDouble()}};
        // A pipe joins the graph only with both ends on known elements.
        if (!n.tip.contains(p.a) || !n.tip.contains(p.b) || p.a == p.b)
            continue;
        const int k = int(n.pipes.size());
        n.pipes.push_back(p);
        n.pipeIndex.insert(p.id, k);
    }
    SqlQuery v(db, QStringLiteral("SELECT Id, IdTK, IdPipe, Pod, StepP, Obr, StepO, COALESCE(CapP, ''), COALESCE(CapO, '') FROM Zadvizhki "
                                  "WHERE IdObject = ? ORDER BY Id"));
    v.BindAll({idObject});
    while (v.Next()) {
        TCutValve z;
        z.id = v.Value(0).toInt();
        z.tk = v.Value(1).toInt();
        z.pipe = v.Value(2).toInt();
        if (!n.pipeIndex.contains(z.pipe))
            continue;
        z.on[0] = v.Value(3).toInt() != 0;
        z.shut[0] = v.Value(4).toDouble() <= 0;
        z.on[1] = !water && v.Value(5).toInt() != 0;
        z.shut[1] = v.Value(6).toDouble() <= 0;
        z.cap[0] = v.Value(7).toString();
        z.cap[1] = v.Value(8).toString();
        n.valveAt[{z.pipe, z.tk}] = int(n.valves.size());
        n.valves.push_back(z);
    }
    for (const TCutPipe &p : n.pipes)
        n.nodeIds.insert(n.nodeIds.end(), {p.a, p.b});
    std::sort(n.nodeIds.begin(), n.nodeIds.end());
    n.nodeIds.erase(std::unique(n.nodeIds.begin(), n.nodeIds.end()), n.nodeIds.end());
    n.nodeIndex.reserve(qsizetype(n.nodeIds.size()));
    for (std::size_t i = 0; i < n.nodeIds.size(); ++i)
        n.nodeIndex.insert(n.nodeIds[i], int(i));
    n.atNode.resize(n.nodeIds.size());
    n.isSource.assign(n.nodeIds.size(), 0);
    n.component.resize(n.nodeIds.size());
    for (std::size_t i = 0; i < n.nodeIds.size(); ++i) {
        n.isSource[i] = n.sources.contains(n.nodeIds[i]);
        n.component[i] = int(i);
    }
    const auto root = [&n](int i) {
        while (n.component[std::size_t(i)] != i)
            i = n.component[std::size_t(i)] = n.component[std::size_t(n.component[std::size_t(i)])];
        return i;
    };
    for (std::size_t k = 0; k < n.pipes.size(); ++k) {
        const TCutPipe &p = n.pipes[k];
        const int a = n.nodeIndex.value(p.a), b = n.nodeIndex.value(p.b);
        n.atNode[std::size_t(a)].push_back(int(k));
        n.atNode[std::size_t(b)].push_back(int(k));
        n.endNode.push_back({a, b});
        const auto va = n.valveAt.find({p.id, p.a}), vb = n.valveAt.find({p.id, p.b});
        n.endValve.push_back({va == n.valveAt.end() ? -1 : va->second, vb == n.valveAt.end() ? -1 : vb->second});
        n.component[std::size_t(root(a))] = root(b);
    }
    for (std::size_t i = 0; i < n.nodeIds.size(); ++i)
        n.component[i] = root(int(i));
    return n;
}

// The valve of line l at pipe k's end e (0 start, 1 end): -1 none.
int ValveAtEnd(const TCutNet &n, int k, int e, int l)
{
    const int v = n.endValve[std::size_t(k)][std::size_t(e)];
    return v >= 0 && n.valves[std::size_t(v)].on[l] ? v : -1;
}

struct TZone
{
    std::set<int> pipes;  // pipe indexes
    std::set<int> nodes;  // element ids
    std::set<int> closing; // valve indexes
    bool source = false;
};

// The walk of line l from the pipe start (whose ends are tried first) or from node startNode
// (start -1); given: when set, only these valves close, others are passed; blocked pipes are
// never entered; the valve passed never closes.
TZone WalkZone(const TCutNet &n, int l, int start, int startNode, const std::set<int> *given, const std::set<int> &blocked, int passed = -1)
{
    TZone z;
    std::deque<int> todo; // dense nodes
    const auto closes = [&](int valve) {
        return valve >= 0 && valve != passed && (n.valves[std::size_t(valve)].shut[l] || !given || given->count(valve));
    };
    const auto meet = [&](int valve) {
        if (!n.valves[std::size_t(valve)].shut[l])
            z.closing.insert(valve);
    };
    const auto reach = [&](int node) {
        if (z.nodes.insert(n.nodeIds[std::size_t(node)]).second)
            todo.push_back(node);
    };
    if (start >= 0) {
        z.pipes.insert(start);
        for (int e : {0, 1}) {
            const int v = ValveAtEnd(n, start, e, l);
            if (closes(v))
                meet(v);
            else
                reach(n.endNode[std::size_t(start)][std::size_t(e)]);
        }
    } else {
        const auto it = n.nodeIndex.constFind(startNode);
        if (it == n.nodeIndex.constEnd()) {
            // A node no pipe of the layer ends at.
            z.nodes.insert(startNode);
            z.source = n.sources.contains(startNode);
            return z;
        }
        reach(*it);
    }
    while (!todo.empty()) {
        const int node = todo.front();
        todo.pop_front();
        if (n.isSource[std::size_t(node)]) {
            z.source = true;
            continue;
        }
        for (int k : n.atNode[std::size_t(node)]) {
            if (z.pipes.count(k) || blocked.count(k))
                continue;
            const int e = n.endNode[std::size_t(k)][0] == node ? 0 : 1;
            const int here = ValveAtEnd(n, k, e, l);
            if (closes(here)) {
                meet(here);
                continue;
            }
            z.pipes.insert(k);
            const int there = ValveAtEnd(n, k, 1 - e, l);
            if (closes(there))
                meet(there);
            else
                reach(n.endNode[std::size_t(k)][std::size_t(1 - e)]);
        }
    }
    return z;
}

// Dense nodes and pipes (flags) the sources reach over line l with the valves shut (and the
// ones shut already).
struct TReach
{
    std::vector<char> node, pipe;
};

TReach Reached(const TCutNet &n, int l, const std::set<int> &shut)
{
    TReach r{std::vector<char>(n.nodeIds.size(), 0), std::vector<char>(n.pipes.size(), 0)};
    std::vector<int> todo;
    for (std::size_t i = 0; i < n.nodeIds.size(); ++i)
        if (n.isSource[i]) {
            r.node[i] = 1;
            todo.push_back(int(i));
        }
    const auto passes = [&](int k, int e) {
        const int v = ValveAtEnd(n, k, e, l);
        return v < 0 || (!n.valves[std::size_t(v)].shut[l] && !shut.count(v));
    };
    while (!todo.empty()) {
        const int node = todo.back();
        todo.pop_back();
        for (int k : n.atNode[std::size_t(node)]) {
            const int e = n.endNode[std::size_t(k)][0] == node ? 0 : 1;
            // A pipe open at this end holds water up to its far end's valve.
            if (!passes(k, e))
                continue;
            r.pipe[std::size_t(k)] = 1;
            const int far = n.endNode[std::size_t(k)][std::size_t(1 - e)];
            if (passes(k, 1 - e) && !r.node[std::size_t(far)]) {
                r.node[std::size_t(far)] = 1;
                todo.push_back(far);
            }
        }
    }
    return r;
}

// Whether pipe k lies in the part of the layer joined to node (valves open or shut).
bool JoinedTo(const TCutNet &n, int node, int k)
{
    const auto it = n.nodeIndex.constFind(node);
    return it != n.nodeIndex.constEnd() && n.component[std::size_t(*it)] == n.component[std::size_t(n.endNode[std::size_t(k)][0])];
}

// The network read and what the sources reach over each line with every valve as it stands,
// kept while the database is unchanged: requests in a row share them.
struct TCutState
{
    TCutNet net;
    TReach before[2];
};

std::shared_ptr<const TCutState> CutState(SqlDb &db, int idObject, int idNetwork, bool water)
{
    return TStampedCache<std::tuple<int, int, bool>, TCutState>::Get(db, {idObject, idNetwork, water}, [&] {
        TCutState s;
        s.net = ReadCutNet(db, idObject, idNetwork, water);
        for (int l = 0; l < (water ? 1 : 2); ++l)
            s.before[l] = Reached(s.net, l, {});
        return s;
    });
}

QJsonObject ValveJson(const TCutNet &n, int k, int l)
{
    const TCutValve &v = n.valves[std::size_t(k)];
    const QString cap = v.cap[l].isEmpty() ? QStringLiteral("З-%1").arg(v.id) : v.cap[l];
    return QJsonObject{{QStringLiteral("TKSchem"), false}, {QStringLiteral("Id"), v.id},          {QStringLiteral("IdTK"), v.tk},
                       {QStringLiteral("TKCap"), n.cod.value(v.tk)}, {QStringLiteral("Caption"), cap}, {QStringLiteral("Cod"), cap}};
}

// The closing valves of the chamber with the lowest height mark (all of them when none is set).
QJsonArray DrainValves(const TCutNet &n, const std::set<int> &closing, int l)
{
    std::optional<double> lowest;
    for (int k : closing) {
        const auto g = n.geo.constFind(n.valves[std::size_t(k)].tk);
        if (g != n.geo.constEnd() && (!lowest || *g < *lowest))
            lowest = *g;
    }
    QJsonArray out;
    for (int k : closing) {
        const auto g = n.geo.constFind(n.valves[std::size_t(k)].tk);
        if (!lowest || (g != n.geo.constEnd() && *g == *lowest))
            out.append(ValveJson(n, k, l));
    }
    return out;
}

std::set<int> GivenValves(const TCutNet &n, const QJsonArray &ids, bool &unknown)
{
    std::set<int> out;
    for (const QJsonValue &v : ids) {
        const int id = v.toObject().value(QStringLiteral("Id")).toInt();
        int found = -1;
        for (int k = 0; k < int(n.valves.size()); ++k)
            if (n.valves[std::size_t(k)].id == id)
                found = k;
        if (found < 0)
            unknown = true;
        else
            out.insert(found);
    }
    return out;
}

// The notification contacts linked to a building's address: "name (person): phones, mails" per
// contact, joined by "; ".
QString BuildingContacts(SqlDb &db, int idObject, int id)
{
    SqlQuery q(db, QStringLiteral("SELECT d.Caption, d.FIO, REPLACE(d.GPhones, '\"', ''), REPLACE(d.MPhones, '\"', ''), d.Mailes FROM Schem s "
                                  "JOIN DispOrgAddresses l ON l.IdAddress = %1 JOIN DispOrgs d ON d.Id = l.IdDispOrg "
                                  "WHERE s.IdObject = ? AND s.Id = ? ORDER BY d.Caption, d.Id")
                       .arg(ElementAddressSql()));
    q.BindAll({idObject, id});
    QStringList out;
    while (q.Next()) {
        QString t = q.Value(0).toString();
        if (!q.Value(1).toString().isEmpty())
            t += QStringLiteral(" (") + q.Value(1).toString() + QLatin1Char(')');
        QStringList ways;
        for (int k = 2; k <= 4; ++k)
            if (!q.Value(k).toString().isEmpty())
                ways << q.Value(k).toString();
        if (!ways.isEmpty())
            t += QStringLiteral(": ") + ways.join(QStringLiteral(", "));
        out << t;
    }
    return out.join(QStringLiteral("; "));
}

// CommunTasks(var IdPipe, var IdNetwork, var IdIstok, var Temp, var Data, Mode): result code; on
// 0 the cut-off data in Data and the area's elements (Tip, Id) behind dspSpisok.
QVariant CommunTasks(MethodContext &c)
{
    c.Need(6);
    const int idPipe = c.Int(0), idNetwork = c.Int(1), mode = c.Int(5);
    int idIstok = c.Int(2);
    if (mode != 0 && mode != 1 && mode != 10 && mode != 11)
        throw MethodError(QStringLiteral("Неизвестный режим отсечения: %1").arg(mode));
    const bool water = mode >= 10;
    const double temp = water ? 0 : c.Float(3);
    const int idObject = c.SessionObject();
    SqlDb &db = c.Db();
    const std::shared_ptr<const TCutState> state = CutState(db, idObject, idNetwork, water);
    const TCutNet &n = state->net;
    const int lines = water ? 1 : 2;
    const auto damaged = n.pipeIndex.constFind(idPipe);
    // A water network is fed by its reservoirs: the active source of another kind gives way to
    // the first reservoir (by id) that reaches the damaged pipe.
    if (water && !n.sources.contains(idIstok) && damaged != n.pipeIndex.constEnd()) {
        for (int s : std::set<int>(n.sources.begin(), n.sources.end())) {
            if (JoinedTo(n, s, *damaged)) {
                idIstok = s;
                break;
            }
        }
    }
    // The damaged pipe must be reachable from the given source over the layer.
    {
        bool ok = damaged != n.pipeIndex.constEnd() && n.tip.contains(idIstok);
        if (ok)
            ok = JoinedTo(n, idIstok, *damaged);
        if (!ok)
            return -1;
    }
    std::optional<TTempGraphRow> schedule;
    if (!water) {
        schedule = ReadSchedule(db, idObject, idIstok, idNetwork);
        if (!schedule)
            return -5;
    }
    std::set<int> given[2];
    if (mode == 1 || mode == 11) {
        const QJsonObject data = ClientJson(c.Str(4)).object();
        bool unknown = false;
        for (int l = 0; l < lines; ++l)
            given[l] = GivenValves(n, data.value(l == 0 ? QStringLiteral("ZadsP") : QStringLiteral("ZadsO")).toArray(), unknown);
        if (unknown)
            return -4;
    }
    TZone zones[2];
    bool anyValve = false;
    for (int l = 0; l < lines; ++l) {
        zones[l] = WalkZone(n, l, *damaged, 0, (mode == 1 || mode == 11) ? &given[l] : nullptr, {});
        if (zones[l].source)
            return -3;
        anyValve = anyValve || !zones[l].closing.empty();
    }
    if (!anyValve)
        return -2;
    // The area: the zones and what the sources reach no more with the closing valves shut.
    std::set<int> areaPipes, areaNodes;
    for (int l = 0; l < lines; ++l) {
        areaPipes.insert(zones[l].pipes.begin(), zones[l].pipes.end());
        areaNodes.insert(zones[l].nodes.begin(), zones[l].nodes.end());
        const TReach &before = state->before[l];
        const TReach after = Reached(n, l, zones[l].closing);
        for (std::size_t k = 0; k < n.pipes.size(); ++k)
            if (before.pipe[k] && !after.pipe[k])
                areaPipes.insert(int(k));
        for (std::size_t i = 0; i < n.nodeIds.size(); ++i)
            if (before.node[i] && !after.node[i])
                areaNodes.insert(n.nodeIds[i]);
    }
    QJsonObject out{{QStringLiteral("IdIstok"), idIstok}, {QStringLiteral("IstokCap"), n.cod.value(idIstok)}};
    const TCutPipe &dp = n.pipes[std::size_t(*damaged)];
    out.insert(QStringLiteral("Pipe"), QJsonObject{{QStringLiteral("DlinaP"), dp.length}, {QStringLiteral("DiamP"), dp.diam[0]}, {QStringLiteral("DiamO"), dp.diam[1]}});
    const QString side[2] = {QStringLiteral("P"), QStringLiteral("O")};
    QJsonArray arm;
    for (int l = 0; l < lines; ++l) {
        // Given valves are the closing ones as given, met or not.
        QJsonArray zads;
        for (int k : (mode == 1 || mode == 11) ? given[l] : zones[l].closing)
            zads.append(ValveJson(n, k, l));
        out.insert(QStringLiteral("Zads") + side[l], zads);
        out.insert(QStringLiteral("Sliv_Zads") + side[l], DrainValves(n, zones[l].closing, l));
        QJsonArray sliv;
        for (int k : zones[l].pipes)
            sliv.append(QJsonObject{{QStringLiteral("Id"), n.pipes[std::size_t(k)].id}, {QStringLiteral("Diam"), n.pipes[std::size_t(k)].diam[l]},
                                    {QStringLiteral("Dlina"), n.pipes[std::size_t(k)].length}});
        out.insert(QStringLiteral("Sliv") + side[l], sliv);
        // Candidates: the closing valves and the ring beyond each of them.
        std::set<int> ring = zones[l].closing;
        for (int k : zones[l].closing) {
            const TCutValve &v = n.valves[std::size_t(k)];
            const int pipe = n.pipeIndex.value(v.pipe);
            const std::set<int> &skip = zones[l].pipes;
            TZone beyond;
            if (skip.count(pipe)) {
                beyond = WalkZone(n, l, -1, v.tk, nullptr, skip);
            } else {
                // The valve stands at the reached end of an outer pipe: beyond it lies that pipe.
                beyond = WalkZone(n, l, pipe, 0, nullptr, skip, k);
            }
            ring.insert(beyond.closing.begin(), beyond.closing.end());
        }
        for (int k : ring) {
            QJsonObject o = ValveJson(n, k, l);
            o.insert(QStringLiteral("IsPod"), l == 0);
            arm.append(o);
        }
    }
    out.insert(QStringLiteral("ArmForUse"), arm);
    // Buildings of the area, their card rows and loads read once per table.
    QJsonArray buildingIds;
    for (int node : areaNodes) {
        const int tip = n.tip.value(node);
        if (tip == 1 || tip == 72)
            buildingIds.append(node);
    }
    const QVariantList byIds{idObject, QString::fromUtf8(QJsonDocument(buildingIds).toJson(QJsonDocument::Compact))};
    const QString inArea = QStringLiteral(" WHERE IdObject = ? AND Id IN (SELECT value FROM json_each(?))");
    const auto cards = [&](const char *table) {
        QHash<int, QVariantList> out;
        SqlQuery q(db, QStringLiteral("SELECT Id, COALESCE(Category, 3), COALESCE(People, 0), KoefZ FROM ") + QLatin1String(table) + inArea);
        q.BindAll(byIds);
        while (q.Next())
            out.insert(q.Value(0).toInt(), {q.Value(1), q.Value(2), q.Value(3)});
        return out;
    };
    const QHash<int, QVariantList> potrCards = cards("PotrInfo"), ctpCards = cards("CTPInfo");
    const auto sums = [&](const char *table, const char *column) {
        QHash<int, double> out;
        SqlQuery q(db, QStringLiteral("SELECT Id, COALESCE(SUM(%1), 0) FROM ").arg(QLatin1String(column)) + QLatin1String(table) + inArea +
                           QStringLiteral(" GROUP BY Id"));
        q.BindAll(byIds);
        while (q.Next())
            out.insert(q.Value(0).toInt(), q.Value(1).toDouble());
        return out;
    };
    QHash<int, double> loads[6];
    if (water) {
        loads[0] = sums("HVS_Source", "Rashod");
    } else {
        const char *tables[] = {"ZavisimSource", "NezavisimSource", "VentNVSource", "VentVVSource", "GVSparSource"};
        for (int t = 0; t < 5; ++t)
            loads[t] = sums(tables[t], "Nagr");
    }
    QJsonArray potr;
    for (const QJsonValue &value : buildingIds) {
        const int node = value.toInt(), tip = n.tip.value(node);
        QJsonObject b{{QStringLiteral("Id"), node}, {QStringLiteral("Tip"), tip}, {QStringLiteral("Caption"), n.cod.value(node)}};
        // The building's card row: category, residents, heat storage factor.
        const auto card = (tip == 72 ? ctpCards : potrCards).constFind(node);
        if (card == (tip == 72 ? ctpCards : potrCards).constEnd())
            return -6;
        b.insert(QStringLiteral("Category"), card->at(0).toInt());
        b.insert(QStringLiteral("People"), card->at(1).toInt());
        b.insert(QStringLiteral("Contacts"), BuildingContacts(db, idObject, node));
        const double beta = card->at(2).isNull() || card->at(2).toDouble() <= 0 ? 40.0 : card->at(2).toDouble();
        if (water) {
            b.insert(QStringLiteral("Rashod"), loads[0].value(node));
        } else {
            const double otop = 0.0 + loads[0].value(node) + loads[1].value(node), vent = 0.0 + loads[2].value(node) + loads[3].value(node),
                         gvs = 0.0 + loads[4].value(node);
            const double share = std::max(0.0, (schedule->Tvvoz - temp) / (schedule->Tvvoz - schedule->Tnvoz));
            b.insert(QStringLiteral("OtopR"), otop);
            b.insert(QStringLiteral("VentR"), vent);
            b.insert(QStringLiteral("GVSR"), gvs);
            b.insert(QStringLiteral("OtopT"), otop * share);
            b.insert(QStringLiteral("VentT"), vent * share);
            b.insert(QStringLiteral("GVST"), gvs);
            b.insert(QStringLiteral("Z"), temp >= 12 ? 0.0 : beta * std::log((schedule->Tvvoz - temp) / (12 - temp)));
        }
        potr.append(b);
    }
    out.insert(QStringLiteral("Potr"), potr);
    c.Set(4, QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact)));
    QJsonArray rows;
    for (int k : areaPipes)
        rows.append(QJsonArray{water ? 22 : 2, n.pipes[std::size_t(k)].id});
    for (int node : areaNodes)
        rows.append(QJsonArray{n.tip.value(node), node});
    c.Position(kSpisok, QStringLiteral("SELECT json_extract(value, '$[0]') AS Tip, json_extract(value, '$[1]') AS Id FROM json_each(?) ORDER BY key"),
               {QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))});
    return 0;
}

} // namespace

std::vector<TCutZoneLength> CutZoneLengths(SqlDb &db, int idObject, int idNetwork)
{
    const TCutNet n = ReadCutNet(db, idObject, idNetwork, false);
    std::vector<TCutZoneLength> out(n.pipes.size());
    for (int l = 0; l < 2; ++l) {
        // Two pipes meeting at a node lie in one zone unless a valve of the line stands on either
        // at that node or the node is a source: the walk's zones are the classes of that relation.
        std::vector<int> parent(n.pipes.size());
        for (std::size_t k = 0; k < parent.size(); ++k)
            parent[k] = int(k);
        const auto root = [&parent](int k) {
            while (parent[std::size_t(k)] != k)
                k = parent[std::size_t(k)] = parent[std::size_t(parent[std::size_t(k)])];
            return k;
        };
        for (std::size_t i = 0; i < n.nodeIds.size(); ++i) {
            if (n.isSource[i])
                continue;
            int first = -1;
            for (int k : n.atNode[i]) {
                if (ValveAtEnd(n, k, n.endNode[std::size_t(k)][0] == int(i) ? 0 : 1, l) >= 0)
                    continue;
                if (first < 0)
                    first = k;
                else
                    parent[std::size_t(root(k))] = root(first);
            }
        }
        std::vector<double> sum(n.pipes.size(), 0.0);
        for (std::size_t k = 0; k < n.pipes.size(); ++k)
            sum[std::size_t(root(int(k)))] += n.pipes[k].length;
        for (std::size_t k = 0; k < n.pipes.size(); ++k) {
            out[k].id = n.pipes[k].id;
            out[k].length[l] = sum[std::size_t(root(int(k)))];
        }
    }
    return out;
}

void RegisterCommunTaskMethods(MethodRegistry &r)
{
    // Reads the object's network and writes nothing: every role that opens the object.
    r.Add(QStringLiteral("CommunTasks"), MethodAccess::LoggedIn(), CommunTasks);
}

void SeedDemoDamage(SqlDb &db, int idObject)
{
    const QVariantList o{idObject};
    const auto idOf = [&](const char *cod) {
        return db.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ? AND Cod = ?"), {idObject, QString::fromUtf8(cod)}).toInt();
    };
    const auto centre = [&](int id) {
        SqlQuery q(db, QStringLiteral("SELECT XMin, XMax, YMin, YMax FROM Schem WHERE IdObject = ? AND Id = ?"));
        q.BindAll({idObject, id});
        return q.Next() ? TRealPoint{(q.Value(0).toDouble() + q.Value(1).toDouble()) / 2, (q.Value(2).toDouble() + q.Value(3).toDouble()) / 2}
                        : TRealPoint{0, 0};
    };
    const int reservoir = idOf("РЧВ-1"), vk1 = idOf("ВК-1"), vk3 = idOf("ВК-3");
    const int water = db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ?"), {idObject, vk1}).toInt();
    if (reservoir > 0 && vk1 > 0 && vk3 > 0) {
        // The reservoir feeds the water network at ВК-1; a house beyond ВК-3 takes its water.
        // The pipe leaves the reservoir's outline at its right side, not its middle: a click on
        // the reservoir stays the reservoir's.
        const TRealPoint a = centre(vk1), b = centre(vk3), h{b.X + 60, b.Y + 60};
        const TRealPoint r{db.Scalar(QStringLiteral("SELECT XMax FROM Schem WHERE IdObject = ? AND Id = ?"), {idObject, reservoir}).toDouble(),
                           centre(reservoir).Y};
        ElementRowWriter w(db, idObject);
        const auto row = [&](int id, int tip, ElementRowWriter::Geometry g, const char *cod, QVector<TRealPoint> pts) {
            ElementRowWriter::Row x;
            x.id = id;
            x.tip = tip;
            x.kontur = water;
            x.layer = water;
            x.network = 3;
            x.cod = QString::fromUtf8(cod);
            x.geometry = g;
            x.points = pts;
            w.Add(x);
        };
        row(9500, 22, ElementRowWriter::Line, "", {r, a});
        row(9502, 1, ElementRowWriter::Polygon, "Жилой дом ул. Северная, 3 (ХВС)",
            {{h.X - 15, h.Y - 10}, {h.X + 15, h.Y - 10}, {h.X + 15, h.Y + 10}, {h.X - 15, h.Y + 10}});
        row(9501, 22, ElementRowWriter::Line, "", {b, {h.X - 15, h.Y}});
        db.Exec(QStringLiteral("INSERT OR REPLACE INTO Uchastki (IdObject, Id, Nusel, Kusel, Dlina, DlinaP, DlinaO, UchType) VALUES "
                               "(?1, 9500, ?2, ?3, 120, 120, 120, 0), (?1, 9501, ?4, 9502, 85, 85, 85, 0)"),
                {idObject, reservoir, vk1, vk3});
        db.Exec(QStringLiteral("INSERT OR REPLACE INTO UchHydroInfo (IdObject, Id, Dlina, Diam) VALUES (?1, 9500, 120, 200), (?1, 9501, 85, 100)"),
                o);
        db.Exec(QStringLiteral("INSERT OR REPLACE INTO PotrInfo (IdObject, Id, AbonNumber, Category, People, KoefZ) VALUES (?, 9502, 'В-103', 2, 40, 30)"), o);
        // The colouring data the other water pipes and the houses have: their owner, year, purpose.
        db.Exec(QStringLiteral("UPDATE UchHydroInfo SET (IdPrin, God) = (SELECT h.IdPrin, h.God FROM UchHydroInfo h WHERE h.IdObject = ?1 "
                               "AND h.Id NOT IN (9500, 9501) AND h.IdPrin IS NOT NULL ORDER BY h.Id LIMIT 1) WHERE IdObject = ?1 AND Id IN (9500, 9501)"),
                o);
        db.Exec(QStringLiteral("UPDATE PotrInfo SET (IdPrin, IdNazn) = (SELECT p.IdPrin, p.IdNazn FROM PotrInfo p JOIN Schem s ON s.IdObject = "
                               "p.IdObject AND s.Id = p.Id WHERE p.IdObject = ?1 AND s.Cod = 'Жилой дом ул. Северная, 1') WHERE IdObject = ?1 AND Id = 9502"),
                o);
        db.Exec(QStringLiteral("INSERT OR REPLACE INTO HVS_Source (IdObject, Id, Cod, Rashod) VALUES (?, 9502, 'HVS_9502', 2.5)"), o);
        db.Exec(QStringLiteral("UPDATE SchemIdSeq SET LastId = MAX(LastId, 9502) WHERE IdObject = ?"), o);
    }
    // Height marks of the chambers and wells that have none: the lower the further east.
    db.Exec(QStringLiteral("UPDATE Schem SET Geo = 150 - (Id % 7) * 0.5 WHERE IdObject = ? AND Tip IN (3, 15) AND Geo IS NULL"), o);
    // The buildings' categories, residents and heat storage; the contacts of the northern houses'
    // addresses are told of outages.
    db.Exec(QStringLiteral("UPDATE PotrInfo SET Category = CASE (SELECT Cod FROM Schem s WHERE s.IdObject = PotrInfo.IdObject AND s.Id = PotrInfo.Id) "
                           "WHEN 'Школа ул. Северная, 3' THEN 2 WHEN 'Детский сад ул. Южная, 2' THEN 1 ELSE 3 END, "
                           "People = CASE (SELECT Cod FROM Schem s WHERE s.IdObject = PotrInfo.IdObject AND s.Id = PotrInfo.Id) "
                           "WHEN 'Жилой дом ул. Северная, 1' THEN 120 WHEN 'Школа ул. Северная, 3' THEN 0 ELSE People END, "
                           "KoefZ = CASE (SELECT Cod FROM Schem s WHERE s.IdObject = PotrInfo.IdObject AND s.Id = PotrInfo.Id) "
                           "WHEN 'Школа ул. Северная, 3' THEN 25 ELSE KoefZ END "
                           "WHERE IdObject = ? AND Category IS NULL"),
            o);
    db.Exec(QStringLiteral("UPDATE CTPInfo SET Category = 2, People = 350, KoefZ = 35 WHERE IdObject = ?"), o);
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO DispOrgAddresses (IdDispOrg, IdAddress) SELECT MAX(Id), 2 FROM DispOrgs HAVING MAX(Id) IS NOT NULL"));
    // A finished damage of the pipe between ТК-2 and ТК-4, notified.
    const int pipe = db.Scalar(QStringLiteral("SELECT Id FROM Uchastki WHERE IdObject = ? AND Nusel = ? AND Kusel = ?"),
                               {idObject, idOf("ТК-2"), idOf("ТК-4")})
                         .toInt();
    if (pipe <= 0)
        return;
    const int house = idOf("Жилой дом ул. Северная, 1"), school = idOf("Школа ул. Северная, 3"), tk4 = idOf("ТК-4");
    const int valve = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Zadvizhki WHERE IdObject = ? AND IdPipe = ?"), {idObject, pipe}).toInt();
    const QJsonObject zad{{QStringLiteral("TKSchem"), false}, {QStringLiteral("Id"), valve}, {QStringLiteral("IdTK"), tk4},
                          {QStringLiteral("TKCap"), QStringLiteral("ТК-4")}, {QStringLiteral("Caption"), QStringLiteral("З-%1").arg(valve)},
                          {QStringLiteral("Cod"), QStringLiteral("З-%1").arg(valve)}};
    const auto building = [](int id, const char *cap, int people, int category, double otop, double gvs) {
        return QJsonObject{{QStringLiteral("Id"), id},       {QStringLiteral("Caption"), QString::fromUtf8(cap)},
                           {QStringLiteral("Tip"), 1},       {QStringLiteral("People"), people},
                           {QStringLiteral("Category"), category}, {QStringLiteral("OtopR"), otop},
                           {QStringLiteral("GVSR"), gvs},    {QStringLiteral("VentR"), 0},
                           {QStringLiteral("OtopT"), otop * 0.6}, {QStringLiteral("GVST"), gvs},
                           {QStringLiteral("VentT"), 0},     {QStringLiteral("Contacts"), QString()}};
    };
    const QJsonObject potrs{{QStringLiteral("Potr"), QJsonArray{building(house, "Жилой дом ул. Северная, 1", 120, 3, 250000, 60000),
                                                                building(school, "Школа ул. Северная, 3", 0, 2, 180000, 20000)}}};
    const QJsonObject zads{{QStringLiteral("ZadsP"), QJsonArray{zad}}, {QStringLiteral("ZadsO"), QJsonArray{zad}}};
    const auto text = [](const QJsonObject &j) { return QString::fromUtf8(QJsonDocument(j).toJson(QJsonDocument::Compact)); };
    const int id = db.Scalar(QStringLiteral("SELECT IFNULL(MAX(Id), 0) + 1 FROM UchDam WHERE IdObject = ?"), o).toInt();
    db.Exec(QStringLiteral("INSERT INTO UchDam (IdObject, Id, IdPipe, Data, DateEnd, HoursR, Dlina, Temp, Harakter, Vid, Sposob, Potr1, Potr2, "
                           "Potr3, People, Adres, Opisanie, Prichina, Prim, FromPassport, IsClosed, IdIstok, PoteriR, PoteriT, PipeType, SlivP, "
                           "SlivO, SlivZads, Zads, Potrs, CallStatus) VALUES (?, ?, ?, '2024-12-03T06:40:00.000', '2024-12-03T14:10:00.000', 7.5, 4, "
                           "-8, 0, 0, 0, 0, 1, 1, 120, 'ул. Северная, у дома 1', 'Подающий и обратный трубопроводы 2Ду150', "
                           "'Коррозия, свищ; заварен', '', 0, 1, ?, 3450, 2070, 0, 4.42, 4.42, ?, ?, ?, 1)"),
            {idObject, id, pipe, idOf("Котельная №1"), text(zads), text(zads), text(potrs)});
}
