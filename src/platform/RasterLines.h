#pragma once
// One-pixel solid lines drawn by the program's own line loop straight into an image's pixels.
// Inside a TRasterLinesScope of a painter, PaintPolyline and PaintPolygon draw the outlines of
// opaque, solid, unantialiased pens of width 0 or 1 on 32-bit images themselves, at the pixels
// QPainter's one-pixel stroker lights; wide, dashed, antialiased, translucent and transformed
// pens, other devices and every fill stay with the painter.
#include <QRect>

class QFont;
class QPainter;
class QPoint;
class QPointF;
class QString;

class TRasterLinesScope
{
public:
    // Serves Painter while alive when it paints unscaled on a QImage of 32-bit pixels (RGB32 or
    // premultiplied ARGB32); Clip is the painter's clip rectangle in device pixels for the
    // scope's life (a null QRect: no clip). Scopes nest; the innermost one serves.
    TRasterLinesScope(QPainter &Painter, const QRect &Clip);
    ~TRasterLinesScope();
    TRasterLinesScope(const TRasterLinesScope &) = delete;
    TRasterLinesScope &operator=(const TRasterLinesScope &) = delete;

    // The scope serving Painter now; none outside a scope of that painter.
    static const TRasterLinesScope *Of(const QPainter &Painter);

    QPainter *Painter;
    quint32 *Bits = nullptr; // null: the device is not served
    int PixelsPerLine = 0;
    QRect Device; // the image's rectangle
    QRect Clip;   // inside Device

private:
    const TRasterLinesScope *fOuter;
};

// QPainter::drawPolyline and drawPolygon, with the painter's pen and brush; what a scope serves
// is drawn by the own line loop (a polygon's fill by the painter first).
void PaintPolyline(QPainter &P, const QPoint *Pts, int Count);
void PaintPolygon(QPainter &P, const QPoint *Pts, int Count);
void PaintPolyline(QPainter &P, const QPointF *Pts, int Count);
void PaintPolygon(QPainter &P, const QPointF *Pts, int Count);
// QPainter::drawRect with the painter's pen and brush; when a scope serves the pen and the brush
// is solid and opaque (or none), the fill and the outline are drawn by the own loops at the
// pixels QPainter's unantialiased fill and one-pixel stroker light.
void PaintRect(QPainter &P, const QRectF &R);
void PaintRect(QPainter &P, const QRect &R);
// The pixel at (X, Y) set to the opaque Colour, as drawPoint with a one-pixel pen of that colour
// sets it in SourceOver, when a scope serves the painter's state; false (nothing drawn) else.
bool PaintPixel(QPainter &P, int X, int Y, unsigned Colour);
// True when Text in Font, drawn as translate(X, Y), rotate(-Angle) and drawText at a point of its
// line at (0, 0) (the start of its baseline, or of its line's top or bottom) with P's transform,
// surely leaves every pixel of the clip of the scope serving P as it is: told from the font's
// line height and widest advance (measured once per font on each thread) without laying the text
// out, as a layout takes the font database's lock, which the painter's library shares by the
// whole process. Only for one-line texts of Latin, Greek and Cyrillic letters, digits,
// punctuation and spaces, in fonts sized in pixels without stretch or added spacing; false
// whenever that cannot be told.
bool TextMissesClip(const QPainter &P, double X, double Y, double Angle, const QFont &Font, const QString &Text);
// Text as translate(X, Y), rotate(-Angle) and drawText(QPointF(0, ascent), Text) in Font (sized
// in pixels) with the pen's colour would draw it, when a scope serves the painter's state and the
// painter would fill the glyphs' outlines (a pixel size of 64 or more): the text's coverage is
// taken from its glyphs' outlines by the own loop (platform/TextOutlines; underlined fonts and
// unantialiased painters: from the painter's drawing off the image), kept in runs per font, angle
// and text from its second drawing on and blended straight into the image's pixels. The first
// drawing covers only the part inside the clip and keeps nothing (underlined fonts and
// unantialiased painters: left to the painter); struck out and overlined fonts are left to the
// painter. False (nothing drawn) otherwise.
bool PaintLargeText(QPainter &P, int X, int Y, double Angle, const QFont &Font, const QString &Text);
// The bytes the kept coverage of large texts holds now (on this thread); dropping it (on every
// thread: another thread's goes at its next drawing).
qsizetype LargeTextRunsBytes();
void DropLargeTextRuns();
// On: the texts this thread leaves to the painter at first sight from now on are noted (the
// notes of before dropped); off: no more are noted.
void NoteFirstSightTexts(bool On);
// Whether this thread notes them now.
bool NotingFirstSightTexts();
// The runs of the noted texts taken now, as their second drawing would take them (the pixels
// drawn from them are the same), so that the next frame draws from them; RenderCheckpoint()
// between texts. The notes are dropped, also when a checkpoint unwinds.
void TakeNotedTextRuns();
