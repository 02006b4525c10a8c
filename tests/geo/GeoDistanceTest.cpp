// Vincenty's inverse formula on the sphere of the coordinate systems, cross-checked with GeodSolve.
#include "ExternalTool.h"
#include "geo/GeoDistance.h"
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <cmath>
#include <numbers>

namespace {
constexpr double R = 6378137.0;
constexpr double WGS84B = 6356752.314245179;

double AngleDiff(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

struct Pair
{
    const char *name;
    double lat1, lon1, lat2, lon2;
};
// Order matters: the output lines of GeodSolve are matched to these rows by index. The antipode of
// (10, 20) is (-10, -160), so the near-antipodal row misses it by half a degree of latitude and
// 0.3 of longitude.
const Pair Pairs[] = {
    {"short", 55.7558, 37.6173, 55.7601, 37.6250},
    {"long", 55.7558, 37.6173, 40.7128, -74.0060},
    {"southern", -33.8688, 151.2093, -41.2865, 174.7762},
    {"near-antipodal", 10.0, 20.0, -9.5, -159.7},
    {"meridional north", 10.0, 30.0, 60.0, 30.0},
    {"meridional south", 60.0, -45.0, -20.0, -45.0},
    {"across 180", 50.0, 179.5, 51.0, -179.0},
};
} // namespace

TEST(GeoDistance, AgreesWithGeodSolveOnTheSphere)
{
    QString input;
    for (const Pair &p : Pairs)
        input += QString::asprintf("%.10f %.10f %.10f %.10f\n", p.lat1, p.lon1, p.lat2, p.lon2);
    // Zero flattening turns the tool's ellipsoid into the sphere of radius R that calc gets below
    // as two equal radii. All pairs go through one run.
    const auto out = RunExternalTool(QStringLiteral("GeodSolve"), {"-e", "6378137", "0", "-i", "-p", "9"}, input);
    if (!out)
        GTEST_SKIP() << "GeodSolve (geographiclib-tools) is not installed";
    const QStringList lines = out->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Has to stop the test here, since the loop indexes lines by the pair's position.
    ASSERT_EQ(lines.size(), qsizetype(std::size(Pairs)));
    const TDistanceCalculatorByVincentyAlgorithm calc(R, R);
    for (size_t i = 0; i < std::size(Pairs); ++i) {
        const Pair &p = Pairs[i];
        const std::vector<double> ref = NumbersOf(lines[qsizetype(i)]);   // azi1 azi2 s12
        ASSERT_EQ(ref.size(), 3u) << p.name;
        double b1, b2;
        const double d = calc.ComputeDistance(p.lat1, p.lon1, p.lat2, p.lon2, b1, b2);
        EXPECT_NEAR(d, ref[2], 1e-3) << p.name;
        EXPECT_LT(AngleDiff(b1, ref[0]), 1e-7) << p.name;
        // The tool gives the forward direction at the second point, hence the half turn. For the
        // northward meridian pair that is 0 + 180 = 180.
        EXPECT_LT(AngleDiff(b2, ref[1] + 180), 1e-7) << p.name;   // the bearing back from the second point
        // AngleDiff ignores whole turns, so the range from 0 up to but excluding 360 needs its own
        // checks.
        EXPECT_GE(b1, 0);
        EXPECT_LT(b1, 360);
        EXPECT_GE(b2, 0);
        EXPECT_LT(b2, 360);
    }
}

TEST(GeoDistance, SphereEdgeCases)
{
    const TDistanceCalculatorByVincentyAlgorithm calc(R, R);
    // Starting at -1 shows that coincident points still get both bearings written as 0.
    double b1 = -1, b2 = -1;
    EXPECT_EQ(calc.ComputeDistance(55.5, 37.5, 55.5, 37.5, b1, b2), 0);
    EXPECT_EQ(b1, 0);
    EXPECT_EQ(b2, 0);

    EXPECT_NEAR(calc.ComputeDistance(0, 10, 0, 11, b1, b2), R * std::numbers::pi / 180, 1e-6);
    EXPECT_NEAR(b1, 90, 1e-9);
    EXPECT_NEAR(b2, 270, 1e-9);
    EXPECT_NEAR(calc.ComputeDistance(0, 0, 0, 90, b1, b2), R * std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR(calc.ComputeDistance(0, 0, 0, -90, b1, b2), R * std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR(b1, 270, 1e-9);
    EXPECT_NEAR(b2, 90, 1e-9);
    // due north: initial 0, back bearing 180
    calc.ComputeDistance(10, 30, 20, 30, b1, b2);
    EXPECT_NEAR(b1, 0, 1e-9);
    EXPECT_NEAR(b2, 180, 1e-9);
}

TEST(GeoDistance, EllipsoidSettlesWithinToleranceOrReportsNonConvergence)
{
    const TDistanceCalculatorByVincentyAlgorithm calc(R, WGS84B);
    double b1, b2;
    // an ordinary pair settles at the 1e-12 tolerance: millimetre agreement with GeodSolve
    const double d = calc.ComputeDistance(55.7558, 37.6173, 40.7128, -74.0060, b1, b2);
    // Without -e the tool uses its default WGS84 ellipsoid, matching R and WGS84B. If it is
    // absent, only this comparison drops out and the convergence check still runs.
    const auto out = RunExternalTool(QStringLiteral("GeodSolve"), {"-i", "-p", "9"}, QStringLiteral("55.7558 37.6173 40.7128 -74.0060\n"));
    if (out) {
        const std::vector<double> ref = NumbersOf(out->trimmed());
        ASSERT_EQ(ref.size(), 3u);
        EXPECT_NEAR(d, ref[2], 1e-3);
        EXPECT_LT(AngleDiff(b1, ref[0]), 1e-6);
    }
    // nearly antipodal on the ellipsoid: the hundred iterations run out
    try {
        calc.ComputeDistance(0, 0, 0.5, 179.7, b1, b2);
        // Reached only if the call returns normally; an exception of another type would escape the
        // handler and fail the test too.
        FAIL() << "no error for a nearly antipodal pair";
    } catch (const EVincentyError &e) {
        EXPECT_EQ(e.Text(), QStringLiteral("Vincenty's inverse algorithm failed to converge!\n"
                                           "Start point (lat; lon): 0.000000; 0.000000\n"
                                           "Finish point (lat; lon): 0.500000; 179.700000"));
    }
}

TEST(GeoDistance, NonFiniteInputGivesNonFiniteDistance)
{
    const TDistanceCalculatorByVincentyAlgorithm calc(R, R);
    double b1, b2;
    // Either NaN or infinity passes, but the call must return: a non-convergence exception here
    // would fail the test.
    EXPECT_FALSE(std::isfinite(calc.ComputeDistance(NAN, 0, 10, 10, b1, b2)));
    EXPECT_FALSE(std::isfinite(calc.ComputeDistance(0, NAN, 10, 10, b1, b2)));
    EXPECT_FALSE(std::isfinite(calc.ComputeDistance(0, 0, 10, INFINITY, b1, b2)));
}
