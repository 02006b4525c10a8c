#pragma once
// "Паспорт: Потребитель ХВС": the consumer card of a water network with its cold-water system
// (gas heater, flow) and booster pump (head, resistance, count, scheme, or a change of the
// incoming head instead).
#include "cards/common/PotrCardForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;

class TPotrHydroForm : public TPotrCardForm
{
public:
    explicit TPotrHydroForm(QWidget *Owner);
    // Sends ahead what the card reads first at opening the element of those ids.
    static void SendReadsAhead(const TCardIds &Ids);

    // The pump rule: with "Изменение приходящего напора, м" ticked the extra head is editable
    // and the pump count and scheme are not; the reverse without it. Only where the pump group
    // may be changed.
    void DBCheckBox2Click();
    std::unique_ptr<TReportShablon> Report() override;

    QCheckBox *IsGColonkaCB, *DBCheckBox2;
    QLineEdit *DBEdit6, *DBEdit7, *DBEdit8, *DBEdit13;
    QComboBox *SchemCBox;

protected:
    void LoadOwn() override;
    void ApplyAccessOwn() override;
};
