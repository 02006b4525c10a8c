#pragma once
// "Паспорт: Строение" of a waste network: the building that produces waste, with its refuse
// chutes, waste operator, the container site it is served by (shown, never written) and its waste
// classes (stored at once through their own dialog).
#include "cards/common/PotrCardForm.h"

class QComboBox;
class QToolButton;
class TWasteListGroup;

class TPotrTKOForm : public TPotrCardForm
{
public:
    explicit TPotrTKOForm(QWidget *Owner);

    void OperatorBtnClick();
    std::unique_ptr<TReportShablon> Report() override;

    QLineEdit *KonteinerEdit, *ChutesEdit, *ChutesWorkEdit;
    QComboBox *OperatorCBox;
    QToolButton *OperatorBtn;
    TWasteListGroup *TrashGB;

protected:
    void FormShow() override;
    void LoadOwn() override;
    void ApplyAccessOwn() override;
};
