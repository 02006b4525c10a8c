// The supply radii of a heat source: the lengths, loads, distances and hydraulic losses of what it
// feeds, and its heat-supply-scheme figures.
#include "SourceRadius.h"
#include "Access.h"
#include "LoadSummary.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QHash>
#include <cmath>
#include <limits>
#include <queue>
#include <vector>

namespace {

// The values are the request's Mode argument (index 8), so callers depend on the numbers. A mode
// needs both a case in RadiusTeplo and an entry in RegisterSourceRadiusMethods.
enum : int { rtRows = 1, rtLength = 2, rtLoss = 4, rtLoads = 5 };

// The fed elements of a source in a network, as a subquery of element ids (parameters ?1 object,
// ?2 source, ?3 network).
const char *const kFed = "(SELECT g.IdElem FROM IstokGraph g WHERE g.IdObject = ?1 AND g.IdIstok = ?2 AND g.IdNetwork = ?3)";

// The design load of an element, Gcal/h: its heat systems' loads (alias e the element's Schem row).
QString DesignLoadSql()
{
    // The divisor is written 1000.0 because SQLite truncates integer division: 2500 Mcal/h gives
    // 2.5 Gcal/h, where 2500 / 1000 would give 2. The caller's query must name its Schem row e.
    return ElementDesignLoadSql(QStringLiteral("e")) + QStringLiteral(" / 1000.0");
}

// SourceSchemeParams uses this one list both as the selected columns and as the updatable fields,
// so a name added here becomes readable and editable together and must be a column of IstokRadius.
const QStringList kSchemeFields{QStringLiteral("TempOZPP"),  QStringLiteral("TempOZPO"),   QStringLiteral("OZPChasov"),
                                QStringLiteral("PriceTE"),   QStringLiteral("NVV"),        QStringLiteral("RashodG"),
                                QStringLiteral("RashodE"),   QStringLiteral("DolyaSN"),    QStringLiteral("DolyaPr"),
                                QStringLiteral("ZarPlata"),  QStringLiteral("KapRem"),     QStringLiteral("TekRem"),
                                QStringLiteral("TarifPrice"), QStringLiteral("TarifEnergy"), QStringLiteral("DopustGP"),
                                QStringLiteral("RadiusQ"),   QStringLiteral("RadiusG")};

// Shortest path lengths, m, from the source along its fed pipes to every node they reach.
QHash<int, double> PathLengths(SqlDb &db, int idObject, int idIstok, int idNetwork)
{
    // Each pipe is entered under both of its end nodes, so the search can pass it in either
    // direction, whichever way it was drawn.
    QHash<int, QVector<std::pair<int, double>>> at;
    SqlQuery q(db, QStringLiteral("SELECT u.Nusel, u.Kusel, IFNULL(u.Dlina, 0) FROM Uchastki u JOIN Schem e ON e.IdObject = u.IdObject AND e.Id = u.Id "
                                  "WHERE u.IdObject = ?1 AND e.Tip = 2 AND u.Id IN %1")
                       .arg(QLatin1String(kFed)));
    q.BindAll({idObject, idIstok, idNetwork});
    while (q.Next()) {
        const int a = q.Value(0).toInt(), b = q.Value(1).toInt();
        // Dijkstra's search needs non-negative lengths, so a negative one counts as 0, as a
        // missing one does.
        const double l = std::max(0.0, q.Value(2).toDouble());
        at[a].append({b, l});
        at[b].append({a, l});
    }
    // Only reached nodes get an entry; a caller must supply its own default for the others.
    QHash<int, double> dist{{idIstok, 0.0}};
    using TItem = std::pair<double, int>;
    // Ordered by std::greater, the queue yields the nearest node first. With pipes source-A 300,
    // A-B 200 and source-B 600, B is first queued at 600, then improved through A to 500.
    std::priority_queue<TItem, std::vector<TItem>, std::greater<>> todo;
    todo.push({0.0, idIstok});
    while (!todo.empty()) {
        const auto [d, node] = todo.top();
        todo.pop();
        // An improved node is queued again rather than updated in place, so its older, longer
        // entry (B at 600 above) surfaces later and is dropped here.
        if (d > dist.value(node, std::numeric_limits<double>::infinity()))
            continue;
        for (const auto &[next, l] : at.value(node)) {
            const double nd = d + l;
            // The strict comparison lets loops of zero-length pipes end, since an equal distance
            // is not queued again.
            if (nd < dist.value(next, std::numeric_limits<double>::infinity())) {
                dist[next] = nd;
                todo.push({nd, next});
            }
        }
    }
    return dist;
}

// Works out the path lengths in memory, feeds them back into SQL as a values list, and runs that
// one query twice: here for the totals and in Position for the caller's rows. Both therefore cover
// the same elements.
QVariant FedRows(MethodContext &c, int idObject, int idIstok, int idNetwork)
{
    SqlDb &db = c.Db();
    const QHash<int, double> path = PathLengths(db, idObject, idIstok, idNetwork);
    const QVariantList p{idObject, idIstok, idNetwork};
    // The rows with their path lengths, as a values list the positioned query joins.
    QStringList values;
    // The source is excluded by id because it may itself be a substation (Tip 72) and would
    // otherwise count as its own consumer.
    SqlQuery fed(db, QStringLiteral("SELECT e.Id FROM Schem e WHERE e.IdObject = ?1 AND e.Tip IN (1, 72) AND e.Id <> ?2 AND e.Id IN %1 ORDER BY e.Id")
                         .arg(QLatin1String(kFed)));
    fed.BindAll(p);
    while (fed.Next()) {
        const int id = fed.Value(0).toInt();
        // Metres become kilometres, 1250 giving 1.25, and 17 significant digits carry the double
        // through the text unchanged. A fed element the path search did not reach gets 0.
        values << QStringLiteral("(%1, %2)").arg(id).arg(path.value(id, 0.0) / 1000, 0, 'g', 17);
    }
    // A template filled once for the element and once for the source: the centre of the bounding
    // box, so XMin 10 and XMax 30 give 20.
    const QString centre = QStringLiteral("(%1.XMin + %1.XMax) / 2.0 AS %2, (%1.YMin + %1.YMax) / 2.0 AS %3");
    // An empty VALUES list is not valid SQL, so with nothing fed a select with the same two
    // columns and no rows takes its place. Otherwise column1 and column2 are the names SQLite
    // gives the columns of VALUES.
    const QString rows = values.isEmpty() ? QStringLiteral("SELECT 0 AS Id, 0.0 AS Rf WHERE 0")
                                          : QStringLiteral("SELECT column1 AS Id, column2 AS Rf FROM (VALUES %1)").arg(values.join(QLatin1Char(',')));
    // The fed rows lead the join (CROSS JOIN keeps that order): each finds its element by key.
    const QString sql = QStringLiteral("WITH f AS (%1) SELECT e.Id, %2, %3, %4 AS Nagr, f.Rf FROM f CROSS JOIN Schem e ON e.IdObject = ?1 AND e.Id = f.Id "
                                       "JOIN Schem s ON s.IdObject = ?1 AND s.Id = ?2 ORDER BY e.Id")
                            .arg(rows, centre.arg(QStringLiteral("e"), QStringLiteral("Xi"), QStringLiteral("Yi")),
                                 centre.arg(QStringLiteral("s"), QStringLiteral("X"), QStringLiteral("Y")), DesignLoadSql());
    double sumDL = 0, sumLoad = 0, maxRf = 0, maxD = 0;
    {
        SqlQuery q(db, sql);
        q.BindAll({idObject, idIstok});
        // Values are read by position: 1 and 2 are the element's point, 3 and 4 the source's, 5
        // the load, 6 the path length. Reordering the select list means changing these indexes.
        while (q.Next()) {
            sumLoad += q.Value(5).toDouble();
            maxRf = std::max(maxRf, q.Value(6).toDouble());
            // Straight-line distance, with coordinates taken as metres: offsets of 3000 and 4000
            // give 5 km.
            maxD = std::max(maxD, std::hypot(q.Value(1).toDouble() - q.Value(3).toDouble(), q.Value(2).toDouble() - q.Value(4).toDouble()) / 1000);
        }
    }
    // DiamP is taken in millimetres: a 200 mm pipe 150 m long adds 0.2 * 150 = 30 m2. The left
    // join keeps pipes without a UchInfo row, which add 0.
    sumDL = db.Scalar(QStringLiteral("SELECT IFNULL(SUM(IFNULL(i.DiamP, 0) / 1000.0 * IFNULL(u.Dlina, 0)), 0) FROM Uchastki u "
                                     "JOIN Schem e ON e.IdObject = u.IdObject AND e.Id = u.Id "
                                     "LEFT JOIN UchInfo i ON i.IdObject = u.IdObject AND i.Id = u.Id "
                                     "WHERE u.IdObject = ?1 AND e.Tip = 2 AND u.Id IN %1")
                          .arg(QLatin1String(kFed)),
                      p)
                .toDouble();
    c.Position(kSpisok, sql, {idObject, idIstok});
    // Arguments 4 to 7 are the caller's A, B, C and D; the figures go back through them and the
    // return value stays empty.
    c.Set(4, sumDL);
    c.Set(5, sumLoad);
    c.Set(6, maxRf);
    c.Set(7, maxD);
    return QVariant();
}

// Checks the source first, then branches on the mode. The modes rest on the stored IstokGraph rows
// and do not walk the network themselves, so their figures are as current as the last UpdateGraph
// for this source and network.
QVariant RadiusTeplo(MethodContext &c)
{
    c.Need(9);
    const int idObject = c.SessionObject(), idIstok = c.Int(1), idNetwork = c.Int(2), mode = c.Int(8);
    SqlDb &db = c.Db();
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND Tip IN (71, 72)"), {idObject, idIstok}).isValid())
        throw MethodError(QStringLiteral("Источник %1 не найден").arg(idIstok));
    const QVariantList p{idObject, idIstok, idNetwork};
    const int user = c.Session().UserId();
    switch (mode) {
    case rtLength:
        return db.Scalar(QStringLiteral("SELECT IFNULL(SUM(IFNULL(u.Dlina, 0)), 0) FROM Uchastki u JOIN Schem e ON e.IdObject = u.IdObject AND e.Id = u.Id "
                                        "WHERE u.IdObject = ?1 AND e.Tip = 2 AND u.Id IN %1")
                             .arg(QLatin1String(kFed)),
                         p)
            .toDouble();
    case rtRows:
        return FedRows(c, idObject, idIstok, idNetwork);
    case rtLoads: {
        // Only consumers (Tip 1) count here, unlike mode 1, which also takes substations. The text
        // is nested in both queries below, so ?1 to ?3 must keep their meaning there and the user
        // takes ?4.
        const QString consumers = QStringLiteral("SELECT e.Id FROM Schem e WHERE e.IdObject = ?1 AND e.Tip = 1 AND e.Id IN %1").arg(QLatin1String(kFed));
        c.Set(6, db.Scalar(QStringLiteral("SELECT IFNULL(SUM(IFNULL(r.Qot, 0)), 0) FROM RezPotr r WHERE r.IdObject = ?1 AND r.IdUser = ?4 AND r.Id IN (%1)")
                               .arg(consumers),
                           {idObject, idIstok, idNetwork, user})
                     .toDouble());
        c.Set(7, db.Scalar(QStringLiteral("SELECT IFNULL(SUM(%1), 0) / 1000.0 FROM Schem e WHERE e.IdObject = ?1 AND e.Id IN (%2)")
                               .arg(ElementContractLoadSql(QStringLiteral("e")), consumers),
                           p)
                     .toDouble());
        return QVariant();
    }
    case rtLoss: {
        // ABS keeps losses of opposite sign from cancelling. The inner join on RezUch limits the
        // length to pipes that have results for this user, so both sums cover the same pipes.
        SqlQuery q(db, QStringLiteral("SELECT IFNULL(SUM(ABS(IFNULL(r.dH, 0))), 0), IFNULL(SUM(IFNULL(u.Dlina, 0)), 0) FROM RezUch r "
                                      "JOIN Uchastki u ON u.IdObject = r.IdObject AND u.Id = r.Id JOIN Schem e ON e.IdObject = u.IdObject AND e.Id = u.Id "
                                      "WHERE r.IdObject = ?1 AND r.IdUser = ?4 AND e.Tip = 2 AND r.Id IN %1")
                           .arg(QLatin1String(kFed)));
        q.BindAll({idObject, idIstok, idNetwork, user});
        // An aggregate without GROUP BY always yields one row, so the step needs no test.
        q.Next();
        const double dH = q.Value(0).toDouble(), L = q.Value(1).toDouble();
        // A loss of 1.5 m over 300 m gives 1.5 * 1000 / 300 = 5 mm/m; with no length the answer is
        // 0 instead of a division by zero.
        return L > 0 ? dH * 1000 / L : 0.0;
    }
    default:
        throw MethodError(QStringLiteral("Неизвестный режим радиусов источника: %1").arg(mode));
    }
}

} // namespace

QVariant SourceSchemeParams(MethodContext &c, int idObject)
{
    const int idIstok = c.Int(0), idNetwork = c.Int(1);
    SqlDb &db = c.Db();
    const QVariant kontur = db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip IN (71, 72)"), {idObject, idIstok});
    if (!kontur.isValid())
        throw MethodError(QStringLiteral("Источник %1 не найден").arg(idIstok));
    // Either key at Edit level is enough, judged in the contour the source belongs to.
    const bool may = rights::KeyLevel(c.Session(), QStringLiteral("Kot_Dat_Ras"), kontur.toInt()) >= int(AccLevel::Edit)
                     || rights::KeyLevel(c.Session(), QStringLiteral("fn_Edit"), kontur.toInt()) >= int(AccLevel::Edit);
    // The row must exist before the query is positioned, or an editor would have nothing to
    // change; OR IGNORE leaves existing figures alone. Without the right nothing is inserted, so
    // the result may be empty.
    if (may)
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstokRadius (IdObject, Id, IdNetwork) VALUES (?, ?, ?)"), {idObject, idIstok, idNetwork});
    const QString sql = QStringLiteral("SELECT IdObject, Id, IdNetwork, %1 FROM IstokRadius WHERE IdObject = ? AND Id = ? AND IdNetwork = ?")
                            .arg(kSchemeFields.join(QStringLiteral(", ")));
    // An editor's query carries a table rule: rows are identified by the three selected key
    // columns, and only the scheme fields are updatable. Other sessions get the same select
    // without it.
    if (may)
        c.Position(kDop, sql, {idObject, idIstok, idNetwork},
                   ProviderAccess::Table(QStringLiteral("IstokRadius"))
                       .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id"), QStringLiteral("IdNetwork")})
                       .Update(kSchemeFields)
                       .CheckedByMethod());
    else
        c.Position(kDop, sql, {idObject, idIstok, idNetwork});
    return QVariant();
}

// Uses the same element filter as FedRows, including leaving out the source itself; the two must
// change together for the sums to agree.
double FedDesignLoad(SqlDb &db, int idObject, int idIstok, int idNetwork)
{
    return db.Scalar(QStringLiteral("SELECT IFNULL(SUM(%1), 0) FROM Schem e WHERE e.IdObject = ?1 AND e.Tip IN (1, 72) AND e.Id <> ?2 AND e.Id IN %2")
                         .arg(DesignLoadSql(), QLatin1String(kFed)),
                     {idObject, idIstok, idNetwork})
        .toDouble();
}

void RegisterSourceRadiusMethods(MethodRegistry &r)
{
    // The 8 is the index of the Mode argument, the same one RadiusTeplo reads.
    r.Add(QStringLiteral("RadiusTeplo"),
          MethodRule::PerMode(8, {{rtRows, MethodAccess::LoggedIn()}, {rtLength, MethodAccess::LoggedIn()}, {rtLoss, MethodAccess::LoggedIn()},
                                  {rtLoads, MethodAccess::LoggedIn()}}),
          RadiusTeplo);
}
