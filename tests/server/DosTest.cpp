// Denial-of-service cases against the vlserver program: idle connections, parallel password
// guessers and logged-in sessions with unfinished large frames. Throughout, a logged-in session
// keeps being answered and a new correct login succeeds. The latencies are printed as
// "[ FIGURES ]" lines (their goals, IamLive within 100 ms at p99 and a login within 1 s, are
// measured by bench_server).
#include "LoginGate.h"
#include "ServerProcess.h"
#include "WaitUntil.h"
#include "platform/protocol/Frame.h"
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <iostream>
#include <thread>
#include <mutex>
#include <utility>

using namespace vlproto;

namespace {

constexpr const char *kUserPassword = "user-pass";

struct Latencies
{
    std::vector<double> ms;
    int failed = 0;
    double Quantile(double q) const
    {
        if (ms.empty())
            return 0;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, size_t(q * double(s.size())))];
    }
    // Answers later than 100 ms: the p99 is under 100 ms while they are fewer than 1 in 100.
    int Late() const { return int(std::count_if(ms.begin(), ms.end(), [](double x) { return x > 100.0; })); }
    QString Text() const
    {
        return QStringLiteral("IamLive p50 %1 ms, p99 %2 ms, max %3 ms over %4 calls, %5 later than 100 ms")
            .arg(Quantile(0.5), 0, 'f', 1).arg(Quantile(0.99), 0, 'f', 1).arg(Quantile(1.0), 0, 'f', 1).arg(ms.size()).arg(Late());
    }
};

// Calls IamLive every 10 ms until told to stop; between the calls runs the caller's step. The
// figures go into the latencies given; an answer other than 1 counts as failed.
void Probe(TDM &dm, Latencies &l, const std::function<bool()> &until, const std::function<void()> &step = {})
{
    while (!until()) {
        QElapsedTimer t;
        t.start();
        try {
            l.failed += dm.AppServer(QStringLiteral("IamLive")).toInt() != 1;
        } catch (const std::exception &e) {
            // A closed session fails the case; the senders' threads still get joined.
            ++l.failed;
            std::cout << "[ NOTE     ] IamLive failed: " << e.what() << std::endl;
            return;
        }
        l.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (step)
            step();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// The same for the time given.
Latencies Probe(TDM &dm, int durationMs, const std::function<void()> &step = {})
{
    Latencies l;
    QElapsedTimer total;
    total.start();
    Probe(dm, l, [&] { return total.elapsed() >= durationMs; }, step);
    return l;
}

// Milliseconds for a new connection of a user with the right password to get Login 1; -1 when
// it failed.
qint64 NewLoginMs(quint16 port, const char *user, const char *password)
{
    QElapsedTimer t;
    t.start();
    TDM dm;
    try {
        LogInTestDM(dm, port, QString::fromLatin1(user), QString::fromLatin1(password));
    } catch (const std::exception &e) {
        std::cout << "[ NOTE     ] the new login failed: " << e.what() << std::endl;
        return -1;
    }
    return t.elapsed();
}

void PrintFigure(const std::string &what, const QString &text) { std::cout << "[ FIGURES  ] " << what << ": " << text.toStdString() << std::endl; }

// The machine's load average over 1, 5 and 15 minutes, as /proc/loadavg gives it.
QByteArray LoadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

struct DosFixture : ::testing::Test
{
    void SetUp() override
    {
        // Settings with short deadlines, so that the closing of the idle connections is seen.
        s.WriteIni("[Limits]\nGreetingTimeout=2\nFrameTimeout=3\nClientQueryTimeout=2\n");
        ASSERT_TRUE(s.Start()) << s.Log().toStdString();
        s.Stop();
        // Users of their own for the guessers' target and the large-frame sessions.
        {
            SqlDb db;
            db.Open(s.Db());
            const QByteArray salt(16, 's');
            const QByteArray hash = LoginGate::DeriveKey(QString::fromLatin1(kUserPassword), salt, LoginGate::kIterations);
            for (int i = 0; i <= 20; ++i)
                db.Exec("INSERT INTO Users (Login, FIO, IdRole, PwdSalt, PwdHash, PwdIterations, LastObject) VALUES (?, '', 2, ?, ?, ?, 1)",
                        {i == 0 ? QStringLiteral("guessme") : QStringLiteral("u%1").arg(i), salt, hash, LoginGate::kIterations});
            // Administrators of their own: importers and a user who saves beside them.
            for (int i = 1; i <= 5; ++i)
                db.Exec("INSERT INTO Users (Login, FIO, IdRole, PwdSalt, PwdHash, PwdIterations, LastObject) VALUES (?, '', 1, ?, ?, ?, 1)",
                        {QStringLiteral("a%1").arg(i), salt, hash, LoginGate::kIterations});
        }
        ASSERT_TRUE(s.Start()) << s.Log().toStdString();
        probe = std::make_unique<TDM>();
        LogInTestDM(*probe, s.port);
        baseline = Probe(*probe, 500);
        baselineLoginMs = NewLoginMs(s.port, TestServer::Viewer, TestServer::ViewerPassword);
        PrintFigure("baseline", baseline.Text() + QStringLiteral("; new login %1 ms; server %2 MB").arg(baselineLoginMs).arg(s.RssKb() / 1024));
    }
    // The logged-in session was answered throughout and is still logged in; a new correct login
    // got in; the server did not fail.
    void ExpectResponsive(const Latencies &l, qint64 loginMs)
    {
        EXPECT_GE(loginMs, 0) << "a new correct login";
        EXPECT_FALSE(l.ms.empty());
        EXPECT_EQ(l.failed, 0) << l.Text().toStdString();
        EXPECT_TRUE(probe->SConnection1.Connected());
        EXPECT_EQ(probe->AppServer(QStringLiteral("IamLive")).toInt(), 1);
        EXPECT_EQ(s.proc.state(), QProcess::Running);
        EXPECT_FALSE(s.Log().contains(QStringLiteral("terminate")));
    }

    ServerProcess s;
    std::unique_ptr<TDM> probe;
    Latencies baseline;
    qint64 baselineLoginMs = 0;
};

// A blocking client of its own thread: greets, logs in, then starts a frame it never finishes.
// Counts itself in `ready` once its login has ended, well or not.
void BigFrameSender(quint16 port, int user, std::atomic<bool> &stop, std::atomic<int> &ready, std::atomic<qint64> &sent,
                    std::atomic<int> &dropped)
{
    QTcpSocket sock;
    struct Ready
    {
        std::atomic<int> &n;
        bool counted = false;
        void operator()()
        {
            if (!std::exchange(counted, true))
                ++n;
        }
        ~Ready() { (*this)(); }
    } loggedIn{ready};
    sock.bind(QHostAddress(QStringLiteral("127.0.0.5")), 0);
    sock.connectToHost(QHostAddress::LocalHost, port);
    if (!sock.waitForConnected(5000))
        return;
    FrameDecoder in;
    auto reply = [&]() -> QByteArray {
        QByteArray payload;
        while (in.Next(payload) != FrameDecoder::Result::Frame) {
            if (!sock.waitForReadyRead(10000))
                return {};
            in.Append(sock.readAll());
        }
        return payload;
    };
    sock.write(EncodeFrame(Encode(HelloMsg{QStringLiteral("u%1").arg(user), QString::fromLatin1(kUserPassword), 10})));
    WelcomeMsg w;
    if (!Decode(reply(), w) || w.code != 1)
        return;
    sock.write(EncodeFrame(Encode(CallMsg{1, QStringLiteral("Login"), {"db", "0", "0", 0, 0, false, false, false, 0, 10, 1}})));
    ReturnMsg r;
    if (!Decode(reply(), r) || r.result.toInt() != 1)
        return;
    loggedIn();
    constexpr quint32 size = 63u << 20;
    QByteArray header(4, 0);
    qToBigEndian<quint32>(size, header.data());
    sock.write(header);
    const QByteArray chunk(1 << 20, 'x');
    for (quint32 done = 0; done + chunk.size() < size && !stop; done += chunk.size()) {
        sock.write(chunk);
        while (sock.bytesToWrite() > 0 && sock.state() == QAbstractSocket::ConnectedState && !stop)
            sock.waitForBytesWritten(200);
        if (sock.state() != QAbstractSocket::ConnectedState) {
            ++dropped;
            return;
        }
        sent += chunk.size();
    }
    while (!stop && sock.state() == QAbstractSocket::ConnectedState)
        sock.waitForDisconnected(100);
    if (sock.state() != QAbstractSocket::ConnectedState)
        ++dropped;
}

// Password guessers with sockets of their own, on a thread of their own.
class Guessers : public QObject
{
public:
    Guessers(quint16 port, int count) : fPort(port), fCount(count) {}
    void Start()
    {
        for (int i = 0; i < fCount; ++i)
            Guess(i);
    }
    std::atomic<int> answered{0};
    std::atomic<int> sent{0};

private:
    void Guess(int i)
    {
        auto *sock = new QTcpSocket(this);
        sock->bind(QHostAddress(QStringLiteral("127.0.0.3")), 0);
        connect(sock, &QTcpSocket::connected, sock, [this, sock, i] {
            sock->write(EncodeFrame(Encode(HelloMsg{QStringLiteral("guessme"), QStringLiteral("guess-%1-%2").arg(i).arg(sent++), 10})));
        });
        connect(sock, &QTcpSocket::readyRead, sock, [this, sock] {
            sock->readAll();
            ++answered;
        });
        connect(sock, &QTcpSocket::disconnected, sock, [this, sock, i] {
            sock->deleteLater();
            Guess(i);   // and again
        });
        sock->connectToHost(QHostAddress::LocalHost, fPort);
    }
    quint16 fPort;
    int fCount;
};

// A logged-in client of its own blocking socket (on any thread): calls and reads of rows, each
// answered or failed within the time given.
class RawSession
{
public:
    bool Open(quint16 port, const QString &from, const QString &user, const QString &password)
    {
        fSock.bind(QHostAddress(from), 0);
        fSock.connectToHost(QHostAddress::LocalHost, port);
        if (!fSock.waitForConnected(5000))
            return false;
        fSock.write(EncodeFrame(Encode(HelloMsg{user, password, 10})));
        WelcomeMsg w;
        if (!Decode(Next(10000), w) || w.code != 1)
            return false;
        return Call(QStringLiteral("Login"), {"db", "0", "0", 0, 0, false, false, false, 0, 10, 1}, 10000).result.toInt() == 1;
    }
    struct Answer
    {
        bool fault = true;
        QString text;
        QVariant result;
        qint64 ms = 0;
    };
    Answer Call(const QString &method, const QVariantList &args, int timeoutMs)
    {
        return CallPayload(Encode(CallMsg{++fId, method, args}), timeoutMs);
    }
    // A call's payload as it is (made by hand: a call no client would encode).
    Answer CallPayload(const QByteArray &payload, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        Send(payload);
        Answer a;
        const QByteArray reply = Next(timeoutMs);
        ReturnMsg r;
        FaultMsg f;
        if (Decode(reply, r)) {
            a.fault = false;
            a.result = r.result;
        } else if (Decode(reply, f)) {
            a.text = f.text;
        }
        a.ms = t.elapsed();
        return a;
    }
    // All rows of a provider: the fault's text, or empty.
    Answer Read(const QString &provider, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        fSock.write(EncodeFrame(Encode(GetRecordsMsg{++fId, provider, -1, true})));
        Answer a;
        for (;;) {
            const QByteArray reply = Next(timeoutMs);
            PacketMsg p;
            FaultMsg f;
            if (Decode(reply, p)) {
                if (p.more)
                    continue;
                a.fault = false;
            } else if (Decode(reply, f)) {
                a.text = f.text;
            } else {
                a.text = QStringLiteral("no answer");
            }
            break;
        }
        a.ms = t.elapsed();
        return a;
    }
    bool Connected() const { return fSock.state() == QAbstractSocket::ConnectedState; }
    void Send(const QByteArray &payload)
    {
        fSock.write(EncodeFrame(payload));
        while (fSock.bytesToWrite() > 0 && fSock.state() == QAbstractSocket::ConnectedState)
            fSock.waitForBytesWritten(1000);
    }
    quint32 NextId() { return ++fId; }
    // Leaves at once, whatever is under way.
    void Abort() { fSock.abort(); }
    // Hangs up without waiting for the answers: the server reads what was sent, then the end.
    void HangUp()
    {
        fSock.disconnectFromHost();
        if (fSock.state() != QAbstractSocket::UnconnectedState)
            fSock.waitForDisconnected(5000);
    }

private:
    QByteArray Next(int timeoutMs)
    {
        QByteArray payload;
        QElapsedTimer t;
        t.start();
        while (fIn.Next(payload) != FrameDecoder::Result::Frame) {
            if (t.elapsed() > timeoutMs || !fSock.waitForReadyRead(100)) {
                if (t.elapsed() > timeoutMs || fSock.state() != QAbstractSocket::ConnectedState)
                    return {};
                continue;
            }
            fIn.Append(fSock.readAll());
        }
        return payload;
    }
    QTcpSocket fSock;
    FrameDecoder fIn;
    quint32 fId = 0;
};

// Client queries of one session on a thread of its own, one after the other until stopped;
// the slowest answer and the answers' texts are kept.
struct QueryAttack
{
    QueryAttack(quint16 port, const std::function<QString(int)> &text)
        : thread([this, port, text] {
              RawSession a;
              if (!a.Open(port, QStringLiteral("127.0.0.7"), QStringLiteral("u1"), QString::fromLatin1(kUserPassword)))
                  return;
              for (int i = 0; !stop && i < 1000; ++i) {
                  RawSession::Answer r = a.Call(QStringLiteral("ClientQuery"), {text(i)}, TestWaitMs);
                  if (!r.fault)
                      r = a.Read(QStringLiteral("dspDop"), TestWaitMs);
                  std::lock_guard lock(m);
                  slowest = std::max(slowest, r.ms);
                  ++answers;
                  if (r.fault && (r.text.isEmpty() || r.text == QStringLiteral("no answer")))
                      ++unanswered;
                  else if (r.fault)
                      texts << r.text;
              }
          })
    {
    }
    ~QueryAttack() { Stop(); }
    void Stop()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
    std::atomic<bool> stop{false};
    std::mutex m;
    qint64 slowest = 0;
    int answers = 0;
    int unanswered = 0;   // neither rows nor a fault came
    QStringList texts;
    std::thread thread;
};

} // namespace

TEST_F(DosFixture, ThreeHundredConnectionsThatNeverLogIn)
{
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 300; ++i) {
        auto sock = std::make_unique<QTcpSocket>();
        sock->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i % 3)), 0);
        sock->connectToHost(QHostAddress::LocalHost, s.port);
        idle.push_back(std::move(sock));
    }
    int connected = 0;
    for (auto &sock : idle)
        connected += sock->waitForConnected(3000);
    const Latencies l = Probe(*probe, 1500);
    const qint64 login = NewLoginMs(s.port, TestServer::Viewer, TestServer::ViewerPassword);
    const qint64 rss = s.RssKb();
    // The greeting deadline (2 s here) closes them all.
    int closed = 0;
    // Connections the server has not yet taken from the backlog start their deadline when taken.
    WaitUntil([&] {
        closed = 0;
        for (auto &sock : idle) {
            sock->waitForReadyRead(0);
            closed += sock->state() == QAbstractSocket::UnconnectedState;
        }
        return closed == int(idle.size());
    });
    PrintFigure("300 idle connections", l.Text() + QStringLiteral("; new login %1 ms; server %2 MB; %3 connected, %4 closed by the greeting deadline after %5 ms")
                                                  .arg(login).arg(rss / 1024).arg(connected).arg(closed).arg(t.elapsed()));
    EXPECT_EQ(connected, 300);
    EXPECT_EQ(closed, 300);
    ExpectResponsive(l, login);
}

TEST_F(DosFixture, FiftyParallelPasswordGuessers)
{
    QThread thread;
    Guessers guessers(s.port, 50);
    guessers.moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(&guessers, [&guessers] { guessers.Start(); }, Qt::QueuedConnection);
    qint64 login = -1;
    bool tried = false;
    QElapsedTimer t;
    t.start();
    // At least four seconds, and until the five unthrottled guesses have been answered.
    Latencies l;
    Probe(*probe, l, [&] { return (t.elapsed() >= 4000 && guessers.answered >= 5) || t.elapsed() > TestWaitMs; }, [&] {
        if (!tried && guessers.answered >= 5) {   // the guessers are throttled by now
            tried = true;
            login = NewLoginMs(s.port, TestServer::Viewer, TestServer::ViewerPassword);
        }
    });
    const int answered = guessers.answered;
    QMetaObject::invokeMethod(&guessers, [&guessers] {
        for (QTcpSocket *sock : guessers.findChildren<QTcpSocket *>()) {
            sock->disconnect();
            sock->abort();
        }
    }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    const QString log = s.Log();
    PrintFigure("50 password guessers", l.Text() + QStringLiteral("; new login %1 ms; %2 guesses answered in %3 ms (%4 per second); %5 refusals logged")
                                                  .arg(login).arg(answered).arg(t.elapsed()).arg(answered * 1000.0 / t.elapsed(), 0, 'f', 1)
                                                  .arg(log.count(QStringLiteral("login refused: user guessme from 127.0.0.3"))));
    // Unthrottled, 50 guessers get about 25 answers a second per hashing thread; after 5 failures
    // the name and the address get one attempt per 1, 2, 4... seconds (a slower machine answers
    // fewer).
    EXPECT_LE(answered, 12);
    EXPECT_GE(answered, 5);
    EXPECT_FALSE(log.contains(QStringLiteral("guess-"))) << "passwords never reach the log";
    ExpectResponsive(l, login);
}

TEST_F(DosFixture, TwentySessionsWithUnfinishedLargeFrames)
{
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    std::atomic<qint64> sent{0};
    std::atomic<int> dropped{0};
    std::vector<std::thread> senders;
    for (int i = 1; i <= 20; ++i)
        senders.emplace_back(BigFrameSender, s.port, i, std::ref(stop), std::ref(ready), std::ref(sent), std::ref(dropped));
    qint64 peakKb = 0;
    const auto peak = [&] { peakKb = std::max(peakKb, s.RssKb()); };
    // The senders' own logins queue for the password hash like any other: the new login is
    // timed once they have all logged in and their frames are under way.
    Latencies l;
    QElapsedTimer t;
    t.start();
    Probe(*probe, l, [&] { return ready == 20 || t.elapsed() > TestWaitMs; }, peak);
    EXPECT_EQ(ready.load(), 20) << "the senders' logins did not end";
    const qint64 login = NewLoginMs(s.port, TestServer::Viewer, TestServer::ViewerPassword);
    t.restart();
    Probe(*probe, l, [&] { return t.elapsed() >= 3500; }, peak);
    // A slow machine sends less in that time: the senders go on until the limits have closed
    // their sessions (bounded).
    PollUntil([&] {
        peak();
        return dropped >= 15;
    });
    stop = true;
    for (std::thread &th : senders)
        th.join();
    PrintFigure("20 unfinished 63 MB frames", l.Text() + QStringLiteral("; new login %1 ms; server peak %2 MB (baseline above); %3 MB sent, %4 sessions closed by the buffer limits")
                                                        .arg(login).arg(peakKb / 1024).arg(sent / (1 << 20)).arg(dropped.load()));
    // 192 MB of unhandled data in total by default, with the copies of reading.
    EXPECT_LT(peakKb, 600 * 1024);
    EXPECT_GE(dropped.load(), 15);
    ExpectResponsive(l, login);
}

// Client queries that would work long, build huge values or huge texts: each is stopped at its
// deadline (2 s here) or refused, and answered, and the other sessions go on.
TEST_F(DosFixture, ClientQueriesThatWouldStallTheServer)
{
    const qint64 startKb = s.RssKb();
    struct Attack
    {
        const char *what;
        std::function<QString(int)> text;
    };
    const QString nested = [] {
        QString q = QStringLiteral("'xxxxxxxxxx'");
        for (int i = 0; i < 8; ++i)
            q = QStringLiteral("REPLACE(%1, 'x', 'xxxxxxxxxx')").arg(q);
        return QStringLiteral("SELECT LEN(%1) AS N").arg(q);
    }();
    const QString chain = [] {
        QString q = QStringLiteral("DECLARE @v0 NVARCHAR(MAX) = 'abcdefghij'\n");
        for (int i = 1; i <= 20; ++i)
            q += QStringLiteral("DECLARE @v%1 NVARCHAR(MAX) = @v%2 + @v%2\n").arg(i).arg(i - 1);
        return q + QStringLiteral("SELECT LEN(@v20) AS N");
    }();
    const Attack attacks[] = {
        {"a five-way cartesian join",
         [](int) { return QStringLiteral("SELECT COUNT(*) AS N FROM Schem_1 a, Schem_1 b, Schem_1 c, Schem_1 d, Schem_1 e"); }},
        {"nested REPLACE", [&](int) { return nested; }},
        {"a chain of variables each twice the last", [&](int) { return chain; }},
        {"long LIKE patterns, each new",
         [](int i) {
             return QStringLiteral("SELECT COUNT(*) AS N FROM Schem_1 WHERE Cod LIKE '%1%2'")
                 .arg(QString(7990, QLatin1Char('%')), QString::number(i));
         }},
    };
    for (const Attack &a : attacks) {
        SCOPED_TRACE(a.what);
        QueryAttack attack(s.port, a.text);
        const Latencies l = Probe(*probe, 4000);
        const qint64 login = NewLoginMs(s.port, TestServer::Viewer, TestServer::ViewerPassword);
        attack.Stop();
        // The memory of the attack is given back.
        PollUntil([&] { return s.RssKb() - startKb < 50 * 1024; });
        const qint64 afterKb = s.RssKb();
        PrintFigure(a.what, l.Text() + QStringLiteral("; new login %1 ms; %2 answers, slowest %3 ms; server %4 MB after (%5 MB at start); %6")
                                      .arg(login).arg(attack.answers).arg(attack.slowest).arg(afterKb / 1024).arg(startKb / 1024)
                                      .arg(attack.texts.isEmpty() ? QString() : attack.texts.first()));
        EXPECT_GT(attack.answers, 0);
        EXPECT_EQ(attack.unanswered, 0) << "a query was neither stopped nor refused";
        EXPECT_LT(afterKb - startKb, 50 * 1024) << "memory kept after the attack";
        ExpectResponsive(l, login);
    }
}

// A thousand connections from eight addresses that never greet: a new login still finds its
// place at once.
TEST_F(DosFixture, AThousandConnectionsThatNeverGreet)
{
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 1000; ++i) {
        auto sock = std::make_unique<QTcpSocket>();
        sock->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(1 + i % 8)), 0);
        sock->connectToHost(QHostAddress::LocalHost, s.port);
        idle.push_back(std::move(sock));
    }
    for (auto &sock : idle)
        sock->waitForConnected(3000);
    const Latencies l = Probe(*probe, 1000);
    const qint64 login = NewLoginMs(s.port, TestServer::Viewer, TestServer::ViewerPassword);
    PrintFigure("1000 connections without a greeting", l.Text() + QStringLiteral("; new login %1 ms; server %2 MB").arg(login).arg(s.RssKb() / 1024));
    ExpectResponsive(l, login);
    idle.clear();
}

// Three sessions send whole 63 MiB frames of junk: read a piece at a time, refused, dropped.
TEST_F(DosFixture, ThreeSessionsSendingHugeJunkFrames)
{
    const qint64 startKb = s.RssKb();
    std::atomic<int> done{0};
    std::vector<std::thread> senders;
    for (int i = 1; i <= 3; ++i)
        senders.emplace_back([this, i, &done] {
            QTcpSocket sock;
            sock.bind(QHostAddress(QStringLiteral("127.0.0.6")), 0);
            sock.connectToHost(QHostAddress::LocalHost, s.port);
            if (sock.waitForConnected(5000)) {
                // Greeted, so that frames of any size are taken.
                sock.write(EncodeFrame(Encode(HelloMsg{QStringLiteral("u1%1").arg(i), QString::fromLatin1(kUserPassword), 10})));
                sock.waitForReadyRead(5000);
                QByteArray junk(63 << 20, 'j');
                junk[0] = char(MsgType::Call);
                sock.write(EncodeFrame(junk));
                while (sock.bytesToWrite() > 0 && sock.state() == QAbstractSocket::ConnectedState)
                    sock.waitForBytesWritten(200);
                if (sock.state() != QAbstractSocket::UnconnectedState)
                    sock.waitForDisconnected(10000);
            }
            ++done;
        });
    Latencies l;
    QElapsedTimer t;
    t.start();
    Probe(*probe, l, [&] { return done == 3 || t.elapsed() > TestWaitMs; });
    const qint64 login = NewLoginMs(s.port, TestServer::Viewer, TestServer::ViewerPassword);
    for (std::thread &th : senders)
        th.join();
    // The memory of the frames is given back.
    PollUntil([&] { return s.RssKb() - startKb < 50 * 1024; });
    const qint64 afterKb = s.RssKb();
    PrintFigure("three 63 MiB junk frames", l.Text() + QStringLiteral("; new login %1 ms; server %2 MB after (%3 MB at start)")
                                                      .arg(login).arg(afterKb / 1024).arg(startKb / 1024));
    EXPECT_LT(afterKb - startKb, 50 * 1024);
    ExpectResponsive(l, login);
}

namespace {

// The server's resident size once what an attack took has gone back: waits (up to 10 s) until it
// is within 50 MB of `startKb`, and gives the last reading.
qint64 SettledRssKb(ServerProcess &s, qint64 startKb)
{
    QElapsedTimer t;
    t.start();
    qint64 kb = s.RssKb();
    while (kb - startKb >= 50 * 1024 && t.elapsed() < 10000) {
        QThread::msleep(100);
        kb = s.RssKb();
    }
    return kb;
}

// A call of IamLive with that many null arguments, as a payload made by hand.
QByteArray NullArguments(quint32 id, qint32 count)
{
    QByteArray p = Encode(CallMsg{id, QStringLiteral("IamLive"), {}});
    p.chop(4);
    QByteArray n(4, 0);
    qToBigEndian<qint32>(count, n.data());
    return p + n + QByteArray(count, char(0));
}

bool RussianText(const QString &text)
{
    static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
    return text.contains(cyrillic);
}

} // namespace

// Requests that would kill the server or take gigabytes: a query nested 17 KB deep, a query of 30
// million characters, an element query (of a label's or a report's: Labels mode 6) whose #Id#
// would expand to hundreds of MB, IamLive with 50 million arguments. Each is refused in Russian, the server stays up, the others' calls go on (their late
// answers are counted and reported) and the memory comes back to within 50 MB.
TEST_F(DosFixture, RequestsThatWouldKillTheServerOrTakeGigabytes)
{
    QStringList ids;
    for (int i = 1; i <= 100000; ++i)
        ids << QString::number(1000000 + i);
    struct Attack
    {
        const char *what;
        std::function<QByteArray(quint32 id)> payload;
        const char *refusal;
    };
    const Attack attacks[] = {
        {"17 KB of nested ~",
         [](quint32 id) { return Encode(CallMsg{id, QStringLiteral("ClientQuery"), {QStringLiteral("SELECT %1 1 AS N").arg(QString(17000, QLatin1Char('~')))}}); },
         "вложен"},
        {"17 KB of nested NOT",
         [](quint32 id) {
             return Encode(CallMsg{id, QStringLiteral("ClientQuery"), {QStringLiteral("SELECT Id FROM Schem_1 WHERE ") + QStringLiteral("NOT ").repeated(4250) + QStringLiteral("1=1")}});
         },
         "вложен"},
        {"17 KB of nested NOT in a report's element query (Labels mode 6)",
         [](quint32 id) {
             const QString q = QStringLiteral("SELECT Schem.Id FROM Schem_1 Schem WHERE ") + QStringLiteral("NOT ").repeated(4250) + QStringLiteral("#Id#");
             return Encode(CallMsg{id, QStringLiteral("Labels"), {0, QString::fromUtf8(QJsonDocument(QJsonObject{{"Ids", "1"}, {"Query", q}}).toJson()), 6}});
         },
         "вложен"},
        {"17 KB of nested unary minus",
         [](quint32 id) { return Encode(CallMsg{id, QStringLiteral("ClientQuery"), {QStringLiteral("SELECT %1 1 AS N").arg(QStringLiteral("- ").repeated(8500))}}); },
         "вложен"},
        {"a query of 30 million characters",
         [](quint32 id) {
             return Encode(CallMsg{id, QStringLiteral("ClientQuery"), {QStringLiteral("SELECT 1 AS N WHERE 1 IN (") + QStringLiteral("1,").repeated(15'000'000) + QStringLiteral("1)")}});
         },
         "слишком велик"},
        {"a 0.8 MB element query whose #Id# would expand to 480 MB",
         [&ids](quint32 id) {
             const QString q = QStringLiteral("SELECT Schem.Id FROM Schem_1 Schem WHERE ") + QStringLiteral("#Id# OR ").repeated(600) + QStringLiteral("#Id#");
             const QJsonObject request{{"Ids", ids.join(QLatin1Char(','))}, {"Query", q}};
             return Encode(CallMsg{id, QStringLiteral("Labels"), {0, QString::fromUtf8(QJsonDocument(request).toJson()), 6}});
         },
         "после подстановки"},
        {"IamLive with 50 million null arguments", [](quint32 id) { return NullArguments(id, 50'000'000); }, "отклонён"},
    };
    for (const Attack &a : attacks) {
        SCOPED_TRACE(a.what);
        const qint64 startKb = s.RssKb();
        qint64 peakKb = startKb;
        std::atomic<bool> done{false};
        RawSession::Answer answer;
        bool opened = false;
        std::thread attacker([&] {
            RawSession r;
            opened = r.Open(s.port, QStringLiteral("127.0.0.7"), QStringLiteral("u1"), QString::fromLatin1(kUserPassword));
            if (opened) {
                answer = r.CallPayload(a.payload(r.NextId()), 60000);
                // The same session goes on.
                if (r.Call(QStringLiteral("IamLive"), {}, 10000).result.toInt() != 1)
                    answer.text += QStringLiteral(" (the session did not go on)");
            }
            done = true;
        });
        Latencies l;
        Probe(*probe, l, [&] { return done.load(); }, [&] { peakKb = std::max(peakKb, s.RssKb()); });
        attacker.join();
        const qint64 login = NewLoginMs(s.port, TestServer::Viewer, TestServer::ViewerPassword);
        const qint64 afterKb = SettledRssKb(s, startKb);
        PrintFigure(a.what, l.Text() + QStringLiteral("; new login %1 ms; answered in %2 ms: \"%3\"; server %4 MB before, peak %5 MB, %6 MB after; load %7")
                                      .arg(login).arg(answer.ms).arg(answer.text.left(120)).arg(startKb / 1024).arg(peakKb / 1024).arg(afterKb / 1024)
                                      .arg(QString::fromLatin1(LoadAverage())));
        ASSERT_TRUE(opened);
        EXPECT_EQ(s.proc.state(), QProcess::Running) << "the server died";
        EXPECT_TRUE(answer.fault);
        EXPECT_TRUE(RussianText(answer.text)) << answer.text.toStdString();
        EXPECT_TRUE(answer.text.contains(QString::fromUtf8(a.refusal))) << answer.text.toStdString();
        EXPECT_FALSE(answer.text.contains(QStringLiteral("did not go on")));
        EXPECT_LT(afterKb - startKb, 50 * 1024) << "memory kept after the attack";
        EXPECT_FALSE(l.ms.empty()) << "no call of another user was answered meanwhile";
    }
    EXPECT_FALSE(s.Log().contains(QStringLiteral("terminate")));
}

// A user who reconnects 40 times, each time leaving a heavy call under way: the calls of a
// connection that is gone are cancelled (running or still waiting for a worker) and their memory
// goes back; the others' calls go on.
TEST_F(DosFixture, ReconnectsLeavingHeavyCallsUnderWay)
{
    const qint64 startKb = s.RssKb();
    qint64 peakKb = startKb;
    std::atomic<bool> done{false};
    std::atomic<int> left{0};
    std::thread attacker([&] {
        for (int i = 0; i < 40; ++i) {
            RawSession r;
            if (!r.Open(s.port, QStringLiteral("127.0.0.7"), QStringLiteral("u2"), QString::fromLatin1(kUserPassword)))
                continue;
            // Positioned at once; its rows would take until the deadline.
            r.Call(QStringLiteral("ClientQuery"), {QStringLiteral("SELECT COUNT(*) AS N FROM Schem_1 a, Schem_1 b, Schem_1 c, Schem_1 d, Schem_1 e "
                                                                  "WHERE a.Cod + b.Cod + c.Cod LIKE '%zz%'")}, 10000);
            r.Send(Encode(GetRecordsMsg{r.NextId(), QStringLiteral("dspDop"), -1, true}));
            QThread::msleep(20);
            // A hang-up, not a reset: a reset may throw away the request before the server reads it.
            r.HangUp();
            ++left;
        }
        done = true;
    });
    Latencies l;
    Probe(*probe, l, [&] { return done.load(); }, [&] { peakKb = std::max(peakKb, s.RssKb()); });
    attacker.join();
    // Every session that left has ended its work by the time its closing is seen.
    QElapsedTimer t;
    t.start();
    int cancelled = 0;
    while (t.elapsed() < 60000) {
        cancelled = int(s.Log().count(QStringLiteral("the work of a closed connection cancelled")));
        if (cancelled >= left)
            break;
        QThread::msleep(50);
    }
    const Latencies after = Probe(*probe, 500);
    const qint64 login = NewLoginMs(s.port, TestServer::Viewer, TestServer::ViewerPassword);
    const qint64 afterKb = SettledRssKb(s, startKb);
    PrintFigure("40 reconnects leaving a heavy call", l.Text() + QStringLiteral("; then %1; new login %2 ms; %3 sessions left, %4 calls cancelled; server %5 MB before, peak %6 MB, %7 MB after; load %8")
                                                          .arg(after.Text()).arg(login).arg(left.load()).arg(cancelled).arg(startKb / 1024)
                                                          .arg(peakKb / 1024).arg(afterKb / 1024).arg(QString::fromLatin1(LoadAverage())));
    EXPECT_EQ(s.proc.state(), QProcess::Running);
    EXPECT_EQ(left.load(), 40);
    EXPECT_EQ(cancelled, left.load()) << "a call of a connection that is gone was not cancelled\n" << s.Log().right(6000).toStdString();
    EXPECT_FALSE(s.Log().contains(QStringLiteral("did not stop at its deadline")));
    EXPECT_LT(afterKb - startKb, 50 * 1024) << "memory kept after the attack";
    EXPECT_FALSE(l.ms.empty());
}

// Four administrators import into 10,000 elements each at once while another saves one element
// again and again: the imports commit in batches and take turns with the saves, so the saves are
// done while the imports are still under way, none fails, and the late ones are counted.
TEST_F(DosFixture, LongImportsBesideAnotherUsersSaves)
{
    {
        SqlDb db;
        db.Open(s.Db());
        db.Begin();
        for (int i = 1; i <= 10000; ++i)
            db.Exec("INSERT INTO Schem (IdObject, Id, Tip, Cod) VALUES (1, ?, 3, ?)", {100000 + i, QStringLiteral("ТК-%1").arg(i)});
        db.Commit();
    }
    const qint64 startKb = s.RssKb();
    std::atomic<int> importsLeft{4}, importsSent{0};
    std::mutex m;
    QStringList importOutcomes;
    std::vector<std::thread> importers;
    for (int i = 1; i <= 4; ++i)
        importers.emplace_back([&, i] {
            RawSession r;
            QString outcome = QStringLiteral("no login");
            const bool in = r.Open(s.port, QStringLiteral("127.0.0.8"), QStringLiteral("a%1").arg(i), QString::fromLatin1(kUserPassword));
            ++importsSent;
            if (in) {
                const RawSession::Answer a = r.Call(QStringLiteral("ClientQuery"),
                                                    {QStringLiteral("UPDATE Schem_1 SET Cod = 'импорт %1' WHERE Id > 100000").arg(i)}, 60000);
                outcome = a.fault ? a.text : QStringLiteral("%1 rows in %2 ms").arg(a.result.toInt()).arg(a.ms);
            }
            --importsLeft;
            std::lock_guard lock(m);
            importOutcomes << outcome;
        });
    RawSession saver;
    ASSERT_TRUE(saver.Open(s.port, QStringLiteral("127.0.0.9"), QStringLiteral("a5"), QString::fromLatin1(kUserPassword)));
    // The saves begin once the imports are on their way.
    QElapsedTimer t;
    t.start();
    while (importsSent < 4 && t.elapsed() < 30000)
        QThread::msleep(1);
    QThread::msleep(20);
    Latencies saves;
    int savesDuringImports = 0, failed = 0;
    QStringList faults;
    for (int n = 0; importsLeft > 0 || n < 5; ++n) {
        const RawSession::Answer a = saver.Call(QStringLiteral("ClientQuery"), {QStringLiteral("UPDATE Schem_1 SET Cod = 'сохранено %1' WHERE Id = 100001").arg(n)}, 30000);
        saves.ms.push_back(double(a.ms));
        if (a.fault) {
            ++failed;
            faults << a.text;
        } else if (importsLeft > 0) {
            ++savesDuringImports;
        }
    }
    for (std::thread &th : importers)
        th.join();
    const qint64 afterKb = SettledRssKb(s, startKb);
    PrintFigure("4 imports of 10,000 rows beside another user's saves",
                QStringLiteral("saves: p50 %1 ms, p99 %2 ms, max %3 ms over %4 saves, %5 later than 100 ms, %6 done while the imports ran, %7 failed; imports: %8; server %9 MB before, %10 MB after; load %11")
                    .arg(saves.Quantile(0.5), 0, 'f', 1).arg(saves.Quantile(0.99), 0, 'f', 1).arg(saves.Quantile(1.0), 0, 'f', 1).arg(saves.ms.size())
                    .arg(saves.Late()).arg(savesDuringImports).arg(failed).arg(importOutcomes.join(QStringLiteral("; "))).arg(startKb / 1024)
                    .arg(afterKb / 1024).arg(QString::fromLatin1(LoadAverage())));
    EXPECT_EQ(failed, 0) << faults.join(QStringLiteral("; ")).toStdString();
    // Without batches a save could slip in only between two imports (three times at most).
    EXPECT_GT(savesDuringImports, 4) << "the saves waited for whole imports";
    for (const QString &o : importOutcomes)
        EXPECT_TRUE(o.endsWith(QStringLiteral(" ms")) || RussianText(o)) << o.toStdString();
    EXPECT_LT(afterKb - startKb, 50 * 1024);
}
