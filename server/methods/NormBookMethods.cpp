// The books of the heat-loss and water-consumption norms: normative temperatures (period groups,
// periods, network purposes, temperature regimes), regulation devices, water density, elevator
// types and the hourly consumption and drainage profiles of an object. Each method is a table of
// modes, each with its access rule; reads serve any logged-in user, changes need the book's key.
#include "MethodRegistry.h"
#include "HeatLossNorms.h"
#include "SubstationCard.h"
#include "Access.h"
#include "ProviderNames.h"
#include "db/SqlDb.h"
#include <algorithm>
#include <cmath>
#include <map>

namespace {
// One mode of a method: who may call it and what it does.
struct TNormMode
{
    // Matched against the last argument of the call; it must be unique within a method's table,
    // because the dispatcher takes the first row that fits.
    int Mode;
    // Copied into the registry's rule when the method is registered, so the rule and the code of a
    // mode come from the same row.
    MethodAccess Access;
    // Gets only the call's context. A handler that serves several modes therefore has its mode
    // number captured in the lambda.
    std::function<QVariant(MethodContext &)> Run;
};

// Guards every change of NormTempers; the smaller books below pass keys of their own.
const char *const kNormKey = "Spravochnik_NormTempTepl";

MethodAccess Reads() { return MethodAccess::LoggedIn(); }
MethodAccess Edits(const char *Key) { return MethodAccess::Key(Key, AccLevel::Edit); }
MethodAccess Deletes(const char *Key) { return MethodAccess::Key(Key, AccLevel::Delete); }

// A number argument that must be finite.
double Number(const MethodContext &c, int i)
{
    // Text is turned into a number by the context; what is refused here is infinity and NaN, which
    // would otherwise reach the tables and spoil averages. The message counts parameters from one,
    // so slot 6 is reported as parameter 7.
    const double v = c.Float(i);
    if (!std::isfinite(v))
        throw MethodError(QStringLiteral("Метод \"%1\": параметр %2 должен быть конечным числом").arg(c.Method()).arg(i + 1));
    return v;
}

QString Name(const MethodContext &c, int i)
{
    // The trimmed text is what callers store, so a name of spaces alone counts as missing and
    // outer spaces never reach a table.
    const QString name = c.Str(i).trimmed();
    if (name.isEmpty())
        throw MethodError(QStringLiteral("Не указано наименование!"));
    return name;
}

int NonNegative(const MethodContext &c, int i, const QString &What)
{
    // Zero passes. What is the subject of the error sentence, so it has to be a phrase that reads
    // well before the words of the message.
    const int v = c.Int(i);
    if (v < 0)
        throw MethodError(QStringLiteral("%1 не может быть отрицательным").arg(What));
    return v;
}

// An update that found no row tells so.
void Updated(SqlDb &db)
{
    // Looks at the row count of the last statement, so it has to follow its UPDATE directly, with
    // no other statement in between.
    if (db.Changes() == 0)
        throw MethodError(QStringLiteral("Запись не найдена: возможно, её удалил другой пользователь"));
}

// Refuses a reference to a row that is not there, before anything is written. A table name cannot
// be a bound parameter, so it is put into the SQL text and must be a literal of this code; the id
// is bound.
void MustExist(SqlDb &db, const char *Table, int Id, const QString &What)
{
    if (db.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Id = ?").arg(QLatin1String(Table)), {Id}).toInt() == 0)
        throw MethodError(QStringLiteral("%1 не найден (код %2)").arg(What).arg(Id));
}

// The periods of the active group (the first active one), the annual row last.
const char *const kActiveGroup = "(SELECT Id FROM NormPeriodGroups WHERE IsActive <> 0 ORDER BY Id LIMIT 1)";
// Shared by modes 1 and 10, which thus give the same columns. The names carry no table prefix, so
// they fit only a query that reads NormPeriods alone.
const char *const kPeriodFields = "Id, Month, Period, KolChasov, Temp_Grunt, Temp_Voz, TempHolodVoda, IsOtop, Zapolnenie, Ispitanie, SredneGod";
// SredneGod is false for the months and true for the annual row, so ascending order puts that row
// at the end; Id settles the order of two periods with the same month.
const char *const kPeriodOrder = "SredneGod, Month, Id";

// NormTempers slots (0-based): 0 id, 1 first key, 2 second key, 3 name, 4..7 numbers, 8 and 9
// flags, 10 hours, 11 note, 12 flag, 13 number, 14 mode.
void StoreGroup(MethodContext &c, int Mode)
{
    SqlDb &db = c.Db();
    const QString name = Name(c, 3);
    const bool active = c.Bool(12);
    db.InTransaction([&] {
        // For an update this is the caller's row. For a new group it is replaced by the inserted
        // id, because the last statement needs the id of the row that stays active.
        int id = c.Int(0);
        if (Mode == 33) {
            db.Exec(QStringLiteral("INSERT INTO NormPeriodGroups (Caption, Prim, IsActive) VALUES (?, ?, ?)"), {name, c.Str(11), active});
            id = int(db.LastInsertId());
        } else {
            db.Exec(QStringLiteral("UPDATE NormPeriodGroups SET Caption = ?, Prim = ?, IsActive = ? WHERE Id = ?"), {name, c.Str(11), active, id});
            // Must come before the other groups are switched off: with an unknown id it throws
            // here, and the group that was active keeps its flag.
            Updated(db);
        }
        // One group is the active one.
        if (active)
            db.Exec(QStringLiteral("UPDATE NormPeriodGroups SET IsActive = 0 WHERE Id <> ?"), {id});
    });
}

// Mode 3 adds a period to the group in slot 1, mode 4 changes the one whose id is in slot 0. All
// checks are made before the first write.
void StorePeriod(MethodContext &c, int Mode)
{
    SqlDb &db = c.Db();
    const int group = c.Int(1), month = c.Int(2);
    // 1 to 12 are the months and 13 is the annual row; 0 is let through as well.
    if (month < 0 || month > 13)
        throw MethodError(QStringLiteral("Неверный код месяца: %1").arg(month));
    const int hours = NonNegative(c, 10, QStringLiteral("Количество часов работы"));
    MustExist(db, "NormPeriodGroups", group, QStringLiteral("Набор периодов"));
    // The order follows the column lists of both statements below, not the slot numbers; the keys
    // are appended at the end. SredneGod is derived and not taken from the caller: month 13 gives
    // true, month 7 gives false, so the flag and the month cannot disagree.
    const QVariantList values = {month,  c.Str(3).trimmed(), Number(c, 6), Number(c, 7), Number(c, 13), hours,
                                 c.Bool(8), c.Bool(9),       c.Bool(12),   month == 13};
    if (Mode == 3) {
        db.Exec(QStringLiteral("INSERT INTO NormPeriods (Month, Period, Temp_Grunt, Temp_Voz, TempHolodVoda, KolChasov, Ispitanie, "
                               "Zapolnenie, IsOtop, SredneGod, IdGroup) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                values + QVariantList{group});
        return;
    }
    // The group is part of the condition, so a period of another group is left alone and reported
    // as not found. An update cannot move a period between groups.
    db.Exec(QStringLiteral("UPDATE NormPeriods SET Month = ?, Period = ?, Temp_Grunt = ?, Temp_Voz = ?, TempHolodVoda = ?, KolChasov = ?, "
                           "Ispitanie = ?, Zapolnenie = ?, IsOtop = ?, SredneGod = ? WHERE IdGroup = ? AND Id = ?"),
            values + QVariantList{group, c.Int(0)});
    Updated(db);
}

void StorePurpose(MethodContext &c, int Mode)
{
    SqlDb &db = c.Db();
    const int base = c.Int(1), netType = c.Int(2);
    // Both codes are either 0 or 1; anything else is refused before the name is looked at.
    if (base < 0 || base > 1 || netType < 0 || netType > 1)
        throw MethodError(QStringLiteral("Неверное назначение или тип сети"));
    // Serves both statements; the update only appends the id for its last placeholder.
    const QVariantList values = {Name(c, 3), c.Str(11), base, netType};
    if (Mode == 23) {
        db.Exec(QStringLiteral("INSERT INTO NormNetPurposes (Caption, Prim, Base, NetType) VALUES (?, ?, ?, ?)"), values);
        return;
    }
    db.Exec(QStringLiteral("UPDATE NormNetPurposes SET Caption = ?, Prim = ?, Base = ?, NetType = ? WHERE Id = ?"), values + QVariantList{c.Int(0)});
    Updated(db);
}

// A regime belongs to a pair of purpose and period. Mode 13 adds one and mode 14 changes one; a
// pair may hold several, as the demo's two heating schedules do.
void StoreRegime(MethodContext &c, int Mode)
{
    SqlDb &db = c.Db();
    const int purpose = c.Int(1), period = c.Int(2);
    // Both ends of the pair are checked first, so a regime is not stored under a purpose or period
    // that another user has just deleted.
    MustExist(db, "NormNetPurposes", purpose, QStringLiteral("Назначение сети"));
    MustExist(db, "NormPeriods", period, QStringLiteral("Период"));
    // The text may be empty, unlike the names of groups and purposes; the four numbers only have
    // to be finite.
    const QVariantList values = {c.Str(3).trimmed(), Number(c, 4), Number(c, 5), Number(c, 6), Number(c, 7)};
    if (Mode == 13) {
        db.Exec(QStringLiteral("INSERT INTO NormRegimes (RezhimText, Rezhim_Pod, Rezhim_Obr, Temp_Pod, Temp_Obr, IdNazn, IdPeriod) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                values + QVariantList{purpose, period});
        return;
    }
    // The id must belong to the given pair. A mismatch changes nothing and ends in the not-found
    // error.
    db.Exec(QStringLiteral("UPDATE NormRegimes SET RezhimText = ?, Rezhim_Pod = ?, Rezhim_Obr = ?, Temp_Pod = ?, Temp_Obr = ? "
                           "WHERE IdNazn = ? AND IdPeriod = ? AND Id = ?"),
            values + QVariantList{purpose, period, c.Int(0)});
    Updated(db);
}

// Runs one mode of NormTempers. Lists go to the caller through the positioned provider, failures
// through MethodError, and the returned value is empty in every mode.
QVariant NormTempersMode(MethodContext &c, int Mode)
{
    SqlDb &db = c.Db();
    const int id = c.Int(0);
    switch (Mode) {
    // A group without regimes still gets its row, with both means null, since AVG over no rows is
    // null.
    case 31:
        // With the mean supply and return temperatures of the group's regimes.
        c.Position(kSpisok, QStringLiteral("SELECT g.Id, g.Caption, g.Prim, g.IsActive, "
                                           "(SELECT AVG(r.Temp_Pod) FROM NormRegimes r JOIN NormPeriods p ON p.Id = r.IdPeriod WHERE p.IdGroup = g.Id) AS TempP, "
                                           "(SELECT AVG(r.Temp_Obr) FROM NormRegimes r JOIN NormPeriods p ON p.Id = r.IdPeriod WHERE p.IdGroup = g.Id) AS TempO "
                                           "FROM NormPeriodGroups g ORDER BY g.Id"));
        break;
    case 33:
    case 34: StoreGroup(c, Mode); break;
    case 35:
        // The order matters: regimes know their group only through their period. With the periods
        // deleted first, the inner SELECT would find nothing and the regimes would stay behind.
        db.InTransaction([&] {
            db.Exec(QStringLiteral("DELETE FROM NormRegimes WHERE IdPeriod IN (SELECT Id FROM NormPeriods WHERE IdGroup = ?)"), {id});
            db.Exec(QStringLiteral("DELETE FROM NormPeriods WHERE IdGroup = ?"), {id});
            db.Exec(QStringLiteral("DELETE FROM NormPeriodGroups WHERE Id = ?"), {id});
        });
        break;
    case 1:
        c.Position(kSpisok, QStringLiteral("SELECT %1 FROM NormPeriods WHERE IdGroup = ? ORDER BY %2").arg(QLatin1String(kPeriodFields), QLatin1String(kPeriodOrder)),
                   {c.Int(1)});
        break;
    case 3:
    case 4: StorePeriod(c, Mode); break;
    case 5:
        db.InTransaction([&] {
            // The deletes below go by the period id alone, so the pair of period and group is
            // checked first. If it does not match, the mode ends quietly and nothing is deleted.
            if (db.Scalar(QStringLiteral("SELECT COUNT(*) FROM NormPeriods WHERE Id = ? AND IdGroup = ?"), {id, c.Int(1)}).toInt() == 0)
                return;
            db.Exec(QStringLiteral("DELETE FROM NormRegimes WHERE IdPeriod = ?"), {id});
            db.Exec(QStringLiteral("DELETE FROM NormPeriods WHERE Id = ?"), {id});
        });
        break;
    // Like mode 1, but the group is the active one instead of an argument. With no active group
    // the subquery gives null, no period matches and the list is empty.
    case 10:
        c.Position(kSpisok, QStringLiteral("SELECT %1 FROM NormPeriods WHERE IdGroup = %2 ORDER BY %3")
                                .arg(QLatin1String(kPeriodFields), QLatin1String(kActiveGroup), QLatin1String(kPeriodOrder)));
        break;
    // All regimes of the active group in one list, with the period as IdTabPipe and the purpose as
    // IdTab. Periods come in the same order as in mode 10. The supply schedule is cut to a whole
    // number, and a null one becomes 0.
    case 111:
        c.Position(kSpisok, QStringLiteral("SELECT r.IdPeriod AS IdTabPipe, r.IdNazn AS IdTab, r.Id, CAST(IFNULL(r.Rezhim_Pod, 0) AS INTEGER) AS Rezhim_Pod, "
                                           "r.Temp_Pod, r.Temp_Obr FROM NormRegimes r JOIN NormPeriods p ON p.Id = r.IdPeriod "
                                           "WHERE p.IdGroup = %1 ORDER BY p.SredneGod, p.Month, p.Id, r.IdNazn, r.Id")
                                .arg(QLatin1String(kActiveGroup)));
        break;
    case 21: c.Position(kSpisok, QStringLiteral("SELECT Id, Caption, Prim FROM NormNetPurposes ORDER BY Id")); break;
    case 22: c.Position(kSpisok, QStringLiteral("SELECT Id, Caption, Prim, Base, NetType FROM NormNetPurposes WHERE Id = ?"), {id}); break;
    case 23:
    case 24: StorePurpose(c, Mode); break;
    case 25:
        // Removes the purpose's regimes in every period group, not only in the active one, and
        // then the purpose itself.
        db.InTransaction([&] {
            db.Exec(QStringLiteral("DELETE FROM NormRegimes WHERE IdNazn = ?"), {id});
            db.Exec(QStringLiteral("DELETE FROM NormNetPurposes WHERE Id = ?"), {id});
        });
        break;
    case 11:
        c.Position(kSpisok, QStringLiteral("SELECT Id, Rezhim_Pod, Rezhim_Obr, Temp_Pod, Temp_Obr FROM NormRegimes WHERE IdNazn = ? AND IdPeriod = ? ORDER BY Id"),
                   {c.Int(1), c.Int(2)});
        break;
    case 13:
    case 14: StoreRegime(c, Mode); break;
    // A single statement, so it needs no transaction. An id that does not belong to the pair
    // deletes nothing and raises no error.
    case 15: db.Exec(QStringLiteral("DELETE FROM NormRegimes WHERE Id = ? AND IdNazn = ? AND IdPeriod = ?"), {id, c.Int(1), c.Int(2)}); break;
    default: break;
    }
    return QVariant();
}

// A new mode needs an entry here for its access and a case in NormTempersMode for its work;
// without the entry the dispatcher refuses it, without the case it does nothing.
std::vector<TNormMode> NormTempersModes()
{
    std::vector<TNormMode> modes;
    // The number is captured by value because the table outlives the loop.
    for (int m : {31, 1, 21, 22, 11, 10, 111})
        modes.push_back({m, Reads(), [m](MethodContext &c) { return NormTempersMode(c, m); }});
    for (int m : {33, 34, 3, 4, 23, 24, 13, 14})
        modes.push_back({m, Edits(kNormKey), [m](MethodContext &c) { return NormTempersMode(c, m); }});
    for (int m : {35, 5, 25, 15})
        modes.push_back({m, Deletes(kNormKey), [m](MethodContext &c) { return NormTempersMode(c, m); }});
    return modes;
}

// A small book of four modes: 1 list (provider, query), 2 update and 3 new (Store with New),
// 4 delete (Remove).
using TStore = std::function<QVariant(MethodContext &, bool New)>;
// Builds the rows every small book shares, so a book supplies only its SQL and its two functions.
// Store opens a transaction itself if it needs one, while Remove is run inside one. The arguments
// are captured by value, since the rows live on after this call.
std::vector<TNormMode> FourModes(const char *Key, const QString &Provider, const QString &ListSql, const TStore &Store,
                                 const std::function<void(MethodContext &, int Id)> &Remove)
{
    return {
        {1, Reads(),
         [Provider, ListSql](MethodContext &c) {
             c.Position(Provider, ListSql);
             return QVariant();
         }},
        {2, Edits(Key), [Store](MethodContext &c) { return Store(c, false); }},
        {3, Edits(Key), [Store](MethodContext &c) { return Store(c, true); }},
        {4, Deletes(Key),
         [Remove](MethodContext &c) {
             // The answer is 0 whether or not the id existed.
             const int id = c.Int(0);
             c.Db().InTransaction([&] { Remove(c, id); });
             return QVariant(0);
         }},
    };
}

// SARZ(Id, three integers, name, hours, discharge, note, integer, mode).
std::vector<TNormMode> SarzModes()
{
    const char *key = "Spravochnik_SARZ";
    const auto store = [](MethodContext &c, bool New) {
        // The values follow the columns Caption, Rashod, KolChasov, Prim, so slot 6 (discharge)
        // stands before slot 5 (hours). The three integers of slots 1 to 3 are not used by the
        // book's own modes.
        const QVariantList values = {Name(c, 4), Number(c, 6), NonNegative(c, 5, QStringLiteral("Количество часов работы")), c.Str(7)};
        if (New) {
            c.Db().Exec(QStringLiteral("INSERT INTO SARZ (Caption, Rashod, KolChasov, Prim) VALUES (?, ?, ?, ?)"), values);
            // A save answers with the row's id, the new one here and the given one after an
            // update, so the caller can find the row again.
            return QVariant(int(c.Db().LastInsertId()));
        }
        c.Db().Exec(QStringLiteral("UPDATE SARZ SET Caption = ?, Rashod = ?, KolChasov = ?, Prim = ? WHERE Id = ?"), values + QVariantList{c.Int(0)});
        Updated(c.Db());
        return QVariant(c.Int(0));
    };
    std::vector<TNormMode> modes = FourModes(key, kSpisok, QStringLiteral("SELECT Id, Caption, Rashod, KolChasov, Prim FROM SARZ ORDER BY Caption, Id"),
                                             store, [](MethodContext &c, int Id) { c.Db().Exec(QStringLiteral("DELETE FROM SARZ WHERE Id = ?"), {Id}); });
    // Mode 50: the annual drain water of the devices a source's substations carry.
    modes.push_back({50, Reads(), SarzDrainWater});
    // The SARZ list of a substation: 11 reads, 20, 30 and 40 change it.
    modes.push_back({11, MethodAccess::Object(2), [](MethodContext &c) { return SubstationSarzMode(c, 11); }});
    // These change a substation's list and not the book, hence another key than the one above.
    for (int m : {20, 30, 40})
        modes.push_back({m, MethodAccess::Object(2).AndKey("Dat_CTP_DopInfo", AccLevel::Edit), [m](MethodContext &c) { return SubstationSarzMode(c, m); }});
    return modes;
}

// PlotnostVoda(Id, temperature (whole degrees), density, mode); one row per temperature.
std::vector<TNormMode> PlotnostModes()
{
    const char *key = "Spravochnik_Plotnost";
    const auto store = [](MethodContext &c, bool New) {
        SqlDb &db = c.Db();
        // With 0 for a new row the duplicate check leaves out no existing row. On an update it
        // leaves out the row itself, so its density can be changed while its temperature stays the
        // same.
        const int id = New ? 0 : c.Int(0);
        const int temper = c.Int(1);
        const double density = Number(c, 2);
        // The check and the write share one transaction, so that a temperature found free is
        // stored in the same step. Each return is a QVariant because the lambda's result type is
        // deduced from them.
        return db.InTransaction([&] {
            if (db.Scalar(QStringLiteral("SELECT COUNT(*) FROM PlotnostVoda WHERE Temper = ? AND Id <> ?"), {temper, id}).toInt() > 0)
                throw MethodError(QStringLiteral("Плотность воды при температуре %1 °С уже задана").arg(temper));
            if (New) {
                db.Exec(QStringLiteral("INSERT INTO PlotnostVoda (Temper, Plotnost) VALUES (?, ?)"), {temper, density});
                return QVariant(int(db.LastInsertId()));
            }
            db.Exec(QStringLiteral("UPDATE PlotnostVoda SET Temper = ?, Plotnost = ? WHERE Id = ?"), {temper, density, id});
            Updated(db);
            return QVariant(id);
        });
    };
    return FourModes(key, kSpisok, QStringLiteral("SELECT Id, Temper, Plotnost FROM PlotnostVoda ORDER BY Temper, Id"), store,
                     [](MethodContext &c, int Id) { c.Db().Exec(QStringLiteral("DELETE FROM PlotnostVoda WHERE Id = ?"), {Id}); });
}

// ElevTypes(Id, name, note, mode). A save answers 1 when another type has the same name (after
// trimming, without regard to case) and stores nothing; else 0.
std::vector<TNormMode> ElevTypesModes()
{
    // The names are compared here and not in SQL, because the Qt comparison also ignores case in
    // Cyrillic letters and the stored names can be trimmed on the way.
    const char *key = "Spravochnik_Elevators";
    const auto store = [](MethodContext &c, bool New) {
        SqlDb &db = c.Db();
        const int id = New ? 0 : c.Int(0);
        const QString name = Name(c, 1);
        return db.InTransaction([&] {
            SqlQuery q(db, QStringLiteral("SELECT Caption FROM spr_ElevTypes WHERE Id <> ?"));
            // The row being saved is left out, so an elevator type can keep its name or change
            // only its case. For a new type the id is 0, which leaves out none.
            q.BindAll({id});
            while (q.Next())
                if (q.Value(0).toString().trimmed().compare(name, Qt::CaseInsensitive) == 0)
                    return QVariant(1);
            if (New) {
                db.Exec(QStringLiteral("INSERT INTO spr_ElevTypes (Caption, DopInfo) VALUES (?, ?)"), {name, c.Str(2)});
                // Unlike the SARZ and density books, the answer is a status and not the new id.
                return QVariant(0);
            }
            db.Exec(QStringLiteral("UPDATE spr_ElevTypes SET Caption = ?, DopInfo = ? WHERE Id = ?"), {name, c.Str(2), id});
            Updated(db);
            return QVariant(0);
        });
    };
    // This book answers through kDop where the others use kSpisok. FourModes runs the removal in a
    // transaction, so clearing the references and deleting the type belong together.
    std::vector<TNormMode> modes = FourModes(key, kDop, QStringLiteral("SELECT Id, Caption, DopInfo FROM spr_ElevTypes ORDER BY Caption, Id"), store,
                     [](MethodContext &c, int Id) {
                         // The consumer systems that named the type name none.
                         for (const char *table : {"ZavisimSource", "GVSPoslZSOSource", "GVSPredZSOSource", "GVSelevSource"})
                             c.Db().Exec(QStringLiteral("UPDATE %1 SET ElevType = NULL WHERE ElevType = ?").arg(QLatin1String(table)), {Id});
                         // Comes after the references are cleared, so no consumer system is left
                         // pointing at a type that is gone.
                         c.Db().Exec(QStringLiteral("DELETE FROM spr_ElevTypes WHERE Id = ?"), {Id});
                     });
    // Mode 5: the one type of the id (no row for an unknown one).
    modes.push_back({5, Reads(), [](MethodContext &c) {
                         c.Position(kDop, QStringLiteral("SELECT Id, Caption, DopInfo FROM spr_ElevTypes WHERE Id = ?"), {c.Int(0)});
                         return QVariant();
                     }});
    return modes;
}

// NormsHVS(IdObject, day type, purpose, mode): modes 0/1 water consumption, 10/11 drainage; the
// even one reads, the odd one positions the profile for writing (a missing one is inserted with
// its keys), which needs "fn_Edit" in an object the role may edit.
QString ProfileColumns()
{
    // Gives "Q1, Q2, ..., Q24", one column for each hour of the day. The separator is a comma and
    // one space, and NormsHVSMode relies on exactly that when it splits or prefixes the list.
    QStringList q;
    for (int i = 1; i <= 24; ++i)
        q << QStringLiteral("Q%1").arg(i);
    return q.join(QStringLiteral(", "));
}

// The mode carries two facts: the tens give the kind (0 and 1 are water, 10 and 11 drainage) and
// the last digit tells reading from writing. Mode 11 thus gives kind 1, opened for writing.
QVariant NormsHVSMode(MethodContext &c, int Mode)
{
    const int object = c.Int(0), day = c.Int(1), nazn = c.Int(2), kind = Mode / 10;
    // The day codes are those of HourlyCoefficient: weekday, Saturday, Sunday, holiday.
    if (day < 0 || day > 3)
        throw MethodError(QStringLiteral("Неверный тип дня: %1").arg(day));
    // The template prefixes only the first column; the replace puts "t." before the other 23. The
    // last condition limits the rows to objects the session may open, so a closed object reads as
    // an empty profile.
    const QString sql = QStringLiteral("SELECT t.Id, t.IdObject, t.Kind, t.DayType, t.IdNazn, t.%1 FROM NormsHVS t "
                                       "WHERE t.IdObject = ? AND t.Kind = ? AND t.DayType = ? AND t.IdNazn = ? AND %2")
                            .arg(ProfileColumns().replace(QStringLiteral(", "), QStringLiteral(", t.")), c.ObjectOpenSql(QStringLiteral("t.IdObject")));
    const QVariantList keys = {object, kind, day, nazn};
    if (Mode % 10 == 0) {
        c.Position(kSpisok, sql, keys);
        return QVariant();
    }
    // The mode's access rule is settled before this runs; here the given object itself is checked.
    // An empty refusal means that editing is allowed.
    if (const QString refusal = rights::ObjectEditRefusal(c.Session(), object); !refusal.isEmpty())
        throw MethodError(refusal);
    // An insert through the provider writes this purpose as a key, so an unknown one has to be
    // stopped before the provider is opened.
    MustExist(c.Db(), "spr_Nazn", nazn, QStringLiteral("Назначение здания"));
    // Only the 24 hour columns are open to change. The four keys are fixed to the arguments, so a
    // row added through the provider lands in the very profile that was asked for.
    c.Position(kSpisok, sql, keys,
               ProviderAccess::Table(QStringLiteral("NormsHVS"))
                   .Update(ProfileColumns().split(QStringLiteral(", ")))
                   .Insert()
                   .Fixed(QStringLiteral("IdObject"), object)
                   .Fixed(QStringLiteral("Kind"), kind)
                   .Fixed(QStringLiteral("DayType"), day)
                   .Fixed(QStringLiteral("IdNazn"), nazn)
                   .CheckedByMethod());
    return QVariant();
}

std::vector<TNormMode> NormsHVSModes()
{
    std::vector<TNormMode> modes;
    for (int m : {0, 10})
        modes.push_back({m, Reads(), [m](MethodContext &c) { return NormsHVSMode(c, m); }});
    // Writing goes through the "fn_Edit" key, while modes 0 and 10 above need only a login and
    // rely on the filter in the query.
    for (int m : {1, 11})
        modes.push_back({m, MethodAccess::OtherObject(0).AndKey("fn_Edit", AccLevel::Edit), [m](MethodContext &c) { return NormsHVSMode(c, m); }});
    return modes;
}

// Finds a method's table by its name, both at registration and on each call.
const std::vector<TNormMode> &NormBookModes(const QString &Method)
{
    // Built once, on the first call, and kept until the process ends, so the returned reference
    // stays valid.
    static const std::map<QString, std::vector<TNormMode>> tables = {
        {QStringLiteral("NormTempers"), NormTempersModes()}, {QStringLiteral("SARZ"), SarzModes()},
        {QStringLiteral("PlotnostVoda"), PlotnostModes()},   {QStringLiteral("ElevTypes"), ElevTypesModes()},
        {QStringLiteral("NormsHVS"), NormsHVSModes()},
    };
    // Throws for a name without a table, so a method listed in RegisterNormBookMethods but
    // forgotten above fails at registration and not at a user's call.
    return tables.at(Method);
}
} // namespace

void RegisterNormBookMethods(MethodRegistry &r)
{
    // Method and its argument count; the mode is the last argument.
    const struct
    {
        const char *Method;
        // Counts the mode too: NormTempers has 15 arguments, so its mode is in slot 14.
        int Args;
    } methods[] = {{"NormTempers", 15}, {"SARZ", 10}, {"PlotnostVoda", 4}, {"ElevTypes", 4}, {"NormsHVS", 4}};
    for (const auto &m : methods) {
        const QString name = QString::fromLatin1(m.Method);
        const int count = m.Args;
        // The rules are taken from the same table the handler searches, so a mode cannot be
        // runnable without having an access rule.
        std::vector<MethodRule::Mode> rules;
        for (const TNormMode &row : NormBookModes(name))
            rules.push_back({row.Mode, row.Access});
        r.Add(name, MethodRule::PerMode(count - 1, rules), [name, count](MethodContext &c) {
            // Has to come before the mode is read, as that is the last of the counted arguments.
            c.Need(count);
            const int mode = c.Int(count - 1);
            for (const TNormMode &row : NormBookModes(name))
                if (row.Mode == mode)
                    return row.Run(c);
            // Reached when no row of the table has this mode.
            throw MethodError(QStringLiteral("Неизвестный режим справочника: %1").arg(mode));
        });
    }
}

// Meant for empty tables: the rows below refer to groups and purposes by the literal ids 1 and 2,
// which holds only if these inserts are the first. A second run would add everything again. Only
// the hourly profiles belong to idObject.
void SeedDemoNormBooks(SqlDb &db, int idObject)
{
    db.Exec(QStringLiteral("INSERT INTO NormPeriodGroups (Caption, Prim, IsActive) VALUES "
                           "('Нормативы 2024 г.', 'Утверждены приказом по предприятию', 1), ('Нормативы 2023 г.', '', 0)"));
    // Month, hours, ground, air and cold-water temperatures, heating, testing, filling.
    struct TMonth
    {
        // The rows below are filled by position, so the order of these fields must not change.
        int Month, Hours;
        double Grunt, Voz, Voda;
        int Otop, Isp, Zap;
    };
    // The annual row is entered, not summed: June has 384 hours instead of 720, so the months add
    // up to 8424, while row 13 holds the full 365 × 24 = 8760.
    static const TMonth months[] = {
        {1, 744, 2.8, -9.3, 4, 1, 0, 0},   {2, 672, 2.2, -8.7, 3.5, 1, 0, 0},  {3, 744, 2.0, -3.3, 3.5, 1, 0, 0},
        {4, 720, 3.6, 5.0, 5, 1, 0, 0},    {5, 744, 8.9, 12.4, 8, 0, 0, 0},    {6, 384, 13.1, 16.2, 12, 0, 1, 0},
        {7, 744, 15.8, 18.3, 15, 0, 0, 0}, {8, 744, 16.0, 16.5, 15, 0, 0, 0},  {9, 720, 13.0, 10.9, 10, 0, 0, 1},
        {10, 744, 8.6, 4.6, 6, 1, 0, 0},   {11, 720, 5.3, -1.9, 4.5, 1, 0, 0}, {12, 744, 3.5, -6.5, 4, 1, 0, 0},
        {13, 8760, 7.9, 4.4, 7.6, 0, 0, 0},
    };
    // Sets the annual flag from month 13, by the same rule as StorePeriod.
    const auto period = [&](int Group, const TMonth &m, const QString &Name) {
        db.Exec(QStringLiteral("INSERT INTO NormPeriods (IdGroup, Month, Period, KolChasov, Temp_Grunt, Temp_Voz, TempHolodVoda, IsOtop, "
                               "Ispitanie, Zapolnenie, SredneGod) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {Group, m.Month, Name, m.Hours, m.Grunt, m.Voz, m.Voda, m.Otop, m.Isp, m.Zap, m.Month == 13});
    };
    for (const TMonth &m : months)
        period(1, m, m.Month == 6 ? QStringLiteral("ремонтный период") : QString());
    // The second group gets only January, July and the annual row, and no regimes, so its mean
    // temperatures in mode 31 are null.
    period(2, {1, 744, 2.5, -10.2, 4, 1, 0, 0}, QString());
    period(2, {7, 744, 15.5, 17.9, 15, 0, 0, 0}, QString());
    period(2, {13, 8760, 7.7, 4.1, 7.5, 0, 0, 0}, QString());
    db.Exec(QStringLiteral("INSERT INTO NormNetPurposes (Caption, Prim, Base, NetType) VALUES "
                           "('Магистральные сети отопления', '', 0, 0), ('Разводящие сети ГВС', 'Внутриквартальные', 1, 1)"));
    // Regimes by the usual schedules: heating 150/70 and 130/70 (supply and return follow the
    // outdoor air, 70 and 42 at least), hot water 65/50 all year.
    struct TPeriodRow
    {
        int Id;
        double Voz;
    };
    // The ids are read into memory first, and the inner block closes the query before the inserts
    // begin.
    std::vector<TPeriodRow> periods;
    {
        SqlQuery q(db, QStringLiteral("SELECT Id, Temp_Voz FROM NormPeriods WHERE IdGroup = 1 ORDER BY Id"));
        while (q.Next())
            periods.push_back({q.Value(0).toInt(), q.Value(1).toDouble()});
    }
    const auto round1 = [](double v) { return std::round(v * 10) / 10; };
    for (const TPeriodRow &p : periods) {
        // The share of the full heating load: 0 at 18 °C outdoors and 1 at -26 °C (18 + 26 = 44),
        // held within these ends. January with -9.3 gives 27.3 / 44 = 0.62; July with 18.3 would
        // be negative and becomes 0.
        const double share = std::clamp((18 - p.Voz) / 44, 0.0, 1.0);
        for (const int pod : {150, 130}) {
            // For January this gives 18 + 132 × 0.62 = 99.9 on the 150 schedule and 87.5 on the
            // 130 one. April at 5 °C comes to 57 on the 150 schedule and is raised to 70.
            const double tp = round1(std::max(70.0, 18 + (pod - 18) * share));
            // Does not depend on the supply schedule, as both return at 70 under full load:
            // January gives 50.3 for either, July the minimum of 42.
            const double to = round1(std::max(42.0, 18 + 52 * share));
            db.Exec(QStringLiteral("INSERT INTO NormRegimes (IdNazn, IdPeriod, RezhimText, Rezhim_Pod, Rezhim_Obr, Temp_Pod, Temp_Obr) "
                                   "VALUES (1, ?, ?, ?, 70, ?, ?)"),
                    {p.Id, QString::number(pod), pod, tp, to});
        }
        // One row per period with constant temperatures. With the two heating rows each period of
        // the first group, the annual one included, gets three regimes.
        db.Exec(QStringLiteral("INSERT INTO NormRegimes (IdNazn, IdPeriod, RezhimText, Rezhim_Pod, Rezhim_Obr, Temp_Pod, Temp_Obr) "
                               "VALUES (2, ?, '65', 65, 50, 65, 50)"),
                {p.Id});
    }
    db.Exec(QStringLiteral("INSERT INTO SARZ (Caption, Rashod, KolChasov, Prim) VALUES "
                           "('САРЗ котельной №1', 1.5, 8760, 'Подпиточный узел'), ('Регулятор РТ-ДО', 0.25, 1200, ''), "
                           "('САРЗ ЦТП-1', 0.8, 900, 'Отопительный период')"));
    // Water density, kg/m3, from 0 to 150 °C.
    static const double density[] = {999.84, 999.70, 998.21, 995.65, 992.22, 988.04, 983.20, 977.76,
                                     971.79, 965.31, 958.35, 950.95, 943.11, 934.83, 926.13, 917.01};
    // The index gives the temperature in steps of ten: entry 9, 965.31, is stored for 90 °C.
    // Inserting a value in the middle of the table would shift all that follow.
    for (int i = 0; i < int(std::size(density)); ++i)
        db.Exec(QStringLiteral("INSERT INTO PlotnostVoda (Temper, Plotnost) VALUES (?, ?)"), {i * 10, density[i]});
    // Water-jet elevators of the usual numbers with their throat diameters.
    static const int throat[] = {15, 20, 25, 30, 35, 47, 59};
    // The elevator number is the index plus one, so number 5 gets the throat of 35 mm.
    for (int i = 0; i < int(std::size(throat)); ++i)
        db.Exec(QStringLiteral("INSERT INTO spr_ElevTypes (Caption, DopInfo) VALUES (?, ?)"),
                {QStringLiteral("Элеватор 40с10бис №%1").arg(i + 1), QStringLiteral("Диаметр горловины %1 мм").arg(throat[i])});
    // Weekday and Sunday profiles of dwelling houses, for water and drainage.
    static const double weekday[24] = {0.6, 0.5, 0.4, 0.4, 0.5, 0.8, 1.3, 1.6, 1.4, 1.1, 1.0, 1.0,
                                       1.0, 0.9, 0.9, 0.9, 1.0, 1.2, 1.5, 1.6, 1.5, 1.3, 1.0, 0.6};
    // Entry 0 is hour 1 and goes to Q1. The 24 values add up to 24, as in the weekday profile, so
    // the mean hour is 1; a changed value has to be balanced by another.
    static const double sunday[24] = {0.7, 0.6, 0.5, 0.4, 0.4, 0.5, 0.6, 0.9, 1.3, 1.5, 1.5, 1.4,
                                      1.3, 1.2, 1.1, 1.0, 1.0, 1.1, 1.3, 1.4, 1.3, 1.2, 1.0, 0.8};
    // MIN over no rows is null and reads as 0. Without a dwelling-house purpose the profiles are
    // left out, while everything above stays seeded.
    const int dwelling = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM spr_Nazn WHERE Cap = 'Жилой дом'")).toInt();
    if (dwelling == 0)
        return;
    // Water and drainage get the same figures. Only day types 0 and 2 are stored, four rows in
    // all, so Saturday and holiday have no profile of their own.
    for (int kind = 0; kind <= 1; ++kind)
        for (const auto &[day, values] : {std::pair{0, weekday}, std::pair{2, sunday}}) {
            // The four keys come first, in the order of the column list, and the hours follow.
            QVariantList row = {idObject, kind, day, dwelling};
            for (int i = 0; i < 24; ++i)
                row << values[i];
            // Four placeholders for the keys and 24 repeated ones for the hours make 28, the
            // length of the row.
            db.Exec(QStringLiteral("INSERT INTO NormsHVS (IdObject, Kind, DayType, IdNazn, %1) VALUES (?, ?, ?, ?%2)")
                        .arg(ProfileColumns(), QStringLiteral(", ?").repeated(24)),
                    row);
        }
}
