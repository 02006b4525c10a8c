// Modes of equipment and facilities: valve states, regulators with a head, pumping stations,
// chambers with an internal scheme, drain-well flows and the balances of waste facilities.
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/ElemSupport.h"
#include "platform/ClientDataSet.h"
#include "schemcore/VLColors.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "viewmodes/EquipmentStates.h"
#include "viewmodes/Legends.h"
#include "viewmodes/ViewModeRoutines.h"
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// One valve row reduced to its id and state, kept so that the dataset can be closed before the
// elements are painted.
struct TZad
{
    int Id = 0;
    quint8 zType = 0; // 0 information, 1 open, 2 closed, 3 half-open
};

struct TLegendRow
{
    QString Cap;
    int Color;
};

// A legend of fixed classes (rectangles, border = fill, id -1); none while its window is open.
void FixedLegend(TObjType Type, TViewsTypes Key, const QString &Caption, std::initializer_list<TLegendRow> Rows)
{
    TLegendForm *f = Legends.New(Type, Key, 0);
    if (!f)
        return;
    f->SetCaption(Caption);
    for (const TLegendRow &r : Rows)
        f->Add2Color(r.Color, r.Color, r.Cap, -1);
    f->EndUpdate();
}

// Gives -1 without a manager, so a positive result also proves that ObjectsManadger exists;
// ViewTKWithSchems relies on that.
int ActiveIstokId()
{
    return ObjectsManadger ? ObjectsManadger->ActiveIstok.Id : -1;
}

// The ids of every row of cdsSpisok, a progress step each.
QSet<int> RowIds(TClientDataSet &ds, const char *IdCol)
{
    QSet<int> ids;
    // Starts at the current row without rewinding, so the dataset must be freshly opened. It ends
    // behind the last row, and repeated ids collapse in the set.
    for (; !ds.Eof(); ds.Next()) {
        StepWaitProgress(1);
        ids.insert(ds.FieldByName(IdCol).AsInteger());
    }
    return ids;
}

// The number of loaded elements of a type, used as the progress maximum; 0 without a manager or an
// array for the type.
int LoadedCount(TObjType Type)
{
    TSchemObjectsArr *a = ObjectsManadger ? ObjectsManadger->Objects(Type) : nullptr;
    return a ? a->Count() : 0;
}

} // namespace

// The information flag wins over the steps. Otherwise 0 and 0 give 1 (open), 0 and 2 give 3
// (half-open), and 1 and 2 give 2 (closed). The test for two zeros must come first, as the next
// one would also accept them.
quint8 ZadState(bool Info, int StepP, int StepO)
{
    if (Info)
        return 0;
    if (StepP == 0 && StepO == 0)
        return 1;
    if (StepP < 1 || StepO < 1)
        return 3;
    return 2;
}

// The key order follows the zType numbers. A state above 3 falls back to the half-open key, so the
// array is never read past its end.
const char *ZadStateKey(quint8 State)
{
    static const char *const kKeys[] = {"ZadInfo", "ZadOpen", "ZadClose", "ZadOpenClose"};
    return State < 4 ? kKeys[State] : kKeys[3];
}

// Tests the text and not a number: an empty string, blanks and " 0 " count as not given, "5" as
// given.
bool RegHeadGiven(const QString &Text)
{
    const QString t = Text.trimmed();
    return !t.isEmpty() && t != QLatin1String("0");
}

// Collects the states first and then walks the valves, so that valves without a row can get the
// default colours as well.
void ViewZad()
{
    TClientDataSet &ds = DM->cdsSpisok;
    RunViewModeBody(ds, [&] {
        SetViewModes(ZadModes, {zInf});
        CheckViewAction("acViewZad", true);
        OpenViewModeRows(ViewModeQuery(10, 1));
        QVector<TZad> list;
        for (; !ds.Eof(); ds.Next()) {
            StepWaitProgress(1);
            list.push_back({ds.FieldByName("Id").AsInteger(),
                            ZadState(ds.FieldByName("InfoZad").AsBoolean(), ds.FieldByName("StepP").AsInteger(),
                                     ds.FieldByName("StepO").AsInteger())});
        }
        ds.Close();
        // The bar starts again for the second pass, which counts loaded valves and no longer rows.
        SetWaitProgress(0);
        SetWaitProgressMax(LoadedCount(obZad));
        ForEachElement({obZad}, true, [&list](TSchemObject &o) {
            StepWaitProgress(1);
            // The first row with a matching id decides if an id occurs twice.
            const auto it = std::find_if(list.cbegin(), list.cend(), [&o](const TZad &z) { return z.Id == o.Id(); });
            if (it == list.cend()) {
                o.SetColBorder(KeyColor(cgZad, "ZadBorder"));
                o.SetColBgnd(KeyColor(cgZad, "ZadBgnd"));
                return;
            }
            const int c = KeyColor(cgZad, ZadStateKey(it->zType));
            o.SetColBorder(c);
            o.SetColBgnd(c);
        });
    });
    // Reads the same colour keys as the painting, so legend and scheme agree. Valves without a row
    // use the default keys, which have no legend entry.
    FixedLegend(obZad, zInf, QStringLiteral("Задвижки"),
                {{QStringLiteral("информационная"), KeyColor(cgZad, "ZadInfo")},
                 {QStringLiteral("закрытая"), KeyColor(cgZad, "ZadClose")},
                 {QStringLiteral("открытая"), KeyColor(cgZad, "ZadOpen")},
                 {QStringLiteral("полуоткрытая"), KeyColor(cgZad, "ZadOpenClose")}});
}

void ViewRegul()
{
    TClientDataSet &ds = DM->cdsSpisok;
    RunViewModeBody(ds, [&] {
        SetViewModes(RegModes, {rInf});
        CheckViewAction("acViewRegul", true);
        OpenViewModeRows(ViewModeQuery(11, 1));
        // The ids are copied into a set, so the dataset can be closed before painting. A regulator
        // in the set gets the "head given" fill, any other the "not given" one.
        const QSet<int> withHead = RowIds(ds, "Id");
        ds.Close();
        ForEachElement({obRegul}, true, [&withHead](TSchemObject &o) {
            o.SetColBorder(KeyColor(cgReg, "RegBorder"));
            o.SetColBgnd(withHead.contains(o.Id()) ? KeyColor(cgReg, "RegBgnd") : KeyColor(cgReg, "RegInfo"));
        });
    });
    FixedLegend(obRegul, rInf, QStringLiteral("Регуляторы"),
                {{QStringLiteral("указан напор"), KeyColor(cgReg, "RegBgnd")},
                 {QStringLiteral("не указан напор"), KeyColor(cgReg, "RegInfo")}});
}

void ViewPNS()
{
    SetViewModes(PNSModes, {pnNasNap});
    CheckViewAction("acViewPNS", true);
    TClientDataSet &ds = DM->cdsSpisok;
    RunViewModeBody(ds, [&] {
        OpenViewModeRows(ViewModeQuery(73, 1));
        // Both queries fill the same dataset, so the pump ids must be taken out before the second
        // one replaces the rows.
        const QSet<int> pumps = RowIds(ds, "Id");
        OpenViewModeRows(ViewModeQuery(73, 2));
        const QSet<int> heads = RowIds(ds, "Id");
        SetWaitProgress(0);
        SetWaitProgressMax(LoadedCount(obPNS));
        ForEachElement({obPNS}, true, [&](TSchemObject &o) {
            StepWaitProgress(1);
            // Pumps are tested first: a station in both sets gets the pump colour. The fixed
            // colours of the other two classes are repeated in the legend below and must be
            // changed in both places.
            if (pumps.contains(o.Id())) {
                o.SetColBorder(KeyColor(cgIstok, "IstBorder"));
                o.SetColBgnd(KeyColor(cgIstok, "IstBgnd"));
            } else if (heads.contains(o.Id())) {
                o.SetColBorder(KeyColor(cgIstok, "IstBorder"));
                o.SetColBgnd(RGBColor(190, 100, 0));
            } else {
                o.SetColBorder(RGBColor(55, 55, 55));
                o.SetColBgnd(RGBColor(155, 155, 155));
            }
        });
    });
    FixedLegend(obPNS, pnNasNap, QStringLiteral("ПНС"),
                {{QStringLiteral("задан насос"), KeyColor(cgIstok, "IstBgnd")},
                 {QStringLiteral("задан напор"), RGBColor(190, 100, 0)},
                 {QStringLiteral("не задано"), RGBColor(155, 155, 155)}});
}

// Marks chambers by selecting them instead of colouring them, so no mode is recorded and no legend
// is shown.
void ViewTKWithSchems()
{
    int istok = ActiveIstokId();
    // Also keeps the body from using a null ObjectsManadger, since the id is -1 in that case.
    if (istok <= 0)
        return;
    TClientDataSet &ds = DM->cdsSpisok;
    RunViewModeBody(ds, [&] {
        TSchemObjectsArr *chambers = ObjectsManadger->Objects(obTKam);
        if (chambers)
            chambers->UnSelect(-1);
        ds.Close();
        // VarRef needs variables it can refer to, which is why network and istok are plain
        // non-const locals.
        int network = ObjectsManadger->ActiveNetwork.Id;
        DM->AppServer(QStringLiteral("SchemViewMode"), {3, 1, VarRef(network), VarRef(istok), QString()});
        ds.Open();
        SetWaitProgressMax(ds.RecordCount());
        for (; !ds.Eof(); ds.Next()) {
            StepWaitProgress(1);
            // A row whose chamber is not found is skipped, though it still counts as a progress
            // step.
            if (TSchemObject *o = RowElement(obTKam, ds.FieldByName("Id").AsInteger(), 0, false))
                o->Select(false);
        }
    });
}

void ViewDrKolodec()
{
    // Being constexpr, the colours can be used in the lambdas below without a capture.
    constexpr int kAgree = RGBColor(30, 200, 140), kDiffer = RGBColor(255, 0, 0);
    RunViewModeQuery(
        ViewModeQuery(101, 1),
        [] {
            // Every well starts as agreeing and the rows repaint just the differing ones, so this
            // sweep has to come before them.
            ForEachElement({obDrKolodec}, true, [](TSchemObject &o) { o.SetColBgnd(kAgree); });
            SetViewModes(DrKolodecModes, {drkRashod});
        },
        [](TClientDataSet &ds) {
            TSchemObject *o = RowElement(obDrKolodec, ds.FieldByName("IdObj").AsInteger(), 0, true);
            // The small addition keeps a difference of 0.1 on the agreeing side despite rounding:
            // 0.4 - 0.3 comes out slightly above 0.1 and would otherwise turn red.
            if (o && std::fabs(ds.FieldByName("RashodK").AsFloat() - ds.FieldByName("RashodN").AsFloat()) > 0.1 + 1e-9)
                o->SetColBgnd(kDiffer);
        });
    FixedLegend(obDrKolodec, drkRashod, QStringLiteral("Разница расходов у колодца"),
                {{QStringLiteral("совпадают"), kAgree}, {QStringLiteral("не совпадают"), kDiffer}});
}

void ViewTKOBalances()
{
    constexpr int kEnough = RGBColor(30, 200, 140), kOver = RGBColor(255, 0, 0), kEdge = RGBColor(0, 0, 150);
    TViewModeQuery q = ViewModeQuery(200, 1);
    // Replaces the network of the standard query with the active TKO id, or 0 without a manager.
    // The source id is sent as text and is "-1" in that case.
    q.Network = ObjectsManadger ? ObjectsManadger->ActiveTKO.Id : 0;
    q.IstokIds = QString::number(ActiveIstokId());
    RunViewModeQuery(
        q,
        [] {
            ForEachElement({obTKOKeeper, obTKONeutralizer, obTKOUtiler}, true,
                           [](TSchemObject &o) { o.SetColBgnd(RGBColor(200, 200, 200)); });
            SetViewModes(TKOModes, {tkoBalance});
        },
        [](TClientDataSet &ds) {
            TSchemObject *o = RowElement(obTKOKeeper, ds.FieldByName("Id").AsInteger(), ds.FieldByName("Tip").AsInteger(), true);
            if (!o)
                return;
            const double balance = ds.FieldByName("Balance").AsFloat(), prihod = ds.FieldByName("Prihod").AsFloat();
            // The excess is tested first, so the difference in the second test is not negative.
            // With a balance of 10, an intake of 10.2 is over, 9.97 leaves 0.03 and is on the
            // edge, 9 is enough; an equal intake is also on the edge.
            o->SetColBgnd(prihod > balance ? kOver : balance - prihod < 0.05 ? kEdge : kEnough);
        });
    FixedLegend(obTKOKeeper, tkoBalance, QStringLiteral("Балансы по отходам"),
                {{QStringLiteral("достаточно"), kEnough}, {QStringLiteral("превышает"), kOver}, {QStringLiteral("на пределе"), kEdge}});
}
