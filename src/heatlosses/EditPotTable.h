#pragma once
// "Таблица тепловых потерь": the header of a normative heat-loss table (name, laying, laying
// years, operating hours, the surroundings' temperature, the kinds of temperature, table and
// losses, a note), new or edited; "Готово" checks the years and stores it.
#include "shell/dialogs/EditDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TEditPotTable : public TEditDialog
{
    Q_OBJECT
public:
    // Table 0: a new table.
    TEditPotTable(QWidget *Owner, int TableId);

    QLineEdit *CapEdit, *GodMinEdit, *GodMaxEdit, *ChasMinEdit, *ChasMaxEdit, *TempEdit, *DopInfoEdit;
    QComboBox *ProklCB, *TipTemperCB, *TipTableCB, *TipPoteriCB;
    QLabel *TempLabel;
    int TableId = 0;

    // Reads the stored record into the edits.
    void FormShow() override;
    void btnOkClick() override;
    // Stores the record; "Ошибка сохранения" when the server refused it, and the dialog stays.
    void Store();
    // "Температура грунта, °С:" below the above-ground laying, else "Температура воздуха, °С:".
    void UpdateTempLabel();
};
