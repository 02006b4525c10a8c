/*
 * Computes head-against-flow curves for a source's pumps and its network, then words the result.
 * BuildSourcePumpChart checks the input, derives the resistances and steps through the flow twice,
 * first for the pumps and then for the network. It reports a refusal in out.Error and leaves the
 * figures at the design flow in Kept. CentralOrificeText reads just those, so a chart has to be
 * built without error first.
 */
#include "cards/heat/IstNasosChart.h"
#include "shell/settings/TextHelpers.h"
#include <cmath>

namespace {

const char *const kNoChart = "Не могу построить график. Возможно не хватает данных или введены некорректно.";
const char *const kBadNetwork = "Некорректные исходные данные для построения характеристкик!";
// A curve never takes more points than this, whatever the flows typed.
constexpr int kMaxPoints = 100000;

} // namespace

TSourcePumpChart BuildSourcePumpChart(const TSourcePumpInput &In, TSourcePumpKept &Kept)
{
    TSourcePumpChart out;
    if (!In.Kol || !In.H0 || !In.Gnom || !In.S || !In.NaporP || !In.NaporO || !In.RashodP) {
        out.Error = QString::fromUtf8(kNoChart);
        return out;
    }
    const double nD = std::trunc(*In.Kol);
    const double Gnom = *In.Gnom, H0 = *In.H0, S = *In.S, G = *In.RashodP;
    const double dH = *In.NaporP - *In.NaporO;
    // The network curve starts at this head. Absolute heads are brought down to the source's
    // elevation: a return head of 150 with Geo 120 gives 30.
    const double q = In.AbsHeads ? *In.NaporO - In.Geo : *In.NaporO;
    // The boiler resistance is optional; without it the curve after the boilers follows the pump
    // curve.
    const double Sk = In.SoprSP ? *In.SoprSP : 0.0;
    // No pumps, no flow or no head difference: the resistances cannot be worked out.
    if (nD < 1 || nD > 255 || G == 0 || dH == 0 || !std::isfinite(Gnom) || !std::isfinite(H0) || !std::isfinite(S) || !std::isfinite(G)
        || !std::isfinite(dH) || !std::isfinite(q) || !std::isfinite(Sk)) {
        out.Error = QString::fromUtf8(kNoChart);
        return out;
    }
    const int n = int(nD);
    double gMax = 1.25 * Gnom;
    const double gMin = 0.6 * Gnom;
    // Rounded half to even, as the default rounding mode does.
    double step = std::nearbyint((gMax - gMin) / 50);
    // Without a positive step the loops would stay at zero flow. Gnom 20 gives (25 - 12) / 50 =
    // 0.26, which rounds to 0 and becomes 1.
    if (step <= 0)
        step = 1;
    out.Step = step;
    out.Snet = std::fabs(dH / G / G);
    const double Snet = out.Snet;
    // Times G squared, this is the head left to throttle at the design flow. Two parallel pumps
    // with H0 50, S 0.002, dH 20 and G 100 give 0.005 - 0.0025 = 0.0025, or 25 m: the pumps' 45
    // less the network's 20.
    out.Sdr = In.Series ? n * Snet * H0 / dH - (Snet + S) : Snet * H0 / dH - (S / (double(n) * n) + Snet);
    const double Sdr = out.Sdr;
    if (!In.Series)
        gMax = n * gMax;
    out.AxisMax = 1.05 * G > 1.1 * gMax ? 1.05 * G : 1.1 * gMax;
    const auto hg = [&](double Gi) { return In.Series ? n * H0 + q - S * Gi * Gi : H0 + q - S / (double(n) * n) * Gi * Gi; };
    for (int k = 0; k < kMaxPoints && k * step < gMax; ++k) {
        const double gi = k * step;
        const double h = hg(gi);
        out.Group.push_back({gi, h});
        const double hThr = h - Sdr * gi * gi;
        if (Sdr >= 0 && hThr > 0 && (q <= 0 || hThr > q))
            out.Throttled.push_back({gi, hThr});
        const float hK = float(h - Sk * gi * gi);
        if (Sk >= 0 && hK > 0 && (q <= 0 || hK > q))
            out.AfterBoiler.push_back({gi, hK});
        // Tested after the point is stored, so the curve includes its first point at or below
        // zero.
        if (h <= 0)
            break;
    }
    const double hPump = hg(G);
    Kept.Hpump = float(hPump);
    if (1.15 * G > gMax)
        gMax = 1.15 * G;
    double hLim = In.Series ? n * H0 : H0 + q;
    // A limit no higher than the network's head at the design flow is dropped, as it would cut the
    // curve before that point.
    if (hLim <= Snet * G * G + q)
        hLim = 0;
    for (int k = 0; k < kMaxPoints && k * step < gMax; ++k) {
        const double gi = k * step;
        const double hn = Snet * gi * gi + q;
        if (hn > 1000) {
            out.Error = QString::fromUtf8(kBadNetwork);
            return out;
        }
        if (hLim > 0 && hn > hLim)
            break;
        out.Network.push_back({gi, hn});
    }
    const double r = 1.2 * (hPump - q) / 100;
    const double hNet = Snet * G * G + q;
    const float hAfter = float(hPump - Sk * G * G);
    out.GroupPoint.push_back({G, hPump, r});
    out.NetworkPoint.push_back({G, hNet, r});
    out.AfterPoint.push_back({G, hAfter, r});
    Kept.G = float(G);
    Kept.Hnet = float(hNet);
    Kept.Hafter = hAfter;
    return out;
}

QString CentralOrificeText(const TSourcePumpKept &Kept)
{
    const auto f2 = [](double v) { return FixedWithSeparator(v, 2); };
    QStringList lines{QStringLiteral("При расходе в сети %1 т/ч").arg(f2(Kept.G)),
                      QStringLiteral("Напор на выходе циркуляционной насосной установки: %1 м").arg(f2(Kept.Hpump)),
                      QStringLiteral("Напор на выходе из системы подогрева: %1 м").arg(f2(Kept.Hafter)),
                      QStringLiteral("Напор на выходе источника теплоснабжения: %1 м").arg(f2(Kept.Hnet))};
    if (Kept.Hnet >= Kept.Hafter) {
        lines << QStringLiteral("Параметры насосного оборудованя не соотвествуют режиму работы тепловой сети!")
              << QStringLiteral("Недостающий напор: %1 м").arg(f2(double(Kept.Hnet) - double(Kept.Hafter)));
    } else {
        const double throttled = double(Kept.Hafter) - double(Kept.Hnet);
        // Equal heads took the other branch, so the divisor is not zero. A flow of 100 with 16 m
        // to throttle gives 10 * 10 / 2 = 50 mm.
        const double d = 10 * std::sqrt(double(Kept.G)) / std::pow(throttled, 0.25);
        lines << QStringLiteral("Дросселируемый напор: %1 м").arg(f2(throttled))
              << QStringLiteral("Диаметр дроссельной шайбы: %1мм").arg(FixedWithSeparator(d, 0));
    }
    return lines.join(QLatin1Char('\n'));
}
