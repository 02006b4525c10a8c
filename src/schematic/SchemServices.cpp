#include "schematic/SchemServices.h"
#include "layers/VLLayers.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "platform/MessageBox.h"
#include "schematic/BgndObjects.h"
#include "schematic/FindPodl.h"
#include "schematic/Schem.h"
#include "schematic/SchemHooks.h"
#include "schematic/Stat.h"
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

// Delete in the editor: after the user's yes the element being edited is deleted on the server
// and leaves the edit and the schematic; a never stored one is only dropped. A refusal keeps it
// in the edit.
void EditorDelete()
{
    TSchemObject *cur = ObjectsManadger ? ObjectsManadger->CurrObj() : nullptr;
    if (!cur)
        return;
    if (cur->Id() < 1) {
        EditorCancel();
        return;
    }
    bool deleted = false;
    RunShowingErrors([&] { deleted = cur->DeleteObj(true); });
    if (!deleted)
        return;
    TSchemObjectsArr *arr = ObjectsManadger->Objects(cur->ObjType());
    SchemState.InitOpers(mdEdit, true);
    if (SchemObjectLinks.UpdateEditorStatus)
        SchemObjectLinks.UpdateEditorStatus(true);
    ObjectsManadger->PauseSynhro(false);
    if (arr)
        arr->Del(cur);
    CallHook(UpdateNavigationHook, true);
    CallHook(MainServices.UpdateSchemWindows);
}

// The operation buttons of the editor: at most one is down, all may be up.
const char *const OperationButtons[] = {"edopTransformBtn", "edopRotateBtn", "edopVertexBtn", "edopDevideBtn", "edopDeleteBtn"};

void ReleaseOtherOperations(const char *Down)
{
    for (const char *name : OperationButtons)
        if (qstrcmp(name, Down) != 0)
            if (QAction *a = MainServices.Action ? MainServices.Action(QString::fromLatin1(name)) : nullptr)
                a->setChecked(false);
}

// Transform, rotate, vertices, split: the element being edited takes the object mode.
void EditorObjMode(const char *Button, TObjMode Mode)
{
    ReleaseOtherOperations(Button);
    SchemState.SetMode(TSchemModeSet{mdEdit});
    if (TSchemObject *cur = ObjectsManadger ? ObjectsManadger->CurrObj() : nullptr)
        cur->SetObjMode(Mode);
    else if (ObjectsManadger)
        ObjectsManadger->SetCurrObjMode(Mode);
    if (SchemState.fOper != opNew && SchemState.fOper != opGeomRect)
        SchemState.SetOper(opNil);
    if (SchemObjectLinks.UpdateEditorStatus)
        SchemObjectLinks.UpdateEditorStatus(false);
}

// Delete mode: a click on an element deletes it after the user's yes; released, the transform
// button goes down instead.
void EditorDeleteMode()
{
    ReleaseOtherOperations("edopDeleteBtn");
    QAction *button = MainServices.Action ? MainServices.Action(QStringLiteral("edopDeleteBtn")) : nullptr;
    if (TSchemObject *cur = ObjectsManadger ? ObjectsManadger->CurrObj() : nullptr) {
        // An element left in the edit goes back to what is stored.
        if (TSchemObjectsArr *arr = ObjectsManadger->Objects(cur->ObjType()))
            arr->CancelChange(cur);
        if (cur->Id() >= 0)
            cur->SetInEdit(false);
        ObjectsManadger->PauseSynhro(false);
    }
    SchemState.InitOpers(mdEdit, true);
    if (!button || !button->isChecked()) {
        if (QAction *t = MainServices.Action ? MainServices.Action(QStringLiteral("edopTransformBtn")) : nullptr)
            t->setChecked(true);
        EditorObjMode("edopTransformBtn", omMove);
    } else {
        SchemState.SetMode(TSchemModeSet{mdDelete});
    }
    CallHook(MainServices.UpdateSchemWindows);
}

} // namespace

#include <QAction>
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
    SchemObjectLinks.DrawDevideLine = [](TSchemFormBase *Sender, const TPoint &P1, const TPoint &P2) {
        if (auto *w = dynamic_cast<TSchemForm *>(Sender))
            w->DrawDevideLine(P1, P2);
    };
    SchemHooks.EditorSave = EditorSave;
    SchemHooks.EditorCancel = EditorCancel;
    SchemHooks.EditorDelete = EditorDelete;
    MainHooks.Actions.insert(QStringLiteral("edopTransformBtn"), [] { EditorObjMode("edopTransformBtn", omMove); });
    MainHooks.Actions.insert(QStringLiteral("edopRotateBtn"), [] { EditorObjMode("edopRotateBtn", omRotate); });
    MainHooks.Actions.insert(QStringLiteral("edopVertexBtn"), [] { EditorObjMode("edopVertexBtn", omVertex); });
    MainHooks.Actions.insert(QStringLiteral("edopDevideBtn"), [] { EditorObjMode("edopDevideBtn", omDevide); });
    MainHooks.Actions.insert(QStringLiteral("edopDeleteBtn"), EditorDeleteMode);
}
