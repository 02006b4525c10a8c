#pragma once
// In-memory R-tree over integer boxes, each carrying a reference to an object it does not own.
// Insertion follows the R*-tree rules for choosing a subtree and for splitting (margin, then
// overlap, then area), without forced reinsertion; a leaf left with fewer than 20 entries by a
// deletion is dissolved and its entries are inserted again.
// A box given with its corners the other way round is taken with them put in order.
// Queries are const and may run concurrently; changes need exclusive access.
#include "geo/VLGeometry.h"

#include <cstdint>
#include <functional>
#include <vector>

// Box with its minimum corner Left and maximum corner Right.
struct TMBR
{
    TPoint Left;
    TPoint Right;

    std::int64_t Width() const;
    std::int64_t Height() const;
    bool operator==(const TMBR &) const = default;
};

struct TRObject
{
    TMBR mbr;
    void *obj = nullptr;
};
using TRObjectsArr = std::vector<TRObject>;
using TElementsArr = std::vector<void *>;

// Integer box of a world rectangle: the rounded minimum and maximum of Left/Right and of
// Top/Bottom (halves to even; NaN as 0, beyond the int range clamped).
TMBR MakeMBR(const TRealRect &R);
TRObject MakeRObject(const TRealRect &R, void *Obj);

class TRNode
{
public:
    static constexpr int MaxEntries = 50;
    static constexpr int MinEntries = 20;

    TRNode() = default;
    ~TRNode();
    TRNode(const TRNode &) = delete;
    TRNode &operator=(const TRNode &) = delete;

    // Box measures in real numbers (no integer overflow).
    double Area() const { return Area(fmbr); }
    static double Area(const TMBR &mbr);
    double margin() const;
    static double margin(const TMBR &mbr);
    double Overlap(const TMBR &mbr_ovrl) const { return Overlap(fmbr, mbr_ovrl); }
    static double Overlap(const TMBR &a, const TMBR &b);
    // Boxes that share at least a boundary point intersect.
    bool isIntersected(const TMBR &mbr) const { return isIntersected(fmbr, mbr); }
    static bool isIntersected(const TMBR &mbr1, const TMBR &mbr2);
    static bool Contains(const TMBR &outer, const TMBR &inner);

    bool HasChildren() const { return !FisLeaf && FCount > 0; }
    bool isLeaf() const { return FisLeaf; }
    // Entries of a leaf or children of an inner node.
    int Count() const { return FCount; }
    const TMBR &mbr() const { return fmbr; }
    TRNode *Parent() const { return FParent; }

    // nullptr beyond the count (or in a leaf).
    TRNode *getChild(int Index) const;
    // Replaces child Index or appends at Index = Count (up to 50); clears the leaf flag.
    void setChild(int Index, TRNode *_node);
    // Empty entry beyond the count (or in an inner node).
    TRObject getObject(int Index) const;
    // Replaces entry Index or appends at Index = Count (up to 50); sets the leaf flag.
    void setObject(int Index, const TRObject &obj);

private:
    friend class TRtree;
    friend struct TRNodeAccess;

    TMBR fmbr{{INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}};
    TRNode *FParent = nullptr;
    bool FisLeaf = true;
    int FCount = 0;
    // Boxes of the entries (leaf) or copies of the children's boxes (inner node).
    TMBR FBoxes[MaxEntries];
    union {
        void *FObjs[MaxEntries];
        TRNode *FKids[MaxEntries];
    };
};

class TRtree
{
public:
    TRtree();
    ~TRtree();
    TRtree(const TRtree &) = delete;
    TRtree &operator=(const TRtree &) = delete;
    TRtree(TRtree &&other) noexcept;
    TRtree &operator=(TRtree &&other) noexcept;

    void insertObject(const TRObject &obj);
    // Removes the entry of obj.obj, looked for under obj.mbr; nothing when not found.
    void deleteObject(const TRObject &obj);
    // Moves oldObj's entry to newObj's box: in place when the leaf's box holds the new box,
    // else deleted and inserted again; inserts newObj when oldObj is not found.
    void updateObject(const TRObject &oldObj, const TRObject &newObj);

    // Appends every object whose box intersects mbr (touching counts), in tree order.
    // MinRectSize has no effect.
    void findObjectsInArea(const TMBR &mbr, TElementsArr &obj, int MinRectSize = 0) const;
    void findObjectsInArea(const TRealRect &R, TElementsArr &obj, int MinRectSize = 0) const;
    // The same entries with their boxes.
    void findEntriesInArea(const TMBR &mbr, TRObjectsArr &entries) const;

    // Frees every node; the tree is empty again.
    void Clear();
    // Replaces the content by the entries, packed level by level (sort-tile-recursive) into
    // nodes of 25 to 50: queries find what they would after inserting the entries one by one,
    // in another order, from a tighter tree built many times faster. Later changes follow the
    // insertion, split and deletion rules as usual.
    void Build(const TRObjectsArr &entries);

    // Number of entries.
    int Count() const { return FCount; }
    // Levels from the root to the leaves (1 for a leaf root).
    int Height() const;
    const TRNode *Root() const { return FRoot; }

private:
    TRNode *ChooseLeaf(const TMBR &box) const;
    void Split(TRNode *node, const TMBR &extraBox, void *extra);
    bool FindLeaf(TRNode *node, const TRObject &obj, TRNode *&leaf, int &index) const;
    void RemoveAt(TRNode *leaf, int index);
    void ShrinkRoot();

    TRNode *FRoot = nullptr;
    int FCount = 0;
};

// Index-build jobs of several trees.
struct TRtreeBuildJob
{
    TRtree *Tree = nullptr;
    const TRObjectsArr *Entries = nullptr;
};

// Runs build(i) for every i in 0..count-1 in parallel, one task each, and returns when all
// are done. A task that throws is counted and the others go on; the count is returned.
int ParallelForEachTree(int count, const std::function<void(int)> &build);
// Rebuilds every job's tree from its entries, one task per tree; returns the failed count.
int RebuildRTrees(const std::vector<TRtreeBuildJob> &jobs);
