#pragma once
// Whether a polyline touches a rectangle, over points given one by one: TRealRect's test on a
// stored array, and the same test on vertices placed at an origin without copying them.
#include "geo/VLGeometry.h"
#include <algorithm>
#include <cmath>
#include <cstddef>

// The crossing test of a rectangle's sides with segments neither of whose ends lies inside it.
class TRectSidesCross
{
public:
    explicit TRectSidesCross(const TRealRect &r)
        : fR(r), fLeft(std::min(r.Left, r.Right)), fRight(std::max(r.Left, r.Right)), fTop(std::min(r.Top, r.Bottom)),
          fBottom(std::max(r.Top, r.Bottom)), fReach(std::max({std::fabs(r.Left), std::fabs(r.Right), std::fabs(r.Top), std::fabs(r.Bottom)}))
    {
    }

    // The segment p-next (no end inside the rectangle) crosses one of its sides.
    bool Crosses(const TRealPoint &p, const TRealPoint &next) const
    {
        const TRealRect &r = fR;
        // A segment clear of the rectangle by far more than the rounding of the crossing test
        // (a billionth of the coordinates) can neither hold a vertex in it nor cross a side.
        const double margin = 1e-9 * (1 + std::max({fReach, std::fabs(p.X), std::fabs(p.Y), std::fabs(next.X), std::fabs(next.Y)}));
        if (std::max(p.X, next.X) < fLeft - margin || std::min(p.X, next.X) > fRight + margin || std::max(p.Y, next.Y) < fTop - margin ||
            std::min(p.Y, next.Y) > fBottom + margin)
            return false;
        // The corners clearly on one side of the segment's line (by far more than the rounding of
        // the crossing test, whose differences are the same): no side crosses it.
        const double dx = next.X - p.X, dy = next.Y - p.Y;
        const double tol = 1e-9 * (std::fabs(dx) + std::fabs(dy)) *
                           (std::max(std::fabs(r.Left - p.X), std::fabs(r.Right - p.X)) + std::max(std::fabs(r.Top - p.Y), std::fabs(r.Bottom - p.Y)) +
                            std::fabs(r.Right - r.Left) + std::fabs(r.Bottom - r.Top));
        const auto across = [&](double x, double y) { return dy * (x - p.X) - (y - p.Y) * dx; };
        const double s0 = across(r.Left, r.Top), s1 = across(r.Right, r.Top), s2 = across(r.Right, r.Bottom), s3 = across(r.Left, r.Bottom);
        if ((s0 > tol && s1 > tol && s2 > tol && s3 > tol) || (s0 < -tol && s1 < -tol && s2 < -tol && s3 < -tol))
            return false;
        const TRealPoint tl{r.Left, r.Top}, tr{r.Right, r.Top}, br{r.Right, r.Bottom}, bl{r.Left, r.Bottom};
        const TRealLine seg{p, next};
        TRealPoint cross;
        for (const TRealLine &side : {TRealLine{tl, tr}, TRealLine{tr, br}, TRealLine{br, bl}, TRealLine{bl, tl}})
            if (seg.CrossLine(side, cross))
                return true;
        return false;
    }

private:
    const TRealRect &fR;
    double fLeft, fRight, fTop, fBottom, fReach;
};

// The rectangle r lies clearly on one side of the line through p along (dx, dy) (as the
// segment's next end less p, rounded): by far more than the tolerance of Crosses' test of its
// corners, so that r holds neither p nor p + (dx, dy) and Crosses(p, next) is false. False when
// unsure (no length, numbers that are none, beyond every number or far below one).
inline bool RectClearOfLine(const TRealRect &r, const TRealPoint &p, double dx, double dy)
{
    // Doubled: the corners' values about the centre's, and the reach of those values.
    const double u0 = r.Left - p.X, u1 = r.Right - p.X, v0 = r.Top - p.Y, v1 = r.Bottom - p.Y;
    const double adx = std::fabs(dx), ady = std::fabs(dy);
    const double centre = dy * (u0 + u1) - dx * (v0 + v1), reach = ady * std::fabs(u1 - u0) + adx * std::fabs(v1 - v0);
    const double scale = (adx + ady) * (std::fabs(u0) + std::fabs(u1) + std::fabs(v0) + std::fabs(v1));
    return (std::fabs(centre) - reach > 1e-8 * scale) & (scale > 1e-200) & (scale < 1e300);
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
    const TRectSidesCross sides(r);
    TRealPoint next = at(0);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const TRealPoint p = next;
        next = at(i + 1);
        if (r.HitPoint(p) || r.HitPoint(next) || sides.Crosses(p, next))
            return true;
    }
    return false;
}

// The polyline of the vertices each moved by origin touches r.
inline bool RectTouchesPlacedPolyLine(const TRealRect &r, const TRealPointsArr &vertexes, const TRealPoint &origin)
{
    return RectTouchesPolyLine(r, vertexes.size(), [&](std::size_t i) { return vertexes[i]._Offset(origin.X, origin.Y); });
}
