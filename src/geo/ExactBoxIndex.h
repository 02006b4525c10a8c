#pragma once
// A packed index for queries that decide on an object's box alone: each entry keeps the object's
// exact box beside the rounded box a TRtree holds for it, with a key and flags, so that a query
// meets exactly the entries the TRtree gives for the same area and tests them without reading
// the objects. Packed in one pass (Hilbert order of the box centres, nodes of 16); read-only
// afterwards, queries may run concurrently.
#include "geo/RTreeIndex.h"

#include <cstdint>
#include <vector>

struct TExactBoxEntry
{
    TRealRect Box;
    void *Obj = nullptr;
    int Key = 0;
    unsigned Flags = 0;
};

class TExactBoxIndex
{
public:
    // Replaces the content; each entry's rounded box is MakeMBR(Box).
    void Build(std::vector<TExactBoxEntry> Entries);
    void Clear();
    int Count() const { return int(fEntries.size()); }

    // Calls Take(entry, rounded box) for every entry whose rounded box meets Area (touching
    // counts): the entries TRtree::findEntriesInArea gives, in another order.
    template <class TTake>
    void ForEachInArea(const TMBR &Area, TTake &&Take) const
    {
        ForEachInArea(Area, [](const TMBR &) { return true; }, Take);
    }
    // The same, without the entries below a node whose box Near(box) refuses (Near must refuse
    // a box only when it refuses every box inside it).
    template <class TNear, class TTake>
    void ForEachInArea(const TMBR &Area, TNear &&Near, TTake &&Take) const
    {
        if (fLevels.empty())
            return;
        const TMBR q = Ordered(Area);
        Visit(int(fLevels.size()) - 1, 0, fLevels.back().size(), q, Near, Take);
    }

private:
    static constexpr std::size_t kFan = 16;
    static TMBR Ordered(const TMBR &B);
    static bool Meets(const TMBR &A, const TMBR &B)
    {
        return A.Right.X >= B.Left.X && A.Right.Y >= B.Left.Y && B.Right.X >= A.Left.X && B.Right.Y >= A.Left.Y;
    }

    template <class TNear, class TTake>
    void Visit(int Level, std::size_t From, std::size_t To, const TMBR &Q, TNear &Near, TTake &Take) const
    {
        const std::vector<TMBR> &boxes = fLevels[std::size_t(Level)];
        for (std::size_t i = From; i < To; ++i) {
            if (!Meets(boxes[i], Q))
                continue;
            if (Level == 0)
                Take(fEntries[i], boxes[i]);
            else if (Near(boxes[i]))
                Visit(Level - 1, i * kFan, std::min((i + 1) * kFan, fLevels[std::size_t(Level) - 1].size()), Q, Near, Take);
        }
    }

    // Level 0: the rounded boxes of the entries; level k: the boxes of groups of kFan of level k - 1.
    std::vector<std::vector<TMBR>> fLevels;
    std::vector<TExactBoxEntry> fEntries;
};
