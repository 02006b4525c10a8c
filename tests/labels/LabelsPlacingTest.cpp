// Label placement: candidates, conflicts, the three rules, the greedy pass and the indexed
// pre-test against the scan of every earlier point.
#include "labels/VLLabelsPlacing.h"
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <array>
#include <map>

namespace {

// A label at a world anchor that remembers where it was put.
class TTestPoint : public TLabelPoint
{
public:
    TTestPoint(TLabelsPlacer *Owner, TRealPoint Anchor, double W, double H) : TLabelPoint(Owner, nullptr, W, H), anchor(Anchor) {}
    TRealPoint GetAnchor() const override { return anchor; }
    void SetPosition(const TRealRect &Rect) override
    {
        placed = Rect;
        ++times;
        TLabelPoint::SetPosition(Rect);
    }
    TRealPoint anchor;
    TRealRect placed;
    int times = 0;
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
    TTestPoint *Add(double x, double y, double w = 20, double h = 10)
    {
        auto p = std::make_unique<TTestPoint>(&placer, TRealPoint{x, y}, w, h);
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

// The conflicts of every candidate as "point.number" texts, in list order.
std::vector<std::string> Conflicts(const TLabelsPlacer &placer)
{
    std::map<const TLabelPoint *, int> index;
    for (size_t i = 0; i < placer.Points().size(); ++i)
        index[placer.Points()[i].get()] = int(i);
    std::vector<std::string> out;
    for (const auto &p : placer.Points())
        for (const TLabelCandidat *c : p->candidats) {
            std::string s = std::to_string(index[p.get()]) + "." + std::to_string(c->number) + ":";
            for (const TLabelCandidat *d : c->conflicts)
                s += " " + std::to_string(index[d->owner]) + "." + std::to_string(d->number);
            out.push_back(s);
        }
    return out;
}

// Adds a point per item {x, y, w, h}.
void AddItems(TLabelsPlacer &placer, const std::vector<std::array<double, 4>> &items)
{
    for (const auto &it : items)
        placer.AddLabel(std::make_unique<TTestPoint>(&placer, TRealPoint{it[0], it[1]}, it[2], it[3]));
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
    // Candidate 1 of L overlaps only candidate 2 of M, candidate 1 of M only candidate 2 of L;
    // the other candidates of both are blocked by a third point: rule 2 places L and M together.
    TLabelsPlacer placer(View(), ltCaptions);
    auto l = std::make_unique<TTestPoint>(&placer, TRealPoint{0, 0}, 10, 10);
    auto m = std::make_unique<TTestPoint>(&placer, TRealPoint{0, 0}, 10, 10);
    TTestPoint *L = l.get(), *M = m.get();
    placer.AddLabel(std::move(l));
    placer.AddLabel(std::move(m));
    // Rebuild the conflicts by hand: only the pair and a blocker candidate on everything else.
    for (TLabelCandidat *c : L->candidats)
        c->conflicts.clear();
    for (TLabelCandidat *c : M->candidats)
        c->conflicts.clear();
    auto blocker = std::make_unique<TTestPoint>(&placer, TRealPoint{500, 500}, 10, 10);
    TTestPoint *B = blocker.get();
    placer.AddLabel(std::move(blocker));
    for (TLabelCandidat *c : B->candidats)
        c->conflicts.clear();
    auto link = [](TLabelCandidat *x, TLabelCandidat *y) {
        x->AddConflict(y);
        y->AddConflict(x);
    };
    // L1 meets only M2, and M1 only L2.
    link(L->candidats[1], M->candidats[2]);
    link(M->candidats[1], L->candidats[2]);
    for (int n : {0, 3, 4})
        for (TTestPoint *p : {L, M}) {
            link(p->candidats[n], B->candidats[0]);
            link(p->candidats[n], B->candidats[1]);
        }
    const TRealRect l1 = L->candidats[1]->rect, m1 = M->candidats[1]->rect;
    ASSERT_TRUE(placer.TryRules(L));
    EXPECT_TRUE(L->isReady && M->isReady);
    EXPECT_DOUBLE_EQ(L->placed.Left, l1.Left);
    EXPECT_DOUBLE_EQ(M->placed.Left, m1.Left);
    // Placed points no longer restrict the blocker.
    EXPECT_TRUE(B->candidats[0]->conflicts.empty());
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

TEST(LabelsPlacing, IndexedPreTestEqualsTheScanOverRandomLayouts)
{
    QRandomGenerator rnd(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const int n = 20 + int(rnd.bounded(300));
        const double side = 50 + rnd.bounded(2000);
        std::vector<std::array<double, 4>> items;
        for (int i = 0; i < n; ++i)
            items.push_back({rnd.bounded(side), rnd.bounded(side), 2 + rnd.bounded(round % 4 == 0 ? 400.0 : 60.0), 2 + rnd.bounded(30.0)});
        auto build = [&](bool index) {
            auto placer = std::make_unique<TLabelsPlacer>(View(), ltCaptions);
            placer->UseIndex = index;
            AddItems(*placer, items);
            return placer;
        };
        auto scanned = build(false), indexed = build(true);
        EXPECT_EQ(Conflicts(*indexed), Conflicts(*scanned));
        // And the placement that follows is the same.
        scanned->ApplyRules();
        scanned->ResolveConflicts();
        indexed->ApplyRules();
        indexed->ResolveConflicts();
        for (int i = 0; i < n; ++i) {
            const auto *a = static_cast<const TTestPoint *>(scanned->Points()[i].get());
            const auto *b = static_cast<const TTestPoint *>(indexed->Points()[i].get());
            EXPECT_EQ(a->placed.Left, b->placed.Left);
            EXPECT_EQ(a->placed.Top, b->placed.Top);
        }
    }
}

TEST(LabelsPlacing, WithdrawnConflictsLetAPlacedLabelBeOverlapped)
{
    // One candidate left on A, overlapping B's: rule 3 places A; B is then free to take any spot.
    Layout l;
    TTestPoint *a = l.Add(100, 100);
    TTestPoint *b = l.Add(100, 100);
    while (a->candidats.size() > 1) {
        TLabelCandidat *c = a->candidats.back();
        for (TLabelCandidat *d : c->conflicts)
            d->RemoveConflict(c);
        c->conflicts.clear();
        a->candidats.pop_back();
    }
    ASSERT_TRUE(l.placer.TryRules(a));
    for (TLabelCandidat *c : b->candidats)
        EXPECT_TRUE(c->conflicts.empty());
    ASSERT_TRUE(l.placer.TryRules(b));
    EXPECT_TRUE(LabelRectsOverlap(a->placed, b->placed));
}

TEST(LabelsPlacing, GreedyPassThroughTheTreeEqualsTheScanOnCrowds)
{
    // Crowds where most labels reach the greedy pass: many on few spots, a dense grid, mixed sizes.
    struct TCase
    {
        const char *name;
        int count, spots;
        double spread, w, h;
    };
    const TCase cases[] = {
        {"one spot", 60, 1, 3, 20, 10},
        {"five spots", 400, 5, 30, 25, 12},
        {"dense field", 1500, 1500, 300, 30, 10},
        {"wide labels", 600, 600, 400, 120, 8},
        // Some too big for the grid's cells, compared with every point beside the others.
        {"huge labels", 150, 150, 400, 4000, 1500},
    };
    QRandomGenerator rnd(11);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::array<double, 4>> items;
        for (int i = 0; i < c.count; ++i) {
            const double cx = 500 + 97 * (i % c.spots) % 400, cy = 500 + 53 * (i % c.spots) % 400;
            items.push_back({cx + rnd.bounded(c.spread), cy + rnd.bounded(c.spread), c.w * (0.5 + rnd.bounded(1.0)), c.h});
        }
        std::vector<std::pair<double, double>> placed[2];
        size_t reached[2] = {};
        for (int index = 0; index < 2; ++index) {
            TLabelsPlacer placer(View(), ltCaptions);
            placer.UseIndex = index == 1;
            AddItems(placer, items);
            placer.ApplyRules();
            reached[index] = placer.labels.size();
            placer.ResolveConflicts();
            EXPECT_TRUE(placer.labels.empty());
            for (const auto &p : placer.Points()) {
                const auto *t = static_cast<const TTestPoint *>(p.get());
                EXPECT_EQ(t->times, 1);
                placed[index].push_back({t->placed.Left, t->placed.Top});
            }
        }
        EXPECT_GT(reached[0], size_t(c.count) / 4);
        EXPECT_EQ(reached[0], reached[1]);
        EXPECT_EQ(placed[0], placed[1]);
    }
}

TEST(LabelsPlacing, WithdrawalsThroughPositionHintsLeaveTheListsOfTheSearch)
{
    // Placed labels withdraw their candidates from crowded lists: found through the position
    // hints (index) or by searching each list (scan), the lists keep the same entries in the
    // same order.
    struct TCase
    {
        const char *name;
        int count;
        double side, w, h;
    };
    const TCase cases[] = {{"sparse", 300, 2000, 40, 10}, {"crowd", 800, 250, 30, 10}, {"long labels", 400, 600, 160, 8}};
    QRandomGenerator rnd(23);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::array<double, 4>> items;
        for (int i = 0; i < c.count; ++i)
            items.push_back({rnd.bounded(c.side), rnd.bounded(c.side), c.w * (0.5 + rnd.bounded(1.0)), c.h});
        std::vector<std::string> lists[2];
        for (int index = 0; index < 2; ++index) {
            TLabelsPlacer placer(View(), ltCaptions);
            placer.UseIndex = index == 1;
            AddItems(placer, items);
            placer.ApplyRules();
            lists[index] = Conflicts(placer);
        }
        EXPECT_EQ(lists[1], lists[0]);
    }
}
