// A prepared outline matches the outline it was prepared from only while its kind, origin, figures
// and cells stay the same; never where a coordinate is no number.
#include "PolyTestKit.h"
#include "model/PreparedOutline.h"
#include <functional>
#include <limits>

namespace {

using PreparedOutlineTest = PolyFixture;

// The ring repeats its first vertex at the end and the hole does not, so both ways of writing a
// figure go through the comparison. Index 2 is the corner {40, 30}, which the row "a vertex moved"
// shifts to {41, 30}.
const TRealPointsArr kOutlineRing{{0, 0}, {40, 0}, {40, 30}, {0, 30}, {0, 0}};
const TRealPointsArr kOutlineHole{{10, 10}, {20, 10}, {20, 20}, {10, 20}};

} // namespace

TEST_F(PreparedOutlineTest, MatchesOnlyTheSameFigures)
{
    // A NaN is unequal even to itself, so a plain comparison of coordinates already fails on it;
    // the two rows that hold one change nothing and still expect no match.
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr int kCells = 16;
    struct TCase
    {
        const char *Name;
        // The outline as prepared (a polygon unless Line), then changed.
        bool Line;
        TRealPoint Origin;
        std::vector<TRealPointsArr> Figures;
        std::function<void(TFreeLine &)> Change;
        // Passed to Matches, while the outline is prepared with kCells in each row; asking for 8
        // against 16 is a mismatch although the figures agree.
        int Cells;
        // For an outline that is a line before and after, origin and figures do not count: the row
        // "a line moved" changes both and still expects true. The kind does count, in both
        // directions.
        bool Match;
    };
    const auto none = [](TFreeLine &) {};
    const std::vector<TCase> cases{
        {"unchanged", false, {100, 200}, {kOutlineRing}, none, kCells, true},
        {"two figures unchanged", false, {100, 200}, {kOutlineRing, kOutlineHole}, none, kCells, true},
        {"the same figures set anew", false, {100, 200}, {kOutlineRing, kOutlineHole},
         [](TFreeLine &O) { O.Set({100, 200}, {kOutlineRing, kOutlineHole}); }, kCells, true},
        {"other cells asked for", false, {100, 200}, {kOutlineRing}, none, kCells / 2, false},
        {"origin moved", false, {100, 200}, {kOutlineRing}, [](TFreeLine &O) { O.Set({100, 200.5}, {kOutlineRing}); }, kCells, false},
        {"a vertex moved", false, {100, 200}, {kOutlineRing}, [](TFreeLine &O) { O.UpdateVertex(2, {41, 30}); }, kCells, false},
        {"a vertex of the second figure moved", false, {100, 200}, {kOutlineRing, kOutlineHole},
         [](TFreeLine &O) { O.Set({100, 200}, {kOutlineRing, {{10, 10}, {20, 10}, {20, 21}, {10, 20}}}); }, kCells, false},
        {"a vertex added", false, {100, 200}, {kOutlineRing},
         [](TFreeLine &O) { O.Set({100, 200}, {{{0, 0}, {40, 0}, {40, 30}, {20, 35}, {0, 30}, {0, 0}}}); }, kCells, false},
        {"a figure added", false, {100, 200}, {kOutlineRing}, [](TFreeLine &O) { O.Set({100, 200}, {kOutlineRing, kOutlineHole}); }, kCells, false},
        {"a figure taken out", false, {100, 200}, {kOutlineRing, kOutlineHole}, [](TFreeLine &O) { O.Set({100, 200}, {kOutlineRing}); }, kCells,
         false},
        {"figures swapped", false, {100, 200}, {kOutlineRing, kOutlineHole}, [](TFreeLine &O) { O.Set({100, 200}, {kOutlineHole, kOutlineRing}); },
         kCells, false},
        {"a vertex no number", false, {100, 200}, {{{0, 0}, {40, kNaN}, {40, 30}, {0, 30}}}, none, kCells, false},
        {"the origin no number", false, {kNaN, 200}, {kOutlineRing}, none, kCells, false},
        {"turned into a line", false, {100, 200}, {kOutlineRing}, [](TFreeLine &O) { O.SetIsPolygon(false); }, kCells, false},
        {"a line moved", true, {100, 200}, {kOutlineRing}, [](TFreeLine &O) { O.Set({300, 400}, {kOutlineHole}); }, kCells, true},
        {"a line turned into a polygon", true, {100, 200}, {kOutlineRing}, [](TFreeLine &O) { O.SetIsPolygon(true); }, kCells, false},
    };
    // Outlines of earlier rows are not removed, so each new one takes its own id.
    int id = 1;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto *o = static_cast<TFreeLine *>(Use<TFreeLine>(obBuild).Add(-1));
        o->SetId(id++);
        o->SetIsPolygon(!c.Line);
        o->Set(c.Origin, c.Figures);
        // Must be built before Change runs: o is altered in place, and the comparison is between
        // its figures as prepared and the same object as it stands now.
        const TPreparedOutline prepared(*o, kCells);
        c.Change(*o);
        EXPECT_EQ(prepared.Matches(*o, c.Cells), c.Match);
    }
}
