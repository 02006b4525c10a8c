/*
 * Flattens a tree into arrays of boxes and answers box queries by walking them without recursion.
 * Build lists the entries leaf by leaf, packs them sixteen to a group, then boxes each group into
 * the level above until one group holds a whole level. FindInArea orders the area's corners, picks
 * the wide or narrow compare, and Walk goes down from that top group. What it appends are places,
 * which index the leaf boxes and fObjs alike and stay meaningful until the next Build or Clear.
 */
#include "geo/PackedRtree.h"
#include "geo/BoxCompares.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace {

// Appends the entries of the subtree, leaves left to right.
void CollectInOrder(const TRNode *_Node, std::vector<TRObject> &_Out)
{
    if (!_Node)
        return;
    for (int i = 0; i < _Node->Count(); ++i)
        if (_Node->isLeaf())
            _Out.push_back(_Node->getObject(i));
        else
            CollectInOrder(_Node->getChild(i), _Out);
}

} // namespace

void TPackedRtree::Clear()
{
    fLevels.clear();
    fObjs.clear();
}

void TPackedRtree::Build(const TRtree &Tree)
{
    // Done before the empty check, so an empty tree leaves no levels, which Walk and Count() take
    // as no entries.
    Clear();
    std::vector<TRObject> entries;
    entries.reserve(std::size_t(Tree.Count()));
    CollectInOrder(Tree.Root(), entries);
    if (entries.empty())
        return;
    // Makes room for n boxes, rounded up to whole groups: 20 boxes take (20 + 15) / 16 = 2 groups,
    // the second with 12 unused lanes. The inverted start values let the first min and max in set
    // take over the real box.
    const auto resize = [](TLevel &l, std::size_t n) {
        l.Count = n;
        TGroup empty;
        std::fill(std::begin(empty.MinX), std::end(empty.MinX), INT32_MAX);
        std::fill(std::begin(empty.MinY), std::end(empty.MinY), INT32_MAX);
        std::fill(std::begin(empty.MaxX), std::end(empty.MaxX), INT32_MIN);
        std::fill(std::begin(empty.MaxY), std::end(empty.MaxY), INT32_MIN);
        l.Groups.assign((n + kFan - 1) / kFan, empty);
    };
    // Widens lane i rather than overwriting it, so the same step stores one entry's box at level 0
    // and gathers up to sixteen children's boxes in a level above.
    const auto set = [](TLevel &l, std::size_t i, const TMBR &b) {
        TGroup &g = l.Groups[i / kFan];
        const std::size_t j = i % kFan;
        g.MinX[j] = std::min(g.MinX[j], b.Left.X);
        g.MinY[j] = std::min(g.MinY[j], b.Left.Y);
        g.MaxX[j] = std::max(g.MaxX[j], b.Right.X);
        g.MaxY[j] = std::max(g.MaxY[j], b.Right.Y);
    };
    fObjs.assign((entries.size() + kFan - 1) / kFan, TObjs{});
    // This reference is good only until the push_back below, which may move the levels; the loop
    // therefore takes back() afresh on each pass.
    TLevel &leaves = fLevels.emplace_back();
    resize(leaves, entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        set(leaves, i, entries[i].mbr);
        fObjs[i / kFan].At[i % kFan] = entries[i].obj;
    }
    // Each pass makes one box per group below: 300 entries give 19 leaf groups, then a level of 19
    // boxes in 2 groups, then one of 2 boxes in a single group. Up to 16 entries need level 0
    // alone.
    while (fLevels.back().Count > kFan) {
        TLevel up;
        resize(up, fLevels.back().Groups.size());
        const TLevel &below = fLevels.back();
        for (std::size_t i = 0; i < below.Count; ++i) {
            const TGroup &g = below.Groups[i / kFan];
            const std::size_t j = i % kFan;
            set(up, i / kFan, {{g.MinX[j], g.MinY[j]}, {g.MaxX[j], g.MaxY[j]}});
        }
        fLevels.push_back(std::move(up));
    }
}

std::size_t TPackedRtree::Bytes() const
{
    // Counts reserved storage, not the part in use; clearing fObjs keeps its capacity, so that
    // still counts after Clear().
    std::size_t bytes = fObjs.capacity() * sizeof(TObjs);
    for (const TLevel &l : fLevels)
        bytes += l.Groups.capacity() * sizeof(TGroup);
    return bytes;
}

// Four boxes at once; the query's sides, each in every lane, made once a walk.
struct TPackedRtree::TNarrowLanes
{
#if defined(__SSE2__)
    __m128i X0, Y0, X1, Y1;
    explicit TNarrowLanes(const TMBR &Q)
        : X0(_mm_set1_epi32(Q.Left.X)), Y0(_mm_set1_epi32(Q.Left.Y)), X1(_mm_set1_epi32(Q.Right.X)), Y1(_mm_set1_epi32(Q.Right.Y))
    {
    }
    // Bit j set when box j of the group meets the query.
    unsigned Meets(const TGroup &G) const
    {
        unsigned hits = 0;
        for (std::size_t k = 0; k < kFan; k += 4)
            hits |= MeetsFour(G.MinX + k, G.MinY + k, G.MaxX + k, G.MaxY + k, X0, Y0, X1, Y1) << k;
        return hits;
    }
#else
    TMBR Q;
    explicit TNarrowLanes(const TMBR &_Q) : Q(_Q) {}
    unsigned Meets(const TGroup &G) const
    {
        unsigned hits = 0;
        // Inclusive comparisons make boxes that only touch count as meeting.
        for (std::size_t k = 0; k < kFan; ++k)
            hits |= unsigned((G.MaxX[k] >= Q.Left.X) & (G.MaxY[k] >= Q.Left.Y) & (Q.Right.X >= G.MinX[k]) & (Q.Right.Y >= G.MinY[k])) << k;
        return hits;
    }
#endif
};

#if defined(__x86_64__) || defined(__i386__)
// Eight boxes at once.
struct TPackedRtree::TWideLanes
{
    __m256i X0, Y0, X1, Y1;
    __attribute__((target("avx2"))) explicit TWideLanes(const TMBR &Q)
        : X0(_mm256_set1_epi32(Q.Left.X)), Y0(_mm256_set1_epi32(Q.Left.Y)), X1(_mm256_set1_epi32(Q.Right.X)),
          Y1(_mm256_set1_epi32(Q.Right.Y))
    {
    }
    __attribute__((target("avx2"))) unsigned Meets(const TGroup &G) const
    {
        return MeetsEight(G.MinX, G.MinY, G.MaxX, G.MaxY, X0, Y0, X1, Y1)
               | MeetsEight(G.MinX + 8, G.MinY + 8, G.MaxX + 8, G.MaxY + 8, X0, Y0, X1, Y1) << 8;
    }
};
#endif

// Depth first, each group's children from the first: the entries come in their order. The
// groups of the children a group meets are asked for from memory before the first is compared.
template <class TLanes>
__attribute__((always_inline)) inline void TPackedRtree::Walk(const std::vector<TLevel> &Levels, const TObjs *Objs, const TMBR &Q,
                                                              std::vector<std::uint32_t> &Found)
{
    if (Levels.empty())
        return;
    const TLanes lanes(Q);
    // Up to 16^8 entries.
    constexpr int kMaxLevels = 9;
    const int top = int(Levels.size()) - 1;
    // The group entered at each level, and its children met that are not walked yet.
    std::size_t group[kMaxLevels];
    unsigned hits[kMaxLevels];
    int level = top;
    std::size_t next = 0;
    for (;;) {
        const TLevel &l = Levels[std::size_t(level)];
        unsigned met = lanes.Meets(l.Groups[next]);
        // Unused lanes of the last group could meet an area reaching the ends of the integer
        // range, so their bits are dropped: with Count 20 and next 1, the mask is (1 << 4) - 1,
        // leaving lanes 0 to 3.
        if ((next + 1) * kFan > l.Count)
            met &= (1u << (l.Count - next * kFan)) - 1;
        if (level == 0) {
            // Their objects are read next: asked for now, a line for each eight.
            static_assert(sizeof(TObjs) == 128);
            if (met & 0xFF)
                __builtin_prefetch(Objs[next].At);
            if (met & 0xFF00)
                __builtin_prefetch(Objs[next].At + kFan / 2);
            for (; met; met &= met - 1)
                Found.push_back(std::uint32_t(next * kFan + std::size_t(std::countr_zero(met))));
        } else {
            for (unsigned h = met; h; h &= h - 1) {
                const char *g = reinterpret_cast<const char *>(&Levels[std::size_t(level) - 1].Groups[next * kFan + std::size_t(std::countr_zero(h))]);
                for (std::size_t line = 0; line < sizeof(TGroup); line += 64)
                    __builtin_prefetch(g + line);
            }
        }
        group[level] = next;
        // At level 0 met has been used up to 0, so the loop below climbs at once.
        hits[level] = met;
        // Climbs to the nearest level with a child still to visit; none left at the top ends the
        // walk.
        while (!hits[level]) {
            if (level == top)
                return;
            ++level;
        }
        // The lowest bit is the leftmost child, which keeps the entries in order: group 1, bit 3
        // leads to group 19 one level down. Its bit is cleared only after it has been read here.
        next = group[level] * kFan + std::size_t(std::countr_zero(hits[level]));
        hits[level] &= hits[level] - 1;
        --level;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Walk is forced inline here so that its body is compiled for AVX2 too and can take in TWideLanes'
// methods. Call it only once WideBoxCompares() has agreed.
__attribute__((target("avx2"))) void TPackedRtree::WalkWide(const TMBR &Q, std::vector<std::uint32_t> &Found) const
{
    Walk<TWideLanes>(fLevels, fObjs.data(), Q, Found);
}
#endif

void TPackedRtree::FindInArea(const TMBR &Area, std::vector<std::uint32_t> &Found) const
{
    // The comparisons need the lower corner first: an area from (10, 0) to (2, 5) is searched as
    // (2, 0) to (10, 5).
    const TMBR q{{std::min(Area.Left.X, Area.Right.X), std::min(Area.Left.Y, Area.Right.Y)},
                 {std::max(Area.Left.X, Area.Right.X), std::max(Area.Left.Y, Area.Right.Y)}};
#if defined(__x86_64__) || defined(__i386__)
    if (WideBoxCompares()) {
        WalkWide(q, Found);
        return;
    }
#endif
    Walk<TNarrowLanes>(fLevels, fObjs.data(), q, Found);
}
