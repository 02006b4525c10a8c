/*
 * Registers a main window action that opens the electric lines list through the OpenMDIForm
 * service, and does nothing while that service is unset.
 */
#include "cards/electric/lines/ElectricLinesInstall.h"
#include "cards/electric/lines/ElectricLinesSprForm.h"
#include "shell/MainHooks.h"

void InstallElectricLines()
{
    MainHooks.Actions[QStringLiteral("acElectroAirLines")] = [] {
        if (MainServices.OpenMDIForm)
            MainServices.OpenMDIForm(QStringLiteral("ElectricLinesSprForm"),
                                     [](QWidget *Owner) -> QWidget * { return new TElectricLinesSprForm(Owner); });
    };
}
