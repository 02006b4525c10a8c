#pragma once
// The buildings grid the cut-off task window and the damage card share: its columns, cell texts,
// comparison and the total row "ИТОГО".
#include "analysis/damage/CommunTaskData.h"
#include <QStringList>

class TTreeGrid;

// Sets the columns: name, residents, category, contacts, then heating the six loads (each
// captioned with ", " and Unit when Unit is not empty), water the flow "Расход, т/ч".
void SetBuildingsColumns(TTreeGrid *Grid, bool Water, const QString &Unit = QString());
// A cell's text; loads times Factor; the total row (Id -1) has no category. Empty beyond the columns.
QString BuildingCellText(const TPotrRec &P, int Column, bool Water, double Factor);
// Compares two rows by a column; the total row (Id 0 or less) compares equal to every row;
// Swapped compares the load and flow columns the other way round.
int CompareBuildings(const TPotrRec &A, const TPotrRec &B, int Column, bool Water, bool Swapped);
// The total row "ИТОГО" (Id -1) of the buildings; Cats gets the counts of categories 1 to 3.
TPotrRec BuildingsTotal(const QVector<TPotrRec> &Potrs, int Cats[3]);
// The cell texts of the grid's top-level rows, in order.
QList<QStringList> TopRowsText(const TTreeGrid *Grid);
