// The exact box index meets the entries the R-tree gives for the same area: random rectangles
// with halves that round either way, corners the other way round, every packing depth, and the
// exact boxes, keys and flags come back as given.
#include "geo/ExactBoxIndex.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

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
