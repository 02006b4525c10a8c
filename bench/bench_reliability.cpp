// The reliability indicators (Reliability mode 1) of the generated network's boiler house (the
// stand-in server's generated network of 100,000 elements, valves at the chambers' pipe ends)
// through the client, beside its floor in the same binary: one walk of the same graph from the
// source (NetFromNode) and the zones of the cut-off search the model needs (CutZoneLengths),
// done plainly on the server's connection. Goal: within 3x the floor and under 3 s.
#include "BenchMain.h"
#include "SchemDemoData.h"
#include "TestDM.h"
#include "db/SqlDb.h"
#include "methods/CalcResultModes.h"
#include "methods/CommunTasks.h"
#include "methods/Edges.h"
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRelElements = 100000;

struct TRelBench
{
    std::unique_ptr<TestServer> Srv;
    int Boiler = 0;
};

TRelBench &RelBench()
{
    static TRelBench t = [] {
        TRelBench b;
        b.Srv = std::make_unique<TestServer>();
        b.Srv->Run([](ServerEngine &s) {
            GenerateElements(s.Db(), 1, kRelElements);
            GenerateCalcResults(s.Db(), 1);
        });
        b.Boiler = b.Srv->Scalar(QStringLiteral("SELECT IdIstok FROM IstokParams WHERE IdObject = 1 AND IdNetwork = 1")).toInt();
        ConnectTestDM(*b.Srv);
        DM->AppServer(QStringLiteral("SaveUserParams"), {1, 1});
        return b;
    }();
    return t;
}

void BM_ReliabilityGeneratedSource(benchmark::State &state)
{
    TRelBench &b = RelBench();
    int buildings = 0;
    for (auto _ : state) {
        int network = 1, istok = b.Boiler;
        QString options = QStringLiteral("Temp=-26, DefYear=1980, Period=15.01.2025, TempMin=-30, TempSr=-3.5, TauMin=100, TauHol=100");
        QString end, path;
        buildings = DM->AppServer(QStringLiteral("Reliability"), {VarRef(network), VarRef(istok), VarRef(options), VarRef(end), VarRef(path), 1}).toInt();
    }
    state.counters["buildings"] = buildings;
}
BENCHMARK(BM_ReliabilityGeneratedSource)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReliabilityFloor(benchmark::State &state)
{
    TRelBench &b = RelBench();
    std::size_t reached = 0, zones = 0;
    for (auto _ : state)
        b.Srv->Run([&](ServerEngine &s) {
            reached = NetFromNode(s.Db(), 1, 1, b.Boiler, 0).size();
            zones = CutZoneLengths(s.Db(), 1, 1).size();
        });
    state.counters["reached"] = double(reached);
    state.counters["zones"] = double(zones);
}
BENCHMARK(BM_ReliabilityFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
