#pragma once
// The stand-in application server: listens on TCP, keeps one session per connection, runs the
// named methods against its SQLite database and sends callbacks to the clients.
#include "LoginGate.h"
#include "WorkerPool.h"
#include "MethodRegistry.h"
#include "ServerConfig.h"
#include "db/SqlDb.h"
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QHash>
#include <QTimer>
#include <deque>
#include <memory>
#include <mutex>

class ServerSession;

// The server cannot start; the text (Russian) names the file or setting at fault.
class StartError : public ETextError
{
public:
    using ETextError::ETextError;
};

class ServerEngine : public QObject
{
    Q_OBJECT
public:
    // A worker connection maps up to this much of the database file (address space, not memory:
    // the pages are the system's file cache).
    static constexpr qint64 kWorkerMappedBytes = qint64(1) << 30;

    explicit ServerEngine(const ServerConfig &config, QObject *parent = nullptr);
    ~ServerEngine() override;

    // Opens (creating and seeding when new or empty) the database, checks it and starts
    // listening. Throws StartError.
    void Start();
    // The database part of Start alone (for the command-line tools).
    void OpenDatabase();
    void Stop();
    quint16 Port() const;
    const ServerConfig &Config() const { return fConfig; }
    // The event loop's own connection (greetings, start-up, tools and tests); calls run on
    // the pool's connections.
    SqlDb &Db() { return fDb; }
    WorkerPool &Pool() { return fPool; }
    // The longest work of a call of this method, ms.
    int CallTimeLimit(const QString &method) const;
    // Takes a logged-in slot for the session's user: false when that user is logged in on
    // another session; raises MethodError when the server has no slot for another session.
    // Safe from any thread.
    bool ClaimLogin(ServerSession *session);
    void ReleaseLogin(ServerSession *session);
    // The user has a logged-in session. Safe from any thread.
    bool IsLoggedIn(int userId) const;
    MethodRegistry &Methods() { return fMethods; }
    // How often each method was called since the start, over all sessions (known methods only).
    // (Counted on the workers: under a lock of its own.)
    int CallCount(const QString &Method) const
    {
        std::lock_guard lock(fCallCountsMutex);
        return fCallCounts.value(Method);
    }
    void CountCall(const QString &Method)
    {
        std::lock_guard lock(fCallCountsMutex);
        ++fCallCounts[Method];
    }
    // The last calls of the calculation methods with their arguments ("Method|arg|arg..."), the
    // newest last, at most 100: the calculations' log a user's request is checked against.
    QStringList CalcCalls() const
    {
        std::lock_guard lock(fCallCountsMutex);
        return fCalcCalls;
    }
    void LogCalcCall(const QString &Method, const QVariantList &Args) { LogCall(fCalcCalls, Method, Args); }
    // The same log of the input-data tables' reads and saves (SourceDat, SourceUchDat, CTPDat), the
    // plot summary's reads (Kadastr) and the keep-alive calls (IamLive).
    QStringList InputCalls() const
    {
        std::lock_guard lock(fCallCountsMutex);
        return fInputCalls;
    }
    void LogInputCall(const QString &Method, const QVariantList &Args) { LogCall(fInputCalls, Method, Args); }
    LoginGate &Logins() { return *fLogins; }
    // Milliseconds on the server's monotonic clock (session deadlines).
    qint64 Now() const { return fClock.elapsed(); }

    QList<ServerSession *> Sessions() const;
    // Queues the session to read more of a large frame in a coming turn.
    void WaitToRead(ServerSession *session);
    // Sends a callback to every session logged in as this user (0: to all logged-in sessions).
    // Returns the number of sessions reached.
    int SendCallback(int userId, int operation, const QVariantList &args);
    // Orders every logged-in client to end: the text is shown and the client closes after the
    // given seconds (0: at its next close, without asking). Returns the number of clients reached.
    int OrderShutdown(int seconds, const QString &text);
    // Sets a user's password (salted PBKDF2).
    void SetPassword(int userId, const QString &password);

    // Bytes read or queued by all sessions and not yet handled; sessions report their changes.
    qint64 Buffered() const { return fBuffered; }
    void AddBuffered(qint64 delta) { fBuffered += delta; }
    // Makes room for more bytes of the session asking when the total would pass its limit: the
    // sessions holding most are closed first while the asking one stays within its fair share of
    // the total. False when the asking one is to give way itself.
    bool MakeRoom(ServerSession *asking, qint64 more);

    // Results of the callbacks the clients answered, most recent last (for the admin console and tests).
    struct CallbackOutcome { int userId; int operation; bool ok; QString error; QVariantList args; };
    QList<CallbackOutcome> CallbackOutcomes() const { return fOutcomes; }
    void RecordOutcome(const CallbackOutcome &o);

Q_SIGNALS:
    void SessionCountChanged(int count);

private:
    void OnNewConnection();
    void CreateSchema();
    void SeedDemo();
    void SeedMissingPasswords();
    void CheckDeadlines();
    void CheckCalls();
    // One turn of the large frames' reading: a few pieces, in order of waiting. Whatever the
    // number of connections sending large frames, a turn of the event loop reads about the
    // same, so greetings and small requests never wait long behind them.
    void ReadLargeFrames();
    // Makes room for a connection from peer among those not logged in; false when there is none.
    bool AdmitGreeting(const QHostAddress &peer);

    // Connections closed or refused by the greeting budget: one line a second at most, so that
    // a flood of connections does not flood the log.
    struct ConnectionNotes
    {
        explicit ConnectionNotes(const char *w) : what(w) {}
        const char *what;
        int count = 0;
        QString last;
        qint64 logged = 0;
        void Note(const QHostAddress &peer, qint64 now);
        void Flush(qint64 now);
    };

    ServerConfig fConfig;
    SqlDb fDb;
    WorkerPool fPool;
    QTimer fCallTimer;
    mutable std::mutex fLoginMutex;
    QHash<int, ServerSession *> fLoggedIn;   // user -> its logged-in session
    ConnectionNotes fEvicted{"connections without a greeting closed to make room for new ones"};
    ConnectionNotes fRefused{"connections refused: too many not logged in"};
    MethodRegistry fMethods;
    QHash<QString, int> fCallCounts;
    QStringList fCalcCalls;
    QStringList fInputCalls;
    void LogCall(QStringList &Log, const QString &Method, const QVariantList &Args)
    {
        QStringList parts{Method};
        for (const QVariant &a : Args)
            parts << a.toString().left(1000);
        std::lock_guard lock(fCallCountsMutex);
        Log << parts.join(QLatin1Char('|'));
        if (Log.size() > 100)
            Log.removeFirst();
    }
    mutable std::mutex fCallCountsMutex;
    std::unique_ptr<LoginGate> fLogins;
    QTcpServer fServer;
    QTimer fDeadlines;
    QTimer fLargeReads;   // a turn per pass of the event loop while sessions wait
    std::deque<QPointer<ServerSession>> fReadQueue;
    QElapsedTimer fClock;
    QList<QPointer<ServerSession>> fSessions;
    QList<CallbackOutcome> fOutcomes;
    qint64 fBuffered = 0;
};
