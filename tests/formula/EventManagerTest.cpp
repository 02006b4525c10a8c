// Event managers: the shared before-function hook, its priorities and handles, the connection
// states and the notifications relayed down the tree.
#include "FormulaTestSupport.h"

#include "formula/EventManager.h"

#include <gtest/gtest.h>

#include <memory>

using namespace formula;
using namespace formula::test;

namespace {


// A handler that logs its name and answers Result with Value.
TFunctionEvent Handler(QStringList &log, const QString &name, const bool &result, double value = 0)
{
    // The lambda keeps references to log and result and copies name and value. Both referenced
    // objects must therefore outlive the handler, which is why the tests pass named bools such as
    // yes and no instead of literals.
    return [&log, name, &result, value](const TFunction *, const TType *, TValue &v, const TValue &, const TValue &,
                                        const TParameterArray &) {
        log.append(name);
        // A handler that refuses leaves the value untouched, so the next one asked starts from the
        // same state.
        if (result)
            v = MakeValue(value);
        return result;
    };
}

// A parser with a function without method, "Hook", and its own event manager set aside.
struct HookParser
{
    HookParser()
    {
        // Detached first, so that the parser's own manager does not stand between the parser and
        // the hook or manager a test installs.
        p.EventManager()->SetParser(nullptr);
        p.AddFunction(QStringLiteral("Hook"), handle, fkHandle, MakeEmptyMethod(), false, true, vtDouble);
    }
    // Turns both outcomes into text: the number when someone answers "Hook", the message when the
    // evaluation throws. A test can thus compare answers and errors in the same way.
    QString Ask()
    {
        try {
            return QString::number(p.AsDouble(QStringLiteral("Hook")));
        } catch (const Exception &e) {
            return e.Message();
        }
    }
    TParser p;
    int32_t handle = -1;
};

} // namespace

TEST(EventManager, PrioritiesDecideTheOrderAndThePreviousHookComesLast)
{
    // The bools are what each handler returns, asked is the expected call log and answer the text
    // from Ask. Asking stops at the first handler that returns true: with high false and low true,
    // the log is "10,5" and the previous hook is not reached.
    const struct
    {
        bool high, low, previous;
        const char *asked;
        const char *answer;
    } rows[] = {
        {true, false, false, "10", "10"},
        {false, true, false, "10,5", "5"},
        {false, false, true, "10,5,previous", "1"},
        {false, false, false, "10,5,previous", "Function handle error: \"Hook\""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.asked);
        HookParser h;
        QStringList log;
        // Installed before the manager connects, so the manager finds it on the parser and keeps
        // it as the previous hook.
        h.p.SetBeforeFunction(Handler(log, QStringLiteral("previous"), r.previous, 1));
        TEventManager em;
        em.SetParser(&h.p);
        EXPECT_TRUE(em.Connected());
        int32_t low = -1, high = -1;
        // The lower priority is added first on purpose: insertion order is then the reverse of
        // priority order, and only a real sort can make the log start with 10.
        ASSERT_TRUE(em.Add(low, QStringLiteral("low"), Handler(log, QStringLiteral("5"), r.low, 5), 5));
        ASSERT_TRUE(em.Add(high, QStringLiteral("high"), Handler(log, QStringLiteral("10"), r.high, 10), 10));
        // Add leaves the events in insertion order; the positions are exchanged by the time Ask
        // has run.
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 1);
        EXPECT_EQ(h.Ask(), QString::fromUtf8(r.answer));
        EXPECT_EQ(log.join(u','), QString::fromUtf8(r.asked));
        // The sort wrote the new positions into the handles.
        EXPECT_EQ(high, 0);
        EXPECT_EQ(low, 1);
    }
}

TEST(EventManager, EmptyAndDuplicateNamesAreRefused)
{
    TEventManager em;
    // The handles start at 7 so that the checks below prove a refused Add writes -1 and does not
    // just leave the variable alone.
    int32_t a = 7, b = 7, c = 7;
    EXPECT_TRUE(em.Add(a, QStringLiteral("abc"), {}, 0));
    // Names are compared without regard to case, so "Abc" collides with "abc"; a different
    // priority does not make it a different event.
    EXPECT_FALSE(em.Add(b, QStringLiteral("Abc"), {}, 3));
    EXPECT_EQ(b, -1);
    EXPECT_FALSE(em.Add(c, QString(), {}, 0));
    EXPECT_EQ(c, -1);
    EXPECT_EQ(em.Count(), 1);
    EXPECT_EQ(em.IndexOf(QStringLiteral("ABC")), 0);
    EXPECT_EQ(em.IndexOf(QStringLiteral("abd")), -1);
    // Names are cut to 1023 characters.
    int32_t d = -1;
    EXPECT_TRUE(em.Add(d, QString(2000, u'x'), {}, 0));
    EXPECT_EQ(em.Event(d).Name.size(), 1023);
}

TEST(EventManager, HandlesFollowTheirEventsAfterADelete)
{
    HookParser h;
    TEventManager em;
    em.SetParser(&h.p);
    QStringList log;
    const bool no = false;
    int32_t handles[3] = {-1, -1, -1};
    // The priorities fall as 3, 2, 1, so insertion order is already call order. Sorting moves
    // nothing, and every handle change below comes from a delete.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(em.Add(handles[i], QString::number(i), Handler(log, QString::number(i), no), 3 - i));
    // The manager writes through the handles it was given: the deleted event's becomes -1 and
    // those behind it move down by one, from 1 and 2 to 0 and 1.
    ASSERT_TRUE(em.Delete(handles[0]));
    EXPECT_EQ(handles[0], -1);
    EXPECT_EQ(handles[1], 0);
    EXPECT_EQ(handles[2], 1);
    // Two events remain at 0 and 1, so 2 is the first position past the end.
    EXPECT_FALSE(em.Delete(2));
    EXPECT_FALSE(em.Delete(-1));

    h.Ask();
    EXPECT_EQ(log.join(u','), QStringLiteral("1,2"));
    // Removing the last event moves none of the others, so handles[1] stays 0.
    ASSERT_TRUE(em.Delete(handles[2]));
    EXPECT_EQ(handles[1], 0);
    log.clear();
    h.Ask();
    EXPECT_EQ(log.join(u','), QStringLiteral("1"));
    ASSERT_TRUE(em.Delete(handles[1]));
    EXPECT_EQ(em.Count(), 0);
}

TEST(EventManager, ASecondManagerOnTheSameParserTakesTheFirstOnesPreviousHook)
{
    HookParser h;
    QStringList log;
    const bool yes = true, no = false;
    h.p.SetBeforeFunction(Handler(log, QStringLiteral("original"), yes, 3));
    TEventManager first, second;
    first.SetParser(&h.p);
    int32_t handle = -1;
    first.Add(handle, QStringLiteral("first"), Handler(log, QStringLiteral("first"), no), 0);
    EXPECT_EQ(h.Ask(), QStringLiteral("3"));
    EXPECT_EQ(log.join(u','), QStringLiteral("first,original"));

    // Taking over the parser detaches the first manager. The second one gets "original" as its
    // previous hook, not the first manager's own hook, so "first" no longer appears in the log.
    second.SetParser(&h.p);
    EXPECT_EQ(first.Parser(), nullptr);
    EXPECT_FALSE(first.Connected());
    EXPECT_EQ(h.p.NotifyControl(), &second);
    log.clear();
    EXPECT_EQ(h.Ask(), QStringLiteral("3"));
    EXPECT_EQ(log.join(u','), QStringLiteral("original"));

    // Disconnecting hands the original hook back.
    second.SetParser(nullptr);
    EXPECT_EQ(h.p.NotifyControl(), nullptr);
    log.clear();
    EXPECT_EQ(h.Ask(), QStringLiteral("3"));
    EXPECT_EQ(log.join(u','), QStringLiteral("original"));
}

TEST(EventManager, ATreeConnectsSuspendsAndRelaysWithItsRoot)
{
    TParser p;
    auto *root = static_cast<TEventManager *>(p.EventManager());
    TEventManager child, grandchild;
    NotifyRecorder recorder;
    p.Connect(&child); // below the parser's own manager
    grandchild.SetEventManager(&child);
    grandchild.NotifyManager()->Add(&recorder);
    EXPECT_TRUE(child.Connected());
    EXPECT_TRUE(grandchild.Connected());
    EXPECT_EQ(child.FindParser(), &p);
    EXPECT_EQ(grandchild.FindParser(), &p);
    EXPECT_EQ(root->Count(), 1);
    // A manager below another is one event in it, and FunctionHandle is its position there.
    EXPECT_EQ(child.FunctionHandle(), 0);

    int32_t hook = -1;
    p.AddFunction(QStringLiteral("Hook"), hook, fkHandle, MakeEmptyMethod(), false, true, vtDouble);
    // The recorder hangs on the grandchild, so each notification has passed through the root and
    // the child before it is logged.
    EXPECT_EQ(recorder.log, (std::vector<TNotifyType>{ntBeforeFunctionAdd, ntAfterFunctionAdd}));
    QStringList log;
    const bool yes = true;
    int32_t handle = -1;
    grandchild.Add(handle, QStringLiteral("answer"), Handler(log, QStringLiteral("g"), yes, 42), 0);
    // The question goes down the same tree: root, child, grandchild and then the handler, which
    // answers 42.
    EXPECT_EQ(p.AsDouble(QStringLiteral("Hook")), 42.0);

    recorder.log.clear();
    p.DeleteFunction(hook);
    EXPECT_EQ(recorder.log, (std::vector<TNotifyType>{ntBeforeFunctionDelete, ntAfterFunctionDelete, ntCompile}));

    // The root disconnects: the subtree suspends and leaves its registrations.
    recorder.log.clear();
    // Only the registrations go. The links between the managers stay, which is why the reconnect
    // below needs no new SetEventManager call.
    root->SetParser(nullptr);
    EXPECT_FALSE(child.Connected());
    EXPECT_FALSE(grandchild.Connected());
    EXPECT_EQ(root->Count(), 0);
    EXPECT_EQ(child.Count(), 0);
    EXPECT_EQ(recorder.log, (std::vector<TNotifyType>{ntSuspend}));

    // It connects again: so does the subtree, registered once each.
    recorder.log.clear();
    root->SetParser(&p);
    EXPECT_TRUE(child.Connected());
    EXPECT_TRUE(grandchild.Connected());
    EXPECT_EQ(root->Count(), 1);
    EXPECT_EQ(child.Count(), 1);
    EXPECT_EQ(child.FunctionHandle(), 0);
    EXPECT_EQ(grandchild.FunctionHandle(), 0);
    EXPECT_EQ(recorder.log, (std::vector<TNotifyType>{ntConnect}));
    // "Hook" was deleted above and is added again. The handler was not: the grandchild kept it
    // through the suspension and still answers 42.
    p.AddFunction(QStringLiteral("Hook"), hook, fkHandle, MakeEmptyMethod(), false, true, vtDouble);
    EXPECT_EQ(p.AsDouble(QStringLiteral("Hook")), 42.0);
}

TEST(EventManager, AManagerBelowAnUnconnectedOneRegistersOnceWhenItConnects)
{
    HookParser h;
    TEventManager upper, lower;
    // Registration does not wait for a parser: upper already counts one event while neither
    // manager is connected.
    lower.SetEventManager(&upper);
    EXPECT_FALSE(lower.Connected());
    EXPECT_EQ(upper.Count(), 1);
    upper.SetParser(&h.p); // ntConnect reaches the lower manager, already registered
    EXPECT_TRUE(lower.Connected());
    EXPECT_EQ(upper.Count(), 1);
    EXPECT_EQ(lower.FunctionHandle(), 0);
    lower.SetEventManager(nullptr);
    EXPECT_EQ(upper.Count(), 0);
    EXPECT_EQ(lower.FunctionHandle(), -1);
}

TEST(EventManager, DestroyedTargetsAreForgotten)
{
    HookParser h;
    TEventManager upper;
    upper.SetParser(&h.p);
    {
        TEventManager lower;
        lower.SetEventManager(&upper);
        EXPECT_EQ(upper.Count(), 1);
    }
    EXPECT_EQ(upper.Count(), 0); // the destroyed manager took its registration along

    // Declared outside the block so that it outlives middle, the manager it hangs on.
    TEventManager lower;
    {
        TEventManager middle;
        middle.SetEventManager(&upper);
        lower.SetEventManager(&middle);
        EXPECT_TRUE(lower.Connected());
    }
    // The dying manager clears the link of the one below it and also withdraws its own
    // registration from upper.
    EXPECT_EQ(lower.EventManager(), nullptr);
    EXPECT_FALSE(lower.Connected());
    EXPECT_EQ(upper.Count(), 0);

    // Held by pointer so that the parser can be destroyed while the manager is still attached to
    // it.
    auto parser = std::make_unique<TParser>();
    TEventManager direct;
    direct.SetParser(parser.get());
    parser.reset();
    EXPECT_EQ(direct.Parser(), nullptr);
    EXPECT_FALSE(direct.Connected());
}

TEST(EventManager, ACycleOfManagersIsRefused)
{
    TEventManager a, b, c;
    b.SetEventManager(&a);
    c.SetEventManager(&b);
    // The chain is c below b below a, so putting a below c would close a ring. The call is refused
    // without an error and a stays at the top.
    a.SetEventManager(&c);
    EXPECT_EQ(a.EventManager(), nullptr);
    a.SetEventManager(&a);
    EXPECT_EQ(a.EventManager(), nullptr);
    EXPECT_EQ(c.FindParser(), nullptr);
}

TEST(EventManager, RenamingFollowsTheFunctionNameWhileTheyAreEqual)
{
    TEventManager em;
    EXPECT_FALSE(em.FunctionName().isEmpty()); // a GUID
    em.SetFunctionName(QStringLiteral("labels"));
    // The old name was not "labels", so the function name is left alone. Now the two are equal
    // apart from case, and the next rename to "Maps" carries the function name along. After "own"
    // is set they differ again, and "Other" changes the name only.
    em.SetName(QStringLiteral("Labels"));
    EXPECT_EQ(em.FunctionName(), QStringLiteral("labels"));
    em.SetName(QStringLiteral("Maps"));
    EXPECT_EQ(em.FunctionName(), QStringLiteral("Maps"));
    em.SetFunctionName(QStringLiteral("own"));
    em.SetName(QStringLiteral("Other"));
    EXPECT_EQ(em.FunctionName(), QStringLiteral("own"));
}
