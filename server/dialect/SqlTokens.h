#pragma once
// Tokens of the client's SQL dialect: words, [quoted] and "quoted" names, 'strings' (N'...'
// too, doubled apostrophes undone), numbers, @variables and operators; comments skipped.
#include <QString>
#include <QVector>

namespace clientsql {

enum class Tok { End, Word, Quoted, String, Number, Var, Op };

struct Token
{
    Tok kind = Tok::End;
    QString text;    // words as written; quoted names without their brackets; strings unescaped
    QString upper;   // a word in upper case
    qsizetype pos = 0;
};

// A client's text is read only up to this many characters, and into at most this many tokens.
constexpr qsizetype kMaxClientText = 1'000'000;
constexpr qsizetype kMaxClientTokens = 200'000;

// Raises MethodError with a Russian text for a text longer than kMaxClientText.
void CheckTextSize(const QString &text);

// The tokens of a text, closed by one End token; raises MethodError with a Russian text for a
// text too long (kMaxClientText, kMaxClientTokens), an unclosed string, name or comment, a bad
// number or a character the dialect does not know.
QVector<Token> Tokenize(const QString &s);
// The first token alone (End for a blank text); raises as Tokenize for a malformed one.
Token FirstToken(const QString &s);

// Raises MethodError with that text.
[[noreturn]] void Refuse(const QString &text);

} // namespace clientsql
