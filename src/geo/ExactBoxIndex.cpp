#include "geo/ExactBoxIndex.h"
#include "geo/BoxCompares.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Position of (x, y) on the Hilbert curve over a 65536 x 65536 grid.
std::uint32_t HilbertIndex(std::uint32_t x, std::uint32_t y)
{
    std::uint32_t d = 0;
    for (std::uint32_t s = 1u << 15; s > 0; s >>= 1) {
        const std::uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
        d += s * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = 0xFFFF - x;
                y = 0xFFFF - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

} // namespace

TMBR TExactBoxIndex::Ordered(const TMBR &B)
{
    return {{std::min(B.Left.X, B.Right.X), std::min(B.Left.Y, B.Right.Y)}, {std::max(B.Left.X, B.Right.X), std::max(B.Left.Y, B.Right.Y)}};
}

bool TExactBoxIndex::FewAreas(const TMBR &Q, const std::vector<TWideBox> &Areas, std::size_t Direct, TFewAreas &Few)
{
    const std::size_t n = Areas.size();
    Few.Count = n;
    // Up to Direct areas are all compared at once: no runs. A run with no area that may meet a
    // box meets nothing.
    Few.RunQuads = n > Direct ? ((n + 3) / 4 + 3) / 4 : 0;
    std::uint64_t some = 0;
    std::int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (std::size_t k = 0; k < n; ++k) {
        // Cut to Q, so within the range of whole boxes; one beyond it meets none of them.
        const TWideBox &a = Areas[k];
        const bool in = (a.Left <= INT32_MAX) & (a.Top <= INT32_MAX) & (a.Right >= INT32_MIN) & (a.Bottom >= INT32_MIN);
        const auto cut = [](std::int64_t v, std::int32_t lo, std::int32_t hi) { return std::int32_t(std::clamp<std::int64_t>(v, lo, hi)); };
        const std::int32_t l = cut(a.Left, Q.Left.X, INT32_MAX), t = cut(a.Top, Q.Left.Y, INT32_MAX), r = cut(a.Right, INT32_MIN, Q.Right.X),
                           b = cut(a.Bottom, INT32_MIN, Q.Right.Y);
        Few.MinX[k] = l;
        Few.MinY[k] = t;
        Few.MaxX[k] = r;
        Few.MaxY[k] = b;
        some |= std::uint64_t(in) << k;
        if (in) {
            x0 = std::min(x0, l);
            y0 = std::min(y0, t);
            x1 = std::max(x1, r);
            y1 = std::max(y1, b);
        }
    }
    Few.Some = some;
    Few.Union = {{x0, y0}, {x1, y1}};
    if (Few.RunQuads) {
        std::fill_n(Few.RunMinX, 4 * Few.RunQuads, INT32_MAX);
        std::fill_n(Few.RunMinY, 4 * Few.RunQuads, INT32_MAX);
        std::fill_n(Few.RunMaxX, 4 * Few.RunQuads, INT32_MIN);
        std::fill_n(Few.RunMaxY, 4 * Few.RunQuads, INT32_MIN);
        for (std::uint64_t m = some; m; m &= m - 1) {
            const std::size_t k = std::size_t(std::countr_zero(m)), r = k / 4;
            Few.RunMinX[r] = std::min(Few.RunMinX[r], Few.MinX[k]);
            Few.RunMinY[r] = std::min(Few.RunMinY[r], Few.MinY[k]);
            Few.RunMaxX[r] = std::max(Few.RunMaxX[r], Few.MaxX[k]);
            Few.RunMaxY[r] = std::max(Few.RunMaxY[r], Few.MaxY[k]);
        }
    }
    return some != 0;
}

void TExactBoxIndex::Clear()
{
    fLevels.clear();
    fEntries.clear();
    fPoints.clear();
    fFirst.clear();
    fQuads.clear();
    fQuadFirst.clear();
    fPacked.clear();
    fRank.clear();
    fByRank.clear();
    fObjByRank.clear();
}

void TExactBoxIndex::Build(std::vector<TExactBoxEntry> Entries, const std::vector<TRealPoint> &Points, const std::vector<std::uint32_t> &First)
{
    Clear();
    const std::size_t n = Entries.size();
    if (n == 0)
        return;
    std::vector<TMBR> boxes(n);
    std::int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    for (std::size_t i = 0; i < n; ++i) {
        boxes[i] = MakeMBR(Entries[i].Box);
        const std::int64_t cx = std::int64_t(boxes[i].Left.X) + boxes[i].Right.X, cy = std::int64_t(boxes[i].Left.Y) + boxes[i].Right.Y;
        x0 = std::min(x0, cx);
        x1 = std::max(x1, cx);
        y0 = std::min(y0, cy);
        y1 = std::max(y1, cy);
    }
    // Entries in Hilbert order of their centres, so that a group of neighbours in the order is a
    // group of neighbours on the plane.
    const double sx = x1 > x0 ? 65535.0 / double(x1 - x0) : 0, sy = y1 > y0 ? 65535.0 / double(y1 - y0) : 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t cx = std::int64_t(boxes[i].Left.X) + boxes[i].Right.X, cy = std::int64_t(boxes[i].Left.Y) + boxes[i].Right.Y;
        order[i] = {HilbertIndex(std::uint32_t(double(cx - x0) * sx), std::uint32_t(double(cy - y0) * sy)), std::uint32_t(i)};
    }
    std::sort(order.begin(), order.end());
    fEntries.reserve(n);
    std::vector<TMBR> level(n);
    for (std::size_t i = 0; i < n; ++i) {
        fEntries.push_back(Entries[order[i].second]);
        level[i] = boxes[order[i].second];
    }
    if (First.size() == n + 1) {
        fPoints.reserve(Points.size());
        fFirst.reserve(n + 1);
        for (std::size_t i = 0; i < n; ++i) {
            fFirst.push_back(std::uint32_t(fPoints.size()));
            const std::uint32_t k = order[i].second;
            fPoints.insert(fPoints.end(), Points.begin() + First[k], Points.begin() + First[k + 1]);
        }
        fFirst.push_back(std::uint32_t(fPoints.size()));
        fQuadFirst.reserve(n + 1);
        fPacked.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            fQuadFirst.push_back(std::uint32_t(fQuads.size()));
            const std::span<const TRealPoint> run(fPoints.data() + fFirst[i], fPoints.data() + fFirst[i + 1]);
            fPacked.push_back(run.empty() || TFigureCells::AppendQuads(run.subspan(1), fQuads));
        }
        fQuadFirst.push_back(std::uint32_t(fQuads.size()));
    }
    fByRank.resize(n);
    std::iota(fByRank.begin(), fByRank.end(), 0u);
    std::sort(fByRank.begin(), fByRank.end(), [this](std::uint32_t a, std::uint32_t b) {
        const TExactBoxEntry &x = fEntries[a], &y = fEntries[b];
        if (x.Key != y.Key)
            return x.Key < y.Key;
        if (x.Obj != y.Obj)
            return std::less<const void *>()(x.Obj, y.Obj);
        return a < b;
    });
    fRank.resize(n);
    fObjByRank.resize(n);
    for (std::size_t r = 0; r < n; ++r) {
        fRank[fByRank[r]] = std::uint32_t(r);
        fObjByRank[r] = fEntries[fByRank[r]].Obj;
    }
    // Whether an entry's exact box lies within one of its rounded box: finite and far within the
    // range of whole boxes, where the rounding is to the nearest.
    std::vector<std::uint8_t> close(n);
    std::vector<unsigned> common(n);
    for (std::size_t i = 0; i < n; ++i) {
        const TRealRect &b = fEntries[i].Box;
        close[i] = std::fabs(b.Left) < 1e9 && std::fabs(b.Right) < 1e9 && std::fabs(b.Top) < 1e9 && std::fabs(b.Bottom) < 1e9;
        common[i] = fEntries[i].Flags;
    }
    // Each level by column, its groups padded to kFan.
    const auto add = [this](const std::vector<TMBR> &boxes) {
        TLevel l;
        l.Count = boxes.size();
        const std::size_t padded = (boxes.size() + kFan - 1) / kFan * kFan;
        for (auto *c : {&l.MinX, &l.MinY, &l.MaxX, &l.MaxY})
            c->assign(padded, 0);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            l.MinX[i] = boxes[i].Left.X;
            l.MinY[i] = boxes[i].Left.Y;
            l.MaxX[i] = boxes[i].Right.X;
            l.MaxY[i] = boxes[i].Right.Y;
        }
        fLevels.push_back(std::move(l));
    };
    std::vector<TMBR> below = std::move(level);
    add(below);
    while (below.size() > kFan) {
        std::vector<TMBR> up((below.size() + kFan - 1) / kFan);
        for (std::size_t g = 0; g < up.size(); ++g) {
            TMBR b = below[g * kFan];
            for (std::size_t i = g * kFan + 1; i < std::min((g + 1) * kFan, below.size()); ++i) {
                b.Left.X = std::min(b.Left.X, below[i].Left.X);
                b.Left.Y = std::min(b.Left.Y, below[i].Left.Y);
                b.Right.X = std::max(b.Right.X, below[i].Right.X);
                b.Right.Y = std::max(b.Right.Y, below[i].Right.Y);
            }
            up[g] = b;
        }
        add(up);
        // Each node's closeness and common flags from its children's.
        TLevel &l = fLevels.back();
        l.Close.assign(up.size(), 1);
        l.Common.assign(up.size(), ~0u);
        for (std::size_t i = 0; i < below.size(); ++i) {
            l.Close[i / kFan] &= close[i];
            l.Common[i / kFan] &= common[i];
        }
        close = l.Close;
        common = l.Common;
        below = std::move(up);
    }
}

template <class TLanes>
__attribute__((always_inline)) inline void TExactBoxIndex::MeetFew(const TLevel &L, std::size_t Group, std::uint64_t Parent, const TFewAreas &F,
                                                                   TGroupMet &Out)
{
    const std::size_t from = Group * kFan;
    const TColumns c(L);
    // The padding of the last group meets nothing.
    const unsigned real = from + kFan <= L.Count ? (1u << kFan) - 1 : (1u << (L.Count - from)) - 1;
    unsigned hits = 0;
    Out.From = from;
    if (AtMost(Parent, kByArea)) {
        // The group's boxes meeting each area, then each box's areas from those.
        unsigned by[kByArea] = {};
        int area[kByArea] = {};
        std::size_t n = 0;
        for (std::uint64_t m = Parent; m; m &= m - 1, ++n) {
            area[n] = std::countr_zero(m);
            by[n] = TLanes::Group(c, from, F.Areas().Box(std::size_t(area[n]))) & real;
            hits |= by[n];
        }
        for (unsigned h = hits; h; h &= h - 1) {
            const int j = std::countr_zero(h);
            std::uint64_t m = 0;
            for (std::size_t t = 0; t < kByArea; ++t)
                m |= std::uint64_t(by[t] >> j & 1) << area[t];
            Out.Met[j] = m;
        }
    } else
        for (unsigned n = TLanes::Group(c, from, F.Union) & real; n; n &= n - 1) {
            const std::size_t j = std::size_t(std::countr_zero(n));
            Out.Met[j] = TLanes::Few(F, L.Box(from + j));
            hits |= unsigned(Out.Met[j] != 0) << j;
        }
    Out.Hits = hits;
}

template <class TLanes>
__attribute__((always_inline)) inline void TExactBoxIndex::WalkFew(const TFewAreas &F, TFound &Found) const
{
    // A group of each level on the way down from the top, with its boxes not yet entered (an
    // index of int entries has at most eight levels).
    constexpr int kDepth = 16;
    TGroupMet at[kDepth];
    const int top = int(fLevels.size()) - 1;
    int level = top;
    const auto take = [this, &Found](const TGroupMet &G) {
        for (unsigned h = G.Hits; h; h &= h - 1) {
            const std::size_t j = std::size_t(std::countr_zero(h)), i = G.From + j;
            const char *e = reinterpret_cast<const char *>(&fEntries[i].Box);
            __builtin_prefetch(e);
            __builtin_prefetch(e + sizeof(TRealRect) - 1);
            Found.emplace_back(i, G.Met[j]);
        }
    };
    MeetFew<TLanes>(fLevels[std::size_t(top)], 0, F.Some, F, at[top]);
    if (top == 0) {
        take(at[0]);
        return;
    }
    while (level <= top) {
        TGroupMet &g = at[level];
        if (!g.Hits) {
            ++level;
            continue;
        }
        const std::size_t j = std::size_t(std::countr_zero(g.Hits));
        g.Hits &= g.Hits - 1;
        MeetFew<TLanes>(fLevels[std::size_t(level - 1)], g.From + j, g.Met[j], F, at[level - 1]);
        if (level == 1)
            take(at[0]);
        else
            --level;
    }
}

// Four boxes at once.
struct TExactBoxIndex::TNarrowLanes
{
    // Bit j set when box j (j < kFan) of the columns meets Q.
    static unsigned Group(const TColumns &C, std::size_t From, const TMBR &Q)
    {
        const TQuery q(Q);
        unsigned hits = 0;
        for (std::size_t k = 0; k < kFan; k += 4)
            hits |= MeetsQuad(C, From + k, q) << k;
        return hits;
    }
    static std::uint64_t Few(const TFewAreas &F, const TMBR &Box) { return MeetsFew(F, Box); }
};

#if defined(__x86_64__) || defined(__i386__)
// Eight boxes at once.
struct TExactBoxIndex::TWideLanes
{
    __attribute__((target("avx2"))) static unsigned Group(const TColumns &C, std::size_t From, const TMBR &Q)
    {
        return MeetsSixteen(C.MinX + From, C.MinY + From, C.MaxX + From, C.MaxY + From, Q.Left.X, Q.Left.Y, Q.Right.X, Q.Right.Y);
    }
    // Up to kWideDirectAreas areas (their columns hold kFewAreas) all compared, eight at a time;
    // more, by their runs.
    __attribute__((target("avx2"))) static std::uint64_t Few(const TFewAreas &F, const TMBR &Box)
    {
        static_assert(kFewAreas % 8 == 0);
        if (F.Count > kWideDirectAreas)
            return MeetsFew(F, Box);
        const __m256i qx0 = _mm256_set1_epi32(Box.Left.X), qy0 = _mm256_set1_epi32(Box.Left.Y), qx1 = _mm256_set1_epi32(Box.Right.X),
                      qy1 = _mm256_set1_epi32(Box.Right.Y);
        std::uint64_t hits = 0;
        for (std::size_t k = 0; k < F.Count; k += 8)
            hits |= std::uint64_t(MeetsEight(F.MinX + k, F.MinY + k, F.MaxX + k, F.MaxY + k, qx0, qy0, qx1, qy1)) << k;
        return hits & F.Some;
    }
};

__attribute__((target("avx2"))) void TExactBoxIndex::WalkFewWide(const TFewAreas &F, TFound &Found) const
{
    WalkFew<TWideLanes>(F, Found);
}
#endif

bool TExactBoxIndex::SetWideCompares(bool On)
{
    return SetWideBoxCompares(On);
}

void TExactBoxIndex::VisitFew(const TMBR &Q, const std::vector<TWideBox> &Areas, TFound &Found) const
{
    thread_local TFewAreas few;
#if defined(__x86_64__) || defined(__i386__)
    if (WideBoxCompares()) {
        if (FewAreas(Q, Areas, kWideDirectAreas, few))
            WalkFewWide(few, Found);
        return;
    }
#endif
    if (FewAreas(Q, Areas, kDirectAreas, few))
        WalkFew<TNarrowLanes>(few, Found);
}
