#pragma once
// The dialog "Группа" of the virtual networks: a group's name, source, network type, kind of
// networks, hours, temperatures and note. Reads the group on show (Id not 0); "Готово" writes
// it (a new one for Id 0) and closes with Accepted; a refused save keeps the dialog open with the
// input. Ctrl+Enter saves, Esc cancels.
#include "shell/dialogs/EditDialog.h"

class QComboBox;
class QLineEdit;

class TEditVirtualTeploPoteriGroupForm : public TEditDialog
{
public:
    explicit TEditVirtualTeploPoteriGroupForm(QWidget *Parent);

    int Id = 0; // the group; 0 for a new one

    QLineEdit *CapEdit;
    QComboBox *IstoksCB, *NetworksCB, *TipSeteiCB;
    QLineEdit *HoursEdit, *TempGEdit, *KGruntEdit, *TempHVEdit, *TempPomEdit, *TempTonEdit, *PrimEdit;

    void FormShow() override;
    void btnOkClick() override;

private:
    // Lists the sources ("не задан", the boiler houses, the substations) and the network types,
    // selecting the wanted ids (else the first item).
    void FillLists(int IdIstok, int IdNetwork);
    bool Save();
};
