#include "cards/common/MeterResistance.h"
#include <cmath>

double CalcSopr(double DiamMm)
{
    if (!(DiamMm > 0) || !std::isfinite(DiamMm))
        return 0;
    const double d = DiamMm / 1000.0;
    const double l = 1.14 + 2.0 * std::log10(d / 0.001);
    const double r = 0.15 / (l * l) / 156.86 / 975.0 / 975.0 / std::pow(d, 5);
    return std::isfinite(r) ? r : 0;
}
