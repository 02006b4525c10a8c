// The chamber scheme of 10,000 elements the stand-in generates (vlserver --generate: right-angled
// pipes crossing each other with a valve on each, regulators, nodes and orifices with their
// symbols, captions, filled figures), opened in the internal scheme window through the loaders:
// (a) the window's DrawContent into 1920x1080 at a working zoom (about a tenth of the scheme in
// view) and for the whole scheme, beside QPainter alone making the same calls (kept by a
// recording device);
// (b) the object under 100,000 random points beside the bare R-tree query of the same points;
// (c) the pipes' crossings through the index beside the every-pair loop (the same crossings, or
// the case fails);
// (d) the load (layers, label sets, the packets) beside reading the same rows straight from the
// stand-in's SQLite file and decoding their "XY".
#include "BenchMain.h"
#include "BenchPaintRecorder.h"
#include "BenchSQLiteColumns.h"
#include "SchemDemoData.h"
#include "TestDM.h"
#include "geo/RTreeIndex.h"
#include "internal_schemes/elements/ThermalElements.h"
#include "internal_schemes/model/GostGeometryField.h"
#include "internal_schemes/model/GostSchemLoaders.h"
#include "internal_schemes/model/GostSchemeLine.h"
#include "internal_schemes/window/ElemSchemForm.h"
#include "methods/ElemSchems.h"
#include "shell/Globals.h"
#include "styles/VLSymbols.h"
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <random>

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr int kElements = 10000;
// The working zoom (per cent) shows about a tenth of the generated scheme in 1920 x 1080.
constexpr int kWorkingScale = 60;

struct TScheme
{
    std::unique_ptr<TestServer> Srv;
    int Schem = 0, Chamber = 0;
    TElemSchemForm *Form = nullptr;
    TRealRect Cover;
    std::vector<TRealPoint> Probes;
};

std::unique_ptr<TScheme> &SchemeSlot()
{
    static std::unique_ptr<TScheme> s;
    return s;
}

TScheme &Scheme()
{
    std::unique_ptr<TScheme> &s = SchemeSlot();
    if (!s) {
        s = std::make_unique<TScheme>();
        TScheme &r = *s;
        r.Srv = std::make_unique<TestServer>([](ServerConfig &c) { c.seedDemoNetwork = true; });
        r.Srv->Run([&r](ServerEngine &e) {
            GenerateElements(e.Db(), 1, kElements);
            r.Schem = GenerateChamberScheme(e.Db(), 1, kElements);
        });
        r.Chamber = r.Srv->Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = 1 AND Id = ?"), {r.Schem}).toInt();
        ConnectTestDM(*r.Srv);
        CurrObjectId = 1;
        SymbolsManadger.Load();
        RegisterThermalElements();
        r.Form = new TElemSchemForm(nullptr, r.Schem, QStringLiteral("Схема"), r.Chamber, stKamera);
        r.Form->resize(kW + 300, kH + 200);
        r.Form->show();
        QApplication::processEvents();
        r.Cover = r.Form->Manadger()->GetCoverRect();
        std::mt19937 rnd(105);
        std::uniform_real_distribution<double> ux(r.Cover.Left, r.Cover.Right), uy(r.Cover.Top, r.Cover.Bottom);
        for (int i = 0; i < 100000; ++i)
            r.Probes.push_back({ux(rnd), uy(rnd)});
    }
    return *s;
}

int Loaded(TGostObjectsManadger &M)
{
    int n = 0;
    for (const auto &a : M.Arrays())
        n += a->Length();
    return n;
}

// The working view centred on the scheme, or the whole scheme fitted to the buffer.
TSchemViewParams ViewOf(bool Whole)
{
    TScheme &s = Scheme();
    TSchemViewParams v = s.Form->View();
    const double w = s.Cover.Right - s.Cover.Left, h = s.Cover.Bottom - s.Cover.Top;
    v.iScale = Whole ? int(std::min(kW / w, kH / h) * 100) : kWorkingScale;
    v.dScale = v.fontScale = v.iScale / 100.0;
    v.DeltaX = RoundToInt((s.Cover.Left + s.Cover.Right) / 2 * v.dScale) - kW / 2;
    v.DeltaY = RoundToInt((s.Cover.Top + s.Cover.Bottom) / 2 * v.dScale) - kH / 2;
    v.ClipR = {0, 0, kW, kH};
    return v;
}

void Draw(QPainter &p, bool Whole)
{
    TScheme &s = Scheme();
    s.Form->SchemView() = ViewOf(Whole);
    s.Form->DrawContent(s.Form->View(), p, {0, 0, kW, kH}, 0);
}

void BM_DrawContent(benchmark::State &state)
{
    const bool whole = state.range(0) != 0;
    Scheme(); // made and loaded before the timing
    QImage img(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        Draw(p, whole);
    }
    state.counters["elements"] = Loaded(*Scheme().Form->Manadger());
}

void BM_DrawQPainterAlone(benchmark::State &state)
{
    const bool whole = state.range(0) != 0;
    TPaintRecorder rec(kW, kH, 96);
    {
        QPainter p(&rec);
        Draw(p, whole);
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
    s.Form->SchemView() = ViewOf(false);
    TGostObjectsManadger &m = *s.Form->Manadger();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const TRealPoint &p : s.Probes)
            hits += m.GetHitObj(p, {}, false) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}

void BM_BareRtreeQuery(benchmark::State &state)
{
    TScheme &s = Scheme();
    TRObjectsArr entries;
    for (const auto &a : s.Form->Manadger()->Arrays())
        for (int i = 0; i < a->Length(); ++i)
            entries.push_back(MakeRObject(a->GetElement(i)->FrameRect(), a->GetElement(i)));
    TRtree tree;
    tree.Build(entries);
    TElementsArr found;
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const TRealPoint &p : s.Probes) {
            found.clear();
            tree.findObjectsInArea(TRealRect{p.X, p.X, p.Y, p.Y}, found);
            hits += !found.empty();
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}

// Each pipe's crossings (edge, line, point).
std::vector<std::vector<std::tuple<int, int, double, double>>> Crossings()
{
    BaseElements::TSchemObjectsArr &lines = *Scheme().Form->Manadger()->ElemsArr(kobLine);
    std::vector<std::vector<std::tuple<int, int, double, double>>> r;
    for (int i = 0; i < lines.Length(); ++i) {
        r.emplace_back();
        for (const TIntersectPoint &p : static_cast<TGostSchemeLine *>(lines.GetElement(i))->Intersects().points)
            r.back().emplace_back(p.edge, p.l, p.point.X, p.point.Y);
    }
    return r;
}

void BM_CalcIntersectsIndex(benchmark::State &state)
{
    TGostObjectsManadger &m = *Scheme().Form->Manadger();
    m.CalcIntersectsAllPairs();
    const auto pairs = Crossings();
    for (auto _ : state)
        m.CalcIntersects();
    if (Crossings() != pairs)
        state.SkipWithError("the index gives other crossings than every pair");
    size_t n = 0;
    for (const auto &l : pairs)
        n += l.size();
    state.counters["crossings"] = double(n);
}

void BM_CalcIntersectsEveryPair(benchmark::State &state)
{
    TGostObjectsManadger &m = *Scheme().Form->Manadger();
    for (auto _ : state)
        m.CalcIntersectsAllPairs();
    m.CalcIntersects();
}

// A fresh chamber manager opened as the window opens it: layers, label sets, the packets.
void BM_Load(benchmark::State &state)
{
    TScheme &s = Scheme();
    int loaded = 0;
    for (auto _ : state) {
        auto m = NewGostObjectsManadger(stKamera, s.Schem, 1, 0, nullptr, s.Chamber);
        m->Open();
        state.PauseTiming();
        loaded = Loaded(*m);
        m.reset();
        state.ResumeTiming();
    }
    if (loaded != kElements)
        state.SkipWithError("not every element was loaded");
    state.counters["elements"] = loaded;
}

// The floor: the scheme's joined rows read from the database file in this thread into plain
// column vectors, the "XY" of each decoded by its layout.
void BM_LoadSQLiteFloor(benchmark::State &state)
{
    TScheme &s = Scheme();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(s.Srv->DatabasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("database not opened");
        sqlite3_close(db);
        return;
    }
    const QByteArray sql = (GostElemRowQuery() + QStringLiteral(" ORDER BY e.Id")).toUtf8();
    int rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
        sqlite3_bind_int(st, 1, 1);
        sqlite3_bind_int(st, 2, s.Schem);
        TSQLiteColumns cols(st);
        std::vector<TRealPoint> points;
        std::vector<TRealPointsArr> vertices;
        rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            cols.Add(st);
            const QByteArrayView xy(static_cast<const char *>(sqlite3_column_blob(st, 8)), sqlite3_column_bytes(st, 8));
            switch (sqlite3_column_int(st, 1)) {
            case 505: {
                TBindNode n, k;
                vertices.emplace_back();
                ReadLineXY(xy, n, k, vertices.back());
                break;
            }
            case 1002: {
                TFigureAttrs a;
                vertices.emplace_back();
                ReadFigureXY(xy, a, vertices.back());
                break;
            }
            default:
                points.emplace_back();
                ReadPointXY(xy, points.back());
            }
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(cols.Columns.data());
        benchmark::DoNotOptimize(points.data());
        benchmark::DoNotOptimize(vertices.data());
    }
    sqlite3_close(db);
    state.counters["elements"] = rows;
}

} // namespace

BENCHMARK(BM_DrawContent)->ArgName("whole")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawQPainterAlone)->ArgName("whole")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetHitObj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRtreeQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcIntersectsIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcIntersectsEveryPair)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSQLiteFloor)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return RunOffscreenBenchmarks(argc, argv, [] {
        if (std::unique_ptr<TScheme> &s = SchemeSlot()) {
            delete s->Form;
            delete DM;
            DM = nullptr;
            s.reset();
        }
    });
}
