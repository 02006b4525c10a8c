#pragma once
// The dialog of a network purpose: name, main or distribution network, heating or hot water and
// a note; an existing purpose is read from the server (NormTempers mode 22).
#include "shell/dialogs/EditDialog.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

class TNaznSetiEditForm : public TEditDialog
{
    Q_OBJECT
public:
    explicit TNaznSetiEditForm(QWidget *Owner);

    int Id = 0; // 0: a new purpose
    QLineEdit *NameEdit;
    QComboBox *NaznCBox; // "Магистральная", "Разводящая": the base 0, 1
    QComboBox *TypeCB;   // "Отопление", "ГВС": the network type 0, 1
    QPlainTextEdit *PrimMemo;

    void FormShow() override;
    void btnOkClick() override;
    void LoadData();
    // Checks and stores the purpose; false (with the message shown) when the name is empty.
    bool SaveData();
};
