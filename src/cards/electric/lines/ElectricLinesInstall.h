#pragma once
// Wires the main window's "Электролинии" (acElectroAirLines) to the lines window.
void InstallElectricLines();
