/*
 * Places, turns and paints the valve symbol at a pipe end and opens the valve's data card. Paint
 * asks ScreenOutline for the four screen points, drops a symbol with no corner in the clip, then
 * picks colours by paint mode, contour and Step. The turned outline is cached in fPix with its
 * angle in fAng, and both are shared by drawing threads, so ScreenOutline touches them only under
 * fZadTurnLock.
 */
#include "model/elements/PipeZad.h"
#include "model/EdgeObject.h"
#include "model/ObjectsManadger.h"
#include "schemcore/VLColors.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/settings/VLSettings.h"
#include <QPainter>
#include <array>
#include <cmath>
#include <mutex>

namespace {

// The direction of a vertical end: a fixed value, not pi/2.
constexpr double kVerticalAngle = 1.55968567;

// The outlines' turn is kept by the valve and followed when a drawing turns it further: bands
// beside each other draw one valve at once.
std::mutex fZadTurnLock;

double ZadWidth()
{
    return ObjTypes()[obZad].DefWidth;
}
double ZadHeight()
{
    return ObjTypes()[obZad].DefHeight;
}

} // namespace

TPipeZad::TPipeZad(int _Id, int _IdTK) : Id(_Id), IdTK(_IdTK), fPix(4)
{
    ResetOutline();
}

void TPipeZad::ResetOutline()
{
    const double w = ZadWidth(), h = ZadHeight();
    // The order of the points makes the bow-tie: left side, diagonal, right side, diagonal back.
    // Sorting them round the rectangle would draw a plain box.
    fPix = {{0, 0}, {0, h}, {w, 0}, {w, h}};
}

void TPipeZad::SetOutlineAngle(double Angle)
{
    // Starts from the unturned outline, since turning the cached one would add the new angle to
    // the old.
    ResetOutline();
    const double cx = ZadWidth() / 2, cy = ZadHeight() / 2;
    for (TRealPoint &p : fPix)
        p.Rotate(cx, cy, -Angle);
    fAng = Angle;
}

bool TPipeZad::ScreenOutline(const TSchemViewParams &vp, const TPoint &_P1, const TPoint &_P2, TPointsArr &Pts)
{
    const double dx = _P2.X - _P1.X, dy = _P2.Y - _P1.Y;
    const double L = std::hypot(dx, dy);
    if (L == 0)
        return false;
    // The arctangent does not tell a direction from its opposite, which is enough because the
    // bow-tie looks the same after half a turn. The separate vertical case avoids dividing by
    // zero.
    const double alpha = _P2.X == _P1.X ? kVerticalAngle : std::atan(dy / dx);
    std::array<TRealPoint, 4> outline;
    {
        const std::lock_guard<std::mutex> lock(fZadTurnLock);
        // Turns of up to 0.05 radian, about 3 degrees, reuse the cached outline. The points are
        // copied out under the lock so that scaling can run without it.
        if (std::abs(alpha - fAng) > 0.05)
            SetOutlineAngle(alpha);
        if (fPix.size() != outline.size())
            return false;
        std::copy(fPix.begin(), fPix.end(), outline.begin());
    }
    const double d = L > ParamSet.ZadDelta ? ParamSet.ZadDelta * vp.dScale : 0;
    const double t = d / L;
    const double sc = vp.dScale;
    // cx and cy are where the outline's local origin falls, half a symbol back from its centre. At
    // scale 1 with L 100 and ZadDelta 10, t is 0.1 and the centre lies a tenth of the way to _P2.
    const double cx = _P1.X + dx * t - ZadWidth() / 2 * sc;
    const double cy = _P1.Y + dy * t - ZadHeight() / 2 * sc;
    Pts.clear();
    for (const TRealPoint &p : outline)
        Pts.push_back({RoundToInt(cx + p.X * sc), RoundToInt(cy + p.Y * sc)});
    return true;
}

void TPipeZad::Paint(const TSchemViewParams &vp, const TPoint &_P1, const TPoint &_P2, bool _isKontur)
{
    TPointsArr pts;
    if (!vp.Cnv || !ScreenOutline(vp, _P1, _P2, pts))
        return;
    const TRect &c = vp.ClipR;
    const bool inside = std::any_of(pts.begin(), pts.end(),
                                    [&c](const TPoint &p) { return p.X >= c.Left && p.X < c.Right && p.Y >= c.Top && p.Y < c.Bottom; });
    if (!inside)
        return;
    TColor pen, brush;
    if (vp.PaintMode == opmScreenBW || vp.PaintMode == opmPrintBW) {
        pen = GroupColor(cgZad, QStringLiteral("ZadBorderBW"), 0);
        brush = GroupColor(cgZad, QStringLiteral("ZadBgndBw"), 0);
    } else if (_isKontur) {
        pen = GroupColor(cgZad, QStringLiteral("ZadBorder"), 0);
        // The 0.5 that a pipe's loader sets for one shut line falls under ZadOpenClose.
        brush = GroupColor(cgZad, Step == 0 ? QStringLiteral("ZadClose") : Step < 1 ? QStringLiteral("ZadOpenClose") : QStringLiteral("ZadOpen"), 0);
    } else {
        pen = GroupColor(cgEvery, QStringLiteral("EveryOutKontBorder"), 0);
        brush = GroupColor(cgEvery, QStringLiteral("EveryOutKontBgnd"), 0);
    }
    QPainter &cnv = *vp.Cnv;
    cnv.save();
    // Set explicitly so that a composition mode left on the canvas by the caller does not alter
    // the valve's colours; restore brings that mode back.
    cnv.setCompositionMode(QPainter::CompositionMode_SourceOver);
    cnv.setPen(QPen(ColorToQColor(pen), 1));
    cnv.setBrush(ColorToQColor(brush));
    QPolygon poly;
    for (const TPoint &p : pts)
        poly << QPoint(p.X, p.Y);
    cnv.drawPolygon(poly, Qt::OddEvenFill);
    cnv.restore();
}

void TPipeZad::GetPassport(int _Id, int _IdPipe, int _IdTK, int _NetType)
{
    if (_IdTK <= 0 || !EdgeLinks.ShowZadPassport)
        return;
    // An EAbort from the card becomes a message; other exceptions pass on to the caller.
    try {
        EdgeLinks.ShowZadPassport(_Id, _IdPipe, _IdTK, ObjectsManadger ? ObjectsManadger->ActiveObject.Id : 0, _NetType);
    } catch (const EAbort &e) {
        ShowMessage(e.Text());
    }
}
