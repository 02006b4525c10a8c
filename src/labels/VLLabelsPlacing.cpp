// Candidate positions, conflicts, the three rules and the greedy pass of label placement.
#include "labels/VLLabelsPlacing.h"
#include "labels/VLLabelObject.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjects.h"
#include "schematic/VLCaptionObject.h"
#include "platform/core/RenderGate.h"
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <tuple>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

void TLabelCandidat::Init(TLabelPoint *Label, std::uint8_t Number, const TRealPoint &P, double W, double H)
{
    owner = Label;
    number = Number;
    double left = 0, top = 0;
    switch (Number) {
    case 0: left = P.X - W / 2; top = P.Y - H / 2; break;
    case 1: left = P.X + 1; top = P.Y - H - 1; break;
    case 2: left = P.X - W - 1; top = P.Y - H - 1; break;
    case 3: left = P.X + 1; top = P.Y + 1; break;
    default: left = P.X - W - 1; top = P.Y + 1; break;
    }
    rect.Left = left;
    rect.Top = top;
    rect.Right = left + W;
    rect.Bottom = top + H;
}

// --- Points ------------------------------------------------------------------------------------

TLabelPoint::TLabelPoint(TLabelsPlacer *Owner, void *Obj, double Width, double Height)
    : owner(Owner), obj(Obj), width(Width), height(Height)
{
}

void TLabelPoint::Build()
{
    const TRealPoint a = GetAnchor();
    const TSchemViewParams &vp = owner->ViewParams;
    const TRealPoint p{a.X * vp.dScale - vp.DeltaX, a.Y * vp.dScale - vp.DeltaY};
    candidats.clear();
    for (std::uint8_t n = 0; n < 5; ++n) {
        fSlots[n].Init(this, n, p, width, height);
        candidats.push_back(&fSlots[n]);
    }
    rect = fSlots[0].rect;
    for (const TLabelCandidat *c : candidats) {
        rect.Left = std::min(rect.Left, c->rect.Left);
        rect.Top = std::min(rect.Top, c->rect.Top);
        rect.Right = std::max(rect.Right, c->rect.Right);
        rect.Bottom = std::max(rect.Bottom, c->rect.Bottom);
    }
}

void TLabelPoint::SetPosition(const TRealRect &)
{
    owner->PointPlaced(this);
}

// --- The neighbour index -----------------------------------------------------------------------

// A grid over the points' union rectangles, its cells about the mean union size; each point is
// kept once, as a copy of its rectangle in the cell of its top left corner, live points first,
// and a query reaches back from its own top left by the largest size of a kept point. A
// rectangle over more than 64 cells, or not finite, is kept aside and tested by every query.
struct TLabelsPlacer::TGrid
{
    static constexpr long long kMaxSpan = 64;
    static float Down(double v)
    {
        const float f = float(v);
        return double(f) > v ? std::nextafter(f, -INFINITY) : f;
    }
    static float Up(double v)
    {
        const float f = float(v);
        return double(f) < v ? std::nextafter(f, INFINITY) : f;
    }
    double x0 = 0, y0 = 0, cw = 1, ch = 1;
    // The largest width and height of a kept point.
    double mw = 0, mh = 0;
    long long nx = 0, ny = 0;
    std::vector<TRealRect> rects;
    // The items by side: each point's rectangle rounded outwards to floats (a test that never
    // misses an overlap; the candidates are tested exactly after it), and its index.
    std::vector<float> il, it, ir, ib;
    std::vector<std::uint32_t> ij;
    // A cell's items are [start[c], start[c + 1]), the live ones up to live[c].
    std::vector<std::uint32_t> start, live, large;
    // The least index kept in each cell (past every index when none).
    std::vector<std::uint32_t> least;
    // Room for the items of the fullest cell.
    std::vector<std::uint32_t> hits;
    std::vector<std::uint8_t> gone;
    // Each point's Home, as of the last Build.
    std::vector<size_t> homes;

    static bool Finite(const TRealRect &r)
    {
        return std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) && std::isfinite(r.Bottom);
    }
    static long long Cell(double v, double o, double c, long long n)
    {
        return (long long)std::clamp(std::floor((v - o) / c), 0.0, double(n - 1));
    }
    // The cells a rectangle meets.
    void Range(const TRealRect &r, long long &ax, long long &ay, long long &bx, long long &by) const
    {
        ax = Cell(r.Left, x0, cw, nx);
        bx = Cell(r.Right, x0, cw, nx);
        ay = Cell(r.Top, y0, ch, ny);
        by = Cell(r.Bottom, y0, ch, ny);
    }
    // V less D, rounded down far enough to cover the rounding of the difference.
    static double Back(double V, double D) { return V - D - (std::abs(V) + D) * 1e-12; }
    // The cells holding the kept points whose rectangles may overlap a finite R.
    void Reach(const TRealRect &r, long long &ax, long long &ay, long long &bx, long long &by) const
    {
        ax = Cell(Back(r.Left, mw), x0, cw, nx);
        bx = Cell(r.Right, x0, cw, nx);
        ay = Cell(Back(r.Top, mh), y0, ch, ny);
        by = Cell(r.Bottom, y0, ch, ny);
    }
    // Cells of a rectangle kept in the grid; false: kept aside.
    bool Cells(const TRealRect &r, long long &ax, long long &ay, long long &bx, long long &by) const
    {
        if (!Finite(r))
            return false;
        Range(r, ax, ay, bx, by);
        return (bx - ax + 1) * (by - ay + 1) <= kMaxSpan;
    }
    // The cell holding point J; past every cell when kept aside.
    size_t Home(size_t J) const
    {
        long long ax, ay, bx, by;
        return Cells(rects[J], ax, ay, bx, by) ? size_t(ay * nx + ax) : size_t(nx * ny);
    }

    void Build(const std::vector<TLabelPoint *> &Points)
    {
        const size_t n = Points.size();
        rects.resize(n);
        double x1 = 0, y1 = 0, sw = 0, sh = 0;
        size_t finite = 0;
        for (size_t j = 0; j < n; ++j) {
            const TRealRect &r = rects[j] = Points[j]->rect;
            if (!Finite(r))
                continue;
            if (finite++ == 0) {
                x0 = r.Left, y0 = r.Top, x1 = r.Right, y1 = r.Bottom;
            } else {
                x0 = std::min(x0, r.Left), y0 = std::min(y0, r.Top);
                x1 = std::max(x1, r.Right), y1 = std::max(y1, r.Bottom);
            }
            sw += r.Right - r.Left;
            sh += r.Bottom - r.Top;
        }
        large.clear();
        gone.assign(n, 0);
        nx = ny = 1;
        if (finite) {
            cw = std::max(sw / double(finite), 1.0);
            ch = std::max(sh / double(finite), 1.0);
            const double limit = 4.0 * double(finite) + 64;
            while ((std::floor((x1 - x0) / cw) + 1) * (std::floor((y1 - y0) / ch) + 1) > limit) {
                cw *= 2;
                ch *= 2;
            }
            nx = (long long)std::floor((x1 - x0) / cw) + 1;
            ny = (long long)std::floor((y1 - y0) / ch) + 1;
        }
        const size_t cells = size_t(nx * ny);
        start.assign(cells + 1, 0);
        mw = mh = 0;
        homes.resize(n);
        for (size_t j = 0; j < n; ++j) {
            const size_t c = homes[j] = Home(j);
            if (c == cells) {
                large.push_back(std::uint32_t(j));
                continue;
            }
            ++start[c + 1];
            mw = std::max(mw, rects[j].Right - rects[j].Left);
            mh = std::max(mh, rects[j].Bottom - rects[j].Top);
        }
        for (size_t c = 1; c < start.size(); ++c)
            start[c] += start[c - 1];
        for (std::vector<float> *v : {&il, &it, &ir, &ib})
            v->resize(start.back());
        ij.resize(start.back());
        std::uint32_t most = 0;
        for (size_t c = 0; c < cells; ++c)
            most = std::max(most, start[c + 1] - start[c]);
        hits.resize(most);
        live.assign(start.begin() + 1, start.end());
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (size_t j = 0; j < n; ++j) {
            const size_t c = homes[j];
            if (c == cells)
                continue;
            const std::uint32_t k = fill[c]++;
            il[k] = Down(rects[j].Left), it[k] = Down(rects[j].Top), ir[k] = Up(rects[j].Right), ib[k] = Up(rects[j].Bottom);
            ij[k] = std::uint32_t(j);
        }
        least.resize(cells);
        for (size_t c = 0; c < cells; ++c)
            least[c] = start[c] < start[c + 1] ? ij[start[c]] : UINT32_MAX;
    }

    // Takes point J out of the live queries.
    void Remove(size_t J)
    {
        if (gone[J])
            return;
        gone[J] = 1;
        const size_t c = homes[J];
        if (c == size_t(nx * ny))
            return;
        for (std::uint32_t k = start[c]; k < live[c]; ++k)
            if (ij[k] == J) {
                const std::uint32_t e = --live[c];
                std::swap(il[k], il[e]), std::swap(it[k], it[e]), std::swap(ir[k], ir[e]), std::swap(ib[k], ib[e]);
                std::swap(ij[k], ij[e]);
                break;
            }
    }

    // Calls F(j) once for each point below Below (of the live ones when Live) whose union
    // rectangle overlaps R, and at most once for some that come within float rounding of it.
    template <bool Live, class F> void Scan(const TRealRect &R, F &&f, size_t Below = SIZE_MAX)
    {
        const size_t n = std::min(rects.size(), Below);
        if (!Finite(R)) {
            for (size_t j = 0; j < n; ++j)
                if (!(Live && gone[j]) && LabelRectsOverlap(R, rects[j]))
                    f(j);
            return;
        }
        for (std::uint32_t j : large) {
            if (j >= n)
                break;
            if (!(Live && gone[j]) && LabelRectsOverlap(R, rects[j]))
                f(size_t(j));
        }
        long long ax, ay, bx, by;
        Reach(R, ax, ay, bx, by);
        for (long long y = ay; y <= by; ++y)
            for (long long x = ax; x <= bx; ++x) {
                const size_t c = size_t(y * nx + x);
                const std::uint32_t end = Live ? live[c] : start[c + 1];
                for (std::uint32_t k = start[c]; k < end; ++k) {
                    const std::uint32_t j = ij[k];
                    if (j < n && R.Left < ir[k] && R.Right > il[k] && R.Top < ib[k] && R.Bottom > it[k])
                        f(size_t(j));
                }
            }
    }
    template <class F> void Near(const TRealRect &R, F &&f, size_t Below = SIZE_MAX) { Scan<false>(R, f, Below); }
    // Writes to Out the indices of the live items of cell C whose rectangles overlap (L, T, R, B);
    // gives how many. Four items are tested at a time where the processor can, the rest without
    // branches (the tests' outcomes follow no pattern a branch could learn).
    std::uint32_t Hits(size_t C, float L, float T, float R, float B, std::uint32_t *Out) const
    {
        std::uint32_t k = start[C], n = 0;
        const std::uint32_t end = live[C];
#if defined(__SSE2__)
        const __m128 l = _mm_set1_ps(L), t = _mm_set1_ps(T), r = _mm_set1_ps(R), b = _mm_set1_ps(B);
        for (; k + 4 <= end; k += 4) {
            const __m128 x = _mm_and_ps(_mm_cmplt_ps(l, _mm_loadu_ps(&ir[k])), _mm_cmpgt_ps(r, _mm_loadu_ps(&il[k])));
            const __m128 y = _mm_and_ps(_mm_cmplt_ps(t, _mm_loadu_ps(&ib[k])), _mm_cmpgt_ps(b, _mm_loadu_ps(&it[k])));
            for (unsigned m = unsigned(_mm_movemask_ps(_mm_and_ps(x, y))); m; m &= m - 1)
                Out[n++] = ij[k + unsigned(std::countr_zero(m))];
        }
#endif
        for (; k < end; ++k) {
            Out[n] = ij[k];
            n += unsigned(L < ir[k]) & unsigned(R > il[k]) & unsigned(T < ib[k]) & unsigned(B > it[k]);
        }
        return n;
    }
    // As Scan over the live points (all of them, or at least those below Below); a cell's hits
    // are gathered first, in Room (room for the fullest cell's items; none: the grid's own).
    template <class F> void NearLive(const TRealRect &R, F &&f, size_t Below = SIZE_MAX, std::uint32_t *Room = nullptr)
    {
        if (!Finite(R)) {
            Scan<true>(R, f, Below);
            return;
        }
        for (std::uint32_t j : large)
            if (!gone[j] && LabelRectsOverlap(R, rects[j]))
                f(size_t(j));
        // Rounded outwards: every item the exact sides would take passes.
        const float l = Down(R.Left), t = Down(R.Top), r = Up(R.Right), b = Up(R.Bottom);
        long long ax, ay, bx, by;
        Reach(R, ax, ay, bx, by);
        for (long long y = ay; y <= by; ++y)
            for (long long x = ax; x <= bx; ++x) {
                const size_t c = size_t(y * nx + x);
                if (least[c] >= Below)
                    continue;
                std::uint32_t *out = Room ? Room : hits.data();
                const std::uint32_t n = Hits(c, l, t, r, b, out);
                for (std::uint32_t h = 0; h < n; ++h)
                    f(size_t(out[h]));
            }
    }
};

// A tree over the working list's positions: whether a placed point or an unplaced one with all
// five candidates lies in a range, and the first unplaced point with the most candidates. The
// choice it gives and the order it leaves the list in are those of the scan.
struct TLabelsPlacer::TChoiceTree
{
    // A node in one word, written and read whole: the position of the first unplaced point with
    // the most candidates (the low half; all ones: none), that most plus one (the next byte), and
    // whether a placed point or a five-candidate one lies below.
    struct TNode
    {
        static constexpr std::uint64_t kReady = std::uint64_t(1) << 40, kFive = std::uint64_t(1) << 41;
        std::uint64_t v = 0xFFFFFFFFu;
        int At() const { return int(std::uint32_t(v)); }
        unsigned Most() const { return unsigned(v >> 32) & 0xFFu; }
        bool Marked() const { return (v & (kReady | kFive)) != 0; }
        bool operator==(const TNode &) const = default;
    };
    size_t leaves = 1;
    std::vector<TNode> nodes;

    explicit TChoiceTree(size_t Count)
    {
        while (leaves < Count)
            leaves *= 2;
        nodes.assign(2 * leaves, TNode{});
    }
    static TNode Join(const TNode &a, const TNode &b)
    {
        const std::uint64_t flags = (a.v | b.v) & (TNode::kReady | TNode::kFive);
        return {((b.Most() > a.Most() ? b.v : a.v) & ~(TNode::kReady | TNode::kFive)) | flags};
    }
    void Set(size_t Pos, const TLabelPoint *P)
    {
        TNode n;
        if (P && P->isReady)
            n.v |= TNode::kReady;
        else if (P)
            n.v = (P->candidats.size() == 5 ? TNode::kFive : 0) | std::uint64_t(P->candidats.size() + 1) << 32 | std::uint32_t(Pos);
        size_t k = Pos + leaves;
        nodes[k] = n;
        // Every node is the join of its two: once one comes out as it was, so do those above.
        for (k /= 2; k >= 1; k /= 2) {
            const TNode j = Join(nodes[2 * k], nodes[2 * k + 1]);
            if (j == nodes[k])
                break;
            nodes[k] = j;
        }
    }
    // The first position from From on holding a placed point or a five-candidate one; -1: none.
    int FirstMarked(size_t From) const { return First(1, 0, leaves, From); }
    int First(size_t k, size_t lo, size_t hi, size_t From) const
    {
        if (hi <= From || !nodes[k].Marked())
            return -1;
        if (hi - lo == 1)
            return int(lo);
        const size_t mid = (lo + hi) / 2;
        const int l = First(2 * k, lo, mid, From);
        return l >= 0 ? l : First(2 * k + 1, mid, hi, From);
    }
};

// Positions of the working list a rule sweep has to visit: placed points and points whose rules
// may fire since they last failed; a bit per position and a bit per non-empty word.
struct TLabelsPlacer::TMarks
{
    std::vector<std::uint64_t> bits, words;

    void Reset(size_t Count)
    {
        bits.assign(Count / 64 + 1, 0);
        words.assign(bits.size() / 64 + 1, 0);
    }
    void Set(size_t P, bool On)
    {
        std::uint64_t &w = bits[P / 64];
        const std::uint64_t m = std::uint64_t(1) << (P % 64);
        w = On ? w | m : w & ~m;
        const std::uint64_t g = std::uint64_t(1) << (P / 64 % 64);
        words[P / 4096] = w ? words[P / 4096] | g : words[P / 4096] & ~g;
    }
    // The first marked position from P on; SIZE_MAX: none.
    size_t Next(size_t P) const
    {
        size_t wi = P / 64;
        if (wi >= bits.size())
            return SIZE_MAX;
        if (const std::uint64_t w = bits[wi] & (~std::uint64_t(0) << (P % 64)))
            return wi * 64 + size_t(std::countr_zero(w));
        ++wi;
        size_t gi = wi / 64;
        if (gi >= words.size())
            return SIZE_MAX;
        std::uint64_t g = words[gi] & (~std::uint64_t(0) << (wi % 64));
        while (!g) {
            if (++gi >= words.size())
                return SIZE_MAX;
            g = words[gi];
        }
        wi = gi * 64 + size_t(std::countr_zero(g));
        return wi * 64 + size_t(std::countr_zero(bits[wi]));
    }
};

// A part of the points (slots Lo..Hi, near each other) whose stored counts one thread brings up to
// date, the grid cells holding them, the points that became suspects, and room for one cell's
// points and what the withdrawals took from them.
struct TLabelsPlacer::TBand
{
    static constexpr size_t kBandsPerThread = 4;
    std::uint32_t lo = 0, hi = 0;
    size_t cellLo = SIZE_MAX, cellHi = 0;
    std::vector<std::uint32_t> suspects;
    std::vector<std::uint32_t> points, room;
    // By candidate number, the counts the withdrawals took from each point, then the XORs of
    // their ids (the points padded to whole eights).
    std::vector<std::uint32_t> taken;
};

// The waiting withdrawals by cell, each side in an array of its own: cell c's are from at[c],
// count[c] of them, the run padded to whole lanes with rectangles that overlap nothing.
struct TLabelsPlacer::TLanes
{
    static constexpr std::uint32_t kLanes = 8;
    std::vector<std::uint32_t> at, count;
    std::vector<double> l, t, r, b;
    std::vector<std::uint64_t> id;
    std::vector<double> slot;
};

// A band of slots of CountByPairs past the first: the pairs it met in their order, its counts, room
// for a cell's hits.
struct TLabelsPlacer::TPairBand
{
    std::vector<std::pair<std::uint32_t, TNear>> pairs;
    std::vector<TLiveConflicts> live;
    std::vector<std::uint32_t> room;
    size_t count = 0;
};

struct TLabelsPlacer::TPool
{
    QThreadPool pool; // own pool: the bands run beside each other, not behind other users' tasks
};

// The three lefts and tops of a point's candidates (numbers 0; 1 and 3; 2 and 4 share a left,
// 0; 1 and 2; 3 and 4 a top) and its size: a candidate's right is its left plus the width, as
// built, so the tests below equal those of the candidates' rectangles.
inline void TLabelsPlacer::TGeom::Set(const TLabelPoint &P)
{
    for (int k = 0; k < 3; ++k) {
        l[k] = P.Slot(k == 0 ? 0 : k == 1 ? 1 : 2)->rect.Left;
        t[k] = P.Slot(k == 0 ? 0 : k == 1 ? 1 : 3)->rect.Top;
    }
    w = P.width;
    h = P.height;
}

inline unsigned TLabelsPlacer::TGeom::Overlaps(const TRealRect &R) const
{
    unsigned x = 0, y = 0;
    for (unsigned k = 0; k < 3; ++k) {
        x |= (unsigned(R.Left < l[k] + w) & unsigned(R.Right > l[k])) << k;
        y |= (unsigned(R.Top < t[k] + h) & unsigned(R.Bottom > t[k])) << k;
    }
    // Numbers 0..4 take the (left, top) pairs (0, 0), (1, 1), (2, 1), (1, 2), (2, 2).
    return (x & y & 1) | (x >> 1 & y >> 1 & 1) << 1 | (x >> 2 & y >> 1 & 1) << 2 | (x >> 1 & y >> 2 & 1) << 3 |
           (x >> 2 & y >> 2 & 1) << 4;
}

namespace {

// The bits of candidate pairs, a * 5 + b for candidate a of one point and b of another, spread
// from the 3 x 3 tests of their lefts (k * 3 + k' for the lefts k and k' they take) or tops, from
// the live candidates of the first point (rows) or of the second (columns).
struct TPairSpread
{
    std::uint32_t x[512], y[512], rows[32], cols[32];
    TPairSpread()
    {
        constexpr unsigned left[5] = {0, 1, 2, 1, 2}, top[5] = {0, 1, 1, 2, 2};
        for (unsigned v = 0; v < 512; ++v) {
            x[v] = y[v] = 0;
            for (unsigned a = 0; a < 5; ++a)
                for (unsigned b = 0; b < 5; ++b) {
                    x[v] |= (v >> (left[a] * 3 + left[b]) & 1u) << (a * 5 + b);
                    y[v] |= (v >> (top[a] * 3 + top[b]) & 1u) << (a * 5 + b);
                }
        }
        for (unsigned v = 0; v < 32; ++v) {
            rows[v] = cols[v] = 0;
            for (unsigned a = 0; a < 5; ++a)
                for (unsigned b = 0; b < 5; ++b) {
                    rows[v] |= (v >> a & 1u) << (a * 5 + b);
                    cols[v] |= (v >> b & 1u) << (a * 5 + b);
                }
        }
    }
};

const TPairSpread kPairSpread;

// The bits b * 5 + a of the pairs a * 5 + b of M: the five bits of column b, five places apart,
// meet side by side in a product.
std::uint32_t TransposedPairs(std::uint32_t M)
{
    std::uint32_t t = 0;
    for (unsigned b = 0; b < 5; ++b)
        t |= std::uint32_t((std::uint64_t(M >> b & 0x108421u) * 0x11111u) >> 16 & 31u) << (5 * b);
    return t;
}

} // namespace

#if defined(__SSE2__)
namespace {

// The nine tests of one side, bits k * 3 + q: A's k-th start (of three, each spanning Wa) before
// B's q-th end and its end past B's q-th start; two tests a vector.
unsigned SideTests(const double *A, double Wa, const double *B, double Wb)
{
    const __m128d wa = _mm_set1_pd(Wa), wb = _mm_set1_pd(Wb);
    const __m128d b01 = _mm_loadu_pd(B), b2 = _mm_set1_pd(B[2]);
    const __m128d be01 = _mm_add_pd(b01, wb), be2 = _mm_add_pd(b2, wb);
    const __m128d a01 = _mm_loadu_pd(A), ae01 = _mm_add_pd(a01, wa);
    const auto both = [](__m128d s, __m128d e, __m128d bs, __m128d be) {
        return unsigned(_mm_movemask_pd(_mm_and_pd(_mm_cmplt_pd(s, be), _mm_cmpgt_pd(e, bs))));
    };
    unsigned x = both(a01, ae01, b2, be2);
    x = (x & 1u) << 2 | (x >> 1) << 5;
    for (unsigned k = 0; k < 3; ++k) {
        const __m128d a = _mm_set1_pd(A[k]), ae = _mm_add_pd(a, wa);
        x |= both(a, ae, b01, be01) << (k * 3);
    }
    const __m128d a2 = _mm_set1_pd(A[2]);
    return x | (both(a2, _mm_add_pd(a2, wa), b2, be2) & 1u) << 8;
}

} // namespace
#endif

// Candidate a's right is its left plus the width and its bottom its top plus the height, as built:
// the tests equal those of the rectangles.
inline std::uint32_t TLabelsPlacer::TGeom::Pairs(const TGeom &Q) const
{
#if defined(__SSE2__)
    return kPairSpread.x[SideTests(l, w, Q.l, Q.w)] & kPairSpread.y[SideTests(t, h, Q.t, Q.h)];
#else
    unsigned x = 0, y = 0;
    for (unsigned k = 0; k < 3; ++k)
        for (unsigned q = 0; q < 3; ++q) {
            x |= (unsigned(l[k] < Q.l[q] + Q.w) & unsigned(l[k] + w > Q.l[q])) << (k * 3 + q);
            y |= (unsigned(t[k] < Q.t[q] + Q.h) & unsigned(t[k] + h > Q.t[q])) << (k * 3 + q);
        }
    return kPairSpread.x[x] & kPairSpread.y[y];
#endif
}

namespace {

// A point's sides as lanes: the lefts and rights of its three columns of candidates, the tops and
// bottoms of its three rows, and its slot.
#define VL_MEET_SIDES(SET)                                                                                 \
    const auto l0 = SET(g.l[0]), l1 = SET(g.l[1]), l2 = SET(g.l[2]);                                        \
    const auto r0 = SET(g.l[0] + g.w), r1 = SET(g.l[1] + g.w), r2 = SET(g.l[2] + g.w);                      \
    const auto t0 = SET(g.t[0]), t1 = SET(g.t[1]), t2 = SET(g.t[2]);                                        \
    const auto b0 = SET(g.t[0] + g.h), b1 = SET(g.t[1] + g.h), b2 = SET(g.t[2] + g.h);                      \
    const auto self = SET(double(j))

// For each point of Js: what the withdrawals From.. (Count of them, of W, read in whole lanes)
// take from its candidates, how many overlap each and the XOR of their ids (in Out: the counts by
// number, then the XORs, Stride apart); a point's own withdrawals take nothing. The tests are those
// of TGeom::Overlaps, several at a time. Unions are the points' union rectangles; Room has room
// for Count indices.
template <class G, class W> using TWithdrawalKernel = void (*)(const W &, size_t, size_t, const G *, const TRealRect *, const std::uint32_t *, size_t, std::uint32_t *, size_t, std::uint32_t *);

#if defined(__SSE2__)
template <class G, class W> void WithdrawalsMeet2(const W &Lanes, size_t From, size_t Count, const G *Geom, const TRealRect *Unions, const std::uint32_t *Js, size_t Points, std::uint32_t *Out, size_t Stride, std::uint32_t *Room)
{
    for (size_t p = 0; p < Points; ++p) {
        const std::uint32_t j = Js[p];
        const G &g = Geom[j];
        VL_MEET_SIDES(_mm_set1_pd);
        __m128i counts[5], ids[5];
        for (int a = 0; a < 5; ++a)
            counts[a] = ids[a] = _mm_setzero_si128();
        for (size_t k = From; k < From + Count; k += 2) {
            const __m128d wl = _mm_loadu_pd(&Lanes.l[k]), wt = _mm_loadu_pd(&Lanes.t[k]), wr = _mm_loadu_pd(&Lanes.r[k]),
                          wb = _mm_loadu_pd(&Lanes.b[k]), ws = _mm_loadu_pd(&Lanes.slot[k]);
            const __m128i wid = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&Lanes.id[k]));
            const __m128d other = _mm_cmpneq_pd(ws, self);
            const __m128d x0 = _mm_and_pd(_mm_cmplt_pd(wl, r0), _mm_cmpgt_pd(wr, l0)), x1 = _mm_and_pd(_mm_cmplt_pd(wl, r1), _mm_cmpgt_pd(wr, l1)),
                          x2 = _mm_and_pd(_mm_cmplt_pd(wl, r2), _mm_cmpgt_pd(wr, l2));
            const __m128d y0 = _mm_and_pd(_mm_and_pd(_mm_cmplt_pd(wt, b0), _mm_cmpgt_pd(wb, t0)), other),
                          y1 = _mm_and_pd(_mm_and_pd(_mm_cmplt_pd(wt, b1), _mm_cmpgt_pd(wb, t1)), other),
                          y2 = _mm_and_pd(_mm_and_pd(_mm_cmplt_pd(wt, b2), _mm_cmpgt_pd(wb, t2)), other);
            // Numbers 0..4 take the (left, top) pairs (0, 0), (1, 1), (2, 1), (1, 2), (2, 2).
            const __m128d m[5] = {_mm_and_pd(x0, y0), _mm_and_pd(x1, y1), _mm_and_pd(x2, y1), _mm_and_pd(x1, y2), _mm_and_pd(x2, y2)};
            for (int a = 0; a < 5; ++a) {
                const __m128i mi = _mm_castpd_si128(m[a]);
                counts[a] = _mm_sub_epi64(counts[a], mi);
                ids[a] = _mm_xor_si128(ids[a], _mm_and_si128(mi, wid));
            }
        }
        for (int a = 0; a < 5; ++a) {
            const __m128i c = _mm_add_epi64(counts[a], _mm_srli_si128(counts[a], 8)), x = _mm_xor_si128(ids[a], _mm_srli_si128(ids[a], 8));
            Out[size_t(a) * Stride + p] = std::uint32_t(_mm_cvtsi128_si32(c));
            Out[size_t(5 + a) * Stride + p] = std::uint32_t(_mm_cvtsi128_si32(x));
        }
    }
}
#endif

// Writes to Room the withdrawals From.. (Count of them) that overlap the bounds of the union
// rectangles of the points Js[0 .. Group); gives how many.
template <class W> inline size_t WithdrawalsNearPoints(const W &Lanes, size_t From, size_t Count, const TRealRect *Unions, const std::uint32_t *Js, size_t Group, std::uint32_t *Room)
{
    TRealRect u = Unions[Js[0]];
    for (size_t q = 1; q < Group; ++q) {
        const TRealRect &v = Unions[Js[q]];
        u.Left = std::min(u.Left, v.Left);
        u.Right = std::max(u.Right, v.Right);
        u.Top = std::min(u.Top, v.Top);
        u.Bottom = std::max(u.Bottom, v.Bottom);
    }
    size_t near = 0;
    for (size_t k = From; k < From + Count; ++k) {
        Room[near] = std::uint32_t(k);
        near += unsigned(Lanes.l[k] < u.Right) & unsigned(Lanes.r[k] > u.Left) & unsigned(Lanes.t[k] < u.Bottom) & unsigned(Lanes.b[k] > u.Top);
    }
    return near;
}

#if defined(__x86_64__) || defined(__i386__)
// Four points at a time against each withdrawal that overlaps the bounds of their union
// rectangles, in turn (Js readable to a whole four).
template <class G, class W>
[[gnu::target("avx2")]] void WithdrawalsMeet4(const W &Lanes, size_t From, size_t Count, const G *Geom, const TRealRect *Unions, const std::uint32_t *Js, size_t Points, std::uint32_t *Out, size_t Stride, std::uint32_t *Room)
{
    static_assert(sizeof(G) == 8 * sizeof(double) && offsetof(G, t) == 3 * sizeof(double) && offsetof(G, w) == 6 * sizeof(double) && offsetof(G, h) == 7 * sizeof(double));
    const double *base = Geom[0].l;
    const __m256d zero = _mm256_setzero_pd(), all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    for (size_t p = 0; p < Points; p += 4) {
        const __m128i js = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Js + p)), at = _mm_slli_epi32(js, 3);
#define VL_MEET_GATHER(k) _mm256_mask_i32gather_pd(zero, base + (k), at, all, 8)
        const __m256d w = VL_MEET_GATHER(6), h = VL_MEET_GATHER(7);
        const __m256d l0 = VL_MEET_GATHER(0), l1 = VL_MEET_GATHER(1), l2 = VL_MEET_GATHER(2);
        const __m256d t0 = VL_MEET_GATHER(3), t1 = VL_MEET_GATHER(4), t2 = VL_MEET_GATHER(5);
#undef VL_MEET_GATHER
        const __m256d r0 = _mm256_add_pd(l0, w), r1 = _mm256_add_pd(l1, w), r2 = _mm256_add_pd(l2, w);
        const __m256d b0 = _mm256_add_pd(t0, h), b1 = _mm256_add_pd(t1, h), b2 = _mm256_add_pd(t2, h);
        const __m256d self = _mm256_cvtepi32_pd(js);
        const size_t near = WithdrawalsNearPoints(Lanes, From, Count, Unions, Js + p, 4, Room);
        __m256i c0 = _mm256_setzero_si256(), c1 = c0, c2 = c0, c3 = c0, c4 = c0, d0 = c0, d1 = c0, d2 = c0, d3 = c0, d4 = c0;
        for (size_t e = 0; e < near; ++e) {
            const size_t k = Room[e];
            const __m256d wl = _mm256_set1_pd(Lanes.l[k]), wt = _mm256_set1_pd(Lanes.t[k]), wr = _mm256_set1_pd(Lanes.r[k]), wb = _mm256_set1_pd(Lanes.b[k]);
            const __m256i wid = _mm256_set1_epi64x(std::int64_t(Lanes.id[k]));
            const __m256d other = _mm256_cmp_pd(self, _mm256_set1_pd(Lanes.slot[k]), _CMP_NEQ_UQ);
#define VL_MEET_BOTH(a, b, c, d) _mm256_and_pd(_mm256_cmp_pd(a, b, _CMP_LT_OQ), _mm256_cmp_pd(c, d, _CMP_GT_OQ))
            const __m256d x0 = VL_MEET_BOTH(wl, r0, wr, l0), x1 = VL_MEET_BOTH(wl, r1, wr, l1), x2 = VL_MEET_BOTH(wl, r2, wr, l2);
            const __m256d y0 = _mm256_and_pd(VL_MEET_BOTH(wt, b0, wb, t0), other), y1 = _mm256_and_pd(VL_MEET_BOTH(wt, b1, wb, t1), other),
                          y2 = _mm256_and_pd(VL_MEET_BOTH(wt, b2, wb, t2), other);
#undef VL_MEET_BOTH
            // Numbers 0..4 take the (left, top) pairs (0, 0), (1, 1), (2, 1), (1, 2), (2, 2).
            const __m256i m0 = _mm256_castpd_si256(_mm256_and_pd(x0, y0)), m1 = _mm256_castpd_si256(_mm256_and_pd(x1, y1)),
                          m2 = _mm256_castpd_si256(_mm256_and_pd(x2, y1)), m3 = _mm256_castpd_si256(_mm256_and_pd(x1, y2)),
                          m4 = _mm256_castpd_si256(_mm256_and_pd(x2, y2));
            c0 = _mm256_sub_epi64(c0, m0);
            c1 = _mm256_sub_epi64(c1, m1);
            c2 = _mm256_sub_epi64(c2, m2);
            c3 = _mm256_sub_epi64(c3, m3);
            c4 = _mm256_sub_epi64(c4, m4);
            d0 = _mm256_xor_si256(d0, _mm256_and_si256(m0, wid));
            d1 = _mm256_xor_si256(d1, _mm256_and_si256(m1, wid));
            d2 = _mm256_xor_si256(d2, _mm256_and_si256(m2, wid));
            d3 = _mm256_xor_si256(d3, _mm256_and_si256(m3, wid));
            d4 = _mm256_xor_si256(d4, _mm256_and_si256(m4, wid));
        }
        const __m256i taken[10] = {c0, c1, c2, c3, c4, d0, d1, d2, d3, d4};
        for (size_t a = 0; a < 10; ++a)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(Out + a * Stride + p), _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(taken[a], low)));
    }
}

// Eight points at a time against each withdrawal that overlaps the bounds of their union
// rectangles, in turn (Js readable to a whole eight).
template <class G, class W>
[[gnu::target("avx512f")]] void WithdrawalsMeet8(const W &Lanes, size_t From, size_t Count, const G *Geom, const TRealRect *Unions, const std::uint32_t *Js, size_t Points, std::uint32_t *Out, size_t Stride, std::uint32_t *Room)
{
    static_assert(sizeof(G) == 8 * sizeof(double) && offsetof(G, t) == 3 * sizeof(double) && offsetof(G, w) == 6 * sizeof(double) && offsetof(G, h) == 7 * sizeof(double));
    const double *base = Geom[0].l;
    const __m512i one = _mm512_set1_epi64(1);
    const __m512d zero = _mm512_setzero_pd();
    for (size_t p = 0; p < Points; p += 8) {
        const __m256i js = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Js + p)), at = _mm256_slli_epi32(js, 3);
        const __m512d w = _mm512_mask_i32gather_pd(zero, 0xFF, at, base + 6, 8), h = _mm512_mask_i32gather_pd(zero, 0xFF, at, base + 7, 8);
        const __m512d l0 = _mm512_mask_i32gather_pd(zero, 0xFF, at, base, 8), l1 = _mm512_mask_i32gather_pd(zero, 0xFF, at, base + 1, 8), l2 = _mm512_mask_i32gather_pd(zero, 0xFF, at, base + 2, 8);
        const __m512d t0 = _mm512_mask_i32gather_pd(zero, 0xFF, at, base + 3, 8), t1 = _mm512_mask_i32gather_pd(zero, 0xFF, at, base + 4, 8), t2 = _mm512_mask_i32gather_pd(zero, 0xFF, at, base + 5, 8);
        const __m512d r0 = _mm512_add_pd(l0, w), r1 = _mm512_add_pd(l1, w), r2 = _mm512_add_pd(l2, w);
        const __m512d b0 = _mm512_add_pd(t0, h), b1 = _mm512_add_pd(t1, h), b2 = _mm512_add_pd(t2, h);
        const __m512d self = _mm512_maskz_cvtepu32_pd(0xFF, js);
        const size_t near = WithdrawalsNearPoints(Lanes, From, Count, Unions, Js + p, 8, Room);
        __m512i c0 = _mm512_setzero_si512(), c1 = c0, c2 = c0, c3 = c0, c4 = c0, d0 = c0, d1 = c0, d2 = c0, d3 = c0, d4 = c0;
        for (size_t e = 0; e < near; ++e) {
            const size_t k = Room[e];
            const __m512d wl = _mm512_set1_pd(Lanes.l[k]), wt = _mm512_set1_pd(Lanes.t[k]), wr = _mm512_set1_pd(Lanes.r[k]), wb = _mm512_set1_pd(Lanes.b[k]);
            const __m512i wid = _mm512_set1_epi64(std::int64_t(Lanes.id[k]));
            const __mmask8 other = _mm512_cmp_pd_mask(self, _mm512_set1_pd(Lanes.slot[k]), _CMP_NEQ_UQ);
            const __mmask8 x0 = _mm512_mask_cmp_pd_mask(_mm512_cmp_pd_mask(wl, r0, _CMP_LT_OQ), wr, l0, _CMP_GT_OQ),
                           x1 = _mm512_mask_cmp_pd_mask(_mm512_cmp_pd_mask(wl, r1, _CMP_LT_OQ), wr, l1, _CMP_GT_OQ),
                           x2 = _mm512_mask_cmp_pd_mask(_mm512_cmp_pd_mask(wl, r2, _CMP_LT_OQ), wr, l2, _CMP_GT_OQ);
            const __mmask8 y0 = _mm512_mask_cmp_pd_mask(_mm512_mask_cmp_pd_mask(other, wt, b0, _CMP_LT_OQ), wb, t0, _CMP_GT_OQ),
                           y1 = _mm512_mask_cmp_pd_mask(_mm512_mask_cmp_pd_mask(other, wt, b1, _CMP_LT_OQ), wb, t1, _CMP_GT_OQ),
                           y2 = _mm512_mask_cmp_pd_mask(_mm512_mask_cmp_pd_mask(other, wt, b2, _CMP_LT_OQ), wb, t2, _CMP_GT_OQ);
            // Numbers 0..4 take the (left, top) pairs (0, 0), (1, 1), (2, 1), (1, 2), (2, 2).
            const __mmask8 m0 = x0 & y0, m1 = x1 & y1, m2 = x2 & y1, m3 = x1 & y2, m4 = x2 & y2;
            c0 = _mm512_mask_add_epi64(c0, m0, c0, one);
            c1 = _mm512_mask_add_epi64(c1, m1, c1, one);
            c2 = _mm512_mask_add_epi64(c2, m2, c2, one);
            c3 = _mm512_mask_add_epi64(c3, m3, c3, one);
            c4 = _mm512_mask_add_epi64(c4, m4, c4, one);
            d0 = _mm512_mask_xor_epi64(d0, m0, d0, wid);
            d1 = _mm512_mask_xor_epi64(d1, m1, d1, wid);
            d2 = _mm512_mask_xor_epi64(d2, m2, d2, wid);
            d3 = _mm512_mask_xor_epi64(d3, m3, d3, wid);
            d4 = _mm512_mask_xor_epi64(d4, m4, d4, wid);
        }
        const __m512i taken[10] = {c0, c1, c2, c3, c4, d0, d1, d2, d3, d4};
        for (size_t a = 0; a < 10; ++a)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(Out + a * Stride + p), _mm512_maskz_cvtepi64_epi32(0xFF, taken[a]));
    }
}
#endif

#undef VL_MEET_SIDES

// Without lanes: each withdrawal against each point.
template <class G, class W> void WithdrawalsMeet1(const W &Lanes, size_t From, size_t Count, const G *Geom, const TRealRect *Unions, const std::uint32_t *Js, size_t Points, std::uint32_t *Out, size_t Stride, std::uint32_t *Room)
{
    for (size_t p = 0; p < Points; ++p) {
        for (size_t a = 0; a < 10; ++a)
            Out[a * Stride + p] = 0;
        for (size_t k = From; k < From + Count; ++k) {
            if (Lanes.slot[k] == double(Js[p]))
                continue;
            for (unsigned m = Geom[Js[p]].Overlaps({.Left = Lanes.l[k], .Right = Lanes.r[k], .Top = Lanes.t[k], .Bottom = Lanes.b[k]}); m; m &= m - 1) {
                ++Out[size_t(std::countr_zero(m)) * Stride + p];
                Out[size_t(5 + std::countr_zero(m)) * Stride + p] ^= std::uint32_t(Lanes.id[k]);
            }
        }
    }
}

std::atomic<unsigned> gMostLanes{8};

// The widest lanes the processor has, up to gMostLanes.
template <class G, class W> TWithdrawalKernel<G, W> PickWithdrawalKernel()
{
    const unsigned most = gMostLanes.load(std::memory_order_relaxed);
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx512 = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f")), avx2 = __builtin_cpu_supports("avx2");
    if (most >= 8 && avx512)
        return WithdrawalsMeet8<G, W>;
    if (most >= 4 && avx2)
        return WithdrawalsMeet4<G, W>;
#endif
#if defined(__SSE2__)
    if (most >= 2)
        return WithdrawalsMeet2<G, W>;
#endif
    return WithdrawalsMeet1<G, W>;
}

} // namespace

// --- Placer ------------------------------------------------------------------------------------

struct TLabelsPlacer::TKept
{
    std::vector<TLiveConflicts> live;
    std::vector<std::uint32_t> withdrawn, scratch, nearAt;
    std::vector<TNear> nearPoints;
    std::vector<std::pair<std::uint32_t, TNear>> nearPairs;
    std::vector<TPairBand> pairBands;
    std::vector<TGeom> geom;
    std::vector<std::uint8_t> mask, low, dirty;
    std::vector<TLabelPoint *> bySlot;
    std::unique_ptr<TGrid> grid;
};

TLabelsPlacer::TKept &TLabelsPlacer::Kept()
{
    thread_local TKept kept;
    return kept;
}

void TLabelsPlacer::SwapKept(TKept &K)
{
    std::swap(fLive, K.live);
    std::swap(fWithdrawn, K.withdrawn);
    std::swap(fScratch, K.scratch);
    std::swap(fNearAt, K.nearAt);
    std::swap(fNear, K.nearPoints);
    std::swap(fNearPairs, K.nearPairs);
    std::swap(fPairBands, K.pairBands);
    std::swap(fGeom, K.geom);
    std::swap(fMask, K.mask);
    std::swap(fLow, K.low);
    std::swap(fDirty, K.dirty);
    std::swap(fBySlot, K.bySlot);
    std::swap(fGrid, K.grid);
}

TLabelsPlacer::TLabelsPlacer(const TSchemViewParams &_ViewParams, TLabelsTypes Tip) : tip(Tip)
{
    ViewParams.Assign(_ViewParams);
    ViewParams.Cnv = _ViewParams.Cnv;
    // A second placer alive on the thread finds nothing kept and takes fresh memory.
    SwapKept(Kept());
    fLive.clear();
    fWithdrawn.clear();
    fScratch.clear();
    fNearAt.clear();
    fNear.clear();
    fNearPairs.clear();
    fGeom.clear();
    fMask.clear();
    fLow.clear();
    fDirty.clear();
    fBySlot.clear();
}

TLabelsPlacer::~TLabelsPlacer()
{
    TKept &k = Kept();
    if (fLive.capacity() >= k.live.capacity())
        SwapKept(k);
}

void TLabelsPlacer::Clear()
{
    labels.clear();
    checkLabels.clear();
    fPoints.clear();
    fPrepared = false;
    fPairs = 0;
    fKeptPairs = false;
    fLive.clear();
    fWithdrawn.clear();
    fBySlot.clear();
    fScratch.clear();
    fDirty.clear();
    fClock = 0;
    fTree.reset();
    fPart = 0;
    DropWaiting();
    fBatching = false;
    fSuspectCells.clear();
    fSuspectsAside.clear();
    fSuspect.clear();
    fBands.clear();
}

void TLabelsPlacer::SetBatch(size_t Withdrawals, size_t Threads)
{
    Flush();
    fBatch = Withdrawals;
    fThreads = Threads;
    fForceBatch = true;
}

void TLabelsPlacer::LimitLanes(unsigned Lanes)
{
    gMostLanes = Lanes;
}

void TLabelsPlacer::Process()
{
    Clear();
    CollectLabels();
    ApplyRules();
    ResolveConflicts();
    fPart = 2;
}

bool TLabelsPlacer::ProcessPart(size_t Steps)
{
    if (fPart == 0) {
        Clear();
        CollectLabels();
        ApplyRules();
        BeginResolve();
        fPart = 1;
    }
    for (size_t k = 0; fPart == 1 && (k < Steps || k == 0); ++k) {
        if (!ResolveStep())
            fPart = 2;
        RenderCheckpoint();
    }
    return fPart == 1;
}

void TLabelsPlacer::AddLabel(std::unique_ptr<TLabelPoint> Point)
{
    Point->Build();
    TLabelPoint *p = Point.get();
    p->index = int(fPoints.size());
    if (fPoints.size() == fPoints.capacity())
        fPoints.reserve(fPoints.size() + 5000);
    fPoints.push_back(std::move(Point));
    if (labels.size() == labels.capacity())
        labels.reserve(labels.size() + 5000);
    labels.push_back(p);
    fPrepared = false;
}

void TLabelsPlacer::AddLabels(std::vector<std::unique_ptr<TLabelPoint>> &Points)
{
    const size_t n = Points.size();
    // A point's build reads only its own element. Bands as CountByPairs takes them.
    const int parts = fThreads ? int(std::min<size_t>(fThreads, 4)) : n >= kLeastBatched ? std::clamp(FreeCores() - 1, 1, BandThreads()) : 1;
    RunInBands(parts, [&](int Part) {
        for (size_t k = n * size_t(Part) / size_t(parts), to = n * size_t(Part + 1) / size_t(parts); k < to; ++k) {
            if ((k & 255) == 0)
                RenderCheckpoint();
            Points[k]->Build();
        }
    });
    fPoints.reserve(fPoints.size() + n);
    labels.reserve(labels.size() + n);
    for (std::unique_ptr<TLabelPoint> &p : Points) {
        p->index = int(fPoints.size());
        labels.push_back(p.get());
        fPoints.push_back(std::move(p));
    }
    Points.clear();
    fPrepared = false;
}

// Counts every overlapping pair of candidates of different unplaced points once.
void TLabelsPlacer::Prepare()
{
    if (fPrepared)
        return;
    fPrepared = true;
    const size_t n = fPoints.size() * 5;
    fLive.assign(n, {});
    // Withdrawal stamps by the order points were added, while the slots change.
    std::vector<std::uint32_t> stamps(n, 0);
    for (const auto &p : fPoints)
        for (size_t k = 0; p->slot >= 0 && k < 5; ++k)
            stamps[size_t(p->index) * 5 + k] = fWithdrawn[size_t(p->slot) * 5 + k];
    fScratch.resize(n, 0);
    fDirty.assign(fPoints.size(), 1);
    fMovedOutside = false;
    fPairs = 0;
    if (!fGrid)
        fGrid = std::make_unique<TGrid>();
    fGeom.resize(fPoints.size());
    fMask.assign(fPoints.size(), 0);
    // Points are stored by their first grid cell, so that near points lie close in memory.
    fBySlot.resize(fPoints.size());
    for (size_t i = 0; i < fPoints.size(); ++i)
        fBySlot[i] = fPoints[i].get();
    fGrid->Build(fBySlot);
    std::vector<std::pair<std::uint64_t, std::uint32_t>> order(fPoints.size());
    for (size_t i = 0; i < fPoints.size(); ++i)
        order[i] = {fGrid->homes[i], std::uint32_t(i)};
    std::sort(order.begin(), order.end());
    for (size_t s = 0; s < fPoints.size(); ++s) {
        fBySlot[s] = fPoints[order[s].second].get();
        fBySlot[s]->slot = int(s);
    }
    fGrid->Build(fBySlot);
    fWithdrawn.assign(n, 0);
    for (const auto &p : fPoints)
        for (size_t k = 0; k < 5; ++k)
            fWithdrawn[size_t(p->slot) * 5 + k] = stamps[size_t(p->index) * 5 + k];
    for (size_t i = 0; i < fPoints.size(); ++i) {
        TLabelPoint *P = fBySlot[i];
        fGeom[i].Set(*P);
        if (P->isReady) {
            fGrid->Remove(i);
            continue;
        }
        for (const TLabelCandidat *c : P->candidats)
            fMask[i] |= std::uint8_t(1u << c->number);
    }
    // Few enough points for their pairs to be kept, unless these turn out too many.
    fKeptPairs = fMostKept && fPoints.size() <= fMostKept / 256 && CountByPairs(fMostKept);
    if (!fKeptPairs && !CountBySweeps())
        CountByGrid();
    fLow.assign(fPoints.size(), 0);
    for (size_t i = 0; i < fPoints.size(); ++i)
        for (unsigned m = fMask[i], b = 0; m; m >>= 1, ++b)
            if ((m & 1) && fLive[i * 5 + b].count <= 1)
                ++fLow[i];
}

// Calls F(i, j, m) once for each pair of points i > j, i from Lo to below Hi, whose live
// candidates overlap, m having the bit a * 5 + b when i's candidate a overlaps j's b; stops after
// a point once F gave false. The grid's hits gather in Room (none: the grid's own).
template <class F> bool TLabelsPlacer::VisitNear(F &&f, size_t Lo, size_t Hi, std::uint32_t *Room)
{
    bool more = true;
    // An unplaced point keeps a candidate: its live bits tell it from a placed one, and the grid
    // holds its union rectangle, without a visit to the point.
    for (size_t i = Lo; i < std::min(Hi, fPoints.size()) && more; ++i) {
        if (!fMask[i])
            continue;
        const std::uint32_t rows = kPairSpread.rows[fMask[i]];
        const TGeom &g = fGeom[i];
        fGrid->NearLive(fGrid->rects[i], [&](size_t j) {
            const unsigned mq = fMask[j];
            if (j >= i || !mq)
                return;
            const std::uint32_t m = g.Pairs(fGeom[j]) & rows & kPairSpread.cols[mq];
            if (m)
                more = f(std::uint32_t(i), std::uint32_t(j), m) && more;
        }, i, Room);
    }
    return more;
}

namespace {

// Adds the candidate pairs of the bits M of points I and J to the counts (five a point).
template <class TCounts> void CountPairs(TCounts *Live, size_t &Pairs, std::uint32_t I, std::uint32_t J, std::uint32_t M)
{
    for (; M; M &= M - 1) {
        const unsigned bit = unsigned(std::countr_zero(M));
        const std::uint32_t ia = I * 5 + bit / 5, ib = J * 5 + bit % 5;
        ++Live[ia].count;
        ++Live[ib].count;
        Live[ia].ids ^= ib;
        Live[ib].ids ^= ia;
        ++Pairs;
    }
}

} // namespace

// Visits each overlapping pair of live candidates of different points once.
void TLabelsPlacer::CountByGrid()
{
    VisitNear([this](std::uint32_t i, std::uint32_t j, std::uint32_t m) {
        CountPairs(fLive.data(), fPairs, i, j, m);
        return true;
    }, 0, SIZE_MAX, nullptr);
}

// The pairs of points as CountByGrid meets them, each with the bits of its candidate pairs. Over
// a crowd bands of slots find theirs beside each other (as the sweeps do), each counting into
// counts of its own, which add up after; taken band after band, the pairs come in the order of
// one visit.
bool TLabelsPlacer::CountByPairs(size_t Most)
{
    const size_t n = fPoints.size();
    // A free core is left beside the bands: a band waiting for a core holds up the others' end.
    const int parts = fThreads ? int(std::min<size_t>(fThreads, 4)) : n >= kLeastBatched ? std::clamp(FreeCores() - 1, 1, BandThreads()) : 1;
    fPairBands.resize(size_t(parts - 1));
    RunInBands(parts, [&](int Part) {
        TPairBand *band = Part ? &fPairBands[size_t(Part - 1)] : nullptr;
        std::vector<std::pair<std::uint32_t, TNear>> &pairs = band ? band->pairs : fNearPairs;
        TLiveConflicts *live = fLive.data();
        if (band) {
            band->live.assign(n * 5, {});
            band->room.resize(fGrid->hits.size());
            live = band->live.data();
        }
        size_t &count = band ? band->count : fPairs;
        pairs.clear();
        count = 0;
        VisitNear([&](std::uint32_t i, std::uint32_t j, std::uint32_t m) {
            pairs.push_back({i, {j, m}});
            CountPairs(live, count, i, j, m);
            return count <= Most;
        }, n * size_t(Part) / size_t(parts), n * size_t(Part + 1) / size_t(parts), band ? band->room.data() : nullptr);
    });
    for (const TPairBand &b : fPairBands) {
        fPairs += b.count;
        for (size_t k = 0; k < n * 5; ++k) {
            fLive[k].count += b.live[k].count;
            fLive[k].ids ^= b.live[k].ids;
        }
    }
    if (fPairs > Most) {
        fNearPairs.clear();
        fPairBands.clear();
        std::fill(fLive.begin(), fLive.end(), TLiveConflicts{});
        fPairs = 0;
        return false;
    }
    const auto each = [&](auto &&f) {
        for (const auto &[i, e] : fNearPairs)
            f(i, e);
        for (const TPairBand &b : fPairBands)
            for (const auto &[i, e] : b.pairs)
                f(i, e);
    };
    // Counted two places on, summed, then filled one place on: each start ends one place back.
    fNearAt.assign(n + 2, 0);
    each([&](std::uint32_t i, const TNear &e) {
        ++fNearAt[i + 2];
        ++fNearAt[e.j + 2];
    });
    for (size_t k = 1; k < fNearAt.size(); ++k)
        fNearAt[k] += fNearAt[k - 1];
    fNear.resize(fNearAt.back());
    each([&](std::uint32_t i, const TNear &e) {
        fNear[fNearAt[i + 1]++] = e;
        fNear[fNearAt[e.j + 1]++] = {i, TransposedPairs(e.m)};
    });
    return true;
}

namespace {

// Counts and XORs of ids over ranks, by prefix.
struct TCandidatRankTree
{
    std::vector<std::uint32_t> cnt, ids;
    void Reset(size_t N)
    {
        cnt.assign(N + 1, 0);
        ids.assign(N + 1, 0);
    }
    void Add(size_t Rank, std::uint32_t Id)
    {
        for (size_t r = Rank + 1; r < cnt.size(); r += r & (~r + 1)) {
            ++cnt[r];
            ids[r] ^= Id;
        }
    }
    // Over the ranks below Rank.
    void Below(size_t Rank, std::int64_t &Count, std::uint32_t &Ids) const
    {
        Count = 0;
        Ids = 0;
        for (size_t r = Rank; r; r &= r - 1) {
            Count += cnt[r];
            Ids ^= ids[r];
        }
    }
};

// One coordinate of every live candidate in ascending order, the XOR of the ids up to each place
// and each candidate's rank.
struct TCandidatAxis
{
    std::vector<double> v;
    std::vector<std::uint32_t> x, rank, order;
    std::vector<std::pair<double, std::uint32_t>> sorted;
    void Build(const std::vector<double> &Values, const std::vector<std::uint32_t> &Ids)
    {
        const size_t m = Values.size();
        sorted.resize(m);
        for (size_t k = 0; k < m; ++k)
            sorted[k] = {Values[k], std::uint32_t(k)};
        std::sort(sorted.begin(), sorted.end());
        v.resize(m);
        order.resize(m);
        x.assign(m + 1, 0);
        rank.resize(m);
        for (size_t p = 0; p < m; ++p) {
            v[p] = sorted[p].first;
            order[p] = sorted[p].second;
            x[p + 1] = x[p] ^ Ids[order[p]];
            rank[order[p]] = std::uint32_t(p);
        }
    }
    // For each candidate, in the ascending order of Queries' values, how many of these values are
    // at most its value (below it when Strict).
    void Upto(const TCandidatAxis &Queries, bool Strict, std::vector<std::uint32_t> &Out) const
    {
        Out.resize(v.size());
        size_t p = 0;
        for (size_t q = 0; q < Queries.v.size(); ++q) {
            const double at = Queries.v[q];
            while (p < v.size() && (Strict ? v[p] < at : v[p] <= at))
                ++p;
            Out[Queries.order[q]] = std::uint32_t(p);
        }
    }
};

// The working memory of the sweeps, kept by each thread from one placement to the next: fresh
// memory costs a page fault per page, more than the sweeps themselves.
struct TSweepRoom
{
    std::vector<std::uint32_t> ids, xr, aboveUpto, belowFrom;
    std::vector<double> L, T, R, B;
    std::vector<std::int64_t> count;
    TCandidatAxis ax[4];
    // Per side of the sweeps: the rank trees, the counts and XORs it adds.
    TCandidatRankTree above[2], below[2];
    std::vector<std::int64_t> sideCount[2];
    std::vector<std::uint32_t> sideXor[2];
};

} // namespace

// The live candidates overlapping a candidate c are all of them but those wholly left of c (a),
// right of it (b), above (c) or below (d): the four are counted on sorted coordinates, their
// corner overlaps (a and c, a and d, b and c, b and d) by sweeps with rank trees, and a candidate
// lies neither both left and right nor both above and below while every rectangle has a width and
// a height. Counts and XORs of ids add up alike; the point's own candidates come off at the end.
// Without width, height or finite sides the pairs are visited instead.
bool TLabelsPlacer::CountBySweeps()
{
    // The parts on other threads reach the room through this reference.
    thread_local TSweepRoom kept;
    TSweepRoom &room = kept;
    std::vector<std::uint32_t> &ids = room.ids, &xr = room.xr, &aboveUpto = room.aboveUpto, &belowFrom = room.belowFrom;
    std::vector<double> &L = room.L, &T = room.T, &R = room.R, &B = room.B;
    std::vector<std::int64_t> &count = room.count;
    TCandidatAxis(&ax)[4] = room.ax;
    ids.clear(), L.clear(), T.clear(), R.clear(), B.clear();
    for (size_t i = 0; i < fBySlot.size(); ++i)
        for (unsigned m = fMask[i], a = 0; m; m >>= 1, ++a) {
            if (!(m & 1))
                continue;
            const TRealRect &r = fBySlot[i]->Slot(int(a))->rect;
            if (!(std::isfinite(r.Left) && std::isfinite(r.Right) && std::isfinite(r.Top) && std::isfinite(r.Bottom) && r.Left < r.Right &&
                  r.Top < r.Bottom))
                return false;
            ids.push_back(std::uint32_t(i * 5 + a));
            L.push_back(r.Left), T.push_back(r.Top), R.push_back(r.Right), B.push_back(r.Bottom);
        }
    const size_t m = ids.size();
    RenderCheckpoint();
    // The four axes, and below the two sides of the sweeps, beside each other: on the threads
    // SetBatch gives, else over a crowd while the machine has cores free.
    const int parts = fThreads                   ? int(std::min<size_t>(fThreads, 4))
                      : m >= kLeastBatched * 5 ? std::min(FreeCores(), BandThreads())
                                               : 1;
    const int axes = std::clamp(parts, 1, 4), sides = std::clamp(parts, 1, 2);
    RunInBands(axes, [&](int Part) {
        for (int a = Part; a < 4; a += axes)
            ax[a].Build(a == 0 ? L : a == 1 ? T : a == 2 ? R : B, ids);
    });
    RenderCheckpoint();
    count.assign(m, std::int64_t(m));
    xr.assign(m, ax[0].x[m]);
    // Wholly above (bottom at most c's top) and wholly below (top at least c's bottom).
    ax[3].Upto(ax[1], false, aboveUpto);
    ax[1].Upto(ax[3], true, belowFrom);
    for (size_t k = 0; k < m; ++k) {
        const size_t c = aboveUpto[k], d = belowFrom[k];
        count[k] -= std::int64_t(c) + std::int64_t(m - d);
        xr[k] ^= ax[3].x[c] ^ ax[1].x[m] ^ ax[1].x[d];
    }
    // Left of c (right at most c's left), candidates taken in ascending rights, queries in ascending
    // lefts; then right of c (left at least c's right), descending lefts, descending rights.
    const auto sweep = [&](int side) {
        TCandidatRankTree &above = room.above[side], &below = room.below[side];
        std::vector<std::int64_t> &sc = room.sideCount[side];
        std::vector<std::uint32_t> &sx = room.sideXor[side];
        sc.assign(m, 0);
        sx.assign(m, 0);
        const TCandidatAxis &items = side == 0 ? ax[2] : ax[0], &queries = side == 0 ? ax[0] : ax[2];
        above.Reset(m);
        below.Reset(m);
        size_t p = 0;
        std::uint32_t inX = 0;
        for (size_t q = 0; q < m; ++q) {
            if ((q & 4095) == 0)
                RenderCheckpoint();
            const std::uint32_t k = side == 0 ? queries.order[q] : queries.order[m - 1 - q];
            for (; p < m; ++p) {
                const size_t at = side == 0 ? p : m - 1 - p;
                if (side == 0 ? !(items.v[at] <= L[k]) : !(items.v[at] >= R[k]))
                    break;
                const std::uint32_t s = items.order[at];
                above.Add(ax[3].rank[s], ids[s]);
                below.Add(ax[1].rank[s], ids[s]);
                inX ^= ids[s];
            }
            std::int64_t ca, cb;
            std::uint32_t xa, xb;
            above.Below(aboveUpto[k], ca, xa);
            below.Below(belowFrom[k], cb, xb);
            // In: p; of them above: ca; below: p - cb.
            sc[k] = -std::int64_t(p) + ca + (std::int64_t(p) - cb);
            sx[k] = inX ^ xa ^ inX ^ xb;
        }
    };
    RunInBands(sides, [&](int Part) {
        for (int side = Part; side < 2; side += sides)
            sweep(side);
    });
    for (size_t k = 0; k < m; ++k) {
        count[k] += room.sideCount[0][k] + room.sideCount[1][k];
        xr[k] ^= room.sideXor[0][k] ^ room.sideXor[1][k];
    }
    for (size_t k = 0; k < m;) {
        // The candidates of one point follow each other.
        size_t e = k;
        while (e < m && ids[e] / 5 == ids[k] / 5)
            ++e;
        for (size_t a = k; a < e; ++a)
            for (size_t b = k; b < e; ++b)
                if (L[a] < R[b] && R[a] > L[b] && T[a] < B[b] && B[a] > T[b]) {
                    --count[a];
                    xr[a] ^= ids[b];
                }
        k = e;
    }
    std::int64_t sum = 0;
    for (size_t k = 0; k < m; ++k) {
        fLive[ids[k]] = {std::uint32_t(count[k]), xr[k]};
        sum += count[k];
    }
    fPairs = size_t(sum / 2);
    return true;
}

template <class F, class G> void TLabelsPlacer::LiveOverlaps(const TRealRect &R, size_t Skip, F &&f, G &&g)
{
    fGrid->NearLive(R, [&](size_t j) {
        if (j == Skip)
            return;
        const unsigned overlapping = fGeom[j].Overlaps(R) & fMask[j];
        if (!overlapping)
            return;
        g(std::uint32_t(j));
        bool moved = false;
        for (unsigned m = overlapping; m; m &= m - 1)
            moved |= f(std::uint32_t(j * 5 + unsigned(std::countr_zero(m))));
        if (moved && fSweeping)
            MarkCountsMoved(fBySlot[j]);
        fMovedOutside |= moved && !fSweeping;
    });
}

#if defined(__SSE2__)
namespace {

// A point's five counts and XORs as three vectors (count, ids, count, ids; the last half empty):
// the candidates' bits two at a time, each 1 in its count's lane and all ones in its ids' lane.
struct TTakeLanes
{
    __m128i v[4];
    TTakeLanes()
    {
        for (int k = 0; k < 4; ++k)
            v[k] = _mm_set_epi32(-(k >> 1), k >> 1, -(k & 1), k & 1);
    }
};

const TTakeLanes kTakeLanes;

} // namespace
#endif

template <class G> void TLabelsPlacer::KeptOverlaps(const TLabelCandidat *const *First, size_t Count, G &&g)
{
    const std::uint32_t i = std::uint32_t(First[0]->owner->slot);
    std::uint32_t rows = 0;
    unsigned shift[5];
    std::uint32_t iw[5];
    for (size_t c = 0; c < Count; ++c) {
        rows |= 31u << (5 * First[c]->number);
        shift[c] = 5u * First[c]->number;
        iw[c] = Id(First[c]);
    }
    static_assert(sizeof(TLiveConflicts) == 8);
#if defined(__SSE2__)
    const __m128i ones = _mm_set_epi32(0, 1, 0, 1);
    __m128i ids[5];
    for (size_t c = 0; c < Count; ++c)
        ids[c] = _mm_set_epi32(int(iw[c]), 0, int(iw[c]), 0);
#endif
    // A part of the list at a time: the entries whose pairs meet a live candidate are picked
    // first without a branch on each (most neighbours take part, with no pattern), then taken.
    constexpr std::uint32_t kPart = 256;
    std::uint32_t picked[kPart];
    const TNear *near = fNear.data();
    const std::uint8_t *mask = fMask.data();
    bool any = false;
    for (std::uint32_t from = fNearAt[i], end = fNearAt[i + 1]; from < end; from += kPart) {
        const std::uint32_t to = std::min(end, from + kPart);
        std::uint32_t n = 0;
        for (std::uint32_t k = from; k < to; ++k) {
            const TNear e = near[k];
            picked[n] = k;
            n += (e.m & rows & kPairSpread.cols[mask[e.j]]) != 0;
        }
        any |= n != 0;
        for (std::uint32_t h = 0; h < n; ++h) {
            const TNear e = near[picked[h]];
            const unsigned live = mask[e.j];
            g(e.j);
            // The point's five counts each take 0 or 1, without a branch on which.
            TLiveConflicts *lj = fLive.data() + size_t(e.j) * 5;
            unsigned low = fLow[e.j];
#if defined(__SSE2__)
            auto *at = reinterpret_cast<__m128i *>(lj);
            __m128i v0 = _mm_loadu_si128(at), v1 = _mm_loadu_si128(at + 1), v2 = _mm_loadl_epi64(at + 2), met = _mm_setzero_si128();
            for (size_t c = 0; c < Count; ++c) {
                const unsigned bits = e.m >> shift[c] & live & 31u;
                const __m128i d0 = kTakeLanes.v[bits & 3u], d1 = kTakeLanes.v[bits >> 2 & 3u], d2 = kTakeLanes.v[bits >> 4];
                const __m128i t0 = _mm_and_si128(d0, ones), t1 = _mm_and_si128(d1, ones), t2 = _mm_and_si128(d2, ones);
                v0 = _mm_xor_si128(_mm_sub_epi32(v0, t0), _mm_and_si128(d0, ids[c]));
                v1 = _mm_xor_si128(_mm_sub_epi32(v1, t1), _mm_and_si128(d1, ids[c]));
                v2 = _mm_xor_si128(_mm_sub_epi32(v2, t2), _mm_and_si128(d2, ids[c]));
                met = _mm_add_epi32(met, _mm_and_si128(_mm_cmpeq_epi32(v0, ones), t0));
                met = _mm_add_epi32(met, _mm_and_si128(_mm_cmpeq_epi32(v1, ones), t1));
                met = _mm_add_epi32(met, _mm_and_si128(_mm_cmpeq_epi32(v2, ones), t2));
            }
            _mm_storeu_si128(at, v0);
            _mm_storeu_si128(at + 1, v1);
            _mm_storel_epi64(at + 2, v2);
            low += unsigned(_mm_cvtsi128_si32(met) + _mm_cvtsi128_si32(_mm_srli_si128(met, 8)));
#else
            for (size_t c = 0; c < Count; ++c) {
                const unsigned bits = e.m >> shift[c] & live & 31u;
                for (unsigned b = 0; b < 5; ++b) {
                    const std::uint32_t t = bits >> b & 1u;
                    lj[b].count -= t;
                    lj[b].ids ^= iw[c] & (0u - t);
                    low += t & unsigned(lj[b].count == 1);
                }
            }
#endif
            fLow[e.j] = std::uint8_t(low);
            if (fSweeping)
                MarkCountsMoved(fBySlot[e.j]);
        }
    }
    fMovedOutside |= any && !fSweeping;
}

size_t TLabelsPlacer::Pairs()
{
    Prepare();
    return fPairs;
}

int TLabelsPlacer::ConflictCount(const TLabelCandidat *C)
{
    Prepare();
    Flush();
    return int(fLive[Id(C)].count);
}

void TLabelsPlacer::Withdraw(TLabelPoint *P, const TLabelCandidat *const *First, size_t Count)
{
    if (Count == 0)
        return;
    TRealRect bound = First[0]->rect;
    for (size_t k = 0; k < Count; ++k) {
        const TRealRect &r = First[k]->rect;
        bound.Left = std::min(bound.Left, r.Left);
        bound.Top = std::min(bound.Top, r.Top);
        bound.Right = std::max(bound.Right, r.Right);
        bound.Bottom = std::max(bound.Bottom, r.Bottom);
        fWithdrawn[Id(First[k])] = ++fClock;
        if (fBatching && !fSweeping)
            fWaiting.push_back({r, Id(First[k]), std::uint32_t(P->slot)});
    }
    if (fKeptPairs && !(fBatching && !fSweeping))
        KeptOverlaps(First, Count, [](std::uint32_t) {});
    else if (!(fBatching && !fSweeping))
        LiveOverlaps(bound, size_t(P->slot), [&](std::uint32_t ib) {
            bool moved = false;
            for (size_t k = 0; k < Count; ++k)
                if (fGeom[ib / 5].Overlaps(First[k]->rect) >> (ib % 5) & 1) {
                    fLow[ib / 5] += --fLive[ib].count == 1;
                    fLive[ib].ids ^= Id(First[k]);
                    moved = true;
                }
            return moved;
        });
    for (size_t k = 0; k < Count; ++k) {
        fLive[Id(First[k])].count = 0;
        fLive[Id(First[k])].ids = 0;
    }
}

// The list of C as recorded (earlier points latest first, then later points in order, each
// point's candidates by number), then each withdrawn candidate taken out in the order of the
// withdrawals, the last entry moving into its place.
void TLabelsPlacer::BuildList(const TLabelCandidat *C)
{
    Flush();
    fList.clear();
    const std::uint32_t ic = Id(C);
    if (fWithdrawn[ic] || fLive[ic].count == 0)
        return;
    if (fLive[ic].count == 1) {
        fList.push_back(fLive[ic].ids);
        return;
    }
    ListOf(C, fClock + 1);
}

void TLabelsPlacer::ListFromKeys(std::uint32_t Before)
{
    std::sort(fKeys.begin(), fKeys.end());
    fList.clear();
    fGone.clear();
    for (std::uint64_t k : fKeys) {
        const std::uint32_t id = std::uint32_t(k);
        fScratch[id] = std::uint32_t(fList.size());
        fList.push_back(id);
        if (fWithdrawn[id] && fWithdrawn[id] < Before)
            fGone.push_back({fWithdrawn[id], id});
    }
    std::sort(fGone.begin(), fGone.end());
    for (const auto &g : fGone) {
        const std::uint32_t p = fScratch[g.second], last = fList.back();
        fList[p] = last;
        fScratch[last] = p;
        fList.pop_back();
    }
}

std::vector<TLabelCandidat *> TLabelsPlacer::ConflictList(const TLabelCandidat *C)
{
    Prepare();
    BuildList(C);
    std::vector<TLabelCandidat *> out;
    out.reserve(fList.size());
    for (std::uint32_t id : fList)
        out.push_back(Candidat(id));
    return out;
}

void TLabelsPlacer::MarkDirty(const TLabelPoint *P)
{
    if (!fSweeping) {
        fMovedOutside = true;
        return;
    }
    fDirty[size_t(P->index)] = 1;
    if (P->listIndex >= 0)
        fMarks->Set(size_t(P->listIndex), true);
}

void TLabelsPlacer::MarkCountsMoved(const TLabelPoint *Q)
{
    if (!fSweeping) {
        fMovedOutside = true;
        return;
    }
    // Q's rules, and rule 2 of the points Q's single conflicts belong to.
    MarkDirty(Q);
    for (const TLabelCandidat *e : Q->candidats)
        if (fLive[Id(e)].count == 1)
            MarkDirty(fBySlot[fLive[Id(e)].ids / 5]);
}

void TLabelsPlacer::PointPlaced(TLabelPoint *P)
{
    Prepare();
    Withdraw(P, P->candidats.begin(), P->candidats.size());
    P->isReady = true;
    fMask[size_t(P->slot)] = 0;
    fGrid->Remove(size_t(P->slot));
    if (fSweeping && P->listIndex >= 0)
        fMarks->Set(size_t(P->listIndex), true);
    if (fTree && P->listIndex >= 0)
        fTree->Set(size_t(P->listIndex), P);
}

void TLabelsPlacer::DropCandidat(TLabelPoint *P, size_t I)
{
    Prepare();
    const TLabelCandidat *w = P->candidats[I];
    const std::uint32_t iw = Id(w);
    const size_t i = size_t(P->slot);
    fWithdrawn[iw] = ++fClock;
    // w leaves the counts of the live candidates it overlaps, or waits to leave them.
    const TRealRect wr = w->rect;
    fOwners.clear();
    const auto take = [&](std::uint32_t id, std::uint32_t) {
        fLow[id / 5] += --fLive[id].count == 1;
        fLive[id].ids ^= iw;
        return true;
    };
    const auto owner = [&](std::uint32_t j) { fOwners.push_back(j); };
    if (fBatching && !fSweeping)
        fWaiting.push_back({wr, iw, std::uint32_t(i)});
    else if (fKeptPairs)
        KeptOverlaps(&w, 1, owner);
    else
        LiveOverlaps(wr, i, [&](std::uint32_t id) { return take(id, iw); }, owner);
    if (!fBatching || fSweeping)
        fLow[i] -= fLive[iw].count <= 1;
    fLive[iw].count = 0;
    fLive[iw].ids = 0;
    fMask[i] &= std::uint8_t(~(1u << w->number));
    P->candidats[I] = P->candidats.back();
    P->candidats.pop_back();
    if (fBatching && P->candidats.size() == 1)
        AddSuspect(i);
    MarkDirty(P);
    if (fTree && P->listIndex >= 0)
        fTree->Set(size_t(P->listIndex), P);
}

void TLabelsPlacer::ListOf(const TLabelCandidat *W, std::uint32_t Before)
{
    const size_t i = size_t(W->owner->slot), oi = size_t(W->owner->index);
    fKeys.clear();
    fGrid->Near(W->rect, [&](size_t j) {
        if (j == i)
            return;
        const size_t oj = size_t(fBySlot[j]->index);
        for (unsigned m = fGeom[j].Overlaps(W->rect), n = 0; m; m >>= 1, ++n)
            if (m & 1)
                fKeys.push_back(ListKey(oi, oj, std::uint32_t(j * 5 + n)));
    });
    ListFromKeys(Before);
}

bool TLabelsPlacer::FindRule(TLabelPoint *L, TRule &R)
{
    Prepare();
    R = {};
    TLiveConflicts cl[5], cm[5];
    if (Current(size_t(L->slot), cl, true)) {
        for (TLabelCandidat *c : L->candidats)
            if (cl[c->number].count == 0) {
                R.c = c;
                return true;
            }
        for (TLabelCandidat *c : L->candidats) {
            if (cl[c->number].count != 1)
                continue;
            const TLabelCandidat *d = Candidat(cl[c->number].ids);
            TLabelPoint *M = d->owner;
            if (!Current(size_t(M->slot), cm, true))
                continue;
            for (TLabelCandidat *e : M->candidats) {
                if (e->number == d->number || cm[e->number].count != 1)
                    continue;
                const TLabelCandidat *back = Candidat(cm[e->number].ids);
                if (back->owner == L && back->number != c->number) {
                    R.c = c;
                    R.e = e;
                    return true;
                }
            }
        }
    }
    if (L->candidats.size() == 1) {
        R.c = L->candidats[0];
        return true;
    }
    return false;
}

bool TLabelsPlacer::TryRules(TLabelPoint *L)
{
    TRule r;
    if (!FindRule(L, r))
        return false;
    const TRealRect cr = r.c->rect;
    if (r.e)
        r.e->owner->SetPosition(r.e->rect);
    L->SetPosition(cr);
    return true;
}

// Sweeps visit only the marked positions: a point not marked would fail its rules again, and
// failing changes nothing, so the list order and the placement are those of visiting them all.
void TLabelsPlacer::ApplyRules()
{
    Prepare();
    Flush();
    if (!fMarks)
        fMarks = std::make_unique<TMarks>();
    fMarks->Reset(labels.size());
    if (fMovedOutside)
        std::fill(fDirty.begin(), fDirty.end(), 1);
    fMovedOutside = false;
    for (size_t i = 0; i < labels.size(); ++i) {
        labels[i]->listIndex = int(i);
        fMarks->Set(i, labels[i]->isReady || fDirty[size_t(labels[i]->index)]);
    }
    fSweeping = true;
    bool fired = true;
    while (fired) {
        fired = false;
        size_t i = 0;
        while ((i = fMarks->Next(i)) < labels.size()) {
            RenderCheckpoint();
            TLabelPoint *P = labels[i];
            if (P->isReady) {
                RemoveSwept(i);
                ++i;
            } else if (fDirty[size_t(P->index)]) {
                fDirty[size_t(P->index)] = 0;
                fMarks->Set(i, false);
                if (TryRules(P))
                    fired = true;
                else
                    ++i;
            } else {
                fMarks->Set(i, false);
                ++i;
            }
        }
    }
    fSweeping = false;
    for (TLabelPoint *p : labels)
        p->listIndex = -1;
}

void TLabelsPlacer::RemoveSwept(size_t I)
{
    labels[I]->listIndex = -1;
    const size_t last = labels.size() - 1;
    if (I != last) {
        TLabelPoint *q = labels[I] = labels[last];
        q->listIndex = int(I);
        fMarks->Set(I, q->isReady || fDirty[size_t(q->index)]);
    }
    labels.pop_back();
    fMarks->Set(last, false);
}

void TLabelsPlacer::RemoveAt(size_t I)
{
    labels[I]->listIndex = -1;
    const size_t last = labels.size() - 1;
    if (I != last) {
        labels[I] = labels[last];
        labels[I]->listIndex = int(I);
        fTree->Set(I, labels[I]);
    }
    labels.pop_back();
    fTree->Set(last, nullptr);
}

// The first point when it has all five candidates, else the first with five or the first with
// the most; placed points met on the way leave the list as the scan of the list would take them.
TLabelPoint *TLabelsPlacer::Choose()
{
    while (!labels.empty() && labels[0]->isReady)
        RemoveAt(0);
    if (labels.empty())
        return nullptr;
    if (labels[0]->candidats.size() == 5)
        return labels[0];
    for (int i; (i = fTree->FirstMarked(1)) >= 0;) {
        if (!labels[size_t(i)]->isReady)
            return labels[size_t(i)];
        RemoveAt(size_t(i));
    }
    return labels[size_t(fTree->nodes[1].At())];
}

// The points of the dropped W's list get their rules tried in list order. While none of them
// can fire, trying them changes nothing: the order is built only when one can.
void TLabelsPlacer::ReCheck(const TLabelCandidat *W)
{
    TRule r;
    // Every rule needs a candidate with at most one conflict, or a single candidate: while
    // withdrawals wait (no more than a batch), only suspects can fire.
    if (fBatching) {
        if (fWaiting.size() > fBatch)
            Flush();
        if (!SuspectFires(W))
            return;
    } else {
        const auto fires = [&](std::uint32_t Q) {
            const unsigned m = fMask[Q];
            return (fLow[Q] || (m && !(m & (m - 1)))) && FindRule(fBySlot[Q], r);
        };
        if (std::none_of(fOwners.begin(), fOwners.end(), fires))
            return;
    }
    ListOf(W, fWithdrawn[Id(W)]);
    for (std::uint32_t d : fList)
        if (TLabelPoint *o = fBySlot[d / 5]; checkLabels.back() != o)
            checkLabels.push_back(o);
    for (size_t k = 1; k < checkLabels.size(); ++k)
        if (!checkLabels[k]->isReady)
            TryRules(checkLabels[k]);
}

void TLabelsPlacer::ResolveConflicts()
{
    BeginResolve();
    while (ResolveStep())
        RenderCheckpoint();
}

void TLabelsPlacer::BeginResolve()
{
    Prepare();
    Flush();
    fTree = std::make_unique<TChoiceTree>(labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
        labels[i]->listIndex = int(i);
        fTree->Set(i, labels[i]);
    }
    // Withdrawals wait in batches where few points are near firing a rule (crowds, where each
    // withdrawal meets many candidates); elsewhere they leave the counts at once.
    const auto near = [this](size_t q) {
        const unsigned m = fMask[q];
        bool low = m && !(m & (m - 1));
        for (unsigned b = 0; b < 5; ++b)
            low |= (m >> b & 1) && fLive[q * 5 + b].count <= fBatch + 1;
        return low;
    };
    size_t unplaced = 0, suspects = 0;
    for (size_t q = 0; q < fBySlot.size(); ++q) {
        unplaced += fMask[q] != 0;
        suspects += near(q);
    }
    fBatching = fBatch > 0 && (fForceBatch || (unplaced >= kLeastBatched && suspects * 16 <= unplaced));
    if (!fBatching)
        return;
    fSuspect.assign(fBySlot.size(), 0);
    fSuspectCells.assign(size_t(fGrid->nx * fGrid->ny), {});
    fSuspectsAside.clear();
    for (size_t q = 0; q < fBySlot.size(); ++q)
        if (near(q))
            AddSuspect(q);
    // Each cell's points by rows, then from the left: eight in a row lie close together.
    {
        const TGrid &g = *fGrid;
        const size_t cells = size_t(g.nx * g.ny);
        std::vector<std::tuple<size_t, int, double, std::uint32_t>> keyed;
        keyed.reserve(fBySlot.size());
        for (size_t q = 0; q < fBySlot.size(); ++q)
            if (const size_t c = g.homes[q]; c < cells) {
                const double top = g.y0 + double(c / size_t(g.nx)) * g.ch;
                keyed.emplace_back(c, int(std::clamp(std::floor((g.rects[q].Top - top) / g.ch * 8), 0.0, 7.0)), g.rects[q].Left, std::uint32_t(q));
            }
        std::sort(keyed.begin(), keyed.end());
        fCellOrderAt.assign(cells + 1, 0);
        fCellOrder.resize(keyed.size());
        for (size_t k = 0; k < keyed.size(); ++k) {
            ++fCellOrderAt[std::get<0>(keyed[k]) + 1];
            fCellOrder[k] = std::get<3>(keyed[k]);
        }
        for (size_t c = 0; c < cells; ++c)
            fCellOrderAt[c + 1] += fCellOrderAt[c];
    }
    // Bands of about equal numbers of points, each with the grid cells holding its points.
    const size_t n = fBySlot.size();
    size_t threads = fThreads ? fThreads : size_t(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
    if (!fThreads)
        threads = std::max<size_t>(1, std::min(threads, n / kLeastBatched));
    // More bands than threads: a thread the machine holds back leaves its bands to the others.
    const size_t bands = threads > 1 ? std::min(threads * TBand::kBandsPerThread, std::max<size_t>(threads, n / 64)) : 1;
    fBands.assign(bands, TBand{});
    for (size_t t = 0; t < bands; ++t) {
        TBand &b = fBands[t];
        b.lo = std::uint32_t(n * t / bands);
        b.hi = std::uint32_t(n * (t + 1) / bands);
        for (size_t j = b.lo; j < b.hi; ++j)
            if (const size_t c = fGrid->homes[j]; c < size_t(fGrid->nx * fGrid->ny)) {
                b.cellLo = std::min(b.cellLo, c);
                b.cellHi = std::max(b.cellHi, c);
            }
    }
    if (threads > 1 && !fPool) {
        fPool = std::make_unique<TPool>();
        fPool->pool.setMaxThreadCount(int(threads));
    }
}

void TLabelsPlacer::AddSuspect(size_t Slot)
{
    if (fSuspect[Slot])
        return;
    fSuspect[Slot] = 1;
    long long ax, ay, bx, by;
    if (!fGrid->Cells(fGrid->rects[Slot], ax, ay, bx, by)) {
        fSuspectsAside.push_back(std::uint32_t(Slot));
        return;
    }
    for (long long y = ay; y <= by; ++y)
        for (long long x = ax; x <= bx; ++x)
            fSuspectCells[size_t(y * fGrid->nx + x)].push_back({std::uint32_t(Slot), std::int32_t(ax), std::int32_t(ay)});
}

bool TLabelsPlacer::SuspectFires(const TLabelCandidat *W)
{
    TRule r;
    const TRealRect &R = W->rect;
    const size_t own = size_t(W->owner->slot);
    const auto fires = [&](std::uint32_t q) {
        return q != own && fMask[q] && LabelRectsOverlap(R, fGrid->rects[q]) && (fGeom[q].Overlaps(R) & fMask[q]) && FindRule(fBySlot[q], r);
    };
    for (std::uint32_t q : fSuspectsAside)
        if (fires(q))
            return true;
    const bool finite = TGrid::Finite(R);
    long long ax = 0, ay = 0, bx = fGrid->nx - 1, by = fGrid->ny - 1;
    if (finite)
        fGrid->Range(R, ax, ay, bx, by);
    for (long long y = ay; y <= by; ++y)
        for (long long x = ax; x <= bx; ++x) {
            std::vector<TSuspect> &cell = fSuspectCells[size_t(y * fGrid->nx + x)];
            for (size_t k = 0; k < cell.size();) {
                const TSuspect e = cell[k];
                if (!fMask[e.q]) {
                    cell[k] = cell.back();
                    cell.pop_back();
                    continue;
                }
                ++k;
                // Each point once, in the first cell it shares with the query.
                if ((!finite || (x == std::max<long long>(e.ax, ax) && y == std::max<long long>(e.ay, ay))) && fires(e.q))
                    return true;
            }
        }
    return false;
}

void TLabelsPlacer::IndexWaiting()
{
    const TGrid &g = *fGrid;
    const size_t cells = size_t(g.nx * g.ny);
    if (fWaitingIn.size() != cells)
        fWaitingIn.assign(cells, {});
    for (; fIndexed < fWaiting.size(); ++fIndexed) {
        const TRealRect &r = fWaiting[fIndexed].r;
        if (!TGrid::Finite(r)) {
            fWaitingAside.push_back(std::uint32_t(fIndexed));
            continue;
        }
        long long ax, ay, bx, by;
        g.Reach(r, ax, ay, bx, by);
        for (long long y = ay; y <= by; ++y)
            for (long long x = ax; x <= bx; ++x) {
                std::vector<std::uint32_t> &in = fWaitingIn[size_t(y * g.nx + x)];
                if (in.empty())
                    fWaitingCells.push_back(std::uint32_t(y * g.nx + x));
                in.push_back(std::uint32_t(fIndexed));
            }
    }
}

void TLabelsPlacer::DropWaiting()
{
    for (std::uint32_t c : fWaitingCells)
        fWaitingIn[c].clear();
    fWaitingCells.clear();
    fWaitingAside.clear();
    fWaiting.clear();
    fIndexed = 0;
}

bool TLabelsPlacer::Current(size_t Slot, TLiveConflicts (&Out)[5], bool Quick)
{
    const unsigned mask = fMask[Slot];
    std::uint32_t least = UINT32_MAX;
    for (unsigned b = 0; b < 5; ++b) {
        Out[b] = fLive[Slot * 5 + b];
        if (mask >> b & 1)
            least = std::min(least, Out[b].count);
    }
    if (fWaiting.empty())
        return !(Quick && least != UINT32_MAX && least > 1);
    IndexWaiting();
    // The withdrawals that may reach the point: those of its cell and those not finite, or all
    // when the point is kept aside.
    const size_t home = fGrid->homes[Slot];
    const bool aside = home >= fWaitingIn.size();
    const size_t reach = aside ? fWaiting.size() : fWaitingIn[home].size() + fWaitingAside.size();
    if (Quick && least != UINT32_MAX && least > reach + 1)
        return false;
    const TGeom &g = fGeom[Slot];
    // The union rectangle first, as the flush meets the points.
    const TRealRect &u = fGrid->rects[Slot];
    const auto take = [&](const TWaiting &w) {
        if (w.slot == Slot || !LabelRectsOverlap(w.r, u))
            return;
        for (unsigned m = g.Overlaps(w.r) & mask; m; m &= m - 1) {
            TLiveConflicts &o = Out[std::countr_zero(m)];
            --o.count;
            o.ids ^= w.id;
        }
    };
    if (aside) {
        for (const TWaiting &w : fWaiting)
            take(w);
        return true;
    }
    for (std::uint32_t k : fWaitingIn[home])
        take(fWaiting[k]);
    for (std::uint32_t k : fWaitingAside)
        take(fWaiting[k]);
    return true;
}

void TLabelsPlacer::Flush()
{
    if (fWaiting.empty())
        return;
    // The withdrawals by the cells whose points they may overlap, each cell's run padded to
    // whole lanes.
    IndexWaiting();
    if (!fLanes)
        fLanes = std::make_unique<TLanes>();
    TLanes &w = *fLanes;
    const size_t cells = fWaitingIn.size();
    w.count.assign(cells, 0);
    w.at.resize(cells);
    size_t n = 0;
    for (std::uint32_t c : fWaitingCells) {
        w.at[c] = std::uint32_t(n);
        w.count[c] = std::uint32_t(fWaitingIn[c].size());
        n += (fWaitingIn[c].size() + TLanes::kLanes - 1) / TLanes::kLanes * TLanes::kLanes;
    }
    w.l.assign(n, INFINITY);
    w.t.assign(n, INFINITY);
    w.r.assign(n, -INFINITY);
    w.b.assign(n, -INFINITY);
    w.id.assign(n, 0);
    w.slot.assign(n, -1);
    for (std::uint32_t c : fWaitingCells) {
        std::uint32_t i = w.at[c];
        for (std::uint32_t k : fWaitingIn[c]) {
            const TWaiting &e = fWaiting[k];
            w.l[i] = e.r.Left;
            w.t[i] = e.r.Top;
            w.r[i] = e.r.Right;
            w.b[i] = e.r.Bottom;
            w.id[i] = e.id;
            w.slot[i] = e.slot;
            ++i;
        }
    }
    if (fBands.size() > 1 && fPool)
        QtConcurrent::blockingMap(&fPool->pool, fBands, [this](TBand &B) { FlushBand(B); });
    else
        for (TBand &b : fBands)
            FlushBand(b);
    for (TBand &b : fBands) {
        for (std::uint32_t q : b.suspects)
            AddSuspect(q);
        b.suspects.clear();
    }
    DropWaiting();
    fMovedOutside = true;
}

// The waiting withdrawals leave the counts of the band's live candidates they overlap. Cell by
// cell: each live point of the cell meets every withdrawal that may reach it, and its counts
// move once.
void TLabelsPlacer::FlushBand(TBand &B)
{
    const TGrid &g = *fGrid;
    const TLanes &w = *fLanes;
    const std::uint32_t lo = B.lo, span = B.hi - B.lo;
    const std::uint32_t suspect = std::uint32_t(std::min<size_t>(fBatch + 1, UINT32_MAX));
    const auto take = [&](size_t j, const TWaiting &w) {
        if (j == w.slot)
            return;
        for (unsigned m = fGeom[j].Overlaps(w.r) & fMask[j]; m; m &= m - 1) {
            TLiveConflicts &c = fLive[j * 5 + unsigned(std::countr_zero(m))];
            --c.count;
            c.ids ^= w.id;
            if (c.count == suspect)
                B.suspects.push_back(std::uint32_t(j));
        }
    };
    for (const TWaiting &e : fWaiting) {
        if (!TGrid::Finite(e.r)) {
            for (std::uint32_t j = lo; j < B.hi; ++j)
                if (!g.gone[j] && LabelRectsOverlap(e.r, g.rects[j]))
                    take(j, e);
            continue;
        }
        for (std::uint32_t j : g.large)
            if (j - lo < span && !g.gone[j] && LabelRectsOverlap(e.r, g.rects[j]))
                take(j, e);
    }
    const TWithdrawalKernel<TGeom, TLanes> lanes = PickWithdrawalKernel<TGeom, TLanes>();
    for (size_t c = B.cellLo; c <= B.cellHi; ++c) {
        if (!w.count[c])
            continue;
        B.points.clear();
        for (std::uint32_t k = fCellOrderAt[c]; k < fCellOrderAt[c + 1]; ++k)
            if (const std::uint32_t j = fCellOrder[k]; j - lo < span && !g.gone[j]) {
                B.points.push_back(j);
                // The cell's points come by rows, not by slot: their data is fetched ahead.
                __builtin_prefetch(&fGeom[j]);
                __builtin_prefetch(&fGeom[j].h);
                __builtin_prefetch(&fLive[size_t(j) * 5]);
                __builtin_prefetch(&fLive[size_t(j) * 5 + 4]);
                __builtin_prefetch(&g.rects[j]);
            }
        const size_t n = B.points.size(), stride = (n + 7) / 8 * 8;
        if (!n)
            continue;
        const std::uint32_t first = B.points[0];
        B.points.resize(stride, first);
        B.taken.resize(10 * stride);
        B.room.resize(w.count[c]);
        lanes(w, w.at[c], w.count[c], fGeom.data(), g.rects.data(), B.points.data(), n, B.taken.data(), stride, B.room.data());
        for (size_t p = 0; p < n; ++p) {
            const std::uint32_t j = B.points[p];
            bool crossed = false;
            for (unsigned m = fMask[j]; m; m &= m - 1) {
                const unsigned a = unsigned(std::countr_zero(m));
                TLiveConflicts &l = fLive[j * 5 + a];
                const std::uint32_t before = l.count;
                l.count -= B.taken[a * stride + p];
                l.ids ^= B.taken[(5 + a) * stride + p];
                crossed |= before > suspect && l.count <= suspect;
            }
            if (crossed)
                B.suspects.push_back(j);
        }
    }
}

bool TLabelsPlacer::ResolveStep()
{
    if (!fTree)
        return false;
    checkLabels.clear();
    if (fWaiting.size() >= fBatch)
        Flush();
    TLabelPoint *P = Choose();
    if (!P) {
        for (const auto &p : fPoints)
            p->listIndex = -1;
        fTree.reset();
        Flush();
        fBatching = false;
        return false;
    }
    if (P->candidats.size() <= 1) {
        TryRules(P);
        return true;
    }
    checkLabels.push_back(P);
    TLiveConflicts cl[5];
    Current(size_t(P->slot), cl, false);
    size_t worst = 0;
    for (size_t c = 1; c < P->candidats.size(); ++c)
        if (cl[P->candidats[c]->number].count > cl[P->candidats[worst]->number].count)
            worst = c;
    const TLabelCandidat *w = P->candidats[worst];
    DropCandidat(P, worst);
    TryRules(P);
    ReCheck(w);
    return true;
}

// --- Data labels -------------------------------------------------------------------------------

void TObjLabelsPlacer::CollectLabels()
{
    if (!fManager)
        return;
    TCommonLabelElemParamsArr entries;
    fManager->GetViewLabels(ViewParams, entries);
    std::vector<std::unique_ptr<TLabelPoint>> points;
    points.reserve(entries.size());
    // The scale factor is the set's.
    const TCommonLabelSet *set = nullptr;
    double k = 1;
    for (TCommonLabelElemParams *e : entries) {
        if ((points.size() & 255) == 0)
            RenderCheckpoint();
        if (e->Owner != set) {
            set = e->Owner;
            k = e->ScaleFactor(ViewParams);
        }
        double w = 0, h = 0;
        e->GetViewSize(k, w, h);
        points.push_back(std::make_unique<TLabelObjLabelPoint>(this, e, w, h));
    }
    AddLabels(points);
}

TRealPoint TLabelObjLabelPoint::GetAnchor() const
{
    const auto *e = static_cast<const TCommonLabelElemParams *>(obj);
    return e->Elem ? e->Elem->CenterMass(-1) : e->Pos;
}

void TLabelObjLabelPoint::SetPosition(const TRealRect &Rect)
{
    auto *e = static_cast<TCommonLabelElemParams *>(obj);
    const TSchemViewParams &vp = owner->ViewParams;
    e->Pos = {(vp.DeltaX + (Rect.Left + Rect.Right) / 2) / vp.dScale, (vp.DeltaY + (Rect.Top + Rect.Bottom) / 2) / vp.dScale};
    TLabelPoint::SetPosition(Rect);
}

// --- Captions ----------------------------------------------------------------------------------

std::function<void(TObjCapsPlacer &Placer)> TObjCapsPlacer::ThemeMapCaptions;

void TObjCapsPlacer::CollectLabels()
{
    if (TCaptionsManadger *m = CaptionsManadger())
        CollectCaptions(*m);
    if (ThemeMapCaptions)
        ThemeMapCaptions(*this);
}

void TObjCapsPlacer::CollectCaptions(TCaptionsManadger &Manager)
{
    TCaptionsManadger *m = &Manager;
    const TRealRect world = ViewParams.ScreenToLocal(ViewParams.ClipR);
    for (const auto &c : m->Captions) {
        RenderCheckpoint();
        TSchemObject *parent = c->Parent();
        if (!parent || !c->Visible() || !parent->IsVisible(&ViewParams) || !ObjTypes()[parent->ObjType()].has_Cap)
            continue;
        if (tip == ltOperCaptions && !parent->IsInOpers())
            continue;
        const TRealRect fr = parent->FrameRect();
        if (fr.Right < world.Left || fr.Left > world.Right || fr.Bottom < world.Top || fr.Top > world.Bottom)
            continue;
        const TRealRect r = c->GetRect(ViewParams);
        const double w = r.Right - r.Left, h = r.Bottom - r.Top;
        if (RoundToInt(w) > 3 && RoundToInt(h) > 3)
            AddLabel(std::make_unique<TLabelObjCapPoint>(this, c.get(), parent, w, h));
    }
}

TRealPoint TLabelObjCapPoint::GetAnchor() const
{
    return fParent->CenterMass(-1);
}

void TLabelObjCapPoint::SetPosition(const TRealRect &Rect)
{
    const TSchemViewParams &vp = owner->ViewParams;
    const double x = (vp.DeltaX + Rect.Left) / vp.dScale, y = (vp.DeltaY + Rect.Top) / vp.dScale;
    static_cast<TCaptionObject *>(obj)->UpdatePos(false, {x - fParent->Xo(), y - fParent->Yo()});
    TLabelPoint::SetPosition(Rect);
}
