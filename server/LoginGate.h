#pragma once
// Checks of the greetings' passwords: the slow hash runs on a small worker pool, never on the
// server's event loop, and its answer comes back to the loop. Failed logins are counted per user
// name and per peer address: after 5 failures within a minute, that name's and that address's
// attempts start no more often than once per delay and their refusals wait the delay (1 s,
// doubling to 30 s). One attempt per name and per address is hashed at a time, so the other
// users' logins never queue behind a guesser.
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <deque>
#include <functional>

class SqlDb;

class LoginGate : public QObject
{
public:
    explicit LoginGate(SqlDb &db, QObject *parent = nullptr);
    ~LoginGate() override;

    static constexpr int kFailuresBeforeDelay = 5;
    static constexpr qint64 kWindowMs = 60000;
    static constexpr qint64 kFirstDelayMs = 1000;
    static constexpr qint64 kMaxDelayMs = 30000;

    // userId > 0: accepted; else refused with text (Russian). Never called once requester is gone.
    using Done = std::function<void(int userId, const QString &text)>;
    void Check(QObject *requester, const QString &user, const QString &password, const QHostAddress &peer, Done done);

    // The delay now in force for a user name or an address (0: none).
    qint64 DelayFor(const QString &user, const QHostAddress &peer);
    // Salted PBKDF2-SHA256 of a password, as stored in Users.
    static QByteArray DeriveKey(const QString &password, const QByteArray &salt, int iterations);
    static constexpr int kIterations = 20000;
    int Pending() const { return int(fQueue.size()) + fRunning; }

private:
    struct Attempt
    {
        QPointer<QObject> requester;
        QString nameKey, addressKey, user, address;
        QString password;
        int userId = 0;          // 0: unknown name (hashed all the same)
        QByteArray salt, stored;
        int iterations = 0;
        Done done;
    };
    struct Throttle
    {
        std::deque<qint64> failures;   // times within the window
        qint64 nextStart = 0;
        bool running = false;
    };
    void Dispatch();
    void Finished(Attempt a, bool match);
    Throttle &Key(const QString &k);
    qint64 Delay(Throttle &t, qint64 now);
    void Forget(qint64 now);

    SqlDb &fDb;
    QThreadPool fPool;
    QElapsedTimer fClock;
    QTimer fWake;
    std::deque<Attempt> fQueue;
    QHash<QString, Throttle> fThrottles;
    int fRunning = 0;
};
