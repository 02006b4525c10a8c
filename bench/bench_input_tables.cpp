// The life periods' window ("Периоды элементов") over every element of the same network filled
// end to end (two datasets per contour), beside the same SourceDat reads into the two datasets;
// its viewport painted at 200 scroll positions beside a QTableView of the same texts, and sorted.
// The pipe window ("Гидравлика", table 200) over the generated network of 100,000 elements (about
// 24,000 heating pipes in its contours) filled end to end from the stand-in server, beside the
// same SourceUchDat reads into a dataset alone; a group save of 1,000 checked rows beside the
// same 1,000 save round trips without the grid.
// "Нагрузки - сводная" over the same network's boiler house (about 9,000 consumers the walk
// reaches) filled end to end, beside the same SourceDat mode 10 read alone.
// The input-data window over 100,000 element rows under 100 groups (13 columns of the seven cell
// kinds): filling its grid from datasets (cells, sums, sort), painting the viewport at 200
// scroll positions, sorting by a number column and writing the rows as a workbook. The peer in
// the same binary: a QTableView over a QAbstractTableModel of the same texts (model reset, the
// same viewport paints; and the same texts read from the same datasets before the reset; and the
// datasets alone, made and walked, which any fill from them pays), and
// ExportVSTToExcel of a tree grid of the same texts.
#include "BenchMain.h"
#include "TestDM.h"
#include "InputTableRows.h"
#include "shell/Globals.h"
#include "shell/access/AccRules.h"
#include "calc/SourceDat.h"
#include "calc/SourcePeriods.h"
#include "calc/SourceUch.h"
#include "calc/NagrsSource.h"
#include "methods/HeatCalc.h"
#include "model/ObjectsManadger.h"
#include "platform/TreeGrid.h"
#include "shell/settings/VLSettings.h"
#include <QRadioButton>
#include "shell/dialogs/RequestForm.h"
#include <QLabel>
#include <QToolButton>
#include "SchemDemoData.h"
#include "ServerEngine.h"
#include "exchange/Workbook.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Times filling, painting, sorting, exporting and saving in the input-data windows, mostly beside
// a barer counterpart doing the same work without the grid. The in-memory cases each build a
// TFilledForm of synthetic rows, while most server cases share one TPipeNetwork, made on first
// use, and read through the global DM. BM_EditWithSave has a server of its own and deletes DM when
// done, so it has to run before the shared network is connected. The hooks and AccRules are
// process-wide as well, so what one case leaves in them is what the next one finds.
constexpr int kGroups = 100, kPerGroup = 1000, kPaints = 200;
using vlproto::FieldType;

// The list covers each TFType that the switches in GroupRows and BM_FillPlainTableFromDataSets
// handle. Its order matters: index 1, the float field Dlina, is the column BM_Sort sorts by.
TColsArr BenchColumns()
{
    struct C
    {
        const char *cap, *field;
        TFType type;
    };
    const C cols[] = {{"Наименование", "Cod", TFType::tpString}, {"Длина, м", "Dlina", TFType::tpFloat},     {"Ширина, м", "Shirina", TFType::tpFloat},
                      {"Нагрузка", "Nagr", TFType::tpFloat},      {"Люков", "KolLukov", TFType::tpInt},      {"Насосов", "Kol", TFType::tpInt},
                      {"Дренаж", "Drenazh", TFType::tpArrStr},    {"Тип", "IdType", TFType::tpLink},         {"Материал", "Material", TFType::tpLink},
                      {"Рабочая", "IsWork", TFType::tpBool},      {"Ремонт", "DataRem", TFType::tpDate},     {"Год", "God", TFType::tpString},
                      {"Место", "Place", TFType::tpArrStr}};
    TColsArr out;
    // The last argument is true for the first column alone, because it is evaluated while the list
    // is still empty.
    for (const C &c : cols)
        out << InputColumn(c.cap, c.field, c.type, out.isEmpty());
    out[0].ColWidth = 160;
    return out;
}

// The rows of one group as the server sends them.
void GroupRows(int g, const TColsArr &cols, TClientDataSet &ds)
{
    // The values appended below have to follow the order of these definitions: four leading
    // values, then the columns in the order of cols.
    const QVector<vlproto::FieldDef> defs = InputRowFields(cols);
    QVector<vlproto::Row> rows;
    rows.reserve(kPerGroup);
    for (int i = 0; i < kPerGroup; ++i) {
        // Ids run on across the groups from 1 to 100,000 without repeats: row 5 of group 2 gets 2
        // * 1000 + 5 + 1 = 2006. The cell values are derived from the id, so each fill produces
        // the same data.
        const int id = g * kPerGroup + i + 1;
        vlproto::Row r{id, id, g + 1, 3};
        for (const TColCapField &c : cols) {
            switch (c.fType) {
            case TFType::tpString: r << QStringLiteral("ТК-%1").arg(id); break;
            case TFType::tpFloat: r << double(id % 997) * 0.25; break;
            case TFType::tpInt: r << id % 13; break;
            case TFType::tpBool: r << bool(id % 2); break;
            // The day is at most 28, so the date exists in any month. Id 100 gives year 2000 + 0,
            // month 1 + 4 and day 1 + 16, that is 17 May 2000.
            case TFType::tpDate: r << QDateTime(QDate(2000 + id % 20, 1 + id % 12, 1 + id % 28), QTime(0, 0)); break;
            // Stores an index from 0 to 2, not a text; the reader looks it up in the column's
            // strValues.
            case TFType::tpArrStr: r << id % 3; break;
            // A link column takes two values in the row, the key and then its caption. Both come
            // from id % 50, so equal keys carry equal captions: ids 1 and 51 both give key 1 and
            // the same text.
            case TFType::tpLink: r << id % 50 << QStringLiteral("Справочник %1").arg(id % 50); break;
            }
        }
        rows << r;
    }
    ds.CreateDataSet(defs, rows);
}

struct TFilledForm
{
    // The form is built, given its columns, shown and filled once by the constructor, so a case
    // starts with a populated window. ColArray has to be set before Fill, because GroupRows takes
    // the row layout from it.
    std::unique_ptr<TSourceDatForm> form = std::make_unique<TSourceDatForm>();
    TClientDataSet ds;
    TFilledForm()
    {
        form->ColArray = BenchColumns();
        SetGridColumns(*form->IshVST, form->ColArray);
        form->resize(1200, 700);
        form->show();
        Fill();
    }
    void Fill()
    {
        // The first callback lists the groups and the second supplies the rows of one group. Group
        // ids start at 1 while GroupRows counts from 0, hence e.Id - 1: group 1 gets ids 1 to
        // 1000.
        form->FillRows(
            [](TIstsList &list) {
                for (int g = 0; g < kGroups; ++g)
                    list.append({g + 1, QStringLiteral("Контур %1").arg(g + 1)});
            },
            [this](const TIstokRec &e, TClientDataSet &d) { GroupRows(e.Id - 1, form->ColArray, d); }, ds);
        // Opening the groups makes the scroll range cover the element rows and not just the 100
        // group lines. It belongs to Fill, so BM_Fill's time includes it.
        for (int i = 0; i < form->IshVST->TopCount(); ++i)
            form->IshVST->SetExpanded(form->IshVST->TopNode(i), true);
    }
};

// The same texts as a flat table.
class TPlainModel : public QAbstractTableModel
{
public:
    QVector<QStringList> Rows;
    QStringList Captions;
    // A valid parent has no rows or columns, as Qt expects of a flat table; without the check each
    // cell would appear to contain the whole table again.
    int rowCount(const QModelIndex &p) const override { return p.isValid() ? 0 : int(Rows.size()); }
    int columnCount(const QModelIndex &p) const override { return p.isValid() ? 0 : int(Captions.size()); }
    QVariant data(const QModelIndex &i, int role) const override
    {
        // For roles other than the display text an invalid variant is returned, so the view falls
        // back to its default font, colours and alignment.
        return role == Qt::DisplayRole ? QVariant(Rows[i.row()][i.column()]) : QVariant();
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        return o == Qt::Horizontal && role == Qt::DisplayRole ? QVariant(Captions[s]) : QVariant();
    }
    // The rows are taken by value, so a caller can keep its list, as BM_FillPlainTable does, or
    // move it in. The exchange has to happen between the begin and end calls, so that an attached
    // view drops its old indexes along with the old rows.
    void Reset(QVector<QStringList> rows)
    {
        beginResetModel();
        Rows = std::move(rows);
        endResetModel();
    }
};

// Takes the texts from the grid's own Text, group lines included, so the peer table shows the same
// strings in the order of Nodes(). The grid has to be filled before the call.
QVector<QStringList> TextsOf(TSourceDatForm &f)
{
    QVector<QStringList> out;
    for (TTreeNode *n : f.IshVST->Nodes()) {
        QStringList line;
        for (int c = 0; c < f.ColArray.size(); ++c)
            line << f.IshVST->Text(n, c);
        out << line;
    }
    return out;
}

// Scrolls to step / kPaints of the bar's range and renders the viewport straight into the image,
// without waiting for a paint event. Multiplying before dividing keeps the position: with a
// maximum of 1000, step 50 lands on 1000 * 50 / 200 = 250, whereas 50 / 200 first would give 0.
// The callers keep step below kPaints.
void PaintAt(QAbstractScrollArea &view, int step, QImage &into)
{
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(bar->maximum() * step / kPaints);
    QPainter p(&into);
    view.viewport()->render(&p);
}

// The cells a page shows: the rows of the viewport's height times the columns in its width.
double CellsInView(QAbstractItemView &view, QHeaderView &columns, int rowHeight)
{
    // Probing pixel by pixel and collecting logical indexes in a set counts a partly visible
    // column once, wherever the header is scrolled. Past the last column logicalIndexAt returns
    // -1, which is left out.
    QSet<int> shown;
    for (int x = 0; x < view.viewport()->width(); ++x)
        if (const int c = columns.logicalIndexAt(x); c >= 0)
            shown.insert(c);
    // Rounds up, so a row cut off at the bottom counts: a height of 640 with rows of 18 gives (640
    // + 17) / 18 = 36. A row height of zero or less gives no rows instead of a division by zero.
    const int rows = rowHeight > 0 ? (view.viewport()->height() + rowHeight - 1) / rowHeight : 0;
    return double(rows) * double(shown.size());
}

// The first group's line stands for the height of all rows, so the grid must have at least one top
// node.
double GridCellsInView(TTreeGrid &grid)
{
    return CellsInView(grid, *grid.header(), grid.visualRect(grid.IndexOf(grid.TopNode(0), 0)).height());
}

// The constructor has already filled the form once, so the timed passes refill a populated,
// visible grid, and the release of the old rows can fall within the time.
void BM_Fill(benchmark::State &state)
{
    TFilledForm f;
    for (auto _ : state)
        f.Fill();
    state.counters["rows"] = double(ElementRowCount(*f.form->IshVST));
}

// A plain table under the window's column captions, shown at the window's size.
struct TPlainTable
{
    // The model is declared before the view and so is destroyed after it; the view never outlives
    // the model it points to.
    TPlainModel model;
    QTableView view;
    // Sets the captions only; the table stays without rows until the caller resets the model.
    explicit TPlainTable(const TSourceDatForm &form)
    {
        model.Captions = form.PrintCaptions();
        view.setModel(&model);
        view.resize(1200, 700);
        view.show();
    }
};

// The texts are taken from the grid before the loop, and QVector shares its data on copying, so a
// pass costs the model reset and not the making of 100,000 rows of strings.
void BM_FillPlainTable(benchmark::State &state)
{
    TFilledForm f;
    const QVector<QStringList> texts = TextsOf(*f.form);
    TPlainTable plain(*f.form);
    for (auto _ : state)
        plain.model.Reset(texts);
}

// The plain table's floor with the reading: the same datasets made and read into the texts the
// grid shows (fields looked up once a dataset), then the model reset; no cells, sums or sort.
void BM_FillPlainTableFromDataSets(benchmark::State &state)
{
    TFilledForm f;
    const TColsArr &cols = f.form->ColArray;
    TPlainTable plain(*f.form);
    // A default-constructed QLocale takes the application's default, which main sets to Russian
    // before the benchmarks start. The date texts below depend on it.
    const QLocale loc;
    for (auto _ : state) {
        QVector<QStringList> rows;
        // Room for 1000 element rows and one heading per group: 100 * 1001 = 100,100 lines.
        rows.reserve(kGroups * (kPerGroup + 1));
        for (int g = 0; g < kGroups; ++g) {
            TClientDataSet ds;
            GroupRows(g, cols, ds);
            rows << QStringList{QStringLiteral("Контур %1").arg(g + 1)};
            // The fields are held by pointer and read whichever row ds currently stands on, so
            // they need no new lookup as the loop advances. They belong to ds and must not be used
            // beyond this group's pass.
            QVector<const TField *> fields, caps;
            for (const TColCapField &c : cols) {
                fields << &ds.FieldByName(c.Field);
                // A null keeps caps aligned with the column indexes; only the tpLink branch below
                // dereferences an entry, and for those columns it is set.
                caps << (c.fType == TFType::tpLink ? &ds.FieldByName(c.FieldCap) : nullptr);
            }
            for (ds.First(); !ds.Eof(); ds.Next()) {
                QStringList line;
                line.reserve(cols.size());
                for (int c = 0; c < cols.size(); ++c) {
                    const TField &fd = *fields[c];
                    switch (cols[c].fType) {
                    case TFType::tpString: line << fd.AsString(); break;
                    // The stored number is multiplied by the column's Koef before formatting, so
                    // the text is in the units of the column and not in those of the dataset.
                    case TFType::tpFloat: line << IshFloatToStr(fd.AsFloat() * cols[c].Koef); break;
                    case TFType::tpInt: line << QString::number(fd.AsInteger()); break;
                    case TFType::tpBool: line << (fd.AsBoolean() ? QStringLiteral("+") : QString()); break;
                    case TFType::tpDate: line << loc.toString(fd.AsDateTime().date(), QLocale::ShortFormat); break;
                    // QStringList::value returns an empty string for an index outside the list,
                    // where operator[] would not tolerate it.
                    case TFType::tpArrStr: line << cols[c].strValues.value(fd.AsInteger()); break;
                    case TFType::tpLink: line << caps[c]->AsString(); break;
                    }
                }
                rows << line;
            }
        }
        // The list is built anew in each pass, so it can be moved into the model without copying.
        plain.model.Reset(std::move(rows));
    }
}

// What any fill from the datasets pays before it shows anything: the same 100 datasets made
// and read row by row (each row's fields touched once), no texts, cells or model.
void BM_DataSetsAlone(benchmark::State &state)
{
    // The filled form serves here just as the source of the column list; the timed part works on
    // datasets of its own.
    TFilledForm f;
    const TColsArr &cols = f.form->ColArray;
    for (auto _ : state) {
        // The ids add up to 100,000 * 100,001 / 2 = 5,000,050,000, which does not fit in 32 bits.
        // Passing the sum to DoNotOptimize keeps the compiler from dropping the reads.
        qint64 touched = 0;
        for (int g = 0; g < kGroups; ++g) {
            TClientDataSet ds;
            GroupRows(g, cols, ds);
            const TField &id = ds.FieldByName(QStringLiteral("Id"));
            for (ds.First(); !ds.Eof(); ds.Next())
                touched += id.AsInteger();
        }
        benchmark::DoNotOptimize(touched);
    }
}

// The case is registered with kPaints iterations, so each scroll position is painted once. The
// image is allocated outside the loop and reused, which leaves scrolling and rendering in the
// time.
void BM_Scroll(benchmark::State &state)
{
    TFilledForm f;
    QImage image(f.form->IshVST->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state)
        PaintAt(*f.form->IshVST, step++ % kPaints, image);
    state.counters["cells"] = GridCellsInView(*f.form->IshVST);
}

// A QTableView of the window's texts, of its grid's size, painted at the scroll positions; with
// SameCells its rows and columns are the grid's (row height, column widths, no row header), so
// that a page shows as many cells as the grid's.
void ScrollPlainTable(benchmark::State &state, TSourceDatForm &form, bool SameCells = false)
{
    // The texts are copied out of the window before the loop, so the timed part is the table's own
    // scrolling and painting. Without SameCells the table keeps its default section sizes and may
    // show a different number of cells; the "cells" counter lets the times be compared per cell.
    TPlainModel model;
    model.Captions = form.PrintCaptions();
    model.Reset(TextsOf(form));
    QTableView view;
    view.setModel(&model);
    view.resize(form.IshVST->size());
    if (SameCells) {
        view.verticalHeader()->hide();
        // The style's minimum section size could exceed the grid's row height; one pixel lifts
        // that limit before the height is applied.
        view.verticalHeader()->setMinimumSectionSize(1);
        view.verticalHeader()->setDefaultSectionSize(form.IshVST->visualRect(form.IshVST->IndexOf(form.IshVST->TopNode(0), 0)).height());
        // Widths are matched by logical index, up to the smaller of the two column counts.
        for (int c = 0; c < model.columnCount({}) && c < form.IshVST->header()->count(); ++c)
            view.horizontalHeader()->resizeSection(c, form.IshVST->header()->sectionSize(c));
    }
    view.show();
    // The viewport is measured after the headers are set up and the view is shown, since a visible
    // header takes its share of the view's area.
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state)
        PaintAt(view, step++ % kPaints, image);
    state.counters["cells"] = CellsInView(view, *view.horizontalHeader(), view.verticalHeader()->defaultSectionSize());
}

void BM_ScrollPlainTable(benchmark::State &state)
{
    TFilledForm f;
    ScrollPlainTable(state, *f.form);
}

void BM_ScrollPlainTableSameCells(benchmark::State &state)
{
    TFilledForm f;
    ScrollPlainTable(state, *f.form, true);
}

// The direction flips after each pass; repeating one direction would time the sorting of rows
// already in order. The first pass sorts upwards by column 1, the length.
void BM_Sort(benchmark::State &state)
{
    TFilledForm f;
    bool up = true;
    for (auto _ : state) {
        f.form->SortGrid(1, up ? Qt::AscendingOrder : Qt::DescendingOrder);
        up = !up;
    }
}

// A pass covers both filling a new workbook from the grid and writing it to disk, over the same
// temporary file. A failed save marks the benchmark as an error with the workbook's own text.
void BM_ExportGridToExcel(benchmark::State &state)
{
    TFilledForm f;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("data.xlsx"));
    for (auto _ : state) {
        TWorkbook book;
        FillWorkbookFromIshGrid(book, *f.form->IshVST, f.form->ColArray, false);
        if (!book.Save(file, TWorkbookFormat::Xlsx2007))
            state.SkipWithError(book.ErrorText().toStdString().c_str());
    }
}

void BM_ExportVSTToExcel(benchmark::State &state)
{
    TFilledForm f;
    TTreeGrid tree;
    QVector<TGridColumn> cols;
    for (const TColCapField &c : f.form->ColArray)
        cols << TGridColumn{c.ColCap};
    tree.SetColumns(cols);
    TTreeNode *group = nullptr;
    for (TTreeNode *n : f.form->IshVST->Nodes()) {
        // Nodes() has to give a group before its rows: a node with a parent is hung under the last
        // group copied, and a node without one becomes the new group. This reproduces two levels,
        // which is the depth of the filled window.
        TTreeNode *m = tree.AddChild(n->Parent() ? group : nullptr, 0);
        if (!n->Parent())
            group = m;
        for (int c = 0; c < cols.size(); ++c)
            tree.SetValue(m, c, f.form->IshVST->Text(n, c));
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("data.xlsx"));
    // Answers the file name question with a fixed path, so no dialog stops the run. The name is
    // captured by value, and the hook is cleared after the loop.
    AskExcelFileName = [file](QWidget *, const QString &) { return file; };
    for (auto _ : state)
        ExportVSTToExcel(&tree, {0}, false, true);
    AskExcelFileName = nullptr;
}

// One cell of a chamber edited and saved through the stand-in server (the demo network), the
// value alternating so that every edit is a change.
void BM_EditWithSave(benchmark::State &state)
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    ConnectTestDM(srv);
    CurrObjectId = 1;
    LoadAccRules();
    {
        // The form has a block of its own, so it is destroyed before DM, through whose dataset it
        // was filled, is deleted further down.
        TSourceDatForm form;
        form.SetTableType(103);
        form.FillRows([](TIstsList &list) { list.append({1, QStringLiteral("Котельная №1")}); },
                      [](const TIstokRec &e, TClientDataSet &ds) {
                          DM->AppServerThenOpen(QStringLiteral("SourceDat"), {1, e.Id, 0, 103, 1, QStringLiteral("2026-01-01"), 0}, {&ds});
                      },
                      DM->cdsLoadSchem);
        TTreeNode *row = nullptr;
        // Picks the first element row: group lines have isKont set, and nodes for which Row gives
        // null are passed over.
        for (TTreeNode *n : form.IshVST->Nodes())
            if (const TIshNode *r = TIshTree::Row(n); r && !r->isKont && !row)
                row = n;
        const int col = FindColumnByField(QStringLiteral("Dlina"), form.ColArray);
        if (!row || col < 0) {
            state.SkipWithError("no chamber");
        } else {
            double v = 1.5;
            QStringList said;
            // Any message shown during the edits is collected and later counts as a failure, so a
            // rejected save cannot pass for a fast one.
            MessageHook = [&said](const QString &t) { said << t; };
            for (auto _ : state) {
                v = v == 1.5 ? 2.5 : 1.5;
                // The new value goes into the cell first and the edit handler is called
                // afterwards, since the handler receives only the row and the column.
                TIshValue &cell = *TIshTree::Row(row)->Values[size_t(col)];
                cell.FromString(IshFloatToStr(v), form.ColArray[col], IshFloatToStr(v));
                form.IshVSTEdited(row, col);
            }
            // The collecting hook refers to the local list said, so it must be replaced before
            // that list goes out of scope.
            MessageHook = [](const QString &) {};
            // Reads the value back from the server's database, past the window. Both 1.5 and 2.5
            // are exact in binary, so comparing doubles with != is reliable; it verifies the last
            // edit, which after 50 passes is 1.5.
            const double stored = srv.Scalar(QStringLiteral("SELECT Dlina FROM TkInfo WHERE IdObject = 1 AND Id = ?"), {TIshTree::Row(row)->ElemId}).toDouble();
            if (!said.isEmpty() || stored != v)
                state.SkipWithError("the edits were not saved");
        }
    }
    // The client goes while srv is still alive, as srv is destroyed on return. Clearing DM and the
    // rules leaves a blank state for TPipeNetwork, which connects and loads them again.
    delete DM;
    DM = nullptr;
    AccRules.clear();
}

// The generated network on a server of its own, the contours that hold its heating pipes.
struct TPipeNetwork
{
    std::unique_ptr<TestServer> srv;
    QVector<int> konturs;
    int pipes = 0;
    // Built on the first call and kept for the rest of the process. The cases call it ahead of
    // their loops, so generating 100,000 elements stays out of the measured time.
    static TPipeNetwork &Get()
    {
        static TPipeNetwork n;
        return n;
    }
    TPipeNetwork()
    {
        srv = std::make_unique<TestServer>();
        srv->Run([](ServerEngine &e) { GenerateElements(e.Db(), 1, 100000); });
        // The client connects after the generation, because a client that stays silent for so long
        // would be closed by the server.
        ConnectTestDM(*srv);
        CurrUserId = 1; // the data module's demo user
        CurrObjectId = 1;
        LoadAccRules();
        srv->Run([this](ServerEngine &e) {
            // One row per contour with the number of its heating pipes; the sum in pipes is what
            // the window and the bare read are expected to reach.
            SqlQuery q(e.Db(), QStringLiteral("SELECT IdKontur, COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 2 AND IdNetwork = 1 "
                                              "GROUP BY IdKontur ORDER BY IdKontur"));
            while (q.Next()) {
                konturs << q.Value(0).toInt();
                pipes += q.Value(1).toInt();
            }
        });
    }
    // Reads a whole contour: the third argument is 0 here, where BM_PipeSaveRoundTrips passes the
    // id of a single pipe.
    void Read(int kontur, TClientDataSet &ds) const
    {
        DM->AppServerThenOpen(QStringLiteral("SourceUchDat"), {1, kontur, 0, 1, 0, QString(), 0}, {&ds});
    }
};

// Uses the same Read and the same DM->cdsLoadSchem as BM_PipeReadAlone, so the difference between
// the two times is the window's own work.
void FillPipeWindow(TSourceUchForm &form)
{
    const TPipeNetwork &n = TPipeNetwork::Get();
    form.FillRows([&n](TIstsList &list) {
        for (int k : n.konturs)
            list.append({k, QStringLiteral("Контур %1").arg(k)});
    }, [&n](const TIstokRec &e, TClientDataSet &ds) { n.Read(e.Id, ds); }, DM->cdsLoadSchem);
}

void BM_PipeWindowFill(benchmark::State &state)
{
    // The network comes before the form, since it makes the connection and loads the access rules.
    const TPipeNetwork &n = TPipeNetwork::Get();
    TSourceUchForm form;
    form.SetTableType(200);
    form.resize(1200, 700);
    form.show();
    for (auto _ : state)
        FillPipeWindow(form);
    state.counters["pipes"] = n.pipes;
    // The panel's text must show exactly the count taken by SQL, so a fill that lost some pipes is
    // reported as an error and not as a good time.
    if (form.SBarPanel0->text() != QStringLiteral("Элементов: %1").arg(n.pipes))
        state.SkipWithError("not every pipe was listed");
}

void BM_PipeReadAlone(benchmark::State &state)
{
    const TPipeNetwork &n = TPipeNetwork::Get();
    TClientDataSet &ds = DM->cdsLoadSchem;
    int rows = 0;
    for (auto _ : state) {
        // Reset in each pass, so the counter shows the pipes of one pass and not the total of
        // three.
        rows = 0;
        for (int k : n.konturs) {
            ds.Close();
            n.Read(k, ds);
            rows += ds.RecordCount();
        }
        ds.Close();
    }
    state.counters["pipes"] = rows;
}

// Every contour of the generated network that holds elements.
const QVector<int> &ElementKonturs()
{
    // Queried once and kept. Unlike TPipeNetwork::konturs, it is not restricted to contours with
    // heating pipes.
    static const QVector<int> konturs = [] {
        QVector<int> out;
        TPipeNetwork::Get().srv->Run([&out](ServerEngine &e) {
            SqlQuery q(e.Db(), QStringLiteral("SELECT DISTINCT IdKontur FROM Schem WHERE IdObject = 1 ORDER BY IdKontur"));
            while (q.Next())
                out << q.Value(0).toInt();
        });
        return out;
    }();
    return konturs;
}

// One call opens two datasets: the caller's ds and, as a side effect, the shared DM->cdsSpisok.
void ReadPeriods(int kontur, TClientDataSet &ds)
{
    DM->AppServerThenOpen(QStringLiteral("SourceDat"), {0, kontur, 0, 10000, 1, QStringLiteral("2026-01-01"), 0}, {&ds, &DM->cdsSpisok});
}

void BM_PeriodsWindowFill(benchmark::State &state)
{
    TPipeNetwork::Get();
    TSourcePeriodsForm form;
    form.resize(1200, 700);
    form.show();
    for (auto _ : state)
        form.FillRows([](TIstsList &list) {
            for (int k : ElementKonturs())
                list.append({k, QStringLiteral("Контур %1").arg(k)});
        }, [](const TIstokRec &e, TClientDataSet &ds) { ReadPeriods(e.Id, ds); }, DM->cdsLoadSchem);
    // Takes what follows the first space of the panel's text as the number: "Элементов: 120" gives
    // 120, and a text that is not a number gives 0.
    state.counters["rows"] = form.SBarPanel0->text().section(QLatin1Char(' '), 1).toInt();
}

// The life periods' window filled over every contour, as the scroll and sort cases use it.
struct TFilledPeriods
{
    TSourcePeriodsForm form;
    TFilledPeriods()
    {
        TPipeNetwork::Get();
        form.resize(1200, 700);
        form.show();
        form.FillRows([](TIstsList &list) {
            for (int k : ElementKonturs())
                list.append({k, QStringLiteral("Контур %1").arg(k)});
        }, [](const TIstokRec &e, TClientDataSet &ds) { ReadPeriods(e.Id, ds); }, DM->cdsLoadSchem);
    }
};

void BM_PeriodsScroll(benchmark::State &state)
{
    TFilledPeriods f;
    QImage image(f.form.IshVST->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state)
        PaintAt(*f.form.IshVST, step++ % kPaints, image);
    state.counters["cells"] = GridCellsInView(*f.form.IshVST);
}

void BM_PeriodsScrollPlainTable(benchmark::State &state)
{
    TFilledPeriods f;
    ScrollPlainTable(state, f.form);
}

void BM_PeriodsScrollPlainTableSameCells(benchmark::State &state)
{
    TFilledPeriods f;
    ScrollPlainTable(state, f.form, true);
}

// As in BM_Sort, the direction alternates so that no pass meets rows already in the requested
// order.
void BM_PeriodsSort(benchmark::State &state)
{
    TFilledPeriods f;
    bool up = true;
    for (auto _ : state) {
        f.form.SortGrid(1, up ? Qt::AscendingOrder : Qt::DescendingOrder);
        up = !up;
    }
}

void BM_PeriodsReadAlone(benchmark::State &state)
{
    TPipeNetwork::Get();
    TClientDataSet &ds = DM->cdsLoadSchem;
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (int k : ElementKonturs()) {
            ds.Close();
            // ReadPeriods opens this dataset too, so both are closed before the next contour is
            // read. The counter adds the records of both.
            DM->cdsSpisok.Close();
            ReadPeriods(k, ds);
            rows += ds.RecordCount() + DM->cdsSpisok.RecordCount();
        }
        ds.Close();
        DM->cdsSpisok.Close();
    }
    state.counters["rows"] = rows;
}

// Shared by the two save cases, so that the grid and the bare round trips save the same number of
// rows.
constexpr int kGroupSave = 1000;

void BM_PipeGroupSave(benchmark::State &state)
{
    TPipeNetwork::Get();
    // the client's rule of the hydraulic columns as the server grants it to the administrator
    AccRules.erase(std::remove_if(AccRules.begin(), AccRules.end(), [](const TAccRules &r) { return r.RuleName == QLatin1String("dat_uch_hydroparams"); }),
                   AccRules.end());
    // An entry of this name was erased just above, so the list holds exactly one. Level 2 is what
    // the check of the cell's Access below requires, and the rule is in place before the window is
    // made and filled. It stays in the global list for the cases that follow.
    AccRules.append({QStringLiteral("dat_uch_hydroparams"), 2, false});
    // Appending put the rule at the end; sorting restores the order by RuleName.
    std::sort(AccRules.begin(), AccRules.end(), [](const TAccRules &a, const TAccRules &b) { return a.RuleName < b.RuleName; });
    TSourceUchForm form;
    form.SetTableType(200);
    FillPipeWindow(form);
    const int col = FindColumnByField(QStringLiteral("SherP"), form.ColArray);
    TTreeNode *first = nullptr;
    int checked = 0;
    for (TTreeNode *node : form.IshVST->Nodes())
        if (TIshNode *r = TIshTree::Row(node); r && !r->isKont && checked < kGroupSave) {
            // The selection is kept in two places, the row's own isSel and the node's check mark,
            // and both are set so that they agree.
            r->isSel = true;
            node->Checked = true;
            first = first ? first : node;
            ++checked;
        }
    // With this button down, an edit of one cell is applied to the checked rows; the count at the
    // end relies on that, as only the first row is edited.
    form.SetSelectValuesBtn->setChecked(true);
    // The order of the tests matters: the column index and the row are checked before they are
    // used to reach the cell.
    if (col < 0 || !first || TIshTree::Row(first)->Values[size_t(col)]->Access != 2) {
        state.SkipWithError("the column cannot be edited");
        return;
    }
    // Agrees to any question, so that no dialog interrupts the timed group save.
    RequestHook = [](const QString &, bool, bool) { return true; };
    QStringList said;
    MessageHook = [&said](const QString &t) { said << t; };
    double v = 0.5;
    for (auto _ : state) {
        v = v == 0.5 ? 0.7 : 0.5;
        TIshValue &cell = *TIshTree::Row(first)->Values[size_t(col)];
        cell.FromString(IshFloatToStr(v), form.ColArray[col], IshFloatToStr(v));
        form.IshVSTEdited(first, col);
    }
    RequestHook = nullptr;
    MessageHook = [](const QString &) {};
    if (!said.isEmpty())
        state.SkipWithError(said.first().toStdString().c_str());
    // Counts the pipes that now hold the last value, which after two passes is 0.5. The number
    // must equal the checked rows, so the check fails if a row was missed and also if a pipe
    // outside the group holds the same value.
    const int stored =
        TPipeNetwork::Get().srv->Scalar(QStringLiteral("SELECT COUNT(*) FROM UchInfo WHERE IdObject = 1 AND SherP = ?"), {v}).toInt();
    state.counters["rows"] = checked;
    state.counters["stored"] = stored;
    if (stored != checked)
        state.SkipWithError("the group was not saved");
}

void BM_PipeSaveRoundTrips(benchmark::State &state)
{
    const TPipeNetwork &n = TPipeNetwork::Get();
    QVector<std::pair<int, int>> rows; // contour, pipe
    n.srv->Run([&rows](ServerEngine &e) {
        // The order by contour and id with a limit picks the same first 1000 pipes on each run.
        SqlQuery q(e.Db(), QStringLiteral("SELECT IdKontur, Id FROM Schem WHERE IdObject = 1 AND Tip = 2 AND IdNetwork = 1 ORDER BY IdKontur, Id LIMIT ?"));
        q.BindAll({kGroupSave});
        while (q.Next())
            rows.append({q.Value(0).toInt(), q.Value(1).toInt()});
    });
    // This column exists only to obtain the field text for the request: the defaults of PipesOut
    // are set first, and Field is then pointed at SherP.
    TColCapField c;
    c.SetDefault(QStringLiteral("PipesOut"));
    c.Field = QStringLiteral("SherP");
    const QString field = c.GetFieldForQuery();
    double v = 0.5;
    for (auto _ : state) {
        v = v == 0.5 ? 0.9 : 0.5;
        for (const auto &[kontur, pipe] : rows) {
            TClientDataSet &ds = DM->cdsPotrInfo;
            // One dataset of DM is reused for each pipe, so it is closed before the next read. A
            // pipe costs one read and one ApplyUpdates; Post has to come between the edit and
            // ApplyUpdates, as it completes the edit in the dataset.
            ds.Close();
            DM->AppServerThenOpen(QStringLiteral("SourceUchDat"), {1, kontur, pipe, 2, 0, field, 0}, {&ds});
            ds.First();
            ds.Edit();
            ds.FieldByName("SherP").SetAsFloat(v);
            ds.Post();
            ds.ApplyUpdates(-1);
            ds.Close();
        }
    }
    state.counters["rows"] = int(rows.size());
}

// The boiler house of the generated network with the consumers' loads of the calculation input.
struct TLoadArea
{
    int istok = 0;
    static TLoadArea &Get()
    {
        static TLoadArea a;
        return a;
    }
    TLoadArea()
    {
        TPipeNetwork &n = TPipeNetwork::Get();
        // Adds the load data to the shared network's database and keeps the id of the boiler house
        // it returns. The addition stays there for any case run later.
        n.srv->Run([this](ServerEngine &e) { istok = GenerateHeatCalcInput(e.Db(), 1); });
        if (!ObjectsManadger)
            CreateObjectsManadger();
        // The object, network, source and date set here match the arguments that Read passes, so
        // the window and the bare read ask for the same consumers.
        ObjectsManadger->ActiveObject.Id = 1;
        ObjectsManadger->ActiveNetwork.Id = 1;
        ObjectsManadger->ActiveNetwork.Base = 0;
        ObjectsManadger->ActiveIstok.Id = istok;
        ObjectsManadger->ActiveIstok.Caption = QStringLiteral("Котельная");
        ObjectsManadger->ActivePeriod.aDate = DateTimeToSerial(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    }
    void Read(TClientDataSet &ds) const
    {
        // VarRef refers to variables, so the two ids are given as locals that live through the
        // call; this also keeps the const member istok from being passed by reference.
        int network = 1, id = istok;
        DM->AppServer(QStringLiteral("SourceDat"), {VarRef(network), VarRef(id), 1, 0, 10, QStringLiteral("2026-01-01"), 1});
        ds.Open();
    }
};

void BM_NagrsWindowFill(benchmark::State &state)
{
    TLoadArea::Get();
    TNagrsSourceForm form;
    // Selects the boiler house as the area before the loop, so FillGrid lists what ActiveIstok
    // points to.
    form.AreaIstok->setChecked(true);
    form.resize(900, 700);
    form.show();
    for (auto _ : state)
        form.FillGrid();
    // The consumers are the children of the first top node, and an empty grid counts as none.
    // Fewer than 1000 is reported as an error, so a nearly empty list is not taken for a fast
    // fill.
    const int lines = form.Grid->TopCount() > 0 ? form.Grid->TopNode(0)->ChildCount() : 0;
    state.counters["consumers"] = lines;
    if (lines < 1000)
        state.SkipWithError("the boiler house's consumers were not listed");
}

void BM_NagrsReadAlone(benchmark::State &state)
{
    const TLoadArea &a = TLoadArea::Get();
    TClientDataSet &ds = DM->cdsLoadSchem;
    int rows = 0;
    for (auto _ : state) {
        ds.Close();
        a.Read(ds);
        rows = 0;
        // Walks the records instead of asking for RecordCount, so stepping through the rows is
        // part of the floor. Counting starts at the row where the opened dataset stands.
        for (; !ds.Eof(); ds.Next())
            ++rows;
        ds.Close();
    }
    state.counters["consumers"] = rows;
}

} // namespace

// Real time is used because the main thread's CPU time would leave out waiting for the server.
// Fifty passes are an even number, so the edited length ends on 1.5.
BENCHMARK(BM_EditWithSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FillPlainTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FillPlainTableFromDataSets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DataSetsAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// As many iterations as scroll positions, so the whole range is visited once.
BENCHMARK(BM_Scroll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kPaints);
BENCHMARK(BM_ScrollPlainTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kPaints);
BENCHMARK(BM_ScrollPlainTableSameCells)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kPaints);
BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_ExportGridToExcel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ExportVSTToExcel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_PipeWindowFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PipeReadAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PeriodsWindowFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PeriodsReadAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PeriodsScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kPaints);
BENCHMARK(BM_PeriodsScrollPlainTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kPaints);
BENCHMARK(BM_PeriodsScrollPlainTableSameCells)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kPaints);
BENCHMARK(BM_PeriodsSort)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
// Two passes write 0.7 and then 0.5, so both are real changes as long as the pipes did not hold
// 0.7 before.
BENCHMARK(BM_PipeGroupSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_PipeSaveRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_NagrsWindowFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_NagrsReadAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    // Set before any window or QLocale is created, since a QLocale made earlier would keep the
    // previous default.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Swallows messages, so none can halt an unattended run. The cases that install a collecting
    // hook put an equally empty one back.
    MessageHook = [](const QString &) {};
    return RunOffscreenBenchmarks(argc, argv);
}
