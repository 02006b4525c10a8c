/*
 * Solves the inverse geodesic problem on an ellipsoid: from two points in degrees it finds the
 * length of the line between them and its bearing at each end. The constructor derives the
 * flattening and squared axes once, and ComputeDistance only reads them, so nothing carries over
 * between calls. Each call refines the longitude difference on an auxiliary sphere until it
 * settles, then turns the last pass's angles into a length and, through Wrap2Pi, two bearings.
 */
#include "geo/GeoDistance.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {
constexpr double DegToRad = std::numbers::pi / 180.0;

double Wrap2Pi(double a)
{
    if (a < 0)
        a += 2 * std::numbers::pi;
    // A tiny negative angle such as -1e-20 plus 2 pi rounds to 2 pi itself; it becomes 0 so that
    // the result stays below a full turn.
    return a < 2 * std::numbers::pi ? a : 0.0;
}
} // namespace

TDistanceCalculatorByVincentyAlgorithm::TDistanceCalculatorByVincentyAlgorithm(double ARadiusA, double ARadiusB)
    : FRadiusA(ARadiusA), FRadiusB(ARadiusB), FFlattening((ARadiusA - ARadiusB) / ARadiusA),
      FA2(ARadiusA * ARadiusA), FB2(ARadiusB * ARadiusB), FOneMinusF(1 - FFlattening)
{
}

double TDistanceCalculatorByVincentyAlgorithm::ComputeDistance(double ALat1, double ALon1, double ALat2, double ALon2,
                                                               double &AInitialBearing, double &AFinalBearing) const
{
    AInitialBearing = 0;
    AFinalBearing = 0;
    if (!std::isfinite(ALat1) || !std::isfinite(ALon1) || !std::isfinite(ALat2) || !std::isfinite(ALon2))
        return std::numeric_limits<double>::quiet_NaN();
    const double f = FFlattening;
    const double L = (ALon2 - ALon1) * DegToRad;
    // Reduced latitudes put both points on the auxiliary sphere, where the loop can use spherical
    // trigonometry.
    const double U1 = std::atan(FOneMinusF * std::tan(ALat1 * DegToRad));
    const double U2 = std::atan(FOneMinusF * std::tan(ALat2 * DegToRad));
    const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
    const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);

    double lambda = L, lambdaP = 2 * std::numbers::pi;
    double sinLambda = 0, cosLambda = 0, sinSigma = 0, cosSigma = 0, sigma = 0, cosSqAlpha = 0, cos2SigmaM = 0;
    int iterLimit = MaxIterations;
    // A NaN difference ends the loop too and surfaces below as a non-finite result.
    while (std::fabs(lambda - lambdaP) > Tolerance && iterLimit > 0) {
        --iterLimit;
        sinLambda = std::sin(lambda);
        cosLambda = std::cos(lambda);
        const double t1 = cosU2 * sinLambda;
        const double t2 = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        sinSigma = std::sqrt(t1 * t1 + t2 * t2);
        if (std::fabs(sinSigma) < 1e-16)
            return 0; // coincident points
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        cosSqAlpha = 1 - sinAlpha * sinAlpha;
        // Along the equator U1 = U2 = 0 gives sinAlpha = 1 and cosSqAlpha = 0; the term is set to
        // 0 there to avoid dividing by zero.
        cos2SigmaM = std::fabs(cosSqAlpha) < 1e-16 ? 0 : cosSigma - 2 * sinU1 * sinU2 / cosSqAlpha;
        const double C = f / 16 * cosSqAlpha * (4 + f * (4 - 3 * cosSqAlpha));
        lambdaP = lambda;
        lambda = L + (1 - C) * f * sinAlpha
                         * (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (2 * cos2SigmaM * cos2SigmaM - 1)));
    }
    if (iterLimit == 0)
        throw EVincentyError(QString::asprintf("Vincenty's inverse algorithm failed to converge!\n"
                                               "Start point (lat; lon): %.6f; %.6f\n"
                                               "Finish point (lat; lon): %.6f; %.6f",
                                               ALat1, ALon1, ALat2, ALon2));

    const double uSq = cosSqAlpha * (FA2 - FB2) / FB2;
    const double A = 1 + uSq / 16384 * (4096 + uSq * (uSq * (320 - 175 * uSq) - 768));
    const double B = uSq / 1024 * (256 + uSq * (uSq * (74 - 47 * uSq) - 128));
    const double deltaSigma =
        B * sinSigma
        * (cos2SigmaM + B / 4 * (cosSigma * (2 * cos2SigmaM * cos2SigmaM - 1)
                                 - B / 6 * cos2SigmaM * (4 * sinSigma * sinSigma - 3) * (4 * cos2SigmaM * cos2SigmaM - 3)));
    // With equal axes f and uSq are 0, so A = 1, B = 0 and this is the radius times sigma.
    const double distance = FRadiusB * A * (sigma - deltaSigma);

    AInitialBearing = Wrap2Pi(std::atan2(cosU2 * sinLambda, cosU1 * sinU2 - sinU1 * cosU2 * cosLambda)) / DegToRad;
    // Taking off pi points back along the line. The difference lies in [-2 pi, 0], so the single
    // turn Wrap2Pi adds is enough: going due north, atan2 gives 0 and the result is 180.
    AFinalBearing =
        Wrap2Pi(std::atan2(cosU1 * sinLambda, cosU1 * sinU2 * cosLambda - sinU1 * cosU2) - std::numbers::pi) / DegToRad;
    return distance;
}
