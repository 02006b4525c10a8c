/*
 * Implements a two-point measuring segment and a road with its street name, and registers both
 * along with the text object. TDistance passes geometry changes to the base class and then calls
 * UpdateCapAngle, so that the length text, its angle and its middle point match the vertices
 * before Paint reads them. TRoad paints a wide polyline and then sets the street name along it
 * character by character, finding each position with PointAtDistance. Vertices are held relative
 * to fXYPoint and turned into pixels by ScreenPoints. InstallMapObjectClasses requests the icons
 * first and then fills the type table.
 */
#include "model/elements/MapObjects.h"
#include "exchange/DXFExport.h"
#include "exchange/ExportAutoCad.h"
#include "exchange/VLMapInfo.h"
#include "model/ObjectsManadger.h"
#include "model/TextObject.h"
#include "model/elements/ElemSupport.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/core/TextError.h"
#include "schemcore/VLColors.h"
#include "shell/settings/VLSettings.h"
#include "styles/SchemObjectsStyle.h"
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPolygon>
#include <cmath>

namespace {

const QString kDistanceCap = QStringLiteral("Измерительный отрезок");

// Screen points of a figure relative to the origin.
QVector<QPoint> ScreenPoints(const TRealPoint &Origin, const TVertexArr &Fig, const TSchemViewParams &vp)
{
    QVector<QPoint> out;
    out.reserve(int(Fig.vertexes.size()));
    // The sum is scaled and shifted before the single rounding: origin 100, vertex 20, scale 0.5
    // and shift 10 give pixel 50. Rounding the parts separately could move a vertex by a pixel.
    for (const TRealPoint &v : Fig.vertexes)
        out << QPoint(RoundToInt((Origin.X + v.X) * vp.dScale - vp.DeltaX), RoundToInt((Origin.Y + v.Y) * vp.dScale - vp.DeltaY));
    return out;
}

void SetField(TClientDataSet &ds, const char16_t *Name, const QVariant &V)
{
    // A column the dataset does not have is skipped without an error.
    if (TField *f = ds.FindField(Name))
        f->SetValue(V);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TDistance
// ---------------------------------------------------------------------------------------------

TDistance::TDistance(TSchemObjectsArr *Owner) : TPolyPixObject(Owner)
{
    fStyle = std::make_unique<TSOPolylineStyle>(cgDistance, 1);
    fObjType = obDistance;
}

void TDistance::SetAngle(double Value)
{
    TPolyPixObject::SetAngle(Value);
    // The caption depends on the vertices, so it is recomputed after the base has turned them.
    UpdateCapAngle(true);
}

void TDistance::Rotate(double _Angle)
{
    TPolyPixObject::Rotate(_Angle);
    UpdateCapAngle(true);
}

void TDistance::DeleteVertex(int Index)
{
    TPolyPixObject::DeleteVertex(Index);
    UpdateCapAngle(true);
}

void TDistance::SetVertexXY(int Index, const TRealPoint &Point, bool NeedUpdate, bool SetX, bool SetY)
{
    if (NeedUpdate)
        BeginUpdate(true);
    // The base is told not to update by itself: the update is opened and closed here, so the new
    // caption falls inside it. Without an update the bounding rectangle still has to be refreshed,
    // which the last branch does.
    TPolyPixObject::SetVertexXY(Index, Point, false, SetX, SetY);
    UpdateCapAngle(true);
    if (NeedUpdate)
        EndUpdate(true);
    else
        UpdateRect();
}

void TDistance::MakeRelativePix()
{
    TPolyPixObject::MakeRelativePix();
    // The text is kept and the angle and middle point are refreshed, since the vertices are now
    // expressed differently.
    UpdateCapAngle(false);
}

void TDistance::LoadFromBase(TClientDataSet &cdsGraph)
{
    TPolyPixObject::LoadFromBase(cdsGraph);
    // A stored text is shown as it stands, even if it differs from the computed length, until a
    // vertex moves or the segment is turned.
    if (const TField *f = cdsGraph.FindField(u"Cod"); f && !f->IsNull())
        fCapText = f->AsString();
    // A segment stored without its length takes it now.
    UpdateCapAngle(fCapText.isEmpty());
}

void TDistance::AddVertex(TSchemFormBase *Sender, unsigned Keys, double X, double Y)
{
    // A click on an existing vertex adds nothing.
    if (InVertex(Sender, X, Y) >= 0)
        return;
    BeginUpdate(true);
    // The segment never grows past two points by clicking: a further click drops the second
    // vertex, keeps the first and adds the new point as the other end.
    if (PixCount() > 1)
        SetVertexArray(TRealPointsArr{Figure().vertexes.front()});
    TPolyPixObject::AddVertex(Sender, Keys, X, Y);
    fCanPaint = true;
    UpdateCapAngle(true);
    EndUpdate(true);
}

double TDistance::GetScaleTol(double Sc) const
{
    const double t = Sc * 0.3;
    // The result may not be 0, so a zero scale gives 1; a scale of 0.5 gives 0.15.
    return t == 0 ? 1 : t;
}

double TDistance::ScreenLineWidth(double Sc) const
{
    // Below scale 1 the line thins with the view; from 1 upwards it stays at its own width,
    // however far the view is zoomed in.
    return Sc < 1 ? ViewTol() * Sc : ViewTol();
}

bool TDistance::HitTest(double X, double Y, double _Sc) const
{
    // The hit width of the line base (a third of a pixel) cannot be met by a hand: the line as
    // drawn, widened to a grab margin, takes the click.
    constexpr double kGrabPixels = 3;
    // The negated test also catches a scale that is not a number, and it keeps the divisions below
    // from dividing by 0.
    if (PixCount() < 2 || !(_Sc > 0))
        return TPolyPixObject::HitTest(X, Y, _Sc);
    const double reach = std::max(ScreenLineWidth(_Sc) / 2, kGrabPixels);
    // The point is taken to world units for the distance, and the distance is taken back to
    // pixels: 1 unit away at scale 2 is 2 pixels and still counts as a hit.
    return DistToPoint(X / _Sc, Y / _Sc) * _Sc <= reach;
}

TElemProperties TDistance::GetProperties()
{
    TElemProperties props = TPolyPixObject::GetProperties();
    auto length = std::make_unique<TFloatProperty>(QStringLiteral("Длина, м"), true);
    length->UpdateValue = [this] { return GetDlina(); };
    length->SetValue = [this](const double &v) { SetDistanceLength(v); };
    props.push_back(std::move(length));
    return props;
}

void TDistance::SetDistanceLength(double Value)
{
    const double now = GetDlina();
    // A length that is zero, negative or not a number is ignored, as is a segment without two
    // distinct ends, which has no direction to stretch along.
    if (!(Value > 0) || PixCount() != 2 || !(now > 0))
        return;
    BeginUpdate(true);
    const TRealPoint p0 = Figure().vertexes[0], p1 = Figure().vertexes[1];
    // The first vertex stays and the second moves along the line by this ratio. If the present
    // length is 5 and 10 is asked for, the ratio is 2, and a second vertex at (3, 4) from a first
    // at (0, 0) goes to (6, 8).
    const double k = Value / now;
    // the base takes the vertex in world coordinates
    TPolyPixObject::SetVertexXY(1, TRealPoint{fXYPoint.X + p0.X + (p1.X - p0.X) * k, fXYPoint.Y + p0.Y + (p1.Y - p0.Y) * k}, false);
    UpdateCapAngle(true);
    EndUpdate(true);
}

void TDistance::UpdateCapAngle(bool _Recalc)
{
    // The segment counts as not ready while its caption fields change; both ways out set the flag
    // again.
    fIsReady = false;
    fCapAngle = 0;
    // Anything but two vertices has no length to show: the text is emptied and the angle stays 0.
    if (PixCount() != 2) {
        fCapText.clear();
        fIsReady = true;
        return;
    }
    if (_Recalc) {
        // Two decimals are always written, with the locale's separator: 12.5 reads 12,50 where the
        // comma is used.
        QString text = QString::number(GetDlina(), 'f', 2);
        text.replace(QLatin1Char('.'), QLocale().decimalPoint());
        fCapText = text;
    }
    const TRealPoint p0 = Figure().vertexes[0], p1 = Figure().vertexes[1];
    const double l = std::hypot(p1.X - p0.X, p1.Y - p0.Y);
    if (l > 0) {
        double a;
        // Nearly equal X values count as vertical and give 90 degrees, whichever end is higher.
        if (std::abs(p0.X - p1.X) <= 0.00001) {
            a = M_PI / 2;
        } else {
            // The sign is turned because Y grows downwards, and turned again for a segment running
            // leftwards. From (0, 0) to (3, 4) the sine is 0.8 and the angle -53; from (3, 4) to
            // (0, 0) it is -53 again. The text therefore reads left to right in either direction.
            a = -std::asin((p1.Y - p0.Y) / l);
            if (p0.X > p1.X)
                a = -a;
        }
        fCapAngle = RoundToInt(a * 57.29577951308232);
    }
    // The middle is relative to fXYPoint, like the vertices, so moving the whole segment leaves it
    // valid.
    fCapOffset = {(p0.X + p1.X) / 2, (p0.Y + p1.Y) / 2};
    fIsReady = true;
}

std::pair<double, double> TDistance::ArrowAngles() const
{
    // The caption angle runs counter-clockwise, while the sine and cosine in Paint work with Y
    // downwards, hence the minus. The second angle points the opposite way.
    const double a = -fCapAngle * M_PI / 180, b = a + M_PI;
    if (PixCount() < 2)
        return {a, b};
    const TRealPoint p0 = Figure().vertexes[0], p1 = Figure().vertexes[1];
    // The first angle of the pair belongs to the first vertex. The caption angle points
    // rightwards, so the left end takes it, and its arrowhead opens along the line towards the
    // other end; the right end takes the opposite one.
    if (p0.X < p1.X)
        return {a, b};
    if (p0.X > p1.X)
        return {b, a};
    if (p0.Y < p1.Y && fCapAngle != 90)
        return {a, b};
    return {b, a};
}

QString TDistance::SaveRefusedText() const
{
    return QStringLiteral("Ошибка при записи элемента - %1 -> %2").arg(kDistanceCap).arg(fId);
}

bool TDistance::SaveToBase(bool DoVertex)
{
    return SaveElementRow(DoVertex, [this](TClientDataSet &ds) {
        // The length text is written after the coordinates, and a failure there leaves by
        // exception before "Cod" is touched.
        if (!SaveXY(ds))
            throw EAbort(QStringLiteral("Ошибка при записи координат объекта - %1!").arg(kDistanceCap));
        SetField(ds, u"Cod", fCapText);
    });
}

TMI_Object *TDistance::ExportMapInfo(TMapInfoFile &_miFile)
{
    if (PixCount() < 2)
        return nullptr;
    const TRealPoint p0 = Figure().vertexes[0], p1 = Figure().vertexes[1];
    // The width is passed on as one byte, so it is held between 1 and 255: 0.3 gives 1 and 300
    // gives 255.
    const int width = std::clamp(RoundToInt(ViewTol()), 1, 255);
    return _miFile.AddLine({fXYPoint.X + p0.X, fXYPoint.Y + p0.Y}, {fXYPoint.X + p1.X, fXYPoint.Y + p1.Y}, quint8(width),
                           ColorToMIColor(ViewColBorder()));
}

void TDistance::Paint(const TSchemViewParams &vp)
{
    if (!fCanPaint || !IsVisible(&vp))
        return;
    // Without a canvas or a second point there is no segment to draw, and the base painting does
    // the rest.
    if (!vp.Cnv || FigurePixCount(0) < 2) {
        TPolyPixObject::Paint(vp);
        return;
    }
    QPainter &c = *vp.Cnv;
    double w;
    // Printing at scale 1 or above takes the type's print width when that is at least 1, and the
    // segment's own width otherwise. Screen painting and smaller scales use the screen rule.
    if (vp.dScale < 1 || (vp.PaintMode != opmPrint && vp.PaintMode != opmPrintBW))
        w = ScreenLineWidth(vp.dScale);
    else
        w = TypeParams().DefPrintWidth >= 1 ? TypeParams().DefPrintWidth : ViewTol();
    const int width = std::max(1, RoundToInt(w));
    const QVector<QPoint> pts = ScreenPoints(fXYPoint, Figure(), vp);
    int colour;
    c.save();
    if (fXorPaint) {
        colour = 0x00FFFF;
        c.setPen(QPen(ColorToQColor(colour), width));
        c.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        c.drawPolyline(pts.constData(), int(pts.size()));
        c.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        const TRealRect sr = vp.LocalToScreen(fRect);
        if (std::ceil(sr.Right) - std::floor(sr.Left) <= 3 && std::ceil(sr.Bottom) - std::floor(sr.Top) <= 3) {
            // The painter's state is put back before this early exit, as the common restore at the
            // end is not reached. So small a segment gets no arrowheads and no text.
            c.restore();
            TPolyPixObject::Paint(vp);
            return;
        }
        // The first matching state gives the colour, and the arrowheads reuse it. The contour is
        // compared last, so a segment of another contour shows grey only when no earlier state
        // applies and not all contours are shown.
        if (fInEdit)
            colour = GroupColor(cgDistance, 1);
        else if (vp.PaintMode == opmScreenBW || vp.PaintMode == opmPrintBW)
            colour = GroupColor(cgDistance, 2);
        else if (IsShowSelection(vp.PaintMode))
            colour = GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0xFF0000);
        else if (!InPeriod())
            colour = GroupColor(cgEvery, QStringLiteral("NoPeriod"), 0xE1FBAC);
        else if ((ObjectsManadger && fIdKontur == ObjectsManadger->ActiveKontur.Id) || ParamSet.ViewAllKonturs)
            colour = ViewColBorder();
        else
            colour = GroupColor(cgEvery, QStringLiteral("EveryOutKontBorder"), 0x969696);
        c.setPen(QPen(ColorToQColor(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        c.setBrush(Qt::NoBrush);
        PaintFigures(vp, true, false);
    }
    // Arrowheads: their length is the base scale over the current one.
    const double L = vp.fontScale, h = 0.3 * L;
    // Arrowheads with a half-width under one pixel are left out: a length of 3 gives 0.9 and none
    // is drawn, while 10 gives 3, a head 10 long and 6 wide.
    if (h >= 1) {
        c.setPen(QPen(ColorToQColor(colour), std::max(1, RoundToInt(ViewTol()))));
        c.setBrush(ColorToQColor(colour));
        const auto [a0, a1] = ArrowAngles();
        auto arrow = [&](const QPoint &P, double fi) {
            // Turns an offset by the given angle about the vertex, which is the arrowhead's tip;
            // the other two corners lie the arrowhead's length away along that direction.
            auto turn = [&](double x, double y) {
                return QPoint(P.x() + RoundToInt(x * std::cos(fi) - y * std::sin(fi)), P.y() + RoundToInt(x * std::sin(fi) + y * std::cos(fi)));
            };
            const QPoint tri[3] = {P, turn(L, -h), turn(L, h)};
            c.drawPolygon(tri, 3);
        };
        arrow(pts[0], a0);
        arrow(pts[1], a1);
    }
    // The length along the line, centred on the middle.
    if (const TSOTextStyle *st = TypeParams().fontStyle.get(); st && !fCapText.isEmpty()) {
        int height = RoundToInt(st->Height * vp.fontScale);
        if (height != 0) {
            // The limit applies only when it is above 0. After it, a text of 3 pixels or less is
            // not drawn, being unreadable.
            if (st->MaxHeight > 0 && height > st->MaxHeight)
                height = st->MaxHeight;
            if (height > 3) {
                QFont f(st->Name.isEmpty() ? QStringLiteral("Arial") : st->Name);
                f.setPixelSize(height);
                const QFontMetricsF m(f);
                const double cx = m.horizontalAdvance(fCapText);
                const int textColour = vp.PaintMode == opmScreenBW || vp.PaintMode == opmPrintBW ? 0
                                       : IsShowSelection(vp.PaintMode) ? GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0xFF0000)
                                                                        : st->Color;
                const double fi = fCapAngle * M_PI / 180;
                // The text starts half its width back from the middle, measured along the line. At
                // angle 0 it moves left by half the width and stays level; Y takes the opposite
                // sign because the screen's Y points down.
                const double x = (fXYPoint.X + fCapOffset.X) * vp.dScale - vp.DeltaX - cx / 2 * std::cos(fi);
                const double y = (fXYPoint.Y + fCapOffset.Y) * vp.dScale - vp.DeltaY + cx / 2 * std::sin(fi);
                c.setFont(f);
                c.setPen(ColorToQColor(textColour));
                c.setBackgroundMode(Qt::TransparentMode);
                // The origin moves to the text's start before the turn, so the text rotates about
                // that point and not about the canvas corner.
                c.translate(RoundToInt(x), RoundToInt(y));
                // A positive angle turns clockwise in QPainter, so the counter-clockwise caption
                // angle is negated.
                c.rotate(-fCapAngle);
                // Raising the baseline by the descent makes the text stand on the line without
                // crossing it.
                c.drawText(QPointF(0, -m.descent()), fCapText);
            }
        }
    }
    // Besides pen and brush this undoes the shift and the turn, which the base painting must not
    // inherit.
    c.restore();
    TPolyPixObject::Paint(vp);
}

// ---------------------------------------------------------------------------------------------
// TRoad
// ---------------------------------------------------------------------------------------------

TRoad::TRoad(TSchemObjectsArr *Owner) : TPolyPixObject(Owner)
{
    fStyle = std::make_unique<TSOPolylineStyle>(cgRoad, 10);
    SetScaleLine(true);
    fIdNetwork = 0;
    fObjType = obRoad;
}

void TRoad::LoadParamsFromBase(TClientDataSet &DataSet)
{
    // A road belongs to no network, so the id is cleared whatever the base class loaded.
    fIdNetwork = 0;
    // For a road "Angle" holds the width and "Vid" the street's id. Null values leave what the
    // road already has.
    if (const TField *f = DataSet.FindField(u"Angle"); f && !f->IsNull())
        SetTol(f->AsFloat());
    if (const TField *f = DataSet.FindField(u"Color"); f && !f->IsNull())
        SetColBorder(f->AsInteger());
    if (const TField *f = DataSet.FindField(u"Vid"); f && !f->IsNull())
        fIdStreet = f->AsInteger();
    // Unlike the columns above, a null caption empties the street name; a missing column keeps it.
    if (const TField *f = DataSet.FindField(u"StreetCap"))
        fStreetCap = f->IsNull() ? QString() : f->AsString();
}

TElemProperties TRoad::GetProperties()
{
    TElemProperties props = TPolyPixObject::GetProperties();
    auto width = std::make_unique<TFloatProperty>(QStringLiteral("Толщина, пикс"), true);
    width->UpdateValue = [this] { return Tol(); };
    width->SetValue = [this](const double &v) {
        BeginUpdate(true);
        SetTol(v);
        EndUpdate(true);
    };
    props.push_back(std::move(width));
    auto colour = std::make_unique<TColorProperty>(QStringLiteral("Цвет"), true);
    colour->UpdateValue = [this] { return ColBgnd(); };
    colour->SetValue = [this](const int &v) {
        BeginUpdate(false);
        SetColBgnd(v);
        EndUpdate(false);
    };
    props.push_back(std::move(colour));
    return props;
}

bool TRoad::SaveToBase(bool DoVertex)
{
    return SaveElementRow(DoVertex, [this](TClientDataSet &ds) {
        if (!SaveXY(ds))
            throw EAbort(QStringLiteral("Ошибка при записи вершин объекта \"%1\"!").arg(TypeParams().Cap));
        SetField(ds, u"Angle", Tol());
        SetField(ds, u"Color", ColBorder());
        // The street's id is stored and its name is not: the name is taken from "StreetCap" on
        // loading.
        SetField(ds, u"Vid", fIdStreet);
        fIdNetwork = 0;
    });
}

void TRoad::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool)
{
    TdxfExportData d;
    d.Flags = 0;
    d.GlobalWidth = ViewTol();
    d.Color = ExportParams.IsLayerColor ? Clr : ViewColBorder();
    // Pure black is replaced by a dark grey, for the road's own colour and the layer's alike.
    if (d.Color == 0)
        d.Color = 0x1E1E1E;
    std::vector<TFPoint> line;
    for (const TRealPoint &v : Figure().vertexes) {
        TFPoint p;
        // The vertices are relative, so the road's origin is added before the change to drawing
        // coordinates.
        SchemToDXFPoint(p, ExportParams, fXYPoint.X + v.X, fXYPoint.Y + v.Y);
        line.push_back(p);
    }
    d.Points.push_back(std::move(line));
    vDXF.AddPolyLine(d);
}

void TRoad::ResetView()
{
    TPolyPixObject::ResetView();
    SetColBorder(GroupColor(cgRoad, 0));
}

void TRoad::Paint(const TSchemViewParams &vp)
{
    try {
        if (!fCanPaint || !IsVisible(&vp))
            return;
        if (vp.Cnv && FigurePixCount(0) >= 2) {
            QPainter &c = *vp.Cnv;
            const QVector<QPoint> pts = ScreenPoints(fXYPoint, Figure(), vp);
            // The width follows the scale but never falls below one pixel, so a road remains
            // visible when zoomed out.
            int width = RoundToInt(ViewTol() * vp.dScale);
            if (width <= 0)
                width = 1;
            int colour;
            if (fXorPaint || fInEdit)
                colour = GroupColor(cgRoad, 1);
            else if (vp.PaintMode == opmScreenBW || vp.PaintMode == opmPrintBW)
                colour = GroupColor(cgRoad, 2);
            else if (IsShowSelection(vp.PaintMode))
                colour = GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0xFF0000);
            else
                colour = ViewColBorder();
            c.save();
            if (fXorPaint)
                c.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            QPen pen(ColorToQColor(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            pen.setMiterLimit(1);
            c.setPen(pen);
            c.setBrush(Qt::NoBrush);
            c.drawPolyline(pts.constData(), int(pts.size()));
            c.restore();
            // The name is left out during editing. It runs along the same rounded screen points as
            // the line, so both bend at the same places.
            if (!fInEdit)
                PaintStreetCaption(pts, c, vp.ClipR, vp.dScale);
        }
    } catch (...) {
        // a road that cannot be drawn is left out
    }
    // Reached also after a failed drawing, and for a road with no canvas or too few points; a
    // hidden road has already returned.
    TPolyPixObject::Paint(vp);
}

TRoad::TLinePoint TRoad::PointAtDistance(const QVector<QPoint> &Points, double S)
{
    // What remains of the distance after the segments passed so far. With points (0, 0), (10, 0),
    // (10, 20) and a distance of 15, the first segment takes 10, and the remaining 5 gives (10, 5)
    // on the second. A negative distance falls before the first point, on the extended first
    // segment.
    double r = S;
    for (int i = 0; i + 1 < Points.size(); ++i) {
        const QPoint a = Points[i], b = Points[i + 1];
        const double len = std::hypot(double(b.x() - a.x()), double(b.y() - a.y()));
        // A distance ending exactly on a vertex passes to the next segment. From 0 upwards this
        // also skips repeated points, whose zero length would otherwise be divided by.
        if (len > r) {
            TLinePoint out;
            out.P = {RoundToInt(a.x() + (b.x() - a.x()) * r / len), RoundToInt(a.y() + (b.y() - a.y()) * r / len)};
            const double s = std::asin((b.y() - a.y()) / len) * 180 / M_PI;
            // The angle is counter-clockwise and comes out the same for both directions of a
            // sloping segment: (0, 0) to (10, 10) and its reverse both give -45. Forward carries
            // the direction, with an upward vertical counted as forward.
            out.Angle = a.x() == b.x() ? 90 : b.x() > a.x() ? -s : s;
            out.Forward = a.x() < b.x() || (a.x() == b.x() && b.y() < a.y());
            return out;
        }
        r -= len;
    }
    // A distance at or past the end gives the point (-1, -1) with angle 0.
    return {TPoint{-1, -1}, 0, true};
}

void TRoad::DrawStreetChar(QPainter &Canvas, const QFont &Font, int X, int Y, QChar C, double A, double Width, double Height)
{
    const double a = A * M_PI / 180;
    // The offset from the cell's top left corner to its centre, turned by the same angle. For a
    // cell 8 by 10 at 0 degrees it is (4, 5), and at 90 degrees (-5, 4); taking it away puts the
    // centre on the given point.
    const int dX = RoundToInt(std::cos(a) * Width / 2 - std::sin(a) * Height / 2);
    const int dY = RoundToInt(std::sin(a) * Width / 2 + std::cos(a) * Height / 2);
    Canvas.save();
    Canvas.setBackgroundMode(Qt::TransparentMode);
    Canvas.setFont(Font);
    Canvas.translate(X - dX, Y - dY);
    // Turned counter-clockwise by -A degrees, as the font's escapement does.
    Canvas.rotate(A);
    // Drawing one ascent down puts the top of the character's cell at the origin, which the
    // centring above relies on.
    Canvas.drawText(QPointF(0, QFontMetricsF(Font).ascent()), QString(C));
    Canvas.restore();
}

std::vector<double> TRoad::PaintStreetCaption(const QVector<QPoint> &Points, QPainter &Canvas, const TRect &ClipRect, double Scale)
{
    std::vector<double> anchors;
    if (fStreetCap.trimmed().isEmpty())
        return anchors;
    // The letters are 4 pixels lower than the road is wide, so they stay inside it. A width of 10
    // gives 6 at scale 1, and at 0.6 gives 2, too small to draw.
    const int height = RoundToInt(ViewTol() * Scale - 4);
    if (height <= 2)
        return anchors;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(height);
    double L = 0;
    for (int i = 0; i + 1 < Points.size(); ++i)
        L += std::hypot(double(Points[i + 1].x() - Points[i].x()), double(Points[i + 1].y() - Points[i].y()));
    // When the points all coincide there is no line to place the name on.
    if (L == 0)
        return anchors;
    // The advances of the name's characters, measured once for this paint.
    const QFontMetricsF m(font);
    std::vector<double> widths;
    widths.reserve(size_t(fStreetCap.size()));
    for (QChar ch : fStreetCap)
        widths.push_back(m.horizontalAdvance(ch));
    const int cx = RoundToInt(m.horizontalAdvance(fStreetCap));
    const double cy = m.height();
    // The name's width is a divisor below, so a name without width ends here.
    if (cx <= 0)
        return anchors;
    // The name repeats one to three times depending on the room. A road of 1000 pixels and a name
    // of 100 give 4, cut to 3, at 250, 500 and 750; a road of 500 gives one, in the middle. A road
    // shorter than its name still gets one.
    const int n = std::clamp(int(std::floor(L / (2.0 * cx) - 1)), 1, 3);
    const int step = RoundToInt(L / (n + 1));
    Canvas.save();
    Canvas.setPen(Qt::black);
    for (int k = 1; k <= n; ++k) {
        const double s = double(k) * step;
        const TLinePoint at = PointAtDistance(Points, s);
        // The anchor alone decides: if it lies outside the clip rectangle, the whole repeat is
        // skipped, including letters that might reach inside.
        if (at.P.X < ClipRect.Left || at.P.X >= ClipRect.Right || at.P.Y < ClipRect.Top || at.P.Y >= ClipRect.Bottom)
            continue;
        anchors.push_back(s);
        double q = s - cx / 2;
        const int count = int(fStreetCap.size());
        for (int j = 0; j < count; ++j) {
            // The direction is taken once, at the anchor, and holds for the whole name. On a road
            // running leftwards the letters are laid from last to first, so the name still reads
            // from left to right.
            const int i = at.Forward ? j : count - 1 - j;
            // Each character centred on the middle of its own advance, so that the name is centred
            // on its anchor.
            const TLinePoint p = PointAtDistance(Points, q + widths[size_t(i)] / 2);
            // PointAtDistance gives a counter-clockwise angle and DrawStreetChar turns clockwise,
            // hence the minus.
            DrawStreetChar(Canvas, font, p.P.X, p.P.Y, fStreetCap[i], -p.Angle, widths[size_t(i)], cy);
            q += widths[size_t(i)];
        }
    }
    Canvas.restore();
    // Returns the distances of the repeats that were drawn, leaving out those skipped by the clip;
    // an empty list means no name was painted.
    return anchors;
}

// ---------------------------------------------------------------------------------------------
// Installation
// ---------------------------------------------------------------------------------------------

void CreateElemIcons()
{
    for (const char *name : {"ICON_PNS_png", "ICON_ZAD_png", "ICON_REG_png", "ICON_ISTOK_png", "ICON_DRAINCLEAR_png",
                             "ICON_RESERVUAR_png", "ICON_TK_NOT_CALC_png"})
        ElemIcon(QString::fromLatin1(name));
}

void InstallMapObjectClasses()
{
    CreateElemIcons();
    const std::pair<TObjType, TElemClass> classes[] = {
        {obTxt, [](TSchemObjectsArr *Owner) -> TSchemObject * { return new TTextObject(Owner); }},
        {obDistance, [](TSchemObjectsArr *Owner) -> TSchemObject * { return new TDistance(Owner); }},
        {obRoad, [](TSchemObjectsArr *Owner) -> TSchemObject * { return new TRoad(Owner); }},
    };
    for (const auto &[type, make] : classes)
        if (ObjTypes()[type].ElemClass != make)
            ObjTypes()[type].SetElemClass(make);
}
