#pragma once
// Point elements drawn, without a symbol, as a plain default figure: electric supports,
// couplings, input switchgear and switching devices, check valves, differential-pressure
// regulators ("РП") and free symbols (a five-pointed star).
#include "model/elements/ElemSupport.h"

// An ellipse or a rectangle filling the screen rectangle.
class TPlainFigureElem : public TPointElem
{
public:
    TPlainFigureElem(TSchemObjectsArr *Owner, TObjType Type, const TGroupKeys &Keys, bool Round);
    void PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect) override;

private:
    bool fRound;
};

class TEL_Opora : public TPlainFigureElem
{
public:
    explicit TEL_Opora(TSchemObjectsArr *Owner);
};

class TEL_Mufta : public TPlainFigureElem
{
public:
    explicit TEL_Mufta(TSchemObjectsArr *Owner);
};

class TEL_VRU : public TPlainFigureElem
{
public:
    explicit TEL_VRU(TSchemObjectsArr *Owner);
};

class TEL_ComApparat : public TPlainFigureElem
{
public:
    explicit TEL_ComApparat(TSchemObjectsArr *Owner);
};

class TBackKlapan : public TPlainFigureElem
{
public:
    explicit TBackKlapan(TSchemObjectsArr *Owner);
    // A MapInfo ellipse over the default size.
    TMI_Object *ExportMapInfo(TMapInfoFile &miFile) override;
};

class TRegulDH : public TPointElem
{
public:
    explicit TRegulDH(TSchemObjectsArr *Owner);
    // The square, then "РП", then the caption.
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    // A rectangle with "РП" from 8 pixels of width.
    void PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect) override;
};

class TSymbolObj : public TPointElem
{
public:
    explicit TSymbolObj(TSchemObjectsArr *Owner);
    // A round sign, then the caption.
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    // A MapInfo point (symbol 34) in the fill colour.
    TMI_Object *ExportMapInfo(TMapInfoFile &miFile) override;
    // A five-pointed star whose outer radius is the rectangle's width; no period colour.
    void PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect) override;
};
