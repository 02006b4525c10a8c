// Web tiles: a 1920 x 1080 view at zoom level 18 painted (a) from a warm disk cache by a fresh
// background (with the decoded pictures kept in memory, and without), (b) from the local tile
// server until the last tile shows, with the longest pause of the event loop meanwhile, (c) panned
// by half a screen with the tiles in memory. Baseline: QPainter drawing the same 256 x 256 tile
// pictures at their places, two pictures and as many different pictures as there are tiles.
// The tiles come from scripts/tile-stand-in.py on 127.0.0.1.
#include "BenchMain.h"
#include "TileStandIn.h"
#include "geo/SystemCoordinates.h"
#include "geo/raster/RastrTile.h"
#include "platform/NetFetch.h"
#include "schemcore/SchemViewParams.h"
#include "shell/settings/VLSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>

namespace {

constexpr int kW = 1920, kH = 1080, kScale18 = 2257; // 591659008 / 2^18 = 2257
constexpr double kLon = 37.6, kLat = 55.75;

TSCRecord Mercator()
{
    return {2, QStringLiteral("WGS 84 / Pseudo-Mercator"), 1,
            QStringLiteral("+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +nadgrids=@null +wktext +no_defs"),
            3857, false, {}};
}

struct TBench
{
    TTileStandIn server;
    QTemporaryDir cache;

    TBench()
    {
        SystemCoordServices.LoadById = [](int) { return Mercator(); };
        ViewSystemCoord->SetByRecord(Mercator());
        RastrCashPath = cache.path() + u'/';
    }
    std::unique_ptr<TRastrBGND_Tile> Make() const
    {
        auto b = std::make_unique<TRastrBGND_Tile>();
        b->Id = 1;
        b->HasInternet = true;
        const QJsonObject o{{QStringLiteral("TilePath"), server.Base() + QStringLiteral("/tiles/ok/")},
                            {QStringLiteral("TileShablon"), QStringLiteral("<z>/<x>/<y>")},
                            {QStringLiteral("TileNeedExt"), true},
                            {QStringLiteral("TileProj"), 2}};
        b->LoadFromParamsText(QString::fromUtf8(QJsonDocument(o).toJson()));
        return b;
    }
    static TSchemViewParams View(QPainter &p, double Shift)
    {
        TSchemViewParams vp;
        vp.dScale = 256 / (2 * 20037508.342789 / std::ldexp(1.0, 18));
        const TRealPoint w = ViewSystemCoord->ToXY(kLon, kLat);
        vp.Cnv = &p;
        vp.DeltaX = int(std::lround(w.X * vp.dScale - kW / 2 + Shift));
        vp.DeltaY = int(std::lround(w.Y * vp.dScale - kH / 2));
        vp.ClipR = TRect{0, 0, kW, kH};
        return vp;
    }
    // As the schematic window paints: the part of the view the tiles do not cover cleared, then
    // the tiles drawn.
    static void Paint(TRastrBGND_Tile &b, QImage &img, double Shift = 0)
    {
        QPainter p(&img);
        const TSchemViewParams vp = View(p, Shift);
        FillUncovered(p, img.rect(), b.OpaqueCover(vp, kScale18), Qt::white);
        b.Draw(vp, kScale18);
    }
    // Runs the event loop until every tile has come; the longest pause of the loop meanwhile, ms
    // (the window stays responsive while tiles arrive: a goal of 100 ms).
    static qint64 Settle(TRastrBGND_Tile &b)
    {
        QEventLoop loop;
        QTimer tick;
        QElapsedTimer gap;
        qint64 longest = 0;
        gap.start();
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            longest = std::max(longest, gap.restart());
            if (b.Pending() == 0 && NetPending() == 0)
                loop.quit();
        });
        tick.start(1);
        loop.exec();
        return longest;
    }
};

TBench &Bench()
{
    static TBench b;
    return b;
}

void WarmCache(benchmark::State &state)
{
    QImage img(kW, kH, QImage::Format_RGB32);
    {
        auto b = Bench().Make();
        TBench::Paint(*b, img);
        TBench::Settle(*b);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto b = Bench().Make();
        state.ResumeTiming();
        TBench::Paint(*b, img);
        benchmark::DoNotOptimize(img.constBits());
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(WarmCache)->Unit(benchmark::kMillisecond);

// (a) without the decoded pictures in memory: every paint decodes each tile from its file.
void WarmCacheDecodingEachPaint(benchmark::State &state)
{
    TileImages().SetLimit(0);
    WarmCache(state);
    TileImages().SetLimit(qint64(128) << 20);
}
BENCHMARK(WarmCacheDecodingEachPaint)->Unit(benchmark::kMillisecond);

// longest_pause_ms: the longest the event loop stood still while the tiles arrived.
void FromServer(benchmark::State &state)
{
    QImage img(kW, kH, QImage::Format_RGB32);
    qint64 longestPause = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(RastrCashPath + QStringLiteral("C_1")).removeRecursively();
        auto b = Bench().Make();
        state.ResumeTiming();
        TBench::Paint(*b, img);
        longestPause = std::max(longestPause, TBench::Settle(*b));
        TBench::Paint(*b, img);
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
    state.counters["longest_pause_ms"] = double(longestPause);
}
BENCHMARK(FromServer)->Unit(benchmark::kMillisecond)->Iterations(5);

void PanHalfScreen(benchmark::State &state)
{
    QImage img(kW, kH, QImage::Format_RGB32);
    auto b = Bench().Make();
    for (double s : {0.0, kW / 2.0}) {
        TBench::Paint(*b, img, s);
        TBench::Settle(*b);
    }
    int k = 0;
    for (auto _ : state) {
        TBench::Paint(*b, img, (++k % 2) * kW / 2.0);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(PanHalfScreen)->Unit(benchmark::kMillisecond);

// The same view's tiles, decoded once, drawn by QPainter at their places.
void QPainterTiles(benchmark::State &state)
{
    QImage img(kW, kH, QImage::Format_RGB32);
    std::vector<QImage> tiles;
    for (int i = 0; i < 2; ++i) {
        QImage t(256, 256, QImage::Format_RGB32);
        t.fill(i ? qRgb(230, 120, 40) : qRgb(40, 140, 220));
        tiles.push_back(t);
    }
    const int off = 77; // the view's corner inside its first tile
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        for (int y = -off; y < kH; y += 256)
            for (int x = -off; x < kW; x += 256)
                p.drawImage(x, y, tiles[size_t(((x + y) / 256) & 1)]);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(QPainterTiles)->Unit(benchmark::kMillisecond);

// The same drawing from as many different pictures as the view has tiles: each picture is read
// from memory once a paint, as the view's own tiles are (the two pictures above stay in the
// processor's cache).
void QPainterDistinctTiles(benchmark::State &state)
{
    QImage img(kW, kH, QImage::Format_RGB32);
    std::vector<QImage> tiles;
    const int off = 77;
    for (int y = -off; y < kH; y += 256)
        for (int x = -off; x < kW; x += 256) {
            QImage t(256, 256, QImage::Format_RGB32);
            t.fill(qRgb(40 + int(tiles.size()) * 4 % 200, 140, 220));
            tiles.push_back(t);
        }
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        size_t i = 0;
        for (int y = -off; y < kH; y += 256)
            for (int x = -off; x < kW; x += 256)
                p.drawImage(x, y, tiles[i++]);
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["tiles"] = double(tiles.size());
}
BENCHMARK(QPainterDistinctTiles)->Unit(benchmark::kMillisecond);

} // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
