/*
 * Runs the FTP update against a real server process on the loopback address and checks the files,
 * messages and stop requests that result. FtpServer starts pyftpdlib once for the fixture's tests,
 * and they are skipped if it can't start. Each test works in a remote subfolder of its own name
 * and in its own local folder, where SetUp makes the remote files an hour newer. Updater builds a
 * configured TFTPUpdate whose effects go to a Recorder, and CheckUpdate returns Continue when the
 * program may go on starting or Stop when it must end.
 */
#include "shell/update/FTPUpdate.h"
#include "platform/core/IniFile.h"
#include "UpdateTestKit.h"
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <csignal>
#include <sys/prctl.h>

using namespace updatekit;

namespace {
const QString kNoConnection = QStringLiteral("Не удалось подключиться к FTP серверу!");
const QString kUpdating = QStringLiteral("Внимание будет производиться обновление программы!");
const QString kDone = QStringLiteral("Обновление завершено! Необходимо перезапустить программу!");
// Details follow this text in the message, so tests compare it with startsWith.
const QString kUpdateError = QStringLiteral("Ошибка обновления программы!");
const QString kUser = QStringLiteral("velmor");
// The letters outside ASCII make the login depend on the password being encoded as the server
// expects.
const QString kPassword = QStringLiteral("S3cr3t-Пароль");

// Listening on port 0 lets the system choose a free port. The socket closes on return, so nothing
// holds the port afterwards and another process may take it. Gives 0 if listening fails.
int FreePort()
{
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost, 0) ? s.serverPort() : 0;
}

// A python FTP server (pyftpdlib) on 127.0.0.1 serving one folder, with its log kept.
class FtpServer
{
public:
    ~FtpServer() { Stop(); }

    // Makes up to three attempts, each on a newly chosen port, since a port can be taken between
    // FreePort and the server's own bind. Success means that a TCP connection was accepted, not
    // merely that the process started. On failure why holds the text shown as the skip reason.
    bool Start(const QString &root, QString &why)
    {
        const QString python = FindPython();
        if (python.isEmpty()) {
            why = "python3 with pyftpdlib is not installed (Debian: python3-pyftpdlib)";
            return false;
        }
        for (int attempt = 0; attempt < 3; ++attempt) {
            fPort = FreePort();
            fProc.setProcessChannelMode(QProcess::SeparateChannels);
            // The server goes with the test process, even when that one dies.
            fProc.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
            fProc.start(python, {"-u", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(fPort), "-d", root,
                                 "-u", kUser, "-P", kPassword, "-w"});
            if (!fProc.waitForStarted(10000))
                continue;
            const QDeadlineTimer deadline(15000);
            // Ends early when the server process exits, for instance because it could not bind, so
            // the next attempt need not wait out the 15 seconds.
            while (!deadline.hasExpired() && fProc.state() == QProcess::Running) {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, quint16(fPort));
                if (probe.waitForConnected(250))
                    return true;
                // Serves as the pause between probes and also lets QProcess notice an exit, as no
                // event loop runs here.
                fProc.waitForFinished(100);
            }
            Stop();
        }
        why = "the FTP server did not start: " + QString::fromUtf8(fLog + fProc.readAllStandardError());
        return false;
    }

    // Asks the process to end and kills it if it is still there after 5 seconds. A repeated call
    // returns at once, so the destructor may follow an earlier Stop.
    void Stop()
    {
        if (fProc.state() == QProcess::NotRunning)
            return;
        fProc.terminate();
        if (!fProc.waitForFinished(5000)) {
            fProc.kill();
            fProc.waitForFinished(5000);
        }
    }

    int Port() const { return fPort; }

    // Waits (bounded) until the log holds text.
    bool LogHas(const QString &text, int ms = 5000)
    {
        const QDeadlineTimer deadline(ms);
        for (;;) {
            // The log is only ever added to, so lines of earlier transfers still match. Callers
            // therefore search for the test's folder together with a byte count. Reading comes
            // before the deadline check, which gives output that arrived during the last wait one
            // more look.
            fLog += fProc.readAllStandardError() + fProc.readAllStandardOutput();
            if (QString::fromUtf8(fLog).contains(text))
                return true;
            if (deadline.hasExpired())
                return false;
            fProc.waitForReadyRead(100);
        }
    }

private:
    // Tries the system interpreter before the one on the PATH, and accepts one only if it can
    // import pyftpdlib. Returns an empty string if neither can.
    static QString FindPython()
    {
        for (const QString &p : {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable("python3")}) {
            if (p.isEmpty() || !QFileInfo(p).isExecutable())
                continue;
            QProcess check;
            check.start(p, {"-c", "import pyftpdlib"});
            if (check.waitForFinished(15000) && check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0)
                return p;
            // An interpreter that has not finished within 15 seconds is still running here and
            // must be ended before check is destroyed.
            check.kill();
            check.waitForFinished(2000);
        }
        return {};
    }

    QProcess fProc;
    QByteArray fLog;
    int fPort = 0;
};

// The server and its root folder are shared by all tests of the suite, while local belongs to one
// test. Separate remote subfolders keep the tests from seeing each other's uploads.
class FTPUpdate : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        root = std::make_unique<QTemporaryDir>();
        server = std::make_unique<FtpServer>();
        // An empty server pointer is the sign for SetUp to skip the test.
        if (!server->Start(root->path(), skipReason))
            server.reset();
    }
    static void TearDownTestSuite()
    {
        // The server goes first because it serves the folder that is deleted next.
        server.reset(); // stops the server
        root.reset();
    }

    // Tests that loop over cases also call this directly to get back to the starting state, so it
    // must cope with files left by the case before.
    void SetUp() override
    {
        if (!server)
            GTEST_SKIP() << skipReason.toStdString();
        folder = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears .new and .old files of an earlier case, which could otherwise be resumed or be
        // taken for the result of the next one.
        for (const QString &name : QDir(local.path()).entryList(QDir::Files))
            QFile::remove(Local(name));
        // Both remote files are dated one hour after the local ones, so an update is due unless a
        // test changes this.
        WriteFile(Remote("velmor"), "new program", kT0.addSecs(3600));
        WriteFile(Remote("VLserverN.tlb"), "new tlb", kT0.addSecs(3600));
        WriteFile(Local("velmor"), "old program", kT0);
        // Execute permission is set here so that tests can check that the replaced program still
        // has it.
        QFile::setPermissions(Local("velmor"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        WriteFile(Local("VLserverN.tlb"), "old tlb", kT0);
    }

    QString Remote(const QString &name) const { return root->filePath(folder + '/' + name); }
    QString Local(const QString &name) const { return local.filePath(name); }

    // The settings are filled in directly, without Init, so a test can change single fields before
    // it calls CheckUpdate. Messages, stops and progress end up in the given Recorder.
    TFTPUpdate Updater(Recorder &r) const
    {
        TFTPUpdate u(r.Env(Local("velmor")));
        u.isNeed = true;
        u.host = "127.0.0.1";
        u.port = server->Port();
        u.user = kUser;
        u.password = kPassword;
        u.path = folder;
        u.fileName = "velmor";
        u.ConnectTimeout = 5;
        u.StallTimeout = 10;
        return u;
    }
    TUpdateResult Run(Recorder &r) const { return Updater(r).CheckUpdate(); }

    static std::unique_ptr<QTemporaryDir> root;
    static std::unique_ptr<FtpServer> server;
    static QString skipReason;
    QTemporaryDir local;
    QString folder;
};

std::unique_ptr<QTemporaryDir> FTPUpdate::root;
std::unique_ptr<FtpServer> FTPUpdate::server;
QString FTPUpdate::skipReason;

// Fills byte i with the low 8 bits of i * 7 + i / 251. The second term shifts the sequence every
// 251 bytes: byte 251 is 222 where 7 * 251 alone would give 221. A part appended at a wrong offset
// is therefore likely to show. A shorter pattern is always the beginning of a longer one.
QByteArray Pattern(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 251) & 0xFF);
    return b;
}
}

TEST(FTPUpdateSettings, InitReadsTheSectionAndAnAbsentOneDoesNothing)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("VLclient.ini");
    WriteFile(ini,
              "[FTPUpdate]\nDoUpdate=1\nhost=ftp.example\nuser=upd\npassword=pw\nport=2121\npath=/pub/velmor\n"
              "fileName=velmor\n",
              kT0);
    Recorder rec;
    TFTPUpdate u(rec.Env(dir.filePath("velmor")));
    u.Init(TIniFile(ini));
    EXPECT_TRUE(u.isNeed);
    EXPECT_EQ(u.host, "ftp.example");
    EXPECT_EQ(u.user, "upd");
    EXPECT_EQ(u.password, "pw");
    EXPECT_EQ(u.port, 2121);
    EXPECT_EQ(u.path, "/pub/velmor");
    EXPECT_EQ(u.fileName, "velmor");

    // Without the section the port stays at 21 and isNeed stays false, so CheckUpdate returns
    // before it shows anything.
    WriteFile(ini, "[Connection]\nVLServerHost=x\n", kT0);
    TFTPUpdate none(rec.Env(dir.filePath("velmor")));
    none.Init(TIniFile(ini));
    EXPECT_FALSE(none.isNeed);
    EXPECT_EQ(none.port, 21);
    EXPECT_EQ(none.CheckUpdate(), TUpdateResult::Continue);
    EXPECT_TRUE(rec.messages.isEmpty());
}

TEST_F(FTPUpdate, NewerRemoteProgramReplacesProgramAndTypeLibrary)
{
    Recorder rec;
    EXPECT_EQ(Run(rec), TUpdateResult::Stop);
    EXPECT_EQ(rec.messages, (QStringList{kUpdating, kDone}));
    EXPECT_EQ(rec.stops, QList<int>{0});
    EXPECT_EQ(rec.waits, (QStringList{"show", "hide"}));
    // 11 is the length of "new program", so the progress maximum is the size of the remote file.
    EXPECT_TRUE(rec.progressMax.contains(qint64(11)));
    EXPECT_EQ(ReadFile(Local("velmor")), "new program");
    EXPECT_EQ(ReadFile(Local("velmor.old")), "old program");
    EXPECT_EQ(ReadFile(Local("VLserverN.tlb")), "new tlb");
    EXPECT_EQ(ReadFile(Local("VLserverN.old")), "old tlb");
    EXPECT_FALSE(QFileInfo::exists(Local("velmor.new")));
    EXPECT_FALSE(QFileInfo::exists(Local("VLserverN.new")));
    EXPECT_TRUE(QFileInfo(Local("velmor")).isExecutable());
    // The local copy takes over the remote time. Both are then kT0 plus 3600 seconds, which is why
    // the next run finds nothing to do.
    EXPECT_EQ(Stamp(Local("velmor")), kT0.addSecs(3600).toSecsSinceEpoch());

    // Up to date now; a later upload replaces again over the old copies.
    Recorder again;
    EXPECT_EQ(Run(again), TUpdateResult::Continue);
    EXPECT_TRUE(again.messages.isEmpty());
    WriteFile(Remote("velmor"), "third program", kT0.addSecs(7200));
    Recorder third;
    EXPECT_EQ(Run(third), TUpdateResult::Stop);
    EXPECT_EQ(ReadFile(Local("velmor")), "third program");
    // The second update moves the program of the first one aside, so the earlier velmor.old is
    // replaced and only one old copy is kept.
    EXPECT_EQ(ReadFile(Local("velmor.old")), "new program");
}

TEST_F(FTPUpdate, EqualOrOlderRemoteProgramIsLeftAlone)
{
    // Only a strictly newer remote file counts. The contents differ in both cases, so the time
    // alone decides.
    for (int offset : {0, -60}) {
        WriteFile(Remote("velmor"), "other program", kT0.addSecs(offset));
        Recorder rec;
        EXPECT_EQ(Run(rec), TUpdateResult::Continue) << offset;
        EXPECT_TRUE(rec.messages.isEmpty()) << offset;
        EXPECT_TRUE(rec.stops.isEmpty());
        EXPECT_EQ(ReadFile(Local("velmor")), "old program");
        EXPECT_FALSE(QFileInfo::exists(Local("velmor.new")));
    }
}

TEST_F(FTPUpdate, InterruptedDownloadIsResumed)
{
    const QByteArray program = Pattern(300000);
    WriteFile(Remote("velmor"), program, kT0.addSecs(3600));
    // An interrupted download carries the date of the remote file it is a part of.
    WriteFile(Local("velmor.new"), program.left(100000), kT0.addSecs(3600));

    Recorder rec;
    EXPECT_EQ(Run(rec), TUpdateResult::Stop);
    EXPECT_EQ(rec.stops, QList<int>{0});
    EXPECT_TRUE(ReadFile(Local("velmor")) == program);
    // The local part holds 100000 of 300000 bytes, so the transfer must start at that offset. The
    // final content would be equal after a full download too; the server log tells the two apart.
    EXPECT_TRUE(server->LogHas(folder + "/velmor completed=1 bytes=200000"))
        << "only the missing 200000 bytes are fetched";
    ASSERT_FALSE(rec.progress.isEmpty());
    EXPECT_TRUE(rec.progressMax.contains(qint64(program.size())));
    EXPECT_TRUE(rec.progress.contains(qint64(program.size())));
    for (qint64 p : rec.progress)
        EXPECT_TRUE(p >= 100000 || p <= 7) << p; // positions count the resumed part (the type library has 7 bytes)

    // A leftover longer than the remote file cannot be a part of it: fetched whole.
    const QByteArray next = Pattern(50000);
    WriteFile(Remote("velmor"), next, kT0.addSecs(7200));
    // The 60000 bytes begin with exactly the 50000 of the remote file, and the date differs as
    // well. The log entry of 50000 bytes shows that nothing was reused.
    WriteFile(Local("velmor.new"), Pattern(60000), kT0);
    Recorder again;
    EXPECT_EQ(Run(again), TUpdateResult::Stop);
    EXPECT_TRUE(ReadFile(Local("velmor")) == next);
    EXPECT_TRUE(server->LogHas(folder + "/velmor completed=1 bytes=50000"));
}

TEST_F(FTPUpdate, LeftoverOfAnotherRemoteVersionIsNotResumed)
{
    // A part of an earlier upload, then the remote file was replaced by a newer one of the same size.
    const QByteArray earlier = Pattern(300000);
    // Size can't reveal the change, as both uploads have 300000 bytes, so the date must: the part
    // is from kT0 plus 3600 and the remote file from kT0 plus 7200. The uniform filling makes
    // leftover pattern bytes visible.
    const QByteArray program = QByteArray(300000, 'n');
    WriteFile(Remote("velmor"), program, kT0.addSecs(7200));
    WriteFile(Local("velmor.new"), earlier.left(100000), kT0.addSecs(3600));

    Recorder rec;
    EXPECT_EQ(Run(rec), TUpdateResult::Stop);
    // value(1) gives an empty string when there is no second message, so the check fails without
    // an out-of-range access.
    EXPECT_EQ(rec.messages.value(1), kDone);
    EXPECT_TRUE(ReadFile(Local("velmor")) == program) << "the program is the new upload, not a mix of two";
    EXPECT_TRUE(server->LogHas(folder + "/velmor completed=1 bytes=300000"));
}

TEST_F(FTPUpdate, ConnectionFailuresOnlyShowAMessage)
{
    // These cases fail before a session is open. The updater then shows one message and returns
    // Continue, so an unreachable server does not keep the program from starting.
    struct Case { const char *name; QString host; int port; QString password; } cases[] = {
        {"nobody listening", "127.0.0.1", FreePort(), kPassword},
        {"wrong password", "127.0.0.1", server->Port(), kPassword + "x"},
        {"malformed host", "bad host@127.0.0.1", server->Port(), kPassword},
    };
    for (const Case &c : cases) {
        Recorder rec;
        TFTPUpdate u = Updater(rec);
        u.host = c.host;
        u.port = c.port;
        u.password = c.password;
        EXPECT_EQ(u.CheckUpdate(), TUpdateResult::Continue) << c.name;
        EXPECT_EQ(rec.messages, QStringList{kNoConnection}) << c.name;
        EXPECT_TRUE(rec.stops.isEmpty()) << c.name;
        EXPECT_EQ(ReadFile(Local("velmor")), "old program");
    }
}

TEST_F(FTPUpdate, FailuresAfterConnectingStopWithTheProgramIntact)
{
    // Here the login works and a later step fails, which must give Stop, unlike a failed
    // connection. In the last case the program itself is on the server, yet it must not be swapped
    // in without its type library.
    struct Case { const char *name; std::function<void(TFTPUpdate &)> setUp; } cases[] = {
        {"no remote folder", [](TFTPUpdate &u) { u.path = "missing"; }},
        {"no remote program", [](TFTPUpdate &u) { u.fileName = "missing"; }},
        {"no remote type library", [this](TFTPUpdate &) { QFile::remove(Remote("VLserverN.tlb")); }},
    };
    for (const Case &c : cases) {
        // Restores the remote and local files, as a case may have removed or downloaded some.
        SetUp();
        Recorder rec;
        TFTPUpdate u = Updater(rec);
        c.setUp(u);
        EXPECT_EQ(u.CheckUpdate(), TUpdateResult::Stop) << c.name;
        ASSERT_FALSE(rec.messages.isEmpty()) << c.name;
        EXPECT_TRUE(rec.messages.last().startsWith(kUpdateError)) << rec.messages.last().toStdString();
        EXPECT_FALSE(rec.messages.join(' ').contains(kPassword));
        EXPECT_EQ(rec.stops, QList<int>{0}) << c.name;
        // The wait window must be closed on the error path too, so shows and hides have to
        // balance.
        EXPECT_EQ(rec.waits.count("show"), rec.waits.count("hide")) << c.name;
        EXPECT_EQ(ReadFile(Local("velmor")), "old program") << c.name;
        EXPECT_EQ(ReadFile(Local("VLserverN.tlb")), "old tlb") << c.name;
        EXPECT_FALSE(QFileInfo::exists(Local("velmor.old"))) << c.name;
    }
}

TEST_F(FTPUpdate, FailedReplacementPutsTheOldFilesBack)
{
    // Each pair holds the source and target name of the rename that the Recorder refuses.
    // Whichever of the two files is refused, both must end up with their old content.
    struct Case { QPair<QString, QString> refused; } cases[] = {
        {{"velmor.new", "velmor"}},
        {{"VLserverN.new", "VLserverN.tlb"}},
    };
    for (const Case &c : cases) {
        SetUp();
        Recorder rec;
        rec.failRenames << c.refused;
        EXPECT_EQ(Run(rec), TUpdateResult::Stop) << c.refused.first.toStdString();
        EXPECT_EQ(rec.stops, QList<int>{0});
        ASSERT_FALSE(rec.messages.isEmpty());
        EXPECT_TRUE(rec.messages.last().startsWith(kUpdateError + '\n')) << rec.messages.last().toStdString();
        EXPECT_TRUE(rec.messages.last().contains(QStringLiteral("восстановлен"))) << rec.messages.last().toStdString();
        EXPECT_EQ(ReadFile(Local("velmor")), "old program");
        EXPECT_EQ(ReadFile(Local("VLserverN.tlb")), "old tlb");
        EXPECT_TRUE(QFileInfo(Local("velmor")).isExecutable());
        EXPECT_EQ(ReadFile(Local("velmor.new")), "new program") << "the download is kept for the next start";
    }
}
