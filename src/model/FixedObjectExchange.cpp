// Point elements in exchange files: shapefile point records both ways (a line or ring imported as
// its length-weighted centre), MapInfo points and object centres, and the default-size square of
// the element in drawings. Shapefiles hold Y north unless geographic; geographic files hold
// longitude and latitude.
#include "model/FixedObject.h"
#include "model/ElemExchange.h"
#include "exchange/ExportAutoCad.h"
#include "exchange/VLMapInfo.h"
#include "exchange/VLShape.h"
#include <memory>

TVLShapeObject *TFixedObject::GraphToShape() const
{
    try {
        auto rec = std::make_unique<TVLShapePoint>(nullptr, 1);
        rec->SetPoint(fXYPoint.X, -fXYPoint.Y, 0, 0);
        return rec.release();
    } catch (...) {
        return nullptr;
    }
}

void TFixedObject::GraphFromShape(const TVLShapeObject &_Shape, bool _IsGeo, int _pInd)
{
    try {
        if (!ShapeRecordPoint(_Shape, _IsGeo, _pInd, fXYPoint))
            return;
        UpdateRect();
    } catch (...) {
        // An unreadable record leaves the element where it was.
    }
}

void TFixedObject::GraphFromMapInfo(const TMI_Object &_Shape, bool _IsGeo, int _pInd)
{
    try {
        const TRealPoint c = _Shape.Center(_pInd);
        fXYPoint = _IsGeo ? FromGeoPoint(c.X, c.Y) : c;
        UpdateRect();
    } catch (...) {
        // An unreadable object leaves the element where it was.
    }
}

TMI_Object *TFixedObject::ExportMapInfo(TMapInfoFile &_miFile)
{
    return _miFile.AddPoint(fXYPoint, 34, ColorToMIColor(ViewColBgnd()), Width());
}

void TFixedObject::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill)
{
    const int border = ExportParams.IsLayerColor ? Clr : ViewColBorder();
    const int fill = ExportParams.IsLayerColor ? Clr : ViewColBgnd();
    AddDXFOutline(vDXF, ExportParams, {{LX(), TY()}, {RX(), TY()}, {RX(), BY()}, {LX(), BY()}}, border, fill, isFill, false);
    AddDXFCaption(vDXF, ExportParams, *this, LX(), TY());
}
