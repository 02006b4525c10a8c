/*
 * Computes the resistance in the numeric overload; the text overload parses both edits by locale
 * and passes them on.
 */
#include "cards/common/MeterResistance.h"
#include <QLocale>
#include <cmath>

double CalcSopr(double DiamMm, double LengthM)
{
    // The negated comparison also refuses NaN.
    if (!(DiamMm > 0) || !std::isfinite(DiamMm) || !std::isfinite(LengthM))
        return 0;
    const double l = LengthM > 0 ? LengthM : 0.15;
    const double d = DiamMm / 1000.0;
    // For 100 mm d is 0.1, the logarithm is 2 and k is 5.14.
    const double k = 1.14 + 2.0 * std::log10(d / 0.001);
    const double r = l / (k * k) / 156.86 / 975.0 / 975.0 / std::pow(d, 5);
    return std::isfinite(r) ? r : 0;
}

double CalcSopr(const QString &DiamMm, const QString &LengthM)
{
    bool okD = false, okL = true;
    const double d = QLocale().toDouble(DiamMm.trimmed(), &okD);
    double l = 0;
    if (!LengthM.trimmed().isEmpty())
        l = QLocale().toDouble(LengthM.trimmed(), &okL);
    return okD && okL ? CalcSopr(d, l) : 0;
}
