/*
 * Paints, exports and opens the cards of small network fittings, each class tied by its
 * constructor to an object type and a row of colour keys. On screen, PaintDefFigure sets the pen
 * and brush for the element's state, draws the outline in the pixel rectangle it is given and then
 * adds the inner sign where the scale or width leaves room. The ExportDXF methods work in world
 * units from the element's box instead: outline, sign if there is one, caption. Cards and result
 * windows are opened by form name, chosen when the user asks.
 */
#include "model/elements/PointFittings.h"
#include "model/ElemExchange.h"
#include "model/SchemObjectLinks.h"
#include "model/ObjectsManadger.h"
#include "exchange/ExportAutoCad.h"
#include "exchange/VLMapInfo.h"
#include <QPainter>
#include <QPolygon>

namespace {

// The names are filled by position: border then background, first for the normal state, then for
// editing, then for black and white. They are lookup keys, so the uneven spelling and letter case
// has to stay as it is.
const TGroupKeys RegKeys{cgReg, "RegBorder", "RegBgnd", "RegBorderEdit", "RegBgndEdit", "RegBorderBW", "RegBgndBw"};
const TGroupKeys ShaibKeys{cgShaib, "ShaibaBorder", "ShaibaBgnd", "ShaibaBorderEdit", "ShaibaBgndEdit", "ShaibBorderBw", "ShaibBgndBw"};
const TGroupKeys PeremKeys{cgPerem, "PeremBorder", "PeremBgnd", "PeremBorderEdit", "PeremBgndEdit", "PeremBorderBW", "PeremBgndBw"};
const TGroupKeys GidrantKeys{cgGidrant, "GidrantBorder", "GidrantBgnd", "GidrantBorderEdit", "GidrantBgndEdit", "GidrantBorderBW", "GidrantBgndBw"};
const TGroupKeys SchetKeys{cgSchetchik, "SchetBorder", "SchetBgnd", "SchetBorderEdit", "SchetBgndEdit", "SchetBorderBW", "SchetBgndBw"};

int Rnd(double v)
{
    return RoundToInt(v);
}

// The manager pointer may be null, and an Id of 0 or less counts as no active network.
bool NetworkActive()
{
    return ObjectsManadger && ObjectsManadger->ActiveNetwork.Id > 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TRegul
// ---------------------------------------------------------------------------------------------

TRegul::TRegul(TSchemObjectsArr *Owner) : TPointElem(Owner, obRegul, RegKeys)
{
    fPics.push_back(ElemIcon(QStringLiteral("ICON_REG_png")));
}

void TRegul::GetInfo()
{
    // The form is chosen at each call from the network active at that moment; with no manager the
    // non-water card opens.
    OpenElemCard(*this, ObjectsManadger && ObjectsManadger->ActiveNetwork.Base == nbWater ? QStringLiteral("TRegulHydroDatForm")
                                                                                          : QStringLiteral("TRegulDatForm"));
}

void TRegul::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill)
{
    const TColorPair c = ExportColors(ExportParams, Clr);
    // The corners run round the box in order, top left to bottom left; another order would make
    // the outline cross itself.
    AddDXFOutline(vDXF, ExportParams, {{LX(), TY()}, {RX(), TY()}, {RX(), BY()}, {LX(), BY()}}, c.Border, c.Fill, isFill, false);
    // Offsets are in world units: with LX 100, TY 50 and a height of 10 the letters are placed at
    // (101, 57).
    AddDXFSignText(vDXF, ExportParams, QStringLiteral("РД"), LX() + 1, TY() + Height() - 3);
    AddDXFCaption(vDXF, ExportParams, *this, LX(), TY());
}

void TRegul::ResetView()
{
    // The base resets first, so the two colours set after it are the ones that remain.
    TPointElem::ResetView();
    SetColBorder(KeyColor(cgReg, "RegBorder"));
    SetColBgnd(KeyColor(cgReg, "RegBgnd"));
}

void TRegul::PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &R)
{
    if (!ViewParams.Cnv)
        return;
    SetStatePen(ViewParams);
    DrawRectFigure(*ViewParams.Cnv, R);
    // The letters are left out in XOR painting, which shows the bare rectangle. Their size follows
    // the scale: at a scale of 2 the size passed is 10.
    if (!fXorPaint && R.Right - R.Left >= 8)
        DrawSignText(*ViewParams.Cnv, R, QStringLiteral("РД"), Rnd(5 * ViewParams.dScale),
                     SignColor(ViewParams.PaintMode, "RegBorderBW", "RegZnak"));
}

// ---------------------------------------------------------------------------------------------
// TShaiba
// ---------------------------------------------------------------------------------------------

TShaiba::TShaiba(TSchemObjectsArr *Owner) : TPointElem(Owner, obShaiba, ShaibKeys) {}

void TShaiba::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill)
{
    const TColorPair c = ExportColors(ExportParams, Clr);
    AddDXFOutline(vDXF, ExportParams, {{LX(), TY()}, {RX(), TY()}, {RX(), BY()}, {LX(), BY()}}, c.Border, c.Fill, isFill, false);
    // The tips stop a tenth of the height short of the centre, leaving a gap of a fifth. With a
    // height of 10 and y at 50 they lie at 51 and 49.
    const double x = fXYPoint.X, y = fXYPoint.Y, k = Height() / 10.0;
    for (const TRealPointsArr &tri : {TRealPointsArr{{x, y + k}, {x - 3, BY()}, {x + 3, BY()}},
                                      TRealPointsArr{{x, y - k}, {x - 3, TY()}, {x + 3, TY()}}}) {
        // Each triangle gets its own data block of three points, with no closing point added.
        TdxfExportData d;
        d.Color = DXFElemColor(c.Border);
        d.GlobalWidth = 0.1;
        for (const TRealPoint &p : tri)
            AddDXFPoint(d, ExportParams, p.X, p.Y);
        vDXF.AddPolyLine(d);
        // The points can go only after AddPolyLine has used them.
        FreeDXFPoints(d);
    }
    AddDXFCaption(vDXF, ExportParams, *this, LX(), TY());
}

void TShaiba::PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &R)
{
    if (!ViewParams.Cnv)
        return;
    QPainter &c = *ViewParams.Cnv;
    const TColorPair colors = SetStatePen(ViewParams);
    DrawRectFigure(c, R);
    // XOR painting ends with the outline; the triangles appear only in normal painting.
    if (fXorPaint)
        return;
    // The rectangle was filled with the state's background; the triangles are filled with the
    // border colour.
    c.setBrush(ColorToQColor(colors.Border));
    const double s = ViewParams.dScale;
    if (s < 0.6)
        return;
    const int cx = Rnd((R.Left + R.Right) / 2.0), d = Rnd(3 * s);
    const double mid = (R.Top + R.Bottom) / 2.0, tenth = (R.Bottom - R.Top) / 10.0;
    // For a rectangle from 0 to 20 in height, mid is 10 and tenth is 2: the lower tip falls at 11
    // with its base at 19, the upper tip at 8 with its base at 0.
    c.drawPolygon(QPolygon({QPoint(cx, Rnd(mid + tenth) - 1), QPoint(cx - d, R.Bottom - 1), QPoint(cx + d, R.Bottom - 1)}));
    c.drawPolygon(QPolygon({QPoint(cx, Rnd(mid - tenth)), QPoint(cx - d, R.Top), QPoint(cx + d, R.Top)}));
}

// ---------------------------------------------------------------------------------------------
// TPeremuchka
// ---------------------------------------------------------------------------------------------

TPeremuchka::TPeremuchka(TSchemObjectsArr *Owner) : TPointElem(Owner, obPeremuchka, PeremKeys) {}

void TPeremuchka::GetResult()
{
    if (NetworkActive())
        ShowElemResult(*this, QStringLiteral("TPeremHintForm"));
}

void TPeremuchka::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill)
{
    const TColorPair c = ExportColors(ExportParams, Clr);
    AddDXFOutline(vDXF, ExportParams, {{LX(), TY()}, {RX(), TY()}, {RX(), BY()}, {LX(), BY()}}, c.Border, c.Fill, isFill, false);
    // Both lines are inset by 3 world units, so a box from 0 to 10 gets lines from 3 to 7; a box
    // has to be wider than 6 for them to run left to right.
    AddDXFSolidLine(vDXF, ExportParams, {LX() + 3, TY() + 3}, {RX() - 3, TY() + 3}, c.Border);
    AddDXFSolidLine(vDXF, ExportParams, {LX() + 3, BY() - 3}, {RX() - 3, BY() - 3}, c.Border);
    AddDXFCaption(vDXF, ExportParams, *this, LX(), TY());
}

void TPeremuchka::PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &R)
{
    if (!ViewParams.Cnv)
        return;
    QPainter &c = *ViewParams.Cnv;
    const TColorPair colors = SetStatePen(ViewParams);
    DrawRectFigure(c, R);
    const double s = ViewParams.dScale;
    if (fXorPaint || s < 0.6)
        return;
    // The line width follows the scale but stays at 1 or 2 pixels: a scale of 0.6 gives 1, a scale
    // of 5 gives 2.
    const int w = std::clamp(Rnd(s), 1, 2);
    const double d = 1.5 * s;
    const int l = Rnd(R.Left + d), r = Rnd(R.Right - d), t = Rnd(R.Top + d), b = Rnd(R.Bottom - d);
    c.setPen(QPen(ColorToQColor(colors.Border), w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    c.drawLine(l, t, r, t);
    c.drawLine(l, b, r, b);
    const int x = Rnd((R.Left + R.Right) * 0.5);
    // Same colour and width as the two lines, only dashed; it joins them down the middle.
    c.setPen(QPen(ColorToQColor(colors.Border), w, Qt::DashLine, Qt::SquareCap, Qt::MiterJoin));
    c.drawLine(x, t, x, b);
}

// ---------------------------------------------------------------------------------------------
// TPozhGidr
// ---------------------------------------------------------------------------------------------

TPozhGidr::TPozhGidr(TSchemObjectsArr *Owner) : TPointElem(Owner, obPozhGidr, GidrantKeys) {}

void TPozhGidr::GetResult()
{
    if (NetworkActive())
        ShowElemResult(*this, QStringLiteral("TGidrantHintForm"));
}

void TPozhGidr::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill)
{
    const TColorPair c = ExportColors(ExportParams, Clr);
    // The radius comes from the width alone, while the caption still hangs at the corner of the
    // box.
    AddDXFRound(vDXF, ExportParams, fXYPoint, Width() / 2.0, c.Border, c.Fill, isFill);
    AddDXFCaption(vDXF, ExportParams, *this, LX(), TY());
}

void TPozhGidr::PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &R)
{
    if (!ViewParams.Cnv)
        return;
    QPainter &c = *ViewParams.Cnv;
    const TColorPair colors = SetStatePen(ViewParams);
    DrawEllipseFigure(c, R);
    // Other subtypes stay a plain circle.
    if (fSubType != 2 && fSubType != 3)
        return;
    const double s = ViewParams.dScale;
    // The stem rises above R: with R.Top at 100 and a scale of 2 its top is at 90 and mid at 93.
    // Whoever repaints the element by R alone misses it.
    const int cx = (R.Left + R.Right) / 2, top = Rnd(R.Top - 5 * s), mid = Rnd(R.Top - 3.5 * s);
    c.drawLine(cx, R.Top, cx, top);
    if (fSubType == 2) {
        c.setBrush(ColorToQColor(colors.Border));
        c.drawPolygon(QPolygon({QPoint(cx - Rnd(s), mid), QPoint(cx, top), QPoint(cx + Rnd(s), mid)}));
    } else {
        // The bar reaches two units to both sides of the stem, the lower one only to the right.
        c.drawLine(cx - Rnd(2 * s), top, cx + Rnd(2 * s), top);
        c.drawLine(cx, mid, cx + Rnd(2 * s), mid);
    }
}

// ---------------------------------------------------------------------------------------------
// TSchetchik
// ---------------------------------------------------------------------------------------------

TSchetchik::TSchetchik(TSchemObjectsArr *Owner) : TPointElem(Owner, obSchetchik, SchetKeys) {}

TMI_Object *TSchetchik::ExportMapInfo(TMapInfoFile &_miFile)
{
    return _miFile.AddEllipse({LX(), TY()}, {RX(), BY()}, 1, ColorToMIColor(ViewColBorder()), ColorToMIColor(ViewColBgnd()));
}

void TSchetchik::PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &R)
{
    if (!ViewParams.Cnv)
        return;
    QPainter &c = *ViewParams.Cnv;
    SetStatePen(ViewParams);
    DrawEllipseFigure(c, R);
    // The limit is strict, so a scale of exactly 0.8 still gives the bare circle.
    if (ViewParams.dScale <= 0.8)
        return;
    const int w = R.Right - R.Left, h = R.Bottom - R.Top;
    // The chevron points right: in a 30 by 30 box at zero it runs (10, 10), (20, 15), (10, 20).
    c.drawPolyline(QPolygon({QPoint(R.Left + Rnd(w / 3.0), R.Top + Rnd(h / 3.0)), QPoint(R.Right - Rnd(w / 3.0), Rnd((R.Top + R.Bottom) / 2.0)),
                             QPoint(R.Left + Rnd(w / 3.0), R.Bottom - Rnd(h / 3.0))}));
}
