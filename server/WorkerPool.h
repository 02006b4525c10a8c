#pragma once
// The threads that run the server's calls, each with a SQLite connection of its own (WAL: reads
// in parallel, writes serialised by SQLite's lock). The network thread posts jobs; a job either
// goes to any free worker or to one named worker (the one whose connection holds a session's
// open cursors). A job can be cancelled by its token, running or still waiting: its statements
// fail with SQLITE_INTERRUPT from then on. Long jobs (the reads of queries the client composed)
// have workers of their own, at a lower priority: however many of them run, they never take
// the workers that answer the short calls, and on a busy machine the short calls go first.
#include "db/SqlDb.h"
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class WorkerPool
{
public:
    struct Worker;
    using Job = std::function<void(Worker &)>;
    struct Item
    {
        quint64 token;
        Job job;
    };
    struct Worker
    {
        int index = 0;
        SqlDb db;
        std::thread thread;
        std::deque<Item> own;    // jobs for this worker only
        quint64 running = 0;     // token of the job under way, 0: none
        int pinned = 0;          // sessions whose cursors this connection holds
        std::condition_variable wake;
        bool idle = false;       // waiting, and not yet woken for a job
        bool forLong = false;    // takes the long shared jobs, and no others
    };

    WorkerPool() = default;
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // Opens one connection per worker on the database (prepared by `prepare`, as the
    // engine's own) and starts the threads: `workers` for the short jobs, then `longWorkers`
    // for the long ones (none: the long jobs share the others). Throws SqlError.
    void Start(const QString &path, int workers, const std::function<void(SqlDb &)> &prepare, int longWorkers = 0);
    // Cancels what runs, drops what waits and joins the threads; the connections stay open
    // until Close (cursors of sessions still to be destroyed belong to them).
    void Stop();
    void Close();
    int Size() const { return int(fWorkers.size()); }
    bool Running() const { return !fWorkers.empty() && !fStopping; }

    // A new job token (never 0).
    quint64 NewToken() { return fNextToken.fetch_add(1) + 1; }
    // Queues a job under a token; worker -1: any worker (of the long jobs' workers when
    // isLong and there are any).
    void Post(quint64 token, int worker, Job job, bool isLong = false);
    // Cancels the job of that token: running, its connection is interrupted; waiting, it starts
    // interrupted.
    void Cancel(quint64 token);
    // Sessions with cursors open on a worker's connection (delta +1 or -1): such a worker
    // takes the shared jobs only while every worker has some (a write beside an open read could
    // meet a newer snapshot).
    void Pin(int worker, int delta);

    // The connection of the worker running on this thread, or null off the pool.
    static SqlDb *CurrentDb();

private:
    void Run(Worker &w);
    bool TakesShared(const Worker &w) const;
    std::deque<Item> &SharedOf(const Worker &w) { return w.forLong ? fLong : fShared; }
    // Under the mutex: wakes one waiting worker (true if it was waiting).
    static bool Wake(Worker &w);

    std::vector<std::unique_ptr<Worker>> fWorkers;
    std::deque<Item> fShared;
    std::deque<Item> fLong;         // shared jobs for the long jobs' workers
    std::set<quint64> fCancelled;   // tokens of waiting jobs cancelled before they ran
    std::mutex fMutex;
    bool fStopping = false;
    std::atomic<quint64> fNextToken{0};
};
