// Drawing a label entry on a view and writing the active sets into a drawing file.
#include "exchange/DXFExport.h"
#include "exchange/ExportAutoCad.h"
#include "labels/VLLabelObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "platform/ColorPick.h"
#include "schemcore/VLColors.h"
#include "shell/settings/VLSettings.h"
#include <QPainter>
#include <cmath>

namespace {

// Left and Top of a w x h frame whose pivot lies at (x0, y0).
void PivotCorner(TLabelPivot Pivot, double x0, double y0, int w, int h, double &Left, double &Top)
{
    // The enum runs row by row, three pivots to a row, so the remainder gives the column and the
    // quotient the row: lpRightMiddle is 5, hence column 2 and row 1. Reordering TLabelPivot would
    // move every label. The halves are whole-number divisions, so a frame 15 wide centred on x0
    // starts at x0 - 7.
    const int col = int(Pivot) % 3, row = int(Pivot) / 3;
    Left = col == 0 ? x0 : col == 1 ? x0 - w / 2 : x0 - w;
    Top = row == 0 ? y0 : row == 1 ? y0 - h / 2 : y0 - h;
}

int ActiveKonturId()
{
    // Without an objects manager the answer is -1, which the callers simply compare with an
    // element's contour id.
    return ObjectsManadger ? ObjectsManadger->ActiveKontur.Id : -1;
}

// Turns q about a by Angle (counter-clockwise on screen for a positive angle), rounded.
QPoint Turn(const QPointF &a, double Angle, double x, double y)
{
    // Screen y grows downwards, which is why the signs of the sine terms differ from the textbook
    // rotation. With a quarter turn, a point 10 to the right of a lands 10 above it.
    const double c = std::cos(Angle), s = std::sin(Angle);
    const double dx = x - a.x(), dy = y - a.y();
    return {RoundToInt(a.x() + dx * c + dy * s), RoundToInt(a.y() - dx * s + dy * c)};
}

int DXFColor(int c)
{
    // Pure black is written as a very dark grey; any other colour passes unchanged.
    return c == 0 ? 0x1E1E1E : c;
}

} // namespace

void TCommonLabelElemParams::GetRect(int pX, int pY, TRect &R, double dScale, double FontSc) const
{
    // The size follows FontSc while the anchor follows dScale, so a label can keep its size as the
    // view zooms. With Pos.X 100, dScale 2, pX 50, a middle pivot and a scaled width of 40, the
    // anchor is at 200 and the frame runs from 130 to 170.
    const int w = RoundToInt((Rect.Right - Rect.Left) * FontSc), h = RoundToInt((Rect.Bottom - Rect.Top) * FontSc);
    double left = 0, top = 0;
    const TLabelPivot pivot = Owner->LabelParams ? Owner->LabelParams->Pivot : lpMiddle;
    PivotCorner(pivot, Pos.X * dScale, Pos.Y * dScale, w, h, left, top);
    R = {RoundToInt(left - pX), RoundToInt(top - pY), RoundToInt(left + w - pX), RoundToInt(top + h - pY)};
}

double TCommonLabelElemParams::ScaleFactor(const TSchemViewParams &ViewParams) const
{
    const TLabelParams *lp = Owner->LabelParams.get();
    if (!lp)
        return 1;
    // A print is scaled even when IsScale is off; on screen such a label keeps its nominal size.
    if (lp->IsScale || ViewParams.PaintMode == opmPrint || ViewParams.PaintMode == opmPrintBW) {
        // Pixels per metre of the screen divided by dScale give the current scale as 1:n. At 96
        // dpi and dScale 1, n is about 3780, so a BaseScale of 2300 gives a factor near 0.61; at
        // dScale 2 it is about 1.22.
        const double n = ScreenPixelsPerInch() / (ViewParams.dScale * 0.0254);
        return n > 0 ? lp->BaseScale / n : 1;
    }
    return 1;
}

void TCommonLabelElemParams::GetViewSize(const TSchemViewParams &ViewParams, double &Width, double &Height) const
{
    GetViewSize(ScaleFactor(ViewParams), Width, Height);
}

void TCommonLabelElemParams::GetViewSize(double K, double &Width, double &Height) const
{
    Width = (Rect.Right - Rect.Left) * K;
    Height = (Rect.Bottom - Rect.Top) * K;
}

bool TCommonLabelElemParams::IsInView(const TSchemViewParams &ViewParams, double FontSc) const
{
    TRect r;
    // The offset is taken off here, so ClipR has to be in the same view pixels. A frame that
    // merely touches the clip edge counts as visible.
    GetRect(ViewParams.DeltaX, ViewParams.DeltaY, r, ViewParams.dScale, FontSc);
    const TRect &c = ViewParams.ClipR;
    return r.Left <= c.Right && r.Right >= c.Left && r.Top <= c.Bottom && r.Bottom >= c.Top;
}

void TLabelElemParams::Paint(const TSchemViewParams &ViewParams)
{
    const TLabelParams *lp = Owner->LabelParams.get();
    // This check also covers Draw, which uses the parameters and the canvas without testing them
    // again.
    if (!lp || !ViewParams.Cnv || !Elem || !Elem->CanPaint() || !Elem->IsVisible(&ViewParams) || Elem->InEdit())
        return;
    TLabelColours c;
    if (ViewParams.PaintMode == opmScreenBW || ViewParams.PaintMode == opmPrintBW) {
        // Both black-and-white modes override the set's colours and the fonts' colours, whatever
        // contour the element is in.
        c = {Qt::black, Qt::white, Qt::black, false};
    } else if (Elem->IdKontur() == ActiveKonturId() || ParamSet.ViewAllKonturs) {
        // Text stays an invalid colour because FontColours is on: Draw then takes each line's
        // colour from ValueFont, value ranges included.
        c = {ColorToQColor(lp->LinesColor), ColorToQColor(lp->FillColor), QColor(), true};
    } else {
        // Elements of other contours are drawn in one muted colour, so the active contour stands
        // out.
        const QColor out = ColorToQColor(GroupColor(cgEvery, QStringLiteral("EveryOutKontBorder"), 0x969696));
        c = {out, Qt::white, out, false};
    }
    // The variable must outlive the Draw call, which receives its address; a null pointer there
    // means no leader line.
    TRealPoint leader;
    if (lp->IsPivotLine)
        leader = Elem->CenterMass(-1);
    Draw(ViewParams, ScaleFactor(ViewParams), c, lp->IsPivotLine ? &leader : nullptr);
}

// The caller must have made sure that the set has parameters and that Cnv is given. Both branches
// walk down the lines with a running top t and bottom b, using the heights stored by CalcRect, so
// LoadData and UpdateGraphic have to come first.
void TCommonLabelElemParams::Draw(const TSchemViewParams &ViewParams, double k, const TLabelColours &Colours, const TRealPoint *LeaderTo) const
{
    const TLabelParams *lp = Owner->LabelParams.get();
    QPainter *p = ViewParams.Cnv;
    if (!IsInView(ViewParams, k))
        return;
    // The anchor in view pixels is the centre of every turn below, so frame, dividers and text
    // rotate as one body.
    const QPointF a(RoundToInt(Pos.X * ViewParams.dScale - ViewParams.DeltaX), RoundToInt(Pos.Y * ViewParams.dScale - ViewParams.DeltaY));
    TRect R;
    GetRect(ViewParams.DeltaX, ViewParams.DeltaY, R, ViewParams.dScale, k);
    // A frame under 5 pixels in either direction is left out as unreadable. This also drops an
    // entry without lines, whose rectangle is 0 by 0.
    if (R.Right - R.Left < 5 || R.Bottom - R.Top < 5)
        return;
    const QColor &pen = Colours.Pen, &fill = Colours.Fill, &text = Colours.Text;
    const bool fontColours = Colours.FontColours;
    // Everything changed on the painter from here on is undone by the restore at the end, so a
    // return added in between would leave the view's painter altered.
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setBackgroundMode(Qt::TransparentMode);
    p->setPen(QPen(pen, 1));
    p->setBrush(Qt::NoBrush);
    const int align = lp->TextAlign == taCenter ? Qt::AlignHCenter : lp->TextAlign == taRight ? Qt::AlignRight : Qt::AlignLeft;
    const int last = int(Values.size()) - 1;
    // Besides returning the colour, this sets the painter's font. It must therefore run before the
    // line's text is drawn or measured with fontMetrics.
    auto lineFont = [&](int i) {
        const TLabelFont f = ValueFont(i);
        p->setFont(LabelQFont(f, RoundToInt(f.Size * k)));
        return fontColours ? ColorToQColor(f.Color) : text;
    };

    if (Angle == 0) {
        if (lp->IsFill)
            p->fillRect(QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top), fill);
        if (lp->LeftFrame)
            p->drawLine(R.Left, R.Top, R.Left, R.Bottom);
        if (lp->RightFrame)
            p->drawLine(R.Right, R.Top, R.Right, R.Bottom);
        if (lp->TopFrame)
            p->drawLine(R.Left, R.Top, R.Right, R.Top);
        if (lp->BottomFrame)
            p->drawLine(R.Left, R.Bottom, R.Right, R.Bottom);
        if (LeaderTo) {
            const TRealPoint c = *LeaderTo;
            const QPoint cp(RoundToInt(c.X * ViewParams.dScale - ViewParams.DeltaX), RoundToInt(c.Y * ViewParams.dScale - ViewParams.DeltaY));
            // The element's point is turned into view pixels like the anchor. A leader that would
            // end within the frame is left out, as it would cross the text.
            const bool inside = cp.x() >= R.Left && cp.x() < R.Right && cp.y() >= R.Top && cp.y() < R.Bottom;
            // The line ends at a corner of the frame: right or bottom when the point lies beyond
            // that side, otherwise left or top. A point to the left of the frame and below it is
            // joined to the left bottom corner.
            if (!inside)
                p->drawLine(cp, QPoint(cp.x() > R.Right ? R.Right : R.Left, cp.y() > R.Bottom ? R.Bottom : R.Top));
        }
        int t = R.Top;
        for (int i = 0; i <= last; ++i) {
            // Each line height is rounded on its own, so the sum may differ from the frame height
            // by a pixel or so. Three lines of 15 at factor 0.63 take 9 each, 27 in all, while the
            // frame is 28 high.
            const int b = t + RoundToInt(Values[i].height * k);
            // The divider under the last line gives way to the bottom frame, or the two could show
            // as a double line.
            if (lp->IsFloor && !(i == last && lp->BottomFrame)) {
                // The pen has to be set again here, since the previous line's text left it in the
                // text colour.
                p->setPen(QPen(pen, 1));
                p->drawLine(R.Left, b, R.Right, b);
            }
            p->setPen(lineFont(i));
            p->drawText(QRect(R.Left, t, R.Right - R.Left, b - t), align | Qt::AlignVCenter | Qt::TextSingleLine, Values[i].text);
            t = b;
        }
    } else {
        const QPoint c0 = Turn(a, Angle, R.Left, R.Top), c1 = Turn(a, Angle, R.Right, R.Top), c2 = Turn(a, Angle, R.Right, R.Bottom),
                     c3 = Turn(a, Angle, R.Left, R.Bottom);
        // The fill is drawn without an outline, because a polygon's pen would show all four sides,
        // including those switched off in the set.
        if (lp->IsFill) {
            p->setPen(Qt::NoPen);
            p->setBrush(fill);
            const QPoint quad[] = {c0, c1, c2, c3};
            p->drawPolygon(quad, 4);
            p->setBrush(Qt::NoBrush);
            p->setPen(QPen(pen, 1));
        }
        if (lp->LeftFrame)
            p->drawLine(c0, c3);
        if (lp->RightFrame)
            p->drawLine(c1, c2);
        if (lp->TopFrame)
            p->drawLine(c0, c1);
        if (lp->BottomFrame)
            p->drawLine(c3, c2);
        // Angle is in radians and counter-clockwise; QPainter::rotate takes degrees and turns
        // clockwise for positive values, hence the minus sign below.
        const double degrees = Angle * 57.295779513082320877;
        int t = R.Top;
        for (int i = 0; i <= last; ++i) {
            const int b = t + RoundToInt(Values[i].height * k);
            const QColor tc = lineFont(i);
            int x = R.Left;
            // Text drawn at a point has no alignment of its own, so its start is worked out along
            // the unturned band. In a band of 60 a text 40 wide starts 10 in when centred and 20
            // in when aligned right.
            if (lp->TextAlign != taLeft) {
                const int tw = p->fontMetrics().horizontalAdvance(Values[i].text);
                const int band = R.Right - R.Left;
                x += lp->TextAlign == taCenter ? (band - tw) / 2 : band - tw;
            }
            const QPoint o = Turn(a, Angle, x, t);
            // The shifted and turned coordinates hold for this one text; the divider that follows
            // is already turned by Turn and needs the plain view coordinates back.
            p->save();
            p->translate(o);
            p->rotate(-degrees);
            p->setPen(tc);
            // The point passed is the baseline, so the ascent moves the text down until its top
            // meets the top of the line.
            p->drawText(QPoint(0, p->fontMetrics().ascent()), Values[i].text);
            p->restore();
            if (lp->IsFloor && !(i == last && lp->BottomFrame)) {
                p->setPen(QPen(pen, 1));
                p->drawLine(Turn(a, Angle, R.Left, b), Turn(a, Angle, R.Right, b));
            }
            t = b;
        }
    }
    p->restore();
}

void TLabelElemParams::Print(const TSchemViewParams &ViewParams)
{
    // An element outside the Opers state is skipped here, although Paint itself would draw it.
    if (Elem && Elem->IsInOpers())
        Paint(ViewParams);
}

// --- Drawing file --------------------------------------------------------------------------------

void TLabelsManadger::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) const
{
    // Each active set that has entries and parameters gets a layer of its own, named after its
    // caption; it must be made current before the set's entities are added.
    for (const auto &set : LabelsSets) {
        const TLabelParams *lp = set->LabelParams.get();
        if (!set->IsActive() || set->Elems.empty() || !lp)
            continue;
        auto layer = std::make_unique<TsgExpDXFLayer>(QStringLiteral("[Метки] ") + set->Caption);
        layer->SetColor(0);
        vDXF.SetCurrentLayer(std::move(layer));
        // The factor does not depend on a view and is one for the whole set: a BaseScale of 2300
        // gives about 1.36, and a set without IsScale gives 1.
        const double k = lp->IsScale ? lp->BaseScale / 1694.0 : 1;
        const int lc = DXFColor(ExportParams.IsLayerColor ? Clr : lp->LinesColor);
        for (const auto &e : set->Elems) {
            TSchemObject *el = e->Elem;
            if (!el || !el->IsVisible(nullptr))
                continue;
            // Area type 1 keeps the elements of the active contour and type 2 the selected ones;
            // other values filter nothing here.
            if (ExportParams.AreaType == 1 && el->IdKontur() != ActiveKonturId())
                continue;
            if (ExportParams.AreaType == 2 && !el->IsSelected())
                continue;
            TRect R;
            // With no offset and scale 1 the frame comes out in schematic units, which
            // SchemToDXFPoint and AddDXFPoint then convert for the file.
            e->GetRect(0, 0, R, 1, k);
            // The hatch is added ahead of the lines and texts of the same label, so they follow it
            // in the file. Its points are released once AddHatch has been called.
            if (isFill && lp->IsFill) {
                TdxfExportData d;
                d.Color = DXFColor(ExportParams.IsLayerColor ? 0xFFFFFF : lp->FillColor);
                AddDXFPoint(d, ExportParams, R.Left, R.Top);
                AddDXFPoint(d, ExportParams, R.Right, R.Top);
                AddDXFPoint(d, ExportParams, R.Right, R.Bottom);
                AddDXFPoint(d, ExportParams, R.Left, R.Bottom);
                vDXF.AddHatch(d);
                FreeDXFPoints(d);
            }
            auto line = [&](double x1, double y1, double x2, double y2) {
                TdxfExportData d;
                d.Style = QStringLiteral("_SOLID");
                d.Thickness = 0.1;
                d.Color = lc;
                SchemToDXFPoint(d.Point1, ExportParams, x1, y1);
                SchemToDXFPoint(d.Point2, ExportParams, x2, y2);
                vDXF.AddLine(d);
            };
            if (lp->LeftFrame)
                line(R.Left, R.Top, R.Left, R.Bottom);
            if (lp->RightFrame)
                line(R.Right, R.Top, R.Right, R.Bottom);
            if (lp->TopFrame)
                line(R.Left, R.Top, R.Right, R.Top);
            if (lp->BottomFrame)
                line(R.Left, R.Bottom, R.Right, R.Bottom);
            const int last = int(e->Values.size()) - 1;
            if (lp->IsFloor) {
                double y = R.Top;
                for (int g = 0; g <= last; ++g) {
                    if (g == last && lp->BottomFrame)
                        break;
                    // The running sum is rounded exactly as in the text loop below; changing one
                    // without the other would move the dividers away from their lines.
                    y = RoundToInt(y + e->Values[g].height * k);
                    line(R.Left, y, R.Right, y);
                }
            }
            double y = R.Top;
            for (int g = 0; g <= last; ++g) {
                const TLabelFont f = e->ValueFont(g);
                int tw = 0, th = 0;
                // The height is measured with the scaled font and places the text that far below
                // the top of its line, one unit in from the left edge.
                MeasureLabelText(f, RoundToInt(f.Size * k), e->Values[g].text, tw, th);
                TdxfExportData d;
                d.Text = e->Values[g].text;
                d.FHeight = f.Size * 0.5 * k;
                d.Color = DXFColor(ExportParams.IsLayerColor ? 0xFFFFFF : f.Color);
                SchemToDXFPoint(d.Point, ExportParams, R.Left + 1, y + th);
                vDXF.AddText(d);
                y = RoundToInt(y + e->Values[g].height * k);
            }
        }
    }
}
