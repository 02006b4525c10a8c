#include "platform/core/RenderGate.h"
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

Q_LOGGING_CATEGORY(lcRenderGate, "velmor.render", QtWarningMsg)

namespace {

thread_local TRenderJob *tlJob = nullptr;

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

struct TRenderGate::TState
{
    std::mutex m;
    std::condition_variable gui;  // the GUI thread waits for workers to park or finish
    std::condition_variable work; // parked workers wait for the GUI thread to wait for events
    int depth = 0;                // events being handled on the GUI thread
    bool idle = false;            // the GUI thread waits for events
    bool held = false;
    int active = 0; // workers started and not finished
    int parked = 0;
    std::atomic<bool> canRun{false};
    std::vector<std::shared_ptr<TRenderJob>> jobs;
    TRenderDoneSink *sink = nullptr;
    bool watching = false;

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
                              std::function<void(bool Done)> Done)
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
    {
        std::lock_guard<std::mutex> l(d->m);
        d->jobs.push_back(Job);
        ++d->active;
        fRunning.fetch_add(1, std::memory_order_acq_rel);
    }
    QPointer<QObject> context(Context);
    TRenderDoneSink *sink = d->sink;
    std::thread([this, Job, work = std::move(Work), context, done = std::move(Done), sink] {
        tlJob = Job.get();
        bool ok = false;
        try {
            Checkpoint(*Job);
            work();
            ok = !Job->Cancelled();
        } catch (const ERenderCancelled &) {
        } catch (const std::exception &e) {
            // as a render on the GUI thread: what was drawn stays, the failure is logged
            qCWarning(lcRenderGate) << "render:" << e.what();
            ok = !Job->Cancelled();
        } catch (...) {
            qCWarning(lcRenderGate) << "render: unknown exception";
            ok = !Job->Cancelled();
        }
        tlJob = nullptr;
        // Posted before the job counts as finished: the context waits for that before it goes.
        QCoreApplication::postEvent(sink, new TRenderDoneEvent(context, done, ok));
        std::lock_guard<std::mutex> l(d->m);
        Job->fFinished.store(true, std::memory_order_release);
        d->jobs.erase(std::remove(d->jobs.begin(), d->jobs.end(), Job), d->jobs.end());
        --d->active;
        fRunning.fetch_sub(1, std::memory_order_acq_rel);
        d->gui.notify_all();
    }).detach();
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
    d->gui.wait(l, [this] { return d->active == 0; });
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
    if (d->canRun.load(std::memory_order_acquire))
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

void StopRendersForGuiDrawing()
{
    if (!tlJob && TRenderGate::Instance().Running() > 0)
        TRenderGate::Instance().StopRenders();
}
