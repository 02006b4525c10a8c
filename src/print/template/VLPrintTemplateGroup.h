#pragma once
// The selection group of a print template: blocks selected together, moved, resized, aligned,
// copied and deleted as one. It refers to blocks of the template's list and owns none of them.
// Its box is the bounding box of the members, never turned.
#include "geo/VLGeometry.h"
#include "print/template/VLPrintTemplateBlock.h"
#include <QJsonObject>

class TPrintGroupBlock;

class TPrintGroup
{
public:
    explicit TPrintGroup(TPrintShablon *_owner);
    ~TPrintGroup();
    TPrintGroup(const TPrintGroup &) = delete;
    TPrintGroup &operator=(const TPrintGroup &) = delete;

    // Appends a block; removes its first occurrence; empties the group. Each refreshes the box,
    // the tree's marking and the inspector.
    void Add(TPrintBlock *Block);
    void Del(TPrintBlock *Block);
    void Clear();
    int IsEmpty() const { return int(blocks.size()); }
    const TPrintArrayBlock &Blocks() const { return blocks; }
    // Appends the blocks in order.
    void LoadMass(const TPrintArrayBlock &mas);
    // The members to a group block, taken from the template's list.
    void SendMass(TPrintGroupBlock *block);

    // The dotted box and its four corner squares.
    void Draw(const TSchemViewParams &_ViewParams);
    // The corner within 3 document units (whatever the zoom); kept in GroupVertex.
    TVertex GetClickRect(int _X, int _Y);
    void GetCursorRect(int _X, int _Y);
    bool HitTest(int _X, int _Y) const;
    // Every member by (deltaX, deltaY) within the printable area (unless blocks may cross it).
    void Move(int deltaX, int deltaY);
    void MoveBlock(const TPoint &lP, const TPoint &oldP, TPrintBlock *block);
    // Resizes by the corner GroupVertex, at least 50 document units kept.
    void Scale(const TPoint &lP, const TPoint &oldP);
    void Align(TVLAlignPosition Pos);
    // Lines the members up with the first one.
    void AlignBlocks(TVLGroupAlign Pos);
    void AlignOnGrid(const TPoint &P, int dX, int dY);
    void AlignOnGridGroup(const TPoint &P, int dX, int dY);
    void EventsHandler(TMessage &_Message);
    void Zero();
    // The bounding box of the members; (0, 0) without members.
    TRealPoint TopLeftPoint() const;
    TRealPoint BottomRightPoint() const;
    // {"blocks": [...]}: the members' records in order.
    QJsonObject AsJSON() const;
    // New blocks for the records of "blocks" (unknown kinds skipped), made members; the caller
    // puts them in the template's list.
    TPrintOwnedBlocks FromJSON(const QJsonObject &JSONObject);
    TElemProperties GetProperties();

    double Left() const;
    double Top() const;
    void SetLeft(double Value);
    void SetTop(double Value);
    int LeftMM() const;
    int TopMM() const;
    void SetLeftMM(int Value);
    void SetTopMM(int Value);
    double Width() const { return point2.X - point1.X; }
    double Height() const { return point2.Y - point1.Y; }
    // Only the box; the members stay.
    void SetWidth(double Value);
    void SetHeight(double Value);
    int WidthMM() const;
    int HeightMM() const;
    // Resize through the bottom-right corner.
    void SetWidthMM(int Value);
    void SetHeightMM(int Value);

    // The box brought up to date from the members.
    void UpdateBox();

    TRealPoint point1;
    TRealPoint point2;
    TPrintShablon *owner;
    double GRID_STEP = 0;
    TRealPoint Point1Clone;
    // The drag state of the selection (there is never more than one group).
    TVertex GroupVertex = pNone;
    TPoint GroupOldP;
    double GroupSizeX = 0;
    double GroupSizeY = 0;

private:
    void Refresh();
    TPrintArrayBlock blocks;
};

// Whether two rectangles overlap or touch.
bool OverlapRects(const TRect &R1, const TRect &R2);

// The bounding box of blocks: over the corners of unturned blocks and the turned corners of
// turned ones; false (box untouched) without blocks.
bool BlocksBox(const TPrintArrayBlock &Blocks, TRealPoint &TopLeft, TRealPoint &BottomRight);

// The anchor and factors of a resize of the box P1..P2 by the grip moved by (dx, dy), keeping
// more than MinSize on each axis; an axis of zero extent keeps factor 1. False when the resize
// is refused.
bool GroupScaleFactors(TVertex Grip, const TRealPoint &P1, const TRealPoint &P2, double dx, double dy, double MinSize,
                       double &CX, double &CY, double &kX, double &kY);

// Shifts the blocks so that their box Box1..Box2 takes the place Pos (vlalLeft .. vlalVCenter) in
// the printable area, every block keeping its offset from the box.
void PlaceBlocksInArea(const TPrintArrayBlock &Blocks, TVLAlignPosition Pos, const TRealPoint &Box1,
                       const TRealPoint &Box2, const TPrintArea &A);

// The blocks moved (each by its own Move) by the rounded shift of their box, when every one of
// them shifted so lies strictly inside the printable area; else none moves.
void MoveBlocksWithBox(const TPrintArrayBlock &Blocks, double ax, double ay, const TPrintArea &A);

// The grid-snapped resize of a box P1..P2 by its corner Grip towards the pointer P (strictly inside
// the printable area, more than 50 units kept): the blocks scaled about the opposite corner, the
// box's corner snapped. False when nothing changed.
bool GridScaleBox(const TPrintArrayBlock &Blocks, TVertex Grip, const TPoint &P, const TPoint &OldP, const TPrintArea &A,
                  double g, TRealPoint &P1, TRealPoint &P2);
