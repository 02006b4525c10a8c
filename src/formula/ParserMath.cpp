// The math parser: the mathematical operators, functions and named constants.
#include "formula/Parser.h"

#include "formula/FastPath.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <typeinfo>

namespace formula {

// The base parser is built first, then the TMathMethod that receives this pointer, so the
// TMathMethod constructor runs before the handle table is filled in the body below. The body then
// works in a fixed order: reset the handles, register the functions, list their code as pure, add
// the constants. The pure step looks functions up by handle, so it has to follow the last Register
// call.
TMathParser::TMathParser(QObject *AOwner) : TParser(AOwner), FMathMethod(std::make_unique<TMathMethod>(this))
{
    // -1 marks a slot that has no handle yet. Register gets the slot as its second argument and
    // fills it in, and nothing else here assigns one, so an mn value without a Register call keeps
    // -1.
    std::fill(std::begin(FMathHandles), std::end(FMathHandles), -1);
    // A borrowed pointer: FMathMethod stays the owner, and every entry registered below is bound
    // to this one object. Replacing FMathMethod later would leave those entries pointing at a
    // freed object.
    TMathMethod *m = FMathMethod.get();
    // Opens one update around all functions and constants; the matching EndUpdate is the last
    // statement of the constructor. A registration added here belongs between the two.
    BeginUpdate();
    // Each call ties together a formula name, a handle slot, a method adapter, two flags and the
    // value type declared for the result. The adapter fixes where operands stand: Infix has one on
    // each side, Prefix one after the name, Postfix one before it, List a parameter list,
    // Parameterless none. The mn index must be unique per call: if two calls shared one, the
    // second handle would overwrite the first and the slot left out would stay at -1.
    Register(QStringLiteral("div"), FMathHandles[mnDiv], Infix<&TMathMethod::DivMethod>(m), true, true, vtInteger);
    Register(QStringLiteral("mod"), FMathHandles[mnMod], Infix<&TMathMethod::ModMethod>(m), true, true, vtInteger);
    // The second flag is false for ^ and ! and true for every other entry, so keep that difference
    // when copying a line as a template for a new function.
    Register(QStringLiteral("^"), FMathHandles[mnDegree], Infix<&TMathMethod::DegreeMethod>(m), true, false, vtDouble);
    // The only entry declared vtInt64. Factorials leave the 32-bit range early: 12! = 479001600
    // still fits under MaxInteger, 13! = 6227020800 does not, and 20! = 2432902008176640000 is the
    // last one that fits 64 signed bits.
    Register(QStringLiteral("!"), FMathHandles[mnFactorial], Postfix<&TMathMethod::FactorialMethod>(m),
             true, false, vtInt64);
    Register(QStringLiteral("Sqr"), FMathHandles[mnSqr], Prefix<&TMathMethod::SqrMethod>(m), true, true, vtDouble);
    Register(QStringLiteral("Sqrt"), FMathHandles[mnSqrt], Prefix<&TMathMethod::SqrtMethod>(m), true, true, vtDouble);
    Register(QStringLiteral("Int"), FMathHandles[mnInt], Prefix<&TMathMethod::IntMethod>(m), true, true, vtInteger);
    Register(QStringLiteral("Round"), FMathHandles[mnRound], Prefix<&TMathMethod::RoundMethod>(m),
             true, true, vtInteger);
    // RoundTo needs a second value besides the number, so it goes through List rather than Prefix.
    // The last argument of List is a parameter count, here 2.
    Register(QStringLiteral("RoundTo"), FMathHandles[mnRoundTo], List<&TMathMethod::RoundToMethod>(m, pkValue, 2),
             true, true, vtInteger);
    Register(QStringLiteral("Trunc"), FMathHandles[mnTrunc], Prefix<&TMathMethod::TruncMethod>(m),
             true, true, vtInteger);
    Register(QStringLiteral("Abs"), FMathHandles[mnAbs], Prefix<&TMathMethod::AbsMethod>(m), true, true, vtDouble);
    Register(QStringLiteral("Frac"), FMathHandles[mnFrac], Prefix<&TMathMethod::FracMethod>(m), true, true, vtDouble);
    Register(QStringLiteral("Ln"), FMathHandles[mnLn], Prefix<&TMathMethod::LnMethod>(m), true, true, vtDouble);
    Register(QStringLiteral("Lg"), FMathHandles[mnLg], Prefix<&TMathMethod::LgMethod>(m), true, true, vtDouble);
    // Log is infix, so a formula writes it between two operands, whereas Ln, Lg, Log10 and Log2
    // take a single operand after the name. Switching it to Prefix or List would change how
    // existing formulas have to be written.
    Register(QStringLiteral("Log"), FMathHandles[mnLog], Infix<&TMathMethod::LogMethod>(m), true, true, vtDouble);
    Register(QStringLiteral("Exp"), FMathHandles[mnExp], Prefix<&TMathMethod::ExpMethod>(m), true, true, vtDouble);
    // The first flag is false for Random, RandG, RandomRange and RandomFrom and for the
    // parameterless date and time entries, and true for the rest. These are the entries whose
    // result is not settled by their arguments, so a new function of that kind should follow the
    // same pattern.
    Register(QStringLiteral("Random"), FMathHandles[mnRandom], Prefix<&TMathMethod::RandomMethod>(m),
             false, true, vtInteger);
    // The trigonometric entries come in groups of four per function: plain, inverse, hyperbolic
    // and inverse hyperbolic. Six functions give 24 entries, all Prefix with one operand and a
    // vtDouble result. ArcTan2 and Hypot after them need two values and therefore use List.
    Register(QStringLiteral("Sin"), FMathHandles[mnSin], Prefix<&TMathMethod::SinMethod>(m), true, true, vtDouble);
    Register(QStringLiteral("ArcSin"), FMathHandles[mnArcSin], Prefix<&TMathMethod::ArcSinMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("Sinh"), FMathHandles[mnSinh], Prefix<&TMathMethod::SinHMethod>(m), true, true, vtDouble);
    Register(QStringLiteral("ArcSinh"), FMathHandles[mnArcSinh], Prefix<&TMathMethod::ArcSinHMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("Cos"), FMathHandles[mnCos], Prefix<&TMathMethod::CosMethod>(m), true, true, vtDouble);
    Register(QStringLiteral("ArcCos"), FMathHandles[mnArcCos], Prefix<&TMathMethod::ArcCosMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("Cosh"), FMathHandles[mnCosh], Prefix<&TMathMethod::CosHMethod>(m), true, true, vtDouble);
    Register(QStringLiteral("ArcCosh"), FMathHandles[mnArcCosh], Prefix<&TMathMethod::ArcCosHMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("Tan"), FMathHandles[mnTan], Prefix<&TMathMethod::TanMethod>(m), true, true, vtDouble);
    Register(QStringLiteral("ArcTan"), FMathHandles[mnArcTan], Prefix<&TMathMethod::ArcTanMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("Tanh"), FMathHandles[mnTanh], Prefix<&TMathMethod::TanHMethod>(m), true, true, vtDouble);
    Register(QStringLiteral("ArcTanh"), FMathHandles[mnArcTanh], Prefix<&TMathMethod::ArcTanHMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("Cotan"), FMathHandles[mnCotan], Prefix<&TMathMethod::CoTanMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("ArcCotan"), FMathHandles[mnArcCotan], Prefix<&TMathMethod::ArcCoTanMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("Cotanh"), FMathHandles[mnCotanh], Prefix<&TMathMethod::CoTanHMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("ArcCotanh"), FMathHandles[mnArcCotanh], Prefix<&TMathMethod::ArcCoTanHMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("Sec"), FMathHandles[mnSec], Prefix<&TMathMethod::SecMethod>(m), true, true, vtDouble);
    Register(QStringLiteral("ArcSec"), FMathHandles[mnArcSec], Prefix<&TMathMethod::ArcSecMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("Sech"), FMathHandles[mnSech], Prefix<&TMathMethod::SecHMethod>(m), true, true, vtDouble);
    Register(QStringLiteral("SrcSech"), FMathHandles[mnSrcSech], Prefix<&TMathMethod::ArcSecHMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("Csc"), FMathHandles[mnCsc], Prefix<&TMathMethod::CscMethod>(m), true, true, vtDouble);
    Register(QStringLiteral("ArcCsc"), FMathHandles[mnArcCsc], Prefix<&TMathMethod::ArcCscMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("Csch"), FMathHandles[mnCsch], Prefix<&TMathMethod::CscHMethod>(m), true, true, vtDouble);
    Register(QStringLiteral("ArcCsch"), FMathHandles[mnArcCsch], Prefix<&TMathMethod::ArcCscHMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("ArcTan2"), FMathHandles[mnArcTan2], List<&TMathMethod::ArcTan2Method>(m, pkValue, 2),
             true, true, vtDouble);
    Register(QStringLiteral("Hypot"), FMathHandles[mnHypot], List<&TMathMethod::HypotMethod>(m, pkValue, 2),
             true, true, vtDouble);
    // Conversions between four angle units, one entry for each ordered pair: 4 * 3 = 12. There is
    // no generic conversion behind a unit argument, so a fifth unit would need eight more entries,
    // four in each direction, along with their mn values.
    Register(QStringLiteral("RadToDeg"), FMathHandles[mnRadToDeg], Prefix<&TMathMethod::RadToDegMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("RadToGrad"), FMathHandles[mnRadToGrad], Prefix<&TMathMethod::RadToGradMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("RadToCycle"), FMathHandles[mnRadToCycle], Prefix<&TMathMethod::RadToCycleMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("DegToRad"), FMathHandles[mnDegToRad], Prefix<&TMathMethod::DegToRadMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("DegToGrad"), FMathHandles[mnDegToGrad], Prefix<&TMathMethod::DegToGradMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("DegToCycle"), FMathHandles[mnDegToCycle], Prefix<&TMathMethod::DegToCycleMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("GradToRad"), FMathHandles[mnGradToRad], Prefix<&TMathMethod::GradToRadMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("GradToDeg"), FMathHandles[mnGradToDeg], Prefix<&TMathMethod::GradToDegMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("GradToCycle"), FMathHandles[mnGradToCycle], Prefix<&TMathMethod::GradToCycleMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("CycleToRad"), FMathHandles[mnCycleToRad], Prefix<&TMathMethod::CycleToRadMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("CycleToDeg"), FMathHandles[mnCycleToDeg], Prefix<&TMathMethod::CycleToDegMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("CycleToGrad"), FMathHandles[mnCycleToGrad], Prefix<&TMathMethod::CycleToGradMethod>(m),
             true, true, vtDouble);
    Register(QStringLiteral("LnXP1"), FMathHandles[mnLnXP1], Prefix<&TMathMethod::LnXP1Method>(m),
             true, true, vtDouble);
    Register(QStringLiteral("Log10"), FMathHandles[mnLog10], Prefix<&TMathMethod::Log10Method>(m),
             true, true, vtDouble);
    Register(QStringLiteral("Log2"), FMathHandles[mnLog2], Prefix<&TMathMethod::Log2Method>(m), true, true, vtDouble);
    Register(QStringLiteral("IntPower"), FMathHandles[mnIntPower], List<&TMathMethod::IntPowerMethod>(m, pkValue, 2),
             true, true, vtDouble);
    Register(QStringLiteral("Power"), FMathHandles[mnPower], List<&TMathMethod::PowerMethod>(m, pkValue, 2),
             true, true, vtDouble);
    Register(QStringLiteral("Ldexp"), FMathHandles[mnLdexp], List<&TMathMethod::LdexpMethod>(m, pkValue, 2),
             true, true, vtDouble);
    Register(QStringLiteral("Ceil"), FMathHandles[mnCeil], Prefix<&TMathMethod::CeilMethod>(m), true, true, vtInteger);
    Register(QStringLiteral("Floor"), FMathHandles[mnFloor], Prefix<&TMathMethod::FloorMethod>(m),
             true, true, vtInteger);
    Register(QStringLiteral("Poly"), FMathHandles[mnPoly], List<&TMathMethod::PolyMethod>(m, pkValue, 2),
             true, true, vtDouble);
    // From here to Norm the functions work on a list of values. Those registered with a count of 1
    // can be given a single value, while Min and Max are registered with 2. The variants with Int
    // in the name differ from their partners in the declared type: Sum is vtDouble, SumInt is
    // vtInteger.
    Register(QStringLiteral("Mean"), FMathHandles[mnMean], List<&TMathMethod::MeanMethod>(m, pkValue, 1),
             true, true, vtDouble);
    Register(QStringLiteral("Sum"), FMathHandles[mnSum], List<&TMathMethod::SumMethod>(m, pkValue, 1),
             true, true, vtDouble);
    Register(QStringLiteral("SumInt"), FMathHandles[mnSumInt], List<&TMathMethod::SumIntMethod>(m, pkValue, 1),
             true, true, vtInteger);
    Register(QStringLiteral("SumOfSquares"), FMathHandles[mnSumOfSquares],
             List<&TMathMethod::SumOfSquaresMethod>(m, pkValue, 1), true, true, vtDouble);
    Register(QStringLiteral("MinValue"), FMathHandles[mnMinValue], List<&TMathMethod::MinValueMethod>(m, pkValue, 1),
             true, true, vtDouble);
    Register(QStringLiteral("MinIntValue"), FMathHandles[mnMinIntValue],
             List<&TMathMethod::MinIntValueMethod>(m, pkValue, 1), true, true, vtInteger);
    Register(QStringLiteral("Min"), FMathHandles[mnMin], List<&TMathMethod::MinMethod>(m, pkValue, 2),
             true, true, vtDouble);
    Register(QStringLiteral("MaxValue"), FMathHandles[mnMaxValue], List<&TMathMethod::MaxValueMethod>(m, pkValue, 1),
             true, true, vtDouble);
    Register(QStringLiteral("MaxIntValue"), FMathHandles[mnMaxIntValue],
             List<&TMathMethod::MaxIntValueMethod>(m, pkValue, 1), true, true, vtInteger);
    Register(QStringLiteral("Max"), FMathHandles[mnMax], List<&TMathMethod::MaxMethod>(m, pkValue, 2),
             true, true, vtDouble);
    Register(QStringLiteral("StdDev"), FMathHandles[mnStdDev], List<&TMathMethod::StdDevMethod>(m, pkValue, 1),
             true, true, vtDouble);
    Register(QStringLiteral("PopnStdDev"), FMathHandles[mnPopnStdDev],
             List<&TMathMethod::PopnStdDevMethod>(m, pkValue, 1), true, true, vtDouble);
    Register(QStringLiteral("Variance"), FMathHandles[mnVariance], List<&TMathMethod::VarianceMethod>(m, pkValue, 1),
             true, true, vtDouble);
    Register(QStringLiteral("PopnVariance"), FMathHandles[mnPopnVariance],
             List<&TMathMethod::PopnVarianceMethod>(m, pkValue, 1), true, true, vtDouble);
    Register(QStringLiteral("TotalVariance"), FMathHandles[mnTotalVariance],
             List<&TMathMethod::TotalVarianceMethod>(m, pkValue, 1), true, true, vtDouble);
    Register(QStringLiteral("Norm"), FMathHandles[mnNorm], List<&TMathMethod::NormMethod>(m, pkValue, 1),
             true, true, vtDouble);
    Register(QStringLiteral("RandG"), FMathHandles[mnRandG], List<&TMathMethod::RandGMethod>(m, pkValue, 2),
             false, true, vtDouble);
    Register(QStringLiteral("RandomRange"), FMathHandles[mnRandomRange],
             List<&TMathMethod::RandomRangeMethod>(m, pkValue, 2), false, true, vtInteger);
    Register(QStringLiteral("RandomFrom"), FMathHandles[mnRandomFrom],
             List<&TMathMethod::RandomFromMethod>(m, pkValue, 1), false, true, vtInteger);
    // The entries from Year to Date take no operand, so two evaluations of the same formula may
    // differ; hence the false first flag. The Get entries that follow work on a value passed to
    // them and carry true instead.
    Register(QStringLiteral("Year"), FMathHandles[mnYear], Parameterless<&TMathMethod::YearMethod>(m),
             false, true, vtWord);
    Register(QStringLiteral("Month"), FMathHandles[mnMonth], Parameterless<&TMathMethod::MonthMethod>(m),
             false, true, vtWord);
    Register(QStringLiteral("Day"), FMathHandles[mnDay], Parameterless<&TMathMethod::DayMethod>(m),
             false, true, vtWord);
    Register(QStringLiteral("DayOfWeek"), FMathHandles[mnDayOfWeek], Parameterless<&TMathMethod::DayOfWeekMethod>(m),
             false, true, vtWord);
    Register(QStringLiteral("Hour"), FMathHandles[mnHour], Parameterless<&TMathMethod::HourMethod>(m),
             false, true, vtWord);
    Register(QStringLiteral("Minute"), FMathHandles[mnMinute], Parameterless<&TMathMethod::MinuteMethod>(m),
             false, true, vtWord);
    Register(QStringLiteral("Second"), FMathHandles[mnSecond], Parameterless<&TMathMethod::SecondMethod>(m),
             false, true, vtWord);
    Register(QStringLiteral("MSecond"), FMathHandles[mnMSecond], Parameterless<&TMathMethod::MSecondMethod>(m),
             false, true, vtWord);
    Register(QStringLiteral("Time"), FMathHandles[mnTime], Parameterless<&TMathMethod::TimeMethod>(m),
             false, true, vtWord);
    Register(QStringLiteral("Date"), FMathHandles[mnDate], Parameterless<&TMathMethod::DateMethod>(m),
             false, true, vtWord);
    Register(QStringLiteral("GetYear"), FMathHandles[mnGetYear], List<&TMathMethod::GetYearMethod>(m, pkValue, 1),
             true, true, vtWord);
    Register(QStringLiteral("GetMonth"), FMathHandles[mnGetMonth], List<&TMathMethod::GetMonthMethod>(m, pkValue, 1),
             true, true, vtWord);
    Register(QStringLiteral("GetDay"), FMathHandles[mnGetDay], List<&TMathMethod::GetDayMethod>(m, pkValue, 1),
             true, true, vtWord);
    Register(QStringLiteral("GetDayOfWeek"), FMathHandles[mnGetDayOfWeek],
             List<&TMathMethod::GetDayOfWeekMethod>(m, pkValue, 1), true, true, vtWord);
    Register(QStringLiteral("GetHour"), FMathHandles[mnGetHour], List<&TMathMethod::GetHourMethod>(m, pkValue, 1),
             true, true, vtWord);
    Register(QStringLiteral("GetMinute"), FMathHandles[mnGetMinute], List<&TMathMethod::GetMinuteMethod>(m, pkValue, 1),
             true, true, vtWord);
    Register(QStringLiteral("GetSecond"), FMathHandles[mnGetSecond], List<&TMathMethod::GetSecondMethod>(m, pkValue, 1),
             true, true, vtWord);
    Register(QStringLiteral("GetMSecond"), FMathHandles[mnGetMSecond],
             List<&TMathMethod::GetMSecondMethod>(m, pkValue, 1), true, true, vtWord);
    // The counts add up: 4 values for EncodeTime and 3 for EncodeDate make the 7 of
    // EncodeDateTime.
    Register(QStringLiteral("EncodeTime"), FMathHandles[mnEncodeTime],
             List<&TMathMethod::EncodeTimeMethod>(m, pkValue, 4), true, true, vtWord);
    Register(QStringLiteral("EncodeDate"), FMathHandles[mnEncodeDate],
             List<&TMathMethod::EncodeDateMethod>(m, pkValue, 3), true, true, vtWord);
    Register(QStringLiteral("EncodeDateTime"), FMathHandles[mnEncodeDateTime],
             List<&TMathMethod::EncodeDateTimeMethod>(m, pkValue, 7), true, true, vtWord);

    // None of the math methods touches the parser's tables or variables or runs a formula.
    static std::once_flag pure;
    // The flag is a function-local static, so the first TMathParser built in the process does this
    // work and later ones skip it, with call_once making concurrent constructors wait until it is
    // done. This relies on the code pointers being the same for every parser, whichever
    // TMathMethod object they are bound to. If the lambda throws, the flag stays unset and the
    // next constructor tries again.
    std::call_once(pure, [this] {
        // Walks every mn value below mnCount, so each of them must have been registered above; a
        // forgotten one would be looked up with handle -1. Pure is meant here in the sense of the
        // comment above, not as repeatable: the random and clock methods are listed too. A method
        // that reads parser variables or evaluates a formula must be kept out of this loop.
        for (int32_t name = 0; name < mnCount; ++name) {
            const TFunctionMethod &method = GetFunctionByHandle(FMathHandles[name])->Method;
            // Code keeps the pointer in a different member for each method kind, so MethodType has
            // to be checked before one is read. The parameterless, one-operand and two-operand
            // kinds are named; everything else lands in the default branch as a DMethod. A new
            // method kind therefore needs its own case here, or its pointer would be read from the
            // wrong member.
            switch (method.MethodType) {
            case mtParameterless: TFastPath::RegisterPureMethod(method.Code.AMethod); break;
            case mtSingleParameter: TFastPath::RegisterPureMethod(method.Code.BMethod); break;
            case mtDoubleParameter: TFastPath::RegisterPureMethod(method.Code.CMethod); break;
            default: TFastPath::RegisterPureMethod(method.Code.DMethod); break;
            }
        }
    });

    // Two helpers instead of one, because the parameter type decides which value MakeValue
    // receives. Through this one a literal such as 1024 is widened to int64_t and stays an
    // integer; through the other it would become a double.
    const auto integer = [this](const char *name, int64_t value) {
        RegisterConstant(QString::fromLatin1(name), MakeValue(value));
    };
    const auto real = [this](const char *name, double value) {
        RegisterConstant(QString::fromLatin1(name), MakeValue(value));
    };
    // This literal is the double nearest to pi, so more digits would not change the stored value.
    real("Pi", 3.141592653589793);
    // Powers of 1024, not of 1000: 1024 * 1024 = 1048576, and times 1024 again = 1073741824.
    integer("Kilobyte", 1024);
    integer("Megabyte", 1048576);
    integer("Gigabyte", 1073741824);
    integer("MinShortint", -128);
    integer("MaxShortint", 127);
    integer("MinByte", 0);
    integer("MaxByte", 255);
    integer("MinSmallint", -32768);
    integer("MaxSmallint", 32767);
    integer("MinWord", 0);
    integer("MaxWord", 65535);
    integer("MinInteger", std::numeric_limits<int32_t>::min());
    integer("MaxInteger", std::numeric_limits<int32_t>::max());
    integer("MinLongword", 0);
    // 4294967295 is beyond int32_t, which is why the helper takes int64_t: both the unsigned
    // 32-bit maximum and the negative 32-bit minimum pass through it unchanged.
    integer("MaxLongword", std::numeric_limits<uint32_t>::max());
    integer("MinInt64", std::numeric_limits<int64_t>::min());
    // Has to go through the integer helper. A double carries 53 significant bits, so
    // 9223372036854775807 would be rounded up to 9223372036854775808.
    integer("MaxInt64", std::numeric_limits<int64_t>::max());
    // For the floating-point types the minimum is the smallest positive subnormal, about 1.4e-45
    // here and 4.9e-324 for MinDouble, not the most negative value as with MinInteger. The most
    // negative single is -MaxSingle. Widening a float to double is exact, so neither single limit
    // is altered.
    real("MinSingle", static_cast<double>(std::numeric_limits<float>::denorm_min()));
    real("MaxSingle", static_cast<double>(std::numeric_limits<float>::max()));
    real("MinDouble", std::numeric_limits<double>::denorm_min());
    real("MaxDouble", std::numeric_limits<double>::max());
    // Comes after the last constant so that functions and constants are all covered by the one
    // update.
    EndUpdate();
}

// FMathMethod is released before the TParser destructor runs, so from that point on no registered
// math method may be called, not even during the teardown of the base class.
TMathParser::~TMathParser() = default;

// Compares the runtime type for an exact match, so an object of a derived class gets false even if
// it changes nothing. A subclass that wants the fast path has to answer for itself.
bool TMathParser::FastPathAllowed() const
{
    // While this class's own constructor runs, the runtime type is still TMathParser even for a
    // derived object, so the answer is dependable only once construction has finished.
    return typeid(*this) == typeid(TMathParser);
}

} // namespace formula
