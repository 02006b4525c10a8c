/*
 * Converts rectangles between world and screen coordinates, derives the font factor and copies a
 * view's settings; the two directions undo each other only while dScale is not zero.
 */
#include "schemcore/SchemViewParams.h"

TRealRect TSchemViewParams::LocalToScreen(const TRealRect &_R) const
{
    return {_R.Left * dScale - DeltaX, _R.Right * dScale - DeltaX, _R.Top * dScale - DeltaY, _R.Bottom * dScale - DeltaY};
}

TRealRect TSchemViewParams::LocalToScreen(const TRect &_R) const
{
    TRealRect r;
    r.FromRect(_R);
    return LocalToScreen(r);
}

TRealRect TSchemViewParams::ScreenToLocal(const TRealRect &_R) const
{
    return {(_R.Left + DeltaX) / dScale, (_R.Right + DeltaX) / dScale, (_R.Top + DeltaY) / dScale,
            (_R.Bottom + DeltaY) / dScale};
}

TRealRect TSchemViewParams::ScreenToLocal(const TRect &_R) const
{
    TRealRect r;
    r.FromRect(_R);
    return ScreenToLocal(r);
}

void TSchemViewParams::SetFontScale(int _BaseScale)
{
    // With base scale 1000, dScale 1 and 96 pixels per inch the factor is 25.4 / 96, about 0.265;
    // it grows in proportion to dScale, so call this again after changing the scale.
    fontScale = _BaseScale * dScale * 0.0254 / ScreenPixelsPerInch();
}

void TSchemViewParams::Assign(const TSchemViewParams &_ViewParams)
{
    DeltaX = _ViewParams.DeltaX;
    DeltaY = _ViewParams.DeltaY;
    ClipR = _ViewParams.ClipR;
    iScale = _ViewParams.iScale;
    dScale = _ViewParams.dScale;
    fontScale = _ViewParams.fontScale;
    InvRect = _ViewParams.InvRect;
    PaintMode = _ViewParams.PaintMode;
}
