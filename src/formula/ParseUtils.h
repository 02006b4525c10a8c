#pragma once
// Building and walking compiled scripts, the function and type tables, record fillers and the
// text helpers the compiler scans formulas with.
#include "formula/ParseTypes.h"

#include <QVariant>
#include <cstring>
#include <functional>
#include <limits>

namespace formula {

class TStrings;

// ---------------------------------------------------------------------------------------------
// Raw access to script bytes

inline int32_t GetInt(const uint8_t *p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void SetInt(uint8_t *p, int32_t v) { std::memcpy(p, &v, 4); }
inline TValue GetValue(const uint8_t *p)
{
    TValue v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void SetValue(uint8_t *p, const TValue &v) { std::memcpy(p, &v, sizeof v); }
inline int32_t ScriptSizeOf(const uint8_t *s) { return GetInt(s + shScriptSize); }
inline int32_t ScriptCountOf(const uint8_t *s) { return GetInt(s + shScriptCount); }
inline int32_t HeaderSizeOf(const uint8_t *s) { return GetInt(s + shHeaderSize); }

[[noreturn]] void ScriptError();

// Size of the item at Item (code included); raises "Script error" for an unknown code and for an
// item (its size fields included) that does not fit in the Room bytes from Item on.
inline int32_t ItemSize(const uint8_t *Item, int32_t Room = std::numeric_limits<int32_t>::max())
{
    int64_t size = -1;
    if (Room >= 4) {
        switch (GetInt(Item)) {
        case scNumber: size = NumberItemSize; break;
        case scFunction: size = FunctionItemSize; break;
        case scString:
            if (Room >= 8 && GetInt(Item + 4) >= 0)
                size = 8 + static_cast<int64_t>(GetInt(Item + 4));
            break;
        case scScript:
        case scParameters:
            if (Room >= 4 + ScriptHeaderSize && ScriptSizeOf(Item + 4) >= ScriptHeaderSize)
                size = 4 + static_cast<int64_t>(ScriptSizeOf(Item + 4));
            break;
        default: break;
        }
    }
    if (size < 0 || size > Room)
        ScriptError();
    return static_cast<int32_t>(size);
}

// Calls OnTerm(Term, Position, TermEnd) for every term of a script with Position at the term's
// first item; OnTerm must leave Position at TermEnd. Bounds are checked ("Script error").
template <class OnTerm> void ForEachTerm(uint8_t *Script, OnTerm &&onTerm)
{
    const int32_t size = ScriptSizeOf(Script);
    int32_t position = HeaderSizeOf(Script);
    if (position < 32)
        ScriptError();
    while (position < size) {
        uint8_t *term = Script + position;
        const int32_t termEnd = position + GetInt(term);
        if (termEnd < position + 16 || termEnd > size)
            ScriptError();
        position += 16;
        onTerm(term, position, termEnd);
        if (position != termEnd)
            ScriptError();
    }
}

// Called for every item of every term; must advance Position past what it handled.
using TWalkCallback = bool (*)(int32_t &Position, uint8_t *Script, void *Context, uint8_t *Item,
                               uint8_t *Term);
void WalkScript(uint8_t *Script, TWalkCallback Callback, void *Context);

// ---------------------------------------------------------------------------------------------
// Script building

int32_t AppendInteger(TByteDynArray &Script, int32_t Value);
int32_t AppendValue(TByteDynArray &Script, const TValue &Value);
int32_t AppendBytes(TByteDynArray &Script, const void *Data, int32_t Count);
int32_t AppendBytes(TByteDynArray &Script, const uint8_t *NestedScript);
int32_t AppendBytes(TByteDynArray &Script, const QString &Text);
void InsertInteger(TByteDynArray &Script, int32_t Offset, int32_t Value);
int32_t AppendNumberItem(TByteDynArray &Script, const TValue &Value);
int32_t AppendFunctionItem(TByteDynArray &Script, int32_t Handle);
int32_t AppendStringItem(TByteDynArray &Script, const QString &Text);
// Code 3 or 4 followed by the nested script's bytes.
int32_t AppendScriptItem(TByteDynArray &Script, int32_t Code, const uint8_t *NestedScript);
int32_t AddScript(TScriptArray &Scripts, const TByteDynArray &Script);
void ClearScripts(TScriptArray &Scripts);

// Level 0: one pure-number term; level 1: a 32-byte header and that term. A negative value is
// stored as its absolute value in a subtracting term.
TByteDynArray MakeNumberScript(const TValue &Value, int Level = 1, bool Typed = false, int32_t TypeHandle = -1);
// One script from terms; with Fold every pure-number term is summed into Number and one number
// term holding the total is appended after the other terms.
TByteDynArray CombineTerms(const TScriptArray &Terms, TNumber *Number, bool Fold, const TTypeData *TypeData,
                           int32_t DefaultTypeHandle);
TValue TermNumber(const uint8_t *Script, int Level = 0);
bool IsNumberScript(const uint8_t *Script, int32_t Size, int Level = 1);
bool NumberScriptTyped(const uint8_t *Script);
void AccumulateNumber(TNumber &Number, const TValue &Value);
void AccumulateTerm(TNumber &Number, const uint8_t *Term);

class TParseHelper
{
public:
    virtual ~TParseHelper() = default;
    uint8_t *FindItem(uint8_t *Script, int32_t ACode, int32_t AFromIndex);
    void GetFunctionArray(uint8_t *Script, TIntegerDynArray &FArray);
    bool Optimizable(uint8_t *Script, const TFunctionData &Data);

protected:
    virtual bool FindItemCallback(uint8_t *Item, int32_t ACode, int32_t AFromIndex, int32_t &Counter,
                                  uint8_t *&Found);
    virtual void CollectFunctions(uint8_t *Item, TIntegerDynArray &FArray);
};

TParseHelper &ParseHelper();

// ---------------------------------------------------------------------------------------------
// Tables

int32_t AddFunctionEntry(TFunctionData &Data, const TFunction &AFunction);
int32_t AddTypeEntry(TTypeData &Data, const TType &AType);
void PrepareFunctionData(TFunctionData &Data);
void PrepareTypeData(TTypeData &Data, TValueType DefaultValueType, int32_t &DefaultTypeHandle);
bool OrderedFunction(TFunctionData &Data, int32_t N, TFunction *&AFunction);
bool OrderedType(TTypeData &Data, int32_t N, TType *&AType);
int32_t TypeOfValueType(const TTypeData &Data, TValueType ValueType, int32_t Default);
bool WidenTermType(uint8_t *Term, TValueType ValueType, const TTypeData &Data, int32_t Default);
const TType *TermType(const uint8_t *Term, const TTypeData &Data, int32_t Default);
int32_t AddParameter(TParameterArray &Parameters, int32_t TypeHandle, const TValue &Value);
int32_t AddParameter(TParameterArray &Parameters, int32_t TypeHandle, const QString &Text);
int32_t AddFunctionFlag(TFunctionFlagArray &Flags, int32_t Index, const TFunction *AFunction);
int32_t AddLock(TLockArray &Locks, int32_t StartIndex, int32_t EndIndex);
int32_t AddVariableEntry(TVariableArray &Variables, const QString &Name, PValue Variable);

// Record fillers.
TFunctionParameter MakeFunctionParameter(TParameterKind Kind, bool LParameter, bool RParameter, int32_t Count);
TFunction MakeFunction(const QString &Name, int32_t *Handle, TFunctionKind Kind, const TFunctionMethod &Method,
                       bool Optimizable, bool Whole, TValueType ReturnType);
TType MakeType(const QString &Name, int32_t *Handle, TValueType ValueType);
TFunctionMethod MakeEmptyMethod();
TFunctionMethod MakeParameterlessMethod(TParameterlessMethod Code, void *Data);
TFunctionMethod MakeSingleParameterMethod(TSingleParameterMethod Code, void *Data, bool LParameter, bool RParameter);
TFunctionMethod MakeDoubleParameterMethod(TDoubleParameterMethod Code, void *Data);
TFunctionMethod MakeArrayMethod(TParameterArrayMethod Code, void *Data, TParameterKind Kind, int32_t Count);
TFunctionMethod MakeVariableMethod(PValue Variable);
TFunctionMethod MakeVariableMethod(const TLiveValue &Variable);
TVariableData MakeVariableData(const QString &Name, bool Optimizable, bool Whole, TValueType ReturnType);
TCommonItem NumberItem(const TValue &Value);

void PointHandleToEntry(TFunction &AFunction);
void AttachVariableHandle(TFunction &AFunction, PValue Variable);
void DetachVariableHandle(TFunction &AFunction, int32_t *HandleVariable);
// Writes an entry's index into its handle variable (a variable entry's own handle field).
void SetEntryHandle(TFunction &AFunction, int32_t Index);

// ---------------------------------------------------------------------------------------------
// Text helpers (positions are 1-based)

// Removes characters up to the blank, as the platform's Trim does.
QString TrimText(const QString &Text);
// Mode 0 locks expression-bracket groups, mode 1 quoted texts.
TLockArray MakeLocks(const QString &Text, int Mode);
std::vector<uint8_t> MakeLockMask(const QString &Text, int Mode);
// The same, or an empty mask when the text has nothing to lock (no quote, no bracket).
std::vector<uint8_t> LockMaskIfAny(const QString &Text, int Mode);
bool IsLockedAt(const std::vector<uint8_t> &Mask, int32_t Position);
bool InLocks(const TLockArray &Locks, int32_t Position);
int32_t MatchingBracket(const QString &Text, int32_t Position, const TBracket &Bracket);
using TFunctionFilter = std::function<bool(const TFunction &)>;
bool FindFunctionNames(const QString &Text, int LockMode, TFunctionData &Data, const TFunctionFilter &Filter,
                       TFunctionFlagArray &Flags);
// Names, when given, receives for each piece the entry whose name begins it (null for a first
// piece that begins with none).
void SplitByFunctions(const QString &Text, TFunctionData &Data, TStringDynArray &Pieces,
                      std::vector<const TFunction *> *Names = nullptr);
bool IsWholeWord(const QString &Text, int32_t Position, int32_t Length);
QString WordAfter(const QString &Text, int32_t Position);
QString WordBefore(const QString &Text, int32_t Position);
QString Enclose(const QString &Text, const TBracket &Bracket);
bool IsEnclosed(const QString &Text, const TBracket &Bracket);
bool IsQuoted(const QString &Text);
QString Unquote(const QString &Text);
int32_t IndexOfValueName(const TStrings &List, const QString &Name);
using TTypeNameTest = std::function<bool(const QString &)>;
QString MakeNumberTemplate(const QString &Text, const QString &Placeholder, TValueArray &Values, TFunctionData &Data,
                           const TTypeNameTest &IsTypeName = {}, QChar DecimalSeparator = u'.');
// Writes the values into the number items (level 1: a whole script with its nested ones, level 0:
// the items of one term): each item gets the literal of its value (LiteralOf) and, when it is the
// first item of its term, the term's operation follows the value's sign. False when no value is
// left to write.
bool FillNumberTemplate(uint8_t *Target, int32_t &Counter, const TValueArray &Values, int Level);
// The number literal a template value was read from: its magnitude in the type a literal of that
// magnitude gets.
TValue LiteralOf(const TValue &Value);
QString UndoubleQuotes(const QString &Text, const QString &Name, const TBracket &Bracket);

// ---------------------------------------------------------------------------------------------
// Errors

EParserError CreateParserError(const QString &Message);
EParserError CreateParserTextError(const QString &Text, const QString &Format, const QVariantList &Args = {});

} // namespace formula
