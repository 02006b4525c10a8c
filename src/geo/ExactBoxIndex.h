#pragma once
// A packed index for queries that decide on an object's box alone: each entry keeps the object's
// exact box beside the rounded box a TRtree holds for it, with a key and flags, so that a query
// meets exactly the entries the TRtree gives for the same area and tests them without reading
// the objects. An entry may also carry a run of points (an outline's vertices), kept beside the
// runs of its neighbours. Packed in one pass (Hilbert order of the box centres, nodes of 16);
// read-only afterwards, queries may run concurrently.
#include "geo/RTreeIndex.h"

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

// A box of whole numbers beyond TMBR's range: Left <= Right and Top <= Bottom.
struct TWideBox
{
    std::int64_t Left, Top, Right, Bottom;
};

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
    // Replaces the content; each entry's rounded box is MakeMBR(Box). With First (one more
    // than the entries) entry i carries Points[First[i]] to Points[First[i + 1] - 1].
    void Build(std::vector<TExactBoxEntry> Entries, const std::vector<TRealPoint> &Points = {}, const std::vector<std::uint32_t> &First = {});
    void Clear();
    int Count() const { return int(fEntries.size()); }
    // The points E (an entry the index gave) carries; none when the index was built without.
    std::span<const TRealPoint> PointsOf(const TExactBoxEntry &E) const
    {
        if (fFirst.empty())
            return {};
        const std::size_t i = std::size_t(&E - fEntries.data());
        return {fPoints.data() + fFirst[i], fPoints.data() + fFirst[i + 1]};
    }

    // Calls Take(entry, rounded box) for every entry whose rounded box meets Area (touching
    // counts): the entries TRtree::findEntriesInArea gives, in another order.
    template <class TTake>
    void ForEachInArea(const TMBR &Area, TTake &&Take) const
    {
        if (!fLevels.empty())
            Visit(int(fLevels.size()) - 1, 0, fLevels.back().size(), Ordered(Area), Take);
    }
    // Calls Take(entry, rounded box, met) for every entry whose rounded box meets Area and at
    // least one of Areas; bit k % 64 of met[k / 64] is set when it meets Areas[k]. Below a node
    // only the areas meeting the node are compared, so that an entry is compared with the few
    // areas near it however many there are. Take starts no other such walk.
    template <class TTake>
    void ForEachMeetingAreas(const TMBR &Area, const std::vector<TWideBox> &Areas, TTake &&Take) const
    {
        if (fLevels.empty() || Areas.empty())
            return;
        // The areas a node meets, for every level of the walk: the first row all of them.
        thread_local std::vector<std::uint64_t> met;
        const std::size_t n = Areas.size(), words = (n + 63) / 64;
        met.assign(words * (fLevels.size() + 1), 0);
        for (std::size_t k = 0; k < n; ++k)
            met[k / 64] |= std::uint64_t(1) << (k % 64);
        VisitAreas(int(fLevels.size()) - 1, 0, fLevels.back().size(), Ordered(Area), Areas.data(), words, met.data(), Take);
    }

private:
    static constexpr std::size_t kFan = 16;
    static TMBR Ordered(const TMBR &B);
    // Without branches: the outcomes of a walk's comparisons follow no pattern a prediction
    // could learn.
    static bool Meets(const TMBR &A, const TMBR &B)
    {
        return (A.Right.X >= B.Left.X) & (A.Right.Y >= B.Left.Y) & (B.Right.X >= A.Left.X) & (B.Right.Y >= A.Left.Y);
    }

    static bool Meets(const TMBR &A, const TWideBox &B)
    {
        return (A.Right.X >= B.Left) & (A.Right.Y >= B.Top) & (B.Right >= A.Left.X) & (B.Bottom >= A.Left.Y);
    }

    template <class TTake>
    void Visit(int Level, std::size_t From, std::size_t To, const TMBR &Q, TTake &Take) const
    {
        const std::vector<TMBR> &boxes = fLevels[std::size_t(Level)];
        for (std::size_t i = From; i < To; ++i) {
            if (!Meets(boxes[i], Q))
                continue;
            if (Level == 0)
                Take(fEntries[i], boxes[i]);
            else
                Visit(Level - 1, i * kFan, std::min((i + 1) * kFan, fLevels[std::size_t(Level) - 1].size()), Q, Take);
        }
    }

    // Parent[0..Words) are the areas meeting the parent node; those meeting a node go to the
    // row after it.
    template <class TTake>
    void VisitAreas(int Level, std::size_t From, std::size_t To, const TMBR &Q, const TWideBox *Areas, std::size_t Words,
                    std::uint64_t *Parent, TTake &Take) const
    {
        const std::vector<TMBR> &boxes = fLevels[std::size_t(Level)];
        std::uint64_t *met = Parent + Words;
        for (std::size_t i = From; i < To; ++i) {
            const TMBR &b = boxes[i];
            if (!Meets(b, Q))
                continue;
            std::uint64_t any = 0;
            for (std::size_t w = 0; w < Words; ++w) {
                std::uint64_t m = 0;
                for (std::uint64_t bits = Parent[w]; bits; bits &= bits - 1) {
                    const int k = std::countr_zero(bits);
                    m |= std::uint64_t(Meets(b, Areas[w * 64 + std::size_t(k)])) << k;
                }
                met[w] = m;
                any |= m;
            }
            if (!any)
                continue;
            if (Level == 0)
                Take(fEntries[i], b, static_cast<const std::uint64_t *>(met));
            else
                VisitAreas(Level - 1, i * kFan, std::min((i + 1) * kFan, fLevels[std::size_t(Level) - 1].size()), Q, Areas, Words, met, Take);
        }
    }

    // Level 0: the rounded boxes of the entries; level k: the boxes of groups of kFan of level k - 1.
    std::vector<std::vector<TMBR>> fLevels;
    std::vector<TExactBoxEntry> fEntries;
    // The entries' points in the entries' order: entry i's from fFirst[i] to fFirst[i + 1].
    std::vector<TRealPoint> fPoints;
    std::vector<std::uint32_t> fFirst;
};
