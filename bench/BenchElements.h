/*
 * Gives schematic element classes a body with just enough geometry to be placed and framed:
 * SetRect stores the rectangle, from which both the frame and the screen rectangle are then
 * answered.
 */
#pragma once
// The stand-in element class of the benchmarks: a schematic object over a rectangle that the
// benchmark sets, everything else a class must give answered with nothing.
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"

template <class Base = TSchemObject>
class TBenchElem : public Base
{
public:
    // Owner is dereferenced here, so it must not be null. Inherited fields need this->, as Base
    // depends on the template parameter.
    explicit TBenchElem(TSchemObjectsArr *Owner) : Base(Owner) { this->fObjType = Owner->ObjType; }
    void SetRect(const TRealRect &R)
    {
        this->fXYPoint = R.Center();
        this->fRect = R;
    }
    TRealRect GetScreenRect(int DeltaX, int DeltaY, double Sc) const override
    {
        const TRealRect &r = this->fRect;
        // The order is left, right, top, bottom. With Sc 2 and DeltaX 50, a Left of 100 becomes
        // 100 * 2 - 50 = 150.
        return {r.Left * Sc - DeltaX, r.Right * Sc - DeltaX, r.Top * Sc - DeltaY, r.Bottom * Sc - DeltaY};
    }
    TRealRect CalcFrameRect() const override { return this->fRect; }
    TVLShapeObject *GraphToShape() const override { return nullptr; }
    void GraphFromShape(const TVLShapeObject &, bool, int) override {}
    void GraphFromMapInfo(const TMI_Object &, bool, int) override {}
    void Reproject(const TSystemCoord &, const TSystemCoord &) override {}
    void LoadGraphicFromBase(TClientDataSet &) override {}
    void LoadXY(TClientDataSet &) override {}
    void ExportDXF(TsgDXFExport &, const TDXFExportParams &, int, bool) override {}
    TMI_Object *ExportMapInfo(TMapInfoFile &) override { return nullptr; }
    int MidleX() const override { return 0; }
    int MidleY() const override { return 0; }
    QRegion GetRegion(double, double, double) const override { return QRegion(); }
};
