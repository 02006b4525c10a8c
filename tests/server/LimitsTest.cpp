// The connection limits of the stand-in server: deadlines, silent sessions, connection counts
// and buffered bytes. Going past one closes that connection only.
#include "ServerTestKit.h"
#include "WaitUntil.h"
#include "platform/protocol/Frame.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>
#include <mutex>
#include <gtest/gtest.h>

namespace {

// A raw connection from a loopback address of its own.
std::unique_ptr<QTcpSocket> Raw(quint16 port, const char *from = "127.0.0.1")
{
    auto s = std::make_unique<QTcpSocket>();
    s->bind(QHostAddress(QString::fromLatin1(from)), 0);
    s->connectToHost(QHostAddress::LocalHost, port);
    s->waitForConnected(3000);
    return s;
}

// Waits until the server has closed the socket, at most ms: whether it did.
bool ClosedWithin(QTcpSocket &s, int ms = TestWaitMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (s.state() == QAbstractSocket::UnconnectedState)
            return true;
        s.waitForReadyRead(20);
        s.readAll();
    }
    return s.state() == QAbstractSocket::UnconnectedState;
}

// The server's lines of closed connections ("connection from ... closed: why"), from any thread.
struct ClosedLines
{
    ClosedLines() { fPrevious = qInstallMessageHandler(&ClosedLines::Handler); }
    ~ClosedLines() { qInstallMessageHandler(fPrevious); }
    static QStringList Taken()
    {
        std::lock_guard lock(Mutex());
        return std::exchange(Lines(), {});
    }

private:
    static void Handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (text.contains(QStringLiteral(" closed: "))) {
            std::lock_guard lock(Mutex());
            Lines() << text.mid(text.indexOf(QStringLiteral(" closed: ")) + 9);
        }
        if (fPrevious)
            fPrevious(type, context, text);
    }
    static std::mutex &Mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList &Lines()
    {
        static QStringList l;
        return l;
    }
    static inline QtMessageHandler fPrevious = nullptr;
};

QByteArray Hello(const char *user, const char *password)
{
    return vlproto::EncodeFrame(vlproto::Encode(vlproto::HelloMsg{QString::fromLatin1(user), QString::fromLatin1(password), 10}));
}

int Sessions(TestServer &srv)
{
    int n = 0;
    srv.Run([&](ServerEngine &e) {
        for (ServerSession *s : e.Sessions())
            n += !s->Closing();
    });
    return n;
}

} // namespace

TEST(ServerLimits, DeadlinesCloseOnlyTheLateConnection)
{
    ClosedLines closed;
    TestServer srv([](ServerConfig &c) {
        c.greetingTimeoutMs = 400;
        c.frameTimeoutMs = 400;
    });
    auto good = Admin(srv);
    struct Case { const char *what; QByteArray send; const char *why; };
    // The greeting's deadline comes first while there is no greeting.
    const Case cases[] = {
        {"no greeting", {}, "no greeting in time"},
        {"half a frame header", QByteArray("\x00\x00", 2), "no greeting in time"},
        {"a frame that never ends", QByteArray("\x00\x00\x01\x00" "abc", 7), "no greeting in time"},
        {"a greeting but no Login", Hello(TestServer::Viewer, TestServer::ViewerPassword), "no login in time"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ClosedLines::Taken();
        auto s = Raw(srv.Port());
        s->write(c.send);
        s->flush();
        EXPECT_TRUE(ClosedWithin(*s)) << "still open";
        // Closed by its deadline, and by nothing else.
        EXPECT_EQ(ClosedLines::Taken(), QStringList{QString::fromLatin1(c.why)});
    }
    EXPECT_EQ(good->Call(QStringLiteral("IamLive"), {}).result.toInt(), 1);
}

TEST(ServerLimits, SilentSessionExpiresAndItsUserMayLogInAgain)
{
    ClosedLines closed;
    TestServer srv([](ServerConfig &c) { c.pingInterval = 1000; });
    auto silent = Viewer(srv);
    auto talking = Admin(srv);
    ClosedLines::Taken();
    // One session keeps calling within the interval, the other says nothing.
    EXPECT_TRUE(WaitUntil([&] {
        const TestSession::Outcome o = talking->Call(QStringLiteral("IamLive"), {});
        EXPECT_EQ(o.result.toInt(), 1) << o.text.toStdString();
        return !silent->dm.SConnection1.Connected();
    }));
    // Closed for its silence (the server's own clock counts the intervals), and only it.
    EXPECT_EQ(ClosedLines::Taken(), QStringList{QStringLiteral("silent for three keep-alive intervals")});
    EXPECT_TRUE(talking->dm.SConnection1.Connected());
    // Its user no longer counts as connected.
    auto again = Viewer(srv);
    EXPECT_EQ(again->Call(QStringLiteral("IamLive"), {}).result.toInt(), 1);
}

// Connections not yet logged in have a budget of their own: a new one takes the place of the
// oldest that has not greeted (of its address, else of the busiest address). Logged-in
// sessions are counted apart, and a login finds a place while there are fewer of them than
// allowed.
TEST(ServerLimits, ConnectionCountsPerAddressAndInTotal)
{
    TestServer srv([](ServerConfig &c) {
        c.maxGreetingsPerAddress = 3;
        c.maxGreetings = 5;
        c.maxConnections = 2;
    });
    std::vector<std::unique_ptr<QTcpSocket>> held;
    // One after the other: the server has taken each before the next comes.
    for (int i = 0; i < 3; ++i) {
        held.push_back(Raw(srv.Port(), "127.0.0.2"));
        ASSERT_TRUE(WaitUntil([&] { return Sessions(srv) == i + 1; }));
    }
    auto fourth = Raw(srv.Port(), "127.0.0.2");
    EXPECT_TRUE(ClosedWithin(*held[0])) << "the oldest silent connection of the address gives way";
    EXPECT_FALSE(ClosedWithin(*fourth, 300)) << "the new one stays";
    held.push_back(Raw(srv.Port(), "127.0.0.3"));
    held.push_back(Raw(srv.Port(), "127.0.0.3"));
    // The budget is full: a login still gets in, in place of the busiest address's oldest.
    auto admin = Admin(srv);
    EXPECT_TRUE(ClosedWithin(*held[1]));
    EXPECT_EQ(admin->Call(QStringLiteral("IamLive"), {}).result.toInt(), 1);
    EXPECT_EQ(Sessions(srv), 5) << "four waiting connections and the administrator's";
    // Logged-in sessions: two here; the third login is refused with a Russian text.
    auto viewer = Viewer(srv);
    TDM third;
    EXPECT_THROW(LogInTestDM(third, srv.Port(), QString::fromLatin1(TestServer::Second), QString::fromLatin1(TestServer::SecondPassword)),
                 std::exception);
    const int before = Sessions(srv);
    viewer.reset();
    ASSERT_TRUE(WaitUntil([&] { return Sessions(srv) == before - 1; })) << "the server saw the viewer leave";
    EXPECT_NO_THROW(Viewer(srv));
    EXPECT_EQ(admin->Call(QStringLiteral("IamLive"), {}).result.toInt(), 1);
}

TEST(ServerLimits, BufferedBytesPerSessionAndInTotal)
{
    TestServer srv([](ServerConfig &c) {
        c.maxSessionBuffer = 3 << 20;
        c.maxTotalBuffer = 5 << 20;
    });
    auto good = Admin(srv);
    // Greeted sessions that start a large frame and keep sending it.
    std::vector<std::unique_ptr<QTcpSocket>> senders;
    for (int i = 0; i < 3; ++i) {
        auto s = Raw(srv.Port());
        s->write(Hello(TestServer::Viewer, TestServer::ViewerPassword));
        ASSERT_TRUE(s->waitForReadyRead(5000));
        s->readAll();
        senders.push_back(std::move(s));
    }
    QByteArray header(4, 0);
    qToBigEndian<quint32>(32u << 20, header.data());
    // One session past its own limit; then two whose sum passes the total.
    senders[0]->write(header + QByteArray(4 << 20, 'x'));
    EXPECT_TRUE(ClosedWithin(*senders[0])) << "a session over its own limit";
    senders[1]->write(header + QByteArray(2500 << 10, 'x'));
    senders[1]->flush();
    senders[1]->waitForBytesWritten(3000);
    EXPECT_FALSE(ClosedWithin(*senders[1], 300)) << "within both limits";
    senders[2]->write(header + QByteArray(2800 << 10, 'x'));
    EXPECT_TRUE(ClosedWithin(*senders[2])) << "the session that passes the total";
    EXPECT_EQ(senders[1]->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(good->Call(QStringLiteral("IamLive"), {}).result.toInt(), 1);
    qint64 buffered = 0;
    srv.Run([&](ServerEngine &e) { buffered = e.Buffered(); });
    EXPECT_LE(buffered, 5 << 20);
    // The total all but full: a small call of another session is answered, and the session
    // holding most gives way.
    auto last = Raw(srv.Port());
    last->write(Hello(TestServer::Viewer, TestServer::ViewerPassword));
    ASSERT_TRUE(last->waitForReadyRead(5000));
    last->readAll();
    const auto settled = [&](qint64 atLeast) {
        return WaitUntil([&] {
            srv.Run([&](ServerEngine &e) { buffered = e.Buffered(); });
            return buffered >= atLeast;
        });
    };
    const qint64 first = (5 << 20) - buffered - (64 << 10);
    last->write(header + QByteArray(first, 'x'));
    ASSERT_TRUE(settled(buffered + first));
    last->write(QByteArray((5 << 20) - buffered - 8, 'x'));
    ASSERT_TRUE(settled((5 << 20) - 8));
    EXPECT_EQ(good->Call(QStringLiteral("IamLive"), {}).result.toInt(), 1);
    EXPECT_TRUE(ClosedWithin(*last)) << "the largest holder";
    EXPECT_EQ(senders[1]->state(), QAbstractSocket::ConnectedState);
}

// A database error on any path is a refusal or a Fault in Russian; the server goes on.
TEST(ServerLimits, DatabaseErrorsOnEveryPathAreAnsweredNotFatal)
{
    TestServer srv;
    auto admin = Admin(srv);
    int id = 1;
    admin->dm.AppServer(QStringLiteral("EditUser"), {VarRef(id), 0, QString(), 0});
    TClientDataSet &ds = admin->dm.cdsPotrSystem;
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Params")).SetAsString(QStringLiteral("{}"));
    ds.Post();
    srv.Run([](ServerEngine &e) { e.Db().Exec("ALTER TABLE Users RENAME TO UsersGone"); });

    // The greeting's password cannot be checked: refused, with a Russian text.
    TDM other;
    EXPECT_THROW(LogInTestDM(other, srv.Port(), QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)),
                 std::exception);
    EXPECT_EQ(other.SConnection1.AuthCode(), -1);
    // A method, a packet and a delta.
    const TestSession::Outcome call = admin->Call(QStringLiteral("CaptionDeviders"), {0, "", "", "", ""});
    EXPECT_TRUE(call.fault);
    EXPECT_FALSE(call.text.contains(QStringLiteral("no such table"))) << call.text.toStdString();
    admin->dm.cdsDop.Close();
    ASSERT_FALSE(admin->Call(QStringLiteral("GetUserParams"), {0}).fault);
    try {
        admin->dm.SConnection1.GetRecords(QStringLiteral("dspPotrSystem"), -1, true);
        ADD_FAILURE() << "rows of a missing table";
    } catch (const EServerError &e) {
        EXPECT_FALSE(e.Text().contains(QStringLiteral("no such table"))) << e.Text().toStdString();
    }
    QStringList errors;
    auto saved = std::exchange(TClientDataSet::ApplyErrorReporter, [&](const TClientDataSet &, int, const QStringList &e) { errors = e; });
    EXPECT_EQ(ds.ApplyUpdates(-1), 1);
    TClientDataSet::ApplyErrorReporter = std::move(saved);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors[0].contains(QStringLiteral("no such"))) << errors[0].toStdString();
    EXPECT_EQ(admin->Call(QStringLiteral("IamLive"), {}).result.toInt(), 1);

    srv.Run([](ServerEngine &e) { e.Db().Exec("ALTER TABLE UsersGone RENAME TO Users"); });
    EXPECT_NO_THROW(Viewer(srv));
}
