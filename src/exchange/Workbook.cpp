/*
 * Keeps a one-sheet table as rows of cells and hands it to a format writer. The setters grow the
 * storage on demand through RowAt and CellAt, so rows may differ in length and fColCount holds the
 * widest extent reached. Column settings live apart from the cells and are merged in by CellStyle
 * and ColumnWidths. Save checks the limits of the format first, lets the writer fill a side file
 * and commits that file as its last step.
 */
#include "exchange/Workbook.h"
#include "exchange/ExchangeIO.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

// Row must not be negative, as the cast to size_t would turn -1 into a huge size; the public
// setters test it first. The reference holds until fRows grows again.
TWorkbook::TRow &TWorkbook::RowAt(int Row)
{
    if (size_t(Row) >= fRows.size())
        fRows.resize(size_t(Row) + 1);
    return fRows[size_t(Row)];
}

TWorkbook::TCell &TWorkbook::CellAt(int Col, int Row)
{
    TRow &r = RowAt(Row);
    if (size_t(Col) >= r.Cells.size())
        r.Cells.resize(size_t(Col) + 1);
    // SetEmpty comes through here too, so an emptied cell still widens the table that Save
    // measures against the format's limits.
    fColCount = std::max(fColCount, Col + 1);
    return r.Cells[size_t(Col)];
}

void TWorkbook::SetText(int Col, int Row, const QString &Text)
{
    if (Col < 0 || Row < 0)
        return;
    TCell &c = CellAt(Col, Row);
    c.Kind = TCell::Text;
    c.String = Text.size() > MaxCellChars ? Text.left(MaxCellChars) : Text;
    c.Value = 0;
}

void TWorkbook::SetNumber(int Col, int Row, double Value)
{
    if (Col < 0 || Row < 0)
        return;
    // QString::number gives "inf" or "nan" here, so the cell becomes a text and IsNumber answers
    // false for it.
    if (!std::isfinite(Value)) {
        SetText(Col, Row, QString::number(Value));
        return;
    }
    TCell &c = CellAt(Col, Row);
    c.Kind = TCell::Number;
    c.Value = Value;
    c.String.clear();
}

void TWorkbook::SetEmpty(int Col, int Row)
{
    if (Col < 0 || Row < 0)
        return;
    CellAt(Col, Row) = TCell();
}

// Creates the row when needed: styling row 9 of an empty book makes RowCount() 10.
void TWorkbook::SetRowBold(int Row, bool Bold)
{
    if (Row >= 0)
        RowAt(Row).Style.Bold = Bold;
}

void TWorkbook::SetRowItalic(int Row, bool Italic)
{
    if (Row >= 0)
        RowAt(Row).Style.Italic = Italic;
}

void TWorkbook::SetRowFontSize(int Row, int Points)
{
    // -3 becomes 0, the default size, and 500 becomes 409.
    if (Row >= 0)
        RowAt(Row).Style.FontSize = std::clamp(Points, 0, 409);
}

void TWorkbook::SetRowWrap(int Row, bool Wrap)
{
    if (Row >= 0)
        RowAt(Row).Style.Wrap = Wrap;
}

void TWorkbook::SetRowFill(int Row, QRgb Color)
{
    if (Row < 0)
        return;
    TWorkbookRowStyle &s = RowAt(Row).Style;
    // Drops the alpha byte, so 0xFFFF0000 is kept as 0xFF0000. Black is then 0, which is why
    // HasFill has to be a flag of its own.
    s.Fill = Color & 0xFFFFFF;
    s.HasFill = true;
}

void TWorkbook::ClearRowFill(int Row)
{
    // The range test replaces RowAt so that clearing never adds a row. Fill keeps its old colour,
    // which counts for nothing while HasFill is false.
    if (Row >= 0 && size_t(Row) < fRows.size())
        fRows[size_t(Row)].Style.HasFill = false;
}

TWorkbookRowStyle TWorkbook::RowStyle(int Row) const
{
    return Row >= 0 && size_t(Row) < fRows.size() ? fRows[size_t(Row)].Style : TWorkbookRowStyle();
}

void TWorkbook::SetColumnWidth(int Col, double Chars)
{
    if (Col < 0)
        return;
    // fWidths and fFit must grow together, because ColumnWidths indexes both with the same column.
    // Skipped columns get -1 and not 0, since 0 is a valid width.
    if (size_t(Col) >= fWidths.size()) {
        fWidths.resize(size_t(Col) + 1, -1);
        fFit.resize(size_t(Col) + 1, false);
    }
    fWidths[size_t(Col)] = std::clamp(Chars, 0.0, 255.0);
    fFit[size_t(Col)] = false;
}

void TWorkbook::FitColumn(int Col)
{
    if (Col < 0)
        return;
    if (size_t(Col) >= fWidths.size()) {
        fWidths.resize(size_t(Col) + 1, -1);
        fFit.resize(size_t(Col) + 1, false);
    }
    // A width set earlier stays stored but is passed over by ColumnWidths until SetColumnWidth
    // turns fitting off again.
    fFit[size_t(Col)] = true;
}

bool TWorkbook::IsNumber(int Col, int Row) const
{
    if (Col < 0 || Row < 0 || size_t(Row) >= fRows.size() || size_t(Col) >= fRows[size_t(Row)].Cells.size())
        return false;
    return fRows[size_t(Row)].Cells[size_t(Col)].Kind == TCell::Number;
}

QString TWorkbook::Text(int Col, int Row) const
{
    if (Col < 0 || Row < 0 || size_t(Row) >= fRows.size() || size_t(Col) >= fRows[size_t(Row)].Cells.size())
        return {};
    const TCell &c = fRows[size_t(Row)].Cells[size_t(Col)];
    // Fifteen significant digits hide binary rounding: a cell holding 0.1 + 0.2 reads back as
    // "0.3".
    return c.Kind == TCell::Number ? QString::number(c.Value, 'g', 15) : c.String;
}

double TWorkbook::Number(int Col, int Row) const
{
    return IsNumber(Col, Row) ? fRows[size_t(Row)].Cells[size_t(Col)].Value : 0;
}

// Characters of the longest text of the column, scaled by the rows' font size and weight, plus a
// margin; the default width when the column is empty.
double TWorkbook::EstimatedWidth(int Col) const
{
    double widest = 0;
    QByteArray number;
    for (const TRow &r : fRows) {
        if (size_t(Col) >= r.Cells.size())
            continue;
        const TCell &c = r.Cells[size_t(Col)];
        qsizetype chars = 0;
        if (c.Kind == TCell::Text) {
            // A wrapped cell is as wide as its longest line.
            if (r.Style.Wrap) {
                for (const QStringView line : QStringView(c.String).split(u'\n'))
                    chars = std::max(chars, line.size());
            } else {
                chars = c.String.size();
            }
        } else if (c.Kind == TCell::Number) {
            number.clear();
            AppendShortestNumber(number, c.Value);
            chars = number.size();
        }
        // Sizes are relative to 11 points: ten characters at 22 points in bold give 10 * 2 * 1.1 =
        // 22, returned as 23.5 with the margin.
        double w = double(chars) * (r.Style.FontSize > 0 ? r.Style.FontSize / 11.0 : 1.0);
        if (r.Style.Bold)
            w *= 1.1;
        widest = std::max(widest, w);
    }
    return widest > 0 ? std::min(255.0, widest + 1.5) : 8.43;
}

void TWorkbook::SetColumnLeft(int Col, bool Left)
{
    if (Col < 0)
        return;
    // fLeft has its own length, not tied to fWidths; ColumnLeft answers false for columns past its
    // end.
    if (size_t(Col) >= fLeft.size())
        fLeft.resize(size_t(Col) + 1, false);
    fLeft[size_t(Col)] = Left;
}

TWorkbookRowStyle TWorkbook::CellStyle(int Col, int Row) const
{
    TWorkbookRowStyle s = RowStyle(Row);
    s.Left = s.Left || ColumnLeft(Col);
    return s;
}

std::vector<double> TWorkbook::ColumnWidths() const
{
    // The list ends at the last column that was given a width or fitting, so it can be shorter
    // than ColCount().
    std::vector<double> w(fWidths.size(), -1);
    for (size_t c = 0; c < fWidths.size(); ++c)
        w[c] = fFit[c] ? EstimatedWidth(int(c)) : fWidths[c];
    return w;
}

TWorkbookFormat TWorkbook::FormatOfName(QString &FileName)
{
    // ".xlsx" has to be tested first, since such a name also contains ".xls". A name like "report"
    // is changed in the caller's string to "report.xls".
    if (FileName.contains(QLatin1String(".xlsx")))
        return TWorkbookFormat::Xlsx2007;
    if (!FileName.contains(QLatin1String(".xls")))
        FileName += QLatin1String(".xls");
    return TWorkbookFormat::Xls97;
}

bool TWorkbook::Save(const QString &FileName, TWorkbookFormat Format)
{
    fError.clear();
    const QString shown = QDir::toNativeSeparators(FileName);
    const bool xls = Format == TWorkbookFormat::Xls97;
    const int maxRows = xls ? MaxXlsRows : MaxXlsxRows, maxCols = xls ? MaxXlsCols : MaxXlsxCols;
    // Checked before a side file is reserved, so a table that is too large costs no disk work.
    // With 65537 rows .xls is refused, and the message then suggests .xlsx.
    if (RowCount() > maxRows || ColCount() > maxCols) {
        fError = QStringLiteral("Не удалось записать файл «%1»: формат %2 вмещает не более %3 строк и %4 столбцов, "
                                "в таблице %5 строк и %6 столбцов.%7")
                     .arg(shown, xls ? QStringLiteral("MS Excel 97 (.xls)") : QStringLiteral("MS Excel 2007 (.xlsx)"))
                     .arg(maxRows).arg(maxCols).arg(RowCount()).arg(ColCount())
                     .arg(xls ? QStringLiteral(" Сохраните таблицу в формате .xlsx.") : QString());
        return false;
    }
    if (QFileInfo(FileName).isDir()) {
        fError = QStringLiteral("Не удалось записать файл «%1»: под этим именем уже есть папка.").arg(shown);
        return false;
    }
    TSideFiles files;
    const QString side = files.Reserve(FileName);
    QString error;
    // The writer sees only the side name; its own error text goes to the log while the user gets
    // the general message.
    const bool written = xls ? WriteXlsWorkbook(*this, side, error) : WriteXlsxWorkbook(*this, side, error);
    if (!written) {
        qCWarning(lcExchange) << "workbook" << FileName << "not written:" << error;
        fError = QStringLiteral("Не удалось записать файл «%1».").arg(shown);
        return false;
    }
    // The target is replaced here, after the writer has reported success.
    if (!files.Commit()) {
        fError = files.ErrorText();
        return false;
    }
    return true;
}
