#pragma once
// Our reader of ASCII DXF drawings (R12 to the current versions) into a TCadDrawing: the header's
// extents and code page (texts of older versions by $DWGCODEPAGE, UTF-8 from AC1021), the layer
// table, and LINE, LWPOLYLINE, POLYLINE/VERTEX, CIRCLE, ARC, ELLIPSE, SPLINE, POINT, TEXT, MTEXT
// (plain text), SOLID, TRACE, solid HATCH and INSERT of blocks (scale, rotation, arrays,
// nesting). Anything else is skipped.
#include <QByteArray>
#include <QString>

class TCadDrawing;

// Limits that keep a hostile file from exhausting memory or time.
struct TDxfLimits
{
    int MaxDepth = 32;              // block references inside block references
    double MaxEntities = 4e6;       // entities after every block reference is expanded
    double MaxVertices = 2.5e7;     // their vertices
};

// False, with a Russian ErrorText, for a binary DXF, a damaged file, a block that references
// itself, nesting deeper than the limit or a drawing expanding beyond the limits; Drawing is then
// left empty.
bool ReadDXF(const QByteArray &Data, TCadDrawing &Drawing, QString &ErrorText, const TDxfLimits &Limits = TDxfLimits());
