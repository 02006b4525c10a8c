/*
 * Implements an element placed at one point, fXYPoint, and drawn as its style's symbol or as a
 * default figure. The frame and screen rectangles are derived from that point, and Paint uses the
 * screen one to skip tiny elements. Entering edit mode fills depends with the edges that end at
 * this element; from then on OffsetObj drags those edge ends along. Pressing the mouse button
 * gives the dependent edges labels, Paint draws them, moves refresh them and releasing the button
 * removes them.
 */
#include "model/FixedObject.h"
#include "model/EdgeObject.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectsArr.h"
#include "model/VLLabel.h"
#include "geo/SystemCoordinates.h"
#include "schemcore/VLSchemState.h"
#include "shell/SchemFormBase.h"
#include "shell/settings/VLSettings.h"
#include "styles/SchemObjectsStyle.h"
#include "styles/VLSymbols.h"
#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <vector>

namespace {

bool FiniteRect(const TRealRect &R)
{
    // A single infinite or NaN side rejects the rectangle; the callers then return a default one.
    return std::isfinite(R.Left) && std::isfinite(R.Right) && std::isfinite(R.Top) && std::isfinite(R.Bottom);
}

TRealRect Scaled(TRealRect R, double K)
{
    R.Left *= K;
    R.Right *= K;
    R.Top *= K;
    R.Bottom *= K;
    return R;
}

// The edge arrays searched for the base of the active network.
std::vector<TObjType> EdgeTypesOfBase(int Base)
{
    switch (Base) {
    case 2: return {obHVSTruba};
    case 3: return {obDrTruba};
    case 4: return {obTKORoad};
    case 5: return {obEL_AirLine, obEL_KabLine};
    default: return {obTruba};
    }
}

} // namespace

int SymbolBaseScale()
{
    // Without an active window, or when its base scale is 0, the fixed value below is used, so the
    // result of this fallback is never 0.
    if (const TSchemFormBase *w = ActiveSchemForm())
        if (const int scale = w->BaseScale())
            return scale;
    return 1694;
}

// ---------------------------------------------------------------------------------------------
// Dependent edges
// ---------------------------------------------------------------------------------------------

TDepend::TDepend() = default;
TDepend::TDepend(TPolyPixObject *Obj, TObjType Tip, int NVert) : obj(Obj), tip(Tip), nVert(NVert) {}
TDepend::~TDepend() = default;
TDepend::TDepend(TDepend &&) noexcept = default;
TDepend &TDepend::operator=(TDepend &&) noexcept = default;

// ---------------------------------------------------------------------------------------------
// Life and symbol
// ---------------------------------------------------------------------------------------------

TFixedObject::TFixedObject(TSchemObjectsArr *Owner) : TSchemObject(Owner) {}

TFixedObject::~TFixedObject() = default;

TSymbol *TFixedObject::Symbol() const
{
    // The result is null both for a style of another class and for a style with no symbol; sizes,
    // rectangles and painting then fall back to the default figure.
    const auto *s = dynamic_cast<const TSOFixedStyle *>(fStyle.get());
    return s ? s->Symbol() : nullptr;
}

void TFixedObject::SetSymbol(TSymbol *Value)
{
    auto *s = dynamic_cast<TSOFixedStyle *>(fStyle.get());
    // Setting the symbol already in use opens no update bracket.
    if (!s || s->Symbol() == Value)
        return;
    BeginUpdate(true);
    s->SetSymbol(Value);
    EndUpdate(true);
}

int TFixedObject::Width() const
{
    const TSymbol *s = Symbol();
    return s ? s->Width() : DefWidth();
}

int TFixedObject::Height() const
{
    const TSymbol *s = Symbol();
    return s ? s->Height() : DefHeight();
}

// ---------------------------------------------------------------------------------------------
// Rectangles
// ---------------------------------------------------------------------------------------------

TRealRect TFixedObject::CalcFrameRect() const
{
    const TRealPoint &p = fXYPoint;
    TRealRect out;
    if (const TSymbol *s = Symbol()) {
        TRealRect r = s->GetRect(false, fAngle, false, false);
        // ScreenPixelsPerInch() / 0.0254 is pixels per metre. At 96 pixels per inch that is about
        // 3780, so a symbol with base scale 500 gets the factor 0.132 and 100 pixels become about
        // 13.2 schematic units. A symbol that is not scaled has its pixel extents taken as units
        // unchanged.
        if (s->IsScaled())
            r = Scaled(r, s->BaseScale() / (ScreenPixelsPerInch() / 0.0254));
        out = {p.X + r.Left, p.X + r.Right, p.Y + r.Top, p.Y + r.Bottom};
    } else {
        const double left = p.X - DefWidth() / 2.0;
        const double top = p.Y - DefHeight() / 2.0;
        out = {left, left + DefWidth(), top, top + DefHeight()};
    }
    return FiniteRect(out) ? out : TRealRect{};
}

TRealRect TFixedObject::GetScreenRect(int DeltaX, int DeltaY, double Sc) const
{
    TRealRect out;
    if (const TSymbol *s = Symbol()) {
        TRealRect r = s->GetRect(false, fAngle, false, false);
        // This is the factor of CalcFrameRect multiplied by Sc, so a scaled symbol grows with the
        // view: 0.132 becomes 0.265 at Sc = 2. Other symbols keep their pixel size at every view
        // scale, and only their anchor point moves.
        if (s->IsScaled())
            r = Scaled(r, s->BaseScale() / (ScreenPixelsPerInch() / (Sc * 0.0254)));
        const double x = fXYPoint.X * Sc;
        const double y = fXYPoint.Y * Sc;
        out = {x + r.Left - DeltaX, x + r.Right - DeltaX, y + r.Top - DeltaY, y + r.Bottom - DeltaY};
    } else {
        // The default figure uses the stored fRect, so it must be brought up to date with
        // UpdateRect after the point moves.
        out = {fRect.Left * Sc - DeltaX, fRect.Right * Sc - DeltaX, fRect.Top * Sc - DeltaY, fRect.Bottom * Sc - DeltaY};
    }
    return FiniteRect(out) ? out : TRealRect{};
}

QRegion TFixedObject::GetRegion(double _sc, double _DX, double _DY) const
{
    // The region is the upright Width by Height box around the point and ignores fAngle. With X =
    // 100, width 20, _sc = 2 and _DX = 50, x0 is (100 - 10) * 2 - 50 = 130 and x1 is 40 + 130 =
    // 170. The far side is built on the rounded near side.
    const int x0 = RoundToInt((fXYPoint.X - Width() / 2.0) * _sc - _DX);
    const int y0 = RoundToInt((fXYPoint.Y - Height() / 2.0) * _sc - _DY);
    const int x1 = RoundToInt(Width() * _sc + x0);
    const int y1 = RoundToInt(Height() * _sc + y0);
    return QRegion(QPolygon({QPoint(x0, y0), QPoint(x1, y0), QPoint(x1, y1), QPoint(x0, y1)}));
}

int TFixedObject::MidleX() const
{
    return RoundToInt(fXYPoint.X);
}

int TFixedObject::MidleY() const
{
    return RoundToInt(fXYPoint.Y);
}

// ---------------------------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------------------------

TColorPair TFixedObject::StateColors(TObjPaintMode PaintMode, TColorPair BW, TColorPair Edit, TColorPair Own,
                                     bool UsePeriod) const
{
    // The first state that matches wins, so the order matters: black and white, edit, selection,
    // then contour and period. An element in edit therefore keeps its edit colours even when
    // selected.
    if (PaintMode == opmScreenBW || PaintMode == opmPrintBW)
        return BW;
    if (fInEdit)
        return Edit;
    if (IsShowSelection(PaintMode))
        return {GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0xFF0000),
                GroupColor(cgEvery, QStringLiteral("EverySelBgnd"), 0xF0CAA6)};
    if (fIdKontur == Man().ActiveKontur.Id || ParamSet.ViewAllKonturs) {
        // The period is tested only for elements of the active contour, or for all when every
        // contour is shown; others get the out-of-contour colours whatever their period.
        if (UsePeriod && !InPeriod()) {
            const int c = GroupColor(cgEvery, QStringLiteral("NoPeriod"), 0xE1FBAC);
            return {c, c};
        }
        return Own;
    }
    return {GroupColor(cgEvery, QStringLiteral("EveryOutKontBorder"), 0x969696),
            GroupColor(cgEvery, QStringLiteral("EveryOutKontBgnd"), 0xD2D2D2)};
}

void TFixedObject::Paint(const TSchemViewParams &vp)
{
    if (!fCanPaint || !IsVisible(&vp))
        return;
    const TRect r = GetScreenRect(vp.DeltaX, vp.DeltaY, vp.dScale).AsRect();
    // Both sides must be under 3 pixels to skip painting: a 2 by 10 element is still drawn. The
    // return also skips the base painting and the edge labels.
    if (r.Right - r.Left < 3 && r.Bottom - r.Top < 3)
        return;
    if (const TSymbol *s = Symbol()) {
        TSchemViewParams sv;
        sv.Assign(vp);
        sv.Cnv = vp.Cnv;
        sv.Parent = vp.Parent;
        sv.SetFontScale(SymbolBaseScale());
        // The symbol is drawn around its own origin, so the offset carries the whole position.
        // With X = 100, dScale = 2 and DeltaX = 50 the point is at pixel 150, DeltaX becomes -150,
        // and the symbol's zero lands on 0 - (-150) = 150.
        sv.DeltaX = -RoundToInt(fXYPoint.X * vp.dScale - vp.DeltaX);
        sv.DeltaY = -RoundToInt(fXYPoint.Y * vp.dScale - vp.DeltaY);
        // The same factor as in GetScreenRect, so that the drawn symbol fills the rectangle
        // computed there; change both together.
        sv.dScale = s->IsScaled() ? s->BaseScale() / (ScreenPixelsPerInch() / (vp.dScale * 0.0254)) : 1;
        // The edit and own pairs are default ones, so in those states no colour is chosen here for
        // the symbol.
        const TColorPair c = StateColors(vp.PaintMode, {0, 0xFFFFFF}, {}, {}, true);
        if (vp.Cnv)
            vp.Cnv->save();
        s->Paint(sv, fAngle, false, false, false, {}, c.Border, c.Fill);
        if (vp.Cnv)
            vp.Cnv->restore();
    } else if (vp.Cnv) {
        vp.Cnv->save();
        PaintDefFigure(vp, r);
        vp.Cnv->restore();
    }
    TSchemObject::Paint(vp);
    for (const TDepend &d : depends)
        if (d.aLabel)
            d.aLabel->Paint(vp);
}

// ---------------------------------------------------------------------------------------------
// Edit, mouse and moves
// ---------------------------------------------------------------------------------------------

void TFixedObject::FillDepends()
{
    // The list is emptied before the checks, so an early return leaves no edges from an earlier
    // edit.
    depends.clear();
    if (!ParamSet.AutoUsels || TypeParams().GeomType != gPoint || !ObjectsManadger)
        return;
    const int id = fId;
    for (TObjType t : EdgeTypesOfBase(Man().ActiveNetwork.Base)) {
        const TSchemObjectsArr *arr = Man().Objects(t);
        if (!arr)
            continue;
        for (int i = 0; i < arr->Count(); ++i) {
            auto *edge = dynamic_cast<TEdgeObject *>(arr->Elements(i));
            // A deleted edge or one without vertices has no end to follow.
            if (!edge || edge->IsDeleted() || edge->PixCount() == 0)
                continue;
            // The sign of Nusel and Kusel is ignored. A new element with a negative id matches
            // nothing, since an absolute value is not negative. The vertex index, 0 for the start
            // or the last one for the end, is fixed here and used later by OffsetObj.
            if (std::abs(edge->Nusel) == id)
                depends.emplace_back(edge, t, 0);
            else if (std::abs(edge->Kusel) == id)
                depends.emplace_back(edge, t, edge->PixCount() - 1);
        }
    }
}

void TFixedObject::SetInEdit(bool Value)
{
    // Worked out before the base call, after which fInEdit may already hold the new value. Setting
    // true again while in edit does not rebuild the list, and leaving edit does not clear it here.
    const bool entering = Value && !fInEdit;
    TSchemObject::SetInEdit(Value);
    if (entering)
        FillDepends();
}

void TFixedObject::DoLButtonDown(TSchemFormBase *Sender, TMessage &Message)
{
    TSchemObject::DoLButtonDown(Sender, Message);
    const TObjMode mode = Man().CurrObjMode();
    // The mode is read after the base handler, which may have changed it. Labels need edit mode, a
    // move, rotate or vertex mode, a ready element and the ShowUselsLabels setting.
    if (!SchemState.fMode.Contains(mdEdit) || (mode != omMove && mode != omRotate && mode != omVertex) || !fIsReady
        || !ParamSet.ShowUselsLabels)
        return;
    for (TDepend &d : depends)
        if (d.obj && d.obj->IdNetwork() == Man().ActiveNetwork.Id && IsEdgeType(d.tip))
            d.CreateLabel();
}

void TFixedObject::DoLButtonUp(TSchemFormBase *Sender, TMessage &Message)
{
    TSchemObject::DoLButtonUp(Sender, Message);
    // Labels stay while the current mode is omDevide or a later value of the enumeration, so the
    // order of TObjMode matters here.
    if (!SchemState.fMode.Contains(mdEdit) || !Man().CurrObj() || Man().CurrObjMode() >= omDevide)
        return;
    for (TDepend &d : depends)
        if (d.aLabel)
            d.DeleteLabel();
}

void TFixedObject::OffsetObj(double X, double Y, bool _NeedUpdate)
{
    if (_NeedUpdate)
        BeginUpdate(true);
    // The base gets false because this method opens the update bracket itself; the edges are then
    // changed inside the same bracket.
    TSchemObject::OffsetObj(X, Y, false);
    if (ParamSet.AutoUsels)
        for (TDepend &d : depends) {
            if (!d.obj)
                continue;
            // The edge joins the update before its vertex moves; its rectangle and label are
            // renewed afterwards, from the moved geometry.
            d.obj->AddToUpdate();
            d.obj->OffsetVertex(d.nVert, X, Y);
            d.obj->UpdateRect();
            d.UpdateLabel();
        }
    if (_NeedUpdate)
        EndUpdate(true);
    else
        UpdateRect();
}

void TFixedObject::ScaleObjLeftPoint(double sX, double sY, const TRealPoint &LeftPoint, bool _NeedUpdate)
{
    if (_NeedUpdate)
        BeginUpdate(true);
    TSchemObject::ScaleObjLeftPoint(sX, sY, LeftPoint, false);
    // Shifts the point beyond the base scaling by a quarter of the size times (1 - factor): width
    // 40 and sX = 0.5 give -(20 * 0.5) / 2 = -5. A factor of 1 shifts nothing.
    fXYPoint.X += -(Width() / 2.0 * (1 - sX)) / 2;
    fXYPoint.Y += -(Height() / 2.0 * (1 - sY)) / 2;
    if (_NeedUpdate)
        EndUpdate(true);
    else
        UpdateRect();
}

void TFixedObject::Reproject(const TSystemCoord &_SrcSC, const TSystemCoord &_DestSC)
{
    // Only the element's own point is converted; dependent edges are not touched, and no update
    // bracket is opened here.
    _SrcSC.ReprojectPoint(_DestSC, fXYPoint);
    UpdateRect();
}

// ---------------------------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------------------------

TElemProperties TFixedObject::GetProperties()
{
    TElemProperties props = TSchemObject::GetProperties();
    auto vertex = std::make_unique<TVertexProperty>(QStringLiteral("Вершина"), true);
    // The coordinate setting is capped at ctLatLong, so a larger stored number does not produce a
    // value beyond it.
    vertex->SetCoordType(TCoordType(std::min<int>(ParamSet.PropertiesEditor.CoordsMetric, ctLatLong)));
    // The callbacks hold this, so the returned properties must not be used after the element is
    // destroyed. Edits go through SetPosition and SetSymbol rather than writing the fields
    // directly.
    vertex->UpdateValue = [this] { return fXYPoint; };
    vertex->SetValue = [this](const TRealPoint &v) { SetPosition(v); };
    props.push_back(std::move(vertex));
    auto symbol = std::make_unique<TSymbolProperty>(QStringLiteral("Символ"), true, GetTypeInd());
    symbol->UpdateValue = [this] { return Symbol(); };
    symbol->SetValue = [this](TSymbol *const &v) { SetSymbol(v); };
    props.push_back(std::move(symbol));
    return props;
}
