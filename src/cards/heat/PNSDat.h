#pragma once
// "Паспорт: Подкачивающая насосная станция": the pumping station's card with its pump group (the
// shut-off head, impeller resistance, nominal flow, number of pumps and their connection, where
// it stands), the alternative of a fixed head change, reheating, a pressure regulator, the
// internal-scheme switch, and the button opening the pump group chart.
#include "cards/common/ElemCardForm.h"
#include <memory>

class QGroupBox;
class TReportShablon;
class TSchemInCalcSwitch;

class TPNSDatForm : public TElemCardForm
{
public:
    explicit TPNSDatForm(QWidget *Owner);
    ~TPNSDatForm() override;

    // The regulator's panel is shown exactly while "Регулятор давления" is ticked.
    void HasRegulCBClick();
    // The head-change rule, at full technical access only: ticked, the head change opens and the
    // number of pumps and their connection close; unticked the other way round.
    void DBCheckBox1Click();
    // Opens a pump group chart of the station (non-modal, freed when closed; the card keeps none).
    void ChartBtnClick();
    void ElemSchemBtnClick();
    void PrintBtnClick() override;
    // The printout's template filled from what the card shows.
    std::unique_ptr<TReportShablon> Report();
    // The texts of the printout's named objects.
    QMap<QString, QString> PrintTexts() const;

    QLineEdit *DBEdit4, *DBEdit1, *DBEdit2, *DBEdit6, *DBEdit5, *DBEdit3, *DBEdit7;
    QComboBox *MestoCBox, *SchemCBox;
    QCheckBox *DBCheckBox1, *DBCheckBox2, *HasRegulCB, *DBCheckBox4;
    QWidget *RegPanel;
    QPlainTextEdit *DBMemo1;
    QToolButton *ElemSchemBtn, *ChartBtn;
    TSchemInCalcSwitch *SchemInRaschet;
    int AccNas = 0;   // the user's level of "Dat_PNS_Tehn" (0 until the access step)

protected:
    void LoadOwn() override;
    bool SaveLinked() override;
    void ApplyAccessOwn() override;
};
