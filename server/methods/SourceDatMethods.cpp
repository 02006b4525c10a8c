// The input-data tables of point elements: SourceDat reads the rows of a table type in a contour
// or in the part of the network a source reaches, and positions one stored record for the save
// of one cell. What a save may change is the server's own table InputFields
// (schema/350_input_tables.sql); the client's field description only names an entry of it.
#include "Access.h"
#include "Edges.h"
#include "InputTables.h"
#include "MethodRegistry.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <cmath>

namespace {

struct TInputField
{
    QString cat, field, stored, acc, capField, capTable, capColumn;
    bool parent = false;
    bool asText = false;
    // The column as the query reads it (a text kept in a number column as text).
    QString Read(const QString &alias) const
    {
        const QString c = alias.isEmpty() ? field : alias + QLatin1Char('.') + field;
        return asText ? QStringLiteral("CAST(%1 AS TEXT)").arg(c) : c;
    }
};

struct TInputTable
{
    QString tips, rowTable, rowParent;
};

bool ReadInputTable(SqlDb &db, int code, TInputTable &t)
{
    SqlQuery q(db, QStringLiteral("SELECT Tips, RowTable, RowParent FROM InputTables WHERE TableType = ?"));
    q.BindAll({code});
    if (!q.Next())
        return false;
    t = {q.Value(0).toString(), q.Value(1).toString(), q.Value(2).toString()};
    return true;
}

QVector<TInputField> ReadInputFields(SqlDb &db, int code)
{
    QVector<TInputField> out;
    SqlQuery q(db, QStringLiteral("SELECT CatTable, Field, StoredTable, AccKey, IsParent, CapField, CapTable, CapColumn, AsText "
                                  "FROM InputFields WHERE TableType = ? ORDER BY rowid"));
    q.BindAll({code});
    while (q.Next()) {
        TInputField f;
        f.cat = q.Value(0).toString();
        f.field = q.Value(1).toString();
        f.stored = q.Value(2).toString();
        f.acc = q.Value(3).toString();
        f.parent = q.Value(4).toInt() != 0;
        f.capField = q.Value(5).toString();
        f.capTable = q.Value(6).toString();
        f.capColumn = q.Value(7).toString();
        f.asText = q.Value(8).toInt() != 0;
        out << f;
    }
    return out;
}

// The type codes as a list of integers for an IN (...) of the query (they are the server's own).
QString TipList(const QString &tips)
{
    QStringList out;
    for (const QString &t : tips.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << QString::number(t.trimmed().toInt());
    return out.isEmpty() ? QStringLiteral("-1") : out.join(QLatin1Char(','));
}

// SourceDat mode 1: the rows of the table type, one per element (or per record of the row
// table), with ParId, Id, IdKontur, ElTip and every field (and link caption) of the type.
void PositionInputRows(MethodContext &c)
{
    const int network = c.Int(0), area = c.Int(1), areaKind = c.Int(2), code = c.Int(3);
    const QString period = c.Str(5);
    const int object = c.SessionObject();
    TInputTable t;
    QString sql;
    QVariantList params;
    if (!ReadInputTable(c.Db(), code, t)) {
        // a type without rows here: an empty list of the usual fields
        c.Position(QStringLiteral("dspLoadSchem"),
                   QStringLiteral("SELECT 0 AS ParId, 0 AS Id, 0 AS IdKontur, 0 AS ElTip WHERE 0"));
        return;
    }
    const QString rowId = t.rowTable.isEmpty() ? QStringLiteral("s.Id") : QStringLiteral("r.Id");
    QStringList columns{QStringLiteral("s.Id AS ParId"), rowId + QStringLiteral(" AS Id"), QStringLiteral("s.IdKontur AS IdKontur"),
                        QStringLiteral("s.Tip AS ElTip")};
    QMap<QString, QString> aliases; // stored table and parent flag -> alias
    QStringList joins;
    for (const TInputField &f : ReadInputFields(c.Db(), code)) {
        QString alias;
        if (f.stored.compare(QLatin1String("Schem"), Qt::CaseInsensitive) == 0 && (f.parent || t.rowTable.isEmpty()))
            alias = QStringLiteral("s");
        else if (!t.rowTable.isEmpty() && !f.parent && f.stored.compare(t.rowTable, Qt::CaseInsensitive) == 0)
            alias = QStringLiteral("r");
        else {
            const QString key = f.stored.toLower() + (f.parent ? QStringLiteral("#p") : QString());
            alias = aliases.value(key);
            if (alias.isEmpty()) {
                alias = QStringLiteral("j%1").arg(aliases.size());
                aliases.insert(key, alias);
                joins << QStringLiteral("LEFT JOIN %1 %2 ON %2.IdObject = s.IdObject AND %2.Id = %3")
                             .arg(f.stored, alias, f.parent ? QStringLiteral("s.Id") : rowId);
            }
        }
        columns << QStringLiteral("%1 AS %2").arg(f.Read(alias), f.field);
        if (!f.capField.isEmpty())
            columns << QStringLiteral("(SELECT %1 FROM %2 WHERE Id = %3.%4) AS %5").arg(f.capColumn, f.capTable, alias, f.field, f.capField);
    }
    sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM Schem s ");
    if (!t.rowTable.isEmpty())
        sql += QStringLiteral("JOIN %1 r ON r.IdObject = s.IdObject AND r.%2 = s.Id ").arg(t.rowTable, t.rowParent);
    sql += joins.join(QLatin1Char(' '));
    sql += QStringLiteral(" WHERE s.IdObject = ? AND s.Tip IN (%1) AND %2").arg(TipList(t.tips), c.ObjectOpenSql(QStringLiteral("s.IdObject")));
    params << object;
    if (!period.isEmpty()) {
        sql += QStringLiteral(" AND (s.DateB IS NULL OR substr(s.DateB, 1, 10) <= ?) AND (s.DateE IS NULL OR substr(s.DateE, 1, 10) >= ?)");
        params << period << period;
    }
    if (areaKind == 1) {
        // the part of the network the walk reaches from the source
        QJsonArray ids;
        for (int id : NetFromNode(c.Db(), object, network, area, 0))
            ids.append(id);
        sql += QStringLiteral(" AND s.Id IN (SELECT value FROM json_each(?))");
        params << QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact));
    } else {
        // a contour the role cannot open gives no rows
        sql += QStringLiteral(" AND s.IdKontur = ?");
        params << (rights::KonturOpen(c.Session(), area) ? area : -1);
    }
    sql += QStringLiteral(" ORDER BY s.Cod, s.Id, ") + rowId;
    c.Position(QStringLiteral("dspLoadSchem"), sql, params);
}

// SourceDat mode 2: the stored record of one cell of a row, writable in that column and its
// binds only, for a role whose key gives edit rights inside the row's contour.
void PositionInputSave(MethodContext &c)
{
    const int object = c.SessionObject();
    if (c.Int(0) != object)
        throw MethodError(QStringLiteral("Исходные данные сохраняются только в открытом объекте"));
    const int parId = c.Int(1), elemId = c.Int(2), code = c.Int(3);
    const QJsonObject d = ClientJson(c.Str(5)).object();
    TInputTable t;
    if (!ReadInputTable(c.Db(), code, t))
        throw MethodError(QStringLiteral("Таблица исходных данных %1 не сохраняется").arg(code));
    const QVector<TInputField> fields = ReadInputFields(c.Db(), code);
    const auto find = [&](const QString &cat, const QString &field) -> const TInputField * {
        for (const TInputField &f : fields)
            if (f.field == field && (cat.isNull() || f.cat.compare(cat, Qt::CaseInsensitive) == 0))
                return &f;
        return nullptr;
    };
    const TInputField *f = find(d.value(QStringLiteral("Table")).toString(), d.value(QStringLiteral("Field")).toString());
    if (!f || f->acc == QLatin1String("read"))
        throw MethodError(QStringLiteral("Поле \"%1\" таблицы исходных данных не может быть изменено")
                              .arg(d.value(QStringLiteral("Field")).toString()));
    QStringList update{f->field};
    QStringList selected{f->Read(QString()) + QStringLiteral(" AS ") + f->field};
    for (const QJsonValue &b : d.value(QStringLiteral("Binds")).toArray()) {
        const TInputField *bf = find(QString(), b.toObject().value(QStringLiteral("Field")).toString());
        // a bind is changed with its column: the same stored record
        if (!bf || bf->acc == QLatin1String("read") || bf->stored.compare(f->stored, Qt::CaseInsensitive) != 0 || bf->parent != f->parent)
            throw MethodError(QStringLiteral("Связанное поле таблицы исходных данных не может быть изменено"));
        if (!update.contains(bf->field)) {
            update << bf->field;
            selected << bf->Read(QString()) + QStringLiteral(" AS ") + bf->field;
        }
    }
    // the row: an element of the table type's kinds in this object, and its record
    const QVariant kontur = c.Db().Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip IN (%1)").arg(TipList(t.tips)),
                                          {object, parId});
    if (!kontur.isValid())
        throw MethodError(QStringLiteral("Элемент таблицы исходных данных не найден"));
    int key = parId;
    if (!t.rowTable.isEmpty()) {
        if (!c.Db().Scalar(QStringLiteral("SELECT 1 FROM %1 WHERE IdObject = ? AND Id = ? AND %2 = ?").arg(t.rowTable, t.rowParent),
                           {object, elemId, parId}).isValid())
            throw MethodError(QStringLiteral("Запись таблицы исходных данных не найдена"));
        if (!f->parent)
            key = elemId;
    }
    if (rights::KeyLevel(c.Session(), f->acc, kontur.toInt()) < 2)
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права на изменение этого значения"));
    if (f->stored.compare(QLatin1String("Schem"), Qt::CaseInsensitive) != 0)
        c.Db().Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (IdObject, Id) VALUES (?, ?)").arg(f->stored), {object, key});
    c.Position(QStringLiteral("dspPotrInfo"),
               QStringLiteral("SELECT IdObject, Id, %1 FROM %2 WHERE IdObject = ? AND Id = ?").arg(selected.join(QStringLiteral(", ")), f->stored),
               {object, key},
               ProviderAccess::Table(f->stored)
                   .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                   .Update(update)
                   .NeedKey(f->acc.toLatin1().constData(), kontur.toInt()));
}

} // namespace

void RegisterSourceDatMethods(MethodRegistry &r)
{
    // SourceDat(Network | IdObject, Area | ParId, AreaKind | ElemId, TableType, Mode, Period | Field, Base)
    r.Add(QStringLiteral("SourceDat"),
          MethodRule::PerMode(4, {{1, MethodAccess::LoggedIn()}, {2, MethodAccess::Object(0)}}),
          [](MethodContext &c) {
              c.Need(7);
              if (c.Int(4) == 1)
                  PositionInputRows(c);
              else
                  PositionInputSave(c);
              return QVariant();
          });
}

void SeedDemoInputTables(SqlDb &db, int idObject)
{
    // chambers: sizes, a type and a material; the last valve shut on its return line (the water
    // calculations read the supply line only)
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO TkInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 3"), {idObject});
    db.Exec(QStringLiteral("UPDATE TkInfo SET Dlina = COALESCE(Dlina, 2.5), Shirina = COALESCE(Shirina, 2), Visota = COALESCE(Visota, 1.8), "
                           "KolLukov = COALESCE(KolLukov, 2), Drenazh = COALESCE(Drenazh, 2), DataRem = COALESCE(DataRem, '2019-06-15T00:00:00.000') "
                           "WHERE IdObject = ?"),
            {idObject});
    db.Exec(QStringLiteral("UPDATE Schem SET Geo = COALESCE(Geo, 140 + Id % 7) WHERE IdObject = ? AND Tip IN (3, 4, 11, 12, 13, 14, 15, 17, 73, 101, 103)"),
            {idObject});
    db.Exec(QStringLiteral("UPDATE Zadvizhki SET CapP = COALESCE(CapP, 'З-' || Id), DiamP = COALESCE(DiamP, 150), DiamO = COALESCE(DiamO, 150), "
                           "PrisoedP = COALESCE(PrisoedP, 1), PrisoedO = COALESCE(PrisoedO, 1) WHERE IdObject = ?"),
            {idObject});
    db.Exec(QStringLiteral("UPDATE Zadvizhki SET StepO = 0 WHERE IdObject = ? AND Id = (SELECT MAX(Id) FROM Zadvizhki WHERE IdObject = ?)"),
            {idObject, idObject});
    // a meter's instruments: a flow meter with its diameter and resistance, a pressure gauge
    SqlQuery q(db, QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ? AND Tip = 14 ORDER BY Id"));
    q.BindAll({idObject});
    QVector<int> meters;
    while (q.Next())
        meters << q.Value(0).toInt();
    int next = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) FROM SchetchikPribors WHERE IdObject = ?"), {idObject}).toInt();
    for (int m : meters) {
        db.Exec(QStringLiteral("INSERT INTO SchetchikPribors (IdObject, Id, IdSchet, Tip, IsPod, Diam, Sopr, DataVvoda) "
                               "VALUES (?, ?, ?, 0, 1, 100, ?, '2020-03-01T00:00:00.000')"),
                {idObject, ++next, m, 0.15 / std::pow(1.14 + 2 * std::log10(100.0), 2) / 156.86 / 975 / 975 / std::pow(0.1, 5)});
        db.Exec(QStringLiteral("INSERT INTO SchetchikPribors (IdObject, Id, IdSchet, Tip, IsPod) VALUES (?, ?, ?, 1, 0)"), {idObject, ++next, m});
    }
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO RegulInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 11"), {idObject});
    db.Exec(QStringLiteral("UPDATE RegulInfo SET FixNaporP = COALESCE(FixNaporP, 60), FixNaporO = COALESCE(FixNaporO, 25), DiamP = COALESCE(DiamP, 100), "
                           "DiamO = COALESCE(DiamO, 100) WHERE IdObject = ?"),
            {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO ShaibaTable (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 12"), {idObject});
    db.Exec(QStringLiteral("UPDATE ShaibaTable SET DiamSh = COALESCE(DiamSh, 12.5), IsNaladka = COALESCE(IsNaladka, 1), PlaceSetup = COALESCE(PlaceSetup, 0) "
                           "WHERE IdObject = ?"),
            {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO PeremTable (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 13"), {idObject});
    db.Exec(QStringLiteral("UPDATE PeremTable SET InWork = COALESCE(InWork, 1), Diam = COALESCE(Diam, 80), Dlina = COALESCE(Dlina, 3) WHERE IdObject = ?"),
            {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO RegulDHInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 17"), {idObject});
    db.Exec(QStringLiteral("UPDATE RegulDHInfo SET Place = COALESCE(Place, 0), Perepad = COALESCE(Perepad, 15), Diam = COALESCE(Diam, 80) WHERE IdObject = ?"),
            {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO PNSTable (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 73"), {idObject});
    db.Exec(QStringLiteral("UPDATE PNSTable SET Napor = COALESCE(Napor, 30), Kol = COALESCE(Kol, 2), Mesto = COALESCE(Mesto, 0), Schem = COALESCE(Schem, 0) "
                           "WHERE IdObject = ?"),
            {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO WellsSource (IdObject, Id, MinNapor, Rashod, Mode) SELECT IdObject, Id, 10, 36, 0 FROM Schem "
                           "WHERE IdObject = ? AND Tip = 15"),
            {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO DrainKolodec (IdObject, Id, MaxRashod, IsNas) SELECT IdObject, Id, 25, 0 FROM Schem "
                           "WHERE IdObject = ? AND Tip = 101"),
            {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO DrainGlubins (IdObject, Id, GlubinaIn, GlubinaOut) SELECT IdObject, Id, 2.2, 2.6 FROM Schem "
                           "WHERE IdObject = ? AND Tip IN (101, 103)"),
            {idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO DrainSeeWell (IdObject, Id, KamVisota, KamDiam, Luk) SELECT IdObject, Id, 1.8, 1000, 0 FROM Schem "
                           "WHERE IdObject = ? AND Tip = 103"),
            {idObject});
}
