/*
 * Reads and writes a MapInfo pair: the MIF text with header and geometry, and the MID text with
 * one delimited row of attributes per object. Reading runs ReadMif first, because it sets the
 * charset, delimiter and columns that ReadMid needs; the Records vector links each MID row to an
 * element by position. Each object class parses and prints its own geometry, and style clauses
 * that follow go to the object read last. Writing takes the elements gathered by the Add methods
 * and emits object and row side by side. Y changes sign in both directions, and format errors
 * travel as EMIFFormat up to ReadFromBytes.
 */
#include "exchange/VLMapInfo.h"
#include <QRegularExpression>
#include "exchange/ExchangeIO.h"
#include "geo/SystemCoordinates.h"

#include <QFile>
#include <charconv>
#include <cmath>
#include <limits>

// Lines of a MIF text with their numbers, and the numbers that follow a keyword on its own line
// and on the lines after it.
class TMIFReader
{
public:
    // The lines are views into Text, not copies, so the byte array must outlive the reader. The
    // loop also accepts start == n, which adds an empty last line after a final line break;
    // NextLine skips it.
    explicit TMIFReader(const QByteArray &Text)
    {
        qsizetype start = 0;
        const qsizetype n = Text.size();
        while (start <= n) {
            qsizetype end = Text.indexOf('\n', start);
            if (end < 0)
                end = n;
            fLines.push_back(QByteArrayView(Text.constData() + start, end - start));
            start = end + 1;
        }
        fTotal = n;
    }

    // The next non-empty line, trimmed; false at the end. Drops what was left of the last one.
    bool NextLine(QByteArrayView &Line)
    {
        fPending = {};
        while (fNext < fLines.size()) {
            const QByteArrayView l = fLines[fNext++].trimmed();
            // Blank lines and line breaks count too, since Count compares this sum with the size
            // of the whole text.
            fConsumed += fLines[fNext - 1].size() + 1;
            if (!l.isEmpty()) {
                Line = l;
                return true;
            }
        }
        return false;
    }

    // fNext already points past the current line, so it equals that line's number counted from 1.
    int LineNo() const { return int(fNext); }
    QString Prefix() const { return QStringLiteral("Строка %1 файла MIF: ").arg(LineNo()); }
    [[noreturn]] void Fail(const QString &Text) const { throw EMIFFormat{Prefix() + Text}; }

    // Object readers pass the rest of their keyword line here, because the first numbers may stand
    // on that line or only on the next one.
    void SetPending(QByteArrayView Rest) { fPending = Rest.trimmed(); }

    // Takes the next number wherever it stands, loading further lines as needed; this is why the
    // readers need not care how a file breaks its coordinates into lines.
    double Number()
    {
        while (fPending.isEmpty()) {
            QByteArrayView l;
            if (!NextLine(l))
                throw EMIFFormat{QStringLiteral("Файл MIF обрывается: не хватает чисел.")};
            fPending = l;
        }
        double v = 0;
        qsizetype used = 0;
        if (!ParseNumber(fPending, v, &used)) {
            const qsizetype blank = fPending.indexOf(' ');
            Fail(QStringLiteral("ожидалось число, а записано «%1».").arg(Decode(blank < 0 ? fPending : fPending.first(blank))));
        }
        // Only the characters used by this number are removed, and one comma after it is taken as
        // a separator, so the next call starts at the following number.
        fPending = fPending.sliced(used).trimmed();
        if (!fPending.isEmpty() && fPending.front() == ',')
            fPending = fPending.sliced(1).trimmed();
        return v;
    }

    // A count: a whole number from 0 up to what the rest of the text can hold.
    int Count()
    {
        const double v = Number();
        // Every counted element needs at least one character, so a count above the unread bytes is
        // refused before anything is read for it. Writing the test as !(v >= 0) also refuses NaN.
        if (!(v >= 0) || v != std::floor(v) || v > double(fTotal - fConsumed + fPending.size()))
            Fail(QStringLiteral("неверное число элементов (%1).").arg(v));
        return int(v);
    }

    // File Y grows the opposite way to the schematic's Y: "10 20" becomes (10, -20). XY and
    // PointLines negate it again on writing, and the three must stay in step.
    TRealPoint Point()
    {
        const double x = Number();
        const double y = Number();
        return {x, -y};
    }

    // Rest of the current line, or the next line when nothing is left of it.
    QByteArrayView RestOrNextLine()
    {
        // Serves values that are not numbers, such as a quoted text, which may stand after the
        // keyword or on a line of its own.
        if (!fPending.isEmpty()) {
            const QByteArrayView r = fPending;
            fPending = {};
            return r;
        }
        QByteArrayView l;
        if (!NextLine(l))
            throw EMIFFormat{QStringLiteral("Файл MIF обрывается.")};
        return l;
    }

    QString Decode(QByteArrayView Bytes) const { return Decoder->Decode(Bytes); }

    // ReadMif replaces it when it meets the charset line, so names and texts after that line are
    // decoded by the file's own charset.
    std::unique_ptr<TTextDecoder> Decoder = std::make_unique<TTextDecoder>();

private:
    std::vector<QByteArrayView> fLines;
    size_t fNext = 0;
    QByteArrayView fPending;
    qsizetype fTotal = 0;
    qsizetype fConsumed = 0;
};

namespace {

void Eol(QByteArray &F)
{
    F.append("\r\n");
}

void Int(QByteArray &F, qint64 V)
{
    // The longest 64-bit value takes 20 characters with its sign. to_chars writes no terminating
    // zero, so the length comes from r.ptr.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, V);
    F.append(buf, r.ptr - buf);
}

void AppendNum(QByteArray &F, double V)
{
    AppendNumber(F, V);
}

void XY(QByteArray &F, const TRealPoint &P)
{
    AppendNum(F, P.X);
    F.append(' ');
    AppendNum(F, -P.Y);
}

void PointLines(QByteArray &F, const TRealPointsArr &Points)
{
    // Room for every line at once, the text written straight into it.
    constexpr qsizetype kLine = 2 * 32 + 3;
    const qsizetype at = F.size();
    // Each point gets 67 bytes: two numbers of at most 32 characters, a blank and the line break.
    // A number longer than 32 characters would run past this room, so kLine must follow any change
    // in WriteNumber. The last resize cuts off what was not used.
    F.resize(at + qsizetype(Points.size()) * kLine);
    char *p = F.data() + at;
    for (const TRealPoint &v : Points) {
        p = WriteNumber(p, v.X);
        *p++ = ' ';
        p = WriteNumber(p, -v.Y);
        *p++ = '\r';
        *p++ = '\n';
    }
    F.resize(p - F.constData());
}

// Items of "(a,b,...)" split at commas outside double quotes, trimmed.
QStringList ClauseItems(const QString &Value)
{
    // Strips one parenthesis at each end and keeps the quotes in the items: ("Arial,
    // Bold",1,0,255) gives four items, the first still quoted with its comma inside.
    QString v = Value.trimmed();
    if (v.startsWith(QLatin1Char('(')))
        v.remove(0, 1);
    if (v.endsWith(QLatin1Char(')')))
        v.chop(1);
    QStringList items;
    QString cur;
    bool quoted = false;
    for (const QChar c : v) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char(',') && !quoted) {
            items << cur.trimmed();
            cur.clear();
        } else
            cur += c;
    }
    // The last item is added even when it is empty, so the result has at least one item; an empty
    // clause gives one empty string.
    items << cur.trimmed();
    return items;
}

// The whole item must be a number, so "12x" is refused. The exception carries no line number; the
// code that applies style clauses catches it and adds the line through Fail.
double ClauseNumber(const QStringList &Items, int Index, const char *What)
{
    double v = 0;
    if (Index >= Items.size() || Items[Index].isEmpty())
        throw EMIFFormat{QStringLiteral("в описании %1 не хватает чисел.").arg(QString::fromUtf8(What))};
    const QByteArray b = Items[Index].toLatin1();
    qsizetype used = 0;
    if (!ParseNumber(b, v, &used) || used != b.size())
        throw EMIFFormat{QStringLiteral("в описании %1 вместо числа записано «%2».").arg(QString::fromUtf8(What), Items[Index])};
    return v;
}

int ClauseInt(const QStringList &Items, int Index, const char *What)
{
    const double v = ClauseNumber(Items, Index, What);
    // The range is checked before the conversion, because a value outside int has no defined
    // result there. Fractions are rounded, so 1.5 becomes 2.
    if (std::fabs(v) > double(std::numeric_limits<int>::max()))
        throw EMIFFormat{QStringLiteral("в описании %1 слишком большое число.").arg(QString::fromUtf8(What))};
    return int(std::lround(v));
}

// Removes the outer quotes only; doubled quotes inside stay as they are, unlike in ReadQuotedText.
QString Unquote(QString S)
{
    if (S.size() >= 2 && S.startsWith(QLatin1Char('"')) && S.endsWith(QLatin1Char('"')))
        S = S.mid(1, S.size() - 2);
    return S;
}

// A double-quoted text: quotes doubled inside, line breaks as \n.
void QuotedText(QByteArray &F, const QString &Text)
{
    QString t = Text;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    // The pair goes before the single characters, otherwise one CR LF would turn into two \n
    // marks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    t.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
    F.append('"');
    F.append(ToCp1251(t));
    F.append('"');
}

QString ReadQuotedText(const QString &S)
{
    // Undoes QuotedText. The outer quotes go first, so that "a ""b""" becomes a ""b"" and then a
    // "b"; in the other order the closing quotes would be merged wrongly.
    QString t = S.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        t = t.mid(1, t.size() - 2);
    t.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    t.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return t;
}

// A point has no area, so a square with sides of 6 units around it stands in wherever a polygon is
// asked for.
TRealPointsArrArr Square(const TRealPoint &P)
{
    return {{{P.X - 3, P.Y - 3}, {P.X + 3, P.Y - 3}, {P.X + 3, P.Y + 3}, {P.X - 3, P.Y + 3}}};
}

TRealPoint Middle(const TRealPoint &A, const TRealPoint &B)
{
    return {(A.X + B.X) / 2, (A.Y + B.Y) / 2};
}

TRealPointsArr Flatten(const TRealPointsArrArr &Parts)
{
    TRealPointsArr all;
    for (const TRealPointsArr &p : Parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A negative index means all parts, an index past the end gives an empty list, and any other gives
// a list of that one part.
TRealPointsArrArr PartsOrAll(const TRealPointsArrArr &Parts, int pInd)
{
    if (pInd < 0)
        return Parts;
    if (size_t(pInd) >= Parts.size())
        return {};
    return {Parts[size_t(pInd)]};
}

// The list grows as numbers arrive, so a count larger than the data ends in the exception from
// Number.
TRealPointsArr ReadPoints(TMIFReader &F, int Count)
{
    TRealPointsArr pts;
    for (int i = 0; i < Count; ++i)
        pts.push_back(F.Point());
    return pts;
}

// Keywords are compared in lower case, as SplitKeyword delivers them. A keyword added here also
// needs a branch in ApplyStyle, or its clause is accepted and dropped.
bool IsStyleKeyword(QByteArrayView K)
{
    return K == "symbol" || K == "pen" || K == "brush" || K == "font" || K == "angle";
}

// Clauses that the reader passes over: region centre, smoothing, text layout.
bool IsIgnoredClause(QByteArrayView K)
{
    return K == "center" || K == "smooth" || K == "justify" || K == "spacing" || K == "label";
}

void ApplyStyle(TMI_Object &Target, QByteArrayView Keyword, const QString &Value)
{
    if (Keyword == "symbol")
        Target.ReadSymbol(Value);
    else if (Keyword == "pen")
        Target.ReadPen(Value);
    else if (Keyword == "brush")
        Target.ReadBrush(Value);
    else if (Keyword == "font")
        Target.ReadFont(Value);
    else if (Keyword == "angle")
        Target.ReadAngle(Value);
}

// The first Count numbers of a header line (parentheses and commas count as blanks).
std::vector<double> LineNumbers(const TMIFReader &F, QByteArrayView Text, size_t Count, const char *What)
{
    QByteArray t = Text.toByteArray();
    // Turning the punctuation into blanks lets "(1,2) (3,4)" be read as four plain numbers.
    // Whatever follows the first Count numbers is ignored.
    t.replace('(', ' ').replace(')', ' ').replace(',', ' ');
    std::vector<double> r;
    for (const QByteArray &token : t.simplified().split(' ')) {
        if (r.size() == Count || token.isEmpty())
            break;
        double v = 0;
        qsizetype used = 0;
        if (!ParseNumber(token, v, &used) || used != token.size())
            F.Fail(QStringLiteral("в описании %1 вместо числа записано «%2».").arg(QString::fromUtf8(What), F.Decode(token)));
        r.push_back(v);
    }
    if (r.size() < Count)
        F.Fail(QStringLiteral("в описании %1 не хватает чисел.").arg(QString::fromUtf8(What)));
    return r;
}

// Keyword (lower case) and the rest of a line.
void SplitKeyword(QByteArrayView Line, QByteArray &Keyword, QByteArrayView &Rest)
{
    // The line comes trimmed from NextLine, so the keyword is not empty. Only a blank or a tab
    // ends it.
    qsizetype i = 0;
    while (i < Line.size() && Line[i] != ' ' && Line[i] != '\t')
        ++i;
    Keyword = Line.first(i).toByteArray().toLower();
    Rest = Line.sliced(i).trimmed();
}

} // namespace

// Swaps the lowest and highest of the three colour bytes and keeps the middle one: 255 becomes
// 16711680, and 65280 stays 65280. For colours from 0 to 16777215, applying it twice gives the
// first value back.
int ColorToMIColor(int Color)
{
    return (Color / 65536) + ((Color % 65536) / 256) * 256 + (Color % 256) * 65536;
}

// ---------------------------------------------------------------------------------------------
// Clauses

void TMI_Pen::Read(const QString &Value)
{
    // Item 1, the line pattern, is not kept: Write puts 2 in its place, so a patterned line comes
    // back solid after reading and writing.
    const QStringList items = ClauseItems(Value);
    width = ClauseInt(items, 0, "пера");
    color = ClauseInt(items, 2, "пера");
}

void TMI_Pen::Write(QByteArray &F) const
{
    F.append("PEN (");
    Int(F, width);
    F.append(".0,2,");
    Int(F, color);
    F.append(')');
    Eol(F);
}

void TMI_Brush::Read(const QString &Value)
{
    const QStringList items = ClauseItems(Value);
    const int pattern = ClauseInt(items, 0, "заливки");
    // Pattern 1 means no fill and is held as colour -1, which Write turns back into (1,0). For
    // other patterns only the foreground colour is kept: (5,255,0) is written again as
    // (2,255,255).
    color = pattern == 1 ? -1 : ClauseInt(items, 1, "заливки");
}

void TMI_Brush::Write(QByteArray &F) const
{
    if (color < 0)
        F.append("BRUSH (1,0)");
    else {
        F.append("BRUSH (2,");
        Int(F, color);
        F.append(',');
        Int(F, color);
        F.append(')');
    }
    Eol(F);
}

void TMI_Symbol::Read(const QString &Value)
{
    const QStringList items = ClauseItems(Value);
    // A bitmap symbol names its file first.
    Index = !items.isEmpty() && items[0].startsWith(QLatin1Char('"')) ? 0 : ClauseInt(items, 0, "символа");
    // The colour and size stand in items 1 and 2 in both forms, after a symbol number as well as
    // after a file name.
    color = ClauseInt(items, 1, "символа");
    size = ClauseInt(items, 2, "символа");
}

void TMI_Symbol::Write(QByteArray &F) const
{
    F.append("Symbol (" + QByteArray::number(Index) + ',' + QByteArray::number(color) + ',' + QByteArray::number(size) + ')');
    Eol(F);
}

void TMI_Font::Read(const QString &Value)
{
    const QStringList items = ClauseItems(Value);
    if (items.isEmpty() || items[0].isEmpty())
        throw EMIFFormat{QStringLiteral("в описании шрифта нет имени.")};
    // The font name loses its quotes here because ClauseItems keeps them.
    name = ReadQuotedText(items[0]);
    // The style adds up 1 for bold, 2 for italic and 4 for underline, so 5 is bold and underlined.
    // A style above 7 sets none of the three flags.
    const int style = ClauseInt(items, 1, "шрифта");
    isBold = style == 1 || style == 3 || style == 5 || style == 7;
    isItalic = style == 2 || style == 3 || style == 6 || style == 7;
    isUnderline = style >= 4 && style <= 7;
    // Item 2 is the size, which is passed over; Write puts 0 there.
    color = ClauseInt(items, 3, "шрифта");
}

void TMI_Font::Write(QByteArray &F) const
{
    const int style = (isBold ? 1 : 0) + (isItalic ? 2 : 0) + (isUnderline ? 4 : 0);
    F.append("FONT (");
    QuotedText(F, name);
    F.append(',' + QByteArray::number(style) + ",0," + QByteArray::number(color) + ')');
    Eol(F);
}

// ---------------------------------------------------------------------------------------------
// Objects

std::unique_ptr<TMI_Object> TMI_Object::Create(QByteArrayView Keyword, TMapInfoFile *Owner)
{
    // Keyword must be in lower case. An unknown one gives nullptr, which the callers turn into an
    // error with the line number.
    if (Keyword == "point")
        return std::make_unique<TMI_Point>(Owner);
    if (Keyword == "multipoint")
        return std::make_unique<TMI_Multipoint>(Owner);
    if (Keyword == "region")
        return std::make_unique<TMI_Polygon>(Owner);
    if (Keyword == "pline")
        return std::make_unique<TMI_Polyline>(Owner);
    if (Keyword == "line")
        return std::make_unique<TMI_Line>(Owner);
    if (Keyword == "rect")
        return std::make_unique<TMI_Rectangle>(Owner);
    if (Keyword == "roundrect")
        return std::make_unique<TMI_RoundRectangle>(Owner);
    if (Keyword == "arc")
        return std::make_unique<TMI_Arc>(Owner);
    if (Keyword == "ellipse")
        return std::make_unique<TMI_Ellipse>(Owner);
    if (Keyword == "text")
        return std::make_unique<TMI_Text>(Owner);
    if (Keyword == "collection")
        return std::make_unique<TMI_Collection>(Owner);
    return nullptr;
}

QString TMI_Object::GetValueByCod(const QString &Cod) const
{
    // Values are matched to columns by position. An object without an owner, an unknown column and
    // a row shorter than the column list all give an empty string.
    const int i = owner ? owner->ColumnIndex(Cod) : -1;
    return i >= 0 && i < data.size() ? data[i] : QString();
}

void TMI_Point::WriteToMIF(QByteArray &F) const
{
    F.append("POINT ");
    XY(F, pos);
    Eol(F);
    symbol.Write(F);
}

void TMI_Point::ReadFromMIF(TMIFReader &F, QByteArrayView Rest)
{
    F.SetPending(Rest);
    pos = F.Point();
}

TRealPointsArrArr TMI_Point::PointsToPolygon(int) const
{
    return Square(pos);
}

void TMI_Multipoint::WriteToMIF(QByteArray &F) const
{
    F.append("MULTIPOINT  " + QByteArray::number(qsizetype(vertexes.size())));
    Eol(F);
    for (const TRealPoint &p : vertexes) {
        // The points go on one line, each after a blank, unlike rings and sections, which take a
        // line per point; reading accepts both layouts.
        F.append(' ');
        XY(F, p);
    }
    Eol(F);
    symbol.Write(F);
}

void TMI_Multipoint::ReadFromMIF(TMIFReader &F, QByteArrayView Rest)
{
    F.SetPending(Rest);
    vertexes = ReadPoints(F, F.Count());
}

TRealPoint TMI_Multipoint::Center(int pInd) const
{
    // An index that names no point gives a default TRealPoint rather than an error.
    return pInd >= 0 && size_t(pInd) < vertexes.size() ? vertexes[size_t(pInd)] : TRealPoint();
}

TRealPointsArrArr TMI_Multipoint::PointsToPolygon(int pInd) const
{
    return Square(Center(pInd));
}

void TMI_Polygon::WriteToMIF(QByteArray &F) const
{
    F.append("REGION " + QByteArray::number(qsizetype(vertexes.size())));
    Eol(F);
    // Each ring is its point count followed by one point per line. The pen and brush come after
    // the geometry, since the reader gives a clause to the object before it.
    for (const TRealPointsArr &ring : vertexes) {
        F.append(QByteArray::number(qsizetype(ring.size())));
        Eol(F);
        PointLines(F, ring);
    }
    pen.Write(F);
    brush.Write(F);
}

void TMI_Polygon::ReadFromMIF(TMIFReader &F, QByteArrayView Rest)
{
    F.SetPending(Rest);
    const int rings = F.Count();
    vertexes.clear();
    for (int i = 0; i < rings; ++i) {
        TRealPointsArr ring = ReadPoints(F, F.Count());
        // Empty rings are dropped, so part indices count only the rings that hold points and may
        // differ from the order in the file.
        if (!ring.empty())
            vertexes.push_back(std::move(ring));
    }
}

TRealPoint TMI_Polygon::Center(int pInd) const
{
    if (pInd < 0 || size_t(pInd) >= vertexes.size())
        return {};
    const TRealPointsArr &r = vertexes[size_t(pInd)];
    if (r.empty())
        return {};
    if (r.size() == 1)
        return r.front();
    // The centre is the mean of the edge midpoints weighted by edge length, not the centroid of
    // the area. For (0,0), (3,0), (3,4) the edges 3, 4 and 5 give sums 24 and 18 over a length of
    // 12, so the result is (2, 1.5).
    double sx = 0, sy = 0, total = 0;
    auto edge = [&](const TRealPoint &a, const TRealPoint &b) {
        const double len = a.Distance(b);
        sx += (a.X + b.X) / 2 * len;
        sy += (a.Y + b.Y) / 2 * len;
        total += len;
    };
    for (size_t i = 0; i + 1 < r.size(); ++i)
        edge(r[i], r[i + 1]);
    const TRealPoint &f = r.front();
    const TRealPoint &l = r.back();
    // A ring may or may not repeat its first point at the end. The closing edge is added only when
    // the ends differ by 1e-5 or more in some coordinate, so that it counts once.
    if (std::fabs(f.X - l.X) >= 1e-5 || std::fabs(f.Y - l.Y) >= 1e-5)
        edge(l, f);
    if (!(total > 0) || !std::isfinite(total))
        return f; // every point in one place
    return {sx / total, sy / total};
}

TRealPointsArrArr TMI_Polygon::PointsToPolygon(int pInd) const
{
    return PartsOrAll(vertexes, pInd);
}

TRealPointsArr TMI_Polygon::AllPoints() const
{
    return Flatten(vertexes);
}

void TMI_Polyline::WriteToMIF(QByteArray &F) const
{
    // A single section uses the short form. Any other number, zero included, uses MULTIPLE, where
    // the number of sections comes before the point counts.
    if (vertexes.size() == 1) {
        F.append("PLINE ");
        Int(F, qsizetype(vertexes.front().size()));
        Eol(F);
        PointLines(F, vertexes.front());
    } else {
        F.append("PLINE MULTIPLE ");
        Int(F, qsizetype(vertexes.size()));
        Eol(F);
        for (const TRealPointsArr &s : vertexes) {
            Int(F, qsizetype(s.size()));
            Eol(F);
            PointLines(F, s);
        }
    }
    pen.Write(F);
}

void TMI_Polyline::ReadFromMIF(TMIFReader &F, QByteArrayView Rest)
{
    vertexes.clear();
    // The word takes 8 characters; the section count after it may be on this line or on the next.
    // Without the word the first number is already the point count of the only section.
    if (Rest.size() >= 8 && Rest.first(8).toByteArray().toLower() == "multiple") {
        F.SetPending(Rest.sliced(8));
        const int sections = F.Count();
        for (int i = 0; i < sections; ++i) {
            TRealPointsArr s = ReadPoints(F, F.Count());
            if (!s.empty())
                vertexes.push_back(std::move(s));
        }
    } else {
        F.SetPending(Rest);
        TRealPointsArr s = ReadPoints(F, F.Count());
        if (!s.empty())
            vertexes.push_back(std::move(s));
    }
}

TRealPoint TMI_Polyline::Center(int pInd) const
{
    if (pInd < 0 || size_t(pInd) >= vertexes.size())
        return {};
    const TRealPointsArr &s = vertexes[size_t(pInd)];
    if (s.empty())
        return {};
    // The centre is the point halfway along the line. For (0,0), (2,0), (2,4) the length is 6 and
    // the half is 3; the first segment uses up 2, the remaining 1 is a quarter of the second,
    // giving (2, 1).
    double total = 0;
    for (size_t i = 0; i + 1 < s.size(); ++i)
        total += s[i].Distance(s[i + 1]);
    // All points in one place, or a length that is not finite, leave nothing to measure along, so
    // the first point serves.
    if (!(total > 0) || !std::isfinite(total))
        return s.front();
    double left = total / 2;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        const double len = s[i].Distance(s[i + 1]);
        // The test on len keeps a zero-length segment from causing a division by zero.
        if (left <= len && len > 0) {
            const double k = left / len;
            return {s[i].X + (s[i + 1].X - s[i].X) * k, s[i].Y + (s[i + 1].Y - s[i].Y) * k};
        }
        left -= len;
    }
    // Reached only if rounding in the subtractions leaves a remainder after the last segment.
    return s.back();
}

TRealPointsArrArr TMI_Polyline::PointsToPolygon(int pInd) const
{
    return PartsOrAll(vertexes, pInd);
}

TRealPointsArr TMI_Polyline::AllPoints() const
{
    return Flatten(vertexes);
}

TRealPoint TMI_TwoPoints::Center(int) const
{
    return Middle(pos1, pos2);
}

TRealPointsArrArr TMI_TwoPoints::PointsToPolygon(int) const
{
    // The corners go round the rectangle spanned by the two points, so consecutive points are its
    // sides. The index has no meaning here, as there is only one part.
    return {{{pos1.X, pos1.Y}, {pos2.X, pos1.Y}, {pos2.X, pos2.Y}, {pos1.X, pos2.Y}}};
}

void TMI_TwoPoints::ReadCorners(TMIFReader &F, QByteArrayView Rest)
{
    F.SetPending(Rest);
    pos1 = F.Point();
    pos2 = F.Point();
}

// Keyword must bring its own trailing blank, since the first coordinate is appended directly to
// it.
void TMI_TwoPoints::WriteCorners(QByteArray &F, const char *Keyword) const
{
    F.append(Keyword);
    XY(F, pos1);
    F.append(' ');
    XY(F, pos2);
    Eol(F);
}

void TMI_Line::WriteToMIF(QByteArray &F) const
{
    WriteCorners(F, "LINE ");
    pen.Write(F);
}

void TMI_Rectangle::WriteToMIF(QByteArray &F) const
{
    WriteCorners(F, "RECT ");
    pen.Write(F);
    brush.Write(F);
}

void TMI_RoundRectangle::WriteToMIF(QByteArray &F) const
{
    WriteCorners(F, "ROUNDRECT ");
    // The number stands on its own line after the corners; ReadFromMIF finds it because Number
    // moves on to the next line by itself.
    AppendNum(F, a);
    Eol(F);
    pen.Write(F);
    brush.Write(F);
}

void TMI_RoundRectangle::ReadFromMIF(TMIFReader &F, QByteArrayView Rest)
{
    ReadCorners(F, Rest);
    a = F.Number();
}

void TMI_Ellipse::WriteToMIF(QByteArray &F) const
{
    WriteCorners(F, "ELLIPSE ");
    pen.Write(F);
    brush.Write(F);
}

void TMI_Arc::WriteToMIF(QByteArray &F) const
{
    WriteCorners(F, "ARC ");
    // Both numbers share the line after the corners and must keep this order, in which ReadFromMIF
    // takes them back.
    AppendNum(F, a);
    F.append(' ');
    AppendNum(F, b);
    Eol(F);
    pen.Write(F);
}

void TMI_Arc::ReadFromMIF(TMIFReader &F, QByteArrayView Rest)
{
    ReadCorners(F, Rest);
    a = F.Number();
    b = F.Number();
}

void TMI_Text::WriteToMIF(QByteArray &F) const
{
    F.append("TEXT ");
    QuotedText(F, text);
    Eol(F);
    XY(F, pos1);
    F.append(' ');
    XY(F, pos2);
    Eol(F);
    font.Write(F);
    // The angle is written as a clause of its own, so on reading it does not come through
    // ReadFromMIF but through ApplyStyle and ReadAngle.
    F.append("Angle ");
    AppendNum(F, angle);
    Eol(F);
}

void TMI_Text::ReadFromMIF(TMIFReader &F, QByteArrayView Rest)
{
    F.SetPending(Rest);
    // The text is fetched as raw bytes before any coordinate, because Number would refuse a quoted
    // string. It is decoded with the charset given in the header.
    const QByteArrayView quoted = F.RestOrNextLine();
    if (!quoted.startsWith('"'))
        F.Fail(QStringLiteral("текст надписи должен быть в кавычках."));
    text = ReadQuotedText(F.Decode(quoted));
    pos1 = F.Point();
    pos2 = F.Point();
}

void TMI_Text::ReadAngle(const QString &Value)
{
    double v = 0;
    // A character outside Latin-1 turns into "?" here and so fails the number test, instead of
    // being passed over.
    const QByteArray b = Value.trimmed().toLatin1();
    qsizetype used = 0;
    if (!ParseNumber(b, v, &used) || used != b.size())
        throw EMIFFormat{QStringLiteral("угол надписи не число: «%1».").arg(Value)};
    angle = v;
}

void TMI_Collection::WriteToMIF(QByteArray &F) const
{
    F.append("COLLECTION " + QByteArray::number(qsizetype(objects.size())));
    Eol(F);
    // Each member writes its own style clauses directly after its geometry, which is how the
    // reader tells whose they are.
    for (const auto &o : objects)
        o->WriteToMIF(F);
}

void TMI_Collection::ReadFromMIF(TMIFReader &F, QByteArrayView Rest)
{
    F.SetPending(Rest);
    const int n = F.Count();
    objects.clear();
    QByteArrayView line;
    // The loop ends with the geometry of the n-th member, so the clauses after that member are
    // left for ReadMif, which hands them to the collection's StyleTarget.
    while (int(objects.size()) < n) {
        if (!F.NextLine(line))
            throw EMIFFormat{QStringLiteral("Файл MIF обрывается внутри коллекции.")};
        QByteArray key;
        QByteArrayView rest;
        SplitKeyword(line, key, rest);
        if (IsStyleKeyword(key)) {
            // A clause before the first member has nothing to apply to and is skipped.
            if (!objects.empty()) {
                try {
                    ApplyStyle(*objects.back(), key, F.Decode(rest));
                } catch (const EMIFFormat &e) {
                    F.Fail(e.Text);
                }
            }
            continue;
        }
        if (IsIgnoredClause(key))
            continue;
        // A collection inside a collection is refused as an unknown keyword, which keeps the
        // recursion one level deep whatever the file holds. Members get the same owner as the
        // collection.
        std::unique_ptr<TMI_Object> o = key == "collection" ? nullptr : TMI_Object::Create(key, owner);
        if (!o)
            F.Fail(QStringLiteral("в коллекции неизвестное ключевое слово «%1».").arg(F.Decode(key)));
        o->ReadFromMIF(F, rest);
        objects.push_back(std::move(o));
    }
}

TRealPoint TMI_Collection::Center(int pInd) const
{
    // The index picks a member, and the member is then asked for its part 0, so only the first
    // part of a member with several is considered.
    return pInd >= 0 && size_t(pInd) < objects.size() ? objects[size_t(pInd)]->Center(0) : TRealPoint();
}

TRealPointsArrArr TMI_Collection::PointsToPolygon(int pInd) const
{
    return pInd >= 0 && size_t(pInd) < objects.size() ? objects[size_t(pInd)]->PointsToPolygon(0) : TRealPointsArrArr();
}

TRealPointsArr TMI_Collection::AllPoints() const
{
    TRealPointsArr all;
    for (const auto &o : objects) {
        const TRealPointsArr p = o->AllPoints();
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// ---------------------------------------------------------------------------------------------
// The pair

TMapInfoFile::TMapInfoFile(TSystemCoord *SC, const QString &Delimiter_) : Delimiter(Delimiter_), SysCoord(SC) {}

TMapInfoFile::~TMapInfoFile() = default;

// Version, Charset and Delimiter are not touched, so they keep their current values when the next
// header lacks those lines.
void TMapInfoFile::Clear()
{
    Elements.clear();
    Columns.clear();
    MinX = MinY = MaxX = MaxY = 0;
    CoordSysKind = 0;
    fHasBounds = false;
    fError.clear();
}

void TMapInfoFile::Widen(const TRealPoint &P)
{
    // One NaN or infinite coordinate would spoil the bounds for good, so such points are left out.
    if (!std::isfinite(P.X) || !std::isfinite(P.Y))
        return;
    // The first point sets all four limits; starting from the zeros of Clear would pull the origin
    // into the bounds.
    if (!fHasBounds) {
        MinX = MaxX = P.X;
        MinY = MaxY = P.Y;
        fHasBounds = true;
        return;
    }
    MinX = std::min(MinX, P.X);
    MaxX = std::max(MaxX, P.X);
    MinY = std::min(MinY, P.Y);
    MaxY = std::max(MaxY, P.Y);
}

template <class T>
T *TMapInfoFile::Append(std::unique_ptr<T> Obj)
{
    // The bounds take in the points as they are at this moment; geometry changed later through the
    // returned pointer does not widen them.
    for (const TRealPoint &p : Obj->AllPoints())
        Widen(p);
    // The pointer stays valid after the move and when Elements grows, since the object itself does
    // not move. Elements owns it, and Clear destroys it.
    T *raw = Obj.get();
    // A value per column follows.
    raw->data.reserve(qsizetype(Columns.size()));
    Elements.push_back(std::move(Obj));
    return raw;
}

void TMapInfoFile::AddColumn(const QString &Name, const QString &Type)
{
    Columns.push_back({Name, Type});
}

// The Add methods store colours as given and the clauses write them unchanged, so a caller has to
// bring them in MapInfo byte order, as ColorToMIColor returns it.
TMI_Point *TMapInfoFile::AddPoint(const TRealPoint &P1, quint8 sIndex, int sColor, int sSize)
{
    auto o = std::make_unique<TMI_Point>(this);
    o->pos = P1;
    o->symbol.Index = sIndex;
    o->symbol.color = sColor;
    o->symbol.size = sSize;
    return Append(std::move(o));
}

TMI_Polygon *TMapInfoFile::AddPolygon(const TRealPointsArrArr &Pix, quint8 pWidth, int pColor, int bColor)
{
    auto o = std::make_unique<TMI_Polygon>(this);
    o->vertexes = Pix;
    o->pen = {pWidth, pColor};
    // A negative bColor means no fill, here and in the rectangle and the ellipse.
    o->brush.color = bColor;
    return Append(std::move(o));
}

TMI_Polyline *TMapInfoFile::AddPolyline(const TRealPointsArr &Pix, quint8 pWidth, int pColor)
{
    auto o = std::make_unique<TMI_Polyline>(this);
    // The points become the only section, so the line is written in the short PLINE form.
    o->vertexes = {Pix};
    o->pen = {pWidth, pColor};
    return Append(std::move(o));
}

TMI_Line *TMapInfoFile::AddLine(const TRealPoint &P1, const TRealPoint &P2, quint8 pWidth, int pColor)
{
    auto o = std::make_unique<TMI_Line>(this);
    o->pos1 = P1;
    o->pos2 = P2;
    o->pen = {pWidth, pColor};
    return Append(std::move(o));
}

TMI_Rectangle *TMapInfoFile::AddRectangle(const TRealPoint &P1, const TRealPoint &P2, quint8 pWidth, int pColor, int bColor)
{
    auto o = std::make_unique<TMI_Rectangle>(this);
    o->pos1 = P1;
    o->pos2 = P2;
    o->pen = {pWidth, pColor};
    o->brush.color = bColor;
    return Append(std::move(o));
}

TMI_Ellipse *TMapInfoFile::AddEllipse(const TRealPoint &P1, const TRealPoint &P2, quint8 pWidth, int pColor, int bColor)
{
    auto o = std::make_unique<TMI_Ellipse>(this);
    o->pos1 = P1;
    o->pos2 = P2;
    o->pen = {pWidth, pColor};
    o->brush.color = bColor;
    return Append(std::move(o));
}

TMI_Text *TMapInfoFile::AddText(const QString &Text, const TRealPoint &P1, const TRealPoint &P2, const QString &fName,
                                bool IsBold, bool IsItalic, bool IsUnderLine, int Color, double fAngle)
{
    auto o = std::make_unique<TMI_Text>(this);
    o->text = Text;
    o->pos1 = P1;
    o->pos2 = P2;
    o->font.name = fName;
    o->font.isBold = IsBold;
    o->font.isItalic = IsItalic;
    o->font.isUnderline = IsUnderLine;
    o->font.color = Color;
    o->angle = fAngle;
    return Append(std::move(o));
}

// The file keeps ownership of the object; an index out of range gives nullptr.
TMI_Object *TMapInfoFile::GetObject(int Index) const
{
    return Index >= 0 && size_t(Index) < Elements.size() ? Elements[size_t(Index)].get() : nullptr;
}

TMI_Column TMapInfoFile::GetField(int Index) const
{
    return Index >= 0 && size_t(Index) < Columns.size() ? Columns[size_t(Index)] : TMI_Column();
}

int TMapInfoFile::ColumnIndex(const QString &Name) const
{
    // Case is ignored, and of two columns with the same name the first is found.
    for (size_t i = 0; i < Columns.size(); ++i)
        if (Columns[i].name.compare(Name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool TMapInfoFile::IsGeografic() const
{
    // The kind read from the header decides: 1 is longitude and latitude, 2 any other system. At 0
    // no header line spoke of it, and the answer is inferred below.
    if (CoordSysKind != 0)
        return CoordSysKind == 1;
    if (SysCoord && SysCoord->IsLocal())
        return false;
    // Without other evidence, bounds that fit into 180 by 90 degrees are taken as degrees. A file
    // without points, whose bounds are all 0, passes this test too.
    return MinX >= -180 && MaxX <= 180 && MinY >= -90 && MaxY <= 90;
}

void TMapInfoFile::WriteCoordSys(QByteArray &F) const
{
    if (SysCoord && !SysCoord->IsLocal() && SysCoord->EPSG == 3857)
        F.append("CoordSys Earth Projection 10, 157, \"m\", 0.000000 Bounds (");
    else
        F.append("CoordSys NonEarth Units \"m\" Bounds (");
    // File Y is the negated schematic Y: the least file Y is -MaxY.
    AppendNum(F, MinX);
    F.append(", ");
    // A schematic range of Y from -50 to -20 is written as 20 to 50, so the lesser value still
    // comes first.
    AppendNum(F, -MaxY);
    F.append(") (");
    AppendNum(F, MaxX);
    F.append(", ");
    AppendNum(F, -MinY);
    F.append(')');
    Eol(F);
}

void TMapInfoFile::WriteRow(QByteArray &F, const TMI_Object &O, const QByteArray &Delim, const std::vector<bool> &TextColumns) const
{
    // The loop goes over the columns, not the values: missing values come out empty and surplus
    // ones are left out, so each row has the same number of fields.
    for (size_t i = 0; i < Columns.size(); ++i) {
        if (i)
            F.append(Delim);
        const QString v = int(i) < O.data.size() ? O.data[int(i)] : QString();
        // Line breaks become blanks; a text, or a value holding the delimiter or a quote, goes in
        // quotes with its quotes doubled.
        bool special = false;
        for (const QChar c : v)
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('"')) {
                special = true;
                break;
            }
        if (!special) {
            // A number goes out bare, but "1,5" with a comma as delimiter is quoted even in a
            // numeric column, or it would be read back as two values.
            if (!TextColumns[i] && !v.contains(Delimiter)) {
                AppendCp1251(F, v);
                continue;
            }
            F.append('"');
            AppendCp1251(F, v);
            F.append('"');
            continue;
        }
        // Only values with a quote or a line break are copied and changed. A row has to stay on
        // one line because ReadMid splits the text at line breaks before it looks at quotes.
        QString flat = v;
        flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
        flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const bool quotes = flat.contains(QLatin1Char('"'));
        if (!TextColumns[i] && !quotes && !flat.contains(Delimiter)) {
            AppendCp1251(F, flat);
            continue;
        }
        F.append('"');
        // A value a "b" is written as "a ""b""", the form in which ReadMid turns each doubled
        // quote back into one.
        if (quotes)
            flat.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        AppendCp1251(F, flat);
        F.append('"');
    }
    Eol(F);
}

bool TMapInfoFile::WritePair(QByteArray &Mif, QByteArray &Mid, const std::function<bool()> &Spill) const
{
    Mif.append("Version " + QByteArray::number(Version));
    Eol(Mif);
    Mif.append("Charset \"WindowsCyrillic\""); // the text is always written in windows-1251
    Eol(Mif);
    Mif.append("Delimiter ");
    Mif.append('"');
    Mif.append(ToCp1251(Delimiter));
    Mif.append('"');
    Eol(Mif);
    WriteCoordSys(Mif);
    Mif.append("COLUMNS " + QByteArray::number(qsizetype(Columns.size())));
    Eol(Mif);
    for (const TMI_Column &c : Columns) {
        Mif.append(ToCp1251(c.name) + ' ' + ToCp1251(c.tip));
        Eol(Mif);
    }
    Eol(Mif);
    Mif.append("DATA");
    Eol(Mif);
    Eol(Mif);
    const QByteArray delim = ToCp1251(Delimiter);
    // Worked out once for all rows: a type that starts with "char" in any case, such as Char(40),
    // marks a column whose values are quoted.
    std::vector<bool> textColumns;
    for (const TMI_Column &c : Columns)
        textColumns.push_back(c.tip.trimmed().startsWith(QLatin1String("char"), Qt::CaseInsensitive));
    // The object and its row are written in the same turn, since position alone links the two
    // files. Without columns the MID text stays empty.
    for (const auto &o : Elements) {
        o->WriteToMIF(Mif);
        if (!Columns.empty())
            WriteRow(Mid, *o, delim, textColumns);
        // Called after each element, so the buffers can be emptied between objects; false stops
        // the writing at once.
        if (!Spill())
            return false;
    }
    return true;
}

void TMapInfoFile::SaveToBytes(QByteArray &Mif, QByteArray &Mid) const
{
    Mif.clear();
    Mid.clear();
    // Room for a typical file at once: growing a large buffer step by step moved its bytes again
    // and again.
    // Pages of the room that stay unused are never touched.
    Mif.reserve(4096 + qsizetype(Elements.size()) * 512);
    // These are estimates, not limits: 100 elements with 3 columns reserve 7200 bytes here, and
    // the buffer still grows when values are longer.
    Mid.reserve(Columns.empty() ? 0 : qsizetype(Elements.size()) * qsizetype(Columns.size()) * 24);
    WritePair(Mif, Mid, [] { return true; });
}

bool TMapInfoFile::Save(const QString &Name)
{
    fError.clear();
    // Whatever extension Name has, both file names are formed from the same base.
    const QString base = PathWithoutExtension(Name);
    // Both files through buffers of a chunk, written out as they fill: the text stays in the
    // cache and no page of a file-sized buffer is touched.
    TSideFiles files;
    // Both streams are built on files, which is declared before them and so is destroyed after
    // them.
    TSideFileStream mif(files, base + QStringLiteral(".mif"));
    TSideFileStream mid(files, base + QStringLiteral(".mid"));
    bool written = mif.Ok() && mid.Ok();
    if (written) {
        try {
            mif.ReserveChunk();
            mid.ReserveChunk();
            written = WritePair(mif.Buffer(), mid.Buffer(), [&] { return mif.Spill() && mid.Spill(); });
        } catch (const std::bad_alloc &) {
            fError = QStringLiteral("Недостаточно памяти для записи файла MapInfo %1.").arg(base);
            return false;
        }
    }
    // The order matters: Commit is reached only when both streams have finished, so a failure in
    // either one leaves the pair uncommitted.
    if (!written || !mif.Finish() || !mid.Finish() || !files.Commit()) {
        fError = files.ErrorText();
        return false;
    }
    return true;
}

// Works in two states, header lines up to "data" and objects after it. Records receives one entry
// per MID row: the index in Elements, or -1 for a row without geometry.
void TMapInfoFile::ReadMif(const QByteArray &Mif, std::vector<int> &Records)
{
    TMIFReader F(Mif);
    QByteArrayView line;
    bool inData = false;
    bool boundsRead = false;
    // Points into an object owned by Elements, so it survives the growth of that vector.
    TMI_Object *styleTarget = nullptr;
    while (F.NextLine(line)) {
        QByteArray key;
        QByteArrayView rest;
        SplitKeyword(line, key, rest);
        if (!inData) {
            if (key == "version") {
                // Clamping keeps the conversion to int defined for absurd values.
                Version = int(std::clamp(LineNumbers(F, rest, 1, "версии").front(), 0.0, 1e6));
            } else if (key == "charset") {
                Charset = Unquote(F.Decode(rest));
                F.Decoder = std::make_unique<TTextDecoder>(Charset.toLatin1());
            } else if (key == "delimiter") {
                const QString d = Unquote(F.Decode(rest));
                // A quote or a line break as delimiter could not be told apart from quoting and
                // row ends in the MID text.
                if (d.isEmpty() || d.contains(QLatin1Char('"')) || d.contains(QLatin1Char('\r')) || d.contains(QLatin1Char('\n')))
                    F.Fail(QStringLiteral("недопустимый разделитель."));
                Delimiter = d;
            } else if (key == "coordsys" || key == "bounds") {
                if (key == "coordsys") {
                    // The comma after 1 is essential: "Earth Projection 1, 104" is longitude and
                    // latitude, while "Earth Projection 10, 157" must not match and gets 2.
                    static const QRegularExpression lonLat(QStringLiteral("^\\s*earth\\s+projection\\s+1\\s*,"), QRegularExpression::CaseInsensitiveOption);
                    CoordSysKind = lonLat.match(QString::fromLatin1(rest)).hasMatch() ? 1 : 2;
                }
                // The bounds may close the CoordSys line or stand on a line of their own, where
                // the word itself is the keyword; searching the whole line covers the second case.
                const QByteArrayView src = key == "bounds" ? line : rest;
                const qsizetype at = src.toByteArray().toLower().indexOf("bounds");
                if (at >= 0) {
                    const std::vector<double> b = LineNumbers(F, src.sliced(at + 6), 4, "границ");
                    // The corners may come in either order. Since Y changes sign, the greatest
                    // file Y gives MinY: 20 and 50 become -50 and -20.
                    MinX = std::min(b[0], b[2]);
                    MaxX = std::max(b[0], b[2]);
                    MinY = -std::max(b[1], b[3]);
                    MaxY = -std::min(b[1], b[3]);
                    boundsRead = true;
                }
            } else if (key == "columns") {
                const double count = LineNumbers(F, rest, 1, "числа столбцов").front();
                // The limit is checked before the conversion to int and stops a broken header from
                // being read as thousands of columns.
                if (count < 0 || count > 4096 || count != std::floor(count))
                    F.Fail(QStringLiteral("неверное число столбцов."));
                const int n = int(count);
                for (int i = 0; i < n; ++i) {
                    if (!F.NextLine(line))
                        throw EMIFFormat{QStringLiteral("Файл MIF обрывается в списке столбцов.")};
                    QByteArray name;
                    QByteArrayView type;
                    qsizetype b = 0;
                    // The name ends at the first blank and all the rest is the type. SplitKeyword
                    // is not used because it would turn the name into lower case.
                    while (b < line.size() && line[b] != ' ' && line[b] != '\t')
                        ++b;
                    name = line.first(b).toByteArray();
                    type = line.sliced(b).trimmed();
                    if (type.isEmpty())
                        F.Fail(QStringLiteral("у столбца «%1» нет типа.").arg(F.Decode(name)));
                    Columns.push_back({F.Decode(name), F.Decode(type)});
                }
            } else if (key == "data")
                inData = true;
            else if (key != "unique" && key != "index" && key != "transform")
                F.Fail(QStringLiteral("неизвестное ключевое слово «%1».").arg(F.Decode(key)));
            continue;
        }
        if (key == "none") {
            // The MID text has a row for this entry as well, so it is recorded to keep the later
            // rows aligned. Clearing the target stops clauses that follow from restyling the
            // object before it.
            Records.push_back(-1);
            styleTarget = nullptr;
            continue;
        }
        if (IsStyleKeyword(key)) {
            if (styleTarget) {
                try {
                    ApplyStyle(*styleTarget, key, F.Decode(rest));
                } catch (const EMIFFormat &e) {
                    // Clause errors know only what is wrong; throwing again through Fail adds the
                    // line.
                    F.Fail(e.Text);
                }
            }
            continue;
        }
        if (IsIgnoredClause(key))
            continue;
        std::unique_ptr<TMI_Object> o = TMI_Object::Create(key, this);
        if (!o)
            F.Fail(QStringLiteral("неизвестное ключевое слово «%1».").arg(F.Decode(key)));
        o->ReadFromMIF(F, rest);
        // The index is taken before the object is added, so it is the position the object will
        // have.
        Records.push_back(int(Elements.size()));
        Elements.push_back(std::move(o));
        styleTarget = Elements.back()->StyleTarget();
    }
    // Bounds given in the header are trusted over the points; the points are measured only when it
    // gave none.
    if (!boundsRead)
        for (const auto &o : Elements)
            for (const TRealPoint &p : o->AllPoints())
                Widen(p);
    // Objects added after reading widen these bounds instead of starting new ones.
    fHasBounds = true;
}

// Relies on Charset, Delimiter and Columns as ReadMif left them, and fills the data of the
// elements it created.
void TMapInfoFile::ReadMid(const QByteArray &Mid, const std::vector<int> &Records)
{
    const TTextDecoder decoder(Charset.toLatin1());
    const QByteArray delim = ToCp1251(Delimiter.isEmpty() ? QStringLiteral(",") : Delimiter);
    qsizetype start = 0;
    size_t row = 0;
    int lineNo = 0;
    // Rows beyond the last record are ignored. A blank line counts as a row with one empty value,
    // while the line break at the end of the text starts no further row.
    while (start < Mid.size() && row < Records.size()) {
        qsizetype end = Mid.indexOf('\n', start);
        if (end < 0)
            end = Mid.size();
        ++lineNo;
        QByteArrayView line(Mid.constData() + start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        QStringList values;
        qsizetype i = 0;
        // Blanks before a value are skipped, except when the delimiter itself starts with a blank;
        // skipping would then swallow empty values.
        const bool blankDelimiter = delim.startsWith(' ');
        for (;;) {
            while (!blankDelimiter && i < line.size() && line[i] == ' ')
                ++i;
            QByteArray value;
            if (i < line.size() && line[i] == '"') {
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    if (line[i] == '"') {
                        if (i + 1 < line.size() && line[i + 1] == '"') {
                            value.append('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    value.append(line[i++]);
                }
                if (!closed)
                    throw EMIFFormat{QStringLiteral("Строка %1 файла MID: не закрыта кавычка.").arg(lineNo)};
                // Blanks between a closing quote and the delimiter are passed over. The delimiter
                // is tested first, so that a delimiter made of blanks is not consumed here.
                while (!line.sliced(i).startsWith(delim) && i < line.size() && line[i] == ' ')
                    ++i;
                if (i < line.size() && !line.sliced(i).startsWith(delim))
                    throw EMIFFormat{QStringLiteral("Строка %1 файла MID: после кавычки нет разделителя.").arg(lineNo)};
            } else {
                // A bare value runs up to the next delimiter or the end of the line, and quotes in
                // its middle are ordinary characters.
                const qsizetype at = line.sliced(i).indexOf(delim);
                const qsizetype stop = at < 0 ? line.size() : i + at;
                value = line.sliced(i, stop - i).trimmed().toByteArray();
                i = stop;
            }
            values << decoder.Decode(value);
            // The end is tested before the delimiter is skipped, so "a," gives two values, the
            // second one empty.
            if (i >= line.size())
                break;
            i += delim.size(); // past the delimiter
        }
        // The row of a record without geometry is parsed, so its errors still count, but its
        // values are dropped.
        if (Records[row] >= 0)
            Elements[size_t(Records[row])]->data = values;
        ++row;
    }
    // Too few rows would leave objects without attributes, which is an error only when the header
    // declared columns.
    if (!Columns.empty() && row < Records.size())
        throw EMIFFormat{QStringLiteral("В файле MID %1 строк, а в файле MIF %2 объектов.").arg(row).arg(Records.size())};
}

// Turns the exceptions of both readers into false and a text in fError. Elements and columns read
// before a failure stay in the object until the next Clear, so the result has to be checked before
// they are used.
bool TMapInfoFile::ReadFromBytes(const QByteArray &Mif, const QByteArray &Mid)
{
    Clear();
    std::vector<int> records;
    try {
        ReadMif(Mif, records);
        ReadMid(Mid, records);
    } catch (const EMIFFormat &e) {
        fError = e.Text;
        qCWarning(lcExchange) << "MapInfo pair refused:" << e.Text;
        return false;
    } catch (const std::bad_alloc &) {
        fError = QStringLiteral("Недостаточно памяти для чтения файла MapInfo.");
        return false;
    }
    return true;
}

bool TMapInfoFile::Read(const QString &Name)
{
    // Cleared here as well as in ReadFromBytes, so that data of an earlier file does not remain
    // when one of the files cannot be opened.
    Clear();
    const QString base = PathWithoutExtension(Name);
    // Tries the extension in lower and then in upper case, which matters where file names are
    // case-sensitive. When neither exists the lower-case name is returned, and ReadWholeFile
    // reports the failure for it.
    auto existing = [&](const char *ext) {
        const QString lower = base + QLatin1String(ext);
        if (QFile::exists(lower))
            return lower;
        const QString upper = base + QString::fromLatin1(ext).toUpper();
        return QFile::exists(upper) ? upper : lower;
    };
    QByteArray mif, mid;
    if (!ReadWholeFile(existing(".mif"), mif, fError) || !ReadWholeFile(existing(".mid"), mid, fError))
        return false;
    return ReadFromBytes(mif, mid);
}
