// The reference book of normative heat-loss tables: NormUchTeploPoteriList(var Id, 0, Mode, Flag)
// lists (10), opens (12), makes (13) and deletes (14) the tables; NormUchTeploPoteri(var Id,
// IdTable, Layout, Mode) lists (1), opens (2), makes (3) and deletes (4) a table's rows. Layout
// 0 gives a one-pipe row (Temp, Poteri for listing; TempP, PoteriP for editing), 1 both lines.
// Everyone logged in reads; changes need "Spravochnik_NormTeplPoteri" at full level.
#include "NormLossBook.h"
#include "MethodRegistry.h"
#include "Access.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"

namespace {

// The key is used twice: in the per-mode rules at registration and in the access given to the
// updatable positions below. Both have to name the same right.
const char *const kNormLossKey = "Spravochnik_NormTeplPoteri";

// The list is both joined into the SELECT and passed to Update, so a column added here becomes
// readable and changeable at once. Id is prepended by the caller and so stays out of the updatable
// set.
const QStringList &NormLossTableColumns()
{
    static const QStringList c{QStringLiteral("Cap"),          QStringLiteral("TipProkl"),       QStringLiteral("GodMin"),
                               QStringLiteral("GodMax"),       QStringLiteral("KolChasovMin"),   QStringLiteral("KolChasovMax"),
                               QStringLiteral("TemperOkrSreda"), QStringLiteral("DopInfo"),      QStringLiteral("TipTemper"),
                               QStringLiteral("TipTable"),     QStringLiteral("TipPoteri")};
    return c;
}

// Any layout other than 0 gets the two-line set, so the caller rejects values besides 0 and 1
// first.
QStringList NormLossRowColumns(int layout)
{
    if (layout == 0)
        return {QStringLiteral("Diam"), QStringLiteral("TempP"), QStringLiteral("PoteriP")};
    return {QStringLiteral("Diam"), QStringLiteral("TempP"), QStringLiteral("TempO"), QStringLiteral("PoteriP"), QStringLiteral("PoteriO")};
}

QVariant NormUchTeploPoteriList(MethodContext &c)
{
    c.Need(3);
    const int id = c.Int(0), mode = c.Int(2);
    const QString fields = QStringLiteral("Id, ") + NormLossTableColumns().join(QStringLiteral(", "));
    // Only modes 12 and 13 pass this access on; the listing is positioned without it.
    const ProviderAccess access = ProviderAccess::Table(QStringLiteral("NormUchTeploPoteriList")).Update(NormLossTableColumns()).NeedKey(kNormLossKey);
    SqlDb &db = c.Db();
    switch (mode) {
    case 10:
        // Koef is selected only here and is missing from the column list, so the editing modes
        // neither show nor update it.
        c.Position(kDop, QStringLiteral("SELECT %1, Koef FROM NormUchTeploPoteriList ORDER BY Id").arg(fields));
        break;
    case 12:
        // An unknown id raises an error here instead of opening an empty set, which in mode 13 is
        // the normal start of a new table.
        if (!db.Scalar(QStringLiteral("SELECT 1 FROM NormUchTeploPoteriList WHERE Id = ?"), {id}).isValid())
            throw MethodError(QStringLiteral("Таблица тепловых потерь не найдена"));
        c.Position(kDop, QStringLiteral("SELECT %1 FROM NormUchTeploPoteriList WHERE Id = ?").arg(fields), {id}, access);
        break;
    case 13: {
        // No row yet: the client appends one; the new row is the one with a higher id.
        const int last = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) FROM NormUchTeploPoteriList")).toInt();
        // With a highest Id of 7 the condition is Id > 7; with no tables COALESCE gives 0 and the
        // condition is Id > 0.
        c.Position(kDop, QStringLiteral("SELECT %1 FROM NormUchTeploPoteriList WHERE Id > ?").arg(fields), {last}, access.Insert());
        break;
    }
    case 14:
        // An id that matches nothing deletes no row and raises no error, unlike opening in mode
        // 12.
        db.Exec(QStringLiteral("DELETE FROM NormUchTeploPoteriList WHERE Id = ?"), {id});
        break;
    default:
        throw MethodError(QStringLiteral("Неизвестный режим: %1").arg(mode));
    }
    return QVariant();
}

QVariant NormUchTeploPoteri(MethodContext &c)
{
    c.Need(4);
    const int id = c.Int(0), table = c.Int(1), layout = c.Int(2), mode = c.Int(3);
    // The layout is checked in every mode, even for deleting, which does not use it.
    if (layout != 0 && layout != 1)
        throw MethodError(QStringLiteral("Неверный вид строк таблицы: %1").arg(layout));
    SqlDb &db = c.Db();
    // The parent table must exist whatever the mode, so a row is never listed, added or deleted
    // under a missing table.
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM NormUchTeploPoteriList WHERE Id = ?"), {table}).isValid())
        throw MethodError(QStringLiteral("Таблица тепловых потерь не найдена"));
    const QStringList columns = NormLossRowColumns(layout);
    const QString fields = QStringLiteral("Id, ") + columns.join(QStringLiteral(", "));
    // IdTable is neither selected nor updatable; Fixed ties it to the table argument instead.
    const ProviderAccess access = ProviderAccess::Table(QStringLiteral("NormUchTeploPoteri"))
                                      .Update(columns)
                                      .Fixed(QStringLiteral("IdTable"), table)
                                      .NeedKey(kNormLossKey);
    switch (mode) {
    case 1:
        // Layout 0 renames TempP and PoteriP to Temp and Poteri for the listing, while mode 2
        // keeps the real column names that Update lists.
        c.Position(kDop,
                   layout == 0 ? QStringLiteral("SELECT Id, Diam, TempP AS Temp, PoteriP AS Poteri FROM NormUchTeploPoteri WHERE IdTable = ? ORDER BY Id")
                               : QStringLiteral("SELECT Id, Diam, TempP, TempO, PoteriP, PoteriO FROM NormUchTeploPoteri WHERE IdTable = ? ORDER BY Id"),
                   {table});
        break;
    case 2:
        // Both ids must match, so a row id belonging to another table opens nothing.
        c.Position(kDop, QStringLiteral("SELECT %1 FROM NormUchTeploPoteri WHERE IdTable = ? AND Id = ?").arg(fields), {table, id}, access);
        break;
    case 3: {
        // The maximum is taken over the rows of all tables: if it is 40 and this table ends at 25,
        // the condition is still Id > 40.
        const int last = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) FROM NormUchTeploPoteri")).toInt();
        c.Position(kDop, QStringLiteral("SELECT %1 FROM NormUchTeploPoteri WHERE IdTable = ? AND Id > ?").arg(fields), {table, last}, access.Insert());
        break;
    }
    case 4:
        db.Exec(QStringLiteral("DELETE FROM NormUchTeploPoteri WHERE IdTable = ? AND Id = ?"), {table, id});
        break;
    default:
        throw MethodError(QStringLiteral("Неизвестный режим: %1").arg(mode));
    }
    return QVariant();
}

} // namespace

void RegisterNormLossBookMethods(MethodRegistry &r)
{
    const MethodAccess read = MethodAccess::LoggedIn();
    const MethodAccess change = MethodAccess::Key(kNormLossKey, AccLevel::Edit);
    // The first PerMode argument is the position of the mode, 2 here and 3 below, matching
    // c.Int(2) and c.Int(3) in the methods. A new mode needs both a switch case and an entry here.
    r.Add(QStringLiteral("NormUchTeploPoteriList"), MethodRule::PerMode(2, {{10, read}, {12, change}, {13, change}, {14, change}}),
          NormUchTeploPoteriList);
    r.Add(QStringLiteral("NormUchTeploPoteri"), MethodRule::PerMode(3, {{1, read}, {2, change}, {3, change}, {4, change}}), NormUchTeploPoteri);
}
