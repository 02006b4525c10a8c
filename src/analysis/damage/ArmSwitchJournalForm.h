#pragma once
// "Журнал положений запорной арматуры": the valve switching events of the object by the filter
// row above the table (one control per column, following the columns' widths and scrolling with
// them) and the two periods; editing through the event dialog, deleting, the switching window,
// export and the printed journal.
#include "analysis/damage/ArmSwitchData.h"
#include "shell/MainHooks.h"
#include <QVector>
#include <QWidget>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class TTreeGrid;
class TTreeNode;

// One event row.
struct TArmJournalRow
{
    int Id = 0, IdArm = 0, IdTK = 0, IdObject = 0;
    qint64 ArmMuid = 0, TKMuid = 0;
    QString TKCap, ArmCap, ZOZUFilial, ZOZUPredpr, ZOZUTipSeti, ZOZUMagistral, ZOZUIstok;
    double Diam = 0;
    int IdReason = 0;
    QString ReasonCap;
    double aDate = 0;
    double OldSost = 0, NewSost = 0;
    int IdUser = 0;
    QString FIOUser, FIOFact;
    double FactDate = 0;
};

class TArmSwitchJournalForm : public QWidget
{
    Q_OBJECT
public:
    explicit TArmSwitchJournalForm(QWidget *Owner);
    ~TArmSwitchJournalForm() override;

    static QStringList ColumnCaptions();
    static QString CellText(const TArmJournalRow &R, int Column);

    // The filter as the controls give it.
    TArmJournalFilter Filter() const;
    void RefreshBtnClick();
    void EditBtnClick();
    void DeleteBtnClick();
    void ShowBtnClick();
    void SwitchBtnClick();
    void ExcelBtnClick();
    void PrintBtnClick();
    // The printed table (title, captions, lines in table order) and the period line under the title.
    TMainHooks::TTableReport PrintedReport() const;
    QList<QStringList> PrintedRows() const;
    static QStringList PrintedCaptions();
    QString PeriodLine() const;
    const TArmJournalRow *RowOf(TTreeNode *Node) const;
    // Puts the filter row's controls over their columns.
    void PlaceFilters();

    TTreeGrid *JournalVST;
    QCheckBox *FromCB, *ToCB, *FromFCB, *ToFCB;
    QDateEdit *DFromDP, *DToDP, *DFromFDP, *DToFDP;
    QWidget *FilterPanel;
    // One per column; null above the two date columns' empty panels.
    QVector<QWidget *> FilterControls;
    QComboBox *TipSetiCB, *ReasonCB;
    QPushButton *RefreshBtn, *EditBtn, *DeleteBtn, *ShowBtn, *SwitchBtn, *ExcelBtn, *PrintBtn;

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    std::vector<TArmJournalRow> fRows;
};

// Registers the journal's window maker and fills the switching event seam (the valve cards and
// input tables ask the event dialog through it).
void InstallArmSwitchJournal();
