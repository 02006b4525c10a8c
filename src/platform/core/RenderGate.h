#pragma once
// Renders run on one worker thread and share the program's data with the GUI thread without locks: a
// render runs only while the GUI thread waits for events. The GUI thread announces each event
// (EnterEvent/LeaveEvent, from the application's notify) and each wait for events (the event
// dispatcher's aboutToBlock); a render calls RenderCheckpoint between units of its work and parks
// there while the GUI thread is busy. An event that may change the data (input, queued calls,
// sockets, deletions) first cancels every render and waits until each has unwound; other events
// (paints, timers, wheel, mouse moves without a button) only park them. Code of the GUI thread
// that draws the same data itself calls StopRenders first.
#include <QPointer>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>

class QEvent;
class QObject;

// A render that was cancelled unwinds with this from its checkpoint.
struct ERenderCancelled
{
};

// One render job; made and cancelled on the GUI thread, run by RunRender on a worker.
class TRenderJob
{
public:
    // True once cancelled (then the result is never used).
    bool Cancelled() const { return fCancelled.load(std::memory_order_acquire); }
    // True once its work has returned or unwound.
    bool Finished() const { return fFinished.load(std::memory_order_acquire); }

private:
    friend class TRenderGate;
    std::atomic<bool> fCancelled{false};
    std::atomic<bool> fFinished{false};
};

class TRenderGate
{
public:
    // The gate of the program (made on first use; the GUI thread's dispatcher is watched from
    // the first StartRender on).
    static TRenderGate &Instance();

    // GUI thread. Runs Work on the render thread under Job, then Done(true) when the work
    // returned, Done(false) when cancelled, both queued to the GUI thread through Context (not
    // called when Context is gone). Work runs only while the GUI thread waits for events. The
    // render thread lives as long as the program and takes the jobs in the order they were
    // started, so that what a render keeps per thread (text runs, font engines, glyph caches)
    // serves the next one; a cancelled job waiting for it ends at once. After, when given, runs
    // under the same job once Work returned and Done(true) is posted: work that makes later
    // renders faster and reads nothing the GUI thread changes (the GUI thread never waits for it;
    // its checkpoints only look for the cancel); the next job started cancels it.
    void StartRender(const std::shared_ptr<TRenderJob> &Job, std::function<void()> Work, QObject *Context,
                     std::function<void(bool Done)> Done, std::function<void()> After = {});
    // Worker. Runs Show on the GUI thread as the gate's own event (it parks renders, never
    // cancels them), unless Context is gone by then: a picture of a render in progress.
    void HandIn(const QPointer<QObject> &Context, std::function<void()> Show);
    // GUI thread. Marks the job cancelled and wakes it; a parked job unwinds at once.
    void Cancel(const std::shared_ptr<TRenderJob> &Job);
    // GUI thread. Cancels every job in flight and waits until each has unwound (before drawing
    // the shared data on the GUI thread); nothing on a worker or when none runs.
    void StopRenders();
    // Jobs in flight.
    int Running() const { return fRunning.load(std::memory_order_acquire); }

    // GUI thread: an event is about to be handled (nested events allowed) / has been handled.
    // ParksOnly: the event cannot change the shared data (else every render is cancelled
    // first). Nothing on other threads.
    void EnterEvent(bool ParksOnly);
    void LeaveEvent();

    // Worker: parks while the GUI thread is busy; throws ERenderCancelled once the job is
    // cancelled.
    void Checkpoint(TRenderJob &Job);

    // For tests: while held, every job parks at its next checkpoint (as though the GUI thread
    // were busy), so that what the window does while a render runs can be checked.
    void SetHeld(bool Held);

    // True for the gate's own end-of-render events (they change nothing shared).
    static bool IsDoneEvent(const QEvent *Event);

    // Any thread. Runs Part(0) .. Part(Count - 1) beside each other (see RunInBands).
    void RunParts(int Count, const std::function<void(int Part)> &Part);

private:
    TRenderGate();
    static void MarkCancelled(TRenderJob &Job);
    struct TQueued;
    // The render thread: takes the jobs one by one, in the order they were started.
    void RenderThread();
    void RunJob(TQueued &R);
    struct TState;
    struct TBandThread;
    // A band thread: runs the parts handed to it, one at a time.
    void BandThread(TBandThread &B);
    std::unique_ptr<TState> d;
    std::atomic<int> fRunning{0};
};

// Called by render work between its units: parks or unwinds a worker's render; nothing on the
// GUI thread.
void RenderCheckpoint();
// True on a render worker.
bool InRenderWorker();
// Before the GUI thread draws the shared data itself: every render in flight is stopped. Nothing
// on a render worker.
void StopRendersForGuiDrawing();

// The parts RunInBands runs beside each other on this machine: min(cores - 1, 4), at least 1.
int BandThreads();
// The cores the machine's other processes left idle lately (this process's own work counts as
// idle), from the processor times of the machine and of this process since the last sample,
// taken when the last one is 100 ms old or older (the first: from the load average); at least 1,
// at most the cores. The cores where the machine does not tell.
int FreeCores();
// FreeCores' arithmetic over one span: the machine's busy and total ticks (all cores) and this
// process's ticks in it, on a machine of Cores cores.
int FreeCoresOf(qint64 MachineBusy, qint64 MachineTotal, qint64 Own, int Cores);
// Runs Part(0) .. Part(Count - 1) beside each other and returns when all have returned: part 0 on
// the calling thread, part k on the gate's k-th band thread (the same thread for the same k every
// time, so that what a part keeps per thread serves that part the next time); at most 16 parts.
// On a render worker the parts run under its job: they park and unwind at their
// checkpoints as it does, and the caller counts as parked while it waits for them. While the band
// threads serve another caller the parts run one after another on this thread. The exception of
// the lowest part that threw is thrown again once all have returned.
void RunInBands(int Count, const std::function<void(int Part)> &Part);
// True on a band thread of RunInBands (parts 1 on).
bool InBandThread();
