#pragma once
// An outline prepared for the vertex tests of many elements (TPolyPixObject::VertexInside).
#include "geo/BandedFigure.h"
#include "geo/FigureCells.h"
#include <span>
#include <vector>

class TPolyPixObject;

class TPreparedOutline
{
public:
    // With Cells > 0 the plane about the outline is also cut into Cells x Cells cells for
    // Classify.
    explicit TPreparedOutline(const TPolyPixObject &Outline, int Cells = 0);
    // Whether it was prepared from an outline of the same kind, origin and figures with as many
    // cells: then it answers as one prepared from Outline now.
    bool Matches(const TPolyPixObject &Outline, int Cells) const;
    // Whether a vertex of E's active figure lies inside the outline's figures, in world
    // coordinates (on an edge counts; inside an even number of figures does not); false for an
    // outline that is no polygon.
    bool HoldsVertexOf(const TPolyPixObject &E) const;
    // The same for an element at Position with the (relative) vertices of its active figure.
    bool HoldsVertexOf(const TRealPoint &Position, std::span<const TRealPoint> Vertices) const;
    // For an element whose vertices all lie in Box (world coordinates): Inside when
    // HoldsVertexOf holds for it as soon as its active figure has a vertex, Outside when it
    // does not hold, Unknown when only the test tells (always without cells).
    TFigureCells::TAnswer Classify(const TRealRect &Box) const;

private:
    TRealPoint fOrigin;
    bool fPolygon;
    int fCellsAsked;
    std::vector<TBandedFigure> fFigures;
    TFigureCells fCells;
};
