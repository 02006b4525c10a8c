/*
 * Loads one worksheet of an .xls or .xlsx file as a sparse grid of display texts. Load and
 * LoadBytes tell the format from the leading bytes, not from the file name, and pass the data to
 * ReadXls or ReadXlsx. Both turn each cell into text, with NumberText and DateText giving the
 * common number and date forms, and store it through Put, which enforces the size limits. Cells
 * are stored while reading goes on, so a failed load ends with Clear and leaves no partial sheet.
 * Error is written on failure only.
 */
#include "exchange/WorkbookReader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <cmath>
#include <freexl.h>
#include <memory>
#include <vector>
#include <zip.h>

namespace {

// Applied while the XML texts are being gathered and once more in Put, which covers the .xls texts
// as well.
constexpr int MaxCellChars = 32767;

// Any zip archive passes this test; one that is no workbook fails later in ReadXlsx, when the
// workbook part is not found.
bool IsXlsx(const QByteArray &head) { return head.startsWith("PK\x03\x04"); }
bool IsXls(const QByteArray &head) { return head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"); }

// ---------------------------------------------------------------------------------------------
// .xls through FreeXL.

bool ReadXls(const QString &fileName, TWorkbookSheet &sheet, QString &error)
{
    // FreeXL keeps the selected sheet as state of the handle, so the sheet must be selected before
    // its dimensions and cells are asked for.
    const void *handle = nullptr;
    const int opened = freexl_open(QFile::encodeName(fileName).constData(), &handle);
    // Set up before the result is tested, so that a handle left by a failed open is closed too, as
    // on every later return.
    const std::unique_ptr<const void, int (*)(const void *)> guard(handle, [](const void *h) { return h ? freexl_close(h) : 0; });
    if (opened != FREEXL_OK || !handle) {
        error = QStringLiteral("FreeXL: open failed, code %1").arg(opened);
        return false;
    }
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
        error = QStringLiteral("FreeXL: no worksheet");
        return false;
    }
    // Takes the first worksheet, whereas ReadXlsx follows the active tab.
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK) {
        error = QStringLiteral("FreeXL: the first worksheet cannot be selected");
        return false;
    }
    unsigned int rows = 0;
    unsigned short cols = 0;
    // 65536 rows by 256 columns is the largest .xls sheet; larger figures mean a damaged file and
    // would make the loops below run for very long.
    if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK || rows > 65536 || cols > 256) {
        error = QStringLiteral("FreeXL: bad worksheet dimensions");
        return false;
    }
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) {
                error = QStringLiteral("FreeXL: cell %1,%2 unreadable").arg(r).arg(c);
                return false;
            }
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT:
                text = QString::number(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = TWorkbookSheet::NumberText(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                text = QString::fromUtf8(v.value.text_value);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME: {
                // FreeXL gives dates as text with the year first. The first ten characters drop a
                // time of day: "2024-03-05 14:30:00" becomes "05.03.2024". Text that does not
                // parse as a date is kept unchanged.
                const QDate d = QDate::fromString(QString::fromLatin1(v.value.text_value).left(10), QStringLiteral("yyyy-MM-dd"));
                text = d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString::fromLatin1(v.value.text_value);
                break;
            }
            case FREEXL_CELL_TIME:
                text = QString::fromLatin1(v.value.text_value);
                break;
            default:
                break;
            }
            // Empty cells are not stored, so they neither use up the cell limit nor extend the
            // sheet.
            if (!text.isEmpty() && !sheet.Put(int(r), c, text)) {
                error = QStringLiteral("worksheet too large");
                return false;
            }
        }
    return true;
}

// ---------------------------------------------------------------------------------------------
// .xlsx through libzip and QXmlStreamReader.

class TZipArchive
{
public:
    // libzip reads straight from the buffer and does not copy it, so fData keeps the bytes alive
    // as long as the archive is open. The 0 passed for freeing leaves the buffer to the
    // QByteArray.
    explicit TZipArchive(const QByteArray &data) : fData(data)
    {
        zip_error_t err;
        zip_error_init(&err);
        zip_source_t *src = zip_source_buffer_create(fData.constData(), zip_uint64_t(fData.size()), 0, &err);
        if (src) {
            // On success the archive owns the source; on failure it still belongs to the caller
            // and has to be freed here.
            fZip = zip_open_from_source(src, ZIP_RDONLY, &err);
            if (!fZip)
                zip_source_free(src);
        }
        zip_error_fini(&err);
    }
    ~TZipArchive()
    {
        // Closes without writing anything back, which fits an archive opened read-only.
        if (fZip)
            zip_discard(fZip);
    }
    bool IsOpen() const { return fZip; }
    bool Has(const QString &name) const { return fZip && zip_name_locate(fZip, name.toUtf8().constData(), 0) >= 0; }
    // An entry's bytes; false when it is missing, larger than the bound or unreadable.
    bool Read(const QString &name, QByteArray &out, QString &error) const
    {
        // The archive must be open: unlike Has, this does not test fZip. ReadXlsx checks IsOpen
        // first.
        const zip_int64_t index = zip_name_locate(fZip, name.toUtf8().constData(), 0);
        if (index < 0) {
            error = QStringLiteral("no entry %1").arg(name);
            return false;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        // The unpacked size is checked before the buffer is allocated, because a small archive can
        // declare a huge entry.
        if (zip_stat_index(fZip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)
            || st.size > zip_uint64_t(TWorkbookSheet::MaxEntryBytes)) {
            error = QStringLiteral("entry %1 too large or unreadable").arg(name);
            return false;
        }
        zip_file_t *f = zip_fopen_index(fZip, zip_uint64_t(index), 0);
        if (!f) {
            error = QStringLiteral("entry %1 cannot be opened").arg(name);
            return false;
        }
        out.resize(qsizetype(st.size));
        const zip_int64_t got = st.size ? zip_fread(f, out.data(), st.size) : 0;
        zip_fclose(f);
        // A short read or the -1 of a failed one both differ from the declared size, so out is
        // accepted only when filled completely.
        if (got != zip_int64_t(st.size)) {
            error = QStringLiteral("entry %1 truncated").arg(name);
            return false;
        }
        return true;
    }

private:
    QByteArray fData;
    zip_t *fZip = nullptr;
};

// Targets of a relationship part by id, and the target of the first relationship of each type.
struct TRels
{
    // Targets are stored already joined to the base folder, ready to be used as entry names.
    QHash<QString, QString> byId;
    QHash<QString, QString> byType; // the type's last path segment
};

// Resolves a relationship target to an entry name, which has no leading slash. With base "xl",
// "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", "../docProps/app.xml" gives
// "docProps/app.xml" and "/xl/styles.xml" gives "xl/styles.xml". A ".." above the root is ignored.
QString JoinPath(const QString &base, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList parts = base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &p : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

TRels ReadRels(const QByteArray &xml, const QString &baseDir)
{
    TRels rels;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("Relationship")) {
            const QString target = JoinPath(baseDir, r.attributes().value(QLatin1String("Target")).toString());
            rels.byId.insert(r.attributes().value(QLatin1String("Id")).toString(), target);
            // Keeping just the last segment lets a type ending in "/relationships/styles" be
            // looked up as "styles", whatever namespace stands before it.
            const QString type = r.attributes().value(QLatin1String("Type")).toString().section(QLatin1Char('/'), -1);
            if (!rels.byType.contains(type))
                rels.byType.insert(type, target);
        }
    }
    return rels;
}

// The text of an <si> or <is> element: its <t> texts and those of its runs, without phonetic runs.
QString RichText(QXmlStreamReader &r)
{
    // The reader must stand on the opening element and is left on the matching closing one, so the
    // caller's loop goes on with the next sibling. Two runs "Ab" and "cd" give "Abcd".
    QString text;
    // Copied into a string because name() changes with each readNext().
    const QString closing = r.name().toString();
    // A text inside a phonetic run is a reading aid for the main text and would otherwise be
    // appended to it.
    int phonetic = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (r.name() == QLatin1String("t") && phonetic == 0) {
                text += r.readElementText();
                if (text.size() > MaxCellChars)
                    text.truncate(MaxCellChars);
            }
        } else if (r.isEndElement()) {
            if (r.name() == QLatin1String("rPh"))
                --phonetic;
            else if (r.name() == closing)
                break;
        }
    }
    return text;
}

// Decides by a day or year letter left after literals are removed. "dd.mm.yyyy" is a date; "h:mm"
// is not, and "m" alone is not taken as proof because it also means minutes. Quoted text,
// bracketed sections and characters after a backslash, underscore or asterisk are dropped, or the
// "d" in "[Red]0.00" would make that a date.
bool IsDateFormatCode(QString code)
{
    QString plain;
    bool quoted = false, bracket = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (ch == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*'))
            ++i;
        else if (ch == QLatin1Char('['))
            bracket = true;
        else if (ch == QLatin1Char(']'))
            bracket = false;
        else if (!bracket)
            plain += ch.toLower();
    }
    return plain.contains(QLatin1Char('d')) || plain.contains(QLatin1Char('y'));
}

// Follows the package from part to part: root relationships, workbook, workbook relationships,
// shared strings and styles, then the sheet. The strings and styles must be complete before the
// sheet is read, because its cells refer to them by index.
bool ReadXlsx(const QByteArray &data, TWorkbookSheet &sheet, QString &error)
{
    const TZipArchive zip(data);
    if (!zip.IsOpen()) {
        error = QStringLiteral("not a zip archive");
        return false;
    }
    QByteArray xml;
    // The usual place, kept when the package has no root relationships or they name no main
    // document.
    QString workbook = QStringLiteral("xl/workbook.xml");
    if (zip.Has(QStringLiteral("_rels/.rels"))) {
        if (!zip.Read(QStringLiteral("_rels/.rels"), xml, error))
            return false;
        const TRels root = ReadRels(xml, QString());
        workbook = root.byType.value(QStringLiteral("officeDocument"), workbook);
    }
    if (!zip.Read(workbook, xml, error))
        return false;
    // "xl/workbook.xml" gives "xl"; a workbook at the root gives an empty folder, which the name
    // of the relationship part below allows for.
    const QString baseDir = workbook.section(QLatin1Char('/'), 0, -2);
    // The workbook: date system, active tab, sheet relationship ids in order.
    bool date1904 = false;
    // Counts sheets by position in the workbook, so sheetIds has to keep the order of the file. It
    // stays 0 when no view names a tab.
    int activeTab = 0;
    QStringList sheetIds;
    {
        QXmlStreamReader r(xml);
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement())
                continue;
            const auto a = r.attributes();
            if (r.name() == QLatin1String("workbookPr")) {
                const auto v = a.value(QLatin1String("date1904"));
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (r.name() == QLatin1String("workbookView") && a.hasAttribute(QLatin1String("activeTab"))) {
                activeTab = a.value(QLatin1String("activeTab")).toInt();
            } else if (r.name() == QLatin1String("sheet")) {
                // The prefix is compared as well, so that only the relationship id is taken from
                // among the sheet's attributes.
                for (const QXmlStreamAttribute &at : a)
                    if (at.name() == QLatin1String("id") && at.prefix() == QLatin1String("r"))
                        sheetIds << at.value().toString();
            }
        }
        if (r.hasError()) {
            error = QStringLiteral("workbook part: %1").arg(r.errorString());
            return false;
        }
    }
    if (sheetIds.isEmpty()) {
        error = QStringLiteral("no sheet");
        return false;
    }
    // For "xl/workbook.xml" this makes "xl/_rels/workbook.xml.rels".
    const QString relsName = (baseDir.isEmpty() ? QString() : baseDir + QLatin1Char('/')) + QStringLiteral("_rels/")
        + workbook.section(QLatin1Char('/'), -1) + QStringLiteral(".rels");
    if (!zip.Read(relsName, xml, error))
        return false;
    const TRels rels = ReadRels(xml, baseDir);
    // The tab is forced into the list: with three sheets, 7 selects the last one and a negative
    // number the first.
    const QString sheetName = rels.byId.value(sheetIds.value(qBound(0, activeTab, int(sheetIds.size()) - 1)));
    if (sheetName.isEmpty() || !zip.Has(sheetName)) {
        error = QStringLiteral("the active sheet is missing");
        return false;
    }
    // Shared strings.
    std::vector<QString> strings;
    // A workbook may come without this part; the list then stays empty and cells that point into
    // it read as empty.
    if (const QString name = rels.byType.value(QStringLiteral("sharedStrings")); !name.isEmpty() && zip.Has(name)) {
        if (!zip.Read(name, xml, error))
            return false;
        QXmlStreamReader r(xml);
        qint64 chars = 0;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("si")) {
                // Empty strings are pushed too, because a cell refers to a string by its position
                // in this list.
                strings.push_back(RichText(r));
                chars += strings.back().size();
                // The entries are counted besides the characters, since empty strings would never
                // reach the character limit.
                if (chars > TWorkbookSheet::MaxTextChars || qint64(strings.size()) > TWorkbookSheet::MaxCells) {
                    error = QStringLiteral("shared strings too large");
                    return false;
                }
            }
        }
        if (r.hasError()) {
            error = QStringLiteral("shared strings: %1").arg(r.errorString());
            return false;
        }
    }
    // Styles: which cell formats are dates.
    std::vector<bool> dateStyle;
    if (const QString name = rels.byType.value(QStringLiteral("styles")); !name.isEmpty() && zip.Has(name)) {
        if (!zip.Read(name, xml, error))
            return false;
        // Filled before the cell formats are met, as number formats come first in the styles part.
        QHash<int, bool> customDate;
        QXmlStreamReader r(xml);
        // Format records also occur in the list of named styles; a cell's style index counts those
        // inside cellXfs alone, so the others must not be added.
        bool inXfs = false;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement()) {
                const auto a = r.attributes();
                if (r.name() == QLatin1String("numFmt"))
                    customDate.insert(a.value(QLatin1String("numFmtId")).toInt(), IsDateFormatCode(a.value(QLatin1String("formatCode")).toString()));
                else if (r.name() == QLatin1String("cellXfs"))
                    inXfs = true;
                else if (inXfs && r.name() == QLatin1String("xf") && dateStyle.size() < 65536) {
                    const int id = a.value(QLatin1String("numFmtId")).toInt();
                    // A format code defined in the file decides over the built-in id ranges.
                    dateStyle.push_back(customDate.contains(id) ? customDate.value(id) : ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)));
                }
            } else if (r.isEndElement() && r.name() == QLatin1String("cellXfs")) {
                inXfs = false;
            }
        }
    }
    // The sheet.
    if (!zip.Read(sheetName, xml, error))
        return false;
    QXmlStreamReader r(xml);
    // Zero-based position of the last cell seen, from which elements without a reference are
    // placed.
    int row = -1, col = -1;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == QLatin1String("row")) {
            const int n = r.attributes().value(QLatin1String("r")).toInt();
            // Row number 5 gives index 4; a row without a number follows the previous one.
            // Resetting col to -1 puts an unreferenced first cell in column 0.
            row = n > 0 ? n - 1 : row + 1;
            col = -1;
            continue;
        }
        if (r.name() != QLatin1String("c"))
            continue;
        const auto a = r.attributes();
        // The reference "AB12": letters give the column, digits the row.
        const QStringView ref = a.value(QLatin1String("r"));
        if (!ref.isEmpty()) {
            // Letters are base-26 digits from A = 1: "AB12" gives 1 * 26 + 2 = 28, so column index
            // 27, and row index 11. Both loops stop once past the sheet limit, which prevents
            // overflow and still leaves a position that the bounds check below rejects.
            int c = 0, rr = 0, i = 0;
            for (; i < ref.size() && ref[i].isLetter() && c <= TWorkbookSheet::MaxCols; ++i)
                c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
            for (; i < ref.size() && ref[i].isDigit() && rr <= TWorkbookSheet::MaxRows; ++i)
                rr = rr * 10 + ref[i].digitValue();
            col = c - 1;
            // A reference without digits keeps the row of the enclosing element.
            if (rr > 0)
                row = rr - 1;
        } else {
            ++col;
        }
        if (row < 0)
            row = 0;
        const QString type = a.value(QLatin1String("t")).toString();
        const int style = a.value(QLatin1String("s")).toInt();
        QString value, inlineText;
        bool hasInline = false;
        // Runs to the end of the cell, so the outer loop does not meet its children. A formula is
        // passed over; the result stored beside it is what gets read.
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("v")) {
                value = r.readElementText();
                if (value.size() > MaxCellChars)
                    value.truncate(MaxCellChars);
            } else if (r.isStartElement() && r.name() == QLatin1String("is")) {
                inlineText = RichText(r);
                hasInline = true;
            } else if (r.isEndElement() && r.name() == QLatin1String("c")) {
                break;
            }
        }
        QString text;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const qlonglong i = value.toLongLong(&ok);
            // An index that is no number or lies outside the list gives an empty text, and the
            // cell is then not stored.
            text = ok && i >= 0 && i < qlonglong(strings.size()) ? strings[size_t(i)] : QString();
        } else if (type == QLatin1String("inlineStr") || hasInline) {
            text = inlineText;
        } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
            text = value;
        } else if (type == QLatin1String("b")) {
            // Booleans become "1" or "0"; a missing value counts as "0".
            text = value.trimmed() == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
        } else if (!value.isEmpty()) {
            bool ok = false;
            // What does not parse as a number is kept as it stands. A style index outside
            // dateStyle means a plain number.
            const double d = value.toDouble(&ok);
            if (!ok)
                text = value;
            else if (style >= 0 && size_t(style) < dateStyle.size() && dateStyle[size_t(style)])
                text = TWorkbookSheet::DateText(d, date1904);
            else
                text = TWorkbookSheet::NumberText(d);
        }
        // Tested before the text is looked at, so even an empty cell out of bounds fails the load.
        // It also catches a reference without letters, which leaves col at -1.
        if (row >= TWorkbookSheet::MaxRows || col < 0 || col >= TWorkbookSheet::MaxCols) {
            error = QStringLiteral("cell outside the sheet bounds");
            return false;
        }
        if (!text.isEmpty() && !sheet.Put(row, col, text)) {
            error = QStringLiteral("worksheet too large");
            return false;
        }
    }
    // Cells read before the XML error are in the sheet already; LoadBytes clears them.
    if (r.hasError()) {
        error = QStringLiteral("sheet: %1").arg(r.errorString());
        return false;
    }
    return true;
}

} // namespace

QString TWorkbookSheet::Cell(int Row, int Col) const
{
    if (Row < 1 || Col < 1)
        return QString();
    // Row and Col count from 1 here but from 0 in Put, so Cell(1, 1) reads key 0. A position with
    // no stored text gives an empty string.
    return fCells.value(qint64(Row - 1) * MaxCols + (Col - 1));
}

// Expects zero-based positions and returns false when a limit is hit, which both readers treat as
// a failed load.
bool TWorkbookSheet::Put(int Row, int Col, const QString &Text)
{
    if (Row < 0 || Col < 0 || Row >= MaxRows || Col >= MaxCols || fCells.size() >= MaxCells)
        return false;
    const QString t = Text.size() > MaxCellChars ? Text.left(MaxCellChars) : Text;
    // A running total of the cut lengths that Clear resets; once it is over the limit, later calls
    // fail too.
    fChars += t.size();
    if (fChars > MaxTextChars)
        return false;
    // Col is below MaxCols, so each position has a key of its own; qint64 is used so that the
    // product is computed in 64 bits.
    fCells.insert(qint64(Row) * MaxCols + Col, t);
    fRows = std::max(fRows, Row + 1);
    fCols = std::max(fCols, Col + 1);
    return true;
}

void TWorkbookSheet::Clear()
{
    fCells.clear();
    fRows = fCols = 0;
    fChars = 0;
}

QString TWorkbookSheet::NumberText(double Value)
{
    if (!std::isfinite(Value))
        return QString();
    // Whole numbers are written without fraction or exponent: 3.0 gives "3" and -0.0 gives "0".
    // The bound keeps the cast within qint64.
    if (Value == std::floor(Value) && std::fabs(Value) < 1e15)
        return QString::number(qint64(Value));
    // The fewest digits that read back as the same double, so 0.1 stays "0.1".
    return QString::number(Value, 'g', QLocale::FloatingPointShortest);
}

QString TWorkbookSheet::DateText(double Serial, bool Date1904)
{
    // Serials outside the supported range are shown as plain numbers; NumberText in turn gives an
    // empty text for a non-finite one.
    if (!std::isfinite(Serial) || Serial < 0 || Serial > 2958465)
        return NumberText(Serial);
    // Drops the time of day: 45000.75 gives 15.03.2023, the same as 45000.
    const qint64 days = qint64(std::floor(Serial));
    QDate d;
    if (Date1904)
        d = QDate(1904, 1, 1).addDays(days);
    else
        d = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

bool TWorkbookSheet::Load(const QString &FileName, QString &Error)
{
    Clear();
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        Error = f.errorString();
        return false;
    }
    // Checked before readAll brings the whole file into memory.
    if (f.size() > MaxFileBytes) {
        Error = QStringLiteral("file too large");
        return false;
    }
    // peek leaves the position at the start, so readAll below still returns these bytes.
    const QByteArray head = f.peek(8);
    if (IsXls(head)) {
        // FreeXL opens the file by name itself, so an .xls on disk is read directly, without the
        // temporary copy LoadBytes makes.
        f.close();
        const bool ok = ReadXls(FileName, *this, Error);
        if (!ok)
            Clear();
        return ok;
    }
    return LoadBytes(f.readAll(), Error);
}

bool TWorkbookSheet::LoadBytes(const QByteArray &Data, QString &Error)
{
    Clear();
    bool ok = false;
    if (Data.size() > MaxFileBytes) {
        Error = QStringLiteral("file too large");
    } else if (IsXlsx(Data)) {
        ok = ReadXlsx(Data, *this, Error);
    } else if (IsXls(Data)) {
        // FreeXL takes a file name, so the bytes go to a temporary file, which is removed when tmp
        // leaves this block after the reading.
        QTemporaryFile tmp;
        // Without the flush, buffered bytes might not be in the file yet when FreeXL opens it by
        // name.
        if (!tmp.open() || tmp.write(Data) != Data.size() || !tmp.flush())
            Error = QStringLiteral("temporary file not written");
        else
            ok = ReadXls(tmp.fileName(), *this, Error);
    } else {
        Error = QStringLiteral("not a workbook");
    }
    if (!ok)
        Clear();
    return ok;
}
