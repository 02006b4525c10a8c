// Vertices of polygon and polyline objects in an element row: read into figures and written back,
// closed, converted between the storage and the view's system when they differ; the blob as an
// independent decoder sees it; refused fields and failed writes.
#include "PolyTestKit.h"
#include "ExternalTool.h"
#include "UserTalk.h"
#include "model/GeomSQLFields.h"
#include "schemcore/ModelMessages.h"
#include "model/SchemBounds.h"
#include "platform/ClientDataSet.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"

namespace {

using vlproto::FieldType;

// One element row as the loader and the save see it.
void MakeRow(TClientDataSet &DS, const QByteArray &Shape, int LineStyle = 0, int FillStyle = 0)
{
    // The single row has Id 41, zero bounds, colour 0x00FF00 and border colour 0x0000FF. A null
    // byte array becomes a null Shape field, while other bytes are stored as given, so callers
    // choose between "no geometry" and "bad geometry".
    DS.CreateDataSet({{QStringLiteral("Id"), FieldType::Integer},
                      {QStringLiteral("Tip"), FieldType::Integer},
                      {QStringLiteral("Shape"), FieldType::Blob},
                      {QStringLiteral("XMin"), FieldType::Integer},
                      {QStringLiteral("XMax"), FieldType::Integer},
                      {QStringLiteral("YMin"), FieldType::Integer},
                      {QStringLiteral("YMax"), FieldType::Integer},
                      {QStringLiteral("LineStyle"), FieldType::Integer},
                      {QStringLiteral("FillStyle"), FieldType::Integer},
                      {QStringLiteral("Color"), FieldType::Integer},
                      {QStringLiteral("ColorBorder"), FieldType::Integer}},
                     {{41, 6, Shape.isNull() ? QVariant() : QVariant(Shape), 0, 0, 0, 0, LineStyle, FillStyle, 0x00FF00, 0x0000FF}});
    // The object reads its fields from the current row, so the cursor has to stand on it before
    // LoadXY or SaveXY is called.
    DS.First();
}

QByteArray PolygonBlob(const std::vector<TRealPointsArr> &Rings)
{
    // Points go to the figure begun last. Rings are stored exactly as given, with no closing point
    // added, so a test can store open, closed or too short rings.
    TGeometryPolygon g;
    for (const TRealPointsArr &r : Rings) {
        g.AddFigure(2);
        for (const TRealPoint &p : r)
            g.AddPix(p);
    }
    return g.SaveToBytes();
}

class PolyPixPersistTest : public PolyFixture
{
protected:
    void SetUp() override
    {
        PolyFixture::SetUp();
        // The bounds are global and grow with loads and saves, so leftovers from an earlier test
        // would spoil the checks of MinX and the other limits.
        ClearSchemBounds();
        // The hook captures this fixture, so it must not stay installed after the fixture is gone.
        // TearDown removes it before the base class cleans up.
        BadElementHook = [this](const TBadElement &b) { Bad.append(b); };
    }
    void TearDown() override
    {
        BadElementHook = nullptr;
        PolyFixture::TearDown();
    }
    QVector<TBadElement> Bad;
};

} // namespace

TEST_F(PolyPixPersistTest, PolygonRingsLoaded)
{
    TClientDataSet ds;
    // Ring 1 closed, ring 2 of two points, ring 3 open.
    MakeRow(ds, PolygonBlob({{{10, 20}, {30, 20}, {30, 40}, {10, 20}}, {{0, 0}, {5, 5}}, {{50, 50}, {60, 50}, {60, 60}}}));
    // The object starts with four figures and the last one active. Loading leaves only two, so an
    // index of 3 that was not reset would point past the end.
    TPlainPolygon *o = MakePoly(obBuild, {7, 7}, {{{1, 1}}, {{2, 2}}, {{3, 3}}, {{4, 4}}});
    o->SetActiveFigure(3);
    o->LoadXY(ds);
    ASSERT_EQ(o->FiguresCount(), 2) << "the ring of two points is dropped";
    EXPECT_EQ(o->ActiveFigure(), 0);
    EXPECT_EQ(o->Position(), (TRealPoint{10, 20})) << "the first point is the origin";
    EXPECT_EQ(o->Figure(0).vertexes, (TRealPointsArr{{0, 0}, {20, 0}, {20, 20}})) << "the closing point dropped";
    // Every figure is stored relative to the one origin (10, 20), so the third ring's first point
    // (50, 50) becomes (40, 30).
    EXPECT_EQ(o->Figure(1).vertexes, (TRealPointsArr{{40, 30}, {50, 30}, {50, 40}}));
    // The dropped ring contained (0, 0), so a minimum of 10 shows that it did not widen the bounds
    // either.
    EXPECT_EQ(SchemBounds.MinX, 10);
    EXPECT_EQ(SchemBounds.MaxY, 60);
    EXPECT_TRUE(Bad.isEmpty());
}

TEST_F(PolyPixPersistTest, LinesLoaded)
{
    TClientDataSet ds;
    MakeRow(ds, SavePolylineToBytes({{5, 6}, {7, 8}}));
    TPlainLine *o = MakePoly<TPlainLine>(obTruba, {}, {{{1, 1}}, {{2, 2}}});
    o->SetActiveFigure(1);
    o->LoadXY(ds);
    EXPECT_EQ(o->FiguresCount(), 1) << "a stored line is one figure";
    // GetPoints gives absolute coordinates, so the stored values come back unchanged whatever
    // origin the load has picked.
    EXPECT_EQ(o->GetPoints(), (TRealPointsArr{{5, 6}, {7, 8}}));
    MakeRow(ds, SavePolylineToBytes({{5, 6}, {7, 8}, {9, 1}, {5, 6}}));
    o->LoadXY(ds);
    // The same repeated end point would be dropped from a polygon ring as its closing point. In a
    // line it is a real vertex, so all four stay.
    EXPECT_EQ(o->PixCount(), 4) << "a line keeps a repeated end";
}

TEST_F(PolyPixPersistTest, RefusedFieldLoadsNoFigure)
{
    struct Row
    {
        const char *name;
        bool polygon;
        QByteArray blob;
    };
    QByteArray cut = PolygonBlob({{{0, 0}, {1, 0}, {1, 1}}});
    // A polygon blob ends with shape records of 9 bytes each, so removing 3 bytes leaves the last
    // record incomplete while everything before it is still readable.
    cut.chop(3);
    const Row rows[] = {
        {"a polygon cut short", true, cut},
        {"a point where a polygon is due", true, SavePointToBytes({1, 2})},
        {"no geometry at all", true, QByteArray()},
        {"a line cut short", false, SavePolylineToBytes({{0, 0}, {1, 0}, {1, 1}}).chopped(1)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Each row expects exactly one report, so those of the previous row must not be counted
        // again.
        Bad.clear();
        TClientDataSet ds;
        MakeRow(ds, r.blob);
        // The object starts with vertices of its own, so a count of 0 later proves that the old
        // outline was cleared too. The cast gives both branches of the conditional one common
        // type.
        TPolyPixObject *o = r.polygon ? static_cast<TPolyPixObject *>(MakePoly<TPlainPolygon>(obBuild, {3, 3}, {{{1, 1}, {2, 2}, {3, 1}}}))
                                      : MakePoly<TPlainLine>(obTruba, {3, 3}, {{{1, 1}, {2, 2}}});
        o->LoadXY(ds);
        // A refused load still leaves one figure, an empty one, so code that looks at the active
        // figure has something to look at.
        EXPECT_EQ(o->FiguresCount(), 1);
        EXPECT_EQ(o->PixCount(), 0) << "nothing partial or made up";
        ASSERT_EQ(Bad.size(), 1);
        // 41 is the Id column of the row. The object itself has Id 1, so the report names the row
        // that was read.
        EXPECT_EQ(Bad[0].Id, 41);
        o->Owner()->Del(o);
    }
}

TEST_F(PolyPixPersistTest, RowStylesAndColours)
{
    auto line = std::make_unique<TLineStyle>();
    line->Id = 12;
    // The style library is global and takes ownership of the style. The row refers to it by Id
    // only, so it has to be there before the load.
    LineStylesManadger.Styles.push_back(std::move(line));
    auto fill = std::make_unique<TFillStyle>();
    fill->Id = 13;
    FillStylesManadger.Styles.push_back(std::move(fill));
    TClientDataSet ds;
    MakeRow(ds, PolygonBlob({{{0, 0}, {4, 0}, {4, 4}}}), 12, 13);
    TFreeLine *free = MakePoly<TFreeLine>(obLine, {}, {{}});
    TPlainPolygon *poly = MakePoly(obBuild, {}, {{}}, 2);
    // This comes before the load because the row holds a polygon, and the object must count as one
    // for that geometry to be accepted.
    free->SetIsPolygon(true);
    free->LoadGraphicFromBase(ds);
    poly->LoadGraphicFromBase(ds);
    EXPECT_EQ(free->LineStyle(), LineStylesManadger.GetById(12));
    // Being drawn as a polygon does not change the style object, which the constructor of a line
    // class made a polyline style.
    EXPECT_EQ(free->FillStyle(), nullptr) << "a line style takes no fill style";
    EXPECT_EQ(poly->FillStyle(), FillStylesManadger.GetById(13));
    EXPECT_EQ(free->ColBorder(), 0x0000FF) << "a free line reads its colours";
    // The row's border colour is not taken over here, in contrast to the free line, which loaded
    // the same row.
    EXPECT_NE(poly->ColBorder(), 0x0000FF);
    EXPECT_DOUBLE_EQ(poly->FrameRect().Right, 4) << "the rectangle follows";
    // The fill style found by the first load is still set at this point, so a null afterwards
    // shows that an id without a match clears the old style rather than keeping it.
    MakeRow(ds, PolygonBlob({{{0, 0}, {4, 0}, {4, 4}}}), 99, -1);
    poly->LoadGraphicFromBase(ds);
    EXPECT_EQ(poly->LineStyle(), nullptr) << "an id the library does not hold";
    EXPECT_EQ(poly->FillStyle(), nullptr);
    // The libraries outlive the test, so they are emptied to keep styles 12 and 13 from being
    // found by later ones.
    LineStylesManadger.Clear();
    FillStylesManadger.Clear();
}

TEST_F(PolyPixPersistTest, WrittenClosedAndReadByStruct)
{
    // The three figures cover the cases of the save: an open one that gets a closing point, one
    // too short to be written, and one already closed that must not be closed twice.
    TPlainPolygon *o = MakePoly(obBuild, {100, 200}, {{{0, 0}, {10, 0}, {10, 10}}, {{1, 1}, {2, 2}}, {{20, 0}, {30, 0}, {30, 5}, {20, 0}}});
    TClientDataSet ds;
    MakeRow(ds, QByteArray());
    // SaveXY writes into the current row and fails unless the row is in edit mode; Post then makes
    // the values readable.
    ds.Edit();
    ASSERT_TRUE(o->SaveXY(ds));
    ds.Post();
    EXPECT_EQ(ds.FieldByName(u"XMin").AsInteger(), 100);
    // The bounds are absolute: the origin's 200 plus the highest relative Y of 10 gives 210.
    EXPECT_EQ(ds.FieldByName(u"YMax").AsInteger(), 210);
    EXPECT_EQ(SchemBounds.MaxX, 130);

    TPlainLine *line = MakePoly<TPlainLine>(obTruba, {1, 2}, {{{0, 0}, {3, 4}, {6, 0}}, {{9, 9}, {8, 8}}});
    TClientDataSet lds;
    MakeRow(lds, QByteArray());
    lds.Edit();
    ASSERT_TRUE(line->SaveXY(lds));
    lds.Post();

    // Read back: the closing points go again.
    TPlainPolygon *back = MakePoly(obBuild, {}, {{}}, 2);
    back->LoadXY(ds);
    ASSERT_EQ(back->FiguresCount(), 2) << "the figure of two vertices was not written";
    EXPECT_EQ(back->GetPoints(), (TRealPointsArr{{100, 200}, {110, 200}, {110, 210}}));

    // The skip stands after the checks that need no Python, so those run on every machine.
    if (!HasPython())
        GTEST_SKIP() << "python3 is not installed";
    // The first line holds the property byte, the figure types and the shape records, and the
    // second the rings. Both rings end in their own first point, and the second has one closing
    // point, not two.
    EXPECT_EQ(DecodeWithPython(ds.FieldByName(u"Shape").AsBytes()),
              QStringLiteral("4 0 0 -1/0/3\n100,200;110,200;110,210;100,200|120,200;130,200;130,205;120,200"));
    // Adding the origin (1, 2) to the active figure gives 1,2;4,6;7,2. The second figure is absent
    // and no closing point is added.
    EXPECT_EQ(DecodeWithPython(lds.FieldByName(u"Shape").AsBytes()), QStringLiteral("4 1 -1/0/2\n1,2;4,6;7,2"))
        << "a line: the active figure only";
}

TEST_F(PolyPixPersistTest, StorageSystemDiffers)
{
    TSystemCoord merc(2, QStringLiteral("Меркатор"), QStringLiteral("+proj=merc +datum=WGS84 +units=m +no_defs"), 3395, 1);
    TSystemCoord utm(3, QStringLiteral("UTM"), QStringLiteral("+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs"), 32637, 1);
    // Both systems are locals of this test, so the previous view system is kept here and put back
    // at the end, before they are destroyed.
    TSystemCoord *view = ViewSystemCoord;
    ViewSystemCoord = &utm;
    Systems.SetStorage(&merc);
    const TRealPointsArr geo{{37.5, 55.7}, {37.6, 55.7}, {37.6, 55.8}};
    TRealPointsArr inView, inStore;
    // Both sets of expected points come from the same geographic points, so the stored values are
    // checked against an independent calculation and not only by a round trip.
    for (const TRealPoint &g : geo) {
        inView.push_back(utm.ToXY(g.X, g.Y));
        inStore.push_back(merc.ToXY(g.X, g.Y));
    }
    TPlainPolygon *o = MakePoly(obBuild, {0, 0}, {inView});
    TClientDataSet ds;
    MakeRow(ds, QByteArray());
    ds.Edit();
    ASSERT_TRUE(o->SaveXY(ds));
    ds.Post();
    TGeometryPolygon g;
    // The blob is decoded without an object here, because LoadXY would convert the points back to
    // the view's system and hide what was stored.
    ASSERT_TRUE(g.ReadFromBytes(ds.FieldByName(u"Shape").AsBytes()));
    // Three vertices plus the closing point.
    ASSERT_EQ(g.pix.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        // Conversion goes through floating point projections, so the points are compared to within
        // a millimetre, the systems being in metres.
        EXPECT_NEAR(g.pix[i].X, inStore[i].X, 1e-3);
        EXPECT_NEAR(g.pix[i].Y, inStore[i].Y, 1e-3);
    }
    TPlainPolygon *back = MakePoly(obBuild, {}, {{}}, 2);
    back->LoadXY(ds);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(back->GetPoints()[i].X, inView[i].X, 1e-3);
        EXPECT_NEAR(back->GetPoints()[i].Y, inView[i].Y, 1e-3);
    }

    // The same system on both sides: the points as they are.
    ViewSystemCoord = &merc;
    TPlainPolygon *same = MakePoly(obBuild, {0, 0}, {inStore}, 3);
    ds.Edit();
    ASSERT_TRUE(same->SaveXY(ds));
    ds.Post();
    ASSERT_TRUE(g.ReadFromBytes(ds.FieldByName(u"Shape").AsBytes()));
    // With equal systems nothing is converted, so this comparison needs no tolerance.
    EXPECT_EQ(g.pix[1], inStore[1]);
    ViewSystemCoord = view;
    // A null argument makes the fixture's local system the storage system again.
    Systems.SetStorage(nullptr);
}

TEST_F(PolyPixPersistTest, FailedWritesAreReported)
{
    struct Row
    {
        const char *name;
        TRealPointsArr figure;
        bool edit;
    };
    const double nan = std::nan("");
    // Each row has one reason to fail. In the second, 1e12 is far above 2147483647, the most that
    // the integer bounds columns can hold.
    const Row rows[] = {
        {"a vertex that is no number", {{0, 0}, {nan, 1}, {2, 2}}, true},
        {"a rectangle beyond the integers", {{0, 0}, {1e12, 1}, {2, 2}}, true},
        {"the row not in edit", {{0, 0}, {1, 1}, {2, 2}}, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TPlainPolygon *o = MakePoly(obBuild, {0, 0}, {r.figure});
        TClientDataSet ds;
        MakeRow(ds, PolygonBlob({{{0, 0}, {4, 0}, {4, 4}}}));
        // The row begins with a valid shape, and this copy is what the field must still equal
        // after the failed save.
        const QByteArray before = ds.FieldByName(u"Shape").AsBytes();
        if (r.edit)
            ds.Edit();
        // The talk object collects message boxes for this row only, so the check also proves that
        // the user is told exactly once.
        TUserTalk talk;
        EXPECT_FALSE(o->SaveXY(ds));
        EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка сохранения координат! Необходимо перезагрузить комплекс!")});
        // Cancel discards whatever the failed save had already put into the edited row.
        if (r.edit)
            ds.Cancel();
        EXPECT_EQ(ds.FieldByName(u"Shape").AsBytes(), before);
        o->Owner()->Del(o);
    }
}
