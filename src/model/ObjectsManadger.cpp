/*
 * Holds the editor's current state, the open data cards and access to the per-type object arrays,
 * and implements painting, hit testing and creation of elements over them. The arrays belong to
 * the type registry, so most methods here walk the types, skip those without an array and let the
 * array do the work. InstallObjectModel creates the manager and plugs it into the hooks through
 * which the shell, settings and export layers call it; FreeObjectsManadger takes those connections
 * away again. Painting goes through PaintOrder from bottom to top, while hit tests and mouse
 * messages go through it from top to bottom. A schematic is dropped by clearing whatever refers to
 * elements before the elements themselves.
 */
#include "model/ObjectsManadger.h"
#include "model/ElemDefaults.h"
#include "model/RadiusElem.h"
#include "model/elements/ElemClasses.h"
#include "model/elements/Pipe.h"
#include "model/elements/HVSPipe.h"
#include "model/elements/ElectroLines.h"
#include "model/elements/TKOElems.h"
#include "model/elements/Potreb.h"
#include "model/elements/Building.h"
#include "model/elements/Isoline.h"
#include "model/elements/Line.h"
#include "model/elements/ElectroAreas.h"
#include "model/elements/OtopIstok.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "schemcore/VLColors.h"
#include "geo/SystemCoordinates.h"
#include "exchange/ExportAutoCad.h"
#include "schemcore/ModelMessages.h"
#include "model/elements/PointElems.h"
#include "model/elements/MapObjects.h"
#include "model/elements/StandInElems.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "styles/VLSymbols.h"
#include "schemcore/VLSchemState.h"
#include "shell/SchemFormBase.h"
#include "shell/settings/VLSettings.h"
#include "layers/VLLayers.h"
#include "model/FixedObject.h"
#include "platform/MessageBox.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include "platform/ColorPick.h"
#include "platform/core/RenderGate.h"
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>

TObjectsManadger *ObjectsManadger = nullptr;

TObjectsManadger::TObjectsManadger()
{
    // Both the network and the period get usable values at once: the pseudo-entry of all networks,
    // and the present moment with the period switched off.
    ActiveNetwork = AllNetworksEntry();
    ActivePeriod.aDate = DateTimeToSerial(QDateTime::currentDateTime());
}

TObjectsManadger::~TObjectsManadger()
{
    // Synchronisation stops before anything is emptied, and the markers go before the elements
    // they may refer to.
    StopSynhro();
    MarkersManadger.Clear();
    // the captions go first, with none of the elements asking for its own one by one
    CaptionsManadger.reset();
    for (int t = 0; t < Count(); ++t)
        if (TSchemObjectsArr *a = Objects(TObjType(t)))
            a->Clear();
}

// The registry is shared, so a const manager still hands out an entry that can be changed.
TObjTypeParams &TObjectsManadger::GetObjsArray(int Index) const
{
    return ObjTypes().GetObjsArray(Index);
}

// The pointer is borrowed: the registry entry owns the array, and callers must test for null
// because not every type has one.
TSchemObjectsArr *TObjectsManadger::Objects(TObjType Type) const
{
    return GetObjsArray(Type).ObjectsArr.get();
}

void TObjectsManadger::SetCurrObj(TSchemObject *Value)
{
    // The inspector is refreshed even when the same object is set again. FillProperties also reads
    // the current type, so a caller changing both must set the type first.
    fCurrObj = Value;
    FillProperties();
}

void TObjectsManadger::FillProperties()
{
    // Properties are shown only with an object, a type other than obNil and edit mode together; if
    // one of them is missing the inspector is emptied.
    if (fCurrObj && fCurrObjType != obNil && SchemState.fMode.Contains(mdEdit)) {
        if (SchemObjectLinks.FillProperties)
            SchemObjectLinks.FillProperties(fCurrObj->GetProperties(), fCurrObj);
        if (SchemObjectLinks.UpdateEditorStatus)
            SchemObjectLinks.UpdateEditorStatus(false);
    } else if (SchemObjectLinks.ClearProperties) {
        SchemObjectLinks.ClearProperties();
    }
}

void TObjectsManadger::SetCurrVertex(int Value)
{
    fCurrVertex = Value;
    if (TSchemFormBase *f = ActiveSchemForm()) {
        // -1 means that no vertex is held, and the drawing area then gives up its own cursor.
        // Without an active window only the number is stored.
        if (Value == -1)
            f->DrawArea()->unsetCursor();
        else
            f->DrawArea()->setCursor(Qt::CrossCursor);
    }
}

void TObjectsManadger::AddPassport(TVLPassport *_Form)
{
    fPassports.append(_Form);
}

void TObjectsManadger::DelPassport(TVLPassport *_Form)
{
    // Going backwards lets the last entry fill the gap, since that entry has already been
    // examined. With cards A, B, A, removing A first gives A, B and then B. The order of the
    // remaining cards is not kept.
    for (int i = fPassports.size() - 1; i >= 0; --i)
        if (fPassports[i] == _Form) {
            fPassports[i] = fPassports.last();
            fPassports.removeLast();
        }
}

TVLPassport *TObjectsManadger::GetPassport(int _Id) const
{
    for (TVLPassport *p : fPassports)
        if (p->Id() == _Id)
            return p;
    return nullptr;
}

bool TObjectsManadger::FocusPassport(int _Id)
{
    TVLPassport *p = GetPassport(_Id);
    if (!p)
        return false;
    QWidget *w = p->Form();
    // The form is shown before it is raised and activated, because a hidden window cannot come
    // forward or take the focus.
    w->show();
    w->raise();
    w->activateWindow();
    w->setFocus();
    return true;
}

void TObjectsManadger::ClearPassports()
{
    // Closing a card removes it from the list.
    const QVector<TVLPassport *> cards = fPassports;
    // The loop runs over a copy, since closing a card changes fPassports. The membership test
    // skips a card that went away while an earlier one was closing, whose pointer would no longer
    // be valid.
    for (TVLPassport *p : cards)
        if (fPassports.contains(p))
            p->Form()->close();
    // A card still listed after the closing is dropped from the list as well.
    fPassports.clear();
}

void TObjectsManadger::ClearOperObj()
{
    for (int t = 0; t < Count(); ++t)
        if (TSchemObjectsArr *a = Objects(TObjType(t)))
            a->ClearOper();
    if (SchemObjectLinks.ClearBgndOperObjects)
        SchemObjectLinks.ClearBgndOperObjects();
}

void TObjectsManadger::FillOperObj()
{
    // ClearOperObj also empties the background lists through its link, so no operation set from an
    // earlier group change is left beside the new one.
    ClearOperObj();
    for (int t = 0; t < Count(); ++t)
        if (TSchemObjectsArr *a = Objects(TObjType(t)))
            a->FillOpers();
}

void TObjectsManadger::ForgetObject(TSchemObject *Obj)
{
    // Must run while Obj is still alive. Setting null sends FillProperties down its clearing
    // branch, so the inspector is emptied without touching the object's properties.
    if (fCurrObj == Obj)
        SetCurrObj(nullptr);
    MarkersManadger.DropElem(Obj);
}

void CreateObjectsManadger()
{
    // A second call changes nothing, so InstallObjectModel can follow an earlier creation.
    if (ObjectsManadger)
        return;
    ObjectsManadger = new TObjectsManadger();
    // FreeObjectsManadger leaves this hook in place, so the null test inside is what lets it be
    // called after the manager is gone. Without ResetType the current type survives and only the
    // geometry and the object are reset.
    SchemStateLinks.ClearCurrent = [](bool ResetType) {
        if (!ObjectsManadger)
            return;
        ObjectsManadger->SetCurrGeometry(0);
        ObjectsManadger->SetCurrObj(nullptr);
        if (ResetType)
            ObjectsManadger->SetCurrObjType(obNil);
    };
    ActiveNetworkBaseHook = [] { return ObjectsManadger ? ObjectsManadger->ActiveNetwork.Base : nbNone; };
    UpdateElemsColorsHook = [](TObjType t, TColor border, TColor fill) {
        if (ObjectsManadger)
            if (TSchemObjectsArr *a = ObjectsManadger->Objects(t))
                a->UpdateColors(border, fill);
    };
    // There is no AllowInNet test here: types hidden in the active network are reprojected too,
    // otherwise they would reappear in the old coordinates when the network changes.
    SystemCoordServices.ReprojectSteps.Elements = [](const TSystemCoord &OldSC, TSystemCoord &NewSC) {
        if (!ObjectsManadger)
            return;
        for (int t = 0; t < TObjectsManadger::Count(); ++t)
            if (TSchemObjectsArr *a = ObjectsManadger->Objects(TObjType(t)))
                a->Reproject(OldSC, NewSC);
    };
}

void InstallObjectModel()
{
    // Comes first because the lines below take the address of a member of the manager. The hooks
    // here that use the manager without a null test rely on FreeObjectsManadger resetting them.
    CreateObjectsManadger();
    InstallElemClasses();
    InstallPezoMarkers(&ObjectsManadger->PezoMarkerManadger);
    RadiusHolders = ObjectsManadger;
    BadElementHook = [](const TBadElement &bad) { AddMessageLine(BadElementLine(bad.Id)); };
    MainHooks.LoadSchem = [](int FromKont) {
        // The open object's id is copied first, so that the load runs with ActiveObject already up
        // to date.
        ObjectsManadger->ActiveObject.Id = CurrObjectId;
        ObjectsManadger->LoadSchem(FromKont);
    };
    MainHooks.ClearSchem = [] { ObjectsManadger->ClearSchem(); };
    MainHooks.LoadBGND = [] { ObjectsManadger->LoadBGND(); };
    MainHooks.LoadDefElemsParams = [] { ObjectsManadger->LoadDefElemsParams(); };
    MainHooks.SetPeriodPicker = [](QCheckBox *Active, QDateEdit *Date) { ObjectsManadger->ActivePeriod.SetPeriod(Active, Date); };
    MainHooks.ActiveNetworkBase = [] { return ObjectsManadger->ActiveNetwork.Base; };
    MainHooks.ActiveIstokId = [] { return ObjectsManadger->ActiveIstok.Id; };
    MainHooks.Actions[QStringLiteral("acSynhroSchem")] = [] {
        // The action is looked up at each call, and its check mark decides. When the service or
        // the action is absent, synchronisation is stopped.
        QAction *a = MainServices.Action ? MainServices.Action(QStringLiteral("acSynhroSchem")) : nullptr;
        if (a && a->isChecked())
            ObjectsManadger->StartSynhro();
        else
            ObjectsManadger->StopSynhro();
    };
    SettingsLinks.LoadPeriod = [](bool Active, const QDateTime &Date) {
        ObjectsManadger->ActivePeriod.LoadPeriod(Active, DateTimeToSerial(Date));
    };
    MainHooks.FillNetworks = [](QComboBox *NetworksCB) {
        // The box is bound before the fill, because the fill ends by selecting a network in it.
        // Passing the present id keeps the active network across the reload; if the server no
        // longer lists it, the pseudo-entry becomes active.
        NetworksManadger.Init(NetworksCB);
        NetworksManadger.FillNetworks(ObjectsManadger->ActiveNetwork.Id);
    };
    MainHooks.ActiveMarkerSymbolCaption = [] {
        const TSymbol *s = ObjectsManadger ? ObjectsManadger->MarkersManadger.ActiveSymbol : nullptr;
        return s ? s->Caption() : QString();
    };
    SettingsLinks.SetActiveMarker = [](int MarkerId) {
        if (ObjectsManadger)
            ObjectsManadger->MarkersManadger.SetActive(MarkerId);
    };
    ExportDXFLinks.ActiveNetworkId = [] { return ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0; };
    ExportDXFLinks.ObjectsArrExportDXF = [](TObjType Type, TsgDXFExport &DXF, const TDXFExportParams &Params, int Clr,
                                            bool isFill) {
        if (TSchemObjectsArr *a = ObjectsManadger ? ObjectsManadger->Objects(Type) : nullptr)
            a->ExportDXF(DXF, Params, Clr, isFill);
    };
}

void FreeObjectsManadger()
{
    // RadiusHolders is cleared only if it still points to this manager, so a holder installed by
    // someone else stays.
    if (RadiusHolders == ObjectsManadger)
        RadiusHolders = nullptr;
    // The piezometer markers are a member of the manager, so their pointer is withdrawn before the
    // delete.
    InstallPezoMarkers(nullptr);
    // The global pointer and the remaining hooks stay set while the destructor empties the arrays,
    // so code called from there can still reach the manager; they are reset right after.
    delete ObjectsManadger;
    ObjectsManadger = nullptr;
    ActiveNetworkBaseHook = nullptr;
    UpdateElemsColorsHook = nullptr;
    SystemCoordServices.ReprojectSteps.Elements = nullptr;
    MainHooks.FillNetworks = nullptr;
    MainHooks.ActiveMarkerSymbolCaption = nullptr;
    SettingsLinks.SetActiveMarker = nullptr;
    ExportDXFLinks.ActiveNetworkId = nullptr;
    ExportDXFLinks.ObjectsArrExportDXF = nullptr;
    NetworksManadger.Init(nullptr);
    for (int t = 1; t < ObjTypesCount; ++t) {
        TObjTypeParams &p = ObjTypes()[TObjType(t)];
        if (p.ElemClass && p.ElemClass == StandInElemClass(TObjType(t)))
            p.SetElemClass(nullptr);
    }
    BadElementHook = nullptr;
    for (TMainHooks::Proc *h : {&MainHooks.ClearSchem, &MainHooks.LoadBGND, &MainHooks.LoadDefElemsParams})
        *h = nullptr;
    MainHooks.LoadSchem = nullptr;
    MainHooks.SetPeriodPicker = nullptr;
    MainHooks.ActiveNetworkBase = nullptr;
    MainHooks.ActiveIstokId = nullptr;
    MainHooks.Actions.remove(QStringLiteral("acSynhroSchem"));
    SettingsLinks.LoadPeriod = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The schematic of the open object
// ---------------------------------------------------------------------------------------------

TElemLoadHooks ElemLoadHooks;
TLoadingWindowLinks LoadingWindowLinks;

void TObjectsManadger::ClearSchem()
{
    // The current object goes first, then labels, markers and captions, and the elements after
    // them, so that neither the inspector nor an overlay is left with a pointer to a freed
    // element.
    SetCurrObj(nullptr);
    CallHook(SchemObjectLinks.ClearLabels);
    MarkersManadger.Clear();
    CallHook(SchemObjectLinks.ClearPezoMarkers);
    CallHook(SchemObjectLinks.ClearCaptions);
    for (int t = 0; t < Count(); ++t)
        if (TSchemObjectsArr *a = Objects(TObjType(t)))
            a->Clear();
    CallHook(SchemObjectLinks.ClearSchemBounds);
}

// ---------------------------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------------------------

void TObjectsManadger::PaintAll(const TSchemViewParams &_ViewParams)
{
    // The three steps depend on this order: PaintOrdered draws the order prepared by
    // OrderForPaint, and PaintOverTypes must come last to lie on top.
    OrderForPaint(_ViewParams);
    PaintOrdered(_ViewParams);
    PaintOverTypes(_ViewParams);
}

void TObjectsManadger::OrderForPaint(const TSchemViewParams &_ViewParams)
{
    // Running renders are stopped before the arrays are put in order, since the ordering changes
    // what PaintInOrder reads.
    StopRendersForGuiDrawing();
    for (TObjType t : PaintOrder) {
        const TObjTypeParams &p = GetObjsArray(t);
        if (p.ObjectsArr && p.AllowInNet(-1))
            p.ObjectsArr->OrderForPaint(_ViewParams);
    }
}

void TObjectsManadger::PaintOrdered(const TSchemViewParams &_ViewParams) const
{
    for (TObjType t : PaintOrder) {
        const TObjTypeParams &p = GetObjsArray(t);
        // This condition must match the one in OrderForPaint; a type accepted only here would be
        // painted without having been ordered for this view.
        if (p.ObjectsArr && p.AllowInNet(-1))
            p.ObjectsArr->PaintInOrder(_ViewParams);
    }
}

void TObjectsManadger::PaintOverTypes(const TSchemViewParams &_ViewParams)
{
    // In edit mode the current object is painted once more over all types, so it is not covered by
    // neighbours. It is left out when its type is not shown in the active network.
    if (fCurrObj && SchemState.Has(mdEdit) && GetObjsArray(fCurrObj->ObjType()).AllowInNet(-1))
        fCurrObj->Paint(_ViewParams);
    CallHook(SchemObjectLinks.PaintCaptions, _ViewParams);
    CallHook(SchemObjectLinks.PaintLabels, _ViewParams);
    MarkersManadger.PaintAll(_ViewParams, 1);
    CallHook(SchemObjectLinks.PaintThemeMaps, _ViewParams);
    CallHook(SchemObjectLinks.PaintPezoMarkers, _ViewParams);
    PaintIstokRadiuses(_ViewParams);
    PaintTKRadiuses(_ViewParams);
}

void TObjectsManadger::PaintAllOpers(const TSchemViewParams &_ViewParams)
{
    // Unlike PaintAll, this pass orders nothing, does not repaint the current object and sends the
    // labels through PrintLabels.
    StopRendersForGuiDrawing();
    for (TObjType t : PaintOrder) {
        const TObjTypeParams &p = GetObjsArray(t);
        if (p.ObjectsArr && p.AllowInNet(-1))
            p.ObjectsArr->PaintAllOpers(_ViewParams);
    }
    CallHook(SchemObjectLinks.PaintCaptionsOpers, _ViewParams);
    CallHook(SchemObjectLinks.PrintLabels, _ViewParams);
    MarkersManadger.PaintAllOpers(_ViewParams, _ViewParams.dScale);
    CallHook(SchemObjectLinks.PaintThemeMaps, _ViewParams);
    CallHook(SchemObjectLinks.PaintPezoMarkers, _ViewParams);
    PaintIstokRadiuses(_ViewParams);
    PaintTKRadiuses(_ViewParams);
}

// ---------------------------------------------------------------------------------------------
// Finding objects
// ---------------------------------------------------------------------------------------------

namespace {

// Where an object keeps its draw order: the ranking asks for it from memory for the candidates
// of the top rank at once, so that their loads overlap.
struct TDrawOrderOf : TSchemObject
{
    // Gives the address without reading the object, so it can be prefetched. Taking the member
    // pointer through the derived struct gives access to the field, and its type still fits any
    // TSchemObject; no TDrawOrderOf is ever created.
    static const int *Address(const TSchemObject *_Obj)
    {
        constexpr int TSchemObject::*z = &TDrawOrderOf::fzBuf;
        return &(_Obj->*z);
    }
};

// The object drawn on top (the highest draw order; among equals the one the index gives
// first) among the objects whose rectangle meets the square of half-side 1 around (X, Y) that
// passes Test. Nothing is sorted: a candidate below the best found so far is not tested.
template <class TTest>
TSchemObject *TopNearPoint(const TSchemObjectsArr &a, double X, double Y, TTest Test)
{
    // The buffer keeps its memory between calls on a thread. Test must therefore not lead back
    // into this same function, which would refill the list being walked.
    thread_local TArrOfTSchemObject found;
    found.clear();
    a.FindObjectsInArea({X - 1, X + 1, Y - 1, Y + 1}, found);
    TSchemObject *best = nullptr;
    for (TSchemObject *o : found)
        if ((!best || o->zBuf() > best->zBuf()) && Test(o))
            best = o;
    return best;
}

} // namespace

TSchemObject *TObjectsManadger::GetHitObject(int _X, int _Y) const
{
    // The rank of each type shown: its place in the paint order (the last painted is hit
    // first); -1 for the others. Worked out only for the types the candidates are of.
    static const std::array<int, ObjTypesCount> place = [] {
        std::array<int, ObjTypesCount> r;
        r.fill(-1);
        for (size_t i = 0; i < PaintOrder.size(); ++i)
            r[size_t(PaintOrder[i])] = int(i);
        return r;
    }();
    // Differs from -1, so a type already found not to be shown is not worked out again for its
    // next candidate.
    constexpr int kUnknown = -2;
    std::array<int, ObjTypesCount> rank;
    rank.fill(kUnknown);
    auto rankOf = [&](TObjType t) {
        int &r = rank[size_t(t)];
        if (r == kUnknown) {
            const TObjTypeParams &p = GetObjsArray(t);
            r = place[size_t(t)] >= 0 && p.ObjectsArr && p.ObjectsArr->Count() > 0 && p.AllowInNet(-1) ? place[size_t(t)] : -1;
        }
        return r;
    };
    // One query over every type; the candidates tested by rank, then draw order, from the top
    // (among equals in the order the index gives them) until one takes the point. The index
    // gives each candidate's type: draw orders are read only for the top rank left, and only
    // when it has more than one candidate.
    constexpr int kZUnread = std::numeric_limits<int>::min();
    struct TRanked
    {
        int Rank;
        int Z;
        TSchemObject *Obj;
    };
    thread_local std::vector<TSchemObjectsArr::THitCandidate> found;
    thread_local std::vector<TRanked> ranked;
    // By rank, whether the type's objects that took the point lately were hidden: for such a
    // type visibility is asked first, which spares a hidden object its figure. Both tests only
    // read, so their order does not change the answer.
    thread_local std::array<std::int8_t, ObjTypesCount> hiddenLately{};
    found.clear();
    ranked.clear();
    TSchemObjectsArr::FindHitCandidatesOfAll(_X, _Y, found);
    for (const TSchemObjectsArr::THitCandidate &c : found)
        if (const int r = rankOf(c.Type); r >= 0)
            ranked.push_back({r, kZUnread, c.Obj});
    // Each pass tests one object and either returns it or erases its entries, so the loop ends.
    // With A (rank 5, order 1), B (rank 5, order 9) and C (rank 2, order 50), B is tested first,
    // then A without reading its order, then C: rank outweighs draw order.
    while (!ranked.empty()) {
        int topRank = -1;
        size_t first = 0, inTop = 0;
        for (size_t i = 0; i < ranked.size(); ++i)
            if (ranked[i].Rank > topRank) {
                topRank = ranked[i].Rank;
                first = i;
                inTop = 1;
            } else if (ranked[i].Rank == topRank)
                ++inTop;
        // A rank of one candidate needs no draw order.
        size_t top = first;
        // Requests go out for the whole rank before the first read below. They affect speed only,
        // never which object is chosen.
        for (size_t i = first; inTop > 1 && i < ranked.size(); ++i)
            if (ranked[i].Rank == topRank && ranked[i].Z == kZUnread)
                __builtin_prefetch(TDrawOrderOf::Address(ranked[i].Obj));
        for (size_t i = first; inTop > 1 && i < ranked.size(); ++i) {
            TRanked &c = ranked[i];
            if (c.Rank != topRank)
                continue;
            // The order read is kept for later passes. An object whose real order equals the
            // marker value is simply read again.
            if (c.Z == kZUnread)
                c.Z = c.Obj->zBuf();
            // The strict comparison keeps the earlier of equals: orders 4, 9, 9 choose the second
            // entry.
            if (i == first || c.Z > ranked[top].Z)
                top = i;
        }
        TSchemObject *o = ranked[top].Obj;
        std::int8_t &hidden = hiddenLately[size_t(topRank)];
        bool taken = false;
        // Above zero, visibility is asked before the figure. Each hidden object raises the count,
        // up to 8, and each visible one lowers it, so the type returns to testing the point first
        // at zero.
        if (hidden > 0) {
            const bool visible = o->IsVisible(nullptr);
            hidden = visible ? std::int8_t(hidden - 1) : std::int8_t(std::min(hidden + 1, 8));
            taken = visible && o->HitTest(_X, _Y, 1) && o->InPeriod();
        } else if (o->HitTest(_X, _Y, 1)) {
            // Otherwise the point first: most candidates' boxes hold it while their figures do not.
            const bool visible = o->IsVisible(nullptr);
            // One hidden hit is enough to switch the order: from 0 the count becomes 2, from -8 it
            // becomes 1. After 2, two visible objects bring it back to 0. The limits also keep the
            // count within eight bits.
            hidden = visible ? std::int8_t(std::max(hidden - 1, -8)) : std::int8_t(std::max(hidden + 2, 1));
            taken = visible && o->InPeriod();
        }
        if (taken)
            return o;
        // Its other entries answer the same.
        std::erase_if(ranked, [o](const TRanked &c) { return c.Obj == o; });
    }
    return nullptr;
}

QString TObjectsManadger::GetObjName(const TRealPoint &_P, TSchemObject *&_Obj, int, const TSchemViewParams &_ViewParams,
                                     bool _CheckLines) const
{
    _Obj = nullptr;
    const double sc = _ViewParams.dScale;
    const TRealPoint screen = _ViewParams.LocalToScreen(_P);
    // DeltaX and DeltaY are added back, as CreateNewElem does before dividing by the scale, so the
    // hit test gets scaled coordinates together with sc. GetHitObject passes world coordinates
    // with a scale of 1 instead.
    const double sx = screen.X + _ViewParams.DeltaX;
    const double sy = screen.Y + _ViewParams.DeltaY;
    auto tryType = [&](const TObjTypeParams &p) -> TSchemObject * {
        // The index is searched around the world point, while the figure is tested in scaled
        // coordinates. Visibility and period are asked first, so the hit test runs only for
        // objects that could be returned.
        return TopNearPoint(*p.ObjectsArr, _P.X, _P.Y, [sx, sy, sc](const TSchemObject *o) {
            return o->IsVisible(nullptr) && o->InPeriod() && o->HitTest(sx, sy, sc);
        });
    };
    // The search ends at the first type from the top that gives a hit, so a node of a lower type
    // cannot win by a higher draw order. Types whose GraphType is not grVertex are passed over.
    for (auto it = PaintOrder.rbegin(); it != PaintOrder.rend() && !_Obj; ++it) {
        const TObjTypeParams &p = GetObjsArray(*it);
        if (p.ObjectsArr && p.AllowInNet(-1) && p.GraphType == grVertex)
            _Obj = tryType(p);
    }
    if (!_Obj && _CheckLines) {
        const TObjTypeParams &p = GetObjsArray(obLine);
        if (p.ObjectsArr && p.AllowInNet(-1))
            _Obj = tryType(p);
    }
    return _Obj ? QString::number(_Obj->Id()) : QString();
}

// ---------------------------------------------------------------------------------------------
// Mouse input and new elements
// ---------------------------------------------------------------------------------------------

void TObjectsManadger::SendMessage_SchemObject(TSchemFormBase *Sender, TMessage &Message)
{
    // A nonzero Result means the message was taken, and it ends both loops. A handler that leaves
    // it at zero lets the objects underneath have the message too.
    for (auto it = PaintOrder.rbegin(); it != PaintOrder.rend() && Message.Result == 0; ++it) {
        const TObjTypeParams &p = GetObjsArray(*it);
        TSchemObjectsArr *a = p.ObjectsArr.get();
        if (!a || !p.AllowInNet(-1))
            continue;
        // Going down from the end keeps the next index valid after Del has shortened the array by
        // the current element.
        for (int i = a->Count() - 1; i >= 0 && Message.Result == 0; --i) {
            TSchemObject *o = a->Elements(i);
            // An object is offered the message only if IsLocked holds or information mode is on,
            // and only within the active period.
            if (!o || !(o->IsLocked() || SchemState.Has(mdInfo)) || !o->InPeriod())
                continue;
            // The element leaves the array only if its handler returned true in delete mode and it
            // is marked deleted. It must not be used after Del.
            if (o->MessageHandler(Sender, Message) && SchemState.Has(mdDelete) && o->IsDeleted()) {
                a->Del(o);
                CallHook(UpdateNavigationHook, true);
            }
        }
    }
    // The background objects get what no element has taken, and only while the vector background
    // is on.
    if (Message.Result == 0 && ParamSet.Bgnd.Vector && SchemObjectLinks.BgndMessage)
        SchemObjectLinks.BgndMessage(Sender, Message);
}

void ApplyTypeDefaults(TSchemObject &o)
{
    const TObjTypeParams &p = ObjTypes()[o.ObjType()];
    o.SetCaption(p.DefCap);
    // Only objects derived from TFixedObject carry a symbol; for others the type's default symbol
    // is passed over.
    if (auto *f = dynamic_cast<TFixedObject *>(&o))
        f->SetSymbol(SymbolsManadger.GetByTypeAndId(p.TypeInd, p.DefSymbol));
    // A polygon style takes both the line and the fill default, a polyline style the line alone;
    // an object with another style, or none, keeps what it has.
    if (auto *s = dynamic_cast<TSOPolygonStyle *>(o.Style())) {
        s->SetLineStyle(LineStylesManadger.GetById(p.DefLineStyle));
        s->SetFillStyle(FillStylesManadger.GetById(p.DefFillStyle));
    } else if (auto *s = dynamic_cast<TSOPolylineStyle *>(o.Style())) {
        s->SetLineStyle(LineStylesManadger.GetById(p.DefLineStyle));
    }
}

void TObjectsManadger::CreateNewElem(TObjType _Type, TSchemFormBase *Sender, TMessage &Message)
{
    // The refusals here and below consume the message, so that the same click is not handled again
    // elsewhere.
    if (_Type == obNil) {
        Message.Consume();
        return;
    }
    if (VeiwKonturs.Has(ActiveKontur.Id)) {
        ShowMessage(QStringLiteral("Текущий контур закрыт на редактирование!"));
        Message.Consume();
        return;
    }
    if (!LayersManadger || LayersManadger->ActiveElemsLayerId() <= 0) {
        ShowMessage(QStringLiteral("Необходимо выбрать слой типа - \"для элементов схемы\"!"));
        Message.Consume();
        return;
    }
    const TObjTypeParams &p = GetObjsArray(_Type);
    TSchemObjectsArr *a = p.ObjectsArr.get();
    // A type without an array is left quietly, and the message stays unconsumed.
    if (!a)
        return;
    TRealPoint at;
    // In edit mode a set Privyazka supplies the position, which then replaces the pointer's own.
    if (SchemState.Privyazka.tip != TPrivyazkaType::ptNil && SchemState.Has(mdEdit)) {
        at = SchemState.Privyazka.Pos;
    } else {
        const TSchemViewParams *vp = Sender ? Sender->ViewParams() : nullptr;
        const double sc = vp ? vp->dScale : 1;
        // From window to world: with X 100, DeltaX 50 and a scale of 2 the element lands at 75.
        // Without a view the message's coordinates are used as they are.
        at = {(Message.X() + (vp ? vp->DeltaX : 0)) / sc, (Message.Y() + (vp ? vp->DeltaY : 0)) / sc};
    }
    TSchemObject *o = nullptr;
    switch (p.GeomType) {
    case gPoint:
        // A point element appears only on the press of the left button; other messages return
        // before anything is added to the array.
        if (Message.Msg != WM_LBUTTONDOWN)
            return;
        o = a->Add(-1);
        o->SetPosition(at);
        ApplyTypeDefaults(*o);
        break;
    case gPolygon: {
        o = a->Add(-1);
        o->SetInEdit(true);
        // A rectangle keeps its operation and changes only the object mode. A free polygon
        // switches to vertex mode and to adding points, so the following clicks extend it.
        if (SchemState.fOper == opGeomRect) {
            SetCurrObjMode(omGeomRect);
        } else {
            SetCurrObjMode(omVertex);
            SchemState.SetOper(opAddPointE);
        }
        o->SetPosition(at);
        ApplyTypeDefaults(*o);
        break;
    }
    case gPolyline:
        o = a->Add(-1);
        ApplyTypeDefaults(*o);
        o->SetPosition(at);
        o->SetInEdit(true);
        SchemState.SetOper(opAddPointE);
        break;
    case gText:
        o = a->Add(-1);
        o->SetPosition(at);
        // A text gets a fixed caption and skips ApplyTypeDefaults, so the type's default caption
        // and styles do not apply to it.
        o->SetCaption(QStringLiteral("Надпись"));
        break;
    default:
        return;
    }
    // The element enters the spatial index only after its position is set, so that it is indexed
    // where it stands.
    a->InsertInTree(o);
    CallHook(SchemObjectLinks.SetNewElement, o);
    // The type is set before the object because SetCurrObj fills the inspector at once, and with
    // the type still obNil it would be emptied instead.
    SetCurrObjType(_Type);
    SetCurrObj(o);
    o->SetInEdit(true);
    // The message that created the element is passed on to it last, once it is current and in
    // edit, so the element can handle its own first click.
    o->MessageHandler(Sender, Message);
}

// ---------------------------------------------------------------------------------------------
// Active period
// ---------------------------------------------------------------------------------------------

void TActivePeriod::LoadPeriod(bool _Active, TDate _Date)
{
    Active = _Active;
    // When the period is off, the date passed in is ignored and the present moment is used, so
    // aDate is set in both cases.
    aDate = _Active ? _Date : DateTimeToSerial(QDateTime::currentDateTime());
    const QDateTime d = SerialToDateTime(aDate);
    // The server receives the same moment for both date arguments.
    DM->AppServer(QStringLiteral("SetPeriod"), {QVariant(d), QVariant(d), 0, 0, 0, 0});
}

void TActivePeriod::SetPeriod(QCheckBox *_Active, QDateEdit *_Date) const
{
    // Either widget may be absent. The date goes in before the check box, so a handler started by
    // the box already finds the right date in the picker.
    if (_Date)
        _Date->setDate(SerialToDateTime(aDate).date());
    if (_Active)
        _Active->setChecked(Active);
}

// ---------------------------------------------------------------------------------------------
// Supply radii
// ---------------------------------------------------------------------------------------------

bool TObjectsManadger::ViewModeOn(TRadiusMode Mode) const
{
    // Without the link each mode counts as off.
    return SchemObjectLinks.RadiusViewModeOn && SchemObjectLinks.RadiusViewModeOn(Mode);
}

QVector<int> TObjectsManadger::SelectedIds(TObjType Type) const
{
    QVector<int> out;
    if (const TSchemObjectsArr *a = Objects(Type))
        for (int i = 0; i < a->Count(); ++i)
            if (const TSchemObject *o = a->Elements(i); o && o->IsSelected())
                out << o->Id();
    return out;
}

namespace {
// A null pointer gives null, as does an element whose class has no radii, so callers can pass the
// result of a search directly and test once.
TRadiusElem *RadiusElem(TSchemObject *o)
{
    return dynamic_cast<TRadiusElem *>(o);
}
} // namespace

void TObjectsManadger::ClearRadiuses(TObjType Type)
{
    if (TSchemObjectsArr *a = Objects(Type))
        for (int i = 0; i < a->Count(); ++i)
            if (TRadiusElem *r = RadiusElem(a->Elements(i)))
                r->ClearRadiuses();
}

bool TObjectsManadger::AddIstokRadius(TObjType Type, int Id, const TIstokRadius &R)
{
    TSchemObjectsArr *a = Objects(Type);
    // One null test covers a type without an array, an id that is not loaded and an element
    // without radii; in these cases false is returned and nothing is stored.
    TRadiusElem *e = a ? RadiusElem(a->Find(Id)) : nullptr;
    if (!e)
        return false;
    e->AddRadius(R.Value, R.aColor);
    return true;
}

bool TObjectsManadger::AddKamRadius(int IdTK, const TKamRadius &R)
{
    TSchemObjectsArr *a = Objects(obTKam);
    TRadiusElem *e = a ? RadiusElem(a->Find(IdTK)) : nullptr;
    if (!e)
        return false;
    e->AddRadius(R.Value, R.aColor);
    return true;
}

void TObjectsManadger::PaintRadiuses(TObjType Type, const TSchemViewParams &ViewParams)
{
    TSchemObjectsArr *a = Objects(Type);
    // Without a canvas there is nothing to draw on, so the elements are not visited.
    if (!a || !ViewParams.Cnv)
        return;
    // The radius display hands the view enlarged a hundredfold; the elements draw at its own scale.
    TSchemViewParams view = ViewParams;
    // Only the local copy is changed, so the caller's view keeps its scale: 150 there becomes 1.5
    // for the elements.
    view.dScale /= 100;
    for (int i = 0; i < a->Count(); ++i)
        if (TRadiusElem *r = RadiusElem(a->Elements(i)))
            r->PaintRadius(view);
}
