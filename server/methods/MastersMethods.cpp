// Masters(Id, Filter, Mode): list 0 (every master with the names of its branch and department),
// read 1, new 2, delete 4. ZOZU(Key, Extra, Mode): the branches (1) and the departments of the
// branch whose 64-bit key is the decimal text Key (2).
#include "RefBookTable.h"
#include "ProviderNames.h"
#include "db/SqlDb.h"

namespace {
using O = TBookOp;

QVariant MastersList(MethodContext &c, const TBookMethod &, int)
{
    c.Position(kSpisok, QStringLiteral("SELECT m.Id, m.FIO, m.Dolgnost, m.Branch, m.Department, m.Short, "
                                       "COALESCE(b.Name, '') AS BranchCap, COALESCE(d.Name, '') AS DepartmentCap FROM Masters m "
                                       "LEFT JOIN ZOZU_Struct b ON b.MUID = m.Branch AND m.Branch <> 0 "
                                       "LEFT JOIN ZOZU_Struct d ON d.MUID = m.Department AND m.Department <> 0 ORDER BY m.FIO, m.Id"));
    return QVariant();
}

const std::vector<TBookMethod> &MasterBooks()
{
    static const std::vector<TBookMethod> books = {
        {"Masters", "Masters", "Spravochnik_Masters", "dspSpisok", 0, 2, "FIO,Dolgnost,Branch,Department,Short", "FIO, Id", nullptr,
         nullptr, {{0, O::Custom}, {1, O::Read}, {2, O::New}, {4, O::Delete}}, MastersList},
    };
    return books;
}

QVariant ZOZU(MethodContext &c)
{
    c.Need(3);
    switch (c.Int(2)) {
    case 1:
        c.Position(kDop, QStringLiteral("SELECT MUID, Name FROM ZOZU_Struct WHERE ParentMUID = 0 ORDER BY Name, MUID"));
        return QVariant();
    case 2: {
        bool ok = false;
        const qint64 branch = c.Str(0).trimmed().toLongLong(&ok);
        if (!ok)
            throw MethodError(QStringLiteral("Неверный ключ филиала: \"%1\"").arg(c.Str(0).left(40)));
        c.Position(kDop, QStringLiteral("SELECT MUID, Name FROM ZOZU_Struct WHERE ParentMUID = ? AND ParentMUID <> 0 ORDER BY Name, MUID"),
                   {branch});
        return QVariant();
    }
    default: throw MethodError(QStringLiteral("Неизвестный режим: %1").arg(c.Int(2)));
    }
}
} // namespace

void RegisterMastersMethods(MethodRegistry &r)
{
    RegisterBookTable(r, MasterBooks());
    r.Add(QStringLiteral("ZOZU"), MethodRule::PerMode(2, {{1, MethodAccess::LoggedIn()}, {2, MethodAccess::LoggedIn()}}), ZOZU);
}

void SeedDemoMasters(SqlDb &db)
{
    // The southern branch's keys lie above 2^31.
    db.Exec(QStringLiteral("INSERT INTO ZOZU_Struct (MUID, ParentMUID, Name) VALUES "
                           "(1001, 0, 'Северный филиал'), (100101, 1001, 'Участок тепловых сетей №1'), (100102, 1001, 'Котельная №1'), "
                           "(5000000000, 0, 'Южный филиал'), (5000000001, 5000000000, 'Участок электросетей'), "
                           "(5000000002, 5000000000, 'Участок водоотведения')"));
    db.Exec(QStringLiteral("INSERT INTO Masters (FIO, Dolgnost, Branch, Department, Short) VALUES "
                           "('Громов С. В.', 'Мастер участка', 1001, 100101, 'ГСВ'), "
                           "('Белова Т. Н.', 'Старший мастер', 1001, 0, 'БТН'), "
                           "('Ершов К. П.', 'Мастер', 5000000000, 5000000001, 'ЕКП')"));
}
