#pragma once
// The jumper's data card: its hydraulic data, open or closed (the list coloured after the user's
// choice), whether it regulates a flow, and a note.
#include "cards/heat/PipeEquipCard.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;

class TPeremDatForm : public TPipeEquipCard
{
public:
    explicit TPeremDatForm(QWidget *Owner);

    // The user's choice of state: green for "Откр", red for "Закр".
    void SostCBoxChange();
    // The flow edit and its label enabled exactly while "Регулятор" is ticked.
    void IsRegulCBClick();

    QComboBox *SostCBox;                        // "Откр" 0, "Закр" 1
    QLineEdit *DBEdit2, *DBEdit1, *DBEdit5, *DBEdit6;   // diameter, length, roughness, resistances
    QCheckBox *IsRegulCB;
    QLabel *Label3;
    QLineEdit *DBEdit3;                         // "Расход, т/ч"
    QPlainTextEdit *DBMemo1;

protected:
    void LoadOwn() override;
    void ApplyAccessOwn() override;
    QMap<QString, QString> PrintTexts() const override;
};
