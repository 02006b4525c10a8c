// Schematic printing: a 3x2 page grid at 600 dpi over the middle of the stand-in server's
// generated network of 100,000 elements (the densest part of its uniform square), produced by
// the print window to a PDF printer, to BMP files and to EMF files; beside it the baseline, the
// same six views drawn by the schematic window's DrawContent into a QImage of the page size.
// The BMP run reports its peak resident memory above the start (kB) as a counter.
// Print templates: an A3 template with one schematic block showing the whole network (and three
// text blocks where that kind is built) as the page picture, as PDF and on a 300 dpi printer page
// drawn into an image; beside them the block's own view drawn by DrawContent into an image of the
// block's size at 96 and 300 dpi.
#include "BenchMain.h"
#include "BenchGenerated.h"
#include "BenchMemory.h"
#include "platform/Application.h"
#include "print/PageOutput.h"
#include "print/template/PrintDesigner.h"
#include "print/template/VLPrintTemplate.h"
#include "print/template/VLPrintTemplateOutput.h"
#include "print/template/VLPrintTemplateSchemBlock.h"
#include "schematic/PrintSchem.h"
#include "schematic/Schem.h"
#include "shell/settings/VLSettings.h"
#include <QFileInfo>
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

// --- Print templates -------------------------------------------------------------------------------

// The designer as the template sees it, over the benchmark's schematic window.
class TBenchDesigner : public TPrintDesigner
{
public:
    TBenchDesigner()
    {
        View.iScale = 100;
        View.dScale = 1;
    }
    const TSchemViewParams &ViewParams() const override { return View; }
    void Repaint() override {}
    void UpdatePropsFrame() override {}
    void FillPropsFrame(TElemProperties) override {}
    void UpdateComponents() override {}
    void FillStructFrame(TStructElems) override {}
    void SelectStructNode(void *) override {}
    void SelectStructNodes(const TObjectsArr &) override {}
    void SetCursor(Qt::CursorShape) override {}
    TVLBaseSchemForm *SchemForm() const override { return &Schem(); }
    TSchemViewParams View;
};

struct TBenchTemplate
{
    TBenchDesigner D;
    TPrintShablon S{&D};
    TPrintSchemBlock *Block = nullptr;
};

// A3 landscape; the schematic block over the printable area at the 1:N that shows the whole
// network, centred; three text blocks above and below it.
TBenchTemplate &Template()
{
    static TBenchTemplate *t = [] {
        Schem();
        auto *b = new TBenchTemplate;
        b->S.SetFormat(2);
        b->S.SetOrientation(1);
        const TRealPoint p1{MMToPix(10), MMToPix(25)}, p2{MMToPix(410), MMToPix(280)};
        b->Block = static_cast<TPrintSchemBlock *>(b->S.createBlock(tpSchemBlock, p1, p2, false));
        const double w = p2.X - p1.X, h = p2.Y - p1.Y;
        const double ppm = ScreenPixelsPerInch() / 0.0254;
        const double n = std::ceil(std::max((fExtent.Right - fExtent.Left) * ppm / w, (fExtent.Bottom - fExtent.Top) * ppm / h));
        b->Block->scale = int(n);
        const double f = ppm / n;
        b->Block->deltaX = int(std::lround((fExtent.Left + fExtent.Right) / 2 * f - w / 2));
        b->Block->deltaY = int(std::lround((fExtent.Top + fExtent.Bottom) / 2 * f - h / 2));
        for (const double y : {10.0, 283.0, 288.0})
            b->S.createBlock(tpTextBlock, {MMToPix(10), MMToPix(y)}, {MMToPix(200), MMToPix(y + 4)}, false);
        b->S.SetactiveBlock(nullptr);
        return b;
    }();
    return *t;
}

void BM_TemplatePageBitmap(benchmark::State &state)
{
    TBenchTemplate &t = Template();
    const qint64 start = ResetPeak();
    QSize size;
    for (auto _ : state) {
        const QImage img = GetPageBitmap(t.S);
        size = img.size();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["peak_kB"] = double(StatusKb("VmHWM:") - start);
    state.counters["width"] = size.width();
    state.counters["blocks"] = t.S.count();
}
BENCHMARK(BM_TemplatePageBitmap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TemplatePdf(benchmark::State &state)
{
    TBenchTemplate &t = Template();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("template.pdf"));
    const qint64 start = ResetPeak();
    for (auto _ : state)
        WritePdf(file, TemplatePageOutput(t.S));
    state.counters["file_kB"] = double(QFileInfo(file).size() / 1024);
    state.counters["peak_kB"] = double(StatusKb("VmHWM:") - start);
}
BENCHMARK(BM_TemplatePdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The printer's path at 300 dpi: the print view over an image of the page at that resolution.
void BM_TemplatePrinter300(benchmark::State &state)
{
    TBenchTemplate &t = Template();
    constexpr int dpi = 300;
    const TPageOutput out = TemplatePageOutput(t.S);
    QImage img(RoundToInt(out.Width * dpi / ScreenPixelsPerInch()), RoundToInt(out.Height * dpi / ScreenPixelsPerInch()), QImage::Format_RGB32);
    const qint64 start = ResetPeak();
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        TSchemViewParams v = PrintView(t.D.View, dpi, 0, 0, img.width(), img.height());
        v.Cnv = &p;
        out.Draw(0, v);
    }
    benchmark::DoNotOptimize(img.constBits());
    state.counters["peak_kB"] = double(StatusKb("VmHWM:") - start);
}
BENCHMARK(BM_TemplatePrinter300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The baseline: the block's view of the schematic drawn straight into an image of the block's size.
void BM_TemplateBlockDrawContent(benchmark::State &state)
{
    TBenchTemplate &t = Template();
    const int dpi = int(state.range(0));
    TSchemViewParams page = PrintView(t.D.View, dpi, 0, 0, 0, 0);
    const double z = page.dScale;
    page.DeltaX = RoundToInt(t.Block->point1.X * z);
    page.DeltaY = RoundToInt(t.Block->point1.Y * z);
    const TRect r{0, 0, RoundToInt((t.Block->point2.X - t.Block->point1.X) * z), RoundToInt((t.Block->point2.Y - t.Block->point1.Y) * z)};
    QImage img(r.Right, r.Bottom, QImage::Format_RGB32);
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        TSchemViewParams v = t.Block->SchemView(page, r, Schem());
        v.Cnv = &p;
        Schem().DrawContent(v, p, r, 0);
    }
    benchmark::DoNotOptimize(img.constBits());
}
BENCHMARK(BM_TemplateBlockDrawContent)->ArgName("dpi")->Arg(96)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
