#pragma once
// What the schematic objects ask of the layers above the model: the caption object of an
// element and the captions manager, the data card of an element, the windows' pop-up menus, the
// flashing frame, the property inspector and editor panels of the main window, and the list of
// piezometer route points. The layers that own these things fill them at start-up; an unset
// entry does nothing (a question answers no).
#include "geo/VLGeometry.h"
#include "schemcore/SchemTKParams.h"
#include "schemcore/ElemProperty.h"
#include <QString>
#include <QVector>
#include <functional>

class QWidget;
class TClientDataSet;
class TSchemObject;
class TSchemFormBase;
struct TMessage;
struct TSchemViewParams;

// The caption of an element, placed and painted by the captions manager.
class TCaptionObject
{
public:
    virtual ~TCaptionObject() = default;
    virtual QString GetCaption() const = 0;
    virtual void SetCaption(const QString &Value) = 0;
    virtual bool Visible() const = 0;
    // Offset from the element's anchor in world units.
    virtual double xCap() const = 0;
    virtual double yCap() const = 0;
    // Turn of the text in degrees.
    virtual double Angle() const = 0;
    // Sets the offset from the anchor (world units); repaints when NeedUpdate and the element is
    // ready.
    virtual void UpdatePos(bool NeedUpdate, const TRealPoint &Pos) = 0;
    // The caption's rectangle on the screen of that view.
    virtual TRealRect GetRect(const TSchemViewParams &ViewParams) const = 0;
    // Drags the caption by the mouse travel from CurrMovePoint to (X, Y) divided by dScale and
    // makes (X, Y) the current point.
    virtual void DoMouseMove(int X, int Y, TPoint &CurrMovePoint, double dScale) = 0;
    // Appends the caption's entries to an element's property list.
    virtual void AddProperties(TElemProperties &Props) = 0;
    // Takes the text and its placement from an element row ("Xcap", "Ycap", "CapAng",
    // "IsCapVisible", "Style").
    virtual void LoadFromBase(TClientDataSet &cdsGraph, const QString &Caption)
    {
        Q_UNUSED(cdsGraph);
        SetCaption(Caption);
    }
    // Stores the placement (server DoQuery mode 5).
    virtual void SaveToBase() {}
    // Recomputes its base size.
    virtual void SetCapRect() {}
};

// An element's data card as the model sees it. The card registers itself with the objects
// manager when created (AddPassport) and unregisters when destroyed (DelPassport).
class TVLPassport
{
public:
    virtual ~TVLPassport() = default;
    // Binds the card to a loaded element; may raise (EAbort with a text is shown to the user).
    virtual void Init(TSchemObject *_Element) = 0;
    // The element id the card shows.
    virtual int Id() const = 0;
    // The card's window: shown, focused and closed as a form; deleting it frees the card.
    virtual QWidget *Form() = 0;
};

struct TSchemObjectLinks
{
    // Owner of data cards and result windows; none without a main window.
    std::function<QWidget *()> MainWindow;
    // The main window's properties panel shown or collapsed.
    std::function<void(bool Visible)> ShowPropertiesPanel;
    // The main window's property inspector takes over a list of entries over Owner / is
    // emptied / is emptied when it shows Owner's entries (Owner goes).
    std::function<void(TElemProperties &&Props, const void *Owner)> FillProperties;
    std::function<void()> ClearProperties;
    std::function<void(const void *Owner)> ForgetProperties;
    // The editor ribbon and panels follow the editor state; the rotation panel follows the
    // current element.
    std::function<void(bool Reset)> UpdateEditorStatus;
    std::function<void()> UpdateRotatePanel;
    // A group edit waits to be saved or cancelled.
    std::function<bool()> GroupEditPending;
    // Clicks pick piezometer route points ("Отметить" checked, picking by points not in use).
    std::function<bool()> PezoWayPicking;
    // The window's draw-order menu for an object (its type code in the items), at a window point.
    std::function<void(TSchemFormBase *Sender, TSchemObject *Obj, int TypeInd, TPoint At)> PopupZBufMenu;
    // Flashes a screen rectangle in a window for a moment.
    std::function<void(TSchemFormBase *Sender, const TRect &R)> FlashRect;
    // Blinks the corners of a world box in a window (an element brought into view).
    std::function<void(TSchemFormBase *Sender, const TRealRect &World)> BlinkRect;
    // The captions manager frees an element's caption.
    std::function<void(TSchemObject *Parent)> DeleteCaption;
    // The managers the objects manager paints after the elements (captions, data labels,
    // thematic maps, piezometer markers), each with its view; the operation-set forms.
    std::function<void(const TSchemViewParams &ViewParams)> PaintCaptions;
    std::function<void(const TSchemViewParams &ViewParams)> PaintCaptionsOpers;
    std::function<void(const TSchemViewParams &ViewParams)> PaintLabels;
    std::function<void(const TSchemViewParams &ViewParams)> PrintLabels;
    std::function<void(const TSchemViewParams &ViewParams)> PaintThemeMaps;
    std::function<void(const TSchemViewParams &ViewParams)> PaintPezoMarkers;
    // The schematic is cleared: captions, data labels and piezometer markers are dropped, the
    // extent of the schematic becomes empty.
    std::function<void()> ClearCaptions;
    std::function<void()> ClearLabels;
    std::function<void()> ClearPezoMarkers;
    std::function<void()> ClearSchemBounds;
    // After a load: every caption is placed, every data label rebuilt.
    std::function<void()> UpdateCaptions;
    std::function<void()> UpdateLabels;
    // Background vector objects: a mouse message offered to their lists (true when one consumed
    // it); their lists emptied.
    std::function<bool(TSchemFormBase *Sender, TMessage &Message)> BgndMessage;
    std::function<void()> ClearBgndObjects;
    // Empties the own background's operation lists (with the operation sets).
    std::function<void()> ClearBgndOperObjects;
    // A supply-radius view mode (sources, chambers) is on.
    std::function<bool(TRadiusMode Mode)> RadiusViewModeOn;
    // The editor's ribbon styles given to a new element.
    std::function<void(TSchemObject *Obj)> SetNewElement;
    // The data labels of an element: refreshed after a save, removed with the element.
    std::function<void(int Id, int TypeInd)> UpdateElemLabel;
    std::function<void(int Id, int TypeInd)> DeleteElemLabel;
    // The edit frame around the element being edited exists / draws itself on a view.
    std::function<bool()> EditFrameExists;
    std::function<void(const TSchemViewParams &ViewParams)> DrawEditFrame;
    // The schematic window's XOR division line between two of its points (drawing it twice
    // removes it).
    std::function<void(TSchemFormBase *Sender, const TPoint &P1, const TPoint &P2)> DrawDevideLine;
    // The piezometer route markers: a marker for an object, every marker of an id removed.
    std::function<void(TSchemObject *Obj)> AddPezoMarker;
    std::function<void(int Id)> DeletePezoMarker;
};
extern TSchemObjectLinks SchemObjectLinks;

// The objects picked as piezometer route points, in picking order (not owned); the
// piezometric graphs read, fill and clear it.
extern QVector<TSchemObject *> PezoRoutePoints;
