#pragma once
// The dialog of one period of a group: name, month, the ground, air and cold-water temperatures,
// working hours and the three flags, stored by one NormTempers call (4 update, 3 new).
#include "shell/dialogs/EditDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class TNormPeriodEditForm : public TEditDialog
{
    Q_OBJECT
public:
    explicit TNormPeriodEditForm(QWidget *Owner);

    int Id = 0;  // 0: a new period
    int Tag = 0; // the group
    QLineEdit *NameEdit;
    QComboBox *MonthCB; // the fourteen month texts, the first one empty; the index is the code
    QLineEdit *GruntEdit;
    QLineEdit *VozdEdit;
    QLineEdit *TempHolEdit;
    QLineEdit *KolChasovEdit;
    QCheckBox *IsputanieCB;
    QCheckBox *ZapolnenieCB;
    QCheckBox *IsOtopCB;

    void FormShow() override {}
    void btnOkClick() override;
    // Checks and stores the period; false (with the message shown, nothing sent) without a month
    // or when a number does not convert.
    bool SaveData();
};
