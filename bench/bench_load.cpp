// Loading the schematic of an object into the objects manager (LoadSchem(0): counting, the 15
// packets, sorting, the spatial indexes) from vlserver running as a child process over a
// database of generated elements (vlserver --generate).
// Argument: elements (10,000 and 100,000).
// Counters: load_s, the time of one load; peak_mb, the process's resident high-water mark during
// the load (reset before each iteration).
#include "BenchMemory.h"
#include "TestDM.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/StandInElems.h"
#include "platform/Application.h"
#include "shell/Globals.h"
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

const QString kPassword = QStringLiteral("bench-pass");

// vlserver over a generated database of Count elements, stopped with the benchmark.
class TServerProcess
{
public:
    explicit TServerProcess(int Count)
    {
        const QString ini = fDir.filePath(QStringLiteral("vlserver.ini"));
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("settings file not written");
        f.write(QStringLiteral("[Server]\nDatabase=bench.db\nPort=0\n[Demo]\nPassword=%1\n").arg(kPassword).toUtf8());
        f.close();
        if (QProcess::execute(QStringLiteral(VLSERVER_PATH), {QStringLiteral("--config"), ini, QStringLiteral("--generate"), QString::number(Count)})
            != 0)
            throw std::runtime_error("vlserver --generate failed");
        const QString portFile = fDir.filePath(QStringLiteral("port"));
        fProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fProcess.start(QStringLiteral(VLSERVER_PATH),
                       {QStringLiteral("--config"), ini, QStringLiteral("--port-file"), portFile, QStringLiteral("--no-console")});
        if (!fProcess.waitForStarted(10000))
            throw std::runtime_error("vlserver did not start");
        QFile port(portFile);
        for (int i = 0; i < 300 && !port.exists(); ++i)
            QThread::msleep(50);
        if (!port.open(QIODevice::ReadOnly))
            throw std::runtime_error("vlserver gave no port");
        fPort = quint16(port.readAll().toUInt());
    }
    ~TServerProcess()
    {
        fProcess.terminate();
        if (!fProcess.waitForFinished(10000))
            fProcess.kill();
    }
    quint16 Port() const { return fPort; }

private:
    QTemporaryDir fDir;
    QProcess fProcess;
    quint16 fPort = 0;
};

// The servers started so far, by element count; stopped before the application ends.
std::map<int, std::unique_ptr<TServerProcess>> &Servers()
{
    static std::map<int, std::unique_ptr<TServerProcess>> servers;
    return servers;
}

TServerProcess &Server(int Count)
{
    auto &s = Servers()[Count];
    if (!s)
        s = std::make_unique<TServerProcess>(Count);
    return *s;
}

void BM_LoadSchem(benchmark::State &state)
{
    const int count = int(state.range(0));
    TServerProcess &srv = Server(count);
    CreateObjectsManadger();
    InstallStandInElems();
    DM = new TDM();
    LogInTestDM(*DM, srv.Port(), QString::fromLatin1(TestServer::User), kPassword);
    CurrObjectId = 1;
    ObjectsManadger->ActiveObject.Id = 1;
    double seconds = 0, peakMb = 0;
    int loaded = 0;
    for (auto _ : state) {
        ObjectsManadger->ClearSchem();
        ResetPeak();
        QElapsedTimer t;
        t.start();
        ObjectsManadger->LoadSchem(0);
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        seconds += s;
        peakMb = std::max(peakMb, double(StatusKb("VmHWM:")) / 1024.0);
        loaded = 0;
        ObjectsManadger->ForEachArray([&loaded](TSchemObjectsArr &a) { loaded += a.Count(); });
    }
    if (loaded != count)
        state.SkipWithError("not every element was loaded");
    state.counters["load_s"] = seconds / double(state.iterations());
    state.counters["peak_mb"] = peakMb;
    state.counters["elements"] = loaded;
    ObjectsManadger->ClearSchem();
    delete DM;
    DM = nullptr;
    FreeObjectsManadger();
}
BENCHMARK(BM_LoadSchem)->ArgName("elements")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Servers().clear();
    return 0;
}
