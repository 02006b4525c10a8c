// The reference books' methods: one table of books (method, argument shape, modes and what each
// does, table, columns, access key). List and read modes serve any logged-in user; new, store
// (the read mode's provider) and delete need the book's key at Edit level ("fn_Edit" for keyless
// books). A new mode stores an empty entry and positions on it; the client writes it through
// the provider.
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "db/SqlDb.h"

namespace {
enum class TBookOp
{
    List,   // every entry of the variant, ordered
    Read,   // one entry; its provider takes the client's changes
    New,    // an empty entry stored and positioned as Read
    Delete, // the entry and the references of other tables to it
    Custom  // the book's own
};

struct TBookMode
{
    TBookMode(int M, TBookOp O, int V = 0, bool W = false) : Mode(M), Op(O), Variant(V), Writes(W) {}
    int Mode;
    TBookOp Op;
    int Variant = 0; // the value of the book's variant column
    bool Writes = false; // Custom: needs the key at Edit level
};

struct TBookMethod
{
    const char *Method;
    const char *Table;
    const char *Key;      // nullptr: "fn_Edit"
    const char *Provider; // dspDop, dspSpisok, ...
    int IdArg = 0;
    int ModeArg = 1;
    const char *Columns;     // the entry's columns besides Id; the first is its caption
    const char *Order;       // list order
    const char *VariantColumn = nullptr; // kept apart by this column
    const char *RefColumns = nullptr;    // columns of other tables naming an entry
    std::vector<TBookMode> Modes;
    std::function<QVariant(MethodContext &, int Mode)> Custom;
};

QString Col(const char *s)
{
    return QString::fromLatin1(s);
}

QStringList ColumnsOf(const TBookMethod &b)
{
    return Col(b.Columns).split(u',');
}

QString KeyOf(const TBookMethod &b)
{
    return b.Key ? Col(b.Key) : QStringLiteral("fn_Edit");
}

QString ProviderOf(const TBookMethod &b, int Mode)
{
    // Responsible persons of the sources' equipment go through their own dataset.
    if (QLatin1String(b.Method) == QLatin1String("Otvet") && Mode >= 100)
        return QStringLiteral("dspIst_Spisok");
    if (QLatin1String(b.Method) == QLatin1String("Isolations") && Mode >= 100)
        return QStringLiteral("dspIst_Spisok");
    return Col(b.Provider);
}

QString Where(const TBookMethod &b, const TBookMode &m)
{
    return b.VariantColumn ? QStringLiteral(" AND %1 = %2").arg(Col(b.VariantColumn)).arg(m.Variant) : QString();
}

void PositionRead(MethodContext &c, const TBookMethod &b, const TBookMode &m, int Id)
{
    const QString sql = QStringLiteral("SELECT Id, %1 FROM %2 WHERE Id = ?%3").arg(Col(b.Columns), Col(b.Table), Where(b, m));
    const QByteArray key = KeyOf(b).toLatin1();
    c.Position(ProviderOf(b, m.Mode), sql, {Id},
               ProviderAccess::Table(Col(b.Table)).Update(ColumnsOf(b)).NeedKey(key.constData()));
}

// Sets to null every column named in Columns of another table that names the entry Id.
void ClearReferences(SqlDb &db, const TBookMethod &b, int Id)
{
    if (!b.RefColumns)
        return;
    for (const QString &column : Col(b.RefColumns).split(u',')) {
        QStringList tables;
        SqlQuery q(db, QStringLiteral("SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) p "
                                      "WHERE m.type = 'table' AND p.name = ? COLLATE NOCASE AND m.name <> ? COLLATE NOCASE"));
        q.BindAll({column, Col(b.Table)});
        while (q.Next())
            tables << q.Value(0).toString();
        for (const QString &t : tables)
            db.Exec(QStringLiteral("UPDATE [%1] SET [%2] = NULL WHERE [%2] = ?").arg(t, column), {Id});
    }
}

QVariant RunBook(MethodContext &c, const TBookMethod &b)
{
    c.Need(b.ModeArg + 1);
    const int mode = c.Int(b.ModeArg);
    const int id = c.Int(b.IdArg);
    const auto it = std::find_if(b.Modes.cbegin(), b.Modes.cend(), [&](const TBookMode &m) { return m.Mode == mode; });
    if (it == b.Modes.cend())
        throw MethodError(QStringLiteral("Неизвестный режим справочника: %1").arg(mode));
    const TBookMode &m = *it;
    switch (m.Op) {
    case TBookOp::List: {
        const QString where = b.VariantColumn ? QStringLiteral(" WHERE %1 = %2").arg(Col(b.VariantColumn)).arg(m.Variant) : QString();
        c.Position(ProviderOf(b, mode), QStringLiteral("SELECT Id, %1 FROM %2%3 ORDER BY %4").arg(Col(b.Columns), Col(b.Table), where, Col(b.Order)));
        return QVariant();
    }
    case TBookOp::Read:
        PositionRead(c, b, m, id);
        return QVariant();
    case TBookOp::New: {
        const QString caption = ColumnsOf(b).first();
        const int newId = c.Db().InTransaction([&] {
            if (b.VariantColumn)
                c.Db().Exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('', ?)").arg(Col(b.Table), caption, Col(b.VariantColumn)), {m.Variant});
            else
                c.Db().Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES ('')").arg(Col(b.Table), caption));
            return int(c.Db().LastInsertId());
        });
        PositionRead(c, b, m, newId);
        return newId;
    }
    case TBookOp::Delete:
        c.Db().InTransaction([&] {
            ClearReferences(c.Db(), b, id);
            c.Db().Exec(QStringLiteral("DELETE FROM %1 WHERE Id = ?%2").arg(Col(b.Table), Where(b, m)), {id});
        });
        return 0;
    case TBookOp::Custom: return b.Custom(c, mode);
    }
    return QVariant();
}

const std::vector<TBookMethod> &Books()
{
    using O = TBookOp;
    static const std::vector<TBookMethod> books = {
        {"Otvet", "Otvet", "Spravochnik_Otvet", "dspSpisok", 0, 1, "FIO,Dolzhnost,Adres,Phone,DopInfo", "Id", "IsIst",
         "IdOtvet,Otvet",
         {{0, O::List, 0}, {1, O::Read, 0}, {2, O::New, 0}, {4, O::Delete, 0},
          {100, O::List, 1}, {101, O::Read, 1}, {102, O::New, 1}, {104, O::Delete, 1}},
         nullptr},
        {"Armatura", "Armatura", "Spravochnik_Armat", "dspPotrSystem", 0, 1, "Cap,GOST,Material,Sopr,Privod,Prisoed,DopInfo",
         "Cap, Id", nullptr, "IdArmatura",
         {{1, O::List}, {3, O::Read}, {2, O::New}, {5, O::Delete}}, nullptr},
        {"Organiz", "Prin", "Spravochnik_Prin", "dspDop", 0, 1, "Cap,Adres,DopInfo,Color,Contacts", "Cap, Id", nullptr,
         "IdPrin,Prin", {{1, O::List}, {3, O::Read}, {2, O::New}, {5, O::Delete}}, nullptr},
        {"Mater", "KamMaterials", nullptr, "dspDop", 0, 1, "Cap,DopInfo", "Cap, Id", nullptr, "IdMaterial",
         {{1, O::List}, {3, O::Read}, {2, O::New}, {5, O::Delete}}, nullptr},
        {"Nazn", "spr_Nazn", "Spravochnik_Nazn", "dspDop", 0, 1, "Cap,DopInfo,Color,Tip", "Cap, Id", nullptr, "IdNazn,Nazn",
         {{1, O::List}, {3, O::Read}, {2, O::New}, {5, O::Delete}, {6, O::Custom}},
         [](MethodContext &c, int) {
             c.Position(kSpisok, QStringLiteral("SELECT Id, Cap FROM spr_NaznTypes ORDER BY Id"));
             return QVariant();
         }},
        {"Isolations", "Isolations", "Spravochnik_Isolation", "dspSpisok", 0, 1, "Cap,Koef,K_325,Prim", "Cap, Id", nullptr,
         nullptr, {{0, O::List}, {101, O::Read}, {102, O::New}, {104, O::Delete}}, nullptr},
        {"DispOrgs", "DispOrgs", "Spravochnik_DispOrgs", "dspSpisok", 0, 2,
         "Caption,FIO,Status,GPhones,MPhones,Faxes,Mailes,Sposob,IsAlways", "Caption, Id", nullptr, nullptr,
         {{0, O::List}, {2, O::New}, {1, O::Read}, {4, O::Delete}, {10, O::Custom}, {11, O::Custom, 0, true}, {13, O::Custom, 0, true}},
         [](MethodContext &c, int mode) -> QVariant {
             const int id = c.Int(0), address = c.Int(1);
             switch (mode) {
             case 10:
                 c.Position(kSpisok, QStringLiteral("SELECT d.Id, d.Caption, d.FIO, d.Status, d.GPhones, d.MPhones, d.Faxes, d.Mailes, "
                                                    "d.Sposob, d.IsAlways FROM DispOrgs d JOIN DispOrgAddresses a ON a.IdDispOrg = d.Id "
                                                    "WHERE a.IdAddress = ? ORDER BY d.Caption, d.Id"),
                            {address});
                 return QVariant();
             case 11:
                 c.Db().Exec(QStringLiteral("INSERT OR IGNORE INTO DispOrgAddresses (IdDispOrg, IdAddress) "
                                            "SELECT Id, ? FROM DispOrgs WHERE Id = ?"),
                             {address, id});
                 return QVariant();
             default:
                 c.Db().Exec(QStringLiteral("DELETE FROM DispOrgAddresses WHERE IdDispOrg = ? AND IdAddress = ?"), {id, address});
                 return QVariant();
             }
         }},
        {"ArmSwitchReasons", "ArmSwitchReasons", "Spravochnik_ArmSwitchesReasons", "dspDop", 0, 1, "Caption,DopInfo",
         "Caption, Id", nullptr, nullptr, {{0, O::List}, {1, O::New}, {2, O::Read}, {3, O::Custom, 0, true}},
         [](MethodContext &c, int) -> QVariant {
             // A reason the switching journal names stays: the answer 1 says so.
             const int id = c.Int(0);
             return c.Db().InTransaction([&] {
                 if (c.Db().Scalar(QStringLiteral("SELECT COUNT(*) FROM ArmSwitchJournal WHERE IdReason = ?"), {id}).toInt() > 0)
                     return 1;
                 c.Db().Exec(QStringLiteral("DELETE FROM ArmSwitchReasons WHERE Id = ?"), {id});
                 return 0;
             });
         }},
    };
    return books;
}
} // namespace

void RegisterRefBookMethods(MethodRegistry &r)
{
    for (const TBookMethod &b : Books()) {
        const QByteArray key = KeyOf(b).toLatin1();
        std::vector<MethodRule::Mode> rules;
        for (const TBookMode &m : b.Modes) {
            const bool writes = m.Op == TBookOp::New || m.Op == TBookOp::Delete || m.Writes;
            if (!writes) {
                rules.push_back({m.Mode, MethodAccess::LoggedIn()});
                continue;
            }
            // The address links of the contacts are a card's change.
            if (m.Op == TBookOp::Custom && QLatin1String(b.Method) == QLatin1String("DispOrgs")) {
                rules.push_back({m.Mode, MethodAccess::Key("fn_Edit", AccLevel::Edit)});
                continue;
            }
            const bool deletes = m.Op == TBookOp::Delete || m.Op == TBookOp::Custom;
            rules.push_back({m.Mode, MethodAccess::Key(key.constData(), deletes ? AccLevel::Delete : AccLevel::Edit)});
        }
        const TBookMethod *book = &b;
        r.Add(Col(b.Method), MethodRule::PerMode(b.ModeArg, rules), [book](MethodContext &c) { return RunBook(c, *book); });
    }
}

void SeedDemoRefBooks(SqlDb &db)
{
    db.Exec(QStringLiteral("INSERT INTO Otvet (FIO, Dolzhnost, Adres, Phone, DopInfo, IsIst) VALUES "
                           "('Иванов И. И.', 'Мастер участка', 'ул. Северная, 1', '8 (4822) 11-22-33', '', 0), "
                           "('Петрова А. С.', 'Инженер', 'ул. Южная, 2', '8 (4822) 22-33-44', 'Тепловые камеры', 0), "
                           "('Сидоров П. Н.', 'Начальник котельной', 'Котельная №1', '8 (4822) 33-44-55', '', 1), "
                           "('Кузнецов В. А.', 'Оператор котельной', 'Котельная №1', '8 (4822) 44-55-66', 'Смена Б', 1)"));
    db.Exec(QStringLiteral("INSERT INTO Prin (ShortCap, Cap, Adres, DopInfo, Color, Contacts) VALUES "
                           "('ООО «Велмортеплосеть»', 'ООО «Велмортеплосеть»', 'г. Велмор, ул. Северная, 1', '', 16744448, "
                           "'{\"C\":[{\"F\":\"Смирнов О. Л.\",\"D\":\"Диспетчер\",\"P\":\"8 (4822) 55-66-77\"},"
                           "{\"F\":\"Орлова Е. В.\",\"D\":\"Главный инженер\",\"P\":\"8 (4822) 55-66-78\"}]}'), "
                           "('МУП «Горводоканал»', 'МУП «Горводоканал»', 'г. Велмор, ул. Южная, 2', 'Водоснабжение', 16711680, "
                           "'{\"C\":[{\"F\":\"Волков Д. И.\",\"D\":\"Диспетчер\",\"P\":\"8 (4822) 66-77-88\"}]}')"));
    db.Exec(QStringLiteral("INSERT INTO spr_NaznTypes (Cap) VALUES ('Жилые здания'), ('Социальные объекты'), ('Промышленные объекты')"));
    db.Exec(QStringLiteral("UPDATE spr_Nazn SET Tip = CASE WHEN Cap = 'Жилой дом' THEN 1 ELSE 2 END WHERE Tip = 0"));
    db.Exec(QStringLiteral("INSERT INTO spr_Nazn (Cap, Color, Tip, DopInfo) VALUES ('Котельная', 8421504, 3, ''), "
                           "('Поликлиника', 16776960, 2, 'Здравоохранение')"));
    db.Exec(QStringLiteral("INSERT INTO Armatura (Cap, GOST, Material, Sopr, Privod, Prisoed, DopInfo) VALUES "
                           "('Задвижка 30с41нж', 'ГОСТ 5762-2002', 'Сталь', 0.5, 'Ручной', 1, ''), "
                           "('Кран шаровой 11б27п', 'ГОСТ 21345-2005', 'Латунь', 0.1, 'Ручной', 2, ''), "
                           "('Затвор дисковый', 'ГОСТ 12893-2005', 'Чугун', 0.9, 'Электропривод', 3, 'Приварной'), "
                           "('Клапан без типа', '', '', 10, '', 0, '')"));
    db.Exec(QStringLiteral("INSERT INTO KamMaterials (Cap, DopInfo) VALUES ('Железобетон', 'Сборный'), ('Кирпич', ''), "
                           "('Металл', 'Электрические конструкции')"));
    db.Exec(QStringLiteral("INSERT INTO DispOrgs (Caption, FIO, Status, GPhones, MPhones, Faxes, Mailes, Sposob, IsAlways) VALUES "
                           "('Администрация г. Велмор', 'Егоров А. П.', 'Заместитель главы', '\"8 (4822) 10-20-30\";\"8 (4822) 10-20-31\"', "
                           "'\"8 900 111 22 33\"', '\"8 (4822) 10-20-39\"', 'egorov@velmor.ru', 0, 1), "
                           "('Управляющая компания «Уют»', 'Лебедева Н. С.', 'Диспетчер', '\"8 (4822) 40-50-60\"', "
                           "'\"8 900 222 33 44\";\"8 900 222 33 45\"', '', 'uyut@velmor.ru;disp@uyut.ru', 4, 0)"));
    db.Exec(QStringLiteral("INSERT INTO ArmSwitchReasons (Caption, DopInfo) VALUES ('Плановый ремонт', ''), "
                           "('Аварийное отключение', 'Порыв трубопровода'), ('Гидравлические испытания', '')"));
}
