// The packed copy of an R-tree meets the entries the tree gives for the same area, in the same
// order, with their boxes: an empty tree, one entry, trees of every packing depth built at once
// and one by one with deletions, for random areas, the square about random points, squares
// touching an entry's side or corner from outside, points far beyond the boxes and the whole
// range; comparing eight boxes at once (where the processor can) and four.
#include "geo/BoxCompares.h"
#include "geo/PackedRtree.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

struct TPackedRtreeCase
{
    const char *Name;
    int Count;
    // Entries inserted one by one (every third deleted again) rather than packed at once.
    bool OneByOne;
};

TRObjectsArr PackedCaseEntries(int Count, QRandomGenerator &Rnd)
{
    TRObjectsArr out;
    for (int i = 0; i < Count; ++i) {
        const int x = int(Rnd.bounded(4000)) - 2000, y = int(Rnd.bounded(4000)) - 2000;
        // Points, thin boxes and wide ones.
        const int w = i % 5 == 0 ? 0 : int(Rnd.bounded(i % 3 ? 30 : 600)), h = i % 7 == 0 ? 0 : int(Rnd.bounded(40));
        out.push_back({{{x, y}, {x + w, y + h}}, reinterpret_cast<void *>(std::uintptr_t(i + 1) * 16)});
    }
    return out;
}

// The squares of half-side one about P, as the hit test asks.
TMBR SquareAbout(std::int64_t X, std::int64_t Y)
{
    const auto clamp = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
    return {{clamp(X - 1), clamp(Y - 1)}, {clamp(X + 1), clamp(Y + 1)}};
}

std::vector<TMBR> PackedCaseAreas(const TRObjectsArr &Entries, QRandomGenerator &Rnd)
{
    std::vector<TMBR> areas;
    for (int q = 0; q < 200; ++q) {
        const int x = int(Rnd.bounded(4400)) - 2200, y = int(Rnd.bounded(4400)) - 2200;
        areas.push_back(SquareAbout(x, y));
        areas.push_back({{x, y}, {x + int(Rnd.bounded(400)), y + int(Rnd.bounded(400))}});
    }
    // Corners given the other way round.
    areas.push_back({{300, 300}, {-300, -300}});
    // Touching each side and corner of some entries from outside, and one unit beyond them.
    for (size_t i = 0; i < Entries.size(); i += 1 + Entries.size() / 40) {
        const TMBR &b = Entries[i].mbr;
        for (const int d : {1, 2}) {
            areas.push_back(SquareAbout(std::int64_t(b.Left.X) - d, (b.Left.Y + std::int64_t(b.Right.Y)) / 2));
            areas.push_back(SquareAbout(std::int64_t(b.Right.X) + d, b.Right.Y));
            areas.push_back(SquareAbout(b.Left.X, std::int64_t(b.Left.Y) - d));
            areas.push_back(SquareAbout(std::int64_t(b.Right.X) + d, std::int64_t(b.Right.Y) + d));
        }
    }
    // Far beyond every box, at the ends of the range, and the whole range.
    areas.push_back(SquareAbout(INT32_MAX, INT32_MAX));
    areas.push_back(SquareAbout(INT32_MIN, 0));
    areas.push_back(SquareAbout(1000000000, -1000000000));
    areas.push_back({{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}});
    return areas;
}

} // namespace

TEST(PackedRtree, MeetsTheEntriesTheTreeGivesInItsOrder)
{
    const TPackedRtreeCase cases[] = {
        {"empty", 0, false},       {"one entry", 1, false},    {"one group", 16, false},     {"a group and one", 17, false},
        {"two levels", 256, false}, {"three levels", 257, false}, {"deep", 6000, false},
        {"one by one", 3000, true}, {"one entry one by one", 1, true},
    };
    QRandomGenerator rnd(20261218);
    for (const TPackedRtreeCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TRObjectsArr entries = PackedCaseEntries(c.Count, rnd);
        TRtree tree;
        if (c.OneByOne) {
            for (const TRObject &e : entries)
                tree.insertObject(e);
            for (size_t i = 0; i + 1 < entries.size(); i += 3)
                tree.deleteObject(entries[i]);
        } else {
            tree.Build(entries);
        }
        TPackedRtree packed;
        packed.Build(tree);
        EXPECT_EQ(packed.Count(), tree.Count());
        EXPECT_EQ(packed.Bytes() > 0, tree.Count() > 0);
        for (const TMBR &area : PackedCaseAreas(entries, rnd)) {
            TRObjectsArr want;
            tree.findEntriesInArea(area, want);
            for (const bool wide : {true, false}) {
                const bool was = SetWideBoxCompares(wide);
                std::vector<std::uint32_t> at;
                packed.FindInArea(area, at);
                SetWideBoxCompares(was);
                TRObjectsArr got;
                for (const std::uint32_t i : at)
                    got.push_back({packed.Box(i), packed.Obj(i)});
                ASSERT_EQ(got.size(), want.size()) << (wide ? "eight" : "four") << " at once, area " << area.Left.X << "," << area.Left.Y
                                                   << " " << area.Right.X << "," << area.Right.Y;
                for (size_t k = 0; k < want.size(); ++k) {
                    ASSERT_EQ(got[k].obj, want[k].obj) << k;
                    ASSERT_EQ(got[k].mbr, want[k].mbr) << k;
                }
            }
        }
        // The whole range meets every entry.
        std::vector<std::uint32_t> all;
        packed.FindInArea({{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}}, all);
        EXPECT_EQ(int(all.size()), tree.Count());
    }
}
