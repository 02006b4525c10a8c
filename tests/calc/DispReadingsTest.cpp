// The device-reading windows' own routines: the aggregation table, the row sort of both kinds by
// bubble passes and by quick sort, the workbook layout of a grid, the show button without a
// schematic window.
#include "calc/DispReadingsForm.h"
#include "calc/SourceCTPDisp.h"
#include "calc/SourcePotrDisp.h"
#include "shell/SchemFormBase.h"
#include "exchange/Workbook.h"
#include "schematic/widgets/XSGridPro.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// A grid of the windows' 17 columns with the given cells of column Col and the row's number in
// the hidden id column, so that whole-row moves show.
void FillColumn(TXSGridPro &g, int Col, const QStringList &Values)
{
    g.SetColCount(kDispColCount);
    g.SetFixedRows(0);
    g.SetFixedCols(0);
    g.SetRowCount(int(Values.size()));
    for (int r = 0; r < Values.size(); ++r) {
        g.SetCells(Col, r, Values[r]);
        g.SetCells(kDispIdCol, r, QString::number(r));
    }
}

QStringList Column(const TXSGridPro &g, int Col)
{
    QStringList out;
    for (int r = 0; r < g.RowCount(); ++r)
        out << g.Cells(Col, r);
    return out;
}

} // namespace

TEST(DispReadings, TheAggregationOfTheSettings)
{
    const struct
    {
        int agr, code;
        const char *name, *format, *hint;
        bool hourly;
    } rows[] = {
        {0, 0, "Ср. часовое", "dd_MM_yyyy hh", "Текущий формат даты: День_Месяц_Год час", true},
        {1, 2, "Ср. суточное", "dd_MM_yyyy", "Текущий формат даты: День_Месяц_Год", false},
        {2, 3, "Ср. месячное", "MM_yyyy", "Текущий формат даты: Месяц_Год", false},
        {3, 4, "Ср. годовое", "yyyy", "Текущий формат даты: Год", false},
        {7, 0, "", "dd-MM-yyyy hh", "", false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.agr);
        const TDispAggregation a = DispAggregation(r.agr);
        EXPECT_EQ(a.Agregat, r.code);
        EXPECT_EQ(a.sAgregat, QString::fromUtf8(r.name));
        EXPECT_EQ(a.Format, QString::fromLatin1(r.format));
        EXPECT_EQ(a.Hint, QString::fromUtf8(r.hint));
        EXPECT_EQ(a.Hourly, r.hourly);
        EXPECT_EQ(a.Known, r.agr <= 3);
    }
}

TEST(DispReadings, RowsSortAscendingByBothKindsOnThreeAndFourRows)
{
    const struct
    {
        const char *kind;
        QStringList cells, sorted;
    } cases[] = {
        // bubble passes (3 rows)
        {"s", {"б", "А", "в"}, {"А", "б", "в"}},
        {"n", {"10,5", "2.25", ""}, {"", "2.25", "10,5"}},
        {"n", {"abc", "-1", "0,5"}, {"-1", "abc", "0,5"}},
        // quick sort (4 rows and more)
        {"s", {"дом 3", "Дом 1", "дом 2", "ДОМ 0"}, {"ДОМ 0", "Дом 1", "дом 2", "дом 3"}},
        {"n", {"3,5", "1.5", "10", "2,25"}, {"1.5", "2,25", "3,5", "10"}},
        {"n", {"5", "4", "3", "2", "1", "0", "-1", "7,5", "7.25"}, {"-1", "0", "1", "2", "3", "4", "5", "7.25", "7,5"}},
        // any other kind leaves the rows
        {"x", {"3", "1", "2", "0"}, {"3", "1", "2", "0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cells.join(QLatin1Char(' ')).toStdString());
        TXSGridPro g;
        FillColumn(g, 4, c.cells);
        SortGridRows(g, 4, 0, 1, QString::fromLatin1(c.kind), g.RowCount() - 1);
        EXPECT_EQ(Column(g, 4), c.sorted);
        // the whole row moves: the hidden id goes with its cell
        for (int r = 0; r < g.RowCount(); ++r)
            EXPECT_EQ(g.Cells(4, r), c.cells.value(g.Cells(kDispIdCol, r).toInt()));
    }
    // equal keys keep no particular order but stay together
    TXSGridPro g;
    FillColumn(g, 0, {"b", "a", "b", "a", "b"});
    SortGridRows(g, 0, 0, 1, QStringLiteral("s"), 4);
    EXPECT_EQ(Column(g, 0), (QStringList{"a", "a", "b", "b", "b"}));
}

TEST(DispReadings, TheWorkbookOfAGrid)
{
    TXSGridPro g;
    g.SetColCount(kDispColCount);
    g.SetFixedRows(0);
    g.SetFixedCols(0);
    g.SetRowCount(3);
    g.SetCells(0, 0, QStringLiteral("Микрорайон Северный")); // a contour's header: no id
    g.SetRows(1, {"ЦТП-1", "Ср. суточное", "52,5", "31.25", "", "", "", "", "", "", "", "", "-3", "17", "2", "1", ""});
    g.SetRows(2, {"", "Ср. суточное", "0", "0", "", "", "", "", "", "", "", "", "", "18", "2", "0", ""});
    QVector<TDispReadingsForm::TColCapField> cols;
    for (int c = 0; c < kDispVisibleCols; ++c)
        cols << TDispReadingsForm::TColCapField{QStringLiteral("Колонка %1").arg(c), QStringLiteral("F%1").arg(c), quint8(c == 0 ? 0 : 1), false};
    TWorkbook b;
    FillDispWorkbook(b, g, cols, 2);
    EXPECT_EQ(b.ColCount(), kDispVisibleCols);
    EXPECT_EQ(b.RowCount(), 4);
    EXPECT_EQ(b.Text(12, 0), QStringLiteral("Колонка 12"));
    EXPECT_TRUE(b.RowStyle(0).Bold);
    EXPECT_TRUE(b.RowStyle(0).Wrap);
    const TWorkbookRowStyle header = b.RowStyle(1);
    EXPECT_TRUE(header.Bold);
    EXPECT_EQ(header.FontSize, 14);
    EXPECT_TRUE(header.HasFill);
    EXPECT_EQ(header.Fill & 0xFFFFFF, 0xDDE2D3u);
    EXPECT_EQ(b.Text(0, 1), QStringLiteral("Микрорайон Северный"));
    for (int r : {2, 3})
        EXPECT_EQ(b.RowStyle(r), TWorkbookRowStyle()) << r;
    // the shown texts, numbers in either notation; a blank name stays blank
    EXPECT_EQ(b.Text(0, 2), QStringLiteral("ЦТП-1"));
    EXPECT_DOUBLE_EQ(b.Number(2, 2), 52.5);
    EXPECT_DOUBLE_EQ(b.Number(3, 2), 31.25);
    EXPECT_DOUBLE_EQ(b.Number(12, 2), -3);
    EXPECT_TRUE(b.Text(0, 3).isEmpty());
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(b.ColumnLeft(c), c < 2) << c;
}

// Without a schematic window the show button does nothing (it used to hand the request to a
// window that was not there).
TEST(DispReadings, ShowingWithoutASchematicWindowDoesNothing)
{
    ASSERT_EQ(ActiveSchemForm(), nullptr);
    for (bool consumers : {false, true}) {
        SCOPED_TRACE(consumers);
        std::unique_ptr<TDispReadingsForm> w(consumers ? static_cast<TDispReadingsForm *>(new TSourcePotrDispForm)
                                                       : static_cast<TDispReadingsForm *>(new TSourceCTPDispForm));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->Grid->SetRowCount(1);
        w->Grid->SetCells(kDispIdCol, 0, QStringLiteral("17"));
        w->Grid->SetRow(0);
        w->ShowBtnClick();
        EXPECT_EQ(w->Grid->Cells(kDispIdCol, 0), QStringLiteral("17"));
    }
}
