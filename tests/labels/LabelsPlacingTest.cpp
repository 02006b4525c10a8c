// Label placement: candidates, conflicts, the three rules, the greedy pass, and the placer
// against the plain placement (every pair scanned, conflict lists stored) on many layouts and on
// the labels of the demo and the generated networks; the placement in parts.
#include "labels/VLLabelsPlacing.h"
#include "../model/SchemServerKit.h"
#include "LabelsNetworkKit.h"
#include "LabelsPlacingReference.h"
#include "schematic/FrameProgress.h"
#include "shell/settings/VLSettings.h"
#include "SchemDemoData.h"
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

namespace {

// A label at a world anchor that remembers where it was put and when.
class TTestPoint : public TLabelPoint
{
public:
    TTestPoint(TLabelsPlacer *Owner, TRealPoint Anchor, double W, double H, int *Clock = nullptr)
        : TLabelPoint(Owner, nullptr, W, H), anchor(Anchor), clock(Clock)
    {
    }
    TRealPoint GetAnchor() const override { return anchor; }
    void SetPosition(const TRealRect &Rect) override
    {
        placed = Rect;
        ++times;
        if (clock)
            order = (*clock)++;
        TLabelPoint::SetPosition(Rect);
    }
    TRealPoint anchor;
    TRealRect placed;
    int times = 0;
    int *clock;
    int order = -1;
};

TSchemViewParams View()
{
    TSchemViewParams vp;
    vp.dScale = 1;
    vp.ClipR = {0, 0, 1000, 1000};
    return vp;
}

struct Layout
{
    TLabelsPlacer placer{View(), ltCaptions};
    std::vector<TTestPoint *> points;
    int clock = 0;
    TTestPoint *Add(double x, double y, double w = 20, double h = 10)
    {
        auto p = std::make_unique<TTestPoint>(&placer, TRealPoint{x, y}, w, h, &clock);
        TTestPoint *raw = p.get();
        placer.AddLabel(std::move(p));
        points.push_back(raw);
        return raw;
    }
    void Run()
    {
        placer.ApplyRules();
        placer.ResolveConflicts();
    }
};

using TItems = std::vector<std::array<double, 4>>;

// The conflicts of every candidate of the unplaced points as "point.number" texts, in list order.
std::vector<std::string> Conflicts(TLabelsPlacer &placer)
{
    std::vector<std::string> out;
    for (const auto &p : placer.Points()) {
        if (p->isReady)
            continue;
        for (const TLabelCandidat *c : p->candidats) {
            std::string s = std::to_string(p->index) + "." + std::to_string(c->number) + ":";
            for (const TLabelCandidat *d : placer.ConflictList(c))
                s += " " + std::to_string(d->owner->index) + "." + std::to_string(d->number);
            out.push_back(s);
        }
    }
    return out;
}

std::vector<std::string> Conflicts(const plain::TPlacer &placer)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < placer.points.size(); ++i) {
        const plain::TPoint &p = *placer.points[i];
        if (p.ready)
            continue;
        for (const plain::TCand *c : p.cands) {
            std::string s = std::to_string(i) + "." + std::to_string(c->number) + ":";
            for (const plain::TCand *d : c->conflicts)
                s += " " + std::to_string(d->owner) + "." + std::to_string(d->number);
            out.push_back(s);
        }
    }
    return out;
}

// The number of conflicts of every candidate of the unplaced points.
std::vector<int> Counts(TLabelsPlacer &placer)
{
    std::vector<int> out;
    for (const auto &p : placer.Points())
        for (const TLabelCandidat *c : p->candidats)
            out.push_back(p->isReady ? -1 : placer.ConflictCount(c));
    return out;
}

std::vector<int> Counts(const plain::TPlacer &placer)
{
    std::vector<int> out;
    for (const auto &p : placer.points)
        for (const plain::TCand *c : p->cands)
            out.push_back(p->ready ? -1 : int(c->conflicts.size()));
    return out;
}

// Adds a point per item {x, y, w, h}.
void AddItems(TLabelsPlacer &placer, const TItems &items, int *clock = nullptr)
{
    for (const auto &it : items)
        placer.AddLabel(std::make_unique<TTestPoint>(&placer, TRealPoint{it[0], it[1]}, it[2], it[3], clock));
}

// Runs the placer and the plain placement on the items: the same lists before and after the
// rules, every label placed once at the same rectangle in the same order. Gives how many labels
// the rules left to the greedy pass. Batch: withdrawals the greedy pass keeps aside, over
// Threads threads (by default as the placer chooses). Most: the overlapping pairs kept for the
// withdrawals when at most that many (else counted by sweeps and met through the grid).
size_t ExpectPlainPlacement(const TItems &items, int Batch, size_t Threads, size_t Most)
{
    int clock = 0;
    TLabelsPlacer placer(View(), ltCaptions);
    if (Batch >= 0)
        placer.SetBatch(size_t(Batch), Threads);
    placer.KeepPairs(Most);
    AddItems(placer, items, &clock);
    plain::TPlacer ref;
    for (const auto &it : items)
        ref.Add(it[0], it[1], it[2], it[3]);
    EXPECT_EQ(placer.Pairs(), ref.pairs);
    EXPECT_EQ(Conflicts(placer), Conflicts(ref));
    EXPECT_EQ(Counts(placer), Counts(ref));
    placer.ApplyRules();
    ref.ApplyRules();
    const size_t reached = ref.labels.size();
    EXPECT_EQ(placer.labels.size(), reached);
    EXPECT_EQ(Conflicts(placer), Conflicts(ref));
    placer.ResolveConflicts();
    ref.ResolveConflicts();
    EXPECT_TRUE(placer.labels.empty());
    // Labels placed elsewhere or in another order than the plain placement, and the first one.
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto *t = static_cast<const TTestPoint *>(placer.Points()[i].get());
        const plain::TPoint &r = *ref.points[i];
        if (t->times != 1 || t->order != r.order || t->placed.Left != r.placed.Left || t->placed.Top != r.placed.Top)
            first = differ++ ? first : i;
    }
    EXPECT_EQ(differ, 0u) << "first at " << first;
    return reached;
}

// As above with the pairs kept and without; gives how many labels the rules left.
size_t ExpectPlainPlacement(const TItems &items, int Batch = -1, size_t Threads = 0)
{
    size_t reached = 0;
    for (const size_t most : {SIZE_MAX, size_t(0)}) {
        SCOPED_TRACE(most ? "pairs kept" : "pairs not kept");
        reached = ExpectPlainPlacement(items, Batch, Threads, most);
    }
    return reached;
}

} // namespace

TEST(LabelsPlacing, CandidateTable)
{
    TSchemViewParams vp = View();
    vp.dScale = 2;
    vp.DeltaX = 10;
    vp.DeltaY = 20;
    TLabelsPlacer placer(vp, ltCaptions);
    auto p = std::make_unique<TTestPoint>(&placer, TRealPoint{30, 40}, 8, 6);
    TTestPoint *pt = p.get();
    placer.AddLabel(std::move(p));
    // Screen anchor (50, 60).
    struct R { double left, top; };
    const R rows[] = {{46, 57}, {51, 53}, {41, 53}, {51, 61}, {41, 61}};
    ASSERT_EQ(pt->candidats.size(), 5u);
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        const TLabelCandidat *c = pt->candidats[n];
        EXPECT_EQ(c->number, n);
        EXPECT_DOUBLE_EQ(c->rect.Left, rows[n].left);
        EXPECT_DOUBLE_EQ(c->rect.Top, rows[n].top);
        EXPECT_DOUBLE_EQ(c->rect.Right, rows[n].left + 8);
        EXPECT_DOUBLE_EQ(c->rect.Bottom, rows[n].top + 6);
    }
    EXPECT_DOUBLE_EQ(pt->rect.Left, 41);
    EXPECT_DOUBLE_EQ(pt->rect.Top, 53);
    EXPECT_DOUBLE_EQ(pt->rect.Right, 59);
    EXPECT_DOUBLE_EQ(pt->rect.Bottom, 67);
}

TEST(LabelsPlacing, TouchingRectanglesDoNotConflict)
{
    EXPECT_FALSE(LabelRectsOverlap({0, 10, 0, 10}, {10, 20, 0, 10}));
    EXPECT_FALSE(LabelRectsOverlap({0, 10, 0, 10}, {0, 10, 10, 20}));
    EXPECT_TRUE(LabelRectsOverlap({0, 10, 0, 10}, {9.99, 20, 9.99, 20}));
    // Two labels whose whole candidate areas only share an edge: no conflict at all.
    Layout l;
    l.Add(100, 100, 20, 10);
    l.Add(100 + 42, 100, 20, 10);
    for (const std::string &s : Conflicts(l.placer))
        EXPECT_EQ(s.back(), ':') << s;
}

TEST(LabelsPlacing, RuleOneALoneLabelIsCentred)
{
    Layout l;
    TTestPoint *p = l.Add(100, 100);
    l.Run();
    EXPECT_TRUE(p->isReady);
    EXPECT_DOUBLE_EQ(p->placed.Left, 90);
    EXPECT_DOUBLE_EQ(p->placed.Top, 95);
}

TEST(LabelsPlacing, RuleTwoPlacesAPairWithoutOverlap)
{
    // Labels 22 x 10 whose anchors stand 1 apart horizontally and 22 vertically: only the first's
    // lower candidates and the second's upper ones can meet.
    Layout l;
    TTestPoint *a = l.Add(100, 100, 22, 10);
    TTestPoint *b = l.Add(100, 121, 22, 10);
    l.Run();
    EXPECT_TRUE(a->isReady && b->isReady);
    EXPECT_FALSE(LabelRectsOverlap(a->placed, b->placed));
}

TEST(LabelsPlacing, RuleTwoOnTheCandidatePairs)
{
    // L's upper right candidate meets only M's upper left, M's lower left only L's lower right;
    // a tall label Z left of L blocks L's other candidates twice or more: rule 2 places M lower
    // left and L upper right, and Z is free of both.
    Layout l;
    TTestPoint *L = l.Add(0, 0, 10, 10);
    TTestPoint *M = l.Add(21, 0, 10, 10);
    TTestPoint *Z = l.Add(-6, 0, 4, 30);
    struct TRow
    {
        TTestPoint *p;
        std::array<int, 5> counts;
    };
    const TRow rows[] = {{L, {3, 1, 3, 1, 3}}, {M, {0, 0, 1, 0, 1}}, {Z, {3, 2, 1, 2, 1}}};
    for (const TRow &r : rows)
        for (int n = 0; n < 5; ++n)
            EXPECT_EQ(l.placer.ConflictCount(r.p->candidats[size_t(n)]), r.counts[size_t(n)]) << n;
    const TRealRect l1 = L->candidats[1]->rect, m4 = M->candidats[4]->rect;
    ASSERT_TRUE(l.placer.TryRules(L));
    EXPECT_TRUE(L->isReady && M->isReady);
    EXPECT_EQ(L->placed.Left, l1.Left);
    EXPECT_EQ(L->placed.Top, l1.Top);
    EXPECT_EQ(M->placed.Left, m4.Left);
    EXPECT_EQ(M->placed.Top, m4.Top);
    EXPECT_LT(M->order, L->order);
    // Placed points no longer restrict Z.
    for (const TLabelCandidat *c : Z->candidats)
        EXPECT_EQ(l.placer.ConflictCount(c), 0);
}

TEST(LabelsPlacing, RuleThreeAndEveryLabelPlacedAtTheEnd)
{
    // A crowd on one spot: the rules alone cannot place them; the greedy pass places each once.
    Layout l;
    for (int i = 0; i < 12; ++i)
        l.Add(100 + i % 3, 100 + i / 3);
    l.Run();
    for (TTestPoint *p : l.points) {
        EXPECT_TRUE(p->isReady);
        EXPECT_EQ(p->times, 1);
        EXPECT_GE(p->candidats.size(), 1u);
    }
    EXPECT_TRUE(l.placer.labels.empty());
}

TEST(LabelsPlacing, WithdrawnConflictsLetAPlacedLabelBeOverlapped)
{
    // One candidate left on A, overlapping B's: rule 3 places A; B is then free to take any spot.
    Layout l;
    TTestPoint *a = l.Add(100, 100);
    TTestPoint *b = l.Add(100, 100);
    while (a->candidats.size() > 1)
        l.placer.DropCandidat(a, a->candidats.size() - 1);
    ASSERT_EQ(l.placer.ConflictCount(a->candidats[0]), 5);
    ASSERT_TRUE(l.placer.TryRules(a));
    for (const TLabelCandidat *c : b->candidats) {
        EXPECT_EQ(l.placer.ConflictCount(c), 0);
        EXPECT_TRUE(l.placer.ConflictList(c).empty());
    }
    ASSERT_TRUE(l.placer.TryRules(b));
    EXPECT_TRUE(LabelRectsOverlap(a->placed, b->placed));
}

TEST(LabelsPlacing, ListsAndPlacementEqualThePlainPlacementOverRandomLayouts)
{
    QRandomGenerator rnd(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const int n = 20 + int(rnd.bounded(300));
        const double side = 50 + rnd.bounded(2000);
        TItems items;
        for (int i = 0; i < n; ++i)
            items.push_back({rnd.bounded(side), rnd.bounded(side), 2 + rnd.bounded(round % 4 == 0 ? 400.0 : 60.0), 2 + rnd.bounded(30.0)});
        ExpectPlainPlacement(items);
    }
}

TEST(LabelsPlacing, GreedyPassEqualsThePlainPlacementOnCrowds)
{
    // Crowds where most labels reach the greedy pass: many on few spots, a dense field, mixed
    // sizes, the whole network zoomed out into a corner of the view. Every Every-th label is
    // LongW wide (none when 0).
    struct TCase
    {
        const char *name;
        int count, spots;
        double spread, w, h;
        int every;
        double longW;
    };
    const TCase cases[] = {
        {"one spot", 60, 1, 3, 20, 10, 0, 0},
        {"five spots", 400, 5, 30, 25, 12, 0, 0},
        {"dense field", 1500, 1500, 300, 30, 10, 0, 0},
        {"wide labels", 600, 600, 400, 120, 8, 0, 0},
        {"zoomed out", 1500, 1500, 120, 40, 12, 0, 0},
        // Some too big for the grid's cells, tested by every query beside the others.
        {"huge labels", 150, 150, 400, 4000, 1500, 0, 0},
        // Everything over everything: each candidate overlaps nearly all others.
        {"pile", 150, 1, 40, 60, 15, 0, 0},
        // A few labels many cells long among short ones: they meet labels far to the right of
        // their grid cells.
        {"long among short", 1200, 1200, 300, 16, 8, 25, 260},
        // Enough candidates for the initial count to sort and sweep on several threads.
        {"large field", 2600, 2600, 700, 30, 10, 0, 0},
    };
    QRandomGenerator rnd(11);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TItems items;
        for (int i = 0; i < c.count; ++i) {
            const double cx = 500 + 97 * (i % c.spots) % 400, cy = 500 + 53 * (i % c.spots) % 400;
            const double x = cx + rnd.bounded(c.spread), y = cy + rnd.bounded(c.spread);
            items.push_back({x, y, c.every && i % c.every == 0 ? c.longW : c.w * (0.5 + rnd.bounded(1.0)), c.h});
        }
        EXPECT_GT(ExpectPlainPlacement(items), size_t(c.count) / 4);
        // Pairs kept up to 256 a point: the crowds on a few spots have more, give up keeping them
        // and count by sweeps.
        if (c.spots <= 5)
            EXPECT_GT(ExpectPlainPlacement(items, -1, 0, 256 * items.size()), size_t(c.count) / 4);
    }
}

TEST(LabelsPlacing, KeptPairsOfCrowdedPointsPlaceLikeThePlainPlacement)
{
    // Every label beside all 279 others: a withdrawal walks its point's kept pairs a part at a
    // time.
    QRandomGenerator rnd(17);
    TItems items;
    for (int i = 0; i < 280; ++i)
        items.push_back({500 + rnd.bounded(26.0), 500 + rnd.bounded(26.0), 30 * (0.5 + rnd.bounded(1.0)), 12});
    EXPECT_GT(ExpectPlainPlacement(items, -1, 0, SIZE_MAX), 70u);
}

TEST(LabelsPlacing, WithdrawalsKeptAsideInBatchesPlaceLikeThePlainPlacement)
{
    // Counts read as the stored ones less the waiting withdrawals, suspects near firing a rule,
    // batches taken out cell by cell over bands of points on several threads, the kept pairs
    // found over as many bands of points: crowds, labels too big for the grid's cells, not finite
    // and far away, in batches of one, a few and many.
    QRandomGenerator rnd(13);
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::pair<const char *, TItems>> layouts;
    for (const auto &[name, count, spots, spread, w, h] : {std::tuple{"five spots", 300, 5, 30.0, 25.0, 12.0},
                                                           std::tuple{"dense field", 600, 600, 200.0, 30.0, 10.0},
                                                           std::tuple{"huge labels", 150, 150, 400.0, 4000.0, 1500.0},
                                                           std::tuple{"pile", 120, 1, 40.0, 60.0, 15.0}}) {
        TItems items;
        for (int i = 0; i < count; ++i) {
            const double cx = 500 + 97 * (i % spots) % 400, cy = 500 + 53 * (i % spots) % 400;
            items.push_back({cx + rnd.bounded(spread), cy + rnd.bounded(spread), w * (0.5 + rnd.bounded(1.0)), h});
        }
        layouts.emplace_back(name, items);
    }
    TItems odd = layouts[3].second;
    odd.push_back({510, 505, inf, 10});
    odd.push_back({1e9, 1e9, 20, 10});
    odd.push_back({512, 507, 0, 0});
    layouts.emplace_back("not finite and far away", odd);
    for (const auto &[name, items] : layouts)
        for (const auto &[batch, threads] : {std::pair{1, size_t(1)}, std::pair{3, size_t(3)}, std::pair{40, size_t(2)}, std::pair{500, size_t(4)}}) {
            SCOPED_TRACE(std::string(name) + ", batch " + std::to_string(batch) + ", threads " + std::to_string(threads));
            EXPECT_GT(ExpectPlainPlacement(items, batch, threads), size_t(10));
        }
}

TEST(LabelsPlacing, BatchesPlaceAlikeWhateverTheLanes)
{
    // The withdrawals of a batch meet a cell's points several at a time where the processor
    // allows: each width (bounded to what the processor has) against the plain placement, on a
    // crowd, on sides that coincide or only touch, with a withdrawal run that fills no whole lane
    // and labels not finite.
    QRandomGenerator rnd(29);
    std::vector<std::pair<const char *, TItems>> layouts;
    TItems crowd, lattice;
    for (int i = 0; i < 250; ++i)
        crowd.push_back({500 + rnd.bounded(120.0), 500 + rnd.bounded(120.0), 30 * (0.5 + rnd.bounded(1.0)), 10});
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            lattice.push_back({100 + x * 21.0, 100 + y * 10.5, 20.0 + (x + y) % 2 * 20, 10});
    TItems odd = crowd;
    odd.resize(37);
    odd.push_back({510, 505, std::numeric_limits<double>::infinity(), 10});
    odd.push_back({1e9, 1e9, 20, 10});
    layouts = {{"crowd", crowd}, {"touching lattice", lattice}, {"few and not finite", odd}};
    for (const unsigned lanes : {8u, 4u, 2u, 1u}) {
        TLabelsPlacer::LimitLanes(lanes);
        for (const auto &[name, items] : layouts)
            for (const int batch : {7, 64}) {
                SCOPED_TRACE(std::string(name) + ", lanes " + std::to_string(lanes) + ", batch " + std::to_string(batch));
                ExpectPlainPlacement(items, batch, 2);
            }
    }
    TLabelsPlacer::LimitLanes(8);
}

TEST(LabelsPlacing, EqualAndTouchingCoordinatesArePlacedLikeThePlainPlacement)
{
    // Anchors on a lattice whose step equals the labels' sizes (sides that coincide or only
    // touch), the same anchor repeated (ties of every count), equal lefts and tops of different
    // sizes.
    struct TCase
    {
        const char *name;
        double step, w, h;
        int side, repeat;
    };
    const TCase cases[] = {
        {"touching lattice", 21, 20, 10, 12, 1},
        {"lattice of size steps", 11, 20, 10, 12, 1},
        {"repeated anchors", 22, 20, 10, 5, 4},
        {"one anchor", 1, 20, 10, 1, 40},
        {"half steps", 10.5, 20, 10, 10, 2},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TItems items;
        for (int y = 0; y < c.side; ++y)
            for (int x = 0; x < c.side; ++x)
                for (int r = 0; r < c.repeat; ++r)
                    items.push_back({100 + x * c.step, 100 + y * c.step * 0.5, c.w + (r % 2) * c.w, c.h});
        ExpectPlainPlacement(items);
    }
}

TEST(LabelsPlacing, LabelsOfNoSizeOrFarAwayArePlacedLikeTheOthers)
{
    // Zero sizes, a label far outside the others (the grid's cells grow), one not finite, labels
    // far from the origin that only touch, sides of both signs and zero.
    const double inf = std::numeric_limits<double>::infinity();
    struct TCase
    {
        const char *name;
        TItems items;
    };
    const TCase cases[] = {
        {"no size", {{10, 10, 0, 0}, {10, 10, 0, 0}, {10, 10, 20, 10}, {12, 11, 20, 10}}},
        {"far away", {{10, 10, 20, 10}, {12, 11, 20, 10}, {1e9, 1e9, 20, 10}, {14, 9, 20, 10}, {1e9 + 5, 1e9, 20, 10}}},
        {"not finite", {{10, 10, 20, 10}, {12, 11, inf, 10}, {14, 9, 20, 10}, {11, 12, 20, 10}}},
        // Candidates that only touch, where floats cannot tell them apart from overlapping ones.
        {"touching far away", {{1e9, 1e9, 20, 10}, {1e9 + 42, 1e9, 20, 10}, {1e9 + 84, 1e9, 20, 10}, {1e9 + 21, 1e9 + 12, 20, 10},
                               {1e9 + 63, 1e9 + 12, 20, 10}, {1e9 + 42, 1e9 + 1, 20, 10}}},
        // Sides on both sides of zero and on it, equal ones among them, and a negative zero anchor.
        {"around the origin", {{0, 0, 20, 10}, {-21, -11, 20, 10}, {21, 11, 20, 10}, {-1, 5, 20, 10}, {10, -5, 20, 10}, {-0.0, -0.0, 20, 10},
                               {-10.5, 0, 21, 10}, {1e-300, -1e-300, 20, 10}, {-3, -2, 4, 2}}},
        // Sides that are sums of inexact fractions: a right rounded up or down meets a left.
        {"inexact fractions", {{0.1, 0.2, 0.3, 0.1}, {0.7, 0.2, 0.3, 0.1}, {0.4, 0.3, 0.3, 0.1}, {0.1, 0.4, 0.6, 0.2}, {0.5, 0.6, 0.1, 0.3},
                               {1.3, 0.6, 0.7, 0.3}, {0.2, 0.2, 0.1, 0.1}, {0.6, 0.5, 0.2, 0.2}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPlainPlacement(c.items);
    }
}

namespace {

// Places the items as it collects them, so that Process and ProcessPart start from them: one by
// one, or all at once (AddLabels) built over Threads bands (0: as the placer chooses).
class TItemsPlacer : public TLabelsPlacer
{
public:
    TItemsPlacer(const TItems &Items, int *Clock, bool AtOnce = false, size_t Threads = 0)
        : TLabelsPlacer(View(), ltCaptions), fItems(Items), fClock(Clock), fAtOnce(AtOnce)
    {
        if (Threads)
            SetBatch(0, Threads);
    }

protected:
    void CollectLabels() override
    {
        if (!fAtOnce) {
            AddItems(*this, fItems, fClock);
            return;
        }
        std::vector<std::unique_ptr<TLabelPoint>> points;
        for (const auto &it : fItems)
            points.push_back(std::make_unique<TTestPoint>(this, TRealPoint{it[0], it[1]}, it[2], it[3], fClock));
        AddLabels(points);
        EXPECT_TRUE(points.empty());
    }

private:
    TItems fItems;
    int *fClock;
    bool fAtOnce;
};

// Where and when each point was placed, as "order left top" texts.
std::vector<std::string> Placements(const TLabelsPlacer &placer)
{
    std::vector<std::string> out;
    for (const auto &p : placer.Points()) {
        const auto *t = static_cast<const TTestPoint *>(p.get());
        char text[96];
        std::snprintf(text, sizeof text, "%d %d %a %a", t->times, t->order, t->placed.Left, t->placed.Top);
        out.push_back(text);
    }
    return out;
}

} // namespace

TEST(LabelsPlacing, PlacementInPartsEqualsTheWholePlacement)
{
    // Parts of one step, of a few and of more than the pass needs, over a crowd and a row of
    // labels apart that the rules place before the greedy pass.
    QRandomGenerator rnd(5);
    TItems items;
    for (int i = 0; i < 800; ++i) {
        items.push_back({500 + rnd.bounded(200.0), 500 + rnd.bounded(200.0), 10 + rnd.bounded(40.0), 6 + rnd.bounded(10.0)});
        if (i % 20 == 0)
            items.push_back({2000 + i * 10.0, 100, 20, 10});
    }
    int wholeClock = 0;
    TItemsPlacer whole(items, &wholeClock);
    whole.Process();
    EXPECT_FALSE(whole.ProcessPart(1)) << "a finished placement has no part left";
    const std::vector<std::string> expected = Placements(whole);
    for (size_t steps : {size_t(1), size_t(7), size_t(1000000)}) {
        SCOPED_TRACE(steps);
        int clock = 0;
        TItemsPlacer parts(items, &clock);
        size_t calls = 0;
        int placedAfterFirst = -1;
        while (parts.ProcessPart(steps)) {
            if (++calls == 1)
                placedAfterFirst = clock;
        }
        EXPECT_EQ(Placements(parts), expected);
        EXPECT_TRUE(parts.labels.empty());
        EXPECT_FALSE(parts.ProcessPart(steps));
        if (steps == 1) {
            EXPECT_GT(calls, 100u);
            EXPECT_GE(placedAfterFirst, 40) << "the rules place the labels apart before the greedy pass";
            EXPECT_LT(placedAfterFirst, int(items.size()));
        }
    }
}

namespace {

// Each point's index and the rectangles of its candidates and of their union, as texts.
std::vector<std::string> Candidates(const TLabelsPlacer &placer)
{
    std::vector<std::string> out;
    for (const auto &p : placer.Points()) {
        char text[160];
        std::snprintf(text, sizeof text, "%d: %a %a %a %a", p->index, p->rect.Left, p->rect.Top, p->rect.Right, p->rect.Bottom);
        out.push_back(text);
        for (const TLabelCandidat *c : p->candidats) {
            std::snprintf(text, sizeof text, "%d %a %a %a %a", c->number, c->rect.Left, c->rect.Top, c->rect.Right, c->rect.Bottom);
            out.push_back(text);
        }
    }
    return out;
}

} // namespace

TEST(LabelsPlacing, PointsAddedAtOnceOverBandsEqualThoseAddedOneByOne)
{
    // A crowd larger than the least one built over bands, and more bands than there are points.
    QRandomGenerator rnd(23);
    TItems items;
    for (int i = 0; i < 3000; ++i)
        items.push_back({rnd.bounded(800.0), rnd.bounded(800.0), 10 + rnd.bounded(40.0), 6 + rnd.bounded(10.0)});
    const TItems few(items.begin(), items.begin() + 3);
    for (const TItems *set : {static_cast<const TItems *>(&items), &few}) {
        SCOPED_TRACE(set->size());
        int wholeClock = 0;
        TItemsPlacer one(*set, &wholeClock);
        one.Process();
        for (size_t threads : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(4)}) {
            SCOPED_TRACE(threads);
            int clock = 0;
            TItemsPlacer once(*set, &clock, true, threads);
            once.Process();
            EXPECT_EQ(Candidates(once), Candidates(one));
            EXPECT_EQ(Placements(once), Placements(one));
        }
    }
}

TEST(LabelsPlacing, PlacersOneAfterAnotherOrSideBySideKeepNothingOfEachOther)
{
    // A thread keeps the memory of a placer for the next one: large and small crowds in turn, a
    // placer that runs in parts while another is made, placed and destroyed, and one on another
    // thread.
    QRandomGenerator rnd(17);
    const auto crowd = [&](int Count, double Side) {
        TItems items;
        for (int i = 0; i < Count; ++i)
            items.push_back({rnd.bounded(Side), rnd.bounded(Side), 10 + rnd.bounded(40.0), 6 + rnd.bounded(10.0)});
        return items;
    };
    const TItems large = crowd(1500, 500), small = crowd(120, 120);
    for (const TItems *items : {&large, &small, &large, &small})
        EXPECT_GT(ExpectPlainPlacement(*items), size_t(10));
    int wholeClock = 0;
    std::vector<std::string> expected;
    {
        TItemsPlacer whole(large, &wholeClock);
        whole.Process();
        expected = Placements(whole);
    }
    int clock = 0;
    TItemsPlacer held(large, &clock);
    ASSERT_TRUE(held.ProcessPart(50));
    EXPECT_GT(ExpectPlainPlacement(small), size_t(10));
    while (held.ProcessPart(50)) {
    }
    EXPECT_EQ(Placements(held), expected);
    std::thread other([&] { EXPECT_GT(ExpectPlainPlacement(large), size_t(10)); });
    other.join();
}

namespace {

// The data-label placer with its collection open, to read the labels of a view.
class TViewLabelsPlacer : public TObjLabelsPlacer
{
public:
    using TObjLabelsPlacer::TObjLabelsPlacer;
    using TObjLabelsPlacer::CollectLabels;
};

struct LabelsPlacingNetworks : SchemServerFixture
{
    void SetUp() override
    {
        SchemServerFixture::SetUp();
        LoadLabelsMetaElements();
    }
    // The loaded network fitted to a W x H view, or Zoom times closer about its centre.
    TSchemViewParams View(double Zoom, int W, int H) { return FittedView(LoadedExtent(), W, H, Zoom); }
    // The labels the view collects, as items at their screen anchors, placed like the plain
    // placement; the manager's placement, whole and in parts, moves each entry to the centre of
    // its plain rectangle. Gives how many labels the view has.
    size_t ExpectPlainPlacementOfTheView(const TSchemViewParams &v, size_t &Reached)
    {
        TViewLabelsPlacer collected(v, ltCaptions, &man);
        collected.CollectLabels();
        TItems items;
        std::vector<TCommonLabelElemParams *> entries;
        for (const auto &p : collected.Points()) {
            const TRealPoint a = p->GetAnchor();
            items.push_back({a.X * v.dScale - v.DeltaX, a.Y * v.dScale - v.DeltaY, p->width, p->height});
            entries.push_back(static_cast<TCommonLabelElemParams *>(p->obj));
        }
        Reached = ExpectPlainPlacement(items);
        plain::TPlacer ref;
        for (const auto &it : items)
            ref.Add(it[0], it[1], it[2], it[3]);
        ref.Process();
        const auto expectCentres = [&](const char *how) {
            size_t differ = 0;
            for (size_t i = 0; i < entries.size(); ++i) {
                const TRealRect &r = ref.points[i]->placed;
                const TRealPoint c{(v.DeltaX + (r.Left + r.Right) / 2) / v.dScale, (v.DeltaY + (r.Top + r.Bottom) / 2) / v.dScale};
                differ += entries[i]->Pos.X != c.X || entries[i]->Pos.Y != c.Y;
            }
            EXPECT_EQ(differ, 0u) << how;
        };
        man.UpdatePositions(v, false);
        expectCentres("whole");
        for (TCommonLabelElemParams *e : entries)
            e->Pos = {0, 0};
        const std::unique_ptr<TLabelsPlacer> parts = man.StartPlacement(v, false);
        while (parts->ProcessPart(5)) {
        }
        expectCentres("in parts");
        return items.size();
    }

    TLabelsManadger man{nullptr};
};

} // namespace

TEST_F(LabelsPlacingNetworks, TheDemoNetworksLabelsArePlacedLikeThePlainPlacement)
{
    Man().LoadSchem(0);
    man.LoadParams();
    ASSERT_GE(man.LabelsSets.size(), 2u);
    for (const auto &s : man.LabelsSets)
        man.ActiveLabel(s->Id);
    for (double zoom : {1.0, 3.0}) {
        SCOPED_TRACE(zoom);
        size_t reached = 0;
        EXPECT_GT(ExpectPlainPlacementOfTheView(View(zoom, 800, 600), reached), 5u);
    }
}

TEST_F(LabelsPlacingNetworks, TheGeneratedNetworksLabelsArePlacedLikeThePlainPlacement)
{
    srv.Run([](ServerEngine &e) { GenerateElements(e.Db(), 1, 2000); });
    Man().LoadSchem(0);
    MakeGeneratedLabelSets(man, srv);
    ASSERT_FALSE(man.LabelsSets.empty());
    for (const auto &s : man.LabelsSets)
        s->SetIsActive(true);
    for (double zoom : {1.0, 2.5}) {
        SCOPED_TRACE(zoom);
        size_t reached = 0;
        EXPECT_GT(ExpectPlainPlacementOfTheView(View(zoom, 1920, 1080), reached), 100u);
        if (zoom == 1.0)
            EXPECT_GT(reached, 0u) << "the whole network reaches the greedy pass";
    }
}

TEST_F(LabelsPlacingNetworks, TheViewsEntriesFoundInPartsComeInTheOrderOfOneScan)
{
    srv.Run([](ServerEngine &e) { GenerateElements(e.Db(), 1, 2000); });
    Man().LoadSchem(0);
    MakeGeneratedLabelSets(man, srv);
    ASSERT_GE(man.LabelsSets.size(), 2u);
    for (const auto &s : man.LabelsSets)
        s->SetIsActive(true);
    // The whole network and a closer view (entries out of view dropped); parts that do not divide
    // the sets evenly, and more parts than a small set has entries.
    for (double zoom : {1.0, 4.0}) {
        SCOPED_TRACE(zoom);
        const TSchemViewParams v = View(zoom, 1920, 1080);
        TCommonLabelElemParamsArr one;
        man.GetViewLabels(v, one, 1);
        ASSERT_GT(one.size(), 100u);
        size_t entries = 0;
        for (const auto &s : man.LabelsSets)
            entries += s->Elems.size();
        if (zoom > 1)
            EXPECT_LT(one.size(), entries);
        for (int parts : {0, 2, 3, 7, 16}) {
            SCOPED_TRACE(parts);
            TCommonLabelElemParamsArr inParts{one.front()};
            man.GetViewLabels(v, inParts, parts);
            EXPECT_EQ(inParts, one);
        }
    }
}

TEST_F(LabelsPlacingNetworks, AFrameOnAWorkerShowsTheLabelsPlacedSoFarAndEndsWithThePlacementAtOnce)
{
    srv.Run([](ServerEngine &e) { GenerateElements(e.Db(), 1, 2000); });
    Man().LoadSchem(0);
    MakeGeneratedLabelSets(man, srv);
    ASSERT_FALSE(man.LabelsSets.empty());
    // filled labels: their pixels do not depend on the fonts installed
    for (const auto &s : man.LabelsSets) {
        s->SetIsActive(true);
        s->LabelParams->IsFill = true;
        s->LabelParams->FillColor = 0x0000FF;
    }
    ObjectsManadger->ActiveNetwork.Id = man.LabelsSets.front()->IdNetwork;
    const struct TSettings
    {
        const bool auto_ = ParamSet.AutoLabelsPosition, all = ParamSet.ViewAllKonturs;
        const int interval = TFrameProgress::Interval;
        // every label in its set's colours (outside the active contour a label is filled white)
        TSettings()
        {
            ParamSet.AutoLabelsPosition = true;
            ParamSet.ViewAllKonturs = true;
            TFrameProgress::Interval = 0;
        }
        ~TSettings()
        {
            ParamSet.AutoLabelsPosition = auto_;
            ParamSet.ViewAllKonturs = all;
            TFrameProgress::Interval = interval;
        }
    } settings;
    const TSchemViewParams v = View(1.0, 1920, 1080);
    const auto positions = [this] {
        std::vector<TRealPoint> out;
        for (const auto &s : man.LabelsSets)
            for (const auto &e : s->Elems)
                out.push_back(e->Pos);
        return out;
    };
    const std::vector<TRealPoint> loaded = positions();
    const auto reload = [&] {
        size_t k = 0;
        for (const auto &s : man.LabelsSets)
            for (const auto &e : s->Elems)
                e->Pos = loaded[k++];
    };
    man.UpdatePositions(v, false);
    const std::vector<TRealPoint> atOnce = positions();
    ASSERT_NE(atOnce, loaded);
    reload();
    // The frame as a window's render draws it: the picture so far is white, the labels come last.
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(Qt::white);
    std::vector<QImage> parts;
    {
        const TFrameProgress progress(&picture, [&](const QImage &Part) { parts.push_back(Part.copy()); });
        QPainter p(&picture);
        TSchemViewParams pv = v;
        pv.Cnv = &p;
        man.PaintAll(pv);
    }
    EXPECT_EQ(positions(), atOnce);
    ASSERT_GE(parts.size(), 2u) << "no picture came while the labels were placed";
    // Each picture keeps the labels of the one before; the last one shows some of the frame's
    // labels, not all.
    const auto drawn = [](const QImage &I) {
        std::vector<bool> out;
        for (int y = 0; y < I.height(); ++y)
            for (int x = 0; x < I.width(); ++x)
                out.push_back(I.pixel(x, y) != qRgb(255, 255, 255));
        return out;
    };
    std::vector<bool> before = drawn(parts.front());
    for (size_t k = 1; k < parts.size(); ++k) {
        const std::vector<bool> now = drawn(parts[k]);
        size_t lost = 0;
        for (size_t i = 0; i < now.size(); ++i)
            lost += before[i] && !now[i];
        EXPECT_EQ(lost, 0u) << "picture " << k;
        before = now;
    }
    const std::vector<bool> frame = drawn(picture);
    const auto last = std::count(before.begin(), before.end(), true);
    EXPECT_GT(last, 0) << "no label was shown before the end";
    EXPECT_LT(last, std::count(frame.begin(), frame.end(), true));
}
