/*
 * Runs a component's body on a QThread and carries calls from worker threads over to the main
 * thread. Start creates the handle; on the new thread ThreadProc runs Execute and then Finish, and
 * keeps an exception for RaiseFatalException. Stop and suspend requests are set under fStateLock
 * and announced through fStateChanged, on which a suspended body waits. Synchronize queues a call
 * and sleeps until ProcessSyncQueue has run it, so the main thread has to call that function
 * regularly.
 */
#include "formula/Thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QtDebug>
#include <deque>
#include <memory>
#include <thread>

namespace formula {

namespace {

// Taken during static initialization, normally on the thread that goes on to run main; it decides
// only while no QCoreApplication exists.
const std::thread::id gStartThread = std::this_thread::get_id();

QThread::Priority QtPriority(TThreadPriority p)
{
    switch (p) {
    case tpIdle: return QThread::IdlePriority;
    case tpLowest: return QThread::LowestPriority;
    case tpLower: return QThread::LowPriority;
    case tpHigher: return QThread::HighPriority;
    case tpHighest: return QThread::HighestPriority;
    case tpTimeCritical: return QThread::TimeCriticalPriority;
    default: return QThread::NormalPriority;
    }
}

// One queued call and the event its caller waits on.
struct TSyncCall
{
    std::function<void()> Method;
    std::mutex Lock;
    std::condition_variable Done;
    // Tells a real signal from a spurious wake-up, and lets a caller that starts waiting after the
    // call has run go on at once.
    bool Signalled = false;
};

struct TSyncQueue
{
    std::mutex Lock;
    std::deque<std::shared_ptr<TSyncCall>> Calls;
};

TSyncQueue &SyncQueue()
{
    static TSyncQueue queue;
    return queue;
}

} // namespace

int32_t ThreadPriorityValue(TThreadPriority Priority)
{
    // Indexed by the enumerator, so the order must match TThreadPriority: tpLower is 2 and gives
    // -1.
    static const int32_t values[] = {-15, -2, -1, 0, 1, 2, 15};
    return Priority <= tpTimeCritical ? values[Priority] : 0;
}

bool IsMainThread()
{
    if (const QCoreApplication *app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == gStartThread;
}

void Synchronize(const std::function<void()> &Method)
{
    if (!Method)
        return;
    // The main thread must not queue its own call: it would wait for a queue that it alone
    // empties.
    if (IsMainThread()) {
        Method();
        return;
    }
    // Shared by both sides, because the caller may wake and return while ProcessSyncQueue is still
    // using the lock and the condition.
    auto call = std::make_shared<TSyncCall>();
    call->Method = Method;
    {
        std::lock_guard<std::mutex> guard(SyncQueue().Lock);
        SyncQueue().Calls.push_back(call);
    }
    std::unique_lock<std::mutex> lock(call->Lock);
    call->Done.wait(lock, [&] { return call->Signalled; });
}

bool ProcessSyncQueue()
{
    std::deque<std::shared_ptr<TSyncCall>> calls;
    {
        std::lock_guard<std::mutex> guard(SyncQueue().Lock);
        // Takes the whole batch and releases the queue before running it, so other threads can
        // queue calls meanwhile; those wait for the next round.
        calls.swap(SyncQueue().Calls);
    }
    for (const auto &call : calls) {
        // An exception that left the loop would leave the callers of the remaining calls waiting
        // forever. It is logged here and does not reach the caller.
        try {
            call->Method();
        } catch (const std::exception &e) {
            qWarning() << "formula: synchronized call failed:" << e.what();
        } catch (...) {
            qWarning() << "formula: synchronized call failed";
        }
        std::lock_guard<std::mutex> guard(call->Lock);
        call->Signalled = true;
        call->Done.notify_all();
    }
    return !calls.empty();
}

TThread::TThread(QObject *AOwner) : TComponent(AOwner) {}

TThread::~TThread()
{
    BeginDestroy();
    fDestroying = true;
    if (FStarted) {
        Resume();
        ForceStop(FStopTimeout);
    }
    // The body must return before its object goes away.
    JoinFinished();
    FFatalException = nullptr;
}

// Waits without a time limit and does nothing when there is no handle, so it can be called
// repeatedly.
void TThread::JoinFinished()
{
    if (FHandle) {
        FHandle->wait();
        // The thread's last step runs under this lock; taking it orders that step before what
        // follows also for tools that do not see inside QThread::wait.
        { std::lock_guard<std::mutex> guard(fStateLock); }
        delete FHandle;
        FHandle = nullptr;
    }
}

bool TThread::Start()
{
    if (FStarted)
        return false;
    // FStarted drops before Finish runs, so the previous thread may still be at work here; its
    // handle must be released before a new one is stored.
    JoinFinished();
    // Set before the thread starts: a short body could already have cleared the flag, and setting
    // it later would mark an ended thread as running.
    FStarted = true;
    FForceStopped = false;
    FStopped = false;
    FHandle = QThread::create([this] { ThreadProc(); });
    if (FStackSize > 0)
        FHandle->setStackSize(static_cast<uint>(FStackSize));
    FHandle->start(QtPriority(FPriority));
    if (!FHandle->isRunning() && !FHandle->isFinished()) {
        delete FHandle;
        FHandle = nullptr;
        FStarted = false;
        throw Exception(FormatText(QStringLiteral("Thread creation error: %s"),
                                   {QStringLiteral("the system could not start a thread")}));
    }
    return true;
}

void TThread::ThreadProc()
{
    FThreadID = reinterpret_cast<quintptr>(QThread::currentThreadId());
    {
        std::lock_guard<std::mutex> guard(fStateLock);
        FFatalException = nullptr;
    }
    // A thread suspended before Start waits here; if it is stopped meanwhile, Execute is skipped
    // but Finish still runs.
    CheckSuspended();
    if (!FStopped) {
        try {
            Execute();
        } catch (...) {
            std::lock_guard<std::mutex> guard(fStateLock);
            // Kept for the owner, since an exception that leaves a thread function ends the
            // program.
            FFatalException = std::current_exception();
        }
    }
    FStarted = false;
    try {
        if (!fDestroying)
            Finish();
    } catch (...) {
        std::lock_guard<std::mutex> guard(fStateLock);
        if (!FFatalException)
            FFatalException = std::current_exception();
    }
    std::lock_guard<std::mutex> guard(fStateLock);
    fStateChanged.notify_all();
}

void TThread::CheckSuspended()
{
    std::unique_lock<std::mutex> lock(fStateLock);
    // A stop overrides suspension, so a suspended body can wake up and return.
    fStateChanged.wait(lock, [this] { return !FSuspended || FStopped; });
}

void TThread::Stop()
{
    std::lock_guard<std::mutex> guard(fStateLock);
    FStopped = true;
    fStateChanged.notify_all();
}

bool TThread::WaitFor(uint32_t Timeout)
{
    if (!FHandle)
        return true;
    if (Timeout == INFINITE)
        return FHandle->wait();
    return FHandle->wait(QDeadlineTimer(static_cast<qint64>(Timeout)));
}

bool TThread::ForceStop(uint32_t Timeout)
{
    if (!FStarted)
        return false;
    Stop();
    if (WaitFor(Timeout))
        return true;
    ForceStop();
    return false;
}

void TThread::ForceStop()
{
    std::lock_guard<std::mutex> guard(fStateLock);
    FStopped = true;
    FForceStopped = true;
    FSuspended = false;
    fStateChanged.notify_all();
}

void TThread::Resume()
{
    SetSuspended(false);
}

void TThread::Suspend()
{
    SetSuspended(true);
}

void TThread::SetSuspended(bool Value)
{
    std::lock_guard<std::mutex> guard(fStateLock);
    FSuspended = Value;
    fStateChanged.notify_all();
}

void TThread::SetPriority(TThreadPriority Value)
{
    if (Value == FPriority)
        return;
    // Kept even when no thread is running; the next Start applies it.
    FPriority = Value;
    if (FStarted && FHandle && FHandle->isRunning())
        FHandle->setPriority(QtPriority(Value));
}

void TThread::Synchronize(const std::function<void()> &Method)
{
    // The qualification matters: an unqualified name would find this method and call itself
    // without end.
    formula::Synchronize(Method);
}

std::exception_ptr TThread::FatalException() const
{
    std::lock_guard<std::mutex> guard(fStateLock);
    return FFatalException;
}

void TThread::RaiseFatalException()
{
    std::exception_ptr e;
    {
        std::lock_guard<std::mutex> guard(fStateLock);
        // Takes the exception out, so it is raised once and a second call returns quietly.
        std::swap(e, FFatalException);
    }
    if (e)
        std::rethrow_exception(e);
}

} // namespace formula
