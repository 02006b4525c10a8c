// The block and line creators: drags into new blocks, grid and block snapping, the square flag,
// horizontal and vertical lines, and what a release leaves behind.
#include "PrintTemplateTestKit.h"
#include "print/template/VLPrintTemplateBlockCreator.h"
#include "print/template/VLPrintTemplateLineCreator.h"

namespace {

// A page with a block creator and a line creator in creation mode, 96 pixels per inch.
class PrintCreators : public ::testing::Test
{
protected:
    // Both creators keep working on this page's designer and block list, so page is declared
    // before them: members are built in declaration order and destroyed in reverse.
    PrintCreators() : blocks(&page.D, &page.S), lines(&page.D, &page.S)
    {
        // Square is static and shared by the creators and by successive tests, so it is reset both
        // here and in the destructor.
        TPrintBlockCreator::Square = false;
        blocks.typeBlock = tpGeometryBlock;
        lines.typeBlock = tpLine;
        page.D.fMode = psmCreateBlock;
    }
    ~PrintCreators() override { TPrintBlockCreator::Square = false; }

    // Press, moves and release through the creator's handler, client points at the page view.
    TPrintBlock *Drag(TPrintBlockCreator &C, TPoint From, std::initializer_list<TPoint> Moves, unsigned Keys = MK_LBUTTON)
    {
        // The count taken before the press tells whether the drag created something; a new block
        // is expected at the end of the list.
        const int before = page.S.count();
        // Set for each drag because a successful block creation leaves the mode at psmNil, and the
        // next press would otherwise find no tool.
        page.D.fMode = psmCreateBlock;
        TMessage down = Mouse(WM_LBUTTONDOWN, From.X, From.Y);
        C.EventsHandler(down);
        for (const TPoint &m : Moves) {
            TMessage move = Mouse(WM_MOUSEMOVE, m.X, m.Y, Keys);
            C.EventsHandler(move);
        }
        // The release is sent at (0, 0) on purpose: the result comes from the last move, so the
        // release position must not matter.
        TMessage up = Mouse(WM_LBUTTONUP, 0, 0, 0);
        C.EventsHandler(up);
        return page.S.count() > before ? page.S.GetBlock(page.S.count() - 1) : nullptr;
    }
    // Sends one move without a press and without touching the mode, so the caller decides through
    // Keys which buttons and modifiers appear held.
    void Hover(TPrintBlockCreator &C, TPoint P, unsigned Keys)
    {
        TMessage move = Mouse(WM_MOUSEMOVE, P.X, P.Y, Keys);
        C.EventsHandler(move);
    }

    TPinnedPpi pin{96};
    TPage page;
    TPrintBlockCreator blocks;
    TPrintLineCreator lines;
};

// Both sides must be longer than 10: a width of 10 is refused and 11 by 11 is made. The far corner
// must also lie inside the printable area, where x = 379 is accepted and x = 380 is not.
TEST_F(PrintCreators, DragsCountOnlyRightwardsAndDownwardsBeyondTenUnits)
{
    struct Row
    {
        TPoint from, to;
        bool made;
        TCorners want;
    } rows[] = {
        {{100, 100}, {105, 200}, false, {}},
        {{100, 100}, {110, 200}, false, {}},
        {{100, 100}, {200, 110}, false, {}},
        {{100, 100}, {111, 111}, true, {100, 100, 111, 111}},
        {{100, 100}, {80, 150}, false, {}},
        {{100, 100}, {150, 80}, false, {}},
        {{100, 100}, {60, 60}, false, {}},
        {{100, 100}, {379, 279}, true, {100, 100, 379, 279}},
        {{100, 100}, {380, 200}, false, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.want));
        // Blocks left from an earlier row would attract the corners of the next drag.
        page.S.Clear();
        TPrintBlock *b = Drag(blocks, r.from, {r.to});
        ASSERT_EQ(b != nullptr, r.made);
        if (b) {
            EXPECT_EQ(b->typeBlock, tpGeometryBlock);
            EXPECT_TRUE(SameCorners(CornersOf(*b), r.want));
            EXPECT_EQ(page.S.activeBlock(), b);
            EXPECT_EQ(page.D.fMode, psmNil);
        } else {
            EXPECT_EQ(page.D.fMode, psmCreateBlock) << "the tool stays for another drag";
        }
        // Whether or not a block was made, the release must leave the creator idle.
        EXPECT_FALSE(blocks.readyCreate || blocks.Started());
    }
}

TEST_F(PrintCreators, ThePageViewTurnsClientPointsIntoDocumentPoints)
{
    // With 200 percent zoom and offsets 40 and 60, a client point becomes (160 + 40) / 2 = 100 and
    // (140 + 60) / 2 = 100; the far corner likewise gives 200 and 200.
    page.D.SetZoom(200, 40, 60);
    TPrintBlock *b = Drag(blocks, {160, 140}, {{360, 340}});
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(SameCorners(CornersOf(*b), {100, 100, 200, 200}));
}

// Five millimetres are 18.9 pixels at 96 ppi. 100 is nearest to the 5th grid line, 94.49, which
// rounds to 94; 200 goes to the 11th, 208, and 160 to the 8th, 151.
TEST_F(PrintCreators, TheGridSnapsBothCornersToFiveMillimetres)
{
    page.S.AlignGrid = true;
    EXPECT_EQ(blocks.AlignOnGrid({100, 100}), (TPoint{94, 94}));
    TPrintBlock *b = Drag(blocks, {100, 100}, {{200, 160}});
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(SameCorners(CornersOf(*b), {94, 94, 208, 151}));
}

// Reach is 50 units inclusive, measured in a straight line. That is why (150, 50) stays put: it is
// 50 away from the corner on each axis but about 70.7 in total. A point beside an edge keeps its
// coordinate along that edge.
TEST_F(PrintCreators, CornersSnapToEdgesAndCornersOfBlocksWithinReach)
{
    page.Add({200, 100, 300, 200});
    struct Row
    {
        TPoint at;
        TRealPoint want;
    } rows[] = {
        {{170, 150}, {200, 150}}, // 30 left of the left edge
        {{149, 150}, {149, 150}}, // 51 away
        {{150, 150}, {200, 150}}, // 50 away
        {{250, 230}, {250, 200}}, // below the bottom edge
        {{180, 80}, {200, 100}},  // off the corner: the corner
        {{320, 215}, {300, 200}},
        {{150, 50}, {150, 50}},   // the corner 70 away
        {{250, 150}, {250, 100}}, // inside: the nearest edge, the top one of a tie
    };
    for (const Row &r : rows) {
        const TRealPoint got = blocks.AlignOnBlocks(r.at);
        EXPECT_TRUE(got.Equal(r.want)) << r.at.X << ", " << r.at.Y << " gave " << got.X << ", " << got.Y;
    }
    TPrintBlock *b = Drag(blocks, {170, 150}, {{250, 230}});
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(SameCorners(CornersOf(*b), {200, 150, 250, 200})) << "both corners snapped";
}

// A line acts as a block without height. A point beyond its end goes to the end, and one beside it
// drops straight onto it, keeping x = 150.
TEST_F(PrintCreators, ALineSnapsToTheEndOfAnotherLine)
{
    page.S.createBlock(tpLine, {100, 100}, {200, 100}, true);
    EXPECT_TRUE(blocks.AlignOnBlocks({210, 130}).Equal({200, 100}));
    EXPECT_TRUE(blocks.AlignOnBlocks({150, 120}).Equal({150, 100}));
}

// The flag is latched by a move with Shift alone and then applies although the drag itself carries
// no Shift. The longer side wins: 50 by 30 becomes 50 by 50, and 30 by 70 becomes 70 by 70.
TEST_F(PrintCreators, ShiftWithoutAButtonMakesTheNextDragSquareUntilACreation)
{
    Hover(blocks, {50, 50}, MK_SHIFT | MK_LBUTTON);
    EXPECT_FALSE(TPrintBlockCreator::Square) << "Shift during a drag";
    Hover(blocks, {50, 50}, MK_SHIFT | MK_CONTROL);
    EXPECT_FALSE(TPrintBlockCreator::Square);
    Hover(blocks, {50, 50}, MK_SHIFT);
    EXPECT_TRUE(TPrintBlockCreator::Square);
    TPrintBlock *b = Drag(blocks, {100, 100}, {{150, 130}});
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(SameCorners(CornersOf(*b), {100, 100, 150, 150}));
    EXPECT_FALSE(TPrintBlockCreator::Square);
    // The creation above used up the flag, so it has to be set again for the second square.
    Hover(blocks, {50, 50}, MK_SHIFT);
    b = Drag(blocks, {100, 100}, {{130, 170}});
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(SameCorners(CornersOf(*b), {100, 100, 170, 170}));
}

// The longer direction decides, and the other coordinate stays that of the press: (100, 100) to
// (200, 130) keeps y = 100. Ends are put in ascending order, so a drag to the left gives the same
// line as one to the right.
TEST_F(PrintCreators, LinesRunHorizontallyOrVerticallyFromTheirUpperOrLeftEnd)
{
    struct Row
    {
        TPoint from, to;
        TCorners want;
    } rows[] = {
        {{100, 100}, {200, 130}, {100, 100, 200, 100}},
        {{100, 100}, {130, 200}, {100, 100, 100, 200}},
        {{100, 100}, {150, 150}, {100, 100, 150, 100}}, // a tie is horizontal
        {{200, 100}, {100, 110}, {100, 100, 200, 100}},
        {{100, 200}, {110, 100}, {100, 100, 100, 200}},
        {{100, 100}, {103, 100}, {100, 100, 103, 100}}, // no minimum length
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.want));
        page.S.Clear();
        TPrintBlock *b = Drag(lines, r.from, {r.to});
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->typeBlock, tpLine);
        EXPECT_TRUE(SameCorners(CornersOf(*b), r.want));
        // Unlike a block, a finished line leaves the creation mode on, so several can be drawn in
        // a row.
        EXPECT_EQ(page.D.fMode, psmCreateBlock) << "the line tool's mode is the designer's";
    }
    page.S.Clear();
    // The first move prepares a valid vertical line and the second returns to the start. The later
    // move must withdraw the earlier result, or the release would still create it.
    EXPECT_EQ(Drag(lines, {100, 100}, {{101, 250}, {100, 100}}), nullptr) << "both ends at one point";
}

TEST_F(PrintCreators, APressOutsideThePrintableAreaEndsTheMode)
{
    for (TPrintBlockCreator *c : {&blocks, static_cast<TPrintBlockCreator *>(&lines)})
        for (TPoint p : {TPoint{10, 100}, TPoint{20, 100}, TPoint{100, 280}, TPoint{385, 100}}) {
            SCOPED_TRACE(::testing::Message() << p.X << ", " << p.Y);
            page.D.fMode = psmCreateBlock;
            TMessage down = Mouse(WM_LBUTTONDOWN, p.X, p.Y);
            c->EventsHandler(down);
            EXPECT_EQ(page.D.fMode, psmNil);
            // With the press refused, a following move and release at points inside the area must
            // not start or complete anything.
            TMessage move = Mouse(WM_MOUSEMOVE, 200, 200);
            c->EventsHandler(move);
            TMessage up = Mouse(WM_LBUTTONUP, 200, 200, 0);
            c->EventsHandler(up);
            EXPECT_EQ(page.S.count(), 0);
        }
}

TEST_F(PrintCreators, AReleaseBeforeAValidCornerLeavesNothingForTheNextDrag)
{
    for (TPrintBlockCreator *c : {&blocks, static_cast<TPrintBlockCreator *>(&lines)}) {
        SCOPED_TRACE(c == &blocks ? "block" : "line");
        EXPECT_EQ(Drag(*c, {100, 100}, {}), nullptr);
        EXPECT_FALSE(c->Started() || c->readyCreate);
        // Zero points are the idle state; a kept start point could leak into the next drag.
        EXPECT_TRUE(c->point1.IsZero() && c->point2.IsZero());
        // Moves before the next press draw and prepare nothing.
        Hover(*c, {250, 250}, 0);
        EXPECT_FALSE(c->readyCreate);
        EXPECT_EQ(Drag(*c, {150, 150}, {}), nullptr);
        // A valid corner, then a release outside the mode: nothing is kept for later.
        TMessage down = Mouse(WM_LBUTTONDOWN, 150, 150);
        c->EventsHandler(down);
        Hover(*c, {200, 190}, MK_LBUTTON);
        // The mode is switched off between a valid move and the release, so the release must
        // create nothing and still drop the prepared corners.
        page.D.fMode = psmNil;
        TMessage up = Mouse(WM_LBUTTONUP, 0, 0, 0);
        c->EventsHandler(up);
        EXPECT_EQ(page.S.count(), 0);
        EXPECT_EQ(Drag(*c, {150, 150}, {}), nullptr) << "no left-over corner";
        TPrintBlock *b = Drag(*c, {120, 120}, {{220, 140}});
        ASSERT_NE(b, nullptr);
        // The block starts at the new press, not at the 150 of the abandoned drag.
        EXPECT_EQ(b->point1.X, 120);
        // Emptied so that the second creator neither counts this block nor snaps to it.
        page.S.Clear();
    }
}

TEST_F(PrintCreators, ACreationClearsTheSelectionGroup)
{
    TPrintBlock *a = page.Add({30, 30, 60, 60});
    TPrintBlock *b = page.Add({300, 30, 360, 60});
    for (TPrintBlockCreator *c : {&blocks, static_cast<TPrintBlockCreator *>(&lines)}) {
        // Selected again on each pass, because the creation in the pass before has dissolved the
        // group.
        page.Select({a, b});
        ASSERT_NE(page.S.Group(), nullptr);
        ASSERT_NE(Drag(*c, {100, 150}, {{200, 250}}), nullptr);
        EXPECT_EQ(page.S.Group(), nullptr);
    }
}

TEST_F(PrintCreators, OutlinesAreDashedAndOnlyWhileDragging)
{
    TShapeDevice dev;
    QPainter p(&dev);
    // A copy of the page's own view, so outlines use its zoom and offsets; only the painter is
    // replaced.
    TSchemViewParams v = page.D.View;
    v.Cnv = &p;
    blocks.draw(v);
    EXPECT_TRUE(dev.Engine.Shapes.empty());
    TMessage down = Mouse(WM_LBUTTONDOWN, 100, 100);
    blocks.EventsHandler(down);
    Hover(blocks, {150, 140}, MK_LBUTTON);
    blocks.draw(v);
    // The block drag is never released, so the mode is still psmCreateBlock and the line creator
    // can start its own drag.
    lines.EventsHandler(down);
    Hover(lines, {200, 110}, MK_LBUTTON);
    lines.draw(v);
    p.end();
    const auto &s = dev.Engine.Shapes;
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].Kind, TDrawnShape::Rect);
    // QRectF takes width and height, so 50 and 40 are the distances from the press to the move at
    // (150, 140).
    EXPECT_EQ(s[0].R, QRectF(100, 100, 50, 40));
    EXPECT_EQ(s[0].Pen.style(), Qt::DashLine);
    EXPECT_EQ(s[1].Kind, TDrawnShape::Line);
    // The outline already shows the straightened line: the move was at y = 110, yet it stays at y
    // = 100.
    EXPECT_EQ(s[1].L, QLineF(100, 100, 200, 100));
    EXPECT_EQ(s[1].Pen.width(), 2);
}

} // namespace
