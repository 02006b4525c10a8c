#include "ElemRowsCopy.h"
#include "ElemSchems.h"
#include "MethodRegistry.h"
#include "db/SqlDb.h"
#include <algorithm>

namespace {

// A table that holds rows of elements, as the schema declares it in ElemTables.
struct DeclaredElemTable
{
    QString name, column, parent, kind;
    QString derived; // rows (alias src) another table's trigger makes: a copy leaves them to it
    int depth = 0;   // of the parent chain
};

QString Ident(const QString &name)
{
    return QStringLiteral("\"%1\"").arg(name);
}

// Every declared table the schema has, a parent before the tables below it.
QList<DeclaredElemTable> DeclaredElemTables(SqlDb &db)
{
    QList<DeclaredElemTable> tables;
    SqlQuery q(db, QStringLiteral("SELECT e.Name, e.ElemColumn, e.Parent, e.Kind, e.Derived FROM ElemTables e "
                                  "JOIN sqlite_master m ON m.type = 'table' AND m.name = e.Name COLLATE NOCASE ORDER BY e.Name"));
    while (q.Next())
        tables.append({q.Value(0).toString(), q.Value(1).toString(), q.Value(2).toString(), q.Value(3).toString(), q.Value(4).toString()});
    for (DeclaredElemTable &t : tables) {
        QString p = t.parent;
        while (!p.isEmpty()) {
            const auto up = std::find_if(tables.cbegin(), tables.cend(),
                                         [&](const DeclaredElemTable &u) { return u.name.compare(p, Qt::CaseInsensitive) == 0; });
            if (up == tables.cend() || ++t.depth > tables.size())
                throw MethodError(QStringLiteral("Таблица %1 ссылается на неизвестную таблицу элементов %2").arg(t.name, p));
            p = up->parent;
        }
    }
    std::stable_sort(tables.begin(), tables.end(), [](const DeclaredElemTable &a, const DeclaredElemTable &b) { return a.depth < b.depth; });
    return tables;
}

const DeclaredElemTable &ParentOf(const QList<DeclaredElemTable> &tables, const DeclaredElemTable &t)
{
    return *std::find_if(tables.cbegin(), tables.cend(),
                         [&](const DeclaredElemTable &u) { return u.name.compare(t.parent, Qt::CaseInsensitive) == 0; });
}

// The condition on a table's rows (alias src) that keeps those of the elements in
// vl_copy_elems; a table with a parent names rows of the parent that are kept.
QString KeptRows(const QList<DeclaredElemTable> &tables, const DeclaredElemTable &t, int idSource, const QString &alias)
{
    const QString column = alias + QLatin1Char('.') + Ident(t.column);
    if (t.parent.isEmpty())
        return QStringLiteral("%1 IN (SELECT Id FROM vl_copy_elems)").arg(column);
    const DeclaredElemTable &p = ParentOf(tables, t);
    const QString inner = QStringLiteral("p%1").arg(p.depth);
    return QStringLiteral("%1 IN (SELECT %2.Id FROM %3 %2 WHERE %2.IdObject = %4 AND %5)")
        .arg(column, inner, Ident(p.name), QString::number(idSource), KeptRows(tables, p, idSource, inner));
}

// A table's columns and its own key: the one integer column of its primary key besides the
// object that is not the element's column (renumbered by a copy with new ids), and whether that
// key is the row id (left to the table).
struct TableShape
{
    QStringList columns; // without IdObject
    QString ownKey;
    bool rowIdKey = false;
};

TableShape TableShapeOf(SqlDb &db, const DeclaredElemTable &t)
{
    TableShape s;
    QStringList keyCols;
    QString keyType;
    SqlQuery info(db, QStringLiteral("SELECT name, upper(type), pk FROM pragma_table_info(?) ORDER BY cid"));
    info.BindAll({t.name});
    while (info.Next()) {
        const QString col = info.Value(0).toString();
        if (col.compare(QLatin1String("IdObject"), Qt::CaseInsensitive) == 0)
            continue;
        s.columns << col;
        if (info.Value(2).toInt() > 0) {
            keyCols << col;
            keyType = info.Value(1).toString();
        }
    }
    const bool objectInKey = db.Scalar(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE pk > 0 AND name = 'IdObject' COLLATE NOCASE"),
                                       {t.name})
                                 .isValid();
    if (keyCols.size() == 1 && keyType == QLatin1String("INTEGER") && keyCols[0].compare(t.column, Qt::CaseInsensitive) != 0) {
        s.ownKey = keyCols[0];
        s.rowIdKey = !objectInKey;
    }
    return s;
}

} // namespace

void ClearCopyElems(SqlDb &db)
{
    db.Exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS vl_copy_elems (Id INTEGER PRIMARY KEY, NewId INTEGER)"));
    db.Exec(QStringLiteral("DELETE FROM vl_copy_elems"));
}

void CopyElementRows(SqlDb &db, const ElemRowsCopy &c)
{
    db.Exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS vl_copy_keys (Tab TEXT NOT NULL, OldKey INTEGER NOT NULL, "
                           "NewKey INTEGER NOT NULL, PRIMARY KEY (Tab, OldKey))"));
    db.Exec(QStringLiteral("DELETE FROM vl_copy_keys"));
    const QList<DeclaredElemTable> tables = DeclaredElemTables(db);
    for (const DeclaredElemTable &t : tables) {
        if (!c.kinds.isEmpty() && !c.kinds.contains(t.kind, Qt::CaseInsensitive))
            continue;
        const TableShape shape = TableShapeOf(db, t);
        QString kept = c.all ? QString() : QStringLiteral(" AND ") + KeptRows(tables, t, c.from, QStringLiteral("src"));
        if (!t.derived.isEmpty())
            kept += QStringLiteral(" AND NOT (%1)").arg(t.derived);
        const QString tab = Ident(t.name);
        // With new ids the table's own key is numbered on in the target (old to new kept for the
        // tables below it).
        const bool renumber = c.newIds && !shape.ownKey.isEmpty() && !shape.rowIdKey;
        if (renumber)
            db.Exec(QStringLiteral("INSERT INTO vl_copy_keys (Tab, OldKey, NewKey) SELECT ?, src.%1, "
                                   "(SELECT IFNULL(MAX(%1), 0) FROM %2 WHERE IdObject = ?) + ROW_NUMBER() OVER (ORDER BY src.%1) "
                                   "FROM %2 src WHERE src.IdObject = ?%3")
                        .arg(Ident(shape.ownKey), tab, kept),
                    {t.name, c.to, c.from});
        QStringList cols, exprs;
        for (const QString &col : shape.columns) {
            const QString plain = QStringLiteral("src.") + Ident(col);
            if (col == shape.ownKey && shape.rowIdKey)
                continue; // the table numbers it
            cols << Ident(col);
            if (!c.newIds)
                exprs << plain;
            else if (col == shape.ownKey)
                exprs << QStringLiteral("(SELECT NewKey FROM vl_copy_keys WHERE Tab = '%1' AND OldKey = %2)").arg(t.name, plain);
            else if (col.compare(t.column, Qt::CaseInsensitive) == 0 && t.parent.isEmpty())
                exprs << QStringLiteral("(SELECT IFNULL(NewId, Id) FROM vl_copy_elems WHERE Id = %1)").arg(plain);
            else if (col.compare(t.column, Qt::CaseInsensitive) == 0)
                exprs << QStringLiteral("IFNULL((SELECT NewKey FROM vl_copy_keys WHERE Tab = '%1' AND OldKey = %2), %2)")
                             .arg(ParentOf(tables, t).name, plain);
            else
                exprs << plain;
        }
        db.Exec(QStringLiteral("INSERT INTO %1 (IdObject, %2) SELECT ?, %3 FROM %1 src WHERE src.IdObject = ?%4")
                    .arg(tab, cols.join(QStringLiteral(", ")), exprs.join(QStringLiteral(", ")), kept),
                {c.to, c.from});
    }
    if (c.newIds)
        RemapGostSchemRefs(db, c.to);
    db.Exec(QStringLiteral("DELETE FROM vl_copy_keys"));
}
