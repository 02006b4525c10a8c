/*
 * Turns mouse and key messages into one new band object after another. fPos1 and fPos2 hold the
 * outline in design coordinates: with no object hit they travel together behind the pointer, and
 * after a press that hit something only fPos2 moves. A release over a held band passes it both
 * corners, then starts a fresh outline, so the tool stays active until a key cancels it.
 */
#include "print/report/VLReportObjectCreator.h"
#include "schemcore/SchemViewParams.h"
#include "print/PrintMessages.h"
#include "print/report/VLReportShablon.h"
#include <QPainter>
#include <cmath>

TReportObjectCreator::TReportObjectCreator(TReportShablon *_ReportShablon, TReportBandObjectType _objType)
    : rs(_ReportShablon), fObjType(_objType)
{
    Reset({0, 0});
}

TRealPoint TReportObjectCreator::DefaultSize() const
{
    return {MMToPix(25), fObjType == rbotLine ? 0.0 : MMToPix(5)};
}

void TReportObjectCreator::Reset(const TRealPoint &P)
{
    fHitObject = nullptr;
    fPos1 = P;
    fPos2 = P.Add(DefaultSize());
}

TRealPoint TReportObjectCreator::PointOf(const TMessage &_Message) const
{
    int x = _Message.X(), y = _Message.Y();
    rs->AlignToGrid(x, y);
    return rs->ViewParams().ScreenToLocal(double(x), double(y));
}

void TReportObjectCreator::EventsHandler(TMessage &_Message)
{
    switch (_Message.Msg) {
    case WM_MOUSEMOVE: {
        const TRealPoint p = PointOf(_Message);
        if (fHitObject) {
            fPos2 = p;
        } else {
            // Both corners shift by the pointer's step since the last message, so the outline
            // keeps its size.
            fPos1.Offset(p.X - fOldP.X, p.Y - fOldP.Y);
            fPos2.Offset(p.X - fOldP.X, p.Y - fOldP.Y);
        }
        fOldP = p;
        rs->Repaint();
        break;
    }
    case WM_LBUTTONDOWN: {
        const TRealPoint p = PointOf(_Message);
        // Reset clears fHitObject, so it has to run before the hit test stores a new one.
        Reset(p);
        fOldP = p;
        fHitObject = rs->GetHitObject(p, true);
        break;
    }
    case WM_LBUTTONUP: {
        auto *bandHit = dynamic_cast<TReportBand *>(fHitObject);
        if (!bandHit)
            break;
        // Both distances must be tiny to count as a click: a level line dragged 40 across has no
        // height but keeps its length.
        if (std::fabs(fPos1.X - fPos2.X) < cEqualPointsEps && std::fabs(fPos1.Y - fPos2.Y) < cEqualPointsEps)
            fPos2 = fPos1.Add(DefaultSize());
        // The band takes corners relative to its own top left.
        const TRealPoint origin{bandHit->Rect.Left, bandHit->Rect.Top};
        bandHit->CreateObject(fObjType, fPos1.Sub(origin), fPos2.Sub(origin));
        Reset(PointOf(_Message));
        fOldP = fPos1;
        break;
    }
    case WM_KEYUP:
        if (_Message.WParam == VK_ESCAPE || _Message.WParam == VK_DELETE)
            rs->CancelCreateObject(); // frees this creator
        break;
    case CN_KEYDOWN:
        if (_Message.WParam == VK_ESCAPE)
            rs->CancelCreateObject(); // frees this creator
        break;
    default:
        break;
    }
}

void TReportObjectCreator::Draw(const TSchemViewParams &_ViewParams)
{
    QPainter *cnv = _ViewParams.Cnv;
    if (!cnv)
        return;
    const bool inside = fPos1.X > rs->LeftMargin && fPos1.X < rs->PageWidth - rs->RightMargin && fPos1.Y > rs->TopMargin &&
                        fPos1.Y < rs->PageHeight - rs->BottomMargin;
    if (!inside)
        return;
    const TPoint a = _ViewParams.LocalToScreen(fPos1).AsPoint();
    const TPoint b = _ViewParams.LocalToScreen(fPos2).AsPoint();
    cnv->save();
    cnv->setPen(QPen(Qt::black, 1, Qt::DotLine));
    cnv->setBrush(Qt::NoBrush);
    // A drag may run up or left, so the rectangle's corners are sorted first; a line needs no
    // sorting.
    if (fObjType == rbotLine)
        cnv->drawLine(a.X, a.Y, b.X, b.Y);
    else
        cnv->drawRect(QRect(QPoint(std::min(a.X, b.X), std::min(a.Y, b.Y)), QPoint(std::max(a.X, b.X), std::max(a.Y, b.Y))));
    cnv->restore();
}
