#pragma once
// The dialog "Дом": creates (Id 0, on the street whose id is the houses grid's "Tag") or edits one
// house of the address register and puts it into the houses grid (VST).
#include "shell/dialogs/EditDialog.h"

class QLineEdit;
class TTreeGrid;

class TAddHouseForm : public TEditDialog
{
    Q_OBJECT
public:
    explicit TAddHouseForm(QWidget *parent = nullptr);

    int Id = 0;
    TTreeGrid *VST = nullptr;
    QLineEdit *NumberEdit;
    QLineEdit *BlockEdit;
    QLineEdit *StructureEdit;
    QLineEdit *IndexEdit;
    QLineEdit *FIASEdit;

    void FormShow() override;
    void btnOkClick() override;
};
