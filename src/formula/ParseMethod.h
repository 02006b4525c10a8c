#pragma once
// The code behind the core built-in names, the store of script variables and the helpers with
// which a built-in checks and converts its arguments.
#include "formula/ParseTypes.h"

#include <memory>
#include <vector>

namespace formula {

class TCustomParser;
class TFlexibleList;

enum TCountMode : uint8_t { cmAtLeast, cmExactly, cmAtMost };

// Raise "Not enough parameters for function \"%s\"" / "Too much parameters for function \"%s\"".
int32_t CheckParameterCount(const TFunction *AFunction, const TParameterArray &ParameterArray, int32_t N,
                            TCountMode Mode);
int32_t CheckParameterRange(const TFunction *AFunction, const TParameterArray &ParameterArray, int32_t Min,
                            int32_t Max);
// Index is 0-based; messages count from 1.
void CheckParameterType(const TCustomParser *Parser, const TFunction *AFunction, int32_t Index, bool TextRequired,
                        int32_t TypeHandle);
void CheckParameterTypes(const TCustomParser *Parser, const TFunction *AFunction,
                         const TParameterArray &ParameterArray, bool TextRequired);
void ParametersToDoubles(const TParameterArray &ParameterArray, int32_t First, int32_t Last,
                         std::vector<double> &Values);
void ParametersToIntegers(const TParameterArray &ParameterArray, int32_t First, int32_t Last,
                          std::vector<int32_t> &Values);
// 1 x 2 x ... x N in wrapping 64-bit arithmetic; 1 for N <= 0.
int64_t Factorial(int16_t N);

class TCustomMethod
{
public:
    explicit TCustomMethod(TCustomParser *AParser) : FParser(AParser) {}
    virtual ~TCustomMethod() = default;
    TCustomParser *Parser() const { return FParser; }

protected:
    TCustomParser *FParser;
};

// Values of the variables made by "New": names with owned value pointers.
class TVariableContainer
{
public:
    TVariableContainer();
    virtual ~TVariableContainer();

    virtual bool IndexOfVariable(const QString &Name, int32_t &Index) const;
    virtual void SetVariable(const QString &Name, PValue Value);
    virtual bool Delete(const QString &Name);
    virtual void Clear();
    PValue Variable(const QString &Name) const;

private:
    std::unique_ptr<TFlexibleList> FList;
};

class TMethod : public TCustomMethod
{
public:
    explicit TMethod(TCustomParser *AParser);
    ~TMethod() override;

    TVariableContainer &Container() const { return *FContainer; }

    using P = const TParameterArray &;
    using F = const TFunction *;
    using T = const TType *;
    using V = const TValue &;

    virtual TValue VoidMethod(F, T);
    virtual TValue NewMethod(F, T, P);
    virtual TValue DeleteMethod(F, T, P);
    virtual TValue FindMethod(F, T, P);
    virtual TValue GetMethod(F, T, P);
    virtual TValue SetMethod(F, T, P);
    virtual TValue ScriptMethod(F, T, P);
    virtual TValue ForMethod(F, T, P);
    virtual TValue RepeatMethod(F, T, P);
    virtual TValue WhileMethod(F, T, P);
    virtual TValue MultiplyMethod(F, T, V, V);
    virtual TValue DivideMethod(F, T, V, V);
    virtual TValue SuccMethod(F, T, V);
    virtual TValue PredMethod(F, T, V);
    virtual TValue NotMethod(F, T, V);
    virtual TValue AndMethod(F, T, V, V);
    virtual TValue OrMethod(F, T, V, V);
    virtual TValue XorMethod(F, T, V, V);
    virtual TValue ShlMethod(F, T, V, V);
    virtual TValue ShrMethod(F, T, V, V);
    virtual TValue SameValueMethod(F, T, P);
    virtual TValue IsZeroMethod(F, T, P);
    virtual TValue IfMethod(F, T, P);
    virtual TValue IfThenMethod(F, T, P);
    virtual TValue EnsureRangeMethod(F, T, P);
    virtual TValue StrToIntMethod(F, T, P);
    virtual TValue StrToIntDefMethod(F, T, P);
    virtual TValue StrToFloatMethod(F, T, P);
    virtual TValue StrToFloatDefMethod(F, T, P);
    virtual TValue ParseMethod(F, T, P);
    virtual TValue TrueMethod(F, T);
    virtual TValue FalseMethod(F, T);
    virtual TValue EqualMethod(F, T, V, V);
    virtual TValue NotEqualMethod(F, T, V, V);
    virtual TValue GreaterThanMethod(F, T, V, V);
    virtual TValue LessThanMethod(F, T, V, V);
    virtual TValue GreaterThanOrEqualMethod(F, T, V, V);
    virtual TValue LessThanOrEqualMethod(F, T, V, V);
    virtual TValue GetEpsilonMethod(F, T);
    virtual TValue SetEpsilonMethod(F, T, P);
    virtual TValue SetDecimalSeparatorMethod(F, T, P);

protected:
    TValue Truth(bool Value) const;
    TValue Compare(V LValue, V RValue, int Kind) const;
    TValue Bitwise(V LValue, V RValue, int Kind) const;
    TValue Step(V Value, int Delta) const;
    // "StrToInt", "StrToFloat" and their forms with a default.
    TValue TextToNumber(F f, P p, bool Real, bool WithDefault) const;
    // Name parameter of the variable functions: evaluated, trimmed.
    QString NameParameter(const TParameter &Parameter) const;
    // Stores Value into the variable entry; false when the entry is no variable.
    bool StoreVariable(TFunction *Entry, const TValue &Value) const;

private:
    std::unique_ptr<TVariableContainer> FContainer;
};

} // namespace formula
