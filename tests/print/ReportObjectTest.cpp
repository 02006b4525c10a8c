// The report object base: setters, millimetres, hit test, key nudging, the edit frame's callbacks.
#include "PrintTestKit.h"
#include "print/PrintMessages.h"
#include "print/report/VLReportBand.h"
#include "print/report/VLReportTextObject.h"
#include "schemcore/EditFrame.h"

namespace {

// Checks the behaviour that report objects share, using a text object in a detail band at 96 and
// at 120 ppi. Setters are judged by the new value and by the number of repaints the recording
// owner counts. Key messages go straight to the object, while moving and scaling are tested by
// calling the callbacks the report gave its edit frame, with no mouse involved. The tests that
// need the frame or the widened hit area make the object active first.
class ReportObjectBase : public ::testing::TestWithParam<double>
{
protected:
    ReportObjectBase() : pin(GetParam()), rs(&owner)
    {
        band = rs.CreateBand(rbtDetail);
        // Corners are given in millimetres, so the object is 30 by 10 mm at either resolution.
        obj = band->CreateObject(rbotText, {MMToPix(10), MMToPix(5)}, {MMToPix(40), MMToPix(15)});
        // Creating an object makes it active, so this is undone, and the repaint counter is
        // cleared after that to let tests count from zero.
        rs.SetActiveObject(nullptr);
        owner.Repaints = 0;
    }
    TPinnedPpi pin;
    TRecordingOwner owner;
    TReportShablon rs;
    TReportBand *band = nullptr;
    TReportBandObject *obj = nullptr;
};

TEST_P(ReportObjectBase, SettersRepaintOnlyOnAChange)
{
    struct Row
    {
        const char *name;
        std::function<void()> set;
    };
    // Each setter gets a value derived from the current one, so the change is real whatever the
    // defaults are. The lambdas run later, one per row, after the counter is reset.
    const Row rows[] = {
        {"TopMM", [&] { obj->SetTopMM(obj->GetTopMM() + 1); }},
        {"LeftMM", [&] { obj->SetLeftMM(obj->GetLeftMM() + 1); }},
        {"Height", [&] { obj->SetHeight(obj->GetHeight() + 1); }},
        {"HeightMM", [&] { obj->SetHeightMM(obj->GetHeightMM() + 1); }},
        {"Width", [&] { obj->SetWidth(obj->GetWidth() + 1); }},
        {"WidthMM", [&] { obj->SetWidthMM(obj->GetWidthMM() + 1); }},
        {"IsFill", [&] { obj->SetIsFill(!obj->IsFill()); }},
        {"FrameColor", [&] { obj->SetFrameColor(obj->FrameColor() + 1); }},
        {"FrameLineType", [&] { obj->SetFrameLineType(obj->FrameLineType() + 1); }},
        {"FrameWidth", [&] { obj->SetFrameWidth(obj->FrameWidth() + 1); }},
        {"IsFrameLeft", [&] { obj->SetIsFrameLeft(!obj->IsFrameLeft()); }},
        {"IsFrameBottom", [&] { obj->SetIsFrameBottom(!obj->IsFrameBottom()); }},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        owner.Repaints = 0;
        r.set();
        EXPECT_EQ(owner.Repaints, 1);
    }
    // The values held: nothing.
    owner.Repaints = 0;
    // Writing back the value just read must be recognised as no change, also for those millimetre
    // setters whose value has been converted from pixels.
    obj->SetTopMM(obj->GetTopMM());
    obj->SetLeftMM(obj->GetLeftMM());
    obj->SetHeight(obj->GetHeight());
    obj->SetWidth(obj->GetWidth());
    obj->SetIsFill(obj->IsFill());
    obj->SetFillColor(obj->FillColor());
    obj->SetFrameColor(obj->FrameColor());
    obj->SetFrameLineType(obj->FrameLineType());
    obj->SetFrameWidth(obj->FrameWidth());
    obj->SetIsFrameTop(obj->IsFrameTop());
    EXPECT_EQ(owner.Repaints, 0);
}

TEST_P(ReportObjectBase, FillColorTurnsTheFillOnOnlyWhenItChanges)
{
    ASSERT_FALSE(obj->IsFill());
    // White is the colour already held, so the setter returns early and the fill stays off. A
    // different colour switches it on with a single repaint.
    obj->SetFillColor(0xFFFFFF);
    EXPECT_FALSE(obj->IsFill());
    EXPECT_EQ(owner.Repaints, 0);
    obj->SetFillColor(0x00FF00);
    EXPECT_TRUE(obj->IsFill());
    EXPECT_EQ(owner.Repaints, 1);
}

TEST_P(ReportObjectBase, NegativeSizesBecomeZero)
{
    obj->SetHeightMM(-3);
    EXPECT_EQ(obj->GetHeight(), 0);
    // The rectangle has to follow the clamped size, otherwise drawing and hit tests would still
    // see the old one.
    EXPECT_EQ(obj->Rect.Bottom, obj->Rect.Top);
    obj->SetWidth(-10);
    EXPECT_EQ(obj->GetWidth(), 0);
    EXPECT_EQ(obj->Rect.Right, obj->Rect.Left);
    // Shrinking from zero stays at zero, so the clamp also covers relative changes.
    obj->Wide(-5, -5);
    EXPECT_EQ(obj->GetWidth(), 0);
    EXPECT_EQ(obj->GetHeight(), 0);
    band->SetHeightMM(-1);
    EXPECT_EQ(band->GetHeight(), 0);
}

TEST_P(ReportObjectBase, MillimetresRoundTrip)
{
    for (double mm : {25.4, 0.5, 12.34, 100.0}) {
        obj->SetWidthMM(mm);
        EXPECT_DOUBLE_EQ(obj->GetWidthMM(), mm);
        obj->SetTopMM(mm);
        EXPECT_DOUBLE_EQ(obj->GetTopMM(), mm);
        // Setting the top moves the object without resizing it, so the bottom edge must follow.
        EXPECT_NEAR(obj->Rect.Bottom - obj->Rect.Top, obj->GetHeight(), 1e-9);
    }
    obj->SetWidthMM(25.4);
    // 25.4 mm is one inch, so the width in pixels equals the resolution under test.
    EXPECT_DOUBLE_EQ(obj->GetWidth(), GetParam());
    EXPECT_DOUBLE_EQ(obj->AsJSON().value(QLatin1String("Width")).toDouble(), 25.4);
}

TEST_P(ReportObjectBase, CaptionIgnoresBlankAndRefillsTheStructure)
{
    const int fills = owner.StructFills;
    // Only spaces count as blank: the old caption stays and the structure is not refilled. A
    // caption with some text is stored with its outer spaces.
    obj->SetCaption(QStringLiteral("   "));
    EXPECT_EQ(obj->GetCaption(), QStringLiteral("Текст"));
    EXPECT_EQ(owner.StructFills, fills);
    obj->SetCaption(QStringLiteral(" Заголовок "));
    EXPECT_EQ(obj->GetCaption(), QStringLiteral(" Заголовок "));
    EXPECT_EQ(owner.StructFills, fills + 1);
}

TEST_P(ReportObjectBase, HitTestWidensOnlyTheActiveObject)
{
    const TRealRect r = obj->GetRect();
    // Two points outside the corner, 5 and 7 pixels away. While the object is active the first one
    // hits and the second does not, so the margin lies between them.
    const TRealPoint corner{r.Left, r.Top}, outside{r.Left - 5, r.Top - 5}, far{r.Left - 7, r.Top};
    EXPECT_EQ(obj->GetHitObject(corner, false), obj);
    EXPECT_EQ(obj->GetHitObject(outside, false), nullptr);
    rs.SetActiveObject(obj);
    EXPECT_EQ(obj->GetHitObject(outside, false), obj);
    EXPECT_EQ(obj->GetHitObject(far, false), nullptr);
}

TEST_P(ReportObjectBase, KeyUpNudgesAndShiftAloneResizes)
{
    // The key, the modifiers and the expected change of left, top, width and height. Shift alone
    // turns a move into a resize, but Shift with Ctrl moves again. The letter A changes nothing.
    struct Row
    {
        unsigned key, shift;
        double dl, dt, dw, dh;
    } rows[] = {
        {VK_LEFT, 0, -1, 0, 0, 0},         {VK_UP, 0, 0, -1, 0, 0},
        {VK_RIGHT, 0, 1, 0, 0, 0},         {VK_DOWN, 0, 0, 1, 0, 0},
        {VK_RIGHT, MK_SHIFT, 0, 0, 1, 0},  {VK_DOWN, MK_SHIFT, 0, 0, 0, 1},
        {VK_RIGHT, MK_SHIFT | MK_CONTROL, 1, 0, 0, 0},
        {VK_RIGHT, MK_CONTROL, 1, 0, 0, 0}, {'A', 0, 0, 0, 0, 0},
    };
    rs.SetActiveObject(obj);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.key * 100 + r.shift);
        // Taken anew for each row, because the changes add up from one row to the next.
        const TRealRect before = obj->Rect;
        const double w = obj->GetWidth(), h = obj->GetHeight();
        owner.PropsUpdates = 0;
        owner.Repaints = 0;
        TMessage m = KeyMessage(WM_KEYUP, r.key, r.shift);
        obj->EventsHandler(m);
        EXPECT_DOUBLE_EQ(obj->Rect.Left, before.Left + r.dl);
        EXPECT_DOUBLE_EQ(obj->Rect.Top, before.Top + r.dt);
        EXPECT_DOUBLE_EQ(obj->GetWidth(), w + r.dw);
        EXPECT_DOUBLE_EQ(obj->GetHeight(), h + r.dh);
        // The handler refreshes properties and repaints once per key release, even for a key that
        // moves nothing.
        EXPECT_EQ(owner.PropsUpdates, 1);
        EXPECT_EQ(owner.Repaints, 1);
    }
    const TRealRect before = obj->Rect;
    // Nudging happens on key release, so the press must leave the object alone or one stroke would
    // count twice.
    TMessage down = KeyMessage(WM_KEYDOWN, VK_RIGHT);
    obj->EventsHandler(down);
    EXPECT_EQ(obj->Rect, before);
}

TEST_P(ReportObjectBase, EditFrameCallbacksMoveAndScaleTheObject)
{
    owner.View.dScale = 2;
    owner.View.DeltaX = 30;
    rs.SetActiveObject(obj);
    // The cast shows that the report really holds the recording frame, whose list of calls is read
    // below.
    auto *frame = dynamic_cast<TRecordingEditFrame *>(rs.EditFrame.get());
    ASSERT_NE(frame, nullptr);
    const TEditFrameCallbacks &cb = frame->Callbacks();
    EXPECT_EQ(frame->Mode(), opTranslate);
    EXPECT_EQ(frame->Rect(), obj->GetRect());
    EXPECT_EQ(cb.Element, obj);

    const TRealRect start = obj->Rect;
    TTransformData t;
    // The shift is in screen pixels. At factor 2, (10, -4) moves the object by (5, -2).
    t.InitTranslate(10, -4);
    EXPECT_TRUE(cb.OnElemTransform(owner.View, t));
    EXPECT_DOUBLE_EQ(obj->Rect.Left, start.Left + 5);
    EXPECT_DOUBLE_EQ(obj->Rect.Top, start.Top - 2);
    EXPECT_TRUE(frame->Calls.contains(QStringLiteral("Adjust")));
    EXPECT_EQ(frame->Rect(), obj->GetRect());

    const TRealRect abs = obj->GetRect();
    const TRealPoint c = abs.Center();
    TTransformData s;
    // Scaling about the object's own centre must leave that centre in place while the width
    // doubles and the height halves.
    s.InitScale(c.X, c.Y, 2, 0.5);
    EXPECT_TRUE(cb.OnElemTransform(owner.View, s));
    EXPECT_NEAR(obj->GetRect().Center().X, c.X, 1e-9);
    EXPECT_NEAR(obj->GetRect().Center().Y, c.Y, 1e-9);
    EXPECT_NEAR(obj->GetWidth(), abs.Width() * 2, 1e-6);
    EXPECT_NEAR(obj->GetHeight(), abs.Height() * 0.5, 1e-6);

    const TRealRect kept = obj->Rect;
    TTransformData rot;
    rot.InitRotate(0.5, c.X, c.Y);
    // Rotation and skew are reported as handled, yet the rectangle stays the same, because the
    // object supports neither.
    EXPECT_TRUE(cb.OnElemTransform(owner.View, rot));
    rot.Operation = opSkew;
    EXPECT_TRUE(cb.OnElemTransform(owner.View, rot));
    EXPECT_EQ(obj->Rect, kept);

    owner.Repaints = 0;
    cb.OnEndUpdate(false);
    EXPECT_EQ(owner.Repaints, 1);
    const TRealRect g = obj->GetRect();
    // The point is in pixels scaled by the third argument. One pixel to the left at factor 2 is
    // half a design pixel outside and already misses, so this test has no margin although the
    // object is active.
    EXPECT_TRUE(cb.OnHitTestElem(g.Left * 2, g.Top * 2, 2));
    EXPECT_FALSE(cb.OnHitTestElem(g.Left * 2 - 1, g.Top * 2, 2));
}

TEST_P(ReportObjectBase, GridSnapIsAnchoredAtTheMargins)
{
    rs.SetActiveObject(obj);
    const auto &cb = rs.EditFrame->Callbacks();
    ASSERT_TRUE(cb.OnGridAlign);
    int x = 123, y = 77;
    // With the grid off, the callback returns false and leaves the coordinates as they are.
    EXPECT_FALSE(cb.OnGridAlign(x, y));
    EXPECT_EQ(x, 123);

    rs.isAlignGrid = true;
    rs.GridStep = MMToPix(5);
    rs.LeftMargin = MMToPix(20);
    rs.TopMargin = MMToPix(15);
    for (double dScale : {1.0, 1.5}) {
        owner.View.dScale = dScale;
        owner.View.DeltaX = 7;
        owner.View.DeltaY = -3;
        for (int px : {0, 50, 123, 300}) {
            x = px;
            y = px;
            ASSERT_TRUE(cb.OnGridAlign(x, y));
            // Undoes the view to get millimetres on the sheet: add the offset, divide by the zoom,
            // convert. Counted in 5 mm steps from the margins, the result must be close to a whole
            // number.
            const double mmX = PixToMM((x + 7) / dScale), mmY = PixToMM((y - 3) / dScale);
            const double kx = (mmX - 20) / 5, ky = (mmY - 15) / 5;
            // A snapped point is still a whole screen pixel. Half a pixel at 96 ppi and zoom 1 is
            // 0.13 mm, or 0.026 of a step, which fits in the 0.05 allowed.
            EXPECT_NEAR(kx, std::round(kx), 0.05) << px;
            EXPECT_NEAR(ky, std::round(ky), 0.05) << px;
        }
    }
    // A zero step would mean a division by zero, and a negative one makes no sense, so both act as
    // if the grid were off.
    for (double step : {0.0, -5.0}) {
        rs.GridStep = step;
        x = 123;
        EXPECT_FALSE(cb.OnGridAlign(x, y));
        EXPECT_EQ(x, 123);
    }
}

TEST_P(ReportObjectBase, FillAndCornerMarksDrawOnTheScreenRectangle)
{
    obj->SetRect({10, 10}, {50, 30}, true);
    // Empty text keeps glyphs off the pixels probed below.
    static_cast<TReportTextObject *>(obj)->SetText(QString());
    obj->SetFillColor(0x0000FF);
    TCanvas c(200, 200);
    const double bl = band->Rect.Left, bt = band->Rect.Top;
    // Shifts the view to the band's corner, so the object falls inside the small canvas wherever
    // the band is on the sheet.
    c.View.DeltaX = RoundToInt(bl);
    c.View.DeltaY = RoundToInt(bt);
    obj->Draw(c.View, false);
    const TRect r = obj->ScreenRect(c.View);
    EXPECT_EQ(c.Pixel(r.Left + 5, r.Top + 5), 0xFF0000u);    // red fill
    EXPECT_EQ(c.Pixel(r.Left, r.Top), 0x000000u);            // corner mark
    EXPECT_EQ(c.Pixel(r.Left + 2, r.Top), 0x000000u);
    EXPECT_EQ(c.Pixel(r.Right, r.Bottom - 2), 0x000000u);
    // One pixel beyond the corner stays white, so neither the fill nor the marks spill outside the
    // rectangle.
    EXPECT_EQ(c.Pixel(r.Right + 1, r.Bottom + 1), 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Ppi, ReportObjectBase, ::testing::Values(96.0, 120.0));

} // namespace
