#pragma once
// The common data card ("Паспорт: " + the kind's caption) of every network kind without a card
// of its own: name, period, the needs-checking mark, documents, user parameters and printing.
#include "cards/common/ElemCardForm.h"
#include <memory>

class TReportShablon;

class TCommonElemCard : public TElemCardForm
{
public:
    explicit TCommonElemCard(QWidget *Owner);
    // The printout in the preview.
    void PrintBtnClick() override;
    // The printout's template filled from what the card shows.
    std::unique_ptr<TReportShablon> Report();

protected:
    // The card row of chambers and nodes comes in cdsUchInfo.
    void FormShow() override;
};
