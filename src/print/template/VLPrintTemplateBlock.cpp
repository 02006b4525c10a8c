/*
 * Keeps the common behaviour of print blocks: creating them by kind, placing, turning, resizing,
 * drawing and storing them. A block is an unturned rectangle, point1 to point2, in document units
 * plus an angle about its centre; hit tests, margin checks and drawing derive the turned shape
 * from these. A grip test leaves its result in hitVertex, the mouse press saves the starting
 * corner and size, and later mouse moves resize, turn or shift the block according to the
 * designer's mode. The sheet that owns the block supplies margins, size, grid and the CrossBorder
 * switch, while the designer supplies the view transform. Stored records become blocks through a
 * table of makers keyed by kind.
 */
#include "print/template/VLPrintTemplateBlock.h"
#include "platform/ColorPick.h"
#include "print/PrintJson.h"
#include "print/PrintMessages.h"
#include "print/PrintProperties.h"
#include "print/template/PrintDesigner.h"
#include "print/template/VLPrintTemplate.h"
#include "print/template/VLPrintTemplateGroup.h"
#include "print/template/VLPrintTemplateGroupBlock.h"
#include "schemcore/SchemViewParams.h"
#include <QJsonArray>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Ties a block kind to the name used in stored records and the caption shown to the user.
struct TKindRow
{
    TTypeBlock Type;
    const char *Name;
    const char *Caption;
};

// Changing a Name here makes records stored under the old one unknown: TypeByName gives tpNone for
// them and ReadBlockRecords skips them.
const TKindRow kKinds[] = {
    {tpSchemBlock, "tpSchemBlock", "Схема"},     {tpTextBlock, "tpTextBlock", "Текст"},
    {tpPictureBlock, "tpPictureBlock", "Изображение"}, {tpGeometryBlock, "tpGeometryBlock", "Фигура"},
    {tpGroupBlock, "tpGroupBlock", "Группа"},    {tpLine, "tpLine", "Линия"},
};

// Null for a kind without a row, tpNone included, so callers must test the result.
const TKindRow *KindRow(TTypeBlock Type)
{
    for (const TKindRow &r : kKinds)
        if (r.Type == Type)
            return &r;
    return nullptr;
}

// The map is a local static, built on the first call, so a kind may be registered even during
// static initialisation of another unit. Group blocks are present from the start; other kinds have
// to come through RegisterPrintBlockKind.
std::map<TTypeBlock, TPrintBlockMaker> &Makers()
{
    static std::map<TTypeBlock, TPrintBlockMaker> makers = {
        {tpGroupBlock, [](TPrintShablon *Owner) -> std::unique_ptr<TPrintBlock> { return std::make_unique<TPrintGroupBlock>(Owner); }},
    };
    return makers;
}

constexpr double kDegToRad = M_PI / 180;

// Q turned by Angle degrees about C (positive: counter-clockwise on the screen).
TRealPoint Turned(TRealPoint Q, const TPoint &C, double Angle)
{
    return Q.Rotate(C.X, C.Y, Angle * kDegToRad);
}

} // namespace

QString TypeBlockName(TTypeBlock Type)
{
    const TKindRow *r = KindRow(Type);
    return r ? QString::fromLatin1(r->Name) : QString();
}

QString TypeBlockCaption(TTypeBlock Type)
{
    const TKindRow *r = KindRow(Type);
    // Captions are Cyrillic literals and need UTF-8 decoding; the kind names are plain ASCII.
    return r ? QString::fromUtf8(r->Caption) : QString();
}

// The match is exact, case included. tpNone for an unknown name leads NewPrintBlock to return
// null, as no maker can be registered for it.
TTypeBlock TypeByName(const QString &Name)
{
    for (const TKindRow &r : kKinds)
        if (Name == QLatin1String(r.Name))
            return r.Type;
    return tpNone;
}

// A second registration of a kind replaces the first. tpNone is ignored, which keeps unknown names
// from ever producing a block.
void RegisterPrintBlockKind(TTypeBlock Type, TPrintBlockMaker Maker)
{
    if (Type != tpNone)
        Makers()[Type] = std::move(Maker);
}

// Null when the kind has no maker, the maker is empty, or the maker itself returns null.
std::unique_ptr<TPrintBlock> NewPrintBlock(TTypeBlock Type, TPrintShablon *Owner)
{
    const auto it = Makers().find(Type);
    if (it == Makers().end() || !it->second)
        return nullptr;
    std::unique_ptr<TPrintBlock> b = it->second(Owner);
    // Set here so that a maker need not record the kind it was registered under.
    if (b)
        b->typeBlock = Type;
    return b;
}

// Keeps the order of the records, which is the stacking order once the blocks are appended to a
// sheet. An element that is not an object, or whose kind cannot be made, is passed over without
// stopping the rest.
TPrintOwnedBlocks ReadBlockRecords(const QJsonArray &Records, TPrintShablon *Owner, int *Skipped)
{
    TPrintOwnedBlocks made;
    for (const QJsonValue &v : Records) {
        const QJsonObject rec = v.toObject();
        std::unique_ptr<TPrintBlock> b =
            v.isObject() ? NewPrintBlock(TypeByName(printjson::Text(rec, QLatin1String("Type"))), Owner) : nullptr;
        if (!b) {
            // Adds to the caller's counter and does not reset it, so the caller must start it at
            // zero or may sum over several arrays.
            if (Skipped)
                ++*Skipped;
            continue;
        }
        b->FromJSON(rec);
        made.push_back(std::move(b));
    }
    return made;
}

TPrintArea TPrintArea::Of(const TPrintShablon *Owner)
{
    // Without an owner the default values of TPrintArea stand.
    TPrintArea a;
    if (Owner) {
        a.LM = Owner->LeftMargin();
        a.TM = Owner->TopMargin();
        a.RM = Owner->RightMargin();
        a.BM = Owner->BottomMargin();
        a.SizeX = Owner->SizeFieldX();
        a.SizeY = Owner->SizeFieldY();
    }
    return a;
}

// The grid line nearest to X, with lines counted from the margin M rather than from the sheet's
// edge. For X = 47, M = 20, g = 10: 27 / 10 = 2.7 rounds to 3, giving 20 + 30 = 50. The step g
// must not be zero, as it is a divisor.
int GridEdge(double X, double M, double g)
{
    return RoundToInt(M) + RoundToInt(RoundHalfEven((X - M) / g) * g);
}

// Returns the shift for an arrow key in whole document units: 2 mm when Shift is the sole modifier
// reported, else 0.5 mm. A zero point means the message was no arrow key, and ArrowMove relies on
// that.
TPoint ArrowDisplacement(const TMessage &_Message)
{
    if (_Message.Msg != CN_KEYDOWN)
        return {};
    const int step = RoundToInt(MMToPix(KeyShift(_Message) == MK_SHIFT ? 2 : 0.5));
    switch (_Message.WParam) {
    case VK_LEFT: return {-step, 0};
    case VK_UP: return {0, -step};
    case VK_RIGHT: return {step, 0};
    case VK_DOWN: return {0, step};
    default: return {};
    }
}

// Moves the dragged corner to grid lines and leaves the opposite corner where it is. On false
// neither P1 nor P2 has changed. The caller must pass g above zero; AlignOnGrid checks this first.
// MinSize is compared with the pointer position, before snapping.
bool SnapGripToGrid(TVertex Grip, const TPoint &P, const TPrintArea &A, double g, double MinSize, TRealPoint &P1,
                    TRealPoint &P2)
{
    const double x1 = P1.X, y1 = P1.Y, x2 = P2.X, y2 = P2.Y;
    const int L = GridEdge(P.X, A.LM, g), T = GridEdge(P.Y, A.TM, g);
    const int R = GridEdge(P.X, A.RM, g), B = GridEdge(P.Y, A.BM, g);
    switch (Grip) {
    case pTopLeft:
        if (P.X + MinSize < x2 && P.Y + MinSize < y2 && P.X > RoundToInt(A.LM) && P.Y > RoundToInt(A.TM)
            && RoundToInt(A.LM) + RoundToInt(RoundHalfEven(P.X / g) * g) < A.SizeX
            && RoundToInt(A.TM) + RoundToInt(RoundHalfEven(P.Y / g) * g) < A.SizeY) {
            P1 = {double(L), double(T)};
            return true;
        }
        return false;
    case pTopRight:
        if (P.X - MinSize > x1 && P.Y + MinSize < y2 && R < A.SizeX && T < A.SizeY) {
            P2.X = R;
            P1.Y = T;
            return true;
        }
        return false;
    case pBottomRight:
        if (P.X - MinSize > x1 && P.Y - MinSize > y1 && R < A.SizeX && B < A.SizeY) {
            P2 = {double(R), double(B)};
            return true;
        }
        return false;
    case pBottomLeft:
        if (P.X + MinSize < x2 && P.Y - MinSize > y1 && L < A.SizeX && B < A.SizeY) {
            P1.X = L;
            P2.Y = B;
            return true;
        }
        return false;
    // The rotation handle and pNone own no corner, so they change nothing.
    default: return false;
    }
}

// The width is the plain difference, so a one-pixel outline passes through both P1 and P2.
// Building the QRect from two corner points would make it a pixel larger each way.
QRect ScreenRect(const TPoint &P1, const TPoint &P2)
{
    return QRect(P1.X, P1.Y, P2.X - P1.X, P2.Y - P1.Y);
}

// Squares reach 3 pixels around each corner, the same distance GetClickRect accepts as a hit;
// change both together. The painter's pen and brush are left altered, so Draw wraps the call in
// save and restore.
void DrawGripSquares(QPainter *Cnv, const TPoint &P1, const TPoint &P2)
{
    Cnv->setPen(QPen(Qt::black, 1));
    Cnv->setBrush(QBrush(ColorToQColor(0xFF0000)));
    for (const TPoint &p : {P1, TPoint{P2.X, P1.Y}, P2, TPoint{P1.X, P2.Y}})
        Cnv->drawRect(QRect(p.X - 3, p.Y - 3, 6, 6));
}

// ---------------------------------------------------------------------------------------------

TPrintBlock::TPrintBlock(TPrintShablon *_owner) : owner(_owner)
{
    fFrame.Init();
    fFrame.SetEdges(vlftNo);
    // A copy taken at construction, and the step AlignOnGrid snaps by. Zero, as for a block
    // without an owner, makes AlignOnGrid fall back to free movement.
    GRID_STEP = owner ? owner->GridStep() : 0;
}

TPrintDesigner *TPrintBlock::Designer() const
{
    return owner ? owner->Designer() : nullptr;
}

void TPrintBlock::Repaint() const
{
    if (owner)
        owner->Repaint();
}

void TPrintBlock::UpdatePropsFrame() const
{
    if (TPrintDesigner *d = Designer())
        d->UpdatePropsFrame();
}

// Converts a mouse message from canvas pixels to whole document units through the current view.
// Without a designer there is no view, and the raw pixels are returned.
TPoint TPrintBlock::MessagePoint(const TMessage &_Message) const
{
    const TPrintDesigner *d = Designer();
    if (!d)
        return {_Message.X(), _Message.Y()};
    return d->ViewParams().ScreenToLocal(double(_Message.X()), double(_Message.Y())).AsPoint();
}

// --- Properties ------------------------------------------------------------------------------

QString TPrintBlock::Caption() const
{
    // A blank caption is replaced by that of the kind. AsJSON stores this result, so after a
    // reload the substitute has become the block's own caption.
    return fCaption.trimmed().isEmpty() ? GetTypeCaption() : fCaption;
}

void TPrintBlock::SetCaption(const QString &Value)
{
    if (fCaption == Value)
        return;
    fCaption = Value;
    // The structure tree shows the captions, so it is refilled when one changes.
    if (owner)
        owner->UpdateStruct();
}

// An unchanged angle causes no redraw and no refresh of the inspector. The value is stored as
// given, without bringing it into a range.
void TPrintBlock::SetAngle(double Value)
{
    if (fAngle == Value)
        return;
    fAngle = Value;
    Repaint();
    UpdatePropsFrame();
}

// Rounded to whole units. Hit tests, corner turning and Edit all turn about this same rounded
// point, so they agree with each other.
TPoint TPrintBlock::Center() const
{
    return {RoundToInt((point1.X + point2.X) / 2), RoundToInt((point1.Y + point2.Y) / 2)};
}

// Measured from the left margin, not the sheet's edge, and for a turned block from the extent of
// its turned corners.
double TPrintBlock::Left() const
{
    return TopLeftPoint().X - TPrintArea::Of(owner).LM;
}

double TPrintBlock::Top() const
{
    return TopLeftPoint().Y - TPrintArea::Of(owner).TM;
}

void TPrintBlock::SetLeft(double Value)
{
    // Goes through Move, so the margin rules apply and the block may stay where it is. The
    // difference is rounded: from 10 to 14.6 the block shifts by 5 and ends at 15.
    if (Value != Left())
        Move({RoundToInt(Value - Left()), 0}, {0, 0});
}

void TPrintBlock::SetTop(double Value)
{
    if (Value != Top())
        Move({0, RoundToInt(Value - Top())}, {0, 0});
}

int TPrintBlock::LeftMM() const
{
    return RoundToInt(PixToMM(TopLeftPoint().X) - PixToMM(TPrintArea::Of(owner).LM));
}

int TPrintBlock::TopMM() const
{
    return RoundToInt(PixToMM(TopLeftPoint().Y) - PixToMM(TPrintArea::Of(owner).TM));
}

void TPrintBlock::SetLeftMM(int Value)
{
    SetLeft(MMToPix(Value));
}

void TPrintBlock::SetTopMM(int Value)
{
    SetTop(MMToPix(Value));
}

void TPrintBlock::SetWidth(double Value)
{
    if (Value == Width())
        return;
    // Only the right side moves, without a margin check. For a turned block this is the width
    // before turning, and the centre shifts with it.
    point2.X = point1.X + Value;
    Repaint();
}

void TPrintBlock::SetHeight(double Value)
{
    if (Value == GetHeight())
        return;
    point2.Y = point1.Y + Value;
    Repaint();
}

int TPrintBlock::WidthMM() const
{
    return RoundToInt(PixToMM(Width()));
}

int TPrintBlock::GetHeightMM() const
{
    return RoundToInt(PixToMM(GetHeight()));
}

void TPrintBlock::SetWidthMM(int Value)
{
    // Compared in rounded millimetres, so a block 40.3 mm wide keeps its exact width when the
    // inspector writes back 40.
    if (Value == WidthMM())
        return;
    point2.X = point1.X + MMToPix(Value);
    Repaint();
}

void TPrintBlock::SetHeightMM(int Value)
{
    if (Value == GetHeightMM())
        return;
    point2.Y = point1.Y + MMToPix(Value);
    Repaint();
}

void TPrintBlock::SetFrame(const TBlockFrame &Value)
{
    Store(fFrame, Value);
}

void TPrintBlock::SetFrameLineType(int Value)
{
    Store(fFrame.LineType, Value);
}

void TPrintBlock::SetFrameColor(int Value)
{
    Store(fFrame.Color, Value);
}

void TPrintBlock::SetFrameWidth(double Value)
{
    Store(fFrame.Width, printjson::Finite(Value));
}

void TPrintBlock::SetIsFrameLeft(bool Value)
{
    Store(fFrame.Left, Value);
}

void TPrintBlock::SetIsFrameRight(bool Value)
{
    Store(fFrame.Right, Value);
}

void TPrintBlock::SetIsFrameTop(bool Value)
{
    Store(fFrame.Top, Value);
}

void TPrintBlock::SetIsFrameBottom(bool Value)
{
    Store(fFrame.Bottom, Value);
}

void TPrintBlock::SetIsFill(bool Value)
{
    Store(fIsFill, Value);
}

void TPrintBlock::SetFillColor(int Value)
{
    Store(fFillColor, Value);
}

// Looks in the sheet's selection group, not inside group blocks. Draw uses it to choose the
// selection marks, Move to skip the inspector refresh.
bool TPrintBlock::ContainInGroup() const
{
    const TPrintGroup *g = owner ? owner->Group() : nullptr;
    if (!g)
        return false;
    const TPrintArrayBlock &m = g->Blocks();
    return std::find(m.begin(), m.end(), this) != m.end();
}

// --- Geometry --------------------------------------------------------------------------------

std::array<TPoint, 4> TPrintBlock::TurnedCorners(double _Angle) const
{
    const TPoint c = Center();
    const TPoint p1 = point1.AsPoint(), p2 = point2.AsPoint();
    // Clockwise from point1: top left, top right, bottom right, bottom left. GetClickRect maps the
    // index to a grip, so this order must stay.
    const TPoint corners[4] = {p1, {p2.X, p1.Y}, p2, {p1.X, p2.Y}};
    std::array<TPoint, 4> r;
    for (int i = 0; i < 4; ++i)
        r[i] = Turned({double(corners[i].X), double(corners[i].Y)}, c, _Angle).AsPoint();
    return r;
}

// The upper left of the box around the turned corners, which need not be a corner itself. A block
// (0,0)-(100,40) turned by 90 degrees spans about x 30 to 70 and y -30 to 70, giving (30,-30). At
// angle 0 point1 is returned as it stands.
TPoint TPrintBlock::TopLeftPoint() const
{
    if (fAngle == 0)
        return point1.AsPoint();
    const auto c = TurnedCorners(fAngle);
    TPoint r = c[0];
    for (const TPoint &p : c) {
        r.X = std::min(r.X, p.X);
        r.Y = std::min(r.Y, p.Y);
    }
    return r;
}

TPoint TPrintBlock::BottomRightPoint() const
{
    if (fAngle == 0)
        return point2.AsPoint();
    const auto c = TurnedCorners(fAngle);
    TPoint r = c[0];
    for (const TPoint &p : c) {
        r.X = std::max(r.X, p.X);
        r.Y = std::max(r.Y, p.Y);
    }
    return r;
}

bool TPrintBlock::InsideX(double X) const
{
    return TPrintArea::Of(owner).InsideX(X);
}

bool TPrintBlock::InsideY(double Y) const
{
    return TPrintArea::Of(owner).InsideY(Y);
}

// Turns the pointer back by the block's angle rather than turning the rectangle, so one upright
// test serves every angle. Points exactly on an edge do not count.
bool TPrintBlock::HitTest(int _X, int _Y)
{
    TRealPoint p{double(_X), double(_Y)};
    if (fAngle != 0)
        p = Turned(p, Center(), -fAngle);
    // A rectangle turned inside out (corners crossed while resizing) is tested by its extent.
    const double l = std::min(point1.X, point2.X), r = std::max(point1.X, point2.X);
    const double t = std::min(point1.Y, point2.Y), b = std::max(point1.Y, point2.Y);
    return l < p.X && p.X < r && t < p.Y && p.Y < b;
}

// Finds the grip under a point given in document units and remembers it in hitVertex, which Edit
// and AlignOnGrid use later. The comparison is made in screen pixels, so grips are equally easy to
// hit at any zoom.
TVertex TPrintBlock::GetClickRect(int _X, int _Y)
{
    hitVertex = pNone;
    const TPrintDesigner *d = Designer();
    if (!d)
        return hitVertex;
    const TSchemViewParams &v = d->ViewParams();
    auto screen = [&v](double X, double Y) { return v.LocalToScreen(X, Y).AsPoint(); };
    const TPoint ptr = screen(_X, _Y);
    TPoint grips[5];
    if (fAngle == 0) {
        grips[0] = screen(point1.X, point1.Y);
        grips[1] = screen(point2.X, point1.Y);
        grips[2] = screen(point2.X, point2.Y);
        grips[3] = screen(point1.X, point2.Y);
        const TPoint c = screen(Center().X, point1.Y);
        // The rotation handle stands 10 pixels above the middle of the top edge, where Draw puts
        // its circle.
        grips[4] = {c.X, c.Y - 10};
    } else {
        const auto c = TurnedCorners(fAngle);
        for (int i = 0; i < 4; ++i)
            grips[i] = screen(c[i].X, c[i].Y);
        // The handle is turned in document units, so its 10 pixels are first divided by the scale:
        // at dScale 2 it lies 5 units above the edge.
        const TPoint rp = Turned({double(Center().X), double(RoundToInt(point1.Y - 10 / v.dScale))}, Center(), fAngle).AsPoint();
        grips[4] = screen(rp.X, rp.Y);
    }
    // There is no early exit: when grips of a tiny block overlap, the later one wins. The index
    // plus one is cast to TVertex, so the array must follow the order of that enum.
    for (int i = 0; i < 5; ++i)
        if (std::abs(ptr.X - grips[i].X) <= 3 && std::abs(ptr.Y - grips[i].Y) <= 3)
            hitVertex = TVertex(i + 1);
    return hitVertex;
}

int TPrintBlock::GetCursorRect(int _X, int _Y)
{
    // Hovering also updates hitVertex, as a side effect of the test.
    const TVertex v = GetClickRect(_X, _Y);
    if (TPrintDesigner *d = Designer())
        d->SetCursor(v != pNone ? Qt::CrossCursor : Qt::ArrowCursor);
    return 0;
}

// Tries an angle without changing the block; Rotate asks this before it turns. Margins are cut
// down and the sheet size is rounded up to whole units to match the whole-number corners: with a
// left margin of 18.9 a corner at 18 still passes.
bool TPrintBlock::TurnedBlockInsideList(double _Angle) const
{
    const TPrintArea a = TPrintArea::Of(owner);
    for (const TPoint &p : TurnedCorners(_Angle))
        if (!(p.X >= std::trunc(a.LM) && p.Y >= std::trunc(a.TM) && a.RM + p.X <= std::ceil(a.SizeX)
              && a.BM + p.Y <= std::ceil(a.SizeY)))
            return false;
    return true;
}

// --- Drawing ---------------------------------------------------------------------------------

void TPrintBlock::AngleDraw(const TSchemViewParams &_ViewParams)
{
    QPainter *cnv = _ViewParams.Cnv;
    if (fAngle == 0 || !cnv) {
        Draw(_ViewParams);
        return;
    }
    // Moving the origin to the block's centre, turning and moving back makes the turn happen about
    // the centre; Draw can then work as if the block were upright.
    const TRealPoint s = _ViewParams.LocalToScreen((point1.X + point2.X) / 2, (point1.Y + point2.Y) / 2);
    cnv->save();
    cnv->translate(s.X, s.Y);
    // QPainter turns clockwise for positive angles, while fAngle counts counter-clockwise, hence
    // the minus.
    cnv->rotate(-fAngle);
    cnv->translate(-s.X, -s.Y);
    Draw(_ViewParams);
    cnv->restore();
}

// Takes corners already in screen pixels and does not look at fIsFill; whether to fill is the
// caller's decision.
void TPrintBlock::DrawFill(const TSchemViewParams &_ViewParams, const TPoint &P1, const TPoint &P2)
{
    QPainter *cnv = _ViewParams.Cnv;
    if (!cnv)
        return;
    cnv->save();
    cnv->setPen(Qt::NoPen);
    cnv->setBrush(QBrush(ColorToQColor(fFillColor)));
    cnv->drawRect(ScreenRect(P1, P2));
    cnv->restore();
}

void TPrintBlock::Draw(const TSchemViewParams &_ViewParams)
{
    const TPoint p1 = _ViewParams.LocalToScreen(point1).AsPoint();
    const TPoint p2 = _ViewParams.LocalToScreen(point2).AsPoint();
    const TPoint c = Center();
    const TPoint s = _ViewParams.LocalToScreen(c.X, c.Y).AsPoint();
    const bool active = owner && owner->activeBlock() == this;
    // The active block shows the dotted outline below in place of its own frame.
    if (!active)
        fFrame.Draw(_ViewParams, p1, p2);
    const bool member = ContainInGroup();
    QPainter *cnv = _ViewParams.Cnv;
    if ((!active && !member) || !cnv)
        return;
    cnv->save();
    // Members of the selection group get the corner squares alone; the outline and the rotation
    // handle belong to a single active block.
    if (!member) {
        cnv->setPen(QPen(Qt::black, 1, Qt::DotLine));
        cnv->setBrush(Qt::NoBrush);
        cnv->drawRect(ScreenRect(p1, p2));
        cnv->drawLine(s.X, p1.Y, s.X, p1.Y - 10);
        cnv->setPen(QPen(Qt::black, 1));
        cnv->setBrush(QBrush(ColorToQColor(0xFF0000)));
        cnv->drawEllipse(QRect(s.X - 3, p1.Y - 13, 6, 6));
    }
    DrawGripSquares(cnv, p1, p2);
    cnv->restore();
}

// --- Mouse and keys --------------------------------------------------------------------------

void TPrintBlock::EventsHandler(TMessage &_Message)
{
    TPrintDesigner *d = Designer();
    if (!d)
        return;
    // A designer is reached through the owner, so the owner cannot be null past the check above.
    const bool grid = owner->AlignGrid;
    switch (_Message.Msg) {
    case WM_MOUSEMOVE: {
        const TPoint p = MessagePoint(_Message);
        switch (d->fMode) {
        case psmNil: GetCursorRect(p.X, p.Y); break;
        case psmEditBlock:
            // With the grid on, oldP stays at the press point, because AlignOnGrid works from the
            // whole travel since the press. Without it oldP follows the pointer and each message
            // adds one small step.
            if (grid)
                AlignOnGrid(p, oldP.X, oldP.Y);
            else {
                Edit(p);
                oldP = p;
            }
            break;
        case psmRotate:
            Rotate(p, oldP);
            oldP = p;
            break;
        case psmMoveBlock:
            // A drag with the left button and Ctrl held leaves the block in place.
            if (MouseKeys(_Message) == (MK_LBUTTON | MK_CONTROL))
                break;
            if (grid)
                AlignOnGrid(p, oldP.X, oldP.Y);
            else {
                Move(p, oldP);
                oldP = p;
            }
            break;
        default: break;
        }
        break;
    }
    case WM_LBUTTONDOWN:
        // The mode must be set before the press reaches the block; otherwise the starting point,
        // corner and size are not taken and a following drag would start from old values.
        if (d->fMode == psmEditBlock || d->fMode == psmMoveBlock || d->fMode == psmRotate) {
            oldP = MessagePoint(_Message);
            Point1Clone = point1;
            sizeX = point2.X - point1.X;
            sizeY = point2.Y - point1.Y;
        }
        break;
    case WM_LBUTTONUP: d->fMode = psmNil; break;
    default: ArrowMove(_Message); break;
    }
}

// True means the key was an arrow, even when the margins kept the block from moving.
bool TPrintBlock::ArrowMove(const TMessage &_Message)
{
    const TPoint d = ArrowDisplacement(_Message);
    if (d.X == 0 && d.Y == 0)
        return false;
    Move(d, {0, 0});
    return true;
}

// Shifts the block by lP - oldP_; callers with a ready displacement pass {0, 0} as the second
// point. A shift that would leave the margins is dropped whole, not shortened, unless CrossBorder
// is on.
void TPrintBlock::Move(const TPoint &lP, const TPoint &oldP_)
{
    const double dx = lP.X - oldP_.X, dy = lP.Y - oldP_.Y;
    if (owner && owner->CrossBorder) {
        ShiftBy(dx, dy);
    } else if (fAngle == 0) {
        // The axes are judged apart, so an upright block pushed diagonally against a margin still
        // slides along it. A turned block moves only if all four corners fit.
        const bool xIn = InsideX(point1.X + dx) && InsideX(point2.X + dx);
        const bool yIn = InsideY(point1.Y + dy) && InsideY(point2.Y + dy);
        ShiftBy(xIn ? dx : 0, yIn ? dy : 0);
    } else {
        bool in = true;
        for (const TPoint &p : TurnedCorners(fAngle))
            in = in && InsideX(p.X + dx) && InsideY(p.Y + dy);
        if (in)
            ShiftBy(dx, dy);
    }
    if (!ContainInGroup())
        UpdatePropsFrame();
}

void TPrintBlock::ShiftBy(double dX, double dY)
{
    point1.Offset(dX, dY);
    point2.Offset(dX, dY);
}

void TPrintBlock::Edit(const TPoint &lP)
{
    // These point at the two coordinates the grip controls. For the top right grip they are
    // point2.X and point1.Y, so the opposite corner stays fixed.
    double *gx = nullptr, *gy = nullptr;
    switch (hitVertex) {
    case pTopLeft: gx = &point1.X; gy = &point1.Y; break;
    case pTopRight: gx = &point2.X; gy = &point1.Y; break;
    case pBottomRight: gx = &point2.X; gy = &point2.Y; break;
    case pBottomLeft: gx = &point1.X; gy = &point2.Y; break;
    default: return;
    }
    TRealPoint p{double(lP.X), double(lP.Y)};
    // The corners are stored unturned, so the pointer is brought into the same upright frame
    // before it is compared with them.
    if (fAngle != 0)
        p = Turned(p, Center(), -fAngle);
    const double dx = p.X - *gx, dy = p.Y - *gy;
    const double x1 = point1.X, y1 = point1.Y, x2 = point2.X, y2 = point2.Y;
    if (owner && owner->CrossBorder) {
        *gx += dx;
        *gy += dy;
    } else {
        bool allowed;
        if (fAngle == 0) {
            allowed = InsideX(x1 + dx) && InsideX(x2 + dx) && InsideY(y1 + dy) && InsideY(y2 + dy);
        } else {
            allowed = true;
            for (const TPoint &c : TurnedCorners(fAngle))
                allowed = allowed && InsideX(c.X + dx) && InsideY(c.Y + dy);
        }
        // More than 10 units must remain in both directions. With x1 = 100 and x2 = 200, dragging
        // the left side to 195 fails, since 195 + 10 is not below 200, and the corner stays. With
        // CrossBorder on this limit is not applied.
        bool keeps = false;
        switch (hitVertex) {
        case pTopLeft: keeps = x1 + dx + 10 < x2 && y1 + dy + 10 < y2; break;
        case pTopRight: keeps = x1 < x2 + dx - 10 && y1 + dy + 10 < y2; break;
        case pBottomRight: keeps = x1 < x2 + dx - 10 && y1 < y2 + dy - 10; break;
        case pBottomLeft: keeps = x1 + dx + 10 < x2 && y1 < y2 + dy - 10; break;
        default: break;
        }
        if (allowed && keeps) {
            *gx += dx;
            *gy += dy;
        }
    }
    // Kept up to date because a snapped move rebuilds point2 from these sizes.
    sizeX = point2.X - point1.X;
    sizeY = point2.Y - point1.Y;
    UpdatePropsFrame();
}

void TPrintBlock::Rotate(const TPoint &lP, const TPoint &oldP_)
{
    const int dx = lP.X - oldP_.X, dy = lP.Y - oldP_.Y;
    // Half a degree per unit of travel, horizontal travel taking precedence over vertical.
    // Dragging 20 units to the right lowers the angle by 10, a clockwise turn.
    const double d = dx != 0 ? dx : dy;
    if (!(owner && owner->CrossBorder) && !TurnedBlockInsideList(fAngle - d * 0.5))
        return;
    if (std::abs(fAngle) >= 360) {
        if (fAngle > 0)
            SetAngle(fAngle - 360);
        if (fAngle <= 0)
            SetAngle(fAngle + 360);
    }
    SetAngle(fAngle - d * 0.5);
}

void TPrintBlock::AlignOnGrid(const TPoint &P, int dX, int dY)
{
    const TPrintDesigner *d = Designer();
    if (!d)
        return;
    const TPrintArea a = TPrintArea::Of(owner);
    const double g = GRID_STEP;
    if (d->fMode == psmMoveBlock) {
        // Where the corner would be without snapping: its place at the press plus the whole travel
        // since. Working from the saved corner keeps rounding from building up over many mouse
        // messages.
        const double px = Point1Clone.X + (P.X - dX), py = Point1Clone.Y + (P.Y - dY);
        if (!(g > 0)) {
            // Without a usable step the corner follows the pointer under the rules of a move.
            Move({RoundToInt(px - point1.X), RoundToInt(py - point1.Y)}, {0, 0});
            return;
        }
        const double nx = RoundHalfEven(px / g), ny = RoundHalfEven(py / g);
        const double X = nx * g + a.LM, Y = ny * g + a.TM;
        if (X >= a.LM && Y >= a.TM && X + sizeX < a.SizeX - a.RM && Y + sizeY < a.SizeY - a.BM) {
            point1 = {double(RoundToInt(X)), double(RoundToInt(Y))};
            point2 = {point1.X + sizeX, point1.Y + sizeY};
        } else {
            // When the full position does not fit, each axis is tried alone, so the block can
            // still follow the pointer along a margin. CrossBorder is not consulted in a snapped
            // move.
            if (X > a.LM && X + sizeX + a.RM < a.SizeX) {
                point1.X = RoundToInt(a.LM) + RoundToInt(nx * g);
                point2.X = point1.X + sizeX;
            }
            if (Y > a.TM && Y + sizeY + a.BM < a.SizeY) {
                point1.Y = RoundToInt(a.TM) + RoundToInt(ny * g);
                point2.Y = point1.Y + sizeY;
            }
        }
    } else if (d->fMode == psmEditBlock) {
        if (!(g > 0)) {
            Edit(P);
            return;
        }
        SnapGripToGrid(hitVertex, P, a, g, 10, point1, point2);
        sizeX = point2.X - point1.X;
        sizeY = point2.Y - point1.Y;
    }
    UpdatePropsFrame();
}

void TPrintBlock::Align(TVLAlignPosition Pos)
{
    // Positions below are computed from the upright corners, so the turn is removed first.
    SetAngle(0);
    const TPrintArea a = TPrintArea::Of(owner);
    const double w = point2.X - point1.X, h = point2.Y - point1.Y;
    auto setX = [&](double x1) { point1.X = x1; point2.X = x1 + w; };
    auto setY = [&](double y1) { point1.Y = y1; point2.Y = y1 + h; };
    // Centres the block between the margins, not on the sheet. With SizeX 800, margins 60 left and
    // 40 right and w = 200: 700 / 2 + 60 - 100 = 310, leaving 250 free on both sides.
    const double hCenter = (a.SizeX - a.RM - a.LM) / 2 + a.LM - w / 2;
    const double vCenter = (a.SizeY - a.BM - a.TM) / 2 + a.TM - h / 2;
    switch (Pos) {
    case vlalLeft: setX(a.LM); break;
    case vlalHCenter: setX(hCenter); break;
    case vlalRight: setX(a.SizeX - a.RM - w); break;
    case vlalCenter: setX(hCenter); setY(vCenter); break;
    case vlalTop: setY(a.TM); break;
    case vlalBottom: setY(a.SizeY - a.BM - h); break;
    case vlalVCenter: setY(vCenter); break;
    // The last three cases stretch the block to the margins; the others keep its size.
    case vlalAllScreen: point1 = {a.LM, a.TM}; point2 = {a.SizeX - a.RM, a.SizeY - a.BM}; break;
    case vlalAllWidth: point1.X = a.LM; point2.X = a.SizeX - a.RM; break;
    case vlalAllHeight: point1.Y = a.TM; point2.Y = a.SizeY - a.BM; break;
    }
}

void TPrintBlock::Zero()
{
    const TPrintArea a = TPrintArea::Of(owner);
    // point2 has to be computed first, as it needs the old point1 to keep the size. The angle is
    // untouched, so for a turned block it is the upright rectangle that meets the margins.
    point2 = {a.LM + point2.X - point1.X, a.TM + point2.Y - point1.Y};
    point1 = {a.LM, a.TM};
    UpdatePropsFrame();
}

// Scales both corners about the fixed point (CX, CY): with CX = 100 and kX = 2, an X of 150
// becomes 200. The unnamed arguments and the angle play no part here.
void TPrintBlock::Scale(double, double, double CX, double CY, double kX, double kY, const TPoint &)
{
    for (TRealPoint *p : {&point1, &point2}) {
        p->X = CX + (p->X - CX) * kX;
        p->Y = CY + (p->Y - CY) * kY;
    }
}

// --- Inspector and storage -------------------------------------------------------------------

TElemProperties TPrintBlock::GetProperties()
{
    // The entries read and write through lambdas that capture this, so the list must not be used
    // after the block is freed.
    TElemProperties props;
    AddPropertyEntry<TStringProperty>(props, QStringLiteral("Название"), [this] { return Caption(); },
                                      [this](const QString &v) { SetCaption(v); });
    AddReadOnlyText(props, QStringLiteral("Тип"), GetTypeCaption());
    AddFillAndFrameEntries(props, this);
    AddPropertyEntry<TFloatProperty>(props, QStringLiteral("Угол поворота, º"), [this] { return Angle(); },
                                     [this](const double &v) { SetAngle(printjson::Finite(v)); });
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Слева, мм"), [this] { return LeftMM(); },
                                       [this](const int &v) { SetLeftMM(v); });
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Сверху, мм"), [this] { return TopMM(); },
                                       [this](const int &v) { SetTopMM(v); });
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Ширина, мм"), [this] { return WidthMM(); },
                                       [this](const int &v) { SetWidthMM(v); });
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Высота, мм"), [this] { return GetHeightMM(); },
                                       [this](const int &v) { SetHeightMM(v); });
    return props;
}

QJsonObject TPrintBlock::AsJSON() const
{
    using printjson::Finite;
    QJsonObject o;
    o.insert(QLatin1String("Caption"), Caption());
    // Stores the upright corners in millimetres from the sheet's edge, unlike LeftMM and TopMM,
    // which count from the margins and use the turned extent. The key names must match those in
    // FromJSON.
    o.insert(QLatin1String("Left"), Finite(PixToMM(point1.X)));
    o.insert(QLatin1String("Top"), Finite(PixToMM(point1.Y)));
    o.insert(QLatin1String("Right"), Finite(PixToMM(point2.X)));
    o.insert(QLatin1String("Bottom"), Finite(PixToMM(point2.Y)));
    o.insert(QLatin1String("Type"), GetTypeName());
    o.insert(QLatin1String("Angle"), Finite(fAngle));
    o.insert(QLatin1String("IsFill"), fIsFill);
    o.insert(QLatin1String("FillColor"), fFillColor);
    o.insert(QLatin1String("Frame"), fFrame.AsJSON());
    return o;
}

void TPrintBlock::FromJSON(const QJsonObject &JSONObject)
{
    using namespace printjson;
    // Written directly, not through SetCaption, so loading many blocks does not refill the
    // structure tree for each.
    fCaption = Text(JSONObject, QLatin1String("Caption"));
    point1 = {MMToPix(Real(JSONObject, QLatin1String("Left"))), MMToPix(Real(JSONObject, QLatin1String("Top")))};
    point2 = {MMToPix(Real(JSONObject, QLatin1String("Right"))), MMToPix(Real(JSONObject, QLatin1String("Bottom")))};
    // Replaces the kind given at creation. In ReadBlockRecords both come from the same name, so
    // they agree; a record with an unknown name read directly leaves tpNone.
    typeBlock = TypeByName(Text(JSONObject, QLatin1String("Type")));
    // The corners are already in place here, because SetAngle asks for a redraw as soon as the
    // angle differs.
    SetAngle(Real(JSONObject, QLatin1String("Angle")));
    SetIsFill(Bool(JSONObject, QLatin1String("IsFill")));
    SetFillColor(Int(JSONObject, QLatin1String("FillColor")));
    fFrame.FromJSON(JSONObject.value(QLatin1String("Frame")));
}
