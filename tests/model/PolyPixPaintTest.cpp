// Drawing of polygon and polyline objects offscreen, read back by pixel probes: which of the fill
// style, the composite line style and the plain pen each paint mode and state takes, line types,
// caps and joins, the active figure of the current element, grips still and dragged.
#include "PolyTestKit.h"
#include "schemcore/EditFrame.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include <QImage>
#include <QJsonDocument>

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kYellow = 0xFFFFFF00;  // the fill colour
constexpr QRgb kMagenta = 0xFFFF00FF; // the fill style's picture
constexpr QRgb kCyan = 0xFF00FFFF;    // the line style's colour
constexpr QRgb kRed = 0xFFFF0000;

// A white picture with a painter and the view over it (scale 1, no offset).
struct Canvas
{
    // Image comes before Painter in the member order, so the painter is destroyed first. A
    // QPainter must not outlive the device it paints on.
    explicit Canvas(TObjPaintMode Mode = opmScreen) : Image(200, 120, QImage::Format_RGB32)
    {
        Image.fill(Qt::white);
        Painter.begin(&Image);
        // View borrows the address of this Canvas's own painter, so the view is usable only while
        // the Canvas lives.
        View.Cnv = &Painter;
        View.ClipR = {0, 0, 200, 120};
        View.PaintMode = Mode;
    }
    QRgb At(int X, int Y)
    {
        // The first probe ends the painter so that the picture is complete and free to read.
        // Nothing can be painted on this Canvas afterwards, so each Paint call has to come before
        // the first probe.
        if (Painter.isActive())
            Painter.end();
        return Image.pixel(X, Y);
    }
    QImage Image;
    QPainter Painter;
    TSchemViewParams View;
};

// A line style of one solid layer, 8 units wide, cyan of its own.
std::unique_ptr<TLineStyle> CyanStyle()
{
    // The layer's colour 16776960 is 0xFFFF00 with red in the low byte: red 0, green 255, blue
    // 255, which reads back from the image as kCyan. The object colours use the same order, so the
    // 0x00FFFF background of a test polygon appears as kYellow.
    auto s = std::make_unique<TLineStyle>();
    s->Id = 5;
    s->LoadFromJSON(QStringLiteral(R"({"l":[{"line":true,"w":8,"X":0,"Y":0,"c":16776960,"e":[]}]})"));
    s->GetTotalWidth();
    return s;
}

std::unique_ptr<TFillStyle> MagentaFill()
{
    auto f = std::make_unique<TFillStyle>();
    f->Id = 6;
    f->Image = QImage(4, 4, QImage::Format_RGB32);
    f->Image.fill(QColor(255, 0, 255));
    return f;
}

// Dark pixels of row Y between X0 and X1.
int DarkRun(Canvas &C, int Y, int X0, int X1)
{
    // Both ends are counted, so a solid stretch from 30 to 170 gives 141. A pixel is dark when its
    // grey value is below 128, which lets light antialiased edges drop out.
    int n = 0;
    for (int x = X0; x <= X1; ++x)
        n += qGray(C.At(x, Y)) < 128 ? 1 : 0;
    return n;
}

using PolyPixPaintTest = PolyFixture;

} // namespace

TEST_F(PolyPixPaintTest, StylesByModeSelectionAndSettings)
{
    const auto line = CyanStyle();
    const auto fill = MagentaFill();
    // Without this check, JSON that failed to load would show up only as wrong pixels in the rows
    // that expect the style.
    ASSERT_FALSE(line->Layers.empty());
    struct Row
    {
        const char *name;
        TObjPaintMode mode;
        bool selected;
        bool showSelection;
        bool showStyles;
        bool plainLine;
        bool inEdit;
        bool fixColor;
        QRgb inside;   // (50, 50): the fill
        QRgb outside;  // (17, 50): 3 pixels outside the left edge, only the 8-wide style reaches it
    };
    const Row rows[] = {
        {"screen: both styles", opmScreen, false, false, true, false, false, false, kMagenta, kCyan},
        {"selected with ShowSelection: plain", opmScreen, true, true, true, false, false, false, kYellow, kWhite},
        {"selected without ShowSelection", opmScreen, true, false, true, false, false, false, kMagenta, kCyan},
        {"printed selected keeps the styles", opmPrint, true, true, true, false, false, false, kMagenta, kCyan},
        {"styles not shown", opmScreen, false, false, false, false, false, false, kYellow, kWhite},
        {"black and white: the style in the pen colour", opmScreenBW, false, false, true, false, false, false, kMagenta, kBlack},
        {"black and white selected: plain", opmScreenBW, true, true, true, false, false, false, kYellow, kWhite},
        {"printed black and white selected", opmPrintBW, true, true, true, false, false, false, kMagenta, kBlack},
        {"a plain line asked for", opmScreen, false, false, true, true, false, false, kMagenta, kWhite},
        {"in edit: no line style", opmScreen, false, false, true, false, true, false, kMagenta, kWhite},
        {"one colour asked for", opmScreen, false, false, true, false, false, true, kMagenta, kBlack},
        {"the overview panel draws plainly", opmNavigation, false, false, true, false, false, false, kYellow, kWhite},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The settings are global and the paint code consults them, so each row sets both instead
        // of inheriting the previous row's values.
        ParamSet.ShowSelection = r.showSelection;
        ParamSet.ShowElemStyles = r.showStyles;
        // The square covers 20 to 80 on both axes, so (50, 50) is its centre, well away from any
        // outline.
        TPlainPolygon *o = MakePoly(obBuild, {20, 20}, {{{0, 0}, {60, 0}, {60, 60}, {0, 60}}});
        // Around the left edge at x = 20 a pen of 3 reaches about 18.5 to 21.5, while the style of
        // 8 reaches 16 to 24. A probe at x = 17 therefore tells the two apart.
        o->SetTol(3);
        o->SetLineStyle(line.get());
        o->SetFillStyle(fill.get());
        o->SetSelectedFlag(r.selected);
        o->SetInEditFlag(r.inEdit);
        o->PlainLine = r.plainLine;
        o->FixColor = r.fixColor;
        Canvas c(r.mode);
        o->Paint(c.View);
        EXPECT_EQ(c.At(50, 50), r.inside);
        EXPECT_EQ(c.At(17, 50), r.outside);
        // A white outside pixel means the plain pen was used, and that pen has the black border
        // colour. Otherwise the style covers both probes, so the outline has the same colour as
        // the outside pixel.
        EXPECT_EQ(c.At(20, 50), r.outside == kWhite ? kBlack : r.outside) << "the outline itself";
        // MakePoly gives every object Id 1 by default, so this row's object goes before the next
        // one is added.
        o->Owner()->Del(o);
    }
}

TEST_F(PolyPixPaintTest, LineTypesCapsAndJoins)
{
    struct Row
    {
        const char *name;
        int lineType;
        bool rounded;
        bool gaps;
        bool squareCorner;   // the outer corner pixels of the joint and the start are drawn
    };
    const Row rows[] = {
        {"solid, round", 0, true, false, false},
        {"solid, square caps and mitred joins", 0, false, false, true},
        {"dots", 1, true, true, false},
        {"dashes", 2, true, true, false},
        {"dash-dot", 3, true, true, false},
        {"dash-dot-dot", 4, false, true, true},
    };
    ParamSet.ShowElemStyles = true;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // An L of width 10: (20, 20) -> (180, 20) -> (180, 100).
        class TSquareLine : public TPlainLine
        {
        public:
            using TPlainLine::TPlainLine;
            // The caps and joins follow this virtual, so overriding it lets a row choose the shape
            // without a new element class.
            bool GetIsRounded() const override { return Rounded; }
            bool Rounded = true;
        };
        auto *o = MakePoly<TSquareLine>(obTruba, {20, 20}, {{{0, 0}, {160, 0}, {160, 80}}});
        o->Rounded = r.rounded;
        o->SetTol(10);
        o->SetLineType(std::uint8_t(r.lineType));
        Canvas c;
        o->Paint(c.View);
        // The probe runs along the centre of the horizontal leg and stays 10 pixels away from both
        // ends. Caps and the joint cannot influence the count.
        const int dark = DarkRun(c, 20, 30, 170);
        // Fewer than 131 dark pixels means at least 11 light ones out of 141, so a few soft pixels
        // at the edge of a dash are not enough to pass as gaps.
        if (r.gaps)
            EXPECT_LT(dark, 141 - 10) << "gaps along the line";
        else
            EXPECT_EQ(dark, 141);
        // The joint is at (180, 20) and the half width is 5. The centre of pixel (184, 16) lies
        // 4.5 right and 3.5 up, about 5.7 away, so a round join misses it and a mitred one covers
        // it.
        EXPECT_EQ(c.At(184, 16) == kBlack, r.squareCorner) << "the joint's outer corner";
        // The same reasoning holds at the start (20, 20): this pixel's centre is 4.5 away on both
        // axes, about 6.4 in all, inside a square cap but outside a round one.
        EXPECT_EQ(c.At(15, 15) == kBlack, r.squareCorner) << "the start's corner";
        o->Owner()->Del(o);
    }
}

TEST_F(PolyPixPaintTest, ActiveFigureOfTheCurrentElementInRed)
{
    struct Row
    {
        int figures;
        bool current;
        bool red;
    };
    // Red needs both conditions: the element is current and it has more than one figure. The
    // second and third rows each take one of them away.
    const Row rows[] = {{3, true, true}, {1, true, false}, {3, false, false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.figures << " figures, current " << r.current);
        std::vector<TRealPointsArr> figs;
        for (int i = 0; i < r.figures; ++i)
            figs.push_back({{double(i * 50), 0}, {double(i * 50 + 30), 0}, {double(i * 50 + 30), 30}, {double(i * 50), 30}});
        TPlainPolygon *o = MakePoly(obBuild, {10, 10}, figs);
        o->SetColBgnd(0xFFFFFF);
        o->SetTol(1);
        // The last figure is made active, so with three figures the first one is free to serve as
        // the unmarked figure in the later probe.
        o->SetActiveFigure(r.figures - 1);
        Man().SetCurrObj(r.current ? o : nullptr);
        for (TObjPaintMode mode : {opmScreen, opmNavigation}) {
            Canvas c(mode);
            o->Paint(c.View);
            // This is the left edge of the active figure. With three figures it is 10 + 2 * 50 =
            // 110, and with one it is 10.
            const int x = 10 + (r.figures - 1) * 50;
            EXPECT_EQ(c.At(x, 25), r.red ? kRed : kBlack) << "mode " << int(mode);
            if (r.figures > 1) {
                EXPECT_EQ(c.At(10, 25), kBlack) << "the other figures";
            }
        }
        // The current object is cleared before Del, so the manager is not left pointing at an
        // element that is being removed.
        Man().SetCurrObj(nullptr);
        o->Owner()->Del(o);
    }
}

TEST_F(PolyPixPaintTest, GripsStillAndDragged)
{
    struct Row
    {
        bool dragged;
        QRgb first, others, inside;
    };
    // The dragged colours are what remains after painting over white with the xor flag set. They
    // hold only on an untouched white canvas.
    const Row rows[] = {
        {false, qRgb(255, 0, 0), qRgb(0, 0, 128), qRgb(0, 0, 255)},
        {true, qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(0, 128, 0)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.dragged ? "dragged" : "still");
        // Two figures; vertex grips at (30, 40), (90, 40) and (30, 80), (90, 80).
        TPlainLine *o = MakePoly<TPlainLine>(obTruba, {30, 40}, {{{0, 0}, {60, 0}}, {{0, 40}, {60, 40}}});
        o->SetInEditFlag(true);
        o->SetXorPaintFlag(r.dragged);
        Man().SetCurrObjMode(omVertex);
        Canvas c;
        o->Paint(c.View);
        // A grip takes pixels 28 to 31 around x = 30 and 38 to 41 around y = 40. The probes stay
        // on rows 38 and 39 so that the line itself, at y = 40, does not disturb them.
        EXPECT_EQ(c.At(28, 38), r.first);
        EXPECT_EQ(c.At(88, 38), r.others);
        EXPECT_EQ(c.At(28, 78), r.first) << "the first vertex of every figure";
        EXPECT_EQ(c.At(30, 38), r.first) << "the top side";
        EXPECT_EQ(c.At(29, 39), r.inside);
        EXPECT_EQ(c.At(32, 38), kWhite) << "4 pixels across";
        if (r.dragged) {
            // A fresh canvas is needed because the probes above have already ended the painter of
            // the first one.
            Canvas twice;
            o->Paint(twice.View);
            o->Paint(twice.View);
            EXPECT_EQ(twice.At(28, 38), kWhite) << "drawn twice, the grips cancel";
            EXPECT_EQ(twice.At(29, 39), kWhite);
        }
        Man().SetCurrObjMode(omMove);
        Canvas plain;
        o->Paint(plain.View);
        EXPECT_EQ(plain.At(28, 38), kWhite) << "no grips while the vertices are hidden";
        o->SetInEditFlag(false);
        o->Owner()->Del(o);
    }
}

TEST_F(PolyPixPaintTest, EditFrameDrawnForTheElementInEdit)
{
    TPlainPolygon *o = MakePoly(obBuild, {20, 20}, {{{0, 0}, {10, 0}, {10, 10}}});
    TEditFrameCallbacks own;
    own.Element = o;
    // EditFrame is global, and the recording frame put there logs its calls by name, so the test
    // can count draws without looking at pixels.
    EditFrame = std::make_unique<TRecordingEditFrame>(TSchemViewParams(), opTranslate, own);
    // This reference points into the frame, so neither it nor the lambda below may be used once
    // EditFrame is reset.
    const QStringList &calls = static_cast<TRecordingEditFrame &>(*EditFrame).Calls;
    auto drawn = [&calls] { return calls.count(QStringLiteral("Draw")); };
    Canvas c;
    o->Paint(c.View);
    // A frame that exists is not enough: its element must also be flagged as in edit before
    // painting draws it.
    EXPECT_EQ(drawn(), 0);
    o->SetInEditFlag(true);
    o->Paint(c.View);
    EXPECT_EQ(drawn(), 1);
    Canvas nav(opmNavigation);
    o->Paint(nav.View);
    // The count is a running total over both canvases, so staying at 1 shows that the overview
    // paint added nothing.
    EXPECT_EQ(drawn(), 1) << "not on the overview panel";
    o->SetInEditFlag(false);
    EditFrame.reset();
}
