#pragma once
// Open polylines whose width is in world units, kept in their row ("Angle") and scaled with the
// view: the cable duct of the electric network and the terrain's contour line (its colour and
// elevation too; the elevation is read, never written).
#include "model/PolyPixObject.h"
#include "model/elements/ElemSupport.h"

class TWidthLine : public TPolyPixObject
{
public:
    TWidthLine(TSchemObjectsArr *Owner, TObjType Type, ColorGroups Group);

    // Width from "Angle".
    void LoadParamsFromBase(TClientDataSet &cdsGraph) override;
    // The polyline's entries and "Ширина, пикс".
    TElemProperties GetProperties() override;
    bool GetIsPolygon() const override { return false; }
    int GetDefTol() const override { return 2; }
    // The width in pixels at the view's scale, at least 1.
    int PenWidth(const TSchemViewParams &ViewParams) const;
    // The pen colour by state.
    virtual TColor LineColor(TObjPaintMode PaintMode) const = 0;

protected:
    // The figures in the pen colour (a dot below 4 pixels); XOR yellow while dragged.
    void PaintLine(const TSchemViewParams &ViewParams);
    // The row with its width and the class's own columns; CoordError for a failed vertex write.
    bool SaveWidthRow(bool DoVertex, const QString &CoordError, const std::function<void(TClientDataSet &)> &Own);
    // One open polyline of that width.
    void ExportLine(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, double Width);
};

class TEL_Truba : public TWidthLine
{
public:
    explicit TEL_Truba(TSchemObjectsArr *Owner);
    bool SaveToBase(bool DoVertex) override;
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    void Paint(const TSchemViewParams &_ViewParams) override;
    void ResetView() override;
    TColor LineColor(TObjPaintMode PaintMode) const override;
};

class TIsoline : public TWidthLine
{
public:
    explicit TIsoline(TSchemObjectsArr *Owner);
    // Width, "Color" and "Geo"; no network.
    void LoadParamsFromBase(TClientDataSet &cdsGraph) override;
    // ... and "Цвет".
    TElemProperties GetProperties() override;
    bool SaveToBase(bool DoVertex) override;
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    void Paint(const TSchemViewParams &_ViewParams) override;
    void ResetView() override;
    TColor LineColor(TObjPaintMode PaintMode) const override;
    double Geo() const { return fGeo; }
    void SetGeo(double Value) { fGeo = Value; }

private:
    double fGeo = 0;
};

void InstallIsolineClasses();
