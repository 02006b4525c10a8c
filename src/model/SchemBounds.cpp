/*
 * Gathers the integer rectangle that the points widen and measures its sides from it.
 */
#include "model/SchemBounds.h"
#include <QtGlobal>
#include <algorithm>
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
    // Two separate tests, since the first point of an empty extent must set both ends.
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

namespace {
int Span(int Min, int Max)
{
    if (Max < Min)
        return 0;
    // Subtracted in 64 bits, as the width from INT_MIN to INT_MAX would overflow an int.
    return int(std::min<qint64>(qint64(Max) - Min, INT_MAX));
}
} // namespace

int GetSchemBoundsWidth()
{
    return Span(SchemBounds.MinX, SchemBounds.MaxX);
}

int GetSchemBoundsHeight()
{
    return Span(SchemBounds.MinY, SchemBounds.MaxY);
}
