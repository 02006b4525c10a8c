#pragma once
// The plane about a set of figures cut into a grid of cells, each known to lie inside the
// figures (within an odd number of them), outside them, or near a side; so that a box is
// answered without testing points: every point of it held by TBandedFigure's test taken over
// the figures (held by an odd number), none, or not known. A cell counts as near a side within
// kMargin of one, or in the height band of a side so flat that the side test's rounding could
// turn it; elsewhere the side test gives the plain crossing count.
#include "geo/VLGeometry.h"
#include <cstdint>
#include <vector>

class TFigureCells
{
public:
    enum class TAnswer { Inside, Outside, Unknown };
    static constexpr double kMargin = 0.1;
    static constexpr double kFlat = 0.01;

    // Nothing known.
    TFigureCells() = default;
    // A grid of Cells x Cells (4 to 250) over the figures; a figure of fewer than three
    // vertices holds nothing. A figure with a vertex that is not finite leaves nothing known.
    TFigureCells(const std::vector<const TRealPointsArr *> &Figures, int Cells);

    TAnswer Classify(const TRealRect &Box) const;
    TAnswer Classify(const TRealPoint &P) const;

private:
    int Column(double X) const;
    int Row(double Y) const;

    bool fKnown = false;
    bool fEmpty = false; // no figure holds anything
    int fCells = 0;
    double fX0 = 0, fY0 = 0, fW = 1, fH = 1;
    // By rows: near a side, inside or outside.
    std::vector<std::uint8_t> fCell;
};
