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

namespace {

// A point of the file in the view's system.
TRealPoint FromFile(double X, double Y, bool IsGeo)
{
    return IsGeo ? FromGeoPoint(X, Y) : TRealPoint{X, -Y};
}

} // namespace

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
        switch (_Shape.ShapeType()) {
        case 1:
        case 11:
        case 21: {
            const TVLShapeCoordPointsArr part = _Shape.GetPart(_pInd);
            if (part.empty())
                return;
            fXYPoint = FromFile(part.front().X, part.front().Y, _IsGeo);
            break;
        }
        case 3:
        case 5:
        case 13:
        case 15:
        case 23:
        case 25: {
            // The length-weighted centre of the outline, closed when its ends differ.
            TVertexArr outline;
            for (const TVLShapeCoordPoint &p : _Shape.GetPart(_pInd))
                outline.vertexes.push_back(FromFile(p.X, p.Y, _IsGeo));
            fXYPoint = outline.Center();
            break;
        }
        default:
            return;
        }
        UpdateRect();
    } catch (...) {
        // An unreadable record leaves the element where it was.
    }
}

void TFixedObject::GraphFromMapInfo(const TMI_Object &_Shape, bool _IsGeo, int _pInd)
{
    try {
        const TRealPoint c = _Shape.Center(_pInd);
        fXYPoint = _IsGeo ? FromFile(c.X, c.Y, true) : c;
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
