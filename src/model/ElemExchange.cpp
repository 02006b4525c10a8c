/*
 * Turns points and records of geographic files into schematic points, and writes an element's
 * geometry and caption to a DXF drawing. Import goes from ShapeRecordPoint through FromShapePoint
 * to FromGeoPoint, which reads the shared ViewSystemCoord. Export gathers points in a
 * TdxfExportData, hands it to the exporter and then frees those points, with colours passing
 * through DXFElemColor.
 */
#include "model/ElemExchange.h"
#include "model/SchemObjectLinks.h"
#include "exchange/DXFExport.h"
#include "exchange/ExportAutoCad.h"
#include "exchange/VLShape.h"
#include "geo/SystemCoordinates.h"
#include "styles/SchemObjectsStyle.h"

TRealPoint FromGeoPoint(double Lon, double Lat)
{
    return ViewSystemCoord ? ViewSystemCoord->ToXY(Lon, Lat) : TRealPoint{Lon, Lat};
}

TRealPoint FromShapePoint(double X, double Y, bool IsGeo)
{
    // A plain point has its Y negated, since schematic Y grows downward: (10, 25) becomes (10,
    // -25). Geographic points leave the axes to FromGeoPoint.
    return IsGeo ? FromGeoPoint(X, Y) : TRealPoint{X, -Y};
}

bool ShapeRecordPoint(const TVLShapeObject &Shape, bool IsGeo, int PartIndex, TRealPoint &P)
{
    switch (Shape.ShapeType()) {
    case 1:
    case 11:
    case 21: {
        const TVLShapeCoordPointsArr part = Shape.GetPart(PartIndex);
        if (part.empty())
            return false;
        P = FromShapePoint(part.front().X, part.front().Y, IsGeo);
        return true;
    }
    case 3:
    case 5:
    case 13:
    case 15:
    case 23:
    case 25: {
        // Points are converted before the centre is taken, because a projection need not map the
        // centre of an outline to the new centre.
        TVertexArr outline;
        for (const TVLShapeCoordPoint &p : Shape.GetPart(PartIndex))
            outline.vertexes.push_back(FromShapePoint(p.X, p.Y, IsGeo));
        P = outline.Center();
        return true;
    }
    default:
        return false;
    }
}

int DXFElemColor(int Color)
{
    return Color == 0 ? 0x1E1E1E : Color;
}

void AddDXFOutline(TsgDXFExport &DXF, const TDXFExportParams &Params, const TRealPointsArr &Points, int Border,
                   int Fill, bool isFill, bool RepeatFirst, double Width)
{
    auto addPoints = [&](TdxfExportData &d, bool Repeat) {
        for (const TRealPoint &p : Points)
            AddDXFPoint(d, Params, p.X, p.Y);
        if (Repeat && !Points.empty())
            AddDXFPoint(d, Params, Points.front().X, Points.front().Y);
    };
    if (isFill) {
        TdxfExportData hatch;
        hatch.Color = DXFElemColor(Fill);
        // The hatch gets the points without a repeat; RepeatFirst concerns the polyline alone.
        addPoints(hatch, false);
        DXF.AddHatch(hatch);
        FreeDXFPoints(hatch);
    }
    TdxfExportData line;
    line.Color = DXFElemColor(Border);
    line.GlobalWidth = Width;
    line.Flags = 1;
    addPoints(line, RepeatFirst);
    DXF.AddPolyLine(line);
    FreeDXFPoints(line);
}

void AddDXFPolyline(TsgDXFExport &DXF, const TDXFExportParams &Params, const TRealPointsArr &Points, int Color, double Width,
                    bool Closed)
{
    TdxfExportData line;
    line.Color = DXFElemColor(Color);
    line.GlobalWidth = Width;
    line.Flags = Closed ? 1 : 0;
    for (const TRealPoint &p : Points)
        AddDXFPoint(line, Params, p.X, p.Y);
    // With Closed, points A, B, C are written as A, B, C, A; an empty array adds nothing.
    if (Closed && !Points.empty())
        AddDXFPoint(line, Params, Points.front().X, Points.front().Y);
    DXF.AddPolyLine(line);
    FreeDXFPoints(line);
}

void AddDXFCaption(TsgDXFExport &DXF, const TDXFExportParams &Params, const TSchemObject &Obj, double X, double Y)
{
    const TCaptionObject *cap = Obj.CapObj;
    if (!cap || !cap->Visible())
        return;
    // A type without a font style falls back to Arial, height 10 and colour 0, which DXFElemColor
    // turns into 0x1E1E1E.
    const TSOTextStyle *font = ObjTypes()[Obj.ObjType()].fontStyle.get();
    AddDXFText(DXF, Params, cap->GetCaption(), 0, float(X), float(Y), float(cap->xCap()), float(cap->yCap()),
               RoundToInt(cap->Angle()), font ? font->Name : QStringLiteral("Arial"), font ? font->Height : 10,
               DXFElemColor(font ? font->Color : 0));
}
