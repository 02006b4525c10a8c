// The main window's state: the active contour, source, network, period and waste type, and
// what follows them (informer, status bars, ribbon, temperature, coefficient list).
#include "app/MainCForm.h"
#include "layers/VLLayers.h"
#include "model/Konturs.h"
#include "schemcore/ModelMessages.h"
#include "model/NetworksManadger.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/forms/KontursForm.h"
#include "platform/MessageBox.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QAction>
#include <QLocale>

namespace {

// Bases -1, 0 and 1 share one choice of element types in SetActiveKontur. Bases 2 and 3 have their
// own there, and a base such as 4 matches none of the three.
bool HeatBase(int b)
{
    return b >= -1 && b <= 1;
}

} // namespace

// The order of the types is their priority: with {obKotel, obCTP} an obCTP is returned only if the
// active contour has no obKotel. The output type is written only on success; with a null result it
// keeps the caller's value.
TSchemObject *TMainCForm::FirstInKontur(std::initializer_list<TObjType> types, TObjType &type) const
{
    const int kontur = ObjectsManadger->ActiveKontur.Id;
    for (const TObjType t : types) {
        const TSchemObjectsArr *arr = ObjectsManadger->Objects(t);
        // A type without a list and empty places within a list are skipped.
        for (int i = 0; arr && i < arr->Count(); ++i)
            if (TSchemObject *e = arr->Elements(i); e && e->IdKontur() == kontur) {
                type = t;
                return e;
            }
    }
    return nullptr;
}

// Works in two stages. The first stores the contour and refreshes edit field, informer, layer,
// ribbon and windows on each call. The second loads the schematic, positions it and picks a
// source, and runs only if DoLoad is set and the id has changed.
void TMainCForm::SetActiveKontur(int id, const QString &caption, bool DoLoad)
{
    TWaitScope wait;
    TObjectsManadger &om = *ObjectsManadger;
    // Taken before the id is overwritten, as the test for a real change further down needs the
    // former value.
    const int old = om.ActiveKontur.Id;
    om.ActiveKontur.Caption = caption;
    KonturEdit->setText(caption);
    KonturEdit->setCursorPosition(0);

    QString objectLine = IsBaseObject ? QStringLiteral("[Б] ") : QStringLiteral("[В] ");
    {
        TClientDataSet &ds = DM->cdsDop;
        // cdsDop is shared with UpdateIstokParams and FillTKOTypes. A filter left on it could hide
        // the object's row, so it is removed before the data set is opened.
        ds.SetFiltered(false);
        ds.SetFilter(QString());
        ds.Close();
        DM->AppServer(QStringLiteral("DB_Objects"), {CurrObjectId, 0, 0, 0, QString(), QString(), true, 3});
        ds.Open();
        // If the server returns no row, the line consists of the prefix alone.
        if (ds.RecordCount() > 0)
            objectLine += ds.FieldByName(QStringLiteral("Caption")).AsString();
        ds.Close();
    }
    InformerObject = objectLine;
    CallHook(MainHooks.SetInformerObject, objectLine);

    QString konturLine;
    // Every id below 1 is stored as -1, the value acSelectObjectExecute tests for, and the active
    // source is dropped with the contour.
    if (id < 1) {
        om.ActiveKontur.Id = -1;
        om.ActiveIstok.Id = -1;
        om.ActiveIstok.Caption.clear();
        konturLine = QStringLiteral("Контур не выбран");
    } else {
        om.ActiveKontur.Id = id;
        GetKonturFullName(id, konturLine);
        TClientDataSet &ds = DM->cdsSpisok;
        ds.Close();
        KontursCall(id, 0, 2);
        ds.Open();
        const int layer = ds.RecordCount() > 0 ? ds.FieldByName(QStringLiteral("IdLayer")).AsInteger() : 0;
        ds.Close();
        // Layer 0 stands for no row or no layer in it; the active layer then stays as it was.
        if (layer != 0 && LayersManadger)
            LayersManadger->SetActiveElemsLayerId(layer);
    }
    UpdateRibbonState();
    UpdateSchemWindows();
    InformerKontur = konturLine;
    CallHook(MainHooks.SetInformerKontur, konturLine);

    // The comparison uses the stored id: going from -1 to a requested 0 stores -1 again and counts
    // as no change.
    if (!DoLoad || om.ActiveKontur.Id == old)
        return;
    // Loading comes before the searches below because FirstInKontur sees only elements already in
    // the object lists.
    if (DynamicLoad)
        CallHook(MainHooks.LoadKonturSchem);
    const int base = om.ActiveNetwork.Base;
    // Shows a main element of the contour in the active window. For base 2 that is the first
    // obReservuar, for base 3 the first obDrClear.
    if (ParamSet.KonturAutoPos) {
        TObjType type = obNil;
        TSchemObject *e = nullptr;
        if (HeatBase(base))
            e = FirstInKontur({obKotel, obCTP}, type);
        else if (base == 2)
            e = FirstInKontur({obReservuar}, type);
        else if (base == 3)
            e = FirstInKontur({obDrClear}, type);
        // With no such element, or a base such as 4 that has no types above, the first obPotr is
        // shown instead.
        if (!e)
            e = FirstInKontur({obPotr}, type);
        if (TSchemFormBase *f = e ? GetActiveSchemForm() : nullptr)
            f->ShowObject(e->Id(), type);
    }
    // The choice is narrower than for positioning: neither obCTP nor obPotr can become the source.
    // If nothing is found, SetActiveIstok is not called and the source is left alone.
    if (ParamSet.AutoActiveIstok) {
        TObjType type = obNil;
        TSchemObject *e = nullptr;
        if (HeatBase(base))
            e = FirstInKontur({obKotel}, type);
        else if (base == 2)
            e = FirstInKontur({obReservuar}, type);
        else if (base == 3)
            e = FirstInKontur({obDrClear}, type);
        if (e)
            SetActiveIstok(e, type);
    }
    CallHook(MainHooks.UpdateViewModes);
}

// Replaces the shared source record, or resets it when Istok is null, then brings the temperature,
// window captions and ribbon into line with it.
void TMainCForm::SetActiveIstok(TSchemObject *Istok, TObjType aType)
{
    TActiveIstokRec &rec = ObjectsManadger->ActiveIstok;
    try {
        if (Istok)
            rec = TActiveIstokRec{Istok->Id(), Istok->GetCaption(), aType};
        else
            rec = TActiveIstokRec{};
        // Must follow the assignment, since it reads the source id from the same shared record.
        UpdateIstokParams();
    } catch (const std::exception &e) {
        // No half-set source: none at all.
        rec = TActiveIstokRec{};
        AddMessageLine(ErrorTextOf(e));
    }
    // Done after the try block, so after a failure the windows receive the caption of the reset
    // record and not that of the rejected source.
    for (TSchemFormBase *f : SchemForms())
        f->SetActiveIstokCaption(rec.Caption);
    UpdateRibbonState();
}

void TMainCForm::UpdateIstokParams()
{
    const TObjectsManadger &om = *ObjectsManadger;
    TClientDataSet &ds = DM->cdsDop;
    try {
        // Without a source, or with a negative network base, the field shows 0 and the server is
        // not called.
        if (om.ActiveIstok.Id < 1 || om.ActiveNetwork.Base < 0) {
            TemperEdit->setText(QStringLiteral("0"));
            return;
        }
        ds.Close();
        DM->AppServer(QStringLiteral("IstokNetworkParams"), {om.ActiveIstok.Id, om.ActiveNetwork.Id, 0, 50});
        ds.Open();
        if (ds.RecordCount() > 0) {
            // The Tag of this action selects the temperature column: 0 reads Tnvoz, 1 reads
            // Tnvoz_ns, and any other value gives 0.
            const int tag = Action(QStringLiteral("acSetCalcTemper"))->property("Tag").toInt();
            const double t = tag == 0   ? ds.FieldByName(QStringLiteral("Tnvoz")).AsFloat()
                             : tag == 1 ? ds.FieldByName(QStringLiteral("Tnvoz_ns")).AsFloat()
                                        : 0.0;
            // The field shows the number in the default locale's format, while the hook gets the
            // unrounded value and the data set. The set must stay open until the hook returns.
            TemperEdit->setText(QLocale().toString(t));
            CallHook(MainHooks.CalcTempRezhim, ds, t, true);
        }
        ds.Close();
    } catch (const std::exception &) {
        // The normal Close is skipped when something throws, so the shared data set is closed here
        // before the message is added.
        ds.Close();
        AddMessageLine(QStringLiteral("Ошибка вычисления параметров температурного режима для текущего источника!"));
    }
}

void TMainCForm::UpdateKoefTeplo(int IdToSelect)
{
    // Clearing and refilling the list would otherwise emit index changes; signals stay blocked
    // until the function returns.
    QSignalBlocker block(TeploKoefCB);
    TeploKoefCB->clear();
    TeploKoefCB->addItem(QStringLiteral("Не учитывать"), 0);
    TClientDataSet &ds = DM->cdsSpisok;
    DM->AppServerThenOpen(QStringLiteral("TeploKoef"), {CurrObjectId, 0, 0}, {&ds});
    for (ds.First(); !ds.Eof(); ds.Next())
        TeploKoefCB->addItem(ds.FieldByName(QStringLiteral("Caption")).AsString(), ds.FieldByName(QStringLiteral("Id")).AsInteger());
    ds.Close();
    // An id that is no longer in the list gives -1, which becomes entry 0, no coefficient. With
    // rows 5 and 7 loaded, IdToSelect 7 gives index 2, because entry 0 is the fixed one.
    const int i = IdToSelect > 0 ? TeploKoefCB->findData(IdToSelect) : -1;
    TeploKoefCB->setCurrentIndex(qMax(0, i));
}

// Copies id, caption and colour of a list entry into the shared record. The colour lies under the
// role FillTKOTypes writes; the entry for all types has none there and yields 0.
void TMainCForm::SetActiveTKO(int index)
{
    TActiveTKORec &tko = ObjectsManadger->ActiveTKO;
    tko.Id = TKO_TypesCB->itemData(index).toInt();
    tko.Caption = TKO_TypesCB->itemText(index);
    tko.Color = TKO_TypesCB->itemData(index, Qt::UserRole + 1).toInt();
    CallHook(MainHooks.SetActiveTKO, tko.Id, tko.Caption, tko.Color);
    UpdateRibbonState();
}

void TMainCForm::TKO_TypesCBChange(int index)
{
    // A combo box reports index -1 when nothing is selected, and choosing the type already active
    // needs no work.
    if (index < 0 || TKO_TypesCB->itemData(index).toInt() == ObjectsManadger->ActiveTKO.Id)
        return;
    SetActiveTKO(index);
    UpdateSchemWindows();
}

void TMainCForm::FillTKOTypes(int Owner)
{
    // Read before the list is cleared. An Owner of 1 or more takes precedence, then the current
    // selection, and an empty list gives 0.
    const int previous = Owner >= 1 ? Owner : TKO_TypesCB->currentIndex() >= 0 ? TKO_TypesCB->currentData().toInt() : 0;
    QSignalBlocker block(TKO_TypesCB);
    TKO_TypesCB->clear();
    TKO_TypesCB->addItem(QStringLiteral("Все типы"), 0);
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("TKO_Types"), {0, 0, 1});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TKO_TypesCB->addItem(ds.FieldByName(QStringLiteral("Caption")).AsString(), ds.FieldByName(QStringLiteral("Id")).AsInteger());
        // addItem stores only the id, so the colour is added to the entry just appended, at
        // count() - 1.
        TKO_TypesCB->setItemData(TKO_TypesCB->count() - 1, ds.FieldByName(QStringLiteral("Color")).AsInteger(), Qt::UserRole + 1);
    }
    ds.Close();
    // A type that has disappeared falls back to entry 0, all types.
    const int i = qMax(0, TKO_TypesCB->findData(previous));
    TKO_TypesCB->setCurrentIndex(i);
    // Signals are blocked here, so the change handler does not run and the shared record has to be
    // updated by a direct call.
    SetActiveTKO(i);
}

// Finds the remembered source again in the object lists by type and id, and refreshes what depends
// on it. If the element or its list is missing, the id becomes 0 and nothing further runs.
void TMainCForm::RestoreActiveIstok()
{
    TActiveIstokRec &rec = ObjectsManadger->ActiveIstok;
    if (rec.Id <= 0)
        return;
    const TSchemObjectsArr *arr = rec.aType != obNil ? ObjectsManadger->Objects(rec.aType) : nullptr;
    TSchemObject *e = arr ? arr->Find(rec.Id) : nullptr;
    if (!e) {
        rec.Id = 0;
        return;
    }
    rec.Caption = e->GetCaption();
    if (TSchemFormBase *f = GetActiveSchemForm())
        f->SetActiveIstokCaption(rec.Caption);
    UpdateRibbonState();
    UpdateIstokParams();
    if (ParamSet.SetLoadRegims)
        CallHook(MainHooks.LoadViewModes);
}

void TMainCForm::NetworksCBChange()
{
    const int id = NetworksCB->currentData().toInt();
    // The network is switched only when the id differs, but the refresh below runs in either case.
    if (id != ObjectsManadger->ActiveNetwork.Id)
        NetworksManadger.SetActive(id, false);
    UpdateRibbonState();
    UpdateIstokParams();
    // Triggering the action runs the full switch-off of the colourings before the galleries are
    // rebuilt.
    if (QAction *a = Action(QStringLiteral("acViewNil")))
        a->trigger();
    CallHooks(MainHooks.RebuildGalleries);
    CallHook(UpdateNavigationHook, true);
    // Moves the keyboard focus from the combo box to the drawing, so the next keys do not change
    // the network.
    if (TSchemFormBase *f = GetActiveSchemForm())
        f->DrawArea()->setFocus();
}

void TMainCForm::PeriodDTPChange()
{
    // While this flag is set, changes of the period controls are ignored.
    if (fWritingPeriod)
        return;
    // The date is passed as the start of that day, together with the state of the check box. The
    // source parameters are requested only after the period has been loaded.
    CallHook(SettingsLinks.LoadPeriod, PeriodCB->isChecked(), PeriodDTP->date().startOfDay());
    UpdateIstokParams();
    UpdateSchemWindows();
}

namespace {
// An element is being edited in the editor mode.
bool EditingElement(const TMainCForm &form)
{
    // All three conditions must hold; if the action does not exist, nothing counts as being
    // edited.
    const QAction *edit = form.Action(QStringLiteral("acEditObjMode"));
    return edit && edit->isChecked() && ObjectsManadger->CurrObj();
}
} // namespace

void TMainCForm::KonturEditClick()
{
    if (EditingElement(*this)) {
        ShowMessage(QStringLiteral("Вы не можете перейти в другой контур в режиме редактирования!"));
        return;
    }
    // The dialog is modal and its result is not read here, so any change of contour has to come
    // from the dialog itself.
    TKontursForm f(this);
    f.exec();
}

void TMainCForm::acSelectObjectExecute()
{
    if (EditingElement(*this)) {
        ShowMessage(QStringLiteral("Вы не можете перейти в другой объект/вариант в режиме редактирования!"));
        return;
    }
    if (MainHooks.ShowObjectsForm)
        MainHooks.ShowObjectsForm(this);
    // Runs whether or not a window was shown or another object chosen.
    CallHook(UpdateNavigationHook, true);
    UpdateSchemWindows();
    if (ObjectsManadger->ActiveKontur.Id == -1)
        AddMessageLine(QStringLiteral("Варианта контура не обнаружено! Перейдите в необходимый контур!"));
    else
        CallHook(MainHooks.UpdateViewModes);
}
