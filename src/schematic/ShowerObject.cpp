/*
 * Blinks corner marks by drawing the same XOR strokes twice: the first pass shows them, the second
 * restores the picture. The constructor draws the first marks and starts a timer; on each tick
 * Paint switches between drawn and erased, and Finish frees the object once the marks are off.
 */
#include "schematic/ShowerObject.h"
#include "schemcore/SchemViewParams.h"
#include "shell/SchemFormBase.h"
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
int gRunning = 0;
qint64 gHalves = 0;

// Round as the view's transform does: halves to even.
int RoundDelphi(double v)
{
    return RoundToInt(v);
}
} // namespace

int TObjPoint::Running()
{
    return gRunning;
}

qint64 TObjPoint::HalvesDone()
{
    return gHalves;
}

TObjPoint::TObjPoint(TSchemFormBase *Window, const TRealRect &World) : QObject(Window), fWindow(Window)
{
    ++gRunning;
    const TSchemViewParams *vp = Window ? Window->ViewParams() : nullptr;
    const double k = vp ? vp->dScale : 1;
    const TRect w = World.AsRect();
    // The box gets a margin of 5 pixels: at scale 2, world 10 to 20 becomes 15 to 45. View offsets
    // are left out here and subtracted in Now, so the marks follow panning.
    R.Top = RoundDelphi(w.Top * k) - 5;
    R.Bottom = RoundDelphi(w.Bottom * k) + 5;
    R.Left = RoundDelphi(w.Left * k) - 5;
    R.Right = RoundDelphi(w.Right * k) + 5;
    fTimer.setTimerType(Qt::PreciseTimer);
    fTimer.setInterval(HalfRoundMs);
    connect(&fTimer, &QTimer::timeout, this, &TObjPoint::Tick);
    // Finish uses deleteLater, so ending here still lets the constructor complete.
    if (!vp) {
        Finish();
        return;
    }
    Paint(Now());
    fTimer.start();
}

TObjPoint::~TObjPoint()
{
    --gRunning;
}

TRect TObjPoint::Now() const
{
    const TSchemViewParams *vp = fWindow ? fWindow->ViewParams() : nullptr;
    const int dx = vp ? vp->DeltaX : 0, dy = vp ? vp->DeltaY : 0;
    return TRect{int(qint64(R.Left) - dx), int(qint64(R.Top) - dy), int(qint64(R.Right) - dx), int(qint64(R.Bottom) - dy)};
}

void TObjPoint::Paint(const TRect &At)
{
    if (!fWindow)
        return;
    const TSchemViewParams *vp = fWindow->ViewParams();
    if (!fShown) {
        fDrawn = At;
        fDrawnDX = vp ? vp->DeltaX : 0;
        fDrawnDY = vp ? vp->DeltaY : 0;
        fWindow->DrawOnView(MarksArea(At), [&](QPainter &c) { PaintLines(c, At); });
        fShown = true;
        return;
    }
    // erasing: the same marks again where they were drawn; when the view moved meanwhile the
    // picture under them was redrawn or moved, so both places are rendered anew instead
    if (vp && vp->DeltaX == fDrawnDX && vp->DeltaY == fDrawnDY) {
        const TRect d = fDrawn;
        fWindow->DrawOnView(MarksArea(d), [&](QPainter &c) { PaintLines(c, d); });
    } else {
        fWindow->InvalidateScreenRect(MarksArea(fDrawn));
        fWindow->InvalidateScreenRect(MarksArea(At));
    }
    fShown = false;
}

void TObjPoint::Tick()
{
    ++fHalves;
    ++gHalves;
    if (!fWindow) {
        Finish();
        return;
    }
    Paint(Now()); // shown marks are erased, erased ones drawn
    // The end is tested only with the marks off; StopShow set while they are visible therefore
    // waits for the tick that erases them.
    if (!fShown && (fHalves >= 2 * Rounds || StopShow))
        Finish();
}

void TObjPoint::Finish()
{
    fTimer.stop();
    if (fWindow)
        fWindow->InvalidateScreenRect(MarksArea(Now()));
    deleteLater();
}

TRect TObjPoint::MarksArea(const TRect &Rc)
{
    return TRect{Rc.Left - 2, Rc.Top - 2, Rc.Right + 3, Rc.Bottom + 3};
}

void TObjPoint::PaintLines(QPainter &Cnv, const TRect &Rc)
{
    Cnv.save();
    // Yellow XOR inverts red and green and keeps blue, so white turns blue and a second pass turns
    // it white again.
    Cnv.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(QColor(255, 255, 0), 4);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    Cnv.setPen(pen);
    Cnv.setBrush(Qt::NoBrush);
    // a fifth of each side, at most 255 pixels
    const int a = std::clamp(int(std::lround((qint64(Rc.Right) - Rc.Left) / 5.0)), 0, 255);
    // A height of 100 gives 20, and 2000 gives 400, cut to 255.
    const int b = std::clamp(int(std::lround((qint64(Rc.Bottom) - Rc.Top) / 5.0)), 0, 255);
    const int L = Rc.Left, T = Rc.Top, Rr = Rc.Right, B = Rc.Bottom;
    // One polyline paints the bend once; two separate lines would overlap there and XOR would
    // cancel the overlap.
    auto corner = [&](QPoint p1, QPoint p2, QPoint p3) {
        const QPoint pts[3] = {p1, p2, p3};
        Cnv.drawPolyline(pts, 3);
    };
    corner({L + 4, T + 4 + b}, {L + 4, T + 4}, {L + 4 + a, T + 4});
    corner({Rr - 4, T + 4 + b}, {Rr - 4, T + 4}, {Rr - 4 - a, T + 4});
    corner({Rr - 4, B - 4 - b}, {Rr - 4, B - 4}, {Rr - 4 - a, B - 4});
    corner({L + 4 + a, B - 4}, {L + 4, B - 4}, {L + 4, B - 4 - b});
    Cnv.restore();
}

void BlinkWorldRect(TSchemFormBase *Window, const TRealRect &World)
{
    // The window is the QObject parent, so it also frees a blink still running when it is
    // destroyed.
    if (Window && Window->ViewParams())
        new TObjPoint(Window, World);
}
