#pragma once
// The dialog of one heat-exchange device: its name, stored by one TeploPribor call (mode 4 for an
// existing device, 3 for a new one).
#include "shell/dialogs/EditDialog.h"

class QLineEdit;

class TPriborEditForm : public TEditDialog
{
    Q_OBJECT
public:
    explicit TPriborEditForm(QWidget *Owner);

    int Id = 0; // 0: a new device
    QLineEdit *NameEdit;

    void FormShow() override {}
    void btnOkClick() override;
    // Stores the device; false (with "Не задано наименование!" shown) for a blank name.
    bool SaveData();
};
