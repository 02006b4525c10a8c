#pragma once
// An outline prepared for the vertex tests of many elements (TPolyPixObject::VertexInside).
#include "geo/BandedFigure.h"
#include "geo/FigureCells.h"
#include <cstddef>
#include <cstdint>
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
    // The same for an element at Position with the (relative) vertices of its active figure;
    // with Quads, also those vertices as TFigureCells::AppendQuads packed them.
    bool HoldsVertexOf(const TRealPoint &Position, std::span<const TRealPoint> Vertices, const std::span<const float> *Quads = nullptr) const;
    // For an element whose vertices all lie in Box (world coordinates): Inside when
    // HoldsVertexOf holds for it as soon as its active figure has a vertex, Outside when it
    // does not hold, Unknown when only the test tells (always without cells).
    TFigureCells::TAnswer Classify(const TRealRect &Box) const;

    // The same for sixteen elements by the boxes of whole numbers (world coordinates) each with
    // the box of its vertices within one half of it: bits of In, Out and Judged as
    // TFigureCells::ClassifyGroup sets them.
    void ClassifyGroup(const std::int32_t *MinX, const std::int32_t *MinY, const std::int32_t *MaxX, const std::int32_t *MaxY,
                       unsigned &In, unsigned &Out, unsigned &Judged) const
    {
        ClassifyGroupOn(fCells, fWhole, MinX, MinY, MaxX, MaxY, In, Out, Judged);
    }
    // For sixteen vertices of elements, each within one half of a point of whole numbers (world
    // coordinates; X[j], Y[j]): bit j of In set for a vertex j of Which that the cells find
    // inside (TFigureCells::ClassifyGroupPoints), and so the outline holds.
    void ClassifyGroupPoints(const std::int32_t *X, const std::int32_t *Y, unsigned Which, unsigned &In) const
    {
        In = 0;
        if (fPolygon)
            fCells.ClassifyGroupPoints(fWhole, X, Y, Which, In);
    }
    // The same on cells half as many a side, for boxes of many elements (an index's nodes)
    // each with the boxes of their vertices within one half of it.
    void ClassifyGroupCoarse(const std::int32_t *MinX, const std::int32_t *MinY, const std::int32_t *MaxX, const std::int32_t *MaxY,
                             unsigned &In, unsigned &Out, unsigned &Judged) const
    {
        ClassifyGroupOn(fCoarse, fCoarseWhole, MinX, MinY, MaxX, MaxY, In, Out, Judged);
    }

private:
    void ClassifyGroupOn(const TFigureCells &Cells, const TFigureCells::TWholeFrame &Frame, const std::int32_t *MinX, const std::int32_t *MinY,
                         const std::int32_t *MaxX, const std::int32_t *MaxY, unsigned &In, unsigned &Out, unsigned &Judged) const
    {
        if (!fPolygon) {
            In = 0;
            Out = Judged = 0xFFFF;
            return;
        }
        Cells.ClassifyGroup(Frame, MinX, MinY, MaxX, MaxY, In, Out, Judged);
    }

    TRealPoint fOrigin;
    bool fPolygon;
    int fCellsAsked;
    std::vector<TBandedFigure> fFigures;
    // The figures as prepared, for Matches: for each its number of vertices, then their bytes.
    std::vector<std::byte> fCopy;
    // Whether every coordinate of the origin and the figures is a number.
    bool fNumbers = true;
    TFigureCells fCells;
    TFigureCells::TWholeFrame fWhole;
    TFigureCells fCoarse;
    TFigureCells::TWholeFrame fCoarseWhole;
};
