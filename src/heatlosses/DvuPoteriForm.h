#pragma once
// "Канальная прокладка - Теплопотери": a row of a two-pipe or summed table of normative heat
// losses (diameter, supply and return temperatures and losses), new or edited; for a summed
// table the losses are the sum and the return losses are hidden. "Готово" stores the row.
#include "shell/dialogs/EditDialog.h"

class QLabel;
class QLineEdit;

class TDvuPoteriForm : public TEditDialog
{
    Q_OBJECT
public:
    // Row 0: a new row of the table.
    TDvuPoteriForm(QWidget *Owner, int TableId, int RowId, bool Summed);

    QLineEdit *DiamEdit, *TempPEdit, *PoteriPEdit, *TempOEdit, *PoteriOEdit;
    QLabel *PoteriPLabel, *PoteriOLabel;
    int TableId = 0, RowId = 0;

    // Reads the stored record into the edits.
    void FormShow() override;
    void btnOkClick() override;
    // Stores the record; "Ошибка сохранения" when the server refused it, and the dialog stays.
    void Store();
};
