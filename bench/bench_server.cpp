// Many logged-in sessions making small calls against one stand-in server on 127.0.0.1: IamLive
// and a small read (TeploKoef, then its rows), each session about ten calls a second, with or
// without one long client query a second from another session. Reports calls per second and
// the p50/p99 latency of the small calls. The server runs its calls on its pool of workers (one
// per core), and for comparison on a single worker, where every call waits for the one before.
// The sessions are driven from four threads of their own, each on the epoll dispatcher, so that
// the driver's own polling of a thousand sockets does not stand in for the server's latency.
// The server's thread runs on the epoll dispatcher (as vlserver) and, for comparison, on Qt's own.
#include "BenchServer.h"
#include "LoginGate.h"
#include "db/SqlDb.h"
#include "platform/core/EpollDispatcher.h"
#include "platform/protocol/Frame.h"
#include "platform/protocol/Messages.h"
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace vlproto;

namespace {

constexpr int kMaxSessions = 1000;
constexpr const char *kPassword = "bench-pass";
constexpr int kThinkMs = 100;     // pause between a session's calls
constexpr int kRunMs = 4000;      // measured time of one run

// The server with that many workers (0: one per core), on the epoll dispatcher or on Qt's own;
// one at a time in the process.
TestServer *Server(int workers, bool epoll)
{
    static int running = -1;
    const int kind = workers * 2 + int(epoll);
    std::unique_ptr<TestServer> &slot = BenchServerSlot();
    if (slot && running == kind)
        return slot.get();
    slot.reset();
    running = kind;
    slot = std::make_unique<TestServer>([workers](ServerConfig &c) {
        c.maxConnections = c.maxConnectionsPerAddress = 4 * kMaxSessions;
        c.maxGreetings = c.maxGreetingsPerAddress = 4 * kMaxSessions;
        c.workers = workers;
    }, !epoll);
    slot->Run([](ServerEngine &e) {
        SqlDb &db = e.Db();
        db.Begin();
        // Users that hash their password once: logging in a thousand of them is quick.
        const QByteArray salt(16, 'b');
        const QByteArray hash = LoginGate::DeriveKey(QString::fromLatin1(kPassword), salt, 1);
        for (int i = 0; i <= kMaxSessions; ++i)
            db.Exec(QStringLiteral("INSERT INTO Users (Login, IdRole, PwdSalt, PwdHash, PwdIterations) VALUES (?, 1, ?, ?, 1)"),
                    {QStringLiteral("b%1").arg(i), salt, hash});
        for (int i = 1; i <= 400; ++i)
            db.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, Cod) VALUES (1, ?, 3, ?)"), {i, QStringLiteral("Элемент %1").arg(i)});
        db.Commit();
    });
    return slot.get();
}

// One logged-in client connection driven by the event loop.
class Session : public QObject
{
public:
    Session(int user, quint16 port, std::vector<double> *latencies, qint64 *calls)
        : fUser(user), fLatencies(latencies), fCalls(calls)
    {
        fSock.bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(1 + user % 10)), 0);
        connect(&fSock, &QTcpSocket::readyRead, this, &Session::OnRead);
        connect(&fSock, &QTcpSocket::connected, this, [this] {
            fSock.write(EncodeFrame(Encode(HelloMsg{QStringLiteral("b%1").arg(fUser), QString::fromLatin1(kPassword), 10})));
        });
        fSock.connectToHost(QHostAddress::LocalHost, port);
        fTimer.setSingleShot(true);
        connect(&fTimer, &QTimer::timeout, this, &Session::Next);
    }
    bool LoggedIn() const { return fLoggedIn.load(); }
    // Small calls one after another, a pause between them, while running.
    void Run(bool on)
    {
        fRunning = on;
        if (on && !fBusy)
            fTimer.start(int(fUser % kThinkMs));
    }
    // The long query's session: one query a second.
    QString longQuery;

private:
    void Send(const QByteArray &payload)
    {
        fSock.write(EncodeFrame(payload));
    }
    void Next()
    {
        if (!fRunning)
            return;
        fBusy = true;
        fClock.start();
        if (!longQuery.isEmpty())
            Send(Encode(CallMsg{++fId, QStringLiteral("ClientQuery"), {longQuery}}));
        else if (fStep % 2 == 0)
            Send(Encode(CallMsg{++fId, QStringLiteral("IamLive"), {}}));
        else
            Send(Encode(CallMsg{++fId, QStringLiteral("TeploKoef"), {1}}));
        fPhase = 0;
    }
    void Done()
    {
        fBusy = false;
        if (longQuery.isEmpty()) {
            fLatencies->push_back(double(fClock.nsecsElapsed()) / 1e6);
            ++*fCalls;
        }
        ++fStep;
        if (fRunning)
            fTimer.start(longQuery.isEmpty() ? kThinkMs : qMax(0, 1000 - int(fClock.elapsed())));
    }
    void OnRead()
    {
        fIn.Append(fSock.readAll());
        QByteArray payload;
        while (fIn.Next(payload) == FrameDecoder::Result::Frame) {
            const auto type = MsgType(PeekType(payload));
            if (!fLoggedIn) {
                if (type == MsgType::Welcome)
                    Send(Encode(CallMsg{++fId, QStringLiteral("Login"), {"db", "0", "0", 0, 0, false, false, false, 0, 10, 1}}));
                else if (type == MsgType::Return)
                    fLoggedIn = true;
                continue;
            }
            if (type == MsgType::Packet) {
                bool eof = false, more = false;
                if (PeekPacket(payload, eof, more) && !more)
                    Done();
                continue;
            }
            // A positioned provider is read next: the small read is both round trips.
            const bool positioned = type == MsgType::Return && (fStep % 2 == 1 || !longQuery.isEmpty()) && fPhase == 0;
            if (positioned) {
                fPhase = 1;
                Send(Encode(GetRecordsMsg{++fId, longQuery.isEmpty() ? QStringLiteral("dspSpisok") : QStringLiteral("dspDop"), -1, true}));
            } else {
                Done();
            }
        }
    }

    int fUser;
    std::vector<double> *fLatencies;
    qint64 *fCalls;
    QTcpSocket fSock;
    FrameDecoder fIn;
    QTimer fTimer;
    QElapsedTimer fClock;
    quint32 fId = 0;
    int fStep = 0;
    int fPhase = 0;
    std::atomic<bool> fLoggedIn = false;
    bool fRunning = false;
    bool fBusy = false;
};

void WaitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

double Quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// A share of the sessions living on a thread of their own; every access goes through that thread.
class Driver
{
public:
    Driver()
    {
        // A wake-up of the driver costs what is ready, not a poll over its 250 sockets: the
        // figures are the server's latency, not the driver's polling.
        fThread.setEventDispatcher(new EpollDispatcher);
        fCtx.moveToThread(&fThread);
        fThread.start();
    }
    ~Driver()
    {
        On([this] { fSessions.clear(); });
        fThread.quit();
        fThread.wait();
        fCtx.moveToThread(QThread::currentThread());
    }
    void Add(int user, quint16 port)
    {
        On([=, this] { fSessions.push_back(std::make_unique<Session>(user, port, &fLatencies, &fCalls)); });
    }
    bool LoggedIn() const
    {
        return std::all_of(fSessions.begin(), fSessions.end(), [](const auto &s) { return s->LoggedIn(); });
    }
    void Run(bool on)
    {
        On([=, this] {
            if (on) {
                fLatencies.clear();
                fCalls = 0;
            }
            for (auto &s : fSessions)
                s->Run(on);
        });
    }
    // The latencies and the call count of the last run.
    void Collect(std::vector<double> &latencies, qint64 &calls)
    {
        On([&] {
            latencies.insert(latencies.end(), fLatencies.begin(), fLatencies.end());
            calls += fCalls;
        });
    }

private:
    void On(const std::function<void()> &f) { QMetaObject::invokeMethod(&fCtx, f, Qt::BlockingQueuedConnection); }

    QThread fThread;
    QObject fCtx;
    std::vector<std::unique_ptr<Session>> fSessions;
    std::vector<double> fLatencies;
    qint64 fCalls = 0;
};

constexpr int kDrivers = 4;

// Args: workers (0: one per core), sessions, long queries (0 or 1), the server's dispatcher
// (1: epoll, 0: Qt's).
void BM_SmallCalls(benchmark::State &state)
{
    const int sessions = int(state.range(1));
    const bool longQueries = state.range(2) != 0;
    TestServer *srv = Server(int(state.range(0)), state.range(3) != 0);
    std::vector<double> latencies;
    qint64 calls = 0;
    std::vector<std::unique_ptr<Driver>> drivers;
    for (int i = 0; i < kDrivers; ++i)
        drivers.push_back(std::make_unique<Driver>());
    auto allIn = [&] { return std::all_of(drivers.begin(), drivers.end(), [](const auto &d) { return d->LoggedIn(); }); };
    // Logged in a few dozen at a time, as clients come.
    for (int i = 1; i <= sessions; ++i) {
        drivers[size_t(i % kDrivers)]->Add(i, srv->Port());
        if (i % 50 == 0)
            WaitUntil(allIn, 20000);
    }
    WaitUntil(allIn, 20000);
    std::vector<double> ignored;
    qint64 ignoredCalls = 0;
    std::unique_ptr<Session> heavy;
    if (longQueries) {
        heavy = std::make_unique<Session>(0, srv->Port(), &ignored, &ignoredCalls);
        heavy->longQuery = QStringLiteral("SELECT COUNT(*) AS N FROM Schem_1 a, Schem_1 b, Schem_1 c WHERE a.Id <= 150");
        WaitUntil([&] { return heavy->LoggedIn(); }, 20000);
    }
    for (auto _ : state) {
        latencies.clear();
        calls = 0;
        for (auto &d : drivers)
            d->Run(true);
        if (heavy)
            heavy->Run(true);
        QElapsedTimer t;
        t.start();
        WaitUntil([] { return false; }, kRunMs);
        for (auto &d : drivers)
            d->Run(false);
        if (heavy)
            heavy->Run(false);
        state.SetIterationTime(double(t.elapsed()) / 1000.0);
        WaitUntil([] { return false; }, 300);
        for (auto &d : drivers)
            d->Collect(latencies, calls);
    }
    state.counters["calls_per_s"] = double(calls) * 1000.0 / kRunMs;
    state.counters["p50_ms"] = Quantile(latencies, 0.5);
    state.counters["p99_ms"] = Quantile(latencies, 0.99);
    drivers.clear();
    heavy.reset();
    WaitUntil([] { return false; }, 500);
}

// --- Attacks beside the small calls ----------------------------------------------------------

// A blocking client on a thread of its own: the attacker.
class Attacker
{
public:
    bool Open(quint16 port, int user)
    {
        fSock.bind(QHostAddress(QStringLiteral("127.0.0.11")), 0);
        fSock.connectToHost(QHostAddress::LocalHost, port);
        if (!fSock.waitForConnected(5000))
            return false;
        Send(Encode(HelloMsg{QStringLiteral("b%1").arg(user), QString::fromLatin1(kPassword), 10}));
        WelcomeMsg w;
        if (!Decode(Next(), w) || w.code != 1)
            return false;
        Send(Encode(CallMsg{++fId, QStringLiteral("Login"), {"db", "0", "0", 0, 0, false, false, false, 0, 10, 1}}));
        ReturnMsg r;
        return Decode(Next(), r) && r.result.toInt() == 1;
    }
    quint32 NextId() { return ++fId; }
    void Send(const QByteArray &payload)
    {
        fSock.write(EncodeFrame(payload));
        while (fSock.bytesToWrite() > 0 && fSock.state() == QAbstractSocket::ConnectedState)
            fSock.waitForBytesWritten(1000);
    }
    // The answer's payload; empty when none came in time.
    QByteArray Next(int timeoutMs = 60000)
    {
        QByteArray payload;
        QElapsedTimer t;
        t.start();
        while (fIn.Next(payload) != FrameDecoder::Result::Frame) {
            if (t.elapsed() > timeoutMs || fSock.state() != QAbstractSocket::ConnectedState)
                return {};
            if (fSock.waitForReadyRead(50))
                fIn.Append(fSock.readAll());
        }
        return payload;
    }
    // A call: true when it was refused (a Fault).
    bool Refused(const QByteArray &payload)
    {
        Send(payload);
        return PeekType(Next()) == quint8(MsgType::Fault);
    }
    void Abort() { fSock.abort(); }

private:
    QTcpSocket fSock;
    FrameDecoder fIn;
    quint32 fId = 0;
};

QByteArray ClientQueryCall(quint32 id, const QString &text) { return Encode(CallMsg{id, QStringLiteral("ClientQuery"), {text}}); }

// One round of an attack, as its kind (see BM_SmallCallsUnderAttack); true when it was refused.
bool AttackOnce(int kind, quint16 port, int user)
{
    Attacker a;
    if (!a.Open(port, user))
        return false;
    switch (kind) {
    case 1:
        return a.Refused(ClientQueryCall(a.NextId(), QStringLiteral("SELECT %1 1 AS N").arg(QString(17000, QLatin1Char('~')))));
    case 2:
        return a.Refused(ClientQueryCall(a.NextId(), QStringLiteral("SELECT 1 AS N WHERE 1 IN (") + QStringLiteral("1,").repeated(15'000'000) + QStringLiteral("1)")));
    case 3: {
        QStringList ids;
        for (int i = 1; i <= 100000; ++i)
            ids << QString::number(1000000 + i);
        const QString q = QStringLiteral("{\"Ids\":\"%1\",\"Query\":\"SELECT Schem.Id FROM Schem_1 Schem WHERE %2#Id#\"}")
                              .arg(ids.join(QLatin1Char(',')), QStringLiteral("#Id# OR ").repeated(600));
        return a.Refused(Encode(CallMsg{a.NextId(), QStringLiteral("Labels"), {0, q, 6}}));
    }
    case 4: {
        QByteArray p = Encode(CallMsg{a.NextId(), QStringLiteral("IamLive"), {}});
        p.chop(4);
        QByteArray n(4, 0);
        qToBigEndian<qint32>(50'000'000, n.data());
        return a.Refused(p + n + QByteArray(50'000'000, char(0)));
    }
    case 5: {
        // A heavy read left under way: the connection goes at once.
        a.Send(ClientQueryCall(a.NextId(), QStringLiteral("SELECT COUNT(*) AS N FROM Schem_1 a, Schem_1 b, Schem_1 c, Schem_1 d")));
        a.Send(Encode(GetRecordsMsg{a.NextId(), QStringLiteral("dspDop"), -1, true}));
        QThread::msleep(20);
        a.Abort();
        return true;
    }
    case 6:
        // An import into every element of the object.
        return a.Refused(ClientQueryCall(a.NextId(), QStringLiteral("UPDATE Schem_1 SET Cod = 'импорт' WHERE Id > 0")));
    }
    return false;
}

long ResidentKbNow()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().split(' ').value(1).toLong() * 4;
}

// Args: the attack (0 none: the peer; 1 a query nested 17 KB deep; 2 a query of 30 million
// characters; 3 a 0.8 MB element query whose #Id# would expand to 480 MB; 4 IamLive with 50
// million null arguments; 5 reconnects leaving a heavy read under way; 6 imports into every
// element), run over and over by one session while 50 sessions make small calls. Reports the
// small calls' p50/p99, the answers later than 100 ms, the attacks refused and the growth of the
// resident size (of the benchmark's process, which holds the server) after the run.
void BM_SmallCallsUnderAttack(benchmark::State &state)
{
    const int kind = int(state.range(0));
    TestServer *srv = Server(0, true);
    srv->Run([](ServerEngine &e) {
        // Elements enough for the imports to take a while; the users' object is the demo one.
        SqlDb &db = e.Db();
        db.Exec(QStringLiteral("UPDATE Users SET LastObject = 1 WHERE LastObject IS NULL"));
        if (db.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1")).toInt() < 20000) {
            db.Begin();
            for (int i = 1; i <= 20000; ++i)
                db.Exec(QStringLiteral("INSERT OR IGNORE INTO Schem (IdObject, Id, Tip, Cod) VALUES (1, ?, 3, 'x')"), {100000 + i});
            db.Commit();
        }
    });
    std::vector<std::unique_ptr<Driver>> drivers;
    for (int i = 0; i < kDrivers; ++i)
        drivers.push_back(std::make_unique<Driver>());
    for (int i = 1; i <= 50; ++i)
        drivers[size_t(i % kDrivers)]->Add(i, srv->Port());
    WaitUntil([&] { return std::all_of(drivers.begin(), drivers.end(), [](const auto &d) { return d->LoggedIn(); }); }, 20000);
    std::vector<double> latencies;
    qint64 calls = 0;
    int attacks = 0, refused = 0;
    long startKb = 0, endKb = 0;
    for (auto _ : state) {
        WaitUntil([] { return false; }, 300);
        startKb = ResidentKbNow();
        latencies.clear();
        calls = 0;
        for (auto &d : drivers)
            d->Run(true);
        std::atomic<bool> stop{false};
        std::thread attacker([&] {
            for (int n = 0; kind != 0 && !stop; ++n) {
                refused += AttackOnce(kind, srv->Port(), 900 + n % 50);
                ++attacks;
            }
        });
        QElapsedTimer t;
        t.start();
        WaitUntil([] { return false; }, kRunMs);
        stop = true;
        attacker.join();
        for (auto &d : drivers)
            d->Run(false);
        state.SetIterationTime(double(t.elapsed()) / 1000.0);
        WaitUntil([] { return false; }, 1000);
        for (auto &d : drivers)
            d->Collect(latencies, calls);
        endKb = ResidentKbNow();
    }
    state.counters["p50_ms"] = Quantile(latencies, 0.5);
    state.counters["p99_ms"] = Quantile(latencies, 0.99);
    state.counters["late"] = double(std::count_if(latencies.begin(), latencies.end(), [](double x) { return x > 100.0; }));
    state.counters["calls"] = double(calls);
    state.counters["attacks"] = attacks;
    state.counters["refused"] = refused;
    state.counters["rss_growth_mb"] = double(endKb - startKb) / 1024.0;
    drivers.clear();
    WaitUntil([] { return false; }, 500);
}

} // namespace

BENCHMARK(BM_SmallCallsUnderAttack)
    ->DenseRange(0, 6)
    ->ArgNames({"attack"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SmallCalls)
    ->ArgsProduct({{0, 1}, {50, 200, kMaxSessions}, {0, 1}, {1, 0}})
    ->ArgNames({"workers", "sessions", "long_queries", "epoll"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv);
}
