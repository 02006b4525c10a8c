/*
 * Supports the formula library's growable arrays and raw byte buffers, sorts through callbacks and
 * draws pseudo-random numbers. The array functions work on vectors passed by reference, and the
 * adding functions go through the matching search when duplicates are unwanted. The raw buffer
 * functions work on memory the caller provides and do not resize it, so its capacity is the
 * caller's concern. The sort sees data only through its two callbacks, and the random functions
 * share one atomic state.
 */
#include "formula/MemoryUtils.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace formula {

// Returns the new element's index, or -1 when Unique is set and the value is already there. The
// search is linear, so adding many unique values costs time growing with the square of their
// number.
int32_t AddInteger(TIntegerDynArray &Arr, int32_t Value, bool Unique)
{
    if (Unique && IndexOfInteger(Arr, Value) >= 0)
        return -1;
    Arr.push_back(Value);
    return static_cast<int32_t>(Arr.size()) - 1;
}

int32_t AddString(TStringDynArray &Arr, const QString &Text, bool Unique)
{
    if (Unique && IndexOfString(Arr, Text) >= 0)
        return -1;
    Arr.push_back(Text);
    return static_cast<int32_t>(Arr.size()) - 1;
}

// Count bounds the counter, not the number of calls. With Count 5, a generator that advances by 2
// is called for 0, 2 and 4 and yields three values.
void AddIntegersBy(TIntegerDynArray &Arr, int32_t Count, const TIntegerGenerator &Generator,
                   bool Unique, void *UserData)
{
    if (!Generator)
        return;
    int32_t counter = 0;
    while (counter < Count) {
        const int32_t before = counter;
        const int32_t value = Generator(counter, UserData);
        AddInteger(Arr, value, Unique);
        if (counter == before)
            ++counter; // a generator that forgets to count still ends
    }
}

// Start 5 and Count 3 add 5, 6 and 7. Start reaches the generator through its address, which stays
// valid because all calls happen before this function returns.
void AddIntegerRange(TIntegerDynArray &Arr, int32_t Start, int32_t Count, bool Unique)
{
    AddIntegersBy(
        Arr, Count,
        [](int32_t &counter, void *userData) { return *static_cast<int32_t *>(userData) + counter++; },
        Unique, &Start);
}

int32_t IndexOfInteger(const TIntegerDynArray &Arr, int32_t Value)
{
    const auto it = std::find(Arr.begin(), Arr.end(), Value);
    return it == Arr.end() ? -1 : static_cast<int32_t>(it - Arr.begin());
}

// Case is ignored, so AddString with Unique treats "Sin" and "SIN" as one string.
int32_t IndexOfString(const TStringDynArray &Arr, const QString &Text)
{
    for (size_t i = 0; i < Arr.size(); ++i)
        if (Arr[i].compare(Text, Qt::CaseInsensitive) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

// Compares raw bytes, including any padding inside an element, and returns an element index rather
// than a byte offset.
int32_t FindElement(const void *Data, const void *Key, int32_t Count, int32_t ElementSize)
{
    if (!Data || !Key || ElementSize <= 0)
        return -1;
    const auto *p = static_cast<const uint8_t *>(Data);
    for (int32_t i = 0; i < Count; ++i)
        if (std::memcmp(p + static_cast<size_t>(i) * ElementSize, Key, ElementSize) == 0)
            return i;
    return -1;
}

// Closes the gap without shrinking the buffer. With Size 6, Index 1 and Count 2, bytes 3 to 5 move
// to 1 to 3, and the last two bytes keep their old contents.
bool DeleteBytes(void *Data, int32_t Index, int32_t Count, int32_t Size)
{
    if (Index < 0 || Count < 0 || Index + Count > Size)
        return false;
    auto *p = static_cast<uint8_t *>(Data);
    std::memmove(p + Index, p + Index + Count, Size - Index - Count);
    return true;
}

// Size is the length in use before the insertion, so the buffer must have room for Size + Count
// bytes. With Size 4, Index 1 and Count 2, bytes 1 to 3 move to 3 to 5. A null Source only opens
// the gap and leaves the old bytes in it.
bool InsertBytes(void *Data, const void *Source, int32_t Index, int32_t Count, int32_t Size)
{
    if (Index < 0 || Index > Size || Count < 0)
        return false;
    auto *p = static_cast<uint8_t *>(Data);
    std::memmove(p + Index + Count, p + Index, Size - Index);
    if (Source)
        std::memcpy(p + Index, Source, Count);
    return true;
}

void CopyToOffset(void *Dest, const void *Source, int32_t Offset, int32_t Count)
{
    if (Count > 0)
        std::memcpy(static_cast<uint8_t *>(Dest) + Offset, Source, Count);
}

void CopyFromOffset(const void *Source, void *Dest, int32_t Offset, int32_t Count)
{
    if (Count > 0)
        std::memcpy(Dest, static_cast<const uint8_t *>(Source) + Offset, Count);
}

TByteDynArray ExtractBytes(const void *Source, int32_t Offset, int32_t Count)
{
    TByteDynArray r(Count > 0 ? Count : 0);
    CopyFromOffset(Source, r.data(), Offset, Count);
    return r;
}

// The buffer must already hold NewSize bytes. Shrinking, or keeping the same size, changes
// nothing.
void ZeroFill(void *Data, int32_t OldSize, int32_t NewSize)
{
    if (NewSize > OldSize)
        std::memset(static_cast<uint8_t *>(Data) + OldSize, 0, NewSize - OldSize);
}

void SetByteArrayLength(TByteDynArray &Arr, int32_t NewLength)
{
    Arr.resize(NewLength > 0 ? NewLength : 0, 0);
}

void SetCharArrayLength(TCharDynArray &Arr, int32_t NewLength)
{
    Arr.resize(NewLength > 0 ? NewLength : 0, 0);
}

// L and R are both inclusive, and a range with L >= R is left alone. Elements that compare equal
// may change their order.
void QuickSortBy(void *Data, int32_t L, int32_t R, void *UserData, const TExchangeCallback &Exchange,
                 const TCompareCallback &Compare)
{
    if (!Exchange || !Compare)
        return;
    while (L < R) {
        int32_t I = L;
        int32_t J = R;
        int32_t P = (L + R) / 2;
        do {
            while (Compare(I, P, Data, UserData) < 0)
                ++I;
            while (Compare(J, P, Data, UserData) > 0)
                --J;
            if (I <= J) {
                if (I != J) {
                    // The pivot is known by its index, not by a copy, so P must follow the element
                    // when the exchange moves it. Otherwise the scans would compare against a
                    // different element.
                    if (P == I)
                        P = J;
                    else if (P == J)
                        P = I;
                    Exchange(I, J, Data, UserData);
                }
                ++I;
                --J;
            }
        } while (I <= J);
        // Only the left part is sorted by recursion; the right part becomes the range of the next
        // round of the outer loop.
        if (L < J)
            QuickSortBy(Data, L, J, UserData, Exchange, Compare);
        L = I;
    }
}

bool IsDigits(const QString &Text)
{
    if (Text.isEmpty())
        return false;
    for (QChar c : Text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

namespace {

std::atomic<uint32_t> gRandomState{static_cast<uint32_t>(
    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count())};

} // namespace

uint32_t RandomSeed()
{
    return gRandomState.load(std::memory_order_relaxed);
}

void SetRandomSeed(uint32_t Seed)
{
    gRandomState.store(Seed, std::memory_order_relaxed);
}

uint32_t NextRandom()
{
    uint32_t state = gRandomState.load(std::memory_order_relaxed);
    uint32_t next;
    // A failed exchange loads the current state into the local variable, so the next value is
    // computed again from what another thread has just stored.
    do {
        next = state * 134775813u + 1u;
    } while (!gRandomState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return next;
}

// Scales by taking the high half of a 64-bit product: a state of 2^31 with N 10 gives 5. N 0 gives
// 0 but still advances the sequence.
uint32_t RandomInteger(uint32_t N)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(NextRandom()) * N) >> 32);
}

double RandomReal()
{
    return static_cast<double>(NextRandom()) * 0x1p-32;
}

} // namespace formula
