/*
 * Wires the schematic tools together at start-up and supplies two delete operations of the editor.
 * InstallSchemServices fills hook tables with callbacks, partly by calling the tools' own
 * installers, so the callbacks run later, when a hook or a toolbar action fires. One delete acts
 * on the element already being edited, the other switches the schematic into a mode. When they go
 * through, both reset SchemState to mdEdit first and end by refreshing the editor status and the
 * windows.
 */
#include "schematic/SchemServices.h"
#include "layers/VLLayers.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "platform/MessageBox.h"
#include "schematic/BgndObjects.h"
#include "schematic/EditorPanels.h"
#include "schematic/FindPodl.h"
#include "schematic/MeasureLineUnit.h"
#include "schematic/NewSearch.h"
#include "schematic/OneLineSchems.h"
#include "schematic/PrintSchem.h"
#include "schematic/Msg.h"
#include "schematic/SchemElemMenus.h"
#include "schematic/SchemInformer.h"
#include "schematic/SelObj.h"
#include "schematic/SelectionSets.h"
#include "schematic/SelectSymbol.h"
#include "schematic/ShowerObject.h"
#include "schematic/VLNavigation.h"
#include "schematic/VLSelectionDrawer.h"
#include "schematic/Vuborka.h"
#include "schematic/Schem.h"
#include "schematic/SchemElemLinks.h"
#include "schematic/SchemHooks.h"
#include "schematic/Stat.h"
#include "schematic/VLCaptionObject.h"
#include "schematic/widgets/PropertiesFrame.h"
#include "schematic/VLEditFrame.h"
#include "schematic/VLPrivyazka.h"
#include "schemcore/VLSchemState.h"
#include "shell/MainHooks.h"
#include <QAction>
#include <QApplication>

namespace {

// Gives null while the main window's Action service is unset, so callers must check the result
// before using the button.
QAction *EditorAction(const QString &Name)
{
    return MainServices.Action ? MainServices.Action(Name) : nullptr;
}

// Delete in the editor: after the user's yes the element being edited is deleted on the server
// and leaves the edit and the schematic; a never stored one is only dropped. A refusal keeps it
// in the edit.
void EditorDelete()
{
    TSchemObject *cur = ObjectsManadger ? ObjectsManadger->CurrObj() : nullptr;
    if (!cur)
        return;
    // An id below 1 marks an element that was never stored, so there is nothing to ask the server
    // for and cancelling the edit is enough.
    if (cur->Id() < 1) {
        CallHook(SchemHooks.EditorCancel);
        return;
    }
    // Stays false both when DeleteObj answers no and when it throws before the assignment, so
    // either way the element remains in the edit.
    bool deleted = false;
    RunShowingErrors([&] { deleted = cur->DeleteObj(true); });
    if (!deleted)
        return;
    // The array is looked up through cur before the editor state is reset. Del comes after the
    // reset and is the last use of cur, which must not be touched once it has left the array.
    TSchemObjectsArr *arr = ObjectsManadger->Objects(cur->ObjType());
    SchemState.InitOpers(mdEdit, true);
    ObjectsManadger->PauseSynhro(false);
    if (arr)
        arr->Del(cur);
    CallHook(SchemHooks.EditorUpdateStatus, true);
    CallHook(UpdateNavigationHook, true);
    CallHook(MainServices.UpdateSchemWindows);
}

// "Режим удаления элементов": a click on an element deletes it after the user's yes. An element
// left in the edit goes back to what is stored first; a button found up gives the transform
// mode instead.
void EditorDeleteMode()
{
    // The cancel needs the edit still in place, so it runs before InitOpers resets the state.
    if (ObjectsManadger && ObjectsManadger->CurrObj())
        CallHook(SchemHooks.EditorCancel);
    SchemState.InitOpers(mdEdit, true);
    QAction *button = EditorAction(QStringLiteral("edopDeleteBtn"));
    // A missing button counts as one found up. If the Action service is unset, the transform
    // lookup is null too, and the editor simply stays in the state InitOpers gave it.
    if (!button || !button->isChecked()) {
        if (QAction *transform = EditorAction(QStringLiteral("edopTransformBtn")))
            transform->trigger();
        return;
    }
    SchemState.SetMode(TSchemModeSet{mdDelete});
    CallHook(SchemHooks.EditorUpdateStatus, false);
    CallHook(MainServices.UpdateSchemWindows);
}

} // namespace

void InstallSchemServices()
{
    MainHooks.CreateSchemForm = [](QWidget *Owner) -> QWidget * { return CreateSchemForm(Owner); };
    MainHooks.ResetEditorState = [] { SchemState.Init(); };
    // The words go to the window active at the moment of the call; with no active window they are
    // dropped.
    SchemStateLinks.ShowModeWords = [](const QString &Words) {
        if (TSchemForm *f = TSchemForm::Active())
            f->SetPanelText(1, Words);
    };
    // The owner is asked for inside the lambda, because the active window at start-up is not the
    // one the user will call the dialog from.
    MainHooks.Actions.insert(QStringLiteral("acSchemStat"), [] { ShowStatForm(QApplication::activeWindow()); });
    MainHooks.Actions.insert(QStringLiteral("acSearchOwnBgnd"), [] { ShowPodlFindForm(QApplication::activeWindow()); });
    InstallBgndObjects();
    InstallPropsFrame();
    InstallCaptions();
    InstallEditFrame();
    InstallPrivyazka();
    InstallMeasureLine();
    // Elements know only the base window type, so a sender that is null or of another kind fails
    // the cast and nothing is drawn.
    SchemObjectLinks.DrawDevideLine = [](TSchemFormBase *Sender, const TPoint &P1, const TPoint &P2) {
        if (auto *w = dynamic_cast<TSchemForm *>(Sender))
            w->DrawDevideLine(P1, P2);
    };
    InstallEditorManager();
    // Set after InstallEditorManager, so this handler replaces any that the manager may have put
    // in the same entry.
    SchemHooks.EditorDelete = EditorDelete;
    InstallMsgForm();
    InstallSelectionDrawer();
    InstallSchemInformer();
    InstallNavigation();
    InstallElemMenus();
    SchemObjectLinks.BlinkRect = [](TSchemFormBase *Sender, const TRealRect &World) { BlinkWorldRect(Sender, World); };
    SchemObjectLinks.FlashRect = [](TSchemFormBase *Sender, const TRect &R) {
        // The inset brings the marks back onto the box: 100..150 becomes 105..145. A box under 10
        // pixels wide gets crossed edges, as 100..108 becomes 105..103, so the rectangle is made
        // valid after the conversion to world units and before it blinks.
        if (const TSchemViewParams *vp = Sender ? Sender->ViewParams() : nullptr) {
            // the marks stand 5 pixels outside the box
            TRealRect w = vp->ScreenToLocal(TRect{R.Left + 5, R.Top + 5, R.Right - 5, R.Bottom - 5});
            w.MakeValid();
            BlinkWorldRect(Sender, w);
        }
    };
    MainHooks.Actions.insert(QStringLiteral("edopDeleteBtn"), EditorDeleteMode);
    MainHooks.Actions.insert(QStringLiteral("acSelectElemsParam"), [] { ShowSelObjForm(QApplication::activeWindow()); });
    MainHooks.SelectMarkerSymbol = SelectMarkerSymbol;
    InstallElemLinkTool();
    InstallTKOMenus();
    InstallVuborka();
    InstallElemsSets();
    InstallNewSearch();
    InstallOneLineSchems();
    MainHooks.Actions.insert(QStringLiteral("acPrintSchem"), [] { ShowPrintSchemForm(QApplication::activeWindow()); });
}
