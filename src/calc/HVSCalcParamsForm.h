#pragma once
// The water calculation's parameter dialog "Параметры расчета": the consumption coefficients'
// day and hour, hydrants, normative leaks. OK gives 1, "Отмена" 2.
#include "calc/CalcHelpers.h"
#include <QDialog>

class QLineEdit;
class QPushButton;

class THVSCalcParamsForm : public QDialog
{
    Q_OBJECT
public:
    explicit THVSCalcParamsForm(QWidget *AOwner);
    void FormShow();
    // The leaks' settings taken; the dialog stays open with a message on a number that does not parse.
    void OkBtnClick();

    TKoefControls Koef;
    QCheckBox *WithPGidrCB;
    QCheckBox *IsCalcRUtechCB;
    QLineEdit *UtechKoefEdit;
    QPushButton *CanselBtn;
    QPushButton *OkBtn;

protected:
    void showEvent(QShowEvent *e) override;
};
