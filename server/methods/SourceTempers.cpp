/*
 * Serves and fills the monthly temperature rows of a list of heat sources. Both entry points check
 * the month and year and parse the list the same way; reading then joins the stored rows with the
 * active norm document, while filling computes supply and return temperatures from each source's
 * schedule and upserts them. Stored values take precedence over the norm document's, and filling
 * an existing row changes only the two coolant temperatures. Sources that cannot be filled are
 * passed over without an error.
 */
#include "SourceTempers.h"
#include "HeatCalc.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include "calc/core/TempSchedule.h"
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

// Counts distinct ids, since the check runs after repeats are dropped.
constexpr int kMaxTempersSources = 10000;

// The month of the active norm document: its period row of that month.
const char *const kNormMonth =
    "(SELECT p.* FROM NormPeriods p WHERE p.Month = ?4 AND p.IdGroup = "
    "(SELECT Id FROM NormPeriodGroups WHERE IsActive <> 0 ORDER BY Id LIMIT 1) ORDER BY p.Id LIMIT 1)";

// The array keeps the order of the ids; json_each exposes each index as its key, by which
// ReadSourceTempers sorts its rows.
QString IdsJson(const std::vector<int> &ids)
{
    QJsonArray a;
    for (int id : ids)
        a.append(id);
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// Both bounds are inclusive: months 1 to 12 and years 1900 to 2200.
void CheckMonthYear(int month, int year)
{
    if (month < 1 || month > 12)
        throw MethodError(QStringLiteral("Неверный месяц: %1").arg(month));
    if (year < 1900 || year > 2200)
        throw MethodError(QStringLiteral("Неверный год: %1").arg(year));
}

} // namespace

// Keeps the first occurrence of each id in the order given: "(5, 7,5)" gives 5, 7. Empty text or
// "()" gives an empty list, not an error.
std::vector<int> ParseSourceTempersList(const QString &text)
{
    QString t = text.trimmed();
    // Brackets are removed only as a pair; a single one stays in the text and makes the number
    // next to it fail to parse.
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))
        t = t.mid(1, t.size() - 2);
    std::vector<int> ids;
    QSet<int> seen;
    // Empty parts are skipped, so "5,,7" passes, but a part holding only spaces is not empty and
    // raises the error.
    for (const QString &part : t.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok)
            throw MethodError(QStringLiteral("Неверный список источников: \"%1\"").arg(part.left(40)));
        if (!seen.contains(id)) {
            seen.insert(id);
            ids.push_back(id);
        }
    }
    if (ids.size() > size_t(kMaxTempersSources))
        throw MethodError(QStringLiteral("Слишком много источников в списке: %1").arg(ids.size()));
    return ids;
}

// The listed ids lead the join, so one that is not a source of this network type gives no row. The
// norm month is left-joined and may be absent: hours, air, ground and cold water fall back from
// the stored row to the norm and then to 0, while TempP and TempO go straight to 0.
void ReadSourceTempers(MethodContext &c)
{
    c.Need(5);
    const int idNetwork = c.Int(0), year = c.Int(2), month = c.Int(3);
    CheckMonthYear(month, year);
    const std::vector<int> ids = ParseSourceTempersList(c.Str(1));
    // ?1 object, ?2 network type, ?3 year, ?4 month, ?5 the listed ids in their order.
    c.Position(kSpisok,
               QStringLiteral(
                   "SELECT s.Id AS IdI, s.Cod AS Caption, "
                   "IFNULL((SELECT p.Caption FROM IstokNetworks n JOIN NormNetPurposes p ON p.Id = n.TipSetei "
                   "WHERE n.IdObject = s.IdObject AND n.IdIstok = s.Id AND n.IdNetwork = ?2 ORDER BY n.TipSetei LIMIT 1), '') AS NaznCap, "
                   "COALESCE(t.KolChasov, m.KolChasov, 0) AS KolChasov, COALESCE(t.TempP, 0.0) AS TempP, COALESCE(t.TempO, 0.0) AS TempO, "
                   "COALESCE(t.TempVoz, m.Temp_Voz, 0.0) AS TempVoz, COALESCE(t.TempGrunt, m.Temp_Grunt, 0.0) AS TempGrunt, "
                   "COALESCE(t.TempHV, m.TempHolodVoda, 0.0) AS TempHV "
                   "FROM json_each(?5) j JOIN Schem s ON s.IdObject = ?1 AND s.Id = j.value AND s.Tip IN (71, 72) AND s.IdNetwork = ?2 "
                   "LEFT JOIN IstokTempers t ON t.IdObject = s.IdObject AND t.IdIstok = s.Id AND t.IdNetwork = ?2 AND t.Year = ?3 AND t.Month = ?4 "
                   "LEFT JOIN %1 m ON 1 ORDER BY j.key")
                   .arg(QLatin1String(kNormMonth)),
               {c.SessionObject(), idNetwork, year, month, IdsJson(ids)});
}

void FillSourceTempers(MethodContext &c)
{
    c.Need(5);
    const int idNetwork = c.Int(0), year = c.Int(2), month = c.Int(3);
    CheckMonthYear(month, year);
    const std::vector<int> ids = ParseSourceTempersList(c.Str(1));
    const int idObject = c.SessionObject();
    SqlDb &db = c.Db();
    // The whole list is written in one transaction, with both statements prepared once and rebound
    // for each source.
    db.InTransaction([&] {
        // Parameters 1 to 5 mean the same here as in the insert below, and kNormMonth itself
        // relies on ?4 being the month.
        SqlQuery air(db, QStringLiteral("SELECT s.Id, COALESCE(t.TempVoz, m.Temp_Voz) FROM Schem s "
                                        "LEFT JOIN IstokTempers t ON t.IdObject = s.IdObject AND t.IdIstok = s.Id AND t.IdNetwork = ?2 "
                                        "AND t.Year = ?3 AND t.Month = ?4 LEFT JOIN %1 m ON 1 "
                                        "WHERE s.IdObject = ?1 AND s.Id = ?5 AND s.Tip IN (71, 72) AND s.IdNetwork = ?2")
                                 .arg(QLatin1String(kNormMonth)));
        // Selecting from (SELECT 1) yields a row even when the norm month is missing. The WHERE 1
        // is needed: without it SQLite would read the ON of ON CONFLICT as a join condition. On
        // conflict only TempP and TempO are replaced, so entered hours and other temperatures
        // survive.
        SqlQuery put(db, QStringLiteral("INSERT INTO IstokTempers (IdObject, IdIstok, IdNetwork, Year, Month, KolChasov, TempP, TempO, TempVoz, TempGrunt, TempHV) "
                                        "SELECT ?1, ?5, ?2, ?3, ?4, IFNULL(m.KolChasov, 0), ?6, ?7, IFNULL(m.Temp_Voz, 0), IFNULL(m.Temp_Grunt, 0), "
                                        "IFNULL(m.TempHolodVoda, 0) FROM (SELECT 1) LEFT JOIN %1 m ON 1 WHERE 1 "
                                        "ON CONFLICT (IdObject, IdIstok, IdNetwork, Year, Month) DO UPDATE SET TempP = excluded.TempP, TempO = excluded.TempO")
                                 .arg(QLatin1String(kNormMonth)));
        for (int id : ids) {
            air.Reset();
            air.BindAll({idObject, idNetwork, year, month, id});
            // Not a source of this network type, or no air temperature for the month.
            if (!air.Next() || air.Value(1).isNull())
                continue;
            const double tn = air.Value(1).toDouble();
            // Without a schedule there is nothing to compute from, so the source is skipped and no
            // row is made.
            const std::optional<TTempGraphRow> row = ReadSchedule(db, idObject, id, idNetwork);
            if (!row)
                continue;
            double tp = 0, to = 0;
            try {
                tp = TTempRezhimCalc::GetTauO1(*row, false, tn);
                to = TTempRezhimCalc::GetTauO2(*row, false, tn);
            } catch (const ETempScheduleError &) {
                continue; // a schedule that gives no answer leaves the row as it is
            }
            // A NaN or infinite result is treated like a schedule without an answer and never
            // reaches the table.
            if (!std::isfinite(tp) || !std::isfinite(to))
                continue;
            put.Reset();
            put.BindAll({idObject, idNetwork, year, month, id, tp, to});
            put.Exec();
        }
    });
}

void SeedDemoSourceTempers(SqlDb &db, int idObject)
{
    // The demo boiler house's heating layer this month: a mild month's means.
    const QDate today = QDate::currentDate();
    // OR IGNORE makes repeated seeding harmless within a month. At most one row is added, for the
    // network 1 boiler house with the lowest id, under the server's current year and month.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstokTempers (IdObject, IdIstok, IdNetwork, Year, Month, KolChasov, TempP, TempO, TempVoz, TempGrunt, TempHV) "
                           "SELECT ?1, s.Id, s.IdNetwork, ?2, ?3, 720, 85.5, 52.25, -3.5, 4, 6 FROM Schem s "
                           "WHERE s.IdObject = ?1 AND s.Tip = 71 AND s.IdNetwork = 1 ORDER BY s.Id LIMIT 1"),
            {idObject, today.year(), today.month()});
}
