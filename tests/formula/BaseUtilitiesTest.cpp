/*
 * Checks helpers for texts, arrays, files, threads and notifications by their results and side
 * effects. The text, builder and array tests work on local values alone. The file test depends on
 * a current slot, which has to be chosen before a file is opened, written or read. The thread
 * tests put their bodies into small subclasses and talk to them through atomic flags; where a test
 * must catch a body while it runs, it waits for such a flag first. The notification test records
 * its calls in one shared log, so that who was told, and in what order, can be compared at the
 * end.
 */
#include "formula/FileUtils.h"
#include "formula/MemoryUtils.h"
#include "formula/NotifyManager.h"
#include "formula/TextBuilder.h"
#include "formula/TextList.h"
#include "formula/Thread.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace formula;

TEST(TextHelpers, PartsOfDelimitedTexts)
{
    // Part n is the text between delimiter n and the next one, so ";a;b" has parts 1 and 2, and
    // part 3 is empty. The two functions differ in the row "abc" with 0: without a delimiter the
    // whole text is the name, but there is no part. A negative n gives an empty text from both.
    struct Case
    {
        const char *text;
        int n;
        const char *part;
        const char *name;
    } cases[] = {
        {";a;b", 0, "", ""},   {";a;b", 1, "a", "a"},   {";a;b", 2, "b", "b"},  {";a;b", 3, "", ""},
        {"abc", 0, "", "abc"}, {"abc", 1, "", ""},      {"a;", 1, "", ""},      {"x;y", -1, "", ""},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ExtractPart(text, QStringLiteral(";"), c.n), QString::fromUtf8(c.part)) << c.text << c.n;
        EXPECT_EQ(GetNamePart(text, QStringLiteral(";"), c.n), QString::fromUtf8(c.name)) << c.text << c.n;
    }

    TStringDynArray parts;
    // An empty text still gives one part, which is empty, so a caller cannot take the number of
    // parts as a sign of content.
    EXPECT_TRUE(SplitText(QString(), QStringLiteral(";"), parts));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_TRUE(parts[0].isEmpty());

    parts.clear();
    // The limit counts what the array already holds. The first call keeps "a" and "b" and drops
    // the rest; the second finds two parts present, adds nothing and returns false.
    EXPECT_TRUE(SplitText(QStringLiteral("a;b;c;d"), QStringLiteral(";"), parts, 2));
    EXPECT_EQ(parts, (TStringDynArray{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(SplitText(QStringLiteral("e"), QStringLiteral(";"), parts, 2));
    EXPECT_EQ(parts.size(), 2u);

    // Matches do not overlap: "aa" fits at three places in "aaaa" but counts twice. An empty
    // pattern counts as 0.
    EXPECT_EQ(CountOccurrences(QStringLiteral("aaaa"), QStringLiteral("aa")), 2);
    EXPECT_EQ(CountOccurrences(QStringLiteral("aaaa"), QString()), 0);
    // Positions start at 1. The search from 3 passes over the "b" at 2 and finds the one at 4; 0
    // means not found.
    EXPECT_EQ(PosFrom(QStringLiteral("b"), QStringLiteral("abcb"), 3), 4);
    EXPECT_EQ(PosFrom(QStringLiteral("x"), QStringLiteral("abcb"), 1), 0);
}

TEST(TextHelpers, CuttingPrefixesAndComparing)
{
    QString t = QStringLiteral("При  бор");
    // The third argument picks the side: with true the front word is left here, with false, as for
    // "ab  cd" below, the back one. The blanks between the words go as well.
    EXPECT_TRUE(CutText(t, 3, true, true));
    EXPECT_EQ(t, QStringLiteral("При"));
    // A count longer than the text is refused and the text stays as it was.
    EXPECT_FALSE(CutText(t, 10));
    EXPECT_EQ(t, QStringLiteral("При"));
    QString h = QStringLiteral("ab  cd");
    EXPECT_TRUE(CutText(h, 2, false, true));
    EXPECT_EQ(h, QStringLiteral("cd"));

    QString p = QStringLiteral("ВЫБОР  значение");
    // The prefix matches in spite of its case, in Cyrillic too, and the blanks behind it are
    // removed with it.
    EXPECT_TRUE(RemovePrefix(p, QStringLiteral("выбор"), true));
    EXPECT_EQ(p, QStringLiteral("значение"));
    EXPECT_FALSE(RemovePrefix(p, QStringLiteral("нет")));

    EXPECT_TRUE(SameTextLocale(QStringLiteral("Ёлка"), QStringLiteral("ёЛКА")));
    EXPECT_FALSE(SameTextLocale(QStringLiteral("abc"), QStringLiteral("abcd")));
    // Just the first three characters count, so the differing fourth ones do not matter.
    EXPECT_TRUE(SameTextLen(QStringLiteral("abcX"), QStringLiteral("ABCy"), 3));
    EXPECT_TRUE(HasSubText(QStringLiteral("abc"), QStringLiteral("bc")));
    EXPECT_FALSE(HasSubText(QStringLiteral("abc"), QStringLiteral("BC")));

    const QString guid = NewGUIDText();
    // 36 characters of the identifier plus the two braces.
    EXPECT_EQ(guid.size(), 38);
    EXPECT_TRUE(guid.startsWith(u'{') && guid.endsWith(u'}'));
    EXPECT_NE(guid, NewGUIDText());
}

TEST(TextHelpers, ItemValues)
{
    TStringList list;
    list.Add(QStringLiteral("a=1=2"));
    list.Add(QStringLiteral("b"));
    // The value ends at the second equals sign: "a=1=2" gives "1", not "1=2".
    EXPECT_EQ(GetItemValue(list, 0), QStringLiteral("1"));
    EXPECT_EQ(GetItemValue(list, 1), QString());
    EXPECT_EQ(GetItemValue(list, -1), QString());

    // An item without an equals sign keeps its text as the name and gets the value appended.
    SetItemValue(list, 1, QStringLiteral("5"));
    EXPECT_EQ(list.Get(1), QStringLiteral("b=5"));
    // Index -1 adds an item instead of changing one; its name is empty.
    SetItemValue(list, -1, QStringLiteral("7"));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(2), QStringLiteral("=7"));
    // An empty value removes the item, so "b=5" moves from index 1 to 0.
    SetItemValue(list, 0, QString());
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(0), QStringLiteral("b=5"));
}

TEST(TextBuilder, GrowsByFactorAndTracksSize)
{
    TTextBuilder b(4);
    b.Append(QStringLiteral("12345"));
    // The new capacity is twice the 5 characters needed; doubling the old capacity of 4 would give
    // 8.
    EXPECT_EQ(b.Capacity(), 10);
    EXPECT_EQ(b.Size(), 5);
    EXPECT_EQ(b.Text(), QStringLiteral("12345"));

    TTextBuilder e;
    EXPECT_EQ(e.Capacity(), 1024);
    e.Append(QStringLiteral("abc"));
    EXPECT_TRUE(e.Delete(0, 3));
    EXPECT_EQ(e.Size(), 0);
    EXPECT_EQ(e.Text(), QString());

    TTextBuilder t(QStringLiteral("ace"));
    // Positions start at 0 and refer to the text as it is by then: "ace" becomes "abce", then
    // "abcde". Position 5 equals the size and appends; 7 lies beyond the 6 characters and is
    // refused.
    EXPECT_TRUE(t.Insert(QStringLiteral("b"), 1));
    EXPECT_TRUE(t.Insert(QStringLiteral("d"), 3));
    EXPECT_TRUE(t.Insert(QStringLiteral("!"), 5));
    EXPECT_FALSE(t.Insert(QStringLiteral("?"), 7));
    EXPECT_EQ(t.Text(), QStringLiteral("abcde!"));
    // The arguments are start and count: "bc" goes.
    EXPECT_TRUE(t.Delete(1, 2));
    EXPECT_EQ(t.Text(), QStringLiteral("ade!"));
    t.Append(QStringLiteral("x"), QStringLiteral(", "));
    EXPECT_EQ(t.Text(), QStringLiteral("ade!, x"));

    TTextBuilder d;
    // The separator is left out while the builder is empty, so a list can be built without
    // treating its first entry apart.
    d.Append(QStringLiteral("y"), QStringLiteral(", "));
    EXPECT_EQ(d.Text(), QStringLiteral("y"));
    // Clear applies this factor to the capacity: 1024 * 0.5 = 512.
    d.SetDecreaseFactor(0.5);
    d.Clear();
    EXPECT_EQ(d.Capacity(), 512);
    EXPECT_EQ(d.Size(), 0);

    TTextBuilder s(QStringLiteral("abcdef"));
    // A capacity below the size cuts the text off.
    s.SetCapacity(3);
    EXPECT_EQ(s.Text(), QStringLiteral("abc"));
    EXPECT_THROW(s.SetIncreaseFactor(0.5), ETextBuilderError);
}

TEST(MemoryUtils, ArraysAndBuffers)
{
    TStringDynArray names{QStringLiteral("ABC")};
    // With true, a text that differs only by case is a duplicate and gives -1; with false it is
    // added and its index returned.
    EXPECT_EQ(AddString(names, QStringLiteral("Abc"), true), -1);
    EXPECT_EQ(AddString(names, QStringLiteral("Abc"), false), 1);
    EXPECT_EQ(IndexOfString(names, QStringLiteral("abc")), 0);

    TIntegerDynArray ints;
    // The arguments are the first number and the count, so 5 and 3 give 5, 6, 7. With the flag set
    // below, 6 and 7 are skipped as present and 8 alone is added.
    AddIntegerRange(ints, 5, 3);
    EXPECT_EQ(ints, (TIntegerDynArray{5, 6, 7}));
    AddIntegerRange(ints, 6, 3, true);
    EXPECT_EQ(ints, (TIntegerDynArray{5, 6, 7, 8}));
    EXPECT_EQ(AddInteger(ints, 5, true), -1);
    EXPECT_EQ(IndexOfInteger(ints, 8), 3);

    // Five of the eight bytes are in use; the last argument of the calls below is that used
    // length. Deleting 2 at position 4 would reach past it and is refused. Deleting 2 at position
    // 1 moves 4 and 5 forward and leaves three bytes in use.
    uint8_t buf[8] = {1, 2, 3, 4, 5, 0, 0, 0};
    EXPECT_FALSE(DeleteBytes(buf, 4, 2, 5));
    EXPECT_TRUE(DeleteBytes(buf, 1, 2, 5));
    EXPECT_EQ(buf[1], 4);
    EXPECT_EQ(buf[2], 5);
    const uint8_t ins[2] = {9, 9};
    // Position 4 lies beyond the three used bytes. At position 1 the tail moves back by two, which
    // the buffer must have room for: 3 + 2 = 5 of 8.
    EXPECT_FALSE(InsertBytes(buf, ins, 4, 2, 3));
    EXPECT_TRUE(InsertBytes(buf, ins, 1, 2, 3));
    EXPECT_EQ((TByteDynArray(buf, buf + 5)), (TByteDynArray{1, 9, 9, 4, 5}));
    // On a little-endian machine this number lies in memory as 9, 9, 4, 5, the four bytes from buf
    // + 1 on.
    const int32_t key = 0x05040909;
    EXPECT_EQ(FindElement(buf + 1, &key, 1, 4), 0);
    EXPECT_EQ(ExtractBytes(buf, 3, 2), (TByteDynArray{4, 5}));

    EXPECT_TRUE(IsDigits(QStringLiteral("0123")));
    EXPECT_FALSE(IsDigits(QString()));
    EXPECT_FALSE(IsDigits(QStringLiteral("12a")));
}

TEST(MemoryUtils, QuickSortByCallbacks)
{
    std::vector<int> data{5, 3, 9, 1, 5, 7, 2, 8, 0, 6};
    int swaps = 0;
    // The sort sees indexes only; the callbacks reach the data through the first pointer and the
    // counter through the other. Both bounds are inclusive, hence size - 1.
    QuickSortBy(
        &data, 0, static_cast<int32_t>(data.size()) - 1, &swaps,
        [](int32_t i, int32_t j, void *d, void *u) {
            std::swap((*static_cast<std::vector<int> *>(d))[i], (*static_cast<std::vector<int> *>(d))[j]);
            ++*static_cast<int *>(u);
        },
        [](int32_t i, int32_t j, void *d, void *) {
            const auto &v = *static_cast<std::vector<int> *>(d);
            // The sign gives the order. The subtraction cannot overflow with values from 0 to 9.
            return v[i] - v[j];
        });
    EXPECT_TRUE(std::is_sorted(data.begin(), data.end()));
    EXPECT_GT(swaps, 0);
    // Without both callbacks nothing happens.
    std::vector<int> untouched{3, 1};
    QuickSortBy(&untouched, 0, 1, nullptr, nullptr, nullptr);
    EXPECT_EQ(untouched, (std::vector<int>{3, 1}));
}

TEST(FileUtils, CodePageFilesPerThread)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("sub/deep/out.txt"));
    const int32_t slot = NewFile();
    // The calls below name no slot, so they work on the one made current here.
    SetCurrentFile(slot);
    // Appending needs an existing file, while rewriting creates it together with the missing
    // folders.
    EXPECT_FALSE(OpenFile(name, fmAppendOnly));
    ASSERT_TRUE(OpenFile(name, fmRewrite));
    EXPECT_TRUE(WriteLine(QStringLiteral("Насос=1")));
    EXPECT_TRUE(FlushFile());
    ASSERT_TRUE(CloseFileAt(slot));
    EXPECT_FALSE(IsValidFile(slot));

    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One byte for each Cyrillic letter, as in Windows-1251, and a line end of two characters. The
    // equals sign is no hex digit, so it ends the escape before it.
    EXPECT_EQ(f.readAll(), QByteArray("\xCD\xE0\xF1\xEE\xF1=1\r\n"));

    const int32_t again = NewFile();
    EXPECT_EQ(again, slot); // the freed slot is reused
    SetCurrentFile(again);
    ASSERT_TRUE(OpenFile(name, fmAppendOnly));
    EXPECT_TRUE(WriteLine(QStringLiteral("x")));
    // Opening the slot again switches it from appending to reading, and the line just written must
    // be found in the file.
    ASSERT_TRUE(OpenFile(name, fmRead));
    QString line;
    ASSERT_TRUE(ReadLine(line));
    EXPECT_EQ(line, QStringLiteral("Насос=1"));
    ASSERT_TRUE(ReadLine(line));
    EXPECT_EQ(line, QStringLiteral("x"));
    EXPECT_FALSE(ReadLine(line));
    EXPECT_TRUE(CloseFileAt(again));
}

namespace {

// Runs a body given from outside and counts how often the thread has finished. The body has to be
// set before Start, since Execute reads it on the new thread.
class TestThread : public TThread
{
public:
    std::function<void(TestThread &)> body;
    std::atomic<int> finished{0};
    using TThread::CheckSuspended;
    // Lets a body set the value that ExitCode reports.
    void SetReturn(int v) { FReturn = v; }

protected:
    void Execute() override
    {
        // Calling an empty std::function would throw.
        if (body)
            body(*this);
    }
    void Finish() override { ++finished; }
};

} // namespace

TEST(Thread, RunsBodyAndFinish)
{
    TestThread t;
    t.body = [](TestThread &self) { self.SetReturn(7); };
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(t.WaitFor());
    EXPECT_TRUE(t.Finished());
    // Finish has run by the time WaitFor returns, so the count can be checked at once.
    EXPECT_EQ(t.finished, 1);
    EXPECT_EQ(t.ExitCode(), 7);
    // Started again after it has finished.
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(t.WaitFor());
    EXPECT_EQ(t.finished, 2);
}

TEST(Thread, CooperativeStopAndForcedStop)
{
    TestThread polite;
    polite.body = [](TestThread &self) {
        while (!self.Stopped())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    ASSERT_TRUE(polite.Start());
    EXPECT_FALSE(polite.Start());
    // This body watches Stopped, so it ends within the 2000 ms and the stop does not count as
    // forced.
    EXPECT_TRUE(polite.ForceStop(2000));
    EXPECT_FALSE(polite.ForceStopped());

    // Both flags are declared before the thread object and so outlive it, as the body holds
    // references to them.
    std::atomic<bool> release{false};
    std::atomic<bool> running{false};
    TestThread stubborn;
    stubborn.body = [&](TestThread &) {
        running = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    ASSERT_TRUE(stubborn.Start());
    // Without this wait the stop could come before the body has entered its loop.
    while (!running)
        std::this_thread::yield();
    // Gives up while the body still runs.
    EXPECT_FALSE(stubborn.ForceStop(100));
    EXPECT_EQ(stubborn.finished, 0);
    EXPECT_TRUE(stubborn.ForceStopped());
    EXPECT_TRUE(stubborn.Stopped());
    // The body ignores Stopped, so this flag is its one way out; Finish still runs once
    // afterwards.
    release = true;
    EXPECT_TRUE(stubborn.WaitFor(5000));
    EXPECT_EQ(stubborn.finished, 1);
}

// A body that runs until it is told to stop.
class PollingThread : public TThread
{
public:
    std::atomic<bool> running{false};
    // Points outside the object because it is read after the object is gone. It must be set before
    // Start, as Execute writes through it unchecked.
    std::atomic<bool> *ended = nullptr;

protected:
    void Execute() override
    {
        running = true;
        while (!Stopped())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        *ended = true;
    }
    void Finish() override {}
};

TEST(Thread, DestroyingARunningThreadStopsIt)
{
    std::atomic<bool> ended{false};
    auto t = std::make_unique<PollingThread>();
    t->ended = &ended;
    ASSERT_TRUE(t->Start());
    while (!t->running)
        std::this_thread::yield();
    // The body saw the stop and ended before the thread object was gone.
    t.reset();
    EXPECT_TRUE(ended);
}

TEST(Thread, KeepsTheErrorOfItsBody)
{
    TestThread t;
    t.body = [](TestThread &) { throw EThread(QStringLiteral("boom")); };
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(t.WaitFor());
    ASSERT_TRUE(t.FatalException() != nullptr);
    // The error is thrown again in the calling thread and given up by the thread object, so the
    // pointer is null afterwards.
    EXPECT_THROW(t.RaiseFatalException(), EThread);
    EXPECT_TRUE(t.FatalException() == nullptr);
}

TEST(Thread, SuspendedStartWaitsForResume)
{
    TestThread t;
    std::atomic<bool> ran{false};
    t.body = [&](TestThread &) { ran = true; };
    t.SetSuspended(true);
    ASSERT_TRUE(t.Start());
    // Start has succeeded already; the pause gives a body that was not held back time to show
    // itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(ran);
    t.Resume();
    EXPECT_TRUE(t.WaitFor(5000));
    EXPECT_TRUE(ran);
}

TEST(Thread, SynchronizeRunsOnTheMainThread)
{
    bool direct = false;
    // On the main thread the call runs before Synchronize returns and leaves nothing in the queue.
    Synchronize([&] { direct = true; });
    EXPECT_TRUE(direct);
    EXPECT_FALSE(ProcessSyncQueue());

    std::atomic<bool> onMain{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        Synchronize([&] { onMain = IsMainThread(); });
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    // The worker's call is carried out by this loop, so joining before it would leave the queue
    // unserved. The time limit ends the loop if done is never set.
    while (!done && timer.elapsed() < 60000)
        ProcessSyncQueue();
    worker.join();
    EXPECT_TRUE(onMain);
}

namespace {

class Recorder : public TNotifyControl
{
public:
    std::vector<std::pair<int, TNotifyType>> *log = nullptr;
    int id = 0;
    TNotifyManager *removeFrom = nullptr;
    void Notify(TNotifyType NotifyType, QObject *) override
    {
        // Logged before the removal, so a control that takes itself out is still recorded.
        log->push_back({id, NotifyType});
        if (removeFrom)
            removeFrom->Delete(this);
    }
};

} // namespace

TEST(NotifyManager, NotifiesAliveControlsFromACopy)
{
    std::vector<std::pair<int, TNotifyType>> log;
    TNotifyManager manager;
    Recorder a, b;
    // Lives on the heap so that it can be destroyed while the manager still lists it.
    auto *c = new Recorder;
    a.log = b.log = c->log = &log;
    a.id = 1;
    b.id = 2;
    c->id = 3;
    a.removeFrom = &manager; // removes itself while being notified
    EXPECT_EQ(manager.Add(&a), 0);
    EXPECT_EQ(manager.Add(&b), 1);
    // A control already listed is not added twice and gives -1.
    EXPECT_EQ(manager.Add(&a), -1);
    EXPECT_EQ(manager.Add(c), 2);
    delete c; // a destroyed control is skipped

    manager.Notify(ntCompile, nullptr);
    // The first control leaves the list during its own call, yet the second is still told.
    EXPECT_EQ(log, (std::vector<std::pair<int, TNotifyType>>{{1, ntCompile}, {2, ntCompile}}));
    EXPECT_EQ(manager.IndexOf(&a), -1);
    EXPECT_FALSE(manager.Delete(5));
    EXPECT_TRUE(IsAlive(&b));
    EXPECT_FALSE(IsAlive(nullptr));
}
