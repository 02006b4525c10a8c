#include "geo/FigureCells.h"
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// Why the cells away from the sides are safe: a point at least kMargin from every side is no
// vertex (cEqualPointsEps) and lies on no side (collinear within cCollinearEps over a side of at
// least kMargin, or within the length of a shorter one), so the side test only flips; a side
// flips it when the point's height lies in the side's (lower, upper] and the point is to the
// side's one hand, and there the cross product is at least kMargin times the side's height,
// above cCollinearEps for a side of at least kFlat in height: the side test then counts the
// crossings of the ray to the right, the same over a cell that no side comes near.
static_assert(TFigureCells::kMargin * TFigureCells::kFlat >= 10 * cCollinearEps);
static_assert(TFigureCells::kMargin > 10 * cEqualPointsEps);
// The points in floats: the shift in cells, a vertex, its product and the sum each rounded once,
// all of them (in metres) within the grid's side and a vertex's reach of the point where the
// point lies near the grid, so that a point's place is off by less than a tenth of the margin.
static_assert((4 * TFigureCells::kQuadReach + 4 * TFigureCells::kQuadReach) / (1 << 23) < TFigureCells::kMargin / 10);

namespace {

enum : std::uint8_t { kNear = 0, kIn = 1, kOut = 2 };

#if defined(__x86_64__) || defined(__i386__)
const bool kCellsAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
bool gWideCells = kCellsAvx2;
#endif

} // namespace

bool TFigureCells::SetWideCells(bool On)
{
#if defined(__x86_64__) || defined(__i386__)
    const bool was = gWideCells;
    gWideCells = On && kCellsAvx2;
    return was;
#else
    (void)On;
    return false;
#endif
}

TFigureCells::TFigureCells(const std::vector<const TRealPointsArr *> &Figures, int Cells)
{
    std::vector<const TRealPointsArr *> held;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (const TRealPointsArr *f : Figures) {
        for (const TRealPoint &p : *f)
            if (!std::isfinite(p.X) || !std::isfinite(p.Y))
                return;
        if (f->size() < 3)
            continue;
        if (held.empty()) {
            x0 = x1 = f->front().X;
            y0 = y1 = f->front().Y;
        }
        for (const TRealPoint &p : *f) {
            x0 = std::min(x0, p.X);
            x1 = std::max(x1, p.X);
            y0 = std::min(y0, p.Y);
            y1 = std::max(y1, p.Y);
        }
        held.push_back(f);
    }
    fKnown = true;
    if (held.empty()) {
        fEmpty = true;
        return;
    }
    // The grid reaches past the sides so far that its outer ring of cells lies beyond the margin
    // (for four cells a side or more): past it nothing changes outwards, and a box reaching out
    // takes the outer cells.
    const int n = std::clamp(Cells, 4, 250);
    fCells = n;
    const double pad = 2 * kMargin + 2 * std::max(x1 - x0, y1 - y0) / n
        + 1e-9 * std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)});
    fX0 = x0 - pad;
    fY0 = y0 - pad;
    fW = (x1 - x0 + 2 * pad) / n;
    fH = (y1 - y0 + 2 * pad) / n;
    // A cell's index by a product: its rounding is far below the margin's allowance, and the
    // marking below takes the same indexes.
    fPerW = 1 / fW;
    fPerH = 1 / fH;
    fPerWf = float(fPerW);
    fPerHf = float(fPerH);
    fTakesQuads = fW * n <= kQuadReach && fH * n <= kQuadReach;
    std::vector<std::uint8_t> cell(size_t(n) * size_t(n), kOut);
    // Rows R0 to R1 from the column of Xa to that of Xb.
    const auto mark = [&](double Xa, double Xb, int R0, int R1) {
        const int c0 = Column(Xa), c1 = Column(Xb);
        for (int r = R0; r <= R1; ++r)
            std::fill(cell.begin() + r * n + c0, cell.begin() + r * n + c1 + 1, std::uint8_t(kNear));
    };
    // The margin with the rounding of the cell arithmetic.
    const double m = kMargin + pad * 1e-6;
    for (const TRealPointsArr *f : held) {
        const size_t k = f->size();
        for (size_t i = 0; i < k; ++i) {
            const TRealPoint &a = (*f)[i], &b = (*f)[i + 1 < k ? i + 1 : 0];
            const double lo = std::min(a.Y, b.Y), hi = std::max(a.Y, b.Y), dy = hi - lo;
            if (dy > 0 && dy < kFlat) {
                mark(fX0, fX0 + fW * n, Row(lo - m), Row(hi + m));
                continue;
            }
            // Each row the side comes near: the part of the side within the row's heights
            // widened by the margin, widened by the margin.
            const int r0 = Row(lo - m), r1 = Row(hi + m);
            for (int r = r0; r <= r1; ++r) {
                const double ya = std::max(lo, fY0 + r * fH - m), yb = std::min(hi, fY0 + (r + 1) * fH + m);
                if (ya > yb)
                    continue;
                double xa = std::min(a.X, b.X), xb = std::max(a.X, b.X);
                if (dy > 0) {
                    const double ta = a.X + (ya - a.Y) * (b.X - a.X) / (b.Y - a.Y), tb = a.X + (yb - a.Y) * (b.X - a.X) / (b.Y - a.Y);
                    xa = std::max(xa, std::min(ta, tb));
                    xb = std::min(xb, std::max(ta, tb));
                }
                mark(xa - m, xb + m, r, r);
            }
        }
    }
    // The other cells of a row by the crossings of the row's middle line to their right.
    std::vector<double> crossings;
    for (int r = 0; r < n; ++r) {
        const double y = fY0 + (r + 0.5) * fH;
        crossings.clear();
        for (const TRealPointsArr *f : held) {
            const size_t k = f->size();
            for (size_t i = 0; i < k; ++i) {
                const TRealPoint &a = (*f)[i], &b = (*f)[i + 1 < k ? i + 1 : 0];
                if (std::min(a.Y, b.Y) < y && y <= std::max(a.Y, b.Y))
                    crossings.push_back(a.X + (y - a.Y) * (b.X - a.X) / (b.Y - a.Y));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        size_t left = 0;
        for (int c = 0; c < n; ++c) {
            const double x = fX0 + (c + 0.5) * fW;
            while (left < crossings.size() && crossings[left] <= x)
                ++left;
            std::uint8_t &v = cell[size_t(r) * size_t(n) + size_t(c)];
            if (v != kNear)
                v = (crossings.size() - left) % 2 ? kIn : kOut;
        }
    }
    fRun.assign(size_t(n) * size_t(n) + 32, 0);
    for (int r = n - 1; r >= 0; --r)
        for (int c = 0; c < n; ++c) {
            const std::uint8_t v = cell[size_t(r) * size_t(n) + size_t(c)];
            if (v == kNear)
                continue;
            const int sign = v == kIn ? 1 : -1;
            const int above = r + 1 < n ? sign * fRun[size_t(r + 1) * size_t(n) + size_t(c)] : 0;
            fRun[size_t(r) * size_t(n) + size_t(c)] = std::int8_t(sign * std::min(kLongest, std::max(above, 0) + 1));
        }
}

TFigureCells::TAnswer TFigureCells::Classify(const TRealRect &Box) const
{
    if (!fKnown)
        return TAnswer::Unknown;
    if (fEmpty)
        return TAnswer::Outside;
    if (!(std::isfinite(Box.Left) && std::isfinite(Box.Right) && std::isfinite(Box.Top) && std::isfinite(Box.Bottom)))
        return TAnswer::Unknown;
    const double x0 = std::min(Box.Left, Box.Right), x1 = std::max(Box.Left, Box.Right);
    const double y0 = std::min(Box.Top, Box.Bottom), y1 = std::max(Box.Top, Box.Bottom);
#if defined(__SSE2__)
    // Both corners' cells by CellOf's arithmetic.
    const __m128d origin = _mm_set_pd(fY0, fX0), per = _mm_set_pd(fPerH, fPerW), last = _mm_set1_pd(double(fCells - 1));
    const __m128i low = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(_mm_mul_pd(_mm_sub_pd(_mm_set_pd(y0, x0), origin), per), _mm_setzero_pd()), last));
    const __m128i high = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(_mm_mul_pd(_mm_sub_pd(_mm_set_pd(y1, x1), origin), per), _mm_setzero_pd()), last));
    const int c0 = _mm_cvtsi128_si32(low), r0 = _mm_cvtsi128_si32(_mm_shuffle_epi32(low, 1));
    const int c1 = _mm_cvtsi128_si32(high), r1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(high, 1));
    // Most boxes: sixteen cells of one row, a run short enough.
    if (c1 - c0 < 16 && r1 - r0 < kLongest) {
        const int h = r1 - r0 + 1;
        const unsigned want = (1u << (c1 - c0 + 1)) - 1;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(fRun.data() + size_t(r0) * size_t(fCells) + size_t(c0)));
        if ((unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(h - 1))))) & want) == want)
            return TAnswer::Inside;
        if ((unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(char(1 - h))))) & want) == want)
            return TAnswer::Outside;
        return TAnswer::Unknown;
    }
#else
    const int c0 = Column(x0), c1 = Column(x1), r0 = Row(y0), r1 = Row(y1);
#endif
    // The cells under the box: inside when each of its lowest row starts a run of inside cells
    // up to its top row, outside alike, sixteen at a time; a box taller than the longest run
    // taken in slices.
    bool in = true, out = true;
    for (int r = r0; r <= r1 && (in || out); r += kLongest) {
        const int h = std::min(r1 - r + 1, kLongest);
        const std::int8_t *row = fRun.data() + size_t(r) * size_t(fCells);
        for (int c = c0; c <= c1 && (in || out); c += 16) {
            const unsigned want = (1u << std::min(c1 - c + 1, 16)) - 1;
            unsigned runsIn = 0, runsOut = 0;
#if defined(__SSE2__)
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + c));
            runsIn = unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(h - 1)))));
            runsOut = unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(char(1 - h)))));
#else
            for (int k = 0; k < 16; ++k) {
                runsIn |= unsigned(row[c + k] >= h) << k;
                runsOut |= unsigned(row[c + k] <= -h) << k;
            }
#endif
            in = in && (runsIn & want) == want;
            out = out && (runsOut & want) == want;
        }
    }
    return in ? TAnswer::Inside : out ? TAnswer::Outside : TAnswer::Unknown;
}

TFigureCells::TWholeFrame TFigureCells::WholeFrame(const TRealPoint &Origin) const
{
    TWholeFrame f;
    f.Empty = fEmpty;
    if (!fKnown || fEmpty)
        return f;
    // Whole numbers X0, Y0 near the grid's corner: a box's sides less them stay within the range
    // of whole numbers for boxes within 1e9 of zero.
    const double x0 = Origin.X + fX0, y0 = Origin.Y + fY0;
    if (!(std::fabs(x0) < 1e9 && std::fabs(y0) < 1e9))
        return f;
    f.Known = true;
    f.X0 = std::int32_t(std::floor(x0));
    f.Y0 = std::int32_t(std::floor(y0));
    f.FracX = float(x0 - f.X0);
    f.FracY = float(y0 - f.Y0);
    f.PerW = float(fPerW);
    f.PerH = float(fPerH);
    // The half a whole box is widened by, and a thousandth of a cell, far above the rounding of
    // the arithmetic in floats (within some 250 cells of the grid's corner, a cell's index is
    // off by less than 1e-4 of a cell; farther, the index clamps either way).
    f.SlackW = float(0.5 * fPerW + 1e-3);
    f.SlackH = float(0.5 * fPerH + 1e-3);
    return f;
}

void TFigureCells::ClassifyWhole(const TWholeFrame &F, const std::int32_t *MinX, const std::int32_t *MinY, const std::int32_t *MaxX,
                                 const std::int32_t *MaxY, unsigned &In, unsigned &Out, unsigned &Judged) const
{
    In = Out = Judged = 0;
    if (F.Empty) {
        Out = Judged = 0xF;
        return;
    }
    if (!F.Known)
        return;
#if defined(__x86_64__) || defined(__i386__)
    if (gWideCells) {
        ClassifyWholeWide(F, MinX, MinY, MaxX, MaxY, In, Out, Judged);
        return;
    }
#endif
#if defined(__SSE2__)
    const auto load = [](const std::int32_t *v) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(v)); };
    const __m128 zero = _mm_setzero_ps(), last = _mm_set1_ps(float(fCells - 1));
    // The cell index of each side, clamped to the grid: the low sides moved down by the slack,
    // the high ones up.
    const auto cell = [&](const std::int32_t *v, std::int32_t at, float frac, float per, float slack) {
        const __m128 t = _mm_mul_ps(_mm_sub_ps(_mm_cvtepi32_ps(_mm_sub_epi32(load(v), _mm_set1_epi32(at))), _mm_set1_ps(frac)), _mm_set1_ps(per));
        return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_add_ps(t, _mm_set1_ps(slack)), zero), last));
    };
    alignas(16) std::int32_t c0[4], r0[4], c1[4], r1[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(c0), cell(MinX, F.X0, F.FracX, F.PerW, -F.SlackW));
    _mm_store_si128(reinterpret_cast<__m128i *>(r0), cell(MinY, F.Y0, F.FracY, F.PerH, -F.SlackH));
    _mm_store_si128(reinterpret_cast<__m128i *>(c1), cell(MaxX, F.X0, F.FracX, F.PerW, F.SlackW));
    _mm_store_si128(reinterpret_cast<__m128i *>(r1), cell(MaxY, F.Y0, F.FracY, F.PerH, F.SlackH));
    for (unsigned j = 0; j < 4; ++j) {
        const int h = r1[j] - r0[j] + 1, w = c1[j] - c0[j] + 1;
        if (h > kLongest || w > 32)
            continue;
        // As Classify: the runs of the box's lowest row, 32 cells at most.
        const std::int8_t *row = fRun.data() + size_t(r0[j]) * size_t(fCells) + size_t(c0[j]);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row)), b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 16));
        const __m128i inH = _mm_set1_epi8(char(h - 1)), outH = _mm_set1_epi8(char(1 - h));
        const std::uint32_t want = std::uint32_t((std::uint64_t(1) << w) - 1);
        const std::uint32_t runsIn = std::uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi8(a, inH))) | std::uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi8(b, inH))) << 16;
        const std::uint32_t runsOut = std::uint32_t(_mm_movemask_epi8(_mm_cmplt_epi8(a, outH))) | std::uint32_t(_mm_movemask_epi8(_mm_cmplt_epi8(b, outH))) << 16;
        Judged |= 1u << j;
        In |= unsigned((runsIn & want) == want) << j;
        Out |= unsigned((runsOut & want) == want) << j;
    }
#else
    (void)MinX;
    (void)MinY;
    (void)MaxX;
    (void)MaxY;
#endif
}

bool TFigureCells::AppendQuads(std::span<const TRealPoint> Vertices, std::vector<float> &Quads)
{
    for (const TRealPoint &v : Vertices)
        if (!(std::fabs(v.X) <= kQuadReach && std::fabs(v.Y) <= kQuadReach))
            return false;
    const size_t n = Vertices.size();
    for (size_t place = 0; place < (n + 3) / 4 * 4; place += 4) {
        float x[4], y[4];
        for (size_t j = 0; j < 4; ++j) {
            const TRealPoint &v = Vertices[QuadVertex(place + j, n)];
            x[j] = float(v.X);
            y[j] = float(v.Y);
        }
        Quads.insert(Quads.end(), x, x + 4);
        Quads.insert(Quads.end(), y, y + 4);
    }
    return true;
}

#if defined(__x86_64__) || defined(__i386__)
// As the narrow way, each box's 32 cells in one load; every box read, those not looked at left
// out by the bits.
__attribute__((target("avx2"))) void TFigureCells::ClassifyWholeWide(const TWholeFrame &F, const std::int32_t *MinX, const std::int32_t *MinY,
                                                                    const std::int32_t *MaxX, const std::int32_t *MaxY, unsigned &In, unsigned &Out,
                                                                    unsigned &Judged) const
{
    const auto load = [](const std::int32_t *v) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(v)); };
    const __m128 zero = _mm_setzero_ps(), last = _mm_set1_ps(float(fCells - 1));
    const auto cell = [&](const std::int32_t *v, std::int32_t at, float frac, float per, float slack) {
        const __m128 t = _mm_mul_ps(_mm_sub_ps(_mm_cvtepi32_ps(_mm_sub_epi32(load(v), _mm_set1_epi32(at))), _mm_set1_ps(frac)), _mm_set1_ps(per));
        return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_add_ps(t, _mm_set1_ps(slack)), zero), last));
    };
    const __m128i c0 = cell(MinX, F.X0, F.FracX, F.PerW, -F.SlackW), r0 = cell(MinY, F.Y0, F.FracY, F.PerH, -F.SlackH);
    const __m128i c1 = cell(MaxX, F.X0, F.FracX, F.PerW, F.SlackW), r1 = cell(MaxY, F.Y0, F.FracY, F.PerH, F.SlackH);
    // Less one: the height and width of each box, looked at below kLongest rows and 33 cells.
    const __m128i h = _mm_sub_epi32(r1, r0), w = _mm_sub_epi32(c1, c0);
    Judged = unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(_mm_cmplt_epi32(h, _mm_set1_epi32(kLongest)), _mm_cmplt_epi32(w, _mm_set1_epi32(32))))));
    alignas(16) std::int32_t at[4], hs[4], ws[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(at), _mm_add_epi32(_mm_mullo_epi16(r0, _mm_set1_epi32(fCells)), c0));
    _mm_store_si128(reinterpret_cast<__m128i *>(hs), h);
    _mm_store_si128(reinterpret_cast<__m128i *>(ws), w);
    unsigned in = 0, out = 0;
    for (unsigned j = 0; j < 4; ++j) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(fRun.data() + at[j]));
        const std::uint32_t want = std::uint32_t((std::uint64_t(2) << (ws[j] & 31)) - 1);
        const std::uint32_t runsIn = std::uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(char(hs[j])))));
        const std::uint32_t runsOut = std::uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(char(-hs[j])), v)));
        in |= unsigned((runsIn & want) == want) << j;
        out |= unsigned((runsOut & want) == want) << j;
    }
    In = in & Judged;
    Out = out & Judged;
}
#endif
