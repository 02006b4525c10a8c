// The schematic block: the view the schematic window receives at each page zoom, panning and
// zooming, and a designer without a schematic window.
#include "PrintTemplateTestKit.h"
#include "RecordingSchemWindow.h"
#include "print/template/VLPrintTemplateSchemBlock.h"
#include <QJsonDocument>
#include <QPainter>

namespace {


// Drives a schematic block through drawing and input and checks the view it hands to the schematic
// window. TSchemPage builds a document with one block, Open gives the designer a window, and Draw
// paints the block, after which the tests read the recorded views and clips. Until a test sets the
// designer's Window it is null, and the block then has no schematic to draw, though its scale and
// offsets still change. The expected numbers rest on a pinned 96 pixels per inch and a block of
// 200 by 150 units centred at (200, 125).
class TSchemDesigner : public TRecordingDesigner
{
public:
    TVLBaseSchemForm *SchemForm() const override { return Window; }
    TVLBaseSchemForm *Window = nullptr;
};

// The pin comes first so that the document is built at 96 pixels per inch, and D stands before S
// because S is constructed with its address.
struct TSchemPage
{
    TSchemPage() : S(&D)
    {
        S.SetSizeFieldX(1000);
        S.SetSizeFieldY(800);
        block = static_cast<TPrintSchemBlock *>(S.createBlock(tpSchemBlock, {100, 50}, {300, 200}, false));
        block->deltaX = 500;
        block->deltaY = -200;
        // Draw finds the fill by this colour. Pure green reads the same in either byte order, so
        // the count does not depend on how the colour is converted.
        block->SetFillColor(0x00FF00);
        // createBlock leaves the new block active. The tests start with nothing active and
        // activate the block where they need it.
        S.SetactiveBlock(nullptr);
    }
    // Draws the page through a view at the zoom factor z with offsets (DX, DY).
    void Draw(double z, int DX = 0, int DY = 0)
    {
        TShapeDevice device;
        QPainter painter(&device);
        TSchemViewParams v;
        v.Cnv = &painter;
        v.dScale = z;
        v.iScale = RoundToInt(z * 100);
        v.DeltaX = DX;
        v.DeltaY = DY;
        block->AngleDraw(v);
        Fills = 0;
        for (const TDrawnShape &s : device.Engine.Shapes)
            if (s.Kind == TDrawnShape::Rect && s.Brush.style() == Qt::SolidPattern && s.Brush.color() == QColor(Qt::green))
                ++Fills;
    }
    // The designer's window of the base scale (1694 main, 100 internal) and the block's scale.
    void Open(int BaseScale, int Scale)
    {
        window.BASE_SCALE = BaseScale;
        D.Window = &window;
        block->scale = Scale;
    }
    TPinnedPpi pin{96};
    TSchemDesigner D;
    TPrintShablon S;
    TPrintSchemBlock *block;
    TRecordingSchemWindow window;
    int Fills = 0;
};

} // namespace

// With a main window the scale is a denominator, so page zoom divides it: 2000 at 200 % gives
// 1000. An internal scheme holds a percentage, so zoom multiplies it: 150 gives 300. The plain
// offsets are the block's own minus its corner, times the zoom: (500 - 100) * 2 = 800 and (-200 -
// 50) * 2 = -500, and page scrolling of (30, -40) is added to make 830 and -540.
TEST(PrintSchemBlock, TheViewTheSchematicWindowReceives)
{
    struct TCase
    {
        const char *name;
        int baseScale;  // 1694 the main schematic window, 100 an internal scheme
        int scale;
        double z;
        int DX, DY;
        int iScale, deltaX, deltaY;
        // The block's rectangle times the zoom, less the page offsets: 100 * 2 - 30 = 170 and 50 *
        // 2 + 40 = 140. A half is dropped here, so 50 * 0.37 = 18.5 gives 18.
        TRect clip;
    } cases[] = {
        {"main, 100 %", 1694, 2000, 1, 0, 0, 2000, 400, -250, {100, 50, 300, 200}},
        {"main, 200 %", 1694, 2000, 2, 0, 0, 1000, 800, -500, {200, 100, 600, 400}},
        {"main, 200 % scrolled", 1694, 2000, 2, 30, -40, 1000, 830, -540, {170, 140, 570, 440}},
        {"main, 37 %", 1694, 2000, 0.37, 0, 0, 5405, 148, -93, {37, 18, 111, 74}},
        {"main, a printer's factor", 1694, 2000, 6.25, 0, 0, 320, 2500, -1559, {625, 312, 1875, 1250}},
        {"main, scale 1 at 200 % stays 1:1", 1694, 1, 2, 0, 0, 1, 100, -400, {200, 100, 600, 400}},
        {"internal, 100 %", 100, 150, 1, 0, 0, 150, 400, -250, {100, 50, 300, 200}},
        {"internal, 200 %", 100, 150, 2, 0, 0, 300, 800, -500, {200, 100, 600, 400}},
        {"internal, 37 %", 100, 150, 0.37, 0, 0, 55, 148, -93, {37, 18, 111, 74}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TSchemPage p;
        p.Open(c.baseScale, c.scale);
        p.Draw(c.z, c.DX, c.DY);
        ASSERT_EQ(p.window.Views.size(), 1u);
        const TSchemViewParams &w = p.window.Views[0];
        EXPECT_EQ(w.iScale, c.iScale);
        EXPECT_EQ(w.DeltaX, c.deltaX);
        EXPECT_EQ(w.DeltaY, c.deltaY);
        EXPECT_EQ(p.window.Clips[0], c.clip);
        EXPECT_EQ(w.ClipR, c.clip);
        EXPECT_EQ(p.Fills, 1) << "the fill under the schematic";
        if (c.baseScale == 100) {
            // The real factor keeps its fraction although iScale is whole: 150 at 37 % draws with
            // 0.555 while iScale reads 55.
            EXPECT_DOUBLE_EQ(w.dScale, c.scale / 100.0 * c.z);
            EXPECT_NEAR(w.fontScale, 100 * 0.0254 * w.dScale / 96, 1e-12);
        } else {
            // Pixels per metre of ground at 1:iScale, since an inch is 0.0254 m: 96 / (2000 *
            // 0.0254) is about 1.89. It follows the rounded iScale, so the two cannot disagree.
            EXPECT_NEAR(w.dScale, 96 / (c.iScale * 0.0254), 1e-9);
            EXPECT_NEAR(w.fontScale, 1694.0 / c.iScale, 1e-9);
        }
    }
}

TEST(PrintSchemBlock, ATurnedBlockClipsByItsAngleAndANewBlockTakesTheWindowsView)
{
    TSchemPage p;
    p.window.View().DeltaX = 1234;
    p.window.View().DeltaY = -56;
    p.window.View().iScale = 750;
    // The window must be in place before createBlock, because a new block copies its offsets and
    // scale from the window's view at that moment.
    p.D.Window = &p.window;
    auto *b = static_cast<TPrintSchemBlock *>(p.S.createBlock(tpSchemBlock, {100, 50}, {300, 200}, false));
    EXPECT_EQ(std::tuple(b->deltaX, b->deltaY, b->scale), std::tuple(1234, -56, 750));
    b->SetAngle(30);
    p.window.Views.clear();
    TShapeDevice device;
    QPainter painter(&device);
    TSchemViewParams v = p.D.View;
    v.Cnv = &painter;
    b->AngleDraw(v);
    ASSERT_EQ(p.window.Angles.size(), 1u);
    EXPECT_EQ(p.window.Angles[0], 30);
}

TEST(PrintSchemBlock, WithoutASchematicWindowFrameAndMarksOnlyAndTheStateStillChanges)
{
    TSchemPage p;
    p.block->scale = 100;
    p.S.SetactiveBlock(p.block);
    p.Draw(1);
    EXPECT_EQ(p.Fills, 0);
    // The message's point is the block's centre. Without a window the scale counts as a
    // percentage, so a step forward raises 100 to 105.
    TMessage wheel = WheelMessage(MK_CONTROL, 120, 200, 125);
    p.block->EventsHandler(wheel);
    EXPECT_EQ(std::tuple(p.block->scale, p.block->deltaX, p.block->deltaY), std::tuple(105, 535, -204))
        << "zoomed by the rule of a percentage";
    // A block drawn without a window starts at offsets 0 and scale 1.
    auto *fresh = static_cast<TPrintSchemBlock *>(p.S.createBlock(tpSchemBlock, {10, 10}, {50, 50}, false));
    EXPECT_EQ(std::tuple(fresh->deltaX, fresh->deltaY, fresh->scale), std::tuple(0, 0, 1));
}

TEST(PrintSchemBlock, CtrlWheelZoomsAboutTheBlocksCentre)
{
    struct TCase
    {
        const char *name;
        int baseScale;
        int scale;
        unsigned keys;
        int delta;
        int wantScale, wantX, wantY;
    } cases[] = {
        {"forward step", 1694, 2000, MK_CONTROL, 120, 1905, 535, -204},
        {"backward step", 1694, 2000, MK_CONTROL, -120, 2105, 465, -196},
        {"a fine forward delta zooms in", 1694, 2000, MK_CONTROL, 30, 1905, 535, -204},
        {"a fine backward delta zooms out", 1694, 2000, MK_CONTROL, -30, 2105, 465, -196},
        {"scale 9 stays", 1694, 9, MK_CONTROL, 120, 9, 500, -200},
        {"without Ctrl nothing", 1694, 2000, 0, 120, 2000, 500, -200},
        {"Ctrl+Shift nothing", 1694, 2000, MK_CONTROL | MK_SHIFT, 120, 2000, 500, -200},
        {"internal forward", 100, 100, MK_CONTROL, 120, 105, 535, -204},
        {"internal 1 % backward stays 1", 100, 1, MK_CONTROL, -120, 1, 500, -200},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TSchemPage p;
        p.Open(c.baseScale, c.scale);
        TMessage m = WheelMessage(c.keys, c.delta, 200, 125);
        p.block->EventsHandler(m);
        EXPECT_EQ(std::tuple(p.block->scale, p.block->deltaX, p.block->deltaY), std::tuple(c.wantScale, c.wantX, c.wantY));
    }
}

TEST(PrintSchemBlock, CtrlDragPansOneToOneInDocumentUnits)
{
    TSchemPage p;
    p.D.SetZoom(200, 10, 20);
    p.S.SetactiveBlock(p.block);
    const TCorners before = CornersOf(*p.block);
    TMessage down = Mouse(WM_LBUTTONDOWN, 210, 120, MK_LBUTTON | MK_CONTROL);
    p.block->EventsHandler(down);
    // The press is kept in document units: (210 + 10) / 2 = 110 and (120 + 20) / 2 = 70.
    EXPECT_EQ(p.block->oldP, (TPoint{110, 70}));
    TMessage move = Mouse(WM_MOUSEMOVE, 250, 100, MK_LBUTTON | MK_CONTROL);
    p.block->EventsHandler(move);
    // The pointer is now at (130, 60), a move of (20, -10), which is subtracted from the offsets:
    // 500 - 20 = 480 and -200 + 10 = -190.
    EXPECT_EQ(std::pair(p.block->deltaX, p.block->deltaY), std::pair(480, -190));
    TMessage plain = Mouse(WM_MOUSEMOVE, 300, 100, MK_LBUTTON);
    p.block->EventsHandler(plain);
    EXPECT_EQ(std::pair(p.block->deltaX, p.block->deltaY), std::pair(480, -190)) << "without Ctrl no pan";
    // Panning shifts the schematic inside the block; the block itself must not move on the page.
    EXPECT_TRUE(SameCorners(CornersOf(*p.block), before));
}

TEST(PrintSchemBlock, StoredMembersAndAScaleBelowOne)
{
    TSchemPage p;
    p.block->scale = 2500;
    const QJsonObject o = p.block->AsJSON();
    EXPECT_EQ(o.value(QLatin1String("Type")).toString(), QStringLiteral("tpSchemBlock"));
    EXPECT_EQ(o.value(QLatin1String("DeltaX")).toInt(), 500);
    EXPECT_EQ(o.value(QLatin1String("DeltaY")).toInt(), -200);
    EXPECT_EQ(o.value(QLatin1String("Scale")).toInt(), 2500);
    // A scale below 1 or not a number becomes 1, the smallest allowed, since a main window's view
    // divides by it. The DeltaY left out of the text reads as 0.
    for (const char *scale : {"0", "-5", "null"}) {
        SCOPED_TRACE(scale);
        TPrintSchemBlock b(&p.S);
        b.FromJSON(QJsonDocument::fromJson(QByteArray(R"({"DeltaX":7,"Scale":)") + scale + "}").object());
        EXPECT_EQ(std::tuple(b.deltaX, b.deltaY, b.scale), std::tuple(7, 0, 1));
    }
}

TEST(PrintSchemBlock, TheDocumentPassesTheWheelOnlyToAnActiveSchematicBlock)
{
    TSchemPage p;
    p.D.Window = &p.window;
    p.block->scale = 2000;
    TMessage wheel = WheelMessage(MK_CONTROL, 120, 200, 125);
    p.S.EventsHandler(wheel);
    EXPECT_EQ(p.block->scale, 2000) << "not active";
    p.S.SetactiveBlock(p.block);
    // A fresh message, so that nothing the first call may have left in the old one can affect the
    // second.
    wheel = WheelMessage(MK_CONTROL, 120, 200, 125);
    p.S.EventsHandler(wheel);
    EXPECT_EQ(p.block->scale, 1905);
}
