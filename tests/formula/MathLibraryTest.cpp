// The math parser's names: registration, constants, and each function family against references
// computed here independently (long double functions, exact integers, the calendar).
#include "FormulaTestSupport.h"

#include "formula/FastPath.h"
#include "formula/MemoryUtils.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>

using namespace formula;
using namespace formula::test;

namespace {

// Has more digits than a long double holds, so references built from it are rounded to double just
// once, in Near.
constexpr long double kPi = 3.141592653589793238462643383279502884L;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint64_t kGuardNaN = 0xFFF8000000000000u;

// One evaluation: the value, or the error text.
struct Outcome
{
    // Stays at DefaultValue when the formula raises an error, so a caller that cares about errors
    // has to look at the text first.
    TValue value = DefaultValue;
    QString error;
};

Outcome Evaluate(TParser &p, const char *formula)
{
    Outcome o;
    try {
        o.value = p.AsValue(QString::fromUtf8(formula));
    } catch (const Exception &e) {
        o.error = e.Message();
    }
    return o;
}

// got is within ulps units in the last place of the binary64 rounding of ref.
::testing::AssertionResult Near(double got, long double ref, int ulps)
{
    // The reference is narrowed to double before the comparison, so got is measured against the
    // nearest double to the true result and not against digits a double cannot hold.
    const double r = static_cast<double>(ref);
    if (std::isnan(r))
        return std::isnan(got) ? ::testing::AssertionSuccess()
                               : ::testing::AssertionFailure() << got << " is not NaN";
    // Infinity and zero must match exactly, since a distance in units in the last place means
    // nothing there. A tiny nonzero result fails where 0 is expected. The comparison treats -0.0
    // as equal to 0, so the sign of a zero needs a separate check.
    if (std::isinf(r) || r == 0)
        return got == r ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << got << " != " << r;
    // The unit is the gap from |r| to the next larger double, so it grows with the reference:
    // 2^-52 for r = 1, 2^-42 for r = 1024.
    const double ulp = std::nextafter(std::fabs(r), kInf) - std::fabs(r);
    if (std::fabs(got - r) <= ulps * ulp)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << got << " differs from " << r << " by "
                                         << std::fabs(got - r) / ulp << " ulp";
}

// A decimal literal as the formula reads it: rounded to binary64 first.
constexpr long double Ld(double x)
{
    // The double parameter does the rounding. With 0.1L in its place the reference would be
    // computed for a slightly different operand than the one the formula sees, and the difference
    // would count as an error of the function.
    return x;
}

struct MathRow
{
    const char *formula;
    long double reference;
    // The default accepts the correctly rounded double and its neighbours. A row that needs more
    // room says so, as "SrcSech 0.9999" does with 2: there 1 - x * x cancels leading digits.
    int ulps = 1;
};

void CheckMathRows(TParser &p, const std::vector<MathRow> &rows)
{
    for (const MathRow &r : rows) {
        SCOPED_TRACE(r.formula);
        const Outcome o = Evaluate(p, r.formula);
        // A formula error ends this table, because there is no value to compare, while a wrong
        // value below is reported and the remaining rows still run.
        ASSERT_TRUE(o.error.isEmpty()) << o.error.toStdString();
        // RealOf drops the value type, so these tables check numbers alone. The types are checked
        // in the ResultTypes test.
        EXPECT_TRUE(Near(RealOf(o.value), r.reference, r.ulps));
    }
}

// Calls a name's method directly with the given operands or parameters: a formula's value is the
// sum of its terms, whose type follows the addition rules, so result types are seen here.
TValue Call(TMathParser &p, const char *name, const std::vector<TValue> &args)
{
    // The name must be a registered one, because the result is dereferenced without a check.
    const TFunction *f = p.FindFunction(QString::fromUtf8(name));
    const TFunctionMethod &m = f->Method;
    switch (m.MethodType) {
    case mtParameterless: return m.Code.AMethod(m.Data, f, nullptr);
    // at() throws when a row supplies too few operands, so a mistake in a table shows up as a
    // failed test and not as a read past the end.
    case mtSingleParameter: return m.Code.BMethod(m.Data, f, nullptr, args.at(0));
    case mtDoubleParameter: return m.Code.CMethod(m.Data, f, nullptr, args.at(0), args.at(1));
    default: {
        TParameterArray parameters;
        // List functions look at the declared type of a parameter as well as its value, so each
        // argument is added together with the type that belongs to its value type.
        for (const TValue &v : args)
            AddParameter(parameters, TypeOfValueType(*p.TData(), v.ValueType, -1), v);
        return m.Code.DMethod(m.Data, f, nullptr, parameters);
    }
    }
}

// The guarded NaN: sign and every exponent bit set.
bool GuardNaN(const TValue &v)
{
    // A NaN is unequal even to itself, so the bits are compared. The type comes first, because the
    // bytes are to be read as a double only for vtDouble.
    return v.ValueType == vtDouble && std::bit_cast<uint64_t>(v.Float64) == kGuardNaN;
}

// Days from 1 March of year 0 (proleptic Gregorian), independent of Qt.
int64_t CivilDays(int64_t y, int64_t m, int64_t d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day becomes the last day of its year. The comparison yields 1 for those two months and 0
    // otherwise.
    y -= m <= 2;
    // Integer division truncates toward zero, and subtracting 399 first makes it round down for
    // negative years: y = -1 gives era -1 and, on the next line, year 399 of that era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // March becomes month 0 and February month 11. (153 * month + 2) / 5 is the number of days
    // before that month: April is month 1 and gives 155 / 5 = 31, May is month 2 and gives 308 / 5
    // = 61.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // Within an era yoe runs from 0 to 399, so the 400-year leap rule needs no term here. It is
    // contained in the 146097 days that the next line counts for a full era.
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

int64_t DayNumber(int y, int m, int d)
{
    // Taking the difference cancels the starting point of CivilDays and makes 30 December 1899 day
    // 0. The day after is 1, the day before is -1, and 1 January 2000 is 36526.
    return CivilDays(y, m, d) - CivilDays(1899, 12, 30);
}

struct MathRegistration
{
    const char *name;
    // Also the index into the array of method types in the registration test. Prefix and postfix
    // names both take a single operand there and differ in the side flag.
    int shape; // 0 none, 1 prefix, 2 infix, 3 postfix, 4 list
    // Compared with the parameter count of the registered method. It is nonzero for lists and 0
    // for the other shapes.
    int count;
    // The declared type, which need not be the type of the value a call returns: EncodeDate is
    // declared vtWord here and returns a vtDouble.
    TValueType returnType;
    // False for names whose result can change between runs with the same parameters, that is, the
    // random functions and the clock readings. GetYear and its relatives depend on their parameter
    // alone and stay optimizable.
    bool optimizable;
};

// The math names in registration order.
const MathRegistration kMath[] = {
    {"div", 2, 0, vtInteger, true}, {"mod", 2, 0, vtInteger, true}, {"^", 2, 0, vtDouble, true},
    {"!", 3, 0, vtInt64, true}, {"Sqr", 1, 0, vtDouble, true}, {"Sqrt", 1, 0, vtDouble, true},
    {"Int", 1, 0, vtInteger, true}, {"Round", 1, 0, vtInteger, true}, {"RoundTo", 4, 2, vtInteger, true},
    {"Trunc", 1, 0, vtInteger, true}, {"Abs", 1, 0, vtDouble, true}, {"Frac", 1, 0, vtDouble, true},
    {"Ln", 1, 0, vtDouble, true}, {"Lg", 1, 0, vtDouble, true}, {"Log", 2, 0, vtDouble, true},
    {"Exp", 1, 0, vtDouble, true}, {"Random", 1, 0, vtInteger, false}, {"Sin", 1, 0, vtDouble, true},
    {"ArcSin", 1, 0, vtDouble, true}, {"Sinh", 1, 0, vtDouble, true}, {"ArcSinh", 1, 0, vtDouble, true},
    {"Cos", 1, 0, vtDouble, true}, {"ArcCos", 1, 0, vtDouble, true}, {"Cosh", 1, 0, vtDouble, true},
    {"ArcCosh", 1, 0, vtDouble, true}, {"Tan", 1, 0, vtDouble, true}, {"ArcTan", 1, 0, vtDouble, true},
    {"Tanh", 1, 0, vtDouble, true}, {"ArcTanh", 1, 0, vtDouble, true}, {"Cotan", 1, 0, vtDouble, true},
    {"ArcCotan", 1, 0, vtDouble, true}, {"Cotanh", 1, 0, vtDouble, true}, {"ArcCotanh", 1, 0, vtDouble, true},
    {"Sec", 1, 0, vtDouble, true}, {"ArcSec", 1, 0, vtDouble, true}, {"Sech", 1, 0, vtDouble, true},
    {"SrcSech", 1, 0, vtDouble, true}, {"Csc", 1, 0, vtDouble, true}, {"ArcCsc", 1, 0, vtDouble, true},
    {"Csch", 1, 0, vtDouble, true}, {"ArcCsch", 1, 0, vtDouble, true}, {"ArcTan2", 4, 2, vtDouble, true},
    {"Hypot", 4, 2, vtDouble, true}, {"RadToDeg", 1, 0, vtDouble, true}, {"RadToGrad", 1, 0, vtDouble, true},
    {"RadToCycle", 1, 0, vtDouble, true}, {"DegToRad", 1, 0, vtDouble, true}, {"DegToGrad", 1, 0, vtDouble, true},
    {"DegToCycle", 1, 0, vtDouble, true}, {"GradToRad", 1, 0, vtDouble, true}, {"GradToDeg", 1, 0, vtDouble, true},
    {"GradToCycle", 1, 0, vtDouble, true}, {"CycleToRad", 1, 0, vtDouble, true},
    {"CycleToDeg", 1, 0, vtDouble, true}, {"CycleToGrad", 1, 0, vtDouble, true}, {"LnXP1", 1, 0, vtDouble, true},
    {"Log10", 1, 0, vtDouble, true}, {"Log2", 1, 0, vtDouble, true}, {"IntPower", 4, 2, vtDouble, true},
    {"Power", 4, 2, vtDouble, true}, {"Ldexp", 4, 2, vtDouble, true}, {"Ceil", 1, 0, vtInteger, true},
    {"Floor", 1, 0, vtInteger, true}, {"Poly", 4, 2, vtDouble, true}, {"Mean", 4, 1, vtDouble, true},
    {"Sum", 4, 1, vtDouble, true}, {"SumInt", 4, 1, vtInteger, true}, {"SumOfSquares", 4, 1, vtDouble, true},
    {"MinValue", 4, 1, vtDouble, true}, {"MinIntValue", 4, 1, vtInteger, true}, {"Min", 4, 2, vtDouble, true},
    {"MaxValue", 4, 1, vtDouble, true}, {"MaxIntValue", 4, 1, vtInteger, true}, {"Max", 4, 2, vtDouble, true},
    {"StdDev", 4, 1, vtDouble, true}, {"PopnStdDev", 4, 1, vtDouble, true}, {"Variance", 4, 1, vtDouble, true},
    {"PopnVariance", 4, 1, vtDouble, true}, {"TotalVariance", 4, 1, vtDouble, true},
    {"Norm", 4, 1, vtDouble, true}, {"RandG", 4, 2, vtDouble, false}, {"RandomRange", 4, 2, vtInteger, false},
    {"RandomFrom", 4, 1, vtInteger, false}, {"Year", 0, 0, vtWord, false}, {"Month", 0, 0, vtWord, false},
    {"Day", 0, 0, vtWord, false}, {"DayOfWeek", 0, 0, vtWord, false}, {"Hour", 0, 0, vtWord, false},
    {"Minute", 0, 0, vtWord, false}, {"Second", 0, 0, vtWord, false}, {"MSecond", 0, 0, vtWord, false},
    {"Time", 0, 0, vtWord, false}, {"Date", 0, 0, vtWord, false}, {"GetYear", 4, 1, vtWord, true},
    {"GetMonth", 4, 1, vtWord, true}, {"GetDay", 4, 1, vtWord, true}, {"GetDayOfWeek", 4, 1, vtWord, true},
    {"GetHour", 4, 1, vtWord, true}, {"GetMinute", 4, 1, vtWord, true}, {"GetSecond", 4, 1, vtWord, true},
    {"GetMSecond", 4, 1, vtWord, true}, {"EncodeTime", 4, 4, vtWord, true}, {"EncodeDate", 4, 3, vtWord, true},
    {"EncodeDateTime", 4, 7, vtWord, true},
};

struct Constant
{
    const char *name;
    TValue value;
};

// The order matters, because the registration test derives each handle from the position in this
// table. Integer constants are 64-bit whatever their size. The two std::ldexp calls give the
// smallest subnormal single and double, which are exact powers of two.
const Constant kConstants[] = {
    {"Pi", MakeValue(3.141592653589793)},
    {"Kilobyte", MakeValue(int64_t{1024})},
    {"Megabyte", MakeValue(int64_t{1048576})},
    {"Gigabyte", MakeValue(int64_t{1073741824})},
    {"MinShortint", MakeValue(int64_t{-128})},
    {"MaxShortint", MakeValue(int64_t{127})},
    {"MinByte", MakeValue(int64_t{0})},
    {"MaxByte", MakeValue(int64_t{255})},
    {"MinSmallint", MakeValue(int64_t{-32768})},
    {"MaxSmallint", MakeValue(int64_t{32767})},
    {"MinWord", MakeValue(int64_t{0})},
    {"MaxWord", MakeValue(int64_t{65535})},
    {"MinInteger", MakeValue(int64_t{-2147483648LL})},
    {"MaxInteger", MakeValue(int64_t{2147483647})},
    {"MinLongword", MakeValue(int64_t{0})},
    {"MaxLongword", MakeValue(int64_t{4294967295LL})},
    {"MinInt64", MakeValue(std::numeric_limits<int64_t>::min())},
    {"MaxInt64", MakeValue(std::numeric_limits<int64_t>::max())},
    {"MinSingle", MakeValue(std::ldexp(1.0, -149))},
    {"MaxSingle", MakeValue(3.4028234663852886E38)},
    {"MinDouble", MakeValue(std::ldexp(1.0, -1074))},
    {"MaxDouble", MakeValue(1.7976931348623157E308)},
};

} // namespace

TEST(MathLibrary, NamesInRegistrationOrderWithTheirAttributes)
{
    TMathParser p;
    // The start of the math names is worked out from the multiply handle and then confirmed
    // against the last name of the base parser. If the names between those two change in number,
    // the assertion stops the test here, before every later handle is reported as wrong.
    const int32_t first = p.MultiplyHandle() + 31; // the parser's last name is "SetDecimalSeparator"
    ASSERT_EQ(p.SetDecimalSeparatorHandle() + 1, first);
    // The table index is cast to TMathName below, so the table and the enumeration must have the
    // same length.
    ASSERT_EQ(std::size(kMath), static_cast<size_t>(mnCount));
    for (size_t i = 0; i < std::size(kMath); ++i) {
        const MathRegistration &r = kMath[i];
        SCOPED_TRACE(r.name);
        const int32_t handle = first + static_cast<int32_t>(i);
        // Ties three orders together: the position in the table, the value in the enumeration and
        // the handle given at registration. A name inserted in one of them and not in the others
        // fails from that point on.
        EXPECT_EQ(p.Handle(static_cast<TMathName>(i)), handle);
        const TFunction *f = p.GetFunctionByHandle(handle);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Name, QString::fromUtf8(r.name));
        EXPECT_EQ(*f->Handle, handle);
        EXPECT_EQ(f->Kind, fkMethod);
        EXPECT_EQ(f->ReturnType, r.returnType);
        EXPECT_EQ(f->Optimizable, r.optimizable);
        EXPECT_EQ(f->Whole, f->Name != u"^" && f->Name != u"!");
        const TMethodType types[] = {mtParameterless, mtSingleParameter, mtDoubleParameter, mtSingleParameter,
                                     mtParameterArray};
        EXPECT_EQ(f->Method.MethodType, types[r.shape]);
        // An infix name takes both sides, a postfix name the left and a prefix name the right. A
        // list or a parameterless name must have neither flag.
        EXPECT_EQ(f->Method.Parameter.LParameter, r.shape == 2 || r.shape == 3);
        EXPECT_EQ(f->Method.Parameter.RParameter, r.shape == 1 || r.shape == 2);
        EXPECT_EQ(f->Method.Parameter.Count, r.count);
        if (r.shape == 4) {
            EXPECT_EQ(f->Method.Parameter.Kind, pkValue);
        }
    }

    // The constants follow, in their order, as optimizable values of no declared type.
    for (size_t i = 0; i < std::size(kConstants); ++i) {
        const Constant &c = kConstants[i];
        SCOPED_TRACE(c.name);
        // The constants start right behind the last math name, so the position in their table
        // gives the handle as well.
        const TFunction *f = p.GetFunctionByHandle(first + mnCount + static_cast<int32_t>(i));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Name, QString::fromUtf8(c.name));
        EXPECT_EQ(f->Method.MethodType, mtVariable);
        EXPECT_EQ(f->ReturnType, vtUnknown);
        EXPECT_TRUE(f->Optimizable);
        EXPECT_TRUE(f->Whole);
        const TValue v = p.AsValue(QString::fromUtf8(c.name));
        EXPECT_EQ(v.ValueType, c.value.ValueType);
        // Comparing the eight bytes works for integers and doubles alike and is stricter than ==:
        // a constant that is off by one bit fails.
        EXPECT_EQ(std::memcmp(v.ByteArray, c.value.ByteArray, 8), 0);
    }
    // The total proves that nothing is registered after the constants.
    EXPECT_EQ(p.FData()->FArray.size(), static_cast<size_t>(first + mnCount + std::size(kConstants)));
    // Names are matched without regard to case, so "pi" collides with Pi and is refused.
    EXPECT_FALSE(p.AddConstant(QStringLiteral("pi"), 3.0));
    EXPECT_EQ(p.AsValue(QStringLiteral("Kilobyte * 2")).ValueType, vtInt64);
    EXPECT_EQ(p.AsInt64(QStringLiteral("Kilobyte * 2")), 2048);
    EXPECT_TRUE(p.AsBoolean(QStringLiteral("MaxSingle > 3.4E38")));

    // Deleting an entry moves the later ones down; their handle variables follow.
    ASSERT_TRUE(p.DeleteFunction(p.Handle(mnSqr)));
    p.Prepare();
    EXPECT_EQ(p.Handle(mnSqr), -1);
    EXPECT_EQ(p.Handle(mnSqrt), first + mnSqr);
    // Formulas compiled after the shift must still reach the right functions, both next to the gap
    // and far behind it.
    EXPECT_EQ(p.AsDouble(QStringLiteral("Sqrt 16")), 4.0);
    EXPECT_EQ(p.AsDouble(QStringLiteral("EncodeDate(1899, 12, 31)")), 1.0);
}

TEST(MathLibrary, OperatorsAndRounding)
{
    TMathParser p;
    // The product is formed in uint64_t, where overflow wraps by definition, and copied to the
    // signed variable after each step. 20! is the last factorial that fits in 64 signed bits; 21!
    // wraps to -4249290049419214848.
    int64_t wrapped = 1; // 21! in wrapping 64-bit arithmetic
    for (uint64_t i = 2, r = 1; i <= 21; ++i, wrapped = static_cast<int64_t>(r))
        r *= i;
    // In "7.5 div 2" the operand 7.5 becomes 8, hence 4. The sign of a mod result follows the left
    // operand, so (-7) mod 2 is -1 and 7 mod (-2) is 1. 4464! holds far more than 64 factors of
    // two, so its low 64 bits are 0. RoundTo takes a power of ten: 3 rounds to thousands, -2 to
    // hundredths.
    CheckMathRows(p, {
                     {"7 div 2", 3},
                     {"(-7) div 2", -3},
                     {"(-7) mod 2", -1},
                     {"7 mod (-2)", 1},
                     {"7.5 div 2", 4}, // operands rounded to integers, halves to even
                     {"5!", 120},
                     {"0!", 1},
                     {"21!", static_cast<long double>(wrapped)},
                     {"70000!", 0}, // 70000 as a Smallint is 4464
                     {"2 ^ 10", 1024},
                     {"2 * 3 ^ 2", 36}, // left to right
                     {"2 ^ (-2)", 0.25},
                     {"2 ^ 0.5", std::sqrt(2.0L)},
                     {"Sqr 2.5", 6.25},
                     {"Sqr 200", 40000},
                     {"Sqr(-3)", 9},
                     {"Sqr 1E200", 1E200L * 1E200L}, // overflows to infinity
                     {"Sqrt 2.25", 1.5},
                     {"Sqrt 16", 4},
                     {"Sqrt 2", std::sqrt(2.0L)},
                     {"Int(-2.7)", -2},
                     {"Int 2.7", 2},
                     {"Trunc(-2.7)", -2},
                     {"Frac(-2.7)", Ld(-2.7) + 2},
                     {"Frac 1E300", 0},
                     {"Round 2.5", 2},
                     {"Round 3.5", 4},
                     {"Round(-2.5)", -2},
                     {"Round(-0.4)", 0},
                     {"Round 1E20", 1E20}, // beyond 64-bit integers the value is already whole
                     {"Ceil 2.1", 3},
                     {"Ceil(-2.1)", -2},
                     {"Floor(-2.1)", -3},
                     {"Floor 2.9", 2},
                     {"Ceil 3000000000.5", 3000000001.0},
                     {"Floor(-3000000000.5)", -3000000001.0},
                     {"RoundTo(1234567, 3)", 1235000},
                     {"RoundTo(1.2345, -2)", 1.23L},
                     {"RoundTo(0.125, -2)", 0.12L}, // an exact half goes to even
                     {"RoundTo(2.5, 0)", 2},
                     {"RoundTo(-1250, 2)", -1200},
                     {"Abs(-2.5)", 2.5},
                     {"Abs 200", 200},
                 });
    // Integer results carry no negative zero.
    EXPECT_FALSE(std::signbit(p.AsDouble(QStringLiteral("Round(-0.4)"))));
    // A floating-point ceiling of -0.5 is -0.0, which the table's comparison would accept as 0, so
    // the sign bit is read directly.
    EXPECT_FALSE(std::signbit(p.AsDouble(QStringLiteral("Ceil(-0.5)"))));

    // With the exception types a new parser starts with, integer division by zero answers the
    // guarded NaN and raises nothing.
    const TValue nan = p.AsValue(QStringLiteral("5 div 0"));
    EXPECT_TRUE(GuardNaN(nan));
    EXPECT_TRUE(GuardNaN(p.AsValue(QStringLiteral("5 mod 0"))));
    EXPECT_TRUE(std::isnan(p.AsDouble(QStringLiteral("Sqrt(-4)"))));
    // A negative base with a fractional exponent has no real result, so a cube root written this
    // way is NaN and not -2.
    EXPECT_TRUE(std::isnan(p.AsDouble(QStringLiteral("(-8) ^ (1/3)"))));
    // With no exception types set, the same two formulas raise an error in place of the NaN. This
    // comes last because it changes the parser for the rest of the test.
    p.SetExceptionTypes(0);
    EXPECT_EQ(Evaluate(p, "5 div 0").error, QStringLiteral("Division by zero"));
    EXPECT_EQ(Evaluate(p, "5 mod 0").error, QStringLiteral("Division by zero"));
}

TEST(MathLibrary, ResultTypes)
{
    TMathParser p;
    const double nan = kNaN; // type only
    const struct
    {
        const char *name;
        std::vector<TValue> args;
        // The type of the value itself, which can differ from the declared one: Int is declared
        // vtInteger and returns vtDouble, and Abs hands back the type of its operand, vtByte for a
        // uint8_t.
        TValueType type;
        // NaN leaves the value unchecked, which the clock readings need. The random rows can be
        // checked without a seed because just one result is possible: Random 1 gives 0, and
        // RandomRange(4, 5) gives 4, its upper bound being excluded.
        double value;
    } rows[] = {
        {"div", {MakeValue(int32_t{7}), MakeValue(uint8_t{2})}, vtInteger, 3},
        {"mod", {MakeValue(int8_t{-7}), MakeValue(uint8_t{2})}, vtInteger, -1},
        {"div", {MakeValue(7.0), MakeValue(0.0)}, vtDouble, nan},
        {"!", {MakeValue(uint8_t{5})}, vtInt64, 120},
        {"^", {MakeValue(uint8_t{2}), MakeValue(uint8_t{10})}, vtDouble, 1024},
        {"Sqr", {MakeValue(uint8_t{200})}, vtDouble, 40000},
        {"Sqrt", {MakeValue(2.25)}, vtDouble, 1.5},
        {"Int", {MakeValue(-2.7)}, vtDouble, -2},
        {"Round", {MakeValue(2.5)}, vtDouble, 2},
        {"Trunc", {MakeValue(-2.7)}, vtDouble, -2},
        {"RoundTo", {MakeValue(int32_t{1234567}), MakeValue(uint8_t{3})}, vtDouble, 1235000},
        {"Ceil", {MakeValue(2.1)}, vtDouble, 3},
        {"Floor", {MakeValue(2.1f)}, vtDouble, 2},
        {"Abs", {MakeValue(uint8_t{200})}, vtByte, 200},
        {"Abs", {MakeValue(-2.5)}, vtDouble, 2.5},
        {"Ln", {MakeValue(uint8_t{1})}, vtDouble, 0},
        {"Random", {MakeValue(uint8_t{1})}, vtInteger, 0},
        {"Mean", {MakeValue(uint8_t{1}), MakeValue(uint8_t{2})}, vtDouble, 1.5},
        {"SumInt", {MakeValue(2.6), MakeValue(uint8_t{1})}, vtDouble, 4},
        {"MinIntValue", {MakeValue(2.6), MakeValue(uint8_t{3})}, vtInteger, 3},
        {"MaxIntValue", {MakeValue(2.6), MakeValue(uint8_t{1})}, vtInteger, 3},
        {"MinValue", {MakeValue(uint8_t{3}), MakeValue(int32_t{-1})}, vtDouble, -1},
        {"RandomRange", {MakeValue(uint8_t{4}), MakeValue(uint8_t{5})}, vtInteger, 4},
        {"RandomFrom", {MakeValue(int32_t{7})}, vtDouble, 7},
        {"Year", {}, vtWord, nan},
        {"DayOfWeek", {}, vtWord, nan},
        {"Time", {}, vtDouble, nan},
        {"Date", {}, vtDouble, nan},
        {"GetYear", {MakeValue(0.0)}, vtWord, 1899},
        {"GetDayOfWeek", {MakeValue(0.0)}, vtWord, 7},
        {"EncodeTime", {MakeValue(uint8_t{6}), MakeValue(uint8_t{0}), MakeValue(uint8_t{0}), MakeValue(uint8_t{0})},
         vtDouble, 0.25},
        {"EncodeDate", {MakeValue(int32_t{2000}), MakeValue(uint8_t{1}), MakeValue(uint8_t{1})}, vtDouble, 36526},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const TValue v = Call(p, r.name, r.args);
        EXPECT_EQ(static_cast<int>(v.ValueType), static_cast<int>(r.type));
        // EXPECT_EQ would fail on a NaN whatever the call returned, so rows marked with one stop
        // at the type.
        if (!std::isnan(r.value)) {
            EXPECT_EQ(RealOf(v), r.value);
        }
    }
}

TEST(MathLibrary, LogarithmsAndPowers)
{
    TMathParser p;
    // The left operand of Log is the base. e^-745.2 is less than half the smallest subnormal
    // double, so its reference rounds to 0 and the result must be exactly 0. LnXP1 has to avoid
    // forming 1 + 1E-10, which would cost most digits of the operand. 2^-1074 cannot be taken as
    // the reciprocal of a double 2^1074, which would overflow.
    CheckMathRows(p, {
                     {"Ln 2", std::log(2.0L)},
                     {"Ln 0", -kInf},
                     {"Ln(-1)", kNaN},
                     {"Lg 1000", 3},
                     {"Log10 0.001", std::log10(Ld(0.001))},
                     {"Log2 1024", 10},
                     {"2 Log 8", 3},
                     {"10 Log 1000", 3},
                     {"3 Log 10", std::log(10.0L) / std::log(3.0L)},
                     {"Exp 1", std::exp(1.0L)},
                     {"Exp(-745.2)", std::exp(-745.2L)},
                     {"LnXP1 0.0000000001", std::log1p(Ld(1E-10))},
                     {"IntPower(2, 10)", 1024},
                     {"IntPower(2, -2)", 0.25},
                     {"IntPower(1.1, 0)", 1},
                     {"IntPower(1.0000001, 1000000)", std::pow(Ld(1.0000001), 1000000.0L)},
                     {"IntPower(3, 40)", 12157665459056928801.0L},
                     {"IntPower(2, -1074)", std::ldexp(1.0L, -1074)},
                     {"Power(2, 0.5)", std::sqrt(2.0L)},
                     {"Power(0, 0)", 1},
                     {"Power(0, 0.5)", 0},
                     {"Power(-2, 3)", -8},
                     {"Power(-8, 1/3)", kNaN},
                     {"Power(10, -3)", 0.001L},
                     {"Ldexp(1, 10)", 1024},
                     {"Ldexp(3, -1)", 1.5},
                 });
}

TEST(MathLibrary, TrigonometryWithItsGuards)
{
    TMathParser p;
    // One half is exact in binary, so the formula and the reference share the operand without a
    // rounding step.
    const long double x = 0.5L;
    // Sinh of 1E-13 must be exactly 0 although the true value is about 1E-13, so the cutoff for
    // small operands is part of what is checked. ArcCsch is odd, and its reference for -2 takes
    // the other sign of the root: (1 - 2.236) / -2 = 0.618, whose logarithm is about -0.481.
    // Squaring 1E300 would overflow a double, so Hypot must reach its result another way.
    CheckMathRows(p, {
                     {"Sin 0.5", std::sin(x)},
                     {"Sin(-0.5)", -std::sin(x)},
                     {"Cos 0.5", std::cos(x)},
                     {"Tan 0.5", std::tan(x)},
                     {"ArcSin 0.5", std::asin(x)},
                     {"ArcSin(-1)", -kPi / 2},
                     {"ArcCos 0.5", std::acos(x)},
                     {"ArcTan 2", std::atan(2.0L)},
                     {"Sinh 2", std::sinh(2.0L)},
                     {"Sinh 0.0000000000001", 0},
                     {"Cosh 2", std::cosh(2.0L)},
                     {"Cosh 0.0000000000001", 1},
                     {"Tanh 0.5", std::tanh(x)},
                     {"Tanh 24", 1},
                     {"Tanh(-24)", -1},
                     {"ArcSinh 2", std::asinh(2.0L)},
                     {"ArcSinh(-2)", -std::asinh(2.0L)},
                     {"ArcCosh 2", std::acosh(2.0L)},
                     {"ArcTanh 0.5", std::atanh(x)},
                     {"ArcTanh 1", kInf},
                     {"ArcTanh(-1)", -kInf},
                     {"Cotan 0.5", 1 / std::tan(x)},
                     {"ArcCotan 2", std::atan(0.5L)},
                     {"ArcCotan 0", kPi / 2},
                     {"Cotanh 2", 1 / std::tanh(2.0L)},
                     {"ArcCotanh 2", 0.5L * std::log(3.0L)},
                     {"ArcCotanh 1", kInf},
                     {"ArcCotanh(-1)", -kInf},
                     {"Sec 0.5", 1 / std::cos(x)},
                     {"ArcSec 2", std::acos(x)},
                     {"ArcSec 0", kInf},
                     {"Sech 2", 1 / std::cosh(2.0L)},
                     {"SrcSech 0.5", std::log((std::sqrt(1 - x * x) + 1) / x)},
                     {"SrcSech 0.9999", std::log((std::sqrt(1 - Ld(0.9999) * Ld(0.9999)) + 1) / Ld(0.9999)), 2},
                     {"SrcSech 1", 0},
                     {"SrcSech 0", kInf},
                     {"Csc 0.5", 1 / std::sin(x)},
                     {"ArcCsc 2", std::asin(x)},
                     {"ArcCsc 0", kInf},
                     {"Csch 2", 1 / std::sinh(2.0L)},
                     {"ArcCsch 2", std::log((std::sqrt(5.0L) + 1) / 2)},
                     {"ArcCsch(-2)", std::log((1 - std::sqrt(5.0L)) / -2)},
                     {"ArcCsch 0", kInf},
                     {"ArcTan2(1, -1)", 3 * kPi / 4},
                     {"ArcTan2(0, -1)", kPi},
                     {"Hypot(3, 4)", 5},
                     {"Hypot(1E300, 1E300)", 1E300L * std::sqrt(2.0L)},
                 });

    // Outside their domain the guarded functions answer the NaN with the sign bit.
    for (const char *f : {"ArcSin 2", "ArcCos(-1.5)", "ArcCosh 0.5", "ArcTanh 2", "Tan(Pi/2)", "Cotan 0", "Sec(Pi/2)",
                          "Csc 0", "Csch 0"}) {
        SCOPED_TRACE(f);
        // The double nearest to Pi/2 is not a true pole, and a plain tangent there is large but
        // finite. The NaN therefore has to come from the guard and not from the arithmetic.
        EXPECT_TRUE(GuardNaN(Evaluate(p, f).value));
    }
    // Without etZeroDivide they compute the formula regardless.
    p.SetExceptionTypes(0);
    EXPECT_TRUE(std::isnan(p.AsDouble(QStringLiteral("ArcSin 2"))));
    // The reference starts from M_PI / 2 as a double, the operand the formula really has. So close
    // to the pole, kPi / 2 with its extra digits would give an entirely different tangent.
    EXPECT_TRUE(Near(p.AsDouble(QStringLiteral("Tan(Pi/2)")), std::tan(static_cast<long double>(M_PI / 2)), 2));
    // Unguarded, this is 1 divided by a positive zero, which is infinity.
    EXPECT_EQ(p.AsDouble(QStringLiteral("Csch 0")), kInf);
    EXPECT_TRUE(std::isnan(p.AsDouble(QStringLiteral("ArcTanh 2"))));
}

TEST(MathLibrary, AngleUnitsGoThroughRadians)
{
    TMathParser p;
    // Conversions between two units other than radians pass through a double in radians. The
    // reference repeats that intermediate rounding by returning double, so "DegToGrad 1" is
    // expected as the rounded radians divided by grad.
    const auto toRad = [](long double x, long double per) { return static_cast<double>(x * per); };
    // Radians in one degree, one grad and one cycle: multiplying leads to radians, dividing leads
    // back.
    const long double deg = kPi / 180, grad = kPi / 200, cycle = 2 * kPi;
    CheckMathRows(p, {
                     {"RadToDeg Pi", 180},
                     {"RadToGrad Pi", 200},
                     {"RadToCycle Pi", 0.5},
                     {"DegToRad 180", kPi},
                     {"GradToRad 200", kPi},
                     {"CycleToRad 1", 2 * kPi},
                     {"DegToRad 1", deg},
                     {"DegToGrad 90", 100},
                     {"DegToGrad 1", toRad(1, deg) / grad},
                     {"DegToCycle 90", 0.25},
                     {"DegToCycle 1", toRad(1, deg) / cycle},
                     {"GradToDeg 100", 90},
                     {"GradToDeg 3", toRad(3, grad) / deg},
                     {"GradToCycle 400", 1},
                     {"CycleToDeg 0.5", 180},
                     {"CycleToDeg 0.001", toRad(0.001L, cycle) / deg},
                     {"CycleToGrad 0.25", 100},
                     {"RadToDeg(-1)", -180 / kPi},
                 });
}

// The sample forms divide by n - 1 and the Popn forms by n. For 2, 4, 4, 4, 5, 5, 7, 9 the mean is
// 5 and the squared deviations add up to 32, so StdDev is the root of 32 / 7 and PopnStdDev the
// root of 32 / 8, which is 2.
TEST(MathLibrary, Statistics)
{
    TMathParser p;
    // Poly takes x first and then the coefficients from the constant upward: Poly(2, 1, 3) is 1 +
    // 3 * 2 = 7. Doubles near 1E16 are 2 apart, so a sum kept in double would lose the 1 and end
    // at 0. The TotalVariance values deviate from their mean by -6, -3, 3 and 6, which gives 36 +
    // 9 + 9 + 36 = 90 despite their size.
    CheckMathRows(p, {
                     {"Poly(2, 1, 3)", 7},
                     {"Poly(2, 1, 0, 1)", 5},
                     {"Poly(-0.5, 1, 1, 1, 1)", 1 - 0.5L + 0.25L - 0.125L},
                     {"Mean(1, 2, 3, 4)", 2.5},
                     {"Mean(1E16, 1, -1E16)", 1.0L / 3}, // the sum keeps extended precision
                     {"Sum(1E16, 1, -1E16)", 1},
                     {"Sum(0.5)", 0.5},
                     {"SumInt(2.6, 1)", 4},
                     {"SumInt(MaxInteger, 1)", 2147483648.0},
                     {"SumOfSquares(3, 4)", 25},
                     {"SumOfSquares(0.1, 0.2, 0.3)", Ld(0.1) * Ld(0.1) + Ld(0.2) * Ld(0.2) + Ld(0.3) * Ld(0.3)},
                     {"Norm(3, 4)", 5},
                     {"MinValue(3, 1, 2)", 1},
                     {"MaxValue(3, 1, 2)", 3},
                     {"MinIntValue(2.6, 3)", 3},
                     {"MaxIntValue(2.6, 1)", 3},
                     {"Min(1, 2)", 1},
                     {"Max(1, 2)", 2},
                     {"Max(2, 2.0)", 2},
                     {"Variance(1, 2, 3, 4)", 5.0L / 3},
                     {"PopnVariance(1, 2, 3, 4)", 1.25},
                     {"TotalVariance(5)", 0},
                     {"TotalVariance(1000000004, 1000000007, 1000000013, 1000000016)", 90},
                     {"StdDev(2, 4, 4, 4, 5, 5, 7, 9)", std::sqrt(32.0L / 7)},
                     {"PopnStdDev(2, 4, 4, 4, 5, 5, 7, 9)", 2},
                 });
    // A single value leaves n - 1 = 0 as the divisor of the sample variance, and the answer is the
    // guarded NaN.
    EXPECT_TRUE(GuardNaN(p.AsValue(QStringLiteral("Variance(5)"))));
    EXPECT_TRUE(std::isnan(p.AsDouble(QStringLiteral("StdDev(5)"))));
    // The declared type is vtInteger, but the value is a double, which lets SumInt(MaxInteger, 1)
    // in the table go beyond 32 bits.
    EXPECT_EQ(p.AsValue(QStringLiteral("SumInt(1, 2)")).ValueType, vtDouble);
}

TEST(MathLibrary, CountAndTypeErrorsComeBeforeAnyComputation)
{
    TMathParser p;
    const struct
    {
        // The rows cover a wrong number of parameters, strings where numbers are needed, even one
        // that reads as a number, and values out of range. Parameter positions in the messages
        // count from 1.
        const char *formula;
        const char *error;
    } rows[] = {
        {"Mean()", "Not enough parameters for function \"Mean\""},
        {"Poly(1)", "Not enough parameters for function \"Poly\""},
        {"Max(1, 2, 3)", "Too much parameters for function \"Max\""},
        {"EncodeDate(2000, 1)", "Not enough parameters for function \"EncodeDate\""},
        {"Max(\"4\", 2)", "String type is not applicable for the Max function parameter with index 1"},
        {"Sum(1, \"x\")", "String type is not applicable for the Sum function parameter with index 2"},
        {"RandomRange(1, \"x\")", "String type is not applicable for the RandomRange function parameter with index 2"},
        {"RandG(1)", "Not enough parameters for function \"RandG\""},
        {"RoundTo(1, 21)", "Invalid argument"},
        {"RoundTo(1, -21)", "Invalid argument"},
        {"EncodeTime(24, 0, 0, 0)", "Invalid argument to time encode"},
        {"EncodeTime(1, 60, 0, 0)", "Invalid argument to time encode"},
        {"EncodeDate(2023, 2, 29)", "Invalid argument to date encode"},
        {"EncodeDate(0, 1, 1)", "Invalid argument to date encode"},
        {"EncodeDate(2023, 13, 1)", "Invalid argument to date encode"},
        {"EncodeDateTime(2021, 13, 1, 0, 0, 0, 0)", "'2021/13/1 0:0:0.0' is not a valid date and time"},
        {"EncodeDateTime(2021, 1, 1, 0, 0, 0, 1000)", "'2021/1/1 0:0:0.1000' is not a valid date and time"},
        {"GetYear(1E10)", "'10000000000' is not a valid date and time"},
    };
    // A known state to compare with at the end, since a single draw would replace it.
    SetRandomSeed(77);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.formula);
        // A formula that succeeds leaves the error text empty and fails here too.
        EXPECT_EQ(Evaluate(p, r.formula).error, QString::fromUtf8(r.error));
    }
    EXPECT_EQ(RandomSeed(), 77u); // the random functions refused before drawing
}

TEST(MathLibrary, RandomSequencesFollowTheGenerator)
{
    TMathParser p;
    // The test keeps its own copy of the generator state. It stays in step with the library as
    // long as both make the same draws in the same order, so the expected values below must be
    // computed in the order in which the scripts run.
    uint32_t s = 0x2468ACE1u;
    // One step of a linear congruential generator; unsigned arithmetic takes the result modulo
    // 2^32.
    const auto next = [&s] { return s = s * 134775813u + 1u; };
    // Scales the state to 0 .. n - 1 by keeping the upper 32 bits of a 64-bit product: with n =
    // 1000 a state of 2^31 gives 500.
    const auto integer = [&](uint32_t n) { return static_cast<uint32_t>((static_cast<uint64_t>(next()) * n) >> 32); };
    // Dividing by 2^32 maps the state to [0, 1), so 1 itself cannot occur.
    const auto real = [&] { return static_cast<double>(next()) / 4294967296.0; };

    SetRandomSeed(s);
    const TByteDynArray random = Compile(p, QStringLiteral("Random 1000"));
    const TByteDynArray range = Compile(p, QStringLiteral("RandomRange(10, 5)"));
    const TByteDynArray gauss = Compile(p, QStringLiteral("RandG(10, 2)"));
    const TByteDynArray from = Compile(p, QStringLiteral("RandomFrom(7, 8, 9)"));
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        // Each run works on a fresh copy, so whatever a run stores in the script cannot reach the
        // next one.
        TByteDynArray run = random;
        EXPECT_EQ(ConvertValue(*p.Execute(run), vtInteger).Signed32, static_cast<int32_t>(integer(1000)));

        run = range;
        const int32_t inRange = ConvertValue(*p.Execute(run), vtInteger).Signed32;
        // The bounds are given in reverse, 10 before 5, and are put in order by the function. The
        // larger one is excluded, which leaves 5 to 9.
        EXPECT_EQ(inRange, 5 + static_cast<int32_t>(integer(5)));
        EXPECT_GE(inRange, 5);
        EXPECT_LE(inRange, 9);

        run = gauss;
        const double g = p.Execute(run)->Float64;
        double u, w;
        // The polar method draws a point in the square from -1 to 1 and rejects it outside the
        // unit circle, and at 0, where the logarithm and the division would fail. The number of
        // draws varies with the rejections, so this loop must draw u before v and reject by the
        // same rule, or the two generators drift apart.
        do {
            u = 2 * real() - 1;
            const double v = 2 * real() - 1;
            w = v * v + u * u;
        } while (w >= 1 || w == 0);
        // Scaled by the deviation 2 and shifted by the mean 10. The comparison leaves a few units
        // in the last place for a different order of operations.
        EXPECT_DOUBLE_EQ(g, u * std::sqrt(-2 * std::log(w) / w) * 2 + 10);

        run = from;
        const TValue chosen = *p.Execute(run);
        EXPECT_EQ(chosen.ValueType, vtDouble);
        // The choices are consecutive numbers, so the drawn index 0 to 2 can be added to 7
        // directly.
        EXPECT_EQ(chosen.Float64, 7.0 + integer(3));
    }
    // Equal states at the end show that neither side made an extra draw in the 50 rounds.
    EXPECT_EQ(RandomSeed(), s);
    // Scaling by 1 leaves 0 as the sole result, whatever the state is.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(p.AsInteger(QStringLiteral("Random 1")), 0);

    // Not optimizable: an optimized script still draws at every run.
    TByteDynArray script = Compile(p, QStringLiteral("Random 1000000 + 0"));
    // If the optimizer folded the call to Random into a constant, the ten runs below would give
    // the same number and the set would hold one element. The state still follows from the fixed
    // seed above, so the outcome does not vary between test runs.
    p.Optimize(script);
    std::set<int32_t> seen;
    for (int i = 0; i < 10; ++i)
        seen.insert(ConvertValue(*p.Execute(script), vtInteger).Signed32);
    EXPECT_GT(seen.size(), 1u);
}

TEST(MathLibrary, DateTimeNumbers)
{
    TMathParser p;
    const struct
    {
        // Year, month, day, hour, minute (n), second and millisecond. The moments include day 0
        // and a negative day with a time, the first day of year 1, the last millisecond of 9999
        // and a leap day.
        int y, m, d, h, n, s, ms;
    } moments[] = {
        {1899, 12, 30, 0, 0, 0, 0},   {1899, 12, 29, 6, 0, 0, 0},  {1, 1, 1, 0, 0, 0, 1},
        {9999, 12, 31, 23, 59, 59, 999}, {2024, 2, 29, 12, 30, 15, 250}, {1970, 1, 1, 0, 0, 0, 0},
        {1600, 3, 1, 18, 0, 0, 0},
    };
    for (const auto &t : moments) {
        const QString encoded = QStringLiteral("EncodeDateTime(%1, %2, %3, %4, %5, %6, %7)")
                                    .arg(t.y)
                                    .arg(t.m)
                                    .arg(t.d)
                                    .arg(t.h)
                                    .arg(t.n)
                                    .arg(t.s)
                                    .arg(t.ms);
        SCOPED_TRACE(encoded.toStdString());
        const int64_t day = DayNumber(t.y, t.m, t.d);
        // The time as a fraction of a day of 86400000 milliseconds, so 6:00 is 0.25.
        const double time = (t.h * 3600000.0 + t.n * 60000.0 + t.s * 1000.0 + t.ms) / 86400000.0;
        const double number = p.AsDouble(encoded);
        // For negative days the time still counts away from zero: 29 December 1899, 6:00 is -1 -
        // 0.25 = -1.25 and not -0.75. The fraction's magnitude is the time of day on both sides of
        // day 0.
        EXPECT_EQ(number, day >= 0 ? day + time : day - time);
        EXPECT_EQ(p.AsDouble(QStringLiteral("EncodeDate(%1, %2, %3)").arg(t.y).arg(t.m).arg(t.d)),
                  static_cast<double>(day));
        EXPECT_EQ(p.AsDouble(QStringLiteral("EncodeTime(%1, %2, %3, %4)").arg(t.h).arg(t.n).arg(t.s).arg(t.ms)), time);
        // Nests the whole encoding formula in the name of a reader function, so each check is a
        // round trip through both directions within one formula.
        const auto part = [&](const char *name) {
            return p.AsInteger(QStringLiteral("%1(%2)").arg(QString::fromLatin1(name), encoded));
        };
        EXPECT_EQ(part("GetYear"), t.y);
        EXPECT_EQ(part("GetMonth"), t.m);
        EXPECT_EQ(part("GetDay"), t.d);
        EXPECT_EQ(part("GetHour"), t.h);
        EXPECT_EQ(part("GetMinute"), t.n);
        EXPECT_EQ(part("GetSecond"), t.s);
        EXPECT_EQ(part("GetMSecond"), t.ms);
        // 1 Sunday ... 7 Saturday; day 0 (30 December 1899) was a Saturday.
        EXPECT_EQ(part("GetDayOfWeek"), static_cast<int>(((day % 7 + 7) % 7 + 6) % 7 + 1));
    }
    // A time of day that rounds up to a whole day is the next day's midnight.
    EXPECT_EQ(p.AsInteger(QStringLiteral("GetDay(0.99999999999)")), 31);
    // The operand is 1E-11 of a day short of midnight, less than a microsecond. At millisecond
    // precision that is a full day, so the date moves to the 31st and the hour must be 0, not 24.
    EXPECT_EQ(p.AsInteger(QStringLiteral("GetHour(0.99999999999)")), 0);

    // The clock, read twice a day at most across midnight.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int date = p.AsInteger(QStringLiteral("Date"));
        const int weekday = p.AsInteger(QStringLiteral("GetDayOfWeek(Date)"));
        const int dayOfWeek = p.AsInteger(QStringLiteral("DayOfWeek"));
        const int year = p.AsInteger(QStringLiteral("Year"));
        const double time = p.AsDouble(QStringLiteral("Time"));
        // A changed date means that the readings above may come from two different days, so they
        // are thrown away and taken once more.
        if (date != p.AsInteger(QStringLiteral("Date")))
            continue;
        // DayOfWeek counts from 0 for Sunday, while GetDayOfWeek counts from 1.
        EXPECT_EQ(weekday, dayOfWeek + 1);
        EXPECT_EQ(year, p.AsInteger(QStringLiteral("GetYear(Date)")));
        EXPECT_EQ(p.AsInteger(QStringLiteral("Month")), p.AsInteger(QStringLiteral("GetMonth(Date)")));
        EXPECT_EQ(p.AsInteger(QStringLiteral("Day")), p.AsInteger(QStringLiteral("GetDay(Date)")));
        EXPECT_GE(time, 0.0);
        EXPECT_LT(time, 1.0);
        EXPECT_LT(p.AsInteger(QStringLiteral("Hour")), 24);
        EXPECT_LT(p.AsInteger(QStringLiteral("MSecond")), 1000);
        break;
    }
}

// The math parser's scripts run as compiled programs; they agree with the interpreter value for
// value, type for type, error for error, byte for byte.
TEST(MathLibrary, CompiledProgramsAgreeWithTheInterpreter)
{
    // The formulas mix variables of both kinds with functions of different shapes, and several
    // leave the valid domain on purpose. "n div (n mod 2)" divides by zero for every even n, which
    // exercises the NaN and the error path.
    const char *const formulas[] = {
        "Sin x + Cos(y * 2) - Tan x",
        "If(x > 0, Sqrt x, Sqr y) * Ln(Abs y + 1)",
        "Round x + Trunc y - Ceil(x / 3) + Floor y",
        "n div 3 + n mod 4 + 5!",
        "x ^ 2 + 2 Log (Abs y + 2)",
        "Mean(x, y, n) + Variance(x, y, 1, 2) + Poly(x, 1, y, n)",
        "Max(x, y) - Min(n, x) + MaxIntValue(x, y, n) + SumInt(x, n)",
        "ArcSin(x / 100) + ArcCosh(y) + ArcTanh(x)",
        "RoundTo(x * 1000, 2) + RoundTo(y, -2)",
        "EncodeDate(2000, 1, n mod 28 + 1) + GetDay(x + 40000)",
        "DegToGrad x + CycleToDeg y + Hypot(x, y)",
        "Power(x, y) + IntPower(y, n mod 7) + Ldexp(x, n mod 9)",
        "n div (n mod 2)",
        "Sum(x, y) * Kilobyte - MaxInteger",
    };
    TMathParser fast, slow;
    // Turning the fast path off makes this parser the reference.
    slow.SetFastPath(false);
    double x = 0, y = 0;
    int32_t n = 0;
    for (TMathParser *p : {&fast, &slow}) {
        // Both parsers are bound to the same variables by reference, so one assignment in the loop
        // below changes the input of both scripts without compiling them again.
        p->AddVariable(QStringLiteral("x"), x);
        p->AddVariable(QStringLiteral("y"), y);
        p->AddVariable(QStringLiteral("n"), n);
    }
    // A fixed seed, so a failing round can be reproduced.
    std::mt19937 random(20250101);
    std::uniform_real_distribution<double> real(-50, 50);
    // The counters are shared by the whole process, so earlier tests may have raised them. The
    // difference from this snapshot is what counts at the end.
    const TFastPathStatistics before = TFastPath::Statistics();
    for (const char *formula : formulas) {
        SCOPED_TRACE(formula);
        TByteDynArray a = Compile(fast, QString::fromUtf8(formula));
        TByteDynArray b = Compile(slow, QString::fromUtf8(formula));
        // The two parsers hold the same names and variables, so their scripts must match byte for
        // byte. A difference in the results can then come from execution alone.
        ASSERT_EQ(a, b);
        for (int round = 0; round < 200; ++round) {
            // Random reals practically miss the special cases, so zeros are planted: +0.0 for x in
            // every 17th round and -0.0 for y in every 13th, both in round 0. The negative zero
            // shows whether a sign gets lost on one of the paths.
            x = round % 17 == 0 ? 0.0 : real(random);
            y = round % 13 == 0 ? -0.0 : real(random);
            // From -100 to 99, so negative operands and remainders of div and mod occur as well.
            n = static_cast<int32_t>(random() % 200) - 100;
            // Every fifth round clears the exception types, so the same formula is also compared
            // where it raises errors or computes without the guards.
            fast.SetExceptionTypes(round % 5 == 0 ? 0 : etZeroDivide);
            slow.SetExceptionTypes(fast.ExceptionTypes());
            QString one, two;
            // Both start from the same value, so the comparisons below also hold when both sides
            // raise an error and assign nothing.
            TValue u = DefaultValue, v = DefaultValue;
            try {
                u = *fast.Execute(a);
            } catch (const Exception &e) {
                one = e.Message();
            }
            try {
                v = *slow.Execute(b);
            } catch (const Exception &e) {
                two = e.Message();
            }
            // The errors are compared first, because the values mean nothing if just one side
            // failed.
            ASSERT_EQ(one, two) << round;
            ASSERT_EQ(u.ValueType, v.ValueType) << round;
            // A comparison of bytes accepts two NaNs with equal bits and tells 0.0 from -0.0,
            // where == would do the reverse in both cases.
            ASSERT_EQ(std::memcmp(u.ByteArray, v.ByteArray, 8), 0) << round;
            // The scripts are compared again after the run, so anything a run writes into them
            // must match too.
            ASSERT_EQ(a, b) << round;
        }
    }
    // Without this check the test would also pass if both parsers used the interpreter throughout.
    // The 14 formulas run 200 rounds each, and more than half of those 2800 runs must have gone
    // through compiled programs.
    EXPECT_GT(TFastPath::Statistics().Runs - before.Runs, std::size(formulas) * 100);
}
