#pragma once
// Object ids to array slots: a flat hash table with linear probing, several slots per id allowed
// (unsaved objects share the id -1). Lookups and changes of one entry take constant time; moving
// a range of slots walks the table.
#include <cstddef>
#include <cstdint>
#include <vector>

class TIdSlotIndex
{
public:
    void Clear();
    // Room for n entries without growing.
    void Reserve(size_t n);
    void Insert(int Id, int Slot);
    // Removes that pair; false when it is not there.
    bool Erase(int Id, int Slot);
    // A slot of that id; -1 when none.
    int Find(int Id) const
    {
        if (fSize == 0)
            return -1;
        for (size_t i = Home(Id);; i = (i + 1) & fMask) {
            const TEntry &e = fTable[i];
            if (e.Slot < 0)
                return -1;
            if (e.Id == Id)
                return e.Slot;
        }
    }
    // Every slot in From..To (inclusive) moves by Delta; no slot may fall below 0.
    void ShiftSlots(int From, int To, int Delta);
    size_t Size() const { return fSize; }

private:
    struct TEntry
    {
        int Id;
        int Slot; // below 0: empty
    };
    size_t Home(int Id) const { return size_t((std::uint64_t(std::uint32_t(Id)) * 0x9E3779B97F4A7C15ull) >> fShift); }
    void Rehash(size_t capacity);

    std::vector<TEntry> fTable;
    size_t fMask = 0;
    unsigned fShift = 64;
    size_t fSize = 0;
};
