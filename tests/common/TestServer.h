#pragma once
// The stand-in server's engine on 127.0.0.1, port 0, with a temporary database, in a thread of
// its own so that the real client classes talk to it over a real socket.
#include "ServerEngine.h"
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

// The server's time limits for tests that do not test them: long enough that a session of a
// test on a loaded machine never meets one.
constexpr int TestGreetingTimeoutMs = 600000;
constexpr int TestFrameTimeoutMs = 600000;
constexpr int TestCallTimeoutMs = 600000;
inline void ApplyTestLimits(ServerConfig &c)
{
    c.greetingTimeoutMs = TestGreetingTimeoutMs;
    c.frameTimeoutMs = TestFrameTimeoutMs;
    c.callTimeoutMs = TestCallTimeoutMs;
    c.clientQueryTimeoutMs = TestCallTimeoutMs;
}

class TestServer
{
public:
    static constexpr const char *User = "demo";
    static constexpr const char *Password = "demo-pass";
    // The demo user of the read-only role (user 2, role 2).
    static constexpr const char *Viewer = "viewer";
    static constexpr const char *ViewerPassword = "viewer-pass";
    // A second demo administrator (user 3, role 1), for two clients at once.
    static constexpr const char *Second = "demo2";
    static constexpr const char *SecondPassword = "demo2-pass";

    // The server's thread runs on EpollDispatcher as vlserver's does; qtDispatcher: on Qt's own
    // (benchmarks compare the two).
    explicit TestServer(std::function<void(ServerConfig &)> tune = {}, bool qtDispatcher = false);
    ~TestServer();

    quint16 Port() const { return fPort; }
    QString DatabasePath() const { return fConfig.databasePath; }
    // Runs f on the server's thread and waits for it.
    void Run(const std::function<void(ServerEngine &)> &f);
    // A statement, and a single value, on the server's database (on its thread).
    void Exec(const QString &sql, const QVariantList &params = {});
    QVariant Scalar(const QString &sql, const QVariantList &params = {});
    // Points a provider of every session at a query, as a server method would: on the session's
    // worker, in turn with its requests (after a reply still being streamed). Returns once done;
    // false when a session did not get there within the wait.
    bool Position(const QString &provider, const QString &sql);
    // Stops the engine: every connection closes as if the server process died.
    void Kill();

private:
    ServerConfig fConfig;
    QTemporaryDir fDir;
    QThread fThread;
    ServerEngine *fEngine = nullptr;
    quint16 fPort = 0;
};
