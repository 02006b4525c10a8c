#include "TestServer.h"
#include "ServerSession.h"
#include "WaitUntil.h"
#include "db/SqlDb.h"
#include "platform/core/EpollDispatcher.h"
#include <stdexcept>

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
    if (tune)
        tune(fConfig);
    if (!qtDispatcher)
        fThread.setEventDispatcher(new EpollDispatcher);
    fThread.start();
    QString error;
    auto *holder = new QObject;
    holder->moveToThread(&fThread);
    QMetaObject::invokeMethod(holder, [this, &error] {
        try {
            fEngine = new ServerEngine(fConfig);
            fEngine->Start();
            fPort = fEngine->Port();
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
