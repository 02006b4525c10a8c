// Data labels over the stand-in server's generated network of 100,000 elements: (a) one label
// set per labelled element type switched on: every entry's values and geometry, server to client,
// with the memory it adds; (b) automatic placement of the working view (about 5,000 labels) and
// of the whole network, beside the pair scan of every earlier label (no index) on the working
// view; (c) DrawContent of the working view with and without the labels.
#include "BenchMain.h"
#include "BenchGenerated.h"
#include "BenchMemory.h"
#include "labels/VLLabelObject.h"
#include "labels/VLLabelsPlacing.h"
#include "../tests/labels/LabelsNetworkKit.h"
#include "../tests/labels/LabelsPlacingReference.h"
#include "platform/Application.h"
#include "schematic/Schem.h"
#include "schemcore/VLColors.h"
#include "shell/settings/VLSettings.h"
#include <QPainter>
#include <cstdio>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCount = 100000;
constexpr int kW = 1920, kH = 1080;

struct TBench
{
    std::unique_ptr<TestServer> Srv;
    TRealRect Extent;
};

int Entries(const TLabelsManadger &m)
{
    int n = 0;
    for (const auto &s : m.LabelsSets)
        n += int(s->Elems.size());
    return n;
}

TBench &Bench()
{
    static TBench b;
    if (b.Srv)
        return b;
    LoadLabelsMetaElements();
    b.Extent = LoadGeneratedNetwork(b.Srv, kCount);
    ObjectsManadger->ActiveNetwork.Id = 1;
    ObjectsManadger->ActiveNetwork.Base = 1;
    InstallLabels();
    TLabelsManadger *m = MainLabelsManadger();
    MakeGeneratedLabelSets(*m, *b.Srv);
    for (const auto &s : m->LabelsSets)
        s->SetIsActive(true);
    return b;
}

void BM_LoadLabelValues(benchmark::State &state)
{
    Bench();
    TLabelsManadger &m = *MainLabelsManadger();
    qint64 added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto &s : m.LabelsSets)
            s->ClearElems();
        const qint64 base = ResetPeak();
        state.ResumeTiming();
        for (const auto &s : m.LabelsSets)
            s->LoadElems();
        state.PauseTiming();
        added = std::max(added, StatusKb("VmHWM:") - base);
        state.ResumeTiming();
    }
    state.counters["entries"] = Entries(m);
    state.counters["sets"] = double(m.LabelsSets.size());
    state.counters["addedMB"] = added / 1024.0;
}
BENCHMARK(BM_LoadLabelValues)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// FNV-1a over the bytes of every entry's position, sets and entries in order: equal digests,
// equal placements.
std::uint64_t PositionsDigest(const TLabelsManadger &m)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const auto &s : m.LabelsSets)
        for (const auto &e : s->Elems) {
            const double xy[2] = {e->Pos.X, e->Pos.Y};
            const auto *b = reinterpret_cast<const unsigned char *>(xy);
            for (size_t k = 0; k < sizeof xy; ++k)
                h = (h ^ b[k]) * 1099511628211ull;
        }
    return h;
}

// The data-label placer with its collection open to the pair scan.
class TCollectingPlacer : public TObjLabelsPlacer
{
public:
    using TObjLabelsPlacer::TObjLabelsPlacer;
    using TObjLabelsPlacer::CollectLabels;
};

// Placement by the placer, or the labels it collects placed by the plain scan of every earlier
// label with stored conflict lists.
void Place(benchmark::State &state, bool Whole, bool Scan)
{
    const TBench &b = Bench();
    TLabelsManadger &m = *MainLabelsManadger();
    const TSchemViewParams v = GeneratedView(b.Extent, Whole);
    size_t labels = 0, pairs = 0;
    for (auto _ : state) {
        TCollectingPlacer placer(v, ltCaptions, &m);
        if (Scan) {
            placer.CollectLabels();
            plain::TPlacer ref;
            for (const auto &p : placer.Points()) {
                const TRealPoint a = p->GetAnchor();
                ref.Add(a.X * v.dScale - v.DeltaX, a.Y * v.dScale - v.DeltaY, p->width, p->height);
            }
            ref.Process();
            pairs = ref.pairs;
        } else {
            placer.Process();
            pairs = placer.Pairs();
        }
        labels = placer.Points().size();
    }
    state.counters["labels"] = double(labels);
    state.counters["pairs"] = double(pairs);
    if (!Scan)
        std::fprintf(stderr, "placement digest (whole %d): %016llx\n", int(Whole), (unsigned long long)PositionsDigest(m));
}

// Whole network: the sets do not scale with the view (as the demo sets), data labels are placed
// whatever their size, and every element meets the fitted view, so all entries take part.
void BM_UpdatePositions(benchmark::State &state)
{
    Place(state, state.range(0) == 1, false);
}
BENCHMARK(BM_UpdatePositions)->ArgName("whole")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Placement in parts: the collection, the rules and the first part of 256 greedy steps, when a
// caller can show the labels placed so far; the counter gives how many those are.
void BM_PlacementFirstPart(benchmark::State &state)
{
    const TBench &b = Bench();
    TLabelsManadger &m = *MainLabelsManadger();
    const TSchemViewParams v = GeneratedView(b.Extent, state.range(0) == 1);
    size_t placed = 0, labels = 0;
    for (auto _ : state) {
        const std::unique_ptr<TLabelsPlacer> placer = m.StartPlacement(v, false);
        placer->ProcessPart(256);
        state.PauseTiming();
        placed = 0;
        for (const auto &p : placer->Points())
            placed += p->isReady;
        labels = placer->Points().size();
        state.ResumeTiming();
    }
    state.counters["labels"] = double(labels);
    state.counters["placed"] = double(placed);
}
BENCHMARK(BM_PlacementFirstPart)->ArgName("whole")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UpdatePositionsPairScan(benchmark::State &state)
{
    Place(state, false, true);
}
BENCHMARK(BM_UpdatePositionsPairScan)->Unit(benchmark::kMillisecond)->UseRealTime();

TSchemForm &Form()
{
    return BenchSchemForm(kW, kH);
}

// DrawContent of the working view without (0) and with (1) the labels.
void BM_DrawContentLabels(benchmark::State &state)
{
    const TBench &b = Bench();
    TSchemForm &f = Form();
    TLabelsManadger &m = *MainLabelsManadger();
    for (const auto &s : m.LabelsSets)
        s->SetIsActive(state.range(0) == 1);
    const TSchemViewParams v = GeneratedView(b.Extent, false);
    QImage img(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        f.DrawContent(v, p, v.ClipR, 0);
    }
    TCommonLabelElemParamsArr shown;
    m.GetViewLabels(v, shown);
    state.counters["labels"] = double(shown.size());
    benchmark::DoNotOptimize(img.bits());
}
BENCHMARK(BM_DrawContentLabels)->ArgName("labels")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
