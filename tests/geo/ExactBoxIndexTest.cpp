// The exact box index meets the entries the R-tree gives for the same area: random rectangles
// with halves that round either way, corners the other way round, every packing depth, and the
// exact boxes, keys and flags come back as given; a walk with many areas gives each entry the
// areas it meets; the points given with the entries come back with them.
#include "geo/ExactBoxIndex.h"
#include "geo/FigureCells.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

namespace {

std::vector<TExactBoxEntry> ExactEntriesOf(int Count, QRandomGenerator &Rnd)
{
    std::vector<TExactBoxEntry> out;
    for (int i = 0; i < Count; ++i) {
        // Coordinates on halves now and then, so that the rounding to even decides.
        const auto coord = [&Rnd](double span) { return Rnd.bounded(4) == 0 ? std::floor(Rnd.bounded(span)) + 0.5 : Rnd.bounded(span); };
        const double x = coord(2000) - 1000, y = coord(2000) - 1000, w = Rnd.bounded(40.0), h = Rnd.bounded(40.0);
        TRealRect r{x, x + w, y, y + h};
        if (i % 7 == 0)
            std::swap(r.Left, r.Right);
        out.push_back({r, reinterpret_cast<void *>(std::uintptr_t(i + 1) * 16), i + 1, unsigned(i % 3)});
    }
    return out;
}

// Whether box B (its corners either way round) lies within region R, or wholly beside it.
bool BoxWithin(const TRealRect &B, const TRealRect &R)
{
    return std::min(B.Left, B.Right) >= R.Left && std::max(B.Left, B.Right) <= R.Right && std::min(B.Top, B.Bottom) >= R.Top
        && std::max(B.Top, B.Bottom) <= R.Bottom;
}
bool BoxMisses(const TRealRect &B, const TRealRect &R)
{
    return std::max(B.Left, B.Right) < R.Left || std::min(B.Left, B.Right) > R.Right || std::max(B.Top, B.Bottom) < R.Top
        || std::min(B.Top, B.Bottom) > R.Bottom;
}

// Each entry meeting Area and one of Areas comes once from the walk, with exactly the areas its
// rounded box meets.
void ExpectEachEntryWithItsAreas(const TExactBoxIndex &Index, const std::vector<TExactBoxEntry> &Entries, const TMBR &Area,
                                 const std::vector<TWideBox> &Areas)
{
    const auto meets = [](const TMBR &m, const TWideBox &b) {
        return m.Right.X >= b.Left && m.Left.X <= b.Right && m.Right.Y >= b.Top && m.Left.Y <= b.Bottom;
    };
    std::map<int, std::vector<int>> want, got;
    for (const TExactBoxEntry &e : Entries) {
        const TMBR m = MakeMBR(e.Box);
        if (!(m.Right.X >= Area.Left.X && m.Left.X <= Area.Right.X && m.Right.Y >= Area.Left.Y && m.Left.Y <= Area.Right.Y))
            continue;
        std::vector<int> met;
        for (int k = 0; k < int(Areas.size()); ++k)
            if (meets(m, Areas[size_t(k)]))
                met.push_back(k);
        if (!met.empty())
            want[e.Key] = met;
    }
    Index.ForEachMeetingAreas(Area, Areas, [&](const TExactBoxEntry &e, const TMBR &rounded, const std::uint64_t *met) {
        EXPECT_EQ(rounded, MakeMBR(e.Box));
        std::vector<int> &list = got[e.Key];
        EXPECT_TRUE(list.empty()) << "an entry comes once";
        for (int k = 0; k < int(Areas.size()); ++k)
            if (met[k / 64] >> (k % 64) & 1)
                list.push_back(k);
    });
    ASSERT_EQ(got, want);
}

// The same, the walk comparing sixteen, eight (where the processor can) and four boxes at once.
void ExpectEachEntryWithItsAreasEveryWay(const TExactBoxIndex &Index, const std::vector<TExactBoxEntry> &Entries, const TMBR &Area,
                                         const std::vector<TWideBox> &Areas)
{
    for (int lanes : {16, 8, 4}) {
        SCOPED_TRACE(testing::Message() << lanes << " at once");
        const int was = TExactBoxIndex::SetCompareLanes(lanes);
        ExpectEachEntryWithItsAreas(Index, Entries, Area, Areas);
        TExactBoxIndex::SetCompareLanes(was);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// Points far off each way, as Facing takes them (twice the point, the scales of the axes), in
// the order of the probes facing them: beyond the least X, the greatest X, the least Y, the
// greatest Y.
constexpr std::size_t kFacings = 4;
constexpr float kFacing[kFacings][4] = {{-1e8f, 0, 1, 1e-9f}, {1e8f, 0, 1, 1e-9f}, {0, -1e8f, 1e-9f, 1}, {0, 1e8f, 1e-9f, 1}};

} // namespace

TEST(ExactBoxIndex, MeetsTheEntriesTheRTreeGivesWithTheirBoxesKeysAndFlags)
{
    QRandomGenerator rnd(20261216);
    for (int count : {0, 1, 16, 17, 256, 257, 5000}) {
        SCOPED_TRACE(count);
        const std::vector<TExactBoxEntry> entries = ExactEntriesOf(count, rnd);
        TExactBoxIndex index;
        index.Build(entries);
        EXPECT_EQ(index.Count(), count);
        TRObjectsArr boxes;
        for (const TExactBoxEntry &e : entries)
            boxes.push_back(MakeRObject(e.Box, e.Obj));
        TRtree tree;
        tree.Build(boxes);
        for (int q = 0; q < 300; ++q) {
            const int x = int(rnd.bounded(2200)) - 1100, y = int(rnd.bounded(2200)) - 1100;
            const TMBR area = q % 5 ? TMBR{{x, y}, {x + int(rnd.bounded(300)), y + int(rnd.bounded(300))}} : TMBR{{x + 50, y}, {x, y + 50}};
            TRObjectsArr want;
            tree.findEntriesInArea(area, want);
            std::vector<void *> wantObjs, got;
            for (const TRObject &o : want)
                wantObjs.push_back(o.obj);
            index.ForEachInArea(area, [&](const TExactBoxEntry &e, const TMBR &rounded) {
                got.push_back(e.Obj);
                const TExactBoxEntry &given = entries[size_t(e.Key - 1)];
                EXPECT_EQ(e.Obj, given.Obj);
                EXPECT_EQ(e.Flags, given.Flags);
                EXPECT_EQ(e.Box.Left, given.Box.Left);
                EXPECT_EQ(e.Box.Bottom, given.Box.Bottom);
                EXPECT_EQ(rounded, MakeMBR(given.Box));
            });
            std::sort(wantObjs.begin(), wantObjs.end());
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, wantObjs) << q;
        }
    }
}

// A walk with many areas meets the entries that meet the query's area and at least one of the
// areas, each with exactly the areas its rounded box meets: as many areas as one word of bits
// holds, one more, several words, and areas reaching or lying beyond the range of whole boxes
// (a whole run of four of them beyond it).
TEST(ExactBoxIndex, EachEntryComesWithTheAreasItsBoxMeets)
{
    QRandomGenerator rnd(20261217);
    const std::vector<TExactBoxEntry> entries = ExactEntriesOf(3000, rnd);
    TExactBoxIndex index;
    index.Build(entries);
    for (int areas : {1, 2, 7, 8, 9, 10, 15, 16, 17, 24, 31, 32, 33, 48, 63, 64, 65, 130}) {
        SCOPED_TRACE(areas);
        for (int q = 0; q < 40; ++q) {
            const int x = int(rnd.bounded(1600)) - 800, y = int(rnd.bounded(1600)) - 800;
            const TMBR area{{x, y}, {x + int(rnd.bounded(600)), y + int(rnd.bounded(600))}};
            std::vector<TWideBox> boxes;
            for (int k = 0; k < areas; ++k) {
                const std::int64_t ax = std::int64_t(rnd.bounded(2400)) - 1200, ay = std::int64_t(rnd.bounded(2400)) - 1200;
                TWideBox b{ax, ay, ax + std::int64_t(rnd.bounded(60)), ay + std::int64_t(rnd.bounded(60))};
                if (areas == 8 && k < 4)
                    b = {ax, INT64_MIN, ax + 5, std::int64_t(INT32_MIN) - 1};
                else if (k % 17 == 5)
                    b = {INT64_MIN, ay, ax, INT64_MAX};
                else if (k % 17 == 9)
                    b = {std::int64_t(INT32_MAX) + 1, ay, INT64_MAX, ay + 10};
                boxes.push_back(b);
            }
            ExpectEachEntryWithItsAreasEveryWay(index, entries, area, boxes);
            ASSERT_FALSE(HasFatalFailure()) << q;
        }
    }
}

// Indexes of a single group or of a partial last group (whose padding must meet nothing, even
// areas over the origin), an empty one, entries whose boxes are no numbers or infinite, and areas
// beyond the range of whole boxes on either side (which infinite boxes would meet once cut): each
// way of comparing gives every entry with exactly the areas its rounded box meets.
TEST(ExactBoxIndex, SmallIndexesAndBoxesBeyondNumbersComeWithTheirAreas)
{
    const double nan = std::nan(""), inf = HUGE_VAL;
    QRandomGenerator rnd(20261219);
    for (int count : {0, 1, 5, 16, 17, 40}) {
        SCOPED_TRACE(count);
        std::vector<TExactBoxEntry> entries = ExactEntriesOf(count, rnd);
        if (count >= 5) {
            entries[1].Box = {nan, 10, -10, 10};
            entries[2].Box = {-inf, inf, -5, 5};
            entries[3].Box = {0, 0, nan, nan};
            entries[4].Box = {-inf, -inf, -inf, inf};
        }
        TExactBoxIndex index;
        index.Build(entries);
        for (int areas : {1, 7, 8, 9, 17, 64}) {
            SCOPED_TRACE(areas);
            std::vector<TWideBox> boxes;
            for (int k = 0; k < areas; ++k) {
                const std::int64_t x = std::int64_t(rnd.bounded(2400)) - 1200, y = std::int64_t(rnd.bounded(2400)) - 1200;
                if (k % 5 == 1)
                    boxes.push_back({std::int64_t(INT32_MAX) + 1, -10, INT64_MAX, 10});
                else if (k % 5 == 2)
                    boxes.push_back({INT64_MIN, -10, std::int64_t(INT32_MIN) - 1, 10});
                else
                    boxes.push_back(k % 3 ? TWideBox{x, y, x + 80, y + 80} : TWideBox{-x / 8 - 2, -3, -x / 8 + 2, 3});
            }
            ExpectEachEntryWithItsAreasEveryWay(index, entries, TMBR{{-1100, -1100}, {1100, 1100}}, boxes);
            ASSERT_FALSE(HasFatalFailure());
        }
    }
}

// An entry reaching out of the query's area comes with the areas it meets beyond the area's
// sides and corners (where the area and those meet nothing in common), an entry touching the
// area's corner with those on it; entries beyond the area never come. Each case alone, among a
// few other areas far away and among many (so that the nodes are compared with a handful of areas
// or with all at once), over a grid of entries deep enough for several levels.
TEST(ExactBoxIndex, EntriesReachingOutOfTheAreaComeWithTheAreasBeyondIt)
{
    std::vector<TExactBoxEntry> entries = {
        {{95, 110, 40, 50}, nullptr, 1, 0},    // across the right side
        {{-10, 5, -10, 5}, nullptr, 2, 0},     // across the lower left corner
        {{40, 60, 40, 60}, nullptr, 3, 0},     // inside
        {{150, 160, 40, 50}, nullptr, 4, 0},   // beyond
        {{100, 100, 100, 100}, nullptr, 5, 0}, // on the upper right corner
        {{30, 40, 90, 130}, nullptr, 6, 0},    // across the upper side
    };
    for (int i = 0; i < 400; ++i)
        entries.push_back({{-150 + 10.0 * (i % 20), -145 + 10.0 * (i % 20), -150 + 10.0 * (i / 20), -145 + 10.0 * (i / 20)}, nullptr, 100 + i, 0});
    TExactBoxIndex index;
    index.Build(entries);
    const TMBR area{{0, 0}, {100, 100}};
    const std::vector<TWideBox> cases[] = {
        {{105, 40, 120, 50}},
        {{-20, -20, -5, -5}},
        {{100, 0, 130, 100}},
        {{101, 101, 300, 300}},
        {{20, 110, 50, 140}, {105, 42, 106, 43}},
        {{INT64_MIN, 120, INT64_MAX, INT64_MAX}},
        {{std::int64_t(INT32_MAX) + 1, 0, INT64_MAX, 100}, {-20, -20, -5, -5}},
    };
    for (const std::vector<TWideBox> &near : cases)
        for (int others : {0, 3, 20, 31, 40, 70}) {
            SCOPED_TRACE(testing::Message() << near.front().Left << "," << near.front().Top << " among " << others);
            std::vector<TWideBox> boxes;
            for (int k = 0; k < others; ++k) {
                boxes.push_back({1000 + 10 * k, 1000, 1005 + 10 * k, 1005});
                if (k == others / 2)
                    boxes.insert(boxes.end(), near.begin(), near.end());
            }
            if (!others)
                boxes = near;
            ExpectEachEntryWithItsAreasEveryWay(index, entries, area, boxes);
        }
}

// Each entry comes with the points it was given (none, one, several, up to a dozen, entries without
// beside entries with in a leaf), whatever order the packing puts it in, and those after its first
// packed in floats unless one lies beyond their reach; its run with its first point, rank and
// object; an index built without points gives none.
TEST(ExactBoxIndex, EachEntryComesWithItsOwnPoints)
{
    QRandomGenerator rnd(20261218);
    const std::vector<TExactBoxEntry> entries = ExactEntriesOf(700, rnd);
    std::vector<TRealPoint> points;
    std::vector<std::uint32_t> first;
    const auto pointOf = [](int Key, int K) { return TRealPoint{K == 2 && Key % 3 == 0 ? 2e4 : double(Key), double(K)}; };
    for (const TExactBoxEntry &e : entries) {
        first.push_back(std::uint32_t(points.size()));
        for (int k = 0; k < e.Key % 13; ++k)
            points.push_back(pointOf(e.Key, k));
    }
    first.push_back(std::uint32_t(points.size()));
    TExactBoxIndex index, bare;
    index.Build(entries, points, first);
    bare.Build(entries);
    int seen = 0;
    index.ForEachInArea(TMBR{{-2000, -2000}, {2000, 2000}}, [&](const TExactBoxEntry &e, const TMBR &) {
        ++seen;
        const std::span<const TRealPoint> own = index.PointsOf(e);
        ASSERT_EQ(int(own.size()), e.Key % 13) << e.Key;
        for (int k = 0; k < int(own.size()); ++k)
            EXPECT_EQ(own[size_t(k)], pointOf(e.Key, k)) << e.Key;
        std::vector<float> quads, want;
        const bool packs = own.empty() || TFigureCells::AppendQuads(own.subspan(1), want);
        EXPECT_EQ(packs, own.size() < 3 || e.Key % 3 != 0) << e.Key;
        ASSERT_EQ(index.QuadsOf(e, quads), packs) << e.Key;
        EXPECT_EQ(quads, want) << e.Key;
        // Its run: the first point, the rank and the object in one place.
        const TExactBoxIndex::TRun &run = index.RunOf(e);
        EXPECT_EQ(run.Rank, index.RankOf(e)) << e.Key;
        EXPECT_EQ(run.Obj, e.Obj) << e.Key;
        EXPECT_EQ(run.Points(), own.size()) << e.Key;
        EXPECT_EQ(run.Packed(), packs) << e.Key;
        if (!own.empty())
            EXPECT_EQ((TRealPoint{run.X, run.Y}), own.front()) << e.Key;
    });
    EXPECT_EQ(seen, 700);
    bare.ForEachInArea(TMBR{{-2000, -2000}, {2000, 2000}}, [&](const TExactBoxEntry &e, const TMBR &) {
        EXPECT_TRUE(bare.PointsOf(e).empty());
        std::vector<float> quads;
        EXPECT_FALSE(bare.QuadsOf(e, quads));
    });
}

// A judged walk takes a node's entries whole or leaves them out only as their exact boxes allow:
// the judge takes a node whole when its box lies in a region and all its entries are flagged,
// leaves it out when its box misses the region. Entries of boxes without area on and just beyond
// the region's sides (within the rounding of the whole boxes), and entries whose boxes are no
// numbers, infinite or beyond the range of whole boxes, come like the others: never whole when
// their exact boxes stick out of the region, always when they meet it; the same with the entries
// of leaves judged a leaf at a time, some of them judged near, the whole ones given one at a time
// or by their ranks a leaf at once.
TEST(ExactBoxIndex, AJudgedWalkDecidesNodesAsTheirEntriesExactBoxesWould)
{
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct TCase
    {
        const char *name;
        TRealRect region;
        bool allFlagged;
        // Boxes beyond the range of whole boxes too (they spoil the packing's order).
        bool far;
    };
    const TCase cases[] = {
        {"a region of whole numbers, all flagged", {-300, 400, -250, 350}, true, false},
        {"a region of halves and tenths, all flagged", {-300.5, 400.1, -250.4, 350.5}, true, false},
        {"some flagged, boxes far out", {-600.3, 700.2, -500.1, 650.45}, false, true},
        {"a thin region, boxes far out", {-10.2, 10.3, -900, 900}, true, true},
    };
    QRandomGenerator rnd(20261219);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TExactBoxEntry> entries = ExactEntriesOf(4000, rnd);
        const TRealRect &r = c.region;
        // Points and level segments on each side and a rounding's width beyond it.
        for (double d : {0.0, 0.3, -0.3, 0.45, -0.45, 0.5, -0.5}) {
            for (double t = 0; t < 1; t += 0.05) {
                const double x = r.Left + t * (r.Right - r.Left), y = r.Top + t * (r.Bottom - r.Top);
                entries.push_back({{r.Left + d, r.Left + d, y, y}, nullptr, 0, 0});
                entries.push_back({{r.Right + d, r.Right + d, y, y + 3}, nullptr, 0, 0});
                entries.push_back({{x, x + 2, r.Top + d, r.Top + d}, nullptr, 0, 0});
                entries.push_back({{x, x, r.Bottom + d, r.Bottom + d}, nullptr, 0, 0});
            }
        }
        // Boxes whose rounded boxes say nothing of them: no numbers (rounded to 0, among the
        // others), infinite or far out.
        const TRealRect odd[] = {{nan, 3, 2, 4}, {1, 2, nan, nan}, {nan, nan, nan, nan}, {-inf, 5, 3, 7},
                                 {2, inf, 1, 1}, {3e9, 3e9 + 1, 5, 6}, {1e300, -1e300, 0, 1}, {-5, 5, -2e10, 2e10}};
        for (int k = 0; k < 24; ++k)
            if (k % 8 < 3 || c.far)
                entries.push_back({odd[k % 8], nullptr, 0, 0});
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].Key = int(i);
            entries[i].Obj = reinterpret_cast<void *>(std::uintptr_t(i + 1) * 16);
            entries[i].Flags = c.allFlagged || i % 5 ? 1u : 0u;
        }
        TExactBoxIndex index;
        index.Build(entries);
        const auto within = [&r](const TRealRect &b) { return BoxWithin(b, r); };
        const auto misses = [&r](const TRealRect &b) { return BoxMisses(b, r); };
        const auto plain = [](const TRealRect &b) {
            return std::fabs(b.Left) < 1e6 && std::fabs(b.Right) < 1e6 && std::fabs(b.Top) < 1e6 && std::fabs(b.Bottom) < 1e6;
        };
        for (int q = 0; q < 60; ++q) {
            const int x = int(rnd.bounded(1400)) - 700, y = int(rnd.bounded(1400)) - 700;
            const TMBR area = q == 0 ? TMBR{{-1000, -1000}, {1000, 1000}} : TMBR{{x, y}, {x + int(rnd.bounded(700)), y + int(rnd.bounded(700))}};
            int whole = 0, left = 0;
            std::vector<int> seen(entries.size());
            const auto judge = [&](const TRealRect &Box, unsigned Flags) {
                if (within(Box) && (Flags & 1))
                    return TExactBoxIndex::TVerdict::All;
                return misses(Box) ? TExactBoxIndex::TVerdict::None : TExactBoxIndex::TVerdict::Open;
            };
            const auto take = [&](const TExactBoxEntry &e, const TMBR &rounded, bool Whole) {
                EXPECT_EQ(rounded, MakeMBR(e.Box));
                ++seen[size_t(e.Key)];
                if (Whole) {
                    ++whole;
                    EXPECT_TRUE(within(e.Box) && (e.Flags & 1)) << e.Key;
                }
                if (!plain(e.Box))
                    EXPECT_FALSE(Whole) << e.Key;
            };
            // Leaves judged a leaf at a time, as the judge would judge each box alone (every
            // other query), each whole or left out only as its exact box allows; the whole ones
            // by their ranks on every fourth.
            if (q % 2) {
                index.ForEachJudged(area, judge, [&take](const TExactBoxEntry &e, const TMBR &rounded, bool Whole) { take(e, rounded, Whole); });
            } else {
                int judged = 0;
                // Sixteen boxes, box j with the flags FlagsOf(j); some left unjudged.
                const auto judgeSixteen = [&](const TExactBoxIndex::TGroup &G, const auto &FlagsOf) {
                    TExactBoxIndex::TGroupVerdict v;
                    for (unsigned j = 0; j < TExactBoxIndex::kGroup; ++j) {
                        const TRealRect b{double(G.MinX[j]) - 1, double(G.MaxX[j]) + 1, double(G.MinY[j]) - 1, double(G.MaxY[j]) + 1};
                        const TExactBoxIndex::TVerdict one = judge(b, FlagsOf(j));
                        v.All |= unsigned(one == TExactBoxIndex::TVerdict::All) << j;
                        v.None |= unsigned(one == TExactBoxIndex::TVerdict::None) << j;
                        v.Judged |= (j + q / 2) % 3 ? 1u << j : 0;
                    }
                    return v;
                };
                // A leaf's boxes marked met meet the area; the verdicts of the others are not
                // read (each given whole: taken, one not within the area would fail above).
                const auto judgeGroup = [&](const TExactBoxIndex::TGroup &G, unsigned Flags) {
                    TExactBoxIndex::TGroupVerdict v = judgeSixteen(G, [Flags](unsigned) { return Flags; });
                    for (unsigned j = 0; j < TExactBoxIndex::kGroup; ++j)
                        if (G.Met >> j & 1)
                            EXPECT_TRUE(G.MaxX[j] >= area.Left.X && G.MinX[j] <= area.Right.X && G.MaxY[j] >= area.Left.Y && G.MinY[j] <= area.Right.Y)
                                << "box " << j;
                    const unsigned unmet = ~G.Met & ((1u << TExactBoxIndex::kGroup) - 1);
                    v.All |= unmet;
                    v.Judged |= unmet;
                    v.None &= ~unmet;
                    return v;
                };
                const auto judgeNodes = [&](const TExactBoxIndex::TGroup &G, const unsigned *Flags, unsigned) {
                    return judgeSixteen(G, [Flags](unsigned j) { return Flags[j]; });
                };
                const auto takeJudged = [&](const TExactBoxEntry &e, const TMBR &rounded, TExactBoxIndex::TVerdict v) {
                    judged += v == TExactBoxIndex::TVerdict::Near;
                    if (v == TExactBoxIndex::TVerdict::Near)
                        EXPECT_TRUE(plain(e.Box)) << e.Key;
                    EXPECT_NE(v, TExactBoxIndex::TVerdict::None);
                    take(e, rounded, v == TExactBoxIndex::TVerdict::All);
                };
                if (q % 4 == 0) {
                    // The ranks and objects of a leaf's entries, each given with its bit set.
                    const auto takeWhole = [&](const std::uint32_t *Ranks, void *const *Objects, unsigned Which) {
                        EXPECT_EQ(Which >> TExactBoxIndex::kGroup, 0u);
                        for (unsigned j = 0; j < TExactBoxIndex::kGroup; ++j)
                            if (Which >> j & 1) {
                                const TExactBoxEntry &e = index.ByRank(Ranks[j]);
                                EXPECT_EQ(index.RankOf(e), Ranks[j]);
                                EXPECT_EQ(Objects[j], e.Obj);
                                take(e, MakeMBR(e.Box), true);
                            }
                    };
                    index.ForEachJudged(area, judgeNodes, judgeGroup, takeWhole, [&](const TExactBoxEntry &e, const TMBR &rounded, TExactBoxIndex::TVerdict v) {
                        EXPECT_NE(v, TExactBoxIndex::TVerdict::All);
                        takeJudged(e, rounded, v);
                    });
                } else {
                    index.ForEachJudged(area, judgeNodes, judgeGroup, takeJudged);
                }
                if (q == 0)
                    EXPECT_GT(judged, 10);
            }
            for (size_t i = 0; i < entries.size(); ++i) {
                const TExactBoxEntry &e = entries[i];
                const TMBR m = MakeMBR(e.Box);
                const bool meets = m.Right.X >= area.Left.X && m.Left.X <= area.Right.X && m.Right.Y >= area.Left.Y && m.Left.Y <= area.Right.Y;
                if (!meets) {
                    EXPECT_EQ(seen[i], 0) << i;
                    continue;
                }
                EXPECT_LE(seen[i], 1) << i;
                if (!seen[i]) {
                    ++left;
                    EXPECT_TRUE(plain(e.Box) && misses(e.Box)) << i;
                }
            }
            // The whole area: nodes are decided both ways.
            if (q == 0) {
                EXPECT_GT(left, 100);
                if (c.allFlagged && r.Right - r.Left > 100)
                    EXPECT_GT(whole, 100);
            }
        }
    }
}

// The judged walk over indexes of no entries, of one leaf, of a leaf and one more (a group of
// nodes mostly padding), of a few levels, and with an entry given twice: nodes and leaves judged
// a group at a time by a region, each entry met once, left out only when it misses the region and
// whole only within it.
TEST(ExactBoxIndex, AJudgedWalkOfFewEntriesOrAnEntryTwiceTakesEachAsItsBoxAllows)
{
    struct TCase
    {
        const char *name;
        int count;
        bool twice;
    };
    const TCase cases[] = {{"no entries", 0, false},        {"one entry", 1, false},         {"one leaf", 16, false},
                           {"a leaf and one more", 17, false}, {"a few levels", 300, false}, {"an entry twice", 600, true}};
    const TRealRect region{-300.5, 400, -250, 350.5};
    const auto within = [&region](const TRealRect &b) { return BoxWithin(b, region); };
    const auto misses = [&region](const TRealRect &b) { return BoxMisses(b, region); };
    // Box j of G judged as its rounded box widened by one, with the flags FlagsOf(j).
    const auto judgeSixteen = [&](const TExactBoxIndex::TGroup &G, const auto &FlagsOf) {
        TExactBoxIndex::TGroupVerdict v;
        for (unsigned j = 0; j < TExactBoxIndex::kGroup; ++j) {
            const TRealRect b{double(G.MinX[j]) - 1, double(G.MaxX[j]) + 1, double(G.MinY[j]) - 1, double(G.MaxY[j]) + 1};
            v.All |= unsigned(within(b) && (FlagsOf(j) & 1)) << j;
            v.None |= unsigned(misses(b)) << j;
            v.Judged |= 1u << j;
        }
        return v;
    };
    const auto judgeNodes = [&](const TExactBoxIndex::TGroup &G, const unsigned *Flags, unsigned) {
        return judgeSixteen(G, [Flags](unsigned j) { return Flags[j]; });
    };
    const auto judgeGroup = [&](const TExactBoxIndex::TGroup &G, unsigned Flags) { return judgeSixteen(G, [Flags](unsigned) { return Flags; }); };
    QRandomGenerator rnd(20261218);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TExactBoxEntry> entries = ExactEntriesOf(c.count, rnd);
        if (c.twice)
            entries.push_back(entries[entries.size() / 2]);
        TExactBoxIndex index;
        index.Build(entries);
        for (const TMBR &area : {TMBR{{-1000, -1000}, {1000, 1000}}, TMBR{{-200, -100}, {300, 250}}, TMBR{{350, 300}, {900, 800}}}) {
            std::vector<int> seen(entries.size());
            index.ForEachJudged(area, judgeNodes, judgeGroup, [&](const TExactBoxEntry &e, const TMBR &rounded, TExactBoxIndex::TVerdict v) {
                EXPECT_EQ(rounded, MakeMBR(e.Box));
                const auto at = std::find_if(entries.begin(), entries.end(), [&](const TExactBoxEntry &x) {
                    return x.Key == e.Key && !seen[size_t(&x - entries.data())];
                });
                ASSERT_NE(at, entries.end()) << e.Key;
                ++seen[size_t(at - entries.begin())];
                EXPECT_NE(v, TExactBoxIndex::TVerdict::None);
                if (v == TExactBoxIndex::TVerdict::All)
                    EXPECT_TRUE(within(e.Box) && (e.Flags & 1)) << e.Key;
            });
            for (size_t i = 0; i < entries.size(); ++i) {
                const TMBR m = MakeMBR(entries[i].Box);
                const bool meets = m.Right.X >= area.Left.X && m.Left.X <= area.Right.X && m.Right.Y >= area.Left.Y && m.Left.Y <= area.Right.Y;
                EXPECT_LE(seen[i], int(meets)) << i;
                if (meets && !misses(entries[i].Box))
                    EXPECT_EQ(seen[i], 1) << i;
            }
        }
    }
}

// The entries by rank: by key, then by object address, each entry once, the rank of an entry
// its place; keys repeated, negative and the largest and smallest, objects in any order.
TEST(ExactBoxIndex, EntriesRankByKeyThenByObject)
{
    QRandomGenerator rnd(20261220);
    for (int count : {1, 17, 3000}) {
        SCOPED_TRACE(count);
        std::vector<TExactBoxEntry> entries = ExactEntriesOf(count, rnd);
        const int keys[] = {0, -5, 7, INT32_MIN, INT32_MAX, 7};
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].Key = i % 3 ? keys[rnd.bounded(6)] : int(rnd.bounded(100)) - 50;
            entries[i].Obj = reinterpret_cast<void *>(std::uintptr_t(rnd.bounded(1000) + 1) * 16);
        }
        TExactBoxIndex index;
        index.Build(entries);
        std::vector<std::pair<int, void *>> want, got;
        for (const TExactBoxEntry &e : entries)
            want.emplace_back(e.Key, e.Obj);
        std::sort(want.begin(), want.end(), [](const auto &a, const auto &b) {
            return a.first != b.first ? a.first < b.first : std::less<const void *>()(a.second, b.second);
        });
        for (int r = 0; r < count; ++r) {
            const TExactBoxEntry &e = index.ByRank(std::uint32_t(r));
            EXPECT_EQ(index.RankOf(e), std::uint32_t(r));
            got.emplace_back(e.Key, e.Obj);
        }
        EXPECT_EQ(got, want);
    }
}

// Each entry's probes are its extreme vertices (its first point plus each point after it) within
// one half, each along its axis on its box's side: with ties, halves that round to even, far
// from zero; none kept for an entry without vertices, with one that is no number, or with a box
// far out; none on a side its box reaches past its vertices, nor one too far from its box's
// corner. A leaf's probes come to the group judge by column, the one facing a point far off on
// each side that of the side towards it, each number of boxes at once alike.
TEST(ExactBoxIndex, EntriesKeepTheirExtremeVerticesAsProbes)
{
    const double nan = std::nan("");
    struct TCase
    {
        const char *name;
        TRealPoint at;
        std::vector<TRealPoint> vertices;
        // The box beyond the vertices' on each side (least X, greatest X, least Y, greatest Y).
        double beyond[4];
        // The probes kept (bit k for probe k).
        unsigned kept;
        bool points = true;
        bool far = false;
    };
    const TCase cases[] = {
        {"a triangle", {100.3, 200.7}, {{0, 0}, {10.4, 3.2}, {4.1, -7.6}}, {}, 0xF},
        {"a square on halves, every probe tied", {-50.5, 20.5}, {{0, 0}, {0, 8}, {8, 8}, {8, 0}}, {}, 0xF},
        {"far from zero", {412375.5, -6177403.25}, {{0, 0}, {12.2, 1.7}, {14.9, 9.3}, {6.1, 15.2}, {-3.3, 8.8}}, {}, 0xF},
        {"a strip too long for the offsets", {0.2, 0.4}, {{0, 0}, {40000, 0}, {40000, 3}, {39000, 5}}, {}, 0x7},
        {"a box wider than its vertices", {30, 30}, {{0, 0}, {5, 1}, {2, 6}}, {2, 2, 2, 2}, 0},
        {"a box wider on the left only", {60, 30}, {{0, 0}, {5, 1}, {2, 6}}, {3, 0, 0, 0}, 0xE},
        {"a box a hair wider than its vertices", {90.25, 30.25}, {{0, 0}, {5, 1}, {2, 6}}, {0.1, 0.1, 0.1, 0.1}, 0xF},
        {"a position alone", {120, 30}, {}, {1, 1, 1, 1}, 0},
        {"no points", {150, 30}, {}, {1, 1, 1, 1}, 0, false},
        {"a vertex that is no number", {180, 30}, {{0, 0}, {nan, 1}, {2, 6}}, {}, 0},
        {"a box far out", {2e10, 30}, {{0, 0}, {5, 1}, {2, 6}}, {}, 0, true, true},
    };
    // The entries after filling entries without points, each case's box that of its vertices
    // widened as it says.
    QRandomGenerator rnd(20261220);
    std::vector<TExactBoxEntry> entries = ExactEntriesOf(300, rnd);
    std::vector<TRealPoint> points;
    std::vector<std::uint32_t> first(entries.size(), 0);
    const std::size_t fill = entries.size();
    for (const TCase &c : cases) {
        TRealRect box{c.at.X, c.at.X, c.at.Y, c.at.Y};
        if (!c.vertices.empty())
            box = {HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
        for (const TRealPoint &v : c.vertices)
            if (std::isfinite(v.X)) {
                box = {std::min(box.Left, c.at.X + v.X), std::max(box.Right, c.at.X + v.X), std::min(box.Top, c.at.Y + v.Y), std::max(box.Bottom, c.at.Y + v.Y)};
            }
        box = {box.Left - c.beyond[0], box.Right + c.beyond[1], box.Top - c.beyond[2], box.Bottom + c.beyond[3]};
        first.push_back(std::uint32_t(points.size()));
        if (c.points) {
            points.push_back(c.at);
            points.insert(points.end(), c.vertices.begin(), c.vertices.end());
        }
        entries.push_back({box, reinterpret_cast<void *>(std::uintptr_t(entries.size() + 1) * 16), int(entries.size() + 1), 1});
    }
    first.push_back(std::uint32_t(points.size()));
    for (bool far : {true, false}) {
        SCOPED_TRACE(far ? "with the far box" : "without the far box");
        std::vector<TExactBoxEntry> some(entries.begin(), entries.begin() + std::ptrdiff_t(fill));
        std::vector<std::uint32_t> someFirst(first.begin(), first.begin() + std::ptrdiff_t(fill));
        for (std::size_t n = 0; n < std::size(cases); ++n)
            if (far || !cases[n].far) {
                some.push_back(entries[fill + n]);
                someFirst.push_back(first[fill + n]);
            }
        someFirst.push_back(std::uint32_t(points.size()));
        // The points the far case carries stay in the run of the one before it.
        TExactBoxIndex index;
        index.Build(some, points, someFirst);
        // The probes each facing way gives, by the entry's rounded box.
        std::map<std::vector<std::int32_t>, std::vector<std::int64_t>> facing[kFacings];
        for (int lanes : {16, 4}) {
            const int was = TExactBoxIndex::SetCompareLanes(lanes);
            const auto judgeNodes = [](const TExactBoxIndex::TGroup &, const unsigned *, unsigned) { return TExactBoxIndex::TGroupVerdict{}; };
            const auto judgeGroup = [&](const TExactBoxIndex::TGroup &G, unsigned) {
                EXPECT_NE(G.Probes, nullptr);
                for (std::size_t w = 0; w < kFacings && G.Probes; ++w) {
                    std::int32_t x[16], y[16];
                    const unsigned kept = G.Facing(kFacing[w][0], kFacing[w][1], kFacing[w][2], kFacing[w][3], x, y);
                    for (std::size_t j = 0; j < 16; ++j) {
                        std::vector<std::int64_t> got;
                        if (kept >> j & 1)
                            got = {x[j], y[j]};
                        const auto [it, fresh] = facing[w].emplace(std::vector<std::int32_t>{G.MinX[j], G.MinY[j], G.MaxX[j], G.MaxY[j]}, got);
                        EXPECT_TRUE(fresh || it->second == got) << lanes << " at once";
                    }
                }
                return TExactBoxIndex::TGroupVerdict{};
            };
            index.ForEachJudged(TMBR{{-2000000000, -2000000000}, {2000000000, 2000000000}}, judgeNodes, judgeGroup,
                                [](const TExactBoxEntry &, const TMBR &, TExactBoxIndex::TVerdict) {});
            TExactBoxIndex::SetCompareLanes(was);
        }
        int seen = 0;
        for (std::uint32_t r = 0; r < std::uint32_t(index.Count()); ++r) {
            const TExactBoxEntry &e = index.ByRank(r);
            const TMBR rounded = MakeMBR(e.Box);
            const std::size_t n = std::size_t(e.Key) - 1;
            if (n < fill) {
                std::int32_t x, y;
                EXPECT_FALSE(index.ProbeOf(e, 0, x, y));
                continue;
            }
            const TCase &c = cases[n - fill];
            SCOPED_TRACE(c.name);
            ++seen;
            for (std::size_t k = 0; k < TExactBoxIndex::kProbes; ++k) {
                std::int32_t x = 0, y = 0;
                const bool kept = index.ProbeOf(e, k, x, y);
                ASSERT_EQ(kept, bool(c.kept >> k & 1)) << "probe " << k;
                if (!kept)
                    continue;
                // Within one half of a vertex extreme along the probe's axis, on the box's side.
                double most = k % 2 ? -HUGE_VAL : HUGE_VAL;
                for (const TRealPoint &v : c.vertices) {
                    const double along = k < 2 ? c.at.X + v.X : c.at.Y + v.Y;
                    most = k % 2 ? std::max(most, along) : std::min(most, along);
                }
                bool near = false;
                for (const TRealPoint &v : c.vertices) {
                    const TRealPoint p{c.at.X + v.X, c.at.Y + v.Y};
                    near = near || ((k < 2 ? p.X : p.Y) == most && std::fabs(p.X - x) <= 0.5 && std::fabs(p.Y - y) <= 0.5);
                }
                EXPECT_TRUE(near) << "probe " << k << " at " << x << ' ' << y;
                const std::int32_t side[] = {rounded.Left.X, rounded.Right.X, rounded.Left.Y, rounded.Right.Y};
                EXPECT_EQ(k < 2 ? x : y, side[k]) << "probe " << k;
            }
            // The group judge's probe facing each way: that of the side towards it (the leaves
            // judged only without the far box).
            if (far)
                continue;
            for (std::size_t w = 0; w < kFacings; ++w) {
                const auto it = facing[w].find({rounded.Left.X, rounded.Left.Y, rounded.Right.X, rounded.Right.Y});
                ASSERT_NE(it, facing[w].end());
                std::int32_t x = 0, y = 0;
                const std::vector<std::int64_t> want = index.ProbeOf(e, w, x, y) ? std::vector<std::int64_t>{x, y} : std::vector<std::int64_t>{};
                EXPECT_EQ(it->second, want) << "facing " << w;
            }
        }
        EXPECT_EQ(seen, int(std::size(cases)) - (far ? 0 : 1));
    }
}
