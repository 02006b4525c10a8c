#pragma once
// The hydraulic resistance of a metering instrument from its diameter.

// Resistance (m·h²/t²) of an instrument of diameter DiamMm millimetres:
// 0.15 / (1.14 + 2·lg(D / 0.001))² / 156.86 / 975² / D⁵ with D in metres; 0 for a diameter of
// 0 or less and for anything that is not a finite number.
double CalcSopr(double DiamMm);
