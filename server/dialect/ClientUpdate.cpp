#include "dialect/ClientUpdate.h"
#include "Access.h"
#include "MethodRegistry.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include "dialect/ClientQuery.h"
#include "dialect/SqlTokens.h"

using clientsql::Tok;
using clientsql::Token;

namespace {

[[noreturn]] void Refuse(const QString &text) { throw MethodError(text); }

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

// One parsed statement: columns with their bound values, and the condition's client text.
struct TUpdate
{
    TWritable table;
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
            out.append(Statement());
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
    QVariant Value()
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
        if (IsOp(t, "(") && IsWord(Peek(1), "SELECT")) {
            ++fAt;
            const QString select = Span(true);
            ++fAt;
            const TClientQuery q = TranslateClientQuery(fC, select);
            SqlQuery run(fC.Db(), q.sql);
            run.BindAll(q.params);
            return run.Next() ? run.Value(0) : QVariant();
        }
        Refuse(QStringLiteral("Значение поля может быть только числом, текстом, NULL или вложенным запросом (позиция %1)").arg(t.pos + 1));
    }
    TUpdate Statement()
    {
        Expect(IsWord(Peek(), "UPDATE"), QStringLiteral("UPDATE"));
        TUpdate u;
        u.table = WritableTable(fC.Db(), Name());
        Expect(IsWord(Peek(), "SET"), QStringLiteral("SET"));
        for (;;) {
            const QString column = Name();
            qsizetype at = -1;
            for (qsizetype i = 0; i < u.table.columns.size() && at < 0; ++i)
                if (u.table.columns[i].compare(column, Qt::CaseInsensitive) == 0)
                    at = i;
            if (at < 0)
                Refuse(QStringLiteral("Поле \"%1\" таблицы \"%2\" недоступно для изменения").arg(column, u.table.name));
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
        const QVector<Token> t = clientsql::Tokenize(text);
        return IsWord(t.first(), "UPDATE");
    } catch (const MethodError &) {
        return false;
    }
}

int RunClientUpdate(MethodContext &c, const QString &text)
{
    if (text.size() > 1000000)
        Refuse(QStringLiteral("Текст запроса слишком велик"));
    const int object = c.SessionObject();
    QVector<TUpdate> updates = TParser(c, text).Run();
    for (const TUpdate &u : updates)
        if (const QString refusal = rights::ObjectEditRefusal(c.Session(), object, u.table.key); !refusal.isEmpty())
            Refuse(refusal);
    SqlDb &db = c.Db();
    return db.InTransaction([&] {
        int changed = 0;
        for (const TUpdate &u : updates) {
            // The rows the condition selects among those of the session's object.
            const QString quoted = QLatin1Char('[') + u.table.name + QLatin1Char(']');
            const TClientQuery select = TranslateClientQuery(
                c, QStringLiteral("SELECT %1.[Id] FROM %1 WHERE %1.[IdObject] = %2 AND (%3)").arg(quoted).arg(object).arg(u.where));
            QVariantList ids;
            {
                SqlQuery q(db, select.sql);
                q.BindAll(select.params);
                while (q.Next())
                    ids << q.Value(0);
            }
            QStringList sets;
            for (const QString &col : u.columns)
                sets << QStringLiteral("\"%1\" = ?").arg(col);   // the schema's own spelling, listed in ClientTables
            SqlQuery write(db, QStringLiteral("UPDATE \"%1\" SET %2 WHERE IdObject = ? AND Id = ?").arg(u.table.name, sets.join(QStringLiteral(", "))));
            for (const QVariant &id : ids) {
                QVariantList values = u.values;
                values << object << id;
                write.Reset();
                write.BindAll(values);
                write.Exec();
                changed += db.Changes();
            }
        }
        return changed;
    });
}
