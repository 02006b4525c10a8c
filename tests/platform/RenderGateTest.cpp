// The render thread: jobs run in turn on one thread that lives on, so that what a render keeps
// per thread serves the next; a job cancelled before its turn ends without running, and so do
// those stopped while waiting; the work after a frame runs once the frame is handed in, the GUI
// thread never waits for it and the next job cancels it. The large texts a frame leaves to the
// painter get their runs after it, and the next frame draws them from those runs as a second
// drawing would. The bands of a render run beside it on threads of their own, park and unwind
// with it; each band keeps its thread.
#include "platform/RasterLines.h"
#include "platform/core/RenderGate.h"
#include "WaitUntil.h"
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <atomic>
#include <stdexcept>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The jobs of a test and what became of them.
class RenderGate : public ::testing::Test
{
protected:
    void TearDown() override
    {
        TRenderGate::Instance().SetHeld(false);
        TRenderGate::Instance().StopRenders();
    }
    // Starts Work (and After) on the render thread; Done's result goes to Results[Index].
    std::shared_ptr<TRenderJob> Start(int Index, std::function<void()> Work, std::function<void()> After = {})
    {
        if (int(Results.size()) <= Index)
            Results.resize(size_t(Index) + 1, -1);
        auto job = std::make_shared<TRenderJob>();
        TRenderGate::Instance().StartRender(
            job, std::move(Work), &Context, [this, Index](bool Ok) { Results[size_t(Index)] = Ok ? 1 : 0; }, std::move(After));
        return job;
    }
    bool Ended(int Index) { return WaitInEventLoop([&] { return Results[size_t(Index)] != -1; }); }
    bool Idle()
    {
        return WaitInEventLoop([] { return TRenderGate::Instance().Running() == 0; });
    }
    QObject Context;
    std::vector<int> Results; // -1 running, 0 cancelled, 1 done
};

TEST_F(RenderGate, JobsRunInTurnOnOneThreadThatLivesOn)
{
    std::vector<std::thread::id> ran(4);
    std::vector<int> order;
    std::mutex m;
    for (int i = 0; i < 3; ++i)
        Start(i, [&, i] {
            ran[size_t(i)] = std::this_thread::get_id();
            std::lock_guard<std::mutex> l(m);
            order.push_back(i);
        });
    ASSERT_TRUE(Ended(2));
    ASSERT_TRUE(Idle());
    // a job started when none runs: the same thread
    Start(3, [&] { ran[3] = std::this_thread::get_id(); });
    ASSERT_TRUE(Ended(3));
    EXPECT_EQ(Results, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_NE(ran[0], std::this_thread::get_id());
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(ran[size_t(i)], ran[0]) << i;
}

TEST_F(RenderGate, CancelledOrStoppedJobsWaitingForTheirTurnEndWithoutRunning)
{
    std::atomic<int> ran{0};
    TRenderGate &g = TRenderGate::Instance();
    g.SetHeld(true);
    // the first parks at its first checkpoint; the second waits behind it and is cancelled
    Start(0, [&] { ++ran; });
    const auto second = Start(1, [&] { ran += 10; });
    g.Cancel(second);
    g.SetHeld(false);
    ASSERT_TRUE(Ended(0));
    ASSERT_TRUE(Ended(1));
    EXPECT_EQ(Results, (std::vector<int>{1, 0}));
    EXPECT_EQ(ran, 1);
    ASSERT_TRUE(Idle());
    // stopped while parked and while waiting: none runs, each ends cancelled
    g.SetHeld(true);
    Start(2, [&] { ran += 100; });
    Start(3, [&] { ran += 1000; });
    g.StopRenders();
    EXPECT_EQ(g.Running(), 0);
    g.SetHeld(false);
    ASSERT_TRUE(Ended(2));
    ASSERT_TRUE(Ended(3));
    EXPECT_EQ(Results, (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(ran, 1);
}

TEST_F(RenderGate, TheWorkAfterAFrameRunsOnceItIsHandedInAndTheNextJobCancelsIt)
{
    std::atomic<bool> afterStarted{false}, afterUnwound{false};
    Start(0, [] {}, [&] {
        afterStarted = true;
        struct TMark
        {
            std::atomic<bool> &unwound;
            ~TMark() { unwound = true; }
        } mark{afterUnwound};
        for (;;) {
            RenderCheckpoint();
            std::this_thread::yield();
        }
    });
    ASSERT_TRUE(Ended(0));
    EXPECT_EQ(Results[0], 1);
    ASSERT_TRUE(WaitInEventLoop([&] { return afterStarted.load(); }));
    EXPECT_EQ(TRenderGate::Instance().Running(), 1);
    bool ranNext = false;
    Start(1, [&] { ranNext = true; });
    ASSERT_TRUE(Ended(1));
    EXPECT_EQ(Results[1], 1);
    EXPECT_TRUE(ranNext);
    EXPECT_TRUE(afterUnwound);
    // a job that was cancelled runs nothing after it
    std::atomic<bool> afterCancelled{false};
    TRenderGate::Instance().SetHeld(true);
    const auto job = Start(2, [] {}, [&] { afterCancelled = true; });
    TRenderGate::Instance().Cancel(job);
    TRenderGate::Instance().SetHeld(false);
    ASSERT_TRUE(Ended(2));
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(afterCancelled);
}

TEST_F(RenderGate, TheGuiThreadDoesNotWaitForTheWorkAfterAFrame)
{
    // the work after the frame runs without checkpoints until the GUI thread lets it go
    std::atomic<bool> inAfter{false}, release{false}, stillIn{false};
    Start(0, [] {}, [&] {
        inAfter = true;
        PollUntil([&] { return release.load(); });
        inAfter = false;
    });
    ASSERT_TRUE(Ended(0));
    ASSERT_TRUE(WaitInEventLoop([&] { return inAfter.load(); }));
    // holding the gate waits for every render to park: not for this work
    TRenderGate::Instance().SetHeld(true);
    stillIn = inAfter.load();
    TRenderGate::Instance().SetHeld(false);
    release = true;
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(stillIn);
}

constexpr int kTextW = 420, kTextH = 260;

// A large text drawn as the schematic's texts draw it: from the kept runs when they serve, else
// by the painter. True when the runs served.
bool DrawLargeText(QImage &Image, const QFont &Font, const QString &Text)
{
    QPainter p(&Image);
    const TRasterLinesScope scope(p, Image.rect());
    p.setPen(QColor(0x20, 0x30, 0x90));
    p.setFont(Font);
    const QPoint at(-40, 20);
    const double angle = 12;
    if (PaintLargeText(p, at.x(), at.y(), angle, Font, Text))
        return true;
    p.translate(at);
    p.rotate(-angle);
    p.drawText(QPointF(0, QFontMetricsF(Font).ascent()), Text);
    return false;
}

QImage White()
{
    QImage img(kTextW, kTextH, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

TEST_F(RenderGate, LargeTextsOfAFrameGetTheirRunsAfterItAndTheNextFrameDrawsFromThem)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(150);
    const QString text = QStringLiteral("ТК-4217");
    // On the GUI thread, as a synchronous render draws: from the outlines first (nothing kept), the
    // runs the second time.
    DropLargeTextRuns();
    QImage guiFirst = White(), guiSecond = White();
    ASSERT_TRUE(DrawLargeText(guiFirst, font, text));
    ASSERT_EQ(LargeTextRunsBytes(), 0);
    ASSERT_TRUE(DrawLargeText(guiSecond, font, text));
    DropLargeTextRuns();
    // On the render thread: the first frame notes the text, the work after it takes its runs.
    QImage first = White(), second = White();
    bool firstServed = true, secondServed = false;
    qsizetype afterFrame = -1, afterTaking = -1, afterSecond = -1;
    Start(0, [&] {
        DropLargeTextRuns();
        NoteFirstSightTexts(true);
        firstServed = DrawLargeText(first, font, text);
        NoteFirstSightTexts(false);
        afterFrame = LargeTextRunsBytes();
    }, [&] {
        TakeNotedTextRuns();
        afterTaking = LargeTextRunsBytes();
    });
    ASSERT_TRUE(Ended(0));
    ASSERT_TRUE(Idle());
    Start(1, [&] {
        secondServed = DrawLargeText(second, font, text);
        afterSecond = LargeTextRunsBytes();
        DropLargeTextRuns();
    });
    ASSERT_TRUE(Ended(1));
    EXPECT_TRUE(firstServed);
    EXPECT_EQ(afterFrame, 0);
    EXPECT_GT(afterTaking, 0);
    EXPECT_TRUE(secondServed);
    EXPECT_EQ(afterSecond, afterTaking) << "the second frame took the runs again";
    // the same pixels as the frames drawn on the GUI thread
    EXPECT_TRUE(first == guiFirst);
    EXPECT_TRUE(second == guiSecond);
    EXPECT_TRUE(first == second) << "the first sight and the kept runs differ";
    EXPECT_FALSE(first == White()) << "nothing drawn";
}

TEST_F(RenderGate, TheBandsOfARenderParkWithItAndACancelUnwindsEveryBand)
{
    constexpr int kParts = 3;
    std::array<std::atomic<int>, kParts> passes{};
    std::array<std::thread::id, kParts> ran{};
    std::atomic<bool> held{false};
    std::atomic<int> passedWhileHeld{0}, unwound{0};
    bool reachedCaller = false;
    const auto job = Start(0, [&] {
        try {
            RunInBands(kParts, [&](int k) {
                ran[size_t(k)] = std::this_thread::get_id();
                struct TMark
                {
                    std::atomic<int> &n;
                    ~TMark() { ++n; }
                } mark{unwound};
                for (;;) {
                    RenderCheckpoint();
                    if (held)
                        ++passedWhileHeld;
                    ++passes[size_t(k)];
                    std::this_thread::yield();
                }
            });
        } catch (const ERenderCancelled &) {
            reachedCaller = true;
            throw;
        }
    });
    ASSERT_TRUE(WaitInEventLoop([&] { return std::all_of(passes.begin(), passes.end(), [](const auto &n) { return n > 0; }); }));
    // held: every band is parked once SetHeld returns, and none passes a checkpoint meanwhile
    TRenderGate::Instance().SetHeld(true);
    held = true;
    std::array<int, kParts> at{};
    for (int k = 0; k < kParts; ++k)
        at[size_t(k)] = passes[size_t(k)];
    QCoreApplication::processEvents();
    for (int k = 0; k < kParts; ++k)
        EXPECT_EQ(passes[size_t(k)], at[size_t(k)]) << k;
    held = false;
    TRenderGate::Instance().SetHeld(false);
    const int before = passes[1];
    ASSERT_TRUE(WaitInEventLoop([&] { return passes[1] > before; })) << "a band stayed parked";
    TRenderGate::Instance().Cancel(job);
    ASSERT_TRUE(Ended(0));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Results[0], 0);
    EXPECT_EQ(passedWhileHeld, 0);
    EXPECT_EQ(unwound, kParts);
    EXPECT_TRUE(reachedCaller);
    EXPECT_NE(ran[1], ran[0]);
    EXPECT_NE(ran[2], ran[1]);
    EXPECT_NE(ran[2], ran[0]);
}

TEST_F(RenderGate, EachBandKeepsItsThreadAndAFailingBandReachesTheCallerAfterAll)
{
    constexpr int kParts = 4;
    std::array<std::thread::id, kParts> first{}, second{};
    RunInBands(kParts, [&](int k) { first[size_t(k)] = std::this_thread::get_id(); });
    std::atomic<int> returned{0};
    bool failed = false;
    try {
        RunInBands(kParts, [&](int k) {
            second[size_t(k)] = std::this_thread::get_id();
            if (k == 2)
                throw std::runtime_error("band");
            ++returned;
        });
    } catch (const std::runtime_error &) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(returned, kParts - 1) << "the caller went on before every band returned";
    EXPECT_EQ(first, second);
    EXPECT_EQ(first[0], std::this_thread::get_id());
    EXPECT_FALSE(InBandThread());
    // a band that paints in bands itself runs its parts in turn on its own thread
    std::array<std::thread::id, 2> inner{};
    RunInBands(2, [&](int k) {
        if (k == 1)
            RunInBands(2, [&](int j) { inner[size_t(j)] = std::this_thread::get_id(); });
    });
    EXPECT_EQ(inner[0], first[1]);
    EXPECT_EQ(inner[1], first[1]);
}

// The cores left free over a span: the machine's busy ticks less this process's own, as a share
// of all ticks, taken off the cores; at least one, at most the cores.
TEST(FreeCores, AreTheCoresOtherProcessesLeftIdle)
{
    struct TCase
    {
        const char *Name;
        qint64 Busy, Total, Own;
        int Cores, Free;
    };
    const TCase cases[] = {
        {"an idle machine", 0, 800, 0, 8, 8},
        {"only this process busy", 400, 800, 400, 8, 8},
        {"others on half the cores", 400, 800, 0, 8, 4},
        {"others on half, this process on the rest", 800, 800, 400, 8, 4},
        {"others on all but one and a half", 650, 800, 0, 8, 2},
        {"others on all but one", 700, 800, 0, 8, 1},
        {"others on every core", 800, 800, 0, 8, 1},
        {"this process counted more than the machine", 100, 800, 300, 8, 8},
        {"no ticks in the span", 0, 0, 0, 8, 8},
        {"one core", 100, 100, 0, 1, 1},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(FreeCoresOf(c.Busy, c.Total, c.Own, c.Cores), c.Free) << c.Name;
    const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    for (int i = 0; i < 3; ++i) {
        const int free = FreeCores();
        EXPECT_GE(free, 1);
        EXPECT_LE(free, cores);
    }
}

} // namespace
