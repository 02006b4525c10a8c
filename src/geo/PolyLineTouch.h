#pragma once
// Whether a polyline touches a rectangle, over points given one by one: TRealRect's test on a
// stored array, and the same test on vertices placed at an origin without copying them.
#include "geo/VLGeometry.h"
#include <algorithm>
#include <cmath>
#include <cstddef>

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
        if (r.HitPoint(p) || r.HitPoint(next))
            return true;
        // A segment clear of the rectangle by far more than the rounding of the crossing test
        // (a billionth of the coordinates) can neither hold a vertex in it nor cross a side.
        const double margin =
            1e-9 * (1 + std::max({reach, std::fabs(p.X), std::fabs(p.Y), std::fabs(next.X), std::fabs(next.Y)}));
        if (std::max(p.X, next.X) < left - margin || std::min(p.X, next.X) > right + margin ||
            std::max(p.Y, next.Y) < top - margin || std::min(p.Y, next.Y) > bottom + margin)
            continue;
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
