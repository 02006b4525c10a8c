// The connection limits of the stand-in server: deadlines, silent sessions, connection counts
// and buffered bytes. Going past one closes that connection only.
#include "ServerTestKit.h"
#include "platform/protocol/Frame.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>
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

// Waits until the server has closed the socket; the time it took in ms (from the start of the
// timer given, or of the wait), or -1.
qint64 ClosedWithin(QTcpSocket &s, int ms, QElapsedTimer t = {})
{
    if (!t.isValid())
        t.start();
    while (t.elapsed() < ms) {
        if (s.state() == QAbstractSocket::UnconnectedState)
            return t.elapsed();
        s.waitForReadyRead(20);
        s.readAll();
    }
    return s.state() == QAbstractSocket::UnconnectedState ? t.elapsed() : -1;
}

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
    TestServer srv([](ServerConfig &c) {
        c.greetingTimeoutMs = 400;
        c.frameTimeoutMs = 400;
    });
    auto good = Admin(srv);
    struct Case { const char *what; QByteArray send; };
    const Case cases[] = {
        {"no greeting", {}},
        {"half a frame header", QByteArray("\x00\x00", 2)},
        {"a frame that never ends", QByteArray("\x00\x00\x01\x00" "abc", 7)},
        {"a greeting but no Login", Hello(TestServer::Viewer, TestServer::ViewerPassword)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Timed from before connecting: the server's deadline cannot start earlier.
        QElapsedTimer since;
        since.start();
        auto s = Raw(srv.Port());
        s->write(c.send);
        s->flush();
        const qint64 t = ClosedWithin(*s, 5000, since);
        EXPECT_GE(t, 0) << "still open";
        EXPECT_GE(t, 300) << "closed before its deadline";
    }
    EXPECT_EQ(good->Call(QStringLiteral("IamLive"), {}).result.toInt(), 1);
}

TEST(ServerLimits, SilentSessionExpiresAndItsUserMayLogInAgain)
{
    TestServer srv([](ServerConfig &c) { c.pingInterval = 1000; });
    // Timed from before the silent session's last call (its login): its silence is not longer.
    QElapsedTimer t;
    t.start();
    auto silent = Viewer(srv);
    auto talking = Admin(srv);
    // One session keeps calling within the interval, the other says nothing.
    while (silent->dm.SConnection1.Connected() && t.elapsed() < 10000) {
        const TestSession::Outcome o = talking->Call(QStringLiteral("IamLive"), {});
        EXPECT_EQ(o.result.toInt(), 1) << o.text.toStdString();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    EXPECT_FALSE(silent->dm.SConnection1.Connected());
    EXPECT_GE(t.elapsed(), 2800) << "closed before three intervals";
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
    for (int i = 0; i < 3; ++i) {
        held.push_back(Raw(srv.Port(), "127.0.0.2"));
        QThread::msleep(20);
    }
    auto fourth = Raw(srv.Port(), "127.0.0.2");
    EXPECT_GE(ClosedWithin(*held[0], 3000), 0) << "the oldest silent connection of the address gives way";
    EXPECT_EQ(ClosedWithin(*fourth, 300), -1) << "the new one stays";
    held.push_back(Raw(srv.Port(), "127.0.0.3"));
    held.push_back(Raw(srv.Port(), "127.0.0.3"));
    // The budget is full: a login still gets in, in place of the busiest address's oldest.
    auto admin = Admin(srv);
    EXPECT_GE(ClosedWithin(*held[1], 3000), 0);
    EXPECT_EQ(admin->Call(QStringLiteral("IamLive"), {}).result.toInt(), 1);
    EXPECT_EQ(Sessions(srv), 5) << "four waiting connections and the administrator's";
    // Logged-in sessions: two here; the third login is refused with a Russian text.
    auto viewer = Viewer(srv);
    TDM third;
    EXPECT_THROW(LogInTestDM(third, srv.Port(), QString::fromLatin1(TestServer::Second), QString::fromLatin1(TestServer::SecondPassword)),
                 std::exception);
    viewer.reset();
    QThread::msleep(200);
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
    EXPECT_GE(ClosedWithin(*senders[0], 5000), 0) << "a session over its own limit";
    senders[1]->write(header + QByteArray(2500 << 10, 'x'));
    senders[1]->flush();
    senders[1]->waitForBytesWritten(3000);
    EXPECT_EQ(ClosedWithin(*senders[1], 300), -1) << "within both limits";
    senders[2]->write(header + QByteArray(2800 << 10, 'x'));
    EXPECT_GE(ClosedWithin(*senders[2], 5000), 0) << "the session that passes the total";
    EXPECT_EQ(senders[1]->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(good->Call(QStringLiteral("IamLive"), {}).result.toInt(), 1);
    qint64 buffered = 0;
    srv.Run([&](ServerEngine &e) { buffered = e.Buffered(); });
    EXPECT_LE(buffered, 5 << 20);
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
