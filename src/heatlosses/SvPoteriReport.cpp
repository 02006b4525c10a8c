/*
 * Builds the printed heat-loss summary in two stages: the page is described as JSON and turned
 * into a shablon, then the three data sources of that shablon are connected to the grid. Titles,
 * captions and overall totals are fixed text written while the JSON is built, whereas the source,
 * network and section rows are fetched through two callbacks, one giving child ids and the other
 * the text of a field. A single table of cells drives positions, field names and grid columns, so
 * captions, rows and totals line up only while they use the same indexes.
 */
#include "heatlosses/SvPoteriReport.h"
#include "heatlosses/SvPoteri.h"
#include "platform/TreeGrid.h"
#include "print/ReportJson.h"
#include "print/report/VLReportDataSource.h"
#include "print/report/VLReportShablon.h"
#include <QJsonArray>
#include <QJsonObject>
#include <iterator>
#include <vector>

namespace {

// The printable width in millimetres: the 297 mm long side of A4 less both margins. The cells
// below add up to 276.5 mm and have to fit in it.
constexpr double kWidth = 297 - 2 * kReportMargin;
constexpr int kFont = 7;

// The pipe band's cells: the field, the grid column, the width in millimetres.
struct TPipeCell
{
    // Used as the name in the data source, in the band's placeholder and in the value lookup, so
    // the three can't drift apart.
    const char *Field;
    int Column;
    double Width;
};
// The order here is the order on paper. PageHeader and kTotals refer to cells by index, so
// inserting or moving a cell means renumbering both. Some grid columns are skipped: cell 2 shows
// column 3 and cell 3 shows column 5.
constexpr TPipeCell kCells[] = {{"Nusel", 0, 42.5},    {"Kusel", 1, 40.5},    {"Prokladka", 3, 21.5}, {"Dlina", 5, 18},
                                {"NormP", 11, 16.5},   {"NormO", 12, 16.5},   {"KoefP", 13, 10.5},    {"KoefO", 14, 10},
                                {"SNormP", 15, 16},    {"SNormO", 16, 16.5},  {"SummNorm", 17, 18},   {"RasP", 18, 14},
                                {"RasO", 19, 13.5},    {"SumRas", 20, 22.5}};
constexpr int kCellCount = int(std::size(kCells));

// The summary band's totals under the cells, by cell index; none under the coefficients.
struct TTotal
{
    int Cell;
    const char *Name;
};
// The index gives a total both its place and its grid column: {3, "SDlina"} stands under cell 3
// and shows column 5.
constexpr TTotal kTotals[] = {{3, "SDlina"},      {4, "SNormP"},    {5, "SNormO"}, {8, "SNormKoefP"}, {9, "SNormKoefO"},
                              {10, "SSummNorm"},  {11, "SRasP"},    {12, "SRasO"}, {13, "SSummRas"}};

// Adds up the widths before cell i, so CellLeft(3) is 42.5 + 40.5 + 21.5 = 104.5. An i equal to
// kCellCount is allowed and gives the right edge of the last cell, which CellsWidth relies on.
double CellLeft(int i)
{
    double x = 0;
    for (int k = 0; k < i; ++k)
        x += kCells[k].Width;
    return x;
}

// Both ends are included: cells 4 to 5 give CellLeft(6) - CellLeft(4) = 155.5 - 122.5 = 33.
double CellsWidth(int from, int to)
{
    return CellLeft(to + 1) - CellLeft(from);
}

QJsonObject Italic(QJsonObject o)
{
    o.insert(QStringLiteral("IsItalic"), true);
    return o;
}

QJsonArray PageHeader()
{
    constexpr double h = 16, top = 6;
    QJsonArray a;
    const auto whole = [&](int from, int to, const char *text) {
        a.append(ReportTextJson(QString(), CellLeft(from), 0, CellsWidth(from, to), h, QString::fromUtf8(text), kFont, true, 1, true, true));
    };
    // A group caption 6 mm high over two neighbouring cells, whose own captions fill the 10 mm
    // below it. It uses from and from + 1, so a group can't start at the last cell.
    const auto pair = [&](int from, const char *group, const char *first, const char *second) {
        a.append(ReportTextJson(QString(), CellLeft(from), 0, CellsWidth(from, from + 1), top, QString::fromUtf8(group), kFont, true, 1, true, true));
        a.append(ReportTextJson(QString(), CellLeft(from), top, kCells[from].Width, h - top, QString::fromUtf8(first), kFont, true, 1, true));
        a.append(ReportTextJson(QString(), CellLeft(from + 1), top, kCells[from + 1].Width, h - top, QString::fromUtf8(second), kFont, true, 1, true));
    };
    pair(0, "Узел", "начальный", "конечный");
    whole(2, 2, "Способ прокладки");
    whole(3, 3, "Длина, м");
    pair(4, "Норм. т/потери", "под.", "обр.");
    pair(6, "Коэф. норм. потерь", "под.", "обр.");
    pair(8, "Норм. т/потери с учетом коэф.", "под.", "обр.");
    whole(10, 10, "Сумм. норм. т/потери с учетом коэф.");
    pair(11, "Расчет. т/потери", "под.", "обр.");
    whole(13, 13, "Суммар. расч. т/потери");
    return a;
}

// Children are nested under "childs"; the key is left out for the innermost source.
QJsonObject Source(const char *Name, const QString &Fields, const QJsonArray &Childs = {})
{
    QJsonObject o{{QStringLiteral("Name"), QString::fromLatin1(Name)}, {QStringLiteral("Obj"), -1},     {QStringLiteral("Net"), 0},
                  {QStringLiteral("Area"), 0},                        {QStringLiteral("Fields"), Fields}, {QStringLiteral("Konturs"), QString()},
                  {QStringLiteral("Where"), QString()}};
    if (!Childs.isEmpty())
        o.insert(QStringLiteral("childs"), Childs);
    return o;
}

} // namespace

std::unique_ptr<TReportShablon> SvPoteriReport(const TSvPoteriForm &Form)
{
    // These names tie together the bands' placeholders, the "ds" descriptions and the feeds
    // attached at the end. A name that differs in one place leaves its source without a feed.
    const QString s1 = QStringLiteral("frxUserDataSet1"), s2 = QStringLiteral("frxUserDataSet2"), s3 = QStringLiteral("frxUserDataSet3");
    QJsonObject o = ReportPageJson(false);
    o.insert(QStringLiteral("TopMargin"), 20);
    o.insert(QStringLiteral("reportTitleBand"),
             ReportBandJson(0, kWidth, 28,
                            {ReportTextJson(QStringLiteral("Заголовок"), 0, 2, kWidth, 9, QStringLiteral("Сводная таблица по тепловым потерям на участках"), 14,
                                            true, 1, false),
                             ReportTextJson(QStringLiteral("Часы"), 0, 12, kWidth, 5,
                                            QStringLiteral("С учетом количества часов: ") + QString::number(Form.KoefHour), 9, false, 0, false),
                             ReportTextJson(QStringLiteral("Единица"), 0, 17, kWidth, 5, QStringLiteral("Единица измерения потерь - ") + Form.Izmerenie, 9,
                                            false, 0, false),
                             ReportTextJson(QStringLiteral("Распечатано"), 0, 22, kWidth, 5, QStringLiteral("Распечатано [$дата]"), 9, false, 2, false)}));
    o.insert(QStringLiteral("pageTitleBand"), ReportBandJson(2, kWidth, 16, PageHeader()));
    o.insert(QStringLiteral("pageFooterBand"), ReportFooterBandJson(kWidth));

    // Source (and "Итого"), network type, pipe section.
    QJsonArray cells;
    QStringList fields;
    for (int i = 0; i < kCellCount; ++i) {
        const QString field = QString::fromLatin1(kCells[i].Field);
        // The two-argument arg fills both places at once; the first cell becomes
        // [#frxUserDataSet3.Nusel].
        cells.append(ReportTextJson(field, CellLeft(i), 0, kCells[i].Width, 6, QStringLiteral("[#%1.%2]").arg(s3, field), kFont, false, i >= 2 ? 2 : 0, true));
        fields << field;
    }
    QJsonObject pipes = ReportBandJson(5, kWidth, 6, cells, s3);
    QJsonObject networks = ReportBandJson(5, kWidth, 6,
                                          {Italic(ReportTextJson(QStringLiteral("Сеть"), 5, 0, kWidth - 5, 6, QStringLiteral("[#%1.Caption]").arg(s2), 8,
                                                                 false, 0, false))},
                                          s2);
    // Insert stores a copy, so the inner band has to be complete before it goes into the outer
    // one.
    networks.insert(QStringLiteral("child"), pipes);
    QJsonObject sources = ReportBandJson(4, kWidth, 7,
                                         {ReportTextJson(QStringLiteral("Источник"), 0, 0, kWidth, 7, QStringLiteral("[#%1.Caption]").arg(s1), 9, true, 0,
                                                         false)},
                                         s1);
    sources.insert(QStringLiteral("child"), networks);
    o.insert(QStringLiteral("bands"), QJsonArray{sources});

    // The overall totals: the "Итого" row's.
    TTreeGrid *grid = Form.PotUchVST;
    // The overall row is told from a real source by Id 0 at the top level. If none is found, the
    // total cells below stay empty.
    TTreeNode *total = nullptr;
    for (int i = 0; i < grid->TopCount(); ++i)
        if (const TSvPoteriForm::TPoteriNode *d = Form.NodeData(grid->TopNode(i)); d && d->NodeType == TSvPoteriForm::ntIst && d->Id == 0)
            total = grid->TopNode(i);
    QJsonArray summary{ReportTextJson(QStringLiteral("Итого"), 0, 0, CellsWidth(0, 2), 7, QStringLiteral("ИТОГО:"), 9, true, 0, true)};
    for (const TTotal &t : kTotals)
        summary.append(ReportTextJson(QString::fromLatin1(t.Name), CellLeft(t.Cell), 0, kCells[t.Cell].Width, 7,
                                      total ? Form.CellText(total, kCells[t.Cell].Column) : QString(), kFont, true, 2, true));
    o.insert(QStringLiteral("reportFooterBand"), ReportBandJson(1, kWidth, 7, summary));
    o.insert(QStringLiteral("ds"), QJsonArray{Source("frxUserDataSet1", QStringLiteral("Caption"),
                                                     {Source("frxUserDataSet2", QStringLiteral("Caption"),
                                                             {Source("frxUserDataSet3", fields.join(QLatin1Char('#')))})})});
    std::unique_ptr<TReportShablon> rs = ReportFromJson(o, QStringLiteral("Сводная таблица по тепловым потерям на участках"));

    // The grid's rows by id (index + 1), the top rows under 0; a row without children feeds none.
    auto nodes = std::make_shared<std::vector<TTreeNode *>>();
    // Both callbacks hold the shared vector, so it survives the return of this function. Rows are
    // numbered as they are asked for: with two top rows the first call gives 1 and 2, and the
    // children of row 1 continue from 3. Entries are never removed, so ids already given keep
    // their meaning, but the grid's nodes must live as long as the report is used.
    const auto rows = [grid, nodes](int Parent) {
        QList<int> ids;
        // A positive id outside the vector gives no rows instead of falling back to the top level.
        TTreeNode *p = Parent > 0 && Parent <= int(nodes->size()) ? (*nodes)[std::size_t(Parent - 1)] : nullptr;
        if (Parent > 0 && !p)
            return ids;
        const int n = p ? p->ChildCount() : grid->TopCount();
        for (int i = 0; i < n; ++i) {
            nodes->push_back(p ? p->Child(i) : grid->TopNode(i));
            ids << int(nodes->size());
        }
        return ids;
    };
    // Source and network bands ask for Caption, the grid's first column; other names are searched
    // among the cells. An unknown id or field gives an empty text.
    const auto value = [&Form, nodes](int Id, const QString &Field) {
        TTreeNode *n = Id > 0 && Id <= int(nodes->size()) ? (*nodes)[std::size_t(Id - 1)] : nullptr;
        if (!n)
            return QString();
        if (Field == QLatin1String("Caption"))
            return Form.CellText(n, 0);
        for (const TPipeCell &c : kCells)
            if (Field == QLatin1String(c.Field))
                return Form.CellText(n, c.Column);
        return QString();
    };
    // One pair of callbacks serves all three sources, because the parent's id alone decides which
    // level of the tree is read.
    for (const QString &name : {s1, s2, s3})
        if (TReportDataSource *ds = rs->FindDataSource(name))
            ds->Feed = ReportTreeFeed(rows, value);
    return rs;
}
