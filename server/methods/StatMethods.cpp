// Summary figures of a network of the session's object (the statistics window): element counts
// by type, pipe lengths by diameter, loads and counts of the consumers' internal systems. The
// figures cover the whole network, or the part a source feeds.
#include "Edges.h"
#include "LoadSummary.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "Access.h"
#include "db/SqlDb.h"
#include "db/StampedCache.h"
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <vector>

namespace {

constexpr int kCounts = 100, kPipes = 1, kPipeVolumes = 200;

// A consumer system by its request code: the system table of its rows (their design load, Mcal/h,
// as the input tables and the calculation have it) and the rows' condition.
struct SystemSource
{
    int code;
    const char *table;
    const char *where;
};
const SystemSource kSystems[] = {
    {19, "NezavisimSource", "1"},
    {10, "ZavisimSource", "COALESCE(t.Sposob, 0) = 0"},
    {11, "ZavisimSource", "t.Sposob = 1"},
    {14, "GVSPredZSOSource", "1"},
    {12, "GVSparSource", "1"},
    {13, "GVS2StupSource", "1"},
    {15, "GVSPoslZSOSource", "1"},
    {22, "GVSPoslNSOSource", "1"},
    {16, "GVSelevSource", "1"},
    {17, "VentNVSource", "1"},
    {18, "VentVVSource", "1"},
};

// Sources of heat: boiler houses and central substations.
const QSet<int> kSourceTips{71, 72};

} // namespace

QString StatOpenSql(MethodContext &c)
{
    return QStringLiteral("%1 AND EXISTS (SELECT 1 FROM ObjectNetworks vl_on WHERE vl_on.IdObject = s.IdObject AND vl_on.IdNetwork = s.IdNetwork)")
        .arg(c.ObjectOpenSql(QStringLiteral("s.IdObject")));
}

QString PipeVolumeRowsSql(const QString &head, const QString &from, const QString &where, const QString &order)
{
    return QStringLiteral("SELECT %1, IFNULL(i.IdPrin, 0) AS Prin, CASE WHEN IFNULL(u.UchType, 0) IN (0, 1) THEN 1 ELSE 0 END AS AllYear, "
                          "IFNULL(i.IsPipeP, 1) AS IsPipeP, IFNULL(i.DiamP, 0) AS DiamP, COALESCE(u.DlinaP, NULLIF(u.Dlina, 0), i.Dlina, 0) AS DlinaP, "
                          "IFNULL(i.IsPipeO, 1) AS IsPipeO, COALESCE(i.DiamO, i.DiamP, 0) AS DiamO, "
                          "COALESCE(u.DlinaO, NULLIF(u.Dlina, 0), i.Dlina, 0) AS DlinaO FROM %2 "
                          "LEFT JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id "
                          "LEFT JOIN UchInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id "
                          "WHERE %3 AND s.Tip = 2 ORDER BY %4")
        .arg(head, from, where, order);
}

namespace {

QVariant Stat(MethodContext &c)
{
    c.Need(5);
    const int network = c.Int(0), s = c.Int(1), a = c.Int(2), mode = c.Int(4);
    int object = 0;
    try {
        object = c.SessionObject();
    } catch (const MethodError &) {
    }
    // Rows of the network in an object open to the role; none otherwise.
    QString scope = QStringLiteral("s.IdObject = ? AND s.IdNetwork = ? AND %1").arg(StatOpenSql(c));
    QVariantList params{object, network};
    if (s != 0) {
        scope += QStringLiteral(" AND s.Id IN (SELECT value FROM json_each(?))");
        params << SourcePart(c.Db(), object, network, s);
    }
    if (mode == kCounts) {
        // A waste network's count names the waste type (a); elements carry none yet, so the
        // network's elements are counted.
        Q_UNUSED(a);
        c.Position(kDop, QStringLiteral("SELECT s.Tip AS Tip, COUNT(*) AS Count FROM Schem s WHERE %1 GROUP BY s.Tip ORDER BY s.Tip").arg(scope),
                   params);
    } else if (mode == kPipes) {
        // The card's diameter (one kind is stored: every kind reads it), lengths summed per diameter.
        c.Position(kDop,
                   QStringLiteral("SELECT COALESCE(i.DiamP, 0) AS Diam, SUM(COALESCE(u.Dlina, i.Dlina, 0)) AS Dlina FROM Schem s "
                                  "LEFT JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id "
                                  "LEFT JOIN UchInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id "
                                  "WHERE %1 AND s.Tip IN (%2) GROUP BY COALESCE(i.DiamP, 0) ORDER BY 1")
                       .arg(scope, EdgeTypeCodes),
                   params);
    } else if (mode == kPipeVolumes) {
        // The heating pipes one by one for their water volume: owner, all-year (a section without a
        // mode counts as all-year), lines, diameters, lengths; only the listed ones ("5,7") when
        // a list is given.
        QJsonArray only;
        for (const QString &part : c.Str(3).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            only.append(part.trimmed().toInt(&ok));
            if (!ok)
                throw MethodError(QStringLiteral("Неверный список трубопроводов"));
        }
        if (!only.isEmpty()) {
            scope += QStringLiteral(" AND s.Id IN (SELECT value FROM json_each(?))");
            params << QString::fromUtf8(QJsonDocument(only).toJson(QJsonDocument::Compact));
        }
        c.Position(kDop, PipeVolumeRowsSql(QStringLiteral("s.Id"), QStringLiteral("Schem s"), scope, QStringLiteral("s.Id")), params);
    } else {
        const SystemSource *sys = nullptr;
        for (const SystemSource &x : kSystems)
            if (x.code == mode)
                sys = &x;
        if (!sys) {
            c.Position(kDop, QStringLiteral("SELECT 0.0 AS Nagr, 0 AS Kol WHERE 0"));
            return QVariant();
        }
        c.Position(kDop,
                   QStringLiteral("SELECT Nagr, Kol FROM (SELECT SUM(%4) AS Nagr, COUNT(*) AS Kol FROM Schem s JOIN %2 t "
                                  "ON t.IdObject = s.IdObject AND t.Id = s.Id WHERE %1 AND %3) WHERE Kol > 0")
                       .arg(scope, QLatin1String(sys->table), QLatin1String(sys->where),
                            SystemDesignLoadSql(QLatin1String(sys->table), QStringLiteral("t"))),
                   params);
    }
    return QVariant();
}

// The element ids a source feeds in a network: its part up to other sources (Through false) or
// through them; empty for an element of the object that is no source there.
QVector<int> FedBy(SqlDb &db, int object, int network, int source, bool Through)
{
    QSet<int> stop;
    SqlQuery q(db, QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ? AND IdNetwork = ? AND Tip IN (71, 72)"));
    q.BindAll({object, network});
    while (q.Next())
        if (const int id = q.Value(0).toInt(); id != source && !Through)
            stop.insert(id);
    return NetFromNode(db, object, network, source, 0, stop);
}

// UpdateGraph(var Ids, var IdNetwork, Mode, var Date): the network of every source in Ids (a
// comma list) determined again and stored for the later readers; mode 1 goes on through the
// sources it feeds. 0 when every source feeds something, 1 otherwise. Each source must be an
// element of the session's object in a contour the role may edit.
QVariant UpdateGraph(MethodContext &c)
{
    c.Need(4);
    const int object = c.SessionObject();
    const int network = c.Int(1), mode = c.Int(2);
    QVector<int> sources;
    for (const QString &part : c.Str(0).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok || id <= 0)
            throw MethodError(QStringLiteral("Неверный список источников: %1").arg(c.Str(0).left(100)));
        sources << id;
    }
    if (sources.size() > 10000)
        throw MethodError(QStringLiteral("Слишком много источников в одном запросе"));
    SqlDb &db = c.Db();
    for (int id : sources) {
        const QVariant kontur = db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ?"), {object, id});
        if (kontur.isValid()) {
            const QString refusal = rights::KonturEditRefusal(c.Session(), QStringLiteral("fn_Edit"), object, kontur.toInt());
            if (!refusal.isEmpty())
                throw MethodError(refusal);
        }
    }
    int result = 0;
    db.InTransaction([&] {
        for (int id : sources) {
            const QVector<int> fed = FedBy(db, object, network, id, mode == 1);
            db.Exec(QStringLiteral("DELETE FROM IstokGraph WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = ?"), {object, id, network});
            for (int e : fed)
                db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstokGraph (IdObject, IdIstok, IdNetwork, IdElem) VALUES (?, ?, ?, ?)"),
                        {object, id, network, e});
            // the source alone: it feeds nothing in that network
            if (fed.size() < 2)
                result = 1;
        }
    });
    return result;
}

} // namespace

void RegisterStatMethods(MethodRegistry &r)
{
    // Stat(IdNetwork, S, a, b, Mode): Mode 100 the element counts by type ("Tip", "Count"), 1 the
    // pipe lengths by diameter ("Diam", "Dlina"), 10 to 22 a consumer system's load and count
    // ("Nagr", "Kol"; no row without consumers). S: a source's id, its negative for the source
    // with the sources it feeds, 0 for the whole network. Rows only of a network of the
    // session's object, when the role may open it.
    // Mode 200: the pipes one by one for their volumes (S the source, b the listed pipes).
    std::vector<MethodRule::Mode> modes{{kCounts, MethodAccess::LoggedIn()}, {kPipes, MethodAccess::LoggedIn()}, {kPipeVolumes, MethodAccess::LoggedIn()}};
    for (int code = 10; code <= 22; ++code)
        modes.push_back({code, MethodAccess::LoggedIn()});
    r.Add(QStringLiteral("Stat"), MethodRule::PerMode(4, modes), Stat);
    // The contour rule is checked per source in the body.
    r.Add(QStringLiteral("UpdateGraph"), MethodAccess::LoggedIn().AndKey("fn_Edit", AccLevel::Edit), UpdateGraph);
}

void SeedDemoStat(SqlDb &db, int idObject)
{
    // Pipe diameters by turns, consumer systems on the heating network's consumers.
    static const double diams[] = {219, 159, 108, 89};
    SqlQuery pipes(db, QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ? AND Tip = 2 ORDER BY Id"));
    pipes.BindAll({idObject});
    for (int i = 0; pipes.Next(); ++i) {
        const double d = diams[i % 4];
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO UchInfo (IdObject, Id, DiamP, DiamO) VALUES (?, ?, ?, ?)"),
                {idObject, pipes.Value(0), d, d});
    }
    // Dependent and independent heating by turns on the heating network's consumers (their loads
    // are the calculation input's).
    SqlQuery consumers(db, QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ? AND Tip = 1 AND IdNetwork = 1 ORDER BY Id"));
    consumers.BindAll({idObject});
    for (int i = 0; consumers.Next(); ++i) {
        const QVariant id = consumers.Value(0);
        if (i % 2 == 0)
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO ZavisimSource (IdObject, Id, Cod, Sposob) VALUES (?1, ?2, 'Zav_' || ?2, 0)"), {idObject, id});
        else
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO NezavisimSource (IdObject, Id, Cod) VALUES (?1, ?2, 'NSO_' || ?2)"), {idObject, id});
    }
}

// The element ids a source feeds: S > 0 its own part of the network (up to other sources),
// S < 0 the part of -S with the sources it feeds; an empty JSON list for an unknown source.
QString SourcePart(SqlDb &db, int object, int network, int s)
{
    QJsonArray ids;
    for (int id : SourcePartIds(db, object, network, s))
        ids.append(id);
    return QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact));
}

namespace {

// SourcePartIds's walk.
QVector<int> WalkSourcePart(SqlDb &db, int object, int network, int s)
{
    const int source = s > 0 ? s : -s;
    // The network's sources (substation or not), read once while the network is unchanged: a
    // read per source found each through the table rows.
    const auto sources = TNetworkCache<std::pair<int, int>, QHash<int, bool>>::Get(db, {object, network}, [&] {
        QHash<int, bool> out;
        SqlQuery q(db, QStringLiteral("SELECT Id, Tip FROM Schem WHERE IdObject = ? AND IdNetwork = ? AND Tip IN (71, 72)"));
        q.BindAll({object, network});
        while (q.Next())
            out.insert(q.Value(0).toInt(), q.Value(1).toInt() == 72);
        return out;
    });
    QSet<int> stop;
    const bool known = sources->contains(source), substation = sources->value(source);
    if (s > 0)
        for (auto it = sources->constBegin(); it != sources->constEnd(); ++it)
            if (it.key() != source)
                stop.insert(it.key());
    // A substation's network starts at its outlets: the walk does not go up its inlets.
    QSet<int> inlets;
    if (known && substation && s > 0) {
        SqlQuery in(db, QStringLiteral("SELECT u.Id, ABS(u.Nusel) FROM Uchastki u JOIN Schem e ON e.IdObject = u.IdObject AND e.Id = u.Id "
                                       "WHERE u.IdObject = ?1 AND e.IdNetwork = ?2 AND u.Kusel IN (?3, -?3) AND ABS(IFNULL(u.Nusel, 0)) <> ?3"));
        in.BindAll({object, network, source});
        while (in.Next()) {
            inlets.insert(in.Value(0).toInt());
            stop.insert(in.Value(1).toInt());
        }
    }
    QVector<int> ids;
    if (known)
        for (int id : NetFromNode(db, object, network, source, 0, stop))
            if (!inlets.contains(id))
                ids.append(id);
    return ids;
}

} // namespace

QVector<int> SourcePartIds(SqlDb &db, int object, int network, int s)
{
    // Each source's part up to the other sources walked once while the network is unchanged; the
    // whole connected network (s < 0) is walked each time, not kept per source.
    if (s <= 0)
        return WalkSourcePart(db, object, network, s);
    return *TNetworkCacheMap<int, QVector<int>>::Get(db, {object, network}, s, [&] { return WalkSourcePart(db, object, network, s); });
}
