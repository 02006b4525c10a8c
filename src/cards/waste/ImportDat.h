#pragma once
// "Паспорт: Импорт/Экспорт отходов": the direction of a waste import or export point (its
// element's subtype after a save, so that every schematic window draws it at once), region,
// operator, contract and the point's waste classes (stored at once through their own dialog).
#include "cards/common/ElemCardForm.h"
#include <memory>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QToolButton;
class TReportShablon;
class TWasteListGroup;

class TTKO_ImportDatForm : public TElemCardForm
{
public:
    explicit TTKO_ImportDatForm(QWidget *Owner);

    // The chosen direction: 0 import, 1 export, -1 none.
    int Direction() const;
    void OperatorBtnClick();
    void PrintBtnClick() override;
    // The printout filled from what the card shows ("Тип" empty without a direction), the waste
    // classes as "Отходы".
    std::unique_ptr<TReportShablon> Report();

    QGroupBox *TypeRG;
    QRadioButton *ImportRB, *ExportRB;
    QLineEdit *DBEdit1, *DBEdit2;
    QComboBox *OperatorCBox;
    QToolButton *OperatorBtn;
    TWasteListGroup *TrashGB;
    QPlainTextEdit *DBMemo1;

protected:
    void FormShow() override;
    void LoadOwn() override;
    void OwnWrites(QVector<TCardWrite> &Writes) override;
    void RefreshOwn() override;
    void ApplyAccessOwn() override;

private:
    void SetDirection(int Value);
    QButtonGroup *fTypeGroup;
    int fLoadedDirection = -1;
};

// Registers the waste cards and makes them the cards of their element types.
void InstallWasteCards();
