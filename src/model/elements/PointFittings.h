#pragma once
// Fittings of the heating and water networks drawn as point elements with figures of their own:
// the pressure regulator, the orifice plate, the jumper, the hydrant (or water well) and the
// metering node.
#include "model/elements/ElemSupport.h"

class TRegul : public TPointElem
{
public:
    explicit TRegul(TSchemObjectsArr *Owner);
    // Regulator cards by network kind.
    void GetInfo() override;
    // The square, then "РД".
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    void ResetView() override;
    // A rectangle with "РД" from 8 pixels of width.
    void PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect) override;
};

class TShaiba : public TPointElem
{
public:
    explicit TShaiba(TSchemObjectsArr *Owner);
    // The square, then the two open triangles.
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    // A rectangle with two filled triangles from a view scale of 0.6.
    void PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect) override;
};

class TPeremuchka : public TPointElem
{
public:
    explicit TPeremuchka(TSchemObjectsArr *Owner);
    // With an active network only.
    void GetResult() override;
    // The square, then its two lines.
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    // A rectangle with two lines and a dashed joint from a view scale of 0.6.
    void PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect) override;
};

class TPozhGidr : public TPointElem
{
public:
    explicit TPozhGidr(TSchemObjectsArr *Owner);
    // With an active network only.
    void GetResult() override;
    // A round sign.
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    int GetSubType() const override { return fSubType; }
    void SetSubType(int Value) override { fSubType = Value; }
    // A circle; subtype 2 adds a stem with a flag, subtype 3 a stem with a bar and a half bar.
    void PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect) override;

private:
    int fSubType = 3;
};

class TSchetchik : public TPointElem
{
public:
    explicit TSchetchik(TSchemObjectsArr *Owner);
    // A MapInfo ellipse over the default size.
    TMI_Object *ExportMapInfo(TMapInfoFile &_miFile) override;
    // A circle with a chevron above a view scale of 0.8.
    void PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect) override;
};
