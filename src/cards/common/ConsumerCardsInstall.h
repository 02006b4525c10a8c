#pragma once
// Registers the consumer cards of the water and drainage networks ("TPotrHydroForm",
// "TPotrDrainForm") and the building card ("TBuildingForm") in place of the common card.
void InstallConsumerCards();
