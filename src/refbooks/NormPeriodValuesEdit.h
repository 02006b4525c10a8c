#pragma once
// The dialog of a temperature regime of a network purpose in a period: the supply/return schedule
// values and the supply and return temperatures, stored by one NormTempers call (14 update,
// 13 new). A new regime's return value starts "50" in a network of base 1, else "70".
#include "shell/dialogs/EditDialog.h"

class QLineEdit;

class TPeriodValuesForm : public TEditDialog
{
    Q_OBJECT
public:
    explicit TPeriodValuesForm(QWidget *Owner);

    int Id = 0;   // 0: a new regime
    int Tag = 0;  // the purpose
    int Tag2 = 0; // the period
    QLineEdit *RegimPodEdit;
    QLineEdit *RegimObrEdit;
    QLineEdit *TPodEdit;
    QLineEdit *TObrEdit;

    void FormShow() override;
    void btnOkClick() override;
    // Converts the four texts and stores the regime; false (the field named, nothing sent) when a
    // text does not convert.
    bool SaveData();
};
