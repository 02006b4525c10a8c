/*
 * Runs the parser object through its calls: the tables of functions and types, adding and deleting
 * names, the notifications this causes, the hooks that answer functions without a method, and
 * messages and evaluation on several threads. The parser tests each build a parser of their own,
 * so a name added or a separator changed in one does not reach the next. Handles are positions in
 * the parser's tables, so many checks depend on the order of registration, and on Prepare after a
 * deletion. The last tests cover the argument helpers and the epsilon comparisons, whose tolerance
 * is shared state and is therefore put back to 0.
 */
#include "FormulaTestSupport.h"

#include "formula/NumberUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace formula;
using namespace formula::test;

namespace {

// One expected row of the function table. The row's position in kCore is the handle it must get,
// so a new core name has to be entered at the same place here as in the parser.
struct Registration
{
    const char *name;
    // Also the index into the array of expected method types in the test below. Shapes 3 and 4
    // share one method type and differ only in the parameter kind.
    int shape; // 0 none, 1 prefix, 2 infix, 3 list by value, 4 list by reference, 5 reserved
    // Stays 0 for prefix and infix names: their operands show up as the RParameter and LParameter
    // flags, not in the count.
    int count;
    TValueType returnType;
    bool whole;
    bool optimizable;
};

// The core names in their registration order; handles are their positions.
const Registration kCore[] = {
    {"{", 5, 0, vtUnknown, false, false},
    {"Void", 0, 0, vtByte, true, true},
    {"New", 4, 2, vtUnknown, false, false},
    {"Delete", 4, 1, vtUnknown, false, false},
    {"Find", 4, 1, vtUnknown, false, false},
    {"Get", 4, 1, vtUnknown, false, false},
    {"Set", 4, 2, vtUnknown, false, false},
    {"Script", 4, 1, vtUnknown, false, false},
    {"For", 4, 4, vtUnknown, false, false},
    {"Repeat", 4, 2, vtUnknown, false, false},
    {"While", 4, 2, vtUnknown, false, false},
    {"*", 2, 0, vtUnknown, false, true},
    {"/", 2, 0, vtDouble, false, true},
    {"Succ", 1, 0, vtInt64, true, true},
    {"Pred", 1, 0, vtInt64, true, true},
    {"not", 1, 0, vtInt64, true, true},
    {"and", 2, 0, vtDouble, true, true},
    {"or", 2, 0, vtDouble, true, true},
    {"xor", 2, 0, vtDouble, true, true},
    {"shl", 2, 0, vtDouble, true, true},
    {"shr", 2, 0, vtDouble, true, true},
    {"SameValue", 3, 3, vtByte, true, true},
    {"IsZero", 3, 2, vtByte, true, true},
    {"If", 4, 3, vtByte, true, true},
    {"IfThen", 3, 3, vtByte, true, true},
    {"EnsureRange", 3, 3, vtDouble, true, true},
    {"StrToInt", 3, 1, vtInteger, true, true},
    {"StrToIntDef", 3, 2, vtInteger, true, true},
    {"StrToFloat", 3, 1, vtDouble, true, true},
    {"StrToFloatDef", 3, 2, vtDouble, true, true},
    {"Parse", 3, 2, vtDouble, true, false},
    {"False", 0, 0, vtByte, true, true},
    {"True", 0, 0, vtByte, true, true},
    {"=", 2, 0, vtByte, false, true},
    {"<>", 2, 0, vtByte, false, true},
    {">", 2, 0, vtByte, false, true},
    {"<", 2, 0, vtByte, false, true},
    {">=", 2, 0, vtByte, false, true},
    {"<=", 2, 0, vtByte, false, true},
    {"GetEpsilon", 0, 0, vtDouble, false, false},
    {"SetEpsilon", 3, 1, vtDouble, false, false},
    {"SetDecimalSeparator", 3, 1, vtByte, false, false},
};


} // namespace

// Compares the whole table with kCore, then the types and the defaults of a new parser. A plain
// TParser is used because TestParser holds further names, such as Sqrt, and the size would not
// match.
TEST(ParserComponent, CoreNamesInRegistrationOrder)
{
    TParser p;
    ASSERT_EQ(p.FData()->FArray.size(), std::size(kCore));
    for (size_t i = 0; i < std::size(kCore); ++i) {
        const Registration &r = kCore[i];
        const TFunction *f = p.GetFunctionByHandle(static_cast<int32_t>(i));
        ASSERT_NE(f, nullptr);
        SCOPED_TRACE(r.name);
        EXPECT_EQ(f->Name, QString::fromUtf8(r.name));
        // Handle points to the variable that receives the index, so the value behind the pointer
        // must agree with the position in the table.
        EXPECT_EQ(*f->Handle, static_cast<int32_t>(i));
        EXPECT_EQ(f->ReturnType, r.returnType);
        EXPECT_EQ(f->Whole, r.whole);
        EXPECT_EQ(f->Optimizable, r.optimizable);
        EXPECT_EQ(f->Method.Parameter.Count, r.count);
        EXPECT_EQ(f->Kind, r.shape == 5 ? fkHandle : fkMethod);
        // Indexed by shape: 0 gives mtParameterless, 3 and 4 both give mtParameterArray, and 5
        // gives mtEmpty, the marker entry that has a handle but no method.
        const TMethodType expected[] = {mtParameterless,  mtSingleParameter, mtDoubleParameter,
                                        mtParameterArray, mtParameterArray,  mtEmpty};
        EXPECT_EQ(f->Method.MethodType, expected[r.shape]);
        // A prefix name takes an operand on its right only, an infix name on both sides.
        EXPECT_EQ(f->Method.Parameter.RParameter, r.shape == 1 || r.shape == 2);
        EXPECT_EQ(f->Method.Parameter.LParameter, r.shape == 2);
        // The kind is compared only for the list shapes, the ones that tell value from reference.
        if (r.shape >= 3 && r.shape <= 4) {
            EXPECT_EQ(f->Method.Parameter.Kind, r.shape == 4 ? pkReference : pkValue);
        }
    }
    // Samples from the start, middle and end of the table. kCore has 42 rows, so the last handle
    // is 41.
    EXPECT_EQ(p.InternalHandle(), 0);
    EXPECT_EQ(p.WhileHandle(), 10);
    EXPECT_EQ(p.MultiplyHandle(), 11);
    EXPECT_EQ(p.SetDecimalSeparatorHandle(), 41);

    // The two arrays run in parallel, and the position is again the handle. String has no numeric
    // value type of its own and reports vtUnknown.
    const char *types[] = {"String", "Shortint", "Byte", "Smallint", "Word", "Integer", "Longword", "Int64", "Single", "Double"};
    const TValueType valueTypes[] = {vtUnknown, vtShortint, vtByte, vtSmallint, vtWord,
                                     vtInteger, vtLongword, vtInt64, vtSingle, vtDouble};
    for (int i = 0; i < 10; ++i) {
        const TType *t = p.GetTypeByHandle(i);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Name, QString::fromUtf8(types[i]));
        EXPECT_EQ(t->ValueType, valueTypes[i]);
    }
    EXPECT_EQ(p.StringHandle(), 0);
    EXPECT_EQ(p.DoubleHandle(), 9);
    p.Prepare();
    // Compared after Prepare, which also refreshes handles after a deletion, as the next test
    // shows.
    EXPECT_EQ(p.DefaultTypeHandle(), p.IntegerHandle());

    EXPECT_EQ(p.Bracket(), Brackets[0]);
    EXPECT_EQ(p.ParameterBracket(), Brackets[1]);
    // True is -1, which has all bits set in two's complement, so a bitwise "not" turns it into 0
    // and back.
    EXPECT_EQ(p.TrueValue(), -1);
    EXPECT_EQ(p.FalseValue(), 0);
    EXPECT_EQ(p.DefaultValueType(), vtInteger);
    EXPECT_EQ(p.ExecuteOptions(), eoSubsequent);
    EXPECT_TRUE(p.Cached());
    EXPECT_EQ(p.ExceptionTypes(), etZeroDivide);
    EXPECT_EQ(p.DecimalSeparator(), u'.');
    // An assertion that ends the test, because the next lines go through this pointer.
    ASSERT_NE(p.Cache(), nullptr);
    EXPECT_EQ(p.Cache()->Name(), QStringLiteral("Cache"));
    EXPECT_EQ(p.Cache()->Subscript()->Name(), QStringLiteral("SubscriptCache"));
}

// Follows a name from refusal through registration to deletion. A name already taken or empty is
// answered with false, while a malformed one raises an exception, so callers have to deal with
// both.
TEST(ParserComponent, AddingRefusingAndDeletingFunctions)
{
    TestParser p;
    // Starts at a value no check expects, so the -1 below proves that a refused registration
    // writes to the handle.
    int32_t handle = 123;
    // Differs from the registered Sqrt only in case, which is enough to count as taken.
    EXPECT_FALSE(p.AddFunction(QStringLiteral("sqrt"), handle, fkHandle, MakeEmptyMethod(), false, true, vtDouble));
    EXPECT_EQ(handle, -1);
    EXPECT_FALSE(p.AddFunction(QString(), handle, fkHandle, MakeEmptyMethod(), false, true, vtDouble));

    EXPECT_EQ(ErrorOf([&] { p.AddFunction(QStringLiteral("a b"), handle, fkHandle, MakeEmptyMethod(), false, true, vtDouble); }),
              QStringLiteral("Text \"a b\" contains reserved character: \" \""));
    EXPECT_EQ(ErrorOf([&] { p.AddFunction(QStringLiteral("1st"), handle, fkHandle, MakeEmptyMethod(), false, true, vtDouble); }),
              QStringLiteral("\"1st\" cannot start with a number"));
    // The locale's decimal separator is reserved in names.
    EXPECT_FALSE(ErrorOf([&] {
                     // The separator is asked from the locale and not written as a fixed
                     // character, so the check holds on machines with "." and with ",".
                     p.AddFunction(QStringLiteral("a") + QLocale().decimalPoint(), handle, fkHandle, MakeEmptyMethod(),
                                   false, true, vtDouble);
                 }).isEmpty());
    // A handle variable holding the marker's index does not exempt a name from the check.
    int32_t zero = 0;
    EXPECT_THROW(p.AddFunction(QStringLiteral("{x"), zero, fkHandle, MakeEmptyMethod(), false, false, vtUnknown),
                 EValidatorError);

    int32_t hNew = -1;
    ASSERT_TRUE(p.AddFunction(QStringLiteral("Extra"), hNew, fkHandle, MakeEmptyMethod(), true, true, vtDouble));
    // New entries go to the end of the table, so the handle is the size after adding, less one.
    EXPECT_EQ(hNew, static_cast<int32_t>(p.FData()->FArray.size()) - 1);
    EXPECT_EQ(p.FindFunction(QStringLiteral("EXTRA")), p.GetFunctionByHandle(hNew)); // before preparation
    p.Prepare();
    EXPECT_EQ(p.FindFunction(QStringLiteral("extra")), p.GetFunctionByHandle(hNew)); // through the name list
    EXPECT_EQ(p.FindFunction(QStringLiteral("nothing")), nullptr);

    // Deleting an entry moves the later ones down; preparation refreshes their handles.
    const int32_t succ = p.SuccHandle();
    // Sqrt stands behind Succ in the table, so the deletion below must lower its handle by exactly
    // one.
    const int32_t sqrtBefore = p.hSqrt;
    const int32_t count = static_cast<int32_t>(p.FData()->FArray.size());
    ASSERT_TRUE(p.DeleteFunction(succ));
    // The deleted entry's own handle variable is reset at once, without waiting for Prepare.
    EXPECT_EQ(p.SuccHandle(), -1);
    EXPECT_EQ(static_cast<int32_t>(p.FData()->FArray.size()), count - 1);
    // The table itself has already closed the gap: the old index of Succ now yields Pred, one
    // place behind it in kCore (13 and 14). The handle variables catch up only in Prepare.
    EXPECT_EQ(p.GetFunctionByHandle(succ)->Name, QStringLiteral("Pred"));
    p.Prepare();
    EXPECT_EQ(p.PredHandle(), succ);
    EXPECT_EQ(p.hSqrt, sqrtBefore - 1);
    EXPECT_EQ(p.GetFunctionByHandle(p.hSqrt)->Name, QStringLiteral("Sqrt"));
    // An index past the end is answered with false, not with an exception.
    EXPECT_FALSE(p.DeleteFunction(count + 5));
    // A formula compiled after the move still finds the right function: 3 - 1 = 2.
    EXPECT_EQ(p.AsInteger(QStringLiteral("Pred 3")), 2);
}

// Constants are values held by the parser and may be folded into a script; variables belong to the
// host and are read when the script runs. Both appear as entries in the function table, so they
// share its rule on names already taken.
TEST(ParserComponent, ConstantsAndVariables)
{
    TestParser p;
    EXPECT_FALSE(p.AddConstant(QStringLiteral("Pi"), 3.0));
    // Clashes with the core function True, so a constant cannot hide a built-in name, whatever the
    // case of its letters.
    EXPECT_FALSE(p.AddConstant(QStringLiteral("true"), int64_t(1)));
    ASSERT_TRUE(p.AddConstant(QStringLiteral("Answer"), int64_t(42)));
    ASSERT_TRUE(p.AddConstant(QStringLiteral("Yes"), true));
    PValue v = nullptr;
    // The lookup drops surrounding blanks and the leading "!" and ignores case. It hands back a
    // pointer to the value, which is used further down to find the entry.
    ASSERT_TRUE(p.FindConstant(QStringLiteral(" !answer "), v));
    EXPECT_EQ(v->ValueType, vtInt64);
    // The host's bool true counts as 1 here, so 42 + 1 = 43. The formula name True would give -1
    // instead.
    EXPECT_EQ(p.AsInteger(QStringLiteral("Answer+Yes")), 43);
    const TFunction *f = p.FindFunction(QStringLiteral("Answer"));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Optimizable);
    EXPECT_TRUE(f->Whole);
    EXPECT_EQ(f->ReturnType, vtUnknown);
    // Leads back from the value's address to its table entry, so v has to be the pointer that
    // FindConstant returned and not a copy.
    EXPECT_EQ(p.GetFunctionByVariable(v), f);

    // Deleting the constant takes its function entry with it, so both lookups fail afterwards and
    // a second deletion returns false.
    ASSERT_TRUE(p.DeleteConstant(QStringLiteral("answer")));
    EXPECT_EQ(p.FindFunction(QStringLiteral("Answer")), nullptr);
    EXPECT_EQ(p.FindConstant(QStringLiteral("Answer")), nullptr);
    EXPECT_FALSE(p.DeleteConstant(QStringLiteral("Answer")));

    // Three host types on purpose: each is read through its own width and converted when the
    // formula needs it.
    double live = 2.5;
    bool flag = true;
    int16_t small = -4;
    ASSERT_TRUE(p.AddVariable(QStringLiteral("live"), live));
    ASSERT_TRUE(p.AddVariable(QStringLiteral("flag"), flag));
    ASSERT_TRUE(p.AddVariable(QStringLiteral("small"), small));
    EXPECT_FALSE(p.AddVariable(QStringLiteral("LIVE"), live));
    TByteDynArray s = Compile(p, QStringLiteral("live*2+flag-small"));
    // 2.5 * 2 + 1 - (-4) = 10, with the flag counting as 1.
    EXPECT_EQ(p.Execute(s)->Float64, 10.0);
    live = 1;
    flag = false;
    // The same script without compiling again: 1 * 2 + 0 + 4 = 6. This works because the script
    // refers to the variables and not to their values, so they must stay alive as long as it is
    // executed.
    EXPECT_EQ(p.Execute(s)->Float64, 6.0); // host variables are read at every evaluation

    TValue held = MakeValue(int32_t(7));
    ASSERT_TRUE(p.AddVariable(QStringLiteral("held"), held));
    EXPECT_EQ(p.FindFunction(QStringLiteral("held"))->ReturnType, vtInteger);
    // An optimizable entry could be folded into the script while compiling, and later changes of
    // the variable would be lost.
    EXPECT_FALSE(p.FindFunction(QStringLiteral("held"))->Optimizable);
    // The variable itself identifies the entry here, not its name.
    EXPECT_TRUE(p.DeleteVariable(held));
    EXPECT_EQ(p.FindFunction(QStringLiteral("held")), nullptr);
}

// Types follow the rules for functions: names ignore case, a refused one sets the handle to -1,
// and a new one goes to the end.
TEST(ParserComponent, TypesAreAddedOnce)
{
    TParser p;
    int32_t h = 0;
    EXPECT_FALSE(p.AddType(QStringLiteral("integer"), h, vtInteger));
    EXPECT_EQ(h, -1);
    ASSERT_TRUE(p.AddType(QStringLiteral("Money"), h, vtDouble));
    // The ten built-in types take handles 0 to 9.
    EXPECT_EQ(h, 10);
    EXPECT_EQ(p.FindType(QStringLiteral("MONEY")), p.GetTypeByHandle(10));
    EXPECT_TRUE(p.DeleteType(h));
    // Deletion resets the caller's variable, so the old handle cannot be used again by mistake.
    EXPECT_EQ(h, -1);
    EXPECT_EQ(p.FindType(QStringLiteral("Money")), nullptr);
}

// Checks which notifications arrive, in which order and when: at once for adding and deleting, at
// the next Prepare for those posted.
TEST(ParserComponent, NotificationsAndUpdates)
{
    TestParser p;
    NotifyRecorder r;
    bool called = false;
    // Connects the recorder as the receiver of notifications. The hook returns false, which leaves
    // every function unanswered.
    p.Connect([&](const TFunction *, const TType *, TValue &, const TValue &, const TValue &,
                  const TParameterArray &) { return called = false; },
              &r);
    int32_t h = -1;
    p.AddFunction(QStringLiteral("Hook"), h, fkHandle, MakeEmptyMethod(), false, true, vtDouble);
    EXPECT_EQ(r.log, (std::vector<TNotifyType>{ntBeforeFunctionAdd, ntAfterFunctionAdd}));
    r.log.clear();

    p.BeginUpdate();
    p.DeleteFunction(h); // inside an update the compile notification is dropped
    p.EndUpdate();
    // Only the pair around the deletion is left; EndUpdate does not send the dropped notification
    // later.
    EXPECT_EQ(r.log, (std::vector<TNotifyType>{ntBeforeFunctionDelete, ntAfterFunctionDelete}));
    r.log.clear();

    p.PostNotify(ntSuspend, nullptr);
    p.PostNotify(ntConnect, nullptr);
    // Three posts but two deliveries: the second ntSuspend takes the place of the first and still
    // comes before ntConnect.
    p.PostNotify(ntSuspend, &p); // replaces the queued one of that type
    EXPECT_TRUE(r.log.empty());
    p.Prepare();
    EXPECT_EQ(r.log, (std::vector<TNotifyType>{ntSuspend, ntConnect}));

    // ntCompile clears the compile caches.
    Compile(p, QStringLiteral("1+2"));
    // Makes sure there is something to clear, or the check for 0 below would prove nothing.
    EXPECT_GT(p.Cache()->Script()->Count(), 0);
    p.Notify(ntCompile, nullptr);
    EXPECT_EQ(p.Cache()->Script()->Count(), 0);
}

// A function registered without a method is offered to the connected hook first and to OnFunction
// after it. The first to return true supplies the value; when neither does, the evaluation ends in
// an error.
TEST(ParserComponent, FunctionsWithoutMethodGoToTheEvents)
{
    TestParser p;
    int32_t h = -1;
    ASSERT_TRUE(p.AddFunction(QStringLiteral("Hook"), h, fkHandle, MakeEmptyMethod(), false, true, vtDouble));
    EXPECT_EQ(ErrorOf([&] { p.AsValue(QStringLiteral("Hook")); }), QStringLiteral("Function handle error: \"Hook\""));
    int before = 0, after = 0;
    p.SetOnFunction([&](const TFunction *f, const TType *, TValue &v, const TValue &, const TValue &,
                        const TParameterArray &) {
        ++after;
        // The result comes from the entry's name, which shows that the handler gets the right
        // function: "Hook" has 4 letters, hence 4.0 below.
        v = MakeValue(f->Name.size() * 1.0);
        return true;
    });
    EXPECT_EQ(p.AsDouble(QStringLiteral("Hook")), 4.0);
    // Connect replaces the hook and returns the one it displaced, so that a caller can keep it for
    // chaining or restoring.
    const TFunctionEvent previous =
        p.Connect([&](const TFunction *, const TType *, TValue &v, const TValue &, const TValue &,
                      const TParameterArray &) {
            ++before;
            v = MakeValue(1.5);
            return true;
        },
                  nullptr);
    EXPECT_TRUE(previous); // the hook of the parser's own event manager
    EXPECT_EQ(p.NotifyControl(), nullptr);
    EXPECT_EQ(p.AsDouble(QStringLiteral("Hook")), 1.5);
    EXPECT_EQ(before, 1);
    // Still 1 from the first evaluation: the connected hook returned true, so OnFunction was not
    // asked again.
    EXPECT_EQ(after, 1);
}

// Registers names by message, first from a worker thread and then from the thread that made the
// parser. The parameters travel as integers holding addresses, so the objects behind them must
// live until the answer is there.
TEST(ParserComponent, MessagesFromOtherThreads)
{
    TParser p;
    TValue value = MakeValue(int32_t(5));
    const TVariableData data = MakeVariableData(QStringLiteral("Counter"), false, false, vtInteger);
    // -1 means no answer yet, since 0 and 1 are both real answers. Atomic because the worker
    // writes it while this thread polls.
    std::atomic<intptr_t> answer{-1};
    std::atomic<bool> onOwner{false};
    std::thread worker([&] {
        answer = p.SendParserMessage(pmRegisterVariable, reinterpret_cast<uintptr_t>(&data),
                                     reinterpret_cast<intptr_t>(&value));
    });
    QElapsedTimer timer;
    timer.start();
    // Qt delivers work queued for a thread only while that thread processes events, so this one
    // must keep doing so before it joins the worker. The time limit ends the polling after a
    // minute.
    while (answer == -1 && timer.elapsed() < 60000)
        QCoreApplication::processEvents();
    worker.join();
    EXPECT_EQ(answer, 1);
    (void)onOwner;
    EXPECT_EQ(p.AsInteger(QStringLiteral("Counter*2")), 10);
    // The name is taken now, so the same message is answered with 0.
    EXPECT_EQ(p.SendParserMessage(pmRegisterVariable, reinterpret_cast<uintptr_t>(&data),
                                  reinterpret_cast<intptr_t>(&value)),
              0);

    TFunction f = MakeFunction(QStringLiteral("Other"), nullptr, fkHandle, MakeEmptyMethod(), false, true, vtByte);
    EXPECT_EQ(p.SendParserMessage(pmAddFunction, reinterpret_cast<uintptr_t>(&f), 0), 1);
    TFunction bad = MakeFunction(QStringLiteral("a;b"), nullptr, fkHandle, MakeEmptyMethod(), false, true, vtByte);
    // The name contains a reserved character. By message the refusal arrives as 0, not as an
    // exception.
    EXPECT_EQ(p.SendParserMessage(pmAddFunction, reinterpret_cast<uintptr_t>(&bad), 0), 0);
    EXPECT_EQ(p.SendParserMessage(9999, 0, 0), 0);
}

// Calculation threads share one parser, each running scripts of its own.
TEST(ParserComponent, OneParserEvaluatesOnSeveralThreads)
{
    // Declared before the threads and joined before it goes out of scope, as all of them execute
    // on it.
    TestParser p;
    // Nested calls of parameter lists, where threads sharing working storage would mix up their
    // arguments.
    const QString formulas[] = {QStringLiteral("If(Max(1, 2) > 1, Max(Max(3, 4), 5) * 2, 7)"),
                                QStringLiteral("Max(Mean(2, 4), If(0, 1, Max(6, 2))) + Script(1, 2)"),
                                QStringLiteral("IfThen(1 < 2, Max(8, 1), 0) - Mean(1, 3, 5)")};
    // Worked out: Max(3, 4, 5) * 2 = 10; 3 + 6 = 9, with Script adding 0; and 8 - 3 = 5.
    const double expected[] = {10, 9, 5};
    constexpr int kThreads = 4;
    std::vector<TByteDynArray> scripts[kThreads];
    // All compiling is done here, before the first thread starts, so the threads do nothing but
    // execute, each on its own copies.
    for (auto &own : scripts)
        for (const QString &f : formulas)
            own.push_back(Compile(p, f));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                // The offset t makes neighbouring threads run different formulas at the same
                // moment, so a value leaking from one to another shows up as a wrong result.
                const int k = (i + t) % 3;
                // Mismatches are counted and checked once after the joins, instead of reporting up
                // to 80000 failures from inside the threads.
                if (RealOf(*p.Execute(scripts[t][k])) != expected[k])
                    ++wrong;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong, 0);
}

// The separator belongs to one parser: a formula can change it for writing and reading numbers,
// while the program's locale and other parsers keep theirs.
TEST(ParserComponent, OwnDecimalSeparator)
{
    TestParser p;
    const QString before = QLocale().toString(1.5);
    EXPECT_EQ(p.AsString(QStringLiteral("3/2")), QStringLiteral("1.5"));
    // The call answers with the parser's truth values, -1 for accepted.
    EXPECT_EQ(p.AsInteger(QStringLiteral("SetDecimalSeparator(\",\")")), -1);
    EXPECT_EQ(p.DecimalSeparator(), u',');
    EXPECT_EQ(p.AsString(QStringLiteral("3/2")), QStringLiteral("1,5"));
    EXPECT_EQ(p.AsDouble(QStringLiteral("StrToFloat(\"2,25\")")), 2.25);
    // More than one character is refused with 0.
    EXPECT_EQ(p.AsInteger(QStringLiteral("SetDecimalSeparator(\",.\")")), 0);
    // The program's number format stays as it was.
    EXPECT_EQ(QLocale().toString(1.5), before);
    EXPECT_EQ(QString::number(1.5), QStringLiteral("1.5"));
    TParser other;
    EXPECT_EQ(other.DecimalSeparator(), u'.');
}

// The helpers that function methods use to check and convert their arguments. They throw an
// exception with the function's name in it, so only a name is needed here and no registration.
TEST(ArgumentHelpers, CountAndTypeMessages)
{
    TParser p;
    TFunction f = MakeFunction(QStringLiteral("Mean"), nullptr, fkHandle, MakeEmptyMethod(), false, true, vtDouble);
    // Only the number of elements matters for the count checks, so they are left unfilled.
    TParameterArray none;
    TParameterArray three(3);
    EXPECT_EQ(ErrorOf([&] { CheckParameterCount(&f, none, 1, cmAtLeast); }),
              QStringLiteral("Not enough parameters for function \"Mean\""));
    // An exact count picks its message by the side it misses on: three arguments are too many for
    // 2 and too few for 4.
    EXPECT_EQ(ErrorOf([&] { CheckParameterCount(&f, three, 2, cmExactly); }),
              QStringLiteral("Too much parameters for function \"Mean\""));
    EXPECT_EQ(ErrorOf([&] { CheckParameterCount(&f, three, 4, cmExactly); }),
              QStringLiteral("Not enough parameters for function \"Mean\""));
    EXPECT_EQ(ErrorOf([&] { CheckParameterCount(&f, three, 2, cmAtMost); }),
              QStringLiteral("Too much parameters for function \"Mean\""));
    // On success the helpers return the number of arguments found.
    EXPECT_EQ(CheckParameterCount(&f, three, 3, cmExactly), 3);
    EXPECT_EQ(CheckParameterRange(&f, three, 1, 3), 3);
    EXPECT_EQ(ErrorOf([&] { CheckParameterRange(&f, three, 4, 5); }),
              QStringLiteral("Not enough parameters for function \"Mean\""));

    // Indexes count from 0 in the call and from 1 in the message. The bool tells whether a string
    // is wanted: false refuses the String type, true refuses all but it, as the next two checks
    // show.
    EXPECT_EQ(ErrorOf([&] { CheckParameterType(&p, &f, 0, false, p.StringHandle()); }),
              QStringLiteral("String type is not applicable for the Mean function parameter with index 1"));
    EXPECT_EQ(ErrorOf([&] { CheckParameterType(&p, &f, 2, true, p.ByteHandle()); }),
              QStringLiteral("Byte type found, but String type expected for the Mean function parameter with index 3"));
    EXPECT_TRUE(ErrorOf([&] { CheckParameterType(&p, &f, 0, true, p.StringHandle()); }).isEmpty());

    TParameterArray values;
    AddParameter(values, -1, MakeValue(2.6));
    AddParameter(values, -1, MakeValue(int8_t(-3)));
    AddParameter(values, -1, QString(QStringLiteral("x")).repeated(1100));
    // Longer text is cut to 1023 characters without an error.
    EXPECT_EQ(values[2].Text.size(), 1023);
    std::vector<double> d;
    // Both bounds are included, so 0 and 1 convert two values and leave out the text at index 2.
    ParametersToDoubles(values, 0, 1, d);
    EXPECT_EQ(d, (std::vector<double>{2.6, -3.0}));
    std::vector<int32_t> i;
    ParametersToIntegers(values, 0, 1, i);
    // Conversion to integers rounds and does not cut off: 2.6 becomes 3.
    EXPECT_EQ(i, (std::vector<int32_t>{3, -3}));

    EXPECT_EQ(Factorial(0), 1);
    EXPECT_EQ(Factorial(-5), 1);
    // The largest factorial that fits into a signed 64-bit integer.
    EXPECT_EQ(Factorial(20), 2432902008176640000LL);
    // Multiplied as unsigned, since overflow of signed integers is undefined in C++, and then
    // converted to the signed value.
    EXPECT_EQ(Factorial(21), static_cast<int64_t>(2432902008176640000ULL * 21ULL)); // wraps
}

// Checks that the comparisons agree with each other: in every row exactly one of same, greater and
// less holds, and the two "or equal" forms follow from them.
TEST(NumberUtils, EpsilonComparisons)
{
    // The tolerance is global, so a known value is set before the table is run.
    SetEpsilon(0);
    struct Case
    {
        long double a, b, eps;
        bool same, greater, less;
    } cases[] = {
        {0.1 + 0.2, 0.3, 0, true, false, false},
        {1, 1.0000001, 0, false, false, true},
        {1e20, 1e20 + 1e5, 0, false, false, true},
        {1e20, 1e20 + 1e3, 0, true, false, false},
        {2, 1, 0, false, true, false},
        {1, 1.4, 0.5, true, false, false},
        {0, 1e-17, 0, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<double>(c.a));
        EXPECT_EQ(EpsilonSameValue(c.a, c.b, c.eps), c.same);
        EXPECT_EQ(EpsilonGreater(c.a, c.b, c.eps), c.greater);
        EXPECT_EQ(EpsilonLess(c.a, c.b, c.eps), c.less);
        EXPECT_EQ(EpsilonGreaterOrEqual(c.a, c.b, c.eps), c.same || c.greater);
        EXPECT_EQ(EpsilonLessOrEqual(c.a, c.b, c.eps), c.same || c.less);
    }
    SetEpsilon(0.5);
    // Without a third argument the global 0.5 applies and covers the distance of 0.4. The explicit
    // 0.1 in the next line takes precedence over it.
    EXPECT_TRUE(EpsilonSameValue(1, 1.4));
    EXPECT_FALSE(EpsilonSameValue(1, 1.4, 0.1));
    SetEpsilon(0);

    // 5 is binary 101, so bits 0 and 2 are set, counted from the lowest. The size is in bytes.
    BitManager().Open(int32_t(0x5));
    EXPECT_EQ(BitManager().Size(), 4);
    EXPECT_TRUE(BitManager().Bit(0));
    EXPECT_FALSE(BitManager().Bit(1));
    EXPECT_TRUE(BitManager().Bit(2));
}
