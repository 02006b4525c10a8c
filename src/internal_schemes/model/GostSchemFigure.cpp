/*
 * Keeps a drawing as a list of vertices plus its border and fill attributes, and handles editing,
 * hit testing, storing and painting it. Most vertex edits run between BeginUpdate and EndUpdate,
 * while appending a vertex or aligning to the grid calls UpdateRect directly. In move mode a
 * button press records the vertex under the pointer in the parent, mouse moves read that index to
 * drag one vertex or the whole figure, and the release may snap an end to another element.
 * Attributes and vertices are stored together in the XY field, the line style separately as an id
 * in Vid. Vertices stay in scheme units, and painting converts them to pixels.
 */
#include "internal_schemes/model/GostSchemFigure.h"
#include "internal_schemes/model/GostObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/RasterLines.h"
#include "platform/core/TextError.h"
#include "shell/server/ClientDataModul.h"
#include "styles/LineStylesClasses.h"
#include <QPainter>
#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Serves both as the radius for finding a vertex and as the smallest tolerance for hitting the
// line, so changing it affects clicks, dragging and the appending of vertices.
constexpr double kVertexHit = 3;
constexpr double kDefaultWidthMM = 0.5;

} // namespace

TGostSchemFigure::TGostSchemFigure(TGostSchemeHost *_Parent) : TGostSchemeObject(_Parent, gobGeomFig)
{
    fAttrs.BorderWidth = kDefaultWidthMM;
}

void TGostSchemFigure::RepaintScheme()
{
    if (fParent)
        fParent->Repaint();
}

void TGostSchemFigure::SetBorderColor(int Value)
{
    fAttrs.BorderColor = Value;
    RepaintScheme();
}

void TGostSchemFigure::SetFillColor(int Value)
{
    fAttrs.FillColor = Value;
    RepaintScheme();
}

// The width is part of the margin in GetFrameRect, so the stored rectangle is refreshed before the
// repaint. A stored 0 is kept as 0, and PenWidth replaces it with the default only when drawing.
void TGostSchemFigure::SetBorderWidth(double Value)
{
    fAttrs.BorderWidth = Value > 0 ? Value : 0;
    UpdateRect();
    RepaintScheme();
}

void TGostSchemFigure::SetUseFill(bool Value)
{
    fAttrs.UseFill = Value;
    RepaintScheme();
}

void TGostSchemFigure::SetIsClosed(bool Value)
{
    fAttrs.IsClosed = Value;
    RepaintScheme();
}

// The style is held by plain pointer and not deleted here, so it must outlive the figure or be
// replaced first. Null means the plain pen with the border width.
void TGostSchemFigure::SetLineStyle(TLineStyle *Value)
{
    fBorderStyle = Value;
    RepaintScheme();
}

void TGostSchemFigure::StartNew(const TRealPoint &_P)
{
    fPoints = {_P};
    UpdateRect();
}

// Snapping comes before the search for a near vertex, so two clicks that round to the same grid
// node give one vertex. With a step of 5, X of 12.4 and 11 both become 10. A click close to the
// first vertex is dropped too, which means a figure is closed through SetIsClosed and not by
// repeating its start.
void TGostSchemFigure::AddNewVertex(const TRealPoint &_P)
{
    TRealPoint p = _P;
    const double step = fParent ? fParent->GridStep() : 0;
    if (fParent && fParent->UseAlignToGrid() && step > 0)
        p = {std::round(p.X / step) * step, std::round(p.Y / step) * step};
    if (HitPivots(p, true) != -1)
        return;
    fPoints.push_back(p);
    if (fParent)
        fParent->SetActiveFigureVertex(VertexCount() - 1);
    UpdateRect();
}

bool TGostSchemFigure::DeleteVertex(int _Ind)
{
    if (_Ind < 0 || _Ind >= VertexCount())
        return false;
    BeginUpdate();
    fPoints.erase(fPoints.begin() + _Ind);
    EndUpdate();
    if (fPoints.empty()) {
        if (fParent)
            fParent->SetActiveFigureVertex(-1);
        // The figure may be gone after this call, so the active vertex is reset before it and no
        // member is touched after it.
        DeleteObj(false);
        return true;
    }
    // Deleting vertex 3 makes 2 active; deleting vertex 0 leaves 0 active, which is now the former
    // vertex 1.
    if (fParent)
        fParent->SetActiveFigureVertex(std::max(0, _Ind - 1));
    return true;
}

void TGostSchemFigure::OffsetVertex(int &_Ind, double _X, double _Y)
{
    // A zero shift leaves before BeginUpdate, so a vertex that is already in place causes no
    // update.
    if ((_X == 0 && _Y == 0) || _Ind < 0 || _Ind >= VertexCount())
        return;
    BeginUpdate();
    fPoints[size_t(_Ind)].Offset(_X, _Y);
    EndUpdate();
}

void TGostSchemFigure::SetVertex(int Ind, const TRealPoint &P)
{
    if (Ind < 0 || Ind >= VertexCount())
        return;
    BeginUpdate();
    fPoints[size_t(Ind)] = P;
    EndUpdate();
}

// A style's width is taken as it is, without the scale; only the plain border width is multiplied.
// A width of 0.5 at scale 4 gives 2, and at scale 0.2 the 0.1 rounds to 0 and is raised to 1.
int TGostSchemFigure::GetLineWidth(double Sc) const
{
    const int w = fBorderStyle ? RoundToInt(fBorderStyle->Width) : RoundToInt(fAttrs.BorderWidth * Sc);
    return w == 0 ? 1 : w;
}

int TGostSchemFigure::PenWidth(double dScale) const
{
    const double w = fAttrs.BorderWidth > 0 ? fAttrs.BorderWidth : kDefaultWidthMM;
    // Below scale 1 the product is used directly as pixels; from 1 up it is millimetres converted
    // through 25.4 mm per inch. For 0.5 mm, scale 0.5 gives 0.25 and so the minimum of 1, while
    // scale 2 on a 96 dpi screen gives 3.78, drawn as 4.
    if (dScale < 1)
        return std::max(1, RoundToInt(dScale * w));
    return std::max(1, RoundToInt(dScale * w * ScreenPixelsPerInch() / 25.4));
}

void TGostSchemFigure::SnapEndToPivot(int Ind)
{
    if (!fParent || Ind < 0 || Ind >= VertexCount())
        return;
    TGostSchemeObject *o = GostHitObj(*fParent, fPoints[size_t(Ind)], {}, false);
    // Empty space, the figure itself and elements without pivots leave the vertex where it was
    // dropped.
    if (!o || o == this || !o->IsPivotHolder())
        return;
    BeginUpdate();
    const TRealPoint p = o->GetPivot(o->GetNearPivot(fPoints[size_t(Ind)]));
    const TRealPoint v = fPoints[size_t(Ind)];
    // The pivot is reached by a relative shift, so OffsetVertex skips its work when the vertex
    // already sits on it. Its own BeginUpdate and EndUpdate nest inside the pair here.
    OffsetVertex(Ind, p.X - v.X, p.Y - v.Y);
    UpdateRect();
    EndUpdate();
}

// A hidden or locked figure does not move. Without _NeedUpdate only the rectangle is refreshed,
// which leaves the update bracket to the caller.
void TGostSchemFigure::Offset(double _dX, double _dY, bool _OffsetDepends, bool _NeedUpdate)
{
    if (!IsVisible() || IsLocked())
        return;
    if (_NeedUpdate)
        BeginUpdate();
    for (TRealPoint &p : fPoints)
        p.Offset(_dX, _dY);
    if (_NeedUpdate)
        EndUpdate();
    else
        UpdateRect();
}

void TGostSchemFigure::AlignToGrid()
{
    const double step = fParent ? fParent->GridStep() : 0;
    if (!fParent || !fParent->UseAlignToGrid() || step <= 0 || fPoints.empty())
        return;
    // The rounding of the first vertex shifts the whole figure, so its shape is kept and the other
    // vertices may stay off the grid. With a step of 5 and a first vertex at (12, 8) the shift is
    // (-2, +2), and a vertex at (21, 8) goes to (19, 10).
    const TRealPoint f = fPoints[0];
    const double dx = std::round(f.X / step) * step - f.X, dy = std::round(f.Y / step) * step - f.Y;
    for (TRealPoint &p : fPoints)
        p.Offset(dx, dy);
    UpdateRect();
}

// Every vertex is a pivot and shares its index, so the result can be passed straight to SetVertex
// or GetPivot. Callers treat -1 as no hit.
int TGostSchemFigure::HitPivots(const TRealPoint &_P, bool) const
{
    return HitVertex(fPoints, _P, kVertexHit);
}

TRealPoint TGostSchemFigure::GetPivot(int _Ind) const
{
    return VertexAt(fPoints, _Ind);
}

bool TGostSchemFigure::IntersectRect(const TRect &_Rect) const
{
    return AnyVertexIn(fPoints, _Rect);
}

bool TGostSchemFigure::HitTest(double _X, double _Y, double _Sc) const
{
    if (!TGostSchemeObject::HitTest(_X, _Y, _Sc))
        return false;
    const TRealPoint p{_X, _Y};
    // Inside a closed figure any point counts as a hit, whether or not the fill is switched on.
    // Fewer than three vertices enclose nothing, so they go on to the distance test.
    if (fAttrs.IsClosed && fPoints.size() >= 3) {
        TVertexArr poly;
        poly.CopyFrom(fPoints);
        if (poly.HitPoint(p))
            return true;
    }
    // With no vertices the distance keeps this huge value and the test fails.
    double d = DBL_MAX;
    if (fPoints.size() == 1)
        d = p.Distance(fPoints[0]);
    for (size_t i = 1; i < fPoints.size(); ++i)
        d = std::min(d, DistanceToSegment(fPoints[i - 1], fPoints[i], p));
    // With a style the distance is taken to screen size, so the tolerance stays the same in pixels
    // at any zoom. With a thin border at scale 2, a styled line is hit from less than 1.5 units
    // away and a plain one from less than 3.
    if (fBorderStyle)
        d *= _Sc;
    return d < std::max(kVertexHit, fAttrs.BorderWidth / 2);
}

TRealRect TGostSchemFigure::GetFrameRect() const
{
    if (fPoints.empty())
        return {};
    TVertexArr v;
    v.CopyFrom(fPoints);
    TRealRect r = v.GetRect();
    // The margin covers the hit tolerance or half the border, whichever is larger, plus 1: a width
    // of 0.5 gives 4, a width of 10 gives 6. It has to grow along with the tolerance in HitTest.
    r.Wide(std::max(3.0, fAttrs.BorderWidth / 2) + 1);
    return r;
}

TRealRect TGostSchemFigure::GetScaledRect(double _Sc, double _HP, double _VP) const
{
    // The values go in as left, right, top, bottom. The line margin is added after scaling because
    // GetLineWidth already returns pixels.
    TRealRect r{fRect.Left * _Sc - _HP, fRect.Right * _Sc - _HP, fRect.Top * _Sc - _VP, fRect.Bottom * _Sc - _VP};
    r.Wide(std::max(3.0, GetLineWidth(_Sc) / 2.0) + 1);
    return r;
}

// For a closed figure this is the mean of the edge midpoints weighted by edge length, so extra
// vertices along a straight edge do not pull it aside. Splitting the edge from (0, 0) to (10, 0)
// at 5 adds 2.5 x 5 + 7.5 x 5 = 50 to the X sum, the same as 5 x 10 for the whole edge.
TRealPoint TGostSchemFigure::Midle() const
{
    if (fAttrs.IsClosed) {
        if (fPoints.empty())
            return {};
        if (fPoints.size() == 1)
            return fPoints[0];
        TRealPointsArr ring = fPoints;
        if (!(ring.front() == ring.back()))
            ring.push_back(ring.front());
        double sx = 0, sy = 0, total = 0;
        for (size_t i = 1; i < ring.size(); ++i) {
            const double l = ring[i - 1].Distance(ring[i]);
            sx += (ring[i - 1].X + ring[i].X) / 2 * l;
            sy += (ring[i - 1].Y + ring[i].Y) / 2 * l;
            total += l;
        }
        // If all the vertices coincide the total length is 0, and this check prevents a division
        // by zero.
        return total > 0 ? TRealPoint{sx / total, sy / total} : TRealPoint{};
    }
    if (fPoints.size() < 2)
        return {-1, -1};
    TVertexArr v;
    v.CopyFrom(fPoints);
    return v.GetCenterLine();
}

bool TGostSchemFigure::SaveXY(TClientDataSet &cdsGraph) const
{
    TField *f = cdsGraph.FindField(u"XY");
    if (!f)
        return false;
    f->SetAsBytes(WriteFigureXY(fAttrs, fPoints));
    return true;
}

// Everything is read into locals first, so a missing field or unreadable data returns false with
// the figure unchanged.
bool TGostSchemFigure::LoadXY(TClientDataSet &cdsGraph)
{
    TField *f = cdsGraph.FindField(u"XY");
    TFigureAttrs a;
    TRealPointsArr pts;
    if (!f || !ReadFigureXY(f->AsBytes(), a, pts))
        return false;
    fAttrs = a;
    fPoints = std::move(pts);
    return true;
}

// The property callbacks capture this, so the returned list must not be used after the figure is
// deleted. Edits go through the setters, which brings the clamping of the width and the repaint
// with them.
TElemProperties TGostSchemFigure::GetProperties()
{
    TElemProperties r = TGostSchemeObject::GetProperties();
    auto border = std::make_unique<TColorProperty>(QStringLiteral("Цвет линии"), true);
    border->UpdateValue = [this] { return fAttrs.BorderColor; };
    border->SetValue = [this](const int &v) { SetBorderColor(v); };
    r.push_back(std::move(border));
    auto width = std::make_unique<TFloatProperty>(QStringLiteral("Толщина линии"), true);
    width->UpdateValue = [this] { return fAttrs.BorderWidth; };
    width->SetValue = [this](const double &v) { SetBorderWidth(v); };
    r.push_back(std::move(width));
    auto style = std::make_unique<TLineStyleProperty>(QStringLiteral("Стиль линии"), true);
    style->UpdateValue = [this] { return fBorderStyle; };
    style->SetValue = [this](TLineStyle *const &v) { SetLineStyle(v); };
    r.push_back(std::move(style));
    auto fill = std::make_unique<TColorProperty>(QStringLiteral("Цвет заливки"), true);
    fill->UpdateValue = [this] { return fAttrs.FillColor; };
    fill->SetValue = [this](const int &v) { SetFillColor(v); };
    r.push_back(std::move(fill));
    auto useFill = std::make_unique<TBooleanProperty>(QStringLiteral("Использовать заливку"), true);
    useFill->UpdateValue = [this] { return fAttrs.UseFill; };
    useFill->SetValue = [this](const bool &v) { SetUseFill(v); };
    r.push_back(std::move(useFill));
    auto closed = std::make_unique<TBooleanProperty>(QStringLiteral("Замкнутый"), true);
    closed->UpdateValue = [this] { return fAttrs.IsClosed; };
    closed->SetValue = [this](const bool &v) { SetIsClosed(v); };
    r.push_back(std::move(closed));
    return r;
}

void TGostSchemFigure::LoadFromBase(TClientDataSet &cdsGraph, TClientDataSet *cdsDop)
{
    LoadRow(cdsGraph, cdsDop, [&] {
        const int vid = cdsGraph.FindField(u"Vid") ? cdsGraph.FieldByName(u"Vid").AsInteger() : 0;
        // A missing Vid field reads as 0 and means no style, matching the 0 that SaveToBase writes
        // for a null style.
        fBorderStyle = vid < 1 ? nullptr : LineStylesManadger.GetById(vid);
    });
}

void TGostSchemFigure::SaveToBase()
{
    try {
        // A new figure the server gives no id is reported like every other kind.
        SaveRow([&](TClientDataSet &ds) { ds.FieldByName(u"Vid").SetAsInteger(fBorderStyle ? fBorderStyle->Id : 0); });
    } catch (const EAbort &e) {
        // An EAbort ends here as a message and does not reach the caller; exceptions of other
        // types pass through.
        ShowAbort(e.Text());
    }
}

bool TGostSchemFigure::IsVertexEditMode() const
{
    if (!fParent || fParent->FormMode() != gmdEdit)
        return false;
    return fInEdit || (fParent->HitObj() == this && fParent->Operation() == ooMove);
}

// Handles the left button and mouse moves only while the form edits in move mode; other messages
// go to the base class. The pivot index set on the press steers the moves and the release that
// follow.
bool TGostSchemFigure::MessageHandler(TMessage &Message)
{
    if (Message.Msg != WM_MOUSEMOVE && Message.Msg != WM_LBUTTONDOWN && Message.Msg != WM_LBUTTONUP)
        return TGostSchemeObject::MessageHandler(Message);
    if (!fParent || fParent->FormMode() != gmdEdit || fParent->Operation() != ooMove)
        return false;
    const TSchemViewParams &v = fParent->ViewParams();
    const double step = fParent->GridStep();
    const bool align = fParent->UseAlignToGrid() && step > 0;
    auto snap = [&](TRealPoint p) { return align ? TRealPoint{std::round(p.X / step) * step, std::round(p.Y / step) * step} : p; };
    const TRealPoint p = v.ScreenToLocal(MessageToPoint(Message));
    switch (Message.Msg) {
    case WM_LBUTTONDOWN: {
        const int hit = HitPivots(p, true);
        fParent->SetHitPivot(hit);
        fParent->SetActiveFigureVertex(hit);
        return false;
    }
    case WM_MOUSEMOVE: {
        if (!(Message.WParam & MK_LBUTTON))
            return false;
        const int hit = fParent->HitPivot();
        if (hit >= 0 && hit < VertexCount()) {
            SetVertex(hit, snap(p));
            return true;
        }
        const TPoint o = fParent->OldPoint();
        // Both points are snapped before they are subtracted, so the figure moves by whole grid
        // steps. With a step of 5 and an old X of 10, a pointer at 12 gives no shift and one at 13
        // gives 5.
        const TRealPoint now = snap(p), old = snap(v.ScreenToLocal(TRealPoint{double(o.X), double(o.Y)}));
        if (align) {
            const TRealPoint s = v.LocalToScreen(now.X, now.Y);
            // The message is rewritten to the snapped position, so code that reads it afterwards
            // sees the point the shift was computed from.
            Message = TMessage::Make(Message.Msg, Message.WParam, RoundToInt(s.X), RoundToInt(s.Y));
        }
        Offset(now.X - old.X, now.Y - old.Y, true, true);
        RepaintScheme();
        return true;
    }
    default: {
        const int hit = fParent->HitPivot();
        // Only the first and last vertices snap to elements. With an empty figure VertexCount() -
        // 1 equals the -1 of no hit, and the test for hit > 0 keeps that case out.
        if (hit == 0 || (hit > 0 && hit == VertexCount() - 1))
            SnapEndToPivot(hit);
        return true;
    }
    }
}

void TGostSchemFigure::DrawVertices(const TSchemViewParams &V, const std::vector<QPoint> &Pts) const
{
    QPainter &p = *V.Cnv;
    const int active = fParent ? fParent->ActiveFigureVertex() : -1;
    for (int i = 0; i < int(Pts.size()); ++i) {
        const bool a = i == active;
        p.setPen(QPen(ColorToQColor(a ? 0x008000 : 0x800000), 1));
        p.setBrush(ColorToQColor(a ? 0x00FFFF : 0xFF0000));
        // QRect includes its bottom right corner, so -3 to +2 spans 6 pixels around the vertex.
        p.drawRect(QRect(QPoint(Pts[size_t(i)].x() - 3, Pts[size_t(i)].y() - 3), QPoint(Pts[size_t(i)].x() + 2, Pts[size_t(i)].y() + 2)));
    }
}

void TGostSchemFigure::Paint(const TSchemViewParams &V)
{
    if (!fCanPaint || !IsVisible() || !V.Cnv || !IsInView(V))
        return;
    QPainter &p = *V.Cnv;
    p.save();
    std::vector<QPoint> pts;
    for (const TRealPoint &v : fPoints)
        pts.emplace_back(RoundToInt(v.X * V.dScale - V.DeltaX), RoundToInt(v.Y * V.dScale - V.DeltaY));
    const bool printing = V.PaintMode == opmPrint || V.PaintMode == opmPrintBW;
    const int selColor = GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0xFF0000);
    // A new figure still being drawn has no id yet. It is shown open, unfilled and with the plain
    // pen, even if it is marked closed or has a style.
    const bool drawingNew = fParent && fParent->Operation() == ooNewFigure && fParent->CurrObj() == this && fId == -1;
    if (pts.size() == 1) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(ColorToQColor(fAttrs.BorderColor));
        p.drawEllipse(QRect(QPoint(pts[0].x() - 2, pts[0].y() - 2), QPoint(pts[0].x() + 1, pts[0].y() + 1)));
    } else if (pts.size() >= 2) {
        if (!drawingNew && fAttrs.IsClosed) {
            // The first point is repeated to close the outline and taken off again below, under
            // the same condition. Left in, it would give DrawVertices a second handle over vertex
            // 0.
            pts.push_back(pts.front());
            if (fAttrs.UseFill) {
                p.setPen(Qt::NoPen);
                p.setBrush(ColorToQColor(fAttrs.FillColor));
                p.drawPolygon(pts.data(), int(pts.size()));
            }
        }
        if (!drawingNew && !fInEdit && fBorderStyle) {
            const bool fixed = fIsSelected && !printing;
            TPointsArr t;
            for (const QPoint &q : pts)
                t.push_back({q.x(), q.y()});
            fBorderStyle->DrawPolyLine(&p, V.dScale, t, fixed ? selColor : fAttrs.BorderColor, fixed, -1);
        } else {
            // Editing colour comes first, then selection, then the figure's own. Selection is not
            // shown in print, except on a figure still being drawn.
            const int color = fInEdit ? 0x0000FF : (fIsSelected && (drawingNew || !printing) ? selColor : fAttrs.BorderColor);
            const int w = PenWidth(V.dScale);
            p.setPen(QPen(ColorToQColor(color), w, Qt::SolidLine));
            p.setBrush(Qt::NoBrush);
            if (w == 1)
                PaintPolyline(p, pts.data(), int(pts.size()));
            else
                p.drawPolyline(pts.data(), int(pts.size()));
        }
        if (!drawingNew && fAttrs.IsClosed)
            pts.pop_back();
    }
    if (IsVertexEditMode())
        DrawVertices(V, pts);
    p.restore();
}
