#pragma once
// Map objects of no network: the geographic point (a small circle with an elevation; its
// longitude and latitude are written to its data after a save in a projected system) and the
// cadastral plot (an outline of a width in world units, captioned "Не задан" without a
// designation, selected by its caption as well as by its outline).
#include "model/PolyPixObject.h"
#include "model/elements/ElemSupport.h"
#include <QSize>
#include <memory>
#include <vector>

class TPreparedOutline;

class TGeoLabel : public TPointElem
{
public:
    explicit TGeoLabel(TSchemObjectsArr *Owner);

    // "Geo".
    void LoadParamsFromBase(TClientDataSet &DataSet) override;
    // "Lon" and "Lat" of its data row, in a projected view system only.
    void AfterSaveToBase() override;
    // A round sign, then the caption.
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    TMI_Object *ExportMapInfo(TMapInfoFile &_miFile) override;
    // A circle; its own colours outside the period too.
    void PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect) override;

    double Geo() const { return fGeo; }
    // The height shown (drawn at the next repaint).
    void SetGeo(double Value) { fGeo = Value; }

private:
    double fGeo = 0;
};

class TKadastrObj : public TPolyPixObject
{
public:
    explicit TKadastrObj(TSchemObjectsArr *Owner);
    ~TKadastrObj() override;

    // Entering edit opens the vertex mode.
    void SetInEdit(bool Value) override;
    // "Angle" is the line width, "Color" the colour.
    void LoadParamsFromBase(TClientDataSet &DataSet) override;
    // A blank caption reads "Не задан".
    void SetCaption(const QString &Value) override;
    // The polygon entries, then "Толщина, пикс" and "Цвет".
    TElemProperties GetProperties() override;
    bool SaveToBase(bool DoVertex) override;
    // The outline only.
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    // A MapInfo region of the active figure without fill.
    TMI_Object *ExportMapInfo(TMapInfoFile &_miFile) override;
    void Paint(const TSchemViewParams &_ViewParams) override;
    void ResetView() override;
    // The outline, or the caption's box.
    bool HitTest(double X, double Y, double _Sc) const override;
    bool HitsWithinFrame() const override { return false; }
    int GetDefTol() const override { return 4; }
    // The caption is normalised after the row is read.
    void LoadFromBase(TClientDataSet &cdsGraph) override;

    // The caption's size in pixels in the type's caption font, measured again only when the
    // caption or the font changed.
    QSize CaptionSize() const;
    // The outlines of the array (consumers) with a vertex of their active figure inside the
    // plot's outline in world coordinates, by id; whatever the windows show, also with none
    // open. Only the index's candidates in the plot's box are tested.
    std::vector<TPolyPixObject *> HeldOutlines(const TSchemObjectsArr &Outlines) const;
    // The same into Held (emptied first).
    void HeldOutlines(const TSchemObjectsArr &Outlines, std::vector<TPolyPixObject *> &Held) const;

private:
    mutable QSize fCapSize;
    mutable QString fCapMeasured;
    // The outline with its cells as last prepared, prepared anew when the outline differs.
    mutable std::unique_ptr<TPreparedOutline> fPrepared;
};
