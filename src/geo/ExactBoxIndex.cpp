#include "geo/ExactBoxIndex.h"
#include "geo/BoxCompares.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

bool TExactBoxIndex::FewAreas(const TMBR &Q, const std::vector<TWideBox> &Areas, TFewAreas &Few)
{
    const std::size_t n = Areas.size();
    Few.Count = n;
    std::uint64_t some = 0;
    for (std::size_t k = 0; k < n; ++k) {
        // Cut to Q, so within the range of whole boxes; one beyond it meets none of them.
        const TWideBox &a = Areas[k];
        const bool in = (a.Left <= INT32_MAX) & (a.Top <= INT32_MAX) & (a.Right >= INT32_MIN) & (a.Bottom >= INT32_MIN);
        const auto cut = [](std::int64_t v, std::int32_t lo, std::int32_t hi) { return std::int32_t(std::clamp<std::int64_t>(v, lo, hi)); };
        Few.MinX[k] = cut(a.Left, Q.Left.X, INT32_MAX);
        Few.MinY[k] = cut(a.Top, Q.Left.Y, INT32_MAX);
        Few.MaxX[k] = cut(a.Right, INT32_MIN, Q.Right.X);
        Few.MaxY[k] = cut(a.Bottom, INT32_MIN, Q.Right.Y);
        some |= std::uint64_t(in) << k;
    }
    Few.Some = some;
    Few.Bounds = Q;
    return some != 0;
}

void TExactBoxIndex::Clear()
{
    fLevels.clear();
    fEntries.clear();
    fRuns.clear();
    fRunAt.clear();
    fProbes.clear();
    fRank.clear();
    fByRank.clear();
    fObj.clear();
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
    for (std::size_t r = 0; r < n; ++r)
        fRank[fByRank[r]] = std::uint32_t(r);
    fRank.resize((n + kFan - 1) / kFan * kFan, 0);
    fObj.resize(fRank.size(), nullptr);
    for (std::size_t i = 0; i < n; ++i)
        fObj[i] = fEntries[i].Obj;
    if (First.size() == n + 1) {
        static_assert(sizeof(TRun) == 32 && sizeof(TLine) == 64);
        fRunAt.reserve(n);
        // The lines of a run of Count points, at most (as though they packed).
        const auto lines = [](std::size_t Count) {
            return (sizeof(TRun) + (Count + 2) / 4 * 8 * sizeof(float) + Count * sizeof(TRealPoint) + sizeof(TLine) - 1) / sizeof(TLine);
        };
        std::size_t room = 0;
        for (std::size_t k = 0; k < n; ++k)
            room += lines(First[k + 1] - First[k]);
        fRuns.reserve(room);
        std::vector<float> quads;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t k = order[i].second;
            const std::span<const TRealPoint> points(Points.data() + First[k], Points.data() + First[k + 1]);
            quads.clear();
            const bool packed = points.empty() || TFigureCells::AppendQuads(points.subspan(1), quads);
            TRun run;
            if (!points.empty()) {
                run.X = points.front().X;
                run.Y = points.front().Y;
            }
            run.Obj = fEntries[i].Obj;
            run.Rank = fRank[i];
            run.Count = std::uint32_t(points.size()) | (packed ? 0 : TRun::kNotPacked);
            const std::size_t bytes = sizeof(TRun) + quads.size() * sizeof(float) + points.size_bytes();
            fRunAt.push_back(std::uint32_t(fRuns.size()));
            fRuns.resize(fRuns.size() + (bytes + sizeof(TLine) - 1) / sizeof(TLine));
            unsigned char *at = fRuns[fRunAt.back()].Bytes;
            std::memcpy(at, &run, sizeof(TRun));
            if (!quads.empty())
                std::memcpy(at + sizeof(TRun), quads.data(), quads.size() * sizeof(float));
            if (!points.empty())
                std::memcpy(at + sizeof(TRun) + quads.size() * sizeof(float), points.data(), points.size_bytes());
        }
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
    if (!fRunAt.empty())
        AddProbes(level, close);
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
        std::vector<std::uint8_t> upClose(up.size(), 1);
        std::vector<unsigned> upCommon(up.size(), ~0u);
        for (std::size_t i = 0; i < below.size(); ++i) {
            upClose[i / kFan] &= close[i];
            upCommon[i / kFan] &= common[i];
        }
        l.Close.assign((up.size() + kFan - 1) / kFan, 0);
        for (std::size_t i = 0; i < up.size(); ++i)
            l.Close[i / kFan] |= std::uint16_t(unsigned(upClose[i]) << (i % kFan));
        l.Common = upCommon;
        l.Common.resize(l.MinX.size(), 0);
        close = std::move(upClose);
        common = std::move(upCommon);
        below = std::move(up);
    }
}

void TExactBoxIndex::AddProbes(const std::vector<TMBR> &Boxes, const std::vector<std::uint8_t> &Close)
{
    const std::size_t n = fEntries.size();
    fProbes.assign((n + kGroup - 1) / kGroup * kProbeRun, kNoProbe);
    for (std::size_t i = 0; i < n; ++i) {
        const std::span<const TRealPoint> run = PointsOf(fEntries[i]);
        if (run.size() < 2 || !Close[i])
            continue;
        // The vertices in world coordinates, the extreme ones by their places.
        bool finite = true;
        std::size_t most[kProbes] = {1, 1, 1, 1};
        const auto at = [&run](std::size_t k) { return TRealPoint{run[0].X + run[k].X, run[0].Y + run[k].Y}; };
        for (std::size_t k = 1; k < run.size(); ++k) {
            const TRealPoint p = at(k);
            finite = finite && std::isfinite(p.X) && std::isfinite(p.Y);
            most[0] = p.X < at(most[0]).X ? k : most[0];
            most[1] = p.X > at(most[1]).X ? k : most[1];
            most[2] = p.Y < at(most[2]).Y ? k : most[2];
            most[3] = p.Y > at(most[3]).Y ? k : most[3];
        }
        if (!finite)
            continue;
        // Each probe's coordinate along its axis the box's side when it rounds to it, the other
        // the nearest whole number, as an offset.
        const TMBR &b = Boxes[i];
        const std::int64_t side[kProbes] = {b.Left.X, b.Right.X, b.Left.Y, b.Right.Y};
        for (std::size_t k = 0; k < kProbes; ++k) {
            const TRealPoint p = at(most[k]);
            const double along = k < 2 ? p.X : p.Y, across = k < 2 ? p.Y - b.Left.Y : p.X - b.Left.X;
            const double off = std::nearbyint(across);
            if (std::nearbyint(along) == double(side[k]) && std::fabs(off) <= INT16_MAX)
                fProbes[i / kGroup * kProbeRun + k * kGroup + i % kGroup] = std::int16_t(off);
        }
    }
}

template <class TLanes>
__attribute__((always_inline)) inline void TExactBoxIndex::MeetFew(const TLevel &L, std::size_t Group, std::uint64_t Met, bool Coarse, const TFewAreas &F, TFound &Out)
{
    const std::size_t from = Group * kFan;
    // The padding of the last group meets nothing.
    const unsigned real = from + kFan <= L.Count ? (1u << kFan) - 1 : (1u << (L.Count - from)) - 1;
    const TColumns c(L);
    Out.Room();
    if constexpr (requires { &TLanes::Group; }) {
        TLanes::Group(c, from, real, Met, Coarse, F, Out);
    } else {
        std::size_t n = Out.Count;
        for (unsigned near = TLanes::Near(c, from, F, Met) & real; near; near &= near - 1) {
            const std::size_t i = from + std::size_t(std::countr_zero(near));
            Out.Node[n] = std::uint32_t(i);
            Out.Met[n++] = TLanes::Child(c, i, F) & F.Some;
        }
        Out.Count = n;
    }
}

template <class TLanes>
__attribute__((always_inline)) inline void TExactBoxIndex::WalkFew(const TFewAreas &F, TFound &Found) const
{
    // The nodes met on a level above the entries, and those met on the level below.
    thread_local TFound above[2];
    TFound *met = &above[0], *below = &above[1];
    met->Count = 0;
    met->Room();
    met->Node[0] = 0;
    met->Met[0] = F.Some;
    met->Count = 1;
    for (std::size_t level = fLevels.size(); level-- > 0;) {
        TFound &out = level ? *below : Found;
        out.Count = 0;
        const TLevel &l = fLevels[level];
        // Nodes of many entries are met by the walk's area alone, each child with its node's areas.
        const bool coarse = level >= kCoarseLevels;
        for (std::size_t n = 0; n < met->Count; ++n)
            MeetFew<TLanes>(l, met->Node[n], met->Met[n], coarse, F, out);
        std::swap(met, below);
    }
}

// Four boxes at once.
struct TExactBoxIndex::TNarrowLanes
{
    // Bit j set when box From + j (j < kFan) of the columns meets one of the areas of Met.
    static unsigned Near(const TColumns &C, std::size_t From, const TFewAreas &F, std::uint64_t Met)
    {
        unsigned near = 0;
        for (; Met; Met &= Met - 1) {
            const TQuery q(F.Box(std::size_t(std::countr_zero(Met))));
            for (std::size_t j = 0; j < kFan; j += 4)
                near |= MeetsQuad(C, From + j, q) << j;
        }
        return near;
    }
    // Bit k set when box I of the columns meets area k of F (of those below F.Count rounded up
    // to four).
    static std::uint64_t Child(const TColumns &C, std::size_t I, const TFewAreas &F)
    {
        const TColumns areas(F.MinX, F.MinY, F.MaxX, F.MaxY);
        const TQuery q(C.Box(I));
        std::uint64_t m = 0;
        for (std::size_t k = 0; k < F.Count; k += 4)
            m |= std::uint64_t(MeetsQuad(areas, k, q)) << k;
        return m;
    }
};

#if defined(__x86_64__) || defined(__i386__)
// Eight boxes at once.
struct TExactBoxIndex::TWideLanes
{
    // As TNarrowLanes::Near, eight boxes at once.
    __attribute__((target("avx2"))) static unsigned Near(const TColumns &C, std::size_t From, const TFewAreas &F, std::uint64_t Met)
    {
        unsigned near = 0;
        for (; Met; Met &= Met - 1) {
            const std::size_t k = std::size_t(std::countr_zero(Met));
            const __m256i x0 = _mm256_set1_epi32(F.MinX[k]), y0 = _mm256_set1_epi32(F.MinY[k]), x1 = _mm256_set1_epi32(F.MaxX[k]),
                          y1 = _mm256_set1_epi32(F.MaxY[k]);
            near |= MeetsEight(C.MinX + From, C.MinY + From, C.MaxX + From, C.MaxY + From, x0, y0, x1, y1)
                    | MeetsEight(C.MinX + From + 8, C.MinY + From + 8, C.MaxX + From + 8, C.MaxY + From + 8, x0, y0, x1, y1) << 8;
        }
        return near;
    }
    // As TNarrowLanes::Child, eight areas at once.
    __attribute__((target("avx2"))) static std::uint64_t Child(const TColumns &C, std::size_t I, const TFewAreas &F)
    {
        const __m256i x0 = _mm256_set1_epi32(C.MinX[I]), y0 = _mm256_set1_epi32(C.MinY[I]), x1 = _mm256_set1_epi32(C.MaxX[I]),
                      y1 = _mm256_set1_epi32(C.MaxY[I]);
        std::uint64_t m = 0;
        for (std::size_t k = 0; k < F.Count; k += 8)
            m |= std::uint64_t(MeetsEight(F.MinX + k, F.MinY + k, F.MaxX + k, F.MaxY + k, x0, y0, x1, y1)) << k;
        return m;
    }
};

// Sixteen boxes at once.
struct TExactBoxIndex::TWidestLanes
{
    // Bit j set when box j of a group of columns X0, Y0, X1, Y1 meets B.
    __attribute__((target("avx512f,avx512bw,avx512vl"))) static __mmask16 Meets(__m512i X0, __m512i Y0, __m512i X1, __m512i Y1, const TMBR &B)
    {
        // Four compares apart, so that none waits for another.
        const __mmask16 x = _kand_mask16(_mm512_cmple_epi32_mask(X0, _mm512_set1_epi32(B.Right.X)), _mm512_cmpge_epi32_mask(X1, _mm512_set1_epi32(B.Left.X)));
        const __mmask16 y = _kand_mask16(_mm512_cmple_epi32_mask(Y0, _mm512_set1_epi32(B.Right.Y)), _mm512_cmpge_epi32_mask(Y1, _mm512_set1_epi32(B.Left.Y)));
        return _kand_mask16(x, y);
    }
    // The boxes of the group from From (of Real) meeting an area of Met (those of F meeting the
    // node), each with the areas it meets, after those of Out: each area compared with the whole
    // group, its bit set in the lanes of the boxes it meets; Coarse, the group compared with the
    // walk's area alone, each box meeting it with all of Met.
    __attribute__((target("avx512f,avx512bw,avx512vl"))) static void Group(const TColumns &C, std::size_t From, unsigned Real, std::uint64_t Met,
                                                                            bool Coarse, const TFewAreas &F, TFound &Out)
    {
        const __m512i x0 = _mm512_loadu_si512(C.MinX + From), y0 = _mm512_loadu_si512(C.MinY + From), x1 = _mm512_loadu_si512(C.MaxX + From),
                      y1 = _mm512_loadu_si512(C.MaxY + From);
        // Boxes 0-7 and 8-15 of the group, a lane each.
        __m512i low = _mm512_setzero_si512(), high = _mm512_setzero_si512();
        if (Coarse) {
            const __mmask16 m = Meets(x0, y0, x1, y1, F.Bounds);
            const __m512i all = _mm512_set1_epi64(std::int64_t(Met));
            low = _mm512_maskz_mov_epi64(__mmask8(m), all);
            high = _mm512_maskz_mov_epi64(__mmask8(m >> 8), all);
            Met = 0;
        }
        for (std::uint64_t p = Met; p; p &= p - 1) {
            const std::size_t k = std::size_t(std::countr_zero(p));
            const __m512i bit = _mm512_set1_epi64(std::int64_t(p & (0 - p)));
            const __mmask16 m = Meets(x0, y0, x1, y1, F.Box(k));
            low = _mm512_mask_or_epi64(low, __mmask8(m), low, bit);
            high = _mm512_mask_or_epi64(high, __mmask8(m >> 8), high, bit);
        }
        const unsigned keep = (unsigned(_mm512_test_epi64_mask(low, low)) | unsigned(_mm512_test_epi64_mask(high, high)) << 8) & Real;
        const std::size_t n = Out.Count, lows = std::size_t(std::popcount(keep & 0xFF));
        _mm512_storeu_si512(Out.Met.data() + n, _mm512_maskz_compress_epi64(__mmask8(keep), low));
        _mm512_storeu_si512(Out.Met.data() + n + lows, _mm512_maskz_compress_epi64(__mmask8(keep >> 8), high));
        const __m512i nodes = _mm512_add_epi32(_mm512_set1_epi32(int(From)), _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        _mm512_storeu_si512(Out.Node.data() + n, _mm512_maskz_compress_epi32(__mmask16(keep), nodes));
        Out.Count = n + std::size_t(std::popcount(keep));
    }
};

namespace {

const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
const bool kHasAvx512 = kHasAvx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
int gLanes = kHasAvx512 ? 16 : kHasAvx2 ? 8 : 4;

} // namespace

namespace {

// The same as the scalar way, sixteen entries at once.
__attribute__((target("avx512f,avx512bw,avx512vl"))) unsigned FacingWidest(const TExactBoxIndex::TGroup &G, float X2, float Y2, float PerX, float PerY,
                                                                            std::int32_t *X, std::int32_t *Y)
{
    constexpr std::size_t g = TExactBoxIndex::kGroup;
    const __m512i x0 = _mm512_loadu_si512(G.MinX), y0 = _mm512_loadu_si512(G.MinY), x1 = _mm512_loadu_si512(G.MaxX), y1 = _mm512_loadu_si512(G.MaxY);
    // By the forms with a mask, every lane set (the plain forms leave a lane undefined that the
    // compiler takes for one read before it is set).
    constexpr __mmask16 every = 0xFFFF;
    const __m512 midX = _mm512_add_ps(_mm512_maskz_cvtepi32_ps(every, x0), _mm512_maskz_cvtepi32_ps(every, x1));
    const __m512 midY = _mm512_add_ps(_mm512_maskz_cvtepi32_ps(every, y0), _mm512_maskz_cvtepi32_ps(every, y1));
    const __m512 ox = _mm512_mul_ps(_mm512_sub_ps(midX, _mm512_set1_ps(X2)), _mm512_set1_ps(PerX));
    const __m512 oy = _mm512_mul_ps(_mm512_sub_ps(midY, _mm512_set1_ps(Y2)), _mm512_set1_ps(PerY));
    const __mmask16 byX = _mm512_cmp_ps_mask(_mm512_abs_ps(ox), _mm512_abs_ps(oy), _CMP_GE_OQ);
    const __mmask16 beyondX = _mm512_cmp_ps_mask(ox, _mm512_setzero_ps(), _CMP_GT_OQ), beyondY = _mm512_cmp_ps_mask(oy, _mm512_setzero_ps(), _CMP_GT_OQ);
    const __m256i *column = reinterpret_cast<const __m256i *>(G.Probes);
    static_assert(g == 16);
    // The offsets of the probes along X and along Y towards the point, then the one chosen.
    const __m256i offX = _mm256_mask_blend_epi16(beyondX, _mm256_loadu_si256(column + 1), _mm256_loadu_si256(column));
    const __m256i offY = _mm256_mask_blend_epi16(beyondY, _mm256_loadu_si256(column + 3), _mm256_loadu_si256(column + 2));
    const __m256i off16 = _mm256_mask_blend_epi16(byX, offY, offX);
    const __m512i off = _mm512_maskz_cvtepi16_epi32(every, off16);
    const __m512i sideX = _mm512_mask_blend_epi32(beyondX, x1, x0), sideY = _mm512_mask_blend_epi32(beyondY, y1, y0);
    _mm512_storeu_si512(X, _mm512_mask_blend_epi32(byX, _mm512_add_epi32(x0, off), sideX));
    _mm512_storeu_si512(Y, _mm512_mask_blend_epi32(byX, sideY, _mm512_add_epi32(y0, off)));
    return _mm512_cmpneq_epi32_mask(off, _mm512_set1_epi32(TExactBoxIndex::kNoProbe));
}

} // namespace

int TExactBoxIndex::SetCompareLanes(int Lanes)
{
    const int was = gLanes;
    gLanes = Lanes >= 16 && kHasAvx512 ? 16 : Lanes >= 8 && kHasAvx2 ? 8 : 4;
    return was;
}

__attribute__((target("avx2"))) void TExactBoxIndex::WalkFewWide(const TFewAreas &F, TFound &Found) const
{
    WalkFew<TWideLanes>(F, Found);
}

__attribute__((target("avx512f,avx512bw,avx512vl"))) void TExactBoxIndex::WalkFewWidest(const TFewAreas &F, TFound &Found) const
{
    WalkFew<TWidestLanes>(F, Found);
}
#else
int TExactBoxIndex::SetCompareLanes(int)
{
    return 4;
}
#endif

unsigned TExactBoxIndex::TGroup::Facing(float X2, float Y2, float PerX, float PerY, std::int32_t *X, std::int32_t *Y) const
{
#if defined(__x86_64__) || defined(__i386__)
    if (gLanes == 16)
        return FacingWidest(*this, X2, Y2, PerX, PerY, X, Y);
#endif
    unsigned kept = 0;
    for (std::size_t j = 0; j < kGroup; ++j) {
        const float ox = ((float(MinX[j]) + float(MaxX[j])) - X2) * PerX, oy = ((float(MinY[j]) + float(MaxY[j])) - Y2) * PerY;
        const bool byX = std::fabs(ox) >= std::fabs(oy), beyondX = ox > 0, beyondY = oy > 0;
        // Of a box beyond the point, the probe on its low side.
        const std::int16_t off = byX ? Probes[(beyondX ? 0 : 1) * kGroup + j] : Probes[(beyondY ? 2 : 3) * kGroup + j];
        // Added in 64 bits, as an offset not kept may take a box near the least whole number below it.
        const std::int32_t acrossX = std::int32_t(std::int64_t(MinX[j]) + off), acrossY = std::int32_t(std::int64_t(MinY[j]) + off);
        X[j] = byX ? (beyondX ? MinX[j] : MaxX[j]) : acrossX;
        Y[j] = byX ? acrossY : (beyondY ? MinY[j] : MaxY[j]);
        kept |= unsigned(off != kNoProbe) << j;
    }
    return kept;
}

void TExactBoxIndex::VisitFew(const TMBR &Q, const std::vector<TWideBox> &Areas, TFound &Found) const
{
    thread_local TFewAreas few;
    Found.Count = 0;
    if (!FewAreas(Q, Areas, few))
        return;
#if defined(__x86_64__) || defined(__i386__)
    if (gLanes == 16) {
        WalkFewWidest(few, Found);
        return;
    }
    if (gLanes == 8) {
        WalkFewWide(few, Found);
        return;
    }
#endif
    WalkFew<TNarrowLanes>(few, Found);
}
