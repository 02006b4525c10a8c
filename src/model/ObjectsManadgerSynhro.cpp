// Synchronisation: the layers, the symbol and style libraries and the elements that other users
// changed since the last load or synchronisation.
#include "model/ElemPersistence.h"
#include "model/Konturs.h"
#include "schemcore/ModelMessages.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "layers/VLLayers.h"
#include "platform/ClientDataSet.h"
#include "platform/core/RenderGate.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/VLSymbols.h"
#include <QAction>
#include <QTimer>

void TObjectsManadger::StartSynhro()
{
    if (ParamSet.SynhroTime <= 0)
        return;
    if (!fSynhroTimer) {
        fSynhroTimer = std::make_unique<QTimer>();
        QObject::connect(fSynhroTimer.get(), &QTimer::timeout, [this] { SynhroTimerTimer(); });
    }
    fSynhroTimer->setInterval(ParamSet.SynhroTime * 1000);
    fSynhroTimer->start();
}

void TObjectsManadger::StartSynhroIfSwitchedOn()
{
    const QAction *a = MainServices.Action ? MainServices.Action(QStringLiteral("acSynhroSchem")) : nullptr;
    if (!a || a->isChecked())
        StartSynhro();
}

void TObjectsManadger::StopSynhro()
{
    std::unique_ptr<QTimer> timer = std::move(fSynhroTimer);
}

void TObjectsManadger::PauseSynhro(bool _Pause)
{
    fPauseSynhro = _Pause;
}

bool TObjectsManadger::SynhroRunning() const
{
    return fSynhroTimer && fSynhroTimer->isActive();
}

void TObjectsManadger::SynhroTimerTimer()
{
    if (fPauseSynhro || IsLoadSchem)
        return;
    DoSynhro();
}

void TObjectsManadger::ReloadElement(TSchemObjectsArr &Arr, TSchemObject *Obj, bool Added)
{
    const TRealRect old = Obj->FrameRect();
    Obj->Cancel();
    // The objects leave the index alone while this runs: the element is moved there here.
    if (Added)
        Arr.InsertInTree(Obj);
    else
        Arr.UpdateInTree(old, Obj);
    if (Obj->CapObj)
        Obj->CapObj->SetCapRect();
}

void TObjectsManadger::SynhroElement(TObjType Type, int Id, bool IsDeleted)
{
    TSchemObjectsArr *a = Objects(Type);
    if (!a)
        return;
    int index = -1;
    TSchemObject *o = a->Find(Id, index);
    if (IsDeleted) {
        if (o) {
            o->DeletedElsewhere();
            a->Del(index);
        }
        return;
    }
    if (o && o == fCurrObj && o->InEdit()) {
        // The user's edit is not overwritten: the element is reloaded when the edit has ended.
        if (!fPendingReloads.contains(std::make_pair(Type, Id))) {
            fPendingReloads.append({Type, Id});
            AddMessageLine(QStringLiteral("Элемент %1 (%2) изменён другим пользователем: он будет обновлён после завершения "
                                          "редактирования")
                               .arg(Id)
                               .arg(GetObjsArray(Type).Cap));
        }
        return;
    }
    const bool added = !o;
    if (added) {
        o = a->Add(-1);
        o->SetId(Id);
    }
    try {
        ReloadElement(*a, o, added);
    } catch (...) {
        // A new element whose row could not be read is not kept half-made.
        if (added)
            a->Del(o);
        throw;
    }
}

void TObjectsManadger::ReloadPending()
{
    const auto pending = fPendingReloads;
    fPendingReloads.clear();
    for (const auto &[type, id] : pending) {
        TSchemObjectsArr *a = Objects(type);
        TSchemObject *o = a ? a->Find(id) : nullptr;
        if (!o)
            continue;
        if (o == fCurrObj && o->InEdit())
            fPendingReloads.append({type, id});
        else
            ReloadElement(*a, o, false);
    }
}

void TObjectsManadger::DoSynhro()
{
    // Runs from a timer, which only parks a render on a worker; the rows changed below are the
    // ones such a render reads.
    StopRendersForGuiDrawing();
    TWaitScope wait;
    fPauseSynhro = true;
    IsLoadSchem = true;
    TClientDataSet &ds = DM->cdsSynhro;
    struct TSynhroEnd
    {
        TObjectsManadger &m;
        TClientDataSet &ds;
        ~TSynhroEnd()
        {
            ds.Close();
            m.IsLoadSchem = false;
            CallHook(MainServices.UpdateSchemWindows);
            CallHook(UpdateNavigationHook, true);
            m.fPauseSynhro = false;
        }
    } end{*this, ds};

    if (LayersManadger)
        LayersManadger->Synhro();
    SymbolsManadger.Synhro();
    LineStylesManadger.Synhro();
    FillStylesManadger.Synhro();

    int kontur = 0;
    if (DynamicLoad) {
        if (ActiveKontur.Id < 1)
            return;
        kontur = LoadKonts.IdHigh;
    }
    ReloadPending();
    ds.Close();
    int object = ActiveObject.Id;
    // The moment goes as the server's own text: a date-time on the wire is a wall clock without
    // its zone, and the server and the client need not share one.
    const QDateTime since = fLastSynhroDate.isValid() ? fLastSynhroDate : QDateTime::currentDateTimeUtc();
    const QString sinceText = since.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const QDateTime mark = ServerMoment(DM->AppServer(QStringLiteral("Synhro"), {kontur, VarRef(object), sinceText, 0}));
    ds.Open();
    TTypeLookup lookup;
    TField &tip = ds.FieldByName(QStringLiteral("Tip"));
    TField &id = ds.FieldByName(QStringLiteral("Id"));
    TField &deleted = ds.FieldByName(QStringLiteral("IsDeleted"));
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const TObjType type = lookup.Of(tip.AsInteger());
        if (type != obNil)
            SynhroElement(type, id.AsInteger(), deleted.AsInteger() != 0);
    }
    // Only a synchronisation that went through moves the moment on: after a failure the same
    // changes are asked for again.
    if (mark.isValid())
        fLastSynhroDate = mark;
}
