#pragma once
// The grid of the input-data windows and the routines they share: group rows (one per contour or
// source of the area) with their element rows, the totals row, the sums of numeric columns, cell
// colours, the header and its column menu, check marks, the links to the schematic, the data
// card and the contour, the area lists and the spreadsheet export.
#include "calc/VLTables.h"
#include "model/ObjectsManadger.h"
#include "platform/TreeGrid.h"
#include "schemcore/ObjTypeParams.h"
#include <QColor>

class QMenu;
class TWorkbook;

// A tree grid whose nodes carry TIshNode rows, owned by the grid (a deleted node's row goes with
// the next ClearRows).
class TIshTree : public TTreeGrid
{
public:
    explicit TIshTree(QWidget *Parent = nullptr);
    // The nodes go before the rows they carry.
    ~TIshTree() override;
    // The row of a node; none for none.
    static TIshNode *Row(const TTreeNode *Node) { return Node ? Node->DataAs<TIshNode>() : nullptr; }
    // Appends a node carrying Row under Parent (top level with none).
    TTreeNode *AddRow(TTreeNode *Parent, std::unique_ptr<TIshNode> Row);
    // Every node and row gone (and the records rows kept).
    void ClearRows();
    // Keeps the records rows make their cells from until the rows go.
    TIshKeptRows *AddKeptRows(std::unique_ptr<TIshKeptRows> Rows);
    // Every node and row gone, then Fill adds the rows inside one update.
    void RebuildRows(const std::function<void()> &Fill);
    // A cell editor is open.
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
    // The totals row: the last top-level node when it is the totals row, else none.
    TTreeNode *TotalNode() const;

private:
    // declared first: the rows go before the records they keep
    std::vector<std::unique_ptr<TIshKeptRows>> fKept;
    std::vector<std::unique_ptr<TIshNode>> fRows;
};

// Rows and sums.
TTreeNode *AddGroupRow(TIshTree &Tree, const TIstokRec &Entry, const TColsArr &Cols);
TTreeNode *AddTotalRow(TIshTree &Tree, const TColsArr &Cols);
void DeleteEmptyGroups(TIshTree &Tree);
void CalcColumnSumm(int Col, TIshTree &Tree, const TColCapField &Column);
void CalcAllSumms(TIshTree &Tree, const TColsArr &Cols);
// Only the checked element rows stay (group rows too, empty or not), the totals row made anew.
void ShowOnlyChecked(TIshTree &Tree, const TColsArr &Cols);

// Header: one grid column per column record; the column chooser at a screen point (the columns
// whose key the user has a rule for), shown and returned (owned by the grid).
void SetGridColumns(TIshTree &Tree, const TColsArr &Cols);
QMenu *ShowColumnsMenu(TIshTree &Tree, TColsArr &Cols, const QPoint &ScreenPos);
// Shows or hides a column in the set and in the grid.
void SetColumnVisible(TIshTree &Tree, TColsArr &Cols, int Col, bool Visible);

// Background of a cell: white for column -1, beige for group and totals rows, light blue for a
// checked row, white for an editable cell, pink for any other.
QColor GetCellColor(const TIshNode *Row, int Column);

// Check marks; each returns the number of checked element rows.
int CheckAllRows(TIshTree &Tree);
void UncheckAllRows(TIshTree &Tree);
// Every element row checked exactly when its cell in the focused column equals the focused
// row's; 0 and nothing changed without a focused element row.
int CheckEqualRows(TIshTree &Tree, const TColsArr &Cols);
// The element rows, the checked ones.
int ElementRowCount(const TIshTree &Tree);

// The element kind of a row: Fixed unless obNil, else the kind of the row's type code.
TObjType RowObjType(const TIshNode &Row, TObjType Fixed);
// Shows the element on the active schematic window: false without a window, for no row, a group
// or totals row and an element the window does not hold.
bool ShowRowOnSchem(const TIshNode *Row, TObjType Fixed);
// Opens the data card of the focused element row when the element is loaded.
void OpenRowPassport(TIshTree &Tree, TObjType Fixed);
// Switches to the contour of the focused element row when it is not the active one.
bool GoToRowKontur(TIshTree &Tree);
// Selects the checked rows' elements on the schematic (the earlier selection stays).
void SelectCheckedOnSchem(TIshTree &Tree, TObjType Fixed);

// The area lists: the active contour (with its sub-contours depth first), or the sources.
void GetKonturList(bool WithSub, TIstsList &List);
void AddChildKonturs(int IdKontur, TIstsList &List);
void GetIstokList(bool WithSub, bool SelectedOnly, TIstsList &List);

// Spreadsheet export of the visible columns: every row in tree order, group and totals rows
// shaded; with WithId the rows' ParId in a last column "Идентификатор".
void FillWorkbookFromIshGrid(TWorkbook &Book, TIshTree &Tree, const TColsArr &Cols, bool WithId);
void ExportGridToExcel(TIshTree &Tree, const TColsArr &Cols, bool WithId);
// A cell's text for the sheet: a floating column's number with the system separator.
QString ExcelCellText(const QString &Text, TFType Type);
