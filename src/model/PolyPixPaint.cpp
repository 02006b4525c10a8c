// Drawing of polygon and polyline objects: the figures with the pen and brush the element class
// has set, composite line styles and fill styles where they are shown, the simplified drawing of
// the overview panel and the vertex grips.
#include "model/PolyPixObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "platform/ColorPick.h"
#include "shell/settings/VLSettings.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include <QPainter>

namespace {

const QColor kActiveFigure = ColorToQColor(0x0000FF);

QPolygon ToQPolygon(const TPointsArr &Pts)
{
    QPolygon p;
    p.reserve(qsizetype(Pts.size()));
    for (const TPoint &t : Pts)
        p.append(QPoint(t.X, t.Y));
    return p;
}

Qt::PenStyle DashOf(std::uint8_t LineType)
{
    switch (LineType) {
    case 1:
        return Qt::DotLine;
    case 2:
        return Qt::DashLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

bool IsBWMode(TObjPaintMode m)
{
    return m == opmScreenBW || m == opmPrintBW;
}

} // namespace

void TPolyPixObject::PaintFigures(const TSchemViewParams &vp, bool PlainLine, bool FixColor)
{
    if (!vp.Cnv)
        return;
    if (vp.PaintMode == opmNavigation) {
        PaintNavigation(vp);
        return;
    }
    QPainter &cnv = *vp.Cnv;
    const QPen canvasPen = cnv.pen();
    const bool current = ObjectsManadger && ObjectsManadger->CurrObj() == this;
    const bool poly = GetIsPolygon();
    // A selected element is drawn plainly on the screen so that its selection colours show.
    const bool plainSelected = fIsSelected && ParamSet.ShowSelection
        && (vp.PaintMode == opmScreen || vp.PaintMode == opmScreenBW || vp.PaintMode == opmNavigation);
    TLineStyle *lineStyle = ViewLineStyle();
    TFillStyle *fillStyle = ViewFillStyle();
    const std::uint8_t lineType = ViewLineType();
    const bool styledOutline = lineStyle && ParamSet.ShowElemStyles && !fInEdit && !PlainLine && !plainSelected;

    for (int i = 0; i < FiguresCount(); ++i) {
        // The canvas pen as a wide pen of the platform: round ends and joins.
        QPen pen = canvasPen;
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        if (current)
            pen.setColor(i == fActFig && FiguresCount() > 1 ? kActiveFigure : canvasPen.color());
        cnv.setPen(pen);
        TPointsArr pts = ScreenPoints(i, vp);
        if (pts.empty())
            continue;
        if (poly) {
            pts.push_back(pts.front());
            if (fillStyle && ParamSet.ShowElemStyles && !plainSelected) {
                cnv.setPen(Qt::NoPen);
                fillStyle->Paint(&cnv, pts, QColorToColor(cnv.brush().color()));
                cnv.setPen(pen);
            } else if (lineStyle || lineType != 0) {
                cnv.setPen(Qt::NoPen);
                cnv.drawPolygon(ToQPolygon(pts));
                cnv.setPen(pen);
            } else {
                // The solid pen draws the outline with the fill.
                cnv.drawPolygon(ToQPolygon(pts));
                continue;
            }
        }
        if (styledOutline) {
            const bool bw = IsBWMode(vp.PaintMode);
            lineStyle->DrawPolyLine(&cnv, vp.dScale, pts, bw ? QColorToColor(pen.color()) : ViewColBorder(), bw || FixColor, -1);
        } else if (lineType != 0 || !GetIsRounded()) {
            QPen geometric = pen;
            geometric.setStyle(DashOf(lineType));
            geometric.setCapStyle(GetIsRounded() ? Qt::RoundCap : Qt::SquareCap);
            geometric.setJoinStyle(GetIsRounded() ? Qt::RoundJoin : Qt::MiterJoin);
            cnv.setPen(geometric);
            cnv.drawPolyline(ToQPolygon(pts));
            cnv.setPen(pen);
        } else {
            cnv.drawPolyline(ToQPolygon(pts));
        }
    }
    cnv.setPen(canvasPen);
}

void TPolyPixObject::PaintNavigation(const TSchemViewParams &vp)
{
    QPainter &cnv = *vp.Cnv;
    const QPen canvasPen = cnv.pen();
    const bool marked = FiguresCount() > 1 && ObjectsManadger && ObjectsManadger->CurrObj() == this;
    for (int i = 0; i < FiguresCount(); ++i) {
        QPen pen = canvasPen;
        if (marked && i == fActFig)
            pen.setColor(kActiveFigure);
        cnv.setPen(pen);
        const QPolygon pts = ToQPolygon(ScreenPoints(i, vp));
        if (GetIsPolygon())
            cnv.drawPolygon(pts);
        else
            cnv.drawPolyline(pts);
    }
    cnv.setPen(canvasPen);
}

void TPolyPixObject::PaintVertexes(const TSchemViewParams &vp)
{
    QPainter &cnv = *vp.Cnv;
    cnv.save();
    // While dragged the grips are not-XORed, so that drawing them twice removes them.
    const bool xorMode = fXorPaint;
    cnv.setCompositionMode(xorMode ? QPainter::RasterOp_NotSourceXorDestination : QPainter::CompositionMode_SourceOver);
    const QColor inside = ColorToQColor(xorMode ? 0x008000 : 0xFF0000);
    const QColor first = ColorToQColor(xorMode ? 0x00FF00 : 0x0000FF);
    const QColor others = ColorToQColor(xorMode ? 0x00FFFF : 0x800000);
    cnv.setBrush(Qt::NoBrush);
    for (int f = 0; f < FiguresCount(); ++f) {
        const TPointsArr pts = ScreenPoints(f, vp);
        for (size_t i = 0; i < pts.size(); ++i) {
            // A 4 x 4 square: the border in the pen, the 2 x 2 inside in the brush, each pixel
            // touched once (a not-XOR drawn twice would cancel itself).
            cnv.fillRect(QRect(pts[i].X - 1, pts[i].Y - 1, 2, 2), inside);
            cnv.setPen(QPen(i == 0 ? first : others, 1, Qt::SolidLine));
            cnv.drawRect(QRect(pts[i].X - 2, pts[i].Y - 2, 3, 3));
        }
    }
    cnv.restore();
}

void TPolyPixObject::Paint(const TSchemViewParams &_ViewParams)
{
    TSchemObject::Paint(_ViewParams);
    if (!_ViewParams.Cnv || _ViewParams.PaintMode == opmNavigation)
        return;
    if (IsVisibleVertex())
        PaintVertexes(_ViewParams);
    if (fInEdit && SchemObjectLinks.EditFrameExists && SchemObjectLinks.EditFrameExists() && SchemObjectLinks.DrawEditFrame)
        SchemObjectLinks.DrawEditFrame(_ViewParams);
}
