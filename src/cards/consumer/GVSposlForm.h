#pragma once
// The serial hot-water system cards, one card told apart by its options: the hot water heated
// in series together with the building's heating, in two stages with dependent heating
// ("Паспорт: ГВС 2-ступ. последовательная + ЗСО": the connection type with its elevator, the
// back-pressure orifice, the supply temperature checks and the schedule's return temperature) or
// independent ("Паспорт: ГВС 2-ступ. последовательная + НСО": the second circuit's temperatures,
// the expansion tank and the heating's own degree of under-heating), both with two head losses,
// two water heaters and the summer regime, posting both rows before applying either; or in one
// stage with dependent heating ("Паспорт: ГВС 1-ступ. посл. + ЗСО": one head loss, the hot-water
// and bypass orifices, one water heater, only the back-pressure check, each row applied in turn).
#include "cards/consumer/SystemCardForm.h"

class QGroupBox;

// What differs between the two serial cards.
struct TGVSposlOptions
{
    int Kind = 4;
    QString KeyPrefix;                 // "GVSposlZSO" or "GVSposlNSO"
    QString SystemApplyText, InletApplyText;
    QString OutletLabel;               // the heater outlet temperature's label
    QString StepGVSField;              // the hot-water heaters' degree of under-heating
    bool Dependent = true;             // the connection group (ЗСО), else the second circuit (НСО)
    bool OneStage = false;             // one heater: one head loss, the hot-water and bypass orifices, one water heater, no summer regime
};

class TGVSposlForm : public TSystemCardForm
{
public:
    TGVSposlForm(QWidget *Owner, const TGVSposlOptions &Options);

    // The design loads as contract load times coefficient ("0" when either is no number).
    void NagrOUpdate();
    void NagrGVSUpdate();
    // The elevator controls shown for "элеваторное" only (their values are kept and saved).
    void CBox1Change();
    void ElevsBtnClick();
    int ConnectionType() const override;
    bool Dependent() const { return fOptions.Dependent; }

    QLineEdit *NagrOEdit, *NagrESOEdit, *KoefNagrOEdit, *TemperOtopEdit, *SoprOtopEdit;
    QLineEdit *NagrGVSEdit, *NagrESGVSEdit, *KoefNagrGVSEdit, *TemperGVSEdit, *SoprGVS1Edit, *DBEdit7;
    QLineEdit *SoprGVS2Edit = nullptr, *Edit1 = nullptr;   // the two-stage cards' own
    // The one-stage card's orifices on the hot-water line and on the bypass.
    QLineEdit *KolGVSEdit = nullptr, *DiamGVSEdit = nullptr, *KolBypassEdit = nullptr, *DiamBypassEdit = nullptr;
    QLineEdit *KolShaibEdit, *DiamEdit;             // the throttle orifices
    QLineEdit *DBEdit3 = nullptr, *DBEdit4 = nullptr, *DBEdit5 = nullptr, *DBEdit6 = nullptr;   // the summer regime
    QGroupBox *SummerGroup = nullptr;                                                   // "Летний режим"
    // The dependent card's own (none on the other).
    QComboBox *CBox1 = nullptr, *ElevatorsCB = nullptr;
    QLineEdit *NumElevEdit = nullptr, *DiamKamEdit = nullptr, *SoploEdit = nullptr;
    QToolButton *ElevsBtn = nullptr;
    QList<QWidget *> ElevControls;   // the nine elevator controls
    // The independent card's own (none on the other).
    QLineEdit *Edit2 = nullptr, *TempPEdit = nullptr, *TempOEdit = nullptr;
    QGroupBox *TempGroup = nullptr;   // "Температурный режим 2-го контура"

protected:
    bool CheckOwn() override;
    void FillLists() override;
    void LoadOwn() override;
    void ApplyAccessOwn() override;

private:
    QWidget *MakeConnection();
    QWidget *MakeSecondCircuit();
    QWidget *MakeRightColumn();

    TGVSposlOptions fOptions;
};

class TPotrGVSspForm : public TGVSposlForm
{
public:
    explicit TPotrGVSspForm(QWidget *Owner);
};

class TGVSspNSOForm : public TGVSposlForm
{
public:
    explicit TGVSspNSOForm(QWidget *Owner);
    QLineEdit *KolShaibDBEdit, *DiamDBEdit;
};

// "Паспорт: ГВС 1-ступ. посл. + ЗСО": one heater stage in series with the dependent heating.
class TGVSpredZSOForm : public TGVSposlForm
{
public:
    explicit TGVSpredZSOForm(QWidget *Owner);
};

// Registers "TPotrGVSspForm", "TGVSspNSOForm" and "TGVSpredZSOForm".
void InstallGVSposlCards();
