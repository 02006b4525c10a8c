#pragma once
// An outline prepared for the vertex tests of many elements (TPolyPixObject::VertexInside).
#include "geo/BandedFigure.h"
#include <vector>

class TPolyPixObject;

class TPreparedOutline
{
public:
    explicit TPreparedOutline(const TPolyPixObject &Outline);
    // Whether a vertex of E's active figure lies inside the outline's figures, in world
    // coordinates (on an edge counts; inside an even number of figures does not); false for an
    // outline that is no polygon.
    bool HoldsVertexOf(const TPolyPixObject &E) const;

private:
    TRealPoint fOrigin;
    bool fPolygon;
    std::vector<TBandedFigure> fFigures;
};
