// A document of an element up and down through server Images (mode 4, then mode 1, then
// deleted) against the same bytes up and down through the test method Test_Echo, over loopback.
// Argument: the file's size in MB (40 by default).
// The server runs in a child process (this binary with --serve), so that each side's memory is
// its own. Counters: MB/s of the file each way; client_peak_x and server_peak_x, the growth of
// each process's resident high-water mark over its resident size at the start, in file sizes.
#include "BenchMemory.h"
#include "BenchServer.h"
#include "TestDM.h"
#include "shell/server/ClientDataModul.h"
#include "db/SqlDb.h"
#include <QProcess>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr int kElem = 901;

// The child: the stand-in with the benchmark's element; its port on stdout; ends when stdin closes.
int Serve(int argc, char **argv)
{
    TApplication app(argc, argv);
    TestServer server;
    server.Run([](ServerEngine &e) {
        e.Db().Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork) VALUES (1, 901, 71, 1, 1, 1)");
    });
    std::printf("%u\n", unsigned(server.Port()));
    std::fflush(stdout);
    std::thread wait([] {
        while (std::fgetc(stdin) != EOF) {
        }
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int rc = app.exec();
    wait.join();
    return rc;
}

// The server process of the benchmarks, started on first use.
class TServerProcess
{
public:
    TServerProcess()
    {
        fProc.setProgram(QCoreApplication::applicationFilePath());
        fProc.setArguments({QStringLiteral("--serve")});
        fProc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fProc.start();
        while (fProc.waitForReadyRead(60000) && !fProc.canReadLine()) {
        }
        fPort = quint16(fProc.readLine().trimmed().toUInt());
        if (fPort == 0)
            throw std::runtime_error("the server process did not start");
    }
    ~TServerProcess()
    {
        fProc.closeWriteChannel();
        if (!fProc.waitForFinished(60000))
            fProc.kill();
    }
    quint16 Port() const { return fPort; }
    // As ResetPeak and StatusKb, for the server's process.
    qint64 ResetPeak()
    {
        QFile clear(Proc("clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        return StatusKb(Proc("status"), "VmRSS:");
    }
    qint64 PeakKb() { return StatusKb(Proc("status"), "VmHWM:"); }

private:
    QString Proc(const char *file) const { return QStringLiteral("/proc/%1/%2").arg(fProc.processId()).arg(QLatin1String(file)); }
    QProcess fProc;
    quint16 fPort = 0;
};

TServerProcess &Server()
{
    static TServerProcess server;
    return server;
}

QByteArray FileBytes(qint64 Mb)
{
    QByteArray bytes(Mb * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 131 % 251);
    return bytes;
}

void Report(benchmark::State &St, qint64 Size, qint64 StartKb, qint64 ServerStartKb)
{
    St.SetBytesProcessed(St.iterations() * Size * 2);
    St.counters["client_peak_x"] = double(StatusKb("VmHWM:") - StartKb) * 1024 / double(Size);
    St.counters["server_peak_x"] = double(Server().PeakKb() - ServerStartKb) * 1024 / double(Size);
}

void BM_DocumentUpAndDown(benchmark::State &St)
{
    TDM dm;
    LogInTestDM(dm, Server().Port());
    const QByteArray file = FileBytes(St.range(0));
    const qint64 start = ResetPeak(), serverStart = Server().ResetPeak();
    for (auto _ : St) {
        QByteArray sent = file;
        sent.append('\0');
        int elem = kElem;
        QVariant data = sent;
        sent.clear();
        QString ext = QStringLiteral(".pdf");
        int id = dm.AppServer(QStringLiteral("Images"), {VarRef(elem), 0, VarRef(data), VarRef(ext), 4}).toInt();
        data = 0;
        QString back;
        dm.AppServer(QStringLiteral("Images"), {VarRef(id), 0, VarRef(data), VarRef(back), 1});
        if (data.toByteArray().size() != file.size() + 1)
            St.SkipWithError("the document came back with another size");
        data = 0;
        dm.AppServer(QStringLiteral("Images"), {id, 0, 0, QString(), 3});
    }
    Report(St, file.size(), start, serverStart);
}

void BM_EchoUpAndDown(benchmark::State &St)
{
    TDM dm;
    LogInTestDM(dm, Server().Port());
    const QByteArray file = FileBytes(St.range(0));
    const qint64 start = ResetPeak(), serverStart = Server().ResetPeak();
    for (auto _ : St) {
        QByteArray sent = file;
        sent.append('\0');
        QVariant data = sent;
        sent.clear();
        dm.AppServer(QStringLiteral("Test_Echo"), {VarRef(data)});
        if (data.toByteArray().size() != file.size() + 1)
            St.SkipWithError("the bytes came back with another size");
    }
    Report(St, file.size(), start, serverStart);
}

} // namespace

BENCHMARK(BM_DocumentUpAndDown)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EchoUpAndDown)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--serve") == 0)
        return Serve(argc, argv);
    return RunServerBenchmarks(argc, argv);
}
