#pragma once
// The electric calculation's parameter dialog "Параметры расчета": accuracy, which sources, the
// voltage-class filter, the default cable and wire brands. OK gives 6, "Отмена" 7.
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;

class TRasElectroParamsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TRasElectroParamsForm(QWidget *AOwner);
    void FormShow();
    // The accuracy and source choice taken; "Не верно заданы параметры!" keeps the dialog open.
    void OkBtnClick();
    void UClassFiltrCBoxClick();
    // The checked voltage classes' ids joined by "_"; empty without the filter or with none checked.
    void UClassIdsStr(QString &Ids) const;
    // The chosen brands' ids; 0 for "Не задано".
    int SelDefKabel() const;
    int SelDefProvod() const;

    QTabWidget *Pages;
    QWidget *MainTS;
    QWidget *UClassTS;
    QLineEdit *TochnostRaschetEdit;
    QCheckBox *UClassFiltrCBox;
    QButtonGroup *CalcIstsRG;
    QComboBox *KabelCB;
    QComboBox *ProvodCB;
    QListWidget *UClassCLB;
    QToolButton *CheckAllSB;
    QToolButton *UnCheckAllSB;
    QPushButton *CanselBtn;
    QPushButton *OkBtn;

protected:
    void showEvent(QShowEvent *e) override;
};
