#pragma once
// The base of every window that shows a schematic: the view (scale denominator, pixels per
// metre, offsets), its limits, the paint buffer every paint renders into and copies from, the
// drag snapshot, and the scale change that keeps the world point under the cursor in place.
// Rendering and the input handling belong to the derived window.
//
// The paint buffer keeps the last rendered picture. An area of it is rendered again only when
// asked (InvalidateScreenRect, Repaint, a resize); any other paint just copies it. What is drawn
// on the view at once (DrawOnView) goes into the buffer without marking it for rendering.
//
// With RenderOnWorker a paint renders what waits on a worker (TRenderGate) and shows the last
// picture (the scaled one while zooming) until the new one is swapped in; a newer view, a
// resize, drawing on the view or a render on the GUI thread cancels it. The window's first
// picture is rendered in its paint.
#include "schemcore/SchemViewParams.h"
#include "schematic/MoveSchemBitmap.h"
#include "shell/SchemFormBase.h"
#include <QColor>
#include <QImage>
#include <QRegion>
#include <functional>
#include <memory>

class QPainter;
class TRenderJob;

class TVLBaseSchemForm : public TSchemFormBase
{
    Q_OBJECT
public:
    explicit TVLBaseSchemForm(QWidget *AOwner = nullptr);
    ~TVLBaseSchemForm() override;

    bool CanPaint() const { return fCanPaint; }
    void SetCanPaint(bool Value) { fCanPaint = Value; }
    // The scale denominator N of 1:N.
    int Scale() const { return fViewParams.iScale; }
    // Sets the scale keeping the world point under the mouse cursor in place, then repaints
    // unless painting is suspended. Nothing on a window that is not showing, for a value outside
    // MIN_SCALE..MAX_SCALE, or when the new offsets would leave the 32-bit range.
    void SetScale(int Value) override;
    // Sets the offsets (a bookmark's view); the caller repaints.
    void SetDelta(int DeltaX, int DeltaY) override;
    // dScale and fontScale from a scale denominator; nothing here.
    virtual void CalcViewScale(int Scale);
    // Renders the content into _Cnv, clipped to _ClipR turned by _ClipAngle degrees about its
    // centre.
    virtual void DrawContent(const TSchemViewParams &ViewParams, QPainter &_Cnv, const TRect &_ClipR,
                             double _ClipAngle) = 0;
    // Renders the whole view again and shows it.
    void Repaint() override = 0;

    // Saves the visible picture as a BMP file chosen by the user; a file that cannot be written
    // is reported.
    void MakeScreen();

    const TSchemViewParams *ViewParams() const override { return &fViewParams; }
    int BaseScale() const override { return BASE_SCALE; }
    TSchemViewParams &View() { return fViewParams; }

    void DrawOnView(const TRect &R, const TViewPainter &Draw) override;
    // Marks an area (right and bottom exclusive) to be rendered at the next paint and schedules
    // that paint.
    void InvalidateScreenRect(const TRect &R) override;
    // The whole view waits to be rendered.
    void InvalidateAll();
    // The view moved by (DX, DY) pixels: the last picture shows shifted at once (the band it
    // uncovers in Fill) and the whole view waits to be rendered.
    void ScrollPicture(int DX, int DY, const QColor &Fill);
    // A render of this window runs on a worker.
    bool Rendering() const { return bool(fJob); }
    // The buffer shows the current view: nothing waits to be rendered and no render runs.
    bool PictureCurrent() const { return !fJob && fPending.isEmpty(); }
    // Renders whatever waits, on the GUI thread, now (a render in flight is cancelled first).
    void RenderAllNow();

    // Paints render on a worker (set by the program; tests render at once unless they set it).
    static bool RenderOnWorker;
    // Renders swapped in from a worker, and renders on a worker cancelled, so far (for tests).
    int WorkerRenderCount = 0;
    int WorkerRenderCancels = 0;
    // Pictures of a render in progress shown so far (for tests).
    int WorkerFrameParts = 0;

    QImage bufBMP;      // the paint buffer, at the drawing box's client size
    TMoveBitmap moveBMP;
    int MIN_SCALE = 1;
    int MAX_SCALE = 500000000;
    int BASE_SCALE = 1694;
    // The save dialog of MakeScreen: the chosen file name, empty when cancelled.
    std::function<QString()> GetSaveFileName;
    // Renders of the paint handling so far (for tests).
    int RenderCount = 0;

protected:
    // The buffer follows the drawing box's client size; a changed size renders everything. A
    // smaller buffer reuses the pixels of the last one.
    void ResizeBuffer(const QSize &Size);
    // Renders what waits inside Area into the buffer (DrawContent with the area's bounding
    // rectangle, the view's canvas valid meanwhile).
    void RenderPending(const QRect &Area);
    // Copies the buffer's part Area to the screen.
    void CopyBuffer(QPainter &Screen, const QRect &Area) const;
    // The rendering of a paint of Area: on a worker with RenderOnWorker (everything waiting),
    // else, and for the window's first picture, at once.
    void RenderForPaint(const QRect &Area);
    // Cancels this window's render in flight; its area waits again.
    void CancelRender();
    // The content may be rendered off the GUI thread now.
    virtual bool CanRenderOnWorker() const { return true; }

    TSchemViewParams fViewParams;
    QRegion fPending; // buffer areas not showing the current view
    bool fCanPaint = true;

private:
    void StartRender();
    void RenderDone(const std::shared_ptr<TRenderJob> &Job, bool Ok);
    // A picture of the render in progress, shown while it is this window's current render.
    void ShowFramePart(const std::shared_ptr<TRenderJob> &Job, const QImage &Part);
    struct TBufferStore;
    std::shared_ptr<TBufferStore> fStore; // the pixels of bufBMP
    std::shared_ptr<TRenderJob> fJob;
    std::shared_ptr<QImage> fJobImage;
    QRect fJobRect;
    TSchemViewParams fJobView;
};
