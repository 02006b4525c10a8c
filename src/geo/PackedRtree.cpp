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
    Clear();
    std::vector<TRObject> entries;
    entries.reserve(std::size_t(Tree.Count()));
    CollectInOrder(Tree.Root(), entries);
    if (entries.empty())
        return;
    const auto padded = [](std::size_t n) { return (n + kFan - 1) / kFan * kFan; };
    const auto resize = [&padded](TLevel &l, std::size_t n) {
        l.Count = n;
        l.MinX.assign(padded(n), INT32_MAX);
        l.MinY.assign(padded(n), INT32_MAX);
        l.MaxX.assign(padded(n), INT32_MIN);
        l.MaxY.assign(padded(n), INT32_MIN);
    };
    fObjs.resize(entries.size());
    TLevel &leaves = fLevels.emplace_back();
    resize(leaves, entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TMBR &b = entries[i].mbr;
        leaves.MinX[i] = b.Left.X;
        leaves.MinY[i] = b.Left.Y;
        leaves.MaxX[i] = b.Right.X;
        leaves.MaxY[i] = b.Right.Y;
        fObjs[i] = entries[i].obj;
    }
    while (fLevels.back().Count > kFan) {
        const std::size_t n = (fLevels.back().Count + kFan - 1) / kFan;
        TLevel up;
        resize(up, n);
        const TLevel &below = fLevels.back();
        for (std::size_t g = 0; g < n; ++g)
            for (std::size_t i = g * kFan; i < std::min(below.Count, (g + 1) * kFan); ++i) {
                up.MinX[g] = std::min(up.MinX[g], below.MinX[i]);
                up.MinY[g] = std::min(up.MinY[g], below.MinY[i]);
                up.MaxX[g] = std::max(up.MaxX[g], below.MaxX[i]);
                up.MaxY[g] = std::max(up.MaxY[g], below.MaxY[i]);
            }
        fLevels.push_back(std::move(up));
    }
}

std::size_t TPackedRtree::Bytes() const
{
    std::size_t bytes = fObjs.capacity() * sizeof(void *);
    for (const TLevel &l : fLevels)
        bytes += (l.MinX.capacity() + l.MinY.capacity() + l.MaxX.capacity() + l.MaxY.capacity()) * sizeof(std::int32_t);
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
    // Bit j set when box From + j (j < kFan) of the level meets the query.
    unsigned Group(const TLevel &L, std::size_t From) const
    {
        unsigned hits = 0;
        for (std::size_t k = 0; k < kFan; k += 4)
            hits |= MeetsFour(L.MinX.data() + From + k, L.MinY.data() + From + k, L.MaxX.data() + From + k, L.MaxY.data() + From + k, X0, Y0,
                              X1, Y1)
                    << k;
        return hits;
    }
#else
    TMBR Q;
    explicit TNarrowLanes(const TMBR &_Q) : Q(_Q) {}
    unsigned Group(const TLevel &L, std::size_t From) const
    {
        unsigned hits = 0;
        for (std::size_t k = 0; k < kFan; ++k) {
            const std::size_t i = From + k;
            hits |= unsigned((L.MaxX[i] >= Q.Left.X) & (L.MaxY[i] >= Q.Left.Y) & (Q.Right.X >= L.MinX[i]) & (Q.Right.Y >= L.MinY[i])) << k;
        }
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
    __attribute__((target("avx2"))) unsigned Group(const TLevel &L, std::size_t From) const
    {
        const std::int32_t *x0 = L.MinX.data() + From, *y0 = L.MinY.data() + From, *x1 = L.MaxX.data() + From, *y1 = L.MaxY.data() + From;
        return MeetsEight(x0, y0, x1, y1, X0, Y0, X1, Y1) | MeetsEight(x0 + 8, y0 + 8, x1 + 8, y1 + 8, X0, Y0, X1, Y1) << 8;
    }
};
#endif

// Depth first, each group's children from the first: the entries come in their order.
template <class TLanes>
__attribute__((always_inline)) inline void TPackedRtree::Walk(const std::vector<TLevel> &Levels, const TMBR &Q,
                                                              std::vector<std::uint32_t> &Found)
{
    if (Levels.empty())
        return;
    const TLanes lanes(Q);
    // The group's boxes that are not padding (a level's last group may have some).
    const auto real = [](const TLevel &L, std::size_t From) { return From + kFan <= L.Count ? 0xFFFFu : (1u << (L.Count - From)) - 1; };
    // Up to 16^8 entries.
    constexpr int kMaxLevels = 9;
    const int top = int(Levels.size()) - 1;
    std::size_t from[kMaxLevels];
    unsigned hits[kMaxLevels];
    int level = top;
    from[top] = 0;
    hits[top] = lanes.Group(Levels[std::size_t(top)], 0) & real(Levels[std::size_t(top)], 0);
    for (;;) {
        if (level == 0) {
            for (unsigned h = hits[0]; h; h &= h - 1)
                Found.push_back(std::uint32_t(from[0] + std::size_t(std::countr_zero(h))));
            if (top == 0)
                return;
            level = 1;
        }
        if (!hits[level]) {
            if (level == top)
                return;
            ++level;
            continue;
        }
        const std::size_t child = (from[level] + std::size_t(std::countr_zero(hits[level]))) * kFan;
        hits[level] &= hits[level] - 1;
        --level;
        from[level] = child;
        hits[level] = lanes.Group(Levels[std::size_t(level)], child) & real(Levels[std::size_t(level)], child);
    }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void TPackedRtree::WalkWide(const TMBR &Q, std::vector<std::uint32_t> &Found) const
{
    Walk<TWideLanes>(fLevels, Q, Found);
}
#endif

void TPackedRtree::FindInArea(const TMBR &Area, std::vector<std::uint32_t> &Found) const
{
    const TMBR q{{std::min(Area.Left.X, Area.Right.X), std::min(Area.Left.Y, Area.Right.Y)},
                 {std::max(Area.Left.X, Area.Right.X), std::max(Area.Left.Y, Area.Right.Y)}};
#if defined(__x86_64__) || defined(__i386__)
    if (WideBoxCompares()) {
        WalkWide(q, Found);
        return;
    }
#endif
    Walk<TNarrowLanes>(fLevels, q, Found);
}
