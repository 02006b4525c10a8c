#pragma once
// The drainage calculation's parameter dialog "Параметры расчета": the coefficients' day and
// hour. OK gives 1, "Отмена" 2; nothing is stored.
#include "calc/CalcHelpers.h"
#include <QDialog>

class QPushButton;

class TDrainCalcParamsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDrainCalcParamsForm(QWidget *AOwner);

    TKoefControls Koef;
    QPushButton *CanselBtn;
    QPushButton *OkBtn;
};
