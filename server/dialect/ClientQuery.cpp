/*
 * Turns a client's T-SQL SELECT, together with the DECLARE and SET statements before it, into one
 * SQLite statement and the list of values to bind to it. The text is cut into tokens, and a
 * recursive-descent reader then moves one shared position through them, returning SQL text piece
 * by piece from the whole select down to single operands. Table names go through a resolver, which
 * may swap a name for a sub-select filtered by object. Limits on length and nesting are checked
 * along the way, and a breach refuses the whole query. The finished SQL is tried on the database
 * before it is handed back.
 */
#include "dialect/ClientQuery.h"
#include "dialect/SqlTokens.h"
#include "MethodRegistry.h"
#include "ServerLog.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <string_view>
#include <QRegularExpression>
#include <sqlite3.h>

namespace {

// The translated text of a query is at most this long (variables expanded).
constexpr qsizetype kMaxTranslatedChars = 256 * 1024;

QString TooLargeText()
{
    return QStringLiteral("Запрос клиента слишком велик: после подстановки переменных он длиннее %1 КБ").arg(kMaxTranslatedChars / 1024);
}

// Expressions, conditions, NOT, unary signs, brackets of table sources and sub-selects nest at
// most this deep: the reader calls itself once per level (and SQLite's parser takes about 100).
constexpr int kMaxNesting = 64;
constexpr int kMaxSubSelects = 32;

QString TooDeepText()
{
    return QStringLiteral("Запрос клиента слишком глубоко вложен: больше %1 уровней скобок, NOT или знаков").arg(kMaxNesting);
}

// Tokens of the client's dialect (SqlTokens.h).
using clientsql::Refuse;
using clientsql::Tok;
using clientsql::Token;
using clientsql::Tokenize;

// --- Translation --------------------------------------------------------------------------------

// What an expression is known to give: for "+" between texts.
enum class Kind { Unknown, Number, Text };

// A piece of finished SQLite text with what is known about its result. Operators put brackets
// around what they build, so a piece can go inside a larger one without SQLite's own precedence
// regrouping it.
struct Expr
{
    QString sql;
    Kind kind = Kind::Unknown;
};

// T-SQL functions: SQLite name, argument counts, result kind.
struct FuncDef
{
    const char *tsql;
    const char *sqlite;
    int minArgs;
    int maxArgs;
    // Unknown here means that the result follows the arguments: Function then takes the first
    // known kind among them.
    Kind kind;
};
// Function looks names up here and refuses those it does not find, so this table is the list of
// what a client may call. The vl_ names are not built into SQLite: they must be registered on the
// connection before the translated SQL is prepared. MIN and MAX stop at one argument because
// SQLite treats them with two or more as plain functions of one row, not as aggregates.
const FuncDef kFunctions[] = {
    {"ISNULL", "IFNULL", 2, 2, Kind::Unknown},
    {"COALESCE", "COALESCE", 2, 32, Kind::Unknown},
    {"NULLIF", "NULLIF", 2, 2, Kind::Unknown},
    {"ABS", "ABS", 1, 1, Kind::Number},
    {"ROUND", "vl_round", 1, 3, Kind::Number},
    {"CEILING", "vl_ceiling", 1, 1, Kind::Number},
    {"FLOOR", "vl_floor", 1, 1, Kind::Number},
    {"SIGN", "vl_sign", 1, 1, Kind::Number},
    {"SQRT", "vl_sqrt", 1, 1, Kind::Number},
    {"SQUARE", "vl_square", 1, 1, Kind::Number},
    {"POWER", "vl_power", 2, 2, Kind::Number},
    {"EXP", "vl_exp", 1, 1, Kind::Number},
    {"LOG", "vl_log", 1, 2, Kind::Number},
    {"LOG10", "vl_log10", 1, 1, Kind::Number},
    {"SIN", "vl_sin", 1, 1, Kind::Number},
    {"COS", "vl_cos", 1, 1, Kind::Number},
    {"TAN", "vl_tan", 1, 1, Kind::Number},
    {"COT", "vl_cot", 1, 1, Kind::Number},
    {"ASIN", "vl_asin", 1, 1, Kind::Number},
    {"ACOS", "vl_acos", 1, 1, Kind::Number},
    {"ATAN", "vl_atan", 1, 1, Kind::Number},
    {"ATN2", "vl_atn2", 2, 2, Kind::Number},
    {"DEGREES", "vl_degrees", 1, 1, Kind::Number},
    {"RADIANS", "vl_radians", 1, 1, Kind::Number},
    {"PI", "vl_pi", 0, 0, Kind::Number},
    {"LEN", "vl_len", 1, 1, Kind::Number},
    {"UPPER", "vl_upper", 1, 1, Kind::Text},
    {"LOWER", "vl_lower", 1, 1, Kind::Text},
    {"LTRIM", "LTRIM", 1, 1, Kind::Text},
    {"RTRIM", "RTRIM", 1, 1, Kind::Text},
    {"SUBSTRING", "SUBSTR", 3, 3, Kind::Text},
    {"LEFT", "vl_left", 2, 2, Kind::Text},
    {"RIGHT", "vl_right", 2, 2, Kind::Text},
    {"REPLACE", "REPLACE", 3, 3, Kind::Text},
    {"CHARINDEX", "vl_charindex", 2, 3, Kind::Number},
    {"CONCAT", "vl_concat", 2, 32, Kind::Text},
    {"GETDATE", "vl_getdate", 0, 0, Kind::Text},
    {"YEAR", "vl_year", 1, 1, Kind::Number},
    {"MONTH", "vl_month", 1, 1, Kind::Number},
    {"DAY", "vl_day", 1, 1, Kind::Number},
    {"COUNT", "COUNT", 1, 1, Kind::Number},
    {"SUM", "SUM", 1, 1, Kind::Number},
    {"AVG", "AVG", 1, 1, Kind::Number},
    {"MIN", "MIN", 1, 1, Kind::Unknown},
    {"MAX", "MAX", 1, 1, Kind::Unknown},
};

// Geometry methods: SQLite function and the number of arguments besides the geometry.
struct MethodDef
{
    const char *tsql;
    const char *sqlite;
    int args;
};
// FindMethod compares these names without regard to case. The count tells MethodCall how many
// comma-separated expressions to read before the closing bracket; the geometry itself goes in
// front of them as the first SQL argument.
const MethodDef kMethods[] = {
    {"STArea", "vl_starea", 0},       {"STLength", "vl_stlength", 0},     {"STNumPoints", "vl_stnumpoints", 0},
    {"STDistance", "vl_stdistance", 1}, {"STContains", "vl_stcontains", 1}, {"STCrosses", "vl_stcrosses", 1},
    {"STWithin", "vl_stwithin", 1},
};

// Words that end an expression or a table source where an alias could stand (upper case,
// sorted for a binary search).
bool IsReserved(const QString &upper)
{
    // The binary search needs strict byte order, so a new word has to go in at its sorted place. A
    // word of more than 10 characters would also need the length test and the buffer below
    // enlarged.
    static constexpr std::string_view words[] = {"ALL", "ALTER", "AND", "APPLY", "AS", "ASC", "ATTACH", "BEGIN", "BETWEEN", "BY", "CASE", "COMMIT", "CREATE", "CROSS", "DECLARE", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END", "ESCAPE", "EXCEPT", "EXEC", "EXECUTE", "EXISTS", "FOR", "FROM", "FULL", "GO", "GROUP", "HAVING", "IN", "INNER", "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "LEFT", "LIKE", "NOT", "NULL", "ON", "OPTION", "OR", "ORDER", "OUTER", "PRAGMA", "RIGHT", "ROLLBACK", "SELECT", "SET", "THEN", "TOP", "UNION", "UPDATE", "VALUES", "WHEN", "WHERE", "WITH"};
    if (upper.size() > 10)
        return false;
    char buf[12];
    for (qsizetype i = 0; i < upper.size(); ++i) {
        const char16_t u = upper[i].unicode();
        // The list is plain ASCII, so a word with any other letter, a Cyrillic column name for
        // instance, cannot be on it and counts as a name.
        if (u > 127)
            return false;
        buf[i] = char(u);
    }
    const std::string_view w(buf, std::size_t(upper.size()));
    return std::binary_search(std::begin(words), std::end(words), w);
}

QString Name(const QString &n) { return QLatin1Char('[') + n + QLatin1Char(']'); }

QString SqlString(const QString &s)
{
    // Doubling the quote keeps it inside the literal: O'Neil becomes 'O''Neil', where a single
    // quote would end the text early.
    QString t = s;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// Reads one query by recursive descent, with a method for each grammar rule and one token position
// shared by them all. A method that reads a rule leaves the position just after it. Variables,
// bound values, the waiting TOP and the depth counters are state of a single query, so an object
// serves for one Run.
class Translator
{
public:
    Translator(const QString &text, const TTableResolver &resolver) : fText(text), fTokens(Tokenize(text)), fResolver(resolver) {}

    TClientQuery Run()
    {
        // The variables have to be known before the SELECT is read, because a use of @x is
        // replaced by its text on the spot.
        Prologue();
        if (!IsWord("SELECT"))
            Refuse(QStringLiteral("Запрос клиента должен быть одним оператором SELECT"));
        TClientQuery q;
        q.sql = Select();
        while (IsOp(";"))
            ++fi;
        // Whatever the grammar did not take surfaces here: a second statement, or a clause that no
        // method reads, is still waiting at this point and refuses the query.
        if (Peek().kind != Tok::End)
            Refuse(QStringLiteral("Запрос клиента должен быть одним оператором SELECT: после него стоит \"%1\"").arg(Peek().text));
        if (q.sql.size() > kMaxTranslatedChars)
            Refuse(TooLargeText());
        q.params = fParams;
        return q;
    }

private:
    // One more level of nesting while it lives; refused past kMaxNesting.
    class TNest
    {
    public:
        explicit TNest(int &depth) : fDepth(depth)
        {
            // The counter goes up before the test, so 64 levels pass and the 65th is refused.
            if (++fDepth > kMaxNesting)
                Refuse(TooDeepText());
        }
        ~TNest() { --fDepth; }
        // A copy would lower the same counter a second time when it is destroyed, and the limit
        // would then let deeper nesting through.
        TNest(const TNest &) = delete;
        TNest &operator=(const TNest &) = delete;

    private:
        int &fDepth;
    };

    // --- token helpers
    const Token &Peek(int ahead = 0) const { return fTokens[qMin(fi + ahead, int(fTokens.size()) - 1)]; }
    // The comparison uses the upper-case form, so keywords match in any case. It also asks for a
    // plain word: a quoted [select] has another token kind and stays usable as a name.
    bool IsWord(const char *w, int ahead = 0) const
    {
        const Token &t = Peek(ahead);
        return t.kind == Tok::Word && t.upper == QLatin1String(w);
    }
    bool IsOp(const char *op, int ahead = 0) const
    {
        const Token &t = Peek(ahead);
        return t.kind == Tok::Op && t.text == QLatin1String(op);
    }
    // Steps over the word if it is next and tells whether it was. On a mismatch the position stays
    // where it is, which lets callers try one alternative after another.
    bool AcceptWord(const char *w)
    {
        if (!IsWord(w))
            return false;
        ++fi;
        return true;
    }
    bool AcceptOp(const char *op)
    {
        if (!IsOp(op))
            return false;
        ++fi;
        return true;
    }
    QString Unexpected() const
    {
        const Token &t = Peek();
        if (t.kind == Tok::End)
            return QStringLiteral("Запрос оборван");
        // The excerpt is cut from the client's own text at the token's position, 30 characters at
        // most, with runs of white space squeezed to single blanks.
        return QStringLiteral("Ошибка в запросе около \"%1\"").arg(fText.mid(t.pos, 30).simplified());
    }
    void ExpectWord(const char *w)
    {
        if (!AcceptWord(w))
            Refuse(Unexpected());
    }
    void ExpectOp(const char *op)
    {
        if (!AcceptOp(op))
            Refuse(Unexpected());
    }
    // A name: a word that is not reserved, or a quoted name.
    bool IsName(int ahead = 0) const
    {
        const Token &t = Peek(ahead);
        return t.kind == Tok::Quoted || (t.kind == Tok::Word && !IsReserved(t.upper));
    }
    QString TakeName()
    {
        if (!IsName())
            Refuse(Unexpected());
        return fTokens[fi++].text;
    }
    // Stores a value and returns its numbered placeholder: the first becomes ?1, the next ?2.
    // Because the number is written out, a piece of text can be moved or repeated in the SQL and
    // still mean the same value.
    QString Bind(const QVariant &v)
    {
        fParams << v;
        return QStringLiteral("?%1").arg(fParams.size());
    }

    // --- DECLARE / SET
    void Prologue()
    {
        for (;;) {
            if (AcceptWord("DECLARE")) {
                do {
                    if (Peek().kind != Tok::Var)
                        Refuse(Unexpected());
                    const QString var = fTokens[fi++].text;
                    AcceptWord("AS");
                    // The type has to be one that TypeName knows, but its result is not used: the
                    // variable's kind is that of its value. Without an initial value the variable
                    // is NULL of unknown kind.
                    TypeName();
                    Expr value{QStringLiteral("NULL"), Kind::Unknown};
                    if (AcceptOp("="))
                        value = ScalarValue();
                    fVars[var] = value;
                } while (AcceptOp(","));
            } else if (AcceptWord("SET")) {
                if (Peek().kind != Tok::Var)
                    Refuse(QStringLiteral("Запрос клиента может задавать только значения переменных (SET @...)"));
                const QString var = fTokens[fi++].text;
                // SET changes a variable that DECLARE has already made. The new value is built
                // while the old one is still stored, so SET @a = @a + 1 after DECLARE @a int = 1
                // leaves the text (((1) + 1)) in @a.
                if (!fVars.contains(var))
                    Refuse(QStringLiteral("Переменная @%1 не объявлена").arg(var));
                ExpectOp("=");
                fVars[var] = ScalarValue();
            } else {
                return;
            }
            while (AcceptOp(";"))
                ;
        }
    }
    // The value of a variable: an expression without tables of the query around it. Its bound
    // values are bound again at each use (a variable may be used never or many times).
    Expr ScalarValue()
    {
        // Marks where the values bound by this expression begin. Prologue runs before the query
        // proper and each call here takes its own values off the list again, so the start is 0 for
        // each DECLARE and SET.
        const int start = int(fParams.size());
        Expr e = Expression();
        // "?N" of the values bound here become "\x01k\x01" (k from 0), in one pass.
        QString sql = QStringLiteral("(");
        sql.reserve(e.sql.size() + 2);
        for (qsizetype i = 0; i < e.sql.size(); ++i) {
            qsizetype j = i + 1;
            while (e.sql[i] == QLatin1Char('?') && j < e.sql.size() && e.sql[j].isDigit())
                ++j;
            const int n = j > i + 1 ? e.sql.mid(i + 1, j - i - 1).toInt() : 0;
            if (n > start) {
                sql += QStringLiteral("\x01%1\x01").arg(n - start - 1);
                i = j - 1;
            } else {
                sql += e.sql[i];
            }
        }
        e.sql = sql + QLatin1Char(')');
        fVarParams[e.sql] = fParams.mid(start);
        // The values leave the query's list here and come back through UseVariable. A date in a
        // variable that the SELECT does not mention therefore adds no parameter to the result, and
        // numbering for the SELECT begins at ?1.
        fParams.resize(start);
        return e;
    }
    // Gives the text of a variable for one place in the query, with a fresh placeholder for each
    // mark in it. If a variable holds one bound date and nothing else is bound, its first use
    // reads ?1 and its second ?2, and the value is in the list twice.
    Expr UseVariable(const Expr &v)
    {
        // Each use copies the variable's text: the copies together are bounded, so that a chain
        // of variables built from each other cannot grow without end.
        fExpanded += v.sql.size();
        // The sum covers the whole translation, uses inside other DECLARE and SET values included,
        // and does not go down again.
        if (fExpanded > kMaxTranslatedChars)
            Refuse(TooLargeText());
        Expr e = v;
        const QVariantList values = fVarParams.value(v.sql);
        if (values.isEmpty())
            return e;
        QString sql;
        sql.reserve(v.sql.size());
        for (qsizetype i = 0; i < v.sql.size(); ++i) {
            const qsizetype close = v.sql[i] == QLatin1Char('\x01') ? v.sql.indexOf(QLatin1Char('\x01'), i + 1) : -1;
            if (close > i) {
                sql += Bind(values.value(v.sql.mid(i + 1, close - i - 1).toInt()));
                i = close;
            } else {
                sql += v.sql[i];
            }
        }
        e.sql = sql;
        return e;
    }
    // A T-SQL type: the kind it casts to (INTEGER, REAL, TEXT, DATE).
    QString TypeName()
    {
        const QString t = TakeName().toLower();
        if (AcceptOp("(")) {
            if (!AcceptWord("MAX")) {
                if (Peek().kind != Tok::Number)
                    Refuse(Unexpected());
                ++fi;
                if (AcceptOp(",")) {
                    if (Peek().kind != Tok::Number)
                        Refuse(Unexpected());
                    ++fi;
                }
            }
            ExpectOp(")");
        }
        static const QStringList ints = {"int", "integer", "bigint", "smallint", "tinyint", "bit"};
        static const QStringList reals = {"float", "real", "decimal", "numeric", "money", "smallmoney"};
        static const QStringList texts = {"varchar", "nvarchar", "char", "nchar", "text", "ntext", "sysname"};
        static const QStringList dates = {"datetime", "date", "datetime2", "smalldatetime"};
        if (ints.contains(t))
            return QStringLiteral("INTEGER");
        if (reals.contains(t))
            return QStringLiteral("REAL");
        if (texts.contains(t))
            return QStringLiteral("TEXT");
        if (dates.contains(t))
            return QStringLiteral("DATE");
        if (t == QLatin1String("geometry"))
            return QStringLiteral("BLOB");
        Refuse(QStringLiteral("Неизвестный тип данных в запросе: %1").arg(t));
    }

    // --- SELECT
    QString Select()
    {
        QString out = SimpleSelect(false);
        for (;;) {
            QString op;
            if (AcceptWord("UNION"))
                op = AcceptWord("ALL") ? QStringLiteral(" UNION ALL ") : QStringLiteral(" UNION ");
            else if (AcceptWord("EXCEPT"))
                op = QStringLiteral(" EXCEPT ");
            else if (AcceptWord("INTERSECT"))
                op = QStringLiteral(" INTERSECT ");
            else
                break;
            if (!IsWord("SELECT"))
                Refuse(Unexpected());
            if (!fCompound) {
                // An earlier select with TOP or ORDER BY becomes a sub-select of its own.
                fCompound = true;
            }
            out += op + SimpleSelect(true);
        }
        if (AcceptWord("ORDER")) {
            ExpectWord("BY");
            out += QStringLiteral(" ORDER BY ") + OrderList();
        }
        if (!fPendingLimit.isEmpty()) {
            out += fPendingLimit;
            // Emptied once written, so that the same limit is not added to another select.
            fPendingLimit.clear();
        }
        return out;
    }
    QString OrderList()
    {
        QStringList items;
        do {
            QString e = Expression().sql;
            if (AcceptWord("ASC"))
                e += QStringLiteral(" ASC");
            else if (AcceptWord("DESC"))
                e += QStringLiteral(" DESC");
            items << e;
        } while (AcceptOp(","));
        return items.join(QStringLiteral(", "));
    }
    // One SELECT ... [GROUP BY ... HAVING ...]; its TOP is given to the caller as a LIMIT.
    QString SimpleSelect(bool inCompound)
    {
        ExpectWord("SELECT");
        QString out = QStringLiteral("SELECT ");
        if (AcceptWord("DISTINCT"))
            out += QStringLiteral("DISTINCT ");
        else
            AcceptWord("ALL");
        QString limit;
        if (AcceptWord("TOP")) {
            const bool paren = AcceptOp("(");
            // The count must be a whole number token, so a variable or an expression after TOP is
            // refused. It is parsed and printed again instead of being copied, which means that
            // LIMIT gets plain digits.
            if (Peek().kind != Tok::Number || Peek().text.contains(QLatin1Char('.')))
                Refuse(QStringLiteral("После TOP ожидается целое число"));
            limit = QStringLiteral(" LIMIT ") + QString::number(fTokens[fi++].text.toLongLong());
            if (paren)
                ExpectOp(")");
            // PERCENT is not a reserved word, so without this test it would be read as the first
            // column of the list. A column of that name can still follow TOP when it is quoted.
            if (IsWord("PERCENT") || IsWord("WITH"))
                Refuse(QStringLiteral("TOP ... PERCENT и WITH TIES не поддерживаются"));
        }
        QStringList items;
        do {
            if (AcceptOp("*")) {
                items << QStringLiteral("*");
                // In a do-while loop this jumps to the condition, so the comma after the star is
                // still looked for and consumed.
                continue;
            }
            if (IsName() && IsOp(".", 1) && IsOp("*", 2)) {
                items << Name(fTokens[fi].text) + QStringLiteral(".*");
                fi += 3;
                continue;
            }
            QString e = Expression().sql;
            // An alias may come with AS, without it, or as a text in quotes. A reserved word is no
            // alias: in SELECT a FROM t the word FROM ends the item and is left for the clause
            // below.
            if (AcceptWord("AS") || IsName() || Peek().kind == Tok::String) {
                const Token &a = Peek();
                if (a.kind != Tok::String && !IsName())
                    Refuse(Unexpected());
                e += QStringLiteral(" AS ") + Name(a.text);
                ++fi;
            }
            items << e;
        } while (AcceptOp(","));
        out += items.join(QLatin1Char(','));
        if (AcceptWord("FROM"))
            out += QStringLiteral(" FROM ") + TableSources();
        if (AcceptWord("WHERE"))
            out += QStringLiteral(" WHERE ") + Expression().sql;
        if (AcceptWord("GROUP")) {
            ExpectWord("BY");
            QStringList g;
            do
                g << Expression().sql;
            while (AcceptOp(","));
            out += QStringLiteral(" GROUP BY ") + g.join(QStringLiteral(", "));
        }
        if (AcceptWord("HAVING"))
            out += QStringLiteral(" HAVING ") + Expression().sql;
        // SQLite does not accept LIMIT in front of UNION, so such a select is wrapped: SELECT TOP
        // 1 a FROM t UNION ... begins with SELECT * FROM (SELECT [a] FROM ... LIMIT 1) UNION.
        // Outside a union the limit waits in fPendingLimit until Select has read the ORDER BY. It
        // is set here, after all clauses, when the sub-selects inside them are already done.
        if (!limit.isEmpty()) {
            // In a union the limit belongs to this select alone.
            if (inCompound || IsWord("UNION") || IsWord("EXCEPT") || IsWord("INTERSECT"))
                return QStringLiteral("SELECT * FROM (") + out + limit + QLatin1Char(')');
            fPendingLimit = limit;
        }
        return out;
    }
    QString TableSources()
    {
        QString out = TableSource();
        while (AcceptOp(","))
            out += QStringLiteral(", ") + TableSource();
        return out;
    }
    QString TableSource()
    {
        QString out = TablePrimary();
        for (;;) {
            QString join;
            // The comma expression demands JOIN after INNER and then yields true, so a bare JOIN
            // and INNER JOIN share this branch.
            if (AcceptWord("JOIN") || (AcceptWord("INNER") && (ExpectWord("JOIN"), true)))
                join = QStringLiteral(" INNER JOIN ");
            else if (AcceptWord("LEFT")) {
                AcceptWord("OUTER");
                ExpectWord("JOIN");
                join = QStringLiteral(" LEFT OUTER JOIN ");
            } else if (AcceptWord("RIGHT")) {
                AcceptWord("OUTER");
                ExpectWord("JOIN");
                join = QStringLiteral(" RIGHT OUTER JOIN ");
            } else if (AcceptWord("FULL")) {
                AcceptWord("OUTER");
                ExpectWord("JOIN");
                join = QStringLiteral(" FULL OUTER JOIN ");
            } else if (IsWord("CROSS") && IsWord("JOIN", 1)) {
                fi += 2;
                join = QStringLiteral(" CROSS JOIN ");
            } else {
                break;
            }
            out += join + TablePrimary();
            // A cross join has no condition; for the other kinds ON is required, and a join
            // without it is refused.
            if (join != QLatin1String(" CROSS JOIN ")) {
                ExpectWord("ON");
                out += QStringLiteral(" ON ") + Expression().sql;
            }
        }
        return out;
    }
    QString Alias(const QString &fallback)
    {
        AcceptWord("AS");
        if (IsName())
            return TakeName();
        return fallback;
    }
    QString TablePrimary()
    {
        if (AcceptOp("(")) {
            if (IsWord("SELECT")) {
                const QString sub = SubSelect();
                ExpectOp(")");
                const QString alias = Alias(QString());
                if (alias.isEmpty())
                    Refuse(QStringLiteral("Вложенному запросу в FROM нужно имя"));
                return QLatin1Char('(') + sub + QStringLiteral(") AS ") + Name(alias);
            }
            // Bracketed joins call TableSource again without passing through Expression, so they
            // have to count their own level.
            const TNest nest(fDepth);
            const QString inner = TableSource();
            ExpectOp(")");
            return QLatin1Char('(') + inner + QLatin1Char(')');
        }
        QString table = TakeName();
        // dbo.Table and the like: the last part names the table
        while (IsOp(".") && (Peek(1).kind == Tok::Word || Peek(1).kind == Tok::Quoted)) {
            fi += 1;
            table = TakeName();
        }
        // Without an alias the table's own name serves as one. The resolver may return a
        // sub-select, which has no name of its own, and this keeps columns such as Orders.Id valid
        // after FROM dbo.Orders.
        const QString alias = Alias(table);
        if (AcceptWord("WITH")) {   // table hints are no business of SQLite
            ExpectOp("(");
            // The test for End stops the loop when the hint list is not closed; the ExpectOp after
            // it then refuses the query.
            while (!IsOp(")") && Peek().kind != Tok::End)
                ++fi;
            ExpectOp(")");
        }
        return fResolver(table) + QStringLiteral(" AS ") + Name(alias);
    }
    // Reads a nested SELECT up to, but not including, its closing bracket, which the caller
    // expects. The state that belongs to one select is put aside before and restored after.
    QString SubSelect()
    {
        // a sub-select keeps its own TOP
        const QString savedLimit = fPendingLimit;
        const bool savedCompound = fCompound;
        // An ORDER BY can hold a sub-select while the outer TOP is still waiting. Without the
        // clearing, the inner Select would find that limit and append it to itself as well.
        fPendingLimit.clear();
        fCompound = false;
        const TNest nest(fDepth);
        const TNest sub(fSubDepth);
        // Sub-selects nested in FROM cost one general level each, so the 33rd is stopped here.
        // Nested inside expressions they cost two, one for the expression and one for the
        // sub-select: the 32nd reaches level 64, and an expression inside it is refused by the
        // general limit first.
        if (fSubDepth > kMaxSubSelects)
            Refuse(QStringLiteral("В запросе клиента вложенные запросы идут глубже %1 уровней").arg(kMaxSubSelects));
        const QString s = Select();
        fPendingLimit = savedLimit;
        fCompound = savedCompound;
        return s;
    }

    // l becomes "before l middle r after" of that kind, in place: a long chain of operators is
    // built in time linear in its length. Refused past the translation's bound.
    static void Join(Expr &l, const QString &before, const QString &middle, const Expr &r, const QString &after, Kind kind)
    {
        l.sql.prepend(before);   // amortised: a QString keeps room at its front for prepending
        l.sql += middle;
        l.sql += r.sql;
        l.sql += after;
        l.kind = kind;
        Bounded(l.sql);
    }
    // Hands the text back unchanged or refuses it. Checking at each joining step stops an
    // oversized query while it is being built and not just at the end of Run.
    static const QString &Bounded(const QString &sql)
    {
        if (sql.size() > kMaxTranslatedChars)
            Refuse(TooLargeText());
        return sql;
    }

    // --- Expressions, lowest precedence first
    Expr Expression()
    {
        const TNest nest(fDepth);
        return OrExpr();
    }
    // Conditions are given the kind Number because SQLite yields 0, 1 or NULL for them.
    Expr OrExpr()
    {
        Expr l = AndExpr();
        while (AcceptWord("OR"))
            Join(l, QStringLiteral("("), QStringLiteral(" OR "), AndExpr(), QStringLiteral(")"), Kind::Number);
        return l;
    }
    Expr AndExpr()
    {
        Expr l = NotExpr();
        while (AcceptWord("AND"))
            Join(l, QStringLiteral("("), QStringLiteral(" AND "), NotExpr(), QStringLiteral(")"), Kind::Number);
        return l;
    }
    Expr NotExpr()
    {
        if (AcceptWord("NOT")) {
            // NOT calls this method again without going through Expression, so a row of NOTs has
            // to be counted here.
            const TNest nest(fDepth);
            return {QStringLiteral("(NOT ") + NotExpr().sql + QLatin1Char(')'), Kind::Number};
        }
        return Predicate();
    }
    // Reads one comparison or test at most. In a = b = c the second sign is left unread and the
    // query is refused further up.
    Expr Predicate()
    {
        if (AcceptWord("EXISTS")) {
            ExpectOp("(");
            const QString sub = SubSelect();
            ExpectOp(")");
            return {QStringLiteral("EXISTS (") + sub + QLatin1Char(')'), Kind::Number};
        }
        Expr l = Additive();
        // T-SQL's "not less" and "not greater" have no SQLite spelling and turn into their
        // opposites: a !< b becomes ([a] >= [b]).
        static const QHash<QString, QString> cmp = {{"=", "="}, {"<>", "<>"}, {"!=", "<>"}, {"<", "<"}, {">", ">"},
                                                    {"<=", "<="}, {">=", ">="}, {"!<", ">="}, {"!>", "<="}};
        if (Peek().kind == Tok::Op && cmp.contains(Peek().text)) {
            const QString op = cmp.value(fTokens[fi++].text);
            const Expr r = Additive();
            return {QLatin1Char('(') + l.sql + QLatin1Char(' ') + op + QLatin1Char(' ') + r.sql + QLatin1Char(')'), Kind::Number};
        }
        if (AcceptWord("IS")) {
            const bool neg = AcceptWord("NOT");
            ExpectWord("NULL");
            return {QLatin1Char('(') + l.sql + (neg ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)")), Kind::Number};
        }
        // NOT is taken after an operand just when IN, LIKE or BETWEEN follows, which needs a look
        // two tokens ahead.
        const bool neg = IsWord("NOT") && (IsWord("IN", 1) || IsWord("LIKE", 1) || IsWord("BETWEEN", 1));
        if (neg)
            ++fi;
        if (AcceptWord("IN")) {
            ExpectOp("(");
            QString list;
            // A sub-select goes straight into the brackets of IN, so that its rows form the list.
            // Put in brackets of its own it would be a single value.
            if (IsWord("SELECT")) {
                list = SubSelect();
            } else {
                QStringList items;
                do
                    items << Expression().sql;
                while (AcceptOp(","));
                list = items.join(QLatin1Char(','));
            }
            ExpectOp(")");
            return {QLatin1Char('(') + l.sql + (neg ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) + list + QStringLiteral("))"), Kind::Number};
        }
        if (AcceptWord("BETWEEN")) {
            // The bounds are read as sums, not as full expressions: otherwise the AND between 1
            // and 5 in BETWEEN 1 AND 5 would be taken for the logical operator.
            const Expr lo = Additive();
            ExpectWord("AND");
            const Expr hi = Additive();
            return {QLatin1Char('(') + l.sql + (neg ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN ")) + lo.sql + QStringLiteral(" AND ") + hi.sql + QLatin1Char(')'), Kind::Number};
        }
        if (AcceptWord("LIKE")) {
            const Expr pattern = Additive();
            // LIKE becomes a function call in place of SQLite's operator, and a NULL third
            // argument says that there was no ESCAPE.
            QString esc = QStringLiteral("NULL");
            if (AcceptWord("ESCAPE"))
                esc = Additive().sql;
            const QString like = QStringLiteral("vl_like(") + l.sql + QLatin1Char(',') + pattern.sql + QLatin1Char(',') + esc + QLatin1Char(')');
            return {neg ? QStringLiteral("(NOT ") + like + QLatin1Char(')') : like, Kind::Number};
        }
        if (neg)
            Refuse(Unexpected());
        return l;
    }
    // Reads + - & | ^ strictly from left to right, as T-SQL gives them one precedence. SQLite
    // binds + tighter than &, so the brackets matter: 1 & 1 + 2 becomes ((1 & 1) + 2), which is 3,
    // while the bare text would give 1 & 3, which is 1.
    Expr Additive()
    {
        Expr l = Multiplicative();
        for (;;) {
            if (AcceptOp("+")) {
                const Expr r = Multiplicative();
                // In T-SQL "+" adds numbers and also joins texts, while in SQLite it only does
                // arithmetic. Two numbers keep +, two texts get ||, and any other pair goes to
                // vl_add with the values as they are at run time. Name + ' ' + Code becomes
                // vl_add(vl_add([Name],' '),[Code]): the literal makes the first result Text, but
                // the kind of [Code] is still unknown.
                if (l.kind == Kind::Number && r.kind == Kind::Number)
                    Join(l, QStringLiteral("("), QStringLiteral(" + "), r, QStringLiteral(")"), Kind::Number);
                else if (l.kind == Kind::Text && r.kind == Kind::Text)
                    Join(l, QStringLiteral("("), QStringLiteral(" || "), r, QStringLiteral(")"), Kind::Text);
                else
                    Join(l, QStringLiteral("vl_add("), QStringLiteral(","), r, QStringLiteral(")"),
                         l.kind == Kind::Text || r.kind == Kind::Text ? Kind::Text : Kind::Unknown);
            } else if (IsOp("-") || IsOp("&") || IsOp("|") || IsOp("^")) {
                const QString op = fTokens[fi++].text;
                const Expr r = Multiplicative();
                // SQLite has no XOR operator, so it is computed as OR minus AND: 6 ^ 3 is 7 - 2 =
                // 5. Both operands are written twice, which numbered placeholders allow, but a
                // chain of ^ about doubles the text at each step, hence the bound on each result.
                if (op == QLatin1String("^"))
                    l = {Bounded(QStringLiteral("((") + l.sql + QStringLiteral(" | ") + r.sql + QStringLiteral(") - (") + l.sql + QStringLiteral(" & ") + r.sql + QStringLiteral("))")), Kind::Number};
                else
                    Join(l, QStringLiteral("("), QLatin1Char(' ') + op + QLatin1Char(' '), r, QStringLiteral(")"), Kind::Number);
            } else {
                return l;
            }
        }
    }
    Expr Multiplicative()
    {
        Expr l = Unary();
        while (IsOp("*") || IsOp("/") || IsOp("%")) {
            const QString op = fTokens[fi++].text;
            const Expr r = Unary();
            Join(l, QStringLiteral("("), QLatin1Char(' ') + op + QLatin1Char(' '), r, QStringLiteral(")"), Kind::Number);
        }
        return l;
    }
    Expr Unary()
    {
        if (!IsOp("-") && !IsOp("+") && !IsOp("~"))
            return Postfix(Primary());
        const TNest nest(fDepth);
        // The brackets also keep two signs apart: - -5 becomes (-(-5)), whereas "--" would start a
        // comment in SQL.
        if (AcceptOp("-"))
            return {QStringLiteral("(-") + Unary().sql + QLatin1Char(')'), Kind::Number};
        if (AcceptOp("+"))
            return Unary();
        ExpectOp("~");
        return {QStringLiteral("(~") + Unary().sql + QLatin1Char(')'), Kind::Number};
    }
    // ".STArea ()" and the other geometry methods after a value.
    Expr Postfix(Expr e)
    {
        // Each method of a chain wraps the ones before it: a level of nesting.
        int chain = 0;
        // Three tokens are needed to know a method: a dot, a word and an opening bracket. This is
        // the same pattern at which Primary stops collecting the parts of a column name.
        while (IsOp(".") && Peek(1).kind == Tok::Word && IsOp("(", 2)) {
            if (fDepth + ++chain > kMaxNesting)
                Refuse(TooDeepText());
            const MethodDef *m = FindMethod(Peek(1).text);
            if (!m)
                Refuse(QStringLiteral("Неизвестный метод геометрии: %1").arg(Peek(1).text));
            // Skips the dot, the name and the bracket. For p.Geom.STArea() the operand is already
            // [p].[Geom], and the result is vl_starea([p].[Geom]).
            fi += 3;
            e = MethodCall(e.sql, *m);
        }
        return e;
    }
    static const MethodDef *FindMethod(const QString &name)
    {
        for (const MethodDef &m : kMethods)
            if (name.compare(QLatin1String(m.tsql), Qt::CaseInsensitive) == 0)
                return &m;
        return nullptr;
    }
    // After "(": the method's arguments and ")".
    Expr MethodCall(const QString &target, const MethodDef &m)
    {
        QString sql = QLatin1String(m.sqlite) + QLatin1Char('(') + target;
        for (int i = 0; i < m.args; ++i) {
            if (i > 0)
                ExpectOp(",");
            sql += QLatin1Char(',') + Expression().sql;
        }
        ExpectOp(")");
        return {sql + QLatin1Char(')'), Kind::Number};
    }
    Expr Primary()
    {
        // This stays bound to the first token while the position moves on, so the cases below can
        // still use its text after stepping over it.
        const Token &t = Peek();
        switch (t.kind) {
        case Tok::Number:
            ++fi;
            return {t.text, Kind::Number};
        case Tok::String:
            ++fi;
            return {SqlString(t.text), Kind::Text};
        case Tok::Var: {
            ++fi;
            if (!fVars.contains(t.text))
                Refuse(QStringLiteral("Переменная @%1 не объявлена").arg(t.text));
            return UseVariable(fVars.value(t.text));
        }
        case Tok::Op:
            if (AcceptOp("(")) {
                if (IsWord("SELECT")) {
                    const QString sub = SubSelect();
                    ExpectOp(")");
                    return {QLatin1Char('(') + sub + QLatin1Char(')'), Kind::Unknown};
                }
                Expr e = Expression();
                ExpectOp(")");
                // Brackets keep the kind of what they hold, so ('a') + 'b' is still known to join
                // two texts.
                return {QLatin1Char('(') + e.sql + QLatin1Char(')'), e.kind};
            }
            Refuse(Unexpected());
        case Tok::End:
            Refuse(Unexpected());
        case Tok::Word:
        case Tok::Quoted:
            break;
        }
        // Quoted names skip this block, so [CASE] or [NULL] is read as a column and not as a
        // keyword.
        if (t.kind == Tok::Word) {
            if (AcceptWord("NULL"))
                return {QStringLiteral("NULL"), Kind::Unknown};
            if (IsWord("CASE"))
                return Case();
            if (IsWord("CAST") && IsOp("(", 1))
                return Cast();
            if (IsWord("CONVERT") && IsOp("(", 1))
                return Convert();
            // This has to come before the reserved-word test: LEFT and RIGHT are on that list
            // because of joins, yet with a bracket after them they are functions.
            if (IsOp("(", 1))
                return Function();
            if (IsReserved(t.upper))
                Refuse(Unexpected());
        }
        // a column: [alias.]column, or a geometry method on a column
        QStringList parts{TakeName()};
        while (IsOp(".") && (Peek(1).kind == Tok::Word || Peek(1).kind == Tok::Quoted)) {
            if (Peek(1).kind == Tok::Word && IsOp("(", 2))
                break;   // a method: Postfix reads it
            ++fi;
            parts << TakeName();
        }
        // What remains is the table and the column: dbo.Orders.Id becomes [Orders].[Id], which
        // matches the alias that TablePrimary gives a table without one.
        if (parts.size() > 2)
            parts = parts.mid(parts.size() - 2);   // server.db.schema prefixes are dropped
        QStringList quoted;
        for (const QString &p : parts)
            quoted << Name(p);
        return {quoted.join(QLatin1Char('.')), Kind::Unknown};
    }
    Expr Case()
    {
        ExpectWord("CASE");
        QString out = QStringLiteral("(CASE");
        // Anything other than WHEN right after CASE is the value that the branches are compared
        // with; without it each WHEN holds a condition of its own.
        if (!IsWord("WHEN"))
            out += QLatin1Char(' ') + Expression().sql;
        Kind kind = Kind::Unknown;
        bool first = true;
        while (AcceptWord("WHEN")) {
            out += QStringLiteral(" WHEN ") + Expression().sql;
            ExpectWord("THEN");
            const Expr r = Expression();
            // The result has a known kind if all branches agree on it. NULL counts as Unknown, so
            // CASE WHEN a = 1 THEN 'x' ELSE NULL END is Unknown, and a "+" on it goes through
            // vl_add.
            kind = first ? r.kind : (kind == r.kind ? kind : Kind::Unknown);
            first = false;
            out += QStringLiteral(" THEN ") + r.sql;
        }
        if (first)
            Refuse(Unexpected());
        if (AcceptWord("ELSE")) {
            const Expr r = Expression();
            kind = kind == r.kind ? kind : Kind::Unknown;
            out += QStringLiteral(" ELSE ") + r.sql;
        }
        ExpectWord("END");
        return {out + QStringLiteral(" END)"), kind};
    }
    // Builds the conversion for both CAST and CONVERT. With literal set, a date is taken from the
    // token's text, converted now and bound as a value, so a wrong date is refused during
    // translation. Other dates are left to vl_datetime at run time. Dates have the kind Text
    // because their stored form is text.
    Expr CastTo(const Expr &value, const Token &valueToken, bool literal, const QString &type)
    {
        if (type == QLatin1String("DATE")) {
            if (literal && valueToken.kind == Tok::String) {
                const QString stored = StoredDateTime(valueToken.text);
                if (stored.isEmpty())
                    Refuse(QStringLiteral("Неверная дата в запросе: '%1'").arg(valueToken.text));
                return {Bind(stored), Kind::Text};
            }
            return {QStringLiteral("vl_datetime(") + value.sql + QLatin1Char(')'), Kind::Text};
        }
        // A geometry value passes through as it is, with its kind unchanged.
        if (type == QLatin1String("BLOB"))
            return value;
        return {QStringLiteral("CAST(") + value.sql + QStringLiteral(" AS ") + type + QLatin1Char(')'),
                type == QLatin1String("TEXT") ? Kind::Text : Kind::Number};
    }
    Expr Cast()
    {
        // Primary has already seen the word and its opening bracket, so both can be skipped
        // unchecked.
        fi += 2;
        const Token valueToken = Peek();
        const Expr value = Expression();
        const bool literal = valueToken.kind == Tok::String && IsWord("AS");
        ExpectWord("AS");
        const QString type = TypeName();
        ExpectOp(")");
        return CastTo(value, valueToken, literal, type);
    }
    Expr Convert()
    {
        fi += 2;
        const QString type = TypeName();
        ExpectOp(",");
        const Token valueToken = Peek();
        const Expr value = Expression();
        const bool literal = valueToken.kind == Tok::String && (IsOp(",") || IsOp(")"));
        if (AcceptOp(","))
            Expression();   // the style of a conversion: the stored forms need none
        ExpectOp(")");
        return CastTo(value, valueToken, literal, type);
    }
    Expr Function()
    {
        const QString name = fTokens[fi].text;
        // Built at the first call and kept for later ones. The pointers stay good because the
        // table they point into is static.
        static const QHash<QString, const FuncDef *> byName = [] {
            QHash<QString, const FuncDef *> h;
            for (const FuncDef &f : kFunctions)
                h.insert(QLatin1String(f.tsql), &f);
            return h;
        }();
        const FuncDef *def = byName.value(fTokens[fi].upper);
        if (!def)
            Refuse(QStringLiteral("Функция %1 не поддерживается в запросах клиента").arg(name));
        fi += 2;
        QStringList args;
        QList<Kind> kinds;
        QString prefix;
        if (IsOp(")")) {
            // no arguments
        } else if (QLatin1String(def->tsql) == QLatin1String("COUNT") && AcceptOp("*")) {
            // The star counts as one argument, which satisfies the bounds of COUNT, and it adds no
            // kind.
            args << QStringLiteral("*");
        } else {
            if (AcceptWord("DISTINCT"))
                prefix = QStringLiteral("DISTINCT ");
            do {
                const Expr e = Expression();
                args << e.sql;
                kinds << e.kind;
            } while (AcceptOp(","));
        }
        ExpectOp(")");
        if (args.size() < def->minArgs || args.size() > def->maxArgs)
            Refuse(QStringLiteral("Неверное число аргументов функции %1").arg(name));
        Kind kind = def->kind;
        // The first argument of known kind decides: ISNULL(Name, '') is Text, since the column is
        // Unknown and the literal is Text. If no argument is known the result stays Unknown.
        if (kind == Kind::Unknown && !kinds.isEmpty()) {
            kind = kinds.first();
            for (Kind k : kinds)
                if (kind == Kind::Unknown)
                    kind = k;
        }
        return {QLatin1String(def->sqlite) + QLatin1Char('(') + prefix + args.join(QLatin1Char(',')) + QLatin1Char(')'), kind};
    }

    // Kept for error messages, which quote the client's text around the token that did not fit.
    QString fText;
    QVector<Token> fTokens;
    // Index of the next unread token.
    int fi = 0;
    // A reference, so the resolver must outlive the translator; TranslateTsql runs the object
    // within a single expression.
    const TTableResolver &fResolver;
    QHash<QString, Expr> fVars;
    QHash<QString, QVariantList> fVarParams;   // bound values of a variable's text
    qsizetype fExpanded = 0;                   // characters of variables copied into the text
    QVariantList fParams;
    // The LIMIT made from a TOP, waiting for Select to write it after the ORDER BY.
    QString fPendingLimit;
    bool fCompound = false;
    int fDepth = 0;        // levels of nesting under way
    int fSubDepth = 0;     // levels of sub-selects under way
};

} // namespace

// Turns a date text into the fixed form with milliseconds, or returns an empty string if it does
// not fit. The dashes and the time are optional: 20240105 7:05:09.5 gives 2024-01-05T07:05:09.500.
// With each part at a fixed width, comparing such texts also compares the times.
QString StoredDateTime(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{4})-?(\\d{2})-?(\\d{2})(?:[T ](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return QString();
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Missing parts are empty captures and count as 0. The fraction is filled up with zeros on the
    // right before it is read, so .5 means 500 milliseconds and .05 means 50.
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).leftJustified(3, QLatin1Char('0')).toInt());
    // The pattern checks just the digits; this rejects dates such as 2024-02-30 and hours such as
    // 25.
    if (!d.isValid() || !t.isValid())
        return QString();
    return QDateTime(d, t).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Replaces the tag wherever it stands, in any letter case. The resulting length is worked out
// first, so that a text over the limit is refused before it is built: 100 characters with three
// 5-character tags and a 20-character value give 100 + 3 * 15 = 145.
void ReplaceTag(QString &text, const QString &tag, const QString &value)
{
    const qsizetype count = text.count(tag, Qt::CaseInsensitive);
    if (count == 0)
        return;
    const qsizetype size = text.size() + count * (value.size() - tag.size());
    if (size > clientsql::kMaxClientText)
        Refuse(QStringLiteral("Запрос клиента слишком велик: после подстановки %1 он был бы длиннее %2 символов")
                   .arg(tag).arg(clientsql::kMaxClientText));
    text.replace(tag, value, Qt::CaseInsensitive);
}

TClientQuery TranslateTsql(const QString &text, const TTableResolver &resolver)
{
    // Comes first, so that an oversized text is not even split into tokens.
    clientsql::CheckTextSize(text);
    return Translator(text, resolver).Run();
}

TClientQuery TranslateClientQuery(MethodContext &c, const QString &text)
{
    SqlDb &db = c.Db();
    // Objects open to the role, read once per query.
    QStringList open;
    {
        SqlQuery q(db, QStringLiteral("SELECT IdObject FROM ObjectRoles WHERE IdRole = ? ORDER BY IdObject"));
        q.Bind(1, c.Session().RoleId());
        while (q.Next())
            open << QString::number(q.Value(0).toLongLong());
    }
    // With no open object the list is NULL: IN (NULL) is true for no row, so the filtered tables
    // come out empty and the SQL stays valid.
    const QString openList = open.isEmpty() ? QStringLiteral("NULL") : open.join(QLatin1Char(','));
    // Nine digits at most, so the number fits an int.
    static const QRegularExpression perObject(QStringLiteral("^schem_(\\d{1,9})$"), QRegularExpression::CaseInsensitiveOption);
    const TTableResolver resolver = [&](const QString &table) -> QString {
        if (const QRegularExpressionMatch m = perObject.match(table); m.hasMatch()) {
            const int id = m.captured(1).toInt();
            // The number is printed again before the lookup, so schem_007 is checked as 7, the
            // form in which the list holds it.
            if (!open.contains(QString::number(id)))
                Refuse(AccessDeniedPrefix + QStringLiteral("объект %1 недоступен").arg(id));
            return QStringLiteral("(SELECT * FROM [Schem] WHERE [IdObject] = %1)").arg(id);
        }
        if (table.compare(QLatin1String("SchemPolygons"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("(SELECT * FROM [Schem] WHERE [IdObject] = %1 AND [Tip] = 6)").arg(c.SessionObject());
        // The element rows themselves: those of the session's object.
        if (table.compare(QLatin1String("Schem"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("(SELECT * FROM [Schem] WHERE [IdObject] = %1)").arg(c.SessionObject());
        // Reached by names that the cases above did not take. A table must have a row in
        // ClientTables to be readable at all, and the name put into the SQL is the one from that
        // row, not the client's spelling.
        SqlQuery q(db, QStringLiteral("SELECT Name, Kind FROM ClientTables WHERE Name = ?"));
        q.Bind(1, table);
        if (!q.Next())
            Refuse(QStringLiteral("Таблица \"%1\" недоступна для запросов клиента").arg(table));
        const QString name = q.Value(0).toString();
        // Tables of kind 1 are given whole. The others are cut down to the open objects, so they
        // must have an IdObject column.
        if (q.Value(1).toInt() == 1)
            return Name(name);
        return QStringLiteral("(SELECT * FROM %1 WHERE [IdObject] IN (%2))").arg(Name(name), openList);
    };
    TClientQuery out = TranslateTsql(text, resolver);
    // Checked here, so that a wrong query fails the call rather than the reading.
    try {
        SqlQuery check(db, out.sql);
        // The reader accepts SELECT alone; this asks SQLite as well, about the statement it really
        // made from the text. The statement is not stepped here, so no row is read.
        if (!check.ReadOnly())
            Refuse(QStringLiteral("Запрос клиента может только читать данные"));
    } catch (const SqlError &e) {
        // The log gets SQLite's message and up to 2000 characters of the SQL, while the client is
        // told just the short reason below.
        qCWarning(lcServer).noquote() << "client query refused by SQLite:" << e.Text() << "in" << out.sql.left(2000);
        QString reason = e.Text();
        // An unknown column is worth naming to the client: from "no such column: p.Foo" the
        // message takes p.Foo. Other SQLite errors end in the general text.
        static const QRegularExpression column(QStringLiteral("no such column: (\\S+)"));
        if (const QRegularExpressionMatch m = column.match(reason); m.hasMatch())
            Refuse(QStringLiteral("В запросе неизвестное поле %1").arg(m.captured(1)));
        Refuse(QStringLiteral("Ошибка в запросе клиента"));
    }
    return out;
}
