#pragma once
// The base of every object drawn on the network schematic: identity on the server, position,
// bounding rectangle, draw order, validity period, icons and caption; the virtual operations
// through which the rest of the program loads, saves, paints, hit-tests, edits and exports
// objects without knowing their kind; and the behaviour they share: mouse handling by editor
// mode, visibility by layer, network and period, the repaint bracket over every open schematic
// window, selection, markers and piezometer route marks.
//
// Objects are created only by the object array of their type (TSchemObjectsArr), which owns
// them; they live while the objects manager (ObjectsManadger) does.
#include "geo/VLGeometry.h"
#include "schemcore/ObjTypeParams.h"
#include "schemcore/SchemMessage.h"
#include "schemcore/SchemViewParams.h"
#include "schemcore/ElemProperty.h"
#include <QRegion>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TCaptionObject;
class TClientDataSet;
class TElem_Pic;
class TElemSchemForm;
class TLinkObject;
class TMI_Object;
class TMapInfoFile;
class TSchemFormBase;
class TSchemObjectsArr;
class TSymbol;
class TSOBaseStyle;
class TSystemCoord;
class TVLShapeObject;
class TsgDXFExport;
struct TDXFExportParams;

// A date as a day serial: days since 30 December 1899, the fraction the time of day.
using TDate = double;
constexpr TDate MinDateTime = -657434.0;       // 1 January 100
constexpr TDate MaxDateTime = 2958465.99999;   // 31 December 9999, 23:59:59.999

class TSchemObject
{
public:
    // Only the object array makes objects (its element class passes itself as the owner).
    explicit TSchemObject(TSchemObjectsArr *Owner);
    virtual ~TSchemObject();
    TSchemObject(const TSchemObject &) = delete;
    TSchemObject &operator=(const TSchemObject &) = delete;

    // --- Virtual operations, in slot order ------------------------------------------------
    // When Value differs and is false, or the object is visible: stores it and repaints.
    virtual void SetIsSelected(bool Value);
    // Repaint bracket; the angle is kept within -360..360 (above 360 loses 360, below -360
    // gains 360); the rectangle is recomputed.
    virtual void SetAngle(double Value);
    virtual double GetAngle() const { return fAngle; }
    // When changed: stored inside a repaint bracket; the properties panel follows.
    virtual void SetInEdit(bool Value);
    // When changed: stored; the piezometer marker follows.
    virtual void SetOnWay(bool Value);
    // The rectangle in screen units for a view offset and scale.
    virtual TRealRect GetScreenRect(int DeltaX, int DeltaY, double Sc) const = 0;
    // The manager's edit mode of the current object, set inside a repaint bracket when changed.
    virtual void SetObjMode(TObjMode Value);
    virtual void DoLButtonDown(TSchemFormBase *Sender, TMessage &Message);
    virtual void DoLButtonUp(TSchemFormBase *Sender, TMessage &Message);
    virtual void DoRButtonDown(TSchemFormBase *Sender, TMessage &Message);
    virtual void DoRButtonUp(TSchemFormBase *Sender, TMessage &Message);
    virtual void DoMouseMove(TSchemFormBase *Sender, TMessage &Message);
    // The bounding rectangle as a black dotted frame; nothing for the empty rectangle.
    virtual void PaintFrameRect(const TSchemViewParams &ViewParams);
    // Kind-specific columns of a row; nothing here.
    virtual void LoadParamsFromBase(TClientDataSet &cdsGraph);
    virtual void AfterSaveToBase() {}
    // Anchor of the icon row: middle of the screen rectangle, one pixel below it.
    virtual TPoint GetPicsPoint(int DeltaX, int DeltaY, double Scale) const;
    // The caption object's text trimmed; empty without one.
    virtual QString GetCaption() const;
    virtual TRealRect CalcFrameRect() const = 0;
    virtual void SetCaption(const QString &Value);
    // "Идентификатор", "Тип элемента", "Слой", then the caption's entries.
    virtual TElemProperties GetProperties();
    virtual TLinkObject *GetLink() const { return nullptr; }
    virtual void SetLink(TLinkObject *) {}
    // Exchange with shapefiles and MapInfo files. GraphToShape makes a record that the caller
    // owns; none when the object cannot give one.
    virtual TVLShapeObject *GraphToShape() const = 0;
    virtual void GraphFromShape(const TVLShapeObject &_Shape, bool _IsGeo, int _pInd) = 0;
    virtual void GraphFromMapInfo(const TMI_Object &_Shape, bool _IsGeo, int _pInd) = 0;
    // Arrow keys and W, A, S, D move the object by Param.
    virtual void KeyPress(TSchemFormBase *Sender, unsigned Key, double Param);
    virtual void Reproject(const TSystemCoord &_SrcSC, const TSystemCoord &_DestSC) = 0;
    virtual void LoadGraphicFromBase(TClientDataSet &cdsGraph) = 0;
    // The common columns of the current row (id, draw order, contour, layer, network, validity),
    // then the geometry (LoadXY) and the caption (with "Cod" as text; not for buildings and
    // consumers). A network below 0 reads as none.
    virtual void LoadFromBase(TClientDataSet &cdsGraph);
    virtual void LoadXY(TClientDataSet &cdsLoadXY) = 0;
    // Opens the type's data card (focuses it when already open).
    virtual void GetInfo();
    virtual void GetResult() {}
    // Base step of every save, called last by every class's save: the caption stores itself,
    // the data label follows, the manager's edit mode goes back to moving.
    virtual bool SaveToBase(bool DoVertex);
    // Moves the origin; with _NeedUpdate inside a repaint bracket.
    virtual void OffsetObj(double X, double Y, bool _NeedUpdate);
    // Origin scaled about LeftPoint.
    virtual void ScaleObjLeftPoint(double sX, double sY, const TRealPoint &LeftPoint, bool _NeedUpdate);
    // Discards the edits: a stored element reloads its row (DoQuery mode 1); a never-saved one
    // stops painting and loses its caption (its array frees it).
    virtual void Cancel();
    virtual void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) = 0;
    // The new MapInfo object (owned by the file).
    virtual TMI_Object *ExportMapInfo(TMapInfoFile &_miFile) = 0;
    virtual void Rotate(double _Angle) { SetAngle(GetAngle() + _Angle); }
    // Icons; element classes paint themselves and call it.
    virtual void Paint(const TSchemViewParams &_ViewParams);
    // Drops the temporary drawing style.
    virtual void ResetView();
    virtual TElemSchemForm *OpenSchem() { return nullptr; }
    virtual TRealPoint CenterMass(int) const { return fXYPoint; }
    // Whether the object's screen rectangle meets the view's clip; always for an unready object.
    virtual bool NeedRepaint(const TSchemViewParams &_ViewParams) const;
    virtual bool IsValid(bool) { return true; }
    virtual int MidleX() const = 0;
    virtual int MidleY() const = 0;
    // Deletes the element on the server (DoQuery mode 10) and marks it deleted; with NeedConfirm
    // after the user's yes (and, for chambers, boiler houses and substations under SafeDelete,
    // after the question about pipes of other networks). True when the delete call was made; a
    // second call without NeedConfirm calls the server no more.
    virtual bool DeleteObj(bool NeedConfirm);
    // Another user deleted the element: it is marked deleted and its data label, markers and
    // caption go, without a server call.
    void DeletedElsewhere();
    // Offers a mouse message of a window; true when the object consumed it.
    virtual bool MessageHandler(TSchemFormBase *Sender, TMessage &Message);
    virtual TRealPoint LeftPoint() const { return fXYPoint; }
    // fRect wholly inside R, borders included.
    virtual bool InSelectionRect(const TRealRect &R) const;
    // The origin inside the rectangle, borders included.
    virtual bool IntersectRect(const TRealRect &_Rect) const;
    // The object's area on the screen.
    virtual QRegion GetRegion(double _sc, double _DX, double _DY) const = 0;
    // X, Y in scaled world units (window pixel plus view offset).
    virtual bool HitTest(double X, double Y, double _Sc) const;
    // Whether HitTest at scale 1 takes points of the frame rectangle only.
    virtual bool HitsWithinFrame() const { return true; }
    // False when the test raises.
    virtual bool Intersect(const TSchemObject *aObj) const;
    // By layer, network and period; none for the view parameters tests only what does not
    // depend on a view.
    virtual bool IsVisible(const TSchemViewParams *_ViewParams) const;

    // --- Repaint bracket -----------------------------------------------------------------
    // Remembers the object's screen area in every open schematic window.
    void BeginUpdate(bool _CalcRect);
    // Recomputes the rectangle when asked and invalidates the old and new areas.
    void EndUpdate(bool _CalcRect);
    // Adds the current screen area to every window's pending area.
    void AddToUpdate();
    // The object's full area in a window: its screen rectangle, marker, icons and caption.
    TRect FullScreenRect(const TSchemViewParams &ViewParams) const;
    // Recomputes fRect and, unless the schematic is loading, moves the object in the index.
    void UpdateRect();

    // --- Selection, markers, icons -----------------------------------------------------
    void Select(bool _NeedUpdate);
    void Unselect(bool _NeedUpdate);
    // Adds (_OnlyAdd) or toggles a marker with that symbol (none: the active one).
    void Marker(TSymbol *_Symbol, bool _OnlyAdd, bool _NeedUpdate);
    void Unmarker(bool _NeedUpdate);
    // Adds the icon when absent (true) or removes it when present (false; the last takes its
    // place). The icons are not owned.
    void UpdatePic(TElem_Pic *_Pic, bool _Value);
    void ClearPicsPlace(TSchemFormBase *Sender);
    // Icons are shown for this type by the user's settings.
    bool IconsShown() const;
    int PicsCount() const { return int(fPics.size()); }
    // Border and fill colours; a negative value keeps the colour.
    void UpdateColors(int Border, int Bgnd);
    bool IsShowSelection(TObjPaintMode _PaintMode) const;
    // The active date within the validity period.
    bool InPeriod() const;
    // Open for editing: layer not locked and contour not view-only.
    bool IsLocked() const;
    // The origin in the storage coordinate system.
    TRealPoint GetIshProjPoint() const;
    // Flashes the bounding rectangle in the window.
    void ShowMe(TSchemFormBase *Sender);
    // Repaints the object's area in every open window but Sender.
    void PaintAllWindows(TSchemFormBase *Sender);
    TSchemObject *SelfLink() { return this; }
    // The manager forgets the object when it is the current one.
    void KillMe();
    int GetTypeInd() const;
    // "XMin", "XMax", "YMin", "YMax" := the rectangle's sides rounded to integers (halves to even);
    // false, with nothing written, when a side does not round to an integer. Every writer of an
    // element row's rectangle goes through here.
    bool SaveRect(TClientDataSet &DS) const;
    // Adds or removes the object from the piezometer route points inside a repaint bracket.
    void ToggleOnWay();

    // --- Properties ----------------------------------------------------------------------
    int Id() const { return fId; }
    // The object array's id index follows the change.
    void SetId(int Value);
    int IdKontur() const { return fIdKontur; }
    // The setters of the shared columns mark the column as changed: the next save writes it.
    void SetIdKontur(int Value) { fIdKontur = Value; fChangedColumns |= rcKontur; }
    int IdLayer() const { return fIdLayer; }
    void SetIdLayer(int Value) { fIdLayer = Value; fChangedColumns |= rcLayer; }
    int IdNetwork() const { return fIdNetwork; }
    void SetIdNetwork(int Value) { fIdNetwork = Value; fChangedColumns |= rcNetwork; }
    TObjType ObjType() const { return fObjType; }
    double Xo() const { return fXYPoint.X; }
    double Yo() const { return fXYPoint.Y; }
    const TRealPoint &Position() const { return fXYPoint; }
    // Moves the origin there (repaint bracket).
    virtual void SetPosition(const TRealPoint &Value);
    TObjMode ObjMode() const;
    double Angle() const { return GetAngle(); }
    bool InEdit() const { return fInEdit; }
    bool IsDeleted() const { return fIsDeleted; }
    bool IsReady() const { return fIsReady; }
    void SetIsReady(bool Value) { fIsReady = Value; }
    bool IsInOpers() const { return fIsInOpers; }
    void SetIsInOpers(bool Value) { fIsInOpers = Value; }
    int zBuf() const { return fzBuf; }
    void SetzBuf(int Value) { fzBuf = Value; fChangedColumns |= rczBuf; }
    bool CanPaint() const { return fCanPaint; }
    void SetCanPaint(bool Value) { fCanPaint = Value; }
    TDate DateB() const { return fDateB; }
    void SetDateB(TDate Value) { fDateB = Value; }
    TDate DateE() const { return fDateE; }
    void SetDateE(TDate Value) { fDateE = Value; }
    bool IsSelected() const { return fIsSelected; }
    QString Caption() const { return GetCaption(); }
    const TRealRect &FrameRect() const { return fRect; }
    bool OnWay() const { return fOnWay; }
    bool XorPaint() const { return fXorPaint; }
    // Drawn in XOR yellow, as while dragged.
    void SetXorPaint(bool Value) { fXorPaint = Value; }
    TSchemObjectsArr *Owner() const { return fOwner; }
    // Border and fill colours of the own style (0 without one).
    int ColBorder() const;
    void SetColBorder(int Value);
    int ColBgnd() const;
    void SetColBgnd(int Value);
    // Of the drawing style when one is set, else of the own style.
    int ViewColBorder() const;
    int ViewColBgnd() const;
    TSOBaseStyle *Style() const { return fStyle.get(); }
    // A temporary style of colouring modes and thematic maps (not owned); none drops it.
    TSOBaseStyle *DrawingStyle() const { return fDrawingStyle; }
    void SetDrawingStyle(TSOBaseStyle *Value) { fDrawingStyle = Value; }

    // The element's caption, placed and freed by the captions manager; none for types without.
    TCaptionObject *CapObj = nullptr;

protected:
    // Columns of the element row changed since the row was read: the shared ones ("IdKontur",
    // "IdLayer", "IdNetwork", "zBuf") through their setters, a line's width by the user, a text's
    // font. A save of a stored row writes only these: a class may keep a value of its own in a
    // field (a chamber is of no network on the schematic, its row names one; an edge draws with
    // its class's width; a text without a font takes its style's), and such a value never
    // overwrites the stored column.
    enum TRowColumn : quint16 {
        rcKontur = 1, rcLayer = 2, rcNetwork = 4, rczBuf = 8, rcWidth = 16,
        rcFontName = 32, rcFontHeight = 64, rcFontColor = 128,
        rcFontBold = 256, rcFontItalic = 512, rcFontUnderline = 1024, rcFontStrikeOut = 2048
    };
    quint16 fChangedColumns = 0;
    // The row has just been read (or written): no shared column is changed.
    void RowRead() { fChangedColumns = 0; }
    // The network a new element's row names; its own for most classes.
    virtual int NewRowNetwork() const { return fIdNetwork; }
    int fId = -1;
    int fIdKontur = 0;
    int fIdLayer = 0;
    int fIdNetwork = 0;
    TRealPoint fXYPoint;
    double fAngle = 0;
    TObjType fObjType = obNil;
    TRealRect fRect;
    bool fXorPaint = false;
    bool fInEdit = false;
    bool fCanPaint = true;
    bool fIsDeleted = false;
    bool fIsReady = false;
    bool fIsSelected = false;
    bool fIsInOpers = false;
    int fzBuf = 100000;
    bool fOnWay = false;
    // The own style, made by the class; the drawing style overrides it while set.
    std::unique_ptr<TSOBaseStyle> fStyle;
    TSOBaseStyle *fDrawingStyle = nullptr;
    TDate fDateB = MinDateTime;
    TDate fDateE = MaxDateTime;
    std::vector<TElem_Pic *> fPics;

    const TObjTypeParams &TypeParams() const;
    const TSOBaseStyle *ViewStyle() const;
    // Stores the selection flag when it changes, with a repaint when asked.
    void StoreSelected(bool Value, bool _NeedUpdate);
    // Toggles the selection by a right click with Ctrl (selection mode).
    void ToggleSelection(TMessage &Message);
    // What SaveElementRow shows when the server refuses the row.
    virtual QString SaveRefusedText() const;
    // The save of an element class. cdsSchema is positioned on the row (DoQuery mode 4; a new
    // element gets its id, kept only once the row is stored) and put in edit; WriteRow writes the
    // class's own columns and its geometry (SaveXY); the common columns follow ("IdKontur",
    // "IdLayer", "IdNetwork", "zBuf": all of them into a new row, only those changed since the
    // row was read into a stored one; "WhoUpdated"; the server stamps the change itself); the
    // row is posted and applied.
    // A refusal shows "Проблемы при сохранении объекта "<type>"" once. Then AfterSaveToBase, the
    // edit ends, FollowUps run and the base step closes. False when the row was refused or an
    // abort ended the save (its text shown); other failures raise.
    bool SaveElementRow(bool DoVertex, const std::function<void(TClientDataSet &)> &WriteRow,
                        const std::function<void()> &FollowUps = {});
    // Positions cdsSchema on the element's row for a save (DoQuery mode 4); the element's id, a
    // new one for an element not yet stored.
    virtual int PositionSaveRow();

private:
    TSchemObjectsArr *fOwner;
};
using TArrOfTSchemObject = std::vector<TSchemObject *>;

// Day serial of a date typed into a masked edit: 0 for an empty text, the empty mask or a text
// whose first ten characters are no date in the program's format.
TDate MaskDateToDate(const QString &Text);
void MaskDateToVar(const QString &Text, TDate &D);
// Draws a text turned by Angle degrees (counter-clockwise) with (X, Y) its top-left corner
// before turning, on a transparent background.
void TextOutRotated(QPainter &Cnv, int X, int Y, const QString &Text, double Angle);
// One pixel of the colour at a screen point: what an element too small to draw shows.
void PaintAsPoint(const TSchemViewParams &ViewParams, const TPoint &P, int Colour);
