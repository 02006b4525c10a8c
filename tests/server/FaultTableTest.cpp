// The vlserver program over a database in trouble: each fault gives its message, the calls that
// can work go on working, and nothing stored is lost.
#include "ServerProcess.h"
#include "WaitUntil.h"
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace {

// A database of the demo data, made by the server itself and closed again.
void MakeDatabase(ServerProcess &s, const QByteArray &extraIni = {})
{
    s.WriteIni(extraIni);
    ASSERT_TRUE(s.Start()) << s.Log().toStdString();
    s.Stop();
}

QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// What the tests read back of the stored data (through SQLite, after the server has ended).
QString Stored(const QString &db)
{
    SqlDb d;
    d.Open(db);
    return d.Scalar("PRAGMA quick_check").toString() + QStringLiteral(" | ")
         + d.Scalar("SELECT group_concat(Login || ':' || cdNumber, ',') FROM Users").toString() + QStringLiteral(" | ")
         + d.Scalar("SELECT COUNT(*) FROM Objects").toString();
}

const QVariantList kWrite = {2, "дом", "корпус", "строение", "вход"};   // CaptionDeviders mode 2

} // namespace

TEST(FaultTable, DamagedPagesAreRefusedAtStartNamingTheFile)
{
    ServerProcess s;
    MakeDatabase(s);
    QByteArray bytes = FileBytes(s.Db());
    const int pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
    ASSERT_GT(bytes.size(), 4 * pageSize);
    // The header stays; the pages behind it are overwritten.
    for (qsizetype i = pageSize; i < bytes.size() - pageSize; i += 7)
        bytes[i] = char(0xA5);
    ServerProcess::WriteFile(s.Db(), bytes);
    s.err.clear();
    EXPECT_FALSE(s.Start());
    EXPECT_NE(s.proc.exitCode(), 0);
    const QString log = s.Log();
    EXPECT_TRUE(log.contains(QStringLiteral("повреждена"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QDir::toNativeSeparators(s.Db()))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("terminate"))) << log.toStdString();
    EXPECT_EQ(FileBytes(s.Db()), bytes) << "the damaged file is left as it was";
}

TEST(FaultTable, EmptyFileBecomesANewDatabase)
{
    ServerProcess s;
    ServerProcess::WriteFile(s.Db(), {});
    s.WriteIni();
    ASSERT_TRUE(s.Start()) << s.Log().toStdString();
    TDM dm;
    EXPECT_NO_THROW(LogInTestDM(dm, s.port));
    EXPECT_TRUE(s.Log().contains(QStringLiteral("is empty"))) << s.Log().toStdString();
}

// The faults that strike a running server: each write is refused with its message while reads
// go on, and what was stored stays.
TEST(FaultTable, WriteFaultsOfARunningServer)
{
    struct Fault
    {
        const char *what;
        const char *message;
        // Brings the fault on (false: cannot be done here, the case is skipped) and takes it away.
        std::function<bool(ServerProcess &, QString &why)> on;
        std::function<void(ServerProcess &)> off;
    };
    std::unique_ptr<QProcess> locker;
    QString mountPoint;
    const Fault faults[] = {
        {"another process holds the write lock", "База данных занята другим процессом",
         [&](ServerProcess &s, QString &why) {
             const QString py = QStandardPaths::findExecutable(QStringLiteral("python3"));
             if (py.isEmpty()) {
                 why = QStringLiteral("python3 is not installed");
                 return false;
             }
             locker = std::make_unique<QProcess>();
             // The lock waits for whatever the server holds at the moment (a loaded machine may
             // keep it a while); the test goes on once python says it holds the lock.
             locker->start(py, {"-c", "import sqlite3,sys\n"
                                      "c=sqlite3.connect(sys.argv[1],isolation_level=None,timeout=600)\n"
                                      "c.execute('BEGIN EXCLUSIVE')\nprint('locked',flush=True)\nsys.stdin.readline()\n"
                                      "c.execute('ROLLBACK')\n",
                                s.Db()});
             QByteArray said;
             const bool locked = WaitUntil([&] {
                 said += locker->readAllStandardOutput();
                 return said.contains("locked\n") || locker->state() == QProcess::NotRunning;
             }) && said.contains("locked\n");
             if (!locked)
                 ADD_FAILURE() << "python did not take the lock: " << locker->readAllStandardError().toStdString();
             return locked;
         },
         [&](ServerProcess &) {
             locker->write("\n");
             locker->closeWriteChannel();
             locker->waitForFinished(TestWaitMs);
         }},
        {"the database file is read-only", "доступна только для чтения",
         [&](ServerProcess &s, QString &why) {
             // chattr: a plain mode change does not stop the superuser.
             s.Stop();
             if (QProcess::execute(QStringLiteral("chattr"), {"+i", s.Db()}) != 0) {
                 why = QStringLiteral("chattr +i is not possible here");
                 return false;
             }
             return s.Start();
         },
         [&](ServerProcess &s) {
             s.Stop();
             QProcess::execute(QStringLiteral("chattr"), {"-i", s.Db()});
         }},
        {"the disk is full", "Нет места на диске",
         [&](ServerProcess &s, QString &why) {
             // The database moves to a small file system of its own, which is then filled.
             s.Stop();
             mountPoint = s.Path(QStringLiteral("small"));
             QDir().mkpath(mountPoint);
             if (mount("tmpfs", mountPoint.toUtf8().constData(), "tmpfs", 0, "size=16m") != 0) {
                 why = QStringLiteral("no tmpfs can be mounted here");
                 mountPoint.clear();
                 return false;
             }
             QFile::copy(s.Db(), mountPoint + QStringLiteral("/vlserver.db"));
             QFile::remove(s.Db());
             QFile::link(mountPoint + QStringLiteral("/vlserver.db"), s.Db());
             ServerProcess::WriteFile(s.Ini(), "[Server]\nPort=0\nDatabase=" + mountPoint.toUtf8() + "/vlserver.db\n[Demo]\nPassword=x\n");
             if (!s.Start())
                 return false;
             QFile filler(mountPoint + QStringLiteral("/filler"));
             filler.open(QIODevice::WriteOnly);
             const QByteArray block(4096, 'x');
             while (filler.write(block) == block.size() && filler.flush()) {
             }
             return true;
         },
         [&](ServerProcess &) { QFile::remove(mountPoint + QStringLiteral("/filler")); }},
    };
    for (const Fault &f : faults) {
        SCOPED_TRACE(f.what);
        ServerProcess s;
        MakeDatabase(s);
        const QString before = Stored(s.Db());
        ASSERT_TRUE(before.startsWith(QStringLiteral("ok | "))) << before.toStdString();
        ASSERT_TRUE(s.Start()) << s.Log().toStdString();
        QString why;
        if (!f.on(s, why)) {
            f.off(s);
            if (!mountPoint.isEmpty()) {
                s.Stop();
                umount(mountPoint.toUtf8().constData());
                mountPoint.clear();
            }
            if (!why.isEmpty()) {
                std::cout << "[  SKIPPED ] " << f.what << ": " << why.toStdString() << std::endl;
                continue;
            }
            FAIL() << "the fault could not be brought on: " << s.Log().toStdString();
        }
        try {
            auto dm = std::make_unique<TDM>();
            LogInTestDM(*dm, s.port);
            // The write is refused with its Russian message...
            QVector<TServerArg> args;
            for (const QVariant &v : kWrite)
                args << TServerArg(v);
            try {
                dm->AppServer(QStringLiteral("CaptionDeviders"), args);
                ADD_FAILURE() << "the write went through";
            } catch (const EServerError &e) {
                EXPECT_TRUE(e.Text().contains(QString::fromUtf8(f.message))) << e.Text().toStdString();
            }
            // ...while the reads go on.
            EXPECT_EQ(dm->AppServer(QStringLiteral("IamLive")).toInt(), 1);
            dm->cdsPotrSystem.Close();
            dm->AppServer(QStringLiteral("GetMyAccRules"), {1});
            dm->cdsPotrSystem.Open();
            EXPECT_GT(dm->cdsPotrSystem.RecordCount(), 10);
            dm->cdsPotrSystem.Close();
            f.off(s);
            if (s.proc.state() == QProcess::NotRunning) {
                ASSERT_TRUE(s.Start()) << s.Log().toStdString();
                dm = std::make_unique<TDM>();
                LogInTestDM(*dm, s.port);
            }
            // Once the fault is gone the same write works.
            EXPECT_NO_THROW(dm->AppServer(QStringLiteral("CaptionDeviders"), args));
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what() << "\n" << s.Log().toStdString();
        }
        const QString log = s.Log();
        s.Stop();
        EXPECT_FALSE(log.contains(QStringLiteral("terminate"))) << log.toStdString();
        const QString after = Stored(s.Db());
        EXPECT_EQ(after, QString(before).replace(QStringLiteral("demo:д."), QStringLiteral("demo:дом"))) << "nothing stored is lost";
        if (!mountPoint.isEmpty()) {
            QFile::remove(s.Db());
            umount(mountPoint.toUtf8().constData());
            mountPoint.clear();
        }
    }
}
