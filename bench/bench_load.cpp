// Loading the schematic of an object into the objects manager (LoadSchem(0): counting, the 15
// packets, sorting, the spatial indexes) from vlserver running as a child process over a
// database of generated elements (vlserver --generate), twice an iteration, each load after
// ClearSchem.
// Argument: elements (10,000 and 100,000).
// Counters: load_s, the time of one load; peak1_mb and peak2_mb, the process's resident
// high-water mark during the first and the second load (reset before each); kept_mb, the heap
// still in use after the second load was cleared, against before the first.
// The floor: the same element rows read straight from the server's SQLite file into plain
// column vectors in this process.
#include "BenchMemory.h"
#include "BenchSQLiteColumns.h"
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
#include <sqlite3.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
    QString DatabasePath() const { return fDir.filePath(QStringLiteral("bench.db")); }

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
    // The heap in use (kB): what the loads leave behind shows here, not in the resident size.
    auto heapKb = [] { return qint64(mallinfo2().uordblks / 1024); };
    double seconds = 0, peakMb[2] = {0, 0}, keptMb = 0;
    int loaded = 0;
    ObjectsManadger->ClearSchem();
    malloc_trim(0);
    const qint64 heapBefore = heapKb();
    for (auto _ : state) {
        double both = 0;
        for (double &peak : peakMb) {
            ObjectsManadger->ClearSchem();
            ResetPeak();
            QElapsedTimer t;
            t.start();
            ObjectsManadger->LoadSchem(0);
            both += double(t.nsecsElapsed()) / 1e9;
            peak = std::max(peak, double(StatusKb("VmHWM:")) / 1024.0);
        }
        state.SetIterationTime(both / 2);
        seconds += both / 2;
        loaded = 0;
        ObjectsManadger->ForEachArray([&loaded](TSchemObjectsArr &a) { loaded += a.Count(); });
        ObjectsManadger->ClearSchem();
        malloc_trim(0);
        keptMb = std::max(keptMb, double(heapKb() - heapBefore) / 1024.0);
    }
    if (loaded != count)
        state.SkipWithError("not every element was loaded");
    state.counters["load_s"] = seconds / double(state.iterations());
    state.counters["peak1_mb"] = peakMb[0];
    state.counters["peak2_mb"] = peakMb[1];
    state.counters["kept_mb"] = keptMb;
    state.counters["elements"] = loaded;
    ObjectsManadger->ClearSchem();
    delete DM;
    DM = nullptr;
    FreeObjectsManadger();
}
BENCHMARK(BM_LoadSchem)->ArgName("elements")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime();

// The floor: every element row of the object read from the server's database file into plain
// column vectors (integers, reals, texts and blobs as bytes), in this thread.
void BM_SQLiteFloor(benchmark::State &state)
{
    TServerProcess &srv = Server(int(state.range(0)));
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(srv.DatabasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("database not opened");
        sqlite3_close(db);
        return;
    }
    qint64 rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Schem WHERE IdObject = 1 ORDER BY Id", -1, &st, nullptr);
        TSQLiteColumns cols(st);
        rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            cols.Add(st);
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(cols.Columns.data());
    }
    sqlite3_close(db);
    state.counters["elements"] = double(rows);
}
BENCHMARK(BM_SQLiteFloor)->ArgName("elements")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
