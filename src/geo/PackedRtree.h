#pragma once
// A packed copy of a TRtree's entries for box queries: the entries in the tree's order (the
// order its queries give them), their boxes by column, grouped by sixteen level over level. A
// query meets exactly the entries TRtree::findEntriesInArea gives for the same area, in the
// same order, comparing a group's boxes eight or four at a time (see BoxCompares.h). Read-only
// after Build: queries may run concurrently.
#include "geo/RTreeIndex.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TPackedRtree
{
public:
    // Replaces the content by the tree's entries.
    void Build(const TRtree &Tree);
    void Clear();
    int Count() const { return fLevels.empty() ? 0 : int(fLevels.front().Count); }
    // The memory the copy holds, in bytes.
    std::size_t Bytes() const;

    // Appends the places of the entries whose boxes meet Area (touching counts), in the tree's
    // order.
    void FindInArea(const TMBR &Area, std::vector<std::uint32_t> &Found) const;
    // The box and the object of the entry at place I.
    TMBR Box(std::uint32_t I) const
    {
        const TGroup &g = fLevels.front().Groups[I / kFan];
        const std::uint32_t j = I % kFan;
        return {{g.MinX[j], g.MinY[j]}, {g.MaxX[j], g.MaxY[j]}};
    }
    void *Obj(std::uint32_t I) const { return fObjs[I / kFan].At[I % kFan]; }

private:
    static constexpr std::size_t kFan = 16;
    // The boxes of a group by column, on four whole lines of memory side by side.
    struct alignas(64) TGroup
    {
        std::int32_t MinX[kFan], MinY[kFan], MaxX[kFan], MaxY[kFan];
    };
    // The objects of a group of entries, on two whole lines.
    struct alignas(64) TObjs
    {
        void *At[kFan];
    };
    // A level's groups; the last one padded with boxes that meet no area short of the whole range.
    struct TLevel
    {
        std::vector<TGroup> Groups;
        std::size_t Count = 0;
    };
    struct TNarrowLanes;
    struct TWideLanes;
    template <class TLanes>
    static void Walk(const std::vector<TLevel> &Levels, const TObjs *Objs, const TMBR &Q, std::vector<std::uint32_t> &Found);
#if defined(__x86_64__) || defined(__i386__)
    __attribute__((target("avx2"))) void WalkWide(const TMBR &Q, std::vector<std::uint32_t> &Found) const;
#endif

    // Level 0: the entries' boxes; level k: the boxes of the groups of level k - 1 (box i of
    // group i); the last level is a single group.
    std::vector<TLevel> fLevels;
    std::vector<TObjs> fObjs;
};
