/*
 * Orders small arrays of ints in place and turns such arrays into decimal text. Sorting goes one
 * of three ways, by the count and by the gKeysWide switch, and each leaves the same ascending
 * order. The text takes two passes over the keys, one to measure and one to fill, which must agree
 * to the character. The two jobs share no state: joining keeps the order it is given, so a caller
 * wanting sorted text sorts first.
 */
#include "geo/FewKeys.h"
#include "geo/WideChoice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)
// The init call comes first because the support queries read what it sets up, and this runs during
// static initialization.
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
    // The keys read in rows of eight (none beyond Count), and kept aside as they were.
    alignas(32) int in[8 * Rows];
    __m256i row[Rows];
#pragma GCC unroll 4
    for (std::size_t r = 0; r < Rows; ++r) {
        const __m256i lanes = _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(int(8 * r)));
        // Lanes at or past Count are not read from memory and come back as zero.
        row[r] = _mm256_maskload_epi32(Keys + 8 * r, _mm256_cmpgt_epi32(_mm256_set1_epi32(int(Count)), lanes));
        _mm256_store_si256(reinterpret_cast<__m256i *>(in + 8 * r), row[r]);
    }
    // Masks off the zero-filled lanes, which would otherwise count as less than a positive key.
    // Count is at most 32, so the shift stays within 64 bits.
    const std::uint64_t live = (std::uint64_t(1) << Count) - 1;
    for (std::size_t i = 0; i < Count; ++i) {
        const __m256i v = _mm256_set1_epi32(in[i]);
        std::uint64_t less = 0, same = 0;
#pragma GCC unroll 4
        for (std::size_t r = 0; r < Rows; ++r) {
            less |= std::uint64_t(LaneBits(_mm256_cmpgt_epi32(v, row[r]))) << (8 * r);
            same |= std::uint64_t(LaneBits(_mm256_cmpeq_epi32(v, row[r]))) << (8 * r);
        }
        // Equal keys get neighbouring slots, so no slot is written twice: 7, 3, 7 go to 1, 0, 2.
        // Reading from the copy matters, as Keys is overwritten along the way.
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

unsigned Magnitude(int V)
{
    // Negating as unsigned keeps the lowest int defined: it gives 2147483648.
    return V < 0 ? 0u - unsigned(V) : unsigned(V);
}

// Decimal digits of V: from its bits' count, then one more at or above the next power of ten.
int Digits(unsigned V)
{
    static constexpr unsigned kTens[] = {0, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    // 1233 / 4096 approximates log10(2). Both 999 and 1000 have 10 bits, giving 3; the comparison
    // with 1000 then makes 3 and 4 digits. Zero gives 1.
    const int below = (std::bit_width(V) * 1233) >> 12;
    return below + (V >= kTens[below]);
}

// The digits of 0 to 99, two each.
constexpr auto kPairs = [] {
    std::array<std::array<char, 2>, 100> pairs{};
    for (int i = 0; i < 100; ++i)
        pairs[std::size_t(i)] = {char('0' + i / 10), char('0' + i % 10)};
    return pairs;
}();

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
    if (!Count)
        return QString();
    // Starts with the commas; -5 and 120 make 1 + 2 + 3 = 6.
    qsizetype length = qsizetype(Count) - 1;
    for (std::size_t i = 0; i < Count; ++i)
        length += (Keys[i] < 0) + Digits(Magnitude(Keys[i]));
    QString out(length, Qt::Uninitialized);
    // Written from the end, two digits a step.
    char16_t *at = reinterpret_cast<char16_t *>(out.data()) + length;
    for (std::size_t i = Count; i-- > 0;) {
        unsigned m = Magnitude(Keys[i]);
        for (; m >= 100; m /= 100) {
            at -= 2;
            at[0] = char16_t(kPairs[m % 100][0]);
            at[1] = char16_t(kPairs[m % 100][1]);
        }
        // One or two leading digits remain; a lone one must not be padded with a zero, which would
        // overrun the measured length.
        if (m >= 10) {
            at -= 2;
            at[0] = char16_t(kPairs[m][0]);
            at[1] = char16_t(kPairs[m][1]);
        } else
            *--at = char16_t(u'0' + m);
        if (Keys[i] < 0)
            *--at = u'-';
        if (i)
            *--at = u',';
    }
    return out;
}
