/*
 * Checks the formula language from two sides. The FormulaLanguage tests feed formula texts to a
 * parser and compare the value text, the value type or the error message, in part through tables
 * of rows that one helper runs in order on a single parser. The FormulaEvaluation tests mostly
 * compile a text to script bytes, then inspect, optimize, print, damage or run those bytes and
 * check that the outcomes agree. Variables and loop limits belong to the parser, so a row can
 * depend on the rows before it. The comparison epsilon is set by a free function, outside any one
 * parser.
 */
#include "FormulaTestSupport.h"

#include "formula/NumberUtils.h"

#include <gtest/gtest.h>

#include <random>

using namespace formula;
using namespace formula::test;

namespace {

// A parser with the variables the formula table uses.
class LanguageParser : public TestParser
{
public:
    // The members below already hold their initial values here, because default member
    // initializers run before the constructor body.
    LanguageParser()
    {
        AddVariable(QStringLiteral("a"), a);
        AddVariable(QStringLiteral("b"), b);
        AddVariable(QStringLiteral("x"), x);
        AddVariable(QStringLiteral("i32"), i32);
        AddVariable(QStringLiteral("w"), w);
        AddVariable(QStringLiteral("one"), one);
    }
    double a = 7, b = 2, x = 1.5;
    // The largest int32 value, so that "Succ i32" has to wrap to -2147483648 instead of widening.
    TValue i32 = MakeValue(int32_t(2147483647));
    // The largest uint32 value: "Succ w" wraps to 0, while "w > (-1)" must still be true although
    // both have the same 32 bits.
    TValue w = MakeValue(uint32_t(4294967295u));
    // Being 64 bits wide, this makes "one shl 33" give 8589934592, where the literal in "1 shl 33"
    // is shifted as a narrower value and gives 2.
    int64_t one = 1;
};

// One formula with its expected outcome. A row that leaves out the type gets vtUnknown from the
// initializer and is compared by text alone.
struct Row
{
    const char *formula;
    const char *result; // value text, or the error message
    TValueType type = vtUnknown; // checked when not vtUnknown
};

// Runs the rows in order on the parser it is given, so whatever a formula changes stays visible to
// later rows. A value and an error share the result column: if a row expects an error and the
// formula succeeds, the value text is compared with the message and the row fails.
void CheckLanguageRows(TParser &p, const Row *rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const Row &r = rows[i];
        // Adds the formula to each failure message inside this pass; otherwise a failure would
        // only point at the shared expectations below.
        SCOPED_TRACE(r.formula);
        TValue v = DefaultValue;
        const QString error = ErrorOf([&] { v = p.AsValue(QString::fromUtf8(r.formula)); });
        if (!error.isEmpty()) {
            EXPECT_EQ(error, QString::fromUtf8(r.result));
            // After an error v still holds DefaultValue, so neither its text nor its type may be
            // compared.
            continue;
        }
        EXPECT_EQ(ValueToText(v), QString::fromUtf8(r.result));
        if (r.type != vtUnknown) {
            EXPECT_EQ(v.ValueType, r.type);
        }
    }
}

} // namespace

// Every formula's value is 0 (a Byte) plus its terms, so the types below are those of that sum.
TEST(FormulaLanguage, TermsAndElementsLeftToRight)
{
    LanguageParser p;
    // Only "+" and "-" separate terms; inside a term the operators run left to right without
    // precedence. "2*3^2" is 6^2 = 36, and brackets are needed to get 2*9 = 18. In the same way
    // "2*3!" is 6! = 720. A prefix function takes just the next element, so "Sqrt 16+1" is 4+1 = 5
    // and "Sqrt 4*2" is 2*2 = 4.
    const Row rows[] = {
        {"2+3*4", "14", vtInt64},
        {"2*3^2", "36", vtDouble},
        {"2*(3^2)", "18", vtDouble},
        {"10-2-3", "5", vtInt64},
        {"-5", "-5", vtInteger},
        {"-(2+3)", "-5", vtInt64},
        {"2*(-3)", "-6", vtInt64},
        {"5-(-3)", "8", vtInt64},
        {"Sqrt 16+1", "5", vtDouble},
        {"Sqrt 4*2", "4", vtDouble},
        {"Sqrt(4)", "2", vtDouble},
        {"Sqrt Sqrt 16", "2", vtDouble},
        {"2*Sqrt 4", "4", vtDouble},
        {"2*3!", "720", vtInt64},
        {"5!*2", "240", vtInt64},
        {"(1+2)*3", "9", vtInt64},
        {"((2))", "2", vtInt64},
        {"2 *\n3", "6", vtInt64},
        {"2*Pi", "6.28318530717959", vtDouble},
        {"Pi*2", "6.28318530717959", vtDouble},
        {"a div b", "3", vtInt64},
        {"a*b+x", "15.5", vtDouble},
        {"Max(1, 2)*2", "4"},
        {"Max(Max(1, 5), 3)", "5"},
        {"Max((1+2), 2)", "3"},
        {"Max(1+2, 2)", "3"},
        {"Max(-+5, 1)", "5"},
        {"Max(-2-3, 0)", "1"},
        {"Max(-(2+3), -7)", "-5"},
        {"3/2", "1.5", vtDouble},
        {"1/3", "0.333333333333333", vtDouble},
        {"1e5", "100000", vtDouble},
        {"1.5", "1.5", vtDouble},
        {"$1F", "31", vtInteger},
        {"0x1F", "31", vtInteger},
        {"007", "7", vtInteger},
        {"Void", "0", vtInteger},
        {"True", "-1", vtInt64},
        {"False", "0", vtInt64},
        {"Script(1, 2, 3)", "6", vtInt64},
    };
    CheckLanguageRows(p, rows, std::size(rows));
}

// A type name converts the single element after it, and a quoted text is accepted only as a
// function parameter, not as part of a sum.
TEST(FormulaLanguage, TypeNamesAndQuoting)
{
    LanguageParser p;
    // Conversions keep the low bits: 300 - 256 = 44 for Byte, 70000 - 65536 = 4464 for Word, and
    // 200 - 256 = -56 for Shortint. Inside a quoted parameter a doubled quote stands for one quote
    // character.
    const Row rows[] = {
        {"Byte 300", "44", vtInteger},
        {"Word 70000", "4464", vtInteger},
        {"Shortint 200", "-56", vtInteger},
        {"Integer 5/2", "2.5", vtDouble},
        {"Double 5", "5", vtInteger},
        {"Byte(300)", "300", vtInt64}, // a bracketed part is not converted
        {"String 5", "\"5\" cannot have type of string"},
        {"String Pi", "\"Pi\" cannot have type of string"},
        {"String (1+2)", "\"1 + 2\" cannot have type of string"},
        {"\"abc\"", "\"abc\" cannot be the part of math expression"},
        {"\"a+b\"", "\"a+b\" cannot be the part of math expression"},
        {"StrToInt(\"12\")", "12", vtInt64},
        {"StrToInt(\" 12 \")", "12"},
        {"StrToInt(\"\"\"7\"\"\")", "7"},
        {"StrToInt(\"{1}\")", "'{1}' is not a valid integer value"},
        {"StrToInt(\"(\")", "Bracket character expected"},
        {"StrToIntDef(\"1,5\", 3)", "3"},
        {"StrToIntDef(\"$10\", 3)", "16"},
        {"StrToInt(\"1.5\")", "'1.5' is not a valid integer value"},
        {"StrToFloat(\"2.5\")", "2.5", vtDouble},
        {"StrToFloat(\"abc\")", "'abc' is not a valid floating point value"},
        {"StrToFloatDef(\"abc\", 4)", "4", vtDouble},
        {"{1}", "Text \"{1}\" contains reserved character: \"{\""},
        {"2+}", "Text \"2+}\" contains reserved character: \"}\""},
    };
    CheckLanguageRows(p, rows, std::size(rows));
}

TEST(FormulaLanguage, ErrorMessages)
{
    LanguageParser p;
    // A sign splits the text into terms before operators are matched with operands. In "2*-3" the
    // "*" is therefore the last element of its term and lacks an operand, while "5--3" has an
    // empty term between the two signs. Several messages quote the text with the outer brackets of
    // a part removed, as "(2)(3)" becomes "2(3)". The wording is compared exactly, so any change
    // to a message must be repeated here.
    const Row rows[] = {
        {"", "Empty text: \"\""},
        {"   ", "Empty text: \"\""},
        {"()", "Empty text: \"\""},
        {"2*-3", "Function \"*\" requires expression after itself: \"2*-3\""},
        {"5--3", "Expression expected: \"5--3\""},
        {"2+", "Expression expected: \"2+\""},
        {"1e-5", "Unknown element: \"1e\""},
        {"1,5", "Unknown element: \"1,5\""},
        {"adivb", "Unknown element: \"adivb\""},
        {"Pix", "Unknown element: \"Pix\""},
        {"2 3", "Unknown element: \"2 3\""},
        {"2+*3", "Function \"2+*3\" requires expression before itself"},
        {"* 2", "Function \"* 2\" requires expression before itself"},
        {"2 *", "Function \"*\" requires expression after itself: \"2 *\""},
        {"Sqrt", "Function \"Sqrt\" requires expression after itself: \"Sqrt\""},
        {"Max", "Function \"Max\" requires parameters: \"Max\""},
        {"Max 5", "Function \"Max\" does not require expression after itself: \"Max 5\""},
        {"Pi 5", "Function \"Pi\" does not require expression after itself: \"Pi 5\""},
        {"5 Pi", "Function \"Pi\" does not require expression before itself: \"5 Pi\""},
        {"2 Max(1, 2)", "Function \"Max\" does not require expression before itself: \"2 Max(1, 2)\""},
        {"Pi Pi", "Function \"Pi\" does not require expression after itself, function \"Pi\" does not require "
                  "expression before itself: \"Pi Pi\""},
        {"2**3", "Function \"*\" requires expression after itself, function \"*\" requires expression before "
                 "itself: \"2**3\""},
        {"(2)(3)", "Function expected: \"2(3)\""},
        {"2(3)", "\"2\" does not require expression after itself: \"2(3)\""},
        {"Pi(1)", "Function \"Pi\" does not require parameters"},
        {"Sqrt(4)(5)", "Function expected: \"Sqrt(4)(5)\""},
        {"(1", "Bracket character expected"},
        {"Max(1, 2", "Bracket character expected"},
        {"Max(\"4\", 2)", "String type is not applicable for the Max function parameter with index 1"},
        {"SetDecimalSeparator(5)",
         "Integer type found, but String type expected for the SetDecimalSeparator function parameter with index 1"},
        {"Mean()", "Not enough parameters for function \"Mean\""},
        {"Max(1, 2, 3)", "Too much parameters for function \"Max\""},
        {"Max(1,,2)", "Expression expected: \"1,,2\""},
        {"Parse(5)", "Integer type found, but String type expected for the Parse function parameter with index 1"},
        {"Parse(\"2+\")", "Expression expected: \"2+\""},
        {"1 div 0", "Division by zero"},
    };
    CheckLanguageRows(p, rows, std::size(rows));
}

TEST(FormulaLanguage, OperatorsComparisonsAndTruth)
{
    LanguageParser p;
    // Sets a known starting value, because the epsilon lives outside the parser and constructing a
    // new one is not what sets it here. The "=" and GetEpsilon rows depend on it.
    SetEpsilon(0);
    // True is -1 and false is 0. Bit operators round a real operand first: 5.5 becomes 6, and 6
    // and 3 is 2. The shift count wraps at the operand's width, so "1 shl 33" shifts by 33 - 32 =
    // 1. Conditions are rounded and then cut to a byte: 0.4 gives 0 and is false, 0.6 gives 1 and
    // is true, and 256 has a zero low byte and is false. EnsureRange looks at the lower bound
    // first, so the reversed range 10 to 1 turns 5 into 10.
    const Row rows[] = {
        {"5 and 3", "1", vtInt64},
        {"5.5 and 3", "2", vtDouble},
        {"5 or 2", "7"},
        {"5 xor 1", "4"},
        {"1 shl 33", "2"},
        {"one shl 33", "8589934592"},
        {"Shortint 255 shr 1", "2147483647"},
        {"not 1", "254"},
        {"not 0", "-1"},
        {"Succ i32", "-2147483648", vtInt64},
        {"Succ 4294967295", "0"},
        {"Succ w", "0"},
        {"Pred 0", "-1"},
        {"Succ 2.5", "3"},
        {"0.3 = (0.1 + 0.2)", "-1"},
        {"1 = 1.0000001", "0"},
        {"200 > -1", "Function \">\" requires expression after itself: \"200 > -1\""},
        {"200 > (-1)", "-1"},
        {"w > (-1)", "-1"},
        {"5 < 3", "0"},
        {"1 <> 2", "-1"},
        {"2 >= 2", "-1"},
        {"2 <= 1.5", "0"},
        {"If(256, 1, 2)", "2"},
        {"If(-1, 1, 2)", "1"},
        {"If(0.6, 1, 2)", "1"},
        {"If(0.4, 1, 2)", "2"},
        {"If(2.6, 1, 2)", "1"},
        {"If(0, 5)", "0", vtInteger},
        {"IfThen(1, 2, 3)", "2"},
        {"IsZero(1E-13)", "-1"},
        {"IsZero(1E-11)", "0"},
        {"IsZero(0.5, 1)", "-1"},
        {"SameValue(1, 1.0000001)", "0"},
        {"SameValue(1, 1.1, 0.2)", "-1"},
        {"EnsureRange(5, 10, 1)", "10"},
        {"EnsureRange(5.5, 1, 3)", "3", vtDouble},
        {"EnsureRange(-5, 1, 3)", "1", vtInt64},
        {"GetEpsilon", "0", vtDouble},
    };
    CheckLanguageRows(p, rows, std::size(rows));

    EXPECT_EQ(p.AsInteger(QStringLiteral("SetEpsilon(0.5)")), -1);
    // The difference of 0.4 lies within the epsilon of 0.5 that the formula above has just set.
    EXPECT_EQ(p.AsInteger(QStringLiteral("1 = 1.4")), -1);
    EXPECT_EQ(p.AsDouble(QStringLiteral("GetEpsilon")), 0.5);
    // Puts back the value used at the start, since the 0.5 set by the formula would otherwise
    // outlast this parser and change comparisons made later in the same process.
    SetEpsilon(0);
}

// Follows variables through New, Get, Set, Find and Delete. Refusals by these functions are
// answered with 0, not with an error; only parameters of the wrong type raise one.
TEST(FormulaLanguage, ScriptVariables)
{
    LanguageParser p;
    // The order of the rows matters, as each works on the variables left by the earlier ones.
    // Names ignore case and surrounding spaces, so "V" is already taken once "v" exists, and " v "
    // finds it. Script adds up its parameters: New answers -1 and Get gives 2.5, which makes 1.5.
    const Row rows[] = {
        {"New(\"v\", 5)", "-1"},
        {"New(\"V\", 6)", "0"},
        {"v*2", "10"},
        {"Get(\"y\")", "0"},
        {"Get(\" v \")", "5"},
        {"Find(\"v\")", "-1"},
        {"Find(\"nothing\")", "0"},
        {"Set(\"v\", 7)", "-1"},
        {"Get(\"v\")", "7"},
        {"Set(\"nothing\", 7)", "0"},
        {"Set(\"x\", 4)", "-1"}, // a host variable is written
        {"x", "4"},
        // Constants keep their value and are not deleted.
        {"Set(\"Pi\", 3)", "0"},
        {"Delete(\"Pi\")", "0"},
        {"Pi", "3.14159265358979"},
        // Host variables are not deleted either; only variables made by "New".
        {"Delete(\"a\")", "0"},
        {"Delete(\"v\")", "-1"},
        {"Find(\"v\")", "0"},
        {"Delete(\"v\")", "0"},
        // A name the parser refuses makes no variable and answers false.
        {"New(\"bad name\", 1)", "0"},
        {"New(\"1st\", 1)", "0"},
        {"New(\"Sqrt\", 1)", "0"},
        {"Find(\"bad name\")", "0"},
        {"New(\"Delete\", 1)", "0"},
        {"New(\"\", 1)", "0"},
        {"Script(New(\"q\", 2.5), Get(\"q\"))", "1.5"},
        {"Get(5)", "Integer type found, but String type expected for the Get function parameter with index 1"},
        {"New(\"z\", \"t\")", "String type is not applicable for the New function parameter with index 2"},
    };
    CheckLanguageRows(p, rows, std::size(rows));
    // Without a third parameter New makes a variable that Optimize must not fold, because a later
    // Set may change it. Its type comes from the start value, here the real number 2.5.
    EXPECT_FALSE(p.FindFunction(QStringLiteral("q"))->Optimizable);
    EXPECT_EQ(p.FindFunction(QStringLiteral("q"))->ReturnType, vtDouble);
    // The third parameter True marks the variable as one that may be folded into a constant.
    EXPECT_EQ(p.AsInteger(QStringLiteral("New(\"opt\", 1, True)")), -1);
    EXPECT_TRUE(p.FindFunction(QStringLiteral("opt"))->Optimizable);
}

// Uses two side effects, Set and the Tick counter, to show which parameters are evaluated and how
// often.
TEST(FormulaLanguage, ControlFunctionsEvaluateReferencesWhenAsked)
{
    LanguageParser p;
    p.AsValue(QStringLiteral("New(\"v\", 0)"));
    // If evaluates just the branch it takes, so this Set does not run and "v" is still 0 on the
    // next line.
    EXPECT_EQ(p.AsInteger(QStringLiteral("If(0, Set(\"v\", 1), 2)")), 2);
    EXPECT_EQ(p.AsInteger(QStringLiteral("Get(\"v\")")), 0);
    // IfThen evaluates both branches before choosing: the result is 2, yet the Set in the other
    // branch has run and "v" is now 1.
    EXPECT_EQ(p.AsInteger(QStringLiteral("IfThen(0, Set(\"v\", 1), 2)")), 2);
    EXPECT_EQ(p.AsInteger(QStringLiteral("Get(\"v\")")), 1);

    // A reference to the counter behind Tick, which raises it by one and returns the new count.
    int &ticks = p.math.ticks;
    ticks = 0;
    EXPECT_EQ(p.AsInteger(QStringLiteral("If(1, Tick, Tick)")), 1);
    EXPECT_EQ(ticks, 1);
    // The branch not taken is not evaluated, also inside calls of its own.
    EXPECT_EQ(p.AsInteger(QStringLiteral("If(1, 5, Max(Tick, Set(\"v\", 9)))")), 5);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(p.AsInteger(QStringLiteral("Get(\"v\")")), 1);
    // While tests its condition before the first pass, so a false condition leaves the body unrun
    // and the sum at 0.
    EXPECT_EQ(p.AsInteger(QStringLiteral("While(0, Tick)")), 0);
    EXPECT_EQ(ticks, 1);
    // Repeat runs the body before testing and stops once the condition is true. The single pass
    // raises the counter from 1 to 2, and that 2 is the sum.
    EXPECT_EQ(p.AsInteger(QStringLiteral("Repeat(Tick, 1)")), 2);
    EXPECT_EQ(ticks, 2);
    // Every evaluation runs the argument again.
    ticks = 0;
    // The condition sees 1, 2, 3 and then 4, so it is evaluated four times but allows three
    // passes, and 3 * 10 = 30.
    EXPECT_EQ(p.AsInteger(QStringLiteral("While(Tick < 4, 10)")), 30);
    EXPECT_EQ(ticks, 4);

    // "For" with a temporary variable: the sum of the bodies, and the variable is gone afterwards.
    EXPECT_EQ(p.AsInteger(QStringLiteral("For(\"i\", 0, Get(\"i\") < 5, Set(\"i\", Get(\"i\") + 1))")), -5);
    EXPECT_EQ(p.FindFunction(QStringLiteral("i")), nullptr);
    // With an existing variable it is set to the start and left as the loop leaves it.
    EXPECT_EQ(p.AsInteger(QStringLiteral("For(\"v\", 1, Get(\"v\") <= 3, Set(\"v\", Get(\"v\") + 1))")), -3);
    EXPECT_EQ(p.AsInteger(QStringLiteral("Get(\"v\")")), 4);
    // A failing body still removes the temporary variable.
    EXPECT_EQ(ErrorOf([&] { p.AsValue(QStringLiteral("For(\"j\", 0, 1, StrToInt(\"x\"))")); }),
              QStringLiteral("'x' is not a valid integer value"));
    EXPECT_EQ(p.FindFunction(QStringLiteral("j")), nullptr);
    // The condition is false at the start, so there are no passes and the sum is 0.
    EXPECT_EQ(p.AsInteger(QStringLiteral("For(\"k\", 2, 0, 1)")), 0);
}

TEST(FormulaLanguage, LoopsStopAtTheirLimits)
{
    LanguageParser p;
    // The limit counts the passes of a loop; a small one makes the endless loops below end quickly
    // with a predictable message.
    p.SetLoopLimit(1000);
    EXPECT_EQ(ErrorOf([&] { p.AsValue(QStringLiteral("While(1, 1)")); }),
              QStringLiteral("Function \"While\" exceeded the limit of 1000 passes"));
    EXPECT_EQ(ErrorOf([&] { p.AsValue(QStringLiteral("Repeat(1, 0)")); }),
              QStringLiteral("Function \"Repeat\" exceeded the limit of 1000 passes"));
    EXPECT_EQ(ErrorOf([&] { p.AsValue(QStringLiteral("For(\"i\", 0, 1, 1)")); }),
              QStringLiteral("Function \"For\" exceeded the limit of 1000 passes"));
    EXPECT_EQ(p.FindFunction(QStringLiteral("i")), nullptr);
    // Exactly at the limit is allowed.
    EXPECT_EQ(p.AsInteger(QStringLiteral("Script(New(\"n\", 0), While(Get(\"n\") < 1000, Set(\"n\", Get(\"n\") + 1)))")),
              -1001);

    // A pass limit of 0 switches that limit off, so only the time limit can end the loops below.
    p.SetLoopLimit(0);
    p.SetLoopTimeLimit(50);
    EXPECT_EQ(ErrorOf([&] { p.AsValue(QStringLiteral("While(1, 1)")); }),
              QStringLiteral("Function \"While\" exceeded the time limit of 50 ms"));
    // Nested loops are bounded by the outer loop's time.
    EXPECT_EQ(ErrorOf([&] { p.AsValue(QStringLiteral("While(1, Repeat(1, 1))")); }),
              QStringLiteral("Function \"While\" exceeded the time limit of 50 ms"));
}

// The inner text sees the variables of the outer parser, as "a*b" gives 7 * 2 = 14. Nesting a
// Parse inside a quoted text needs its quotes doubled.
TEST(FormulaLanguage, ParseEvaluatesTextsWithTheSameParser)
{
    LanguageParser p;
    const Row rows[] = {
        {"Parse(\"2+3\")", "5"},
        {"Parse(\"Parse(\"\"2*3\"\")\")", "6"},
        {"Parse(\"a*b\", True)", "14"},
        {"Parse(\"Max(1, 2)\") * 2", "4"},
    };
    CheckLanguageRows(p, rows, std::size(rows));
}

TEST(FormulaEvaluation, WithoutSubsequentExecutionTheResultsAreTheSame)
{
    LanguageParser p;
    const char *formulas[] = {"(1+2)*(3+4)", "2*(3^2)", "-(2+3)*((1))", "Max((1+2), (2*3)) + (5)", "Sqrt(4*(2+2))"};
    for (const char *f : formulas) {
        // Set again in each pass, because the previous pass ends with the options at 0.
        p.SetExecuteOptions(eoSubsequent);
        const QString subsequent = p.AsString(QString::fromUtf8(f));
        p.SetExecuteOptions(0);
        EXPECT_EQ(p.AsString(QString::fromUtf8(f)), subsequent) << f;
    }
}

TEST(FormulaEvaluation, CompiledLayout)
{
    LanguageParser p;
    TByteDynArray s = Compile(p, QStringLiteral("5"));
    // 68 bytes are a 32-byte script header, a 16-byte term header and a 20-byte number item.
    EXPECT_EQ(s.size(), 68u);
    EXPECT_TRUE(IsNumberScript(s.data(), 68, 1));

    s = Compile(p, QStringLiteral("(1+2)*(3)"));
    ASSERT_EQ(ScriptCountOf(s.data()), 2);
    // The header grows by a 4-byte offset for each bracketed script, so two of them make 32 + 2 *
    // 4 = 40.
    EXPECT_EQ(HeaderSizeOf(s.data()), 40);
    for (int k = 0; k < 2; ++k) {
        // Offsets count from the start of the outer script and point at the nested script itself;
        // the item code lies in the 4 bytes before it.
        const int32_t offset = GetInt(s.data() + 32 + 4 * k);
        EXPECT_EQ(GetInt(s.data() + offset - 4), scScript);
        EXPECT_GE(ScriptSizeOf(s.data() + offset), 68);
    }
    EXPECT_EQ(ScriptSizeOf(s.data()), static_cast<int32_t>(s.size()));
    // The term of "(1+2)*(3)": code 3, function "*", code 3.
    const uint8_t *term = s.data() + 40;
    // The first item of a term follows its 16-byte header.
    EXPECT_EQ(GetInt(term + 16), scScript);

    s = Compile(p, QStringLiteral("-Byte 7"));
    // There are no nested scripts here, so the first term starts right after the 32 fixed bytes.
    // Its header stores both the sign and the type name, which therefore do not appear as items.
    const uint8_t *t = s.data() + 32;
    EXPECT_EQ(GetInt(t + stOperation), opSubtract);
    EXPECT_EQ(t[stTyped], 1);
    EXPECT_EQ(GetInt(t + stTypeHandle), p.ByteHandle());

    s = Compile(p, QStringLiteral("Max(1, \"a\")"));
    // The parameter list starts after its 4-byte item code, so the search inside it begins at list
    // + 4.
    uint8_t *list = ParseHelper().FindItem(s.data(), scParameters, 0);
    ASSERT_NE(list, nullptr);
    uint8_t *text = ParseHelper().FindItem(list + 4, scString, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(GetInt(text + 4), 2);
}

TEST(FormulaEvaluation, OptimizingFoldsConstantParts)
{
    LanguageParser p;
    // Folding also reorders the terms: the constant 2*Pi comes first in the text but is written as
    // one number term behind the term of x.
    TByteDynArray s = Compile(p, QStringLiteral("2*Pi+x"));
    p.Optimize(s);
    // The term of x, then one number term.
    const uint8_t *first = s.data() + HeaderSizeOf(s.data());
    EXPECT_EQ(GetInt(first + 16), scFunction);
    EXPECT_EQ(GetInt(first + 20), *p.FindFunction(QStringLiteral("x"))->Handle);
    // A term begins with its own size, so adding that size leads to the next term.
    const uint8_t *second = first + GetInt(first);
    EXPECT_TRUE(IsNumberScript(second, 36, 0));
    EXPECT_DOUBLE_EQ(RealOf(TermNumber(second)), 2 * 3.141592653589793);
    // Nothing may follow the 36-byte number term, and the size in the header must have been
    // lowered to match.
    EXPECT_EQ(second + 36, s.data() + ScriptSizeOf(s.data()));
    EXPECT_DOUBLE_EQ(p.Execute(s)->Float64, 2 * 3.141592653589793 + 1.5);

    TByteDynArray r = Compile(p, QStringLiteral("Random 10"));
    p.Optimize(r);
    const uint8_t *call = ParseHelper().FindItem(r.data(), scFunction, 0);
    ASSERT_NE(call, nullptr);
    // Random has a constant operand but must stay a call, since folding it would freeze one result
    // into the script.
    EXPECT_EQ(GetInt(call + 4), p.hRandom);

    TByteDynArray whole = Compile(p, QStringLiteral("Max(1, 2) + Sqrt 16 * (2+1)"));
    p.Optimize(whole);
    EXPECT_TRUE(IsNumberScript(whole.data(), static_cast<int32_t>(whole.size()), 1));
    // 2 + 4 * 3 = 14, all folded into one number.
    EXPECT_EQ(RealOf(TermNumber(whole.data(), 1)), 14);

    // Optimized scripts give the values of the scripts they come from.
    const char *formulas[] = {"(1+2)*x",         "x*(-3)",         "Max(x, 2)",  "2-x*3+4",      "Max(1+x, (2))",
                              "If(x > 1, 2, 3)", "Sqrt(x*x) + Pi", "Succ 5 * x", "Byte 300 + x", "-(x+1)-(x*2)",
                              // the operand of a call that stays is no left value of the next operator
                              "x/2*3",           "x*2^2",          "x/(2)*3",    "x/Sqrt 4*3",   "2*Random 10*3"};
    // Rows such as "x/2*3" guard the left to right order: with x at 1.5 the value is 0.75 * 3 =
    // 2.25, while folding 2*3 first would give 1.5 / 6 = 0.25.
    for (const char *f : formulas) {
        const QString text = QString::fromUtf8(f);
        TByteDynArray plain = Compile(p, text);
        TByteDynArray optimized = plain;
        p.Optimize(optimized);
        EXPECT_EQ(ValueToText(*p.Execute(optimized)), ValueToText(*p.Execute(plain))) << f;
    }
    TByteDynArray neg = Compile(p, QStringLiteral("x*(-3)"));
    p.Optimize(neg);
    // The brackets around the folded negative number are needed, because the parser refuses a sign
    // directly after "*".
    EXPECT_EQ(p.ScriptToString(neg.data()), QStringLiteral("x * (-3)"));
}

// Compares the printed text in the three modes: rmUserDeclared keeps the type names written in the
// formula, rmNone drops them, and rmFull prints one for each number.
TEST(FormulaEvaluation, PrintingScripts)
{
    LanguageParser p;
    struct Case
    {
        const char *formula;
        TRetrieveMode mode;
        const char *text;
    } cases[] = {
        {"2+3*Max(1, 2)", rmUserDeclared, "2 + 3 * Max (1, 2)"},
        {"-5", rmUserDeclared, "- 5"},
        {"10-2-3", rmUserDeclared, "10 - 2 - 3"},
        {"(1+2)*x", rmUserDeclared, "(1 + 2) * x"},
        {"Byte 7+1", rmUserDeclared, "Byte 7 + 1"},
        {"Byte 7+1", rmNone, "7 + 1"},
        {"2+1.5", rmFull, "Integer 2 + Double 1.5"},
        {"StrToInt(\"5\")", rmNone, "StrToInt (\"5\")"},
        {"Max(-2-3, 0)", rmNone, "Max (- 2 - 3, 0)"},
    };
    for (const Case &c : cases) {
        TByteDynArray s = Compile(p, QString::fromUtf8(c.formula));
        EXPECT_EQ(p.ScriptToString(s.data(), c.mode), QString::fromUtf8(c.text)) << c.formula;
    }
    TByteDynArray s = Compile(p, QStringLiteral("2+Max(1, 2)"));
    // This overload takes the delimiter and the bracket pair from the caller; the pair at index 1
    // is the square one.
    EXPECT_EQ(p.ScriptToString(s.data(), QStringLiteral("_"), Brackets[1], rmNone), QStringLiteral("2_+ Max_[1, 2]"));
}

TEST(FormulaEvaluation, LongTextParametersAreCut)
{
    LanguageParser p;
    int32_t h = -1;
    // Returns the length of the text it receives, which makes the cut visible as a number.
    struct Len
    {
        TValue Call(const TFunction *, const TType *, const TParameterArray &ps)
        {
            return MakeValue(static_cast<int32_t>(ps.at(0).Text.size()));
        }
    } len;
    p.AddFunction(QStringLiteral("Len"), h, fkMethod, MakeArrayMethod(&MethodThunk<&Len::Call>::Call, &len, pkValue, 1),
                  true, true, vtInteger);
    const QString longText = QString(QStringLiteral("y")).repeated(1500);
    // 1500 characters go in and 1023 arrive; the rest is dropped without an error.
    EXPECT_EQ(p.AsInteger(QStringLiteral("Len(\"") + longText + QStringLiteral("\")")), 1023);
}

// A cached compile must give the same bytes as a fresh one. The repeated parts inside the formulas
// and the second round give the cache something to reuse.
TEST(FormulaEvaluation, CachedAndUncachedCompilesAgree)
{
    LanguageParser cached;
    LanguageParser plain;
    plain.SetCached(false);
    const char *formulas[] = {"2*x+1", "Max(1, x)+Max(1, x)", "(x+1)*(x+1)", "-x-x", "Max(x*2, 1)"};
    for (int round = 0; round < 2; ++round) {
        for (const char *f : formulas) {
            const QString text = QString::fromUtf8(f);
            EXPECT_EQ(Compile(cached, text), Compile(plain, text)) << f << " round " << round;
            EXPECT_EQ(cached.AsString(text), plain.AsString(text)) << f;
        }
    }
    EXPECT_GT(cached.Cache()->Script()->Count(), 0);
    // The parser with caching switched off must not have stored anything along the way.
    EXPECT_EQ(plain.Cache()->Script()->Count(), 0);
    // A text with "=" is never cached.
    cached.Cache()->Clear();
    Compile(cached, QStringLiteral("1 = 1"));
    EXPECT_EQ(cached.Cache()->Script()->Count(), 0);
}

TEST(FormulaEvaluation, DeepNestingIsRefused)
{
    LanguageParser p;
    const QString deep = QString(QStringLiteral("(")).repeated(500) + u'1' + QString(QStringLiteral(")")).repeated(500);
    EXPECT_EQ(ErrorOf([&] { p.AsValue(deep); }), QStringLiteral("Expression is nested too deeply"));
    // Prefix calls nest without any brackets, because each Sqrt takes the next one as its operand,
    // so the depth limit has to cover them as well.
    const QString chain = QString(QStringLiteral("Sqrt ")).repeated(5000) + u'1';
    EXPECT_EQ(ErrorOf([&] { p.AsValue(chain); }), QStringLiteral("Expression is nested too deeply"));
    const QString fine = QString(QStringLiteral("(")).repeated(100) + u'1' + QString(QStringLiteral(")")).repeated(100);
    EXPECT_EQ(p.AsInteger(fine), 1);
}

TEST(FormulaEvaluation, CorruptScriptsRaiseScriptError)
{
    LanguageParser p;
    TByteDynArray s = Compile(p, QStringLiteral("2*x"));
    // The offset adds up the script header of 32, the term header of 16, the number item 2 of 20
    // bytes and the 4-byte code of the function item. No function has the handle written there.
    SetInt(s.data() + 32 + 16 + 20 + 4, 9999); // the handle of "*"
    EXPECT_EQ(ErrorOf([&] { p.Execute(s); }), QStringLiteral("Script error"));
    TByteDynArray t = Compile(p, QStringLiteral("2*x"));
    SetInt(t.data() + 32, 4000); // term size beyond the script
    EXPECT_EQ(ErrorOf([&] { p.Execute(t); }), QStringLiteral("Script error"));
    // Cut inside the last item (the number of its last term): the walk stops at the cut.
    for (const char *formula : {"a + 7", "a + Sqrt 7", "Max[a, 7]", "a + (1 + 7)"}) {
        TByteDynArray u = Compile(p, QString::fromUtf8(formula));
        uint8_t *last = nullptr;
        ForEachTerm(u.data(), [&](uint8_t *term, int32_t &position, int32_t termEnd) {
            last = term;
            // Moving the position to the end of the term skips its items, so last ends up at the
            // last term of the outer script.
            position = termEnd;
        });
        const int32_t cut = 12;
        // The term size, the script size and the array are shortened by the same 12 bytes, so the
        // outer sizes still agree with each other. Only the number item of 20 bytes, and any
        // nested part around it, now reaches past the end.
        SetInt(last, GetInt(last) - cut);
        SetInt(u.data() + shScriptSize, ScriptSizeOf(u.data()) - cut);
        u.resize(u.size() - cut);
        EXPECT_EQ(ErrorOf([&] { p.Execute(u); }), QStringLiteral("Script error")) << formula;
        EXPECT_EQ(ErrorOf([&] { p.Optimize(u); }), QStringLiteral("Script error")) << formula;
        EXPECT_EQ(ErrorOf([&] { p.ScriptToString(u.data()); }), QStringLiteral("Script error")) << formula;
    }
}

namespace {

// Functions that take the handle of a removed variable; they count their calls.
struct StaleCalls
{
    // The three methods differ in the operands they demand: one value, two values or a parameter
    // list. None of them should be reached by the unoptimized scripts below.
    TValue One(const TFunction *, const TType *, const TValue &)
    {
        ++calls;
        return MakeValue(int32_t(1));
    }
    TValue Two(const TFunction *, const TType *, const TValue &, const TValue &)
    {
        ++calls;
        return MakeValue(int32_t(2));
    }
    TValue List(const TFunction *, const TType *, const TParameterArray &)
    {
        ++calls;
        return MakeValue(int32_t(3));
    }
    int calls = 0;
};

} // namespace

// A script compiled while "x" was a variable, run after "x" gave its handle to a function that
// takes an operand: the script (or its bracket or list) ends where that operand should be. The walk
// stops at the end of the term: "Script error", and the calls of "Tick" after it are not run.
TEST(FormulaEvaluation, ScriptsOfAnOlderTableStayInsideTheirBytes)
{
    const char *formulas[] = {"1 + x", "Sqrt x", "2 * (1 + x) * Tick", "Max[2, x]", "If[1, 2, x]"};
    // Shared by every combination and declared outside the loops, because the methods keep a
    // pointer to it while each parser exists.
    StaleCalls stale;
    const TFunctionMethod methods[] = {
        MakeSingleParameterMethod(&MethodThunk<&StaleCalls::One>::Call, &stale, false, true),
        MakeDoubleParameterMethod(&MethodThunk<&StaleCalls::Two>::Call, &stale),
        MakeArrayMethod(&MethodThunk<&StaleCalls::List>::Call, &stale, pkValue, 1),
    };
    for (const char *formula : formulas) {
        for (const TFunctionMethod &method : methods) {
            SCOPED_TRACE(formula);
            SCOPED_TRACE(static_cast<int>(method.MethodType));
            // A fresh parser for each combination, since the steps below change its function
            // table.
            TestParser p;
            double x = 4;
            p.AddVariable(QStringLiteral("x"), x);
            // The variable was added last, so its handle is the last index of the function array.
            const int32_t handle = static_cast<int32_t>(p.FData()->FArray.size()) - 1;
            const TByteDynArray script = Compile(p, QString::fromUtf8(formula));
            TByteDynArray before = script;
            // Running the script while "x" still exists shows that it is valid, so the errors
            // below come from the changed table.
            ASSERT_NE(ValueToText(*p.Execute(before)), QString());
            // The run above may have called Tick, as one of the formulas contains it.
            p.math.ticks = 0;

            ASSERT_TRUE(p.DeleteFunction(handle));
            int32_t taken = -1;
            ASSERT_TRUE(p.AddFunction(QStringLiteral("Stale"), taken, fkMethod, method, true, true, vtInteger));
            // The rest means something only if the new function has taken over the very handle
            // that the compiled script refers to.
            ASSERT_EQ(taken, handle);
            // The bytes after the script are a call of "Tick".
            TByteDynArray followed = script;
            AppendFunctionItem(followed, p.hTick);
            AppendFunctionItem(followed, p.hTick);
            for (int run = 0; run < 4; ++run) {
                // Each run gets its own copy, so changes that Execute makes to the bytes cannot
                // carry over to the next run.
                TByteDynArray exact = script;
                EXPECT_EQ(ErrorOf([&] { p.Execute(exact); }), QStringLiteral("Script error"));
                TByteDynArray padded = followed;
                // Passing a bare pointer hides the array's size, so only the sizes stored in the
                // script keep the walk from reaching the Tick calls behind it.
                EXPECT_EQ(ErrorOf([&] { p.Execute(padded.data()); }), QStringLiteral("Script error"));
            }
            EXPECT_EQ(p.math.ticks, 0);
            EXPECT_EQ(stale.calls, 0);
            TByteDynArray optimized = script;
            EXPECT_EQ(ErrorOf([&] {
                          p.Optimize(optimized);
                          p.Execute(optimized);
                      }),
                      QStringLiteral("Script error"));
            EXPECT_EQ(p.math.ticks, 0);
            EXPECT_TRUE(p.ScriptToString(script.data()).contains(QStringLiteral("Stale")));
            // Calls made during the optimized run are not checked, and they must not count against
            // the next combination.
            stale.calls = 0;
        }
    }
}

TEST(FormulaEvaluation, RandomTextsGiveAValueOrAFormulaError)
{
    LanguageParser p;
    // Keeps random texts with endless loops short.
    p.SetLoopLimit(200);
    const char *tokens[] = {"1",   "2.5",   "a",      "b",     "+",      "-",      "*",     "/",     "(",     ")",
                            "[",   "]",     ",",      " ",     "\"",     "x",      "If",    "Max",   "New",   "Set",
                            "Get", "For",   "While",  "Repeat", "Script", "Parse", "not",   "and",   "shl",   "=",
                            "<",   ">=",    "Byte",   "String", "$",      "e",      "!",     "Succ",  "{",     ";",
                            "'",   "Void",  "True",   "\"\"",   "Delete", "Find",   "IsZero", "Sqrt", "div",   "0"};
    // The fixed seed and the plain remainder below give the same texts on every platform, so a
    // failing text can be reproduced.
    std::mt19937 rng(20240611);
    int values = 0;
    for (int n = 0; n < 5000; ++n) {
        QString text;
        const int length = static_cast<int>(rng() % 10) + 1;
        for (int k = 0; k < length; ++k)
            text += QString::fromLatin1(tokens[rng() % std::size(tokens)]);
        // Only formula errors are caught. Any other exception type leaves the test body and fails
        // it, as does a crash while a script is compiled, run, optimized or printed.
        try {
            TByteDynArray s = Compile(p, text);
            const QString plain = ValueToText(*p.Execute(s));
            TByteDynArray optimized = s;
            p.Optimize(optimized);
            p.Execute(optimized);
            p.ScriptToString(s.data(), rmFull);
            ++values;
            (void)plain;
        } catch (const Exception &) {
        }
    }
    // Guards against a run in which every text was refused and the later steps were never
    // completed.
    EXPECT_GT(values, 0);
}
