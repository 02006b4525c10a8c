/*
 * Keeps the objects of a loaded scheme in arrays, finds the object under a point, and moves,
 * aligns or saves a selection as one. Each array owns its objects and caches two indexes, ids to
 * slots and frames to objects; adding or removing objects marks the frames stale and tells the
 * host's shared hit index, which rebuilds at its next query. The trees hold bare pointers, so a
 * removal has to invalidate them before the next search. The selection group only borrows objects,
 * and in gmMove works with their dependents too.
 */
#include "internal_schemes/model/GostObjectsArr.h"
#include "geo/SegmentBoxes.h"
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/model/GostSchemeLine.h"
#include "styles/LineStylesClasses.h"
#include <algorithm>

bool IsGostLineRow(TGostObjType Row)
{
    return Row == eobLine || Row == eobolLine || Row == kobLine;
}

TGostSchemeObject *GostHitObj(TGostSchemeHost &Host, const TRealPoint &_P, std::initializer_list<TGeometryType> _GTypes, bool _CheckCurrent)
{
    if (_CheckCurrent)
        if (TGostSchemeObject *c = Host.CurrObj(); c && c->IsVisible() && c->HitTest(_P.X, _P.Y, 1))
            return c;
    return Host.HitIndex().FirstAt(_P, _GTypes);
}

// --- TGostSchemeHost's hit index ---------------------------------------------------------------

TGostSchemeHost::TGostSchemeHost() = default;
TGostSchemeHost::~TGostSchemeHost() = default;

TGostHitIndex &TGostSchemeHost::HitIndex()
{
    if (!fHitIndex)
        fHitIndex = std::make_unique<TGostHitIndex>(*this);
    return *fHitIndex;
}

void TGostSchemeHost::HitIndexChanged()
{
    if (fHitIndex)
        fHitIndex->Invalidate();
}

void TGostHitIndex::Rebuild()
{
    fRefs.clear();
    fWidestStyle = 0;
    fWidestTol = 0;
    const TGostObjArray &rows = SchemTypeObjs(fHost.SchemKind());
    size_t count = 0;
    for (TGostObjType row : rows)
        if (const BaseElements::TSchemObjectsArr *a = row == gobNil ? nullptr : fHost.ElemsArr(row))
            count += size_t(a->Length());
    // The references first: the tree's entries point into the finished list.
    fRefs.reserve(count);
    // Walking the rows from last to first gives the last one rank 0: with five rows, row 4 gets
    // rank 0 and row 0 gets rank 4.
    for (int r = int(rows.size()) - 1; r >= 0; --r) {
        const TGostObjType row = rows[r];
        const BaseElements::TSchemObjectsArr *a = row == gobNil ? nullptr : fHost.ElemsArr(row);
        if (!a)
            continue;
        const TGeometryType geom = GostObjTypes(row).GeomType;
        const int rank = int(rows.size()) - 1 - r;
        for (int i = 0; i < a->Length(); ++i)
            if (TGostSchemeObject *o = a->GetElement(i); o && !o->IsDeleted())
                fRefs.push_back({o, rank, row, geom});
    }
    TRObjectsArr entries;
    entries.reserve(fRefs.size());
    for (TRef &ref : fRefs) {
        const auto *l = dynamic_cast<const TGostSchemeLine *>(ref.Obj);
        if (!l || l->VertexCount() == 0) {
            entries.push_back(MakeRObject(ref.Obj->Rect(), &ref));
            continue;
        }
        // A line is hit along its segments: one entry per segment, as the main arrays keep it.
        if (l->LineStyle())
            fWidestStyle = std::max(fWidestStyle, l->LineStyle()->Width);
        fWidestTol = std::max(fWidestTol, l->Tol());
        // The widest pen is added to the query in FirstAt rather than to these boxes, as its reach
        // in scheme units changes with the scale.
        ForEachSegment(l->Points(), false,
                       [&](const TRealPoint &A, const TRealPoint &B) { entries.push_back(MakeRObject(SegmentBox({}, A, B, 0), &ref)); });
    }
    fTree.Build(entries);
    fValid = true;
}

TGostSchemeObject *TGostHitIndex::FirstAt(const TRealPoint &_P, std::initializer_list<TGeometryType> _GTypes, TGostObjType _Only)
{
    const double sc = fHost.ViewParams().dScale;
    if (sc <= 0)
        return nullptr;
    if (!fValid)
        Rebuild();
    if (fRefs.empty())
        return nullptr;
    // The widest reach beyond a stored frame at this scale (in scheme units), one unit more for
    // the integer boxes.
    const double px = std::max(3.0, std::max(fWidestStyle, fWidestTol * sc) / 2 + 1) + 2;
    // For a 4 pixel style and a pen of 2 units at scale 0.5: max(4, 1) / 2 + 1 = 3, plus 2 makes
    // px = 5, and d = 5 / 0.5 + 1 = 11 units.
    const double d = px / sc + 1;
    fFound.clear();
    fTree.findObjectsInArea(TRealRect{_P.X - d, _P.X + d, _P.Y - d, _P.Y + d}, fFound);
    fCandidates.clear();
    for (void *p : fFound) {
        const TRef *ref = static_cast<const TRef *>(p);
        // When _Only names a row, _GTypes is not looked at.
        if (_Only != gobNil ? ref->Row == _Only : !_GTypes.size() || std::find(_GTypes.begin(), _GTypes.end(), ref->Geom) != _GTypes.end())
            fCandidates.push_back(ref);
    }
    if (fCandidates.size() > 1) {
        // A line found through several segments is listed several times; equal rank and array id
        // bring its copies together, as unique needs. ArrayId is read now and not at Rebuild, so a
        // change of painting order needs no new tree.
        std::sort(fCandidates.begin(), fCandidates.end(), [](const TRef *a, const TRef *b) {
            return a->Rank != b->Rank ? a->Rank < b->Rank : a->Obj->ArrayId() < b->Obj->ArrayId();
        });
        fCandidates.erase(std::unique(fCandidates.begin(), fCandidates.end()), fCandidates.end());
    }
    // Layer visibility is read at each query, so showing or hiding a layer does not make the index
    // stale. An object without a layer counts as visible.
    for (const TRef *ref : fCandidates)
        if (TGostSchemeObject *o = ref->Obj; (o->Layer() ? o->Layer()->Visible() : true) && o->HitTest(_P.X, _P.Y, sc))
            return o;
    return nullptr;
}

namespace BaseElements {

TSchemObjectsArr::TSchemObjectsArr(TGostObjType _ObjType, TGostSchemeHost *_Parent) : fParent(_Parent), fObjType(_ObjType) {}

TSchemObjectsArr::~TSchemObjectsArr()
{
    // Clear calls HitIndexChanged on the host, so the host must still be alive when its arrays are
    // destroyed.
    Clear();
}

void TSchemObjectsArr::SetLength(int Value)
{
    if (Value == Length())
        return;
    if (Value <= 0) {
        ObjsArr.clear();
        fCapacity = 0;
    } else {
        // New slots leave fCapacity alone and Put counts them as they are filled: after
        // SetLength(3) on an empty array, three calls of Put take it from 0 to 3.
        ObjsArr.resize(size_t(Value));
    }
    fIdsValid = false;
    FramesChanged();
}

void TSchemObjectsArr::UpdateLength()
{
    while (!ObjsArr.empty() && !ObjsArr.back())
        ObjsArr.pop_back();
    fCapacity = Length();
}

TGostSchemeObject *TSchemObjectsArr::Add(int Index)
{
    return Put(CreateGostObject(fObjType, fParent), Index);
}

TGostSchemeObject *TSchemObjectsArr::Put(std::unique_ptr<TGostSchemeObject> Obj, int Index)
{
    // Kept because Obj is empty once moved. Obj must hold an object, as o is used without a check;
    // an object already in the slot is destroyed.
    TGostSchemeObject *o = Obj.get();
    if (Index >= 0 && Index < Length()) {
        ObjsArr[size_t(Index)] = std::move(Obj);
        o->SetArrayId(Index);
        ++fCapacity;
    } else {
        ObjsArr.push_back(std::move(Obj));
        o->SetArrayId(Length() - 1);
        fCapacity = Length();
    }
    fIdsValid = false;
    FramesChanged();
    return o;
}

void TSchemObjectsArr::Renumber(int From)
{
    // ArrayId has to equal the slot: GetIndexById returns it, and the point searches sort by it.
    for (int i = std::max(0, From); i < Length(); ++i)
        if (ObjsArr[size_t(i)])
            ObjsArr[size_t(i)]->SetArrayId(i);
}

void TSchemObjectsArr::Del(int Index)
{
    if (Index < 0 || Index >= Length())
        return;
    // KillMe runs while the object still has its slot. The object then lives on in gone until
    // slots and ids are renewed and the frames marked stale.
    if (ObjsArr[size_t(Index)])
        ObjsArr[size_t(Index)]->KillMe();
    std::unique_ptr<TGostSchemeObject> gone = std::move(ObjsArr[size_t(Index)]);
    ObjsArr.erase(ObjsArr.begin() + Index);
    Renumber(Index);
    SortIdsArr();
    fCapacity = std::max(0, fCapacity - 1);
    FramesChanged();
    gone.reset();
    if (fParent)
        fParent->Repaint();
}

void TSchemObjectsArr::CancelChange(int Index)
{
    TGostSchemeObject *o = GetElement(Index);
    if (!o)
        return;
    o->Cancel();
    // Read after Cancel, so the state Cancel leaves behind decides. The object dropped below is
    // the last one, whatever Index was.
    if (fParent && fParent->CurrObj())
        return;
    if (!ObjsArr.empty()) {
        if (ObjsArr.back())
            ObjsArr.back()->KillMe();
        ObjsArr.pop_back();
        fCapacity = std::max(0, fCapacity - 1);
    }
    fIdsValid = false;
    FramesChanged();
}

void TSchemObjectsArr::Clear()
{
    for (auto &o : ObjsArr)
        if (o)
            o->KillMe();
    ObjsArr.clear();
    fIds.Clear();
    fIdsValid = true;
    fFrames.Clear();
    fFramesValid = true;
    fCapacity = 0;
    if (fParent)
        fParent->HitIndexChanged();
}

void TSchemObjectsArr::DoFirst(int Index)
{
    if (Length() < 2 || Index <= 0 || Index >= Length() || !ObjsArr[size_t(Index)])
        return;
    // [a, b, c, d] with Index 2 becomes [c, a, b, d]; the others keep their order.
    std::rotate(ObjsArr.begin(), ObjsArr.begin() + Index, ObjsArr.begin() + Index + 1);
    Renumber(0);
    // Saved once the new numbers are set. The id index is rebuilt after the save, so it takes in
    // the id the object has by then. The frames stay valid, as the tree holds objects and not
    // slots.
    ObjsArr.front()->SaveToBase();
    SortIdsArr();
}

void TSchemObjectsArr::DoLast(int Index)
{
    if (Length() < 2 || Index < 0 || Index >= Length() - 1 || !ObjsArr[size_t(Index)])
        return;
    // [a, b, c, d] with Index 1 becomes [a, c, d, b]; slots before Index do not move, so
    // renumbering starts there.
    std::rotate(ObjsArr.begin() + Index, ObjsArr.begin() + Index + 1, ObjsArr.end());
    Renumber(Index);
    ObjsArr.back()->SaveToBase();
    SortIdsArr();
}

void TSchemObjectsArr::SortIdsArr()
{
    UpdateLength();
    fIds.Clear();
    fIds.Reserve(ObjsArr.size());
    for (int i = 0; i < Length(); ++i)
        if (ObjsArr[size_t(i)])
            fIds.Insert(ObjsArr[size_t(i)]->Id(), i);
    fIdsValid = true;
}

TGostSchemeObject *TSchemObjectsArr::Find(int Id, bool _IsSorted) const
{
    if (_IsSorted) {
        // The first pass uses the index as it stands if it is marked valid, the second a fresh
        // one. A slot found is still checked against the object's present id, since the index may
        // be older than that id. An absent id fails both passes and leaves the index marked stale.
        for (int pass = 0; pass < 2; ++pass) {
            if (!fIdsValid) {
                fIds.Clear();
                fIds.Reserve(ObjsArr.size());
                for (int i = 0; i < Length(); ++i)
                    if (ObjsArr[size_t(i)])
                        fIds.Insert(ObjsArr[size_t(i)]->Id(), i);
                fIdsValid = true;
            }
            const int slot = fIds.Find(Id);
            if (slot < 0 && pass == 0) {
                // An id changed since (a new object saved): the index is made again once.
                fIdsValid = false;
                continue;
            }
            TGostSchemeObject *o = GetElement(slot);
            if (o && o->Id() == Id)
                return o;
            fIdsValid = false;
        }
        return nullptr;
    }
    for (const auto &o : ObjsArr)
        if (o && o->Id() == Id)
            return o.get();
    return nullptr;
}

int TSchemObjectsArr::GetIndexById(int Id) const
{
    for (const auto &o : ObjsArr)
        if (o && o->Id() == Id)
            return o->ArrayId();
    return -1;
}

TGostSchemeObject *TSchemObjectsArr::GetElement(int Index) const
{
    return Index >= 0 && Index < Length() ? ObjsArr[size_t(Index)].get() : nullptr;
}

void TSchemObjectsArr::FramesChanged()
{
    // Only flags are set, here and in the host's index, so many changes in a row cost one rebuild
    // at the next query.
    fFramesValid = false;
    if (fParent)
        fParent->HitIndexChanged();
}

void TSchemObjectsArr::RebuildFrames() const
{
    TRObjectsArr entries;
    entries.reserve(ObjsArr.size());
    // The tree keeps bare pointers, so after an object is destroyed FramesChanged must run before
    // the next query.
    for (const auto &o : ObjsArr)
        if (o && !o->IsDeleted())
            entries.push_back(MakeRObject(o->Rect(), o.get()));
    fFrames.Build(entries);
    fFramesValid = true;
}

namespace {

// Candidates of a query box into R, in array order.
void InArrayOrder(const TRtree &Tree, const TRealRect &Box, TObjectArray &R)
{
    thread_local TElementsArr found;
    found.clear();
    R.clear();
    Tree.findObjectsInArea(Box, found);
    if (found.empty())
        return;
    R.reserve(found.size());
    for (void *p : found)
        R.push_back(static_cast<TGostSchemeObject *>(p));
    std::sort(R.begin(), R.end(), [](const TGostSchemeObject *a, const TGostSchemeObject *b) { return a->ArrayId() < b->ArrayId(); });
}

} // namespace

void TSchemObjectsArr::GetByPoint(TObjectArray &_Elems, const TRealPoint &_P, double _Delta) const
{
    if (!fFramesValid)
        RebuildFrames();
    // Integer boxes: the query box is widened by one unit, the exact test follows.
    const double d = std::abs(_Delta) + 1;
    TObjectArray candidates;
    InArrayOrder(fFrames, {_P.X - d, _P.X + d, _P.Y - d, _P.Y + d}, candidates);
    for (TGostSchemeObject *o : candidates) {
        const TRealRect r = o->Rect();
        // The exact test uses _Delta with its sign, so a negative value shrinks the frame. A frame
        // ending at 100 with _Delta 5 accepts X = 105 and refuses 105.5, though the widened box
        // finds it.
        if (o->IsVisible() && _P.X >= r.Left - _Delta && _P.X <= r.Right + _Delta && _P.Y >= r.Top - _Delta && _P.Y <= r.Bottom + _Delta)
            _Elems.push_back(o);
    }
}

TGostSchemeObject *TSchemObjectsArr::GetFirstByPoint(const TRealPoint &_P, double) const
{
    if (ObjsArr.empty() || !fParent)
        return nullptr;
    return fParent->HitIndex().FirstAt(_P, {}, fObjType);
}

QString TSchemObjectsArr::GetIds() const
{
    QString r;
    for (const auto &o : ObjsArr)
        if (o)
            r += QLatin1Char(',') + QString::number(o->Id());
    return r;
}

void TSchemObjectsArr::InfoById(int Id)
{
    if (TGostSchemeObject *o = Find(Id, false))
        o->GetInfo();
}

bool TSchemObjectsArr::IsSelected(int Id) const
{
    for (const auto &o : ObjsArr) {
        if (!o)
            continue;
        if (Id < 0 && o->IsSelected())
            return true;
        if (Id >= 0 && o->Id() == Id)
            return o->IsSelected();
    }
    return false;
}

void TSchemObjectsArr::PaintAll(const TSchemViewParams &_ViewParams) const
{
    // The current object is left out here; in edit mode TGostSelectionGroup::PaintAll draws it
    // after the members.
    const TGostSchemeObject *curr = fParent ? fParent->CurrObj() : nullptr;
    for (const auto &o : ObjsArr)
        if (o && !o->IsDeleted() && o.get() != curr && o->IsVisible())
            o->Paint(_ViewParams);
}

} // namespace BaseElements

// --- TGostSelectionGroup -----------------------------------------------------------------------

TGostSchemeObject *TGostSelectionGroup::GetElement(int Index) const
{
    return Index >= 0 && Index < Length() ? fElems[size_t(Index)] : nullptr;
}

void TGostSelectionGroup::SetElement(int Index, TGostSchemeObject *Value)
{
    // Neither object's selection flag is touched. The group's loops dereference every member, so a
    // null must not be left in the list.
    if (Index >= 0 && Index < Length())
        fElems[size_t(Index)] = Value;
}

void TGostSelectionGroup::SetMode(TSelectionGroupMode Value)
{
    if (Value == fMode)
        return;
    // Saving has to come before FreeDepends, because SaveSelectedToBase saves the dependents as
    // well.
    if (fMode != gmNil)
        SaveSelectedToBase();
    if (fMode == gmMove)
        for (TGostSchemeObject *o : fElems)
            o->FreeDepends();
    fMode = Value;
    // Only members present now are given dependents here, so the selection should be complete
    // before gmMove is entered.
    if (Value == gmMove)
        for (TGostSchemeObject *o : fElems)
            o->MakeDepends();
}

void TGostSelectionGroup::Clear()
{
    // Nothing is saved here. In gmMove the mode has to be left first, or SetMode will find no
    // members to save.
    for (TGostSchemeObject *o : fElems)
        o->SetIsSelected(false);
    fElems.clear();
}

void TGostSelectionGroup::AddRef(TGostSchemeObject *_Member)
{
    if (!_Member || HaveElement(_Member) >= 0)
        return;
    _Member->SetIsSelected(true);
    // SetIsSelected can refuse, so the flag is read back before the object is listed.
    if (!_Member->IsSelected())
        return;
    fElems.push_back(_Member);
}

void TGostSelectionGroup::RemoveRef(TGostSchemeObject *_Member)
{
    int last = -1;
    for (int i = 0; i < Length(); ++i)
        if (fElems[size_t(i)] == _Member) {
            _Member->SetIsSelected(false);
            last = i;
        }
    Remove(last);
}

void TGostSelectionGroup::Remove(int _Ind)
{
    if (_Ind >= 0 && _Ind < Length())
        fElems.erase(fElems.begin() + _Ind);
}

int TGostSelectionGroup::HaveElement(const TGostSchemeObject *_Element) const
{
    for (int i = 0; i < Length(); ++i)
        if (fElems[size_t(i)] == _Element)
            return i;
    return -1;
}

bool TGostSelectionGroup::HaveId(int _Id) const
{
    for (const TGostSchemeObject *o : fElems)
        if (o->Id() == _Id)
            return true;
    return false;
}

void TGostSelectionGroup::OffsetSelected(float dX, float dY)
{
    for (TGostSchemeObject *o : fElems)
        if (o->IsVisible() && !o->IsLocked())
            o->OffsetInGroup(dX, dY);
}

void TGostSelectionGroup::PaintAll(const TSchemViewParams &_ViewParams)
{
    for (TGostSchemeObject *o : fElems)
        if (o->IsVisible())
            o->Paint(_ViewParams);
    // Drawn last so that it lies on top; a current object that is also a member is painted a
    // second time.
    if (fParent && fParent->FormMode() == gmdEdit)
        if (TGostSchemeObject *c = fParent->CurrObj(); c && c->IsVisible())
            c->Paint(_ViewParams);
}

void TGostSelectionGroup::SaveSelectedToBase()
{
    for (TGostSchemeObject *o : fElems) {
        o->SaveToBase();
        if (o->Depends())
            o->Depends()->Save();
    }
}

void TGostSelectionGroup::AlignElems(TVLGroupAlign _Mode)
{
    if (fElems.empty())
        return;
    SetMode(gmMove);
    TGostSchemeObject *ref = nullptr;
    // The first member that is not a line is the reference, so the order of selection decides.
    // With lines only, nothing is aligned, but the mode change at the end still saves.
    for (TGostSchemeObject *o : fElems)
        if (!IsGostLineRow(o->ObjType())) {
            ref = o;
            break;
        }
    auto value = [_Mode](const TRealRect &r) {
        switch (_Mode) {
        case vlgaLeft:
            return r.Left;
        case vlgaRight:
            return r.Right;
        case vlgaTop:
            return r.Top;
        case vlgaBottom:
            return r.Bottom;
        case vlgaHorz:
            return (r.Top + r.Bottom) / 2;
        case vlgaVert:
            return (r.Left + r.Right) / 2;
        default:
            return 0.0;
        }
    };
    // vlgaVert brings the middles onto one vertical axis and so moves along X; vlgaHorz likewise
    // moves along Y.
    const bool horizontal = _Mode == vlgaLeft || _Mode == vlgaRight || _Mode == vlgaVert;
    const bool vertical = _Mode == vlgaTop || _Mode == vlgaBottom || _Mode == vlgaHorz;
    if (ref && (horizontal || vertical)) {
        const double target = value(ref->GetFrameRect());
        for (TGostSchemeObject *o : fElems) {
            if (IsGostLineRow(o->ObjType()))
                continue;
            // With the reference's left side at 100, a member at 130 gets 100 - 130 = -30; the
            // reference itself gets 0.
            const double d = target - value(o->GetFrameRect());
            o->Offset(horizontal ? d : 0, vertical ? d : 0, true, false);
        }
    }
    // A separate loop after all the moves, so dependents are updated with every member at its
    // final place.
    for (TGostSchemeObject *o : fElems)
        if (!IsGostLineRow(o->ObjType()) && o->Depends())
            o->Depends()->Update();
    // Leaving gmMove saves the members with their dependents, then frees the dependents. The group
    // ends in gmNil even if it was in gmMove on entry.
    SetMode(gmNil);
}
