#pragma once
// The element arrays of a loaded internal scheme (one per catalogue row of its kind, owning its
// objects in painting order, looked up by id through an id index and by point through an
// R-tree of frames) and the selection group that moves, aligns, paints and saves the selected
// objects of all arrays together.
#include "internal_schemes/model/GostSchemeObject.h"
#include "geo/RTreeIndex.h"
#include "model/IdSlotIndex.h"
#include <memory>
#include <vector>

using TObjectArray = std::vector<TGostSchemeObject *>;

namespace BaseElements {

class TSchemObjectsArr
{
public:
    TSchemObjectsArr(TGostObjType _ObjType, TGostSchemeHost *_Parent);
    ~TSchemObjectsArr();
    TSchemObjectsArr(const TSchemObjectsArr &) = delete;
    TSchemObjectsArr &operator=(const TSchemObjectsArr &) = delete;

    TGostObjType ObjType() const { return fObjType; }
    int Capacity() const { return fCapacity; }
    int Length() const { return int(ObjsArr.size()); }
    // A positive value resizes (new slots empty); 0 or less empties the array.
    void SetLength(int Value);
    // Drops empty slots at the end.
    void UpdateLength();
    // A new object of the row in slot Index (0 <= Index < Length), else appended.
    TGostSchemeObject *Add(int Index);
    // Takes an object made elsewhere into slot Index or at the end (the array owns it).
    TGostSchemeObject *Put(std::unique_ptr<TGostSchemeObject> Obj, int Index);
    // Frees the object and closes the gap; nothing outside the array.
    void Del(int Index);
    // Cancels the object; with no current object the last (the one being created) is dropped.
    void CancelChange(int Index);
    void Clear();
    // Moves the object to the front (back) of the painting order and saves it.
    void DoFirst(int Index);
    void DoLast(int Index);
    // The object with that id; none when absent. Exact whatever the row order or empty slots.
    TGostSchemeObject *Find(int Id, bool _IsSorted = true) const;
    // ArrayId of the first object with that id, -1 none.
    int GetIndexById(int Id) const;
    TGostSchemeObject *GetElement(int Index) const;
    // Appends every object on a visible layer whose frame widened by _Delta contains _P.
    void GetByPoint(TObjectArray &_Elems, const TRealPoint &_P, double _Delta) const;
    // The first object on a visible layer hit at _P at the view's scale; none when none is (the
    // scheme's hit index answers it for this row).
    TGostSchemeObject *GetFirstByPoint(const TRealPoint &_P, double _Delta) const;
    // ",12,15" for ids 12 and 15; empty for an empty array.
    QString GetIds() const;
    void InfoById(int Id);
    // With Id < 0 whether any object is selected.
    bool IsSelected(int Id) const;
    void PaintAll(const TSchemViewParams &_ViewParams) const;
    void Sort() {}
    // Rebuilds the id index (after empty slots at the end are dropped).
    void SortIdsArr();
    // An object's frame changed: the point indexes are rebuilt at the next query.
    void FramesChanged();
    // An object's id changed: the id index is rebuilt at the next look-up.
    void IdsChanged() { fIdsValid = false; }

private:
    void Renumber(int From);
    void RebuildFrames() const;

    TGostSchemeHost *fParent;
    int fCapacity = 0;
    std::vector<std::unique_ptr<TGostSchemeObject>> ObjsArr;
    TGostObjType fObjType;
    mutable TIdSlotIndex fIds;
    mutable bool fIdsValid = true;
    mutable TRtree fFrames;
    mutable bool fFramesValid = false;
};

} // namespace BaseElements

enum TSelectionGroupMode : std::uint8_t { gmNil, gmMove };

class TGostSelectionGroup
{
public:
    explicit TGostSelectionGroup(TGostSchemeHost *_Parent) : fParent(_Parent) {}
    int Length() const { return int(fElems.size()); }
    void SetLength(int Value) { fElems.resize(size_t(std::max(0, Value))); }
    TGostSchemeObject *GetElement(int Index) const;
    void SetElement(int Index, TGostSchemeObject *Value);
    TSelectionGroupMode Mode() const { return fMode; }
    // Leaving a mode saves the members; entering gmMove gives them their bound line ends.
    void SetMode(TSelectionGroupMode Value);
    // Empties the list, the objects untouched.
    void Erase() { fElems.clear(); }
    // Unselects every member and empties the list.
    void Clear();
    // Selects and appends; nothing for none, a member already present or an object on a hidden
    // layer (it could not be selected).
    void AddRef(TGostSchemeObject *_Member);
    // Unselects it and removes it.
    void RemoveRef(TGostSchemeObject *_Member);
    void Remove(int _Ind);
    int HaveElement(const TGostSchemeObject *_Element) const;
    bool HaveId(int _Id) const;
    void OffsetSelected(float dX, float dY);
    void PaintAll(const TSchemViewParams &_ViewParams);
    void SaveSelectedToBase();
    void AlignElems(TVLGroupAlign _Mode);

private:
    TGostSchemeHost *fParent;
    std::vector<TGostSchemeObject *> fElems;
    TSelectionGroupMode fMode = gmNil;
};

// The hit entries of every array of a scheme in one R-tree (frames; a line's segments in place
// of its frame, so a long line is a candidate only near its course): a point is one query, its
// candidates tested from the top of the painting order down (the arrays of the scheme's kind
// from the last row, each in array order).
class TGostHitIndex
{
public:
    explicit TGostHitIndex(TGostSchemeHost &Host) : fHost(Host) {}
    void Invalidate() { fValid = false; }
    // The first object on a visible layer hit at _P at the view's scale, among the rows of the
    // geometry in _GTypes (all for an empty list) or only of the row _Only (gobNil: any).
    TGostSchemeObject *FirstAt(const TRealPoint &_P, std::initializer_list<TGeometryType> _GTypes, TGostObjType _Only = gobNil);

private:
    struct TRef
    {
        TGostSchemeObject *Obj;
        int Rank; // 0 for the top row of the painting order
        TGostObjType Row;
        TGeometryType Geom;
    };
    void Rebuild();

    TGostSchemeHost &fHost;
    std::vector<TRef> fRefs;
    TRtree fTree;
    bool fValid = false;
    double fWidestStyle = 0; // widest line style of the lines (pixels)
    double fWidestTol = 0;   // widest plain pen of the lines (scheme units)
    std::vector<void *> fFound;
    std::vector<const TRef *> fCandidates;
};

// The object under _P: with _CheckCurrent the current object when it is hit at scale 1; else
// the arrays of the scheme's kind from the top of the painting order down (rows whose geometry
// is not in _GTypes skipped, all rows for an empty list), the first hit at the view's scale.
TGostSchemeObject *GostHitObj(TGostSchemeHost &Host, const TRealPoint &_P, std::initializer_list<TGeometryType> _GTypes,
                              bool _CheckCurrent);

// The line rows of the catalogue.
bool IsGostLineRow(TGostObjType Row);
