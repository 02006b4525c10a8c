#pragma once
// The source balances and heat-supply radii: their windows registered with the main window's
// table commands, and "Радиусы теплоснабжения" wired.

// "Радиусы теплоснабжения": with the chamber radius mode on, removes it and clears the check
// mark; otherwise adds it, checks the action and asks the years ("Год"), loading the chamber
// radii of the active source and network on OK; repaints every schematic window either way.
void ViewRadiusesExecute();
void InstallHeatSupplyScheme();
