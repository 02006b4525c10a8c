#pragma once
// The window "Данные по НУР": one own-needs norm document — name and year, the source's
// parameters, the periods with the monthly figures of the equipment, and the heat items after
// "Расчет".
#include "analysis/energy/IstokNURData.h"
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TTreeGrid;
class TTreeNode;

class TIstokNURForm : public QDialog
{
public:
    explicit TIstokNURForm(QWidget *Parent = nullptr);
    ~TIstokNURForm() override;

    // Row kinds of the periods grid.
    enum TRowType { rtCap, rtObj, rtParam };
    struct TNURNode
    {
        TRowType tipRow = rtCap;
        TNURElemType tipObj = netNil;
        QString Caption;
        int pIndex = 0;
    };

    // Reads the document (Id 0: a new one of the source) and fills the window.
    void LoadData(int _Id, int _IdIstok);

    TIstokNURData NURData;
    QLineEdit *CaptionEdit, *YearEdit;
    QPushButton *CalcBtn;
    QTabWidget *PageControl;
    QWidget *ParamsTS, *SourceTS, *ResultsTS;
    QLineEdit *TempEdit;
    QComboBox *GeoplaceCB;
    QCheckBox *IsPodogrSVCB, *IsOhlVuparCB, *IsBakVzruhCB;
    QLineEdit *I_ViparEdit, *I_IshVodaEdit, *I_parEdit, *I_pitvodaEdit, *TW_BefBakEdit, *TW_AftBakEdit, *K_HVOEdit, *DutiePercentEdit;
    QGroupBox *HBNGB;
    QLineEdit *HBN_PersonalCountEdit, *HBN_DushCountEdit, *HBN_KdushEdit, *HBN_AlfaEdit, *HBN_TgvEdit;
    TTreeGrid *PeriodsVST;
    QPushButton *NewPeriodBtn, *DelPeriodBtn;
    TTreeGrid *ResultsVST;
    QPushButton *CancelBtn, *OkBtn;

    // A reader's window: "Готово" is off and "Расчет" calculates without storing.
    bool ReadOnly = false;
    // The title of the column of a period (from 0).
    QString PeriodColumnTitle(int Period) const;

private:
    void FillControls();
    void ControlsToData();
    void BuildColumns();
    void BuildRows();
    void FillResults();
    TNURNode *NodeOf(TTreeNode *Node) const;
    QString CellText(TTreeNode *Node, int Column) const;
    void NewBtnClick();
    void DelBtnClick();
    void CalcBtnClick();
    void OkBtnClick();

    std::vector<std::unique_ptr<TNURNode>> fNodes;
};

// The focused-cell colour of the own-needs grids.
QColor NURFocusColor();
