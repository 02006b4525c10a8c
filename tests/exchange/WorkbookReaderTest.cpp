/*
 * Checks how the reader turns workbook cells into text and how it refuses damaged input. A single
 * table of cell kinds drives the first test: its writers fill one row of an .xlsx, and the same
 * texts are then expected from that file and from its .xls conversion, while LibreOffice's CSV
 * serves as a second opinion. Number and date rules are also tested directly, without a file. The
 * damage cases are built in memory from small zip archives, so a single broken detail can be tried
 * at a time.
 */
#include "WorkbookFixture.h"
#include "exchange/WorkbookReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

namespace {

// One row of cells of every kind, the texts the reader must give for them.
struct TCellCase
{
    const char *what;
    // The writer counts columns from zero and puts its cell in row 0; the reader counts rows and
    // columns from one.
    std::function<void(lxw_workbook *, lxw_worksheet *, int col)> write;
    const char *text;
    bool inCsv; // LibreOffice's CSV shows it the same way
    bool inXls; // FreeXL reads it (it leaves boolean cells, and at times formula results, of .xls empty)
};

// A case's index is also its column: "date" has index 6, so it is written to column 6 and read as
// Cell(1, 7). Writing and checking both walk this table, so a new entry needs no other change.
const std::vector<TCellCase> &CellCases()
{
    static const std::vector<TCellCase> cases = {
        {"text", [](lxw_workbook *, lxw_worksheet *ws, int c) { worksheet_write_string(ws, 0, lxw_col_t(c), "Д'Артаньяна", nullptr); }, "Д'Артаньяна", true, true},
        {"text with a comma", [](lxw_workbook *, lxw_worksheet *ws, int c) { worksheet_write_string(ws, 0, lxw_col_t(c), "12,5", nullptr); }, "12,5", true, true},
        {"whole number", [](lxw_workbook *, lxw_worksheet *ws, int c) { worksheet_write_number(ws, 0, lxw_col_t(c), 123, nullptr); }, "123", true, true},
        {"negative fraction", [](lxw_workbook *, lxw_worksheet *ws, int c) { worksheet_write_number(ws, 0, lxw_col_t(c), -12.5, nullptr); }, "-12.5", true, true},
        {"short fraction", [](lxw_workbook *, lxw_worksheet *ws, int c) { worksheet_write_number(ws, 0, lxw_col_t(c), 0.1, nullptr); }, "0.1", true, true},
        {"zero", [](lxw_workbook *, lxw_worksheet *ws, int c) { worksheet_write_number(ws, 0, lxw_col_t(c), 0, nullptr); }, "0", true, true},
        {"date",
         [](lxw_workbook *wb, lxw_worksheet *ws, int c) {
             // A date is stored as a plain number, and only the cell's format marks it as one:
             // 45000 under dd.mm.yyyy must read as 15.03.2023.
             lxw_format *f = workbook_add_format(wb);
             format_set_num_format(f, "dd.mm.yyyy");
             worksheet_write_number(ws, 0, lxw_col_t(c), 45000, f);
         },
         "15.03.2023", true, true},
        {"formula",
         [](lxw_workbook *, lxw_worksheet *ws, int c) { worksheet_write_formula_num(ws, 0, lxw_col_t(c), "=2+3", nullptr, 5); }, "5", true, false},
        {"empty", [](lxw_workbook *, lxw_worksheet *, int) {}, "", true, true},
        {"boolean", [](lxw_workbook *, lxw_worksheet *ws, int c) { worksheet_write_boolean(ws, 0, lxw_col_t(c), 1, nullptr); }, "1", false, false},
    };
    return cases;
}

QString WriteCases(const QString &dir)
{
    // The file lives in the caller's directory and disappears with it, so the caller must keep
    // that directory until reading is done.
    const QString path = QDir(dir).filePath(QStringLiteral("cells.xlsx"));
    // EXPECT is used because ASSERT macros return without a value and do not compile in a function
    // that returns one.
    EXPECT_TRUE(WriteXlsxFixture(path, [](lxw_workbook *wb, lxw_worksheet *ws) {
        for (size_t i = 0; i < CellCases().size(); ++i)
            CellCases()[i].write(wb, ws, int(i));
    }));
    return path;
}

void ExpectCases(const TWorkbookSheet &s, const char *format)
{
    // Comparing with a string_view compares characters; two plain char pointers would be compared
    // by address.
    for (size_t i = 0; i < CellCases().size(); ++i)
        if (CellCases()[i].inXls || format != std::string_view("xls"))
            EXPECT_EQ(s.Cell(1, int(i) + 1), QString::fromUtf8(CellCases()[i].text)) << format << ": " << CellCases()[i].what;
}

} // namespace

TEST(WorkbookReader, CellsBecomeTextsByOneRuleInBothFormats)
{
    QTemporaryDir dir;
    const QString xlsx = WriteCases(dir.path());
    TWorkbookSheet s;
    QString error;
    ASSERT_TRUE(s.Load(xlsx, error)) << error.toStdString();
    ExpectCases(s, "xlsx");
    // The cases fill one row, so row 2 lies past the end, and row 0 lies before the first. Both
    // must give an empty text instead of failing.
    EXPECT_EQ(s.Cell(2, 1), QString()) << "outside the sheet";
    EXPECT_EQ(s.Cell(0, 1), QString());

    const QString xls = ConvertWithLibreOffice(xlsx, QStringLiteral("xls"), QStringLiteral("xls"), dir.path());
    // An empty path means no conversion took place. The .xlsx checks above have already run by
    // now, so a failure there is still reported.
    if (xls.isEmpty())
        GTEST_SKIP() << "LibreOffice is absent: the .xls and CSV cross-checks are skipped";
    TWorkbookSheet b;
    ASSERT_TRUE(b.Load(xls, error)) << error.toStdString();
    ExpectCases(b, "xls");

    QTemporaryDir csvDir;
    const QString csv = ConvertWithLibreOffice(xlsx, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("csv"), csvDir.path());
    ASSERT_FALSE(csv.isEmpty());
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The first line holds the whole row of cases. One of them, "12,5", contains a comma itself,
    // so cutting at commas alone would shift the fields after it.
    const QStringList fields = CsvFields(QString::fromUtf8(f.readAll()).section(QLatin1Char('\n'), 0, 0));
    // LibreOffice is compared with what the reader gave for the .xlsx, not with the table, which
    // ties the two programs to each other.
    for (size_t i = 0; i < CellCases().size(); ++i)
        if (CellCases()[i].inCsv)
            EXPECT_EQ(fields.value(int(i)), s.Cell(1, int(i) + 1)) << "LibreOffice reads " << CellCases()[i].what << " otherwise";
}

TEST(WorkbookReader, NumbersAndDatesTakeTheirTexts)
{
    // Serials 59 and 61 stand on both sides of 60, the 29.02.1900 that spreadsheets count though
    // it did not exist; an error there moves later dates by a day. In 45000.75 the fraction is a
    // time of day, which the date text drops. 1e20 and -3 are no dates, so DateText falls back to
    // the number's text.
    const struct
    {
        double value;
        const char *number, *date;
    } cases[] = {
        {1, "1", "01.01.1900"},         {59, "59", "28.02.1900"},          {61, "61", "01.03.1900"},
        {45000.75, "45000.75", "15.03.2023"}, {1e20, "1e+20", "1e+20"}, {-3, "-3", "-3"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TWorkbookSheet::NumberText(c.value), QString::fromLatin1(c.number)) << c.value;
        EXPECT_EQ(TWorkbookSheet::DateText(c.value), QString::fromLatin1(c.date)) << c.value;
    }
    // With the flag set, days are counted from 1904, where serial 0 is itself the first day.
    EXPECT_EQ(TWorkbookSheet::DateText(0, true), QStringLiteral("01.01.1904"));
}

namespace {

// A zip archive of the given entries.
QByteArray Zip(const QList<std::pair<const char *, QByteArray>> &entries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // libzip does not copy these buffers and reads them only in zip_close, so they must live until
    // then. When the vector grows it moves the QByteArray objects, but their heap bytes stay put,
    // so pointers handed out earlier remain valid.
    std::vector<QByteArray> keep;
    for (const auto &[name, data] : entries) {
        keep.push_back(data);
        zip_source_t *src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        zip_file_add(z, name, src, ZIP_FL_OVERWRITE);
    }
    // The archive is written to disk here, so the file can be read back only after this call.
    zip_close(z);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Wraps sheet XML in the smallest workbook the reader accepts. The sheet's r:id "rId1" leads to
// the relationship with that Id, whose Target, taken relative to xl/, names the third entry.
QByteArray Book(const QByteArray &sheet)
{
    return Zip({{"xl/workbook.xml", "<workbook><sheets><sheet name=\"a\" r:id=\"rId1\" xmlns:r=\"r\"/></sheets></workbook>"},
                {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\" Type=\"x/worksheet\"/></Relationships>"},
                {"xl/worksheets/sheet1.xml", sheet}});
}

} // namespace

TEST(WorkbookReader, DamagedWorkbooksAreRefusedWholly)
{
    QTemporaryDir dir;
    QFile full(WriteCases(dir.path()));
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    // Half of a valid file serves as the truncated case: a zip keeps its directory at the end, so
    // the cut removes it.
    const QByteArray xlsx = full.readAll();
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty file", QByteArray()},
        {"not a workbook", QByteArray("Наименование;Код\n1;2\n")},
        {"truncated archive", xlsx.left(xlsx.size() / 2)},
        {"archive without a workbook", Zip({{"readme.txt", "x"}})},
        {"workbook without its sheet", Zip({{"xl/workbook.xml", "<workbook><sheets><sheet r:id=\"rId1\" xmlns:r=\"r\"/></sheets></workbook>"},
                                            {"xl/_rels/workbook.xml.rels", "<Relationships/>"}})},
        {"row beyond the sheet", Book("<worksheet><sheetData><row r=\"99999999\"><c r=\"A99999999\"><v>1</v></c></row></sheetData></worksheet>")},
        {"column beyond the sheet", Book("<worksheet><sheetData><row r=\"1\"><c r=\"ZZZZ1\"><v>1</v></c></row></sheetData></worksheet>")},
        {"broken sheet XML", Book("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></row>")},
        {"truncated compound file", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(100, '\0')},
    };
    for (const auto &c : cases) {
        TWorkbookSheet s;
        QString error;
        EXPECT_FALSE(s.LoadBytes(c.bytes, error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        // No rows may remain from a partial read. In the broken XML case the value 1 comes before
        // the mismatched tag, so a reader that kept cells as it went would fail here.
        EXPECT_EQ(s.RowCount(), 0) << c.what;
    }
    // A sheet of the minimal archive reads.
    TWorkbookSheet s;
    QString error;
    ASSERT_TRUE(s.LoadBytes(Book("<worksheet><sheetData><row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>ТК-1</t></is></c></row></sheetData></worksheet>"), error))
        << error.toStdString();
    // The same wrapper with sound sheet XML loads, so the refusals above come from the sheet's
    // content. Row 1 and cell A2 are absent, which shows that a cell is placed by its reference
    // and not by its order.
    EXPECT_EQ(s.Cell(2, 2), QStringLiteral("ТК-1"));
}
