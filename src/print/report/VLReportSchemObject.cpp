/*
 * Draws the schematic of the active schematic window inside a rectangle of the report. The object
 * keeps two offsets and a scale denominator, taken from that window when the object is created and
 * later changed by Ctrl+drag and Ctrl+wheel. Draw passes them through SchemView to get a view for
 * the window's DrawContent, so the schematic itself is painted each time and not a stored picture.
 * The denominator is held at 1 or more because the view is computed by dividing by it.
 */
#include "print/report/VLReportSchemObject.h"
#include "schemcore/SchemViewParams.h"
#include "print/PrintJson.h"
#include "print/PrintMessages.h"
#include "print/report/VLReportShablon.h"
#include "schematic/VLBaseSchem.h"
#include <QPainter>
#include <cmath>

namespace {
// The last point of a Ctrl+drag, whole design pixels.
TPoint gLastPan;

// Takes the report's scroll and zoom out of a pointer position, so a pan covers the same design
// distance at any zoom. dScale must not be 0; EventsHandler leaves before this on a zero one.
TPoint DesignPoint(const TSchemViewParams &View, const TMessage &Message)
{
    return {RoundToInt((Message.X() + View.DeltaX) / View.dScale), RoundToInt((Message.Y() + View.DeltaY) / View.dScale)};
}
} // namespace

TReportSchemObject::TReportSchemObject(TReportShablon *_ReportShablon, TReportBand *_band)
    : TReportBandObject(_ReportShablon, _band, rbotSchem)
{
}

TVLBaseSchemForm *TReportSchemObject::SchemForm()
{
    return dynamic_cast<TVLBaseSchemForm *>(ActiveSchemForm());
}

void TReportSchemObject::SetDeltaX(int Value) { Store(fDeltaX, Value); }
void TReportSchemObject::SetDeltaY(int Value) { Store(fDeltaY, Value); }
void TReportSchemObject::SetScale(int Value) { Store(fScale, std::max(1, Value)); }

void TReportSchemObject::Assign(const TReportObject *_Obj)
{
    TReportBandObject::Assign(_Obj);
    if (const auto *src = dynamic_cast<const TReportSchemObject *>(_Obj)) {
        fDeltaX = src->fDeltaX;
        fDeltaY = src->fDeltaY;
        fScale = src->fScale;
    }
}

TSchemViewParams TReportSchemObject::SchemView(const TSchemViewParams &_ViewParams, const TRect &R, int BaseScale) const
{
    const double e = _ViewParams.dScale;
    int n = fScale, dx = fDeltaX, dy = fDeltaY;
    // The stored offsets and scale apply as they are at a report view of 100. At another zoom they
    // are recomputed around the object's corner: fScale 50, dScale 2, offset 10 and corner 100
    // give n = 25 and dx = (10 + 100) * 50 / 25 - 100 = 120. The ratio uses the rounded n, so
    // offsets and scale agree.
    if (_ViewParams.iScale != 100) {
        const TRealRect abs = GetRect();
        const double fx = std::floor(abs.Left) * e - _ViewParams.DeltaX;
        const double fy = std::floor(abs.Top) * e - _ViewParams.DeltaY;
        n = std::max(1, RoundToInt(fScale / e));
        dx = RoundToInt((fDeltaX + fx) * fScale / n - fx);
        dy = RoundToInt((fDeltaY + fy) * fScale / n - fy);
    }
    TSchemViewParams v = _ViewParams;
    v.DeltaX = RoundToInt(dx - R.Left * e);
    v.DeltaY = RoundToInt(dy - R.Top * e);
    v.iScale = n;
    v.dScale = ScreenPixelsPerInch() / (n * 0.0254);
    v.fontScale = double(BaseScale) / n;
    v.ClipR = R;
    return v;
}

void TReportSchemObject::Draw(const TSchemViewParams &_ViewParams, bool _IsPrint)
{
    DrawBoxed(_ViewParams, _IsPrint, false, [&](const TRect &r) {
        TVLBaseSchemForm *form = SchemForm();
        if (!form)
            return;
        const TSchemViewParams v = SchemView(_ViewParams, r, form->BASE_SCALE);
        _ViewParams.Cnv->save();
        form->DrawContent(v, *_ViewParams.Cnv, r, 0);
        _ViewParams.Cnv->restore();
    });
}

void TReportSchemObject::AfterNew()
{
    TReportBandObject::AfterNew();
    if (TVLBaseSchemForm *form = SchemForm()) {
        fDeltaX = form->View().DeltaX;
        fDeltaY = form->View().DeltaY;
        fScale = std::max(1, form->View().iScale);
    }
}

void TReportSchemObject::FromJSON(const QJsonObject &_JObj)
{
    TReportBandObject::FromJSON(_JObj);
    fDeltaX = printjson::Int(_JObj, QLatin1String("DeltaX"));
    fDeltaY = printjson::Int(_JObj, QLatin1String("DeltaY"));
    fScale = std::max(1, printjson::Int(_JObj, QLatin1String("Scale")));
}

QJsonObject TReportSchemObject::AsJSON() const
{
    QJsonObject o = TReportBandObject::AsJSON();
    o.insert(QLatin1String("DeltaX"), fDeltaX);
    o.insert(QLatin1String("DeltaY"), fDeltaY);
    o.insert(QLatin1String("Scale"), fScale);
    return o;
}

void TReportSchemObject::EventsHandler(TMessage &_Message)
{
    TReportBandObject::EventsHandler(_Message);
    if (!rs)
        return;
    const TSchemViewParams &view = rs->ViewParams();
    if (view.dScale == 0)
        return;
    switch (_Message.Msg) {
    case WM_LBUTTONDOWN:
        if (MouseKeys(_Message) == (MK_LBUTTON | MK_CONTROL))
            gLastPan = DesignPoint(view, _Message);
        break;
    case WM_MOUSEMOVE:
        if (MouseKeys(_Message) == (MK_LBUTTON | MK_CONTROL)) {
            const TPoint c = DesignPoint(view, _Message);
            // Previous minus current: a drag to the right lowers the offset, and the schematic
            // follows the pointer.
            fDeltaX += gLastPan.X - c.X;
            fDeltaY += gLastPan.Y - c.Y;
            gLastPan = c;
            rs->Repaint();
        }
        break;
    case WM_MOUSEWHEEL: {
        const int delta = WheelDelta(_Message);
        if (MouseKeys(_Message) != MK_CONTROL || delta == 0)
            break;
        const double factor = delta > 0 ? 1.05 : 0.95;
        const int n = std::max(1, RoundToInt(fScale / factor));
        const TRealPoint centre = view.LocalToScreen(GetRect().Center());
        // Both offsets need the old fScale, so they are computed before SetScale. They keep
        // (offset + centre) * scale unchanged: offset 20, centre 80 and a scale going from 100 to
        // 95 give 100 * 100 / 95 - 80, rounded to 25.
        const int dx = RoundToInt((fDeltaX + centre.X) * fScale / n - centre.X);
        const int dy = RoundToInt((fDeltaY + centre.Y) * fScale / n - centre.Y);
        SetDeltaX(dx);
        SetDeltaY(dy);
        SetScale(n);
        rs->Repaint();
        _Message.Consume();
        break;
    }
    default:
        break;
    }
}
