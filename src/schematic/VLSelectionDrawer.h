#pragma once
// The rubber band of a selection rectangle: a copy of the window's picture is kept when the band
// begins; every move shows that copy with the band XORed onto it (an inverted outline, the
// inside tinted), so no earlier band stays; the end puts the copy back and hands the two corners
// over as world points.
#include "geo/VLGeometry.h"
#include <QImage>
#include <functional>

class TSchemFormBase;
struct TSchemViewParams;

// The band's corners in whole world units, the start corner first.
using TEndSelectFunc = std::function<void(TPoint P1, TPoint P2)>;

class TSelectionDrawer
{
public:
    // Keeps W x H of the window's picture and the start point (window pixels).
    void BeginSelect(const QImage &_Source, int _Width, int _Height, int X, int Y);
    // The kept picture with the band from the start point to (x2, y2) drawn on it.
    QImage Frame(int x2, int y2) const;
    // Shows Frame on the window's picture.
    void Draw(TSchemFormBase *_Dest, int x2, int y2);
    // Puts the kept picture back, forgets it, and calls _EndFunc with the start and end corners
    // as world points of the view (rounded, halves to even).
    void EndSelect(TSchemFormBase *_Dest, const TSchemViewParams &ViewParams, int X, int Y,
                   const TEndSelectFunc &_EndFunc);
    bool Active() const { return !Buffer.isNull(); }

    int sX = 0;
    int sY = 0;
    QImage Buffer;
};

extern TSelectionDrawer SelectionDrawer;

// Fills the schematic window's band seams.
void InstallSelectionDrawer();
