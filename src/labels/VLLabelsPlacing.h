#pragma once
// Automatic placement of captions and data labels: every label gets five candidate positions
// around its element; overlapping candidates of different labels are recorded, labels are fixed
// by three rules, and where the rules do not suffice the worst candidate of the label with the
// most candidates is dropped until every label has a position.
#include "geo/VLGeometry.h"
#include "schemcore/SchemViewParams.h"
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum TLabelsTypes { ltCaptions, ltOperCaptions };

class TLabelPoint;
class TLabelsPlacer;

struct TLabelCandidat
{
    std::uint8_t number = 0;
    TLabelPoint *owner = nullptr;
    TRealRect rect;

    void Init(TLabelPoint *Label, std::uint8_t Number, const TRealPoint &P, double W, double H);
};

// The remaining candidates of a point in list order: at most five, kept in place.
class TLabelCandidats
{
public:
    TLabelCandidat *const *begin() const { return fItems.data(); }
    TLabelCandidat *const *end() const { return fItems.data() + fCount; }
    size_t size() const { return fCount; }
    bool empty() const { return fCount == 0; }
    TLabelCandidat *&operator[](size_t I) { return fItems[I]; }
    TLabelCandidat *operator[](size_t I) const { return fItems[I]; }
    TLabelCandidat *back() const { return fItems[fCount - 1]; }
    void push_back(TLabelCandidat *C) { fItems[fCount++] = C; }
    void pop_back() { --fCount; }
    void clear() { fCount = 0; }

private:
    std::array<TLabelCandidat *, 5> fItems{};
    std::uint8_t fCount = 0;
};

// Rectangles overlap; ones that only touch do not.
inline bool LabelRectsOverlap(const TRealRect &A, const TRealRect &B)
{
    return A.Left < B.Right && A.Right > B.Left && A.Top < B.Bottom && A.Bottom > B.Top;
}

class TLabelPoint
{
public:
    TLabelPoint(TLabelsPlacer *Owner, void *Obj, double Width, double Height);
    virtual ~TLabelPoint() = default;
    TLabelPoint(const TLabelPoint &) = delete;
    TLabelPoint &operator=(const TLabelPoint &) = delete;

    TLabelsPlacer *owner;
    void *obj;
    // The remaining candidates in list order; they live in the fixed slots below, so references
    // to them stay valid when others are removed.
    TLabelCandidats candidats;
    double width, height;
    TRealRect rect;
    bool isReady = false;
    // Position among the owner's points (Points()).
    int index = -1;
    // Position in the owner's working list while the greedy pass runs (else -1).
    int listIndex = -1;
    // Position in the owner's per-point arrays, near points close together (set at the start of
    // placement).
    int slot = -1;

    // Builds the five candidates around the screen anchor of GetAnchor.
    void Build();
    // Applies the chosen rectangle (the subclass), then withdraws every candidate of the point.
    virtual void SetPosition(const TRealRect &Rect);
    virtual TRealPoint GetAnchor() const = 0;
    TLabelCandidat *Slot(int Number) { return &fSlots[Number]; }
    const TLabelCandidat *Slot(int Number) const { return &fSlots[Number]; }

private:
    TLabelCandidat fSlots[5];
};

// Conflicts are not stored: each candidate keeps the number of candidates of unplaced labels it
// overlaps and the XOR of their ids (the one conflict when the number is 1); neighbours come
// from a grid of the labels' union rectangles when needed, or, in small crowds, from each
// label's kept list of the labels its candidates overlap. The order of a candidate's conflict
// list, which the greedy pass visits, is rebuilt from the order the pairs were recorded in and the
// order of the withdrawals, and only when a point of the list can fire a rule. In the greedy pass
// withdrawn candidates wait in batches: a count is read as the stored one less the waiting
// withdrawals it overlaps, and a batch leaves the stored counts at once, split by area over a few
// threads.
class TLabelsPlacer
{
public:
    TLabelsPlacer(const TSchemViewParams &ViewParams, TLabelsTypes Tip);
    virtual ~TLabelsPlacer();
    TLabelsPlacer(const TLabelsPlacer &) = delete;
    TLabelsPlacer &operator=(const TLabelsPlacer &) = delete;

    TLabelsTypes tip;
    std::vector<TLabelPoint *> labels;
    std::vector<TLabelPoint *> checkLabels;
    TSchemViewParams ViewParams;

    void Process();
    // Placement in parts, so that a caller can show the labels placed so far: the first call
    // collects the labels and applies the rules, each call then runs up to Steps steps of the
    // greedy pass (at least one). False once every label is placed. The result and the order of
    // the placements are those of Process.
    bool ProcessPart(size_t Steps);
    // Appends a point (built here) to the working list.
    void AddLabel(std::unique_ptr<TLabelPoint> Point);
    // Appends the points, in order, as AddLabel; a crowd is built over bands (on the threads
    // SetBatch gives, if set).
    void AddLabels(std::vector<std::unique_ptr<TLabelPoint>> &Points);
    // Every point made so far, placed or not, in the order they were added.
    const std::vector<std::unique_ptr<TLabelPoint>> &Points() const { return fPoints; }
    // Overlapping candidate pairs of different points at the start of placement.
    size_t Pairs();
    // The candidates of unplaced points C overlaps, in the order of its conflict list.
    std::vector<TLabelCandidat *> ConflictList(const TLabelCandidat *C);
    // How many they are.
    int ConflictCount(const TLabelCandidat *C);
    bool TryRules(TLabelPoint *L);
    // Withdraws the point's candidates in list order and marks it placed.
    void PointPlaced(TLabelPoint *P);
    // Withdraws P's I-th candidate and removes it from the list (the last one moves into its
    // place). In the greedy pass the counts it leaves wait for the next batch.
    void DropCandidat(TLabelPoint *P, size_t I);
    void ApplyRules();
    void ResolveConflicts();
    // The greedy pass one step at a time: BeginResolve, ResolveStep until it gives false (every
    // label placed, the pass closed).
    void BeginResolve();
    bool ResolveStep();
    void Clear();
    // The greedy pass keeps up to Withdrawals withdrawn candidates aside before taking them out
    // of the stored counts all at once, split by area over Threads threads (0: by the cores),
    // whatever the crowd (0: none kept aside). The initial count then sorts and sweeps, or finds
    // the pairs it keeps, on up to Threads threads too.
    void SetBatch(size_t Withdrawals, size_t Threads);
    // The overlapping pairs are kept, for withdrawals to walk instead of the grid, when they are
    // at most Most and the points at most a 256th of it (0: never kept).
    void KeepPairs(size_t Most) { fMostKept = Most; }
    // Batches test up to 8 withdrawals at a time as the processor allows; Lanes (8, 4, 2 or 1)
    // bounds it, on every placer.
    static void LimitLanes(unsigned Lanes);

protected:
    virtual void CollectLabels() {}

private:
    static std::uint32_t Id(const TLabelCandidat *C) { return std::uint32_t(C->owner->slot) * 5 + C->number; }
    TLabelCandidat *Candidat(std::uint32_t Id) const { return fBySlot[Id / 5]->Slot(int(Id % 5)); }
    void Prepare();
    // The initial live counts and XORs: from sorted coordinates when every live candidate has a
    // finite area (true), else by visiting the pairs. The four sorts and the two sweeps run on
    // band threads over a crowd while the machine has cores free.
    bool CountBySweeps();
    void CountByGrid();
    template <class F> bool VisitNear(F &&f, size_t Lo, size_t Hi, std::uint32_t *Room);
    // The initial counts with the pairs of points whose candidates overlap kept (fNear), when the
    // overlapping candidate pairs are at most Most; false, keeping none, else. Bands of slots find
    // their pairs on band threads over a crowd while the machine has cores free.
    bool CountByPairs(size_t Most);
    // Takes the listed candidates of one point out of the counts of the live candidates of other
    // points they overlap, from the kept pairs, calling G(slot) of each such point first.
    template <class G> void KeptOverlaps(const TLabelCandidat *const *First, size_t Count, G &&g);
    // Takes the listed candidates of P, in order, out of the counts of the candidates they overlap.
    void Withdraw(TLabelPoint *P, const TLabelCandidat *const *First, size_t Count);
    // Calls F(id) for each live candidate of an unplaced point other than Skip overlapping R,
    // after G(slot) of its point; the points for which F returned true have their counts moved.
    template <class F, class G = void (*)(std::uint32_t)> void LiveOverlaps(const TRealRect &R, size_t Skip, F &&f, G &&g = [](std::uint32_t) {});
    // Fills fList with the ids of C's conflict list.
    void BuildList(const TLabelCandidat *C);
    // Fills fList with the ids of W's conflict list as it was before the withdrawal stamped
    // Before (W's own, for a dropped candidate).
    void ListOf(const TLabelCandidat *W, std::uint32_t Before);
    // The rule that would fire for L: its candidate c and, for rule 2, the partner's candidate e.
    struct TRule
    {
        TLabelCandidat *c = nullptr, *e = nullptr;
    };
    bool FindRule(TLabelPoint *L, TRule &R);
    void ReCheck(const TLabelCandidat *W);
    // The recording order of a candidate (id Id) of point J in the list of a candidate of point
    // I (points by the order they were added): earlier points latest first, then later points in
    // order, a point's candidates by number.
    std::uint64_t ListKey(size_t I, size_t J, std::uint32_t Id) const
    {
        return (std::uint64_t(J < I ? I - J : fPoints.size() + J) << 32) | Id;
    }
    // fList from fKeys (the ids in their low half): the list as recorded, then the entries
    // withdrawn before the stamp Before taken out in the order of their withdrawal, the last
    // entry moving into each place.
    void ListFromKeys(std::uint32_t Before);
    // The point's rules may fire again: its counts, or those of a point it may pair with, moved.
    // Kept for the rule sweeps; outside them only noted in fMovedOutside.
    void MarkDirty(const TLabelPoint *P);
    // Some counts of Q's candidates moved: Q and the partners of its single conflicts are marked.
    void MarkCountsMoved(const TLabelPoint *Q);
    TLabelPoint *Choose();
    void RemoveAt(size_t I);
    void RemoveSwept(size_t I);
    std::vector<std::unique_ptr<TLabelPoint>> fPoints;
    // The points by slot.
    std::vector<TLabelPoint *> fBySlot;
    bool fPrepared = false;
    size_t fPairs = 0;
    // Per candidate: how many live candidates of other unplaced points it overlaps, and the XOR
    // of their ids.
    struct TLiveConflicts
    {
        std::uint32_t count = 0, ids = 0;
    };
    std::vector<TLiveConflicts> fLive;
    // Small crowds: for each point the points whose live candidates overlap its own at the start
    // of placement (those of slot i are fNear[fNearAt[i] .. fNearAt[i + 1])), with the bits
    // a * 5 + b of its candidate a overlapping their b; withdrawals walk them instead of the grid.
    struct TNear
    {
        std::uint32_t j, m;
    };
    bool fKeptPairs = false;
    std::vector<std::uint32_t> fNearAt;
    std::vector<TNear> fNear;
    std::vector<std::pair<std::uint32_t, TNear>> fNearPairs;
    // The bands of slots past the first of the last CountByPairs.
    struct TPairBand;
    std::vector<TPairBand> fPairBands;
    // By default crowds of up to 4M overlapping candidate pairs keep their points' pairs.
    size_t fMostKept = size_t(1) << 22;
    // Candidates withdrawn in the greedy pass and not yet taken out of the stored counts; the
    // current count of a candidate is its stored one less the waiting ones it overlaps.
    struct TWaiting
    {
        TRealRect r;
        std::uint32_t id, slot;
    };
    std::vector<TWaiting> fWaiting;
    bool fBatching = false;
    size_t fBatch = 256, fThreads = 0;
    // Batches serve crowds of at least this many points, or any set after SetBatch.
    static constexpr size_t kLeastBatched = 2048;
    bool fForceBatch = false;
    // Points that may fire a rule while withdrawals wait: a live candidate with a stored count of
    // at most one more than the batch, or a single candidate; listed in the grid cells of their
    // rectangles (kept aside like the grid's), placed ones leaving lazily.
    struct TSuspect
    {
        std::uint32_t q;
        std::int32_t ax, ay;
    };
    std::vector<std::vector<TSuspect>> fSuspectCells;
    std::vector<std::uint32_t> fSuspectsAside;
    std::vector<std::uint8_t> fSuspect;
    // Whether a suspect whose live candidates W overlaps fires a rule.
    bool SuspectFires(const TLabelCandidat *W);
    // The waiting withdrawals by the grid cells whose points they may overlap, side by side.
    struct TLanes;
    std::unique_ptr<TLanes> fLanes;
    void AddSuspect(size_t Slot);
    // The waiting withdrawals by the grid cells whose points they may overlap (the first fIndexed
    // of them), the cells that have any, and those not finite.
    std::vector<std::vector<std::uint32_t>> fWaitingIn;
    std::vector<std::uint32_t> fWaitingCells, fWaitingAside;
    size_t fIndexed = 0;
    void IndexWaiting();
    void DropWaiting();
    // The current counts and XORs of the candidates of the point in slot Slot (by number);
    // false, leaving the stored ones, when Quick and none of its live candidates can be at most 1.
    bool Current(size_t Slot, TLiveConflicts (&Out)[5], bool Quick);
    // Takes the waiting withdrawals out of the stored counts.
    void Flush();
    struct TBand;
    std::vector<TBand> fBands;
    // The points of each grid cell in rows an eighth of the cell high, each row from the left:
    // those of cell c are fCellOrder[fCellOrderAt[c] .. fCellOrderAt[c + 1]).
    std::vector<std::uint32_t> fCellOrder, fCellOrderAt;
    void FlushBand(TBand &B);
    struct TPool;
    std::unique_ptr<TPool> fPool;
    std::vector<std::uint32_t> fWithdrawn, fScratch;
    std::vector<std::uint32_t> fList;
    // Where a point's candidates lie: the bits, by number, of those overlapping a rectangle.
    struct TGeom
    {
        double l[3], t[3], w, h;
        void Set(const TLabelPoint &P);
        unsigned Overlaps(const TRealRect &R) const;
        // The bits a * 5 + b of this point's candidates a overlapping Q's b.
        std::uint32_t Pairs(const TGeom &Q) const;
    };
    // Per point: its candidates' geometry, its live candidates as bits by number.
    std::vector<TGeom> fGeom;
    std::vector<std::uint8_t> fMask;
    // Per unplaced point: how many of its live candidates overlap at most one candidate (kept
    // while no withdrawals wait in batches).
    std::vector<std::uint8_t> fLow;
    // The points of the last dropped candidate's list, when it left the counts at once.
    std::vector<std::uint32_t> fOwners;
    std::vector<std::uint64_t> fKeys;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> fGone;
    std::vector<std::uint8_t> fDirty;
    // Where ProcessPart stands: 0 not begun, 1 in the greedy pass, 2 done.
    int fPart = 0;
    // Counts moved outside a rule sweep (the greedy pass): the next sweep tries every point.
    bool fMovedOutside = false;
    std::uint32_t fClock = 0;
    bool fSweeping = false;
    struct TMarks;
    std::unique_ptr<TMarks> fMarks;
    struct TGrid;
    std::unique_ptr<TGrid> fGrid;
    struct TChoiceTree;
    std::unique_ptr<TChoiceTree> fTree;
    // The per-candidate and per-point arrays and the grid, kept by each thread from one placer to
    // the next (fresh memory costs a page fault a page): a placer takes them when made and gives
    // them back when destroyed.
    struct TKept;
    static TKept &Kept();
    void SwapKept(TKept &K);
};

class TCommonLabelsManadger;
class TCommonLabelElemParams;
class TCaptionsManadger;

// Data-label entries of a manager.
class TObjLabelsPlacer : public TLabelsPlacer
{
public:
    TObjLabelsPlacer(const TSchemViewParams &ViewParams, TLabelsTypes Tip, const TCommonLabelsManadger *Manager)
        : TLabelsPlacer(ViewParams, Tip), fManager(Manager) {}

protected:
    void CollectLabels() override;

private:
    const TCommonLabelsManadger *fManager;
};

class TLabelObjLabelPoint : public TLabelPoint
{
public:
    using TLabelPoint::TLabelPoint;
    void SetPosition(const TRealRect &Rect) override;
    TRealPoint GetAnchor() const override;
};

// Element captions of the schematic's captions manager, then the captions of the thematic maps
// (ThemeMapCaptions adds their points).
class TObjCapsPlacer : public TLabelsPlacer
{
public:
    using TLabelsPlacer::TLabelsPlacer;
    // Adds the points of the active thematic maps' captions (filled by the thematic maps; unset,
    // none).
    static std::function<void(TObjCapsPlacer &Placer)> ThemeMapCaptions;

protected:
    void CollectLabels() override;

private:
    void CollectCaptions(TCaptionsManadger &Manager);
};

class TSchemObject;
class TCaptionObject;
class TLabelObjCapPoint : public TLabelPoint
{
public:
    TLabelObjCapPoint(TLabelsPlacer *Owner, TCaptionObject *Cap, TSchemObject *Parent, double Width, double Height)
        : TLabelPoint(Owner, Cap, Width, Height), fParent(Parent) {}
    void SetPosition(const TRealRect &Rect) override;
    TRealPoint GetAnchor() const override;

private:
    TSchemObject *fParent;
};
