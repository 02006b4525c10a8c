#include "platform/core/RenderGate.h"
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcRenderGate, "velmor.render", QtWarningMsg)

namespace {

thread_local TRenderJob *tlJob = nullptr;
// The render thread runs a job's After: the GUI thread does not wait for it.
thread_local bool tlAfter = false;
// A band thread of RunInBands.
thread_local bool tlBand = false;

// RunParts runs at most this many parts beside each other.
constexpr int kMaxParts = 16;

// The end of a job, posted to the gate's receiver on the GUI thread.
const QEvent::Type kRenderDone = QEvent::Type(QEvent::registerEventType());

class TRenderDoneEvent : public QEvent
{
public:
    TRenderDoneEvent(QPointer<QObject> Context, std::function<void(bool)> Done, bool Ok)
        : QEvent(kRenderDone), context(std::move(Context)), done(std::move(Done)), ok(Ok)
    {
    }
    QPointer<QObject> context;
    std::function<void(bool)> done;
    bool ok;
};

class TRenderDoneSink : public QObject
{
public:
    bool event(QEvent *E) override
    {
        if (E->type() != kRenderDone)
            return QObject::event(E);
        auto *d = static_cast<TRenderDoneEvent *>(E);
        if (d->context && d->done)
            d->done(d->ok);
        return true;
    }
};

bool OnGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

// A job waiting for the render thread.
struct TRenderGate::TQueued
{
    std::shared_ptr<TRenderJob> Job;
    std::function<void()> Work;
    QPointer<QObject> Context;
    std::function<void(bool)> Done;
    std::function<void()> After;
};

// A band thread and the part handed to it.
struct TRenderGate::TBandThread
{
    std::mutex m;
    std::condition_variable cv;
    std::function<void()> task;
};

struct TRenderGate::TState
{
    std::mutex m;
    std::condition_variable gui;  // the GUI thread waits for workers to park or finish
    std::condition_variable work; // parked workers wait for the GUI thread to wait for events
    std::condition_variable next; // the render thread waits for a job
    int depth = 0;                // events being handled on the GUI thread
    bool idle = false;            // the GUI thread waits for events
    bool held = false;
    int active = 0; // jobs taken by the render thread and not finished (0 or 1)
    int parked = 0;
    std::atomic<bool> canRun{false};
    std::vector<std::shared_ptr<TRenderJob>> jobs; // queued or running
    std::deque<TQueued> queue;
    TRenderJob *inAfter = nullptr; // the job whose After runs
    bool threadStarted = false;
    TRenderDoneSink *sink = nullptr;
    bool watching = false;
    // RunParts: one caller at a time has the band threads (made on first use, never ended).
    std::mutex bandsBusy;
    std::vector<std::unique_ptr<TBandThread>> bands;
    int partsLeft = 0;                  // parts of the band threads not returned yet (under m)
    std::condition_variable partsDone; // the caller of RunParts waits for them

    void Update() { canRun.store(idle && depth == 0 && !held, std::memory_order_release); }
    // Waits (lock held) until every worker in flight is parked or finished.
    void WaitParked(std::unique_lock<std::mutex> &L)
    {
        gui.wait(L, [this] { return parked >= active; });
    }
    void CancelAll()
    {
        for (const auto &j : jobs)
            TRenderGate::MarkCancelled(*j);
        work.notify_all();
    }
};

TRenderGate::TRenderGate() : d(std::make_unique<TState>()) {}

void TRenderGate::MarkCancelled(TRenderJob &Job)
{
    Job.fCancelled.store(true, std::memory_order_release);
}

TRenderGate &TRenderGate::Instance()
{
    static TRenderGate *g = new TRenderGate; // outlives every worker
    return *g;
}

void TRenderGate::StartRender(const std::shared_ptr<TRenderJob> &Job, std::function<void()> Work, QObject *Context,
                              std::function<void(bool Done)> Done, std::function<void()> After)
{
    if (!d->watching) {
        d->watching = true;
        d->sink = new TRenderDoneSink;
        if (QAbstractEventDispatcher *disp = QAbstractEventDispatcher::instance(QThread::currentThread())) {
            QObject::connect(disp, &QAbstractEventDispatcher::aboutToBlock, d->sink, [this] {
                std::lock_guard<std::mutex> l(d->m);
                d->idle = true;
                d->Update();
                d->work.notify_all();
            }, Qt::DirectConnection);
            QObject::connect(disp, &QAbstractEventDispatcher::awake, d->sink, [this] {
                std::unique_lock<std::mutex> l(d->m);
                d->idle = false;
                d->Update();
                d->WaitParked(l);
            }, Qt::DirectConnection);
        }
    }
    std::lock_guard<std::mutex> l(d->m);
    d->jobs.push_back(Job);
    fRunning.fetch_add(1, std::memory_order_acq_rel);
    d->queue.push_back({Job, std::move(Work), QPointer<QObject>(Context), std::move(Done), std::move(After)});
    // the new frame does not wait for the work after the last one
    if (d->inAfter) {
        MarkCancelled(*d->inAfter);
        d->work.notify_all();
    }
    if (!d->threadStarted) {
        d->threadStarted = true;
        std::thread([this] { RenderThread(); }).detach();
    }
    d->next.notify_one();
}

void TRenderGate::RenderThread()
{
    for (;;) {
        TQueued r;
        {
            std::unique_lock<std::mutex> l(d->m);
            d->next.wait(l, [this] { return !d->queue.empty(); });
            r = std::move(d->queue.front());
            d->queue.pop_front();
            // counted before the lock goes: the GUI thread's waits see it from now on, and its
            // first step is a checkpoint
            ++d->active;
        }
        RunJob(r);
    }
}

void TRenderGate::RunJob(TQueued &R)
{
    TRenderJob &job = *R.Job;
    tlJob = &job;
    bool ok = false;
    try {
        Checkpoint(job);
        R.Work();
        ok = !job.Cancelled();
    } catch (const ERenderCancelled &) {
    } catch (const std::exception &e) {
        // as a render on the GUI thread: what was drawn stays, the failure is logged
        qCWarning(lcRenderGate) << "render:" << e.what();
        ok = !job.Cancelled();
    } catch (...) {
        qCWarning(lcRenderGate) << "render: unknown exception";
        ok = !job.Cancelled();
    }
    // the work's captures go on this thread, before the job counts as finished
    R.Work = nullptr;
    // Posted before the job counts as finished: the context waits for that before it goes.
    QCoreApplication::postEvent(d->sink, new TRenderDoneEvent(R.Context, std::move(R.Done), ok));
    if (ok && R.After) {
        {
            std::lock_guard<std::mutex> l(d->m);
            d->inAfter = &job;
            // a job started before this line cancels it here
            if (!d->queue.empty())
                MarkCancelled(job);
            // it reads nothing the GUI thread changes: counted as parked, so that the GUI thread
            // never waits for it, and its checkpoints only look for the cancel
            ++d->parked;
            d->gui.notify_all();
        }
        tlAfter = true;
        try {
            Checkpoint(job);
            R.After();
        } catch (const ERenderCancelled &) {
        } catch (const std::exception &e) {
            qCWarning(lcRenderGate) << "after a render:" << e.what();
        } catch (...) {
            qCWarning(lcRenderGate) << "after a render: unknown exception";
        }
        tlAfter = false;
        R.After = nullptr;
        std::lock_guard<std::mutex> l(d->m);
        --d->parked;
    }
    tlJob = nullptr;
    std::lock_guard<std::mutex> l(d->m);
    d->inAfter = nullptr;
    job.fFinished.store(true, std::memory_order_release);
    d->jobs.erase(std::remove(d->jobs.begin(), d->jobs.end(), R.Job), d->jobs.end());
    --d->active;
    fRunning.fetch_sub(1, std::memory_order_acq_rel);
    d->gui.notify_all();
}

void TRenderGate::HandIn(const QPointer<QObject> &Context, std::function<void()> Show)
{
    QCoreApplication::postEvent(d->sink, new TRenderDoneEvent(Context, [Show = std::move(Show)](bool) { Show(); }, true));
}

void TRenderGate::Cancel(const std::shared_ptr<TRenderJob> &Job)
{
    if (!Job)
        return;
    std::lock_guard<std::mutex> l(d->m);
    MarkCancelled(*Job);
    d->work.notify_all();
}

void TRenderGate::StopRenders()
{
    if (tlJob || Running() == 0)
        return;
    std::unique_lock<std::mutex> l(d->m);
    d->CancelAll();
    d->gui.wait(l, [this] { return d->jobs.empty(); });
}

void TRenderGate::EnterEvent(bool ParksOnly)
{
    if (!OnGuiThread())
        return;
    std::unique_lock<std::mutex> l(d->m);
    ++d->depth;
    d->idle = false;
    d->Update();
    if (d->active == 0)
        return;
    if (!ParksOnly)
        d->CancelAll();
    d->WaitParked(l);
}

void TRenderGate::LeaveEvent()
{
    if (!OnGuiThread())
        return;
    std::lock_guard<std::mutex> l(d->m);
    if (d->depth > 0)
        --d->depth;
    d->Update();
}

void TRenderGate::Checkpoint(TRenderJob &Job)
{
    if (Job.Cancelled())
        throw ERenderCancelled{};
    if (tlAfter || d->canRun.load(std::memory_order_acquire))
        return;
    std::unique_lock<std::mutex> l(d->m);
    while (!d->canRun.load(std::memory_order_relaxed) && !Job.Cancelled()) {
        ++d->parked;
        d->gui.notify_all();
        d->work.wait(l);
        --d->parked;
    }
    if (Job.Cancelled())
        throw ERenderCancelled{};
}

void TRenderGate::SetHeld(bool Held)
{
    std::unique_lock<std::mutex> l(d->m);
    d->held = Held;
    d->Update();
    if (Held)
        d->WaitParked(l);
    else
        d->work.notify_all();
}

void TRenderGate::BandThread(TBandThread &B)
{
    tlBand = true;
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> l(B.m);
            B.cv.wait(l, [&B] { return bool(B.task); });
            task = std::move(B.task);
            B.task = nullptr;
        }
        task();
    }
}

void TRenderGate::RunParts(int Count, const std::function<void(int Part)> &Part)
{
    Count = std::min(Count, kMaxParts);
    std::unique_lock<std::mutex> busy(d->bandsBusy, std::try_to_lock);
    if (Count <= 1 || !busy.owns_lock() || tlBand) {
        for (int k = 0; k < Count; ++k)
            Part(k);
        return;
    }
    TRenderJob *job = tlJob;
    const bool after = tlAfter;
    // a part of a render counts as a worker the GUI thread waits for (the work after a frame
    // never is waited for)
    const bool counted = job && !after;
    std::vector<std::exception_ptr> failed(static_cast<size_t>(Count));
    {
        std::lock_guard<std::mutex> l(d->m);
        while (int(d->bands.size()) < Count - 1) {
            d->bands.push_back(std::make_unique<TBandThread>());
            std::thread([this, b = d->bands.back().get()] { BandThread(*b); }).detach();
        }
        d->partsLeft = Count - 1;
        if (counted)
            d->active += Count - 1;
    }
    for (int k = 1; k < Count; ++k) {
        TBandThread &b = *d->bands[size_t(k - 1)];
        std::lock_guard<std::mutex> l(b.m);
        b.task = [this, k, job, after, counted, &Part, &failed] {
            tlJob = job;
            tlAfter = after;
            try {
                if (job)
                    Checkpoint(*job);
                Part(k);
            } catch (...) {
                failed[size_t(k)] = std::current_exception();
            }
            tlJob = nullptr;
            tlAfter = false;
            std::lock_guard<std::mutex> l(d->m);
            if (counted)
                --d->active;
            --d->partsLeft;
            d->gui.notify_all();
            d->partsDone.notify_all();
        };
        b.cv.notify_one();
    }
    try {
        Part(0);
    } catch (...) {
        failed[0] = std::current_exception();
    }
    {
        // parked while waiting: the GUI thread does not wait for this thread meanwhile
        std::unique_lock<std::mutex> l(d->m);
        if (counted) {
            ++d->parked;
            d->gui.notify_all();
        }
        d->partsDone.wait(l, [this] { return d->partsLeft == 0; });
        if (counted)
            --d->parked;
    }
    busy.unlock();
    for (const std::exception_ptr &e : failed)
        if (e)
            std::rethrow_exception(e);
    // back under the gate before reading anything more
    if (job)
        Checkpoint(*job);
}

bool TRenderGate::IsDoneEvent(const QEvent *Event)
{
    return Event->type() == kRenderDone;
}

void RenderCheckpoint()
{
    if (tlJob)
        TRenderGate::Instance().Checkpoint(*tlJob);
}

bool InRenderWorker()
{
    return tlJob != nullptr;
}

int BandThreads()
{
    static const int n = std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 4);
    return n;
}

int FreeCoresOf(qint64 MachineBusy, qint64 MachineTotal, qint64 Own, int Cores)
{
    if (MachineTotal <= 0 || Cores <= 1)
        return std::max(Cores, 1);
    const double others = double(std::clamp<qint64>(MachineBusy - Own, 0, MachineTotal)) / double(MachineTotal);
    return std::clamp(int(std::lround(Cores * (1 - others))), 1, Cores);
}

namespace {

// The machine's busy and total ticks since it started (all cores); false where it does not tell.
bool MachineTicks(qint64 &Busy, qint64 &Total)
{
    std::FILE *f = std::fopen("/proc/stat", "r");
    if (!f)
        return false;
    unsigned long long v[8] = {};
    const int n = std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    std::fclose(f);
    if (n < 4)
        return false;
    Total = 0;
    for (unsigned long long x : v)
        Total += qint64(x);
    // idle and waiting for the disk
    Busy = Total - qint64(v[3]) - qint64(v[4]);
    return true;
}

// This process's processor time, in the ticks of /proc/stat.
qint64 OwnTicks()
{
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) != 0)
        return 0;
    const qint64 us = (qint64(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
    return us * sysconf(_SC_CLK_TCK) / 1000000;
}

} // namespace

int FreeCores()
{
    static const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    struct TSample
    {
        bool taken = false;
        std::chrono::steady_clock::time_point at;
        qint64 busy = 0, total = 0, own = 0;
        int free = 1;
    };
    static std::mutex m;
    static TSample last;
    const std::lock_guard<std::mutex> l(m);
    const auto now = std::chrono::steady_clock::now();
    if (last.taken && now - last.at < std::chrono::milliseconds(100))
        return last.free;
    qint64 busy = 0, total = 0;
    if (!MachineTicks(busy, total))
        return cores;
    const qint64 own = OwnTicks();
    int free;
    if (last.taken) {
        free = FreeCoresOf(busy - last.busy, total - last.total, own - last.own, cores);
    } else {
        double load = 0;
        free = getloadavg(&load, 1) == 1 ? std::clamp(int(std::lround(cores - load)), 1, cores) : cores;
    }
    last = {true, now, busy, total, own, free};
    return free;
}

void RunInBands(int Count, const std::function<void(int Part)> &Part)
{
    TRenderGate::Instance().RunParts(Count, Part);
}

bool InBandThread()
{
    return tlBand;
}

void StopRendersForGuiDrawing()
{
    if (!tlJob && !tlBand && TRenderGate::Instance().Running() > 0)
        TRenderGate::Instance().StopRenders();
}
