#pragma once
// The base of everything drawn on an internal scheme (identity, layer, frame, edit and selection
// state, captions, the line ends that follow it), the layers of a scheme and their manager.
// Coordinates are scheme units: screen pixels at 100 % zoom.
#include "internal_schemes/model/GostSchemeHost.h"
#include "schemcore/ElemProperty.h"
#include "schemcore/SchemMessage.h"
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class TClientDataSet;
class TGostSchemeLine;
class TGostLayer;

// The six element messages, handed straight to an element's handler.
enum TGostElemMessage : unsigned {
    elm_PASSPORT = 0xC100, elm_RESULT, elm_DISPAREA, elm_DELETE, elm_ROTATE, elm_MIRROR
};

// A line end that follows a moving object: the line and whether its start is bound to it.
class TDepends
{
public:
    struct TDepend
    {
        TGostSchemeLine *obj = nullptr;
        bool isFirst = true;
    };
    // Filled from the lines of the parent's scheme kind.
    explicit TDepends(TGostSchemeObject *_Parent);
    // The lines of that array bound to the parent, each once (by its start when both ends are).
    void Fill(TGostObjType _LineObj);
    // Moves the bound ends (every one with _Pivot -1, else those on that pivot); with
    // _CheckOnSelect a selected line is skipped (it moves with the group).
    void Offset(double _dX, double _dY, int _Pivot, bool _CheckOnSelect);
    // Puts every end bound to a pivot exactly on it.
    void Update();
    void Save();
    void Reload();
    void Clear() { Items.clear(); }

    TGostSchemeObject *fParent;
    std::vector<TDepend> Items;
};

// Opens an element's data card: the catalogue's card class, view-only (the window is read-only)
// or not. Filled by the cards.
extern std::function<void(TGostSchemeObject &Obj, const QString &PassportClass, bool ViewOnly)> GostOpenCard;

class TGostSchemeObject
{
public:
    TGostSchemeObject(TGostSchemeHost *_Parent, TGostObjType _ObjType);
    virtual ~TGostSchemeObject();
    TGostSchemeObject(const TGostSchemeObject &) = delete;
    TGostSchemeObject &operator=(const TGostSchemeObject &) = delete;

    TGostSchemeHost *Parent() const { return fParent; }
    int Id() const { return fId; }
    // The array's id index follows.
    void SetId(int Value);
    int GetId() const { return fId; }
    TGostObjType ObjType() const { return fObjType; }
    const TGostObjTypeParams &TypeParams() const { return GostObjTypes(fObjType); }
    int TypeInd() const { return TypeParams().TypeInd; }
    int ArrayId() const { return fArrayId; }
    void SetArrayId(int Value) { fArrayId = Value; }
    bool InEdit() const { return fInEdit; }
    bool IsDeleted() const { return fIsDeleted; }
    bool CanPaint() const { return fCanPaint; }
    void SetCanPaint(bool Value) { fCanPaint = Value; }
    TGostLayer *Layer() const { return fLayer; }
    void SetLayer(TGostLayer *Value) { fLayer = Value; }
    TDepends *Depends() const { return fDepends.get(); }
    const TRealRect &Rect() const { return fRect; }
    int LoadMod() const { return fLoadMod; }
    const std::vector<TGostSchemeObject *> &Captions() const { return fCaptions; }
    // The last load failed (unreadable geometry): the loader reports it as a bad element.
    bool LoadFailed() const { return fLoadFailed; }

    virtual bool GetIsSelected() const { return fIsSelected; }
    bool IsSelected() const { return GetIsSelected(); }
    // A change only; selecting is refused while the layer is hidden.
    void SetIsSelected(bool Value);
    virtual void SetInEdit(bool Value);
    // The screen rectangle of the frame overlaps the view's clip (strictly).
    virtual bool IsInView(const TSchemViewParams &ViewParams) const;
    // The frame at scale _Sc less (_HP, _VP).
    virtual TRealRect GetScaledRect(double _Sc, double _HP, double _VP) const;
    virtual TRealRect GetFrameRect() const { return fRect; }
    TRealRect FrameRect() const { return GetFrameRect(); }
    // The red outline of the frame; nothing for an all-zero frame.
    virtual void PaintFrame(const TSchemViewParams &ViewParams) const;
    // The geometry field of the current row; false when it could not be written or read.
    virtual bool SaveXY(TClientDataSet &cdsGraph) const { return true; }
    virtual bool LoadXY(TClientDataSet &cdsGraph) { return true; }
    // Inspector rows: "Идентификатор", "Тип элемента", then the class's own.
    virtual TElemProperties GetProperties();
    virtual void LoadFromBase(TClientDataSet &cdsGraph, TClientDataSet *cdsDop) {}
    virtual void LoadPersonalInfo(TClientDataSet &cdsGraph, TClientDataSet &cdsDop) {}
    virtual void SavePersonalInfo(TClientDataSet &cdsGraph) {}
    // Saves the captions and refreshes the element's data label.
    virtual void SaveToBase();
    // Opens the data card (nothing for a row without one).
    virtual void GetInfo();
    virtual void GetHintInfo() {}
    // With _OffsetDepends moves the captions too (a selected caption of a selected object moves
    // with the group).
    virtual void Offset(double _dX, double _dY, bool _OffsetDepends, bool _NeedUpdate);
    virtual void OffsetInGroup(double _dX, double _dY) { Offset(_dX, _dY, true, true); }
    virtual void Cancel() {}
    virtual void AlignToGrid() {}
    // Reads the object again from the server.
    virtual void Reload();
    // Reads the kind-specific fields again (saved objects only).
    virtual void ReloadInfo();
    virtual TRealPoint Midle() const { return {(fRect.Left + fRect.Right) / 2, (fRect.Top + fRect.Bottom) / 2}; }
    int MidleX() const { return RoundToInt(Midle().X); }
    int MidleY() const { return RoundToInt(Midle().Y); }
    // Deletes the object (asking first with NeedConfirm); true when it was deleted. The object
    // is freed by its array when deleted: do not use it afterwards.
    virtual bool DeleteObj(bool NeedConfirm);
    // True when handled.
    virtual bool MessageHandler(TMessage &Message);
    virtual int HitPivots(const TRealPoint &_P, bool _WithEdge) const { return -1; }
    virtual TRealPoint GetPivot(int _Ind) const { return {}; }
    virtual int GetNearPivot(const TRealPoint &_P) const { return -1; }
    virtual QString PivotCod(int _Ind) const { return QString(); }
    // The link mode's link to _Obj at its pivot code _Cod (none: no pivot); nothing for most kinds.
    virtual void SetLink(TGostSchemeObject *_Obj, const QString &_Cod) {}
    // Line ends bind to its pivots (elements and bus bars).
    virtual bool IsPivotHolder() const { return false; }
    // The caption a text owned by this object shows in place of its own (Cap); false for kinds
    // whose captions keep their own text.
    virtual bool OwnCaption(QString &Cap) const { return false; }
    // The frame lies wholly inside R (sides may touch) on a visible layer.
    virtual bool InSelectionRect(const TRect &R) const;
    virtual bool IntersectRect(const TRect &_Rect) const { return false; }
    // (X, Y) x _Sc inside the frame, sides included (the stored frame at scale 1).
    virtual bool HitTest(double X, double Y, double _Sc) const;
    virtual void Paint(const TSchemViewParams &_ViewParams) {}

    // The repaint bracket: the old screen rectangle before a change, the new one after it.
    void BeginUpdate();
    void EndUpdate();
    // The layer is visible (an object of no layer counts as visible and unlocked).
    bool IsVisible() const;
    bool IsLocked() const;
    void AddCaption(TGostSchemeObject *_CapObj);
    void DeleteCaption(TGostSchemeObject *_CapObj);
    void FreeDepends() { fDepends.reset(); }
    void MakeDepends();
    void KillMe();
    // The frame recomputed; the array's point index follows.
    void UpdateRect();
    // Repaints the object's place without touching the pending rectangle.
    void ClearPlace();
    // Mouse point of a message: low and high word of LParam as signed 16-bit values.
    static TRealPoint MessageToPoint(const TMessage &Message);

protected:
    // Reads the current row: id, layer, the class's own fields (ReadOwn), the geometry and the
    // kind-specific fields; an unreadable geometry is shown and marks the load failed.
    void LoadRow(TClientDataSet &cdsGraph, TClientDataSet *cdsDop, const std::function<void()> &ReadOwn);
    // Stores the common row (made by the server for an unsaved object): id, layer, the class's
    // own fields (WriteOwn) and the geometry, posted and applied. Raises EAbort with the text the
    // user is shown when the server takes nothing.
    void SaveRow(const std::function<void(TClientDataSet &)> &WriteOwn);
    // The text with the catalogue caption in place of %1.
    QString CapText(const char *Pattern) const;
    // The array holding this object; none outside one.
    BaseElements::TSchemObjectsArr *OwnArray() const;
    // The screen rectangle in the host's view widened by 2 and rounded outward.
    TRect WideScreenRect() const;
    // Shows an abort's text in a message box.
    static void ShowAbort(const QString &Text);
    // A screen rectangle the repaint bracket takes in besides the frames; empty for none.
    virtual TRect ExtraUpdateRect() const { return {}; }
    // The owner of this caption is being destroyed: it is no longer referred to.
    virtual void CaptionOwnerGone(TGostSchemeObject *Owner) {}

    TGostSchemeHost *fParent;
    int fId = -1;
    TGostObjType fObjType;
    int fArrayId = -1;
    TRealRect fRect;
    bool fInEdit = false;
    bool fCanPaint = true;
    bool fIsDeleted = false;
    bool fIsSelected = false;
    std::vector<TGostSchemeObject *> fCaptions;
    std::unique_ptr<TDepends> fDepends;
    TGostLayer *fLayer = nullptr;
    int fLoadMod = 51;
    bool fLoadFailed = false;
};

class TGostLayerManager;

class TGostLayer
{
public:
    TGostLayer(TGostLayerManager *_Owner, const QString &_Cap) : fOwner(_Owner), fCaption(_Cap) {}
    int Id() const { return fId; }
    void SetId(int Value) { fId = Value; }
    bool Visible() const { return fVisible; }
    bool Lock() const { return fLock; }
    // Both end the editing of the current object when it lies on this layer.
    void SetVisible(bool Value);
    void SetLock(bool Value);
    QString Caption() const { return fCaption; }
    void SetCaption(const QString &Value) { fCaption = Value; }

private:
    void LeaveCurrent();
    TGostLayerManager *fOwner;
    int fId = 0;
    bool fVisible = true;
    bool fLock = false;
    QString fCaption;
};

class TGostLayerManager
{
public:
    // Empty; LoadFromBase reads the scheme's layers.
    explicit TGostLayerManager(TGostSchemeHost *_Owner) : fOwner(_Owner) {}
    TGostSchemeHost *Owner() const { return fOwner; }
    // The scheme's layers in server order; the first becomes current.
    void LoadFromBase();
    // A new layer on the server; its id, -1 (with a message, nothing left behind) on failure.
    int AddLayer(const QString &_Cap);
    // Appends a layer the server already has.
    void InsertLayer(int _Id, const QString &_Cap);
    bool UpdateLayer(int _Id, const QString &_Cap);
    // False (with a message) when the layer holds elements or is unknown.
    bool DeleteLayer(int _Id);
    TGostLayer *GetRefById(int _Id) const;
    // None outside the list.
    TGostLayer *GetRefByIndex(int _Index) const;
    int GetIndexByRef(const TGostLayer *Value) const;
    int Length() const { return int(fLayers.size()); }
    void Clear();
    TGostLayer *Current() const { return fCurrent; }
    // With a selection asks whether to move it to the layer, then makes the layer current.
    void SetCurrent(TGostLayer *Value);

private:
    TGostSchemeHost *fOwner;
    std::vector<std::unique_ptr<TGostLayer>> fLayers;
    TGostLayer *fCurrent = nullptr;
};

// Calls ElemsSchems(Id, IdObject, IdNetwork, IdSchem, TypeInd, Op) for an object of the host.
QVariant CallElemsSchems(TGostSchemeHost *Host, int &Id, int &TypeInd, int Op);
