#pragma once
// "Категория": the name of a document category; "Готово" refuses a blank name.
#include "shell/dialogs/EditDialog.h"

class QLineEdit;

class TEditImageCatForm : public TEditDialog
{
public:
    explicit TEditImageCatForm(QWidget *Owner);
    QLineEdit *CaptionEdit;
    void FormShow() override;
    void btnOkClick() override;
};
