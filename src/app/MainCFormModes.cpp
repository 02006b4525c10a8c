// The main window's schematic modes (selection, markers, ruler), the selection and marker
// commands and the move to the parent contour.
#include "app/MainCForm.h"
#include "model/Konturs.h"
#include "model/forms/KontursForm.h"
#include "model/ObjectsManadger.h"
#include "platform/MessageBox.h"
#include "platform/Ribbon.h"
#include "schematic/ObjActions.h"
#include "schemcore/VLSchemState.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "styles/VLSymbols.h"
#include <QAction>

namespace {
// SwitchPointerMode, the ruler and ReEnableEditor pass this one index, so the editor tab is hidden
// and shown together with acEditObjMode.
constexpr int EditorTabIndex = 1;
// ReEnableEditor compares it with the whole text of KonturEdit, so the two must match character
// for character.
const QString NotFoundKontur = QStringLiteral("НЕ НАЙДЕН");
} // namespace

// True means the command must stop, and the user has already been told why. Edit mode alone is not
// enough: with no current object, or no object manager, the command goes on. Callers behind a
// checkable button also have to uncheck it, because the click has already switched it.
bool TMainCForm::RefuseWhileEditing()
{
    if (!SchemState.Has(mdEdit) || !ObjectsManadger || !ObjectsManadger->CurrObj())
        return false;
    ShowMessage(QStringLiteral("Вы находитесь в режиме редактирования объекта. Нажмите кнопку записи или отмены изменений."));
    return true;
}

// Sets the edit action and the editor tab from the access right, so it can turn them off as well
// as on: fn_Edit equal to 2 gives both, any other value takes both away.
void TMainCForm::ReEnableEditor()
{
    // With no contour found, both stay as the caller left them, for instance disabled after a
    // pointer mode.
    if (KonturEdit->text() == NotFoundKontur)
        return;
    const bool editor = GetAccType(QStringLiteral("fn_Edit")) == 2;
    SetActionEnabled(TActionLayer::State, QStringLiteral("acEditObjMode"), editor);
    SetTabVisible(TActionLayer::State, EditorTabIndex, editor);
}

namespace {
// The mode switches of the selection and marker actions share these steps.
void SwitchPointerMode(TMainCForm *w, TSchemMode Mode, bool On)
{
    if (On) {
        // The three pointer modes exclude one another, so all are taken out before the new one
        // goes in; other members stay. With {mdInfo, mdMarker} and Mode = mdSelect the result is
        // {mdInfo, mdSelect}.
        SchemState.SetMode(SchemState.fMode - TSchemModeSet{mdSelect, mdMarker, mdMeasureLine} + TSchemModeSet{Mode});
        w->SetActionEnabled(TMainCForm::TActionLayer::State, QStringLiteral("acInfoObjMode"), false);
        w->SetActionEnabled(TMainCForm::TActionLayer::State, QStringLiteral("acEditObjMode"), false);
        w->SetTabVisible(TMainCForm::TActionLayer::State, EditorTabIndex, false);
        // The button is unchecked before the hook is called, so a hook that reads its state finds
        // the ruler off.
        if (QAction *ruler = w->Action(QStringLiteral("acMeasureLine")); ruler && ruler->isChecked()) {
            ruler->setChecked(false);
            // the ruler's own switch hides it
            CallHook(MainHooks.Actions.value(QStringLiteral("acMeasureLine")));
        }
    } else {
        // Only the mode being switched off leaves the set. Then the information action and, if the
        // access right allows, the editor are given back.
        SchemState.SetMode(SchemState.fMode - TSchemModeSet{Mode});
        w->SetActionEnabled(TMainCForm::TActionLayer::State, QStringLiteral("acInfoObjMode"), true);
        w->SetActionEnabled(TMainCForm::TActionLayer::State, QStringLiteral("acMoveScreen"), true);
        w->ReEnableEditor();
    }
    w->UpdateSchemWindows();
}
} // namespace

namespace {
// Selection and marker modes: refused while editing and outside a schematic window.
void PointerModeExecute(TMainCForm *w, const QString &Name, TSchemMode Mode)
{
    // The click has already toggled the button, so its checked state is the wanted state. On
    // refusal it is unchecked again, so that it does not show a mode that was never set. Editing
    // is tested first and gives a message; a missing schematic window is passed over silently.
    QAction *a = w->Action(Name);
    if (w->RefuseWhileEditing() || !w->GetActiveSchemForm()) {
        a->setChecked(false);
        return;
    }
    SwitchPointerMode(w, Mode, a->isChecked());
}
} // namespace

void TMainCForm::acSelElemsExecute()
{
    PointerModeExecute(this, QStringLiteral("acSelElems"), mdSelect);
}

void TMainCForm::acMarkerElemsExecute()
{
    PointerModeExecute(this, QStringLiteral("acMarkerElems"), mdMarker);
}

void TMainCForm::acMeasureLineExecute()
{
    // Follows the steps of SwitchPointerMode but does not ask for an active schematic window, and
    // hands the mode change to the hook when there is one. Without a hook it changes fMode itself.
    QAction *a = Action(QStringLiteral("acMeasureLine"));
    if (RefuseWhileEditing()) {
        a->setChecked(false);
        return;
    }
    const bool on = a->isChecked();
    if (on) {
        SetActionEnabled(TActionLayer::State, QStringLiteral("acInfoObjMode"), false);
        SetActionEnabled(TActionLayer::State, QStringLiteral("acEditObjMode"), false);
        SetTabVisible(TActionLayer::State, EditorTabIndex, false);
        // This changes only the button. The mdSelect member is taken out of fMode by the fallback
        // below when no hook is registered.
        Action(QStringLiteral("acSelElems"))->setChecked(false);
    } else {
        SetActionEnabled(TActionLayer::State, QStringLiteral("acInfoObjMode"), true);
        ReEnableEditor();
    }
    // The ruler itself (its mode member, showing and hiding) belongs to the schematic window.
    if (const auto ruler = MainHooks.Actions.value(QStringLiteral("acMeasureLine")))
        ruler();
    else
        SchemState.SetMode(on ? SchemState.fMode - TSchemModeSet{mdSelect} + TSchemModeSet{mdMeasureLine}
                              : SchemState.fMode - TSchemModeSet{mdMeasureLine});
    UpdateSchemWindows();
}

void TMainCForm::acUnselectExecute()
{
    if (!GetActiveSchemForm())
        return;
    // The setting and the button are changed together; the handler of acShowSelection copies the
    // other way, from button to setting, so the two must not drift apart.
    ParamSet.ShowSelection = true;
    Action(QStringLiteral("acShowSelection"))->setChecked(true);
    ObjectsManadger->CancelObjSelection();
    UpdateSchemWindows();
}

void TMainCForm::acSetMarkerSymbolExecute()
{
    // The chooser starts from the active symbol's id, or from 0 when none is active. A result of
    // zero or less leaves the active symbol and the caption unchanged. The hook is called
    // untested, because WireModeActions wires this command only when the hook is set.
    TSymbol *active = ObjectsManadger->MarkersManadger.ActiveSymbol;
    const int id = MainHooks.SelectMarkerSymbol(this, active ? active->Id() : 0);
    if (id <= 0)
        return;
    ObjectsManadger->MarkersManadger.SetActive(id);
    // The active symbol is read again, as the pointer taken above belongs to the previous choice.
    if (ObjectsManadger->MarkersManadger.ActiveSymbol && MainHooks.ActiveMarkerSymbolCaption)
        Action(QStringLiteral("acSetMarkerSymbol"))
            ->setText(QStringLiteral("Текущий символ - ") + MainHooks.ActiveMarkerSymbolCaption());
}

// Looks the parent up in a freshly opened contour list, decides the outcome while the wait window
// is up, and reports a refusal only after it has gone.
void TMainCForm::acGoToParentExecute()
{
    if (SchemState.Has(mdEdit) && ObjectsManadger->CurrObj()) {
        ShowMessage(QStringLiteral("Вы не можете перейти в другой контур пока находитесь в режиме редактирования!"));
        return;
    }
    if (DynamicLoad && !ShowRequest(QStringLiteral("Вы находитесь в режиме динамической загрузки. Продолжить переход?")))
        return;
    // Nothing remains when the active contour or its parent has no row in the list; the command
    // then ends without a move or a message.
    enum { Nothing, AtTop, Closed, Move } outcome = Nothing;
    int parent = 0;
    QString caption;
    {
        // Lives to the end of this block, so the wait window is gone before the message boxes
        // below open.
        TWaitScope wait;
        TClientDataSet &ds = DM->cdsPotrSystem;
        // The data set is closed around KontursCall and opened again, so the search runs on newly
        // read rows.
        ds.Close();
        KontursCall(0, 0, 0, 1);
        ds.Open();
        if (ds.Locate(QStringLiteral("Id"), ObjectsManadger->ActiveKontur.Id)) {
            // Must be read before the next Locate, which moves the data set to another row. If
            // contour 12 has IdFrom 5, row 5 is located next and gives the caption and access; an
            // IdFrom of 0 means there is no parent.
            parent = ds.FieldByName(QStringLiteral("IdFrom")).AsInteger();
            if (parent == 0)
                outcome = AtTop;
            else if (ds.Locate(QStringLiteral("Id"), parent)) {
                caption = ds.FieldByName(QStringLiteral("Caption")).AsString();
                // A negative IdKon closes the parent unless the user has access to all contours.
                // An IdKon of -1 gives Closed without that access and Move with it; 0 gives Move
                // either way.
                outcome = !AllKontursAccess && ds.FieldByName(QStringLiteral("IdKon")).AsInteger() < 0 ? Closed : Move;
            }
        }
        if (outcome == Move) {
            // The new contour is made active before the load hook runs, so the hook works with the
            // parent. Outside dynamic loading no schematic is loaded here.
            SetActiveKontur(parent, caption, false);
            if (DynamicLoad)
                CallHook(MainHooks.LoadKonturSchem);
            UpdateSchemWindows();
        }
    }
    if (outcome == AtTop)
        ShowMessage(QStringLiteral("Текущий контур находится на вершине дерева контуров! Переход не возможен!"));
    else if (outcome == Closed) // said rather than silently ignored
        ShowMessage(QStringLiteral("Нет доступа к родительскому контуру"));
}

void TMainCForm::acObjActionsExecute()
{
    if (RefuseWhileEditing())
        return;
    // The form is opened from information mode, so that mode is entered first if it is not already
    // on.
    if (!SchemState.Has(mdInfo))
        acInfoObjModeExecute();
    // The links are set on each call, before the form is shown. They capture this window and stay
    // set after the method returns, so they must not be called once the window is gone.
    ObjActionsLinks.EnableMainActions = [this](bool on) {
        for (const char *name : {"acObjActions", "acInfoObjMode", "acEditObjMode"})
            SetActionEnabled(TActionLayer::State, QString::fromLatin1(name), on);
        // The loop has just enabled acEditObjMode whatever the access right; this call, coming
        // after it, applies the right again.
        if (on)
            ReEnableEditor();
    };
    ObjActionsLinks.Unselect = [this] { acUnselectExecute(); };
    ObjActionsLinks.ChooseKontur = [](QWidget *parent, int &id, QString &caption) {
        TKontursForm f(parent);
        f.KontursVSTTag = 10;
        // On cancel, or when the chosen Tag is not positive, id and caption keep the caller's
        // values and the result is false.
        if (f.exec() != QDialog::Accepted || f.Tag <= 0)
            return false;
        id = f.Tag;
        caption = f.GetFocuseName();
        return true;
    };
    ShowObjActionsForm(this);
}

// MainHooks must be filled before this runs: several commands are wired only if their hook exists
// at this moment, and the search and synchronisation hooks are copied into their handlers.
void TMainCForm::WireModeActions()
{
    WireAction(QStringLiteral("acObjActions"), [this] { acObjActionsExecute(); });
    WireAction(QStringLiteral("acSelElems"), [this] { acSelElemsExecute(); });
    WireAction(QStringLiteral("acMarkerElems"), [this] { acMarkerElemsExecute(); });
    WireAction(QStringLiteral("acMeasureLine"), [this] { acMeasureLineExecute(); });
    WireAction(QStringLiteral("acUnselect"), [this] { acUnselectExecute(); });
    // Goes through the other button's trigger, so its checked state and handler act as on a real
    // click.
    WireAction(QStringLiteral("acChangeMode"), [this] {
        if (GetActiveSchemForm())
            Action(QString::fromLatin1(SchemState.Has(mdInfo) ? "acEditObjMode" : "acInfoObjMode"))->trigger();
    });
    WireAction(QStringLiteral("acShowSelection"), [this] {
        ParamSet.ShowSelection = Action(QStringLiteral("acShowSelection"))->isChecked();
        UpdateSchemWindows();
    });
    WireAction(QStringLiteral("acUnmarker"), [this] {
        ObjectsManadger->MarkersManadger.DelBySymbol(-1);
        UpdateSchemWindows();
    });
    WireAction(QStringLiteral("acUnmarkCurrent"), [this] {
        if (TSymbol *s = ObjectsManadger->MarkersManadger.ActiveSymbol) {
            ObjectsManadger->MarkersManadger.DelBySymbol(s->Id());
            UpdateSchemWindows();
        }
    });
    if (MainHooks.SelectMarkerSymbol)
        WireAction(QStringLiteral("acSetMarkerSymbol"), [this] { RunShowingErrors([this] { acSetMarkerSymbolExecute(); }); });
    if (const auto search = MainHooks.Actions.value(QStringLiteral("acSearch")))
        WireAction(QStringLiteral("acSearch"), [this, search] {
            if (GetActiveSchemForm())
                search();
        });
    WireAction(QStringLiteral("acGoToParent"), [this] { RunShowingErrors([this] { acGoToParentExecute(); }); });
    // "Синхро" of the service panel follows the switch.
    if (const auto synhro = MainHooks.Actions.value(QStringLiteral("acSynhroSchem")))
        WireAction(QStringLiteral("acSynhroSchem"), [this, synhro] {
            // The hook runs first, so Tag takes the checked state as the hook leaves it.
            synhro();
            SynhroButton->setProperty("Tag", Action(QStringLiteral("acSynhroSchem"))->isChecked() ? 1 : 0);
        });
    // Sets the starting value, as the handler above runs only when the action is used.
    SynhroButton->setProperty("Tag", Action(QStringLiteral("acSynhroSchem"))->isChecked() ? 1 : 0);
    // Has to come before the loop below: it may wire acPezoByPoints, which would otherwise be
    // given the hint of a module to come.
    WireRouteActions();
    // Commands of modules to come: disabled, their hint says which.
    const std::pair<const char *, const char *> later[] = {
        {"acCalcReliability", "анализа повреждений и надежности"},
        {"acRaschPoteri", "тепловых потерь"},
        {"acTeploPoteriRaschet", "тепловых потерь"},
        {"acUslovya", "энергоэффективности"},
        {"acOneLineSchems", "внутренних схем"},
        {"acPezoByPoints", "пьезометрических графиков"}};
    for (const auto &[name, module] : later) {
        QAction *a = Action(QString::fromLatin1(name));
        if (ActionWired(a->objectName()))
            continue;
        a->setProperty("LaterModule", QString::fromUtf8(module));
        // An action without a status tip uses its text, so the hint always names the command
        // before the module. The tooltip is built last because it includes the finished status
        // tip.
        const QString hint = a->statusTip().isEmpty() ? a->text() : a->statusTip();
        a->setStatusTip(hint + QStringLiteral(" (станет доступно с модулем ") + QString::fromUtf8(module) + QStringLiteral(")"));
        a->setToolTip(TRibbon::ScreenTip(a->text(), a->statusTip()));
    }
    // Each action is paired with the address of its setting, and the handlers keep that address,
    // so ParamSet must outlive them.
    const std::pair<const char *, bool *> display[] = {{"acShowSchem", &ParamSet.Bgnd.Schema},
                                                       {"acShowOwnBgnd", &ParamSet.Bgnd.Vector},
                                                       {"acShowCapsOwnBgnd", &ParamSet.DefParams.CapBgnd},
                                                       {"acViewTKZads", &ParamSet.ViewObj.VisZad},
                                                       {"acViewElemPics", &ParamSet.ViewObj.VisElem_Icons},
                                                       {"acViewTKPics", &ParamSet.ViewObj.VisTK_Icons},
                                                       {"acViewPerspective", &ParamSet.ViewAllPeriods}};
    for (const auto &[name, setting] : display) {
        // An action wired elsewhere keeps its own handler.
        if (ActionWired(QString::fromLatin1(name)))
            continue;
        // Name and pointer are copied into the handler, because the loop variables are gone by the
        // time the action is used.
        WireAction(QString::fromLatin1(name), [this, n = QString::fromLatin1(name), s = setting] {
            *s = Action(n)->isChecked();
            UpdateSchemWindows();
        });
    }
}
