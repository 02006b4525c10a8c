/*
 * Handlers that turn the arguments of a formula's functions and operators into a TValue result.
 * TCustomMethod only remembers the parser; TMethod and TMathMethod add virtual handlers on top of
 * it, so a subclass can replace a single built-in. A handler receives the function entry, a type
 * and then nothing, one or two operands, or the whole parameter array. The maths handlers that get
 * the array check its count and types with the free helpers before they read a value. TMethod
 * objects own one variable container each, while TMathMethod has no state beyond the parser
 * pointer.
 */
#pragma once
// The code behind the core built-in names, the store of script variables and the helpers with
// which a built-in checks and converts its arguments.
#include "formula/ParseTypes.h"

#include <memory>
#include <vector>

namespace formula {

class TCustomParser;
class TFlexibleList;

// Says how the actual number of parameters is held against N. Open lists such as the terms of a
// sum use cmAtLeast with 1, fixed signatures such as the base and exponent of a power use
// cmExactly with 2.
enum TCountMode : uint8_t { cmAtLeast, cmExactly, cmAtMost };

// Raise "Not enough parameters for function \"%s\"" / "Too much parameters for function \"%s\"".
int32_t CheckParameterCount(const TFunction *AFunction, const TParameterArray &ParameterArray, int32_t N,
                            TCountMode Mode);
int32_t CheckParameterRange(const TFunction *AFunction, const TParameterArray &ParameterArray, int32_t Min,
                            int32_t Max);
// Index is 0-based; messages count from 1.
void CheckParameterType(const TCustomParser *Parser, const TFunction *AFunction, int32_t Index, bool TextRequired,
                        int32_t TypeHandle);
// TextRequired applies to the whole array at once, so a function that mixes text and numbers has
// to check its parameters one by one with CheckParameterType.
void CheckParameterTypes(const TCustomParser *Parser, const TFunction *AFunction,
                         const TParameterArray &ParameterArray, bool TextRequired);
// Last is inclusive: callers pass size() - 1 to reach the end. Callers also take Values.size() as
// the number of terms, for example to divide by it, so Values must hold exactly the parameters
// First to Last and nothing from an earlier call.
void ParametersToDoubles(const TParameterArray &ParameterArray, int32_t First, int32_t Last,
                         std::vector<double> &Values);
// Same inclusive bounds as ParametersToDoubles.
void ParametersToIntegers(const TParameterArray &ParameterArray, int32_t First, int32_t Last,
                          std::vector<int32_t> &Values);
// 1 x 2 x ... x N in wrapping 64-bit arithmetic; 1 for N <= 0.
int64_t Factorial(int16_t N);

// Base of the handler classes. It stores a plain pointer and never deletes it, so the parser has
// to outlive the object.
class TCustomMethod
{
public:
    // explicit keeps a parser pointer from turning silently into a handler object.
    explicit TCustomMethod(TCustomParser *AParser) : FParser(AParser) {}
    // Virtual because the derived classes are meant to be overridden further and TMethod owns a
    // container that must be released when it is deleted through a base pointer.
    virtual ~TCustomMethod() = default;
    TCustomParser *Parser() const { return FParser; }

protected:
    // Not owned. TMathMethod::Guarded() casts it down to TParser without a check, so an object of
    // that class must be built with a TParser.
    TCustomParser *FParser;
};

// Values of the variables made by "New": names with owned value pointers.
class TVariableContainer
{
public:
    TVariableContainer();
    // Needs a body in the source file: FList points to a type that is only declared here, and
    // unique_ptr can destroy it only where the type is complete.
    virtual ~TVariableContainer();

    // The result tells whether Name was found; Index is an output and means something only after
    // true.
    virtual bool IndexOfVariable(const QString &Name, int32_t &Index) const;
    virtual void SetVariable(const QString &Name, PValue Value);
    virtual bool Delete(const QString &Name);
    virtual void Clear();
    PValue Variable(const QString &Name) const;

private:
    // Sole owner of the list, which also makes the container non-copyable: two copies would
    // otherwise own the same value pointers.
    std::unique_ptr<TFlexibleList> FList;
};

// Like its container, a TMethod cannot be copied, because FContainer is a unique_ptr. Share one
// object by pointer or reference instead.
class TMethod : public TCustomMethod
{
public:
    explicit TMethod(TCustomParser *AParser);
    ~TMethod() override;

    // Hands out a modifiable container even from a const object. The reference is valid only as
    // long as this TMethod exists.
    TVariableContainer &Container() const { return *FContainer; }

    using P = const TParameterArray &;
    using F = const TFunction *;
    using T = const TType *;
    using V = const TValue &;

    // The parameter lists follow the number of arguments: (F, T) for none, a V for each operand of
    // a unary or binary form, and P for a call with a parameter list. An override must repeat the
    // shape exactly; marking it override makes the compiler catch a mismatch, which would
    // otherwise add a new method that is never called through the base.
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
    // These helpers are shared by the handlers above. They are const and not virtual, so replacing
    // a handler in a subclass cannot change how another one computes its result.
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
    // Created for this object and destroyed with it, so two TMethod objects never see each other's
    // variables.
    std::unique_ptr<TVariableContainer> FContainer;
};

// The code behind the names of the math parser. Guarded functions answer NaN outside their domain
// while the parser's ExceptionTypes hold etZeroDivide.
class TMathMethod : public TCustomMethod
{
public:
    using TCustomMethod::TCustomMethod;

    using P = const TParameterArray &;
    using F = const TFunction *;
    using T = const TType *;
    using V = const TValue &;

    // Operand forms come without a parameter array, so there is no count to check; these handlers
    // start directly with the conversion of their values.
    virtual TValue DivMethod(F, T, V, V);
    virtual TValue ModMethod(F, T, V, V);
    virtual TValue DegreeMethod(F, T, V, V);
    virtual TValue FactorialMethod(F, T, V);
    virtual TValue SqrMethod(F, T, V);
    virtual TValue SqrtMethod(F, T, V);
    virtual TValue IntMethod(F, T, V);
    virtual TValue RoundMethod(F, T, V);
    virtual TValue RoundToMethod(F, T, P);
    virtual TValue TruncMethod(F, T, V);
    virtual TValue AbsMethod(F, T, V);
    virtual TValue FracMethod(F, T, V);
    virtual TValue LnMethod(F, T, V);
    virtual TValue LgMethod(F, T, V);
    virtual TValue LogMethod(F, T, V, V);
    virtual TValue ExpMethod(F, T, V);
    virtual TValue RandomMethod(F, T, V);
    virtual TValue SinMethod(F, T, V);
    virtual TValue ArcSinMethod(F, T, V);
    virtual TValue SinHMethod(F, T, V);
    virtual TValue ArcSinHMethod(F, T, V);
    virtual TValue CosMethod(F, T, V);
    virtual TValue ArcCosMethod(F, T, V);
    virtual TValue CosHMethod(F, T, V);
    virtual TValue ArcCosHMethod(F, T, V);
    virtual TValue TanMethod(F, T, V);
    virtual TValue ArcTanMethod(F, T, V);
    virtual TValue TanHMethod(F, T, V);
    virtual TValue ArcTanHMethod(F, T, V);
    virtual TValue CoTanMethod(F, T, V);
    virtual TValue ArcCoTanMethod(F, T, V);
    virtual TValue CoTanHMethod(F, T, V);
    virtual TValue ArcCoTanHMethod(F, T, V);
    virtual TValue SecMethod(F, T, V);
    virtual TValue ArcSecMethod(F, T, V);
    virtual TValue SecHMethod(F, T, V);
    virtual TValue ArcSecHMethod(F, T, V);
    virtual TValue CscMethod(F, T, V);
    virtual TValue ArcCscMethod(F, T, V);
    virtual TValue CscHMethod(F, T, V);
    virtual TValue ArcCscHMethod(F, T, V);
    // The P forms below call the count and type checks first and only then index the array.
    virtual TValue ArcTan2Method(F, T, P);
    virtual TValue HypotMethod(F, T, P);
    virtual TValue RadToDegMethod(F, T, V);
    virtual TValue RadToGradMethod(F, T, V);
    virtual TValue RadToCycleMethod(F, T, V);
    virtual TValue DegToRadMethod(F, T, V);
    virtual TValue DegToGradMethod(F, T, V);
    virtual TValue DegToCycleMethod(F, T, V);
    virtual TValue GradToRadMethod(F, T, V);
    virtual TValue GradToDegMethod(F, T, V);
    virtual TValue GradToCycleMethod(F, T, V);
    virtual TValue CycleToRadMethod(F, T, V);
    virtual TValue CycleToDegMethod(F, T, V);
    virtual TValue CycleToGradMethod(F, T, V);
    virtual TValue LnXP1Method(F, T, V);
    virtual TValue Log10Method(F, T, V);
    virtual TValue Log2Method(F, T, V);
    virtual TValue IntPowerMethod(F, T, P);
    virtual TValue PowerMethod(F, T, P);
    virtual TValue LdexpMethod(F, T, P);
    virtual TValue CeilMethod(F, T, V);
    virtual TValue FloorMethod(F, T, V);
    virtual TValue PolyMethod(F, T, P);
    virtual TValue MeanMethod(F, T, P);
    virtual TValue SumMethod(F, T, P);
    virtual TValue SumIntMethod(F, T, P);
    virtual TValue SumOfSquaresMethod(F, T, P);
    virtual TValue MinValueMethod(F, T, P);
    virtual TValue MinIntValueMethod(F, T, P);
    virtual TValue MinMethod(F, T, P);
    virtual TValue MaxValueMethod(F, T, P);
    virtual TValue MaxIntValueMethod(F, T, P);
    virtual TValue MaxMethod(F, T, P);
    virtual TValue StdDevMethod(F, T, P);
    virtual TValue PopnStdDevMethod(F, T, P);
    virtual TValue VarianceMethod(F, T, P);
    virtual TValue PopnVarianceMethod(F, T, P);
    virtual TValue TotalVarianceMethod(F, T, P);
    virtual TValue NormMethod(F, T, P);
    virtual TValue RandGMethod(F, T, P);
    virtual TValue RandomRangeMethod(F, T, P);
    virtual TValue RandomFromMethod(F, T, P);
    virtual TValue YearMethod(F, T);
    virtual TValue MonthMethod(F, T);
    virtual TValue DayMethod(F, T);
    virtual TValue DayOfWeekMethod(F, T);
    virtual TValue HourMethod(F, T);
    virtual TValue MinuteMethod(F, T);
    virtual TValue SecondMethod(F, T);
    virtual TValue MSecondMethod(F, T);
    virtual TValue TimeMethod(F, T);
    virtual TValue DateMethod(F, T);
    virtual TValue GetYearMethod(F, T, P);
    virtual TValue GetMonthMethod(F, T, P);
    virtual TValue GetDayMethod(F, T, P);
    virtual TValue GetDayOfWeekMethod(F, T, P);
    virtual TValue GetHourMethod(F, T, P);
    virtual TValue GetMinuteMethod(F, T, P);
    virtual TValue GetSecondMethod(F, T, P);
    virtual TValue GetMSecondMethod(F, T, P);
    virtual TValue EncodeTimeMethod(F, T, P);
    virtual TValue EncodeDateMethod(F, T, P);
    virtual TValue EncodeDateTimeMethod(F, T, P);

protected:
    // Reads the parser's setting on each call instead of caching it, so a change of ExceptionTypes
    // takes effect with the next function evaluated.
    bool Guarded() const;
};

} // namespace formula
