/*
 * Gives formula tests a ready parser and small helpers around it. The parser's constructor
 * registers a handful of names and binds each to a handler in a member object, so running a
 * formula ends in one of those handlers, and two of them count their calls for the tests to read.
 * One helper turns a library error into text, another turns formula text into a script, and a
 * recorder keeps the types of the notifications it receives.
 */
#pragma once
// A parser with stand-ins for a few names of the math library, registered with the attributes
// that library gives them, and helpers to run formulas in tests.
#include "formula/ParseCache.h"
#include "formula/Parser.h"

#include <cmath>
#include <functional>

namespace formula::test {

class MathStandIns
{
public:
    TValue Degree(const TFunction *, const TType *, const TValue &l, const TValue &r)
    {
        return MakeValue(static_cast<double>(std::pow(RealOf(l), RealOf(r))));
    }
    TValue Sqrt(const TFunction *, const TType *, const TValue &v)
    {
        return MakeValue(static_cast<double>(std::sqrt(RealOf(v))));
    }
    TValue Fact(const TFunction *, const TType *, const TValue &v)
    {
        // Gamma(n + 1) equals n!, so an operand of 5 becomes tgamma(6), 120, before the cast to a
        // 64-bit integer.
        return MakeValue(static_cast<int64_t>(std::tgamma(static_cast<double>(RoundedIntegerOf(v)) + 1)));
    }
    TValue Div(const TFunction *, const TType *, const TValue &l, const TValue &r)
    {
        return OperateValues(l, r, opIntDivide);
    }
    TValue Max(const TFunction *f, const TType *, const TParameterArray &p)
    {
        // The count is checked before p[0] and p[1] are read.
        CheckParameterCount(f, p, 2, cmExactly);
        CheckParameterTypes(parser, f, p, false);
        // On a tie the first parameter is returned, and either one keeps its own value type.
        return RealOf(p[0].Value) >= RealOf(p[1].Value) ? p[0].Value : p[1].Value;
    }
    TValue Mean(const TFunction *f, const TType *, const TParameterArray &p)
    {
        CheckParameterCount(f, p, 1, cmAtLeast);
        CheckParameterTypes(parser, f, p, false);
        std::vector<double> v;
        // The bounds are the first and last index, 0 and 2 for three parameters. At least one
        // parameter is required above, so the division below has a nonzero count.
        ParametersToDoubles(p, 0, static_cast<int32_t>(p.size()) - 1, v);
        double s = 0;
        for (double x : v)
            s += x;
        return MakeValue(s / static_cast<double>(v.size()));
    }
    TValue Random(const TFunction *, const TType *, const TValue &v)
    {
        ++randomCalls;
        // Predictable in place of a draw: an operand of 1000 gives 999.
        return MakeValue(static_cast<int32_t>(RoundedIntegerOf(v) - 1));
    }
    // Counts its calls; used to see when reference parameters are evaluated.
    TValue Tick(const TFunction *, const TType *)
    {
        ++ticks;
        return MakeValue(static_cast<int32_t>(ticks));
    }

    // Not owned. Max and Mean pass it to the type check, so it must be set before they run.
    TCustomParser *parser = nullptr;
    int randomCalls = 0;
    int ticks = 0;
};

class TestParser : public TParser
{
public:
    TestParser()
    {
        math.parser = this;
        BeginUpdate();
        // The two flags before the return type are Optimizable and Whole. Random and Tick are not
        // optimizable because their call counts must follow the runs.
        AddFunction(QStringLiteral("^"), hDegree, fkMethod,
                    MakeDoubleParameterMethod(&MethodThunk<&MathStandIns::Degree>::Call, &math), true, false, vtDouble);
        AddFunction(QStringLiteral("div"), hDiv, fkMethod,
                    MakeDoubleParameterMethod(&MethodThunk<&MathStandIns::Div>::Call, &math), true, true, vtInteger);
        // The flags after &math say on which side the operand stands: left for "!", right for
        // Sqrt.
        AddFunction(QStringLiteral("!"), hFact, fkMethod,
                    MakeSingleParameterMethod(&MethodThunk<&MathStandIns::Fact>::Call, &math, true, false), true,
                    false, vtInt64);
        AddFunction(QStringLiteral("Sqrt"), hSqrt, fkMethod,
                    MakeSingleParameterMethod(&MethodThunk<&MathStandIns::Sqrt>::Call, &math, false, true), true, true,
                    vtDouble);
        AddFunction(QStringLiteral("Random"), hRandom, fkMethod,
                    MakeSingleParameterMethod(&MethodThunk<&MathStandIns::Random>::Call, &math, false, true), false,
                    true, vtInteger);
        AddFunction(QStringLiteral("Max"), hMax, fkMethod,
                    MakeArrayMethod(&MethodThunk<&MathStandIns::Max>::Call, &math, pkValue, 2), true, true, vtDouble);
        AddFunction(QStringLiteral("Mean"), hMean, fkMethod,
                    MakeArrayMethod(&MethodThunk<&MathStandIns::Mean>::Call, &math, pkValue, 1), true, true, vtDouble);
        AddFunction(QStringLiteral("Tick"), hTick, fkMethod,
                    MakeParameterlessMethod(&MethodThunk<&MathStandIns::Tick>::Call, &math), false, true, vtInteger);
        RegisterConstant(QStringLiteral("Pi"), MakeValue(3.141592653589793));
        EndUpdate();
    }

    // The registered methods hold this member's address, so it must stay in place while formulas
    // run.
    MathStandIns math;
    int32_t hDegree = -1, hDiv = -1, hFact = -1, hSqrt = -1, hRandom = -1, hMax = -1, hMean = -1, hTick = -1;
};

// The message of the formula library error that f raises, or an empty text.
inline QString ErrorOf(const std::function<void()> &f)
{
    try {
        // Exceptions of other types pass through to the caller.
        f();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

inline TByteDynArray Compile(TParser &p, const QString &text)
{
    TByteDynArray s;
    p.StringToScript(text, s);
    return s;
}

} // namespace formula::test

// Keeps the notifications it gets, in order.
class NotifyRecorder : public formula::TNotifyControl
{
public:
    std::vector<formula::TNotifyType> log;
    void Notify(formula::TNotifyType NotifyType, QObject *) override { log.push_back(NotifyType); }
};
