// The object array of one element type: the id index against a reference over random operation
// sequences, draw order, presized loading, painting through the spatial index, selection,
// deletion, the operation list, the copy buffer and the id lists.
#include "ObjectModelTestKit.h"
#include "UserTalk.h"
#include "platform/core/TextError.h"
#include <QRandomGenerator>
#include <algorithm>
#include <map>
#include <set>

namespace {

using SchemObjectsArrTest = ObjectModelFixture;

// Every id of the reference is found (one of its objects, at its slot), absent ids are not.
void CheckIndex(const TSchemObjectsArr &a, const std::multimap<int, TSchemObject *> &ref, const char *step)
{
    // The step name is attached to each failure reported below, which matters because the random
    // test calls this helper hundreds of times.
    SCOPED_TRACE(step);
    // A mismatch here returns only from this helper, so a caller that loops must ask
    // HasFatalFailure itself.
    ASSERT_EQ(size_t(a.Count()), ref.size());
    // upper_bound jumps over duplicates, so each distinct id is looked up once even when several
    // unsaved objects share -1.
    for (auto it = ref.begin(); it != ref.end(); it = ref.upper_bound(it->first)) {
        // Starts at a value that is neither a slot nor the -1 of a miss, so a Find that forgets to
        // write it cannot pass for either.
        int slot = -2;
        TSchemObject *o = a.Find(it->first, slot);
        ASSERT_NE(o, nullptr) << "id " << it->first;
        EXPECT_EQ(o->Id(), it->first);
        EXPECT_EQ(a.Elements(slot), o);
        // With duplicate ids Find may return whichever holder it likes, so the check is membership
        // in the range, not one particular object.
        const auto range = ref.equal_range(it->first);
        bool listed = false;
        for (auto r = range.first; r != range.second; ++r)
            listed = listed || r->second == o;
        EXPECT_TRUE(listed);
    }
    // The random test hands out -1 and ids from 1 to at most 200 + 600, so these three are absent
    // there; the count guard keeps the helper valid for other references.
    for (int absent : {-5, 0, 1000001}) {
        if (ref.count(absent))
            continue;
        // Starts as a plausible slot, so the -1 expected below must really have been written by
        // Find.
        int slot = 7;
        EXPECT_EQ(a.Find(absent, slot), nullptr) << absent;
        EXPECT_EQ(slot, -1);
    }
}

// Looks for the pointer rather than the id, because several objects can share -1 and a key alone
// would not tell them apart. It returns right after erasing, since the iterator is no longer
// valid, and does nothing when the object is not listed.
void Forget(std::multimap<int, TSchemObject *> &ref, TSchemObject *o)
{
    for (auto it = ref.begin(); it != ref.end(); ++it)
        if (it->second == o) {
            ref.erase(it);
            return;
        }
}

} // namespace

TEST_F(SchemObjectsArrTest, FindAgreesWithAReferenceOverRandomOperations)
{
    TSchemObjectsArr &a = Use(obTKam);
    EXPECT_EQ(a.Find(1), nullptr) << "empty array";
    std::multimap<int, TSchemObject *> ref;
    // The fixed seed repeats the same sequence of operations on each run, so a failing step can be
    // replayed.
    QRandomGenerator rnd(20240611);
    // Only ever grows, so a server id is not handed out twice and -1 is the only id that can be
    // duplicated.
    int nextId = 1;
    // A loaded array: ids 1..200, then sorted as the loader does.
    a.SetCount(200);
    for (int i = 0; i < 200; ++i) {
        // Capacity is the number of filled slots, 0 right after SetCount(200), so it names the
        // next free slot of the presized array.
        TSchemObject *o = a.Add(a.Capacity());
        o->SetId(nextId++);
        o->SetzBuf(int(rnd.bounded(1000)));
        ref.emplace(o->Id(), o);
    }
    a.Sort();
    CheckIndex(a, ref, "after loading");
    for (int step = 0; step < 600; ++step) {
        // Values 1 to 4 need an object to work on; with an empty array they fall through to the
        // sort branch, which keeps bounded from being called with 0.
        const int op = int(rnd.bounded(6));
        QByteArray what;
        if (op == 0) {
            // A new object drawn: id -1 until its first save, which gives it the next server id.
            TSchemObject *o = a.Add(-1);
            ref.emplace(-1, o);
            // Checked before an id is given, because the object has to be findable under -1 as
            // well.
            CheckIndex(a, ref, "unsaved object appended");
            // About one new object in four stays unsaved, so duplicates of -1 build up over the
            // run.
            if (rnd.bounded(4) != 0) {
                // The reference is keyed by id, so the entry is taken out and put back around the
                // change of id.
                Forget(ref, o);
                o->SetId(nextId++);
                ref.emplace(o->Id(), o);
            }
            what = "add";
        } else if (op == 1 && a.Count() > 0) {
            TSchemObject *o = a.Elements(int(rnd.bounded(a.Count())));
            Forget(ref, o);
            a.Del(o);
            what = "delete";
        } else if (op == 2 && a.Count() > 0) {
            // A move changes slots but not ids, so the reference stays as it is and only the slot
            // reported by Find has to follow.
            a.DoFirst(int(rnd.bounded(a.Count())));
            what = "to the bottom";
        } else if (op == 3 && a.Count() > 0) {
            a.DoLast(int(rnd.bounded(a.Count())));
            what = "to the top";
        } else if (op == 4 && a.Count() > 0) {
            // Ids change (a duplicate now and then, as two unsaved objects have).
            TSchemObject *o = a.Elements(int(rnd.bounded(a.Count())));
            Forget(ref, o);
            // About a third of the changes go back to -1, the others take a fresh id.
            o->SetId(rnd.bounded(3) == 0 ? -1 : nextId++);
            ref.emplace(o->Id(), o);
            what = "id changed";
        } else {
            a.Sort();
            what = "sorted";
        }
        CheckIndex(a, ref, what.constData());
        // Stops at the first broken step; going on would repeat the same failure for the rest of
        // the 600 steps.
        if (HasFatalFailure())
            return;
    }
}

TEST_F(SchemObjectsArrTest, SortsByDrawOrderAboveAThousandObjects)
{
    TSchemObjectsArr &a = Use(obTKam);
    QRandomGenerator rnd(7);
    for (int i = 0; i < 3000; ++i) {
        TSchemObject *o = a.Add(-1);
        // Ids run from 3000 down to 1, against the slot order, so the lookups after the sort
        // cannot succeed by id and slot happening to agree.
        o->SetId(3000 - i);
        // 3000 objects share 500 values, so there are many ties and the check after the sort has
        // to allow equal neighbours.
        o->SetzBuf(int(rnd.bounded(500)));
    }
    a.Sort();
    for (int i = 1; i < a.Count(); ++i)
        ASSERT_LE(a[i - 1]->zBuf(), a[i]->zBuf()) << i;
    for (int id : {1, 1500, 3000})
        EXPECT_EQ(a.Find(id)->Id(), id);
    // Equal draw orders keep their order.
    TSchemObjectsArr &b = Use(obZad);
    for (int i = 0; i < 5; ++i) {
        TSchemObject *o = b.Add(-1);
        o->SetId(i + 1);
        // Ids 1 to 5 get draw orders 0, 1, 0, 1, 0, so a stable sort gives 1, 3, 5 and then 2, 4.
        o->SetzBuf(i % 2);
    }
    b.Sort();
    QList<int> ids;
    for (int i = 0; i < b.Count(); ++i)
        ids << b[i]->Id();
    EXPECT_EQ(ids, (QList<int>{1, 3, 5, 2, 4}));
}

TEST_F(SchemObjectsArrTest, PresizedLoadingCountsAndTrims)
{
    TSchemObjectsArr &a = Use(obTKam);
    a.SetCount(10);
    // Count already covers the ten presized slots while Capacity counts only the filled ones, none
    // so far.
    EXPECT_EQ(a.Count(), 10);
    EXPECT_EQ(a.Capacity(), 0);
    // Fills slots 0 to 6 with ids 100 down to 94 and leaves slots 7 to 9 empty.
    for (int i = 0; i < 7; ++i)
        a.Add(a.Capacity())->SetId(100 - i);
    EXPECT_EQ(a.Capacity(), 7);
    EXPECT_EQ(a[8], nullptr) << "an empty slot";
    EXPECT_EQ(a.Find(94)->Id(), 94) << "found before the load is finished";
    // Drops the three empty slots at the end, after which both counts agree on 7.
    a.UpdateLength();
    EXPECT_EQ(a.Count(), 7);
    EXPECT_EQ(a.Capacity(), 7);
    a.SortIdsArr();
    EXPECT_EQ(a.Find(100), a[0]);
    // Appended objects come above the last one.
    a[6]->SetzBuf(40);
    // The new object takes the draw order of the last one plus one, 40 + 1 = 41.
    EXPECT_EQ(a.Add(-1)->zBuf(), 41);
    EXPECT_EQ(a.Capacity(), 8);
}

TEST_F(SchemObjectsArrTest, ShrinkingFreesTheDroppedObjects)
{
    TSchemObjectsArr &a = Use(obTKam);
    for (int i = 0; i < 6; ++i)
        Make(obTKam, i + 1, i * 20 + 10, 10);
    TSchemObject *kept = a[1];
    TSchemObject *dropped = a[4];
    // The dropped object is made current, selected and put in the operation list, so the shrink
    // has to release it in all three places.
    Man().SetCurrObj(dropped);
    a[4]->Select(false);
    a.FillOpers();
    // The counter is shared by the test objects and not tied to this array, so it is reset just
    // before the shrink.
    TTestObject::Freed() = 0;
    a.SetCount(3);
    EXPECT_EQ(TTestObject::Freed(), 3);
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(a.Capacity(), 3);
    EXPECT_EQ(Man().CurrObj(), nullptr) << "a freed current object is forgotten";
    EXPECT_EQ(a.OperLength(), 0);
    EXPECT_EQ(a.Find(5), nullptr);
    EXPECT_EQ(a.Find(2), kept);
    TArrOfTSchemObject found;
    // The area spans x 0..200 and y 0..20 and covers all six original places (x 10 to 110), so
    // entries left over from freed objects would raise the count above three.
    a.FindObjectsInArea({0, 200, 0, 20}, found);
    EXPECT_EQ(found.size(), 3u) << "the index holds only what is left";
    a.SetCount(0);
    // The counter was not reset in between: 3 from the first shrink and 3 from this one.
    EXPECT_EQ(TTestObject::Freed(), 6);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
}

TEST_F(SchemObjectsArrTest, DrawOrderMovesSaveAndKeepTheIndex)
{
    TSchemObjectsArr &a = Use(obTKam);
    for (int i = 0; i < 4; ++i)
        Make(obTKam, i + 1)->SetzBuf(10 * (i + 1));
    auto *first = static_cast<TTestObject *>(a[0]);
    auto *last = static_cast<TTestObject *>(a[3]);
    a.DoFirst(0);
    a.DoLast(3);
    EXPECT_EQ(first->Saves + last->Saves, 0) << "already there: nothing saved";
    // The bottom object has draw order 10, so the moved one gets 10 - 1 = 9 and is saved once.
    a.DoFirst(last);
    EXPECT_EQ(a[0], last);
    EXPECT_EQ(last->zBuf(), 9);
    EXPECT_EQ(last->Saves, 1);
    // Object 3 is now the top one with draw order 30, so the moved one gets 30 + 1 = 31.
    a.DoLast(first);
    EXPECT_EQ(a[3], first);
    EXPECT_EQ(first->zBuf(), 31);
    EXPECT_EQ(first->Saves, 1);
    for (int id = 1; id <= 4; ++id)
        EXPECT_EQ(a.Find(id)->Id(), id);
}

TEST_F(SchemObjectsArrTest, CancelOfANeverSavedObjectFreesIt)
{
    TSchemObjectsArr &a = Use(obTKam);
    Make(obTKam, 1);
    TSchemObject *fresh = a.Add(-1);
    static_cast<TTestObject *>(fresh)->Place(30, 30);
    a.CancelChange(fresh);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(a.Capacity(), 1);
    EXPECT_EQ(a.Find(-1), nullptr);
    // The entry shows that the object's own cancel ran, still under id -1, before the array let go
    // of it.
    EXPECT_EQ(ObjectLog().last(), QStringLiteral("-1 Cancel"));
    TSchemObject *saved = a[0];
    a.CancelChange(saved);
    EXPECT_EQ(a.Count(), 1) << "a saved object stays";
}

TEST_F(SchemObjectsArrTest, PaintsWhatTheIndexPlacesInViewByDrawOrder)
{
    TSchemObjectsArr &a = Use(obTKam);
    QRandomGenerator rnd(99);
    // A 20 x 20 grid, 50 units apart, objects 10 units wide, draw orders mixed.
    for (int i = 0; i < 400; ++i) {
        // The remainder picks the column and the integer division the row: object 1 is centred on
        // (0, 0), object 21 on (0, 50).
        TTestObject *o = Make(obTKam, i + 1, (i % 20) * 50.0, (i / 20) * 50.0);
        o->SetzBuf(int(rnd.bounded(100000)));
    }
    TSchemViewParams vp;
    vp.dScale = 2;
    // World = (screen + delta) / scale, so the left edge is (0 + 100) / 2 = 50 and the right edge
    // (400 + 100) / 2 = 250.
    vp.DeltaX = 100;  // world 50..
    vp.DeltaY = 200;  // world 100..
    vp.ClipR = {0, 0, 400, 300}; // world 50..250 x 100..250
    ObjectLog().clear();
    a.PaintAll(vp);
    QList<int> painted;
    for (const QString &l : ObjectLog())
        painted << l.section(QLatin1Char(' '), 0, 0).toInt();
    QList<int> expected;
    std::vector<const TSchemObject *> inView;
    // The expected set comes from a plain walk over all slots, independent of the spatial index.
    // Bounds are inclusive: the column centred on 250 spans 245..255 and counts as in view.
    for (int i = 0; i < a.Count(); ++i) {
        const TRealRect &r = a[i]->FrameRect();
        if (r.Right >= 50 && r.Left <= 250 && r.Bottom >= 100 && r.Top <= 250)
            inView.push_back(a[i]);
    }
    std::sort(inView.begin(), inView.end(), [](auto *x, auto *y) { return x->zBuf() < y->zBuf(); });
    for (const TSchemObject *o : inView)
        expected << o->Id();
    EXPECT_EQ(painted, expected);
    EXPECT_EQ(expected.size(), 5 * 4) << "five columns (the one touching the edge too), four rows";
    // The object being edited is left to the window in edit mode.
    Man().SetCurrObj(a.Find(expected.first()));
    SchemState.fMode = {mdEdit};
    ObjectLog().clear();
    a.PaintAll(vp);
    EXPECT_EQ(ObjectLog().size(), expected.size() - 1);
    EXPECT_FALSE(ObjectLog().join(QLatin1Char(' ')).contains(QStringLiteral("%1 Paint").arg(expected.first())));
    // Outside edit mode the object is painted again, although it is still the current one.
    SchemState.fMode = {mdInfo};
    auto paintedNow = [&] {
        ObjectLog().clear();
        a.PaintAll(vp);
        QList<int> ids;
        for (const QString &l : ObjectLog())
            ids << l.section(QLatin1Char(' '), 0, 0).toInt();
        return ids;
    };
    EXPECT_EQ(paintedNow(), expected) << "the next frame of the same view";
    // The bottom object moves above the top one between frames: the next frame draws it last.
    a.Find(expected.first())->SetzBuf(a.Find(expected.last())->zBuf() + 1);
    expected.move(0, expected.size() - 1);
    EXPECT_EQ(paintedNow(), expected);
    // A view over other objects, then the first view again.
    vp.DeltaX += 200;
    // DeltaX is now 300, which shifts the view to world x 150..350, so other columns come in and
    // two of the first drop out.
    EXPECT_NE(paintedNow(), expected);
    vp.DeltaX -= 200;
    EXPECT_EQ(paintedNow(), expected);
}

TEST_F(SchemObjectsArrTest, SelectionInARectangle)
{
    TSchemObjectsArr &a = Use(obTKam);
    TTestObject *inside = Make(obTKam, 1, 50, 50);    // 45..55
    TTestObject *crossing = Make(obTKam, 2, 100, 50); // 95..105, origin outside
    TTestObject *origin = Make(obTKam, 3, 88, 50);    // 83..93, origin inside
    TTestObject *far = Make(obTKam, 4, 300, 300);
    // The order is left, right, top, bottom: x 40..90, y 40..60. Object 3 spans x 83..93, so it
    // sticks out past 90 while its origin at 88 lies inside.
    const TRealRect r{40, 90, 40, 60};
    a.SelectInRect(r, false);
    EXPECT_TRUE(inside->IsSelected());
    EXPECT_FALSE(crossing->IsSelected());
    EXPECT_FALSE(origin->IsSelected()) << "only objects the rectangle holds";
    EXPECT_EQ(a.OperLength(), 1);
    // The selection is emptied between passes, so an object left over from one pass cannot satisfy
    // the next one's checks.
    a.UnSelect(-1);
    EXPECT_EQ(a.OperLength(), 0);
    a.SelectInRect(r, true);
    EXPECT_TRUE(inside->IsSelected());
    EXPECT_TRUE(origin->IsSelected()) << "with Alt, objects the rectangle touches";
    EXPECT_FALSE(crossing->IsSelected()) << "the origin decides";
    EXPECT_FALSE(far->IsSelected());
    a.UnSelect(-1);
    // Only the active contour's objects while selecting in the current contour.
    ParamSet.SelCurrKont = true;
    Man().ActiveKontur.Id = 2;
    inside->SetIdKontur(2);
    origin->SetIdKontur(3);
    a.SelectInRect(r, true);
    EXPECT_TRUE(inside->IsSelected());
    EXPECT_FALSE(origin->IsSelected());
    // With -1 the question is whether anything is selected; an id that is not in the array simply
    // gives false.
    EXPECT_TRUE(a.IsSelected(-1));
    EXPECT_TRUE(a.IsSelected(1));
    EXPECT_FALSE(a.IsSelected(3));
    EXPECT_FALSE(a.IsSelected(99));
}

TEST_F(SchemObjectsArrTest, IdListsOfTheSelection)
{
    TSchemObjectsArr &a = Use(obTKam);
    EXPECT_EQ(a.GetSelectIds(true), QString());
    for (int id = 1; id <= 4; ++id)
        Make(obTKam, id * 10);
    a.SelectById(20);
    // The flag drops the leading comma; without it the list starts with one.
    EXPECT_EQ(a.GetSelectIds(true), QStringLiteral("20"));
    EXPECT_EQ(a.GetSelectIds(false), QStringLiteral(",20"));
    EXPECT_FALSE(a.SelectById(99));
    a.SelectById(40);
    a.SelectById(10);
    EXPECT_EQ(a.GetSelectIds(true), QStringLiteral("10,20,40")) << "in slot order";
    EXPECT_EQ(a.GetIds(), QStringLiteral(",10,20,30,40"));
    EXPECT_EQ(a.GetOperIds(), QStringLiteral(",10,20,40"));
    // View-only contours keep their objects.
    a.Find(20)->SetIdKontur(7);
    VeiwKonturs.items = {7};
    // Object 20 is selected too, but its contour 7 is view-only, so it is neither changed nor
    // listed.
    EXPECT_EQ(a.GetSelectIds_SetKontur(5), QStringLiteral(",10,40"));
    EXPECT_EQ(a.Find(10)->IdKontur(), 5);
    EXPECT_EQ(a.Find(20)->IdKontur(), 7);
    a.Find(10)->SetIdNetwork(0);
    a.Find(20)->SetIdNetwork(3);
    a.Find(40)->SetIdNetwork(3);
    // With true, object 10 is passed over because its network is 0; with false below, all three
    // selected objects are changed.
    EXPECT_EQ(a.GetSelectIds_SetNetwork(2, true), QStringLiteral(",20,40"));
    EXPECT_EQ(a.Find(10)->IdNetwork(), 0);
    EXPECT_EQ(a.GetSelectIds_SetNetwork(4, false), QStringLiteral(",10,20,40"));
    EXPECT_EQ(a.Find(10)->IdNetwork(), 4);
    EXPECT_EQ(a.Intersect(nullptr), QString());
}

namespace {

// Gives the three outcomes of a deletion by id: 3 throws, 2 returns false as a refusal, and the
// rest return true.
class TRefusingObject : public TTestObject
{
public:
    using TTestObject::TTestObject;
    bool DeleteObj(bool) override
    {
        if (fId == 3)
            throw ETextError(QStringLiteral("сервер отказал"));
        return fId != 2;
    }
};

} // namespace

TEST_F(SchemObjectsArrTest, DeletingTheSelectionHonoursViewOnlyContours)
{
    TSchemObjectsArr &a = Use<TRefusingObject>(obTKam);
    // The slot order matters: 6 comes after the refused 2 to show that a refusal does not stop the
    // walk, and 7 comes after the throwing 3 to show that an exception does.
    for (int id : {1, 4, 5, 2, 6, 3, 7})
        Make<TRefusingObject>(obTKam, id)->Select(false);
    Make<TRefusingObject>(obTKam, 8); // not selected
    a.Find(5)->SetIdKontur(9);
    VeiwKonturs.items = {9};
    // Has to exist before the deletion, as the message shown by it is read from here.
    TUserTalk box;
    a.DeleteSelected();
    // 1 and 4 go, 5 stays (view-only contour), 2 stays (the server kept it), 6 goes, 3 fails.
    EXPECT_EQ(box.Boxes, QStringList{QStringLiteral("Ошибка удаления элемента - 3!")});
    EXPECT_EQ(a.GetIds(), QStringLiteral(",5,2,3,7,8")) << "the walk stops at the failure";
    EXPECT_EQ(a.Find(6), nullptr);
    EXPECT_EQ(a.Find(7)->Id(), 7);
}

TEST_F(SchemObjectsArrTest, OperationListAndCopyBuffer)
{
    TSchemObjectsArr &a = Use(obTKam);
    TTestObject *o1 = Make(obTKam, 1, 10, 20);
    TTestObject *o2 = Make(obTKam, 2, 50, 5);
    Make(obTKam, 3, -100, -100);
    o1->Select(false);
    o2->Select(false);
    a.FillOpers();
    EXPECT_TRUE(o1->IsInOpers());
    a.OffsetOpers(1, 2, false);
    EXPECT_EQ(o2->Position(), (TRealPoint{51, 7}));
    // The minimum is taken per axis: after the offset the objects are at (11, 22) and (51, 7), so
    // x comes from the first and y from the second.
    EXPECT_EQ(a.SetMinOperPoint({100, 100}), (TRealPoint{11, 7}));
    // This one covers the whole array, so the unselected third object decides.
    EXPECT_EQ(a.SetMinPoint({100, 100}), (TRealPoint{-100, -100}));
    // The borders start inverted, so the first frame replaces them. Only the operation list
    // counts: 11 - 5 = 6 and 22 + 5 = 27, while the third object would have given -105.
    int minX = 1000, minY = 1000, maxX = -1000, maxY = -1000;
    a.ChangeGlobBorder(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, 6);
    EXPECT_EQ(maxY, 27);
    // Scales about (11, 22), so the first object stays put and the second goes to 11 + 40 * 2 = 91
    // and 22 - 15 * 2 = -8.
    a.ScaleOpers(2, 2, {11, 22}, false);
    EXPECT_EQ(o1->Position(), (TRealPoint{11, 22}));
    EXPECT_EQ(o2->Position(), (TRealPoint{91, -8}));
    a.ClearOper();
    EXPECT_FALSE(o1->IsInOpers());
    EXPECT_EQ(a.OpersElements(0), nullptr);
    // The copy buffer keeps ids, the open object and an edge's end nodes.
    Man().ActiveObject.Id = 12;
    TTestEdge *pipe = Make<TTestEdge>(obTruba, 40);
    pipe->SetIdNetwork(3);
    pipe->Nusel = 5;
    pipe->Kusel = -6;
    TSchemObjectsArr &pipes = *pipe->Owner();
    EXPECT_EQ(pipes.ElementToCopy(pipe), 0);
    EXPECT_EQ(pipes.ElementToCopy(nullptr), -1);
    const auto c = pipes.CopyElements(0);
    EXPECT_EQ(std::vector<int>({c.Id, c.IdObject, c.IdNetwork, c.Nusel, c.Kusel}), std::vector<int>({40, 12, 3, 5, -6}));
    // An index past the end gives an empty record with id 0.
    EXPECT_EQ(pipes.CopyElements(1).Id, 0);
    a.ElementToCopy(o1);
    // An object that is not an edge has no end nodes, so the record holds 0.
    EXPECT_EQ(a.CopyElements(0).Nusel, 0);
    a.Clear();
    EXPECT_EQ(a.CopyLength(), 1) << "clearing keeps the buffer";
    a.SetCopyLength(0);
    EXPECT_EQ(a.CopyLength(), 0);
}

TEST_F(SchemObjectsArrTest, PointQueriesAndLayers)
{
    TSchemObjectsArr &a = Use(obTKam);
    TTestObject *o = Make(obTKam, 1, 100, 100);
    o->SetIdLayer(3);
    Make(obTKam, 2, 200, 200);
    TArrOfTSchemObject near;
    // The frame ends at x = 105, so with a tolerance of 2 the point 107 is just a hit and 108 a
    // miss.
    a.GetByPoint(near, {107, 100}, 2);
    EXPECT_EQ(near, TArrOfTSchemObject{o});
    near.clear();
    a.GetByPoint(near, {108, 100}, 2);
    EXPECT_TRUE(near.empty());
    EXPECT_TRUE(a.HasElementByLayer(3));
    EXPECT_FALSE(a.HasElementByLayer(4));
    a.SelectByLayer(3);
    EXPECT_EQ(a.GetSelectIds(true), QStringLiteral("1"));
    a.SetLayerForSelected(9);
    EXPECT_EQ(o->IdLayer(), 9);
    EXPECT_EQ(a.GetIndexById(2), 1);
    EXPECT_EQ(a.GetObjIndex(nullptr), -1);
}

TEST_F(SchemObjectsArrTest, IndexFollowsEveryMove)
{
    TSchemObjectsArr &a = Use(obTKam);
    TTestObject *o = Make(obTKam, 1, 100, 100);
    // The centre moves from 100 to 600, inside the first area searched and well clear of the
    // second.
    o->OffsetObj(500, 0, false);
    TArrOfTSchemObject found;
    a.FindObjectsInArea({590, 610, 90, 110}, found);
    EXPECT_EQ(found, TArrOfTSchemObject{o});
    found.clear();
    a.FindObjectsInArea({90, 110, 90, 110}, found);
    EXPECT_TRUE(found.empty()) << "the old place is empty";
    // While a load runs the index is left alone; the rebuild puts everything in.
    Man().IsLoadSchem = true;
    o->OffsetObj(-500, 0, false);
    Man().IsLoadSchem = false;
    // The move was made while the load flag was set, so the index learns of it only through this
    // rebuild.
    a.UpdateRTree();
    a.FindObjectsInArea({90, 110, 90, 110}, found);
    EXPECT_EQ(found, TArrOfTSchemObject{o});
}

// The index meets coincident objects in an order that follows their slots, not where they happen
// to lie in memory: the same objects in the same slots, made first to last in one array and last
// to first (then sorted by draw order) in another, come back in the same order, a stack of a
// few as well as one of more than a node's worth among scattered ones.
TEST_F(SchemObjectsArrTest, CoincidentObjectsComeFromTheIndexInAnOrderOfTheirSlots)
{
    for (int n : {12, 400}) {
        SCOPED_TRACE(n);
        // Each fourth object is scattered, id 4 at (328, 888); scattered x values start at 328, so
        // none of them reaches the area searched around 100.
        auto place = [](int id) { return id % 4 == 0 ? TRealPoint{300.0 + id * 7, 900.0 - id * 3} : TRealPoint{100, 100}; };
        auto found = [&](TObjType t, bool reversed) {
            TSchemObjectsArr &a = Use(t);
            a.Clear();
            for (int k = 0; k < n; ++k) {
                const int id = reversed ? n - k : k + 1;
                Make(t, id, place(id).X, place(id).Y)->SetzBuf(id);
            }
            // Draw order equals id, so after the sort both arrays hold ids 1 to n in slots 0 to n
            // - 1, whatever the order of creation.
            a.Sort();
            // Rebuilt after the sort, so that the index is made from the final slots.
            a.UpdateRTree();
            TArrOfTSchemObject objs;
            a.FindObjectsInArea({99, 101, 99, 101}, objs);
            QList<int> ids;
            for (const TSchemObject *o : objs)
                ids << o->Id();
            return ids;
        };
        const QList<int> forward = found(obTKam, false), backward = found(obZad, true);
        // A quarter is scattered: 12 - 3 = 9 and 400 - 100 = 300 objects remain in the stack.
        EXPECT_EQ(forward.size(), n - n / 4);
        EXPECT_EQ(forward, backward);
        // Only the small stack is held to exact slot order; for 400 objects the two arrays merely
        // have to agree with each other.
        if (n <= 50) {
            QList<int> sorted = forward;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(forward, sorted) << "one node: slot order itself";
        }
    }
}
