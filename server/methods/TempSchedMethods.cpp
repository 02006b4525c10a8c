// The temperature schedule window's periods, schedule rows, climate data and consumer loads.
#include "TempSched.h"
#include "Access.h"
#include "HeatCalc.h"
#include "LoadSummary.h"
#include "MethodRegistry.h"
#include "SourceCard.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QDate>
#include <QSet>

namespace {

// Serves the temperature schedule of a heat source from two tables: period 0, the open one, is the
// row in IstokParams, and dated periods are rows in IstokParamPeriods. Every schedule request ends
// in ScheduleMode, which takes the period either from the call's arguments or from
// PositionTempSchedulePeriod, then positions a row for the client or changes the periods. A new
// period takes two steps: it is inserted without dates, and the client's save of the positioned
// row dates it. Until then the period list and the in-force lookup pass over it, and the next
// creation deletes it.
enum : int { tsRow = 8, tsClimate = 9, tsPeriods = 20, tsNewPeriod = 21, tsPeriodDates = 22, tsDelPeriod = 23, tsShownPeriod = 51 };

// The schedule fields of a period the window writes.
const char *const kSchedFields = "Tnvoz,Tvvoz,Tvod_p,Tvod_o,Tvod_vhod,Tvod_ns,Tvod_vs,Tfact,Tnfact,UseTfact,UseFact,FactChart,Tnvoz_ns,Tnvoz_vs";
// Both field lists serve as SELECT columns and, split at each comma, as the columns a save may
// update, so they must hold bare names with no blanks or expressions.
const char *const kClimateFields = "Veter,KoefGrunt,TempGrunt,TempHV";

QString SessionDate(MethodContext &c)
{
    // The ISO form (2026-04-30) sorts as text in date order, which the SQL comparison of the
    // period dates relies on.
    const QDateTime p = c.Session().Period();
    return (p.isValid() ? p.date() : QDate::currentDate()).toString(Qt::ISODate);
}

bool ScheduleMode(MethodContext &c, int mode, int period, QVariant &Result);

} // namespace

int TempSchedulePeriodInForce(MethodContext &c, int idObject, int idIstok, int idNetwork)
{
    // Cutting the stored dates to ten characters drops any time part, so both end days count: a
    // period ending 2026-04-30 still covers that day. A NULL end never expires. Where periods
    // overlap, the latest begin wins, then the higher number. With no match the empty result turns
    // into 0, the number of the open period.
    return c.Db()
        .Scalar(QStringLiteral("SELECT IdPeriod FROM IstokParamPeriods WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = ? "
                               "AND DateB IS NOT NULL AND substr(DateB, 1, 10) <= ?4 AND (DateE IS NULL OR substr(DateE, 1, 10) >= ?4) "
                               "ORDER BY DateB DESC, IdPeriod DESC LIMIT 1"),
                {idObject, idIstok, idNetwork, SessionDate(c)})
        .toInt();
}

void PositionTempSchedulePeriod(MethodContext &c, int IdPeriod)
{
    QVariant ignored;
    // The source and network still come from the call's arguments 0 and 1; only the period is
    // replaced.
    ScheduleMode(c, tsRow, IdPeriod, ignored);
}

bool TempScheduleMode(MethodContext &c, int mode, QVariant &Result)
{
    c.Need(4);
    return ScheduleMode(c, mode, c.Int(2), Result);
}

namespace {

bool ScheduleMode(MethodContext &c, int mode, int period, QVariant &Result)
{
    // An unknown mode leaves before Result or the arguments are touched. A new mode has to be
    // added here as well as to the switch.
    if (mode != tsRow && mode != tsClimate && mode != tsPeriods && mode != tsNewPeriod && mode != tsPeriodDates && mode != tsDelPeriod
        && mode != tsShownPeriod)
        return false;
    Result = QVariant();
    const int idObject = c.SessionObject();
    const int idIstok = c.Int(0), network = c.Int(1);
    SqlDb &db = c.Db();
    const int kontur = SourceKontur(c, idObject, idIstok);
    // Worked out once for all modes: without the right, position() gives a read-only row, while
    // mustEdit() refuses the call.
    const bool editor = rights::KeyLevel(c.Session(), QStringLiteral("TempRezhim"), kontur) >= int(AccLevel::Edit);
    // The order matches the placeholders in the condition below; further parameters are appended
    // after these three.
    const QVariantList keys{idObject, idIstok, network};
    const QString where = QStringLiteral("IdObject = ? AND IdIstok = ? AND IdNetwork = ?");
    const auto mustEdit = [&] {
        if (!editor)
            throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права изменять температурный график источника"));
    };
    // Numbers below 1 are refused, so the open period can be neither redated nor deleted through
    // the modes that call this. A period still without dates passes.
    const auto dated = [&] {
        if (period < 1 || !db.Scalar(QStringLiteral("SELECT 1 FROM IstokParamPeriods WHERE %1 AND IdPeriod = ?").arg(where), keys + QVariantList{period}).isValid())
            throw MethodError(QStringLiteral("Период %1 не найден").arg(period));
    };
    // A row of the open (IstokParams) or a dated period, changeable by an editor.
    const auto position = [&](const QString &provider, int id, const QString &fields) {
        const bool open = id == 0;
        const QString table = open ? QStringLiteral("IstokParams") : QStringLiteral("IstokParamPeriods");
        QStringList keyFields{QStringLiteral("IdObject"), QStringLiteral("IdIstok"), QStringLiteral("IdNetwork")};
        // The open row gets a constant 0 as IdPeriod, so rows of both tables reach the client with
        // the same columns.
        QString sql = QStringLiteral("SELECT IdObject, IdIstok, IdNetwork, %1 AS IdPeriod, %2 FROM %3 WHERE %4")
                          .arg(open ? QStringLiteral("0") : QStringLiteral("IdPeriod"), fields, table, where);
        QVariantList params = keys;
        if (!open) {
            sql += QStringLiteral(" AND IdPeriod = ?");
            params << id;
            keyFields << QStringLiteral("IdPeriod");
        }
        if (!editor) {
            c.Position(provider, sql, params);
            return;
        }
        // For a dated period IdPeriod is part of the key, so a save changes that period and not
        // the others of the source.
        c.Position(provider, sql, params,
                   ProviderAccess::Table(table).KeyFields(keyFields).Update(fields.split(QLatin1Char(','))).CheckedByMethod());
    };
    // A period whose dates its maker never set is no period.
    const QString orphans = QStringLiteral("DELETE FROM IstokParamPeriods WHERE %1 AND DateB IS NULL").arg(where);
    switch (mode) {
    case tsClimate:
        position(kSpisok, 0, QString::fromLatin1(kClimateFields));
        return true;
    case tsPeriods:
        // Numbered parameters let the condition stand in both halves with three bound values. The
        // outer SELECT is needed because SQLite does not sort a UNION by an expression; "IdPeriod
        // <> 0" is 0 for the open row and 1 for the rest.
        c.Position(kDop,
                   QStringLiteral("SELECT IdPeriod, DateB, DateE FROM (SELECT 0 AS IdPeriod, NULL AS DateB, NULL AS DateE FROM IstokParams "
                                  "WHERE %1 UNION ALL SELECT IdPeriod, DateB, DateE FROM IstokParamPeriods WHERE %1 AND DateB IS NOT NULL "
                                  "AND EXISTS (SELECT 1 FROM IstokParams p WHERE p.IdObject = ?1 AND p.IdIstok = ?2 AND p.IdNetwork = ?3)) "
                                  "ORDER BY IdPeriod <> 0, DateB, IdPeriod")
                       .arg(QStringLiteral("IdObject = ?1 AND IdIstok = ?2 AND IdNetwork = ?3")),
                   keys);
        return true;
    case tsRow:
        if (period != 0)
            dated();
        position(kDop, period, QString::fromLatin1(kSchedFields));
        return true;
    case tsNewPeriod: {
        mustEdit();
        // Without an open row the INSERT below would copy nothing, and the new number would belong
        // to no row.
        if (!db.Scalar(QStringLiteral("SELECT 1 FROM IstokParams WHERE %1").arg(where), keys).isValid())
            throw MethodError(QStringLiteral("Для данного источника нет записей по текущему типу сетей!"));
        // Runs before the number is chosen, so an abandoned one is used again: with periods 1 and
        // 2 dated and 3 undated, 3 is deleted and given out anew.
        db.Exec(orphans, keys);
        // Numbering is separate for each source and network and starts at 1, which keeps 0 for the
        // open period.
        const int next = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(IdPeriod), 0) + 1 FROM IstokParamPeriods WHERE %1").arg(where), keys).toInt();
        // The new period starts from the values of the open one.
        const QString fields = QString::fromLatin1(kSchedFields);
        // DateB and DateE are left out of the column list. The replacements turn
        // "UseTfact,UseFact," into "IFNULL(UseTfact, 0),IFNULL(UseFact, 0)," so empty flags are
        // stored as 0; the column order must stay that of the target list.
        db.Exec(QStringLiteral("INSERT INTO IstokParamPeriods (IdObject, IdIstok, IdNetwork, IdPeriod, %1) SELECT IdObject, IdIstok, IdNetwork, ?4, "
                               "%2 FROM IstokParams WHERE IdObject = ?1 AND IdIstok = ?2 AND IdNetwork = ?3")
                    .arg(fields, QString(fields).replace(QStringLiteral("UseTfact"), QStringLiteral("IFNULL(UseTfact, 0)"))
                                     .replace(QStringLiteral("UseFact,"), QStringLiteral("IFNULL(UseFact, 0),"))),
                keys + QVariantList{next});
        position(kDop, next, QStringLiteral("DateB,DateE"));
        Result = next;
        return true;
    }
    case tsPeriodDates:
        mustEdit();
        dated();
        position(kDop, period, QStringLiteral("DateB,DateE"));
        return true;
    case tsDelPeriod:
        mustEdit();
        dated();
        db.Exec(QStringLiteral("DELETE FROM IstokParamPeriods WHERE %1 AND IdPeriod = ?").arg(where), keys + QVariantList{period});
        Result = db.Changes();
        return true;
    default:
        // Only tsShownPeriod gets here, as the check at the top lets no other unlisted mode
        // through.
        Result = TempSchedulePeriodInForce(c, idObject, idIstok, network);
        return true;
    }
}

} // namespace

void RegisterTempSchedMethods(MethodRegistry &r)
{
    r.Add(QStringLiteral("GetSumNagr"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        c.Need(4);
        const int idObject = c.SessionObject(), idIstok = c.Int(1), network = c.Int(2), mode = c.Int(3);
        // Without this check any mode other than 3 would be summed as hot water.
        if (mode != 3 && mode != 4)
            throw MethodError(QStringLiteral("Неизвестный режим %1").arg(mode));
        SourceKontur(c, idObject, idIstok);
        const std::vector<int> consumers = SourceConsumers(c.Db(), idObject, idIstok, network);
        // The query below returns loads for the whole object, so this set picks out the consumers
        // the source reaches. An empty set gives a sum of 0.
        const QSet<int> reached(consumers.begin(), consumers.end());
        SqlQuery q(c.Db(), QStringLiteral("SELECT Id, %1 FROM %2 WHERE IdObject = ?")
                               .arg(mode == 3 ? QStringLiteral("Otop") : QStringLiteral("GVS"), ConsumerLoadsSql(false, false)));
        q.BindAll({idObject});
        double sum = 0;
        while (q.Next())
            if (reached.contains(q.Value(0).toInt()))
                sum += q.Value(1).toDouble();
        return QVariant(sum);
    });
}

void SeedDemoTempSchedule(SqlDb &db, int idObject)
{
    // If no such source exists, MIN gives NULL, the comparison matches no row and both statements
    // change nothing.
    const QString source = QStringLiteral("(SELECT MIN(Id) FROM Schem WHERE IdObject = ?1 AND Tip = 71 AND Cod = 'Котельная №1')");
    db.Exec(QStringLiteral("UPDATE IstokParams SET Veter = 4.2, KoefGrunt = 1.74, TempGrunt = 4.5, TempHV = 5, UseFact = 1, "
                           "FactChart = '{\"Temps\":[{\"NV\":0,\"Pod\":82,\"OIn\":70,\"Obr\":48},{\"NV\":-10,\"Pod\":104,\"OIn\":81,\"Obr\":55},"
                           "{\"NV\":-20,\"Pod\":131,\"OIn\":91,\"Obr\":63}]}' "
                           "WHERE IdObject = ?1 AND IdNetwork = 1 AND IdIstok = %1").arg(source),
            {idObject});
    // Last season's schedule: a lower supply temperature.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO IstokParamPeriods (IdObject, IdIstok, IdNetwork, IdPeriod, DateB, DateE, Tnvoz, Tnvoz_ns, "
                           "Tvvoz, Tvod_p, Tvod_o, Tvod_vhod, Tvod_ns, Tvod_vs, UseTfact, UseFact) SELECT IdObject, IdIstok, IdNetwork, 1, "
                           "'2025-10-01', '2026-04-30', Tnvoz, NULL, Tvvoz, 130, Tvod_o, Tvod_vhod, Tvod_ns, 0, 0, 0 FROM IstokParams "
                           "WHERE IdObject = ?1 AND IdNetwork = 1 AND IdIstok = %1").arg(source),
            {idObject});
}
