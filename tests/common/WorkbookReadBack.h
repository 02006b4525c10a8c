/*
 * Turns the first sheet of a workbook into values a test can compare, by three separate routes.
 * The Python route starts an interpreter, takes the cells back as JSON and keeps font, fill and
 * alignment; the FreeXL route fills a map of bare values under the same zero-based (row, column)
 * keys, and the LibreOffice route gives CSV lines. A missing Python module and an unreadable
 * workbook both end as nullopt in ReadBackWorkbook, so HasSystemPythonModule is the way to tell
 * them apart beforehand. No state is kept between calls.
 */
#pragma once
// Written workbooks read back by independent readers: openpyxl (.xlsx) and xlrd (.xls) through
// the system's Python, FreeXL (.xls) in process, LibreOffice headless to CSV when it is present.
#include "ExternalTool.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QPair>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>
#include <freexl.h>
#include <optional>

// One cell in the form shared by both Python readers. The defaults describe a cell without
// formatting, and numbers are held as double whatever the file stored.
struct TReadCell
{
    // An invalid value also stands for an .xls cell that is neither text nor number, such as a
    // date or a boolean, since the script passes on only those two kinds.
    QVariant Value;   // QString or double; invalid for an empty styled cell
    bool Bold = false;
    QString Fill;     // "RRGGBB" of a solid fill, else empty
    double Size = 0;  // points
    bool Italic = false;
    bool Left = false; // aligned left
    bool Wrap = false;
};
using TReadSheet = QMap<QPair<int, int>, TReadCell>; // (row, col)

// Imports the module in a fresh interpreter and judges by the exit code, so a module that is
// installed but fails to import counts as absent.
inline bool HasSystemPythonModule(const char *Module)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        return false;
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                       {QStringLiteral("-c"), QStringLiteral("import %1").arg(QLatin1String(Module))});
    return r && r->ExitCode == 0;
}

// Every cell with a value or a fill of the first sheet; empty with Error set on a reader failure.
inline std::optional<TReadSheet> ReadBackWorkbook(const QString &Path, QString *Error = nullptr)
{
    // The file suffix picks the reader. openpyxl counts rows and columns from 1, hence the -1,
    // while xlrd counts from 0. Colours are cut to their last six digits, so "FFFF0000" becomes
    // "FF0000", and xlrd's font heights are twentieths of a point, so 220 gives 11. The order of
    // the nine items in each row is a contract with the C++ loop below.
    static const char *script = R"PY(
import sys, json
p = sys.argv[1]
out = []
if p.endswith('.xlsx'):
    import openpyxl
    ws = openpyxl.load_workbook(p).worksheets[0]
    for row in ws.iter_rows():
        for c in row:
            solid = c.fill is not None and c.fill.fill_type == 'solid'
            if c.value is None and not solid:
                continue
            fill = str(c.fill.fgColor.rgb)[-6:].upper() if solid else ''
            v = c.value
            if isinstance(v, int):
                v = float(v)
            out.append([c.row - 1, c.column - 1, v, bool(c.font.b), fill, float(c.font.sz or 0), bool(c.font.i),
                        c.alignment.horizontal == 'left', bool(c.alignment.wrap_text)])
else:
    import xlrd
    wb = xlrd.open_workbook(p, formatting_info=True)
    ws = wb.sheet_by_index(0)
    for r in range(ws.nrows):
        for c in range(ws.ncols):
            cell = ws.cell(r, c)
            xf = wb.xf_list[cell.xf_index]
            font = wb.font_list[xf.font_index]
            fill = ''
            if xf.background.fill_pattern == 1:
                rgb = wb.colour_map.get(xf.background.pattern_colour_index)
                if rgb:
                    fill = '%02X%02X%02X' % rgb
            if cell.ctype == 0 and not fill:
                continue
            v = cell.value if cell.ctype in (1, 2) else None
            out.append([r, c, v, bool(font.bold), fill, font.height / 20.0, bool(font.italic),
                        xf.alignment.hor_align == 1, bool(xf.alignment.text_wrapped)])
print(json.dumps(out))
)PY";
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), Path});
    // A false result means the process gave no outcome; a non-zero exit code means the script
    // raised, and its stderr becomes the error text.
    if (!r || r->ExitCode != 0) {
        if (Error)
            *Error = r ? r->Err : QStringLiteral("python3 did not start");
        return std::nullopt;
    }
    TReadSheet sheet;
    for (const QJsonValue &v : QJsonDocument::fromJson(r->Out.toUtf8()).array()) {
        const QJsonArray a = v.toArray();
        TReadCell c;
        // JSON null, sent for a cell that has only a fill, matches neither test and leaves the
        // variant invalid.
        c.Value = a[2].isDouble() ? QVariant(a[2].toDouble()) : a[2].isString() ? QVariant(a[2].toString()) : QVariant();
        c.Bold = a[3].toBool();
        c.Fill = a[4].toString();
        c.Size = a[5].toDouble();
        c.Italic = a[6].toBool();
        c.Left = a[7].toBool();
        c.Wrap = a[8].toBool();
        sheet.insert({a[0].toInt(), a[1].toInt()}, c);
    }
    return sheet;
}

// Values of the first sheet through FreeXL; empty when it refuses the file.
inline std::optional<QMap<QPair<int, int>, QVariant>> ReadXlsByFreeXL(const QString &Path)
{
    const void *handle = nullptr;
    if (freexl_open(QFile::encodeName(Path).constData(), &handle) != FREEXL_OK)
        return std::nullopt;
    QMap<QPair<int, int>, QVariant> cells;
    unsigned int rows = 0;
    unsigned short cols = 0;
    // The sheet must be selected before its dimensions are asked for, as FreeXL answers for the
    // active sheet; the && keeps that order and skips the second call if the first fails.
    bool ok = freexl_select_active_worksheet(handle, 0) == FREEXL_OK
              && freexl_worksheet_dimensions(handle, &rows, &cols) == FREEXL_OK;
    for (unsigned int r = 0; ok && r < rows; ++r)
        for (unsigned short c = 0; ok && c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) {
                // One unreadable cell rejects the whole sheet: ok ends both loops, and the partial
                // map is dropped after the handle is closed.
                ok = false;
                break;
            }
            // Integers are widened to double so that 5 compares equal to the 5.0 of the Python
            // route. Cells of other types, empty ones included, get no entry.
            if (v.type == FREEXL_CELL_DOUBLE)
                cells.insert({int(r), int(c)}, v.value.double_value);
            else if (v.type == FREEXL_CELL_INT)
                cells.insert({int(r), int(c)}, double(v.value.int_value));
            else if (v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_TEXT)
                cells.insert({int(r), int(c)}, QString::fromUtf8(v.value.text_value));
        }
    // Closed on success and failure alike. The texts are already copied into QStrings, so nothing
    // in the map points into the handle.
    freexl_close(handle);
    if (!ok)
        return std::nullopt;
    return cells;
}

// The first sheet as CSV lines through LibreOffice headless; empty when LibreOffice is absent.
inline std::optional<QStringList> ConvertByLibreOffice(const QString &Path)
{
    QString exe;
    for (const char *name : {"soffice", "libreoffice"})
        if (exe.isEmpty())
            exe = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (exe.isEmpty())
        return std::nullopt;
    // A profile directory of its own keeps the conversion apart from the user's settings and from
    // a LibreOffice already running.
    QTemporaryDir out, profile;
    // The profile as a proper URL: LibreOffice stops at start on spaces and letters left raw.
    const auto r = RunExternalToolFull(exe, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(QUrl::FullyEncoded),
                                             QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                             QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                                             QStringLiteral("--outdir"), out.path(), Path});
    if (!r)
        return std::nullopt;
    // The output takes the input's name without its last suffix: "a.b.xlsx" gives "a.b.csv".
    QFile f(QDir(out.path()).filePath(QFileInfo(Path).completeBaseName() + QStringLiteral(".csv")));
    // An empty list, unlike nullopt, says that LibreOffice was run but left no readable CSV.
    if (!f.open(QIODevice::ReadOnly))
        return QStringList();
    // Wholly empty lines are dropped, so an index in the list need not equal the sheet's row.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
