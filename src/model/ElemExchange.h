#pragma once
// What the element classes share in exchange files: the points of geographic files in the view's
// system, and an element's outline and caption in drawings.
#include "model/SchemObjects.h"

// A point of a geographic file (longitude, latitude) in the view's system; unchanged without one.
TRealPoint FromGeoPoint(double Lon, double Lat);
// A shapefile point in the view's system: shapefiles hold Y north unless geographic, geographic
// ones longitude and latitude.
TRealPoint FromShapePoint(double X, double Y, bool IsGeo);
// The point a shapefile record gives an element of one point: its first point, or the
// length-weighted centre of its outline (closed when its ends differ). False for other kinds of
// record and an empty part; a record that cannot be read raises.
bool ShapeRecordPoint(const TVLShapeObject &Shape, bool IsGeo, int PartIndex, TRealPoint &P);
// A drawing colour: black is written as a near-black.
int DXFElemColor(int Color);
// An outline through schematic points: with isFill first a hatch in Fill (the points as given),
// then a closed polyline of that width in Border (its first point repeated when RepeatFirst).
void AddDXFOutline(TsgDXFExport &DXF, const TDXFExportParams &Params, const TRealPointsArr &Points, int Border,
                   int Fill, bool isFill, bool RepeatFirst, double Width = 0.1);
// A polyline through schematic points in Color (black as near-black) of that width; Closed
// repeats the first point at the end and marks it closed.
void AddDXFPolyline(TsgDXFExport &DXF, const TDXFExportParams &Params, const TRealPointsArr &Points, int Color, double Width,
                    bool Closed);
// The element's caption, when it has a visible one, as a text at (X, Y) plus the caption's offset
// and angle, in the caption font of the element's type.
void AddDXFCaption(TsgDXFExport &DXF, const TDXFExportParams &Params, const TSchemObject &Obj, double X, double Y);
