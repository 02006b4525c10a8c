/*
 * Implements the built-in functions of the formula language: variables, loops, conditions,
 * arithmetic, bit operations, comparison and text conversion. Functions with a parameter array
 * check its count and types first and raise EParserError when they do not fit. Loop bodies,
 * conditions and If branches are evaluated through ParameterValue or BooleanParameter at the
 * moment they are needed, so order and repetition matter there. Variables made by formulas live in
 * FContainer, and the parser refers to that same storage. ParseMethod goes through the parser's
 * TParseManager and can come back here nested.
 */
#include "formula/ParseMethod.h"

#include "formula/NumberUtils.h"
#include "formula/ParseManager.h"
#include "formula/TextList.h"

#include <QElapsedTimer>
#include <cmath>
#include <mutex>

namespace formula {

// ---------------------------------------------------------------------------------------------
// Argument helpers

int32_t CheckParameterCount(const TFunction *AFunction, const TParameterArray &ParameterArray, int32_t N,
                            TCountMode Mode)
{
    const int32_t count = static_cast<int32_t>(ParameterArray.size());
    const auto name = [AFunction] { return AFunction ? AFunction->Name : QString(); };
    // cmExactly belongs to both tests: with N 2, a count of 1 fails here and 3 fails below. A null
    // function leaves the name in the message empty.
    if ((Mode == cmAtLeast || Mode == cmExactly) && count < N)
        throw EParserError(FormatText(QStringLiteral("Not enough parameters for function \"%s\""), {name()}));
    if ((Mode == cmAtMost || Mode == cmExactly) && count > N)
        throw EParserError(FormatText(QStringLiteral("Too much parameters for function \"%s\""), {name()}));
    return count;
}

int32_t CheckParameterRange(const TFunction *AFunction, const TParameterArray &ParameterArray, int32_t Min,
                            int32_t Max)
{
    CheckParameterCount(AFunction, ParameterArray, Min, cmAtLeast);
    return CheckParameterCount(AFunction, ParameterArray, Max, cmAtMost);
}

void CheckParameterType(const TCustomParser *Parser, const TFunction *AFunction, int32_t Index, bool TextRequired,
                        int32_t TypeHandle)
{
    const int32_t stringHandle = Parser->StringHandle();
    // Passes when the wish for text and the string type agree, both yes or both no, so any type
    // but the string type will do for a number.
    if (TextRequired == (TypeHandle == stringHandle))
        return;
    const TType *type = Parser->GetTypeByHandle(TypeHandle);
    const TType *stringType = Parser->GetTypeByHandle(stringHandle);
    const QString typeName = type ? type->Name : QString();
    const QString stringName = stringType ? stringType->Name : QStringLiteral("String");
    const QString name = AFunction ? AFunction->Name : QString();
    if (TextRequired)
        throw EParserError(
            FormatText(QStringLiteral("%s type found, but %s type expected for the %s function parameter with index %d"),
                       {typeName, stringName, name, Index + 1}));
    throw EParserError(FormatText(QStringLiteral("%s type is not applicable for the %s function parameter with index %d"),
                                  {typeName, name, Index + 1}));
}

void CheckParameterTypes(const TCustomParser *Parser, const TFunction *AFunction,
                         const TParameterArray &ParameterArray, bool TextRequired)
{
    for (size_t i = 0; i < ParameterArray.size(); ++i)
        CheckParameterType(Parser, AFunction, static_cast<int32_t>(i), TextRequired, ParameterArray[i].TypeHandle);
}

void ParametersToDoubles(const TParameterArray &ParameterArray, int32_t First, int32_t Last,
                         std::vector<double> &Values)
{
    // Old contents are dropped. Last is inclusive and cut to the array, so First 1 and Last 9 with
    // three parameters give two values; First must not be negative.
    Values.clear();
    for (int32_t i = First; i <= Last && i < static_cast<int32_t>(ParameterArray.size()); ++i)
        Values.push_back(ConvertValue(ParameterArray[i].Value, vtDouble).Float64);
}

void ParametersToIntegers(const TParameterArray &ParameterArray, int32_t First, int32_t Last,
                          std::vector<int32_t> &Values)
{
    Values.clear();
    for (int32_t i = First; i <= Last && i < static_cast<int32_t>(ParameterArray.size()); ++i)
        Values.push_back(ConvertValue(ParameterArray[i].Value, vtInteger).Signed32);
}

int64_t Factorial(int16_t N)
{
    // Unsigned, so that an overflow wraps instead of being undefined: 20! is the last result that
    // fits in 64 signed bits. N below 2, negative ones included, gives 1.
    uint64_t r = 1;
    for (int32_t i = 2; i <= N; ++i)
        r *= static_cast<uint64_t>(i);
    return static_cast<int64_t>(r);
}

// ---------------------------------------------------------------------------------------------
// TVariableContainer

TVariableContainer::TVariableContainer() : FList(std::make_unique<TFlexibleList>()) {}

TVariableContainer::~TVariableContainer()
{
    Clear();
}

bool TVariableContainer::IndexOfVariable(const QString &Name, int32_t &Index) const
{
    Index = IndexOfValueName(FList->List(), Name);
    return Index >= 0;
}

PValue TVariableContainer::Variable(const QString &Name) const
{
    int32_t i;
    return IndexOfVariable(Name, i) ? static_cast<PValue>(FList->List().GetObject(i)) : nullptr;
}

void TVariableContainer::SetVariable(const QString &Name, PValue Value)
{
    int32_t i;
    // The container takes over Value. Storing the pointer it already holds must not delete it,
    // hence the comparison.
    if (IndexOfVariable(Name, i)) {
        TStrings &list = FList->List();
        if (list.GetObject(i) != Value)
            delete static_cast<PValue>(list.GetObject(i));
        list.PutObject(i, Value);
    } else {
        FList->List().AddObject(TrimText(Name), Value);
    }
}

bool TVariableContainer::Delete(const QString &Name)
{
    int32_t i;
    if (!IndexOfVariable(Name, i))
        return false;
    delete static_cast<PValue>(FList->List().GetObject(i));
    FList->List().Delete(i);
    return true;
}

void TVariableContainer::Clear()
{
    TStrings &list = FList->List();
    for (int32_t i = 0; i < list.Count(); ++i)
        delete static_cast<PValue>(list.GetObject(i));
    list.Clear();
}

// ---------------------------------------------------------------------------------------------
// TMethod

namespace {

// Shared by all parsers of the process. It is recursive because a text being parsed may call Parse
// again on the same thread, which a plain mutex does not allow.
std::recursive_mutex &ParseLock()
{
    static std::recursive_mutex lock;
    return lock;
}

bool Truthful(const TValue &v)
{
    // The low byte decides: 256 is false and 257 true.
    return (ConvertValue(v, vtInteger).Unsigned32 & 0xFFu) != 0;
}

bool IsVariableEntry(const TFunction *f)
{
    return f && f->Kind == fkMethod && f->Method.MethodType == mtVariable;
}

TValue VariableValue(const TFunction *f)
{
    if (f->Method.Variable.VariableType == vtLiveValue)
        return ReadLiveValue(f->Method.Variable.BVariable);
    return f->Method.Variable.AVariable ? *f->Method.Variable.AVariable : DefaultValue;
}

// Counts the passes of one loop against the parser's limits.
class LoopGuard
{
public:
    // The limits are read once, so a change made by the loop's own body takes effect in the next
    // loop; 0 or less turns a limit off.
    LoopGuard(const TCustomParser *parser, const TFunction *f)
        : fName(f ? f->Name : QString()), fLimit(parser->LoopLimit()), fTimeLimit(parser->LoopTimeLimit())
    {
        fTimer.start();
    }

    void Pass()
    {
        // Called before the body: with a limit of 3, three passes run and the fourth raises. The
        // time is looked at here alone, so a single long pass is not cut short.
        ++fPasses;
        if (fLimit > 0 && fPasses > fLimit)
            throw EParserError(FormatText(QStringLiteral("Function \"%s\" exceeded the limit of %d passes"),
                                          {fName, static_cast<qlonglong>(fLimit)}));
        if (fTimeLimit > 0 && fTimer.elapsed() > fTimeLimit)
            throw EParserError(FormatText(QStringLiteral("Function \"%s\" exceeded the time limit of %d ms"),
                                          {fName, static_cast<qlonglong>(fTimeLimit)}));
    }

private:
    QString fName;
    int64_t fLimit;
    int64_t fTimeLimit;
    int64_t fPasses = 0;
    QElapsedTimer fTimer;
};

// Adds one evaluated by-reference parameter to a running sum.
void AddTo(TValue &sum, TCustomParser *parser, const TParameter &p)
{
    const TParameter v = ParameterValue(parser, p);
    sum = OperateValues(sum, v.Value, opAdd);
}

} // namespace

TMethod::TMethod(TCustomParser *AParser) : TCustomMethod(AParser), FContainer(std::make_unique<TVariableContainer>())
{
}

TMethod::~TMethod() = default;

TValue TMethod::Truth(bool Value) const
{
    // The parser chooses the numbers for true and false, so a result need not be 1 or 0.
    return MakeIntegerValue(vtInteger, Value ? FParser->TrueValue() : FParser->FalseValue());
}

QString TMethod::NameParameter(const TParameter &Parameter) const
{
    const TParameter p = ParameterValue(FParser, Parameter);
    if (p.TypeHandle != FParser->StringHandle())
        return QString();
    return TrimText(p.Text);
}

bool TMethod::StoreVariable(TFunction *Entry, const TValue &Value) const
{
    if (!IsVariableEntry(Entry))
        return false;
    if (Entry->Method.Variable.VariableType == vtLiveValue)
        return WriteLiveValue(Entry->Method.Variable.BVariable, Value);
    if (!Entry->Method.Variable.AVariable)
        return false;
    *Entry->Method.Variable.AVariable = Value;
    return true;
}

TValue TMethod::VoidMethod(F, T)
{
    return DefaultValue;
}

TValue TMethod::NewMethod(F f, T, P p)
{
    CheckParameterRange(f, p, 2, 3);
    CheckParameterType(FParser, f, 0, true, p[0].TypeHandle);
    for (size_t i = 1; i < p.size(); ++i)
        CheckParameterType(FParser, f, static_cast<int32_t>(i), false, p[i].TypeHandle);
    const QString name = NameParameter(p[0]);
    if (name.isEmpty() || FParser->FindFunction(name))
        return Truth(false);
    const TParameter v = ParameterValue(FParser, p[1]);
    FParser->BeginUpdate();
    struct EndUpdate
    {
        TCustomParser *parser;
        ~EndUpdate() { parser->EndUpdate(); }
    } endUpdate{FParser};
    // On the heap, because AddVariable is given this very object and the variable outlives the
    // call. Until it is registered the unique_ptr frees it, whether the parser refuses the name or
    // something raises.
    auto value = std::make_unique<TValue>(v.Value);
    const bool optimizable = BooleanParameter(FParser, p, 2, false);
    const TType *type = FParser->GetTypeByHandle(v.TypeHandle);
    bool added = false;
    try {
        added = FParser->AddVariable(name, *value, optimizable, true, type ? type->ValueType : vtUnknown);
    } catch (const EValidatorError &) {
        added = false; // the parser refuses the name
    }
    if (!added)
        return Truth(false);
    // Only an accepted value changes hands; the container owns it from now on.
    FContainer->SetVariable(name, value.release());
    return Truth(true);
}

TValue TMethod::DeleteMethod(F f, T, P p)
{
    CheckParameterCount(f, p, 1, cmExactly);
    CheckParameterType(FParser, f, 0, true, p[0].TypeHandle);
    const QString name = NameParameter(p[0]);
    // Only variables made by "New" are removed; constants and host variables stay.
    const PValue held = FContainer->Variable(name);
    TFunction *entry = FParser->FindFunction(name);
    // The entry must use the very value held here, as the name may meanwhile belong to a variable
    // the host registered.
    if (!held || !IsVariableEntry(entry) || entry->Method.Variable.VariableType != vtValue ||
        entry->Method.Variable.AVariable != held)
        return Truth(false);
    // The parser lets go first; freeing the value before would leave its entry pointing to
    // released memory.
    FParser->DeleteVariable(*held);
    FContainer->Delete(name);
    return Truth(true);
}

TValue TMethod::FindMethod(F f, T, P p)
{
    CheckParameterCount(f, p, 1, cmExactly);
    CheckParameterType(FParser, f, 0, true, p[0].TypeHandle);
    return Truth(IsVariableEntry(FParser->FindFunction(NameParameter(p[0]))));
}

TValue TMethod::GetMethod(F f, T, P p)
{
    CheckParameterCount(f, p, 1, cmExactly);
    CheckParameterType(FParser, f, 0, true, p[0].TypeHandle);
    const TFunction *entry = FParser->FindFunction(NameParameter(p[0]));
    // An unknown name gives DefaultValue and no error.
    return IsVariableEntry(entry) ? VariableValue(entry) : DefaultValue;
}

TValue TMethod::SetMethod(F f, T, P p)
{
    CheckParameterCount(f, p, 2, cmExactly);
    CheckParameterType(FParser, f, 0, true, p[0].TypeHandle);
    CheckParameterType(FParser, f, 1, false, p[1].TypeHandle);
    const QString name = NameParameter(p[0]);
    // Constants keep the value they were made with.
    if (!IsVariableEntry(FParser->FindFunction(name)) || FParser->FindConstant(name))
        return Truth(false);
    const TValue v = ParameterValue(FParser, p[1]).Value;
    // Looked up again, as evaluating the value may have removed or replaced the variable; a
    // missing entry makes StoreVariable answer false.
    return Truth(StoreVariable(FParser->FindFunction(name), v));
}

TValue TMethod::ScriptMethod(F f, T, P p)
{
    CheckParameterCount(f, p, 1, cmAtLeast);
    CheckParameterTypes(FParser, f, p, false);
    // The parameters run from left to right, and the answer is the sum of their values rather than
    // the last one.
    TValue sum = DefaultValue;
    for (const TParameter &e : p)
        AddTo(sum, FParser, e);
    return sum;
}

TValue TMethod::ForMethod(F f, T, P p)
{
    // The parameters are the variable's name, its start, the condition and the body. There is no
    // step: something in the body or the condition has to make the condition false, or nothing but
    // the loop limits ends the loop.
    CheckParameterCount(f, p, 4, cmExactly);
    CheckParameterType(FParser, f, 0, true, p[0].TypeHandle);
    for (int32_t i = 1; i < 4; ++i)
        CheckParameterType(FParser, f, i, false, p[i].TypeHandle);
    LoopGuard guard(FParser, f);
    const QString name = NameParameter(p[0]);
    const TParameter start = ParameterValue(FParser, p[1]);

    // A temporary variable lives for the loop only, also when the loop fails.
    struct Temporary
    {
        TCustomParser *parser;
        std::unique_ptr<TValue> value;
        bool added = false;
        ~Temporary()
        {
            // The destructor body runs before the member is freed, so the parser drops the
            // variable while its storage still exists.
            if (added)
                parser->DeleteVariable(*value);
        }
    } temporary{FParser, nullptr};

    TFunction *entry = name.isEmpty() ? nullptr : FParser->FindFunction(name);
    // An existing variable is reused and keeps its last value after the loop; an unknown name gets
    // a temporary one. For a constant or an ordinary function neither branch applies and the loop
    // runs without storing the start.
    if (IsVariableEntry(entry) && !FParser->FindConstant(name)) {
        StoreVariable(entry, start.Value);
    } else if (!entry && !name.isEmpty()) {
        temporary.value = std::make_unique<TValue>(start.Value);
        const TType *type = FParser->GetTypeByHandle(start.TypeHandle);
        temporary.added =
            FParser->AddVariable(name, *temporary.value, true, true, type ? type->ValueType : vtUnknown);
    }
    TValue sum = DefaultValue;
    // The condition is evaluated anew before each pass, so the body may never run; the result is
    // then DefaultValue, otherwise the sum of the body's values.
    while (BooleanParameter(FParser, p, 2, false)) {
        guard.Pass();
        AddTo(sum, FParser, p[3]);
    }
    return sum;
}

TValue TMethod::RepeatMethod(F f, T, P p)
{
    CheckParameterCount(f, p, 2, cmExactly);
    CheckParameterTypes(FParser, f, p, false);
    LoopGuard guard(FParser, f);
    TValue sum = DefaultValue;
    // The body comes first and runs at least once; the condition ends the loop when it turns true,
    // the opposite of WhileMethod.
    do {
        guard.Pass();
        AddTo(sum, FParser, p[0]);
    } while (!BooleanParameter(FParser, p, 1, false));
    return sum;
}

TValue TMethod::WhileMethod(F f, T, P p)
{
    CheckParameterCount(f, p, 2, cmExactly);
    CheckParameterTypes(FParser, f, p, false);
    LoopGuard guard(FParser, f);
    TValue sum = DefaultValue;
    // Parameter 0 is the condition and 1 the body, the reverse of RepeatMethod.
    while (BooleanParameter(FParser, p, 0, false)) {
        guard.Pass();
        AddTo(sum, FParser, p[1]);
    }
    return sum;
}

TValue TMethod::MultiplyMethod(F, T, V l, V r)
{
    return OperateValues(l, r, opMultiply);
}

TValue TMethod::DivideMethod(F, T, V l, V r)
{
    // Two integers are divided in double precision.
    if (IsIntegerType(l.ValueType) && IsIntegerType(r.ValueType))
        return OperateValues(ConvertValue(l, vtDouble), r, opDivide);
    return OperateValues(l, r, opDivide);
}

TValue TMethod::Step(V v, int delta) const
{
    const int64_t i = IntegerOf(v);
    // Small types answer in a wider one, so the step cannot overflow: Byte 255 goes up to Smallint
    // 256 and Byte 0 down to -1.
    switch (v.ValueType) {
    case vtByte:
    case vtShortint: return MakeIntegerValue(vtSmallint, i + delta);
    case vtWord:
    case vtSmallint: return MakeIntegerValue(vtInteger, i + delta);
    // Wraps within 32 bits although the result is an Int64: 4294967295 plus 1 gives 0, and 0 minus
    // 1 gives 4294967295.
    case vtLongword: return MakeIntegerValue(vtInt64, static_cast<uint32_t>(static_cast<uint32_t>(i) + delta));
    case vtInteger:
        // Added as unsigned because signed overflow is undefined: 2147483647 plus 1 gives
        // -2147483648.
        return MakeIntegerValue(vtInt64, static_cast<int32_t>(static_cast<uint32_t>(i) + static_cast<uint32_t>(delta)));
    case vtInt64:
    case vtSingle:
    case vtDouble:
        return MakeIntegerValue(vtInt64, static_cast<int64_t>(static_cast<uint64_t>(RoundedIntegerOf(v)) +
                                                              static_cast<uint64_t>(static_cast<int64_t>(delta))));
    default: return DefaultValue;
    }
}

TValue TMethod::SuccMethod(F, T, V v)
{
    return Step(v, 1);
}

TValue TMethod::PredMethod(F, T, V v)
{
    return Step(v, -1);
}

TValue TMethod::NotMethod(F, T, V v)
{
    switch (v.ValueType) {
    // The bits flip within the operand's own width, and the result is widened afterwards: Byte 5
    // gives 250, Shortint 5 gives -6.
    case vtByte: return MakeIntegerValue(vtSmallint, v.Unsigned8 ^ 0xFF);
    case vtShortint: return MakeIntegerValue(vtSmallint, static_cast<int8_t>(~v.Signed8));
    case vtWord: return MakeIntegerValue(vtInteger, v.Unsigned16 ^ 0xFFFF);
    case vtSmallint: return MakeIntegerValue(vtInteger, static_cast<int16_t>(~v.Signed16));
    case vtLongword: return MakeIntegerValue(vtInt64, static_cast<uint32_t>(~v.Unsigned32));
    case vtInteger: return MakeIntegerValue(vtInt64, static_cast<int32_t>(~v.Signed32));
    case vtInt64:
    case vtSingle:
    case vtDouble: return MakeIntegerValue(vtInt64, ~RoundedIntegerOf(v));
    default: return DefaultValue;
    }
}

TValue TMethod::Bitwise(V l, V r, int kind) const
{
    // kind is 0 for and, 1 for or, 2 for exclusive or, 3 for shift left, others for shift right.
    // The range test relies on the order of TValueType; a type outside it gives DefaultValue.
    if (l.ValueType < vtByte || l.ValueType > vtDouble || r.ValueType < vtByte || r.ValueType > vtDouble)
        return DefaultValue;
    TValueType type;
    // This is the type of the result; the work itself is done on integers. A Double operand
    // outranks a Single, and both outrank integers.
    if (l.ValueType == vtDouble || r.ValueType == vtDouble)
        type = vtDouble;
    else if (l.ValueType == vtSingle || r.ValueType == vtSingle)
        type = vtSingle;
    else if (IsShortIntegerType(l.ValueType) && IsShortIntegerType(r.ValueType))
        type = vtInteger;
    else
        type = vtInt64;
    const int64_t a = RoundedIntegerOf(l);
    const int64_t b = RoundedIntegerOf(r);
    int64_t x;
    switch (kind) {
    case 0: x = a & b; break;
    case 1: x = a | b; break;
    case 2: x = a ^ b; break;
    default: {
        const bool left = kind == 3;
        if (IsRealType(l.ValueType) || type == vtInt64) {
            // The mask keeps the shift defined, so a count of 64 shifts by 0. The unsigned operand
            // fills a right shift with zeros.
            const unsigned count = static_cast<unsigned>(b) & 63u;
            const uint64_t u = static_cast<uint64_t>(a);
            x = static_cast<int64_t>(left ? u << count : u >> count);
        } else {
            // Works on the low 32 bits with a count of 0 to 31: -8 shifted right by 1 gives
            // 2147483644, and a count of 33 acts as 1.
            const unsigned count = static_cast<unsigned>(b) & 31u;
            const uint32_t u = static_cast<uint32_t>(a);
            x = static_cast<int32_t>(left ? u << count : u >> count);
        }
        break;
    }
    }
    switch (type) {
    case vtInteger: return MakeIntegerValue(vtInteger, x);
    case vtInt64: return MakeIntegerValue(vtInt64, x);
    // A Single holds 24 significant bits, so larger integers can lose their low ones: 16777217
    // becomes 16777216.
    case vtSingle: return MakeValue(static_cast<float>(x));
    default: return MakeValue(static_cast<double>(x));
    }
}

TValue TMethod::AndMethod(F, T, V l, V r) { return Bitwise(l, r, 0); }
TValue TMethod::OrMethod(F, T, V l, V r) { return Bitwise(l, r, 1); }
TValue TMethod::XorMethod(F, T, V l, V r) { return Bitwise(l, r, 2); }
TValue TMethod::ShlMethod(F, T, V l, V r) { return Bitwise(l, r, 3); }
TValue TMethod::ShrMethod(F, T, V l, V r) { return Bitwise(l, r, 4); }

TValue TMethod::SameValueMethod(F f, T, P p)
{
    CheckParameterRange(f, p, 2, 3);
    CheckParameterTypes(FParser, f, p, false);
    const double a = ConvertValue(p[0].Value, vtDouble).Float64;
    const double b = ConvertValue(p[1].Value, vtDouble).Float64;
    const double eps = p.size() > 2 ? ConvertValue(p[2].Value, vtDouble).Float64 : 0.0;
    return Truth(EpsilonSameValue(a, b, eps));
}

TValue TMethod::IsZeroMethod(F f, T, P p)
{
    CheckParameterRange(f, p, 1, 2);
    CheckParameterTypes(FParser, f, p, false);
    const double a = ConvertValue(p[0].Value, vtDouble).Float64;
    double eps = p.size() > 1 ? ConvertValue(p[1].Value, vtDouble).Float64 : 0.0;
    // A tolerance of 0 is treated like a missing one, so 1E-13 counts as zero even then.
    if (eps == 0)
        eps = 1E-12;
    return Truth(std::fabs(a) <= eps);
}

TValue TMethod::IfMethod(F f, T, P p)
{
    CheckParameterRange(f, p, 2, 3);
    CheckParameterTypes(FParser, f, p, false);
    // Just the chosen branch is evaluated; the other has no effects. Without a third parameter a
    // false condition gives DefaultValue.
    if (BooleanParameter(FParser, p, 0, false))
        return ParameterValue(FParser, p[1]).Value;
    if (p.size() > 2)
        return ParameterValue(FParser, p[2]).Value;
    return DefaultValue;
}

TValue TMethod::IfThenMethod(F f, T, P p)
{
    CheckParameterCount(f, p, 3, cmExactly);
    CheckParameterTypes(FParser, f, p, false);
    // All three values are taken as they arrived, without the late evaluation of IfMethod.
    return Truthful(p[0].Value) ? p[1].Value : p[2].Value;
}

TValue TMethod::EnsureRangeMethod(F f, T, P p)
{
    CheckParameterCount(f, p, 3, cmExactly);
    CheckParameterTypes(FParser, f, p, false);
    if (IsRealType(p[0].Value.ValueType) || IsRealType(p[1].Value.ValueType)) {
        const double v = ConvertValue(p[0].Value, vtDouble).Float64;
        const double lo = ConvertValue(p[1].Value, vtDouble).Float64;
        const double hi = ConvertValue(p[2].Value, vtDouble).Float64;
        // The lower bound is tested first, which shows when the bounds are crossed: with 10 and 1,
        // a value of 5 gives 10 and 20 gives 1. NaN passes through unchanged.
        return MakeValue(v < lo ? lo : (v > hi ? hi : v));
    }
    const int64_t v = ConvertValue(p[0].Value, vtInt64).Signed64;
    const int64_t lo = ConvertValue(p[1].Value, vtInt64).Signed64;
    const int64_t hi = ConvertValue(p[2].Value, vtInt64).Signed64;
    return MakeValue(v < lo ? lo : (v > hi ? hi : v));
}

TValue TMethod::TextToNumber(F f, P p, bool Real, bool WithDefault) const
{
    CheckParameterCount(f, p, WithDefault ? 2 : 1, cmExactly);
    CheckParameterType(FParser, f, 0, true, p[0].TypeHandle);
    if (WithDefault)
        CheckParameterType(FParser, f, 1, false, p[1].TypeHandle);
    const QString &text = p[0].Text;
    if (Real) {
        double v;
        if (TryTextToReal(text, v, FParser->DecimalSeparator()))
            return MakeValue(v);
        if (WithDefault)
            return ConvertValue(p[1].Value, vtDouble);
        throw EConvertError(FormatText(QStringLiteral("'%s' is not a valid floating point value"), {text}));
    }
    int64_t v;
    // The result is an Int64 however small the number, and the default is brought to the same
    // type.
    if (TryTextToInt64(text, v))
        return MakeValue(v);
    if (WithDefault)
        return ConvertValue(p[1].Value, vtInt64);
    throw EConvertError(FormatText(QStringLiteral("'%s' is not a valid integer value"), {text}));
}

TValue TMethod::StrToIntMethod(F f, T, P p) { return TextToNumber(f, p, false, false); }
TValue TMethod::StrToIntDefMethod(F f, T, P p) { return TextToNumber(f, p, false, true); }
TValue TMethod::StrToFloatMethod(F f, T, P p) { return TextToNumber(f, p, true, false); }
TValue TMethod::StrToFloatDefMethod(F f, T, P p) { return TextToNumber(f, p, true, true); }

TValue TMethod::ParseMethod(F f, T, P p)
{
    // Held until the value is there: the optimization setting below belongs to the shared manager,
    // and another thread could change it before AsValue compiles.
    std::lock_guard<std::recursive_mutex> lock(ParseLock());
    CheckParameterRange(f, p, 1, 2);
    CheckParameterType(FParser, f, 0, true, p[0].TypeHandle);
    if (p.size() > 1)
        CheckParameterType(FParser, f, 1, false, p[1].TypeHandle);
    // The cast is unchecked, so this function needs a parser that is a TParser.
    TParseManager *manager = static_cast<TParser *>(FParser)->ParseManager();
    // Exactly the parser's true value turns optimization on; another nonzero number does not. It
    // counts for texts compiled from now on, while an entry already compiled stays as it is.
    manager->SetOptimization(p.size() > 1 && ConvertValue(p[1].Value, vtInteger).Signed32 == FParser->TrueValue());
    return manager->AsValue(UndoubleQuotes(p[0].Text, f->Name, FParser->Bracket()));
}

TValue TMethod::TrueMethod(F, T)
{
    return Truth(true);
}

TValue TMethod::FalseMethod(F, T)
{
    return Truth(false);
}

TValue TMethod::Compare(V l, V r, int kind) const
{
    // kind is 0 to 5 for equal, not equal, greater, less, greater or equal, less or equal.
    // Operands outside the numeric types give a plain 0, not the parser's false value.
    if (l.ValueType < vtByte || l.ValueType > vtDouble || r.ValueType < vtByte || r.ValueType > vtDouble)
        return MakeIntegerValue(vtInteger, 0);
    bool result;
    if (IsIntegerType(l.ValueType) && IsIntegerType(r.ValueType)) {
        // Two integers are compared exactly in 64 bits; one real operand is enough to send both
        // through the Epsilon functions below.
        const int64_t a = IntegerOf(l);
        const int64_t b = IntegerOf(r);
        switch (kind) {
        case 0: result = a == b; break;
        case 1: result = a != b; break;
        case 2: result = a > b; break;
        case 3: result = a < b; break;
        case 4: result = a >= b; break;
        default: result = a <= b; break;
        }
    } else {
        const long double a = RealOf(l);
        const long double b = RealOf(r);
        switch (kind) {
        case 0: result = EpsilonSameValue(a, b, 0); break;
        case 1: result = !EpsilonSameValue(a, b, 0); break;
        case 2: result = EpsilonGreater(a, b, 0); break;
        case 3: result = EpsilonLess(a, b, 0); break;
        case 4: result = EpsilonGreaterOrEqual(a, b, 0); break;
        default: result = EpsilonLessOrEqual(a, b, 0); break;
        }
    }
    return Truth(result);
}

TValue TMethod::EqualMethod(F, T, V l, V r) { return Compare(l, r, 0); }
TValue TMethod::NotEqualMethod(F, T, V l, V r) { return Compare(l, r, 1); }
TValue TMethod::GreaterThanMethod(F, T, V l, V r) { return Compare(l, r, 2); }
TValue TMethod::LessThanMethod(F, T, V l, V r) { return Compare(l, r, 3); }
TValue TMethod::GreaterThanOrEqualMethod(F, T, V l, V r) { return Compare(l, r, 4); }
TValue TMethod::LessThanOrEqualMethod(F, T, V l, V r) { return Compare(l, r, 5); }

TValue TMethod::GetEpsilonMethod(F, T)
{
    return MakeValue(static_cast<double>(GetEpsilon()));
}

TValue TMethod::SetEpsilonMethod(F f, T, P p)
{
    CheckParameterCount(f, p, 1, cmExactly);
    CheckParameterTypes(FParser, f, p, false);
    // No parser is passed, so the new tolerance is not confined to the parser running this
    // formula.
    SetEpsilon(ConvertValue(p[0].Value, vtDouble).Float64);
    return Truth(true);
}

TValue TMethod::SetDecimalSeparatorMethod(F f, T, P p)
{
    CheckParameterCount(f, p, 1, cmExactly);
    CheckParameterTypes(FParser, f, p, true);
    // Text of any length but one UTF-16 unit is refused with false, and the separator stays.
    if (p[0].Text.size() != 1)
        return Truth(false);
    // The parser's own separator; the program's number format stays as it is.
    FParser->SetDecimalSeparator(p[0].Text.at(0));
    return Truth(true);
}

} // namespace formula
