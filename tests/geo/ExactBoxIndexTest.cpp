// The exact box index meets the entries the R-tree gives for the same area: random rectangles
// with halves that round either way, corners the other way round, every packing depth, and the
// exact boxes, keys and flags come back as given; a walk with many areas gives each entry the
// areas it meets; the points given with the entries come back with them.
#include "geo/ExactBoxIndex.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <map>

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
    for (int areas : {1, 2, 8, 10, 16, 17, 63, 64, 65, 130}) {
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
            const auto meets = [](const TMBR &m, const TWideBox &b) {
                return m.Right.X >= b.Left && m.Left.X <= b.Right && m.Right.Y >= b.Top && m.Left.Y <= b.Bottom;
            };
            std::map<int, std::vector<int>> want, got;
            for (const TExactBoxEntry &e : entries) {
                const TMBR m = MakeMBR(e.Box);
                if (!(m.Right.X >= area.Left.X && m.Left.X <= area.Right.X && m.Right.Y >= area.Left.Y && m.Left.Y <= area.Right.Y))
                    continue;
                std::vector<int> met;
                for (int k = 0; k < areas; ++k)
                    if (meets(m, boxes[size_t(k)]))
                        met.push_back(k);
                if (!met.empty())
                    want[e.Key] = met;
            }
            index.ForEachMeetingAreas(area, boxes, [&](const TExactBoxEntry &e, const TMBR &rounded, const std::uint64_t *met) {
                EXPECT_EQ(rounded, MakeMBR(e.Box));
                std::vector<int> &list = got[e.Key];
                EXPECT_TRUE(list.empty()) << "an entry comes once";
                for (int k = 0; k < areas; ++k)
                    if (met[k / 64] >> (k % 64) & 1)
                        list.push_back(k);
            });
            ASSERT_EQ(got, want) << q;
        }
    }
}

// Each entry comes with the points it was given (none, one, several), whatever order the packing
// puts it in; an index built without points gives none.
TEST(ExactBoxIndex, EachEntryComesWithItsOwnPoints)
{
    QRandomGenerator rnd(20261218);
    const std::vector<TExactBoxEntry> entries = ExactEntriesOf(700, rnd);
    std::vector<TRealPoint> points;
    std::vector<std::uint32_t> first;
    for (const TExactBoxEntry &e : entries) {
        first.push_back(std::uint32_t(points.size()));
        for (int k = 0; k < e.Key % 5; ++k)
            points.push_back({double(e.Key), double(k)});
    }
    first.push_back(std::uint32_t(points.size()));
    TExactBoxIndex index, bare;
    index.Build(entries, points, first);
    bare.Build(entries);
    int seen = 0;
    index.ForEachInArea(TMBR{{-2000, -2000}, {2000, 2000}}, [&](const TExactBoxEntry &e, const TMBR &) {
        ++seen;
        const std::span<const TRealPoint> own = index.PointsOf(e);
        ASSERT_EQ(int(own.size()), e.Key % 5) << e.Key;
        for (int k = 0; k < int(own.size()); ++k)
            EXPECT_EQ(own[size_t(k)], (TRealPoint{double(e.Key), double(k)})) << e.Key;
    });
    EXPECT_EQ(seen, 700);
    bare.ForEachInArea(TMBR{{-2000, -2000}, {2000, 2000}}, [&](const TExactBoxEntry &e, const TMBR &) { EXPECT_TRUE(bare.PointsOf(e).empty()); });
}
