// The print block: turning, hit testing, grips, moving, resizing, turning by the mouse, grid
// snapping, alignment, the position properties and the stored members.
#include "PrintTemplateTestKit.h"
#include "print/PrintJson.h"
#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace {

// Positive angles turn anticlockwise on the screen: an offset (dx, dy) from the centre becomes
// (dy, -dx) at 90 degrees. For the plain block the centre is (150, 125) and the half sizes 50 and
// 25 swap, giving 125..175 x 75..175. At 45 degrees both half extents are 50 x 0.7071 + 25 x
// 0.7071 = 53.03, so x runs from 96.97 to 203.03 and rounds to 97 and 203.
TEST(PrintBlock, BoundingBoxOfATurnedBlockFollowsTheRoundedTurnedCorners)
{
    struct Row
    {
        TCorners block;
        double angle;
        TPoint tl, br;
    } rows[] = {
        {{100, 100, 200, 150}, 0, {100, 100}, {200, 150}},
        {{100, 100, 200, 150}, 90, {125, 75}, {175, 175}},
        {{100, 100, 200, 150}, 45, {97, 72}, {203, 178}},
        {{100, 100, 200, 150}, -30, {94, 78}, {206, 172}},
        {{100, 100, 200, 150}, 270, {125, 75}, {175, 175}},
        {{100, 100, 200, 150}, 15.5, {95, 88}, {205, 162}},
        // The centre (150.5, 125.5) rounds to (150, 126): halves go to the even neighbour.
        {{100, 100, 201, 151}, 180, {99, 101}, {200, 152}},
        {{100, 100, 201, 151}, 90, {124, 75}, {175, 176}},
        {{100, 100, 201, 151}, 270, {125, 76}, {176, 177}},
        // Corners are rounded before they are turned.
        {{100.4, 99.6, 180.5, 140.5}, 0, {100, 100}, {180, 140}},
        {{100.4, 99.6, 180.5, 140.5}, 45, {98, 78}, {182, 162}},
        {{100.4, 99.6, 180.5, 140.5}, -30, {95, 83}, {185, 157}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.block) + " at " + std::to_string(r.angle));
        TPage page;
        TPrintBlock *b = page.Add(r.block, r.angle);
        // The result is the smallest x and y among the turned corners, not the place where the
        // stored top left corner went. At 90 degrees that corner lands on (125, 175), while the
        // box starts at (125, 75).
        EXPECT_EQ(b->TopLeftPoint(), r.tl);
        EXPECT_EQ(b->BottomRightPoint(), r.br);
    }
}

// Corners can really be stored in reverse order, because a resize with border crossing allowed may
// pull one corner past the other. The hit test therefore may not assume that point1 lies above and
// to the left of point2.
TEST(PrintBlock, HitTestLooksInsideTheTurnedBlockWhateverTheOrderOfItsCorners)
{
    // (100, 100)-(200, 120) turned by 90 degrees about (150, 110) covers 140..160 x 60..160.
    const TCorners orders[] = {{100, 100, 200, 120}, {200, 120, 100, 100}, {200, 100, 100, 120}};
    // The border itself does not count as a hit: x = 100 misses at 0 degrees, and at 90 degrees y
    // = 60 and x = 160 miss while y = 61 hits. The point (110, 110) hits the unturned block and
    // misses it at 90 degrees, which catches a test that ignores the angle.
    struct Row
    {
        double angle;
        int x, y;
        bool hit;
    } rows[] = {
        {0, 110, 110, true},   {0, 150, 60, false},   {0, 100, 110, false}, {0, 199, 119, true},
        {90, 150, 60, false},  {90, 150, 61, true},   {90, 159, 159, true}, {90, 110, 110, false},
        {90, 160, 110, false}, {-90, 150, 150, true}, {45, 150, 110, true},
    };
    for (const TCorners &c : orders)
        for (const Row &r : rows) {
            SCOPED_TRACE(::testing::PrintToString(c) + " at " + std::to_string(r.angle) + ": " + std::to_string(r.x)
                         + ", " + std::to_string(r.y));
            TPage page;
            TPrintBlock *b = page.Add(c, r.angle);
            EXPECT_EQ(b->HitTest(r.x, r.y), r.hit);
        }
}

// The reach is counted in screen pixels on each axis separately, so (103, 97) still takes the
// corner at (100, 100), although its straight distance is over four. The pointer itself comes in
// document units, so the zoom decides how many units three pixels are.
TEST(PrintBlock, GripsAreThreeScreenPixelsWideAtEveryZoomAndTheTurningGripWins)
{
    // The turning grip's distance from the edge is also in pixels. At 400 % ten pixels are 2.5
    // units, so it sits at y = 97.5: the pointer at 97 is two pixels off and takes it, at 99 it is
    // six pixels off. At 50 % it sits 20 units up, at y = 80. In the last row the corners are
    // reversed and the grip stands above point1's y of 110, at (102, 100), where it competes with
    // the two corners at y = 100.
    struct Row
    {
        int zoom, dx, dy;
        TCorners block;
        double angle;
        int x, y;
        TVertex grip;
    } rows[] = {
        // 100 %: corners and the turning grip 10 pixels above the top edge's middle.
        {100, 0, 0, {100, 100, 200, 160}, 0, 103, 97, pTopLeft},
        {100, 0, 0, {100, 100, 200, 160}, 0, 104, 100, pNone},
        {100, 0, 0, {100, 100, 200, 160}, 0, 100, 104, pNone},
        {100, 0, 0, {100, 100, 200, 160}, 0, 200, 97, pTopRight},
        {100, 0, 0, {100, 100, 200, 160}, 0, 197, 163, pBottomRight},
        {100, 0, 0, {100, 100, 200, 160}, 0, 97, 163, pBottomLeft},
        {100, 0, 0, {100, 100, 200, 160}, 0, 153, 93, pRotate},
        {100, 0, 0, {100, 100, 200, 160}, 0, 150, 86, pNone},
        {100, 0, 0, {100, 100, 200, 160}, 0, 150, 94, pNone},
        {100, 0, 0, {100, 100, 200, 160}, 0, 150, 130, pNone},
        // 400 %: one document unit is four pixels, too far.
        {400, 300, 300, {100, 100, 200, 160}, 0, 100, 100, pTopLeft},
        {400, 300, 300, {100, 100, 200, 160}, 0, 101, 100, pNone},
        {400, 300, 300, {100, 100, 200, 160}, 0, 150, 97, pRotate},
        {400, 300, 300, {100, 100, 200, 160}, 0, 150, 99, pNone},
        // 50 %: six units are three pixels; seven are 3.5, rounded to 4.
        {50, 10, 20, {100, 100, 200, 160}, 0, 106, 106, pTopLeft},
        {50, 10, 20, {100, 100, 200, 160}, 0, 107, 100, pNone},
        {50, 10, 20, {100, 100, 200, 160}, 0, 150, 78, pRotate},
        // Turned by 90 degrees about (150, 130): the grips turn with the block.
        {100, 0, 0, {100, 100, 200, 160}, 90, 120, 180, pTopLeft},
        {100, 0, 0, {100, 100, 200, 160}, 90, 123, 183, pTopLeft},
        {100, 0, 0, {100, 100, 200, 160}, 90, 124, 180, pNone},
        {100, 0, 0, {100, 100, 200, 160}, 90, 120, 80, pTopRight},
        {100, 0, 0, {100, 100, 200, 160}, 90, 180, 80, pBottomRight},
        {100, 0, 0, {100, 100, 200, 160}, 90, 180, 180, pBottomLeft},
        {100, 0, 0, {100, 100, 200, 160}, 90, 110, 130, pRotate},
        {100, 0, 0, {100, 100, 200, 160}, 90, 100, 100, pNone},
        {50, 0, 0, {100, 100, 200, 160}, 90, 100, 130, pRotate},
        {400, 0, 0, {100, 100, 200, 160}, 90, 118, 130, pRotate},
        {400, 0, 0, {100, 100, 200, 160}, 90, 119, 130, pNone},
        // Several grips in reach: the later test wins, the turning grip last of all.
        {100, 0, 0, {100, 100, 104, 200}, 0, 102, 100, pTopRight},
        {100, 0, 0, {100, 110, 104, 100}, 0, 102, 100, pRotate},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.zoom) + "% " + ::testing::PrintToString(r.block) + " at "
                     + std::to_string(r.angle) + ": " + std::to_string(r.x) + ", " + std::to_string(r.y));
        TPage page;
        page.D.SetZoom(r.zoom, r.dx, r.dy);
        TPrintBlock *b = page.Add(r.block, r.angle);
        EXPECT_EQ(b->GetClickRect(r.x, r.y), r.grip);
        // The grip is returned and also kept in hitVertex. Edit and AlignOnGrid take no grip
        // argument and read this field, so it has to be right before a resize starts.
        EXPECT_EQ(b->hitVertex, r.grip);
        // The cursor does not tell the grips apart: the turning grip shows the same cross as the
        // corners.
        b->GetCursorRect(r.x, r.y);
        EXPECT_EQ(page.D.Cursor, r.grip == pNone ? Qt::ArrowCursor : Qt::CrossCursor);
    }
}

TEST(PrintBlock, MoveStaysInsideThePrintableAreaSlidingAlongItsBorder)
{
    // Inside means 20 < x < 380 and 20 < y < 280.
    struct Row
    {
        const char *what;
        // A move that fails is tried per axis for an unturned block. With (-80, 5) the left edge
        // would land on 20, which is not inside, so x stays and y still goes from 100 to 105. A
        // turned block takes the displacement whole or not at all: (-10, -55) is refused because
        // of y alone, although x would fit.
        TCorners block;
        double angle;
        bool cross;
        int dx, dy;
        TCorners want;
    } rows[] = {
        {"inside", {100, 100, 200, 150}, 0, false, 10, 5, {110, 105, 210, 155}},
        {"left edge reaches the margin", {100, 100, 200, 150}, 0, false, -80, 5, {100, 105, 200, 155}},
        {"left edge one unit inside", {100, 100, 200, 150}, 0, false, -79, 5, {21, 105, 121, 155}},
        {"right edge reaches the margin", {100, 100, 200, 150}, 0, false, 180, 0, {100, 100, 200, 150}},
        {"right edge one unit inside", {100, 100, 200, 150}, 0, false, 179, 0, {279, 100, 379, 150}},
        {"bottom edge slides", {100, 100, 200, 150}, 0, false, 3, 130, {103, 100, 203, 150}},
        {"top edge slides", {100, 100, 200, 150}, 0, false, -3, -85, {97, 100, 197, 150}},
        {"out on both axes", {100, 100, 200, 150}, 0, false, -90, -90, {100, 100, 200, 150}},
        // Turned by 90: its corners span 125..175 x 75..175; all or nothing.
        {"turned inside", {100, 100, 200, 150}, 90, false, 0, -54, {100, 46, 200, 96}},
        {"turned corner on the margin", {100, 100, 200, 150}, 90, false, 0, -55, {100, 100, 200, 150}},
        {"turned never slides", {100, 100, 200, 150}, 90, false, -10, -55, {100, 100, 200, 150}},
        {"crossing allowed", {100, 100, 200, 150}, 0, true, -200, -200, {-100, -100, 0, -50}},
        {"turned crossing allowed", {100, 100, 200, 150}, 90, true, 0, -90, {100, 10, 200, 60}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TPage page;
        page.S.CrossBorder = r.cross;
        TPrintBlock *b = page.Add(r.block, r.angle);
        const int before = page.D.PropsUpdates;
        // The displacement is the first point minus the second. With the origin as the second
        // point, the row's dx and dy are the displacement itself.
        b->Move({r.dx, r.dy}, {0, 0});
        EXPECT_TRUE(SameCorners(CornersOf(*b), r.want));
        // The properties are refreshed once per call, even when the move was refused on both axes
        // or had to slide along one of them.
        EXPECT_EQ(page.D.PropsUpdates, before + 1);
    }
}

TEST(PrintBlock, ArrowKeysStepHalfAMillimetreOrTwoWithShiftAlone)
{
    // The step is rounded to whole units. At 96 ppi half a millimetre is 1.89, so 2, and two
    // millimetres are 7.56, so 8; at 120 ppi they are 2.36 and 9.45, so 2 and 9. Shift gives the
    // long step only when neither Ctrl nor Alt is held with it.
    struct Row
    {
        double ppi;
        unsigned shift;
        int step;
    } rows[] = {
        {96, 0, 2},  {96, MK_SHIFT, 8},  {96, MK_CONTROL, 2},  {96, MK_SHIFT | MK_CONTROL, 2},  {96, unsigned(MK_SHIFT) | unsigned(KS_ALT), 2},
        {120, 0, 2}, {120, MK_SHIFT, 9}, {120, MK_CONTROL, 2}, {120, MK_SHIFT | MK_CONTROL, 2},
    };
    const struct
    {
        unsigned key;
        int sx, sy;
    } keys[] = {{VK_LEFT, -1, 0}, {VK_UP, 0, -1}, {VK_RIGHT, 1, 0}, {VK_DOWN, 0, 1}};
    for (const Row &r : rows)
        for (const auto &k : keys) {
            SCOPED_TRACE(std::to_string(r.ppi) + " ppi, shift " + std::to_string(r.shift) + ", key "
                         + std::to_string(k.key));
            // The expected steps depend on the resolution, so it is pinned before the page and the
            // block are made.
            TPinnedPpi pin(r.ppi);
            TPage page;
            TPrintBlock *b = page.Add({100, 100, 200, 150});
            TMessage m = KeyMessage(CN_KEYDOWN, k.key, r.shift);
            b->EventsHandler(m);
            EXPECT_TRUE(SameCorners(CornersOf(*b), {100.0 + k.sx * r.step, 100.0 + k.sy * r.step,
                                                     200.0 + k.sx * r.step, 150.0 + k.sy * r.step}));
        }
    // A key that is not an arrow must leave the block where it is.
    TPage page;
    TPrintBlock *b = page.Add({100, 100, 200, 150});
    TMessage other = KeyMessage(CN_KEYDOWN, 'C', 0);
    b->EventsHandler(other);
    EXPECT_TRUE(SameCorners(CornersOf(*b), {100, 100, 200, 150}));
}

// Without border crossing a resize has two conditions: the new sides must be longer than ten
// units, and the old rectangle shifted by the grip's displacement must stay inside the area. For
// the bottom right grip at 370 the shift is 170 and the rectangle 270..370 fits; at 380 it would
// end on the margin, and the resize is refused. A refusal leaves both axes alone, there is no
// sliding as in a move.
TEST(PrintBlock, EditResizesByTheGrabbedCornerKeepingTenUnitsAndTheBorder)
{
    struct Row
    {
        const char *what;
        TVertex grip;
        bool cross;
        int x, y;
        TCorners want;
    } rows[] = {
        {"top left out", pTopLeft, false, 90, 95, {90, 95, 200, 150}},
        {"top left to eleven units", pTopLeft, false, 189, 139, {189, 139, 200, 150}},
        {"top left to ten units", pTopLeft, false, 190, 100, {100, 100, 200, 150}},
        {"top left past the other side", pTopLeft, false, 195, 100, {100, 100, 200, 150}},
        {"top left near the margin", pTopLeft, false, 21, 100, {21, 100, 200, 150}},
        {"top left on the margin", pTopLeft, false, 20, 100, {100, 100, 200, 150}},
        {"top right", pTopRight, false, 250, 90, {100, 90, 250, 150}},
        {"bottom right shrinks", pBottomRight, false, 160, 140, {100, 100, 160, 140}},
        // The whole rectangle moved by (-90, 0) would leave the area, short of the minimum.
        {"bottom right to eleven units, too far left", pBottomRight, false, 111, 161, {100, 100, 200, 150}},
        // The whole rectangle moved by the displacement must stay inside.
        {"bottom right far", pBottomRight, false, 370, 150, {100, 100, 370, 150}},
        {"bottom right on the margin", pBottomRight, false, 380, 150, {100, 100, 200, 150}},
        {"bottom left", pBottomLeft, false, 50, 170, {50, 100, 200, 170}},
        {"turning grip", pRotate, false, 50, 170, {100, 100, 200, 150}},
        {"no grip", pNone, false, 50, 170, {100, 100, 200, 150}},
        {"crossing: inside out", pTopLeft, true, 250, 180, {250, 180, 200, 150}},
        {"crossing: beyond the page", pBottomRight, true, 500, 400, {100, 100, 500, 400}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TPage page;
        page.S.CrossBorder = r.cross;
        TPrintBlock *b = page.Add({100, 100, 200, 150});
        // The grip is set by hand in place of a GetClickRect call, so the row's point can lie
        // anywhere and need not be near the grip it moves.
        b->hitVertex = r.grip;
        b->Edit({r.x, r.y});
        EXPECT_TRUE(SameCorners(CornersOf(*b), r.want));
        // The stored sizes must follow the corners, also after a refusal. They are signed: the row
        // that turns the block inside out, from (250, 180) to (200, 150), expects -50 and -30. The
        // rows without a corner grip check the corners only.
        if (r.grip != pNone && r.grip != pRotate) {
            EXPECT_DOUBLE_EQ(b->sizeX, r.want.x2 - r.want.x1);
            EXPECT_DOUBLE_EQ(b->sizeY, r.want.y2 - r.want.y1);
        }
    }
}

TEST(PrintBlock, EditOfATurnedBlockMeasuresThePointerInTheBlocksOwnFrame)
{
    // Turned by 90 about (150, 125): the page point (185, 65) is (210, 160) in the block's frame.
    struct Row
    {
        // The pointer is turned back about the centre before it is used: (185, 65) is (35, -60)
        // from (150, 125), which becomes (60, 35) and so (210, 160). The wanted corners are the
        // stored, unturned ones. Since the resize moves the centre to (155, 130), the opposite
        // corner keeps its stored value but not its place on the page.
        TVertex grip;
        int x, y;
        TCorners want;
    } rows[] = {
        {pBottomRight, 185, 65, {100, 100, 210, 160}},
        {pTopLeft, 120, 180, {95, 95, 200, 150}},
        // The turned corners moved by (0, -60) leave the printable area.
        {pTopLeft, 65, 175, {100, 100, 200, 150}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.x);
        TPage page;
        TPrintBlock *b = page.Add({100, 100, 200, 150}, 90);
        b->hitVertex = r.grip;
        b->Edit({r.x, r.y});
        EXPECT_TRUE(SameCorners(CornersOf(*b), r.want));
    }
}

// Moving right or down lowers the angle, left or up raises it. The vertical movement counts only
// when there is no horizontal one: (-1, 30) gives 0.5 degrees from the single unit to the left,
// and the 30 units down are ignored.
TEST(PrintBlock, RotateTurnsHalfADegreePerUnitHorizontalMovementFirst)
{
    struct Row
    {
        int dx, dy;
        double angle;
    } rows[] = {{10, 0, -5}, {0, 10, -5}, {10, 4, -5}, {-6, 0, 3}, {0, -10, 5}, {-1, 30, 0.5}, {0, 0, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.dx) + ", " + std::to_string(r.dy));
        TPage page;
        TPrintBlock *b = page.Add({150, 120, 250, 170});
        b->Rotate({200 + r.dx, 100 + r.dy}, {200, 100});
        EXPECT_DOUBLE_EQ(b->Angle(), r.angle);
    }
}

TEST(PrintBlock, RotateIsRefusedAtTheBorderAndTurnsBack)
{
    // The top margin at 97 leaves no room for the square's corners to swing up.
    TPage page(400, 400, 20, 97, 20, 20);
    // The centre is (150, 150) with half sides of 50. At 5 degrees the half height grows to 50 x
    // (0.9962 + 0.0872) = 54.17, so the top comes to about 95.8, above the margin at 97. Unturned,
    // the top is at 100 and fits.
    TPrintBlock *b = page.Add({100, 100, 200, 200});
    b->Rotate({10, 0}, {0, 0});
    EXPECT_EQ(b->Angle(), 0);
    // SetAngle does not check the border, so it can put the block at the very angle that Rotate
    // has just refused. That gives a block which is already outside, the starting point for the
    // next two calls.
    b->SetAngle(-5);
    EXPECT_FALSE(b->TurnedBlockInsideList(-5));
    b->Rotate({10, 0}, {0, 0}); // further out: refused
    EXPECT_EQ(b->Angle(), -5);
    // The displacement is now -10, which adds 5 degrees and ends at 0, where the block fits. A
    // block that is outside must not be stuck there.
    b->Rotate({0, 0}, {10, 0}); // back
    EXPECT_EQ(b->Angle(), 0);
    // With crossing allowed the step refused at the start goes through.
    page.S.CrossBorder = true;
    b->Rotate({10, 0}, {0, 0});
    EXPECT_EQ(b->Angle(), -5);
}

// The two ends are treated differently: -360 becomes 0, while 360 stays 360. At most one full turn
// comes off per call, so -720 ends at -360 and not at 0. The angle is normalised even when the
// pointer has not moved, as the rows with d = 0 show, and the step is applied afterwards: 370
// becomes 10, then two units to the right make it 9.
TEST(PrintBlock, RotateNormalisesTheAngleBeforeTheStep)
{
    struct Row
    {
        double start;
        int d;
        double want;
    } rows[] = {
        {370, 0, 10}, {-370, 0, -10}, {-360, 0, 0},   {360, 0, 360}, {720, 0, 360},
        {-720, 0, -360}, {359, 0, 359}, {-10, 0, -10}, {0, 2, -1},   {370, 2, 9},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.start);
        TPage page;
        // Crossing is allowed so that the border check cannot refuse an angle and only the
        // arithmetic decides.
        page.S.CrossBorder = true;
        TPrintBlock *b = page.Add({150, 120, 250, 170}, r.start);
        b->Rotate({r.d, 0}, {0, 0});
        EXPECT_DOUBLE_EQ(b->Angle(), r.want);
    }
}

TEST(PrintBlock, TurnedBlockInsideListTruncatesTheMarginsAndCeilsThePage)
{
    // Margins 20.6 on every side, page 400.3 x 300.2: x >= 20, x + 20.6 <= 401, y >= 20,
    // y + 20.6 <= 301.
    struct Row
    {
        // The limits are inclusive here, unlike those of Move. A right edge at 380 gives 400.6,
        // within 401, while 381 gives 401.6 and fails. The last row passes because the left edge
        // of 19.6 is rounded to 20 before it is compared.
        TCorners block;
        bool inside;
    } rows[] = {
        {{20, 50, 100, 80}, true},    {{19, 50, 100, 80}, false},   {{50, 20, 100, 80}, true},
        {{50, 19, 100, 80}, false},   {{50, 50, 380, 80}, true},    {{50, 50, 381, 80}, false},
        {{50, 50, 100, 280}, true},   {{50, 50, 100, 281}, false},  {{19.6, 50, 100, 80}, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.block));
        TPage page(400.3, 300.2, 20.6, 20.6, 20.6, 20.6);
        TPrintBlock *b = page.Add(r.block);
        EXPECT_EQ(b->TurnedBlockInsideList(0), r.inside);
    }
    TPage page(400.3, 300.2, 20.6, 20.6, 20.6, 20.6);
    TPrintBlock *b = page.Add({100, 100, 200, 150});
    // The question is asked for 90 degrees although the block was added unturned. Its corners
    // would span 125..175 x 75..175, well inside.
    EXPECT_TRUE(b->TurnedBlockInsideList(90));
    // The corners are written directly, past the rules of Move and Edit, so that positions those
    // would refuse can be tested too.
    b->point1 = {30, 100};
    b->point2 = {130, 150}; // turned by 90 its corners span 55..105 x 75..175
    EXPECT_TRUE(b->TurnedBlockInsideList(90));
    b->point1 = {-10, 20};
    b->point2 = {90, 70}; // centre (40, 45): turned by 90, x from 15
    EXPECT_FALSE(b->TurnedBlockInsideList(90));
}

TEST(PrintBlock, GridMoveTakesTheIndicesFromThePageEdgeAndFallsBackToOneAxis)
{
    // Grid 10, margins 20: the corner goes to nx x 10 + 20 with nx = round((clone + d) / 10).
    struct Row
    {
        // The first row in numbers: the pointer went 13 right and 4 down, so x is 113 / 10 = 11.3,
        // index 11, which gives 130, and y is 104 / 10, index 10, which gives 120. Because the
        // margin is added after rounding, an axis without pointer movement still goes from 100 to
        // 120. Landing exactly on the margin at 20 is accepted here, while a free Move refuses it.
        const char *what;
        int x, y;
        TCorners want;
    } rows[] = {
        {"both axes", 123, 114, {130, 120, 180, 150}},
        {"10.5 rounds to 10", 115, 110, {120, 120, 170, 150}},
        {"11.5 rounds to 12", 125, 110, {140, 120, 190, 150}},
        {"onto the left margin", 10, 110, {20, 120, 70, 150}},
        {"too far right: only y", 400, 110, {100, 120, 150, 150}},
        {"too far down: only x", 123, 400, {130, 100, 180, 130}},
        {"out on both axes", 0, 0, {100, 100, 150, 130}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TPage page;
        // AlignOnGrid chooses between moving and resizing by the designer's mode, so the mode has
        // to be set before the call.
        page.D.fMode = psmMoveBlock;
        TPrintBlock *b = page.Add({100, 100, 150, 130});
        // The press records the corners from which the snapped move is measured. It must come
        // before AlignOnGrid, and its point must be the same as the press point passed there.
        TMessage down = Mouse(WM_LBUTTONDOWN, 110, 110);
        b->EventsHandler(down);
        b->AlignOnGrid({r.x, r.y}, 110, 110);
        EXPECT_TRUE(SameCorners(CornersOf(*b), r.want));
    }
}

TEST(PrintBlock, GridResizeSnapsTheGrabbedCornerMeasuredFromTheMargins)
{
    // Here the margin is taken off before rounding and added back afterwards: 173 gives 15.3
    // steps, index 15, so 170, and 144 gives 12.4, index 12, so 140. The row that is too close
    // snaps x to 100, leaving no width, and the whole resize is dropped, although y alone would
    // have been fine.
    struct Row
    {
        const char *what;
        TVertex grip;
        int x, y;
        TCorners want;
    } rows[] = {
        {"bottom right", pBottomRight, 173, 144, {100, 100, 170, 140}},
        {"bottom right too close", pBottomRight, 105, 144, {100, 100, 150, 130}},
        {"top left", pTopLeft, 63, 77, {60, 80, 150, 130}},
        {"top left beyond the margin", pTopLeft, 15, 77, {100, 100, 150, 130}},
        {"top right", pTopRight, 176, 64, {100, 60, 180, 130}},
        // 2.5 and 13.5 steps from the margins round to 2 and 14.
        {"bottom left, halves to even", pBottomLeft, 45, 155, {40, 100, 150, 160}},
        {"turning grip", pRotate, 45, 155, {100, 100, 150, 130}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TPage page;
        page.D.fMode = psmEditBlock;
        TPrintBlock *b = page.Add({100, 100, 150, 130});
        b->hitVertex = r.grip;
        // No press is sent first: a snapped resize depends on the pointer and the grip, not on
        // where the drag began, so the last two arguments are plain zeros.
        b->AlignOnGrid({r.x, r.y}, 0, 0);
        EXPECT_TRUE(SameCorners(CornersOf(*b), r.want));
        EXPECT_DOUBLE_EQ(b->sizeX, r.want.x2 - r.want.x1);
        EXPECT_DOUBLE_EQ(b->sizeY, r.want.y2 - r.want.y1);
    }
}

// The block copies the step when it is made. Changing the template's step to 25 afterwards must
// not matter: with 25 the first row would put x at 5 x 25 + 20 = 145 instead of 130.
TEST(PrintBlock, GridSnappingUsesTheStepTheBlockWasMadeWithAndNoneWithoutAStep)
{
    struct Row
    {
        const char *what;
        double stepAtCreation;
        PSSchemMode mode;
        TVertex grip;
        TCorners want;
    } rows[] = {
        {"kept step", 10, psmMoveBlock, pNone, {130, 120, 180, 150}},
        // Without a positive step the block follows the pointer as without the grid.
        {"step 0, move", 0, psmMoveBlock, pNone, {113, 104, 163, 134}},
        {"negative step, move", -5, psmMoveBlock, pNone, {113, 104, 163, 134}},
        {"step 0, resize", 0, psmEditBlock, pBottomRight, {100, 100, 123, 114}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TPage page;
        page.S.SetGridStep(r.stepAtCreation);
        TPrintBlock *b = page.Add({100, 100, 150, 130});
        page.S.SetGridStep(25);
        EXPECT_EQ(b->GRID_STEP, r.stepAtCreation);
        page.D.fMode = r.mode;
        TMessage down = Mouse(WM_LBUTTONDOWN, 110, 110);
        b->EventsHandler(down);
        b->hitVertex = r.grip;
        b->AlignOnGrid({123, 114}, 110, 110);
        EXPECT_TRUE(SameCorners(CornersOf(*b), r.want));
        // Dividing by a step of 0 would give infinite or undefined corners, which would then
        // spread to later moves and to the stored template.
        EXPECT_TRUE(std::isfinite(b->point1.X) && std::isfinite(b->point2.Y));
    }
}

// A snapped move is measured from the press each time, not from the last snapped place. The first
// step takes x to 120, the second to 130; counted on from 120 it would reach 150. The snapped
// resize ends with a height of exactly ten units, which a free resize refuses.
TEST(PrintBlock, MouseDragsThroughTheDesignersModes)
{
    struct Row
    {
        const char *what;
        PSSchemMode mode;
        bool grid;
        unsigned keys;
        TCorners want;
        // Turning adds up over the steps: 5 units give -2.5 degrees and 8 more give -4, together
        // -6.5.
        double angle;
    } rows[] = {
        {"move", psmMoveBlock, false, MK_LBUTTON, {113, 104, 163, 134}, 0},
        {"move with Ctrl pans a schematic", psmMoveBlock, false, MK_LBUTTON | MK_CONTROL, {100, 100, 150, 130}, 0},
        {"move on the grid", psmMoveBlock, true, MK_LBUTTON, {130, 120, 180, 150}, 0},
        {"resize", psmEditBlock, false, MK_LBUTTON, {100, 100, 123, 114}, 0},
        {"resize on the grid", psmEditBlock, true, MK_LBUTTON, {100, 100, 120, 110}, 0},
        {"turn", psmRotate, false, MK_LBUTTON, {100, 100, 150, 130}, -6.5},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TPage page;
        page.S.AlignGrid = r.grid;
        TPrintBlock *b = page.Add({100, 100, 150, 130});
        // The press at (110, 110) is ten pixels from the nearest corner, so it hits no grip. The
        // resizing rows need one and get it here.
        b->hitVertex = pBottomRight;
        page.D.fMode = r.mode;
        TMessage down = Mouse(WM_LBUTTONDOWN, 110, 110);
        b->EventsHandler(down);
        // Two steps: without the grid each step is relative to the last one.
        TMessage m1 = Mouse(WM_MOUSEMOVE, 115, 112, r.keys);
        b->EventsHandler(m1);
        TMessage m2 = Mouse(WM_MOUSEMOVE, 123, 114, r.keys);
        b->EventsHandler(m2);
        EXPECT_TRUE(SameCorners(CornersOf(*b), r.want));
        EXPECT_DOUBLE_EQ(b->Angle(), r.angle);
        // Releasing the button ends the drag in each mode, also in the row where the block itself
        // did not move.
        TMessage up = Mouse(WM_LBUTTONUP, 123, 114);
        b->EventsHandler(up);
        EXPECT_EQ(page.D.fMode, psmNil);
    }
}

// The printable area is 20..360 x 30..250 with its centre at (190, 140), so a block 50 wide is
// centred at 165..215. Aligning first sets the angle to 0 and puts edges exactly on the margins,
// where a free move would not let them go.
TEST(PrintBlock, AlignPlacesTheUnturnedBlockInThePrintableArea)
{
    // Margins 20, 30, 40, 50 (left, top, right, bottom) on a 400 x 300 page.
    struct Row
    {
        TVLAlignPosition pos;
        TCorners want;
    } rows[] = {
        {vlalLeft, {20, 100, 70, 130}},      {vlalHCenter, {165, 100, 215, 130}}, {vlalRight, {310, 100, 360, 130}},
        {vlalCenter, {165, 125, 215, 155}},  {vlalTop, {100, 30, 150, 60}},       {vlalBottom, {100, 220, 150, 250}},
        {vlalVCenter, {100, 125, 150, 155}}, {vlalAllScreen, {20, 30, 360, 250}}, {vlalAllWidth, {20, 100, 360, 130}},
        {vlalAllHeight, {100, 30, 150, 250}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(int(r.pos));
        TPage page(400, 300, 20, 30, 40, 50);
        TPrintBlock *b = page.Add({100, 100, 150, 130}, 30);
        b->Align(r.pos);
        EXPECT_EQ(b->Angle(), 0);
        EXPECT_TRUE(SameCorners(CornersOf(*b), r.want));
    }
    TPage page(400, 300, 20, 30, 40, 50);
    TPrintBlock *b = page.Add({100, 100, 150, 130}, 30);
    // Zero goes to the top left corner of the printable area but, unlike Align, keeps the angle.
    // The corners it places are the unturned ones.
    b->Zero();
    EXPECT_TRUE(SameCorners(CornersOf(*b), {20, 30, 70, 60}));
    EXPECT_EQ(b->Angle(), 30);
}

// Positions are those of the turned box, counted from the margins: 125 - 20 = 105 and 75 - 20 =
// 55. A setter shifts the whole block by the difference, so SetLeft(110) moves the stored corner
// by 5, from 100 to 105, and does not write 110 into it.
TEST(PrintBlock, LeftAndTopMeasureAndMoveTheTurnedBlocksBoundingBox)
{
    TPinnedPpi pin(96);
    TPage page;
    TPrintBlock *b = page.Add({100, 100, 200, 150}, 90); // box from (125, 75)
    EXPECT_EQ(b->Left(), 105);
    EXPECT_EQ(b->Top(), 55);
    // 33.07 mm - 5.29 mm
    EXPECT_EQ(b->LeftMM(), 28);
    b->SetLeft(110);
    EXPECT_EQ(b->Left(), 110);
    EXPECT_EQ(b->point1.X, 105);
    b->SetLeftMM(30); // 113.39 units: the box moves by round(3.39)
    EXPECT_EQ(b->point1.X, 108);
    b->SetTop(40);
    EXPECT_EQ(b->Top(), 40);
    EXPECT_EQ(b->point1.Y, 85);
    const int updates = page.D.PropsUpdates;
    // Setting the current value again must not refresh the properties.
    b->SetTop(40);
    EXPECT_EQ(page.D.PropsUpdates, updates);
    // The box top would come to -80, outside the area. A turned block does not slide, so nothing
    // changes.
    b->SetTop(-100); // the move rules refuse
    EXPECT_EQ(b->Top(), 40);
}

TEST(PrintBlock, SizeAndFrameSettersStoreChangesOnlyAndRepaint)
{
    TPinnedPpi pin(96);
    TPage page;
    TPrintBlock *b = page.Add({100, 100, 200, 150});
    struct Row
    {
        const char *what;
        std::function<void()> set;
        bool repaints;
    } rows[] = {
        {"width in mm, same", [b] { b->SetWidthMM(b->WidthMM()); }, false},
        {"width in mm", [b] { b->SetWidthMM(30); }, true},
        {"height in mm", [b] { b->SetHeightMM(20); }, true},
        {"fill, same", [b] { b->SetIsFill(true); }, false},
        {"fill colour", [b] { b->SetFillColor(0xFF); }, true},
        {"frame side", [b] { b->SetIsFrameTop(true); }, true},
        {"frame width, same", [b] { b->SetFrameWidthMM(0.5); }, false},
        {"angle", [b] { b->SetAngle(10); }, true},
    };
    // The rows run in order on one block and rely on what earlier rows left. Those marked as the
    // same expect a new block's values, filled and with a frame width of 0.5 mm, so a changed
    // default shows up here as an unexpected repaint.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const int before = page.D.Repaints;
        r.set();
        EXPECT_EQ(page.D.Repaints > before, r.repaints);
    }
    // Sizes set in millimetres are kept unrounded in units, 113.39 for 30 mm at 96 ppi, so reading
    // the width back gives 30 again.
    EXPECT_DOUBLE_EQ(b->Width(), MMToPix(30));
    EXPECT_DOUBLE_EQ(b->Height(), MMToPix(20));
    EXPECT_EQ(b->WidthMM(), 30);
}

TEST(PrintBlock, StoredMembersKeepMillimetresAcrossResolutions)
{
    QJsonObject stored;
    {
        TPinnedPpi pin(96);
        TPage page;
        TPrintBlock *b = page.Add({MMToPix(5), MMToPix(5), MMToPix(55), MMToPix(25)}, 12.5, tpTextBlock);
        b->SetFillColor(0x00FF00);
        b->SetIsFrameLeft(true);
        b->SetFrameWidthMM(1.25);
        // The corners are 18.9 units and the like in memory, but the stored members must be whole
        // millimetres again, without a remainder from the conversion.
        stored = b->AsJSON();
        EXPECT_EQ(stored.value(QLatin1String("Left")).toDouble(), 5);
        EXPECT_EQ(stored.value(QLatin1String("Top")).toDouble(), 5);
        EXPECT_EQ(stored.value(QLatin1String("Right")).toDouble(), 55);
        EXPECT_EQ(stored.value(QLatin1String("Bottom")).toDouble(), 25);
        EXPECT_EQ(stored.value(QLatin1String("Type")).toString(), QStringLiteral("tpTextBlock"));
        // A blank caption is stored as the kind's caption.
        EXPECT_EQ(stored.value(QLatin1String("Caption")).toString(), QStringLiteral("Текст"));
        EXPECT_EQ(stored.value(QLatin1String("Angle")).toDouble(), 12.5);
        EXPECT_TRUE(stored.value(QLatin1String("IsFill")).toBool());
        EXPECT_EQ(stored.value(QLatin1String("FillColor")).toInt(), 0x00FF00);
        EXPECT_TRUE(stored.value(QLatin1String("Frame")).isObject());
    }
    // Going through the text form checks what a saved template really holds, not just the object
    // in memory.
    const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(stored).toJson()).object();
    for (double ppi : {96.0, 120.0}) {
        SCOPED_TRACE(ppi);
        TPinnedPpi pin(ppi);
        TPage page;
        // The block starts empty and without a kind, so everything checked below has to come from
        // the stored members, the kind included.
        TPrintBlock *b = page.Add({});
        b->FromJSON(reread);
        EXPECT_DOUBLE_EQ(b->point1.X, ppi * 5 / 25.4);
        EXPECT_DOUBLE_EQ(b->point2.Y, ppi * 25 / 25.4);
        EXPECT_EQ(b->typeBlock, tpTextBlock);
        EXPECT_EQ(b->Caption(), QStringLiteral("Текст"));
        EXPECT_EQ(b->Angle(), 12.5);
        EXPECT_EQ(b->FillColor(), 0x00FF00);
        EXPECT_TRUE(b->IsFrameLeft());
        EXPECT_FALSE(b->IsFrameRight());
        EXPECT_DOUBLE_EQ(b->FrameWidthMM(), 1.25);
        // Writing the block again must give the same object even at 120 ppi, where 5 mm are 23.62
        // units instead of 18.90. Otherwise a template would drift each time it is opened and
        // saved on another screen.
        EXPECT_EQ(b->AsJSON(), reread);
    }
}

TEST(PrintBlock, StoredNumbersThatAreNotFiniteReadAsZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // JSON text has no infinity or NaN, so the object is built in memory, where a QJsonValue can
    // hold them.
    QJsonObject frame{{"width", inf}, {"left", true}};
    QJsonObject o{{"Caption", "x"}, {"Left", nan}, {"Top", -inf}, {"Right", 10}, {"Bottom", inf}, {"Angle", nan},
                  {"Type", "tpNothing"}, {"FillColor", inf}, {"Frame", frame}};
    TPage page;
    // The block starts with corners and an angle other than zero, so the zeros expected below must
    // come from reading and cannot be left over.
    TPrintBlock *b = page.Add({1, 2, 3, 4}, 7);
    b->FromJSON(o);
    for (double v : {b->point1.X, b->point1.Y, b->point2.Y, b->Angle(), b->FrameWidth()})
        EXPECT_EQ(v, 0);
    // An unknown kind name reads as tpNone, which has an empty caption, and does not stop the
    // other members from being read.
    EXPECT_EQ(b->typeBlock, tpNone);
    EXPECT_EQ(b->GetTypeCaption(), QString());
    const QByteArray text = QJsonDocument(b->AsJSON()).toJson();
    EXPECT_FALSE(QJsonDocument::fromJson(text).isNull());
}

TEST(PrintBlock, KindsByStoredNameAndTheirCaptions)
{
    // Names are matched exactly: other letter case or a trailing space gives tpNone, the same as
    // an empty name.
    struct Row
    {
        const char *name;
        TTypeBlock type;
        const char *caption;
    } rows[] = {
        {"tpSchemBlock", tpSchemBlock, "Схема"},   {"tpTextBlock", tpTextBlock, "Текст"},
        {"tpPictureBlock", tpPictureBlock, "Изображение"}, {"tpGeometryBlock", tpGeometryBlock, "Фигура"},
        {"tpGroupBlock", tpGroupBlock, "Группа"},  {"tpLine", tpLine, "Линия"},
        {"tpNone", tpNone, ""},                     {"TPLINE", tpNone, ""},
        {"", tpNone, ""},                           {"tpLine ", tpNone, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(TypeByName(QString::fromUtf8(r.name)), r.type);
        // Both lookups must agree on each name, since either may be used to read a kind.
        EXPECT_EQ(TPrintShablon::GetTypeCap(QString::fromUtf8(r.name)), r.type);
        EXPECT_EQ(TypeBlockCaption(r.type), QString::fromUtf8(r.caption));
    }
    TPrintShablon s;
    // There is no block for tpNone, so whoever creates blocks from stored names has to expect a
    // null pointer.
    EXPECT_EQ(NewPrintBlock(tpNone, &s), nullptr);
    std::unique_ptr<TPrintBlock> g = NewPrintBlock(tpGroupBlock, &s);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->typeBlock, tpGroupBlock);
    EXPECT_EQ(g->Caption(), QStringLiteral("Группа"));
}

TEST(PrintBlock, ANewBlockIsWhiteWithoutFrameAndTakesTheTemplatesGridStep)
{
    // The step is fixed when the block is made and is compared with 5 mm converted here, so one
    // resolution must hold for both.
    TPinnedPpi pin(96);
    TPrintShablon s;
    TPrintBlock b(&s);
    EXPECT_TRUE(b.IsFill());
    EXPECT_EQ(b.FillColor(), 0xFFFFFF);
    EXPECT_FALSE(b.Frame().HasEdges());
    EXPECT_EQ(b.Angle(), 0);
    EXPECT_DOUBLE_EQ(b.GRID_STEP, MMToPix(5));
    EXPECT_EQ(b.point2, TRealPoint());
}

TEST(PrintBlock, PropertyListNamesTheEntriesInOrder)
{
    TPinnedPpi pin(96);
    TPage page;
    TPrintBlock *b = page.Add({MMToPix(10), MMToPix(10), MMToPix(50), MMToPix(30)}, 0, tpTextBlock);
    TElemProperties props = b->GetProperties();
    QStringList names;
    // Members of a group are listed right after it with two spaces in front, so one list checks
    // the order and the nesting.
    for (const auto &p : props) {
        names << p->Name;
        if (auto *g = dynamic_cast<TGroupProperty *>(p.get()))
            for (const auto &m : g->Members())
                names << QStringLiteral("  ") + m->Name;
    }
    EXPECT_EQ(names, QStringList({"Название", "Тип", "Заливка", "Цвет заливки", "Рамка", "  Тип линиий", "  Цвет рамки",
                                  "  Толщина рамки, мм", "  Граница слева", "  Граница справа", "  Граница сверху",
                                  "  Граница снизу", "Угол поворота, º", "Слева, мм", "Сверху, мм", "Ширина, мм",
                                  "Высота, мм"}));
    // The index counts top level entries only. The seven frame members sit inside the entry at 4,
    // so the width is at 8.
    auto *width = dynamic_cast<TIntegerProperty *>(props[8].get());
    ASSERT_NE(width, nullptr);
    // Update brings the block's value into the property, 50 - 10 = 40 mm. SetValueField changes
    // only the property's side, and SetElemValue then carries the 45 over to the block.
    width->Update();
    EXPECT_EQ(width->Value(), 40);
    width->SetValueField(45);
    width->SetElemValue();
    EXPECT_EQ(b->WidthMM(), 45);
    auto *type = dynamic_cast<TStringProperty *>(props[1].get());
    type->Update();
    EXPECT_EQ(type->Value(), QStringLiteral("Текст"));
    EXPECT_FALSE(type->isEditable);
}

} // namespace
