#pragma once
// What the main window and the schematic objects need of a schematic window: its drawing area,
// repainted and given the busy cursor by the window services, its view, saved when the program
// closes, the area an object's change leaves to repaint, and the points of a mouse drag.
// Schematic windows derive from it.
#include "geo/VLGeometry.h"
#include <QList>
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
    // Sets the view's scale denominator (1:Value) and then its offsets (screen = world x dScale
    // - delta), as a bookmark stores them; the caller repaints. Nothing in a window without a view.
    virtual void SetScale(int Value) { Q_UNUSED(Value); }
    virtual void SetDelta(int DeltaX, int DeltaY)
    {
        Q_UNUSED(DeltaX);
        Q_UNUSED(DeltaY);
    }
    // Brings an element (its id and registry type index) to the view's centre and blinks it:
    // the id, 0 for obNil, -1 when it is not loaded (nothing changes then).
    virtual int ShowObject(int Id, int ObjType)
    {
        Q_UNUSED(Id);
        Q_UNUSED(ObjType);
        return -1;
    }
    // Centres the view on a world point; a zoom level above 0 sets the scale 591659008 / 2^level.
    // A jump whose offsets leave the 32-bit range changes nothing.
    virtual void GoToXY(const TRealPoint &P, int ZLevel)
    {
        Q_UNUSED(P);
        Q_UNUSED(ZLevel);
    }
    // The scale denominator at which symbols show at their own size; 0 in a window without a view.
    virtual int BaseScale() const { return 0; }
    // The status bar's panel of the active source: "Активный источник: " + the caption.
    virtual void SetActiveIstokCaption(const QString &Caption) { Q_UNUSED(Caption); }
    // Schedules a repaint of a screen rectangle of the drawing area (right and bottom exclusive).
    virtual void InvalidateScreenRect(const TRect &R);
    // The caret of a free text being typed: a 5 x 5 pixel block with its top-left corner at a
    // drawing-area point, shown over the picture, or removed. Nothing in a window without a view.
    virtual void SetTextCaret(bool Shown, const TPoint &At)
    {
        Q_UNUSED(Shown);
        Q_UNUSED(At);
    }
    // The end of a change's repaint bracket: R joined to the pending area (R alone when none is
    // pending) is repainted and the pending area emptied.
    void FlushUpdateRect(const TRect &R);

    // The pending repaint area of an object's change; all zeros when none.
    TRect UpdateRect;
    // Press position and last mouse position of a drag, in window pixels.
    TPoint StartMovePoint;
    TPoint CurrMovePoint;
};

// The open schematic windows, as the main window lists them; installed when it is created.
struct TSchemWindows
{
    std::function<QList<TSchemFormBase *>()> All;
    // The active schematic window, else the first open one; none when none is open.
    std::function<TSchemFormBase *()> Active;
};
extern TSchemWindows SchemWindows;

// Every open schematic window; none before the main window installed the list.
QList<TSchemFormBase *> OpenSchemForms();
// The active schematic window; none when none is open.
TSchemFormBase *ActiveSchemForm();
