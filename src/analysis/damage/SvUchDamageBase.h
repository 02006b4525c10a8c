#pragma once
// The damage summary "Сводная таблица по авариям на участках трубопроводов": the damages of
// the pipes fed by the chosen sources, grouped by source, filtered by state and period; the
// heating and cold-water windows are twins over this base.
#include "analysis/damage/SvUchDamageData.h"
#include <QVector>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QPushButton;
class TTreeGrid;
class TTreeNode;

class TSvUchDamageBase : public QWidget
{
    Q_OBJECT
public:
    TSvUchDamageBase(QWidget *Owner, bool Water);
    ~TSvUchDamageBase() override;
    TSvUchDamageBase(const TSvUchDamageBase &) = delete;
    TSvUchDamageBase &operator=(const TSvUchDamageBase &) = delete;

    // Reads the damages of every listed source again; the rows read so far stay after an error.
    void RefreshGrid();
    // The record of a node; null for none.
    const TSvDamRow *RowOf(TTreeNode *Node) const;
    // The focused damage row (not a source row, Id not 0); null for none.
    const TSvDamRow *FocusedDamage() const;

    // Opens the focused damage in its editor; refreshes when stored.
    void PasportBtnClick();
    // Hands the ids of every damage row, in tree order, to the cut-off display.
    void ShowOpenAreaBtnClick();
    // Reads the notification state of every damage row with state 1 or 3, then refreshes.
    void CheckCallStatusBtnClick();
    void CallOtchetBtnClick();
    void ShowBtnClick();
    void PrintBtnClick();
    void ExcelBtnClick();
    // The table the report prints: a source row holds its caption alone.
    QList<QStringList> PrintedRows() const;
    static QStringList PrintedCaptions(bool Water);

    double PeriodDate[2] = {0, 0};
    TTreeGrid *UchDamVST;
    QCheckBox *FirstDateCB, *LastDateCB;
    QDateEdit *FDateTP, *LDateTP;
    QButtonGroup *IstoksRG, *IsClosedRG;
    QPushButton *RefreshBtn, *ShowSelBtn, *ExcelBtn, *ShowBtn, *PrintBtn, *PasportBtn, *ShowOpenAreaBtn, *CheckCallStatusBtn, *CallOtchetBtn;

private:
    void DateCBClick(int Bound);
    // Column captions by the current heat unit, widths kept.
    void ApplyColumns();
    void AddDamageRows(TTreeNode *Source);
    int RowHeight(TTreeNode *Node) const;

    bool fWater;
    QVector<TSvDamRow *> fRows;
};
