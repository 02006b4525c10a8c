#include "model/PreparedOutline.h"
#include "model/PolyPixObject.h"

TPreparedOutline::TPreparedOutline(const TPolyPixObject &Outline) : fOrigin(Outline.Position()), fPolygon(Outline.GetIsPolygon())
{
    fFigures.reserve(size_t(Outline.FiguresCount()));
    for (int i = 0; fPolygon && i < Outline.FiguresCount(); ++i)
        fFigures.emplace_back(Outline.Figure(i));
}

bool TPreparedOutline::HoldsVertexOf(const TPolyPixObject &E) const
{
    if (!fPolygon)
        return false;
    const TRealPoint shift{E.Position().X - fOrigin.X, E.Position().Y - fOrigin.Y};
    for (const TRealPoint &v : E.Figure().vertexes) {
        const TRealPoint p{v.X + shift.X, v.Y + shift.Y};
        bool inside = false;
        for (const TBandedFigure &f : fFigures)
            if (f.HitPoint(p))
                inside = !inside;
        if (inside)
            return true;
    }
    return false;
}
