#pragma once
// Providers and codes several method families use.
#include <QString>

inline const QString kDop = QStringLiteral("dspDop");
inline const QString kSpisok = QStringLiteral("dspSpisok");
inline const QString kLoadSchem = QStringLiteral("dspLoadSchem");
inline const QString kPotrInfo = QStringLiteral("dspPotrInfo");
inline const QString kSchema = QStringLiteral("dspSchema");
inline const QString kUchastki = QStringLiteral("dspUchastki");
// The element type of texts on the schematic.
inline constexpr int kTextTip = 1000;
