// Tips from the server: reading, paging, the window's lifecycle, the empty or failing cases, and
// tips read ahead of their window.
#include "TestDM.h"
#include "shell/dialogs/TipsForm.h"
#include "shell/server/ClientDataModul.h"
#include "db/SqlDb.h"
#include "platform/MessageBox.h"
#include <QApplication>
#include <QLabel>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Everything that happened, in order: wait window steps on the client, TipsInfo calls on the server.
struct EventLog
{
    // Both methods take the lock, so entries may come from different threads; their order is the
    // order in which the lock was obtained.
    void Add(const QString &s) { QMutexLocker l(&lock); items << s; }
    // Swapping empties the log, so each check sees just the steps since the previous Take.
    QStringList Take() { QMutexLocker l(&lock); QStringList r; r.swap(items); return r; }
    QMutex lock;
    QStringList items;
};

// SetUp wraps the server's TipsInfo method and the wait window hooks so that both write to one
// log, which lets a test compare the order of client and server steps. Messages to the user are
// collected separately.
struct TipsFixture : ::testing::Test
{
    void SetUp() override
    {
        srv.Run([log = log](ServerEngine &e) {
            // Copied out before the wrapper takes over the name; a lookup made inside the wrapper
            // would find the wrapper itself and recurse. TipsInfo must be registered already,
            // since the result of Find is dereferenced at once.
            ServerMethod original = e.Methods().Find(QStringLiteral("TipsInfo"))->method;
            e.Methods().Replace(QStringLiteral("TipsInfo"), [log, original](MethodContext &c) {
                QStringList args;
                for (const QVariant &a : c.Args())
                    args << a.toString();
                // Arguments are joined with commas, so a call with two zeros is logged as
                // "TipsInfo 0,0".
                log->Add(QStringLiteral("TipsInfo ") + args.join(QLatin1Char(',')));
                return original(c);
            });
        });
        ConnectTestDM(srv);
        MessageHook = [this](const QString &m) { messages << m; };
        wait.Show = [this] { log->Add(QStringLiteral("show")); };
        wait.Hide = [this] { log->Add(QStringLiteral("hide")); };
    }
    void TearDown() override
    {
        // topLevelWidgets() returns its own list, so deleting windows does not disturb the loop.
        // It catches windows left by a test that stopped at a failed assertion, and runs while DM
        // still exists.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TTipsForm *>(w))
                delete w;
        // The hook captures this fixture and would write into a destroyed list if it stayed set.
        MessageHook = nullptr;
        delete DM;
        // Reset so that no later code reaches the deleted object through the global pointer.
        DM = nullptr;
    }
    void SetTips(const QStringList &texts)
    {
        srv.Run([texts](ServerEngine &e) {
            // The server starts with tips of its own, which the FillNewTips test reads; they are
            // removed so that the table holds exactly the given texts. An empty list leaves it
            // empty.
            e.Db().Exec(QStringLiteral("DELETE FROM Tips"));
            for (const QString &t : texts)
                e.Db().Exec(QStringLiteral("INSERT INTO Tips (TipInfo) VALUES (?)"), {t});
        });
    }
    static int OpenTipsWindows()
    {
        int n = 0;
        // Hidden top-level windows are listed too, so a window that was closed but not yet deleted
        // still counts.
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<TTipsForm *>(w) != nullptr;
        return n;
    }

    TestServer srv;
    // Shared because the method installed on the server keeps its own copy: members are destroyed
    // in reverse order, so this pointer goes before srv does.
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    TWaitHooks wait;
    QStringList messages;
};

TTipsArr MakeTips(int n)
{
    TTipsArr t;
    // Ids start at 10 and texts at 1, so the tip with id 12 reads "совет 3". Id 0 is never
    // produced and stays free to mean an empty tip.
    for (int i = 0; i < n; ++i)
        t.Tips.push_back({10 + i, QStringLiteral("совет %1").arg(i + 1)});
    return t;
}

} // namespace

TEST(TipsArr, PagingStopsAtBothEnds)
{
    enum Op { First, Next, Prev };
    struct Step { Op op; int curr; int id; }; // id 0: an empty tip
    struct Case { int count; int start; std::vector<Step> steps; };
    // At either end the position stays put and the same tip comes back: with three tips, Next at
    // position 2 returns id 12 again. From position 7 in a list of two, Next stays at 7 and Prev
    // moves to 6, both giving an empty tip, as neither position is pulled back into range.
    const Case cases[] = {
        {3, 0, {{Next, 1, 11}, {Next, 2, 12}, {Next, 2, 12}, {Next, 2, 12}, {Prev, 1, 11}, {Prev, 0, 10}, {Prev, 0, 10},
                {Next, 1, 11}, {First, 0, 10}}},
        {3, 2, {{First, 0, 10}}},
        {1, 0, {{Next, 0, 10}, {Prev, 0, 10}, {First, 0, 10}}},
        {0, 0, {{First, 0, 0}, {Next, 0, 0}, {Prev, 0, 0}}},
        // A position left out of range by a caller never reads outside the list.
        {2, 7, {{Next, 7, 0}, {Prev, 6, 0}}},
    };
    for (const Case &c : cases) {
        TTipsArr t = MakeTips(c.count);
        t.Curr = c.start;
        int n = 0;
        for (const Step &s : c.steps) {
            const TTip tip = s.op == First ? t.getFirst() : s.op == Next ? t.getNext() : t.getPrevious();
            EXPECT_EQ(t.Pos(), s.curr) << "count " << c.count << " step " << n;
            EXPECT_EQ(tip.Id, s.id) << "count " << c.count << " step " << n;
            // Undoes the numbering of MakeTips, where the text number is the id less 9.
            EXPECT_EQ(tip.Info, s.id ? QStringLiteral("совет %1").arg(s.id - 9) : QString());
            ++n;
        }
        EXPECT_EQ(t.Count(), c.count);
        t.FillAllTips();
        EXPECT_EQ(t.Count(), c.count);
    }
}

TEST(TipsForm, WindowOverNoTipsShowsZeroOfZero)
{
    // Built directly, because ShowTips opens no window for an empty list.
    TTipsForm f(TTipsArr{});
    f.show();
    QTest::mouseClick(f.NextBtn, Qt::LeftButton);
    QTest::mouseClick(f.PreviousBtn, Qt::LeftButton);
    EXPECT_TRUE(f.TipsMemo->toPlainText().isEmpty());
    EXPECT_EQ(f.PosLab->text(), QStringLiteral("0/0"));
}

TEST_F(TipsFixture, FillNewTipsReadsTheServerRowsInOrderUnderTheWaitWindow)
{
    // Old tips and a position other than zero show that the read replaces the list and goes back
    // to its start.
    TTipsArr t = MakeTips(5);
    t.Curr = 3;
    t.FillNewTips(wait);
    EXPECT_EQ(log->Take(), (QStringList{"show", "TipsInfo 0,0", "hide"}));
    // Stops the test on a mismatch, since the lines below index three tips.
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(t.Pos(), 0);
    EXPECT_EQ(t.Tips[0].Info, QStringLiteral("Двойной щелчок по элементу схемы открывает его паспорт."));
    EXPECT_EQ(t.Tips[2].Info, QStringLiteral("Закладки сохраняют вид схемы, к которому нужно часто возвращаться."));
    EXPECT_LT(t.Tips[0].Id, t.Tips[1].Id);
    EXPECT_LT(t.Tips[1].Id, t.Tips[2].Id);
    EXPECT_FALSE(DM->cdsDop.Active());
}

TEST_F(TipsFixture, WindowPagesThroughTheTipsAndFreesItselfOnClose)
{
    SetTips({QStringLiteral("первый"), QStringLiteral("второй\nв две строки"), QStringLiteral("третий")});
    // QPointer turns null when the window is destroyed, which lets the test check for deletion
    // after closing.
    QPointer<TTipsForm> f = ShowTips(wait);
    ASSERT_TRUE(f);
    EXPECT_EQ(log->Take(), (QStringList{"show", "TipsInfo 0,0", "hide"}));
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->isModal());
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Подсказки"));

    auto shows = [&](const char *text, const char *pos) {
        EXPECT_EQ(f->TipsMemo->toPlainText(), QString::fromUtf8(text));
        EXPECT_EQ(f->PosLab->text(), QString::fromLatin1(pos));
    };
    shows("первый", "1/3");
    // The raw button pointers are valid only while the window lives, so the clicks must be done
    // before it is closed.
    struct Click { QToolButton *btn; const char *text; const char *pos; };
    const Click clicks[] = {
        {f->NextBtn, "второй\nв две строки", "2/3"},
        {f->NextBtn, "третий", "3/3"},
        {f->NextBtn, "третий", "3/3"},
        {f->PreviousBtn, "второй\nв две строки", "2/3"},
        {f->PreviousBtn, "первый", "1/3"},
        {f->PreviousBtn, "первый", "1/3"},
    };
    for (const Click &c : clicks) {
        QTest::mouseClick(c.btn, Qt::LeftButton);
        shows(c.text, c.pos);
    }
    EXPECT_TRUE(messages.isEmpty());

    f->close();
    // Closing merely schedules the deletion, and no event loop runs here to carry it out, so the
    // deferred delete has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f);
    EXPECT_EQ(OpenTipsWindows(), 0);

    // Showing again asks the server again and starts from the first tip.
    SetTips({QStringLiteral("единственный")});
    QPointer<TTipsForm> g = ShowTips(wait);
    ASSERT_TRUE(g);
    EXPECT_EQ(log->Take(), (QStringList{"show", "TipsInfo 0,0", "hide"}));
    EXPECT_EQ(g->TipsMemo->toPlainText(), QStringLiteral("единственный"));
    EXPECT_EQ(g->PosLab->text(), QStringLiteral("1/1"));
    // Escape must end the window just as close() does, including its deletion.
    QTest::keyClick(g, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(g);
}

TEST_F(TipsFixture, NoTipsShowNothingAndReportNothing)
{
    SetTips({});
    EXPECT_EQ(ShowTips(wait), nullptr);
    // An empty table is learned only by asking, so the server call and the wait window still take
    // place.
    EXPECT_EQ(log->Take(), (QStringList{"show", "TipsInfo 0,0", "hide"}));
    EXPECT_EQ(OpenTipsWindows(), 0);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(DM->cdsDop.Active());
}

TEST_F(TipsFixture, ServerFailureIsReportedAndLeavesNothingOpen)
{
    // Replaces the logging wrapper from SetUp, so the log shows the failure entry alone. The
    // "hide" after it proves that the wait window goes away when the call throws.
    srv.Run([log = log](ServerEngine &e) {
        e.Methods().Replace(QStringLiteral("TipsInfo"), [log](MethodContext &) -> QVariant {
            log->Add(QStringLiteral("TipsInfo failed"));
            throw MethodError(QStringLiteral("Таблица подсказок недоступна"));
        });
    });
    EXPECT_EQ(ShowTips(wait), nullptr);
    EXPECT_EQ(log->Take(), (QStringList{"show", "TipsInfo failed", "hide"}));
    EXPECT_EQ(OpenTipsWindows(), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Таблица подсказок недоступна"))) << messages[0].toStdString();
    EXPECT_FALSE(DM->cdsDop.Active());

    // A lost connection the same way.
    messages.clear();
    srv.Kill();
    EXPECT_EQ(ShowTips(wait), nullptr);
    // With the server gone the call never reaches TipsInfo, so only the client's two steps are
    // logged.
    EXPECT_EQ(log->Take(), (QStringList{"show", "hide"}));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(OpenTipsWindows(), 0);
}

TEST_F(TipsFixture, TipsReadAheadAreShownLaterWithoutAskingTheServerAgain)
{
    struct Case
    {
        const char *name;
        QStringList tips; // none: the server fails
        bool fails;
        const char *shown; // the tip on display; none: no window
    };
    // The failing case must come last: its replacement of TipsInfo stays in place for the rest of
    // the test.
    const Case cases[] = {
        {"tips", {QStringLiteral("первый"), QStringLiteral("второй")}, false, "первый"},
        {"no tips", {}, false, nullptr},
        {"a failure", {}, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetTips(c.tips);
        if (c.fails)
            srv.Run([](ServerEngine &e) {
                e.Methods().Replace(QStringLiteral("TipsInfo"),
                                    [](MethodContext &) -> QVariant { throw MethodError(QStringLiteral("Таблица подсказок недоступна")); });
            });
        const TReadTips read = ReadTips(wait);
        // the read shows and reports nothing itself
        const QStringList steps = c.fails ? QStringList{"show", "hide"} : QStringList{"show", "TipsInfo 0,0", "hide"};
        EXPECT_EQ(log->Take(), steps);
        EXPECT_EQ(read.Failed, c.fails);
        EXPECT_EQ(OpenTipsWindows(), 0);
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_FALSE(DM->cdsDop.Active());

        QPointer<TTipsForm> f = ShowTips(read);
        // An empty log also means that the wait window was not raised a second time.
        EXPECT_TRUE(log->Take().isEmpty()) << "the server was asked again";
        EXPECT_EQ(bool(f), c.shown != nullptr);
        if (f)
            EXPECT_EQ(f->TipsMemo->toPlainText(), QString::fromUtf8(c.shown));
        // A failure kept in the read result is reported here, once, when the tips are to be shown.
        EXPECT_EQ(messages.size(), c.fails ? 1 : 0);
        // The size check above does not stop the test, so an empty list must be kept from being
        // indexed.
        if (c.fails && !messages.isEmpty())
            EXPECT_TRUE(messages[0].contains(QStringLiteral("Таблица подсказок недоступна"))) << messages[0].toStdString();
        messages.clear();
        // The next case expects no open window right after its read. When none was opened the
        // pointer is null, and deleting it does nothing.
        delete f.data();
    }
}
