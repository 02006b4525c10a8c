// Polygon and polyline objects through the exchange classes: shapefile records both ways (and the
// written files read by GDAL), MapInfo objects both ways (read by GDAL), drawing entities read by
// ezdxf, and the object array's drawing loop over the export areas.
#include "PolyTestKit.h"
#include "ExchangeTestKit.h"
#include "exchange/ExportAutoCad.h"
#include "exchange/VLMapInfo.h"
#include "exchange/VLShape.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

using PolyPixExchangeTest = PolyFixture;

// The same ring (closed or not), in the same or the reversed direction from the same first point.
bool SameRing(TRealPointsArr A, TRealPointsArr B)
{
    // Both parameters are copies, so dropping the closing repeat here leaves the callers' rings
    // alone. {P, Q, R, P} becomes {P, Q, R}; a ring of a single point is kept, as its front and
    // back are the same element.
    for (TRealPointsArr *r : {&A, &B})
        if (r->size() > 1 && r->front() == r->back())
            r->pop_back();
    if (A == B)
        return true;
    if (B.empty())
        return false;
    // Only the tail is turned round: {P, Q, R, S} becomes {P, S, R, Q}, the same ring walked the
    // other way from P. A ring that starts at another vertex does not match. B is known to hold a
    // point here, so begin() + 1 is valid.
    std::reverse(B.begin() + 1, B.end());
    return A == B;
}

// The coordinate pairs of every ring or line of a WKT text, in order.
std::vector<TRealPointsArr> WktRings(const QString &Wkt)
{
    std::vector<TRealPointsArr> out;
    // The class admits no parentheses, so a match is an innermost pair: POLYGON ((0 0,1 0,1 1),(2
    // 2,3 2,3 3)) yields two matches, one per ring. It admits no letters either, so a ring with a
    // number in exponent form would be missed.
    static const QRegularExpression ring(QStringLiteral("\\(([-0-9. ,]+)\\)"));
    for (auto it = ring.globalMatch(Wkt); it.hasNext();) {
        TRealPointsArr pts;
        for (const QString &pair : it.next().captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList xy = pair.trimmed().split(QLatin1Char(' '));
            pts.push_back({xy[0].toDouble(), xy[1].toDouble()});
        }
        out.push_back(pts);
    }
    return out;
}

// The geometry lines of ogrinfo's full listing.
QStringList OgrGeometries(const QString &File)
{
    QStringList out;
    // -ro opens the file read-only and -al lists the features of all layers. The listing indents
    // its geometry lines and mixes them with layer details and field values, so each line is
    // trimmed and picked by its WKT keyword.
    for (const QString &l : Gdal("ogrinfo", {QStringLiteral("-ro"), QStringLiteral("-al"), File}).split(QLatin1Char('\n')))
        if (l.trimmed().startsWith(QLatin1String("POLYGON")) || l.trimmed().startsWith(QLatin1String("LINESTRING"))
            || l.trimmed().startsWith(QLatin1String("MULTI")))
            out << l.trimmed();
    return out;
}

// Y negated: a shapefile's view of schematic points.
TRealPointsArr North(TRealPointsArr Pts)
{
    for (TRealPoint &p : Pts)
        p.Y = -p.Y;
    return Pts;
}

TRealPointsArr Closed(TRealPointsArr Pts)
{
    Pts.push_back(Pts.front());
    return Pts;
}

const TRealPointsArr kOuter{{100, 200}, {180, 200}, {180, 260}, {100, 260}};
const TRealPointsArr kInner{{120, 220}, {130, 220}, {130, 230}};

} // namespace

// ---------------------------------------------------------------------------------------------
// Shapefiles
// ---------------------------------------------------------------------------------------------

TEST_F(PolyPixExchangeTest, ShapeRecordsBothWays)
{
    struct Row
    {
        const char *name;
        TObjType type;
        bool polygon;        // the free line flagged as polygon, or a polygon class
        // The shapefile type code: 3 is a polyline, 5 a polygon. The flagged free line is the
        // mixed case, a polyline record whose parts are nevertheless closed.
        int recordType;
        bool closedParts;
    };
    const Row rows[] = {
        {"polygon", obBuild, true, 5, true},
        {"line", obTruba, false, 3, false},
        {"free line flagged as polygon", obLine, true, 3, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TPolyPixObject *o = nullptr;
        if (r.type == obBuild)
            o = MakePoly<TPlainPolygon>(r.type, {0, 0}, {kOuter, kInner});
        else if (r.type == obLine)
            o = MakePoly<TFreeLine>(r.type, {0, 0}, {kOuter, kInner});
        else
            o = MakePoly<TPlainLine>(r.type, {0, 0}, {kOuter, kInner});
        o->SetIsPolygon(r.polygon);
        // This moves the origin from (0, 0) to the first vertex, (100, 200), so the stored
        // vertices become relative. The record must hold absolute coordinates, which the export
        // can only get by adding the origin back.
        o->MakeRelativePix();
        std::unique_ptr<TVLShapeObject> rec(o->GraphToShape());
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->ShapeType(), r.recordType);
        ASSERT_EQ(rec->PartsCount(), 2);
        const TVLShapeCoordPointsArr part = rec->Part(0);
        EXPECT_EQ(part.size(), kOuter.size() + (r.closedParts ? 1 : 0));
        EXPECT_EQ(part[1].Y, -200) << "Y north";

        // Back into a new element of the same class.
        TPolyPixObject *back = static_cast<TPolyPixObject *>(o->Owner()->Add(-1));
        // The second argument says whether the record holds longitude and latitude, the third
        // picks one part, with -1 for all of them.
        back->GraphFromShape(*rec, false, -1);
        // Polygon records drop the closing points again; polyline records keep them.
        const std::vector<TRealPointsArr> want = r.recordType == 3 && r.closedParts
            ? std::vector<TRealPointsArr>{Closed(kOuter), Closed(kInner)}
            : std::vector<TRealPointsArr>{kOuter, kInner};
        EXPECT_EQ(AbsoluteFigures(*back), want);
        EXPECT_EQ(back->Position(), kOuter.front()) << "the first vertex is the origin";
        EXPECT_EQ(back->GetRVertex(0, 0), TRealPoint{});
        if (r.type == obLine) {
            // The flag is lost because the record type decides, not the repeated end point. That
            // is why the expected figures keep their closing points for this row: without the flag
            // they alone hold the ring shut.
            EXPECT_FALSE(back->GetIsPolygon()) << "a polyline record makes a line";
        }
        // Figure 1 is made active first, so the one-part read below leaves the element with fewer
        // figures than the active index assumed. Part 1 is the triangle, whose first vertex (120,
        // 220) becomes the origin.
        back->SetActiveFigure(1);
        std::unique_ptr<TVLShapeObject> one(o->GraphToShape());
        back->GraphFromShape(*one, false, 1);
        EXPECT_EQ(back->FiguresCount(), 1) << "one part asked for";
        EXPECT_EQ(back->Position(), kInner.front());
    }
}

TEST_F(PolyPixExchangeTest, ShapeRecordsOfOtherKinds)
{
    TPlainPolygon *o = MakePoly(obBuild, {5, 5}, {{{0, 0}, {1, 0}, {1, 1}}});

    TVLShapePoint point(nullptr, 1);
    point.SetPoint(50, -70);
    o->GraphFromShape(point, false, -1);
    // (50, -70) in the file is (50, 70) in the schematic, and the square reaches 3 units to each
    // side: X from 47 to 53, Y from 67 to 73.
    const std::vector<TRealPointsArr> square{{{47, 67}, {53, 67}, {53, 73}, {47, 73}}};
    EXPECT_EQ(AbsoluteFigures(*o), square) << "a point becomes a 6 x 6 square";

    TVLShapePartsObject open(nullptr, 15);
    open.AddPart({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, -10, 0, 0}, {0, -10, 0, 0}});
    o->GraphFromShape(open, false, -1);
    EXPECT_EQ(o->PixCount(), 4) << "an open ring stays open";

    TVLShapePartsObject polygon(nullptr, 25);
    polygon.AddPart({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, -10, 0, 0}, {0, 0, 0, 0}});
    TFreeLine *free = MakePoly<TFreeLine>(obLine, {}, {{{0, 0}, {1, 1}}}, 2);
    // The fourth point repeats the first and is dropped, hence 3 vertices. Type 25 is the M form
    // of polygon type 5 and is enough to set the flag.
    free->GraphFromShape(polygon, false, -1);
    EXPECT_TRUE(free->GetIsPolygon()) << "a polygon record makes a free line a polygon";
    EXPECT_EQ(free->PixCount(), 3);

    TVLShapeMultiPoint multi(nullptr, 8);
    multi.AddPoint(1, 2);
    const auto before = AbsoluteFigures(*free);
    free->GraphFromShape(multi, false, -1);
    EXPECT_EQ(AbsoluteFigures(*free), before) << "other kinds change nothing";

    // A geographic file holds longitude and latitude.
    TSystemCoord merc(2, QStringLiteral("Меркатор"), QStringLiteral("+proj=merc +datum=WGS84 +units=m +no_defs"), 3395, 1);
    // The view's coordinate system is a global pointer, aimed here at a local object. It has to be
    // put back before merc goes out of scope, and no ASSERT may stand in between, as that would
    // leave the test early with the pointer dangling.
    TSystemCoord *view = ViewSystemCoord;
    ViewSystemCoord = &merc;
    TVLShapePartsObject geo(nullptr, 3);
    geo.AddPart({{37.5, 55.7, 0, 0}, {37.6, 55.8, 0, 0}});
    TPlainLine *line = MakePoly<TPlainLine>(obTruba, {}, {{{0, 0}}}, 3);
    line->GraphFromShape(geo, true, -1);
    ViewSystemCoord = view;
    const TRealPoint a = merc.ToXY(37.5, 55.7), b = merc.ToXY(37.6, 55.8);
    EXPECT_EQ(line->Position(), a);
    EXPECT_NEAR(line->GetPoints()[1].X, b.X, 1e-6);
    EXPECT_NEAR(line->GetPoints()[1].Y, b.Y, 1e-6);
}

TEST_F(PolyPixExchangeTest, ShapefileWrittenAndReadByGdal)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("areas"));
    TPlainPolygon *o = MakePoly(obBuild, {0, 0}, {kOuter, kInner});
    o->MakeRelativePix();
    TVLShape shp;
    shp.CreateNew(base, 5);
    shp.AddField({QStringLiteral("ID"), 1, 0});
    std::unique_ptr<TVLShapeObject> rec(o->GraphToShape());
    rec->DBValues = {QVariant(1)};
    shp.AddObject(std::move(rec));
    ASSERT_TRUE(shp.Save()) << shp.ErrorText().toStdString();

    TVLShape read;
    ASSERT_TRUE(read.LoadFromFile(base)) << read.ErrorText().toStdString();
    TPlainPolygon *back = MakePoly(obBuild, {}, {{}}, 2);
    back->GraphFromShape(*read.Objects(0), false, -1);
    const auto figs = AbsoluteFigures(*back);
    ASSERT_EQ(figs.size(), 2u);
    // SameRing is used because the direction of a ring in the file is left open; the first vertex
    // must still be the same.
    EXPECT_TRUE(SameRing(figs[0], kOuter));
    EXPECT_TRUE(SameRing(figs[1], kInner));

    if (!HasTool("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    const QStringList geoms = OgrGeometries(base + QStringLiteral(".shp"));
    ASSERT_EQ(geoms.size(), 1);
    const auto rings = WktRings(geoms.front());
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_TRUE(SameRing(rings[0], Closed(North(kOuter))));
    EXPECT_TRUE(SameRing(rings[1], Closed(North(kInner))));
}

// ---------------------------------------------------------------------------------------------
// MapInfo
// ---------------------------------------------------------------------------------------------

TEST_F(PolyPixExchangeTest, MapInfoObjectsBothWays)
{
    TMapInfoFile mif(nullptr, QStringLiteral(","));
    mif.AddColumn(QStringLiteral("Id"), QStringLiteral("integer"));
    TPlainPolygon *poly = MakePoly(obBuild, {0, 0}, {kOuter, kInner});
    poly->SetTol(2.5);
    poly->SetColBorder(0x0000FF);
    // Colours are held with red in the lowest byte, so 0x0000FF is red and 0xFF0000 blue; the
    // MapInfo objects are expected with these two bytes swapped.
    poly->SetColBgnd(0xFF0000);
    TMI_Object *region = poly->ExportMapInfo(mif);
    ASSERT_TRUE(region);
    region->AddData(QStringLiteral("1"));
    auto *r = static_cast<TMI_Polygon *>(region);
    EXPECT_EQ(r->vertexes, (TRealPointsArrArr{Closed(kOuter), Closed(kInner)})) << "rings closed, Y as it is";
    EXPECT_EQ(r->pen.width, 2) << "2.5 to the even 2";
    EXPECT_EQ(r->pen.color, 0xFF0000) << "the border red as a MapInfo colour";
    EXPECT_EQ(r->brush.color, 0x0000FF) << "the fill blue";

    TPlainLine *line = MakePoly<TPlainLine>(obTruba, {0, 0}, {{{0, 0}, {40, 10}}, {{5, 5}, {9, 9}}}, 2);
    line->SetTol(0.2);
    // A line takes its pen colour from the background colour, where the polygon took it from the
    // border colour. 0x00FF00 reads the same after the red and blue bytes are swapped.
    line->SetColBgnd(0x00FF00);
    TMI_Object *pline = line->ExportMapInfo(mif);
    ASSERT_TRUE(pline);
    pline->AddData(QStringLiteral("2"));
    auto *p = static_cast<TMI_Polyline *>(pline);
    EXPECT_EQ(p->vertexes, (TRealPointsArrArr{{{0, 0}, {40, 10}}})) << "the first figure only";
    EXPECT_EQ(p->pen.width, 1) << "a width below 1 is 1";
    EXPECT_EQ(p->pen.color, 0x00FF00);
    // A line without vertices gives null, so callers must test the result. Nothing is left in the
    // file either: 2 objects are counted after the read.
    EXPECT_EQ(MakePoly<TPlainLine>(obTruba, {}, {{}}, 3)->ExportMapInfo(mif), nullptr) << "nothing to write";

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("objs.mif"));
    ASSERT_TRUE(mif.Save(file)) << mif.ErrorText().toStdString();
    TMapInfoFile read(nullptr, QStringLiteral(","));
    ASSERT_TRUE(read.Read(file)) << read.ErrorText().toStdString();
    ASSERT_EQ(read.ObjectsCount(), 2);
    TPlainPolygon *back = MakePoly(obBuild, {}, {{}}, 4);
    back->GraphFromMapInfo(*read.Objects(0), false, -1);
    EXPECT_EQ(AbsoluteFigures(*back), (std::vector<TRealPointsArr>{kOuter, kInner}));
    EXPECT_EQ(back->Position(), kOuter.front());
    TFreeLine *free = MakePoly<TFreeLine>(obLine, {}, {{}}, 5);
    free->GraphFromMapInfo(*read.Objects(1), false, -1);
    EXPECT_FALSE(free->GetIsPolygon());
    EXPECT_EQ(free->GetPoints(), (TRealPointsArr{{0, 0}, {40, 10}}));
    for (auto *o : {static_cast<TMI_Object *>(new TMI_Rectangle(&read)), static_cast<TMI_Object *>(new TMI_Ellipse(&read))}) {
        std::unique_ptr<TMI_Object> shape(o);
        static_cast<TMI_TwoPoints *>(o)->pos2 = {10, 10};
        // The flag is cleared on each pass; otherwise the ellipse would pass on the flag the
        // rectangle left behind.
        free->SetIsPolygon(false);
        free->GraphFromMapInfo(*o, false, -1);
        EXPECT_TRUE(free->GetIsPolygon()) << "rectangles and ellipses make polygons";
    }

    if (!HasTool("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    const QStringList geoms = OgrGeometries(file);
    ASSERT_EQ(geoms.size(), 2);
    const auto rings = WktRings(geoms[0]);
    ASSERT_EQ(rings.size(), 2u);
    // The exported vertexes above kept the schematic's Y, yet GDAL sees it negated: the sign
    // changes when the file is saved, and reading it back turns it again.
    EXPECT_TRUE(SameRing(rings[0], Closed(North(kOuter))));
    EXPECT_EQ(WktRings(geoms[1]).front(), North({{0, 0}, {40, 10}}));
}

// ---------------------------------------------------------------------------------------------
// Drawings
// ---------------------------------------------------------------------------------------------

namespace {

// Prints one JSON object per model space entity, in file order, which is what lets the test
// address entities by index. Coordinates are rounded to 6 decimals so that they can be compared
// exactly. For a hatch only the first boundary path is read, and as a list of vertices.
const char *const PolyPixEntitiesScript = R"PY(
import sys, json, ezdxf
doc = ezdxf.readfile(sys.argv[1])
out = []
for e in doc.modelspace():
    d = {"type": e.dxftype(), "color": e.dxf.color}
    if e.dxftype() == "LWPOLYLINE":
        d["points"] = [[round(p[0], 6), round(p[1], 6)] for p in e.get_points("xy")]
        d["closed"] = e.closed
        d["width"] = e.dxf.const_width
    elif e.dxftype() == "HATCH":
        d["points"] = [[round(v[0], 6), round(v[1], 6)] for v in e.paths[0].vertices]
    elif e.dxftype() == "TEXT":
        d["text"] = e.dxf.text
        d["rotation"] = e.dxf.rotation
    out.append(d)
print(json.dumps(out))
)PY";

} // namespace

TEST_F(PolyPixExchangeTest, DrawingEntitiesPerFigure)
{
    TPlainPolygon *o = MakePoly(obBuild, {10, 20}, {{{0, 0}, {5.4, 0}, {5.6, 3}}, {{10, 10}, {12, 10}, {12, 12}}, {{20, 0}, {22, 0}, {22, 2}}});
    o->SetColBorder(0);
    o->SetColBgnd(0x00FFFF);
    // The export walks all three figures although figure 1 is active, and has to leave that index
    // as it found it.
    o->SetActiveFigure(1);
    TTestCaption cap;
    cap.Text = QStringLiteral("Дом 1");
    cap.Pos = {2, 3};
    cap.Turn = 30;
    o->CapObj = &cap;
    TsgDXFExport dxf;
    TDXFExportParams params;
    // With these values X becomes 2 * X - 10 and Y becomes 100 - 2 * Y, so (10, 20) is written as
    // (10, 60) and (16, 23) as (22, 54). Y is turned because it grows upwards in a drawing.
    params.Scale = 2;
    params.dX = 10;
    params.dY = 100;
    o->ExportDXF(dxf, params, 0x00FF00, true);
    EXPECT_EQ(o->ActiveFigure(), 1) << "the active figure stays";
    EXPECT_EQ(dxf.EntitiesCount(), 7) << "a hatch and a polyline per figure, the caption";
    params.IsLayerColor = true;
    cap.IsVisible = false;
    TsgDXFExport layered;
    o->ExportDXF(layered, params, 0x00FF00, false);
    EXPECT_EQ(layered.EntitiesCount(), 3) << "no hatches, no hidden caption";
    // cap is a local, so the object must let go of it before the test ends.
    o->CapObj = nullptr;

    if (!HasEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.dxf"));
    ASSERT_TRUE(dxf.SaveToFile(file));
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(PolyPixEntitiesScript), file});
    ASSERT_TRUE(r && r->ExitCode == 0) << (r ? r->Err.toStdString() : std::string());
    const QJsonArray ents = QJsonDocument::fromJson(r->Out.toUtf8()).array();
    ASSERT_EQ(ents.size(), 7);
    // The hatch precedes its outline and therefore lies under it; entities 0 and 1 belong to
    // figure 0, and entity 6 is the caption.
    EXPECT_EQ(ents[0].toObject()["type"].toString(), QStringLiteral("HATCH"));
    const QJsonObject first = ents[1].toObject();
    EXPECT_EQ(first["type"].toString(), QStringLiteral("LWPOLYLINE"));
    EXPECT_TRUE(first["closed"].toBool());
    EXPECT_DOUBLE_EQ(first["width"].toDouble(), 0.1);
    // Vertices rounded to whole units, the first again at the end: (10, 20), (15, 20), (16, 23).
    const QJsonArray pts = first["points"].toArray();
    ASSERT_EQ(pts.size(), 4);
    EXPECT_EQ(pts[0].toArray(), (QJsonArray{10.0, 60.0}));
    EXPECT_EQ(pts[1].toArray(), (QJsonArray{20.0, 60.0}));
    EXPECT_EQ(pts[2].toArray(), (QJsonArray{22.0, 54.0}));
    EXPECT_EQ(pts[3].toArray(), pts[0].toArray());
    EXPECT_EQ(first["color"].toInt(), TsgDXFExport::ColorToACI(0x1E1E1E)) << "black written as near-black";
    EXPECT_EQ(ents[0].toObject()["color"].toInt(), TsgDXFExport::ColorToACI(0x00FFFF));
    EXPECT_EQ(ents[6].toObject()["type"].toString(), QStringLiteral("TEXT"));
    EXPECT_EQ(ents[6].toObject()["text"].toString(), QStringLiteral("Дом 1"));
    EXPECT_DOUBLE_EQ(ents[6].toObject()["rotation"].toDouble(), 30);
}

namespace {
// A text element that counts its exports.
class TCountedText : public TTestObject
{
public:
    using TTestObject::TTestObject;
    void ExportDXF(TsgDXFExport &, const TDXFExportParams &, int, bool) override { ++Exports; }
    int Exports = 0;
};
} // namespace

TEST_F(PolyPixExchangeTest, ArrayExportsTheElementsOfTheArea)
{
    TCountedText *text = Make<TCountedText>(obTxt, 9);
    text->SetIdKontur(6);
    TPlainPolygon *a = MakePoly(obBuild, {0, 0}, {kOuter}, 1);
    TPlainPolygon *b = MakePoly(obBuild, {0, 0}, {kInner}, 2);
    TPlainPolygon *c = MakePoly(obBuild, {0, 0}, {kInner}, 3);
    a->SetIdKontur(5);
    b->SetIdKontur(6);
    c->SetIdKontur(5);
    // Polygons a and c are in contour 5 and b is in 6, with only b selected. The active contour 5
    // therefore takes a and c, the selection takes b alone, and the unselected text in contour 6
    // still goes out with the active contour.
    b->Select(false);
    Man().ActiveKontur.Id = 5;
    struct Row
    {
        int area;
        int polylines;
        int texts;
    };
    // 0 all, 1 the active contour (texts of any contour), 2 the selected.
    for (const Row &r : {Row{0, 3, 1}, Row{1, 2, 1}, Row{2, 1, 0}}) {
        SCOPED_TRACE(r.area);
        TsgDXFExport dxf;
        TDXFExportParams params;
        params.AreaType = r.area;
        text->Exports = 0;
        // The choice by area lies in the array's loop: an unselected element's ExportDXF is not
        // even called, as the text's counter shows for area 2. One figure, no hatches and no
        // caption make one entity per polygon.
        ObjTypes()[obBuild].ObjectsArr->ExportDXF(dxf, params, 0, false);
        ObjTypes()[obTxt].ObjectsArr->ExportDXF(dxf, params, 0, false);
        EXPECT_EQ(dxf.EntitiesCount(), r.polylines);
        EXPECT_EQ(text->Exports, r.texts);
    }
}
