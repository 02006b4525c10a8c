/*
 * Treats a list of borrowed template blocks as one box that can be dragged, resized, aligned,
 * shown in the inspector and stored as JSON. The free functions at the top hold the geometry, and
 * TPrintGroupBlock uses them too. EventsHandler picks Move, Scale or AlignOnGrid from the
 * designer's mode and works from the pointer and box saved at the button press. UpdateBox derives
 * point1 and point2 from the members, so code that changes members directly must call it
 * afterwards. A block has to leave the group before it is destroyed, because the box is read
 * through the stored pointers.
 */
#include "print/template/VLPrintTemplateGroup.h"
#include "print/PrintJson.h"
#include "print/PrintMessages.h"
#include "print/PrintProperties.h"
#include "print/template/PrintDesigner.h"
#include "print/template/VLPrintTemplate.h"
#include "print/template/VLPrintTemplateGroupBlock.h"
#include "schemcore/SchemViewParams.h"
#include <QJsonArray>
#include <QPainter>
#include <algorithm>
#include <cmath>

bool OverlapRects(const TRect &R1, const TRect &R2)
{
    // The union of both rectangles. They overlap or touch on an axis exactly when their extents
    // together are at least as long as the union: 0..10 and 10..20 give 10 + 10 >= 20, while 0..10
    // and 11..20 give 19 against 20 and fail.
    const TRect u{std::min(R1.Left, R2.Left), std::min(R1.Top, R2.Top), std::max(R1.Right, R2.Right),
                  std::max(R1.Bottom, R2.Bottom)};
    // A union without width or height counts as no overlap, so two lines on the same vertical
    // never match.
    if (u.Right <= u.Left || u.Bottom <= u.Top)
        return false;
    return (R1.Right - R1.Left) + (R2.Right - R2.Left) >= u.Right - u.Left
        && (R1.Bottom - R1.Top) + (R2.Bottom - R2.Top) >= u.Bottom - u.Top;
}

bool BlocksBox(const TPrintArrayBlock &Blocks, TRealPoint &TopLeft, TRealPoint &BottomRight)
{
    // The first point seeds all four limits. Starting from the zeros instead would stretch each
    // box to the origin.
    bool any = false;
    double l = 0, t = 0, r = 0, b = 0;
    auto take = [&](double x, double y) {
        if (!any) {
            l = r = x;
            t = b = y;
            any = true;
            return;
        }
        l = std::min(l, x);
        r = std::max(r, x);
        t = std::min(t, y);
        b = std::max(b, y);
    };
    for (const TPrintBlock *blk : Blocks) {
        // Both corners go through take, so an unturned block whose point1 lies right of or below
        // its point2 still gives a proper box.
        if (blk->Angle() == 0) {
            take(blk->point1.X, blk->point1.Y);
            take(blk->point2.X, blk->point2.Y);
        } else {
            for (const TPoint &p : blk->TurnedCorners(blk->Angle()))
                take(p.X, p.Y);
        }
    }
    if (any) {
        TopLeft = {l, t};
        BottomRight = {r, b};
    }
    return any;
}

// Each grip keeps the opposite corner as the anchor and divides the new extent by the old one.
// With a box 0..200 and the top-left grip moved by dx = 20, CX is 200 and kX is 180 / 200 = 0.9.
// The size test is strict: 200 - 20 must exceed MinSize.
bool GroupScaleFactors(TVertex Grip, const TRealPoint &P1, const TRealPoint &P2, double dx, double dy, double MinSize,
                       double &CX, double &CY, double &kX, double &kY)
{
    const double x1 = P1.X, y1 = P1.Y, x2 = P2.X, y2 = P2.Y;
    const double w = x2 - x1, h = y2 - y1;
    // An axis without extent (lines on one vertical, say) is neither tested nor scaled.
    const bool sx = w != 0, sy = h != 0;
    bool okX = true, okY = true;
    double fx = 1, fy = 1;
    switch (Grip) {
    case pTopLeft:
        okX = x1 + MinSize + dx < x2;
        okY = y1 + MinSize + dy < y2;
        CX = x2;
        CY = y2;
        // With w or h at zero this floating-point division gives no usable number, but sx and sy
        // keep the result from reaching kX or kY.
        fx = (w - dx) / w;
        fy = (h - dy) / h;
        break;
    case pTopRight:
        okX = x2 - MinSize + dx > x1;
        okY = y1 + MinSize + dy < y2;
        CX = x1;
        CY = y2;
        fx = (w + dx) / w;
        fy = (h - dy) / h;
        break;
    case pBottomRight:
        okX = x2 - MinSize + dx > x1;
        okY = y2 - MinSize + dy > y1;
        CX = x1;
        CY = y1;
        fx = (w + dx) / w;
        fy = (h + dy) / h;
        break;
    case pBottomLeft:
        okX = x1 + MinSize + dx < x2;
        okY = y2 - MinSize + dy > y1;
        CX = x2;
        CY = y1;
        fx = (w - dx) / w;
        fy = (h + dy) / h;
        break;
    default: return false;
    }
    // The factors are set to 1 before the refusal below, so a caller that ignores the result
    // scales by 1. An unknown grip returns earlier and leaves all four outputs as the caller set
    // them.
    kX = 1;
    kY = 1;
    // One failing axis refuses the resize on both.
    if ((sx && !okX) || (sy && !okY))
        return false;
    if (sx)
        kX = fx;
    if (sy)
        kY = fy;
    return true;
}

void MoveBlocksWithBox(const TPrintArrayBlock &Blocks, double ax, double ay, const TPrintArea &A)
{
    // All blocks are tested before the first one moves, so a refusal can't leave the set half
    // shifted. The test uses the exact shift, the move below the rounded one.
    for (const TPrintBlock *b : Blocks)
        if (!(A.LM < b->point1.X + ax && A.TM < b->point1.Y + ay && b->point2.X + ax < A.SizeX - A.RM
              && b->point2.Y + ay < A.SizeY - A.BM))
            return;
    for (TPrintBlock *b : Blocks)
        b->Move({RoundToInt(ax), RoundToInt(ay)}, {0, 0});
}

bool GridScaleBox(const TPrintArrayBlock &Blocks, TVertex Grip, const TPoint &P, const TPoint &OldP, const TPrintArea &A,
                  double g, TRealPoint &P1, TRealPoint &P2)
{
    if (!(A.LM < P.X && A.TM < P.Y && P.X + A.RM < A.SizeX && P.Y + A.BM < A.SizeY))
        return false;
    // The snap works on copies, so a refused one leaves the caller's box as it was.
    TRealPoint n1 = P1, n2 = P2;
    if (!SnapGripToGrid(Grip, P, A, g, 50, n1, n2))
        return false;
    const double w = P2.X - P1.X, h = P2.Y - P1.Y;
    // The anchor is the corner opposite the grip: a left grip holds the right edge, a top grip the
    // bottom edge.
    const double cx = Grip == pTopLeft || Grip == pBottomLeft ? P2.X : P1.X;
    const double cy = Grip == pTopLeft || Grip == pTopRight ? P2.Y : P1.Y;
    // An axis without extent keeps factor 1.
    const double kx = w != 0 ? (n2.X - n1.X) / w : 1, ky = h != 0 ? (n2.Y - n1.Y) / h : 1;
    // The blocks take the ratio of the snapped box to the old one, so a width going from 200 to
    // 240 scales them by 1.2 about the anchor. P1 and P2 are replaced only after the factors have
    // been taken from them.
    for (TPrintBlock *b : Blocks)
        b->Scale(P.X, P.Y, cx, cy, kx, ky, OldP);
    P1 = n1;
    P2 = n2;
    return true;
}

void PlaceBlocksInArea(const TPrintArrayBlock &Blocks, TVLAlignPosition Pos, const TRealPoint &Box1,
                       const TRealPoint &Box2, const TPrintArea &A)
{
    const double bw = Box2.X - Box1.X, bh = Box2.Y - Box1.Y;
    // The left edge of a centred box. With margins of 20, SizeX 220 and a box 50 wide it is 20 +
    // 180 / 2 - 25 = 85.
    const double hLeft = A.LM + (A.SizeX - A.RM - A.LM) / 2 - bw / 2;
    const double vTop = A.TM + (A.SizeY - A.BM - A.TM) / 2 - bh / 2;
    // The shift comes from the box and not from the block, which keeps the blocks' relative
    // places. Box1 and Box2 are references, so the caller must refresh its box only after this
    // loop.
    for (TPrintBlock *b : Blocks) {
        double dx = 0, dy = 0;
        switch (Pos) {
        case vlalLeft: dx = A.LM - Box1.X; break;
        case vlalHCenter: dx = hLeft - Box1.X; break;
        case vlalRight: dx = (A.SizeX - A.RM) - Box2.X; break;
        case vlalCenter: dx = hLeft - Box1.X; dy = vTop - Box1.Y; break;
        case vlalTop: dy = A.TM - Box1.Y; break;
        case vlalBottom: dy = (A.SizeY - A.BM) - Box2.Y; break;
        case vlalVCenter: dy = vTop - Box1.Y; break;
        default: break;
        }
        b->ShiftBy(dx, dy);
    }
}

// ---------------------------------------------------------------------------------------------

TPrintGroup::TPrintGroup(TPrintShablon *_owner) : owner(_owner)
{
    // Zero without a template; AlignOnGrid takes any step that isn't positive as no grid.
    GRID_STEP = owner ? owner->GridStep() : 0;
}

TPrintGroup::~TPrintGroup() = default;

void TPrintGroup::Refresh()
{
    if (owner)
        owner->SelectNodesInStructure();
    if (TPrintDesigner *d = owner ? owner->Designer() : nullptr)
        d->UpdatePropsFrame();
}

void TPrintGroup::UpdateBox()
{
    // BlocksBox leaves its outputs alone without blocks, so the last removal would otherwise keep
    // the old box.
    if (!BlocksBox(blocks, point1, point2)) {
        point1 = {};
        point2 = {};
    }
}

void TPrintGroup::Add(TPrintBlock *Block)
{
    if (!Block)
        return;
    // Nothing filters duplicates: a block added twice is reached twice by every loop over the
    // members, so callers add each block once.
    blocks.push_back(Block);
    UpdateBox();
    Refresh();
}

void TPrintGroup::Del(TPrintBlock *Block)
{
    // A block that isn't a member changes nothing in the list, yet the box and the views are still
    // refreshed.
    const auto it = std::find(blocks.begin(), blocks.end(), Block);
    if (it != blocks.end())
        blocks.erase(it);
    UpdateBox();
    Refresh();
}

void TPrintGroup::Clear()
{
    // Only the references go; the blocks themselves live on in their owner.
    blocks.clear();
    point1 = {};
    point2 = {};
    Refresh();
}

void TPrintGroup::LoadMass(const TPrintArrayBlock &mas)
{
    // The whole batch costs one box update. Unlike Add, this leaves the marking in the structure
    // tree alone. The argument must not be this group's own Blocks(), since a vector can't insert
    // a range of itself.
    blocks.insert(blocks.end(), mas.begin(), mas.end());
    UpdateBox();
    if (TPrintDesigner *d = owner ? owner->Designer() : nullptr)
        d->UpdatePropsFrame();
}

void TPrintGroup::SendMass(TPrintGroupBlock *block)
{
    if (!block || !owner)
        return;
    // Ownership passes from the template through this temporary list to the group block, in member
    // order. A block the template does not hand over is skipped. This group's own list is not
    // emptied here.
    TPrintOwnedBlocks taken;
    for (TPrintBlock *b : blocks)
        if (std::unique_ptr<TPrintBlock> own = owner->deleteElem(b))
            taken.push_back(std::move(own));
    block->LoadMass(std::move(taken));
}

TRealPoint TPrintGroup::TopLeftPoint() const
{
    // Computed afresh from the members, so it can differ from point1 after SetWidth or a grid step
    // has changed the box alone.
    TRealPoint tl, br;
    BlocksBox(blocks, tl, br);
    return tl;
}

TRealPoint TPrintGroup::BottomRightPoint() const
{
    TRealPoint tl, br;
    BlocksBox(blocks, tl, br);
    return br;
}

// --- Drawing and grips -----------------------------------------------------------------------

void TPrintGroup::Draw(const TSchemViewParams &_ViewParams)
{
    QPainter *cnv = _ViewParams.Cnv;
    if (blocks.empty() || !cnv)
        return;
    // Only the corners are converted to screen coordinates, so the one-pixel pen stays the same at
    // each zoom.
    const TPoint p1 = _ViewParams.LocalToScreen(point1).AsPoint();
    const TPoint p2 = _ViewParams.LocalToScreen(point2).AsPoint();
    cnv->save();
    cnv->setPen(QPen(Qt::black, 1, Qt::DotLine));
    cnv->setBrush(Qt::NoBrush);
    cnv->drawRect(ScreenRect(p1, p2));
    DrawGripSquares(cnv, p1, p2);
    cnv->restore();
}

TVertex TPrintGroup::GetClickRect(int _X, int _Y)
{
    // Cleared first, so a miss doesn't leave the corner of an earlier hit for Scale.
    GroupVertex = pNone;
    // The corners run clockwise from the top left, and i + 1 is cast to TVertex, so this order has
    // to match the enum. On a box so small that several corners are in reach, the last match wins.
    const TRealPoint corners[4] = {point1, {point2.X, point1.Y}, point2, {point1.X, point2.Y}};
    for (int i = 0; i < 4; ++i)
        if (std::abs(_X - corners[i].X) <= 3 && std::abs(_Y - corners[i].Y) <= 3)
            GroupVertex = TVertex(i + 1);
    return GroupVertex;
}

void TPrintGroup::GetCursorRect(int _X, int _Y)
{
    // Hovering also stores the corner in GroupVertex, which a following resize then uses.
    const TVertex v = GetClickRect(_X, _Y);
    if (TPrintDesigner *d = owner ? owner->Designer() : nullptr)
        d->SetCursor(v != pNone ? Qt::CrossCursor : Qt::ArrowCursor);
}

bool TPrintGroup::HitTest(int _X, int _Y) const
{
    // The edges don't count, so a box without width or height is never hit.
    return point1.X < _X && _X < point2.X && point1.Y < _Y && _Y < point2.Y;
}

// --- Moving and resizing ---------------------------------------------------------------------

void TPrintGroup::MoveBlock(const TPoint &lP, const TPoint &oldP, TPrintBlock *block)
{
    block->Move(lP, oldP);
}

void TPrintGroup::Move(int deltaX, int deltaY)
{
    int dx = deltaX, dy = deltaY;
    if (!(owner && owner->CrossBorder)) {
        // Each axis is judged alone. One that would leave the area is dropped whole, not
        // shortened, so a group at the right margin can still slide up and down.
        const TPrintArea a = TPrintArea::Of(owner);
        const bool xIn = a.InsideX(point1.X + dx) && a.InsideX(point2.X + dx);
        const bool yIn = a.InsideY(point1.Y + dy) && a.InsideY(point2.Y + dy);
        if (!xIn)
            dx = 0;
        if (!yIn)
            dy = 0;
    }
    if (dx != 0 || dy != 0)
        for (TPrintBlock *b : blocks)
            MoveBlock({dx, dy}, {0, 0}, b);
    // Derived again from the members, because each one's own Move decides how far it really goes.
    UpdateBox();
    if (TPrintDesigner *d = owner ? owner->Designer() : nullptr)
        d->UpdatePropsFrame();
}

void TPrintGroup::Scale(const TPoint &lP, const TPoint &oldP)
{
    const double dx = lP.X - oldP.X, dy = lP.Y - oldP.Y;
    if (!(owner && owner->CrossBorder)) {
        const TPrintArea a = TPrintArea::Of(owner);
        // Both corners are tested as if the whole box were shifted, though a resize moves only
        // one. The bottom-right grip has a second chance below that checks the far margins alone;
        // without it a box at the left margin could not be narrowed from the right.
        const bool inside = a.InsideX(point1.X + dx) && a.InsideX(point2.X + dx) && a.InsideY(point1.Y + dy)
            && a.InsideY(point2.Y + dy);
        if (!inside
            && !(GroupVertex == pBottomRight && point2.X + dx + a.RM < a.SizeX && point2.Y + dy + a.BM < a.SizeY))
            return;
    }
    double cx = 0, cy = 0, kx = 1, ky = 1;
    if (GroupVertex < pTopLeft || GroupVertex > pBottomLeft)
        return;
    // The result can be ignored: a refused resize leaves both factors at 1.
    GroupScaleFactors(GroupVertex, point1, point2, dx, dy, 50, cx, cy, kx, ky);
    for (TPrintBlock *b : blocks)
        b->Scale(lP.X, lP.Y, cx, cy, kx, ky, oldP);
    UpdateBox();
    if (owner)
        owner->Repaint();
    if (TPrintDesigner *d = owner ? owner->Designer() : nullptr)
        d->UpdatePropsFrame();
}

void TPrintGroup::AlignOnGridGroup(const TPoint &P, int dX, int dY)
{
    // The step must be positive, as it divides below; AlignOnGrid checks this before calling. Only
    // the box changes here, and the caller moves the members after it.
    const TPrintArea a = TPrintArea::Of(owner);
    const double g = GRID_STEP;
    const double px = Point1Clone.X + (P.X - dX), py = Point1Clone.Y + (P.Y - dY);
    const double nx = RoundHalfEven(px / g), ny = RoundHalfEven(py / g);
    const double X = nx * g + a.LM, Y = ny * g + a.TM;
    // A box that fits on both axes takes both coordinates at once. Otherwise each axis is tried
    // alone, and one that doesn't fit keeps its former coordinate.
    if (X >= a.LM && Y >= a.TM && X + GroupSizeX < a.SizeX - a.RM && Y + GroupSizeY < a.SizeY - a.BM) {
        point1 = {double(RoundToInt(X)), double(RoundToInt(Y))};
    } else {
        if (X > a.LM && X + GroupSizeX + a.RM < a.SizeX)
            point1.X = RoundToInt(a.LM) + RoundToInt(nx * g);
        if (Y > a.TM && Y + GroupSizeY + a.BM < a.SizeY)
            point1.Y = RoundToInt(a.TM) + RoundToInt(ny * g);
    }
    // The size saved at the button press is used again, so rounding the corner can't change the
    // extent during a drag.
    point2 = {point1.X + GroupSizeX, point1.Y + GroupSizeY};
    if (TPrintDesigner *d = owner ? owner->Designer() : nullptr)
        d->UpdatePropsFrame();
}

void TPrintGroup::AlignOnGrid(const TPoint &P, int dX, int dY)
{
    TPrintDesigner *d = owner ? owner->Designer() : nullptr;
    if (!d)
        return;
    const TPrintArea a = TPrintArea::Of(owner);
    const double g = GRID_STEP;
    if (d->fMode == psmMoveBlock) {
        // The shift is what still separates the box from its target. If the box started at 100,
        // the pointer has gone 30 and the box stands at 120, it moves by 100 + 30 - 120 = 10.
        if (!(g > 0)) {
            // Without a usable step the box follows the pointer under the rules of a move.
            Move(RoundToInt(Point1Clone.X + (P.X - dX) - point1.X), RoundToInt(Point1Clone.Y + (P.Y - dY) - point1.Y));
            return;
        }
        // AlignOnGridGroup overwrites point1, so the old corner is kept to work out the shift for
        // the members.
        const TRealPoint before = point1;
        AlignOnGridGroup(P, dX, dY);
        MoveBlocksWithBox(blocks, point1.X - before.X, point1.Y - before.Y, a);
    } else if (d->fMode == psmScaleGroup) {
        if (!(g > 0)) {
            Scale(P, GroupOldP);
            return;
        }
        if (GridScaleBox(blocks, GroupVertex, P, GroupOldP, a, g, point1, point2)) {
            GroupSizeX = point2.X - point1.X;
            GroupSizeY = point2.Y - point1.Y;
        }
    }
    d->UpdatePropsFrame();
}

void TPrintGroup::Align(TVLAlignPosition Pos)
{
    const TPrintArea a = TPrintArea::Of(owner);
    // This relies on the enum listing the placing positions before the stretching ones.
    if (Pos < vlalAllScreen) {
        PlaceBlocksInArea(blocks, Pos, point1, point2, a);
        UpdateBox();
    } else {
        const bool w = Pos != vlalAllHeight, h = Pos != vlalAllWidth;
        // Stretching is two resizes, first by the top-left corner and then by the bottom-right
        // one. The second reads point2 after the first has updated the box. An axis that isn't
        // stretched passes its own coordinate. The targets stop one unit short of the margins, and
        // GroupVertex ends as pBottomRight.
        GroupVertex = pTopLeft;
        Scale({w ? RoundToInt(a.LM + 1) : RoundToInt(point1.X), h ? RoundToInt(a.TM + 1) : RoundToInt(point1.Y)},
              point1.AsPoint());
        GroupVertex = pBottomRight;
        Scale({w ? RoundToInt(a.SizeX - a.RM - 1) : RoundToInt(point2.X), h ? RoundToInt(a.SizeY - a.BM - 1) : RoundToInt(point2.Y)},
              point2.AsPoint());
    }
    if (TPrintDesigner *d = owner ? owner->Designer() : nullptr)
        d->UpdatePropsFrame();
}

void TPrintGroup::AlignBlocks(TVLGroupAlign Pos)
{
    if (blocks.empty())
        return;
    // The first member is the reference and stays put, so the order of selection decides the
    // result.
    const TPrintBlock *f = blocks.front();
    for (TPrintBlock *b : blocks) {
        if (b == f)
            continue;
        switch (Pos) {
        case vlgaLeft: b->ShiftBy(f->point1.X - b->point1.X, 0); break;
        case vlgaRight: b->ShiftBy(f->point2.X - b->point2.X, 0); break;
        case vlgaTop: b->ShiftBy(0, f->point1.Y - b->point1.Y); break;
        case vlgaBottom: b->ShiftBy(0, f->point2.Y - b->point2.Y); break;
        // Centres are matched: a reference of 0..100 and a block of 20..40 have centres 50 and 30,
        // so the block shifts by 20.
        case vlgaHorz: b->ShiftBy((f->point1.X + f->point2.X) / 2 - (b->point1.X + b->point2.X) / 2, 0); break;
        case vlgaVert: b->ShiftBy(0, (f->point1.Y + f->point2.Y) / 2 - (b->point1.Y + b->point2.Y) / 2); break;
        // The size cases move only point2, so the block's top-left corner stays in place.
        case vlgaWidth: b->point2.X = b->point1.X + (f->point2.X - f->point1.X); break;
        case vlgaHeight: b->point2.Y = b->point1.Y + (f->point2.Y - f->point1.Y); break;
        case vlgaSize:
            b->point2.X = b->point1.X + (f->point2.X - f->point1.X);
            b->point2.Y = b->point1.Y + (f->point2.Y - f->point1.Y);
            break;
        }
    }
    UpdateBox();
    if (TPrintDesigner *d = owner ? owner->Designer() : nullptr)
        d->UpdatePropsFrame();
}

void TPrintGroup::Zero()
{
    const TPrintArea a = TPrintArea::Of(owner);
    // The shift and point2 both need the old point1, so it is overwritten last.
    const double dx = a.LM - point1.X, dy = a.TM - point1.Y;
    point2 = {a.LM + point2.X - point1.X, a.TM + point2.Y - point1.Y};
    point1 = {a.LM, a.TM};
    // The members follow the box exactly: a member's own move would refuse to reach the margin.
    for (TPrintBlock *b : blocks)
        b->ShiftBy(dx, dy);
    if (TPrintDesigner *d = owner ? owner->Designer() : nullptr)
        d->UpdatePropsFrame();
}

void TPrintGroup::EventsHandler(TMessage &_Message)
{
    TPrintDesigner *d = owner ? owner->Designer() : nullptr;
    if (!d)
        return;
    const TPoint p = d->ViewParams().ScreenToLocal(double(_Message.X()), double(_Message.Y())).AsPoint();
    switch (_Message.Msg) {
    case WM_MOUSEMOVE:
        switch (d->fMode) {
        case psmNil: GetCursorRect(p.X, p.Y); break;
        case psmMoveBlock:
            // The early return keeps GroupOldP at the press point, since AlignOnGrid measures the
            // whole drag from there. A free move works in steps and stores the pointer after each
            // one.
            if (owner->AlignGrid) {
                AlignOnGrid(p, GroupOldP.X, GroupOldP.Y);
                return;
            }
            Move(p.X - GroupOldP.X, p.Y - GroupOldP.Y);
            break;
        case psmScaleGroup:
            if (owner->AlignGrid)
                AlignOnGrid(p, GroupOldP.X, GroupOldP.Y);
            else
                Scale(p, GroupOldP);
            break;
        default: break;
        }
        GroupOldP = p;
        break;
    case WM_LBUTTONDOWN:
        GroupOldP = p;
        // The start of a drag: AlignOnGrid later adds the pointer's displacement to this corner
        // and rebuilds point2 from the saved size.
        Point1Clone = point1;
        GroupSizeX = point2.X - point1.X;
        GroupSizeY = point2.Y - point1.Y;
        break;
    // Grid dragging writes the box directly, so it is derived from the members once more when the
    // drag ends.
    case WM_LBUTTONUP: UpdateBox(); break;
    default: {
        const TPoint step = ArrowDisplacement(_Message);
        if (step.X != 0 || step.Y != 0)
            Move(step.X, step.Y);
        break;
    }
    }
}

// --- Properties and storage ------------------------------------------------------------------

double TPrintGroup::Left() const
{
    // Positions shown to the user count from the printable area's corner, while point1 counts from
    // the sheet's.
    return point1.X - TPrintArea::Of(owner).LM;
}

double TPrintGroup::Top() const
{
    return point1.Y - TPrintArea::Of(owner).TM;
}

void TPrintGroup::SetLeft(double Value)
{
    // The change goes through Move, so the limits of the area apply, and a difference that rounds
    // to zero moves nothing.
    if (Value != Left())
        Move(RoundToInt(Value - Left()), 0);
}

void TPrintGroup::SetTop(double Value)
{
    if (Value != Top())
        Move(0, RoundToInt(Value - Top()));
}

int TPrintGroup::LeftMM() const
{
    return RoundToInt(PixToMM(Left()));
}

int TPrintGroup::TopMM() const
{
    return RoundToInt(PixToMM(Top()));
}

void TPrintGroup::SetLeftMM(int Value)
{
    // The comparison uses the rounded millimetres, so entering the displayed value again doesn't
    // nudge a group that really stands at 10.4.
    if (Value != LeftMM())
        Move(RoundToInt(MMToPix(Value) - Left()), 0);
}

void TPrintGroup::SetTopMM(int Value)
{
    if (Value != TopMM())
        Move(0, RoundToInt(MMToPix(Value) - Top()));
}

void TPrintGroup::SetWidth(double Value)
{
    if (Value == Width())
        return;
    // The next UpdateBox replaces this value with the members' real extent.
    point2.X = point1.X + Value;
    if (owner)
        owner->Repaint();
}

void TPrintGroup::SetHeight(double Value)
{
    if (Value == Height())
        return;
    point2.Y = point1.Y + Value;
    if (owner)
        owner->Repaint();
}

int TPrintGroup::WidthMM() const
{
    return RoundToInt(PixToMM(Width()));
}

int TPrintGroup::HeightMM() const
{
    return RoundToInt(PixToMM(Height()));
}

void TPrintGroup::SetWidthMM(int Value)
{
    if (Value == WidthMM())
        return;
    // Scale uses only the difference of its two points, so the wanted growth is given as a made-up
    // drag. From 300 to 400 units, oldP.X is -100 and dx becomes 100, a factor of 400 / 300. The
    // limits of Scale apply, so the request may be refused.
    GroupVertex = pBottomRight;
    Scale({0, 0}, {RoundToInt(Width() - MMToPix(Value)), 0});
}

void TPrintGroup::SetHeightMM(int Value)
{
    if (Value == HeightMM())
        return;
    GroupVertex = pBottomRight;
    Scale({0, 0}, {0, RoundToInt(Height() - MMToPix(Value))});
}

TElemProperties TPrintGroup::GetProperties()
{
    TElemProperties props;
    auto n = std::make_unique<TIntegerProperty>(QStringLiteral("Количество блоков"), false);
    // IsEmpty returns the number of members, which is the value shown. The lambdas here capture
    // this, so the properties must not outlive the group.
    n->UpdateValue = [this] { return IsEmpty(); };
    props.push_back(std::move(n));
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Слева"), [this] { return LeftMM(); },
                                       [this](const int &v) { SetLeftMM(v); });
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Сверху"), [this] { return TopMM(); },
                                       [this](const int &v) { SetTopMM(v); });
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Ширина"), [this] { return WidthMM(); },
                                       [this](const int &v) { SetWidthMM(v); });
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Высота"), [this] { return HeightMM(); },
                                       [this](const int &v) { SetHeightMM(v); });
    return props;
}

QJsonObject TPrintGroup::AsJSON() const
{
    QJsonArray arr;
    for (const TPrintBlock *b : blocks)
        arr.append(b->AsJSON());
    QJsonObject o;
    o.insert(QLatin1String("blocks"), arr);
    return o;
}

TPrintOwnedBlocks TPrintGroup::FromJSON(const QJsonObject &JSONObject)
{
    // Present members stay, as Add only appends. The group keeps plain pointers into the returned
    // list, so the caller has to keep those blocks alive; moving the owning pointers elsewhere
    // doesn't disturb them.
    TPrintOwnedBlocks made = ReadBlockRecords(printjson::Array(JSONObject, QLatin1String("blocks")), owner);
    for (const auto &b : made)
        Add(b.get());
    return made;
}
