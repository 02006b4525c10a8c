#pragma once
// The dialog "Трубопровод" of the virtual networks: a pipe's nodes, laying, operating mode, year
// and the supply and return diameter, length, loss coefficient and insulation. Reads the pipe
// on show (Id not 0); "Готово" writes it (a new pipe of the group IdTab for Id 0) and closes with
// Accepted; a refused save keeps the dialog open. Ctrl+Enter saves, Esc cancels.
#include "shell/dialogs/EditDialog.h"

class QComboBox;
class QLineEdit;

class TEditVirtualTeploPoteriPipeForm : public TEditDialog
{
public:
    explicit TEditVirtualTeploPoteriPipeForm(QWidget *Parent);

    int Id = 0;    // the pipe; 0 for a new one
    int IdTab = 0; // its group

    QLineEdit *NCapEdit, *KCapEdit, *YearEdit;
    QComboBox *ProkladkaCB, *UchTypeCBox;
    QLineEdit *DiamPEdit, *DlinaPEdit, *KoefPEdit, *DiamOEdit, *DlinaOEdit, *KoefOEdit;
    QComboBox *IsolPCB, *IsolOCB;

    void FormShow() override;
    void btnOkClick() override;

private:
    void FillIsolations(int IsolP, int IsolO);
    bool Save();
};
