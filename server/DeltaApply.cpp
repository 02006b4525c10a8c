/*
 * Writes a client's changed rows to one table in a single transaction and reports the outcome row
 * by row. ApplyDelta first checks what concerns the whole delta: login, provider, right, declared
 * columns and key fields; a failure there marks every row as failed before anything is written.
 * Then each row runs inside its own savepoint, where a RowRefused or an SqlError undoes that row
 * alone and the loop goes on. At the end the number of errors, held against the client's limit,
 * decides between commit and rollback.
 */
#include "DeltaApply.h"
#include "ServerEngine.h"
#include "ServerLog.h"
#include "ServerSession.h"
#include <QSet>

using namespace vlproto;

namespace {

// A row that may not be applied; the text goes to the client's error list.
struct RowRefused
{
    QString text;
};

QString Quoted(const QString &name)
{
    // Makes an SQL identifier: inner quotes are doubled, so a"b becomes "a""b" and cannot end the
    // name early.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Position of the first field with this name, ignoring case as SQL does for column names, or -1
// when the delta does not carry it.
int FieldIndex(const QVector<FieldDef> &fields, const QString &name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The positioned query as a row scope: does it return the row with these key values?
class RowScope
{
public:
    // Wraps the provider's query as a subquery and asks for one row by its keys. The provider must
    // declare at least one key, because the WHERE clause is built from the keys alone.
    RowScope(const Provider &p) : fParams(p.params)
    {
        QString inner = p.sql.trimmed();
        // A semicolon inside the parentheses of the subquery would be a syntax error.
        while (inner.endsWith(QLatin1Char(';')))
            inner.chop(1);
        QStringList where;
        // IS instead of = lets a null key value match a null in the row.
        for (const QString &k : p.access.Keys())
            where << QStringLiteral("vl_scope.%1 IS ?").arg(Quoted(k));
        // The line break before the closing parenthesis keeps a trailing -- comment in the query
        // from swallowing it. Both texts are put in by one arg call, so a %1 or %2 inside the
        // query, as in LIKE '%1', is not replaced.
        fSql = QStringLiteral("SELECT 1 FROM (%1\n) AS vl_scope WHERE %2 LIMIT 1").arg(inner, where.join(QStringLiteral(" AND ")));
    }
    // The query's own parameters come first because their placeholders stand in the inner query,
    // ahead of those for the keys. A found row yields the constant 1; an invalid value means that
    // there is none.
    bool Contains(SqlDb &db, const QVariantList &keyValues) const { return db.Scalar(fSql, fParams + keyValues).isValid(); }

private:
    QString fSql;
    QVariantList fParams;
};

// The server's clock in the form of the change stamps.
const QString kStampNow = QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now')");

} // namespace

// Rows are identified in the answer by their position in m.rows: errors carry that index and
// insertedIds runs parallel to it. The message itself is altered, since its date cells are
// converted in place.
ApplyResultMsg ApplyDelta(ServerSession &session, const Provider *p, ApplyUpdatesMsg &m)
{
    for (DeltaRow &row : m.rows)
        for (int i = 0; i < m.fields.size(); ++i)
            if (m.fields[i].type == FieldType::DateTime) {
                // A row may carry fewer values than there are fields, hence the size tests here
                // and the use of value() further down, which gives an invalid variant instead of
                // reading out of range.
                if (i < row.oldValues.size())
                    row.oldValues[i] = DateTimeCell(row.oldValues[i]);
                if (i < row.newValues.size())
                    row.newValues[i] = DateTimeCell(row.newValues[i]);
            }
    ApplyResultMsg out;
    out.id = m.id;
    // Gives every row the same text and drops errors and ids gathered so far, so it also serves
    // when the final commit fails after the rows have been worked through.
    auto failAll = [&](const QString &text) {
        out.errorCount = m.rows.size();
        out.errors.clear();
        for (int i = 0; i < m.rows.size(); ++i)
            out.errors.append({i, text});
        out.insertedIds.clear();
        return out;
    };
    if (!session.LoggedIn())
        return failAll(AccessDeniedPrefix + QStringLiteral("вход в систему не выполнен"));
    // An unknown provider and a read-only one get the same answer; the null test must come first,
    // as access is read through the pointer.
    if (!p || p->access.IsReadOnly())
        return failAll(QStringLiteral("Набор данных \"%1\" доступен только для чтения").arg(m.provider));
    const ProviderAccess &a = p->access;
    const QString table = a.UpdateTable();
    SqlDb &db = session.Db();

    std::optional<RowScope> scope;
    QVector<int> keyIdx;
    try {
        // An empty needed key means that the provider asks for no particular right at this point.
        if (!a.NeededKey().isEmpty() && rights::KeyLevel(session, a.NeededKey(), a.KonturId()) < int(AccLevel::Edit))
            return failAll(AccessDeniedPrefix + QStringLiteral("нет права \"%1\" на изменение").arg(a.NeededKey()));
        // Every declared name must be a column of the table: names come from the declaration and
        // the schema, never from the client.
        QSet<QString> tableFields;
        for (const QString &f : db.TableFields(table))
            tableFields.insert(f.toLower());
        QStringList declared;
        for (const QStringList *list : {&a.Keys(), &a.Updatable(), &a.InsertExtra()})
            declared << *list;
        for (const auto &f : a.FixedColumns())
            declared << f.first;
        if (!a.StampColumn().isEmpty())
            declared << a.StampColumn();
        if (!a.KonturColumnName().isEmpty())
            declared << a.KonturColumnName();
        for (const auto &ref : a.ObjectRefs())
            declared << ref.column;
        for (const QString &c : declared)
            if (!tableFields.contains(c.toLower())) {
                // The details go to the log only; the client just learns that the data set is
                // described wrongly on the server.
                qCWarning(lcServer) << "provider" << p->name << "declares" << c << "which table" << table << "does not have";
                return failAll(QStringLiteral("Набор данных \"%1\" описан на сервере неверно: изменения не сохранены").arg(m.provider));
            }
        // keyIdx[j] is the position in m.fields of a.Keys()[j]. The loops below pair the two lists
        // by index, so their order must stay the same.
        for (const QString &k : a.Keys())
            keyIdx.append(FieldIndex(m.fields, k));
        if (keyIdx.contains(-1))
            return failAll(QStringLiteral("Нет ключевого поля для сохранения изменений"));
        scope.emplace(*p);
        // Begun last, after every early return above, so that none of them leaves a transaction
        // open.
        db.Begin();
    } catch (const SqlError &e) {
        return failAll(DbErrorText(e));
    }

    auto keyValues = [&](const Row &values) {
        QVariantList out;
        for (int k : keyIdx)
            out << values.value(k);
        return out;
    };
    // A refused row leaves nothing behind, whatever it did before it was refused.
    auto undoRow = [&db] {
        try {
            // ROLLBACK TO undoes the row but keeps the savepoint on the stack; RELEASE then
            // removes it, so the next row can open its own under the same name. A failure here is
            // only logged, and the row's own error still reaches the client.
            db.Exec(QStringLiteral("ROLLBACK TO vl_row; RELEASE vl_row"));
        } catch (const SqlError &e) {
            qCWarning(lcServer) << "row undo failed:" << e.Text();
        }
    };
    // A row goes only into a contour the role may edit (ProviderAccess::KonturColumn).
    // Columns that name rows of another table name rows of the same object
    // (ProviderAccess::SameObject), the contour besides in a contour the role may edit.
    auto checkRefs = [&](const QString &col, const QVariant &value) {
        // Throws RowRefused, so it may be called only inside the try block of a row. A column can
        // be an object reference and the contour column at once, in which case both checks apply.
        for (const auto &ref : a.ObjectRefs())
            if (col.compare(ref.column, Qt::CaseInsensitive) == 0) {
                const QString refusal = rights::ObjectRefRefusal(session, ref, value);
                if (!refusal.isEmpty())
                    throw RowRefused{refusal};
            }
        if (a.KonturColumnName().isEmpty() || col.compare(a.KonturColumnName(), Qt::CaseInsensitive) != 0 || value.isNull())
            return;
        const std::optional<int> kontur = IntArgument(value);
        if (!kontur)
            throw RowRefused{QStringLiteral("Поле \"%1\" должно содержать номер контура").arg(col)};
        const QString refusal = rights::KonturEditRefusal(session, a.NeededKey(), a.KonturObject(), *kontur);
        if (!refusal.isEmpty())
            throw RowRefused{refusal};
    };
    // The stamp is written by the server, so both the insert and the update pass over whatever the
    // client sent for it.
    auto isStamp = [&a](const QString &field) { return !a.StampColumn().isEmpty() && field.compare(a.StampColumn(), Qt::CaseInsensitive) == 0; };
    // Starts out as zeros; updates, deletes and failed rows keep 0.
    out.insertedIds.resize(m.rows.size());
    for (int r = 0; r < m.rows.size(); ++r) {
        const DeltaRow &row = m.rows[r];
        try {
            // Has its own try block, because when the savepoint could not be opened there is
            // nothing for undoRow to return to.
            db.Exec(QStringLiteral("SAVEPOINT vl_row"));
        } catch (const SqlError &e) {
            ++out.errorCount;
            out.errors.append({r, DbErrorText(e)});
            continue;
        }
        try {
            if (row.kind == DeltaKind::Insert) {
                if (!a.Inserts())
                    throw RowRefused{QStringLiteral("Добавление записей в набор данных \"%1\" не разрешено").arg(m.provider)};
                QStringList cols, marks;
                QVariantList vals;
                for (int i = 0; i < m.fields.size(); ++i) {
                    // An empty cell not marked as changed is left out, so the column gets the
                    // table's default; one marked as changed is stored as an explicit null.
                    if (!row.changed.value(i) && row.newValues.value(i).isNull())
                        continue;
                    // Fixed and stamp columns are added after the loop from the server's side;
                    // taking them here too would name a column twice.
                    if (a.FixedValue(m.fields[i].name) || isStamp(m.fields[i].name))
                        continue;
                    const QString col = a.InsertableColumn(m.fields[i].name);
                    if (col.isEmpty()) {
                        // A key left empty is filled by the table.
                        if (keyIdx.contains(i) && row.newValues.value(i).isNull())
                            continue;
                        throw RowRefused{QStringLiteral("Поле \"%1\" не может быть задано при добавлении записи").arg(m.fields[i].name)};
                    }
                    checkRefs(col, row.newValues.value(i));
                    cols << Quoted(col);
                    marks << QStringLiteral("?");
                    vals << row.newValues.value(i);
                }
                for (const auto &[col, value] : a.FixedColumns()) {
                    cols << Quoted(col);
                    marks << QStringLiteral("?");
                    vals << value;
                }
                if (!a.StampColumn().isEmpty()) {
                    // The stamp's mark is an SQL expression and not a placeholder, so nothing is
                    // added to vals and the remaining values still line up with the question
                    // marks.
                    cols << Quoted(a.StampColumn());
                    marks << kStampNow;
                }
                // SQL has no empty column list, so a row without any column needs the DEFAULT
                // VALUES form.
                const QString sql = cols.isEmpty()
                    ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Quoted(table))
                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(Quoted(table), cols.join(','), marks.join(','));
                db.Exec(sql, vals);
                const qint64 newId = db.LastInsertId();
                // Rebuilds the key under which the new row was stored: a fixed value wins over the
                // client's, and an empty key takes the new row id. With a first key fixed at 1, an
                // empty second key and row id 57, the lookup uses 1 and 57.
                QVariantList keys = keyValues(row.newValues);
                for (int j = 0; j < keys.size(); ++j) {
                    if (const QVariant *fixed = a.FixedValue(a.Keys()[j]))
                        keys[j] = *fixed;
                    else if (keys[j].isNull())
                        keys[j] = newId;
                }
                // Whether the query returns the row can be asked only once it exists, so the test
                // follows the insert and a refusal takes the row out again through the savepoint.
                if (!scope->Contains(db, keys))
                    throw RowRefused{QStringLiteral("Новая запись не входит в доступный набор данных: добавление отклонено")};
                out.insertedIds[r] = newId;
            } else {
                // The old key values find the row, since the delta may carry different new ones.
                const QVariantList oldKeys = keyValues(row.oldValues);
                QStringList where;
                QVariantList whereParams;
                for (int j = 0; j < keyIdx.size(); ++j) {
                    where << Quoted(a.Keys()[j]) + QStringLiteral(" IS ?");
                    whereParams << oldKeys[j];
                }
                if (row.kind == DeltaKind::Delete) {
                    if (!a.Deletes())
                        throw RowRefused{QStringLiteral("Удаление записей из набора данных \"%1\" не разрешено").arg(m.provider)};
                    // Tested before the delete, as afterwards the row can no longer be looked up.
                    // The delete itself matches by key alone and does not compare the other
                    // columns.
                    if (!scope->Contains(db, oldKeys))
                        throw RowRefused{QStringLiteral("Запись не входит в доступный набор данных: удаление отклонено")};
                    db.Exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(Quoted(table), where.join(QStringLiteral(" AND "))), whereParams);
                    if (db.Changes() == 0)
                        throw RowRefused{QStringLiteral("Запись не найдена: возможно, она удалена другим пользователем")};
                } else {
                    if (!scope->Contains(db, oldKeys))
                        throw RowRefused{QStringLiteral("Запись не входит в доступный набор данных: изменение отклонено")};
                    QStringList sets;
                    QVariantList setParams;
                    for (int i = 0; i < m.fields.size(); ++i) {
                        if (!row.changed.value(i) || a.FixedValue(m.fields[i].name) || isStamp(m.fields[i].name))
                            continue;
                        const QString col = a.UpdatableColumn(m.fields[i].name);
                        // Equality is tested together with nullness, because comparing two
                        // variants need not tell a null from an empty value.
                        if (col.isEmpty()) {
                            // A kept column written back with the value it holds (a client saving
                            // its whole row) changes nothing.
                            if (row.newValues.value(i) == row.oldValues.value(i) &&
                                row.newValues.value(i).isNull() == row.oldValues.value(i).isNull())
                                continue;
                            throw RowRefused{QStringLiteral("Поле \"%1\" не может быть изменено").arg(m.fields[i].name)};
                        }
                        checkRefs(col, row.newValues.value(i));
                        sets << Quoted(col) + QStringLiteral(" = ?");
                        setParams << row.newValues.value(i);
                        // The row must still hold what the client read, else someone else changed it.
                        const FieldType t = m.fields[i].type;
                        if (t != FieldType::DateTime && t != FieldType::Blob) {
                            where << Quoted(col) + QStringLiteral(" IS ?");
                            whereParams << row.oldValues.value(i);
                        }
                    }
                    // With nothing to set, no UPDATE runs, the stamp stays as it was and the row
                    // counts as applied.
                    if (!sets.isEmpty()) {
                        QVariantList fixedParams;
                        for (const auto &[col, value] : a.FixedColumns()) {
                            sets << Quoted(col) + QStringLiteral(" = ?");
                            fixedParams << value;
                        }
                        // The fixed values must follow the client's values, just as their columns
                        // do in sets.
                        setParams += fixedParams;
                        if (!a.StampColumn().isEmpty())
                            sets << Quoted(a.StampColumn()) + QStringLiteral(" = ") + kStampNow;
                        // SET placeholders precede those of WHERE, hence the order of the
                        // parameters. Changing a column from 1 to 2 in the row with key 7 binds 2,
                        // 7, 1; if another user has stored 3 meanwhile, no row matches and
                        // Changes() is 0.
                        db.Exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(Quoted(table), sets.join(','), where.join(QStringLiteral(" AND "))),
                                setParams + whereParams);
                        if (db.Changes() == 0)
                            throw RowRefused{QStringLiteral("Запись изменена или удалена другим пользователем")};
                    }
                }
            }
            // Keeps the row's changes within the outer transaction; they become permanent only
            // with the commit below.
            db.Exec(QStringLiteral("RELEASE vl_row"));
        } catch (const RowRefused &e) {
            undoRow();
            ++out.errorCount;
            out.errors.append({r, e.text});
        } catch (const SqlError &e) {
            undoRow();
            ++out.errorCount;
            out.errors.append({r, DbErrorText(e)});
        }
    }
    try {
        // A negative limit means no limit. With 0 a single failed row discards the whole delta;
        // with 2, two failures still commit the good rows and a third rolls everything back.
        if (m.maxErrors >= 0 && out.errorCount > m.maxErrors) {
            db.Rollback();
            // The rows that had been inserted no longer exist, so their ids must not reach the
            // client.
            out.insertedIds.fill(0);
        } else {
            db.Commit();
        }
    } catch (const SqlError &e) {
        db.Rollback();
        return failAll(DbErrorText(e));
    }
    return out;
}
