#pragma once
// The tile, WMS and geocoder stand-in (scripts/tile-stand-in.py) on 127.0.0.1, a free port,
// for the length of a test; every request line it got is in its log. Another server script of
// the same manners (it prints "PORT <n>" and logs "<path>\t<agent>" lines to --log) runs the
// same way.
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

class TTileStandIn
{
public:
    explicit TTileStandIn(double DelaySeconds = 3)
        : TTileStandIn(QStringLiteral(VELMOR_SOURCE_DIR "/scripts/tile-stand-in.py"), {QStringLiteral("--delay"), QString::number(DelaySeconds)})
    {
    }
    TTileStandIn(const QString &Script, const QStringList &Args)
    {
        fLog = fDir.filePath(QStringLiteral("requests.log"));
        fProc.start(QStringLiteral("/usr/bin/python3"), QStringList{Script, QStringLiteral("--log"), fLog} + Args);
        if (!fProc.waitForStarted(10000))
            return;
        for (int i = 0; i < 100 && !fProc.canReadLine(); ++i)
            fProc.waitForReadyRead(100);
        const QString line = QString::fromUtf8(fProc.readLine()).trimmed();
        if (line.startsWith(QLatin1String("PORT ")))
            fPort = line.mid(5).toInt();
    }
    ~TTileStandIn()
    {
        fProc.kill();
        fProc.waitForFinished(3000);
    }
    TTileStandIn(const TTileStandIn &) = delete;
    TTileStandIn &operator=(const TTileStandIn &) = delete;

    bool Ok() const { return fPort > 0; }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(fPort); }
    // The request lines (path and query as sent), oldest first.
    QStringList Requests() const { return Column(0); }
    // The agent name of each request.
    QStringList Agents() const { return Column(1); }

private:
    QTemporaryDir fDir;
    QString fLog;
    QProcess fProc;
    int fPort = 0;

    QStringList Column(int K) const
    {
        QFile f(fLog);
        QStringList r;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &l : f.readAll().split('\n'))
                if (!l.isEmpty())
                    r << QString::fromUtf8(l.split('\t').value(K));
        return r;
    }
};
