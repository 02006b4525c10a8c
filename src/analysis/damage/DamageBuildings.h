#pragma once
// The buildings grid the cut-off task window and the damage card share: its columns, cell texts,
// comparison and the total row "ИТОГО".
#include "analysis/damage/CommunTaskData.h"
#include <QStringList>
#include <functional>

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

class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TTreeNode;

// The group "Отключено потребителей" of the four counts (1st to 3rd category, residents);
// ReadOnly boxes for the computed counts, else digits typed by the user.
QGroupBox *PotrsCountBox(QWidget *Parent, bool ReadOnly, QLineEdit *Edits[4]);

// The page "Строения" both damage windows show: the grid with its texts and sorting, the row of
// buttons, the counts and the loss estimates (water: one estimate "Оценка потерь, т/ч").
struct TBuildingsPage
{
    QWidget *Page;
    QVBoxLayout *Layout;
    QFormLayout *Estimates;
    TTreeGrid *PotrsVST;
    QPushButton *ShowPotr, *SelAllObjects, *CheckAllSB, *UnCheckAllSB, *ToExcelBtn, *PrintBtn;
    QLineEdit *Pot1Edit, *Pot2Edit, *Pot3Edit, *PeopleEdit, *PoteriREdit, *PoteriTEdit;
    QLabel *RPoteriLab, *TPoteriLab;
};
// Builds the page; Of gives a node's building (null: none), Factor points at the window's unit
// factor, Swapped as CompareBuildings.
TBuildingsPage BuildBuildingsPage(QWidget *Parent, bool Water, std::function<const TPotrRec *(TTreeNode *)> Of, const double *Factor,
                                  bool Swapped);

// The grid's buttons: the focused building shown on the active schematic window, the ticked
// ones selected there, every box ticked or cleared.
void ShowFocusedBuilding(const TTreeGrid *Grid, const std::function<const TPotrRec *(TTreeNode *)> &Of);
void SelectCheckedBuildings(const TTreeGrid *Grid, const std::function<const TPotrRec *(TTreeNode *)> &Of);
void CheckAllBuildings(TTreeGrid *Grid, bool Checked);
