/*
 * Turns a press, a drag and a release on the page into a new template block. EventsHandler
 * converts client positions to document points and feeds Set1Point, Set2Point and Finish, which
 * rely on that order: moves are ignored until a press has set fStarted, and a release creates
 * nothing until a move has set readyCreate. The designer's fMode gates press and release, and
 * returns to psmNil on a creation or on a press outside the printable area.
 */
#include "print/template/VLPrintTemplateBlockCreator.h"
#include "print/template/PrintDesigner.h"
#include "print/template/VLPrintTemplate.h"
#include "print/template/VLPrintTemplateGroup.h"
#include "print/PrintMessages.h"
#include "schemcore/SchemViewParams.h"
#include <QPainter>
#include <cmath>

namespace {
// How near a block's edge pulls a corner, in document units.
constexpr double kBlockReach = 51;
// A drag counts beyond this many units rightwards and downwards.
constexpr double kMinDrag = 10;
} // namespace

// Reset leaves this flag alone, so it outlasts a drag that created nothing.
bool TPrintBlockCreator::Square = false;

TPrintBlockCreator::TPrintBlockCreator(TPrintDesigner *Owner, TPrintShablon *Shablon) : owner(Owner), shablon(Shablon)
{
}

bool TPrintBlockCreator::Inside(const TPoint &P) const
{
    const TPrintArea a = TPrintArea::Of(shablon);
    return a.InsideX(P.X) && a.InsideY(P.Y);
}

TRealPoint TPrintBlockCreator::Snapped(const TPoint &lP) const
{
    if (shablon && shablon->AlignGrid) {
        const TPoint g = AlignOnGrid(lP);
        return {double(g.X), double(g.Y)};
    }
    return AlignOnBlocks(lP);
}

void TPrintBlockCreator::ClearGroup()
{
    if (shablon && shablon->Group())
        shablon->SetGroup(nullptr);
}

void TPrintBlockCreator::Reset()
{
    readyCreate = false;
    fStarted = false;
    point1 = {};
    point2 = {};
}

TPoint TPrintBlockCreator::AlignOnGrid(const TPoint &lP) const
{
    const double g = MMToPix(5);
    return {RoundToInt(RoundHalfEven(lP.X / g) * g), RoundToInt(RoundHalfEven(lP.Y / g) * g)};
}

TRealPoint TPrintBlockCreator::AlignOnBlocks(const TPoint &lP) const
{
    const TRealPoint p{double(lP.X), double(lP.Y)};
    // D shrinks with each nearer edge; the strict test keeps the first of equally near edges and
    // ignores those 51 units away or more.
    double D = kBlockReach;
    TRealPoint cand = p;
    if (!shablon)
        return p;
    for (int i = 0; i < shablon->count(); ++i) {
        const TPrintBlock *b = shablon->GetBlock(i);
        const double x1 = b->point1.X, y1 = b->point1.Y, x2 = b->point2.X, y2 = b->point2.Y;
        const TRealPoint edges[4][2] = {{{x1, y1}, {x2, y1}}, {{x2, y1}, {x2, y2}}, {{x1, y2}, {x2, y2}}, {{x1, y1}, {x1, y2}}};
        for (const auto &e : edges) {
            const TRealPoint &A = e[0], &B = e[1];
            const double d = DistanceToSegment(A, B, p);
            if (!(d < D))
                continue;
            D = d;
            const double ex = B.X - A.X, ey = B.Y - A.Y, len2 = ex * ex + ey * ey;
            if (len2 == 0)
                continue; // a point has no foot; its corner is found below
            // Foot of the perpendicular on the endless line through A and B, so it may lie beyond
            // the edge's ends. A level edge gives (p.X, A.Y), an upright one (A.X, p.Y).
            const double x = ((p.Y - A.Y) * ey * ex + ex * ex * p.X + ey * ey * A.X) / len2;
            const double y = std::abs(A.X - B.X) > 0.00001 ? (x - A.X) * ey / ex + A.Y : p.Y;
            cand = {x, y};
        }
    }
    if (!(D < kBlockReach))
        return p;
    // When the nearest spot of an edge is its end, a corner lies at distance D and must replace
    // the foot. For the edge (0, 0) to (100, 0) and p = (103, 4), D is 5 and the foot (103, 0), so
    // the corner (100, 0) is taken.
    for (int i = 0; i < shablon->count(); ++i) {
        const TPrintBlock *b = shablon->GetBlock(i);
        const double x1 = b->point1.X, y1 = b->point1.Y, x2 = b->point2.X, y2 = b->point2.Y;
        for (const TRealPoint &c : {TRealPoint{x1, y1}, TRealPoint{x2, y1}, TRealPoint{x2, y2}, TRealPoint{x1, y2}})
            if (std::abs(DistanceToSegment(c, c, p) - D) < 1e-9)
                cand = c;
    }
    return cand;
}

void TPrintBlockCreator::Set1Point(const TPoint &lP)
{
    if (!owner || owner->fMode != psmCreateBlock)
        return;
    Reset();
    if (!Inside(lP)) {
        owner->fMode = psmNil;
        return;
    }
    point1 = point2 = Snapped(lP);
    fStarted = true;
}

void TPrintBlockCreator::Set2Point(const TPoint &lP)
{
    // The raw pointer is measured against the snapped first corner: from (100, 100), X = 110 is
    // refused and 111 passes. A refused move keeps the last accepted point2, so a release there
    // still creates that rectangle.
    if (!fStarted || !Inside(lP) || !(lP.X > point1.X + kMinDrag) || !(lP.Y > point1.Y + kMinDrag))
        return;
    if (Square) {
        const double dx = lP.X - point1.X, dy = lP.Y - point1.Y;
        // The longer side wins, unsnapped: dx = 30 and dy = 50 give a 50 by 50 square.
        point2 = dy >= dx ? TRealPoint{point1.X + dy, double(lP.Y)} : TRealPoint{double(lP.X), point1.Y + dx};
    } else {
        point2 = Snapped(lP);
    }
    readyCreate = true;
}

void TPrintBlockCreator::Finish()
{
    if (owner && owner->fMode == psmCreateBlock && readyCreate && shablon) {
        ClearGroup();
        // Copied because Reset clears both corners; drag and mode have already ended when
        // createBlock runs.
        const TRealPoint p1 = point1, p2 = point2;
        Reset();
        owner->fMode = psmNil;
        Square = false;
        shablon->createBlock(typeBlock, p1, p2, false);
    }
    Reset();
}

void TPrintBlockCreator::EventsHandler(TMessage &Message)
{
    if (!owner)
        return;
    const TSchemViewParams &v = owner->ViewParams();
    // Undoes the view's scroll and scale: client X 150 with DeltaX 50 and dScale 2 is document X
    // 100.
    const TPoint lP{RoundToInt((Message.X() + v.DeltaX) / v.dScale), RoundToInt((Message.Y() + v.DeltaY) / v.dScale)};
    switch (Message.Msg) {
    case WM_LBUTTONDOWN: Set1Point(lP); break;
    case WM_MOUSEMOVE:
        if (MouseKeys(Message) == MK_SHIFT)
            Square = true;
        Set2Point(lP);
        break;
    case WM_LBUTTONUP: Finish(); break;
    default: break;
    }
}

void TPrintBlockCreator::draw(const TSchemViewParams &ViewParams)
{
    QPainter *cnv = ViewParams.Cnv;
    if (!cnv || !fStarted)
        return;
    cnv->save();
    cnv->setPen(QPen(Qt::black, 1, Qt::DashLine));
    cnv->setBrush(Qt::NoBrush);
    const TPoint a = ViewParams.LocalToScreen(point1).AsPoint(), b = ViewParams.LocalToScreen(point2).AsPoint();
    cnv->drawRect(ScreenRect(a, b));
    cnv->restore();
}
