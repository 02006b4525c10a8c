// Vertex editing of polygon and polyline objects: the click operations with their keys, the edge
// insertion order, the rectangle tool with its rubber band, the pen, vertex drags along an axis,
// the deletion refusals, turning and scaling (cross-checked with python3-shapely), the valve rule,
// the geometry clipboard, reversing, and the edit frame's modes, callbacks and mouse.
#include "PolyTestKit.h"
#include "ExternalTool.h"
#include "UserTalk.h"
#include "schemcore/EditFrame.h"
#include <QFile>
#include <cmath>

namespace {

// Each test builds elements with MakePoly, sets the shared globals (SchemState for the operation,
// mode and snap, Man() for the object mode, the grabbed vertex and the current type) and then
// sends a mouse message or calls the element directly. The element reads those globals during the
// call, so they must be set first. Results are read back as absolute points, or through the
// recording frame in the global EditFrame. State set by one step stays for the next ones in the
// same test, so the order of steps within a test matters.
struct PolyPixEditTest : PolyFixture
{
    void SetUp() override
    {
        // The base fixture comes up first; the window added after it is only pointed to by W,
        // which does not own it.
        PolyFixture::SetUp();
        W = &AddWindow();
        SchemState.fMode = TSchemModeSet{mdEdit};
    }
    void TearDown() override
    {
        // The frame's callbacks hold a pointer to the edited element, so the frame goes before the
        // base fixture clears up.
        EditFrame.reset();
        PolyFixture::TearDown();
    }
    // A mouse message to the element in the test window.
    void Move(TPolyPixObject *o, unsigned Keys, int X, int Y)
    {
        // Keys carries the buttons and modifiers held during the move; 0 stands for a move with no
        // button, which hovering and the rubber band depend on.
        TMessage m = TMessage::Make(WM_MOUSEMOVE, Keys, X, Y);
        o->DoMouseMove(W, m);
    }
    // Null both when there is no frame and when the frame is of another class. Tests that expect
    // no frame therefore check EditFrame itself, since a null here would not prove it.
    TRecordingEditFrame *Frame() const { return dynamic_cast<TRecordingEditFrame *>(EditFrame.get()); }

    TTestSchemForm *W = nullptr;
};

// The order of the vertices matters to the insertion test: edge i runs from vertex i to vertex i +
// 1, and the closing edge from (0, 10) back to (0, 0) comes last.
const TRealPointsArr kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

} // namespace

// Shift takes Y from the end being extended and Ctrl takes X: a click at (80, 30) after (50, 10)
// gives (80, 10) or (50, 30). Both keys together match no operation.
TEST_F(PolyPixEditTest, ClickOperationsByKeys)
{
    struct Row
    {
        const char *name;
        TEditOper oper;
        TRealPointsArr figure; // absolute; the origin is (0, 0)
        unsigned keys;
        TPoint click;
        TRealPointsArr after;
    };
    const TRealPointsArr line{{10, 10}, {50, 10}};
    // The last three rows fix the catch distance around a vertex: 2 pixels off on both axes still
    // counts as on it, 3 pixels off on one axis does not. A row whose result equals its figure
    // means that nothing may be added.
    const Row rows[] = {
        {"at the end", opAddPointE, line, MK_LBUTTON, {80, 30}, {{10, 10}, {50, 10}, {80, 30}}},
        {"at the end with Shift: horizontal", opAddPointE, line, MK_LBUTTON | MK_SHIFT, {80, 30}, {{10, 10}, {50, 10}, {80, 10}}},
        {"at the end with Ctrl: vertical", opAddPointE, line, MK_LBUTTON | MK_CONTROL, {80, 30}, {{10, 10}, {50, 10}, {50, 30}}},
        {"at the beginning", opAddPointB, line, MK_LBUTTON, {80, 30}, {{80, 30}, {10, 10}, {50, 10}}},
        {"at the beginning with Shift", opAddPointB, line, MK_LBUTTON | MK_SHIFT, {80, 30}, {{80, 10}, {10, 10}, {50, 10}}},
        {"at the beginning with Ctrl", opAddPointB, line, MK_LBUTTON | MK_CONTROL, {80, 30}, {{10, 30}, {10, 10}, {50, 10}}},
        {"the first vertex of a new element", opAddPointE, {}, MK_LBUTTON, {80, 30}, {{80, 30}}},
        {"Shift on the first vertex changes nothing", opAddPointE, {}, MK_LBUTTON | MK_SHIFT, {80, 30}, {{80, 30}}},
        {"another key state adds nothing", opAddPointE, line, MK_LBUTTON | MK_SHIFT | MK_CONTROL, {80, 30}, line},
        {"on a vertex, 2 pixels off: nothing", opAddPointE, line, MK_LBUTTON, {52, 12}, line},
        {"on a vertex at the beginning: nothing", opAddPointB, line, MK_LBUTTON, {8, 8}, line},
        {"3 pixels off a vertex adds", opAddPointE, line, MK_LBUTTON, {53, 10}, {{10, 10}, {50, 10}, {53, 10}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TPlainLine *o = MakePoly<TPlainLine>(obTruba, {0, 0}, {r.figure});
        SchemState.fOper = r.oper;
        o->AddVertex(W, r.keys, r.click.X, r.click.Y);
        EXPECT_EQ(o->GetPoints(), r.after);
        // Derived from the row itself, so the readiness and origin checks below need no column of
        // their own.
        const bool added = r.after != r.figure;
        EXPECT_EQ(o->IsReady(), !added) << "an added vertex leaves the element unready";
        // the origin goes to the bounding corner once the first vertex is off both axes
        if (added) {
            // The least X and the least Y are sought separately, so the corner need not be a
            // vertex: (10, 30) and (50, 10) would give (10, 10).
            TRealPoint least = r.after.front();
            for (const TRealPoint &p : r.after)
                least = {std::min(least.X, p.X), std::min(least.Y, p.Y)};
            EXPECT_EQ(o->Position(), least);
        }
        o->Owner()->Del(o);
    }
}

// The new vertex goes between the ends of the nearest edge, so its index is the edge's number plus
// one. The ties matter as much as the distances, because they fix which edge wins when two are
// equally near.
TEST_F(PolyPixEditTest, InsertionIntoTheNearestEdgeInTheirOrder)
{
    struct Row
    {
        const char *name;
        bool polygon;
        TRealPointsArr figure;
        TPoint click;
        int index; // where the new vertex lands
    };
    // In the tie rows the click is 3 units from two edges. The last three-vertex pair shows the
    // closing edge at work: (3, 7) is 7 from both edges of the line, so the first wins with index
    // 1, while as a polygon the diagonal from (10, 10) to (0, 0) is only about 2.8 away and the
    // vertex lands at index 3.
    const Row rows[] = {
        {"near the first edge", true, kSquare, {5, 1}, 1},
        {"near the closing edge: at the end", true, kSquare, {1, 5}, 4},
        {"as near the first edge as the closing one: the first", true, kSquare, {3, 3}, 1},
        {"as near the closing edge as the third: the closing", true, kSquare, {3, 7}, 4},
        {"as near the second edge as the third: the second", true, kSquare, {7, 7}, 2},
        {"a line has no closing edge", false, {{0, 0}, {10, 0}, {10, 10}}, {3, 7}, 1},
        {"the same figure as a polygon: the closing edge", true, {{0, 0}, {10, 0}, {10, 10}}, {3, 7}, 3},
        {"one vertex: appended", false, {{0, 0}}, {30, 30}, 1},
    };
    SchemState.fOper = opAddPointEdge;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The two branches give pointers to unrelated classes, so one is cast to the common base
        // for the conditional to have a type.
        TPolyPixObject *o = r.polygon ? static_cast<TPolyPixObject *>(MakePoly(obBuild, {100, 100}, {r.figure}))
                                      : MakePoly<TPlainLine>(obTruba, {100, 100}, {r.figure});
        // window point = world point: the view's offset and scale are 0 and 1
        o->AddVertex(W, MK_LBUTTON | MK_SHIFT, 100 + r.click.X, 100 + r.click.Y);
        const TRealPointsArr pts = o->GetPoints();
        // Stops the test before the indexing below, as the expected index may equal the old vertex
        // count.
        ASSERT_EQ(pts.size(), r.figure.size() + 1);
        EXPECT_EQ(pts[size_t(r.index)], (TRealPoint{100.0 + r.click.X, 100.0 + r.click.Y})) << "Shift has no effect here";
        o->Owner()->Del(o);
    }
}

// The tool works in three clicks. The first stores A twice, so that the second copy can follow the
// mouse; the second fixes B and appends B and A again as a band of width 0; the third fixes the
// width and ends the tool.
TEST_F(PolyPixEditTest, RectangleToolWithItsRubberBand)
{
    TPlainPolygon *o = MakePoly(obBuild, {0, 0}, {{}});
    SchemState.fOper = opGeomRect;
    Man().SetCurrObjMode(omGeomRect);
    o->AddVertex(W, MK_LBUTTON, 10, 10);
    EXPECT_EQ(o->GetPoints(), (TRealPointsArr{{10, 10}, {10, 10}}));
    // No button is held: the band follows plain moves between the clicks.
    Move(o, 0, 40, 10);
    EXPECT_EQ(o->GetPoints(), (TRealPointsArr{{10, 10}, {40, 10}})) << "the second vertex follows";
    o->AddVertex(W, MK_LBUTTON, 40, 10);
    EXPECT_EQ(o->GetPoints(), (TRealPointsArr{{10, 10}, {40, 10}, {40, 10}, {10, 10}}));
    // Only the distance from the base line counts. The base lies at Y 10 and the mouse at Y 30, so
    // both far vertices move 20 down, and the mouse's X of 25 is dropped.
    Move(o, 0, 25, 30);
    EXPECT_EQ(o->GetPoints(), (TRealPointsArr{{10, 10}, {40, 10}, {40, 30}, {10, 30}})) << "the width follows the mouse";
    // The finishing click also resets the operation and the object mode, which is why both are set
    // again further down.
    o->AddVertex(W, MK_LBUTTON, 25, 30);
    EXPECT_EQ(SchemState.fOper, opNil);
    EXPECT_EQ(Man().CurrObjMode(), omMove);
    EXPECT_EQ(o->PixCount(), 4);

    // two equal vertices do not make a rectangle
    TPlainPolygon *dot = MakePoly(obBuild, {0, 0}, {{}}, 2);
    SchemState.fOper = opGeomRect;
    dot->AddVertex(W, MK_LBUTTON, 10, 10);
    // The second click falls on the first vertex, so the base has no length and the far pair is
    // not appended.
    dot->AddVertex(W, MK_LBUTTON, 10, 10);
    EXPECT_EQ(dot->PixCount(), 2);

    // the band is perpendicular to the base line A-B whatever its direction
    struct Row
    {
        const char *name;
        TRealPoint a, b;
        TPoint mouse;
        TRealPoint c, d; // the third and fourth vertices
    };
    // In the diagonal row the mouse is (-10, 0) from B. The part of that along the base is (-5,
    // -5) and is dropped; the rest, (-5, 5), is added to both ends, giving (5, 15) and (-5, 5). A
    // base of length 0 has no direction, so both far vertices go to the mouse.
    const Row rows[] = {
        {"diagonal base", {0, 0}, {10, 10}, {0, 10}, {5, 15}, {-5, 5}},
        {"vertical base", {0, 0}, {0, 10}, {5, 3}, {5, 10}, {5, 0}},
        {"base of length 0", {2, 2}, {2, 2}, {7, 9}, {7, 9}, {7, 9}},
    };
    Man().SetCurrObjMode(omGeomRect);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The figure A, B, B, A is what the second click leaves behind, so a single move is enough
        // to test the width.
        TPlainPolygon *p = MakePoly(obBuild, {100, 100}, {{r.a, r.b, r.b, r.a}}, 3);
        Move(p, 0, 100 + r.mouse.X, 100 + r.mouse.Y);
        const TRealPointsArr pts = p->GetPoints();
        EXPECT_EQ(pts[2], r.c.Add({100, 100}));
        EXPECT_EQ(pts[3], r.d.Add({100, 100}));
        p->Owner()->Del(p);
    }
}

// A move counts once it is more than 5 units away on some axis. If it is far on both axes, a
// vertex is appended; if on one only, the last vertex slides along that axis and keeps its other
// coordinate, which keeps a shaky straight stroke down to two vertices.
TEST_F(PolyPixEditTest, PenAddsBeyondFiveUnitsAndStraightensSmallWobbles)
{
    TPlainLine *o = MakePoly<TPlainLine>(obTruba, {0, 0}, {{}});
    SchemState.fOper = opPenVertext;
    Man().SetCurrObjMode(omVertex);
    struct Step
    {
        TPoint to;
        TRealPointsArr after;
    };
    // Each step starts from the figure left by the one before, so the rows cannot be reordered.
    // Sliding needs two vertices: with a single one it would drag the start of the line, so (110,
    // 101) is appended though it is only 1 down. The last step shows that exactly 5 is not yet
    // far.
    const Step steps[] = {
        {{100, 100}, {{100, 100}}},                            // the first point is the origin
        {{104, 103}, {{100, 100}}},                            // within 5 units each way
        {{110, 101}, {{100, 100}, {110, 101}}},                // one vertex only: appended
        {{120, 102}, {{100, 100}, {120, 101}}},                // 10 right, 1 down: the last one moves right
        {{121, 110}, {{100, 100}, {120, 110}}},                // 1 right, 8 down: it moves down
        {{130, 125}, {{100, 100}, {120, 110}, {130, 125}}},    // both far: appended
        {{135, 129}, {{100, 100}, {120, 110}, {130, 125}}},    // 5 and 4: nothing
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << s.to.X << ", " << s.to.Y);
        Move(o, MK_LBUTTON, s.to.X, s.to.Y);
        EXPECT_EQ(o->GetPoints(), s.after);
    }
    EXPECT_TRUE(o->XorPaint());
}

TEST_F(PolyPixEditTest, VertexDragsAlongAnAxisReachZero)
{
    TPlainLine *o = MakePoly<TPlainLine>(obTruba, {0, 0}, {{{10, 10}, {50, 20}}});
    Man().SetCurrObjMode(omVertex);
    // With a vertex index set, a left drag moves that vertex; with -1, as further down, the same
    // drag moves the whole element.
    Man().SetCurrVertex(1);
    // Stands in for the press that would begin the drag: moves are compared with this last point,
    // and a move to the same point is ignored.
    W->CurrMovePoint = {50, 20};
    // Zero has to be taken as an ordinary coordinate here, not as a sign that there is no value.
    Move(o, MK_LBUTTON | MK_SHIFT, 0, 40);
    EXPECT_EQ(o->GetPoints()[1], (TRealPoint{0, 20})) << "Shift keeps Y; X may become 0";
    Move(o, MK_LBUTTON | MK_CONTROL, 70, 0);
    EXPECT_EQ(o->GetPoints()[1], (TRealPoint{0, 0})) << "Ctrl keeps X; Y may become 0";
    Move(o, MK_LBUTTON, 30, 35);
    EXPECT_EQ(o->GetPoints()[1], (TRealPoint{30, 35}));
    // along a continuation snap Shift does not hold the axis
    SchemState.Privyazka.tip = TPrivyazkaType::ptContinue;
    // Shift is held as in the first drag, yet Y changes too: the snap has already settled the
    // direction, and holding an axis as well would pull the vertex off it.
    Move(o, MK_LBUTTON | MK_SHIFT, 31, 45);
    EXPECT_EQ(o->GetPoints()[1], (TRealPoint{31, 45}));
    // The snap state is global and would go on affecting the moves below.
    SchemState.Privyazka.tip = TPrivyazkaType::ptNil;

    // the element itself moves by the mouse travel over the scale
    Man().SetCurrVertex(-1);
    // The last point is (31, 45), so moving to (41, 60) travels 10 across, which is 5 world units
    // at scale 2; Shift drops the travel in Y. The last point still advances on both axes, so the
    // next move, to Y 70, counts 10 pixels down and not 25.
    W->View.dScale = 2;
    const TRealPoint before = o->Position();
    Move(o, MK_LBUTTON | MK_SHIFT, 41, 60);
    EXPECT_EQ(o->Position(), before.Add({5, 0}));
    Move(o, MK_LBUTTON | MK_CONTROL, 61, 70);
    EXPECT_EQ(o->Position(), before.Add({5, 5}));

    // an index outside the figure changes nothing
    const TRealPointsArr pts = o->GetPoints();
    o->SetVertexXY(5, {1, 1}, true);
    EXPECT_EQ(o->GetPoints(), pts);
}

// There are two separate limits with messages of their own: the click operation asks for three
// vertices in a polygon and two in a line, while DeleteVertex asks for two whatever the class.
TEST_F(PolyPixEditTest, DeletionsAreRefusedBelowTheLeastVertices)
{
    struct Row
    {
        const char *name;
        bool polygon;
        TRealPointsArr figure;
        const char *message; // none: deleted
    };
    const Row rows[] = {
        {"triangle", true, {{0, 0}, {10, 0}, {10, 10}}, "Объект должен содержать не менее 3-х точек!"},
        {"square", true, kSquare, nullptr},
        {"two-vertex line", false, {{0, 0}, {10, 0}}, "Объект должен содержать не менее 2-х точек!"},
        {"three-vertex line", false, {{0, 0}, {10, 0}, {10, 10}}, nullptr},
    };
    SchemState.fOper = opDelPoint;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // A new one for each row, so that a message from one row cannot be taken for the next
        // one's.
        TUserTalk talk;
        TPolyPixObject *o = r.polygon ? static_cast<TPolyPixObject *>(MakePoly(obBuild, {0, 0}, {r.figure}))
                                      : MakePoly<TPlainLine>(obTruba, {0, 0}, {r.figure});
        // Vertex 1 is the one to delete, and the press at (10, 0) falls on it in all four figures.
        Man().SetCurrVertex(1);
        TMessage m = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, 10, 0);
        o->DoLButtonDown(W, m);
        if (r.message) {
            EXPECT_EQ(talk.Boxes, QStringList{QString::fromUtf8(r.message)});
            EXPECT_EQ(o->PixCount(), int(r.figure.size()));
        } else {
            EXPECT_TRUE(talk.Boxes.isEmpty());
            EXPECT_EQ(o->PixCount(), int(r.figure.size()) - 1);
            // The following vertex moves up into the freed place. The grabbed index has to be
            // dropped with it, or it would now name a different vertex.
            EXPECT_EQ(o->GetPoints()[1], r.figure[2]);
            EXPECT_EQ(Man().CurrVertex(), -1);
        }
        // The press may have put the element into edit. It leaves the edit and stops being the
        // current object before it is deleted, so no global is left pointing to it.
        if (o->InEdit())
            o->SetInEdit(false);
        Man().SetCurrObj(nullptr);
        o->Owner()->Del(o);
    }
    // the vertex operation itself keeps two vertices at least
    TUserTalk talk;
    TPlainLine *two = MakePoly<TPlainLine>(obTruba, {0, 0}, {{{0, 0}, {10, 0}}});
    // Called directly, without the click operation and its own check.
    two->DeleteVertex(0);
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Объект должен состоять как минимум из 2-х точек!")});
    EXPECT_EQ(two->PixCount(), 2);
}

// Whole turns are taken off and the sign is kept: 370 becomes 10, then 10 - 380 = -370 becomes
// -10, and -400 becomes -40. Negative angles are not brought into 0 to 360.
TEST_F(PolyPixEditTest, AnglesStayWithinAFullTurn)
{
    TPlainPolygon *o = MakePoly(obBuild, {0, 0}, {kSquare});
    o->Rotate(370);
    EXPECT_DOUBLE_EQ(o->Angle(), 10);
    o->Rotate(-380);
    EXPECT_DOUBLE_EQ(o->Angle(), -10);
    o->SetAngle(-400);
    EXPECT_DOUBLE_EQ(o->Angle(), -40);
    // the turns add up: the square is back where it was after turning by 360 in all
    o->SetAngle(0);
    const auto start = AbsoluteFigures(*o);
    o->Rotate(120);
    o->Rotate(120);
    o->Rotate(120);
    const auto end = AbsoluteFigures(*o);
    // Three turns accumulate rounding in the sines and cosines, so the points are compared with a
    // tolerance.
    for (size_t i = 0; i < start[0].size(); ++i) {
        EXPECT_NEAR(end[0][i].X, start[0][i].X, 1e-9);
        EXPECT_NEAR(end[0][i].Y, start[0][i].Y, 1e-9);
    }
    // the rotation mode counts from 0
    o->SetInEdit(true);
    o->SetObjMode(omRotate);
    EXPECT_DOUBLE_EQ(o->Angle(), 0);
}

// All cases run through our code first, each adding its expected transformation to one Python
// script. The script then runs once, and its output is compared line by line in the order in which
// the figures were added.
TEST_F(PolyPixEditTest, TurnsAndScalingsAgreeWithShapely)
{
    // The existence check comes first, so nothing is started on a machine without Python; there
    // the test is skipped, not failed.
    if (!QFile::exists(QStringLiteral("/usr/bin/python3"))
        || RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import shapely")})->ExitCode != 0)
        GTEST_SKIP() << "python3-shapely is not installed";
    struct Case
    {
        const char *name;
        bool polygon;
        bool groupEdit;
        bool frame;      // turn about the edit frame's pivot
        bool scale;      // a scaling by (2, 0.5) about (110, 60), else a turn by 30 degrees
    };
    const Case cases[] = {
        {"polygon turned about its centre of mass", true, false, false, false},
        {"line turned about its middle", false, false, false, false},
        {"polygon turned in group edit", true, true, false, false},
        {"polygon turned about the frame's pivot", true, false, true, false},
        {"polygon scaled", true, false, false, true},
        {"polygon scaled in group edit", true, true, false, true},
    };
    // Two figures, with the first made active, so that each case also shows whether the second
    // stays put or, in group edit, moves along.
    const std::vector<TRealPointsArr> figures{{{0, 0}, {40, 0}, {40, 20}, {0, 30}}, {{10, 40}, {20, 40}, {15, 50}}};
    QString script = QStringLiteral("from shapely.geometry import LineString\nfrom shapely import affinity\n");
    std::vector<std::vector<TRealPointsArr>> ours;
    for (const Case &c : cases) {
        TPolyPixObject *o = c.polygon ? static_cast<TPolyPixObject *>(MakePoly(obBuild, {100, 50}, figures))
                                      : MakePoly<TPlainLine>(obTruba, {100, 50}, figures);
        o->SetActiveFigure(0);
        o->SetIsGroupEdit(c.groupEdit);
        // Read before the transformation, since the script needs the centre that the turn started
        // from. In the frame case it is replaced by the frame's own pivot, the centre of the edit
        // rectangle.
        TRealPoint pivot = c.polygon ? o->CenterMass(-1) : o->GetCenterLine();
        if (c.frame) {
            o->SetInEdit(true);
            ASSERT_TRUE(Frame());
            pivot = Frame()->OporPoint();
            EXPECT_EQ(pivot, o->GetEditRect().Center());
        }
        // The script starts from these points, so only the transformation is compared and not how
        // the element was placed.
        const auto before = AbsoluteFigures(*o);
        if (c.scale)
            o->ScaleObjLeftPoint(2, 0.5, {110, 60}, true);
        else
            o->Rotate(30);
        ours.push_back(AbsoluteFigures(*o));
        for (size_t f = 0; f < before.size(); ++f) {
            QStringList pts;
            // 17 significant digits carry a double through text without loss.
            for (const TRealPoint &p : before[f])
                pts << QStringLiteral("(%1,%2)").arg(p.X, 0, 'g', 17).arg(p.Y, 0, 'g', 17);
            const bool moved = c.groupEdit || f == 0;
            // A line string is used for polygons too: it prints the vertices as given, while a
            // ring would repeat the first one at the end and break the count below. An affine
            // transformation treats the vertices alike in both.
            const QString geom = QStringLiteral("LineString([%1])").arg(pts.join(QLatin1Char(',')));
            // The centre is always passed explicitly, as shapely's default is the centre of the
            // bounding box. A positive angle is the same formula on both sides, although it looks
            // clockwise where Y grows downwards.
            const QString op = !moved ? geom
                               : c.scale ? QStringLiteral("affinity.scale(%1, 2, 0.5, origin=(110, 60))").arg(geom)
                                         : QStringLiteral("affinity.rotate(%1, 30, origin=(%2, %3))").arg(geom).arg(pivot.X, 0, 'g', 17).arg(pivot.Y, 0, 'g', 17);
            // QString::arg replaces only a percent sign followed by a digit, so Python's own %r
            // stays in the script. It prints each double in a form that reads back exactly.
            script += QStringLiteral("print(' '.join('%r %r' % c for c in %1.coords))\n").arg(op);
        }
        if (o->InEdit())
            o->SetInEdit(false);
        o->Owner()->Del(o);
    }
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    ASSERT_TRUE(r && r->ExitCode == 0) << (r ? r->Err.toStdString() : std::string());
    const QStringList lines = r->Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Runs on across cases and figures: six cases of two figures make twelve lines, in the order
    // of the script.
    int line = 0;
    for (size_t c = 0; c < ours.size(); ++c)
        for (const TRealPointsArr &f : ours[c]) {
            SCOPED_TRACE(cases[c].name);
            ASSERT_LT(line, lines.size());
            const QStringList v = lines[line++].split(QLatin1Char(' '));
            // Two numbers per vertex; this also guards the indexing below.
            ASSERT_EQ(size_t(v.size()), f.size() * 2);
            for (size_t i = 0; i < f.size(); ++i) {
                EXPECT_NEAR(f[i].X, v[int(2 * i)].toDouble(), 1e-9);
                EXPECT_NEAR(f[i].Y, v[int(2 * i + 1)].toDouble(), 1e-9);
            }
        }
}

// A valve is a sign of fixed size: scaling moves it with the drawing but leaves its outline alone,
// while another type with the same figure is really stretched.
TEST_F(PolyPixEditTest, AScaledValveKeepsItsSize)
{
    TPlainPolygon *valve = MakePoly(obZad, {100, 50}, {{{0, 0}, {0, 4}, {6, 0}, {6, 4}}});
    // Taken by value, so that it keeps the outline from before the scaling.
    const TVertexArr shape = valve->Figure();
    valve->ScaleObjLeftPoint(2, 2, {90, 40}, true);
    EXPECT_EQ(valve->Figure().vertexes, shape.vertexes) << "the outline stays";
    // the origin scaled about the point, then back by half the growth of the sign
    EXPECT_EQ(valve->Position(), (TRealPoint{90 + 2 * 10 + 0.5 * 6, 40 + 2 * 10 + 0.5 * 4}));
    TPlainPolygon *other = MakePoly(obBuild, {100, 50}, {{{0, 0}, {0, 4}, {6, 0}, {6, 4}}});
    other->ScaleObjLeftPoint(2, 2, {90, 40}, true);
    // Vertex 3 stands at (106, 54), which is (16, 14) from the point, so it goes to (122, 68).
    EXPECT_EQ(other->GetPoints()[3], (TRealPoint{90 + 2 * 16, 40 + 2 * 14}));
}

// The clipboard carries the figures and the caption offset relative to the origin. Pasting
// replaces the target's figures but keeps its position, so (10, 10) of the square becomes (510,
// 610).
TEST_F(PolyPixEditTest, PastedGeometryStandsAtTheTargetsOrigin)
{
    TPlainPolygon *src = MakePoly(obBuild, {10, 20}, {kSquare, {{20, 20}, {30, 20}, {30, 30}}});
    TTestCaption srcCap;
    srcCap.Pos = {3, 4};
    src->CapObj = &srcCap;
    Man().SetCurrObjType(obBuild);
    src->CopyObject();
    EXPECT_EQ(ObjClipBoard.ObjType, obBuild);
    // The caption is a local of the test while the element lives on, so the pointer is cleared
    // before the caption goes; the other tests with captions do the same.
    src->CapObj = nullptr;

    TPlainPolygon *dst = MakePoly(obBuild, {500, 600}, {{{0, 0}, {1, 0}, {1, 1}}}, 2);
    TTestCaption dstCap;
    dst->CapObj = &dstCap;
    dst->PastObject();
    EXPECT_EQ(dst->Position(), (TRealPoint{500, 600}));
    ASSERT_EQ(dst->FiguresCount(), 2);
    EXPECT_EQ(dst->Figure(0).vertexes, kSquare);
    EXPECT_EQ(dst->GetPoints()[2], (TRealPoint{510, 610}));
    EXPECT_EQ(dstCap.Pos, (TRealPoint{3, 4}));
    dst->CapObj = nullptr;
}

// The vertex order of the first figure is reversed and the origin moves to the corner of its
// points, here from (100, 100) to (102, 100). The second figure and the caption are stored
// relative to the origin, so both must be shifted back by (2, 0) to stay where they are.
TEST_F(PolyPixEditTest, ReversingKeepsTheGeometry)
{
    TPlainLine *o = MakePoly<TPlainLine>(obTruba, {100, 100}, {{{2, 3}, {10, 0}, {30, 40}}, {{5, 5}, {6, 6}}});
    TTestCaption cap;
    cap.Pos = {7, 8};
    o->CapObj = &cap;
    // The absolute place, (107, 108); the offset itself has to change from (7, 8) to (5, 8).
    const TRealPoint capAt = o->Position().Add(cap.Pos);
    const TRealPointsArr second = AbsoluteFigures(*o)[1];
    o->ConvertPix();
    EXPECT_EQ(o->GetPoints(), (TRealPointsArr{{130, 140}, {110, 100}, {102, 103}}));
    EXPECT_EQ(o->Position(), (TRealPoint{102, 100})) << "the origin at the corner";
    EXPECT_EQ(AbsoluteFigures(*o)[1], second) << "the other figures stay";
    EXPECT_EQ(o->Position().Add(cap.Pos), capAt) << "the caption stays";
    o->CapObj = nullptr;
}

TEST_F(PolyPixEditTest, EditFrameFollowsModesFiguresAndGroupEdit)
{
    TPlainPolygon *o = MakePoly(obBuild, {0, 0}, {kSquare, {{20, 20}, {40, 20}, {40, 30}}});
    TPlainLine *line = MakePoly<TPlainLine>(obTruba, {0, 0}, {{{0, 0}, {10, 10}}});

    line->SetInEdit(true);
    EXPECT_EQ(Man().CurrObjMode(), omVertex);
    EXPECT_FALSE(EditFrame) << "lines start with their vertices, without a frame";
    line->SetInEdit(false);

    o->SetInEdit(true);
    EXPECT_EQ(Man().CurrObjMode(), omMove);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(Frame()->Mode(), opTranslate);
    EXPECT_EQ(Frame()->Callbacks().Element, o);
    EXPECT_EQ(Frame()->Rect(), (TRealRect{0, 10, 0, 10})) << "the active figure";

    o->SetActiveFigure(1);
    ASSERT_TRUE(Frame());
    // The rectangle is given as the X range followed by the Y range. Group edit widens it to cover
    // both figures.
    EXPECT_EQ(Frame()->Rect(), (TRealRect{20, 40, 20, 30}));
    o->SetIsGroupEdit(true);
    EXPECT_EQ(Frame()->Rect(), (TRealRect{0, 40, 0, 30}));
    o->SetIsGroupEdit(false);

    // the frame's transformation: the active figure alone, or the element in group edit
    TSchemViewParams vp;
    vp.dScale = 2;
    TTransformData move;
    // A frame's shift is in window pixels: at scale 2, (10, 4) moves the figure by (5, 2) in the
    // world, from (20, 20) to (25, 22).
    move.InitTranslate(10, 4);
    EXPECT_TRUE(Frame()->Callbacks().OnElemTransform(vp, move));
    EXPECT_EQ(AbsoluteFigures(*o)[1][0], (TRealPoint{25, 22}));
    EXPECT_EQ(AbsoluteFigures(*o)[0][0], (TRealPoint{0, 0}));
    o->SetIsGroupEdit(true);
    // Drops what the switch to group edit may have logged, so that the Adjust found below comes
    // from the transformation.
    Frame()->Calls.clear();
    EXPECT_TRUE(Frame()->Callbacks().OnElemTransform(vp, move));
    EXPECT_EQ(AbsoluteFigures(*o)[0][0], (TRealPoint{5, 2}));
    EXPECT_TRUE(Frame()->Calls.contains(QStringLiteral("Adjust"))) << "the frame re-reads the moved element";

    // mouse: the frame takes the presses and drags
    Man().SetCurrObj(o);
    Frame()->Calls.clear();
    const TRealPoint at = o->Position();
    TMessage down = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, 3, 4);
    o->DoLButtonDown(W, down);
    Move(o, MK_LBUTTON, 30, 40);
    // Moves with no button reach the frame as well, not just drags.
    Move(o, 0, 31, 41);
    TMessage up = TMessage::Make(WM_LBUTTONUP, MK_LBUTTON, 31, 41);
    o->DoLButtonUp(W, up);
    EXPECT_EQ(Frame()->Calls, (QStringList{QStringLiteral("DoLButtonDown 3 4"), QStringLiteral("DoMouseMove 1 30 40"),
                                           QStringLiteral("DoMouseMove 0 31 41"), QStringLiteral("DoLButtonUp 31 41")}));
    EXPECT_EQ(o->Position(), at) << "the drag is the frame's";

    // modes: rotation has a frame of its own; vertices and division none
    o->SetObjMode(omRotate);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(Frame()->Mode(), opRotate);
    o->SetObjMode(omVertex);
    EXPECT_FALSE(EditFrame);
    EXPECT_EQ(Man().CurrVertex(), -1);
    o->SetObjMode(omMove);
    ASSERT_TRUE(Frame());

    // leaving the edit frees the frame and turns group edit on
    o->SetIsGroupEdit(false);
    o->SetInEdit(false);
    EXPECT_FALSE(EditFrame);
    EXPECT_TRUE(o->IsGroupEdit());
    // an element freed in edit takes its frame along
    o->SetInEdit(true);
    ASSERT_TRUE(Frame());
    // The element was made current above, so it is released before being deleted; it is left in
    // edit on purpose.
    Man().SetCurrObj(nullptr);
    o->Owner()->Del(o);
    EXPECT_FALSE(EditFrame);
}

TEST_F(PolyPixEditTest, ClicksTakeTheSnapPointOrTheViewsWorldPoint)
{
    TPlainLine *o = MakePoly<TPlainLine>(obTruba, {10, 10}, {{{0, 0}, {40, 0}}});
    SchemState.fOper = opAddPointE;
    W->View.DeltaX = 100;
    W->View.DeltaY = 40;
    W->View.dScale = 2;
    // (20 + 100) / 2 = 60 and (60 + 40) / 2 = 50.
    o->AddVertex(W, MK_LBUTTON, 20, 60);
    EXPECT_EQ(o->GetPoints().back(), (TRealPoint{60, 50})) << "(window + offset) / scale";

    SchemState.Privyazka.tip = TPrivyazkaType::ptVertex;
    // The snap point is already in world units and is stored as it is, without the view's offset
    // and scale.
    SchemState.Privyazka.Pos = {7, 300};
    o->AddVertex(W, MK_LBUTTON, 500, 500);
    EXPECT_EQ(o->GetPoints().back(), (TRealPoint{7, 300})) << "the snap point wins";
    // outside the edit mode the snap point is not used
    SchemState.fMode = TSchemModeSet{};
    o->AddVertex(W, MK_LBUTTON, 300, 400);
    EXPECT_EQ(o->GetPoints().back(), (TRealPoint{200, 220}));

    // the release of a grabbed vertex puts it on the snap point, and only in edit mode
    const TRealPointsArr before = o->GetPoints();
    // The mode is still off here and the snap point still set, so the unchanged figure shows that
    // the mode alone holds it back.
    o->UpdateVertexPos(1);
    EXPECT_EQ(o->GetPoints(), before);
    SchemState.fMode = TSchemModeSet{mdEdit};
    o->UpdateVertexPos(1);
    EXPECT_EQ(o->GetPoints()[1], (TRealPoint{7, 300}));
    SchemState.Privyazka.tip = TPrivyazkaType::ptNil;
    o->UpdateVertexPos(0);
    EXPECT_EQ(o->GetPoints()[0], before[0]) << "no snap point: the vertex stays where it was dropped";

    // inserting into an edge on an existing vertex adds nothing
    W->View = TSchemViewParams();
    W->View.dScale = 1;
    SchemState.fOper = opAddPointEdge;
    const TRealPointsArr pts = o->GetPoints();
    o->AddVertex(W, MK_LBUTTON, pts[0].X + 1, pts[0].Y - 2);
    EXPECT_EQ(o->GetPoints(), pts);
}

namespace {

// A caption that counts its drags.
class TDraggedCaption : public TTestCaption
{
public:
    // Only notes the window point; the caption itself is not moved.
    void DoMouseMove(int X, int Y, TPoint &, double) override { Drags << QStringLiteral("%1 %2").arg(X).arg(Y); }
    QStringList Drags;
};

} // namespace

TEST_F(PolyPixEditTest, MouseMovesByKeyStateAndObjectMode)
{
    TPlainPolygon *o = MakePoly(obBuild, {0, 0}, {kSquare});
    int panel = 0;
    SchemObjectLinks.UpdateRotatePanel = [&] { ++panel; };
    QStringList lines;
    SchemObjectLinks.DrawDevideLine = [&](TSchemFormBase *, const TPoint &A, const TPoint &B) {
        lines << QStringLiteral("%1 %2 - %3 %4").arg(A.X).arg(A.Y).arg(B.X).arg(B.Y);
    };

    // rotation without a frame: a degree per pixel of vertical travel, a tenth with Shift, a half with Ctrl
    Man().SetCurrObjMode(omRotate);
    // The angle grows by the travel since the last point, not since the press, and the point
    // advances with each drag. Each turn below therefore travels 20 pixels: 20 degrees, then 2
    // with Shift, then 10 with Ctrl, adding up to 32.
    W->CurrMovePoint = {0, 100};
    struct Turn
    {
        unsigned keys;
        int y;
        double angle;
    };
    const Turn turns[] = {{MK_LBUTTON, 120, 20}, {MK_LBUTTON | MK_SHIFT, 140, 22}, {MK_LBUTTON | MK_CONTROL, 160, 32}};
    for (const Turn &t : turns) {
        Move(o, t.keys, 0, t.y);
        EXPECT_DOUBLE_EQ(o->Angle(), t.angle);
        EXPECT_EQ(W->CurrMovePoint, (TPoint{0, t.y}));
    }
    EXPECT_EQ(panel, 1) << "the plain drag refreshes the rotation panel";
    const auto turned = AbsoluteFigures(*o);
    EXPECT_NE(turned[0], kSquare) << "the vertices turn with the angle";

    // the same point again, another key state, or outside the edit mode: nothing at all
    Move(o, MK_LBUTTON, 0, 160);
    // Were any of these moves handled, the last point or the angle would change; both are checked
    // after the move outside the edit mode.
    Move(o, MK_RBUTTON | MK_SHIFT, 0, 200);
    EXPECT_EQ(W->CurrMovePoint, (TPoint{0, 160}));
    SchemState.fMode = TSchemModeSet{};
    Move(o, MK_LBUTTON, 0, 220);
    SchemState.fMode = TSchemModeSet{mdEdit};
    EXPECT_DOUBLE_EQ(o->Angle(), 32);
    EXPECT_EQ(W->CurrMovePoint, (TPoint{0, 160}));

    // division: the window's line from the press point, for consumers only
    Man().SetCurrObjMode(omDevide);
    W->StartMovePoint = {5, 5};
    Man().SetCurrObjType(obPotr);
    // The first line ends at (0, 160), the last point left by the rotation, and the second at the
    // new mouse point. Drawing the old line again before the new one lets the window use inverting
    // lines.
    Move(o, MK_LBUTTON, 30, 40);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("5 5 - 0 160"), QStringLiteral("5 5 - 30 40")})) << "off the old end, on the new";
    Man().SetCurrObjType(obBuild);
    // No line for this type, yet the last point still advances.
    Move(o, MK_LBUTTON, 31, 41);
    EXPECT_EQ(lines.size(), 2);
    EXPECT_EQ(W->CurrMovePoint, (TPoint{31, 41}));

    // the rectangle tool ignores drags
    Man().SetCurrObjMode(omGeomRect);
    const auto still = AbsoluteFigures(*o);
    // The figure stays, but the last point does move to (50, 50), which the caption check below
    // relies on.
    Move(o, MK_LBUTTON, 50, 50);
    EXPECT_EQ(AbsoluteFigures(*o), still);

    // the right button drags the caption in the move mode and keeps the last point
    TDraggedCaption cap;
    o->CapObj = &cap;
    Man().SetCurrObjMode(omMove);
    Move(o, MK_RBUTTON, 60, 70);
    EXPECT_EQ(cap.Drags, QStringList{QStringLiteral("60 70")});
    EXPECT_EQ(W->CurrMovePoint, (TPoint{50, 50}));
    Man().SetCurrObjMode(omVertex);
    // The same right drag in the vertex mode does not reach the caption, so the count stays at
    // one.
    Move(o, MK_RBUTTON, 61, 71);
    EXPECT_EQ(cap.Drags.size(), 1);
    o->CapObj = nullptr;
}

// With no button held, a move only picks the cursor: (51, 11) is within reach of the vertex at
// (50, 10), (30, 30) is not. The last point stays, so a later drag is not measured from a hover.
TEST_F(PolyPixEditTest, HoverShowsTheVertexCursorAndTheButtonlessMoveKeepsTheLastPoint)
{
    TPlainLine *o = MakePoly<TPlainLine>(obTruba, {0, 0}, {{{10, 10}, {50, 10}}});
    o->SetInEdit(true);
    ASSERT_EQ(Man().CurrObjMode(), omVertex);
    W->CurrMovePoint = {0, 0};
    Move(o, 0, 51, 11);
    EXPECT_EQ(W->cursor().shape(), Qt::CrossCursor);
    Move(o, 0, 30, 30);
    EXPECT_EQ(W->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(W->CurrMovePoint, (TPoint{0, 0}));

    // the pen moves a grabbed vertex instead of drawing
    SchemState.fOper = opPenVertext;
    // A grabbed vertex takes precedence over the pen: the drag moves vertex 0 to (12, 30) and
    // appends nothing.
    Man().SetCurrVertex(0);
    Move(o, MK_LBUTTON, 12, 30);
    EXPECT_EQ(o->GetPoints(), (TRealPointsArr{{12, 30}, {50, 10}}));
    o->SetInEdit(false);
}

TEST_F(PolyPixEditTest, FrameScalingsAndTurnsReachTheElement)
{
    TPlainPolygon *o = MakePoly(obBuild, {100, 50}, {kSquare});
    o->SetInEdit(true);
    ASSERT_TRUE(Frame());
    TSchemViewParams vp;
    // A scale other than 1 shows that factors, unlike shifts, are not divided by it: (110, 60) is
    // (10, 10) from the fixed point and goes to (130, 70) by the factors 3 and 2.
    vp.dScale = 4;
    TTransformData scale;
    scale.InitScale(100, 50, 3, 2);
    EXPECT_TRUE(Frame()->Callbacks().OnElemTransform(vp, scale));
    EXPECT_EQ(AbsoluteFigures(*o)[0], (TRealPointsArr{{100, 50}, {130, 50}, {130, 70}, {100, 70}})) << "the scale does not depend on the view";
    Frame()->Adjust(); // as the frame does after its drag
    TTransformData turn;
    // The zeros do not become the centre: the result below fits only a turn about the frame's
    // pivot.
    turn.InitRotate(90, 0, 0);
    EXPECT_TRUE(Frame()->Callbacks().OnElemTransform(vp, turn));
    EXPECT_DOUBLE_EQ(o->Angle(), 90);
    // about the frame's pivot, the rectangle's centre (115, 60): a quarter turn clockwise on screen
    const auto f = AbsoluteFigures(*o)[0];
    // The corner (100, 50) is (-15, -10) from the pivot. A quarter turn makes that (10, -15),
    // which gives (125, 45).
    EXPECT_NEAR(f[0].X, 125, 1e-9);
    EXPECT_NEAR(f[0].Y, 45, 1e-9);
    o->SetInEdit(false);
}
