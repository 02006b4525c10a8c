#pragma once
// Thread component of the formula library, the queue of calls run on the main thread and the
// critical-section helpers. Stopping is cooperative: the body looks at Stopped() and returns;
// a forced stop marks the thread as force-stopped instead of killing it.
#include "formula/Exception.h"
#include "formula/NotifyManager.h"

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

namespace formula {

using TCriticalSection = std::recursive_mutex;

inline void EnterLock(TCriticalSection &Lock) { Lock.lock(); }
inline bool TryEnterLock(TCriticalSection &Lock) { return Lock.try_lock(); }
inline void LeaveLock(TCriticalSection &Lock) { Lock.unlock(); }

FORMULA_ERROR_CLASS(EThread, Exception)

enum TThreadPriority : uint8_t { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// The system priority value of each level: -15, -2, -1, 0, 1, 2, 15.
int32_t ThreadPriorityValue(TThreadPriority Priority);

constexpr uint32_t INFINITE = 0xFFFFFFFFu;

// True on the program's main thread.
bool IsMainThread();

class TThread : public TComponent
{
public:
    explicit TThread(QObject *AOwner = nullptr);
    ~TThread() override;

    virtual bool Start();
    virtual void Stop();
    // Requests a stop and waits up to Timeout ms; when the body still runs it is marked
    // force-stopped. True when the thread ended within the time.
    virtual bool ForceStop(uint32_t Timeout);
    virtual void ForceStop();
    // True unless the wait timed out.
    virtual bool WaitFor(uint32_t Timeout = INFINITE);
    virtual void Resume();
    virtual void Suspend();
    virtual void Synchronize(const std::function<void()> &Method);
    virtual void RaiseFatalException();

    std::exception_ptr FatalException() const;
    bool Finished() const { return !FStarted; }
    bool ForceStopped() const { return FForceStopped; }
    QThread *Handle() const { return FHandle; }
    TThreadPriority Priority() const { return FPriority; }
    void SetPriority(TThreadPriority Value);
    int32_t StackSize() const { return FStackSize; }
    void SetStackSize(int32_t Value) { FStackSize = Value; }
    uint32_t StopTimeout() const { return FStopTimeout; }
    void SetStopTimeout(uint32_t Value) { FStopTimeout = Value; }
    bool Stopped() const { return FStopped; }
    bool Suspended() const { return FSuspended; }
    void SetSuspended(bool Value);
    quintptr ThreadId() const { return FThreadID; }
    int32_t ExitCode() const { return FReturn; }

protected:
    virtual void Execute() = 0;
    virtual void Finish() = 0;
    // Suspension point for the body: waits while the thread is suspended and not stopped.
    void CheckSuspended();

    std::atomic<int32_t> FReturn{0};

private:
    void ThreadProc();
    void JoinFinished();

    std::atomic<bool> FSuspended{false};
    std::atomic<bool> FForceStopped{false};
    uint32_t FStopTimeout = 1000;
    std::atomic<bool> FStopped{false};
    std::atomic<quintptr> FThreadID{0};
    QThread *FHandle = nullptr;
    std::atomic<bool> FStarted{false};
    // Set when destruction begins: the derived part is gone, so Finish is no longer called.
    std::atomic<bool> fDestroying{false};
    std::exception_ptr FFatalException;
    TThreadPriority FPriority = tpNormal;
    int32_t FStackSize = 0;

    mutable std::mutex fStateLock;
    std::condition_variable fStateChanged;
};

// Queues Method for the main thread and waits until ProcessSyncQueue has run it; on the main
// thread it runs at once.
void Synchronize(const std::function<void()> &Method);
// Runs every queued call on the main thread; true when there was anything to run.
bool ProcessSyncQueue();

} // namespace formula
