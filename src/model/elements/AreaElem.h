#pragma once
// The area elements drawn as filled outlines in the colours of their group: the frame of their
// painting (the colours by state, a dot when the element is too small where the class wants
// one), their save, their default colours and their right-click menu.
#include "model/PolyPixObject.h"
#include "model/elements/ElemSupport.h"

// The menus an area element's right click opens.
enum class TAreaMenu { None, Istok, PNS, TP };

// The colours of an area by state, black and white first: edited (edit pair), selected, own
// contour or every contour (own colours in the period, else NoPeriod), other contours.
TColorPair AreaStateColors(const TSchemObject &Obj, const TGroupKeys &Keys, TObjPaintMode PaintMode);
// The selection, contour and period rules alone (no edit pair).
TColorPair SelectionKonturColors(const TSchemObject &Obj, const TGroupKeys &Keys, TObjPaintMode PaintMode);
// A colour of the common group by its key.
TColor EveryColor(const char *Key);
// The element's contour is the active one, or every contour is shown.
bool InVisibleKontur(const TSchemObject &Obj);
bool InActiveKontur(const TSchemObject &Obj);

class TAreaElem : public TPolyPixObject
{
public:
    // Style of the group with width 1, the type, the caption object of the type; CoordError the
    // text of a failed vertex write.
    TAreaElem(TSchemObjectsArr *Owner, TObjType Type, const TGroupKeys &Keys, const QString &CoordError);

    // The class's colours by state; Xor set while drawn in XOR yellow.
    virtual TColorPair AreaColors(TObjPaintMode PaintMode, bool &Xor) const = 0;
    // The menu a right click in the information mode opens now; None opens nothing.
    virtual TAreaMenu OwnMenu() const { return TAreaMenu::None; }
    // The class has a menu of its own (its right click in the information mode never falls back).
    virtual bool HasOwnMenu() const { return false; }
    // Drawn as one dot while its screen rectangle is at most 3 x 3 pixels.
    virtual bool SmallAsPoint() const { return false; }

    void DoRButtonDown(TSchemFormBase *Sender, TMessage &Message) override;
    // The outline and "LineStyle", "FillStyle"; the common columns and the id the server gave.
    bool SaveToBase(bool DoVertex) override;
    // Nothing unless paintable and visible; the outline with at least 2 vertices; the icons,
    // grips and edit frame of the base last.
    void Paint(const TSchemViewParams &_ViewParams) override;
    // Border and fill the group's first two colours.
    void ResetView() override;
    const TGroupKeys &Keys() const { return fKeys; }

protected:
    // The outline (a failed write aborts with the class's text), "LineStyle" and "FillStyle".
    void WriteAreaRow(TClientDataSet &ds);
    // The pen and brush chosen, the figures drawn (the pen's width the view width).
    virtual void PaintOutline(const TSchemViewParams &ViewParams);
    // The screen rectangle of the world rectangle (left and top down, right and bottom up).
    TRect PixelRect(const TSchemViewParams &ViewParams) const;
    // The active network's id, 0 without a manager.
    static int ActiveNetworkId();

    const TGroupKeys &fKeys;
    QString fCoordError;
};
