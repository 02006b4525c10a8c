#pragma once
// The solid-waste collection network: container sites and import points (points with default
// figures), the storage, neutralisation and disposal sites (polygons with the source menu and
// the display of their network) and the collection routes of a waste type (edges).
#include "model/elements/ElemSupport.h"
#include "model/elements/NetEdge.h"

// The colours of a waste point by state: edited (edit pair), black and white, selected, own
// contour or every contour (own colours in the period, else NoPeriod), other contours.
TColorPair WastePointColors(const TFixedObject &Obj, const TGroupKeys &Keys, TObjPaintMode PaintMode);

class TTKO_Konteiner : public TPointElem
{
public:
    explicit TTKO_Konteiner(TSchemObjectsArr *Owner);
    // A hatched (with isFill) and outlined rectangle of the symbol, then the caption.
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    // A rectangle filling the screen rectangle.
    void PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect) override;
};

class TTKO_Import : public TPointElem
{
public:
    explicit TTKO_Import(TSchemObjectsArr *Owner);
    // As the container site's.
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    int GetSubType() const override { return fSubType; }
    void SetSubType(int Value) override { fSubType = Value; }
    // An ellipse, and from 6 pixels of width outside edit an arrow pointing right.
    void PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect) override;
    // The arrow's colour: green for subtype 0, red for 1 in the own colours, else the pen's.
    TColor ArrowColor(TObjPaintMode PaintMode) const;

private:
    int fSubType = 0;
};

// The waste facilities' menu of the window and their network's display; unset does nothing.
struct TTKOLinks
{
    std::function<void(TSchemFormBase *Window, TSchemObject *Facility, const TIstokMenuSpec &Spec)> PopupIstokMenu;
};
extern TTKOLinks TKOLinks;

class TTKOFacility : public TPolyPixObject, public TIstokElem
{
public:
    TTKOFacility(TSchemObjectsArr *Owner, TObjType Type, const TGroupKeys &Keys, const QString &CoordError);

    // The source menu in the information mode with no element edited.
    void DoRButtonDown(TSchemFormBase *Sender, TMessage &Message) override;
    bool SaveToBase(bool DoVertex) override;
    void Paint(const TSchemViewParams &_ViewParams) override;
    // Border and fill the group's first two colours.
    void ResetView() override;
    TSchemObject *ThisObj() { return this; }

    // The colours by state; XOR yellow while dragged or edited (Xor set).
    TColorPair FacilityColors(TObjPaintMode PaintMode, bool &Xor) const;
    // The menu the right click opens.
    TIstokMenuSpec IstokMenu() const override;
    // Selects the elements of the facility's network (SchemViewMode 7).
    void ShowNet() override;

private:
    const TGroupKeys &fKeys;
    QString fCoordError;
};

class TTKO_Keeper : public TTKOFacility
{
public:
    explicit TTKO_Keeper(TSchemObjectsArr *Owner);
};

class TTKO_Neutralizer : public TTKOFacility
{
public:
    explicit TTKO_Neutralizer(TSchemObjectsArr *Owner);
};

class TTKO_Utiler : public TTKOFacility
{
public:
    explicit TTKO_Utiler(TSchemObjectsArr *Owner);
};

class TTKORoad : public TNetEdge
{
public:
    // With an active waste type: its colour and type.
    explicit TTKORoad(TSchemObjectsArr *Owner);

    // Shown only with an active waste type that is all types (0 or less) or the route's.
    bool IsVisible(const TSchemViewParams *_ViewParams) const override;
    // "Nusel", "Kusel", "UchType" and the border "NetColor".
    void LoadParamsFromBase(TClientDataSet &cdsGraph) override;
    // Border "TKORoadMain".
    void ResetView() override;
    int SubType() const { return fType; }

protected:
    // "UchType" with the nodes on every save.
    void WriteCard(TClientDataSet &Card) override;

private:
    int fType = 0;
};

void InstallTKOClasses();
