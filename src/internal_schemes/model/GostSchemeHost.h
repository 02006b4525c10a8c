#pragma once
// What every object of an internal scheme reaches its scheme through: the ids, the kind, the
// view, the layers, the selection, the window's state and the repaint. The scheme's objects
// manager implements it; tests use a small recording implementation.
#include "internal_schemes/model/GostTypes.h"
#include "schemcore/SchemViewParams.h"
#include <memory>

class TGostSchemeObject;
class TGostHitIndex;
class TGostLayerManager;
class TGostSelectionGroup;
class TGostLabelsManadger;
class TGostPassportsManager;
namespace BaseElements {
class TSchemObjectsArr;
}

// Mode of the scheme window: viewing (a click opens the card), editing, binding elements,
// deleting by click, area selection, the view being dragged.
enum TGostFormMode : std::uint8_t { gmdView, gmdEdit, gmdSetLink, gmdDelete, gmdSelect, gmdMoveScreen, gmdInfo = gmdView };
// Operation under way in the window.
enum TGostOperation : std::uint8_t {
    ooNone, ooMove, ooRotate, ooNewLine, ooNewElem, ooAddPivot, ooDelPivot, ooNewFigure, ooNewShina, ooNewText, ooNewELTP,
    ooNil = ooNone
};

class TGostSchemeHost
{
public:
    TGostSchemeHost();
    virtual ~TGostSchemeHost();
    TGostSchemeHost(const TGostSchemeHost &) = delete;
    TGostSchemeHost &operator=(const TGostSchemeHost &) = delete;

    virtual int IdSchem() const = 0;
    virtual int IdObject() const = 0;
    virtual int IdNetwork() const = 0;
    // The network element that owns the scheme (chamber, source, substation); 0 for a one-line scheme.
    virtual int IdOwner() const = 0;
    virtual TSchemTypes SchemKind() const = 0;

    virtual TSchemViewParams &ViewParams() = 0;
    virtual TGostLayerManager *LayerManager() = 0;
    virtual TGostSelectionGroup *SelectionGroup() = 0;
    // The array of a row of the scheme's kind; none when the kind lacks the row.
    virtual BaseElements::TSchemObjectsArr *ElemsArr(TGostObjType Row) = 0;
    // The labels of the scheme; none while it has no label manager.
    virtual TGostLabelsManadger *LabelsManadger() = 0;

    // The object being edited or created; the setter ends the editing of the previous one.
    virtual TGostSchemeObject *CurrObj() const = 0;
    virtual void SetCurrObj(TGostSchemeObject *Value) = 0;
    // The object under the mouse.
    virtual TGostSchemeObject *HitObj() const = 0;
    virtual void SetHitObj(TGostSchemeObject *Value) = 0;
    // The grabbed vertex of the edited line, -1 none.
    virtual int HitPivot() const = 0;
    virtual void SetHitPivot(int Value) = 0;
    // The selected vertex of the current figure, by index; -1 none.
    virtual int ActiveFigureVertex() const = 0;
    virtual void SetActiveFigureVertex(int Value) = 0;
    // The last mouse point (screen).
    virtual TPoint OldPoint() const = 0;
    virtual void SetOldPoint(const TPoint &P) = 0;

    virtual bool UseAlignToGrid() const = 0;
    virtual bool IsShowIntersects() const = 0;
    virtual bool ShowCaptions() const = 0;
    virtual TGostFormMode FormMode() const = 0;
    virtual TGostOperation Operation() const = 0;
    // Grid step in scheme units.
    virtual double GridStep() const = 0;

    // Repaints the screen rectangle R of the view (background erased).
    virtual void InvalidateRect(const TRect &R) = 0;
    // Repaints the whole window.
    virtual void Repaint() = 0;
    // The line crossings are to be worked out again.
    virtual void RecalcIntersects() = 0;

    // The property inspector shows the current object's rows again (the rows changed).
    virtual void RefillProperties() {}
    // New elements get a caption text.
    virtual bool CreateElemsWithCap() const { return false; }
    // The window is read-only (the user's level for the scheme is below editing): cards open
    // for viewing.
    virtual bool ViewOnly() const { return false; }
    // The open data cards of the scheme's elements; none without a window.
    virtual TGostPassportsManager *PassportsManager() { return nullptr; }
    // A new caption of _Owner (a free text without one) at _P: appended to the texts' array,
    // given the owner kind's caption style and saved; none when the scheme has no texts.
    virtual TGostSchemeObject *NewCaption(TGostSchemeObject *_Owner, const TRealPoint &_P);

    // The hit entries of every array of the scheme in one index: made at the first point query,
    // made again after an array's members or frames changed (HitIndexChanged).
    TGostHitIndex &HitIndex();
    void HitIndexChanged();

private:
    std::unique_ptr<TGostHitIndex> fHitIndex;
};
