#pragma once
// "Паспорт: ГВС 2-ступенчатая смешанная": the hot water of a consumer or substation heated in two
// water-heater stages in the mixed scheme, with its own load trio and the combined (heating and
// hot water) one, the temperatures, the degree of under-heating and the two water heaters.
#include "cards/consumer/SystemCardForm.h"

class TPotrGVS2smForm : public TSystemCardForm
{
public:
    explicit TPotrGVS2smForm(QWidget *Owner);

    // The combined design load as its contract load times its coefficient ("0" when either is
    // no number).
    void SNagrUpdate();

    QLineEdit *SNagrDBEdit, *SNagrESDBEdit, *KoefNagrSEdit;
    QLineEdit *TemperDBEdit, *SoprDBEdit, *TempObrDBEdit, *DBEdit3, *KolShaibDBEdit, *DiamDBEdit;

protected:
    void ApplyAccessOwn() override;
};

// Registers the two-stage mixed hot-water card under "TPotrGVS2smForm".
void InstallPotrGVS2smCard();
