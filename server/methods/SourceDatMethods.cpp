// The input-data tables of point elements: SourceDat reads the rows of a table type in a contour
// or in the part of the network a source reaches, and positions one stored record for the save
// of one cell. What a save may change is the server's own table InputFields
// (schema/350_input_tables.sql); the client's field description only names an entry of it.
#include "Access.h"
#include "ConsumerCards.h"
#include "DeltaApply.h"
#include "Edges.h"
#include "PipeCard.h"
#include "InputTables.h"
#include "LoadSummary.h"
#include "MethodRegistry.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDate>
#include <QMap>
#include <QRegularExpression>
#include <cmath>

namespace {

struct TInputField
{
    QString cat, field, stored, acc, capField, capTable, capColumn, column;
    // The system's type text of a field kept in the consumer's inlet record (PipesIn by ParentId
    // and Cod); empty for a record keyed by Id.
    QString whereCod;
    bool parent = false;
    bool asText = false;
    // The column as the query reads it (a text kept in a number column as text).
    QString Read(const QString &alias) const
    {
        const QString c = alias.isEmpty() ? column : alias + QLatin1Char('.') + column;
        return asText ? QStringLiteral("CAST(%1 AS TEXT)").arg(c) : c;
    }
};

struct TInputTable
{
    int code = 0;
    QString tips, rowTable, rowParent;
    bool pipes = false;
    // Rows of consumers (or buildings): PotrId, IdSys and the address fields.
    bool consumers = false;
    // The element kinds of the row table's rows (internal-scheme elements); empty: any.
    QString rowTips;
};

bool ReadInputTable(SqlDb &db, int code, TInputTable &t)
{
    SqlQuery q(db, QStringLiteral("SELECT Tips, RowTable, RowParent, IsPipe, Consumers, RowTips FROM InputTables WHERE TableType = ?"));
    q.BindAll({code});
    if (!q.Next())
        return false;
    t = {code, q.Value(0).toString(), q.Value(1).toString(), q.Value(2).toString(), q.Value(3).toInt() != 0, q.Value(4).toInt() != 0,
         q.Value(5).toString()};
    return true;
}

// The letter of the diameter kind in caption fields and diameter columns (DiamV, DiamU, DiamN);
// none for another kind.
QString DiamLetter(int ispDiam)
{
    return ispDiam >= 0 && ispDiam <= 2 ? QString(QLatin1Char("VUN"[ispDiam])) : QString();
}

QVector<TInputField> ReadInputFields(SqlDb &db, int code)
{
    QVector<TInputField> out;
    SqlQuery q(db, QStringLiteral("SELECT CatTable, Field, StoredTable, AccKey, IsParent, CapField, CapTable, CapColumn, AsText, StoredColumn, "
                                  "WhereCod FROM InputFields WHERE TableType = ? ORDER BY rowid"));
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
        f.column = q.Value(9).toString().isEmpty() ? f.field : q.Value(9).toString();
        f.whereCod = q.Value(10).toString();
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

const TInputField *FindInputField(const QVector<TInputField> &fields, const QString &cat, const QString &field);

// What a read asks for: the network, the area (a contour, or a source's reach), the table type,
// the period of the elements' lives ("" any) and the diameter kind of the pipe tables.
struct TRowsAsk
{
    int network = 0, area = 0, areaKind = 0, code = 0;
    QString period;
    int ispDiam = 0;
    // The owner kind of internal-scheme rows (a chamber or a source); 0: every kind of the table.
    int ownerTip = 0;
};

// The rows of a table type, one per element (or per record of the row table): for point elements
// ParId, Id, IdKontur, ElTip; for pipe sections Id, IdKontur, Tip, Nusel, Kusel and the captions
// of both nodes; then every field (and link caption) of the type.
void PositionInputTableRows(MethodContext &c, const TRowsAsk &a)
{
    const int object = c.SessionObject();
    TInputTable t;
    QVariantList params;
    if (!ReadInputTable(c.Db(), a.code, t)) {
        // a type without rows here: an empty list of the usual fields
        c.Position(QStringLiteral("dspLoadSchem"),
                   QStringLiteral("SELECT 0 AS ParId, 0 AS Id, 0 AS IdKontur, 0 AS ElTip WHERE 0"));
        return;
    }
    const QString rowId = t.rowTable.isEmpty() ? QStringLiteral("s.Id") : QStringLiteral("r.Id");
    const QVector<TInputField> fields = ReadInputFields(c.Db(), a.code);
    QStringList columns;
    QVariantList joinParams; // the values of the joins, before those of the conditions
    QMap<QString, QString> aliases; // stored table and parent flag -> alias
    QStringList joins;
    if (t.pipes) {
        columns << QStringLiteral("s.Id AS Id, s.IdKontur AS IdKontur, s.Tip AS Tip, u.Nusel AS Nusel, u.Kusel AS Kusel, ") + PipeNodeFields("_NU", "nu")
                       + QStringLiteral(", ") + PipeNodeFields("_KU", "ku");
        joins << QStringLiteral("LEFT JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id") + PipeNodeJoin("Nusel", "nu")
                     + PipeNodeJoin("Kusel", "ku");
        aliases.insert(QStringLiteral("uchastki"), QStringLiteral("u"));
    } else if (t.consumers) {
        // the consumer (or building) with the parts of its address
        columns << QStringLiteral("s.Id AS PotrId") << rowId + QStringLiteral(" AS IdSys") << QStringLiteral("s.IdKontur AS IdKontur")
                << QStringLiteral("s.Tip AS ElTip, s.Cod AS Cod, COALESCE(ad.Caption, '') AS StreetCap, COALESCE(ad.ShortCap, '') AS ShortCap, "
                                  "COALESCE(ho.Number, '') AS Number, COALESCE(ho.Block, '') AS Block, COALESCE(ho.Structure, '') AS Structure");
        joins << QStringLiteral("LEFT JOIN Houses ho ON ho.Id = s.IdAddr LEFT JOIN AddrObjs ad ON ad.Id = ho.ParentId");
        if (!FindInputField(fields, QString(), QStringLiteral("AbonNumber"))) {
            columns << QStringLiteral("pa.AbonNumber AS AbonNumber");
            joins << QStringLiteral("LEFT JOIN PotrInfo pa ON pa.IdObject = s.IdObject AND pa.Id = s.Id");
        }
    } else {
        columns << QStringLiteral("s.Id AS ParId") << rowId + QStringLiteral(" AS Id") << QStringLiteral("s.IdKontur AS IdKontur")
                << QStringLiteral("s.Tip AS ElTip");
        // an internal-scheme element: its own id and its owner's name
        if (!t.rowTips.isEmpty())
            columns << QStringLiteral("r.Id AS IdElem, s.Cod AS Cod");
    }
    const QStringList letters = a.ispDiam == -1 ? QStringList{QStringLiteral("V"), QStringLiteral("U"), QStringLiteral("N")}
                                                : DiamLetter(a.ispDiam).isEmpty() ? QStringList() : QStringList{DiamLetter(a.ispDiam)};
    for (const TInputField &f : fields) {
        QString alias;
        if (!f.whereCod.isEmpty()) {
            // the consumer's inlet record of the system
            const QString key = f.stored.toLower() + QStringLiteral("#") + f.whereCod;
            alias = aliases.value(key);
            if (alias.isEmpty()) {
                alias = QStringLiteral("j%1").arg(aliases.size());
                aliases.insert(key, alias);
                joins << QStringLiteral("LEFT JOIN %1 %2 ON %2.IdObject = s.IdObject AND %2.Id = (SELECT MIN(w.Id) FROM %1 w WHERE w.IdObject = s.IdObject "
                                        "AND w.ParentId = s.Id AND w.Cod = ?)")
                             .arg(f.stored, alias);
                joinParams << f.whereCod;
            }
        } else if (f.stored.compare(QLatin1String("Schem"), Qt::CaseInsensitive) == 0 && (f.parent || t.rowTable.isEmpty()))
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
        if (f.capField.isEmpty())
            continue;
        if (!f.capField.contains(QLatin1Char('#')))
            // a book of the object (its rows keyed by the object too) answers for this object only
            columns << QStringLiteral("(SELECT %1 FROM %2 WHERE Id = %3%5) AS %4")
                           .arg(f.capColumn, f.capTable, f.Read(alias), f.capField,
                                c.Db().Scalar(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = 'IdObject'"), {f.capTable}).isValid()
                                    ? QStringLiteral(" AND IdObject = s.IdObject")
                                    : QString());
        else
            // a diameter shown in the kind the user chose
            for (const QString &letter : letters)
                columns << QStringLiteral("(SELECT %1 FROM %2 WHERE Id = %3) AS %4")
                               .arg(QString(f.capColumn).replace(QLatin1Char('#'), letter), f.capTable, f.Read(alias),
                                    QString(f.capField).replace(QLatin1Char('#'), letter));
    }
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM Schem s ");
    if (!t.rowTable.isEmpty())
        sql += QStringLiteral("JOIN %1 r ON r.IdObject = s.IdObject AND r.%2 = s.Id ").arg(t.rowTable, t.rowParent);
    sql += joins.join(QLatin1Char(' '));
    // internal-scheme rows: the schemes of the one owner kind asked for (none of another kind)
    QString ownerTips = TipList(t.tips);
    if (!t.rowTips.isEmpty() && a.ownerTip != 0)
        ownerTips = ownerTips.split(QLatin1Char(',')).contains(QString::number(a.ownerTip)) ? QString::number(a.ownerTip) : QStringLiteral("-1");
    sql += QStringLiteral(" WHERE s.IdObject = ? AND s.Tip IN (%1) AND %2").arg(ownerTips, c.ObjectOpenSql(QStringLiteral("s.IdObject")));
    if (!t.rowTips.isEmpty())
        sql += QStringLiteral(" AND r.Tip IN (%1)").arg(TipList(t.rowTips));
    params << object;
    if (t.pipes && a.network > 0) {
        sql += QStringLiteral(" AND s.IdNetwork = ?");
        params << a.network;
    }
    if (!a.period.isEmpty()) {
        sql += QStringLiteral(" AND (s.DateB IS NULL OR substr(s.DateB, 1, 10) <= ?) AND (s.DateE IS NULL OR substr(s.DateE, 1, 10) >= ?)");
        params << a.period << a.period;
    }
    if (a.areaKind == 1) {
        // the part of the network the walk reaches from the source
        QJsonArray ids;
        for (int id : NetFromNode(c.Db(), object, a.network, a.area, 0))
            ids.append(id);
        sql += QStringLiteral(" AND s.Id IN (SELECT value FROM json_each(?))");
        params << QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact));
    } else {
        // a contour the role cannot open gives no rows
        sql += QStringLiteral(" AND s.IdKontur = ?");
        params << (rights::KonturOpen(c.Session(), a.area) ? a.area : -1);
    }
    // pipe sections in the order they are stored, point elements by name
    sql += t.pipes ? QStringLiteral(" ORDER BY s.Id") : QStringLiteral(" ORDER BY s.Cod, s.Id, ") + rowId;
    c.Position(QStringLiteral("dspLoadSchem"), sql, joinParams + params);
}

// The life periods' table type: every element of the area.
constexpr int kLifePeriods = 10000;

} // namespace

QString ElementArea(MethodContext &c, int network, int area, int areaKind, QVariantList &params)
{
    if (areaKind == 1) {
        QJsonArray ids;
        for (int id : NetFromNode(c.Db(), c.SessionObject(), network, area, 0))
            ids.append(id);
        params << QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact));
        return QStringLiteral(" AND s.Id IN (SELECT value FROM json_each(?))");
    }
    params << (rights::KonturOpen(c.Session(), area) ? area : -1);
    return QStringLiteral(" AND s.IdKontur = ?");
}

namespace {

// SourceDat mode 1 of the life periods: the point and area elements into dspLoadSchem, the edges
// (elements with a section row) into dspSpisok, both with the parts of their names and their dates.
void PositionLifePeriodRows(MethodContext &c)
{
    QVariantList params{c.SessionObject()};
    QString where = QStringLiteral(" WHERE s.IdObject = ? AND ") + c.ObjectOpenSql(QStringLiteral("s.IdObject"));
    where += ElementArea(c, c.Int(0), c.Int(1), c.Int(2), params);
    const QString select =
        QStringLiteral("SELECT s.Id AS Id, s.IdKontur AS IdKontur, s.Tip AS Tip, s.Cod AS Cod, COALESCE(ad.Caption, '') AS StreetCap, "
                       "COALESCE(ad.ShortCap, '') AS ShortCap, COALESCE(ho.Number, '') AS Number, COALESCE(ho.Block, '') AS Block, "
                       "COALESCE(ho.Structure, '') AS Structure, pa.AbonNumber AS AbonNumber, s.DateB AS DateB, s.DateE AS DateE, ")
        + PipeNodeFields("_NU", "nu") + QStringLiteral(", ") + PipeNodeFields("_KU", "ku")
        + QStringLiteral(" FROM Schem s LEFT JOIN Houses ho ON ho.Id = s.IdAddr LEFT JOIN AddrObjs ad ON ad.Id = ho.ParentId "
                         "LEFT JOIN PotrInfo pa ON pa.IdObject = s.IdObject AND pa.Id = s.Id "
                         "LEFT JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id")
        + PipeNodeJoin("Nusel", "nu") + PipeNodeJoin("Kusel", "ku") + where;
    c.Position(QStringLiteral("dspLoadSchem"), select + QStringLiteral(" AND u.Id IS NULL ORDER BY s.Cod, s.Id"), params);
    c.Position(QStringLiteral("dspSpisok"), select + QStringLiteral(" AND u.Id IS NOT NULL ORDER BY s.Cod, s.Id"), params);
}

// SourceDat mode 1.
void PositionInputRows(MethodContext &c)
{
    if (c.Int(3) == kLifePeriods) {
        PositionLifePeriodRows(c);
        return;
    }
    // the diameter caption fields of every kind (the read does not name the user's); the last
    // argument names the owner kind of the internal-scheme tables
    PositionInputTableRows(c, {c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Str(5), -1, c.Int(6)});
}

// The pipe table of a network kind: heating 200, water 201, drainage 202; none for another.
int PipeTableOfBase(int base)
{
    return base == 0 || base == 1 ? 200 : base == 2 ? 201 : base == 3 ? 202 : 0;
}

// SourceUchDat mode 1: the sections of the network's pipe table in the area.
void PositionPipeRows(MethodContext &c)
{
    const int code = PipeTableOfBase(c.Int(4));
    if (code == 0)
        throw MethodError(QStringLiteral("Для сети этого вида таблица трубопроводов не ведется"));
    PositionInputTableRows(c, {c.Int(0), c.Int(1), c.Int(2), code, QString(), c.Int(6)});
}

// The entry of a field description among the fields of a type; none when absent.
const TInputField *FindInputField(const QVector<TInputField> &fields, const QString &cat, const QString &field)
{
    for (const TInputField &f : fields)
        if (f.field == field && (cat.isNull() || f.cat.compare(cat, Qt::CaseInsensitive) == 0))
            return &f;
    return nullptr;
}

// The stored record of one cell of a row (element parId, record elemId of the row table), writable
// in that column and its binds only, for a role whose key gives edit rights inside the row's
// contour.
void PositionFieldSave(MethodContext &c, const TInputTable &t, const QVector<TInputField> &fields, const QJsonObject &d, int parId, int elemId)
{
    const int object = c.SessionObject();
    const TInputField *f = FindInputField(fields, d.value(QStringLiteral("Table")).toString(), d.value(QStringLiteral("Field")).toString());
    if (!f || f->acc == QLatin1String("read"))
        throw MethodError(QStringLiteral("Поле \"%1\" таблицы исходных данных не может быть изменено")
                              .arg(d.value(QStringLiteral("Field")).toString()));
    QStringList update{f->column};
    QStringList selected{f->Read(QString()) + QStringLiteral(" AS ") + f->field};
    ProviderAccess access = ProviderAccess::Table(f->stored).KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")});
    if (f->column != f->field)
        access = access.Alias(f->field, f->column);
    for (const QJsonValue &b : d.value(QStringLiteral("Binds")).toArray()) {
        const TInputField *bf = FindInputField(fields, QString(), b.toObject().value(QStringLiteral("Field")).toString());
        // a bind is changed with its column: the same stored record
        if (!bf || bf->acc == QLatin1String("read") || bf->stored.compare(f->stored, Qt::CaseInsensitive) != 0 || bf->parent != f->parent)
            throw MethodError(QStringLiteral("Связанное поле таблицы исходных данных не может быть изменено"));
        if (!update.contains(bf->column)) {
            update << bf->column;
            selected << bf->Read(QString()) + QStringLiteral(" AS ") + bf->field;
            if (bf->column != bf->field)
                access = access.Alias(bf->field, bf->column);
        }
    }
    // the row: an element of the table type's kinds in this object, and its record
    const QVariant kontur = c.Db().Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ?%1")
                                              .arg(t.tips == QLatin1String("*") ? QString() : QStringLiteral(" AND Tip IN (%1)").arg(TipList(t.tips))),
                                          {object, parId});
    if (!kontur.isValid())
        throw MethodError(QStringLiteral("Элемент таблицы исходных данных не найден"));
    // the record's key as the client names it: the one form of the inlet record, else a column
    const QString where = d.value(QStringLiteral("WhereId")).toString();
    if (!f->whereCod.isEmpty()) {
        if (where != QStringLiteral("Cod='%1' AND ParentId").arg(f->whereCod) || !d.value(QStringLiteral("IsParentId")).toBool())
            throw MethodError(QStringLiteral("Ключ записи поля \"%1\" не распознан").arg(f->field));
    } else if (!where.isEmpty() && !QRegularExpression(QStringLiteral("^\\w+$")).match(where).hasMatch()) {
        throw MethodError(QStringLiteral("Ключ записи поля \"%1\" не распознан").arg(f->field));
    }
    int key = parId;
    if (!t.rowTable.isEmpty()) {
        const QString kinds = t.rowTips.isEmpty() ? QString() : QStringLiteral(" AND Tip IN (%1)").arg(TipList(t.rowTips));
        if (!c.Db().Scalar(QStringLiteral("SELECT 1 FROM %1 WHERE IdObject = ? AND Id = ? AND %2 = ?%3").arg(t.rowTable, t.rowParent, kinds),
                           {object, elemId, parId}).isValid())
            throw MethodError(QStringLiteral("Запись таблицы исходных данных не найдена"));
        if (!f->parent)
            key = elemId;
    }
    if (rights::KeyLevel(c.Session(), f->acc, kontur.toInt()) < 2)
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права на изменение этого значения"));
    if (!f->whereCod.isEmpty()) {
        // the consumer's inlet record of the system, made when missing
        const QString find = QStringLiteral("SELECT MIN(Id) FROM %1 WHERE IdObject = ? AND ParentId = ? AND Cod = ?").arg(f->stored);
        QVariant id = c.Db().Scalar(find, {object, parId, f->whereCod});
        if (id.isNull()) {
            c.Db().Exec(QStringLiteral("INSERT INTO %1 (IdObject, Id, ParentId, Cod) SELECT ?1, IFNULL((SELECT MAX(Id) FROM %1 WHERE IdObject = ?1), 0) + 1, ?2, ?3")
                            .arg(f->stored),
                        {object, parId, f->whereCod});
            id = c.Db().Scalar(find, {object, parId, f->whereCod});
        }
        key = id.toInt();
    } else if (f->stored.compare(QLatin1String("Schem"), Qt::CaseInsensitive) != 0)
        c.Db().Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (IdObject, Id) VALUES (?, ?)").arg(f->stored), {object, key});
    c.Position(QStringLiteral("dspPotrInfo"),
               QStringLiteral("SELECT IdObject, Id, %1 FROM %2 WHERE IdObject = ? AND Id = ?").arg(selected.join(QStringLiteral(", ")), f->stored),
               {object, key}, access.Update(update).NeedKey(f->acc.toLatin1().constData(), kontur.toInt()));
}

// SourceDat mode 2: the record of a cell of table type code.
void PositionInputSave(MethodContext &c)
{
    if (c.Int(0) != c.SessionObject())
        throw MethodError(QStringLiteral("Исходные данные сохраняются только в открытом объекте"));
    const int code = c.Int(3);
    TInputTable t;
    if (!ReadInputTable(c.Db(), code, t))
        throw MethodError(QStringLiteral("Таблица исходных данных %1 не сохраняется").arg(code));
    if (code == kLifePeriods || t.pipes) {
        // the group row (a contour or a source) and the element (a section of the pipe and line
        // tables, any element for the life periods)
        const int object = c.SessionObject(), group = c.Int(1), elem = c.Int(2);
        if (!c.Db().Scalar(QStringLiteral("SELECT 1 FROM Konturs WHERE IdObject = ?1 AND Id = ?2 UNION ALL SELECT 1 FROM Schem WHERE IdObject = ?1 AND Id = ?2"),
                           {object, group}).isValid())
            throw MethodError(QStringLiteral("Группа строки не относится к объекту"));
        PositionFieldSave(c, t, ReadInputFields(c.Db(), code), ClientJson(c.Str(5)).object(), elem, elem);
        return;
    }
    PositionFieldSave(c, t, ReadInputFields(c.Db(), code), ClientJson(c.Str(5)).object(), c.Int(1), c.Int(2));
}

// SourceUchDat mode 2: the record of a cell of a pipe section; the table is the pipe table of the
// section's kind that has the described field, the group (its contour or a source) only checked.
void PositionPipeSave(MethodContext &c, int group, int pipe, const QJsonObject &d)
{
    const int object = c.SessionObject();
    SqlQuery q(c.Db(), QStringLiteral("SELECT s.Tip, s.IdKontur, t.TableType FROM Schem s JOIN InputTables t ON t.IsPipe = 1 "
                                      "AND ',' || t.Tips || ',' LIKE '%,' || s.Tip || ',%' WHERE s.IdObject = ? AND s.Id = ? ORDER BY t.TableType DESC"));
    q.BindAll({object, pipe});
    bool found = false;
    while (q.Next()) {
        found = true;
        const int code = q.Value(2).toInt();
        const QVector<TInputField> fields = ReadInputFields(c.Db(), code);
        if (!FindInputField(fields, d.value(QStringLiteral("Table")).toString(), d.value(QStringLiteral("Field")).toString()))
            continue;
        // the group row: a contour or an element (a source) of this object
        if (group != q.Value(1).toInt()
            && !c.Db().Scalar(QStringLiteral("SELECT 1 FROM Konturs WHERE IdObject = ?1 AND Id = ?2 UNION ALL "
                                             "SELECT 1 FROM Schem WHERE IdObject = ?1 AND Id = ?2"),
                              {object, group}).isValid())
            throw MethodError(QStringLiteral("Группа строки не относится к трубопроводу"));
        TInputTable t;
        ReadInputTable(c.Db(), code, t);
        PositionFieldSave(c, t, fields, d, pipe, pipe);
        return;
    }
    if (!found)
        throw MethodError(QStringLiteral("Трубопровод таблицы исходных данных не найден"));
    throw MethodError(QStringLiteral("Поле \"%1\" таблицы исходных данных не может быть изменено").arg(d.value(QStringLiteral("Field")).toString()));
}

void CheckSaveObject(MethodContext &c)
{
    if (c.Int(0) != c.SessionObject())
        throw MethodError(QStringLiteral("Исходные данные сохраняются только в открытом объекте"));
}

// The most rows one group save takes (the client sends more in several calls).
constexpr int kMaxGroupRows = 5000;

// SourceUchDat mode 3: one new value of one cell into many pipe sections at once. Each row is
// positioned as mode 2 positions it and its change applied as the client's ApplyUpdates of that
// record would be, with every check of both. A row the apply refuses is listed and the others
// go on; a row that cannot be positioned stops the save there (the rows before it stay saved).
// The answer: {"Refused": [[row, text], ...], "Failed": row or -1, "Text": text}.
QVariant SavePipeGroup(MethodContext &c)
{
    CheckSaveObject(c);
    const QJsonDocument rowsDoc = ClientJson(c.Str(1));
    const QJsonObject d = ClientJson(c.Str(5)).object();
    const QString field = d.value(QStringLiteral("Field")).toString();
    if (!rowsDoc.isArray() || rowsDoc.array().size() > kMaxGroupRows || !d.value(QStringLiteral("Binds")).toArray().isEmpty())
        throw MethodError(QStringLiteral("Список строк группового сохранения не распознан"));
    QVector<std::pair<int, int>> rows;
    for (const QJsonValue &r : rowsDoc.array()) {
        const QJsonArray pair = r.toArray();
        if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble())
            throw MethodError(QStringLiteral("Список строк группового сохранения не распознан"));
        rows.append({pair[0].toInt(), pair[1].toInt()});
    }
    const QVariant value = c.Args().value(6);
    QJsonArray refused;
    int failed = -1;
    QString failText;
    for (int i = 0; i < rows.size() && failed < 0; ++i) {
        vlproto::ApplyUpdatesMsg m;
        m.provider = QStringLiteral("dspPotrInfo");
        try {
            PositionPipeSave(c, rows[i].first, rows[i].second, d);
            // the record as the client would have read it
            const Provider &p = c.Session().GetProvider(m.provider);
            SqlQuery q(c.Db(), p.sql);
            q.BindAll(p.params);
            if (!q.Next() || q.ColumnCount() != 3 || q.ColumnName(2).compare(field, Qt::CaseInsensitive) != 0)
                throw MethodError(QStringLiteral("Запись элемента не найдена."));
            vlproto::DeltaRow row;
            for (int k = 0; k < 3; ++k) {
                m.fields.append({q.ColumnName(k), q.ColumnType(k)});
                row.oldValues << q.Value(k);
            }
            row.newValues = row.oldValues;
            row.newValues[2] = value;
            row.changed = {false, false, true};
            m.rows.append(row);
        } catch (const MethodError &e) {
            failed = i;
            failText = e.Text();
            break;
        } catch (const SqlError &e) {
            failed = i;
            failText = DbErrorText(e);
            break;
        }
        const vlproto::ApplyResultMsg result = ApplyDelta(c.Session(), &c.Session().GetProvider(m.provider), m);
        if (result.errorCount > 0)
            refused.append(QJsonArray{i, result.errors.isEmpty() ? QString() : result.errors.first().text});
    }
    QJsonObject out{{QStringLiteral("Refused"), refused}, {QStringLiteral("Failed"), failed}, {QStringLiteral("Text"), failText}};
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

// The period of a source table's read or save: a date text; refused otherwise.
QString CtpPeriod(const MethodContext &c, int arg)
{
    const QString text = c.Str(arg).left(10);
    if (!QDate::fromString(text, Qt::ISODate).isValid())
        throw MethodError(QStringLiteral("Период таблицы источников не задан датой"));
    return text;
}

// The area condition on the sources s: a contour the role may open, or the part of the network
// a source's walk reaches.
QString CtpArea(MethodContext &c, int network, int area, int areaKind, QVariantList &params)
{
    const int object = c.SessionObject();
    if (areaKind == 1) {
        QJsonArray ids;
        for (int id : NetFromNode(c.Db(), object, network, area, 0))
            ids.append(id);
        ids.append(area);
        params << QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact));
        return QStringLiteral(" AND s.Id IN (SELECT value FROM json_each(?))");
    }
    params << (rights::KonturOpen(c.Session(), area) ? area : -1);
    return QStringLiteral(" AND s.IdKontur = ?");
}

// The columns of the temperature schedule the source table shows.
const QStringList &CtpScheduleFields()
{
    static const QStringList f{QStringLiteral("Tnvoz"),  QStringLiteral("Tvvoz"),     QStringLiteral("Tvod_p"), QStringLiteral("Tvod_o"),
                               QStringLiteral("Tvod_vhod"), QStringLiteral("Tvod_ns"), QStringLiteral("Tvod_vs")};
    return f;
}

// CTPDat mode 1: the heat sources and substations of the area with the heads of the network at
// the period (the latest stored row dated not after it) and the network's temperature schedule.
void PositionCtpRows(MethodContext &c)
{
    const int network = c.Int(0), area = c.Int(1), areaKind = c.Int(2);
    const QString period = CtpPeriod(c, 5);
    const int object = c.SessionObject();
    QVariantList params{network, network, network, period, period, network, period, period, network, object};
    QString sql = QStringLiteral(
                      "SELECT s.Id AS ElemId, s.IdKontur AS IdKontur, s.Tip AS Tip, s.Cod AS Cod, "
                      "(SELECT Caption FROM NetworkTypes WHERE Id = ?) AS CapNetwork, ? AS IdNetwork, "
                      "(SELECT h.NaporP FROM IstokNapor h WHERE h.IdObject = s.IdObject AND h.IdIstok = s.Id AND h.IdNetwork = ? "
                      "AND h.DateB <= ? AND (h.DateE IS NULL OR h.DateE >= ?) ORDER BY h.DateB DESC LIMIT 1) AS NaporP, "
                      "(SELECT h.NaporO FROM IstokNapor h WHERE h.IdObject = s.IdObject AND h.IdIstok = s.Id AND h.IdNetwork = ? "
                      "AND h.DateB <= ? AND (h.DateE IS NULL OR h.DateE >= ?) ORDER BY h.DateB DESC LIMIT 1) AS NaporO, p.")
                  + CtpScheduleFields().join(QStringLiteral(", p."))
                  + QStringLiteral(" FROM Schem s LEFT JOIN IstokParams p ON p.IdObject = s.IdObject AND p.IdIstok = s.Id AND p.IdNetwork = ? "
                                   "WHERE s.IdObject = ? AND s.Tip IN (71, 72) AND ")
                  + c.ObjectOpenSql(QStringLiteral("s.IdObject"));
    sql += CtpArea(c, network, area, areaKind, params);
    sql += QStringLiteral(" ORDER BY s.Cod, s.Id");
    c.Position(QStringLiteral("dspLoadSchem"), sql, params);
}

// CTPDat mode 2: the record of one cell of a source: its heads of the network dated at the
// period (made from the latest earlier row when there is none), or its schedule of the network.
void PositionCtpSave(MethodContext &c)
{
    const int object = c.SessionObject();
    const int network = c.Int(0), group = c.Int(1), source = c.Int(2);
    const QString period = CtpPeriod(c, 5);
    const QJsonObject d = ClientJson(c.Str(4)).object();
    const QString table = d.value(QStringLiteral("Table")).toString(), field = d.value(QStringLiteral("Field")).toString();
    const QVariant kontur = c.Db().Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip IN (71, 72)"), {object, source});
    if (!kontur.isValid())
        throw MethodError(QStringLiteral("Источник таблицы исходных данных не найден"));
    if (!c.Db().Scalar(QStringLiteral("SELECT 1 FROM ObjectNetworks WHERE IdObject = ? AND IdNetwork = ?"), {object, network}).isValid())
        throw MethodError(QStringLiteral("Сеть источника не относится к объекту"));
    if (group != kontur.toInt()
        && !c.Db().Scalar(QStringLiteral("SELECT 1 FROM Konturs WHERE IdObject = ?1 AND Id = ?2 UNION ALL SELECT 1 FROM Schem WHERE IdObject = ?1 AND Id = ?2"),
                          {object, group}).isValid())
        throw MethodError(QStringLiteral("Группа строки не относится к источнику"));
    const bool heads = table.compare(QLatin1String("IstokNapors"), Qt::CaseInsensitive) == 0
                       && (field == QLatin1String("NaporP") || field == QLatin1String("NaporO"));
    const bool schedule = table.compare(QLatin1String("IstokTempGraph"), Qt::CaseInsensitive) == 0 && CtpScheduleFields().contains(field);
    if (!heads && !schedule)
        throw MethodError(QStringLiteral("Поле \"%1\" таблицы источников не может быть изменено").arg(field));
    const char *key = heads ? "Dat_CTP_Napor" : "TempRezhim";
    if (rights::KeyLevel(c.Session(), QString::fromLatin1(key), kontur.toInt()) < 2)
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права на изменение этого значения"));
    const QStringList keys{QStringLiteral("IdObject"), QStringLiteral("IdIstok"), QStringLiteral("IdNetwork")};
    if (heads) {
        c.Db().Exec(QStringLiteral("INSERT OR IGNORE INTO IstokNapor (IdObject, IdIstok, IdNetwork, IdPeriod, DateB, NaporP, NaporO) "
                                   "SELECT ?1, ?2, ?3, (SELECT COALESCE(MAX(IdPeriod), -1) + 1 FROM IstokNapor WHERE IdObject = ?1 AND IdIstok = ?2 "
                                   "AND IdNetwork = ?3), ?4, (SELECT NaporP FROM IstokNapor WHERE IdObject = ?1 AND IdIstok = ?2 AND IdNetwork = ?3 "
                                   "AND DateB < ?4 ORDER BY DateB DESC LIMIT 1), (SELECT NaporO FROM IstokNapor WHERE IdObject = ?1 AND IdIstok = ?2 "
                                   "AND IdNetwork = ?3 AND DateB < ?4 ORDER BY DateB DESC LIMIT 1)"),
                    {object, source, network, period});
        c.Position(QStringLiteral("dspPotrInfo"),
                   QStringLiteral("SELECT IdObject, IdIstok, IdNetwork, DateB, %1 FROM IstokNapor WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = ? "
                                  "AND DateB = ?")
                       .arg(field),
                   {object, source, network, period},
                   ProviderAccess::Table(QStringLiteral("IstokNapor")).KeyFields(keys + QStringList{QStringLiteral("DateB")}).Update({field}).NeedKey(key, kontur.toInt()));
        return;
    }
    c.Db().Exec(QStringLiteral("INSERT OR IGNORE INTO IstokParams (IdObject, IdIstok, IdNetwork) VALUES (?, ?, ?)"), {object, source, network});
    c.Position(QStringLiteral("dspPotrInfo"),
               QStringLiteral("SELECT IdObject, IdIstok, IdNetwork, %1 FROM IstokParams WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = ?").arg(field),
               {object, source, network}, ProviderAccess::Table(QStringLiteral("IstokParams")).KeyFields(keys).Update({field}).NeedKey(key, kontur.toInt()));
}

} // namespace

void RegisterSourceDatMethods(MethodRegistry &r)
{
    // SourceDat(Network | IdObject, Area | ParId, AreaKind | ElemId, TableType, Mode, Period | Field, Base)
    r.Add(QStringLiteral("SourceDat"),
          MethodRule::PerMode(4, {{1, MethodAccess::LoggedIn()}, {2, MethodAccess::Object(0)}, {10, MethodAccess::LoggedIn()}}),
          [](MethodContext &c) {
              c.Need(7);
              if (c.Int(4) == 1)
                  PositionInputRows(c);
              else if (c.Int(4) == 10)
                  PositionAreaLoads(c);
              else
                  PositionInputSave(c);
              return QVariant();
          });
    // CTPDat(Network, Area | Group, AreaKind | Source, Mode, '' | Field, Period)
    r.Add(QStringLiteral("CTPDat"),
          MethodRule::PerMode(3, {{1, MethodAccess::LoggedIn()}, {2, MethodAccess::LoggedIn()}, {3, MethodAccess::LoggedIn()}}),
          [](MethodContext &c) {
              c.Need(6);
              if (c.Int(3) == 3)
                  PositionConsumerLoads(c);
              else if (c.Int(3) == 1)
                  PositionCtpRows(c);
              else
                  PositionCtpSave(c);
              return QVariant();
          });
    // SourceUchDat(Network | IdObject, Area | Group | Rows, AreaKind | Pipe | 0, Mode, Base | 0, '' | Field, IspDiam | 0 | Value)
    r.Add(QStringLiteral("SourceUchDat"),
          MethodRule::PerMode(3, {{1, MethodAccess::LoggedIn()}, {2, MethodAccess::Object(0)}, {3, MethodAccess::Object(0)}}),
          [](MethodContext &c) {
              c.Need(7);
              if (c.Int(3) == 1)
                  PositionPipeRows(c);
              else if (c.Int(3) == 3)
                  return SavePipeGroup(c);
              else {
                  CheckSaveObject(c);
                  PositionPipeSave(c, c.Int(1), c.Int(2), ClientJson(c.Str(5)).object());
              }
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

void SeedDemoElectricTables(SqlDb &db, int idObject)
{
    // drawn where an element of the electric network already stands
    const struct
    {
        int id, tip;
        const char *cod, *shapeOf;
    } added[] = {{9210, 301, "ТП-2", "ТП-1"}, {9211, 306, "QS-1", "Оп-1"}, {9212, 307, "ВРУ-1", "М-1"}};
    for (const auto &e : added)
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork, Cod, Shape, XMin, XMax, YMin, YMax) "
                               "SELECT IdObject, ?, ?, IdKontur, IdLayer, IdNetwork, ?, Shape, XMin, XMax, YMin, YMax FROM Schem "
                               "WHERE IdObject = ? AND Cod = ? AND IdNetwork = 6"),
                {e.id, e.tip, QString::fromUtf8(e.cod), idObject, QString::fromUtf8(e.shapeOf)});
    const QVariant org = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM spr_Organizations"));
    const auto each = [&](const char *table, int tip) {
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = %2")
                    .arg(QString::fromLatin1(table))
                    .arg(tip),
                {idObject});
    };
    each("EL_TPInfo", 301);
    db.Exec(QStringLiteral("UPDATE EL_TPInfo SET Prin = ?2, Tip = 'КТП 10/0,4', Rayon = 'Северный', InventNubmer = 'ИН-' || Id, GodM = 1998, "
                           "GodE = 1999, LoadPercent = CASE Id WHEN 9210 THEN 45 ELSE 62.5 END, DateLastRemont = '2021-05-20T00:00:00.000', "
                           "Ip = CASE Id WHEN 9210 THEN 180.5 ELSE 410 END, Iq = CASE Id WHEN 9210 THEN 72.3 ELSE 160 END, "
                           "HasSchem = EXISTS (SELECT 1 FROM ElemSchems s WHERE s.IdObject = EL_TPInfo.IdObject AND s.IdElem = EL_TPInfo.Id) "
                           "WHERE IdObject = ?1"),
            {idObject, org});
    each("EL_OporaInfo", 303);
    db.Exec(QStringLiteral("UPDATE EL_OporaInfo SET Tip = CASE WHEN Id % 2 = 0 THEN 2 ELSE 0 END, Prin = ?2, TraversQ = 2, TraversType = 'ТМ-1', "
                           "IsolQ = 6, IsolType = 'ШФ-20', HasDefense = 1, HasVuvod = 0, IsPodveska = 0, DateSetup = '2015-08-01T00:00:00.000', "
                           "Stoiki = 1 WHERE IdObject = ?1"),
            {idObject, org});
    each("EL_MuftaInfo", 304);
    db.Exec(QStringLiteral("UPDATE EL_MuftaInfo SET Tip = (SELECT MIN(Id) FROM Kabeli), Glubina = 0.9, GiluSost = 1, "
                           "DateSetup = '2016-04-12T00:00:00.000', Temper = 12, WhoSetup = 'Бригада №2' WHERE IdObject = ?"),
            {idObject});
    each("EL_TrubaInfo", 305);
    db.Exec(QStringLiteral("INSERT INTO EL_Trubu (Caption, Material, Diam) SELECT 'ПНД 110', 'полиэтилен', 110 WHERE NOT EXISTS (SELECT 1 FROM EL_Trubu)"));
    db.Exec(QStringLiteral("UPDATE EL_TrubaInfo SET Marka = (SELECT MIN(Id) FROM EL_Trubu), Dlina = 300 WHERE IdObject = ?"), {idObject});
    each("EL_ComAppInfo", 306);
    db.Exec(QStringLiteral("INSERT INTO ELG_ComAppTypes_Spr (Caption) SELECT 'Разъединитель' WHERE NOT EXISTS (SELECT 1 FROM ELG_ComAppTypes_Spr)"));
    db.Exec(QStringLiteral("INSERT INTO ELG_ComPrivods_Spr (Caption) SELECT 'Ручной' WHERE NOT EXISTS (SELECT 1 FROM ELG_ComPrivods_Spr)"));
    db.Exec(QStringLiteral("UPDATE EL_ComAppInfo SET Marka = 'РЛНД-10', State = COALESCE(State, 1), Tip = (SELECT MIN(Id) FROM ELG_ComAppTypes_Spr), "
                           "Prin = ?2, Unom = 10, Inom = COALESCE(Inom, 400), Ur = 10, Zavod = 'Электроаппарат', YearVupusk = 2012, "
                           "TipPrivod = (SELECT MIN(Id) FROM ELG_ComPrivods_Spr), DateSetup = '2013-03-01T00:00:00.000' WHERE IdObject = ?1"),
            {idObject, org});
    each("EL_VRUInfo", 307);
    db.Exec(QStringLiteral("UPDATE EL_VRUInfo SET Prin = ?2, KolSec = 2 WHERE IdObject = ?1"), {idObject, org});
}

void SeedDemoPipeTables(SqlDb &db, int idObject)
{
    // water pipes of pressure polyethylene, drainage pipes of concrete (materials of their own): a
    // record for every diameter they have, each pipe on the record of its diameter
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO Materials (Id, Cap, FavNets, Sher) VALUES (9201, 'Полиэтилен ПЭ100', '#2#', 0.01), "
                           "(9202, 'Бетон', '#3#', 1)"));
    const std::pair<const char *, int> kinds[] = {{"UchHydroInfo", 9201}, {"UchDrainInfo", 9202}};
    for (const auto &[table, mater] : kinds) {
        const QString t = QString::fromLatin1(table);
        db.Exec(QStringLiteral("INSERT INTO Diametrs (IdMater, DiamV, DiamU, DiamN, Stenka, DiamIsol) SELECT DISTINCT ?2, Diam, Diam, Diam + 10, 5, 0 "
                               "FROM %1 WHERE IdObject = ?1 AND Diam > 0 AND Diam NOT IN (SELECT DiamV FROM Diametrs WHERE IdMater = ?2) ORDER BY Diam")
                    .arg(t),
                {idObject, mater});
        db.Exec(QStringLiteral("UPDATE %1 SET IdMater = ?2, IdDiam = (SELECT MIN(Id) FROM Diametrs WHERE IdMater = ?2 AND DiamV = %1.Diam) "
                               "WHERE IdObject = ?1")
                    .arg(t),
                {idObject, mater});
    }
    db.Exec(QStringLiteral("UPDATE UchHydroInfo SET Sopr = COALESCE(Sopr, 0) WHERE IdObject = ?"), {idObject});
    db.Exec(QStringLiteral("UPDATE UchDrainInfo SET Sher = COALESCE(Sher, 1), UchType = COALESCE(UchType, 1) WHERE IdObject = ?"), {idObject});
}

void SeedDemoConsumerAndLineTables(SqlDb &db, int idObject)
{
    const TDemoHeatConsumers demo = DemoHeatConsumers(db, idObject);
    const int house = demo.house, school = demo.school, garden = demo.garden;
    if (house <= 0)
        return;
    // the serial hot water of the kindergarten (the calculation reads the heating, ventilation and
    // parallel hot water only, so its input stays as it was); a consumer has one hot-water system,
    // so the other kinds of the demo consumers are theirs
    const struct
    {
        const char *table, *prefix, *type;
        int id;
        const char *values;
    } systems[] = {
        {"GVSPoslZSOSource", "GVSsp_", "GVSsp", garden, "NagrGVS_R = 70, NagrGVS_ES = 70, NagrGVS_Koef = 1, NagrO_R = 210, NagrO_ES = 200, NagrO_Koef = 1.05, Sposob = 1"},
    };
    for (const auto &sys : systems) {
        const QString table = QString::fromLatin1(sys.table);
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (IdObject, Id, Cod) VALUES (?, ?, ?)").arg(table),
                {idObject, sys.id, QString::fromLatin1(sys.prefix) + QString::number(sys.id)});
        db.Exec(QStringLiteral("UPDATE %1 SET %2 WHERE IdObject = ? AND Id = ?").arg(table, QString::fromLatin1(sys.values)), {idObject, sys.id});
        db.Exec(QStringLiteral("INSERT INTO PipesIn (IdObject, Id, ParentId, Cod) SELECT ?1, IFNULL((SELECT MAX(Id) FROM PipesIn WHERE IdObject = ?1), 0) + 1, "
                               "?2, ?3 WHERE NOT EXISTS (SELECT 1 FROM PipesIn WHERE IdObject = ?1 AND ParentId = ?2 AND Cod = ?3)"),
                {idObject, sys.id, QString::fromLatin1(sys.type)});
    }
    // the school's independent heating: its temperatures (the load is the calculation's)
    db.Exec(QStringLiteral("UPDATE NezavisimSource SET Temper = COALESCE(Temper, 18), Tau1 = COALESCE(Tau1, 95), Tau2 = COALESCE(Tau2, 70) "
                           "WHERE IdObject = ?"),
            {idObject});
    // the house's dependent heating: its device list and a supporting orifice on its inlet
    db.Exec(QStringLiteral("INSERT INTO TeploPriborList (Cap) SELECT c FROM (SELECT 'Радиатор МС-140' AS c UNION ALL SELECT 'Конвектор') "
                           "WHERE NOT EXISTS (SELECT 1 FROM TeploPriborList)"));
    db.Exec(QStringLiteral("UPDATE ZavisimSource SET TeploPribor = (SELECT MIN(Id) FROM TeploPriborList), ObemIspDoc = 12.5 WHERE IdObject = ? AND Id = ?"),
            {idObject, house});
    db.Exec(QStringLiteral("UPDATE PipesIn SET Podpor = 1, DiamPodpor = 18 WHERE IdObject = ? AND ParentId = ? AND Cod = 'Zav'"), {idObject, house});
    // the cold water of the house's water consumer, with its booster pump (the card's own water
    // consumer is left without one)
    const QString water = QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ?1 AND Tip = 1 AND IdNetwork = 3 AND Cod LIKE '%(ХВС)'");
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO HVS_Source (IdObject, Id, Cod) SELECT ?1, Id, 'HVS_' || Id FROM (%1)").arg(water), {idObject});
    db.Exec(QStringLiteral("UPDATE HVS_Source SET Rashod = COALESCE(Rashod, 0.8), PNS_Napor = COALESCE(PNS_Napor, 20), PNS_Sopr = COALESCE(PNS_Sopr, 0.5), "
                           "PNS_Kol = COALESCE(PNS_Kol, 1), PNS_Schem = 0 WHERE IdObject = ?1 AND Id IN (%1)").arg(water),
            {idObject});
    // life periods on a few elements: the three consumers and the first pipe
    db.Exec(QStringLiteral("UPDATE Schem SET DateB = '2005-09-01T00:00:00.000' WHERE IdObject = ? AND Id IN (?, ?, ?)"), {idObject, house, school, garden});
    db.Exec(QStringLiteral("UPDATE Schem SET DateB = '1998-06-15T00:00:00.000', DateE = '2048-12-31T00:00:00.000' WHERE IdObject = ?1 "
                           "AND Id = (SELECT MIN(Id) FROM Schem WHERE IdObject = ?1 AND Tip = 2)"),
            {idObject});
    // the line sections: their electric line, date and check
    for (const char *table : {"EL_AirLineInfo", "EL_KabLineInfo"})
        db.Exec(QStringLiteral("UPDATE %1 SET IdLine = CASE WHEN IdLine > 0 THEN IdLine ELSE IFNULL((SELECT MIN(Id) FROM ELines l "
                               "WHERE l.IdObject = %1.IdObject), 0) END, DateVvod = '2016-07-01T00:00:00.000', IsCheck = 1 WHERE IdObject = ?")
                    .arg(QLatin1String(table)),
                {idObject});
    // the buildings: a purpose and an owner
    db.Exec(QStringLiteral("UPDATE BuildingInfo SET Nazn = COALESCE(Nazn, (SELECT MIN(Id) FROM spr_Nazn)), "
                           "IdPrin = COALESCE(IdPrin, (SELECT MIN(Id) FROM spr_Organizations)), God = COALESCE(God, 1980) WHERE IdObject = ?"),
            {idObject});
}
