// DrawContent of the schematic window into a 1920x1080 buffer over a generated network of
// 100,000 elements (40,000 pipes: polyline objects drawn round-joined by the polyline base,
// 60,000 point elements drawn as filled rectangles): (a) a working view that shows about 5,000
// of them, (b) the whole network. Beside each, QPainter alone making the same painter calls
// (lines, fills, hatches, curves, texts), kept beforehand by a recording device: the baseline.
// Then the stand-in server's generated network of 100,000 elements of the realistic type mix,
// loaded through the objects manager (point elements, valves, plots, texts and roads drawn by
// their classes, the other kinds by the stand-ins): DrawContent of the same two views, and (c) GetHitObject at
// 1,000,000 points (also in turns with the bare index query, its floor). Last, the captions of that network: sizing all, and painting those of the
// working view against QPainter's drawText of the same strings. The generated views are drawn
// again and again, as the first frame at their scale (large texts' kept runs dropped; also in
// bands beside each other) and as the first frame of the session (the glyph outlines dropped too).
#include "BenchMain.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "geo/PackedRtree.h"
#include "model/SchemObjectsArr.h"
#include "schemcore/VLColors.h"
#include "BenchElements.h"
#include "BenchGenerated.h"
#include "BenchPaintRecorder.h"
#include "platform/Application.h"
#include "platform/BandPaint.h"
#include "platform/RasterLines.h"
#include "platform/TextOutlines.h"
#include "platform/core/RenderGate.h"
#include "schematic/Schem.h"
#include "schematic/ScaleSchemBitmap.h"
#include "shell/settings/VLSettings.h"
#include "SchemDemoData.h"
#include "TestDM.h"
#include "model/elements/ElemSupport.h"
#include "model/elements/PointElems.h"
#include "model/elements/StandInElems.h"
#include "shell/Globals.h"
#include "styles/SchemObjectsStyle.h"
#include "platform/ColorPick.h"
#include "schematic/VLCaptionObject.h"
#include "shell/MainHooks.h"
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWheelEvent>

#include <QFontMetricsF>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kPipes = 40000;
constexpr int kPoints = 60000;
constexpr double kWorld = 20000; // a square of this side, in metres
constexpr int kW = 1920, kH = 1080;

// Which network the objects manager holds now.
enum TLoadedKind { kNone, kSynthetic, kGenerated };
TLoadedKind fLoadedKind = kNone;

// Line width and rectangle size in pixels for a scale: three-pixel pipes and scaled boxes when
// zoomed in, one-pixel pipes and five-pixel boxes over the whole network.
int PipeWidth(double dScale)
{
    return dScale >= 0.2 ? 3 : 1;
}
double BoxSide(double dScale)
{
    return std::max(5.0, 8 * dScale);
}

// A point element: a filled, bordered box about its origin, the pen and brush set and the box
// drawn (PaintRect) as the point element classes set and draw theirs.
class TBenchBox : public TBenchElem<>
{
public:
    using TBenchElem::TBenchElem;
    void Place(const TRealPoint &P)
    {
        fXYPoint = P;
        fRect = {P.X - 4, P.X + 4, P.Y - 4, P.Y + 4};
    }
    void Paint(const TSchemViewParams &vp) override
    {
        QPainter &c = *vp.Cnv;
        const double side = BoxSide(vp.dScale);
        const double x = fXYPoint.X * vp.dScale - vp.DeltaX, y = fXYPoint.Y * vp.dScale - vp.DeltaY;
        SetFigurePen(c, false, {0x000000, 0xADB316});
        PaintRect(c, QRectF(x - side / 2, y - side / 2, side, side));
    }
};

// A pipe: a polyline object of three vertices, drawn as the element classes draw theirs: the
// class sets the pen, the polyline base draws the figure.
class TBenchPipe : public TPolyPixObject
{
public:
    explicit TBenchPipe(TSchemObjectsArr *Owner) : TPolyPixObject(Owner)
    {
        fObjType = Owner->ObjType;
        fStyle = std::make_unique<TSOPolylineStyle>(cgPipe, 1);
    }
    bool GetIsPolygon() const override { return false; }
    void Place(const TRealPoint &A, const TRealPoint &B, const TRealPoint &C)
    {
        fXYPoint = A;
        SetVertexArray(TRealPointsArr{{0, 0}, B.Sub(A), C.Sub(A)});
        fRect = CalcFrameRect();
    }
    void Paint(const TSchemViewParams &vp) override
    {
        vp.Cnv->setPen(FigurePen(0x0000FF, PipeWidth(vp.dScale)));
        vp.Cnv->setBrush(Qt::NoBrush);
        PaintFigures(vp, false, false);
        TPolyPixObject::Paint(vp);
    }
};

template <class T>
TSchemObject *Make(TSchemObjectsArr *Owner)
{
    return new T(Owner);
}

struct TNetwork
{
    std::vector<std::array<TRealPoint, 3>> Pipes;
    std::vector<TRealPoint> Points;
};

const TNetwork &Network()
{
    static const TNetwork n = [] {
        TNetwork r;
        std::mt19937 rng(33);
        std::uniform_real_distribution<double> pos(0, kWorld), step(-40, 40);
        for (int i = 0; i < kPipes; ++i) {
            const TRealPoint a{pos(rng), pos(rng)};
            const TRealPoint b{a.X + step(rng), a.Y + step(rng)};
            r.Pipes.push_back({a, b, TRealPoint{b.X + step(rng), b.Y + step(rng)}});
        }
        for (int i = 0; i < kPoints; ++i)
            r.Points.push_back({pos(rng), pos(rng)});
        return r;
    }();
    return n;
}

void LoadNetwork()
{
    if (fLoadedKind == kSynthetic)
        return;
    fLoadedKind = kSynthetic;
    if (!ObjectsManadger)
        CreateObjectsManadger();
    ObjectsManadger->ClearSchem();
    ObjTypes()[obTruba].SetElemClass(&Make<TBenchPipe>);
    ObjTypes()[obTKam].SetElemClass(&Make<TBenchBox>);
    TSchemObjectsArr &pipes = *ObjTypes()[obTruba].ObjectsArr;
    TSchemObjectsArr &boxes = *ObjTypes()[obTKam].ObjectsArr;
    const TNetwork &n = Network();
    pipes.SetCount(kPipes);
    int id = 1;
    for (const auto &p : n.Pipes) {
        auto *o = static_cast<TBenchPipe *>(pipes.Add(pipes.Capacity()));
        o->SetId(id++);
        o->Place(p[0], p[1], p[2]);
        o->SetIsReady(true);
    }
    boxes.SetCount(kPoints);
    for (const TRealPoint &p : n.Points) {
        auto *o = static_cast<TBenchBox *>(boxes.Add(boxes.Capacity()));
        o->SetId(id++);
        o->Place(p);
        o->SetIsReady(true);
    }
    for (TSchemObjectsArr *a : {&pipes, &boxes}) {
        a->UpdateLength();
        a->Sort();
        a->UpdateRTree();
    }
}

// The view: the whole network, or a working view over about 5% of its area (5,000 elements).
TSchemViewParams View(bool Whole)
{
    TSchemViewParams v;
    const double wWorld = Whole ? kWorld * kW / kH : std::sqrt(kWorld * kWorld * 0.05 * kW / kH);
    v.dScale = kW / wWorld;
    v.iScale = int(ScreenPixelsPerInch() / (v.dScale * 0.0254));
    v.DeltaX = Whole ? -int((kW - kWorld * v.dScale) / 2) : int((kWorld / 2) * v.dScale - kW / 2);
    v.DeltaY = Whole ? 0 : int((kWorld / 2) * v.dScale - kH / 2);
    v.ClipR = {0, 0, kW, kH};
    return v;
}

TSchemForm &Form()
{
    return BenchSchemForm(kW, kH);
}

// FNV-1a over a frame's pixels: equal digests, equal frames (printed, so that a change of the
// painting code can be checked against the frames of before).
std::uint64_t FrameDigest(const QImage &Img)
{
    std::uint64_t h = 14695981039346656037ull;
    for (int y = 0; y < Img.height(); ++y) {
        const uchar *b = Img.constScanLine(y);
        for (qsizetype k = 0, n = qsizetype(Img.width()) * 4; k < n; ++k)
            h = (h ^ b[k]) * 1099511628211ull;
    }
    return h;
}

// Each view's digest once, on stderr.
void PrintFrameDigest(const char *Network, int Whole, const QImage &Img)
{
    static std::set<std::pair<std::string, int>> printed;
    if (printed.insert({Network, Whole}).second)
        std::fprintf(stderr, "frame digest (%s, whole %d): %016llx\n", Network, Whole, (unsigned long long)FrameDigest(Img));
}

void BM_DrawContent(benchmark::State &state)
{
    LoadNetwork();
    TSchemForm &f = Form();
    const TSchemViewParams v = View(state.range(0) == 1);
    QImage img(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        f.DrawContent(v, p, v.ClipR, 0);
    }
    benchmark::DoNotOptimize(img.bits());
    PrintFrameDigest("synthetic", int(state.range(0)), img);
}
BENCHMARK(BM_DrawContent)->ArgName("whole")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// QPainter alone making the calls DrawContent makes on a painter for the same view (kept once by
// a recording device, so that no fast path of the program serves them): the baseline.
void RunRecordedBaseline(benchmark::State &state, const TSchemViewParams &v)
{
    QImage img(kW, kH, QImage::Format_RGB32);
    TPaintRecorder rec(kW, kH, img.logicalDpiX());
    {
        QPainter p(&rec);
        Form().DrawContent(v, p, v.ClipR, 0);
    }
    for (auto _ : state) {
        QPainter p(&img);
        rec.Replay(p);
    }
    state.counters["primitives"] = rec.DrawingCalls();
    benchmark::DoNotOptimize(img.bits());
}

void BM_QPainterBaseline(benchmark::State &state)
{
    LoadNetwork();
    RunRecordedBaseline(state, View(state.range(0) == 1));
}
BENCHMARK(BM_QPainterBaseline)->ArgName("whole")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------------------------
// The generated network of the stand-in server (vlserver --generate: the realistic type mix,
// lines of 2-20 vertices, polygons of 5-30) loaded through the objects manager with the element
// classes registered now.

struct TGenerated
{
    std::unique_ptr<TestServer> Srv;
    TRealRect Extent{0, 0, 0, 0};
};

// Loads the generated network once; the synthetic network's classes give way to it.
const TGenerated &Generated()
{
    static TGenerated g;
    if (g.Srv && fLoadedKind == kGenerated)
        return g;
    fLoadedKind = kGenerated;
    g.Extent = LoadGeneratedNetwork(g.Srv, kPipes + kPoints);
    return g;
}

// How a generated view is drawn: again and again; as the first frame at its scale (the kept runs
// of large texts dropped before each); as the first frame of the session (the glyph outlines
// dropped too).
enum TGeneratedFrame { kAgain, kFirstAtScale, kFirstOfSession };

void DrawGenerated(benchmark::State &state, TGeneratedFrame Frame)
{
    const bool First = Frame != kAgain;
    const TGenerated &g = Generated();
    TSchemForm &f = Form();
    const TSchemViewParams v = GeneratedView(g.Extent, state.range(0) == 1);
    QImage img(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        if (First) {
            state.PauseTiming();
            DropLargeTextRuns();
            if (Frame == kFirstOfSession)
                DropGlyphOutlines();
            state.ResumeTiming();
        }
        QPainter p(&img);
        f.DrawContent(v, p, v.ClipR, 0);
    }
    // The elements whose rectangles meet the view.
    TArrOfTSchemObject shown;
    ObjectsManadger->ForEachArray([&](const TSchemObjectsArr &a) { a.FindObjectsInArea(v.ScreenToLocal(v.ClipR), shown); });
    state.counters["elements"] = double(shown.size());
    // the bands the default settings paint in now (the cores other processes leave free)
    state.counters["bands"] = TSchemForm::PaintBands > 0 ? TSchemForm::PaintBands : PaintBandsFor(v.ClipR.Bottom - v.ClipR.Top);
    state.counters["text_runs_kb"] = double(LargeTextRunsBytes()) / 1024;
    benchmark::DoNotOptimize(img.bits());
    if (Frame == kAgain)
        PrintFrameDigest("generated", int(state.range(0)), img);
}

void BM_DrawContentGenerated(benchmark::State &state)
{
    DrawGenerated(state, kAgain);
}
BENCHMARK(BM_DrawContentGenerated)->ArgName("whole")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawContentGeneratedFirst(benchmark::State &state)
{
    DrawGenerated(state, kFirstAtScale);
}
BENCHMARK(BM_DrawContentGeneratedFirst)->ArgName("whole")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first frame at its scale painted in as many bands beside each other as the machine has
// band threads, whatever the other processes use (the window paints as many as the cores they
// leave free allow), and by one painter, against the frame of the default settings in the same run.
void DrawGeneratedFirstIn(benchmark::State &state, int Bands)
{
    const int kept = TSchemForm::PaintBands;
    TSchemForm::PaintBands = Bands;
    DrawGenerated(state, kFirstAtScale);
    TSchemForm::PaintBands = kept;
    state.counters["bands"] = Bands;
}

void BM_DrawContentGeneratedFirstInBands(benchmark::State &state)
{
    DrawGeneratedFirstIn(state, BandThreads());
}
BENCHMARK(BM_DrawContentGeneratedFirstInBands)->ArgName("whole")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawContentGeneratedFirstOnePainter(benchmark::State &state)
{
    DrawGeneratedFirstIn(state, 1);
}
BENCHMARK(BM_DrawContentGeneratedFirstOnePainter)->ArgName("whole")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawContentGeneratedFirstOfSession(benchmark::State &state)
{
    DrawGenerated(state, kFirstOfSession);
}
BENCHMARK(BM_DrawContentGeneratedFirstOfSession)->ArgName("whole")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QPainterBaselineGenerated(benchmark::State &state)
{
    const TGenerated &g = Generated();
    RunRecordedBaseline(state, GeneratedView(g.Extent, state.range(0) == 1));
}
BENCHMARK(BM_QPainterBaselineGenerated)->ArgName("whole")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kPointsAsked = 1000000;

// 1,000,000 points spread over the generated network (a fixed series).
const std::vector<TPoint> &HitPoints(const TGenerated &g)
{
    static const std::vector<TPoint> at = [&] {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> x(int(g.Extent.Left), int(g.Extent.Right)), y(int(g.Extent.Top), int(g.Extent.Bottom));
        std::vector<TPoint> r(kPointsAsked);
        for (TPoint &p : r)
            p = {x(rng), y(rng)};
        return r;
    }();
    return at;
}

// GetHitObject at the points.
void BM_GetHitObject(benchmark::State &state)
{
    const TGenerated &g = Generated();
    const std::vector<TPoint> &at = HitPoints(g);
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const TPoint &p : at)
            hits += ObjectsManadger->GetHitObject(p.X, p.Y) != nullptr;
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * kPointsAsked);
    // The rectangles a call meets (all types), on average over the first 10,000 points.
    double met = 0;
    TArrOfTSchemObject found;
    for (int i = 0; i < 10000; ++i)
        ObjectsManadger->ForEachArray([&](const TSchemObjectsArr &a) {
            found.clear();
            a.FindObjectsInArea({at[size_t(i)].X - 1.0, at[size_t(i)].X + 1.0, at[size_t(i)].Y - 1.0, at[size_t(i)].Y + 1.0}, found);
            met += double(found.size());
        });
    state.counters["rects_met"] = met / 10000;
    // The shared hit index's candidates a call measures, on average over the same points.
    double candidates = 0;
    for (int i = 0; i < 10000; ++i) {
        found.clear();
        TSchemObjectsArr::FindHitCandidatesOfAll(at[size_t(i)].X, at[size_t(i)].Y, found);
        candidates += double(found.size());
    }
    state.counters["candidates"] = candidates / 10000;
}
BENCHMARK(BM_GetHitObject)->Unit(benchmark::kMillisecond)->UseRealTime();

// Captions of the generated network, every element's class that carries one captioned by its
// code: (a) UpdateCaptions of all; (b) PaintAll of the captions in the working view (font scale
// 1, so that they are drawn), beside (c) QPainter alone drawing the same strings in the same
// fonts at the same points (the baseline).
TCaptionsManadger &GeneratedCaptions()
{
    static QAction tkCaps;
    if (!ElemWindowLinks.AddCaption) {
        InstallCaptions();
        tkCaps.setCheckable(true);
        tkCaps.setChecked(true);
        MainServices.Action = [](const QString &) { return &tkCaps; };
        fLoadedKind = kNone; // loaded again, now with captions
    }
    Generated();
    return *CaptionsManadger();
}

TSchemViewParams CaptionsView()
{
    TSchemViewParams v = GeneratedView(Generated().Extent, false);
    v.fontScale = 1;
    return v;
}

void BM_UpdateCaptions(benchmark::State &state)
{
    TCaptionsManadger &m = GeneratedCaptions();
    for (auto _ : state)
        m.UpdateCaptions();
    state.counters["captions"] = m.Count();
}
BENCHMARK(BM_UpdateCaptions)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintCaptions(benchmark::State &state)
{
    TCaptionsManadger &m = GeneratedCaptions();
    m.UpdateCaptions();
    TSchemViewParams v = CaptionsView();
    QImage img(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        p.fillRect(img.rect(), Qt::white);
        v.Cnv = &p;
        m.PaintAll(v);
    }
    int drawn = 0;
    for (int i = 0; i < m.Count(); ++i) {
        TRealRect r;
        drawn += m.Get(i)->Visible() && m.Get(i)->IsParentVisible() && m.Get(i)->NeedRepaint(v, r);
    }
    state.counters["drawn"] = drawn;
    benchmark::DoNotOptimize(img.bits());
}
BENCHMARK(BM_PaintCaptions)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawTextBaseline(benchmark::State &state)
{
    TCaptionsManadger &m = GeneratedCaptions();
    m.UpdateCaptions();
    const TSchemViewParams v = CaptionsView();
    struct TText
    {
        QPointF At;
        QString Text;
        QFont Font;
        QColor Colour;
    };
    std::vector<TText> texts;
    for (int i = 0; i < m.Count(); ++i) {
        TVLCaptionObject &c = *m.Get(i);
        TRealRect r;
        QFont f;
        if (!c.Visible() || !c.IsParentVisible() || !c.NeedRepaint(v, r) || !c.MakeFont(v.fontScale, true, f))
            continue;
        texts.push_back({QPointF(RoundToInt(r.Left), RoundToInt(r.Top) + QFontMetricsF(f).ascent()), c.GetCaption(), f,
                         ColorToQColor(c.Style()->Color)});
    }
    QImage img(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        p.fillRect(img.rect(), Qt::white);
        for (const TText &t : texts) {
            p.setFont(t.Font);
            p.setPen(t.Colour);
            p.drawText(t.At, t.Text);
        }
    }
    state.counters["drawn"] = double(texts.size());
    benchmark::DoNotOptimize(img.bits());
}
BENCHMARK(BM_DrawTextBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of the hit test: the bare query of the shared hit index at the same points (the
// square a hit test asks about), without measuring segments or testing elements.
void BM_HitIndexQuery(benchmark::State &state)
{
    const TGenerated &g = Generated();
    const std::vector<TPoint> &at = HitPoints(g);
    const TRtree &index = TSchemObjectsArr::SharedHitIndex();
    TElementsArr found;
    size_t entries = 0;
    for (auto _ : state) {
        entries = 0;
        for (const TPoint &p : at) {
            found.clear();
            index.findObjectsInArea(TRealRect{p.X - 1.0, p.X + 1.0, p.Y - 1.0, p.Y + 1.0}, found);
            entries += found.size();
        }
    }
    state.counters["entries"] = double(entries) / kPointsAsked;
    state.SetItemsProcessed(state.iterations() * kPointsAsked);
}
BENCHMARK(BM_HitIndexQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same query of a packed copy of the index (the hit test's), and the copy's size.
void BM_PackedHitIndexQuery(benchmark::State &state)
{
    const TGenerated &g = Generated();
    const std::vector<TPoint> &at = HitPoints(g);
    TPackedRtree packed;
    packed.Build(TSchemObjectsArr::SharedHitIndex());
    std::vector<std::uint32_t> found;
    size_t entries = 0;
    for (auto _ : state) {
        entries = 0;
        for (const TPoint &p : at) {
            found.clear();
            packed.FindInArea(MakeMBR(TRealRect{p.X - 1.0, p.X + 1.0, p.Y - 1.0, p.Y + 1.0}), found);
            entries += found.size();
        }
    }
    state.counters["entries"] = double(entries) / kPointsAsked;
    state.counters["index"] = double(packed.Count());
    state.counters["MiB"] = double(packed.Bytes()) / (1 << 20);
    state.SetItemsProcessed(state.iterations() * kPointsAsked);
}
BENCHMARK(BM_PackedHitIndexQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

// The hit test against its floor in turns of 100,000 points each (the floor's query of a turn,
// then GetHitObject at the same points), so that a load changing on a shared machine weighs on
// both alike: their times a call and the ratio as counters.
void BM_GetHitObjectInTurns(benchmark::State &state)
{
    const TGenerated &g = Generated();
    const std::vector<TPoint> &at = HitPoints(g);
    const TRtree &index = TSchemObjectsArr::SharedHitIndex();
    constexpr size_t kTurn = 100000;
    constexpr int kTurns = 40;
    TElementsArr found;
    double floorTime = 0, hitTime = 0;
    size_t sink = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < kTurns; ++turn) {
            const size_t from = size_t(turn) * kTurn % at.size();
            const auto t0 = std::chrono::steady_clock::now();
            for (size_t i = from; i < from + kTurn; ++i) {
                found.clear();
                index.findObjectsInArea(TRealRect{at[i].X - 1.0, at[i].X + 1.0, at[i].Y - 1.0, at[i].Y + 1.0}, found);
                sink += found.size();
            }
            const auto t1 = std::chrono::steady_clock::now();
            for (size_t i = from; i < from + kTurn; ++i)
                sink += ObjectsManadger->GetHitObject(at[i].X, at[i].Y) != nullptr;
            const auto t2 = std::chrono::steady_clock::now();
            floorTime += std::chrono::duration<double>(t1 - t0).count();
            hitTime += std::chrono::duration<double>(t2 - t1).count();
        }
    }
    benchmark::DoNotOptimize(sink);
    const double calls = double(state.iterations()) * kTurns * kTurn;
    state.counters["floor_us"] = floorTime / calls * 1e6;
    state.counters["hit_us"] = hitTime / calls * 1e6;
    state.counters["ratio"] = hitTime / floorTime;
}
BENCHMARK(BM_GetHitObjectInTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// --- Zoom response ----------------------------------------------------------------------------

// Paint events of a widget.
class TPaintCounter : public QObject
{
public:
    int Paints = 0;
    bool eventFilter(QObject *, QEvent *E) override
    {
        Paints += E->type() == QEvent::Paint;
        return false;
    }
};

// The working view of the generated network in the shown window: a wheel turn at the centre
// (in and out by turns), timed to the first paint of the drawing box (the scaled picture) and to
// the full frame in the buffer, the kept runs of large texts dropped before each (on the render
// thread too). 0: rendered on the GUI thread when the gesture ends (250 ms after the last turn);
// 1: rendered on a worker from the turn on. gui_gap_ms: the longest the event loop went without a
// turn (a 1 ms timer's largest gap) while waiting for the frame. second_ms: the next frame of the
// same view (as after a move or an edit), once the render thread is idle, untimed otherwise.
void BM_ZoomResponse(benchmark::State &state)
{
    const TGenerated &g = Generated();
    TSchemForm &f = Form();
    const bool worker = state.range(0) == 1;
    TVLBaseSchemForm::RenderOnWorker = worker;
    const TSchemViewParams v = GeneratedView(g.Extent, false);
    auto wait = [](const std::function<bool()> &cond) {
        while (!cond())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    };
    auto frameIn = [&] { return f.PictureCurrent() && (worker || !f.scaleBMP->InProcess); };
    f.show();
    wait([&] { return f.isVisible() && f.SBox->isVisible(); });
    QCoreApplication::processEvents();
    // the working view's scale about the network's centre, set once the window has shown (its
    // scale gives pixels per metre from the denominator, so the offsets follow from that)
    f.View().iScale = v.iScale;
    f.CalcViewScale(v.iScale);
    const TRealPoint c = g.Extent.Center();
    f.View().DeltaX = int(c.X * f.View().dScale - f.SBox->width() / 2.0);
    f.View().DeltaY = int(c.Y * f.View().dScale - f.SBox->height() / 2.0);
    f.Repaint();
    f.SBox->update();
    wait(frameIn);
    TPaintCounter counter;
    f.SBox->installEventFilter(&counter);
    QElapsedTimer tick;
    double gap = 0;
    bool timing = false;
    QTimer ticker;
    ticker.setInterval(1);
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (timing)
            gap = std::max(gap, double(tick.nsecsElapsed()) / 1e6);
        tick.restart();
    });
    ticker.start();
    double scaled = 0, full = 0, second = 0;
    int turnRenders = 0;
    bool in = true;
    // the render thread keeps its own runs
    auto dropOnRenderThread = [&] {
        bool dropped = false;
        TRenderGate::Instance().StartRender(std::make_shared<TRenderJob>(), [] { DropLargeTextRuns(); }, &f,
                                            [&dropped](bool) { dropped = true; });
        wait([&] { return dropped && TRenderGate::Instance().Running() == 0; });
    };
    const QPoint at(f.SBox->width() / 2, f.SBox->height() / 2);
    for (auto _ : state) {
        // a new scale: no kept runs of large texts, as in the first frame at a scale
        DropLargeTextRuns();
        dropOnRenderThread();
        counter.Paints = 0;
        const int rendersBefore = f.RenderCount;
        QElapsedTimer t;
        t.start();
        tick.restart();
        timing = true;
        QWheelEvent e(QPointF(at), QPointF(f.SBox->mapToGlobal(at)), QPoint(), QPoint(0, in ? 120 : -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        in = !in;
        QCoreApplication::sendEvent(f.SBox, &e);
        wait([&] { return counter.Paints > 0; });
        scaled += double(t.nsecsElapsed()) / 1e6;
        wait(frameIn);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        full += ms;
        timing = false;
        turnRenders += f.RenderCount - rendersBefore;
        state.SetIterationTime(ms / 1000);
        // the manual time is set: the next frame is counted apart
        wait([] { return TRenderGate::Instance().Running() == 0; });
        QElapsedTimer t2;
        t2.start();
        f.Repaint();
        f.SBox->update();
        wait(frameIn);
        second += double(t2.nsecsElapsed()) / 1e6;
    }
    f.SBox->removeEventFilter(&counter);
    f.hide();
    TVLBaseSchemForm::RenderOnWorker = false;
    state.counters["scaled_ms"] = scaled / double(state.iterations());
    state.counters["full_ms"] = full / double(state.iterations());
    state.counters["second_ms"] = second / double(state.iterations());
    state.counters["gui_gap_ms"] = gap;
    state.counters["renders"] = double(turnRenders) / double(state.iterations());
    // the elements the first view meets
    TSchemViewParams first = f.View();
    first.ClipR = {0, 0, f.SBox->width(), f.SBox->height()};
    TArrOfTSchemObject shown;
    ObjectsManadger->ForEachArray([&](const TSchemObjectsArr &a) { a.FindObjectsInArea(first.ScreenToLocal(first.ClipR), shown); });
    state.counters["elements"] = double(shown.size());
    // the bands the default settings paint in now (the cores other processes leave free)
    state.counters["bands"] = TSchemForm::PaintBands > 0 ? TSchemForm::PaintBands : PaintBandsFor(v.ClipR.Bottom - v.ClipR.Top);
}
BENCHMARK(BM_ZoomResponse)->ArgName("worker")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

} // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
