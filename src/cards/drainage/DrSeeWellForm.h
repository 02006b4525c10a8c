#pragma once
// "Паспорт: Смотровой колодец": an inspection well's depth beside its absolute mark, its working
// chamber, neck, transition, descent and hatch.
#include "cards/common/ElemCardForm.h"
#include <memory>

class TDepthCoupling;
class TReportShablon;

class TDrSeeWellForm : public TElemCardForm
{
public:
    explicit TDrSeeWellForm(QWidget *Owner);

    void PrintBtnClick() override;
    std::unique_ptr<TReportShablon> Report();

    QLineEdit *GeoDBEdit, *GlubinaEdit, *GlubinaAbsEdit, *KVisotaEdit, *KDiamEdit, *GVisotaEdit, *GDiamEdit;
    QComboBox *PerehodCB, *ShodCB, *LukCB;
    QPlainTextEdit *DBMemo1;
    TDepthCoupling *Depths;

protected:
    void LoadOwn() override;
    void ApplyAccessOwn() override;
    QString ApplyTextOf(TCardData Data) const override;
};
