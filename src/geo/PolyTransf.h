#pragma once
// Bivariate polynomial transform of order 1 to 10 fitted through control points, in both
// directions (image to schematic and back). Terms of order s are ordered by total degree
// d = 0..s and within it by the power of y k = 0..d: x^(d-k) y^k.
// The fit works on control points centred on their mean and scaled to [-1, 1], so the
// coefficients refer to those reduced coordinates; evaluation applies the same reduction.
#include "geo/VLGeometry.h"

#include <QString>

#include <cstdint>
#include <vector>

struct TPolyTransf
{
    using TCoeffArr = std::vector<long double>;

    std::uint8_t step = 0;  // polynomial order, 0 (no transform) to 10
    TRealPointsArr pR;      // source control points (image)
    TRealPointsArr pG;      // target control points (schematic); pR[i] goes to pG[i]
    TCoeffArr coeff_x, coeff_y;         // forward, pR to pG
    TCoeffArr coeff_inv_x, coeff_inv_y; // inverse, pG to pR
    QString ErrorText;                  // why the last calculate_coeff failed

    // Number of terms of order s: (s + 1)(s + 2) / 2.
    static int TermCount(int s) { return (s + 1) * (s + 2) / 2; }

    // Largest order whose term count does not exceed N; 0 outside 3..77 points.
    void SetStep(int N);
    // Fits both directions exactly through the first TermCount(step) pairs. False (with
    // ErrorText, coefficients cleared) for order 0, too few pairs or degenerate points.
    bool calculate_coeff();
    // Whether calculate_coeff succeeded for the current order.
    bool IsValid() const;

    // Forward transform, or the inverse with inv. Without valid coefficients the point is
    // returned unchanged.
    TRealPoint getxy(double x, double y, bool inv = false) const;
    // Rounded (halves to even); (0, 0) when a coordinate does not fit an integer.
    TPoint getxyRound(double x, double y, bool inv = false) const;
    double getx(double x, double y, bool inv = false) const { return getxy(x, y, inv).X; }
    double gety(double x, double y, bool inv = false) const { return getxy(x, y, inv).Y; }

    void copy(const TPolyTransf &Src) { *this = Src; }

    // Reduction of the source (forward) and target (inverse) coordinates: (v - Org) / Scale.
    struct TReduce
    {
        double OrgX = 0;
        double OrgY = 0;
        double Scale = 1;
    };
    TReduce fReduceR;
    TReduce fReduceG;
};
