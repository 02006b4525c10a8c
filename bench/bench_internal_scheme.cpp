// A chamber scheme of 10,000 elements (fixed seed: 3,000 right-angled pipes crossing each other,
// 5,000 regulators with a symbol, 1,000 nodes, 1,000 figures) in the scheme objects manager:
// (a) painting into 1920x1080 at a working zoom (about a tenth of the scheme in view) and the
// whole scheme, beside QPainter alone making the same calls (kept by a recording device);
// (b) the object under 100,000 random points beside the bare R-tree query of the same points;
// (c) the pipes' crossings through the index beside the every-pair loop.
#include "BenchMain.h"
#include "BenchPaintRecorder.h"
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/model/GostSchemFigure.h"
#include "internal_schemes/model/GostSchemLoaders.h"
#include "internal_schemes/model/GostSchemeLine.h"
#include "geo/RTreeIndex.h"
#include "styles/VLSymbols.h"
#include <QImage>
#include <QPainter>
#include <random>

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr double kSide = 8000; // the scheme's square, in scheme units

struct TScheme
{
    std::unique_ptr<TSymbol> symbol;
    std::unique_ptr<TGostObjectsManadger> m;
    std::vector<TRealPoint> probes;
};

TScheme &Scheme()
{
    static TScheme s = [] {
        TScheme r;
        r.symbol = std::make_unique<TSymbol>();
        r.symbol->FromJSON(QStringLiteral(R"({"Xo":5,"Yo":2.5,"Pivots":[{"X":0,"Y":2.5,"Cod":"in"},{"X":10,"Y":2.5,"Cod":"out"}],)"
                                          R"("elems":[{"Type":0,"pCol":0,"pWidth":0.3,"vCount":2,"V":[{"x":0,"y":0},{"x":10,"y":5}],"bCol":16777215,"Fill":true}]})"));
        r.m = NewGostObjectsManadger(stKamera, 1, 1, 1, nullptr, 0);
        std::mt19937 rnd(105);
        std::uniform_real_distribution<double> u(0, kSide);
        for (int i = 0; i < 3000; ++i) {
            auto *l = static_cast<TGostSchemeLine *>(r.m->ElemsArr(kobLine)->Add(-1));
            const double x0 = u(rnd), y0 = u(rnd), x1 = std::clamp(x0 + (u(rnd) - kSide / 2) / 8, 0.0, kSide),
                         y1 = std::clamp(y0 + (u(rnd) - kSide / 2) / 8, 0.0, kSide);
            l->SetPoints({{x0, y0}, {x1, y0}, {x1, y1}});
        }
        for (int i = 0; i < 5000; ++i) {
            auto *e = static_cast<TGostElement *>(r.m->ElemsArr(kobRegul)->Add(-1));
            e->SetSymbol(r.symbol.get());
            e->SetPosition({u(rnd), u(rnd)});
        }
        for (int i = 0; i < 1000; ++i) {
            auto *e = static_cast<TGostElement *>(r.m->ElemsArr(gobNode)->Add(-1));
            e->SetSymbol(r.symbol.get());
            e->SetPosition({u(rnd), u(rnd)});
        }
        for (int i = 0; i < 1000; ++i) {
            auto *f = static_cast<TGostSchemFigure *>(r.m->ElemsArr(gobGeomFig)->Add(-1));
            const double x = u(rnd), y = u(rnd);
            f->StartNew({x, y});
            f->AddNewVertex({x + 40, y});
            f->AddNewVertex({x + 40, y + 30});
        }
        r.m->SortAllIdsArr();
        r.m->CalcIntersects();
        for (int i = 0; i < 100000; ++i)
            r.probes.push_back({u(rnd), u(rnd)});
        return r;
    }();
    return s;
}

// The view: the working zoom shows about a tenth of the scheme, the whole one all of it.
TSchemViewParams ViewOf(bool Whole, QPainter *Cnv)
{
    TSchemViewParams v;
    v.dScale = Whole ? kH / kSide : 0.75;
    v.iScale = RoundToInt(v.dScale * 100);
    v.fontScale = v.dScale;
    v.DeltaX = Whole ? 0 : RoundToInt(kSide / 2 * v.dScale);
    v.DeltaY = Whole ? 0 : RoundToInt(kSide / 2 * v.dScale);
    v.ClipR = {0, 0, kW, kH};
    v.Cnv = Cnv;
    return v;
}

void Paint(QPainter &p, bool Whole)
{
    p.fillRect(0, 0, kW, kH, Qt::white);
    TScheme &s = Scheme();
    TSchemViewParams v = ViewOf(Whole, &p);
    s.m->ViewParams() = v;
    s.m->PaintAll(v);
}

void BM_Paint(benchmark::State &state)
{
    const bool whole = state.range(0) != 0;
    QImage img(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        Paint(p, whole);
    }
}

void BM_PaintQPainterAlone(benchmark::State &state)
{
    const bool whole = state.range(0) != 0;
    TPaintRecorder rec(kW, kH, 96);
    {
        QPainter p(&rec);
        Paint(p, whole);
    }
    QImage img(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        rec.Replay(p);
    }
    state.counters["calls"] = rec.DrawingCalls();
}

void BM_GetHitObj(benchmark::State &state)
{
    TScheme &s = Scheme();
    s.m->ViewParams() = ViewOf(false, nullptr);
    for (auto _ : state) {
        int hits = 0;
        for (const TRealPoint &p : s.probes)
            hits += s.m->GetHitObj(p, {}, false) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
}

void BM_BareRtreeQuery(benchmark::State &state)
{
    TScheme &s = Scheme();
    TRObjectsArr entries;
    for (const auto &a : s.m->Arrays())
        for (int i = 0; i < a->Length(); ++i)
            entries.push_back(MakeRObject(a->GetElement(i)->FrameRect(), a->GetElement(i)));
    TRtree tree;
    tree.Build(entries);
    TElementsArr found;
    for (auto _ : state) {
        int hits = 0;
        for (const TRealPoint &p : s.probes) {
            found.clear();
            tree.findObjectsInArea(TRealRect{p.X, p.X, p.Y, p.Y}, found);
            hits += !found.empty();
        }
        benchmark::DoNotOptimize(hits);
    }
}

void BM_CalcIntersectsIndex(benchmark::State &state)
{
    for (auto _ : state)
        Scheme().m->CalcIntersects();
}

void BM_CalcIntersectsEveryPair(benchmark::State &state)
{
    for (auto _ : state)
        Scheme().m->CalcIntersectsAllPairs();
}

} // namespace

BENCHMARK(BM_Paint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintQPainterAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetHitObj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRtreeQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcIntersectsIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcIntersectsEveryPair)->Unit(benchmark::kMillisecond)->Iterations(2);

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
