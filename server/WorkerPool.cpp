#include "WorkerPool.h"
#include "MemoryTrim.h"
#include "ServerLog.h"
#include <algorithm>
#include <chrono>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The niceness of the long jobs' workers: below the short calls and the network thread.
constexpr int kLongJobNice = 5;
// How long a worker waits idle after a job before it gives memory back: the next call of a
// client's run (after the client worked on the last answer) comes sooner and finds the memory
// still there.
constexpr auto kIdleBeforeTrim = std::chrono::seconds(2);

} // namespace

WorkerPool::~WorkerPool()
{
    Stop();
    Close();
}

void WorkerPool::Start(const QString &path, int workers, const std::function<void(SqlDb &)> &prepare, int longWorkers)
{
    Stop();
    Close();
    fStopping = false;
    // The workers' write transactions take turns, first come first served.
    const auto turns = std::make_shared<TWriteTurns>();
    for (int i = 0; i < workers + longWorkers; ++i) {
        auto w = std::make_unique<Worker>();
        w->index = i;
        w->forLong = i >= workers;
        w->db.Open(path);
        w->db.SetWriteTurns(turns);
        w->db.DeferCheckpoints();
        if (prepare)
            prepare(w->db);
        fWorkers.push_back(std::move(w));
    }
    for (auto &w : fWorkers)
        w->thread = std::thread([this, wp = w.get()] { Run(*wp); });
}

void WorkerPool::Stop()
{
    {
        std::lock_guard lock(fMutex);
        if (fStopping && std::none_of(fWorkers.begin(), fWorkers.end(), [](const auto &w) { return w->thread.joinable(); }))
            return;
        fStopping = true;
        fShared.clear();
        fLong.clear();
        fCancelled.clear();
        for (auto &w : fWorkers) {
            w->own.clear();
            if (w->running)
                w->db.Cancel();
            Wake(*w);
        }
    }
    for (auto &w : fWorkers)
        if (w->thread.joinable())
            w->thread.join();
}

void WorkerPool::Close()
{
    fWorkers.clear();
}

void WorkerPool::Post(quint64 token, int worker, Job job, bool isLong)
{
    std::lock_guard lock(fMutex);
    if (fStopping)
        return;
    if (worker >= 0 && worker < int(fWorkers.size())) {
        fWorkers[worker]->own.push_back({token, std::move(job)});
        Wake(*fWorkers[worker]);
        return;
    }
    const bool toLong = isLong && std::any_of(fWorkers.begin(), fWorkers.end(), [](const auto &w) { return w->forLong; });
    (toLong ? fLong : fShared).push_back({token, std::move(job)});
    // One waiting worker that may take it; with none, the next to finish its job takes it.
    for (auto &w : fWorkers)
        if (w->forLong == toLong && w->idle && TakesShared(*w) && Wake(*w))
            return;
}

bool WorkerPool::Wake(Worker &w)
{
    if (!w.idle)
        return false;
    w.idle = false;
    w.wake.notify_one();
    return true;
}

void WorkerPool::Pin(int worker, int delta)
{
    std::lock_guard lock(fMutex);
    if (worker < 0 || worker >= int(fWorkers.size()))
        return;
    fWorkers[worker]->pinned = std::max(0, fWorkers[worker]->pinned + delta);
    // Which workers take the shared jobs may have changed.
    if (!fShared.empty() || !fLong.empty())
        for (auto &w : fWorkers)
            Wake(*w);
}

bool WorkerPool::TakesShared(const Worker &w) const
{
    if (w.pinned == 0)
        return true;
    // Among the workers of the same kind of jobs.
    return std::none_of(fWorkers.begin(), fWorkers.end(), [&w](const auto &o) { return o->forLong == w.forLong && o->pinned == 0; });
}

void WorkerPool::Cancel(quint64 token)
{
    if (token == 0)
        return;
    std::lock_guard lock(fMutex);
    for (auto &w : fWorkers)
        if (w->running == token) {
            w->db.Cancel();
            return;
        }
    // A job still waiting starts cancelled: its statements fail at once.
    const auto waits = [token](const std::deque<Item> &q) {
        return std::any_of(q.begin(), q.end(), [token](const Item &i) { return i.token == token; });
    };
    bool waiting = waits(fShared) || waits(fLong);
    for (auto &w : fWorkers)
        waiting = waiting || waits(w->own);
    if (waiting)
        fCancelled.insert(token);
}

SqlDb *WorkerPool::CurrentDb() { return SqlDb::ThreadDb(); }

void WorkerPool::Run(Worker &w)
{
    SqlDb::SetThreadDb(&w.db);
    // Lowering a thread's priority needs no privilege; failing, the worker runs as the others.
    if (w.forLong)
        setpriority(PRIO_PROCESS, gettid(), kLongJobNice);
    std::deque<Item> &shared = SharedOf(w);
    bool trimDue = false;  // a job ran since the last look at the memory
    for (;;) {
        Item item;
        {
            std::unique_lock lock(fMutex);
            while (!fStopping && w.own.empty() && (shared.empty() || !TakesShared(w))) {
                w.idle = true;
                if (!trimDue) {
                    w.wake.wait(lock);
                    continue;
                }
                if (w.wake.wait_for(lock, kIdleBeforeTrim) == std::cv_status::no_timeout || !w.idle)
                    continue;
                // Idle a while: memory the jobs took goes back to the system (or later, when
                // put off); meanwhile a new job goes to another worker.
                w.idle = false;
                lock.unlock();
                trimDue = !GiveBackMemory(&w.db);
                lock.lock();
            }
            w.idle = false;
            if (fStopping)
                break;
            std::deque<Item> &from = !w.own.empty() ? w.own : shared;
            item = std::move(from.front());
            from.pop_front();
            w.running = item.token;
            w.db.ClearCancel();
            if (fCancelled.erase(item.token) > 0)
                w.db.Cancel();
        }
        try {
            item.job(w);
        } catch (const std::exception &e) {
            qCWarning(lcServer).noquote() << "worker job failed:" << e.what();
        }
        // A transaction the job left open is not the next job's.
        w.db.Rollback();
        trimDue = true;
        {
            std::lock_guard lock(fMutex);
            w.running = 0;
            w.db.ClearCancel();
        }
        // The job's answer is on its way: the log is copied while the client reads it.
        w.db.CheckpointIfDue();
    }
    SqlDb::SetThreadDb(nullptr);
}
