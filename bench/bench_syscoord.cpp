// Coordinate conversions through PROJ, geodesic lengths and areas, and parallel conversions.
#include "geo/SystemCoordinates.h"
#include <benchmark/benchmark.h>
#include <thread>

namespace {
// Each benchmark builds its own TSystemCoord from one of these two PROJ strings before timing
// starts, so the loops measure conversions and not the setup. Ring() supplies the length and area
// cases with vertices relative to an origin, which is then passed back to Distance and Area along
// with them.
const QString UTM37 = QStringLiteral("+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs");
const QString MSK50 = QStringLiteral("+proj=tmerc +lat_0=0 +lon_0=38.48333333333 +k=1 +x_0=2250000 +y_0=-5412900.566 +ellps=krass "
                                     "+towgs84=23.57,-140.95,-79.8,0,0.35,0.79,-0.22 +units=m +no_defs");

void BM_ToXY(benchmark::State &state)
{
    const TSystemCoord sc(1, QString(), MSK50, 1, 1);
    double lon = 37.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sc.ToXY(lon, 55.7));
        // Moves the longitude by 1e-5 a call, about 100,000 different inputs between 37 and 38
        // before it starts over.
        lon = lon < 38 ? lon + 1e-5 : 37.0;
    }
}
BENCHMARK(BM_ToXY);

void BM_ToLatLonWithAffine(benchmark::State &state)
{
    TSystemCoord sc(1, QString(), UTM37, 1, 1);
    sc.UseAffine = true;
    sc.SetAffineParams(QStringLiteral(R"({"M11":1.01,"M12":0.02,"M21":-0.02,"M22":1.01,"dX":100,"dY":-50})"));
    // Taken after the affine parameters are set, so the point fed to ToLatLon comes from the same
    // configuration.
    const TRealPoint p = sc.ToXY(37.6, 55.7);
    for (auto _ : state)
        benchmark::DoNotOptimize(sc.ToLatLon(p.X, p.Y));
}
BENCHMARK(BM_ToLatLonWithAffine);

TRealPointsArr Ring(const TSystemCoord &sc, int n, TRealPoint &origin)
{
    // The origin goes back through the reference parameter; callers need it because the points are
    // stored as offsets from it. The first vertex is not repeated at the end: with n = 100 the
    // last one stands at 356.4 degrees.
    origin = sc.ToXY(37.6, 55.7);
    TRealPointsArr pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.141592653589793 * i / n;
        pts.push_back(sc.ToXY(37.6 + 0.01 * std::cos(a), 55.7 + 0.01 * std::sin(a)).Sub(origin));
    }
    return pts;
}

void BM_PolylineLength(benchmark::State &state)
{
    const TSystemCoord sc(1, QString(), UTM37, 1, 1);
    TRealPoint o;
    const TRealPointsArr pts = Ring(sc, int(state.range(0)), o);
    for (auto _ : state)
        benchmark::DoNotOptimize(sc.Distance(o, pts, true));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PolylineLength)->Arg(100)->Arg(10000);

void BM_PolygonArea(benchmark::State &state)
{
    const TSystemCoord sc(1, QString(), UTM37, 1, 1);
    TRealPoint o;
    const TRealPointsArr pts = Ring(sc, int(state.range(0)), o);
    for (auto _ : state)
        benchmark::DoNotOptimize(sc.Area(o, pts));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PolygonArea)->Arg(100)->Arg(10000);

void BM_ParallelToXY(benchmark::State &state)
{
    const TSystemCoord sc(1, QString(), MSK50, 1, 1);
    // hardware_concurrency() may return 0 when the count is unknown, hence at least one thread.
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    constexpr int perThread = 20000;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < n; ++t)
            threads.emplace_back([&sc] {
                for (int i = 0; i < perThread; ++i)
                    benchmark::DoNotOptimize(sc.ToXY(37 + i * 1e-5, 55.7));
            });
        // Joined within the pass, as destroying a joinable std::thread terminates the program.
        for (auto &th : threads)
            th.join();
    }
    state.SetItemsProcessed(state.iterations() * n * perThread);
}
// Wall time is used because the main thread mostly waits in join, so its own CPU time would miss
// the workers' load.
BENCHMARK(BM_ParallelToXY)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
