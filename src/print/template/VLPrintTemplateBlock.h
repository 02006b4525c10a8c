#pragma once
// The base of every block on a print template's page: the unturned rectangle (two corners in
// document units: screen pixels at the screen's pixels per inch, from the page's top-left corner),
// the angle it is turned by about its centre, the caption, the fill and the frame. It draws the
// frame and the selection marks, tells the grip under the pointer, moves, resizes, turns and
// snaps itself to the grid from the designer's mouse and key messages, gives the common
// inspector entries and reads and writes the common members of a stored block.
#include "geo/VLGeometry.h"
#include "print/VLBlockFrame.h"
#include "schemcore/ElemProperty.h"
#include "schemcore/SchemMessage.h"
#include <QJsonObject>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QJsonArray;
class QPainter;
class QRect;
class TPrintBlock;
class TPrintDesigner;
class TPrintShablon;
struct TSchemViewParams;

enum TTypeBlock : std::uint8_t { tpNone, tpSchemBlock, tpTextBlock, tpPictureBlock, tpGeometryBlock, tpGroupBlock, tpLine };
// The grips: the four corners and the turning grip above the top edge.
enum TVertex : std::uint8_t { pNone, pTopLeft, pTopRight, pBottomRight, pBottomLeft, pRotate };

// Blocks referenced; the holder says whether it owns them.
using TPrintArrayBlock = std::vector<TPrintBlock *>;
// Blocks owned.
using TPrintOwnedBlocks = std::vector<std::unique_ptr<TPrintBlock>>;

// --- Block kinds --------------------------------------------------------------------------------
// The stored name of a kind ("tpSchemBlock" .. "tpLine"); empty for tpNone.
QString TypeBlockName(TTypeBlock Type);
// The kind's caption ("Схема" .. "Линия"); empty for tpNone.
QString TypeBlockCaption(TTypeBlock Type);
// The kind of a stored name; tpNone for any other text.
TTypeBlock TypeByName(const QString &Name);
using TPrintBlockMaker = std::function<std::unique_ptr<TPrintBlock>(TPrintShablon *)>;
// Registers the constructor of a kind (the group block's is built in).
void RegisterPrintBlockKind(TTypeBlock Type, TPrintBlockMaker Maker);
// A new block of the kind with the template as owner; none for tpNone or an unregistered kind.
std::unique_ptr<TPrintBlock> NewPrintBlock(TTypeBlock Type, TPrintShablon *Owner);

// New blocks for stored block records, in order, with the template as owner; records that are no
// object or name no kind with a constructor are skipped (counted in Skipped when given).
TPrintOwnedBlocks ReadBlockRecords(const QJsonArray &Records, TPrintShablon *Owner, int *Skipped = nullptr);

class TPrintBlock
{
public:
    // White fill on, no frame side, angle 0, the template's grid step; corners at (0, 0).
    explicit TPrintBlock(TPrintShablon *_owner);
    virtual ~TPrintBlock() = default;
    TPrintBlock(const TPrintBlock &) = delete;
    TPrintBlock &operator=(const TPrintBlock &) = delete;

    // 0..4: sizes; a setter does nothing for the value held.
    virtual double GetHeight() const { return point2.Y - point1.Y; }
    virtual void SetHeight(double Value);
    virtual int GetHeightMM() const;
    virtual void SetWidthMM(int Value);
    virtual void SetHeightMM(int Value);
    // 5: the common inspector entries.
    virtual TElemProperties GetProperties();
    // 6: the grid-snapped move (designer mode psmMoveBlock; (dX, dY) the press point) or resize
    // by the grabbed corner (psmEditBlock). Without a positive grid step as without the grid.
    virtual void AlignOnGrid(const TPoint &P, int dX, int dY);
    // 7: fills the screen rectangle P1..P2 with the fill colour.
    virtual void DrawFill(const TSchemViewParams &_ViewParams, const TPoint &P1, const TPoint &P2);
    // 8: the frame (not of the active block) and the selection marks, unturned coordinates.
    virtual void Draw(const TSchemViewParams &_ViewParams);
    // 10: the designer's mouse and key messages.
    virtual void EventsHandler(TMessage &_Message);
    // 11, 12: the common members of a stored block.
    virtual QJsonObject AsJSON() const;
    virtual void FromJSON(const QJsonObject &JSONObject);
    // 13: places the block in the printable area; the angle becomes 0.
    virtual void Align(TVLAlignPosition Pos);
    // 14: by lP - oldP within the printable area (unless blocks may cross its border).
    virtual void Move(const TPoint &lP, const TPoint &oldP);
    // 15: resizes by the grabbed corner hitVertex towards lP.
    virtual void Edit(const TPoint &lP);
    // 16: turns by the pointer's movement, half a degree per document unit.
    virtual void Rotate(const TPoint &lP, const TPoint &oldP);
    // 17: both corners scaled about (CX, CY).
    virtual void Scale(double X, double Y, double CX, double CY, double kX, double kY, const TPoint &oldP);
    // 18..20: nothing here.
    virtual void Scale(const TPoint &lP, const TPoint &oldP) {}
    virtual void SendMass() {}
    virtual void Clear() {}
    // 21: to the printable area's top-left corner, the size kept.
    virtual void Zero();
    // 22: nothing here.
    virtual void AfterNew() {}
    // 23: whether the page point lies strictly inside the (turned) block.
    virtual bool HitTest(int _X, int _Y);
    // 24: the grip within 3 screen pixels of the page point (the turning grip wins); kept in
    // hitVertex.
    virtual TVertex GetClickRect(int _X, int _Y);
    // 25: the cross cursor over a grip, the arrow elsewhere; 0.
    virtual int GetCursorRect(int _X, int _Y);
    // 26, 27: the bounding box of the turned block.
    virtual TPoint TopLeftPoint() const;
    virtual TPoint BottomRightPoint() const;
    // 28: the members of a group block; empty here.
    virtual TPrintArrayBlock GetBlocks() const { return {}; }

    // Draws through the block's turn about its centre.
    void AngleDraw(const TSchemViewParams &_ViewParams);
    // The block is a member of the template's selection group.
    bool ContainInGroup() const;
    // Whether the block turned by _Angle would lie inside the printable area.
    bool TurnedBlockInsideList(double _Angle) const;
    QString GetTypeCaption() const { return TypeBlockCaption(typeBlock); }
    QString GetTypeName() const { return TypeBlockName(typeBlock); }
    // The four corners (rounded) turned by the angle about the centre, each coordinate rounded:
    // top left, top right, bottom right, bottom left.
    std::array<TPoint, 4> TurnedCorners(double _Angle) const;
    // Shifts both corners (and a group block's members) with no test.
    virtual void ShiftBy(double dX, double dY);

    // --- Properties ---------------------------------------------------------------------------
    QString Caption() const;
    void SetCaption(const QString &Value);
    double Angle() const { return fAngle; }
    void SetAngle(double Value);
    TPoint Center() const;
    double Left() const;
    double Top() const;
    void SetLeft(double Value);
    void SetTop(double Value);
    int LeftMM() const;
    int TopMM() const;
    void SetLeftMM(int Value);
    void SetTopMM(int Value);
    double Width() const { return point2.X - point1.X; }
    void SetWidth(double Value);
    int WidthMM() const;
    double Height() const { return GetHeight(); }

    const TBlockFrame &Frame() const { return fFrame; }
    void SetFrame(const TBlockFrame &Value);
    int FrameLineType() const { return fFrame.LineType; }
    void SetFrameLineType(int Value);
    int FrameColor() const { return fFrame.Color; }
    void SetFrameColor(int Value);
    double FrameWidth() const { return fFrame.Width; }
    void SetFrameWidth(double Value);
    double FrameWidthMM() const { return PixToMM(fFrame.Width); }
    void SetFrameWidthMM(double Value) { SetFrameWidth(MMToPix(Value)); }
    bool IsFrameLeft() const { return fFrame.Left; }
    void SetIsFrameLeft(bool Value);
    bool IsFrameRight() const { return fFrame.Right; }
    void SetIsFrameRight(bool Value);
    bool IsFrameTop() const { return fFrame.Top; }
    void SetIsFrameTop(bool Value);
    bool IsFrameBottom() const { return fFrame.Bottom; }
    void SetIsFrameBottom(bool Value);
    bool IsFill() const { return fIsFill; }
    void SetIsFill(bool Value);
    int FillColor() const { return fFillColor; }
    void SetFillColor(int Value);

    // --- Fields -------------------------------------------------------------------------------
    TPoint oldP;
    TRealPoint Point1Clone;
    double sizeX = 0;
    double sizeY = 0;
    TPrintShablon *owner;
    TRealPoint point1;
    TRealPoint point2;
    TVertex hitVertex = pNone;
    TTypeBlock typeBlock = tpNone;
    double GRID_STEP = 0;
    int ID = 0;

protected:
    // The designer of the owning template; none without one.
    TPrintDesigner *Designer() const;
    void Repaint() const;
    void UpdatePropsFrame() const;
    // The page point of a message's client position through the designer's view.
    TPoint MessagePoint(const TMessage &_Message) const;
    // Strictly inside the printable area, per axis.
    bool InsideX(double X) const;
    bool InsideY(double Y) const;
    // The arrow-key step in document units: 2 mm with Shift alone, else 0.5 mm.
    static int ArrowStep(const TMessage &_Message);
    // Moves by the step of an arrow key; false for another message.
    bool ArrowMove(const TMessage &_Message);
    // Stores a value that differs from the held one and repaints; false for the value held.
    template <class T>
    bool Store(T &Field, const T &Value)
    {
        if (Field == Value)
            return false;
        Field = Value;
        Repaint();
        return true;
    }

    QString fCaption;
    TBlockFrame fFrame;
    bool fIsFill = true;
    int fFillColor = 0xFFFFFF;
    double fAngle = 0;
};

// The printable area of a template in document units.
struct TPrintArea
{
    double LM = 0, TM = 0, RM = 0, BM = 0, SizeX = 0, SizeY = 0;
    static TPrintArea Of(const TPrintShablon *Owner);
    bool InsideX(double X) const { return LM < X && X + RM < SizeX; }
    bool InsideY(double Y) const { return TM < Y && Y + BM < SizeY; }
};

// The grid positions of the snapped edges: an edge measured from the margin M, snapped to the
// step g; round(M) + round(round((X - M) / g) x g).
int GridEdge(double X, double M, double g);
// Snaps the grabbed corner Grip of the rectangle P1..P2 to the grid of step g towards the pointer
// P, the rectangle keeping more than MinSize on both axes; false (corners untouched) when the
// snap is not allowed.
bool SnapGripToGrid(TVertex Grip, const TPoint &P, const TPrintArea &A, double g, double MinSize, TRealPoint &P1,
                    TRealPoint &P2);
// The arrow keys' displacement for a key message (0, 0 for any other key).
TPoint ArrowDisplacement(const TMessage &_Message);
// The screen rectangle from P1 to P2 as the canvas draws it (P2 excluded, as the outline ends).
QRect ScreenRect(const TPoint &P1, const TPoint &P2);
// The four blue corner squares of a selection mark on the screen rectangle P1..P2.
void DrawGripSquares(QPainter *Cnv, const TPoint &P1, const TPoint &P2);
