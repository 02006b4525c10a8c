#pragma once
// "Паспорт: ГВС - открытая": the open hot-water system, its water drawn straight from the
// network's pipes (supply and return, supply, return, or through an elevator in heating networks
// of base 0), with its circulation line given by a share of the hot-water flow or by a
// temperature drop. The draw-off type switches the elevator's parameters, the circulation box the
// circulation panel; an elevator always circulates. The opener reads the saved draw-off type and
// circulation back for its picture.
#include "cards/consumer/SystemCardForm.h"

class QGroupBox;

class TGVSelevForm : public TSystemCardForm
{
public:
    explicit TGVSelevForm(QWidget *Owner);

    // The elevator's parameters for "Элеватор" only, which also ticks and locks "Циркуляция";
    // another type leaves the tick and unlocks the box at full access.
    void RegTypeCBoxChange();
    // The circulation panel follows its box.
    void HasCircCBClick();
    // The share edit for the first way, the temperature drop for the second, none without one.
    void TipRashodCBoxChange();
    void ElevsBtnClick();
    // "Отсутствует", "Не указано" (both 0), then the book's types; Id chosen when the book has it.
    void FillElevTypes(int Id);
    int DrawOffIndex() const override;
    bool Circulation() const override;

    QComboBox *RegTypeCBox, *TipRashodCBox, *ElevatorsCB;
    QLineEdit *TempGVSEdit, *KoefPSEdit, *TempVozEdit, *SoprEdit, *DolRashodEdit, *DeltaTempEdit;
    QLineEdit *KolShaibDBEdit, *DiamDBEdit;         // the circulation orifice (Ш1)
    QLineEdit *KolShaib2Edit, *DiamShaib2Edit;      // the back-pressure orifice (Ш2)
    QLineEdit *NumElevEdit, *SoploEdit, *TempSmeshEdit, *KamEdit;
    QCheckBox *HasCircCB;
    QWidget *CirkPanel;
    QGroupBox *ElevGBox;
    QToolButton *ElevsBtn;
    QLabel *DolRashodLab, *DeltaTempLab;
    QList<QLabel *> ElevLabels;
    int MainAcc = 2;   // the level of the heat group

protected:
    void BeforeLoad() override;
    void FillLists() override;
    void LoadOwn() override;
    void ApplyAccessOwn() override;
};

// Registers "TGVSelevForm".
void InstallGVSelevCard();
