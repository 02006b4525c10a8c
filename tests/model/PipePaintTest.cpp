// Drawing of heating pipes offscreen: the pen colour by state, the single dot of a tiny pipe, the
// pen width, the flow arrows and the end valves (opening, colour, turn, offset, clip, scale).
#include "ExchangeTestKit.h"
#include "ObjectModelTestKit.h"
#include "exchange/DXFExport.h"
#include "exchange/ExportAutoCad.h"
#include "model/elements/Pipe.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// Flags the drawing reads, set without the repaint bracket.
class TProbePipe : public TPipe
{
public:
    using TPipe::TPipe;
    // Writes the fields directly. The vertices are offsets from Origin: {50, 150} with {300, 0}
    // ends at (350, 150). Network and contour become 1, the active ones from SetUp, so a pipe
    // starts out inside the contour.
    void Set(const TRealPoint &Origin, const TRealPointsArr &V)
    {
        fXYPoint = Origin;
        SetVertexArray(V);
        // The rectangle is worked out from the position and the vertices, so it has to follow
        // both.
        UpdateRect();
        fIsReady = true;
        fIdNetwork = 1;
        fIdKontur = 1;
    }
    void SetFlags(bool InEdit, bool Selected) { fInEdit = InEdit, fIsSelected = Selected; }
    void SetPath(bool Value) { fIsPath = Value; }
    void SetPeriod(TDate B, TDate E) { fDateB = B, fDateE = E; }
    using TPipe::LoadZads;
};

// A white image, a painter on it and view parameters pointing at that painter. Paint first and
// read pixels afterwards: the reading methods close the painter, and nothing can be drawn on the
// canvas after that.
struct PipeCanvas
{
    explicit PipeCanvas(int W = 400, int H = 300) : Image(W, H, QImage::Format_RGB32)
    {
        Image.fill(Qt::white);
        Painter.begin(&Image);
        // View keeps the address of this object's own Painter, so View must not be used after the
        // canvas is gone.
        View.Cnv = &Painter;
        View.ClipR = {0, 0, W, H};
    }
    QImage &Done()
    {
        // Safe to repeat: the painter is ended on the first call, and later calls just return the
        // image.
        if (Painter.isActive())
            Painter.end();
        return Image;
    }
    // Counts exact matches, so blended edge pixels of a smoothed shape would not be included.
    int Count(QRgb C)
    {
        const QImage &im = Done();
        int n = 0;
        for (int y = 0; y < im.height(); ++y)
            for (int x = 0; x < im.width(); ++x)
                n += im.pixel(x, y) == C;
        return n;
    }
    // 0xFFFFFFFF is opaque white, the value that pixel() gives for the untouched background of an
    // RGB32 image.
    int NotWhite()
    {
        const QImage &im = Done();
        int n = 0;
        for (int y = 0; y < im.height(); ++y)
            for (int x = 0; x < im.width(); ++x)
                n += im.pixel(x, y) != 0xFFFFFFFF;
        return n;
    }
    // Image is declared before Painter on purpose. Members are destroyed in reverse order, so the
    // painter goes first and never outlives the device it paints on.
    QImage Image;
    QPainter Painter;
    TSchemViewParams View;
};

QRgb Rgb(TColor C)
{
    return ColorToQColor(C).rgb();
}
// Expected colours are looked up by name in the colour table, so the tests do not fix RGB values
// of their own.
TColor Key(ColorGroups G, const char *Name)
{
    return GroupColor(G, QString::fromLatin1(Name), -1);
}

class PipePaint : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        FillColorsTable();
        Man().ActiveNetwork.Id = 1;
        Man().ActiveKontur.Id = 1;
        ParamSet.ViewObj.VisZad = true;
        ParamSet.ZadDelta = 5;
        // Pipes outside their period are drawn too.
        ParamSet.ViewAllPeriods = true;
    }
    // The type registry and EdgeLinks outlast a single test, so sizes, print width and callbacks
    // changed here are put back before the base class cleans up.
    void TearDown() override
    {
        ObjTypes()[obZad].DefWidth = 5;
        ObjTypes()[obZad].DefHeight = 5;
        ObjTypes()[obTruba].DefPrintWidth = 0;
        EdgeLinks = {};
        ObjectModelFixture::TearDown();
    }
    TProbePipe *Make(const TRealPoint &Origin, const TRealPointsArr &V)
    {
        // The cast holds because Use<TProbePipe> makes the array build its pipes as TProbePipe.
        auto *p = static_cast<TProbePipe *>(Use<TProbePipe>(obTruba).Add(-1));
        p->Set(Origin, V);
        return p;
    }
};

// Each state is checked twice, by asking PenColor and by reading a painted pixel, so the colour
// must also reach the pen.
TEST_F(PipePaint, PenColourFollowsTheFirstStateThatApplies)
{
    ParamSet.ShowSelection = true;
    TProbePipe *p = Make({50, 150}, {{0, 0}, {300, 0}});
    p->SetColBorder(0x123456);
    // The first three rows meet several states at once. The first is edited, selected, black and
    // white, out of the contour and out of the period, and still gets the edit colour; the second
    // is selected too, yet black and white wins.
    struct Case
    {
        const char *what;
        bool edit, selected;
        TObjPaintMode mode;
        int kontur;
        bool allKonturs, inPeriod;
        TColor expected;
    } cases[] = {
        {"edited beats all", true, true, opmScreenBW, 2, false, false, Key(cgPipe, "PipeEdit")},
        {"black and white", false, true, opmPrintBW, 1, false, true, Key(cgPipe, "PipeBW")},
        {"selected", false, true, opmScreen, 2, false, false, Key(cgEvery, "EverySelBorder")},
        {"in the contour", false, false, opmScreen, 1, false, true, 0x123456},
        {"all contours shown", false, false, opmScreen, 2, true, true, 0x123456},
        {"outside the contour", false, false, opmScreen, 2, false, true, Key(cgEvery, "EveryOutKontBorder")},
        {"outside the period", false, false, opmScreen, 1, false, false, Key(cgEvery, "NoPeriod")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        p->SetFlags(c.edit, c.selected);
        p->SetIdKontur(c.kontur);
        ParamSet.ViewAllKonturs = c.allKonturs;
        // The range from MinDateTime to MaxDateTime takes in the active date, while 1..2 leaves it
        // outside.
        p->SetPeriod(c.inPeriod ? MinDateTime : 1, c.inPeriod ? MaxDateTime : 2);
        PipeCanvas cv;
        cv.View.PaintMode = c.mode;
        EXPECT_EQ(p->PenColor(cv.View), c.expected);
        p->Paint(cv.View);
        // (200, 150) is the middle of the line from x = 50 to 350, well away from both ends.
        EXPECT_EQ(cv.Done().pixel(200, 150), Rgb(c.expected));
    }
}

// At the far zoom a pipe must stay visible: a tiny one shrinks to one pixel and a thin one keeps a
// pen of at least 1.
TEST_F(PipePaint, ATinyPipeIsOneDotAndThePenWidthIsNeverZero)
{
    TProbePipe *tiny = Make({100, 100}, {{0, 0}, {2, 2}});
    PipeCanvas cv;
    tiny->Paint(cv.View);
    EXPECT_EQ(cv.NotWhite(), 1);

    TProbePipe *p = Make({0, 0}, {{0, 0}, {100, 0}});
    ObjTypes()[obTruba].DefPrintWidth = 0;
    ParamSet.PrintOpt.PrintPerScreen = 2;
    struct Case
    {
        const char *what;
        double tol, scale;
        TObjPaintMode mode;
        bool path;
        int defPrint;
        // On screen the SetTol value is multiplied by a scale below 1, rounded and held at 1 or
        // more: 3 x 0.01 = 0.03 gives 1, while 5 at scale 4 stays 5. In print a type width of 4 at
        // scale 2 gives 8; with none set, 3 x PrintPerScreen 2 gives 6.
        int expected;
    } cases[] = {
        {"screen", 3, 1, opmScreen, false, 0, 3},
        {"below scale 1", 3, 0.5, opmScreen, false, 0, 2},          // 1.5 to even
        {"far out never 0", 3, 0.01, opmScreen, false, 0, 1},
        {"a route keeps its width", 3, 0.01, opmScreen, true, 0, 3},
        {"print: the view width times per screen", 3, 1, opmPrint, false, 0, 6},
        {"print: the type's print width", 3, 2, opmPrintBW, false, 4, 8},
        {"above scale 1 on screen unscaled", 5, 4, opmScreen, false, 4, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        p->SetTol(c.tol);
        p->SetPath(c.path);
        ObjTypes()[obTruba].DefPrintWidth = c.defPrint;
        TSchemViewParams vp;
        vp.dScale = c.scale;
        vp.PaintMode = c.mode;
        EXPECT_EQ(p->GetPenWidth(vp), c.expected);
    }
    ObjTypes()[obTruba].DefPrintWidth = 0;
}

TEST_F(PipePaint, FlowArrowsStandAtEqualPartsOfLongSegmentsAndPointByOrientation)
{
    struct Case
    {
        double length;
        // The counts fit floor((length - 15) / 80) - 1, raised to one as soon as the length
        // exceeds 15. So 250 gives 2 - 1 = 1, 255 gives 3 - 1 = 2 and 335 gives 4 - 1 = 3.
        int arrows;
    } cases[] = {{15, 0}, {15.4, 1}, {94, 1}, {95, 1}, {160, 1}, {175, 1}, {255, 2}, {250, 1}, {260, 2}, {335, 3}};
    TSchemViewParams vp;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        TProbePipe *p = Make({10, 20}, {{0, 0}, {c.length, 0}});
        const auto arrows = p->ThreadArrows(vp, 1);
        ASSERT_EQ(int(arrows.size()), c.arrows);
        // n arrows cut the segment into n + 1 equal parts: two arrows on 255 stand 85 and 170 from
        // its start.
        const int S = c.arrows + 1;
        for (int k = 0; k < c.arrows; ++k) {
            // The tip of an arrow along +X is 8 pixels ahead of its point.
            const double x = 10 + (k + 1) * c.length / S;
            EXPECT_EQ(arrows[size_t(k)][1], QPoint(RoundToInt(x + 8), 20));
            // Index 0 is a tail corner, 8 behind the arrow's point and 5 above the line: 20 - 5 =
            // 15.
            EXPECT_EQ(arrows[size_t(k)][0], QPoint(RoundToInt(x - 8), 15));
        }
    }
    // Along a segment running up (-Y), against the order: the tip points down.
    TProbePipe *up = Make({0, 200}, {{0, 0}, {0, -95}});
    const auto against = up->ThreadArrows(vp, -1);
    ASSERT_EQ(against.size(), 1u);
    // The segment's middle is at y = 200 - 47.5 = 152.5. Orientation -1 turns the arrow towards
    // larger y, so the tip is at 160.5 before rounding.
    EXPECT_EQ(against[0][1], QPoint(0, RoundToInt(200 - 47.5 + 8)));

    // Drawn only while the flow view is on and the pipe is not edited.
    bool flow = false;
    EdgeLinks.FlowDirectionShown = [&flow] { return flow; };
    TProbePipe *p = Make({50, 150}, {{0, 0}, {260, 0}});
    p->ThreadOrientation = 1;
    auto drawn = [&](bool edit) {
        p->SetFlags(edit, false);
        PipeCanvas cv;
        p->Paint(cv.View);
        // The first of two arrows stands at 50 + 86.67, rounded to 137. The probe at (131, 146)
        // lies 4 above the line, where the arrow's spread tail paints and the pipe's own stroke
        // does not reach.
        return cv.Done().pixel(RoundToInt(50 + 260.0 / 3) - 6, 150 - 4) != 0xFFFFFFFF;
    };
    EXPECT_FALSE(drawn(false));
    flow = true;
    EXPECT_TRUE(drawn(false));
    EXPECT_FALSE(drawn(true));
    // The callback refers to the local variable flow, so it is taken away before flow goes out of
    // scope.
    EdgeLinks = {};
}

// The two pipe lines count half each in Step, and Step then picks the brush.
TEST_F(PipePaint, EndValvesTakeTheirOpeningFromTheRowAndDrawByIt)
{
    using vlproto::FieldType;
    TClientDataSet ds;
    QVector<vlproto::FieldDef> fields;
    // Builds twelve columns, six starting with N and then the same six with K. The values of each
    // row below must stand in this order.
    for (const char *end : {"N", "K"})
        for (auto [name, type] : {std::pair{"Id", FieldType::Integer}, std::pair{"IdTk", FieldType::Integer}, std::pair{"Pod", FieldType::Boolean},
                                  std::pair{"StepP", FieldType::Float}, std::pair{"Obr", FieldType::Boolean}, std::pair{"StepO", FieldType::Float}})
            fields.push_back({QLatin1String(end) + QLatin1String(name), type});
    struct Case
    {
        bool pod;
        double stepP;
        bool obr;
        double stepO;
        // A line counts as shut when its flag is true and its step is 0; otherwise it adds 0.5. A
        // false flag therefore counts as open, and a step of 0.3 counts like 1: {true, 0.3, true,
        // 0} gives 0.5.
        double step;
    } cases[] = {{true, 1, true, 1, 1}, {true, 0, true, 1, 0.5}, {true, 1, true, 0, 0.5}, {true, 0, true, 0, 0},
                 {false, 0, true, 0, 0.5}, {false, 0, false, 0, 1}, {true, 0.3, true, 0, 0.5}};
    QVector<vlproto::Row> rows;
    for (const Case &c : cases)
        rows.push_back({7, 70, c.pod, c.stepP, c.obr, c.stepO, 0, 0, false, 0.0, false, 0.0});
    ds.CreateDataSet(fields, rows);
    TProbePipe *p = Make({50, 150}, {{0, 0}, {300, 0}});
    int i = 0;
    // The same pipe is loaded again for every row, so each load has to replace the valve from the
    // row before.
    for (ds.First(); !ds.Eof(); ds.Next(), ++i) {
        SCOPED_TRACE(i);
        p->LoadZads(ds);
        ASSERT_NE(p->ZadN(), nullptr);
        EXPECT_EQ(p->ZadN()->Id, 7);
        EXPECT_EQ(p->ZadN()->IdTK, 70);
        EXPECT_EQ(p->ZadN()->Step, cases[i].step);
        // The K half of the rows has Id 0, which means no valve at that end, not a valve numbered
        // 0.
        EXPECT_EQ(p->ZadK(), nullptr);
    }

    // Brush by opening; the valve sits ZadDelta x scale along the pipe from its end.
    struct Brush
    {
        // Values outside 0..1 are covered as well: -0.5 is painted as partly open and 2 as open.
        double step;
        const char *key;
    } brushes[] = {{0, "ZadClose"}, {0.5, "ZadOpenClose"}, {-0.5, "ZadOpenClose"}, {1, "ZadOpen"}, {2, "ZadOpen"}};
    ObjTypes()[obZad].DefWidth = 10;
    ObjTypes()[obZad].DefHeight = 10;
    for (const Brush &b : brushes) {
        SCOPED_TRACE(b.step);
        TPipeZad z(1, 2);
        z.Step = b.step;
        PipeCanvas cv;
        cv.View.dScale = 2;
        // The valve is 10 x 2 = 20 pixels wide around x = 110, so it spans 100..120 and the probe
        // at 104 is inside its left triangle, clear of the pinched centre.
        z.Paint(cv.View, {100, 100}, {200, 100}, true);
        // Centre: 5 x 2 pixels along, the bow-tie's two triangles meet there.
        EXPECT_EQ(cv.Done().pixel(110 - 6, 100), Rgb(Key(cgZad, b.key)));
    }
    // Out of the contour and in black and white.
    {
        TPipeZad z(1, 2);
        PipeCanvas cv;
        // Here the centre is at 105 and the body spans 100..110, so the probe at 102 again falls
        // into the left triangle.
        z.Paint(cv.View, {100, 100}, {200, 100}, false);
        EXPECT_EQ(cv.Done().pixel(105 - 3, 100), Rgb(Key(cgEvery, "EveryOutKontBgnd")));
    }
}

// One valve object is reused for the outline checks because fAng is kept between calls, and part
// of what is tested is when a new angle replaces the old one.
TEST_F(PipePaint, EndValvesTurnMoveAndClipAsTheirPipeEndDemands)
{
    ObjTypes()[obZad].DefWidth = 6;
    ObjTypes()[obZad].DefHeight = 4;
    TSchemViewParams vp;
    vp.ClipR = {0, 0, 400, 300};
    TPointsArr pts;
    TPipeZad z(1, 2);
    // Coinciding end and next vertex: nothing.
    EXPECT_FALSE(z.ScreenOutline(vp, {50, 50}, {50, 50}, pts));
    // A vertical end: the fixed angle.
    ASSERT_TRUE(z.ScreenOutline(vp, {50, 50}, {50, 150}, pts));
    // Compared exactly because it is a fixed value and not a computed one: the true angle of a
    // vertical line would be pi/2, about 1.5708.
    EXPECT_EQ(z.fAng, 1.55968567);
    // A small turn is not applied again.
    z.ScreenOutline(vp, {50, 50}, {51, 150}, pts);
    // The line to (51, 150) has the angle atan(100) = 1.5608, about 0.001 from the kept one, and
    // such a difference leaves fAng alone.
    EXPECT_EQ(z.fAng, 1.55968567);
    // Offset: none for a segment of ZadDelta pixels or less, ZadDelta x scale beyond, even past
    // the next vertex.
    struct Case
    {
        double scale;
        int length;
        // With ZadDelta 5, a segment of 5 pixels gets no offset and one of 6 gets 5. At scale 3
        // the offset is 15, past the next vertex at 12.
        double along;
    } cases[] = {{1, 5, 0}, {1, 6, 5}, {2, 20, 10}, {3, 12, 15}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        vp.dScale = c.scale;
        // The valve still has the vertical angle from above; the turn back to horizontal is large,
        // so it is applied.
        ASSERT_TRUE(z.ScreenOutline(vp, {100, 100}, {100 + c.length, 100}, pts));
        // Along +X the outline is unturned: its first corner is the centre minus half the size.
        EXPECT_EQ(pts[0].X, RoundToInt(100 + c.along - 3 * c.scale));
        // At scale 2 and length 20 the centre is at 110, giving corners at x = 104 and 116 and a
        // top edge at y = 96.
        EXPECT_EQ(pts[0].Y, RoundToInt(100 - 2 * c.scale));
        EXPECT_EQ(pts[3].X, RoundToInt(100 + c.along + 3 * c.scale));
    }
    // Outside the clip nothing is drawn.
    PipeCanvas cv(100, 100);
    // The image is larger than the clip. The valve near (85, 80) would fit on the canvas, so an
    // empty image shows that the clip was obeyed.
    cv.View.ClipR = {0, 0, 50, 50};
    z.Paint(cv.View, {80, 80}, {90, 80}, true);
    EXPECT_EQ(cv.NotWhite(), 0);

    // The pipe draws its valves only above scale 0.6, along its first and last segments.
    ObjTypes()[obZad].DefWidth = 40;
    ObjTypes()[obZad].DefHeight = 30;
    TProbePipe *p = Make({100, 100}, {{0, 0}, {300, 0}, {300, 200}});
    using vlproto::FieldType;
    TClientDataSet ds;
    QVector<vlproto::FieldDef> fields;
    // No opening columns here: a row that has just Ids and node numbers still gives valves,
    // painted as open.
    for (const char *f : {"NId", "NIdTk", "KId", "KIdTk"})
        fields.push_back({QLatin1String(f), FieldType::Integer});
    ds.CreateDataSet(fields, {{1, 10, 2, 20}});
    ds.First();
    p->LoadZads(ds);
    // The limit itself is excluded: at exactly 0.6 there are no valves, at 0.61 there are.
    for (double scale : {0.6, 0.61}) {
        SCOPED_TRACE(scale);
        PipeCanvas big(600, 600);
        big.View.dScale = scale;
        p->Paint(big.View);
        EXPECT_EQ(big.Count(Rgb(Key(cgZad, "ZadOpen"))) > 0, scale > 0.6);
    }
    ASSERT_NE(p->ZadK(), nullptr);
    // The angles are set while painting, so they are read after the loop. The first segment is
    // horizontal; the last one is vertical and gets the fixed angle.
    EXPECT_NEAR(p->ZadN()->fAng, 0, 1e-12);
    EXPECT_EQ(p->ZadK()->fAng, 1.55968567);
}

TEST_F(PipePaint, ADrawingGetsOneOpenPolylineThroughTheVertices)
{
    TProbePipe *p = Make({10, 20}, {{0, 0}, {30, 0}, {30, 40}});
    p->SetColBorder(0);
    TsgDXFExport dxf;
    TDXFExportParams params;
    p->ExportDXF(dxf, params, 0x00FF00, true);
    // Checked before the skip below, so the number of entities is tested even where ezdxf is not
    // installed.
    EXPECT_EQ(dxf.EntitiesCount(), 1);
    if (!HasEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.dxf"));
    ASSERT_TRUE(dxf.SaveToFile(file));
    // An independent reader opens the saved file and prints its first entity as JSON, with
    // coordinates rounded to 6 places to hide differences of number formatting.
    const char *script = "import sys, json, ezdxf\n"
                         "e = list(ezdxf.readfile(sys.argv[1]).modelspace())[0]\n"
                         "print(json.dumps({'type': e.dxftype(), 'closed': e.closed, 'width': e.dxf.const_width, 'color': e.dxf.color,"
                         " 'points': [[round(q[0], 6), round(q[1], 6)] for q in e.get_points('xy')]}))\n";
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), file});
    // The result is empty if the tool could not be started, so it is tested before its exit code
    // and error text are read.
    ASSERT_TRUE(r && r->ExitCode == 0) << (r ? r->Err.toStdString() : std::string());
    const QJsonObject e = QJsonDocument::fromJson(r->Out.toUtf8()).object();
    EXPECT_EQ(e["type"].toString(), QStringLiteral("LWPOLYLINE"));
    EXPECT_FALSE(e["closed"].toBool());
    EXPECT_DOUBLE_EQ(e["width"].toDouble(), 0.3);
    // The expected index belongs to 0x1E1E1E, although the border colour is 0 and the call passes
    // 0x00FF00.
    EXPECT_EQ(e["color"].toInt(), TsgDXFExport::ColorToACI(0x1E1E1E));
    // Three points for three vertices: an open line does not repeat its first point at the end.
    EXPECT_EQ(e["points"].toArray().size(), 3);
}

} // namespace
