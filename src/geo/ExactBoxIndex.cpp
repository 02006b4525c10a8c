#include "geo/ExactBoxIndex.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

namespace {

// Position of (x, y) on the Hilbert curve over a 65536 x 65536 grid.
std::uint32_t HilbertIndex(std::uint32_t x, std::uint32_t y)
{
    std::uint32_t d = 0;
    for (std::uint32_t s = 1u << 15; s > 0; s >>= 1) {
        const std::uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
        d += s * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = 0xFFFF - x;
                y = 0xFFFF - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

} // namespace

TMBR TExactBoxIndex::Ordered(const TMBR &B)
{
    return {{std::min(B.Left.X, B.Right.X), std::min(B.Left.Y, B.Right.Y)}, {std::max(B.Left.X, B.Right.X), std::max(B.Left.Y, B.Right.Y)}};
}

bool TExactBoxIndex::FewAreas(const TMBR &Q, const std::vector<TWideBox> &Areas, TFewAreas &Few)
{
    const std::size_t n = Areas.size();
    Few.Count = n;
    Few.Some = 0;
    // Up to kDirectAreas areas are all compared at once: no runs. A run with no area that may
    // meet a box meets nothing.
    Few.RunQuads = n > kDirectAreas ? ((n + 3) / 4 + 3) / 4 : 0;
    std::fill_n(Few.RunMinX, 4 * Few.RunQuads, INT32_MAX);
    std::fill_n(Few.RunMinY, 4 * Few.RunQuads, INT32_MAX);
    std::fill_n(Few.RunMaxX, 4 * Few.RunQuads, INT32_MIN);
    std::fill_n(Few.RunMaxY, 4 * Few.RunQuads, INT32_MIN);
    TMBR all{{INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}};
    for (std::size_t k = 0; k < n; ++k) {
        TMBR b;
        if (!InRange(Areas[k], b))
            continue;
        b = {{std::max(b.Left.X, Q.Left.X), std::max(b.Left.Y, Q.Left.Y)}, {std::min(b.Right.X, Q.Right.X), std::min(b.Right.Y, Q.Right.Y)}};
        Few.MinX[k] = b.Left.X;
        Few.MinY[k] = b.Left.Y;
        Few.MaxX[k] = b.Right.X;
        Few.MaxY[k] = b.Right.Y;
        Few.Some |= std::uint64_t(1) << k;
        all = {{std::min(all.Left.X, b.Left.X), std::min(all.Left.Y, b.Left.Y)},
               {std::max(all.Right.X, b.Right.X), std::max(all.Right.Y, b.Right.Y)}};
        if (!Few.RunQuads)
            continue;
        const std::size_t r = k / 4;
        Few.RunMinX[r] = std::min(Few.RunMinX[r], b.Left.X);
        Few.RunMinY[r] = std::min(Few.RunMinY[r], b.Left.Y);
        Few.RunMaxX[r] = std::max(Few.RunMaxX[r], b.Right.X);
        Few.RunMaxY[r] = std::max(Few.RunMaxY[r], b.Right.Y);
    }
    Few.Union = all;
    return Few.Some != 0;
}

void TExactBoxIndex::Clear()
{
    fLevels.clear();
    fEntries.clear();
    fPoints.clear();
    fFirst.clear();
    fQuads.clear();
    fQuadFirst.clear();
    fPacked.clear();
    fRank.clear();
    fByRank.clear();
    fObjByRank.clear();
}

void TExactBoxIndex::Build(std::vector<TExactBoxEntry> Entries, const std::vector<TRealPoint> &Points, const std::vector<std::uint32_t> &First)
{
    Clear();
    const std::size_t n = Entries.size();
    if (n == 0)
        return;
    std::vector<TMBR> boxes(n);
    std::int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    for (std::size_t i = 0; i < n; ++i) {
        boxes[i] = MakeMBR(Entries[i].Box);
        const std::int64_t cx = std::int64_t(boxes[i].Left.X) + boxes[i].Right.X, cy = std::int64_t(boxes[i].Left.Y) + boxes[i].Right.Y;
        x0 = std::min(x0, cx);
        x1 = std::max(x1, cx);
        y0 = std::min(y0, cy);
        y1 = std::max(y1, cy);
    }
    // Entries in Hilbert order of their centres, so that a group of neighbours in the order is a
    // group of neighbours on the plane.
    const double sx = x1 > x0 ? 65535.0 / double(x1 - x0) : 0, sy = y1 > y0 ? 65535.0 / double(y1 - y0) : 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t cx = std::int64_t(boxes[i].Left.X) + boxes[i].Right.X, cy = std::int64_t(boxes[i].Left.Y) + boxes[i].Right.Y;
        order[i] = {HilbertIndex(std::uint32_t(double(cx - x0) * sx), std::uint32_t(double(cy - y0) * sy)), std::uint32_t(i)};
    }
    std::sort(order.begin(), order.end());
    fEntries.reserve(n);
    std::vector<TMBR> level(n);
    for (std::size_t i = 0; i < n; ++i) {
        fEntries.push_back(Entries[order[i].second]);
        level[i] = boxes[order[i].second];
    }
    if (First.size() == n + 1) {
        fPoints.reserve(Points.size());
        fFirst.reserve(n + 1);
        for (std::size_t i = 0; i < n; ++i) {
            fFirst.push_back(std::uint32_t(fPoints.size()));
            const std::uint32_t k = order[i].second;
            fPoints.insert(fPoints.end(), Points.begin() + First[k], Points.begin() + First[k + 1]);
        }
        fFirst.push_back(std::uint32_t(fPoints.size()));
        fQuadFirst.reserve(n + 1);
        fPacked.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            fQuadFirst.push_back(std::uint32_t(fQuads.size()));
            const std::span<const TRealPoint> run(fPoints.data() + fFirst[i], fPoints.data() + fFirst[i + 1]);
            fPacked.push_back(run.empty() || TFigureCells::AppendQuads(run.subspan(1), fQuads));
        }
        fQuadFirst.push_back(std::uint32_t(fQuads.size()));
    }
    fByRank.resize(n);
    std::iota(fByRank.begin(), fByRank.end(), 0u);
    std::sort(fByRank.begin(), fByRank.end(), [this](std::uint32_t a, std::uint32_t b) {
        const TExactBoxEntry &x = fEntries[a], &y = fEntries[b];
        if (x.Key != y.Key)
            return x.Key < y.Key;
        if (x.Obj != y.Obj)
            return std::less<const void *>()(x.Obj, y.Obj);
        return a < b;
    });
    fRank.resize(n);
    fObjByRank.resize(n);
    for (std::size_t r = 0; r < n; ++r) {
        fRank[fByRank[r]] = std::uint32_t(r);
        fObjByRank[r] = fEntries[fByRank[r]].Obj;
    }
    // Whether an entry's exact box lies within one of its rounded box: finite and far within the
    // range of whole boxes, where the rounding is to the nearest.
    std::vector<std::uint8_t> close(n);
    std::vector<unsigned> common(n);
    for (std::size_t i = 0; i < n; ++i) {
        const TRealRect &b = fEntries[i].Box;
        close[i] = std::fabs(b.Left) < 1e9 && std::fabs(b.Right) < 1e9 && std::fabs(b.Top) < 1e9 && std::fabs(b.Bottom) < 1e9;
        common[i] = fEntries[i].Flags;
    }
    // Each level by column, its groups padded to kFan.
    const auto add = [this](const std::vector<TMBR> &boxes) {
        TLevel l;
        l.Count = boxes.size();
        const std::size_t padded = (boxes.size() + kFan - 1) / kFan * kFan;
        for (auto *c : {&l.MinX, &l.MinY, &l.MaxX, &l.MaxY})
            c->assign(padded, 0);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            l.MinX[i] = boxes[i].Left.X;
            l.MinY[i] = boxes[i].Left.Y;
            l.MaxX[i] = boxes[i].Right.X;
            l.MaxY[i] = boxes[i].Right.Y;
        }
        fLevels.push_back(std::move(l));
    };
    std::vector<TMBR> below = std::move(level);
    add(below);
    while (below.size() > kFan) {
        std::vector<TMBR> up((below.size() + kFan - 1) / kFan);
        for (std::size_t g = 0; g < up.size(); ++g) {
            TMBR b = below[g * kFan];
            for (std::size_t i = g * kFan + 1; i < std::min((g + 1) * kFan, below.size()); ++i) {
                b.Left.X = std::min(b.Left.X, below[i].Left.X);
                b.Left.Y = std::min(b.Left.Y, below[i].Left.Y);
                b.Right.X = std::max(b.Right.X, below[i].Right.X);
                b.Right.Y = std::max(b.Right.Y, below[i].Right.Y);
            }
            up[g] = b;
        }
        add(up);
        // Each node's closeness and common flags from its children's.
        TLevel &l = fLevels.back();
        l.Close.assign(up.size(), 1);
        l.Common.assign(up.size(), ~0u);
        for (std::size_t i = 0; i < below.size(); ++i) {
            l.Close[i / kFan] &= close[i];
            l.Common[i / kFan] &= common[i];
        }
        close = l.Close;
        common = l.Common;
        below = std::move(up);
    }
}
