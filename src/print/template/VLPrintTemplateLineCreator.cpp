/*
 * Turns a drag into a line parallel to an axis. Set2Point places the second end while a drag is
 * on, draw previews it, and Finish passes the ordered ends to the template, but only if Set2Point
 * left readyCreate set.
 */
#include "print/template/VLPrintTemplateLineCreator.h"
#include "print/template/PrintDesigner.h"
#include "print/template/VLPrintTemplate.h"
#include "schemcore/SchemViewParams.h"
#include <QPainter>
#include <cmath>
#include <utility>

void TPrintLineCreator::Set2Point(const TPoint &lP)
{
    if (!fStarted || !Inside(lP))
        return;
    const TRealPoint s = Snapped(lP);
    // The raw pointer picks the axis and the snapped one gives the coordinate. Equal movements,
    // such as 10 by 10, give a horizontal line.
    if (std::abs(lP.Y - point1.Y) > std::abs(lP.X - point1.X))
        point2 = {point1.X, s.Y};
    else
        point2 = {s.X, point1.Y};
    readyCreate = !point2.Equal(point1);
}

void TPrintLineCreator::Finish()
{
    if (owner && owner->fMode == psmCreateBlock && readyCreate && shablon) {
        ClearGroup();
        TRealPoint p1 = point1, p2 = point2;
        if (p2.Y < p1.Y || p2.X < p1.X)
            std::swap(p1, p2);
        // The ends are already in locals, so resetting before createBlock cannot disturb them.
        Reset();
        shablon->createBlock(typeBlock, p1, p2, false);
    }
    Reset();
}

void TPrintLineCreator::draw(const TSchemViewParams &ViewParams)
{
    QPainter *cnv = ViewParams.Cnv;
    if (!cnv || !fStarted)
        return;
    cnv->save();
    cnv->setPen(QPen(Qt::black, RoundToInt(ViewParams.dScale * MMToPix(0.5)), Qt::DashLine));
    const TPoint a = ViewParams.LocalToScreen(point1).AsPoint(), b = ViewParams.LocalToScreen(point2).AsPoint();
    cnv->drawLine(a.X, a.Y, b.X, b.Y);
    cnv->restore();
}
