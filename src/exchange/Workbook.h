#pragma once
// One-sheet spreadsheet workbook built in memory and written as an XML workbook (.xlsx, through
// libxlsxwriter) or as a binary workbook of 97 (.xls, BIFF8 in a compound file, our own writer).
// Cells are texts or numbers; rows carry a style (bold, italic, font size, wrapping, fill colour); column
// widths are set or fitted to the texts. A file is written to a side name and renamed over the
// target only when complete, so a failure leaves no partial workbook.
#include <QRgb>
#include <QString>
#include <vector>

enum class TWorkbookFormat { Xls97, Xlsx2007 };

struct TWorkbookRowStyle
{
    bool Bold = false;
    bool Italic = false;
    int FontSize = 0;    // points; 0: the default (11 in .xlsx, 10 in .xls)
    bool Wrap = false;
    QRgb Fill = 0;       // fill colour when HasFill
    bool HasFill = false;
    bool Left = false;   // left-aligned (a cell of a left-aligned column)
    bool operator==(const TWorkbookRowStyle &) const = default;
};

class TWorkbook
{
public:
    // Limits of the formats; a cell beyond them makes Save fail with a message.
    static constexpr int MaxXlsRows = 65536, MaxXlsCols = 256;
    static constexpr int MaxXlsxRows = 1048576, MaxXlsxCols = 16384;
    static constexpr int MaxCellChars = 32767; // longer texts are cut

    // Cells by column and row from 0. Negative positions are ignored.
    void SetText(int Col, int Row, const QString &Text);
    void SetNumber(int Col, int Row, double Value); // a non-finite value is written as text
    void SetEmpty(int Col, int Row);
    // Row styles apply to the row's cells; later calls merge their flags in.
    void SetRowBold(int Row, bool Bold);
    void SetRowItalic(int Row, bool Italic);
    void SetRowFontSize(int Row, int Points);
    void SetRowWrap(int Row, bool Wrap);
    void SetRowFill(int Row, QRgb Color);
    void ClearRowFill(int Row);
    TWorkbookRowStyle RowStyle(int Row) const;
    // Column width in characters; FitColumn estimates it from the longest text of the column.
    void SetColumnWidth(int Col, double Chars);
    void FitColumn(int Col);
    // Cells of a left-aligned column are aligned left whatever they hold.
    void SetColumnLeft(int Col, bool Left = true);
    bool ColumnLeft(int Col) const { return Col >= 0 && size_t(Col) < fLeft.size() && fLeft[size_t(Col)]; }
    // The style a cell is written with: its row's, aligned left in a left-aligned column.
    TWorkbookRowStyle CellStyle(int Col, int Row) const;

    int RowCount() const { return int(fRows.size()); }
    int ColCount() const { return fColCount; }
    // Reading back (tests, callers that inspect what they built).
    bool IsNumber(int Col, int Row) const;
    QString Text(int Col, int Row) const;
    double Number(int Col, int Row) const;

    // The format a file name asks for: ".xlsx" anywhere (case-sensitive) gives 2007, else 97;
    // a name holding neither ".xlsx" nor ".xls" gets ".xls" appended.
    static TWorkbookFormat FormatOfName(QString &FileName);

    // Writes the workbook; false with a Russian ErrorText ("Не удалось записать файл ...") when
    // it cannot be written, the target then untouched and no side file left.
    bool Save(const QString &FileName, TWorkbookFormat Format);
    QString ErrorText() const { return fError; }

    // Cell storage, shared with the format writers.
    struct TCell
    {
        enum Kind : unsigned char { Empty, Text, Number } Kind = Empty;
        double Value = 0;
        QString String;
    };
    struct TRow
    {
        std::vector<TCell> Cells;
        TWorkbookRowStyle Style;
    };
    const std::vector<TRow> &Rows() const { return fRows; }
    // Width of every column that has one, -1 elsewhere; fitted columns are estimated here.
    std::vector<double> ColumnWidths() const;

private:
    TCell &CellAt(int Col, int Row);
    TRow &RowAt(int Row);
    double EstimatedWidth(int Col) const;

    std::vector<TRow> fRows;
    std::vector<double> fWidths;  // -1: default
    std::vector<bool> fFit;
    std::vector<bool> fLeft;
    int fColCount = 0;
    QString fError;
};

// The writers behind Save: false with a library or system text in Error (logged, not shown).
bool WriteXlsxWorkbook(const TWorkbook &Book, const QString &FileName, QString &Error);
bool WriteXlsWorkbook(const TWorkbook &Book, const QString &FileName, QString &Error);
