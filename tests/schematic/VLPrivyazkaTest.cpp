// Cursor snapping over hand-made elements: which point and kind the cursor takes, what is
// remembered for continuation, what is repainted and drawn.
#include "../model/PointTestKit.h"
#include "schematic/SchemHooks.h"
#include "schematic/VLPrivyazka.h"
#include <QImage>
#include <QPainter>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>

namespace {

using PT = TPrivyazkaType;

struct PrivyazkaTest : PolyFixture
{
    TPrivyazkaParams P;
    TSchemViewParams V;
    TPrivyazka S;
    int nextId = 1;

    void SetUp() override
    {
        PolyFixture::SetUp();
        Man().ActiveNetwork.Id = 0;
        Man().ActiveNetwork.Base = -1;
        P.IsActive = true;
        P.Delta = 3;
        P.byVertex = P.bySegCenter = P.byCenter = P.byCross = P.byNormal = P.byNear = P.byContinue = true;
        // Ten pixels a world unit: the cursor reaches tenths.
        V.dScale = 10;
    }
    TTestFixed *Point(TObjType t, double x, double y) { return Make<TTestFixed>(t, nextId++, x, y); }
    TPlainLine *Line(TObjType t, TRealPointsArr pts)
    {
        return MakePoly<TPlainLine>(t, {0, 0}, {pts}, nextId++);
    }
    TPlainPolygon *Polygon(TObjType t, TRealPointsArr pts)
    {
        return MakePoly<TPlainPolygon>(t, {0, 0}, {pts}, nextId++);
    }
    // The cursor at a world point (tenths).
    PT At(double x, double y, bool shiftOnly = false)
    {
        ComputePrivyazka(S, P, V, int(std::lround(x * 10)), int(std::lround(y * 10)), shiftOnly);
        return S.tip;
    }
    void ExpectPos(double x, double y)
    {
        EXPECT_NEAR(S.Pos.X, x, 1e-9);
        EXPECT_NEAR(S.Pos.Y, y, 1e-9);
    }
};

} // namespace

TEST_F(PrivyazkaTest, TheCaptureSquareIsStrictAndInWorldUnits)
{
    Point(obTKam, 100, 100);
    struct Case
    {
        double x, y;
        bool snapped;
    } cases[] = {{102.9, 102.9, true}, {97.1, 97.1, true}, {103, 100, false}, {100, 97, false}, {100, 103.1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(At(c.x, c.y) == PT::ptVertex, c.snapped);
    }
    // Zoomed out ten times the same setting reaches ten times as many pixels.
    V.dScale = 1;
    ComputePrivyazka(S, P, V, 102, 102, false);
    EXPECT_EQ(S.tip, PT::ptVertex);
    ComputePrivyazka(S, P, V, 104, 100, false);
    EXPECT_EQ(S.tip, PT::ptNil);
}

TEST_F(PrivyazkaTest, KindsTakeTurnsInTheirOrder)
{
    // Two lines crossing at (100, 100) far from their ends and middles, a chamber 2.5 away.
    Line(obTruba, {{80, 100}, {130, 100}});
    Line(obTruba, {{100, 80}, {100, 130}});
    Point(obTKam, 102.5, 100);
    struct Case
    {
        const char *name;
        bool TPrivyazkaParams::*off[3];
        PT tip;
        double x, y;
    } cases[] = {
        {"a vertex beats a nearer crossing", {}, PT::ptVertex, 102.5, 100},
        {"vertices off: the crossing", {&TPrivyazkaParams::byVertex}, PT::ptCross, 100, 100},
        {"crossings off too: the nearest point", {&TPrivyazkaParams::byVertex, &TPrivyazkaParams::byCross}, PT::ptNear, 100.3,
         100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPrivyazkaParams keep = P;
        for (auto f : c.off)
            if (f)
                P.*f = false;
        S = {};
        EXPECT_EQ(At(100.3, 100.2), c.tip);
        ExpectPos(c.x, c.y);
        P = keep;
    }
    // Every kind off: never a snap.
    P.byVertex = P.bySegCenter = P.byCenter = P.byCross = P.byNormal = P.byNear = P.byContinue = false;
    EXPECT_EQ(At(100.3, 100.2), PT::ptNil);
    EXPECT_EQ(At(102.5, 100), PT::ptNil);
}

TEST_F(PrivyazkaTest, ScanOrderDecidesBetweenTwoVerticesInReach)
{
    // Vertices of one line in their order: the first wins though the second is nearer.
    Line(obTruba, {{101, 100}, {99, 100}, {99, 140}});
    EXPECT_EQ(At(99.4, 100), PT::ptVertex);
    ExpectPos(101, 100);
    // A type painted above comes first.
    Point(obTKam, 101.8, 100);
    EXPECT_EQ(At(99.4, 100), PT::ptVertex);
    ExpectPos(101.8, 100);
}

TEST_F(PrivyazkaTest, TheElementInEditOffersOnlyItsCentre)
{
    TPlainPolygon *own = Polygon(obBuild, {{90, 90}, {110, 90}, {110, 110}, {90, 110}});
    EXPECT_EQ(At(90.5, 90.5), PT::ptVertex);
    S = {}; // no edges remembered
    Man().SetCurrObj(own);
    ASSERT_EQ(Man().CurrObj(), own);
    EXPECT_EQ(At(90.5, 90.5), PT::ptNil) << "its vertices and segments are not offered";
    EXPECT_EQ(At(100.5, 90.2), PT::ptNil) << "nor its middles and nearest points";
    EXPECT_EQ(At(101, 99), PT::ptCenter);
    ExpectPos(100, 100);
}

TEST_F(PrivyazkaTest, FreeTextAndHiddenTypesAreNeverTargets)
{
    Point(obTxt, 100, 100);
    // Consumers are not shown with all networks.
    Polygon(obPotr, {{100, 100}, {100, 120}, {120, 120}, {120, 100}});
    EXPECT_EQ(At(100.5, 100.5), PT::ptNil);
    // Boiler houses are not in a water network.
    Polygon(obKotel, {{200, 200}, {200, 220}, {220, 220}, {220, 200}});
    EXPECT_EQ(At(200.5, 200.5), PT::ptVertex);
    S = {};
    Man().ActiveNetwork.Id = 5;
    Man().ActiveNetwork.Base = 2;
    EXPECT_EQ(At(200.5, 200.5), PT::ptNil);
}

TEST_F(PrivyazkaTest, ContinuationFollowsTheEdgesOfTheLastVertexPassed)
{
    // A corner at (100, 100): west to (50, 100), south to (100, 150).
    Line(obTruba, {{50, 100}, {100, 100}, {100, 150}});
    EXPECT_EQ(At(100.5, 100.5), PT::ptVertex);
    ASSERT_EQ(S.ContSegments.size(), 2u);
    const TPrivyazka passed = S;
    // East along the western edge's line: snapped onto it; the southern edge is forgotten.
    EXPECT_EQ(At(120, 101), PT::ptContinue);
    ExpectPos(120, 100);
    ASSERT_EQ(S.ContSegments.size(), 1u);
    EXPECT_EQ(S.ContSegments[0].P2.X, 50);
    // Off the line: forgotten for good.
    EXPECT_EQ(At(130, 110), PT::ptNil);
    EXPECT_TRUE(S.ContSegments.empty());
    EXPECT_EQ(At(120, 101), PT::ptNil);
    // Shift alone: the first remembered line however far, vertices suspended.
    S = passed;
    EXPECT_EQ(At(120, 130, true), PT::ptContinue);
    ExpectPos(120, 100);
    EXPECT_EQ(At(100.5, 100.5, true), PT::ptContinue);
    EXPECT_EQ(S.ContSegments.size(), 2u);
    // Along the southern (vertical) edge.
    S = passed;
    EXPECT_EQ(At(101, 125), PT::ptContinue);
    ExpectPos(100, 125);
    // Continuation off: nothing is remembered.
    S = {};
    P.byContinue = false;
    EXPECT_EQ(At(100.5, 100.5), PT::ptVertex);
    EXPECT_TRUE(S.ContSegments.empty());
}

TEST_F(PrivyazkaTest, APolygonsFirstVertexRemembersItsClosingEdge)
{
    // Closed by repeating the first vertex: the edge back goes to the one before the repeat.
    Polygon(obBuild, {{100, 100}, {140, 100}, {140, 140}, {100, 100}});
    EXPECT_EQ(At(100.4, 99.7), PT::ptVertex);
    ASSERT_EQ(S.ContSegments.size(), 2u);
    // The last vertex in reach in scan order is the repeat: its edges are back to (140, 140) and
    // forward to the first vertex.
    EXPECT_EQ(S.ContSegments[0].P2.X, 140);
    EXPECT_EQ(S.ContSegments[0].P2.Y, 140);
    EXPECT_EQ(S.ContSegments[1].P2.X, 100);
}

TEST_F(PrivyazkaTest, PerpendicularFootFromTheVertexBeingPlaced)
{
    // A vertical segment x = 100 from -50 to 70; the line being extended: (0, 0), (50, 30), (60, -20).
    Line(obTruba, {{100, -50}, {100, 70}});
    TPlainLine *own = Line(obRoad, {{0, 0}, {50, 30}, {60, -20}});
    Man().SetCurrObj(own);
    SchemState.SetOper(opAddPointE);
    struct Case
    {
        int curr;
        double cy;     // the cursor at (101, cy)
        PT tip;
        double fy;     // the snapped point (100, fy)
    } cases[] = {
        {-1, -19, PT::ptNormal, -20}, // from the last vertex
        {-1, 31, PT::ptNear, 31},     // the foot from the last vertex is out of reach
        {0, 31, PT::ptNormal, 30},    // from vertex 1
        {1, 1, PT::ptNormal, 0},      // from the vertex before
        {2, 31, PT::ptNormal, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.curr << " " << c.cy);
        Man().SetCurrVertex(c.curr);
        EXPECT_EQ(At(101, c.cy), c.tip);
        ExpectPos(100, c.fy);
    }
    // Not extending: no perpendicular.
    SchemState.SetOper(opNil);
    Man().SetCurrVertex(-1);
    EXPECT_EQ(At(101, -19), PT::ptNear);
}

TEST_F(PrivyazkaTest, ParallelAndDegenerateSegmentsGiveNoCrossing)
{
    P.byVertex = P.bySegCenter = false;
    Line(obTruba, {{80, 100}, {120, 100}});
    Line(obTruba, {{80, 101}, {120, 101}});
    EXPECT_EQ(At(100, 100.5), PT::ptNear);
    ExpectPos(100, 100);
    // A segment whose ends coincide: skipped, the next one still serves.
    Line(obRoad, {{200, 200}, {200, 200}, {230, 200}});
    EXPECT_EQ(At(201, 201), PT::ptNear);
    ExpectPos(201, 200);
    EXPECT_TRUE(std::isfinite(S.Pos.X) && std::isfinite(S.Pos.Y));
}

TEST_F(PrivyazkaTest, OnlyTheOldAndNewMarkersAreRepaintedAndSwitchingOffClears)
{
    TTestSchemForm &w = AddWindow();
    w.View.dScale = 10;
    ParamSet.Privyazka = P;
    ParamSet.Privyazka.byContinue = false;
    Point(obTKam, 100, 100);
    Point(obTKam, 120, 100);
    EXPECT_TRUE(SetByPrivyazka(&w, 1005, 1005, false));
    ASSERT_EQ(w.Invalidated.size(), 1u);
    EXPECT_EQ(w.Invalidated[0], (TRect{993, 993, 1007, 1007}));
    EXPECT_TRUE(SetByPrivyazka(&w, 1201, 1001, false));
    ASSERT_EQ(w.Invalidated.size(), 2u);
    EXPECT_EQ(w.Invalidated[1], (TRect{993, 993, 1207, 1007}));
    // Nothing near: the old marker's place only; nothing at all once both are gone.
    EXPECT_FALSE(SetByPrivyazka(&w, 1500, 1500, false));
    EXPECT_EQ(w.Invalidated[2], (TRect{1193, 993, 1207, 1007}));
    EXPECT_FALSE(SetByPrivyazka(&w, 1500, 1500, false));
    EXPECT_EQ(w.Invalidated.size(), 3u);
    // Switched off: the snap goes.
    const TSettingsLinks keep = SettingsLinks;
    const TSchemHooks hooks = SchemHooks;
    const TMainHooks main = MainHooks;
    InstallPrivyazka();
    SetByPrivyazka(&w, 1005, 1005, false);
    EXPECT_EQ(SchemState.Privyazka.tip, PT::ptVertex);
    ParamSet.Privyazka.SetActive(false);
    EXPECT_EQ(SchemState.Privyazka.tip, PT::ptNil);
    SettingsLinks = keep;
    SchemHooks = hooks;
    MainHooks = main;
}

TEST_F(PrivyazkaTest, MarkersAreDrawnInTheSnapColour)
{
    QImage img(60, 60, QImage::Format_RGB32);
    struct Case
    {
        PT tip;
        QPoint on, off; // relative to the marker's centre
    } cases[] = {
        {PT::ptVertex, {5, 0}, {0, 0}},  {PT::ptMiddle, {0, 5}, {0, 0}}, {PT::ptCenter, {5, 0}, {0, 0}},
        {PT::ptCross, {0, 0}, {5, 0}},   {PT::ptNormal, {-5, 0}, {3, -3}}, {PT::ptNear, {0, -5}, {-5, 0}},
        {PT::ptContinue, {0, 0}, {5, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.tip));
        img.fill(Qt::white);
        QPainter p(&img);
        TSchemViewParams v;
        v.dScale = 1;
        v.Cnv = &p;
        TPrivyazka s;
        s.tip = c.tip;
        s.Pos = {30, 30};
        PaintPrivyazka(s, v);
        p.end();
        EXPECT_EQ(img.pixel(30 + c.on.x(), 30 + c.on.y()) & 0xFFFFFF, 0x00FF00u);
        EXPECT_EQ(img.pixel(30 + c.off.x(), 30 + c.off.y()) & 0xFFFFFF, 0xFFFFFFu);
    }
    // No snap: nothing drawn.
    img.fill(Qt::white);
    QPainter p(&img);
    TSchemViewParams v;
    v.Cnv = &p;
    PaintPrivyazka(TPrivyazka{}, v);
    p.end();
    EXPECT_EQ(img.pixel(30, 30) & 0xFFFFFF, 0xFFFFFFu);
}

// Over a random network of lines, buildings and chambers the cursor takes, point after point,
// the kinds and places it took when this was written: a digest of every answer (kind, the bits
// of the place, the edges remembered), with each kind met.
TEST_F(PrivyazkaTest, ARandomNetworkGivesTheSameAnswersPointForPoint)
{
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    auto coord = [&] { return double(next(4000)) / 10; };
    for (int i = 0; i < 80; ++i) {
        TRealPointsArr pts{{coord(), coord()}};
        const int n = 2 + int(next(5));
        for (int k = 1; k < n; ++k)
            pts.push_back({pts.back().X + double(int(next(1200)) - 600) / 10, pts.back().Y + double(int(next(1200)) - 600) / 10});
        Line(obTruba, pts);
    }
    std::vector<TRealPoint> centres;
    for (int i = 0; i < 25; ++i) {
        const double x = coord(), y = coord(), w = 10 + double(next(300)) / 10, h = 10 + double(next(300)) / 10;
        Polygon(obBuild, {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
        centres.push_back({x + w / 2, y + h / 2});
    }
    for (int i = 0; i < 60; ++i)
        Point(obTKam, coord(), coord());
    Polygon(obPotr, {{100, 100}, {100, 120}, {120, 120}, {120, 100}}); // not shown: never a target
    // digest: the kinds, points and continuation counts; edges: the continuation edges
    struct Case
    {
        double delta;
        std::uint64_t digest, edges;
    } cases[] = {{3, 4198063994697232138ull, 8525962972904551247ull},
                 {12, 956802830708321870ull, 4161640672876767332ull},
                 {30, 6686486613275197201ull, 4981416872897382373ull}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.delta);
        P.Delta = c.delta;
        S = {};
        std::uint64_t digest = 1469598103934665603ull, edges = digest;
        auto into = [](std::uint64_t &d, std::uint64_t v) {
            for (int b = 0; b < 8; ++b) {
                d ^= (v >> (8 * b)) & 0xFF;
                d *= 1099511628211ull;
            }
        };
        auto mix = [&](std::uint64_t v) { into(digest, v); };
        std::map<PT, int> kinds;
        for (int i = 0; i < 3000; ++i) {
            // now and then the cursor near a building's centre
            const TRealPoint near = centres[next(std::uint32_t(centres.size()))];
            const bool atCentre = i % 10 == 3;
            const int x = atCentre ? int(std::lround(near.X * 10)) + int(next(20)) - 10 : int(next(4000));
            const int y = atCentre ? int(std::lround(near.Y * 10)) + int(next(20)) - 10 : int(next(4000));
            ComputePrivyazka(S, P, V, x, y, i % 50 == 49);
            ++kinds[S.tip];
            mix(std::uint64_t(S.tip));
            mix(std::bit_cast<std::uint64_t>(S.Pos.X));
            mix(std::bit_cast<std::uint64_t>(S.Pos.Y));
            mix(S.ContSegments.size());
            for (const TRealLine &l : S.ContSegments)
                for (const double v : {l.P1.X, l.P1.Y, l.P2.X, l.P2.Y})
                    into(edges, std::bit_cast<std::uint64_t>(v));
        }
        // (the widest square nearly always finds a vertex)
        for (PT k : {PT::ptVertex, PT::ptMiddle, PT::ptCenter, PT::ptCross, PT::ptNear, PT::ptContinue})
            if (c.delta < 30 || k == PT::ptVertex)
                EXPECT_GT(kinds[k], 0) << int(k);
        EXPECT_EQ(digest, c.digest);
        EXPECT_EQ(edges, c.edges);
    }
}
