// The reference books' methods: one table of books (method, argument shape, modes and what each
// does, table, columns, access key). List and read modes serve any logged-in user; new, store
// (the read mode's provider) and delete need the book's key at Edit level ("fn_Edit" for keyless
// books). A new mode stores an empty entry and positions on it; the client writes it through
// the provider.
#include "RefBookTable.h"
#include "Access.h"
#include "ProviderNames.h"
#include "db/SqlDb.h"

namespace {
// A null pointer gives an empty string, so callers test the optional fields (Key, Aliases,
// RefColumns, VariantColumn) before converting them where null has its own meaning.
QString Col(const char *s)
{
    return QString::fromLatin1(s);
}

// The split is on a bare comma with no trimming, so Columns must be written without spaces: "Cap,
// DopInfo" would yield a field named " DopInfo". The Order field has no such rule, because it goes
// into ORDER BY as one piece.
QStringList ColumnsOf(const TBookMethod &b)
{
    return Col(b.Columns).split(u',');
}

// Field -> column of the book's aliases.
QHash<QString, QString> AliasesOf(const TBookMethod &b)
{
    QHash<QString, QString> out;
    if (b.Aliases)
        for (const QString &pair : Col(b.Aliases).split(u',')) {
            // A pair reads field=column: "Caption=Cap" maps the field Caption to the stored column
            // Cap. A pair without the sign would map its field to an empty column name.
            const QStringList fc = pair.split(u'=');
            out.insert(fc.value(0), fc.value(1));
        }
    return out;
}

// The stored columns of the entry's fields.
QStringList StoredColumnsOf(const TBookMethod &b)
{
    // The order of Columns is kept, and a field without an alias stands for itself. RunBookMode
    // relies on that order: the first stored column is the one a new entry fills.
    const QHash<QString, QString> aliases = AliasesOf(b);
    QStringList out;
    for (const QString &f : ColumnsOf(b))
        out << aliases.value(f, f);
    return out;
}

// The select list of the entry's fields ("Cap AS Caption" for an alias).
QString SelectOf(const TBookMethod &b)
{
    const QHash<QString, QString> aliases = AliasesOf(b);
    QStringList out;
    // The result set carries the field name and not the stored one, so what the client sees stays
    // the same when the column is called otherwise. PositionRead hands the same pairs to the
    // provider for the way back.
    for (const QString &f : ColumnsOf(b))
        out << (aliases.contains(f) ? QStringLiteral("%1 AS %2").arg(aliases.value(f), f) : f);
    return out.join(QStringLiteral(", "));
}

// Used both for the provider's update right and for the method's mode rules, so a book without a
// key falls back to the same "fn_Edit" in both places.
QString KeyOf(const TBookMethod &b)
{
    return b.Key ? Col(b.Key) : QStringLiteral("fn_Edit");
}

QString ProviderOf(const TBookMethod &b, int Mode)
{
    // Responsible persons of the sources' equipment go through their own dataset.
    if (QLatin1String(b.Method) == QLatin1String("Otvet") && Mode >= 100)
        return QStringLiteral("dspIst_Spisok");
    // The isolation book has its list at mode 0 and its read, new and delete at 101, 102 and 104.
    // The list therefore goes through the book's own provider, and the entry positioned by 101 or
    // 102 through this one.
    if (QLatin1String(b.Method) == QLatin1String("Isolations") && Mode >= 100)
        return QStringLiteral("dspIst_Spisok");
    return Col(b.Provider);
}

// The text starts with AND, so it fits only behind an existing condition; the List mode builds its
// own WHERE. For "Otvet" in mode 101 it is " AND IsIst = 1", which keeps a read or delete from
// touching an entry of the other variant. The variant is a number from the book table, never
// client input, so it is written into the text.
QString Where(const TBookMethod &b, const TBookMode &m)
{
    return b.VariantColumn ? QStringLiteral(" AND %1 = %2").arg(Col(b.VariantColumn)).arg(m.Variant) : QString();
}

// Shared by Read, by New after its insert and by PositionBookEntry. It selects the one entry and
// tells the provider which columns may be written back and under which key. An Id that is absent,
// or belongs to another variant, gives an empty result and no error.
void PositionRead(MethodContext &c, const TBookMethod &b, const TBookMode &m, int Id)
{
    const QString sql = QStringLiteral("SELECT Id, %1 FROM %2 WHERE Id = ?%3").arg(SelectOf(b), Col(b.Table), Where(b, m));
    // Held in a local because constData() points into it; a temporary would be gone by the time
    // the access is passed to Position below.
    const QByteArray key = KeyOf(b).toLatin1();
    ProviderAccess access = ProviderAccess::Table(Col(b.Table)).Update(StoredColumnsOf(b)).NeedKey(key.constData());
    const QHash<QString, QString> aliases = AliasesOf(b);
    // Update above names stored columns while the result set shows field names, so the provider
    // needs each pair to turn an edited field into its column.
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
        access = access.Alias(it.key(), it.value());
    c.Position(ProviderOf(b, m.Mode), sql, {Id}, access);
}

// Sets to null every column named in Columns of another table that names the entry Id.
void ClearReferences(SqlDb &db, const TBookMethod &b, int Id)
{
    if (!b.RefColumns)
        return;
    // An entry comes in two forms. "TkInfo.IdType" clears that column in that one table; a bare
    // name such as "IdMaterial" clears it in every table that has such a column. Use the dotted
    // form when the column name also occurs in tables where it refers to something else.
    for (const QString &ref : Col(b.RefColumns).split(u',')) {
        if (ref.contains(u'.')) {
            const QStringList tc = ref.split(u'.');
            db.Exec(QStringLiteral("UPDATE [%1] SET [%2] = NULL WHERE [%2] = ?").arg(tc[0], tc[1]), {Id});
            continue;
        }
        const QString &column = ref;
        QStringList tables;
        // The tables are found in the SQLite schema, so a table added later with a column of this
        // name is covered without a change here. The book's own table is left out: its column of
        // the same name is not a reference to the entry. NOCASE matches the way SQLite compares
        // identifiers.
        SqlQuery q(db, QStringLiteral("SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) p "
                                      "WHERE m.type = 'table' AND p.name = ? COLLATE NOCASE AND m.name <> ? COLLATE NOCASE"));
        q.BindAll({column, Col(b.Table)});
        while (q.Next())
            tables << q.Value(0).toString();
        // The names were gathered first, so no table is updated while the schema query is still
        // being stepped through.
        for (const QString &t : tables)
            db.Exec(QStringLiteral("UPDATE [%1] SET [%2] = NULL WHERE [%2] = ?").arg(t, column), {Id});
    }
}

// The result points into b.Modes and is good as long as the book itself; null means the book does
// not hold the mode. RunBook uses that null to go on to the next book of the method.
const TBookMode *ModeOf(const TBookMethod &b, int Mode)
{
    const auto it = std::find_if(b.Modes.cbegin(), b.Modes.cend(), [&](const TBookMode &m) { return m.Mode == Mode; });
    return it == b.Modes.cend() ? nullptr : &*it;
}

// Runs one mode of a book.
QVariant RunBookMode(MethodContext &c, const TBookMethod &b, const TBookMode &m)
{
    const int mode = m.Mode;
    // Read for every operation, though List and New make no use of it. The argument must therefore
    // exist in those modes too, which RunBook ensures with its argument count.
    const int id = c.Int(b.IdArg);
    switch (m.Op) {
    case TBookOp::List: {
        // Where() cannot be used here, since there is no condition before it to extend. For
        // "Otvet", mode 100 gives " WHERE IsIst = 1" and mode 0 gives " WHERE IsIst = 0", so one
        // table serves two separate lists.
        const QString where = b.VariantColumn ? QStringLiteral(" WHERE %1 = %2").arg(Col(b.VariantColumn)).arg(m.Variant) : QString();
        c.Position(ProviderOf(b, mode), QStringLiteral("SELECT Id, %1 FROM %2%3 ORDER BY %4").arg(SelectOf(b), Col(b.Table), where, Col(b.Order)));
        return QVariant();
    }
    case TBookOp::Read:
        PositionRead(c, b, m, id);
        return QVariant();
    case TBookOp::New: {
        // The insert names this one column and leaves the rest to the table's defaults, so any
        // other column must accept a missing value. For "Otvet" the column is FIO.
        const QString caption = StoredColumnsOf(b).first();
        // The insert and the reading of its id form one unit, so the id returned is that of the
        // row just added. A book's own NewInsert comes first and replaces both general forms; in a
        // book with a variant column it must fill that column itself, or PositionRead below will
        // not find the new row.
        const int newId = c.Db().InTransaction([&] {
            if (b.NewInsert)
                c.Db().Exec(Col(b.NewInsert));
            else if (b.VariantColumn)
                c.Db().Exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('', ?)").arg(Col(b.Table), caption, Col(b.VariantColumn)), {m.Variant});
            else
                c.Db().Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES ('')").arg(Col(b.Table), caption));
            return int(c.Db().LastInsertId());
        });
        // The new entry is selected under the same mode, hence with the same variant and provider
        // as the insert: mode 102 of "Otvet" stores IsIst = 1 and reads back with IsIst = 1.
        PositionRead(c, b, m, newId);
        return newId;
    }
    case TBookOp::Delete:
        // References are cleared before the row goes and in the same transaction, so a failure in
        // between does not leave other tables cleared with the entry still there.
        c.Db().InTransaction([&] {
            ClearReferences(c.Db(), b, id);
            c.Db().Exec(QStringLiteral("DELETE FROM %1 WHERE Id = ?%2").arg(Col(b.Table), Where(b, m)), {id});
        });
        return 0;
    // The function is called without a null test, so a book that lists a Custom mode must also
    // supply one.
    case TBookOp::Custom: return b.Custom(c, b, mode);
    }
    return QVariant();
}

// Runs the mode of the book of a method that holds it (one method may serve several books).
QVariant RunBook(MethodContext &c, const std::vector<const TBookMethod *> &Books)
{
    // The argument positions come from the first book, so books that share a method must agree on
    // them.
    const TBookMethod &first = *Books.front();
    // The count follows from the higher position: with the id at 0 and the mode at 2, as in
    // "DispOrgs", three arguments are needed.
    c.Need(std::max(first.ModeArg, first.IdArg) + 1);
    const int mode = c.Int(first.ModeArg);
    // The first book holding the mode wins, so modes must not overlap between books of one method.
    // "Schetchik" keeps them apart by tens: mode 23 is not in the first two books and is found in
    // the third, over spr_DatchikTemp.
    for (const TBookMethod *b : Books)
        if (const TBookMode *m = ModeOf(*b, mode))
            return RunBookMode(c, *b, *m);
    throw MethodError(QStringLiteral("Неизвестный режим справочника: %1").arg(mode));
}

// Serves as the select list, the list of updatable columns and the Columns of the "TeploKoef"
// book, so they cannot drift apart. No spaces after the commas: the text is split and rewritten at
// each comma.
const char *const kKoefColumns = "Caption,ZSO,NSO,GVSpar,GVSsm,GVSposl,GVSposlNSO,GVSoDros,GVSops,GVSpred,VentNV,VentVV";

// Network types: the list, a new type and a delete work in the object the session works in.
QVariant NetworkTypesMode(MethodContext &c, const TBookMethod &b, int Mode)
{
    // Reached for modes 0, 1 and 3. Mode 2 is an ordinary Read in the book table and goes through
    // PositionRead without coming here.
    const int id = c.Int(0);
    if (Mode == 0) {
        // Without an object the session may work in, the list is empty.
        int none = 0;
        // Having no session object is a normal state for a list, so the error is swallowed and 0
        // is bound as the object. Modes 1 and 3 call SessionObject again below without a catch,
        // and there the error reaches the client.
        try {
            none = c.SessionObject();
        } catch (const MethodError &) {
        }
        c.Position(Col(b.Provider),
                   QStringLiteral("SELECT n.Id, n.Caption, n.IdBase, n.InGlobal, n.cSign, n.DopInfo FROM NetworkTypes n "
                                  "JOIN ObjectNetworks o ON o.IdNetwork = n.Id WHERE o.IdObject = ? AND %1 ORDER BY n.Id")
                       .arg(c.ObjectOpenSql(QStringLiteral("o.IdObject"))),
                   {none});
        return QVariant();
    }
    // Adding or removing a network of the object needs the object editable with the book's key.
    const int object = c.SessionObject();
    // An empty text means the change is allowed; otherwise the text itself is the message shown to
    // the client. This check covers the object, which the key rule of the method's modes knows
    // nothing of.
    if (const QString refusal = rights::ObjectEditRefusal(c.Session(), object, KeyOf(b)); !refusal.isEmpty())
        throw MethodError(refusal);
    switch (Mode) {
    case 1: {
        // A new type joins the networks of the object.
        const int newId = c.Db().InTransaction([&] {
            c.Db().Exec(QStringLiteral("INSERT INTO NetworkTypes (Caption, IdBase, InGlobal) VALUES ('', 0, 0)"));
            const int n = int(c.Db().LastInsertId());
            c.Db().Exec(QStringLiteral("INSERT INTO ObjectNetworks (IdObject, IdNetwork) VALUES (?, ?)"), {object, n});
            return n;
        });
        // The result of ModeOf is used without a null test, so the book must keep its Read mode
        // under number 2.
        PositionRead(c, b, *ModeOf(b, 2), newId);
        return newId;
    }
    // Mode 3, the one Custom mode left for this branch.
    default:
        // Refused (1) while elements of the object lie on the network; else the object's link
        // goes, and the type with it when no other object has it.
        return c.Db().InTransaction([&] {
            // Only this object's elements count, because only this object's link is about to go;
            // elements of other objects on the same network do not block it.
            if (c.Db().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = ? AND IdNetwork = ?"), {object, id}).toInt() > 0)
                return 1;
            c.Db().Exec(QStringLiteral("DELETE FROM ObjectNetworks WHERE IdObject = ? AND IdNetwork = ?"), {object, id});
            // Counted after the link is deleted, so 0 means that this object was the last one.
            // With links from objects 1 and 2, a delete in object 1 leaves a count of 1 and the
            // type stays; a later delete in object 2 leaves 0 and the type goes too.
            if (c.Db().Scalar(QStringLiteral("SELECT COUNT(*) FROM ObjectNetworks WHERE IdNetwork = ?"), {id}).toInt() == 0)
                c.Db().Exec(QStringLiteral("DELETE FROM NetworkTypes WHERE Id = ?"), {id});
            return 0;
        });
    }
}

// Coefficient sets of an object: TeploKoef(IdObject, Mode, Id). Rows only of objects open to the
// role; changes need "fn_Edit" in an object the role may edit.
QVariant TeploKoefMode(MethodContext &c, const TBookMethod &, int Mode)
{
    c.Need(3);
    // The arguments stand in the order object, mode, id, which is why the book table gives 2 as
    // the id position and 1 as the mode position.
    const int object = c.Int(0);
    const int id = c.Int(2);
    // Positions on one set, for a read and after an insert. The object is part of the condition
    // next to the id, so an id paired with the wrong object finds nothing.
    const auto position = [&](int Id) {
        // The replace puts the table alias before every column: "Caption,ZSO" becomes "Caption,
        // t.ZSO", and the "t." in front of %1 covers the first.
        const QString sql = QStringLiteral("SELECT t.Id, t.%1 FROM TeploKoef t WHERE t.Id = ? AND t.IdObject = ? AND %2")
                                .arg(Col(kKoefColumns).replace(u',', QStringLiteral(", t.")), c.ObjectOpenSql(QStringLiteral("t.IdObject")));
        // The refusal does not stop a read; it only decides whether the provider may write the row
        // back or serves it read-only.
        const bool editable = rights::ObjectEditRefusal(c.Session(), object).isEmpty();
        c.Position(kSpisok, sql, {Id, object},
                   editable ? ProviderAccess::Table(QStringLiteral("TeploKoef")).Update(Col(kKoefColumns).split(u',')).CheckedByMethod()
                            : ProviderAccess::ReadOnly());
    };
    // Mode 0 has two meanings told apart by the id: 0 lists the object's sets, any other value
    // positions on that one set.
    if (Mode == 0 && id == 0) {
        c.Position(kSpisok, QStringLiteral("SELECT t.Id, t.%1 FROM TeploKoef t WHERE t.IdObject = ? AND %2 ORDER BY t.Id")
                                .arg(Col(kKoefColumns).replace(u',', QStringLiteral(", t.")), c.ObjectOpenSql(QStringLiteral("t.IdObject"))),
                   {object});
        return QVariant();
    }
    if (Mode == 0) {
        position(id);
        return QVariant();
    }
    // From here on the modes change data, so the refusal that made a read read-only now ends the
    // call.
    if (const QString refusal = rights::ObjectEditRefusal(c.Session(), object); !refusal.isEmpty())
        throw MethodError(refusal);
    if (Mode == 1) {
        const int newId = c.Db().InTransaction([&] {
            c.Db().Exec(QStringLiteral("INSERT INTO TeploKoef (IdObject, Caption) VALUES (?, '')"), {object});
            return int(c.Db().LastInsertId());
        });
        // The id argument is overwritten with the new id, so the caller gets it there as well as
        // in the returned value.
        c.Set(2, newId);
        position(newId);
        return newId;
    }
    // Mode 3. The right was checked for the object in the arguments, so the condition repeats it:
    // a set of another object is not deleted under this object's right.
    c.Db().Exec(QStringLiteral("DELETE FROM TeploKoef WHERE Id = ? AND IdObject = ?"), {id, object});
    return QVariant();
}

// Heat-exchange devices and their value rows: TeploPribor(Id, IdPribor, Caption, Tau1, Tau2, Obem, Mode).
QVariant TeploPriborMode(MethodContext &c, const TBookMethod &, int Mode)
{
    // Every mode needs the full seven arguments, even those it ignores, since the mode itself is
    // the last one.
    c.Need(7);
    const int id = c.Int(0);
    SqlDb &db = c.Db();
    // Evaluated while the arguments of Exec are built, so a blank name throws before anything is
    // stored. Trimming serves the test alone: "   " is refused, while " A " is stored with its
    // spaces.
    const auto name = [&] {
        const QString caption = c.Str(2);
        if (caption.trimmed().isEmpty())
            throw MethodError(QStringLiteral("Не задано наименование!"));
        return caption;
    };
    // Confirms that the device exists before a value row is attached to it; otherwise the row
    // would hang on an id that no device list shows.
    const auto device = [&] {
        const int pribor = c.Int(1);
        if (db.Scalar(QStringLiteral("SELECT COUNT(*) FROM TeploPribor WHERE Id = ?"), {pribor}).toInt() == 0)
            throw MethodError(QStringLiteral("Теплообменный прибор %1 не найден").arg(pribor));
        return pribor;
    };
    // Modes 1 to 5 work on the devices and 11 to 15 on their value rows. The Id argument means a
    // device in the first group and a value row in the second, where IdPribor names the device.
    switch (Mode) {
    case 1: c.Position(kSpisok, QStringLiteral("SELECT Id, Cap FROM TeploPribor ORDER BY Cap, Id")); return QVariant();
    case 2: c.Position(kSpisok, QStringLiteral("SELECT Id, Cap FROM TeploPribor WHERE Id = ?"), {id}); return QVariant();
    case 3: db.Exec(QStringLiteral("INSERT INTO TeploPribor (Cap) VALUES (?)"), {name()}); return int(db.LastInsertId());
    case 4: db.Exec(QStringLiteral("UPDATE TeploPribor SET Cap = ? WHERE Id = ?"), {name(), id}); return id;
    case 5:
        // The value rows go first and in one transaction with their device, so a failure cannot
        // leave rows without a device or a device stripped of its values.
        db.InTransaction([&] {
            db.Exec(QStringLiteral("DELETE FROM TeploPriborValues WHERE IdPribor = ?"), {id});
            db.Exec(QStringLiteral("DELETE FROM TeploPribor WHERE Id = ?"), {id});
        });
        return 0;
    case 11:
        c.Position(kSpisok, QStringLiteral("SELECT Id, Tau1, Tau2, Obem FROM TeploPriborValues WHERE IdPribor = ? ORDER BY Id"), {c.Int(1)});
        return QVariant();
    case 13: {
        const int pribor = device();
        db.Exec(QStringLiteral("INSERT INTO TeploPriborValues (IdPribor, Tau1, Tau2, Obem) VALUES (?, ?, ?, ?)"),
                {pribor, c.Float(3), c.Float(4), c.Float(5)});
        return int(db.LastInsertId());
    }
    // The row must belong to the device named in IdPribor; with a mismatched pair nothing is
    // changed.
    case 14:
        db.Exec(QStringLiteral("UPDATE TeploPriborValues SET Tau1 = ?, Tau2 = ?, Obem = ? WHERE Id = ? AND IdPribor = ?"),
                {c.Float(3), c.Float(4), c.Float(5), id, c.Int(1)});
        return id;
    // Mode 15, with the same pairing of row and device as in 14.
    default:
        db.Exec(QStringLiteral("DELETE FROM TeploPriborValues WHERE Id = ? AND IdPribor = ?"), {id, c.Int(1)});
        return 0;
    }
}

const std::vector<TBookMethod> &Books()
{
    using O = TBookOp;
    // A row reads: method, table, key, provider, position of the id argument, position of the mode
    // argument, columns, order, variant column, reference columns, modes, custom function. A mode
    // reads: number, operation, variant, kind of write. The vector is static because registered
    // methods keep pointers to its elements for as long as they can be called; it must not be
    // rebuilt or grown after registration.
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
         [](MethodContext &c, const TBookMethod &, int) {
             // Mode 6 is the book's one Custom mode, so the mode number is not looked at. It lists
             // another table than the book's own, and with no update access.
             c.Position(kSpisok, QStringLiteral("SELECT Id, Cap FROM spr_NaznTypes ORDER BY Id"));
             return QVariant();
         }},
        {"Isolations", "Isolations", "Spravochnik_Isolation", "dspSpisok", 0, 1, "Cap,Koef,K_325,Prim", "Cap, Id", nullptr,
         nullptr, {{0, O::List}, {101, O::Read}, {102, O::New}, {104, O::Delete}}, nullptr},
        {"DispOrgs", "DispOrgs", "Spravochnik_DispOrgs", "dspSpisok", 0, 2,
         "Caption,FIO,Status,GPhones,MPhones,Faxes,Mailes,Sposob,IsAlways", "Caption, Id", nullptr, nullptr,
         {{0, O::List}, {2, O::New}, {1, O::Read}, {4, O::Delete}, {10, O::Custom}, {11, O::Custom, 0, kEdits}, {13, O::Custom, 0, kEdits}},
         [](MethodContext &c, const TBookMethod &, int mode) -> QVariant {
             // The mode is argument 2 here, because argument 1 holds the address that the link
             // modes work with.
             const int id = c.Int(0), address = c.Int(1);
             switch (mode) {
             case 10:
                 c.Position(kSpisok, QStringLiteral("SELECT d.Id, d.Caption, d.FIO, d.Status, d.GPhones, d.MPhones, d.Faxes, d.Mailes, "
                                                    "d.Sposob, d.IsAlways FROM DispOrgs d JOIN DispOrgAddresses a ON a.IdDispOrg = d.Id "
                                                    "WHERE a.IdAddress = ? ORDER BY d.Caption, d.Id"),
                            {address});
                 return QVariant();
             case 11:
                 // The row is selected from DispOrgs instead of being given as values, so an
                 // unknown contact id inserts nothing and no link to a missing contact arises. OR
                 // IGNORE passes over a pair that a uniqueness constraint already holds. The
                 // address is bound first because its placeholder stands first.
                 c.Db().Exec(QStringLiteral("INSERT OR IGNORE INTO DispOrgAddresses (IdDispOrg, IdAddress) "
                                            "SELECT Id, ? FROM DispOrgs WHERE Id = ?"),
                             {address, id});
                 return QVariant();
             default:
                 // Mode 13 removes the link alone; the contact and its links to other addresses
                 // stay.
                 c.Db().Exec(QStringLiteral("DELETE FROM DispOrgAddresses WHERE IdDispOrg = ? AND IdAddress = ?"), {id, address});
                 return QVariant();
             }
         }},
        {"ArmSwitchReasons", "ArmSwitchReasons", "Spravochnik_ArmSwitchesReasons", "dspDop", 0, 1, "Caption,DopInfo",
         "Caption, Id", nullptr, nullptr, {{0, O::List}, {1, O::New}, {2, O::Read}, {3, O::Custom, 0, kDeletes}},
         [](MethodContext &c, const TBookMethod &, int) -> QVariant {
             // A reason the switching journal names stays: the answer 1 says so.
             const int id = c.Int(0);
             // Not a plain Delete operation, because that one clears references and cannot refuse.
             // The count and the delete share a transaction so that the answer fits what was done:
             // 1 leaves the reason in place, 0 means the delete has run.
             return c.Db().InTransaction([&] {
                 if (c.Db().Scalar(QStringLiteral("SELECT COUNT(*) FROM ArmSwitchJournal WHERE IdReason = ?"), {id}).toInt() > 0)
                     return 1;
                 c.Db().Exec(QStringLiteral("DELETE FROM ArmSwitchReasons WHERE Id = ?"), {id});
                 return 0;
             });
         }},
        // Metering devices: one method, the mode's tens digit the kind.
        {"Schetchik", "Schetchiki", "Spravochnik_Schet", "dspSpisok", 0, 1,
         "Marka,Tip,PoverochInterval,TipPreobr,DiamMin,DiamMax,Gmin,Gmax,DlinaDo,DlinaPosle,Pmax,Tmin,Tmax,Poteri,DopInfo", "Marka, Id",
         nullptr, nullptr, {{1, O::List}, {3, O::Read}, {2, O::New}, {4, O::Delete}}, nullptr},
        {"Schetchik", "spr_DatchikCalcs", "Spravochnik_DatchikCalcs", "dspSpisok", 0, 1,
         "Marka,md_Presure,md_Rashod,md_Temp,md_DeltaTemp,md_Volume,md_Time,d_Rashod_O,d_Rashod_N,d_Temper_A,d_DeltaTemp_A,"
         "d_QM_O,d_Temper_O,d_Volume_O,d_Time_O,YearsWork,YearsGarant,Hours,Ekspl,MechParams,ElectroParams,DataOutput,Design,OutSign",
         "Marka, Id", nullptr, nullptr, {{10, O::List}, {13, O::Read}, {12, O::New}, {14, O::Delete}}, nullptr},
        {"Schetchik", "spr_DatchikTemp", "Spravochnik_DatchikTemper", "dspSpisok", 0, 1,
         "Marka,Class,Inert,OutSign,Defense,U,Power,MeasDelta,MeasRange,Poverka,Hours,YearsGarant,YearsWork", "Marka, Id", nullptr,
         nullptr, {{20, O::List}, {23, O::Read}, {22, O::New}, {24, O::Delete}}, nullptr},
        {"Schetchik", "spr_DatchikRashod", "Spravochnik_DatchikRashod", "dspSpisok", 0, 1,
         "Marka,Class,NDiam,Qv,MaxPres,PipesLen,MinTemp,MaxTemp,Defense,U,Power,MeasDelta,Poverka,Hours,YearsGarant,YearsWork",
         "Marka, Id", nullptr, nullptr, {{30, O::List}, {33, O::Read}, {32, O::New}, {34, O::Delete}}, nullptr},
        {"Schetchik", "spr_DatchikPresure", "Spravochnik_DatchikPresure", "dspSpisok", 0, 1,
         "Marka,Class,MinTemp,MaxTemp,OutSign,MeasRange,Defense,U,Power,MeasDelta,Poverka,Hours,YearsGarant,YearsWork", "Marka, Id",
         nullptr, nullptr, {{40, O::List}, {43, O::Read}, {42, O::New}, {44, O::Delete}}, nullptr},
        {"NetWorkTypes", "NetworkTypes", "Spravochnik_Networks", "dspDop", 0, 1, "Caption,IdBase,cSign,InGlobal,DopInfo", "Id", nullptr,
         nullptr, {{0, O::Custom}, {1, O::Custom, 0, kEdits}, {2, O::Read}, {3, O::Custom, 0, kDeletes}}, NetworkTypesMode},
        {"TKTypes", "TKTypes", "Spravochnik_TKTypes", "dspDop", 0, 1, "Caption", "Caption, Id", nullptr, "TkInfo.IdType",
         {{0, O::List}, {1, O::New}, {2, O::Read}, {3, O::Delete}}, nullptr},
        {"Vodopodogrev", "Vodopodogrev", "Spravochnik_Vodopodogrev", "dspDop", 0, 1,
         "Caption,Tip,DiamS,Diam,Massa,Hmax,Hr,Tmin,Tmax,S,Q,G,DopInfo", "Caption, Id", nullptr, nullptr,
         {{1, O::List}, {2, O::New}, {3, O::Read}, {5, O::Delete}}, nullptr},
        {"Toplivo", "Toplivo", "Spravochnik_Toplivo", "dspDop", 0, 1,
         "Caption,Tip,Qr,Tk_sliv,T_hran,R_teplo,R_holod,Plot,Qmr,Qmp_par,Qmp_meh,Qmp_voz,DopInfo", "Caption, Id", nullptr, "IdToplivo",
         {{1, O::List}, {2, O::New}, {3, O::Read}, {5, O::Delete}}, nullptr},
        {"TeploKoef", "TeploKoef", nullptr, "dspSpisok", 2, 1, kKoefColumns, "Id", nullptr, nullptr,
         {{0, O::Custom}, {1, O::Custom, 0, kEdits}, {3, O::Custom, 0, kDeletes}}, TeploKoefMode, 0},
        {"TeploPribor", "TeploPribor", "Spravochnik_TeploPribor", "dspSpisok", 0, 6, "Cap", "Cap, Id", nullptr, nullptr,
         {{1, O::Custom}, {2, O::Custom}, {3, O::Custom, 0, kEdits}, {4, O::Custom, 0, kEdits}, {5, O::Custom, 0, kDeletes}, {11, O::Custom},
          {13, O::Custom, 0, kEdits}, {14, O::Custom, 0, kEdits}, {15, O::Custom, 0, kDeletes}},
         TeploPriborMode},
    };
    return books;
}
} // namespace

// Builds one registered method per method name, with one access rule per mode. The registered
// functions keep pointers to the elements of Books, so the caller's vector must outlive the
// registry and must not be resized afterwards.
void RegisterBookTable(MethodRegistry &r, const std::vector<TBookMethod> &Books)
{
    // Books sharing a method (the meters and sensors) are told apart by their modes.
    QStringList order;
    // The hash has no fixed order, so the separate list keeps the methods in the order in which
    // the table first names them.
    QHash<QString, std::vector<const TBookMethod *>> byMethod;
    for (const TBookMethod &b : Books) {
        const QString method = Col(b.Method);
        if (!byMethod.contains(method))
            order << method;
        byMethod[method].push_back(&b);
    }
    for (const QString &method : order) {
        const std::vector<const TBookMethod *> books = byMethod.value(method);
        std::vector<MethodRule::Mode> rules;
        for (const TBookMethod *b : books) {
            const QByteArray key = KeyOf(*b).toLatin1();
            for (const TBookMode &m : b->Modes) {
                // New and Delete count as writes by their nature, a Custom mode only by its Writes
                // mark. A custom mode that changes data must therefore carry kEdits or kDeletes in
                // the table, or it is registered as open to any logged-in user.
                const bool writes = m.Op == TBookOp::New || m.Op == TBookOp::Delete || m.Writes != kReads;
                if (!writes) {
                    rules.push_back({m.Mode, MethodAccess::LoggedIn()});
                    continue;
                }
                // The address links of the contacts are a card's change.
                if (m.Op == TBookOp::Custom && QLatin1String(b->Method) == QLatin1String("DispOrgs")) {
                    // Modes 11 and 13 of the contacts ask for "fn_Edit" at Edit level instead of
                    // the book's own key; mode 10 is a read and has been handled above.
                    rules.push_back({m.Mode, MethodAccess::Key("fn_Edit", AccLevel::Edit)});
                    continue;
                }
                // Deleting asks for the Delete level and other writes for Edit. A custom delete
                // such as mode 3 of "ArmSwitchReasons" gets there through its kDeletes mark.
                const bool deletes = m.Op == TBookOp::Delete || m.Writes == kDeletes;
                const AccLevel level = deletes ? AccLevel::Delete : AccLevel::Edit;
                // ObjectArg is the position of an argument that names an object; a negative value
                // means there is none. "TeploKoef" has 0, so its writes are ruled by the object in
                // argument 0 together with the key.
                rules.push_back({m.Mode, b->ObjectArg >= 0 ? MethodAccess::OtherObject(b->ObjectArg).AndKey(key.constData(), level)
                                                           : MethodAccess::Key(key.constData(), level)});
            }
        }
        // The function captures its own copy of the pointer list, since the local one ends with
        // this pass of the loop. The mode position is taken from the first book, as in RunBook.
        r.Add(method, MethodRule::PerMode(books.front()->ModeArg, rules), [books](MethodContext &c) { return RunBook(c, books); });
    }
}

void RegisterRefBookMethods(MethodRegistry &r)
{
    // Books() returns a static vector, which meets the lifetime that the registered functions
    // depend on.
    RegisterBookTable(r, Books());
}

// Lets other code position on an entry of a book by a mode it names itself. The mode supplies the
// variant and the provider, not the operation: for "Otvet", 100 and 101 both lead to an entry with
// IsIst = 1.
void PositionBookEntry(MethodContext &c, const TBookMethod &b, int Mode, int Id)
{
    const TBookMode *m = ModeOf(b, Mode);
    if (!m)
        throw MethodError(QStringLiteral("Неизвестный режим справочника: %1").arg(Mode));
    PositionRead(c, b, *m, Id);
}

// Like RunBook, but for one given book and with the mode passed in instead of read from the
// arguments. The id is still read from the book's id position in the call, so the arguments must
// be laid out accordingly. The rules made by RegisterBookTable are not consulted here; the
// caller's own method has to carry the access check.
QVariant RunBookOp(MethodContext &c, const TBookMethod &b, int Mode)
{
    const TBookMode *m = ModeOf(b, Mode);
    if (!m)
        throw MethodError(QStringLiteral("Неизвестный режим справочника: %1").arg(Mode));
    return RunBookMode(c, b, *m);
}

// Expects a database where these tables are created but the devices are still empty: the inserts
// do not look for existing rows, and the value rows at the end count on fixed device ids.
void SeedDemoRefBooks(SqlDb &db)
{
    // The first two persons have IsIst = 0 and show up in list mode 0, the last two have 1 and
    // show up in mode 100.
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
    // Gives a type to entries already in the table whose Tip is still 0: 'Жилой дом' gets 1 and
    // the others 2. It runs before the insert below, whose rows bring their own types.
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
    // Phones and faxes are stored as quoted numbers joined by semicolons, while mail addresses are
    // joined the same way without quotes.
    db.Exec(QStringLiteral("INSERT INTO DispOrgs (Caption, FIO, Status, GPhones, MPhones, Faxes, Mailes, Sposob, IsAlways) VALUES "
                           "('Администрация г. Велмор', 'Егоров А. П.', 'Заместитель главы', '\"8 (4822) 10-20-30\";\"8 (4822) 10-20-31\"', "
                           "'\"8 900 111 22 33\"', '\"8 (4822) 10-20-39\"', 'egorov@velmor.ru', 0, 1), "
                           "('Управляющая компания «Уют»', 'Лебедева Н. С.', 'Диспетчер', '\"8 (4822) 40-50-60\"', "
                           "'\"8 900 222 33 44\";\"8 900 222 33 45\"', '', 'uyut@velmor.ru;disp@uyut.ru', 4, 0)"));
    db.Exec(QStringLiteral("INSERT INTO ArmSwitchReasons (Caption, DopInfo) VALUES ('Плановый ремонт', ''), "
                           "('Аварийное отключение', 'Порыв трубопровода'), ('Гидравлические испытания', '')"));
    // Diameters, flows, lengths and pressure are given as text, with a decimal comma as in '0,16',
    // while the interval and the temperatures are plain numbers.
    db.Exec(QStringLiteral("INSERT INTO Schetchiki (Marka, Tip, PoverochInterval, TipPreobr, DiamMin, DiamMax, Gmin, Gmax, DlinaDo, "
                           "DlinaPosle, Pmax, Tmin, Tmax, Poteri, DopInfo) VALUES "
                           "('ВКТ-7', 'Теплосчетчик', 4, 'Электромагнитный', '25', '100', '0,16', '160', '5', '3', '1,6 МПа', 5, 150, '25', ''), "
                           "('СПТ-943', 'Теплосчетчик', 4, 'Вихревой', '32', '300', '0,5', '1000', '10', '5', '2,5 МПа', 0, 150, '20', 'Узел котельной')"));
    db.Exec(QStringLiteral("INSERT INTO spr_DatchikCalcs (Marka, md_Temp, d_Rashod_O, d_Temper_A, YearsWork, YearsGarant, Hours, Ekspl) VALUES "
                           "('ВКТ-7 вычислитель', '0…150 °С', 0.1, 0.1, 12, 4, 75000, 'от +5 до +50 °С'), "
                           "('СПТ-943.1', '-50…175 °С', 0.01, 0.1, 12, 5, 80000, 'от -10 до +50 °С')"));
    db.Exec(QStringLiteral("INSERT INTO spr_DatchikTemp (Marka, Class, Inert, Defense, U, Power, MeasRange, Poverka, YearsWork) VALUES "
                           "('КТПТР-01', 'A', 8, 'IP65', 0, 0, '0…180 °С', 4, 12), ('ТПТ-1', 'B', 10, 'IP54', 0, 0, '-50…200 °С', 4, 10)"));
    db.Exec(QStringLiteral("INSERT INTO spr_DatchikRashod (Marka, Class, NDiam, Qv, MaxPres, PipesLen, MinTemp, MaxTemp, Defense, U, Power, Poverka) VALUES "
                           "('ПРЭМ-50', '1', 50, 72, 1.6, '3 Ду / 1 Ду', 1, 150, 'IP65', 24, 4, 4), "
                           "('ВЗЛЕТ ЭР', '1', 80, 180, 2.5, '5 Ду / 3 Ду', 0, 150, 'IP67', 24, 6, 4)"));
    db.Exec(QStringLiteral("INSERT INTO spr_DatchikPresure (Marka, Class, MinTemp, MaxTemp, MeasRange, Defense, U, Power, Poverka) VALUES "
                           "('СДВ-И', '0,5', -40, 80, '0…1,6 МПа', 'IP65', 24, 0.8, 2), ('КРТ-5', '0,5', -30, 100, '0…2,5 МПа', 'IP65', 24, 0.5, 3)"));
    db.Exec(QStringLiteral("INSERT INTO TKTypes (Caption) VALUES ('Камера сборная железобетонная'), ('Камера монолитная'), ('Колодец')"));
    db.Exec(QStringLiteral("INSERT INTO Vodopodogrev (Caption, Tip, DiamS, Diam, Massa, Hmax, Hr, Tmin, Tmax, S, Q, G, DopInfo) VALUES "
                           "('Пластинчатый НН №04', 0, 50, 0, 85, 16, 10, 5, 150, 4.2, 0.35, 12, ''), "
                           "('ПВ-10 кожухотрубный', 1, 76, 2, 240, 10, 10, 5, 150, 6.1, 0.5, 18, 'Секционный')"));
    // Values that a fuel does not have are NULL and not 0, so an absent figure differs from a real
    // zero.
    db.Exec(QStringLiteral("INSERT INTO Toplivo (Caption, Tip, Qr, Tk_sliv, T_hran, R_teplo, R_holod, Plot, Qmr, Qmp_par, Qmp_meh, Qmp_voz) VALUES "
                           "('Мазут М-100', 0, 9500, 60, 80, 3, 6, 980, 0.3, 35, 25, 20), "
                           "('Уголь каменный', 1, 5500, NULL, NULL, NULL, NULL, 850, NULL, NULL, NULL, NULL), "
                           "('Газ природный', 2, 8000, NULL, NULL, NULL, NULL, 0.73, NULL, NULL, NULL, NULL)"));
    db.Exec(QStringLiteral("INSERT INTO TeploKoef (IdObject, Caption, ZSO, NSO, GVSpar, GVSsm, GVSposl, GVSposlNSO, GVSoDros, GVSops, GVSpred, "
                           "VentNV, VentVV) VALUES (1, 'Зимний режим', 1.1, 1.05, 0.9, 0.95, 0.95, 0.9, 1.2, 1.15, 1, 0.8, 0.85)"));
    db.Exec(QStringLiteral("INSERT INTO TeploPribor (Cap) VALUES ('Радиатор чугунный МС-140'), ('Конвектор КСК-20')"));
    // The device ids 1 and 2 are those the insert above receives in an empty table, so the two
    // statements must stay in this order: three rows belong to the first device and two to the
    // second.
    db.Exec(QStringLiteral("INSERT INTO TeploPriborValues (IdPribor, Tau1, Tau2, Obem) VALUES "
                           "(1, 95, 70, 10), (1, 105, 70, 9.5), (1, 150, 70, 8.2), (2, 95, 70, 2.5), (2, 130, 70, 2.1)"));
}
