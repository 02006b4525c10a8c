// The route and piezometer actions of "Расчет": marking route points, showing, selecting and
// hiding the route the server finds through them, the terrain profile along it and the
// piezometric graph.
#include "app/MainCForm.h"
#include "layers/VLLayers.h"
#include "model/EdgeObject.h"
#include "model/ObjectsManadger.h"
#include "model/PezoRoute.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "platform/MessageBox.h"
#include "schemcore/VLSchemState.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/WaitForm.h"
#include <QAction>

// A replaceable function, called by acGetProfileExecute with the points of the route. This default
// does nothing without a relief layer.
std::function<void(const TRealPointsArr &Points)> TMainCForm::ShowProfile = [](const TRealPointsArr &Points) {
    if (LayersManadger && LayersManadger->ReliefLayer())
        LayersManadger->ReliefLayer()->CreateProfile(Points);
};

namespace {

// The edge types a route of a network base runs along.
QVector<TObjType> RouteEdgeTypes(int Base)
{
    // Base 5 is the one network with two edge types, so callers must try every type in the list.
    // Any base not named here, 0 and 1 included, gets obTruba.
    switch (Base) {
    case 2: return {obHVSTruba};
    case 3: return {obDrTruba};
    case 4: return {obTKORoad};
    case 5: return {obEL_AirLine, obEL_KabLine};
    default: return {obTruba};
    }
}

// Every loaded edge of the active network's edge types.
void ForEachRouteEdge(const std::function<void(TEdgeObject &)> &Work)
{
    // Types with no object array, and objects that are not edges, are skipped.
    for (TObjType t : RouteEdgeTypes(ObjectsManadger->ActiveNetwork.Base))
        if (TSchemObjectsArr *a = ObjectsManadger->Objects(t))
            for (int i = 0; i < a->Count(); ++i)
                if (auto *e = dynamic_cast<TEdgeObject *>(a->Elements(i)))
                    Work(*e);
}

// Work between the wait window and a repaint, both also when it fails.
void RouteStep(TMainCForm *w, const std::function<void()> &Work)
{
    // Declared before the wait window and so destroyed after it: the window closes first, then the
    // schematic is repainted. Destructors also run when Work throws, so edges changed before the
    // error are still redrawn.
    struct TRepaint
    {
        TMainCForm *w;
        ~TRepaint() { w->UpdateSchemWindows(); }
    } repaint{w};
    TWaitScope wait;
    Work();
}

} // namespace

// While the button is checked, route points are being marked, so the commands that use the
// finished route are disabled. Unchecking gives them back together with selection and the ruler.
void TMainCForm::acPezoWayExecute()
{
    if (Action(QStringLiteral("acPezoWay"))->isChecked()) {
        SetActionEnabled(TActionLayer::State, QStringLiteral("acPezoByPoints"), false);
        SetActionEnabled(TActionLayer::State, QStringLiteral("acShowMarshrut"), false);
        // Undoes by hand what SwitchPointerMode did when selection was turned on: the mode member,
        // the information action and the editor.
        if (SchemState.Has(mdSelect)) {
            for (const char *name : {"acSelElems", "acMeasureLine"}) {
                Action(QString::fromLatin1(name))->setChecked(false);
                SetActionEnabled(TActionLayer::State, QString::fromLatin1(name), false);
            }
            SchemState.SetMode(SchemState.fMode - TSchemModeSet{mdSelect});
            SetActionEnabled(TActionLayer::State, QStringLiteral("acInfoObjMode"), true);
            SetActionEnabled(TActionLayer::State, QStringLiteral("acMoveScreen"), true);
            ReEnableEditor();
        }
        // Called only when marking starts. Switching it off does not clear the points, so the
        // route and the graph can still be built from them.
        ClearPezoMarshrut();
    } else {
        for (const char *name : {"acPezoByPoints", "acShowMarshrut", "acSelElems", "acMeasureLine"})
            SetActionEnabled(TActionLayer::State, QString::fromLatin1(name), true);
    }
    UpdateSchemWindows();
}

void TMainCForm::acShowMarshrutExecute(int Mode, bool ClearFirst)
{
    // Comes before the test for points, so a path shown earlier is removed even when there is no
    // new route to show.
    if (ClearFirst)
        acClearPathExecute();
    if (PezoRoutePoints.isEmpty())
        return;
    RouteStep(this, [Mode] {
        const QVector<TObjType> types = RouteEdgeTypes(ObjectsManadger->ActiveNetwork.Base);
        // An id does not tell its edge type, so it is looked up in each type of the network; for
        // base 5 both line types are tried. Ids that are not loaded are skipped.
        for (int id : ObjectsManadger->GetMarshrut(Mode))
            for (TObjType t : types)
                if (TSchemObjectsArr *a = ObjectsManadger->Objects(t))
                    if (auto *e = dynamic_cast<TEdgeObject *>(a->Find(id)))
                        e->SetIsPath(true);
    });
}

void TMainCForm::acSelectPathElemsExecute()
{
    // Adds the path's edges to the selection; edges selected before stay selected.
    RouteStep(this, [] {
        ForEachRouteEdge([](TEdgeObject &e) {
            if (e.IsPath())
                e.Select(true);
        });
    });
}

void TMainCForm::acClearPathExecute()
{
    RouteStep(this, [] {
        ForEachRouteEdge([](TEdgeObject &e) {
            if (e.IsPath())
                e.SetIsPath(false);
        });
    });
}

void TMainCForm::acGetProfileExecute()
{
    // Without points or a relief layer the command ends silently, before the server is asked for a
    // route.
    if (PezoRoutePoints.isEmpty() || !LayersManadger || !LayersManadger->ReliefLayer())
        return;
    // Filled inside RouteStep but used after it, so the profile opens when the wait window has
    // closed and the repaint is done.
    TRealPointsArr points;
    RouteStep(this, [&points] {
        const QVector<TObjType> types = RouteEdgeTypes(ObjectsManadger->ActiveNetwork.Base);
        const TIntArr route = ObjectsManadger->GetMarshrut(2);
        // The route comes from its end: walked backwards it runs in the order of travel.
        for (auto id = route.crbegin(); id != route.crend(); ++id)
            for (TObjType t : types) {
                TSchemObjectsArr *a = ObjectsManadger->Objects(t);
                auto *o = a ? dynamic_cast<TPolyPixObject *>(a->Find(*id)) : nullptr;
                if (!o)
                    continue;
                // For a route of 3, 2, 1 the points of 1 are appended first, then those of 2 and
                // 3. The break stops at the first type that holds the id, so no edge is added
                // twice for one id.
                const TRealPointsArr v = o->GetPoints();
                points.insert(points.end(), v.begin(), v.end());
                break;
            }
    });
    // Stays empty when none of the route's edges is loaded; no profile is shown then.
    if (!points.empty())
        ShowProfile(points);
}

void TMainCForm::acPezoByPointsExecute()
{
    if (PezoRoutePoints.isEmpty()) {
        ShowMessage(QStringLiteral("Не задан маршрут!"));
        return;
    }
    // The first argument is true only for base 3. The hook is called untested, because the action
    // is wired only when ShowPezo is set.
    MainHooks.ShowPezo(ObjectsManadger->ActiveNetwork.Base == 3, PezoRoutePoints);
}

void TMainCForm::WireRouteActions()
{
    // Reads the global window pointer instead of capturing this, so it gives 0 when there is no
    // main window. An empty choice in the list also gives 0.
    MainServices.TeploKoefID = [] { return MainCForm ? MainCForm->TeploKoefCB->currentData().toInt() : 0; };
    // The button's checked state is the only record of picking kept here, so the schematic objects
    // ask it directly.
    SchemObjectLinks.PezoWayPicking = [this] { return Action(QStringLiteral("acPezoWay"))->isChecked(); };
    WireAction(QStringLiteral("acPezoWay"), [this] { RunShowingErrors([this] { acPezoWayExecute(); }); });
    // This one clears the old path first, while acShowMarshrutByObr adds its edges to the path
    // already shown.
    WireAction(QStringLiteral("acShowMarshrut"), [this] { RunShowingErrors([this] { acShowMarshrutExecute(2, true); }); });
    WireAction(QStringLiteral("acShowMarshrutByObr"), [this] { RunShowingErrors([this] { acShowMarshrutExecute(3, false); }); });
    WireAction(QStringLiteral("acSelectPathElems"), [this] { RunShowingErrors([this] { acSelectPathElemsExecute(); }); });
    WireAction(QStringLiteral("acGetProfile"), [this] { RunShowingErrors([this] { acGetProfileExecute(); }); });
    WireAction(QStringLiteral("acClearPath"), [this] { RunShowingErrors([this] { acClearPathExecute(); }); });
    // Left unwired without the hook, the action is then marked by WireModeActions as belonging to
    // a later module.
    if (MainHooks.ShowPezo)
        WireAction(QStringLiteral("acPezoByPoints"), [this] { RunShowingErrors([this] { acPezoByPointsExecute(); }); });
}
