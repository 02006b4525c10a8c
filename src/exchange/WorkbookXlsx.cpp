// The XML workbook (.xlsx) through libxlsxwriter, rows written in order (constant memory).
#include "exchange/Workbook.h"

#include <QFile>
#include <map>
#include <tuple>
#include <xlsxwriter.h>

namespace {

// One format per distinct row style, made on first use.
class TXlsxFormats
{
public:
    // The caller keeps ownership of Book. The formats made here belong to that workbook and are
    // freed with it, so this object must not be used after workbook_close.
    explicit TXlsxFormats(lxw_workbook *Book) : fBook(Book) {}
    // Gives null for the default style, which the library's write calls take as "no format". Any
    // other style is looked up first, because workbook_add_format adds a new format on each call.
    lxw_format *Of(const TWorkbookRowStyle &S)
    {
        if (S == TWorkbookRowStyle())
            return nullptr;
        // The fill colour enters the key only when a fill is set, so two unfilled styles with
        // different leftover Fill values share one format.
        const auto key = std::make_tuple(S.Bold, S.Italic, S.FontSize, S.Wrap, S.HasFill, S.HasFill ? S.Fill : 0u, S.Left);
        auto it = fFormats.find(key);
        if (it != fFormats.end())
            return it->second;
        lxw_format *f = workbook_add_format(fBook);
        if (S.Bold)
            format_set_bold(f);
        if (S.Italic)
            format_set_italic(f);
        if (S.FontSize > 0)
            format_set_font_size(f, S.FontSize);
        if (S.Wrap)
            format_set_text_wrap(f);
        if (S.HasFill) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            // Only the low 24 bits go to the library as RGB: 0xFF336699 becomes 0x336699.
            format_set_bg_color(f, S.Fill & 0xFFFFFF);
        }
        if (S.Left)
            format_set_align(f, LXW_ALIGN_LEFT);
        fFormats.emplace(key, f);
        return f;
    }

private:
    lxw_workbook *fBook;
    std::map<std::tuple<bool, bool, int, bool, bool, unsigned, bool>, lxw_format *> fFormats;
};

} // namespace

bool WriteXlsxWorkbook(const TWorkbook &Book, const QString &FileName, QString &Error)
{
    const QByteArray path = QFile::encodeName(FileName);
    lxw_workbook_options options{};
    // In this mode a row is flushed once a later one is started, so the loops below must go down
    // the rows in ascending order and never return to an earlier one.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(path.constData(), &options);
    if (!wb) {
        Error = QStringLiteral("workbook_new_opt failed");
        return false;
    }
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    TXlsxFormats formats(wb);
    // LXW_NO_ERROR is zero, so each loop below runs on "!err" and the first failure stops all
    // further writing.
    lxw_error err = ws ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;

    const std::vector<double> widths = Book.ColumnWidths();
    for (size_t c = 0; c < widths.size() && !err; ++c)
        if (widths[c] >= 0)
            err = worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);

    const int cols = Book.ColCount();
    QByteArray utf8;
    const auto &rows = Book.Rows();
    for (size_t r = 0; r < rows.size() && !err; ++r) {
        const TWorkbook::TRow &row = rows[r];
        const bool styled = formats.Of(row.Style) != nullptr;
        // The height grows with the font: size 22 gives twice the default height, size 11 exactly
        // the default.
        if (row.Style.FontSize > 0)
            err = worksheet_set_row(ws, lxw_row_t(r), LXW_DEF_ROW_HEIGHT * row.Style.FontSize / 11.0, nullptr);
        // A styled row carries its style over the table's columns, empty cells included.
        const int last = styled ? cols : int(row.Cells.size());
        for (int c = 0; c < last && !err; ++c) {
            lxw_format *f = formats.Of(Book.CellStyle(c, int(r)));
            const TWorkbook::TCell *cell = size_t(c) < row.Cells.size() ? &row.Cells[size_t(c)] : nullptr;
            const auto kind = cell ? cell->Kind : TWorkbook::TCell::Empty;
            if (kind == TWorkbook::TCell::Number) {
                err = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), cell->Value, f);
            } else if (kind == TWorkbook::TCell::Text && !cell->String.isEmpty()) {
                // The buffer is declared outside the loops so the bytes behind constData() stay
                // alive during the call.
                utf8 = cell->String.toUtf8();
                err = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), utf8.constData(), f);
            } else if (f) {
                // Reached by empty cells, empty texts and columns past the row's own cells;
                // without a format nothing is written for them.
                err = worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c), f);
            }
        }
    }
    // Closing writes the file and frees the workbook, so it runs after a failed write too. The
    // earlier error, being the cause, takes precedence over the one from closing.
    const lxw_error closed = workbook_close(wb);
    if (!err)
        err = closed;
    if (err) {
        Error = QString::fromUtf8(lxw_strerror(err));
        return false;
    }
    return true;
}
