#pragma once
// Large texts covered from their glyphs' outlines by the program's own loop: each glyph's outline
// is kept once per font face for the whole process (at one reference size, any thread may ask)
// and scaled and turned by the text's placement; the outlines' area over each pixel gives its
// coverage. The same text, font, angle and pixels give the same coverage on every thread and in
// every frame, and the pixels drawText's outline fill lights, up to antialiasing at the edges.
#include <QtGlobal>
#include <vector>

class QFont;
class QRect;
class QString;

// Coverage of a text over an area's pixels, row by row in spans of one value (1 .. 255 full),
// left to right; pixels outside the spans are not covered.
struct TCoverSpan
{
    int X;
    int Length;
    uchar Value;
};

struct TTextCoverage
{
    int Width = 0, Height = 0;
    std::vector<quint32> RowSpans; // Height + 1: each row's first span
    std::vector<TCoverSpan> Spans;
};

// The coverage of Text in Font as translate(0, 0), rotate(-Angle) and drawText(QPointF(0,
// ascent), Text) would place it, over the device pixels of Area (about the anchor). False (Cover
// untouched) when
// the text is not made of outlines the loop can cover: a line break or tab in it, an empty layout
// or glyphs without outlines (colour glyphs); underlines, overlines and strike-outs are not drawn.
bool CoverTextOutlines(const QFont &Font, const QString &Text, double Angle, const QRect &Area, TTextCoverage &Cover);
// The glyph outlines kept now (all faces), and dropping them.
qsizetype KeptGlyphOutlines();
void DropGlyphOutlines();
