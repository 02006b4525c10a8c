#include "model/IdSlotIndex.h"

void TIdSlotIndex::Clear()
{
    // The table's memory goes too: an emptied schematic keeps nothing of its size.
    std::vector<TEntry>().swap(fTable);
    fMask = 0;
    fShift = 64;
    fSize = 0;
}

void TIdSlotIndex::Rehash(size_t capacity)
{
    std::vector<TEntry> old;
    old.swap(fTable);
    unsigned bits = 4;
    while ((size_t(1) << bits) < capacity)
        ++bits;
    fTable.assign(size_t(1) << bits, TEntry{0, -1});
    fMask = fTable.size() - 1;
    fShift = 64 - bits;
    fSize = 0;
    for (const TEntry &e : old)
        if (e.Slot >= 0)
            Insert(e.Id, e.Slot);
}

void TIdSlotIndex::Reserve(size_t n)
{
    // At most half full.
    if (2 * n > fTable.size())
        Rehash(2 * n);
}

void TIdSlotIndex::Insert(int Id, int Slot)
{
    Reserve(fSize + 1);
    size_t i = Home(Id);
    while (fTable[i].Slot >= 0)
        i = (i + 1) & fMask;
    fTable[i] = {Id, Slot};
    ++fSize;
}

bool TIdSlotIndex::Erase(int Id, int Slot)
{
    if (fSize == 0)
        return false;
    size_t i = Home(Id);
    for (;; i = (i + 1) & fMask) {
        if (fTable[i].Slot < 0)
            return false;
        if (fTable[i].Id == Id && fTable[i].Slot == Slot)
            break;
    }
    // Later entries of the probe run move back into the hole unless their home lies cyclically
    // within (hole, entry].
    for (size_t j = i;;) {
        j = (j + 1) & fMask;
        if (fTable[j].Slot < 0)
            break;
        const size_t k = Home(fTable[j].Id);
        if (j > i ? (k <= i || k > j) : (k <= i && k > j)) {
            fTable[i] = fTable[j];
            i = j;
        }
    }
    fTable[i].Slot = -1;
    --fSize;
    return true;
}

void TIdSlotIndex::ShiftSlots(int From, int To, int Delta)
{
    for (TEntry &e : fTable)
        if (e.Slot >= From && e.Slot <= To)
            e.Slot += Delta;
}
