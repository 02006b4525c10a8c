/*
 * Registers factories for three heat-supply windows and the handler of one action in the main
 * hooks, keyed by name. The handler flips the radius mode in the shared set TKModes, keeps the
 * action's check mark in step and, when switching on, loads the radii into RadiusParams before the
 * schematic windows repaint.
 */
#include "analysis/energy/HeatSupplyInstall.h"
#include "analysis/energy/IstokBalancesForm.h"
#include "analysis/energy/SchemaTeplosnabForm.h"
#include "analysis/energy/SelectYearForm.h"
#include "analysis/energy/SvTKRadiusesForm.h"
#include "platform/MessageBox.h"
#include "schemcore/SchemTKParams.h"
#include "shell/MainHooks.h"
#include "viewmodes/ViewModes.h"
#include <QAction>
#include <QApplication>

void ViewRadiusesExecute()
{
    QAction *a = MainServices.Action ? MainServices.Action(QStringLiteral("acViewRadiuses")) : nullptr;
    if (TKModes.Contains(tkRadius)) {
        ExcludeViewModes(TKModes, {tkRadius});
        // tkNil stands for no mode: it goes in when the set would become empty and comes out below
        // before tkRadius goes in.
        if (TKModes.IsEmpty())
            IncludeViewModes(TKModes, {tkNil});
        if (a)
            a->setChecked(false);
    } else {
        ExcludeViewModes(TKModes, {tkNil});
        IncludeViewModes(TKModes, {tkRadius});
        if (a)
            a->setChecked(true);
        // The mode is already on here, so cancelling the year dialog keeps it on and leaves
        // RadiusParams as it was.
        TSelectYearForm f(QApplication::activeWindow());
        if (f.exec() == QDialog::Accepted)
            RunShowingErrors([&f] { LoadTKRadiuses(RadiusParams, f.aYearMin, f.aYearMax); });
    }
    if (MainServices.UpdateSchemWindows)
        MainServices.UpdateSchemWindows();
}

void InstallHeatSupplyScheme()
{
    MainHooks.WindowMakers.insert(QStringLiteral("TIstokBalancesForm"),
                                  {[](QWidget *Owner) -> QWidget * { return new TIstokBalancesForm(Owner); }, {}});
    MainHooks.WindowMakers.insert(QStringLiteral("TSvTKRadiusesForm"),
                                  {[](QWidget *Owner) -> QWidget * { return new TSvTKRadiusesForm(Owner); }, {}});
    MainHooks.WindowMakers.insert(QStringLiteral("TSchemaTeplosnabForm"),
                                  {[](QWidget *Owner) -> QWidget * { return new TSchemaTeplosnabForm(Owner); }, {}});
    MainHooks.Actions.insert(QStringLiteral("acViewRadiuses"), [] { ViewRadiusesExecute(); });
}
