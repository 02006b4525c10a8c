/*
 * Draws the designer's schematic window inside a block and lets the mouse move and zoom that
 * content without moving the block. The block's offsets and scale are the shared state: the mouse
 * handler and FromJSON change them, SchemView combines them with the page view, and Draw passes
 * the result to the window. The meaning of the scale depends on the window, so both SchemView and
 * the wheel code branch on IsPercentZoom: a larger number means smaller content for 1:N and larger
 * content for per cent.
 */
#include "print/template/VLPrintTemplateSchemBlock.h"
#include "print/PrintJson.h"
#include "print/PrintMessages.h"
#include "print/template/PrintDesigner.h"
#include "print/template/VLPrintTemplate.h"
#include "schematic/VLBaseSchem.h"
#include <QPainter>
#include <algorithm>

namespace {
constexpr unsigned kPanKeys = MK_LBUTTON | MK_CONTROL;
constexpr double kInchMetres = 0.0254;
} // namespace

TPrintSchemBlock::TPrintSchemBlock(TPrintShablon *Owner) : TPrintBlock(Owner)
{
    typeBlock = tpSchemBlock;
}

TPrintSchemBlock::TPrintSchemBlock(TPrintShablon *Owner, const TSchemViewParams &ViewParams) : TPrintSchemBlock(Owner)
{
    deltaX = ViewParams.DeltaX;
    deltaY = ViewParams.DeltaY;
    scale = std::max(1, ViewParams.iScale);
}

bool TPrintSchemBlock::IsPercentZoom(const TVLBaseSchemForm *Form)
{
    // An internal-scheme window draws at the base scale 100 (a percentage), the main one at 1694.
    return !Form || Form->BASE_SCALE == 100;
}

// Null without a designer. Draw then leaves the content out, and IsPercentZoom treats the missing
// window as a percentage one.
TVLBaseSchemForm *TPrintSchemBlock::SchemForm() const
{
    const TPrintDesigner *d = Designer();
    return d ? d->SchemForm() : nullptr;
}

TSchemViewParams TPrintSchemBlock::SchemView(const TSchemViewParams &V, const TRect &R, const TVLBaseSchemForm &Form) const
{
    const double z = V.dScale;
    // The block's top left corner in pixels of the page view; the offsets below are scaled
    // relative to it.
    const double gx = point1.X * z - V.DeltaX;
    const double gy = point1.Y * z - V.DeltaY;
    const int n = std::max(1, scale);
    const double ppi = ScreenPixelsPerInch();
    TSchemViewParams w = V;
    if (!IsPercentZoom(&Form)) {
        if (V.iScale == 100) {
            w.iScale = n;
            w.DeltaX = deltaX;
            w.DeltaY = deltaY;
        } else {
            // Zooming the page in lowers N: 1:1694 at z = 2 becomes 1:847. The offsets use n /
            // w.iScale instead of z, so they match the rounded scale that is really drawn. With gx
            // = 100 and deltaX = 50 the result is 150 * 2 - 100 = 200.
            w.iScale = std::max(1, RoundToInt(n / z));
            w.DeltaX = RoundToInt((gx + deltaX) * n / w.iScale - gx);
            w.DeltaY = RoundToInt((gy + deltaY) * n / w.iScale - gy);
        }
        // Pixels per metre at 1:iScale; at 96 pixels per inch and 1:1694 this is 96 / 43.03, about
        // 2.23.
        w.dScale = ppi / (w.iScale * kInchMetres);
    } else {
        if (V.iScale == 100) {
            w.dScale = n / 100.0;
            w.DeltaX = deltaX;
            w.DeltaY = deltaY;
        } else {
            // Here the zooms multiply: 150 per cent on a page at z = 2 gives a dScale of 3, and
            // iScale below becomes 300.
            w.dScale = n / 100.0 * z;
            w.DeltaX = RoundToInt((gx + deltaX) * z - gx);
            w.DeltaY = RoundToInt((gy + deltaY) * z - gy);
        }
        w.iScale = std::max(1, RoundToInt(w.dScale * 100));
    }
    // For a 1:N window the divisor works out to iScale again, so 1694 drawn at 1:847 gives a font
    // scale of 2.
    w.fontScale = Form.BASE_SCALE / (ppi / (kInchMetres * w.dScale));
    w.DeltaX = RoundToInt(w.DeltaX - R.Left * z);
    w.DeltaY = RoundToInt(w.DeltaY - R.Top * z);
    w.ClipR = R;
    return w;
}

void TPrintSchemBlock::Draw(const TSchemViewParams &_ViewParams)
{
    TVLBaseSchemForm *form = SchemForm();
    if (form && _ViewParams.Cnv) {
        const TPoint p1 = _ViewParams.LocalToScreen(point1).AsPoint();
        const TPoint p2 = _ViewParams.LocalToScreen(point2).AsPoint();
        if (fIsFill)
            DrawFill(_ViewParams, p1, p2);
        const TRect r{p1.X, p1.Y, p2.X, p2.Y};
        const TSchemViewParams w = SchemView(_ViewParams, r, *form);
        // The window draws on the page's own painter, so its state is saved and restored around
        // the call.
        _ViewParams.Cnv->save();
        form->DrawContent(w, *_ViewParams.Cnv, r, fAngle);
        _ViewParams.Cnv->restore();
    }
    TPrintBlock::Draw(_ViewParams);
}

void TPrintSchemBlock::EventsHandler(TMessage &_Message)
{
    TPrintBlock::EventsHandler(_Message);
    const TPrintDesigner *d = Designer();
    if (!d || d->ViewParams().dScale == 0)
        return;
    const TSchemViewParams &v = d->ViewParams();
    switch (_Message.Msg) {
    case WM_LBUTTONDOWN:
        // The keys must equal the pair exactly; with Shift held as well, nothing pans.
        if (MouseKeys(_Message) == kPanKeys)
            oldP = MessagePoint(_Message);
        break;
    case WM_MOUSEMOVE:
        if (MouseKeys(_Message) == kPanKeys) {
            const TPoint p = MessagePoint(_Message);
            // Each move adds only the step since the last one. Dragging from x = 100 to 110 lowers
            // deltaX by 10, so the content follows the pointer.
            deltaX += oldP.X - p.X;
            deltaY += oldP.Y - p.Y;
            oldP = p;
            Repaint();
        }
        break;
    case WM_MOUSEWHEEL: {
        const int delta = WheelDelta(_Message);
        if (MouseKeys(_Message) != MK_CONTROL || delta == 0)
            break;
        const double k = delta > 0 ? 1.05 : 0.95;
        const double z = v.dScale;
        // The middle of the block in view pixels. The offsets are recalculated so that the content
        // at this point stays put while the scale changes.
        const double lx = (point1.X + point2.X) / 2 * z - v.DeltaX;
        const double ly = (point1.Y + point2.Y) / 2 * z - v.DeltaY;
        const int s = std::max(1, scale);
        int m;
        if (!IsPercentZoom(SchemForm())) {
            // Zooming in divides N: 1694 / 1.05 rounds to 1613. Since lx is a double, the s / m
            // factor below is not cut to an integer.
            m = std::max(1, RoundToInt(s / k));
            deltaX = RoundToInt((lx + deltaX) * s / m - lx);
            deltaY = RoundToInt((ly + deltaY) * s / m - ly);
        } else {
            // Zooming in multiplies the percentage: 100 becomes 105, and with lx = 200 and deltaX
            // = 100 the new offset is 300 * 1.05 - 200 = 115.
            m = std::max(1, RoundToInt(k * s));
            deltaX = RoundToInt((lx + deltaX) * m / s - lx);
            deltaY = RoundToInt((ly + deltaY) * m / s - ly);
        }
        scale = m;
        Repaint();
        break;
    }
    default:
        break;
    }
}

QJsonObject TPrintSchemBlock::AsJSON() const
{
    QJsonObject o = TPrintBlock::AsJSON();
    o.insert(QLatin1String("DeltaX"), deltaX);
    o.insert(QLatin1String("DeltaY"), deltaY);
    o.insert(QLatin1String("Scale"), scale);
    return o;
}

void TPrintSchemBlock::FromJSON(const QJsonObject &JSONObject)
{
    TPrintBlock::FromJSON(JSONObject);
    deltaX = printjson::Int(JSONObject, QLatin1String("DeltaX"));
    deltaY = printjson::Int(JSONObject, QLatin1String("DeltaY"));
    scale = std::max(1, printjson::Int(JSONObject, QLatin1String("Scale")));
}

void RegisterSchemBlockKind()
{
    // The static's initialiser runs on the first call only, so repeated calls register nothing
    // twice. The factory uses the constructor without a view, leaving offsets and scale to
    // FromJSON.
    static const bool done = [] {
        RegisterPrintBlockKind(tpSchemBlock, [](TPrintShablon *Owner) { return std::make_unique<TPrintSchemBlock>(Owner); });
        return true;
    }();
    (void)done;
}
