/*
 * Turns the text of a client's SQL query into a flat list of tokens for later parsing. Tokenize
 * checks the length and then calls NextToken over and over, while FirstToken calls it once. The
 * index i, passed by reference, is the only state carried between calls: each call skips blanks
 * and comments, reads one token and leaves i just past it. Malformed input leaves through Refuse
 * as an exception, so no partial list is returned.
 */
#include "dialect/SqlTokens.h"
#include "MethodRegistry.h"

namespace clientsql {

void Refuse(const QString &text) { throw MethodError(text); }

namespace {

bool IsWordStart(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
    return c.isLetter();
}
bool IsWordChar(QChar c)
{
    // A digit or '$' may continue a word but not start one: a1$ is one word, while a leading '$'
    // reaches the operator branch and is refused.
    const char16_t u = c.unicode();
    if (u < 128)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$';
    return c.isLetterOrNumber();
}
bool IsBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || (u >= 9 && u <= 13) || (u >= 128 && c.isSpace());
}

} // namespace

void CheckTextSize(const QString &text)
{
    if (text.size() > kMaxClientText)
        Refuse(QStringLiteral("Текст запроса клиента слишком велик: %1 символов, допустимо не больше %2")
                   .arg(text.size()).arg(kMaxClientText));
}

namespace {

// The token starting at or after i (blanks and comments skipped); End at the end of the text.
Token NextToken(const QString &s, qsizetype &i)
{
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            // Stops on the newline, which the next pass skips as a blank; a comment on the last
            // line may end with the text instead.
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const qsizetype e = s.indexOf(QStringLiteral("*/"), i + 2);
            if (e < 0)
                Refuse(QStringLiteral("В запросе не закрыт комментарий"));
            i = e + 2;
            continue;
        }
        break;
    }
    Token t;
    // Taken before a string's N prefix is skipped, so for N'abc' pos points at the N.
    t.pos = i;
    if (i >= n)
        return t;
    const QChar c = s[i];
    if ((c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
        ++i;   // N'...' is a string like any other
    }
    // Tests s[i] rather than c, because c still holds the N when a prefix was skipped.
    if (s[i] == QLatin1Char('\'')) {
        t.kind = Tok::String;
        ++i;
        for (;;) {
            if (i >= n)
                Refuse(QStringLiteral("В запросе не закрыта строка"));
            if (s[i] == QLatin1Char('\'')) {
                // A doubled apostrophe stands for one and the string goes on: 'it''s' gives it's.
                if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                    t.text += QLatin1Char('\'');
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            t.text += s[i++];
        }
    } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
        const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
        t.kind = Tok::Quoted;
        ++i;
        for (;;) {
            if (i >= n)
                Refuse(QStringLiteral("В запросе не закрыто имя"));
            if (s[i] == close) {
                if (i + 1 < n && s[i + 1] == close) {
                    t.text += close;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            t.text += s[i++];
        }
        // Checked after unescaping, so [a]]b] becomes a]b and is refused, while "a""b" gives a"b
        // and passes.
        if (t.text.contains(QLatin1Char(']')) || t.text.contains(QChar(0)))
            Refuse(QStringLiteral("Недопустимое имя в запросе: %1").arg(t.text));
    } else if (c == QLatin1Char('@')) {
        t.kind = Tok::Var;
        ++i;
        // Further @ signs are kept: @@RowCount gives the text @rowcount, and @Id gives id.
        while (i < n && (IsWordChar(s[i]) || s[i] == QLatin1Char('@')))
            t.text += s[i++];
        if (t.text.isEmpty())
            Refuse(QStringLiteral("В запросе неверное имя переменной"));
        t.text = t.text.toLower();
    } else if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
        t.kind = Tok::Number;
        while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.')))
            t.text += s[i++];
        if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
            // The exponent is taken only if a digit follows, so j looks ahead without moving i.
            // 1e-5 is one number; in 1e, i stays on the e and the check below refuses it.
            qsizetype j = i + 1;
            if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
                ++j;
            if (j < n && s[j].isDigit()) {
                t.text += s.mid(i, j - i);
                i = j;
                while (i < n && s[i].isDigit())
                    t.text += s[i++];
            }
        }
        if (t.text.count(QLatin1Char('.')) > 1 || (i < n && IsWordStart(s[i])))
            Refuse(QStringLiteral("В запросе неверное число: %1").arg(s.mid(t.pos, i - t.pos + 1)));
    } else if (IsWordStart(c)) {
        t.kind = Tok::Word;
        const qsizetype from = i;
        while (i < n && IsWordChar(s[i]))
            ++i;
        t.text = s.mid(from, i - from);
        t.upper = t.text.toUpper();
    } else {
        t.kind = Tok::Op;
        // Pairs are tried before single characters, so "<=" is one token, not two. A lone '!' is
        // in neither list and is refused.
        static const char *const two[] = {"<>", "!=", "<=", ">=", "!<", "!>"};
        for (const char *op : two)
            if (i + 1 < n && s[i] == QLatin1Char(op[0]) && s[i + 1] == QLatin1Char(op[1]))
                t.text = QLatin1String(op);
        if (t.text.isEmpty()) {
            static const QString single = QStringLiteral("+-*/%=<>(),.;&|^~");
            if (!single.contains(c)) {
                if (c == QLatin1Char('#'))
                    Refuse(QStringLiteral("В запросе остались незамещённые параметры (#...#)"));
                Refuse(QStringLiteral("Недопустимый символ в запросе: \"%1\"").arg(c));
            }
            t.text = c;
        }
        i += t.text.size();
    }
    return t;
}

} // namespace

QVector<Token> Tokenize(const QString &s)
{
    CheckTextSize(s);
    QVector<Token> out;
    // Reserves about one token per four characters, capped at the token limit plus the End token.
    out.reserve(qMin<qsizetype>(s.size() / 4 + 2, kMaxClientTokens + 1));
    qsizetype i = 0;
    for (;;) {
        Token t = NextToken(s, i);
        const bool end = t.kind == Tok::End;
        out.append(std::move(t));
        if (end)
            return out;
        // End returns before this check, so exactly kMaxClientTokens tokens plus End still pass.
        if (out.size() > kMaxClientTokens)
            Refuse(QStringLiteral("Запрос клиента слишком велик: больше %1 слов и знаков").arg(kMaxClientTokens));
    }
}

Token FirstToken(const QString &s)
{
    // Reading stops after one token, so an unclosed string further on raises nothing here.
    qsizetype i = 0;
    return NextToken(s, i);
}

} // namespace clientsql
