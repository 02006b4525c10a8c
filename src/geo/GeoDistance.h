#pragma once
// Geodesic distance and bearings between two points by Vincenty's inverse formula.
#include <stdexcept>
#include <QString>

class EVincentyError : public std::runtime_error
{
public:
    explicit EVincentyError(const QString &text) : std::runtime_error(text.toStdString()), fText(text) {}
    QString Text() const { return fText; }
private:
    QString fText;
};

class TDistanceCalculatorByVincentyAlgorithm
{
public:
    static constexpr int MaxIterations = 100;
    static constexpr double Tolerance = 1e-12;

    // Semi-axes of the reference surface in metres.
    TDistanceCalculatorByVincentyAlgorithm(double ARadiusA, double ARadiusB);

    // Degrees in; metres out, bearings in degrees within [0, 360). The final bearing is the one
    // back from the second point. Raises EVincentyError when the iteration does not settle;
    // non-finite input gives NaN.
    double ComputeDistance(double ALat1, double ALon1, double ALat2, double ALon2,
                           double &AInitialBearing, double &AFinalBearing) const;

    double RadiusA() const { return FRadiusA; }
    double RadiusB() const { return FRadiusB; }

private:
    double FRadiusA;
    double FRadiusB;
    double FFlattening;
    double FA2, FB2, FOneMinusF;
};
