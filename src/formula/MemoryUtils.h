#pragma once
// Growable arrays, raw byte buffers and the index-based quicksort of the formula library.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace formula {

using TIntegerDynArray = std::vector<int32_t>;
using TStringDynArray = std::vector<QString>;
using TByteDynArray = std::vector<uint8_t>;
using TCharDynArray = std::vector<char16_t>;

// Yields the next value and advances Counter.
using TIntegerGenerator = std::function<int32_t(int32_t &Counter, void *UserData)>;
// Both callbacks get the two indexes, the data and the user data; Compare returns <0, 0 or >0.
using TExchangeCallback = std::function<void(int32_t I, int32_t J, void *Data, void *UserData)>;
using TCompareCallback = std::function<int(int32_t I, int32_t J, void *Data, void *UserData)>;

int32_t AddInteger(TIntegerDynArray &Arr, int32_t Value, bool Unique = false);
int32_t AddString(TStringDynArray &Arr, const QString &Text, bool Unique = false);
void AddIntegerRange(TIntegerDynArray &Arr, int32_t Start, int32_t Count, bool Unique = false);
void AddIntegersBy(TIntegerDynArray &Arr, int32_t Count, const TIntegerGenerator &Generator,
                   bool Unique = false, void *UserData = nullptr);
int32_t IndexOfInteger(const TIntegerDynArray &Arr, int32_t Value);
int32_t IndexOfString(const TStringDynArray &Arr, const QString &Text);
int32_t FindElement(const void *Data, const void *Key, int32_t Count, int32_t ElementSize);
bool DeleteBytes(void *Data, int32_t Index, int32_t Count, int32_t Size);
bool InsertBytes(void *Data, const void *Source, int32_t Index, int32_t Count, int32_t Size);
void CopyToOffset(void *Dest, const void *Source, int32_t Offset, int32_t Count);
void CopyFromOffset(const void *Source, void *Dest, int32_t Offset, int32_t Count);
TByteDynArray ExtractBytes(const void *Source, int32_t Offset, int32_t Count);
void ZeroFill(void *Data, int32_t OldSize, int32_t NewSize);
void SetByteArrayLength(TByteDynArray &Arr, int32_t NewLength);
void SetCharArrayLength(TCharDynArray &Arr, int32_t NewLength);
void QuickSortBy(void *Data, int32_t L, int32_t R, void *UserData, const TExchangeCallback &Exchange,
                 const TCompareCallback &Compare);
bool IsDigits(const QString &Text);

// The library's pseudo-random generator: one process-wide 32-bit state, seeded from the clock at
// start-up and advanced as S := S * 134775813 + 1 (mod 2^32), atomically, so parallel evaluations
// share one sequence without losing steps.
uint32_t RandomSeed();
void SetRandomSeed(uint32_t Seed);
// Advances the state and returns the new one.
uint32_t NextRandom();
// An integer from the upper 32 bits of the new state times N (both unsigned 32-bit): 0 <= r < N
// for N above 0.
uint32_t RandomInteger(uint32_t N);
// A real in [0, 1): the new state times 2^-32.
double RandomReal();

} // namespace formula
