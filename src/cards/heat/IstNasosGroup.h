#pragma once
// "Насосная группа": the circulation pump group of a heat source in one network type, its
// head-flow characteristic against the network's and the throttle orifice that balances them.
#include "cards/heat/IstNasosChart.h"
#include "shell/dialogs/EditDialog.h"
#include <QVector>
#include <memory>

class QCheckBox;
class QChart;
class QChartView;
class QComboBox;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QToolButton;
class TReportShablon;

class TIstNasosForm : public TEditDialog
{
public:
    explicit TIstNasosForm(QWidget *Owner);

    // The group and the source's heads and flow (GetIstokInfo 4), the access of "Kot_Dat_Nas",
    // then the curves.
    void FormShow() override;
    // The curves of the values typed; a text that is no number is told with its field.
    void BuildCurves();
    // The orifice text of the last computation, in a message box.
    void CentrShaibBtnClick();
    // The marks of the working points follow their boxes.
    void NasCBoxClick();
    void NetCBoxClick();
    // Writes what changed; a text that is no number or a refused write is told and the dialog
    // stays open with its values.
    void btnOkClick() override;
    // The printout: the chart as a picture and the group's values.
    std::unique_ptr<TReportShablon> Report();
    void PrintBtnClick();

    int IdIstok = 0, IdKontur = 0, IdNetwork = 0;
    QString NetCap, IstCap;

    QLineEdit *DBEdit7, *DBEdit35, *DBEdit12, *DBEdit14, *DBEdit8;
    QComboBox *SposCBox;
    QChartView *Chart1;
    QLineSeries *Series1, *Series2, *Series3, *Series6;
    // Qt Charts has no bubbles: the working points are scatter points sized by their radius.
    QScatterSeries *Series4, *Series5, *Series7;
    QCheckBox *NasCBox, *NetCBox, *AbsCBox;
    QPushButton *CentrShaibBtn, *PrintBtn;
    QToolButton *CalcBtn;
    TSourcePumpChart LastChart;
    TSourcePumpKept Kept;

private:
    // The stored group fields with their edits and the texts loaded.
    struct TPumpField
    {
        const char *Field;
        QString Caption;
        QLineEdit *Edit;
        QString Loaded;
    };
    QVector<TPumpField> fFields;
    int fLoadedSchem = 0;
    // The source in the network, as read.
    TSourcePumpInput fSource;
    int fAcc = 0;
    // The source's group and heads (GetIstokInfo 4) opened in the three datasets.
    void OpenRecords();
    // The number of an edit; false (told, focused) when its text is no number.
    bool EditNumber(const TPumpField &F, std::optional<double> &V);
};

// Opens the dialog for the source's network, modally.
void ShowIstNasos(QWidget *Owner, int IdIstok, int IdKontur, int IdNetwork, const QString &NetCap, const QString &IstCap);
