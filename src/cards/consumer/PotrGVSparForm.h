#pragma once
// "Паспорт: ГВС - параллельная": the hot water of a consumer or substation heated by one water
// heater in the parallel scheme, with its load trio, temperatures, resistance, orifices and
// regulator.
#include "cards/consumer/SystemCardForm.h"

class TPotrGVSparForm : public TSystemCardForm
{
public:
    explicit TPotrGVSparForm(QWidget *Owner);

    QLineEdit *TemperDBEdit, *SoprDBEdit, *DBEdit3, *KolShaibDBEdit, *DiamDBEdit;
    QLineEdit *OutletEdit;   // the heater outlet temperature ("DBEdit2" of the window)
    QComboBox *VodPodCBox;

protected:
    void ApplyAccessOwn() override;
};

// Registers the parallel hot-water card under "TPotrGVSparForm".
void InstallPotrGVSparCard();
