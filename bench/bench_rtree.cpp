// R-tree build and window queries on 1,000,000 boxes: TRtree side by side with
// Boost.Geometry's R*-tree (inserted one by one as TRtree is, and bulk-loaded) and a linear scan.
#include "geo/RTreeIndex.h"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

constexpr int kCount = 1000000;
constexpr int kWorld = 1000000; // a square of this side
constexpr int kQueries = 4096;

using BPoint = bg::model::point<int, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BValue = std::pair<BBox, void *>;
using BoostRStar = bgi::rtree<BValue, bgi::rstar<50, 20>>;

// Mostly small boxes (elements of a network), some long thin ones (pipes) and a few large.
const TRObjectsArr &Data()
{
    // Built on the first call and shared from then on. The fixed seed gives each structure, and
    // each run with the same standard library, the same boxes.
    static const TRObjectsArr data = [] {
        std::mt19937 rng(20240601);
        std::uniform_int_distribution<int> pos(0, kWorld);
        std::uniform_int_distribution<int> kind(0, 99);
        // Small and thin sides may be 0, so boxes without area are among the entries as well.
        std::uniform_int_distribution<int> small(0, 60), longSide(100, 2000), thin(0, 8), big(500, 5000);
        TRObjectsArr d;
        d.reserve(kCount);
        for (int i = 0; i < kCount; ++i) {
            const int x = pos(rng), y = pos(rng), k = kind(rng);
            int w, h;
            // Of the 100 kinds, 0 to 79 are small, 80 to 96 long and 97 to 99 large: 80%, 17% and
            // 3%. An odd kind turns a long box upright, so 9 of the 17 lie flat and 8 stand.
            if (k < 80) {
                w = small(rng);
                h = small(rng);
            } else if (k < 97) {
                w = longSide(rng);
                h = thin(rng);
                if (k % 2 != 0)
                    std::swap(w, h);
            } else {
                w = big(rng);
                h = big(rng);
            }
            // The payload is the index plus one: distinct and never null, so results can be
            // compared as sets. It is only a label and must not be dereferenced. Boxes may reach
            // past the world's edge by up to 5,000.
            d.push_back({{{x, y}, {x + w, y + h}}, reinterpret_cast<void *>(std::uintptr_t(i) + 1)});
        }
        return d;
    }();
    return data;
}

// Keeps the order and payloads of Data, so insertion runs in the same sequence and the results
// compare directly.
std::vector<BValue> BoostData()
{
    std::vector<BValue> v;
    v.reserve(Data().size());
    for (const TRObject &e : Data())
        v.push_back({BBox(BPoint(e.mbr.Left.X, e.mbr.Left.Y), BPoint(e.mbr.Right.X, e.mbr.Right.Y)), e.obj});
    return v;
}

// Query windows of one side length, spread over the world.
std::vector<TMBR> Windows(int side)
{
    // The seed depends on the side alone, so every structure is asked the same windows at a given
    // size.
    std::mt19937 rng(unsigned(side) * 7919u);
    // Keeps each window inside the world: a side of 50,000 leaves corners from 0 to 950,000. The
    // side must not exceed kWorld.
    std::uniform_int_distribution<int> pos(0, kWorld - side);
    std::vector<TMBR> w;
    for (int i = 0; i < kQueries; ++i) {
        const int x = pos(rng), y = pos(rng);
        w.push_back({{x, y}, {x + side, y + side}});
    }
    return w;
}

BBox ToBoost(const TMBR &b)
{
    return BBox(BPoint(b.Left.X, b.Left.Y), BPoint(b.Right.X, b.Right.Y));
}

// The four ways of building an index of the same data.
std::unique_ptr<TRtree> OwnPacked()
{
    auto t = std::make_unique<TRtree>();
    t->Build(Data());
    return t;
}

std::unique_ptr<TRtree> OwnInserted()
{
    auto t = std::make_unique<TRtree>();
    for (const TRObject &e : Data())
        t->insertObject(e);
    return t;
}

// Converted once and kept, so that the Boost builds are not charged for turning a million boxes
// into Boost's types.
const std::vector<BValue> &BoostValues()
{
    static const std::vector<BValue> values = BoostData();
    return values;
}

// One insertion at a time, with the R* splitting and nodes of 20 to 50 entries.
std::unique_ptr<BoostRStar> BoostInserted()
{
    auto t = std::make_unique<BoostRStar>();
    for (const BValue &v : BoostValues())
        t->insert(v);
    return t;
}

std::unique_ptr<BoostRStar> BoostPacked()
{
    // The range constructor makes Boost pack the tree in bulk instead of inserting value by value.
    return std::make_unique<BoostRStar>(BoostValues().begin(), BoostValues().end());
}

// An index built once and kept for the query benchmarks.
template <auto Make>
const auto &Prebuilt()
{
    // Each Make has its own static, so a tree is built once although the library calls a benchmark
    // function repeatedly, for each window size and while it settles the iteration count. The
    // trees stay in memory until the process ends.
    static const auto tree = Make();
    return *tree;
}

// ---------------------------------------------------------------------------------------------
// Build (OwnPacked: a rebuild of an index; OwnInserted: one entry at a time, as single
// elements come and go)
// ---------------------------------------------------------------------------------------------

template <auto Make>
void BM_Build(benchmark::State &state)
{
    // Creates the shared inputs beforehand; otherwise the first iteration would also time their
    // generation.
    Data();
    BoostValues();
    for (auto _ : state) {
        // The tree is destroyed at the end of the iteration, so a build's time includes freeing
        // it.
        auto t = Make();
        benchmark::DoNotOptimize(t.get());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Build<OwnPacked>)->Name("BM_Build_TRtree")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Build<OwnInserted>)->Name("BM_Build_TRtreeInsert")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Build<BoostInserted>)->Name("BM_Build_BoostRStar")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Build<BoostPacked>)->Name("BM_Build_BoostRStarPacked")->Unit(benchmark::kMillisecond)->Iterations(3);

// ---------------------------------------------------------------------------------------------
// Window queries (argument: window side; the world is 1,000,000 wide)
// ---------------------------------------------------------------------------------------------

// What the linear scan finds, sorted.
std::vector<void *> Expected(const TMBR &w)
{
    std::vector<void *> out;
    for (const TRObject &e : Data())
        if (TRNode::isIntersected(e.mbr, w))
            out.push_back(e.obj);
    // Each structure reports matches in its own order, so both sides are sorted before they are
    // compared.
    std::sort(out.begin(), out.end());
    return out;
}

// Run takes a window and a vector, and appends the payloads it finds without clearing the vector;
// the caller clears it.
template <typename Run>
void RunQueries(benchmark::State &state, Run run)
{
    const std::vector<TMBR> windows = Windows(int(state.range(0)));
    // Only the first 16 of the 4,096 windows are checked, since each check costs a full scan. A
    // mismatch ends the benchmark with an error before any timing.
    for (std::size_t k = 0; k < 16; ++k) { // the structures must agree before they are timed
        std::vector<void *> got;
        run(windows[k], got);
        std::sort(got.begin(), got.end());
        if (got != Expected(windows[k])) {
            state.SkipWithError("query result differs from the linear scan");
            return;
        }
    }
    std::vector<void *> found;
    // Room for 65,536 results, which clear() keeps, so growing the vector does not weigh on the
    // timed queries.
    found.reserve(1 << 16);
    std::size_t i = 0, total = 0;
    for (auto _ : state) {
        found.clear();
        run(windows[i], found);
        total += found.size();
        benchmark::DoNotOptimize(found.data());
        // Goes round the windows, from 4,095 back to 0, however many iterations the library
        // chooses.
        i = (i + 1) % windows.size();
    }
    // The average matches a query, which should come out near equal for all structures at one
    // size; it varies only with how many windows were run.
    state.counters["found"] = benchmark::Counter(double(total) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}

template <auto Make>
void BM_QueryOwn(benchmark::State &state)
{
    const TRtree &t = Prebuilt<Make>();
    RunQueries(state, [&](const TMBR &w, std::vector<void *> &out) { t.findObjectsInArea(w, out); });
}

template <auto Make>
void BM_QueryBoost(benchmark::State &state)
{
    const BoostRStar &t = Prebuilt<Make>();
    RunQueries(state, [&](const TMBR &w, std::vector<void *> &out) {
        // The window is converted inside the timed call. The output iterator passes on just the
        // payload, so Boost fills the same kind of vector as TRtree does.
        t.query(bgi::intersects(ToBoost(w)),
                boost::make_function_output_iterator([&](const BValue &v) { out.push_back(v.second); }));
    });
}

// Tests all million boxes for every window with the same predicate as Expected: the cost an index
// has to beat.
void BM_Query_LinearScan(benchmark::State &state)
{
    const TRObjectsArr &data = Data();
    RunQueries(state, [&](const TMBR &w, std::vector<void *> &out) {
        for (const TRObject &e : data)
            if (TRNode::isIntersected(e.mbr, w))
                out.push_back(e.obj);
    });
}

void WindowSizes(benchmark::internal::Benchmark *b)
{
    // The windows cover 0.0001%, 0.01% and 0.25% of the world's area. The largest should meet
    // somewhat over 2,500 boxes, well within the room reserved in RunQueries.
    b->Arg(1000)->Arg(10000)->Arg(50000);
}
BENCHMARK(BM_QueryOwn<OwnPacked>)->Name("BM_Query_TRtree")->Apply(WindowSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryOwn<OwnInserted>)->Name("BM_Query_TRtreeInserted")->Apply(WindowSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryBoost<BoostInserted>)->Name("BM_Query_BoostRStar")->Apply(WindowSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryBoost<BoostPacked>)->Name("BM_Query_BoostRStarPacked")->Apply(WindowSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Query_LinearScan)->Apply(WindowSizes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
