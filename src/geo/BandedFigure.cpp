/*
 * Answers whether a point hits a polygon without testing every side. The constructor cuts the
 * figure's height into equal horizontal bands and lists for each band the sides that reach it;
 * HitPoint then tests just the sides of the point's band. Where no bands were built, it walks
 * through all sides instead.
 */
#include "geo/BandedFigure.h"
#include <cmath>

TBandedFigure::TBandedFigure(const TVertexArr &Figure) : fPoints(Figure.vertexes)
{
    const size_t n = fPoints.size();
    if (n < 3)
        return;
    double lo = fPoints[0].Y, hi = lo;
    for (const TRealPoint &p : fPoints) {
        lo = std::min(lo, p.Y);
        hi = std::max(hi, p.Y);
    }
    // An infinite height cannot be divided into bands; fBanded is then not set here and HitPoint
    // scans every side.
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return;
    fY0 = lo - banded_figure::kHitNear;
    const double height = hi - lo + 2 * banded_figure::kHitNear;
    const size_t bands = std::clamp<size_t>(n, 1, 4096);
    fStep = height / double(bands);
    fFirst.assign(bands + 1, 0);
    // Each side in every band its near range reaches (a side the test would skip may come too).
    auto bandOf = [&](double Y) { return std::min(bands - 1, size_t(std::max(0.0, (Y - fY0) / fStep))); };
    // The band range of each side is kept so that the counting pass and the filling pass agree
    // exactly.
    std::vector<std::pair<size_t, size_t>> spans(n);
    for (size_t i = 0; i < n; ++i) {
        const TRealPoint &org = fPoints[i], &dest = fPoints[i + 1 < n ? i + 1 : 0];
        spans[i] = {bandOf(std::min(org.Y, dest.Y) - banded_figure::kHitNear), bandOf(std::max(org.Y, dest.Y) + banded_figure::kHitNear)};
        for (size_t b = spans[i].first; b <= spans[i].second; ++b)
            ++fFirst[b + 1];
    }
    // Running sums turn counts into start offsets: counts 2, 1, 3 become 0, 2, 3, 6, and band b
    // owns fSides from fFirst[b] up to fFirst[b + 1].
    for (size_t b = 0; b < bands; ++b)
        fFirst[b + 1] += fFirst[b];
    fSides.resize(fFirst[bands]);
    // A separate write cursor per band, so that fFirst keeps the starts.
    std::vector<std::uint32_t> fill(fFirst.begin(), fFirst.end() - 1);
    for (size_t i = 0; i < n; ++i)
        for (size_t b = spans[i].first; b <= spans[i].second; ++b)
            fSides[fill[b]++] = std::uint32_t(i);
    fBanded = true;
}

bool TBandedFigure::HitPoint(const TRealPoint &P) const
{
    const size_t n = fPoints.size();
    if (n < 3 || !(std::isfinite(P.X) && std::isfinite(P.Y)))
        return false;
    bool inside = false;
    if (!fBanded) {
        for (size_t i = 0; i < n; ++i)
            if (banded_figure::HitSide(P, fPoints[i], fPoints[i + 1 < n ? i + 1 : 0], inside))
                return true;
        return inside;
    }
    const size_t bands = fFirst.size() - 1;
    // Above or below every side's near range: no side counts.
    const double at = (P.Y - fY0) / fStep;
    // Must precede the cast to size_t, which is undefined for negative or huge values. The spare
    // band above tolerates rounding at the top edge, and the clamp below puts such points in the
    // last band.
    if (!(at >= 0) || at >= double(bands) + 1)
        return false;
    // Every side reaching the point's height is in the point's band.
    const size_t b = std::min(bands - 1, size_t(at));
    for (std::uint32_t k = fFirst[b]; k < fFirst[b + 1]; ++k) {
        const size_t i = fSides[k];
        if (banded_figure::HitSide(P, fPoints[i], fPoints[i + 1 < n ? i + 1 : 0], inside))
            return true;
    }
    return inside;
}

