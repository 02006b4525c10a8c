// The layer tree in memory: look-ups, the visibility and lock answers, the tree JSON, drawing and
// re-projection order, settings kept as read, and clearing a layer's cache folder.
#include "LayerRows.h"
#include "UserTalk.h"
#include "geo/SystemCoordinates.h"
#include "layers/VLLayers.h"
#include "schemcore/SchemViewParams.h"
#include "platform/ClientDataSet.h"
#include "shell/settings/VLSettings.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Row = TLayerRow;

// A manager without a panel holding the rows' layers, each under the first layer with its IdFrom.
struct Tree
{
    // The nulls stand where the panel tests pass the grid and the two picture lists, so look-ups
    // and moves here run on the layer objects alone.
    TVLLayersManadger m{nullptr, nullptr, nullptr};
    // Rows go in one at a time in list order, so a parent has to be listed before its children. A
    // row with idFrom 0 lands directly under the root.
    explicit Tree(std::initializer_list<Row> rows)
    {
        for (const Row &r : rows)
            Add(r);
    }
    TVLLayer *Add(const Row &r)
    {
        // The root answers to id 0. When an id occurs twice, the child goes under the first match
        // in the walk, not under the row added last.
        TVLLayer *parent = m.GetLayerById(r.idFrom);
        EXPECT_NE(parent, nullptr) << r.id;
        // A kind outside 0..5 gives a null layer; Add then returns nullptr and leaves the tree
        // unchanged.
        std::unique_ptr<TVLLayer> l = LayerFromRow(r, parent);
        // The parent takes ownership of the new layer, so the returned pointer is a borrowed one.
        return l ? parent->AddChild(std::move(l)) : nullptr;
    }
};

// Sets the scale alone; the other view parameters keep their defaults.
TSchemViewParams View(int scale)
{
    TSchemViewParams v;
    v.iScale = scale;
    return v;
}

// A background that records what is asked of it.
struct Recorder : TLayerBackground
{
    // Borrowed from the test: the list has to outlive the calls that write to it.
    QStringList *log;
    explicit Recorder(QStringList *l) : log(l) {}
    // Id is read at the moment of the call. The constructor does not set it, so the log shows the
    // id the layer gave its background.
    void Draw(const TSchemViewParams &, int) override { *log << QStringLiteral("draw %1").arg(Id); }
    void Reproject(const TSystemCoord &, const TSystemCoord &) override { *log << QStringLiteral("reproject %1").arg(Id); }
};

} // namespace

TEST(LayerTree, LooksUpDepthFirstFirstMatch)
{
    // a server that handed out one id twice: the first in a parent-before-children walk wins
    Tree t({{1, 0, ltElems, "А"}, {7, 1, ltElems, "А.7"}, {2, 0, ltElems, "Б"}, {7, 2, ltElems, "Б.7"}, {9, 0, 9, "неизвестный вид"}});
    EXPECT_EQ(t.m.GetLayerById(0), t.m.RootLayer());
    // The walk goes root, 1, its child 7, 2, its child 7, so "А.7" is met before "Б.7".
    EXPECT_EQ(t.m.GetLayerById(7)->Caption(), QStringLiteral("А.7"));
    EXPECT_EQ(t.m.GetLayerById(9), nullptr);   // a kind outside 0..5 makes no layer
    EXPECT_EQ(t.m.GetLayerById(42), nullptr);
    EXPECT_EQ(t.m.GetLayerById(7)->ParentId(), 1);
    // The two "none" answers differ: -1 for the active layer, but 0, the root's id, for the active
    // element layer.
    EXPECT_EQ(t.m.ActiveLayerId(), -1);
    EXPECT_EQ(t.m.ActiveElemsLayerId(), 0);
    EXPECT_EQ(t.m.ReliefLayer(), nullptr);
}

TEST(LayerTree, ElementLayerVisibilityFollowsChainKindAndScale)
{
    // Layer 1 carries limits 500..2000, both inclusive. Layer 3 is visible itself but hangs under
    // hidden layer 2. Layer 6 has a minimum of 1000 and a maximum of 0, which means no upper
    // limit.
    Tree t({{1, 0, ltElems, "Видимый", true, false, 500, 2000},
            {2, 0, ltElems, "Скрытый", false},
            {3, 2, ltElems, "Под скрытым", true},
            {4, 0, ltRastrBgnd, "Растр", true, false},
            {5, 0, ltElems, "Без пределов"},
            {6, 0, ltElems, "Только минимум", true, false, 1000, 0}});
    struct Case
    {
        const char *name;
        int id;
        int scale;   // 0: no view
        bool visible;
    } cases[] = {
        {"unknown id", 99, 1000, true},
        {"hidden ancestor", 3, 1000, false},
        {"hidden itself", 2, 0, false},
        {"other kind ignores limits", 4, 1, true},
        {"at the lower bound", 1, 500, true},
        {"just below it", 1, 499, false},
        {"at the upper bound", 1, 2000, true},
        {"just above it", 1, 2001, false},
        {"no view: chain only", 1, 0, true},
        {"limits 0/0, large", 5, 1000000, true},
        {"limits 0/0, small", 5, 1, true},
        {"minimum only", 6, 999999, true},
        {"root", 0, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TSchemViewParams v = View(c.scale);
        // Scale 0 in the table becomes a null view, and then the limits are not applied: layer 1
        // is visible without a view although 0 is below its minimum of 500. An id that no layer
        // has counts as visible.
        EXPECT_EQ(t.m.IsElemLayerVisible(c.id, c.scale ? &v : nullptr), c.visible);
    }
}

TEST(LayerTree, LockFollowsTheChainForElementLayersOnly)
{
    Tree t({{1, 0, ltElems, "Заблокирован", true, true},
            {2, 1, ltElems, "Под ним"},
            {3, 2, ltElems, "Глубже"},
            {4, 0, ltElems, "Свободный"},
            {5, 0, ltVectBgnd, "Чертеж", true, true},
            {6, 5, ltElems, "Под чертежом"}});
    EXPECT_FALSE(t.m.IsElemLayerNotLock(1));
    // Layer 3 has no lock of its own; the answer comes from climbing 3, 2, 1 to the locked layer
    // 1.
    EXPECT_FALSE(t.m.IsElemLayerNotLock(3));
    EXPECT_TRUE(t.m.IsElemLayerNotLock(4));
    EXPECT_TRUE(t.m.IsElemLayerNotLock(5));   // not an element layer
    EXPECT_FALSE(t.m.IsElemLayerNotLock(6));  // locked by its background parent
    // An unknown id counts as not locked, in line with the visibility answer for unknown ids.
    EXPECT_TRUE(t.m.IsElemLayerNotLock(77));
    // isChainLock takes the ancestors into account, while isLock reports just the layer's own
    // flag, so the two differ for layer 3.
    EXPECT_TRUE(t.m.GetLayerById(3)->isChainLock());
    EXPECT_FALSE(t.m.GetLayerById(3)->isLock());
}

TEST(LayerTree, TreeJsonIsCompactDepthFirstWithOrdersAndRawText)
{
    Tree t({{1, 0, ltElems, "Слой «А»"}, {2, 1, ltElems, "B", false}, {3, 1, ltRelief, "C", true, true}, {4, 0, ltElems, "D"}});
    const QString text = t.m.TreeJSON();
    EXPECT_TRUE(text.contains(QStringLiteral("Слой «А»")));   // not escaped
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    EXPECT_FALSE(text.contains(QStringLiteral(": ")));
    const QJsonArray layers = QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("layers")).toArray();
    // Has to stop the test on a mismatch, because the loop below indexes four entries.
    ASSERT_EQ(layers.size(), 4);
    // Order is the place among siblings, not in the array: layer 3 is the second child of 1 and
    // layer 4 the second top-level layer, so both have 1.
    const struct
    {
        int id, order;
        bool vis, lock;
    } expected[] = {{1, 0, true, false}, {2, 0, false, false}, {3, 1, true, true}, {4, 1, true, false}};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject o = layers[i].toObject();
        EXPECT_EQ(o.value(QStringLiteral("Id")).toInt(), expected[i].id);
        EXPECT_EQ(o.value(QStringLiteral("Order")).toInt(), expected[i].order);
        EXPECT_EQ(o.value(QStringLiteral("Vis")).toBool(), expected[i].vis);
        EXPECT_EQ(o.value(QStringLiteral("Lock")).toBool(), expected[i].lock);
    }
    EXPECT_EQ(layers[0].toObject().value(QStringLiteral("Cap")).toString(), QStringLiteral("Слой «А»"));
    // The root itself is not written, so a tree without layers gives an empty array.
    EXPECT_EQ(Tree({}).m.TreeJSON(), QStringLiteral("{\"layers\":[]}"));
}

TEST(LayerTree, BackgroundSettingsAreKeptAsReadAndUnreadableOnesReported)
{
    // Created before the tree, because the messages come while the layers are being built.
    TUserTalk talk;
    Tree t({{1, 0, ltVectBgnd, "Чертеж", true, false, 0, 0, R"({"Path":"/планы/город.dxf","Scale":100})"},
            {2, 0, ltTile, "Тайлы", true, false, 0, 0, "не JSON {"},
            {3, 0, ltWMS, "WMS", true, false, 0, 0, "[1, 2]"},
            {4, 0, ltElems, "Элементы", true, false, 0, 0, "тоже не JSON"},
            {5, 0, ltRelief, "Рельеф", true, false, 0, 0, ""}});
    // Layer 3 is reported although "[1, 2]" is valid JSON: settings have to be an object. The
    // empty text of layer 5 is not reported.
    ASSERT_EQ(talk.Lines.size(), 2);   // the tile and WMS layers; element layers read no settings
    EXPECT_TRUE(talk.Lines[0].contains(QStringLiteral("Id 2")));
    EXPECT_TRUE(talk.Lines[1].contains(QStringLiteral("Id 3")));
    for (int id : {1, 2, 3, 5})
        ASSERT_NE(t.m.GetLayerById(id), nullptr) << id;   // every layer loads
    EXPECT_EQ(t.m.GetLayerById(1)->Background()->ParamsText(), QStringLiteral(R"({"Path":"/планы/город.dxf","Scale":100})"));
    // Text that could not be read is still kept character for character.
    EXPECT_EQ(t.m.GetLayerById(2)->Background()->ParamsText(), QStringLiteral("не JSON {"));
    EXPECT_EQ(t.m.GetLayerById(5)->Background()->Id, 5);
    EXPECT_EQ(t.m.GetLayerById(4)->Background(), nullptr);
    // without their modules the backgrounds have no dialog; element layers have theirs
    EXPECT_FALSE(t.m.GetLayerById(1)->CanEdit());
    EXPECT_TRUE(t.m.GetLayerById(4)->CanEdit());
    // CanEdit looks the dialog up when asked, so registering one changes the answer for a layer
    // that already exists.
    LayerBackgroundKinds.Edit[ltTile] = [](TVLLayer &, QWidget *) {};
    EXPECT_TRUE(t.m.GetLayerById(2)->CanEdit());
    LayerBackgroundKinds = TLayerBackgroundKinds();
}

TEST(LayerTree, DrawsChildrenBeforeOwnBackgroundAndSkipsHiddenBranches)
{
    QStringList log;
    // Covers kinds 1 to 5; the element kind, 0, gets no factory because element layers have no
    // background.
    for (int k = ltVectBgnd; k <= ltRelief; ++k)
        LayerBackgroundKinds.Make[size_t(k)] = [&log] { return std::make_unique<Recorder>(&log); };
    Tree t({{1, 0, ltRastrBgnd, "Растр"}, {2, 1, ltVectBgnd, "Чертеж под растром"}, {3, 1, ltTile, "Скрытые тайлы", false},
            {4, 3, ltWMS, "Под скрытым"}, {5, 0, ltRelief, "Рельеф"}, {6, 0, ltElems, "Элементы"}});
    const TSchemViewParams v = View(1000);
    // Layer 1 first hands over to its children: 2 draws, hidden 3 is skipped together with 4, then
    // 1 draws itself. Layer 5 follows, and 6 has nothing to draw.
    t.m.Draw(v, 1000);
    EXPECT_EQ(log, (QStringList{QStringLiteral("draw 2"), QStringLiteral("draw 1"), QStringLiteral("draw 5")}));

    log.clear();
    const TSystemCoord a(1, QStringLiteral("A"), QString(), 0, 1), b(2, QStringLiteral("B"), QString(), 0, 1);
    // Children come before their parent here too: 4, then 3, then 1.
    t.m.Reproject(a, b);   // every layer, hidden or not; the drawing keeps its place
    EXPECT_EQ(log, (QStringList{QStringLiteral("reproject 4"), QStringLiteral("reproject 3"), QStringLiteral("reproject 1"),
                                QStringLiteral("reproject 5")}));
    // The factories hold a reference to this test's log, so they must not stay in the global table
    // after it ends.
    LayerBackgroundKinds = TLayerBackgroundKinds();
}

TEST(LayerTree, MovesRefuseOwnBranch)
{
    Tree t({{1, 0, ltElems, "А"}, {2, 1, ltElems, "Б"}, {3, 2, ltElems, "В"}, {4, 0, ltElems, "Г"}});
    TVLLayer *a = t.m.GetLayerById(1);
    // Layer 3 lies below 1 through 2, so this move would close a loop and cut the branch off from
    // the root.
    EXPECT_FALSE(a->SetParentId(3));
    EXPECT_FALSE(a->SetParentId(1));
    EXPECT_FALSE(a->SetParentId(55));
    EXPECT_EQ(a->ParentId(), 0);
    // The top level was 1, 4 and becomes 1, 4, 3, which puts layer 3 at index 2.
    EXPECT_TRUE(t.m.GetLayerById(3)->SetParentId(0));
    EXPECT_EQ(t.m.RootLayer()->Child(2)->Id(), 3);   // last at its new level
    // Layer 1 takes its child 2 along, leaving 4 and 3 at the top; layer 2 now reaches the root
    // through 1 and 4.
    EXPECT_TRUE(a->SetParentId(4));
    EXPECT_EQ(t.m.RootLayer()->ChildsCount(), 2);
    EXPECT_EQ(t.m.GetLayerById(2)->Root(), t.m.RootLayer());
}

// Clearing a cache folder: only below a full root, links never followed, folders with "." kept.
TEST(LayerTree, ClearCashDeletesOnlyTheLayersFolder)
{
    TUserTalk talk;
    QTemporaryDir dir, outside;
    ASSERT_TRUE(dir.isValid() && outside.isValid());
    auto touch = [](const QString &path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    // The folder name is "C_" and the layer id, so C_5 belongs to the layer under test and C_6 to
    // a neighbour that has to survive.
    const QString layer = dir.filePath(QStringLiteral("C_5"));
    touch(layer + QStringLiteral("/12/2345/1234.bmp"));
    touch(layer + QStringLiteral("/file.bmp"));
    touch(layer + QStringLiteral("/keep.d/inner.bmp"));
    touch(dir.filePath(QStringLiteral("C_6/other.bmp")));
    touch(outside.filePath(QStringLiteral("precious.txt")));
    // One link to a folder and one to a file, both leading outside the cache, to show that
    // clearing does not reach their targets.
    ASSERT_TRUE(QFile::link(outside.path(), layer + QStringLiteral("/12/link")));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("precious.txt")), layer + QStringLiteral("/file-link")));

    Tree t({{5, 0, ltTile, "Тайлы"}});
    TVLLayer *l = t.m.GetLayerById(5);
    const QString saved = RastrCashPath;
    // An empty root, the file system root and a relative path are each refused with one message,
    // leaving the files in place.
    for (const char *root : {"", "/", "relative/cache/"}) {
        SCOPED_TRACE(root);
        talk.Clear();
        RastrCashPath = QString::fromUtf8(root);
        l->ClearCash();
        EXPECT_EQ(talk.Boxes.size(), 1);
        EXPECT_TRUE(QFileInfo::exists(layer + QStringLiteral("/file.bmp")));
    }
    talk.Clear();
    // A single "no" is queued: the first call below asks and deletes nothing, the second asks
    // again and goes ahead, which makes two questions.
    talk.Answers = {false};
    RastrCashPath = dir.path() + QLatin1Char('/');
    l->ClearCash();
    EXPECT_TRUE(QFileInfo::exists(layer + QStringLiteral("/file.bmp")));
    l->ClearCash();
    EXPECT_EQ(talk.Questions.size(), 2);
    EXPECT_TRUE(talk.Boxes.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(layer + QStringLiteral("/file.bmp")));
    // The whole subtree goes, including the nested folder and the link inside it.
    EXPECT_FALSE(QFileInfo::exists(layer + QStringLiteral("/12")));
    EXPECT_TRUE(QFileInfo::exists(layer + QStringLiteral("/keep.d/inner.bmp")));   // a folder with "." stays
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("C_6/other.bmp"))));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("precious.txt"))));
    // RastrCashPath is a global, and the temporary folder it points to disappears when the test
    // ends.
    RastrCashPath = saved;
}
