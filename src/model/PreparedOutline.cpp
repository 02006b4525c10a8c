#include "model/PreparedOutline.h"
#include "model/PolyPixObject.h"
#include <algorithm>
#include <cstring>

namespace {

std::vector<const TRealPointsArr *> FiguresOf(const TPolyPixObject &Outline)
{
    std::vector<const TRealPointsArr *> out;
    for (int i = 0; i < Outline.FiguresCount(); ++i)
        out.push_back(&Outline.Figure(i).vertexes);
    return out;
}

} // namespace

TPreparedOutline::TPreparedOutline(const TPolyPixObject &Outline, int Cells)
    : fOrigin(Outline.Position()), fPolygon(Outline.GetIsPolygon()), fCellsAsked(Cells)
{
    fFigures.reserve(size_t(Outline.FiguresCount()));
    const auto number = [](const TRealPoint &P) { return P.X == P.X && P.Y == P.Y; };
    fNumbers = number(fOrigin);
    for (int i = 0; fPolygon && i < Outline.FiguresCount(); ++i) {
        fFigures.emplace_back(Outline.Figure(i));
        const TRealPointsArr &v = Outline.Figure(i).vertexes;
        const std::size_t n = v.size(), at = fCopy.size();
        fCopy.resize(at + sizeof n + n * sizeof(TRealPoint));
        std::memcpy(fCopy.data() + at, &n, sizeof n);
        if (n)
            std::memcpy(fCopy.data() + at + sizeof n, v.data(), n * sizeof(TRealPoint));
        fNumbers = fNumbers && std::all_of(v.begin(), v.end(), number);
    }
    if (fPolygon && Cells > 0) {
        fCells = TFigureCells(FiguresOf(Outline), Cells);
        fCoarse = TFigureCells(FiguresOf(Outline), Cells / 2);
    }
    fWhole = fCells.WholeFrame(fOrigin);
    fCoarseWhole = fCoarse.WholeFrame(fOrigin);
}

bool TPreparedOutline::Matches(const TPolyPixObject &Outline, int Cells) const
{
    if (Cells != fCellsAsked || Outline.GetIsPolygon() != fPolygon)
        return false;
    if (!fPolygon)
        return true;
    // Compared byte for byte with the figures as prepared, which match by value too when all
    // are numbers: a coordinate that is no number never matches (the outline is then prepared
    // anew), nor does a zero of the other sign.
    const TRealPoint o = Outline.Position();
    if (!fNumbers || std::memcmp(&o, &fOrigin, sizeof o) != 0 || Outline.FiguresCount() != int(fFigures.size()))
        return false;
    const std::byte *then = fCopy.data();
    for (int i = 0; i < Outline.FiguresCount(); ++i) {
        const TRealPointsArr &now = Outline.Figure(i).vertexes;
        std::size_t n;
        std::memcpy(&n, then, sizeof n);
        if (now.size() != n || (n && std::memcmp(now.data(), then + sizeof n, n * sizeof(TRealPoint)) != 0))
            return false;
        then += sizeof n + n * sizeof(TRealPoint);
    }
    return true;
}

bool TPreparedOutline::HoldsVertexOf(const TPolyPixObject &E) const
{
    return HoldsVertexOf(E.Position(), E.Figure().vertexes);
}

bool TPreparedOutline::HoldsVertexOf(const TRealPoint &Position, std::span<const TRealPoint> Vertices, const std::span<const float> *Quads) const
{
    if (!fPolygon)
        return false;
    const TRealPoint shift{Position.X - fOrigin.X, Position.Y - fOrigin.Y};
    // Most elements are answered by the cells of all their vertices at once.
    switch (Quads && fCells.TakesQuads() ? fCells.ClassifyAnyQuads(shift, *Quads) : fCells.ClassifyAny(shift, Vertices)) {
    case TFigureCells::TAnswer::Inside:
        return true;
    case TFigureCells::TAnswer::Outside:
        return false;
    case TFigureCells::TAnswer::Unknown:
        break;
    }
    const auto held = [this](const TRealPoint &P) {
        bool inside = false;
        for (const TBandedFigure &f : fFigures)
            if (f.HitPoint(P))
                inside = !inside;
        return inside;
    };
    // The vertices the floats found near a side (the others they answered outside).
    if (Quads && fCells.TakesQuads()) {
        bool any = false;
        fCells.ForEachNearInQuads(shift, *Quads, [&](size_t Place) {
            const TRealPoint &v = Vertices[TFigureCells::QuadVertex(Place, Vertices.size())];
            any = any || held({v.X + shift.X, v.Y + shift.Y});
        });
        return any;
    }
    for (const TRealPoint &v : Vertices) {
        const TRealPoint p{v.X + shift.X, v.Y + shift.Y};
        // A vertex in a cell away from the sides is answered by the cell.
        switch (fCells.Classify(p)) {
        case TFigureCells::TAnswer::Inside:
            return true;
        case TFigureCells::TAnswer::Outside:
            continue;
        case TFigureCells::TAnswer::Unknown:
            break;
        }
        if (held(p))
            return true;
    }
    return false;
}

TFigureCells::TAnswer TPreparedOutline::Classify(const TRealRect &Box) const
{
    if (!fPolygon)
        return TFigureCells::TAnswer::Outside;
    // The cells are in the outline's own coordinates, the rounding of the shift far below their
    // margin.
    return fCells.Classify({Box.Left - fOrigin.X, Box.Right - fOrigin.X, Box.Top - fOrigin.Y, Box.Bottom - fOrigin.Y});
}
