#pragma once
// The vlserver program run as its own process over a settings file in a temporary folder.
#include "ServerTestKit.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

struct ServerProcess
{
    static QString Program() { return QStringLiteral(VELMOR_BINARY_DIR "/server/vlserver"); }

    QTemporaryDir dir;
    QProcess proc;
    quint16 port = 0;
    QString err;       // standard error so far

    QString Path(const QString &name) const { return dir.filePath(name); }
    QString Ini() const { return Path(QStringLiteral("vlserver.ini")); }
    QString Db() const { return Path(QStringLiteral("vlserver.db")); }

    // The usual settings: any free port, the demo accounts of the test server, the test-sized
    // time limits (those the extra lines do not set), plus extra lines.
    void WriteIni(const QByteArray &extra = {}, bool withPasswords = true) const
    {
        QByteArray text = "[Server]\nAddress=127.0.0.1\nPort=0\nDatabase=vlserver.db\n";
        QByteArray limits;
        const std::pair<const char *, int> tested[] = {{"GreetingTimeout", TestGreetingTimeoutMs},
                                                       {"FrameTimeout", TestFrameTimeoutMs},
                                                       {"CallTimeout", TestCallTimeoutMs},
                                                       {"ClientQueryTimeout", TestCallTimeoutMs}};
        for (const auto &[key, ms] : tested)
            if (!extra.contains(QByteArray(key) + '='))
                limits += QByteArray(key) + '=' + QByteArray::number(ms / 1000) + '\n';
        const qsizetype at = extra.indexOf("[Limits]\n");
        if (at >= 0)
            text += extra.left(at + 9) + limits + extra.mid(at + 9);
        else
            text += extra + "\n[Limits]\n" + limits;
        if (withPasswords) {
            text += "\n[Demo]\nUser=demo\nPassword=";
            text += TestServer::Password;
            text += "\nViewerUser=viewer\nViewerPassword=";
            text += TestServer::ViewerPassword;
            text += "\n";
        }
        WriteFile(Ini(), text);
    }
    static void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }

    // Runs vlserver to its end (a tool run, or a start that fails); the exit code, or -1 when it
    // did not end in time (it is killed then).
    int RunToEnd(const QStringList &args, const QByteArray &input = {}, int timeoutMs = 20000)
    {
        proc.setProgram(Program());
        proc.setArguments(args);
        proc.start();
        if (!proc.waitForStarted(5000))
            return -1;
        proc.write(input);
        proc.closeWriteChannel();
        if (!proc.waitForFinished(timeoutMs)) {
            proc.kill();
            proc.waitForFinished(5000);
            err = QString::fromUtf8(proc.readAllStandardError());
            return -1;
        }
        err = QString::fromUtf8(proc.readAllStandardError());
        return proc.exitCode();
    }

    // Starts the server with --config and a port file; true once it listens.
    bool Start(QStringList extraArgs = {})
    {
        QFile::remove(Path(QStringLiteral("port")));
        proc.setProgram(Program());
        proc.setArguments(QStringList{QStringLiteral("--config"), Ini(), QStringLiteral("--port-file"), Path(QStringLiteral("port")),
                                      QStringLiteral("--no-console")} + extraArgs);
        proc.setProcessChannelMode(QProcess::SeparateChannels);
        proc.start();
        if (!proc.waitForStarted(5000))
            return false;
        // A new database (schema, demo data, password hashes) takes seconds on a loaded machine;
        // a server that ends is seen at once.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 90000) {
            if (proc.state() == QProcess::NotRunning) {
                err += QString::fromUtf8(proc.readAllStandardError());
                return false;
            }
            QFile f(Path(QStringLiteral("port")));
            if (f.open(QIODevice::ReadOnly)) {
                const int p = f.readAll().toInt();
                if (p > 0) {
                    port = quint16(p);
                    return true;
                }
            }
            proc.waitForFinished(20);
        }
        return false;
    }
    void Stop()
    {
        if (proc.state() == QProcess::NotRunning)
            return;
        proc.terminate();
        if (!proc.waitForFinished(5000)) {
            proc.kill();
            proc.waitForFinished(5000);
        }
        err += QString::fromUtf8(proc.readAllStandardError());
    }
    QString Log()
    {
        // The pipe is read by the process's notifier: let it run so the latest lines count.
        QCoreApplication::processEvents();
        err += QString::fromUtf8(proc.readAllStandardError());
        return err;
    }
    // The server's resident memory in kilobytes (from /proc), 0 when unknown.
    qint64 RssKb() const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(proc.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }
    ~ServerProcess() { Stop(); }
};
