/*
 * Selects, moves, scales and rotates the elements of a schematic through a frame with markers. The
 * frame rectangle is kept in world units, and CalcDrawData turns it into pixel rectangles that
 * painting, hit testing and dragging share through fDrawData. A button press runs HitTest, which
 * records the element under the pointer. Later moves with the button down go to Drag, which builds
 * a small transform relative to the previous step and hands it to DoTransform. That method changes
 * the frame first and puts it back if the element callback refuses. Releasing the button reads the
 * rectangle from the elements again.
 */
#include "schematic/VLEditFrame.h"
#include "model/SchemObjectLinks.h"
#include "shell/SchemFormBase.h"
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// A Windows-style point-in-rectangle: right and bottom exclusive.
bool PtIn(const TRect &R, const TPoint &P)
{
    // A marker from 97 to 103 is hit at 97 through 102. A rectangle that is empty or has its edges
    // swapped contains no point.
    return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

QRect ToQRect(const TRect &R)
{
    // QRect takes a size, so the exclusive right and bottom edges become a width and a height
    // without adding 1.
    return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
}

bool Finite(const TRealRect &R)
{
    return std::isfinite(R.Left) && std::isfinite(R.Right) && std::isfinite(R.Top) && std::isfinite(R.Bottom);
}

bool IsEast(TSide s) { return s == sdE || s == sdNE || s == sdSE; }
bool IsWest(TSide s) { return s == sdW || s == sdNW || s == sdSW; }
bool IsNorth(TSide s) { return s == sdN || s == sdNE || s == sdNW; }
bool IsSouth(TSide s) { return s == sdS || s == sdSE || s == sdSW; }
// Relies on the enum listing the four edges before the four corners; the loops from sdN to sdW
// depend on the same order.
bool IsCorner(TSide s) { return s >= sdNE; }

TRealPoint CentreOf(const TRect &R)
{
    return {(R.Left + R.Right) / 2.0, (R.Top + R.Bottom) / 2.0};
}

// The hatch as a brush texture: white where set, black (no change under XOR) elsewhere.
const QImage &HatchImage()
{
    // Built once on the first call and kept for the life of the program, since every strip uses
    // the same tile.
    static const QImage img = [] {
        QImage i(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                i.setPixel(x, y, TVLEditFrame::HatchBit(x, y) ? 0xFFFFFFFFu : 0xFF000000u);
        return i;
    }();
    return img;
}

// Checks just the fields the operation uses; an operation other than these three is refused, so
// DoTransform returns before it opens an update bracket.
bool FiniteData(const TTransformData &D)
{
    switch (D.Operation) {
    case opTranslate: return std::isfinite(D.DX) && std::isfinite(D.DY);
    case opScale: return std::isfinite(D.KX) && std::isfinite(D.KY) && std::isfinite(D.Center.X) && std::isfinite(D.Center.Y);
    case opRotate: return std::isfinite(D.Angle) && std::isfinite(D.Center.X) && std::isfinite(D.Center.Y);
    default: return false;
    }
}

} // namespace

bool TVLEditFrame::HatchBit(int x, int y)
{
    // Dots fall on x = 0, 4 in even rows and x = 2, 6 in odd rows. The pattern repeats every 4
    // pixels across and 2 down, so the 8 by 8 tile joins its neighbours without a seam.
    const int ym = y % 4, xm = x % 4;
    return ((ym == 0 || ym == 2) && xm == 0) || ((ym == 1 || ym == 3) && xm == 2);
}

TVLEditFrame::TVLEditFrame(const TSchemViewParams &ViewParams, TTransformOp Mode, TEditFrameCallbacks Callbacks)
    : TEditFrame(ViewParams, Mode, std::move(Callbacks))
{
    fOptions = FrameOpt(sfoBorderLine) | FrameOpt(sfoResizeMarkers);
    if (fMode == opRotate)
        fOptions |= FrameOpt(sfoCenterMarker);
    // The rectangle must be read before the pivot is set, because the pivot starts at its centre.
    // Later calls of Adjust leave the pivot where it is.
    Adjust();
    if (fMode == opRotate)
        fOporPoint = fFrameRect.Center();
}

// The view for mouse work: the one ViewSource names at this moment, or the stored copy when there
// is no source or it returns null. The result may change between calls, so each handler fetches it
// anew.
const TSchemViewParams &TVLEditFrame::View() const
{
    if (ViewSource)
        if (const TSchemViewParams *v = ViewSource())
            return *v;
    return fViewParams;
}

void TVLEditFrame::Adjust()
{
    if (fCallbacks.OnGetElemRect)
        fFrameRect = fCallbacks.OnGetElemRect();
}

// ---------------------------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------------------------

TSelectionFrameDrawData TVLEditFrame::CalcDrawData(const TSchemViewParams &V) const
{
    TSelectionFrameDrawData d;
    const double sc = V.dScale;
    // World to pixels is world * scale - delta, the inverse of what the drags do. The unrounded
    // BodyRect is kept beside the integer FrameRect so that resize factors are not distorted by
    // rounding.
    d.BodyRect = {fFrameRect.Left * sc - V.DeltaX, fFrameRect.Right * sc - V.DeltaX, fFrameRect.Top * sc - V.DeltaY,
                  fFrameRect.Bottom * sc - V.DeltaY};
    if (!Finite(d.BodyRect)) {
        // A view without a scale: nothing of the frame can be hit or used.
        d.BodyRect = {};
        d.DeniedMarkers = 0xFF;
        d.Usable = false;
        return d;
    }
    d.FrameRect = d.BodyRect.AsRect();
    // A frame without width cannot be scaled horizontally, as the factor would divide by zero, so
    // only the N and S markers stay allowed. Without height only E and W stay, and with neither
    // all eight are denied.
    if (d.BodyRect.Right == d.BodyRect.Left)
        d.DeniedMarkers |= SideBit(sdE) | SideBit(sdW) | SideBit(sdNE) | SideBit(sdNW) | SideBit(sdSE) | SideBit(sdSW);
    if (d.BodyRect.Bottom == d.BodyRect.Top)
        d.DeniedMarkers |= SideBit(sdN) | SideBit(sdS) | SideBit(sdNE) | SideBit(sdNW) | SideBit(sdSE) | SideBit(sdSW);

    const int h = d.FrameRect.Left, l = d.FrameRect.Right, o = d.FrameRect.Top, t = d.FrameRect.Bottom;
    // Each marker is 6 pixels wide: a of them lie outside the frame edge and c inside. Centred
    // markers on a frame from 100 to 200 give p = 97, w = 103, l2 = 197 and q = 203, so the west
    // marker covers 97 to 103 and the middle one 147 to 153.
    const int a = fMarkerLocation == rmlOutside ? 6 : fMarkerLocation == rmlCentered ? 3 : 0;
    const int c = 6 - a;
    // While a drag has pulled one edge past the opposite one, left is greater than right. The
    // signs turn the offsets round so that a still points away from the frame and c into it.
    const int m = h <= l ? 1 : -1, u = o <= t ? 1 : -1;
    const int p = h - a * m, q = l + a * m, r = o - a * u, s = t + a * u;
    const int w = h + c * m, l2 = l - c * m, B = o + c * u, b2 = t - c * u;
    auto mid = [](int x, int y) { return (x + y) / 2; };

    d.ResizeMarkers[sdNW] = {p, r, w, B};
    d.ResizeMarkers[sdNE] = {l2, r, q, B};
    d.ResizeMarkers[sdSW] = {p, b2, w, s};
    d.ResizeMarkers[sdSE] = {l2, b2, q, s};
    d.ResizeMarkers[sdN] = {mid(l2, p), r, mid(w, q), B};
    d.ResizeMarkers[sdS] = {mid(l2, p), b2, mid(w, q), s};
    d.ResizeMarkers[sdE] = {l2, mid(b2, r), q, mid(B, s)};
    d.ResizeMarkers[sdW] = {p, mid(b2, r), w, mid(B, s)};
    d.CenterMarker = {mid(l2, p), mid(b2, r), mid(w, q), mid(B, s)};

    d.WideBounds[sdN] = {w, r, l2, B};
    d.WideBounds[sdS] = {w, b2, l2, s};
    d.WideBounds[sdE] = {l2, B, q, b2};
    d.WideBounds[sdW] = {p, B, w, b2};
    // The dotted line is drawn on the Right column and the Bottom row themselves. With outside
    // markers these two strips would begin on that line and invert it, so they start one pixel
    // later; the N and W strips end before their line.
    if (Has(sfoBorderLine)) {
        d.WideBounds[sdS].Top += 1;
        d.WideBounds[sdE].Left += 1;
    }

    // MoveElements is a bit mask over the hit elements that drag the whole frame. Drag and the
    // cursor choice both test it, so a new movable element needs its bit here.
    if (!Has(sfoHollowBody))
        d.MoveElements |= 1u << heBody;
    if (Has(sfoHitSelObject))
        d.MoveElements |= 1u << heSelObject;
    if (Has(sfoCenterMarker))
        d.MoveElements |= 1u << heCenterMarker;
    if (Has(sfoWideBorder))
        d.MoveElements |= 1u << heWideBorder;
    return d;
}

// ---------------------------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------------------------

void TVLEditFrame::Draw(const TSchemViewParams &ViewParams)
{
    // Without a live source the last screen paint supplies the view for hit tests. Other paint
    // modes are kept out, as their scale and offset would not match the mouse coordinates.
    if (!ViewSource && ViewParams.PaintMode == opmScreen)
        fViewParams.Assign(ViewParams);
    fDrawData = CalcDrawData(ViewParams);
    if (!ViewParams.Cnv || !fDrawData.Usable)
        return;
    QPainter &cnv = *ViewParams.Cnv;
    cnv.save();
    cnv.setRenderHint(QPainter::Antialiasing, false);
    PaintFrame(cnv);
    PaintMarkers(cnv, ViewParams);
    cnv.restore();
}

void TVLEditFrame::PaintFrame(QPainter &Cnv) const
{
    Cnv.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (Has(sfoBorderLine)) {
        Cnv.setBrush(Qt::NoBrush);
        Cnv.setPen(QPen(Qt::black, 1, Qt::DotLine));
        Cnv.drawRect(ToQRect(fDrawData.FrameRect));
    }
    if (Has(sfoWideBorder)) {
        // The hatch inverts the pixels under its white dots.
        Cnv.save();
        Cnv.setPen(Qt::NoPen);
        // The pattern is anchored to the painter's origin and not to each strip, so the dots line
        // up across all four strips.
        Cnv.setBrushOrigin(0, 0);
        Cnv.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        for (const TRect &r : fDrawData.WideBounds)
            if (r.Right > r.Left && r.Bottom > r.Top)
                Cnv.fillRect(ToQRect(r), QBrush(HatchImage()));
        Cnv.restore();
    }
}

void TVLEditFrame::PaintMarkers(QPainter &Cnv, const TSchemViewParams &View) const
{
    Cnv.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (Has(sfoResizeMarkers))
        for (const TRect &r : fDrawData.ResizeMarkers)
            Cnv.fillRect(ToQRect(r), Qt::black);
    if (Has(sfoCenterMarker))
        Cnv.fillRect(ToQRect(fDrawData.CenterMarker), Qt::black);
    if (fMode == opRotate) {
        const TRealPoint c = View.LocalToScreen(fOporPoint);
        int x = 0, y = 0;
        // A pivot far outside the view may not fit an integer pixel position; the dot is then left
        // out.
        if (TryRoundToInt(c.X, x) && TryRoundToInt(c.Y, y)) {
            Cnv.setPen(QPen(QColor(255, 0, 0), 1));
            Cnv.setBrush(QColor(255, 0, 0));
            Cnv.drawEllipse(QRect(x - 3, y - 3, 6, 6));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Hit test and mouse
// ---------------------------------------------------------------------------------------------

bool TVLEditFrame::HitTest(const TPoint &P)
{
    // Tests in order of priority: resize markers, centre marker, selected object, body, wide
    // border. The markers come first because they can overlap the body. Apart from the result, it
    // leaves fHitElement and the resize anchor for the drag that may follow.
    const TSchemViewParams &V = View();
    fDrawData = CalcDrawData(V);
    fHitElement = heNone;
    const TSelectionFrameDrawData &d = fDrawData;
    if (!d.Usable)
        return false;
    for (int i = sdN; i <= sdSW; ++i) {
        const TSide s = TSide(i);
        if (!PtIn(d.ResizeMarkers[size_t(s)], P))
            continue;
        // A denied marker counts as a hit but names no element: the press is taken by the frame,
        // yet no resize begins.
        if (d.DeniedMarkers & SideBit(s))
            return true;
        fHitElement = heResizeMarker;
        fHitResizeMarker = s;
        // The opposite edge, in world units, is the fixed point of the scaling, and the
        // displacement is the pixel distance from the pointer to the grabbed edge. On an edge
        // marker the other axis keeps 0 for both, which does no harm because its factor stays 1.
        fHitOppositePt = {};
        fHitDisplacement = {};
        if (IsEast(s)) {
            fHitOppositePt.X = fFrameRect.Left;
            fHitDisplacement.X = P.X - d.BodyRect.Right;
        } else if (IsWest(s)) {
            fHitOppositePt.X = fFrameRect.Right;
            fHitDisplacement.X = P.X - d.BodyRect.Left;
        }
        if (IsNorth(s)) {
            fHitOppositePt.Y = fFrameRect.Bottom;
            fHitDisplacement.Y = P.Y - d.BodyRect.Top;
        } else if (IsSouth(s)) {
            fHitOppositePt.Y = fFrameRect.Top;
            fHitDisplacement.Y = P.Y - d.BodyRect.Bottom;
        }
        break;
    }
    if (fHitElement == heNone && Has(sfoCenterMarker) && PtIn(d.CenterMarker, P))
        fHitElement = heCenterMarker;
    // The object itself is asked only when the body is hollow; otherwise the body test below
    // covers the whole rectangle. Adding the delta gives scaled world pixels, independent of
    // scrolling.
    if (fHitElement == heNone && Has(sfoHollowBody) && Has(sfoHitSelObject) && fCallbacks.OnHitTestElem
        && fCallbacks.OnHitTestElem(P.X + V.DeltaX, P.Y + V.DeltaY, V.dScale))
        fHitElement = heSelObject;
    if (fHitElement == heNone && d.BodyRect.HitPoint(P))
        fHitElement = heBody;
    if (fHitElement == heNone && Has(sfoWideBorder))
        for (int i = sdN; i <= sdW; ++i)
            if (PtIn(d.WideBounds[size_t(i)], P)) {
                fHitElement = heWideBorder;
                fHitWideBoundRect = TSide(i);
                break;
            }
    // A hollow body lets the press through to whatever lies beneath, although fHitElement keeps
    // heBody. Its bit is missing from MoveElements, so a drag from there does not move the frame.
    if (fHitElement == heBody)
        return !Has(sfoHollowBody);
    return fHitElement != heNone;
}

void TVLEditFrame::SetPivot(const TRealPoint &P)
{
    const TRealPoint old = fOporPoint;
    fOporPoint = P;
    RepaintFrame(old);
}

void TVLEditFrame::DoLButtonDown(TMessage &Message)
{
    const TPoint P{Message.X(), Message.Y()};
    fPrevPt = P;
    fHandled = false;
    const TSchemViewParams &V = View();
    // The whole button state is compared, so Ctrl together with Shift does not count as Ctrl.
    const bool ctrl = Message.WParam == (MK_LBUTTON | MK_CONTROL);
    if (HitTest(P)) {
        fHandled = true;
        if (fMode != opRotate)
            return;
        // In rotate mode a press places the pivot instead of starting a resize: on the centre of
        // the marker hit, or with Ctrl on the pointer itself, inside or outside the frame.
        if (fHitElement == heCenterMarker)
            SetPivot(V.ScreenToLocal(CentreOf(fDrawData.CenterMarker)));
        else if (fHitElement == heResizeMarker)
            SetPivot(V.ScreenToLocal(CentreOf(fDrawData.ResizeMarkers[size_t(fHitResizeMarker)])));
        else if (ctrl)
            SetPivot(V.ScreenToLocal(P));
        return;
    }
    if (fMode == opRotate && ctrl)
        SetPivot(V.ScreenToLocal(P));
}

void TVLEditFrame::DoLButtonUp(TMessage &)
{
    fHitElement = heNone;
    Adjust();
    fDrawData = CalcDrawData(View());
}

void TVLEditFrame::DoMouseMove(TSchemFormBase *Sender, TMessage &Message)
{
    const TPoint P{Message.X(), Message.Y()};
    const unsigned flags = Message.WParam;
    // No hit test runs during a drag, so the element pressed stays in charge even when the pointer
    // leaves it. Any other button state is treated as hovering and tests afresh.
    if (flags == MK_LBUTTON || flags == (MK_LBUTTON | MK_SHIFT) || flags == (MK_LBUTTON | MK_CONTROL)) {
        Drag(P, flags == (MK_LBUTTON | MK_CONTROL), flags == (MK_LBUTTON | MK_SHIFT));
        fPrevPt = P;
        return;
    }
    QWidget *area = Sender ? Sender->DrawArea() : nullptr;
    const bool hit = HitTest(P);
    if (!area)
        return;
    if (!hit) {
        area->setCursor(Qt::ArrowCursor);
        return;
    }
    if (fMode == opRotate) {
        if (fHitElement == heCenterMarker || fHitElement == heResizeMarker)
            area->setCursor(Qt::PointingHandCursor);
        return;
    }
    if (fDrawData.MoveElements & (1u << fHitElement)) {
        area->setCursor(Qt::SizeAllCursor);
    } else if (fHitElement == heResizeMarker) {
        switch (fHitResizeMarker) {
        case sdN:
        case sdS: area->setCursor(Qt::SizeVerCursor); break;
        case sdE:
        case sdW: area->setCursor(Qt::SizeHorCursor); break;
        case sdNE:
        case sdSW: area->setCursor(Qt::SizeBDiagCursor); break;
        case sdNW:
        case sdSE: area->setCursor(Qt::SizeFDiagCursor); break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Drags and transforms
// ---------------------------------------------------------------------------------------------

void TVLEditFrame::Drag(const TPoint &P, bool Ctrl, bool Shift)
{
    const TSchemViewParams &V = View();
    fDrawData = CalcDrawData(V);
    TTransformData data;
    if (fMode == opRotate) {
        // Rotation starts only from a press that hit no element. The vertical pointer step since
        // the last move feeds the angle, and the transform turns about the pivot.
        if (fHitElement != heNone)
            return;
        data.InitRotate(P.Y - fPrevPt.Y, fOporPoint.X, fOporPoint.Y);
        DoTransform(data);
        return;
    }
    if (fDrawData.MoveElements & (1u << fHitElement)) {
        TPoint at = P, ref = fPrevPt;
        // With a grid the frame's top left corner goes to the aligned point, so the step is
        // measured from that corner and not from the previous pointer. A corner at (97, 50) and an
        // aligned point of (110, 60) give a step of (13, 10).
        if (GridAlign(at)) {
            const TRealPoint lt = V.LocalToScreen(fFrameRect.Left, fFrameRect.Top);
            ref = {RoundToInt(lt.X), RoundToInt(lt.Y)};
        }
        double dX = at.X - ref.X, dY = at.Y - ref.Y;
        // Shift keeps the move horizontal and Ctrl keeps it vertical.
        if (Shift)
            dY = 0;
        if (Ctrl)
            dX = 0;
        data.InitTranslate(dX, dY);
        DoTransform(data);
    } else if (fHitElement == heResizeMarker) {
        ResizeDrag(P, V);
    }
}

bool TVLEditFrame::GridAlign(TPoint &P) const
{
    if (!fCallbacks.OnGridAlign)
        return false;
    int x = P.X, y = P.Y;
    if (!fCallbacks.OnGridAlign(x, y))
        return false;
    P = {x, y};
    return true;
}

// Gives the factor from the current size to the wanted one, so the steps multiply up over a drag.
// At scale 1 without offset, a frame from 100 to 200 grabbed on the east at 202 has displacement
// 2; moving to 252 gives (252 - 100 - 2) / 100 = 1.5 and a right edge of 250. Past the opposite
// edge the factor turns negative and mirrors the frame.
void TVLEditFrame::ResizeDrag(TPoint P, const TSchemViewParams &V)
{
    GridAlign(P);
    const TSide s = fHitResizeMarker;
    const TRealRect &b = fDrawData.BodyRect;
    double KX = 1, KY = 1;
    if (s != sdN && s != sdS) {
        const double width = b.Right - b.Left;
        if (width == 0)
            return;
        const double e = IsEast(s) ? 1 : -1;
        KX = (P.X - (fHitOppositePt.X * V.dScale - V.DeltaX) - fHitDisplacement.X) * e / width;
    }
    if (s != sdE && s != sdW) {
        const double height = b.Bottom - b.Top;
        if (height == 0)
            return;
        const double e = IsSouth(s) ? 1 : -1;
        KY = (P.Y - (fHitOppositePt.Y * V.dScale - V.DeltaY) - fHitDisplacement.Y) * e / height;
    }
    // A factor of 0 would flatten the frame for good, since no later factor could restore its
    // size.
    if (!std::isfinite(KX) || !std::isfinite(KY) || KX == 0 || KY == 0)
        return;
    if (Has(sfoProportional) && IsCorner(s)) {
        // The smaller change of size wins and each axis keeps its own sign: 1.5 and -1.2 become
        // 1.2 and -1.2.
        const double k = std::min(std::fabs(KX), std::fabs(KY));
        KX = std::copysign(k, KX);
        KY = std::copysign(k, KY);
    }
    TTransformData data;
    data.InitScale(fHitOppositePt.X, fHitOppositePt.Y, KX, KY);
    DoTransform(data);
}

bool TVLEditFrame::DoTransform(const TTransformData &Data)
{
    if (!FiniteData(Data))
        return false;
    const TSchemViewParams &V = View();
    // Every path from here on must reach OnEndUpdate, also when the step is refused, so that the
    // bracket is closed.
    if (fCallbacks.OnBeginUpdate)
        fCallbacks.OnBeginUpdate(true);
    const TRealRect saved = fFrameRect;
    bool passes = true;
    if (Data.Operation == opTranslate) {
        // Translations arrive in pixels and the frame is in world units, hence the division; a
        // scale of 0 gives a result that is not finite, and the step is refused.
        fFrameRect.Offset(Data.DX / V.dScale, Data.DY / V.dScale);
        passes = Finite(fFrameRect);
    } else if (Data.Operation == opScale) {
        const double cx = Data.Center.X, cy = Data.Center.Y;
        fFrameRect.Left = cx + (fFrameRect.Left - cx) * Data.KX;
        fFrameRect.Right = cx + (fFrameRect.Right - cx) * Data.KX;
        fFrameRect.Top = cy + (fFrameRect.Top - cy) * Data.KY;
        fFrameRect.Bottom = cy + (fFrameRect.Bottom - cy) * Data.KY;
        const TRealRect px{fFrameRect.Left * V.dScale - V.DeltaX, fFrameRect.Right * V.dScale - V.DeltaX,
                           fFrameRect.Top * V.dScale - V.DeltaY, fFrameRect.Bottom * V.dScale - V.DeltaY};
        if (!Finite(px)) {
            passes = false;
        } else {
            const double w = std::ceil(px.Right) - std::floor(px.Left);
            const double h = std::ceil(px.Bottom) - std::floor(px.Top);
            // Refuses a step that leaves no pixel extent on an axis being scaled. An axis with
            // factor 1 is exempt, so a flat horizontal line can still be stretched in width.
            passes = !((w == 0 && Data.KX != 1) || (h == 0 && Data.KY != 1));
        }
    }
    const bool applied = passes && fCallbacks.OnElemTransform && fCallbacks.OnElemTransform(V, Data);
    if (!applied)
        fFrameRect = saved;
    if (fCallbacks.OnEndUpdate)
        fCallbacks.OnEndUpdate(true);
    return applied;
}

void TVLEditFrame::RepaintFrame(const TRealPoint &OldPivot)
{
    if (fCallbacks.OnBeginUpdate)
        fCallbacks.OnBeginUpdate(false);
    if (fCallbacks.OnEndUpdate)
        fCallbacks.OnEndUpdate(false);
    // The pivot may lie well outside the frame, so its old and new places are invalidated
    // separately in each open window, with one pixel of margin around the radius of 3.
    for (TSchemFormBase *w : OpenSchemForms()) {
        const TSchemViewParams *v = w->ViewParams();
        if (!v)
            continue;
        for (const TRealPoint &p : {OldPivot, fOporPoint}) {
            const TRealPoint s = v->LocalToScreen(p);
            int x = 0, y = 0;
            if (TryRoundToInt(s.X, x) && TryRoundToInt(s.Y, y))
                w->InvalidateScreenRect({x - 4, y - 4, x + 5, y + 5});
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Installation
// ---------------------------------------------------------------------------------------------

void InstallEditFrame()
{
    EditFrameFactory = [](const TSchemViewParams &ViewParams, TTransformOp Mode, TEditFrameCallbacks Callbacks) {
        auto f = std::make_unique<TVLEditFrame>(ViewParams, Mode, std::move(Callbacks));
        // The address tells whether the view belongs to an open schematic window. Such a frame
        // follows whichever window is active at each call; a frame over any other view keeps its
        // own copy.
        bool onSchem = false;
        for (TSchemFormBase *w : OpenSchemForms())
            onSchem = onSchem || w->ViewParams() == &ViewParams;
        if (onSchem)
            f->ViewSource = []() -> const TSchemViewParams * {
                TSchemFormBase *w = ActiveSchemForm();
                return w ? w->ViewParams() : nullptr;
            };
        return std::unique_ptr<TEditFrame>(std::move(f));
    };
    // Both links look at EditFrame when called, so they can be installed before a frame exists.
    SchemObjectLinks.EditFrameExists = [] { return EditFrame != nullptr; };
    SchemObjectLinks.DrawEditFrame = [](const TSchemViewParams &ViewParams) {
        if (EditFrame)
            EditFrame->Draw(ViewParams);
    };
}
