#pragma once
// "Надзем. прокладка - Теплопотери": a row of a one-pipe table of normative heat losses
// (diameter, temperature, losses), new or edited; "Готово" stores it.
#include "shell/dialogs/EditDialog.h"

class QLineEdit;

class TOdnoPoteriForm : public TEditDialog
{
    Q_OBJECT
public:
    // Row 0: a new row of the table.
    TOdnoPoteriForm(QWidget *Owner, int TableId, int RowId);

    QLineEdit *DiamEdit, *TempEdit, *PoteriEdit;
    int TableId = 0, RowId = 0;

    // Reads the stored record into the edits.
    void FormShow() override;
    void btnOkClick() override;
    // Stores the record; "Ошибка сохранения" when the server refused it, and the dialog stays.
    void Store();
};
