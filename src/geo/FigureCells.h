#pragma once
// The plane about a set of figures cut into a grid of cells, each known to lie inside the
// figures (within an odd number of them), outside them, or near a side; so that a box is
// answered without testing points: every point of it held by TBandedFigure's test taken over
// the figures (held by an odd number), none, or not known. A cell counts as near a side within
// kMargin of one, or in the height band of a side so flat that the side test's rounding could
// turn it; elsewhere the side test gives the plain crossing count.
#include "geo/VLGeometry.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

class TFigureCells
{
public:
    enum class TAnswer { Inside, Outside, Unknown };
    static constexpr double kMargin = 0.1;
    static constexpr double kFlat = 0.01;

    // Nothing known.
    TFigureCells() = default;
    // A grid of Cells x Cells (4 to 250) over the figures; a figure of fewer than three
    // vertices holds nothing. A figure with a vertex that is not finite leaves nothing known.
    TFigureCells(const std::vector<const TRealPointsArr *> &Figures, int Cells);

    TAnswer Classify(const TRealRect &Box) const;
    TAnswer Classify(const TRealPoint &P) const
    {
        if (!fKnown || !std::isfinite(P.X) || !std::isfinite(P.Y))
            return TAnswer::Unknown;
        if (fEmpty)
            return TAnswer::Outside;
        const std::int8_t v = fSquares[size_t(Row(P.Y)) * size_t(fCells) + size_t(Column(P.X))];
        return v > 0 ? TAnswer::Inside : v < 0 ? TAnswer::Outside : TAnswer::Unknown;
    }

    // Boxes of whole numbers (within 1e9 of zero) in coordinates where the cells' plane lies at
    // Origin (a point P there is P - Origin here), each with its exact box within one half of
    // it, sixteen at a time. A box's low sides less Low (its high sides less High) times Per are
    // its sides' places in cells, moved out by the half and a thousandth of a cell.
    struct TWholeFrame
    {
        bool Known = false, Empty = false;
        std::int32_t X0 = 0, Y0 = 0;
        float LowX = 0, HighX = 0, LowY = 0, HighY = 0, PerW = 0, PerH = 0;
    };
    TWholeFrame WholeFrame(const TRealPoint &Origin) const;
    // Bit j (j < 16) of In (Out) set when every point of the exact box within box j (MinX[j] to
    // MaxX[j], MinY[j] to MaxY[j]) is answered inside (outside) by Classify, of Judged when it
    // was looked at (no side of it longer than kLongest cells): a box judged neither inside nor
    // outside lies near a side. Two reads a box, of the squares from its corners.
    void ClassifyGroup(const TWholeFrame &F, const std::int32_t *MinX, const std::int32_t *MinY, const std::int32_t *MaxX,
                       const std::int32_t *MaxY, unsigned &In, unsigned &Out, unsigned &Judged) const;
    // Bit j (j < 16) of In set for a point j of Which (X[j], Y[j], whole numbers in
    // ClassifyGroup's coordinates) when every point within one half of it is answered inside by
    // Classify. One read a point, of the square from its cell.
    void ClassifyGroupPoints(const TWholeFrame &F, const std::int32_t *X, const std::int32_t *Y, unsigned Which, unsigned &In) const;
    // How many boxes (points) ClassifyGroup (ClassifyGroupPoints) judges at once: 16, 8 or 1, at
    // most as many as the processor can (so that every way can be checked on one machine).
    // Gives the number before.
    static int SetGroupLanes(int Lanes);

    // The points At + V for V in Vertices (each sum as a point's own): Inside when one of them
    // is answered inside, else Outside when every one is answered outside, else Unknown. A sum
    // that is no number or infinite lands in an outer cell (outside, or near a flat side), never
    // inside; the side test holds no such point.
    TAnswer ClassifyAny(const TRealPoint &At, std::span<const TRealPoint> Vertices) const
    {
        if (!fKnown)
            return TAnswer::Unknown;
        if (fEmpty)
            return TAnswer::Outside;
        // Four vertices between the looks at the answer, without a branch on the cells' answers,
        // which vary from vertex to vertex: each four a quarter of the figure apart, so that a
        // figure across a side meets the inside early.
        bool out = true;
        const size_t n = Vertices.size(), apart = (n + 3) / 4;
        for (size_t from = 0; from < apart; ++from) {
            bool in = false;
            for (size_t k = from; k < n; k += apart) {
                const std::int8_t cell = fSquares[CellOf(At, Vertices[k])];
                in |= cell > 0;
                out &= cell < 0;
            }
            if (in)
                return TAnswer::Inside;
        }
        return out ? TAnswer::Outside : TAnswer::Unknown;
    }

    // The largest coordinate of a vertex, and the largest side of a grid, taken in floats.
    static constexpr double kQuadReach = 1e4;
    // Appends Vertices to Quads in floats, four at a time (the X of four, then their Y), each
    // four those ClassifyAny takes together, the last four filled with repeats of its first;
    // false, with nothing appended, when a coordinate is no number or beyond kQuadReach.
    static bool AppendQuads(std::span<const TRealPoint> Vertices, std::vector<float> &Quads);
    // The vertex (of Count) that AppendQuads put at Place.
    static size_t QuadVertex(size_t Place, size_t Count)
    {
        const size_t apart = (Count + 3) / 4, from = Place / 4, k = from + Place % 4 * apart;
        return k < Count ? k : from;
    }
    // Whether ClassifyAnyQuads answers: the grid within kQuadReach.
    bool TakesQuads() const { return fTakesQuads; }
    // ClassifyAny for the vertices AppendQuads packed into Quads, their cells found in floats:
    // a point within some millimetres of a cell's edge may take the neighbouring cell's answer,
    // which holds for it as well (the cells' margin is far wider). Only where TakesQuads.
    TAnswer ClassifyAnyQuads(const TRealPoint &At, std::span<const float> Quads) const
    {
        if (!fKnown)
            return TAnswer::Unknown;
        if (fEmpty)
            return TAnswer::Outside;
        // Inside when a cell's square is above 0; outside when every one is below.
        const TQuadFrame f = QuadFrame(At);
        int most = -1;
        for (size_t q = 0; q + 8 <= Quads.size(); q += 8) {
            alignas(16) std::uint32_t cell[4];
            QuadCells(f, Quads.data() + q, cell);
            const int m = std::max(std::max(fSquares[cell[0]], fSquares[cell[1]]), std::max(fSquares[cell[2]], fSquares[cell[3]]));
            if (m > 0)
                return TAnswer::Inside;
            most = std::max(most, m);
        }
        return most < 0 ? TAnswer::Outside : TAnswer::Unknown;
    }
    // Calls Near(place) for each place of Quads (as QuadVertex takes it) whose point
    // ClassifyAnyQuads found in a cell near a side (each place when nothing is known).
    template <class TNear>
    void ForEachNearInQuads(const TRealPoint &At, std::span<const float> Quads, TNear &&Near) const
    {
        if (!fKnown) {
            for (size_t place = 0; place < Quads.size() / 2; ++place)
                Near(place);
            return;
        }
        if (fEmpty)
            return;
        const TQuadFrame f = QuadFrame(At);
        for (size_t q = 0; q + 8 <= Quads.size(); q += 8) {
            alignas(16) std::uint32_t cell[4];
            QuadCells(f, Quads.data() + q, cell);
            for (size_t j = 0; j < 4; ++j)
                if (fSquares[cell[j]] == 0)
                    Near(q / 2 + j);
        }
    }

private:
    static constexpr int kLongest = 127;

    // A shift in cells (a number that is none stays none; a far one lands beyond the grid
    // either way: cells are at least 2 kMargin / 250 wide, a vertex's shift far within the
    // clamp).
    struct TQuadFrame
    {
        float X, Y;
    };
    TQuadFrame QuadFrame(const TRealPoint &At) const
    {
        return {float(std::clamp((At.X - fX0) * fPerW, -1e9, 1e9)), float(std::clamp((At.Y - fY0) * fPerH, -1e9, 1e9))};
    }
#if defined(__x86_64__) || defined(__i386__)
    __attribute__((target("avx2"))) void ClassifyGroupWide(const TWholeFrame &F, const std::int32_t *MinX, const std::int32_t *MinY,
                                                           const std::int32_t *MaxX, const std::int32_t *MaxY, unsigned &In, unsigned &Out,
                                                           unsigned &Judged) const;
    __attribute__((target("avx512f,avx512bw"))) void ClassifyGroupWidest(const TWholeFrame &F, const std::int32_t *MinX, const std::int32_t *MinY,
                                                                         const std::int32_t *MaxX, const std::int32_t *MaxY, unsigned &In,
                                                                         unsigned &Out, unsigned &Judged) const;
    __attribute__((target("avx2"))) unsigned ClassifyGroupPointsWide(const TWholeFrame &F, const std::int32_t *X, const std::int32_t *Y) const;
    __attribute__((target("avx512f,avx512bw"))) unsigned ClassifyGroupPointsWidest(const TWholeFrame &F, const std::int32_t *X,
                                                                                   const std::int32_t *Y, unsigned Which) const;
#endif
    // The cells of the four points of a quad at F.
    void QuadCells(const TQuadFrame &F, const float *Quad, std::uint32_t *Cell) const
    {
#if defined(__SSE2__)
        // The larger of 0 and a number that is none is 0, as CellOf takes it; a row times the
        // cells a row is below 65536.
        const __m128 zero = _mm_setzero_ps(), last = _mm_set1_ps(float(fCells - 1));
        const __m128 x = _mm_add_ps(_mm_set1_ps(F.X), _mm_mul_ps(_mm_loadu_ps(Quad), _mm_set1_ps(fPerWf)));
        const __m128 y = _mm_add_ps(_mm_set1_ps(F.Y), _mm_mul_ps(_mm_loadu_ps(Quad + 4), _mm_set1_ps(fPerHf)));
        const __m128i c = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(x, zero), last));
        const __m128i r = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(y, zero), last));
        _mm_store_si128(reinterpret_cast<__m128i *>(Cell), _mm_add_epi32(_mm_mullo_epi16(r, _mm_set1_epi32(fCells)), c));
#else
        const auto index = [this](float t) { return !(t >= 0) ? 0u : t >= float(fCells - 1) ? std::uint32_t(fCells - 1) : std::uint32_t(t); };
        for (size_t j = 0; j < 4; ++j)
            Cell[j] = index(F.Y + Quad[4 + j] * fPerHf) * std::uint32_t(fCells) + index(F.X + Quad[j] * fPerWf);
#endif
    }

    int Column(double X) const
    {
        const double t = (X - fX0) * fPerW;
        return !(t >= 0) ? 0 : t >= fCells ? fCells - 1 : int(t);
    }
    int Row(double Y) const
    {
        const double t = (Y - fY0) * fPerH;
        return !(t >= 0) ? 0 : t >= fCells ? fCells - 1 : int(t);
    }
    // The cell of At + V by Row and Column, both coordinates at once by the same arithmetic.
    size_t CellOf(const TRealPoint &At, const TRealPoint &V) const
    {
#if defined(__SSE2__)
        // The larger of 0 and a number that is none is 0, as Row and Column take it.
        const __m128d p = _mm_add_pd(_mm_loadu_pd(&V.X), _mm_loadu_pd(&At.X));
        const __m128d t = _mm_mul_pd(_mm_sub_pd(p, _mm_set_pd(fY0, fX0)), _mm_set_pd(fPerH, fPerW));
        const __m128i cr = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(t, _mm_setzero_pd()), _mm_set1_pd(double(fCells - 1))));
        return size_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(cr, 1))) * size_t(fCells) + size_t(_mm_cvtsi128_si32(cr));
#else
        return size_t(Row(V.Y + At.Y)) * size_t(fCells) + size_t(Column(V.X + At.X));
#endif
    }

    bool fKnown = false;
    bool fEmpty = false; // no figure holds anything
    bool fTakesQuads = false;
    float fPerWf = 1, fPerHf = 1;
    int fCells = 0;
    double fX0 = 0, fY0 = 0, fW = 1, fH = 1, fPerW = 1, fPerH = 1;
    // By rows, a byte a cell: for a cell inside the run of inside cells from it up its column
    // (towards higher rows, at most kLongest), for one outside minus the run of outside cells,
    // 0 for one near a side; then 32 bytes, so that a row's last cells load as 32. A box is
    // answered by the bytes of its lowest row alone (of every kLongest-th for a taller one): at
    // 128 cells a side 16 KB, a box a cache line. Read for boxes alone.
    std::vector<std::int8_t> fRun;
    // By rows, a byte a cell: for a cell inside the side of the largest square of inside cells
    // from it towards higher rows and columns (at most kLongest), for one outside minus that of
    // outside cells, 0 for one near a side; then 4 bytes, so that each cell loads as the lowest
    // byte of 4. Its sign is a cell's answer: points are answered by it, on the lines the
    // group judges have just read.
    std::vector<std::int8_t> fSquares;
};
