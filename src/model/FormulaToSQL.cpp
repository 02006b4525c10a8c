/*
 * Turns a formula typed with Russian keywords into an SQL expression and colours the same text in
 * an editor. Translation and colouring both walk the text one character at a time, gather a word
 * until a delimiter ends it, and look it up in one shared keyword table, while field codes, quoted
 * strings and list values are taken whole up to their closing mark. Translation checks each word
 * before it reaches the SQL and throws ETextError on what it does not know. Separate helpers
 * collect the field codes a formula uses, without translating it.
 */
#include "model/FormulaToSQL.h"
#include "platform/core/TextError.h"
#include <QColor>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextEdit>

namespace {

struct TKeyword
{
    const char16_t *word;
    const char *sql;
    int color;
};

// Red sits in the low byte and blue in the third, the order WinColor unpacks.
constexpr int kRed = 0x0000FF;
constexpr int kGreen = 0x008000;
constexpr int kBlue = 0xFF0000;
constexpr int kTeal = 0x808000;

// Words here must stay lower case, since FindKeyword lowers only the typed word. The pair "от" and
// "до" forms a range: "от 1 до 5" gives BETWEEN 1 AND 5.
const TKeyword kKeywords[] = {
    {u"и", "AND", kRed},
    {u"или", "OR", kRed},
    {u"да", "1", kGreen},
    {u"нет", "0", kGreen},
    {u"как", "LIKE", kGreen},
    {u"пусто", "IS NULL", kGreen},
    {u"от", "BETWEEN", kGreen},
    {u"до", "AND", kGreen},
    {u"модуль", "ABS", kGreen},
    {u"арккос", "ACOS", kGreen},
    {u"арксин", "ASIN", kGreen},
    {u"арктан", "ATAN", kGreen},
    {u"окрвверх", "CEILING", kGreen},
    {u"кос", "COS", kGreen},
    {u"кот", "COT", kGreen},
    {u"градусы", "DEGREES", kGreen},
    {u"эксп", "EXP", kGreen},
    {u"окрвниз", "FLOOR", kGreen},
    {u"логн", "LOG", kGreen},
    {u"лог10", "LOG10", kGreen},
    {u"степень", "POWER", kGreen},
    {u"радианы", "RADIANS", kGreen},
    {u"окр", "ROUND", kGreen},
    {u"знак", "SIGN", kGreen},
    {u"син", "SIN", kGreen},
    {u"корень", "SQRT", kGreen},
    {u"квадрат", "SQUARE", kGreen},
    {u"тан", "TAN", kGreen},
    {u"площадь", "Schem.Shape.STArea", kGreen},
    {u"длина", "Schem.Shape.STLength", kGreen},
    {u"расстояние", "Schem.Shape.STDistance", kGreen},
    {u"nточек", "Schem.Shape.STNumPoints", kGreen},
    {u"содержит", "Schem.Shape.STContains", kGreen},
    {u"пересекает", "Schem.Shape.STCrosses", kGreen},
    {u"внутри", "Schem.Shape.STWithin", kGreen},
};

const TKeyword *FindKeyword(const QString &Word)
{
    const QString lower = Word.toLower();
    for (const TKeyword &k : kKeywords)
        if (lower == QStringView(k.word))
            return &k;
    return nullptr;
}

// Comma, point, "%" and "|" are not delimiters, so "1.5,2" arrives as one word and IsSafeWord has
// to split it. A keyword must therefore not touch a comma: "5,кос" is one unknown word.
bool IsDelimiter(QChar c)
{
    switch (c.unicode()) {
    case ' ': case '#': case '\'': case '(': case ')': case '*': case '+': case '-':
    case '/': case '<': case '=': case '>': case '@': case '[': case ']':
        return true;
    default:
        return false;
    }
}

// The limit of 18 digits keeps a value within a 64-bit integer; empty text does not match.
bool IsInteger(const QString &Text, bool AllowMinus)
{
    static const QRegularExpression signedInt(QStringLiteral("^-?[0-9]{1,18}$"));
    static const QRegularExpression plainInt(QStringLiteral("^[0-9]{1,18}$"));
    return (AllowMinus ? signedInt : plainInt).match(Text).hasMatch();
}

// A word the translation may pass on: a keyword, or numbers (digits with at most one ".") and the
// operators "," and "%" between them. Anything else would reach the SQL as it was typed.
bool IsSafeWord(const QString &Word)
{
    if (FindKeyword(Word))
        return true;
    // Accepts "5", "5." and ".5" but not "1.2.3". Empty parts are skipped below, so a lone ","
    // passes.
    static const QRegularExpression number(QStringLiteral("^([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    static const QRegularExpression operators(QStringLiteral("[,%]"));
    for (const QString &part : Word.split(operators))
        if (!part.isEmpty() && !number.match(part).hasMatch())
            return false;
    return true;
}

QColor WinColor(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

} // namespace

// Positions count from 1 and 0 means not found: "b" in "abc" from 1 gives 2. A start below 1 is
// taken as 1.
int PosCharFrom(QChar Ch, const QString &Text, int From)
{
    if (From < 1)
        From = 1;
    const qsizetype i = Text.indexOf(Ch, From - 1);
    return i < 0 ? 0 : int(i) + 1;
}

QString TranslateFormulaWord(const QString &Word)
{
    const TKeyword *k = FindKeyword(Word);
    return k ? QString::fromLatin1(k->sql) : Word;
}

int GetFormulaWordColor(const QString &Word)
{
    const TKeyword *k = FindKeyword(Word);
    return k ? k->color : kTeal;
}

void AddCodToArr(const QString &Cod, TCodsArr &Arr)
{
    if (!Arr.contains(Cod, Qt::CaseInsensitive))
        Arr << Cod;
}

// The comparison is exact, unlike AddCodToArr; codes collected by GetFormulaFieldCods are already
// upper case, so their duplicates are still found.
void MergeCodsArr(TCodsArr &Dest, const TCodsArr &Src)
{
    for (const QString &c : Src)
        if (!Dest.contains(c))
            Dest << c;
}

void GetFormulaFieldCods(const QString &Formula, TCodsArr &Arr)
{
    for (qsizetype a = Formula.indexOf(QLatin1Char('[')); a >= 0; a = Formula.indexOf(QLatin1Char('['), a + 1)) {
        const qsizetype c = Formula.indexOf(QLatin1Char(']'), a + 1);
        if (c < 0)
            break;
        AddCodToArr(Formula.mid(a + 1, c - a - 1).toUpper(), Arr);
        // The search resumes after the closing bracket: "[a]+[B]+[A]" gives A and B.
        a = c;
    }
}

// SQL is built in place, so after an exception it holds the part translated so far.
void FormulaToSQL(const QString &Formula, const TMetaElement *MetaElement, QString &SQL)
{
    SQL.clear();
    QString word;
    const auto flush = [&] {
        if (!word.isEmpty() && !IsSafeWord(word))
            throw ETextError(QStringLiteral("В формуле неизвестное слово: %1").arg(word));
        // The spaces keep a keyword from merging with its neighbours, such as a field name
        // directly before it.
        if (!word.isEmpty())
            SQL += QLatin1Char(' ') + TranslateFormulaWord(word) + QLatin1Char(' ');
        word.clear();
    };
    const qsizetype n = Formula.size();
    for (qsizetype a = 0; a < n; ++a) {
        const QChar ch = Formula[a];
        if (!IsDelimiter(ch)) {
            word += ch;
            continue;
        }
        flush();
        switch (ch.unicode()) {
        case '[': {
            const qsizetype b = Formula.indexOf(QLatin1Char(']'), a + 1);
            if (b < 0)
                break; // an unclosed opener is dropped
            const QString code = Formula.mid(a + 1, b - a - 1);
            const TMetaField f = MetaElement ? MetaElement->GetFieldByCod(code) : TMetaField();
            if (f.Group == gtNil)
                throw ETextError(QStringLiteral("В формуле указано неизвестное поле [%1]").arg(code));
            SQL += f.FieldName();
            a = b;
            break;
        }
        case '\'': {
            const qsizetype b = Formula.indexOf(QLatin1Char('\''), a + 1);
            if (b < 0)
                break;
            // The literal goes out with its quotes. A doubled quote inside survives, because
            // 'a''b' is read as two adjoining literals and both are copied unchanged.
            SQL += Formula.mid(a, b - a + 1);
            a = b;
            break;
        }
        case '#': {
            const qsizetype b = Formula.indexOf(QLatin1Char('#'), a + 1);
            const qsizetype c = Formula.indexOf(QLatin1Char('|'), a + 1);
            if (b < 0 || c < 0)
                break;
            const QString value = Formula.mid(a + 1, c - a - 1);
            // The "|" must come before the closing "#": "#5|Name#" gives 5, and the caption is
            // dropped.
            if (c > b || !IsInteger(value, true))
                throw ETextError(QStringLiteral("В формуле неверное значение из списка: %1").arg(Formula.mid(a, b - a + 1)));
            SQL += value;
            a = b;
            break;
        }
        case '@': {
            const qsizetype b = Formula.indexOf(QLatin1Char('@'), a + 1);
            const qsizetype c = Formula.indexOf(QLatin1Char('|'), a + 1);
            if (b < 0 || c < 0)
                break;
            const QString type = Formula.mid(a + 1, c - a - 1);
            const QString id = Formula.mid(c + 1, b - c - 1);
            // This check must precede any use of type and id, since both are cut wrongly when "|"
            // lies beyond the closing "@".
            if (c > b || !IsInteger(type, false) || !IsInteger(id, false))
                throw ETextError(QStringLiteral("В формуле неверная ссылка на элемент: %1").arg(Formula.mid(a, b - a + 1)));
            // "@6|15@" selects the shape with Id 15 from SchemPolygons, any other type from the
            // Schem_ table. The #IdObject# marker is left in the SQL as text.
            if (type.toInt() == 6)
                SQL += QStringLiteral("(SELECT Shape FROM SchemPolygons SG WHERE SG.Id=") + id + QStringLiteral(" AND SG.IdObject=#IdObject#)");
            else
                SQL += QStringLiteral("(SELECT Shape FROM Schem_#IdObject# SG WHERE SG.Id=") + id + QLatin1Char(')');
            a = b;
            break;
        }
        default:
            SQL += ch;
        }
    }
    // The last word has no delimiter after it to trigger the check and translation.
    flush();
}

void ColorFormula(QTextEdit *RichEdit)
{
    const QString text = RichEdit->toPlainText();
    if (text.isEmpty())
        return;
    QTextCursor cursor = RichEdit->textCursor();
    const int caret = cursor.position();
    // Both ends are inclusive, hence the +1 for the cursor, which stands between characters.
    const auto paint = [&](qsizetype from, qsizetype to, int color, bool bold) {
        QTextCharFormat fmt;
        fmt.setForeground(WinColor(color));
        fmt.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        cursor.setPosition(int(from));
        cursor.setPosition(int(to) + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(fmt);
    };
    // One edit block makes the whole recolouring a single undo step.
    cursor.beginEditBlock();
    // Resets everything to plain black first, so colours from an earlier pass do not linger.
    paint(0, text.size() - 1, 0, false);
    qsizetype b = 0;
    QString word;
    bool stopped = false;
    for (qsizetype i = 0; i < text.size() && !stopped; ++i) {
        const QChar ch = text[i];
        if (!IsDelimiter(ch)) {
            word += ch;
            continue;
        }
        if (!word.isEmpty())
            paint(b, i - 1, GetFormulaWordColor(word), false);
        word.clear();
        b = i + 1;
        // "@" has no closing mark here, so the inside of a reference is coloured as an ordinary
        // word.
        const char16_t close = ch == QLatin1Char('[') ? u']' : ch == QLatin1Char('\'') ? u'\'' : ch == QLatin1Char('#') ? u'#' : 0;
        if (!close)
            continue;
        const qsizetype j = text.indexOf(QChar(close), i + 1);
        if (j < 0) {
            // After an unclosed opener the rest of the text keeps the plain black.
            stopped = true;
            break;
        }
        if (close == u']')
            paint(i, j, 0, true);
        else
            paint(i, j, kBlue, false);
        // Continues behind the closing mark: in "[A]+кос" the field covers 0 to 2, then "+" moves
        // the word start to 4.
        i = j;
        b = j + 1;
    }
    if (!stopped && !word.isEmpty())
        paint(b, text.size() - 1, GetFormulaWordColor(word), false);
    cursor.endEditBlock();
    // Painting moved the cursor, so the user's caret is put back; a selection is not restored.
    cursor.setPosition(caret);
    RichEdit->setTextCursor(cursor);
}
