/*
 * Checks user names and passwords against the Users table without blocking the calling thread, and
 * slows down repeated failures per name and per address. Check loads the account row and queues an
 * attempt; Dispatch starts queued attempts on a small thread pool as throttling allows; the pool
 * thread derives the key and posts the result back to Finished, which answers, updates the
 * throttles and calls Dispatch again. The queue, throttles and running count are touched only
 * outside the pool threads, so they have no lock, and Check must be called on the gate's own
 * thread.
 */
#include "LoginGate.h"
#include "ServerLog.h"
#include "db/SqlDb.h"
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRunnable>
#include <algorithm>
#include <openssl/evp.h>

namespace {

const QString kRefused = QStringLiteral("Неверное имя пользователя или пароль");

QString AddressText(const QHostAddress &peer)
{
    bool ok = false;
    // Also succeeds for an IPv4-mapped IPv6 address, so a client reaching the server through
    // either kind of socket shares one throttle key.
    const quint32 v4 = peer.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : peer.toString();
}

bool SameHash(const QByteArray &a, const QByteArray &b)
{
    // Compared in constant time.
    unsigned char diff = a.size() != b.size();
    // Only the common length is compared; a size mismatch has already set diff to 1, and OR-ing
    // can never clear it.
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
        diff |= (unsigned char)(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

LoginGate::LoginGate(SqlDb &db, QObject *parent) : QObject(parent), fDb(db)
{
    // Half the cores, between 1 and 4: 1 core gives 0, raised to 1; 16 cores give 8, cut to 4.
    fPool.setMaxThreadCount(qBound(1, QThread::idealThreadCount() / 2, 4));
    fClock.start();
    fWake.setSingleShot(true);
    connect(&fWake, &QTimer::timeout, this, [this] { Dispatch(); });
}

// Attempts still queued are dropped without their done callback being called.
LoginGate::~LoginGate()
{
    // Hashes under way post to this object: wait for them before it goes.
    fQueue.clear();
    fPool.waitForDone();
}

QByteArray LoginGate::DeriveKey(const QString &password, const QByteArray &salt, int iterations)
{
    // OpenSSL's PBKDF2 keeps the HMAC's padded key states across iterations: a fifth of the time
    // of QPasswordDigestor for the same bytes.
    const QByteArray utf8 = password.toUtf8();
    QByteArray key(32, Qt::Uninitialized);
    // OpenSSL returns 1 on success; any other result falls back to the slower Qt routine.
    if (iterations < 1
        || PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                             iterations, EVP_sha256(), int(key.size()), reinterpret_cast<unsigned char *>(key.data())) != 1)
        return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, utf8, salt, iterations, 32);
    return key;
}

LoginGate::Throttle &LoginGate::Key(const QString &k) { return fThrottles[k]; }

qint64 LoginGate::Delay(Throttle &t, qint64 now)
{
    // Failures are appended in clock order, so the oldest is in front and pruning can stop at the
    // first one still inside the window.
    while (!t.failures.empty() && now - t.failures.front() > kWindowMs)
        t.failures.pop_front();
    const int n = int(t.failures.size());
    if (n < kFailuresBeforeDelay)
        return 0;
    // Doubles with each further failure: the one that reaches kFailuresBeforeDelay gives
    // kFirstDelayMs, three more give 8 times that. The shift stops at 5 (32 times), which keeps it
    // from overflowing as failures mount, and kMaxDelayMs caps the result.
    return std::min(kMaxDelayMs, kFirstDelayMs << std::min(n - kFailuresBeforeDelay, 5));
}

qint64 LoginGate::DelayFor(const QString &user, const QHostAddress &peer)
{
    const qint64 now = fClock.elapsed();
    return std::max(Delay(Key(QStringLiteral("u:") + user.toLower()), now), Delay(Key(QStringLiteral("a:") + AddressText(peer)), now));
}

// Calls done with the user id and an empty string on success, or with 0 and a message. A database
// error is answered at once, before returning, and does not count as a failed login.
void LoginGate::Check(QObject *requester, const QString &user, const QString &password, const QHostAddress &peer, Done done)
{
    Attempt a;
    a.requester = requester;
    a.user = user;
    a.address = AddressText(peer);
    a.nameKey = QStringLiteral("u:") + user.toLower();
    a.addressKey = QStringLiteral("a:") + a.address;
    a.password = password;
    a.done = std::move(done);
    try {
        // A blocked account yields no row, so it is queued and refused exactly like an unknown
        // name.
        SqlQuery q(fDb, QStringLiteral("SELECT Id, PwdSalt, PwdHash, PwdIterations FROM Users WHERE Login = ? COLLATE NOCASE AND Blocked = 0"));
        q.Bind(1, user);
        if (q.Next()) {
            a.userId = q.Value(0).toInt();
            a.salt = q.Value(1).toByteArray();
            a.stored = q.Value(2).toByteArray();
            a.iterations = q.Value(3).toInt();
        }
    } catch (const SqlError &e) {
        const QString text = QStringLiteral("Сервер не может проверить пароль: %1").arg(DbErrorText(e));
        qCWarning(lcServer).noquote() << "login of" << user << "from" << a.address << "not checked:" << e.Text();
        a.done(0, text);
        return;
    }
    fQueue.push_back(std::move(a));
    Dispatch();
}

void LoginGate::Dispatch()
{
    const qint64 now = fClock.elapsed();
    qint64 wakeAt = -1;
    // Scans past attempts that must wait, so one throttled name does not hold up the others behind
    // it.
    for (auto it = fQueue.begin(); it != fQueue.end() && fRunning < fPool.maxThreadCount();) {
        if (!it->requester) {   // the connection closed while it waited
            it = fQueue.erase(it);
            continue;
        }
        Throttle &name = Key(it->nameKey);
        Throttle &address = Key(it->addressKey);
        const qint64 startAt = std::max(name.nextStart, address.nextStart);
        if (name.running || address.running || startAt > now) {
            // An attempt held back by a running one needs no timer, because Finished calls
            // Dispatch again; only a pure time delay has to wake the queue.
            if (!name.running && !address.running)
                wakeAt = wakeAt < 0 ? startAt : std::min(wakeAt, startAt);
            ++it;
            continue;
        }
        // A throttled name or address starts its next attempt only after the delay.
        name.running = address.running = true;
        // The delay counts from this start, not from the result, and max never moves an already
        // later start time forward.
        name.nextStart = std::max(name.nextStart, now + Delay(name, now));
        address.nextStart = std::max(address.nextStart, now + Delay(address, now));
        Attempt a = std::move(*it);
        it = fQueue.erase(it);
        ++fRunning;
        QPointer<LoginGate> self(this);
        fPool.start([self, a = std::move(a)]() mutable {
            // Unknown names and accounts without a password cost the same hash.
            const QByteArray salt = a.salt.isEmpty() ? QByteArray(16, 0) : a.salt;
            const int iterations = a.iterations > 0 ? a.iterations : kIterations;
            const QByteArray given = DeriveKey(a.password, salt, iterations);
            a.password.fill(QLatin1Char(' '));
            a.password.clear();
            // The substituted salt and iteration count can never log anyone in: a match also needs
            // a user id, a stored hash and a stored iteration count.
            const bool match = a.userId > 0 && !a.stored.isEmpty() && a.iterations > 0 && SameHash(given, a.stored);
            if (self)
                QMetaObject::invokeMethod(self.data(), [self, a = std::move(a), match]() mutable {
                    if (self)
                        self->Finished(std::move(a), match);
                }, Qt::QueuedConnection);
        });
    }
    if (wakeAt >= 0 && !fWake.isActive())
        fWake.start(int(std::max<qint64>(1, wakeAt - now)));
}

void LoginGate::Finished(Attempt a, bool match)
{
    --fRunning;
    const qint64 now = fClock.elapsed();
    Throttle &name = Key(a.nameKey);
    Throttle &address = Key(a.addressKey);
    name.running = address.running = false;
    if (match) {
        // Success clears the name's failures only; those of the address stay until they age out of
        // the window.
        name.failures.clear();
        name.nextStart = 0;
        if (a.requester)
            a.done(a.userId, QString());
    } else {
        name.failures.push_back(now);
        address.failures.push_back(now);
        // Computed after the push, so the failure just recorded already counts towards this
        // answer's delay.
        const qint64 delay = std::max(Delay(name, now), Delay(address, now));
        qCWarning(lcServer).noquote() << "login refused: user" << a.user << "from" << a.address
                                      << (delay > 0 ? QStringLiteral("(answer delayed %1 ms)").arg(delay) : QString());
        if (delay == 0) {
            if (a.requester)
                a.done(0, kRefused);
        } else {
            QPointer<QObject> requester = a.requester;
            // The pool slot and both running flags are already free while the answer waits; the
            // requester is checked again because it may vanish meanwhile.
            QTimer::singleShot(int(delay), this, [requester, done = std::move(a.done)] {
                if (requester)
                    done(0, kRefused);
            });
        }
    }
    // Must come after the last use of name and address, since it may erase the entries they refer
    // to.
    Forget(now);
    Dispatch();
}

void LoginGate::Forget(qint64 now)
{
    // Names and addresses with nothing to remember are dropped, so guessed names do not pile up.
    for (auto it = fThrottles.begin(); it != fThrottles.end();) {
        Throttle &t = it.value();
        // Called for its pruning; the returned delay is not needed. An entry whose nextStart is
        // still ahead is kept, or the pending delay would be lost with it.
        Delay(t, now);
        if (t.failures.empty() && !t.running && t.nextStart <= now)
            it = fThrottles.erase(it);
        else
            ++it;
    }
}
