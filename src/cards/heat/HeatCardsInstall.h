#pragma once
// The heat network's equipment cards registered with the card registry, replacing the common
// card for their kinds: "TZadDatForm", "TRegulDatForm", "TUselDatForm" by name and the orifice
// plate's PassportClass.
void InstallHeatCards();
