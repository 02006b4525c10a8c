// The report engine over 10,000 chambers of the stand-in server: the data source fetched through
// Labels mode 6, the pages built with their texts evaluated, and the pages exported to PDF; the
// baseline draws the same number of pages of text straight into QPdfWriter. Peak memory of the
// export is reported for 2,500 and 10,000 rows.
#include "BenchMemory.h"
#include "BenchServer.h"
#include "TestDM.h"
#include "db/SqlDb.h"
#include "model/MetaElements.h"
#include "model/blob/GeomSQL.h"
#include "print/PageOutput.h"
#include "print/report/VLReportPage.h"
#include "print/report/VLReportShablon.h"
#include "print/report/VLReportTextObject.h"
#include "shell/server/ClientDataModul.h"
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

namespace {

// The row count of both tables, the larger export size, and the figure from which the baseline
// works out its lines a page.
constexpr int kChambers = 10000;

TestServer *Server()
{
    return BenchServer([](ServerEngine &e) {
        SqlDb &db = e.Db();
        // One transaction holds all 20,000 inserts, two for each chamber, so the filling does not
        // pay for a commit a row.
        db.Begin();
        // A chamber is a row in each table under the same Id. Tip 3 here has to match the ObjType
        // 3 of the data source in MakeTemplate, or the report would ask for another kind of
        // element.
        SqlQuery el(db, QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdNetwork, Cod, Shape) VALUES (1, ?, 3, ?, 1, ?, ?)"));
        SqlQuery tk(db, QStringLiteral("INSERT INTO TkInfo (IdObject, Id, IdType, Dlina, Shirina, Visota) VALUES (1, ?, 1, ?, ?, ?)"));
        for (int i = 1; i <= kChambers; ++i) {
            el.Reset();
            // The chambers lie on a grid 100 wide with a step of 3: i = 250 goes to (150, 6). The
            // contours run 1 to 3 by turns.
            el.BindAll({i, 1 + i % 3, QStringLiteral("ТК-%1").arg(i), SavePointToBytes({double(i % 100) * 3.0, double(i / 100) * 3.0})}).Exec();
            tk.Reset();
            // The sizes cycle with periods 7, 3 and 5, so neighbouring rows differ: chamber 10
            // gets 4.5, 2 and 2.
            tk.BindAll({i, 1.5 + i % 7, 1.0 + i % 3, 2.0 + i % 5}).Exec();
        }
        db.Commit();
    });
}

// Sets the globals the report code works through. Declare it before the TReportShablon in a
// benchmark: locals are destroyed in reverse order, so the report goes while DM is still set.
struct TBenchSession
{
    TBenchSession()
    {
        LogInTestDM(dm, Server()->Port());
        DM = &dm;
        // Has to be set before Fill. The metadata is global and outlives a session, so later
        // sessions find it filled and skip the call.
        MetaElements.ReadUserParamsFromServer = false;
        if (MetaElements.Elements.empty())
            MetaElements.Fill();
        // Both hooks return fixed values, so each run works with the same date and object. They
        // capture nothing and may stay installed after the session ends.
        MetaQueryDate = [] { return QStringLiteral("2024-06-01"); };
        ReportActiveState = [] {
            TReportActiveState s;
            s.ObjectId = 1;
            s.NetworkId = 1;
            s.Object = QStringLiteral("Бенчмарк");
            return s;
        };
    }
    // The body runs before the member dm is destroyed, so DM never points at a dead module.
    ~TBenchSession() { DM = nullptr; }
    TDM dm;
};

TReportTextObject *Text(TReportBand *B, double LeftMM, double WidthMM, const QString &T)
{
    // CreateObject takes two corners in pixels, so the width becomes a right edge: left 40 and
    // width 30 span 40 to 70 mm, where the next column begins. The cast is unchecked and relies on
    // rbotText giving a text object.
    auto *t = static_cast<TReportTextObject *>(B->CreateObject(rbotText, {MMToPix(LeftMM), 0}, {MMToPix(LeftMM + WidthMM), MMToPix(5)}));
    t->SetText(T);
    return t;
}

// Report title, page title, page footer with the page variables, one detail band of five texts
// (four fields, one formula) over the chambers.
void MakeTemplate(TReportShablon &rs)
{
    Text(rs.CreateBand(rbtReportTitle), 0, 190, QStringLiteral("Ведомость камер [$объект] на [$дата]"));
    Text(rs.CreateBand(rbtPageTitle), 0, 190, QStringLiteral("Камера  Длина  Ширина  Высота  Площадь"));
    Text(rs.CreateBand(rbtPageFooter), 0, 190, QStringLiteral("Страница [$страница] из [$колстраниц]"));
    rs.SetActiveObject(nullptr);
    TReportBand *d = rs.CreateBand(rbtDetail);
    d->SetHeightMM(6);
    // Band, texts and data source are tied by this name alone; it must equal k->Name below and the
    // prefix in the field references.
    d->setDataSource(QStringLiteral("К"));
    Text(d, 0, 40, QStringLiteral("[#К.Код]"));
    Text(d, 40, 30, QStringLiteral("[#К.Длина]"));
    Text(d, 70, 30, QStringLiteral("[#К.Ширина]"));
    Text(d, 100, 30, QStringLiteral("[#К.Высота]"));
    Text(d, 130, 40, QStringLiteral("<[#К.Длина]*[#К.Ширина]>"));
    TReportDataSource *k = rs.AddDataSource();
    k->Name = QStringLiteral("К");
    k->ObjType = 3;
    // A field used in the detail texts has to be in this list, which is separated by #.
    k->SetFieldsText(QStringLiteral("Код#Длина#Ширина#Высота"));
}

void BM_FillDataSources(benchmark::State &state)
{
    TBenchSession s;
    TReportShablon rs;
    MakeTemplate(rs);
    int rows = 0;
    for (auto _ : state) {
        rs.FillDataSources();
        rows = rs.dsValues.DSRowsCount(rs.GetDataSource(0));
    }
    state.counters["rows"] = rows;
    // The rows of one fill times the number of fills, divided by the elapsed time through kIsRate.
    // UseRealTime makes that wall time, so waiting for the server counts.
    state.counters["rows/s"] = benchmark::Counter(double(rows) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillDataSources)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BuildPages(benchmark::State &state)
{
    TBenchSession s;
    TReportShablon rs;
    MakeTemplate(rs);
    // Fetched once outside the loop, so only the page building is timed.
    rs.FillDataSources();
    for (auto _ : state)
        rs.BuildPages();
    state.counters["pages"] = rs.pagesCount();
}
BENCHMARK(BM_BuildPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The export of the first N rows' pages (N: 2,500 or 10,000): pages per second and the rise of
// resident memory over the export.
void BM_ExportPdf(benchmark::State &state)
{
    TBenchSession s;
    TReportShablon rs;
    MakeTemplate(rs);
    rs.FillDataSources();
    TReportDSRows *rows = rs.dsValues.GetData(0);
    // Cut before BuildPages, which reads these rows. The min keeps resize from adding empty rows
    // when fewer were fetched than asked for.
    rows->Rows.resize(size_t(std::min<qint64>(state.range(0), rows->RowsCount())));
    rs.BuildPages();
    QTemporaryDir dir;
    // The page count is copied here, so the pages must be built already; the lambda refers to rs,
    // which has to outlive the writing.
    const TPageOutput out{rs.pagesCount(), rs.PageWidth, rs.PageHeight,
                          [&](int I, const TSchemViewParams &V) { rs.GetPage(I)->Print(V); }};
    // Taken once rows and pages exist, so their memory stays out of export_MB, while peak_MB
    // includes it. A start of 204,800 kB and a peak of 256,000 kB give an export_MB of 50.
    const qint64 before = ResetPeak();
    for (auto _ : state)
        WritePdf(dir.filePath(QStringLiteral("r.pdf")), out);
    state.counters["pages"] = rs.pagesCount();
    state.counters["pages/s"] = benchmark::Counter(double(rs.pagesCount()) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["export_MB"] = double(StatusKb("VmHWM:") - before) / 1024;
    state.counters["peak_MB"] = double(StatusKb("VmHWM:")) / 1024;
}
BENCHMARK(BM_ExportPdf)->Arg(2500)->Arg(kChambers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Baseline: as many pages of five-column text lines drawn straight into QPdfWriter.
void BM_PdfBaseline(benchmark::State &state)
{
    TBenchSession s;
    TReportShablon rs;
    MakeTemplate(rs);
    rs.FillDataSources();
    rs.BuildPages();
    const int pages = rs.pagesCount();
    // Rounded up, so that no chamber is left out: 300 pages would give 10299 / 300 = 34 lines
    // each. The report must have at least one page.
    const int perPage = (kChambers + pages - 1) / pages;
    QTemporaryDir dir;
    for (auto _ : state) {
        // Writer and painter live inside the iteration; the painter is destroyed first, then the
        // writer, so finishing the file is timed too.
        QPdfWriter w(dir.filePath(QStringLiteral("b.pdf")));
        w.setResolution(600);
        w.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&w);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(80);
        p.setFont(f);
        for (int pg = 0; pg < pages; ++pg) {
            // The writer starts with its first page open; a call before page 0 would leave a blank
            // one.
            if (pg > 0)
                w.newPage();
            // At 600 dpi the row step of 140 pixels is about 5.9 mm, close to the 6 mm detail band
            // of the report.
            for (int r = 0; r < perPage; ++r)
                for (int c = 0; c < 5; ++c)
                    p.drawText(QRect(200 + c * 900, 400 + r * 140, 880, 130), Qt::AlignLeft, QStringLiteral("ТК-%1").arg(pg * perPage + r));
        }
    }
    state.counters["pages"] = pages;
    state.counters["pages/s"] = benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdfBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv);
}
