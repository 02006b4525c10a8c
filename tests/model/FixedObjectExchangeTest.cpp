// Point elements through the exchange classes: shapefile point records both ways (lines and rings
// imported as their length-weighted centre), MapInfo points and centres, and the default-size
// square with the caption in drawings (read back by ezdxf).
#include "PointTestKit.h"
#include "ExchangeTestKit.h"
#include "exchange/DXFExport.h"
#include "exchange/ExportAutoCad.h"
#include "exchange/VLMapInfo.h"
#include "exchange/VLShape.h"
#include "model/FixedObject.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using FixedObjectExchangeTest = PolyFixture;

// Copies the points as they are, with the two remaining values of each at 0. Y is not turned here,
// so callers give coordinates as the shapefile holds them, with Y north.
TVLShapeCoordPointsArr Part(const TRealPointsArr &Pts)
{
    TVLShapeCoordPointsArr out;
    for (const TRealPoint &p : Pts)
        out.push_back({p.X, p.Y, 0, 0});
    return out;
}

// Prints one JSON object for each entity of the model space, in file order, which lets the test
// address the hatch, square and caption by index. An entity without a colour of its own reports 0.
// The dump escapes non-ASCII letters, so the Cyrillic caption does not depend on the console's
// encoding.
const char *const EntitiesScript = R"(
import ezdxf, json, sys
doc = ezdxf.readfile(sys.argv[1])
out = []
for e in doc.modelspace():
    d = {"type": e.dxftype(), "color": e.dxf.get("color", 0)}
    if e.dxftype() == "LWPOLYLINE":
        d["points"] = [[p[0], p[1]] for p in e.get_points("xy")]
        d["closed"] = e.closed
    if e.dxftype() == "TEXT":
        d["text"] = e.dxf.text
    out.append(d)
print(json.dumps(out))
)";

} // namespace

// Export and import both turn Y over, since the scheme counts it downwards: 40 goes out as -40,
// and -4 comes in as 4. One element takes all the records in turn, so each import must replace the
// position left by the one before.
TEST_F(FixedObjectExchangeTest, ShapeRecordsBothWays)
{
    TTestFixed *p = MakePoly<TTestFixed>(obTKam, {12.5, 40}, {});
    std::unique_ptr<TVLShapeObject> rec(p->GraphToShape());
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->ShapeType(), 1);
    EXPECT_EQ(rec->GetPart(0), (TVLShapeCoordPointsArr{{12.5, -40, 0, 0}})) << "Y north";

    // One record to import, with its points in file coordinates and the position expected in
    // scheme coordinates. The open line leaves its origin empty, because its centre is computed
    // below.
    struct Row
    {
        const char *name;
        int type;
        TRealPointsArr points; // of part 0, in the file
        TRealPoint origin;
    };
    // The closed ring has four sides of 10 with midpoints (5, 0), (10, 5), (5, 10) and (0, 5),
    // whose mean is (5, 5); a fifth segment of length 0 would change nothing. Where the total
    // length is 0 there is nothing to divide by, and the result is (0, 0), even for points that
    // all lie at (7, 8).
    const Row rows[] = {
        {"a point", 1, {{3, -4}}, {3, 4}},
        {"a point with Z", 11, {{3, -4}}, {3, 4}},
        {"a line: the length-weighted centre, closed", 3, {{0, 0}, {10, 0}, {10, -10}}, {}},
        {"a closed ring adds no closing segment", 5, {{0, 0}, {10, 0}, {10, -10}, {0, -10}, {0, 0}}, {5, 5}},
        {"one point", 3, {{7, -8}}, {7, 8}},
        {"every point the same: no length", 5, {{7, -8}, {7, -8}, {7, -8}}, {0, 0}},
        {"no point", 3, {}, {0, 0}},
    };
    // The open line (0, 0), (10, 0), (10, 10) and its closing segment back: segments of 10, 10 and
    // 10 * sqrt(2) with midpoints (5, 0), (10, 5), (5, 5).
    const double l = 10 * std::sqrt(2.0);
    // Each midpoint is weighted by its segment's length and the sum divided by the whole length,
    // 20 + 14.142. That gives about (6.46, 3.54).
    const TRealPoint lineCentre{(50 + 100 + 5 * l) / (20 + l), (0 + 50 + 5 * l) / (20 + l)};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        std::unique_ptr<TVLShapeObject> in;
        // Point kinds have a class of their own, while lines and rings are kept as parts, here a
        // single one.
        if (r.type == 1 || r.type == 11) {
            auto pt = std::make_unique<TVLShapePoint>(nullptr, r.type);
            pt->SetPoint(r.points[0].X, r.points[0].Y);
            in = std::move(pt);
        } else {
            auto parts = std::make_unique<TVLShapePartsObject>(nullptr, r.type);
            parts->AddPart(Part(r.points));
            in = std::move(parts);
        }
        p->GraphFromShape(*in, false, 0);
        // Type 3 with three points picks out the open line. The row of equal points also has
        // three, but its type is 5.
        const TRealPoint want = r.type == 3 && r.points.size() == 3 ? lineCentre : r.origin;
        EXPECT_NEAR(p->Position().X, want.X, 1e-9);
        EXPECT_NEAR(p->Position().Y, want.Y, 1e-9);
        EXPECT_EQ(p->FrameRect().Center(), p->Position()) << "the rectangle follows";
    }

    // other kinds leave the element where it is
    p->Set({1, 2}, {});
    TVLShapeMultiPoint multi(nullptr, 8);
    multi.AddPoint(50, 60);
    p->GraphFromShape(multi, false, 0);
    EXPECT_EQ(p->Position(), (TRealPoint{1, 2}));

    // geographic files hold longitude and latitude
    TSystemCoord merc(2, QStringLiteral("Меркатор"), QStringLiteral("+proj=merc +datum=WGS84 +units=m +no_defs"), 3395, 1);
    // The import takes its projection from this global, so it points to the Mercator system while
    // the geographic point is read.
    ViewSystemCoord = &merc;
    TVLShapePoint geo(nullptr, 1);
    geo.SetPoint(37.5, 55.7);
    p->GraphFromShape(geo, true, 0);
    // Put back before the test ends, because merc is a local variable. The comparison below calls
    // merc directly and does not need the global.
    ViewSystemCoord = &Systems.View();
    EXPECT_EQ(p->Position(), merc.ToXY(37.5, 55.7));
}

// Unlike in a shapefile, Y keeps its sign here: (12.5, 40) goes out as it stands. The symbol takes
// its colour from the element's background and its size from the width.
TEST_F(FixedObjectExchangeTest, MapInfoPointsAndCentres)
{
    TTestFixed *p = MakePoly<TTestFixed>(obTKam, {12.5, 40}, {});
    p->SetColBgnd(0x0000FF);
    TMapInfoFile mi(&Systems.View(), QStringLiteral(","));
    TMI_Object *o = p->ExportMapInfo(mi);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->tip, miPoint);
    EXPECT_EQ(o->Center(0), (TRealPoint{12.5, 40}));
    // The cast relies on the kind checked above, miPoint.
    const auto *pt = static_cast<TMI_Point *>(o);
    EXPECT_EQ(pt->symbol.Index, 34);
    EXPECT_EQ(pt->symbol.color, ColorToMIColor(0x0000FF));
    EXPECT_EQ(pt->symbol.size, p->Width());

    // an imported object puts the element at its centre
    TMI_Object *rect = mi.AddRectangle({0, 0}, {20, 10}, 1, 0, -1);
    // The rectangle from (0, 0) to (20, 10) has its centre at (10, 5), where the element must
    // land.
    p->GraphFromMapInfo(*rect, false, 0);
    EXPECT_EQ(p->Position(), rect->Center(0));
    EXPECT_EQ(p->Position(), (TRealPoint{10, 5}));
}

// The entity counts are checked on the exporter itself, so they hold without ezdxf. Reading the
// file back then checks order, colours, corners and text.
TEST_F(FixedObjectExchangeTest, DrawingSquareAndCaption)
{
    TTestFixed *p = MakePoly<TTestFixed>(obTKam, {100, 50}, {});
    const int w = ObjTypes()[obTKam].DefWidth;
    const int h = ObjTypes()[obTKam].DefHeight;
    p->SetColBorder(0);
    p->SetColBgnd(0x00FFFF);
    TTestCaption cap;
    cap.Text = QStringLiteral("ТК-1");
    cap.Pos = {2, 3};
    p->CapObj = &cap;
    TDXFExportParams params;
    params.Scale = 1;
    params.dX = 0;
    params.dY = 0;
    TsgDXFExport dxf;
    p->ExportDXF(dxf, params, 0x00FF00, true);
    EXPECT_EQ(dxf.EntitiesCount(), 3) << "the hatch, the square, the caption";
    TsgDXFExport plain;
    params.IsLayerColor = true;
    cap.IsVisible = false;
    p->ExportDXF(plain, params, 0x00FF00, false);
    EXPECT_EQ(plain.EntitiesCount(), 1) << "no hatch, no hidden caption";
    // The caption is a local variable, so the element must let go of it before the test returns,
    // which the skip below may already do.
    p->CapObj = nullptr;

    if (!HasEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.dxf"));
    ASSERT_TRUE(dxf.SaveToFile(file));
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(EntitiesScript), file});
    ASSERT_TRUE(r && r->ExitCode == 0) << (r ? r->Err.toStdString() : std::string());
    const QJsonArray ents = QJsonDocument::fromJson(r->Out.toUtf8()).array();
    // Has to stop the test on a mismatch, because the lines below index the entities by position.
    ASSERT_EQ(ents.size(), 3);
    EXPECT_EQ(ents[0]["type"].toString(), QStringLiteral("HATCH"));
    EXPECT_EQ(ents[0]["color"].toInt(), TsgDXFExport::ColorToACI(0x00FFFF));
    const QJsonObject square = ents[1].toObject();
    EXPECT_EQ(square["type"].toString(), QStringLiteral("LWPOLYLINE"));
    EXPECT_TRUE(square["closed"].toBool());
    EXPECT_EQ(square["color"].toInt(), TsgDXFExport::ColorToACI(0x1E1E1E)) << "black as near-black";
    // (LX, TY), (RX, TY), (RX, BY), (LX, BY) with y = -Y
    const double lx = 100 - w / 2.0, rx = 100 + w / 2.0, ty = 50 - h / 2.0, by = 50 + h / 2.0;
    EXPECT_EQ(square["points"].toArray(),
              (QJsonArray{QJsonArray{lx, -ty}, QJsonArray{rx, -ty}, QJsonArray{rx, -by}, QJsonArray{lx, -by}}));
    EXPECT_EQ(ents[2]["text"].toString(), QStringLiteral("ТК-1"));
}
