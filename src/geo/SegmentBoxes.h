#pragma once
// The segments of a polyline as the hit indexes keep them: every segment in order (a lone vertex
// as a segment of no length, the closing segment of a ring last) and its box, moved by the
// owner's origin and widened by the reach of a hit.
#include "geo/ExactBoxIndex.h"
#include "geo/VLGeometry.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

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

// The box of segment A-B widened by one as the whole numbers an integer box meets exactly when it
// meets the box: Left and Top rounded up, Right and Bottom down, within +-4e18 (by the truncation
// toward zero); a side that is no number the whole range.
inline TWideBox WideSegmentBox(const TRealPoint &A, const TRealPoint &B)
{
    const auto up = [](double v) {
        if (!(v > -4e18))
            return std::isnan(v) ? INT64_MIN : std::int64_t(-4e18);
        const double c = std::min(v, 4e18);
        const auto t = std::int64_t(c);
        return t + std::int64_t(double(t) < c);
    };
    const auto down = [](double v) {
        if (!(v < 4e18))
            return std::isnan(v) ? INT64_MAX : std::int64_t(4e18);
        const double c = std::max(v, -4e18);
        const auto t = std::int64_t(c);
        return t - std::int64_t(double(t) > c);
    };
    const double l = std::min(A.X, B.X), r = std::max(A.X, B.X), t = std::min(A.Y, B.Y), b = std::max(A.Y, B.Y);
    return {up(std::min(l, r) - 1), up(std::min(t, b) - 1), down(std::max(l, r) + 1), down(std::max(t, b) + 1)};
}

// WideSegmentBox of each segment V[i]-V[i + 1] (i + 1 < Count) placed at Origin, into Out[i]: two
// segments at once where the processor has AVX2.
void WideSegmentBoxes(const TRealPoint *V, std::size_t Count, const TRealPoint &Origin, TWideBox *Out);

// Whether WideSegmentBoxes takes two segments at once (where the processor can): On false keeps
// it to one, so that both ways can be checked on one machine. Gives the way before.
bool SetWideSegmentBoxes(bool On);
