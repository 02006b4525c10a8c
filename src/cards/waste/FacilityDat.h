#pragma once
// The waste facility cards, one class told apart by its kind: placement ("Паспорт: Размещение
// отходов", its type, area, years of operation and four texts on "Доп. сведения"),
// neutralisation and utilisation ("Способ"): location, the method as a list index, the waste
// classes with their volumes (stored at once through their own dialog) and a free text.
#include "cards/common/ElemCardForm.h"
#include <memory>

class QComboBox;
class QPlainTextEdit;
class TReportShablon;
class TWasteListGroup;

class TTKO_FacilityDatForm : public TElemCardForm
{
public:
    enum class TKind { Keeper, Neutralizer, Utiler };
    TTKO_FacilityDatForm(QWidget *Owner, TKind Kind);

    TKind Kind() const { return fKind; }
    void PrintBtnClick() override;
    // The printout filled from what the card shows, the waste classes as "Отходы".
    std::unique_ptr<TReportShablon> Report();

    QLineEdit *DBEdit1;                        // location
    QComboBox *SposobCBox;
    QLineEdit *DBEdit2 = nullptr, *DBEdit3 = nullptr, *DBEdit4 = nullptr;   // area, years (placement)
    TWasteListGroup *TrashGB;
    QPlainTextEdit *DBMemo1;
    QPlainTextEdit *DBMemo2 = nullptr, *DBMemo3 = nullptr, *DBMemo4 = nullptr, *DBMemo5 = nullptr;   // placement's texts
    QWidget *DopPage = nullptr;                // "Доп. сведения"

protected:
    void LoadOwn() override;
    void ApplyAccessOwn() override;

private:
    QString KeyPrefix() const;
    TKind fKind;
};

class TTKO_KeeperDatForm : public TTKO_FacilityDatForm
{
public:
    explicit TTKO_KeeperDatForm(QWidget *Owner) : TTKO_FacilityDatForm(Owner, TKind::Keeper) {}
};

class TTKO_NeutralizerDatForm : public TTKO_FacilityDatForm
{
public:
    explicit TTKO_NeutralizerDatForm(QWidget *Owner) : TTKO_FacilityDatForm(Owner, TKind::Neutralizer) {}
};

class TTKO_UtilerDatForm : public TTKO_FacilityDatForm
{
public:
    explicit TTKO_UtilerDatForm(QWidget *Owner) : TTKO_FacilityDatForm(Owner, TKind::Utiler) {}
};
