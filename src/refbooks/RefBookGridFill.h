#pragma once
// Refilling a book window's grid from a server call.
#include "refbooks/RefBookDef.h"
#include <functional>

class TClientDataSet;
class TTreeGrid;
class TTreeNode;

// Under the wait window and one grid update: the grid cleared, Call made (it positions Data), a
// node per row with its Id and Row run on it, the set sort applied again. Data is closed at the
// end unless KeepOpen, also when a step fails. The rows' count.
int FillRefBookGrid(TTreeGrid *Grid, TClientDataSet &Data, const std::function<void()> &Call, const std::function<void(TTreeNode *)> &Row,
                    bool KeepOpen = false);
// The same with the rows shown by Columns, and the focus put back on the row of the same Id when
// it is still listed.
int FillRefBookGrid(TTreeGrid *Grid, const QVector<TRefColumn> &Columns, TClientDataSet &Data, const std::function<void()> &Call,
                    bool KeepOpen = false);

// Makes Columns of a book grid editable in place: a click on the focused cell, a double click or
// F2 opens the editor (OnEditing and OnNewText decide further).
void SetRefBookEditableColumns(TTreeGrid *Grid, const QVector<int> &Columns);
