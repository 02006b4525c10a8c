#include "geo/SegmentBoxes.h"
#include "geo/WideChoice.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)
TWideChoice gBoxesWide((__builtin_cpu_init(), __builtin_cpu_supports("avx2")));
#else
TWideChoice gBoxesWide(false);
#endif

void SegmentBoxesOneByOne(const TRealPoint *V, std::size_t From, std::size_t Count, const TRealPoint &Origin, TWideBox *Out)
{
    for (std::size_t i = From; i + 1 < Count; ++i)
        Out[i] = WideSegmentBox(V[i]._Offset(Origin.X, Origin.Y), V[i + 1]._Offset(Origin.X, Origin.Y));
}

#if defined(__x86_64__) || defined(__i386__)

// The box of sides (left, top, right, bottom) into To; false when a side lies beyond 2^51 or is
// no number (To then holds nothing of use).
[[gnu::target("avx2")]] inline bool PlaceBox(__m256d Sides, TWideBox *To)
{
    const __m256d w = _mm256_add_pd(Sides, _mm256_setr_pd(-1, -1, 1, 1)), magic = _mm256_set1_pd(0x1.8p52);
    const __m256d r = _mm256_blend_pd(_mm256_round_pd(w, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC),
                                      _mm256_round_pd(w, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), 0b1100);
    // A whole number below 2^51 in the low bits of its sum with 1.5 * 2^52.
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(To), _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(r, magic)), _mm256_castpd_si256(magic)));
    return _mm256_movemask_pd(_mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), w), _mm256_set1_pd(0x1p51), _CMP_LT_OQ)) == 0xF;
}

// Two segments a step: their ends placed, the sides of each box widened and rounded at once. A
// box PlaceBox cannot make is made alone.
[[gnu::target("avx2")]] void SegmentBoxesTwoByTwo(const TRealPoint *V, std::size_t Count, const TRealPoint &Origin, TWideBox *Out)
{
    static_assert(sizeof(TRealPoint) == 2 * sizeof(double) && sizeof(TWideBox) == 4 * sizeof(std::int64_t));
    const __m256d origin = _mm256_setr_pd(Origin.X, Origin.Y, Origin.X, Origin.Y);
    std::size_t i = 0;
    for (; i + 2 < Count; i += 2) {
        const __m256d a = _mm256_add_pd(_mm256_loadu_pd(&V[i].X), origin), b = _mm256_add_pd(_mm256_loadu_pd(&V[i + 1].X), origin);
        const __m256d lo = _mm256_min_pd(b, a), hi = _mm256_max_pd(b, a);
        if (!PlaceBox(_mm256_permute2f128_pd(lo, hi, 0x20), Out + i))
            SegmentBoxesOneByOne(V, i, i + 2, Origin, Out);
        if (!PlaceBox(_mm256_permute2f128_pd(lo, hi, 0x31), Out + i + 1))
            SegmentBoxesOneByOne(V, i + 1, i + 3, Origin, Out);
    }
    // The last one, of an odd count, alone.
    if (i + 1 < Count) {
        const __m128d a = _mm_add_pd(_mm_loadu_pd(&V[i].X), _mm256_castpd256_pd128(origin)), b = _mm_add_pd(_mm_loadu_pd(&V[i + 1].X), _mm256_castpd256_pd128(origin));
        if (!PlaceBox(_mm256_set_m128d(_mm_max_pd(b, a), _mm_min_pd(b, a)), Out + i))
            SegmentBoxesOneByOne(V, i, Count, Origin, Out);
    }
}
#endif

} // namespace

void WideSegmentBoxes(const TRealPoint *V, std::size_t Count, const TRealPoint &Origin, TWideBox *Out)
{
#if defined(__x86_64__) || defined(__i386__)
    if (gBoxesWide.On()) {
        SegmentBoxesTwoByTwo(V, Count, Origin, Out);
        return;
    }
#endif
    SegmentBoxesOneByOne(V, 0, Count, Origin, Out);
}

bool SetWideSegmentBoxes(bool On)
{
    return gBoxesWide.Set(On);
}
