// Pipe modes over the results of the last calculation and the pipe cards: specific losses,
// drainage velocity, widths by diameter, dash types by laying type, flow direction and closed
// sections.
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/NetEdge.h"
#include "platform/ClientDataSet.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "styles/SchemObjectsStyle.h"
#include "viewmodes/Legends.h"
#include "viewmodes/ResultColours.h"
#include "viewmodes/ResultModes.h"
#include "viewmodes/ViewModeRoutines.h"
#include <algorithm>

namespace {

// Null when the row names no element or one that is not a TNetEdge; callers skip such rows.
TNetEdge *Pipe(TObjType Type, int Id, bool ActiveNetworkOnly)
{
    return dynamic_cast<TNetEdge *>(RowElement(Type, Id, 0, ActiveNetworkOnly));
}

void PipesOf(TObjType Type, bool ActiveNetworkOnly, const std::function<void(TNetEdge &)> &Do)
{
    ForEachElement({Type}, ActiveNetworkOnly, [&Do](TSchemObject &o) {
        if (auto *e = dynamic_cast<TNetEdge *>(&o))
            Do(*e);
    });
}

// The neutral line colour of the loss and velocity modes.
void NeutralLines(TObjType Type)
{
    // Pipes that get no result colour keep this one. With ViewAllKonturs it equals the no-value
    // colour of HeatLossColour and WaterLossColour.
    const int colour = ParamSet.ViewAllKonturs ? RGBColor(3, 60, 250) : RGBColor(95, 95, 95);
    ForEachElement({Type}, true, [colour](TSchemObject &o) { o.SetColBgnd(colour); });
}

// The losses mode takes the place of the modes it cannot be seen with.
void RecordLosses()
{
    // Shared by the drainage velocity mode, which is recorded as uHydroPoteri too.
    ExcludeViewModes(UchModes, {uNil, uPrin, uPeriods});
    IncludeViewModes(UchModes, {uHydroPoteri});
}

// New returns null for an open window too, so an open legend keeps the limits it was built with.
// The id -1 lets the lines share one id, since AddLine rejects only repeated positive ones. The
// colours are those of LossClass and must change together with them.
void LossLegend()
{
    TLegendForm *f = Legends.New(obTruba, uHydroPoteri, 0);
    if (!f)
        return;
    const QString l0 = LimitText(ParamSet.UdPot0), l1 = LimitText(ParamSet.UdPot1), l2 = LimitText(ParamSet.UdPot2);
    f->SetCaption(QStringLiteral("Удельные гидр. потери"));
    f->AddColor(RGBColor(129, 175, 205), QStringLiteral("<= ") + l0 + QStringLiteral(" мм/м"), -1);
    f->AddColor(RGBColor(32, 146, 98), QStringLiteral("<= ") + l1 + QStringLiteral(" мм/м"), -1);
    f->AddColor(RGBColor(255, 0, 0), QStringLiteral("<= ") + l2 + QStringLiteral(" мм/м"), -1);
    f->AddColor(RGBColor(164, 23, 23), QStringLiteral("> ") + l2 + QStringLiteral(" мм/м"), -1);
    f->EndUpdate();
}

// Colours obTruba pipes by the worse of their two lines. LineLoss reduces each line to a loss per
// 1000 units of length, or -1, and HeatLossColour picks the class.
void HeatLosses()
{
    RunViewModeQuery(
        ViewModeQuery(2, 1), [] { NeutralLines(obTruba); },
        [](TClientDataSet &ds) {
            TSchemObject *o = RowElement(obTruba, ds.FieldByName("Id").AsInteger(), 0, true);
            if (!o)
                return;
            const float sp = LineLoss(ds.FieldByName("RashodP").AsFloat(), ds.FieldByName("DlinaP").AsFloat(), ds.FieldByName("PoteriP").AsFloat());
            const float so = LineLoss(ds.FieldByName("RashodO").AsFloat(), ds.FieldByName("DlinaO").AsFloat(), ds.FieldByName("PoteriO").AsFloat());
            int colour = 0;
            // False means no colour applies, and the pipe keeps the one it has.
            if (HeatLossColour(sp, so, ds.FieldByName("IsPipeP").AsBoolean(), ds.FieldByName("IsPipeO").AsBoolean(), ParamSet.UdPot0,
                               ParamSet.UdPot1, ParamSet.UdPot2, colour))
                o->SetColBgnd(colour);
        },
        [] {
            RecordLosses();
            CheckViewAction("acUchHydroPoteri", true);
        });
    LossLegend();
}

// The one-line counterpart of HeatLosses. WaterLossColour gives a colour in each case, so each
// element found is painted.
void WaterLosses()
{
    RunViewModeQuery(
        ViewModeQuery(22, 1), [] { NeutralLines(obHVSTruba); },
        [](TClientDataSet &ds) {
            TSchemObject *o = RowElement(obHVSTruba, ds.FieldByName("Id").AsInteger(), 0, true);
            if (!o)
                return;
            const float s = LineLoss(ds.FieldByName("RashodP").AsFloat(), ds.FieldByName("DlinaP").AsFloat(), ds.FieldByName("PoteriP").AsFloat());
            o->SetColBgnd(WaterLossColour(s, ds.FieldByName("IsPipeP").AsBoolean(), ParamSet.UdPot0, ParamSet.UdPot1, ParamSet.UdPot2));
        },
        [] {
            RecordLosses();
            CheckViewAction("acUchHydroPoteri", true);
        });
    LossLegend();
}

// Sets the flow direction of the rows' pipes of the type, whatever their network.
void FlowDirections(TObjType Type, int Group, bool TwoLines)
{
    TClientDataSet &ds = DM->cdsSpisok;
    // Cleared first, over the same networks as the rows, so a pipe without a row does not keep the
    // direction of an earlier run.
    PipesOf(Type, false, [](TNetEdge &e) { e.ThreadOrientation = 0; });
    try {
        OpenViewModeRows(ViewModeQuery(Group, 5));
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TNetEdge *e = Pipe(Type, ds.FieldByName("Id").AsInteger(), false);
            if (!e)
                continue;
            // Only the fields of the chosen branch are read, so the one-line queries need no
            // IsPipeP or RashodP.
            e->ThreadOrientation = TwoLines ? HeatFlowOrientation(ds.FieldByName("IsPipeP").AsBoolean(), ds.FieldByName("RashodP").AsFloat(),
                                                                  ds.FieldByName("IsPipeO").AsBoolean(), ds.FieldByName("RashodO").AsFloat())
                                            : LineFlowOrientation(ds.FieldByName("IsPipe").AsBoolean(), ds.FieldByName("Rashod").AsFloat());
        }
    } catch (...) {
        // On a failure some directions are already changed, so the picture is repainted; uStream
        // is not recorded.
        ds.Close();
        RepaintViewModes();
        throw;
    }
    ExcludeViewModes(UchModes, {uNil});
    IncludeViewModes(UchModes, {uStream});
    ds.Close();
    RepaintViewModes();
}

} // namespace

// One action serves several kinds of network: kind 3 shows velocity instead of losses, and kinds
// other than 2 and 3 go to HeatLosses.
void ViewUchHydroPoteri()
{
    switch (ActiveNetworkBase()) {
    case 2: WaterLosses(); break;
    case 3: ViewVelocityDrain(); break;
    default: HeatLosses(); break;
    }
}

void ViewVelocityDrain()
{
    // VelocityColour holds the same three values as literals; change both, or the legend no longer
    // matches the pipes.
    constexpr int kLow = RGBColor(129, 175, 205), kNorm = RGBColor(32, 146, 98), kHigh = RGBColor(255, 0, 0);
    RunViewModeQuery(
        ViewModeQuery(23, 1), [] { NeutralLines(obDrTruba); },
        [](TClientDataSet &ds) {
            if (TSchemObject *o = RowElement(obDrTruba, ds.FieldByName("Id").AsInteger(), 0, true))
                o->SetColBgnd(VelocityColour(ds.FieldByName("Velocity").AsFloat(), ds.FieldByName("VelocityMin").AsFloat(),
                                             ds.FieldByName("VelocityMax").AsFloat()));
        },
        [] {
            RecordLosses();
            CheckViewAction("acVelocityDrain", true);
        });
    // The legend has the key uVelocity while the mode is recorded as uHydroPoteri, so
    // DeleteByViewMode needs uVelocity to close it.
    if (TLegendForm *f = Legends.New(obDrTruba, uVelocity, 0)) {
        f->SetCaption(QStringLiteral("Скорость жидкости"));
        f->AddColor(kLow, QStringLiteral("< минимальной"), -1);
        f->AddColor(kHigh, QStringLiteral("> максимальной"), -1);
        f->AddColor(kNorm, QStringLiteral("в норме"), -1);
        f->EndUpdate();
    }
}

// Works in two passes, because a width depends on the largest diameter of the whole result: with a
// maximum of 500, a pipe of 250 gets 22 / 2 = 11 from DiamWidth.
void ViewUchDiam()
{
    int group = 0;
    const TObjType type = PipeOfNetwork(group);
    if (type == obNil)
        return;
    TClientDataSet &ds = DM->cdsSpisok;
    RunViewModeBody(ds, [&] {
        // Pipes without a row stay at width 1 instead of a width from an earlier run.
        PipesOf(type, true, [](TNetEdge &e) { e.SetTol(1); });
        OpenViewModeRows(ViewModeQuery(group, 2));
        TField &id = ds.FieldByName("Id"), &diamP = ds.FieldByName("DiamP"), &diamO = ds.FieldByName("DiamO");
        double dmax = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            dmax = std::max({dmax, diamP.AsFloat(), diamO.AsFloat()});
        EachViewModeRow(ds, [&] {
            if (TNetEdge *e = Pipe(type, id.AsInteger(), true))
                e->SetTol(DiamWidth(dmax, std::max(diamP.AsFloat(), diamO.AsFloat())));
        });
        ExcludeViewModes(UchModes, {uNil});
        IncludeViewModes(UchModes, {uDiam});
    });
    CheckViewAction("acUchDiam", true);
}

void ViewUchProkladka()
{
    // No reset step is passed, so this code leaves a pipe without a row with the dash it had.
    RunViewModeQuery(
        ViewModeQuery(2, 4), nullptr,
        [](TClientDataSet &ds) {
            if (TNetEdge *e = Pipe(obTruba, ds.FieldByName("Id").AsInteger(), true))
                e->SetLineType(std::uint8_t(LayingLineType(ds.FieldByName("Tip").AsInteger())));
        },
        [] {
            ExcludeViewModes(UchModes, {uNil});
            IncludeViewModes(UchModes, {uProkladka});
        });
    CheckViewAction("acViewUchProkladka", true);
    TLegendForm *f = Legends.New(obTruba, uProkladka, 0);
    if (!f)
        return;
    f->SetCaption(QStringLiteral("Тип прокладки"));
    // Each dash is the LayingLineType of codes 0 to 5 in this order; the last two kinds share dash
    // 4. The two places must agree.
    const std::pair<const char *, int> kinds[] = {{"не задана", 1}, {"канальная", 0}, {"воздушная", 2},
                                                  {"бесканальная", 3}, {"в подвале/тоннеле", 4}, {"в помещении", 4}};
    for (const auto &[cap, dash] : kinds) {
        auto style = std::make_unique<TSOPolylineStyle>(cgEvery, 2);
        style->SetLineType(std::uint8_t(dash));
        f->AddStyle(QString::fromUtf8(cap), std::move(style), -1);
    }
    f->EndUpdate();
}

// Kinds 2 and 3 are read as one line per pipe and the rest as two, which sets the fields
// FlowDirections reads.
void ViewUchStream()
{
    switch (ActiveNetworkBase()) {
    case 2: FlowDirections(obHVSTruba, 22, false); break;
    case 3: FlowDirections(obDrTruba, 23, false); break;
    default: FlowDirections(obTruba, 2, true); break;
    }
    CheckViewAction("acUchStream", true);
}

void ViewUchClosed()
{
    int group = 0;
    const TObjType type = PipeOfNetwork(group);
    if (type == obNil)
        return;
    TClientDataSet &ds = DM->cdsSpisok;
    // Group 2 whatever the kind: the rows name pipes of every kind.
    RunViewModeBody(ds, [&] {
        OpenViewModeRows(ViewModeQuery(2, 7));
        TField &id = ds.FieldByName("Id");
        EachViewModeRow(ds, [&] {
            // Rows whose id gives no element of the current network's type are skipped, which
            // matters because the rows hold pipes of every kind.
            if (TSchemObject *o = RowElement(type, id.AsInteger(), 0, false))
                o->Select(false);
        });
    });
    // uDiam, uProkladka and uStream are not excluded, so they can stay recorded beside uClosed.
    ExcludeViewModes(UchModes, {uNil, uHydroPoteri, uPrin, uPeriods, uHighway});
    IncludeViewModes(UchModes, {uClosed});
    CheckViewAction("acUchClosed", true);
}

// Registers each function under its action name with a query group and number and a mode key.
// Group 2 is given for the modes that serve several networks; those functions choose by network
// again when they run. ViewVelocityDrain and ViewUchClosed are given vtNil as key.
void InstallPipeResultModes(const TResultModeAdd &Add)
{
    Add("acUchHydroPoteri", ViewUchHydroPoteri, 2, 1, uHydroPoteri);
    Add("acVelocityDrain", ViewVelocityDrain, 23, 1, vtNil);
    Add("acUchDiam", ViewUchDiam, 2, 2, uDiam);
    Add("acViewUchProkladka", ViewUchProkladka, 2, 4, uProkladka);
    Add("acUchStream", ViewUchStream, 2, 5, uStream);
    Add("acUchClosed", ViewUchClosed, 2, 7, vtNil);
}
