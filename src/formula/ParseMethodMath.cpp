// The code behind the names of the math parser. Elementary functions run in binary64 (their
// results are correct to binary64); sums, products of many terms and unit conversions keep
// 80-bit intermediates.
#include "formula/ParseMethod.h"

#include "formula/NumberUtils.h"
#include "formula/Parser.h"

#include <QDate>
#include <QDateTime>
#include <bit>
#include <cmath>
#include <limits>

namespace formula {

namespace {

// The NaN the guarded functions answer: sign and all exponent bits set.
const double kNaN = std::bit_cast<double>(uint64_t{0xFFF8000000000000u});
// Answered at the poles of the inverse functions, where the library would otherwise depend on the
// last bit of the argument.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Kept in long double so that the angle factors derived from it are rounded only when the
// converted angle is stored as binary64.
constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr double kHalfPi = 1.5707963267948966;

// 64-bit on purpose: a day number times this value soon leaves 32 bits. Day 45000 is already
// 3888000000000 milliseconds.
constexpr int64_t kMSecsPerDay = 86400000;
// Julian day of 30 December 1899, day 0 of the date-time numbers.
constexpr int64_t kDateDelta = 2415019;

// An operand as binary64, ready for the maths library.
inline double Real(const TValue &v)
{
    ZeroUpperRegisters();
    // A value that is a double already skips the conversion.
    return v.ValueType == vtDouble ? v.Float64 : ConvertValue(v, vtDouble).Float64;
}

// DivMethod, ModMethod and RandomRangeMethod widen this result to int64_t before they calculate,
// because differences and quotients of two 32-bit values may need 33 bits.
inline int32_t Integer(const TValue &v)
{
    return ConvertValue(v, vtInteger).Signed32;
}

inline uint16_t Word(const TValue &v)
{
    return ConvertValue(v, vtWord).Unsigned16;
}

// Absolute limit, used where 1 / x or a pole at 0 needs its own answer. NaN compares false and so
// goes on to the maths library, which returns NaN.
inline bool Tiny(double x)
{
    return std::fabs(x) <= 1E-12;
}

// A equals B within 1E-12, relative to the smaller magnitude (at least 1E-12 absolute).
inline bool SameAs(double a, double b)
{
    // With b = 1 or -1, as used here, the tolerance is 1E-12. The relative part matters only above
    // 1: for 1000 and 1000.0000000005 the limit is 1E-9 and they count as equal. NaN equals
    // nothing.
    return std::fabs(a - b) <= std::max(std::min(std::fabs(a), std::fabs(b)) * 1E-12, 1E-12);
}

// Integer results of the rounding functions never carry a negative zero.
inline double Whole(double x)
{
    // Looks like a no-op but is not: -0.0 + 0.0 is +0.0 while other values stay as they are.
    // Rounding -0.3 gives -0.0, which would otherwise show its sign in text or in a division.
    // Compiler options that ignore signed zeros would remove the addition.
    return x + 0.0;
}

// Per-thread scratch arrays of the list functions (filled before each computation).
thread_local std::vector<double> tDoubles;
// Reusing the arrays saves an allocation per call; being per thread, they need no lock.
thread_local std::vector<int32_t> tIntegers;

// Count first, types second, so a call with the wrong number of parameters is reported as such.
// These errors are raised even by the functions that answer NaN for a failed computation, because
// they call this outside NaNOnError. Returns the count.
int32_t CheckNumbers(const TCustomParser *Parser, const TFunction *f, const TParameterArray &p, int32_t n,
                     TCountMode mode)
{
    const int32_t count = CheckParameterCount(f, p, n, mode);
    CheckParameterTypes(Parser, f, p, false);
    return count;
}

// The result refers to tDoubles, so the next call on the same thread overwrites it. Finish with
// one list before asking for another. first skips leading parameters that are no terms, such as
// the x of PolyMethod.
const std::vector<double> &Doubles(const TParameterArray &p, int32_t first)
{
    ParametersToDoubles(p, first, static_cast<int32_t>(p.size()) - 1, tDoubles);
    return tDoubles;
}

// Like Doubles(), a reference to a shared array that lives until the next call.
const std::vector<int32_t> &Integers(const TParameterArray &p)
{
    ParametersToIntegers(p, 0, static_cast<int32_t>(p.size()) - 1, tIntegers);
    return tIntegers;
}

// The functions whose computation must never raise: any error answers NaN.
template <class Fn> TValue NaNOnError(Fn &&fn)
{
    // The parameter conversion has to happen inside fn, as it does when a lambda calls Doubles()
    // itself; an error raised before this point would escape. The cast is the one place where an
    // 80-bit result is rounded to binary64.
    try {
        return MakeValue(static_cast<double>(fn()));
    } catch (...) {
        return MakeValue(kNaN);
    }
}

// 10^N for 0 <= N <= 20, exact in 80 bits.
long double PowerOfTen(int n)
{
    // Exact at each step since 10^20 is 5^20 times a power of two and 5^20 = 95367431640625 needs
    // only 47 bits. A count of 0 or less leaves 1.
    long double r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// X^N for an integer N (1 for N = 0, 1 / X^-N below 0), correctly rounded where repeated
// squaring would lose bits for large N.
double IntPowerOf(double x, int32_t n)
{
    // Zero as exponent answers 1 for every base, also for 0 and NaN. The int32_t exponent converts
    // to double without loss.
    return n == 0 ? 1.0 : std::pow(x, static_cast<double>(n));
}

// Shared by the operator and the Power function, so both give the same result for the same
// operands. It does not ask Guarded().
double PowerOf(double b, double e)
{
    // A whole exponent works with a negative base: (-2)^3 = -8. The bound keeps the cast in range,
    // since converting a double outside int32_t is undefined; infinity fails it and NaN fails the
    // first test.
    if (e == std::trunc(e) && std::fabs(e) <= 2147483647.0)
        return IntPowerOf(b, static_cast<int32_t>(e));
    if (b == 0)
        return 0;
    // What reaches this point with a negative base is not a whole exponent in the int32_t range,
    // for instance (-8)^0.5, which has no real result.
    if (b < 0)
        return kNaN;
    return std::pow(b, e);
}

// The 64-bit mantissa keeps small terms next to large ones: 1E16 + 1 - 1E16 gives 1 here and 0 in
// binary64. An empty list sums to 0.
long double SumOf(const std::vector<double> &v)
{
    long double s = 0;
    for (double x : v)
        s += x;
    return s;
}

// Compensated sum of the squares.
long double SumOfSquaresOf(const std::vector<double> &v)
{
    long double sum = 0, carry = 0;
    for (double x : v) {
        // x is widened before the multiplication, so 1E200 squared is 1E400 and not infinity.
        // carry is what the previous addition took in too much, and it is taken off the next term.
        const long double y = static_cast<long double>(x) * x - carry;
        const long double t = sum + y;
        // t - sum is what was really added and y what should have been; the difference is the
        // rounding error. The brackets and the order are essential: algebraically the expression
        // is 0, and options that let the compiler reorder floating-point arithmetic would erase
        // it.
        carry = (t - sum) - y;
        sum = t;
    }
    return sum;
}

// The sum of the squared deviations from the mean.
long double TotalVarianceOf(const std::vector<double> &v)
{
    // One value does not deviate from itself, and for an empty list the mean below would be 0 / 0.
    if (v.size() < 2)
        return 0;
    // Two passes, mean first. For 2, 4 and 9 the mean is 5 and the total is 9 + 1 + 16 = 26.
    const long double mean = SumOf(v) / static_cast<long double>(v.size());
    long double total = 0;
    for (double x : v) {
        const long double d = x - mean;
        total += d * d;
    }
    return total;
}

// Divides by n for a whole population and by n - 1 for a sample: 2, 4, 9 give 26 / 3 = 8.67 or 26
// / 2 = 13. The list must not be empty, as size() - 1 would wrap around; the callers demand at
// least one parameter.
double VarianceOf(const std::vector<double> &v, bool population)
{
    const size_t divisor = population ? v.size() : v.size() - 1;
    // Reached by a sample of one value, where n - 1 is 0.
    if (divisor == 0)
        return kNaN; // 0 / 0
    return static_cast<double>(TotalVarianceOf(v) / static_cast<long double>(divisor));
}

// ---- date-time numbers: whole days since 30 December 1899 plus the fraction of the day

struct TDateTimeParts
{
    // Day and time are kept apart so that each getter can pick its part without repeating the
    // split. MSec runs from 0 to 86399999 for dates before day 0 as well.
    QDate Date;
    int32_t MSec = 0; // of the day
};

// noreturn lets the callers go on after a failed test without a dummy return value.
[[noreturn]] void DateTimeError(const QString &text)
{
    throw EConvertError(FormatText(QStringLiteral("'%s' is not a valid date and time"), {text}));
}

// Goes from the number to whole milliseconds, then splits these into a day and a time of day.
// Errors quote the number as text.
TDateTimeParts DecodeDateTime(double x)
{
    // Milliseconds rounded as a whole, so 23:59:59.9996 is the next day's midnight.
    const long double ms = std::nearbyint(static_cast<long double>(x) * kMSecsPerDay);
    constexpr long double kLimit = 3.2e6L * kMSecsPerDay; // beyond every year 1..9999
    // Written as a negated comparison so that NaN is rejected too. It must stand before the cast,
    // which is undefined for values that do not fit int64_t.
    if (!(std::fabs(ms) < kLimit))
        DateTimeError(RealToText(x));
    const int64_t total = static_cast<int64_t>(ms);
    TDateTimeParts parts;
    // Both / and % cut towards zero, and the remainder loses its sign on the next line. So -1.25
    // is day -1, 29 December 1899, at 6:00, not 18:00 of the day before; EncodeDateTimeMethod
    // builds numbers by the same rule. As a result 0.25 and -0.25 both mean 30 December 1899,
    // 6:00.
    parts.Date = QDate::fromJulianDay(kDateDelta + total / kMSecsPerDay);
    parts.MSec = static_cast<int32_t>(std::llabs(total % kMSecsPerDay));
    // The limit above is only coarse; this test enforces the years 1 to 9999.
    if (!parts.Date.isValid() || parts.Date.year() < 1 || parts.Date.year() > 9999)
        DateTimeError(RealToText(x));
    return parts;
}

// Upper bounds are enough because the arguments are unsigned. n is the minute. 24:00 and a leap
// second 60 are refused.
bool ValidTime(uint16_t h, uint16_t n, uint16_t s, uint16_t ms)
{
    return h < 24 && n < 60 && s < 60 && ms < 1000;
}

// The year is limited here, while QDate knows the length of the months: 29 February passes in 2000
// but not in 1900.
bool ValidDate(uint16_t y, uint16_t m, uint16_t d)
{
    return y >= 1 && y <= 9999 && QDate::isValid(y, m, d);
}

// Needs values accepted by ValidTime. Then the sum is at most 86399999 and fits an int, whereas an
// unchecked hour of 65535 would overflow it. 6:00 gives 21600000 / 86400000 = 0.25.
double TimeNumber(uint16_t h, uint16_t n, uint16_t s, uint16_t ms)
{
    return static_cast<double>(h * 3600000 + n * 60000 + s * 1000 + ms) / kMSecsPerDay;
}

// Needs a date accepted by ValidDate, since an invalid QDate has no usable Julian day. 1 January
// 1900 is Julian day 2415021 and so becomes 2.
double DateNumber(uint16_t y, uint16_t m, uint16_t d)
{
    return static_cast<double>(QDate(y, m, d).toJulianDay() - kDateDelta);
}

} // namespace

// The static_cast is unchecked and relies on the object having been created for a TParser.
bool TMathMethod::Guarded() const
{
    return (static_cast<const TParser *>(FParser)->ExceptionTypes() & etZeroDivide) != 0;
}

// ---------------------------------------------------------------------------------------------
// Operators

TValue TMathMethod::DivMethod(F, T, V l, V r)
{
    // In 64 bits -2147483648 / -1 is an ordinary division, while in 32 bits it would overflow and
    // may trap. The quotient is cut towards zero: -7 by 2 gives -3.
    const int64_t a = Integer(l);
    const int64_t b = Integer(r);
    // Tests the converted divisor, the value that really divides. The guarded answer is a double
    // NaN, not an integer, so the result type differs from the normal case.
    if (b == 0) {
        if (Guarded())
            return MakeValue(kNaN);
        throw EDivByZero(QStringLiteral("Division by zero"));
    }
    return MakeIntegerValue(vtInteger, a / b);
}

TValue TMathMethod::ModMethod(F, T, V l, V r)
{
    // Widened for the same reason as in DivMethod. The remainder takes the sign of the left
    // operand: -7 by 2 leaves -1, which fits the quotient -3.
    const int64_t a = Integer(l);
    const int64_t b = Integer(r);
    if (b == 0) {
        if (Guarded())
            return MakeValue(kNaN);
        throw EDivByZero(QStringLiteral("Division by zero"));
    }
    return MakeIntegerValue(vtInteger, a % b);
}

TValue TMathMethod::DegreeMethod(F, T, V l, V r)
{
    return MakeValue(PowerOf(Real(l), Real(r)));
}

// The operand is narrowed to 16 bits because Factorial takes an int16_t. 20! = 2432902008176640000
// is the last exact result; from 21 on the 64-bit product wraps, and from 66 on it is 0, as the
// product then contains the factor 2^64.
TValue TMathMethod::FactorialMethod(F, T, V v)
{
    return MakeValue(Factorial(ConvertValue(v, vtSmallint).Signed16));
}

// ---------------------------------------------------------------------------------------------
// Rounding, powers and logarithms

TValue TMathMethod::SqrMethod(F, T, V v)
{
    const double x = Real(v);
    return MakeValue(x * x);
}

// Negative input answers NaN whether or not the parser is guarded.
TValue TMathMethod::SqrtMethod(F, T, V v)
{
    const double x = Real(v);
    return MakeValue(x < 0 ? kNaN : std::sqrt(x));
}

// Does not go through Whole(), so -0.5 gives -0.0 here and +0.0 in TruncMethod.
TValue TMathMethod::IntMethod(F, T, V v)
{
    return MakeValue(std::trunc(Real(v)));
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
TValue TMathMethod::RoundMethod(F, T, V v)
{
    return MakeValue(Whole(std::nearbyint(Real(v))));
}

TValue TMathMethod::RoundToMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 2, cmExactly);
    const long double x = Real(p[0].Value);
    // Only the low byte counts, read as signed: 258 acts as 2 and 254 as -2.
    const int digit = static_cast<int8_t>(Integer(p[1].Value) & 0xFF);
    if (digit < -20 || digit > 20)
        throw EInvalidArgument(QStringLiteral("Invalid argument"));
    // The factor is always a positive power of ten, since 10^-2 has no exact binary form. Negative
    // digits count decimal places: 1234.567 with -2 becomes 123456.7, 123457 and 1234.57. Positive
    // ones round before the point: with 2 it becomes 12.34567, 12 and 1200.
    const long double factor = PowerOfTen(digit < 0 ? -digit : digit);
    const long double r = digit < 0 ? std::nearbyint(x * factor) / factor : std::nearbyint(x / factor) * factor;
    return MakeValue(Whole(static_cast<double>(r)));
}

TValue TMathMethod::TruncMethod(F, T, V v)
{
    return MakeValue(Whole(std::trunc(Real(v))));
}

TValue TMathMethod::AbsMethod(F, T, V v)
{
    return AbsValue(v);
}

// Keeps the sign of the operand: -2.75 gives -0.75. An infinite operand gives NaN, being infinity
// minus infinity.
TValue TMathMethod::FracMethod(F, T, V v)
{
    const double x = Real(v);
    return MakeValue(x - std::trunc(x));
}

TValue TMathMethod::LnMethod(F, T, V v) { return MakeValue(std::log(Real(v))); }
// The logarithms here do not ask Guarded(); the library answers minus infinity for 0 and NaN below
// 0.
TValue TMathMethod::LgMethod(F, T, V v) { return MakeValue(std::log10(Real(v))); }
TValue TMathMethod::Log10Method(F, T, V v) { return MakeValue(std::log10(Real(v))); }
TValue TMathMethod::Log2Method(F, T, V v) { return MakeValue(std::log2(Real(v))); }
// log1p keeps small operands alive: for 1E-20, 1 + x would round to 1 and the logarithm to 0,
// whereas this gives 1E-20.
TValue TMathMethod::LnXP1Method(F, T, V v) { return MakeValue(std::log1p(Real(v))); }
TValue TMathMethod::ExpMethod(F, T, V v) { return MakeValue(std::exp(Real(v))); }

TValue TMathMethod::LogMethod(F, T, V l, V r)
{
    // B Log X: the logarithm of X to base B.
    const long double b = Real(l);
    // Both logarithms and their quotient stay in long double, and only the result is rounded: 2
    // Log 8 is 3 / 1 = 3. Base 1 has the logarithm 0, so the division gives an infinity, or NaN
    // when x is 1 as well.
    const long double x = Real(r);
    return MakeValue(static_cast<double>(std::log2(x) / std::log2(b)));
}

TValue TMathMethod::IntPowerMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 2, cmExactly);
    // The exponent is converted to a 32-bit integer first, so unlike PowerMethod this never takes
    // the path for fractional exponents.
    return MakeValue(IntPowerOf(Real(p[0].Value), Integer(p[1].Value)));
}

TValue TMathMethod::PowerMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 2, cmExactly);
    return MakeValue(PowerOf(Real(p[0].Value), Real(p[1].Value)));
}

TValue TMathMethod::LdexpMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 2, cmExactly);
    // Multiplies by a power of two through the exponent: 3 and 4 give 3 x 16 = 48.
    return MakeValue(std::ldexp(Real(p[0].Value), Integer(p[1].Value)));
}

TValue TMathMethod::CeilMethod(F, T, V v)
{
    // Ceil of -0.5 is -0.0 in the library; Whole() makes it 0.
    return MakeValue(Whole(std::ceil(Real(v))));
}

TValue TMathMethod::FloorMethod(F, T, V v)
{
    return MakeValue(Whole(std::floor(Real(v))));
}

// ---------------------------------------------------------------------------------------------
// Trigonometry

TValue TMathMethod::SinMethod(F, T, V v) { return MakeValue(std::sin(Real(v))); }
TValue TMathMethod::CosMethod(F, T, V v) { return MakeValue(std::cos(Real(v))); }
TValue TMathMethod::ArcTanMethod(F, T, V v) { return MakeValue(std::atan(Real(v))); }
TValue TMathMethod::ArcSinHMethod(F, T, V v) { return MakeValue(std::asinh(Real(v))); }
// cosh is at least 1, so there is no division by zero; for large operands it overflows to infinity
// and the result is 0.
TValue TMathMethod::SecHMethod(F, T, V v) { return MakeValue(1 / std::cosh(Real(v))); }
// An operand of 0 divides by zero and gives an infinity, guarded or not.
TValue TMathMethod::CoTanHMethod(F, T, V v) { return MakeValue(1 / std::tanh(Real(v))); }

TValue TMathMethod::ArcSinMethod(F, T, V v)
{
    const double x = Real(v);
    // && binds tighter than ?:, so NaN is chosen only if the parser is guarded and x lies outside
    // -1..1. Otherwise the library handles the operand. The other guarded functions use the same
    // pattern.
    return MakeValue(Guarded() && std::fabs(x) > 1 ? kNaN : std::asin(x));
}

TValue TMathMethod::ArcCosMethod(F, T, V v)
{
    const double x = Real(v);
    return MakeValue(Guarded() && std::fabs(x) > 1 ? kNaN : std::acos(x));
}

TValue TMathMethod::SinHMethod(F, T, V v)
{
    const double x = Real(v);
    // Operands up to 1E-12 in size give exactly 0.
    return MakeValue(Tiny(x) ? 0.0 : std::sinh(x));
}

TValue TMathMethod::CosHMethod(F, T, V v)
{
    const double x = Real(v);
    return MakeValue(Tiny(x) ? 1.0 : std::cosh(x));
}

TValue TMathMethod::ArcCosHMethod(F, T, V v)
{
    const double x = Real(v);
    // The inverse is defined from 1 upwards only, so this is a one-sided test, without fabs.
    return MakeValue(Guarded() && x < 1 ? kNaN : std::acosh(x));
}

TValue TMathMethod::TanMethod(F, T, V v)
{
    const double x = Real(v);
    // No double is exactly pi / 2. The nearest one has the cosine 6.1E-17, not 0, so a comparison
    // with 0 would miss it and the result would be about 1.6E16.
    return MakeValue(Guarded() && std::fabs(std::cos(x)) <= 1E-16 ? kNaN : std::tan(x));
}

TValue TMathMethod::TanHMethod(F, T, V v)
{
    const double x = Real(v);
    // Beyond 23 the distance to 1 is about 2E-20, far below what binary64 can show, so the limit
    // is answered directly with the sign of x. NaN fails the comparison and reaches tanh.
    return MakeValue(std::fabs(x) > 23 ? std::copysign(1.0, x) : std::tanh(x));
}

TValue TMathMethod::ArcTanHMethod(F, T, V v)
{
    const double x = Real(v);
    // The poles are tested before the domain. An operand such as 1 + 5E-13, just past 1 through
    // rounding, therefore gives infinity and not NaN.
    if (SameAs(x, 1))
        return MakeValue(kInfinity);
    if (SameAs(x, -1))
        return MakeValue(-kInfinity);
    return MakeValue(Guarded() && std::fabs(x) > 1 ? kNaN : std::atanh(x));
}

TValue TMathMethod::CoTanMethod(F, T, V v)
{
    const double x = Real(v);
    // Guards on the sine because the cotangent has its poles where the sine vanishes. Unguarded,
    // an operand of 0 gives 1 / 0, an infinity.
    return MakeValue(Guarded() && std::fabs(std::sin(x)) <= 1E-16 ? kNaN : 1 / std::tan(x));
}

TValue TMathMethod::ArcCoTanMethod(F, T, V v)
{
    const double x = Real(v);
    // Avoids 1 / 0. Elsewhere the result has the sign of x, so -1 gives -pi / 4, while tiny
    // operands of either sign give +pi / 2.
    return MakeValue(Tiny(x) ? kHalfPi : std::atan(1 / x));
}

TValue TMathMethod::ArcCoTanHMethod(F, T, V v)
{
    const double x = Real(v);
    if (SameAs(x, 1))
        return MakeValue(kInfinity);
    if (SameAs(x, -1))
        return MakeValue(-kInfinity);
    // Between -1 and 1 the reciprocal is larger than 1 in size, outside the domain of atanh, and
    // the library answers NaN. No separate guard is needed for that.
    return MakeValue(std::atanh(1 / x));
}

TValue TMathMethod::SecMethod(F, T, V v)
{
    const double x = Real(v);
    // Computed once, as it serves both the guard and the result.
    const double c = std::cos(x);
    return MakeValue(Guarded() && std::fabs(c) <= 1E-16 ? kNaN : 1 / c);
}

TValue TMathMethod::ArcSecMethod(F, T, V v)
{
    const double x = Real(v);
    // For other operands smaller than 1 in size, 1 / x leaves the domain of acos and the library
    // gives NaN.
    return MakeValue(Tiny(x) ? kInfinity : std::acos(1 / x));
}

TValue TMathMethod::ArcSecHMethod(F, T, V v)
{
    // ln((sqrt(1 - x^2) + 1) / x), written so that it stays exact near x = 1.
    const double x = Real(v);
    if (Tiny(x))
        return MakeValue(kInfinity);
    // Besides 1 itself this catches operands a rounding error above it, for which the root below
    // would be NaN.
    if (SameAs(x, 1))
        return MakeValue(0.0);
    // (1 + s) / x equals 1 + (1 - x + s) / x, hence log1p. The product (1 - x) * (1 + x) avoids
    // the lost digits of 1 - x * x. For 0.6 the root is 0.8, the quotient 1.2 / 0.6 = 2 and the
    // result ln 3 = 1.0986. Operands above 1 become NaN in the root, negative ones in log1p.
    return MakeValue(std::log1p((1 - x + std::sqrt((1 - x) * (1 + x))) / x));
}

TValue TMathMethod::CscMethod(F, T, V v)
{
    const double x = Real(v);
    const double s = std::sin(x);
    // The sine is the divisor, so its size decides, not that of x.
    return MakeValue(Guarded() && std::fabs(s) <= 1E-16 ? kNaN : 1 / s);
}

TValue TMathMethod::ArcCscMethod(F, T, V v)
{
    const double x = Real(v);
    return MakeValue(Tiny(x) ? kInfinity : std::asin(1 / x));
}

TValue TMathMethod::CscHMethod(F, T, V v)
{
    const double x = Real(v);
    // Zero is the only pole of this function, so the operand itself can be tested.
    return MakeValue(Guarded() && Tiny(x) ? kNaN : 1 / std::sinh(x));
}

TValue TMathMethod::ArcCscHMethod(F, T, V v)
{
    const double x = Real(v);
    // asinh accepts every real number, so only the division by a tiny x needs its own answer.
    return MakeValue(Tiny(x) ? kInfinity : std::asinh(1 / x));
}

TValue TMathMethod::ArcTan2Method(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 2, cmExactly);
    // The first parameter is y and the second x; the signs of both select the quadrant. 1 and -1
    // give 3 pi / 4, where the arctangent of the quotient would give -pi / 4.
    return MakeValue(std::atan2(Real(p[0].Value), Real(p[1].Value)));
}

TValue TMathMethod::HypotMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 2, cmExactly);
    // hypot scales its operands, so 3E200 and 4E200 give 5E200 although their squares are beyond
    // binary64.
    return MakeValue(std::hypot(Real(p[0].Value), Real(p[1].Value)));
}

// ---------------------------------------------------------------------------------------------
// Angle units: radians, degrees, grads and cycles; the mixed ones go through radians rounded to
// binary64.

namespace {

// Radians in one unit. One constant per unit serves both directions: multiplied to reach radians,
// divided to leave them.
constexpr long double kRadPerDeg = kPi / 180;
constexpr long double kRadPerGrad = kPi / 200;
constexpr long double kRadPerCycle = 2 * kPi;

inline double ToRadians(double x, long double perUnit)
{
    // x is widened to long double by the multiplication, so only the cast rounds.
    return static_cast<double>(x * perUnit);
}

inline double FromRadians(double x, long double perUnit)
{
    return static_cast<double>(x / perUnit);
}

} // namespace

TValue TMathMethod::RadToDegMethod(F, T, V v) { return MakeValue(FromRadians(Real(v), kRadPerDeg)); }
TValue TMathMethod::RadToGradMethod(F, T, V v) { return MakeValue(FromRadians(Real(v), kRadPerGrad)); }
TValue TMathMethod::RadToCycleMethod(F, T, V v) { return MakeValue(FromRadians(Real(v), kRadPerCycle)); }
TValue TMathMethod::DegToRadMethod(F, T, V v) { return MakeValue(ToRadians(Real(v), kRadPerDeg)); }
TValue TMathMethod::GradToRadMethod(F, T, V v) { return MakeValue(ToRadians(Real(v), kRadPerGrad)); }
TValue TMathMethod::CycleToRadMethod(F, T, V v) { return MakeValue(ToRadians(Real(v), kRadPerCycle)); }

TValue TMathMethod::DegToGradMethod(F, T, V v)
{
    // 90 degrees become pi / 2 and then 100 grads. ToRadians returns a double, which makes the
    // result equal to that of DegToRad followed by RadToGrad.
    return MakeValue(FromRadians(ToRadians(Real(v), kRadPerDeg), kRadPerGrad));
}

TValue TMathMethod::DegToCycleMethod(F, T, V v)
{
    return MakeValue(FromRadians(ToRadians(Real(v), kRadPerDeg), kRadPerCycle));
}

TValue TMathMethod::GradToDegMethod(F, T, V v)
{
    return MakeValue(FromRadians(ToRadians(Real(v), kRadPerGrad), kRadPerDeg));
}

TValue TMathMethod::GradToCycleMethod(F, T, V v)
{
    return MakeValue(FromRadians(ToRadians(Real(v), kRadPerGrad), kRadPerCycle));
}

TValue TMathMethod::CycleToDegMethod(F, T, V v)
{
    return MakeValue(FromRadians(ToRadians(Real(v), kRadPerCycle), kRadPerDeg));
}

TValue TMathMethod::CycleToGradMethod(F, T, V v)
{
    return MakeValue(FromRadians(ToRadians(Real(v), kRadPerCycle), kRadPerGrad));
}

// ---------------------------------------------------------------------------------------------
// Statistics

TValue TMathMethod::PolyMethod(F f, T, P p)
{
    // x and at least one coefficient.
    CheckNumbers(FParser, f, p, 2, cmAtLeast);
    return NaNOnError([&] {
        const long double x = Real(p[0].Value);
        const std::vector<double> &c = Doubles(p, 1);
        long double r = 0;
        // Horner's scheme from the last coefficient down; the first one belongs to x^0. For x = 2
        // and 1, 3, 4 the steps are 4, 4 x 2 + 3 = 11 and 11 x 2 + 1 = 23. The decrement sits in
        // the condition because an unsigned i can never be below 0.
        for (size_t i = c.size(); i-- > 0;)
            r = r * x + c[i];
        return r;
    });
}

TValue TMathMethod::MeanMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 1, cmAtLeast);
    return NaNOnError([&] {
        const std::vector<double> &v = Doubles(p, 0);
        // Divides in 80 bits before the single rounding. The size is at least 1 because of the
        // count check.
        return SumOf(v) / static_cast<long double>(v.size());
    });
}

TValue TMathMethod::SumMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 1, cmAtLeast);
    return NaNOnError([&] { return SumOf(Doubles(p, 0)); });
}

TValue TMathMethod::SumIntMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 1, cmAtLeast);
    return NaNOnError([&] {
        int64_t s = 0; // no wrap: at most 2^31 parameters of 32 bits each
        // Each parameter becomes a 32-bit integer before it is added, so fractions are not
        // accumulated as in SumMethod.
        for (int32_t x : Integers(p))
            s += x;
        return static_cast<double>(s);
    });
}

TValue TMathMethod::SumOfSquaresMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 1, cmAtLeast);
    // Not wrapped in NaNOnError: an error while the parameters are converted reaches the caller.
    // The same holds for NormMethod and the minimum and maximum functions.
    return MakeValue(static_cast<double>(SumOfSquaresOf(Doubles(p, 0))));
}

TValue TMathMethod::NormMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 1, cmAtLeast);
    // The root is taken before the result is narrowed, so 3E200 and 4E200 give 5E200 although the
    // sum of their squares does not fit binary64.
    return MakeValue(static_cast<double>(std::sqrt(SumOfSquaresOf(Doubles(p, 0)))));
}

TValue TMathMethod::MinValueMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 1, cmAtLeast);
    const std::vector<double> &v = Doubles(p, 0);
    // Valid because at least one parameter is required. Comparisons with NaN are false, so a NaN
    // stays if it comes first and is passed over later in the list.
    double r = v[0];
    for (double x : v)
        if (x < r)
            r = x;
    return MakeValue(r);
}

TValue TMathMethod::MaxValueMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 1, cmAtLeast);
    const std::vector<double> &v = Doubles(p, 0);
    double r = v[0];
    for (double x : v)
        if (x > r)
            r = x;
    return MakeValue(r);
}

TValue TMathMethod::MinIntValueMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 1, cmAtLeast);
    const std::vector<int32_t> &v = Integers(p);
    // min_element returns end() for an empty list, which must not be dereferenced; the count check
    // rules that out. The result stays an integer.
    return MakeValue(*std::min_element(v.begin(), v.end()));
}

TValue TMathMethod::MaxIntValueMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 1, cmAtLeast);
    const std::vector<int32_t> &v = Integers(p);
    return MakeValue(*std::max_element(v.begin(), v.end()));
}

TValue TMathMethod::MinMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 2, cmExactly);
    const double a = Real(p[0].Value);
    const double b = Real(p[1].Value);
    // If either operand is NaN the comparison is false and the first one is returned; MaxMethod
    // returns its second in that case.
    return MakeValue(a >= b ? b : a);
}

TValue TMathMethod::MaxMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 2, cmExactly);
    const double a = Real(p[0].Value);
    const double b = Real(p[1].Value);
    return MakeValue(a > b ? a : b);
}

TValue TMathMethod::StdDevMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 1, cmAtLeast);
    // A single parameter gives NaN, since the sample variance has no divisor; PopnStdDevMethod
    // answers 0 for it.
    return NaNOnError([&] { return std::sqrt(VarianceOf(Doubles(p, 0), false)); });
}

TValue TMathMethod::PopnStdDevMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 1, cmAtLeast);
    return NaNOnError([&] { return std::sqrt(VarianceOf(Doubles(p, 0), true)); });
}

TValue TMathMethod::VarianceMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 1, cmAtLeast);
    return NaNOnError([&] { return VarianceOf(Doubles(p, 0), false); });
}

TValue TMathMethod::PopnVarianceMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 1, cmAtLeast);
    return NaNOnError([&] { return VarianceOf(Doubles(p, 0), true); });
}

TValue TMathMethod::TotalVarianceMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 1, cmAtLeast);
    return NaNOnError([&] { return TotalVarianceOf(Doubles(p, 0)); });
}

// ---------------------------------------------------------------------------------------------
// Random numbers

TValue TMathMethod::RandomMethod(F, T, V v)
{
    return MakeValue(static_cast<int32_t>(RandomInteger(static_cast<uint32_t>(Integer(v)))));
}

TValue TMathMethod::RandGMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 2, cmExactly);
    const double mean = Real(p[0].Value);
    const double deviation = Real(p[1].Value);
    double u, s;
    // Draws points in the square from -1 to 1 until one falls inside the unit circle, which takes
    // 4 / pi, about 1.27, rounds on average. s = 0 is refused as well, because the formula below
    // takes its logarithm and divides by it.
    do {
        u = 2 * RandomReal() - 1;
        const double v = 2 * RandomReal() - 1;
        s = v * v + u * u;
    } while (s >= 1 || s == 0);
    // Polar method for the normal distribution. The point would yield a second number from v; it
    // is dropped, so no state is kept between calls.
    return MakeValue(u * std::sqrt(-2 * std::log(s) / s) * deviation + mean);
}

TValue TMathMethod::RandomRangeMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 2, cmExactly);
    const int64_t a = Integer(p[0].Value);
    const int64_t b = Integer(p[1].Value);
    // The bounds may come in either order: 5 and 2 give the range 3, counted from 2. The widest
    // distance, from -2147483648 to 2147483647, is 4294967295 and just fits uint32_t.
    const uint32_t range = static_cast<uint32_t>(b > a ? b - a : a - b);
    return MakeIntegerValue(vtInteger, std::min(a, b) + RandomInteger(range));
}

TValue TMathMethod::RandomFromMethod(F f, T, P p)
{
    const int32_t n = CheckNumbers(FParser, f, p, 1, cmAtLeast);
    // The random number is used as an index and has to stay below n. Only the chosen parameter is
    // converted, but all of them have passed the type check.
    return ConvertValue(p[RandomInteger(static_cast<uint32_t>(n))].Value, vtDouble);
}

// ---------------------------------------------------------------------------------------------
// The clock

TValue TMathMethod::YearMethod(F, T) { return MakeValue(static_cast<uint16_t>(QDate::currentDate().year())); }
// Each of these reads the local clock anew. An expression that combines several parts can
// therefore straddle a change of minute or day.
TValue TMathMethod::MonthMethod(F, T) { return MakeValue(static_cast<uint16_t>(QDate::currentDate().month())); }
TValue TMathMethod::DayMethod(F, T) { return MakeValue(static_cast<uint16_t>(QDate::currentDate().day())); }
TValue TMathMethod::HourMethod(F, T) { return MakeValue(static_cast<uint16_t>(QTime::currentTime().hour())); }
TValue TMathMethod::MinuteMethod(F, T) { return MakeValue(static_cast<uint16_t>(QTime::currentTime().minute())); }
TValue TMathMethod::SecondMethod(F, T) { return MakeValue(static_cast<uint16_t>(QTime::currentTime().second())); }
TValue TMathMethod::MSecondMethod(F, T) { return MakeValue(static_cast<uint16_t>(QTime::currentTime().msec())); }

TValue TMathMethod::DayOfWeekMethod(F, T)
{
    // Qt counts from 1 for Monday to 7 for Sunday; the remainder turns 7 into 0.
    // GetDayOfWeekMethod counts from 1 instead.
    return MakeValue(static_cast<uint16_t>(QDate::currentDate().dayOfWeek() % 7)); // 0 Sunday
}

TValue TMathMethod::TimeMethod(F, T)
{
    // The time as a fraction of the day: 18:00 gives 0.75.
    return MakeValue(static_cast<double>(QTime::currentTime().msecsSinceStartOfDay()) / kMSecsPerDay);
}

TValue TMathMethod::DateMethod(F, T)
{
    return MakeValue(static_cast<double>(QDate::currentDate().toJulianDay() - kDateDelta));
}

// ---------------------------------------------------------------------------------------------
// Date-time numbers

namespace {

// One part of the date-time number given as the only parameter.
TValue DatePart(const TCustomParser *parser, const TFunction *f, const TParameterArray &p,
                int (*part)(const TDateTimeParts &))
{
    // The part is chosen by a plain function pointer, so the lambdas passed in must not capture
    // anything. The largest part is the year 9999, which fits the 16-bit result.
    CheckNumbers(parser, f, p, 1, cmExactly);
    return MakeValue(static_cast<uint16_t>(part(DecodeDateTime(Real(p[0].Value)))));
}

} // namespace

TValue TMathMethod::GetYearMethod(F f, T, P p)
{
    return DatePart(FParser, f, p, [](const TDateTimeParts &d) { return d.Date.year(); });
}

TValue TMathMethod::GetMonthMethod(F f, T, P p)
{
    return DatePart(FParser, f, p, [](const TDateTimeParts &d) { return d.Date.month(); });
}

TValue TMathMethod::GetDayMethod(F f, T, P p)
{
    return DatePart(FParser, f, p, [](const TDateTimeParts &d) { return d.Date.day(); });
}

TValue TMathMethod::GetDayOfWeekMethod(F f, T, P p)
{
    // Sunday, 7 in Qt, becomes 1, Monday 2 and Saturday 7.
    return DatePart(FParser, f, p, [](const TDateTimeParts &d) { return d.Date.dayOfWeek() % 7 + 1; }); // 1 Sunday
}

TValue TMathMethod::GetHourMethod(F f, T, P p)
{
    return DatePart(FParser, f, p, [](const TDateTimeParts &d) { return d.MSec / 3600000; });
}

TValue TMathMethod::GetMinuteMethod(F f, T, P p)
{
    // Whole minutes of the day, reduced to those within the hour. At 13:45:30.250 MSec is
    // 49530250, which is 825 minutes, and 825 % 60 = 45.
    return DatePart(FParser, f, p, [](const TDateTimeParts &d) { return d.MSec / 60000 % 60; });
}

TValue TMathMethod::GetSecondMethod(F f, T, P p)
{
    // The same example has 49530 whole seconds, which leaves 30.
    return DatePart(FParser, f, p, [](const TDateTimeParts &d) { return d.MSec / 1000 % 60; });
}

TValue TMathMethod::GetMSecondMethod(F f, T, P p)
{
    return DatePart(FParser, f, p, [](const TDateTimeParts &d) { return d.MSec % 1000; });
}

TValue TMathMethod::EncodeTimeMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 4, cmExactly);
    const uint16_t h = Word(p[0].Value), n = Word(p[1].Value), s = Word(p[2].Value), ms = Word(p[3].Value);
    // Has to come before TimeNumber, which relies on checked parts.
    if (!ValidTime(h, n, s, ms))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return MakeValue(TimeNumber(h, n, s, ms));
}

TValue TMathMethod::EncodeDateMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 3, cmExactly);
    const uint16_t y = Word(p[0].Value), m = Word(p[1].Value), d = Word(p[2].Value);
    // Also refuses days the month does not have, such as 31 April.
    if (!ValidDate(y, m, d))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return MakeValue(DateNumber(y, m, d));
}

TValue TMathMethod::EncodeDateTimeMethod(F f, T, P p)
{
    CheckNumbers(FParser, f, p, 7, cmExactly);
    // The loop below reads exactly seven parameters, which the count check has ensured: year,
    // month, day, hour, minute, second, millisecond.
    uint16_t w[7];
    for (int i = 0; i < 7; ++i)
        w[i] = Word(p[i].Value);
    // Any bad part rejects the whole value, and the message shows all seven as converted, not as
    // typed.
    if (!ValidDate(w[0], w[1], w[2]) || !ValidTime(w[3], w[4], w[5], w[6]))
        DateTimeError(FormatText(QStringLiteral("%d/%d/%d %d:%d:%d.%d"), {w[0], w[1], w[2], w[3], w[4], w[5], w[6]}));
    // Added up separately because the sign of the day decides how the time is joined: 29 December
    // 1899, 6:00, is -1 and 0.25 and gives -1.25, which DecodeDateTime splits back into the same
    // parts.
    const double date = DateNumber(w[0], w[1], w[2]);
    const double time = TimeNumber(w[3], w[4], w[5], w[6]);
    // Before day 0 the fraction still counts forward from midnight.
    return MakeValue(date >= 0 ? date + time : date - time);
}

} // namespace formula
