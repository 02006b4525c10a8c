#pragma once
// A laying period's dialog: first and last year (digits only) and the colour. Filled by the list
// from its row; Id 0 a new period.
#include "shell/dialogs/EditDialog.h"

class QLineEdit;
class TRefColourSwatch;

class TPeriodSetEditForm : public TEditDialog
{
    Q_OBJECT
public:
    explicit TPeriodSetEditForm(QWidget *Owner);

    QLineEdit *PeriodFirstEdit, *PeriodLastEdit;
    TRefColourSwatch *ColorShape;
    int Id = 0;

    void FormShow() override {}
    void btnOkClick() override;
    // Checks and stores; false after the messages of the failed step.
    bool SaveData();
};
