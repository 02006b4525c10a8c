#include "schematic/SchemServices.h"
#include "model/SchemObjectLinks.h"
#include "schematic/Schem.h"
#include "schemcore/VLSchemState.h"
#include "shell/MainHooks.h"

void InstallSchemServices()
{
    MainHooks.CreateSchemForm = [](QWidget *Owner) -> QWidget * { return CreateSchemForm(Owner); };
    MainHooks.ResetEditorState = [] { SchemState.Init(); };
    SchemStateLinks.ShowModeWords = [](const QString &Words) {
        if (TSchemForm *f = TSchemForm::Active())
            f->SetPanelText(1, Words);
    };
    SchemObjectLinks.DrawDevideLine = [](TSchemFormBase *Sender, const TPoint &P1, const TPoint &P2) {
        if (auto *w = dynamic_cast<TSchemForm *>(Sender))
            w->DrawDevideLine(P1, P2);
    };
}
