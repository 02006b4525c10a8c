#pragma once
// All loaded objects of one element type: the array owns them, keeps them in draw order (zBuf),
// finds them by id through an index that is exact at all times, keeps a spatial index of their
// bounding rectangles for painting and hit tests, derives the operation list of a group edit
// from the selection, keeps the copy buffer, and runs the per-type loops of selection,
// painting, re-projection and drawing export. The element-type registry makes one per type
// with an element class.
#include "geo/RTreeIndex.h"
#include "model/IdSlotIndex.h"
#include "schemcore/ObjTypeParams.h"
#include "model/NetworksManadger.h"
#include "model/SchemObjects.h"

class TExactBoxIndex;
class TPackedRtree;
class TMetaElement;
class TClientDataSet;
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TSchemObjectsArr
{
public:
    // An entry of the copy buffer; Nusel and Kusel are the end nodes of an edge, else 0.
    struct TCopyElement
    {
        int Id = 0;
        int IdObject = 0;
        int IdNetwork = 0;
        int Nusel = 0;
        int Kusel = 0;
    };

    TSchemObjectsArr(TObjType _ObjType, TElemClass _Class);
    ~TSchemObjectsArr();
    TSchemObjectsArr(const TSchemObjectsArr &) = delete;
    TSchemObjectsArr &operator=(const TSchemObjectsArr &) = delete;

    const TElemClass ElemClass;
    const TObjType ObjType;

    // --- Size ----------------------------------------------------------------------------
    // Filled slots; while loading, the next slot to fill.
    int Capacity() const { return fCapacity; }
    int Count() const { return int(ObjsArr.size()); }
    // Presizes (new slots empty); a smaller count frees the objects of the dropped slots, 0 or
    // less empties the array.
    void SetCount(int Value);
    // Drops empty slots at the end.
    void UpdateLength();
    // Frees every object; the copy buffer stays.
    void Clear();

    // The object in a slot; none outside the array or for an empty slot.
    TSchemObject *Elements(int Index) const;
    TSchemObject *operator[](int Index) const { return Elements(Index); }
    int OperLength() const { return int(OperElemsArr.size()); }
    TSchemObject *OpersElements(int Index) const;
    int CopyLength() const { return int(CopyElems.size()); }
    // 0 or less empties the buffer.
    void SetCopyLength(int Value);
    // Zeros outside the buffer.
    TCopyElement CopyElements(int Index) const;

    // --- Adding and removing -------------------------------------------------------------
    // A new object of the element class: into slot Index while it lies inside the array (a
    // presized load), else appended (zBuf above the last object's). Not yet in the spatial
    // index: its owner puts it there once its geometry is known.
    TSchemObject *Add(int Index = -1);
    // Frees the object of a slot (none outside the array) or that object (none when not here).
    void Del(int _Index);
    void Del(TSchemObject *_Obj);
    // Deletes every selected object outside the user's view-only contours, on the server and
    // here; the first failure stops the walk with "Ошибка удаления элемента - <Id>!".
    void DeleteSelected();
    // Discards the object's edits; a never-saved object (negative id, the last slot) is freed.
    void CancelChange(TSchemObject *_Obj);

    // --- Lookup --------------------------------------------------------------------------
    // The object with that id, none when absent (any one of several with the same id).
    TSchemObject *Find(int Id) const;
    // The same and its slot (-1 when absent).
    TSchemObject *Find(int Id, int &_Index) const;
    // First slot with that id by walking the slots; -1 when none.
    int GetIndexById(int Id) const;
    // Slot of that object; -1 when it is not here.
    int GetObjIndex(const TSchemObject *_Obj) const;
    // Opens the data card of the object with that id; nothing when none.
    void InfoById(int Id);
    bool HasElementByLayer(int _idLayer) const;
    // Appends every visible object whose rectangle widened by _Delta holds _P.
    void GetByPoint(TArrOfTSchemObject &_Elems, const TRealPoint &_P, double _Delta) const;
    // Appends every object whose indexed rectangle meets _R.
    void FindObjectsInArea(const TRealRect &_R, TArrOfTSchemObject &_ElemsArr, int _MinSize = 0) const;
    // Candidates of a hit test at world point (X, Y) at scale 1, each object at most once per
    // entry that passes: every object whose rectangle meets the square of half-side 1 about the
    // point, except that an element hit by its line is one only when the point lies within its
    // half line width (as it was when indexed) of one of its segments. Any order.
    void FindHitCandidates(double X, double Y, TArrOfTSchemObject &_Found) const;
    // A candidate with its owner's type, known without reading the object.
    struct THitCandidate
    {
        TSchemObject *Obj;
        TObjType Type;
    };
    // The same over the arrays of every type of the registry at once (an object's type is its
    // owner's), from one index holding all their hit entries: built at the first call after an
    // array of the registry was created, rebuilt or emptied, then kept by every change as the
    // arrays' own. Single-threaded like the changes.
    static void FindHitCandidatesOfAll(double X, double Y, std::vector<THitCandidate> &_Found);
    static void FindHitCandidatesOfAll(double X, double Y, TArrOfTSchemObject &_Found);
    // Packs the shared hit index now when it is not current.
    static void UpdateSharedHit();
    // Whether the queries of every type read the shared hit index's packed copy (when it is
    // current) or the index itself: the same candidates in the same order either way. On false
    // keeps them to the index, so that both ways can be checked; gives the way before.
    static bool SetPackedHitQueries(bool On);
    // The shared hit index, current; its entries are tagged (type and segment bits on the
    // address), for bare queries.
    static const TRtree &SharedHitIndex();
    // ","-joined ids of the objects that intersect _Obj; empty for none.
    QString Intersect(const TSchemObject *_Obj) const;
    // The exact index: for every object its FrameRect (the entry meets a query as its rounded
    // box in the spatial index does), its id as the key and the flags below, as they were at the
    // last change of the spatial index; packed at the first call after such a change.
    // With Vertices each TPolyPixObject's entry also carries its position followed by its
    // active figure's (relative) vertices, from then on kept at every packing. Single-threaded
    // like the changes.
    const TExactBoxIndex &ExactIndex(bool Vertices = false) const;
    // The object is a TPolyPixObject; and each of its figures has a vertex.
    static constexpr unsigned kExactPolyPix = 1, kExactFiguresFilled = 2;

    // --- Spatial index -------------------------------------------------------------------
    // Two indexes follow every change: the rectangles (painting, areas) and the hit index,
    // where an element hit by its line has an entry per segment instead of its rectangle.
    void InsertInTree(TSchemObject *_Obj);
    void DeleteInTree(TSchemObject *_Obj);
    // Moves the entry from the old rectangle to the object's current one (inserts it when it
    // was not indexed).
    void UpdateInTree(const TRealRect &_OldFrame, TSchemObject *_Obj);
    // A new index of every object, packed in one pass.
    void UpdateRTree();
    // The index entries of every object, for a build elsewhere (RebuildRTrees).
    TRObjectsArr TreeEntries() const;
    TRtree &RTree() { return fRTree; }
    const TRtree &RTree() const { return fRTree; }
    void UpdateRects();

    // --- Draw order ----------------------------------------------------------------------
    // Slots by zBuf ascending (equal values keep their order); the id index follows.
    void Sort();
    // Drops empty slots at the end and rebuilds the id index.
    void SortIdsArr();
    // To the bottom / top of the draw order (zBuf one past its new neighbour) and saved.
    void DoFirst(int Index);
    void DoFirst(TSchemObject *_Obj) { DoFirst(GetObjIndex(_Obj)); }
    void DoLast(int Index);
    void DoLast(TSchemObject *_Obj) { DoLast(GetObjIndex(_Obj)); }

    // --- Selection and the operation list ------------------------------------------------
    void FillOpers();
    void ClearOper();
    // Appends the object to the operation list; its index there, -1 for none.
    int ElementToOper(TSchemObject *_Obj);
    // Selects the first object with that id; the operation list is rebuilt either way.
    bool SelectById(int Id);
    void SelectAllVision();
    void SelectByKontur(int _IdKontur);
    void SelectByLayer(int _IdLayer);
    // Every visible object that the rectangle holds (with _Alt: touches); only the active
    // contour's while the user selects in the current contour.
    void SelectInRect(const TRealRect &R, bool _Alt);
    // Unselects one slot, or every object for a negative index.
    void UnSelect(int Index);
    // For a negative id whether anything is selected, else that object's flag.
    bool IsSelected(int Id) const;
    void SetLayerForSelected(int IdLayer);

    // --- Group edits over the operation list ---------------------------------------------
    void CancelOpers();
    void SaveOpers();
    void OffsetOpers(double dX, double dY, bool _NeedUpdate);
    void ScaleOpers(double dX, double dY, const TRealPoint &LP, bool _NeedUpdate);
    // The least X and least Y of P and of every operation object's origin (every object's).
    TRealPoint SetMinOperPoint(const TRealPoint &P) const;
    TRealPoint SetMinPoint(const TRealPoint &P) const;
    // Lowers delX, delY to the object's left point and caption.
    void GetOperLeftMin(int Index, double &delX, double &delY) const;
    // Widens the bounds by every operation object's rectangle rounded outwards.
    void ChangeGlobBorder(int &MinX, int &MinY, int &MaxX, int &MaxY) const;

    // --- Copy buffer ---------------------------------------------------------------------
    int ElementToCopy(TSchemObject *_Obj);

    // --- Id lists (each id preceded by ",") -----------------------------------------------
    // With _IsTrim the leading comma is dropped.
    QString GetSelectIds(bool _IsTrim) const;
    QString GetIds() const;
    QString GetIdsInKontur(int IdKont) const;
    QString GetOperIds() const;
    // Selected objects outside view-only contours move to that contour (in memory).
    QString GetSelectIds_SetKontur(int _IdKont);
    // Selected objects (with _CheckNetwork only those in a network) move to that network.
    QString GetSelectIds_SetNetwork(int _IdNet, bool _CheckNetwork);

    // --- Other loops ---------------------------------------------------------------------
    void UncheckPezoWay();
    void UpdateColors(int Border, int Bgnd);
    void Reproject(const TSystemCoord &_SrcSC, const TSystemCoord &_DestSC);

    // --- Painting and export -------------------------------------------------------------
    // The objects that the index places in the view, by zBuf, without the object being edited.
    void PaintAll(const TSchemViewParams &_ViewParams);
    // PaintAll in two steps: the objects of the view put in order, then painted in that order.
    // The painting changes nothing of the array: several painters may paint the same order at
    // once, each with its own clip.
    void OrderForPaint(const TSchemViewParams &_ViewParams);
    void PaintInOrder(const TSchemViewParams &_ViewParams) const;
    void PaintAllOpers(const TSchemViewParams &_ViewParams);
    // Every visible object of the export area (0 all, 1 the active contour and every text,
    // 2 the selected ones).
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill);
    // The visible objects of the export area (0 all, 1 those of contour _IdKontur, 2 the selected
    // ones) with the type's metadata fields of the network's kind, read through ClientQuery 50 ids
    // at a time, into a MIF/MID pair or a shapefile set; a formula field gets no column. False,
    // with "Экспорт элементов типа "<caption>" с ошибкой" on the message line, when the type has
    // no metadata for that kind or the files cannot be written; a failing query raises.
    bool ExportToMapInfo(const QString &_FileName, int _ExpArea, const TNetworkRec &_Network, int _IdKontur, bool _SpravValues);
    bool ExportToShape(const QString &_FileName, int _ExpArea, const TNetworkRec &_Network, int _IdKontur);

    // An object's id changed from OldId: the id index follows (objects call it).
    void IdChanged(TSchemObject *_Obj, int OldId);
    // An object's active figure or its figures changed without a change of its frame: the
    // exact index follows (objects call it).
    void FiguresChanged();

private:
    // The ids of the export area in groups of 50, each id followed by ",".
    QStringList ExportIdGroups(int _ExpArea, int _IdKontur) const;
    // Runs the element query of each group and hands every row of a loaded object to Row.
    void ExportRows(const TMetaElement &Meta, const TNetworkRec &_Network, int _ExpArea, int _IdKontur, bool _SpravValues,
                    const std::function<void(TSchemObject &, TClientDataSet &)> &Row) const;
    // The index is rebuilt on the next lookup after a presized load filled slots.
    void EnsureIds() const;
    void RebuildIds() const;
    void InsertId(int Id, int Slot);
    void EraseId(int Id, int Slot);
    // Slots from..to (inclusive) moved by delta.
    void ShiftSlots(int From, int To, int Delta);
    // Frees the objects of slots From.. (end) after taking them out of the index and lists.
    void DropTail(int From);
    void Detach(TSchemObject *_Obj);
    bool InExportArea(const TSchemObject *_Obj, int AreaType) const;

    int fCapacity = 0;
    std::vector<std::unique_ptr<TSchemObject>> ObjsArr;
    mutable TIdSlotIndex fIds; // one entry per filled slot
    mutable bool fIdsValid = true;
    std::vector<TSchemObject *> OperElemsArr;
    std::vector<TCopyElement> CopyElems;
    TRtree fRTree;
    mutable std::unique_ptr<TExactBoxIndex> fExact;
    mutable bool fExactValid = false;
    mutable bool fExactVertices = false;

    // A segment of a line in the hit index, in the element's own relative coordinates (as its
    // hit test measures), with the reach of the hit (half the line width) when indexed. One
    // cache line each: a query reads a segment with one load from memory.
    struct alignas(64) THitSegment
    {
        TSchemObject *Obj = nullptr;
        double Reach = 0;
        TRealPoint Origin, A, B;
    };
    static_assert(sizeof(THitSegment) == 64);
    struct THitLine
    {
        TMBR Frame;
        std::vector<THitSegment> Segments;
    };
    // The hit index's entries of an object: its segments (kept in _Line, the entries point to
    // them with the lowest bit set) or its rectangle; none for a line without vertices.
    static void HitEntries(TSchemObject *_Obj, TObjType _Type, THitLine &_Line, TRObjectsArr &_Entries);
    void InsertHit(TSchemObject *_Obj);
    void DeleteHit(const TRealRect &_Frame, TSchemObject *_Obj);
    // The candidates of the entries of a hit index that meet the point's square, found in its
    // packed copy when one is given (the same entries in the same order).
    static void HitCandidates(const TRtree &_Tree, const TPackedRtree *_Packed, double X, double Y, std::vector<THitCandidate> &_Found);
    // The entries of this array's hit index follow into the shared one (set when it is built).
    bool InSharedHit() const;
    TRtree fHitTree;
    bool fSharedHit = false;
    std::unordered_map<const TSchemObject *, std::unique_ptr<THitLine>> fHitLines;

    // The objects the index gave for the last painted view and them in draw order: a view that
    // meets the same objects takes the order without a sort while their draw orders still hold it.
    TElementsArr fPaintFound, fPaintQuery;
    std::vector<std::pair<int, TSchemObject *>> fPaintOrder;
};
