/*
 * Keeps an element's outline as figures of vertices relative to fXYPoint and answers geometric
 * questions about it, adding the origin back wherever absolute points are needed. Loaders and
 * Reproject put absolute points into the figures with a zero origin, and then MakeRelativePix or
 * ResetOrigin moves the common offset into the origin. The active figure is read as
 * fFigures[fActFig] without a check, so the list must keep at least one figure and
 * ClampActiveFigure must follow a change that can shorten it. Style getters read the element's own
 * style, while their View counterparts look at the drawing style first.
 */
#include "model/PolyPixObject.h"
#include "model/PreparedOutline.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "geo/SystemCoordinates.h"
#include "geo/PolyLineTouch.h"
#include "schemcore/EditFrame.h"
#include "platform/MessageBox.h"
#include "shell/SchemFormBase.h"
#include "shell/settings/VLSettings.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Types whose world-unit line width is compared in world units by the hit test.
bool ScalesLineInWorld(TObjType t)
{
    return t == obEL_Truba || t == obLine || t == obDistance || t == obIsoline || t == obKadastr || t == obRoad;
}

TRealPoint Absolute(const TRealPoint &Origin, const TRealPoint &V)
{
    return {Origin.X + V.X, Origin.Y + V.Y};
}

// Left and right (top and bottom) apart by 2 where they meet.
void WidenFlat(TRealRect &R)
{
    // Each axis is tested alone: a vertical line at X 5 gets X from 4 to 6, and its Y range stays.
    if (R.Left == R.Right) {
        R.Left -= 1;
        R.Right += 1;
    }
    if (R.Top == R.Bottom) {
        R.Top -= 1;
        R.Bottom += 1;
    }
}

// A value of a line style record; Default without one.
template <class T>
T Read(const TSOPolylineStyle *S, T (TSOPolylineStyle::*Get)() const, T Default)
{
    // Calls the getter through its member pointer, so the style getters below need no null test of
    // their own.
    return S ? (S->*Get)() : Default;
}

// Mean of a figure's vertices; (0, 0) for an empty figure.
TRealPoint MeanOf(const TVertexArr &F)
{
    TRealPoint sum;
    for (const TRealPoint &v : F.vertexes)
        sum.Offset(v);
    // A plain mean of the vertices, not weighted by edge length. The count test avoids a division
    // by zero.
    return F.Count() ? TRealPoint{sum.X / F.Count(), sum.Y / F.Count()} : TRealPoint{};
}

// The least X and the least Y over all vertices of all figures; false when all are empty.
bool LeastOf(const std::vector<TVertexArr> &Figures, TRealPoint &P)
{
    // X and Y are minimised apart, so P need not be a vertex: (0, 5) and (5, 0) give (0, 0). When
    // the result is false, P is left as the caller passed it.
    bool any = false;
    for (const TVertexArr &f : Figures) {
        double x, y;
        if (!f.GetMinXY(x, y))
            continue;
        P = any ? TRealPoint{std::min(P.X, x), std::min(P.Y, y)} : TRealPoint{x, y};
        any = true;
    }
    return any;
}

} // namespace

// Starts with one empty figure, so that active index 0 is valid before anything is loaded.
TPolyPixObject::TPolyPixObject(TSchemObjectsArr *Owner) : TSchemObject(Owner), fFigures(1)
{
}

// ---------------------------------------------------------------------------------------------
// Figures
// ---------------------------------------------------------------------------------------------

TPolyPixObject::~TPolyPixObject()
{
    FreeFrame();
}

void TPolyPixObject::ClampActiveFigure()
{
    if (fActFig < 0 || fActFig >= FiguresCount())
        fActFig = 0;
}

// Figures below the new count keep their vertices. The maximum is taken before the cast, as a
// negative int turned into size_t would ask for a huge list.
void TPolyPixObject::SetFiguresCount(int Value)
{
    fFigures.resize(size_t(std::max(1, Value)));
    ClampActiveFigure();
    if (Owner())
        Owner()->FiguresChanged();
}

void TPolyPixObject::SetPixCount(int Value)
{
    fFigures[size_t(fActFig)].SetCount(Value);
}

int TPolyPixObject::FigurePixCount(int Figure) const
{
    return Figure >= 0 && Figure < FiguresCount() ? fFigures[size_t(Figure)].Count() : 0;
}

// An index outside falls back to the active figure here, while FigurePixCount answers 0 for the
// same index. A loop over vertices should therefore take its bound from FigurePixCount with that
// same index.
const TVertexArr &TPolyPixObject::Figure(int Ind) const
{
    return fFigures[size_t(Ind >= 0 && Ind < FiguresCount() ? Ind : fActFig)];
}

TPoint TPolyPixObject::GetVertex(int i, int Figure) const
{
    const TRealPoint v = GetRVertex(i, Figure);
    TPoint p;
    // One coordinate that does not fit discards both, so no half-converted point is returned.
    if (!TryRoundToInt(v.X, p.X) || !TryRoundToInt(v.Y, p.Y))
        return {};
    return p;
}

TRealPoint TPolyPixObject::GetRVertex(int i, int Figure) const
{
    return this->Figure(Figure < 0 ? fActFig : Figure).vertex(i);
}

void TPolyPixObject::UpdateVertex(int Ind, const TRealPoint &P)
{
    fFigures[size_t(fActFig)].SetVertex(Ind, P);
}

void TPolyPixObject::SetVertexArray(const TRealPointsArr &V)
{
    fFigures[size_t(fActFig)].CopyFrom(V);
}

// The origin is not touched: the lists must already be relative to the current fXYPoint.
void TPolyPixObject::SetVertexArray(const std::vector<TRealPointsArr> &V)
{
    // Old figures are all replaced by empty ones first; an empty V leaves a single empty figure.
    fFigures.assign(std::max<size_t>(1, V.size()), TVertexArr());
    for (size_t i = 0; i < V.size(); ++i)
        fFigures[i].CopyFrom(V[i]);
    ClampActiveFigure();
}

TRealPointsArr TPolyPixObject::GetPoints() const
{
    TRealPointsArr out = fFigures[size_t(fActFig)].vertexes;
    for (TRealPoint &p : out)
        p.Offset(fXYPoint);
    return out;
}

// The points are made absolute before the conversion, because a change of coordinate system is in
// general not linear and offsets from the origin cannot be converted by themselves.
TRealPointsArr TPolyPixObject::GetIshProjPoints(int Ind) const
{
    TRealPointsArr out = Figure(Ind).vertexes;
    for (TRealPoint &p : out)
        p.Offset(fXYPoint);
    // Without both systems the points are returned unconverted, in the view's system.
    if (ViewSystemCoord && SystemCoord)
        ViewSystemCoord->ReprojectPoints(*SystemCoord, out);
    return out;
}

// The origin stays where it is: with origin (100, 100) the point (110, 105) is stored as (10, 5).
// This is the inverse of GetPoints, and the inspector's vertex entry uses the two as a pair.
void TPolyPixObject::SetPoints(const TRealPointsArr &Points)
{
    BeginUpdate(true);
    TRealPointsArr rel = Points;
    for (TRealPoint &p : rel)
        p.Offset(-fXYPoint.X, -fXYPoint.Y);
    fFigures[size_t(fActFig)].CopyFrom(rel);
    EndUpdate(true);
}

void TPolyPixObject::NewFigure()
{
    BeginUpdate(true);
    fFigures.emplace_back();
    fActFig = FiguresCount() - 1;
    EndUpdate(true);
}

// The active index is not moved along with its figure. With three figures and figure 1 active,
// deleting figure 0 leaves index 1, which is now the former figure 2; deleting figure 2 while it
// is active makes figure 0 active.
void TPolyPixObject::DeleteFigure(int Ind)
{
    if (Ind == -1)
        Ind = fActFig;
    if (FiguresCount() < 2 || Ind < 0 || Ind >= FiguresCount())
        return;
    BeginUpdate(true);
    fFigures.erase(fFigures.begin() + Ind);
    ClampActiveFigure();
    EndUpdate(true);
}

// ---------------------------------------------------------------------------------------------
// Origin
// ---------------------------------------------------------------------------------------------

void TPolyPixObject::MakeRelativePix()
{
    // Copied before the loop, since the first figure is itself shifted by this value. The origin
    // is then assigned, not added to, so it has to be (0, 0) on entry or the absolute geometry
    // moves.
    const TRealPoint o = fFigures.front().First();
    for (TVertexArr &f : fFigures)
        f.Offset(-o.X, -o.Y);
    fXYPoint = o;
}

// Unlike MakeRelativePix this adds to the origin, so it can be called at any time. Origin (100,
// 100) with vertices (-5, 2) and (3, -4) becomes origin (95, 96) with vertices (0, 6) and (8, 0).
// With no vertices at all nothing changes.
void TPolyPixObject::ResetOrigin(bool KeepCaption)
{
    TRealPoint least;
    if (!LeastOf(fFigures, least))
        return;
    for (TVertexArr &f : fFigures)
        f.Offset(-least.X, -least.Y);
    fXYPoint.Offset(least);
    // The caption is placed by an offset from the origin. The origin has just moved by least, so
    // the offset gives up the same amount and the caption stays where it was.
    if (KeepCaption && CapObj)
        CapObj->UpdatePos(false, {CapObj->xCap() - least.X, CapObj->yCap() - least.Y});
}

void TPolyPixObject::RemoveClosingVertex()
{
    // The count test keeps a figure of one vertex, whose first and last are the same. At most one
    // vertex goes from each figure: A, B, A, A becomes A, B, A.
    for (TVertexArr &f : fFigures)
        if (f.Count() > 1 && f.vertexes.back() == f.vertexes.front())
            f.vertexes.pop_back();
}

// ---------------------------------------------------------------------------------------------
// Style
// ---------------------------------------------------------------------------------------------

TSOPolylineStyle *TPolyPixObject::LineRec() const
{
    return dynamic_cast<TSOPolylineStyle *>(fStyle.get());
}

// A drawing style that is not a line style record counts as absent here, so the element's own line
// settings still apply.
const TSOPolylineStyle *TPolyPixObject::ViewLineRec() const
{
    if (const auto *d = dynamic_cast<const TSOPolylineStyle *>(fDrawingStyle))
        return d;
    return LineRec();
}

double TPolyPixObject::Tol() const
{
    return Read(LineRec(), &TSOPolylineStyle::Tol, 0.0);
}

// Change runs whether or not the object is ready; just the repaint bracket depends on it. Change
// must not alter fIsReady, or BeginUpdate and EndUpdate would no longer pair up.
void TPolyPixObject::ChangeShown(const std::function<void()> &Change)
{
    if (fIsReady)
        BeginUpdate(true);
    Change();
    if (fIsReady)
        EndUpdate(true);
}

void TPolyPixObject::SetTol(double Value)
{
    TSOPolylineStyle *s = LineRec();
    // An equal width is skipped, which saves a repaint.
    if (s && s->Tol() != Value)
        ChangeShown([s, Value] { s->SetTol(Value); });
}

void TPolyPixObject::SetUserTol(double Value)
{
    if (!LineRec())
        return;
    SetTol(Value);
    // Marked even when SetTol found the width unchanged, so a user's choice of the current width
    // is saved too.
    fChangedColumns |= rcWidth;
}

double TPolyPixObject::ViewTol() const
{
    // Without a line style record the 0.0 default also ends up as 1, so a line is not lost for
    // want of a width.
    const double t = Read(ViewLineRec(), &TSOPolylineStyle::Tol, 0.0);
    return t < 1 ? 1 : t;
}

TLineStyle *TPolyPixObject::LineStyle() const
{
    return Read<TLineStyle *>(LineRec(), &TSOPolylineStyle::LineStyle, nullptr);
}

void TPolyPixObject::SetLineStyle(TLineStyle *Value)
{
    if (TSOPolylineStyle *s = LineRec())
        s->SetLineStyle(Value);
}

TLineStyle *TPolyPixObject::ViewLineStyle() const
{
    return Read<TLineStyle *>(ViewLineRec(), &TSOPolylineStyle::LineStyle, nullptr);
}

bool TPolyPixObject::ScaleLine() const
{
    return Read(LineRec(), &TSOPolylineStyle::ScaleLine, false);
}

void TPolyPixObject::SetScaleLine(bool Value)
{
    TSOPolylineStyle *s = LineRec();
    if (s && s->ScaleLine() != Value)
        ChangeShown([s, Value] { s->SetScaleLine(Value); });
}

bool TPolyPixObject::ViewScaleLine() const
{
    return Read(ViewLineRec(), &TSOPolylineStyle::ScaleLine, false);
}

std::uint8_t TPolyPixObject::LineType() const
{
    return Read<std::uint8_t>(LineRec(), &TSOPolylineStyle::LineType, 0);
}

void TPolyPixObject::SetLineType(std::uint8_t Value)
{
    if (TSOPolylineStyle *s = LineRec())
        s->SetLineType(Value);
}

std::uint8_t TPolyPixObject::ViewLineType() const
{
    return Read<std::uint8_t>(ViewLineRec(), &TSOPolylineStyle::LineType, 0);
}

TFillStyle *TPolyPixObject::FillStyle() const
{
    const auto *s = dynamic_cast<const TSOPolygonStyle *>(fStyle.get());
    return s ? s->FillStyle() : nullptr;
}

void TPolyPixObject::SetFillStyle(TFillStyle *Value)
{
    if (auto *s = dynamic_cast<TSOPolygonStyle *>(fStyle.get()))
        s->SetFillStyle(Value);
}

TFillStyle *TPolyPixObject::ViewFillStyle() const
{
    // A drawing style that is set but is no polygon style gives no fill here; unlike ViewLineRec
    // there is no fall back to the own style.
    const TSOBaseStyle *v = fDrawingStyle ? fDrawingStyle : fStyle.get();
    const auto *s = dynamic_cast<const TSOPolygonStyle *>(v);
    return s ? s->FillStyle() : nullptr;
}

bool TPolyPixObject::IsVisibleVertex() const
{
    if (!fInEdit || !ObjectsManadger)
        return false;
    const TObjMode m = ObjectsManadger->CurrObjMode();
    return m == omVertex || m == omGeomRect;
}

void TPolyPixObject::ResetView()
{
    TSchemObject::ResetView();
    // Goes through SetTol and not SetUserTol, so going back to the default is not marked as a
    // width to save.
    SetTol(GetDefTol());
}

// ---------------------------------------------------------------------------------------------
// Vertex editing: the editor's operations on the vertices
// ---------------------------------------------------------------------------------------------


// ---------------------------------------------------------------------------------------------
// Bounds
// ---------------------------------------------------------------------------------------------

TRealRect TPolyPixObject::FigureRect(int Figure) const
{
    // An index outside gives an empty rectangle, not that of the active figure as Figure() would.
    if (Figure < 0 || Figure >= FiguresCount())
        return {};
    return fFigures[size_t(Figure)].GetRect(fXYPoint.X, fXYPoint.Y);
}

// Both the element's frame and the edit rectangle come from here. The first takes all figures, the
// second all of them just in group edit.
TRealRect TPolyPixObject::FiguresRect(bool All) const
{
    TRealRect r;
    if (All) {
        // An empty figure has no place: it does not pull the rectangle to (0, 0).
        bool any = false;
        for (int i = 0; i < FiguresCount(); ++i) {
            if (fFigures[size_t(i)].Count() == 0)
                continue;
            const TRealRect f = FigureRect(i);
            if (any) {
                r.Left = std::min(r.Left, f.Left);
                r.Right = std::max(r.Right, f.Right);
                r.Top = std::min(r.Top, f.Top);
                r.Bottom = std::max(r.Bottom, f.Bottom);
            } else {
                r = f;
                any = true;
            }
        }
    } else {
        r = FigureRect(fActFig);
    }
    // A horizontal or vertical line has no extent on one axis, so it is widened; a polygon's
    // rectangle is returned exactly.
    if (!GetIsPolygon())
        WidenFlat(r);
    return r;
}

TRealRect TPolyPixObject::CalcFrameRect() const
{
    return FiguresRect(true);
}

TRealRect TPolyPixObject::GetEditRect() const
{
    return FiguresRect(fIsGroupEdit);
}

TRealRect TPolyPixObject::GetScreenRect(int DeltaX, int DeltaY, double Sc) const
{
    // f is the reach around the rectangle in pixels, and one more is added below. A polyline 10
    // pixels wide gives f 5 and a margin of 6; one 3 pixels wide gives 1.5, rounded to 2, and a
    // margin of 3.
    int f = 1;
    if (TypeParams().GeomType == gPolyline) {
        f = RoundToInt(GetScaleTol(Sc) / 2);
        if (f < 2)
            f = 1;
    }
    // Any existing edit frame raises the reach to at least 7, even when it belongs to another
    // element, as EditFrame is not compared with this one.
    if (f < 8 && EditFrame)
        f = 7;
    if (f < 3 && IsVisibleVertex())
        f = 2;
    const double m = double(f) + 1;
    return {fRect.Left * Sc - DeltaX - m, fRect.Right * Sc - DeltaX + m, fRect.Top * Sc - DeltaY - m,
            fRect.Bottom * Sc - DeltaY + m};
}

TPoint TPolyPixObject::GetPicsPoint(int DeltaX, int DeltaY, double Scale) const
{
    const TRealPoint c = CenterMass(-1);
    return {RoundToInt(c.X * Scale - DeltaX), RoundToInt(c.Y * Scale - DeltaY)};
}

double TPolyPixObject::GetScaleTol(double Sc) const
{
    const TLineStyle *ls = ViewLineStyle();
    // The width of a composite style is taken as pixels and ignores Sc. A plain width is
    // multiplied: ViewTol 4 at scale 0.5 gives 2.
    const double r = ls ? ls->Width : ViewTol() * Sc;
    return r == 0 ? 1 : r;
}

// ---------------------------------------------------------------------------------------------
// Hit tests and distances
// ---------------------------------------------------------------------------------------------

bool TPolyPixObject::HitTest(double X, double Y, double _Sc) const
{
    // A miss in the base test ends the matter; the figures are examined only after it passes.
    if (!TSchemObject::HitTest(X, Y, _Sc))
        return false;
    return HitsLine() ? HitLine(X, Y, _Sc) : HitArea(X, Y, _Sc);
}

bool TPolyPixObject::HitsLine() const
{
    // An obKadastr is hit by its boundary even though it is a polygon, so a click in its interior
    // does not select it.
    return !GetIsPolygon() || fObjType == obKadastr;
}

bool TPolyPixObject::HitArea(double X, double Y, double Sc) const
{
    const TRealPoint p{X, Y};
    // Each figure is tested by itself and one hit is enough. There is no even-odd count over the
    // figures as in VertexInside, so an inner figure does not cut a hole out of the outer one.
    for (int i = FiguresCount() - 1; i >= 0; --i)
        if (fFigures[size_t(i)].HitPointMoved(p, fXYPoint, Sc))
            return true;
    return false;
}

bool TPolyPixObject::HitLine(double X, double Y, double Sc) const
{
    // X and Y come in scaled units and Sc must not be 0. The distance is found in world units and
    // then turned back into pixels, unless the width itself is in world units. With width 4, scale
    // 0.5 and a world distance of 3, the pixel test sees 1.5 against 2 and hits, while the world
    // test sees 3 against 2 and misses.
    double d = DistToPoint(X / Sc, Y / Sc);
    if (!(ScalesLineInWorld(fObjType) && ViewScaleLine() && !ViewLineStyle()))
        d *= Sc;
    return GetScaleTol(1) / 2 > d;
}

double TPolyPixObject::DistToPoint(double X, double Y) const
{
    // Moving the one point by the origin saves moving every vertex. Only the active figure is
    // measured.
    const TRealPoint p{X - fXYPoint.X, Y - fXYPoint.Y};
    const TRealPointsArr &v = fFigures[size_t(fActFig)].vertexes;
    // The largest double is no less than half a line width, so an empty figure is never hit in
    // HitLine.
    if (v.empty())
        return std::numeric_limits<double>::max();
    if (v.size() == 1)
        return p.Distance(v.front());
    double best = DistanceToSegment(v[0], v[1], p);
    for (size_t i = 1; i + 1 < v.size(); ++i)
        best = std::min(best, DistanceToSegment(v[i], v[i + 1], p));
    // The closing edge is not among the stored segments, because a polygon is held open, and has
    // to be measured separately.
    if (GetIsPolygon())
        best = std::min(best, DistanceToSegment(v.back(), v.front(), p));
    return best;
}

// Vertices are brought into window coordinates and compared with a square that includes its
// border. World X 100 at scale 0.5 with DeltaX 10 stands at 40, so window X from 38 to 42 matches.
// Where grips overlap, the lowest index wins.
int TPolyPixObject::InVertex(TSchemFormBase *Sender, double X, double Y) const
{
    const TSchemViewParams *vp = Sender ? Sender->ViewParams() : nullptr;
    if (!vp)
        return -1;
    const TVertexArr &f = fFigures[size_t(fActFig)];
    for (int i = 0; i < f.Count(); ++i) {
        const TRealPoint v = f.vertex(i);
        const double sx = (fXYPoint.X + v.X) * vp->dScale - vp->DeltaX;
        const double sy = (fXYPoint.Y + v.Y) * vp->dScale - vp->DeltaY;
        if (sx - 2 <= X && X <= sx + 2 && sy - 2 <= Y && Y <= sy + 2)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Measures and centres
// ---------------------------------------------------------------------------------------------

double TPolyPixObject::GetDlina() const
{
    // Measuring is left to the view's coordinate system, which gets the origin and the relative
    // vertices; without a system the length reads as 0.
    if (!ViewSystemCoord)
        return 0;
    const bool poly = GetIsPolygon();
    if (!fIsGroupEdit)
        return ViewSystemCoord->Distance(fXYPoint, fFigures[size_t(fActFig)].vertexes, poly);
    double sum = 0;
    for (const TVertexArr &f : fFigures)
        sum += ViewSystemCoord->Distance(fXYPoint, f.vertexes, poly);
    return sum;
}

double TPolyPixObject::GetArea() const
{
    if (!ViewSystemCoord)
        return 0;
    if (!fIsGroupEdit)
        return ViewSystemCoord->Area(fXYPoint, fFigures[size_t(fActFig)].vertexes);
    double sum = 0;
    for (const TVertexArr &f : fFigures)
        sum += ViewSystemCoord->Area(fXYPoint, f.vertexes);
    return sum;
}

TRealPoint TPolyPixObject::CenterMass(int _Figure) const
{
    // For a line the figure number is ignored and the active figure is used.
    if (!GetIsPolygon())
        return GetCenterLine();
    const TVertexArr &f = Figure(_Figure);
    if (f.Count() == 0)
        return fXYPoint;
    if (f.Count() == 1)
        return Absolute(fXYPoint, f.vertexes.front());
    // Center() gives (0, 0) when the outline has no length: the origin then.
    return Absolute(fXYPoint, f.Center());
}

TRealPoint TPolyPixObject::GetCenterLine() const
{
    const TVertexArr &f = fFigures[size_t(fActFig)];
    // Fewer than two vertices have no middle segment; the point just off the origin is returned in
    // its place.
    if (f.Count() < 2)
        return Absolute(fXYPoint, {-1, -1});
    return Absolute(fXYPoint, f.GetCenterLine());
}

double TPolyPixObject::GetCenterAngle() const
{
    return fFigures[size_t(fActFig)].GetCenterAngle();
}

int TPolyPixObject::MidleX() const
{
    // The mean follows the number of vertices, not their spacing: origin X 100 with vertices at 0,
    // 0 and 10 gives 103.33, rounded to 103. CenterMass is the one that weights by length.
    return RoundToInt(fXYPoint.X + MeanOf(fFigures[size_t(fActFig)]).X);
}

int TPolyPixObject::MidleY() const
{
    return RoundToInt(fXYPoint.Y + MeanOf(fFigures[size_t(fActFig)]).Y);
}

TRealPoint TPolyPixObject::LeftPoint() const
{
    TRealPoint least;
    if (fFigures.front().Count() == 0 || !LeastOf(fFigures, least))
        return fXYPoint;
    return Absolute(fXYPoint, least);
}

// ---------------------------------------------------------------------------------------------
// Regions and intersections
// ---------------------------------------------------------------------------------------------

QRegion TPolyPixObject::GetRegion(double _sc, double _DX, double _DY) const
{
    // Points are rounded to pixels before the region is built, so small figures at a low scale can
    // collapse to nothing.
    QPolygon pts;
    for (const TRealPoint &v : fFigures[size_t(fActFig)].vertexes)
        pts.append(QPoint(RoundToInt((fXYPoint.X + v.X) * _sc - _DX), RoundToInt((fXYPoint.Y + v.Y) * _sc - _DY)));
    // With odd-even filling, the parts where a self-crossing outline overlaps itself twice are
    // left out of the region.
    if (GetIsPolygon())
        return pts.size() > 2 ? QRegion(pts, Qt::OddEvenFill) : QRegion();
    if (pts.size() < 2)
        return QRegion();
    // The width is used in pixels as it is; _sc affects just the points.
    int width = RoundToInt(ViewTol());
    if (width == 0)
        width = 1;
    QPainterPath line;
    line.addPolygon(QPolygonF(pts));
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QRegion r;
    // The stroke comes back as several polygons that may overlap, so they are united. Winding fill
    // keeps a spot filled where the stroke runs over itself, which odd-even filling would punch
    // out.
    for (const QPolygonF &p : stroker.createStroke(line).toFillPolygons())
        r += QRegion(p.toPolygon(), Qt::WindingFill);
    return r;
}

bool TPolyPixObject::IntersectRect(const TRealRect &_Rect) const
{
    try {
        for (const TVertexArr &f : fFigures)
            if (RectTouchesPlacedPolyLine(_Rect, f.vertexes, fXYPoint))
                return true;
    } catch (...) {
        return false;
    }
    return false;
}

// The test is one-sided: just this element's vertices are looked up in aObj's region. Two outlines
// whose edges cross with no vertex of this one inside give false, and swapping the two can change
// the answer.
bool TPolyPixObject::IntersectPoly(const TPolyPixObject *aObj) const
{
    const TSchemFormBase *w = ActiveSchemForm();
    const TSchemViewParams *vp = w ? w->ViewParams() : nullptr;
    if (!aObj || !vp)
        return false;
    // Both the region and the vertices leave out the window's scroll offset, so they agree with
    // each other; adding it to one side alone would break the test.
    const QRegion region = aObj->GetRegion(vp->dScale, 0, 0);
    for (const TRealPoint &v : fFigures[size_t(fActFig)].vertexes) {
        const QPoint p(RoundToInt((fXYPoint.X + v.X) * vp->dScale), RoundToInt((fXYPoint.Y + v.Y) * vp->dScale));
        if (region.contains(p))
            return true;
    }
    return false;
}

bool TPolyPixObject::VertexInside(const TPolyPixObject &Outline) const
{
    // The outline is prepared for this one call and dropped afterwards.
    return TPreparedOutline(Outline).HoldsVertexOf(*this);
}

// ---------------------------------------------------------------------------------------------
// Validity, re-projection, cancelling
// ---------------------------------------------------------------------------------------------

bool TPolyPixObject::IsValid(bool _NeedMessage)
{
    const bool poly = GetIsPolygon();
    // Only the active figure is counted, so a short figure elsewhere in the element does not make
    // it invalid.
    if (PixCount() > (poly ? 2 : 1))
        return true;
    if (_NeedMessage)
        ShowMessage(poly ? QStringLiteral("Элемент должен содержать минимум 3 точки")
                         : QStringLiteral("Элемент должен содержать минимум 2 точки"));
    return false;
}

// The vertices must be absolute before the conversion, as offsets cannot be converted alone. The
// origin is cleared afterwards because ResetOrigin adds the least corner to it; the old origin
// left in place would be counted twice.
void TPolyPixObject::Reproject(const TSystemCoord &_SrcSC, const TSystemCoord &_DestSC)
{
    for (TVertexArr &f : fFigures) {
        for (TRealPoint &p : f.vertexes)
            p.Offset(fXYPoint);
        _SrcSC.ReprojectPoints(_DestSC, f.vertexes);
    }
    fXYPoint = {};
    // The caption's offset is left as it was, so the caption follows the new origin.
    ResetOrigin(false);
}

void TPolyPixObject::Cancel()
{
    TSchemObject::Cancel();
    if (fId >= 0)
        EndUpdate(false);
}

// ---------------------------------------------------------------------------------------------
// Inspector entries
// ---------------------------------------------------------------------------------------------

TElemProperties TPolyPixObject::GetProperties()
{
    TElemProperties props = TSchemObject::GetProperties();
    const bool poly = GetIsPolygon();

    auto vertexes = std::make_unique<TVertexArrProperty>(QStringLiteral("Вершины"), true);
    // A setting beyond ctLatLong is cut to ctLatLong, so the cast cannot give a later coordinate
    // type.
    vertexes->SetCoordType(TCoordType(std::min<int>(ParamSet.PropertiesEditor.CoordsMetric, ctLatLong)));
    // The entries hold this element's pointer in their callbacks and read it each time they are
    // used, so they must not outlive the element.
    vertexes->UpdateValue = [this] { return GetPoints(); };
    vertexes->SetValue = [this](const TRealPointsArr &v) { SetPoints(v); };
    props.push_back(std::move(vertexes));

    auto lineStyle = std::make_unique<TLineStyleProperty>(QStringLiteral("Стиль линии"), true);
    lineStyle->UpdateValue = [this] { return LineStyle(); };
    lineStyle->SetValue = [this](TLineStyle *const &v) { SetLineStyle(v); };
    props.push_back(std::move(lineStyle));

    // props is captured by reference, which is fine because measure is used just inside this call.
    // The callback it stores copies Get and keeps no reference to a local.
    auto measure = [this, &props](const QString &Name, double (TPolyPixObject::*Get)() const) {
        auto p = std::make_unique<TFloatProperty>(Name, false);
        p->UpdateValue = [this, Get] { return (this->*Get)(); };
        props.push_back(std::move(p));
    };
    if (poly) {
        auto fillStyle = std::make_unique<TFillStyleProperty>(QStringLiteral("Стиль заливки"), true);
        fillStyle->UpdateValue = [this] { return FillStyle(); };
        fillStyle->SetValue = [this](TFillStyle *const &v) { SetFillStyle(v); };
        props.push_back(std::move(fillStyle));
        measure(QStringLiteral("Периметр, м"), &TPolyPixObject::GetDlina);
        measure(QStringLiteral("Площадь, м2"), &TPolyPixObject::GetArea);
    } else if (fObjType != obDistance) {
        measure(QStringLiteral("Длина, м"), &TPolyPixObject::GetDlina);
    }
    return props;
}
