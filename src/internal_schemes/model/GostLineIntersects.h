#pragma once
// Where a connecting line crosses the lines before it, and the bridges (half-octagon humps)
// worked into its screen polyline at those points.
#include "geo/VLGeometry.h"
#include "schemcore/SchemViewParams.h"
#include <vector>

// One crossing: the crossed segment of the owning line, the rounded distance from that
// segment's start and the point (scheme units).
struct TIntersectPoint
{
    int edge = 0;
    int l = 0;
    TRealPoint point;
};

struct TLineIntersects
{
    std::vector<TIntersectPoint> points;

    void Clear() { points.clear(); }
    int Count() const { return int(points.size()); }
    // Adds the crossings of the own vertices with the other line's; none near the other line's
    // ends (within 10 units) and none of parallel segments.
    void Get(const TRealPointsArr &Own, const TRealPointsArr &Other);
    // By segment, then by distance along it.
    void Sort();
    // Works a bridge into the screen points at each crossing; nothing for an empty list or
    // fewer than two points.
    void CorrectPix(TPointsArr &Pix, const TSchemViewParams &ViewParams) const;
};

// The five points of a bridge over screen point C of the segment A-B at scale s.
TPointsArr BridgePoints(const TPoint &C, const TPoint &A, const TPoint &B, double s);
