// The report template's commands from the structure tree, the pop-up menus and the alignment bar:
// deleting with the band question, the group from several nodes, moves within a band, group
// alignment and text styles over the selection.
#include "PrintTestKit.h"
#include "../common/UserTalk.h"
#include "print/report/VLReportTextObject.h"
#include "print/PrintMessages.h"
#include <cmath>

namespace {

// Puts three overlapping texts into one detail band and drives the template's commands over them,
// by direct calls and by window messages. The selection has two forms that the tests keep apart:
// one active object, or a group with no active object. Frame and fill commands go to the page
// itself when neither is set. Results are read from the band's object order and geometry, from the
// recording owner's counts of tree refills and repaints, and from the questions and scripted
// answers of the talk object.
class ReportSelectionTest : public ::testing::Test
{
protected:
    ReportSelectionTest() : pin(96), rs(&owner) {}
    void SetUp() override
    {
        band = static_cast<TReportDetailBand *>(rs.CreateBand(rbtDetail));
        for (int i = 0; i < 3; ++i) {
            // Lefts are 0, 10 and 20, tops 0, 5 and 10, widths 20, 21 and 22, so an alignment to
            // the wrong reference would show. The height is 8 throughout.
            texts[i] = static_cast<TReportTextObject *>(band->CreateObject(rbotText, {10.0 * i, 5.0 * i}, {10.0 * i + 20 + i, 5.0 * i + 8}));
            texts[i]->SetCaption(QStringLiteral("t%1").arg(i));
        }
        rs.SetActiveObject(nullptr);
    }
    QString Order() const
    {
        QString s;
        for (int i = 0; i < band->Count(); ++i)
            s += band->GetObject(i)->GetCaption();
        return s;
    }
    TPinnedPpi pin;
    // The template reports to this owner, so it is declared before rs, to be built earlier and
    // destroyed later.
    TRecordingOwner owner;
    TReportShablon rs;
    TUserTalk talk;
    TReportDetailBand *band = nullptr;
    TReportTextObject *texts[3] = {};
};

TEST_F(ReportSelectionTest, DeletingAsksOnlyAboutABand)
{
    // One object: gone without a question, the tree refilled.
    rs.DoActiveObject(texts[0]);
    const int fills = owner.StructFills;
    EXPECT_TRUE(rs.DeleteObject());
    EXPECT_EQ(band->Count(), 2);
    EXPECT_TRUE(talk.Questions.isEmpty());
    EXPECT_GT(owner.StructFills, fills);
    // The group of the rest.
    rs.SetGroupFromStructure({band, texts[1], texts[2]});
    EXPECT_EQ(rs.ActiveObject(), nullptr);
    EXPECT_EQ(rs.Group.Count(), 2) << "the band is skipped";
    EXPECT_TRUE(rs.DeleteObject());
    EXPECT_EQ(band->Count(), 0);
    EXPECT_EQ(rs.Group.Count(), 0);
    // The band: asked; "Нет" keeps it, "Да" deletes it.
    talk.Answers = {false, true};
    rs.DoActiveObject(band);
    EXPECT_FALSE(rs.DeleteObject());
    EXPECT_EQ(rs.bandsCount(), 1);
    EXPECT_TRUE(rs.DeleteObject());
    EXPECT_EQ(rs.bandsCount(), 0);
    // Exactly two questions in the whole test: deleting the texts added none.
    EXPECT_EQ(talk.Questions, QStringList(2, QStringLiteral("Удаление текущей полосы. Продолжить?")));
    // Nothing selected: nothing to delete.
    EXPECT_FALSE(rs.DeleteObject());
}

TEST_F(ReportSelectionTest, MovesWithinTheBandFollowTheDocumentOrder)
{
    struct Step
    {
        int active;
        bool (TReportShablon::*op)();
        bool result;
        const char *after;
    };
    // The order carries over from step to step. Up moves towards the end of the band's list and
    // Down towards its start: text 0 cannot go down from index 0, and going up it trades places
    // with text 1. Text 2 then goes to the front, back to the end, and can go up no further.
    const Step steps[] = {
        {0, &TReportShablon::DownStructure, false, "t0t1t2"},
        {0, &TReportShablon::UpStructure, true, "t1t0t2"},
        {2, &TReportShablon::DoFirstStructure, true, "t2t1t0"},
        {2, &TReportShablon::DoLastStructure, true, "t1t0t2"},
        {2, &TReportShablon::UpStructure, false, "t1t0t2"},
    };
    for (const Step &s : steps) {
        rs.DoActiveObject(texts[s.active]);
        const int fills = owner.StructFills;
        EXPECT_EQ((rs.*s.op)(), s.result) << s.after;
        EXPECT_EQ(Order(), QString::fromLatin1(s.after));
        EXPECT_EQ(owner.StructFills, fills) << "the tree moves its own nodes";
    }
    // The menu's forms refill the tree when something moved.
    rs.DoActiveObject(texts[0]);
    // After the steps above text 0 stands at index 1, so there is room to move down.
    const int fills = owner.StructFills;
    EXPECT_TRUE(rs.DownObject());
    EXPECT_GT(owner.StructFills, fills);
}

TEST_F(ReportSelectionTest, GroupAlignmentTakesTheFirstMemberAsReference)
{
    // One member: nothing moves.
    rs.SetGroupFromStructure({texts[1]});
    const TRealRect before = texts[1]->Rect;
    rs.AlignGroup(vlgaLeft);
    EXPECT_EQ(texts[1]->Rect.Left, before.Left);

    // The reference is the first member given, not the first in the band: text 2 passes on its
    // left of 20, then its width of 22.
    rs.SetGroupFromStructure({texts[2], texts[0], texts[1]});
    rs.AlignGroup(vlgaLeft);
    for (TReportTextObject *t : texts)
        EXPECT_DOUBLE_EQ(t->Rect.Left, texts[2]->Rect.Left);
    rs.AlignGroup(vlgaWidth);
    for (TReportTextObject *t : texts)
        EXPECT_DOUBLE_EQ(t->GetWidth(), texts[2]->GetWidth());
    // Equal sums of top and bottom mean equal vertical middles: 10 + 18 = 28 puts the middle of
    // each text at 14.
    rs.AlignGroup(vlgaHorz);
    for (TReportTextObject *t : texts)
        EXPECT_DOUBLE_EQ(t->Rect.Top + t->Rect.Bottom, texts[2]->Rect.Top + texts[2]->Rect.Bottom);

    // A style over the group reaches every text, in one repaint.
    const int repaints = owner.Repaints;
    rs.UpdateTextObjects([](TReportTextObject &t) { t.SetIsBold(true); });
    for (TReportTextObject *t : texts)
        EXPECT_TRUE(t->IsBold());
    EXPECT_EQ(owner.Repaints, repaints + 1);
}

// Presses on the page as the designer sends them (the view is at 100 % without offsets).
class ReportPressTest : public ReportSelectionTest
{
protected:
    void SetUp() override
    {
        // The base builds the texts that are moved here. Afterwards they span 0 to 20, 50 to 71
        // and 100 to 122 across.
        ReportSelectionTest::SetUp();
        // Apart, so that no selection margin covers a neighbour.
        texts[1]->Offset(40, 0);
        texts[2]->Offset(80, 0);
    }
    static QPoint Centre(const TReportObject *O)
    {
        const TRealRect r = O->GetRect();
        return QPoint(int((r.Left + r.Right) / 2), int((r.Top + r.Bottom) / 2));
    }
    // A click without movement. The release drops MK_LBUTTON, because the button is up by then,
    // and keeps Shift.
    void Press(const QPoint &At, unsigned Keys = 0)
    {
        TMessage down = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON | Keys, At.x(), At.y());
        rs.EventsHandler(down);
        TMessage up = TMessage::Make(WM_LBUTTONUP, Keys, At.x(), At.y());
        rs.EventsHandler(up);
    }
    void Key(unsigned Vk, unsigned Shift = 0)
    {
        TMessage m = KeyMessage(WM_KEYUP, Vk, Shift);
        rs.EventsHandler(m);
    }
};

TEST_F(ReportPressTest, ShiftClicksBuildTheGroup)
{
    struct Case
    {
        const char *name;
        int active;                  // -1 none, 3 the band
        std::vector<int> group;      // before
        int target;                  // -1 empty paper, 3 the band
        bool shift;
        int activeAfter;             // -1 none, 3 the band
        std::vector<int> groupAfter;
    };
    const Case cases[] = {
        {"the active text and the clicked one", 0, {}, 1, true, -1, {0, 1}},
        {"a third joins", -1, {0, 1}, 2, true, -1, {0, 1, 2}},
        {"a member leaves; one left is active", -1, {0, 1}, 1, true, 0, {}},
        {"a band is not grouped", 3, {}, 1, true, 1, {}},
        {"a plain click on another text", -1, {0, 1}, 2, false, 2, {}},
        {"empty paper clears both", -1, {0, 1}, -1, false, -1, {}},
        {"Shift on the band leaves the group for the band", -1, {0, 1}, 3, true, 3, {}},
    };
    for (const Case &c : cases) {
        // Clearing both forms of selection makes each case independent of the one before it.
        rs.SetActiveObject(nullptr);
        rs.Group.Clear();
        if (!c.group.empty())
            for (int i : c.group)
                rs.Group.Objects.push_back(texts[i]);
        else if (c.active >= 0)
            rs.SetActiveObject(c.active == 3 ? static_cast<TReportObject *>(band) : texts[c.active]);
        // The paper point lies 3 pixels inside the page's lower right corner, the band point close
        // to the band's own lower right corner, to the right of the texts.
        const QPoint at = c.target < 0   ? QPoint(int(rs.PageWidth) - 3, int(rs.PageHeight) - 3)
                          : c.target == 3 ? QPoint(int(band->Rect.Right) - 5, int(band->Rect.Bottom) - 2)
                                          : Centre(texts[c.target]);
        Press(at, c.shift ? unsigned(MK_SHIFT) : 0u);
        TReportObject *expected = c.activeAfter < 0 ? nullptr : c.activeAfter == 3 ? static_cast<TReportObject *>(band) : texts[c.activeAfter];
        std::vector<TReportObject *> group;
        for (int i : c.groupAfter)
            group.push_back(texts[i]);
        EXPECT_EQ(rs.ActiveObject(), expected) << c.name;
        EXPECT_EQ(rs.Group.Objects, group) << c.name;
        // The edit frame exists exactly while one object is active; a group has none.
        EXPECT_EQ(rs.EditFrame != nullptr, expected != nullptr) << c.name;
    }
}

TEST_F(ReportPressTest, TheGroupTakesKeysAndDrags)
{
    rs.SetGroupFromStructure({texts[0], texts[1]});
    const double left0 = texts[0]->Rect.Left, left1 = texts[1]->Rect.Left, left2 = texts[2]->Rect.Left, w0 = texts[0]->GetWidth();
    Key(VK_RIGHT);
    EXPECT_DOUBLE_EQ(texts[0]->Rect.Left, left0 + 1);
    EXPECT_DOUBLE_EQ(texts[1]->Rect.Left, left1 + 1);
    Key(VK_LEFT, MK_SHIFT);
    EXPECT_DOUBLE_EQ(texts[0]->GetWidth(), w0 - 1);
    EXPECT_DOUBLE_EQ(texts[2]->Rect.Left, left2) << "not a member";
    // Never below 0.
    texts[0]->Wide(-1000, 0);
    // After the cut by 1000 pixels one more narrowing must still leave 0, not a negative width.
    Key(VK_LEFT, MK_SHIFT);
    EXPECT_DOUBLE_EQ(texts[0]->GetWidth(), 0);

    // A drag with snapping puts the group's corner on a grid node counted from the margins.
    rs.isAlignGrid = true;
    rs.SetLeftMarginMM(15); // off the page's own 10 mm grid
    const QPoint from = Centre(texts[1]);
    TMessage down = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, from.x(), from.y());
    rs.EventsHandler(down);
    const QPoint to(from.x() + 57, from.y() + 33);
    TMessage move = TMessage::Make(WM_MOUSEMOVE, MK_LBUTTON, to.x(), to.y());
    rs.EventsHandler(move);
    // Read after the move with the button still down, so snapping works during the drag and does
    // not wait for the release. The corner is the smaller left of the two members.
    const double corner = std::min(texts[0]->GetRect().Left, texts[1]->GetRect().Left);
    // The node nearest to the cursor: its distance from the left margin is divided by the grid
    // step, rounded to a whole number of steps and multiplied back.
    const double node = std::round((to.x() - rs.LeftMargin) / rs.GridStep) * rs.GridStep + rs.LeftMargin;
    EXPECT_NEAR(corner, node, 1.0);

    // Delete takes the members.
    Key(VK_DELETE);
    EXPECT_EQ(band->Count(), 1);
    EXPECT_EQ(rs.Group.Count(), 0);
}

TEST_F(ReportSelectionTest, TheClipboardPastesIntoAnotherBand)
{
    TReportBand *other = rs.CreateBand(rbtDetail);
    // A band copies nothing.
    rs.DoActiveObject(band);
    rs.CopyObjects();
    EXPECT_FALSE(rs.HasClipBoard());
    rs.PasteObjects(other);
    EXPECT_EQ(other->Count(), 0);

    rs.SetGroupFromStructure({texts[0], texts[1], texts[2]});
    rs.CopyObjects();
    rs.PasteObjects(other);
    ASSERT_EQ(other->Count(), 3);
    // What was pasted becomes the selection: three objects form a group and none is active, while
    // the single one below is made active and the group is emptied.
    EXPECT_EQ(rs.ActiveObject(), nullptr);
    EXPECT_EQ(rs.Group.Count(), 3);
    for (TReportObject *o : rs.Group.Objects)
        EXPECT_EQ(o->band, other);
    EXPECT_EQ(other->GetObject(1)->GetCaption(), QStringLiteral("t1"));
    EXPECT_NEAR(other->GetObject(1)->Rect.Left, texts[1]->Rect.Left, 0.1);

    rs.DoActiveObject(texts[2]);
    rs.CopyObjects();
    rs.PasteObjects(band);
    // Three texts plus one: the second copy replaced the three objects of the first instead of
    // adding to them.
    ASSERT_EQ(band->Count(), 4);
    EXPECT_EQ(rs.ActiveObject(), band->GetObject(3));
    EXPECT_EQ(rs.Group.Count(), 0);
    rs.PasteObjects(nullptr);
    EXPECT_EQ(band->Count(), 4);
}

TEST_F(ReportSelectionTest, FrameCommandsReachTheSelectionOrThePage)
{
    // Nothing is selected yet, so these commands change the page's own frame and fill and leave
    // the texts alone.
    rs.UpdateFrame(vlftLeft);
    rs.UpdateFrameColor(255);
    rs.UpdateFrameWidth(-3);
    EXPECT_TRUE(rs.Frame.Left && !rs.Frame.Right);
    EXPECT_EQ(rs.Frame.Color, 255);
    EXPECT_GE(rs.Frame.Width, 0);
    rs.UpdateFillColor(0x00FF00);
    EXPECT_EQ(rs.Color, 0x00FF00);
    for (TReportTextObject *t : texts)
        EXPECT_FALSE(t->IsFrameLeft());

    rs.SetGroupFromStructure({texts[0], texts[2]});
    const int repaints = owner.Repaints;
    rs.UpdateFrame(vlftAll);
    rs.UpdateLineType(3);
    // One repaint for each of the two commands, not one for each member.
    EXPECT_EQ(owner.Repaints, repaints + 2);
    EXPECT_TRUE(texts[0]->IsFrameTop() && texts[2]->IsFrameBottom());
    EXPECT_FALSE(texts[1]->IsFrameTop());
    EXPECT_EQ(texts[2]->FrameLineType(), 3);
    rs.DoActiveObject(texts[1]);
    rs.UpdateFrame(vlftNo);
    rs.UpdateFontColor(255);
    EXPECT_EQ(texts[1]->FontColor(), 255);
    // Text 0 was in the group before; making text 1 active dropped it, so its colour stays 0.
    EXPECT_EQ(texts[0]->FontColor(), 0);
}

} // namespace
