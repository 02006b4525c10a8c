#pragma once
// The length label of an edge: a plain text at a world position, shown beside a point element
// while it is dragged (the element's dependent edges own one each).
#include "geo/VLGeometry.h"
#include <QString>

class QWidget;
class TSchemFormBase;
struct TSchemViewParams;

class TVLLabel
{
public:
    // Writes the caption with its top-left corner at the label's screen point: Arial 10, black,
    // on a transparent background; nothing without a canvas.
    void Paint(const TSchemViewParams &_ViewParams) const;
    // Schedules the repaint of the caption's place in the window, so that the label goes; nothing
    // for a window without a view.
    void ClearPlace(TSchemFormBase *Sender) const;
    // The caption's screen rectangle in a view (right and bottom exclusive).
    TRect ScreenRect(const TSchemViewParams &ViewParams, const QWidget *Device) const;

    // World position, rounded.
    int X = 0;
    int Y = 0;
    QString Caption;
};
