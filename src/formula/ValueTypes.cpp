/*
 * Does the arithmetic, conversion and text input and output of numbers that carry a type tag.
 * ConvertValue is the one way from type to type, and WriteLiveValue uses it to store into a bound
 * variable. OperateValues first chooses a result type from the operand types and then computes in
 * binary64, in extended precision or in wrapping 64-bit integers. Text is tried as an integer
 * before it is tried as a real number. The functions keep no state between calls, and bad types
 * lead to a zero or unknown value, while integer division by zero throws.
 */
#include "formula/ValueTypes.h"

#include "formula/Exception.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace formula {

namespace {

TValue MakeDefaultValue()
{
    return ValueFromWords(vtByte, 0);
}

TValue ZeroValue(TValueType type)
{
    return ValueFromWords(type, 0);
}

// Depends on the order of the enumeration: the numeric types must form one unbroken run from
// vtByte to vtDouble.
inline bool IsValidType(TValueType t) { return t >= vtByte && t <= vtDouble; }

inline bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// A value exact in binary64 (see ExactInDouble) as a double.
inline double DoubleOf(const TValue &v)
{
    switch (v.ValueType) {
    case vtSingle: return v.Float32;
    case vtDouble: return v.Float64;
    default: return static_cast<double>(IntegerOf(v));
    }
}

// Add, subtract, multiply or divide (any other code) in binary64.
inline double DoubleOperation(double a, double b, int operation)
{
    switch (operation) {
    case opAdd: return a + b;
    case opSubtract: return a - b;
    case opMultiply: return a * b;
    // Floating-point division does not throw: 1 / 0 gives an infinity and 0 / 0 a NaN.
    default: return a / b;
    }
}

// Binary64 has 53 significant bits, so integers up to 2^53 = 9007199254740992 in size are exact,
// while 2^53 + 1 would be rounded. Types ranked below vtLongword are too small to need the check.
inline bool ExactInDouble(const TValue &v)
{
    if (IsRealType(v.ValueType) || v.ValueType < vtLongword)
        return true;
    const int64_t i = IntegerOf(v);
    return i >= -(int64_t(1) << 53) && i <= (int64_t(1) << 53);
}

} // namespace

const TValue DefaultValue = MakeDefaultValue();

int64_t RoundToInt64(long double x)
{
    // Uses the current rounding mode, by default to nearest with ties to even: 2.5 gives 2 and 3.5
    // gives 4.
    const long double r = std::nearbyint(x);
    // Written as a negated test so that a NaN, which fails both comparisons, ends here too. The
    // upper bound is exclusive because 2^63 itself does not fit; casting such a value would be
    // undefined.
    if (!(r >= -0x1p63L && r < 0x1p63L))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

int64_t RoundedIntegerOf(const TValue &v)
{
    if (IsRealType(v.ValueType))
        return RoundToInt64(RealOf(v));
    return IntegerOf(v);
}

// Makes one MakeLiveValue overload per C++ type, so the type of the pointer picks the tag. The
// result refers to the variable and holds no copy, so the variable must outlive it.
#define FORMULA_LIVE(Type, Tag, Field)                                                             \
    TLiveValue MakeLiveValue(Type *p)                                                              \
    {                                                                                              \
        TLiveValue r;                                                                              \
        r.ValueType = Tag;                                                                         \
        r.Field = p;                                                                               \
        return r;                                                                                  \
    }
FORMULA_LIVE(uint8_t, vtByte, Unsigned8)
FORMULA_LIVE(int8_t, vtShortint, Signed8)
FORMULA_LIVE(uint16_t, vtWord, Unsigned16)
FORMULA_LIVE(int16_t, vtSmallint, Signed16)
FORMULA_LIVE(uint32_t, vtLongword, Unsigned32)
FORMULA_LIVE(int32_t, vtInteger, Signed32)
FORMULA_LIVE(int64_t, vtInt64, Signed64)
FORMULA_LIVE(float, vtSingle, Float32)
FORMULA_LIVE(double, vtDouble, Float64)
#undef FORMULA_LIVE

TValue ConvertValue(const TValue &value, TValueType target)
{
    // A bad target gives an unknown value, whereas a bad source gives a zero of the target type,
    // so with a valid target the caller still gets the type it asked for.
    if (!IsValidType(target))
        return ZeroValue(vtUnknown);
    const TValueType source = value.ValueType;
    if (!IsValidType(source))
        return ZeroValue(target);
    if (source == target) {
        uint64_t data;
        // Passes on all eight bytes, not just those the type uses, such as the sign bytes that
        // TryTextToValue puts into small integers.
        std::memcpy(&data, value.ByteArray, 8);
        return ValueFromWords(target, data);
    }
    if (IsIntegerType(target))
        return MakeIntegerValue(target, RoundedIntegerOf(value));
    if (IsIntegerType(source)) {
        const int64_t i = IntegerOf(value);
        // Goes from the integer to float in one step; a detour through double could round twice
        // and end on a neighbouring value.
        return target == vtSingle ? MakeValue(static_cast<float>(i)) : MakeValue(static_cast<double>(i));
    }
    if (target == vtDouble)
        return MakeValue(static_cast<double>(value.Float32));
    return MakeValue(static_cast<float>(value.Float64));
}

TValue OperateValues(const TValue &left, const TValue &right, int operation)
{
    const TValueType lt = left.ValueType;
    const TValueType rt = right.ValueType;
    // The common case of a binary64 operand and one exact in binary64: computed as below.
    if ((lt == vtDouble || rt == vtDouble) && operation >= 0 && operation <= 4 && operation != opIntDivide &&
        IsValidType(lt) && IsValidType(rt) && ExactInDouble(left) && ExactInDouble(right))
        return MakeValue(DoubleOperation(DoubleOf(left), DoubleOf(right), operation));
    if (!IsValidType(lt) || operation < 0 || operation > 4)
        return DefaultValue;
    if (!IsValidType(rt)) {
        // With a valid left and an invalid right operand the result is a zero and no exception,
        // for integer division too.
        if (operation == opIntDivide)
            return ZeroValue(IsShortIntegerType(lt) ? vtInteger : vtInt64);
        return lt == vtDouble ? ZeroValue(vtDouble) : DefaultValue;
    }

    if (operation == opIntDivide) {
        // Real operands are rounded before the division: 7.6 by 2 becomes 8 / 2 = 4, and a divisor
        // of 0.4 becomes 0 and throws.
        const int64_t a = RoundedIntegerOf(left);
        const int64_t b = RoundedIntegerOf(right);
        if (b == 0)
            throw EDivByZero(QStringLiteral("Division by zero"));
        // The quotient of the minimum by -1 wraps like the other integer operations.
        const int64_t q = (b == -1) ? static_cast<int64_t>(0 - static_cast<uint64_t>(a)) : a / b;
        // The left operand alone decides the width of the quotient.
        return MakeIntegerValue(IsShortIntegerType(lt) ? vtInteger : vtInt64, q);
    }

    // The first matching rule wins: a Double operand gives Double; a Single operand or a true
    // division gives Single, so Byte 7 / Byte 2 is the Single 3.5. Of the integer products, Byte
    // by Byte is an Integer and Word by Byte an Int64.
    TValueType resultType;
    if (lt == vtDouble || rt == vtDouble)
        resultType = vtDouble;
    else if (lt == vtSingle || rt == vtSingle || operation == opDivide)
        resultType = vtSingle;
    else if (operation == opMultiply)
        resultType = (lt <= vtShortint && rt <= vtShortint) ? vtInteger : vtInt64;
    else
        resultType = (IsShortIntegerType(lt) && IsShortIntegerType(rt)) ? vtInteger : vtInt64;

    if (IsRealType(resultType)) {
        // Operands exact in binary64 are computed there: one rounding to binary64 and, for a
        // Single result, a second one that cannot change it. Larger integers go through
        // extended precision so that they enter exactly.
        if (ExactInDouble(left) && ExactInDouble(right)) {
            const double d = DoubleOperation(DoubleOf(left), DoubleOf(right), operation);
            return resultType == vtSingle ? MakeValue(static_cast<float>(d)) : MakeValue(d);
        }
        long double x;
        {
            const long double a = RealOf(left);
            const long double b = RealOf(right);
            switch (operation) {
            case opAdd: x = a + b; break;
            case opSubtract: x = a - b; break;
            case opMultiply: x = a * b; break;
            default: x = a / b; break;
            }
        }
        return resultType == vtSingle ? MakeValue(static_cast<float>(x)) : MakeValue(static_cast<double>(x));
    }

    // Computed unsigned because overflow of signed integers is undefined, while unsigned
    // arithmetic wraps: the largest Int64 plus 1 becomes the smallest.
    const uint64_t a = static_cast<uint64_t>(IntegerOf(left));
    const uint64_t b = static_cast<uint64_t>(IntegerOf(right));
    uint64_t x;
    switch (operation) {
    case opAdd: x = a + b; break;
    case opSubtract: x = a - b; break;
    // Only multiplication is left here: integer division has returned above, and true division has
    // a real result type.
    default: x = a * b; break;
    }
    return MakeIntegerValue(resultType, static_cast<int64_t>(x));
}

// Integers below 64 bits get a wider signed type so that the result fits: Byte 200 gives Smallint
// -200, and Shortint -128 gives Smallint 128. An Int64 has no wider type, so its minimum stays
// itself. A Single comes back as a Double.
TValue NegateValue(const TValue &value)
{
    const int64_t i = IntegerOf(value);
    switch (value.ValueType) {
    case vtByte:
    case vtShortint: return MakeIntegerValue(vtSmallint, -i);
    case vtWord:
    case vtSmallint: return MakeIntegerValue(vtInteger, -i);
    case vtLongword:
    case vtInteger:
    case vtInt64: return MakeIntegerValue(vtInt64, static_cast<int64_t>(0 - static_cast<uint64_t>(i)));
    case vtSingle: return MakeValue(static_cast<double>(-value.Float32));
    case vtDouble: return MakeValue(-value.Float64);
    default: return DefaultValue;
    }
}

// The result type can depend on the sign: Shortint 5 stays a Shortint, while Shortint -128 becomes
// Smallint 128. The minimum of Int64 has no positive counterpart and stays negative.
TValue AbsValue(const TValue &value)
{
    const int64_t i = IntegerOf(value);
    switch (value.ValueType) {
    case vtByte:
    case vtWord:
    case vtLongword: return value;
    case vtShortint: return i < 0 ? MakeIntegerValue(vtSmallint, -i) : value;
    case vtSmallint: return i < 0 ? MakeIntegerValue(vtInteger, -i) : value;
    case vtInteger:
    case vtInt64:
        return i < 0 ? MakeIntegerValue(vtInt64, static_cast<int64_t>(0 - static_cast<uint64_t>(i)))
                     : value;
    case vtSingle: return MakeValue(static_cast<double>(std::fabs(value.Float32)));
    case vtDouble: return MakeValue(std::fabs(value.Float64));
    default: return DefaultValue;
    }
}

// Unsigned and unknown types are never negative; a negative zero and a NaN also give false, as
// neither compares below 0.
bool IsNegativeValue(const TValue &value)
{
    switch (value.ValueType) {
    case vtShortint:
    case vtSmallint:
    case vtInteger:
    case vtInt64: return IntegerOf(value) < 0;
    case vtSingle: return value.Float32 < 0;
    case vtDouble: return value.Float64 < 0;
    default: return false;
    }
}

// Picks the smallest type that holds the number, unsigned for positive numbers and signed for zero
// and below: 100 is a Byte, 0 a Shortint, 256 a Word, -129 a Smallint and 4294967296 an Int64.
TValueType IntegerValueType(int64_t v)
{
    if (v > 0) {
        if (v <= 255)
            return vtByte;
        if (v <= 65535)
            return vtWord;
        if (v <= 4294967295LL)
            return vtLongword;
        return vtInt64;
    }
    if (v >= -128)
        return vtShortint;
    if (v >= -32768)
        return vtSmallint;
    if (v >= -2147483648LL)
        return vtInteger;
    return vtInt64;
}

// The next type with room for the whole range of t. Unsigned types stay unsigned up to Longword,
// which goes to Int64; Int64 and Double have nothing wider and return themselves.
TValueType WiderValueType(TValueType t)
{
    switch (t) {
    case vtByte: return vtWord;
    case vtShortint: return vtSmallint;
    case vtWord: return vtLongword;
    case vtSmallint: return vtInteger;
    case vtLongword:
    case vtInteger: return vtInt64;
    case vtSingle: return vtDouble;
    default: return t;
    }
}

bool FitsValueType(TValueType source, TValueType target)
{
    if (!IsValidType(source) || !IsValidType(target))
        return false;
    // An unsigned type does not fit the signed type of its own size, so apart from itself the
    // target must rank at least as high as the wider type: Byte fits Word but not Shortint. This
    // depends on the order of the enumeration.
    if (IsUnsignedType(source))
        return target == source || target >= WiderValueType(source);
    return target >= source;
}

// Accepts leading blanks, a sign and the hexadecimal prefixes $, 0x and x. A trailing blank or any
// other character makes it fail, and value is then left untouched.
bool TryTextToInt64(const QString &text, int64_t &value)
{
    const int n = text.size();
    int i = 0;
    while (i < n && IsBlank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text.at(i) == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    } else if (i < n && (text.at(i) == u'x' || text.at(i) == u'X')) {
        base = 16;
        ++i;
    }
    // Catches empty text, a lone sign and a prefix with no digits after it, such as "$" or "0x".
    if (i >= n)
        return false;
    // The negative side reaches one further than the positive: -9223372036854775808 is valid,
    // +9223372036854775808 is not.
    const uint64_t limit = negative ? (uint64_t(1) << 63) : (uint64_t(1) << 63) - 1;
    uint64_t acc = 0;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return false;
        // Tested before multiplying, so acc cannot overflow. For positive decimals, acc =
        // 922337203685477580 still accepts the digit 7, but with 8 the right side drops to
        // 922337203685477579 and the text is refused.
        if (acc > (limit - d) / base)
            return false;
        acc = acc * base + d;
    }
    // The unsigned subtraction also handles a magnitude of 2^63, which could not be negated as an
    // int64_t.
    value = negative ? static_cast<int64_t>(0 - acc) : static_cast<int64_t>(acc);
    return true;
}

bool TryTextToReal(const QString &text, double &value, QChar decimalSeparator)
{
    int b = 0;
    int e = text.size();
    while (b < e && IsBlank(text.at(b)))
        ++b;
    while (e > b && IsBlank(text.at(e - 1)))
        --e;
    if (b >= e || e - b > 400)
        return false;
    // The number is checked and copied into plain ASCII with '.' as its separator, because
    // from_chars knows no other one and ignores the locale.
    std::string ascii;
    ascii.reserve(e - b);
    int i = b;
    if (text.at(i) == u'-' || text.at(i) == u'+')
        ascii += static_cast<char>(text.at(i++).unicode());
    int digits = 0;
    while (i < e && text.at(i) >= u'0' && text.at(i) <= u'9') {
        ascii += static_cast<char>(text.at(i++).unicode());
        ++digits;
    }
    if (i < e && text.at(i) == decimalSeparator) {
        ascii += '.';
        ++i;
        while (i < e && text.at(i) >= u'0' && text.at(i) <= u'9') {
            ascii += static_cast<char>(text.at(i++).unicode());
            ++digits;
        }
    }
    // One digit on either side of the separator is enough: "5." and ".5" pass, a separator alone
    // does not.
    if (digits == 0)
        return false;
    if (i < e && (text.at(i) == u'e' || text.at(i) == u'E')) {
        ascii += 'e';
        ++i;
        if (i < e && (text.at(i) == u'-' || text.at(i) == u'+'))
            ascii += static_cast<char>(text.at(i++).unicode());
        int expDigits = 0;
        while (i < e && text.at(i) >= u'0' && text.at(i) <= u'9') {
            ascii += static_cast<char>(text.at(i++).unicode());
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    // The whole text has to be used up, so "1.5x" is no number.
    if (i != e)
        return false;
    const char *first = ascii.data();
    // from_chars takes a minus sign but no plus sign.
    if (*first == '+')
        ++first;
    double v = 0;
    // When the number is out of range, from_chars leaves v unchanged, so the branch below has to
    // supply the result itself.
    const auto res = std::from_chars(first, ascii.data() + ascii.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Beyond the range: an infinity, or a zero for numbers too small.
        const bool negative = ascii.front() == '-';
        const size_t ePos = ascii.find('e');
        const bool tiny = ePos != std::string::npos && ascii[ePos + 1] == '-';
        v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        if (negative)
            v = -v;
    } else if (res.ec != std::errc()) {
        return false;
    }
    value = v;
    return true;
}

bool TryTextToValue(const QString &text, TValue &value, QChar decimalSeparator)
{
    int64_t i;
    // Integers go first so that they get the smallest fitting type: "300" becomes a Word and "1.5"
    // a Double. Digits too large for 64 bits, such as "99999999999999999999", fall through and
    // become a Double, and so does "12 " with its trailing blank.
    if (TryTextToInt64(text, i)) {
        value = MakeIntegerValue(IntegerValueType(i), i);
        // Keep the sign bytes of the 64-bit number, as a parse into 64 bits leaves them.
        value.Signed64 = i;
        return true;
    }
    double d;
    if (TryTextToReal(text, d, decimalSeparator)) {
        value = MakeValue(d);
        return true;
    }
    return false;
}

TValue TextToValue(const QString &text, QChar decimalSeparator)
{
    TValue v = ZeroValue(vtUnknown);
    // The result can be ignored because v is written only on success; after a failure it still has
    // the type vtUnknown.
    TryTextToValue(text, v, decimalSeparator);
    return v;
}

QString RealToText(long double value, QChar decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Handles negative zero as well, which would otherwise be printed with a minus sign.
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    // One digit before the point and 14 after it make 15 significant digits, a number that a
    // double can carry without showing noise in the last places.
    std::snprintf(buf, sizeof buf, "%.14Le", value);
    // buf: [-]d.dddddddddddddde[+-]XX
    const char *p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    std::string digits;
    while (*p && *p != 'e') {
        if (*p != '.')
            digits += *p;
        ++p;
    }
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // Trailing zeros go, but one digit has to stay because the code below reads digits[0].
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    QString out;
    if (negative)
        out += u'-';
    const int k = static_cast<int>(digits.size());
    // Plain notation serves exponents from -5 to 14; outside that range the E form follows, so
    // 1e14 prints as 100000000000000 and 1e15 as 1E15.
    if (exponent + 1 <= 15 && exponent >= -5) {
        if (exponent >= 0) {
            // Puts back zeros that were stripped before the separator: 1200 has the digits "12"
            // and exponent 3, so two zeros are added. For 1234.5 the digits "12345" leave a "5" to
            // go behind the separator.
            for (int i = 0; i <= exponent; ++i)
                out += QLatin1Char(i < k ? digits[i] : '0');
            if (k > exponent + 1) {
                out += decimalSeparator;
                out += QLatin1String(digits.data() + exponent + 1, k - exponent - 1);
            }
        } else {
            out += u'0';
            out += decimalSeparator;
            // The first digit stands at place -exponent after the separator: 0.00012 has exponent
            // -4 and gets three zeros before "12".
            for (int i = 0; i < -exponent - 1; ++i)
                out += u'0';
            out += QLatin1String(digits.data(), k);
        }
    } else {
        // One digit, then the rest if there is any: 1.5e20 gives 1.5E20 with a point as separator,
        // and 2e-7 gives 2E-7.
        out += QLatin1Char(digits[0]);
        if (k > 1) {
            out += decimalSeparator;
            out += QLatin1String(digits.data() + 1, k - 1);
        }
        out += u'E';
        if (exponent < 0)
            out += u'-';
        out += QString::number(std::abs(exponent));
    }
    return out;
}

QString ValueToText(const TValue &value, QChar decimalSeparator)
{
    if (IsIntegerType(value.ValueType))
        return QString::number(IntegerOf(value));
    if (IsRealType(value.ValueType))
        return RealToText(RealOf(value), decimalSeparator);
    return QString();
}

// Reads the variable at the time of the call, so later changes show up in later reads. Integers
// are widened to 64 bits and a Single to Double, so callers meet fewer types than the variable can
// have.
TValue ReadLiveValue(const TLiveValue &live)
{
    if (live.Pointer == nullptr)
        return ZeroValue(vtUnknown);
    switch (live.ValueType) {
    case vtByte: return MakeValue(static_cast<int64_t>(*live.Unsigned8));
    case vtShortint: return MakeValue(static_cast<int64_t>(*live.Signed8));
    case vtWord: return MakeValue(static_cast<int64_t>(*live.Unsigned16));
    case vtSmallint: return MakeValue(static_cast<int64_t>(*live.Signed16));
    case vtLongword: return MakeValue(static_cast<int64_t>(*live.Unsigned32));
    case vtInteger: return MakeValue(static_cast<int64_t>(*live.Signed32));
    case vtInt64: return MakeValue(*live.Signed64);
    case vtSingle: return MakeValue(static_cast<double>(*live.Float32));
    case vtDouble: return MakeValue(*live.Float64);
    default: return ZeroValue(vtUnknown);
    }
}

bool WriteLiveValue(const TLiveValue &live, const TValue &value)
{
    if (!IsValidType(live.ValueType) || live.Pointer == nullptr)
        return false;
    // Converts to the variable's own type first, so the write below touches just the bytes that
    // belong to it. Writing 2.7 to a Byte variable stores 3.
    const TValue v = ConvertValue(value, live.ValueType);
    switch (live.ValueType) {
    case vtByte: *live.Unsigned8 = v.Unsigned8; break;
    case vtShortint: *live.Signed8 = v.Signed8; break;
    case vtWord: *live.Unsigned16 = v.Unsigned16; break;
    case vtSmallint: *live.Signed16 = v.Signed16; break;
    case vtLongword: *live.Unsigned32 = v.Unsigned32; break;
    case vtInteger: *live.Signed32 = v.Signed32; break;
    case vtInt64: *live.Signed64 = v.Signed64; break;
    case vtSingle: *live.Float32 = v.Float32; break;
    case vtDouble: *live.Float64 = v.Float64; break;
    default: return false;
    }
    return true;
}

// Returns the index of the new element, so the first value added to an empty array gets 0.
int AddValue(TValueArray &array, const TValue &value)
{
    array.push_back(value);
    return static_cast<int>(array.size()) - 1;
}

} // namespace formula
