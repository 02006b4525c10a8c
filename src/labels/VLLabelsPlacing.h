#pragma once
// Automatic placement of captions and data labels: every label gets five candidate positions
// around its element; overlapping candidates of different labels are recorded, labels are fixed
// by three rules, and where the rules do not suffice the worst candidate of the label with the
// most candidates is dropped until every label has a position.
#include "geo/VLGeometry.h"
#include "schemcore/SchemViewParams.h"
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
    std::vector<TLabelCandidat *> conflicts;
    // For each conflict, the position of this candidate in that conflict's list: a hint that
    // Link keeps up and WithdrawFrom checks before use.
    std::vector<std::uint32_t> backs;

    void Init(TLabelPoint *Label, std::uint8_t Number, const TRealPoint &P, double W, double H);
    void AddConflict(TLabelCandidat *Candidat) { conflicts.push_back(Candidat); }
    // Takes Candidat out of the list (the last reference moves into its place).
    void RemoveConflict(const TLabelCandidat *Candidat);
    // Records the pair on both sides, each with its position in the other's list.
    static void Link(TLabelCandidat *A, TLabelCandidat *B);
    // Takes this candidate out of the list of its I-th conflict exactly as RemoveConflict does,
    // found through the position hint when it holds.
    void WithdrawFrom(size_t I);
    void ClearConflicts()
    {
        conflicts.clear();
        backs.clear();
    }

private:
    // Hints of the same length as the list (unknown ones where the list was changed by hand).
    void SyncBacks();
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
    std::vector<TLabelCandidat *> candidats;
    double width, height;
    TRealRect rect;
    bool isReady = false;
    // Position in the owner's working list while the greedy pass keeps its tree (else -1).
    int listIndex = -1;

    // Builds the five candidates around the screen anchor of GetAnchor.
    void Build();
    // Applies the chosen rectangle (the subclass), then withdraws every candidate of the point.
    virtual void SetPosition(const TRealRect &Rect);
    virtual TRealPoint GetAnchor() const = 0;

private:
    TLabelCandidat fSlots[5];
};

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
    // The pair pre-test through a grid of the points' union rectangles, and the greedy pass's
    // choice through a tree over the working list (else both scan the list); both ways give the
    // same conflicts and the same placement.
    bool UseIndex = true;

    void Process();
    // Appends a point (built here) to the working list and records its conflicts.
    void AddLabel(std::unique_ptr<TLabelPoint> Point);
    // Every point made so far, placed or not, in the order they were added.
    const std::vector<std::unique_ptr<TLabelPoint>> &Points() const { return fPoints; }
    // Overlapping candidate pairs recorded so far.
    size_t Pairs() const { return fPairs; }
    bool TryRules(TLabelPoint *L);
    // Takes C out of its conflicts' lists and empties its own; through the position hints when
    // UseIndex, else by searching each list.
    void Withdraw(TLabelCandidat *C);
    void ApplyRules();
    void ResolveConflicts();
    void Clear();
    // A point was placed or lost a candidate: the greedy pass's tree takes its new state.
    void PointChanged(const TLabelPoint *P);

protected:
    virtual void CollectLabels() {}

private:
    void RecordPair(TLabelPoint *New, TLabelPoint *Earlier);
    TLabelPoint *ChooseScanned();
    TLabelPoint *ChooseIndexed();
    void RemoveAt(size_t I);
    std::vector<std::unique_ptr<TLabelPoint>> fPoints;
    size_t fPairs = 0;
    struct TGrid;
    std::unique_ptr<TGrid> fGrid;
    struct TChoiceTree;
    std::unique_ptr<TChoiceTree> fTree;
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
