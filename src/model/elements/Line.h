#pragma once
// The free line and polygon of the schematic (no network): its own colours, width, dash type
// and joins kept in its row, stored through the server's EditLinePolygon.
#include "model/PolyPixObject.h"
#include "model/elements/ElemSupport.h"

class TLine : public TPolyPixObject
{
public:
    explicit TLine(TSchemObjectsArr *Owner);

    // "Color" (fill), "ColorBorder", "Tol", "ScaleBorder", "IsPolygon", "IsRound", "LineType"
    // (outside 0..4: solid).
    void LoadParamsFromBase(TClientDataSet &cdsGraph) override;
    // The polygon's entries, then "Масштабировать обводку" and "Ширина, пикс".
    TElemProperties GetProperties() override;
    bool SaveToBase(bool DoVertex) override;
    // A line never stored is left alone; else its row read again.
    void Cancel() override;
    // Polygon: hatch (isFill) in the fill colour and a closed border of width 0.2; open line:
    // its fill colour and drawn width.
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    void Paint(const TSchemViewParams &_ViewParams) override;
    // "Удаление "<type>"! Продолжить?" when asked; a deleted line is not deleted again.
    bool DeleteObj(bool NeedConfirm) override;
    void SetIsRounded(bool Value) override;
    bool GetIsRounded() const override { return fIsRounded; }
    // A polygon needs more than 2 vertices in the active figure.
    void SetIsPolygon(bool Value) override;
    bool GetIsPolygon() const override { return fIsPolygon; }

    // The pen's width in pixels at the view's scale (at least 1).
    int PenWidth(const TSchemViewParams &ViewParams) const;
    // The drawn colours by state (pen, brush).
    TColorPair LineColors(TObjPaintMode PaintMode) const;

protected:
    int PositionSaveRow() override;

private:
    // Positions cdsSchema on the line's row (EditLinePolygon 1); the id.
    int PositionRow();

    bool fIsRounded = true;
    bool fIsPolygon = true;
};

void InstallLineClass();
