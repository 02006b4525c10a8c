#pragma once
// The reference book "Нормативные тепловые потери на трубопроводах": the normative heat-loss
// tables (left) and the rows of the focused table (right) in the layout of its kind, with the
// dialogs of a table and of its rows, the deletes, and the laying periods' book.
#include "heatlosses/NormPoteriData.h"
#include <QDialog>
#include <vector>

class QGroupBox;
class QPushButton;
class TSearchVSTFrame;
class TTreeGrid;

class TPoteriForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPoteriForm(QWidget *Owner);

    TTreeGrid *TablesVST, *PoteriVST;
    TSearchVSTFrame *TablesSearch, *PoteriSearch;
    QGroupBox *PoteriGB;
    QPushButton *RefreshTablesBtn, *AddTableBtn, *EditTableBtn, *PeriodsBtn, *DeleteTableBtn;
    QPushButton *RefreshRowsBtn, *AddRowBtn, *EditRowBtn, *DeleteRowBtn;

    // The focused table's, kept for the row commands.
    int TableId = 0, TipPoteri = 0, TipTable = 0;
    bool Acc = false; // full access to "Spravochnik_NormTeplPoteri"

    void LoadTables();
    void TableFocused();
    void LoadRows();
    void AddTable();
    void EditTable();
    void DeleteTable();
    void AddRow();
    void EditRow();
    void DeleteRow();
    // The layout of the focused table's rows.
    TNormRowLayout Layout() const { return NormRowLayout(TipPoteri, TipTable); }

protected:
    void showEvent(QShowEvent *Event) override;

private:
    // Opens the row dialog of the layout; reloads the rows on OK.
    void RowDialog(int RowId);
    std::vector<TTablesNode> fTables;
    bool fShown = false;
};

void InstallNormPoteriBook();
