/*
 * Checks the formula value type from its zero default through parsing, conversion, arithmetic,
 * sign handling, type selection, printing and live variables. Most tests walk a table of cases:
 * small builders make the operands and the expected result, the function under test runs, and a
 * shared checker compares first the type tag and then the payload. Expected reals come either as
 * numbers or as exact bit patterns, so rounding can be pinned to the last bit. The tests share
 * nothing but constants and stateless helpers, so they can run in any order.
 */
#include "formula/Exception.h"
#include "formula/ValueTypes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using namespace formula;

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Also the result expected when a NaN or an out-of-range real is turned into an integer, before
// any cut to a narrower type.
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

TValue V(TValueType t, int64_t i) { return MakeIntegerValue(t, i); }
// The double parameter fixes the overload of MakeValue: Num(5) is a vtDouble, while
// MakeValue(int32_t(77)) further down gives a vtInteger.
TValue Num(double d) { return MakeValue(d); }
TValue S(float f) { return MakeValue(f); }
// Starts from the default value, so the payload bits are zero and just the type tag differs from a
// byte zero.
TValue Unknown()
{
    TValue v = DefaultValue;
    v.ValueType = vtUnknown;
    return v;
}

// Expected result: the type and either an integer, a real or the exact bits of a real.
struct Expect
{
    // The builders below fill these fields by position, so a change of their order has to be made
    // in the builders too.
    TValueType type;
    int64_t i = 0;
    double d = 0;
    uint64_t bits = 0;
    // Chooses between the two real comparisons in Check: true compares the bits, false compares d
    // as a number, where -0.0 equals 0.0 and a NaN expectation accepts any NaN.
    bool useBits = false;
};
Expect EI(TValueType t, int64_t i) { return {t, i, 0, 0, false}; }
Expect ED(double d) { return {vtDouble, 0, d, 0, false}; }
// The 32-bit pattern is stored in the 64-bit field and cut back to 32 bits in Check. A vtSingle
// has no other builder, because a decimal literal would hide which float is meant.
Expect ES32(uint32_t bits) { return {vtSingle, 0, 0, bits, true}; }
Expect ED64(uint64_t bits) { return {vtDouble, 0, 0, bits, true}; }

// A failed ASSERT leaves this function but not the calling test, so the loop goes on to its next
// case. The type is checked first because the payload is read according to it; for vtUnknown no
// payload is compared.
void Check(const TValue &got, const Expect &e, const std::string &what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(got.ValueType, e.type);
    if (IsIntegerType(e.type)) {
        // IntegerOf brings each integer width to int64, so a vtShortint -1 compares as -1 and a
        // vtWord 65535 as 65535.
        EXPECT_EQ(IntegerOf(got), e.i);
    } else if (e.type == vtSingle) {
        // Stops a vtSingle expectation that was built without a bit pattern, which would otherwise
        // be compared with zero bits.
        ASSERT_TRUE(e.useBits);
        EXPECT_EQ(std::bit_cast<uint32_t>(got.Float32), static_cast<uint32_t>(e.bits));
    } else if (e.type == vtDouble) {
        if (e.useBits)
            EXPECT_EQ(std::bit_cast<uint64_t>(got.Float64), e.bits);
        else if (std::isnan(e.d))
            EXPECT_TRUE(std::isnan(got.Float64));
        else
            EXPECT_EQ(got.Float64, e.d);
    }
}

} // namespace

TEST(ValueTypes, DefaultValueIsByteZero)
{
    EXPECT_EQ(DefaultValue.ValueType, vtByte);
    EXPECT_EQ(DefaultValue.Int64Rec, 0u);
    for (uint8_t b : DefaultValue.Reserved)
        EXPECT_EQ(b, 0);
}

// Integer text takes the smallest type that holds it: 255 is a byte, 256 a word, while 0 and
// negatives go to the signed types. Decimal integers beyond int64 become doubles, so
// 9223372036854775808 is 2^63 as a real. Leading blanks are accepted in integers, but a trailing
// blank turns "7 " into a double. A sign may precede a hex prefix: -$80 is -128.
TEST(ValueTypes, TextToValuePerType)
{
    struct Case
    {
        const char *text;
        Expect e;
        // Cases that leave this out are parsed with a point as the decimal separator.
        char16_t separator = u'.';
    } cases[] = {
        {"0", EI(vtShortint, 0)},
        {"255", EI(vtByte, 255)},
        {"256", EI(vtWord, 256)},
        {"65535", EI(vtWord, 65535)},
        {"65536", EI(vtLongword, 65536)},
        {"4294967295", EI(vtLongword, 4294967295LL)},
        {"4294967296", EI(vtInt64, 4294967296LL)},
        {"-1", EI(vtShortint, -1)},
        {"-128", EI(vtShortint, -128)},
        {"-129", EI(vtSmallint, -129)},
        {"-32769", EI(vtInteger, -32769)},
        {"-2147483649", EI(vtInt64, -2147483649LL)},
        {"9223372036854775807", EI(vtInt64, kMax64)},
        {"-9223372036854775808", EI(vtInt64, kMin64)},
        {"9223372036854775808", ED(9223372036854775808.0)},
        {"12345678901234567890", ED(12345678901234567890.0)},
        {"+7", EI(vtByte, 7)},
        {"  7", EI(vtByte, 7)},
        {"7 ", ED(7)},
        {"$1F", EI(vtByte, 31)},
        {"0x1F", EI(vtByte, 31)},
        {"0X1f", EI(vtByte, 31)},
        {"x1F", EI(vtByte, 31)},
        {"-$80", EI(vtShortint, -128)},
        {"$7FFFFFFFFFFFFFFF", EI(vtInt64, kMax64)},
        {"1.5", ED(1.5)},
        {".5", ED(0.5)},
        {"1e5", ED(100000)},
        {"1E+5", ED(100000)},
        {"2.5e-3", ED(0.0025)},
        {"1,5", ED(1.5), u','},
        {"-0.0", ED(-0.0)},
        {"1e400", ED(kInfinity)},
    };
    for (const Case &c : cases)
        Check(TextToValue(QString::fromUtf8(c.text), QChar(c.separator)), c.e, c.text);

    // Refusal depends on the separator: "1,5" fails here with the default point but parses above
    // with a comma. Sixteen hex F digits are refused, since hex has no fallback to a real as
    // decimal integers do. Digits outside ASCII are refused too.
    const char *notNumbers[] = {"", " ", "abc", "-", "$", "0x", "1e", "1e-", "1,5", "1.5.2", "5 6",
                                "$FFFFFFFFFFFFFFFF", "1..2", "١٢"};
    for (const char *t : notNumbers) {
        SCOPED_TRACE(t);
        EXPECT_EQ(TextToValue(QString::fromUtf8(t)).ValueType, vtUnknown);
    }
}

TEST(ValueTypes, TryTextToValueLeavesOutValueOnFailure)
{
    // A recognisable type and number, so that any write by the failing call below would show.
    TValue v = MakeValue(int32_t(77));
    EXPECT_FALSE(TryTextToValue(QStringLiteral("x y"), v));
    EXPECT_EQ(v.ValueType, vtInteger);
    EXPECT_EQ(v.Signed32, 77);
    EXPECT_TRUE(TryTextToValue(QStringLiteral("-5"), v));
    // Success replaces the type along with the payload: -5 comes back as a shortint, not in the
    // vtInteger the variable held before.
    EXPECT_EQ(v.ValueType, vtShortint);
    EXPECT_EQ(v.Signed8, -5);
}

// Integer to integer keeps the low bits: 300 is 0x12C, and its low byte 0x2C is 44. A real is
// first rounded to int64 with halves going to even, then cut: 255.5 becomes 256, whose low byte is
// 0. NaN and out-of-range reals become the int64 minimum, whose low 32 bits are zero, hence 0 for
// vtInteger. Widening a single keeps its error, so 0.1f does not turn into the double 0.1.
TEST(ValueTypes, ConvertAtEveryBoundary)
{
    struct Case
    {
        TValue from;
        TValueType to;
        Expect e;
        const char *what;
    } cases[] = {
        {V(vtWord, 300), vtByte, EI(vtByte, 44), "300 to byte keeps the low byte"},
        {V(vtShortint, -1), vtWord, EI(vtWord, 65535), "-1 to word"},
        {V(vtLongword, 4294967295LL), vtInteger, EI(vtInteger, -1), "longword max to integer"},
        {V(vtLongword, 4294967295LL), vtInt64, EI(vtInt64, 4294967295LL), "longword max to int64"},
        {V(vtSmallint, -129), vtShortint, EI(vtShortint, 127), "-129 to shortint wraps"},
        {V(vtInt64, kMin64), vtInteger, EI(vtInteger, 0), "int64 min to integer"},
        {V(vtByte, 200), vtShortint, EI(vtShortint, -56), "200 to shortint"},
        {Num(2.5), vtInteger, EI(vtInteger, 2), "2.5 rounds to even"},
        {Num(3.5), vtInteger, EI(vtInteger, 4), "3.5 rounds to even"},
        {Num(-2.5), vtInteger, EI(vtInteger, -2), "-2.5 rounds to even"},
        {Num(-0.5), vtInteger, EI(vtInteger, 0), "-0.5 gives 0"},
        {Num(255.5), vtByte, EI(vtByte, 0), "255.5 rounds to 256, cut to 0"},
        {Num(1e30), vtInt64, EI(vtInt64, kMin64), "out of range"},
        {Num(-1e30), vtInt64, EI(vtInt64, kMin64), "out of range below"},
        {Num(kNan), vtInteger, EI(vtInteger, 0), "NaN gives the minimum, cut to 32 bits"},
        {Num(kNan), vtInt64, EI(vtInt64, kMin64), "NaN gives the minimum"},
        {Num(9223372036854775807.0), vtInt64, EI(vtInt64, kMin64), "2^63 is out of range"},
        {S(2.5f), vtByte, EI(vtByte, 2), "single 2.5 to byte"},
        {V(vtInt64, 16777217), vtSingle, ES32(0x4B800000), "2^24+1 rounds in single"},
        {V(vtInt64, 9007199254740993LL), vtDouble, ED64(0x4340000000000000), "2^53+1 rounds in double"},
        {V(vtLongword, 4294967295LL), vtSingle, ES32(0x4F800000), "longword max in single"},
        {Num(0.1), vtSingle, ES32(0x3DCCCCCD), "0.1 to single"},
        {S(0.1f), vtDouble, ED64(0x3FB99999A0000000), "single 0.1 widens exactly"},
        {Num(1e40), vtSingle, ES32(0x7F800000), "overflow to single infinity"},
        {Unknown(), vtWord, EI(vtWord, 0), "unknown source gives zero"},
        {Unknown(), vtDouble, ED(0), "unknown source gives real zero"},
        {V(vtInteger, -7), vtInteger, EI(vtInteger, -7), "same type"},
    };
    for (const Case &c : cases)
        Check(ConvertValue(c.from, c.to), c.e, c.what);

    // Converting to vtUnknown drops the number as well: the 5 must leave no bits behind.
    const TValue u = ConvertValue(Num(5), vtUnknown);
    EXPECT_EQ(u.ValueType, vtUnknown);
    EXPECT_EQ(u.Int64Rec, 0u);
}

// Sums of short integers come out as vtInteger, and a longword operand moves them to int64. The
// type of opIntDivide follows the left operand, so byte 9 div int64 2 is a vtInteger 4; real
// operands are rounded first, so 7.5 div 2 is 8 div 2, or 4. opDivide gives a single for two
// integers and a double once a double takes part. An unknown operand gives zero, even as a
// divisor.
TEST(ValueTypes, OperationResultTypesAndValues)
{
    struct Case
    {
        TValue l;
        TValue r;
        // A plain int rather than the operation type, so that codes outside the known range, 5 and
        // -1, can be passed; they give a byte zero.
        int op;
        Expect e;
        const char *what;
    } cases[] = {
        {V(vtByte, 200), V(vtByte, 100), opAdd, EI(vtInteger, 300), "byte + byte"},
        {V(vtByte, 1), V(vtByte, 2), opSubtract, EI(vtInteger, -1), "byte - byte"},
        {V(vtWord, 65535), V(vtSmallint, 1), opAdd, EI(vtInteger, 65536), "short integers"},
        {V(vtLongword, 0), V(vtByte, 1), opSubtract, EI(vtInt64, -1), "longword - byte"},
        {V(vtInt64, kMax64), V(vtByte, 1), opAdd, EI(vtInt64, kMin64), "int64 wraps"},
        {V(vtByte, 200), V(vtWord, 100), opMultiply, EI(vtInt64, 20000), "byte * word"},
        {V(vtByte, 200), V(vtShortint, -100), opMultiply, EI(vtInteger, -20000), "byte * shortint"},
        {V(vtWord, 300), V(vtWord, 300), opMultiply, EI(vtInt64, 90000), "word * word"},
        {V(vtLongword, 4294967295LL), V(vtLongword, 4294967295LL), opMultiply, EI(vtInt64, -8589934591LL),
         "longword * longword wraps"},
        {V(vtShortint, -7), V(vtByte, 2), opIntDivide, EI(vtInteger, -3), "-7 div 2"},
        {Num(7.5), V(vtByte, 2), opIntDivide, EI(vtInt64, 4), "7.5 div 2"},
        {Num(2.5), V(vtByte, 1), opIntDivide, EI(vtInt64, 2), "2.5 div 1"},
        {V(vtByte, 9), V(vtInt64, 2), opIntDivide, EI(vtInteger, 4), "short left gives integer"},
        {V(vtInt64, kMin64), V(vtShortint, -1), opIntDivide, EI(vtInt64, kMin64), "min div -1 wraps"},
        {V(vtByte, 1), V(vtByte, 3), opDivide, ES32(0x3EAAAAAB), "byte / byte is single"},
        {V(vtInt64, 1), V(vtInt64, 3), opDivide, ES32(0x3EAAAAAB), "int64 / int64 is single"},
        {V(vtByte, 1), Num(3), opDivide, ED64(0x3FD5555555555555), "with a double"},
        {V(vtByte, 1), V(vtByte, 0), opDivide, ES32(0x7F800000), "1/0 is infinity"},
        {S(1.5f), V(vtByte, 2), opAdd, ES32(0x40600000), "single + byte"},
        {S(1.5f), Num(2), opMultiply, ED(3), "single * double"},
        {Num(0.1), Num(0.2), opAdd, ED64(0x3FD3333333333334), "0.1 + 0.2 rounded once"},
        {V(vtInt64, kMax64), Num(1), opAdd, ED(9223372036854775808.0), "int64 + double exact operand"},
        {Unknown(), V(vtByte, 5), opAdd, EI(vtByte, 0), "unknown left"},
        {Num(2.5), Unknown(), opAdd, ED(0), "double + unknown"},
        {S(2.5f), Unknown(), opAdd, EI(vtByte, 0), "single + unknown"},
        {V(vtWord, 9), Unknown(), opIntDivide, EI(vtInteger, 0), "word div unknown"},
        {Num(9), Unknown(), opIntDivide, EI(vtInt64, 0), "double div unknown"},
        {V(vtByte, 1), V(vtByte, 1), 5, EI(vtByte, 0), "operation code above 4"},
        {Num(1.5), Num(2), 5, EI(vtByte, 0), "operation code above 4 with doubles"},
        {Num(1.5), Num(2), -1, EI(vtByte, 0), "negative operation code with doubles"},
        {Num(7.5), Num(2), opIntDivide, EI(vtInt64, 4), "double div double"},
        {V(vtLongword, 4294967295LL), Num(0.5), opMultiply, ED(2147483647.5), "longword * double"},
        {V(vtInt64, (int64_t(1) << 53) + 1), Num(0.5), opAdd, ED(9007199254740994.0),
         "int64 beyond 2^53 + double enters exactly"},
    };
    // Two rows show where rounding happens. Longword maximum squared is 2^64 - 2^33 + 1, which
    // wraps to -8589934591. For 2^53+1 plus 0.5 the exact sum 9007199254740993.5 rounds to ...994;
    // rounding the integer to double beforehand would give ...992.
    for (const Case &c : cases)
        Check(OperateValues(c.l, c.r, c.op), c.e, c.what);

    // Real division of zero by zero yields NaN and does not throw, unlike opIntDivide in the next
    // test.
    const TValue nan = OperateValues(Num(0), Num(0), opDivide);
    EXPECT_TRUE(std::isnan(nan.Float64));
}

TEST(ValueTypes, IntegerDivideByZeroRaises)
{
    EXPECT_THROW(OperateValues(V(vtByte, 1), V(vtByte, 0), opIntDivide), EDivByZero);
    // The divisor is tested after rounding: 0.4 becomes 0 and raises, although the real itself is
    // not zero.
    EXPECT_THROW(OperateValues(V(vtByte, 1), Num(0.4), opIntDivide), EDivByZero);
    // NaN rounds to the minimum, so it divides.
    EXPECT_EQ(IntegerOf(OperateValues(V(vtByte, 1), Num(kNan), opIntDivide)), 0);
}

// Negating an integer moves to a wider signed type, so byte 200 gives smallint -200 and shortint
// -128 gives smallint 128. Int64 has nothing wider, so its minimum wraps to itself. Abs keeps the
// type of a non-negative integer and otherwise matches the negation. Singles come back as doubles
// from both.
TEST(ValueTypes, NegateAbsAndSign)
{
    struct Case
    {
        TValue v;
        Expect neg;
        Expect abs;
        // Follows the comparison with zero, not the sign bit: -0.0 and NaN both count as not
        // negative.
        bool negative;
    } cases[] = {
        {V(vtByte, 200), EI(vtSmallint, -200), EI(vtByte, 200), false},
        {V(vtShortint, -128), EI(vtSmallint, 128), EI(vtSmallint, 128), true},
        {V(vtShortint, 5), EI(vtSmallint, -5), EI(vtShortint, 5), false},
        {V(vtWord, 65535), EI(vtInteger, -65535), EI(vtWord, 65535), false},
        {V(vtSmallint, -32768), EI(vtInteger, 32768), EI(vtInteger, 32768), true},
        {V(vtLongword, 4294967295LL), EI(vtInt64, -4294967295LL), EI(vtLongword, 4294967295LL), false},
        {V(vtInteger, -5), EI(vtInt64, 5), EI(vtInt64, 5), true},
        {V(vtInt64, kMin64), EI(vtInt64, kMin64), EI(vtInt64, kMin64), true},
        {S(1.5f), ED(-1.5), ED(1.5), false},
        {Num(-2.25), ED(2.25), ED(2.25), true},
        {Num(-0.0), ED(0.0), ED(0.0), false},
        {Num(kNan), ED(kNan), ED(kNan), false},
        {Unknown(), EI(vtByte, 0), EI(vtByte, 0), false},
    };
    for (const Case &c : cases) {
        // Used just to label failures; an unknown value prints as empty text, so its label ends
        // after the operation name.
        const std::string what = ValueToText(c.v).toStdString();
        Check(NegateValue(c.v), c.neg, "negate " + what);
        Check(AbsValue(c.v), c.abs, "abs " + what);
        EXPECT_EQ(IsNegativeValue(c.v), c.negative) << what;
    }
}

// Zero and negatives get signed types, positive numbers get unsigned ones up to 4294967295, and
// larger ones get int64.
TEST(ValueTypes, SmallestWiderAndFittingTypes)
{
    const std::pair<int64_t, TValueType> smallest[] = {
        {0, vtShortint},           {1, vtByte},           {255, vtByte},         {256, vtWord},
        {65535, vtWord},           {65536, vtLongword},   {4294967295LL, vtLongword},
        {4294967296LL, vtInt64},   {-1, vtShortint},      {-128, vtShortint},    {-129, vtSmallint},
        {-32768, vtSmallint},      {-32769, vtInteger},   {-2147483648LL, vtInteger},
        {-2147483649LL, vtInt64},
    };
    for (auto [v, t] : smallest)
        EXPECT_EQ(IntegerValueType(v), t) << v;

    // Widening keeps signedness up to vtInt64, the one step where the unsigned longword turns
    // signed. vtInt64, vtDouble and vtUnknown map to themselves, so repeated widening comes to
    // rest.
    const TValueType wider[][2] = {{vtByte, vtWord},       {vtShortint, vtSmallint}, {vtWord, vtLongword},
                                   {vtSmallint, vtInteger}, {vtLongword, vtInt64},    {vtInteger, vtInt64},
                                   {vtInt64, vtInt64},     {vtSingle, vtDouble},     {vtDouble, vtDouble},
                                   {vtUnknown, vtUnknown}};
    for (auto &w : wider)
        EXPECT_EQ(WiderValueType(w[0]), w[1]) << int(w[0]);

    // Row: source; columns: targets vtUnknown..vtDouble.
    const char *fits[] = {
        /* vtUnknown  */ "0000000000",
        /* vtByte     */ "0101111111",
        /* vtShortint */ "0011111111",
        /* vtWord     */ "0001011111",
        /* vtSmallint */ "0000111111",
        /* vtLongword */ "0000010111",
        /* vtInteger  */ "0000001111",
        /* vtInt64    */ "0000000111",
        /* vtSingle   */ "0000000011",
        /* vtDouble   */ "0000000001",
    };
    // The numeric values of the types index the rows and the characters, so the table depends on
    // the enum order from vtUnknown to vtDouble. In the vtByte row, index 2 is '0' because 255
    // exceeds a shortint, and index 3 is '1' for vtWord. Integers count as fitting a single even
    // where large ones round. An unknown fits nothing, itself included.
    for (int s = 0; s <= vtDouble; ++s)
        for (int t = 0; t <= vtDouble; ++t)
            EXPECT_EQ(FitsValueType(TValueType(s), TValueType(t)), fits[s][t] == '1') << s << " -> " << t;
}

// Reals print with at most 15 significant digits, and the form is chosen after rounding:
// 999999999999999.9 rounds up and prints as 1E15. Exponents start at 1E15, and on the small side
// 0.00001 is still plain while 0.000001 becomes 1E-6. A single is widened first, so one third
// shows its float error as 0.333333343267441. Negative zero loses its sign.
TEST(ValueTypes, TextOfValues)
{
    struct Case
    {
        TValue v;
        const char *text;
        char16_t separator = u'.';
    } cases[] = {
        {V(vtInt64, kMin64), "-9223372036854775808"},
        {V(vtByte, 255), "255"},
        {V(vtShortint, -5), "-5"},
        {Unknown(), ""},
        {OperateValues(V(vtByte, 1), V(vtByte, 3), opDivide), "0.333333343267441"},
        {OperateValues(V(vtByte, 1), Num(3), opDivide), "0.333333333333333"},
        {Num(0), "0"},
        {Num(-0.0), "0"},
        {Num(0.1), "0.1"},
        {Num(-2.5), "-2.5"},
        {Num(0.5), "0,5", u','},
        {Num(1e20), "1E20"},
        {Num(1.5e-7), "1.5E-7"},
        {Num(0.00001), "0.00001"},
        {Num(0.000015), "0.000015"},
        {Num(0.000001), "1E-6"},
        {Num(123456789012345.0), "123456789012345"},
        {Num(999999999999999.0), "999999999999999"},
        {Num(999999999999999.9), "1E15"},
        {Num(1e15), "1E15"},
        {Num(1234567890123456.0), "1.23456789012346E15"},
        {Num(-1234.5678), "-1234.5678"},
        {Num(std::numeric_limits<double>::max()), "1.79769313486232E308"},
        {Num(std::numeric_limits<double>::denorm_min()), "4.94065645841247E-324"},
        {Num(kInfinity), "INF"},
        {Num(-kInfinity), "-INF"},
        {Num(kNan), "NAN"},
        {S(std::numeric_limits<float>::infinity()), "INF"},
        {S(3.4028234663852886e+38f), "3.40282346638529E38"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValueToText(c.v, QChar(c.separator)), QString::fromUtf8(c.text)) << c.text;
}

// A live value holds the address and type of a variable, so the variable must outlive it. Reading
// widens integers to int64 and floats to double; writing converts to the variable's own type.
TEST(ValueTypes, LiveValuesWidenOnReadAndConvertOnWrite)
{
    uint16_t w = 65535;
    const TValue r = ReadLiveValue(MakeLiveValue(&w));
    EXPECT_EQ(r.ValueType, vtInt64);
    EXPECT_EQ(r.Signed64, 65535);

    int8_t s = -3;
    EXPECT_EQ(ReadLiveValue(MakeLiveValue(&s)).Signed64, -3);
    float f = 0.25f;
    EXPECT_EQ(ReadLiveValue(MakeLiveValue(&f)).ValueType, vtDouble);

    uint8_t b = 0;
    int32_t guard = 0x7F7F7F7F;
    (void)guard;
    EXPECT_TRUE(WriteLiveValue(MakeLiveValue(&b), V(vtWord, 300)));
    // The word 300 is cut to its low byte, the same rule as in ConvertValue.
    EXPECT_EQ(b, 44);
    double d = 0;
    EXPECT_TRUE(WriteLiveValue(MakeLiveValue(&d), V(vtShortint, -7)));
    EXPECT_EQ(d, -7.0);

    // The pointer is valid here, so it is the unknown type alone that makes the write report false
    // and the read return an unknown value.
    TLiveValue none{};
    none.ValueType = vtUnknown;
    none.Pointer = &d;
    EXPECT_FALSE(WriteLiveValue(none, Num(1)));
    EXPECT_EQ(ReadLiveValue(none).ValueType, vtUnknown);

    TValueArray arr;
    // AddValue returns the index of the element it appended, so the first call gives 0.
    EXPECT_EQ(AddValue(arr, Num(1)), 0);
    EXPECT_EQ(AddValue(arr, Num(2)), 1);
    EXPECT_EQ(arr[1].Float64, 2.0);
}
