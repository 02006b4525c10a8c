#pragma once
// "Трансформатор напряжения": the data card of a power transformer of a substation or one-line
// scheme (tabs "Главная", "Обмотки", "Обслуживание", "Дефекты", "Повреждения"). Its fixed lists
// store the item's code (a stored code no item has shows no choice and stays); after a save the
// symbol shows the saved winding schemes. The three journals are those of the link target.
#include "internal_schemes/cards/BasePassports.h"
#include "internal_schemes/cards/ElRefList.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QTabWidget;
class TElJournalGrid;

class TEl_TransfU_PasspForm : public TGostBasePassportForm
{
public:
    TEl_TransfU_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);

    QTabWidget *PageControl;
    QComboBox *NaznCBox;                // "Назначение": 0 power, 1 voltage transformer
    std::unique_ptr<TElRefList> Tip;    // "Тип"
    // "Номер", "Инвент. номер", "Год выпуска", "Год ввода в эксплуатацию", "Полный вес, кг",
    // "Вес масла, кг", "Uкз, %", "Iхх, %", "Мощность, КВа".
    QLineEdit *DBEdit1, *DBEdit9, *DBEdit7, *DBEdit10, *DBEdit11, *DBEdit12, *DBEdit14, *DBEdit15, *DBEdit13;
    std::unique_ptr<TElRefList> Prin;
    QCheckBox *DBCheckBox1;             // "Возможность регулирования"
    QComboBox *PBVPlaceCBox;            // "Положение": 1..5
    QLineEdit *PBVDelta[5];             // "диапазоны регулирования"
    QPlainTextEdit *DBMemo2, *DBMemo1;  // "Сведения о перемещениях", "Примечание"
    QComboBox *KolObmotokCBox;          // "Количество обмоток": 1..3
    QComboBox *UnionGroupCBox;          // "Группа соединения": 0..12 and an empty 13
    QComboBox *SchemaCBox[3];           // "Схема соединения" of the windings 1..3
    QLineEdit *UnomEdit[3], *InomEdit[3];
    TElJournalGrid *ServiceVST, *DefectsVST, *DamagesVST;

protected:
    void LoadOwn(TClientDataSet &Kind) override;
    void UpdateElement() override;
};
