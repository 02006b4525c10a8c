// The heat balances of a source: the dates its network record changes and the capacities with
// the connected load at a date.
#include "IstokBalance.h"
#include "Access.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "SourceRadius.h"
#include "db/SqlDb.h"
#include <cmath>

namespace {

// Values of the last argument. They also key the access table in RegisterIstokBalanceMethods, so a
// new mode needs an entry there and a case in the switch.
enum : int { ibDates = 0, ibBalance = 1 };

// The bound's text, or null for an open bound.
QVariant BoundText(const QVariant &Days)
{
    const QDate d = BalanceDayDate(Days);
    // ISO text sorts in date order, which the SQL comparisons rely on; a null switches the bound
    // off through its IS NULL test.
    return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant();
}

QVariant IstokBalance(MethodContext &c)
{
    c.Need(5);
    const int idObject = c.SessionObject(), idIstok = c.Int(0), idNetwork = c.Int(1), mode = c.Int(4);
    SqlDb &db = c.Db();
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND Tip IN (71, 72)"), {idObject, idIstok}).isValid())
        throw MethodError(QStringLiteral("Источник %1 не найден").arg(idIstok));
    switch (mode) {
    case ibDates:
        // The bounds are compared with the shifted day, not with DateB: a period from 2024-10-01
        // is listed as 2024-09-30, and a lower bound of 2024-10-01 leaves it out. A NULL DateB
        // fails the comparison and drops out.
        c.Position(kSpisok,
                   QStringLiteral("SELECT date(DateB, '-1 day') AS aDate FROM IstokNapor WHERE IdObject = ?1 AND IdIstok = ?2 AND IdNetwork = ?3 "
                                  "AND DateB > '1900-01-01' AND (?4 IS NULL OR date(DateB, '-1 day') >= ?4) "
                                  "AND (?5 IS NULL OR date(DateB, '-1 day') <= ?5) ORDER BY DateB"),
                   {idObject, idIstok, idNetwork, BoundText(c.Args().value(2)), BoundText(c.Args().value(3))});
        return QVariant();
    case ibBalance: {
        // Unlike the bounds of the other mode, the day is required here.
        const QDate at = BalanceDayDate(c.Args().value(2));
        if (!at.isValid())
            throw MethodError(QStringLiteral("Некорректная дата баланса"));
        // Both ends of a period belong to it. A missing start counts as 1900-01-01, so a dated
        // period wins over it, and equal starts are settled by the highest IdPeriod.
        c.Position(kSpisok,
                   QStringLiteral("SELECT IFNULL(SetupQ, 0) AS SetupQ, IFNULL(RaspQ, 0) AS RaspQ, IFNULL(Nugdu, 0) AS Nugdu, ?5 AS PrisoedQ "
                                  "FROM IstokNapor WHERE IdObject = ?1 AND IdIstok = ?2 AND IdNetwork = ?3 "
                                  "AND IFNULL(DateB, '1900-01-01') <= ?4 AND (DateE IS NULL OR DateE >= ?4) "
                                  "ORDER BY IFNULL(DateB, '1900-01-01') DESC, IdPeriod DESC LIMIT 1"),
                   {idObject, idIstok, idNetwork, at.toString(Qt::ISODate), FedDesignLoad(db, idObject, idIstok, idNetwork)});
        return QVariant();
    }
    default:
        throw MethodError(QStringLiteral("Неизвестный режим балансов источника: %1").arg(mode));
    }
}

} // namespace

QDate BalanceDayDate(const QVariant &Days)
{
    bool ok = false;
    const double d = Days.toDouble(&ok);
    // 2958465 is 31.12.9999.
    if (!ok || !std::isfinite(d) || d <= 0 || d > 2958465)
        return QDate();
    // The floor drops the time of day: 45658.75 becomes 45658, which is 2025-01-01. The range test
    // above keeps the conversion to an integer within bounds.
    return QDate(1899, 12, 30).addDays(qint64(std::floor(d)));
}

void RegisterIstokBalanceMethods(MethodRegistry &r)
{
    r.Add(QStringLiteral("IstokBalance"), MethodRule::PerMode(4, {{ibDates, MethodAccess::LoggedIn()}, {ibBalance, MethodAccess::LoggedIn()}}),
          IstokBalance);
}
