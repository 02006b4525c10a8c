// Polygon and polyline objects: figures and origin, bounds and screen margins, line widths, hit
// tests, distances, lengths and areas, centres, regions and intersections, validity; the
// measures cross-checked with python3-shapely.
#include "PolyTestKit.h"
#include "schemcore/EditFrame.h"
#include "ExternalTool.h"
#include "UserTalk.h"
#include "styles/LineStylesClasses.h"
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

using PolyPixObjectTest = PolyFixture;

TRealPointsArr Square(double X, double Y, double Side)
{
    return {{X, Y}, {X + Side, Y}, {X + Side, Y + Side}, {X, Y + Side}};
}

// Rectangles in the tables below are written in the order Left, Right, Top, Bottom: {10, 40, 19,
// 21} spans X from 10 to 40 and Y from 19 to 21.
void ExpectRect(const TRealRect &Got, const TRealRect &Want)
{
    EXPECT_DOUBLE_EQ(Got.Left, Want.Left);
    EXPECT_DOUBLE_EQ(Got.Right, Want.Right);
    EXPECT_DOUBLE_EQ(Got.Top, Want.Top);
    EXPECT_DOUBLE_EQ(Got.Bottom, Want.Bottom);
}

// A line style of the library kind with that total width.
std::unique_ptr<TLineStyle> StyleOfWidth(double Width)
{
    auto s = std::make_unique<TLineStyle>();
    s->Id = 77;
    s->Width = Width;
    return s;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Figures and origin
// ---------------------------------------------------------------------------------------------

TEST_F(PolyPixObjectTest, NewObjectHasOneEmptyFigure)
{
    auto *poly = static_cast<TPlainPolygon *>(Use<TPlainPolygon>(obBuild).Add(-1));
    auto *line = static_cast<TPlainLine *>(Use<TPlainLine>(obTruba).Add(-1));
    for (TPolyPixObject *o : {static_cast<TPolyPixObject *>(poly), static_cast<TPolyPixObject *>(line)}) {
        EXPECT_EQ(o->PixCount(), 0);
        EXPECT_EQ(o->FiguresCount(), 1);
        EXPECT_EQ(o->ActiveFigure(), 0);
        EXPECT_FALSE(o->IsGroupEdit());
        // With no segment to measure, the distance is the largest double, so an empty object
        // cannot come out nearer than one with vertices.
        EXPECT_EQ(o->DistToPoint(5, 5), std::numeric_limits<double>::max());
        // An empty line answers -1 and an empty polygon 0, so callers cannot use one value to
        // recognise an empty object.
        EXPECT_EQ(o->CenterMass(-1).X, line == o ? -1 : 0);
        EXPECT_EQ(o->LeftPoint(), TRealPoint{});
        EXPECT_EQ(o->MidleX(), 0);
    }
    ExpectRect(poly->CalcFrameRect(), {0, 0, 0, 0});
    ExpectRect(line->CalcFrameRect(), {-1, 1, -1, 1});
}

TEST_F(PolyPixObjectTest, FiguresAddAndDelete)
{
    TPlainPolygon *o = MakePoly(obBuild, {10, 10}, {Square(0, 0, 5), Square(10, 0, 5), Square(20, 0, 5)});
    // Deleting shifts the later figures down: the square that was figure 1, at (10, 0), is now
    // figure 0.
    o->DeleteFigure(-1);   // figure 0, the active one
    EXPECT_EQ(o->FiguresCount(), 2);
    EXPECT_EQ(o->GetRVertex(0, 0), (TRealPoint{10, 0}));
    o->SetActiveFigure(1);
    o->DeleteFigure(1);    // the active last figure: figure 0 becomes active
    EXPECT_EQ(o->FiguresCount(), 1);
    EXPECT_EQ(o->ActiveFigure(), 0);
    // Neither call changes anything: an object keeps at least one figure, and 5 is out of range.
    o->DeleteFigure(0);    // the only figure stays
    o->DeleteFigure(5);
    EXPECT_EQ(o->FiguresCount(), 1);

    AddWindow();
    o->NewFigure();
    EXPECT_EQ(o->FiguresCount(), 2);
    EXPECT_EQ(o->ActiveFigure(), 1);
    EXPECT_EQ(o->PixCount(), 0);
    EXPECT_FALSE(Windows.front()->Invalidated.empty()) << "a new figure is repainted";
    // The empty new figure does not stretch the rectangle to the world's (0, 0).
    ExpectRect(o->FrameRect(), {20, 25, 10, 15});

    // SetPoints takes absolute coordinates and replaces the active figure: (110, 120) less the
    // origin (10, 10) is stored as (100, 110).
    o->SetPoints({{100, 100}, {110, 100}, {110, 120}});
    EXPECT_EQ(o->GetRVertex(2), (TRealPoint{100, 110}));
    EXPECT_EQ(o->GetPoints().back(), (TRealPoint{110, 120}));
    EXPECT_EQ(o->FigurePixCount(0), 4) << "only the active figure took the points";
    EXPECT_EQ(o->FigurePixCount(7), 0);
}

TEST_F(PolyPixObjectTest, VertexRoundingFallsBackToZero)
{
    TPlainLine *o = MakePoly<TPlainLine>(obTruba, {0, 0}, {{{2.5, -3.5}, {1e300, 4}, {std::nan(""), 1}}});
    EXPECT_EQ(o->GetVertex(0), (TPoint{2, -4})) << "halves to the even neighbour";
    // 1e300 does not fit an int and NaN has no integer value. The vertex falls back as a whole: Y
    // would have been 4, but the result is (0, 0), the same as for an index past the end.
    EXPECT_EQ(o->GetVertex(1), (TPoint{0, 0}));
    EXPECT_EQ(o->GetVertex(2), (TPoint{0, 0}));
    EXPECT_EQ(o->GetVertex(9), (TPoint{0, 0}));
}

TEST_F(PolyPixObjectTest, OriginHandling)
{
    TPlainPolygon *o = MakePoly(obBuild, {0, 0}, {{{50, 60}, {70, 40}, {90, 80}}, {{30, 90}, {35, 95}, {40, 90}}});
    // The first vertex of figure 0 becomes the origin and both figures are stored relative to it:
    // (30, 90) less (50, 60) is (-20, 30).
    o->MakeRelativePix();
    EXPECT_EQ(o->Position(), (TRealPoint{50, 60}));
    EXPECT_EQ(o->GetRVertex(0, 0), (TRealPoint{0, 0}));
    EXPECT_EQ(o->GetRVertex(0, 1), (TRealPoint{-20, 30}));

    TTestCaption cap;
    cap.Pos = {5, -5};
    o->CapObj = &cap;
    // The origin moves by (-20, -20), from (50, 60) to (30, 40), so the relative vertices and the
    // caption's position each gain (20, 20): (5, -5) becomes (25, 15).
    o->ResetOrigin(true);
    // The least X of all figures (30) and the least Y (40) of different vertices.
    EXPECT_EQ(o->Position(), (TRealPoint{30, 40}));
    EXPECT_EQ(o->GetRVertex(0, 0), (TRealPoint{20, 20}));
    EXPECT_EQ(o->GetPoints().front(), (TRealPoint{50, 60})) << "the absolute geometry stays";
    EXPECT_EQ(cap.Pos, (TRealPoint{25, 15})) << "the caption stays where it was";
    o->ResetOrigin(false);
    EXPECT_EQ(cap.Pos, (TRealPoint{25, 15}));
    o->CapObj = nullptr;

    // Only an exact repeat of the first vertex is a closing vertex.
    o->SetVertexArray(std::vector<TRealPointsArr>{{{0, 0}, {5, 0}, {5, 5}, {0, 0}}, {{0, 0}, {5, 0}, {5, 5}, {0, 1e-9}}, {{1, 1}}});
    // Figure 0 ends on its first vertex and loses it; figure 1 misses it by 1e-9 and keeps all 4.
    // A single vertex is first and last at once, yet stays, so the figure is not emptied.
    o->RemoveClosingVertex();
    EXPECT_EQ(o->FigurePixCount(0), 3);
    EXPECT_EQ(o->FigurePixCount(1), 4);
    EXPECT_EQ(o->FigurePixCount(2), 1);
}

// ---------------------------------------------------------------------------------------------
// Bounds, margins, widths
// ---------------------------------------------------------------------------------------------

TEST_F(PolyPixObjectTest, FrameAndEditRectangles)
{
    struct Row
    {
        const char *name;
        bool polygon;
        std::vector<TRealPointsArr> figures;
        int active;
        TRealRect frame;
        TRealRect edit;      // without group edit
    };
    // With the origin at (10, 20), the union row has squares over X 10 to 20, Y 20 to 30 and X 5
    // to 9, Y 40 to 44, so the frame is X 5 to 20, Y 20 to 44. A line with no extent along an axis
    // gets 1 unit on both sides there.
    const Row rows[] = {
        {"horizontal line gets 2 units of height", false, {{{0, 0}, {30, 0}}}, 0, {10, 40, 19, 21}, {10, 40, 19, 21}},
        {"vertical line gets 2 units of width", false, {{{0, 0}, {0, 15}}}, 0, {9, 11, 20, 35}, {9, 11, 20, 35}},
        {"a one-point line is a 2 x 2 square", false, {{{5, 5}}}, 0, {14, 16, 24, 26}, {14, 16, 24, 26}},
        {"a flat polygon is not widened", true, {{{0, 0}, {30, 0}, {10, 0}}}, 0, {10, 40, 20, 20}, {10, 40, 20, 20}},
        {"two figures: union, the active one alone", true, {Square(0, 0, 10), Square(-5, 20, 4)}, 1, {5, 20, 20, 44}, {5, 9, 40, 44}},
        {"an empty figure is left out", true, {{}, Square(5, 5, 10)}, 1, {15, 25, 25, 35}, {15, 25, 25, 35}},
        {"a line's edit rectangle is widened too", false, {{{0, 0}, {0, 10}}, {{0, 30}, {8, 30}}}, 1, {10, 18, 20, 50}, {10, 18, 49, 51}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TPolyPixObject *o = r.polygon ? static_cast<TPolyPixObject *>(MakePoly<TPlainPolygon>(obBuild, {10, 20}, r.figures))
                                      : MakePoly<TPlainLine>(obTruba, {10, 20}, r.figures);
        o->SetActiveFigure(r.active);
        ExpectRect(o->FrameRect(), r.frame);
        ExpectRect(o->GetEditRect(), r.edit);
        // Under group edit the whole object is edited, so the edit rectangle is the frame of all
        // figures, whichever is active.
        o->SetIsGroupEdit(true);
        ExpectRect(o->GetEditRect(), r.frame);
    }
}

TEST_F(PolyPixObjectTest, ScreenRectangleMargins)
{
    struct Row
    {
        const char *name;
        TObjType type;       // obBuild polygon, obTruba line (geometry kind polyline)
        double tol;
        double sc;
        double lineStyleWidth; // 0: none
        bool frame;          // an edit frame exists
        bool vertexes;       // in edit with the vertices shown
        double margin;       // f + 1
    };
    // For a line the margin is 1 more than half its width on the screen. Width 3 at scale 2 is 6
    // pixels, half is 3, margin 4; width 5 at scale 1 gives 2.5, rounded to 2, margin 3. A style's
    // 12 is not scaled: 6 + 1 = 7. An edit frame or shown vertices raise the half width to at
    // least 7 or 2, which a wider line exceeds: 10 * 2 / 2 + 1 = 11.
    const Row rows[] = {
        {"a polygon type keeps 1", obBuild, 10, 2, 0, false, false, 2},
        {"a thin line below 2 pixels", obTruba, 1, 2, 0, false, false, 2},
        {"half the scaled width", obTruba, 3, 2, 0, false, false, 4},
        {"2.5 rounds to 2", obTruba, 5, 1, 0, false, false, 3},
        {"the line style's width", obTruba, 1, 2, 12, false, false, 7},
        {"an edit frame: 7", obTruba, 3, 2, 0, true, false, 8},
        {"an edit frame leaves wide lines", obTruba, 10, 2, 0, true, false, 11},
        {"an edit frame on a polygon", obBuild, 1, 1, 0, true, false, 8},
        {"shown vertices: 2", obBuild, 1, 1, 0, false, true, 3},
        {"shown vertices leave wider lines", obTruba, 5, 2, 0, false, true, 6},
    };
    const auto lineStyle = StyleOfWidth(0);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TPolyPixObject *o = r.type == obBuild
            ? static_cast<TPolyPixObject *>(MakePoly<TPlainPolygon>(r.type, {0, 0}, {{{10, 30}, {20, 30}, {20, 40}}}))
            : MakePoly<TPlainLine>(r.type, {0, 0}, {{{10, 30}, {20, 40}}});
        o->SetTol(r.tol);
        lineStyle->Width = r.lineStyleWidth;
        o->SetLineStyle(r.lineStyleWidth > 0 ? lineStyle.get() : nullptr);
        // EditFrame is a global, so each row has to state whether it exists; the reset after the
        // loop keeps it from reaching later tests.
        if (r.frame)
            EditFrame = std::make_unique<TRecordingEditFrame>(TSchemViewParams(), opTranslate, TEditFrameCallbacks());
        else
            EditFrame.reset();
        static_cast<TPlainPolygon *>(o)->SetInEditFlag(r.vertexes);
        Man().SetCurrObjMode(r.vertexes ? omVertex : omMove);
        const TRealRect got = o->GetScreenRect(5, 7, r.sc);
        // World to screen is the value times the scale less the view offset (5, 7). For the row
        // with margin 4 at scale 2: left 10 * 2 - 5 - 4 = 11, right 20 * 2 - 5 + 4 = 39, top 30 *
        // 2 - 7 - 4 = 49, bottom 40 * 2 - 7 + 4 = 77.
        ExpectRect(got, {10 * r.sc - 5 - r.margin, 20 * r.sc - 5 + r.margin, 30 * r.sc - 7 - r.margin, 40 * r.sc - 7 + r.margin});
        static_cast<TPlainPolygon *>(o)->SetInEditFlag(false);
    }
    EditFrame.reset();
}

TEST_F(PolyPixObjectTest, DrawnLineWidth)
{
    const auto lineStyle = StyleOfWidth(7);
    TSOPolylineStyle drawing(cgPipe, 4);
    struct Row
    {
        const char *name;
        double tol;
        bool styled;
        bool drawingStyle;
        double sc;
        double want;
    };
    // A plain width is raised to 1 before scaling, so 0.25 at scale 3 gives 3, and a product of 0
    // is replaced by 1. The drawing style's 4 is scaled to 12, while the line style's 7 is taken
    // as it is.
    const Row rows[] = {
        {"width times scale", 2, false, false, 3, 6},
        {"a width below 1 reads as 1", 0.25, false, false, 3, 3},
        {"exactly 0 becomes 1", 2, false, false, 0, 1},
        {"the line style's width, whatever the scale", 2, true, false, 3, 7},
        {"the drawing style's width", 2, false, true, 3, 12},
    };
    TPlainLine *o = MakePoly<TPlainLine>(obTruba, {0, 0}, {{{0, 0}, {10, 0}}});
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        o->SetTol(r.tol);
        // The object is shared by the rows, so both styles are set or cleared each time; a style
        // left from the row before would change the width.
        o->SetLineStyle(r.styled ? lineStyle.get() : nullptr);
        o->SetDrawingStyle(r.drawingStyle ? &drawing : nullptr);
        EXPECT_DOUBLE_EQ(o->GetScaleTol(r.sc), r.want);
    }
    o->SetDrawingStyle(nullptr);
    o->SetTol(9);
    o->ResetView();
    EXPECT_EQ(o->Tol(), 1) << "back to the type's default";
}

// ---------------------------------------------------------------------------------------------
// Hit tests
// ---------------------------------------------------------------------------------------------

TEST_F(PolyPixObjectTest, HitTestByKind)
{
    const auto lineStyle = StyleOfWidth(4);
    enum Kind { Polygon, Line, Cadastral, Road };
    struct Row
    {
        const char *name;
        Kind kind;
        // Says that the width is meant in world units rather than pixels; by the road rows it has
        // no such effect once a line style is set.
        bool scaleLine;
        bool styled;
        double sc;
        double x, y;         // world point
        bool hit;
    };
    // Polygons: a square of 100 at (1000, 1000) with a square of 20 inside at (1040, 1040).
    // Lines: (1000, 1000) - (1100, 1000), width 4.
    const Row rows[] = {
        {"inside the polygon", Polygon, false, false, 1, 1010, 1010, true},
        {"on the polygon's edge", Polygon, false, false, 1, 1100, 1050, true},
        {"inside the inner figure too", Polygon, false, false, 1, 1050, 1050, true},
        {"inside at another scale", Polygon, false, false, 2, 1099, 1099, true},
        {"outside the polygon", Polygon, false, false, 1, 1101, 1050, false},
        {"a plot's inside is no hit", Cadastral, true, false, 1, 1010, 1010, false},
        {"near a plot's outline (world width)", Cadastral, true, false, 4, 1050, 1001.5, true},
        {"near a plot's outline beyond half its width", Cadastral, true, false, 4, 1050, 1002.5, false},
        {"near the line", Line, false, false, 0.5, 1050, 1003.9, true},
        {"exactly half the width is no hit", Line, false, false, 0.5, 1050, 1004, false},
        {"at scale 2 the distance is in pixels", Line, false, false, 2, 1050, 1000.9, true},
        {"at scale 2 beyond one world unit", Line, false, false, 2, 1050, 1001.1, false},
        {"a road of world width", Road, true, false, 2, 1050, 1001.5, true},
        {"the same road without world width", Road, false, false, 2, 1050, 1001.5, false},
        {"a road with a line style measures in pixels", Road, true, true, 2, 1050, 1001.5, false},
        {"off the line's end", Line, false, false, 2, 1102.5, 1000, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TPolyPixObject *o = nullptr;
        switch (r.kind) {
        case Polygon:
            o = MakePoly<TPlainPolygon>(obBuild, {1000, 1000}, {Square(0, 0, 100), Square(40, 40, 20)});
            break;
        case Cadastral:
            o = MakePoly<TCadastralOutline>(obKadastr, {1000, 1000}, {Square(0, 0, 100)});
            break;
        case Line:
            o = MakePoly<TPlainLine>(obTruba, {1000, 1000}, {{{0, 0}, {100, 0}}});
            break;
        case Road:
            o = MakePoly<TPlainLine>(obRoad, {1000, 1000}, {{{0, 0}, {100, 0}}});
            break;
        }
        o->SetTol(4);
        o->SetScaleLine(r.scaleLine);
        o->SetLineStyle(r.styled ? lineStyle.get() : nullptr);
        o->UpdateRect();
        // HitTest takes screen coordinates, hence the world point times the scale. With width 4
        // the reach is 2: at scale 0.5 a point 3.9 away is 1.95 pixels off and hits, one 4 away is
        // exactly 2 and does not. With world width at scale 4, a point 1.5 away still hits, though
        // it is 6 pixels off.
        EXPECT_EQ(o->HitTest(r.x * r.sc, r.y * r.sc, r.sc), r.hit);
    }
}

TEST_F(PolyPixObjectTest, VertexUnderTheCursorWithinTwoPixels)
{
    TTestSchemForm &w = AddWindow();
    w.View.DeltaX = 10;
    w.View.DeltaY = -4;
    w.View.dScale = 2;
    TPlainLine *o = MakePoly<TPlainLine>(obTruba, {100, 50}, {{{0, 0}, {5, 5}, {10, 0}}, {{0, 0}}});
    // Vertex 1 on the screen at (200, 114).
    EXPECT_EQ(o->InVertex(&w, 202, 114), 1);
    // The limit of 2 pixels is inclusive and applies to X and Y separately: (-2, +2) is 2.83
    // pixels away in a straight line and still hits.
    EXPECT_EQ(o->InVertex(&w, 198, 116), 1);
    EXPECT_EQ(o->InVertex(&w, 202.01, 114), -1);
    EXPECT_EQ(o->InVertex(&w, 200, 111.99), -1);
    EXPECT_EQ(o->InVertex(&w, 190, 104), 0);
    EXPECT_EQ(o->InVertex(nullptr, 190, 104), -1);
}

TEST_F(PolyPixObjectTest, ValidityAndItsMessages)
{
    struct Row
    {
        bool polygon;
        int vertexes;
        bool needMessage;
        bool valid;
        const char *message;
    };
    const Row rows[] = {
        {true, 2, true, false, "Элемент должен содержать минимум 3 точки"},
        {true, 3, true, true, nullptr},
        {false, 1, true, false, "Элемент должен содержать минимум 2 точки"},
        {false, 2, true, true, nullptr},
        {true, 0, false, false, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.polygon << " " << r.vertexes);
        TRealPointsArr pts;
        // The points lie on a parabola, (0, 0), (1, 1), (2, 4), so no two coincide and no three
        // are in line; only their number is tested.
        for (int i = 0; i < r.vertexes; ++i)
            pts.push_back({double(i), double(i * i)});
        TPolyPixObject *o = r.polygon ? static_cast<TPolyPixObject *>(MakePoly<TPlainPolygon>(obBuild, {}, {pts}))
                                      : MakePoly<TPlainLine>(obTruba, {}, {pts});
        // A fresh recorder for each row, so Boxes holds the messages of this row only and the
        // comparison also catches a doubled message.
        TUserTalk talk;
        EXPECT_EQ(o->IsValid(r.needMessage), r.valid);
        EXPECT_EQ(talk.Boxes, r.message ? QStringList{QString::fromUtf8(r.message)} : QStringList());
    }
}

// ---------------------------------------------------------------------------------------------
// Measures and centres
// ---------------------------------------------------------------------------------------------

TEST_F(PolyPixObjectTest, LengthAndAreaFollowGroupEdit)
{
    TPlainPolygon *o = MakePoly(obBuild, {1000, 1000}, {Square(0, 0, 100), Square(40, 40, 20)});
    EXPECT_DOUBLE_EQ(o->GetDlina(), 400) << "a fresh object measures its active figure";
    EXPECT_DOUBLE_EQ(o->GetArea(), 10000);
    o->SetIsGroupEdit(true);
    EXPECT_DOUBLE_EQ(o->GetDlina(), 480);
    EXPECT_DOUBLE_EQ(o->GetArea(), 10400) << "inner rings are added";
    // The factor applies once to a length and twice to an area: 480 * 2 = 960 and 10400 * 4 =
    // 41600.
    Systems.View().SetKoef(2);
    EXPECT_DOUBLE_EQ(o->GetDlina(), 960) << "metres by the system's scale";
    EXPECT_DOUBLE_EQ(o->GetArea(), 41600);

    TPlainLine *line = MakePoly<TPlainLine>(obTruba, {0, 0}, {{{0, 0}, {30, 40}, {30, 0}}});
    // Back to 1 before the line is measured: 50 + 40 = 90. A closing segment would have added 30.
    Systems.View().SetKoef(1);
    EXPECT_DOUBLE_EQ(line->GetDlina(), 90) << "a line is not closed";
}

TEST_F(PolyPixObjectTest, CentresAndDirection)
{
    struct Row
    {
        const char *name;
        TRealPointsArr line;
        TRealPoint centre;  // relative to the origin (10, 20)
        double angle;
    };
    // The centre is the point at half the length, not a mean of vertices: the first line is 30
    // long, so 15 along it is (0, 15). The angle is the same for either direction of the segment,
    // and halves are rounded, 1.5 to 2. A line without length answers the origin less (1, 1).
    const Row rows[] = {
        {"a vertical middle segment", {{0, 0}, {0, 10}, {0, 30}}, {0, 15}, std::numbers::pi / 2},
        {"left to right, rising on the screen", {{0, 10}, {10, 0}}, {5, 5}, std::asin(std::sqrt(0.5))},
        {"the same segment run right to left", {{10, 0}, {0, 10}}, {5, 5}, std::asin(std::sqrt(0.5))},
        {"the half-length point is rounded", {{0, 0}, {3, 0}}, {2, 0}, 0},
        {"no length", {{4, 4}, {4, 4}}, {-1, -1}, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TPlainLine *o = MakePoly<TPlainLine>(obTruba, {10, 20}, {r.line});
        EXPECT_EQ(o->GetCenterLine(), (TRealPoint{10 + r.centre.X, 20 + r.centre.Y}));
        EXPECT_EQ(o->CenterMass(-1), o->GetCenterLine()) << "a line's centre of mass";
        EXPECT_NEAR(o->GetCenterAngle(), r.angle, 1e-6);
    }

    TPlainPolygon *p = MakePoly(obBuild, {10, 20}, {{{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {{7, 7}}, {{3, 3}, {3, 3}}});
    EXPECT_EQ(p->CenterMass(-1), (TRealPoint{12, 21}));
    EXPECT_EQ(p->CenterMass(1), (TRealPoint{17, 27})) << "one vertex";
    EXPECT_EQ(p->CenterMass(2), (TRealPoint{10, 20})) << "no length: the origin";
    EXPECT_EQ(p->MidleX(), 12);
    EXPECT_EQ(p->MidleY(), 21);
    EXPECT_EQ(p->LeftPoint(), (TRealPoint{10, 20}));
    // The centre (12, 21) on the screen: 12 * 2 - 2 = 22 and 21 * 2 - 3 = 39.
    EXPECT_EQ(p->GetPicsPoint(2, 3, 2), (TPoint{22, 39}));
    p->SetVertexArray(std::vector<TRealPointsArr>{{}, {{-3, 5}}});
    EXPECT_EQ(p->LeftPoint(), (TRealPoint{10, 20})) << "an empty first figure gives the origin";
}

// ---------------------------------------------------------------------------------------------
// Regions and intersections
// ---------------------------------------------------------------------------------------------

TEST_F(PolyPixObjectTest, RegionsAndIntersections)
{
    TPlainPolygon *plot = MakePoly(obBuild, {100, 100}, {Square(0, 0, 50)});
    const QRegion area = plot->GetRegion(2, 150, 150);   // screen (50, 50) - (150, 150)
    EXPECT_TRUE(area.contains(QPoint(60, 60)));
    EXPECT_FALSE(area.contains(QPoint(160, 60)));

    TPlainLine *line = MakePoly<TPlainLine>(obTruba, {0, 0}, {{{0, 0}, {100, 0}}});
    line->SetTol(6);
    const QRegion band = line->GetRegion(1, 0, 0);
    EXPECT_TRUE(band.contains(QPoint(50, 2)));
    EXPECT_FALSE(band.contains(QPoint(50, 5))) << "widened by half the pen on each side";
    EXPECT_TRUE(MakePoly<TPlainLine>(obTruba, {}, {{{1, 1}}})->GetRegion(1, 0, 0).isEmpty());

    // A building on the plot, one across its border, one beside it.
    TPlainPolygon *inside = MakePoly(obBuild, {110, 110}, {Square(0, 0, 10)}, 2);
    TPlainPolygon *across = MakePoly(obBuild, {140, 140}, {Square(0, 0, 20)}, 3);
    TPlainPolygon *beside = MakePoly(obBuild, {200, 100}, {Square(0, 0, 20)}, 4);
    // The building lies on the plot, yet the answer is no: the test needs an open window, and none
    // exists before AddWindow below.
    EXPECT_FALSE(inside->IntersectPoly(plot)) << "no schematic window is open";
    AddWindow().View.dScale = 3;
    EXPECT_TRUE(inside->IntersectPoly(plot));
    EXPECT_TRUE(across->IntersectPoly(plot));
    EXPECT_FALSE(beside->IntersectPoly(plot));

    // The rectangle covers the plot's corner (100, 100) and so crosses its edges; the one in the
    // next line lies within the plot and crosses none. The test is on edges, not on area.
    EXPECT_TRUE(plot->IntersectRect({90, 101, 90, 101}));
    EXPECT_FALSE(plot->IntersectRect({110, 120, 110, 120})) << "a rectangle inside the ring touches no edge";
    EXPECT_TRUE(across->Intersect(plot));
}

TEST_F(PolyPixObjectTest, ReprojectionKeepsTheOriginAtTheCorner)
{
    TSystemCoord merc(2, QStringLiteral("Меркатор"), QStringLiteral("+proj=merc +datum=WGS84 +units=m +no_defs"), 3395, 1);
    TSystemCoord utm(3, QStringLiteral("UTM"), QStringLiteral("+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs"), 32637, 1);
    // The same two longitude and latitude pairs are converted by both systems; the object starts
    // from the Mercator points and must end on the UTM ones.
    const TRealPoint a = merc.ToXY(39.0, 55.0), b = merc.ToXY(39.01, 55.02);
    TPlainLine *o = MakePoly<TPlainLine>(obTruba, a, {{{0, 0}, {b.X - a.X, b.Y - a.Y}}});
    o->Reproject(merc, utm);
    const TRealPoint ua = utm.ToXY(39.0, 55.0), ub = utm.ToXY(39.01, 55.02);
    // Reproject puts the origin at the least X and least Y, which may come from different
    // vertices, while the vertices keep their order: point 0 is still the image of a.
    EXPECT_NEAR(o->Position().X, std::min(ua.X, ub.X), 1e-4);
    EXPECT_NEAR(o->Position().Y, std::min(ua.Y, ub.Y), 1e-4);
    EXPECT_NEAR(o->GetPoints()[0].X, ua.X, 1e-4);
    EXPECT_NEAR(o->GetPoints()[1].Y, ub.Y, 1e-4);
}

// ---------------------------------------------------------------------------------------------
// The measures against shapely
// ---------------------------------------------------------------------------------------------

namespace {

struct ShapelyCase
{
    const char *name;
    bool polygon;
    TRealPoint origin;
    std::vector<TRealPointsArr> figures;
    int active;
    TRealPoint probe;      // distance and hit per figure from this absolute point
};

QString PyPoints(const TRealPoint &Origin, const TRealPointsArr &Pts)
{
    QStringList out;
    // 17 significant digits are enough for a double to survive the trip through text unchanged, so
    // Python works on the same numbers.
    for (const TRealPoint &p : Pts)
        out << QStringLiteral("(%1,%2)").arg(Origin.X + p.X, 0, 'g', 17).arg(Origin.Y + p.Y, 0, 'g', 17);
    return QLatin1Char('[') + out.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

TEST_F(PolyPixObjectTest, MeasuresAgreeWithShapely)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3"))
        || RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import shapely")})->ExitCode != 0)
        GTEST_SKIP() << "python3-shapely is not installed";
    // In the first case the probe is 5 right of and 3 below the corner (100, 200): it lies inside
    // the square, yet the expected distance is 3, to the nearest edge, not 0.
    const std::vector<ShapelyCase> cases = {
        {"square with a hole-like inner figure", true, {100, 200}, {Square(0, 0, 40), Square(10, 10, 10)}, 0, {105, 203}},
        {"inner figure active", true, {100, 200}, {Square(0, 0, 40), Square(10, 10, 10)}, 1, {115, 218}},
        {"reversed direction", true, {-50, 7}, {{{0, 0}, {0, 30}, {25, 30}, {25, 0}}}, 0, {-60, 20}},
        {"repeated and vertical segments", true, {3, 3}, {{{0, 0}, {0, 0}, {0, 17}, {9, 17}, {9, 17}, {13, 4}}}, 0, {10, 12}},
        {"concave", true, {0, 0}, {{{0, 0}, {30, 0}, {30, 30}, {15, 10}, {0, 30}}}, 0, {15, 20}},
        {"closed ring repeated", true, {0, 0}, {{{0, 0}, {12, 0}, {12, 5}, {0, 0}}}, 0, {6, 1}},
        {"line with vertical and repeated segments", false, {10, 10}, {{{0, 0}, {0, 25}, {0, 25}, {17, 25}, {40, 3}}}, 0, {20, 30}},
        {"reversed line", false, {10, 10}, {{{40, 3}, {17, 25}, {0, 25}, {0, 0}}}, 0, {-3, 4}},
        {"line of several figures", false, {0, 0}, {{{0, 0}, {10, 10}}, {{-5, 3}, {7, 3}, {7, 33}}}, 1, {0, 0}},
    };
    // Prints one line per case. For polygons: area and ring length of the active figure, area and
    // length over all figures, distance to the active ring, centroid of that ring as a line, then
    // a hit flag per figure. For lines: active length, total length, distance, half-length point.
    // The checks below read these numbers by position, so both have to change together.
    QString script = QStringLiteral(
        "from shapely.geometry import Polygon, LineString, LinearRing, Point\n"
        "def out(*v): print(' '.join(repr(float(x)) for x in v))\n"
        "def case(poly, figs, active, probe):\n"
        "    f = figs[active]\n"
        "    p = Point(probe)\n"
        "    if poly:\n"
        "        ring = LineString(f + [f[0]])\n"
        "        area = sum(Polygon(g).area for g in figs if len(g) > 2)\n"
        "        per = sum(LineString(g + [g[0]]).length for g in figs)\n"
        "        c = ring.centroid\n"
        "        out(Polygon(f).area, ring.length, area, per, ring.distance(p), c.x, c.y,\n"
        "            *[1.0 if len(g) > 2 and Polygon(g).intersects(p) else 0.0 for g in figs])\n"
        "    else:\n"
        "        line = LineString(f)\n"
        "        h = line.interpolate(0.5, normalized=True)\n"
        "        out(line.length, sum(LineString(g).length for g in figs), line.distance(p), round(h.x), round(h.y))\n");
    for (const ShapelyCase &c : cases) {
        QStringList figs;
        for (const TRealPointsArr &f : c.figures)
            figs << PyPoints(c.origin, f);
        // The calls are appended in the order of the table and run in a single Python process, so
        // output line i belongs to case i.
        script += QStringLiteral("case(%1, [%2], %3, (%4, %5))\n")
                      .arg(c.polygon ? QStringLiteral("True") : QStringLiteral("False"), figs.join(QLatin1Char(',')))
                      .arg(c.active)
                      .arg(c.probe.X, 0, 'g', 17)
                      .arg(c.probe.Y, 0, 'g', 17);
    }
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    ASSERT_TRUE(r && r->ExitCode == 0) << (r ? r->Err.toStdString() : std::string());
    const QStringList lines = r->Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const ShapelyCase &c = cases[i];
        SCOPED_TRACE(c.name);
        const std::vector<double> v = NumbersOf(lines[qsizetype(i)]);
        if (c.polygon) {
            TPlainPolygon *o = MakePoly(obBuild, c.origin, c.figures, int(i) + 1);
            o->SetActiveFigure(c.active);
            EXPECT_NEAR(o->GetArea(), v[0], 1e-9);
            EXPECT_NEAR(o->GetDlina(), v[1], 1e-9);
            EXPECT_NEAR(o->DistToPoint(c.probe.X, c.probe.Y), v[4], 1e-9);
            EXPECT_NEAR(o->CenterMass(-1).X, v[5], 1e-9);
            EXPECT_NEAR(o->CenterMass(-1).Y, v[6], 1e-9);
            // Hit per figure: only that figure kept.
            for (size_t f = 0; f < c.figures.size(); ++f) {
                // HitTest answers for the whole object, so a separate object is made of each
                // figure, tested at scale 1 where screen and world coordinates are the same.
                TPlainPolygon *one = MakePoly(obBuild, c.origin, {c.figures[f]}, 100 + int(f));
                EXPECT_EQ(one->HitTest(c.probe.X, c.probe.Y, 1), v[7 + f] == 1.0) << "figure " << f;
            }
            // The single-figure values had to be read first: from here on length and area cover
            // all figures, which the script printed as separate sums.
            o->SetIsGroupEdit(true);
            EXPECT_NEAR(o->GetArea(), v[2], 1e-9);
            EXPECT_NEAR(o->GetDlina(), v[3], 1e-9);
        } else {
            TPlainLine *o = MakePoly<TPlainLine>(obTruba, c.origin, c.figures, int(i) + 1);
            o->SetActiveFigure(c.active);
            EXPECT_NEAR(o->GetDlina(), v[0], 1e-9);
            EXPECT_NEAR(o->DistToPoint(c.probe.X, c.probe.Y), v[2], 1e-9);
            EXPECT_EQ(o->GetCenterLine(), (TRealPoint{v[3], v[4]})) << "half-length point, rounded";
            o->SetIsGroupEdit(true);
            EXPECT_NEAR(o->GetDlina(), v[1], 1e-9);
        }
    }
}

namespace {

// The ids of the array's elements touching the object by the test of every element, ascending.
QString TouchingByWholeArray(TSchemObjectsArr &arr, const TSchemObject *obj)
{
    // The slow reference: it asks every element in turn and uses no index. Ids are sorted and
    // joined by commas because the array's own search returns its result in that form, and the
    // strings are compared whole.
    std::vector<int> ids;
    for (int i = 0; i < arr.Count(); ++i)
        if (arr.Elements(i) && arr.Elements(i)->Intersect(obj))
            ids.push_back(arr.Elements(i)->Id());
    std::sort(ids.begin(), ids.end());
    QStringList out;
    for (int id : ids)
        out << QString::number(id);
    return out.join(QLatin1Char(','));
}

} // namespace

// The elements touching a section, found through the array's index, are those the test of every
// element of the array finds: hand-placed cases along a bent line, then random ones.
TEST_F(PolyPixObjectTest, ElementsTouchingALineThroughTheIndexAsByTheWholeArray)
{
    TPlainLine *line = MakePoly<TPlainLine>(obTruba, {0, 0}, {{{0, 0}, {100, 0}, {100, 100}}}, 500);
    TSchemObjectsArr &poles = Use(obTKam);
    const auto wholeArray = [&] { return TouchingByWholeArray(poles, line); };
    // On the first leg, inside the bend's box but off the line, on the second leg, at the corner's
    // outside within half a size, far away, on the start.
    const struct
    {
        int id;
        double x, y;
        bool touches;
    } cases[] = {{1, 50, 0, true}, {2, 50, 50, false}, {3, 100, 60, true}, {4, 104, -4, true}, {5, 300, 300, false}, {6, -4.9, 0, true}};
    for (const auto &c : cases)
        Make(obTKam, c.id, c.x, c.y);
    // The cases are listed by ascending id, so the joined text can be compared directly. Checking
    // against a hand-made answer as well guards against a mistake common to the search and the
    // reference.
    QStringList want;
    for (const auto &c : cases)
        if (c.touches)
            want << QString::number(c.id);
    EXPECT_EQ(poles.Intersect(line), want.join(QLatin1Char(',')));
    EXPECT_EQ(poles.Intersect(line), wholeArray());
    // The fixed seed gives the same elements on each run. bounded(-40.0) lies between -40 and 0,
    // so the sums range from -40 to 180, well past the line's 0 to 100 on both axes.
    QRandomGenerator rnd(20261215);
    for (int id = 100; id < 1100; ++id)
        Make(obTKam, id, rnd.bounded(-40.0) + rnd.bounded(180.0), rnd.bounded(-40.0) + rnd.bounded(180.0));
    const QString found = poles.Intersect(line);
    // More than 10 commas means at least 12 ids, so the next comparison is not one of two nearly
    // empty lists.
    EXPECT_GT(found.count(QLatin1Char(',')), 10);
    EXPECT_EQ(found, wholeArray());
}

// The same over lines of many slanted segments, several figures (one a single vertex) placed
// at an origin, and a ring: each segment asks the index for its own box; and over a short line
// of a segment and a single vertex, whose few segment boxes each entry meets alone.
TEST_F(PolyPixObjectTest, ElementsTouchingZigzagsFiguresAndRingsAsByTheWholeArray)
{
    TSchemObjectsArr &poles = Use(obTKam);
    QRandomGenerator rnd(20261216);
    TRealPointsArr zigzag;
    // Y grows by 11 and falls by 3 in turn: (0, 0), (5, 11), (10, 8), (15, 19). That makes 40
    // slanted segments, each with a box much smaller than the whole line's.
    for (int i = 0; i <= 40; ++i)
        zigzag.push_back({i * 5.0, (i % 2) * 7.0 + i * 4.0});
    TPlainLine *line = MakePoly<TPlainLine>(obTruba, {-20.5, 13.25}, {zigzag, {{150, -30}}, {{-60, 170}, {-10, 120}}}, 600);
    TPlainPolygon *ring = MakePoly(obBuild, {5, 5}, {{{20, 20}, {140, 40}, {110, 150}, {20, 20}}}, 601);
    TPlainLine *shortLine = MakePoly<TPlainLine>(obTruba, {-20.5, 13.25}, {{{10, 30}, {95, 61}}, {{150, -30}}}, 602);
    // Poles on the vertices, on the single vertex, just beside them, and scattered.
    int id = 1;
    for (const TRealPoint &p : zigzag)
        Make(obTKam, id++, p.X - 20.5, p.Y + 13.25);
    for (const TRealPoint &p : {TRealPoint{129.5, -16.75}, TRealPoint{136, -16.75}, TRealPoint{-80.5, 183.25}, TRealPoint{-40, 150}})
        Make(obTKam, id++, p.X, p.Y);
    for (int k = 0; k < 2000; ++k)
        Make(obTKam, id++, rnd.bounded(260.0) - 80, rnd.bounded(260.0) - 50);
    for (const TPolyPixObject *o :
         {static_cast<const TPolyPixObject *>(line), static_cast<const TPolyPixObject *>(ring), static_cast<const TPolyPixObject *>(shortLine)}) {
        const QString want = TouchingByWholeArray(poles, o);
        EXPECT_GT(want.count(QLatin1Char(',')), o == shortLine ? 3 : 30);
        EXPECT_EQ(poles.Intersect(o), want) << o->Id();
    }
}

// Sections drawn as the network generator draws them (a walk of turning steps), along the axes
// and with repeated vertices, of few segments, of more than one group of them and on both sides
// of 64 segments (where the index stops comparing every entry with all of them): the elements
// at the vertices, those whose boxes touch a segment's box only at a corner the segment does not
// pass, those touching a vertex with a side, and scattered ones, found through the index as by
// the test of every element.
TEST_F(PolyPixObjectTest, ElementsTouchingGeneratedSectionsAsByTheWholeArray)
{
    TSchemObjectsArr &poles = Use(obTKam);
    QRandomGenerator rnd(20261218);
    enum TWalk { Turning, AlongAxes, Repeated };
    int id = 1, lineId = 10000;
    const auto place = [&](double x, double y, double size) {
        auto *o = Make(obTKam, id++, x, y);
        // Make has already placed the element with its default size, so it is placed again once
        // the new size is set.
        o->Size = size;
        o->Place(x, y);
    };
    // Vertex counts are one more than segment counts: 64, 65 and 66 vertices are 63, 64 and 65
    // segments, either side of the limit. One vertex is a section with no segment. The elements of
    // earlier rounds stay in the array, so it grows through the test.
    for (int vertices : {1, 2, 3, 10, 16, 17, 18, 40, 64, 65, 66})
        for (TWalk walk : {Turning, AlongAxes, Repeated})
            for (int round = 0; round < 4; ++round) {
                SCOPED_TRACE(QStringLiteral("%1 vertices, walk %2, round %3").arg(vertices).arg(int(walk)).arg(round).toStdString());
                const TRealPoint origin{rnd.bounded(1000.0) + 0.25, rnd.bounded(1000.0) - 0.5};
                TRealPointsArr pts;
                TRealPoint p{rnd.bounded(10.0), rnd.bounded(10.0)};
                double dir = rnd.bounded(2 * std::numbers::pi);
                for (int v = 0; v < vertices; ++v) {
                    pts.push_back(p);
                    // p is left unmoved, so the next pass stores it again: vertices 1 and 2
                    // coincide, then 4 and 5.
                    if (walk == Repeated && v % 3 == 1)
                        continue;
                    dir += rnd.bounded(1.2) - 0.6;
                    const double step = 5 + rnd.bounded(35.0);
                    const double a = walk == AlongAxes ? std::numbers::pi / 2 * double(rnd.bounded(4)) : dir;
                    // The cosine of a computed quarter turn is about 6e-17 rather than 0. Rounding
                    // to 6 decimals makes such steps run exactly along an axis, with a box of no
                    // height or no width.
                    p = {p.X + step * std::round(std::cos(a) * 1e6) / 1e6, p.Y + step * std::round(std::sin(a) * 1e6) / 1e6};
                }
                TPlainLine *line = MakePoly<TPlainLine>(obTruba, origin, {pts}, lineId++);
                for (size_t v = 0; v < pts.size(); ++v) {
                    const TRealPoint a = pts[v]._Offset(origin.X, origin.Y);
                    const double size = 1 + rnd.bounded(9.0);
                    place(a.X, a.Y, size);
                    // Taking the element as a square centred on its place, half a size right and
                    // up puts the vertex on its lower left corner; in about half the cases another
                    // 0.5 to the right takes it just clear.
                    place(a.X + size / 2 + 0.5 * rnd.bounded(2), a.Y - size / 2, size);
                    if (v + 1 == pts.size())
                        continue;
                    // At the two corners of the segment's box it does not pass (both, of a
                    // segment along an axis).
                    const TRealPoint b = pts[v + 1]._Offset(origin.X, origin.Y);
                    // A rising segment runs from (x0, y0) to (x1, y1) and leaves out (x0, y1) and
                    // (x1, y0). From (0, 0) to (10, 20) with s = 4, squares centred on (-2, 22)
                    // and (12, -2) each meet the segment's box at one such corner. A product of 0,
                    // along an axis, takes the other branch.
                    const bool rising = (b.X - a.X) * (b.Y - a.Y) > 0;
                    const double x0 = std::min(a.X, b.X), x1 = std::max(a.X, b.X), y0 = std::min(a.Y, b.Y), y1 = std::max(a.Y, b.Y);
                    const double s = 1 + rnd.bounded(9.0);
                    if (rising) {
                        place(x0 - s / 2, y1 + s / 2, s);
                        place(x1 + s / 2, y0 - s / 2, s);
                    } else {
                        place(x0 - s / 2, y0 - s / 2, s);
                        place(x1 + s / 2, y1 + s / 2, s);
                    }
                }
                const TRealRect frame = line->FrameRect();
                for (int k = 0; k < 6 * vertices; ++k)
                    place(frame.Left - 10 + rnd.bounded(frame.Right - frame.Left + 20), frame.Top - 10 + rnd.bounded(frame.Bottom - frame.Top + 20),
                          1 + rnd.bounded(9.0));
                const QString want = TouchingByWholeArray(poles, line);
                // An element was placed on each vertex, so an empty answer would mean that the
                // reference itself is broken.
                EXPECT_FALSE(want.isEmpty());
                EXPECT_EQ(poles.Intersect(line), want);
            }
}

// Sections with a vertex that is no number, one beyond every number and ones beyond the range of
// whole numbers, beside figures of ordinary vertices (one a single vertex), and segments along the
// sides of the elements' boxes: found through the index as by the test of every element.
TEST_F(PolyPixObjectTest, ElementsTouchingSectionsWithVerticesBeyondNumbersAsByTheWholeArray)
{
    TSchemObjectsArr &poles = Use(obTKam);
    int id = 1;
    for (int x = -2; x <= 12; ++x)
        for (int y = -2; y <= 12; ++y)
            Make(obTKam, id++, x * 10.0, y * 10.0);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // NaN is neither less nor greater than any number, infinity has no finite box, 1e19 is beyond
    // a 64-bit integer and 5e9 beyond a 32-bit one. Ordinary vertices stand next to these, so an
    // index that gave up on the whole section could lose elements.
    const std::vector<TRealPointsArr> cases[] = {
        {{{0, 0}, {nan, 50}, {100, 100}}, {{40, 40}}},
        {{{0, 0}, {100, 0}}, {{0, 20}, {0, nan}}},
        {{{0, 0}, {1e19, 50}}, {{30, 30}}},
        {{{-inf, 10}, {50, 10}}, {{60, 60}, {60, 90}}},
        {{{0, 5e9}, {100, 100}, {100, 0}}},
        {{{0, -5}, {100, -5}, {100, 105}, {-5, 105}}, {{5, 5}}},
    };
    int lineId = 700;
    for (const auto &figures : cases) {
        TPlainLine *line = MakePoly<TPlainLine>(obTruba, {0.5, -0.25}, figures, lineId);
        // No answer is fixed by hand here: whatever the element's own test makes of such a
        // segment, the search through the index has to agree.
        EXPECT_EQ(poles.Intersect(line), TouchingByWholeArray(poles, line)) << lineId;
        ++lineId;
    }
}

// The search reads an index that follows the elements: moved onto the line and away, renumbered,
// deleted and added after a search, each search is the whole array's.
TEST_F(PolyPixObjectTest, ElementsTouchingALineFollowMovesRenumberingAndDeletions)
{
    TPlainLine *line = MakePoly<TPlainLine>(obTruba, {0, 0}, {{{0, 0}, {100, 0}, {100, 100}}}, 500);
    TSchemObjectsArr &poles = Use(obTKam);
    QRandomGenerator rnd(20261217);
    for (int id = 1; id <= 300; ++id)
        Make(obTKam, id, rnd.bounded(160.0) - 30, rnd.bounded(160.0) - 30);
    // This first search runs before the changes, so an index built here has to take in all of
    // them: nothing below asks for a rebuild.
    const QString before = poles.Intersect(line);
    EXPECT_EQ(before, TouchingByWholeArray(poles, line));
    static_cast<TTestObject *>(poles.Find(5))->Place(50, 0);
    static_cast<TTestObject *>(poles.Find(6))->Place(300, 300);
    // Ids are what the search returns, so an index holding the old number would give 7 in place of
    // 1007 if that element touches the line.
    poles.Find(7)->SetId(1007);
    poles.Del(poles.Find(8));
    Make(obTKam, 2000, 100, 50);
    const QString after = poles.Intersect(line);
    // Element 2000 stands on the second leg and did not exist before, so the two answers must
    // differ whatever the random elements do.
    EXPECT_NE(after, before);
    EXPECT_TRUE(after.split(QLatin1Char(',')).contains(QStringLiteral("5")));
    EXPECT_TRUE(after.split(QLatin1Char(',')).contains(QStringLiteral("2000")));
    EXPECT_EQ(after, TouchingByWholeArray(poles, line));
}
