// The selection group and the group block: the box, membership, grips, moving, resizing,
// alignment, grid snapping, grouping and ungrouping, storage and drawing.
#include "PrintTemplateTestKit.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace {

// A block that counts its destructions.
class TCountedBlock : public TPrintBlock
{
public:
    // Keeps a reference to the caller's counter, so the counter has to outlive the block. A test
    // that leaves blocks to the page must declare the counter before the page.
    explicit TCountedBlock(TPrintShablon *o, int &Freed) : TPrintBlock(o), fFreed(Freed) {}
    ~TCountedBlock() override { ++fFreed; }

private:
    int &fFreed;
};

// The corners are those of the unturned rectangle; the angle turns it about its centre. The block
// knows its template but is not on the page until something adds it. As a plain base block it has
// no kind, so it cannot be made again from a stored record.
std::unique_ptr<TPrintBlock> PlainBlock(TPrintShablon &S, const TCorners &C, double Angle = 0)
{
    auto b = std::make_unique<TPrintBlock>(&S);
    b->point1 = {C.x1, C.y1};
    b->point2 = {C.x2, C.y2};
    b->SetAngle(Angle);
    return b;
}

// A group block on the page holding plain blocks, its rectangle their box.
TPrintGroupBlock *AddGroupBlock(TPage &Page, std::initializer_list<TCorners> Members)
{
    // The new group block takes ownership of its members and is then handed to the page, so the
    // returned pointer is for looking only. An empty member list is allowed; the caller then sets
    // the corners itself.
    auto gb = std::make_unique<TPrintGroupBlock>(&Page.S);
    TPrintOwnedBlocks m;
    for (const TCorners &c : Members)
        m.push_back(PlainBlock(Page.S, c));
    gb->LoadMass(std::move(m));
    // The rectangle is worked out from the members before the block goes to the page, so tests
    // start with a box that fits them.
    gb->UpdateBox();
    return static_cast<TPrintGroupBlock *>(Page.S.AddBlock(std::move(gb)));
}

TEST(PrintGroup, BoxCoversTheTurnedCornersOfItsMembers)
{
    TPage page;
    TPrintGroup *g = page.Select({});
    // A group without members reports zero points, not some extreme left over from a search for
    // the smallest and largest corner.
    EXPECT_EQ(g->TopLeftPoint(), TRealPoint());
    EXPECT_EQ(g->BottomRightPoint(), TRealPoint());
    // The block is 100 x 50 about the centre (150, 125). A quarter turn swaps the half sizes,
    // giving 25 to each side and 50 up and down. So the box takes its top, 75, and its right edge,
    // 175, from this block.
    TPrintBlock *a = page.Add({100, 100, 200, 150}, 90); // turned: 125..175 x 75..175
    TPrintBlock *b = page.Add({50, 200, 80, 220});
    g->Add(a);
    g->Add(b);
    EXPECT_TRUE(SameCorners(CornersOf(*g), {50, 75, 175, 220}));
    EXPECT_EQ(g->TopLeftPoint(), (TRealPoint{50, 75}));
    EXPECT_EQ(g->BottomRightPoint(), (TRealPoint{175, 220}));
}

TEST(PrintGroup, MembershipChangesLeaveTheBlocksUntouched)
{
    TPage page;
    TPrintBlock *a = page.Add({100, 100, 150, 130});
    TPrintBlock *b = page.Add({200, 150, 260, 200});
    TPrintBlock *c = page.Add({30, 40, 50, 60});
    TPrintGroup *g = page.Select({a, b, c});
    // IsEmpty returns the number of members, so 0 is the answer for an empty group and 3 means
    // three blocks.
    EXPECT_EQ(g->IsEmpty(), 3);
    // The designer's list of selected objects has to follow each change of the group, in the same
    // order.
    EXPECT_EQ(page.D.SelectedMany, (TObjectsArr{a, b, c}));
    EXPECT_TRUE(SameCorners(CornersOf(*g), {30, 40, 260, 200}));
    // Block c alone held the left edge at 30 and the top at 40, so removing it must shrink the box
    // to 100, 100. The box is worked out anew and not merely extended.
    g->Del(c);
    EXPECT_EQ(g->Blocks(), (TPrintArrayBlock{a, b}));
    EXPECT_TRUE(SameCorners(CornersOf(*g), {100, 100, 260, 200}));
    // Removing a block that is no longer a member changes nothing.
    g->Del(c);
    EXPECT_EQ(g->IsEmpty(), 2);
    EXPECT_EQ(page.D.SelectedMany, (TObjectsArr{a, b}));
    g->Clear();
    EXPECT_EQ(g->IsEmpty(), 0);
    EXPECT_TRUE(SameCorners(CornersOf(*g), {0, 0, 0, 0}));
    g->LoadMass({b, a});
    EXPECT_EQ(g->Blocks(), (TPrintArrayBlock{b, a}));
    // Dropping the group ends the selection only. The three blocks belong to the page and stay
    // there, with their corners as they were.
    page.S.SetGroup(nullptr);
    EXPECT_EQ(page.S.count(), 3);
    EXPECT_TRUE(SameCorners(CornersOf(*a), {100, 100, 150, 130}));
    EXPECT_TRUE(SameCorners(CornersOf(*c), {30, 40, 50, 60}));
}

TEST(PrintGroup, GripsAreThreeDocumentUnitsWhateverTheZoom)
{
    struct Row
    {
        int x, y;
        TVertex grip;
    } rows[] = {{103, 97, pTopLeft}, {104, 100, pNone}, {200, 103, pTopRight}, {197, 163, pBottomRight},
                {100, 164, pNone},   {97, 157, pBottomLeft}, {150, 130, pNone}};
    for (int zoom : {50, 100, 400})
        for (const Row &r : rows) {
            SCOPED_TRACE(std::to_string(zoom) + "%: " + std::to_string(r.x) + ", " + std::to_string(r.y));
            TPage page;
            // The zoom and the scroll offset change from run to run while the expected grips do
            // not: the reach is 3 document units at any of these zooms, so 103 hits and 104
            // misses.
            page.D.SetZoom(zoom, 37, 11);
            TPrintGroup *g = page.Select({page.Add({100, 100, 200, 160})});
            EXPECT_EQ(g->GetClickRect(r.x, r.y), r.grip);
            EXPECT_EQ(g->GroupVertex, r.grip);
            // The hit test counts strictly inside the box, so a point on its edge or on the outer
            // part of a grip is no hit. Of these rows only (150, 130) is inside.
            EXPECT_EQ(g->HitTest(r.x, r.y), r.x > 100 && r.x < 200 && r.y > 100 && r.y < 160);
        }
}

TEST(PrintGroup, MoveKeepsTheBoxInsideOrSlidesAlongTheBorder)
{
    // Members (100, 100)-(150, 130) and (200, 150)-(260, 200); inside is 20 < x < 380, 20 < y < 280.
    struct Row
    {
        // The border is checked for each axis on its own, so a move refused in x can still go
        // through in y. The box's left edge at 100 - 80 = 20 is already too far, while the right
        // edge at 260 + 119 = 379 is still accepted.
        const char *what;
        bool cross;
        int dx, dy;
        // The shift expected in the end. Both members and the box must show the same one, so that
        // the box never drifts away from its blocks.
        int sx, sy;
    } rows[] = {
        {"inside", false, 10, 10, 10, 10},
        {"left edge on the margin: only y", false, -80, 5, 0, 5},
        {"right edge one unit inside", false, 119, 0, 119, 0},
        {"right edge on the margin", false, 120, 0, 0, 0},
        {"bottom edge past: only x", false, -5, 90, -5, 0},
        {"far left, no crossing", false, -200, 0, 0, 0},
        {"crossing allowed, on", true, -200, 0, -200, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TPage page;
        page.S.CrossBorder = r.cross;
        TPrintBlock *a = page.Add({100, 100, 150, 130});
        TPrintBlock *b = page.Add({200, 150, 260, 200});
        TPrintGroup *g = page.Select({a, b});
        g->Move(r.dx, r.dy);
        EXPECT_TRUE(SameCorners(CornersOf(*a), {100.0 + r.sx, 100.0 + r.sy, 150.0 + r.sx, 130.0 + r.sy}));
        EXPECT_TRUE(SameCorners(CornersOf(*b), {200.0 + r.sx, 150.0 + r.sy, 260.0 + r.sx, 200.0 + r.sy}));
        EXPECT_TRUE(SameCorners(CornersOf(*g), {100.0 + r.sx, 100.0 + r.sy, 260.0 + r.sx, 200.0 + r.sy}));
    }
}

TEST(PrintGroup, ScaleByAGripKeepsFiftyUnitsAndTheBorder)
{
    struct Row
    {
        const char *what;
        TCorners a, b;
        // The corner opposite the grip stays where it is and each member keeps its relative place.
        // Dragging the bottom right by 20 makes the width 180 instead of 160, a factor of 1.125:
        // an edge at 150 goes to 100 + 50 * 1.125 = 156.25, one at 200 to 212.5.
        TVertex grip;
        // A step that would leave less than 50 units is refused as a whole: 160 - 109 = 51 goes
        // through, 160 - 111 = 49 changes nothing. The same holds for a step that would take the
        // box past the border, as with 375 + 10 against the limit of 380.
        int dx, dy;
        TCorners wantA, wantB;
    } rows[] = {
        {"bottom right wider", {100, 100, 150, 130}, {200, 150, 260, 200}, pBottomRight, 20, 0,
         {100, 100, 156.25, 130}, {212.5, 150, 280, 200}},
        {"bottom right to 51 units", {100, 100, 150, 130}, {200, 150, 260, 200}, pBottomRight, -109, 0,
         {100, 100, 115.9375, 130}, {131.875, 150, 151, 200}},
        {"bottom right to 49 units", {100, 100, 150, 130}, {200, 150, 260, 200}, pBottomRight, -111, 0,
         {100, 100, 150, 130}, {200, 150, 260, 200}},
        {"top left out", {100, 100, 150, 130}, {200, 150, 260, 200}, pTopLeft, -10, -10,
         {90, 90, 143.125, 123}, {196.25, 145, 260, 200}},
        {"top right", {100, 100, 150, 130}, {200, 150, 260, 200}, pTopRight, 16, 10,
         {100, 110, 155, 137}, {210, 155, 276, 200}},
        {"bottom left", {100, 100, 150, 130}, {200, 150, 260, 200}, pBottomLeft, 32, 50,
         {132, 100, 172, 145}, {212, 175, 260, 250}},
        // The box's left edge on the margin: the bottom-right grip still works, no other one.
        {"bottom right at the margin", {20, 100, 80, 130}, {100, 150, 160, 200}, pBottomRight, -20, 0,
         {20, 100, 71.428571, 130}, {88.571429, 150, 140, 200}},
        {"top right at the margin", {20, 100, 80, 130}, {100, 150, 160, 200}, pTopRight, -20, 0,
         {20, 100, 80, 130}, {100, 150, 160, 200}},
        {"top left at the margin", {25, 100, 80, 130}, {100, 150, 160, 200}, pTopLeft, -10, 0,
         {25, 100, 80, 130}, {100, 150, 160, 200}},
        {"bottom right past the page", {300, 100, 330, 130}, {340, 150, 375, 200}, pBottomRight, 10, 0,
         {300, 100, 330, 130}, {340, 150, 375, 200}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TPage page;
        TPrintBlock *a = page.Add(r.a);
        TPrintBlock *b = page.Add(r.b);
        TPrintGroup *g = page.Select({a, b});
        g->GroupVertex = r.grip;
        // Scale takes the new pointer position and the previous one; with the previous one at
        // zero, the first point is the step itself.
        g->Scale({r.dx, r.dy}, {0, 0});
        EXPECT_TRUE(SameCorners(CornersOf(*a), r.wantA));
        EXPECT_TRUE(SameCorners(CornersOf(*b), r.wantB));
    }
}

// With a width of 0 a scale factor for x would be a division by zero. That axis has to be left
// out, and neither the 50-unit minimum nor the sideways part of the step may stop the other axis.
// In the first row the height goes from 100 to 120, so 150 becomes 100 + 50 * 1.2 = 160, and the
// step of 5 in x has no effect.
TEST(PrintGroup, ABoxWithoutWidthOrHeightScalesAlongItsOtherAxisOnly)
{
    // Lines on one vertical, and on one horizontal.
    struct Row
    {
        TCorners a, b;
        TVertex grip;
        int dx, dy;
        TCorners wantA, wantB;
    } rows[] = {
        {{100, 100, 100, 150}, {100, 160, 100, 200}, pBottomRight, 5, 20, {100, 100, 100, 160}, {100, 172, 100, 220}},
        {{100, 100, 100, 150}, {100, 160, 100, 200}, pTopLeft, 7, -20, {100, 80, 100, 140}, {100, 152, 100, 200}},
        {{100, 100, 150, 100}, {160, 100, 200, 100}, pBottomRight, 20, 9, {100, 100, 160, 100}, {172, 100, 220, 100}},
    };
    for (const Row &r : rows) {
        TPage page;
        TPrintBlock *a = page.Add(r.a);
        TPrintBlock *b = page.Add(r.b);
        TPrintGroup *g = page.Select({a, b});
        g->GroupVertex = r.grip;
        g->Scale({r.dx, r.dy}, {0, 0});
        EXPECT_TRUE(SameCorners(CornersOf(*a), r.wantA));
        EXPECT_TRUE(SameCorners(CornersOf(*b), r.wantB));
        EXPECT_FALSE(QJsonDocument::fromJson(QJsonDocument(g->AsJSON()).toJson()).isNull());

        // The group block has scaling of its own, with the grip in hitVertex instead of
        // GroupVertex, so the same rows are run through it on a page of their own.
        TPage blockPage;
        TPrintGroupBlock *gb = AddGroupBlock(blockPage, {r.a, r.b});
        gb->hitVertex = r.grip;
        gb->Scale(TPoint{r.dx, r.dy}, TPoint{0, 0});
        EXPECT_TRUE(SameCorners(CornersOf(*gb->GetBlocks()[0]), r.wantA));
        EXPECT_TRUE(SameCorners(CornersOf(*gb->GetBlocks()[1]), r.wantB));
        // A division by the missing width or height would show here as infinity or not-a-number.
        EXPECT_TRUE(std::isfinite(gb->point1.X) && std::isfinite(gb->point2.X) && std::isfinite(gb->point2.Y));
    }
}

TEST(PrintGroup, WidthInMillimetresResizesThroughTheBottomRightGrip)
{
    // Declared before the block's corners are worked out with MMToPix, so that these and the
    // group's millimetres use the same resolution.
    TPinnedPpi pin(96);
    TPage page;
    TPrintBlock *a = page.Add({100, 100, 100 + MMToPix(40), 200});
    TPrintGroup *g = page.Select({a});
    const int repaints = page.D.Repaints;
    // The box is already 40 mm wide, so nothing may be repainted.
    g->SetWidthMM(40);
    EXPECT_EQ(page.D.Repaints, repaints);
    EXPECT_DOUBLE_EQ(g->Width(), MMToPix(40));
    g->SetWidthMM(50); // round(37.795) = 38 units wider
    EXPECT_NEAR(g->Width(), MMToPix(40) + 38, 1e-9);
    EXPECT_NEAR(a->point2.X, 100 + MMToPix(40) + 38, 1e-9);
    EXPECT_EQ(a->point1.X, 100);
    g->SetHeightMM(g->HeightMM() + 10); // 26 to 36 mm: round(100 - 136.06) = -36
    EXPECT_NEAR(a->point2.Y, 236, 1e-9);
    // A box lower than 50 units is not resized at all.
    a->point2.Y = 130;
    // The member was changed behind the group's back, so the group has to be told to measure its
    // box again; the height is now 30.
    g->UpdateBox();
    const double width = g->Width();
    // The wider box would end near x = 327, well within the page. It is the height of 30, below
    // the 50-unit minimum, that refuses the resize, even though only the width was asked for.
    g->SetWidthMM(g->WidthMM() + 10);
    EXPECT_EQ(g->Width(), width);
}

TEST(PrintGroup, AlignPlacesTheWholeSelection)
{
    // Margins 20, 30, 40, 50 on a 400 x 300 page; the box (100, 100)-(260, 200).
    struct Row
    {
        TVLAlignPosition pos;
        // The margins leave an area of x from 20 to 360 and y from 30 to 250. Centring uses the
        // middle of that area and not of the sheet: (190, 140) against the box's (180, 150) gives
        // a shift of 10 and -10. Right gives 360 - 260 = 100.
        double sx, sy;
    } rows[] = {{vlalLeft, -80, 0}, {vlalHCenter, 10, 0}, {vlalRight, 100, 0}, {vlalCenter, 10, -10},
                {vlalTop, 0, -70},  {vlalBottom, 0, 50},  {vlalVCenter, 0, -10}};
    for (const Row &r : rows) {
        SCOPED_TRACE(int(r.pos));
        TPage page(400, 300, 20, 30, 40, 50);
        TPrintBlock *a = page.Add({100, 100, 150, 130}, 0);
        TPrintBlock *b = page.Add({200, 150, 260, 200}, 0);
        TPrintGroup *g = page.Select({a, b});
        g->Align(r.pos);
        EXPECT_TRUE(SameCorners(CornersOf(*a), {100 + r.sx, 100 + r.sy, 150 + r.sx, 130 + r.sy}));
        EXPECT_TRUE(SameCorners(CornersOf(*b), {200 + r.sx, 150 + r.sy, 260 + r.sx, 200 + r.sy}));
        EXPECT_TRUE(SameCorners(CornersOf(*g), {100 + r.sx, 100 + r.sy, 260 + r.sx, 200 + r.sy}));
    }
    struct Stretch
    {
        TVLAlignPosition pos;
        // Stretching stops one unit inside each margin, at 21 and 359 across and 31 and 249 down,
        // whereas plain alignment puts the edge on the margin itself. The direction that is not
        // stretched keeps its corners.
        TCorners box;
    } stretches[] = {{vlalAllScreen, {21, 31, 359, 249}}, {vlalAllWidth, {21, 100, 359, 200}}, {vlalAllHeight, {100, 31, 260, 249}}};
    for (const Stretch &s : stretches) {
        SCOPED_TRACE(int(s.pos));
        TPage page(400, 300, 20, 30, 40, 50);
        TPrintBlock *a = page.Add({100, 100, 150, 130});
        TPrintBlock *b = page.Add({200, 150, 260, 200});
        TPrintGroup *g = page.Select({a, b});
        g->Align(s.pos);
        EXPECT_TRUE(SameCorners(CornersOf(*g), s.box));
        // The outermost members have to be stretched together with the box: the first block holds
        // its left edge, the second its bottom edge.
        EXPECT_NEAR(a->point1.X, s.box.x1, 1e-9);
        EXPECT_NEAR(b->point2.Y, s.box.y2, 1e-9);
    }
}

TEST(PrintGroup, AlignBlocksLinesMembersUpWithTheFirstIgnoringTheMargins)
{
    // First (100, 100)-(150, 130); then (200, 150)-(260, 200) and (30, 250)-(50, 290), the last
    // below the printable area.
    struct Row
    {
        TVLGroupAlign pos;
        // The first block is the measure and does not move. For the horizontal centre its middle
        // is x = 125, so the 60-wide block goes to 95..155 and the 20-wide one to 115..135. The
        // three size rows keep each block's top left corner and change the width, the height or
        // both to 50 and 30.
        TCorners b, c;
    } rows[] = {
        {vlgaLeft, {100, 150, 160, 200}, {100, 250, 120, 290}},
        {vlgaRight, {90, 150, 150, 200}, {130, 250, 150, 290}},
        {vlgaTop, {200, 100, 260, 150}, {30, 100, 50, 140}},
        {vlgaBottom, {200, 80, 260, 130}, {30, 90, 50, 130}},
        {vlgaHorz, {95, 150, 155, 200}, {115, 250, 135, 290}},
        {vlgaVert, {200, 90, 260, 140}, {30, 95, 50, 135}},
        {vlgaWidth, {200, 150, 250, 200}, {30, 250, 80, 290}},
        {vlgaHeight, {200, 150, 260, 180}, {30, 250, 50, 280}},
        {vlgaSize, {200, 150, 250, 180}, {30, 250, 80, 280}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(int(r.pos));
        TPage page;
        TPrintBlock *a = page.Add({100, 100, 150, 130});
        TPrintBlock *b = page.Add({200, 150, 260, 200});
        // This block ends at 290, past the limit of 280 for moves. Rows that change only x must
        // still work for it, so no border check may get in the way.
        TPrintBlock *c = page.Add({30, 250, 50, 290});
        TPrintGroup *g = page.Select({a, b, c});
        g->AlignBlocks(r.pos);
        EXPECT_TRUE(SameCorners(CornersOf(*a), {100, 100, 150, 130}));
        EXPECT_TRUE(SameCorners(CornersOf(*b), r.b));
        EXPECT_TRUE(SameCorners(CornersOf(*c), r.c));
    }
}

TEST(PrintGroup, GridMoveSnapsTheBoxAndCarriesTheMembers)
{
    struct Row
    {
        const char *what;
        // The press at (110, 110) is 10 units into the box, so pointer 125 puts the box's edge at
        // 115, which is 11.5 steps of 10 and rounds to 12. The edges expected here lie 20 beyond
        // the rounded position: 120 becomes 140 and, in the first row, 110 becomes 130.
        int x, y;
        double sx, sy;
    } rows[] = {
        {"both axes", 123, 114, 30, 20},
        {"11.5 steps round to 12", 125, 110, 40, 20},
        {"too far right: only y", 300, 110, 0, 20},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TPage page;
        page.S.AlignGrid = true;
        TPrintBlock *a = page.Add({100, 100, 150, 130});
        TPrintBlock *b = page.Add({200, 150, 260, 200});
        TPrintGroup *g = page.Select({a, b});
        page.D.fMode = psmMoveBlock;
        TMessage down = Mouse(WM_LBUTTONDOWN, 110, 110);
        g->EventsHandler(down);
        // A detour whose target is too far right and too low, so it moves nothing. The next move
        // must be measured from the press and not from this point, or the box would end up
        // elsewhere.
        TMessage move1 = Mouse(WM_MOUSEMOVE, 300, 300);
        g->EventsHandler(move1);
        TMessage move2 = Mouse(WM_MOUSEMOVE, r.x, r.y);
        g->EventsHandler(move2);
        // The remembered point stays at the press for the whole drag. Snapping from the start each
        // time keeps rounding errors from adding up.
        EXPECT_EQ(g->GroupOldP, (TPoint{110, 110}));
        EXPECT_TRUE(SameCorners(CornersOf(*g), {100 + r.sx, 100 + r.sy, 260 + r.sx, 200 + r.sy}));
        EXPECT_TRUE(SameCorners(CornersOf(*a), {100 + r.sx, 100 + r.sy, 150 + r.sx, 130 + r.sy}));
        EXPECT_TRUE(SameCorners(CornersOf(*b), {200 + r.sx, 150 + r.sy, 260 + r.sx, 200 + r.sy}));
    }
}

TEST(PrintGroup, GridResizeSnapsTheGrabbedCornerKeepingFiftyUnits)
{
    struct Row
    {
        int x, y;
        // The grabbed corner snaps to tens: (183, 157) becomes (180, 160), so the box is 80 x 60,
        // half as wide and 0.6 times as high. The first member's far corner goes to 100 + 50 * 0.5
        // = 125 and 100 + 30 * 0.6 = 118. At x = 140 just 40 units would be left, so the height is
        // not changed either.
        TCorners box, a;
    } rows[] = {
        {183, 157, {100, 100, 180, 160}, {100, 100, 125, 118}},
        {140, 157, {100, 100, 260, 200}, {100, 100, 150, 130}},
        {395, 157, {100, 100, 260, 200}, {100, 100, 150, 130}}, // pointer outside the area
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.x);
        TPage page;
        page.S.AlignGrid = true;
        TPrintBlock *a = page.Add({100, 100, 150, 130});
        TPrintBlock *b = page.Add({200, 150, 260, 200});
        TPrintGroup *g = page.Select({a, b});
        // The grip has to be chosen before the press, as it decides which corner the drag in scale
        // mode moves.
        g->GroupVertex = pBottomRight;
        page.D.fMode = psmScaleGroup;
        TMessage down = Mouse(WM_LBUTTONDOWN, 260, 200);
        g->EventsHandler(down);
        TMessage move = Mouse(WM_MOUSEMOVE, r.x, r.y);
        g->EventsHandler(move);
        EXPECT_TRUE(SameCorners(CornersOf(*g), r.box));
        EXPECT_TRUE(SameCorners(CornersOf(*a), r.a));
        // GroupSizeX must hold the width the box has now, also when the move was refused and the
        // width is still 160.
        EXPECT_DOUBLE_EQ(g->GroupSizeX, r.box.x2 - r.box.x1);
    }
}

TEST(PrintGroup, ZeroTakesTheBoxAndItsMembersToTheCornerOfTheArea)
{
    // The left margin is deliberately no whole number: the box has to land on 20.5 exactly, so the
    // shift of -79.5 may not be rounded on the way.
    TPage page(400, 300, 20.5, 30, 20, 20);
    TPrintBlock *a = page.Add({100, 100, 150, 130});
    TPrintBlock *b = page.Add({200, 150, 260, 200});
    TPrintGroup *g = page.Select({a, b});
    g->Zero();
    EXPECT_TRUE(SameCorners(CornersOf(*g), {20.5, 30, 180.5, 130}));
    EXPECT_TRUE(SameCorners(CornersOf(*a), {20.5, 30, 70.5, 60}));
    EXPECT_TRUE(SameCorners(CornersOf(*b), {120.5, 80, 180.5, 130}));
}

TEST(PrintGroup, ArrowKeysMoveTheSelection)
{
    TPinnedPpi pin(96);
    TPage page;
    TPrintBlock *a = page.Add({100, 100, 150, 130});
    TPrintBlock *b = page.Add({200, 150, 260, 200});
    TPrintGroup *g = page.Select({a, b});
    // With Shift an arrow key moves the selection by 8 units here, without it by 2. The second key
    // starts from where the first one left off, so both shifts add up in the expected corners.
    TMessage right = KeyMessage(CN_KEYDOWN, VK_RIGHT, MK_SHIFT);
    g->EventsHandler(right);
    TMessage up = KeyMessage(CN_KEYDOWN, VK_UP, 0);
    g->EventsHandler(up);
    EXPECT_TRUE(SameCorners(CornersOf(*a), {108, 98, 158, 128}));
    EXPECT_TRUE(SameCorners(CornersOf(*b), {208, 148, 268, 198}));
}

TEST(PrintGroup, PropertiesShowTheCountAndTheBoxInMillimetres)
{
    TPinnedPpi pin(96);
    TPage page;
    // The position is shown from the margins at 20, not from the sheet's edge, hence the 20 added
    // to each corner: the left edge reads 10 mm and the top 5 mm. The second block lies wholly
    // inside the first, so it raises the count to 2 without changing the box.
    TPrintGroup *g = page.Select({page.Add({20 + MMToPix(10), 20 + MMToPix(5), 20 + MMToPix(50), 20 + MMToPix(25)}),
                                  page.Add({100, 100, 110, 110})});
    TElemProperties props = g->GetProperties();
    QStringList names;
    QList<int> values;
    for (const auto &p : props) {
        // The property reads its value from the group in Update; before that its field need not
        // hold the current one.
        p->Update();
        names << p->Name;
        values << static_cast<TIntegerProperty *>(p.get())->Value();
    }
    EXPECT_EQ(names, QStringList({"Количество блоков", "Слева", "Сверху", "Ширина", "Высота"}));
    EXPECT_EQ(values, QList<int>({2, 10, 5, 40, 20}));
    // The number of members is for information only, unlike the position that is edited next.
    EXPECT_FALSE(props[0]->isEditable);
    auto *left = static_cast<TIntegerProperty *>(props[1].get());
    left->SetValueField(12);
    left->SetElemValue();
    EXPECT_EQ(g->LeftMM(), 12);
}

TEST(PrintGroup, StoredSelectionReadsBackAsNewBlocksInOrder)
{
    TPinnedPpi pin(96);
    TPage page;
    TPrintGroupBlock *first = AddGroupBlock(page, {{100, 100, 150, 130}});
    first->SetCaption(QStringLiteral("Первая"));
    // Empty and given its corners by hand, so that its rectangle can come back only from the
    // stored record. The two captions tell the blocks apart when the order is checked.
    TPrintGroupBlock *second = AddGroupBlock(page, {});
    second->point1 = {200, 150};
    second->point2 = {260, 200};
    second->SetCaption(QStringLiteral("Вторая"));
    TPrintGroup *g = page.Select({first, second});
    QJsonObject stored = g->AsJSON();
    // The selection stores its members and nothing else; the box is worked out again from them
    // when it is read.
    ASSERT_EQ(stored.keys(), QStringList({"blocks"}));
    QJsonArray records = stored.value(QLatin1String("blocks")).toArray();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].toObject().value(QLatin1String("Caption")).toString(), QStringLiteral("Первая"));
    // Records that are no object or name no kind are skipped.
    records.insert(1, QJsonObject{{"Type", "tpNothing"}});
    // The second insert goes in front of the first, so the records run: first block, the number 5,
    // the unknown kind, second block. With the bad ones in the middle, skipping them must not end
    // the reading or upset the order.
    records.insert(1, 5);
    // The array taken out above is a copy, so the changed one has to be put back into the object.
    stored.insert(QLatin1String("blocks"), records);

    TPrintGroup copy(&page.S);
    // The new blocks belong to the returned list, and the group merely points at them, so the list
    // has to be kept while the group is in use. Going through text makes sure the record survives
    // being written to a file.
    TPrintOwnedBlocks made = copy.FromJSON(QJsonDocument::fromJson(QJsonDocument(stored).toJson()).object());
    ASSERT_EQ(made.size(), 2u);
    ASSERT_EQ(copy.IsEmpty(), 2);
    EXPECT_EQ(copy.Blocks()[0], made[0].get());
    EXPECT_NE(made[0].get(), first);
    EXPECT_EQ(made[0]->Caption(), QStringLiteral("Первая"));
    EXPECT_EQ(made[1]->Caption(), QStringLiteral("Вторая"));
    // The blocks know the template they were made for, although they have not been added to its
    // list.
    EXPECT_EQ(made[0]->owner, &page.S);
    // Millimetres to 0.01 mm: within a twentieth of a unit.
    EXPECT_TRUE(SameCorners(CornersOf(*made[1]), {200, 150, 260, 200}, 0.05));
    EXPECT_TRUE(SameCorners(CornersOf(copy), {100, 100, 260, 200}, 0.05));
}

TEST(PrintGroup, OverlapRectsTellsOverlappingOrTouchingRectangles)
{
    struct Row
    {
        TRect a, b;
        // Rectangles that share an edge count as overlapping, and so does one that lies inside the
        // other; a gap of one unit does not. Two empty rectangles at the same place do not
        // overlap.
        bool overlap;
    } rows[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, true},   {{0, 0, 10, 10}, {10, 0, 20, 10}, true},
        {{0, 0, 10, 10}, {11, 0, 20, 10}, false}, {{0, 0, 10, 10}, {0, 11, 10, 20}, false},
        {{0, 0, 10, 10}, {2, 2, 4, 4}, true},     {{0, 0, 0, 0}, {0, 0, 0, 0}, false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(OverlapRects(r.a, r.b), r.overlap) << r.b.Left << "," << r.b.Top;
}

// --- Group block ---------------------------------------------------------------------------------

TEST(PrintGroupBlock, GroupingAndUngroupingKeepTheSameBlocksInOrder)
{
    TPage page;
    // Left out of the selection, so it shows that grouping takes only the chosen blocks off the
    // page and puts the group block after those that remain.
    TPrintBlock *d = page.Add({300, 30, 320, 40});
    TPrintBlock *a = page.Add({100, 100, 150, 130});
    TPrintBlock *b = page.Add({200, 150, 260, 200});
    TPrintBlock *c = page.Add({30, 40, 50, 60});
    page.Select({a, b, c});
    page.S.PutInGroup();
    ASSERT_EQ(page.S.count(), 2);
    EXPECT_EQ(page.S.GetBlock(0), d);
    TPrintBlock *gb = page.S.GetBlock(1);
    EXPECT_EQ(gb->typeBlock, tpGroupBlock);
    // After grouping the new block is the active one and the selection is gone; ungrouping goes
    // the other way, with a selection and no active block.
    EXPECT_EQ(page.S.activeBlock(), gb);
    EXPECT_EQ(page.S.Group(), nullptr);
    // The very same objects in the same order, not copies, so pointers held elsewhere stay good.
    EXPECT_EQ(gb->GetBlocks(), (TPrintArrayBlock{a, b, c}));
    EXPECT_TRUE(SameCorners(CornersOf(*gb), {30, 40, 260, 200}));
    ASSERT_EQ(page.D.Structure.size(), 2u);
    EXPECT_EQ(page.D.Structure[1]->Caption, QStringLiteral("Группа"));

    // Works on the active block, which is the group block. Its members return to the page's own
    // list in its place, and they become the selection.
    page.S.ExtractInGroup();
    EXPECT_EQ(page.S.Blocks(), (TPrintArrayBlock{d, a, b, c}));
    ASSERT_NE(page.S.Group(), nullptr);
    EXPECT_EQ(page.S.Group()->Blocks(), (TPrintArrayBlock{a, b, c}));
    EXPECT_EQ(page.S.activeBlock(), nullptr);
    EXPECT_EQ(a->owner, &page.S);
    EXPECT_TRUE(SameCorners(CornersOf(*b), {200, 150, 260, 200}));
}

TEST(PrintGroupBlock, MoveStaysInsideWhateverCrossBorderSays)
{
    struct Row
    {
        bool cross;
        // The step 100 - 79 = 21 is accepted even at the edge of the area, 100 - 85 = 15 is
        // refused although CrossBorder is set. The axes are checked separately here too, so y
        // still moves by 7 when x is refused.
        int dx, dy;
        double sx, sy;
    } rows[] = {{false, 10, 5, 10, 5}, {true, -85, 0, 0, 0}, {true, -79, 0, -79, 0}, {true, -85, 7, 0, 7},
                {false, 5, 90, 5, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.dx) + ", " + std::to_string(r.dy));
        TPage page;
        page.S.CrossBorder = r.cross;
        TPrintGroupBlock *gb = AddGroupBlock(page, {{100, 100, 150, 130}, {200, 150, 260, 200}});
        gb->Move({r.dx, r.dy}, {0, 0});
        EXPECT_TRUE(SameCorners(CornersOf(*gb->GetBlocks()[0]), {100 + r.sx, 100 + r.sy, 150 + r.sx, 130 + r.sy}));
        EXPECT_TRUE(SameCorners(CornersOf(*gb), {100 + r.sx, 100 + r.sy, 260 + r.sx, 200 + r.sy}));
    }
}

TEST(PrintGroupBlock, NestedGroupBlocksCarryTheirMembers)
{
    TPage page;
    auto inner = std::make_unique<TPrintGroupBlock>(&page.S);
    TPrintOwnedBlocks m;
    m.push_back(PlainBlock(page.S, {100, 100, 150, 130}));
    inner->LoadMass(std::move(m));
    // The inner box has to be ready before the outer block measures its own, since the outer one
    // sees the inner block's rectangle and not the blocks within it.
    inner->UpdateBox();
    // Taken before the ownership moves into the outer block, after which inner is empty.
    TPrintGroupBlock *innerRaw = inner.get();
    auto outer = std::make_unique<TPrintGroupBlock>(&page.S);
    TPrintOwnedBlocks om;
    om.push_back(std::move(inner));
    om.push_back(PlainBlock(page.S, {200, 150, 260, 200}));
    outer->LoadMass(std::move(om));
    outer->UpdateBox();
    TPrintGroupBlock *gb = static_cast<TPrintGroupBlock *>(page.S.AddBlock(std::move(outer)));

    // The shift has to reach two levels down: the inner block's rectangle and the plain block it
    // holds must both move by (10, 20).
    gb->Move({10, 20}, {0, 0});
    EXPECT_TRUE(SameCorners(CornersOf(*innerRaw), {110, 120, 160, 150}));
    EXPECT_TRUE(SameCorners(CornersOf(*innerRaw->GetBlocks()[0]), {110, 120, 160, 150}));
    gb->Zero();
    EXPECT_TRUE(SameCorners(CornersOf(*gb), {20, 20, 180, 120}));
    EXPECT_TRUE(SameCorners(CornersOf(*innerRaw->GetBlocks()[0]), {20, 20, 70, 50}));
    // After Zero the box spans 20 to 180, so reaching the right limit at 380 is a shift of 200,
    // and the innermost block goes from 20..70 to 220..270.
    gb->Align(vlalRight);
    EXPECT_TRUE(SameCorners(CornersOf(*innerRaw->GetBlocks()[0]), {220, 20, 270, 50}));

    // Stored and read back, the nesting is kept.
    const QJsonObject stored = gb->AsJSON();
    TPrintGroupBlock copy(&page.S);
    copy.FromJSON(QJsonDocument::fromJson(QJsonDocument(stored).toJson()).object());
    ASSERT_EQ(copy.IsEmpty(), 1); // the plain member has no kind to be made of
    TPrintBlock *copiedInner = copy.GetBlocks()[0];
    EXPECT_EQ(copiedInner->typeBlock, tpGroupBlock);
    ASSERT_EQ(copiedInner->GetBlocks().size(), 0u); // its member's kind has no constructor here
    // The inner copy has no members left to measure, so this rectangle must come from its stored
    // corners.
    EXPECT_TRUE(SameCorners(CornersOf(*copiedInner), CornersOf(*innerRaw), 0.05));
    EXPECT_EQ(copy.AsJSON().value(QLatin1String("Type")).toString(), QStringLiteral("tpGroupBlock"));
    TPrintGroupBlock empty(&page.S);
    // A group block without members leaves the entry out instead of writing an empty list.
    EXPECT_FALSE(empty.AsJSON().contains(QLatin1String("blocks")));
}

TEST(PrintGroupBlock, WidthInMillimetresStretchesMembersAboutTheTopLeftWithoutTurningThem)
{
    TPinnedPpi pin(96);
    TPage page;
    TPrintGroupBlock *gb = AddGroupBlock(page, {{100, 100, 150, 130}, {200, 150, 260, 200}});
    TPrintOwnedBlocks extra;
    extra.push_back(PlainBlock(page.S, {120, 160, 140, 170}, 45));
    // A second call adds to the members already there, so the turned block becomes the third. It
    // lies within the box even when turned, so the box measured next is still 160 x 100.
    gb->LoadMass(std::move(extra));
    gb->UpdateBox();
    ASSERT_TRUE(SameCorners(CornersOf(*gb), {100, 100, 260, 200}));
    gb->SetWidthMM(gb->WidthMM() + 10); // 52 mm: round(160 - 196.54) = -37
    // The width goes from 160 to 197 units with the left edge held at 100. An edge 50 units in
    // moves to 100 + 50 * 1.23125 = 161.56, and the second block's left edge to 223.125.
    const double k = 197.0 / 160;
    EXPECT_TRUE(SameCorners(CornersOf(*gb->GetBlocks()[0]), {100, 100, 100 + 50 * k, 130}));
    EXPECT_TRUE(SameCorners(CornersOf(*gb->GetBlocks()[1]), {100 + 100 * k, 150, 297, 200}));
    // Stretching changes the turned member's rectangle but must leave its angle as it was.
    EXPECT_EQ(gb->GetBlocks()[2]->Angle(), 45);
    EXPECT_NEAR(gb->point2.X, 297, 1e-9);
    EXPECT_EQ(gb->point1.X, 100);
}

TEST(PrintGroupBlock, ScaleKeepsFiftyUnitsAndTheMargins)
{
    struct Row
    {
        const char *what;
        TVertex grip;
        int dx, dy;
        // The limits differ by a hair: a width of exactly 50 is refused, a corner exactly on the
        // margin is accepted. So 260 + 120 = 380 goes through and 381 does not. A refused step
        // leaves the box as it was, and so does a grip that is no corner.
        TCorners want;
    } rows[] = {
        {"bottom right", pBottomRight, 40, 0, {100, 100, 300, 200}},
        {"bottom right to 50 units", pBottomRight, -110, 0, {100, 100, 260, 200}},
        {"bottom right onto the margin", pBottomRight, 120, 0, {100, 100, 380, 200}},
        {"bottom right past the margin", pBottomRight, 121, 0, {100, 100, 260, 200}},
        {"top left onto the margin", pTopLeft, -80, 0, {20, 100, 260, 200}},
        {"top left past the margin", pTopLeft, -81, 0, {100, 100, 260, 200}},
        {"turning grip", pRotate, 10, 0, {100, 100, 260, 200}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TPage page;
        // Crossing the border is allowed on the page, yet the rows past the margin must still be
        // refused: the group block does not follow this setting.
        page.S.CrossBorder = true;
        TPrintGroupBlock *gb = AddGroupBlock(page, {{100, 100, 150, 130}, {200, 150, 260, 200}});
        gb->hitVertex = r.grip;
        const int repaints = page.D.Repaints;
        gb->Scale(TPoint{r.dx, r.dy}, TPoint{0, 0});
        EXPECT_TRUE(SameCorners(CornersOf(*gb), r.want));
        // The page is repainted after a refused step as well, not just after one that changed the
        // box.
        EXPECT_GT(page.D.Repaints, repaints);
    }
}

TEST(PrintGroupBlock, TakesNoArrowKeysAndIsNotTurnedOrResizedByTheBlockModes)
{
    struct Row
    {
        PSSchemMode mode;
        TMessage message;
    } rows[] = {
        {psmNil, KeyMessage(CN_KEYDOWN, VK_LEFT, 0)},        {psmNil, KeyMessage(CN_KEYDOWN, VK_DOWN, MK_SHIFT)},
        {psmRotate, Mouse(WM_MOUSEMOVE, 150, 120)},          {psmEditBlock, Mouse(WM_MOUSEMOVE, 150, 120)},
    };
    for (Row &r : rows) {
        TPage page;
        TPrintGroupBlock *gb = AddGroupBlock(page, {{100, 100, 150, 130}, {200, 150, 260, 200}});
        // With a corner grip chosen, the edit mode has everything it needs to resize an ordinary
        // block, so the unchanged corners show that the group block ignores this mode.
        gb->hitVertex = pBottomRight;
        page.D.fMode = r.mode;
        TMessage down = Mouse(WM_LBUTTONDOWN, 110, 110);
        gb->EventsHandler(down);
        gb->EventsHandler(r.message);
        EXPECT_TRUE(SameCorners(CornersOf(*gb), {100, 100, 260, 200}));
        EXPECT_TRUE(SameCorners(CornersOf(*gb->GetBlocks()[0]), {100, 100, 150, 130}));
        EXPECT_EQ(gb->Angle(), 0);
    }
    TPage page;
    TPrintGroupBlock *gb = AddGroupBlock(page, {{100, 100, 150, 130}, {200, 150, 260, 200}});
    // The contrast to the rows above: moving does work through the mouse events, and the members
    // follow by the distance from the press, (10, 5).
    page.D.fMode = psmMoveBlock;
    TMessage down = Mouse(WM_LBUTTONDOWN, 110, 110);
    gb->EventsHandler(down);
    TMessage move = Mouse(WM_MOUSEMOVE, 120, 115);
    gb->EventsHandler(move);
    EXPECT_TRUE(SameCorners(CornersOf(*gb->GetBlocks()[1]), {210, 155, 270, 205}));
    TMessage up = Mouse(WM_LBUTTONUP, 120, 115);
    gb->EventsHandler(up);
    // Releasing the button ends the drag by putting the designer back into its idle mode.
    EXPECT_EQ(page.D.fMode, psmNil);
}

TEST(PrintGroupBlock, ClearFreesTheMembersAndUngroupingDoesNot)
{
    // Lives outside the inner scope, because the page's destructor still counts its last block
    // when that scope ends.
    int freed = 0;
    {
        TPage page;
        auto gb = std::make_unique<TPrintGroupBlock>(&page.S);
        TPrintOwnedBlocks m;
        m.push_back(std::make_unique<TCountedBlock>(&page.S, freed));
        m.push_back(std::make_unique<TCountedBlock>(&page.S, freed));
        gb->LoadMass(std::move(m));
        // The group block owns its members, so both are destroyed here at once and not when the
        // block itself goes.
        gb->Clear();
        EXPECT_EQ(freed, 2);
        EXPECT_EQ(gb->IsEmpty(), 0);

        TPrintOwnedBlocks n;
        n.push_back(std::make_unique<TCountedBlock>(&page.S, freed));
        gb->LoadMass(std::move(n));
        // Ungrouping looks at the active block, so the group block has to be made active once it
        // is on the page.
        page.S.SetactiveBlock(page.S.AddBlock(std::move(gb)));
        page.S.ExtractInGroup();
        // The member has passed from the group block to the page, so it must survive the group
        // block's removal. It is freed with the page, which gives the 3 at the end.
        EXPECT_EQ(freed, 2);
        EXPECT_EQ(page.S.count(), 1);
    }
    EXPECT_EQ(freed, 3);
}

// --- Drawing -------------------------------------------------------------------------------------

std::vector<TDrawnShape> DrawnShapes(TPage &Page, const std::function<void(const TSchemViewParams &)> &Paint)
{
    TShapeDevice dev;
    QPainter p(&dev);
    // Starts from the page's current view, so that zoom and offset apply as on screen, and only
    // exchanges the canvas for the recording one.
    TSchemViewParams v = Page.D.View;
    v.Cnv = &p;
    Paint(v);
    p.end();
    // Returned by value, since the device and its engine end with this function.
    return dev.Engine.Shapes;
}

int CountShapes(const std::vector<TDrawnShape> &Shapes, TDrawnShape::TKind Kind, Qt::PenStyle Style = Qt::NoPen)
{
    int n = 0;
    // The default, NoPen, means any style, so shapes drawn without a pen cannot be counted apart
    // from the others.
    for (const TDrawnShape &s : Shapes)
        if (s.Kind == Kind && (Style == Qt::NoPen || s.Pen.style() == Style))
            ++n;
    return n;
}

TEST(PrintBlockDrawing, MarksOfTheActiveBlockOfAMemberAndOfTheGroup)
{
    TPage page;
    TPrintBlock *a = page.Add({100, 100, 200, 160});
    // A filled block would add a rectangle of its own and spoil the counts below.
    a->SetIsFill(false);
    a->SetIsFrameLeft(true);
    a->SetIsFrameTop(true);

    // Not selected: the frame's two sides, no marks.
    auto plain = DrawnShapes(page, [a](const TSchemViewParams &v) { a->AngleDraw(v); });
    EXPECT_EQ(CountShapes(plain, TDrawnShape::Line), 2);
    EXPECT_EQ(CountShapes(plain, TDrawnShape::Rect), 0);

    // Active: no frame; the dotted outline, the stem and the turning grip, four blue squares.
    page.S.SetactiveBlock(a);
    auto active = DrawnShapes(page, [a](const TSchemViewParams &v) { a->AngleDraw(v); });
    EXPECT_EQ(CountShapes(active, TDrawnShape::Rect, Qt::DotLine), 1);
    // The one line is the stem of the turning grip. The two frame sides of the block would make it
    // three, so this also shows that the frame is left out.
    EXPECT_EQ(CountShapes(active, TDrawnShape::Line), 1);
    EXPECT_EQ(CountShapes(active, TDrawnShape::Ellipse), 1);
    int squares = 0;
    for (const TDrawnShape &s : active)
        if (s.Kind == TDrawnShape::Rect && s.Brush.color() == QColor(0, 0, 255)) {
            ++squares;
            EXPECT_EQ(s.R.width(), 6);
        }
    EXPECT_EQ(squares, 4);
    for (const TDrawnShape &s : active) {
        if (s.Kind == TDrawnShape::Ellipse) {
            // The circle has a radius of 3 about (150, 90), which is 10 units above the middle of
            // the block's top edge.
            EXPECT_EQ(s.R, QRectF(QPointF(147, 87), QPointF(153, 93)));
        }
    }

    // A member of the selection: its frame and four squares only.
    page.S.SetactiveBlock(nullptr);
    TPrintBlock *b = page.Add({220, 100, 260, 160});
    TPrintGroup *g = page.Select({a, b});
    auto member = DrawnShapes(page, [a](const TSchemViewParams &v) { a->AngleDraw(v); });
    EXPECT_EQ(CountShapes(member, TDrawnShape::Line), 2);
    EXPECT_EQ(CountShapes(member, TDrawnShape::Ellipse), 0);
    EXPECT_EQ(CountShapes(member, TDrawnShape::Rect, Qt::DotLine), 0);
    // Counted with any pen, so the four squares are the only rectangles: no outline is drawn
    // around a single member.
    EXPECT_EQ(CountShapes(member, TDrawnShape::Rect), 4);

    // The group: its dotted box and four squares at the box's corners, at the view's zoom.
    page.D.SetZoom(200, 10, 20);
    auto group = DrawnShapes(page, [g](const TSchemViewParams &v) { g->Draw(v); });
    ASSERT_EQ(CountShapes(group, TDrawnShape::Rect, Qt::DotLine), 1);
    EXPECT_EQ(CountShapes(group, TDrawnShape::Rect), 5);
    for (const TDrawnShape &s : group) {
        if (s.Pen.style() == Qt::DotLine) {
            // The screen position is the document position times the zoom minus the offset: 100 *
            // 2 - 10 = 190 and 100 * 2 - 20 = 180. The box of 160 x 60 becomes 320 x 120.
            EXPECT_EQ(s.R, QRectF(190, 180, 320, 120));
        }
    }
    page.S.SetGroup(nullptr);
    TPrintGroup empty(&page.S);
    EXPECT_TRUE(DrawnShapes(page, [&empty](const TSchemViewParams &v) { empty.Draw(v); }).empty());
}

TEST(PrintBlockDrawing, ATurnedBlockDrawsThroughThePainterTurnedAboutItsCentre)
{
    TPage page;
    page.D.SetZoom(200, 10, 20);
    // The odd width puts the centre on half a unit, 150.5. Rounding it before the zoom would shift
    // the turn by a pixel, and the exact comparison of the transform below would fail.
    TPrintBlock *a = page.Add({100, 100, 201, 160}, 30);
    a->SetIsFrameLeft(true);
    auto shapes = DrawnShapes(page, [a](const TSchemViewParams &v) { a->AngleDraw(v); });
    ASSERT_EQ(CountShapes(shapes, TDrawnShape::Line), 1);
    // The unrounded centre (150.5, 130) on the screen: (291, 240).
    QTransform want;
    want.translate(291, 240);
    // Qt turns clockwise for positive angles on a screen whose y runs down, while the block's
    // angle counts the other way, so the sign changes.
    want.rotate(-30);
    want.translate(-291, -240);
    for (const TDrawnShape &s : shapes) {
        EXPECT_TRUE(qFuzzyCompare(s.Transform.m11(), want.m11()) && qFuzzyCompare(s.Transform.m12(), want.m12()));
        EXPECT_NEAR(s.Transform.dx(), want.dx(), 1e-9);
        EXPECT_NEAR(s.Transform.dy(), want.dy(), 1e-9);
    }
    // Drawn in the block's own coordinates: the left side from (190, 180) down to (190, 300).
    EXPECT_EQ(shapes.front().L.x1(), shapes.front().L.x2());

    // A group block draws its members through the same turn.
    TPrintGroupBlock *gb = AddGroupBlock(page, {{100, 100, 150, 130}});
    gb->GetBlocks()[0]->SetIsFrameTop(true);
    gb->SetIsFill(false);
    // The turn belongs to the group block and the member itself has an angle of 0, so whatever
    // turn is recorded for the member's line comes from its group.
    gb->SetAngle(90);
    auto nested = DrawnShapes(page, [gb](const TSchemViewParams &v) { gb->AngleDraw(v); });
    ASSERT_EQ(CountShapes(nested, TDrawnShape::Line), 1);
    // This entry of the matrix is the sine of the angle, -1 for a quarter turn against the clock.
    EXPECT_NEAR(nested.front().Transform.m12(), -1, 1e-9);
}

} // namespace
