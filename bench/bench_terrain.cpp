// The terrain model on a million points: building (qhull's Delaunay of the same points beside it
// in this binary), isolines as constraints, heights, the stored text both ways and drawing.
#include "BenchMemory.h"
#include "geo/terrain/VLDelaunayTriangle.h"

#include <benchmark/benchmark.h>
#include <libqhull_r/qhull_ra.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// Two data sets feed these benchmarks: the random cloud from Points(), shared by the model and
// qhull, and a set of generated isolines. Built() triangulates the cloud on its first call and
// keeps the model for the height, text and drawing cases, which fetch it before their loops so
// that building is not timed there. Since that model is shared, a case that changed it would alter
// the ones after it.
constexpr int kPoints = 1000000;
constexpr double kSide = 10000; // a 10 km square

const std::vector<TRealPointZ> &Points()
{
    static const std::vector<TRealPointZ> p = [] {
        // The fixed seed gives the same cloud on each run with the same standard library. The
        // braced list below evaluates left to right, so the draws go to X, Y and Z in a set order.
        std::mt19937_64 rng(20240701);
        std::uniform_real_distribution<double> u(0, kSide), h(100, 300);
        std::vector<TRealPointZ> v;
        v.reserve(kPoints);
        for (int i = 0; i < kPoints; ++i)
            v.push_back({u(rng), u(rng), h(rng)});
        return v;
    }();
    return p;
}

std::unique_ptr<TDelaunayTriangle> BuildRandom()
{
    auto m = std::make_unique<TDelaunayTriangle>();
    for (const TRealPointZ &p : Points())
        m->AddPoint(p.X, p.Y, p.Z, true);
    m->DoTriangulate();
    return m;
}

TDelaunayTriangle &Built()
{
    static std::unique_ptr<TDelaunayTriangle> m = BuildRandom();
    return *m;
}

void BM_Triangulate(benchmark::State &state)
{
    const qint64 base = ResetPeak();
    int triangles = 0;
    for (auto _ : state) {
        std::unique_ptr<TDelaunayTriangle> m = BuildRandom();
        triangles = m->TriangleCount();
    }
    state.counters["triangles"] = triangles;
    // Both readings are in kB, so growth of 512,000 kB over the base shows as 500.
    state.counters["peak_MB"] = double(StatusKb("VmHWM:") - base) / 1024;
}
BENCHMARK(BM_Triangulate)->Unit(benchmark::kSecond)->Iterations(1);

void BM_QhullDelaunay(benchmark::State &state)
{
    std::vector<coordT> coords;
    coords.reserve(size_t(kPoints) * 2);
    for (const TRealPointZ &p : Points()) {
        coords.push_back(p.X);
        coords.push_back(p.Y);
    }
    int facets = 0;
    for (auto _ : state) {
        qhT qh_qh;
        qhT *qh = &qh_qh;
        // qhull requires a new qhT to be zeroed before qh_new_qhull uses it.
        qh_zero(qh, stderr);
        char flags[] = "qhull d Qt Qbb Qc Qz";
        // False tells qhull that the coordinates were not handed over to it, so the vector still
        // owns them and can serve another pass.
        const int rc = qh_new_qhull(qh, 2, kPoints, coords.data(), False, flags, nullptr, stderr);
        // A failed run shows as -1. The count covers the whole lifted hull, including its upper
        // side, so it need not equal the model's triangle count.
        facets = rc == 0 ? int(qh->num_facets) : -1;
        // Long blocks are released first, then qh_memfreeshort gives back the short-block pool.
        qh_freeqhull(qh, !qh_ALL);
        int curlong = 0, totlong = 0;
        qh_memfreeshort(qh, &curlong, &totlong);
    }
    state.counters["facets"] = facets;
}
BENCHMARK(BM_QhullDelaunay)->Unit(benchmark::kSecond)->Iterations(1);

void BM_IsolineConstraints(benchmark::State &state)
{
    for (auto _ : state) {
        TDelaunayTriangle m;
        for (int k = 0; k < 1000; ++k) {
            TRealPointsArr line;
            line.reserve(1000);
            for (int i = 0; i < 1000; ++i) {
                // Dividing by 999 puts the last of the 1000 points exactly at x = kSide.
                const double x = i * kSide / 999;
                // Lines never cross: neighbours are 10 apart with a phase shift of 1, so at the
                // same x the gap stays above 6.
                line.push_back({x, k * 10.0 + 4 * std::sin(x / 80 + k)});
            }
            m.AddContour(line, 100 + k * 0.2);
        }
        m.DoTriangulate();
        state.counters["triangles"] = m.TriangleCount();
    }
}
BENCHMARK(BM_IsolineConstraints)->Unit(benchmark::kSecond)->Iterations(1);

void BM_GetZ(benchmark::State &state)
{
    TDelaunayTriangle &m = Built();
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0, kSide);
    // Query points are drawn before the loop, so random number generation is not timed.
    std::vector<TRealPoint> q(kPoints);
    for (TRealPoint &p : q)
        p = {u(rng), u(rng)};
    double sum = 0;
    for (auto _ : state)
        for (const TRealPoint &p : q)
            sum += m.GetZ(p.X, p.Y);
    // Uses the sum so the compiler cannot drop the GetZ calls.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_GetZ)->Unit(benchmark::kSecond)->Iterations(1);

void BM_StoreText(benchmark::State &state)
{
    TDelaunayTriangle &m = Built();
    QString text;
    for (auto _ : state)
        text = m.ParamsText();
    state.counters["MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_StoreText)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ReadText(benchmark::State &state)
{
    const QString text = Built().ParamsText();
    int triangles = 0;
    for (auto _ : state) {
        TDelaunayTriangle m;
        m.LoadParams(text);
        triangles = m.TriangleCount();
    }
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_ReadText)->Unit(benchmark::kSecond)->Iterations(1);

void BM_DrawWhole(benchmark::State &state)
{
    TDelaunayTriangle &m = Built();
    QImage img(1920, 1080, QImage::Format_RGB32);
    // 0.108 pixels per metre: the square fills the image's height and 1080 of its 1920 columns.
    const double scale = 1080 / kSide;
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        m.Draw(p, scale, 0, 0, img.rect());
    }
}
BENCHMARK(BM_DrawWhole)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
