// The object array of one element type with 200,000 objects of a minimal class with random
// rectangles: filling, draw-order sort and packed spatial index; lookups by id (also with an
// unsaved object appended) beside std::unordered_map on the same ids; and the query of a view
// that shows about 1% of the objects, sorted by draw order, as painting makes it.
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "BenchElements.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kCount = 200000;
constexpr double kWorld = 100000; // a square of this side, in metres
constexpr int kLookups = 4096;

// An object whose rectangle is given, counting its paints.
class TBenchObject : public TBenchElem<>
{
public:
    using TBenchElem::TBenchElem;
    void Paint(const TSchemViewParams &) override { ++Painted; }

    static inline long Painted = 0;
};

TSchemObject *MakeBench(TSchemObjectsArr *Owner)
{
    return new TBenchObject(Owner);
}

struct TRow
{
    int Id;
    int zBuf;
    TRealRect Rect;
};

// Ids spread with gaps and shuffled; mostly small boxes, some long thin ones (pipes).
const std::vector<TRow> &Rows()
{
    static const std::vector<TRow> rows = [] {
        std::mt19937 rng(20240611);
        std::uniform_real_distribution<double> pos(0, kWorld), small(1, 60), longSide(100, 2000), thin(0.5, 8);
        std::uniform_int_distribution<int> kind(0, 99), z(0, 1000000);
        std::vector<TRow> out(kCount);
        for (int i = 0; i < kCount; ++i) {
            const double x = pos(rng), y = pos(rng);
            double w = small(rng), h = small(rng);
            if (kind(rng) < 15) {
                w = longSide(rng);
                h = thin(rng);
                if (i % 2)
                    std::swap(w, h);
            }
            out[size_t(i)] = {i * 3 + 1, z(rng), {x, x + w, y, y + h}};
        }
        std::shuffle(out.begin(), out.end(), rng);
        return out;
    }();
    return rows;
}

TSchemObjectsArr &Array()
{
    static TSchemObjectsArr *a = [] {
        CreateObjectsManadger();
        ObjTypes()[obTKam].SetElemClass(&MakeBench);
        return ObjTypes()[obTKam].ObjectsArr.get();
    }();
    return *a;
}

// What the loader does: presize, fill the slots, trim, sort by draw order, build the index.
void Load(TSchemObjectsArr &a)
{
    a.SetCount(kCount);
    for (const TRow &r : Rows()) {
        auto *o = static_cast<TBenchObject *>(a.Add(a.Capacity()));
        o->SetId(r.Id);
        o->SetzBuf(r.zBuf);
        o->SetRect(r.Rect);
    }
    a.UpdateLength();
    a.Sort();
    a.UpdateRTree();
}

TSchemObjectsArr &Loaded()
{
    TSchemObjectsArr &a = Array();
    if (a.Count() != kCount)
        Load(a);
    return a;
}

std::vector<int> LookupIds()
{
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pick(0, kCount - 1);
    std::vector<int> ids(kLookups);
    for (int &id : ids)
        id = Rows()[size_t(pick(rng))].Id;
    return ids;
}

void BM_FillSortIndex(benchmark::State &state)
{
    TSchemObjectsArr &a = Array();
    for (auto _ : state) {
        state.PauseTiming();
        a.Clear();
        state.ResumeTiming();
        Load(a);
        benchmark::DoNotOptimize(a.RTree().Count());
    }
    state.counters["objects"] = a.Count();
}
BENCHMARK(BM_FillSortIndex)->Unit(benchmark::kMillisecond);

void BM_FindById(benchmark::State &state)
{
    TSchemObjectsArr &a = Loaded();
    const std::vector<int> ids = LookupIds();
    for (auto _ : state)
        for (int id : ids)
            benchmark::DoNotOptimize(a.Find(id));
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_FindById)->Unit(benchmark::kMicrosecond);

// The same lookups while a drawn, still unsaved object (id -1) sits at the end.
void BM_FindByIdWithUnsaved(benchmark::State &state)
{
    TSchemObjectsArr &a = Loaded();
    TSchemObject *fresh = a.Add(-1);
    const std::vector<int> ids = LookupIds();
    for (auto _ : state) {
        for (int id : ids)
            benchmark::DoNotOptimize(a.Find(id));
        benchmark::DoNotOptimize(a.Find(-1));
    }
    state.SetItemsProcessed(state.iterations() * (kLookups + 1));
    a.Del(fresh);
}
BENCHMARK(BM_FindByIdWithUnsaved)->Unit(benchmark::kMicrosecond);

// The peer: a hash map from id to object over the same objects and ids.
void BM_FindByIdUnorderedMap(benchmark::State &state)
{
    TSchemObjectsArr &a = Loaded();
    std::unordered_map<int, TSchemObject *> map;
    map.reserve(size_t(a.Count()));
    for (int i = 0; i < a.Count(); ++i)
        map.emplace(a[i]->Id(), a[i]);
    const std::vector<int> ids = LookupIds();
    for (auto _ : state)
        for (int id : ids)
            benchmark::DoNotOptimize(map.find(id));
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_FindByIdUnorderedMap)->Unit(benchmark::kMicrosecond);

// One view a tenth of the world wide and high (about 1% of the objects), 1000 x 1000 pixels:
// the index query, the draw-order sort and the paint calls of PaintAll.
void BM_ViewQuery(benchmark::State &state)
{
    TSchemObjectsArr &a = Loaded();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(0, kWorld * 0.9);
    std::vector<TSchemViewParams> views(256);
    for (TSchemViewParams &v : views) {
        v.dScale = 1000 / (kWorld * 0.1);
        v.DeltaX = int(pos(rng) * v.dScale);
        v.DeltaY = int(pos(rng) * v.dScale);
        v.ClipR = {0, 0, 1000, 1000};
    }
    size_t k = 0;
    TBenchObject::Painted = 0;
    for (auto _ : state)
        a.PaintAll(views[k++ % views.size()]);
    state.counters["found"] = benchmark::Counter(double(TBenchObject::Painted) / double(state.iterations()));
}
BENCHMARK(BM_ViewQuery)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
