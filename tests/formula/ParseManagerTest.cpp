// The parse manager: its bounded list of formula texts, what runs at every request and what once,
// its lock, its resets and its files; and "Parse" evaluating through the parser's own manager.
#include "FormulaTestSupport.h"

#include "formula/ParseManager.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace formula;
using namespace formula::test;

namespace {

// Host functions that count their calls: one optimizable, one not.
class Counters
{
public:
    // Returns the number of calls made so far, the current one included, so the first evaluation
    // gives 1. A result that repeats across requests shows that a stored value was used.
    TValue Pure(const TFunction *, const TType *) { return MakeValue(static_cast<int32_t>(++pure)); }
    TValue Fresh(const TFunction *, const TType *) { return MakeValue(static_cast<int32_t>(++fresh)); }
    int pure = 0;
    int fresh = 0;
};

// Holds a parser and a manager that works on it. The parser is given the address of counters and
// sees later changes of x, so a test must use the fixture in place and not copy it. The manager is
// declared last and is therefore destroyed first, while its parser still exists.
struct Fixture
{
    Fixture()
    {
        // Pure must be registered before Fresh, because the notification test deletes Pure through
        // hPure and relies on Fresh moving in the table. The two registrations differ in the first
        // flag after the method: true lets the call be folded, false keeps it live.
        p.AddFunction(QStringLiteral("Pure"), hPure, fkMethod,
                      MakeParameterlessMethod(&MethodThunk<&Counters::Pure>::Call, &counters), true, true, vtInteger);
        p.AddFunction(QStringLiteral("Fresh"), hFresh, fkMethod,
                      MakeParameterlessMethod(&MethodThunk<&Counters::Fresh>::Call, &counters), false, true,
                      vtInteger);
        p.AddVariable(QStringLiteral("x"), x);
        manager.SetParser(&p);
    }
    TMathParser p;
    Counters counters;
    int32_t hPure = -1, hFresh = -1;
    double x = 2;
    TParseManager manager;
};

} // namespace

TEST(ParseManager, FullListIsOverwrittenRoundRobin)
{
    Fixture f;
    // Fills the list to its default bound with "0 + 1" up to "49 + 1", so text i sits at index i.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(f.manager.AsInteger(QStringLiteral("%1 + 1").arg(i)), i + 1);
    ASSERT_EQ(f.manager.Count(), 50);
    EXPECT_EQ(f.manager.AsInteger(QStringLiteral("1000 + 1")), 1001);
    EXPECT_EQ(f.manager.Count(), 50);
    // The 51st text takes index 0, the oldest place, and the 52nd takes index 1. Index 2 still
    // holds its first text.
    EXPECT_EQ(f.manager.Text(0), QStringLiteral("1000 + 1"));
    EXPECT_EQ(f.manager.AsInteger(QStringLiteral("2000 + 1")), 2001);
    EXPECT_EQ(f.manager.Text(1), QStringLiteral("2000 + 1"));
    EXPECT_EQ(f.manager.Text(2), QStringLiteral("2 + 1"));
    // An overwritten text is compiled again when asked for.
    EXPECT_EQ(f.manager.AsInteger(QStringLiteral("0 + 1")), 1);
    // "0 + 1" lost its place to "1000 + 1", so asking for it again counts as a new text and takes
    // the next place in turn, index 2, not its old one.
    EXPECT_EQ(f.manager.Text(2), QStringLiteral("0 + 1"));
}

TEST(ParseManager, LockedTextsAndLookups)
{
    Fixture f;
    f.manager.AsValue(QStringLiteral("!Random(10)"));
    ASSERT_EQ(f.manager.Count(), 1);
    // The leading "!" is not part of the stored text; it only sets ifLock on the entry. That is
    // why the three spellings in this block share one entry.
    EXPECT_EQ(f.manager.Text(0), QStringLiteral("Random(10)"));
    EXPECT_TRUE(f.manager.GetItem(0)->Flags & ifLock);
    f.manager.AsValue(QStringLiteral("Random(10)"));
    f.manager.AsValue(QStringLiteral("  !Random(10) "));
    EXPECT_EQ(f.manager.Count(), 1);

    f.manager.AsValue(QStringLiteral("2*3"));
    f.manager.AsValue(QStringLiteral("  2*3 \n"));
    EXPECT_EQ(f.manager.Count(), 2);
    QString name;
    // The lookup strips blanks and the "!" before comparing, and hands the cleaned text back
    // through name.
    EXPECT_EQ(f.manager.FindItem(QStringLiteral(" !2*3"), name), f.manager.GetItem(1));
    EXPECT_EQ(name, QStringLiteral("2*3"));
    EXPECT_EQ(f.manager.FindItem(QStringLiteral("2*4"), name), nullptr);

    // A locked text stays a script; the same text unlocked folds into a number.
    EXPECT_EQ(f.manager.GetItem(1)->Item.ItemType, itNumber);
    EXPECT_EQ(f.manager.AsInteger(QStringLiteral("!2*4")), 8);
    EXPECT_EQ(f.manager.GetItem(2)->Item.ItemType, itScript);
    // Comparing the masked flags with the mask itself requires both bits to be set; a plain truth
    // test would pass with either one.
    EXPECT_EQ(f.manager.GetItem(2)->Flags & (ifLock | ifOptimal), ifLock | ifOptimal);
}

TEST(ParseManager, WhatRunsAtEveryRequestAndWhatOnce)
{
    const struct
    {
        const char *text;
        bool everyTime;
    } rows[] = {
        {"2*3", false},       {"Pure * 2", false}, {"Sqrt 16 + Pi", false}, {"Fresh * 2", true},
        {"Random(10)", true}, {"Time", true},      {"x * 2", true},         {"Parse(\"1+1\")", true},
    };
    for (bool optimization : {true, false}) {
        for (const auto &r : rows) {
            SCOPED_TRACE(r.text);
            SCOPED_TRACE(optimization);
            Fixture f;
            f.manager.SetOptimization(optimization);
            const QString text = QString::fromUtf8(r.text);
            f.manager.AsValue(text);
            // The counts are taken after the first request, so compiling and the first evaluation
            // do not enter the differences below.
            const int pure = f.counters.pure, fresh = f.counters.fresh;
            for (int i = 0; i < 3; ++i)
                f.manager.AsValue(text);
            const TParseManager::TItem *item = f.manager.GetItem(0);
            ASSERT_NE(item, nullptr);
            // ifForce marks an entry that is run at each request. It must not depend on the
            // optimization setting, so both passes expect the same value.
            EXPECT_EQ((item->Flags & ifForce) != 0, r.everyTime);
            if (text.contains(u"Pure")) {
                EXPECT_LE(f.counters.pure - pure, optimization ? 0 : 1); // without optimization: once more
            }
            if (text.contains(u"Fresh")) {
                // Three further requests must make exactly three calls; fewer would mean that a
                // stale value was returned.
                EXPECT_EQ(f.counters.fresh - fresh, 3);
            }
        }
    }
    // A variable's new value is seen.
    Fixture f;
    // The entry compiled here is used again after x changes: 2 * 2 gives 4, then 5 * 2 gives 10,
    // with no reset in between.
    EXPECT_EQ(f.manager.AsDouble(QStringLiteral("x * 2")), 4.0);
    f.x = 5;
    EXPECT_EQ(f.manager.AsDouble(QStringLiteral("x * 2")), 10.0);
}

TEST(ParseManager, NothingIsStoredWithoutCaching)
{
    // Mode 0 sets the bound to zero and mode 1 switches the manager off; both must still evaluate.
    for (int mode = 0; mode < 2; ++mode) {
        Fixture f;
        if (mode == 0)
            f.manager.SetMaxCount(0);
        else
            f.manager.SetEnabled(false);
        // Each request compiles anew and calls Pure once: 1 + 1 is 2, then 2 + 1 is 3, then the
        // third call gives 3 by itself. A stored entry would have repeated the 2.
        EXPECT_EQ(f.manager.AsInteger(QStringLiteral("Pure + 1")), 2);
        EXPECT_EQ(f.manager.AsInteger(QStringLiteral("Pure + 1")), 3);
        EXPECT_EQ(f.manager.AsInteger(QStringLiteral("!Pure")), 3);
        EXPECT_EQ(f.manager.Count(), 0);
    }
}

TEST(ParseManager, ASecondThreadFindingTheLockHeldCompilesPrivately)
{
    Fixture f;
    // A function that, while the manager evaluates it, has another thread ask the same manager.
    struct Inside
    {
        TValue Call(const TFunction *, const TType *)
        {
            // launch::async forces a real second thread, and get() below blocks the evaluation
            // until that thread answers. If it waited for the manager's lock instead of compiling
            // on its own, neither thread could go on.
            auto answer = std::async(std::launch::async, [this] { return manager->AsInteger(QStringLiteral("40 + 2")); });
            result = answer.get();
            return MakeValue(int32_t{1});
        }
        TParseManager *manager;
        int result = 0;
    } inside{&f.manager};
    int32_t h = -1;
    f.p.AddFunction(QStringLiteral("Inside"), h, fkMethod,
                    MakeParameterlessMethod(&MethodThunk<&Inside::Call>::Call, &inside), false, true, vtInteger);
    EXPECT_EQ(f.manager.AsInteger(QStringLiteral("Inside")), 1);
    EXPECT_EQ(inside.result, 42);
    // Only the outer text is stored; the second thread got its 42 without adding "40 + 2" to the
    // list.
    ASSERT_EQ(f.manager.Count(), 1);
    EXPECT_EQ(f.manager.Text(0), QStringLiteral("Inside"));
    // The lock is free again: the next text is stored.
    EXPECT_EQ(f.manager.AsInteger(QStringLiteral("40 + 2")), 42);
    EXPECT_EQ(f.manager.Count(), 2);
}

TEST(ParseManager, CompileNotificationResetsEveryManager)
{
    Fixture f;
    TEventManager em;
    // The parser sends its notifications through em, and both managers listen there. The parser's
    // own manager is not registered here, yet it must be reset as well.
    f.p.Connect(&em);
    f.manager.SetEventManager(&em);
    TParseManager other;
    other.SetParser(&f.p);
    other.SetEventManager(&em);
    TParseManager *own = f.p.ParseManager();

    // "Fresh" stands after "Pure" in the table; deleting "Pure" moves it down one place.
    const QString text = QStringLiteral("Fresh * 10");
    // The three managers share one counter, so each first evaluation takes the next number: 10,
    // 20, 30.
    EXPECT_EQ(f.manager.AsInteger(text), 10);
    EXPECT_EQ(other.AsInteger(text), 20);
    EXPECT_EQ(f.p.AsInteger(QStringLiteral("Parse(\"Fresh * 10\")")), 30);
    ASSERT_NE(f.manager.GetItem(0), nullptr);
    ASSERT_NE(other.GetItem(0), nullptr);
    ASSERT_EQ(own->Count(), 1);
    ASSERT_NE(own->GetItem(0), nullptr);

    ASSERT_TRUE(f.p.DeleteFunction(f.hPure));
    // A null item means that the compiled form is gone. The following requests compile the text
    // against the changed table and call Fresh a fourth, fifth and sixth time.
    EXPECT_EQ(f.manager.GetItem(0), nullptr);
    EXPECT_EQ(other.GetItem(0), nullptr);
    EXPECT_EQ(own->GetItem(0), nullptr);
    EXPECT_EQ(f.manager.AsInteger(text), 40);
    EXPECT_EQ(other.AsInteger(text), 50);
    EXPECT_EQ(f.p.AsInteger(QStringLiteral("Parse(\"Fresh * 10\")")), 60);
}

TEST(ParseManager, AScriptThatChangesTheTableWhileItRunsIsKeptUntilItEnds)
{
    Fixture f;
    TEventManager em;
    f.p.Connect(&em);
    f.manager.SetEventManager(&em);
    // Deleting the variable notifies ntCompile, which resets the entry that is running.
    const QString text = QStringLiteral("Script(New(\"t\", 5), Get(\"t\"), Delete(\"t\"), 100)");
    // A separate parser gives the reference result, so the manager's answer is compared with an
    // evaluation that never passes through it.
    const int32_t expected = TMathParser().AsInteger(text);
    // Each run creates and deletes "t", so the text can run again. The count stays at 1 because a
    // reset entry keeps its place in the list.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.manager.AsInteger(text), expected);
    EXPECT_EQ(f.manager.Count(), 1);
}

TEST(ParseManager, CompileErrorsAndTheErrorValue)
{
    Fixture f;
    EXPECT_EQ(ErrorOf([&] { f.manager.AsValue(QStringLiteral("2 +")); }), QStringLiteral("Expression expected: \"2 +\""));
    ASSERT_EQ(f.manager.Count(), 1);
    // A text that failed to compile still takes a place in the list, but has no item.
    EXPECT_EQ(f.manager.GetItem(0), nullptr);

    f.manager.SetRaiseError(false);
    // With raising off, a failed text yields the default value until an error value is set. The
    // same text then gives -1.5, so the earlier default does not stick.
    EXPECT_EQ(f.manager.AsValue(QStringLiteral("2 +")).ValueType, f.manager.DefaultValue().ValueType);
    const TValue error = MakeValue(-1.5);
    f.manager.SetErrorValue(&error);
    EXPECT_EQ(f.manager.AsDouble(QStringLiteral("2 +")), -1.5);
    ASSERT_NE(f.manager.GetItem(0), nullptr);
    EXPECT_EQ(f.manager.GetItem(0)->Item.ItemType, itNumber);

    // Errors raised while the script runs reach the caller.
    f.manager.SetRaiseError(true);
    EXPECT_EQ(ErrorOf([&] { f.manager.AsValue(QStringLiteral("Max(1, 2, 3)")); }),
              QStringLiteral("Too much parameters for function \"Max\""));
}

TEST(ParseManager, AssignCopyDeleteAndClear)
{
    Fixture f;
    // AssignValue returns the index of the entry. The name is cleaned as in a lookup, so " !k " is
    // stored as "k" and the next assignment finds the same entry.
    EXPECT_EQ(f.manager.AssignValue(QStringLiteral(" !k "), MakeValue(int32_t{7})), 0);
    EXPECT_EQ(f.manager.Text(0), QStringLiteral("k"));
    EXPECT_EQ(f.manager.AsInteger(0), 7);
    EXPECT_EQ(f.manager.AssignValue(QStringLiteral("k"), MakeValue(8.5)), 0);
    EXPECT_EQ(f.manager.AsDouble(QStringLiteral("k")), 8.5);

    // The text form: the entry found for the name takes the formula as its text.
    EXPECT_EQ(f.manager.AssignValue(QStringLiteral("k"), QStringLiteral("3*3")), 0);
    EXPECT_EQ(f.manager.Text(0), QStringLiteral("3*3"));
    EXPECT_EQ(f.manager.AsInteger(0), 9);
    // With no entry of that name, the formula is added under its own text and "absent" is not
    // kept.
    EXPECT_EQ(f.manager.AssignValue(QStringLiteral("absent"), QStringLiteral("4*4")), 1);
    EXPECT_EQ(f.manager.AsInteger(QStringLiteral("4*4")), 16);
    EXPECT_EQ(f.manager.Count(), 2);

    TParseManager copy;
    copy.SetParser(&f.p);
    copy.AsValue(QStringLiteral("4*4"));
    // The copy already holds "4*4", so only "3*3" is added, at index 1, as an item of its own and
    // not a shared pointer.
    f.manager.AppendTo(&copy);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Text(1), QStringLiteral("3*3"));
    EXPECT_NE(copy.GetItem(1), f.manager.GetItem(0));
    EXPECT_EQ(copy.AsInteger(1), 9);
    // Unlike AppendTo, this replaces the list, so the order becomes that of the source, with "3*3"
    // first.
    f.manager.AssignTo(&copy);
    EXPECT_EQ(copy.Text(0), QStringLiteral("3*3"));
    EXPECT_TRUE(ErrorOf([&] { f.manager.AssignTo(&f.p); }).startsWith(QStringLiteral("Cannot assign a TParseManager")));

    // An index outside the list empties it, whereas a valid one, as in the copy below, removes
    // just that entry.
    f.manager.Delete(5);
    EXPECT_EQ(f.manager.Count(), 0);
    copy.Delete(1);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.Text(0), QStringLiteral("4*4"));
    copy.Clear();
    EXPECT_EQ(copy.Count(), 0);

    TStringList texts;
    texts.Add(QStringLiteral("5+5"));
    copy.SetList(texts);
    // SetList takes over the texts alone; an item appears once its value is asked for.
    EXPECT_EQ(copy.GetItem(0), nullptr);
    EXPECT_EQ(copy.AsInteger(0), 10);
}

TEST(ParseManager, FileRoundTrip)
{
    QTemporaryDir dir;
    // The "values" folder does not exist yet, so saving has to create it.
    const QString file = dir.filePath(QStringLiteral("values/results.txt"));
    Fixture f;
    double length = 4;
    f.p.AddVariable(QStringLiteral("Длина"), length);
    f.manager.AsValue(QStringLiteral("Длина*2"));
    f.manager.AsValue(QStringLiteral("1/0"));
    f.manager.AsValue(QStringLiteral("7 div 2"));
    ASSERT_TRUE(f.manager.SaveToFile(file));

    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    QStringEncoder cp1251("windows-1251");
    // Each entry is one line, "text = value", ended by CR LF and encoded in windows-1251.
    EXPECT_EQ(bytes, cp1251.encode(QStringLiteral("Длина*2 = 8\r\n1/0 = INF\r\n7 div 2 = 3\r\n")));
    raw.close();

    TParseManager loaded;
    loaded.SetParser(&f.p);
    // This entry must vanish: loading replaces the list, leaving the three from the file.
    loaded.AsValue(QStringLiteral("99"));
    ASSERT_TRUE(loaded.LoadFromFile(file));
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.Text(0), QStringLiteral("Длина*2"));
    // A loaded value is a plain number, so it is not calculated again from the text.
    EXPECT_EQ(loaded.GetItem(0)->Item.ItemType, itNumber);
    EXPECT_EQ(loaded.AsDouble(QStringLiteral("Длина*2")), 8.0);
    EXPECT_EQ(loaded.AsDouble(1), std::numeric_limits<double>::infinity());
    EXPECT_EQ(loaded.AsInteger(2), 3);

    // "x = 5" stores 5 under x; "a = b = c" takes b as a text of its own.
    const QString hand = dir.filePath(QStringLiteral("hand.txt"));
    QFile out(hand);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Two of the four lines are dropped: the one without a separator and the one with an empty
    // name.
    out.write("x = 5\r\na = 2*b = c\r\nno separator\r\n = 4\r\n");
    out.close();
    f.p.AddConstant(QStringLiteral("b"), int64_t{21});
    ASSERT_TRUE(loaded.LoadFromFile(hand));
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.Text(0), QStringLiteral("x"));
    // The parser's variable x holds 2, but the value from the file wins.
    EXPECT_EQ(loaded.AsInteger(0), 5);
    EXPECT_EQ(loaded.Text(1), QStringLiteral("2*b"));
    // The middle part "2*b" became the text, and with b = 21 it gives 42.
    EXPECT_EQ(loaded.AsInteger(1), 42);

    EXPECT_FALSE(loaded.LoadFromFile(dir.filePath(QStringLiteral("missing.txt"))));
    // A failed load does not keep the former entries.
    EXPECT_EQ(loaded.Count(), 0);
    // A file that cannot be written leaves the old one as it was.
    EXPECT_FALSE(f.manager.SaveToFile(dir.path()));
    EXPECT_TRUE(QFile::exists(file));
}

// The first text unfolds from the inside: 2*3 is 6, plus 1 is 7, times 2 is 14, plus 1 is 15. The
// manager is entered again while it is still evaluating, so its lock must let the same thread in.
TEST(ParseMethod, ParseEvaluatesThroughTheParsersOwnManager)
{
    TMathParser p;
    // Each level's quotes are doubled in the text of the level above.
    EXPECT_EQ(p.AsInteger(QStringLiteral("Parse(\"Parse(\"\"Parse(\"\"2*3\"\") + 1\"\") * 2\") + 1")), 15);
    EXPECT_EQ(p.AsInteger(QStringLiteral("Parse(\"Parse(\"\"Parse(\"\"5\"\")\"\")\")")), 5);
    EXPECT_GE(p.ParseManager()->Count(), 1);

    // A compile error of the nested text reaches the caller, and both locks are free again.
    EXPECT_EQ(ErrorOf([&] { p.AsValue(QStringLiteral("Parse(\"Parse(\"\"2 +\"\")\")")); }),
              QStringLiteral("Expression expected: \"2 +\""));
    // This parser shares no object with p, so the thread would be held up only by something common
    // to all parsers.
    auto other = std::async(std::launch::async, [] {
        TMathParser q;
        return q.AsInteger(QStringLiteral("Parse(\"40 + 2\")"));
    });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(other.get(), 42);
    EXPECT_EQ(p.AsInteger(QStringLiteral("Parse(\"1 + 1\")")), 2);
}
