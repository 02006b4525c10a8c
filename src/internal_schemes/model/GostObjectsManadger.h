#pragma once
// The objects manager of one loaded internal scheme: one element array per catalogue row of the
// scheme's kind, the layers, the selection, the label sets, the object being edited and the one
// under the mouse. It turns the window's mouse and key messages into creation, selection,
// editing and deletion by the window's mode and operation, paints and prints the scheme, and
// applies change lists. The loading per kind is in GostSchemLoaders.
#include "internal_schemes/model/GostObjectsArr.h"
#include "internal_schemes/model/GostElemsLinker.h"
#include "internal_schemes/cards/GostPassportsManager.h"
#include "labels/VLGostLabelObject.h"
#include <QtCore/qnamespace.h>
#include <functional>
#include <memory>
#include <vector>

// What the manager needs of its window; tests give a small one.
class TGostSchemeWindow
{
public:
    virtual ~TGostSchemeWindow() = default;
    virtual TGostFormMode Mode() const = 0;
    virtual TGostOperation Oper() const = 0;
    virtual void SetOper(TGostOperation Value) = 0;
    virtual TSchemViewParams &SchemView() = 0;
    // Type codes of new lines and bus bars.
    virtual int NewLineType() const = 0;
    virtual int NewShinaType() const = 0;
    // Schedules a repaint of a screen rectangle (right and bottom exclusive); the whole view.
    virtual void InvalidateSchemRect(const TRect &R) = 0;
    virtual void RepaintSchem() = 0;
    virtual void UpdateCursor(Qt::CursorShape Shape) = 0;
    // The element menu for an object at the mouse cursor.
    virtual void PushPopup(TGostSchemeObject *Obj, TGostObjType Row) = 0;
    // The inspector shows the current object's entries (none: empty); re-reads its values.
    virtual void FillPropsFrame() = 0;
    virtual void UpdatePropsFrame() = 0;
    // Painting suspended (a load) or allowed again with a repaint.
    virtual void SetSchemPainting(bool On) = 0;
    // The window only shows the scheme (its cards open read-only).
    virtual bool ReadOnly() const { return false; }
};

class TGostObjectsManadger;

// The one-line generation dialog, filled by the window layer: a substation (Device false) or a
// switching device placed at PosMM (whole millimetres) on the manager's scheme; the server's
// change list, empty when nothing was sent.
struct TGostOneLineLinks
{
    std::function<QString(TGostObjectsManadger &M, bool Device, const TPoint &PosMM)> Generate;
};
extern TGostOneLineLinks GostOneLineLinks;

class TGostObjectsManadger : public TGostSchemeHost, public TElemSchemLabelsHost
{
public:
    // Grid step in scheme units: 5 mm at 100 % (pixels per inch x 5 / 25.4).
    static double GridStepUnits();

    TGostObjectsManadger(int _Id, int _IdObject, int _IdNetwork, TGostSchemeWindow *_Schem, int _IdParent, TSchemTypes _Type);
    ~TGostObjectsManadger() override;
    TGostObjectsManadger(const TGostObjectsManadger &) = delete;
    TGostObjectsManadger &operator=(const TGostObjectsManadger &) = delete;

    // Reads the layers and the label sets, then the scheme (LoadSchem). Raises what the load raises.
    void Open();
    // Reads the scheme from the server; the loaders per kind implement it.
    virtual void LoadSchem() = 0;
    // Selects the elements cut off from supply; nothing for kinds without the command.
    virtual void ShowSwitchAreas() {}
    // The kind offers the cut-off zone of a switching device.
    virtual bool HasSwitchAreas() const { return false; }

    // TGostSchemeHost
    int IdSchem() const override { return fId; }
    int IdObject() const override { return fIdObject; }
    int IdNetwork() const override { return fIdNetwork; }
    int IdOwner() const override { return fIdParent; }
    TSchemTypes SchemKind() const override { return fGostSchemType; }
    TSchemViewParams &ViewParams() override;
    TGostLayerManager *LayerManager() override { return fLayerManager.get(); }
    TGostSelectionGroup *SelectionGroup() override { return fSelectionGroup.get(); }
    BaseElements::TSchemObjectsArr *ElemsArr(TGostObjType Row) override;
    TGostLabelsManadger *LabelsManadger() override { return fGostLabelsManadger.get(); }
    TGostSchemeObject *CurrObj() const override { return fCurrObj; }
    void SetCurrObj(TGostSchemeObject *Value) override;
    TGostSchemeObject *HitObj() const override { return fHitObj; }
    void SetHitObj(TGostSchemeObject *Value) override;
    int HitPivot() const override { return fHitPivot; }
    void SetHitPivot(int Value) override { fHitPivot = Value; }
    int ActiveFigureVertex() const override { return fActiveFigureVertex; }
    void SetActiveFigureVertex(int Value) override { fActiveFigureVertex = Value; }
    TPoint OldPoint() const override { return fOldPoint; }
    void SetOldPoint(const TPoint &P) override { fOldPoint = P; }
    bool UseAlignToGrid() const override { return fUseAlignToGrid; }
    bool IsShowIntersects() const override { return fIsShowIntersects; }
    bool ShowCaptions() const override { return true; }
    TGostFormMode FormMode() const override;
    TGostOperation Operation() const override;
    double GridStep() const override { return GridStepUnits(); }
    void InvalidateRect(const TRect &R) override;
    void Repaint() override;
    void RecalcIntersects() override;
    void RefillProperties() override;
    // The host's caption, painted at once.
    TGostSchemeObject *NewCaption(TGostSchemeObject *_Owner, const TRealPoint &_P) override;

    // TElemSchemLabelsHost
    int SchemId() const override { return fId; }
    TGostLabelElem *FindElem(int ObjType, int Id) const override;
    int SelectionCount() const override { return fSelectionGroup->Length(); }

    TGostSchemeWindow *SchemForm() const { return fSchemForm; }
    // The arrays in the order of the kind's rows.
    const std::vector<std::unique_ptr<BaseElements::TSchemObjectsArr>> &Arrays() const { return fElemsArr; }
    void SetUseAlignToGrid(bool Value) { fUseAlignToGrid = Value; }
    void SetIsShowIntersects(bool Value);
    bool CreateElemsWithCap() const override { return fCreateElemsWithCap; }
    bool ViewOnly() const override { return fSchemForm && fSchemForm->ReadOnly(); }
    // The open data cards of this scheme: destroyed with the manager.
    TGostPassportsManager *PassportsManager() override { return fPassportsManager.get(); }
    void SetCreateElemsWithCap(bool Value) { fCreateElemsWithCap = Value; }
    // The link mode's band while the left button is held after a press on an element; none.
    TGostElemsLinker *ElemsLinker() const { return fElemsLinker.get(); }

    // Every array emptied.
    void ClearAll();
    // The object at _P (scheme units); see GostHitObj.
    TGostSchemeObject *GetHitObj(const TRealPoint &_P, std::initializer_list<TGeometryType> _GTypes, bool _CheckCurrent);
    // The element a link may start or end at under _P: points and other geometry, texts left out.
    TGostSchemeObject *LinkHitObj(const TRealPoint &_P);
    // The crossings of the pipe lines, candidate pairs found through a box index: the same as
    // CalcIntersectsAllPairs.
    void CalcIntersects();
    // Every line against every line before it.
    void CalcIntersectsAllPairs();

    // The window's mouse and key messages (screen points); Mods are the keys held. False: the
    // window goes on with its own handling.
    bool MessageHandler(TMessage &Message);
    // A new object of type code _Ind at _P (scheme units; a screen point for figures): _IdSymb
    // the symbol (elements) or the start element (lines), _Pivot the start pivot of a line,
    // _Owner the owner of a text or what lies under a figure. False with a message when the
    // current layer is hidden, locked or missing.
    bool CreateNewElem(const TRealPoint &_P, int _Ind, int _IdSymb, int _Pivot, TGostSchemeObject *_Owner = nullptr);
    // Deletes the selection after the user's yes; a failed deletion is reported with its id and
    // leaves it and the rest selected.
    void DeleteSelected();
    // The union of the frames (of the selection when there is one) on visible layers; Left and
    // Top +infinity, Right and Bottom -infinity when there is none.
    TRealRect GetCoverRect() const;
    void PaintAll(const TSchemViewParams &_ViewParams);
    void PrintAll(const TSchemViewParams &_ViewParams);
    // A click (equal points) or a rectangle in scheme units: Ctrl toggles, Alt removes.
    void MakeObjSelection(const TPoint &_P1, const TPoint &_P2, Qt::KeyboardModifiers Mods);
    void ClearSelection();
    void OffsetSelected(double dX, double dY);
    // The change list {"Elems": [{"Tip", "Id", "Del"}]}: new objects read, found ones read again
    // or deleted. False with a message for a text that is not such a list (nothing changes).
    bool ApplyElemsChanges(const QString &Text);
    // "Добавить ТП на схему" and a one-line switching device dropped from the catalogue at _P
    // (scheme units): the generation dialog, its answer applied. False when nothing was added.
    bool CreateNewTP(const TRealPoint &_P);
    bool CreateNewCA(const TRealPoint &_P);
    void SortAllIdsArr();
    // Ends the edit as leaving the edit mode does: the current object saved (a figure of fewer
    // than two vertices dropped), no hit object.
    void EndEdit();

protected:
    // The scheme's painting of every array but gobNil, each without the current object.
    void PaintArrays(const TSchemViewParams &_ViewParams);

    int fId;
    int fIdObject;
    int fIdNetwork;
    int fIdParent;
    TGostSchemeWindow *fSchemForm;
    TSchemTypes fGostSchemType;
    TGostSchemeObject *fCurrObj = nullptr;
    TGostSchemeObject *fHitObj = nullptr;
    std::vector<std::unique_ptr<BaseElements::TSchemObjectsArr>> fElemsArr;
    bool fUseAlignToGrid = false;
    bool fIsShowIntersects = true;
    bool fCreateElemsWithCap = true;
    std::unique_ptr<TGostLayerManager> fLayerManager;
    std::unique_ptr<TGostSelectionGroup> fSelectionGroup;
    std::unique_ptr<TGostLabelsManadger> fGostLabelsManadger;
    std::unique_ptr<TGostPassportsManager> fPassportsManager;
    int fActiveFigureVertex = -1;
    int fHitPivot = -1;
    TPoint fOldPoint;
    TSchemViewParams fOwnView; // the view without a window
    std::unique_ptr<TGostElemsLinker> fElemsLinker;

private:
    void MouseMove(TMessage &Message, const TRealPoint &S, const TRealPoint &P);
    void LeftDown(TMessage &Message, const TRealPoint &S, TRealPoint P);
    void LeftUp(TMessage &Message, TRealPoint P);
    void KeyUp(TMessage &Message);
    void SetCursorForPivot(const TRealPoint &P);
};
