#pragma once
// The extent of the loaded schematic: one program-wide integer rectangle that grows to take in
// every point loaded or saved, so that the overview panel can fit the whole schematic. It only
// grows between two clears.
#include "geo/VLGeometry.h"
#include <climits>

struct TSchemBounds
{
    int MaxX = INT_MIN;
    int MaxY = INT_MIN;
    int MinX = INT_MAX;
    int MinY = INT_MAX;
};
extern TSchemBounds SchemBounds;

// The empty state: maxima at the least and minima at the greatest integer.
void ClearSchemBounds();
// Widens the extent by the point, each coordinate rounded (halves to even, clamped to the int
// range); a NaN coordinate widens nothing.
void IncludeInSchemBounds(const TRealPoint &P);
// MaxX - MinX and MaxY - MinY; 0 while the extent is empty on that axis, and at most the largest
// integer.
int GetSchemBoundsWidth();
int GetSchemBoundsHeight();
