// The line loop follows the rules of QPainter's one-pixel stroker on 32-bit images, so that a
// served line lights the same pixels: coordinates in 26.6 fixed point, one pixel per step of the
// major axis sampled at the pixel centre, half a pixel more at a capped end, the pixel a change
// of direction would miss put in, and lines cut in floating point at a pixel outside the image.
#include "platform/RasterLines.h"
#include "platform/TextOutlines.h"
#include "platform/core/RenderGate.h"

#include <QCache>
#include <QHash>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTransform>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

thread_local const TRasterLinesScope *tInnermost = nullptr;

enum : int { kNoCaps = 0, kCapBegin = 1, kCapEnd = 2 };
enum : int { kTopToBottom = 1, kBottomToTop = 2, kLeftToRight = 4, kRightToLeft = 8, kVerticalMask = 3, kHorizontalMask = 12 };

// a / b in 16.16 fixed point.
inline int FixedDiv(int a, int b)
{
    return int((qint64(a) << 16) / b);
}

inline int To26Dot6(double v)
{
    return int(v * 64.);
}

// Half a pixel more at the capped ends; the minor axis steps back with the start.
inline void CapAdjust(int Caps, int &a1, int &a2, int &Minor, int Inc)
{
    if (Caps & kCapBegin) {
        a1 -= 32;
        Minor -= Inc >> 1;
    }
    if (Caps & kCapEnd)
        a2 += 32;
}

inline int SwapCaps(int Caps)
{
    return ((Caps & kCapBegin) << 1) | ((Caps & kCapEnd) >> 1);
}

class TStroker
{
public:
    TStroker(const TRasterLinesScope &S, quint32 Colour, int Dx, int Dy)
        : fBits(S.Bits), fPpl(S.PixelsPerLine), fColour(Colour), fDx(Dx), fDy(Dy)
    {
        fCl = S.Clip.left();
        fCt = S.Clip.top();
        fCr = S.Clip.right();
        fCb = S.Clip.bottom();
        fXMin = S.Device.left() - 1;
        fXMax = S.Device.right() + 2;
        fYMin = S.Device.top() - 1;
        fYMax = S.Device.bottom() + 2;
    }

    // The figure's outline: Closed adds the segment back to the first point; an open figure
    // whose ends meet is drawn as closed (no caps).
    template <class TPt>
    void Path(const TPt *Pts, int Count, bool Closed, bool Caps)
    {
        double px = Pts[0].x() + fDx, py = Pts[0].y() + fDy;
        const double mx = px, my = py;
        fLastX = fLastY = INT_MIN;
        const bool closed = Closed || (Pts[0].x() == Pts[Count - 1].x() && Pts[0].y() == Pts[Count - 1].y());
        int caps = !closed && Caps ? kCapBegin : kNoCaps;
        if (closed)
            LastPointOf(Pts[Count - 1].x() + fDx, Pts[Count - 1].y() + fDy, px, py);
        for (int i = 1; i < Count; ++i) {
            const double qx = Pts[i].x() + fDx, qy = Pts[i].y() + fDy;
            if (!closed && Caps && i == Count - 1)
                caps |= kCapEnd;
            // A segment shorter than a pixel that lit none does not move the start of the next.
            if (Line(px, py, qx, qy, caps)) {
                px = qx;
                py = qy;
            }
            caps = kNoCaps;
        }
        if (Closed)
            Line(px, py, mx, my, kNoCaps);
    }

private:
    void Plot(int x, int y)
    {
        if (x < fCl || x > fCr || y < fCt || y > fCb)
            return;
        fBits[qsizetype(y) * fPpl + x] = fColour;
    }

    // Cuts the line to a pixel around the image; true when nothing of it is left.
    bool ClipLine(double &x1, double &y1, double &x2, double &y2)
    {
        if (x1 < fXMin) {
            if (x2 <= fXMin)
                return Clipped();
            y1 += (y2 - y1) / (x2 - x1) * (fXMin - x1);
            x1 = fXMin;
        } else if (x1 > fXMax) {
            if (x2 >= fXMax)
                return Clipped();
            y1 += (y2 - y1) / (x2 - x1) * (fXMax - x1);
            x1 = fXMax;
        }
        if (x2 < fXMin) {
            fLastX = -1;
            y2 += (y2 - y1) / (x2 - x1) * (fXMin - x2);
            x2 = fXMin;
        } else if (x2 > fXMax) {
            fLastX = -1;
            y2 += (y2 - y1) / (x2 - x1) * (fXMax - x2);
            x2 = fXMax;
        }
        if (y1 < fYMin) {
            if (y2 <= fYMin)
                return Clipped();
            x1 += (x2 - x1) / (y2 - y1) * (fYMin - y1);
            y1 = fYMin;
        } else if (y1 > fYMax) {
            if (y2 >= fYMax)
                return Clipped();
            x1 += (x2 - x1) / (y2 - y1) * (fYMax - y1);
            y1 = fYMax;
        }
        if (y2 < fYMin) {
            fLastX = -1;
            x2 += (x2 - x1) / (y2 - y1) * (fYMin - y2);
            y2 = fYMin;
        } else if (y2 > fYMax) {
            fLastX = -1;
            x2 += (x2 - x1) / (y2 - y1) * (fYMax - y2);
            y2 = fYMax;
        }
        return false;
    }
    bool Clipped()
    {
        fLastX = -1;
        return true;
    }

    // The pixel a change of direction would leave out is put in; the pixel the previous segment
    // ended on is not drawn twice. False for a segment inside the image shorter than a pixel that
    // lit no pixel.
    bool Line(double rx1, double ry1, double rx2, double ry2, int Caps)
    {
        const bool long1 = std::abs(rx2 - rx1) + std::abs(ry2 - ry1) >= 1.0;
        if (ClipLine(rx1, ry1, rx2, ry2))
            return true;
        int x1 = To26Dot6(rx1), y1 = To26Dot6(ry1), x2 = To26Dot6(rx2), y2 = To26Dot6(ry2);
        const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
        int lastX = fLastX, lastY = fLastY;
        if (dx < dy) {
            int dir = kTopToBottom;
            bool swapped = false;
            if (y1 > y2) {
                swapped = true;
                std::swap(y1, y2);
                std::swap(x1, x2);
                Caps = SwapCaps(Caps);
                dir = kBottomToTop;
            }
            const int xinc = FixedDiv(x2 - x1, y2 - y1);
            int x = x1 * 1024;
            if ((fLastDir ^ kVerticalMask) == dir)
                Caps |= swapped ? kCapEnd : kCapBegin;
            CapAdjust(Caps, y1, y2, x, xinc);
            int y = (y1 + 32) >> 6;
            int ys = (y2 + 32) >> 6;
            // A capped start on the pixel the previous segment ended next to begins past it.
            if ((Caps & kCapBegin) && fLastY == y + 1)
                ++y;
            if (y != ys) {
                x += ((y * 64 + (xinc > 0 ? 32 : 0) - y1) * xinc) >> 6;
                int firstX = x >> 16, firstY = y;
                lastX = (x + (ys - y - 1) * xinc) >> 16;
                lastY = ys - 1;
                if (swapped) {
                    std::swap(firstX, lastX);
                    std::swap(firstY, lastY);
                }
                const bool axisAligned = std::abs(xinc) < (1 << 14);
                if (fLastX >= 0) {
                    if (firstX == fLastX && firstY == fLastY) {
                        if (swapped) {
                            --ys;
                        } else {
                            ++y;
                            x += xinc;
                        }
                    } else if (fLastDir != dir
                               && (((axisAligned && fLastAxisAligned) && fLastX != firstX && fLastY != firstY)
                                   || std::abs(fLastX - firstX) > 1 || std::abs(fLastY - firstY) > 1)) {
                        if (swapped) {
                            ++ys;
                        } else {
                            --y;
                            x -= xinc;
                        }
                    }
                }
                fLastDir = dir;
                fLastAxisAligned = axisAligned;
                do {
                    Plot(x >> 16, y);
                    x += xinc;
                } while (++y < ys);
            }
        } else {
            if (!dx)
                return true;
            int dir = kLeftToRight;
            bool swapped = false;
            if (x1 > x2) {
                swapped = true;
                std::swap(x1, x2);
                std::swap(y1, y2);
                Caps = SwapCaps(Caps);
                dir = kRightToLeft;
            }
            const int yinc = FixedDiv(y2 - y1, x2 - x1);
            int y = y1 * 1024;
            if ((fLastDir ^ kHorizontalMask) == dir)
                Caps |= swapped ? kCapEnd : kCapBegin;
            CapAdjust(Caps, x1, x2, y, yinc);
            int x = (x1 + 32) >> 6;
            int xs = (x2 + 32) >> 6;
            if ((Caps & kCapBegin) && fLastX == x + 1)
                ++x;
            if (x != xs) {
                y += ((x * 64 + (yinc > 0 ? 32 : 0) - x1) * yinc) >> 6;
                int firstX = x, firstY = y >> 16;
                lastX = xs - 1;
                lastY = (y + (xs - x - 1) * yinc) >> 16;
                if (swapped) {
                    std::swap(firstX, lastX);
                    std::swap(firstY, lastY);
                }
                const bool axisAligned = std::abs(yinc) < (1 << 14);
                if (fLastX >= 0) {
                    if (firstX == fLastX && firstY == fLastY) {
                        if (swapped) {
                            --xs;
                        } else {
                            ++x;
                            y += yinc;
                        }
                    } else if (fLastDir != dir
                               && (((axisAligned && fLastAxisAligned) && fLastX != firstX && fLastY != firstY)
                                   || std::abs(fLastX - firstX) > 1 || std::abs(fLastY - firstY) > 1)) {
                        if (swapped) {
                            ++xs;
                        } else {
                            --x;
                            y -= yinc;
                        }
                    }
                }
                fLastDir = dir;
                fLastAxisAligned = axisAligned;
                if (y >> 16 == (y + (xs - x - 1) * yinc) >> 16 && y >> 16 >= fCt && y >> 16 <= fCb && x >= fCl && xs - 1 <= fCr
                    && x < xs) {
                    // A horizontal run inside the clip: one fill.
                    quint32 *row = fBits + qsizetype(y >> 16) * fPpl;
                    std::fill(row + x, row + xs, fColour);
                } else {
                    do {
                        Plot(x, y >> 16);
                        y += yinc;
                    } while (++x < xs);
                }
            }
        }
        const bool lit = lastX != fLastX || lastY != fLastY;
        fLastX = lastX;
        fLastY = lastY;
        return long1 || lit;
    }

    // The direction and last pixel of the closing segment, for the first segment's checks.
    void LastPointOf(double rx1, double ry1, double rx2, double ry2)
    {
        fLastX = fLastY = -1;
        if (ClipLine(rx1, ry1, rx2, ry2))
            return;
        int x1 = To26Dot6(rx1), y1 = To26Dot6(ry1), x2 = To26Dot6(rx2), y2 = To26Dot6(ry2);
        const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
        if (dx < dy) {
            bool swapped = false;
            if (y1 > y2) {
                swapped = true;
                std::swap(y1, y2);
                std::swap(x1, x2);
            }
            const int xinc = FixedDiv(x2 - x1, y2 - y1);
            int x = x1 * 1024;
            const int y = (y1 + 32) >> 6, ys = (y2 + 32) >> 6;
            if (y != ys) {
                x += ((y * 64 + (xinc > 0 ? 32 : 0) - y1) * xinc) >> 6;
                if (swapped) {
                    fLastX = x >> 16;
                    fLastY = y;
                    fLastDir = kBottomToTop;
                } else {
                    fLastX = (x + (ys - y - 1) * xinc) >> 16;
                    fLastY = ys - 1;
                    fLastDir = kTopToBottom;
                }
                fLastAxisAligned = std::abs(xinc) < (1 << 14);
            }
        } else {
            if (!dx)
                return;
            bool swapped = false;
            if (x1 > x2) {
                swapped = true;
                std::swap(x1, x2);
                std::swap(y1, y2);
            }
            const int yinc = FixedDiv(y2 - y1, x2 - x1);
            int y = y1 * 1024;
            const int x = (x1 + 32) >> 6, xs = (x2 + 32) >> 6;
            if (x != xs) {
                y += ((x * 64 + (yinc > 0 ? 32 : 0) - x1) * yinc) >> 6;
                if (swapped) {
                    fLastX = x;
                    fLastY = y >> 16;
                    fLastDir = kRightToLeft;
                } else {
                    fLastX = xs - 1;
                    fLastY = (y + (xs - x - 1) * yinc) >> 16;
                    fLastDir = kLeftToRight;
                }
                fLastAxisAligned = std::abs(yinc) < (1 << 14);
            }
        }
    }

    quint32 *fBits;
    int fPpl;
    quint32 fColour;
    int fDx, fDy;
    int fCl = 0, fCt = 0, fCr = -1, fCb = -1;
    double fXMin = 0, fXMax = 0, fYMin = 0, fYMax = 0;
    int fLastX = INT_MIN, fLastY = INT_MIN;
    int fLastDir = kLeftToRight;
    bool fLastAxisAligned = false;
};

// The scope that serves P's painting of opaque pixels now (unantialiased, fully opaque, moved
// by whole pixels at most), with the translation.
const TRasterLinesScope *ServedState(const QPainter &P, int &Dx, int &Dy)
{
    const TRasterLinesScope *s = tInnermost;
    if (!s || s->Painter != &P || !s->Bits)
        return nullptr;
    if (P.testRenderHint(QPainter::Antialiasing) || P.opacity() != 1.0 || P.viewTransformEnabled())
        return nullptr;
    const QTransform &t = P.worldTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy())
        || std::abs(t.dx()) > 1e6 || std::abs(t.dy()) > 1e6)
        return nullptr;
    Dx = int(t.dx());
    Dy = int(t.dy());
    return s;
}

// The scope that serves P's current pen, with the pen's pixel value and the translation.
const TRasterLinesScope *Served(const QPainter &P, quint32 &Colour, int &Dx, int &Dy)
{
    const TRasterLinesScope *s = tInnermost;
    if (!s || s->Painter != &P || !s->Bits)
        return nullptr;
    const QPen &pen = P.pen();
    if (pen.style() != Qt::SolidLine || !pen.isSolid() || (pen.widthF() != 0 && pen.widthF() != 1))
        return nullptr;
    const QColor c = pen.color();
    if (c.alpha() != 255 || P.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    Colour = c.rgba();
    return ServedState(P, Dx, Dy);
}

template <class TPt>
void Stroke(const TRasterLinesScope &S, const QPainter &P, quint32 Colour, int Dx, int Dy, const TPt *Pts, int Count, bool Closed)
{
    TStroker st(S, Colour, Dx, Dy);
    st.Path(Pts, Count, Closed, P.pen().capStyle() != Qt::FlatCap);
}

template <class TPt>
void Polyline(QPainter &P, const TPt *Pts, int Count)
{
    quint32 colour = 0;
    int dx = 0, dy = 0;
    const TRasterLinesScope *s = Count >= 2 ? Served(P, colour, dx, dy) : nullptr;
    if (!s) {
        P.drawPolyline(Pts, Count);
        return;
    }
    Stroke(*s, P, colour, dx, dy, Pts, Count, false);
}

template <class TPt>
void Polygon(QPainter &P, const TPt *Pts, int Count)
{
    quint32 colour = 0;
    int dx = 0, dy = 0;
    const TRasterLinesScope *s = Count >= 2 ? Served(P, colour, dx, dy) : nullptr;
    if (!s) {
        P.drawPolygon(Pts, Count);
        return;
    }
    if (P.brush().style() != Qt::NoBrush) {
        const QPen pen = P.pen();
        P.setPen(Qt::NoPen);
        P.drawPolygon(Pts, Count);
        P.setPen(pen);
    }
    Stroke(*s, P, colour, dx, dy, Pts, Count, true);
}

// Whether two coordinates differ by less than a 26.6 fixed-point unit.
inline bool Same26Dot6(double A, double B)
{
    return To26Dot6(B - A) == 0;
}

// The rows and columns (inclusive) the unantialiased fill of R (normalized, not empty, moved by
// Dx, Dy) lights inside Clip; false for none. The painter's rasterizer fills it as a line through
// the middles of its left and right sides, as wide as it is high: the same arithmetic here.
bool RectFillSpans(const QRectF &R, int Dx, int Dy, const QRect &Clip, int &Left, int &Right, int &Top, int &Bottom)
{
    const double ax = (R.x() + R.x()) * 0.5 + Dx, bx = ((R.x() + R.width()) + (R.x() + R.width())) * 0.5 + Dx;
    const double my = (R.y() + (R.y() + R.height())) * 0.5 + Dy;
    double width = R.height() / R.width();
    if (!(width > 0) || !std::isfinite(ax) || !std::isfinite(bx) || !std::isfinite(my))
        return false;
    // the line cut to the clip widened by half the line's width across it
    const double offs = (std::abs(bx - ax) * width) * 0.5;
    const double cl = Clip.left(), ct = Clip.top() - offs;
    const double cr = cl + ((Clip.right() + 1) - cl), cb = ct + ((Clip.bottom() + 1 + offs) - ct);
    if (my < ct || my > cb)
        return false;
    double x1 = ax, x2 = bx;
    if (x1 < cl) {
        if (x2 <= cl)
            return false;
        x1 = cl;
    } else if (x1 > cr) {
        return false;
    }
    if (x2 > cr)
        x2 = cr;
    const double w0 = (ax - bx) * (ax - bx), w = (x1 - x2) * (x1 - x2);
    if (w == 0)
        return false;
    width *= std::sqrt(w0 / w);
    // turned upright: a vertical line through the middle as wide as the cut line is long
    const double x = (x1 + x2) * 0.5, dy = width * (std::abs(x2 - x1) * 0.5);
    double top = my - dy, bottom = my + dy;
    width = 1 / width;
    const double half = 0.5 * width * (bottom - top);
    const double l = std::clamp(x - half, double(Clip.left()), double(Clip.right() + 1));
    const double r = std::clamp(x + half, double(Clip.left()), double(Clip.right() + 1));
    top = std::clamp(top, double(Clip.top()), double(Clip.bottom() + 1));
    bottom = std::clamp(bottom, double(Clip.top()), double(Clip.bottom() + 1));
    if (Same26Dot6(l, r) || Same26Dot6(top, bottom))
        return false;
    Top = int(top + 0.5);
    Bottom = bottom < 0.5 ? -1 : int(bottom - 0.5);
    Left = int(l + 0.5);
    Right = r < 0.5 ? -1 : int(r - 0.5);
    return Left <= Right && Top <= Bottom;
}

// Rows Top..Bottom, columns Left..Right (inclusive; cut to the scope's clip) set to Colour.
void FillSpans(const TRasterLinesScope &S, quint32 Colour, qint64 Left, qint64 Right, qint64 Top, qint64 Bottom)
{
    Left = std::max<qint64>(Left, S.Clip.left());
    Right = std::min<qint64>(Right, S.Clip.right());
    Top = std::max<qint64>(Top, S.Clip.top());
    Bottom = std::min<qint64>(Bottom, S.Clip.bottom());
    for (qint64 y = Top; y <= Bottom && Left <= Right; ++y)
        std::fill_n(S.Bits + qsizetype(y) * S.PixelsPerLine + Left, Right - Left + 1, Colour);
}

// The scope that serves drawing a rectangle with P's pen and brush: the pen served or none
// (Stroked false), the brush solid and opaque or none (Filled false).
const TRasterLinesScope *ServedRect(const QPainter &P, quint32 &Pen, bool &Stroked, quint32 &Fill, bool &Filled, int &Dx, int &Dy)
{
    const QBrush &b = P.brush();
    Filled = b.style() != Qt::NoBrush;
    if (Filled) {
        if (b.style() != Qt::SolidPattern || b.color().alpha() != 255)
            return nullptr;
        Fill = b.color().rgba();
    }
    Stroked = P.pen().style() != Qt::NoPen;
    if (Stroked)
        return Served(P, Pen, Dx, Dy);
    return P.compositionMode() == QPainter::CompositionMode_SourceOver ? ServedState(P, Dx, Dy) : nullptr;
}

} // namespace

void PaintRect(QPainter &P, const QRectF &R)
{
    quint32 pen = 0, fill = 0;
    bool stroked = false, filled = false;
    int dx = 0, dy = 0;
    // thinner than a pixel: the painter's rasterizer may hand over spans of no length
    const TRasterLinesScope *s =
        std::abs(R.width()) >= 1 && std::abs(R.height()) >= 1 ? ServedRect(P, pen, stroked, fill, filled, dx, dy) : nullptr;
    if (!s) {
        P.drawRect(R);
        return;
    }
    int l = 0, r = 0, t = 0, b = 0;
    if (filled && RectFillSpans(R.normalized(), dx, dy, s->Clip, l, r, t, b))
        FillSpans(*s, fill, l, r, t, b);
    const double x0 = R.x(), y0 = R.y(), x1 = R.x() + R.width(), y1 = R.y() + R.height();
    const QPointF corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (stroked)
        Stroke(*s, P, pen, dx, dy, corners, 4, true);
}

void PaintRect(QPainter &P, const QRect &R)
{
    quint32 pen = 0, fill = 0;
    bool stroked = false, filled = false;
    int dx = 0, dy = 0;
    const TRasterLinesScope *s = ServedRect(P, pen, stroked, fill, filled, dx, dy);
    if (!s) {
        P.drawRect(R);
        return;
    }
    const QRect n = R.normalized();
    if (filled && n.width() > 0 && n.height() > 0)
        FillSpans(*s, fill, qint64(n.x()) + dx, qint64(n.x()) + n.width() - 1 + dx, qint64(n.y()) + dy, qint64(n.y()) + n.height() - 1 + dy);
    const double x0 = R.x(), y0 = R.y(), x1 = x0 + R.width(), y1 = y0 + R.height();
    const QPointF corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (stroked)
        Stroke(*s, P, pen, dx, dy, corners, 4, true);
}

TRasterLinesScope::TRasterLinesScope(QPainter &P, const QRect &C) : Painter(&P), fOuter(tInnermost)
{
    tInnermost = this;
    QPaintDevice *d = P.device();
    if (!d || d->devType() != QInternal::Image || !P.isActive())
        return;
    auto *img = static_cast<QImage *>(d);
    if ((img->format() != QImage::Format_RGB32 && img->format() != QImage::Format_ARGB32_Premultiplied) || img->devicePixelRatio() != 1.0)
        return;
    Device = img->rect();
    Clip = C.isNull() ? Device : (C & Device);
    // The painter already writes into the image's own pixels (begin() detached them): no detach
    // here, or the painter and the loop would write to different copies.
    Bits = reinterpret_cast<quint32 *>(const_cast<uchar *>(img->constBits()));
    PixelsPerLine = int(img->bytesPerLine() / 4);
}

TRasterLinesScope::~TRasterLinesScope()
{
    tInnermost = fOuter;
}

const TRasterLinesScope *TRasterLinesScope::Of(const QPainter &Painter)
{
    const TRasterLinesScope *s = tInnermost;
    return s && s->Painter == &Painter ? s : nullptr;
}

void PaintPolyline(QPainter &P, const QPoint *Pts, int Count)
{
    Polyline(P, Pts, Count);
}

void PaintPolygon(QPainter &P, const QPoint *Pts, int Count)
{
    Polygon(P, Pts, Count);
}

void PaintPolyline(QPainter &P, const QPointF *Pts, int Count)
{
    Polyline(P, Pts, Count);
}

void PaintPolygon(QPainter &P, const QPointF *Pts, int Count)
{
    Polygon(P, Pts, Count);
}

bool PaintPixel(QPainter &P, int X, int Y, unsigned Colour)
{
    int dx = 0, dy = 0;
    if (qAlpha(Colour) != 255)
        return false;
    const TRasterLinesScope *s = ServedState(P, dx, dy);
    if (!s)
        return false;
    const qint64 x = qint64(X) + dx, y = qint64(Y) + dy;
    if (x >= s->Clip.left() && x <= s->Clip.right() && y >= s->Clip.top() && y <= s->Clip.bottom())
        s->Bits[qsizetype(y) * s->PixelsPerLine + qsizetype(x)] = Colour;
    return true;
}

namespace {

// The painter fills a glyph's outline instead of drawing it from its glyph cache from this pixel
// size on.
constexpr int kOutlineTextPixels = 64;
// The kept runs of large texts, in bytes. A text of 13 letters 244 pixels high, turned, takes
// some 40 KB; a working view of a dense network meets a few hundred of them.
constexpr qsizetype kTextRunsBudget = 48 << 20;
// Runs are taken for the part of a text inside the view and this many pixels about it, so that
// a view moved by less draws from them.
constexpr int kTextRunsMargin = 256;
// The largest part of a text drawn off the image to take its runs, in pixels.
constexpr qint64 kTextPartPixels = qint64(4096) * 4096;
// The scratch pixels kept between texts: a view of 1920 x 1080 and its margin.
constexpr size_t kKeptScratch = 4 << 20;
// Texts remembered as drawn once.
constexpr qsizetype kSeenTexts = 65536;
// A run: x << 16 | length, with kPartialRun for a run of partial coverage whose bytes follow in
// TTextRuns::Coverage; else fully covered.
constexpr quint32 kPartialRun = 0x8000;
constexpr int kRunLength = 0x7FFF;

// The coverage of a text in runs, row by row, over the part Built of its box (both about the
// anchor); x of a run from Built's left. Served false: the text is left to the painter.
struct TTextRuns
{
    QRect Box;
    QRect Built;
    bool Served = false;
    bool FirstSight = false; // not kept: the coverage of Built is in tFirstSight
    std::vector<quint32> RowRuns;  // Built.height() + 1: each row's first run
    std::vector<quint32> RowBytes; // Built.height(): each row's first coverage byte
    std::vector<quint32> Runs;
    std::vector<uchar> Coverage;

    qsizetype Bytes() const
    {
        return qsizetype(sizeof(TTextRuns) + (RowRuns.capacity() + RowBytes.capacity() + Runs.capacity()) * sizeof(quint32)
                         + Coverage.capacity());
    }
};

// x with each channel multiplied by a / 255, rounded as the painter's blends round.
inline quint32 ByteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

// What each thread keeps of large texts: the runs, and the keys of texts drawn once and not kept
// yet. A drop on any thread empties every thread's when it next starts drawing one (SyncKeptTexts).
struct TKeptTexts
{
    QCache<QString, TTextRuns> Runs{kTextRunsBudget};
    QCache<QString, char> Seen{kSeenTexts};
    quint64 Generation = 0;
};

std::atomic<quint64> gKeptGeneration{0};
thread_local TKeptTexts tKept;

void SyncKeptTexts()
{
    const quint64 g = gKeptGeneration.load(std::memory_order_acquire);
    if (tKept.Generation != g) {
        tKept.Runs.clear();
        tKept.Seen.clear();
        tKept.Generation = g;
    }
}

QCache<QString, TTextRuns> &TextRunsCache()
{
    return tKept.Runs;
}

QCache<QString, char> &SeenTexts()
{
    return tKept.Seen;
}

// The box of the text's ink about its anchor, with a margin the painter's antialiasing and
// decorations stay inside.
QRect TextBox(double Angle, const QFont &Font, const QString &Text)
{
    const QFontMetricsF fm(Font);
    const double pad = 2 + Font.pixelSize() / 4.0;
    const QRectF ink = fm.boundingRect(Text).translated(0, fm.ascent()).adjusted(-pad, -pad, pad, pad);
    QTransform turn;
    turn.rotate(-Angle);
    return turn.mapRect(ink).toAlignedRect();
}

// Whether the text's coverage is taken from its glyphs' outlines by the own loop: the painter
// would fill them antialiased and draws no lines with them.
bool CoveredFromOutlines(QPainter::RenderHints Hints, const QFont &Font)
{
    const bool antialiased = (Hints & QPainter::Antialiasing)
        || ((Hints & QPainter::TextAntialiasing) && !(Font.styleStrategy() & QFont::NoAntialias));
    return antialiased && !Font.underline() && !Font.strikeOut() && !Font.overline();
}

// The coverage of the part Area of the text (about the anchor) as the painter's drawText leaves
// it in the alpha of a cleared image; false when the part is too large.
bool CoverByPainter(const QRect &Area, QPainter::RenderHints Hints, double Angle, const QFont &Font, const QString &Text,
                    TTextCoverage &Cover)
{
    const int w = Area.width(), h = Area.height();
    // Drawn in 32 bits (the painter fills spans into 8-bit alpha images several times slower);
    // cleared here, not by QImage::fill, which hands large images to a pool of threads.
    thread_local std::vector<quint32> pixels;
    pixels.assign(size_t(w) * size_t(h), 0);
    struct TRelease
    {
        ~TRelease()
        {
            if (pixels.capacity() > kKeptScratch)
                std::vector<quint32>().swap(pixels);
        }
    } release;
    QImage img(reinterpret_cast<uchar *>(pixels.data()), w, h, w * 4, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter m(&img);
        m.setRenderHints(Hints);
        m.setFont(Font);
        m.setPen(Qt::white);
        m.translate(-Area.left(), -Area.top());
        if (Angle != 0)
            m.rotate(-Angle);
        m.drawText(QPointF(0, QFontMetricsF(Font).ascent()), Text);
    }
    Cover.Reset(w, h);
    for (int y = 0; y < h; ++y) {
        Cover.StartRow(y);
        const quint32 *px = pixels.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w;) {
            if (x + 4 <= w && !(px[x] | px[x + 1] | px[x + 2] | px[x + 3])) {
                x += 4;
                continue;
            }
            const uchar a = uchar(qAlpha(px[x]));
            const int from = x;
            while (x < w && qAlpha(px[x]) == a)
                ++x;
            Cover.AddSpan(from, x - from, a);
        }
    }
    Cover.StartRow(h);
    return true;
}

// Whether the coverage of the part Part of the text box Box keeps off the box's sides: else the
// box missed some of the ink.
bool InkInside(const TTextCoverage &C, const QRect &Part, const QRect &Box)
{
    const bool leftEdge = Part.left() == Box.left(), rightEdge = Part.right() == Box.right();
    for (int y = 0; y < C.Height; ++y) {
        const quint32 first = C.RowSpans[size_t(y)], end = C.RowSpans[size_t(y) + 1];
        if (first == end)
            continue;
        if ((y == 0 && Part.top() == Box.top()) || (y == C.Height - 1 && Part.bottom() == Box.bottom()))
            return false;
        const TCoverSpan &l = C.Spans[first], &r = C.Spans[end - 1];
        if ((leftEdge && l.X == 0) || (rightEdge && r.X + r.Length == C.Width))
            return false;
    }
    return true;
}

// The part R.Built of the text covered (from its outlines, or drawn off the image by the
// painter) and its coverage taken in runs; false when the part is too large, the outlines cannot
// be covered or the ink reaches the box's edge.
bool TakeTextRuns(TTextRuns &R, QPainter::RenderHints Hints, double Angle, const QFont &Font, const QString &Text)
{
    const QRect &b = R.Built;
    const int w = b.width(), h = b.height();
    if (w <= 0 || h <= 0 || w > kRunLength || qint64(w) * h > kTextPartPixels)
        return false;
    thread_local TTextCoverage cover;
    if (CoveredFromOutlines(Hints, Font) ? !CoverTextOutlines(Font, Text, Angle, b, cover)
                                         : !CoverByPainter(b, Hints, Angle, Font, Text, cover))
        return false;
    if (!InkInside(cover, b, R.Box))
        return false;
    R.RowRuns.reserve(size_t(h) + 1);
    R.RowBytes.reserve(size_t(h));
    for (int y = 0; y < h; ++y) {
        R.RowRuns.push_back(quint32(R.Runs.size()));
        R.RowBytes.push_back(quint32(R.Coverage.size()));
        bool partial = false; // the last run is partial and ends where the next span starts
        for (quint32 i = cover.RowSpans[size_t(y)]; i < cover.RowSpans[size_t(y) + 1]; ++i) {
            const TCoverSpan &sp = cover.Spans[i];
            if (sp.Value == 255) {
                R.Runs.push_back(quint32(sp.X) << 16 | quint32(sp.Length));
                partial = false;
                continue;
            }
            R.Coverage.insert(R.Coverage.end(), size_t(sp.Length), sp.Value);
            const quint32 last = R.Runs.empty() ? 0 : R.Runs.back();
            if (partial && int(last >> 16) + int(last & quint32(kRunLength)) == sp.X)
                R.Runs.back() += quint32(sp.Length);
            else
                R.Runs.push_back(quint32(sp.X) << 16 | quint32(sp.Length) | kPartialRun);
            partial = true;
        }
    }
    R.RowRuns.push_back(quint32(R.Runs.size()));
    R.Runs.shrink_to_fit();
    R.Coverage.shrink_to_fit();
    if (cover.Spans.capacity() > kKeptScratch / sizeof(TCoverSpan))
        cover = TTextCoverage{};
    return true;
}

// A text drawn by the painter at first sight on a thread that notes them, with what its runs are
// taken from.
struct TNotedText
{
    QString Key;
    QRect Box, Need;
    QPainter::RenderHints Hints;
    double Angle;
    QFont Font;
    QString Text;
};

// The coverage of the text seen first, drawn without keeping it.
thread_local TTextCoverage tFirstSight;

thread_local bool tNoting = false;
thread_local std::vector<TNotedText> tNoted;

// The runs of the text's part Need (with the margin) taken and kept under Key; what is kept under
// the key now.
const TTextRuns *KeepTextRuns(const QString &Key, const QRect &Box, const QRect &Need, QPainter::RenderHints Hints,
                              double Angle, const QFont &Font, const QString &Text)
{
    QCache<QString, TTextRuns> &cache = TextRunsCache();
    auto *made = new TTextRuns;
    made->Box = Box;
    made->Built = Need.adjusted(-kTextRunsMargin, -kTextRunsMargin, kTextRunsMargin, kTextRunsMargin) & Box;
    made->Served = TakeTextRuns(*made, Hints, Angle, Font, Text);
    if (!made->Served)
        *made = TTextRuns{Box, made->Built, false, false, {}, {}, {}, {}};
    // Larger than all that is kept: left to the painter from now on.
    if (!cache.insert(Key, made, made->Bytes()))
        cache.insert(Key, new TTextRuns{Box, {}, false, false, {}, {}, {}, {}}, 1);
    return cache.object(Key);
}

// The text's runs covering its part inside Clip with the anchor at (X, Y), taken when none kept
// cover it; null when nothing of the text's box is inside.
const TTextRuns *TextRuns(const QPainter &P, const QRect &Clip, qint64 X, qint64 Y, double Angle, const QFont &Font, const QString &Text)
{
    QCache<QString, TTextRuns> &cache = TextRunsCache();
    const QString key = Font.key() + QChar(0x1F) + QString::number(Angle, 'g', 17) + QChar(0x1F)
        + QString::number(int(P.renderHints())) + QChar(0x1F) + Text;
    const TTextRuns *kept = cache.object(key);
    const QRect box = kept ? kept->Box : TextBox(Angle, Font, Text);
    // The part of the box inside the clip, about the anchor.
    const qint64 l = std::max<qint64>(box.left(), Clip.left() - X), r = std::min<qint64>(box.right(), Clip.right() - X);
    const qint64 t = std::max<qint64>(box.top(), Clip.top() - Y), b = std::min<qint64>(box.bottom(), Clip.bottom() - Y);
    if (l > r || t > b)
        return nullptr;
    const QRect need{QPoint{int(l), int(t)}, QPoint{int(r), int(b)}};
    if (kept && (!kept->Served || kept->Built.contains(need)))
        return kept;
    // A text seen for the first time is covered from its outlines for the part inside the clip
    // alone (or left to the painter when they cannot serve), so that a view drawn once (a step of
    // the zoom) keeps nothing; its runs are taken when it is drawn again, or after the frame when
    // noted.
    if (!kept) {
        QCache<QString, char> &seen = SeenTexts();
        if (!seen.contains(key)) {
            seen.insert(key, new char(0));
            if (tNoting)
                tNoted.push_back({key, box, need, P.renderHints(), Angle, Font, Text});
            thread_local TTextRuns firstSight;
            firstSight = TTextRuns{box, need, false, false, {}, {}, {}, {}};
            firstSight.Served = CoveredFromOutlines(P.renderHints(), Font) && qint64(need.width()) * need.height() <= kTextPartPixels
                && CoverTextOutlines(Font, Text, Angle, need, tFirstSight) && InkInside(tFirstSight, need, box);
            firstSight.FirstSight = true;
            return &firstSight;
        }
        seen.remove(key);
    }
    return KeepTextRuns(key, box, need, P.renderHints(), Angle, Font, Text);
}

// The runs blended into the scope's pixels with the part's top left at (Left, Top), inside the
// scope's clip.
void BlendTextRuns(const TTextRuns &R, const TRasterLinesScope &S, quint32 Colour, qint64 Left, qint64 Top)
{
    const QRect clip = S.Clip;
    const qint64 x0 = clip.left(), x1 = qint64(clip.right()) + 1;
    const qint64 y0 = std::max<qint64>(Top, clip.top()), y1 = std::min<qint64>(Top + R.Built.height() - 1, clip.bottom());
    for (qint64 y = y0; y <= y1; ++y) {
        const size_t r = size_t(y - Top);
        const uchar *cov = R.Coverage.data() + R.RowBytes[r];
        quint32 *row = S.Bits + qsizetype(y) * S.PixelsPerLine;
        for (quint32 i = R.RowRuns[r], end = R.RowRuns[r + 1]; i < end; ++i) {
            const quint32 run = R.Runs[i];
            const qint64 from = Left + (run >> 16);
            const int n = int(run & quint32(kRunLength));
            if (from >= x1)
                break;
            const qint64 a = std::max(from, x0), b = std::min(from + n, x1);
            if (!(run & kPartialRun)) {
                if (a < b)
                    std::fill(row + a, row + b, Colour);
                continue;
            }
            for (qint64 x = a; x < b; ++x) {
                const quint32 c = cov[x - from];
                row[x] = ByteMul(Colour, c) + ByteMul(row[x], 255 - c);
            }
            cov += n;
        }
    }
}

// The coverage C blended into the scope's pixels with its top left at (Left, Top), inside the
// scope's clip, as BlendTextRuns blends the runs taken from it.
void BlendCoverage(const TTextCoverage &C, const TRasterLinesScope &S, quint32 Colour, qint64 Left, qint64 Top)
{
    const QRect clip = S.Clip;
    const qint64 x0 = clip.left(), x1 = qint64(clip.right()) + 1;
    const qint64 y0 = std::max<qint64>(Top, clip.top()), y1 = std::min<qint64>(Top + C.Height - 1, clip.bottom());
    for (qint64 y = y0; y <= y1; ++y) {
        const size_t r = size_t(y - Top);
        quint32 *row = S.Bits + qsizetype(y) * S.PixelsPerLine;
        for (quint32 i = C.RowSpans[r]; i < C.RowSpans[r + 1]; ++i) {
            const TCoverSpan &sp = C.Spans[i];
            const qint64 a = std::max(Left + sp.X, x0), b = std::min(Left + sp.X + sp.Length, x1);
            if (sp.Value == 255) {
                if (a < b)
                    std::fill(row + a, row + b, Colour);
                continue;
            }
            const quint32 c = sp.Value, over = ByteMul(Colour, c);
            for (qint64 x = a; x < b; ++x)
                row[x] = over + ByteMul(row[x], 255 - c);
        }
    }
}

} // namespace

namespace {

// What bounds a font's ink: its line height and widest advance, in pixels.
struct TFontReach
{
    double Line = 0, Advance = 0;
};

// Measured once per font on each thread (a few fonts a frame: one a text size).
const TFontReach &FontReach(const QFont &Font)
{
    thread_local QHash<QString, TFontReach> kept;
    const QString key = Font.key();
    auto it = kept.constFind(key);
    if (it != kept.constEnd())
        return *it;
    if (kept.size() >= 256)
        kept.clear();
    const QFontMetricsF m(Font);
    return *kept.insert(key, {m.ascent() + m.descent(), m.maxWidth()});
}

// Characters whose glyphs stay inside the bounds TextMissesClip assumes: no line breaks, tabs or
// other controls, no combining marks (they stack), nothing but the Latin, Greek and Cyrillic
// blocks, general punctuation and the numero sign.
bool PlainTextChar(QChar C)
{
    const char16_t u = C.unicode();
    if (u < 0x20 || (u >= 0x7F && u < 0xA0) || (u >= 0x300 && u < 0x370))
        return false;
    return u < 0x530 || (u >= 0x2010 && u <= 0x2027) || (u >= 0x2030 && u <= 0x205E) || u == 0x2116;
}

} // namespace

bool TextMissesClip(const QPainter &P, double X, double Y, double Angle, const QFont &Font, const QString &Text)
{
    const TRasterLinesScope *s = tInnermost;
    if (!s || s->Painter != &P || !s->Bits || Text.isEmpty() || !std::isfinite(Angle))
        return false;
    const int em = Font.pixelSize();
    if (em <= 0 || (Font.stretch() != QFont::AnyStretch && Font.stretch() != QFont::Unstretched)
        || Font.letterSpacing() != 0 || Font.wordSpacing() != 0)
        return false;
    for (QChar c : Text)
        if (!PlainTextChar(c))
            return false;
    const TFontReach &f = FontReach(Font);
    // A line's height above and below the origin, whichever of its line's points it is, an em
    // more and two pixels of antialiasing; along the line: two ems a character at least, and an
    // em and two pixels before and after.
    const double h = std::max(f.Line, 2.0 * em) + em + 2;
    const double w = Text.size() * std::max(f.Advance, 2.0 * em) + 2.0 * em + 4;
    QTransform t;
    t.translate(X, Y);
    t.rotate(-Angle);
    const QRectF device = (t * P.combinedTransform()).mapRect(QRectF(-em - 2, -h, w, 2 * h));
    if (!std::isfinite(device.left()) || !std::isfinite(device.top()) || !std::isfinite(device.right()) || !std::isfinite(device.bottom()))
        return false;
    return !device.intersects(QRectF(s->Clip).adjusted(-1, -1, 1, 1));
}

bool PaintLargeText(QPainter &P, int X, int Y, double Angle, const QFont &Font, const QString &Text)
{
    int dx = 0, dy = 0;
    // A struck out or overlined text is drawn by the painter: its lines fall differently off the
    // image.
    if (Font.pixelSize() < kOutlineTextPixels || Text.isEmpty() || !std::isfinite(Angle) || Font.strikeOut() || Font.overline())
        return false;
    const QPen &pen = P.pen();
    const QRgb colour = pen.color().rgba();
    if (pen.style() == Qt::NoPen || pen.brush().style() != Qt::SolidPattern || qAlpha(colour) != 255
        || P.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const TRasterLinesScope *s = ServedState(P, dx, dy);
    if (!s)
        return false;
    const qint64 x = qint64(X) + dx, y = qint64(Y) + dy;
    SyncKeptTexts();
    const TTextRuns *runs = TextRuns(P, s->Clip, x, y, Angle, Font, Text);
    if (!runs)
        return true;
    if (!runs->Served)
        return false;
    if (runs->FirstSight) {
        BlendCoverage(tFirstSight, *s, colour, x + runs->Built.left(), y + runs->Built.top());
        return true;
    }
    BlendTextRuns(*runs, *s, colour, x + runs->Built.left(), y + runs->Built.top());
    return true;
}

qsizetype LargeTextRunsBytes()
{
    SyncKeptTexts();
    return TextRunsCache().totalCost();
}

void DropLargeTextRuns()
{
    gKeptGeneration.fetch_add(1, std::memory_order_acq_rel);
    SyncKeptTexts();
    tNoted.clear();
}

void NoteFirstSightTexts(bool On)
{
    if (On)
        tNoted.clear();
    tNoting = On;
}

bool NotingFirstSightTexts()
{
    return tNoting;
}

void TakeNotedTextRuns()
{
    // emptied also when a render's checkpoint unwinds: the rest are taken at their next drawing
    struct TEmpty
    {
        ~TEmpty() { tNoted.clear(); }
    } empty;
    SyncKeptTexts();
    QCache<QString, TTextRuns> &cache = TextRunsCache();
    QCache<QString, char> &seen = SeenTexts();
    for (const TNotedText &n : tNoted) {
        RenderCheckpoint();
        // drawn again meanwhile, or forgotten: nothing to take ahead
        if (cache.contains(n.Key) || !seen.contains(n.Key))
            continue;
        seen.remove(n.Key);
        KeepTextRuns(n.Key, n.Box, n.Need, n.Hints, n.Angle, n.Font, n.Text);
    }
}
