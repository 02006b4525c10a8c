/*
 * Keeps an affine matrix in single precision and does its arithmetic on a long double copy.
 * Changing operations read the matrix through Extended, compute six new coefficients and hand them
 * to Store, which commits them together or not at all; Reset alone assigns directly. Triangle
 * mapping is built from the basis form of MapTri, Invert and Combine, so their order matters
 * there.
 */
#include "geo/AffineTransform.h"

#include <QTransform>

#include <cmath>

namespace {

bool IsSingularForm(const TXForm &m)
{
    // The comparison has no tolerance, so a nearly singular matrix passes. Coefficients 1, 2, 2, 4
    // are singular because 2 * 2 equals 1 * 4.
    return (long double)m.eM12 * m.eM21 == (long double)m.eM11 * m.eM22;
}

} // namespace

void TAffine::Reset()
{
    m_xm = TXForm{};
}

TAffine::Ext TAffine::Extended() const
{
    return {m_xm.eM11, m_xm.eM12, m_xm.eM21, m_xm.eM22, m_xm.eDx, m_xm.eDy};
}

bool TAffine::Store(const Ext &e)
{
    const TXForm f{float(e.m11), float(e.m12), float(e.m21), float(e.m22), float(e.dx), float(e.dy)};
    // Checked after narrowing, because a finite extended value can still overflow a float; m_xm is
    // assigned only once all six have passed.
    for (float v : {f.eM11, f.eM12, f.eM21, f.eM22, f.eDx, f.eDy})
        if (!std::isfinite(v))
            return false;
    m_xm = f;
    return true;
}

bool TAffine::IsSingular() const
{
    return IsSingularForm(m_xm);
}

bool TAffine::SetTransform(const TXForm &xm)
{
    if (IsSingularForm(xm))
        return false;
    return Store({xm.eM11, xm.eM12, xm.eM21, xm.eM22, xm.eDx, xm.eDy});
}

bool TAffine::Combine(const TXForm &b)
{
    if (IsSingularForm(b))
        return false;
    const Ext m = Extended();
    const long double b11 = b.eM11, b12 = b.eM12, b21 = b.eM21, b22 = b.eM22;
    return Store({m.m11 * b11 + m.m12 * b21, m.m11 * b12 + m.m12 * b22, m.m21 * b11 + m.m22 * b21,
                  m.m21 * b12 + m.m22 * b22, m.dx * b11 + m.dy * b21 + b.eDx,
                  m.dx * b12 + m.dy * b22 + b.eDy});
}

bool TAffine::Invert()
{
    const Ext m = Extended();
    const long double det = m.m11 * m.m22 - m.m21 * m.m12;
    if (det == 0)
        return false;
    Ext r;
    r.m11 = m.m22 / det;
    r.m12 = -m.m12 / det;
    r.m21 = -m.m21 / det;
    r.m22 = m.m11 / det;
    // The inverse shift is the old shift sent through the inverted linear part, then negated. For
    // x' = 2x + 6, m11 becomes 0.5 and dx becomes -3.
    r.dx = -(r.m11 * m.dx + r.m21 * m.dy);
    r.dy = -(r.m12 * m.dx + r.m22 * m.dy);
    return Store(r);
}

bool TAffine::Translate(double dx, double dy)
{
    Ext m = Extended();
    m.dx += dx;
    m.dy += dy;
    return Store(m);
}

bool TAffine::Scale(double sx, double sy)
{
    if (sx == 0 || sy == 0)
        return false;
    Ext m = Extended();
    // The shift is scaled too, since scaling acts on the output: x' = 2x + 3 scaled by 2 gives 4x
    // + 6.
    m.m11 *= sx;
    m.m21 *= sx;
    m.dx *= sx;
    m.m12 *= sy;
    m.m22 *= sy;
    m.dy *= sy;
    return Store(m);
}

TRealPoint TAffine::ApplyToPoint(double x, double y, bool Round) const
{
    const Ext m = Extended();
    const double rx = double(m.m11 * x + m.m21 * y + m.dx);
    const double ry = double(m.m12 * x + m.m22 * y + m.dy);
    if (!Round)
        return {rx, ry};
    int ix, iy;
    // One coordinate that fails to round discards both, so a half-valid point is never returned.
    if (!TryRoundToInt(rx, ix) || !TryRoundToInt(ry, iy))
        return {};
    return {double(ix), double(iy)};
}

TPoint TAffine::ApplyToRoundPoint(double x, double y) const
{
    const TRealPoint p = ApplyToPoint(x, y, true);
    return {int(p.X), int(p.Y)};
}

bool TAffine::MapTri(double px0, double py0, double qx0, double qy0, double rx0, double ry0)
{
    const long double px = px0, py = py0;
    if (!Store({qx0 - px, qy0 - py, rx0 - px, ry0 - py, px, py}))
        return false;
    return !IsSingular();
}

bool TAffine::MapTri(double px0, double py0, double qx0, double qy0, double rx0, double ry0,
                     double px1, double py1, double qx1, double qy1, double rx1, double ry1)
{
    // Goes from the first triangle back to the unit basis, then on to the second. On failure the
    // matrix may be left holding one of these intermediate steps.
    if (!MapTri(px0, py0, qx0, qy0, rx0, ry0))
        return false;
    if (!Invert())
        return false;
    TAffine target;
    if (!target.MapTri(px1, py1, qx1, qy1, rx1, ry1))
        return false;
    return Combine(target);
}

bool TAffine::MapPoly(const TRealPointsArr &p, const TRealPointsArr &q)
{
    const size_t n = p.size();
    if (n == 0 || q.size() != n)
        return false;
    long double xp = 0, yp = 0, xq = 0, yq = 0;
    bool allSame = true;
    for (size_t i = 0; i < n; ++i) {
        xp += p[i].X;
        yp += p[i].Y;
        xq += q[i].X;
        yq += q[i].Y;
        // Exact equality is tested because rounding in the centroid could leave a tiny nonzero S
        // for identical points.
        allSame = allSame && p[i] == p[0];
    }
    xp /= n;
    yp /= n;
    xq /= n;
    yq /= n;
    long double S = 0, a = 0, b = 0;
    if (!allSame) {
        for (size_t i = 0; i < n; ++i) {
            const long double x1 = p[i].X - xp, y1 = p[i].Y - yp;
            const long double x2 = q[i].X - xq, y2 = q[i].Y - yq;
            // With both lists centred, a / S is the cosine part and b / S the sine part, scale
            // included. Sources (0,0), (2,0) and targets (0,0), (0,4) give S = 2, a = 0, b = 4, so
            // t = 2: a quarter turn at double size.
            S += x1 * x1 + y1 * y1;
            a += x1 * x2 + y1 * y2;
            b += x1 * y2 - y1 * x2;
        }
    }
    long double o = 1, t = 0; // coincident sources: a pure shift
    if (S != 0) {
        o = a / S;
        t = b / S;
    }
    if (!std::isfinite(double(o)) || !std::isfinite(double(t)))
        return false;
    // The shift is chosen so that the centroid of p lands exactly on the centroid of q, before
    // rounding to single.
    return Store({o, t, -t, o, xq - o * xp + t * yp, yq - t * xp - o * yp});
}

QTransform TAffine::AsQTransform() const
{
    return QTransform(m_xm.eM11, m_xm.eM12, m_xm.eM21, m_xm.eM22, m_xm.eDx, m_xm.eDy);
}
