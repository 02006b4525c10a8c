#include "ServerEngine.h"
#include "dialect/ClientQuery.h"
#include "DemoData.h"
#include "ServerLog.h"
#include "ServerSession.h"
#include "methods/HeatLossNorms.h"
#include <QCryptographicHash>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QtEndian>
#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcServer, "vlserver")

namespace {

QString Native(const QString &path) { return QDir::toNativeSeparators(path); }

// The database and its -wal/-shm files are readable by their owner only.
void OwnerOnly(const QString &path)
{
    for (const QString &f : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (!QFileInfo::exists(f))
            continue;
        const QFileDevice::Permissions p = QFile::permissions(f);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                              | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        if (p & others) {
            if (QFile::setPermissions(f, p & ~others))
                qCInfo(lcServer).noquote() << "access to" << f << "limited to its owner";
            else
                qCWarning(lcServer).noquote() << "could not limit access to" << f << "to its owner";
        }
    }
}

QString DamagedText(const QString &path)
{
    return QStringLiteral("База данных %1 повреждена (не прошла проверку целостности): сервер не запущен. "
                          "Восстановите файл из резервной копии.").arg(Native(path));
}

QString ListenErrorText(QAbstractSocket::SocketError e)
{
    switch (e) {
    case QAbstractSocket::AddressInUseError: return QStringLiteral("адрес и порт уже заняты другой программой");
    case QAbstractSocket::SocketAccessError: return QStringLiteral("нет прав на этот порт (порты до 1024 доступны только администратору)");
    case QAbstractSocket::SocketAddressNotAvailableError: return QStringLiteral("адрес не принадлежит этому компьютеру");
    case QAbstractSocket::SocketResourceError: return QStringLiteral("системе не хватает ресурсов");
    default: return QStringLiteral("ошибка сети");
    }
}

} // namespace

ServerEngine::ServerEngine(const ServerConfig &config, QObject *parent)
    : QObject(parent), fConfig(config), fLogins(std::make_unique<LoginGate>(fDb))
{
    fClock.start();
    RegisterAllMethods(fMethods, fConfig.testHooks);
    fServer.setMaxPendingConnections(64);
    // A burst of connections waits in the kernel's queue rather than in SYN retries.
    fServer.setListenBacklogSize(qBound(50, fConfig.maxConnections, 4096));
    connect(&fServer, &QTcpServer::newConnection, this, &ServerEngine::OnNewConnection);
    // Deadlines are looked at several times within the shortest of them.
    const int shortest = std::min({fConfig.greetingTimeoutMs, fConfig.frameTimeoutMs, 3 * fConfig.pingInterval});
    fDeadlines.setInterval(qBound(20, shortest / 5, 1000));
    connect(&fDeadlines, &QTimer::timeout, this, &ServerEngine::CheckDeadlines);
    // Calls past their deadline are stopped and answered within a fraction of a second.
    fCallTimer.setInterval(50);
    connect(&fCallTimer, &QTimer::timeout, this, &ServerEngine::CheckCalls);
    fLargeReads.setInterval(0);
    connect(&fLargeReads, &QTimer::timeout, this, &ServerEngine::ReadLargeFrames);
}

ServerEngine::~ServerEngine() { Stop(); }

void ServerEngine::Start()
{
    OpenDatabase();
    QHostAddress address;
    if (!address.setAddress(fConfig.listenAddress))
        throw StartError(QStringLiteral("Неверный адрес для прослушивания (раздел [Server], ключ Address): \"%1\"").arg(fConfig.listenAddress));
    if (!fServer.listen(address, fConfig.port)) {
        qCWarning(lcServer).noquote() << "listen failed:" << fServer.errorString();
        throw StartError(QStringLiteral("Не удалось открыть порт %1 на адресе %2: %3")
                             .arg(fConfig.port).arg(fConfig.listenAddress, ListenErrorText(fServer.serverError())));
    }
    const int workers = fConfig.workers > 0 ? fConfig.workers : qMax(2, QThread::idealThreadCount());
    // The reads of the clients' own queries get a quarter as many workers again, so that they
    // never hold the workers of the short calls; one worker alone serves everything in turn.
    const int longWorkers = workers >= 2 ? qMax(1, workers / 4) : 0;
    try {
        fPool.Start(fConfig.databasePath, workers, [](SqlDb &db) {
            RegisterClientSqlFunctions(db.Handle());
            RegisterLossSqlFunctions(db);
            // A worker waits for another's write rather than failing at once.
            db.SetBusyTimeout(5000);
            // The calls' reads take the pages of a database larger than the connection's cache
            // from the file mapping, not one read each.
            db.SetMappedBytes(kWorkerMappedBytes);
        }, longWorkers);
    } catch (const SqlError &e) {
        throw StartError(QStringLiteral("Не удалось открыть базу данных %1: %2").arg(Native(fConfig.databasePath), DbErrorText(e)));
    }
    fDeadlines.start();
    fCallTimer.start();
}

void ServerEngine::OpenDatabase()
{
    const QString path = fConfig.databasePath;
    const QFileInfo info(path);
    // An empty file (as left by a failed copy or a touch) is a new database too.
    const bool fresh = !info.exists() || (info.isFile() && info.size() == 0);
    if (fresh && fConfig.seedDemo && fConfig.demoPassword.isEmpty())
        throw StartError(QStringLiteral("База данных %1 не создана: не задан пароль демонстрационного пользователя \"%2\" "
                                        "(раздел [Demo], ключ Password файла настроек). Без пароля войти было бы невозможно.")
                             .arg(Native(path), fConfig.demoUser));
    if (fresh) {
        if (info.exists())
            qCInfo(lcServer).noquote() << "database file" << path << "is empty: a new database is made in it";
        // Created for its owner only; SQLite gives its -wal and -shm files the same permissions.
        QFile f(path);
        if (!f.open(QIODevice::ReadWrite) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw StartError(QStringLiteral("Не удалось создать файл базы данных %1: %2").arg(Native(path), f.errorString()));
    } else {
        OwnerOnly(path);
    }
    try {
        fDb.Open(path);
        RegisterClientSqlFunctions(fDb.Handle());
        RegisterLossSqlFunctions(fDb);
    } catch (const SqlError &e) {
        const QString text = DbErrorText(e);
        if (e.Code() == SQLITE_CORRUPT)
            throw StartError(DamagedText(path));
        if (e.Code() == SQLITE_NOTADB)
            throw StartError(QStringLiteral("Файл %1 не является базой данных сервера (или повреждён его заголовок): сервер не запущен").arg(Native(path)));
        throw StartError(QStringLiteral("Не удалось открыть базу данных %1: %2").arg(Native(path), text));
    }
    if (!fresh) {
        QString problem;
        try {
            SqlQuery q(fDb, QStringLiteral("PRAGMA quick_check"));
            while (q.Next()) {
                const QString line = q.Value(0).toString();
                if (line != QLatin1String("ok") && problem.isEmpty())
                    problem = line;
            }
        } catch (const SqlError &e) {
            problem = e.Text();
        }
        if (!problem.isEmpty()) {
            qCWarning(lcServer).noquote() << "quick_check of" << path << ":" << problem;
            fDb.Close();
            throw StartError(DamagedText(path));
        }
    }
    if (sqlite3_db_readonly(fDb.Handle(), "main") == 1) {
        // Served as it is: reads work, every change is refused with its message.
        qCWarning(lcServer).noquote() << "database" << path << "is read-only: its schema is not brought up to date and every change will be refused";
        return;
    }
    try {
        CreateSchema();
        if (fresh && fConfig.seedDemo)
            SeedDemo();
    } catch (const SqlError &e) {
        fDb.Close();
        throw StartError(QStringLiteral("Не удалось подготовить базу данных %1: %2").arg(Native(path), DbErrorText(e)));
    }
    OwnerOnly(path);
    SeedMissingPasswords();
}

void ServerEngine::Stop()
{
    fDeadlines.stop();
    fCallTimer.stop();
    fServer.close();
    // The workers end first: the sessions' cursors are then theirs to close on this thread.
    fPool.Stop();
    // A deleted session takes itself out of fSessions: walk a copy.
    const QList<QPointer<ServerSession>> sessions = fSessions;
    for (const auto &s : sessions)
        if (s)
            delete s.data();
    fSessions.clear();
    fPool.Close();
    fDb.Close();
}

quint16 ServerEngine::Port() const { return fServer.serverPort(); }

QList<ServerSession *> ServerEngine::Sessions() const
{
    QList<ServerSession *> out;
    for (const auto &s : fSessions)
        if (s)
            out << s.data();
    return out;
}

bool ServerEngine::MakeRoom(ServerSession *asking, qint64 more)
{
    while (fBuffered + more > fConfig.maxTotalBuffer) {
        ServerSession *largest = nullptr;
        qint64 open = 0;
        for (ServerSession *s : Sessions())
            if (!s->Closing()) {
                ++open;
                if (!largest || s->Held() > largest->Held())
                    largest = s;
            }
        // A session within its fair share of the total is never the one closed.
        if (!largest || largest == asking || largest->Held() <= asking->Held() || asking->Held() + more > fConfig.maxTotalBuffer / qMax<qint64>(open, 1))
            return false;
        largest->Drop("the server's buffers are full");
    }
    return true;
}

// Connections that have not logged in have a budget of their own, in total and per address: a
// new one takes the place of the oldest that has not even greeted (from the address with most
// of them), so that idle connections never keep a client from logging in.
bool ServerEngine::AdmitGreeting(const QHostAddress &peer)
{
    auto same = [](const QHostAddress &a, const QHostAddress &b) { return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4); };
    QList<ServerSession *> waiting;
    int fromPeer = 0;
    for (ServerSession *s : Sessions())
        if (!s->Closing() && !s->LoggedIn()) {
            waiting << s;
            fromPeer += same(s->Peer(), peer);
        }
    auto oldestSilent = [&](const std::function<bool(ServerSession *)> &among) {
        ServerSession *oldest = nullptr;
        for (ServerSession *s : waiting)
            if (!s->Greeted() && among(s) && (!oldest || s->ConnectedAt() < oldest->ConnectedAt()))
                oldest = s;
        return oldest;
    };
    auto evict = [&](ServerSession *s) {
        fEvicted.Note(s->Peer(), Now());
        waiting.removeOne(s);
        s->Close();
    };
    if (fromPeer >= fConfig.maxGreetingsPerAddress) {
        ServerSession *s = oldestSilent([&](ServerSession *c) { return same(c->Peer(), peer); });
        if (!s)
            return false;
        evict(s);
    }
    if (waiting.size() >= fConfig.maxGreetings) {
        QHash<QString, int> perAddress;
        for (ServerSession *s : waiting)
            if (!s->Greeted())
                ++perAddress[s->Peer().toString()];
        QString busiest;
        for (auto it = perAddress.cbegin(); it != perAddress.cend(); ++it)
            if (busiest.isEmpty() || it.value() > perAddress.value(busiest))
                busiest = it.key();
        ServerSession *s = oldestSilent([&](ServerSession *c) { return c->Peer().toString() == busiest; });
        if (!s)
            return false;
        evict(s);
    }
    return true;
}

void ServerEngine::OnNewConnection()
{
    while (QTcpSocket *socket = fServer.nextPendingConnection()) {
        const QHostAddress peer = socket->peerAddress();
        if (!AdmitGreeting(peer)) {
            fRefused.Note(peer, Now());
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *session = new ServerSession(*this, socket);
        fSessions << session;
        connect(session, &QObject::destroyed, this, [this] {
            fSessions.removeIf([](const QPointer<ServerSession> &p) { return p.isNull(); });
            Q_EMIT SessionCountChanged(int(fSessions.size()));
        });
        Q_EMIT SessionCountChanged(int(fSessions.size()));
    }
}

void ServerEngine::WaitToRead(ServerSession *session)
{
    fReadQueue.emplace_back(session);
    if (!fLargeReads.isActive())
        fLargeReads.start();
}

void ServerEngine::ReadLargeFrames()
{
    constexpr qint64 kTurn = 1 << 20;
    constexpr qint64 kPiece = 256 * 1024;
    qint64 left = kTurn;
    // Those queued again during this turn wait for the next.
    for (size_t n = fReadQueue.size(); n > 0 && left > 0 && !fReadQueue.empty(); --n) {
        const QPointer<ServerSession> s = fReadQueue.front();
        fReadQueue.pop_front();
        if (s)
            left -= s->ReadTurn(qMin(left, kPiece));
    }
    if (fReadQueue.empty())
        fLargeReads.stop();
}

bool ServerEngine::ClaimLogin(ServerSession *session)
{
    std::lock_guard lock(fLoginMutex);
    const auto it = fLoggedIn.constFind(session->UserId());
    if (it != fLoggedIn.constEnd())
        return it.value() == session;
    if (fLoggedIn.size() >= fConfig.maxConnections)
        throw MethodError(QStringLiteral("Сервер занят: работает наибольшее допустимое число пользователей (%1). Повторите вход позже")
                              .arg(fConfig.maxConnections));
    int fromPeer = 0;
    for (ServerSession *s : std::as_const(fLoggedIn))
        fromPeer += s->Peer().isEqual(session->Peer(), QHostAddress::ConvertV4MappedToIPv4);
    if (fromPeer >= fConfig.maxConnectionsPerAddress)
        throw MethodError(QStringLiteral("С этого компьютера работает наибольшее допустимое число пользователей (%1)")
                              .arg(fConfig.maxConnectionsPerAddress));
    fLoggedIn.insert(session->UserId(), session);
    return true;
}

void ServerEngine::ReleaseLogin(ServerSession *session)
{
    std::lock_guard lock(fLoginMutex);
    const auto it = fLoggedIn.find(session->UserId());
    if (it != fLoggedIn.end() && it.value() == session)
        fLoggedIn.erase(it);
}

bool ServerEngine::IsLoggedIn(int userId) const
{
    std::lock_guard lock(fLoginMutex);
    return fLoggedIn.contains(userId);
}

int ServerEngine::CallTimeLimit(const QString &method) const
{
    if (method.compare(QLatin1String("ClientQuery"), Qt::CaseInsensitive) == 0)
        return fConfig.clientQueryTimeoutMs;
    // A network calculation reports its progress and may be stopped by its user.
    if (method.startsWith(QLatin1String("DoRaschet"), Qt::CaseInsensitive)
        || method.compare(QLatin1String("CalcUchTeploPoteri"), Qt::CaseInsensitive) == 0
        || method.compare(QLatin1String("CalcAllUchTeploPoteri"), Qt::CaseInsensitive) == 0)
        return fConfig.calcTimeoutMs;
    return fConfig.callTimeoutMs;
}

void ServerEngine::CheckCalls()
{
    const qint64 now = Now();
    for (ServerSession *s : Sessions())
        s->CheckCall(now);
}

void ServerEngine::CheckDeadlines()
{
    const qint64 now = Now();
    for (ServerSession *s : Sessions())
        s->CheckDeadlines(now);
    fEvicted.Flush(now);
    fRefused.Flush(now);
}

void ServerEngine::ConnectionNotes::Note(const QHostAddress &peer, qint64 now)
{
    ++count;
    last = peer.toString();
    Flush(now);
}

void ServerEngine::ConnectionNotes::Flush(qint64 now)
{
    if (count == 0 || (logged > 0 && now - logged < 1000))
        return;
    qCWarning(lcServer).noquote() << count << what << "(the last from" << last + QLatin1Char(')');
    count = 0;
    logged = now;
}

int ServerEngine::SendCallback(int userId, int operation, const QVariantList &args)
{
    int n = 0;
    for (ServerSession *s : Sessions())
        if (s->LoggedIn() && s->CallbackRegistered() && (userId == 0 || s->UserId() == userId)) {
            s->SendCallback(operation, args);
            ++n;
        }
    return n;
}

int ServerEngine::OrderShutdown(int seconds, const QString &text)
{
    return SendCallback(0, 6, {text, qMax(0, seconds)});
}

void ServerEngine::RecordOutcome(const CallbackOutcome &o)
{
    fOutcomes << o;
    if (fOutcomes.size() > 1000)
        fOutcomes.removeFirst();
}

void ServerEngine::CreateSchema()
{
    // The scripts' stamp is kept in the database's user_version: a database that carries the
    // stamp of the scripts built in has run every one of them and opens without running them
    // again; a new or changed script changes the stamp, and all of them run (each is idempotent).
    QDir dir(QStringLiteral(":/schema"));
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QList<QByteArray> scripts;
    for (const QString &f : files) {
        QFile file(dir.filePath(f));
        if (!file.open(QIODevice::ReadOnly))
            throw SqlError(QStringLiteral("Не удалось прочитать схему %1").arg(f));
        scripts << file.readAll();
        hash.addData(f.toUtf8());
        hash.addData(scripts.back());
    }
    const QByteArray digest = hash.result();
    const int stamp = int(qFromBigEndian<quint32>(digest.constData()) & 0x7FFFFFFF) | 1; // never 0, a new file's
    if (fDb.Scalar(QStringLiteral("PRAGMA user_version")).toInt() == stamp)
        return;
    for (const QByteArray &script : scripts)
        fDb.ExecScript(QString::fromUtf8(script));
    fDb.Exec(QStringLiteral("PRAGMA user_version = %1").arg(stamp));
}

void ServerEngine::SetPassword(int userId, const QString &password)
{
    QByteArray salt(16, 0);
    for (auto &c : salt)
        c = char(QRandomGenerator::system()->bounded(256));
    fDb.Exec(QStringLiteral("UPDATE Users SET PwdSalt = ?, PwdHash = ?, PwdIterations = ? WHERE Id = ?"),
             {salt, LoginGate::DeriveKey(password, salt, LoginGate::kIterations), LoginGate::kIterations, userId});
}

void ServerEngine::SeedDemo()
{
    SeedDemoData(fDb, fConfig);
}

void ServerEngine::SeedMissingPasswords()
{
    // A demo account without a stored hash (a database made without a password) takes the one
    // of the settings; a stored hash is never replaced from here.
    const std::pair<QString, QString> accounts[] = {{fConfig.demoUser, fConfig.demoPassword},
                                                            {fConfig.viewerUser, fConfig.viewerPassword},
                                                            {fConfig.secondUser, fConfig.secondPassword}};
    for (const auto &[login, password] : accounts) {
        if (login.isEmpty() || password.isEmpty())
            continue;
        try {
            const QVariant id = fDb.Scalar(QStringLiteral("SELECT Id FROM Users WHERE Login = ? COLLATE NOCASE "
                                                          "AND (PwdHash IS NULL OR length(PwdHash) = 0 OR PwdIterations <= 0)"),
                                           {login});
            if (id.isValid()) {
                SetPassword(id.toInt(), password);
                qCInfo(lcServer).noquote() << "password of" << login << "set from the settings";
            }
        } catch (const SqlError &e) {
            qCWarning(lcServer).noquote() << "password of" << login << "not set:" << e.Text();
        }
    }
}
