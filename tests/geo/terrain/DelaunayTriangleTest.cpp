// Building the terrain mesh: invariants over a table of inputs, a cross-check with qdelaunay, and
// the cases of insertion, constraints and the cell grid.
#include "TerrainTestKit.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <functional>
#include <map>
#include <random>

using namespace terrain_test;

namespace {

// One row of the input table: loose points, and polylines that each carry a single height for all
// their vertices.
struct TInput
{
    std::string name;
    std::vector<TRealPointZ> points;
    std::vector<std::pair<TRealPointsArr, double>> isolines;
};

// Feeds a row to the model in a fixed order, points before isolines, then builds. DoTriangulate
// returns how many input nodes did not get into the mesh; callers that don't need that number
// leave leftOut null.
void Build(TDelaunayTriangle &m, const TInput &in, int *leftOut = nullptr)
{
    for (const TRealPointZ &p : in.points)
        m.AddPoint(p.X, p.Y, p.Z, true);
    for (const auto &[v, z] : in.isolines)
        m.AddContour(v, z);
    const int out = m.DoTriangulate();
    if (leftOut)
        *leftOut = out;
}

// The draws stand in a braced list, which C++ evaluates left to right, so X, Y and height take
// their numbers from the generator in that order and a seed repeats the same points within one
// standard library.
std::vector<TRealPointZ> RandomPoints(int n, double side, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, side), h(100, 150);
    std::vector<TRealPointZ> p;
    for (int i = 0; i < n; ++i)
        p.push_back({u(rng), u(rng), h(rng)});
    return p;
}

// Each row strains the builder in its own way: ties in the circle test, points in line, points
// almost on top of a node or an edge, and constraints that cross. A new row is picked up by
// MeshInvariantsOverInputs without further work.
std::vector<TInput> InputTable()
{
    std::vector<TInput> t;
    t.push_back({"random", RandomPoints(400, 1000, 7), {}});
    // The four corners of every 10 by 10 square lie on one circle, so either diagonal is a valid
    // answer.
    TInput grid{"gridded", {}, {}};
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            grid.points.push_back({i * 10.0, j * 10.0, double(i + j)});
    t.push_back(grid);
    // Five rows of twenty points, 3 apart within a row and 7 between rows, give long runs of
    // collinear nodes.
    TInput rows{"collinear rows", {}, {}};
    for (int r = 0; r < 5; ++r)
        for (int i = 0; i < 20; ++i)
            rows.points.push_back({i * 3.0, r * 7.0, double(r)});
    t.push_back(rows);
    TInput dup{"near-duplicates", RandomPoints(150, 500, 11), {}};
    // n is read once, before the loop, because the body appends to the same vector; testing
    // against the live size would never end. Each copy lands about 0.0064 from its original and 1
    // higher.
    for (size_t i = 0, n = dup.points.size(); i < n; ++i)
        dup.points.push_back({dup.points[i].X + 0.005, dup.points[i].Y - 0.004, dup.points[i].Z + 1});
    t.push_back(dup);
    TInput nearEdge{"near an edge", {{0, 0, 1}, {100, 0, 2}, {0, 100, 3}, {100, 100, 4}}, {}};
    // The nine points sit just above the line x + y = 100 between two corners. For k = 1 the point
    // is (10, 90.0004), about 0.0003 from that line.
    for (int k = 1; k < 10; ++k)
        nearEdge.points.push_back({k * 10.0, 100 - k * 10.0 + 0.0004, 5});
    t.push_back(nearEdge);
    TInput circle{"cocircular", {{50, 50, 10}}, {}};
    // Sixteen points, 22.5 degrees apart, on a circle of radius 50 around the first point.
    for (int k = 0; k < 16; ++k)
        circle.points.push_back({50 + 50 * std::cos(k * M_PI / 8), 50 + 50 * std::sin(k * M_PI / 8), 0});
    // A 5 by 5 patch from 30 to 70. Its middle point, i = j = 2, is (50, 50) again, now with
    // height 3 instead of 10, so the row also holds an exact duplicate in plan.
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j)
            circle.points.push_back({30 + i * 10.0, 30 + j * 10.0, 3});
    t.push_back(circle);
    TInput iso{"isolines", RandomPoints(300, 1000, 5), {}};
    // The three lines cross one another. The diagonal is a single long segment through the ring's
    // centre, and it meets the ring at its vertices k = 3 and k = 15, up to rounding. The ring is
    // left open: its last vertex is k = 23, not a repeat of the first.
    TRealPointsArr wave, ring, diagonal;
    for (int k = 0; k <= 40; ++k)
        wave.push_back({k * 25.0, 500 + 300 * std::sin(k / 6.0)});
    for (int k = 0; k < 24; ++k)
        ring.push_back({500 + 200 * std::cos(k * M_PI / 12), 500 + 200 * std::sin(k * M_PI / 12)});
    diagonal = {{10, 10}, {990, 990}};
    iso.isolines = {{wave, 120}, {ring, 130}, {diagonal, 125}};
    t.push_back(iso);
    return t;
}

} // namespace

TEST(Terrain, MeshInvariantsOverInputs)
{
    for (const TInput &in : InputTable()) {
        TDelaunayTriangle m;
        Build(m, in);
        ExpectMeshInvariants(m, in.name);
        for (const auto &[v, z] : in.isolines)
            for (size_t k = 0; k + 1 < v.size(); ++k) {
                // Nodes are looked up by position, because a vertex may be represented by a node
                // that was already there. Both ends must exist before the chain between them can
                // be followed.
                const TDTNode *a = MeshNodeAt(m, v[k].X, v[k].Y), *b = MeshNodeAt(m, v[k + 1].X, v[k + 1].Y);
                ASSERT_TRUE(a && b) << in.name << " vertex " << k;
                EXPECT_TRUE(ConstraintChain(m, a, b)) << in.name << " segment " << k;
            }
    }
}

namespace {

// qdelaunay's triangles of the points as index triples.
std::set<std::array<int, 3>> QDelaunay(const std::vector<TRealPoint> &pts)
{
    // qdelaunay reads the dimension, the number of points and then one point per line. Its answer
    // numbers the points from 0 in this order.
    QString input = QStringLiteral("2\n%1\n").arg(pts.size());
    for (const TRealPoint &p : pts)
        input += QStringLiteral("%1 %2\n").arg(p.X, 0, 'r', 17).arg(p.Y, 0, 'r', 17);
    QProcess q;
    // Qt makes it split cocircular facets into triangles, and i prints the point indices of each
    // facet.
    q.start(QStringLiteral("qdelaunay"), {QStringLiteral("Qt"), QStringLiteral("i")});
    q.write(input.toLatin1());
    // The end of input tells qdelaunay that the list is complete. If the process fails, the output
    // stays empty and so does the returned set, which the caller checks for.
    q.closeWriteChannel();
    q.waitForFinished(60000);
    const QStringList lines = QString::fromLatin1(q.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::set<std::array<int, 3>> s;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() != 3)
            continue;
        std::array<int, 3> k{f[0].toInt(), f[1].toInt(), f[2].toInt()};
        // Sorting drops the starting corner and the orientation, so the same triangle compares
        // equal whichever program listed it.
        std::sort(k.begin(), k.end());
        s.insert(k);
    }
    return s;
}

} // namespace

TEST(Terrain, SameTrianglesAsQDelaunay)
{
    // A missing tool fails the test instead of skipping it, so the cross-check can't drop out
    // unnoticed.
    if (QStandardPaths::findExecutable(QStringLiteral("qdelaunay")).isEmpty())
        GTEST_FAIL() << "qdelaunay is missing (package qhull-bin, scripts/install-deps.sh)";
    for (unsigned seed : {1u, 2u, 3u}) {
        TDelaunayTriangle m;
        const std::vector<TRealPointZ> in = RandomPoints(500, 2000, seed);
        for (const TRealPointZ &p : in)
            m.AddPoint(p.X, p.Y, p.Z, true);
        m.DoTriangulate();
        // The model's node list: the four corners, then the input in order.
        std::vector<TRealPoint> pts;
        // Maps each node to its position in pts. Both sets of triples then use the same numbering,
        // the box corners included.
        std::map<const TDTNode *, int> index;
        for (int i = 0; i < m.NodesCount(); ++i) {
            pts.push_back(m.GetNode(i)->AsRealPoint());
            index[m.GetNode(i)] = i;
        }
        std::set<std::array<int, 3>> ours;
        for (int i = 0; i < m.TriangleCount(); ++i) {
            const TDTTriangle *t = m.GetTriangle(i);
            std::array<int, 3> k{index[t->Nodes[0]], index[t->Nodes[1]], index[t->Nodes[2]]};
            std::sort(k.begin(), k.end());
            ours.insert(k);
        }
        const auto theirs = QDelaunay(pts);
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(ours, theirs) << "seed " << seed;
    }
    // Cocircular ties allow several answers: there only the empty circle is required.
    TDelaunayTriangle grid;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            grid.AddPoint(i * 5.0, j * 5.0, 1, true);
    grid.DoTriangulate();
    ExpectMeshInvariants(grid, "grid ties");
}

TEST(Terrain, InsertionCases)
{
    // triangles is the expected size of the mesh, leftOut the expected result of DoTriangulate.
    struct TCase
    {
        std::string name;
        std::vector<TRealPointZ> points;
        int triangles;
        int leftOut;
    };
    // The first four points of each row are the box corners; they take over existing nodes and are
    // not counted as left out. One more node gives 4 triangles by either route: inside a triangle
    // 2 - 1 + 3, on the shared edge 2 - 2 + 4. The count alone can't tell the routes apart, so the
    // invariants are checked too.
    const std::vector<TCase> cases = {
        // corners as input, then one point 0.01 from another: one node in the mesh
        {"two points 0.01 apart", {{0, 0, 1}, {10, 0, 1}, {0, 10, 1}, {10, 10, 1}, {3, 4, 2}, {3.005, 4.005, 3}}, 4, 1},
        // a point on the diagonal splits both starting triangles
        {"edge split into four", {{0, 0, 1}, {10, 0, 1}, {0, 10, 1}, {10, 10, 1}, {5, 5, 2}}, 4, 0},
        {"near the diagonal", {{0, 0, 1}, {10, 0, 1}, {0, 10, 1}, {10, 10, 1}, {5.004, 5, 2}}, 4, 0},
        {"inside one triangle", {{0, 0, 1}, {10, 0, 1}, {0, 10, 1}, {10, 10, 1}, {2, 2, 2}}, 4, 0},
    };
    for (const TCase &c : cases) {
        TDelaunayTriangle m;
        for (const TRealPointZ &p : c.points)
            m.AddPoint(p.X, p.Y, p.Z, true);
        EXPECT_EQ(m.DoTriangulate(), c.leftOut) << c.name;
        EXPECT_EQ(m.TriangleCount(), c.triangles) << c.name;
        ExpectMeshInvariants(m, c.name);
    }
}

TEST(Terrain, CornerPointGivesTheCornerItsHeight)
{
    TDelaunayTriangle m;
    for (const TRealPointZ &p : std::vector<TRealPointZ>{{0, 0, 5}, {10, 0, 5}, {0, 10, 5}, {10, 10, 7}})
        m.AddPoint(p.X, p.Y, p.Z, true);
    EXPECT_EQ(m.DoTriangulate(), 0);
    ASSERT_EQ(m.TriangleCount(), 2);
    EXPECT_EQ(MeshNodeAt(m, 10, 10)->Z, 7);
    EXPECT_EQ(MeshNodeAt(m, 0, 0)->Z, 5);
    // Triangle 1 is the one that holds the corner (10, 10), so the lookup near that corner must
    // give the height of its plane.
    EXPECT_DOUBLE_EQ(m.GetZ(9.999, 9.9999), m.GetTriangle(1)->GetZ(9.999, 9.9999));
    // The plane through (10, 0, 5), (0, 10, 5) and (10, 10, 7) gives 5 + 2 * (9.9 + 9.9 - 10) / 10
    // = 6.96 here. With the corner left at 5 the result would be 5.
    EXPECT_GT(m.GetZ(9.9, 9.9), 6.9);
}

TEST(Terrain, IsolineVertices)
{
    // a repeated vertex makes no zero-length constraint; a closed ring's last vertex stays out
    TDelaunayTriangle m;
    m.AddPoint(0, 0, 1, true);
    m.AddPoint(100, 100, 1, true);
    m.AddContour({{20, 20}, {20.0005, 20.0005}, {80, 20}, {80, 80}, {20, 20}}, 9);
    // Of the five vertices the second is dropped as a repeat when the contour is added. The
    // closing (20, 20) still counts as a node here and is left out only by the build, hence the 1
    // below.
    EXPECT_EQ(m.NodesCount(), 2 + 4);
    EXPECT_EQ(m.DoTriangulate(), 1);
    ExpectMeshInvariants(m, "ring");
    const TDTNode *a = MeshNodeAt(m, 20, 20), *b = MeshNodeAt(m, 80, 20), *c = MeshNodeAt(m, 80, 80);
    EXPECT_TRUE(ConstraintChain(m, a, b));
    EXPECT_TRUE(ConstraintChain(m, b, c));
    // the closing segment joins the left-out node: no constraint
    EXPECT_FALSE(ConstraintChain(m, c, a));
}

TEST(Terrain, ConstraintAcrossThreeEdgesSplitsAtStartHeight)
{
    // two points on either side of the constraint: the segment crosses three edges
    TDelaunayTriangle m;
    m.AddPoint(0, 0, 0, true);
    m.AddPoint(100, 100, 0, true);
    for (const TRealPointZ &p : std::vector<TRealPointZ>{{35, 53, 1}, {50, 47, 1}})
        m.AddPoint(p.X, p.Y, p.Z, true);
    m.AddContour({{10, 50}, {90, 50}}, 33);
    // Counted before the build, when the four box corners are not yet in the list. Afterwards the
    // corners and the input take the first before + 4 places, and the nodes made by splitting
    // edges follow from there.
    const int before = m.NodesCount();
    m.DoTriangulate();
    ExpectMeshInvariants(m, "constraint");
    int added = 0;
    for (int i = before + 4; i < m.NodesCount(); ++i) {
        EXPECT_EQ(m.GetNode(i)->Z, 33);
        // The crossing is computed, so Y is compared with a tolerance, while the height must be
        // the contour's own.
        EXPECT_NEAR(m.GetNode(i)->Y, 50, 1e-9);
        ++added;
    }
    EXPECT_EQ(added, 3);
    EXPECT_TRUE(ConstraintChain(m, MeshNodeAt(m, 10, 50), MeshNodeAt(m, 90, 50)));
}

TEST(Terrain, PointOnMaximumFallsIntoLastCell)
{
    TDTCash c;
    // Four cells of 2.5 cover 0 to 10. Plain division puts 10 at index 4, one past the end, so the
    // index is held at 3; a coordinate below the minimum is held at 0.
    c.Init(4, 2.5, 0, 0);
    EXPECT_EQ(c.GetItem(10, 10).X, 3);
    EXPECT_EQ(c.GetItem(10, 10).Y, 3);
    EXPECT_EQ(c.GetItem(-1, 0).X, 0);
    TDelaunayTriangle m;
    m.AddPoint(0, 0, 1, true);
    // This point sets the maximum X of the box without being a corner, so the build itself has to
    // look up a point on that side.
    m.AddPoint(10, 3, 2, true);
    m.AddPoint(4, 10, 3, true);
    m.DoTriangulate();
    ExpectMeshInvariants(m, "max X");
    EXPECT_TRUE(MeshNodeAt(m, 10, 3));
}

// The last point lies half a metre off an edge 0.14 long: close enough by the edge test, but
// splitting the neighbour across that edge would fold it over; the triangle is split in three.
TEST(Terrain, PointOffAShortEdgeFoldsNothing)
{
    TDelaunayTriangle m;
    Build(m, {"off a short edge", {{0.497, 4.9451, 3}, {1.0729, 1.0943, 2}, {0.8356, 5.4001, 1}, {0.3897, 5.0317, 4}}, {}});
    ExpectMeshInvariants(m, "off a short edge", false); // triangles this small stay below the flip threshold
    // The second point is a box corner, the third lies on the top side, the fourth on the left
    // side and the first inside. That makes 7 nodes with 6 on the border, and a triangulation of
    // those has 2 * 7 - 2 - 6 = 6 triangles.
    EXPECT_EQ(m.TriangleCount(), 6);
    EXPECT_TRUE(MeshNodeAt(m, 0.3897, 5.0317));
}

TEST(Terrain, GridRefinesAtThresholds)
{
    struct TCase
    {
        int inserted;
        int len;
    };
    // The rows sit on both sides of each doubling. They fit five nodes per cell with the four
    // corners counted: 16 + 4 = 5 * 2 * 2, 76 + 4 = 5 * 4 * 4, 316 + 4 = 5 * 8 * 8. The first row
    // spells out TCase because bare braces alone would give the loop no type to deduce.
    for (const TCase c : {TCase{15, 2}, {16, 4}, {75, 4}, {76, 8}, {315, 8}, {316, 16}}) {
        TDelaunayTriangle m;
        // These two points fix the box just outside the random range, so it is the same for every
        // row and no random point can land on its border.
        m.AddPoint(-1, -1, 0, true);
        m.AddPoint(1001, 1001, 0, true); // both on corners: not inserted
        for (const TRealPointZ &p : RandomPoints(c.inserted, 1000, 3))
            m.AddPoint(p.X, p.Y, p.Z, true);
        m.DoTriangulate();
        EXPECT_EQ(m.Cash().Len(), c.len) << c.inserted;
    }
}

// After a build each cell starts its walk from the triangle under its centre, and the height
// at a point is that of the triangle holding it, found here by looking at every triangle.
TEST(Terrain, CellsPointAtTheirTrianglesAfterBuild)
{
    TInput isolines{"isolines", RandomPoints(400, 1000, 11), {}};
    // Five waves 160 apart with a swing of 30 either way, so they never cross each other.
    for (int k = 1; k < 6; ++k) {
        TRealPointsArr line;
        for (int i = 0; i <= 40; ++i)
            line.push_back({i * 25.0, k * 160.0 + 30 * std::sin(i / 3.0)});
        isolines.isolines.push_back({line, 100.0 + k});
    }
    for (const TInput &in : {TInput{"random", RandomPoints(3000, 1000, 5), {}}, isolines}) {
        TDelaunayTriangle m;
        Build(m, in);
        const TDTCash &cash = m.Cash();
        for (int i = 0; i < cash.Len(); ++i)
            for (int j = 0; j < cash.Len(); ++j) {
                const TRealPoint c = cash.ItemCenter(i, j);
                // A cell's centre can lie beyond the box, where there is no triangle to hold it;
                // such cells are passed over.
                if (c.X < m.MaxX() && c.Y < m.MaxY()) {
                    EXPECT_TRUE(cash.Item(i, j)->CheckNodeInTriangle(c.X, c.Y)) << in.name << " cell " << i << "," << j;
                }
            }
        std::mt19937 rng(9);
        // The margin of 0.5 keeps the samples off the border, where GetZ returns 0 instead of the
        // triangle's height.
        std::uniform_real_distribution<double> ux(m.MinX() + 0.5, m.MaxX() - 0.5), uy(m.MinY() + 0.5, m.MaxY() - 0.5);
        for (int q = 0; q < 300; ++q) {
            const double x = ux(rng), y = uy(rng);
            const TDTTriangle *holder = nullptr;
            // The first hit is enough: on a shared edge both triangles give the same height.
            for (int t = 0; t < m.TriangleCount() && !holder; ++t)
                if (m.GetTriangle(t)->CheckNodeInTriangle(x, y))
                    holder = m.GetTriangle(t);
            ASSERT_NE(holder, nullptr) << in.name;
            EXPECT_NEAR(m.GetZ(x, y), holder->GetZ(x, y), 1e-9) << in.name << " at " << x << "," << y;
        }
    }
}

TEST(Terrain, NoInputGivesDegenerateModel)
{
    TDelaunayTriangle m;
    m.LoadData(true, true);
    EXPECT_EQ(m.InputCount(), 0);
    // With nothing loaded the build still lays out its two starting triangles, and the height
    // lookup must cope with them and return 0.
    m.DoTriangulate();
    EXPECT_EQ(m.TriangleCount(), 2);
    EXPECT_EQ(m.GetZ(0, 0), 0);
}
