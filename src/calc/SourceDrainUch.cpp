#include "calc/SourceDrainUch.h"
#include "shell/MainHooks.h"

TSourceDrainUchForm::TSourceDrainUchForm(QWidget *Owner) : TSourceUchForm(Owner) { fElemKind = obDrTruba; }

void TSourceDrainUchForm::Open()
{
    if (!MainServices.OpenMDIForm)
        return;
    QWidget *w = MainServices.OpenMDIForm(QStringLiteral("SourceDrainUchForm_202"),
                                          [](QWidget *Owner) -> QWidget * { return new TSourceDrainUchForm(Owner); });
    if (auto *f = qobject_cast<TSourceDrainUchForm *>(w)) {
        f->SetTableType(202);
        f->FillGrid();
    }
}
