#pragma once
// Point in polygon for many points against one figure: TVertexArr::HitPoint's side test, and the
// figure with its sides sorted into horizontal bands.
#include "geo/VLGeometry.h"
#include <algorithm>
#include <cstdint>
#include <vector>

namespace banded_figure {

// A side whose height range lies farther than this from the point neither crosses its
// horizontal nor holds it: at a vertex within cEqualPointsEps, or collinear within
// cCollinearEps, which puts it within sqrt(cCollinearEps) of the side.
constexpr double kHitNear = 0.02 + cEqualPointsEps;
static_assert(kHitNear * kHitNear > 2 * cCollinearEps);

// One side of the crossing test: true when the side holds P; else flips Inside when the side
// crosses P's horizontal to its one hand. The sides may be taken in any order.
inline bool HitSide(const TRealPoint &P, const TRealPoint &org, const TRealPoint &dest, bool &Inside)
{
    if (P.Y < std::min(org.Y, dest.Y) - kHitNear || P.Y > std::max(org.Y, dest.Y) + kHitNear)
        return false;
    switch (P.Classify(org, dest)) {
    case TGEOMETRY_CLASSIFY::BETWEEN:
    case TGEOMETRY_CLASSIFY::ORIGIN:
    case TGEOMETRY_CLASSIFY::DESTINATION:
        return true;
    case TGEOMETRY_CLASSIFY::LEFT:
        if (org.Y < P.Y && P.Y <= dest.Y)
            Inside = !Inside;
        break;
    case TGEOMETRY_CLASSIFY::RIGHT:
        if (dest.Y < P.Y && P.Y <= org.Y)
            Inside = !Inside;
        break;
    default:
        break;
    }
    return false;
}

} // namespace banded_figure

// A figure prepared for many point-in-polygon tests: its sides sorted into horizontal bands, so
// that a point meets only the sides of its band. The answer is TVertexArr::HitPoint's.
class TBandedFigure
{
public:
    explicit TBandedFigure(const TVertexArr &Figure);
    bool HitPoint(const TRealPoint &P) const;
    // The figure's vertices as given.
    const TRealPointsArr &Points() const { return fPoints; }

private:
    TRealPointsArr fPoints;
    double fY0 = 0, fStep = 1;
    // The sides of band b: fSides[fFirst[b]] to fSides[fFirst[b + 1] - 1].
    std::vector<std::uint32_t> fFirst, fSides;
    bool fBanded = false;
};
