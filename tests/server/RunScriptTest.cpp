// scripts/run.sh with the build as it is: a wrong password in the password file is reported and
// ends the script with the client's non-zero code.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Runs run.sh as a child process with a prepared password file and environment, waits for it to
// end, then checks its exit code, its printed text and the permissions of the files it left.
TEST(RunScript, WrongPasswordInThePasswordFileIsReported)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps.sh installs xvfb)";
    QTemporaryDir dir;
    {
        // The inner block closes the file, so its text is on disk before the script starts.
        QFile pass(dir.filePath(QStringLiteral("demo.pass")));
        ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
        pass.write("not-the-password\n");
    }
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child must not see the desktop of whoever runs the test; it is left with the virtual
    // display looked for above.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("VELMOR_SKIP_BUILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("VELMOR_BUILD_DIR"), QStringLiteral(VELMOR_BINARY_DIR));
    env.insert(QStringLiteral("VELMOR_RUN_DIR"), dir.path());
    env.insert(QStringLiteral("VELMOR_PORT"), QStringLiteral("0"));
    run.setProcessEnvironment(env);
    // With both streams merged, the checks below find a message whether it went to stdout or
    // stderr.
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("bash"), {QStringLiteral(VELMOR_SOURCE_DIR "/scripts/run.sh")});
    ASSERT_TRUE(run.waitForFinished(90000)) << "run.sh did not end";
    const QString out = QString::fromUtf8(run.readAll());
    EXPECT_EQ(run.exitCode(), 4) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Вход не выполнен"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Внимание! Вы ошиблись при вводе имени или пароля."))) << out.toStdString();
    // What run.sh made is the owner's only.
    for (const char *f : {"vlserver.ini", "vlserver.db"})
        EXPECT_EQ(QFile::permissions(dir.filePath(QString::fromLatin1(f))) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::Permissions()) << f;
}
