#pragma once
// "Паспорт: Зависимая система отопления": the dependent heating system of a consumer or
// substation, fed from the network through an elevator or directly through throttle orifices,
// with its back-pressure orifice and regulator.
#include "cards/consumer/SystemCardForm.h"

class QCheckBox;
class QLabel;

class TZavisimForm : public TSystemCardForm
{
public:
    explicit TZavisimForm(QWidget *Owner);

    // The elevator fields are shown for an elevator connection only (their values are kept).
    void CBox1Change();
    void ElevsBtnClick();
    int ConnectionType() const override;

    QLineEdit *TemperDBEdit, *SoprDBEdit, *KolShaibDBEdit, *DiamDBEdit, *NumElevEdit, *SoploEdit, *KamEdit;
    QComboBox *CBox1, *ElevatorsCB;
    QToolButton *ElevsBtn;
    QList<QWidget *> ElevControls;   // the nine elevator controls

protected:
    bool CheckOwn() override;
    void FillLists() override;
    void LoadOwn() override;
    void ApplyAccessOwn() override;
};

// Registers the dependent heating card under "TZavisimForm".
void InstallZavisimCard();
