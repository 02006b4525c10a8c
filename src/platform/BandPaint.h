#pragma once
// One picture painted in horizontal bands beside each other (RunInBands). Each band's painter
// paints the same pixels with the caller's painter state, clipped to its rows, so that the bands
// together hold the bytes one painter leaves: the painter and the own text and line loops cover
// a pixel from the whole figure, whatever clip cuts it, and every band's device has the picture's
// size (the painter cuts strokes at its device's sides). The painter draws some figures
// (unsmoothed ellipses) one row past a rectangular clip's bottom: the bands above the last paint
// images of their own (their rows copied in and back).
#include <QRect>
#include <functional>

class QPainter;

// Bands for a paint of that many rows: one a BandThreads() part and a core the machine's other
// processes leave free (FreeCores), none lower than 128 rows; one when a single core is free.
int PaintBandsFor(int Rows);

// Sets every pixel of Rows rows of Width 32-bit pixels, one after another from Pixels, to Value,
// the rows in Parts parts beside each other (RunInBands): new memory faults its pages in on the
// parts' threads.
void FillRowsInBands(quint32 *Pixels, int Width, int Rows, quint32 Value, int Parts);

// Paints Clip (device pixels, inside the painter's clip) in Bands horizontal bands: Paint runs
// once a band with a painter of P's pen, brush, font, hints, composition mode and opacity, clip
// the band's rows of Clip, inside a TRasterLinesScope of that clip, noting the texts it leaves at
// first sight when P's thread notes them (RasterLines); the bands' rows end in P's image. False,
// with nothing painted, for one band or fewer, a clip not as wide as the image, or when P does not
// paint untransformed on a 32-bit image (RGB32 or premultiplied ARGB32) of pixel ratio 1.
bool PaintInBands(QPainter &P, const QRect &Clip, int Bands, const std::function<void(QPainter &Band)> &Paint);
