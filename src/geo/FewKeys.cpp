#include "geo/FewKeys.h"
#include "geo/WideChoice.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <charconv>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)
TWideChoice gKeysWide((__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")));
#else
TWideChoice gKeysWide(false);
#endif

void InsertionSort(int *Keys, std::size_t Count)
{
    for (std::size_t i = 1; i < Count; ++i) {
        const int v = Keys[i];
        std::size_t j = i;
        for (; j > 0 && Keys[j - 1] > v; --j)
            Keys[j] = Keys[j - 1];
        Keys[j] = v;
    }
}

#if defined(__x86_64__) || defined(__i386__)

// A bit a lane of a comparison's result.
[[gnu::target("avx2")]] inline unsigned LaneBits(__m256i M)
{
    return unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(M)));
}

// Up to 8 * Rows keys, each put at its rank: the keys less than it, and the equal ones before it.
template <std::size_t Rows>
[[gnu::target("avx2,popcnt")]] inline void RankSort(int *Keys, std::size_t Count)
{
    alignas(32) int in[8 * Rows] = {};
    std::copy_n(Keys, Count, in);
    __m256i row[Rows];
#pragma GCC unroll 4
    for (std::size_t r = 0; r < Rows; ++r)
        row[r] = _mm256_load_si256(reinterpret_cast<const __m256i *>(in + 8 * r));
    const std::uint64_t live = (std::uint64_t(1) << Count) - 1;
    for (std::size_t i = 0; i < Count; ++i) {
        const __m256i v = _mm256_set1_epi32(in[i]);
        std::uint64_t less = 0, same = 0;
#pragma GCC unroll 4
        for (std::size_t r = 0; r < Rows; ++r) {
            less |= std::uint64_t(LaneBits(_mm256_cmpgt_epi32(v, row[r]))) << (8 * r);
            same |= std::uint64_t(LaneBits(_mm256_cmpeq_epi32(v, row[r]))) << (8 * r);
        }
        Keys[std::popcount(less & live) + std::popcount(same & ((std::uint64_t(1) << i) - 1))] = in[i];
    }
}

[[gnu::target("avx2,popcnt")]] void RankSortWide(int *Keys, std::size_t Count)
{
    if (Count <= 8)
        RankSort<1>(Keys, Count);
    else if (Count <= 16)
        RankSort<2>(Keys, Count);
    else
        RankSort<4>(Keys, Count);
}
#endif

} // namespace

void SortFewKeys(int *Keys, std::size_t Count)
{
#if defined(__x86_64__) || defined(__i386__)
    if (Count <= 32 && gKeysWide.On()) {
        RankSortWide(Keys, Count);
        return;
    }
#endif
    if (Count > 32)
        std::sort(Keys, Keys + Count);
    else
        InsertionSort(Keys, Count);
}

bool SetWideKeySort(bool On)
{
    return gKeysWide.Set(On);
}

QString JoinedKeys(const int *Keys, std::size_t Count)
{
    // Each key at most 11 characters and a comma, into a buffer on the stack for a few.
    char few[16 * 12];
    std::vector<char> many(Count > 16 ? Count * 12 : 0);
    char *const text = Count > 16 ? many.data() : few;
    char *at = text;
    for (std::size_t i = 0; i < Count; ++i) {
        *at = ',';
        at += i != 0;
        at = std::to_chars(at, at + 11, Keys[i]).ptr;
    }
    return QString::fromLatin1(text, qsizetype(at - text));
}
