// A tree grid of 100,000 rows by 8 columns written as a workbook through ExportVSTToExcel (.xlsx
// and .xls), beside the raw baseline: libxlsxwriter writing the same cells directly. The .xls
// format holds 65,536 rows, so its tree has 65,535 rows under the header.
#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/ExportVSTToExcel.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <xlsxwriter.h>

namespace {

// Times writing one generated tree grid to a workbook, once through ExportVSTToExcel in two
// formats and once through plain libxlsxwriter calls. MakeTree builds the grid before each timed
// loop, so only the writing is measured. The export benchmarks share Export, which steers the
// exporter through two global hooks and clears them at the end. The raw benchmark walks the same
// nodes itself, and both paths report the row count and the file size.
constexpr int kCols = 8;

// Groups of 99 rows under a top-level row; cells: a name, numbers as texts, a code.
QString CellText(int Row, int Col)
{
    // Columns 1 to 6 hold text that parses back as a number: row 10, column 2 gives 10 * 0.25 + 2
    // * 1.5 = "5.50". Columns 0 and 7 never parse, so a sheet gets both numeric and string cells.
    switch (Col) {
    case 0: return QStringLiteral("Элемент %1").arg(Row);
    case 7: return QStringLiteral("К-%1").arg(Row % 977);
    default: return QString::number(Row * 0.25 + Col * 1.5, 'f', 2);
    }
}

std::unique_ptr<TTreeGrid> MakeTree(int Rows)
{
    auto t = std::make_unique<TTreeGrid>();
    QVector<TGridColumn> cols;
    for (int c = 0; c < kCols; ++c)
        cols << TGridColumn{QStringLiteral("Колонка %1").arg(c)};
    t->SetColumns(cols);
    t->BeginUpdate();
    TTreeNode *group = nullptr;
    for (int r = 0; r < Rows; ++r) {
        // Row 0 has no parent and sets group before any child needs it; rows 1 to 99 then go under
        // it, and row 100 starts the next group.
        TTreeNode *n = t->AddChild(r % 100 == 0 ? nullptr : group, r);
        if (r % 100 == 0)
            group = n;
        for (int c = 0; c < kCols; ++c)
            t->SetValue(n, c, CellText(r, c));
    }
    t->EndUpdate();
    return t;
}

void Export(benchmark::State &state, const char *Name, int Rows)
{
    const auto tree = MakeTree(Rows);
    QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromLatin1(Name));
    // The hook ignores its arguments and returns the same path each time, so every iteration
    // writes to one file in the temporary directory.
    AskExcelFileName = [file](QWidget *, const QString &) { return file; };
    QString message;
    MessageHook = [&message](const QString &t) { message = t; };
    for (auto _ : state) {
        ExportVSTToExcel(tree.get(), {0}, true, true);
        // SkipWithError does not leave a range-based loop by itself, hence the break.
        if (!message.isEmpty()) {
            state.SkipWithError(message.toStdString().c_str());
            break;
        }
    }
    state.counters["rows"] = Rows;
    state.counters["MB"] = double(QFile(file).size()) / (1 << 20);
    // The message hook refers to a local string, so it must be cleared before this function
    // returns.
    MessageHook = nullptr;
    AskExcelFileName = nullptr;
}

void BM_ExportXlsx(benchmark::State &state)
{
    Export(state, "tree.xlsx", 100000);
}
BENCHMARK(BM_ExportXlsx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ExportXls(benchmark::State &state)
{
    Export(state, "tree.xls", 65535);
}
BENCHMARK(BM_ExportXls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same cells (header, the node texts with numbers where they convert, the id column) by
// libxlsxwriter alone; the tree's texts are read as the export reads them.
void BM_RawLibxlsxwriter(benchmark::State &state)
{
    const int rows = 100000;
    const auto tree = MakeTree(rows);
    QTemporaryDir dir;
    const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("raw.xlsx")));
    for (auto _ : state) {
        lxw_workbook_options options{};
        // In constant-memory mode a row is flushed once a later one is started, so cells must be
        // written in ascending row order, as the loops below do.
        options.constant_memory = LXW_TRUE;
        lxw_workbook *wb = workbook_new_opt(file.constData(), &options);
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        lxw_format *bold = workbook_add_format(wb);
        format_set_bold(bold);
        format_set_text_wrap(bold);
        lxw_format *shade = workbook_add_format(wb);
        format_set_pattern(shade, LXW_PATTERN_SOLID);
        format_set_bg_color(shade, 0xD3E2DD);
        for (int c = 0; c < kCols; ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), tree->Column(c).Caption.toUtf8().constData(), bold);
        worksheet_write_string(ws, 0, kCols, "Идентификатор", bold);
        lxw_row_t r = 1;
        for (TTreeNode *n : tree->Nodes()) {
            // Top-level rows are shaded; a null format leaves child rows with the default one.
            lxw_format *f = n->Parent() ? nullptr : shade;
            for (int c = 0; c < kCols; ++c) {
                const QString t = tree->Text(n, c);
                bool ok = false;
                const double v = t.toDouble(&ok);
                if (ok)
                    worksheet_write_number(ws, r, lxw_col_t(c), v, f);
                else
                    worksheet_write_string(ws, r, lxw_col_t(c), t.toUtf8().constData(), f);
            }
            worksheet_write_string(ws, r, kCols, QByteArray::number(n->Id).constData(), f);
            ++r;
        }
        // Closing writes out the file and frees the workbook with its formats, so it belongs in
        // the timed loop and each pass creates them anew.
        workbook_close(wb);
    }
    state.counters["rows"] = rows;
    state.counters["MB"] = double(QFile(QString::fromLocal8Bit(file)).size()) / (1 << 20);
}
BENCHMARK(BM_RawLibxlsxwriter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is constructed, so the variable
    // has to be set first; no display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
