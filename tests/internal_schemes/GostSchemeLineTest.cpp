// Connecting lines: length, middle, both angle functions, nearest segment, position on a segment,
// the distance and hit test with and without a style at several zooms (cross-checked by
// python3-shapely distances), the frame margin, the colours painted and the vertex handles.
#include "ExternalTool.h"
#include "GostTestHost.h"
#include "platform/ColorPick.h"
#include "styles/LineStylesClasses.h"
#include <QImage>
#include <QRandomGenerator>
#include <cmath>
#include <gtest/gtest.h>

TEST(GostSchemeLine, LengthMiddleAndAngles)
{
    TRecordingSchemeHost host;
    // CenterAngle is expected to return a right angle in float precision. That differs from M_PI /
    // 2 by about 4e-8, far more than the 1e-12 allowed below, so the expected value goes through
    // float as well.
    const double halfPi = double(float(M_PI / 2));
    struct
    {
        const char *Name;
        TRealPointsArr Pts;
        double Length;
        // Whole numbers are expected: the middle of a line from 0 to 3 lies at 1.5 and is given as
        // 2. A line without length has no middle and gives {-1, -1}.
        TRealPoint Middle;
        // The angle of the segment that holds the middle. It does not depend on the direction of
        // drawing: both vertical cases give plus a right angle.
        double Center;
        // The slope of segment 0 with y growing downwards. Left and right are not told apart: a
        // line drawn right to left gives 0, not pi, and "up left" gives atan(-10 / -10) = pi / 4.
        // Only vertical segments show their direction, by the sign.
        double Edge0;
    } const cases[] = {
        // The middle falls on the corner: the segment after it holds it.
        {"corner", {{0, 0}, {10, 0}, {10, 10}}, 20, {10, 0}, halfPi, 0},
        {"no vertices", {}, 0, {-1, -1}, 0, 0},
        {"two equal vertices", {{3, 3}, {3, 3}}, 0, {-1, -1}, 0, 0},
        {"vertical down", {{5, 0}, {5, 10}}, 10, {5, 5}, halfPi, M_PI / 2},
        {"vertical up", {{5, 10}, {5, 0}}, 10, {5, 5}, halfPi, -M_PI / 2},
        {"right to left", {{10, 2}, {0, 2}}, 10, {5, 2}, 0, 0},
        // Up and to the right on the screen: positive centre angle, negative segment angle.
        {"up right", {{0, 10}, {10, 0}}, std::sqrt(200.0), {5, 5}, M_PI / 4, -M_PI / 4},
        {"up left", {{10, 10}, {0, 0}}, std::sqrt(200.0), {5, 5}, -M_PI / 4, M_PI / 4},
        {"odd middle rounds", {{0, 0}, {3, 0}}, 3, {2, 0}, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TGostSchemeLine *l = LineOf(host, c.Pts);
        EXPECT_NEAR(l->Dlina(), c.Length, 1e-12);
        EXPECT_EQ(l->Midle(), c.Middle);
        EXPECT_NEAR(l->CenterAngle(), c.Center, 1e-12);
        EXPECT_NEAR(l->GetEdgeAngle(0), c.Edge0, 1e-12);
        // The longest case has two segments, so index 5 is out of range for every row, including
        // the line with no vertices.
        EXPECT_EQ(l->GetEdgeAngle(5), 0) << "no such segment";
    }
}

TEST(GostSchemeLine, NearestSegmentAndPositionOnIt)
{
    TRecordingSchemeHost host;
    // Three sides of a rectangle, open on the left: segments 0 and 2 are 100 long, segment 1 is 50
    // long.
    TGostSchemeLine *l = LineOf(host, {{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    EXPECT_EQ(l->GetEdgeByPoint({50, 2}), 0);
    EXPECT_EQ(l->GetEdgeByPoint({98, 25}), 1);
    EXPECT_EQ(l->GetEdgeByPoint({50, 49}), 2);
    EXPECT_EQ(l->GetEdgeByPoint({100, 0}), 0) << "a shared vertex goes to the lower segment";
    EXPECT_DOUBLE_EQ(l->GetPerPosOnEdge({25, 0}, 0), 0.25);
    // Segment 1 runs from y = 0 to y = 50, so y = 40 is 40 / 50 = 0.8 of the way. The share counts
    // from the segment's first vertex, not from the start of the line.
    EXPECT_DOUBLE_EQ(l->GetPerPosOnEdge({100, 40}, 1), 0.8);
    // The last segment is 2. For a missing one the share is 0, whatever the point.
    EXPECT_EQ(l->GetPerPosOnEdge({1, 1}, 3), 0);
    // Segment 2 runs from right to left, so half of it is 100 - 50 = 50. In the next check segment
    // 9 does not exist and the line's last vertex is returned.
    EXPECT_EQ(l->PositionOnEdge(2, 0.5), (TRealPoint{50, 50}));
    EXPECT_EQ(l->PositionOnEdge(9, 0.5), (TRealPoint{0, 50}));
    // Two vertices: always segment 0.
    EXPECT_EQ(LineOf(host, {{0, 0}, {10, 0}})->GetEdgeByPoint({500, 500}), 0);
}

TEST(GostSchemeLine, HitTestAgainstShapelyDistances)
{
    TRecordingSchemeHost host;
    TLineStyle wide;
    wide.Width = 8;
    TGostSchemeLine *plain = LineOf(host, {{10, 10}, {110, 10}, {110, 90}, {30, 60}});
    plain->SetTol(2);
    TGostSchemeLine *styled = LineOf(host, {{10, 10}, {110, 10}, {110, 90}, {30, 60}});
    styled->SetLineStyle(&wide);
    // The width of the style enters the frame, so the frame is computed again once the style is
    // set.
    styled->UpdateRect();
    // The frame: the vertices' box widened by max(3, W / 2) + 1.
    EXPECT_EQ(plain->GetFrameRect().Left, 10 - 4);
    // With a width of 8 the margin is max(3, 8 / 2) + 1 = 5, while the line without a style gets
    // max(3, ...) + 1 = 4.
    EXPECT_EQ(styled->GetFrameRect().Left, 10 - 5);
    // The fixed seed gives the same points on every run, so an index printed by a failure can be
    // found again.
    QRandomGenerator rng(7);
    std::vector<TRealPoint> pts;
    for (int i = 0; i < 300; ++i)
        pts.push_back({rng.bounded(130.0) - 5, rng.bounded(110.0) - 5});
    QString input;
    // 17 significant digits restore a double exactly, so both sides measure from the same point
    // and the 1e-9 tolerance covers only their arithmetic.
    for (const TRealPoint &p : pts)
        input += QStringLiteral("%1 %2\n").arg(p.X, 0, 'g', 17).arg(p.Y, 0, 'g', 17);
    const auto out = RunExternalTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys
from shapely.geometry import LineString, Point
line = LineString([(10, 10), (110, 10), (110, 90), (30, 60)])
for s in sys.stdin:
    x, y = map(float, s.split())
    print(repr(line.distance(Point(x, y))))
)")},
                                     input);
    // When the import fails the script prints nothing to standard output, so empty output is
    // treated like a missing python3.
    if (!out || out->trimmed().isEmpty())
        GTEST_SKIP() << "python3-shapely is absent";
    const QStringList d = out->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The answers are matched to the points by position, so the counts must agree before d is
    // indexed.
    ASSERT_EQ(d.size(), qsizetype(pts.size()));
    int hits = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const double dist = d[qsizetype(i)].toDouble();
        const TRealPoint p = pts[i];
        EXPECT_NEAR(plain->DistanceToPoint(p), dist, 1e-9);
        // Without a style the tolerance is 3 whatever the zoom; with a width of 8, 4 times the zoom.
        for (double sc : {0.5, 1.0, 2.0}) {
            // The qualified call skips the line's override and runs the base class test alone. A
            // hit needs both: the point inside the frame and close enough to the line.
            const bool inFrame = plain->TGostSchemeObject::HitTest(p.X, p.Y, sc);
            EXPECT_EQ(plain->HitTest(p.X, p.Y, sc), inFrame && dist < 3) << i << " at " << sc;
            // The styled limit is constant in screen units, so in line units it shrinks as the
            // zoom grows: a distance of 2.1 is a hit at zoom 1 (2.1 < 4) and a miss at zoom 2
            // (4.2).
            const bool inStyledFrame = styled->TGostSchemeObject::HitTest(p.X, p.Y, sc);
            EXPECT_EQ(styled->HitTest(p.X, p.Y, sc), inStyledFrame && dist * sc < 4) << i << " at " << sc;
            hits += plain->HitTest(p.X, p.Y, sc);
        }
    }
    // Agreement on misses alone would prove little, so some points must really hit. A point is
    // counted once for each zoom at which it does.
    EXPECT_GT(hits, 10);
    // A line without vertices is as far away as a double can express, so it loses any search for
    // the nearest line.
    EXPECT_EQ(LineOf(host, {})->DistanceToPoint({1, 1}), 1.7976931348623157e308);
}

TEST(GostSchemeLine, VertexHandleColours)
{
    TRecordingSchemeHost host;
    TGostSchemeLine *l = LineOf(host, {{0, 0}, {10, 0}, {10, 20}, {20, 20}});
    // Only the end is bound. The start stays free, so the two end vertices must come out in
    // different colours.
    l->Kusel.SetBind(3, 0, QString());
    using P = std::pair<int, int>;
    // The second argument is the grabbed vertex, -1 for none. Colours are written blue, green, red
    // from the high byte down, so 0x0000FF is red and 0xFF0000 is blue.
    EXPECT_EQ(l->VertexColors(0, -1), (P{0x800000, 0x0000FF})) << "a free start is red";
    EXPECT_EQ(l->VertexColors(3, -1), (P{0x800000, 0x00FF00})) << "a bound end is lime";
    EXPECT_EQ(l->VertexColors(1, -1), (P{0x800000, 0xFF0000})) << "inner vertices are blue";
    EXPECT_EQ(l->VertexColors(2, 2), (P{0x008000, 0x00FFFF})) << "the grabbed vertex is yellow";
}

TEST(GostSchemeLine, PaintingColoursOnScreenAndInPrint)
{
    TRecordingSchemeHost host;
    FillColorsTable();
    TGostSchemeLine *l = LineOf(host, {{10, 20}, {90, 20}});
    l->SetColor(0x00FF00);
    QImage img(100, 40, QImage::Format_RGB32);
    // Each call starts from a white image, so a pixel left by an earlier mode cannot pass for this
    // one. The sampled pixel is the middle of the line, away from the handles at its ends. The
    // view only borrows the painter, which dies with the call, hence the reset to null.
    auto paint = [&](TObjPaintMode mode) {
        img.fill(Qt::white);
        QPainter p(&img);
        host.View.Cnv = &p;
        host.View.PaintMode = mode;
        l->Paint(host.View);
        host.View.Cnv = nullptr;
        return img.pixelColor(50, 20);
    };
    EXPECT_EQ(paint(opmScreen), QColor(0, 255, 0)) << "its own colour";
    host.Selection.AddRef(l);
    const QColor selected = ColorToQColor(GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0));
    EXPECT_EQ(paint(opmScreen), selected);
    EXPECT_EQ(paint(opmPrint), QColor(0, 255, 0)) << "printed, a selected line keeps its colour";
    EXPECT_EQ(paint(opmPrintBW), QColor(0, 255, 0));
    // The selection is emptied first, so that the red below can come only from editing.
    host.Selection.Erase();
    // Edited in the editor: red, with its free ends' handles red and the grabbed one yellow.
    host.Curr = l;
    l->SetInEdit(true);
    // Vertex 1 is the right end at x = 90 and must show yellow. Vertex 0 at x = 10 is bound to
    // nothing and shows red.
    host.Grabbed = 1;
    EXPECT_EQ(paint(opmScreen), QColor(255, 0, 0));
    // The image still holds the last paint, so both handles are read from the same picture as the
    // line.
    EXPECT_EQ(img.pixelColor(10, 20), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(90, 20), QColor(255, 255, 0));
    host.Curr = nullptr;
}
