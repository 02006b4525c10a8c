// Compiled evaluation against the interpreter: the same parser runs every formula with its
// programs on and off, and the results, their types, the error texts and every byte of the scripts
// must agree.
#include "FormulaTestSupport.h"

#include "formula/FastPath.h"
#include "formula/NumberUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

using namespace formula;
using namespace formula::test;

namespace {

// Host functions: some declared pure (their scripts are compiled), some not.
struct HostFunctions
{
    TValue Twice(const TFunction *, const TType *, const TValue &v) { return OperateValues(v, v, opAdd); }
    TValue Half(const TFunction *, const TType *, const TValue &v) { return OperateValues(v, MakeValue(2.0), opDivide); }
    TValue IntDiv(const TFunction *, const TType *, const TValue &l, const TValue &r)
    {
        return OperateValues(l, r, opIntDivide);
    }
    TValue Hyp(const TFunction *f, const TType *, const TParameterArray &p)
    {
        // The count is checked before p[0] and p[1] are read. Both are converted to double, so
        // integer arguments work as well.
        CheckParameterCount(f, p, 2, cmExactly);
        return MakeValue(std::hypot(ConvertValue(p[0].Value, vtDouble).Float64, ConvertValue(p[1].Value, vtDouble).Float64));
    }
};

// Purity is declared by the address of the thunk and not per parser. Twice is left out on purpose,
// so that "Twice a + 1" exercises a method not declared pure. Several tests call this, so
// registering the same method again must do no harm.
void RegisterPureHostFunctions()
{
    TFastPath::RegisterPureMethod(&MethodThunk<&HostFunctions::Half>::Call);
    TFastPath::RegisterPureMethod(&MethodThunk<&HostFunctions::IntDiv>::Call);
    TFastPath::RegisterPureMethod(&MethodThunk<&HostFunctions::Hyp>::Call);
}

// The formulas of the comparison; a new function gets its lines here.
const char *const kFormulas[] = {
    "If(a > 100, b * 0.5 + c, (b - c) / 2)",
    "a * x * x * x + b * x * x + c * x + 7",
    "(a > 1) and (b < 50) and (c <> 3) and (x >= 0) and (a <= 150) and (b = 20) and (n > 0) and (k < 200)",
    "a - b - c",
    "-(a + b) * 2",
    "a / 0 + b / c",
    "(a = x) + (a <> x) * 2 + (a < x) * 4 + (a > x) * 8 + (a <= x) * 16 + (a >= x) * 32",
    "0.1 + 0.2 = 0.3",
    "If(a, b, c)",
    "If(a > b, If(b > c, 1, 2), If(c > x, 3.5, -4))",
    "If(n, k, w)",
    "If(a > 0, -b, -n)",
    "If(a > 0, 5)",
    "If(a)",
    "If(a, b, c, x)",
    "IfThen(a > b, a, b) * 2",
    "Byte 200 + a",
    "Shortint 5 * n + k",
    "Word 60000 + w * k",
    "Smallint 7 - k",
    "Integer 100000 * n",
    "Longword 4000000000 + n - w",
    "Int64 9007199254740993 + a",
    "Single 1.5 * a",
    "Double 2 * f",
    "n * k + w - q",
    "n / k + w / 3",
    "q / n + q * a",
    "f * a + f - n",
    "v * 2 + a",
    "v > a",
    "K * a - Big",
    "n and 7 or k xor w",
    "(n shl 3) + (k shr 1)",
    "not n + Succ k - Pred w",
    "SameValue(a, x) + IsZero(a - x) + EnsureRange(a, b, c)",
    "StrToInt(\"12\") + a",
    "Twice a + 1",
    "Half a + Half(b - c)",
    "If(a > 0, n idiv k, 0)",
    "Hyp(a, b) + c",
    "Ask + a",
    "Nobody + a",
    "((((a + b)))) * (((c)))",
    "a * (-1) - a",
    "x = x",
    "True + False * a + Void",
    "GetEpsilon + a",
    "If(SameValue(a, b), a, b / c) - If(-a > 0, -b, c)",
    "n = k",
    "q > n",
    "(a + b) / (c - x) * (a - c)",
    "(n)idiv(7) - n idiv(3) + (k) idiv 5",
    "(n)and(k) + (w)or(7) + n xor(w)",
};

// Many of these sit on edges of the formulas: the neighbours of 100 decide "a > 100", 0.1 + 0.2 is
// not equal to 0.3 in doubles, and 255.5, 256 and -128.5 lie around the ends of the small integer
// ranges. The zeros lead to divisions by zero, and the infinities and NaN test comparisons and
// conversions.
const double kSpecial[] = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           0.5,
                           2.5,
                           3.0,
                           20.0,
                           100.0,
                           100.00000000000001,
                           99.99999999999999,
                           0.1 + 0.2,
                           0.3,
                           1e-17,
                           -1e-300,
                           1e300,
                           255.5,
                           256.0,
                           -128.5,
                           1e16,
                           9007199254740993.0,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};

// A parser with host variables and functions, and one formula run twice per input.
class Differential
{
public:
    // The parser reads the members below in place, so a new value needs no call to it, but the
    // object must stay where it was built: a copy would leave the parser on the old members. The
    // order of registration matters too, since ShuffleTable relies on which entry follows which.
    explicit Differential(uint32_t seed) : random(seed)
    {
        // Registered ahead of the names the formulas use, so that removing it shifts them all. A
        // script that named a then finds b in that place, and one that named c finds x.
        p.AddVariable(QStringLiteral("z0"), z0);
        p.AddVariable(QStringLiteral("a"), a);
        p.AddVariable(QStringLiteral("b"), b);
        p.AddVariable(QStringLiteral("c"), c);
        p.AddVariable(QStringLiteral("x"), x);
        p.AddVariable(QStringLiteral("n"), n);
        p.AddVariable(QStringLiteral("k"), k);
        p.AddVariable(QStringLiteral("w"), w);
        p.AddVariable(QStringLiteral("q"), q);
        p.AddVariable(QStringLiteral("f"), f);
        p.AddVariable(QStringLiteral("v"), v);
        p.AddConstant(QStringLiteral("K"), 2.5);
        p.AddConstant(QStringLiteral("Big"), static_cast<int64_t>(1) << 60);
        // After the shift every name still has an entry of the same kind, or of a kind whose
        // item stays inside the script (the interpreter reads past a script for a call that
        // lacks its operand at the very end).
        p.AddVariable(QStringLiteral("z1"), z0);
        int32_t h = -1;
        p.AddFunction(QStringLiteral("Twice"), hTwice, fkMethod,
                      MakeSingleParameterMethod(&MethodThunk<&HostFunctions::Twice>::Call, &host, false, true), true,
                      true, vtDouble);
        p.AddFunction(QStringLiteral("Half"), hHalf, fkMethod,
                      MakeSingleParameterMethod(&MethodThunk<&HostFunctions::Half>::Call, &host, false, true), true,
                      true, vtDouble);
        p.AddFunction(QStringLiteral("idiv"), hDiv, fkMethod,
                      MakeDoubleParameterMethod(&MethodThunk<&HostFunctions::IntDiv>::Call, &host), true, true,
                      vtInt64);
        p.AddFunction(QStringLiteral("Hyp"), hHyp, fkMethod,
                      MakeArrayMethod(&MethodThunk<&HostFunctions::Hyp>::Call, &host, pkValue, 2), true, true,
                      vtDouble);
        // Ask and Nobody carry no method, so their values must come from the OnFunction handler
        // below. It answers Ask with a * 3 and refuses Nobody, which gives the comparison a
        // formula whose function nobody answers.
        p.AddFunction(QStringLiteral("Ask"), hAsk, fkHandle, MakeEmptyMethod(), false, true, vtDouble);
        p.AddFunction(QStringLiteral("Nobody"), h, fkHandle, MakeEmptyMethod(), false, true, vtDouble);
        // The handler holds this and reads a when it is called, so its answer follows the current
        // inputs.
        p.SetOnFunction([this](const TFunction *fn, const TType *, TValue &value, const TValue &, const TValue &,
                               const TParameterArray &) {
            if (fn->Name != QStringLiteral("Ask"))
                return false;
            value = MakeValue(a * 3);
            return true;
        });
    }

    // About one draw in three is an ordinary number from -300 up to 300; the others come from the
    // special values, which a uniform draw would practically never hit.
    double Pick()
    {
        if (random() % 3 == 0)
            return std::uniform_real_distribution<double>(-300, 300)(random);
        return kSpecial[random() % std::size(kSpecial)];
    }

    void NewInputs()
    {
        a = Pick();
        b = Pick();
        c = Pick();
        // About one time in four x is derived from a and not drawn on its own, so that =, <>,
        // SameValue and IsZero meet operands that belong together more often than chance would
        // give.
        x = random() % 4 == 0 ? a * (1 + 1e-16) : Pick();
        // The list holds zero for divisions and both ends of the 32-bit range for overflow in
        // products and sums. The minimum is written as -2147483647 - 1 because 2147483648 does not
        // fit an int literal.
        const int32_t ints[] = {0, 1, -1, 7, 255, 2147483647, -2147483647 - 1, static_cast<int32_t>(random())};
        n = ints[random() % std::size(ints)];
        // Zero is forced in about a quarter of the draws, since "n / k" and "If(n, k, w)" take
        // another course there.
        k = static_cast<uint8_t>(random() % 4 == 0 ? 0 : random());
        w = static_cast<uint16_t>(random());
        const int64_t bigs[] = {0, 5, -9007199254740993LL, std::numeric_limits<int64_t>::min(),
                                static_cast<int64_t>(random()) * 65537};
        q = bigs[random() % std::size(bigs)];
        f = static_cast<float>(Pick());
        // The type of v changes from one draw to the next, down to a value of unknown type. A
        // program compiled while v held a byte must still be right when it holds a double.
        switch (random() % 6) {
        case 0: v = MakeValue(static_cast<uint8_t>(random())); break;
        case 1: v = MakeValue(static_cast<int32_t>(random())); break;
        case 2: v = MakeValue(static_cast<int64_t>(random()) << 20); break;
        case 3: v = MakeValue(static_cast<float>(Pick())); break;
        case 4: v = MakeValue(Pick()); break;
        default: v = ValueFromWords(vtUnknown, 0); break;
        }
    }

    // Changes the function table: the entries after "z0" move down one place, so scripts compiled
    // before now name other entries; the interpreter and the programs must follow alike.
    void ShuffleTable()
    {
        // DeleteFunction takes a position while FindFunction gives the entry, so the table is
        // searched for the entry's address.
        const TFunction *entry = p.FindFunction(QStringLiteral("z0"));
        const auto &table = p.FData()->FArray;
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].get() == entry)
                p.DeleteFunction(static_cast<int32_t>(i));
        // Added back so that the next call finds the name again.
        p.AddVariable(QStringLiteral("z0"), z0);
    }

    // When a run throws, Value keeps DefaultValue. Two failing runs therefore have equal values
    // and are told apart by their messages.
    struct Outcome
    {
        TValue Value = DefaultValue;
        QString Error;
    };

    // Sets the mode for one run and leaves the fast path on. The result is copied out of the
    // pointer Execute returns, so the second run cannot alter the first outcome. The flag belongs
    // to the parser, so this must not be called while other threads execute on the same one.
    Outcome Run(TByteDynArray &script, bool fast)
    {
        p.SetFastPath(fast);
        Outcome o;
        try {
            o.Value = *p.Execute(script);
        } catch (const Exception &e) {
            o.Error = e.Message();
        }
        p.SetFastPath(true);
        return o;
    }

    // Nothing is caught here, so every line of kFormulas must compile. A formula may still fail
    // when it runs, because Run records that as an outcome.
    std::vector<TByteDynArray> CompileAll()
    {
        std::vector<TByteDynArray> scripts;
        for (const char *text : kFormulas) {
            scripts.emplace_back();
            p.StringToScript(QString::fromUtf8(text), scripts.back());
        }
        return scripts;
    }

    // Runs every formula Rounds times with new inputs; returns the first disagreement found.
    QString Compare(int rounds, bool changeGlobals)
    {
        // Each mode gets its own copy of every script. Execute takes the script by reference, so
        // with a shared copy a write by one mode would reach the other and the byte comparison
        // below would show nothing.
        std::vector<TByteDynArray> fast = CompileAll();
        std::vector<TByteDynArray> slow = fast;
        for (int round = 0; round < rounds; ++round) {
            // The table changes in rounds 25, 75, 125 and so on, when earlier rounds have already
            // given the scripts time to become programs.
            if (round % 50 == 25)
                ShuffleTable();
            // The epsilon flips in rounds 20, 60, 100 and so on. Starting from 0, the seven flips
            // within 300 rounds end at 1e-9, hence the reset after the loop. It is a global
            // setting, so only a caller that runs alone may ask for this.
            if (changeGlobals && round % 40 == 20)
                SetEpsilon(GetEpsilon() == 0 ? 1e-9 : 0);
            for (size_t i = 0; i < fast.size(); ++i) {
                // New inputs are drawn once per formula and then used by both runs; drawing
                // between the runs would compare different problems.
                NewInputs();
                const Outcome one = Run(fast[i], true);
                const Outcome two = Run(slow[i], false);
                const QString where = QStringLiteral("%1 (round %2, a=%3 b=%4 c=%5 x=%6 n=%7 k=%8)")
                                          .arg(QString::fromUtf8(kFormulas[i]))
                                          .arg(round)
                                          .arg(a)
                                          .arg(b)
                                          .arg(c)
                                          .arg(x)
                                          .arg(n)
                                          .arg(k);
                // Errors are compared first, since the values mean something only when both runs
                // succeeded.
                if (one.Error != two.Error)
                    return where + QStringLiteral(": errors ") + one.Error + QStringLiteral(" / ") + two.Error;
                // Bytes are compared because == would not do: it calls 0.0 and -0.0 equal and a
                // NaN unequal to itself. The value type is covered as well, so an integer 3 and a
                // double 3 count as a disagreement.
                if (std::memcmp(&one.Value, &two.Value, sizeof(TValue)) != 0)
                    return where + QStringLiteral(": values ") + ValueToText(one.Value) + QStringLiteral(" / ") +
                           ValueToText(two.Value) + QStringLiteral(" types %1 / %2")
                                                        .arg(one.Value.ValueType)
                                                        .arg(two.Value.ValueType);
                // Running a script, even one that fails, must leave the same bytes in both modes.
                if (fast[i] != slow[i])
                    return where + QStringLiteral(": script bytes differ");
            }
        }
        if (changeGlobals)
            SetEpsilon(0);
        return QString();
    }

    TParser p;
    HostFunctions host;
    std::mt19937 random;
    // One variable for each numeric type the formulas mix: double, 32-bit signed, 8-bit and 16-bit
    // unsigned, 64-bit signed and float. v can hold any of several types.
    double z0 = 0, a = 0, b = 0, c = 0, x = 0;
    int32_t n = 0;
    uint8_t k = 0;
    uint16_t w = 0;
    int64_t q = 0;
    float f = 0;
    TValue v = DefaultValue;
    int32_t hTwice = -1, hHalf = -1, hDiv = -1, hHyp = -1, hAsk = -1;
};

} // namespace

TEST(FastPath, AgreesWithTheInterpreter)
{
    RegisterPureHostFunctions();
    // The counters go on from earlier tests in the process, so only differences between two
    // readings are checked.
    const TFastPathStatistics before = TFastPath::Statistics();
    // The fixed seed makes a failure repeatable: the same build draws the same inputs in the same
    // order.
    Differential d(20240611);
    const QString failure = d.Compare(300, true);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    const TFastPathStatistics after = TFastPath::Statistics();
    // Most formulas ran as programs, and the table changes made them be compiled again.
    EXPECT_GT(after.Runs - before.Runs, 300u * std::size(kFormulas) / 2);
    EXPECT_GT(after.Compiled - before.Compiled, 2 * std::size(kFormulas));
    // At least one formula must be turned down, so that the comparison also covers scripts that
    // stay with the interpreter while the fast path is on.
    EXPECT_GT(after.Refused - before.Refused, 0u);
}

// Operator words count only as whole words: a digit or a letter glues them to a longer word,
// brackets and blanks set them apart. One parser compiles the rows in order, so that a text never
// takes the cached script of another that differs from it in its blanks only.
TEST(FastPath, OperatorWordsStandOnlyAsWholeWords)
{
    TMathParser p;
    // The variable names begin with operator words: divisor with div, modulo with mod, order with
    // or. A parser that stopped at the operator would split them.
    double a = 7, divisor = 4, modulo = 3, order = 2;
    p.AddVariable(QStringLiteral("a"), a);
    p.AddVariable(QStringLiteral("divisor"), divisor);
    p.AddVariable(QStringLiteral("modulo"), modulo);
    p.AddVariable(QStringLiteral("order"), order);
    // The values follow from a = 7, divisor = 4, modulo = 3 and order = 2: "7 div 2 div 2" goes
    // left to right through 3 to 1, "order or 1" joins the bits of 2 and 1 to 3, and "a or(order)"
    // stays 7 because 7 already contains the bit of 2.
    const struct
    {
        const char *formula;
        const char *outcome; // value text, or the compile error
    } rows[] = {
        {"7 div 2", "3"},
        {"7div2", "Unknown element: \"7div2\""},
        {"7div 2", "Unknown element: \"7div 2\""},
        {"7 div2", "Unknown element: \"7 div2\""},
        {"7div(2)", "\"7div\" does not require expression after itself: \"7div(2)\""},
        {"7div*2", "Unknown element: \"7div\""},
        {"(7)div(2)", "3"},
        {"(7) div (2)", "3"},
        {"7 div(2)", "3"},
        {"(7)div 2", "3"},
        {"7 div 2 div 2", "1"},
        {"7 mod 2", "1"},
        {"7mod2", "Unknown element: \"7mod2\""},
        {"a mod 2", "1"},
        {"a mod2", "Unknown element: \"mod2\""},
        {"amod 2", "Unknown element: \"amod 2\""},
        {"a div a", "1"},
        {"adiva", "Unknown element: \"adiva\""},
        {"divx", "Unknown element: \"divx\""},
        {"div 2", "Function \"div 2\" requires expression before itself"},
        {"divisor", "4"},
        {"divisor div 2", "2"},
        {"divisor div(2)", "2"},
        {"2*divisor", "8"},
        {"modulo*divisor", "12"},
        {"a mod modulo", "1"},
        {"order", "2"},
        {"order or 1", "3"},
        {"a or(order)", "7"},
        {"(a)or order", "7"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.formula);
        TByteDynArray script;
        const QString error = ErrorOf([&] { p.StringToScript(QString::fromUtf8(row.formula), script); });
        // A compile error is the whole outcome of such a row; there is no script to run.
        if (!error.isEmpty()) {
            EXPECT_EQ(error.toStdString(), row.outcome);
            continue;
        }
        p.SetFastPath(false);
        const TValue interpreted = *p.Execute(script);
        p.SetFastPath(true);
        const uint64_t runs = TFastPath::Statistics().Runs;
        TValue fast = DefaultValue;
        // One call more than CompileAfter, so the last value comes from a program and not from the
        // interpreted calls before it.
        for (int i = 0; i <= TFastPath::CompileAfter; ++i)
            fast = *p.Execute(script);
        EXPECT_GT(TFastPath::Statistics().Runs, runs) << "not run as a program";
        // The interpreter is held to the table and the program to the interpreter, so the two
        // cannot agree on a wrong answer unnoticed.
        EXPECT_EQ(ValueToText(interpreted).toStdString(), row.outcome);
        EXPECT_EQ(std::memcmp(&fast, &interpreted, sizeof(TValue)), 0) << ValueToText(fast).toStdString();
    }
}

TEST(FastPath, TheBenchmarkFormulaRunsAsAProgram)
{
    TParser p;
    double a = 0, b = 3, c = 1;
    p.AddVariable(QStringLiteral("a"), a);
    p.AddVariable(QStringLiteral("b"), b);
    p.AddVariable(QStringLiteral("c"), c);
    TByteDynArray s = Compile(p, QStringLiteral("If(a > 100, b * 0.5 + c, (b - c) / 2)"));
    const TFastPathStatistics before = TFastPath::Statistics();
    // a takes 0, 3, 6 and so on up to 297 and passes 100 at i = 34, where it is 102. Below that
    // the result is (3 - 1) / 2 = 1, above it 3 * 0.5 + 1 = 2.5. One program must serve both
    // branches, since a single compilation is allowed.
    for (int i = 0; i < 100; ++i) {
        a = i * 3;
        EXPECT_EQ(p.Execute(s)->Float64, a > 100 ? 2.5 : 1.0);
    }
    const TFastPathStatistics after = TFastPath::Statistics();
    EXPECT_EQ(after.Compiled - before.Compiled, 1u);
    // The first CompileAfter - 1 calls are interpreted; the call that reaches the limit compiles
    // the program and already runs it.
    EXPECT_EQ(after.Runs - before.Runs, 100u - (TFastPath::CompileAfter - 1));
}

// A descendant that changes evaluation keeps the interpreter, and its own code is called.
TEST(FastPath, NotTakenForADescendantThatChangesEvaluation)
{
    // The override only counts and passes the call on, so the results stay the same. It must still
    // be called, because the fast path cannot know what an override does.
    class Counting : public TParser
    {
    public:
        void CallFunction(uint8_t *Base, int32_t &Position, const uint8_t *Term, TValue &Result, bool Skip,
                          const TValue &LValue) override
        {
            ++calls;
            TParser::CallFunction(Base, Position, Term, Result, Skip, LValue);
        }
        int calls = 0;
    };
    Counting p;
    double a = 150;
    p.AddVariable(QStringLiteral("a"), a);
    TByteDynArray s = Compile(p, QStringLiteral("If(a > 100, a * 0.5, 1)"));
    const TFastPathStatistics before = TFastPath::Statistics();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(p.Execute(s)->Float64, 75.0);
    EXPECT_EQ(TFastPath::Statistics().Runs, before.Runs);
    // The script is not even compiled, so no work is spent on a program that could not be used.
    EXPECT_EQ(TFastPath::Statistics().Compiled, before.Compiled);
    EXPECT_GT(p.calls, 0);
    // Every run must make the same number of calls. If the parser moved to a program part way
    // through, the total would stop being a multiple of 50.
    EXPECT_EQ(p.calls % 50, 0);
}

// New bytes at the same address never run the program of the old ones.
TEST(FastPath, ARewrittenScriptAtTheSameAddressIsNotRunStale)
{
    TParser p;
    double a = 10;
    p.AddVariable(QStringLiteral("a"), a);
    const TByteDynArray plus = Compile(p, QStringLiteral("a + 1"));
    const TByteDynArray minus = Compile(p, QStringLiteral("a - 1"));
    // Equal sizes let the new bytes overwrite the old ones in place, without the buffer being
    // allocated again.
    ASSERT_EQ(plus.size(), minus.size());
    TByteDynArray buffer = plus;
    // Ten runs are enough to get a program: the last loop of this test counts one compilation
    // within ten.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(p.Execute(buffer)->Float64, 11.0);
    const uint8_t *address = buffer.data();
    // The parser is told nothing of this change. The address and the size stay the same, so only
    // the content can show that the stored program no longer fits.
    std::memcpy(buffer.data(), minus.data(), minus.size());
    ASSERT_EQ(buffer.data(), address);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(p.Execute(buffer)->Float64, 9.0);
    // A table change with the same bytes: compiled again, same answers.
    p.AddVariable(QStringLiteral("other"), a);
    const uint64_t compiled = TFastPath::Statistics().Compiled;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(p.Execute(buffer)->Float64, 9.0);
    // Exactly one more: the table change makes the old program unusable once, and the new one then
    // serves the remaining runs.
    EXPECT_EQ(TFastPath::Statistics().Compiled, compiled + 1);
}

// Many formulas in rotation are compiled once each while they fit the cache, and are not compiled
// on every call when they do not.
TEST(FastPath, FormulasInRotation)
{
    TParser p;
    double a = 2;
    p.AddVariable(QStringLiteral("a"), a);
    std::vector<TByteDynArray> scripts;
    // Each script is a * (i + 1) + i % 7 with a = 2, so for i = 9 the result is 2 * 10 + 2 = 22. A
    // program taken for the wrong script would show in most cases as a wrong number.
    for (int i = 0; i < 100; ++i)
        scripts.push_back(Compile(p, QStringLiteral("a * %1 + %2").arg(i + 1).arg(i % 7)));
    // A failed ASSERT_EQ leaves only this lambda; the test goes on and still restores the cache
    // size at its end.
    const auto rotate = [&](int rounds) {
        for (int r = 0; r < rounds; ++r)
            for (int i = 0; i < 100; ++i)
                ASSERT_EQ(p.Execute(scripts[i])->Float64, 2.0 * (i + 1) + i % 7);
    };
    // A cache of its own: an earlier test of the process may have left the same programs (the
    // same bytes at the same addresses) in the thread's cache.
    const int32_t size = TFastPath::CacheSize();
    TFastPath::SetCacheSize(size * 2);
    uint64_t compiled = TFastPath::Statistics().Compiled;
    rotate(10);
    // The rotation makes 1000 calls on 100 scripts, and each script may be compiled only once.
    // This needs a cache large enough to hold all of them at twice the usual size.
    EXPECT_EQ(TFastPath::Statistics().Compiled - compiled, 100u);

    // With 16 places for 100 scripts in turn, a cache that always gave way to the newest script
    // would lose each one before its next call. The limit of 100 compilations for 1000 calls rules
    // that out.
    TFastPath::SetCacheSize(16);
    compiled = TFastPath::Statistics().Compiled;
    rotate(10);
    EXPECT_LE(TFastPath::Statistics().Compiled - compiled, 100u);
    // The size is put back for the tests that run later in the process.
    TFastPath::SetCacheSize(size);
}

// The depth limit and its message stay where the interpreter puts them.
TEST(FastPath, DepthLimitAsInTheInterpreter)
{
    TParser p;
    double a = 1;
    p.AddVariable(QStringLiteral("a"), a);
    int compiled = 0;
    // Chains of prefix calls and of brackets around the call depth limit.
    for (int depth : {10, 200, 3997, 3998, 3999, 4000, 4500, -10, -100, -300}) {
        QString text = QStringLiteral("a");
        for (int i = 0; i < std::abs(depth); ++i)
            text = depth > 0 ? QStringLiteral("Succ ") + text : QStringLiteral("(") + text + QStringLiteral(" + 1)");
        TByteDynArray fast;
        // A text too deep to compile leaves nothing to compare. The final check on compiled keeps
        // such skips from emptying the test: at least eight of the ten depths must get through.
        if (!ErrorOf([&] { fast = Compile(p, text); }).isEmpty())
            continue;
        ++compiled;
        TByteDynArray slow = fast;
        // Repeated so that the comparison covers first calls as well as later ones, when a program
        // may have taken over.
        for (int i = 0; i < 5; ++i) {
            // ErrorOf gives an empty text on success, so equal texts mean that both modes
            // succeeded or both failed with the same message.
            const QString e1 = ErrorOf([&] { p.Execute(fast); });
            p.SetFastPath(false);
            const QString e2 = ErrorOf([&] { p.Execute(slow); });
            p.SetFastPath(true);
            EXPECT_EQ(e1.toStdString(), e2.toStdString()) << depth;
            // Checked after failing runs too: stopping at the limit must not leave the two scripts
            // with different bytes.
            EXPECT_EQ(fast, slow) << depth;
        }
    }
    EXPECT_GE(compiled, 8);
}

// Eight threads, each with a parser of its own, compare programs with the interpreter.
TEST(FastPath, ThreadsWithOwnParsers)
{
    RegisterPureHostFunctions();
    constexpr int kThreads = 8;
    // Sized before the threads start, so each one writes only its own element and needs no lock.
    // The strings are checked after the joins, on the main thread.
    std::vector<QString> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Built inside the thread, so the parser, its variables and its scripts are not
            // shared. The seed differs per thread and gives each one its own sequence of inputs.
            Differential d(1000 + t);
            // The epsilon must stay fixed here: it is global, and a change by one thread between
            // another's two runs would look like a disagreement. Forty rounds still include the
            // table change of round 25.
            failures[t] = d.Compare(40, false);
        });
    for (std::thread &t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(failures[t].isEmpty()) << t << ": " << failures[t].toStdString();
}

// Eight threads share one parser, each executing copies of the scripts of its own.
TEST(FastPath, ThreadsSharingOneParser)
{
    RegisterPureHostFunctions();
    Differential d(77);
    // The inputs are drawn once and then left alone, so the threads only read them and one list of
    // expected outcomes serves them all.
    d.NewInputs();
    std::vector<TByteDynArray> scripts = d.CompileAll();
    std::vector<Differential::Outcome> expected;
    for (const TByteDynArray &script : scripts) {
        // The interpreter runs on a copy, so the workers start from the scripts as they were
        // compiled.
        TByteDynArray once = script;
        expected.push_back(d.Run(once, false));
    }
    // Called once on this thread, after the last change to the parser and before the workers begin
    // to share it.
    d.p.Prepare();
    constexpr int kThreads = 8;
    std::atomic<int> wrong{0};
    std::atomic<uint64_t> runs{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            // The parser is shared but the scripts are not: Execute takes its script by reference,
            // so each worker needs a set of its own.
            std::vector<TByteDynArray> own = scripts;
            for (int round = 0; round < 30; ++round) {
                for (size_t i = 0; i < own.size(); ++i) {
                    Differential::Outcome o;
                    try {
                        // Execute is called directly and not through Run, because Run switches the
                        // fast path of the parser, which all workers are using at this moment. The
                        // result is copied at once, before the next call of this thread.
                        o.Value = *d.p.Execute(own[i]);
                    } catch (const Exception &e) {
                        o.Error = e.Message();
                    }
                    // The workers count mismatches in an atomic and leave the verdict to the main
                    // thread, so one failure does not stop the others.
                    if (o.Error != expected[i].Error || std::memcmp(&o.Value, &expected[i].Value, sizeof(TValue)) != 0)
                        ++wrong;
                }
            }
            // Read inside the worker at its end and added up. The check after the joins asks only
            // for a total above zero, to make sure that programs ran and the threads did not
            // merely compare the interpreter with itself.
            runs += TFastPath::Statistics().Runs;
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(runs.load(), 0u);
}
