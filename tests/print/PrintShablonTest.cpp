// The print template document without a window: page properties, drawing, mouse and key input,
// the clipboard, order moves, the block menu and the structure tree's picks.
#include "PrintTemplateTestKit.h"
#include "platform/MessageBox.h"
#include "shell/dialogs/RequestForm.h"
#include <QPainter>
#include <QWidget>

namespace {

// Message boxes and questions of a test, answered with Answer.
struct TDialogs
{
    // Both hooks are global and stay set for the life of this object, so a test declares it before
    // the first action that may ask or tell something.
    TDialogs()
    {
        MessageHook = [this](const QString &m) { Messages << m; };
        RequestHook = [this](const QString &q, bool, bool) {
            Questions << q;
            return Answer;
        };
    }
    // The hooks capture this and must not outlive the object.
    ~TDialogs()
    {
        MessageHook = nullptr;
        RequestHook = nullptr;
    }
    QStringList Messages;
    QStringList Questions;
    // Read at the moment of the question, so a test can refuse first and agree later with the same
    // object.
    bool Answer = true;
};

// A designer that also records the block menu it is asked to show.
class TMenuDesigner : public TRecordingDesigner
{
public:
    // Keeps the state of each menu instead of showing it, so the last entry is the answer to the
    // latest right press.
    void PopupBlockMenu(const TBlockMenuState &S) override { Menus.push_back(S.Items); }
    std::vector<std::array<int, TBlockMenuState::miCount>> Menus;
};

} // namespace

TEST(PrintShablon, ANewDocumentIsAnA4PortraitSheetWithADottedFrame)
{
    TPinnedPpi pin(96);
    TRecordingDesigner d;
    TPrintShablon s(&d);
    EXPECT_EQ(s.Caption(), QStringLiteral("Новый лист"));
    // Format 3 is the A4 sheet, as the 210 by 297 mm below show.
    EXPECT_EQ(s.Format(), 3);
    EXPECT_EQ(s.Orientation(), 0);
    EXPECT_EQ(s.SizeFieldXMM(), 210);
    EXPECT_EQ(s.SizeFieldYMM(), 297);
    for (int m : {s.LeftMarginMM(), s.TopMarginMM(), s.RightMarginMM(), s.BottomMarginMM(), s.GridStepMM()})
        EXPECT_EQ(m, 5);
    EXPECT_TRUE(s.Grid);
    EXPECT_EQ(s.color, 0xFFFFFF);
    EXPECT_EQ(s.FrameLineType(), 2);
    EXPECT_EQ(s.FrameColor(), 0);
    EXPECT_DOUBLE_EQ(s.FrameWidthMM(), 0.5);
    EXPECT_TRUE(s.IsFrameLeft() && s.IsFrameRight() && s.IsFrameTop() && s.IsFrameBottom());
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(s.ID, 0);
    // The same number as the format.
    EXPECT_EQ(s.IndexList, 3);
}

TEST(PrintShablon, FormatAndOrientationSetTheSheet)
{
    TPinnedPpi pin(96);
    TRecordingDesigner d;
    TPrintShablon s(&d);
    // A change of orientation exchanges the two sides, so changing it and back must end at the
    // first sheet.
    s.SetOrientation(1);
    EXPECT_EQ(std::pair(s.SizeFieldXMM(), s.SizeFieldYMM()), std::pair(297, 210));
    EXPECT_EQ(std::pair(s.GetWidthMM(), s.GetHeightMM()), std::pair(297, 210));
    s.SetOrientation(0);
    EXPECT_EQ(std::pair(s.SizeFieldXMM(), s.SizeFieldYMM()), std::pair(210, 297)) << "twice restores the sheet";
    s.SetOrientation(1);
    // Taken just before SetFormat, which changes the format, the sheet and the orientation
    // together and must still update the inspector once.
    const int updates = d.PropsUpdates;
    s.SetFormat(2);
    EXPECT_EQ(std::pair(s.SizeFieldXMM(), s.SizeFieldYMM()), std::pair(297, 420)) << "A3 from landscape comes back portrait";
    EXPECT_EQ(s.Orientation(), 0);
    EXPECT_EQ(d.PropsUpdates, updates + 1);
    // A sheet of its own (the page parameters) leaves the paper of the format.
    s.SetSizeFieldXMM(100);
    EXPECT_EQ(s.SizeFieldXMM(), 100);
    // The size of the sheet and the paper of the format are held apart: the sheet is now 100 mm
    // wide while the A3 paper still reads 297 by 420.
    EXPECT_EQ(std::pair(s.GetWidthMM(), s.GetHeightMM()), std::pair(297, 420));
}

TEST(PrintShablon, MillimetrePropertiesAtTwoScreenResolutions)
{
    // The second resolution shows that the conversion uses the current pixels per inch and has no
    // 96 built in.
    for (double ppi : {96.0, 120.0}) {
        SCOPED_TRACE(ppi);
        TPinnedPpi pin(ppi);
        TDialogs dlg;
        TRecordingDesigner d;
        TPrintShablon s(&d);
        s.SetLeftMarginMM(7);
        // 7 mm at 96 pixels per inch is 26.46 and is kept as 26, which is 6.88 mm and still reads
        // back as 7.
        EXPECT_DOUBLE_EQ(s.LeftMargin(), std::round(7 * ppi / 25.4)) << "margins are whole units";
        EXPECT_EQ(s.LeftMarginMM(), 7);
        s.SetSizeFieldYMM(123);
        // 123 mm at 96 pixels per inch is 464.88 and stays so.
        EXPECT_DOUBLE_EQ(s.SizeFieldY(), 123 * ppi / 25.4) << "the sheet is not rounded";
        s.SetGridStepMM(3);
        EXPECT_DOUBLE_EQ(s.GridStep(), 3 * ppi / 25.4);
        const int repaints = d.Repaints;
        s.SetSizeFieldXMM(s.SizeFieldXMM());
        EXPECT_EQ(d.Repaints, repaints + 1) << "the width repaints also when unchanged";
        s.SetSizeFieldYMM(123);
        // The count has not moved since the width was set, so an unchanged height does not
        // repaint, unlike an unchanged width.
        EXPECT_EQ(d.Repaints, repaints + 1);
        s.SetFrameWidthMM(1.25);
        EXPECT_DOUBLE_EQ(s.FrameWidthMM(), 1.25);
        // Refused entries.
        s.SetGridStepMM(0);
        s.SetGridStepMM(-4);
        // Both refused steps, 0 and -4, leave the 3 mm in force. A message is shown for each of
        // them.
        EXPECT_DOUBLE_EQ(s.GridStep(), 3 * ppi / 25.4);
        s.SetCaption(QStringLiteral("Лист 1"));
        s.SetCaption(QStringLiteral("  "));
        // A blank name is not simply refused: the caption goes back to the default instead of
        // keeping the last good one.
        EXPECT_EQ(s.Caption(), QStringLiteral("Новый лист"));
        EXPECT_EQ(dlg.Messages, (QStringList{QStringLiteral("Шаг сетки должен быть не меньше 1 мм"),
                                             QStringLiteral("Шаг сетки должен быть не меньше 1 мм"),
                                             QStringLiteral("Укажите название шаблона")}));
    }
}

TEST(PrintShablon, ThePropertyListNamesEveryEntryInOrder)
{
    TPinnedPpi pin(96);
    TRecordingDesigner d;
    TPrintShablon s(&d);
    const TElemProperties props = s.GetProperties();
    QStringList names;
    for (const auto &p : props)
        names << p->Name;
    EXPECT_EQ(names, (QStringList{"Название", "Размер", "Ширина, мм", "Высота, мм", "Ориентация", "Рамка",
                                  "Отступ сверху, мм", "Отступ снизу, мм", "Отступ слева, мм", "Отступ справа, мм",
                                  "Шаг сетки, мм"}));
}

// --- Drawing ---------------------------------------------------------------------------------

namespace {

// Draws a page once, in the constructor, and keeps the recorded shapes for the test to look
// through. The painter is local to the constructor, so painting has ended before the shapes are
// read.
struct TDrawn
{
    explicit TDrawn(TPage &P, bool NoGrid)
    {
        // Larger than the sheets drawn here, so that the grey area around the sheet is the size of
        // the window and cannot be taken for the sheet.
        parent.resize(600, 500);
        QPainter painter(&device);
        TSchemViewParams v = P.D.View;
        v.Cnv = &painter;
        v.Parent = &parent;
        P.S.draw(v, NoGrid);
    }
    const std::vector<TDrawnShape> &Shapes() const { return device.Engine.Shapes; }
    // The grid is recognised by its light grey lines, and a line with equal x at both ends is a
    // vertical one. The result keeps the order of drawing, so it also shows that the grid goes
    // from left to right.
    std::vector<int> GridX() const
    {
        std::vector<int> xs;
        for (const TDrawnShape &s : Shapes())
            if (s.Kind == TDrawnShape::Line && s.Pen.color() == QColor(0xC0, 0xC0, 0xC0) && s.L.x1() == s.L.x2())
                xs.push_back(int(s.L.x1()));
        return xs;
    }
    std::vector<int> GridY() const
    {
        std::vector<int> ys;
        for (const TDrawnShape &s : Shapes())
            if (s.Kind == TDrawnShape::Line && s.Pen.color() == QColor(0xC0, 0xC0, 0xC0) && s.L.y1() == s.L.y2())
                ys.push_back(int(s.L.y1()));
        return ys;
    }
    QWidget parent;
    TShapeDevice device;
};

} // namespace

TEST(PrintShablon, DrawingGoesGreyAreaSheetPrintableAreaGridFrameBlocksGroup)
{
    TPinnedPpi pin(96);
    // A sheet of 400 by 300 with margins of 20, but 25 at the bottom, and a grid step of 30. The
    // odd bottom margin shows up in the printable area, which ends at 275.
    TPage p(400, 300, 20, 20, 20, 25, 30);
    p.S.color = 0x00FFFF;
    TPrintBlock *a = p.Add({50, 50, 100, 100});
    TPrintBlock *b = p.Add({150, 50, 200, 100});
    // Each block gets a single left side in a colour of its own, so one line in the record stands
    // for one block.
    for (auto [blk, colour] : {std::pair(a, 0x0000FF), std::pair(b, 0x00FF00)}) {
        TBlockFrame f = blk->Frame();
        f.SetEdges(vlftLeft);
        f.SetColor(colour);
        blk->SetFrame(f);
    }
    // The group has one member, the block at the back. Its marks must still come after the block
    // in front.
    p.Select({a});
    TDrawn d(p, false);
    const auto &sh = d.Shapes();
    ASSERT_GE(sh.size(), 4u);
    EXPECT_EQ(sh[0].R, QRectF(0, 0, 600, 500));
    EXPECT_EQ(sh[0].Brush.color(), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(sh[0].Pen.style(), Qt::NoPen);
    // QRect built from two corner points counts the last pixel in, so this rectangle is 401 by
    // 301.
    EXPECT_EQ(sh[1].R, QRectF(QRect(QPoint(0, 0), QPoint(400, 300))));
    EXPECT_EQ(sh[1].Pen.width(), 2);
    EXPECT_EQ(sh[1].Brush.color(), QColor(Qt::white));
    EXPECT_EQ(sh[2].R, QRectF(QRect(QPoint(20, 20), QPoint(380, 275))));
    // 0x00FFFF has its red and green bytes set, which gives yellow; read in the other byte order
    // it would be cyan.
    EXPECT_EQ(sh[2].Brush.color(), QColor(0xFF, 0xFF, 0x00)) << "the printable area's colour, $BBGGRR";
    // The lines start one step inside the printable area, 20 + 30 = 50, and stop before its right
    // edge: the next after 350 would be 380, the edge itself.
    EXPECT_EQ(d.GridX(), (std::vector<int>{50, 80, 110, 140, 170, 200, 230, 260, 290, 320, 350}));
    // The last line is 260, since 290 lies beyond the bottom edge at 275.
    EXPECT_EQ(d.GridY(), (std::vector<int>{50, 80, 110, 140, 170, 200, 230, 260}));
    // The frame's four sides before and after the grid; then the blocks in list order.
    std::vector<size_t> frameLines, blockLines;
    for (size_t i = 0; i < sh.size(); ++i) {
        // The frame's lines are black and not solid, which tells them from the grid and from the
        // blocks' sides.
        if (sh[i].Kind == TDrawnShape::Line && sh[i].Pen.style() != Qt::SolidLine && sh[i].Pen.color() == QColor(Qt::black))
            frameLines.push_back(i);
        if (sh[i].Kind == TDrawnShape::Line && (sh[i].Pen.color() == QColor(Qt::red) || sh[i].Pen.color() == QColor(Qt::green)))
            blockLines.push_back(i);
    }
    // Four sides drawn twice. The first four are compared with the grid as going before it, the
    // last four as lying over it.
    ASSERT_EQ(frameLines.size(), 8u);
    size_t lastGrid = 0;
    for (size_t i = 0; i < sh.size(); ++i)
        if (sh[i].Kind == TDrawnShape::Line && sh[i].Pen.color() == QColor(0xC0, 0xC0, 0xC0))
            lastGrid = i;
    EXPECT_LT(frameLines[3], lastGrid);
    EXPECT_GT(frameLines[4], lastGrid) << "the frame over the grid";
    ASSERT_EQ(blockLines.size(), 2u);
    EXPECT_EQ(sh[blockLines[0]].Pen.color(), QColor(Qt::red)) << "the first block at the back";
    // The blocks start after the last line of the frame, so a block may cover the frame but not
    // the reverse.
    EXPECT_GT(blockLines[0], frameLines[7]);
    // The group's marks come last: blue squares after the second block's frame.
    size_t lastBlue = 0;
    for (size_t i = 0; i < sh.size(); ++i)
        if (sh[i].Brush.color() == QColor(Qt::blue))
            lastBlue = i;
    // Had the marks been drawn along with their block, the second block's side would come after
    // them.
    EXPECT_GT(lastBlue, blockLines[1]);
    // No grey dotted outline while the frame has sides.
    for (const TDrawnShape &s : sh)
        EXPECT_FALSE(s.Kind == TDrawnShape::Rect && s.Pen.style() == Qt::DotLine && s.Pen.color() == QColor(0x80, 0x80, 0x80));
}

TEST(PrintShablon, NoGridWithNoGridOrWithoutAStepAndADottedOutlineWithoutFrameSides)
{
    TPinnedPpi pin(96);
    TPage p;
    {
        TDrawn d(p, true);
        EXPECT_TRUE(d.GridX().empty() && d.GridY().empty());
    }
    p.S.Grid = false;
    {
        TDrawn d(p, false);
        EXPECT_TRUE(d.GridX().empty());
    }
    p.S.Grid = true;
    // SetGridStep takes the step as it is, without the refusal that SetGridStepMM has for values
    // below 1 mm. Drawing therefore has to cope with 0, which would otherwise never advance from
    // line to line.
    p.S.SetGridStep(0);
    {
        TDrawn d(p, false);
        EXPECT_TRUE(d.GridX().empty()) << "a step of 0 draws no grid (and ends)";
    }
    p.S.fFrame.SetEdges(vlftNo);
    // The outline is an aid for editing: it takes the place of a frame without sides and is left
    // out when the page is drawn with NoGrid.
    for (bool noGrid : {false, true}) {
        TDrawn d(p, noGrid);
        int dotted = 0;
        for (const TDrawnShape &s : d.Shapes())
            if (s.Kind == TDrawnShape::Rect && s.Pen.style() == Qt::DotLine && s.Pen.color() == QColor(0x80, 0x80, 0x80))
                ++dotted;
        EXPECT_EQ(dotted, noGrid ? 0 : 1);
    }
}

// --- Input -----------------------------------------------------------------------------------

namespace {

void Send(TPrintShablon &S, unsigned Msg, int x, int y, unsigned Keys = MK_LBUTTON)
{
    TMessage m = Mouse(Msg, x, y, Keys);
    S.EventsHandler(m);
}

// The release carries the keys without the left button, since that button is up by then, but keeps
// Shift so that the click counts as a Shift click to its end.
void Click(TPrintShablon &S, int x, int y, unsigned Keys = MK_LBUTTON)
{
    Send(S, WM_LBUTTONDOWN, x, y, Keys);
    Send(S, WM_LBUTTONUP, x, y, Keys & ~unsigned(MK_LBUTTON));
}

// The halfway move makes the drag reach its end in two steps, as a real one would. The direction
// is kept, so a band may also be drawn up and to the left.
void Band(TPrintShablon &S, int x1, int y1, int x2, int y2)
{
    Send(S, WM_LBUTTONDOWN, x1, y1);
    Send(S, WM_MOUSEMOVE, (x1 + x2) / 2, (y1 + y2) / 2);
    Send(S, WM_MOUSEMOVE, x2, y2);
    Send(S, WM_LBUTTONUP, x2, y2, 0);
}

void Key(TPrintShablon &S, unsigned Msg, unsigned K, unsigned Shift = 0)
{
    TMessage m = KeyMessage(Msg, K, Shift);
    S.EventsHandler(m);
}

// Gives an empty list when there is no group, so a test can compare the members without asking for
// the group first.
std::vector<TPrintBlock *> Members(const TPrintShablon &S)
{
    return S.Group() ? std::vector<TPrintBlock *>(S.Group()->Blocks().begin(), S.Group()->Blocks().end())
                     : std::vector<TPrintBlock *>{};
}

} // namespace

TEST(PrintShablon, APressSelectsAndStartsMovingAReleaseEndsTheMode)
{
    TPinnedPpi pin(96);
    TPage p;
    TPrintBlock *a = p.Add({50, 50, 100, 100});
    Send(p.S, WM_LBUTTONDOWN, 60, 60);
    EXPECT_EQ(p.S.activeBlock(), a);
    EXPECT_EQ(p.D.fMode, psmMoveBlock);
    Send(p.S, WM_MOUSEMOVE, 70, 65);
    Send(p.S, WM_LBUTTONUP, 70, 65, 0);
    EXPECT_EQ(p.D.fMode, psmNil);
    // The block follows the pointer's move of (10, 5), so its corner goes from (50, 50) to (60,
    // 55) and not to the pointer itself.
    EXPECT_TRUE(SameCorners(CornersOf(*a), {60, 55, 110, 105}));
    // A press on the bottom-right grip resizes.
    Send(p.S, WM_LBUTTONDOWN, 110, 105);
    // The press is on the corner where the move left the block, so the grips must follow the
    // block.
    EXPECT_EQ(p.D.fMode, psmEditBlock);
    Send(p.S, WM_LBUTTONUP, 110, 105, 0);
    // A press on empty sheet starts a band and drops the active block.
    Send(p.S, WM_LBUTTONDOWN, 300, 250);
    EXPECT_EQ(p.D.fMode, psmSelect);
    EXPECT_EQ(p.S.activeBlock(), nullptr);
    Send(p.S, WM_MOUSEMOVE, 320, 260);
    // The band keeps the point of the press and takes the pointer as its other corner.
    EXPECT_EQ(p.S.SelectRect, (TRect{300, 250, 320, 260}));
    Send(p.S, WM_LBUTTONUP, 320, 260, 0);
    EXPECT_EQ(p.D.fMode, psmNil);
    // A band that enclosed nothing leaves no empty group behind.
    EXPECT_EQ(p.S.Group(), nullptr);
}

TEST(PrintShablon, RubberBands)
{
    TPinnedPpi pin(96);
    struct TCase
    {
        const char *name;
        TRect band;
        std::vector<int> selected;  // indices: one -> active, more -> group
    } cases[] = {
        {"encloses one block", {40, 40, 110, 110}, {0}},
        {"encloses two", {40, 40, 260, 180}, {0, 1}},
        {"encloses none", {250, 200, 300, 250}, {}},
        {"dragged up-left over both", {260, 180, 40, 40}, {}},
        {"the turned block's unturned rectangle only", {140, 95, 260, 160}, {}},
        {"the turned block wholly", {160, 70, 240, 180}, {1}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new page for each case, so that a selection left by one band cannot pass for the
        // result of the next.
        TPage p;
        TPrintBlock *blocks[] = {p.Add({50, 50, 100, 100}), p.Add({150, 100, 250, 150}, 90)};
        Band(p.S, c.band.Left, c.band.Top, c.band.Right, c.band.Bottom);
        if (c.selected.size() == 1) {
            EXPECT_EQ(p.S.activeBlock(), blocks[c.selected[0]]);
            EXPECT_EQ(p.S.Group(), nullptr) << "a group of one becomes the active block";
        } else if (c.selected.empty()) {
            EXPECT_EQ(p.S.activeBlock(), nullptr);
            EXPECT_EQ(p.S.Group(), nullptr);
        } else {
            EXPECT_EQ(p.S.activeBlock(), nullptr);
            // The members come in the order of the document's list.
            EXPECT_EQ(Members(p.S), (std::vector<TPrintBlock *>{blocks[0], blocks[1]}));
        }
        EXPECT_EQ(p.D.fMode, psmNil);
    }
}

TEST(PrintShablon, ShiftClicksBuildAndShrinkTheGroup)
{
    TPinnedPpi pin(96);
    TPage p;
    TPrintBlock *a = p.Add({50, 50, 100, 100});
    TPrintBlock *b = p.Add({150, 50, 200, 100});
    Click(p.S, 60, 60, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(p.S.activeBlock(), nullptr) << "nothing selected: a Shift click selects nothing";
    EXPECT_EQ(p.S.Group(), nullptr);
    Click(p.S, 60, 60);
    ASSERT_EQ(p.S.activeBlock(), a);
    Click(p.S, 160, 60, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(p.S.activeBlock(), nullptr);
    // The Shift click joins the active block and the clicked one in a group. There is no active
    // block then: a document has one or the other selected.
    EXPECT_EQ(Members(p.S), (std::vector<TPrintBlock *>{a, b}));
    // A press on empty sheet with a group only drops the group.
    Send(p.S, WM_LBUTTONDOWN, 300, 250);
    EXPECT_EQ(p.S.Group(), nullptr);
    // The first press drops the group and starts no band, so a new band takes a second press.
    EXPECT_NE(p.D.fMode, psmSelect);
    Send(p.S, WM_LBUTTONUP, 300, 250, 0);
    // A Shift click on a member takes it out; one left is no group.
    p.Select({a, b});
    // The group would keep a alone, and a group of one is dissolved.
    Click(p.S, 160, 60, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(p.S.Group(), nullptr);
}

TEST(PrintShablon, DeleteAsksOnlyForAGroupOrAGroupBlock)
{
    TPinnedPpi pin(96);
    TDialogs dlg;
    TPage p;
    TPrintBlock *a = p.Add({50, 50, 100, 100});
    TPrintBlock *b = p.Add({150, 50, 200, 100});
    TPrintBlock *c = p.Add({250, 50, 300, 100});
    p.S.SetactiveBlock(c);
    // Deletion acts on the release of the key, so one long press deletes once.
    Key(p.S, WM_KEYUP, VK_DELETE);
    EXPECT_EQ(p.S.count(), 2) << "a plain block goes at once";
    EXPECT_TRUE(dlg.Questions.isEmpty());
    p.Select({a, b});
    // Making a block of this kind takes in the members of the current group, so two blocks become
    // one in the list and the new one is active.
    TPrintBlock *gb = p.S.createBlock(tpGroupBlock, {50, 50}, {200, 100}, false);
    ASSERT_EQ(p.S.count(), 1);
    // The refusal must leave the group block in the list and still active, so that the same key
    // can ask again.
    dlg.Answer = false;
    Key(p.S, WM_KEYUP, VK_DELETE);
    EXPECT_EQ(p.S.count(), 1);
    EXPECT_EQ(p.S.activeBlock(), gb);
    dlg.Answer = true;
    Key(p.S, WM_KEYUP, VK_DELETE);
    EXPECT_EQ(p.S.count(), 0);
    EXPECT_EQ(p.S.activeBlock(), nullptr);
    // A group.
    TPrintBlock *d = p.Add({50, 50, 100, 100});
    TPrintBlock *e = p.Add({150, 50, 200, 100});
    p.Select({d, e});
    Key(p.S, WM_KEYUP, VK_DELETE);
    EXPECT_EQ(p.S.count(), 0);
    EXPECT_EQ(p.S.Group(), nullptr);
    // The wording follows the selection: a group block is asked about as one block, a group as
    // several. The plain block deleted first adds no question.
    EXPECT_EQ(dlg.Questions, (QStringList{QStringLiteral("Удаление текущего блока. Продолжить?"),
                                          QStringLiteral("Удаление текущего блока. Продолжить?"),
                                          QStringLiteral("Удаление текущих блоков. Продолжить?")}));
}

TEST(PrintShablon, PastingOneCopiedBlockTwiceMakesTwoNewBlocksAtTheCorner)
{
    TPinnedPpi pin(96);
    TPage p;
    TPrintBlock *a = p.S.createBlock(tpSchemBlock, {100, 120}, {200, 170}, false);
    a->SetCaption(QStringLiteral("План"));
    // Pasting comes first here, before this document has copied anything.
    Key(p.S, CN_KEYDOWN, 'V', MK_CONTROL);
    EXPECT_EQ(p.S.count(), 1) << "an empty clipboard pastes nothing";
    // The copied block is the active one, as createBlock leaves it so.
    Key(p.S, CN_KEYDOWN, 'C', MK_CONTROL);
    EXPECT_TRUE(p.S.HasClipBoard());
    Key(p.S, CN_KEYDOWN, 'V', MK_CONTROL);
    Key(p.S, CN_KEYDOWN, 'V', MK_CONTROL);
    ASSERT_EQ(p.S.count(), 3);
    // Each paste makes a block of its own, although both come from one copy.
    EXPECT_NE(p.S.GetBlock(1), p.S.GetBlock(2));
    for (int i : {1, 2}) {
        // The original is 100 by 50, so at the margins of 20 it ends at (120, 70). The second
        // paste lands on the first and is not shifted.
        EXPECT_TRUE(SameCorners(CornersOf(*p.S.GetBlock(i)), {20, 20, 120, 70}, 0.01)) << "stored in hundredths of a millimetre";
        EXPECT_EQ(p.S.GetBlock(i)->Caption(), QStringLiteral("План"));
        EXPECT_EQ(p.S.GetBlock(i)->typeBlock, tpSchemBlock);
    }
    // The latest paste becomes active, so the user can drag it off the one beneath.
    EXPECT_EQ(p.S.activeBlock(), p.S.GetBlock(2));
    EXPECT_TRUE(SameCorners(CornersOf(*a), {100, 120, 200, 170})) << "the original stays";
    // A group copied pastes new members, selected together at the corner.
    p.Select({p.S.GetBlock(0), p.S.GetBlock(1)});
    // A group is selected now, so the copy holds two blocks and one paste raises the count from 3
    // to 5.
    p.S.InClipBoard();
    p.S.FromClipBoard();
    EXPECT_EQ(p.S.count(), 5);
    ASSERT_EQ(Members(p.S).size(), 2u);
    // Pasted members go to the end of the list, and the new group holds these and not the blocks
    // that were copied.
    EXPECT_EQ(Members(p.S)[0], p.S.GetBlock(3));
}

TEST(PrintShablon, OrderMovesAndTheirEnds)
{
    TPinnedPpi pin(96);
    TPage p;
    TPrintBlock *a = p.Add({50, 50, 100, 100});
    TPrintBlock *b = p.Add({150, 50, 200, 100});
    TPrintBlock *c = p.Add({250, 50, 300, 100});
    const auto order = [&] { return p.S.Blocks(); };
    // A move answers false when there is nothing to do, with no active block or with the block
    // already at that end.
    EXPECT_FALSE(p.S.UpBlock()) << "no active block";
    p.S.SetactiveBlock(c);
    EXPECT_FALSE(p.S.UpBlock()) << "the last one";
    EXPECT_FALSE(p.S.LastBlock());
    p.S.SetactiveBlock(a);
    EXPECT_FALSE(p.S.DownBlock()) << "the first one";
    EXPECT_FALSE(p.S.FirstBlock());
    // Up moves the block one place towards the end of the list, which means to the front, since
    // blocks are drawn in list order.
    EXPECT_TRUE(p.S.UpBlock());
    EXPECT_EQ(order(), (TPrintArrayBlock{b, a, c}));
    // Last and First go straight to the end, past the blocks between, and leave the order of the
    // others as it was.
    p.S.Last();
    EXPECT_EQ(order(), (TPrintArrayBlock{b, c, a}));
    EXPECT_EQ(p.D.Selected, a) << "the menu's moves select the block's node";
    p.S.First();
    EXPECT_EQ(order(), (TPrintArrayBlock{a, b, c}));
    p.S.SetactiveBlock(c);
    p.S.Down();
    EXPECT_EQ(order(), (TPrintArrayBlock{a, c, b}));
    // The tree still has one entry for each block after the moves; a move must not leave a second
    // node behind.
    ASSERT_EQ(p.D.Structure.size(), 3u);
}

TEST(PrintShablon, TheBlockMenuIsSwitchedForFiveCases)
{
    TPinnedPpi pin(96);
    TMenuDesigner d;
    TPrintShablon s(&d);
    s.SetSizeFieldX(400);
    s.SetSizeFieldY(300);
    // The corners are set while the block is still in the test's hands. AddBlock then takes
    // ownership, and the pointer it returns stays usable as long as the document keeps the block.
    const auto add = [&](TTypeBlock kind, TCorners c) {
        auto b = kind == tpNone ? std::make_unique<TPrintBlock>(&s) : NewPrintBlock(kind, &s);
        b->point1 = {c.x1, c.y1};
        b->point2 = {c.x2, c.y2};
        return s.AddBlock(std::move(b));
    };
    TPrintBlock *a = add(tpNone, {50, 50, 100, 100});
    TPrintBlock *b = add(tpNone, {150, 50, 200, 100});
    // A right press makes the document work out the menu's state and pass it to the designer,
    // which records it; this returns the latest.
    const auto menuAt = [&](int x, int y) {
        TMessage m = Mouse(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
        s.EventsHandler(m);
        return d.Menus.back();
    };
    using A = std::array<int, TBlockMenuState::miCount>;
    // order, copy, paste, group, ungroup, save, load
    s.SetGroup(std::make_unique<TPrintGroup>(&s));
    s.Group()->Add(a);
    s.Group()->Add(b);
    // The point (120, 70) lies in the gap between the two blocks, so a group counts as hit
    // anywhere in the rectangle around its members.
    EXPECT_EQ(menuAt(120, 70), (A{0, 1, 0, 1, 0, 0, 0})) << "a group, on it";
    EXPECT_EQ(menuAt(300, 250), (A{-1, 0, -1, 0, -1, -1, 1})) << "a group, not on it";
    // Filling the clipboard here is what lets the cases below show the paste entry as 1.
    s.InClipBoard();
    s.SetGroup(nullptr);
    s.SetactiveBlock(a);
    EXPECT_EQ(menuAt(60, 60), (A{1, 1, 1, 0, 0, 1, 0})) << "the active block, on it";
    EXPECT_EQ(menuAt(300, 250), (A{0, 0, 1, 0, 0, 0, 1})) << "the active block, not on it";
    s.SetactiveBlock(nullptr);
    // The press is over a block but does not select it, so the state equals that of a press beside
    // the active block.
    EXPECT_EQ(menuAt(60, 60), (A{0, 0, 1, 0, 0, 0, 1})) << "nothing selected";
    s.SetGroup(std::make_unique<TPrintGroup>(&s));
    s.Group()->Add(a);
    s.Group()->Add(b);
    // The group block replaces a and b in the list, so the point (60, 60) now hits the group
    // block.
    TPrintBlock *gb = s.createBlock(tpGroupBlock, {50, 50}, {200, 100}, false);
    EXPECT_EQ(menuAt(60, 60)[TBlockMenuState::miUngroup], 1) << "a group block may be ungrouped";
    EXPECT_EQ(s.activeBlock(), gb);
}

TEST(PrintShablon, PicksFromTheStructureTree)
{
    TPinnedPpi pin(96);
    TPage p;
    TPrintBlock *a = p.Add({50, 50, 100, 100});
    TPrintBlock *b = p.Add({150, 50, 200, 100});
    // The tree hands over bare addresses, so the address of an int stands for a node that is no
    // block. The document must look each address up in its list before using it as a block.
    int stranger = 0;
    p.S.SetGroupFromStructure({a, &stranger, b});
    EXPECT_EQ(Members(p.S), (std::vector<TPrintBlock *>{a, b})) << "objects not in the list are left out";
    EXPECT_EQ(p.S.activeBlock(), nullptr);
    p.S.SetActiveBlockInd(&stranger);
    EXPECT_NE(p.S.Group(), nullptr) << "not a block of the document: nothing changes";
    // Picking one block in the tree drops the group, by the rule that a document has either an
    // active block or a group.
    p.S.SetActiveBlockInd(b);
    EXPECT_EQ(p.S.activeBlock(), b);
    EXPECT_EQ(p.S.Group(), nullptr);
    EXPECT_EQ(p.D.Selected, b);
}

TEST(PrintShablon, ReadingSkipsBlocksOfNoKindAndSaysHowMany)
{
    TPinnedPpi pin(96);
    TDialogs dlg;
    TRecordingDesigner d;
    TPrintShablon s(&d);
    // Two entries are not blocks of a known kind: the unknown type and the bare number 7. The last
    // one is of a known kind with a bad scale, so it is kept and not counted among the skipped.
    s.FromJSON(QStringLiteral(R"({"width":297,"height":210,"orientation":1,"color":255,)"
                              R"("blocks":[{"Type":"tpSchemBlock","Left":10,"Top":10,"Right":50,"Bottom":40,"Scale":500},)"
                              R"({"Type":"tpMystery"},7,{"Type":"tpSchemBlock","Scale":-3}]})"));
    EXPECT_EQ(dlg.Messages, QStringList{QStringLiteral("Пропущено блоков неизвестного вида: 2")});
    ASSERT_EQ(s.count(), 2);
    EXPECT_EQ(s.Orientation(), 1);
    // The stored sides belong to the landscape sheet already, so reading orientation 1 must not
    // turn them back to 210 by 297.
    EXPECT_EQ(std::pair(s.SizeFieldXMM(), s.SizeFieldYMM()), std::pair(297, 210)) << "not exchanged again";
    EXPECT_EQ(s.color, 255);
    // The defaults of a new document do not survive reading: its margin of 5 mm is replaced.
    EXPECT_EQ(s.LeftMarginMM(), 0) << "a missing number reads as 0";
    EXPECT_EQ(d.Structure.size(), 2u);
    // A block of no kind in the clipboard pastes nothing.
    dlg.Messages.clear();
    s.SetactiveBlock(s.GetBlock(0));
    s.InClipBoard();
    s.Clear();
    EXPECT_EQ(s.count(), 0);
    // Clear must drop the active block with the list, or the document would keep a pointer to a
    // deleted block.
    EXPECT_EQ(s.activeBlock(), nullptr);
}
