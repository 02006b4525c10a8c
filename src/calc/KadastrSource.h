#pragma once
// "Кадастровые участки - сводная": the loads of the area's consumers and substations by
// cadastral plot.
#include "calc/LoadSummaryForm.h"

class TKadastrSourceForm : public TLoadSummaryForm
{
    Q_OBJECT
public:
    explicit TKadastrSourceForm(QWidget *Owner = nullptr);

protected:
    void FillLines(const TIstsList &Area) override;
    QString PrintSubtitle() const override { return QStringLiteral("Кадастровые участки - нагрузка"); }
    QString EmptyCaption() const override { return QStringLiteral("не назначен"); }
    TObjType LineType(const TElemNode &Line) const override { return IsValidObjType(Line.Tip) ? TObjType(Line.Tip) : obNil; }
};
