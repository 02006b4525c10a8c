#pragma once
// Markers: a point symbol drawn over one element of the schematic at its centre of mass, to
// make it stand out; the manager holds every marker of the loaded schematic, at most one per
// (element id, symbol id), and writes and reads a set of them as a short JSON text.
#include "geo/VLGeometry.h"
#include <QString>
#include <memory>
#include <vector>

class TSchemObject;
class TSymbol;
struct TSchemViewParams;

class TVLMarker
{
public:
    // Both size factors 1.
    TVLMarker(TSchemObject *_Elem, TSymbol *_Symbol) : symbol(_Symbol), Elem(_Elem) {}

    // The size factor of the drawing: _Sc x scale, times koef when koef is above 0.
    double PaintScale(double _Sc) const { return _Sc * scale * (koef > 0 ? koef : 1); }
    // The marker's screen rectangle for pixels per metre _Sc and scroll offsets _HP, _VP.
    TRealRect GetRect(double _Sc, int _HP, int _VP) const;
    // Draws the symbol centred on the element; nothing for an element that is not painted now,
    // not visible in the view or being edited. _Sc is pixels per symbol unit.
    void Paint(const TSchemViewParams &_ViewParams, double _Sc) const;

    double scale = 1;
    TSymbol *symbol; // not owned
    double koef = 1;
    TSchemObject *Elem; // not owned
};
using TVLMarkers = std::vector<std::unique_ptr<TVLMarker>>;

struct TVLMarkersManadger
{
    TVLMarkers markers;
    TSymbol *ActiveSymbol = nullptr; // for new markers given no symbol; not owned

    // A new marker of the element with that symbol (the active one when none); none when there
    // is no symbol, no element, or the pair is already marked.
    TVLMarker *Add(TSchemObject *_Elem, TSymbol *_Symbol, double _Koef);
    // Removes the pair's marker when there is one (none returned), else as Add.
    TVLMarker *AddOrDel(TSchemObject *_Elem, TSymbol *_Symbol, double _Koef);
    void Clear() { markers.clear(); }
    // Frees the markers whose element is none.
    void ClearWithoutParents();
    // Frees every marker of the element with that id.
    void DelByElem(int _Id);
    // Frees every marker of that element (it is being freed).
    void DropElem(const TSchemObject *_Elem);
    // Frees every marker with that symbol; -1 frees all.
    void DelBySymbol(int _Id);
    // The first marker of the element with that id; none when none.
    TVLMarker *GetByElem(int _Id) const;
    // The library's symbol with that id becomes the active one (none when absent).
    void SetActive(int _Id);
    void PaintAll(const TSchemViewParams &_ViewParams, double _Sc) const;
    // Only the markers of elements in the current move or scale operation.
    void PaintAllOpers(const TSchemViewParams &_ViewParams, double _Sc) const;
    // {"Elems": [{"Id", "Tip", "Symb"}, ...]} in list order; {} when empty.
    QString ToJSON() const;
    // Adds the markers of a text to the present ones: entries whose type, element or symbol is
    // unknown are skipped; a text that is no JSON object changes nothing and says so on the
    // message line. Every schematic window is repainted.
    void FromJSON(const QString &_ElemsSet);

private:
    // Index of the pair's marker; -1 when none.
    int IndexOf(int ElemId, int SymbolId) const;
    // Frees the marker at I, the last one taking its place.
    void RemoveAt(size_t I);
};
