// The colouring's place in the program: the main window's routine table by action name, the
// start-up hooks, the routines of the re-application and the radius displays' test.
#include "model/EdgeObject.h"
#include "model/SchemObjectLinks.h"
#include "model/elements/ElemSupport.h"
#include "schemcore/SchemTKParams.h"
#include "platform/MessageBox.h"
#include "shell/MainHooks.h"
#include "viewmodes/Legends.h"
#include "viewmodes/ResultModes.h"
#include "viewmodes/ViewModeRoutines.h"

namespace {

struct TModeAction
{
    const char *Action;
    void (*Run)();
    int Group;
    int Mode;
    TViewsTypes Reapplied; // vtNil: not re-applied
};

const TModeAction kModes[] = {
    {"acViewUchPrin", ViewUchPrin, 2, 3, uPrin},
    {"acViewPotrPrin", ViewPotrPrin, 1, 50, pPrin},
    {"acViewNazn", ViewPotrNazn, 1, 51, pNazn},
    {"ViewBuildNazn", ViewBuildNazn, 5, 51, vtNil},
    {"acViewPeriods", ViewPeriods, 2, 6, vtNil},
    {"acHighwaysView", ViewHighways, 2, 10, vtNil},
    {"acELineUClass", ViewELineUClass, 310, 1, vtNil},
    {"acViewBalTypes", ViewBalTypes, 72, 1, vtNil},
    {"acShowDispPotr", ViewDispPotr, 0, 0, vtNil},
    {"acShowDispIstok", ViewDispIstok, 0, 7, vtNil},
    {"acViewZad", ViewZad, 10, 1, zInf},
    {"acViewRegul", ViewRegul, 11, 1, rInf},
    {"acViewPNS", ViewPNS, 73, 1, pnNasNap},
    {"acTKWithSchems", ViewTKWithSchems, 3, 1, vtNil},
    {"acViewDrKolodec", ViewDrKolodec, 101, 1, drkRashod},
    {"acViewTKOBalances", ViewTKOBalances, 200, 1, tkoBalance},
};

// The actions whose check mark a re-applied mode keeps.
const std::pair<TViewsTypes, const char *> kReappliedActions[] = {
    {uPrin, "acViewUchPrin"}, {pnNasNap, "acViewPNS"}, {zInf, "acViewZad"}, {rInf, "acViewRegul"},
    {uDiam, "acUchDiam"},     {uProkladka, "acViewUchProkladka"}, {uStream, "acUchStream"}};

const char *const kGroupsOff[] = {"acBuildNil", "acPotrNil", "acUchNil", "acPNSNil", "acZadNil",
                                  "acRegNil", "acIstokNil", "acDrKolodecNil", "acTKONil", "acELineNil"};

} // namespace

void InstallViewModes()
{
    InitViewModeSets();
    for (const TModeAction &m : kModes) {
        // A failure is shown to the user; the colours written so far stay.
        MainHooks.ViewModes.insert(QString::fromLatin1(m.Action), {[run = m.Run] { RunShowingErrors(run); }, m.Group, m.Mode});
        if (m.Reapplied != vtNil)
            RegisterViewModeRoutine(m.Reapplied, m.Run);
    }
    const TResultModeAdd addResultMode = [](const char *Action, std::function<void()> Run, int Group, int Mode, TViewsTypes Member) {
        MainHooks.ViewModes.insert(QString::fromLatin1(Action), {[Run] { RunShowingErrors(Run); }, Group, Mode});
        if (Member != vtNil)
            RegisterViewModeRoutine(Member, Run);
    };
    InstallConsumerResultModes(addResultMode);
    InstallPipeResultModes(addResultMode);
    for (const auto &[mode, action] : kReappliedActions)
        RegisterViewModeAction(mode, QString::fromLatin1(action));
    for (const char *n : kGroupsOff)
        MainHooks.ViewModes.insert(QString::fromLatin1(n), {[name = QString::fromLatin1(n)] { SwitchViewGroupOff(name); }, 0, 0});
    // The main window switches the groups off itself, then asks for the rest.
    MainHooks.ViewModes.insert(QStringLiteral("acViewNil"), {[] {
                                   if (ViewModeLinks.ThemeMapsDeactiveAll)
                                       ViewModeLinks.ThemeMapsDeactiveAll();
                                   Legends.DeleteAll(obNil);
                               }});
    MainHooks.ViewModes.insert(QStringLiteral("acSaveRegims"), {SaveViewModes});
    MainHooks.UpdateViewModes = UpdateViewModes;
    MainHooks.LoadViewModes = LoadViewModes;

    // The sources' radius display adds and removes iRadius; the sets are the colouring's.
    if (const auto it = MainHooks.ViewModes.constFind(QStringLiteral("acViewIstokRadiuses")); it != MainHooks.ViewModes.constEnd()) {
        const TMainHooks::TViewRoutine radius = it.value();
        MainHooks.ViewModes[QStringLiteral("acViewIstokRadiuses")].Run = [radius] {
            if (radius.Run)
                radius.Run();
            if (ViewModeSets.Source.contains(TViewModeSets::SourceRadius)) {
                ExcludeViewModes(IstModes, {iNil});
                IncludeViewModes(IstModes, {iRadius});
            } else {
                ExcludeViewModes(IstModes, {iRadius});
                if (IstModes.IsEmpty())
                    IncludeViewModes(IstModes, {iNil});
            }
        };
    }
    // Pipes draw plain lines under a pipe mode, and their flow marks under the flow-direction mode.
    EdgeLinks.PipeColouringOn = [] { return !UchModes.IsEmpty() && !UchModes.Contains(uNil); };
    EdgeLinks.FlowDirectionShown = [] { return UchModes.Contains(uStream); };
    SchemObjectLinks.RadiusViewModeOn = [](TRadiusMode Mode) {
        return Mode == TRadiusMode::Istok ? IstModes.Contains(iRadius) : TKModes.Contains(tkRadius);
    };
}
