/*
 * Saves workbooks as .xlsx and .xls and checks them with readers that do not share the writer's
 * code: Python modules, FreeXL and LibreOffice. A common sample book is filled once in code and
 * compared after each round trip for values, fonts and fills. Further tests cover the choice of
 * format from a file name, a very large .xls, failed saves, column widths and column alignment.
 * Checks that need a tool which is not installed are skipped. The writer takes column before row,
 * while the sheets read back are keyed by row, then column.
 */
#include "ExchangeTestKit.h"
#include "WorkbookReadBack.h"
#include "exchange/Workbook.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The name is passed as a variable because the call may also extend it. The cases fix the rule:
// the match is case-sensitive and covers the whole path, directories included. With no ".xlsx" or
// ".xls" found, the format is Xls97 and ".xls" is appended, so "report.XLSX" becomes
// "report.XLSX.xls".
TEST(Workbook, FormatAndNameFollowTheFileName)
{
    struct Case
    {
        const char *Name;
        TWorkbookFormat Format;
        const char *Final;
    } cases[] = {
        {"report", TWorkbookFormat::Xls97, "report.xls"},
        {"report.xlsx", TWorkbookFormat::Xlsx2007, "report.xlsx"},
        {"report.xls", TWorkbookFormat::Xls97, "report.xls"},
        {"report.XLSX", TWorkbookFormat::Xls97, "report.XLSX.xls"},
        {"report.XLS", TWorkbookFormat::Xls97, "report.XLS.xls"},
        {"a.b.c", TWorkbookFormat::Xls97, "a.b.c.xls"},
        {"old.xlsx.bak", TWorkbookFormat::Xlsx2007, "old.xlsx.bak"},
        {"old.xls.txt", TWorkbookFormat::Xls97, "old.xls.txt"},
        {"/tmp/dir.xlsx/table", TWorkbookFormat::Xlsx2007, "/tmp/dir.xlsx/table"},
    };
    for (const Case &c : cases) {
        QString name = QString::fromUtf8(c.Name);
        EXPECT_EQ(TWorkbook::FormatOfName(name), c.Format) << c.Name;
        EXPECT_EQ(name, QString::fromUtf8(c.Final)) << c.Name;
    }
}

// Arguments go column first: SetText(0, 1, ...) fills the first column of the second row, which
// ExpectSample looks up as {1, 0}. Changes here must be matched there and in the CSV lines
// expected from LibreOffice.
TWorkbook SampleBook()
{
    TWorkbook b;
    b.SetText(0, 0, QStringLiteral("Заголовок"));
    b.SetText(1, 0, QStringLiteral("Длина, м"));
    b.SetRowBold(0, true);
    b.SetRowWrap(0, true);
    b.SetRowFontSize(0, 14);
    b.SetText(0, 1, QStringLiteral("Участок «Северный»"));
    b.SetNumber(1, 1, 12.5);
    b.SetRowFill(1, 0xD3E2DD);
    b.SetText(0, 2, QStringLiteral("abc12"));
    b.SetNumber(1, 2, -3);
    // At 300 characters the text would be cut if its length were held in a single byte, which ends
    // at 255.
    b.SetText(0, 3, QString(300, QLatin1Char('x')));
    b.FitColumn(0);
    return b;
}

// What both formats must give back of SampleBook.
void ExpectSample(const TReadSheet &s, double defaultSize)
{
    EXPECT_EQ(s.value({0, 0}).Value.toString(), QStringLiteral("Заголовок"));
    EXPECT_TRUE(s.value({0, 0}).Bold);
    // Bold was set on the row, so the second cell must carry it as well as the first.
    EXPECT_TRUE(s.value({0, 1}).Bold);
    EXPECT_DOUBLE_EQ(s.value({0, 0}).Size, 14);
    EXPECT_EQ(s.value({1, 0}).Value.toString(), QStringLiteral("Участок «Северный»"));
    EXPECT_FALSE(s.value({1, 0}).Bold);
    EXPECT_EQ(s.value({1, 0}).Fill, QStringLiteral("D3E2DD"));
    EXPECT_EQ(s.value({1, 1}).Value, QVariant(12.5));
    EXPECT_EQ(s.value({1, 1}).Fill, QStringLiteral("D3E2DD"));
    // Row 1 has a fill but no font size of its own, so it must keep the format's default; the fill
    // must not bring another font with it.
    EXPECT_DOUBLE_EQ(s.value({1, 1}).Size, defaultSize);
    EXPECT_EQ(s.value({2, 0}).Value, QVariant(QStringLiteral("abc12")));
    EXPECT_TRUE(s.value({2, 0}).Fill.isEmpty());
    EXPECT_EQ(s.value({2, 1}).Value, QVariant(-3.0));
    EXPECT_EQ(s.value({3, 0}).Value.toString().size(), 300);
}

TEST(Workbook, BothFormatsReadBackByIndependentReaders)
{
    if (!HasSystemPythonModule("openpyxl") || !HasSystemPythonModule("xlrd"))
        GTEST_SKIP() << "python3-openpyxl or python3-xlrd is not installed";
    QTemporaryDir dir;
    // The last value is the default font size, which differs between the formats: 11 for .xlsx and
    // 10 for .xls.
    for (const auto &[name, format, size] : {std::tuple{"book.xlsx", TWorkbookFormat::Xlsx2007, 11.0},
                                              std::tuple{"book.xls", TWorkbookFormat::Xls97, 10.0}}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        TWorkbook b = SampleBook();
        ASSERT_TRUE(b.Save(path, format)) << b.ErrorText().toStdString();
        QString error;
        const auto sheet = ReadBackWorkbook(path, &error);
        ASSERT_TRUE(sheet) << name << ": " << error.toStdString();
        SCOPED_TRACE(name);
        ExpectSample(*sheet, size);
        // A successful save must leave no ".part" file behind. Hidden files are listed too, so a
        // leftover whose name starts with a dot is also found.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part")), QStringList());
    }
}

TEST(Workbook, XlsOpensInFreeXLAndLibreOffice)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    TWorkbook b = SampleBook();
    ASSERT_TRUE(b.Save(path, TWorkbookFormat::Xls97));
    const auto cells = ReadXlsByFreeXL(path);
    ASSERT_TRUE(cells);
    EXPECT_EQ(cells->value({1, 0}).toString(), QStringLiteral("Участок «Северный»"));
    EXPECT_EQ(cells->value({1, 1}).toDouble(), 12.5);
    EXPECT_EQ(cells->value({2, 1}).toDouble(), -3);

    const auto csv = ConvertByLibreOffice(path);
    // FreeXL's checks have already passed here, so the test prints a note and ends as passed
    // instead of being marked as skipped.
    if (!csv) {
        std::cout << "[ SKIPPED ] LibreOffice is not installed: the .xls is not converted to CSV\n";
        return;
    }
    ASSERT_GE(csv->size(), 3);
    // The comma inside the second heading forces quotes around it in the CSV; the first heading
    // needs none.
    EXPECT_EQ(csv->at(0), QStringLiteral("Заголовок,\"Длина, м\""));
    EXPECT_EQ(csv->at(1), QStringLiteral("Участок «Северный»,12.5"));
    EXPECT_EQ(csv->at(2), QStringLiteral("abc12,-3"));
}

// Over 7 MB of stream: the compound file's FAT outgrows its header and goes on in DIFAT sectors.
TEST(Workbook, LargeXlsKeepsItsLastCell)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xls"));
    TWorkbook b;
    // With the text row added below, the sheet has 60001 rows, still under the .xls limit of
    // 65536. Having fewer than ten columns makes r * 10 + c different for every cell, so a
    // misplaced cell shows up by its value.
    const int rows = 60000, cols = 8;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            b.SetNumber(c, r, r * 10.0 + c);
    b.SetText(0, rows, QStringLiteral("конец"));
    ASSERT_TRUE(b.Save(path, TWorkbookFormat::Xls97));
    // 8 << 20 is 8,388,608 bytes. With 512-byte sectors the header lists 109 FAT sectors of 128
    // entries, which reach 109 * 128 * 512 = 7,143,424 bytes, so a file of this size has to use
    // DIFAT sectors. If the writer became more compact, the row count would have to grow.
    EXPECT_GT(QFileInfo(path).size(), 8 << 20);
    const void *handle = nullptr;
    ASSERT_EQ(freexl_open(QFile::encodeName(path).constData(), &handle), FREEXL_OK);
    // FreeXL needs an active worksheet before it can give dimensions or cells.
    ASSERT_EQ(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    unsigned int n = 0;
    unsigned short m = 0;
    ASSERT_EQ(freexl_worksheet_dimensions(handle, &n, &m), FREEXL_OK);
    EXPECT_EQ(n, unsigned(rows + 1));
    EXPECT_EQ(m, cols);
    FreeXL_CellValue v;
    ASSERT_EQ(freexl_get_cell_value(handle, rows - 1, cols - 1, &v), FREEXL_OK);
    EXPECT_EQ(v.type, FREEXL_CELL_DOUBLE);
    // The expected value is 59999 * 10 + 7 = 599997. Whole numbers of this size are exact in a
    // double, so plain equality is enough.
    EXPECT_EQ(v.value.double_value, (rows - 1) * 10.0 + cols - 1);
    ASSERT_EQ(freexl_get_cell_value(handle, rows, 0, &v), FREEXL_OK);
    // The text is copied into a QString before the handle it came from is closed.
    EXPECT_EQ(QString::fromUtf8(v.value.text_value), QStringLiteral("конец"));
    freexl_close(handle);
}

TEST(Workbook, FailuresLeaveNoFileAndSayWhy)
{
    QTemporaryDir dir;
    struct Case
    {
        QString Path;
        TWorkbookFormat Format;
        int Rows;
        const char *Detail;
    };
    // Directories that already bear the target names make the final step of a save fail, as a file
    // cannot take their place.
    QDir(dir.path()).mkdir(QStringLiteral("taken.xlsx"));
    QDir(dir.path()).mkdir(QStringLiteral("taken.xls"));
    // Three causes are covered in turn: a directory that does not exist, a name taken by a
    // directory, and one row too many for .xls, 65537. In the last case the cells are accepted and
    // it is Save that refuses.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing/book.xlsx")), TWorkbookFormat::Xlsx2007, 2, ""},
        {dir.filePath(QStringLiteral("missing/book.xls")), TWorkbookFormat::Xls97, 2, ""},
        {dir.filePath(QStringLiteral("taken.xlsx")), TWorkbookFormat::Xlsx2007, 2, ""},
        {dir.filePath(QStringLiteral("taken.xls")), TWorkbookFormat::Xls97, 2, ""},
        {dir.filePath(QStringLiteral("long.xls")), TWorkbookFormat::Xls97, TWorkbook::MaxXlsRows + 1, "не более 65536 строк"},
    };
    for (const Case &c : cases) {
        TWorkbook b;
        for (int r = 0; r < c.Rows; ++r)
            b.SetNumber(0, r, r);
        EXPECT_FALSE(b.Save(c.Path, c.Format)) << c.Path.toStdString();
        EXPECT_TRUE(b.ErrorText().startsWith(QStringLiteral("Не удалось записать файл «"))) << b.ErrorText().toStdString();
        EXPECT_TRUE(b.ErrorText().contains(QString::fromUtf8(c.Detail))) << b.ErrorText().toStdString();
    }
    // The failed save must not have removed or replaced the directory that stood in its way.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("taken.xlsx"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("long.xls"))));
    // Only files are listed, so the two "taken" directories do not count; anything found would be
    // a leftover of a failed save.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(Workbook, FittedColumnFollowsTheLongestText)
{
    TWorkbook b;
    b.SetText(0, 0, QStringLiteral("ab"));
    b.SetText(0, 1, QString(40, QLatin1Char('x')));
    b.SetNumber(1, 0, 123456.25);
    b.SetText(2, 0, QString(1000, QLatin1Char('y')));
    b.FitColumn(0);
    b.FitColumn(1);
    b.FitColumn(2);
    b.FitColumn(3);
    b.SetColumnWidth(4, 20);
    // Widths run up to the highest column touched, here column 4, which has a width but no cells;
    // hence five entries.
    const auto w = b.ColumnWidths();
    ASSERT_EQ(w.size(), 5u);
    // The 40 characters in the second row decide the width, not the two in the first, with less
    // than five units of margin.
    EXPECT_GT(w[0], 40);
    EXPECT_LT(w[0], 45);
    // 123456.25 takes nine characters, so numbers are measured by their text too.
    EXPECT_GT(w[1], 9);
    // A text of 1000 characters is capped at 255, the widest column a sheet allows.
    EXPECT_EQ(w[2], 255);
    EXPECT_NEAR(w[3], 8.43, 0.01); // empty column: the default width
    EXPECT_EQ(w[4], 20);
}

// Left-aligned columns hold their alignment in both formats, over styled and plain rows, beside
// columns keeping the default; the row styles stay as they were.
TEST(Workbook, LeftAlignedColumnsInBothFormats)
{
    if (!HasSystemPythonModule("openpyxl") || !HasSystemPythonModule("xlrd"))
        GTEST_SKIP() << "python3-openpyxl or python3-xlrd is not installed";
    QTemporaryDir dir;
    for (const auto &[name, format] : {std::pair{"left.xlsx", TWorkbookFormat::Xlsx2007}, std::pair{"left.xls", TWorkbookFormat::Xls97}}) {
        SCOPED_TRACE(name);
        TWorkbook b;
        // Row 0 is bold and wrapped, row 1 plain and row 2 filled. Crossed with two left-aligned
        // columns and one default column, they give every pairing of row style and alignment.
        b.SetRowBold(0, true);
        b.SetRowWrap(0, true);
        for (int c = 0; c < 3; ++c) {
            b.SetText(c, 0, QStringLiteral("Заголовок %1").arg(c));
            b.SetNumber(c, 1, 1.5 + c);
            b.SetText(c, 2, QStringLiteral("т%1").arg(c));
        }
        // qRgb(221, 226, 211) is DD, E2, D3 in hexadecimal, which is read back as "DDE2D3"; the
        // alpha that qRgb adds does not appear.
        b.SetRowFill(2, qRgb(221, 226, 211));
        b.SetColumnLeft(0);
        b.SetColumnLeft(1);
        // CellStyle also takes the column first. The cell in column 1, row 2 must combine the
        // column's alignment with the row's fill, neither replacing the other.
        EXPECT_TRUE(b.CellStyle(1, 2).Left);
        EXPECT_TRUE(b.CellStyle(1, 2).HasFill);
        EXPECT_FALSE(b.CellStyle(2, 2).Left);
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(b.Save(path, format)) << b.ErrorText().toStdString();
        QString error;
        const auto sheet = ReadBackWorkbook(path, &error);
        ASSERT_TRUE(sheet) << error.toStdString();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const TReadCell cell = sheet->value({r, c});
                EXPECT_EQ(cell.Left, c < 2) << r << " " << c;
                EXPECT_EQ(cell.Bold, r == 0) << r << " " << c;
                EXPECT_EQ(cell.Wrap, r == 0) << r << " " << c;
                EXPECT_EQ(cell.Fill, r == 2 ? QStringLiteral("DDE2D3") : QString()) << r << " " << c;
            }
        // 1.5 + 1 gives 2.5: a number in a left-aligned column keeps its value.
        EXPECT_EQ(sheet->value({1, 1}).Value.toDouble(), 2.5);
    }
}

} // namespace
