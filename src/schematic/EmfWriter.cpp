/*
 * Records drawing calls in a libEMF device context whose output goes to a file opened here. The
 * constructor opens the file and then the context; if either fails, the context stays 0 and the
 * drawing methods return without effect. The pen, brush, font and text colours set last apply to
 * the shapes and texts that follow, so they must be set first. Close ends the recording and puts
 * the writer back into that inert state.
 */
#include "schematic/EmfWriter.h"
#include <cstdio>
#include <vector>
// last: the library defines min and max
#include <libEMF/emf.h>

struct TEmfWriter::TState
{
    HDC dc = 0;
    FILE *file = nullptr;
    // Objects created here and now selected; 0 while a stock object or the context's default is in
    // use.
    HGDIOBJ pen = 0, brush = 0, font = 0;

    // Selects a new object of a kind and frees the one it replaces.
    void Select(HGDIOBJ &Slot, HGDIOBJ Obj, bool Stock)
    {
        // The new object is selected before the old one is deleted, since GDI objects must not be
        // deleted while selected. Stock objects are stored as 0 so that they are not deleted
        // later.
        SelectObject(dc, Obj);
        if (Slot)
            DeleteObject(Slot);
        Slot = Stock ? 0 : Obj;
    }
};

TEmfWriter::TEmfWriter(const std::string &FileName, int RefWidth, int RefHeight, const std::u16string &Description)
    : d(std::make_unique<TState>())
{
    // the library narrows wide file names; the file is opened here in the system's encoding
    d->file = std::fopen(FileName.c_str(), "wb");
    if (!d->file)
        return;
    RECT r{0, 0, RefWidth, RefHeight};
    // the description ends with two zero characters
    std::u16string desc = Description;
    // Adds one zero; c_str() supplies the second.
    desc.push_back(u'\0');
    d->dc = CreateEnhMetaFileWithFILEW(0, d->file, &r, reinterpret_cast<LPCWSTR>(desc.c_str()));
    // The GDI default aligns text by its top, but Text is given the baseline.
    if (d->dc)
        SetTextAlign(d->dc, TA_BASELINE | TA_LEFT);
}

TEmfWriter::~TEmfWriter()
{
    Close();
}

bool TEmfWriter::IsOpen() const
{
    return d->dc != 0;
}

void TEmfWriter::SetPen(bool None, int Color, int Width, bool Dotted)
{
    if (!d->dc)
        return;
    if (None) {
        d->Select(d->pen, GetStockObject(NULL_PEN), true);
        return;
    }
    // A geometric pen takes its colour from a brush; flat caps keep line ends from reaching past
    // their points.
    LOGBRUSH lb{BS_SOLID, COLORREF(Color), 0};
    const DWORD style = PS_GEOMETRIC | (Dotted ? PS_DOT : PS_SOLID) | PS_ENDCAP_FLAT;
    d->Select(d->pen, ExtCreatePen(style, DWORD(Width < 1 ? 1 : Width), &lb, 0, nullptr), false);
}

void TEmfWriter::SetBrush(bool None, int Color)
{
    if (!d->dc)
        return;
    if (None)
        d->Select(d->brush, GetStockObject(NULL_BRUSH), true);
    else
        d->Select(d->brush, CreateSolidBrush(COLORREF(Color)), false);
}

void TEmfWriter::SetFont(const std::u16string &Face, int Height, int Escapement, bool Bold, bool Italic)
{
    if (!d->dc)
        return;
    LOGFONTW lf{};
    // A negative height asks for the character height, without the internal leading that a
    // positive one includes.
    lf.lfHeight = -Height;
    lf.lfEscapement = Escapement;
    // Equal to the escapement, so that the letters turn together with their baseline.
    lf.lfOrientation = Escapement;
    lf.lfWeight = Bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = Italic ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    // A longer name is cut; the zeroed structure leaves the terminating zero in the last place.
    for (size_t i = 0; i < Face.size() && i + 1 < LF_FACESIZE; ++i)
        lf.lfFaceName[i] = WCHAR(Face[i]);
    d->Select(d->font, CreateFontIndirectW(&lf), false);
}

void TEmfWriter::SetTextColors(int Color, bool Opaque, int Background)
{
    if (!d->dc)
        return;
    SetTextColor(d->dc, COLORREF(Color));
    SetBkMode(d->dc, Opaque ? OPAQUE : TRANSPARENT);
    SetBkColor(d->dc, COLORREF(Background));
}

void TEmfWriter::Polyline(const int *XY, int Count)
{
    if (!d->dc || Count < 2)
        return;
    std::vector<POINT> pts(static_cast<std::size_t>(Count));
    for (int i = 0; i < Count; ++i)
        pts[size_t(i)] = POINT{XY[2 * i], XY[2 * i + 1]};
    ::Polyline(d->dc, pts.data(), Count);
}

void TEmfWriter::PolyPolygon(const int *XY, const int *Counts, int Polygons)
{
    if (!d->dc || Polygons < 1)
        return;
    // Counts {4, 5} mean 9 points, read as 18 numbers from XY, one polygon straight after the
    // other.
    int total = 0;
    std::vector<INT> counts(static_cast<std::size_t>(Polygons));
    for (int i = 0; i < Polygons; ++i) {
        counts[size_t(i)] = Counts[i];
        total += Counts[i];
    }
    std::vector<POINT> pts(static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i)
        pts[size_t(i)] = POINT{XY[2 * i], XY[2 * i + 1]};
    ::PolyPolygon(d->dc, pts.data(), counts.data(), UINT(Polygons));
}

void TEmfWriter::Ellipse(int Left, int Top, int Right, int Bottom)
{
    if (d->dc)
        ::Ellipse(d->dc, Left, Top, Right, Bottom);
}

void TEmfWriter::Text(int X, int Y, const std::u16string &S)
{
    if (d->dc && !S.empty())
        TextOutW(d->dc, X, Y, reinterpret_cast<LPCWSTR>(S.c_str()), INT(S.size()));
}

// A second call finds nothing open and returns false, so the result must be taken from the first;
// the destructor's call discards it.
bool TEmfWriter::Close()
{
    bool ok = false;
    if (d->dc) {
        // Must come before fclose, as the library still writes to the file here.
        HENHMETAFILE mf = CloseEnhMetaFileWithFILE(d->dc);
        d->dc = 0;
        if (mf) {
            // Frees the handle only; the file on disk stays.
            DeleteEnhMetaFile(mf);
            ok = true;
        }
    }
    if (d->file) {
        // The call stands before "&& ok" so that flushing and closing still run after an earlier
        // failure.
        ok = std::fflush(d->file) == 0 && ok;
        ok = std::fclose(d->file) == 0 && ok;
        d->file = nullptr;
    }
    return ok;
}
