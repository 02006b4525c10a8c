#pragma once
// The wheel-zoom preview of a schematic view: the first wheel step of a gesture takes a
// snapshot of the paint buffer, every step changes the view's scale and offsets at once and
// shows the snapshot stretched about the cursor, and 250 ms after the last step the owner
// renders for real. A run of steps thus renders the schematic once. With RenderEachStep (the
// owner renders on a worker, a newer step cancelling the older render) every step asks for the
// render at once and the gesture's end asks for nothing more.
#include "geo/VLGeometry.h"
#include <QImage>
#include <QTimer>
#include <functional>

class TSchemFormBase;
struct TSchemViewParams;

using TRepaintFunc = std::function<void()>;

class TScaleBitmap
{
public:
    // _ViewParams: the owner's view, written during a gesture; _RepaintFunc: called once at the
    // end of a gesture; _ScreenCnv: the owner's paint buffer, copied into the snapshot; _Owner:
    // the window whose view the stretched snapshot is drawn on. None of them is owned.
    TScaleBitmap(TSchemViewParams *_ViewParams, TRepaintFunc _RepaintFunc, const QImage *_ScreenCnv,
                 TSchemFormBase *_Owner, int _Min, int _Max);
    TScaleBitmap(const TScaleBitmap &) = delete;
    TScaleBitmap &operator=(const TScaleBitmap &) = delete;

    // One wheel step to the scale denominator _Scale about the drawing-box point _Pos; _W, _H:
    // the drawing box's client size. A scale outside MIN_SCALE..MAX_SCALE, or one whose offsets
    // would leave the 32-bit range, changes nothing (a gesture under way still ends with the
    // render).
    void DoScale(const TPoint &_Pos, int _Scale, int _W, int _H);

    // The gesture's end: InProcess off, the timer stopped, the owner repaints.
    void TimerTimer();
    void StopScale();

    QImage BMP;
    QTimer aTimer;
    bool InProcess = false;
    TSchemViewParams *ViewParams;
    TRepaintFunc RepaintFunc;
    const QImage *ScreenCnv;
    TRealRect CurrRect; // the snapshot part, in snapshot pixels, of the current view
    int BASE_SCALE = 1;
    bool RenderEachStep = false;
    int MIN_SCALE;
    int MAX_SCALE;

private:
    void TakeSnapshot(int W, int H);
    void ZoomTo(const TPoint &P, int N1);
    void DrawScaled();

    TSchemFormBase *fOwner;
};
