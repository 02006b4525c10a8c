#pragma once
// The tools of the schematic window that other units build: each fills its entries at start-up
// and the window calls them at their places in its input handling and drawing. An empty entry
// does nothing; a question left empty answers no.
#include "geo/VLGeometry.h"
#include <QPoint>
#include <functional>

class QPainter;
class TSchemForm;
class TSchemObject;
struct TMessage;
struct TSchemViewParams;

struct TSchemHooks
{
    // Navigation panel: refreshed after the view moved (its overview is not redrawn).
    std::function<void()> RefreshNavigation;
    // The on-canvas informer, drawn on the shown picture after every paint of a window.
    std::function<void(TSchemForm *Form, QPainter &Screen)> PaintInformer;

    // Rubber-band selection: begun at a left press, drawn while the left button alone is held,
    // ended at the release; EndFunc takes the band's two corners in window pixels.
    std::function<void(TSchemForm *Form, int W, int H, int X, int Y)> SelectionBegin;
    std::function<void(TSchemForm *Form, int X, int Y)> SelectionDraw;
    std::function<void(TSchemForm *Form, int X, int Y, const std::function<void(TPoint P1, TPoint P2)> &EndFunc)>
        SelectionEnd;

    // Measuring ruler: the window's mouse messages while it is on, and its drawing.
    std::function<void(TSchemForm *Form, TMessage &Message)> MeasureLineMessage;
    std::function<void(const TSchemViewParams &ViewParams)> PaintMeasureLine;

    // Cursor snapping: the snap point recomputed for a window point before every move in edit
    // and ruler modes (with the message's button and key flags), and the snap marker.
    std::function<void(TSchemForm *Form, int X, int Y, unsigned Keys)> SetByPrivyazka;
    std::function<void(const TSchemViewParams &ViewParams)> PaintPrivyazka;

    // Raster geo-referencing: whether a raster editing object exists; its reference points
    // drawn; the last picked point removed; a world point added to the picked raster (false when
    // none is picked); the raster menu shown at a screen point. The reference dialog waiting for
    // a point picked on the schematic, and the point it gets.
    std::function<bool()> RastrEditing;
    std::function<void(const TSchemViewParams &ViewParams)> PaintRastrPoints;
    std::function<void()> RastrDeleteLastPoint;
    std::function<bool(const TRealPoint &P)> RastrAddPoint;
    std::function<void(TSchemForm *Form, QPoint GlobalPos)> ShowRastrMenu;
    std::function<bool()> RastrPointWaited;
    std::function<void(const TRealPoint &P)> RastrPointPicked;

    // Element link tool: its rubber line erased (ending at a window point) and drawn again, and
    // the element at a rounded world point taken as the source (press) or the target (release).
    std::function<void(TSchemForm *Form, TPoint P)> LinkEraseLine;
    std::function<void(TSchemForm *Form, int X, int Y)> LinkDrawLine;
    std::function<void(TPoint P, bool IsBegin)> LinkSetObject;

    // Group operations window: its move page is shown and enabled; a Ctrl drag begins (fields
    // reset when marked) and ends (fields marked and read-only); the fields and the save panel
    // follow a move by (dX, dY) world units.
    std::function<bool()> GroupMoveActive;
    std::function<void()> GroupMoveBegin;
    std::function<void()> GroupMoveEnd;
    std::function<void(double dX, double dY)> GroupMoveBy;

    // A condition editor takes elements dragged from the schematic (Ctrl and the left button);
    // the drag of an element begins.
    std::function<bool()> ConditionDragActive;
    std::function<void(TSchemForm *Form, TSchemObject *Elem)> ConditionDragStart;

    // Property inspector: re-reads the values of the element shown.
    std::function<void()> UpdatePropValues;

    // Editor manager: save, cancel or delete the element being edited, refresh the editor ribbon.
    std::function<void()> EditorSave;
    std::function<void()> EditorCancel;
    // Delete: the element being edited is deleted when the user confirms.
    std::function<void()> EditorDelete;
    std::function<void(bool Reset)> EditorUpdateStatus;

    // Own background objects, drawn list by list while they are shown.
    std::function<void(const TSchemViewParams &ViewParams)> PaintBgndObjects;
};

extern TSchemHooks SchemHooks;
