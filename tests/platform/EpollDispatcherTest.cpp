// The epoll dispatcher on a thread of its own: timers, posted events and sockets behave as on
// Qt's dispatchers, descriptors reused by new connections are watched again, and a quit from
// another thread ends a loop that waits with nothing to do.
#include "platform/core/EpollDispatcher.h"
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

// A thread on the dispatcher; Run executes f there and waits for it.
class EpollThread
{
public:
    EpollThread()
    {
        fThread.setEventDispatcher(new EpollDispatcher);
        fThread.start();
        fCtx.moveToThread(&fThread);
    }
    ~EpollThread()
    {
        fThread.quit();
        fThread.wait();
    }
    void Run(const std::function<void()> &f) { QMetaObject::invokeMethod(&fCtx, f, Qt::BlockingQueuedConnection); }
    QThread &Thread() { return fThread; }

private:
    QThread fThread;
    QObject fCtx;
};

// Runs a nested loop on the current thread until done() or 10 s.
void Spin(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || t.elapsed() > 10000)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
}

} // namespace

TEST(EpollDispatcher, TimersAndPostedEvents)
{
    EpollThread th;
    th.Run([] {
        ASSERT_NE(dynamic_cast<EpollDispatcher *>(QThread::currentThread()->eventDispatcher()), nullptr);
        int single = 0, repeating = 0, zero = 0, posted = 0;
        QTimer once;
        once.setSingleShot(true);
        QObject::connect(&once, &QTimer::timeout, [&] { ++single; });
        once.start(5);
        // Stops itself on its fifth tick, and is not fired again while its handler runs.
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (++repeating == 5)
                tick.stop();
            QEventLoop inner;
            QTimer::singleShot(3, &inner, &QEventLoop::quit);
            inner.exec();
        });
        tick.start(1);
        // A zero timer runs each pass without keeping posted events from being delivered.
        QTimer busy;
        QObject::connect(&busy, &QTimer::timeout, [&] { ++zero; });
        busy.start(0);
        std::function<void()> post = [&] {
            if (++posted < 100)
                QMetaObject::invokeMethod(&busy, post, Qt::QueuedConnection);
        };
        post();
        QTimer later;
        later.start(60000);
        const int left = QThread::currentThread()->eventDispatcher()->remainingTime(later.timerId());
        EXPECT_GT(left, 50000);
        EXPECT_LE(left, 60000);
        EXPECT_EQ(QThread::currentThread()->eventDispatcher()->registeredTimers(&later).size(), 1);
        Spin([&] { return single == 1 && repeating == 5 && posted == 100 && zero > 100; });
        busy.stop();
        EXPECT_EQ(single, 1);
        EXPECT_EQ(repeating, 5);
        EXPECT_EQ(posted, 100);
        EXPECT_GT(zero, 100);
        later.stop();
        EXPECT_EQ(QThread::currentThread()->eventDispatcher()->remainingTime(later.timerId()), -1);
    });
}

// Connections opened one after another (their descriptors reused) each echo a few megabytes:
// read and write notifiers are enabled and disabled all along the way.
TEST(EpollDispatcher, SocketsEchoWithReusedDescriptors)
{
    EpollThread th;
    th.Run([] {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->write(s->readAll()); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(round);
            const qsizetype size = round % 5 == 0 ? 3 << 20 : 1000 + round;
            QByteArray sent(size, Qt::Uninitialized);
            for (qsizetype i = 0; i < size; ++i)
                sent[i] = char((i * 7 + round) & 0xFF);
            QTcpSocket client;
            QByteArray back;
            QObject::connect(&client, &QTcpSocket::readyRead, [&] { back += client.readAll(); });
            QObject::connect(&client, &QTcpSocket::connected, [&] { client.write(sent); });
            client.connectToHost(QHostAddress::LocalHost, server.serverPort());
            Spin([&] { return back.size() >= size; });
            EXPECT_TRUE(back == sent) << back.size() << " of " << size << " bytes back";
            client.disconnectFromHost();
            Spin([&] { return client.state() == QAbstractSocket::UnconnectedState; });
        }
    });
}

// A loop waiting with no timer and no socket ends when another thread tells it to.
TEST(EpollDispatcher, QuitFromAnotherThread)
{
    EpollThread th;
    th.Thread().quit();
    EXPECT_TRUE(th.Thread().wait(5000));
}
