#pragma once
// Records of the formula parser: the compiled script layout, function and type entries, their
// tables, parameters, locks and the parser's error class.
#include "formula/Exception.h"
#include "formula/MemoryUtils.h"
#include "formula/ValueTypes.h"

#include <QHash>
#include <QString>
#include <array>
#include <memory>
#include <vector>

namespace formula {

class TFlexibleList;

FORMULA_ERROR_CLASS(EParserError, Exception)

// Names and texts held in records are cut to this many characters.
constexpr int32_t MaxNameLength = 1023;
QString CutName(const QString &Name);

// ---------------------------------------------------------------------------------------------
// Script layout (all integers 32-bit little-endian, offsets from the script's first byte)

struct TScriptHeader
{
    TValue Value;
    int32_t ScriptSize;
    int32_t ScriptCount;
    int32_t HeaderSize;
    int32_t Reserved;
};
static_assert(sizeof(TScriptHeader) == 32, "script header is 32 bytes");

struct TScriptTerm
{
    int32_t Size;
    int32_t Operation;
    uint8_t Typed;
    uint8_t Reserved[3];
    int32_t TypeHandle;
};
static_assert(sizeof(TScriptTerm) == 16, "term header is 16 bytes");

enum : int32_t { scNumber = 0, scFunction = 1, scString = 2, scScript = 3, scParameters = 4 };

constexpr int32_t ScriptHeaderSize = 32;
constexpr int32_t TermHeaderSize = 16;
constexpr int32_t NumberItemSize = 20;
constexpr int32_t FunctionItemSize = 8;
constexpr int32_t PureNumberTermSize = TermHeaderSize + NumberItemSize;         // 36
constexpr int32_t PureNumberScriptSize = ScriptHeaderSize + PureNumberTermSize; // 68

// Offsets of the header fields.
enum : int32_t { shValue = 0, shScriptSize = 16, shScriptCount = 20, shHeaderSize = 24 };
// Offsets of the term header fields.
enum : int32_t { stSize = 0, stOperation = 4, stTyped = 8, stTypeHandle = 12 };

using TScriptArray = std::vector<TByteDynArray>;

enum TScriptType : uint8_t { stSubscript, stScript };

// ---------------------------------------------------------------------------------------------
// Types and functions

struct TType
{
    int32_t *Handle = nullptr;
    TValueType ValueType = vtUnknown;
    QString Name;
};

struct TTypeData
{
    std::vector<TType> TArray;
    TIntegerDynArray TOrder;
    std::unique_ptr<TFlexibleList> NameList;
    bool Prepared = false;

    TTypeData();
    ~TTypeData();
};

enum TFunctionKind : uint8_t { fkHandle, fkMethod };
enum TMethodType : uint8_t {
    mtEmpty,
    mtParameterless,
    mtSingleParameter,
    mtDoubleParameter,
    mtParameterArray,
    mtVariable
};
enum TParameterKind : uint8_t { pkValue, pkReference };
enum TVariableType : uint8_t { vtValue, vtLiveValue };

struct TFunctionParameter
{
    TParameterKind Kind = pkValue;
    bool LParameter = false;
    bool RParameter = false;
    int32_t Count = 0;
};

// One parameter handed to a function: a value or a text with the type handle of its term.
// A by-reference parameter points at its unevaluated item and term instead.
struct TParameter
{
    int32_t TypeHandle = -1;
    TValue Value = DefaultValue;
    QString Text;
    uint8_t *Item = nullptr;
    const uint8_t *Term = nullptr;
};
using TParameterArray = std::vector<TParameter>;

struct TFunction;

// Code of a method; Self is the object the method runs on.
using TParameterlessMethod = TValue (*)(void *Self, const TFunction *AFunction, const TType *AType);
using TSingleParameterMethod = TValue (*)(void *Self, const TFunction *AFunction, const TType *AType,
                                          const TValue &Value);
using TDoubleParameterMethod = TValue (*)(void *Self, const TFunction *AFunction, const TType *AType,
                                          const TValue &LValue, const TValue &RValue);
using TParameterArrayMethod = TValue (*)(void *Self, const TFunction *AFunction, const TType *AType,
                                         const TParameterArray &ParameterArray);

union TMethodCode {
    void *Raw;
    TParameterlessMethod AMethod;
    TSingleParameterMethod BMethod;
    TDoubleParameterMethod CMethod;
    TParameterArrayMethod DMethod;
};

struct TFunctionVariable
{
    TVariableType VariableType = vtValue;
    int32_t Handle = -1;
    PValue AVariable = nullptr;
    TLiveValue BVariable{};
};

struct TFunctionMethod
{
    TFunctionParameter Parameter;
    TMethodType MethodType = mtEmpty;
    TFunctionVariable Variable;
    TMethodCode Code{nullptr};
    void *Data = nullptr;
};

struct TFunction
{
    int32_t *Handle = nullptr;
    TValueType ReturnType = vtUnknown;
    TFunctionKind Kind = fkHandle;
    QString Name;
    TFunctionMethod Method;
    bool Optimizable = false;
    bool Whole = false;

    bool NeedsLeft() const { return Method.Parameter.LParameter; }
    bool NeedsRight() const { return Method.Parameter.RParameter; }
    bool TakesList() const { return Method.Parameter.Count > 0; }
};

// Entries are held by pointer so that an entry stays in place while others are added or removed
// (a running script may do both); an entry's index is its handle.
struct TFunctionData
{
    std::vector<std::unique_ptr<TFunction>> FArray;
    TIntegerDynArray FOrder;
    std::unique_ptr<TFlexibleList> NameList;
    bool Prepared = false;
    // Ranks in FOrder of the entries by the case-folded first character of their names.
    QHash<char16_t, TIntegerDynArray> FirstCharOrder;
    // The same for the ASCII characters, looked up directly; null where no name begins so.
    std::array<const TIntegerDynArray *, 128> AsciiFirstCharOrder{};

    // The ranks of the names that may begin with C; null when none does.
    const TIntegerDynArray *FirstCharRanks(QChar C) const
    {
        if (C.unicode() < 128)
            return AsciiFirstCharOrder[C.unicode()];
        const auto it = FirstCharOrder.constFind(C.toCaseFolded().unicode());
        return it == FirstCharOrder.constEnd() ? nullptr : &it.value();
    }

    TFunctionData();
    ~TFunctionData();
};

// Binds a member function of C as the code of a method.
template <auto M> struct MethodThunk;
template <class C, TValue (C::*M)(const TFunction *, const TType *)> struct MethodThunk<M>
{
    using Class = C;
    static TValue Call(void *s, const TFunction *f, const TType *t) { return (static_cast<C *>(s)->*M)(f, t); }
};
template <class C, TValue (C::*M)(const TFunction *, const TType *, const TValue &)> struct MethodThunk<M>
{
    using Class = C;
    static TValue Call(void *s, const TFunction *f, const TType *t, const TValue &v)
    {
        return (static_cast<C *>(s)->*M)(f, t, v);
    }
};
template <class C, TValue (C::*M)(const TFunction *, const TType *, const TValue &, const TValue &)>
struct MethodThunk<M>
{
    using Class = C;
    static TValue Call(void *s, const TFunction *f, const TType *t, const TValue &l, const TValue &r)
    {
        return (static_cast<C *>(s)->*M)(f, t, l, r);
    }
};
template <class C, TValue (C::*M)(const TFunction *, const TType *, const TParameterArray &)>
struct MethodThunk<M>
{
    using Class = C;
    static TValue Call(void *s, const TFunction *f, const TType *t, const TParameterArray &p)
    {
        return (static_cast<C *>(s)->*M)(f, t, p);
    }
};

// ---------------------------------------------------------------------------------------------
// Compile-time records

struct TNumber
{
    TValue Value = DefaultValue;
    bool Valid = false;
    bool TypeFlag = false;
};

enum TBracketType : uint8_t { btLeft, btRight };
using TBracket = std::array<QChar, 2>;

struct TLock
{
    int32_t StartIndex;
    int32_t EndIndex;
};
using TLockArray = std::vector<TLock>;

struct TFunctionFlag
{
    int32_t Index;
    const TFunction *AFunction;
};
using TFunctionFlagArray = std::vector<TFunctionFlag>;

struct TVariable
{
    QString Name;
    PValue Variable = nullptr;
};
using TVariableArray = std::vector<TVariable>;

struct TVariableData
{
    QString Name;
    bool Optimizable = false;
    bool Whole = false;
    TValueType ReturnType = vtUnknown;
};

enum TCommonItemType : uint8_t { itUnknown, itNumber, itScript };

struct TCommonItem
{
    TCommonItemType ItemType = itUnknown;
    TValue Value = DefaultValue;
    TByteDynArray Script;
};

// ---------------------------------------------------------------------------------------------
// Constant tables

// "()" expression bracket, "[]" parameter bracket, "{}" internal reference bracket.
extern const TBracket Brackets[3];
extern const QString SignOperators[2];
extern const QString Separators[2];
constexpr QChar QuoteChar = u'"';

inline bool IsBlankChar(QChar c) { return c == u'\n' || c == u'\r' || c == u' '; }
bool IsDelimiterChar(QChar c);

// The two operator tables: 0 cuts a formula into terms ("-", "+"), 1 a parameter list (",", ";").
TFunctionData &OperatorTable(int Index);

} // namespace formula
