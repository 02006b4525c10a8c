/*
 * Registers the water and drainage consumer cards by name, then runs the installers of the other
 * card groups. Registration replaces a maker already stored under the name, so these two cards win
 * whether InstallCards ran earlier or runs later.
 */
#include "cards/common/ConsumerCardsInstall.h"
#include "cards/common/CardRegistry.h"
#include "cards/drainage/DrKolodecForm.h"
#include "cards/drainage/DrainDepthCard.h"
#include "cards/drainage/PotrDrainForm.h"
#include "cards/consumer/PotrForm.h"
#include "cards/map/BuildingForm.h"
#include "cards/map/MapObjDat.h"
#include "cards/water/HydroKolodecForm.h"
#include "cards/water/HydroRezervWhaterForm.h"
#include "cards/water/PotrHydroForm.h"
#include "cards/waste/ImportDat.h"
#include "cards/water/UchHydroDat.h"

void InstallConsumerCards()
{
    RegisterCardWindow(QStringLiteral("TPotrHydroForm"), [](QWidget *Owner) -> TVLPassport * { return new TPotrHydroForm(Owner); },
                       &TPotrHydroForm::SendReadsAhead);
    // No reads are passed, so an entry left by an earlier registration under this name is removed.
    RegisterCardWindow(QStringLiteral("TPotrDrainForm"), [](QWidget *Owner) -> TVLPassport * { return new TPotrDrainForm(Owner); });
    InstallBuildingCard();
    InstallHeatConsumerCards();
    InstallDrainDepthCards();
    InstallReservoirCard();
    InstallDrainWellCards();
    InstallWaterEquipCards();
    InstallWasteCards();
    InstallNetPipeCards();
    InstallMapCards();
}
