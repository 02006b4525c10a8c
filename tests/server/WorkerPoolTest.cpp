// Calls on the server's worker pool: a session's requests keep their order, a call past its
// deadline is stopped and answered, a slow call does not hold up the other sessions, a client
// that leaves frees its worker, long jobs keep to workers of their own, memory a job left goes
// back once its worker is idle, and a large write reaches the database after its job.
#include "MemoryTrim.h"
#include "ServerTestKit.h"
#include "WaitUntil.h"
#include "db/StampedCache.h"
#include "platform/protocol/Frame.h"
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace vlproto;

namespace {

// A logged-in session over a blocking socket of its own, which may send several requests
// before reading their answers.
struct Pipe
{
    explicit Pipe(quint16 port)
    {
        sock.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(sock.waitForConnected(5000));
        sock.write(EncodeFrame(Encode(HelloMsg{QString::fromLatin1(TestServer::User), QString::fromLatin1(TestServer::Password), 10})));
        WelcomeMsg w;
        EXPECT_TRUE(Decode(Next(), w) && w.code == 1);
        Send(CallMsg{1000, QStringLiteral("Login"), {"db", "0", "0", 0, 0, false, false, false, 0, 10, 1}});
        ReturnMsg r;
        EXPECT_TRUE(Decode(Next(), r) && r.result.toInt() == 1);
    }
    void Send(const CallMsg &m) { sock.write(EncodeFrame(Encode(m))); }
    QByteArray Next(int timeoutMs = TestWaitMs)
    {
        QByteArray payload;
        QElapsedTimer t;
        t.start();
        while (in.Next(payload) != FrameDecoder::Result::Frame) {
            if (t.elapsed() > timeoutMs)
                return {};
            if (sock.waitForReadyRead(50))
                in.Append(sock.readAll());
        }
        return payload;
    }
    QTcpSocket sock;
    FrameDecoder in;
};

// Sessions with a request on a worker now.
int Running(TestServer &srv)
{
    int n = 0;
    srv.Run([&](ServerEngine &e) {
        for (ServerSession *s : e.Sessions())
            n += s->Running();
    });
    return n;
}

} // namespace

TEST(WorkerPool, RequestsOfASessionAreAnsweredInTheirOrder)
{
    TestServer srv([](ServerConfig &c) { c.workers = 4; });
    Pipe p(srv.Port());
    for (quint32 i = 1; i <= 30; ++i)
        p.Send(i % 3 == 0 ? CallMsg{i, QStringLiteral("Test_Sleep"), {5}} : CallMsg{i, QStringLiteral("Test_SetBy"), {QString::number(i), int(i)}});
    for (quint32 i = 1; i <= 30; ++i) {
        ReturnMsg r;
        ASSERT_TRUE(Decode(p.Next(), r));
        EXPECT_EQ(r.id, i);
    }
}

TEST(WorkerPool, ACallPastItsDeadlineIsAnsweredAndOthersGoOn)
{
    TestServer srv([](ServerConfig &c) {
        c.workers = 2;
        c.callTimeoutMs = 1000;
    });
    Pipe slow(srv.Port());
    auto other = Viewer(srv);
    // Held until woken (a minute at most). Not in the database: the event loop answers it all the same.
    slow.Send(CallMsg{1, QStringLiteral("Test_Sleep"), {60000}});
    ASSERT_TRUE(WaitUntil([&] { return other->Call(QStringLiteral("Test_Sleeping"), {}).result.toInt() == 1; }));
    // Another session is answered while the slow call still holds its worker.
    EXPECT_EQ(other->Call(QStringLiteral("IamLive"), {}).result.toInt(), 1);
    FaultMsg f;
    ASSERT_TRUE(Decode(slow.Next(), f));
    EXPECT_EQ(f.id, 1u);
    EXPECT_TRUE(f.text.contains(QStringLiteral("прерван"))) << f.text.toStdString();
    EXPECT_EQ(other->Call(QStringLiteral("Test_Sleeping"), {}).result.toInt(), 1) << "answered at its deadline, before its work ended";
    // The session's next call waits for its worker, then is answered once.
    slow.Send(CallMsg{2, QStringLiteral("IamLive"), {}});
    EXPECT_TRUE(slow.Next(0).isEmpty()) << "answered while its worker was held";
    EXPECT_EQ(other->Call(QStringLiteral("Test_Wake"), {}).fault, false);
    ReturnMsg r;
    ASSERT_TRUE(Decode(slow.Next(), r));
    EXPECT_EQ(r.id, 2u);
}

TEST(WorkerPool, AQueryPastItsDeadlineIsInterrupted)
{
    TestServer srv([](ServerConfig &c) {
        c.workers = 1;
        c.clientQueryTimeoutMs = 1000;
    });
    srv.Run([](ServerEngine &e) {
        e.Db().Begin();
        for (int i = 1; i <= 300; ++i)
            e.Db().Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip) VALUES (1, ?, 3)"), {i});
        e.Db().Commit();
    });
    auto admin = Admin(srv);
    ASSERT_FALSE(admin->Call(QStringLiteral("ClientQuery"),
                             {QStringLiteral("SELECT COUNT(*) AS N FROM Schem_1 a, Schem_1 b, Schem_1 c, Schem_1 d")}).fault);
    // Unstopped, the rows would take hours: the answer is the deadline's.
    try {
        admin->dm.SConnection1.GetRecords(QStringLiteral("dspDop"), -1, true);
        ADD_FAILURE() << "the query ran to its end";
    } catch (const EServerError &e) {
        EXPECT_TRUE(e.Text().contains(QStringLiteral("прерван"))) << e.Text().toStdString();
    }
    // The only worker is free again.
    EXPECT_EQ(admin->Call(QStringLiteral("IamLive"), {}).result.toInt(), 1);
}

TEST(WorkerPool, AClientThatLeavesFreesItsWorker)
{
    TestServer srv([](ServerConfig &c) {
        c.workers = 1;
        c.clientQueryTimeoutMs = 600000;
    });
    srv.Run([](ServerEngine &e) {
        e.Db().Begin();
        for (int i = 1; i <= 300; ++i)
            e.Db().Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip) VALUES (1, ?, 3)"), {i});
        e.Db().Commit();
    });
    {
        Pipe p(srv.Port());
        p.Send(CallMsg{1, QStringLiteral("ClientQuery"), {QStringLiteral("SELECT COUNT(*) AS N FROM Schem_1 a, Schem_1 b, Schem_1 c, Schem_1 d")}});
        ReturnMsg r;
        ASSERT_TRUE(Decode(p.Next(), r));
        p.sock.write(EncodeFrame(Encode(GetRecordsMsg{2, QStringLiteral("dspDop"), -1, true})));
        p.sock.waitForBytesWritten(1000);
        // The rows are being read on the only worker.
        ASSERT_TRUE(WaitUntil([&] { return Running(srv) == 1; }));
        p.sock.abort();
    }
    // The query may run for ten minutes: a login and a read of the database are answered long
    // before only if the worker was freed.
    auto viewer = Viewer(srv);
    const TestSession::Outcome o = viewer->Call(QStringLiteral("ClientQuery"), {QStringLiteral("SELECT COUNT(*) AS N FROM Schem_1")});
    EXPECT_FALSE(o.fault) << o.text.toStdString();
}

// The dialect's translation is bounded: a chain of variables each twice the last is refused
// at once rather than built.
TEST(WorkerPool, AChainOfVariablesIsRefusedQuickly)
{
    TestServer srv;
    auto admin = Admin(srv);
    QString q = QStringLiteral("DECLARE @v0 NVARCHAR(MAX) = 'abcdefghij'\n");
    for (int i = 1; i <= 20; ++i)
        q += QStringLiteral("DECLARE @v%1 NVARCHAR(MAX) = @v%2 + @v%2\n").arg(i).arg(i - 1);
    q += QStringLiteral("SELECT LEN(@v20) AS N");
    const TestSession::Outcome o = admin->Call(QStringLiteral("ClientQuery"), {q});
    EXPECT_TRUE(o.fault);
    EXPECT_TRUE(o.text.contains(QStringLiteral("слишком велик"))) << o.text.toStdString();
}

// A job cancelled while it waits for a worker starts cancelled: its long statements stop.
TEST(WorkerPool, AJobCancelledWhileWaitingStartsCancelled)
{
    QTemporaryDir dir;
    WorkerPool pool;
    pool.Start(dir.filePath(QStringLiteral("pool.db")), 1, {});
    std::atomic<bool> release{false};
    std::atomic<int> finished{0};
    std::atomic<int> cancelledSaw{-1}, otherSaw{-1};
    const quint64 busy = pool.NewToken(), cancelled = pool.NewToken(), other = pool.NewToken();
    pool.Post(busy, -1, [&](WorkerPool::Worker &) {
        while (!release)
            QThread::msleep(1);
        ++finished;
    });
    pool.Post(cancelled, -1, [&](WorkerPool::Worker &w) {
        cancelledSaw = w.db.Expired();
        ++finished;
    });
    pool.Post(other, -1, [&](WorkerPool::Worker &w) {
        otherSaw = w.db.Expired();
        ++finished;
    });
    pool.Cancel(cancelled);
    pool.Cancel(pool.NewToken());   // a token of no job: nothing
    release = true;
    QElapsedTimer t;
    t.start();
    while (finished < 3 && t.elapsed() < 10000)
        QThread::msleep(5);
    EXPECT_EQ(finished.load(), 3);
    EXPECT_EQ(cancelledSaw.load(), 1) << "the waiting job did not start cancelled";
    EXPECT_EQ(otherSaw.load(), 0) << "the cancel reached another job";
}

// Long jobs (the reads of the clients' own queries) run on workers of their own, one at a time
// here, at a lower priority; however many wait, the short jobs keep their workers.
TEST(WorkerPool, LongJobsKeepToTheirOwnWorkersAndLeaveTheShortOnesFree)
{
    QTemporaryDir dir;
    WorkerPool pool;
    pool.Start(dir.filePath(QStringLiteral("pool.db")), 2, {}, 1);
    ASSERT_EQ(pool.Size(), 3);
    std::atomic<bool> release{false};
    std::atomic<int> longRunning{0}, longMost{0}, longDone{0}, shortDone{0};
    std::atomic<int> longOnShortWorker{0}, longNice{-100}, shortNice{-100};
    for (int i = 0; i < 4; ++i)
        pool.Post(pool.NewToken(), -1, [&](WorkerPool::Worker &w) {
            longOnShortWorker += !w.forLong;
            longNice = getpriority(PRIO_PROCESS, gettid());
            const int now = ++longRunning;
            longMost = std::max(longMost.load(), now);
            while (!release)
                QThread::msleep(1);
            --longRunning;
            ++longDone;
        }, true);
    for (int i = 0; i < 6; ++i)
        pool.Post(pool.NewToken(), -1, [&](WorkerPool::Worker &w) {
            EXPECT_FALSE(w.forLong) << "a short job went to the long jobs' worker";
            shortNice = getpriority(PRIO_PROCESS, gettid());
            ++shortDone;
        });
    QElapsedTimer t;
    t.start();
    while ((shortDone < 6 || longRunning < 1) && t.elapsed() < TestWaitMs)
        QThread::msleep(2);
    EXPECT_EQ(shortDone.load(), 6) << "short jobs waited behind the long ones";
    EXPECT_EQ(longDone.load(), 0);
    release = true;
    while (longDone < 4 && t.elapsed() < TestWaitMs)
        QThread::msleep(2);
    EXPECT_EQ(longDone.load(), 4);
    EXPECT_EQ(longMost.load(), 1) << "long jobs took more than their own worker";
    EXPECT_EQ(longOnShortWorker.load(), 0);
    EXPECT_GT(longNice.load(), shortNice.load()) << "the long jobs' worker runs at the short calls' priority";
}

// Without workers of their own the long jobs share the others, as every job does.
TEST(WorkerPool, WithoutLongWorkersLongJobsShareTheOthers)
{
    QTemporaryDir dir;
    WorkerPool pool;
    pool.Start(dir.filePath(QStringLiteral("pool.db")), 2, {});
    std::atomic<int> done{0};
    for (int i = 0; i < 5; ++i)
        pool.Post(pool.NewToken(), -1, [&](WorkerPool::Worker &w) {
            EXPECT_FALSE(w.forLong);
            ++done;
        }, i % 2 == 0);
    QElapsedTimer t;
    t.start();
    while (done < 5 && t.elapsed() < TestWaitMs)
        QThread::msleep(2);
    EXPECT_EQ(done.load(), 5);
}

// A job that freed much memory leaves it to the process (glibc keeps it in the worker's arena);
// it goes back to the system once the worker has been idle a while, not between that job and
// the next one waiting, which would fault it in again.
TEST(WorkerPool, MemoryAJobFreedGoesBackOnceItsWorkerIsIdle)
{
    QTemporaryDir dir;
    WorkerPool pool;
    pool.Start(dir.filePath(QStringLiteral("pool.db")), 1, {});
    constexpr size_t kBlocks = 256 * 1024, kBlock = 512;  // 128 MB in small blocks
    std::atomic<long> peakKb{0}, nextKb{0};
    std::atomic<bool> done{false};
    void *kept = nullptr;  // allocated after the blocks, it keeps their space inside the arena
    std::atomic<bool> release{false};
    pool.Post(pool.NewToken(), -1, [&](WorkerPool::Worker &) {
        std::vector<char *> blocks(kBlocks);
        for (char *&b : blocks) {
            b = static_cast<char *>(std::malloc(kBlock));
            std::memset(b, 1, kBlock);
        }
        kept = std::malloc(64);
        peakKb = ResidentKb();
        for (char *b : blocks)
            std::free(b);
        // The next job is queued before this one ends.
        while (!release)
            QThread::msleep(1);
    });
    pool.Post(pool.NewToken(), -1, [&](WorkerPool::Worker &) {
        nextKb = ResidentKb();
        done = true;
    });
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    ASSERT_GT(peakKb.load(), 0) << "the resident size is not known here";
    EXPECT_GT(nextKb.load(), peakKb - 32 * 1024) << "the memory went back between two jobs";
    EXPECT_TRUE(WaitUntil([&] { return ResidentKb() < peakKb - 64 * 1024; })) << "the freed memory stayed with the process";
    std::free(kept);
}

// Pages of a mapped file read in (the database seen through a worker's mapping) are the
// system's cache: they are not memory the trim after a job could give back.
TEST(WorkerPool, PagesOfAMappedFileAreNotCountedAsTheProcesssMemory)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("mapped.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    constexpr qint64 kBytes = 64 * 1024 * 1024;
    ASSERT_TRUE(file.resize(kBytes));
    const long beforeKb = ResidentKb();
    ASSERT_GT(beforeKb, 0) << "the resident size is not known here";
    uchar *at = file.map(0, kBytes);
    ASSERT_NE(at, nullptr);
    unsigned sum = 0;
    for (qint64 i = 0; i < kBytes; i += 4096)
        sum += at[i];
    EXPECT_EQ(sum, 0u);
    EXPECT_LT(ResidentKb(), beforeKb + 16 * 1024) << "the mapped pages counted as growth";
    file.unmap(at);
}

namespace {

// A database of its own in dir with the network stamp at stamp.
void OpenStampedDb(SqlDb &db, const QTemporaryDir &dir, int stamp)
{
    db.Open(dir.filePath(QStringLiteral("stamp.db")));
    db.Exec(QStringLiteral("CREATE TABLE NetworkStamp (Id INTEGER PRIMARY KEY, Stamp INTEGER)"));
    db.Exec(QStringLiteral("INSERT INTO NetworkStamp VALUES (1, ?)"), {stamp});
}

} // namespace

// Values kept per network take their keys from callers: past the bound a value is made each
// time it is asked for, the ones kept stay.
TEST(WorkerPool, ANetworksKeptValuesStopAtTheirBoundOfKeys)
{
    QTemporaryDir dir;
    SqlDb db;
    OpenStampedDb(db, dir, 7);
    using TKept = TNetworkCacheMap<int, int>;
    int made = 0;
    const auto get = [&](int key) { return *TKept::Get(db, {-5, -5}, key, [&] { ++made; return key * 2; }); };
    for (int key = 0; key < int(TKept::kMaxKeys); ++key)
        ASSERT_EQ(get(key), key * 2);
    ASSERT_EQ(made, int(TKept::kMaxKeys));
    EXPECT_EQ(get(3), 6);
    EXPECT_EQ(made, int(TKept::kMaxKeys)) << "a kept value was made again";
    const int past = int(TKept::kMaxKeys) + 1;
    EXPECT_EQ(get(past), past * 2);
    EXPECT_EQ(get(past), past * 2);
    EXPECT_EQ(made, int(TKept::kMaxKeys) + 2) << "a value past the bound was kept";
}

// A network's value made in a read transaction is kept (its snapshot holds none of the
// connection's own changes); one made in a write transaction is not, its changes may yet be
// rolled back.
TEST(WorkerPool, ANetworksValueMadeInAReadTransactionIsKeptOneMadeInAWriteTransactionIsNot)
{
    QTemporaryDir dir;
    SqlDb db;
    OpenStampedDb(db, dir, 11);
    struct TMadeValue
    {
        int key = 0;
    };
    int made = 0;
    const auto get = [&](int key) {
        return TNetworkCache<std::pair<int, int>, TMadeValue>::Get(db, {key, -6}, [&] {
                   ++made;
                   return TMadeValue{key};
               })->key;
    };
    db.InTransaction([&] { EXPECT_EQ(get(1), 1); });
    EXPECT_EQ(get(1), 1);
    EXPECT_EQ(made, 2) << "a value made in a write transaction was kept";
    db.InReadTransaction([&] { EXPECT_EQ(get(2), 2); });
    EXPECT_EQ(get(2), 2);
    EXPECT_EQ(made, 3) << "a value made in a read transaction was made again";
}

// A write of many pages is copied from the log into the database after its job, not inside its
// commit (the caller waiting on it), and the log stays within a few such writes however many
// follow.
TEST(WorkerPool, ALargeWriteIsCopiedIntoTheDatabaseAfterItsJob)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pool.db"));
    WorkerPool pool;
    pool.Start(path, 1, [](SqlDb &db) { db.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Files (Id INTEGER PRIMARY KEY, Data BLOB)")); });
    const QByteArray bytes(6 * 1024 * 1024, 'x');  // 1,536 pages of 4 KB
    constexpr int kWrites = 6;
    std::vector<qint64> dbInJob, dbAfter;
    std::atomic<int> done{0};
    for (int i = 0; i < kWrites; ++i)
        pool.Post(pool.NewToken(), -1, [&, i](WorkerPool::Worker &w) {
            dbAfter.push_back(QFileInfo(path).size());
            w.db.Exec(QStringLiteral("REPLACE INTO Files (Id, Data) VALUES (1, ?)"), {QByteArray(bytes).append(char('0' + i))});
            dbInJob.push_back(QFileInfo(path).size());
            ++done;
        });
    ASSERT_TRUE(WaitUntil([&] { return done.load() == kWrites; }));
    pool.Post(pool.NewToken(), -1, [&](WorkerPool::Worker &) {
        dbAfter.push_back(QFileInfo(path).size());
        ++done;
    });
    ASSERT_TRUE(WaitUntil([&] { return done.load() == kWrites + 1; }));
    EXPECT_LT(dbInJob.front(), bytes.size() / 2) << "the first write was copied inside its commit";
    EXPECT_GE(dbAfter.back(), bytes.size()) << "the log was not copied after the job";
    EXPECT_LT(QFileInfo(path + QStringLiteral("-wal")).size(), 3 * bytes.size()) << "the log grew with every write";
}

// The server's workers read the database file through its mapping, and a worker still reads
// what another wrote: the pages in the log, and, once copied into the database, the pages that
// made the file grow past what the reader had mapped.
TEST(WorkerPool, TheServersWorkersReadWhatOthersWroteThroughTheFileMapping)
{
    TestServer srv([](ServerConfig &c) { c.workers = 2; });
    WorkerPool *pool = nullptr;
    srv.Run([&](ServerEngine &e) { pool = &e.Pool(); });
    ASSERT_GE(pool->Size(), 2);
    // Runs a job on one worker and waits for it.
    const auto on = [&](int worker, const std::function<void(SqlDb &)> &job) {
        std::atomic<bool> done{false};
        pool->Post(pool->NewToken(), worker, [&](WorkerPool::Worker &w) {
            job(w.db);
            done = true;
        });
        ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    };
    constexpr int kRows = 40, kRow = 64 * 1024;  // 2.5 MB: 640 pages, fewer than copied at a commit
    QString expected;
    for (int i = 0; i < kRows; ++i)
        expected += QChar(u'a' + i % 26);
    const QString read = QStringLiteral("SELECT IFNULL(group_concat(substr(Data, 40000, 1), ''), '') FROM (SELECT Data FROM MappedRows ORDER BY Id)");
    qint64 mapped = 0;
    on(0, [&](SqlDb &db) {
        mapped = db.Scalar(QStringLiteral("PRAGMA mmap_size")).toLongLong();
        db.Exec(QStringLiteral("CREATE TABLE MappedRows (Id INTEGER PRIMARY KEY, Data BLOB)"));
        EXPECT_EQ(db.Scalar(read).toString(), QString());
    });
    EXPECT_GT(mapped, 0) << "the workers read the file without its mapping";
    const qint64 before = QFileInfo(srv.DatabasePath()).size();
    on(1, [&](SqlDb &db) {
        db.InTransaction([&] {
            for (int i = 0; i < kRows; ++i)
                db.Exec(QStringLiteral("INSERT INTO MappedRows (Id, Data) VALUES (?, ?)"), {i, QByteArray(kRow, char('a' + i % 26))});
        });
    });
    ASSERT_LT(QFileInfo(srv.DatabasePath()).size(), before + kRows * kRow) << "the rows were copied into the file at once";
    on(0, [&](SqlDb &db) { EXPECT_EQ(db.Scalar(read).toString(), expected) << "read from the log"; });
    on(1, [&](SqlDb &db) { db.Exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")); });
    EXPECT_GE(QFileInfo(srv.DatabasePath()).size(), before + kRows * kRow) << "the log was not copied into the file";
    on(0, [&](SqlDb &db) { EXPECT_EQ(db.Scalar(read).toString(), expected) << "read from the grown file"; });
}
