#pragma once
// A packed index for queries that decide on an object's box alone: each entry keeps the object's
// exact box beside the rounded box a TRtree holds for it, with a key and flags, so that a query
// meets exactly the entries the TRtree gives for the same area and tests them without reading
// the objects. An entry may also carry a run of points (an outline's vertices), kept beside the
// runs of its neighbours. Packed in one pass (Hilbert order of the box centres, nodes of 16);
// read-only afterwards, queries may run concurrently.
#include "geo/BoxCompares.h"
#include "geo/FigureCells.h"
#include "geo/RTreeIndex.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <utility>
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
    // What the vertex test reads of an entry, in one place: the position (its first point), the
    // object, the rank and the number of points, then the points after the first packed as
    // TFigureCells::AppendQuads packs them (when they pack), then the points. Each begins a
    // cache line, with its first packed four.
    struct TRun
    {
        double X = 0, Y = 0;
        void *Obj = nullptr;
        std::uint32_t Rank = 0;
        // The points (with the first); kNotPacked set when those after the first did not pack.
        std::uint32_t Count = 0;
        static constexpr std::uint32_t kNotPacked = 1u << 31;

        std::size_t Points() const { return Count & ~kNotPacked; }
        bool Packed() const { return !(Count & kNotPacked); }
        // The packed floats (none where they did not pack).
        std::span<const float> Quads() const { return {reinterpret_cast<const float *>(this + 1), Packed() ? (Points() + 2) / 4 * 8 : 0}; }
        std::span<const TRealPoint> PointList() const
        {
            const std::span<const float> q = Quads();
            return {reinterpret_cast<const TRealPoint *>(q.data() + q.size()), Points()};
        }
    };
    // E's run (E an entry the index gave); only where the index was built with points.
    const TRun &RunOf(const TExactBoxEntry &E) const
    {
        return *reinterpret_cast<const TRun *>(fRuns.data() + fRunAt[std::size_t(&E - fEntries.data())]);
    }
    // The points E carries; none when the index was built without.
    std::span<const TRealPoint> PointsOf(const TExactBoxEntry &E) const
    {
        if (fRunAt.empty())
            return {};
        return RunOf(E).PointList();
    }

    // Appends the points E carries after its first, as TFigureCells::AppendQuads packs them, to
    // Quads; false when they would not pack (or the index was built without points).
    bool QuadsOf(const TExactBoxEntry &E, std::vector<float> &Quads) const
    {
        if (fRunAt.empty() || !RunOf(E).Packed())
            return false;
        const std::span<const float> quads = RunOf(E).Quads();
        Quads.insert(Quads.end(), quads.begin(), quads.end());
        return true;
    }

    // Probe K of E (an entry the index gave) as a point of whole numbers within one half of it,
    // into X, Y; false when it is not kept.
    bool ProbeOf(const TExactBoxEntry &E, std::size_t K, std::int32_t &X, std::int32_t &Y) const
    {
        const std::size_t i = std::size_t(&E - fEntries.data());
        const std::int16_t off = fProbes.empty() ? kNoProbe : fProbes[i / kGroup * kProbeRun + K * kGroup + i % kGroup];
        if (off == kNoProbe)
            return false;
        const TLevel &l = fLevels[0];
        X = K == 0 ? l.MinX[i] : K == 1 ? l.MaxX[i] : l.MinX[i] + off;
        Y = K == 2 ? l.MinY[i] : K == 3 ? l.MaxY[i] : l.MinY[i] + off;
        return true;
    }

    // E's place (from 0) among the entries ordered by key, then by object address.
    std::uint32_t RankOf(const TExactBoxEntry &E) const { return fRank[std::size_t(&E - fEntries.data())]; }
    // The entry at place R of that order.
    const TExactBoxEntry &ByRank(std::uint32_t R) const { return fEntries[fByRank[R]]; }

    // Calls Take(entry, rounded box) for every entry whose rounded box meets Area (touching
    // counts): the entries TRtree::findEntriesInArea gives, in another order.
    template <class TTake>
    void ForEachInArea(const TMBR &Area, TTake &&Take) const
    {
        if (!fLevels.empty())
            Visit(int(fLevels.size()) - 1, 0, Ordered(Area), Take);
    }
    // What a judge tells of a node's entries; Near (an entry judged by its own box) neither All
    // nor None.
    enum class TVerdict { All, None, Open, Near };
    // Calls Take(entry, rounded box, whole) for the entries ForEachInArea gives, but puts each
    // node Area meets, whose entries' exact boxes are all finite and within one of their rounded
    // boxes, first to Judge(the node's rounded box widened by one, the flags all its entries
    // have): None leaves its entries out, All gives those meeting Area with whole set and
    // judges nothing below, Open walks on. Entries reached below an open node come with whole
    // unset.
    template <class TJudge, class TTake>
    void ForEachJudged(const TMBR &Area, TJudge &&Judge, TTake &&Take) const
    {
        const auto nodes = [&Judge](const TGroup &G, const unsigned *Flags, unsigned Which) {
            TGroupVerdict v;
            for (; Which; Which &= Which - 1) {
                const unsigned j = unsigned(std::countr_zero(Which));
                const TVerdict one = Judge(TRealRect{double(G.MinX[j]) - 1, double(G.MaxX[j]) + 1, double(G.MinY[j]) - 1, double(G.MaxY[j]) + 1}, Flags[j]);
                v.All |= unsigned(one == TVerdict::All) << j;
                v.None |= unsigned(one == TVerdict::None) << j;
            }
            return v;
        };
        const auto none = [](const TGroup &, unsigned) { return TGroupVerdict{}; };
        ForEachJudged(Area, nodes, none, [&Take](const TExactBoxEntry &e, const TMBR &box, TVerdict v) { Take(e, box, v == TVerdict::All); });
    }
    // The entries of a leaf or the nodes of a group, and so the boxes a group judge is given.
    static constexpr std::size_t kGroup = 16;
    // An entry's probes: of the points it carries after its first (its vertices), each point
    // its first plus such a one, one of least X, of greatest X, of least Y and of greatest Y.
    static constexpr std::size_t kProbes = 4;
    // An offset of a probe not kept.
    static constexpr std::int16_t kNoProbe = INT16_MIN;
    // The kGroup rounded boxes of a group by column (from MinX[0] to MinX[kGroup - 1]). For a
    // leaf of an index built with points also its entries' probes, whole numbers each within
    // one half of the probe, by column: probe k of entry j at Probes[k kGroup + j] from its box,
    // its Y less MinY[j] for those of least and greatest X (at MinX[j] and MaxX[j]), its X less
    // MinX[j] for those of least and greatest Y (at MinY[j] and MaxY[j]); kNoProbe for one not
    // kept (an entry without such points, with one that is no number or beyond its box's sides'
    // rounding, or too far from its box's corner).
    struct TGroup
    {
        const std::int32_t *MinX, *MinY, *MaxX, *MaxY;
        const std::int16_t *Probes = nullptr;
        // Bit j set for box j meeting the walk's area; the verdicts of the others are not read.
        unsigned Met = (1u << kGroup) - 1;
        // Into X, Y the probe of each entry facing the point (X2 / 2, Y2 / 2): on its box's side
        // towards the point along the axis where the box's centre lies farther from it, each axis
        // scaled by PerX, PerY. Gives the entries whose probe is kept. Only with Probes.
        unsigned Facing(float X2, float Y2, float PerX, float PerY, std::int32_t *X, std::int32_t *Y) const;
    };
    // Bit j of each set for box j of a group: judged All, judged None, judged at all.
    struct TGroupVerdict
    {
        unsigned All = 0, None = 0, Judged = 0;
    };
    // The same, the nodes Area meets put a group at a time to JudgeNodes(the group's rounded
    // boxes, Flags: Flags[j] the flags all the entries below box j have, Which: bit j set for the
    // boxes asked for, the nodes whose entries' exact boxes all lie within one of their rounded
    // boxes; the verdicts of others are not read), each judged within its rounded box widened by
    // one: None leaves its entries out,
    // All gives those meeting Area with All and judges nothing below, neither walks on. The
    // entries below an open node put a leaf at a time (a leaf whose exact boxes all lie within
    // one of their rounded boxes) to JudgeGroup(their rounded boxes, the flags all the leaf's
    // entries have), each judged within its rounded box widened by one: None leaves it out, All
    // gives it with All, judged otherwise with Near; an entry not judged comes with Open, a whole
    // one with All. A leaf's entries come a verdict at a time: those with All, then Near, then
    // Open.
    template <class TJudgeNodes, class TJudgeGroup, class TTake>
    void ForEachJudged(const TMBR &Area, TJudgeNodes &&JudgeNodes, TJudgeGroup &&JudgeGroup, TTake &&Take) const
    {
        const auto whole = [this, &Take](std::size_t From, unsigned Which) {
            for (; Which; Which &= Which - 1) {
                const std::size_t i = From + std::size_t(std::countr_zero(Which));
                Take(fEntries[i], fLevels[0].Box(i), TVerdict::All);
            }
        };
        if (!fLevels.empty())
            VisitJudged(int(fLevels.size()) - 1, 0, Ordered(Area), JudgeNodes, JudgeGroup, false, 0, whole, Take);
    }
    // The same, but the entries given with All a leaf at a time to TakeWhole(Ranks, Objects,
    // Which) instead: Ranks and Objects the ranks and objects of the leaf's kGroup entries (all of
    // them readable), bit j of Which set for an entry given, those of a leaf in one call; Take
    // gets the others.
    template <class TJudgeNodes, class TJudgeGroup, class TTakeWhole, class TTake>
    void ForEachJudged(const TMBR &Area, TJudgeNodes &&JudgeNodes, TJudgeGroup &&JudgeGroup, TTakeWhole &&TakeWhole, TTake &&Take) const
    {
        const auto whole = [this, &TakeWhole](std::size_t From, unsigned Which) { TakeWhole(fRank.data() + From, fObj.data() + From, Which); };
        if (!fLevels.empty())
            VisitJudged(int(fLevels.size()) - 1, 0, Ordered(Area), JudgeNodes, JudgeGroup, false, 0, whole, Take);
    }
    // Calls Take(entry, rounded box, met) for every entry whose rounded box meets Area and at
    // least one of Areas; bit k % 64 of met[k / 64] is set when it meets Areas[k]. Up to
    // kFewAreas areas are each cut to Area (a box meets Area and an area exactly when it meets
    // the cut, even an empty one) and the tree is walked a level at a time, each node with the
    // areas meeting it; more, below a node only the areas meeting the node are compared, so that
    // an entry is compared with the few areas near it however many there are. Take starts no
    // other such walk.
    template <class TTake>
    void ForEachMeetingAreas(const TMBR &Area, const std::vector<TWideBox> &Areas, TTake &&Take) const
    {
        if (fLevels.empty() || Areas.empty())
            return;
        if (Areas.size() <= kFewAreas) {
            // The entries met are gathered first and all asked for from memory before the first
            // is taken, so that their loads overlap.
            thread_local TFound found;
            VisitFew(Ordered(Area), Areas, found);
            for (std::size_t n = 0; n < found.Count; ++n) {
                const char *e = reinterpret_cast<const char *>(&fEntries[found.Node[n]].Box);
                __builtin_prefetch(e);
                __builtin_prefetch(e + sizeof(TRealRect) - 1);
            }
            for (std::size_t n = 0; n < found.Count; ++n) {
                const std::size_t i = found.Node[n];
                Take(fEntries[i], fLevels[0].Box(i), &found.Met[n]);
            }
            return;
        }
        // The areas as boxes of whole numbers in the range of the index's boxes; an area wholly
        // beyond it meets none of them.
        thread_local std::vector<TMBR> areas;
        thread_local std::vector<std::uint64_t> met;
        const std::size_t n = Areas.size(), words = (n + 63) / 64;
        areas.resize(n);
        // A first row of the areas that may meet something, then a block of kFan rows a level.
        met.assign(words * (1 + kFan * fLevels.size()), 0);
        for (std::size_t k = 0; k < n; ++k)
            if (InRange(Areas[k], areas[k]))
                met[k / 64] |= std::uint64_t(1) << (k % 64);
        VisitAreas(int(fLevels.size()) - 1, 0, Ordered(Area), areas.data(), words, met.data(), met.data() + words, Take);
    }

private:
    static constexpr std::size_t kFan = kGroup;
    // The probes of a leaf.
    static constexpr std::size_t kProbeRun = kProbes * kGroup;
    static constexpr std::size_t kFewAreas = 64;
    // Levels from this one up are met by the few-areas walk's area alone.
    static constexpr std::size_t kCoarseLevels = 2;
    static TMBR Ordered(const TMBR &B);
    // B as a box of whole numbers in the range of the index's boxes, into Out; false when it lies
    // wholly beyond it (it meets none of them).
    static bool InRange(const TWideBox &B, TMBR &Out)
    {
        if (B.Left > INT32_MAX || B.Top > INT32_MAX || B.Right < INT32_MIN || B.Bottom < INT32_MIN)
            return false;
        Out = {{int(std::max<std::int64_t>(B.Left, INT32_MIN)), int(std::max<std::int64_t>(B.Top, INT32_MIN))},
               {int(std::min<std::int64_t>(B.Right, INT32_MAX)), int(std::min<std::int64_t>(B.Bottom, INT32_MAX))}};
        return true;
    }

    // A level's boxes by column, each group of kFan (a node's children) padded to kFan. Above
    // the entries also by node: whether the exact boxes below all lie within one of their rounded
    // boxes (a bit a node, a word a group), and the flags all the entries below have (padded
    // alike, by 0).
    struct TLevel
    {
        std::vector<std::int32_t> MinX, MinY, MaxX, MaxY;
        std::vector<std::uint16_t> Close;
        std::vector<unsigned> Common;
        std::size_t Count = 0;
        TMBR Box(std::size_t i) const { return {{MinX[i], MinY[i]}, {MaxX[i], MaxY[i]}}; }
    };
    // Boxes by column, for the comparisons of four boxes at once.
    struct TColumns
    {
        const std::int32_t *MinX, *MinY, *MaxX, *MaxY;
        TColumns(const TLevel &L) : MinX(L.MinX.data()), MinY(L.MinY.data()), MaxX(L.MaxX.data()), MaxY(L.MaxY.data()) {}
        TColumns(const std::int32_t *X0, const std::int32_t *Y0, const std::int32_t *X1, const std::int32_t *Y1)
            : MinX(X0), MinY(Y0), MaxX(X1), MaxY(Y1)
        {
        }
        TMBR Box(std::size_t i) const { return {{MinX[i], MinY[i]}, {MaxX[i], MaxY[i]}}; }
    };
    // The few areas of a walk cut to its area, by column. An area beyond the range of the
    // index's boxes meets none of them: its bit in Some is unset, and bits of Some alone are
    // trusted.
    struct TFewAreas
    {
        std::int32_t MinX[kFewAreas], MinY[kFewAreas], MaxX[kFewAreas], MaxY[kFewAreas];
        std::size_t Count = 0;
        std::uint64_t Some = 0;
        // The walk's area: every area cut to it.
        TMBR Bounds;
        TMBR Box(std::size_t k) const { return {{MinX[k], MinY[k]}, {MaxX[k], MaxY[k]}}; }
    };
    // The entries' probes from their points, offsets from Boxes (their rounded boxes), kept
    // where Close (their exact boxes within one of the rounded ones).
    void AddProbes(const std::vector<TMBR> &Boxes, const std::vector<std::uint8_t> &Close);
    // Areas (at most kFewAreas) cut to Q into Few; false when none may meet a box of the index.
    static bool FewAreas(const TMBR &Q, const std::vector<TWideBox> &Areas, TFewAreas &Few);

#if defined(__SSE2__)
    // Q's sides, each in the four lanes.
    struct TQuery
    {
        __m128i X0, Y0, X1, Y1;
        explicit TQuery(const TMBR &Q)
            : X0(_mm_set1_epi32(Q.Left.X)), Y0(_mm_set1_epi32(Q.Left.Y)), X1(_mm_set1_epi32(Q.Right.X)), Y1(_mm_set1_epi32(Q.Right.Y))
        {
        }
    };
    // Bit j set when box From + j of L (j < 4) meets the query (touching counts).
    static unsigned MeetsQuad(const TColumns &L, std::size_t From, const TQuery &Q)
    {
        return MeetsFour(L.MinX + From, L.MinY + From, L.MaxX + From, L.MaxY + From, Q.X0, Q.Y0, Q.X1, Q.Y1);
    }
#else
    using TQuery = TMBR;
    static unsigned MeetsQuad(const TColumns &L, std::size_t From, const TMBR &Q)
    {
        unsigned hits = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t i = From + k;
            hits |= unsigned((L.MaxX[i] >= Q.Left.X) & (L.MaxY[i] >= Q.Left.Y) & (Q.Right.X >= L.MinX[i]) & (Q.Right.Y >= L.MinY[i])) << k;
        }
        return hits;
    }
#endif
    // Bit j set when box From + j of the level (j < kFan) meets Q (touching counts), compared
    // four at a time without branches.
    static unsigned MeetsGroup(const TLevel &L, std::size_t From, const TMBR &Q)
    {
        static_assert(kFan % 4 == 0);
        const TQuery q(Q);
        const TColumns c(L);
        unsigned hits = 0;
        for (std::size_t k = 0; k < kFan; k += 4)
            hits |= MeetsQuad(c, From + k, q) << k;
        // The padding of the last group meets nothing.
        return From + kFan <= L.Count ? hits : hits & ((1u << (L.Count - From)) - 1);
    }

    // The nodes a level of the few-areas walk meets (their places in the level), Count of them,
    // each with the areas meeting it; room is kept for a whole group beyond them, so that a
    // group's children are written without a check each.
    struct TFound
    {
        std::vector<std::uint32_t> Node;
        std::vector<std::uint64_t> Met;
        std::size_t Count = 0;
        void Room()
        {
            if (Node.size() < Count + kFan) {
                Node.resize(2 * (Count + kFan));
                Met.resize(2 * (Count + kFan));
            }
        }
    };
    // The few-areas walk of Areas (at most kFewAreas) cut to Q, a level at a time; the entries
    // met with their areas into Found. Sixteen boxes at once (where the processor can): each area
    // meeting a node compared with the node's whole group of children, which gather their areas
    // in lanes and are kept without a branch a child (from level kCoarseLevels up, compared with
    // Q alone and given all the node's areas). Eight or four at once: a node's children
    // compared with the areas meeting the node, each child meeting one of them then with all the
    // areas (a run of trips the same for the whole walk).
    void VisitFew(const TMBR &Q, const std::vector<TWideBox> &Areas, TFound &Found) const;
    template <class TLanes>
    void WalkFew(const TFewAreas &F, TFound &Found) const;
    template <class TLanes>
    static void MeetFew(const TLevel &L, std::size_t Group, std::uint64_t Met, bool Coarse, const TFewAreas &F, TFound &Out);
    struct TNarrowLanes;
    struct TWideLanes;
    struct TWidestLanes;
#if defined(__x86_64__) || defined(__i386__)
    __attribute__((target("avx2"))) void WalkFewWide(const TFewAreas &F, TFound &Found) const;
    __attribute__((target("avx512f,avx512bw,avx512vl"))) void WalkFewWidest(const TFewAreas &F, TFound &Found) const;
#endif

public:
    // How many boxes the few-areas walk compares at once: 16, 8 or 4, at most as many as the
    // processor can (so that every way can be checked on one machine). Gives the number before.
    static int SetCompareLanes(int Lanes);

private:
    template <class TTake>
    void Visit(int Level, std::size_t Group, const TMBR &Q, TTake &Take) const
    {
        const TLevel &level = fLevels[std::size_t(Level)];
        const std::size_t from = Group * kFan;
        for (unsigned hits = MeetsGroup(level, from, Q); hits; hits &= hits - 1) {
            const std::size_t i = from + std::size_t(std::countr_zero(hits));
            if (Level == 0)
                Take(fEntries[i], level.Box(i));
            else
                Visit(Level - 1, i, Q, Take);
        }
    }

    // Whole(first entry of a leaf, which of its entries) for every entry below group Group of
    // Level whose rounded box meets Q, a leaf at a time.
    template <class TWhole>
    void VisitWhole(int Level, std::size_t Group, const TMBR &Q, TWhole &Whole) const
    {
        const std::size_t from = Group * kFan;
        const unsigned hits = MeetsGroup(fLevels[std::size_t(Level)], from, Q);
        if (Level == 0) {
            Whole(from, hits);
            return;
        }
        for (unsigned h = hits; h; h &= h - 1)
            VisitWhole(Level - 1, from + std::size_t(std::countr_zero(h)), Q, Whole);
    }

    // Close and Flags: whether the group's exact boxes all lie within one of their rounded
    // boxes, and the flags its entries all have.
    template <class TJudgeNodes, class TJudgeGroup, class TWhole, class TTake>
    void VisitJudged(int Level, std::size_t Group, const TMBR &Q, TJudgeNodes &JudgeNodes, TJudgeGroup &JudgeGroup, bool Close, unsigned Flags,
                     TWhole &Whole, TTake &Take) const
    {
        const TLevel &level = fLevels[std::size_t(Level)];
        const std::size_t from = Group * kFan;
        const unsigned hits = MeetsGroup(level, from, Q);
        if (Level == 0) {
            // The group judged first, and the points of the entries not taken whole asked for
            // from memory, before any entry is taken.
            TGroupVerdict v;
            if (Close)
                v = JudgeGroup(TGroup{level.MinX.data() + from, level.MinY.data() + from, level.MaxX.data() + from, level.MaxY.data() + from,
                                      fProbes.empty() ? nullptr : fProbes.data() + Group * kProbeRun, hits},
                               Flags);
            const unsigned take = hits & ~v.None, all = take & v.All, near = take & v.Judged & ~all;
            if (!fRunAt.empty())
                for (unsigned h = take & ~all; h; h &= h - 1)
                    __builtin_prefetch(fRuns.data() + fRunAt[from + std::size_t(std::countr_zero(h))]);
            // Taken a verdict at a time, so that Take meets one verdict a run rather than a branch
            // on each entry's.
            const auto takeAs = [&](unsigned Which, TVerdict Verdict) __attribute__((always_inline)) {
                for (unsigned h = Which; h; h &= h - 1) {
                    const std::size_t i = from + std::size_t(std::countr_zero(h));
                    Take(fEntries[i], level.Box(i), Verdict);
                }
            };
            Whole(from, all);
            takeAs(near, TVerdict::Near);
            takeAs(take & ~all & ~near, TVerdict::Open);
            return;
        }
        // The nodes judged a group at a time as the leaves' entries, then taken a verdict at a time.
        static_assert(kFan == kGroup);
        const unsigned ask = hits & level.Close[Group];
        unsigned all = 0, none = 0;
        if (ask) {
            const TGroupVerdict v = JudgeNodes(TGroup{level.MinX.data() + from, level.MinY.data() + from, level.MaxX.data() + from, level.MaxY.data() + from},
                                               level.Common.data() + from, ask);
            none = v.None & ask;
            all = v.All & ask & ~none;
        }
        for (unsigned h = all; h; h &= h - 1)
            VisitWhole(Level - 1, from + std::size_t(std::countr_zero(h)), Q, Whole);
        // Above the leaves, where their entries' runs lie asked for from memory before the first
        // leaf is walked.
        if (Level == 1 && !fRunAt.empty())
            for (unsigned h = hits & ~none & ~all; h; h &= h - 1)
                __builtin_prefetch(fRunAt.data() + (from + std::size_t(std::countr_zero(h))) * kFan);
        for (unsigned h = hits & ~none & ~all; h; h &= h - 1) {
            const unsigned j = unsigned(std::countr_zero(h));
            VisitJudged(Level - 1, from + j, Q, JudgeNodes, JudgeGroup, (level.Close[Group] >> j) & 1, level.Common[from + j], Whole, Take);
        }
    }

    // Parent[0..Words) are the areas meeting the parent node; Rows has a row of Words for each
    // child of the group, and the rows of the levels below after them.
    template <class TTake>
    void VisitAreas(int Level, std::size_t Group, const TMBR &Q, const TMBR *Areas, std::size_t Words, const std::uint64_t *Parent,
                    std::uint64_t *Rows, TTake &Take) const
    {
        const TLevel &level = fLevels[std::size_t(Level)];
        const std::size_t from = Group * kFan;
        const unsigned near = MeetsGroup(level, from, Q);
        if (!near)
            return;
        std::fill(Rows, Rows + kFan * Words, 0);
        unsigned any = 0;
        for (std::size_t w = 0; w < Words; ++w)
            for (std::uint64_t bits = Parent[w]; bits; bits &= bits - 1) {
                const int k = std::countr_zero(bits);
                const unsigned hits = MeetsGroup(level, from, Areas[w * 64 + std::size_t(k)]) & near;
                any |= hits;
                for (unsigned h = hits; h; h &= h - 1)
                    Rows[std::size_t(std::countr_zero(h)) * Words + w] |= std::uint64_t(1) << k;
            }
        for (; any; any &= any - 1) {
            const std::size_t j = std::size_t(std::countr_zero(any)), i = from + j;
            const std::uint64_t *met = Rows + j * Words;
            if (Level == 0)
                Take(fEntries[i], level.Box(i), met);
            else
                VisitAreas(Level - 1, i, Q, Areas, Words, met, Rows + kFan * Words, Take);
        }
    }

    // Level 0: the rounded boxes of the entries; level k: the boxes of groups of kFan of level k - 1;
    // the last level is a single group.
    std::vector<TLevel> fLevels;
    std::vector<TExactBoxEntry> fEntries;
    // The entries' probes a leaf at a time (kProbeRun each), as TGroup::Probes gives them.
    std::vector<std::int16_t> fProbes;
    // The entries' runs (with points only), entry i's from line fRunAt[i].
    struct alignas(64) TLine
    {
        unsigned char Bytes[64];
    };
    std::vector<TLine> fRuns;
    std::vector<std::uint32_t> fRunAt;
    // Each entry's rank (then zeros to a whole leaf), and the entries by rank.
    std::vector<std::uint32_t> fRank, fByRank;
    // Each entry's object (then nulls to a whole leaf).
    std::vector<void *> fObj;
};
