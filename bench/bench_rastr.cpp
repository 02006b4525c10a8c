// Raster backgrounds: a 20,000 x 20,000 pixel picture placed by three points (turned by a few
// degrees) drawn into a 1920 x 1080 view, whole and at 1:1, in one system and across two
// projected systems; the one-time conversion of the picture from JPEG and from TIFF into the BMP
// cache, and the writing of its overview (the reduced copies a zoomed-out view samples; the
// drawing cases read the overview written when the picture is loaded). Baseline: copying a 1920 x 1080 block with QPainter. Each case reports the resident
// memory it added at its peak (peak_rss_mb). The pictures are written by the benchmark into a
// temporary folder (VELMOR_BENCH_DIR overrides it).
#include "BenchMemory.h"
#include "geo/SystemCoordinates.h"
#include "geo/raster/RastrBGND.h"
#include "geo/raster/RastrCache.h"
#include "schemcore/SchemViewParams.h"
#include "shell/settings/VLSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <jpeglib.h>
#include <memory>
#include <tiffio.h>
#include <vector>

namespace {

constexpr int kSide = 20000;
constexpr int kViewW = 1920, kViewH = 1080;

// A smooth pattern of bands and a grid, so that the pictures compress and pixel errors show.
void PatternRow(int y, std::vector<unsigned char> &rgb)
{
    // The buffer belongs to the caller, who passes the same one for every row, so only the first
    // call allocates. Pixels are interleaved R, G, B, the layout both writers declare to their
    // libraries.
    rgb.resize(size_t(kSide) * 3);
    for (int x = 0; x < kSide; ++x) {
        const bool grid = x % 500 < 4 || y % 500 < 4;
        // The divisor keeps the value within a byte: the last column gives 19999 / 80 = 249. A
        // kSide above 20480 would wrap.
        rgb[3 * size_t(x)] = grid ? 0 : static_cast<unsigned char>(x / 80);
        rgb[3 * size_t(x) + 1] = grid ? 0 : static_cast<unsigned char>(y / 80);
        rgb[3 * size_t(x) + 2] = grid ? 0 : 160;
    }
}

// Writes the source pictures on construction and holds their paths; ok tells the cases whether
// they can run.
struct TBenchFiles
{
    // Null when VELMOR_BENCH_DIR is set. Otherwise it must live as long as the paths are used,
    // because its destructor deletes the folder.
    std::unique_ptr<QTemporaryDir> tmp;
    QString dir;
    QString jpeg, tiff, bmp;
    bool ok = false;

    TBenchFiles()
    {
        dir = qEnvironmentVariable("VELMOR_BENCH_DIR");
        if (dir.isEmpty()) {
            tmp = std::make_unique<QTemporaryDir>();
            dir = tmp->path();
        }
        QDir().mkpath(dir);
        jpeg = dir + QStringLiteral("/big.jpg");
        tiff = dir + QStringLiteral("/big.tif");
        bmp = dir + QStringLiteral("/big.bmp");
        ok = WriteJpeg() && WriteTiff();
        QString err;
        // The drawing cases read this BMP, made once from the JPEG. Each picture is reused when
        // its file exists, so after a change to kSide or PatternRow a kept folder has to be
        // emptied.
        ok = ok && (QFile::exists(bmp) || ConvertToBmp(jpeg, bmp, err));
    }
    bool WriteJpeg() const
    {
        if (QFile::exists(jpeg))
            return true;
        FILE *f = std::fopen(QFile::encodeName(jpeg).constData(), "wb");
        if (!f)
            return false;
        jpeg_compress_struct c;
        jpeg_error_mgr e;
        // The error manager must be in place before jpeg_create_compress, which already reports
        // through it.
        c.err = jpeg_std_error(&e);
        jpeg_create_compress(&c);
        jpeg_stdio_dest(&c, f);
        c.image_width = kSide;
        c.image_height = kSide;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        // The defaults depend on in_color_space, so that is set first; the quality comes after,
        // since this call would reset it.
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 85, TRUE);
        jpeg_start_compress(&c, TRUE);
        std::vector<unsigned char> row;
        for (int y = 0; y < kSide; ++y) {
            PatternRow(y, row);
            JSAMPROW r[1] = {row.data()};
            jpeg_write_scanlines(&c, r, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        std::fclose(f);
        return true;
    }
    bool WriteTiff() const
    {
        if (QFile::exists(tiff))
            return true;
        // The "8" asks for BigTIFF with 64-bit offsets. The raw pixels take 20000 * 20000 * 3 =
        // 1.2 GB.
        TIFF *t = TIFFOpen(QFile::encodeName(tiff).constData(), "w8");
        if (!t)
            return false;
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kSide);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, kSide);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        // Each strip is compressed on its own, so the file has 20000 / 16 = 1250 strips of up to
        // 960,000 raw bytes.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
        std::vector<unsigned char> row;
        for (int y = 0; y < kSide; ++y) {
            PatternRow(y, row);
            // Rows go in ascending order because LZW data cannot be written at random within a
            // strip.
            if (TIFFWriteScanline(t, row.data(), uint32_t(y), 0) < 0) {
                TIFFClose(t);
                return false;
            }
        }
        TIFFClose(t);
        return true;
    }
};

// Built on the first call, which the cases make before their timed loops, so writing the pictures
// is neither timed nor counted in the peak memory.
TBenchFiles &Files()
{
    static TBenchFiles f;
    return f;
}

// The first field is the id that LoadById answers to and that SetProj(3) refers to.
TSCRecord Utm37() { return {3, QStringLiteral("UTM 37N"), 1, QStringLiteral("+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs"), 32637, false, {}}; }
// Shares the central meridian of 39 degrees with UTM 37N but differs in ellipsoid, datum shift,
// scale factor and false easting, so a view in it needs real reprojection.
TSCRecord Gk7()
{
    return {4, QStringLiteral("GK 7"), 1,
            QStringLiteral("+proj=tmerc +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +ellps=krass +towgs84=23.57,-140.95,-79.8,0,0.35,0.79,-0.22 +units=m +no_defs"),
            28407, false, {}};
}
TSCRecord Local() { return {0, QStringLiteral("Локальная"), 1, QString(), 0, false, {}}; }

// The picture placed by three points at 0.5 m a pixel, turned by 3 degrees, in UTM 37N.
struct TPlaced
{
    TRastrBGND bg;
    TRastrFile *r = nullptr;
    explicit TPlaced(bool Reprojected)
    {
        // The lookup, the view system and the cache folder are globals that outlive this object;
        // they are set before the picture is given its system and loaded.
        SystemCoordServices.LoadById = [](int Id) { return Id == 3 ? Utm37() : Id == 4 ? Gk7() : Local(); };
        ViewSystemCoord->SetByRecord(Reprojected ? Gk7() : Utm37());
        RastrCashPath = Files().dir + QStringLiteral("/cash/");
        r = bg.CreateRastInArr();
        r->SetFullName(Files().bmp);
        const double a = 3 * M_PI / 180, k = 0.5;
        const double x0 = 400000, y0 = -6200000;
        // Turns a pixel by a, scales it by k and shifts it to the origin. Pixel (19999, 0) lands
        // at about (409985.80, -6199476.67).
        auto m = [&](double x, double y) { return TRealPoint{x0 + k * (x * std::cos(a) - y * std::sin(a)), y0 + k * (x * std::sin(a) + y * std::cos(a))}; };
        // Three corners that are not on one line are just enough to fix an affine placement.
        for (auto [x, y] : {std::pair{0.0, 0.0}, std::pair{double(kSide - 1), 0.0}, std::pair{0.0, double(kSide - 1)}}) {
            const TRealPoint p = m(x, y);
            r->oPoints.push_back({x, y, p.X, p.Y, 0, 0});
        }
        r->SetProj(3);
        r->Load();
    }
    // A view of the whole picture, or 1:1 around its middle.
    TSchemViewParams View(bool Whole, QPainter &p) const
    {
        TSchemViewParams vp;
        // The view only borrows the painter, so p must outlive the returned value.
        vp.Cnv = &p;
        vp.ClipR = TRect{0, 0, kViewW, kViewH};
        const double cx = (r->xmin + r->xmax) / 2, cy = (r->ymin + r->ymax) / 2;
        // The smaller ratio makes both sides fit. Unprojected, the turned picture spans about
        // 10,509 m each way, so the height decides: 1080 / 10509 is about 0.103 pixels per metre.
        // For 1:1, 2 pixels per metre times 0.5 m a pixel gives one.
        vp.dScale = Whole ? std::min(kViewW / (r->xmax - r->xmin), kViewH / (r->ymax - r->ymin)) : 2.0;
        // Offsets are in view pixels: the scaled centre minus half the view puts the picture's
        // middle at pixel (960, 540).
        vp.DeltaX = int(std::lround(cx * vp.dScale)) - kViewW / 2;
        vp.DeltaY = int(std::lround(cy * vp.dScale)) - kViewH / 2;
        return vp;
    }
};

void Draw(benchmark::State &state, bool Reprojected, bool Whole)
{
    if (!Files().ok) {
        state.SkipWithError("the pictures were not written");
        return;
    }
    TPlaced placed(Reprojected);
    QImage out(kViewW, kViewH, QImage::Format_RGB32);
    // Taken after the picture is loaded and the target allocated, so the counter shows only what
    // drawing adds.
    const qint64 base = ResetPeak();
    for (auto _ : state) {
        out.fill(Qt::white);
        QPainter p(&out);
        const TSchemViewParams vp = placed.View(Whole, p);
        placed.bg.Draw(vp, 1);
    }
    state.counters["peak_rss_mb"] = double(StatusKb("VmHWM:") - base) / 1024;
    // The view system is global, so the local one is put back for whatever runs next.
    ViewSystemCoord->SetByRecord(Local());
}

// The flags are Reprojected, then Whole.
void BM_DrawWhole(benchmark::State &s) { Draw(s, false, true); }
void BM_DrawDetail(benchmark::State &s) { Draw(s, false, false); }
void BM_DrawWholeReprojected(benchmark::State &s) { Draw(s, true, true); }
void BM_DrawDetailReprojected(benchmark::State &s) { Draw(s, true, false); }

void Convert(benchmark::State &state, const QString &Src)
{
    if (!Files().ok) {
        state.SkipWithError("the pictures were not written");
        return;
    }
    // A separate name keeps the big.bmp of the drawing cases untouched.
    const QString dest = Files().dir + QStringLiteral("/converted.bmp");
    const qint64 base = ResetPeak();
    for (auto _ : state) {
        QString err;
        // SkipWithError does not leave a range-for loop by itself; these cases are registered with
        // one iteration, so no further pass follows.
        if (!ConvertToBmp(Src, dest, err))
            state.SkipWithError(err.toStdString().c_str());
    }
    state.counters["peak_rss_mb"] = double(StatusKb("VmHWM:") - base) / 1024;
    QFile::remove(dest);
}

void BM_MakeOverview(benchmark::State &state)
{
    if (!Files().ok) {
        state.SkipWithError("the pictures were not written");
        return;
    }
    // A path stem inside its own folder, not a folder itself. Keeping it apart from the cache
    // folder lets the whole folder be removed afterwards.
    const QString base = Files().dir + QStringLiteral("/overview/big");
    QDir().mkpath(Files().dir + QStringLiteral("/overview"));
    const qint64 base0 = ResetPeak();
    for (auto _ : state) {
        QString err;
        const std::shared_ptr<TMappedBmp> bmp = TMappedBmp::Open(Files().bmp, &err);
        // A failed Open gives a null pointer, and the short circuit keeps it from being
        // dereferenced; err carries the message of whichever step failed.
        if (!bmp || !MakeOverview(*bmp, base, OverviewLevels(bmp->Width(), bmp->Height()), err))
            state.SkipWithError(err.toStdString().c_str());
    }
    state.counters["peak_rss_mb"] = double(StatusKb("VmHWM:") - base0) / 1024;
    QDir(Files().dir + QStringLiteral("/overview")).removeRecursively();
}

void BM_ConvertJpeg(benchmark::State &s) { Convert(s, Files().jpeg); }
void BM_ConvertTiff(benchmark::State &s) { Convert(s, Files().tiff); }

// Baseline: a 1920 x 1080 block copied with QPainter.
void BM_BaselineCopyBlock(benchmark::State &state)
{
    QImage src(kViewW, kViewH, QImage::Format_ARGB32);
    // qRgb sets alpha to 255, so drawing replaces the target pixels although the source format has
    // an alpha channel.
    src.fill(qRgb(10, 120, 200));
    QImage out(kViewW, kViewH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&out);
        p.drawImage(0, 0, src);
    }
}

} // namespace

// Cases run in the order registered. This one needs no pictures; the next one triggers their
// writing.
BENCHMARK(BM_BaselineCopyBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawDetail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawWholeReprojected)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawDetailReprojected)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeOverview)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ConvertJpeg)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ConvertTiff)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char **argv)
{
    // The application object takes argc by reference and stays alive through all runs; Initialize
    // then strips the benchmark flags from the same arguments.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
