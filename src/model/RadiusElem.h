#pragma once
// An element that draws supply-radius circles around itself (sources, chambers): the source and
// chamber display fills them, the objects manager paints them after the elements.
#include "geo/VLGeometry.h"
#include "schemcore/SchemTKParams.h"
#include <vector>

struct TSchemViewParams;

// Circles of Value kilometres around a screen point, those whose square meets the view's clip:
// clear brush, solid pen of width 2 in each circle's colour.
void PaintRadiusCircles(const TSchemViewParams &ViewParams, const TRealPoint &Centre, const std::vector<TKamRadius> &Circles);

class TRadiusElem
{
public:
    virtual ~TRadiusElem() = default;
    virtual void ClearRadiuses() = 0;
    // A circle of Value kilometres; values of 0 or less are ignored.
    virtual void AddRadius(double Value, int _Color) = 0;
    // The circles that reach into the view's clip (the view at its own scale).
    virtual void PaintRadius(const TSchemViewParams &ViewParams) = 0;
};
