#pragma once
// "Паспорт: Строение": the consumer card of a drainage network with the discharge flow and the
// outlet's depth below ground and as an absolute mark.
#include "cards/common/PotrCardForm.h"

class TDepthCoupling;

class TPotrDrainForm : public TPotrCardForm
{
public:
    explicit TPotrDrainForm(QWidget *Owner);
    std::unique_ptr<TReportShablon> Report() override;

    QLineEdit *GlubinaEdit, *GlubinaAbsEdit;
    TDepthCoupling *Depths;

protected:
    void LoadOwn() override;
    void ApplyAccessOwn() override;
};
