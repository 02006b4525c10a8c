#include "model/SchemObjectsArr.h"
#include "geo/ExactBoxIndex.h"
#include "geo/FewKeys.h"
#include "geo/PackedRtree.h"
#include "geo/PolyLineTouch.h"
#include "geo/SegmentBoxes.h"
#include "model/EdgeObject.h"
#include "exchange/ExportAutoCad.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "schemcore/VLSchemState.h"
#include "shell/access/AccRules.h"
#include "shell/settings/VLSettings.h"
#include "platform/core/RenderGate.h"
#include <QLoggingCategory>
#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <typeinfo>

Q_LOGGING_CATEGORY(lcObjectsArr, "velmor.model.objects")

namespace {


// Stable sort by a signed 32-bit key: three counting passes of 11 bits (a pass that would leave
// every entry in one bucket is skipped); short lists go to the library's stable sort.
template <class T, class Key>
void RadixSortBy(std::vector<T> &v, Key key)
{
    if (v.size() < 1024) {
        std::stable_sort(v.begin(), v.end(), [&](const T &a, const T &b) { return key(a) < key(b); });
        return;
    }
    constexpr unsigned kBits = 11;
    constexpr std::uint32_t kMask = (1u << kBits) - 1;
    std::vector<T> tmp(v.size());
    std::vector<size_t> count(kMask + 2);
    for (unsigned shift = 0; shift < 32; shift += kBits) {
        auto bucket = [&](const T &x) { return ((std::uint32_t(key(x)) ^ 0x80000000u) >> shift) & kMask; };
        std::fill(count.begin(), count.end(), 0);
        for (const T &x : v)
            ++count[bucket(x) + 1];
        if (std::find(count.begin(), count.end(), v.size()) != count.end())
            continue;
        for (size_t i = 1; i < count.size(); ++i)
            count[i] += count[i - 1];
        for (const T &x : v)
            tmp[count[bucket(x)]++] = x;
        v.swap(tmp);
    }
}

// The hit index shared by the registry's arrays; valid until an array is created, rebuilt or
// emptied (builds of several arrays run in parallel: only the flag is written there).
TRtree &SharedHitTree()
{
    static TRtree tree;
    return tree;
}
std::atomic<bool> SharedHitValid{false};

// The shared hit index packed for the hit queries, the same entries in the same order while
// SharedPackValid (and the index) holds: objects of one type may share a draw order, and the hit
// test takes the first of them in that order. After a change of the index the queries go to the tree
// until one in kPackAfter of its entries have been asked since: packing anew then costs about
// what the tree's queries cost more, however often the index changes between queries.
TPackedRtree &SharedHitPack()
{
    static TPackedRtree pack;
    return pack;
}
bool SharedPackValid = false;
int SharedPackStale = 0;
bool gPackedHitQueries = true;
constexpr int kPackAfter = 256;

void PackSharedHit()
{
    SharedHitPack().Build(SharedHitTree());
    SharedPackValid = true;
    SharedPackStale = 0;
}

// The shared hit index changed: the packed copy no longer holds.
void SharedHitChanged()
{
    SharedPackValid = false;
    SharedPackStale = 0;
}

} // namespace

TOwnedPtr<TSchemObjectsArr> NewObjectsArr(TObjType Type, TElemClass Class)
{
    return MakeOwned(new TSchemObjectsArr(Type, Class));
}

TSchemObjectsArr::TSchemObjectsArr(TObjType _ObjType, TElemClass _Class) : ElemClass(_Class), ObjType(_ObjType)
{
    // It may be one of the registry's: its entries are not in the shared index yet.
    SharedHitValid = false;
}

TSchemObjectsArr::~TSchemObjectsArr()
{
    Clear();
}

// ---------------------------------------------------------------------------------------------
// Size
// ---------------------------------------------------------------------------------------------

TSchemObject *TSchemObjectsArr::Elements(int Index) const
{
    return Index >= 0 && Index < Count() ? ObjsArr[size_t(Index)].get() : nullptr;
}

TSchemObject *TSchemObjectsArr::OpersElements(int Index) const
{
    return Index >= 0 && Index < OperLength() ? OperElemsArr[size_t(Index)] : nullptr;
}

TSchemObjectsArr::TCopyElement TSchemObjectsArr::CopyElements(int Index) const
{
    return Index >= 0 && Index < CopyLength() ? CopyElems[size_t(Index)] : TCopyElement{};
}

void TSchemObjectsArr::SetCopyLength(int Value)
{
    CopyElems.resize(size_t(std::max(0, Value)));
}

void TSchemObjectsArr::Detach(TSchemObject *_Obj)
{
    const auto it = std::find(OperElemsArr.begin(), OperElemsArr.end(), _Obj);
    if (it != OperElemsArr.end())
        OperElemsArr.erase(it);
    _Obj->KillMe();
}

void TSchemObjectsArr::DropTail(int From)
{
    for (int i = Count() - 1; i >= From; --i)
        if (TSchemObject *o = ObjsArr[size_t(i)].get()) {
            DeleteInTree(o);
            Detach(o);
        }
    ObjsArr.resize(size_t(From));
}

void TSchemObjectsArr::Clear()
{
    if (fSharedHit)
        SharedHitValid = false;
    OperElemsArr.clear();
    // Objects may ask the array about themselves while they are freed.
    std::vector<std::unique_ptr<TSchemObject>> objs;
    objs.swap(ObjsArr);
    fIds.Clear();
    fIdsValid = true;
    fCapacity = 0;
    fRTree = TRtree();
    fExactValid = false;
    fExact.reset();
    fHitTree = TRtree();
    decltype(fHitLines)().swap(fHitLines);
    fPaintFound = {};
    fPaintQuery = {};
    fPaintOrder = {};
    objs.clear();
}

void TSchemObjectsArr::SetCount(int Value)
{
    if (Value == Count())
        return;
    if (Value <= 0) {
        Clear();
        return;
    }
    if (Value < Count())
        DropTail(Value);
    else
        ObjsArr.resize(size_t(Value));
    fCapacity = std::min(fCapacity, Value);
    fIdsValid = false;
}

void TSchemObjectsArr::UpdateLength()
{
    bool cut = false;
    while (!ObjsArr.empty() && !ObjsArr.back()) {
        ObjsArr.pop_back();
        cut = true;
    }
    if (cut)
        fCapacity = Count();
}

// ---------------------------------------------------------------------------------------------
// Id index
// ---------------------------------------------------------------------------------------------

void TSchemObjectsArr::RebuildIds() const
{
    fIds.Clear();
    fIds.Reserve(ObjsArr.size());
    for (size_t i = 0; i < ObjsArr.size(); ++i)
        if (ObjsArr[i])
            fIds.Insert(ObjsArr[i]->Id(), int(i));
    fIdsValid = true;
}

void TSchemObjectsArr::EnsureIds() const
{
    if (!fIdsValid)
        RebuildIds();
}

void TSchemObjectsArr::InsertId(int Id, int Slot)
{
    if (fIdsValid)
        fIds.Insert(Id, Slot);
}

void TSchemObjectsArr::EraseId(int Id, int Slot)
{
    if (fIdsValid && !fIds.Erase(Id, Slot))
        fIdsValid = false;
}

void TSchemObjectsArr::ShiftSlots(int From, int To, int Delta)
{
    if (fIdsValid)
        fIds.ShiftSlots(From, To, Delta);
}

void TSchemObjectsArr::FiguresChanged()
{
    fExactValid = false;
}

void TSchemObjectsArr::IdChanged(TSchemObject *_Obj, int OldId)
{
    fExactValid = false;
    if (!fIdsValid)
        return;
    const int slot = GetObjIndex(_Obj);
    if (slot < 0)
        return;
    EraseId(OldId, slot);
    InsertId(_Obj->Id(), slot);
}

TSchemObject *TSchemObjectsArr::Find(int Id) const
{
    int index;
    return Find(Id, index);
}

TSchemObject *TSchemObjectsArr::Find(int Id, int &_Index) const
{
    EnsureIds();
    _Index = fIds.Find(Id);
    return _Index >= 0 ? ObjsArr[size_t(_Index)].get() : nullptr;
}

int TSchemObjectsArr::GetIndexById(int Id) const
{
    for (int i = 0; i < Count(); ++i)
        if (ObjsArr[size_t(i)] && ObjsArr[size_t(i)]->Id() == Id)
            return i;
    return -1;
}

int TSchemObjectsArr::GetObjIndex(const TSchemObject *_Obj) const
{
    if (!_Obj)
        return -1;
    // From the end: new objects are appended there.
    for (int i = Count() - 1; i >= 0; --i)
        if (ObjsArr[size_t(i)].get() == _Obj)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Adding and removing
// ---------------------------------------------------------------------------------------------

TSchemObject *TSchemObjectsArr::Add(int Index)
{
    std::unique_ptr<TSchemObject> obj(ElemClass(this));
    TSchemObject *o = obj.get();
    if (Index >= 0 && Index < Count()) {
        if (ObjsArr[size_t(Index)]) {
            DeleteInTree(ObjsArr[size_t(Index)].get());
            Detach(ObjsArr[size_t(Index)].get());
        } else {
            ++fCapacity;
        }
        ObjsArr[size_t(Index)] = std::move(obj);
        fIdsValid = false;
        return o;
    }
    if (!ObjsArr.empty() && ObjsArr.back())
        o->SetzBuf(ObjsArr.back()->zBuf() + 1);
    ObjsArr.push_back(std::move(obj));
    fCapacity = Count();
    InsertId(o->Id(), Count() - 1);
    return o;
}

void TSchemObjectsArr::Del(int _Index)
{
    TSchemObject *o = Elements(_Index);
    if (_Index < 0 || _Index >= Count())
        return;
    if (o) {
        DeleteInTree(o);
        Detach(o);
        EraseId(o->Id(), _Index);
        --fCapacity;
    }
    std::unique_ptr<TSchemObject> dying = std::move(ObjsArr[size_t(_Index)]);
    ObjsArr.erase(ObjsArr.begin() + _Index);
    ShiftSlots(_Index + 1, Count(), -1);
    fCapacity = std::max(0, std::min(fCapacity, Count()));
    dying.reset();
}

void TSchemObjectsArr::Del(TSchemObject *_Obj)
{
    const int i = GetObjIndex(_Obj);
    if (i >= 0)
        Del(i);
}

void TSchemObjectsArr::DeleteSelected()
{
    int i = 0;
    while (i < Count()) {
        TSchemObject *o = Elements(i);
        if (!o || !o->IsSelected() || VeiwKonturs.Has(o->IdKontur())) {
            ++i;
            continue;
        }
        bool deleted = false;
        try {
            deleted = o->DeleteObj(false);
        } catch (const std::exception &e) {
            qCWarning(lcObjectsArr) << "deleting element" << o->Id() << "failed:" << e.what();
            ShowMessage(QStringLiteral("Ошибка удаления элемента - %1!").arg(o->Id()));
            return;
        }
        // An object the server kept stays here too.
        if (deleted)
            Del(i);
        else
            ++i;
    }
}

void TSchemObjectsArr::CancelChange(TSchemObject *_Obj)
{
    if (!_Obj)
        return;
    _Obj->Cancel();
    if (_Obj->Id() >= 0)
        return;
    // A never-saved object is not kept.
    Del(_Obj);
}

// ---------------------------------------------------------------------------------------------
// Lookup
// ---------------------------------------------------------------------------------------------

void TSchemObjectsArr::InfoById(int Id)
{
    const int i = GetIndexById(Id);
    if (i >= 0)
        ObjsArr[size_t(i)]->GetInfo();
}

bool TSchemObjectsArr::HasElementByLayer(int _idLayer) const
{
    return std::any_of(ObjsArr.begin(), ObjsArr.end(), [_idLayer](const auto &o) { return o && o->IdLayer() == _idLayer; });
}

void TSchemObjectsArr::GetByPoint(TArrOfTSchemObject &_Elems, const TRealPoint &_P, double _Delta) const
{
    for (const auto &o : ObjsArr) {
        if (!o || !o->IsVisible(nullptr))
            continue;
        const TRealRect &r = o->FrameRect();
        if (_P.X >= r.Left - _Delta && _P.X <= r.Right + _Delta && _P.Y >= r.Top - _Delta && _P.Y <= r.Bottom + _Delta)
            _Elems.push_back(o.get());
    }
}

void TSchemObjectsArr::FindObjectsInArea(const TRealRect &_R, TArrOfTSchemObject &_ElemsArr, int _MinSize) const
{
    TElementsArr found;
    fRTree.findObjectsInArea(_R, found, _MinSize);
    _ElemsArr.reserve(_ElemsArr.size() + found.size());
    for (void *p : found)
        _ElemsArr.push_back(static_cast<TSchemObject *>(p));
}

namespace {

// Hit-index entries of segments carry the segment's address with the lowest bit set; the
// others carry the object's. Both carry the type of the array that indexed them (the object's
// owner) in the top byte, which user-space addresses leave zero: a query learns the candidates'
// types without reading the objects.
constexpr std::uintptr_t kSegmentTag = 1;
constexpr int kTypeShift = 56;
constexpr std::uintptr_t kTypeBits = 63;
constexpr std::uintptr_t kAddressBits = (std::uintptr_t(1) << kTypeShift) - 1;
static_assert(ObjTypesCount <= int(kTypeBits) + 1 && sizeof(void *) == 8);
// A segment's entry also tells which diagonal of its box the segment follows (bit 1: from the
// least X and greatest Y) and its reach in half units rounded up (1..14; 0 for none known, 15
// beyond): bits 2-3 and the top two bits. A query then drops most points of a long slanted
// segment's box without reading the segment.
constexpr std::uintptr_t kRisingTag = 2;
// The entry of an object hit within its frame only (its box is the frame): bit 1 of an entry
// that is not a segment's. A point farther than the rounding from the box misses the object.
constexpr std::uintptr_t kFramedTag = 2;
constexpr std::uintptr_t kLowBits = 15;
constexpr unsigned kReachSteps = 15;

TObjType HitType(std::uintptr_t _Bits)
{
    return TObjType((_Bits >> kTypeShift) & kTypeBits);
}

unsigned ReachStep(std::uintptr_t _Bits)
{
    return unsigned((_Bits >> 2) & 3) | unsigned(_Bits >> 62) << 2;
}

void *HitTag(const void *_Address, TObjType _Type, std::uintptr_t _Low = 0, unsigned _ReachStep = 0)
{
    const auto bits = reinterpret_cast<std::uintptr_t>(_Address);
    Q_ASSERT((bits & ~kAddressBits) == 0 && (bits & kLowBits) == 0);
    return reinterpret_cast<void *>(bits | (std::uintptr_t(_Type) << kTypeShift) | _Low | std::uintptr_t(_ReachStep & 3) << 2
                                    | std::uintptr_t(_ReachStep >> 2) << 62);
}

// The tagged address of an object's entry (not a segment's).
void *RectTag(const TSchemObject *_Obj, TObjType _Type)
{
    return HitTag(_Obj, _Type, _Obj->HitsWithinFrame() ? kFramedTag : 0);
}

// The tagged address of a segment from Origin + A to Origin + B with that reach.
void *SegmentTag(const void *_Address, TObjType _Type, const TRealPoint &_Origin, const TRealPoint &_A, const TRealPoint &_B, double _Reach)
{
    const TRealPoint a{_Origin.X + _A.X, _Origin.Y + _A.Y}, b{_Origin.X + _B.X, _Origin.Y + _B.Y};
    // Whole-unit boxes hold such coordinates exactly enough for the bound.
    constexpr double kSafe = 1e9;
    unsigned step = 0;
    if (std::fabs(a.X) < kSafe && std::fabs(a.Y) < kSafe && std::fabs(b.X) < kSafe && std::fabs(b.Y) < kSafe && _Reach > 0)
        step = _Reach < kReachSteps / 2.0 ? unsigned(std::ceil(_Reach * 2)) : kReachSteps;
    const bool rising = (a.X < b.X) != (a.Y < b.Y);
    return HitTag(_Address, _Type, kSegmentTag | (rising ? kRisingTag : 0), step);
}

// Whether point (X, Y) may lie within reach of the segment of a tagged entry with that box. The
// box is the segment's box widened by the reach, rounded to whole units: the segment's ends are
// its corners moved in by the reach, found to within a unit per axis from the reach's step.
bool MayReachSegment(const TMBR &_Box, std::uintptr_t _Bits, double X, double Y)
{
    const unsigned step = ReachStep(_Bits);
    if (step == 0 || step >= kReachSteps)
        return true;
    const double reach = step / 2.0;
    const double bound = reach + M_SQRT2 + 1e-3;
    const double inX = std::min(reach - 0.25, (double(_Box.Right.X) - _Box.Left.X) / 2);
    const double inY = std::min(reach - 0.25, (double(_Box.Right.Y) - _Box.Left.Y) / 2);
    const bool rising = _Bits & kRisingTag;
    const double x0 = _Box.Left.X + inX, x1 = _Box.Right.X - inX;
    const double y0 = rising ? _Box.Right.Y - inY : _Box.Left.Y + inY, y1 = rising ? _Box.Left.Y + inY : _Box.Right.Y - inY;
    const double dx = x1 - x0, dy = y1 - y0;
    const double px = X - x0, py = Y - y0;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0;
    const double ex = px - t * dx, ey = py - t * dy;
    return ex * ex + ey * ey <= bound * bound;
}

// Rounding left to the distance check: a point this much beyond the reach is still a candidate.
constexpr double kReachSlack = 1e-6;
// A point this much beyond a segment's widened box is surely out of its reach.
constexpr double kBoxSlack = 1e-3;

} // namespace

void TSchemObjectsArr::FindHitCandidates(double X, double Y, TArrOfTSchemObject &_Found) const
{
    thread_local std::vector<THitCandidate> found;
    found.clear();
    HitCandidates(fHitTree, nullptr, X, Y, found);
    for (const THitCandidate &c : found)
        _Found.push_back(c.Obj);
}

namespace {

// Appends every entry of the subtree.
void CollectEntries(const TRNode *_Node, TRObjectsArr &_Entries)
{
    if (!_Node)
        return;
    if (_Node->isLeaf()) {
        for (int i = 0; i < _Node->Count(); ++i)
            _Entries.push_back(_Node->getObject(i));
        return;
    }
    for (int i = 0; i < _Node->Count(); ++i)
        CollectEntries(_Node->getChild(i), _Entries);
}

} // namespace

void TSchemObjectsArr::UpdateSharedHit()
{
    if (SharedHitValid)
        return;
    TRObjectsArr entries;
    for (int t = 0; t < ObjTypesCount; ++t)
        if (TSchemObjectsArr *a = ObjTypes().GetObjsArray(t).ObjectsArr.get()) {
            CollectEntries(a->fHitTree.Root(), entries);
            a->fSharedHit = true;
        }
    SharedHitTree().Build(entries);
    PackSharedHit();
    SharedHitValid = true;
}

const TRtree &TSchemObjectsArr::SharedHitIndex()
{
    UpdateSharedHit();
    return SharedHitTree();
}

void TSchemObjectsArr::FindHitCandidatesOfAll(double X, double Y, std::vector<THitCandidate> &_Found)
{
    UpdateSharedHit();
    if (!SharedPackValid && ++SharedPackStale >= SharedHitTree().Count() / kPackAfter)
        PackSharedHit();
    HitCandidates(SharedHitTree(), SharedPackValid && gPackedHitQueries ? &SharedHitPack() : nullptr, X, Y, _Found);
}

bool TSchemObjectsArr::SetPackedHitQueries(bool On)
{
    const bool was = gPackedHitQueries;
    gPackedHitQueries = On;
    return was;
}

void TSchemObjectsArr::FindHitCandidatesOfAll(double X, double Y, TArrOfTSchemObject &_Found)
{
    thread_local std::vector<THitCandidate> found;
    found.clear();
    FindHitCandidatesOfAll(X, Y, found);
    for (const THitCandidate &c : found)
        _Found.push_back(c.Obj);
}

bool TSchemObjectsArr::InSharedHit() const
{
    return fSharedHit && SharedHitValid;
}

namespace {

// The entries of a hit index that meet the point's square, except a segment's or a framed
// object's whose box (rounded to whole units) lies more than half a unit from the point, and a
// segment's whose box's diagonal lies beyond its reach bound: out of reach, dropped without
// reading the segment or the object.
void MetHitEntries(const TRtree &_Tree, const TPackedRtree *_Packed, double X, double Y, std::vector<const void *> &_Found)
{
    const TMBR square = MakeMBR(TRealRect{X - 1, X + 1, Y - 1, Y + 1});
    constexpr double kOut = 0.5 + kBoxSlack;
    const auto take = [&](const TMBR &_Box, void *_Entry) {
        const auto bits = reinterpret_cast<std::uintptr_t>(_Entry);
        if ((bits & (kSegmentTag | kFramedTag))
            && (X < _Box.Left.X - kOut || X > _Box.Right.X + kOut || Y < _Box.Left.Y - kOut || Y > _Box.Right.Y + kOut
                || ((bits & kSegmentTag) && !MayReachSegment(_Box, bits, X, Y))))
            return;
        _Found.push_back(_Entry);
    };
    if (_Packed) {
        thread_local std::vector<std::uint32_t> at;
        at.clear();
        _Packed->FindInArea(square, at);
        for (const std::uint32_t i : at)
            take(_Packed->Box(i), _Packed->Obj(i));
        return;
    }
    thread_local TRObjectsArr met;
    met.clear();
    _Tree.findEntriesInArea(square, met);
    for (const TRObject &e : met)
        take(e.mbr, e.obj);
}

// The address of a segment's entry's segment.
const void *SegmentAddress(std::uintptr_t _Bits)
{
    return reinterpret_cast<const void *>(_Bits & kAddressBits & ~kLowBits);
}

} // namespace

namespace {

TObjType HitEntryType(const void *_Entry)
{
    return HitType(reinterpret_cast<std::uintptr_t>(_Entry));
}

// The segment of a segment's entry asked for from memory ahead of HitEntryObject.
void PrefetchHitEntry(const void *_Entry)
{
    if (const auto bits = reinterpret_cast<std::uintptr_t>(_Entry); bits & kSegmentTag)
        __builtin_prefetch(SegmentAddress(bits));
}

} // namespace

void TSchemObjectsArr::HitCandidates(const TRtree &_Tree, const TPackedRtree *_Packed, double X, double Y,
                                     std::vector<THitCandidate> &_Found)
{
    thread_local std::vector<const void *> entries;
    entries.clear();
    MetHitEntries(_Tree, _Packed, X, Y, entries);
    // The segments lie apart in memory and do not depend on each other: all asked for at once,
    // so that their loads overlap.
    for (const void *e : entries)
        PrefetchHitEntry(e);
    // The entry's object when the point lies within its reach (a segment measured, a rectangle
    // always); nullptr when it does not.
    const auto objectAt = [X, Y](const void *_Entry) -> TSchemObject * {
        const auto bits = reinterpret_cast<std::uintptr_t>(_Entry);
        if (!(bits & kSegmentTag))
            return reinterpret_cast<TSchemObject *>(bits & kAddressBits & ~kLowBits);
        const auto *s = static_cast<const THitSegment *>(SegmentAddress(bits));
        // The same arithmetic as the element's own distance to the point, after the cheap test of
        // the segment's box widened by the reach (the index met the square about it).
        const TRealPoint rel{X - s->Origin.X, Y - s->Origin.Y};
        const double out = s->Reach + kBoxSlack;
        if (rel.X < std::min(s->A.X, s->B.X) - out || rel.X > std::max(s->A.X, s->B.X) + out || rel.Y < std::min(s->A.Y, s->B.Y) - out
            || rel.Y > std::max(s->A.Y, s->B.Y) + out)
            return nullptr;
        return DistanceToSegment(s->A, s->B, rel) <= s->Reach + kReachSlack ? s->Obj : nullptr;
    };
    for (const void *e : entries) {
        TSchemObject *o = objectAt(e);
        if (!o || (!_Found.empty() && _Found.back().Obj == o))
            continue;
        _Found.push_back({o, HitEntryType(e)});
    }
}

const TExactBoxIndex &TSchemObjectsArr::ExactIndex(bool Vertices) const
{
    if (fExactValid && (fExactVertices || !Vertices))
        return *fExact;
    fExactVertices = fExactVertices || Vertices;
    std::vector<TExactBoxEntry> entries;
    entries.reserve(ObjsArr.size());
    std::vector<TRealPoint> points;
    std::vector<std::uint32_t> first;
    for (const auto &o : ObjsArr) {
        if (!o)
            continue;
        if (fExactVertices)
            first.push_back(std::uint32_t(points.size()));
        unsigned flags = 0;
        if (const auto *poly = dynamic_cast<const TPolyPixObject *>(o.get())) {
            flags |= kExactPolyPix;
            bool filled = true;
            for (int f = 0; filled && f < poly->FiguresCount(); ++f)
                filled = poly->FigurePixCount(f) > 0;
            if (filled)
                flags |= kExactFiguresFilled;
            if (fExactVertices) {
                points.push_back(poly->Position());
                points.insert(points.end(), poly->Figure().vertexes.begin(), poly->Figure().vertexes.end());
            }
        }
        entries.push_back({o->FrameRect(), o.get(), o->Id(), flags});
    }
    if (fExactVertices)
        first.push_back(std::uint32_t(points.size()));
    if (!fExact)
        fExact = std::make_unique<TExactBoxIndex>();
    fExact->Build(std::move(entries), points, first);
    fExactValid = true;
    return *fExact;
}

namespace {

// _Obj as a TPolyPixObject, or nullptr: an object of the class of the last one found to be one
// is cast without walking the classes.
const TPolyPixObject *AsPolyPix(const TSchemObject *_Obj)
{
    thread_local const std::type_info *last = nullptr;
    const std::type_info &type = typeid(*_Obj);
    if (last && type == *last)
        return static_cast<const TPolyPixObject *>(_Obj);
    const auto *poly = dynamic_cast<const TPolyPixObject *>(_Obj);
    if (poly)
        last = &type;
    return poly;
}

} // namespace

QString TSchemObjectsArr::Intersect(const TSchemObject *_Obj) const
{
    if (!_Obj)
        return QString();
    // The index gives the objects whose boxes meet a box (widened by the rounding of the
    // index's integer boxes); the exact test runs on those alone.
    const auto widened = [](const TRealRect &r) {
        return TRealRect{std::min(r.Left, r.Right) - 1, std::max(r.Left, r.Right) + 1, std::min(r.Top, r.Bottom) - 1,
                         std::max(r.Top, r.Bottom) + 1};
    };
    // The keys found, ids[0..found) (the buffer only grows, so as a rule without writing it first).
    thread_local std::vector<int> ids;
    size_t found = 0;
    const auto keep = [&found](int key) {
        if (found == ids.size())
            ids.resize(std::max<size_t>(16, 2 * found));
        ids[found++] = key;
    };
    if (const auto *line = AsPolyPix(_Obj)) {
        // A line touches an object's rectangle where one of its segments does. The exact index
        // gives the entries of the line's whole box whose rounded boxes meet a segment's box
        // (widened as the line's), each with the segments it meets, and an entry is tested
        // against those segments alone without reading its object. The segment boxes are kept as
        // the whole numbers an integer box meets exactly when it meets the box.
        struct TSegment
        {
            TRealPoint a, b;
            double dx, dy;
            size_t count;  // 1 for a figure of a single vertex
        };
        const TMBR area = MakeMBR(widened(_Obj->FrameRect()));
        thread_local std::vector<TSegment> segments;
        thread_local std::vector<TWideBox> boxes;
        // Sized once (kept between calls, so as a rule without writing them first).
        const auto segmentsOf = [](const TRealPointsArr &v) { return v.size() - size_t(v.size() > 1); };
        size_t made = 0;
        for (int f = 0; f < line->FiguresCount(); ++f)
            made += segmentsOf(line->Figure(f).vertexes);
        segments.resize(made);
        boxes.resize(made);
        made = 0;
        const TRealPoint &origin = line->Position();
        for (int f = 0; f < line->FiguresCount(); ++f) {
            const TRealPointsArr &v = line->Figure(f).vertexes;
            if (v.empty())
                continue;
            const size_t from = made;
            made += segmentsOf(v);
            TRealPoint a = v[0]._Offset(origin.X, origin.Y);
            if (v.size() == 1) {
                segments[from] = {a, a, a.X - a.X, a.Y - a.Y, 1};
                boxes[from] = WideSegmentBox(a, a);
                continue;
            }
            // A side that is no number drops nothing (as the comparisons with it were false).
            WideSegmentBoxes(v.data(), v.size(), origin, boxes.data() + from);
            for (size_t i = 1; i < v.size(); ++i) {
                const TRealPoint b = v[i]._Offset(origin.X, origin.Y);
                segments[from + i - 1] = {a, b, b.X - a.X, b.Y - a.Y, 2};
                a = b;
            }
        }
        const size_t words = (boxes.size() + 63) / 64;
        // Whether r touches the segment: an end inside (a lone vertex is only an end), or, most
        // others lying clearly beside the segment's line, a side crossing it.
        const auto holds = [](const TRealRect &r, const TRealPoint &p) { return (r.Left <= p.X) & (p.X <= r.Right) & (r.Top <= p.Y) & (p.Y <= r.Bottom); };
        const auto touches = [&holds](const TRealRect &r, const TSegment &sg) {
            return (holds(r, sg.a) | holds(r, sg.b)) || (sg.count == 2 && !RectClearOfLine(r, sg.a, sg.dx, sg.dy) && TRectSidesCross(r).Crosses(sg.a, sg.b));
        };
        const auto touchesAny = [&](const TRealRect &r, const std::uint64_t *met) {
            for (size_t w = 0; w < words; ++w)
                for (std::uint64_t bits = met[w]; bits; bits &= bits - 1)
                    if (touches(r, segments[w * 64 + size_t(std::countr_zero(bits))]))
                        return true;
            return false;
        };
        if (words > 1) {
            ExactIndex().ForEachMeetingAreas(area, boxes, [&](const TExactBoxEntry &e, const TMBR &, const std::uint64_t *met) {
                if (touchesAny(e.Box, met))
                    keep(e.Key);
            });
        } else {
            // Most entries met hold an end of the first segment they meet (a pole at a vertex):
            // kept as they come without a branch; the others gathered and tested after. Both
            // buffers only grow.
            thread_local std::vector<std::pair<const TExactBoxEntry *, std::uint64_t>> met;
            size_t held = 0, open = 0;
            ExactIndex().ForEachMeetingAreas(area, boxes, [&](const TExactBoxEntry &e, const TMBR &, const std::uint64_t *m) {
                if (held == ids.size())
                    ids.resize(2 * held + 16);
                if (open == met.size())
                    met.resize(2 * open + 16);
                const TSegment &sg = segments[size_t(std::countr_zero(*m))];
                const bool in = holds(e.Box, sg.a) | holds(e.Box, sg.b);
                ids[held] = e.Key;
                held += in;
                met[open] = {&e, *m};
                open += !in;
            });
            // The others kept after those held.
            if (ids.size() < held + open)
                ids.resize(held + open);
            found = held;
            // The others with the first two segments each meets tested without a branch but for
            // the crossing test (where no end of either lies inside and the box is not clearly
            // beside the segment's line), the rest one by one.
            const auto beside = [](const TRealRect &r, const TSegment &sg) { return (sg.count != 2) | RectClearOfLine(r, sg.a, sg.dx, sg.dy); };
            for (size_t i = 0; i < open; ++i) {
                const TRealRect &r = met[i].first->Box;
                const std::uint64_t m = met[i].second, second = m & (m - 1);
                // The first again where it meets one alone.
                const TSegment &s0 = segments[size_t(std::countr_zero(m))], &s1 = segments[size_t(std::countr_zero(second ? second : m))];
                const bool end = holds(r, s0.a) | holds(r, s0.b) | holds(r, s1.a) | holds(r, s1.b);
                const bool near0 = !end & !beside(r, s0), near1 = !end & !beside(r, s1);
                bool hit = (end | (near0 && TRectSidesCross(r).Crosses(s0.a, s0.b))) || (near1 && TRectSidesCross(r).Crosses(s1.a, s1.b));
                if (const std::uint64_t rest = second & (second - 1))
                    hit = hit || touchesAny(r, &rest);
                ids[found] = met[i].first->Key;
                found += hit;
            }
        }
    } else {
        TArrOfTSchemObject near;
        FindObjectsInArea(widened(_Obj->FrameRect()), near);
        for (const TSchemObject *o : near)
            if (o && o->Intersect(_Obj))
                keep(o->Id());
    }
    SortFewKeys(ids.data(), found);
    return JoinedKeys(ids.data(), size_t(std::unique(ids.data(), ids.data() + found) - ids.data()));
}

// ---------------------------------------------------------------------------------------------
// Spatial index
// ---------------------------------------------------------------------------------------------

void TSchemObjectsArr::InsertInTree(TSchemObject *_Obj)
{
    // A new object's frame changes (position, caption) index it already: never twice, or the
    // second entry would outlive the object's deletion.
    DeleteInTree(_Obj);
    fExactValid = false;
    fRTree.insertObject(MakeRObject(_Obj->FrameRect(), _Obj));
    InsertHit(_Obj);
}

void TSchemObjectsArr::DeleteInTree(TSchemObject *_Obj)
{
    fExactValid = false;
    fRTree.deleteObject(MakeRObject(_Obj->FrameRect(), _Obj));
    DeleteHit(_Obj->FrameRect(), _Obj);
}

void TSchemObjectsArr::UpdateInTree(const TRealRect &_OldFrame, TSchemObject *_Obj)
{
    fExactValid = false;
    fRTree.updateObject(MakeRObject(_OldFrame, _Obj), MakeRObject(_Obj->FrameRect(), _Obj));
    // The segments may change inside the same rectangle: always indexed anew.
    DeleteHit(_OldFrame, _Obj);
    InsertHit(_Obj);
}

void TSchemObjectsArr::HitEntries(TSchemObject *_Obj, TObjType _Type, THitLine &_Line, TRObjectsArr &_Entries)
{
    const auto *pp = dynamic_cast<const TPolyPixObject *>(_Obj);
    const TRealRect frame = _Obj->FrameRect();
    if (!pp || !pp->HitsLine()) {
        _Entries.push_back(MakeRObject(frame, RectTag(_Obj, _Type)));
        return;
    }
    // Every figure's segments (the hit test measures the active one: the others only add
    // candidates that it refuses), the closing one of a polygon; a lone vertex as a segment.
    const double reach = pp->GetScaleTol(1) / 2;
    const TRealPoint origin{_Obj->Xo(), _Obj->Yo()};
    std::vector<THitSegment> &segs = _Line.Segments;
    for (int f = 0; f < pp->FiguresCount(); ++f)
        ForEachSegment(pp->Figure(f).vertexes, pp->GetIsPolygon(),
                       [&](const TRealPoint &A, const TRealPoint &B) { segs.push_back({_Obj, reach, origin, A, B}); });
    _Line.Frame = MakeMBR(frame);
    // A box of the segment widened by the reach (a query tells a point outside it from the box
    // alone); a segment whose box misses the rectangle cannot be hit (the hit test asks for both).
    for (THitSegment &s : segs) {
        const TRealRect r = SegmentBox(origin, s.A, s.B, reach);
        if (std::max(frame.Left, r.Left) <= std::min(frame.Right, r.Right) && std::max(frame.Top, r.Top) <= std::min(frame.Bottom, r.Bottom))
            _Entries.push_back(MakeRObject(r, SegmentTag(&s, _Type, s.Origin, s.A, s.B, s.Reach)));
    }
}

void TSchemObjectsArr::InsertHit(TSchemObject *_Obj)
{
    auto line = std::make_unique<THitLine>();
    TRObjectsArr entries;
    HitEntries(_Obj, ObjType, *line, entries);
    const bool shared = InSharedHit();
    for (const TRObject &e : entries) {
        fHitTree.insertObject(e);
        if (shared)
            SharedHitTree().insertObject(e);
    }
    if (shared && !entries.empty())
        SharedHitChanged();
    if (!line->Segments.empty())
        fHitLines[_Obj] = std::move(line);
}

void TSchemObjectsArr::DeleteHit(const TRealRect &_Frame, TSchemObject *_Obj)
{
    const bool shared = InSharedHit();
    auto drop = [&](const TRObject &e) {
        fHitTree.deleteObject(e);
        if (shared) {
            SharedHitTree().deleteObject(e);
            SharedHitChanged();
        }
    };
    const auto it = fHitLines.find(_Obj);
    if (it == fHitLines.end()) {
        // Under either tag: the entry's does not depend on what the object says now.
        drop(MakeRObject(_Frame, HitTag(_Obj, ObjType, kFramedTag)));
        drop(MakeRObject(_Frame, HitTag(_Obj, ObjType)));
        return;
    }
    const THitLine &line = *it->second;
    for (const THitSegment &s : line.Segments)
        drop({line.Frame, SegmentTag(&s, ObjType, s.Origin, s.A, s.B, s.Reach)});
    fHitLines.erase(it);
}

TRObjectsArr TSchemObjectsArr::TreeEntries() const
{
    // Read in memory order: after a sort the slots lie scattered over the heap, and walking them
    // in slot order costs a cache and address-translation miss per object. The entries are given
    // in slot order all the same: the index meets objects of equal boxes in the order it is
    // given them, which must not follow where the objects happen to lie in memory.
    struct TAt
    {
        TSchemObject *Obj;
        std::int32_t Slot;
    };
    std::vector<TAt> objs;
    objs.reserve(ObjsArr.size());
    for (const auto &o : ObjsArr)
        if (o)
            objs.push_back({o.get(), std::int32_t(objs.size())});
    RadixSortBy(objs, [](const TAt &a) { return std::int32_t(std::uint32_t(std::uintptr_t(a.Obj) >> 6)); });
    TRObjectsArr entries(objs.size());
    for (const TAt &a : objs)
        entries[size_t(a.Slot)] = MakeRObject(a.Obj->FrameRect(), a.Obj);
    return entries;
}

void TSchemObjectsArr::UpdateRTree()
{
    // The segments the shared index points to are freed here.
    if (fSharedHit)
        SharedHitValid = false;
    fExactValid = false;
    fRTree.Build(TreeEntries());
    fHitLines.clear();
    TRObjectsArr hit;
    hit.reserve(ObjsArr.size());
    for (const auto &o : ObjsArr) {
        if (!o)
            continue;
        auto line = std::make_unique<THitLine>();
        HitEntries(o.get(), ObjType, *line, hit);
        if (!line->Segments.empty())
            fHitLines.emplace(o.get(), std::move(line));
    }
    fHitTree.Build(hit);
}

void TSchemObjectsArr::UpdateRects()
{
    for (const auto &o : ObjsArr)
        if (o)
            o->UpdateRect();
}

// ---------------------------------------------------------------------------------------------
// Draw order
// ---------------------------------------------------------------------------------------------

void TSchemObjectsArr::Sort()
{
    UpdateLength();
    // Keys beside the objects, read once in slot order: the sort and the id index that follows
    // do not chase pointers. Equal draw orders keep their slot order.
    struct TKey
    {
        int zBuf;
        int Id;
        TSchemObject *Obj;
    };
    std::vector<TKey> keys;
    keys.reserve(ObjsArr.size());
    for (size_t i = 0; i < ObjsArr.size(); ++i) {
        TSchemObject *o = ObjsArr[i].release();
        keys.push_back(o ? TKey{o->zBuf(), o->Id(), o} : TKey{INT32_MAX, 0, nullptr});
    }
    RadixSortBy(keys, [](const TKey &k) { return k.zBuf; });
    fIds.Clear();
    fIds.Reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        ObjsArr[i].reset(keys[i].Obj);
        if (keys[i].Obj)
            fIds.Insert(keys[i].Id, int(i));
    }
    UpdateLength();
    fIdsValid = true;
}

void TSchemObjectsArr::SortIdsArr()
{
    UpdateLength();
    RebuildIds();
}

void TSchemObjectsArr::DoFirst(int Index)
{
    if (Count() <= 1 || Index <= 0 || Index >= Count() || !ObjsArr[size_t(Index)])
        return;
    std::rotate(ObjsArr.begin(), ObjsArr.begin() + Index, ObjsArr.begin() + Index + 1);
    TSchemObject *o = ObjsArr[0].get();
    if (ObjsArr[1])
        o->SetzBuf(ObjsArr[1]->zBuf() - 1);
    RebuildIds();
    o->SaveToBase(false);
}

void TSchemObjectsArr::DoLast(int Index)
{
    if (Count() < 2 || Index < 0 || Index >= Count() - 1 || !ObjsArr[size_t(Index)])
        return;
    std::rotate(ObjsArr.begin() + Index, ObjsArr.begin() + Index + 1, ObjsArr.end());
    TSchemObject *o = ObjsArr.back().get();
    if (const TSchemObject *before = ObjsArr[ObjsArr.size() - 2].get())
        o->SetzBuf(before->zBuf() + 1);
    RebuildIds();
    o->SaveToBase(false);
}

// ---------------------------------------------------------------------------------------------
// Selection and the operation list
// ---------------------------------------------------------------------------------------------

void TSchemObjectsArr::ClearOper()
{
    for (TSchemObject *o : OperElemsArr)
        o->SetIsInOpers(false);
    OperElemsArr.clear();
}

int TSchemObjectsArr::ElementToOper(TSchemObject *_Obj)
{
    if (!_Obj)
        return -1;
    OperElemsArr.push_back(_Obj);
    _Obj->SetIsInOpers(true);
    return OperLength() - 1;
}

void TSchemObjectsArr::FillOpers()
{
    ClearOper();
    for (const auto &o : ObjsArr)
        if (o && o->IsSelected())
            ElementToOper(o.get());
}

bool TSchemObjectsArr::SelectById(int Id)
{
    const int i = GetIndexById(Id);
    if (i >= 0)
        ObjsArr[size_t(i)]->SetIsSelected(true);
    FillOpers();
    return i >= 0;
}

void TSchemObjectsArr::SelectAllVision()
{
    for (const auto &o : ObjsArr)
        if (o && o->IsVisible(nullptr))
            o->Select(false);
    FillOpers();
}

void TSchemObjectsArr::SelectByKontur(int _IdKontur)
{
    for (const auto &o : ObjsArr)
        if (o && o->IdKontur() == _IdKontur && o->IsVisible(nullptr))
            o->Select(false);
    FillOpers();
}

void TSchemObjectsArr::SelectByLayer(int _IdLayer)
{
    for (const auto &o : ObjsArr)
        if (o && o->IdLayer() == _IdLayer && o->IsVisible(nullptr))
            o->Select(false);
    FillOpers();
}

void TSchemObjectsArr::SelectInRect(const TRealRect &R, bool _Alt)
{
    const bool onlyActive = ParamSet.SelCurrKont;
    const int active = ObjectsManadger ? ObjectsManadger->ActiveKontur.Id : -1;
    for (const auto &o : ObjsArr) {
        if (!o || !o->IsVisible(nullptr) || (onlyActive && o->IdKontur() != active))
            continue;
        if (_Alt ? o->IntersectRect(R) : o->InSelectionRect(R))
            o->Select(false);
    }
    FillOpers();
}

void TSchemObjectsArr::UnSelect(int Index)
{
    if (Index >= 0) {
        if (TSchemObject *o = Elements(Index))
            o->SetIsSelected(false);
    } else if (Index < 0) {
        for (const auto &o : ObjsArr)
            if (o && o->IsSelected())
                o->Unselect(false);
        ClearOper();
    }
    FillOpers();
}

bool TSchemObjectsArr::IsSelected(int Id) const
{
    if (Id < 0)
        return std::any_of(ObjsArr.begin(), ObjsArr.end(), [](const auto &o) { return o && o->IsSelected(); });
    const int i = GetIndexById(Id);
    return i >= 0 && ObjsArr[size_t(i)]->IsSelected();
}

void TSchemObjectsArr::SetLayerForSelected(int IdLayer)
{
    for (const auto &o : ObjsArr)
        if (o && o->IsSelected())
            o->SetIdLayer(IdLayer);
}

// ---------------------------------------------------------------------------------------------
// Group edits
// ---------------------------------------------------------------------------------------------

void TSchemObjectsArr::CancelOpers()
{
    for (TSchemObject *o : std::vector<TSchemObject *>(OperElemsArr))
        o->Cancel();
}

void TSchemObjectsArr::SaveOpers()
{
    for (TSchemObject *o : std::vector<TSchemObject *>(OperElemsArr))
        o->SaveToBase(false);
}

void TSchemObjectsArr::OffsetOpers(double dX, double dY, bool _NeedUpdate)
{
    for (TSchemObject *o : OperElemsArr)
        o->OffsetObj(dX, dY, _NeedUpdate);
}

void TSchemObjectsArr::ScaleOpers(double dX, double dY, const TRealPoint &LP, bool _NeedUpdate)
{
    for (TSchemObject *o : OperElemsArr)
        o->ScaleObjLeftPoint(dX, dY, LP, _NeedUpdate);
}

TRealPoint TSchemObjectsArr::SetMinOperPoint(const TRealPoint &P) const
{
    TRealPoint r = P;
    for (const TSchemObject *o : OperElemsArr) {
        r.X = std::min(r.X, o->Xo());
        r.Y = std::min(r.Y, o->Yo());
    }
    return r;
}

TRealPoint TSchemObjectsArr::SetMinPoint(const TRealPoint &P) const
{
    TRealPoint r = P;
    for (const auto &o : ObjsArr)
        if (o) {
            r.X = std::min(r.X, o->Xo());
            r.Y = std::min(r.Y, o->Yo());
        }
    return r;
}

void TSchemObjectsArr::GetOperLeftMin(int Index, double &delX, double &delY) const
{
    const TSchemObject *o = OpersElements(Index);
    if (!o)
        return;
    const TRealPoint lp = o->LeftPoint();
    delX = std::min(delX, lp.X);
    delY = std::min(delY, lp.Y);
    if (const TCaptionObject *cap = o->CapObj) {
        if (cap->xCap() < 0 && o->Xo() + cap->xCap() < delX)
            delX = o->Xo() + cap->xCap();
        if (cap->yCap() < 0 && o->Yo() + cap->yCap() < delY)
            delY = o->Yo() + cap->yCap();
    }
}

void TSchemObjectsArr::ChangeGlobBorder(int &MinX, int &MinY, int &MaxX, int &MaxY) const
{
    for (const TSchemObject *o : OperElemsArr) {
        const TRect r = o->FrameRect().AsRect();
        MinX = std::min(MinX, r.Left);
        MinY = std::min(MinY, r.Top);
        MaxX = std::max(MaxX, r.Right);
        MaxY = std::max(MaxY, r.Bottom);
    }
}

int TSchemObjectsArr::ElementToCopy(TSchemObject *_Obj)
{
    if (!_Obj)
        return -1;
    TCopyElement e;
    e.Id = _Obj->Id();
    e.IdObject = ObjectsManadger ? ObjectsManadger->ActiveObject.Id : 0;
    e.IdNetwork = _Obj->IdNetwork();
    if (const auto *edge = dynamic_cast<const TEdgeObject *>(_Obj)) {
        e.Nusel = edge->Nusel;
        e.Kusel = edge->Kusel;
    }
    CopyElems.push_back(e);
    return CopyLength() - 1;
}

// ---------------------------------------------------------------------------------------------
// Id lists
// ---------------------------------------------------------------------------------------------

namespace {

void AppendId(QString &out, const TSchemObject *o)
{
    out += QLatin1Char(',');
    out += QString::number(o->Id());
}

} // namespace

QString TSchemObjectsArr::GetSelectIds(bool _IsTrim) const
{
    QString out;
    for (const auto &o : ObjsArr)
        if (o && o->IsSelected())
            AppendId(out, o.get());
    return _IsTrim ? out.mid(1) : out;
}

QString TSchemObjectsArr::GetIds() const
{
    QString out;
    for (const auto &o : ObjsArr)
        if (o)
            AppendId(out, o.get());
    return out;
}

QString TSchemObjectsArr::GetIdsInKontur(int IdKont) const
{
    QString out;
    for (const auto &o : ObjsArr)
        if (o && o->IdKontur() == IdKont && o->IsVisible(nullptr))
            AppendId(out, o.get());
    return out;
}

QString TSchemObjectsArr::GetOperIds() const
{
    QString out;
    for (const TSchemObject *o : OperElemsArr)
        AppendId(out, o);
    return out;
}

QString TSchemObjectsArr::GetSelectIds_SetKontur(int _IdKont)
{
    QString out;
    for (const auto &o : ObjsArr)
        if (o && o->IsSelected() && !VeiwKonturs.Has(o->IdKontur())) {
            o->SetIdKontur(_IdKont);
            AppendId(out, o.get());
        }
    return out;
}

QString TSchemObjectsArr::GetSelectIds_SetNetwork(int _IdNet, bool _CheckNetwork)
{
    QString out;
    for (const auto &o : ObjsArr)
        if (o && o->IsSelected() && (!_CheckNetwork || o->IdNetwork() > 0)) {
            o->SetIdNetwork(_IdNet);
            AppendId(out, o.get());
        }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Other loops
// ---------------------------------------------------------------------------------------------

void TSchemObjectsArr::UncheckPezoWay()
{
    for (const auto &o : ObjsArr)
        if (o)
            o->SetOnWay(false);
}

void TSchemObjectsArr::UpdateColors(int Border, int Bgnd)
{
    for (const auto &o : ObjsArr)
        if (o)
            o->UpdateColors(Border, Bgnd);
}

void TSchemObjectsArr::Reproject(const TSystemCoord &_SrcSC, const TSystemCoord &_DestSC)
{
    for (const auto &o : ObjsArr)
        if (o)
            o->Reproject(_SrcSC, _DestSC);
}

// ---------------------------------------------------------------------------------------------
// Painting and export
// ---------------------------------------------------------------------------------------------

namespace {

// The first two cache lines of an object (its class, place and draw order) asked for ahead.
inline void PrefetchObject(const TSchemObject *O)
{
    __builtin_prefetch(O);
    __builtin_prefetch(reinterpret_cast<const char *>(O) + 64);
}

} // namespace

void TSchemObjectsArr::PaintAll(const TSchemViewParams &_ViewParams)
{
    OrderForPaint(_ViewParams);
    PaintInOrder(_ViewParams);
}

void TSchemObjectsArr::OrderForPaint(const TSchemViewParams &_ViewParams)
{
    // Painting finds linked objects by id (bands beside each other): the index by id is built
    // here, before, not by the first of them to look.
    EnsureIds();
    const TRealRect view = _ViewParams.ScreenToLocal(_ViewParams.ClipR);
    fPaintQuery.clear();
    fRTree.findObjectsInArea(view, fPaintQuery, 0);
    // The last order serves when the view meets the same objects and their draw orders (read
    // again: an object may have moved up or down since) still rise along it.
    bool kept = fPaintQuery == fPaintFound;
    // Objects lie scattered in memory and the order is the index's: each is fetched a few
    // places ahead, so that reading it does not wait for memory.
    constexpr size_t kAhead = 8;
    const size_t count = fPaintOrder.size();
    if (kept) {
        int last = INT_MIN;
        for (size_t i = 0; i < count; ++i) {
            if (i + kAhead < count)
                PrefetchObject(fPaintOrder[i + kAhead].second);
            auto &[z, o] = fPaintOrder[i];
            z = o->zBuf();
            if (z < last) {
                kept = false;
                break;
            }
            last = z;
        }
    }
    if (!kept) {
        fPaintFound.swap(fPaintQuery);
        fPaintOrder.clear();
        fPaintOrder.reserve(fPaintFound.size());
        for (void *p : fPaintFound) {
            auto *o = static_cast<TSchemObject *>(p);
            fPaintOrder.emplace_back(o->zBuf(), o);
        }
        // Equal draw orders in the order the index gives them, the same in every frame.
        std::stable_sort(fPaintOrder.begin(), fPaintOrder.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    }
}

void TSchemObjectsArr::PaintInOrder(const TSchemViewParams &_ViewParams) const
{
    constexpr size_t kAhead = 8;
    const TSchemObject *edited = ObjectsManadger && SchemState.fMode.Contains(mdEdit) ? ObjectsManadger->CurrObj() : nullptr;
    for (size_t i = 0, n = fPaintOrder.size(); i < n; ++i) {
        if (i + kAhead < n)
            PrefetchObject(fPaintOrder[i + kAhead].second);
        TSchemObject *o = fPaintOrder[i].second;
        if (o != edited) {
            RenderCheckpoint();
            o->Paint(_ViewParams);
        }
    }
}

void TSchemObjectsArr::PaintAllOpers(const TSchemViewParams &_ViewParams)
{
    for (TSchemObject *o : OperElemsArr)
        o->Paint(_ViewParams);
}

bool TSchemObjectsArr::InExportArea(const TSchemObject *_Obj, int AreaType) const
{
    switch (AreaType) {
    case 1:
        return _Obj->ObjType() == obTxt || (ObjectsManadger && _Obj->IdKontur() == ObjectsManadger->ActiveKontur.Id);
    case 2:
        return _Obj->IsSelected();
    default:
        return true;
    }
}

void TSchemObjectsArr::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill)
{
    for (const auto &o : ObjsArr)
        if (o && o->IsVisible(nullptr) && InExportArea(o.get(), ExportParams.AreaType))
            o->ExportDXF(vDXF, ExportParams, Clr, isFill);
}
