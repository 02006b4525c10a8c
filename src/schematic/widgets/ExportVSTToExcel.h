#pragma once
// A tree grid written as a spreadsheet: the header row, then every node depth first (collapsed
// branches and hidden columns included), through the workbook writer in the format the file
// name asks for. Every window that offers "Экспорт" of a table goes through here.
#include "exchange/Workbook.h"
#include <QString>
#include <QVector>
#include <functional>

class TTreeGrid;
class QWidget;

// Fill colour of the top-level rows with ShadeGroups.
constexpr QRgb kExcelGroupShade = 0xD3E2DD;
// The filter of the spreadsheet save dialogs.
inline const QString kExcelFilter = QStringLiteral("MS Excel |*.xls;*.xlsx");

// The save dialog of the spreadsheet exports: the chosen name, empty when cancelled. Tests
// replace it.
extern std::function<QString(QWidget *Parent, const QString &Filter)> AskExcelFileName;

// One cell from a text: empty when the trimmed text is empty; a number when the text, its first
// foreign decimal mark made the system one, converts; else the trimmed text unchanged.
void SetExcelCellValue(TWorkbook &Sheet, int Col, int Row, const QString &Text);

// The workbook of a tree: header row bold and wrapped (with "Идентификатор" after the last
// column when WithId), one row per node; cell texts trimmed, those starting with "-" or a digit
// through SetExcelCellValue; top-level rows shaded and plain with ShadeGroups; the columns of
// AutoSizeCols fitted.
void FillWorkbookFromTree(TWorkbook &Book, const TTreeGrid &Tree, const QVector<int> &AutoSizeCols, bool WithId,
                          bool ShadeGroups);

// Writes Book under FileName in the format the name asks for (FileName gets ".xls" when it
// names neither format), inside the wait window; a failure is shown to the user and leaves no
// file. False when nothing was written.
bool SaveWorkbookShowingErrors(TWorkbook &Book, QString &FileName);

// Asks for a file name and writes the tree there (nothing when the dialog is cancelled).
void ExportVSTToExcel(TTreeGrid *Tree, const QVector<int> &AutoSizeCols, bool WithId, bool ShadeGroups);
