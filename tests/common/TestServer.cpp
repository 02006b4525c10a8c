#include "TestServer.h"
#include "ServerSession.h"
#include "WaitUntil.h"
#include "db/SqlDb.h"
#include "platform/core/EpollDispatcher.h"
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <sqlite3.h>
#include <stdexcept>

namespace {

// Databases made new by a test server of this process, by what their making depends on: the next
// server of the same settings starts from a copy instead of running every schema script and the
// demo data again (most of a test server's start).
class TDatabaseTemplates
{
public:
    static TDatabaseTemplates &Instance()
    {
        static TDatabaseTemplates t;
        return t;
    }

    static QByteArray Key(const ServerConfig &c)
    {
        QByteArray k;
        for (const QString &s : {c.demoUser, c.demoPassword, c.viewerUser, c.viewerPassword, c.secondUser, c.secondPassword})
            k += s.toUtf8() + '\0';
        k += char('0' + int(c.seedDemo)) + char('0' + int(c.seedDemoNetwork));
        return k;
    }

    // Copies the template of key into folder; false if there is none (folder left empty).
    bool CopyTo(const QByteArray &key, const QString &folder)
    {
        QMutexLocker lock(&fMutex);
        const auto it = fMade.constFind(key);
        if (it == fMade.constEnd())
            return false;
        const QDir from(it->folder);
        const QDir to(folder);
        bool ok = true;
        for (const QString &name : from.entryList(QDir::Files))
            ok = ok && QFile::copy(from.filePath(name), to.filePath(name));
        // Files the demo data placed beside the database are named by their whole path.
        sqlite3 *db = nullptr;
        ok = ok && sqlite3_open(to.filePath(QStringLiteral("test.db")).toUtf8().constData(), &db) == SQLITE_OK;
        if (ok) {
            sqlite3_stmt *st = nullptr;
            ok = sqlite3_prepare_v2(db, "UPDATE SchemLayers SET Params = replace(Params, ?1, ?2) WHERE instr(Params, ?1) > 0", -1, &st, nullptr) == SQLITE_OK;
            const QByteArray was = (it->madeIn + QLatin1Char('/')).toUtf8();
            const QByteArray now = (to.absolutePath() + QLatin1Char('/')).toUtf8();
            if (ok) {
                sqlite3_bind_text(st, 1, was.constData(), int(was.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, now.constData(), int(now.size()), SQLITE_TRANSIENT);
                ok = sqlite3_step(st) == SQLITE_DONE;
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        if (!ok)
            for (const QString &name : to.entryList(QDir::Files))
                QFile::remove(to.filePath(name));
        return ok;
    }

    // Keeps a copy of a database just made (page by page) with the files beside it.
    void Keep(const QByteArray &key, sqlite3 *source, const QString &folder)
    {
        QMutexLocker lock(&fMutex);
        if (fMade.contains(key) || !fRoot.isValid())
            return;
        const QString to = fRoot.filePath(QString::number(fMade.size()));
        if (!QDir().mkpath(to))
            return;
        const QDir beside(folder);
        for (const QString &name : beside.entryList(QDir::Files))
            if (!name.startsWith(QLatin1String("test.db")) && !QFile::copy(beside.filePath(name), QDir(to).filePath(name)))
                return;
        sqlite3 *db = nullptr;
        const QByteArray path = QDir(to).filePath(QStringLiteral("test.db")).toUtf8();
        bool ok = sqlite3_open(path.constData(), &db) == SQLITE_OK;
        if (ok) {
            sqlite3_backup *b = sqlite3_backup_init(db, "main", source, "main");
            ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
            ok = sqlite3_backup_finish(b) == SQLITE_OK && ok;
        }
        sqlite3_close(db);
        if (ok)
            fMade.insert(key, {beside.absolutePath(), to});
    }

private:
    struct TMade
    {
        QString madeIn; // the folder whose path the copy names
        QString folder;
    };
    QMutex fMutex;
    QTemporaryDir fRoot;
    QHash<QByteArray, TMade> fMade;
};

} // namespace

TestServer::TestServer(std::function<void(ServerConfig &)> tune, bool qtDispatcher)
{
    fConfig.port = 0;
    fConfig.databasePath = fDir.filePath(QStringLiteral("test.db"));
    fConfig.testHooks = true;
    fConfig.demoUser = QString::fromLatin1(User);
    fConfig.demoPassword = QString::fromLatin1(Password);
    fConfig.viewerUser = QString::fromLatin1(Viewer);
    fConfig.viewerPassword = QString::fromLatin1(ViewerPassword);
    fConfig.secondUser = QString::fromLatin1(Second);
    fConfig.secondPassword = QString::fromLatin1(SecondPassword);
    // Tests that want the demo network ask for it.
    fConfig.seedDemoNetwork = false;
    // Limits a loaded machine meets: a test that tests one of them sets its own.
    ApplyTestLimits(fConfig);
    const QString ownPath = fConfig.databasePath;
    if (tune)
        tune(fConfig);
    // A database of the test's own folder starts as a copy of one made before with the same
    // settings, if there is one; else it is made and kept.
    QByteArray templateKey;
    if (fConfig.databasePath == ownPath) {
        templateKey = TDatabaseTemplates::Key(fConfig);
        if (TDatabaseTemplates::Instance().CopyTo(templateKey, fDir.path()))
            templateKey.clear();
    }
    if (!qtDispatcher)
        fThread.setEventDispatcher(new EpollDispatcher);
    fThread.start();
    QString error;
    auto *holder = new QObject;
    holder->moveToThread(&fThread);
    QMetaObject::invokeMethod(holder, [this, &error, &templateKey] {
        try {
            fEngine = new ServerEngine(fConfig);
            fEngine->Start();
            fPort = fEngine->Port();
            if (!templateKey.isEmpty())
                TDatabaseTemplates::Instance().Keep(templateKey, fEngine->Db().Handle(), fDir.path());
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    }, Qt::BlockingQueuedConnection);
    holder->deleteLater();
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

TestServer::~TestServer()
{
    Kill();
    fThread.quit();
    fThread.wait();
}

void TestServer::Run(const std::function<void(ServerEngine &)> &f)
{
    if (!fEngine)
        return;
    QMetaObject::invokeMethod(fEngine, [this, &f] { f(*fEngine); }, Qt::BlockingQueuedConnection);
}

void TestServer::Kill()
{
    if (!fEngine)
        return;
    ServerEngine *e = fEngine;
    QMetaObject::invokeMethod(e, [e] { delete e; }, Qt::BlockingQueuedConnection);
    fEngine = nullptr;
}

bool TestServer::Position(const QString &provider, const QString &sql)
{
    auto left = std::make_shared<std::atomic<int>>(0);
    Run([&](ServerEngine &e) {
        for (ServerSession *s : e.Sessions()) {
            ++*left;
            const bool queued = s->RunInTurn([left, provider, sql](ServerSession &session) {
                Provider &p = session.GetProvider(provider);
                p.Reset();
                p.sql = sql;
                --*left;
            });
            if (!queued)
                --*left;
        }
    });
    return PollUntil([&] { return left->load() == 0; });
}

void TestServer::Exec(const QString &sql, const QVariantList &params)
{
    Run([&](ServerEngine &e) { e.Db().Exec(sql, params); });
}

QVariant TestServer::Scalar(const QString &sql, const QVariantList &params)
{
    QVariant v;
    Run([&](ServerEngine &e) { v = e.Db().Scalar(sql, params); });
    return v;
}
