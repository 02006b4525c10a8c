// Coverage by signed area: each edge of an outline adds, to the cells of every row it crosses,
// the part of the row's height it spans times the part of each cell to the edge's right; summed
// along a row from the left, a pixel's total is its covered area under the nonzero rule (more
// than full clamped to full). Edges left of the area count at its left side, edges right of it
// at its right side, so that a part of a text is covered as the whole text would be there.
#include "platform/TextOutlines.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainterPath>
#include <QPolygonF>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <QTransform>
#include <QtAlgorithms>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

// The pixel size the outlines are kept at.
constexpr double kReferencePixels = 512;

struct TGlyphKey
{
    QString Face;
    quint32 Glyph;
    bool operator==(const TGlyphKey &o) const { return Glyph == o.Glyph && Face == o.Face; }
};

size_t qHash(const TGlyphKey &k, size_t Seed = 0)
{
    return qHashMulti(Seed, k.Face, k.Glyph);
}

std::mutex fOutlinesLock;
QHash<TGlyphKey, QPainterPath> fOutlines;

// A face told apart by what makes its outlines: family, style name, weight and slant.
QString FaceKey(const QRawFont &F)
{
    return F.familyName() + QChar(0x1F) + F.styleName() + QChar(0x1F) + QString::number(F.weight()) + QChar(0x1F)
        + QString::number(int(F.style()));
}

// The outlines of Glyphs in the face of Run, at the reference size; taken once per face and glyph.
std::vector<QPainterPath> GlyphOutlines(const QRawFont &Run, const QList<quint32> &Glyphs)
{
    const QString face = FaceKey(Run);
    std::vector<QPainterPath> out(size_t(Glyphs.size()));
    std::vector<qsizetype> missing;
    {
        const std::lock_guard<std::mutex> lock(fOutlinesLock);
        for (qsizetype i = 0; i < Glyphs.size(); ++i) {
            const auto it = fOutlines.constFind(TGlyphKey{face, Glyphs[i]});
            if (it == fOutlines.cend())
                missing.push_back(i);
            else
                out[size_t(i)] = *it;
        }
    }
    if (missing.empty())
        return out;
    QRawFont reference = Run;
    reference.setPixelSize(kReferencePixels);
    for (const qsizetype i : missing)
        out[size_t(i)] = reference.pathForGlyph(Glyphs[i]);
    const std::lock_guard<std::mutex> lock(fOutlinesLock);
    for (const qsizetype i : missing)
        fOutlines.insert(TGlyphKey{face, Glyphs[i]}, out[size_t(i)]);
    return out;
}

// Signed areas of edges over the cells of an area (two more columns a row for the cells right of
// it), summed row by row into coverage. Edges are given about the anchor, not the area: every
// value a cell gets is worked out from the edge's own ends, so that a pixel's coverage does not
// depend on which area around it is covered.
class TAreaCells
{
public:
    explicit TAreaCells(const QRect &Area)
        : fL(Area.left()), fT(Area.top()), fW(Area.width()), fH(Area.height()), fStride(size_t(fW) + 2),
          fWords((fStride + 63) / 64)
    {
        // kept all zero between texts: only the cells an edge touched are cleared after use
        thread_local std::vector<double> cells;
        thread_local std::vector<quint64> touched;
        if (cells.size() < fStride * size_t(fH))
            cells.resize(fStride * size_t(fH), 0.0);
        if (touched.size() < fWords * size_t(fH))
            touched.resize(fWords * size_t(fH), 0);
        fCells = cells.data();
        fTouched = touched.data();
        fKeep = &cells;
        fKeepTouched = &touched;
    }
    ~TAreaCells()
    {
        for (size_t y = 0; y < size_t(fH); ++y)
            for (size_t w = 0; w < fWords; ++w) {
                quint64 &bits = fTouched[y * fWords + w];
                for (; bits; bits &= bits - 1)
                    fCells[y * fStride + w * 64 + size_t(qCountTrailingZeroBits(bits))] = 0;
            }
        // kept for the next text up to a view of 1920 x 1080 and its margin (32 MB), let go beyond
        if (fKeep->size() > (size_t(1) << 22)) {
            std::vector<double>().swap(*fKeep);
            std::vector<quint64>().swap(*fKeepTouched);
        }
    }
    TAreaCells(const TAreaCells &) = delete;
    TAreaCells &operator=(const TAreaCells &) = delete;

    // An edge from A to B: the parts left of the area count at its left side, the parts right of
    // it at its right side.
    void Edge(double Ax, double Ay, double Bx, double By)
    {
        if (Ay == By || !std::isfinite(Ax + Ay + Bx + By))
            return;
        if (std::max(Ay, By) <= fT || std::min(Ay, By) >= fT + fH)
            return;
        const double left = fL, right = double(fL) + fW;
        double cuts[4] = {0, 0, 0, 0};
        int n = 1;
        for (const double side : {left, right})
            if ((Ax - side) * (Bx - side) < 0)
                cuts[n++] = (side - Ax) / (Bx - Ax);
        cuts[n++] = 1;
        if (n == 4 && cuts[1] > cuts[2])
            std::swap(cuts[1], cuts[2]);
        for (int i = 0; i + 1 < n; ++i) {
            const double t0 = cuts[i], t1 = cuts[i + 1];
            const double y0 = i == 0 ? Ay : Ay + (By - Ay) * t0, y1 = i + 2 == n ? By : Ay + (By - Ay) * t1;
            const double mid = Ax + (Bx - Ax) * (t0 + t1) / 2;
            if (mid <= left)
                Side(0, y0, y1);
            else if (mid >= right)
                Side(fW, y0, y1);
            else
                Line(Ax, Ay, Bx, By, y0, y1);
        }
    }

    // The rows' coverage into Cover as spans of one value: between two touched cells of a row
    // the sum, and so the coverage, stays.
    void Resolve(TTextCoverage &Cover) const
    {
        Cover.Reset(fW, fH);
        for (int y = 0; y < fH; ++y) {
            Cover.StartRow(y);
            const double *c = fCells + size_t(y) * fStride;
            const quint64 *touched = fTouched + size_t(y) * fWords;
            double sum = 0;
            uchar now = 0;
            int at = 0; // where the value now starts
            for (size_t w = 0; w < fWords; ++w)
                for (quint64 bits = touched[w]; bits; bits &= bits - 1) {
                    const int x = int(w * 64) + qCountTrailingZeroBits(bits);
                    if (x >= fW)
                        break;
                    sum += c[x];
                    const uchar v = uchar(std::min(std::fabs(sum), 1.0) * 255 + 0.5);
                    if (v == now)
                        continue;
                    Cover.AddSpan(at, x - at, now);
                    now = v;
                    at = x;
                }
            Cover.AddSpan(at, fW - at, now);
        }
        Cover.StartRow(fH);
    }

private:
    // The rows From..To-1 (about the anchor) an edge spanning Y0..Y1 meets inside the area.
    void Rows(double Y0, double Y1, int &From, int &To) const
    {
        From = std::max(fT, int(std::floor(std::min(Y0, Y1))));
        To = std::min(fT + fH, int(std::ceil(std::max(Y0, Y1))));
    }

    // Adds D to the cell at column X (of the area) of row R, noting it touched.
    void Add(int R, int X, double D)
    {
        fCells[size_t(R) * fStride + size_t(X)] += D;
        fTouched[size_t(R) * fWords + size_t(X) / 64] |= quint64(1) << (X % 64);
    }

    // A part of an edge from Y0 to Y1 lying along the area's column X (its left side 0 or the
    // cells past its right side, fW).
    void Side(int X, double Y0, double Y1)
    {
        const double dir = Y0 < Y1 ? 1 : -1;
        const double lo = std::min(Y0, Y1), hi = std::max(Y0, Y1);
        int from, to;
        Rows(lo, hi, from, to);
        for (int y = from; y < to; ++y)
            Add(y - fT, X, dir * (std::min(double(y + 1), hi) - std::max(double(y), lo)));
    }

    // The part from Y0 to Y1 of the edge A-B, inside the area's sides.
    void Line(double Ax, double Ay, double Bx, double By, double Y0, double Y1)
    {
        const double dir = Ay < By ? 1 : -1;
        if (Ay > By) {
            std::swap(Ax, Bx);
            std::swap(Ay, By);
        }
        const double lo = std::min(Y0, Y1), hi = std::max(Y0, Y1);
        const double dxdy = (Bx - Ax) / (By - Ay);
        const double minX = fL, maxX = double(fL) + fW;
        int from, to;
        Rows(lo, hi, from, to);
        for (int y = from; y < to; ++y) {
            const double ya = std::max(double(y), lo), yb = std::min(double(y + 1), hi);
            const double x0 = std::clamp(Ax + (ya - Ay) * dxdy, minX, maxX) - fL;
            const double x1 = std::clamp(Ax + (yb - Ay) * dxdy, minX, maxX) - fL;
            const double d = (yb - ya) * dir;
            const int r = y - fT;
            const double xa = std::min(x0, x1), xb = std::max(x0, x1);
            const double xaFloor = std::floor(xa), xbCeil = std::ceil(xb);
            const int ia = int(xaFloor), ib = int(xbCeil);
            if (ib <= ia + 1) {
                // within one cell: the part right of the edge's middle
                const double m = (x0 + x1) / 2 - xaFloor;
                Add(r, ia, d - d * m);
                Add(r, ia + 1, d * m);
                continue;
            }
            const double s = 1 / (xb - xa);
            const double fa = xa - xaFloor, fb = xb - xbCeil + 1;
            const double a0 = 0.5 * s * (1 - fa) * (1 - fa), am = 0.5 * s * fb * fb;
            Add(r, ia, d * a0);
            if (ib == ia + 2) {
                Add(r, ia + 1, d * (1 - a0 - am));
            } else {
                const double a1 = s * (1.5 - fa);
                Add(r, ia + 1, d * (a1 - a0));
                for (int i = ia + 2; i < ib - 1; ++i)
                    Add(r, i, d * s);
                const double a2 = a1 + (ib - ia - 3) * s;
                Add(r, ib - 1, d * (1 - a2 - am));
            }
            Add(r, ib, d * am);
        }
    }

    int fL, fT, fW, fH;
    size_t fStride;
    size_t fWords;       // of the touched marks a row
    double *fCells;
    quint64 *fTouched;   // a bit a cell: an edge added to it
    std::vector<double> *fKeep;
    std::vector<quint64> *fKeepTouched;
};

} // namespace

bool CoverTextOutlines(const QFont &Font, const QString &Text, double Angle, const QRect &Area, TTextCoverage &Cover)
{
    if (Area.isEmpty() || Text.isEmpty())
        return false;
    for (const QChar c : Text)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    QTextLayout layout(Text, Font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return false;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty())
        return false;
    // the layout's baseline sits at the line's ascent, drawText's at the font's
    const double baseline = QFontMetricsF(Font).ascent() - line.ascent();
    QTransform place;
    place.rotate(-Angle);
    TAreaCells cells(Area);
    bool any = false;
    for (const QGlyphRun &run : runs) {
        const QRawFont font = run.rawFont();
        if (!font.isValid())
            return false;
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        const std::vector<QPainterPath> outlines = GlyphOutlines(font, glyphs);
        const double k = font.pixelSize() / kReferencePixels;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const QPainterPath &o = outlines[size_t(i)];
            if (o.isEmpty())
                continue;
            any = true;
            // the painter puts an unturned text's baseline on a whole pixel
            const double y = Angle == 0 ? std::round(at[i].y() + baseline) : at[i].y() + baseline;
            const QTransform m = QTransform(k, 0, 0, k, at[i].x(), y) * place;
            for (const QPolygonF &p : o.toSubpathPolygons(m)) {
                for (qsizetype j = 0; j < p.size(); ++j) {
                    const QPointF &a = p[j], &b = p[(j + 1) % p.size()];
                    cells.Edge(a.x(), a.y(), b.x(), b.y());
                }
            }
        }
    }
    // A text of spaces only covers nothing; one of glyphs without outlines cannot be covered.
    if (!any) {
        for (const QChar c : Text)
            if (!c.isSpace())
                return false;
    }
    cells.Resolve(Cover);
    return true;
}

qsizetype KeptGlyphOutlines()
{
    const std::lock_guard<std::mutex> lock(fOutlinesLock);
    return fOutlines.size();
}

void DropGlyphOutlines()
{
    const std::lock_guard<std::mutex> lock(fOutlinesLock);
    fOutlines.clear();
}
