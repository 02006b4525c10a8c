#pragma once
// The plane about a set of figures cut into a grid of cells, each known to lie inside the
// figures (within an odd number of them), outside them, or near a side; so that a box is
// answered without testing points: every point of it held by TBandedFigure's test taken over
// the figures (held by an odd number), none, or not known. A cell counts as near a side within
// kMargin of one, or in the height band of a side so flat that the side test's rounding could
// turn it; elsewhere the side test gives the plain crossing count.
#include "geo/VLGeometry.h"
#include <cmath>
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
    TAnswer Classify(const TRealPoint &P) const
    {
        if (!fKnown || !std::isfinite(P.X) || !std::isfinite(P.Y))
            return TAnswer::Unknown;
        if (fEmpty)
            return TAnswer::Outside;
        const std::uint8_t v = fCell[size_t(Row(P.Y)) * size_t(fCells) + size_t(Column(P.X))];
        return v == kIn ? TAnswer::Inside : v == kOut ? TAnswer::Outside : TAnswer::Unknown;
    }

private:
    enum : std::uint8_t { kNear = 0, kIn = 1, kOut = 2 };

    int Column(double X) const
    {
        const double t = (X - fX0) * fPerW;
        return !(t >= 0) ? 0 : t >= fCells ? fCells - 1 : int(t);
    }
    int Row(double Y) const
    {
        const double t = (Y - fY0) * fPerH;
        return !(t >= 0) ? 0 : t >= fCells ? fCells - 1 : int(t);
    }

    bool fKnown = false;
    bool fEmpty = false; // no figure holds anything
    int fCells = 0;
    double fX0 = 0, fY0 = 0, fW = 1, fH = 1, fPerW = 1, fPerH = 1;
    // By rows: near a side, inside or outside.
    std::vector<std::uint8_t> fCell;
    // (fCells + 1) x (fCells + 1) sums over the cells below and left of a corner: the inside
    // cells in the low half, the outside ones in the high half.
    std::vector<std::uint32_t> fSums;
};
