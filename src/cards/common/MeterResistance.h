#pragma once
// The hydraulic resistance of a metering instrument from its diameter and length.
#include <QString>

// Resistance (m·h²/t²) of an instrument of diameter DiamMm millimetres and length LengthM metres
// (0.15 m when 0 or less): L / (1.14 + 2·lg(D / 0.001))² / 156.86 / 975² / D⁵ with D in metres;
// 0 for a diameter of 0 or less and for anything that is not a finite number.
double CalcSopr(double DiamMm, double LengthM = 0);
// The same from the texts of the diameter and length edits in the user's number format (an empty
// length is 0); 0 when either text is no number.
double CalcSopr(const QString &DiamMm, const QString &LengthM);
