/*
 * Keeps the length label of a dependent edge on the active schematic window. The rectangle and the
 * drawing take their screen point and font from the same two helpers, so the place invalidated
 * later matches the text drawn. TDepend owns the label: an update invalidates the old place, sets
 * the new caption and position, then draws at once.
 */
#include "model/VLLabel.h"
#include "model/FixedObject.h"
#include "model/PolyPixObject.h"
#include "schemcore/SchemViewParams.h"
#include "shell/SchemFormBase.h"
#include "shell/settings/TextHelpers.h"
#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace {

QFont LabelFont()
{
    return QFont(QStringLiteral("Arial"), 10);
}

TPoint ScreenPoint(const TVLLabel &L, const TSchemViewParams &vp)
{
    // At dScale 0.5 and DeltaX 20, X = 100 gives 100 * 0.5 - 20 = 30.
    return {RoundToInt(L.X * vp.dScale - vp.DeltaX), RoundToInt(L.Y * vp.dScale - vp.DeltaY)};
}

} // namespace

TRect TVLLabel::ScreenRect(const TSchemViewParams &ViewParams, const QWidget *Device) const
{
    // The font size is in points, so its extent in pixels depends on the resolution of the device.
    const QFontMetrics fm = Device ? QFontMetrics(LabelFont(), Device) : QFontMetrics(LabelFont());
    const TPoint p = ScreenPoint(*this, ViewParams);
    return {p.X, p.Y, p.X + fm.horizontalAdvance(Caption) + 1, p.Y + fm.height() + 1};
}

void TVLLabel::Paint(const TSchemViewParams &_ViewParams) const
{
    if (!_ViewParams.Cnv)
        return;
    QPainter &p = *_ViewParams.Cnv;
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setFont(LabelFont());
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    p.setBrush(Qt::white);
    const TPoint at = ScreenPoint(*this, _ViewParams);
    TextOutRotated(p, at.X, at.Y, Caption, 0);
    p.restore();
}

void TVLLabel::ClearPlace(TSchemFormBase *Sender) const
{
    const TSchemViewParams *vp = Sender ? Sender->ViewParams() : nullptr;
    if (vp)
        Sender->InvalidateScreenRect(ScreenRect(*vp, Sender->DrawArea()));
}

// ---------------------------------------------------------------------------------------------
// The labels of dependent edges, drawn on the active schematic window
// ---------------------------------------------------------------------------------------------

void TDepend::CreateLabel()
{
    if (aLabel)
        DeleteLabel();
    aLabel = std::make_unique<TVLLabel>();
    UpdateLabel();
}

void TDepend::UpdateLabel()
{
    if (!aLabel || !obj)
        return;
    TSchemFormBase *w = ActiveSchemForm();
    // Must come before the caption and position change, since the rectangle to invalidate is
    // computed from them.
    if (w)
        aLabel->ClearPlace(w);
    aLabel->Caption = FixedWithSeparator(obj->GetDlina(), 2);
    const int last = obj->PixCount() - 1;
    if (last < 0)
        return;
    const TRealPoint o = obj->Position();
    const TPoint v = obj->GetRVertex(nVert).Add(o).AsPoint();
    const TPoint far = obj->GetRVertex(nVert != 0 ? 0 : last).Add(o).AsPoint();
    const double d = std::hypot(double(far.X) - v.X, double(far.Y) - v.Y);
    if (d == 0)
        return;
    // The label sits 5 world units from the vertex towards the other end, or on the vertex itself
    // when the ends are no further apart than that. From (100, 200) towards (130, 240), d is 50
    // and f is 0.1, giving (103, 204).
    const double f = d > 5 ? 5 / d : 0;
    aLabel->X = RoundToInt(v.X + (double(far.X) - v.X) * f);
    aLabel->Y = RoundToInt(v.Y + (double(far.Y) - v.Y) * f);
    const TSchemViewParams *vp = w ? w->ViewParams() : nullptr;
    if (!vp)
        return;
    const TVLLabel &label = *aLabel;
    w->DrawOnView(label.ScreenRect(*vp, w->DrawArea()), [&label, vp](QPainter &Cnv) {
        TSchemViewParams on;
        on.Assign(*vp);
        on.Cnv = &Cnv;
        label.Paint(on);
    });
}

void TDepend::DeleteLabel()
{
    if (aLabel)
        aLabel->ClearPlace(ActiveSchemForm());
    aLabel.reset();
}
