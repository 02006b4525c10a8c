#pragma once
// "Нагрузки - сводная": the design or contract loads of the consumers of each contour or source
// of the area.
#include "calc/LoadSummaryForm.h"

class QCheckBox;
class QRadioButton;

class TNagrsSourceForm : public TLoadSummaryForm
{
    Q_OBJECT
public:
    explicit TNagrsSourceForm(QWidget *Owner = nullptr);

    QRadioButton *NagrDesign, *NagrContract; // NargTypeRG "Тип нагрузки": "расчетная" (0), "договорная" (1)
    QCheckBox *IsSwitchedCB;

protected:
    void FillLines(const TIstsList &Area) override;
    QString PrintSubtitle() const override { return QStringLiteral("Сводная по нагрузкам"); }
    TObjType LineType(const TElemNode &Line) const override { return GetObjTypeByTypeInd(Line.Tip); }
};
