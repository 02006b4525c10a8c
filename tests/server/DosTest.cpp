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
    QString Text() const
    {
        return QStringLiteral("IamLive p50 %1 ms, p99 %2 ms, max %3 ms over %4 calls")
            .arg(Quantile(0.5), 0, 'f', 1).arg(Quantile(0.99), 0, 'f', 1).arg(Quantile(1.0), 0, 'f', 1).arg(ms.size());
    }
};

// Calls IamLive every 10 ms until told to stop; between the calls runs the caller's step. The
// figures go into the latencies given; an answer other than 1 counts as failed.
void Probe(TDM &dm, Latencies &l, const std::function<bool()> &until, const std::function<void()> &step = {})
{
    while (!until()) {
        QElapsedTimer t;
        t.start();
        l.failed += dm.AppServer(QStringLiteral("IamLive")).toInt() != 1;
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
                db.Exec("INSERT INTO Users (Login, FIO, IdRole, PwdSalt, PwdHash, PwdIterations) VALUES (?, '', 2, ?, ?, ?)",
                        {i == 0 ? QStringLiteral("guessme") : QStringLiteral("u%1").arg(i), salt, hash, LoginGate::kIterations});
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
        QElapsedTimer t;
        t.start();
        fSock.write(EncodeFrame(Encode(CallMsg{++fId, method, args})));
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
