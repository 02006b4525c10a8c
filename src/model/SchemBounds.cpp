#include "model/SchemBounds.h"
#include <cmath>

TSchemBounds SchemBounds;

void ClearSchemBounds()
{
    SchemBounds = TSchemBounds();
}

namespace {
void Widen(double V, int &Min, int &Max)
{
    if (std::isnan(V))
        return;
    const int r = RoundToInt(V);
    if (Max < r)
        Max = r;
    if (Min > r)
        Min = r;
}
} // namespace

void IncludeInSchemBounds(const TRealPoint &P)
{
    Widen(P.X, SchemBounds.MinX, SchemBounds.MaxX);
    Widen(P.Y, SchemBounds.MinY, SchemBounds.MaxY);
}
