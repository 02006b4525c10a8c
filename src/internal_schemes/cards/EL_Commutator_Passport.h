#pragma once
// "Коммутационный аппарат": the data card of a switching device of a substation or one-line
// scheme (tabs "Главная", "Доп. инфо", "РЗиА", "Повреждения"). Its symbol follows "Включен" at
// once after a save; the two journals are those of the device's link target, stored by their
// editors at once.
#include "internal_schemes/cards/BasePassports.h"
#include "internal_schemes/cards/ElRefList.h"
#include <memory>

class QCheckBox;
class QTabWidget;
class TElJournalGrid;

class TEl_Commutator_PasspForm : public TGostBasePassportForm
{
public:
    TEl_Commutator_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);

    QTabWidget *PageControl;
    // "Главная": "Марка", "Включен", "Тип", "Uн, кВ", "Iн, A", "U рабочее, кВ", "I динам., A",
    // "Iкз, A", "Завод изготовитель", "Заводской номер", "Год выпуска", the four dates, "Тип привода".
    QLineEdit *DBEdit1;
    QCheckBox *IsSwitchCB;
    std::unique_ptr<TElRefList> Types;
    QLineEdit *DBEdit3, *DBEdit2, *DBEdit9, *DBEdit5, *DBEdit10, *DBEdit11, *DBEdit12, *DBEdit13;
    QLineEdit *DBEdit4, *DBEdit6, *DBEdit7, *DBEdit14;
    std::unique_ptr<TElRefList> Privods;
    // "Доп. инфо": "Сведения о перемещении", "Заземляющие ножи", "Исполнитель", "Принадлежность",
    // "Примечание".
    QPlainTextEdit *DBMemo2, *DBMemo3;
    QLineEdit *DBEdit8;
    std::unique_ptr<TElRefList> Prin;
    QPlainTextEdit *DBMemo1;
    TElJournalGrid *RZVST;      // "РЗиА"
    TElJournalGrid *DamagesVST; // "Повреждения"

protected:
    void LoadOwn(TClientDataSet &Kind) override;
    void UpdateElement() override;
};
