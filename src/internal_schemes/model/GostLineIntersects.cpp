/*
 * Finds where one polyline crosses others and splices a five-point hump into its screen polyline
 * at each crossing. Get appends, so it can run once for each other line; Sort then puts the
 * crossings in the order CorrectPix walks, and CorrectPix asks BridgePoints for each hump. Sorting
 * has to come before CorrectPix, and the screen points passed in must still match the own vertices
 * one for one, because crossings are tied to segments by number.
 */
#include "internal_schemes/model/GostLineIntersects.h"
#include <algorithm>
#include <cmath>

namespace {

constexpr double kParallel = 1e-6;
constexpr double kEndMargin = 10;

} // namespace

void TLineIntersects::Get(const TRealPointsArr &Own, const TRealPointsArr &Other)
{
    if (Own.size() < 2 || Other.size() < 2)
        return;
    const TRealPoint &first = Other.front(), &last = Other.back();
    for (size_t i = 0; i + 1 < Own.size(); ++i) {
        const TRealPoint a0 = Own[i], a1 = Own[i + 1];
        for (size_t k = 0; k + 1 < Other.size(); ++k) {
            const TRealPoint b0 = Other[k], b1 = Other[k + 1];
            const double d = (b0.X - b1.X) * (a1.Y - a0.Y) - (b0.Y - b1.Y) * (a1.X - a0.X);
            // Written as a negation so that a NaN determinant is rejected along with the near-zero
            // one of parallel segments.
            if (!(std::abs(d) >= kParallel))
                continue;
            // tb runs along the other segment and ta along the own one, from 0 at the start to 1
            // at the end; the segments meet only if both are in range.
            const double tb = ((b0.X - a0.X) * (a1.Y - a0.Y) - (b0.Y - a0.Y) * (a1.X - a0.X)) / d;
            const double ta = ((b0.X - b1.X) * (b0.Y - a0.Y) - (b0.Y - b1.Y) * (b0.X - a0.X)) / d;
            if (!(tb >= 0 && tb <= 1 && ta >= 0 && ta <= 1))
                continue;
            const TRealPoint p{b0.X + tb * (b1.X - b0.X), b0.Y + tb * (b1.Y - b0.Y)};
            if (!std::isfinite(p.X) || !std::isfinite(p.Y))
                continue;
            if (p.Distance(first) <= kEndMargin || p.Distance(last) <= kEndMargin)
                continue;
            points.push_back({int(i), RoundToInt(p.Distance(a0)), p});
        }
    }
}

void TLineIntersects::Sort()
{
    std::stable_sort(points.begin(), points.end(), [](const TIntersectPoint &a, const TIntersectPoint &b) {
        return a.edge != b.edge ? a.edge < b.edge : a.l < b.l;
    });
}

TPointsArr BridgePoints(const TPoint &C, const TPoint &A, const TPoint &B, double s)
{
    const double dx = B.X - A.X, dy = B.Y - A.Y;
    const double len = std::hypot(dx, dy);
    double a = 0;
    if (len > 0) {
        if (A.X == B.X)
            a = double(float(M_PI / 2));
        else {
            // A segment running left takes the opposite angle, which keeps the hump upright; its
            // points then come out backwards and are reversed below.
            a = -std::asin(dy / len);
            if (B.X < A.X)
                a = -a;
        }
    }
    TPointsArr r = {
        {RoundToInt(C.X - 10 * s), C.Y},
        {RoundToInt(C.X - 5 * s), RoundToInt(C.Y - 7 * s)},
        {C.X, RoundToInt(C.Y - 10 * s)},
        {RoundToInt(C.X + 5 * s), RoundToInt(C.Y - 7 * s)},
        {RoundToInt(C.X + 10 * s), C.Y},
    };
    if (a != 0) {
        const double c = std::cos(a), sn = std::sin(a);
        for (TPoint &p : r) {
            const double px = p.X - C.X, py = p.Y - C.Y;
            p = {C.X + RoundToInt(c * px + sn * py), C.Y + RoundToInt(-sn * px + c * py)};
        }
    }
    // The points must run from A to B, or the polyline would double back: with C.X = 100 and s =
    // 1, a segment running left has to enter at 110 and leave at 90.
    if (B.X < A.X || (A.X == B.X && A.Y < B.Y))
        std::reverse(r.begin(), r.end());
    return r;
}

void TLineIntersects::CorrectPix(TPointsArr &Pix, const TSchemViewParams &V) const
{
    if (points.empty() || Pix.size() < 2)
        return;
    TPointsArr out;
    out.reserve(Pix.size() + 5 * points.size());
    size_t k = 0;
    for (size_t j = 0; j < Pix.size(); ++j) {
        out.push_back(Pix[j]);
        if (j + 1 == Pix.size())
            break;
        // k only moves forward, so a crossing out of segment order would be skipped.
        while (k < points.size() && points[k].edge < int(j))
            ++k;
        for (; k < points.size() && points[k].edge == int(j); ++k) {
            const TRealPoint &p = points[k].point;
            const TPoint c{RoundToInt(p.X * V.dScale - V.DeltaX), RoundToInt(p.Y * V.dScale - V.DeltaY)};
            const TPointsArr b = BridgePoints(c, Pix[j], Pix[j + 1], V.dScale);
            out.insert(out.end(), b.begin(), b.end());
        }
    }
    Pix = std::move(out);
}
