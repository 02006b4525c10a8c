#pragma once
// The geometry field "XY" of internal-scheme rows: little-endian int32 and float64 values,
// coordinates in millimetres (0.01 mm, halves to even) converted from and to scheme units at the
// screen's pixels per inch. One layout per kind of object; every reader checks the length first
// and reads nothing past the end: a value too short for its fixed part fails and leaves the
// outputs as they were, a remainder shorter than a vertex after the last whole one is ignored.
#include "geo/VLGeometry.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class TClientDataSet;

// A line end bound to an element's pivot: the element id (0 free), the pivot (-1 none) and its
// code (at most five characters).
struct TBindNode
{
    int Id = 0;
    int Pivot = -1;
    QString Cod;
    void Clear() { Id = 0, Pivot = -1, Cod.clear(); }
    // Cod cut to its first five characters.
    void SetBind(int _Id, int _Pivot, const QString &_Cod);
    bool operator==(const TBindNode &) const = default;
};

// The drawing attributes of a figure.
struct TFigureAttrs
{
    int BorderColor = 0;
    int FillColor = 0xFFFFFF;
    double BorderWidth = 0; // millimetres, 0 = default width
    bool UseFill = false;
    bool IsClosed = false;
    bool operator==(const TFigureAttrs &) const = default;
};

inline constexpr int XYPointSize = 16;
inline constexpr int XYBindNodeSize = 14;
inline constexpr int XYLineFixedSize = 2 * XYBindNodeSize;
inline constexpr int XYFigureFixedSize = 38;

// Elements and texts: one point.
QByteArray WritePointXY(const TRealPoint &P);
// False when the value is shorter than a point; bytes after it are not read.
bool ReadPointXY(QByteArrayView V, TRealPoint &P);

// The point layout in the "XY" field of the current row; false without the field or (reading)
// with a value too short.
bool SavePointField(TClientDataSet &cdsGraph, const TRealPoint &P);
bool LoadPointField(TClientDataSet &cdsGraph, TRealPoint &P);

// Connecting lines: the two end bindings, then the vertices.
QByteArray WriteLineXY(const TBindNode &Nusel, const TBindNode &Kusel, const TRealPointsArr &Pix);
bool ReadLineXY(QByteArrayView V, TBindNode &Nusel, TBindNode &Kusel, TRealPointsArr &Pix);

// Figures: the attributes, five reserved zero int32, then the vertices.
QByteArray WriteFigureXY(const TFigureAttrs &A, const TRealPointsArr &Pix);
bool ReadFigureXY(QByteArrayView V, TFigureAttrs &A, TRealPointsArr &Pix);

// Bus bars: the vertices only (never fails).
QByteArray WriteBusXY(const TRealPointsArr &Pix);
bool ReadBusXY(QByteArrayView V, TRealPointsArr &Pix);

// The first vertex within Tol of P on both axes (strictly), -1 none.
int HitVertex(const TRealPointsArr &Pix, const TRealPoint &P, double Tol);
// Vertex Ind, or (0, 0) outside the list.
TRealPoint VertexAt(const TRealPointsArr &Pix, int Ind);
// Some vertex, rounded to whole units, lies in R (right and bottom excluded).
bool AnyVertexIn(const TRealPointsArr &Pix, const TRect &R);
