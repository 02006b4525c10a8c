// Named values as lines "Name=Value": registration with the parser, recalculation, the hook that
// answers formula names, "!" names, recursion and errors.
#include "FormulaTestSupport.h"

#include "formula/ParseValueList.h"

#include <gtest/gtest.h>

using namespace formula;
using namespace formula::test;

namespace {

// A math parser with a value list hooked in below an event manager of its own, as the calculator
// builds it.
struct ValueListFixture
{
    ValueListFixture()
    {
        p.AddVariable(QStringLiteral("x"), x);
        p.Connect(&em);
        list.SetEventManager(&em);
    }
    QString Evaluate(const QString &formula)
    {
        try {
            return ValueToText(p.AsValue(formula));
        } catch (const Exception &e) {
            return e.Message();
        }
    }
    TMathParser p;
    double x = 3;
    TEventManager em;
    TParseValueList list;
};

} // namespace

TEST(ParseValueList, AssignedValues)
{
    const struct
    {
        const char *name;
        const char *value;
        bool assigned;
        const char *line;  // the line afterwards, or null when refused
        const char *check; // a formula and its value
        const char *result;
    } rows[] = {
        {"K", "4", true, "K=4", "K*2", "8"},
        {" K ", "5", true, "K=5", "K*2", "10"}, // the same line, the same item
        {"F", "K + 1", true, "F=K + 1", "F", "6"},
        {"C", "1=2", true, "C=1=2", "C", "1"}, // a second "=" and what follows are not read
        {"Z", "  ", true, "Z=0", "Z + 1", "1"},
        {"!N", "7", true, "N=7", "N", "7"},
        {"T", "x * 2", true, "T=x * 2", "T + 1", "7"},
        {"Pi", "3", false, nullptr, "Pi > 3.14", "-1"},
        {"Sqrt", "1", false, nullptr, "Sqrt 16", "4"},
        {"", "1", false, nullptr, "1", "1"},
    };
    ValueListFixture f;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        int32_t index = -2;
        const size_t entries = f.p.FData()->FArray.size();
        const TParseValueList::TItem *before =
            f.list.IndexOf(QString::fromUtf8(r.name)) >= 0 ? f.list.Item(f.list.IndexOf(QString::fromUtf8(r.name)))
                                                             : nullptr;
        EXPECT_EQ(f.list.AssignValue(QString::fromUtf8(r.name), QString::fromUtf8(r.value), index), r.assigned);
        if (r.line) {
            ASSERT_GE(index, 0);
            EXPECT_EQ(f.list.List().Get(index), QString::fromUtf8(r.line));
            if (before) {
                EXPECT_EQ(f.list.Item(index), before);
                EXPECT_EQ(f.p.FData()->FArray.size(), entries); // no new registration
            }
        } else {
            EXPECT_EQ(index, -1);
            EXPECT_EQ(f.p.FData()->FArray.size(), entries);
        }
        EXPECT_EQ(f.Evaluate(QString::fromUtf8(r.check)), QString::fromUtf8(r.result));
    }
    // How each name was registered.
    const auto entry = [&](const char *name) { return f.p.FindFunction(QString::fromUtf8(name)); };
    EXPECT_EQ(entry("K")->Method.MethodType, mtVariable);
    EXPECT_TRUE(entry("K")->Optimizable);
    EXPECT_FALSE(entry("N")->Optimizable);
    EXPECT_EQ(entry("T")->Kind, fkHandle); // answered by the hook: x is not optimizable
    EXPECT_FALSE(entry("T")->Optimizable);
    EXPECT_EQ(f.list.Item(f.list.IndexOf(QStringLiteral("T")))->Item.ItemType, itScript);
    f.x = 10;
    EXPECT_EQ(f.Evaluate(QStringLiteral("T")), QStringLiteral("20"));
    // F folded K; a new K reaches it.
    EXPECT_EQ(f.list.AssignValue(QStringLiteral("K"), QStringLiteral("100")), f.list.IndexOf(QStringLiteral("K")));
    EXPECT_EQ(f.Evaluate(QStringLiteral("F")), QStringLiteral("101"));
}

TEST(ParseValueList, RecursionAndErrorsKeepTheLineText)
{
    for (bool raise : {true, false}) {
        SCOPED_TRACE(raise);
        ValueListFixture f;
        f.list.SetRaiseError(raise);
        f.list.SetErrorValue(MakeValue(-1.0));
        const QString recursion = ErrorOf([&] { f.list.AssignValue(QStringLiteral("R"), QStringLiteral("R+1")); });
        EXPECT_EQ(recursion, raise ? QStringLiteral("Function \"R\" recursively uses itself") : QString());
        EXPECT_EQ(f.list.List().Get(0), QStringLiteral("R=R+1"));
        EXPECT_EQ(f.Evaluate(QStringLiteral("R")), QStringLiteral("-1"));

        const QString broken = ErrorOf([&] { f.list.AssignValue(QStringLiteral("E"), QStringLiteral("1 +")); });
        EXPECT_EQ(broken, raise ? QStringLiteral("Expression expected: \"1 +\"") : QString());
        EXPECT_EQ(f.list.List().Get(1), QStringLiteral("E=1 +"));
        EXPECT_EQ(f.Evaluate(QStringLiteral("E * 2")), QStringLiteral("-2"));

        // Two names through each other: never an endless descent.
        f.list.SetRaiseError(false);
        f.list.AssignValue(QStringLiteral("A"), QStringLiteral("1"));
        f.list.AssignValue(QStringLiteral("B"), QStringLiteral("A + 1"));
        f.list.SetRaiseError(raise);
        ErrorOf([&] { f.list.AssignValue(QStringLiteral("A"), QStringLiteral("B + 1")); });
        EXPECT_EQ(f.list.List().Get(f.list.IndexOf(QStringLiteral("A"))), QStringLiteral("A=B + 1"));
    }
}

TEST(ParseValueList, LinesAttachAndDetach)
{
    ValueListFixture f;
    const size_t entries = f.p.FData()->FArray.size();
    f.list.SetEventManager(nullptr); // lines without a parser are inert text
    TStrings &lines = f.list.List();
    lines.Add(QStringLiteral("A=B*2"));
    lines.Add(QStringLiteral(" !B = 5 "));
    lines.Add(QStringLiteral("C=1=2"));
    lines.Add(QStringLiteral("D=A+C"));
    lines.Add(QStringLiteral("bad name=1"));
    EXPECT_FALSE(f.list.Attach());
    f.list.SetEventManager(&f.em); // connecting attaches
    EXPECT_EQ(lines.Get(1), QStringLiteral("B=5"));
    EXPECT_EQ(f.Evaluate(QStringLiteral("A")), QStringLiteral("10")); // a later line, calculated when named
    EXPECT_EQ(f.Evaluate(QStringLiteral("C")), QStringLiteral("1"));
    EXPECT_EQ(f.Evaluate(QStringLiteral("D")), QStringLiteral("11"));
    EXPECT_FALSE(f.p.FindFunction(QStringLiteral("B"))->Optimizable);
    EXPECT_EQ(f.list.Item(4), nullptr); // refused by the parser's name check
    EXPECT_EQ(f.p.FData()->FArray.size(), entries + 4);

    EXPECT_TRUE(f.list.Delete(3));
    EXPECT_FALSE(f.list.Delete(4));
    EXPECT_FALSE(f.list.Delete(-1));
    EXPECT_EQ(f.p.FindFunction(QStringLiteral("D")), nullptr);
    EXPECT_EQ(f.Evaluate(QStringLiteral("A + C")), QStringLiteral("11"));

    f.list.Detach();
    EXPECT_EQ(f.p.FData()->FArray.size(), entries);
    EXPECT_EQ(f.Evaluate(QStringLiteral("B")), QStringLiteral("Unknown element: \"B\""));
    EXPECT_EQ(lines.Count(), 4);
    // Deleting a name that another line uses: that line's error comes back; every other listener
    // of the notification was served all the same.
    f.list.Attach();
    EXPECT_EQ(ErrorOf([&] { f.list.Delete(1); }), QStringLiteral("Unknown element: \"B\""));
    EXPECT_EQ(f.Evaluate(QStringLiteral("A")), QStringLiteral("0"));
    f.list.Clear();
    EXPECT_EQ(lines.Count(), 0);
}

TEST(ParseValueList, HookAnswersOnlyItsOwnNames)
{
    ValueListFixture f;
    int32_t other = -1;
    f.p.AddFunction(QStringLiteral("Other"), other, fkHandle, MakeEmptyMethod(), false, true, vtDouble);
    EXPECT_EQ(f.Evaluate(QStringLiteral("Other")), QStringLiteral("Function handle error: \"Other\""));
    f.list.AssignValue(QStringLiteral("Twice"), QStringLiteral("x * 2"));
    EXPECT_EQ(f.Evaluate(QStringLiteral("Twice + Twice")), QStringLiteral("12"));
    // The list's function name follows its component name while the two are equal.
    f.list.SetFunctionName(QStringLiteral("values"));
    f.list.SetName(QStringLiteral("Values"));
    f.list.SetName(QStringLiteral("ValueList"));
    EXPECT_EQ(f.list.FunctionName(), QStringLiteral("ValueList"));
}
