// Polygon and polyline objects in exchange files: shapefile records both ways, MapInfo objects
// both ways and DXF entities. Shapefiles hold Y north (negated both ways) unless geographic;
// MapInfo objects hold schematic coordinates; geographic files hold longitude and latitude.
#include "model/PolyPixObject.h"
#include "model/ElemExchange.h"
#include "model/SchemObjectLinks.h"
#include "exchange/ExportAutoCad.h"
#include "exchange/VLMapInfo.h"
#include "exchange/VLShape.h"
#include "geo/SystemCoordinates.h"
#include "styles/SchemObjectsStyle.h"
#include <algorithm>

namespace {

// Shapefile type codes come in threes: the plain code, plus 10 with Z, plus 20 with M. The tests
// here treat the three alike, as GraphFromShape reads just X and Y.
bool IsPointKind(int Tip)
{
    return Tip == 1 || Tip == 11 || Tip == 21;
}

bool IsPolylineKind(int Tip)
{
    return Tip == 3 || Tip == 13 || Tip == 23;
}

bool IsPolygonKind(int Tip)
{
    return Tip == 5 || Tip == 15 || Tip == 25;
}

} // namespace

// The record stays in a unique_ptr until release(), so an exception while parts are added frees it
// and the caller gets nullptr; otherwise the caller takes ownership. An obLine is written as type
// 3 even when it is a polygon, its line closed by the step below.
TVLShapeObject *TPolyPixObject::GraphToShape() const
{
    try {
        const bool poly = GetIsPolygon();
        auto rec = std::make_unique<TVLShapePartsObject>(nullptr, poly && fObjType != obLine ? 5 : 3);
        for (const TVertexArr &f : fFigures) {
            TVLShapeCoordPointsArr part;
            part.reserve(size_t(f.Count()) + 1);
            // Origin plus vertex, then Y negated: origin (100, 50) and vertex (10, 5) give (110,
            // -55).
            for (const TRealPoint &v : f.vertexes)
                part.push_back({fXYPoint.X + v.X, -(fXYPoint.Y + v.Y), 0, 0});
            // The figure is held open, so a triangle of 3 vertices leaves here with 4 points. A
            // ring that already ends on its first point gets no second copy.
            if (poly && !part.empty() && (part.back().X != part.front().X || part.back().Y != part.front().Y))
                part.push_back(part.front());
            rec->AddPart(part);
        }
        return rec.release();
    } catch (...) {
        return nullptr;
    }
}

void TPolyPixObject::GraphFromShape(const TVLShapeObject &_Shape, bool _IsGeo, int _pInd)
{
    const int tip = _Shape.ShapeType();
    const bool polygon = IsPolygonKind(tip);
    if (!IsPointKind(tip) && !IsPolylineKind(tip) && !polygon)
        return;
    try {
        auto convert = [_IsGeo](const TVLShapeCoordPoint &p) {
            return FromShapePoint(p.X, p.Y, _IsGeo);
        };
        auto figureOf = [&](int Part) {
            TVertexArr f;
            for (const TVLShapeCoordPoint &p : _Shape.GetPart(Part))
                f.vertexes.push_back(convert(p));
            return f;
        };
        // Gathered in a local list, so a record that throws while it is read has not touched the
        // members yet.
        std::vector<TVertexArr> figures;
        if (IsPointKind(tip)) {
            const TVLShapeCoordPointsArr part = _Shape.GetPart(0);
            if (!part.empty()) {
                const TRealPoint c = convert(part.front());
                // A point has no outline, so a square of 6 by 6 units stands for it: (10, 20)
                // gives corners from (7, 17) to (13, 23).
                figures.emplace_back().vertexes = {{c.X - 3, c.Y - 3}, {c.X + 3, c.Y - 3}, {c.X + 3, c.Y + 3}, {c.X - 3, c.Y + 3}};
            }
        } else if (_pInd < 0) {
            for (int i = 0; i < _Shape.GetPartsCount(); ++i)
                figures.push_back(figureOf(i));
        } else {
            figures.push_back(figureOf(_pInd));
        }
        // The vertices are absolute up to MakeRelativePix, so the old origin must not be added to
        // them. One empty figure replaces an empty list because MakeRelativePix reads the first
        // figure.
        fXYPoint = {};
        fFigures = figures.empty() ? std::vector<TVertexArr>(1) : std::move(figures);
        ClampActiveFigure();
        if (polygon)
            RemoveClosingVertex();
        // An obLine takes its kind from the record; other types keep their own.
        if (fObjType == obLine)
            SetIsPolygon(polygon);
        MakeRelativePix();
    } catch (...) {
        // An unreadable record leaves the figures as they were.
    }
}

// Works as GraphFromShape does, but Y keeps its sign and non-geographic points are taken as they
// are.
void TPolyPixObject::GraphFromMapInfo(const TMI_Object &_Shape, bool _IsGeo, int _pInd)
{
    try {
        std::vector<TVertexArr> figures;
        for (const TRealPointsArr &list : _Shape.PointsToPolygon(_pInd)) {
            TVertexArr &f = figures.emplace_back();
            f.vertexes.reserve(list.size());
            for (const TRealPoint &p : list)
                f.vertexes.push_back(_IsGeo ? FromGeoPoint(p.X, p.Y) : p);
        }
        fXYPoint = {};
        fFigures = figures.empty() ? std::vector<TVertexArr>(1) : std::move(figures);
        ClampActiveFigure();
        RemoveClosingVertex();
        if (fObjType == obLine)
            SetIsPolygon(_Shape.tip == miPolygon || _Shape.tip == miRect || _Shape.tip == miEllipse);
        MakeRelativePix();
    } catch (...) {
        // An unreadable object leaves the figures as they were.
    }
}

TMI_Object *TPolyPixObject::ExportMapInfo(TMapInfoFile &_miFile)
{
    const bool poly = GetIsPolygon();
    TRealPointsArrArr rings;
    for (int i = 0; i < FiguresCount(); ++i) {
        TRealPointsArr pts = Figure(i).vertexes;
        // An empty figure has no place in the file.
        if (pts.empty())
            continue;
        for (TRealPoint &p : pts)
            p.Offset(fXYPoint);
        if (poly && (pts.back().X != pts.front().X || pts.back().Y != pts.front().Y))
            pts.push_back(pts.front());
        rings.push_back(std::move(pts));
    }
    // Clamped before the cast to a byte: a width of 300 becomes 255, where the cast alone would
    // give 44.
    const int width = std::clamp(RoundToInt(ViewTol()), 0, 255);
    const quint8 pen = quint8(width == 0 ? 1 : width);
    if (poly)
        return rings.empty() ? nullptr
                             : _miFile.AddPolygon(rings, pen, ColorToMIColor(ViewColBorder()), ColorToMIColor(ViewColBgnd()));
    // rings.front() is figure 0 just when that figure has vertices. This test also keeps front()
    // from being read on an empty list.
    if (Figure(0).Count() == 0)
        return nullptr;
    return _miFile.AddPolyline(rings.front(), pen, ColorToMIColor(ViewColBgnd()));
}

void TPolyPixObject::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill)
{
    const int outline = ExportParams.IsLayerColor ? Clr : ViewColBorder();
    const int fill = ExportParams.IsLayerColor ? Clr : ViewColBgnd();
    for (int f = 0; f < FiguresCount(); ++f) {
        TRealPointsArr points;
        for (int i = 0; i < FigurePixCount(f); ++i) {
            // GetVertex rounds the relative vertex while the origin stays exact: origin 0.25 and
            // vertex 10.4 give 10.25.
            const TPoint v = GetVertex(i, f);
            points.push_back({fXYPoint.X + v.X, fXYPoint.Y + v.Y});
        }
        AddDXFOutline(vDXF, ExportParams, points, outline, fill, isFill, true);
    }
    AddDXFCaption(vDXF, ExportParams, *this, fXYPoint.X, fXYPoint.Y);
}
