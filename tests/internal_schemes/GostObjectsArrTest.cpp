// Element arrays and the selection group: slots and appends, deletion renumbering, look-ups by id
// whatever the order and the empty slots, point queries against a brute-force scan over random
// objects and the selection of hidden objects.
#include "GostTestHost.h"
#include <QRandomGenerator>
#include <gtest/gtest.h>

// Drives the element arrays and the selection group of a recording host directly and compares them
// with values worked out in the test itself. The host supplies the arrays by object kind, the
// layers, the view scale and the current object; the last three change what an array answers, so
// tests set them before the calls that depend on them. Slots may be empty, and an object's ArrayId
// follows its slot through deletions. Look-ups must stay right when ids or points change between
// queries. Random inputs come from fixed seeds, so a failing run can be repeated.
TEST(GostObjectsArr, SlotsAppendsDeletionAndIds)
{
    TRecordingSchemeHost host;
    BaseElements::TSchemObjectsArr &a = *host.ElemsArr(kobRegul);
    EXPECT_EQ(a.Add(-1)->ArrayId(), 0) << "an empty array appends";
    a.Clear();
    a.SetLength(3);
    // Capacity is neither the length nor the number of filled slots: it is 0 after SetLength(3), 1
    // once slot 1 is filled, and 4 after the append, although slots 0 and 2 are still empty.
    EXPECT_EQ(a.Capacity(), 0);
    TGostSchemeObject *s1 = a.Add(1);
    EXPECT_EQ(s1->ArrayId(), 1);
    EXPECT_EQ(a.Capacity(), 1);
    TGostSchemeObject *beyond = a.Add(5);
    EXPECT_EQ(beyond->ArrayId(), 3) << "beyond the length it appends";
    EXPECT_EQ(a.Length(), 4);
    EXPECT_EQ(a.Capacity(), 4);
    // Ids out of order with empty slots between: every one is found.
    s1->SetId(40);
    beyond->SetId(7);
    TGostSchemeObject *s0 = a.Add(0);
    s0->SetId(12);
    for (auto [id, obj] : std::vector<std::pair<int, TGostSchemeObject *>>{{40, s1}, {7, beyond}, {12, s0}})
        EXPECT_EQ(a.Find(id), obj) << id;
    EXPECT_EQ(a.Find(99), nullptr);
    EXPECT_EQ(a.Find(-1), nullptr);
    // Del drops the object and renumbers those after it (the empty slot 2 is dropped from the end only).
    a.Del(0);
    // Everything after slot 0 moves down by one: s1 from 1 to 0, the gap from 2 to 1, the last
    // object from 3 to 2. GetIds skips the gap and puts a comma before each id, the first
    // included.
    EXPECT_EQ(s1->ArrayId(), 0);
    EXPECT_EQ(a.Find(40), s1);
    EXPECT_EQ(a.Find(7), beyond);
    EXPECT_EQ(a.Find(12), nullptr);
    EXPECT_EQ(a.GetElement(beyond->ArrayId()), beyond);
    EXPECT_EQ(a.GetIds(), QStringLiteral(",40,7"));
    a.Del(17);
    EXPECT_EQ(a.Length(), 3);
    EXPECT_EQ(host.ElemsArr(kobShaiba)->GetIds(), QString());
}

TEST(GostObjectsArr, FindStaysExactWhenIdsChange)
{
    TRecordingSchemeHost host;
    BaseElements::TSchemObjectsArr &a = *host.ElemsArr(kobRegul);
    QRandomGenerator rng(3);
    std::vector<TGostSchemeObject *> objs;
    for (int i = 0; i < 400; ++i) {
        objs.push_back(a.Add(-1));
        // The ids are odd, from 1 to 199999, so the even 4 and 6 used below cannot clash with a
        // drawn one. Two draws may coincide, which is why the loop below compares ids and not
        // pointers.
        objs.back()->SetId(int(rng.bounded(100000)) * 2 + 1);
    }
    // A new object saved: its id changes after the index was built.
    EXPECT_EQ(a.Find(objs[10]->Id()), objs[10]);
    objs[20]->SetId(4);
    EXPECT_EQ(a.Find(4), objs[20]);
    for (TGostSchemeObject *o : objs)
        ASSERT_EQ(a.Find(o->Id())->Id(), o->Id());
    EXPECT_EQ(a.Find(6), nullptr);
}

TEST(GostObjectsArr, CancelChangeDropsTheObjectBeingCreated)
{
    TRecordingSchemeHost host;
    BaseElements::TSchemObjectsArr &a = *host.ElemsArr(kobRegul);
    a.Add(-1)->SetId(1);
    a.Add(-1);
    a.CancelChange(1);
    EXPECT_EQ(a.Length(), 1);
    EXPECT_EQ(a.Capacity(), 1);
    // While an object is being edited nothing is dropped.
    TGostSchemeObject *kept = a.Add(-1);
    // The current object is the one in slot 0, not the one in slot 1 that the call names, so
    // having a current object at all is what holds back the drop.
    host.Curr = a.GetElement(0);
    a.CancelChange(1);
    EXPECT_EQ(a.GetElement(1), kept);
    host.Curr = nullptr;
}

TEST(GostObjectsArr, PointQueriesAgreeWithABruteForceScan)
{
    TRecordingSchemeHost host;
    BaseElements::TSchemObjectsArr &elems = *host.ElemsArr(kobRegul);
    BaseElements::TSchemObjectsArr &lines = *host.ElemsArr(kobLine);
    host.Layers.InsertLayer(1, QStringLiteral("Видимый"));
    host.Layers.InsertLayer(2, QStringLiteral("Скрытый"));
    host.Layers.GetRefById(2)->SetVisible(false);
    QRandomGenerator rng(11);
    for (int i = 0; i < 300; ++i) {
        auto *e = static_cast<TGostElement *>(elems.Add(-1));
        e->SetPosition({rng.bounded(1000.0), rng.bounded(1000.0)});
        e->SetLayer(host.Layers.GetRefById(rng.bounded(5) == 0 ? 2 : 1));
        auto *l = static_cast<TGostSchemeLine *>(lines.Add(-1));
        const TRealPoint a{rng.bounded(1000.0), rng.bounded(1000.0)};
        l->SetPoints({a, {a.X + rng.bounded(200.0) - 100, a.Y}, {a.X + 50, a.Y + rng.bounded(200.0) - 100}});
        l->SetTol(1 + rng.bounded(6));
    }
    // Some objects move after the first queries.
    for (double sc : {1.0, 0.25, 3.0}) {
        host.View.dScale = sc;
        for (int q = 0; q < 600; ++q) {
            TRealPoint p{rng.bounded(1000.0), rng.bounded(1000.0)};
            if (q % 2) {
                // Near a line's course, where its segments (not its frame) decide.
                const auto *l = static_cast<TGostSchemeLine *>(lines.GetElement(int(rng.bounded(300))));
                const int seg = 1 + int(rng.bounded(l->VertexCount() - 1));
                const TRealPoint a = l->Points()[size_t(seg - 1)], b = l->Points()[size_t(seg)];
                const double t = rng.bounded(1.0);
                p = {a.X + (b.X - a.X) * t + rng.bounded(16.0) - 8, a.Y + (b.Y - a.Y) * t + rng.bounded(16.0) - 8};
            }
            for (BaseElements::TSchemObjectsArr *a : {&elems, &lines}) {
                // The two queries follow different rules: GetByPoint collects the visible objects
                // whose frame, widened by 2, holds the point, while GetFirstByPoint takes the
                // lowest slot whose HitTest succeeds at the current scale. Comparing whole lists
                // also checks that the result is in slot order.
                TObjectArray got, want;
                a->GetByPoint(got, p, 2);
                TGostSchemeObject *first = nullptr;
                for (int i = 0; i < a->Length(); ++i) {
                    TGostSchemeObject *o = a->GetElement(i);
                    const TRealRect r = o->FrameRect();
                    if (o->IsVisible() && p.X >= r.Left - 2 && p.X <= r.Right + 2 && p.Y >= r.Top - 2 && p.Y <= r.Bottom + 2)
                        want.push_back(o);
                    if (!first && o->IsVisible() && o->HitTest(p.X, p.Y, sc))
                        first = o;
                }
                ASSERT_EQ(got, want) << p.X << " " << p.Y;
                ASSERT_EQ(a->GetFirstByPoint(p, 0), first) << p.X << " " << p.Y << " at " << sc;
            }
        }
        // The changes made after one scale's queries are met by the next scale's, so 0.25 and 3.0
        // run on objects that have moved or gained a vertex since they were last queried.
        for (int i = 0; i < 50; ++i) {
            static_cast<TGostElement *>(elems.GetElement(int(rng.bounded(300))))->Offset(rng.bounded(40.0) - 20, 7, true, true);
            auto *l = static_cast<TGostSchemeLine *>(lines.GetElement(int(rng.bounded(300))));
            TRealPointsArr v = l->Points();
            v.push_back({v.back().X, v.back().Y + rng.bounded(100.0)});
            l->SetPoints(v);
        }
    }
}

TEST(GostSelectionGroup, AnObjectOnAHiddenLayerIsNeverSelected)
{
    TRecordingSchemeHost host;
    host.Layers.InsertLayer(1, QStringLiteral("Скрытый"));
    auto *hidden = host.New<TGostElement>(kobRegul);
    hidden->SetLayer(host.Layers.GetRefById(1));
    host.Layers.GetRefById(1)->SetVisible(false);
    auto *shown = host.New<TGostElement>(kobRegul);
    host.Selection.AddRef(hidden);
    host.Selection.AddRef(shown);
    // A repeated object and a null must both leave the length at 1.
    host.Selection.AddRef(shown);
    host.Selection.AddRef(nullptr);
    EXPECT_EQ(host.Selection.Length(), 1);
    EXPECT_EQ(host.Selection.HaveElement(hidden), -1);
    EXPECT_FALSE(hidden->IsSelected());
    EXPECT_TRUE(shown->IsSelected());
    host.Selection.RemoveRef(shown);
    EXPECT_EQ(host.Selection.Length(), 0);
    EXPECT_FALSE(shown->IsSelected());
}

