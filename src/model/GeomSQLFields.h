#pragma once
// The geometry codec over the "Shape" field of a dataset row. Readers answer false for a field
// that is not a well-formed geometry of the expected form and report the row as a bad element;
// writers need the dataset in the edit or insert state and raise what the dataset raises.
#include "model/blob/GeomSQL.h"

class TClientDataSet;

bool ReadPointFromField(TRealPoint &P, TClientDataSet &DS);
bool SavePointToField(const TRealPoint &P, TClientDataSet &DS);

// The points of a line, in order, into one figure.
bool ReadPolylineFromField(TVertexArr &Figure, TClientDataSet &DS);
bool SavePolylineToField(const TRealPointsArr &Pts, TClientDataSet &DS, double dX = 0, double dY = 0);

bool ReadFromField(TGeometryPolygon &Polygon, TClientDataSet &DS);
bool SaveToField(const TGeometryPolygon &Polygon, TClientDataSet &DS);
