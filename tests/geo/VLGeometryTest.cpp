#include "geo/VLGeometry.h"
#include "geo/BandedFigure.h"
#include "geo/PolyLineTouch.h"
#include "geo/RTreeIndex.h"

#include <QCursor>
#include <QPixmap>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <climits>
#include <iomanip>
#include <vector>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;

TVertexArr Figure(std::initializer_list<TRealPoint> pts)
{
    TVertexArr v;
    v.vertexes = pts;
    return v;
}

} // namespace

TEST(VLGeometryRounding, HalvesToEvenAndClamps)
{
    struct Case { double v; int expected; };
    const Case cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.49999999999999994, 0}, {1.5000001, 2},
        {-0.5, 0}, {kNaN, 0}, {1e20, INT_MAX}, {-1e20, INT_MIN}, {kInf, INT_MAX},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RoundToInt(c.v), c.expected) << c.v;

    // Whole-number rounding inside the int range gives what rounding the double gives: halves
    // and near-halves of both signs, values about the range's ends, random values at pixel scale.
    std::vector<double> values = {2147483646.5, 2147483646.4999998, 2147483646.9, -2147483646.5, -2147483646.9,
                                  -2147483647.5, 2147483647.4, -0.0, 1e-300, -1e-300, 0.5, -0.5, 1.5, -1.5};
    QRandomGenerator rng(5);
    for (int i = 0; i < 200000; ++i) {
        const double base = double(int(rng.bounded(4000000)) - 2000000);
        values.push_back(i % 4 == 0 ? base + 0.5 : base + rng.generateDouble() * (i % 3 == 0 ? 1e-9 : 1));
        values.push_back(std::nextafter(base + 0.5, i % 2 ? kInf : -kInf));
    }
    for (double v : values) {
        const double r = RoundHalfEven(v);
        const int expected = r <= double(INT_MIN) ? INT_MIN : r >= double(INT_MAX) ? INT_MAX : int(r);
        ASSERT_EQ(RoundToInt(v), expected) << std::setprecision(17) << v;
    }
    // A box rounds each side as RoundToInt does (two at once inside the range), however the
    // sides are ordered: sides picked from the values above, and now and then beyond the range.
    const double beyond[] = {kNaN, kInf, -kInf, 1e20, -2147483647.0, 2147483647.0, -2147483646.9999998};
    for (int i = 0; i < 100000; ++i) {
        double side[4];
        for (double &v : side)
            v = i % 5 == 0 && rng.bounded(3) == 0 ? beyond[rng.bounded(int(std::size(beyond)))] : values[rng.bounded(int(values.size()))];
        const TRealRect r{side[0], side[1], side[2], side[3]};
        const int x0 = RoundToInt(r.Left), x1 = RoundToInt(r.Right), y0 = RoundToInt(r.Top), y1 = RoundToInt(r.Bottom);
        ASSERT_EQ(MakeMBR(r), (TMBR{{std::min(x0, x1), std::min(y0, y1)}, {std::max(x0, x1), std::max(y0, y1)}})) << i;
    }

    int out = 7;
    EXPECT_FALSE(TryRoundToInt(kNaN, out));
    EXPECT_FALSE(TryRoundToInt(3e9, out));
    EXPECT_EQ(out, 7);
    EXPECT_TRUE(TryRoundToInt(-2147483648.4, out));
    EXPECT_EQ(out, INT_MIN);
}

TEST(VLGeometryPoint, EqualityAndValidity)
{
    const TRealPoint p{1, 2};
    EXPECT_TRUE(p.Equal({1 + 9e-6, 2 - 9e-6}));
    EXPECT_FALSE(p.Equal({1 + 1.1e-5, 2}));
    EXPECT_FALSE(p.Equal({1, 2 + 1.1e-5}));

    for (TRealPoint bad : {TRealPoint{kNaN, 1}, TRealPoint{1, kInf}, TRealPoint{-kInf, kNaN}}) {
        EXPECT_FALSE(bad.MakeValid());
        EXPECT_TRUE(bad.IsZero());
    }
    TRealPoint good{3, 4};
    EXPECT_TRUE(good.MakeValid());
    EXPECT_EQ(good, (TRealPoint{3, 4}));

    TRealPointZ z{1, 2, kNaN};
    EXPECT_FALSE(z.MakeValid());
    EXPECT_TRUE(z.IsZero());
    EXPECT_TRUE((TRealPointZ{1, 2, 3}).Equal({1, 2, 3 + 5e-6}));
    EXPECT_FALSE((TRealPointZ{1, 2, 3}).Equal({1, 2, 3 + 2e-5}));
    EXPECT_DOUBLE_EQ((TRealPointZ{2, 3, 6}).Length(), 7);
    EXPECT_EQ((TRealPointZ{1.5, 2.5, 9}).AsPoint(), (TPoint{2, 2}));
}

TEST(VLGeometryPoint, InPlaceOperationsChangeThePointCopiesDoNot)
{
    TRealPoint p{1, 2};
    const TRealPoint moved = p._Offset(10, 20);
    EXPECT_EQ(p, (TRealPoint{1, 2}));
    EXPECT_EQ(moved, (TRealPoint{11, 22}));
    EXPECT_EQ(p._Scale(3), (TRealPoint{3, 6}));
    EXPECT_EQ(p, (TRealPoint{1, 2}));

    EXPECT_EQ(p.Offset(1, 1), (TRealPoint{2, 3}));
    EXPECT_EQ(p, (TRealPoint{2, 3}));
    p.Offset(TRealPoint{-2, -3});
    EXPECT_TRUE(p.IsZero());

    TRealPoint s{3, 5};
    s.Scale(2, 3, 1, 1); // about (1, 1)
    EXPECT_EQ(s, (TRealPoint{5, 13}));
    s.Scale(0.5);
    EXPECT_EQ(s, (TRealPoint{2.5, 6.5}));
    s.MirrorH(1).MirrorV(2);
    EXPECT_EQ(s, (TRealPoint{-0.5, -2.5}));

    EXPECT_EQ((TRealPoint{1, 2}).Add({3, 4}), (TRealPoint{4, 6}));
    EXPECT_EQ((TRealPoint{1, 2}).Sub({3, 5}), (TRealPoint{-2, -3}));
    EXPECT_DOUBLE_EQ((TRealPoint{3, 4}).Length(), 5);
    EXPECT_DOUBLE_EQ((TRealPoint{1, 1}).Distance({4, 5}), 5);
    EXPECT_EQ((TRealPoint{2.5, -2.5}).AsPoint(), (TPoint{2, -2}));
}

TEST(VLGeometryPoint, RotateFollowsTheScreenFormula)
{
    struct Case { TRealPoint p; double cx, cy, fi; TRealPoint expected; };
    const Case cases[] = {
        {{2, 1}, 1, 1, kPi / 2, {1, 0}},   // X = CX + sin*dy.., Y = CY - sin*dx
        {{1, 2}, 1, 1, kPi / 2, {2, 1}},
        {{5, 7}, 5, 7, 1.234, {5, 7}},     // the centre stays
        {{3, 0}, 0, 0, kPi, {-3, 0}},
    };
    for (const Case &c : cases) {
        TRealPoint p = c.p;
        p.Rotate(c.cx, c.cy, c.fi);
        EXPECT_NEAR(p.X, c.expected.X, 1e-12);
        EXPECT_NEAR(p.Y, c.expected.Y, 1e-12);
    }
    TPoint ip{2, 1};
    RotatePoint(ip, {1, 1}, kPi / 2);
    EXPECT_EQ(ip, (TPoint{1, 0}));
    TPoint q{2, 0};
    RotatePoint(q, {0, 0}, kPi / 2);
    EXPECT_EQ(q, (TPoint{0, -2}));
}

TEST(VLGeometryPoint, ClassifyAgainstDirectedSegment)
{
    using C = TGEOMETRY_CLASSIFY;
    const TRealPoint A{0, 0}, B{10, 0};
    struct Case { TRealPoint p; C expected; };
    const Case cases[] = {
        {{5e-6, 0}, C::ORIGIN},
        {{10, -5e-6}, C::DESTINATION},
        {{5, 1}, C::LEFT},
        {{5, -1}, C::RIGHT},
        {{5, 5e-6}, C::BETWEEN},   // cross product 5e-5: collinear
        {{-5, 0}, C::BEHIND},
        {{15, 0}, C::BEYOND},
        {{5, 2e-5}, C::LEFT},      // cross product 2e-4
        {{kNaN, 0}, C::BEYOND},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.p.Classify(A, B), c.expected) << c.p.X << "," << c.p.Y;
    EXPECT_EQ((TRealPoint{5, 5}).Classify({0, 0}, {0, 0}), C::BEYOND); // degenerate segment
}

TEST(VLGeometryPoint, OnLineIsACollinearityTestOnly)
{
    const TRealPoint A{0, 0}, B{10, 10};
    EXPECT_TRUE((TRealPoint{20, 20}).OnLine(A, B, 1e-9)); // beyond B still counts
    EXPECT_TRUE((TRealPoint{5, 5.05}).OnLine(A, B, 1));   // |10 * 0.05| = 0.5 < 1
    EXPECT_FALSE((TRealPoint{5, 5.2}).OnLine(A, B, 1));
}

TEST(VLGeometryLine, CrossLine)
{
    struct Case { TRealLine a, b; bool crosses; TRealPoint at; };
    const Case cases[] = {
        {{{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, true, {5, 5}},
        {{{0, 0}, {10, 0}}, {{10, 0}, {10, 5}}, true, {10, 0}},   // meet at an end point
        {{{0, 0}, {10, 0}}, {{5, 0}, {15, 0}}, false, {}},       // collinear overlap: parallel
        {{{0, 0}, {10, 0}}, {{0, 1}, {10, 1}}, false, {}},       // parallel
        {{{0, 0}, {10, 0}}, {{5, 1}, {5, 3}}, false, {}},        // would meet beyond the other
        {{{0, 0}, {4, 0}}, {{5, -1}, {5, 1}}, false, {}},        // beyond this segment
        {{{0, 0}, {0, 0}}, {{-1, 0}, {1, 0}}, false, {}},        // degenerate
        {{{kNaN, 0}, {1, 1}}, {{0, 1}, {1, 0}}, false, {}},
    };
    for (const Case &c : cases) {
        TRealPoint p{-7, -7};
        EXPECT_EQ(c.a.CrossLine(c.b, p), c.crosses);
        if (c.crosses) {
            EXPECT_NEAR(p.X, c.at.X, 1e-12);
            EXPECT_NEAR(p.Y, c.at.Y, 1e-12);
        } else {
            EXPECT_EQ(p, (TRealPoint{-7, -7})) << "untouched when there is no crossing";
        }
    }
}

TEST(VLGeometryDistance, DistanceToSegment)
{
    struct Case { TRealPoint a, b, p; double expected; };
    const Case cases[] = {
        {{0, 0}, {10, 0}, {0, 5e-6}, 0},              // P equals A
        {{0, 0}, {10, 0}, {10, 0}, 0},
        {{3, 3}, {3, 3}, {6, 7}, 5},                  // A = B
        {{0, 0}, {10, 0}, {13, 4}, 5},                // beyond B: |BP|
        {{0, 0}, {10, 0}, {-3, -4}, 5},               // before A: |AP|
        {{0, 0}, {10, 0}, {4, 3}, 3},                 // height
        {{0, 0}, {10, 10}, {3, 3}, 0},                // on the segment, not NaN
        {{5e6, 6e6}, {5e6 + 100, 6e6}, {5e6 + 50, 6e6 + 0.01}, 0.01},
        {{0.1, 0.7}, {0.7, 4.9}, {0.4, 2.8}, 0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(DistanceToSegment(c.a, c.b, c.p), c.expected, 1e-9);
    EXPECT_EQ(DistanceToSegment({0, 0}, {1, 1}, {kNaN, 0}), kInf);

    EXPECT_DOUBLE_EQ(RealPointsDistance({1, 1}, {4, 5}), 5);
    EXPECT_DOUBLE_EQ(PointsDistance({INT_MIN, 0}, {INT_MAX, 0}), 4294967295.0);
}

TEST(VLGeometryRect, MeasuresAndInPlaceChanges)
{
    const TRealRect r{1, 4, 2, 8};
    EXPECT_DOUBLE_EQ(r.Width(), 3);
    EXPECT_DOUBLE_EQ(r.Height(), 6);
    EXPECT_DOUBLE_EQ((TRealRect{4, 1, 8, 2}).Width(), 3);
    EXPECT_EQ(r.Center(), (TRealPoint{2.5, 5}));

    TRealRect inv{4, 1, 8, 2};
    inv.MakeValid();
    EXPECT_EQ(inv, (TRealRect{1, 4, 2, 8}));

    TRealRect m = r;
    EXPECT_EQ(m.Offset(1, -1), (TRealRect{2, 5, 1, 7}));
    EXPECT_EQ(m.Offset(TRealPoint{-1, 1}), r);
    EXPECT_EQ(m.Wide(1), (TRealRect{0, 5, 1, 9}));
    m = r;
    EXPECT_EQ(m.Scale(1, 2, 2, 0.5), (TRealRect{1, 7, 2, 5}));
    m = r;
    EXPECT_EQ(m.Transform(2, 1, -1), (TRealRect{3, 9, 3, 15}));

    EXPECT_TRUE(TRealRect{}.IsEmpty());
    TRealRect e{1, 2, 3, 4};
    e.Empty();
    EXPECT_TRUE(e.IsEmpty());
    e.FromRect({1, 2, 3, 4}); // integer Left, Top, Right, Bottom
    EXPECT_EQ(e, (TRealRect{1, 3, 2, 4}));
}

TEST(VLGeometryRect, AsRectRoundsOutwards)
{
    struct Case { TRealRect r; TRect expected; };
    const Case cases[] = {
        {{0.5, 2.1, 0.9, 3.0}, {0, 0, 3, 3}},
        {{-0.5, -0.1, -2.5, -2.4}, {-1, -3, 0, -2}},
        {{-1e20, 1e20, kNaN, 5}, {INT_MIN, 0, INT_MAX, 5}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.r.AsRect(), c.expected);
}

TEST(VLGeometryRect, UnionWidensAndDoesNotTreatEmptySpecially)
{
    TRealRect u;
    u.Union(TRealRect{100, 110, 200, 220});
    EXPECT_EQ(u, (TRealRect{0, 110, 0, 220}));
    TRealRect v{0, 1, 0, 1};
    v.Union(TRealRect{5, -3, 4, -2}); // inverted input: both its sides count
    EXPECT_EQ(v, (TRealRect{-3, 5, -2, 4}));
    TRealRect w{0, 1, 0, 1};
    w.Union(TRect{-1, -2, 3, 4});
    EXPECT_EQ(w, (TRealRect{-1, 3, -2, 4}));
}

TEST(VLGeometryRect, HitPointIncludesBoundsInRectNeedsOverlap)
{
    const TRealRect r{0, 10, 0, 10};
    EXPECT_TRUE(r.HitPoint(TRealPoint{10, 5}));
    EXPECT_TRUE(r.HitPoint(TRealPoint{0, 0}));
    EXPECT_FALSE(r.HitPoint(TRealPoint{10.0001, 5}));
    EXPECT_TRUE(r.HitPoint(TPoint{10, 10}));
    EXPECT_FALSE(r.HitPoint(TRealPoint{kNaN, 5}));

    EXPECT_FALSE(r.InRect(TRealRect{10, 20, 0, 10})); // shares only an edge
    EXPECT_TRUE(r.InRect(TRealRect{9.9, 20, 0, 10}));
    EXPECT_FALSE(r.InRect(TRect{10, 0, 20, 10}));
    EXPECT_TRUE(r.InRect(TRect{5, 5, 6, 6}));

    EXPECT_TRUE(RectsIntersect({0, 0, 10, 10}, {10, 10, 20, 20})); // touching counts
    EXPECT_FALSE(RectsIntersect({0, 0, 10, 10}, {11, 0, 20, 10}));
    EXPECT_FALSE(RectsIntersect({0, 0, 10, 10}, {0, 11, 10, 20}));
}

TEST(VLGeometryRect, IntersectPolyLine)
{
    const TRealRect r{0, 10, 0, 10};
    struct Case { TRealPointsArr line; bool expected; };
    const Case cases[] = {
        {{}, false},
        {{{5, 5}}, true},
        {{{10, 3}}, true},                        // single vertex on the border
        {{{11, 3}}, false},
        {{{-5, 5}, {15, 5}}, true},               // passes through without a vertex inside
        {{{-5, -5}, {-1, 20}}, false},
        {{{-5, 5}, {5, -5}}, true},               // touches the corner (0, 0)
        {{{-5, 20}, {-5, -5}, {5, 5}}, true},     // second segment ends inside
        {{{20, 20}, {30, 30}, {40, 20}}, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(r.IntersectPolyLine(c.line), c.expected) << c.line.size();
        // The same line stored about an origin and placed there, without a copy of its vertices.
        const TRealPoint origin{-7.3, 2.9};
        TRealPointsArr stored = c.line;
        for (TRealPoint &p : stored)
            p = {p.X - origin.X, p.Y - origin.Y};
        TRealPointsArr placed = stored;
        for (TRealPoint &p : placed)
            p.Offset(origin);
        EXPECT_EQ(RectTouchesPlacedPolyLine(r, stored, origin), r.IntersectPolyLine(placed)) << c.line.size();
    }
    // A rectangle of zero width is still crossed through its side.
    EXPECT_TRUE((TRealRect{5, 5, 0, 10}).IntersectPolyLine({{0, 5}, {10, 5}}));
}

namespace {

// The test of every segment against every side, vertices first, without passing any segment by.
bool TouchesBySidesAlone(const TRealRect &r, const TRealPointsArr &v)
{
    if (v.size() == 1)
        return r.HitPoint(v[0]);
    const TRealPoint tl{r.Left, r.Top}, tr{r.Right, r.Top}, br{r.Right, r.Bottom}, bl{r.Left, r.Bottom};
    const TRealLine sides[4] = {{tl, tr}, {tr, br}, {br, bl}, {bl, tl}};
    TRealPoint cross;
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        if (r.HitPoint(v[i]) || r.HitPoint(v[i + 1]))
            return true;
        for (const TRealLine &side : sides)
            if (TRealLine{v[i], v[i + 1]}.CrossLine(side, cross))
                return true;
    }
    return false;
}

} // namespace

// Placed at an origin, a polyline touches a rectangle exactly when its moved copy does, and as
// the test of every segment against every side finds: random lines, small rectangles near them
// (some a hair beside a vertex), far from the origin of the plane.
TEST(VLGeometryRect, PlacedPolyLineTouchesAsItsMovedCopy)
{
    QRandomGenerator rnd(20261215);
    int touching = 0;
    for (int n = 0; n < 2000; ++n) {
        const TRealPoint origin{4.5e5 + rnd.bounded(1000.0), 6.2e6 + rnd.bounded(1000.0)};
        TRealPointsArr stored(std::size_t(1 + rnd.bounded(5)));
        for (TRealPoint &p : stored)
            p = {rnd.bounded(60.0) - 30, rnd.bounded(60.0) - 30};
        TRealPointsArr placed = stored;
        for (TRealPoint &p : placed)
            p.Offset(origin);
        const TRealPoint c = placed[std::size_t(rnd.bounded(int(placed.size())))];
        const double half = rnd.bounded(3.0), dx = n % 4 == 0 ? half + std::ldexp(c.X, -50) * (n % 8 == 0 ? 1 : -1) : rnd.bounded(20.0) - 10;
        const TRealRect r{c.X + dx - half, c.X + dx + half, c.Y - half, c.Y + half};
        const bool want = TouchesBySidesAlone(r, placed);
        touching += want;
        ASSERT_EQ(r.IntersectPolyLine(placed), want) << n;
        ASSERT_EQ(RectTouchesPlacedPolyLine(r, stored, origin), want) << n;
    }
    EXPECT_GT(touching, 200);
    EXPECT_LT(touching, 1800);
}

// A rectangle beside a slanted segment, within the segment's box: with a corner on the segment's
// line, a hair to either side of it, clearly beside it on either side, crossing it, on long and
// short segments near and far from the origin of the plane, and with sides that are no number or
// beyond every number: touching as the test of every segment against every side finds; one said
// to lie clearly beside the line touches it nowhere.
TEST(VLGeometryRect, RectangleBesideASlantedSegmentTouchesAsBySidesAlone)
{
    QRandomGenerator rnd(20261217);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    int touching = 0, beside = 0, clear = 0;
    for (int n = 0; n < 4000; ++n) {
        const TRealPoint base = n % 2 ? TRealPoint{4.5e5 + rnd.bounded(1000.0), 6.2e6 + rnd.bounded(1000.0)} : TRealPoint{0, 0};
        const double len = n % 3 == 0 ? 1e-3 + rnd.bounded(0.01) : 5 + rnd.bounded(40.0), dir = rnd.bounded(2 * std::numbers::pi);
        const TRealPoint a{base.X + rnd.bounded(10.0), base.Y + rnd.bounded(10.0)};
        const TRealPoint b{a.X + len * std::cos(dir), a.Y + len * std::sin(dir)};
        // A point of the segment, a corner of the rectangle moved from it across the line by
        // nothing, a hair, a step or the rectangle's size, to either side.
        const double t = n % 5 == 0 ? 0.5 : rnd.bounded(1.0), half = len * (0.02 + rnd.bounded(0.3));
        const TRealPoint on{a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)};
        const double steps[] = {0, std::ldexp(std::max(std::fabs(on.X), 1.0), -50), half * 1e-6, half * 0.5, half * 3};
        const double away = steps[n % 5] * (n % 7 < 3 ? 1 : -1), nx = -(b.Y - a.Y) / len, ny = (b.X - a.X) / len;
        const TRealPoint c{on.X + away * nx, on.Y + away * ny};
        // The rectangle reaches away from that corner to one side of the line or the other.
        const double flip = rnd.bounded(2) ? 1 : -1, sx = nx > 0 ? flip : -flip, sy = ny > 0 ? flip : -flip;
        TRealRect r{std::min(c.X, c.X + 2 * half * sx), std::max(c.X, c.X + 2 * half * sx), std::min(c.Y, c.Y + 2 * half * sy),
                    std::max(c.Y, c.Y + 2 * half * sy)};
        if (n % 11 == 0)
            std::swap(r.Left, r.Right);
        if (n % 97 == 1)
            r.Right = nan;
        if (n % 97 == 2)
            r.Bottom = inf;
        TRealPointsArr line{a, b};
        if (n % 89 == 3)
            line[1].X = nan;
        const bool want = TouchesBySidesAlone(r, line);
        touching += want;
        beside += !want && r.Left < std::max(a.X, b.X) && r.Right > std::min(a.X, b.X) && r.Top < std::max(a.Y, b.Y) && r.Bottom > std::min(a.Y, b.Y);
        ASSERT_EQ(r.IntersectPolyLine(line), want) << n;
        // Said to lie clearly beside the line: holds neither end, and no side crosses it.
        if (RectClearOfLine(r, line[0], line[1].X - line[0].X, line[1].Y - line[0].Y)) {
            ++clear;
            ASSERT_FALSE(want) << n;
            ASSERT_FALSE(TRectSidesCross(r).Crosses(line[0], line[1])) << n;
        }
    }
    EXPECT_GT(touching, 1000);
    EXPECT_GT(beside, 300) << "rectangles within the segment's box that it passes by";
    EXPECT_GT(clear, 300) << "rectangles said to lie clearly beside the line";
}

// A rectangle is said to lie clearly beside a segment's line when it lies well beside it, never
// when it touches the line or lies a hair from it, when a side or an end is no number or beyond
// every number, beside a segment of no length, or at coordinates whose products leave the range
// of numbers (the random rectangles beside slanted segments above are checked too).
TEST(VLGeometryRect, RectangleClearOfASegmentsLineOnlyWellBesideIt)
{
    const auto clear = [](const TRealRect &r, const TRealPoint &a, const TRealPoint &b) { return RectClearOfLine(r, a, b.X - a.X, b.Y - a.Y); };
    const struct
    {
        TRealRect r;
        TRealPoint a, b;
        bool clear;
    } cases[] = {
        {{20, 30, 0, 10}, {0, 0}, {100, 100}, true},               // below the diagonal, within its box
        {{0, 10, 20, 30}, {100, 100}, {0, 0}, true},               // above it, the segment the other way
        {{45, 55, 45, 55}, {0, 0}, {100, 100}, false},             // across it
        {{50, 60, 40, 50}, {0, 0}, {100, 100}, false},             // a corner on it
        {{50 + 1e-12, 60, 40, 50 - 1e-12}, {0, 0}, {100, 100}, false}, // a hair beside it
        {{20, kNaN, 0, 10}, {0, 0}, {100, 100}, false},
        {{20, 30, 0, kInf}, {0, 0}, {100, 100}, false},
        {{20, 30, 0, 10}, {0, kNaN}, {100, 100}, false},
        {{20, 30, 0, 10}, {5, 5}, {5, 5}, false},                  // no length
        {{2e160, 3e160, 0, 1e160}, {0, 0}, {1e161, 1e161}, false}, // products beyond every number
        {{2e-110, 3e-110, 0, 1e-110}, {0, 0}, {1e-109, 1e-109}, false},
        {{4.5e5 + 20, 4.5e5 + 30, 6.2e6, 6.2e6 + 10}, {4.5e5, 6.2e6}, {4.5e5 + 100, 6.2e6 + 100}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.r.Left << " " << c.r.Top << " " << c.a.X << " " << c.b.X);
        EXPECT_EQ(clear(c.r, c.a, c.b), c.clear);
        if (c.clear)
            EXPECT_FALSE(c.r.IntersectPolyLine({c.a, c.b}));
    }
}

TEST(VLGeometryVertexArr, CountsAndSafeIndexes)
{
    TVertexArr v(3);
    EXPECT_EQ(v.Count(), 3);
    v.SetCount(-1);
    EXPECT_EQ(v.Count(), 0);
    v.Inc(2);
    EXPECT_EQ(v.Count(), 2);
    EXPECT_TRUE(v.vertex(1).IsZero());
    v.Dec(5);
    EXPECT_EQ(v.Count(), 0);

    EXPECT_TRUE(v.First().IsZero());
    EXPECT_TRUE(v.Last().IsZero());
    EXPECT_TRUE(v.vertex(-1).IsZero());
    EXPECT_EQ(v.VertexPointer(0), nullptr);
    v.SetVertex(3, 1, 1);
    v.SetX(0, 5);
    v.OffsetVertex(0, 1, 1);
    v.Delete(0);
    EXPECT_EQ(v.Count(), 0);

    v.AddLast(1, 1);
    EXPECT_EQ(v.AddLast({3, 3}), (TRealPoint{3, 3}));
    v.Insert(1, 2, 2);
    v.Insert(-5, 0, 0);   // clamped to the front
    v.Insert(99, {4, 4}); // clamped to the end
    ASSERT_EQ(v.Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(v.vertex(i), (TRealPoint{double(i), double(i)}));
    v.Delete(7);
    v.Delete(-1);
    EXPECT_EQ(v.Count(), 5);
    v.Delete(0);
    EXPECT_EQ(v.First(), (TRealPoint{1, 1}));
    EXPECT_EQ(v.Last(), (TRealPoint{4, 4}));

    v.SetVertex(0, TPoint{7, 8});
    v.SetY(1, -2);
    EXPECT_EQ(v.X(0), 7);
    EXPECT_EQ(v.Y(1), -2);
    v.VertexPointer(2)->X = 42;
    EXPECT_EQ(v.X(2), 42);
    EXPECT_EQ(v.X(100), 0);
}

TEST(VLGeometryVertexArr, CopiesAndMoves)
{
    TVertexArr v;
    v.CopyFrom(TPointsArr{{1, 2}, {3, -4}});
    EXPECT_EQ(v.vertexes, (TRealPointsArr{{1, 2}, {3, -4}}));
    TVertexArr w;
    w.CopyFrom(v);
    w.Offset(1, 1);
    EXPECT_EQ(v.vertex(0), (TRealPoint{1, 2})) << "copies are independent";
    TRealPointsArr out;
    w.CopyTo(out);
    EXPECT_EQ(out, (TRealPointsArr{{2, 3}, {4, -3}}));

    EXPECT_EQ(w.OffsetByFirst(), (TRealPoint{2, 3}));
    EXPECT_EQ(w.vertexes, (TRealPointsArr{{0, 0}, {2, -6}}));
    TVertexArr empty;
    EXPECT_TRUE(empty.OffsetByFirst().IsZero());

    TVertexArr z = Figure({{5, 7}, {3, 9}, {8, 8}});
    z.ToZero();
    EXPECT_EQ(z.vertexes, (TRealPointsArr{{2, 0}, {0, 2}, {5, 1}}));
    z.Scale(2, -1);
    EXPECT_EQ(z.vertexes, (TRealPointsArr{{4, 0}, {0, -2}, {10, -1}}));
    z.Mirror(1, 0, true, false);
    EXPECT_EQ(z.vertexes, (TRealPointsArr{{-2, 0}, {2, -2}, {-8, -1}}));
    z.Mirror(0, 1, false, true);
    EXPECT_EQ(z.vertexes, (TRealPointsArr{{-2, 2}, {2, 4}, {-8, 3}}));
    z.Reverse();
    EXPECT_EQ(z.vertexes, (TRealPointsArr{{-8, 3}, {2, 4}, {-2, 2}}));
    z.Rotate(0, 0, kPi);
    EXPECT_NEAR(z.X(0), 8, 1e-12);
    EXPECT_NEAR(z.Y(0), -3, 1e-12);
}

TEST(VLGeometryVertexArr, ExtremesAndBoundingRect)
{
    const TVertexArr v = Figure({{1, 5}, {-2, 3}, {4, -1}});
    double minX, minY, maxX, maxY;
    ASSERT_TRUE(v.GetMinMaxXY(minX, minY, maxX, maxY));
    EXPECT_EQ(minX, -2);
    EXPECT_EQ(minY, -1);
    EXPECT_EQ(maxX, 4);
    EXPECT_EQ(maxY, 5);
    EXPECT_EQ(v.GetRect(10, 20), (TRealRect{8, 14, 19, 25}));

    const TVertexArr empty;
    EXPECT_FALSE(empty.GetMinXY(minX, minY));
    EXPECT_EQ(minX, 0);
    EXPECT_TRUE(empty.GetRect(5, 5).IsEmpty());
}

TEST(VLGeometryVertexArr, LengthAndCentre)
{
    EXPECT_EQ(Figure({}).Dlina(), 0);
    EXPECT_EQ(Figure({{3, 3}}).Dlina(), 0);
    EXPECT_DOUBLE_EQ(Figure({{0, 0}, {3, 4}, {3, 10}}).Dlina(), 11);
    EXPECT_EQ(Figure({{0, 0}, {kNaN, 1}}).Dlina(), 0);

    struct Case { TVertexArr fig; TRealPoint expected; };
    const Case cases[] = {
        {Figure({}), {0, 0}},
        {Figure({{3, 4}}), {3, 4}},
        {Figure({{2, 2}, {2, 2}}), {0, 0}},                         // zero length
        {Figure({{0, 0}, {4, 0}}), {2, 0}},                         // closing segment doubles it
        // Open L: 0-4 along X, 4-7 along Y, closing 5: centre of the outline triangle.
        {Figure({{0, 0}, {4, 0}, {4, 3}}), {(2 * 4 + 4 * 3 + 2 * 5) / 12.0, (0 * 4 + 1.5 * 3 + 1.5 * 5) / 12.0}},
        // The same ring stored closed gives the same answer: no extra closing segment.
        {Figure({{0, 0}, {4, 0}, {4, 3}, {0, 0}}), {(2 * 4 + 4 * 3 + 2 * 5) / 12.0, 1.0}},
        {Figure({{0, 0}, {kInf, 0}}), {0, 0}},
    };
    for (const Case &c : cases) {
        const TRealPoint got = c.fig.Center();
        EXPECT_NEAR(got.X, c.expected.X, 1e-12);
        EXPECT_NEAR(got.Y, c.expected.Y, 1e-12);
    }
    // Unclosed square ring vs closed ring of the same square: both give the middle.
    EXPECT_EQ(Figure({{0, 0}, {2, 0}, {2, 2}, {0, 2}}).Center(), (TRealPoint{1, 1}));
}

TEST(VLGeometryVertexArr, MidLengthPointAndAngle)
{
    struct Case { TVertexArr fig; TRealPoint point; double angle; };
    const Case cases[] = {
        {Figure({}), {-1, -1}, 0},
        {Figure({{5, 5}, {5, 5}}), {-1, -1}, 0},                   // zero length
        {Figure({{0, 0}, {10, 0}}), {5, 0}, 0},
        {Figure({{0, 0}, {5, 0}, {5, 5}}), {5, 0}, kPi / 2},       // half length ends segment 1: next one
        {Figure({{0, 0}, {3, 0}}), {2, 0}, 0},                     // 1.5 rounds to 2
        {Figure({{0, 0}, {5, 0}}), {2, 0}, 0},                     // 2.5 rounds to 2
        {Figure({{1, 1}, {1, 11}}), {1, 6}, kPi / 2},              // vertical, downwards
        {Figure({{1, 11}, {1, 1}}), {1, 6}, kPi / 2},              // vertical, upwards
        {Figure({{0, 0}, {10, 10}}), {5, 5}, -kPi / 4},
        {Figure({{10, 10}, {0, 0}}), {5, 5}, -kPi / 4},            // right to left: same angle
        {Figure({{0, 10}, {10, 0}}), {5, 5}, kPi / 4},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.fig.GetCenterLine(), c.point);
        EXPECT_NEAR(c.fig.GetCenterAngle(), c.angle, 1e-12);
    }
}

TEST(VLGeometryVertexArr, HitPointInPolygon)
{
    const TVertexArr square = Figure({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const TVertexArr concave = Figure({{0, 0}, {10, 0}, {10, 10}, {5, 4}, {0, 10}});
    struct Case { const TVertexArr *fig; TRealPoint p; bool inside; };
    const Case cases[] = {
        {&square, {5, 5}, true},
        {&square, {15, 5}, false},
        {&square, {10, 5}, true},     // on an edge
        {&square, {0, 0}, true},      // on a vertex
        {&square, {15, 0}, false},    // extension of a horizontal edge
        {&square, {-5, 10}, false},
        {&square, {-1e-3, 5}, false},
        {&square, {kNaN, 5}, false},
        {&concave, {5, 8}, false},    // in the notch
        {&concave, {5, 3}, true},
        {&concave, {2, 7}, true},
        {&concave, {2.5, 7}, true},   // on the edge from (5, 4) to (0, 10)
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.fig->HitPoint(c.p), c.inside) << c.p.X << "," << c.p.Y;
        TVertexArr reversed = *c.fig; // the other winding gives the same answers
        reversed.Reverse();
        EXPECT_EQ(reversed.HitPoint(c.p), c.inside) << "reversed " << c.p.X << "," << c.p.Y;
    }
    EXPECT_FALSE(Figure({{0, 0}, {10, 0}}).HitPoint({5, 0}));
    const TVertexArr triangle = Figure({{0, 0}, {10, 0}, {0, 10}});
    EXPECT_TRUE(triangle.HitPoint({2, 2}));
    EXPECT_TRUE(triangle.HitPoint({5, 5}));
    EXPECT_FALSE(triangle.HitPoint({6, 6}));
    // Collinear within the tolerance with a short side, above that side's height range.
    const TVertexArr tiny = Figure({{0, 0}, {0.01, 0}, {0.005, -0.01}});
    EXPECT_TRUE(tiny.HitPoint({0.0001, 0.0099}));
    EXPECT_FALSE(tiny.HitPoint({0.0001, 0.011}));
}

// The figure moved and scaled on the fly answers as a moved copy of it: random polygons at
// fractional offsets and several scales, probed at their moved vertices, edge points and around.
TEST(VLGeometryVertexArr, HitPointMovedAnswersAsTheMovedCopy)
{
    QRandomGenerator rng(41);
    const auto real = [&rng](double lo, double hi) { return lo + (hi - lo) * rng.generateDouble(); };
    const double scales[] = {1, 0.37, 3, 1e-3};
    int inside = 0, probes = 0;
    for (int i = 0; i < 300; ++i) {
        TVertexArr fig;
        const int n = 3 + int(rng.bounded(9));
        for (int k = 0; k < n; ++k)
            fig.vertexes.push_back({std::round(real(-50, 50) * 4) / 4, std::round(real(-50, 50) * 4) / 4});
        const TRealPoint by{real(-1e5, 1e5), real(-1e5, 1e5)};
        for (double sc : scales) {
            TVertexArr moved = fig;
            for (TRealPoint &v : moved.vertexes) {
                v.Offset(by);
                if (sc != 1)
                    v.Scale(sc);
            }
            std::vector<TRealPoint> at;
            for (size_t k = 0; k < moved.vertexes.size(); ++k) {
                const TRealPoint &a = moved.vertexes[k], &b = moved.vertexes[(k + 1) % moved.vertexes.size()];
                at.push_back(a);
                at.push_back({(a.X + b.X) / 2, (a.Y + b.Y) / 2});
                at.push_back({a.X + real(-1, 1) * sc, a.Y + real(-1, 1) * sc});
            }
            for (int k = 0; k < 20; ++k)
                at.push_back({(by.X + real(-50, 50)) * sc, (by.Y + real(-50, 50)) * sc});
            for (const TRealPoint &p : at) {
                const bool want = moved.HitPoint(p);
                EXPECT_EQ(fig.HitPointMoved(p, by, sc), want) << p.X << "," << p.Y << " scale " << sc;
                inside += want;
                ++probes;
            }
        }
    }
    // Both answers occur often.
    EXPECT_GT(inside, probes / 5);
    EXPECT_LT(inside, probes * 4 / 5);
}

TEST(VLGeometryTransform, InitialisersAndLayout)
{
    TTransformData t;
    EXPECT_EQ(static_cast<void *>(&t.DX), static_cast<void *>(&t.KX));
    EXPECT_EQ(static_cast<void *>(&t.DX), static_cast<void *>(&t.Angle));
    EXPECT_EQ(static_cast<void *>(&t.DY), static_cast<void *>(&t.KY));
    t.Mode = tmTest;
    t.InitScale(1, 2, 3, 4);
    EXPECT_EQ(t.Operation, opScale);
    EXPECT_EQ(t.Mode, tmTest);
    EXPECT_EQ(t.Center, (TRealPoint{1, 2}));
    EXPECT_EQ(t.KX, 3);
    EXPECT_EQ(t.DY, 4) << "DX/DY share storage with KX/KY";
    t.InitTranslate(5, 6);
    EXPECT_EQ(t.Operation, opTranslate);
    EXPECT_EQ(t.Center, (TRealPoint{1, 2})) << "translate leaves the centre";
    EXPECT_EQ(t.DX, 5);
    t.InitRotate(0.5, 7, 8);
    EXPECT_EQ(t.Operation, opRotate);
    EXPECT_EQ(t.Angle, 0.5);
    EXPECT_EQ(t.Center, (TRealPoint{7, 8}));
}

TEST(VLGeometryScreen, PixelsAndMillimetres)
{
    SetScreenPixelsPerInch(96);
    EXPECT_DOUBLE_EQ(PixToMM(100), 26.46);
    EXPECT_DOUBLE_EQ(PixToMM(0), 0);
    EXPECT_NEAR(MMToPix(25.4), 96, 1e-12);
    EXPECT_NEAR(MMToPix(26.46), 100.0062992, 1e-6);
    SetScreenPixelsPerInch(120);
    EXPECT_DOUBLE_EQ(PixToMM(120), 25.4);
    SetScreenPixelsPerInch(0); // back to the screen's
    EXPECT_GT(ScreenPixelsPerInch(), 0);
}

TEST(VLGeometrySets, GeometryTypesSet)
{
    TGeometryTypesSet s{gPoint, gPolyline};
    EXPECT_TRUE(s.Contains(gPoint));
    EXPECT_FALSE(s.Contains(gPolygon));
    s.Include(gPolygon).Exclude(gPoint);
    EXPECT_EQ(s, (TGeometryTypesSet{gPolygon, gPolyline}));
    EXPECT_EQ(s * TGeometryTypesSet({gPolygon, gText}), TGeometryTypesSet({gPolygon}));
    EXPECT_TRUE((s - s).IsEmpty());
    EXPECT_EQ(int(gOther), 5);
    EXPECT_EQ(int(omGeomRect), 4);
    EXPECT_EQ(int(vlalAllHeight), 9);
    EXPECT_EQ(int(vlgaSize), 8);
}

TEST(VLGeometryCursors, EditorCursorsAreDrawn)
{
    for (int n : {crAddPoint, crDelPoint, crRotate}) {
        const QCursor c = EditorCursor(n);
        EXPECT_EQ(c.shape(), Qt::BitmapCursor);
        EXPECT_FALSE(c.pixmap().isNull());
    }
    EXPECT_NE(EditorCursor(crAddPoint).pixmap().toImage(), EditorCursor(crDelPoint).pixmap().toImage());
    EXPECT_EQ(EditorCursor(0).shape(), Qt::ArrowCursor);
}

// The banded figure answers as the figure itself: random star polygons and a figure with a
// horizontal side and a spike, probed on a grid through their sides and vertices, at their
// vertices, on their sides, just off them and beyond their heights.
TEST(VLGeometryBandedFigure, AnswersAsTheFigureEverywhere)
{
    QRandomGenerator rnd(1215);
    std::vector<TVertexArr> figures;
    for (int k = 0; k < 40; ++k) {
        TVertexArr f;
        const int n = 3 + int(rnd.bounded(30));
        const TRealPoint c{rnd.bounded(1000.0) - 500, rnd.bounded(1000.0) - 500};
        for (int v = 0; v < n; ++v) {
            const double a = 2 * std::numbers::pi * v / n, r = 20 + rnd.bounded(120.0);
            f.vertexes.push_back({c.X + r * std::cos(a), c.Y + r * std::sin(a)});
        }
        figures.push_back(f);
    }
    TVertexArr odd;
    odd.vertexes = {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 30}, {4.99, 10}, {0, 10}};
    figures.push_back(odd);
    TVertexArr few;
    few.vertexes = {{0, 0}, {1, 1}};
    figures.push_back(few);
    int inside = 0, probes = 0;
    for (const TVertexArr &f : figures) {
        const TBandedFigure banded(f);
        std::vector<TRealPoint> at;
        double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
        for (size_t i = 0; i < f.vertexes.size(); ++i) {
            const TRealPoint a = f.vertexes[i], b = f.vertexes[(i + 1) % f.vertexes.size()];
            x0 = std::min(x0, a.X), x1 = std::max(x1, a.X), y0 = std::min(y0, a.Y), y1 = std::max(y1, a.Y);
            for (double t : {0.0, 0.5, 1e-9}) {
                const TRealPoint p{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
                for (double d : {0.0, 0.005, -0.005, 0.03, -0.03})
                    at.push_back({p.X + d, p.Y + d});
            }
        }
        for (int i = 0; i <= 60; ++i)
            for (int j = 0; j <= 60; ++j)
                at.push_back({x0 - 5 + (x1 - x0 + 10) * i / 60, y0 - 5 + (y1 - y0 + 10) * j / 60});
        at.push_back({x0, std::numeric_limits<double>::quiet_NaN()});
        for (const TRealPoint &p : at) {
            const bool expected = f.HitPoint(p);
            ASSERT_EQ(banded.HitPoint(p), expected) << f.vertexes.size() << " at " << p.X << ", " << p.Y;
            inside += expected;
            ++probes;
        }
    }
    // Both answers occur.
    EXPECT_GT(inside, probes / 10);
    EXPECT_LT(inside, probes - probes / 10);
}
