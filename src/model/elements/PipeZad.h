#pragma once
// A valve standing in a chamber at one end of a pipe: owned by the pipe, rebuilt on every load,
// drawn as a bow-tie just inside the pipe end and coloured by how far it is open.
#include "geo/VLGeometry.h"
#include "schemcore/SchemViewParams.h"

class TPipeZad
{
public:
    // Ids of the valve and of its chamber; closed, the outline unturned.
    TPipeZad(int _Id, int _IdTK);

    // The unturned outline (0, 0), (0, H), (W, 0), (W, H) of the valve type's size.
    void ResetOutline();
    // The outline turned by -Angle about its centre.
    void SetOutlineAngle(double Angle);
    // The valve at pipe end _P1 (screen), turned towards the pipe's next vertex _P2; _isKontur:
    // the pipe is in the active contour or every contour is shown.
    void Paint(const TSchemViewParams &_ViewParams, const TPoint &_P1, const TPoint &_P2, bool _isKontur);
    // The valve's data card, modal; nothing for a valve outside a chamber (_IdTK 0 or less).
    static void GetPassport(int _Id, int _IdPipe, int _IdTK, int _NetType);
    // The screen points of the symbol at that pipe end (what Paint draws), false when none is
    // drawn (the end and the next vertex coincide).
    bool ScreenOutline(const TSchemViewParams &_ViewParams, const TPoint &_P1, const TPoint &_P2, TPointsArr &Pts);

    double fAng = 0;
    int Id = 0;
    int IdTK = 0;
    // 0 closed, between 0 and 1 partly open, 1 open.
    double Step = 0;
    TRealPointsArr fPix;
};
