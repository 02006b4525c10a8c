/*
 * Fits a pair of two-variable polynomials through control points and evaluates them in either
 * direction. SetStep picks the order from the number of points, and calculate_coeff solves four
 * square systems, X and Y each way, on reduced coordinates. getxy then reduces its input with the
 * centre and scale kept from that fit and sums the same terms. MakeReduce and Terms thus serve as
 * the common ground of fitting and evaluation: a change to the reduction or the term order must
 * reach both.
 */
#include "geo/PolyTransf.h"

#include "geo/lesp.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxStep = 10;
// Pivots below this (the reduced terms are at most 1 in magnitude) count as zero: such a
// system is singular up to rounding.
constexpr long double kPivotTolerance = 1e-14L;

// Centre and half-extent of the first n points; false for non-finite coordinates.
bool MakeReduce(const TRealPointsArr &pts, int n, TPolyTransf::TReduce &r)
{
    long double sx = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(pts[size_t(i)].X) || !std::isfinite(pts[size_t(i)].Y))
            return false;
        sx += pts[size_t(i)].X;
        sy += pts[size_t(i)].Y;
    }
    r.OrgX = double(sx / n);
    r.OrgY = double(sy / n);
    double extent = 0;
    // One scale serves both axes, taken from the larger deviation: X from 0 to 200 about a mean of
    // 100, with a smaller spread in Y, gives 100 and a reduced X from -1 to 1.
    for (int i = 0; i < n; ++i)
        extent = std::max({extent, std::fabs(pts[size_t(i)].X - r.OrgX), std::fabs(pts[size_t(i)].Y - r.OrgY)});
    // Coinciding points have no extent; 1 avoids a division by zero.
    r.Scale = extent > 0 && std::isfinite(extent) ? extent : 1;
    return true;
}

// The terms of order s at the reduced point, in term order.
void Terms(long double u, long double v, int s, long double *out)
{
    long double pu[kMaxStep + 1], pv[kMaxStep + 1];
    pu[0] = pv[0] = 1;
    for (int i = 1; i <= s; ++i) {
        pu[i] = pu[i - 1] * u;
        pv[i] = pv[i - 1] * v;
    }
    int e = 0;
    // For s = 2 this writes 1, u, v, u*u, u*v, v*v. Coefficients are matched to terms by this
    // position alone.
    for (int d = 0; d <= s; ++d)
        for (int k = 0; k <= d; ++k)
            out[e++] = pu[d - k] * pv[k];
}

// Solves the system of the terms at src (reduced by red) with right-hand side X or Y of dst.
TPolyTransf::TCoeffArr Solve(const TRealPointsArr &src, const TRealPointsArr &dst,
                             const TPolyTransf::TReduce &red, int s, bool forY)
{
    // As many points as terms: each row is one point's terms, each unknown one coefficient. The
    // right-hand side stays unreduced, so the polynomial yields target coordinates directly.
    const int n = TPolyTransf::TermCount(s);
    TMatrix A(n);
    TVector B;
    B.SetCount(n);
    long double terms[TPolyTransf::TermCount(kMaxStep)];
    for (int i = 0; i < n; ++i) {
        const TRealPoint &p = src[size_t(i)];
        Terms((p.X - red.OrgX) / (long double)red.Scale, (p.Y - red.OrgY) / (long double)red.Scale, s, terms);
        for (int j = 0; j < n; ++j)
            A.Put(i, j, terms[j]);
        B.Put(i, forY ? dst[size_t(i)].Y : dst[size_t(i)].X);
    }
    Gauss(A, B, kPivotTolerance);
    TPolyTransf::TCoeffArr c(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        c[size_t(i)] = B.Get(i);
        // Tested as a double, since a long double can be finite yet too large for the results
        // getxy returns.
        if (!std::isfinite(double(c[size_t(i)])))
            throw ELespError(sSingularSystem);
    }
    return c;
}

} // namespace

void TPolyTransf::SetStep(int N)
{
    step = 0;
    if (N < TermCount(1) || N >= TermCount(kMaxStep + 1)) // 3 to 77 points
        return;
    // 10 points give order 3, as TermCount(3) = 10, while 9 give order 2.
    while (step < kMaxStep && TermCount(step + 1) <= N)
        ++step;
}

bool TPolyTransf::IsValid() const
{
    // Only the sizes are compared: a changed step makes an earlier fit invalid, but replaced
    // control points do not, so they need a new calculate_coeff.
    const size_t n = size_t(TermCount(step));
    return step > 0 && step <= kMaxStep && coeff_x.size() == n && coeff_y.size() == n
        && coeff_inv_x.size() == n && coeff_inv_y.size() == n;
}

bool TPolyTransf::calculate_coeff()
{
    // Cleared before the checks, so that each failing return leaves IsValid() false.
    coeff_x.clear();
    coeff_y.clear();
    coeff_inv_x.clear();
    coeff_inv_y.clear();
    ErrorText.clear();
    if (step == 0 || step > kMaxStep) {
        ErrorText = QStringLiteral("Порядок полинома не задан: нужно от 3 до 77 контрольных точек");
        return false;
    }
    const int n = TermCount(step);
    if (int(pR.size()) < n || int(pG.size()) < n) {
        ErrorText = QStringLiteral("Недостаточно контрольных точек: нужно не менее %1").arg(n);
        return false;
    }
    TReduce redR, redG;
    if (!MakeReduce(pR, n, redR) || !MakeReduce(pG, n, redG)) {
        ErrorText = QStringLiteral("Недопустимые координаты контрольных точек");
        return false;
    }
    try {
        TCoeffArr cx = Solve(pR, pG, redR, step, false);
        TCoeffArr cy = Solve(pR, pG, redR, step, true);
        // The inverse is a fit of its own with the points' roles swapped, not the forward
        // polynomial inverted. Above order 1, going there and back away from the control points
        // need not return exactly to the start.
        TCoeffArr ix = Solve(pG, pR, redG, step, false);
        TCoeffArr iy = Solve(pG, pR, redG, step, true);
        // Stored only once all four systems are solved, so a failure never leaves one direction
        // filled.
        coeff_x = std::move(cx);
        coeff_y = std::move(cy);
        coeff_inv_x = std::move(ix);
        coeff_inv_y = std::move(iy);
    } catch (const ELespError &e) {
        ErrorText = e.Message();
        return false;
    } catch (const std::exception &) {
        ErrorText = sSingularSystem;
        return false;
    }
    fReduceR = redR;
    fReduceG = redG;
    return true;
}

TRealPoint TPolyTransf::getxy(double x, double y, bool inv) const
{
    if (!IsValid())
        return {x, y};
    const TReduce &red = inv ? fReduceG : fReduceR;
    const TCoeffArr &cx = inv ? coeff_inv_x : coeff_x;
    const TCoeffArr &cy = inv ? coeff_inv_y : coeff_y;
    long double terms[TermCount(kMaxStep)];
    Terms((x - red.OrgX) / (long double)red.Scale, (y - red.OrgY) / (long double)red.Scale, step, terms);
    long double rx = 0, ry = 0;
    for (size_t e = 0; e < cx.size(); ++e) {
        rx += cx[e] * terms[e];
        ry += cy[e] * terms[e];
    }
    return {double(rx), double(ry)};
}

TPoint TPolyTransf::getxyRound(double x, double y, bool inv) const
{
    const TRealPoint p = getxy(x, y, inv);
    TPoint r;
    // X may already be rounded into r when Y does not fit, so a fresh point is returned instead of
    // r.
    if (!TryRoundToInt(p.X, r.X) || !TryRoundToInt(p.Y, r.Y))
        return {};
    return r;
}
