#pragma once
// "Паспорт: Резервуар чистой воды": the reservoir's card with what the hydraulic calculation takes
// from it: water level, well capacity, the outlet, the pump group and an optional fixed outlet
// head and water flow, each value edit switched by its own box.
#include "cards/common/ElemCardForm.h"
#include <memory>

class TReportShablon;

class THydroRezervWhaterForm : public TElemCardForm
{
public:
    explicit THydroRezervWhaterForm(QWidget *Owner);

    // Each outlet box enables its own value edit (only where the key allows changes).
    void UseNaporP_CBClick();
    void FixRashodCBoxClick();
    void PrintBtnClick() override;
    // The printout's template filled from what the card shows; the head and flow rows only
    // while their boxes are ticked.
    std::unique_ptr<TReportShablon> Report();

    QLineEdit *DBEdit1, *DBEdit2, *DBEdit3, *DBEdit4, *DBEdit5, *DBEdit6, *DBEdit7, *DBEdit8;
    QCheckBox *DBCheckBox1, *UseNaporPCBox, *FixRashodCBox;
    QLineEdit *NaporPEdit, *FixRashodEdit;
    QComboBox *SchemCBox;
    QPlainTextEdit *DBMemo3;

protected:
    void LoadOwn() override;
    bool CheckOwn() override;
    void ApplyAccessOwn() override;
    QString ApplyTextOf(TCardData Data) const override;

private:
    // The box rule of one value edit.
    void OutletRule(QCheckBox *Box, QLineEdit *Edit);
    int MainLevel() const;
};

// Registers the card as the reservoir kind's card.
void InstallReservoirCard();
