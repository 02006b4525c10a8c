#pragma once
// "Паспорт: Независимая система отопления": the independent heating system of a consumer or
// substation, separated from the network by a heat exchanger, with its second circuit's design
// temperatures and its expansion tank.
#include "cards/consumer/SystemCardForm.h"

class QGroupBox;

class TNezavisimForm : public TSystemCardForm
{
public:
    explicit TNezavisimForm(QWidget *Owner);

    QLineEdit *TemperDBEdit, *SoprDBEdit, *KolShaibDBEdit, *DiamDBEdit, *TempPEdit, *TempOEdit;
    QGroupBox *TempGroup;   // "Температурный режим 2-го контура"

protected:
    void ApplyAccessOwn() override;
};

// Registers the independent heating card under "TNezavisimForm".
void InstallNezavisimCard();
