/*
 * Checks a spatial index of integer boxes in two ways: by walking its nodes to see that the
 * structure is sound, and by comparing its answers with a plain scan over a list of the same
 * entries. Most larger tests keep that list, named live, in step with the tree, so each insertion,
 * deletion or move has to be made in both before the next comparison. Random data comes from fixed
 * seeds. Other tests cover box arithmetic, splitting and dissolving leaves, packed building,
 * result order, moving a tree and rebuilding several trees in parallel.
 */
#include "geo/RTreeIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <cstdint>
#include <random>
#include <stdexcept>

namespace {

// Turns a number into a pointer that serves only as an identity. The tests compare such pointers
// and must never dereference them.
void *Obj(std::uintptr_t id)
{
    return reinterpret_cast<void *>(id);
}

// Keeps the corners as given, without ordering them, which lets a test pass reversed boxes to the
// tree.
TMBR Box(int x1, int y1, int x2, int y2)
{
    return {{x1, y1}, {x2, y2}};
}

// Closed boxes: a shared edge or corner counts as meeting. It is written out here rather than
// taken from TRNode, so that an error there cannot hide in both answers. Both boxes must have
// their corners in order.
bool Meets(const TMBR &a, const TMBR &b)
{
    return a.Right.X >= b.Left.X && a.Right.Y >= b.Left.Y && b.Right.X >= a.Left.X && b.Right.Y >= a.Left.Y;
}

// Sorting removes the effect of tree order but keeps duplicates, so an object reported twice by
// mistake still fails a comparison.
TElementsArr Sorted(TElementsArr v)
{
    std::sort(v.begin(), v.end());
    return v;
}

TElementsArr Query(const TRtree &t, const TMBR &q)
{
    TElementsArr found;
    t.findObjectsInArea(q, found);
    return Sorted(found);
}

TElementsArr BruteForce(const TRObjectsArr &entries, const TMBR &q)
{
    TElementsArr found;
    for (const TRObject &e : entries)
        if (Meets(e.mbr, q))
            found.push_back(e.obj);
    return Sorted(found);
}

// Collects the findings of one walk. leafDepth stays -1 until the first leaf sets the depth that
// the others must match.
struct TreeShape
{
    int entries = 0;
    int leafDepth = -1;
    bool balanced = true;
    bool ok = true;
    std::string problem;
};

// Walks the tree and checks what must always hold: fill limits, boxes that hold everything
// below, parent links, and every leaf at the same depth.
void Walk(const TRNode *n, const TRNode *parent, int depth, bool isRoot, TreeShape &s)
{
    // Keeps only the first problem, which is usually nearest the cause, while the walk goes on.
    auto fail = [&](const std::string &what) {
        if (s.ok)
            s.problem = what + " at depth " + std::to_string(depth);
        s.ok = false;
    };
    if (n->Parent() != parent)
        fail("parent link");
    if (n->Count() > TRNode::MaxEntries)
        fail("overfull node");
    if (n->isLeaf()) {
        // The root may be a leaf with few or no entries, so the minimum does not apply to it.
        if (!isRoot && n->Count() < TRNode::MinEntries)
            fail("underfull leaf");
        if (s.leafDepth < 0)
            s.leafDepth = depth;
        else if (s.leafDepth != depth)
            s.balanced = false;
        // A leaf's box need only contain its entries, because an update in place may shrink an
        // entry and leave the box as it was. Inner boxes are held to the exact union of their
        // children.
        for (int i = 0; i < n->Count(); ++i)
            if (!TRNode::Contains(n->mbr(), n->getObject(i).mbr))
                fail("leaf box misses an entry");
        s.entries += n->Count();
        return;
    }
    if (n->Count() == 0)
        fail("empty inner node");
    // Starts inside out, so the first child replaces all four sides.
    TMBR u{{INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
    for (int i = 0; i < n->Count(); ++i) {
        const TRNode *c = n->getChild(i);
        if (c == nullptr) {
            fail("missing child");
            continue;
        }
        u.Left.X = std::min(u.Left.X, c->mbr().Left.X);
        u.Left.Y = std::min(u.Left.Y, c->mbr().Left.Y);
        u.Right.X = std::max(u.Right.X, c->mbr().Right.X);
        u.Right.Y = std::max(u.Right.Y, c->mbr().Right.Y);
        Walk(c, n, depth + 1, false, s);
    }
    if (!(u == n->mbr()))
        fail("inner box is not the union of its children");
}

void ExpectSound(const TRtree &t, int expectedEntries)
{
    TreeShape s;
    Walk(t.Root(), nullptr, 0, true, s);
    EXPECT_TRUE(s.ok) << s.problem;
    EXPECT_TRUE(s.balanced);
    // Entries counted in the leaves are compared as well as the tree's own counter, so a counter
    // that has drifted from the contents is noticed.
    EXPECT_EQ(s.entries, expectedEntries);
    EXPECT_EQ(t.Count(), expectedEntries);
}

TRObjectsArr RandomEntries(int n, unsigned seed, int world = 100000)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pos(-world / 2, world / 2);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> small(0, 300), large(0, world / 4);
    TRObjectsArr entries;
    for (int i = 0; i < n; ++i) {
        const int x = pos(rng), y = pos(rng);
        const int k = kind(rng);
        // Kind 0 has no width, kind 2 no height, and kind 1 reaches up to a quarter of the world
        // on each side. The other seven kinds stay within 300, so large boxes overlap many small
        // ones.
        const int w = k == 0 ? 0 : (k == 1 ? large(rng) : small(rng)); // points, big boxes, lines
        const int h = k == 2 ? 0 : (k == 1 ? large(rng) : small(rng));
        // Ids start at 1, so no object is null. Two calls give overlapping ids, and a test that
        // mixes their entries has to shift one set.
        entries.push_back({Box(x, y, x + w, y + h), Obj(std::uintptr_t(i) + 1)});
    }
    return entries;
}

std::vector<TMBR> RandomQueries(int n, unsigned seed, int world = 100000)
{
    std::mt19937 rng(seed);
    // Queries may start up to 1000 outside the range of entry positions, so the edges and empty
    // areas are tried too.
    std::uniform_int_distribution<int> pos(-world / 2 - 1000, world / 2 + 1000);
    std::uniform_int_distribution<int> size(0, world / 10);
    std::vector<TMBR> q;
    for (int i = 0; i < n; ++i) {
        const int x = pos(rng), y = pos(rng);
        q.push_back(Box(x, y, x + size(rng), y + size(rng)));
    }
    return q;
}

// ASSERT_EQ leaves only this helper at the first query that differs; the calling test carries on.
// The entries in live must carry their current boxes.
void ExpectSameAsScan(const TRtree &t, const TRObjectsArr &live, const std::vector<TMBR> &queries)
{
    for (const TMBR &q : queries)
        ASSERT_EQ(Query(t, q), BruteForce(live, q))
            << "query " << q.Left.X << "," << q.Left.Y << " - " << q.Right.X << "," << q.Right.Y;
}

} // namespace

TEST(RTreeBoxes, MeasuresWithoutOverflow)
{
    const TMBR big = Box(0, 0, 100000, 100000); // width x height beyond 2^31
    EXPECT_EQ(TRNode::Area(big), 1e10);
    // The margin is the full perimeter: 2 * (100000 + 100000).
    EXPECT_EQ(TRNode::margin(big), 4e5);
    // The common part is 50000 to 100000 on both axes, as the second box is cut off at the first
    // one's sides.
    EXPECT_EQ(TRNode::Overlap(big, Box(50000, 50000, 200000, 150000)), 2.5e9);
    EXPECT_EQ(TRNode::Overlap(big, Box(100000, 0, 200000, 10)), 0) << "touching boxes";
    const TMBR all = Box(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    // INT_MAX - INT_MIN does not fit in 32 bits, so the sides have to be computed in a wider type.
    EXPECT_EQ(all.Width(), 4294967295LL);
    EXPECT_EQ(all.Height(), 4294967295LL);
    EXPECT_EQ(TRNode::Area(all), 4294967295.0 * 4294967295.0);
    EXPECT_GT(TRNode::Area(Box(0, 0, 100000, 30000)), TRNode::Area(Box(0, 0, 50000, 50000)));

    // Sharing one corner counts as intersecting, although the overlap area of touching boxes is 0.
    EXPECT_TRUE(TRNode::isIntersected(Box(0, 0, 10, 10), Box(10, 10, 20, 20)));
    EXPECT_FALSE(TRNode::isIntersected(Box(0, 0, 10, 10), Box(11, 0, 20, 10)));
    EXPECT_TRUE(TRNode::Contains(Box(0, 0, 10, 10), Box(0, 0, 10, 10)));
    EXPECT_FALSE(TRNode::Contains(Box(0, 0, 10, 10), Box(0, 0, 11, 10)));
}

TEST(RTreeBoxes, EntriesFromWorldRectangles)
{
    struct Case { TRealRect r; TMBR expected; };
    // TRealRect lists both X sides and then both Y sides, while Box takes corner by corner. In the
    // last case NAN becomes 0 and the huge values are held at the integer limits, still with the
    // smaller side first.
    const Case cases[] = {
        {{1.4, 5.6, 2.5, 7.5}, Box(1, 2, 6, 8)},        // halves to even
        {{5.6, 1.4, 7.5, 2.5}, Box(1, 2, 6, 8)},        // sides given the other way round
        {{-0.5, 0.5, -1.5, 1.5}, Box(0, -2, 0, 2)},
        {{NAN, 3, 1e20, -1e20}, Box(0, INT_MIN, 3, INT_MAX)},
    };
    for (const Case &c : cases) {
        const TRObject o = MakeRObject(c.r, Obj(9));
        EXPECT_EQ(o.mbr, c.expected);
        EXPECT_EQ(o.obj, Obj(9));
    }
}

TEST(RTree, EmptyTreeAndTouchingQueries)
{
    TRtree t;
    EXPECT_TRUE(Query(t, Box(INT_MIN, INT_MIN, INT_MAX, INT_MAX)).empty());
    EXPECT_TRUE(t.Root()->isLeaf());
    EXPECT_EQ(t.Height(), 1);
    t.deleteObject({Box(0, 0, 1, 1), Obj(1)}); // nothing to delete
    EXPECT_EQ(t.Count(), 0);

    t.insertObject({Box(10, 10, 20, 20), Obj(1)});
    t.insertObject({Box(30, 30, 30, 30), Obj(2)}); // a point
    EXPECT_EQ(Query(t, Box(20, 20, 25, 25)), TElementsArr{Obj(1)}) << "touching the corner";
    EXPECT_EQ(Query(t, Box(0, 15, 10, 15)), TElementsArr{Obj(1)}) << "touching the edge";
    EXPECT_EQ(Query(t, Box(30, 0, 30, 100)), TElementsArr{Obj(2)});
    EXPECT_TRUE(Query(t, Box(21, 21, 29, 29)).empty());

    TElementsArr found{Obj(77)};
    t.findObjectsInArea(TRealRect{0, 100, 0, 100}, found, 5);
    EXPECT_EQ(Sorted(found), Sorted({Obj(77), Obj(1), Obj(2)})) << "appends after what is there";

    // Entries are not unique by object: the same pointer under two boxes is stored twice and
    // reported twice.
    t.insertObject({Box(12, 12, 13, 13), Obj(1)}); // the same object twice
    EXPECT_EQ(Query(t, Box(0, 0, 100, 100)), Sorted({Obj(1), Obj(1), Obj(2)}));
}

TEST(RTree, FiftyOneEntriesSplitTheRootLeaf)
{
    TRtree t;
    // Each box is 5 wide on a pitch of 10, so neighbours never touch and a clean split between
    // them is possible.
    for (int i = 0; i < 50; ++i)
        t.insertObject({Box(i * 10, 0, i * 10 + 5, 5), Obj(std::uintptr_t(i) + 1)});
    EXPECT_TRUE(t.Root()->isLeaf());
    t.insertObject({Box(500, 0, 505, 5), Obj(51)});
    const TRNode *root = t.Root();
    ASSERT_FALSE(root->isLeaf());
    ASSERT_EQ(root->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TRNode *leaf = root->getChild(i);
        EXPECT_TRUE(leaf->isLeaf());
        // A leaf holds at least 20 entries, which leaves at most 51 - 20 = 31 for the other.
        EXPECT_GE(leaf->Count(), 20);
        EXPECT_LE(leaf->Count(), 31);
        EXPECT_EQ(leaf->Parent(), root);
    }
    // Boxes laid along X: the split runs along X and keeps the groups apart.
    EXPECT_FALSE(TRNode::isIntersected(root->getChild(0)->mbr(), root->getChild(1)->mbr()));
    EXPECT_EQ(root->mbr(), Box(0, 0, 505, 5));
    ExpectSound(t, 51);
}

TEST(RTree, DissolvingALeafOfATwoLeafTreeLeavesTheOtherAsRoot)
{
    TRtree t;
    TRObjectsArr entries;
    for (int i = 0; i < 51; ++i)
        entries.push_back({Box(i * 10, 0, i * 10 + 5, 5), Obj(std::uintptr_t(i) + 1)});
    t.Build(entries);
    ASSERT_EQ(t.Root()->Count(), 2);
    const TRNode *first = t.Root()->getChild(0);
    const int firstCount = first->Count();
    // The entries are copied first, since deleting changes the leaf and finally dissolves it,
    // after which the pointer to it must not be used.
    std::vector<TRObject> inFirst;
    for (int i = 0; i < firstCount; ++i)
        inFirst.push_back(first->getObject(i));

    // Delete from the first leaf until it holds 19: it is dissolved and its entries go back.
    TRObjectsArr live = entries;
    // If the first leaf starts with 26 entries, six deletions leave the permitted 20 and the
    // seventh leaves 19. Those 19 join the 25 of the other leaf, and 44 still fit in one leaf, so
    // the root has no reason to remain an inner node.
    for (int i = 0; i < firstCount - 19; ++i) {
        t.deleteObject(inFirst[size_t(i)]);
        live.erase(std::find_if(live.begin(), live.end(), [&](const TRObject &e) { return e.obj == inFirst[size_t(i)].obj; }));
        if (i + 1 < firstCount - 19) {
            ASSERT_FALSE(t.Root()->isLeaf()) << "dissolved too early";
        }
    }
    EXPECT_TRUE(t.Root()->isLeaf()) << "the other leaf became the root";
    // The leaf once had a parent, so its link must be cleared when it becomes the root.
    EXPECT_EQ(t.Root()->Parent(), nullptr);
    EXPECT_EQ(t.Root()->Count(), 51 - (firstCount - 19));
    ExpectSound(t, int(live.size()));
    for (const TRObject &e : live)
        EXPECT_EQ(Query(t, e.mbr), BruteForce(live, e.mbr));
}

TEST(RTree, DeletingDownToEmpty)
{
    const TRObjectsArr entries = RandomEntries(600, 3);
    TRtree t;
    t.Build(entries);
    EXPECT_GE(t.Height(), 2);
    for (const TRObject &e : entries)
        t.deleteObject(e);
    ExpectSound(t, 0);
    EXPECT_TRUE(t.Root()->isLeaf());
    EXPECT_TRUE(Query(t, Box(INT_MIN, INT_MIN, INT_MAX, INT_MAX)).empty());
    // An emptied tree must still accept entries, so the last deletion may not leave it without a
    // usable root.
    t.insertObject(entries[0]);
    EXPECT_EQ(Query(t, entries[0].mbr), TElementsArr{entries[0].obj});
}

TEST(RTree, DeleteNeedsTheBoxToFindTheEntry)
{
    TRtree t;
    t.insertObject({Box(0, 0, 10, 10), Obj(1)});
    // The box meets the stored entry, but the object differs, and the object decides what is
    // deleted.
    t.deleteObject({Box(0, 0, 1, 1), Obj(2)}); // another object: kept
    EXPECT_EQ(t.Count(), 1);
    // A hundred distant boxes force the root leaf to split, so deletion now has to choose a branch
    // by box.
    for (int i = 0; i < 100; ++i)
        t.insertObject({Box(1000 + i, 1000, 1001 + i, 1001), Obj(std::uintptr_t(i) + 10)});
    t.deleteObject({Box(5000, 5000, 5001, 5001), Obj(1)}); // looked for in the wrong place
    EXPECT_EQ(t.Count(), 101);
    t.deleteObject({Box(5, 5, 5, 5), Obj(1)}); // any box meeting the entry's leaf will do
    EXPECT_EQ(t.Count(), 100);
    EXPECT_TRUE(Query(t, Box(0, 0, 10, 10)).empty());
}

TEST(RTree, UpdateInPlaceOrByReinsertion)
{
    TRtree t;
    t.insertObject({Box(0, 0, 100, 100), Obj(1)});
    t.insertObject({Box(10, 10, 20, 20), Obj(2)});
    // Taken as a copy, because the tree changes before the comparison.
    const TMBR rootBox = t.Root()->mbr();

    // Inside the leaf's box: the entry changes in place, boxes above are left alone.
    t.updateObject({Box(10, 10, 20, 20), Obj(2)}, {Box(60, 60, 70, 70), Obj(2)});
    EXPECT_EQ(t.Root()->mbr(), rootBox);
    // Object 1 covers 0 to 100 and is found at every point tested inside that area, so the results
    // differ only by object 2.
    EXPECT_EQ(Query(t, Box(60, 60, 60, 60)), Sorted({Obj(1), Obj(2)}));
    EXPECT_EQ(Query(t, Box(15, 15, 15, 15)), TElementsArr{Obj(1)});
    EXPECT_EQ(t.Count(), 2);

    // Outside it: found afterwards under the new box only.
    t.updateObject({Box(60, 60, 70, 70), Obj(2)}, {Box(500, 500, 510, 510), Obj(2)});
    EXPECT_EQ(Query(t, Box(505, 505, 505, 505)), TElementsArr{Obj(2)});
    EXPECT_EQ(Query(t, Box(65, 65, 65, 65)), TElementsArr{Obj(1)});
    EXPECT_EQ(t.Count(), 2);

    // Not in the tree: inserted.
    t.updateObject({Box(0, 0, 1, 1), Obj(3)}, {Box(-50, -50, -40, -40), Obj(3)});
    EXPECT_EQ(Query(t, Box(-45, -45, -45, -45)), TElementsArr{Obj(3)});
    EXPECT_EQ(t.Count(), 3);
    ExpectSound(t, 3);
}

TEST(RTree, MatchesABruteForceScan)
{
    TRObjectsArr live = RandomEntries(5000, 11);
    const std::vector<TMBR> queries = RandomQueries(300, 12);
    TRtree t;
    for (const TRObject &e : live)
        t.insertObject(e);
    ExpectSound(t, 5000);
    ExpectSameAsScan(t, live, queries);

    // Delete a random half: many leaves dissolve and their entries go back in.
    std::mt19937 rng(13);
    // Shuffling first makes the deleted half random in position and in order of insertion.
    std::shuffle(live.begin(), live.end(), rng);
    const TRObjectsArr gone(live.begin() + 2500, live.end());
    live.resize(2500);
    for (const TRObject &e : gone)
        t.deleteObject(e);
    ExpectSound(t, 2500);
    ExpectSameAsScan(t, live, queries);
    // Comparing with the scan covers only the chosen queries; this asks for each deleted object at
    // its own former place.
    for (const TRObject &e : gone) {
        const TElementsArr found = Query(t, e.mbr);
        EXPECT_TRUE(std::find(found.begin(), found.end(), e.obj) == found.end());
    }

    // Move a third of what is left, some a little (in place), some far.
    std::uniform_int_distribution<int> shift(-3000, 3000);
    for (size_t i = 0; i < live.size(); i += 3) {
        TRObject moved = live[i];
        // The step of 3 makes i alternately even and odd, so moves by 1 and moves by up to 3000
        // either way take turns.
        const int d = i % 2 == 0 ? 1 : shift(rng);
        moved.mbr = Box(moved.mbr.Left.X + d, moved.mbr.Left.Y - d, moved.mbr.Right.X + d, moved.mbr.Right.Y - d);
        t.updateObject(live[i], moved);
        // The list is changed after the tree, because the update needs the old box to find the
        // entry.
        live[i] = moved;
    }
    ExpectSound(t, 2500);
    ExpectSameAsScan(t, live, queries);

    // Insert new entries among the old ones.
    const TRObjectsArr more = RandomEntries(2000, 14);
    for (TRObject e : more) {
        // Shifts the new ids clear of 1 to 5000, so that an old and a new object cannot be
        // mistaken for each other in the results.
        e.obj = Obj(reinterpret_cast<std::uintptr_t>(e.obj) + 100000);
        t.insertObject(e);
        live.push_back(e);
    }
    ExpectSound(t, 4500);
    ExpectSameAsScan(t, live, queries);
}

TEST(RTree, PackedBuildThenChangesByTheUsualRules)
{
    TRObjectsArr live = RandomEntries(5000, 21);
    const std::vector<TMBR> queries = RandomQueries(200, 22);
    TRtree t;
    t.Build(live);
    ExpectSound(t, 5000);
    EXPECT_EQ(t.Height(), 3); // 100 full leaves under 2 nodes under the root
    ExpectSameAsScan(t, live, queries);

    std::mt19937 rng(23);
    std::shuffle(live.begin(), live.end(), rng);
    // The packed leaves start full, so these 2000 deletions and the insertions after them test
    // whether a packed tree can be changed like one grown by insertion.
    for (size_t i = 3000; i < live.size(); ++i)
        t.deleteObject(live[i]);
    live.resize(3000);
    for (TRObject e : RandomEntries(1500, 24)) {
        e.obj = Obj(reinterpret_cast<std::uintptr_t>(e.obj) + 100000);
        t.insertObject(e);
        live.push_back(e);
    }
    ExpectSound(t, 4500);
    ExpectSameAsScan(t, live, queries);

    // Small inputs go in one leaf; 51 make two leaves of 26 and 25.
    TRObjectsArr few(live.begin(), live.begin() + 51);
    // Build replaces whatever the tree held, so one tree can serve for all the sizes that follow.
    t.Build(TRObjectsArr(few.begin(), few.begin() + 50));
    EXPECT_TRUE(t.Root()->isLeaf());
    ExpectSound(t, 50);
    t.Build(few);
    ASSERT_EQ(t.Root()->Count(), 2);
    EXPECT_EQ(t.Root()->getChild(0)->Count() + t.Root()->getChild(1)->Count(), 51);
    // With 51 entries in all, a minimum of 25 allows no other division than 26 and 25.
    EXPECT_GE(std::min(t.Root()->getChild(0)->Count(), t.Root()->getChild(1)->Count()), 25);
    ExpectSound(t, 51);
    t.Build({});
    ExpectSound(t, 0);
}

TEST(RTree, ResultsComeInTreeOrder)
{
    TRtree t;
    for (const TRObject &e : RandomEntries(3000, 31))
        t.insertObject(e);
    // A std::function is used because the lambda has to call itself by name. It visits children
    // and entries in index order and skips subtrees whose box misses the query.
    std::function<void(const TRNode *, const TMBR &, TElementsArr &)> depthFirst =
        [&](const TRNode *n, const TMBR &q, TElementsArr &out) {
            for (int i = 0; i < n->Count(); ++i) {
                if (n->isLeaf()) {
                    if (Meets(n->getObject(i).mbr, q))
                        out.push_back(n->getObject(i).obj);
                } else if (Meets(n->getChild(i)->mbr(), q)) {
                    depthFirst(n->getChild(i), q, out);
                }
            }
        };
    for (const TMBR &q : RandomQueries(50, 32)) {
        TElementsArr expected, got;
        depthFirst(t.Root(), q, expected);
        t.findObjectsInArea(q, got);
        // Compared without sorting, since the order itself is what is tested here.
        EXPECT_EQ(got, expected);
    }
}

TEST(RTree, MoveAndClear)
{
    TRtree a;
    a.Build(RandomEntries(300, 5));
    TRtree b(std::move(a));
    EXPECT_EQ(b.Count(), 300);
    // A tree that has been moved from must remain a valid empty tree: it is queried and then
    // assigned to again.
    EXPECT_EQ(a.Count(), 0);
    EXPECT_TRUE(Query(a, Box(INT_MIN, INT_MIN, INT_MAX, INT_MAX)).empty());
    a = std::move(b);
    EXPECT_EQ(a.Count(), 300);
    a.Clear();
    ExpectSound(a, 0);
}

TEST(RTree, ParallelRebuildOneTaskPerTree)
{
    constexpr int kTrees = 12;
    std::vector<TRObjectsArr> data;
    // Sizes run from 1500 to 2600, so the tasks take unequal time, and each tree has its own seed,
    // so mixed up data would be noticed.
    for (int i = 0; i < kTrees; ++i)
        data.push_back(RandomEntries(1500 + 100 * i, 40 + unsigned(i)));
    std::vector<TRtree> trees(kTrees);
    // If the rebuild added to the old contents, tree 3 would hold one entry too many and fail the
    // count below.
    trees[3].insertObject({Box(0, 0, 1, 1), Obj(999999)}); // rebuilt away
    std::vector<TRtreeBuildJob> jobs;
    // The jobs hold pointers into trees and data, so neither vector may grow from here until the
    // rebuild has returned.
    for (int i = 0; i < kTrees; ++i)
        jobs.push_back({&trees[size_t(i)], &data[size_t(i)]});
    jobs.push_back({nullptr, nullptr}); // tolerated
    EXPECT_EQ(RebuildRTrees(jobs), 0);
    const std::vector<TMBR> queries = RandomQueries(40, 41);
    for (int i = 0; i < kTrees; ++i) {
        ExpectSound(trees[size_t(i)], int(data[size_t(i)].size()));
        ExpectSameAsScan(trees[size_t(i)], data[size_t(i)], queries);
    }

    std::vector<int> done(8, 0);
    // An exception stays within its own task and is only counted; the seven other tasks must still
    // finish. Each task writes just its own element of done, so no lock is needed.
    const int failed = ParallelForEachTree(8, [&](int i) {
        // Thrown before the write, so element 5 keeps its 0 and marks the task that failed.
        if (i == 5)
            throw std::runtime_error("bad tree");
        done[size_t(i)] = 1;
    });
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(done, (std::vector<int>{1, 1, 1, 1, 1, 0, 1, 1}));
    EXPECT_EQ(ParallelForEachTree(0, [](int) {}), 0);
}

TEST(RTree, BoxesGivenTheOtherWayRoundAreOrdered)
{
    TRtree t;
    // Both axes are reversed, so the stored box must become 10 to 20 by 5 to 30. Left as given, it
    // would meet no query inside that area.
    t.insertObject({Box(20, 30, 10, 5), Obj(1)});
    EXPECT_EQ(Query(t, Box(15, 15, 15, 15)), TElementsArr{Obj(1)});
    EXPECT_EQ(Query(t, Box(16, 16, 14, 14)), TElementsArr{Obj(1)});
    t.updateObject({Box(10, 5, 20, 30), Obj(1)}, {Box(200, 200, 100, 100), Obj(1)});
    EXPECT_EQ(Query(t, Box(150, 150, 150, 150)), TElementsArr{Obj(1)});
    // Only the X sides are reversed here, unlike the box given to the update, so each axis has to
    // be put in order on its own.
    t.deleteObject({Box(200, 100, 100, 200), Obj(1)});
    ExpectSound(t, 0);
}
