/*
 * Keeps a set of active modes for each element group, runs a mode's colouring from server rows and
 * re-applies active modes on request. A routine builds its query with ViewModeQuery and hands it
 * to RunViewModeQuery, which writes the neutral look, loads the rows into the shared DM->cdsSpisok
 * and closes and repaints at the end. Because that dataset is shared, one result must be used up
 * before the next is opened. Changes to the sets go through the functions here, which also refresh
 * the model's copy. UpdateViewModes runs the registered routines while gRepaintsHeld suppresses
 * their repaints.
 */
#include "viewmodes/ViewModes.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/ElemSupport.h"
#include "platform/ClientDataSet.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "viewmodes/Legends.h"
#include <QAction>
#include <algorithm>
#include <array>

TViewsTypesSet BuildModes, PotrModes, UchModes, ZadModes, RegModes, PNSModes, TKModes, IstModes, DrKolodecModes, TKOModes,
    ELModes;
double KoefTolerance = 0.02;
TViewModeLinks ViewModeLinks;

namespace {

// Repaints are held while a re-application runs.
bool gRepaintsHeld = false;

// The table is created on first call, so a routine can be registered even during static
// initialisation of another unit. An empty entry means the mode has no routine.
std::array<std::function<void()>, ViewsTypesCount> &Routines()
{
    static std::array<std::function<void()>, ViewsTypesCount> r;
    return r;
}

std::array<QString, ViewsTypesCount> &ModeActions()
{
    static std::array<QString, ViewsTypesCount> a;
    return a;
}

// The model's copy of the consumer and source sets (positions within their groups), which the
// substations' fill and the radius displays read.
void MirrorModelSets()
{
    // Stores distances from the group's "Nil" member: iNil gives 0, iDisp 1 and iRadius 3.
    // Inserting or moving enum members within a group therefore changes the numbers the model
    // reads.
    auto mirror = [](const TViewsTypesSet &s, TViewsTypes nil, QSet<int> &out) {
        out.clear();
        for (TViewsTypes t : s.Members())
            out.insert(int(t) - int(nil));
    };
    mirror(PotrModes, pNil, ViewModeSets.Consumer);
    mirror(IstModes, iNil, ViewModeSets.Source);
}

} // namespace

// Returns a separate list, so callers may change the set while they walk through it.
QVector<TViewsTypes> TViewsTypesSet::Members() const
{
    QVector<TViewsTypes> out;
    for (int i = 0; i < ViewsTypesCount; ++i)
        if (fBits.test(i))
            out << TViewsTypes(i);
    return out;
}

// Assigns the sets directly and closes no legend, so it suits start-up, not switching modes off.
// BuildModes starts empty, while the other groups start with their "Nil" member.
void InitViewModeSets()
{
    BuildModes = {};
    PotrModes = {pNil};
    UchModes = {uNil};
    ZadModes = {zNil};
    RegModes = {rNil};
    PNSModes = {pnNil};
    TKModes = {tkNil};
    IstModes = {iNil};
    DrKolodecModes = {drkNil};
    TKOModes = {tkoNil};
    ELModes = {elNil};
    KoefTolerance = 0.02;
    MirrorModelSets();
}

void SetViewModes(TViewsTypesSet &Set, const TViewsTypesSet &NewSet)
{
    // Runs before the assignment, while the old members are still known. A mode in both the old
    // and the new set loses its legend too, so a routine has to build its legend after this call.
    for (TViewsTypes t : Set.Members())
        Legends.DeleteByViewMode(t);
    Set = NewSet;
    MirrorModelSets();
}

void ExcludeViewModes(TViewsTypesSet &Set, const TViewsTypesSet &Removed)
{
    for (TViewsTypes t : Removed.Members()) {
        // Closes the legend even if the mode is not in Set at that moment.
        Legends.DeleteByViewMode(t);
        Set.Exclude(t);
    }
    MirrorModelSets();
}

void IncludeViewModes(TViewsTypesSet &Set, const TViewsTypesSet &Added)
{
    for (TViewsTypes t : Added.Members())
        Set.Include(t);
    MirrorModelSets();
}

// ---------------------------------------------------------------------------------------------
// Source selection
// ---------------------------------------------------------------------------------------------

int GetViewIstokKind()
{
    return ParamSet.ObjectViewMode ? 3 : ParamSet.Raschet.CalcIsts;
}

void GetViewIstokIds(QString &Ids)
{
    Ids.clear();
    if (!ObjectsManadger)
        return;
    // Base 3 and above goes on to the switch even in whole-object mode, so there the kind is 3 but
    // ids may still be sent.
    if (ParamSet.ObjectViewMode && ObjectsManadger->ActiveNetwork.Base < 3)
        return;
    switch (ParamSet.Raschet.CalcIsts) {
    case 0:
    case 1:
        Ids = QString::number(ObjectsManadger->ActiveIstok.Id);
        break;
    case 2: {
        QStringList ids;
        // The order of this list fixes the order of the ids: selected boilers 12 and 15 and
        // substation 7 give "12,15,7". With nothing selected the text is empty.
        for (TObjType t : {obKotel, obCTP})
            if (TSchemObjectsArr *a = ObjectsManadger->Objects(t))
                for (int i = 0; i < a->Count(); ++i)
                    if ((*a)[i]->IsSelected())
                        ids << QString::number((*a)[i]->Id());
        Ids = ids.join(QLatin1Char(','));
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Colour classes
// ---------------------------------------------------------------------------------------------

void TDictionaryColors::Add(int _Id, const QString &_Cap, int _Color)
{
    // The id alone decides whether a class is new; a later row with the same id but another
    // caption or colour is dropped.
    if (_Id <= 0)
        return;
    for (const TDictionaryColor &c : colors)
        if (c.Id == _Id)
            return;
    colors.push_back({_Id, _Cap, _Color});
}

void TDictionaryColors::SortByCap()
{
    // std::sort is not stable, so classes with equal captions may come out in either order.
    std::sort(colors.begin(), colors.end(),
              [](const TDictionaryColor &a, const TDictionaryColor &b) { return QString::compare(a.Cap, b.Cap, Qt::CaseSensitive) < 0; });
}

// ---------------------------------------------------------------------------------------------
// The run of a mode
// ---------------------------------------------------------------------------------------------

TViewModeQuery ViewModeQuery(int Group, int Mode)
{
    TViewModeQuery q;
    q.Group = Group;
    q.Mode = Mode;
    q.Network = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
    q.IstokKind = GetViewIstokKind();
    GetViewIstokIds(q.IstokIds);
    return q;
}

void ForEachElement(std::initializer_list<TObjType> Types, bool ActiveNetworkOnly, const std::function<void(TSchemObject &)> &Do)
{
    if (!ObjectsManadger)
        return;
    const int net = ObjectsManadger->ActiveNetwork.Id;
    for (TObjType t : Types)
        if (TSchemObjectsArr *a = ObjectsManadger->Objects(t))
            for (int i = 0; i < a->Count(); ++i) {
                TSchemObject *o = (*a)[i];
                if (o && (!ActiveNetworkOnly || o->IdNetwork() == net))
                    Do(*o);
            }
}

TSchemObject *RowElement(TObjType Type, int Id, int Tip, bool ActiveNetworkOnly)
{
    if (!ObjectsManadger)
        return nullptr;
    // A positive Tip overrides Type completely; a code that maps to obNil gives no element rather
    // than falling back to Type.
    const TObjType t = Tip > 0 ? GetObjTypeByTypeInd(Tip) : Type;
    if (t == obNil)
        return nullptr;
    TSchemObjectsArr *a = ObjectsManadger->Objects(t);
    TSchemObject *o = a ? a->Find(Id) : nullptr;
    if (!o || (ActiveNetworkOnly && o->IdNetwork() != ObjectsManadger->ActiveNetwork.Id))
        return nullptr;
    return o;
}

void RepaintViewModes()
{
    // While repaints are held the request is dropped, not queued; UpdateViewModes makes up for it
    // with its own repaint at the end.
    if (!gRepaintsHeld)
        CallHook(MainServices.UpdateSchemWindows);
}

void RunViewModeBody(TClientDataSet &DataSet, const std::function<void()> &Body)
{
    ShowWait();
    try {
        Body();
    } catch (...) {
        // Repeats the closing steps before rethrowing, so the wait window does not stay open and
        // the colours written so far become visible.
        HideWait();
        DataSet.Close();
        RepaintViewModes();
        throw;
    }
    HideWait();
    DataSet.Close();
    RepaintViewModes();
}

void OpenViewModeRows(const TViewModeQuery &Query)
{
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    // VarRef gets a local copy, so the caller's Query keeps its network whatever happens to the
    // variable.
    int network = Query.Network;
    DM->AppServer(QStringLiteral("SchemViewMode"), {Query.Group, Query.Mode, VarRef(network), Query.IstokKind, Query.IstokIds});
    ds.Open();
    SetWaitProgress(0);
    // The maximum is the row count, so callers advance the progress by one for each row.
    SetWaitProgressMax(ds.RecordCount());
}

void EachViewModeRow(TClientDataSet &DataSet, const std::function<void()> &Do)
{
    SetWaitProgress(0);
    // Starts with First because an earlier pass leaves the dataset at its end; this allows a
    // second walk over rows already loaded.
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        StepWaitProgress(1);
        Do();
    }
}

void RunViewModeQuery(const TViewModeQuery &Query, const std::function<void()> &Neutral,
                      const std::function<void(TClientDataSet &)> &Row, const std::function<void()> &After)
{
    TClientDataSet &ds = DM->cdsSpisok;
    RunViewModeBody(ds, [&] {
        // Runs before the server call, so elements that no row names end in the neutral look, and
        // so do all of them if the call fails.
        if (Neutral)
            Neutral();
        OpenViewModeRows(Query);
        while (!ds.Eof()) {
            StepWaitProgress(1);
            Row(ds);
            ds.Next();
        }
        // The dataset is still open here but stands at its end; After can walk the rows again with
        // EachViewModeRow.
        if (After)
            After();
    });
}

// ---------------------------------------------------------------------------------------------
// Registry and re-application
// ---------------------------------------------------------------------------------------------

void RegisterViewModeRoutine(TViewsTypes Mode, std::function<void()> Routine)
{
    // A second registration for the same mode replaces the first.
    Routines()[Mode] = std::move(Routine);
}

bool HasViewModeRoutine(TViewsTypes Mode)
{
    return bool(Routines()[Mode]);
}

void RegisterViewModeAction(TViewsTypes Mode, const QString &Action)
{
    ModeActions()[Mode] = Action;
}

namespace {

struct TStep
{
    // Points to the live set, so a change made by one routine is seen by the tests that follow it.
    TViewsTypesSet *Set;
    QVector<TViewsTypes> Modes;
};

void RunIfMember(const TViewsTypesSet &Set, TViewsTypes Mode)
{
    // Both tests are needed: a mode can be on without a registered routine, and calling an empty
    // function would throw.
    if (!Set.Contains(Mode) || !Routines()[Mode])
        return;
    Routines()[Mode]();
    // The mode stays on: its action keeps its check mark.
    if (!ModeActions()[Mode].isEmpty() && MainServices.Action)
        if (QAction *a = MainServices.Action(ModeActions()[Mode]))
            a->setChecked(true);
}

} // namespace

void UpdateViewModes()
{
    // The order is this table's, not the enum's: where two active modes colour the same element,
    // the later one wins. PotrModes appears twice so that its coefficient modes run after the
    // pipe, valve and regulator steps. A new mode takes part only if it is listed here and has a
    // routine.
    const TStep steps[] = {
        {&PotrModes, {pNagrZSO, pNagrNSO, pNagrGVSpar, pNagrGVS2Stup, pNagrGVSPoslZSO, pNagrGVSPoslNSO, pNagrGVSdros, pNagrGVSPred,
                      pNagrVentNV, pNagrVentVV, pNagrHVS, pNagrDrain, pPerepZSO, pUrovenObr, pUrovenDrain, pPrin, pNazn, pNadezh}},
        {&UchModes, {uDiam, uPrin, uProkladka, uStream}},
        {&PNSModes, {pnNasNap}},
        {&ZadModes, {zInf}},
        {&RegModes, {rInf}},
        {&PotrModes, {pTeploZSO, pKoefOtop, pKoefZSO, pKoefNSO, pKoefGVSpar, pKoefGVS2stup, pKoefGVSPoslZSO, pKoefGVSPoslNSO,
                      pKoefGVSdros, pKoefGVSPred, pKoefVentNV, pKoefVentVV, pKoefHVS, pKoefDrain}},
        {&UchModes, {uHydroPoteri}},
        {&DrKolodecModes, {drkRashod}},
        {&TKOModes, {tkoBalance}},
    };
    // Remembers the former value instead of assuming false, so a nested call leaves the repaints
    // held for the outer one.
    const bool held = gRepaintsHeld;
    gRepaintsHeld = true;
    auto release = [held] {
        gRepaintsHeld = held;
        RepaintViewModes();
    };
    try {
        for (const TStep &s : steps) {
            // A routine may change the set; each member is tested as the step reaches it.
            for (TViewsTypes m : s.Modes)
                RunIfMember(*s.Set, m);
        }
        // Last, so the thematic maps are applied over the finished colours of the modes.
        CallHook(ViewModeLinks.ThemeMapsUpdateViews);
    } catch (...) {
        // A failing routine ends the loop and the remaining steps are skipped, but the hold must
        // still be lifted or later repaints would be dropped.
        release();
        throw;
    }
    release();
}

// A null pointer keeps the set, while a pointer to an empty set clears it. Both sets are in place
// before UpdateViewModes, so no routine runs against a half-changed selection.
void ReapplyViewModes(const TViewsTypesSet *NewPotrModes, const TViewsTypesSet *NewUchModes)
{
    if (NewPotrModes)
        SetViewModes(PotrModes, *NewPotrModes);
    if (NewUchModes)
        SetViewModes(UchModes, *NewUchModes);
    UpdateViewModes();
}
