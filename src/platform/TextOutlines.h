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

    // Emptied for an area of W x H pixels.
    void Reset(int W, int H)
    {
        Width = W;
        Height = H;
        RowSpans.assign(size_t(H) + 1, 0);
        Spans.clear();
        fRowStart = 0;
    }
    // The spans of row Y start here (rows in order; Y == Height ends the last row).
    void StartRow(int Y)
    {
        fRowStart = quint32(Spans.size());
        RowSpans[size_t(Y)] = fRowStart;
    }
    // Value over Length pixels from X in the row started last, joined to the row's last span when
    // it ends at X with the same value; nothing for a zero value.
    void AddSpan(int X, int Length, uchar Value)
    {
        if (!Value || Length <= 0)
            return;
        if (Spans.size() > fRowStart && Spans.back().Value == Value && Spans.back().X + Spans.back().Length == X)
            Spans.back().Length += Length;
        else
            Spans.push_back({X, Length, Value});
    }

private:
    quint32 fRowStart = 0;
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
