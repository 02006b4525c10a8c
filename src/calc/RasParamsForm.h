#pragma once
// The heating calculation's parameter dialog "Параметры расчета": accuracy, summer mode, which
// sources, leaks, the temperature drop by heat losses with its recalculation, the purpose filter.
// OK gives 6, "Отмена" 7. Without "Сохранить в настройках" the values hold for this calculation
// only: the request restores the copies kept here (RestoreRasSettings).
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QButtonGroup;

class TRasParamsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TRasParamsForm(QWidget *AOwner);
    void FormShow();
    // The settings' values taken, the heat losses recalculated; the dialog stays open with
    // "Не верно заданы параметры!" on a number that does not parse.
    void OkBtnClick();
    void PadTempCBoxClick();
    void NaznFiltrCBoxClick();
    // The checked purposes' ids joined by "_"; empty without the filter or with nothing checked.
    void NaznIdsStr(QString &Ids) const;

    bool BackSettings = false;

    QCheckBox *EditParamsCB;
    QPushButton *CanselBtn;
    QPushButton *OkBtn;
    QTabWidget *Pages;
    QWidget *MainTS;
    QWidget *TeploPoteriTS;
    QWidget *NaznTS;
    QLineEdit *TochnostRaschetEdit;
    QCheckBox *LetRezhimCBox;
    QButtonGroup *CalcIstsRG;
    QCheckBox *IsCalcRUtechCB;
    QLineEdit *UtechKoefEdit;
    QCheckBox *PadTempCBox;
    QCheckBox *NaznFiltrCBox;
    QComboBox *TeploPoteriCBox;
    QLineEdit *TochnostTeploPoteriEdit;
    QCheckBox *NormCB;
    QCheckBox *RaschCB;
    QListWidget *NaznCLB;
    QToolButton *CheckAllSB;
    QToolButton *UnCheckAllSB;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void RecalcHeatLosses();
};

// Puts back the settings kept by an OK without "Сохранить в настройках".
void RestoreRasSettings();
