#pragma once
// "Паспорт: Перепадный колодец": a drop well's inlet and outlet depths, each beside its absolute
// mark, its maximal flow and an optional booster pumping station, whose icon the well shows.
#include "cards/common/ElemCardForm.h"
#include <memory>

class QGroupBox;
class TDepthCoupling;
class TReportShablon;

class TDrKolodecForm : public TElemCardForm
{
public:
    explicit TDrKolodecForm(QWidget *Owner);

    // The pumping station's group follows its box.
    void IsNasosCBClick();
    void PrintBtnClick() override;
    std::unique_ptr<TReportShablon> Report();

    QLineEdit *GeoDBEdit, *VhGlubinaEdit, *VhGlubinaAbsEdit, *VihGlubinaEdit, *VihGlubinaAbsEdit;
    QLineEdit *DBEdit7, *DBEdit1, *DBEdit2, *DBEdit3;
    QCheckBox *IsNasosCB;
    QGroupBox *PNSGB;
    QPlainTextEdit *DBMemo1;
    TDepthCoupling *Inlet, *Outlet;

protected:
    void LoadOwn() override;
    void ApplyAccessOwn() override;
    void RefreshOwn() override;
    QString ApplyTextOf(TCardData Data) const override;
};

// The texts and order the two drainage wells share: missing rows as "[Схема]", "[Инфо]" and
// DepthWord ("Глубины", "Глубина"), refusals "(Схема)", "(Инфо)", "(DepthWord)", applied element,
// card row, depths and stopping at the first refusal.
void SetDrainWellOptions(TElemCardForm &Card, TCardOptions &Options, const QString &KindCaption, const QString &DepthWord);

// Registers both drainage wells' cards as their kinds' cards.
void InstallDrainWellCards();
