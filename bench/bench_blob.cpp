// The geometry field codec: reading and writing points, lines and polygons as the schematic
// load does, row after row.
#include "model/blob/GeomSQL.h"
#include <benchmark/benchmark.h>
#include <cmath>

namespace {
// Coordinates run into the millions, and the sine makes the steps in X uneven: point 2 is about
// (5000007.909, 6000002.5).
TRealPointsArr Line(int n)
{
    TRealPointsArr pts;
    pts.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        pts.push_back({5e6 + i * 3.5 + std::sin(i), 6e6 + i * 1.25});
    return pts;
}

void BM_ReadPoint(benchmark::State &state)
{
    const QByteArray field = SavePointToBytes({5e6, 6e6});
    TRealPoint p;
    for (auto _ : state) {
        // Both the result and the decoded point are marked as used, or the compiler could drop the
        // reading.
        benchmark::DoNotOptimize(ReadPointFromBytes(field, p));
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadPoint);

void BM_ReadPolyline(benchmark::State &state)
{
    const QByteArray field = SavePolylineToBytes(Line(int(state.range(0))));
    // Declared outside the loop, so one vector takes every reading, as with row after row.
    TRealPointsArr pts;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadPolylineFromBytes(field, pts));
        benchmark::DoNotOptimize(pts.data());
    }
    state.SetItemsProcessed(state.iterations());
    // Bytes are counted by the encoded field, not by the points in memory.
    state.SetBytesProcessed(state.iterations() * field.size());
}
BENCHMARK(BM_ReadPolyline)->Arg(2)->Arg(10)->Arg(1000);

void BM_WritePolyline(benchmark::State &state)
{
    const TRealPointsArr pts = Line(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SavePolylineToBytes(pts));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WritePolyline)->Arg(2)->Arg(10)->Arg(1000);

void BM_ReadPolygon(benchmark::State &state)
{
    TGeometryPolygon g;
    // Three equal rings are made, and the argument is the size of one: 200 means 600 points in the
    // field.
    for (int ring = 0; ring < 3; ++ring) {
        g.AddFigure(0);
        for (const TRealPoint &p : Line(int(state.range(0))))
            g.AddPix(p);
    }
    const QByteArray field = g.SaveToBytes();
    TGeometryPolygon back;
    for (auto _ : state)
        benchmark::DoNotOptimize(back.ReadFromBytes(field));
    // An item is a whole polygon, so rates for different arguments compare fields, not points.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadPolygon)->Arg(5)->Arg(200);
} // namespace

BENCHMARK_MAIN();
