#pragma once
// Drawing records of an enhanced metafile through libEMF, kept apart from every other header
// (the library brings Windows-style names). Coordinates are the metafile's logical units;
// colours are platform colour integers (B x 65536 + G x 256 + R).
#include <memory>
#include <string>

class TEmfWriter
{
public:
    // Creates the file with its reference rectangle in 0.01 mm and its description; IsOpen
    // tells whether that worked.
    // FileName is in the file system's encoding.
    TEmfWriter(const std::string &FileName, int RefWidth, int RefHeight, const std::u16string &Description);
    ~TEmfWriter();
    TEmfWriter(const TEmfWriter &) = delete;
    TEmfWriter &operator=(const TEmfWriter &) = delete;

    bool IsOpen() const;
    // The pen: none, solid or dotted, of a width in logical units.
    void SetPen(bool None, int Color, int Width, bool Dotted);
    // The brush: none or a solid colour.
    void SetBrush(bool None, int Color);
    // The font (height in logical units, escapement in tenths of a degree anticlockwise) and the
    // text colour and background (opaque with that colour, or transparent).
    void SetFont(const std::u16string &Face, int Height, int Escapement, bool Bold, bool Italic);
    void SetTextColors(int Color, bool Opaque, int Background);
    // Points as x, y pairs.
    void Polyline(const int *XY, int Count);
    void PolyPolygon(const int *XY, const int *Counts, int Polygons);
    void Ellipse(int Left, int Top, int Right, int Bottom);
    // Text with its baseline's left end at (X, Y).
    void Text(int X, int Y, const std::u16string &S);
    // Writes and closes the file; false when it could not be written.
    bool Close();

private:
    struct TState;
    std::unique_ptr<TState> d;
};
