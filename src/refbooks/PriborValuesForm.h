#pragma once
// The dialog of one value row of a heat-exchange device: the temperature drop (supply, return)
// and the specific capacity, stored by one TeploPribor call (mode 14 for an existing row, 13 for
// a new one) with the device id in Tag.
#include "shell/dialogs/EditDialog.h"

class QLineEdit;

class TPriborValuesForm : public TEditDialog
{
    Q_OBJECT
public:
    explicit TPriborValuesForm(QWidget *Owner);

    int Id = 0; // 0: a new row
    int Tag = 0; // the device
    QLineEdit *Tau1Edit;
    QLineEdit *Tau2Edit;
    QLineEdit *ObemEdit;

    void FormShow() override {}
    void btnOkClick() override;
    // Converts the three texts and stores the row; false (the field named, the focus on it, nothing
    // sent) when a text is no number.
    bool SaveData();
};
