// The drawn edit frame on a hand-made element: its grips, what a press finds, what drags do to
// the element and the frame, and what is painted.
#include "schematic/VLEditFrame.h"
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// A rectangle standing for an element: the frame's callbacks act on it and record what came.
struct TFakeElem
{
    TRealRect R;
    bool Refuse = false;
    int Transforms = 0, Begins = 0, Ends = 0;
    double Angle = 0;

    TEditFrameCallbacks Callbacks()
    {
        TEditFrameCallbacks c;
        c.Element = this;
        c.OnGetElemRect = [this] { return R; };
        c.OnHitTestElem = [this](double X, double Y, double Sc) { return R.HitPoint(TRealPoint{X / Sc, Y / Sc}); };
        c.OnElemTransform = [this](const TSchemViewParams &vp, const TTransformData &d) {
            if (Refuse)
                return false;
            ++Transforms;
            switch (d.Operation) {
            case opTranslate: R.Offset(d.DX / vp.dScale, d.DY / vp.dScale); break;
            case opScale: R.Scale(d.Center.X, d.Center.Y, d.KX, d.KY); break;
            case opRotate: Angle += d.Angle; break;
            default: break;
            }
            return true;
        };
        c.OnBeginUpdate = [this](bool) { ++Begins; };
        c.OnEndUpdate = [this](bool) { ++Ends; };
        return c;
    }
};

TSchemViewParams View(double Sc = 1, int DX = 0, int DY = 0)
{
    TSchemViewParams v;
    v.dScale = Sc;
    v.DeltaX = DX;
    v.DeltaY = DY;
    return v;
}

void Press(TVLEditFrame &f, int x, int y, unsigned keys = MK_LBUTTON)
{
    TMessage m = TMessage::Make(WM_LBUTTONDOWN, keys, x, y);
    f.DoLButtonDown(m);
}
void Move(TVLEditFrame &f, int x, int y, unsigned keys = MK_LBUTTON)
{
    TMessage m = TMessage::Make(WM_MOUSEMOVE, keys, x, y);
    f.DoMouseMove(nullptr, m);
}
void Release(TVLEditFrame &f, int x, int y)
{
    TMessage m = TMessage::Make(WM_LBUTTONUP, 0, x, y);
    f.DoLButtonUp(m);
}

bool Near(const TRealRect &a, const TRealRect &b)
{
    return std::fabs(a.Left - b.Left) < 1e-9 && std::fabs(a.Right - b.Right) < 1e-9 && std::fabs(a.Top - b.Top) < 1e-9
           && std::fabs(a.Bottom - b.Bottom) < 1e-9;
}

std::string Str(const TRealRect &r)
{
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + " - " + std::to_string(r.Right) + ", "
           + std::to_string(r.Bottom) + ")";
}

} // namespace

TEST(VLEditFrame, MarkersStandAtCornersSidesAndCentreForEachLocation)
{
    struct Case
    {
        const char *name;
        TRealRect world;      // left, right, top, bottom
        double sc;
        TResizeMarkerLocation loc;
        TRect frame;          // left, top, right, bottom in pixels
        TRect nw, n, e, se, centre;
    };
    const Case cases[] = {
        {"outside", {10, 50, 20, 40}, 1, rmlOutside, {10, 20, 50, 40},
         {4, 14, 10, 20}, {27, 14, 33, 20}, {50, 27, 56, 33}, {50, 40, 56, 46}, {27, 27, 33, 33}},
        {"inside", {10, 50, 20, 40}, 1, rmlInside, {10, 20, 50, 40},
         {10, 20, 16, 26}, {27, 20, 33, 26}, {44, 27, 50, 33}, {44, 34, 50, 40}, {27, 27, 33, 33}},
        {"centred", {10, 50, 20, 40}, 1, rmlCentered, {10, 20, 50, 40},
         {7, 17, 13, 23}, {27, 17, 33, 23}, {47, 27, 53, 33}, {47, 37, 53, 43}, {27, 27, 33, 33}},
        // Half-pixel sides round outwards; the scale applies before.
        {"scaled, rounded out", {5.25, 20.5, 10.25, 15.5}, 2, rmlOutside, {10, 20, 41, 31},
         {4, 14, 10, 20}, {22, 14, 28, 20}, {41, 22, 47, 28}, {41, 31, 47, 37}, {22, 22, 28, 28}},
        {"small", {0, 2, 0, 2}, 1, rmlOutside, {0, 0, 2, 2},
         {-6, -6, 0, 0}, {-2, -6, 4, 0}, {2, -2, 8, 4}, {2, 2, 8, 8}, {-2, -2, 4, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFakeElem e{c.world};
        TVLEditFrame f(View(c.sc), opTranslate, e.Callbacks());
        f.SetMarkerLocation(c.loc);
        const TSelectionFrameDrawData d = f.CalcDrawData(View(c.sc));
        EXPECT_EQ(d.FrameRect, c.frame);
        EXPECT_EQ(d.ResizeMarkers[sdNW], c.nw);
        EXPECT_EQ(d.ResizeMarkers[sdN], c.n);
        EXPECT_EQ(d.ResizeMarkers[sdE], c.e);
        EXPECT_EQ(d.ResizeMarkers[sdSE], c.se);
        EXPECT_EQ(d.CenterMarker, c.centre);
        EXPECT_EQ(d.DeniedMarkers, 0u);
        for (const TRect &r : d.ResizeMarkers) {
            EXPECT_EQ(r.Right - r.Left, 6);
            EXPECT_EQ(r.Bottom - r.Top, 6);
        }
    }
}

TEST(VLEditFrame, FlatFramesDenyTheirMarkersButStillTakeThePress)
{
    struct Case
    {
        const char *name;
        TRealRect world;
        TSides denied;
        TSide pressed;
    };
    const TSides across = SideBit(sdNE) | SideBit(sdNW) | SideBit(sdSE) | SideBit(sdSW);
    const Case cases[] = {
        {"zero width", {30, 30, 10, 50}, across | SideBit(sdE) | SideBit(sdW), sdE},
        {"zero height", {10, 50, 30, 30}, across | SideBit(sdN) | SideBit(sdS), sdS},
        {"point", {30, 30, 30, 30}, 0xFFu, sdNW},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFakeElem e{c.world};
        TVLEditFrame f(View(), opTranslate, e.Callbacks());
        const TSelectionFrameDrawData d = f.CalcDrawData(View());
        EXPECT_EQ(d.DeniedMarkers, c.denied);
        const TRect m = d.ResizeMarkers[c.pressed];
        // The corner of a point frame lies in several markers: the press must find the pressed one
        // or another denied one; either way no resize starts.
        Press(f, m.Left + 1, m.Top + 1);
        EXPECT_TRUE(f.Handled());
        EXPECT_EQ(f.HitElement(), heNone);
        Move(f, m.Left + 21, m.Top + 31);
        EXPECT_EQ(e.Transforms, 0);
        EXPECT_TRUE(Near(e.R, c.world)) << Str(e.R);
    }
}

TEST(VLEditFrame, DragsMoveAndScaleTheElement)
{
    // The frame (10, 20) - (50, 40) at scale 2, offset (5, 10): pixels (15, 30) - (95, 70).
    const TRealRect start{10, 50, 20, 40};
    struct Case
    {
        const char *name;
        TPoint from, to;
        unsigned keys;
        bool proportional;
        TRealRect expect;
        int transforms;
    };
    const Case cases[] = {
        {"body", {50, 50}, {70, 40}, MK_LBUTTON, false, {20, 60, 15, 35}, 1},
        {"body, Shift: across only", {50, 50}, {70, 40}, MK_LBUTTON | MK_SHIFT, false, {20, 60, 20, 40}, 1},
        {"body, Ctrl: up and down only", {50, 50}, {70, 40}, MK_LBUTTON | MK_CONTROL, false, {10, 50, 15, 35}, 1},
        {"east grip", {98, 50}, {138, 50}, MK_LBUTTON, false, {10, 70, 20, 40}, 1},
        {"west grip", {12, 50}, {52, 50}, MK_LBUTTON, false, {30, 50, 20, 40}, 1},
        {"north grip", {55, 27}, {55, 47}, MK_LBUTTON, false, {10, 50, 30, 40}, 1},
        {"south grip", {55, 73}, {55, 113}, MK_LBUTTON, false, {10, 50, 20, 60}, 1},
        {"south-east grip", {98, 73}, {138, 113}, MK_LBUTTON, false, {10, 70, 20, 60}, 1},
        {"north-west grip", {12, 27}, {32, 37}, MK_LBUTTON, false, {20, 50, 25, 40}, 1},
        {"south-east grip, proportional", {98, 73}, {178, 83}, MK_LBUTTON, true, {10, 60, 20, 45}, 1},
        {"north-east grip, proportional", {98, 27}, {138, 17}, MK_LBUTTON, true, {10, 60, 15, 40}, 1},
        // Back to the grab point: factors 1.
        {"east grip, back at the grab", {98, 50}, {98, 50}, MK_LBUTTON, false, start, 1},
        // The east side dragged onto the west one: the frame would collapse.
        {"east grip onto the west side", {98, 50}, {18, 50}, MK_LBUTTON, false, start, 0},
        // A press away from the frame moves nothing.
        {"away", {150, 150}, {190, 170}, MK_LBUTTON, false, start, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFakeElem e{start};
        TVLEditFrame f(View(2, 5, 10), opTranslate, e.Callbacks());
        if (c.proportional)
            f.SetOptions(f.Options() | FrameOpt(sfoProportional));
        Press(f, c.from.X, c.from.Y, c.keys);
        Move(f, c.to.X, c.to.Y, c.keys);
        Release(f, c.to.X, c.to.Y);
        EXPECT_EQ(e.Transforms, c.transforms);
        EXPECT_TRUE(Near(e.R, c.expect)) << Str(e.R);
        EXPECT_TRUE(Near(f.FrameRect(), e.R)) << Str(f.FrameRect());
        EXPECT_EQ(f.HitElement(), heNone);
    }
}

TEST(VLEditFrame, ADragInManyStepsAddsUpAndSurvivesLeavingTheWindow)
{
    TFakeElem e{{10, 50, 20, 40}};
    TVLEditFrame f(View(), opTranslate, e.Callbacks());
    Press(f, 20, 30);
    // Left of the window: the point is negative, not 65,536 pixels to the right.
    for (int x : {10, 0, -15, -30})
        Move(f, x, 30);
    Release(f, -30, 30);
    EXPECT_TRUE(Near(e.R, {-40, 0, 20, 40})) << Str(e.R);
    // The east grip dragged out of the window to the left flips the frame over its west side by
    // the few pixels travelled, never by thousands.
    Press(f, 2, 30);
    Move(f, -45, -5);
    EXPECT_TRUE(Near(e.R, {-40, -47, 20, 40})) << Str(e.R);
}

TEST(VLEditFrame, RefusedOrUnreadableTransformsLeaveTheFrame)
{
    TFakeElem e{{10, 50, 20, 40}};
    TVLEditFrame f(View(), opTranslate, e.Callbacks());
    e.Refuse = true;
    Press(f, 20, 30);
    Move(f, 40, 30);
    EXPECT_TRUE(Near(f.FrameRect(), {10, 50, 20, 40}));
    EXPECT_EQ(e.Begins, 1);
    EXPECT_EQ(e.Ends, 1);
    e.Refuse = false;
    TTransformData d;
    d.InitScale(10, 20, std::nan(""), 1);
    EXPECT_FALSE(f.DoTransform(d));
    d.InitTranslate(INFINITY, 0);
    EXPECT_FALSE(f.DoTransform(d));
    EXPECT_EQ(e.Transforms, 0);
    EXPECT_TRUE(Near(f.FrameRect(), {10, 50, 20, 40}));
    // A flat frame scaled across would stay flat: refused; along it, taken.
    TFakeElem flat{{30, 30, 10, 50}};
    TVLEditFrame h(View(), opTranslate, flat.Callbacks());
    d.InitScale(30, 10, 2, 1.5);
    EXPECT_FALSE(h.DoTransform(d));
    EXPECT_TRUE(Near(h.FrameRect(), {30, 30, 10, 50}));
    d.InitScale(30, 10, 1, 1.5);
    EXPECT_TRUE(h.DoTransform(d));
    EXPECT_TRUE(Near(flat.R, {30, 30, 10, 70})) << Str(flat.R);
    // A view without a scale offers nothing to press.
    for (double sc : {0.0, std::nan("")}) {
        TVLEditFrame g(View(sc), opTranslate, e.Callbacks());
        Press(g, 20, 30);
        Move(g, 40, 30);
        EXPECT_FALSE(g.Handled());
        EXPECT_EQ(e.Transforms, 0);
        EXPECT_TRUE(Near(e.R, {10, 50, 20, 40}));
    }
}

TEST(VLEditFrame, RotateModeTurnsByVerticalTravelAboutAMovablePivot)
{
    TFakeElem e{{10, 50, 20, 40}};
    TVLEditFrame f(View(), opRotate, e.Callbacks());
    EXPECT_TRUE(f.Has(sfoCenterMarker));
    EXPECT_DOUBLE_EQ(f.OporPoint().X, 30);
    EXPECT_DOUBLE_EQ(f.OporPoint().Y, 30);
    // A drag away from the frame turns: one degree a pixel of vertical travel.
    Press(f, 100, 100);
    Move(f, 130, 112);
    Move(f, 100, 107);
    Release(f, 100, 107);
    EXPECT_DOUBLE_EQ(e.Angle, 7);
    // A drag on the body does not.
    Press(f, 20, 25);
    Move(f, 20, 60);
    Release(f, 20, 60);
    EXPECT_DOUBLE_EQ(e.Angle, 7);
    // The pivot goes to a pressed grip's centre, back to the centre marker, to a Ctrl-click.
    Press(f, 52, 42); // south-east grip (50, 40) - (56, 46)
    EXPECT_DOUBLE_EQ(f.OporPoint().X, 53);
    EXPECT_DOUBLE_EQ(f.OporPoint().Y, 43);
    Release(f, 52, 42);
    Press(f, 30, 30);
    EXPECT_DOUBLE_EQ(f.OporPoint().X, 30);
    EXPECT_DOUBLE_EQ(f.OporPoint().Y, 30);
    Release(f, 30, 30);
    Press(f, 200, 150, MK_LBUTTON | MK_CONTROL);
    EXPECT_DOUBLE_EQ(f.OporPoint().X, 200);
    EXPECT_DOUBLE_EQ(f.OporPoint().Y, 150);
    // A plain click away leaves it.
    Press(f, 120, 10);
    EXPECT_DOUBLE_EQ(f.OporPoint().X, 200);
    // The turn goes about the pivot.
    TTransformData seen;
    TEditFrameCallbacks c = e.Callbacks();
    c.OnElemTransform = [&](const TSchemViewParams &, const TTransformData &d) {
        seen = d;
        return true;
    };
    TVLEditFrame g(View(2), opRotate, c);
    Press(g, 300, 300, MK_LBUTTON | MK_CONTROL);
    Move(g, 300, 290, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(seen.Operation, opRotate);
    EXPECT_DOUBLE_EQ(seen.Angle, -10);
    EXPECT_DOUBLE_EQ(seen.Center.X, 150);
    EXPECT_DOUBLE_EQ(seen.Center.Y, 150);
}

TEST(VLEditFrame, PaintsTheDottedFrameBlackGripsAndRedPivot)
{
    TFakeElem e{{20, 80, 30, 70}};
    QImage img(120, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        TSchemViewParams v = View();
        v.Cnv = &p;
        TVLEditFrame f(v, opRotate, e.Callbacks());
        f.Draw(v);
    }
    auto at = [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFF; };
    // Grips: 6 x 6 black squares outside the corners, at the sides' middles; the centre one.
    for (QPoint p : {QPoint(14, 24), QPoint(19, 29), QPoint(80, 70), QPoint(85, 75), QPoint(47, 24), QPoint(80, 47),
                     QPoint(47, 47)})
        EXPECT_EQ(at(p.x(), p.y()), 0u) << p.x() << "," << p.y();
    EXPECT_EQ(at(13, 24), 0xFFFFFFu);
    EXPECT_EQ(at(86, 75), 0xFFFFFFu);
    // The border: a dotted line, some of its pixels black, some left white.
    int black = 0, white = 0;
    for (int x = 26; x < 44; ++x)
        (at(x, 30) == 0 ? black : white)++;
    EXPECT_GT(black, 4);
    EXPECT_GT(white, 4);
    // The pivot over the centre grip: red.
    EXPECT_EQ(at(50, 52), 0xFF0000u);
}

TEST(VLEditFrame, WideBordersInvertThroughTheHatch)
{
    // The hatch: a dot every 4 pixels, rows shifted by 2.
    EXPECT_TRUE(TVLEditFrame::HatchBit(0, 0));
    EXPECT_TRUE(TVLEditFrame::HatchBit(4, 2));
    EXPECT_TRUE(TVLEditFrame::HatchBit(2, 1));
    EXPECT_FALSE(TVLEditFrame::HatchBit(1, 0));
    EXPECT_FALSE(TVLEditFrame::HatchBit(0, 1));
    TFakeElem e{{20, 80, 30, 70}};
    QImage img(120, 120, QImage::Format_RGB32);
    img.fill(QColor(0x10, 0x20, 0x30));
    QPainter p(&img);
    TSchemViewParams v = View();
    v.Cnv = &p;
    TVLEditFrame f(v, opTranslate, e.Callbacks());
    f.SetOptions(FrameOpt(sfoWideBorder));
    f.Draw(v);
    p.end();
    // The north border (20, 24) - (80, 30): (24, 24) is a hatch dot, (25, 24) is not.
    EXPECT_EQ(img.pixel(24, 24) & 0xFFFFFF, 0xEFDFCFu);
    EXPECT_EQ(img.pixel(25, 24) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(img.pixel(26, 25) & 0xFFFFFF, 0xEFDFCFu);
    // Drawn twice it is gone.
    QPainter q(&img);
    v.Cnv = &q;
    f.Draw(v);
    q.end();
    EXPECT_EQ(img.pixel(24, 24) & 0xFFFFFF, 0x102030u);
}

TEST(VLEditFrame, AFrameOffTheSchematicFollowsItsOwnersViewAndGrid)
{
    // The report designer's way: no schematic window; its drawing brings the view up to date and
    // its grid takes the dragged point, the frame's left-top corner landing on the grid.
    TFakeElem e{{10, 50, 20, 40}};
    TEditFrameCallbacks c = e.Callbacks();
    c.OnGridAlign = [](int &X, int &Y) {
        X = (X + 5) / 10 * 10;
        Y = (Y + 5) / 10 * 10;
        return true;
    };
    TVLEditFrame f(View(1), opTranslate, c);
    f.Draw(View(2));
    Press(f, 40, 60); // inside the frame only at scale 2
    EXPECT_EQ(f.HitElement(), heBody);
    Move(f, 47, 63);
    Release(f, 47, 63);
    // (50, 60) on the grid less the corner's (20, 40) pixels: 15 and 10 world units.
    EXPECT_TRUE(Near(e.R, {25, 65, 30, 50})) << Str(e.R);
}
