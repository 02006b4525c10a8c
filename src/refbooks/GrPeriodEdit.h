#pragma once
// The dialog of a period group: name, the active mark and a note. Without full access to the
// book it is read-only and stores nothing.
#include "shell/dialogs/EditDialog.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

class TGrPeriodEditForm : public TEditDialog
{
    Q_OBJECT
public:
    explicit TGrPeriodEditForm(QWidget *Owner);

    int Id = 0; // 0: a new group
    QLineEdit *CapEdit;
    QCheckBox *ActiveCB;
    QPlainTextEdit *PrimMemo;

    void FormShow() override;
    void btnOkClick() override;
    // Checks and stores the group; false (with the message shown) when the name is empty or the
    // user may not change the book.
    bool SaveData();
};
