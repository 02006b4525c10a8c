/*
 * Checks a string grid widget and its search bar on a real, shown window. Most tests build a
 * Panel, change the grid through its setters and compare what its getters report; where drawing
 * matters, they grab the widget and look at pixels. Row 0 is the header, so data starts at row 1
 * and a grid with one data row has a row count of 2. Column settings live in attribute objects
 * that come and go with their columns. Widths and visibility make a round trip through an ini
 * file, from one panel to a second one.
 */
#include "platform/ColorPick.h"
#include "schematic/widgets/SearchGrid.h"
#include "schematic/widgets/XSGridPro.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Shows the grid and lets pending events run, so that its layout is done before a test asks for
// cell rectangles or visible rows.
struct Panel
{
    TXSGridPro g;
    Panel()
    {
        g.resize(500, 300);
        g.show();
        QApplication::processEvents();
    }
    // The colour painted at the middle of a cell.
    QColor Pixel(int c, int r)
    {
        g.Grid->viewport()->repaint();
        const QImage img = g.grab().toImage();
        const QRect rect = g.CellRect(c, r);
        // Centred across the cell but only two pixels below its top edge, to read the background
        // and not the text.
        return img.pixelColor(rect.center().x(), rect.top() + 2);
    }
};

TEST(XSGridPro, DefaultsAndColumnCountChanges)
{
    Panel p;
    EXPECT_EQ(p.g.ColCount(), 5);
    EXPECT_EQ(p.g.RowCount(), 5);
    EXPECT_EQ(p.g.CaptionHeight(), 40);
    p.g.SetCaptions({QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("В"), QStringLiteral("Г"), QStringLiteral("Д")});
    // Values other than the defaults, so that attributes surviving the shrink to three columns
    // would be noticed below.
    p.g.GetColAttr(3)->SetColType(ctNumeric);
    p.g.GetColAttr(4)->SetWrap(wtWord);
    p.g.SetColCount(3);
    // Header labels are dropped together with their columns, but the caption list stays whole and
    // supplies the texts when the columns return.
    EXPECT_EQ(p.g.MasLab.size(), 3);
    EXPECT_EQ(p.g.GetColAttr(3), nullptr);
    p.g.SetColCount(5);
    ASSERT_EQ(p.g.MasColA.size(), 5);
    // Fresh columns: default attributes and the captions the list holds.
    for (int c : {3, 4}) {
        const TColAttr *a = p.g.GetColAttr(c);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->ColIndex(), c);
        EXPECT_EQ(a->ColType(), ctString);
        EXPECT_EQ(a->Wrap(), wtNone);
        EXPECT_EQ(a->Alignment(), calLeft);
        EXPECT_TRUE(a->Visible());
        EXPECT_EQ(a->MoreColor(), 10921727);
        EXPECT_EQ(a->MidColor(), 12251771);
        EXPECT_EQ(a->LessColor(), 16765606);
    }
    EXPECT_EQ(p.g.MasLab[3]->text(), QStringLiteral("Г"));
    EXPECT_EQ(p.g.MasLab[4]->text(), QStringLiteral("Д"));
    // At the count: nothing; negative counts are ignored.
    EXPECT_EQ(p.g.GetColAttr(5), nullptr);
    EXPECT_EQ(p.g.GetColAttr(-1), nullptr);
    p.g.SetColCount(-2);
    EXPECT_EQ(p.g.ColCount(), 5);
}

// Fixes which rule wins when several apply to one cell: the fixed colour and the numeric
// thresholds both beat the row mark, and the mark beats the plain grid colour.
TEST(XSGridPro, BackgroundRulesInTheirOrder)
{
    Panel p;
    TXSGridPro &g = p.g;
    g.SetRowCount(8);
    g.SetColCount(5);
    g.GridColor = Qt::white;
    g.MarkColor = QColor(10, 20, 30);
    g.FixedColor = QColor(200, 200, 200);
    g.GetColAttr(1)->SetColType(ctMark);
    g.GetColAttr(2)->SetColType(ctColor);
    TColAttr *num = g.GetColAttr(3);
    num->SetColType(ctNumeric);
    num->SetConditions(true);
    // The names describe the limit, not the cell. With 10 and 20, a cell of 5 gets MoreColor
    // because the limit is more than it, 25 gets LessColor because the limit is less, and 15 gets
    // MidColor.
    num->SetMoreValue(10);
    num->SetLessValue(20);
    // Only "1" in the mark column marks its row, so row 2 is marked and row 3 is not.
    g.SetCells(1, 2, QStringLiteral("1"));
    g.SetCells(1, 3, QStringLiteral("2"));
    struct Case
    {
        int Col, Row;
        const char *Text; // into the cell first, when given
        // A colour cell holds a decimal number with red in the low byte, so 255 is pure red. Empty
        // or non-numeric text falls back to the grid colour and is not read as 0; an empty numeric
        // cell likewise skips the thresholds.
        QColor Color;
    } cases[] = {
        {4, 2, nullptr, QColor(10, 20, 30)},      // marked row
        {4, 3, nullptr, Qt::white},               // "2" marks nothing
        {0, 2, nullptr, QColor(200, 200, 200)},   // fixed cell over the mark
        {2, 4, "255", QColor(255, 0, 0)},
        {2, 5, "", Qt::white},
        {2, 6, "x", Qt::white},
        {3, 4, "5", ColorToQColor(10921727)},
        {3, 5, "15", ColorToQColor(12251771)},
        {3, 6, "25", ColorToQColor(16765606)},
        {3, 7, "", Qt::white},
        {3, 2, "15", ColorToQColor(12251771)},    // the threshold over the mark
    };
    for (const Case &c : cases) {
        if (c.Text)
            g.SetCells(c.Col, c.Row, QString::fromUtf8(c.Text));
        EXPECT_EQ(g.CellBackground(c.Col, c.Row), c.Color) << c.Col << "," << c.Row;
    }
    // What the grid paints, probed.
    EXPECT_EQ(p.Pixel(2, 4), QColor(255, 0, 0));
    EXPECT_EQ(p.Pixel(3, 6), ColorToQColor(16765606));
    EXPECT_EQ(p.Pixel(4, 2), QColor(10, 20, 30));
    // Selection: the current cell, or the whole row with row selection; stLine leaves the colour.
    g.SetSelectedColor(QColor(0, 0, 128));
    g.SetRow(5);
    g.SetCol(4);
    EXPECT_EQ(g.CellBackground(4, 5), QColor(0, 0, 128));
    // Without row selection only the current cell (4, 5) is coloured, not its neighbours in the
    // row.
    EXPECT_EQ(g.CellBackground(1, 5), Qt::white);
    g.SetRowSelect(true);
    EXPECT_EQ(g.CellBackground(1, 5), QColor(0, 0, 128));
    g.SetSelectType(stLine);
    EXPECT_EQ(g.CellBackground(1, 5), Qt::white);
}

// A row is banded when its number is a multiple of the interval, and an interval below one counts
// as one. Row 4 with -5 shows this: 4 is no multiple of 5, yet it is banded.
TEST(XSGridPro, BandingWithAnIntervalBelowOneBandsEveryRow)
{
    Panel p;
    p.g.GridColor = Qt::white;
    p.g.BGLine.SetDoIt(true);
    p.g.BGLine.SetColor(QColor(1, 2, 3));
    for (const auto &[interval, row, banded] : {std::tuple{2, 2, true}, {2, 3, false}, {0, 3, true}, {-5, 4, true}}) {
        p.g.BGLine.SetInterval(interval);
        EXPECT_EQ(p.g.CellBackground(2, row) == QColor(1, 2, 3), banded) << interval << " " << row;
    }
    // Switches the bands from rows to columns: with interval 3, column 3 is banded in row 2, while
    // row 3 no longer matters.
    p.g.BGLine.SetRow(false);
    p.g.BGLine.SetInterval(3);
    EXPECT_EQ(p.g.CellBackground(3, 2), QColor(1, 2, 3));
    EXPECT_EQ(p.g.CellBackground(2, 3), Qt::white);
}

TEST(XSGridPro, LogicalWordsOnlyWithShowByWords)
{
    Panel p;
    p.g.GetColAttr(2)->SetColType(ctLogical);
    p.g.SetCells(2, 1, QStringLiteral("1"));
    p.g.GridColor = Qt::white;
    auto darkPixels = [&] {
        p.g.Grid->viewport()->repaint();
        const QImage img = p.g.grab().toImage();
        const QRect r = p.g.CellRect(2, 1);
        int dark = 0;
        // Leaves out the outermost pixels on each side, so that grid lines are not counted as
        // text.
        for (int y = r.top() + 1; y < r.bottom(); ++y)
            for (int x = r.left() + 1; x < r.right(); ++x)
                dark += img.pixelColor(x, y).lightness() < 128;
        return dark;
    };
    // A logical cell holding "1" shows nothing dark until ShowByWords is on; then the drawn word
    // supplies the dark pixels.
    EXPECT_EQ(darkPixels(), 0);
    p.g.LogicalPics.ShowByWords = true;
    EXPECT_GT(darkPixels(), 0);
}

TEST(XSGridPro, WordAndSymbolWrapping)
{
    // Ten units per character makes the widths easy to follow and independent of fonts: 50 holds
    // five characters.
    const auto measure = [](const QString &s) { return int(s.size()) * 10; };
    struct Case
    {
        const char *Text;
        TWrapType Wrap;
        int Width;
        // A separator stays at the end of its piece and counts towards the width. In "ab cd ef" at
        // 50, "ab cd " would need 60, so the line breaks after "ab ", and "cd ef" fits at exactly
        // 50. Word wrapping leaves a single word that is too long whole; symbol wrapping cuts it.
        QStringList Lines;
    } cases[] = {
        {"abcdefghij", wtWord, 50, {QStringLiteral("abcdefghij")}},
        {"abcdefghij", wtSymbol, 50, {QStringLiteral("abcde"), QStringLiteral("fghij")}},
        {"ab cd ef", wtWord, 50, {QStringLiteral("ab "), QStringLiteral("cd ef")}},
        {"ab,cd.ef gh", wtWord, 40, {QStringLiteral("ab,"), QStringLiteral("cd."), QStringLiteral("ef "), QStringLiteral("gh")}},
        {"short", wtWord, 100, {QStringLiteral("short")}},
        {"no wrap at all", wtNone, 10, {QStringLiteral("no wrap at all")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitCellText(QString::fromUtf8(c.Text), c.Width, c.Wrap, measure), c.Lines) << c.Text;

    Panel p;
    p.g.RowAutoHeight = true;
    p.g.GetColAttr(1)->SetWrap(wtWord);
    p.g.SetColWidths(1, 60);
    const int before = p.g.RowHeights(2);
    p.g.SetCells(1, 2, QStringLiteral("один два три четыре пять шесть"));
    p.g.Grid->viewport()->repaint();
    // The height may change only after the paint, once events run, so the check is repeated for up
    // to two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(p.g.RowHeights(2) > before, 2000);
}

TEST(XSGridPro, HiddenColumnsSaveAndLoadWidths)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("grid.ini"));
    {
        Panel p;
        p.g.IniFile.IniFileName = ini;
        p.g.IniFile.Section = QStringLiteral("Grid");
        // Makes visibility part of the saved data, next to the widths.
        p.g.IniFile.ColsVisible = true;
        p.g.SetColWidths(2, 77);
        p.g.SetColWidths(3, 55);
        p.g.GetColAttr(2)->SetVisible(false);
        EXPECT_TRUE(p.g.Grid->isColumnHidden(2));
        EXPECT_FALSE(p.g.MasBev[2]->isVisible());
        p.g.Save();
    }
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The column is hidden by now, so its width on screen is no use: the remembered width of 77
    // must be written.
    EXPECT_TRUE(text.contains(QStringLiteral("ColWidth_2=77"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ColVisible_2=0"))) << text.toStdString();
    f.close();
    // Drop one key: its column keeps the width it has.
    QString without = text;
    without.remove(QRegularExpression(QStringLiteral("ColWidth_3=55\\r?\\n")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(without.toUtf8());
    f.close();
    Panel q;
    q.g.IniFile.IniFileName = ini;
    q.g.IniFile.Section = QStringLiteral("Grid");
    q.g.IniFile.ColsVisible = true;
    // (wider than a header's least width in any font)
    q.g.SetColWidths(3, 66);
    q.g.Load();
    EXPECT_TRUE(q.g.Grid->isColumnHidden(2));
    // Read from the attribute because the column is still hidden; showing it again below must
    // bring the 77 back.
    EXPECT_EQ(q.g.GetColAttr(2)->fColWidth, 77);
    EXPECT_EQ(q.g.ColWidths(3), 66);
    q.g.GetColAttr(2)->SetVisible(true);
    EXPECT_EQ(q.g.ColWidths(2), 77);
    // A name starting with a backslash lies beside the program.
    q.g.IniFile.IniFileName = QStringLiteral("\\cfg\\grid.ini");
    EXPECT_EQ(q.g.IniPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/cfg/grid.ini"));
}

TEST(XSGridPro, DeleteRowAndTopRow)
{
    Panel p;
    p.g.SetRowCount(2); // one data row
    p.g.SetCells(1, 1, QStringLiteral("x"));
    // The last data row is emptied but not removed, so the grid keeps its header and one data row.
    p.g.DeleteRow(1);
    EXPECT_EQ(p.g.RowCount(), 2);
    EXPECT_EQ(p.g.Cells(1, 1), QString());
    p.g.SetRowCount(4);
    for (int r = 1; r < 4; ++r)
        p.g.SetCells(0, r, QString::number(r));
    int counted = 0;
    p.g.OnRowCountChanged = [&](TXSGridPro *) { ++counted; };
    p.g.DeleteRow(2);
    EXPECT_EQ(p.g.RowCount(), 3);
    // Row 3 moved up into the place of row 2. The first entry is the empty header cell.
    EXPECT_EQ(p.g.Cols(0), (QStringList{QString(), QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(counted, 1);
    p.g.SetRowCount(1); // no data row: nothing
    p.g.DeleteRow(0);
    EXPECT_EQ(p.g.RowCount(), 1);

    p.g.SetRowCount(200);
    const int page = p.g.VisibleRowCount();
    // With more than two rows on a page, 198 lies beyond the last allowed top row, so the limit
    // below is really put to use.
    ASSERT_GT(page, 2);
    p.g.SetTopRow(198);
    // The top row is limited so that the last page stays full.
    EXPECT_EQ(p.g.TopRow(), 200 - page);
    p.g.SetTopRow(10);
    EXPECT_EQ(p.g.TopRow(), 10);
}

TEST(XSGridPro, ColumnMenuTogglesVisibility)
{
    Panel p;
    p.g.SetCaptions({QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("В"), QStringLiteral("Г"), QStringLiteral("Д"),
                     QStringLiteral("лишний")});
    p.g.GetColAttr(1)->SetVisible(false);
    // The entries follow the column order and are ticked for visible columns. The caller owns the
    // menu and deletes it.
    QMenu *m = p.g.ColumnMenu();
    ASSERT_EQ(m->actions().size(), 5); // captions without a column are left out
    EXPECT_FALSE(m->actions()[1]->isChecked());
    EXPECT_TRUE(m->actions()[0]->isChecked());
    m->actions()[0]->trigger();
    EXPECT_FALSE(p.g.GetColAttr(0)->Visible());
    EXPECT_TRUE(p.g.Grid->isColumnHidden(0));
    delete m;
}

// The search covers the current column, or column 0 when whole rows are selected. It starts at the
// row next to the current one, ignores case and stops at either end without wrapping.
TEST(XSGridPro, SearchBarLooksInColumnZeroWithRowSelection)
{
    Panel p;
    p.g.SetRowCount(6);
    for (int r = 1; r < 6; ++r) {
        p.g.SetCells(0, r, QStringLiteral("строка %1").arg(r));
        p.g.SetCells(2, r, r == 4 ? QStringLiteral("цель") : QString());
    }
    TSearchGridFrame bar;
    bar.ParGrid = &p.g;
    p.g.SetRow(1);
    p.g.SetCol(2);
    bar.SearchEdit->setText(QStringLiteral("цель"));
    bar.SearchDownBtnClick();
    EXPECT_EQ(p.g.Row(), 4);
    p.g.SetRowSelect(true);
    p.g.SetRow(1);
    bar.SearchDownBtnClick();
    EXPECT_EQ(p.g.Row(), 1); // column 0 holds no "цель"
    bar.SearchEdit->setText(QStringLiteral("строка 3"));
    bar.SearchDownBtnClick();
    EXPECT_EQ(p.g.Row(), 3);
    bar.SearchEdit->setText(QStringLiteral("СТРОКА"));
    // Row 3 matches as well, but the search begins above it and so finds row 2.
    bar.SearchUpBtnClick();
    EXPECT_EQ(p.g.Row(), 2);
    bar.SearchUpBtnClick();
    EXPECT_EQ(p.g.Row(), 1);
    bar.SearchUpBtnClick(); // at the first data row: nothing
    EXPECT_EQ(p.g.Row(), 1);
    p.g.SetRow(5);
    bar.SearchDownBtnClick(); // at the last row: nothing, no wrap
    EXPECT_EQ(p.g.Row(), 5);
    bar.HomeBtnClick();
    EXPECT_EQ(p.g.Row(), 1);
    // The bar itself is not shown, so isVisible would be false; isVisibleTo asks whether the
    // button would appear along with it.
    EXPECT_TRUE(bar.CloseSBtn->isVisibleTo(&bar));
}

} // namespace
