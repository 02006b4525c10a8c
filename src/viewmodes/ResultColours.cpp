/*
 * Turns calculation results into colours, widths, dash types and flow directions, as plain
 * functions that do not touch the schematic. KoefColours needs a TKoefRange already filled through
 * Add; LineLoss comes before HeatLossColour and WaterLossColour, which read its -1 as no value.
 * The colour functions that return bool leave their output untouched when they return false.
 */
#include "viewmodes/ResultColours.h"
#include "shell/settings/TextHelpers.h"
#include "viewmodes/ModeColours.h"
#include "viewmodes/ViewModes.h"
#include <algorithm>
#include <cmath>

namespace {

constexpr int kPink = RGBColor(255, 160, 160);

// Half to even, as the platform rounds.
int RoundEven(double v)
{
    return int(std::nearbyint(v));
}

} // namespace

// 1 itself, 0, negative values and NaN enter neither half.
void TKoefRange::Add(double K)
{
    if (K > 0 && K < 1) {
        MinLow = std::min(MinLow, K);
        MaxLow = std::max(MaxLow, K);
    } else if (K > 1) {
        MinHigh = std::min(MinHigh, K);
        MaxHigh = std::max(MaxHigh, K);
    }
}

QString TKoefRange::LimitsText() const
{
    if (MaxHigh - MinLow <= 0.01)
        return QStringLiteral("Пределы: 1-1");
    return QStringLiteral("Пределы: ") + FixedWithSeparator(MinLow, 2) + QStringLiteral(" - ") + FixedWithSeparator(MaxHigh, 2);
}

bool KoefColours(const TKoefRange &Range, double K, double Tolerance, TFillBorder &Out)
{
    if (!(K > 0))
        return false;
    Out.Border = kGreenBorder;
    if (K > 1 + Tolerance) {
        if (Range.MaxHigh != Range.MinHigh) {
            // Paler near the low end: for a range of 1.25 to 2.25, K = 1.75 gives 0.5 * 225 =
            // 112.5, rounded to even 112; the maximum gives pure red.
            const double w = std::nearbyint((1 - (K - Range.MinHigh) / (Range.MaxHigh - Range.MinHigh)) * 225);
            // A value outside the range (no number) gives black.
            Out.Fill = w >= 0 && w <= 255 ? RGBColor(255, int(w), int(w)) : 0;
        } else {
            Out.Fill = kSalmon;
        }
    } else if (K < 1 - Tolerance) {
        if (Range.MaxLow != Range.MinLow) {
            // The lowest K gives (75, 130, 255), the highest (195, 214, 255).
            const double t = (K - Range.MinLow) / (Range.MaxLow - Range.MinLow);
            const int r = RoundEven(t * 120) + 75, g = RoundEven(t * 84) + 130;
            Out.Fill = r >= 0 && r <= 255 && g >= 0 && g <= 255 ? RGBColor(r, g, 255) : 0;
        } else {
            Out.Fill = kLightBlue;
        }
    } else {
        Out.Fill = kGreen;
    }
    return true;
}

bool PerepSufficient(int Sposob, double Napor, double Sopr, double PerepadElev)
{
    return Sposob != 0 ? Sopr < Napor : PerepadElev < Napor;
}

TFillBorder UrovenObrColours(double Geo, double PotrVisota, double Napor, double MaxNaporObr)
{
    // Tested first, so too little head wins: Geo 100 and PotrVisota 12 need 117.
    if (Geo + PotrVisota + 5 > Napor)
        return {kLightBlue, 0};
    if (Napor - Geo >= MaxNaporObr)
        return {kRed, 0};
    return {kGreen, kGreenBorder};
}

bool NaporHVSFill(double NaporN, double NaporK, double Geo, double PotrVisota, bool IsGColonka, int &Fill)
{
    const double h = NaporN > 0 ? NaporN : NaporK;
    if (h == 0)
        return false;
    if (h - Geo > 45) {
        Fill = kRed;
        return true;
    }
    // A head of 130 over Geo 100 and PotrVisota 12 leaves 18, which is green; 8 would be light
    // blue for IsGColonka only.
    const double f = h - PotrVisota - Geo;
    const double low = IsGColonka ? 10 : 5;
    Fill = f < low ? kLightBlue : f > 20 ? kPink : kGreen;
    return true;
}

int NaporDrainFill(double Napor, double Geo, double Rashod)
{
    return Napor >= Geo || Rashod < 0 ? kRed : kGreen;
}

int NadezhFill(double P, double K)
{
    return P < 0.9 || K < 0.97 ? kSalmon : kGreen;
}

// A loss of 0.5 over 50 gives 10. The absolute value keeps real results from being taken for the
// -1 marker.
float LineLoss(double Rashod, double Dlina, double Poteri)
{
    if (Rashod == 0 || Dlina == 0)
        return -1;
    return std::fabs(float(Poteri) / float(Dlina)) * 1000.0f;
}

namespace {

// Limits must ascend, and each belongs to the lower class: with 5, 10 and 20, a loss of 10 takes
// the second.
int LossClass(float M, double UdPot0, double UdPot1, double UdPot2)
{
    if (M <= UdPot0)
        return RGBColor(129, 175, 205);
    if (M <= UdPot1)
        return RGBColor(32, 146, 98);
    if (M <= UdPot2)
        return RGBColor(255, 0, 0);
    return RGBColor(164, 23, 23);
}

constexpr int kNoValue = RGBColor(3, 60, 250), kOneLine = RGBColor(81, 88, 164);

} // namespace

// A line without a value (-1) loses to a real loss. With one line missing, a real loss returns
// false; with both missing the result is black.
bool HeatLossColour(float Sp, float So, bool IsPipeP, bool IsPipeO, double UdPot0, double UdPot1, double UdPot2, int &Colour)
{
    const float m = Sp > So ? Sp : So;
    if (m == -1 && IsPipeP && IsPipeO) {
        Colour = kNoValue;
        return true;
    }
    switch (int(!IsPipeP) + int(!IsPipeO)) {
    case 0: Colour = LossClass(m, UdPot0, UdPot1, UdPot2); return true;
    case 1:
        if (m != -1)
            return false;
        Colour = kOneLine;
        return true;
    default: Colour = RGBColor(0, 0, 0); return true;
    }
}

int WaterLossColour(float S, bool IsPipeP, double UdPot0, double UdPot1, double UdPot2)
{
    if (S == -1)
        return IsPipeP ? kNoValue : kOneLine;
    return IsPipeP ? LossClass(S, UdPot0, UdPot1, UdPot2) : RGBColor(0, 0, 0);
}

// The minimum itself is normal, the maximum already high.
int VelocityColour(double Velocity, double VelocityMin, double VelocityMax)
{
    if (Velocity < VelocityMin)
        return RGBColor(129, 175, 205);
    return Velocity < VelocityMax ? RGBColor(32, 146, 98) : RGBColor(255, 0, 0);
}

int DiamWidth(double Dmax, double D)
{
    if (D <= 0 || Dmax <= 0)
        return 1;
    // 22 is the width at Dmax; 10 of 500 gives 0.44, rounded to 0 and raised to 1.
    return std::max(1, RoundEven(22 / (Dmax / D)));
}

int LayingLineType(int Tip)
{
    switch (Tip) {
    case 0: return 1;
    case 1: return 0;
    case 2: return 2;
    case 3: return 3;
    case 4:
    case 5: return 4;
    default: return 1;
    }
}

int HeatFlowOrientation(bool IsPipeP, double RashodP, bool IsPipeO, double RashodO)
{
    if (!((IsPipeP && std::fabs(RashodP) > 1e-6) || (IsPipeO && std::fabs(RashodO) > 1e-6)))
        return 0;
    // The P line decides the sign whenever it exists; the sign of O is used only without it.
    const double f = IsPipeP ? RashodP : RashodO;
    return f > 0 ? 1 : -1;
}

int LineFlowOrientation(bool IsPipe, double Rashod)
{
    // Flows up to 1e-6 in size count as none.
    if (!IsPipe || std::fabs(Rashod) <= 1e-6)
        return 0;
    return Rashod > 0 ? 1 : -1;
}

// The number is first written with a point, which is then swapped for the decimal separator in
// use.
QString LimitText(double Value)
{
    QString s = FloatToPointStr(Value);
    return s.replace(QLatin1Char('.'), GetDecimalSeparator());
}
