#pragma once
// Two-dimensional affine transform with single-precision coefficients:
//   x' = M11 x + M21 y + Dx,  y' = M12 x + M22 y + Dy.
// Arithmetic runs in extended precision; only the stored coefficients are rounded to single.
// Every operation reports failure by its result and then leaves the matrix unchanged
// (MapTri of a degenerate triangle excepted, see there).
#include "geo/VLGeometry.h"

class QTransform;

// World-transform record: six singles in this order.
struct TXForm
{
    float eM11 = 1;
    float eM12 = 0;
    float eM21 = 0;
    float eM22 = 1;
    float eDx = 0;
    float eDy = 0;
    bool operator==(const TXForm &) const = default;
};

class TAffine
{
public:
    TAffine() { Reset(); }

    // Identity.
    void Reset();
    // False (no change) for a singular matrix (M12 M21 = M11 M22) or a non-finite one.
    bool SetTransform(const TXForm &xm);
    // Appends b: the result first applies the old matrix, then b. False when b is singular.
    bool Combine(const TAffine &b) { return Combine(b.m_xm); }
    bool Combine(const TXForm &b);
    // False when the determinant is 0 or the inverse does not fit in single precision.
    bool Invert();
    bool Translate(double dx, double dy);
    // Scales the result: x' by sx, y' by sy. False when sx or sy is 0.
    bool Scale(double sx, double sy);

    // With Round both coordinates are rounded to whole numbers, (0, 0) when that overflows.
    TRealPoint ApplyToPoint(double x, double y, bool Round = false) const;
    TPoint ApplyToRoundPoint(double x, double y) const;

    // Basis of triangle P Q R: maps (0, 0) to P, (1, 0) to Q, (0, 1) to R. The matrix is set
    // even for collinear points, and the result is then false.
    bool MapTri(double px0, double py0, double qx0, double qy0, double rx0, double ry0);
    // Maps triangle P0 Q0 R0 onto triangle P1 Q1 R1.
    bool MapTri(double px0, double py0, double qx0, double qy0, double rx0, double ry0,
                double px1, double py1, double qx1, double qy1, double rx1, double ry1);
    // Least-squares similarity (uniform scale, rotation, shift) mapping the points p onto q.
    // False for lists that are empty or of different lengths.
    bool MapPoly(const TRealPointsArr &p, const TRealPointsArr &q);

    const TXForm &GetTransform() const { return m_xm; }
    bool IsSingular() const;
    // The same mapping for painting.
    QTransform AsQTransform() const;

private:
    struct Ext
    {
        long double m11, m12, m21, m22, dx, dy;
    };
    Ext Extended() const;
    // Stores e rounded to single; false (no change) when a coefficient is not finite there.
    bool Store(const Ext &e);

    TXForm m_xm;
};
