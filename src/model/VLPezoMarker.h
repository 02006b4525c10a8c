#pragma once
// The markers of piezometer route points: a pin drawn above every schematic object marked as a
// point of the route, on every schematic window. The objects manager owns the one manager; the
// objects reach it through SchemObjectLinks (marking and unmarking, painting, clearing).
#include "geo/VLGeometry.h"
#include <QImage>
#include <memory>
#include <vector>

class QPainter;
class TSchemObject;
struct TSchemViewParams;

class TVLPezoMarker
{
public:
    TVLPezoMarker(int _Id, TSchemObject *_Elem) : fId(_Id), fElem(_Elem) {}

    int Id() const { return fId; }
    TSchemObject *Elem() const { return fElem; }
    // The marked object's centre on the screen of a view.
    TPoint Point(const TSchemViewParams &ViewParams) const;
    // The marker's screen rectangle in a view (right and bottom exclusive).
    TRect ScreenRect(const TSchemViewParams &ViewParams) const;
    // Nothing when the object is hidden or its centre is outside the view's clip rectangle.
    void Paint(const TSchemViewParams &ViewParams) const;

private:
    int fId;
    TSchemObject *fElem; // not owned
};

class TPezoMarkerManadger
{
public:
    TPezoMarkerManadger() = default;
    ~TPezoMarkerManadger() { Clear(); }

    void Add(TSchemObject *_Elem);
    // Removes every marker of the id; each one's area is repainted in every open schematic window.
    void Delete(int _Id);
    // Frees every marker without repainting.
    void Clear() { markers.clear(); }
    void PaintAll(const TSchemViewParams &_ViewParams) const;
    int Count() const { return int(markers.size()); }
    const TVLPezoMarker &Marker(int i) const { return *markers[size_t(i)]; }

    // The marker picture ("Marker_png"); empty when the resource is missing, and then the
    // built-in pin is drawn.
    static QImage &Picture();

private:
    std::vector<std::unique_ptr<TVLPezoMarker>> markers;
};

// Fills the piezometer marker hooks of the schematic objects with this manager; none empties them.
void InstallPezoMarkers(TPezoMarkerManadger *Manager);
