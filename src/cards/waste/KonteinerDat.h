#pragma once
// "Паспорт: Контейнерная площадка": the fence type, the owner and the waste operator of a
// container site and the containers placed on it (stored at once through their own dialog).
#include "cards/common/ElemCardForm.h"
#include <memory>

class QComboBox;
class QToolButton;
class TReportShablon;
class TWasteListGroup;

// The waste operators (`TKO_Operators` (0, 1)) after "Не задано" (id 0); nothing chosen.
void FillWasteOperators(QComboBox *Box);

class TTKO_KonteinerDatForm : public TElemCardForm
{
public:
    explicit TTKO_KonteinerDatForm(QWidget *Owner);

    void PrinBtnClick();
    void OperatorBtnClick();
    void PrintBtnClick() override;
    // The printout filled from what the card shows, the placed containers as "Контейнеры".
    std::unique_ptr<TReportShablon> Report();

    QComboBox *ZaborTypeCB, *PrinCBox, *OperatorCBox;
    QToolButton *PrinBtn, *OperatorBtn;
    TWasteListGroup *KonteinersGB;
    QPlainTextEdit *DBMemo1;

protected:
    void FormShow() override;
    void LoadOwn() override;
    void ApplyAccessOwn() override;
};
