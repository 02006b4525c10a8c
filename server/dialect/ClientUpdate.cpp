#include "dialect/ClientUpdate.h"
#include "Access.h"
#include "MethodRegistry.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include "dialect/ClientQuery.h"
#include "dialect/SqlTokens.h"
#include "ServerLog.h"
#include <QRegularExpression>
#include <QSet>
#include <optional>

using clientsql::Refuse;
using clientsql::Tok;
using clientsql::Token;

namespace {

bool IsWord(const Token &t, const char *word) { return t.kind == Tok::Word && t.upper == QLatin1String(word); }
bool IsOp(const Token &t, const char *op) { return t.kind == Tok::Op && t.text == QLatin1String(op); }

// A table that client writes may change: its schema name, access key and writable columns.
struct TWritable
{
    QString name;
    QString key;
    QStringList columns;
};

TWritable WritableTable(SqlDb &db, const QString &table)
{
    SqlQuery q(db, QStringLiteral("SELECT Name, AccKey, Writable FROM ClientTables WHERE Name = ? AND Kind = 0 AND Writable <> ''"));
    q.Bind(1, table);
    if (!q.Next())
        Refuse(QStringLiteral("Таблица \"%1\" недоступна для изменения").arg(table));
    TWritable w{q.Value(0).toString(), q.Value(1).toString(), q.Value(2).toString().split(QLatin1Char(','), Qt::SkipEmptyParts)};
    if (w.key.isEmpty())
        w.key = QStringLiteral("fn_Edit");
    return w;
}

// The columns of an object's element rows ("Schem_<N>") that imports may change.
const QStringList kElementColumns = {QStringLiteral("Cod"), QStringLiteral("DateB"), QStringLiteral("DateE"), QStringLiteral("Geo")};

// One parsed statement. An update: columns with their bound values and the condition's client
// text over the rows of object. An insert: one row of an element's parameter, keys (Id, IdObject,
// IdParam) and one column with its value.
struct TUpdate
{
    TWritable table;
    QString clientName;   // the table as the client named it
    int object = 0;
    bool insert = false;
    QVariantList keys;
    QStringList columns;
    QVariantList values;
    QString where;
};

class TParser
{
public:
    TParser(MethodContext &c, const QString &text) : fC(c), fText(text), fTokens(clientsql::Tokenize(text)) {}

    QVector<TUpdate> Run()
    {
        QVector<TUpdate> out;
        while (Peek().kind != Tok::End) {
            if (IsOp(Peek(), ";")) {
                ++fAt;
                continue;
            }
            out.append(IsWord(Peek(), "INSERT") ? Insert() : Statement());
        }
        if (out.isEmpty())
            Refuse(QStringLiteral("Пустой запрос на изменение данных"));
        return out;
    }

private:
    const Token &Peek(int ahead = 0) const { return fTokens[std::min<qsizetype>(fAt + ahead, fTokens.size() - 1)]; }
    QString Name()
    {
        const Token &t = Peek();
        if (t.kind != Tok::Word && t.kind != Tok::Quoted)
            Refuse(QStringLiteral("Ожидается имя в запросе на изменение данных (позиция %1)").arg(t.pos + 1));
        ++fAt;
        return t.text;
    }
    void Expect(bool ok, const QString &what)
    {
        if (!ok)
            Refuse(QStringLiteral("Ожидается %1 в запросе на изменение данных (позиция %2)").arg(what).arg(Peek().pos + 1));
        ++fAt;
    }
    // The tokens from the current one to the closing bracket or the statement's end, brackets
    // balanced; the text they cover.
    QString Span(bool inBracket)
    {
        const qsizetype from = Peek().pos;
        int depth = 0;
        while (Peek().kind != Tok::End) {
            const Token &t = Peek();
            if (IsOp(t, "("))
                ++depth;
            else if (IsOp(t, ")")) {
                if (depth == 0)
                    break;
                --depth;
            } else if (IsOp(t, ";") && depth == 0)
                break;
            ++fAt;
        }
        if (depth != 0 || (inBracket != IsOp(Peek(), ")")))
            Refuse(QStringLiteral("Непарные скобки в запросе на изменение данных"));
        return fText.mid(from, Peek().pos - from);
    }
    QVariant Value(bool allowSelect = true)
    {
        const Token &t = Peek();
        if (t.kind == Tok::String) {
            ++fAt;
            return t.text;
        }
        if (IsWord(t, "NULL")) {
            ++fAt;
            return QVariant();
        }
        const bool negative = IsOp(t, "-");
        if (negative || t.kind == Tok::Number) {
            if (negative)
                ++fAt;
            const Token &n = Peek();
            bool ok = false;
            const double d = n.text.toDouble(&ok);
            if (n.kind != Tok::Number || !ok)
                Refuse(QStringLiteral("Ожидается число в запросе на изменение данных (позиция %1)").arg(n.pos + 1));
            ++fAt;
            const qlonglong i = n.text.toLongLong(&ok);
            if (ok)
                return negative ? -i : i;
            return negative ? -d : d;
        }
        if (allowSelect && IsOp(t, "(") && IsWord(Peek(1), "SELECT")) {
            ++fAt;
            const QString select = Span(true);
            ++fAt;
            const TClientQuery q = TranslateClientQuery(fC, select);
            SqlQuery run(fC.Db(), q.sql);
            run.BindAll(q.params);
            return run.Next() ? run.Value(0) : QVariant();
        }
        Refuse(allowSelect ? QStringLiteral("Значение поля может быть только числом, текстом, NULL или вложенным запросом (позиция %1)").arg(t.pos + 1)
                           : QStringLiteral("Значение поля может быть только числом, текстом или NULL (позиция %1)").arg(t.pos + 1));
    }
    // The writable table a statement names: "Schem_<N>" is the element rows of object N, any
    // other name a writable table of ClientTables over the rows of the session's object.
    void Target(TUpdate &u)
    {
        static const QRegularExpression perObject(QStringLiteral("^schem_(\\d{1,9})$"), QRegularExpression::CaseInsensitiveOption);
        u.clientName = Name();
        if (const QRegularExpressionMatch m = perObject.match(u.clientName); m.hasMatch()) {
            u.table = WritableTable(fC.Db(), QStringLiteral("Schem"));
            u.table.columns = kElementColumns;
            u.object = m.captured(1).toInt();
        } else {
            u.table = WritableTable(fC.Db(), u.clientName);
            u.object = fC.SessionObject();
        }
    }
    int Column(const TUpdate &u)
    {
        const QString column = Name();
        for (qsizetype i = 0; i < u.table.columns.size(); ++i)
            if (u.table.columns[i].compare(column, Qt::CaseInsensitive) == 0)
                return int(i);
        Refuse(QStringLiteral("Поле \"%1\" таблицы \"%2\" недоступно для изменения").arg(column, u.clientName));
    }
    int WholeNumber()
    {
        const Token &t = Peek();
        bool ok = false;
        const qlonglong n = t.text.toLongLong(&ok);
        if (t.kind != Tok::Number || !ok || n < 0 || n > 0x7fffffff)
            Refuse(QStringLiteral("Ожидается целое число в запросе на изменение данных (позиция %1)").arg(t.pos + 1));
        ++fAt;
        return int(n);
    }
    // INSERT [INTO] table (Id, IdObject, IdParam, column) VALUES (id, object, parameter, value)
    TUpdate Insert()
    {
        ++fAt;
        if (IsWord(Peek(), "INTO"))
            ++fAt;
        TUpdate u;
        u.insert = true;
        Target(u);
        Expect(IsOp(Peek(), "("), QStringLiteral("\"(\""));
        for (const char *key : {"ID", "IDOBJECT", "IDPARAM"}) {
            const Token &t = Peek();
            if (!IsWord(t, key))
                Refuse(QStringLiteral("Ожидается поле %1 в запросе на изменение данных (позиция %2)").arg(QString::fromLatin1(key)).arg(t.pos + 1));
            ++fAt;
            Expect(IsOp(Peek(), ","), QStringLiteral("\",\""));
        }
        u.columns << u.table.columns[Column(u)];
        Expect(IsOp(Peek(), ")"), QStringLiteral("\")\""));
        Expect(IsWord(Peek(), "VALUES"), QStringLiteral("VALUES"));
        Expect(IsOp(Peek(), "("), QStringLiteral("\"(\""));
        for (int i = 0; i < 3; ++i) {
            u.keys << WholeNumber();
            Expect(IsOp(Peek(), ","), QStringLiteral("\",\""));
        }
        u.values << Value(false);
        Expect(IsOp(Peek(), ")"), QStringLiteral("\")\""));
        if (u.clientName.startsWith(QLatin1String("schem_"), Qt::CaseInsensitive) || u.keys[1].toInt() != u.object)
            Refuse(QStringLiteral("Строки можно добавлять только в таблицу параметров текущего объекта"));
        return u;
    }
    TUpdate Statement()
    {
        Expect(IsWord(Peek(), "UPDATE"), QStringLiteral("UPDATE"));
        TUpdate u;
        Target(u);
        Expect(IsWord(Peek(), "SET"), QStringLiteral("SET"));
        for (;;) {
            const int at = Column(u);
            Expect(IsOp(Peek(), "="), QStringLiteral("\"=\""));
            const QVariant v = Value();
            const qsizetype same = u.columns.indexOf(u.table.columns[at]);
            if (same >= 0) {
                u.values[same] = v;
            } else {
                u.columns << u.table.columns[at];
                u.values << v;
            }
            if (!IsOp(Peek(), ","))
                break;
            ++fAt;
        }
        Expect(IsWord(Peek(), "WHERE"), QStringLiteral("WHERE"));
        u.where = Span(false);
        if (u.where.trimmed().isEmpty())
            Refuse(QStringLiteral("Пустое условие в запросе на изменение данных"));
        return u;
    }

    MethodContext &fC;
    const QString fText;
    const QVector<Token> fTokens;
    qsizetype fAt = 0;
};

} // namespace

bool IsClientUpdate(const QString &text)
{
    try {
        const Token t = clientsql::FirstToken(text);
        return IsWord(t, "UPDATE") || IsWord(t, "INSERT");
    } catch (const MethodError &) {
        return false;
    }
}

namespace {

// Refuses a row of an element in a contour the role may not edit (elements of no contour, and
// rows that are no element's, follow the object's right alone).
class TKonturGate
{
public:
    explicit TKonturGate(MethodContext &c) : fC(c), fKontur(c.Db(), QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ?")) {}
    // The element's contour; none when object has no element id.
    std::optional<int> Kontur(int object, const QVariant &id)
    {
        fKontur.Reset();
        fKontur.BindAll({object, id});
        if (!fKontur.Next())
            return std::nullopt;
        return fKontur.Value(0).toInt();
    }
    void Check(const TUpdate &u, int kontur)
    {
        if (kontur <= 0 || fPassed.contains({u.object, kontur}))
            return;
        if (const QString refusal = rights::KonturEditRefusal(fC.Session(), u.table.key, u.object, kontur); !refusal.isEmpty())
            Refuse(refusal);
        fPassed.insert({u.object, kontur});
    }

private:
    MethodContext &fC;
    SqlQuery fKontur;
    QSet<std::pair<int, int>> fPassed;
};

// One row a call writes: of update statement `update`, the element `id` (an insert: its keys).
struct TRowWrite
{
    qsizetype update;
    QVariant id;
};

// An insert's row checked before anything is written: the element in a contour the role may
// edit, the parameter known, the row not written before, in the database or in this call.
void CheckInsert(MethodContext &c, TKonturGate &gate, const TUpdate &u, QSet<QString> &seen)
{
    SqlDb &db = c.Db();
    const QVariant id = u.keys[0], param = u.keys[2];
    const std::optional<int> kontur = gate.Kontur(u.object, id);
    if (!kontur)
        Refuse(QStringLiteral("Элемент %1 не найден в объекте %2").arg(id.toInt()).arg(u.object));
    gate.Check(u, *kontur);
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM DopParams WHERE Id = ?"), {param}).isValid())
        Refuse(QStringLiteral("Параметр %1 не найден").arg(param.toInt()));
    const QString key = QStringLiteral("%1/%2/%3").arg(u.table.name).arg(id.toLongLong()).arg(param.toLongLong());
    if (seen.contains(key)
        || db.Scalar(QStringLiteral("SELECT 1 FROM \"%1\" WHERE IdObject = ? AND Id = ? AND IdParam = ?").arg(u.table.name), {u.object, id, param}).isValid())
        Refuse(QStringLiteral("Значение параметра %1 элемента %2 уже записано").arg(param.toInt()).arg(id.toInt()));
    seen.insert(key);
}

// The elements an update's condition selects among those of its object, each checked.
QVariantList UpdatedRows(MethodContext &c, TKonturGate &gate, const TUpdate &u)
{
    const QString quoted = QLatin1Char('[') + u.clientName + QLatin1Char(']');
    const TClientQuery select = TranslateClientQuery(
        c, QStringLiteral("SELECT %1.[Id] FROM %1 WHERE %1.[IdObject] = %2 AND (%3)").arg(quoted).arg(u.object).arg(u.where));
    QVariantList ids;
    {
        SqlQuery q(c.Db(), select.sql);
        q.BindAll(select.params);
        while (q.Next())
            ids << q.Value(0);
    }
    for (const QVariant &id : ids)
        gate.Check(u, gate.Kontur(u.object, id).value_or(0));
    return ids;
}

// The statement that writes a row of the update (prepared once per update).
QString WriteSql(const TUpdate &u)
{
    if (u.insert)
        return QStringLiteral("INSERT INTO \"%1\" (Id, IdObject, IdParam, \"%2\") VALUES (?, ?, ?, ?)").arg(u.table.name, u.columns.first());
    QStringList sets;
    for (const QString &col : u.columns)
        sets << QStringLiteral("\"%1\" = ?").arg(col);   // the schema's own spelling, listed in ClientTables
    return QStringLiteral("UPDATE \"%1\" SET %2 WHERE IdObject = ? AND Id = ?").arg(u.table.name, sets.join(QStringLiteral(", ")));
}

} // namespace

int RunClientUpdate(MethodContext &c, const QString &text)
{
    clientsql::CheckTextSize(text);
    QVector<TUpdate> updates = TParser(c, text).Run();
    for (const TUpdate &u : updates)
        if (const QString refusal = rights::ObjectEditRefusal(c.Session(), u.object, u.table.key); !refusal.isEmpty())
            Refuse(refusal);
    SqlDb &db = c.Db();
    // Every row is found and checked before anything is written: the write lock is taken for
    // the writing alone.
    std::vector<TRowWrite> rows;
    {
        TKonturGate gate(c);
        QSet<QString> seen;
        for (qsizetype i = 0; i < updates.size(); ++i) {
            const TUpdate &u = updates[i];
            if (u.insert) {
                CheckInsert(c, gate, u, seen);
                rows.push_back({i, u.keys[0]});
            } else {
                for (const QVariant &id : UpdatedRows(c, gate, u))
                    rows.push_back({i, id});
            }
        }
    }
    // Written in batches: another user's save waits for one batch at most.
    std::vector<std::unique_ptr<SqlQuery>> writes(size_t(updates.size()));
    // A view (VvodInfo) is written by its triggers, which the direct count leaves out: each row
    // found above is one row written.
    std::vector<bool> views(size_t(updates.size()));
    for (qsizetype i = 0; i < updates.size(); ++i)
        views[size_t(i)] = db.Scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'view' AND name = ? COLLATE NOCASE"),
                                     {updates[i].table.name})
                               .isValid();
    TBatchedWrite batch(db);
    int changed = 0;
    try {
        for (const TRowWrite &r : rows) {
            batch.Step();
            const TUpdate &u = updates[r.update];
            auto &write = writes[size_t(r.update)];
            if (!write)
                write = std::make_unique<SqlQuery>(db, WriteSql(u));
            QVariantList values = u.insert ? QVariantList{r.id, u.object, u.keys[2], u.values.first()} : u.values + QVariantList{u.object, r.id};
            write->Reset();
            write->BindAll(values);
            write->Exec();
            write->Reset();
            changed += views[size_t(r.update)] ? 1 : db.Changes();
        }
        batch.Finish();
    } catch (const SqlError &e) {
        qCWarning(lcServer).noquote() << "client write failed:" << e.Text();
        writes.clear();
        const int committed = batch.Committed();
        if (committed > 0)
            Refuse(QStringLiteral("Ошибка записи данных запроса клиента: записано строк %1 из %2, остальные не записаны (%3)")
                       .arg(committed).arg(rows.size()).arg(DbErrorText(e)));
        Refuse(QStringLiteral("Ошибка записи данных запроса клиента: %1").arg(DbErrorText(e)));
    }
    return changed;
}
