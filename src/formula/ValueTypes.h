#pragma once
// Typed numbers of the formula language: the nine value types, conversions between them,
// the five arithmetic operations and the text form of a value.
#include <QString>
#include <cstdint>
#include <cstring>
#include <vector>

namespace formula {

enum TValueType : uint8_t {
    vtUnknown,
    vtByte,
    vtShortint,
    vtWord,
    vtSmallint,
    vtLongword,
    vtInteger,
    vtInt64,
    vtSingle,
    vtDouble
};

// 16 bytes: the type byte, seven bytes of no meaning, the little-endian data area.
struct TValue
{
    TValueType ValueType;
    uint8_t Reserved[7];
    union {
        uint8_t Unsigned8;
        int8_t Signed8;
        uint16_t Unsigned16;
        int16_t Signed16;
        uint32_t Unsigned32;
        int32_t Signed32;
        int64_t Signed64;
        float Float32;
        double Float64;
        uint8_t ByteArray[8];
        uint16_t WordRec[4];
        uint32_t LongRec[2];
        uint64_t Int64Rec;
    };
};
static_assert(sizeof(TValue) == 16, "TValue is stored as 16 bytes in scripts");

using PValue = TValue *;
using TValueArray = std::vector<TValue>;

// Binding of a host variable; the pointer's target type follows ValueType.
struct TLiveValue
{
    TValueType ValueType;
    union {
        void *Pointer;
        uint8_t *Unsigned8;
        int8_t *Signed8;
        uint16_t *Unsigned16;
        int16_t *Signed16;
        uint32_t *Unsigned32;
        int32_t *Signed32;
        int64_t *Signed64;
        float *Float32;
        double *Float64;
    };
};

// Operation codes of OperateValues.
enum : int { opAdd = 0, opSubtract = 1, opMultiply = 2, opIntDivide = 3, opDivide = 4 };

extern const TValue DefaultValue;

inline bool IsIntegerType(TValueType t) { return t >= vtByte && t <= vtInt64; }
inline bool IsRealType(TValueType t) { return t == vtSingle || t == vtDouble; }
inline bool IsShortIntegerType(TValueType t) { return t >= vtByte && t <= vtSmallint; }
inline bool IsUnsignedType(TValueType t) { return t == vtByte || t == vtWord || t == vtLongword; }

// The integer of an integer value, sign- or zero-extended; 0 for other types.
inline int64_t IntegerOf(const TValue &v)
{
    switch (v.ValueType) {
    case vtByte: return v.Unsigned8;
    case vtShortint: return v.Signed8;
    case vtWord: return v.Unsigned16;
    case vtSmallint: return v.Signed16;
    case vtLongword: return v.Unsigned32;
    case vtInteger: return v.Signed32;
    case vtInt64: return v.Signed64;
    default: return 0;
    }
}

// Any numeric value as an extended-precision real (integers exactly).
inline long double RealOf(const TValue &v)
{
    switch (v.ValueType) {
    case vtSingle: return v.Float32;
    case vtDouble: return v.Float64;
    default: return static_cast<long double>(IntegerOf(v));
    }
}

// Nearest 64-bit integer, halves to even; NaN and values outside the range give the minimum.
int64_t RoundToInt64(long double x);
// Integer value or real rounded as above.
int64_t RoundedIntegerOf(const TValue &v);

// A value from its two 8-byte halves: the type byte (other bytes zero) and the data area.
// Built from two words so that the value travels in two registers.
inline TValue ValueFromWords(uint64_t TypeWord, uint64_t Data)
{
    TValue r;
    std::memcpy(&r, &TypeWord, 8);
    std::memcpy(reinterpret_cast<char *>(&r) + 8, &Data, 8);
    return r;
}

// An integer held in the data area with the given integer type (cut to its width).
inline TValue MakeIntegerValue(TValueType type, int64_t v)
{
    uint64_t data;
    switch (type) {
    case vtByte: data = static_cast<uint8_t>(v); break;
    case vtShortint: data = static_cast<uint8_t>(static_cast<int8_t>(v)); break;
    case vtWord: data = static_cast<uint16_t>(v); break;
    case vtSmallint: data = static_cast<uint16_t>(static_cast<int16_t>(v)); break;
    case vtLongword:
    case vtInteger: data = static_cast<uint32_t>(v); break;
    case vtInt64: data = static_cast<uint64_t>(v); break;
    default: data = 0; break;
    }
    return ValueFromWords(type, data);
}

inline TValue MakeValue(uint8_t v) { return ValueFromWords(vtByte, v); }
inline TValue MakeValue(int8_t v) { return ValueFromWords(vtShortint, static_cast<uint8_t>(v)); }
inline TValue MakeValue(uint16_t v) { return ValueFromWords(vtWord, v); }
inline TValue MakeValue(int16_t v) { return ValueFromWords(vtSmallint, static_cast<uint16_t>(v)); }
inline TValue MakeValue(uint32_t v) { return ValueFromWords(vtLongword, v); }
inline TValue MakeValue(int32_t v) { return ValueFromWords(vtInteger, static_cast<uint32_t>(v)); }
inline TValue MakeValue(int64_t v) { return ValueFromWords(vtInt64, static_cast<uint64_t>(v)); }
inline TValue MakeValue(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return ValueFromWords(vtSingle, bits);
}
inline TValue MakeValue(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return ValueFromWords(vtDouble, bits);
}

TLiveValue MakeLiveValue(uint8_t *p);
TLiveValue MakeLiveValue(int8_t *p);
TLiveValue MakeLiveValue(uint16_t *p);
TLiveValue MakeLiveValue(int16_t *p);
TLiveValue MakeLiveValue(uint32_t *p);
TLiveValue MakeLiveValue(int32_t *p);
TLiveValue MakeLiveValue(int64_t *p);
TLiveValue MakeLiveValue(float *p);
TLiveValue MakeLiveValue(double *p);

TValue ConvertValue(const TValue &value, TValueType target);
TValue OperateValues(const TValue &left, const TValue &right, int operation);
TValue NegateValue(const TValue &value);
TValue AbsValue(const TValue &value);
bool IsNegativeValue(const TValue &value);
TValueType IntegerValueType(int64_t v);
TValueType WiderValueType(TValueType t);
bool FitsValueType(TValueType source, TValueType target);

// Text to number: integers (decimal, or hexadecimal after "$", "0x", "x") get the smallest type,
// other numbers with the given decimal separator and an optional exponent give a vtDouble.
TValue TextToValue(const QString &text, QChar decimalSeparator = u'.');
bool TryTextToValue(const QString &text, TValue &value, QChar decimalSeparator = u'.');
// Reads a real (blanks around it allowed) the way TextToValue does; false when it is none.
bool TryTextToReal(const QString &text, double &value, QChar decimalSeparator = u'.');
// Reads a signed 64-bit integer (leading blanks, sign, decimal or hexadecimal digits).
bool TryTextToInt64(const QString &text, int64_t &value);
QString ValueToText(const TValue &value, QChar decimalSeparator = u'.');
// A real written with 15 significant digits: "INF", "-INF", "NAN" for the special values.
QString RealToText(long double value, QChar decimalSeparator = u'.');

// The typed readings of a value source: Self answers AsValue(Key) (a formula text, an entry
// index); each reading converts that value with ConvertValue. AsExtended reads a double,
// AsBoolean a nonzero byte, AsPointer an integer.
template <class Self> class TValueReadings
{
public:
    template <class Key> uint8_t AsByte(const Key &K) { return Read(K, vtByte).Unsigned8; }
    template <class Key> int8_t AsShortint(const Key &K) { return Read(K, vtShortint).Signed8; }
    template <class Key> uint16_t AsWord(const Key &K) { return Read(K, vtWord).Unsigned16; }
    template <class Key> int16_t AsSmallint(const Key &K) { return Read(K, vtSmallint).Signed16; }
    template <class Key> uint32_t AsLongword(const Key &K) { return Read(K, vtLongword).Unsigned32; }
    template <class Key> int32_t AsInteger(const Key &K) { return Read(K, vtInteger).Signed32; }
    template <class Key> int64_t AsInt64(const Key &K) { return Read(K, vtInt64).Signed64; }
    template <class Key> float AsSingle(const Key &K) { return Read(K, vtSingle).Float32; }
    template <class Key> double AsDouble(const Key &K) { return Read(K, vtDouble).Float64; }
    template <class Key> long double AsExtended(const Key &K) { return AsDouble(K); }
    template <class Key> bool AsBoolean(const Key &K) { return AsByte(K) != 0; }
    template <class Key> intptr_t AsPointer(const Key &K) { return AsInteger(K); }

private:
    template <class Key> TValue Read(const Key &K, TValueType Type)
    {
        return ConvertValue(static_cast<Self *>(this)->AsValue(K), Type);
    }
};

TValue ReadLiveValue(const TLiveValue &live);
bool WriteLiveValue(const TLiveValue &live, const TValue &value);
int AddValue(TValueArray &array, const TValue &value);

} // namespace formula
