// Connecting lines edited at right angles (drags, elbows, normalisation, binding the ends,
// whole-line moves) and the bridges drawn where a line crosses the lines before it (crossings
// cross-checked by python3-shapely, hump pixels probed at two zooms and four directions).
#include "ExternalTool.h"
#include "GostTestHost.h"
#include <QImage>
#include <QRandomGenerator>
#include <cmath>
#include <gtest/gtest.h>

namespace {


// Guards against NaN and infinity from a division by a zero segment length. An empty list passes,
// since std::all_of is true on an empty range; the "no vertex" case relies on that.
bool Finite(const TRealPointsArr &pts)
{
    return std::all_of(pts.begin(), pts.end(), [](const TRealPoint &p) { return std::isfinite(p.X) && std::isfinite(p.Y); });
}

// Every segment horizontal or vertical (coordinates aligned within one unit).
bool Rectilinear(const TRealPointsArr &pts)
{
    // A segment fails only when both differences reach 1. From (0, 0) to (0.5, 20) the X
    // difference is 0.5, so it counts as vertical. Lists of no or one vertex pass, because the
    // loop starts at the second vertex.
    for (size_t i = 1; i < pts.size(); ++i)
        if (std::abs(pts[i].X - pts[i - 1].X) >= 1 && std::abs(pts[i].Y - pts[i - 1].Y) >= 1)
            return false;
    return true;
}

// An element of the test symbol at P with that id.
TGostElement *SymbolAt(TRecordingSchemeHost &host, TSymbol *sym, const TRealPoint &P, int Id)
{
    // The element gets a plain pointer, so the caller's smart pointer keeps the ownership and must
    // live as long as the element uses the symbol.
    auto *e = host.New<TGostElement>(kobRegul);
    e->SetSymbol(sym);
    e->SetPosition(P);
    e->SetId(Id);
    return e;
}

} // namespace

// Runs one editing call per row and compares the whole vertex list and the index afterwards.
// Elbows put in before the tracked vertex raise the index, vertices dropped before it lower it:
// dragging (10, 0) up by 5 inserts (0, -5) ahead of it, so index 1 becomes 2.
TEST(GostLineOrtho, WorkedExamples)
{
    TRecordingSchemeHost host;
    enum Step { Drag, Normalise, Orthogonal };
    struct
    {
        const char *Name;
        TRealPointsArr Before;
        Step What;
        // Vertex index given to the call. MakeOrthogonal takes none, so the Orthogonal rows have
        // the same value here and in IndAfter.
        int Ind;
        // Shift for Drag rows; the other steps ignore it.
        TRealPoint D;
        TRealPointsArr After;
        int IndAfter;
    } const cases[] = {
        {"right: the vertical segment follows, an elbow keeps the end", {{0, 0}, {10, 0}, {10, 10}}, Drag, 1, {5, 0},
         {{0, 0}, {15, 0}, {15, 10}, {10, 10}}, 1},
        {"right: the inner neighbour follows", {{0, 0}, {10, 0}, {10, 10}, {20, 10}}, Drag, 1, {5, 0},
         {{0, 0}, {15, 0}, {15, 10}, {20, 10}}, 1},
        {"up: an elbow at the start, the index moves on", {{0, 0}, {10, 0}, {10, 10}}, Drag, 1, {0, -5},
         {{0, 0}, {0, -5}, {10, -5}, {10, 10}}, 2},
        {"the end of a straight line moved across it", {{0, 0}, {10, 0}}, Drag, 0, {0, 5}, {{0, 5}, {10, 5}, {10, 0}}, 0},
        {"diagonal drag: one axis after the other", {{0, 0}, {10, 0}, {10, 10}, {20, 10}}, Drag, 2, {3, 4},
         {{0, 0}, {13, 0}, {13, 14}, {20, 14}, {20, 10}}, 2},
        {"three nearly collinear vertices collapse", {{0, 0}, {5, 0.5}, {10, 0}}, Normalise, 1, {}, {{0, 0}, {10, 0}}, 1},
        {"a diagonal segment gets a corner", {{0, 0}, {10, 0}, {20, 10}}, Normalise, 0, {}, {{0, 0}, {10, 0}, {10, 10}, {20, 10}}, 0},
        {"a short first segment keeps the start", {{0, 0}, {0.5, 0.5}, {0.5, 20}, {30, 20}}, Normalise, 2, {},
         {{0, 0}, {0.5, 20}, {30, 20}}, 1},
        {"a diagonal becomes a Z", {{0, 0}, {10, 10}}, Orthogonal, 0, {}, {{0, 0}, {5, 0}, {5, 10}, {10, 10}}, 0},
        {"an aligned step stays", {{0, 0}, {10, 0}, {10, 7}}, Orthogonal, 0, {}, {{0, 0}, {10, 0}, {10, 7}}, 0},
        // Degenerate input changes nothing and makes no NaN.
        {"one vertex", {{3, 4}}, Drag, 0, {5, 5}, {{3, 4}}, 0},
        {"no vertex", {}, Orthogonal, 0, {}, {}, 0},
        {"zero-length line", {{2, 2}, {2, 2}}, Normalise, 0, {}, {{2, 2}, {2, 2}}, 0},
        {"zero move", {{0, 0}, {10, 0}, {10, 10}}, Drag, 1, {0, 0}, {{0, 0}, {10, 0}, {10, 10}}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A line is made for each row, so one row's edits can't reach the next.
        TGostSchemeLine *l = LineOf(host, c.Before);
        // A modifiable copy: OffsetVertex and NormalizeVertices update the index in place, while
        // the table is const.
        int ind = c.Ind;
        switch (c.What) {
        case Drag:
            l->OffsetVertex(ind, c.D.X, c.D.Y);
            break;
        case Normalise:
            l->NormalizeVertices(ind);
            break;
        case Orthogonal:
            l->MakeOrthogonal();
            break;
        }
        EXPECT_EQ(l->Points(), c.After);
        EXPECT_EQ(ind, c.IndAfter);
        EXPECT_TRUE(Finite(l->Points()));
    }
}

// Checks rules instead of exact routes: after any drag of an inner vertex the segments stay at
// right angles, the two ends stay where they were, and the index stays valid.
TEST(GostLineOrtho, RandomDragsStayRectilinearWithTheEndsOnTheirPivots)
{
    TRecordingSchemeHost host;
    // The fixed seed repeats the same sequence on each run, so the round and drag numbers in a
    // failure message lead back to the same case.
    QRandomGenerator rng(103);
    for (int round = 0; round < 200; ++round) {
        TRealPointsArr pts;
        // Gives 2 to 5 vertices, as bounded(4) yields 0 to 3.
        const int n = 2 + int(rng.bounded(4));
        for (int i = 0; i < n; ++i)
            pts.push_back({double(rng.bounded(200)), double(rng.bounded(200))});
        TGostSchemeLine *l = LineOf(host, pts);
        // Random vertices are mostly joined by diagonals, so the line is squared first. The
        // reference ends are read after this step.
        l->MakeOrthogonal();
        ASSERT_TRUE(Rectilinear(l->Points())) << round;
        const TRealPoint first = l->Points().front(), last = l->Points().back();
        for (int drag = 0; drag < 20; ++drag) {
            // With two vertices there is no inner one to grab, and the range passed to bounded()
            // below would be zero. A drag can merge vertices, so the count is checked before each
            // one.
            if (l->VertexCount() < 3)
                break;
            // Picks an inner vertex only: with 5 vertices the result is 1 to 3. Dragging an end
            // would move it and defeat the checks on first and last.
            int ind = 1 + int(rng.bounded(l->VertexCount() - 2));
            // Copied before the drag, because OffsetVertex may rewrite the list and renumber its
            // vertices.
            const TRealPoint grabbed = l->Points()[size_t(ind)];
            // Whole steps from -20 to 20; zero is included, so drags along one axis or none also
            // occur.
            const double dx = double(rng.bounded(41)) - 20, dy = double(rng.bounded(41)) - 20;
            const TRealPointsArr before = l->Points();
            l->OffsetVertex(ind, dx, dy);
            const TRealPointsArr &after = l->Points();
            ASSERT_TRUE(Rectilinear(after)) << round << '/' << drag;
            ASSERT_EQ(after.front(), first) << round << '/' << drag;
            ASSERT_EQ(after.back(), last) << round << '/' << drag;
            // These two bounds use ASSERT because the index is used to read the list below.
            ASSERT_GE(ind, 0);
            ASSERT_LT(ind, l->VertexCount());
            // Where the grabbed vertex is still a corner (not merged into an end), the index names it.
            const TRealPoint target{grabbed.X + dx, grabbed.Y + dy};
            // A count of 1 skips targets that were merged away and those that occur twice, where
            // the index could rightly name either vertex. Targets equal to an end are skipped too.
            if (std::count(after.begin(), after.end(), target) == 1 && target != first && target != last)
                EXPECT_EQ(after[size_t(ind)], target) << round << '/' << drag << ' ' << [&] {
                    // Builds the before and after lists for the message. The lambda stands on the
                    // failure branch of the gtest macro, so passing drags don't pay for it.
                    QString t = QStringLiteral("grabbed %1 by %2,%3:").arg(before.size()).arg(dx).arg(dy);
                    for (const TRealPoint &p : before)
                        t += QStringLiteral(" (%1,%2)").arg(p.X).arg(p.Y);
                    t += QStringLiteral(" ->");
                    for (const TRealPoint &p : after)
                        t += QStringLiteral(" (%1,%2)").arg(p.X).arg(p.Y);
                    return t.toStdString();
                }();
        }
    }
}

// Follows a new line through its life: started on one pivot, pulled by the mouse, finished on
// another pivot, then adapted when the second element moves.
TEST(GostLineOrtho, NewLineBetweenTwoPivotsIsRoutedAtRightAngles)
{
    TRecordingSchemeHost host;
    auto sym = TestSymbol();
    TGostElement *a = SymbolAt(host, sym.get(), {50, 50}, 11);
    TGostElement *b = SymbolAt(host, sym.get(), {150, 120}, 12);
    auto *l = host.New<TGostSchemeLine>(kobLine);
    l->StartNew(a->GetPivot(1), a->Id(), 1, a->PivotCod(1));
    // Pivot 1 lies 10 right of the element's position, hence (60, 50). Both vertices start there;
    // the second is the one that follows the mouse.
    EXPECT_EQ(l->Points(), (TRealPointsArr{{60, 50}, {60, 50}}));
    // The line is made the host's current object under the new-line operation before it receives
    // the mouse message.
    host.Op = ooNewLine;
    host.Curr = l;
    TMessage m = TMessage::Make(WM_MOUSEMOVE, MK_LBUTTON, 100, 90);
    EXPECT_TRUE(l->MessageHandler(m));
    // While being pulled the line may be diagonal, here from (60, 50) to (100, 90); the
    // right-angled route is expected only after FinishNew.
    EXPECT_EQ(l->Points()[1], (TRealPoint{100, 90}));
    l->FinishNew(b->GetPivot(0), b->Id(), 0, b->PivotCod(0));
    host.Curr = nullptr;
    // The ends lie at X 60 and 140, so the vertical part stands halfway at 100. The last mouse
    // position leaves no vertex behind.
    EXPECT_EQ(l->Points(), (TRealPointsArr{{60, 50}, {100, 50}, {100, 120}, {140, 120}}));
    EXPECT_EQ(l->Nusel, (TBindNode{11, 1, QStringLiteral("out")}));
    EXPECT_EQ(l->Kusel, (TBindNode{12, 0, QStringLiteral("in")}));
    // The element moved: the bound end follows and the route adapts.
    b->MakeDepends();
    // MakeDepends is called once the line is bound and before the element moves. After the move
    // pivot 0 is at (140, 140), and the line must end there.
    b->SetPosition({150, 140});
    EXPECT_EQ(l->Points().back(), b->GetPivot(0));
    EXPECT_TRUE(Rectilinear(l->Points()));
}

TEST(GostLineOrtho, DroppedEndsBindToElementsAndBusBarsAndFreeElsewhere)
{
    TRecordingSchemeHost host;
    auto sym = TestSymbol();
    TGostElement *e = SymbolAt(host, sym.get(), {200, 100}, 21);
    auto *l = LineOf(host, {{0, 0}, {100, 0}, {100, 97}, {185, 97}});
    // No element here has id 5. This gives the start a binding that the last step of the test must
    // clear.
    l->Nusel.SetBind(5, 0, QStringLiteral("x"));
    host.Op = ooMove;
    host.Hit = l;
    // Grab the last vertex and drop it beside the element's left pivot (190, 100).
    TMessage down = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, 185, 97);
    // The press returns false although it has an effect: the host now holds vertex 3, the last
    // one, as grabbed.
    EXPECT_FALSE(l->MessageHandler(down));
    EXPECT_EQ(host.Grabbed, 3);
    // The test records the press point as the previous mouse position itself. The next message is
    // then a move of 8 right and 1 down.
    host.Old = {185, 97};
    TMessage move = TMessage::Make(WM_MOUSEMOVE, MK_LBUTTON, 193, 98);
    EXPECT_TRUE(l->MessageHandler(move));
    // Hit was the line itself until this move.
    EXPECT_EQ(host.Hit, e) << "the element under the dragged end is highlighted";
    TMessage up = TMessage::Make(WM_LBUTTONUP, 0, 193, 98);
    EXPECT_TRUE(l->MessageHandler(up));
    // The drop at (193, 98) is 3 right of and 2 above the pivot at (190, 100), so the end must be
    // pulled onto the pivot, not left at the mouse.
    EXPECT_EQ(l->Points().back(), e->GetPivot(0));
    EXPECT_EQ(l->Kusel, (TBindNode{21, 0, QStringLiteral("in")}));
    EXPECT_TRUE(Rectilinear(l->Points()));
    // Dropped on empty space: the end is freed (stored as id 0, pivot -1).
    int ind = 0;
    // Lifts the start from (0, 0) to (0, -40), far from the only element. BindEnd(0) is then
    // called directly, without mouse messages.
    l->OffsetVertex(ind, 0, -40);
    l->BindEnd(0);
    EXPECT_EQ(l->Nusel, TBindNode{});
    EXPECT_EQ(l->Nusel.Pivot, -1);
}

// A group move keeps an end's binding only if the bound element is selected as well; otherwise the
// line would leave that element while still being recorded as attached to it.
TEST(GostLineOrtho, AWholeLineMovedWithoutItsElementsLosesThoseBindings)
{
    TRecordingSchemeHost host;
    auto sym = TestSymbol();
    TGostElement *a = SymbolAt(host, sym.get(), {}, 31);
    TGostElement *b = SymbolAt(host, sym.get(), {}, 32);
    auto *l = LineOf(host, {{0, 0}, {100, 0}});
    l->SetId(33);
    struct
    {
        const char *Name;
        std::vector<TGostSchemeObject *> Selected;
        bool KeepsStart, KeepsEnd;
    } const cases[] = {
        {"alone", {}, false, false},
        {"with its start element", {a}, true, false},
        {"with both elements", {a, b}, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Both bindings are set again for each row, because the row before may have cleared them.
        l->Nusel.SetBind(31, 0, QStringLiteral("in"));
        l->Kusel.SetBind(32, 1, QStringLiteral("out"));
        host.Selection.Clear();
        host.Selection.AddRef(l);
        for (TGostSchemeObject *o : c.Selected)
            host.Selection.AddRef(o);
        l->OffsetInGroup(5, 5);
        // A freed end has id 0.
        EXPECT_EQ(l->Nusel.Id, c.KeepsStart ? 31 : 0);
        EXPECT_EQ(l->Kusel.Id, c.KeepsEnd ? 32 : 0);
    }
    host.Selection.Clear();
    // One line serves all three rows, so the shifts add up: 3 times 5 gives 15 on both axes.
    EXPECT_EQ(l->Points(), (TRealPointsArr{{15, 15}, {115, 15}}));
}

// Expected pairs hold the index of the own segment and the rounded distance from that segment's
// start. Crossings within 10 of either end of the other line are dropped: one at (50, 50) is 9
// from an end at (50, 59) and goes, but 11 from (50, 61) and stays. The own line's ends have no
// such margin, as the zero-length row shows with a crossing at distance 0.
TEST(GostLineCrossings, CasesAsATable)
{
    TRecordingSchemeHost host;
    struct
    {
        const char *Name;
        TRealPointsArr Own, Other;
        std::vector<std::pair<int, int>> EdgeAndDistance;
    } const cases[] = {
        {"plain crossing", {{0, 50}, {100, 50}}, {{50, 0}, {50, 100}}, {{0, 50}}},
        {"the other line ends within 10 of it", {{0, 50}, {100, 50}}, {{50, 0}, {50, 59}}, {}},
        {"the other line starts within 10 of it", {{0, 50}, {100, 50}}, {{50, 45}, {50, 100}}, {}},
        {"11 from the other's end still bridges", {{0, 50}, {100, 50}}, {{50, 0}, {50, 61}}, {{0, 50}}},
        {"collinear overlap", {{0, 0}, {100, 0}}, {{50, 0}, {150, 0}}, {}},
        {"parallel", {{0, 0}, {100, 0}}, {{0, 5}, {100, 5}}, {}},
        {"three crossings of one segment in order", {{0, 0}, {200, 0}},
         {{150, -50}, {150, 50}, {100, 50}, {100, -50}, {30, -50}, {30, 50}}, {{0, 30}, {0, 100}, {0, 150}}},
        {"crossings on two segments", {{0, 0}, {100, 0}, {100, 100}}, {{50, -50}, {50, 50}, {150, 50}}, {{0, 50}, {1, 50}}},
        {"touching at the own vertex", {{0, 0}, {100, 0}, {100, 100}}, {{100, -50}, {100, -20}, {130, -20}}, {}},
        {"one-vertex line", {{0, 0}}, {{50, -50}, {50, 50}}, {}},
        {"zero-length segment", {{50, 0}, {50, 0}, {100, 0}}, {{50, -50}, {50, 50}}, {{1, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TLineIntersects x;
        x.Get(c.Own, c.Other);
        // Get meets crossings in the order of the other line's segments, for instance at 150, 100
        // and 30. Sorting puts them in order along the own line: 30, 100, 150.
        x.Sort();
        std::vector<std::pair<int, int>> got;
        for (const TIntersectPoint &p : x.points) {
            got.emplace_back(p.edge, p.l);
            EXPECT_TRUE(std::isfinite(p.point.X) && std::isfinite(p.point.Y));
        }
        EXPECT_EQ(got, c.EdgeAndDistance);
    }
}

TEST(GostLineCrossings, TheFirstLineOfTheArrayIsNeverCrossed)
{
    TRecordingSchemeHost host;
    auto *first = LineOf(host, {{0, 50}, {100, 50}});
    auto *second = LineOf(host, {{50, 0}, {50, 100}});
    auto *third = LineOf(host, {{0, 30}, {100, 30}});
    // Each line is compared with those before it in the array, so a crossing is bridged once, on
    // the later line. The second gets (50, 50) from the first but nothing from the third, which
    // gets (50, 30) instead.
    CalcLineIntersects(*host.ElemsArr(kobLine));
    EXPECT_EQ(first->Intersects().Count(), 0);
    ASSERT_EQ(second->Intersects().Count(), 1);
    EXPECT_EQ(second->Intersects().points[0].point, (TRealPoint{50, 50}));
    ASSERT_EQ(third->Intersects().Count(), 1) << "over the second only: the first is parallel";
    EXPECT_EQ(third->Intersects().points[0].point, (TRealPoint{50, 30}));
}

// Compares each of the 66 pairs of 12 random polylines with an independent calculation. The script
// applies the same margin of 10 around the other line's ends and the same order by segment and
// distance.
TEST(GostLineCrossings, PointsAgreeWithShapely)
{
    QRandomGenerator rng(112);
    std::vector<TRealPointsArr> lines;
    QString input;
    for (int i = 0; i < 12; ++i) {
        TRealPointsArr l;
        for (int k = 0; k < 5; ++k)
            l.push_back({rng.bounded(300.0), rng.bounded(300.0)});
        lines.push_back(l);
        // 17 significant digits carry a double through text unchanged, so both sides work on the
        // same coordinates.
        for (const TRealPoint &p : l)
            input += QStringLiteral("%1 %2 ").arg(p.X, 0, 'g', 17).arg(p.Y, 0, 'g', 17);
        input += QLatin1Char('\n');
    }
    const auto out = RunExternalTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys
from shapely.geometry import LineString, Point
L = []
for s in sys.stdin:
    v = list(map(float, s.split()))
    L.append([(v[i], v[i + 1]) for i in range(0, len(v), 2)])
for a in range(len(L)):
    for b in range(a):
        pts = []
        for i in range(len(L[a]) - 1):
            for k in range(len(L[b]) - 1):
                x = LineString(L[a][i:i + 2]).intersection(LineString(L[b][k:k + 2]))
                if x.geom_type == 'Point':
                    p = Point(x.x, x.y)
                    if p.distance(Point(L[b][0])) > 10 and p.distance(Point(L[b][-1])) > 10:
                        pts.append((i, round(p.distance(Point(L[a][i]))), x.x, x.y))
        pts.sort(key=lambda t: (t[0], t[1]))
        print(a, b, len(pts), ' '.join('%d %d %r %r' % t for t in pts))
)")},
                                     input);
    // If python3 runs but can't import shapely, it prints nothing to standard output, so empty
    // output also means skip.
    if (!out || out->trimmed().isEmpty())
        GTEST_SKIP() << "python3-shapely is absent";
    int total = 0;
    for (const QString &row : out->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A row holds a, b and the count, then four numbers per crossing: segment, distance, X, Y.
        // Crossing i thus has its segment at 3 + 4i and its point at 5 + 4i and 6 + 4i.
        const std::vector<double> v = NumbersOf(row);
        const int a = int(v[0]), b = int(v[1]), n = int(v[2]);
        TLineIntersects x;
        x.Get(lines[size_t(a)], lines[size_t(b)]);
        x.Sort();
        // Must stop the test on a mismatch, since the loop below indexes both lists up to n.
        ASSERT_EQ(x.Count(), n) << a << ' ' << b;
        for (int i = 0; i < n; ++i) {
            const TIntersectPoint &p = x.points[size_t(i)];
            EXPECT_EQ(p.edge, int(v[size_t(3 + 4 * i)]));
            EXPECT_NEAR(p.point.X, v[size_t(5 + 4 * i)], 1e-9);
            EXPECT_NEAR(p.point.Y, v[size_t(6 + 4 * i)], 1e-9);
        }
        total += n;
    }
    // Keeps the test from passing on data with hardly any crossings.
    EXPECT_GT(total, 20);
}

// Probes single pixels around one crossing. Y grows downwards, so Dy -10 means above. At zoom 1 a
// horizontal line has its top at (100, 90) and the opposite probe at (100, 110); at zoom 2 these
// are (200, 180) and (200, 220). Reversing the line's direction must not flip the hump.
TEST(GostLineCrossings, TheHumpStandsAboveOrLeftOfTheSegmentAtBothZooms)
{
    struct
    {
        const char *Name;
        TRealPointsArr Pts;
        TRealPoint Crossing;
        int Dx, Dy; // where the top of the hump lies from the crossing, per unit of zoom
    } const cases[] = {
        {"left to right", {{20, 100}, {180, 100}}, {100, 100}, 0, -10},
        {"right to left", {{180, 100}, {20, 100}}, {100, 100}, 0, -10},
        {"downwards", {{100, 20}, {100, 180}}, {100, 100}, -10, 0},
        {"upwards", {{100, 180}, {100, 20}}, {100, 100}, -10, 0},
    };
    for (const auto &c : cases)
        for (double zoom : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(zoom));
            TRecordingSchemeHost host;
            host.ShowIntersects = true;
            auto *l = LineOf(host, c.Pts);
            // The second line is perpendicular to the tested one and ends 100 units from the
            // crossing, well beyond the margin of 10 that would suppress the bridge.
            const TRealPointsArr cross = c.Dy ? TRealPointsArr{{100, 0}, {100, 200}} : TRealPointsArr{{0, 100}, {200, 100}};
            l->CheckIntersects(*LineOf(host, cross));
            ASSERT_EQ(l->Intersects().Count(), 1);
            auto paint = [&](bool inEdit) {
                // Leaves room for zoom 2, where the far end at 180 lands on pixel 360.
                QImage img(420, 420, QImage::Format_RGB32);
                img.fill(Qt::white);
                QPainter p(&img);
                host.View.Cnv = &p;
                host.View.dScale = zoom;
                l->SetInEdit(inEdit);
                l->Paint(host.View);
                l->SetInEdit(false);
                // The painter is local to the lambda, so the view must not keep its address.
                host.View.Cnv = nullptr;
                return img;
            };
            const int cx = RoundToInt(c.Crossing.X * zoom), cy = RoundToInt(c.Crossing.Y * zoom);
            const int tx = cx + RoundToInt(c.Dx * zoom), ty = cy + RoundToInt(c.Dy * zoom);
            const int ox = cx - RoundToInt(c.Dx * zoom), oy = cy - RoundToInt(c.Dy * zoom);
            const QImage img = paint(false);
            EXPECT_EQ(img.pixel(tx, ty), qRgb(0, 0, 0)) << "top of the hump";
            EXPECT_EQ(img.pixel(cx, cy), qRgb(255, 255, 255)) << "the line leaves the crossing point";
            EXPECT_EQ(img.pixel(ox, oy), qRgb(255, 255, 255)) << "nothing on the other side";
            // Both ends of the hump lie on the line.
            const int ax = cx + (c.Dy ? RoundToInt(10 * zoom) : 0), ay = cy + (c.Dx ? RoundToInt(10 * zoom) : 0);
            EXPECT_EQ(img.pixel(ax, ay), qRgb(0, 0, 0));
            // While edited, or with the switch off, the line runs straight through.
            const QImage edited = paint(true);
            // Only a colour other than white is required while editing; with the switch off, the
            // line must be black.
            EXPECT_NE(edited.pixel(cx, cy), qRgb(255, 255, 255));
            EXPECT_EQ(edited.pixel(tx, ty), qRgb(255, 255, 255));
            // The host is created anew for each zoom, so this doesn't carry over to the next pass.
            host.ShowIntersects = false;
            const QImage off = paint(false);
            EXPECT_EQ(off.pixel(cx, cy), qRgb(0, 0, 0));
            EXPECT_EQ(off.pixel(tx, ty), qRgb(255, 255, 255));
        }
}

TEST(GostLineCrossings, DegenerateScreenPointsChangeNothing)
{
    TSchemViewParams v;
    TLineIntersects x;
    // Two crossings at the same place, on segment 0 at distance 0.
    x.points = {{0, 0, {5, 5}}, {0, 0, {5, 5}}};
    TPointsArr one{{5, 5}};
    // One point forms no segment, so there is nowhere to insert a hump.
    x.CorrectPix(one, v);
    EXPECT_EQ(one, (TPointsArr{{5, 5}}));
    // A zero-length screen segment: angle 0, the humps of coincident crossings stay finite.
    TPointsArr zero{{5, 5}, {5, 5}};
    x.CorrectPix(zero, v);
    // Each of the two humps adds five points between the original two: 1 + 5 + 5 + 1 = 12. The
    // check must stop the test here, as an element is read next.
    ASSERT_EQ(zero.size(), 12u);
    // Index 3 is the middle of the first hump's points 1 to 5, its top, 10 above Y 5.
    EXPECT_EQ(zero[3], (TPoint{5, -5}));
    TLineIntersects empty;
    TPointsArr two{{0, 0}, {10, 0}};
    // Without crossings the screen points stay as they were.
    empty.CorrectPix(two, v);
    EXPECT_EQ(two.size(), 2u);
}
