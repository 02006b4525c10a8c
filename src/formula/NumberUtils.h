#pragma once
// The library epsilon and the comparisons of reals within it.
#include <atomic>
#include <cstdint>
#include <vector>

namespace formula {

namespace detail {
// Set from binary64 values only, so a double holds it exactly.
extern std::atomic<double> Epsilon;
} // namespace detail

// Process-wide tolerance of real comparisons; 0 means the relative default.
inline long double GetEpsilon()
{
    return detail::Epsilon.load(std::memory_order_relaxed);
}
void SetEpsilon(long double Value);

// An Eps of exactly 0 is replaced by the library epsilon; when that is 0 as well, the tolerance
// is max(min(|A|, |B|) * 1E-16, 1E-16).
bool EpsilonSameValue(long double A, long double B, long double Eps = 0);
bool EpsilonGreater(long double A, long double B, long double Eps = 0);
bool EpsilonGreaterOrEqual(long double A, long double B, long double Eps = 0);
bool EpsilonLess(long double A, long double B, long double Eps = 0);
bool EpsilonLessOrEqual(long double A, long double B, long double Eps = 0);

// Clears the upper halves of the AVX registers where the processor has them. Some libraries leave
// them in use (Qt's hashing of strings does); until they are cleared, every call into the AVX code
// of the maths library costs about a hundred nanoseconds more. A single instruction.
void ZeroUpperRegisters();

// A bit set filled from the bits of an integer.
class TBitManager
{
public:
    void Open(int64_t Value);
    void Open(int32_t Value);
    void Open(uint8_t Value);
    int Size() const { return static_cast<int>(fBits.size()); }
    bool Bit(int Index) const { return Index >= 0 && Index < Size() && fBits[Index]; }

private:
    void Fill(uint64_t value, int size);
    std::vector<bool> fBits;
};

TBitManager &BitManager();

} // namespace formula
