#pragma once
// The pressure regulator card "Регулятор давления" of chamber schemes: outlet head, before or
// after itself, reversed direction, diameter, make (free text), set-up and last repair dates.
// The differential regulator's card shares its fields but the head (its differential instead)
// and the side.
#include "internal_schemes/cards/BasePassports.h"

class QCheckBox;

class TTKS_RegForm : public TGostBasePassportForm
{
public:
    TTKS_RegForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);

    QLineEdit *DBEdit3;        // "Напор на выходе, м" ("Перепад, м" on the differential card)
    QCheckBox *IsBeforeCB;     // "До себя" (none on the differential card)
    QCheckBox *IsInvertCB;     // "Обратное направление "
    QLineEdit *DiamEdit;       // "Диаметр, мм"
    QLineEdit *DBEdit5;        // "Марка"
    QLineEdit *DBEdit6;        // "Дата установки"
    QLineEdit *DBEdit7;        // "Дата посл. ремонта"

protected:
    // The differential card: its head field and no side.
    TTKS_RegForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode, bool Differential);
    void UpdateElement() override;
};
