/*
 * Draws a straight line on a report template and lets the mouse move it by either end or as a
 * whole. A left press records the part under the pointer in gGrabbed and the point in gLast; moves
 * with the button held go to Drag, and the release resets gGrabbed. Both variables are shared by
 * all lines and mean something only between press and release. Key-ups go to the base class.
 */
#include "print/report/VLReportLineObject.h"
#include "schemcore/SchemViewParams.h"
#include "print/PrintMessages.h"
#include "print/report/VLReportShablon.h"
#include "schemcore/EditFrame.h"
#include <QPainter>
#include <cmath>

namespace {
constexpr double cEndGrab = 3;
// The drag state of the designer: the grabbed part and the last pointer point.
int gGrabbed = -1;
// In absolute design coordinates, while Rect is relative to the band; Drag subtracts the band's
// origin before comparing the two.
TRealPoint gLast;
} // namespace

int TReportLineObject::GrabbedPart()
{
    return gGrabbed;
}

TReportLineObject::TReportLineObject(TReportShablon *_ReportShablon, TReportBand *_band)
    : TReportBandObject(_ReportShablon, _band, rbotLine)
{
}

// Each axis is tested apart, so the reach is a square. The start is tested first and wins on a
// line so short that both ends are in reach.
int TReportLineObject::EndPointAt(const TRealPoint &_P) const
{
    const TRealRect r = GetRect();
    auto near = [&_P](double x, double y) { return std::fabs(_P.X - x) <= cEndGrab && std::fabs(_P.Y - y) <= cEndGrab; };
    if (near(r.Left, r.Top))
        return 0;
    if (near(r.Right, r.Bottom))
        return 1;
    return -1;
}

void TReportLineObject::Draw(const TSchemViewParams &_ViewParams, bool)
{
    QPainter *cnv = _ViewParams.Cnv;
    if (!cnv)
        return;
    const TRealRect r = GetRect();
    const TPoint a = _ViewParams.LocalToScreen(r.Left, r.Top).AsPoint();
    const TPoint b = _ViewParams.LocalToScreen(r.Right, r.Bottom).AsPoint();
    cnv->save();
    cnv->setBrush(Qt::NoBrush);
    cnv->setPen(FramePen(FrameColor(), FrameLineType(), RoundToInt(FrameWidth() * _ViewParams.dScale)));
    cnv->drawLine(a.X, a.Y, b.X, b.Y);
    if (rs && rs->ActiveObject() == this) {
        // The end marks keep their 6 screen pixels at any scale.
        for (const TPoint &p : {a, b})
            cnv->fillRect(QRect(p.X - 3, p.Y - 3, 6, 6), Qt::black);
    }
    cnv->restore();
}

TReportObject *TReportLineObject::GetHitObject(const TRealPoint &_P, bool)
{
    const TRealRect r = GetRect();
    // A frame width of 4 gives a reach of 3 design pixels.
    return DistanceToSegment({r.Left, r.Top}, {r.Right, r.Bottom}, _P) <= FrameWidth() / 2 + 1 ? this : nullptr;
}

std::unique_ptr<TEditFrame> TReportLineObject::SetInEdit()
{
    // With no frame to handle the mouse, EventsHandler and Drag do the editing themselves.
    return nullptr;
}

void TReportLineObject::EventsHandler(TMessage &_Message)
{
    const TSchemViewParams *view = rs ? &rs->ViewParams() : nullptr;
    switch (_Message.Msg) {
    case WM_KEYUP:
        TReportBandObject::EventsHandler(_Message);
        return;
    case WM_LBUTTONDOWN:
        if (view) {
            const TRealPoint p = view->ScreenToLocal(double(_Message.X()), double(_Message.Y()));
            gGrabbed = EndPointAt(p);
            gLast = p;
        }
        return;
    case WM_LBUTTONUP:
        gGrabbed = -1;
        return;
    case WM_MOUSEMOVE:
        if (!view)
            return;
        // A drag needs exactly MK_LBUTTON; with any other state the move only sets the cursor. The
        // view test above also guarantees that rs is set here and in Drag.
        if (MouseKeys(_Message) != MK_LBUTTON) {
            if (rs->owner) {
                const TRealPoint p = view->ScreenToLocal(double(_Message.X()), double(_Message.Y()));
                rs->owner->SetDrawCursor(EndPointAt(p) >= 0 ? Qt::CrossCursor : Qt::ArrowCursor);
            }
            return;
        }
        Drag(_Message);
        return;
    default:
        return;
    }
}

void TReportLineObject::Drag(const TMessage &_Message)
{
    const TSchemViewParams &view = rs->ViewParams();
    int x = _Message.X(), y = _Message.Y();
    const double bl = band ? band->Rect.Left : 0, bt = band ? band->Rect.Top : 0;
    TRealPoint last;
    // AlignToGrid may change x and y, so it runs before they are converted. On a snap, measuring
    // from the start point puts that point on the grid: start 10 and snapped 20 shift the line by
    // 10. Otherwise the line moves by the pointer's own step.
    if (rs->AlignToGrid(x, y))
        last = StartPoint();
    else
        last = gLast._Offset(-bl, -bt);
    const TRealPoint p = view.ScreenToLocal(double(x), double(y));
    const TRealPoint rel = p._Offset(-bl, -bt);
    switch (gGrabbed) {
    case 0:
        Rect.Left = rel.X;
        Rect.Top = rel.Y;
        break;
    case 1:
        Rect.Right = rel.X;
        Rect.Bottom = rel.Y;
        break;
    default:
        Offset(rel.X - last.X, rel.Y - last.Y);
        break;
    }
    // Absolute differences, since a line may run backwards: from 50 to 20 its width is 30.
    fWidth = std::fabs(Rect.Right - Rect.Left);
    fHeight = std::fabs(Rect.Bottom - Rect.Top);
    gLast = p;
    rs->Repaint();
}
