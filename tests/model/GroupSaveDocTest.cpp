// The group-save document: the members of each kind of element and their values (origin in the
// storage system, rectangle in the view's), and the document of a dependent list.
#include "PointTestKit.h"
#include "UserTalk.h"
#include "model/FixedObject.h"
#include "model/GroupSave.h"
#include "model/TextObject.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/VLSymbols.h"
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// These tests build map elements of several kinds, turn them into JSON with ElemToJSON or
// DependsToJSON, and check which members appear and what they hold. The fixture sets the view to
// UTM and the storage to Mercator, so a value written in the wrong system shows up as a wrong
// number. The first test runs a table of elements through one loop of checks. The second parses
// the document of a dependent list back and looks at its elements.
class TDocText : public TTestShape<TTextObject>
{
public:
    using TTestShape::TTestShape;
    void Set(const TRealPoint &Origin, const std::vector<TRealPointsArr> &) { Place(Origin.X, Origin.Y); }
};

// A free line and polygon with both colours, as the class keeps them.
class TDocFreeLine : public TFreeLine
{
public:
    explicit TDocFreeLine(TSchemObjectsArr *Owner) : TFreeLine(Owner) { fStyle = std::make_unique<TSOPolygonStyle>(cgLine, 1); }
};

struct GroupSaveDocTest : PolyFixture
{
    // The base fixture is set up first, then the view and the storage are replaced for the length
    // of one test.
    void SetUp() override
    {
        PolyFixture::SetUp();
        // the view in UTM, the storage in Mercator: Xo and Yo differ from the origin
        ViewSystemCoord = &utm;
        Systems.SetStorage(&merc);
    }
    // The shared view and storage point at members of this fixture while a test runs. They are put
    // back here, before those members are destroyed, so no later test meets a dangling pointer.
    void TearDown() override
    {
        ViewSystemCoord = &Systems.View();
        Systems.SetStorage(nullptr);
        PolyFixture::TearDown();
    }
    // Both systems use WGS84 and metres, so only the projection makes their coordinates differ.
    TSystemCoord merc{2, QStringLiteral("Меркатор"), QStringLiteral("+proj=merc +datum=WGS84 +units=m +no_defs"), 3395, 1};
    TSystemCoord utm{3, QStringLiteral("UTM"), QStringLiteral("+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs"), 32637, 1};
};

// Sorted names let two member lists be compared whatever order they were gathered in.
QStringList Keys(const QJsonObject &o)
{
    QStringList k = o.keys();
    k.sort();
    return k;
}

} // namespace

// Each element gets one table row with the optional members and values it must show. Members
// common to all kinds are listed once and checked for every row.
TEST_F(GroupSaveDocTest, MembersByKindOfElement)
{
    // Longitude 37.5 lies within UTM zone 37, which spans 36 to 42 degrees east.
    const TRealPoint origin = utm.ToXY(37.5, 55.7);
    TRealPoint storage = origin;
    // ReprojectPoint changes its argument in place, so storage starts as a copy and origin stays
    // in the view's system for building the elements.
    ASSERT_TRUE(utm.ReprojectPoint(merc, storage));
    // Figures of three and four vertices tell the two apart by XYCount, giving {3, 4} in the
    // table.
    const std::vector<TRealPointsArr> two{{{0, 0}, {100.6, 0}, {100.6, 50.2}}, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}};
    const std::vector<TRealPointsArr> one{{{0, 0}, {30, 40}}};
    auto lineStyle = std::make_unique<TLineStyle>();
    lineStyle->Id = 4;
    auto fillStyle = std::make_unique<TFillStyle>();
    fillStyle->Id = 5;
    TSymbol symbol;
    symbol.SetId(12);

    auto *point = MakePoly<TTestFixed>(obTKam, origin, {}, 1);
    point->SetSymbol(&symbol);
    auto *polygon = MakePoly(obBuild, origin, two, 2);
    // The user's width goes into the document; a width of the view (a class's) does not.
    polygon->SetUserTol(2.5);
    polygon->SetLineStyle(lineStyle.get());
    polygon->SetFillStyle(fillStyle.get());
    auto *pipe = MakePoly<TNodeEdge>(obTruba, origin, one, 3);
    pipe->SetTol(1.5);
    // Although built from four vertices, the valve is expected as a fixed element without figures,
    // yet with its line style.
    auto *valve = MakePoly(obZad, origin, {{{0, 0}, {6, 0}, {6, 4}, {0, 4}}}, 4);
    valve->SetTol(1);
    valve->SetLineStyle(lineStyle.get());
    auto *free = MakePoly<TDocFreeLine>(obLine, origin, two, 5);
    free->SetIsPolygon(true);
    free->SetColBorder(0x0000FF);
    free->SetColBgnd(0x00FF00);
    auto *isoline = MakePoly<TPlainLine>(obIsoline, origin, one, 6);
    // A single colour is set on a plain line, and the table expects it in both bCol and bgCol.
    isoline->SetColBorder(0x123456);
    auto *road = MakePoly<TPlainLine>(obRoad, origin, one, 7);
    road->SetColBorder(0x654321);
    auto *text = MakePoly<TDocText>(obTxt, origin, {}, 8);
    // A text's font colour is expected in bgCol, while bCol stays -1.
    text->SetFontColor(0x00AA33);
    auto *plainText = MakePoly<TDocText>(obTxt, origin, {}, 9);

    const QStringList always{"FS", "IsFixed", "Id", "LS", "SS", "Tip", "Xmax", "Xmin", "Xo", "Ymax", "Ymin", "Yo", "bCol", "bgCol", "g_type"};
    struct Row
    {
        const char *name;
        TSchemObject *obj;
        bool isFixed;
        int gType;
        std::vector<int> figures; // XYCount of each figure; none: no "Figures"
        bool tol;
        double tolValue;
        // In the rows, -1 stands for a colour that was not set and 0 for a missing style or
        // symbol.
        int bCol, bgCol, ls, fs, ss;
    };
    const Row rows[] = {
        {"point", point, true, 0, {}, false, 0, -1, -1, 0, 0, 12},
        {"polygon of two figures", polygon, false, 1, {3, 4}, true, 2.5, -1, -1, 4, 5, 0},
        {"pipe", pipe, false, 0, {2}, false, 0, -1, -1, 0, 0, 0},
        {"valve", valve, true, 0, {}, false, 0, -1, -1, 4, 0, 0},
        {"free polygon", free, false, 1, {3, 4}, false, 0, 0x0000FF, 0x00FF00, 0, 0, 0},
        {"isoline", isoline, false, 0, {2}, false, 0, 0x123456, 0x123456, 0, 0, 0},
        {"road", road, false, 0, {2}, false, 0, 0x654321, 0x654321, 0, 0, 0},
        {"text", text, true, 0, {}, false, 0, -1, 0x00AA33, 0, 0, 0},
        {"text of an unchanged colour", plainText, true, 0, {}, false, 0, -1, -1, 0, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const QJsonObject o = ElemToJSON(*r.obj);
        QStringList keys = always;
        if (!r.figures.empty())
            keys << QStringLiteral("Figures");
        if (r.tol)
            keys << QStringLiteral("Tol");
        keys.sort();
        // The exact comparison catches extra members as well as missing ones. It also backs the
        // checks below, because toInt gives 0 for an absent member and would match an expected 0.
        EXPECT_EQ(Keys(o), keys);
        EXPECT_EQ(o["Id"].toInt(), r.obj->Id());
        EXPECT_EQ(o["Tip"].toInt(), r.obj->GetTypeInd());
        // the origin in the storage system, unrounded; the rectangle rounded, in the view's system
        EXPECT_DOUBLE_EQ(o["Xo"].toDouble(), storage.X);
        EXPECT_DOUBLE_EQ(o["Yo"].toDouble(), storage.Y);
        const TRealRect &f = r.obj->FrameRect();
        EXPECT_EQ(o["Xmin"].toInt(), RoundToInt(f.Left));
        EXPECT_EQ(o["Ymin"].toInt(), RoundToInt(f.Top));
        EXPECT_EQ(o["Xmax"].toInt(), RoundToInt(f.Right));
        EXPECT_EQ(o["Ymax"].toInt(), RoundToInt(f.Bottom));
        EXPECT_EQ(o["IsFixed"].toBool(), r.isFixed);
        EXPECT_EQ(o["g_type"].toInt(), r.gType);
        EXPECT_EQ(o["bCol"].toInt(), r.bCol);
        EXPECT_EQ(o["bgCol"].toInt(), r.bgCol);
        EXPECT_EQ(o["LS"].toInt(), r.ls);
        EXPECT_EQ(o["FS"].toInt(), r.fs);
        EXPECT_EQ(o["SS"].toInt(), r.ss);
        if (r.tol) {
            EXPECT_DOUBLE_EQ(o["Tol"].toDouble(), r.tolValue);
        }
        // An absent "Figures" reads as an empty array, so rows without figures pass the size check
        // and skip the loop, where poly is used.
        const QJsonArray figures = o["Figures"].toArray();
        ASSERT_EQ(size_t(figures.size()), r.figures.size());
        const auto *poly = dynamic_cast<const TPolyPixObject *>(r.obj);
        for (int i = 0; i < figures.size(); ++i) {
            const QJsonObject fig = figures[i].toObject();
            EXPECT_EQ(fig["XYCount"].toInt(), r.figures[size_t(i)]);
            const QJsonArray pts = fig["Points"].toArray();
            // Stops the test on a wrong count, so last() is not called on an empty array.
            ASSERT_EQ(pts.size(), r.figures[size_t(i)]);
            // the figure's absolute points in the storage system
            const TRealPointsArr want = poly->GetIshProjPoints(i);
            EXPECT_DOUBLE_EQ(pts.last()["x"].toDouble(), want.back().X);
            EXPECT_DOUBLE_EQ(pts.last()["y"].toDouble(), want.back().Y);
            // The same vertex is worked out a second way: for the pipe, the origin plus (30, 40),
            // then reprojected to the storage system.
            TRealPoint check = poly->Position().Add(poly->Figure(i).vertexes.back());
            ASSERT_TRUE(utm.ReprojectPoint(merc, check));
            EXPECT_NEAR(want.back().X, check.X, 1e-6);
        }
    }
}

TEST_F(GroupSaveDocTest, DocumentOfADependentList)
{
    auto *a = MakePoly<TNodeEdge>(obTruba, {0, 0}, {{{0, 0}, {10, 0}}}, 11);
    auto *b = MakePoly<TNodeEdge>(obTruba, {0, 0}, {{{0, 0}, {0, 10}}}, 12);
    TDependsArr list;
    list.emplace_back(a, obTruba, 0);
    // The empty entry stands between two real ones, so elements 11 and 12 must come out next to
    // each other, in list order.
    list.emplace_back(nullptr, obTruba, 0);
    list.emplace_back(b, obTruba, 1);
    const QJsonObject doc = QJsonDocument::fromJson(DependsToJSON(list).toUtf8()).object();
    EXPECT_EQ(doc.keys(), QStringList{QStringLiteral("Elems")});
    const QJsonArray elems = doc["Elems"].toArray();
    ASSERT_EQ(elems.size(), 2) << "an entry without an edge adds nothing";
    EXPECT_EQ(elems[0]["Id"].toInt(), 11);
    EXPECT_EQ(elems[1]["Id"].toInt(), 12);

    // entries without edges give an empty object, not an empty text
    TDependsArr none;
    none.emplace_back(nullptr, obTruba, 0);
    EXPECT_EQ(DependsToJSON(none), QStringLiteral("{}"));
    // A list with no entries gives the same text as one whose entries all lack an edge.
    EXPECT_EQ(DependsToJSON({}), QStringLiteral("{}"));
}
