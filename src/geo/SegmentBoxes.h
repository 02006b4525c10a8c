#pragma once
// The segments of a polyline as the hit indexes keep them: every segment in order (a lone vertex
// as a segment of no length, the closing segment of a ring last) and its box, moved by the
// owner's origin and widened by the reach of a hit.
#include "geo/VLGeometry.h"
#include <algorithm>

// Calls Seg(A, B) for every segment of V; nothing for no vertices.
template <class F>
void ForEachSegment(const TRealPointsArr &V, bool Closed, F &&Seg)
{
    if (V.size() == 1)
        Seg(V[0], V[0]);
    for (size_t i = 1; i < V.size(); ++i)
        Seg(V[i - 1], V[i]);
    if (V.size() > 2 && Closed)
        Seg(V.back(), V.front());
}

// The box of segment A-B moved by Origin and widened by Reach on every side.
inline TRealRect SegmentBox(const TRealPoint &Origin, const TRealPoint &A, const TRealPoint &B, double Reach)
{
    return {Origin.X + std::min(A.X, B.X) - Reach, Origin.X + std::max(A.X, B.X) + Reach, Origin.Y + std::min(A.Y, B.Y) - Reach,
            Origin.Y + std::max(A.Y, B.Y) + Reach};
}
