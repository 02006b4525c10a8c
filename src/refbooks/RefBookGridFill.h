#pragma once
// Refills a book window's grid from a server call: under the wait window and one grid update,
// the grid cleared, Call made (it positions the dataset), one row per dataset row with its Id,
// the set sort applied again and the focus put back on the row of the same Id when it is still
// listed. The dataset is closed at the end unless KeepOpen, also when a step fails.
#include "refbooks/RefBookDef.h"
#include <functional>

class TClientDataSet;
class TTreeGrid;

// The rows' count.
int FillRefBookGrid(TTreeGrid *Grid, const QVector<TRefColumn> &Columns, TClientDataSet &Data, const std::function<void()> &Call,
                    bool KeepOpen = false);

// Makes Columns of a book grid editable in place: a click on the focused cell, a double click or
// F2 opens the editor (OnEditing and OnNewText decide further).
void SetRefBookEditableColumns(TTreeGrid *Grid, const QVector<int> &Columns);
