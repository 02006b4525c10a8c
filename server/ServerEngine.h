#pragma once
// The stand-in application server: listens on TCP, keeps one session per connection, runs the
// named methods against its SQLite database and sends callbacks to the clients.
#include "MethodRegistry.h"
#include "ServerConfig.h"
#include "db/SqlDb.h"
#include <QObject>
#include <QTcpServer>
#include <QList>
#include <QPointer>

class ServerSession;

class ServerEngine : public QObject
{
    Q_OBJECT
public:
    explicit ServerEngine(const ServerConfig &config, QObject *parent = nullptr);
    ~ServerEngine() override;

    // Opens (creating and seeding when new) the database and starts listening. Throws on failure.
    void Start();
    void Stop();
    quint16 Port() const;
    const ServerConfig &Config() const { return fConfig; }
    SqlDb &Db() { return fDb; }
    MethodRegistry &Methods() { return fMethods; }

    QList<ServerSession *> Sessions() const;
    // Sends a callback to every session logged in as this user (0: to all logged-in sessions).
    // Returns the number of sessions reached.
    int SendCallback(int userId, int operation, const QVariantList &args);
    // Orders every logged-in client to end: the text is shown and the client closes after the
    // given seconds (0: at its next close, without asking). Returns the number of clients reached.
    int OrderShutdown(int seconds, const QString &text);
    // Sets a user's password (salted PBKDF2).
    void SetPassword(int userId, const QString &password);
    // Checks a login; returns the user id, or 0 when the name or password is wrong.
    int Authenticate(const QString &user, const QString &password);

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

    ServerConfig fConfig;
    SqlDb fDb;
    MethodRegistry fMethods;
    QTcpServer fServer;
    QList<QPointer<ServerSession>> fSessions;
    QList<CallbackOutcome> fOutcomes;
};
