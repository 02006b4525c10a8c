/*
 * Compares reals within a tolerance and offers two low-level helpers, one for the processor's
 * vector registers and one for reading the bits of an integer. The ordering comparisons rest on
 * EpsilonSameValue, so they agree on what counts as equal.
 */
#include "formula/NumberUtils.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace formula {

std::atomic<double> detail::Epsilon{0.0};

namespace {

// With no epsilon set, 1000000 against 2000000 gets 1E-10, while operands below 1 get the floor of
// 1E-16.
long double Tolerance(long double A, long double B, long double Eps)
{
    if (Eps == 0)
        Eps = GetEpsilon();
    if (Eps == 0)
        Eps = std::max(std::min(std::fabs(A), std::fabs(B)) * 1E-16L, 1E-16L);
    return Eps;
}

} // namespace

#if defined(__x86_64__) || defined(__i386__)
namespace {

// The attribute permits the AVX instruction in this function alone; it must run only after the
// check of kHasAvx.
__attribute__((target("avx"))) void ZeroUpperAvx()
{
    __builtin_ia32_vzeroupper();
}

const bool kHasAvx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));

} // namespace

void ZeroUpperRegisters()
{
    if (kHasAvx)
        ZeroUpperAvx();
}
#else
void ZeroUpperRegisters() {}
#endif

void SetEpsilon(long double Value)
{
    detail::Epsilon.store(static_cast<double>(Value), std::memory_order_relaxed);
}

bool EpsilonSameValue(long double A, long double B, long double Eps)
{
    return std::fabs(A - B) <= Tolerance(A, B, Eps);
}

// Values within the tolerance are neither greater nor less: with Eps 0.1, 1.05 and 1 are the same.
bool EpsilonGreater(long double A, long double B, long double Eps)
{
    return A > B && !EpsilonSameValue(A, B, Eps);
}

bool EpsilonGreaterOrEqual(long double A, long double B, long double Eps)
{
    return A > B || EpsilonSameValue(A, B, Eps);
}

bool EpsilonLess(long double A, long double B, long double Eps)
{
    return A < B && !EpsilonSameValue(A, B, Eps);
}

bool EpsilonLessOrEqual(long double A, long double B, long double Eps)
{
    return A < B || EpsilonSameValue(A, B, Eps);
}

// Index 0 is the lowest bit: value 5 with size 4 gives true, false, true, false.
void TBitManager::Fill(uint64_t value, int size)
{
    fBits.assign(size, false);
    for (int i = 0; i < size; ++i)
        fBits[i] = (value >> i) & 1u;
}

// The sizes are those of the operand in bytes: 8, 4 and 1 bits are kept.
void TBitManager::Open(int64_t Value) { Fill(static_cast<uint64_t>(Value), 8); }
void TBitManager::Open(int32_t Value) { Fill(static_cast<uint32_t>(Value), 4); }
void TBitManager::Open(uint8_t Value) { Fill(Value, 1); }

// One instance serves all callers, so each Open replaces the bits loaded before.
TBitManager &BitManager()
{
    static TBitManager manager;
    return manager;
}

} // namespace formula
