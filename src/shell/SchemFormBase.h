#pragma once
// What the main window needs of a schematic window: its drawing area, repainted and given the
// busy cursor by the window services, and its view, saved when the program closes. Schematic
// windows derive from it.
#include "geo/VLGeometry.h"
#include <QWidget>
#include <functional>

class QPainter;
struct TSchemViewParams;

// Draws on a schematic view at once (the painter is set up for the view's pixels).
using TViewPainter = std::function<void(QPainter &Cnv)>;

class TSchemFormBase : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual QWidget *DrawArea() { return this; }
    // The window's view transform (scale and offset), none when it has no view yet.
    virtual const TSchemViewParams *ViewParams() const { return nullptr; }
    // Renders the whole view again and shows it.
    virtual void Repaint() { DrawArea()->update(); }
    // Draws on the picture shown (not on the schematic: the next render of that area replaces
    // it) and shows the area R (right and bottom exclusive); XOR drawing is a composition mode of
    // the painter, so drawing twice removes it. Nothing in a window without a picture.
    virtual void DrawOnView(const TRect &R, const TViewPainter &Draw)
    {
        Q_UNUSED(R);
        Q_UNUSED(Draw);
    }
};
