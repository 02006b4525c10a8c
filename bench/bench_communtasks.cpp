// The cut-off task of a damaged pipe (CommunTasks mode 0) on the stand-in server's generated
// network of 100,000 elements (vlserver --generate: valves at every chamber's pipe ends, open as
// the calculation input leaves them), for 1,000 random pipes through the client, beside its floor in the same binary:
// the walk from the layer's source over the same graph (GetNetFromPipe, NetFromNode) through the
// client. Goal: median under 50 ms and within 3x the floor.
#include "BenchMain.h"
#include "SchemDemoData.h"
#include "TestDM.h"
#include "methods/CalcResultModes.h"
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int kElements = 100000;

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

struct TCutBench
{
    std::unique_ptr<TestServer> Srv;
    int Boiler = 0;
    std::vector<int> Pipes; // 1,000 random heating pipes
};

TCutBench &Bench()
{
    static TCutBench t = [] {
        TCutBench b;
        b.Srv = std::make_unique<TestServer>();
        b.Srv->Run([](ServerEngine &s) {
            GenerateElements(s.Db(), 1, kElements);
            GenerateCalcResults(s.Db(), 1);
        });
        b.Boiler = b.Srv->Scalar(QStringLiteral("SELECT IdIstok FROM IstokParams WHERE IdObject = 1 AND IdNetwork = 1")).toInt();
        ConnectTestDM(*b.Srv);
        DM->AppServer(QStringLiteral("SaveUserParams"), {1, 1});
        const QStringList ids = b.Srv->Scalar(QStringLiteral("SELECT group_concat(Id) FROM Uchastki WHERE IdObject = 1")).toString().split(QLatin1Char(','));
        std::mt19937 rng(20261215);
        for (int i = 0; i < 1000 && !ids.isEmpty(); ++i)
            b.Pipes.push_back(ids[int(rng() % ids.size())].toInt());
        return b;
    }();
    return t;
}

void BM_CommunTasks(benchmark::State &state)
{
    TCutBench &b = Bench();
    std::size_t k = 0;
    int found = 0;
    std::vector<double> ms;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        int pipe = b.Pipes[k++ % b.Pipes.size()], network = 1, istok = b.Boiler;
        QVariant temp = -10.0;
        QString data;
        DM->cdsSpisok.Close();
        const int code = DM->AppServer(QStringLiteral("CommunTasks"), {VarRef(pipe), VarRef(network), VarRef(istok), VarRef(temp), VarRef(data), 0}).toInt();
        found += code == 0;
        benchmark::DoNotOptimize(data);
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    // Valves stand at every chamber: each search finds its cut-off.
    state.counters["found"] = found;
    state.counters["median_ms"] = Median(ms);
}
BENCHMARK(BM_CommunTasks)->Unit(benchmark::kMillisecond)->Iterations(1000);

void BM_NetFromSourceFloor(benchmark::State &state)
{
    TCutBench &b = Bench();
    std::vector<double> ms;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        int none = 0, node = b.Boiler, object = 1, network = 1;
        DM->AppServer(QStringLiteral("GetNetFromPipe"), {VarRef(none), VarRef(node), VarRef(object), VarRef(network)});
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    state.counters["median_ms"] = Median(ms);
}
BENCHMARK(BM_NetFromSourceFloor)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
