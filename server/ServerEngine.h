#pragma once
// The stand-in application server: listens on TCP, keeps one session per connection, runs the
// named methods against its SQLite database and sends callbacks to the clients.
#include "LoginGate.h"
#include "MethodRegistry.h"
#include "ServerConfig.h"
#include "db/SqlDb.h"
#include <QHash>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <memory>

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
    SqlDb &Db() { return fDb; }
    MethodRegistry &Methods() { return fMethods; }
    // How often each method was called since the start, over all sessions (known methods only).
    int CallCount(const QString &Method) const { return fCallCounts.value(Method); }
    void CountCall(const QString &Method) { ++fCallCounts[Method]; }
    LoginGate &Logins() { return *fLogins; }
    // Milliseconds on the server's monotonic clock (session deadlines).
    qint64 Now() const { return fClock.elapsed(); }

    QList<ServerSession *> Sessions() const;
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

    ServerConfig fConfig;
    SqlDb fDb;
    MethodRegistry fMethods;
    QHash<QString, int> fCallCounts;
    std::unique_ptr<LoginGate> fLogins;
    QTcpServer fServer;
    QTimer fDeadlines;
    QElapsedTimer fClock;
    QList<QPointer<ServerSession>> fSessions;
    QList<CallbackOutcome> fOutcomes;
    qint64 fBuffered = 0;
};
