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
                const auto judgeGroup = [&](const TExactBoxIndex::TGroup &G, unsigned Flags) { return judgeSixteen(G, [Flags](unsigned) { return Flags; }); };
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
            EXPECT_EQ(index.ObjByRank(std::uint32_t(r)), e.Obj);
            got.emplace_back(e.Key, e.Obj);
        }
        EXPECT_EQ(got, want);
    }
}
