#pragma once
// The fonts texts of a style are drawn with, kept per thread by face, pixel height and device
// resolution with their ascent: a frame of thousands of texts makes and measures each font once.
#include <QFont>

class QPainter;
class TSOTextStyle;

struct TStyleFont
{
    QFont Font;        // TextStyleFont of the style at the height, never struck out
    double Ascent = 0; // on the painter's device as it holds the font; with none, of the font alone
};

// The font of style S at Px pixels for painting on Cnv (it is left set on Cnv when it is made) or,
// with none, for measuring. Valid until the next call on this thread.
const TStyleFont &StyleFont(const TSOTextStyle &S, int Px, QPainter *Cnv);
