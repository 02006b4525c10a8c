// The colour rules of the modes over calculation results, as tables of cases.
#include "shell/settings/TextHelpers.h"
#include "viewmodes/ResultColours.h"
#include "viewmodes/ViewModes.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// One row of the gradient table: Set feeds the range, K is the value being coloured, and Fill is
// compared only when Coloured is true, so the 0 in the uncoloured rows is a filler. Limits is
// checked for those rows too.
struct TKoefCase
{
    const char *Name;
    std::vector<double> Set;
    double K;
    bool Coloured;
    int Fill;
    const char *Limits; // "," stands for the decimal separator
};

// Replaces the commas of the expected text with the current separator, so the comparison holds
// under any regional setting; "1-1" has no comma and passes through unchanged.
QString WithSeparator(const char *Text)
{
    return QString::fromUtf8(Text).replace(QLatin1Char(','), GetDecimalSeparator());
}

} // namespace

TEST(ResultColours, CoefficientGradientsAndLimits)
{
    const int salmon = RGBColor(250, 139, 118), green = RGBColor(30, 200, 140), lightBlue = RGBColor(73, 184, 221);
    // The middle row pins the rounding: 1.5 lies halfway between 1.25 and 1.75, so green and blue
    // fall from 225 to 112.5, and half to even gives 112. The limits text shows numbers only when
    // positive values lie on both sides of 1: {0.5, 0.8, 1.5} gives 0,50 - 1,50, while {1.2, 1.6}
    // gives 1-1.
    const TKoefCase cases[] = {
        {"lowest of both sides", {0.5, 0.8, 1.5}, 0.5, true, RGBColor(75, 130, 255), "Пределы: 0,50 - 1,50"},
        {"highest below 1", {0.5, 0.8, 1.5}, 0.8, true, RGBColor(195, 214, 255), "Пределы: 0,50 - 1,50"},
        {"single value above 1", {0.5, 0.8, 1.5}, 1.5, true, salmon, "Пределы: 0,50 - 1,50"},
        {"within the tolerance though below 1", {0.5, 0.985}, 0.985, true, green, "Пределы: 1-1"},
        {"all equal to 1", {1, 1, 1}, 1, true, green, "Пределы: 1-1"},
        {"smallest excess", {1.2, 1.6}, 1.2, true, RGBColor(255, 225, 225), "Пределы: 1-1"},
        {"largest excess", {1.2, 1.6}, 1.6, true, RGBColor(255, 0, 0), "Пределы: 1-1"},
        {"middle excess rounds half to even", {1.25, 1.75, 1.5}, 1.5, true, RGBColor(255, 112, 112), "Пределы: 1-1"},
        {"single value below 1", {0.6}, 0.6, true, lightBlue, "Пределы: 1-1"},
        {"zero keeps the neutral colours", {0, 0.5, 1.5}, 0, false, 0, "Пределы: 0,50 - 1,50"},
        {"negative keeps the neutral colours", {-1, 0.5}, -1, false, 0, "Пределы: 1-1"},
    };
    for (const TKoefCase &c : cases) {
        TKoefRange range;
        // The whole set goes in before the first query, because a colour depends on the extremes:
        // 0.8 is the palest blue only as the highest value below 1.
        for (double k : c.Set)
            range.Add(k);
        TFillBorder out;
        // 0.02 is the tolerance around 1: 0.985 is off by 0.015 and turns green, while 0.8 takes a
        // gradient colour.
        EXPECT_EQ(KoefColours(range, c.K, 0.02, out), c.Coloured) << c.Name;
        if (c.Coloured) {
            EXPECT_EQ(out.Fill, c.Fill) << c.Name;
            EXPECT_EQ(out.Border, RGBColor(8, 95, 61)) << c.Name;
        }
        EXPECT_EQ(range.LimitsText(), WithSeparator(c.Limits)) << c.Name;
    }
}

TEST(ResultColours, ConsumerDropHeadAndReliabilityClasses)
{
    const int green = RGBColor(30, 200, 140), lightBlue = RGBColor(73, 184, 221), red = RGBColor(230, 0, 0);
    // Drop: against the elevator's drop (0) or the inlet's resistance.
    EXPECT_TRUE(PerepSufficient(0, 15, 20, 10));
    EXPECT_FALSE(PerepSufficient(0, 15, 5, 20));
    // The numbers 15, 20, 10 pass with 0 and fail with 1, and 15, 5, 20 fail with 0 and pass with
    // 2, so the first argument decides which figure counts.
    EXPECT_FALSE(PerepSufficient(1, 15, 20, 10));
    EXPECT_TRUE(PerepSufficient(2, 15, 5, 20));
    // Return head: below the building + 5 m, at or above the maximum, normal (with border).
    struct { double geo, visota, napor; int fill, border; } obr[] = {
        {150, 20, 160, lightBlue, 0}, {150, 10, 210, red, 0}, {150, 10, 209, green, RGBColor(8, 95, 61)}, {150, 5, 170, green, RGBColor(8, 95, 61)}};
    for (const auto &c : obr) {
        // The maximum 60 is counted from geo: 210 - 150 = 60 is already red, 209 - 150 = 59 still
        // green. For the building of 20 the lower bound is 150 + 20 + 5 = 175, so 160 is light
        // blue.
        const TFillBorder got = UrovenObrColours(c.geo, c.visota, c.napor, 60);
        EXPECT_EQ(got.Fill, c.fill) << c.napor;
        EXPECT_EQ(got.Border, c.border) << c.napor;
    }
    // Water head: the start head, else the end head; none without either; standpipes need 10 m.
    struct { double n, k, geo, visota; bool colonka; bool coloured; int fill; } hvs[] = {
        {0, 0, 150, 10, false, false, 0},          {-5, 0, 150, 10, false, false, 0},
        {196, 0, 150, 10, false, true, red},       {170, 0, 150, 10, false, true, green},
        {168, 0, 150, 10, false, true, green},     {168, 0, 150, 10, true, true, lightBlue},
        {170, 0, 150, 10, true, true, green},      {0, 185, 150, 10, false, true, RGBColor(255, 160, 160)},
        {-1, 163, 150, 10, false, true, lightBlue}};
    for (const auto &c : hvs) {
        int fill = 0;
        // A start head of zero or less counts as absent, so the row -1, 163 is judged by 163. With
        // a standpipe 150 + 10 + 10 = 170 is enough and 168 is not, though 168 is green without
        // one.
        EXPECT_EQ(NaporHVSFill(c.n, c.k, c.geo, c.visota, c.colonka, fill), c.coloured) << c.n << " " << c.k;
        if (c.coloured)
            EXPECT_EQ(fill, c.fill) << c.n << " " << c.k << " " << c.colonka;
    }
    EXPECT_EQ(NaporDrainFill(100, 100, 1), red);
    EXPECT_EQ(NaporDrainFill(90, 100, 1), green);
    // A negative last argument gives red even though 90 is below the limit of 100.
    EXPECT_EQ(NaporDrainFill(90, 100, -1), red);
    EXPECT_EQ(NadezhFill(0.95, 0.99), green);
    // Both figures must hold, and 0.9 with 0.97 still passes; a good value of one does not make up
    // for 0.89 or 0.96 in the other.
    EXPECT_EQ(NadezhFill(0.9, 0.97), green);
    EXPECT_EQ(NadezhFill(0.89, 0.99), RGBColor(250, 139, 118));
    EXPECT_EQ(NadezhFill(0.95, 0.96), RGBColor(250, 139, 118));
}

TEST(ResultColours, PipeLossClassesAtBelowAndAboveTheLimits)
{
    const int c0 = RGBColor(129, 175, 205), c1 = RGBColor(32, 146, 98), c2 = RGBColor(255, 0, 0), c3 = RGBColor(164, 23, 23);
    const int noValue = RGBColor(3, 60, 250), oneLine = RGBColor(81, 88, 164), black = 0;
    // The equality is exact on purpose: 8 is the top of class c1 in the table below, and the least
    // excess would move the pipe to c2.
    EXPECT_EQ(LineLoss(10, 100, 0.8), 8.0f) << "single precision keeps the limit";
    EXPECT_EQ(LineLoss(-10, 100, -0.3), 3.0f);
    // A zero in either of the first two arguments yields -1, the mark for "no value" that the
    // colour functions below take as input.
    EXPECT_EQ(LineLoss(0, 100, 0.3), -1.0f);
    EXPECT_EQ(LineLoss(10, 0, 0.3), -1.0f);
    struct { float sp, so; bool p, o; bool coloured; int colour; } heat[] = {
        {4.9f, -1, true, true, true, c0},  {5, 3, true, true, true, c0},     {2, 8, true, true, true, c1},
        {8.5f, 1, true, true, true, c2},   {25, 1, true, true, true, c2},    {25.5f, 1, true, true, true, c3},
        {-1, -1, true, true, true, noValue}, {6, -1, true, false, false, 0}, {-1, -1, true, false, true, oneLine},
        {-1, -1, false, true, true, oneLine}, {-1, -1, false, false, true, black}, {3, 3, false, false, true, black}};
    for (const auto &c : heat) {
        int colour = -5;
        // With both lines present the larger loss decides, so 2 and 8 give c1. The limits belong
        // to the lower class: 5 is c0 and 25 is c2, but 25.5 is c3. When only one line exists and
        // has a value, the function returns false and the colour is not compared.
        EXPECT_EQ(HeatLossColour(c.sp, c.so, c.p, c.o, 5, 8, 25, colour), c.coloured) << c.sp << " " << c.so << " " << c.p << c.o;
        if (c.coloured)
            EXPECT_EQ(colour, c.colour) << c.sp << " " << c.so << " " << c.p << c.o;
    }
    EXPECT_EQ(WaterLossColour(-1, true, 5, 8, 25), noValue);
    EXPECT_EQ(WaterLossColour(-1, false, 5, 8, 25), oneLine);
    EXPECT_EQ(WaterLossColour(10, true, 5, 8, 25), c2);
    EXPECT_EQ(WaterLossColour(5, true, 5, 8, 25), c0);
    // The flag swaps the meaning of a value: with true, 10 is classed by the limits, with false it
    // is black, and only a missing value gets the one-line colour.
    EXPECT_EQ(WaterLossColour(10, false, 5, 8, 25), black);
    EXPECT_EQ(VelocityColour(0.5, 0.7, 3), c0);
    // Here a limit belongs to the upper class, unlike the losses: 0.7 is already c1 and 3 already
    // c2.
    EXPECT_EQ(VelocityColour(0.7, 0.7, 3), c1);
    EXPECT_EQ(VelocityColour(3, 0.7, 3), c2);
    EXPECT_EQ(LimitText(5), QStringLiteral("5"));
    EXPECT_EQ(LimitText(2.5), QStringLiteral("2") + GetDecimalSeparator() + QStringLiteral("5"));
}

TEST(ResultColours, WidthsDashTypesAndFlowDirections)
{
    struct { double dmax, d; int width; } widths[] = {{500, 500, 22}, {500, 100, 4}, {500, 250, 11}, {400, 50, 3},
                                                      {500, 10, 1},   {500, 0, 1},   {0, 0, 1},      {500, -20, 1}};
    // The width is 22 * d / dmax, rounded and never under 1: 400 and 50 give 2.75, hence 3, and
    // 500 and 10 give 0.44, hence 1. Zero and negative diameters and a zero maximum also end at 1.
    for (const auto &c : widths)
        EXPECT_EQ(DiamWidth(c.dmax, c.d), c.width) << c.dmax << " " << c.d;
    const std::pair<int, int> laying[] = {{0, 1}, {1, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {6, 1}, {-1, 1}, {99, 1}};
    // Codes outside the table, such as -1, 6 and 99, fall back to type 1.
    for (const auto &[code, dash] : laying)
        EXPECT_EQ(LayingLineType(code), dash) << code;
    // The supply line decides when it exists, even without flow of its own.
    EXPECT_EQ(HeatFlowOrientation(true, 0, true, 10), -1);
    EXPECT_EQ(HeatFlowOrientation(true, 5, true, -5), 1);
    EXPECT_EQ(HeatFlowOrientation(true, -5, true, 5), -1);
    // Without a supply line the return flow's own sign counts, so the same 10 that gave -1 above
    // gives 1.
    EXPECT_EQ(HeatFlowOrientation(false, 0, true, 10), 1);
    EXPECT_EQ(HeatFlowOrientation(true, 0, true, 0), 0);
    EXPECT_EQ(HeatFlowOrientation(false, 7, false, 10), 0);
    // Flows as small as 1e-7 count as zero, so calculation noise does not draw an arrow.
    EXPECT_EQ(HeatFlowOrientation(true, 1e-7, true, -1e-7), 0);
    EXPECT_EQ(LineFlowOrientation(true, 3), 1);
    EXPECT_EQ(LineFlowOrientation(true, -3), -1);
    EXPECT_EQ(LineFlowOrientation(false, 3), 0);
    EXPECT_EQ(LineFlowOrientation(true, 0), 0);
}
