#pragma once
// The view transform handed to every paint, hit test and mouse routine: screen = world x dScale -
// Delta, with the canvas, the clip and the paint mode of one drawing surface. No rounding.
#include "geo/VLGeometry.h"
#include "schemcore/VLColors.h"

class QPainter;
class QWidget;

struct TSchemViewParams
{
    int DeltaX = 0;
    int DeltaY = 0;
    TRect ClipR;
    QPainter *Cnv = nullptr;
    int iScale = 1;        // scale denominator N of 1:N
    double dScale = 1;     // pixels per world unit
    double fontScale = 1;  // factor for sizes defined at the window's base scale
    TRect InvRect;
    QWidget *Parent = nullptr;
    TObjPaintMode PaintMode = opmScreen;

    TRealPoint LocalToScreen(const TRealPoint &_P) const { return LocalToScreen(_P.X, _P.Y); }
    TRealPoint LocalToScreen(double _X, double _Y) const { return {_X * dScale - DeltaX, _Y * dScale - DeltaY}; }
    TRealRect LocalToScreen(const TRealRect &_R) const;
    TRealRect LocalToScreen(const TRect &_R) const;

    TRealPoint ScreenToLocal(const TRealPoint &_P) const { return ScreenToLocal(_P.X, _P.Y); }
    TRealPoint ScreenToLocal(const TPoint &_P) const { return ScreenToLocal(double(_P.X), double(_P.Y)); }
    TRealPoint ScreenToLocal(double _X, double _Y) const { return {(_X + DeltaX) / dScale, (_Y + DeltaY) / dScale}; }
    TRealRect ScreenToLocal(const TRealRect &_R) const;
    TRealRect ScreenToLocal(const TRect &_R) const;

    // fontScale := BaseScale / (pixels per inch / (dScale x 0.0254)).
    void SetFontScale(int _BaseScale);
    // Everything but the canvas and the owner control.
    void Assign(const TSchemViewParams &_ViewParams);
};
using PSchemViewParams = TSchemViewParams *;
