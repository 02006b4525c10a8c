#pragma once
// Cell texts of a workbook's active sheet: .xls (BIFF8) through FreeXL, .xlsx through libzip and
// the XML stream reader; the kind is told by the file's first bytes, not by its name. Every cell
// becomes a text by one rule for both formats: text as stored; whole numbers without a fraction
// ("123"); other numbers in the shortest form that reads back the same, with a point; dates as
// dd.mm.yyyy; booleans "1" and "0"; formulas by their cached value; empty cells empty. Sizes are
// checked before anything is allocated (sheet size, text lengths, archive entry sizes).
#include <QByteArray>
#include <QHash>
#include <QString>

class TWorkbookSheet
{
public:
    // Bounds of what is read; a workbook beyond them is refused.
    static constexpr int MaxRows = 1048576, MaxCols = 16384;
    static constexpr qint64 MaxCells = 2000000;
    static constexpr qint64 MaxTextChars = 64 * 1024 * 1024;
    static constexpr qint64 MaxFileBytes = 256 * 1024 * 1024;
    static constexpr qint64 MaxEntryBytes = 128 * 1024 * 1024;

    // Rows and columns from 1; an empty text outside the sheet.
    QString Cell(int Row, int Col) const;
    int RowCount() const { return fRows; }
    int ColCount() const { return fCols; }

    // Reads a workbook file; false with a library or system text in Error (logged, not shown).
    bool Load(const QString &FileName, QString &Error);
    // The same from the bytes of a file.
    bool LoadBytes(const QByteArray &Data, QString &Error);

    // The text of a number cell by the rule above.
    static QString NumberText(double Value);
    // The text of a date serial of the 1900 (or 1904) date system.
    static QString DateText(double Serial, bool Date1904 = false);

    // Stores a cell (row and column from 0); false once a bound is passed.
    bool Put(int Row, int Col, const QString &Text);
    void Clear();

private:
    QHash<qint64, QString> fCells;
    int fRows = 0, fCols = 0;
    qint64 fChars = 0;
};
