#include "ServerEngine.h"
#include "DemoData.h"
#include "ServerLog.h"
#include "ServerSession.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QPasswordDigestor>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(lcServer, "vlserver")

namespace {
constexpr int kPbkdf2Iterations = 20000;

QByteArray DeriveKey(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, 32);
}
} // namespace

ServerEngine::ServerEngine(const ServerConfig &config, QObject *parent) : QObject(parent), fConfig(config)
{
    RegisterAllMethods(fMethods, fConfig.testHooks);
    connect(&fServer, &QTcpServer::newConnection, this, &ServerEngine::OnNewConnection);
}

ServerEngine::~ServerEngine() { Stop(); }

void ServerEngine::Start()
{
    const bool fresh = !QFile::exists(fConfig.databasePath);
    fDb.Open(fConfig.databasePath);
    CreateSchema();
    if (fresh && fConfig.seedDemo)
        SeedDemo();
    QHostAddress address;
    if (!address.setAddress(fConfig.listenAddress))
        throw SqlError(QStringLiteral("Неверный адрес для прослушивания: %1").arg(fConfig.listenAddress));
    if (!fServer.listen(address, fConfig.port))
        throw SqlError(QStringLiteral("Не удалось открыть порт %1: %2").arg(fConfig.port).arg(fServer.errorString()));
}

void ServerEngine::Stop()
{
    fServer.close();
    // A deleted session takes itself out of fSessions: walk a copy.
    const QList<QPointer<ServerSession>> sessions = fSessions;
    for (const auto &s : sessions)
        if (s)
            delete s.data();
    fSessions.clear();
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

void ServerEngine::OnNewConnection()
{
    while (QTcpSocket *socket = fServer.nextPendingConnection()) {
        auto *session = new ServerSession(*this, socket);
        fSessions << session;
        connect(session, &QObject::destroyed, this, [this] {
            fSessions.removeIf([](const QPointer<ServerSession> &p) { return p.isNull(); });
            Q_EMIT SessionCountChanged(int(fSessions.size()));
        });
        Q_EMIT SessionCountChanged(int(fSessions.size()));
    }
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
    QDir dir(QStringLiteral(":/schema"));
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        QFile file(dir.filePath(f));
        if (!file.open(QIODevice::ReadOnly))
            throw SqlError(QStringLiteral("Не удалось прочитать схему %1").arg(f));
        fDb.ExecScript(QString::fromUtf8(file.readAll()));
    }
}

void ServerEngine::SetPassword(int userId, const QString &password)
{
    QByteArray salt(16, 0);
    for (auto &c : salt)
        c = char(QRandomGenerator::system()->bounded(256));
    fDb.Exec(QStringLiteral("UPDATE Users SET PwdSalt = ?, PwdHash = ?, PwdIterations = ? WHERE Id = ?"),
             {salt, DeriveKey(password, salt, kPbkdf2Iterations), kPbkdf2Iterations, userId});
}

int ServerEngine::Authenticate(const QString &user, const QString &password)
{
    SqlQuery q(fDb, QStringLiteral("SELECT Id, PwdSalt, PwdHash, PwdIterations FROM Users WHERE Login = ? COLLATE NOCASE AND Blocked = 0"));
    q.Bind(1, user);
    if (!q.Next()) {
        DeriveKey(password, QByteArray(16, 0), kPbkdf2Iterations); // same cost for unknown names
        return 0;
    }
    const QByteArray salt = q.Value(1).toByteArray();
    const QByteArray stored = q.Value(2).toByteArray();
    const int iterations = q.Value(3).toInt();
    if (stored.isEmpty() || iterations <= 0)
        return 0;
    const QByteArray given = DeriveKey(password, salt, iterations);
    // Compare in constant time.
    unsigned char diff = given.size() != stored.size();
    for (qsizetype i = 0; i < qMin(given.size(), stored.size()); ++i)
        diff |= (unsigned char)(given[i] ^ stored[i]);
    return diff == 0 ? q.Value(0).toInt() : 0;
}

void ServerEngine::SeedDemo()
{
    SeedDemoData(fDb, fConfig);
    const std::pair<QString, QString> accounts[] = {{fConfig.demoUser, fConfig.demoPassword}, {fConfig.viewerUser, fConfig.viewerPassword}};
    for (const auto &[login, password] : accounts) {
        const int id = fDb.Scalar(QStringLiteral("SELECT Id FROM Users WHERE Login = ?"), {login}).toInt();
        if (id > 0 && !password.isEmpty())
            SetPassword(id, password);
    }
}
