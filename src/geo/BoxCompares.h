#pragma once
// Boxes held by column (least X, least Y, greatest X, greatest Y) compared with one box several
// at a time, touching counting as meeting: eight at once where the processor has AVX2 (chosen
// at run time), four otherwise.
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// Whether the packed copy of the hit index compares eight boxes at once.
bool WideBoxCompares();
// On false keeps the walks to four boxes at once (On true is taken only where the processor
// can), so that both ways can be checked on one machine. Gives the way before.
bool SetWideBoxCompares(bool On);

#if defined(__SSE2__)
// Bit j set when box j (j < 4) of the columns meets the box whose sides are in every lane of
// QX0, QY0, QX1, QY1.
inline unsigned MeetsFour(const std::int32_t *X0, const std::int32_t *Y0, const std::int32_t *X1, const std::int32_t *Y1, __m128i QX0,
                          __m128i QY0, __m128i QX1, __m128i QY1)
{
    const auto at = [](const std::int32_t *c) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(c)); };
    const __m128i miss = _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(QX0, at(X1)), _mm_cmpgt_epi32(QY0, at(Y1))),
                                      _mm_or_si128(_mm_cmpgt_epi32(at(X0), QX1), _mm_cmpgt_epi32(at(Y0), QY1)));
    return unsigned(~_mm_movemask_ps(_mm_castsi128_ps(miss)) & 0xF);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// Bit j set when box j (j < 8) of the columns meets the box whose sides are in every lane of
// QX0, QY0, QX1, QY1.
__attribute__((target("avx2"))) inline unsigned MeetsEight(const std::int32_t *X0, const std::int32_t *Y0, const std::int32_t *X1,
                                                          const std::int32_t *Y1, __m256i QX0, __m256i QY0, __m256i QX1, __m256i QY1)
{
    const __m256i miss = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpgt_epi32(QX0, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(X1))),
                        _mm256_cmpgt_epi32(QY0, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Y1)))),
        _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(X0)), QX1),
                        _mm256_cmpgt_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(Y0)), QY1)));
    return unsigned(~_mm256_movemask_ps(_mm256_castsi256_ps(miss)) & 0xFF);
}

// Bit j set when box j (j < 16) of the columns meets Q's box (least X, least Y, greatest X,
// greatest Y).
__attribute__((target("avx2"))) inline unsigned MeetsSixteen(const std::int32_t *X0, const std::int32_t *Y0, const std::int32_t *X1,
                                                            const std::int32_t *Y1, std::int32_t QX0, std::int32_t QY0, std::int32_t QX1,
                                                            std::int32_t QY1)
{
    const __m256i qx0 = _mm256_set1_epi32(QX0), qy0 = _mm256_set1_epi32(QY0), qx1 = _mm256_set1_epi32(QX1), qy1 = _mm256_set1_epi32(QY1);
    return MeetsEight(X0, Y0, X1, Y1, qx0, qy0, qx1, qy1) | MeetsEight(X0 + 8, Y0 + 8, X1 + 8, Y1 + 8, qx0, qy0, qx1, qy1) << 8;
}
#endif
