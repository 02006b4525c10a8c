// Cursor snapping (ComputePrivyazka, all kinds on) at 10,000 random cursor points over the
// stand-in server's generated network of 100,000 elements, with the capture square of a working
// view (Delta 3 m) and of a zoomed-out one (Delta 30 m). Beside it, the floor: the spatial index
// alone (FindObjectsInArea of every snapped type over the same squares).
// Counters: median_us and p99_us, the time of one snap; found, the points snapped.
#include "BenchMain.h"
#include "BenchGenerated.h"
#include "platform/Application.h"
#include "schematic/VLPrivyazka.h"
#include "schemcore/SchemViewParams.h"
#include "shell/settings/VLSettings.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>
#include <vector>

namespace {

constexpr int kElements = 100000;
constexpr int kPoints = 10000;

struct TNetwork
{
    std::unique_ptr<TestServer> Srv;
    TRealRect Extent;
    std::vector<TPoint> At; // cursor points: world metres at one pixel a metre
};

const TNetwork &Network()
{
    static TNetwork n = [] {
        TNetwork r;
        r.Extent = LoadGeneratedNetwork(r.Srv, kElements);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> x(r.Extent.Left, r.Extent.Right), y(r.Extent.Top, r.Extent.Bottom);
        for (int i = 0; i < kPoints; ++i)
            r.At.push_back({RoundToInt(x(rng)), RoundToInt(y(rng))});
        return r;
    }();
    return n;
}

TPrivyazkaParams AllKinds(double Delta)
{
    TPrivyazkaParams p;
    p.IsActive = true;
    p.Delta = Delta;
    p.byVertex = p.bySegCenter = p.byCenter = p.byCross = p.byNormal = p.byNear = p.byContinue = true;
    return p;
}

void Percentiles(benchmark::State &state, std::vector<double> &us)
{
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
}

void BM_Snapping(benchmark::State &state)
{
    const TNetwork &n = Network();
    const TPrivyazkaParams p = AllKinds(double(state.range(0)));
    TSchemViewParams v;
    v.dScale = 1;
    std::vector<double> us;
    int found = 0;
    for (auto _ : state) {
        us.clear();
        found = 0;
        TPrivyazka s;
        for (const TPoint &c : n.At) {
            const auto t0 = std::chrono::steady_clock::now();
            found += ComputePrivyazka(s, p, v, c.X, c.Y, false);
            us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    state.counters["found"] = found;
    Percentiles(state, us);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Snapping)->ArgName("delta")->Arg(3)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the candidate search alone, type by type as the snapping walks them.
void BM_FindObjectsInAreaFloor(benchmark::State &state)
{
    const TNetwork &n = Network();
    const double d = double(state.range(0));
    std::vector<double> us;
    TArrOfTSchemObject found;
    for (auto _ : state) {
        us.clear();
        for (const TPoint &c : n.At) {
            const auto t0 = std::chrono::steady_clock::now();
            found.clear();
            for (auto it = PaintOrder.rbegin(); it != PaintOrder.rend(); ++it)
                if (*it != obTxt && ObjTypes()[*it].AllowInNet(-1))
                    if (const TSchemObjectsArr *a = ObjectsManadger->Objects(*it))
                        a->FindObjectsInArea({c.X - d, c.X + d, c.Y - d, c.Y + d}, found);
            us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            benchmark::DoNotOptimize(found.data());
        }
    }
    Percentiles(state, us);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_FindObjectsInAreaFloor)->ArgName("delta")->Arg(3)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
