#include "schematic/SchemServices.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "platform/MessageBox.h"
#include "schematic/BgndObjects.h"
#include "schematic/FindPodl.h"
#include "schematic/Schem.h"
#include "schematic/SchemHooks.h"
#include "schematic/Stat.h"
#include "schematic/VLCaptionObject.h"
#include "schematic/widgets/PropertiesFrame.h"
#include "schemcore/VLSchemState.h"
#include "shell/MainHooks.h"
#include "shell/settings/VLSettings.h"

namespace {

// Enter in the editor: the element being edited is checked and stored; a stored element leaves
// the edit (a new one keeps its type chosen for the next), one that could not be stored stays in
// it with the user's changes.
void EditorSave()
{
    TSchemObject *cur = ObjectsManadger ? ObjectsManadger->CurrObj() : nullptr;
    if (!cur)
        return;
    if (ObjectsManadger->CurrObjMode() == omGeomRect) {
        ShowMessage(QStringLiteral("Завершите операцию создания геометрии элемента!"));
        return;
    }
    if (!cur->IsValid(true))
        return;
    const bool isNew = cur->Id() < 1;
    if (!cur->SaveToBase(true))
        return;
    cur->SetInEdit(false);
    if (isNew && ParamSet.IsNewPassport)
        cur->GetInfo();
    SchemState.InitOpers(mdEdit, !isNew);
    if (SchemObjectLinks.UpdateEditorStatus)
        SchemObjectLinks.UpdateEditorStatus(true);
    ObjectsManadger->PauseSynhro(false);
    CallHook(MainServices.UpdateSchemWindows);
}

// Escape in the editor: the element's changes are dropped (a never stored element goes).
void EditorCancel()
{
    TSchemObject *cur = ObjectsManadger ? ObjectsManadger->CurrObj() : nullptr;
    if (!cur)
        return;
    TSchemObjectsArr *arr = ObjectsManadger->Objects(cur->ObjType());
    const bool stored = cur->Id() >= 0;
    if (arr)
        arr->CancelChange(cur);
    if (stored)
        cur->SetInEdit(false);
    SchemState.InitOpers(mdEdit, true);
    if (SchemObjectLinks.UpdateEditorStatus)
        SchemObjectLinks.UpdateEditorStatus(true);
    ObjectsManadger->PauseSynhro(false);
    CallHook(MainServices.UpdateSchemWindows);
}

} // namespace

#include <QApplication>

void InstallSchemServices()
{
    MainHooks.CreateSchemForm = [](QWidget *Owner) -> QWidget * { return CreateSchemForm(Owner); };
    MainHooks.ResetEditorState = [] { SchemState.Init(); };
    SchemStateLinks.ShowModeWords = [](const QString &Words) {
        if (TSchemForm *f = TSchemForm::Active())
            f->SetPanelText(1, Words);
    };
    MainHooks.Actions.insert(QStringLiteral("acSchemStat"), [] { ShowStatForm(QApplication::activeWindow()); });
    MainHooks.Actions.insert(QStringLiteral("acSearchOwnBgnd"), [] { ShowPodlFindForm(QApplication::activeWindow()); });
    InstallBgndObjects();
    InstallPropsFrame();
    InstallCaptions();
    SchemObjectLinks.DrawDevideLine = [](TSchemFormBase *Sender, const TPoint &P1, const TPoint &P2) {
        if (auto *w = dynamic_cast<TSchemForm *>(Sender))
            w->DrawDevideLine(P1, P2);
    };
    SchemHooks.EditorSave = EditorSave;
    SchemHooks.EditorCancel = EditorCancel;
}
