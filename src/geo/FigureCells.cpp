#include "geo/FigureCells.h"
#include <algorithm>
#include <bit>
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

// The cell of a side V less At, Less (ClassifyGroup's arithmetic in floats), clamped to Last.
int SideCell(std::int32_t V, std::int32_t At, float Less, float Per, float Last)
{
    return int(std::min(std::max((float(V - At) - Less) * Per, 0.0f), Last));
}

#if defined(__x86_64__) || defined(__i386__)
const bool kCellsAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
const bool kCellsAvx512 = kCellsAvx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
int gGroupLanes = kCellsAvx512 ? 16 : kCellsAvx2 ? 8 : 1;
#endif

} // namespace

int TFigureCells::SetGroupLanes(int Lanes)
{
#if defined(__x86_64__) || defined(__i386__)
    const int was = gGroupLanes;
    gGroupLanes = Lanes >= 16 && kCellsAvx512 ? 16 : Lanes >= 8 && kCellsAvx2 ? 8 : 1;
    return was;
#else
    (void)Lanes;
    return 1;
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
    // The squares from the last row and column back, each by the three it overlaps; beyond the
    // grid each cell of its last row and column goes on unchanged, as the cells' answers do.
    fSquares.assign(size_t(n) * size_t(n) + 4, 0);
    const auto square = [this, n](int R, int C) { return int(fSquares[size_t(R) * size_t(n) + size_t(C)]); };
    for (int r = n - 1; r >= 0; --r)
        for (int c = n - 1; c >= 0; --c) {
            const std::uint8_t v = cell[size_t(r) * size_t(n) + size_t(c)];
            if (v == kNear)
                continue;
            const int sign = v == kIn ? 1 : -1;
            const int most = r + 1 == n && c + 1 == n ? kLongest
                : r + 1 == n                          ? sign * square(r, c + 1)
                : c + 1 == n                          ? sign * square(r + 1, c)
                                                      : std::min({sign * square(r + 1, c), sign * square(r, c + 1), sign * square(r + 1, c + 1)});
            fSquares[size_t(r) * size_t(n) + size_t(c)] = std::int8_t(sign * std::min(kLongest, std::max(most, 0) + 1));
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
    // The half a whole box is widened by, and a thousandth of a cell, far above the rounding of
    // the arithmetic in floats (within some 250 cells of the grid's corner, a cell's index is
    // off by less than 1e-4 of a cell; farther, the index clamps either way).
    const double fracX = x0 - f.X0, fracY = y0 - f.Y0, slackW = 0.5 + 1e-3 * fW, slackH = 0.5 + 1e-3 * fH;
    f.LowX = float(fracX + slackW);
    f.HighX = float(fracX - slackW);
    f.LowY = float(fracY + slackH);
    f.HighY = float(fracY - slackH);
    f.PerW = float(fPerW);
    f.PerH = float(fPerH);
    return f;
}

// Why a box is judged as Classify judges it: each side's cell is found as Classify finds it
// (the floats' rounding far within the slack), moved out by the half and the slack and clamped
// to the grid as Classify clamps. The box's cells lie within two squares of Side cells, one
// from its first cell, one to its last but from no cell before its first: both of cells of one
// kind (those beyond the grid as the last row's and column's), so are the box's, and Classify
// answers that kind of them (runs taller than kLongest taken in slices). A box no more than
// twice as long as wide is the squares' union (within the grid, or beyond its last row and
// column); a longer one is judged by more cells.
void TFigureCells::ClassifyGroup(const TWholeFrame &F, const std::int32_t *MinX, const std::int32_t *MinY, const std::int32_t *MaxX,
                                 const std::int32_t *MaxY, unsigned &In, unsigned &Out, unsigned &Judged) const
{
    In = Out = Judged = 0;
    if (F.Empty) {
        Out = Judged = 0xFFFF;
        return;
    }
    if (!F.Known)
        return;
#if defined(__x86_64__) || defined(__i386__)
    if (gGroupLanes == 16) {
        ClassifyGroupWidest(F, MinX, MinY, MaxX, MaxY, In, Out, Judged);
        return;
    }
    if (gGroupLanes == 8) {
        ClassifyGroupWide(F, MinX, MinY, MaxX, MaxY, In, Out, Judged);
        return;
    }
#endif
    // The same arithmetic as the wide ways, a box at a time.
    const float last = float(fCells - 1);
    for (unsigned j = 0; j < 16; ++j) {
        const int c0 = SideCell(MinX[j], F.X0, F.LowX, F.PerW, last), r0 = SideCell(MinY[j], F.Y0, F.LowY, F.PerH, last);
        const int c1 = std::max(SideCell(MaxX[j], F.X0, F.HighX, F.PerW, last), c0);
        const int r1 = std::max(SideCell(MaxY[j], F.Y0, F.HighY, F.PerH, last), r0);
        const int w = c1 - c0 + 1, h = r1 - r0 + 1, side = std::max(std::min(w, h), (std::max(w, h) + 1) >> 1);
        const int a = fSquares[size_t(r0) * size_t(fCells) + size_t(c0)];
        const int b = fSquares[size_t(std::max(r1 - side + 1, r0)) * size_t(fCells) + size_t(std::max(c1 - side + 1, c0))];
        const unsigned looked = side <= kLongest;
        Judged |= looked << j;
        In |= (looked & unsigned(a >= side && b >= side)) << j;
        Out |= (looked & unsigned(a <= -side && b <= -side)) << j;
    }
}

// Why a point is judged so: its cells from its lowest to its highest within the half and the
// slack are found as ClassifyGroup finds a box's, and lie within the square of the longer of
// their runs from the first (beyond the grid as the last row's and column's); a square of
// inside cells holds every point the cells answer for there.
void TFigureCells::ClassifyGroupPoints(const TWholeFrame &F, const std::int32_t *X, const std::int32_t *Y, unsigned Which, unsigned &In) const
{
    In = 0;
    if (F.Empty || !F.Known || !Which)
        return;
#if defined(__x86_64__) || defined(__i386__)
    if (gGroupLanes == 16) {
        In = ClassifyGroupPointsWidest(F, X, Y, Which);
        return;
    }
#endif
    const float last = float(fCells - 1);
    for (unsigned w = Which; w; w &= w - 1) {
        const unsigned j = unsigned(std::countr_zero(w));
        const int c0 = SideCell(X[j], F.X0, F.LowX, F.PerW, last), r0 = SideCell(Y[j], F.Y0, F.LowY, F.PerH, last);
        const int c1 = std::max(SideCell(X[j], F.X0, F.HighX, F.PerW, last), c0), r1 = std::max(SideCell(Y[j], F.Y0, F.HighY, F.PerH, last), r0);
        const int side = std::max(c1 - c0, r1 - r0) + 1;
        In |= unsigned(fSquares[size_t(r0) * size_t(fCells) + size_t(c0)] >= side) << j;
    }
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
namespace {

// The cells of eight sides V less At, Less (ClassifyGroup's arithmetic), clamped to Last.
__attribute__((target("avx2"))) inline __m256i SideCells8(__m256i V, std::int32_t At, float Less, float Per, float Last)
{
    const __m256i v = _mm256_sub_epi32(V, _mm256_set1_epi32(At));
    const __m256 t = _mm256_mul_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(v), _mm256_set1_ps(Less)), _mm256_set1_ps(Per));
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(t, _mm256_setzero_ps()), _mm256_set1_ps(Last)));
}

__attribute__((target("avx2"))) inline __m256i Load8(const std::int32_t *V)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(V));
}

// The same for sixteen (by the forms with a mask, every lane set, as the plain forms leave a
// lane undefined that the compiler takes for one read before it is set).
constexpr __mmask16 kEvery = 0xFFFF;

__attribute__((target("avx512f"))) inline __m512i SideCells16(__m512i V, std::int32_t At, float Less, float Per, float Last)
{
    const __m512i v = _mm512_sub_epi32(V, _mm512_set1_epi32(At));
    const __m512 t = _mm512_mul_ps(_mm512_sub_ps(_mm512_maskz_cvtepi32_ps(kEvery, v), _mm512_set1_ps(Less)), _mm512_set1_ps(Per));
    return _mm512_maskz_cvttps_epi32(kEvery, _mm512_maskz_min_ps(kEvery, _mm512_maskz_max_ps(kEvery, t, _mm512_setzero_ps()), _mm512_set1_ps(Last)));
}

// The bytes at Base + At (each read as the lowest of 4).
__attribute__((target("avx512f"))) inline __m512i Bytes16(const std::int8_t *Base, __m512i At)
{
    const __m512i word = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), kEvery, At, Base, 1);
    return _mm512_maskz_srai_epi32(kEvery, _mm512_maskz_slli_epi32(kEvery, word, 24), 24);
}

} // namespace

// Eight boxes at a time: the two squares of each gathered at once.
__attribute__((target("avx2"))) void TFigureCells::ClassifyGroupWide(const TWholeFrame &F, const std::int32_t *MinX, const std::int32_t *MinY,
                                                                    const std::int32_t *MaxX, const std::int32_t *MaxY, unsigned &In, unsigned &Out,
                                                                    unsigned &Judged) const
{
    const float last = float(fCells - 1);
    const __m256i one = _mm256_set1_epi32(1), zero = _mm256_setzero_si256(), cells = _mm256_set1_epi32(fCells);
    const int *squares = reinterpret_cast<const int *>(fSquares.data());
    unsigned in = 0, out = 0, judged = 0;
    for (unsigned k = 0; k < 16; k += 8) {
        const __m256i c0 = SideCells8(Load8(MinX + k), F.X0, F.LowX, F.PerW, last), r0 = SideCells8(Load8(MinY + k), F.Y0, F.LowY, F.PerH, last);
        const __m256i c1 = _mm256_max_epi32(SideCells8(Load8(MaxX + k), F.X0, F.HighX, F.PerW, last), c0);
        const __m256i r1 = _mm256_max_epi32(SideCells8(Load8(MaxY + k), F.Y0, F.HighY, F.PerH, last), r0);
        const __m256i w = _mm256_add_epi32(_mm256_sub_epi32(c1, c0), one), h = _mm256_add_epi32(_mm256_sub_epi32(r1, r0), one);
        const __m256i side = _mm256_max_epi32(_mm256_min_epi32(w, h), _mm256_srli_epi32(_mm256_add_epi32(_mm256_max_epi32(w, h), one), 1));
        // A row times the cells a row is below 65536.
        const __m256i from = _mm256_add_epi32(_mm256_mullo_epi16(r0, cells), c0);
        const __m256i back = _mm256_sub_epi32(one, side);
        const __m256i to = _mm256_add_epi32(_mm256_mullo_epi16(_mm256_max_epi32(_mm256_add_epi32(r1, back), r0), cells),
                                            _mm256_max_epi32(_mm256_add_epi32(c1, back), c0));
        const __m256i a = _mm256_srai_epi32(_mm256_slli_epi32(_mm256_i32gather_epi32(squares, from, 1), 24), 24);
        const __m256i b = _mm256_srai_epi32(_mm256_slli_epi32(_mm256_i32gather_epi32(squares, to, 1), 24), 24);
        const __m256i least = _mm256_min_epi32(a, b), most = _mm256_max_epi32(a, b), below = _mm256_sub_epi32(side, one);
        const unsigned seen = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(kLongest + 1), side))));
        judged |= seen << k;
        in |= (seen & unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(least, below))))) << k;
        out |= (seen & unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_sub_epi32(zero, below), most))))) << k;
    }
    In = in;
    Out = out;
    Judged = judged;
}

// Sixteen boxes at once.
__attribute__((target("avx512f,avx512bw"))) void TFigureCells::ClassifyGroupWidest(const TWholeFrame &F, const std::int32_t *MinX,
                                                                                  const std::int32_t *MinY, const std::int32_t *MaxX,
                                                                                  const std::int32_t *MaxY, unsigned &In, unsigned &Out,
                                                                                  unsigned &Judged) const
{
    const float last = float(fCells - 1);
    const __m512i one = _mm512_set1_epi32(1), zero = _mm512_setzero_si512(), cells = _mm512_set1_epi32(fCells);
    const __m512i c0 = SideCells16(_mm512_loadu_si512(MinX), F.X0, F.LowX, F.PerW, last), r0 = SideCells16(_mm512_loadu_si512(MinY), F.Y0, F.LowY, F.PerH, last);
    const __m512i c1 = _mm512_maskz_max_epi32(kEvery, SideCells16(_mm512_loadu_si512(MaxX), F.X0, F.HighX, F.PerW, last), c0);
    const __m512i r1 = _mm512_maskz_max_epi32(kEvery, SideCells16(_mm512_loadu_si512(MaxY), F.Y0, F.HighY, F.PerH, last), r0);
    const __m512i w = _mm512_add_epi32(_mm512_sub_epi32(c1, c0), one), h = _mm512_add_epi32(_mm512_sub_epi32(r1, r0), one);
    const __m512i longer = _mm512_maskz_srli_epi32(kEvery, _mm512_add_epi32(_mm512_maskz_max_epi32(kEvery, w, h), one), 1);
    const __m512i side = _mm512_maskz_max_epi32(kEvery, _mm512_maskz_min_epi32(kEvery, w, h), longer);
    const __m512i from = _mm512_add_epi32(_mm512_mullo_epi16(r0, cells), c0);
    const __m512i back = _mm512_sub_epi32(one, side);
    const __m512i to = _mm512_add_epi32(_mm512_mullo_epi16(_mm512_maskz_max_epi32(kEvery, _mm512_add_epi32(r1, back), r0), cells),
                                        _mm512_maskz_max_epi32(kEvery, _mm512_add_epi32(c1, back), c0));
    const __m512i a = Bytes16(fSquares.data(), from), b = Bytes16(fSquares.data(), to);
    const __mmask16 looked = _mm512_cmple_epi32_mask(side, _mm512_set1_epi32(kLongest));
    Judged = looked;
    In = _mm512_mask_cmpge_epi32_mask(looked, a, side) & _mm512_cmpge_epi32_mask(b, side);
    Out = _mm512_mask_cmple_epi32_mask(looked, _mm512_add_epi32(a, side), zero) & _mm512_cmple_epi32_mask(_mm512_add_epi32(b, side), zero);
}

// Sixteen points at once, the cells of those of Which alone read.
__attribute__((target("avx512f,avx512bw"))) unsigned TFigureCells::ClassifyGroupPointsWidest(const TWholeFrame &F, const std::int32_t *X,
                                                                                            const std::int32_t *Y, unsigned Which) const
{
    const float last = float(fCells - 1);
    const __m512i x = _mm512_loadu_si512(X), y = _mm512_loadu_si512(Y);
    const __m512i c0 = SideCells16(x, F.X0, F.LowX, F.PerW, last), r0 = SideCells16(y, F.Y0, F.LowY, F.PerH, last);
    const __m512i c1 = _mm512_maskz_max_epi32(kEvery, SideCells16(x, F.X0, F.HighX, F.PerW, last), c0);
    const __m512i r1 = _mm512_maskz_max_epi32(kEvery, SideCells16(y, F.Y0, F.HighY, F.PerH, last), r0);
    // The side less one.
    const __m512i below = _mm512_maskz_max_epi32(kEvery, _mm512_sub_epi32(c1, c0), _mm512_sub_epi32(r1, r0));
    const __m512i from = _mm512_add_epi32(_mm512_mullo_epi16(r0, _mm512_set1_epi32(fCells)), c0);
    const __m512i word = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), __mmask16(Which), from, fSquares.data(), 1);
    const __m512i a = _mm512_maskz_srai_epi32(kEvery, _mm512_maskz_slli_epi32(kEvery, word, 24), 24);
    return _mm512_mask_cmpgt_epi32_mask(__mmask16(Which), a, below);
}
#endif
