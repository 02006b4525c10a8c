#pragma once
// Whether a polyline touches a rectangle, over points given one by one: TRealRect's test on a
// stored array, and the same test on vertices placed at an origin without copying them.
#include "geo/VLGeometry.h"
#include <algorithm>
#include <cmath>
#include <cstddef>

// Whether the rectangle [Left, Right] x [Top, Bottom] lies wholly to one side of the line through
// P and Q, by far more than the rounding of the side and crossing tests: then no vertex of the
// segment PQ lies in it and PQ crosses none of its sides. A value that is no number rejects
// nothing.
inline bool RectBesideSegmentLine(double Left, double Right, double Top, double Bottom, const TRealPoint &P, const TRealPoint &Q)
{
    const double dx = Q.X - P.X, dy = Q.Y - P.Y;
    const double x0 = Left - P.X, x1 = Right - P.X, y0 = Top - P.Y, y1 = Bottom - P.Y;
    // The corners' cross products with the segment: an affine function that is zero on the line.
    const double a = dx * y0 - dy * x0, b = dx * y0 - dy * x1, c = dx * y1 - dy * x1, d = dx * y1 - dy * x0;
    // Each product's rounding stays below a billionth of the products and of the coordinates'
    // share in them; the crossing test's denominators and numerators are such products too.
    const double span = std::fabs(dx) + std::fabs(dy);
    const double far = std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)});
    const double reach = std::max({std::fabs(P.X), std::fabs(P.Y), std::fabs(Q.X), std::fabs(Q.Y), std::fabs(Left), std::fabs(Right),
                                   std::fabs(Top), std::fabs(Bottom)});
    const double margin = 1e-9 * ((1 + reach) * (1 + span + far) + span * far);
    return (a > margin && b > margin && c > margin && d > margin) || (a < -margin && b < -margin && c < -margin && d < -margin);
}

// The polyline of count points At(i) touches r: a vertex inside (bounds included) or a segment
// crossing a side.
template <class At>
bool RectTouchesPolyLine(const TRealRect &r, std::size_t count, At &&at)
{
    if (count == 0)
        return false;
    if (count == 1)
        return r.HitPoint(at(0));
    const TRealPoint tl{r.Left, r.Top}, tr{r.Right, r.Top}, br{r.Right, r.Bottom}, bl{r.Left, r.Bottom};
    const TRealLine sides[4] = {{tl, tr}, {tr, br}, {br, bl}, {bl, tl}};
    const double left = std::min(r.Left, r.Right), right = std::max(r.Left, r.Right);
    const double top = std::min(r.Top, r.Bottom), bottom = std::max(r.Top, r.Bottom);
    const double reach = std::max({std::fabs(r.Left), std::fabs(r.Right), std::fabs(r.Top), std::fabs(r.Bottom)});
    TRealPoint cross;
    TRealPoint next = at(0);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const TRealPoint p = next;
        next = at(i + 1);
        // A segment clear of the rectangle by far more than the rounding of the crossing test
        // (a billionth of the coordinates) can neither hold a vertex in it nor cross a side.
        const double margin =
            1e-9 * (1 + std::max({reach, std::fabs(p.X), std::fabs(p.Y), std::fabs(next.X), std::fabs(next.Y)}));
        if (std::max(p.X, next.X) < left - margin || std::min(p.X, next.X) > right + margin ||
            std::max(p.Y, next.Y) < top - margin || std::min(p.Y, next.Y) > bottom + margin)
            continue;
        if (RectBesideSegmentLine(left, right, top, bottom, p, next))
            continue;
        if (r.HitPoint(p) || r.HitPoint(next))
            return true;
        const TRealLine seg{p, next};
        for (const TRealLine &side : sides)
            if (seg.CrossLine(side, cross))
                return true;
    }
    return false;
}

// The polyline of the vertices each moved by origin touches r.
inline bool RectTouchesPlacedPolyLine(const TRealRect &r, const TRealPointsArr &vertexes, const TRealPoint &origin)
{
    return RectTouchesPolyLine(r, vertexes.size(), [&](std::size_t i) { return vertexes[i]._Offset(origin.X, origin.Y); });
}
