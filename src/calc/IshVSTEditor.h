#pragma once
// The cell editor of the input-data grids: the control that suits a column's kind (a text box
// with the integer or number filter, a check box "Да/Нет", a date picker, a drop-down of the
// list texts or of the referenced rows, the first "Не указано") with the cell's value, and the
// hand-over of the edited value to the cell.
#include "calc/VLTables.h"
#include "platform/CellEditors.h"

class TTreeNode;

class TIshVSTEditor
{
public:
    // Keeps a reference to the window's column set.
    explicit TIshVSTEditor(const TColsArr &cArr) : fCArr(cArr) {}

    // The control's kind and start value for the cell of Row in Column; false for a column
    // outside the set. A link's rows come from the server (ClientQuery), which may raise.
    bool PrepareEdit(TIshNode *Row, int Column, TCellEditor &Cell);
    // Hands the control's value to the cell (FromString with the value text and the caption);
    // false, the cell unchanged and the reason shown, when it is not a value of the kind.
    bool EndEdit(const TCellEditor &Cell);

    // The number each list item carries (list index or referenced id).
    QVector<int> ItemValues;

private:
    const TColsArr &fCArr;
    TIshNode *fRow = nullptr;
    int fColumn = -1;
};
