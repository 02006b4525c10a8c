/*
 * Holds the source element and the free end of a link being drawn, and paints a dotted line
 * between them. SetObject starts or, with null, clears the band, UpdatePos follows the pointer,
 * and SetLink passes the chosen target to the source; without a source nothing is drawn,
 * invalidated or linked.
 */
#include "internal_schemes/model/GostElemsLinker.h"
#include "internal_schemes/model/GostObjectsManadger.h"
#include "internal_schemes/model/GostSchemeObject.h"
#include "schemcore/SchemViewParams.h"
#include <QPainter>
#include <algorithm>

void TGostElemsLinker::SetObject(TGostSchemeObject *_Obj, const TRealPoint &_Pos)
{
    fObject = _Obj;
    fPos = _Pos;
}

TRect TGostElemsLinker::BandRect(const TRealPoint &_P) const
{
    if (!fObject)
        return {};
    const TSchemViewParams &v = fOwner->ViewParams();
    const TRealPoint a = v.LocalToScreen(fObject->Midle()), b = v.LocalToScreen(_P);
    const int ax = RoundToInt(a.X), ay = RoundToInt(a.Y), bx = RoundToInt(b.X), by = RoundToInt(b.Y);
    // The far sides get 3 because they are exclusive: x from 10 to 20 gives 8 to 23, covering
    // pixels 8 to 22.
    return {std::min(ax, bx) - 2, std::min(ay, by) - 2, std::max(ax, bx) + 3, std::max(ay, by) + 3};
}

void TGostElemsLinker::UpdatePos(const TRealPoint &_P)
{
    // The old area has to be taken before fPos changes, or the previous line would stay on the
    // screen.
    const TRect before = BandRect(fPos);
    fPos = _P;
    const TRect after = BandRect(fPos);
    if (!fObject)
        return;
    const TRect both{std::min(before.Left, after.Left), std::min(before.Top, after.Top), std::max(before.Right, after.Right),
                     std::max(before.Bottom, after.Bottom)};
    fOwner->InvalidateRect(both);
}

void TGostElemsLinker::Draw(const TSchemViewParams &_ViewParams) const
{
    if (!fObject || !_ViewParams.Cnv)
        return;
    const TRealPoint a = _ViewParams.LocalToScreen(fObject->Midle()), b = _ViewParams.LocalToScreen(fPos);
    QPainter &c = *_ViewParams.Cnv;
    c.save();
    c.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
    c.setBrush(Qt::NoBrush);
    c.drawLine(QPoint(RoundToInt(a.X), RoundToInt(a.Y)), QPoint(RoundToInt(b.X), RoundToInt(b.Y)));
    c.restore();
}

void TGostElemsLinker::SetLink(TGostSchemeObject *_Obj, const QString &_HitCod)
{
    if (fObject)
        fObject->SetLink(_Obj, _HitCod);
}
