// Schematic printing: a 3x2 page grid at 600 dpi over the middle of the stand-in server's
// generated network of 100,000 elements (the densest part of its uniform square), produced by
// the print window to a PDF printer, to BMP files and to EMF files; beside it the baseline, the
// same six views drawn by the schematic window's DrawContent into a QImage of the page size.
// The BMP run reports its peak resident memory above the start (kB) as a counter.
#include "BenchMain.h"
#include "BenchGenerated.h"
#include "BenchMemory.h"
#include "platform/Application.h"
#include "schematic/PrintSchem.h"
#include "schematic/Schem.h"
#include "shell/settings/VLSettings.h"
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kDpi = 600;
constexpr int kCols = 3, kRows = 2;

std::unique_ptr<TestServer> fServer;
TRealRect fExtent;

TSchemForm &Schem()
{
    static TSchemForm *f = [] {
        FillColorsTable();
        ParamSet = TParamSet{};
        ParamSet.Bgnd.Schema = true;
        fExtent = LoadGeneratedNetwork(fServer, 100000);
        auto *w = new TSchemForm;
        w->resize(800, 600);
        return w;
    }();
    return *f;
}

// The print window with every element in the operation set and the grid over the middle of
// the network.
TPrintSchemForm &Form()
{
    static TPrintSchemForm *f = [] {
        TSchemForm &s = Schem();
        auto *p = new TPrintSchemForm(nullptr, &s);
        p->Printer.setResolution(kDpi);
        p->PrepareArea();
        p->PrinterRes = kDpi;
        p->PageWidth = 4760;
        p->PageHeight = 6816;
        p->PSRatio = PrintRatio(kDpi, 0, 100, 100);
        const double w = kCols * p->PageWidth / p->PSRatio, h = kRows * p->PageHeight / p->PSRatio;
        p->X = float((fExtent.Left + fExtent.Right - w) / 2);
        p->Y = float((fExtent.Top + fExtent.Bottom - h) / 2);
        p->Grid = TPageGrid{1, kCols, 1, kRows};
        return p;
    }();
    return *f;
}

void Files(int Format)
{
    ParamSet.PrintOpt.PrintFile = true;
    ParamSet.PrintOpt.OnPages = true;
    ParamSet.PrintOpt.FileFormat = Format;
}

void BM_PrintPdf(benchmark::State &state)
{
    TPrintSchemForm &f = Form();
    ParamSet.PrintOpt.PrintFile = false;
    QTemporaryDir dir;
    f.Printer.setOutputFormat(QPrinter::PdfFormat);
    f.Printer.setOutputFileName(dir.filePath(QStringLiteral("bench.pdf")));
    f.Printer.setResolution(kDpi);
    for (auto _ : state) {
        QPainter p(&f.Printer);
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c) {
                if (r > 1 || c > 1)
                    f.Printer.newPage();
                f.PrintPage(c, r, TPrintSchemForm::TOutKind::Paper, QString(), &p);
            }
    }
    state.counters["pages"] = kCols * kRows;
}
BENCHMARK(BM_PrintPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PrintFiles(benchmark::State &state)
{
    TPrintSchemForm &f = Form();
    const bool emf = state.range(0) == 0;
    Files(emf ? 0 : 1);
    QTemporaryDir dir;
    const qint64 start = ResetPeak();
    for (auto _ : state) {
        int n = 1;
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c, ++n)
                f.PrintPage(c, r, emf ? TPrintSchemForm::TOutKind::Emf : TPrintSchemForm::TOutKind::Bmp,
                            dir.filePath(QStringLiteral("bench_%1.%2").arg(n).arg(emf ? QStringLiteral("EMF") : QStringLiteral("bmp"))),
                            nullptr);
    }
    state.counters["peak_kB"] = double(StatusKb("VmHWM:") - start);
    state.counters["page_kB"] = double(qint64(f.PageWidth) * f.PageHeight * 4 / 1024);
}
BENCHMARK(BM_PrintFiles)->ArgName("bmp")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The baseline: the schematic window's own drawing of the same six views at the page size.
void BM_DrawContentPages(benchmark::State &state)
{
    TPrintSchemForm &f = Form();
    TSchemForm &s = Schem();
    QImage img(f.PageWidth, f.PageHeight, QImage::Format_RGB32);
    for (auto _ : state)
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c) {
                TSchemViewParams v;
                v.dScale = f.PSRatio;
                v.iScale = s.BASE_SCALE;
                v.SetFontScale(s.BASE_SCALE);
                v.DeltaX = int(std::lround((c - 1) * double(f.PageWidth) + f.X * f.PSRatio));
                v.DeltaY = int(std::lround((r - 1) * double(f.PageHeight) + f.Y * f.PSRatio));
                v.ClipR = {0, 0, f.PageWidth, f.PageHeight};
                QPainter p(&img);
                s.DrawContent(v, p, v.ClipR, 0);
            }
    benchmark::DoNotOptimize(img.bits());
}
BENCHMARK(BM_DrawContentPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
