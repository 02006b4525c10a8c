/*
 * Picks the colours of area elements by state and gives TAreaElem their common painting, saving
 * and right-click handling. Paint checks visibility, lets PaintOutline draw the figures or a
 * single dot, and then hands over to the base class. Derived classes steer this through
 * AreaColors, SmallAsPoint, HasOwnMenu and OwnMenu. The state comes from the element itself and
 * from the globals ObjectsManadger, which may be null, SchemState and ParamSet.
 */
#include "model/elements/AreaElem.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/core/TextError.h"
#include "schemcore/VLSchemState.h"
#include "shell/MainHooks.h"
#include "shell/settings/VLSettings.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include <QCursor>
#include <QPainter>
#include <cmath>

TColor EveryColor(const char *Key)
{
    return GroupColor(cgEvery, QLatin1String(Key), 0);
}

bool InActiveKontur(const TSchemObject &Obj)
{
    return ObjectsManadger && Obj.IdKontur() == ObjectsManadger->ActiveKontur.Id;
}

bool InVisibleKontur(const TSchemObject &Obj)
{
    return InActiveKontur(Obj) || ParamSet.ViewAllKonturs;
}

// The first matching rule wins: black and white, selection, visible contour, other contours. An
// object outside its period gets one colour for border and fill, but only if its contour is
// visible; otherwise the colours of other contours apply.
TColorPair SelectionKonturColors(const TSchemObject &Obj, const TGroupKeys &Keys, TObjPaintMode PaintMode)
{
    if (PaintMode == opmScreenBW || PaintMode == opmPrintBW)
        return Keys.BW();
    if (Obj.IsShowSelection(PaintMode))
        return {EveryColor("EverySelBorder"), EveryColor("EverySelBgnd")};
    if (InVisibleKontur(Obj)) {
        if (Obj.InPeriod())
            return {Obj.ViewColBorder(), Obj.ViewColBgnd()};
        const TColor c = EveryColor("NoPeriod");
        return {c, c};
    }
    return {EveryColor("EveryOutKontBorder"), EveryColor("EveryOutKontBgnd")};
}

TColorPair AreaStateColors(const TSchemObject &Obj, const TGroupKeys &Keys, TObjPaintMode PaintMode)
{
    if (PaintMode == opmScreenBW || PaintMode == opmPrintBW)
        return Keys.BW();
    if (Obj.InEdit())
        return Keys.Edit();
    return SelectionKonturColors(Obj, Keys, PaintMode);
}

// Keys is kept by reference, so it must outlive the element; a file-level constant does.
TAreaElem::TAreaElem(TSchemObjectsArr *Owner, TObjType Type, const TGroupKeys &Keys, const QString &CoordError)
    : TPolyPixObject(Owner), fKeys(Keys), fCoordError(CoordError)
{
    fObjType = Type;
    fStyle = std::make_unique<TSOPolygonStyle>(Keys.Group, 1);
    CapObj = NewElemCaption(this, Type);
}

int TAreaElem::ActiveNetworkId()
{
    return ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
}

void TAreaElem::DoRButtonDown(TSchemFormBase *Sender, TMessage &Message)
{
    const TSchemModeSet &mode = SchemState.fMode;
    // The own menu opens only in information mode without selecting or marking and with no current
    // object; every other case goes to the base. Past this test the message is consumed even when
    // OwnMenu gives None.
    if (!HasOwnMenu() || !mode.Contains(mdInfo) || mode.Contains(mdSelect) || mode.Contains(mdMarker)
        || (ObjectsManadger && ObjectsManadger->CurrObj())) {
        TPolyPixObject::DoRButtonDown(Sender, Message);
        return;
    }
    Message.Consume();
    const QPoint at = QCursor::pos();
    const TPoint p{at.x(), at.y()};
    switch (OwnMenu()) {
    case TAreaMenu::Istok: CallHook(ElemWindowLinks.PopupIstokMenu, Sender, this, p); break;
    case TAreaMenu::PNS: CallHook(ElemWindowLinks.PopupPNSMenu, Sender, this, p); break;
    case TAreaMenu::TP: CallHook(ElemWindowLinks.PopupTPMenu, Sender, this, p); break;
    case TAreaMenu::None: break;
    }
}

void TAreaElem::WriteAreaRow(TClientDataSet &ds)
{
    if (!SaveXY(ds))
        throw EAbort(fCoordError);
    if (TField *f = ds.FindField(u"LineStyle"))
        f->SetAsInteger(LineStyle() ? LineStyle()->Id : 0);
    if (TField *f = ds.FindField(u"FillStyle"))
        f->SetAsInteger(FillStyle() ? FillStyle()->Id : 0);
}

bool TAreaElem::SaveToBase(bool DoVertex)
{
    return SaveElementRow(DoVertex, [&](TClientDataSet &ds) { WriteAreaRow(ds); });
}

TRect TAreaElem::PixelRect(const TSchemViewParams &ViewParams) const
{
    // Rounding outwards keeps partly covered pixels: a span from 10.2 to 12.6 becomes 10 to 13,
    // which is 3 pixels and still small enough for the dot in PaintOutline.
    const TRealRect r = ViewParams.LocalToScreen(fRect);
    return {int(std::floor(r.Left)), int(std::floor(r.Top)), int(std::ceil(r.Right)), int(std::ceil(r.Bottom))};
}

void TAreaElem::PaintOutline(const TSchemViewParams &vp)
{
    QPainter &c = *vp.Cnv;
    bool xorPen = false;
    const TColorPair colors = AreaColors(vp.PaintMode, xorPen);
    if (SmallAsPoint()) {
        const TRect r = PixelRect(vp);
        if (r.Right - r.Left <= 3 && r.Bottom - r.Top <= 3) {
            PaintAsPoint(vp, TPoint{r.Left, r.Top}, colors.Border);
            return;
        }
    }
    c.save();
    SetFigurePen(c, xorPen, colors, std::max(1, RoundToInt(ViewTol())));
    if (xorPen)
        c.setBrush(ColorToQColor(colors.Fill));
    PaintFigures(vp, false, false);
    c.restore();
}

void TAreaElem::Paint(const TSchemViewParams &_ViewParams)
{
    if (!fCanPaint || !IsVisible(&_ViewParams))
        return;
    const TSchemViewParams vp = _ViewParams;
    // Without a canvas, or with fewer than 2 vertices in figure 0, only the outline is left out;
    // the base painting still runs.
    if (vp.Cnv && FigurePixCount(0) > 1)
        PaintOutline(vp);
    TPolyPixObject::Paint(vp);
}

void TAreaElem::ResetView()
{
    // The base goes first so that the group's colours are the ones that remain.
    TPolyPixObject::ResetView();
    SetColBorder(KeyColor(fKeys.Group, fKeys.Border));
    SetColBgnd(KeyColor(fKeys.Group, fKeys.Bgnd));
}
