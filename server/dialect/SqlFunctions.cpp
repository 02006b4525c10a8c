// Functions that translated client queries call: SQL Server's arithmetic and text semantics where
// SQLite differs, and the geometry methods over the element geometry field (the shared blob
// decoder, GEOS for predicates and distances).
#include "dialect/ClientQuery.h"
#include "db/SqlDb.h"
#include "model/blob/GeomSQL.h"
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <geos_c.h>
#include <memory>
#include <sqlite3.h>

namespace {

// A number is read in SQLite's text form, and the explicit byte count keeps a text with a zero
// character inside whole.
QString TextArg(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void ResultText(sqlite3_context *ctx, const QString &s)
{
    // The bytes die with this function, so SQLITE_TRANSIENT has SQLite take its own copy before
    // the return.
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// Joined, the texts would be longer than the connection's longest value: the result is refused
// before it is built.
bool RefusedAsTooLong(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The sum is 64-bit, so many long arguments cannot wrap it; a NULL adds 0 bytes. Passing -1 to
    // sqlite3_limit reads the limit without changing it.
    qint64 bytes = 0;
    for (int i = 0; i < argc; ++i)
        bytes += sqlite3_value_bytes(argv[i]);
    if (bytes <= sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1))
        return false;
    sqlite3_result_error_toobig(ctx);
    return true;
}

// The functions that use this answer NULL as soon as one argument is NULL, before they convert
// anything.
bool AnyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// A number from a value as SQL Server converts it; false for a text that is no number.
bool NumberOf(sqlite3_value *v, double &d, bool &isInt, sqlite3_int64 &i)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        i = sqlite3_value_int64(v);
        d = double(i);
        isInt = true;
        return true;
    case SQLITE_FLOAT:
        d = sqlite3_value_double(v);
        isInt = false;
        return true;
    // Whole numbers are tried first: "12" stays an integer, while " 1.5 " or a whole number beyond
    // 64 bits becomes a double. The caller may read i only when isInt is true, since it holds no
    // usable value otherwise. An empty text fails both conversions and gives false.
    default: {
        bool ok = false;
        const QString t = TextArg(v).trimmed();
        i = t.toLongLong(&ok);
        if (ok) {
            d = double(i);
            isInt = true;
            return true;
        }
        d = t.toDouble(&ok);
        isInt = false;
        return ok;
    }
    }
}

// a + b: texts are joined, numbers added, a text beside a number is read as a number.
void Add(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // Both types are looked at before any conversion, because they choose the meaning: '1' + '2'
    // gives '12', but '1' + 2 gives 3 and '1.5' + 2 gives 3.5.
    const int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
    if (ta == SQLITE_TEXT && tb == SQLITE_TEXT) {
        if (!RefusedAsTooLong(ctx, argc, argv))
            ResultText(ctx, TextArg(argv[0]) + TextArg(argv[1]));
        return;
    }
    double da, db;
    bool ia, ib;
    sqlite3_int64 xa, xb;
    if (!NumberOf(argv[0], da, ia, xa) || !NumberOf(argv[1], db, ib, xb)) {
        SqlFunctionError(ctx, "Ошибка преобразования текста в число при сложении");
        return;
    }
    sqlite3_int64 sum;
    // The sum stays an integer when both sides are integers and it fits 64 bits; on overflow it
    // falls through to the double sum, which loses the low digits instead of wrapping to a
    // negative number.
    if (ia && ib && !__builtin_add_overflow(xa, xb, &sum))
        sqlite3_result_int64(ctx, sum);
    else
        sqlite3_result_double(ctx, da + db);
}

// One-argument functions of a double.
template <double (*F)(double)>
void Math1(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const double r = F(sqlite3_value_double(argv[0]));
    // SQLite turns a NaN result into NULL, so without this test an argument outside the function's
    // domain would look like a missing value. Infinity is refused here too, for example from an
    // Exp that overflows.
    if (std::isfinite(r))
        sqlite3_result_double(ctx, r);
    else
        SqlFunctionError(ctx, "Недопустимое значение аргумента математической функции");
}
double Square(double x) { return x * x; }
// At 0 this divides by zero and gives infinity, which Math1 reports as an error.
double Cot(double x) { return 1.0 / std::tan(x); }
double Degrees(double x) { return x * 180.0 / M_PI; }
double Radians(double x) { return x * M_PI / 180.0; }
double Sign(double x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; }
// NAN is how these helpers tell Math1 that the argument is outside the domain; 0 is still accepted
// here, but not by Log10.
double Sqrt(double x) { return x < 0 ? NAN : std::sqrt(x); }
double Log10(double x) { return x <= 0 ? NAN : std::log10(x); }
double Asin(double x) { return std::asin(x); }
double Acos(double x) { return std::acos(x); }
double Atan(double x) { return std::atan(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double Exp(double x) { return std::exp(x); }

// CEILING and FLOOR keep integers integral.
template <double (*F)(double)>
void Rounding(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: sqlite3_result_null(ctx); return;
    // Integers skip the double on purpose: beyond 2^53 a double can no longer hold each whole
    // number, so the trip through F could change the value.
    case SQLITE_INTEGER: sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0])); return;
    default: sqlite3_result_double(ctx, F(sqlite3_value_double(argv[0])));
    }
}
double Ceil(double x) { return std::ceil(x); }
double Floor(double x) { return std::floor(x); }

// LOG(x) natural, LOG(x, base).
void Log(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const double x = sqlite3_value_double(argv[0]);
    // A NAN set here survives the division by the base's logarithm below, so the single finiteness
    // test at the end covers both arguments.
    double r = x > 0 ? std::log(x) : NAN;
    if (argc == 2) {
        const double b = sqlite3_value_double(argv[1]);
        // Base 1 is excluded because its logarithm is 0 and would be the divisor. Example: LOG(8,
        // 2) is ln 8 / ln 2 = 3.
        r = b > 0 && b != 1 ? r / std::log(b) : NAN;
    }
    if (std::isfinite(r))
        sqlite3_result_double(ctx, r);
    else
        SqlFunctionError(ctx, "Недопустимое значение аргумента логарифма");
}

void Power(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // A negative number to a fractional power gives NaN and 0 to a negative power gives infinity;
    // both end as the error below. The result is a double even for whole arguments.
    const double r = std::pow(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1]));
    if (std::isfinite(r))
        sqlite3_result_double(ctx, r);
    else
        SqlFunctionError(ctx, "Недопустимое значение аргумента степени");
}

// The first argument is y and the second x. The angle is defined for (0, 0) as well, so no
// finiteness test follows.
void Atn2(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv))
        sqlite3_result_null(ctx);
    else
        sqlite3_result_double(ctx, std::atan2(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1])));
}

void Pi(sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_double(ctx, M_PI); }

// ROUND(x, n[, truncate]): n digits after the point (negative: before it).
void Round(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // A NULL digit count reads as 0, as only the first argument decides whether the result is
    // NULL.
    const int n = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    const bool truncate = argc > 2 && sqlite3_value_int(argv[2]) != 0;
    // The point is shifted, the value rounded and the point shifted back. ROUND(123.456, 2) goes
    // 12345.6, 12346, 123.46, or 123.45 when truncating; with n = -2 the scale is 0.01 and 123.456
    // becomes 100. Halves go away from zero, so -2.5 becomes -3.
    const double scale = std::pow(10.0, n);
    const double x = sqlite3_value_double(argv[0]) * scale;
    const double r = (truncate ? std::trunc(x) : std::round(x)) / scale;
    // An integer has no digits after the point to round, so with n >= 0 it is returned untouched
    // and keeps full 64-bit precision. With a negative n it goes through the scaling and comes
    // back as a double.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && n >= 0)
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    else
        sqlite3_result_double(ctx, r);
}

void Len(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Trailing spaces do not count, as in SQL Server: 'ab  ' has length 2. The length is in UTF-16
    // units, so a character outside the basic plane counts as two.
    QString s = TextArg(argv[0]);
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    sqlite3_result_int(ctx, int(s.size()));
}

// The case change is Qt's Unicode one; SQLite's built-in upper and lower handle ASCII letters
// alone and would leave Cyrillic as it is.
template <bool Upper>
void ChangeCase(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else
        ResultText(ctx, Upper ? TextArg(argv[0]).toUpper() : TextArg(argv[0]).toLower());
}

template <bool FromLeft>
void Side(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = TextArg(argv[0]);
    // The clamp is needed because QString::left and right return the whole string for a negative
    // count. A count beyond the length also gives the whole text.
    const int n = qMax(0, sqlite3_value_int(argv[1]));
    ResultText(ctx, FromLeft ? s.left(n) : s.right(n));
}

// CHARINDEX(find, text[, start]): 1-based, 0 when absent, without regard to case.
void CharIndex(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int start = argc > 2 ? qMax(1, sqlite3_value_int(argv[2])) : 1;
    // The SQL position is 1-based and indexOf is 0-based, hence the -1 and +1; the same +1 turns
    // "not found" (-1) into 0. Searching 'b' in 'abcB' from 3 starts at index 2, finds index 3 and
    // returns 4.
    sqlite3_result_int(ctx, int(TextArg(argv[1]).indexOf(TextArg(argv[0]), start - 1, Qt::CaseInsensitive)) + 1);
}

// CONCAT: NULL counts as an empty text.
void Concat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The size is tested on the arguments first, so an oversized result is never assembled in
    // memory.
    if (RefusedAsTooLong(ctx, argc, argv))
        return;
    QString s;
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) != SQLITE_NULL)
            s += TextArg(argv[i]);
    ResultText(ctx, s);
}

// Local time in a fixed width of 23 characters, largest unit first, so that comparing two such
// texts compares the moments.
QString StoredNow() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

void GetDate(sqlite3_context *ctx, int, sqlite3_value **) { ResultText(ctx, StoredNow()); }

// A value as the stored date-time text; NULL for what is no date.
void DateTimeOf(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // A NULL argument gives NULL, but a text for which StoredDateTime returns nothing stops the
    // query with an error; DatePart below answers NULL for such a text instead.
    const QString s = StoredDateTime(TextArg(argv[0]));
    if (s.isEmpty())
        SqlFunctionError(ctx, "Ошибка преобразования текста в дату");
    else
        ResultText(ctx, s);
}

template <int Part>
void DatePart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Cutting at 23 characters keeps the date and time down to milliseconds and drops further
    // fraction digits.
    const QString s = sqlite3_value_type(argv[0]) == SQLITE_NULL ? QString() : StoredDateTime(TextArg(argv[0]).left(23));
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    // The part is cut by position from yyyy-MM-dd, so this depends on the layout StoredDateTime
    // returns: from "2024-03-15T..." Part 0 takes "2024", Part 1 "03" and Part 2 "15", giving
    // 2024, 3 and 15.
    sqlite3_result_int(ctx, s.mid(Part == 0 ? 0 : Part == 1 ? 5 : 8, Part == 0 ? 4 : 2).toInt());
}

// LIKE as SQL Server reads it: % and _, [set], [^set] and [a-z], case ignored. The pattern is
// cut into one-character tests and %; matching goes back only to the last %, so that no pattern
// takes more than (text x pattern) steps, and the steps look at the deadline.
struct TLikeStep
{
    enum Kind { Char, Any, Set, Percent } kind;
    QChar ch;                               // Char: case-folded
    QList<std::pair<QChar, QChar>> ranges;  // Set: single characters as ranges of one
    bool negated = false;
};
using TLikePattern = QList<TLikeStep>;

// SQL Server takes patterns of up to 8000 characters.
constexpr qsizetype kMaxLikePattern = 8000;
// Patterns kept compiled (per worker): each up to this long, all together within the budget
// (bytes of the text and of the compiled steps).
constexpr qsizetype kMaxCachedLikePattern = 1024;
constexpr qsizetype kLikeCacheBudget = 1 << 20;

// An empty esc means that no escape character is in force; of a longer one the first character
// counts.
TLikePattern CompileLike(const QString &pattern, const QString &esc)
{
    TLikePattern out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // The character after the escape becomes a literal: '10!%' with '!' compiles to the tests
        // 1, 0 and %. An escape at the very end has nothing to protect and is read like any other
        // character.
        if (!esc.isEmpty() && c == esc[0] && i + 1 < pattern.size()) {
            out.append({TLikeStep::Char, pattern[++i].toCaseFolded(), {}, false});
        } else if (c == QLatin1Char('%')) {
            // A run of % means the same as one, so it is stored as one step.
            if (out.isEmpty() || out.last().kind != TLikeStep::Percent)
                out.append({TLikeStep::Percent, {}, {}, false});
        } else if (c == QLatin1Char('_')) {
            // Without a later ']' the bracket opens no set and falls to the last branch as a
            // literal '['.
            out.append({TLikeStep::Any, {}, {}, false});
        } else if (c == QLatin1Char('[') && pattern.indexOf(QLatin1Char(']'), i + 1) > 0) {
            const qsizetype close = pattern.indexOf(QLatin1Char(']'), i + 1);
            QString set = pattern.mid(i + 1, close - i - 1);
            TLikeStep step{TLikeStep::Set, {}, {}, false};
            if (set.startsWith(QLatin1Char('^'))) {
                step.negated = true;
                set.remove(0, 1);
            }
            for (qsizetype k = 0; k < set.size(); ++k) {
                // A '-' makes a range only between two characters: 'a-z' is one range, while in
                // 'a-' both characters stand for themselves.
                if (k + 2 < set.size() && set[k + 1] == QLatin1Char('-')) {
                    step.ranges.append({set[k], set[k + 2]});
                    k += 2;
                } else {
                    step.ranges.append({set[k], set[k]});
                }
            }
            out.append(step);
            // The loop's own increment then steps past the ']'.
            i = close;
        } else {
            out.append({TLikeStep::Char, c.toCaseFolded(), {}, false});
        }
    }
    return out;
}

bool StepMatches(const TLikeStep &s, QChar c)
{
    switch (s.kind) {
    case TLikeStep::Char: return c.toCaseFolded() == s.ch;
    case TLikeStep::Any: return true;
    case TLikeStep::Set: {
        bool in = false;
        // Set bounds are stored as written, so the text character is tried in three forms: [a-c]
        // accepts 'B' through 'b'. The negation is applied after all three, so [^a-c] refuses 'B'
        // too.
        for (const QChar v : {c, c.toLower(), c.toUpper()})
            for (const auto &[from, to] : s.ranges)
                in = in || (v >= from && v <= to);
        return in != s.negated;
    }
    // MatchLike handles % itself before it asks for a one-character test.
    case TLikeStep::Percent: return false;
    }
    return false;
}

// 1 match, 0 none, -1 stopped at the deadline.
int MatchLike(const TLikePattern &p, const QString &text)
{
    // ti walks the pattern and si the text; starT is the last % met (-1: none yet) and starS the
    // text position where the part after it is being tried.
    qsizetype ti = 0, si = 0, starT = -1, starS = 0;
    quint32 steps = 0;
    while (si < text.size()) {
        // The clock is looked at once in 65536 steps, which keeps the check cheap beside the
        // comparisons.
        if ((++steps & 0xffff) == 0 && SqlDb::ThreadExpired())
            return -1;
        if (ti < p.size() && p[ti].kind == TLikeStep::Percent) {
            starT = ti++;
            starS = si;
        } else if (ti < p.size() && StepMatches(p[ti], text[si])) {
            ++ti;
            ++si;
        } else if (starT >= 0) {
            // On a mismatch the last % swallows one more character and the part after it is tried
            // again. For '%ab' on 'aab' the try at 0 fails at the second 'a', the try at 1
            // succeeds. Earlier % need no retry: taking more text there would only leave less for
            // the rest.
            ti = starT + 1;
            si = ++starS;
        } else {
            return 0;
        }
    }
    // The text is used up; a remaining % may match nothing, so 'abc' fits 'abc%', but any other
    // step left over means no match.
    while (ti < p.size() && p[ti].kind == TLikeStep::Percent)
        ++ti;
    return ti == p.size() ? 1 : 0;
}

void Like(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The text comes first and the pattern second, the reverse of SQLite's own like(). A NULL
    // escape is not a NULL result: it means that no escape was given.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString pattern = TextArg(argv[1]);
    if (pattern.size() > kMaxLikePattern) {
        SqlFunctionError(ctx, "Шаблон LIKE длиннее 8000 знаков");
        return;
    }
    const QString esc = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL ? TextArg(argv[2]) : QString();
    struct TCache
    {
        QHash<QString, TLikePattern> patterns;
        qsizetype bytes = 0;
    };
    // Each thread has its own cache, so no lock is needed.
    thread_local TCache cache;
    // The zero character keeps the two parts apart: escape '!' with pattern 'a' must not share an
    // entry with pattern '!a' without escape.
    const QString key = esc + QChar(0) + pattern;
    TLikePattern uncached;
    const TLikePattern *compiled = nullptr;
    if (auto it = cache.patterns.constFind(key); it != cache.patterns.constEnd()) {
        compiled = &it.value();
    } else if (pattern.size() <= kMaxCachedLikePattern) {
        TLikePattern made = CompileLike(pattern, esc);
        // An estimate: two bytes per UTF-16 unit of the key, and for each step its size plus 16
        // bytes towards its ranges. It has to be taken before made is moved into the cache.
        const qsizetype bytes = 2 * key.size() + made.size() * qsizetype(sizeof(TLikeStep) + 16);
        // When the budget would be exceeded the whole cache is dropped, which needs no record of
        // use; patterns still in use are compiled again at their next row.
        if (cache.bytes + bytes > kLikeCacheBudget) {
            cache.patterns.clear();
            cache.bytes = 0;
        }
        cache.bytes += bytes;
        // The pointer leads into the hash and holds until the hash next changes; it is used up
        // within this call.
        compiled = &cache.patterns.insert(key, std::move(made)).value();
    } else {
        // A pattern over 1024 characters is compiled again for each row, so that a few long ones
        // cannot push out the rest.
        uncached = CompileLike(pattern, esc);
        compiled = &uncached;
    }
    const int r = MatchLike(*compiled, TextArg(argv[0]));
    if (r < 0)
        sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
    else
        sqlite3_result_int(ctx, r);
}

// --- Geometry ---------------------------------------------------------------------------------

struct TGeosContext
{
    // A GEOS handle must not be used by two threads at once, so Geos() keeps one per thread.
    GEOSContextHandle_t h = GEOS_init_r();
    ~TGeosContext() { GEOS_finish_r(h); }
};
GEOSContextHandle_t Geos()
{
    thread_local TGeosContext ctx;
    return ctx.h;
}

struct TGeomDeleter
{
    // Freeing goes through the calling thread's handle; the owners here are locals or the
    // thread-local cache, so a geometry stays in the thread that built it.
    void operator()(GEOSGeometry *g) const { GEOSGeom_destroy_r(Geos(), g); }
};
using TGeom = std::unique_ptr<GEOSGeometry, TGeomDeleter>;

// A decoded field: its figures as point lists with their kind.
struct TFigure
{
    std::vector<TRealPoint> pts;
    // With both flags false the figure is a line.
    bool polygon = false;
    bool point = false;
};

bool Decode(const char *data, qsizetype size, std::vector<TFigure> &figs, geomblob::TLayout &layout)
{
    if (!geomblob::Parse(data, size, layout))
        return false;
    figs.clear();
    // The two short forms are read from their points alone, one or two of them, without the figure
    // and shape tables used below.
    if (layout.props & geomblob::kSinglePoint) {
        figs.push_back({{geomblob::PointAt(data, layout, 0)}, false, true});
        return true;
    }
    if (layout.props & geomblob::kSingleLine) {
        figs.push_back({{geomblob::PointAt(data, layout, 0), geomblob::PointAt(data, layout, 1)}, false, false});
        return true;
    }
    // Figure i owns the points up to the next figure; its shape's type says what it is.
    std::vector<std::uint8_t> figType(layout.figureCount, geomblob::kShapeLineString);
    for (int s = 0; s < layout.shapeCount; ++s) {
        // A shape entry takes 9 bytes, with its first figure at offset 4 and its type at offset 8.
        // The numbers may lie unaligned, hence memcpy.
        const char *sp = data + layout.shapesAt + s * 9;
        std::int32_t fig;
        std::memcpy(&fig, sp + 4, 4);
        const std::uint8_t type = std::uint8_t(sp[8]);
        // A shape marks all figures from its first to the end, and later shapes overwrite their
        // own part. With three figures, a polygon at 0 and a line at 2, the types go P P P, then P
        // P L. The clamp keeps a negative figure number from indexing before the vector.
        for (int f = qMax(0, fig); f < layout.figureCount; ++f)
            figType[f] = type;
    }
    for (int f = 0; f < layout.figureCount; ++f) {
        // A figure entry takes 5 bytes, with the first point's index after the leading byte. With
        // 10 points and figures starting at 0 and 4, the first owns 0 to 3 and the second, having
        // no successor, 4 to 9.
        std::int32_t from, to = layout.pointCount;
        std::memcpy(&from, data + layout.figuresAt + f * 5 + 1, 4);
        if (f + 1 < layout.figureCount)
            std::memcpy(&to, data + layout.figuresAt + (f + 1) * 5 + 1, 4);
        TFigure fig;
        for (int i = from; i < to; ++i)
            fig.pts.push_back(geomblob::PointAt(data, layout, i));
        fig.polygon = figType[f] == geomblob::kShapePolygon;
        fig.point = figType[f] == 1 && fig.pts.size() == 1;
        // Empty figures are dropped here, which is what lets Sequence read the first and last
        // point unchecked.
        if (!fig.pts.empty())
            figs.push_back(std::move(fig));
    }
    return true;
}

bool Decode(sqlite3_value *v, std::vector<TFigure> &figs, geomblob::TLayout &layout)
{
    // NULL and other non-blob values count as undecodable, which the callers turn into NULL.
    return sqlite3_value_type(v) == SQLITE_BLOB
           && Decode(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v), figs, layout);
}

GEOSCoordSequence *Sequence(const std::vector<TRealPoint> &pts, bool close)
{
    // GEOS accepts a ring only if its last point repeats the first, so a missing closing point is
    // added: four distinct corners give five coordinates. The caller hands the sequence on to a
    // GEOS constructor, which takes ownership of it.
    const bool addClose = close && !(pts.front().X == pts.back().X && pts.front().Y == pts.back().Y);
    const unsigned n = unsigned(pts.size()) + (addClose ? 1 : 0);
    GEOSCoordSequence *seq = GEOSCoordSeq_create_r(Geos(), n, 2);
    for (unsigned i = 0; i < pts.size(); ++i)
        GEOSCoordSeq_setXY_r(Geos(), seq, i, pts[i].X, pts[i].Y);
    if (addClose)
        GEOSCoordSeq_setXY_r(Geos(), seq, n - 1, pts.front().X, pts.front().Y);
    return seq;
}

// Every polygon figure is a polygon of its own; lines and points as they are.
TGeom ToGeos(const std::vector<TFigure> &figs)
{
    std::vector<GEOSGeometry *> parts;
    for (const TFigure &f : figs) {
        GEOSGeometry *g = nullptr;
        // The number of points decides before the kind: a line needs two points, so a lone one
        // becomes a point, and a polygon figure with two points is built as a line.
        if (f.point || f.pts.size() == 1) {
            g = GEOSGeom_createPoint_r(Geos(), Sequence(f.pts, false));
        } else if (f.polygon && f.pts.size() >= 3) {
            GEOSGeometry *shell = GEOSGeom_createLinearRing_r(Geos(), Sequence(f.pts, true));
            g = shell ? GEOSGeom_createPolygon_r(Geos(), shell, nullptr, 0) : nullptr;
        } else {
            g = GEOSGeom_createLineString_r(Geos(), Sequence(f.pts, false));
        }
        // A figure GEOS refuses comes back as null and is left out; the others still form the
        // geometry.
        if (g)
            parts.push_back(g);
    }
    if (parts.empty())
        return nullptr;
    if (parts.size() == 1)
        return TGeom(parts[0]);
    // Polygons alone become a multipolygon; a mixture needs the general collection type, which not
    // every GEOS predicate accepts. The collection takes ownership of the parts.
    bool allPolygons = true;
    for (GEOSGeometry *g : parts)
        allPolygons = allPolygons && GEOSGeomTypeId_r(Geos(), g) == GEOS_POLYGON;
    return TGeom(GEOSGeom_createCollection_r(Geos(), allPolygons ? GEOS_MULTIPOLYGON : GEOS_GEOMETRYCOLLECTION,
                                             parts.data(), unsigned(parts.size())));
}

// The last geometries built, keyed by their bytes (an argument that stays the same for every row
// of a query is decoded once).
struct TGeomCache
{
    // One entry per argument position, so a constant second argument stays cached while the first
    // changes with each row. The made flag tells an unused entry from a remembered null geometry.
    QByteArray bytes[2];
    TGeom geom[2];
    bool made[2] = {false, false};
};

const GEOSGeometry *Geometry(sqlite3_value *v, int slot)
{
    thread_local TGeomCache cache;
    // This wraps SQLite's memory without a copy, just for the comparison. The callers have checked
    // that the value is a blob.
    const QByteArray bytes = QByteArray::fromRawData(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    if (cache.made[slot] && cache.bytes[slot] == bytes)
        return cache.geom[slot].get();
    std::vector<TFigure> figs;
    geomblob::TLayout layout;
    cache.made[slot] = true;
    // The key needs a real copy, since SQLite's memory is not valid beyond the call. A blob that
    // cannot be decoded is remembered as a null geometry and not tried again. The returned pointer
    // belongs to the cache and holds until the next different blob in the same slot.
    cache.bytes[slot] = QByteArray(bytes.constData(), bytes.size());
    cache.geom[slot] = Decode(v, figs, layout) ? ToGeos(figs) : nullptr;
    if (cache.geom[slot] && !GEOSisValid_r(Geos(), cache.geom[slot].get())) {
        // overlapping figures: the predicates read their union
        if (GEOSGeometry *valid = GEOSMakeValid_r(Geos(), cache.geom[slot].get()))
            cache.geom[slot].reset(valid);
    }
    return cache.geom[slot].get();
}

// The shoelace sum; j starts at the last point, so the closing edge is included whether or not the
// ring repeats its first point. For the square (0,0) (2,0) (2,2) (0,2) the sum is -8 and the area
// 4; abs removes the effect of direction. The list must not be empty.
double RingArea(const std::vector<TRealPoint> &p)
{
    double a = 0;
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        a += (p[j].X + p[i].X) * (p[j].Y - p[i].Y);
    return std::abs(a) / 2;
}

double PathLength(const std::vector<TRealPoint> &p, bool close)
{
    double l = 0;
    for (std::size_t i = 1; i < p.size(); ++i)
        l += std::hypot(p[i].X - p[i - 1].X, p[i].Y - p[i - 1].Y);
    // The closing edge adds 0 if the ring already repeats its first point. With two points it
    // would count the same segment twice. The triangle (0,0) (3,0) (3,4) measures 12 closed and 7
    // as an open path.
    if (close && p.size() > 2)
        l += std::hypot(p.front().X - p.back().X, p.front().Y - p.back().Y);
    return l;
}

// STArea, STLength, STNumPoints: from the decoded figures (areas of polygon figures added).
template <int What>
void Measure(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    std::vector<TFigure> figs;
    geomblob::TLayout layout;
    if (!Decode(argv[0], figs, layout)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (What == 2) {
        // Counts the points as stored, including a repeated closing point; the two short forms
        // have a fixed count.
        sqlite3_result_int(ctx, (layout.props & geomblob::kSinglePoint) ? 1 : (layout.props & geomblob::kSingleLine) ? 2 : layout.pointCount);
        return;
    }
    // A decoded geometry without polygons has area 0; NULL is kept for values that cannot be
    // decoded.
    double r = 0;
    for (const TFigure &f : figs) {
        if (What == 0 && f.polygon && f.pts.size() >= 3)
            r += RingArea(f.pts);
        else if (What == 1)
            r += PathLength(f.pts, f.polygon);
    }
    sqlite3_result_double(ctx, r);
}

void Distance(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Each argument uses its own cache slot; sharing one would free a's geometry while b is being
    // built.
    const GEOSGeometry *a = sqlite3_value_type(argv[0]) == SQLITE_BLOB ? Geometry(argv[0], 0) : nullptr;
    const GEOSGeometry *b = sqlite3_value_type(argv[1]) == SQLITE_BLOB ? Geometry(argv[1], 1) : nullptr;
    double d = 0;
    // GEOSDistance_r returns 0 when it fails, and that becomes NULL like a missing geometry. The
    // distance is planar, in the units of the coordinates.
    if (!a || !b || !GEOSDistance_r(Geos(), a, b, &d))
        sqlite3_result_null(ctx);
    else
        sqlite3_result_double(ctx, d);
}

template <char (*Predicate)(GEOSContextHandle_t, const GEOSGeometry *, const GEOSGeometry *)>
void Relate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const GEOSGeometry *a = sqlite3_value_type(argv[0]) == SQLITE_BLOB ? Geometry(argv[0], 0) : nullptr;
    const GEOSGeometry *b = sqlite3_value_type(argv[1]) == SQLITE_BLOB ? Geometry(argv[1], 1) : nullptr;
    // GEOS predicates return 0, 1 or, on failure, 2; a missing geometry takes the same 2, so both
    // cases end as NULL.
    const char r = a && b ? Predicate(Geos(), a, b) : 2;
    if (r == 2)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int(ctx, r);
}

struct TFunction
{
    const char *name;
    // SQLite's argument count; -1 accepts any number. Functions with optional arguments have one
    // entry per count.
    int args;
    void (*f)(sqlite3_context *, int, sqlite3_value **);
};

} // namespace

// SQLite keeps functions per connection, so each connection that runs translated queries needs
// this call before it prepares them.
void RegisterClientSqlFunctions(sqlite3 *db)
{
    static const TFunction functions[] = {
        {"vl_add", 2, Add},
        {"vl_like", 3, Like},
        {"vl_round", 1, Round}, {"vl_round", 2, Round}, {"vl_round", 3, Round},
        {"vl_ceiling", 1, Rounding<Ceil>}, {"vl_floor", 1, Rounding<Floor>},
        {"vl_sign", 1, Math1<Sign>}, {"vl_sqrt", 1, Math1<Sqrt>}, {"vl_square", 1, Math1<Square>},
        {"vl_power", 2, Power}, {"vl_exp", 1, Math1<Exp>}, {"vl_log", 1, Log}, {"vl_log", 2, Log},
        {"vl_log10", 1, Math1<Log10>}, {"vl_sin", 1, Math1<Sin>}, {"vl_cos", 1, Math1<Cos>}, {"vl_tan", 1, Math1<Tan>},
        {"vl_cot", 1, Math1<Cot>}, {"vl_asin", 1, Math1<Asin>}, {"vl_acos", 1, Math1<Acos>}, {"vl_atan", 1, Math1<Atan>},
        {"vl_atn2", 2, Atn2}, {"vl_degrees", 1, Math1<Degrees>}, {"vl_radians", 1, Math1<Radians>}, {"vl_pi", 0, Pi},
        {"vl_len", 1, Len}, {"vl_upper", 1, ChangeCase<true>}, {"vl_lower", 1, ChangeCase<false>},
        {"vl_left", 2, Side<true>}, {"vl_right", 2, Side<false>},
        {"vl_charindex", 2, CharIndex}, {"vl_charindex", 3, CharIndex}, {"vl_concat", -1, Concat},
        {"vl_datetime", 1, DateTimeOf}, {"vl_year", 1, DatePart<0>}, {"vl_month", 1, DatePart<1>}, {"vl_day", 1, DatePart<2>},
        {"vl_starea", 1, Measure<0>}, {"vl_stlength", 1, Measure<1>}, {"vl_stnumpoints", 1, Measure<2>},
        {"vl_stdistance", 2, Distance}, {"vl_stcontains", 2, Relate<GEOSContains_r>},
        {"vl_stcrosses", 2, Relate<GEOSCrosses_r>}, {"vl_stwithin", 2, Relate<GEOSWithin_r>},
    };
    // Every call looks at the deadline of the work under way first.
    using TBody = void (*)(sqlite3_context *, int, sqlite3_value **);
    // All entries share one callback, and the real function travels as the user data, so a new
    // entry in the table gets the deadline check without code of its own. SQLITE_DETERMINISTIC
    // lets SQLite evaluate a call with constant arguments once per statement, so a function
    // belongs here only if equal arguments give equal results.
    for (const TFunction &f : functions)
        sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, reinterpret_cast<void *>(f.f),
                                   [](sqlite3_context *ctx, int argc, sqlite3_value **argv) {
                                       if (SqlDb::ThreadExpired()) {
                                           sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
                                           return;
                                       }
                                       reinterpret_cast<TBody>(sqlite3_user_data(ctx))(ctx, argc, argv);
                                   },
                                   nullptr, nullptr, nullptr);
    // vl_getdate changes with time
    sqlite3_create_function_v2(db, "vl_getdate", 0, SQLITE_UTF8, nullptr, GetDate, nullptr, nullptr, nullptr);
}

// Returns the outlines of the zone within radius of the shape, in the units of its coordinates.
// The list is empty when the shape cannot be decoded, holds nothing GEOS can build, or the buffer
// fails.
std::vector<TRealPointsArr> BufferRings(const QByteArray &shape, double radius)
{
    std::vector<TFigure> figs;
    geomblob::TLayout layout;
    std::vector<TRealPointsArr> rings;
    if (!Decode(shape.constData(), shape.size(), figs, layout))
        return rings;
    const TGeom g = ToGeos(figs);
    if (!g)
        return rings;
    // The 16 is the number of segments per quarter circle, so the zone around a single point is a
    // polygon with 64 sides.
    const TGeom zone(GEOSBuffer_r(Geos(), g.get(), radius, 16));
    if (!zone)
        return rings;
    auto ring = [&rings](const GEOSGeometry *r) {
        const GEOSCoordSequence *seq = r ? GEOSGeom_getCoordSeq_r(Geos(), r) : nullptr;
        unsigned n = 0;
        // A closed ring needs at least four coordinates, a triangle plus its repeated first point;
        // shorter or missing rings are skipped. The sequence is borrowed from the ring and must
        // not be freed.
        if (!seq || !GEOSCoordSeq_getSize_r(Geos(), seq, &n) || n < 4)
            return;
        TRealPointsArr pts(n);
        for (unsigned i = 0; i < n; ++i)
            GEOSCoordSeq_getXY_r(Geos(), seq, i, &pts[i].X, &pts[i].Y);
        rings.push_back(std::move(pts));
    };
    // A single polygon counts as one geometry whose element 0 is itself, so a zone in one piece
    // and one in several take the same loop. The pieces belong to zone, and their points are
    // copied out before it is released.
    const int parts = GEOSGetNumGeometries_r(Geos(), zone.get());
    for (int i = 0; i < parts; ++i) {
        const GEOSGeometry *p = GEOSGetGeometryN_r(Geos(), zone.get(), i);
        if (!p || GEOSGeomTypeId_r(Geos(), p) != GEOS_POLYGON)
            continue;
        // Each polygon gives its outer ring and then its holes, in one flat list that does not
        // mark which is which.
        ring(GEOSGetExteriorRing_r(Geos(), p));
        for (int h = 0; h < GEOSGetNumInteriorRings_r(Geos(), p); ++h)
            ring(GEOSGetInteriorRingN_r(Geos(), p, h));
    }
    return rings;
}
