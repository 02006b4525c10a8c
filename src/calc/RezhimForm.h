#pragma once
// "Температурный график регулирования отпуска тепловой энергии": the temperature schedule of one
// source and network type by period, its design curves, planned flows and table, the actual
// points and the climate data; opened through CalcLinks.OpenTempGraph.
#include "calc/core/TempSchedule.h"
#include <QDialog>
#include <QMap>
#include <QVector>

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QLineSeries;
class QMenu;
class QPushButton;
class QScatterSeries;
class QTabWidget;
class QToolButton;
class QWidget;
class QXYSeries;
class TClientDataSet;
class TSetPeriodForm;
class TTreeGrid;
class TTreeNode;

class TRezhimForm : public QDialog
{
public:
    explicit TRezhimForm(QWidget *Owner);

    int accType = 0;
    TTempRezhimCalc aTempRezhim;
    TFactRezhim aFactRezhim;
    int IdIstok = 0, IdKontur = 0, IdNetwork = 0;

    // Page "Расчетные значения": the schedule edits.
    QLineEdit *TnsEdit, *TvsEdit, *TnvozEdit, *TvvozEdit, *Tvod_pEdit, *Tvod_oEdit, *Tvod_vhodEdit, *Tvod_nsEdit, *Tvod_vsEdit;
    QCheckBox *UsetFactCB;
    QLineEdit *TfactEdit, *TnfactEdit;
    QTabWidget *ParamPC, *MainPC, *ChartPC;
    QWidget *LegTempPanel, *LegRashodPanel;
    // Swatches: supply, inlet, return, summed return, parallel hot water, two-stage hot water,
    // ventilation NV, ventilation VV; then the six flows.
    QVector<QToolButton *> LegTempBtns, LegRashodBtns;
    // "Тепловые потери": bound to cdsSpisok.
    QLineEdit *VeterEdit, *KoefGruntEdit, *TempGruntEdit, *TempHVEdit;
    QComboBox *PeriodCB;
    QPushButton *AddPeriodBtn, *DelPeriodBtn, *EditPeriodBtn;
    QPushButton *CalcBtn, *CopyBtn, *PrintBtn, *ExcelBtn;
    QMenu *CopyMenu;
    QCheckBox *RasChartCB, *FactChartCB;
    QChartView *GChart, *RasChart;
    TTreeGrid *TempsVST;
    QPushButton *ExportFactChartBtn, *NewFactBtn, *DelFactBtn;
    QCheckBox *UseFactCB;
    TTreeGrid *FactChartVST;

    // Series of GChart and RasChart.
    QLineSeries *SupplySer, *ReturnSer, *InletSer, *SumReturnSer, *GvpReturnSer, *Gvs2ReturnSer, *VentNvSer, *VentVvSer, *MarkerSer;
    QScatterSeries *BubbleRedSer, *BubbleGreenSer, *BubbleYellowSer;
    QLineSeries *FactPodSer, *FactOInSer, *FactObrSer;
    QLineSeries *TotalFlowSer, *OtopFlowSer, *GvpFlowSer, *Gvs2FlowSer, *VentNvFlowSer, *VentVvFlowSer;

    // Runs on show: access, the period to show, the periods.
    void FormShow();
    // Writes the shown period (level 2 only, changed values only); false when refused.
    bool SaveRezhim();
    void LoadPeriods(int SelectId);
    void LoadRezhim();
    void PeriodCBChange();
    // "Построить" and after each load.
    void Redraw();
    // The design curves and the table of the shown period.
    void BuildRezhimCurves();
    void AddPeriodBtnClick();
    void EditPeriodBtnClick();
    void DelPeriodBtnClick();
    void NewFactBtnClick();
    void DelFactBtnClick();
    void CopyBitmap();
    void CopyMetafile();
    void PrintBtnClick();
    void LegendClick(QToolButton *Btn);
    // The table lines as texts, for the report.
    QList<QStringList> TableTexts() const;

protected:
    void showEvent(QShowEvent *Event) override;
    void reject() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildUi();
    void ApplyAccess();
    void FillFactGrid(int Focus);
    // Sets the dates of a new (Mode 21) or stored (Mode 22) period, asked for when Dates is none.
    void PeriodDates(int IdPeriod, int Mode, TSetPeriodForm *Dates);
    void FactNewText(TTreeNode *Node, int Column, const QString &Text);
    void SetSeriesShown(QToolButton *Btn, bool Shown);
    // Closes the window with the climate data and the shown period written.
    void CloseForm();
    void ShowPageLegend();
    QXYSeries *LegendSeries(QToolButton *Btn) const;

    bool fShown = false;
    bool fSwitching = false;
    bool fClosing = false;
    // The texts of the shown period's fields as loaded (changes only are written).
    QMap<QString, QString> fLoaded;
    QString fLoadedFacts;
    QMap<QString, QString> fLoadedClimate;
};

// Opens the window modally for a source's network (caller: cdsSpisok at mode 9 in edit mode, or
// closed: then the window opens it itself).
void ShowRezhimForm(int IdIstok, int IdKontur, int IdNetwork);
