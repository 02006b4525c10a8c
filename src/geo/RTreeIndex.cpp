/*
 * Keeps integer boxes with object pointers in a height-balanced tree and finds the entries whose
 * boxes meet a query box. Insertion goes down to one leaf, splits it when full and then corrects
 * the boxes upwards; removal may dissolve a leaf and insert its remaining entries again. A bulk
 * build packs levels from the leaves to the root instead. Each child's box is held twice, in the
 * child and in its parent's array, so a change to a box must reach both before the next descent.
 * The tree owns its nodes but not the objects in its leaves. Several trees can be rebuilt at once,
 * one task per tree.
 */
#include "geo/RTreeIndex.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <climits>
#include <cstddef>
#include <cmath>
#include <numeric>

namespace {

constexpr int kMax = TRNode::MaxEntries;
constexpr int kMin = TRNode::MinEntries;
// A full node plus the one item that did not fit, which is what a split has to distribute.
constexpr int kSplitItems = kMax + 1;

// Neutral start for Include: the first box added replaces all four bounds. It is also the box of a
// node without entries.
constexpr TMBR kInvertedBox{{INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};

// The difference is taken in 64 bits because it can exceed an int: from -2147483648 to 2147483647
// it is 4294967295.
inline std::int64_t Span(int lo, int hi)
{
    return std::int64_t(hi) - lo;
}

inline void Include(TMBR &acc, const TMBR &b)
{
    acc.Left.X = std::min(acc.Left.X, b.Left.X);
    acc.Left.Y = std::min(acc.Left.Y, b.Left.Y);
    acc.Right.X = std::max(acc.Right.X, b.Right.X);
    acc.Right.Y = std::max(acc.Right.Y, b.Right.Y);
}

inline TMBR UnionOf(const TMBR *boxes, int count)
{
    TMBR r = kInvertedBox;
    for (int i = 0; i < count; ++i)
        Include(r, boxes[i]);
    return r;
}

// The product is a double since two full-range sides multiply to about 1.8e19, beyond a signed
// 64-bit integer. A box with equal bounds on one axis has area 0.
inline double AreaOf(const TMBR &b)
{
    return double(Span(b.Left.X, b.Right.X)) * double(Span(b.Left.Y, b.Right.Y));
}

inline double AreaOfUnion(const TMBR &a, const TMBR &b)
{
    TMBR u = a;
    Include(u, b);
    return AreaOf(u);
}

// Boxes that only share an edge or a corner overlap by 0 here, although Intersects accepts them.
inline double OverlapOf(const TMBR &a, const TMBR &b)
{
    const std::int64_t ox = Span(std::max(a.Left.X, b.Left.X), std::min(a.Right.X, b.Right.X));
    const std::int64_t oy = Span(std::max(a.Left.Y, b.Left.Y), std::min(a.Right.Y, b.Right.Y));
    // Both signs are tested before multiplying. For boxes (0,0)-(1,1) and (3,3)-(5,5) both spans
    // are -2, and their product would pass for an overlap of 4.
    if (ox <= 0 || oy <= 0)
        return 0;
    return double(ox) * double(oy);
}

inline double MarginOf(const TMBR &b)
{
    return 2.0 * (double(Span(b.Left.X, b.Right.X)) + double(Span(b.Left.Y, b.Right.Y)));
}

// Bounds are inclusive, so touching boxes intersect. Both boxes need their corners in order, lower
// bounds in Left and upper bounds in Right.
inline bool Intersects(const TMBR &a, const TMBR &b)
{
    return a.Right.X >= b.Left.X && a.Right.Y >= b.Left.Y && b.Right.X >= a.Left.X && b.Right.Y >= a.Left.Y;
}

// A query box that tests many boxes at once: bit i of Hits is set when boxes[i] meets it.
class TQueryBox
{
public:
    explicit TQueryBox(const TMBR &q) : fQ(q)
    {
#if defined(__SSE2__)
        // Lanes: Left.X, Left.Y, Right.X, Right.Y of a box. A box misses when a lower bound
        // lies above the query's upper one or an upper bound below the query's lower one.
        fAbove = _mm_set_epi32(INT_MAX, INT_MAX, q.Right.Y, q.Right.X);
        // The two lanes of each register that have nothing to test hold the extreme int value. No
        // int is above INT_MAX or below INT_MIN, so those lanes cannot report a miss.
        fBelow = _mm_set_epi32(q.Left.Y, q.Left.X, INT_MIN, INT_MIN);
#endif
    }

    std::uint64_t Hits(const TMBR *boxes, int count) const
    {
        // One box must fill one 128-bit register exactly, and each box of a full node needs its
        // own bit in the 64-bit result.
        static_assert(sizeof(TMBR) == 16 && TRNode::MaxEntries <= 64);
        std::uint64_t hits = 0;
        for (int i = 0; i < count; ++i) {
#if defined(__SSE2__)
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(boxes + i));
            // Both comparisons are strict, so a box that touches the query gives no miss and
            // counts as a hit, as in Intersects.
            const __m128i miss = _mm_or_si128(_mm_cmpgt_epi32(b, fAbove), _mm_cmplt_epi32(b, fBelow));
            hits |= std::uint64_t(_mm_movemask_epi8(miss) == 0) << i;
#else
            hits |= std::uint64_t(Intersects(boxes[i], fQ)) << i;
#endif
        }
        return hits;
    }

private:
    TMBR fQ;
#if defined(__SSE2__)
    __m128i fAbove, fBelow;
#endif
};

// Corners put in order: a box given the other way round means the same box.
TRObject Ordered(const TRObject &o)
{
    TRObject r = o;
    if (r.mbr.Left.X > r.mbr.Right.X)
        std::swap(r.mbr.Left.X, r.mbr.Right.X);
    if (r.mbr.Left.Y > r.mbr.Right.Y)
        std::swap(r.mbr.Left.Y, r.mbr.Right.Y);
    return r;
}

// Linear search by pointer. The result is -1 when the child is not there, and also when parent is
// a leaf, because getChild returns null for it.
int SlotOf(const TRNode *parent, const TRNode *child)
{
    for (int i = 0; i < parent->Count(); ++i)
        if (parent->getChild(i) == child)
            return i;
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TMBR
// ---------------------------------------------------------------------------------------------

std::int64_t TMBR::Width() const
{
    // The absolute value makes the width right for corners given in either order, unlike the area
    // and margin helpers, which expect them ordered.
    return std::abs(Span(Left.X, Right.X));
}

std::int64_t TMBR::Height() const
{
    return std::abs(Span(Left.Y, Right.Y));
}

#if defined(__SSE2__)
namespace {

// Two values inside the int range rounded as RoundToInt rounds each, into the low two lanes.
__m128i RoundTwo(__m128d V)
{
    // A lane's mask of 64 bits as the int lanes 0 and 1.
    const auto low = [](__m128d m) { return _mm_shuffle_epi32(_mm_castpd_si128(m), _MM_SHUFFLE(3, 3, 2, 0)); };
    // Truncation goes towards zero, so the next step subtracts 1 where the result lies above V,
    // which gives the floor: -2.5 becomes -2 and then -3.
    const __m128i t = _mm_cvttpd_epi32(V);
    const __m128i f = _mm_add_epi32(t, low(_mm_cmplt_pd(V, _mm_cvtepi32_pd(t))));
    // The distance from the floor, from 0 up to but not including 1, decides whether to round up.
    const __m128d diff = _mm_sub_pd(V, _mm_cvtepi32_pd(f)), half = _mm_set1_pd(0.5);
    const __m128i odd = _mm_cmpeq_epi32(_mm_and_si128(f, _mm_set1_epi32(1)), _mm_set1_epi32(1));
    // A true mask is -1, so subtracting it adds 1. That happens above one half, or at exactly one
    // half when the floor is odd, so ties go to the even number: 2.5 gives 2, 3.5 gives 4 and -2.5
    // gives -2.
    return _mm_sub_epi32(f, _mm_or_si128(low(_mm_cmpgt_pd(diff, half)), _mm_and_si128(low(_mm_cmpeq_pd(diff, half)), odd)));
}

} // namespace
#endif

TMBR MakeMBR(const TRealRect &R)
{
#if defined(__SSE2__)
    // The sides inside the int range (as a rule) two at once, without branches.
    static_assert(offsetof(TRealRect, Right) == offsetof(TRealRect, Left) + sizeof(double) &&
                  offsetof(TRealRect, Bottom) == offsetof(TRealRect, Top) + sizeof(double));
    // Each load reads two neighbouring doubles, which is why the layout is asserted above. The
    // limits are exclusive and leave room for rounding up: 2147483646.9 becomes 2147483647 and
    // still fits an int.
    const __m128d lr = _mm_loadu_pd(&R.Left), tb = _mm_loadu_pd(&R.Top), lo = _mm_set1_pd(-2147483647.0), hi = _mm_set1_pd(2147483647.0);
    // Both lanes must pass, giving mask 3. A NaN fails the comparisons, so such a rectangle takes
    // the path through RoundToInt.
    const auto inside = [&](__m128d v) { return _mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(v, lo), _mm_cmplt_pd(v, hi))) == 3; };
    if (inside(lr) && inside(tb)) {
        const __m128i x = RoundTwo(lr), y = RoundTwo(tb);
        const int l = _mm_cvtsi128_si32(x), r = _mm_cvtsi128_si32(_mm_shuffle_epi32(x, 1)), t = _mm_cvtsi128_si32(y),
                  b = _mm_cvtsi128_si32(_mm_shuffle_epi32(y, 1));
        // The rectangle may have its sides either way round; taking the smaller and larger of each
        // pair puts the corners in order.
        return {{std::min(l, r), std::min(t, b)}, {std::max(l, r), std::max(t, b)}};
    }
#endif
    // Rounding keeps the order, so rounding first is the same as rounding the extremes.
    const int l = RoundToInt(R.Left), r = RoundToInt(R.Right), t = RoundToInt(R.Top), b = RoundToInt(R.Bottom);
    return {{std::min(l, r), std::min(t, b)}, {std::max(l, r), std::max(t, b)}};
}

TRObject MakeRObject(const TRealRect &R, void *Obj)
{
    return {MakeMBR(R), Obj};
}

// ---------------------------------------------------------------------------------------------
// TRNode
// ---------------------------------------------------------------------------------------------

TRNode::~TRNode()
{
    // Deleting an inner node deletes its whole subtree. Code that takes children away before
    // deleting a node must lower FCount first, as ShrinkRoot does. A leaf leaves its objects
    // alone.
    if (!FisLeaf)
        for (int i = 0; i < FCount; ++i)
            delete FKids[i];
}

double TRNode::Area(const TMBR &mbr)
{
    return AreaOf(mbr);
}

double TRNode::margin() const
{
    return MarginOf(fmbr);
}

double TRNode::margin(const TMBR &mbr)
{
    return MarginOf(mbr);
}

double TRNode::Overlap(const TMBR &a, const TMBR &b)
{
    return OverlapOf(a, b);
}

bool TRNode::isIntersected(const TMBR &mbr1, const TMBR &mbr2)
{
    return Intersects(mbr1, mbr2);
}

bool TRNode::Contains(const TMBR &outer, const TMBR &inner)
{
    return outer.Left.X <= inner.Left.X && outer.Left.Y <= inner.Left.Y && inner.Right.X <= outer.Right.X
        && inner.Right.Y <= outer.Right.Y;
}

TRNode *TRNode::getChild(int Index) const
{
    if (FisLeaf || Index < 0 || Index >= FCount)
        return nullptr;
    return FKids[Index];
}

void TRNode::setChild(int Index, TRNode *_node)
{
    // Index may name an existing child or the place right after the last one, which appends. Gaps
    // and null children are ignored without notice.
    if (Index < 0 || Index >= MaxEntries || Index > FCount || _node == nullptr)
        return;
    // A leaf that is given a child becomes an inner node: its entries are dropped and the child
    // goes into slot 0, whatever Index was.
    if (FisLeaf) {
        FisLeaf = false;
        FCount = 0;
        Index = 0;
    }
    FKids[Index] = _node;
    // The parent's copy of the child's box is taken now. Later changes to the child's box reach it
    // through Recompute.
    FBoxes[Index] = _node->fmbr;
    _node->FParent = this;
    if (Index == FCount)
        ++FCount;
}

TRObject TRNode::getObject(int Index) const
{
    if (!FisLeaf || Index < 0 || Index >= FCount)
        return {};
    return {FBoxes[Index], FObjs[Index]};
}

void TRNode::setObject(int Index, const TRObject &obj)
{
    if (Index < 0 || Index >= MaxEntries || Index > FCount)
        return;
    if (!FisLeaf) {
        if (FCount > 0) // an inner node with children does not take entries
            return;
        // An inner node without children turns back into a leaf. Its count is 0 here, so the check
        // above has left only index 0.
        FisLeaf = true;
    }
    FBoxes[Index] = obj.mbr;
    FObjs[Index] = obj.obj;
    if (Index == FCount)
        ++FCount;
}

// ---------------------------------------------------------------------------------------------
// Boxes upwards
// ---------------------------------------------------------------------------------------------

namespace {
struct TPackItem;
}

// Access to the node's internals for the tree's algorithms.
struct TRNodeAccess
{
    static std::vector<TRNode *> PackLevel(std::vector<TPackItem> &items, bool leaves);

    // Recomputes the node's box from its own boxes and stores it in the parent's copy.
    // Returns whether the box changed.
    static bool Recompute(TRNode *n)
    {
        // A node without entries gets the inverted box.
        const TMBR b = UnionOf(n->FBoxes, n->FCount);
        const bool changed = !(b == n->fmbr);
        n->fmbr = b;
        if (TRNode *parent = n->FParent) {
            // The parent's copy is written even when the box did not change, so the two copies
            // agree after this call.
            const int slot = SlotOf(parent, n);
            if (slot >= 0)
                parent->FBoxes[slot] = b;
        }
        return changed;
    }

    // Recomputes boxes from n up to the root; stops at an empty node or where a box stays
    // the same (the boxes above are unions that already hold it).
    static void AdjustUp(TRNode *n)
    {
        while (n != nullptr) {
            const bool changed = Recompute(n);
            if (n->FCount == 0 || !changed)
                return;
            n = n->FParent;
        }
    }

    // Hands every entry under root whose box intersects q to Take(leaf, index), in tree order.
    // The tree is walked a level at a time (the leaves come out in the same order as depth
    // first), so nodes can be fetched from memory a few ahead of the one being tested.
    template <class TTake>
    static void Collect(const TRNode *root, const TQueryBox &q, TTake &&Take)
    {
        // The two lists keep their memory between searches, and each thread has its own. Take must
        // not start the same kind of search on its thread, since that would overwrite the lists
        // being walked.
        thread_local std::vector<const TRNode *> level, below;
        level.assign(1, root);
        for (;;) {
            const std::size_t n = level.size();
            // The tree's operations keep its leaves at one depth, so the first node tells whether
            // the entire level consists of leaves.
            const bool leaves = level[0]->FisLeaf;
            for (std::size_t i = 0; i < std::min(n, kAhead); ++i)
                Prefetch(level[i], leaves);
            below.clear();
            for (std::size_t i = 0; i < n; ++i) {
                if (i + kAhead < n)
                    Prefetch(level[i + kAhead], leaves);
                const TRNode *node = level[i];
                std::uint64_t hits = q.Hits(node->FBoxes, node->FCount);
                if (leaves) {
                    // The lowest set bit is the next index, and hits & (hits - 1) clears it:
                    // binary 1010 yields 1 and then 3. Entries come out in slot order.
                    for (; hits != 0; hits &= hits - 1)
                        Take(node, std::countr_zero(hits));
                } else {
                    for (; hits != 0; hits &= hits - 1)
                        below.push_back(node->FKids[std::countr_zero(hits)]);
                }
            }
            if (leaves || below.empty())
                return;
            // The swap makes the gathered children the next level and hands the old list back for
            // reuse.
            level.swap(below);
        }
    }

    static constexpr std::size_t kAhead = 6;

    // The node's header and boxes, and for a leaf its objects too.
    static void Prefetch(const TRNode *node, bool leaf)
    {
        const char *p = reinterpret_cast<const char *>(node);
        // An inner node's child pointers are left out, as they are read just for the boxes that
        // hit.
        const std::size_t bytes = leaf ? sizeof(TRNode) : offsetof(TRNode, FObjs);
        for (std::size_t off = 0; off < bytes; off += 64)
            __builtin_prefetch(p + off);
    }

    // Closes the gap and keeps the order of the others. The child is not deleted and the parent's
    // box is not recomputed; both are left to the caller.
    static void RemoveChild(TRNode *parent, int slot)
    {
        if (slot < 0)
            return;
        for (int i = slot; i + 1 < parent->FCount; ++i) {
            parent->FBoxes[i] = parent->FBoxes[i + 1];
            parent->FKids[i] = parent->FKids[i + 1];
        }
        --parent->FCount;
    }
};

// ---------------------------------------------------------------------------------------------
// TRtree
// ---------------------------------------------------------------------------------------------

TRtree::TRtree() : FRoot(new TRNode)
{
}

TRtree::~TRtree()
{
    delete FRoot;
}

TRtree::TRtree(TRtree &&other) noexcept : FRoot(other.FRoot), FCount(other.FCount)
{
    // The source gets a fresh empty root, because the other methods use FRoot without testing it
    // for null.
    other.FRoot = new TRNode;
    other.FCount = 0;
}

TRtree &TRtree::operator=(TRtree &&other) noexcept
{
    // Without this test, assigning a tree to itself would end in Clear and lose its entries.
    if (this != &other) {
        std::swap(FRoot, other.FRoot);
        std::swap(FCount, other.FCount);
        other.Clear();
    }
    return *this;
}

// An empty tree is a leaf root without entries, not a null root.
void TRtree::Clear()
{
    delete FRoot;
    FRoot = new TRNode;
    FCount = 0;
}

namespace {

struct TPackItem
{
    TMBR box;
    void *payload; // object (leaf level) or node
};

// Twice the centre: the sum orders boxes just as the centre would, without halving. Bounds 3 and 8
// give 11, for a centre of 5.5. The 64-bit sum cannot overflow.
inline std::int64_t CentreX(const TPackItem &i)
{
    return std::int64_t(i.box.Left.X) + i.box.Right.X;
}

inline std::int64_t CentreY(const TPackItem &i)
{
    return std::int64_t(i.box.Left.Y) + i.box.Right.Y;
}

} // namespace

// Sort-tile-recursive packing of one level: vertical slices by the X of the centres, each cut
// by the Y of the centres into nodes of equal size (between 25 and 50 when there are more
// than 50 items, so every node keeps the minimum fill).
std::vector<TRNode *> TRNodeAccess::PackLevel(std::vector<TPackItem> &items, bool leaves)
{
    const std::size_t n = items.size();
    // Rounded up to the fewest nodes that can hold the items. With 50 per node, 101 items need 3
    // nodes in 2 slices: the first slice takes 2 nodes, the second 1.
    const std::size_t nodes = (n + kMax - 1) / kMax;
    const std::size_t slices = std::size_t(std::ceil(std::sqrt(double(nodes))));
    std::sort(items.begin(), items.end(), [](const TPackItem &a, const TPackItem &b) { return CentreX(a) < CentreX(b); });
    std::vector<TRNode *> out;
    out.reserve(nodes);
    std::size_t first = 0, node = 0;
    for (std::size_t s = 0; s < slices; ++s) {
        const std::size_t nodesHere = nodes / slices + (s < nodes % slices ? 1 : 0);
        // The remainder is spread over the first nodes, one item each: 101 items in 3 nodes give
        // 34, 34 and 33.
        auto sizeOf = [&](std::size_t k) { return n / nodes + (k < n % nodes ? 1 : 0); };
        std::size_t count = 0;
        for (std::size_t k = node; k < node + nodesHere; ++k)
            count += sizeOf(k);
        // Only this slice is sorted by Y, so its range of X from the first sort is kept.
        std::sort(items.begin() + std::ptrdiff_t(first), items.begin() + std::ptrdiff_t(first + count),
                  [](const TPackItem &a, const TPackItem &b) { return CentreY(a) < CentreY(b); });
        for (std::size_t k = node; k < node + nodesHere; ++k) {
            TRNode *nd = new TRNode;
            nd->FisLeaf = leaves;
            const std::size_t size = sizeOf(k);
            for (std::size_t j = 0; j < size; ++j) {
                const TPackItem &it = items[first + j];
                nd->FBoxes[j] = it.box;
                // The payload is stored through FObjs for inner nodes too, while other code reads
                // it as FKids. This relies on both naming the same storage.
                nd->FObjs[j] = it.payload;
                if (!leaves)
                    static_cast<TRNode *>(it.payload)->FParent = nd;
            }
            nd->FCount = int(size);
            // The box must be ready before the level is returned, since Build reads fmbr to pack
            // the level above.
            Recompute(nd);
            out.push_back(nd);
            first += size;
        }
        node += nodesHere;
    }
    return out;
}

void TRtree::Build(const TRObjectsArr &entries)
{
    Clear();
    // Up to one node's worth of entries fits into the leaf root, so plain insertion needs no
    // split.
    if (entries.size() <= std::size_t(kMax)) {
        for (const TRObject &e : entries)
            insertObject(e);
        return;
    }
    std::vector<TPackItem> items(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        items[i] = {Ordered(entries[i]).mbr, entries[i].obj};
    std::vector<TRNode *> level = TRNodeAccess::PackLevel(items, true);
    // Each round packs the nodes of one level as the items of the next. With 50 per node, 5000
    // entries give 100 leaves, then 2 nodes, then the root.
    while (level.size() > 1) {
        items.resize(level.size());
        for (std::size_t i = 0; i < level.size(); ++i)
            items[i] = {level[i]->fmbr, level[i]};
        level = TRNodeAccess::PackLevel(items, false);
    }
    // Until this point FRoot is the empty leaf made by Clear; the packed root takes its place.
    delete FRoot;
    FRoot = level[0];
    FCount = int(entries.size());
}

// Following the first children is enough because the leaves lie at one depth. An empty tree has
// height 1.
int TRtree::Height() const
{
    int h = 1;
    for (const TRNode *n = FRoot; !n->FisLeaf && n->FCount > 0; n = n->FKids[0])
        ++h;
    return h;
}

// Goes down from the root without changing any box. An inner node must have at least one child, as
// its first one is read without a test.
TRNode *TRtree::ChooseLeaf(const TMBR &box) const
{
    TRNode *n = FRoot;
    std::uint8_t cand[kMax], tied[kMax];
    while (!n->FisLeaf) {
        const int count = n->FCount;
        int nCand = 0;
        if (n->FKids[0]->FisLeaf) {
            // Children are leaves: least of area(E) - overlap(child, E).
            const double areaE = AreaOf(box);
            double best = DBL_MAX;
            for (int i = 0; i < count; ++i) {
                // The smallest difference means the largest overlap. A new box of area 100 that
                // overlaps a child by 60 scores 40, and one wholly inside scores 0. For a point or
                // a line the overlaps are all 0, so the children tie and growth decides.
                const double d = areaE - OverlapOf(n->FBoxes[i], box);
                if (d < best) {
                    best = d;
                    // A better value empties the list, and the equality test that follows then
                    // adds this child as its first candidate.
                    nCand = 0;
                }
                if (d == best)
                    cand[nCand++] = std::uint8_t(i);
            }
            if (nCand == 1) {
                n = n->FKids[cand[0]];
                continue;
            }
        } else {
            for (int i = 0; i < count; ++i)
                cand[i] = std::uint8_t(i);
            nCand = count;
        }
        // Least growth of the child's area.
        double bestGrowth = DBL_MAX;
        int nTied = 0;
        for (int c = 0; c < nCand; ++c) {
            const TMBR &b = n->FBoxes[cand[c]];
            // The growth is 0 for each child that already holds the box, so ties are common where
            // children overlap.
            const double growth = AreaOfUnion(b, box) - AreaOf(b);
            if (growth < bestGrowth) {
                bestGrowth = growth;
                nTied = 0;
            }
            if (growth == bestGrowth)
                tied[nTied++] = cand[c];
        }
        int pick = tied[0];
        if (nTied > 1) { // smallest area, first in child order among equals
            double bestArea = AreaOf(n->FBoxes[pick]);
            for (int t = 1; t < nTied; ++t) {
                const double a = AreaOf(n->FBoxes[tied[t]]);
                if (a < bestArea) {
                    bestArea = a;
                    pick = tied[t];
                }
            }
        }
        n = n->FKids[pick];
    }
    return n;
}

void TRtree::insertObject(const TRObject &entry)
{
    const TRObject obj = Ordered(entry);
    // Counted before the entry is placed. Split does not touch FCount, so the number is right on
    // both paths.
    ++FCount;
    TRNode *leaf = ChooseLeaf(obj.mbr);
    if (leaf->FCount < kMax) {
        leaf->FBoxes[leaf->FCount] = obj.mbr;
        leaf->FObjs[leaf->FCount] = obj.obj;
        ++leaf->FCount;
        TRNodeAccess::AdjustUp(leaf);
    } else {
        Split(leaf, obj.mbr, obj.obj);
    }
}

namespace {

// Chooses how to split 51 boxes: the two groups are the first m and the rest of order[].
struct TSplitChoice
{
    std::uint8_t order[kSplitItems];
    int m = kMin;
};

// The axis is the one with the smaller sum of margins over its two orders and their permitted
// cuts, with Y taken when the sums are equal. The cut is then one with the least overlap between
// the two groups on that axis.
void ChooseSplit(const TMBR *boxes, TSplitChoice &choice)
{
    // Orders: per axis by lower bound and by upper bound.
    std::uint8_t orders[2][2][kSplitItems];
    // prefix[..][k] is the union of the first k boxes in an order and suffix[..][k] that of the
    // boxes from k on. A cut at m is thus judged from two ready boxes instead of uniting 51 each
    // time.
    TMBR prefix[2][2][kSplitItems + 1], suffix[2][2][kSplitItems + 1];
    double marginSum[2] = {0, 0};
    for (int axis = 0; axis < 2; ++axis) {
        for (int bound = 0; bound < 2; ++bound) {
            std::uint8_t *ord = orders[axis][bound];
            std::iota(ord, ord + kSplitItems, std::uint8_t(0));
            auto key = [&](std::uint8_t i) {
                const TPoint &p = bound == 0 ? boxes[i].Left : boxes[i].Right;
                return axis == 0 ? p.X : p.Y;
            };
            std::sort(ord, ord + kSplitItems, [&](std::uint8_t a, std::uint8_t b) { return key(a) < key(b); });
            TMBR *pre = prefix[axis][bound], *suf = suffix[axis][bound];
            pre[0] = kInvertedBox;
            for (int i = 0; i < kSplitItems; ++i) {
                pre[i + 1] = pre[i];
                Include(pre[i + 1], boxes[ord[i]]);
            }
            suf[kSplitItems] = kInvertedBox;
            for (int i = kSplitItems - 1; i >= 0; --i) {
                suf[i] = suf[i + 1];
                Include(suf[i], boxes[ord[i]]);
            }
            // These limits leave at least kMin boxes in each group.
            for (int m = kMin; m <= kSplitItems - kMin; ++m)
                marginSum[axis] += MarginOf(pre[m]) + MarginOf(suf[m]);
        }
    }
    const int axis = marginSum[0] < marginSum[1] ? 0 : 1;
    double bestOverlap = DBL_MAX, bestArea = DBL_MAX;
    int bestBound = 0;
    for (int bound = 0; bound < 2; ++bound) {
        const TMBR *pre = prefix[axis][bound], *suf = suffix[axis][bound];
        for (int m = kMin; m <= kSplitItems - kMin; ++m) {
            const double overlap = OverlapOf(pre[m], suf[m]);
            if (overlap < bestOverlap) {
                bestOverlap = overlap;
                bestBound = bound;
                choice.m = m;
            } else if (overlap == bestOverlap) {
                const double area = AreaOf(pre[m]) + AreaOf(suf[m]);
                if (area < bestArea) {
                    bestArea = area;
                    bestBound = bound;
                    choice.m = m;
                }
            }
        }
    }
    std::copy(orders[axis][bestBound], orders[axis][bestBound] + kSplitItems, choice.order);
}

} // namespace

// The node must be full, since kMax items are copied from it. For an inner node, extra is a child
// node and not an object.
void TRtree::Split(TRNode *node, const TMBR &extraBox, void *extra)
{
    // A root first gets a new root above it, so the code below can rely on a parent. This is where
    // insertion makes the tree taller.
    if (node == FRoot) {
        TRNode *root = new TRNode;
        root->FisLeaf = false;
        root->FKids[0] = node;
        root->FBoxes[0] = node->fmbr;
        root->FCount = 1;
        node->FParent = root;
        FRoot = root;
    }
    // The node's items in order, the new one last.
    TMBR boxes[kSplitItems];
    void *items[kSplitItems];
    // Copies are needed because the loop below refills the node's own arrays in a different order.
    std::copy(node->FBoxes, node->FBoxes + kMax, boxes);
    std::copy(node->FObjs, node->FObjs + kMax, items);
    boxes[kMax] = extraBox;
    items[kMax] = extra;

    TSplitChoice choice;
    ChooseSplit(boxes, choice);

    TRNode *sibling = new TRNode;
    sibling->FisLeaf = node->FisLeaf;
    node->FCount = 0;
    for (int i = 0; i < kSplitItems; ++i) {
        TRNode *dest = i < choice.m ? node : sibling;
        const int k = dest->FCount++;
        dest->FBoxes[k] = boxes[choice.order[i]];
        dest->FObjs[k] = items[choice.order[i]];
        // Children that move to the sibling, and the extra one, must point to their new parent, or
        // later box updates would climb the wrong branch.
        if (!dest->FisLeaf)
            dest->FKids[k]->FParent = dest;
    }
    // This also puts the node's new box into the parent, which must happen before the parent's
    // boxes are copied by a further split or united by AdjustUp.
    TRNodeAccess::Recompute(node);
    TRNodeAccess::Recompute(sibling); // no parent yet

    TRNode *parent = node->FParent;
    if (parent->FCount >= kMax) {
        // The parent is full too, so it is split with the sibling as its extra item. That call
        // links the sibling to whichever half receives it and finishes the boxes above.
        Split(parent, sibling->fmbr, sibling);
        return;
    }
    sibling->FParent = parent;
    parent->FKids[parent->FCount] = sibling;
    parent->FBoxes[parent->FCount] = sibling->fmbr;
    ++parent->FCount;
    TRNodeAccess::AdjustUp(parent);
}

// An entry is recognised by its object pointer alone; the box just steers the descent. The box
// passed must therefore meet the stored boxes on the way down, or the entry is not found. With
// duplicates the first in tree order wins, and leaf and index stay untouched on failure.
bool TRtree::FindLeaf(TRNode *node, const TRObject &obj, TRNode *&leaf, int &index) const
{
    if (node->FisLeaf) {
        for (int i = 0; i < node->FCount; ++i)
            if (node->FObjs[i] == obj.obj) {
                leaf = node;
                index = i;
                return true;
            }
        return false;
    }
    // Sibling boxes may overlap, so a failed branch is followed by a try in the next one that
    // meets the box.
    for (int i = 0; i < node->FCount; ++i)
        if (Intersects(node->FBoxes[i], obj.mbr) && FindLeaf(node->FKids[i], obj, leaf, index))
            return true;
    return false;
}

void TRtree::ShrinkRoot()
{
    // A root with a single child adds a level without dividing anything, so the child takes over,
    // repeatedly if needed.
    while (!FRoot->FisLeaf && FRoot->FCount == 1) {
        TRNode *child = FRoot->FKids[0];
        FRoot->FCount = 0; // the old root no longer owns it
        delete FRoot;
        child->FParent = nullptr;
        FRoot = child;
    }
    // An inner root that lost its last child becomes an empty leaf, so that ChooseLeaf stops at it
    // instead of reading a first child.
    if (!FRoot->FisLeaf && FRoot->FCount == 0) {
        FRoot->FisLeaf = true;
        FRoot->fmbr = kInvertedBox;
    }
}

void TRtree::RemoveAt(TRNode *leaf, int index)
{
    --FCount;
    for (int i = index; i + 1 < leaf->FCount; ++i) {
        leaf->FBoxes[i] = leaf->FBoxes[i + 1];
        leaf->FObjs[i] = leaf->FObjs[i + 1];
    }
    --leaf->FCount;

    // The root may hold fewer than kMin entries; another leaf may not after a removal.
    if (leaf == FRoot || leaf->FCount >= kMin) {
        TRNodeAccess::AdjustUp(leaf);
        return;
    }
    // Dissolve the leaf: keep its entries aside, drop it and every ancestor it leaves empty.
    TRObject keep[kMax];
    const int nKeep = leaf->FCount;
    for (int i = 0; i < nKeep; ++i)
        keep[i] = {leaf->FBoxes[i], leaf->FObjs[i]};
    TRNode *child = leaf;
    TRNode *parent = leaf->FParent;
    for (;;) {
        TRNodeAccess::RemoveChild(parent, SlotOf(parent, child));
        // The child holds no children at this point: it is either the leaf or an ancestor just
        // emptied, so this frees one node. An ancestor that still has some children stays, even
        // with fewer than kMin.
        delete child;
        if (parent == FRoot || parent->FCount > 0)
            break;
        child = parent;
        parent = parent->FParent;
    }
    // Boxes and root are put right before the insertions below, because ChooseLeaf reads both.
    TRNodeAccess::AdjustUp(parent);
    ShrinkRoot();
    // insertObject counts the kept entries again. Starting from 100 entries, FCount is 99, then 99
    // - nKeep, and 99 once more at the end.
    FCount -= nKeep;
    for (int i = 0; i < nKeep; ++i)
        insertObject(keep[i]);
}

// An entry that is not found leaves the tree as it was.
void TRtree::deleteObject(const TRObject &obj)
{
    TRNode *leaf = nullptr;
    int index = -1;
    if (FindLeaf(FRoot, Ordered(obj), leaf, index))
        RemoveAt(leaf, index);
}

void TRtree::updateObject(const TRObject &oldEntry, const TRObject &newEntry)
{
    const TRObject oldObj = Ordered(oldEntry), newObj = Ordered(newEntry);
    TRNode *leaf = nullptr;
    int index = -1;
    if (FindLeaf(FRoot, oldObj, leaf, index)) {
        // If the new box lies inside the leaf's box, the boxes above hold it as well and the entry
        // is changed in place: in a leaf spanning 0 to 100, a move from 10-20 to 30-40 needs no
        // restructuring. The leaf's box is not tightened, so it may stay larger than the union of
        // its entries.
        if (TRNode::Contains(leaf->fmbr, newObj.mbr)) {
            leaf->FBoxes[index] = newObj.mbr;
            leaf->FObjs[index] = newObj.obj;
            return;
        }
        RemoveAt(leaf, index);
    }
    // Reached after the removal, and also when the old entry was not found; in that case the new
    // one is simply added.
    insertObject(newObj);
}

// Aligned to a cache line, so that the walk's loops keep their place whatever code comes before
// them: a shift of the function alone moved the search's time by a fifth.
__attribute__((aligned(64))) void TRtree::findObjectsInArea(const TMBR &mbr, TElementsArr &obj, int MinRectSize) const
{
    Q_UNUSED(MinRectSize);
    // Hits are appended, so earlier contents of obj remain. The stored boxes are tested, not the
    // shapes of the objects.
    TRNodeAccess::Collect(FRoot, TQueryBox(Ordered({mbr, nullptr}).mbr), [&obj](const TRNode *leaf, int i) { obj.push_back(leaf->FObjs[i]); });
}

void TRtree::findEntriesInArea(const TMBR &mbr, TRObjectsArr &entries) const
{
    // The boxes returned are those stored in the leaves, with their corners in order.
    TRNodeAccess::Collect(FRoot, TQueryBox(Ordered({mbr, nullptr}).mbr),
                          [&entries](const TRNode *leaf, int i) { entries.push_back({leaf->FBoxes[i], leaf->FObjs[i]}); });
}

void TRtree::findObjectsInArea(const TRealRect &R, TElementsArr &obj, int MinRectSize) const
{
    // The real rectangle is rounded to integers first, so the search compares the same kind of box
    // as MakeRObject stores.
    findObjectsInArea(MakeMBR(R), obj, MinRectSize);
}

// ---------------------------------------------------------------------------------------------
// Parallel rebuild
// ---------------------------------------------------------------------------------------------

int ParallelForEachTree(int count, const std::function<void(int)> &build)
{
    // Returns how many calls of build threw, after all have ended; 0 also stands for nothing to
    // do. Calls run at the same time on different threads, so build must not change data shared
    // between indexes without its own locking.
    if (count <= 0)
        return 0;
    std::vector<int> indexes(static_cast<size_t>(count));
    std::iota(indexes.begin(), indexes.end(), 0);
    std::atomic<int> failed{0};
    QThreadPool pool; // own pool: one task per tree, not limited by other users of the global pool
    // No more threads than trees: 3 trees on an 8-thread machine use 3.
    pool.setMaxThreadCount(std::max(1, std::min(count, QThread::idealThreadCount())));
    QtConcurrent::blockingMap(&pool, indexes, [&](int i) {
        // Caught inside the task, so that one failing tree does not stop the others. What was
        // thrown is dropped and only counted.
        try {
            build(i);
        } catch (...) {
            failed.fetch_add(1);
        }
    });
    return failed.load();
}

// A tree should appear in one job only, since jobs run in parallel and Build works without a lock.
// The entries must stay unchanged until this returns.
int RebuildRTrees(const std::vector<TRtreeBuildJob> &jobs)
{
    return ParallelForEachTree(int(jobs.size()), [&](int i) {
        const TRtreeBuildJob &job = jobs[size_t(i)];
        // A job without a tree is skipped and not counted as failed; one without entries empties
        // its tree.
        if (job.Tree == nullptr)
            return;
        if (job.Entries != nullptr)
            job.Tree->Build(*job.Entries);
        else
            job.Tree->Clear();
    });
}
