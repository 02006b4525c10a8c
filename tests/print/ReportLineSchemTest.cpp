// The line object's hit test and dragging; the figure's JSON; the schematic object's view, pan
// and zoom.
#include "PrintTestKit.h"
#include "RecordingSchemWindow.h"
#include "print/PrintMessages.h"
#include "print/report/VLReportBand.h"
#include "print/report/VLReportGeometryObject.h"
#include "print/report/VLReportLineObject.h"
#include "print/report/VLReportSchemObject.h"
#include "schematic/VLBaseSchem.h"
#include "shell/SchemFormBase.h"
#include <QJsonDocument>

namespace {

// Drives the line, figure and schematic objects of a report and checks the state, JSON or drawing
// that results. Line tests send mouse messages in sheet coordinates and compare the end points,
// allowing for the rounding to whole pixels. Schematic tests install a recording window through
// the global SchemWindows hook, draw, and compare the view handed to the window with one worked
// out in the test. Line and schematic tests run at 96 and at 120 ppi, the figure test at 96 only.
class ReportLines : public ::testing::TestWithParam<double>
{
protected:
    // The line runs from (100, 20) to (20, 60), leftwards and down. Left therefore holds the start
    // and is greater than Right, which the tests below must see preserved.
    ReportLines() : pin(GetParam()), rs(&owner)
    {
        band = rs.CreateBand(rbtDetail);
        line = static_cast<TReportLineObject *>(band->CreateObject(rbotLine, {100, 20}, {20, 60}));
    }
    // Turns a point given relative to the band into the sheet coordinates that hit tests and mouse
    // messages use.
    TRealPoint Abs(double x, double y) const { return {band->Rect.Left + x, band->Rect.Top + y}; }
    // Messages carry whole pixels, so the position is rounded here, and tests that predict a drag
    // have to round in the same way.
    void Send(unsigned Msg, unsigned Keys, const TRealPoint &P)
    {
        TMessage m = TMessage::Make(Msg, Keys, RoundToInt(P.X), RoundToInt(P.Y));
        line->EventsHandler(m);
    }
    TPinnedPpi pin;
    TRecordingOwner owner;
    TReportShablon rs;
    TReportBand *band;
    TReportLineObject *line;
};

TEST_P(ReportLines, HitToleranceFollowsTheSegment)
{
    line->SetFrameWidth(4);
    EXPECT_EQ(line->GetHitObject(Abs(60, 40), false), line); // on the segment
    EXPECT_EQ(line->GetHitObject(Abs(100, 20), false), line);
    // Perpendicular distance 3 = width / 2 + 1: still a hit; 3.2: none.
    const double nx = 40 / std::hypot(80, 40), ny = 80 / std::hypot(80, 40);
    // (nx, ny) is the unit normal of the direction (-80, 40), about (0.447, 0.894), so the factor
    // is the true distance from the segment. 2.99 instead of 3 keeps floating point error off the
    // limit.
    EXPECT_EQ(line->GetHitObject(Abs(60 + 2.99 * nx, 40 + 2.99 * ny), false), line);
    EXPECT_EQ(line->GetHitObject(Abs(60 + 3.2 * nx, 40 + 3.2 * ny), false), nullptr);
    EXPECT_EQ(line->GetHitObject(Abs(103.5, 20), false), nullptr); // beyond the end
    // A line gives no in-place editor.
    EXPECT_EQ(line->SetInEdit(), nullptr);
}

TEST_P(ReportLines, EndPointGrab)
{
    // The result is 0 for the start, 1 for the end and -1 for neither. The offset (3, -3) is 4.24
    // pixels away and still grabs, while (4, 0) does not, so the limit applies to each axis and
    // not to the radius.
    EXPECT_EQ(line->EndPointAt(Abs(103, 17)), 0);
    EXPECT_EQ(line->EndPointAt(Abs(20, 63)), 1);
    EXPECT_EQ(line->EndPointAt(Abs(104, 20)), -1);
    EXPECT_EQ(line->EndPointAt(Abs(60, 40)), -1);
    Send(WM_MOUSEMOVE, 0, Abs(100, 20));
    EXPECT_EQ(owner.Cursor, Qt::CrossCursor);
    Send(WM_MOUSEMOVE, 0, Abs(60, 40));
    EXPECT_EQ(owner.Cursor, Qt::ArrowCursor);
}

TEST_P(ReportLines, DraggingEitherEndOrTheBody)
{
    const double bl = band->Rect.Left, bt = band->Rect.Top;
    // Predicts where a dragged point lands: the absolute position is rounded as in Send and made
    // relative to the band again. With the band at 75.6, x = 120 becomes 196 - 75.6 = 120.4.
    auto snapX = [&](double x) { return RoundToInt(bl + x) - bl; };
    auto snapY = [&](double y) { return RoundToInt(bt + y) - bt; };
    // For the body, both ends are expected to shift by the difference of the rounded press and
    // target positions. For an end, the grabbed point takes the rounded target and the other one
    // stays.
    struct Row
    {
        const char *name;
        TRealPoint press, to;
        TRealRect expected; // Left (start X), Right (end X), Top (start Y), Bottom (end Y)
    } rows[] = {
        {"start", {100, 20}, {120, 10}, {snapX(120), 20, snapY(10), 60}},
        {"end", {20, 60}, {30, 80}, {100, snapX(30), 20, snapY(80)}},
        {"body", {60, 40}, {70, 45}, {100 + snapX(70) - snapX(60), 20 + snapX(70) - snapX(60), 20 + snapY(45) - snapY(40), 60 + snapY(45) - snapY(40)}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Each row moves the line, so the starting position is restored first.
        line->SetRect({100, 20}, {20, 60}, false);
        Send(WM_LBUTTONDOWN, MK_LBUTTON, Abs(r.press.X, r.press.Y));
        // Reset after the press, so the single repaint expected below covers the move and the
        // release together.
        owner.Repaints = 0;
        Send(WM_MOUSEMOVE, MK_LBUTTON, Abs(r.to.X, r.to.Y));
        Send(WM_LBUTTONUP, 0, Abs(r.to.X, r.to.Y));
        // The grabbed part is static, shared by all lines, so a release that left it set would
        // carry over to the next drag.
        EXPECT_EQ(TReportLineObject::GrabbedPart(), -1);
        EXPECT_NEAR(line->Rect.Left, r.expected.Left, 1e-9);
        EXPECT_NEAR(line->Rect.Right, r.expected.Right, 1e-9);
        EXPECT_NEAR(line->Rect.Top, r.expected.Top, 1e-9);
        EXPECT_NEAR(line->Rect.Bottom, r.expected.Bottom, 1e-9);
        // The width is the absolute difference, because Left may be greater than Right.
        EXPECT_DOUBLE_EQ(line->GetWidth(), std::fabs(line->Rect.Right - line->Rect.Left));
        EXPECT_EQ(owner.Repaints, 1);
    }
}

TEST_P(ReportLines, DraggingWithTheGridPutsTheStartOnTheGrid)
{
    rs.isAlignGrid = true;
    rs.GridStep = MMToPix(5);
    const double step = rs.GridStep;
    // Measures in pixels how far a position is from the nearest grid line counted from the margin,
    // and allows half a pixel for rounding. At 96 ppi the step is 18.9, so 38 pixels from the
    // margin is 0.2 off the second line and passes.
    auto onGrid = [&](double absolute, double margin) {
        const double k = (absolute - margin) / step;
        return std::fabs(k - std::round(k)) * step <= 0.5 + 1e-9;
    };
    line->SetRect({100, 20}, {20, 60}, false);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, Abs(60, 40));
    Send(WM_MOUSEMOVE, MK_LBUTTON, Abs(77, 43));
    const TRealRect a = line->GetRect();
    EXPECT_TRUE(onGrid(a.Left, rs.LeftMargin)) << a.Left;
    EXPECT_TRUE(onGrid(a.Top, rs.TopMargin)) << a.Top;
    EXPECT_NEAR(a.Right - a.Left, -80, 1e-9); // the body moved whole
    EXPECT_NEAR(a.Bottom - a.Top, 40, 1e-9);
    Send(WM_LBUTTONUP, 0, Abs(77, 43));

    // Grabs the end at its new place. Now the end goes to the grid while the start must keep its
    // exact value.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, {a.Right, a.Bottom});
    Send(WM_MOUSEMOVE, MK_LBUTTON, {a.Right + 13, a.Bottom + 7});
    const TRealRect b = line->GetRect();
    EXPECT_TRUE(onGrid(b.Right, rs.LeftMargin)) << b.Right;
    EXPECT_TRUE(onGrid(b.Bottom, rs.TopMargin)) << b.Bottom;
    EXPECT_EQ(b.Left, a.Left);
    Send(WM_LBUTTONUP, 0, {0, 0});

    rs.GridStep = 0; // no snapping instead of a failure
    Send(WM_LBUTTONDOWN, MK_LBUTTON, {b.Left, b.Top});
    Send(WM_MOUSEMOVE, MK_LBUTTON, {b.Left + 3, b.Top + 2});
    // Without a grid the start lands on the rounded mouse position, hence the rounding of the old
    // value before 3 is added.
    EXPECT_NEAR(line->GetRect().Left, RoundToInt(b.Left) + 3, 1e-9);
    Send(WM_LBUTTONUP, 0, {0, 0});
}

TEST_P(ReportLines, DirectionKeptThroughJson)
{
    const QJsonObject j = QJsonDocument::fromJson(QJsonDocument(line->AsJSON()).toJson()).object();
    EXPECT_EQ(j.value(QLatin1String("type")).toInt(), 2);
    TReportLineObject back(&rs, band);
    back.FromJSON(j);
    EXPECT_GT(back.Rect.Left, back.Rect.Right);
    // The JSON may lose up to 0.01 mm, which is about 0.004 pixels at 96 ppi.
    EXPECT_NEAR(back.Rect.Left, 100, 0.01 * GetParam() / 25.4);
    EXPECT_EQ(back.GetHitObject(Abs(60, 40), false), &back);
    // This point is on the edge of the bounding rectangle but about 18 pixels from the segment. A
    // line loaded as a plain rectangle would be hit here.
    EXPECT_EQ(back.GetHitObject(Abs(60, 20), false), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ppi, ReportLines, ::testing::Values(96.0, 120.0));

TEST(ReportFigure, RadiusInMillimetresAndTypes)
{
    TPinnedPpi pin(96);
    TRecordingOwner owner;
    TReportShablon rs(&owner);
    TReportBand *band = rs.CreateBand(rbtDetail);
    auto *g = static_cast<TReportGeometryObject *>(band->CreateObject(rbotGeom, {0, 0}, {100, 50}));
    g->SetRadiusRectMM(5);
    const int px = g->RadiusRect();
    // The radius is kept in whole pixels: 5 mm is 18.9 pixels at 96 ppi and is stored as 19.
    EXPECT_EQ(px, RoundToInt(MMToPix(5)));
    g->SetTypeFigure(1);
    // 19 pixels are really 5.03 mm, so the getter has to round for the user to see the 5 that was
    // entered.
    EXPECT_EQ(g->RadiusRectMM(), 5);
    const QJsonObject j = g->AsJSON();
    EXPECT_EQ(j.value(QLatin1String("type")).toInt(), 3);
    // JSON holds the unrounded millimetres of the stored pixels, so loading leads back to exactly
    // 19.
    EXPECT_DOUBLE_EQ(j.value(QLatin1String("RadiusRect")).toDouble(), PixToMM(px));
    TReportGeometryObject back(&rs, band);
    back.FromJSON(j);
    EXPECT_EQ(back.RadiusRect(), px);
    EXPECT_EQ(back.TypeFigure(), 1);
    EXPECT_EQ(back.RadiusRectMM(), 5);
}

// ---------------------------------------------------------------------------------------------


class ReportSchem : public ::testing::TestWithParam<double>
{
protected:
    ReportSchem() : pin(GetParam()), rs(&owner)
    {
        band = rs.CreateBand(rbtDetail);
        // Fractional corners make floor and round give different results, so the view calculation
        // below is sensitive to which one is used. No window is open yet.
        schem = static_cast<TReportSchemObject *>(band->CreateObject(rbotSchem, {30.4, 10.6}, {230.4, 90.6}));
        rs.SetActiveObject(nullptr);
    }
    // The hook is global and its lambda captures this fixture, so it has to be cleared before the
    // window member is destroyed.
    ~ReportSchem() override { SchemWindows = {}; }
    // Kept out of the constructor, so that a test can also check what happens with no window.
    void OpenWindow()
    {
        window.View().DeltaX = 500;
        window.View().DeltaY = -200;
        window.View().iScale = 2000;
        SchemWindows.Active = [this] { return static_cast<TSchemFormBase *>(&window); };
    }
    TPinnedPpi pin;
    TRecordingOwner owner;
    TReportShablon rs;
    TReportBand *band;
    TReportSchemObject *schem;
    TRecordingSchemWindow window;
};

TEST_P(ReportSchem, NewObjectTakesTheWindowsViewAndJsonKeepsIt)
{
    auto *fresh = static_cast<TReportSchemObject *>(band->CreateObject(rbotSchem, {0, 0}, {10, 10}));
    // With no window to take a view from, the scale starts at 1.
    EXPECT_EQ(fresh->Scale(), 1);
    OpenWindow();
    fresh = static_cast<TReportSchemObject *>(band->CreateObject(rbotSchem, {0, 0}, {10, 10}));
    EXPECT_EQ(fresh->DeltaX(), 500);
    EXPECT_EQ(fresh->DeltaY(), -200);
    EXPECT_EQ(fresh->Scale(), 2000);
    const QJsonObject j = fresh->AsJSON();
    EXPECT_EQ(j.value(QLatin1String("type")).toInt(), 4);
    TReportSchemObject back(&rs, band);
    back.FromJSON(j);
    EXPECT_EQ(back.DeltaX(), 500);
    EXPECT_EQ(back.Scale(), 2000);
    QJsonObject small = j;
    // The scale is later used as a divisor, so loading raises 0 and negative values to 1.
    small.insert(QLatin1String("Scale"), 0);
    back.FromJSON(small);
    EXPECT_EQ(back.Scale(), 1);
    small.insert(QLatin1String("Scale"), -40);
    back.FromJSON(small);
    EXPECT_EQ(back.Scale(), 1);
}

TEST_P(ReportSchem, TheViewHandedToTheWindow)
{
    OpenWindow();
    window.BASE_SCALE = 1694;
    schem->SetDeltaX(1000);
    schem->SetDeltaY(400);
    schem->SetScale(500);
    const double ppi = GetParam();
    // The zoom factor and view offsets of the target, and the object's stored scale. Rows with
    // iScale 100 use the stored view as it is, the others convert it.
    struct Row
    {
        double dScale;
        int iScale, deltaX, deltaY, storedScale;
    } rows[] = {
        {1, 100, 0, 0, 500}, {1, 100, 40, -30, 500}, {2, 200, 10, 20, 500}, {0.5, 50, 0, 0, 500},
        {6.25, 600, 100, 50, 500},  // a printer at 600 dots per inch from 96
        {12.5, 1250, 0, 0, 3},      // a small scale printed fine: never 1:0
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.dScale);
        schem->SetScale(r.storedScale);
        // Each Draw appends to these lists, so they are emptied for index 0 to mean the current
        // row.
        window.Views.clear();
        window.Clips.clear();
        window.Angles.clear();
        TCanvas c(50, 50, r.dScale);
        c.View.iScale = r.iScale;
        c.View.DeltaX = r.deltaX;
        c.View.DeltaY = r.deltaY;
        // An arbitrary value: the window must receive a font scale computed from its own base
        // scale, not this one passed through.
        c.View.fontScale = 7;
        schem->Draw(c.View, true);
        ASSERT_EQ(window.Views.size(), 1u);
        const TSchemViewParams &v = window.Views[0];
        const TRect R = schem->ScreenRect(c.View);
        const double e = r.dScale;
        int n = r.storedScale, dx = 1000, dy = 400;
        if (r.iScale != 100) {
            const TRealRect abs = schem->GetRect();
            // The object's corner in output pixels, which enters the offset conversion so that the
            // drawing keeps its place relative to the object.
            const double fx = std::floor(abs.Left) * e - r.deltaX, fy = std::floor(abs.Top) * e - r.deltaY;
            // Finer output needs a smaller scale number: 500 / 6.25 gives 80. For 3 / 12.5 the
            // result 0.24 rounds to 0 and is raised to 1, which avoids dividing by zero below.
            n = std::max(1, RoundToInt(r.storedScale / e));
            // The offset is multiplied by the old scale over the new one, using the rounded n, so
            // the rounding of the scale does not shift the drawing.
            dx = RoundToInt((1000 + fx) * r.storedScale / n - fx);
            dy = RoundToInt((400 + fy) * r.storedScale / n - fy);
        }
        EXPECT_EQ(v.iScale, n);
        EXPECT_GE(v.iScale, 1);
        EXPECT_EQ(v.DeltaX, RoundToInt(dx - R.Left * e));
        EXPECT_EQ(v.DeltaY, RoundToInt(dy - R.Top * e));
        // 0.0254 is metres per inch, so this is pixels per metre of the drawn subject: at 96 ppi
        // and n = 500 about 7.56.
        EXPECT_DOUBLE_EQ(v.dScale, ppi / (n * 0.0254));
        EXPECT_DOUBLE_EQ(v.fontScale, 1694.0 / n);
        EXPECT_EQ(v.ClipR, R);
        EXPECT_EQ(window.Clips[0], R);
        EXPECT_EQ(window.Angles[0], 0);
        // The window paints with the canvas's own painter, not into a picture of its own.
        EXPECT_EQ(v.Cnv, &c.Painter);
    }
}

TEST_P(ReportSchem, AtReportZoom100TheStoredViewIsUsedShiftedToTheCorner)
{
    OpenWindow();
    schem->SetDeltaX(321);
    schem->SetDeltaY(-45);
    schem->SetScale(1500);
    TCanvas c(50, 50, 1);
    c.View.iScale = 100;
    schem->Draw(c.View, false);
    const TRect R = schem->ScreenRect(c.View);
    ASSERT_EQ(window.Views.size(), 1u);
    // The only change to the stored view is the subtraction of the object's screen corner. Scale
    // 1500 goes through untouched.
    EXPECT_EQ(window.Views[0].DeltaX, 321 - R.Left);
    EXPECT_EQ(window.Views[0].DeltaY, -45 - R.Top);
    EXPECT_EQ(window.Views[0].iScale, 1500);
}

TEST_P(ReportSchem, CtrlDragPans)
{
    // At factor 2, a mouse move of (40, -20) is (20, -10) in design pixels. The view offset goes
    // the opposite way, to (-20, 10), so the drawing follows the mouse.
    owner.View.dScale = 2;
    owner.View.DeltaX = 10;
    rs.SetActiveObject(schem);
    auto send = [&](unsigned msg, unsigned keys, int x, int y) {
        TMessage m = TMessage::Make(msg, keys, x, y);
        schem->EventsHandler(m);
    };
    send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 100, 100);
    send(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, 140, 80); // 20 and -10 design pixels
    EXPECT_EQ(schem->DeltaX(), -20);
    EXPECT_EQ(schem->DeltaY(), 10);
    send(WM_MOUSEMOVE, MK_LBUTTON, 200, 200); // Ctrl released: no pan
    EXPECT_EQ(schem->DeltaX(), -20);
    // Shift together with Ctrl does not pan either, even after a large move.
    send(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL | MK_SHIFT, 300, 300);
    EXPECT_EQ(schem->DeltaX(), -20);
}

TEST_P(ReportSchem, CtrlWheelZoomsBySign)
{
    // The wheel step counts by sign only: 120 and 30 both divide 1000 by 1.05 and give 952, while
    // negative steps divide by 0.95 and give 1053. At scale 1 both results round back to 1, so it
    // does not change.
    struct Row
    {
        int scale, delta;
        unsigned keys;
        int expected;
    } rows[] = {
        {1000, 120, MK_CONTROL, RoundToInt(1000 / 1.05)},
        {1000, -120, MK_CONTROL, RoundToInt(1000 / 0.95)},
        {1000, 30, MK_CONTROL, RoundToInt(1000 / 1.05)},  // a fine forward step zooms in
        {1000, -30, MK_CONTROL, RoundToInt(1000 / 0.95)},
        {1000, 0, MK_CONTROL, 1000},
        {1000, 120, 0, 1000},
        {1000, 120, MK_CONTROL | MK_SHIFT, 1000},
        {1, 120, MK_CONTROL, 1},
        {1, -120, MK_CONTROL, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(r.scale).arg(r.delta).arg(r.keys).toStdString());
        schem->SetScale(r.scale);
        schem->SetDeltaX(200);
        schem->SetDeltaY(100);
        TMessage m = WheelMessage(r.keys, r.delta, 5, 5);
        schem->EventsHandler(m);
        EXPECT_EQ(schem->Scale(), r.expected);
        if (r.expected != r.scale) {
            // The zoom is centred on the object's middle on the screen, not on the pointer at (5,
            // 5), so the drawing point shown there stays in place.
            const TRealPoint c = owner.View.LocalToScreen(schem->GetRect().Center());
            EXPECT_EQ(schem->DeltaX(), RoundToInt((200 + c.X) * r.scale / r.expected - c.X));
        } else if (r.scale != 1) {
            EXPECT_EQ(schem->DeltaX(), 200);
        }
    }
}

TEST_P(ReportSchem, WithoutAWindowOnlyFrameAndMarks)
{
    schem->SetIsFrameTop(true);
    TRecordingDevice dev;
    QPainter p(&dev);
    TSchemViewParams v;
    v.Cnv = &p;
    v.iScale = 100;
    schem->Draw(v, true);
    // The painter has to finish before the recorded lines are read and before the device is
    // destroyed.
    p.end();
    // One line, the top frame edge switched on above. Printing without a window must add nothing
    // else and must not fail.
    EXPECT_EQ(dev.Engine.Lines.size(), 1u);
    EXPECT_TRUE(window.Views.empty());
}

INSTANTIATE_TEST_SUITE_P(Ppi, ReportSchem, ::testing::Values(96.0, 120.0));

} // namespace
