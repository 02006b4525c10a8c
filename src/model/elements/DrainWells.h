#pragma once
// The wells of the drainage network: the drop well (a rectangle, with the pumping-station icon
// while it has a pump) and the inspection well (a circle with a diameter and a tick).
#include "model/elements/ElemSupport.h"

class TDrainKolodec : public TPointElem
{
public:
    explicit TDrainKolodec(TSchemObjectsArr *Owner);
    // The icon from "IsNas".
    void LoadParamsFromBase(TClientDataSet &DataSet) override;
    // With an active network only.
    void GetResult() override;
    void ResetView() override;
    void PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect) override;
    // The pumping-station icon alone while the well has a pump, else no icon.
    void SetPics(bool _HasPNS);
};

class TDrainSeeWell : public TPointElem
{
public:
    explicit TDrainSeeWell(TSchemObjectsArr *Owner);
    // With an active network and source only.
    void GetResult() override;
    // A round sign and its horizontal diameter.
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    TMI_Object *ExportMapInfo(TMapInfoFile &_miFile) override;
    // A circle; from a view scale of 0.8 and not dragged, a diameter and a downward tick.
    void PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect) override;
};
