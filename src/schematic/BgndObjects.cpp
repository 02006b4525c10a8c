/*
 * Draws background shapes and texts under the schematic and finds which one a mouse press falls
 * on. Each object keeps its vertices as offsets from its own origin; they become world points in
 * GetRVertex and window pixels through the view parameters, and both painting and hit testing work
 * on those pixels. A cheap test of the screen bounds comes before the exact geometry in both. The
 * objects live in two global sets of lists, one for the windows and one for printing.
 * InstallBgndObjects connects the window lists to the schematic, which reaches them through hooks.
 */
#include "schematic/BgndObjects.h"
#include "schemcore/SchemMessage.h"
#include "model/SchemObjectLinks.h"
#include "schemcore/SchemViewParams.h"
#include "platform/ColorPick.h"
#include "schematic/SchemHooks.h"
#include "schemcore/VLSchemState.h"
#include "shell/SchemFormBase.h"
#include "shell/settings/VLSettings.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

// Each list owns its objects through unique_ptr, so clearing a list destroys them; a raw pointer
// kept elsewhere would then dangle.
std::array<TBgndList, BgndListCount> BgndObjs;
std::array<TBgndList, BgndListCount> BgndOperObjs;

TBgndObj::~TBgndObj() = default;

// Replaces all former vertices. The points are taken as offsets as they stand, without subtracting
// the origin: with the origin at (100, 50) a point (10, -5) lands at world (110, 45), and moving
// the origin later moves the whole shape.
void TBgndObj::LoadArray(const std::vector<TPoint> &Coord)
{
    fPix.clear();
    fPix.reserve(Coord.size());
    for (const TPoint &p : Coord)
        fPix.push_back({double(p.X), double(p.Y)});
}

TRealPoint TBgndObj::GetRVertex(int I) const
{
    // An index out of range gives the origin instead of failing.
    if (I < 0 || I >= PixCount())
        return fXYPoint;
    return {fXYPoint.X + fPix[size_t(I)].X, fXYPoint.Y + fPix[size_t(I)].Y};
}

// The reverse of GetRVertex: takes a world point and stores its offset. An index out of range is
// ignored, so this cannot add a vertex.
void TBgndObj::UpdateVertex(int Ind, const TRealPoint &NewP)
{
    if (Ind >= 0 && Ind < PixCount())
        fPix[size_t(Ind)] = {NewP.X - fXYPoint.X, NewP.Y - fXYPoint.Y};
}

TRealRect TBgndObj::Bounds() const
{
    // The rectangle is filled in the order left, right, top, bottom. It starts at the origin, so
    // the origin always belongs to the bounds, even when no vertex lies there: origin x 100 with
    // offsets 10 and 30 gives 100 to 130.
    TRealRect r{fXYPoint.X, fXYPoint.X, fXYPoint.Y, fXYPoint.Y};
    for (int i = 0; i < PixCount(); ++i) {
        const TRealPoint p = GetRVertex(i);
        r.Left = std::min(r.Left, p.X);
        r.Right = std::max(r.Right, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Bottom = std::max(r.Bottom, p.Y);
    }
    // A level line at y 50 gets 49 to 51, so that it still has a height. Polygons are left as they
    // are.
    if (!fIsPolygon) {
        if (r.Right == r.Left) {
            r.Left -= 1;
            r.Right += 1;
        }
        if (r.Bottom == r.Top) {
            r.Top -= 1;
            r.Bottom += 1;
        }
    }
    return r;
}

TRect TBgndObj::ScreenBounds(const TSchemViewParams &VP) const
{
    const TRealRect b = Bounds();
    // Half the scaled line width is added on each side, because the stroke reaches beyond its
    // vertices; at least 1 pixel. Scale 2 with width 6 gives 6 pixels.
    const double grow = std::max(1.0, VP.dScale * fTol / 2);
    TRealRect s{b.Left * VP.dScale - VP.DeltaX - grow, b.Right * VP.dScale - VP.DeltaX + grow,
                b.Top * VP.dScale - VP.DeltaY - grow, b.Bottom * VP.dScale - VP.DeltaY + grow};
    return s.AsRect();
}

namespace {

bool Meets(const TRect &A, const TRect &B)
{
    // Rectangles that only share an edge count as meeting, so an object on the rim of the clip
    // area is still painted.
    return A.Left <= B.Right && B.Left <= A.Right && A.Top <= B.Bottom && B.Top <= A.Bottom;
}

QPolygonF ScreenLine(const TBgndObj &O, const TSchemViewParams &VP)
{
    QPolygonF poly;
    for (int i = 0; i < O.PixCount(); ++i) {
        const TRealPoint p = VP.LocalToScreen(O.GetRVertex(i));
        poly << QPointF(p.X, p.Y);
    }
    return poly;
}

double LineWidth(const TBgndObj &O, const TSchemViewParams &VP)
{
    // From scale 1 up the line keeps its width in pixels and does not thicken with the zoom. Below
    // 1 it shrinks, but not under 1 pixel: scale 0.5 with width 7 gives 4.
    return VP.dScale >= 1 ? O.Tol() : std::max(1.0, std::round(VP.dScale * O.Tol()));
}

// The outline as a region of screen pixels: the polygon, or the line widened to its width.
QPainterPath Outline(const TBgndObj &O, const TSchemViewParams &VP)
{
    const QPolygonF poly = ScreenLine(O, VP);
    QPainterPath path;
    if (O.IsPolygon()) {
        path.addPolygon(poly);
        path.closeSubpath();
        return path;
    }
    // Stroking turns the open line into an area, so Paint can fill lines and polygons with the
    // same call.
    QPainterPath line;
    line.addPolygon(poly);
    QPainterPathStroker s;
    s.setWidth(LineWidth(O, VP));
    return s.createStroke(line);
}

// A font of Height pixels, or none (false) under 1 pixel.
bool PixelFont(QFont &F, double Height)
{
    // Rounding decides the limit: a height of 0.5 gives a font of 1 pixel, 0.4 gives none, and the
    // caller then leaves the text out.
    const int h = int(std::lround(Height));
    if (h < 1)
        return false;
    F.setPixelSize(h);
    return true;
}

} // namespace

void TBgndObj::Paint(const TSchemViewParams &VP) const
{
    QPainter *p = VP.Cnv;
    // The check for vertices is also needed further down, where the text branch takes the first
    // point of the line without asking.
    if (!p || fPix.empty() || !Meets(ScreenBounds(VP), VP.ClipR))
        return;
    p->save();
    if (fTip != TextKind) {
        p->fillPath(Outline(*this, VP), ColorToQColor(fColBgnd));
        QFont f(QStringLiteral("Arial"));
        // The caption is 14 world units high, so it shrinks with the zoom and disappears when it
        // would round to 0 pixels.
        if (!fCap.isEmpty() && ParamSet.DefParams.CapBgnd && PixelFont(f, VP.dScale * 14)) {
            const TRealPoint at = VP.LocalToScreen(fXYPoint);
            p->setFont(f);
            p->setPen(QColor(Qt::black));
            // drawText places the baseline, so the ascent is added to put the top of the caption
            // at the origin.
            p->drawText(QPointF(at.X, at.Y + QFontMetricsF(f).ascent()), fCap);
        }
    } else if (!fCap.isEmpty()) {
        // At half the line's length, turned along the segment there, centred.
        const QPolygonF line = ScreenLine(*this, VP);
        double total = 0;
        for (qsizetype i = 1; i < line.size(); ++i)
            total += QLineF(line[i - 1], line[i]).length();
        QFont f(QStringLiteral("Arial"));
        if (PixelFont(f, VP.dScale * 20)) {
            // Walks the segments until half the length is used up. With segments of 10 and 30 the
            // half is 20: the first leaves 10, and the text sits a third of the way along the
            // second. A single vertex skips the loop and keeps the start point and angle 0.
            double rest = total / 2;
            QPointF at = line.front();
            double angle = 0;
            for (qsizetype i = 1; i < line.size(); ++i) {
                const QLineF seg(line[i - 1], line[i]);
                // QLineF measures angles counter-clockwise and QPainter turns clockwise, hence the
                // minus.
                angle = -seg.angle();
                // The last segment is taken in any case, so a rounding error in the sum cannot
                // leave the text without a place. A segment of no length gives its start point and
                // avoids a division by zero.
                if (rest <= seg.length() || i == line.size() - 1) {
                    at = seg.length() > 0 ? seg.pointAt(std::min(1.0, rest / seg.length())) : seg.p1();
                    break;
                }
                rest -= seg.length();
            }
            p->setFont(f);
            p->setPen(QColor(Qt::black));
            p->translate(at);
            p->rotate(angle);
            const QFontMetricsF fm(f);
            // After the move and turn the anchor is at (0, 0). With ascent 16 and descent 4 the
            // baseline goes to 6, so the text spans -10 to 10.
            p->drawText(QPointF(-fm.horizontalAdvance(fCap) / 2, (fm.ascent() - fm.descent()) / 2), fCap);
        }
    }
    // Undoes the pen, font, shift and turn, so the next object starts from an unchanged painter.
    p->restore();
}

bool TBgndObj::HitTest(const TSchemViewParams &VP, const TPoint &P) const
{
    if (fPix.empty())
        return false;
    const TRect b = ScreenBounds(VP);
    if (P.X < b.Left || P.X > b.Right || P.Y < b.Top || P.Y > b.Bottom)
        return false;
    if (fIsPolygon) {
        QPainterPath path;
        path.addPolygon(ScreenLine(*this, VP));
        path.closeSubpath();
        return path.contains(QPointF(P.X, P.Y));
    }
    const QPolygonF line = ScreenLine(*this, VP);
    const QPointF q(P.X, P.Y);
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QPointF a = line[i - 1], d = line[i] - a;
        const double len2 = QPointF::dotProduct(d, d);
        // The share of the segment at which the nearest point lies, held to 0..1 so that beyond an
        // end the distance is taken to that end. For a segment from (0, 0) to (10, 0) and a press
        // at (4, 3) it is 0.4 and the distance 3, a hit from width 7 up. Equal end points give 0.
        const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(q - a, d) / len2, 0.0, 1.0) : 0;
        const QPointF n = a + t * d - q;
        if (std::sqrt(QPointF::dotProduct(n, n)) < std::max(0.5, fTol / 2.0))
            return true;
    }
    return false;
}

bool TBgndObj::MessageHandler(TSchemFormBase *Sender, TMessage &Message)
{
    // A result above 0 means that someone has already taken the message. While the screen is being
    // moved, presses are left alone too.
    if (Message.Result > 0 || SchemState.Has(mdMoveScreen) || !Sender || !Sender->ViewParams())
        return false;
    if (!HitTest(*Sender->ViewParams(), TPoint{Message.X(), Message.Y()}))
        return false;
    if (Message.Msg != WM_LBUTTONDOWN)
        return false;
    // Marks the message as taken for later handlers, which test the same field.
    Message.Result = 1;
    return true;
}

void TBgndObj::ShowMe(TSchemFormBase *Sender) const
{
    if (!Sender || !Sender->ViewParams() || !SchemObjectLinks.FlashRect)
        return;
    const TSchemViewParams &vp = *Sender->ViewParams();
    const TRealRect b = Bounds();
    // The same conversion as in ScreenBounds, but without the margin for the line width.
    const TRealRect s{b.Left * vp.dScale - vp.DeltaX, b.Right * vp.dScale - vp.DeltaX, b.Top * vp.dScale - vp.DeltaY,
                      b.Bottom * vp.dScale - vp.DeltaY};
    SchemObjectLinks.FlashRect(Sender, s.AsRect());
}

void ClearBgndObjects()
{
    for (TBgndList &l : BgndObjs)
        l.clear();
}

void ClearBgndOperObjects()
{
    for (TBgndList &l : BgndOperObjs)
        l.clear();
}

// Later objects are painted over earlier ones, so the order in the lists decides what covers what.
void PaintBgndObjects(const TSchemViewParams &VP, const std::array<TBgndList, BgndListCount> &Lists)
{
    for (const TBgndList &l : Lists)
        for (const auto &o : l)
            o->Paint(VP);
}

bool BgndMessage(TSchemFormBase *Sender, TMessage &Message)
{
    // Stops at the first taker in list order, so where objects overlap the press goes to the one
    // painted first.
    for (TBgndList &l : BgndObjs)
        for (auto &o : l)
            if (o->MessageHandler(Sender, Message))
                return true;
    return false;
}

// The paint hook is bound to the window lists; printing has to call PaintBgndObjects with the
// operation lists itself.
void InstallBgndObjects()
{
    SchemHooks.PaintBgndObjects = [](const TSchemViewParams &VP) { PaintBgndObjects(VP, BgndObjs); };
    SchemObjectLinks.BgndMessage = BgndMessage;
    SchemObjectLinks.ClearBgndObjects = ClearBgndObjects;
    SchemObjectLinks.ClearBgndOperObjects = ClearBgndOperObjects;
}
