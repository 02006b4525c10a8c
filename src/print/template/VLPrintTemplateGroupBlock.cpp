/*
 * Implements a block that owns other blocks and passes moves, resizes, drawing and storage on to
 * them. Its rectangle follows the members: interactive changes go to them first, and UpdateBox
 * then derives point1 and point2 again. The geometry helpers are shared with TPrintGroup, whose
 * SendMass fills this block, while SendMass here gives the members back to the template.
 * EventsHandler needs a designer and chooses the operation from its mode.
 */
#include "print/template/VLPrintTemplateGroupBlock.h"
#include "print/PrintJson.h"
#include "print/template/PrintDesigner.h"
#include "print/template/VLPrintTemplate.h"
#include "print/template/VLPrintTemplateGroup.h"
#include "schemcore/SchemViewParams.h"
#include <QJsonArray>

TPrintGroupBlock::TPrintGroupBlock(TPrintShablon *_owner) : TPrintBlock(_owner)
{
    typeBlock = tpGroupBlock;
}

TPrintGroupBlock::~TPrintGroupBlock()
{
    // Clear destroys the members one at a time, the last first.
    Clear();
}

void TPrintGroupBlock::LoadMass(TPrintOwnedBlocks mas)
{
    // Ownership moves in and the order is kept. The rectangle isn't recomputed here; UpdateBox
    // does that.
    for (auto &b : mas)
        blocks.push_back(std::move(b));
}

void TPrintGroupBlock::SendMass()
{
    if (!owner)
        return;
    // The members leave this block before the template receives them, so no block is held in two
    // lists. The clear gives the moved-from list a definite empty state. Without an owner they
    // stay here.
    TPrintOwnedBlocks members = std::move(blocks);
    blocks.clear();
    owner->LoadMass(std::move(members));
}

void TPrintGroupBlock::Clear()
{
    while (!blocks.empty())
        blocks.pop_back();
}

TPrintArrayBlock TPrintGroupBlock::GetBlocks() const
{
    // Plain pointers for the shared helpers. Ownership stays here, so the result is good only
    // while the members exist.
    TPrintArrayBlock r;
    r.reserve(blocks.size());
    for (const auto &b : blocks)
        r.push_back(b.get());
    return r;
}

TRealPoint TPrintGroupBlock::GroupTopLeftPoint() const
{
    // Starting from the block's own rectangle makes it the answer when there are no members.
    TRealPoint tl = point1, br = point2;
    BlocksBox(GetBlocks(), tl, br);
    return tl;
}

TRealPoint TPrintGroupBlock::GroupBottomRightPoint() const
{
    TRealPoint tl = point1, br = point2;
    BlocksBox(GetBlocks(), tl, br);
    return br;
}

void TPrintGroupBlock::UpdateBox()
{
    // Without members the rectangle stays as it is, whereas TPrintGroup resets its box to zero.
    BlocksBox(GetBlocks(), point1, point2);
}

void TPrintGroupBlock::ShiftBy(double dX, double dY)
{
    // The rectangle and the members take the same shift, with no test against the printable area.
    // A nested group block repeats this for its own members.
    TPrintBlock::ShiftBy(dX, dY);
    for (const auto &b : blocks)
        b->ShiftBy(dX, dY);
}

// --- Moving and resizing ---------------------------------------------------------------------

void TPrintGroupBlock::MoveBlock(const TPoint &lP, const TPoint &oldP_, TPrintBlock *block)
{
    const double dx = lP.X - oldP_.X, dy = lP.Y - oldP_.Y;
    const TPrintArea a = TPrintArea::Of(owner);
    // Each axis is tested for this member alone, and one that would leave the area is dropped.
    const bool xIn = a.InsideX(block->point1.X + dx) && a.InsideX(block->point2.X + dx);
    const bool yIn = a.InsideY(block->point1.Y + dy) && a.InsideY(block->point2.Y + dy);
    // A nested group block carries its members along with its rectangle.
    block->ShiftBy(xIn ? dx : 0, yIn ? dy : 0);
}

void TPrintGroupBlock::Move(const TPoint &lP, const TPoint &oldP_)
{
    const int dx = lP.X - oldP_.X, dy = lP.Y - oldP_.Y;
    const TPrintArea a = TPrintArea::Of(owner);
    const bool xIn = a.InsideX(point1.X + dx) && a.InsideX(point2.X + dx);
    const bool yIn = a.InsideY(point1.Y + dy) && a.InsideY(point2.Y + dy);
    // The rectangle itself isn't shifted; UpdateBox takes it from the moved members. A block
    // without members therefore stays where it is.
    if (xIn || yIn)
        for (const auto &b : blocks)
            MoveBlock({xIn ? dx : 0, yIn ? dy : 0}, {0, 0}, b.get());
    UpdateBox();
    UpdatePropsFrame();
}

void TPrintGroupBlock::Scale(double X, double Y, double CX, double CY, double kX, double kY, const TPoint &oldP_)
{
    // Used when an outer group resizes this block: the rectangle and the members share one anchor
    // and one pair of factors, which keeps them together.
    TPrintBlock::Scale(X, Y, CX, CY, kX, kY, oldP_);
    for (const auto &b : blocks)
        b->Scale(X, Y, CX, CY, kX, kY, oldP_);
}

void TPrintGroupBlock::Scale(const TPoint &lP, const TPoint &oldP_)
{
    const double dx = lP.X - oldP_.X, dy = lP.Y - oldP_.Y;
    const TPrintArea a = TPrintArea::Of(owner);
    const double x1 = point1.X, y1 = point1.Y, x2 = point2.X, y2 = point2.Y;
    bool allowed = false;
    // Only the dragged corner is tested, and it may lie exactly on a margin. Without a hit corner
    // nothing is scaled.
    switch (hitVertex) {
    case pTopLeft: allowed = a.LM <= x1 + dx && a.TM <= y1 + dy; break;
    case pBottomRight: allowed = x2 + dx + a.RM <= a.SizeX && y2 + dy + a.BM <= a.SizeY; break;
    case pTopRight: allowed = x2 + dx + a.RM <= a.SizeX && a.TM <= y1 + dy; break;
    case pBottomLeft: allowed = a.LM <= x1 + dx && y2 + dy + a.BM <= a.SizeY; break;
    default: break;
    }
    if (allowed) {
        double cx = 0, cy = 0, kx = 1, ky = 1;
        // A resize below the minimum leaves both factors at 1, so the result needs no check.
        GroupScaleFactors(hitVertex, point1, point2, dx, dy, 50, cx, cy, kx, ky);
        for (const auto &b : blocks)
            b->Scale(lP.X, lP.Y, cx, cy, kx, ky, oldP_);
        UpdateBox();
    }
    Repaint();
    UpdatePropsFrame();
}

void TPrintGroupBlock::SetWidthMM(int Value)
{
    const double n = MMToPix(Value);
    if (n == Width())
        return;
    // A made-up drag of the bottom-right corner: from 300 to 400 units, oldP.X is -100 and Scale
    // sees dx = 100.
    hitVertex = pBottomRight;
    Scale(TPoint{0, 0}, TPoint{RoundToInt(Width() - n), 0});
}

void TPrintGroupBlock::SetHeightMM(int Value)
{
    const double n = MMToPix(Value);
    if (n == GetHeight())
        return;
    hitVertex = pBottomRight;
    Scale(TPoint{0, 0}, TPoint{0, RoundToInt(GetHeight() - n)});
}

void TPrintGroupBlock::AlignOnGrid(const TPoint &P, int dX, int dY)
{
    const TPrintDesigner *d = Designer();
    if (!d)
        return;
    const double g = GRID_STEP;
    const TPrintArea a = TPrintArea::Of(owner);
    if (d->fMode == psmMoveBlock) {
        if (!(g > 0)) {
            // The base's fallback moves through this block's own Move, members and all.
            TPrintBlock::AlignOnGrid(P, dX, dY);
            return;
        }
        // The base call moves only the rectangle in this mode, so the old corner is kept to pass
        // the same shift on to the members.
        const TRealPoint before = point1;
        TPrintBlock::AlignOnGrid(P, dX, dY);
        MoveBlocksWithBox(GetBlocks(), point1.X - before.X, point1.Y - before.Y, a);
    } else if (d->fMode == psmScaleGroup) {
        if (!(g > 0)) {
            Scale(P, oldP);
            return;
        }
        // The helper scales the members and writes the snapped corners into point1 and point2; the
        // saved size then follows the new rectangle.
        if (GridScaleBox(GetBlocks(), hitVertex, P, oldP, a, g, point1, point2)) {
            sizeX = point2.X - point1.X;
            sizeY = point2.Y - point1.Y;
        }
    }
    Repaint();
    UpdatePropsFrame();
}

void TPrintGroupBlock::Align(TVLAlignPosition Pos)
{
    const TPrintArea a = TPrintArea::Of(owner);
    // As in TPrintGroup::Align, the enum order separates placing from stretching.
    if (Pos < vlalAllScreen) {
        PlaceBlocksInArea(GetBlocks(), Pos, point1, point2, a);
        UpdateBox();
    } else {
        const bool w = Pos != vlalAllHeight, h = Pos != vlalAllWidth;
        // The two resizes run in this order because the second reads point2 after the first has
        // updated it. hitVertex is left at pBottomRight.
        hitVertex = pTopLeft;
        Scale(TPoint{w ? RoundToInt(a.LM + 1) : RoundToInt(point1.X), h ? RoundToInt(a.TM + 1) : RoundToInt(point1.Y)},
              point1.AsPoint());
        hitVertex = pBottomRight;
        Scale(TPoint{w ? RoundToInt(a.SizeX - a.RM - 1) : RoundToInt(point2.X), h ? RoundToInt(a.SizeY - a.BM - 1) : RoundToInt(point2.Y)},
              point2.AsPoint());
    }
    Repaint();
    UpdatePropsFrame();
}

void TPrintGroupBlock::Zero()
{
    const TPrintArea a = TPrintArea::Of(owner);
    // The members follow the rectangle exactly: a member's own move would refuse to reach the margin.
    const double dx = a.LM - point1.X, dy = a.TM - point1.Y;
    for (const auto &b : blocks)
        b->ShiftBy(dx, dy);
    // The base call comes last, since the members' shift is worked out from the old point1.
    TPrintBlock::Zero();
}

// --- Drawing, messages, storage --------------------------------------------------------------

void TPrintGroupBlock::Draw(const TSchemViewParams &_ViewParams)
{
    // The fill goes first so that it lies beneath the members; the base drawing comes last, on top
    // of them.
    if (fIsFill)
        DrawFill(_ViewParams, _ViewParams.LocalToScreen(point1).AsPoint(), _ViewParams.LocalToScreen(point2).AsPoint());
    for (const auto &b : blocks)
        b->AngleDraw(_ViewParams);
    TPrintBlock::Draw(_ViewParams);
}

void TPrintGroupBlock::EventsHandler(TMessage &_Message)
{
    TPrintDesigner *d = Designer();
    if (!d)
        return;
    const TPoint p = MessagePoint(_Message);
    switch (_Message.Msg) {
    case WM_MOUSEMOVE:
        switch (d->fMode) {
        case psmNil: GetCursorRect(p.X, p.Y); break;
        case psmMoveBlock:
            // The early return leaves oldP at the press point, from which AlignOnGrid measures the
            // drag. The other paths store the pointer after each step.
            if (owner->AlignGrid) {
                AlignOnGrid(p, oldP.X, oldP.Y);
                return;
            }
            Move(p, oldP);
            break;
        case psmScaleGroup:
            if (owner->AlignGrid)
                AlignOnGrid(p, oldP.X, oldP.Y);
            else
                Scale(p, oldP);
            break;
        default: break;
        }
        oldP = p;
        break;
    case WM_LBUTTONDOWN:
        oldP = p;
        // The starting corner and size are saved only when the press begins a move.
        if (d->fMode == psmMoveBlock) {
            Point1Clone = point1;
            sizeX = point2.X - point1.X;
            sizeY = point2.Y - point1.Y;
        }
        break;
    // Releasing the button ends the drag for the whole designer, as the mode is kept there.
    case WM_LBUTTONUP: d->fMode = psmNil; break;
    default: break;
    }
}

QJsonObject TPrintGroupBlock::AsJSON() const
{
    QJsonObject o = TPrintBlock::AsJSON();
    // The key is left out when there are no members. A nested group block writes its own members
    // through the same call.
    if (!blocks.empty()) {
        QJsonArray arr;
        for (const auto &b : blocks)
            arr.append(b->AsJSON());
        o.insert(QLatin1String("blocks"), arr);
    }
    return o;
}

void TPrintGroupBlock::FromJSON(const QJsonObject &JSONObject)
{
    TPrintBlock::FromJSON(JSONObject);
    // LoadMass appends, so members already present stay ahead of those read.
    LoadMass(ReadBlockRecords(printjson::Array(JSONObject, QLatin1String("blocks")), owner));
}
