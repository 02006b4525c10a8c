#include "SchemDemoData.h"
#include "GeneratedHeatNet.h"
#include "MethodRegistry.h"
#include "methods/Cards.h"
#include "methods/Edges.h"
#include "db/SqlDb.h"
#include "geo/SystemCoordinates.h"
#include "geo/terrain/VLDelaunayTriangle.h"
#include "model/blob/GeomSQL.h"
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <stdexcept>

ElementRowWriter::ElementRowWriter(SqlDb &db, int idObject)
    : fObject(idObject),
      fInsert(new SqlQuery(db, QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, zBuf, IdKontur, IdLayer, IdNetwork, Cod, Shape, "
                                              "XMin, XMax, YMin, YMax, WhoUpdated) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)")))
{
}

ElementRowWriter::~ElementRowWriter()
{
    delete fInsert;
}

void ElementRowWriter::Add(const Row &row)
{
    QByteArray shape;
    switch (row.geometry) {
    case Point:
        shape = SavePointToBytes(row.points.value(0));
        break;
    case Line:
        shape = SavePolylineToBytes(TRealPointsArr(row.points.begin(), row.points.end()));
        break;
    case Polygon: {
        TGeometryPolygon g;
        g.AddFigure(2);
        for (const TRealPoint &p : row.points)
            g.AddPix(p);
        shape = g.SaveToBytes();
        break;
    }
    }
    double l = row.points.value(0).X, r = l, t = row.points.value(0).Y, b = t;
    for (const TRealPoint &p : row.points) {
        l = std::min(l, p.X);
        r = std::max(r, p.X);
        t = std::min(t, p.Y);
        b = std::max(b, p.Y);
    }
    fInsert->Reset();
    fInsert->BindAll({fObject, row.id, row.tip, row.id, row.kontur, row.layer, row.network, row.cod, shape, RoundHalfEven(l),
                      RoundHalfEven(r), RoundHalfEven(t), RoundHalfEven(b)});
    fInsert->Exec();
}

namespace {

// The projected system of an object.
std::unique_ptr<TSystemCoord> ObjectSystem(SqlDb &db, int idObject)
{
    SqlQuery q(db, QStringLiteral("SELECT s.Id, s.Caption, s.Proj4, s.Code, s.Koef FROM Objects o JOIN SysCoords s ON s.Id = o.IdSC "
                                  "WHERE o.Id = ?"));
    q.BindAll({idObject});
    if (!q.Next() || q.Value(3).toInt() == 0)
        throw std::logic_error("the demo object needs a projected coordinate system");
    return std::make_unique<TSystemCoord>(q.Value(0).toInt(), q.Value(1).toString(), q.Value(2).toString(), q.Value(3).toInt(),
                                          q.Value(4).toDouble());
}

// Longitude and latitude of the demo network's places: the boiler house in the south-west,
// the main running east, the northern and southern districts off it.
struct GeoPoint
{
    double lon, lat;
};
constexpr double kLon0 = 37.5800, kLat0 = 55.7400;
constexpr double kDLon = 0.0016; // about 100 m
constexpr double kDLat = 0.0009; // about 100 m
GeoPoint At(double x, double y)
{
    return {kLon0 + x * kDLon, kLat0 + y * kDLat};
}

// A closed rectangle of w x h hundred-metre units around (x, y).
QVector<GeoPoint> Box(double x, double y, double w, double h)
{
    return {At(x - w / 2, y - h / 2), At(x + w / 2, y - h / 2), At(x + w / 2, y + h / 2), At(x - w / 2, y + h / 2),
            At(x - w / 2, y - h / 2)};
}

struct DemoElement
{
    int tip;
    ElementRowWriter::Geometry geometry;
    int kontur; // the contour's layer has the same id
    int network;
    const char *cod;
    QVector<GeoPoint> places;
};

} // namespace

void SeedSchemDemoData(SqlDb &db)
{
    const std::unique_ptr<TSystemCoord> sc = ObjectSystem(db, 1);
    using G = ElementRowWriter;
    // Network 1: heating. Contour 1 holds the boiler house and the main, 2 the northern district,
    // 3 the southern one.
    const DemoElement elements[] = {
        {71, G::Polygon, 1, 1, "Котельная №1", Box(0, 0, 0.6, 0.4)},
        {3, G::Point, 1, 1, "ТК-1", {At(1, 0)}},
        {3, G::Point, 1, 1, "ТК-2", {At(3, 0)}},
        {3, G::Point, 1, 1, "ТК-3", {At(5, 0)}},
        {4, G::Point, 1, 1, "У-1", {At(4, 0)}},
        {2, G::Line, 1, 1, "", {At(0.3, 0), At(1, 0)}},
        {2, G::Line, 1, 1, "", {At(1, 0), At(2, 0.1), At(3, 0)}},
        {2, G::Line, 1, 1, "", {At(3, 0), At(4, 0)}},
        {2, G::Line, 1, 1, "", {At(4, 0), At(5, 0)}},
        {10, G::Point, 1, 1, "З-1", {At(1.15, 0)}},
        {10, G::Point, 1, 1, "З-2", {At(3.15, 0)}},
        // Northern district.
        {3, G::Point, 2, 1, "ТК-4", {At(3, 2)}},
        {2, G::Line, 2, 1, "", {At(3, 0), At(3, 2)}},
        {2, G::Line, 2, 1, "", {At(3, 2), At(2, 3)}},
        {2, G::Line, 2, 1, "", {At(3, 2), At(4, 3)}},
        {10, G::Point, 2, 1, "З-3", {At(3, 1.8)}},
        {5, G::Polygon, 2, 0, "ул. Северная, 1", Box(2, 3.4, 0.8, 0.6)},
        {5, G::Polygon, 2, 0, "ул. Северная, 3", Box(4, 3.4, 0.8, 0.6)},
        {1, G::Polygon, 2, 1, "Жилой дом ул. Северная, 1", Box(2, 3.4, 0.4, 0.3)},
        {1, G::Polygon, 2, 1, "Школа ул. Северная, 3", Box(4, 3.4, 0.4, 0.3)},
        {1000, G::Point, 2, 0, "Микрорайон Северный", {At(3, 4.5)}},
        // Southern district.
        {3, G::Point, 3, 1, "ТК-5", {At(5, -2)}},
        {4, G::Point, 3, 1, "У-2", {At(6, -2)}},
        // drawn against its flow, from the district back to the main
        {2, G::Line, 3, 1, "", {At(5, -2), At(5, 0)}},
        {2, G::Line, 3, 1, "", {At(5, -2), At(6, -2)}},
        {2, G::Line, 3, 1, "", {At(6, -2), At(6, -3)}},
        {2, G::Line, 3, 1, "", {At(5, -2), At(4.5, -3)}},
        {10, G::Point, 3, 1, "З-4", {At(5, -1.8)}},
        {72, G::Polygon, 3, 1, "ЦТП-1", Box(6, -3.3, 0.4, 0.3)},
        {5, G::Polygon, 3, 0, "ул. Южная, 2", Box(4.5, -3.4, 0.8, 0.6)},
        {1, G::Polygon, 3, 1, "Детский сад ул. Южная, 2", Box(4.5, -3.4, 0.4, 0.3)},
        {1000, G::Point, 3, 0, "Микрорайон Южный", {At(5.5, -4.5)}},
        // Fittings on the main and in the southern district, a geographic point and a plot.
        {11, G::Point, 1, 1, "РД-1", {At(2, 0.05)}},
        {12, G::Point, 1, 1, "Ш-1", {At(3.5, 0)}},
        {13, G::Point, 1, 1, "П-1", {At(4.5, 0)}},
        {14, G::Point, 3, 1, "УУ-1", {At(6, -2.5)}},
        {16, G::Point, 3, 1, "ОК-1", {At(4.75, -2.5)}},
        {17, G::Point, 3, 1, "РП-1", {At(5, -1)}},
        {50, G::Point, 1, 0, "Репер 1", {At(0, 1)}},
        {60, G::Polygon, 2, 0, "", Box(3, 3.4, 2.8, 1.2)},
    };
    ElementRowWriter w(db, 1);
    int id = 0;
    TRealRect extent{INFINITY, -INFINITY, INFINITY, -INFINITY};
    // Writes an element under the next id; its points widen the extent when one is given.
    const auto add = [&](const DemoElement &e, TRealRect *within, int fixedId = 0) {
        ElementRowWriter::Row row;
        row.id = fixedId > 0 ? fixedId : ++id;
        row.tip = e.tip;
        row.kontur = e.kontur;
        row.layer = e.kontur;
        row.network = e.network;
        row.cod = QString::fromUtf8(e.cod);
        row.geometry = e.geometry;
        for (const GeoPoint &g : e.places) {
            const TRealPoint p = sc->ToXY(g.lon, g.lat);
            if (within) {
                within->Left = std::min(within->Left, p.X);
                within->Right = std::max(within->Right, p.X);
                within->Top = std::min(within->Top, p.Y);
                within->Bottom = std::max(within->Bottom, p.Y);
            }
            row.points << p;
        }
        w.Add(row);
    };
    for (const DemoElement &e : elements)
        add(e, &extent);
    // East of the heating network (outside the extent the first view is centred on): the water
    // network 3, a drainage network 4, a waste network 5 and an electric network 6.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO NetworkTypes (Id, Caption, IdBase, InGlobal) VALUES "
                           "(4, 'Сеть водоотведения', 3, 1), (5, 'Сеть сбора ТКО', 4, 1), (6, 'Электрическая сеть', 5, 1)"));
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO ObjectNetworks (IdObject, IdNetwork) VALUES (1, 4), (1, 5), (1, 6)"));
    const DemoElement others[] = {
        // Water: wells and pipes with valves at their ends.
        {15, G::Point, 1, 3, "ВК-1", {At(8, 1)}},
        {15, G::Point, 1, 3, "ВК-2", {At(10, 1)}},
        {15, G::Point, 1, 3, "ВК-3", {At(10, 2.5)}},
        {22, G::Line, 1, 3, "", {At(8, 1), At(10, 1)}},
        {22, G::Line, 1, 3, "", {At(10, 1), At(10, 2.5)}},
        // Drainage: pipes between wells down to a drop well.
        {103, G::Point, 1, 4, "СК-1", {At(8, -1)}},
        {103, G::Point, 1, 4, "СК-2", {At(9.5, -1)}},
        {101, G::Point, 1, 4, "ПК-1", {At(11, -1)}},
        {23, G::Line, 1, 4, "", {At(8, -1), At(9.5, -1)}},
        {23, G::Line, 1, 4, "", {At(9.5, -1), At(11, -1)}},
        // Electric: an overhead line between supports and a cable line to a coupling.
        {303, G::Point, 1, 6, "Оп-1", {At(8, 4)}},
        {303, G::Point, 1, 6, "Оп-2", {At(9.5, 4)}},
        {304, G::Point, 1, 6, "М-1", {At(11, 4)}},
        {310, G::Line, 1, 6, "", {At(8, 4), At(9.5, 4)}},
        {311, G::Line, 1, 6, "", {At(9.5, 4), At(11, 4)}},
        // Waste: container sites, a storage site, an import point, routes of two waste types and a
        // building whose waste goes to the first site.
        {201, G::Point, 1, 5, "КП-1", {At(8, -3)}},
        {201, G::Point, 1, 5, "КП-2", {At(9.5, -3)}},
        {202, G::Polygon, 1, 5, "Полигон ТКО", Box(11.5, -3, 0.6, 0.5)},
        {205, G::Point, 1, 5, "ИП-1", {At(11.5, -4)}},
        {210, G::Line, 1, 5, "", {At(8, -3), At(9.5, -3)}},
        {210, G::Line, 1, 5, "", {At(9.5, -3), At(11.2, -3)}},
        {1, G::Polygon, 1, 5, "", Box(8, -4, 0.4, 0.3)},
        // Area elements: a pumping station and a reservoir on the water network, a treatment
        // facility on the drainage network, a substation, a power source and a cable duct on the
        // electric network; free lines and polygons and contour lines of the terrain.
        {73, G::Polygon, 1, 3, "ПНС-1", Box(8.6, 1.6, 0.4, 0.3)},
        {74, G::Polygon, 1, 3, "РЧВ-1", Box(7, 1.4, 0.5, 0.4)},
        {102, G::Polygon, 1, 4, "ОС-1", Box(11.6, -1.3, 0.6, 0.5)},
        {301, G::Polygon, 1, 6, "ТП-1", Box(7, 3.8, 0.4, 0.3)},
        {302, G::Polygon, 1, 6, "ЭС-1", Box(11.6, 3.7, 0.5, 0.5)},
        {305, G::Line, 1, 6, "КК-1", {At(8, 4.3), At(9.5, 4.3), At(11, 4.3)}},
        {6, G::Polygon, 1, 0, "", Box(-1.5, -1.5, 0.8, 0.6)},
        {6, G::Line, 1, 0, "", {At(-1.5, 0.5), At(-1, 1), At(-0.5, 0.6)}},
        {51, G::Line, 1, 0, "", {At(-2, -2.5), At(0, -2.2), At(2, -2.6)}},
        {51, G::Line, 1, 0, "", {At(-2, -2.9), At(0, -2.6), At(2, -3)}},
        // Map objects: roads along the two streets and a measuring segment beside the main.
        {61, G::Line, 2, 0, "", {At(1, 4), At(3, 4.1), At(5, 4)}},
        {61, G::Line, 3, 0, "", {At(6.5, -4.1), At(3.5, -4)}},
        {52, G::Line, 1, 0, "", {At(1, -0.6), At(3, -0.6)}},
    };
    for (const DemoElement &e : others)
        add(e, nullptr);
    // The electric network's second substation, the power source ЭС-2 feeding ТП-1 through an
    // overhead line and a cable from ТП-1 to ТП-2 (own ids, so the ids above stay as they are).
    const DemoElement feeders[] = {
        {301, G::Polygon, 1, 6, "ТП-2", Box(9.5, 5.4, 0.4, 0.3)},
        // (ends on the elements' corners and sides, away from their middles)
        {310, G::Line, 1, 6, "ВЛ-1", {At(5.85, 3.2), At(7.2, 3.2), At(7.2, 3.65)}},
        {311, G::Line, 1, 6, "КЛ-1", {At(6.8, 3.95), At(6.8, 5.4), At(9.3, 5.4)}},
        {302, G::Polygon, 1, 6, "ЭС-2", Box(5.6, 3.2, 0.5, 0.5)},
    };
    for (int i = 0; i < int(std::size(feeders)); ++i)
        add(feeders[i], nullptr, 16200 + i);
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO SchemIdSeq (IdObject, LastId) VALUES (1, ?)"), {id});
    // The waste building stands at a house of the register and takes its waste to КП-1.
    db.Exec(QStringLiteral("INSERT INTO AddrObjs (Level, Caption, ShortCap, TypeCaption) VALUES (7, 'улица Заводская', 'ул. Заводская', 'ул')"));
    db.Exec(QStringLiteral("INSERT INTO Houses (ParentId, Number) VALUES (last_insert_rowid(), '5')"));
    db.Exec(QStringLiteral("UPDATE Schem SET IdAddr = last_insert_rowid(), LTip = 201, "
                           "Vid = (SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'КП-1') WHERE IdObject = 1 AND Tip = 1 AND IdNetwork = 5"));
    // ТК-1 holds a pumping station and takes part in the calculation; it has an internal scheme.
    db.Exec(QStringLiteral("UPDATE Schem SET PNS_Count = 1, InCalc = 1 WHERE IdObject = 1 AND Id = 2"));
    db.Exec(QStringLiteral("INSERT INTO ElemSchems (IdObject, Id, IdElem, Caption) VALUES (1, 1, 2, 'Схема ТК-1')"));
    db.Exec(QStringLiteral("UPDATE Schem SET Geo = 152.4 WHERE IdObject = 1 AND Tip = 50"));
    // The boiler house has a source scheme; the kindergarten's consumer stands at its address (its
    // building hides while the heating network is active); the free polygon is hatched, the free
    // line open and thick; the contour lines keep their elevations, colours and widths; the duct
    // is 3 units wide.
    db.Exec(QStringLiteral("INSERT INTO ElemSchems (IdObject, Id, IdElem, Caption) VALUES (1, 2, 1, 'Схема котельной №1')"));
    db.Exec(QStringLiteral("UPDATE Schem SET IdAddr = 3 WHERE IdObject = 1 AND Tip = 1 AND Cod = 'Детский сад ул. Южная, 2'"));
    db.Exec(QStringLiteral("UPDATE Schem SET Color = 12632256, ColorBorder = 8421504, Tol = 1, IsPolygon = 1, IsRound = 1, "
                           "FillStyle = IFNULL((SELECT MIN(Id) FROM FillStyles), 0) WHERE IdObject = 1 AND Tip = 6 AND Shape IS NOT NULL "
                           "AND Id = (SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 6)"));
    db.Exec(QStringLiteral("UPDATE Schem SET Color = 16711680, ColorBorder = 16711680, Tol = 3, IsPolygon = 0, IsRound = 1 "
                           "WHERE IdObject = 1 AND Tip = 6 AND Id = (SELECT MAX(Id) FROM Schem WHERE IdObject = 1 AND Tip = 6)"));
    db.Exec(QStringLiteral("UPDATE Schem SET Color = 32896, Angle = 2, Geo = 150 + Id % 2 * 5 WHERE IdObject = 1 AND Tip = 51"));
    db.Exec(QStringLiteral("UPDATE Schem SET Angle = 3 WHERE IdObject = 1 AND Tip = 305"));
    db.Exec(QStringLiteral("INSERT INTO IstokRadius (IdObject, Id, IdNetwork, RadiusG, RadiusQ) SELECT 1, Id, 1, "
                           "CASE Tip WHEN 71 THEN 0.5 ELSE 0.2 END, CASE Tip WHEN 71 THEN 0.3 ELSE 0.1 END "
                           "FROM Schem WHERE IdObject = 1 AND Tip IN (71, 72) AND Cod IN ('Котельная №1', 'ЦТП-1')"));
    // Captions (the code) above the point elements; the valves of the main turned along their
    // pipes' sides, the northern chamber's in a style of its own, the plan's reference point's hidden.
    db.Exec(QStringLiteral("UPDATE Schem SET Ycap = -20 WHERE IdObject = 1 AND Tip IN (3, 4, 10, 11, 12, 13, 14, 16, 17, 50, 1000)"));
    db.Exec(QStringLiteral("UPDATE Schem SET CapAng = 90, Xcap = 8, Ycap = -4 WHERE IdObject = 1 AND Cod IN ('З-1', 'З-2')"));
    db.Exec(QStringLiteral("UPDATE Schem SET Style = ? WHERE IdObject = 1 AND Cod = 'ТК-4'"),
            {QStringLiteral("{\"sName\":\"Arial\",\"sHeight\":14,\"sMaxHeight\":20,\"sColor\":255,\"sBold\":true,"
                            "\"sIsItalic\":false,\"sIsUnderline\":false,\"sIsStrikeOut\":false}")});
    db.Exec(QStringLiteral("UPDATE Schem SET IsCapVisible = 0 WHERE IdObject = 1 AND Cod = 'Репер 1'"));
    // The roads carry their streets (12 m wide), the texts are turned.
    db.Exec(QStringLiteral("UPDATE Schem SET Angle = 12, Color = 12632256, Vid = CASE WHEN IdKontur = 2 THEN 3 ELSE 4 END "
                           "WHERE IdObject = 1 AND Tip = 61"));
    db.Exec(QStringLiteral("UPDATE Schem SET Angle = CASE Cod WHEN 'Микрорайон Северный' THEN 10 ELSE -15 END "
                           "WHERE IdObject = 1 AND Tip = 1000"));
    // The demo users without a stored view open the schematic on the network: 1:8000 around its
    // middle, for 96 pixels per inch and a window of about 1000 x 450 pixels; the heating network
    // is their chosen one and its boiler house the active source, so that the first start shows
    // the elements' menus and windows and the network's figures.
    constexpr int kScale = 8000;
    const double dScale = 96.0 / (kScale * 0.0254);
    const QString view = QStringLiteral("{\"View_Scale\":%1,\"View_X\":%2,\"View_Y\":%3,\"WorkSpace_LastNetwork\":1,"
                                        "\"WorkSpace_LastIstok\":1,\"WorkSpace_LastIstokTip\":71}")
                             .arg(kScale)
                             .arg(qRound((extent.Left + extent.Right) / 2 * dScale) - 500)
                             .arg(qRound((extent.Top + extent.Bottom) / 2 * dScale) - 225);
    db.Exec(QStringLiteral("UPDATE Users SET Params = ? WHERE Params = ''"), {view});
    SeedDemoEdges(db, 1);
    // The waste routes: the first of the first waste type, the second of the second.
    db.Exec(QStringLiteral("UPDATE Uchastki SET UchType = (SELECT COUNT(*) FROM Schem s WHERE s.IdObject = 1 AND s.Tip = 210 "
                           "AND s.Id <= Uchastki.Id) WHERE IdObject = 1 AND Id IN (SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 210)"));
    SeedDemoStat(db, 1);
    SeedDemoReports(db, 1);
    SeedDemoSelections(db, 1);
    SeedDemoViewModes(db, 1);
    SeedDemoLabels(db, 1);
    SeedDemoThemeMaps(db);
    SeedDemoCards(db, 1);
    SeedDemoPrintShablons(db, (extent.Left + extent.Right) / 2, (extent.Top + extent.Bottom) / 2);
}

namespace {

// One kind of generated element: its type code, geometry, network and share of every 1000.
struct GenKind
{
    int tip;
    ElementRowWriter::Geometry geometry;
    int network;
    int weight;
    const char *cod; // caption prefix; none for elements without captions
};

// Text elements are stored as their anchor point.
const GenKind kMix[] = {
    {2, ElementRowWriter::Line, 1, 239, nullptr},      {3, ElementRowWriter::Point, 1, 90, "ТК-"},
    {4, ElementRowWriter::Point, 1, 70, "У-"},         {1, ElementRowWriter::Polygon, 1, 90, "Потребитель "},
    {5, ElementRowWriter::Polygon, 0, 150, "Дом "},    {10, ElementRowWriter::Point, 1, 50, "З-"},
    {22, ElementRowWriter::Line, 3, 70, nullptr},      {15, ElementRowWriter::Point, 3, 30, "ВК-"},
    {23, ElementRowWriter::Line, 0, 30, nullptr},      {103, ElementRowWriter::Point, 0, 20, "СК-"},
    {6, ElementRowWriter::Polygon, 0, 40, nullptr},    {1000, ElementRowWriter::Point, 0, 30, "Надпись "},
    {61, ElementRowWriter::Line, 0, 20, nullptr},      {71, ElementRowWriter::Polygon, 1, 2, "Котельная "},
    {72, ElementRowWriter::Polygon, 1, 8, "ЦТП-"},     {73, ElementRowWriter::Polygon, 1, 2, "ПНС-"},
    {14, ElementRowWriter::Point, 1, 10, "УУ-"},       {12, ElementRowWriter::Point, 1, 5, "Ш-"},
    {11, ElementRowWriter::Point, 1, 5, "РД-"},        {16, ElementRowWriter::Point, 1, 3, "ОК-"},
    {310, ElementRowWriter::Line, 0, 5, nullptr},      {311, ElementRowWriter::Line, 0, 5, nullptr},
    {301, ElementRowWriter::Polygon, 0, 3, "ТП-"},     {303, ElementRowWriter::Point, 0, 5, "Оп-"},
    {50, ElementRowWriter::Point, 0, 2, "Точка "},     {52, ElementRowWriter::Line, 0, 2, nullptr},
    {53, ElementRowWriter::Point, 0, 3, "Символ "},    {60, ElementRowWriter::Polygon, 0, 5, "Участок "},
    {51, ElementRowWriter::Line, 0, 3, nullptr},       {201, ElementRowWriter::Point, 0, 3, "КП-"},
};

} // namespace

void GenerateElements(SqlDb &db, int idObject, int count, std::uint32_t seed)
{
    int total = 0;
    for (const GenKind &k : kMix)
        total += k.weight;
    // The object's centre: the middle of its contours' first element, else the demo area.
    TRealPoint centre{412000, -6178000};
    const QVariant x = db.Scalar(QStringLiteral("SELECT (MIN(XMin) + MAX(XMax)) / 2.0 FROM Schem WHERE IdObject = ?"), {idObject});
    const QVariant y = db.Scalar(QStringLiteral("SELECT (MIN(YMin) + MAX(YMax)) / 2.0 FROM Schem WHERE IdObject = ?"), {idObject});
    if (!x.isNull() && !y.isNull())
        centre = {x.toDouble(), y.toDouble()};
    QVector<int> konturs;
    {
        SqlQuery q(db, QStringLiteral("SELECT Id FROM Konturs WHERE IdObject = ? ORDER BY Id"));
        q.BindAll({idObject});
        while (q.Next())
            konturs << q.Value(0).toInt();
    }
    if (konturs.isEmpty())
        konturs << 0;
    // About 400 elements a hectare, as in a dense town quarter.
    const double side = std::sqrt(std::max(count, 1) * 25.0);
    // Each row is drawn from the generator in id order; the second pass draws the same rows.
    QRandomGenerator rnd;
    auto uniform = [&rnd](double a, double b) { return a + (b - a) * rnd.generateDouble(); };
    const auto draw = [&](int i, TRealPoint &at) {
        int pick = int(rnd.bounded(total));
        const GenKind *kind = &kMix[0];
        for (const GenKind &k : kMix) {
            if (pick < k.weight) {
                kind = &k;
                break;
            }
            pick -= k.weight;
        }
        ElementRowWriter::Row row;
        row.id = i;
        row.tip = kind->tip;
        row.kontur = konturs[int(rnd.bounded(int(konturs.size())))];
        row.layer = row.kontur;
        row.network = kind->network;
        if (kind->cod)
            row.cod = QString::fromUtf8(kind->cod) + QString::number(i);
        row.geometry = kind->geometry;
        at = {centre.X + uniform(-side / 2, side / 2), centre.Y + uniform(-side / 2, side / 2)};
        switch (kind->geometry) {
        case ElementRowWriter::Point:
            row.points << at;
            break;
        case ElementRowWriter::Line: {
            const int n = 2 + int(rnd.bounded(19));
            TRealPoint p = at;
            double dir = uniform(0, 2 * M_PI);
            for (int v = 0; v < n; ++v) {
                row.points << p;
                dir += uniform(-0.6, 0.6);
                const double step = uniform(5, 40);
                p = {p.X + step * std::cos(dir), p.Y + step * std::sin(dir)};
            }
            break;
        }
        case ElementRowWriter::Polygon: {
            const int n = 5 + int(rnd.bounded(26));
            const double radius = uniform(5, 25);
            for (int v = 0; v < n; ++v) {
                const double a = 2 * M_PI * v / n;
                const double r = radius * uniform(0.7, 1.0);
                row.points << TRealPoint{at.X + r * std::cos(a), at.Y + r * std::sin(a)};
            }
            row.points << row.points.first();
            break;
        }
        }
        return row;
    };
    // First pass: where the heating network's elements stand and which ids its pipes take.
    std::vector<TGenHeatNode> heatNodes;
    std::vector<int> heatPipes;
    rnd.seed(seed);
    for (int i = 1; i <= count; ++i) {
        TRealPoint at;
        const ElementRowWriter::Row row = draw(i, at);
        if (row.tip == 2)
            heatPipes.push_back(i);
        else if (row.tip == 1 || row.tip == 3 || row.tip == 4 || row.tip == 71 || row.tip == 72)
            heatNodes.push_back({i, row.tip, at});
    }
    const std::vector<TGenHeatEdge> edges = PlanHeatNet(heatNodes, int(heatPipes.size()), seed);
    QHash<int, TRealPoint> nodeAt;
    QHash<int, int> nodeTip;
    for (const TGenHeatNode &n : heatNodes) {
        nodeAt.insert(n.id, n.at);
        nodeTip.insert(n.id, n.tip);
    }
    QHash<int, int> edgeOfPipe;
    for (int k = 0; k < int(edges.size()); ++k)
        edgeOfPipe.insert(heatPipes[std::size_t(k)], k);
    db.Begin();
    try {
        db.Exec(QStringLiteral("DELETE FROM Schem WHERE IdObject = ?"), {idObject});
        db.Exec(QStringLiteral("DELETE FROM SchemDeleted WHERE IdObject = ?"), {idObject});
        db.Exec(QStringLiteral("DELETE FROM Uchastki WHERE IdObject = ?"), {idObject});
        db.Exec(QStringLiteral("DELETE FROM Zadvizhki WHERE IdObject = ?"), {idObject});
        ElementRowWriter w(db, idObject);
        SqlQuery edge(db, QStringLiteral("INSERT INTO Uchastki (IdObject, Id, Nusel, Kusel, Dlina) VALUES (?, ?, ?, ?, ?)"));
        // A valve on both lines of every pipe end in a chamber; one in twenty shut (the calculation
        // input opens them again).
        SqlQuery valve(db, QStringLiteral("INSERT INTO Zadvizhki (IdObject, Id, IdTK, IdPipe, Pod, StepP, Obr, StepO) VALUES (?, ?, ?, ?, 1, ?, 1, ?)"));
        int valves = 0;
        rnd.seed(seed);
        for (int i = 1; i <= count; ++i) {
            TRealPoint at;
            ElementRowWriter::Row row = draw(i, at);
            const auto e = edgeOfPipe.constFind(i);
            if (e != edgeOfPipe.constEnd()) {
                // A planned pipe runs from its upstream element to the downstream one, turning once.
                const TGenHeatEdge &ge = edges[std::size_t(*e)];
                const TRealPoint a = nodeAt.value(ge.from), b = nodeAt.value(ge.to);
                row.points = {a, TRealPoint{b.X, a.Y}, b};
                const double length = std::max(1.0, std::round((std::fabs(b.X - a.X) + std::fabs(b.Y - a.Y)) * 10) / 10);
                w.Add(row);
                edge.Reset();
                edge.BindAll({idObject, i, ge.from, ge.to, length});
                edge.Exec();
                for (int end : {ge.from, ge.to})
                    if (nodeTip.value(end) == 3) {
                        const double open = ++valves % 20 == 0 ? 0 : 1;
                        valve.Reset();
                        valve.BindAll({idObject, valves, end, i, open, open});
                        valve.Exec();
                    }
                continue;
            }
            w.Add(row);
        }
        db.Exec(QStringLiteral("INSERT OR REPLACE INTO SchemIdSeq (IdObject, LastId) VALUES (?, ?)"), {idObject, count});
        SeedLabelCards(db, idObject);
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

namespace {

// One image of a raster background in its stored form.
QJsonObject DemoRastr(const QString &folder, const QString &name, bool degree, const QJsonArray &opor)
{
    const QJsonObject points{{QStringLiteral("Opor"), opor}};
    return QJsonObject{{QStringLiteral("IsVisible"), true},
                       {QStringLiteral("Path"), folder},
                       {QStringLiteral("Name"), name},
                       {QStringLiteral("TranspColor"), 0xFFFFFF},
                       {QStringLiteral("FonColor"), 0xFFFFFF},
                       {QStringLiteral("IsTransparent"), true},
                       {QStringLiteral("IsTrunc"), false},
                       {QStringLiteral("IsDegree"), degree},
                       {QStringLiteral("IdProj"), 3},
                       {QStringLiteral("Points"), QString::fromUtf8(QJsonDocument(points).toJson(QJsonDocument::Compact))}};
}

QJsonObject OporPoint(double x, double y, double pX, double pY)
{
    return QJsonObject{{QStringLiteral("lX"), x}, {QStringLiteral("lY"), y}, {QStringLiteral("pX"), pX}, {QStringLiteral("pY"), pY}};
}

} // namespace

void SeedDemoRasters(SqlDb &db, const QString &folder)
{
    const std::unique_ptr<TSystemCoord> sc = ObjectSystem(db, 1);
    const QString dir = QDir(folder).absolutePath() + QLatin1Char('/');
    QJsonArray rastrs;
    // The district plan: streets along the network on white (white is transparent), 2 m a
    // pixel, placed by three points in degrees.
    {
        constexpr int W = 480, H = 520;
        auto unit = [](double px, double py) { return At(-1.2 + px / 50, 5.2 - py / 50); };
        QImage plan(W, H, QImage::Format_RGB32);
        plan.fill(Qt::white);
        QPainter p(&plan);
        p.setPen(QPen(QColor(222, 222, 222), 8));
        auto pix = [](double ux, double uy) { return QPointF((ux + 1.2) * 50, (5.2 - uy) * 50); };
        p.drawLine(pix(-1.2, -0.4), pix(8.4, -0.4));
        p.drawLine(pix(2.6, -5.2), pix(2.6, 5.2));
        p.drawLine(pix(5.4, -5.2), pix(5.4, 0));
        p.setPen(QPen(QColor(235, 225, 200), 3));
        for (const QRectF &block : {QRectF(pix(1.4, 3.9), pix(4.6, 2.9)), QRectF(pix(3.9, -2.9), pix(6.5, -3.8))})
            p.drawRect(block);
        p.end();
        const QString name = QStringLiteral("demo_plan.png");
        if (plan.save(dir + name)) {
            QJsonArray opor;
            for (auto [x, y] : {std::pair{0.0, 0.0}, std::pair{double(W - 1), 0.0}, std::pair{0.0, double(H - 1)}}) {
                const GeoPoint g = unit(x, y);
                opor.append(OporPoint(x, y, g.lon, g.lat));
            }
            rastrs.append(DemoRastr(dir, name, true, opor));
        }
    }
    // A sheet of the southern district's park, placed by six points in metres (a polynomial).
    {
        constexpr int S = 200;
        QImage sheet(S, S, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(226, 242, 222));
        p.drawEllipse(QRectF(20, 110, 70, 60));
        p.end();
        const QString name = QStringLiteral("demo_sheet.tif");
        if (sheet.save(dir + name, "TIFF")) {
            QJsonArray opor;
            for (auto [x, y] : {std::pair{0.0, 0.0}, std::pair{199.0, 0.0}, std::pair{199.0, 199.0}, std::pair{0.0, 199.0},
                                std::pair{100.0, 0.0}, std::pair{0.0, 100.0}}) {
                const GeoPoint g = At(3.8 + x / 50, -1.2 - y / 50);
                const TRealPoint m = sc->ToXY(g.lon, g.lat);
                opor.append(OporPoint(x, y, m.X, m.Y));
            }
            rastrs.append(DemoRastr(dir, name, false, opor));
        }
    }
    db.Exec(QStringLiteral("UPDATE SchemLayers SET Params = ?, IsVisible = 1 WHERE Id = 4 AND IdObject = 1"),
            {QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("Rastrs"), rastrs}}).toJson(QJsonDocument::Compact))});
}

namespace {

// The demo ground in metres over the hundred-metre units of At: a hill under the northern
// district, a lower one in the east, a valley running north to south between them.
double DemoHeight(double x, double y)
{
    const auto bump = [](double dx, double dy, double spread) { return std::exp(-(dx * dx + dy * dy) / spread); };
    return 150 + 22 * bump(x - 3, y - 3.5, 6) + 14 * bump(x - 10, y + 2.5, 5) - 9 * bump(x - 6.8, 0, 1.2);
}

} // namespace

void SeedDemoRelief(SqlDb &db)
{
    const std::unique_ptr<TSystemCoord> sc = ObjectSystem(db, 1);
    db.Exec(QStringLiteral("INSERT INTO SchemLayers (IdObject, IdFrom, Tip, Caption, IsVisible, Params, Ord) VALUES "
                           "(1, 1, 0, 'Высотные отметки', 0, '{\"minS\":0,\"maxS\":0}', 0)"));
    const int layer = db.Scalar(QStringLiteral("SELECT last_insert_rowid()")).toInt();
    int id = db.Scalar(QStringLiteral("SELECT IFNULL(MAX(LastId), 0) FROM SchemIdSeq WHERE IdObject = 1")).toInt();
    const int first = id + 1;
    // A survey grid of about 100 m, a little uneven as surveys are.
    QRandomGenerator rnd(1959);
    ElementRowWriter w(db, 1);
    SqlQuery height(db, QStringLiteral("UPDATE Schem SET Geo = ? WHERE IdObject = 1 AND Id = ?"));
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 11; ++j) {
            const double x = -3 + i + (rnd.generateDouble() - 0.5) * 0.3;
            const double y = -5.5 + j + (rnd.generateDouble() - 0.5) * 0.3;
            ElementRowWriter::Row row;
            row.id = ++id;
            row.tip = 50;
            row.kontur = 1;
            row.layer = layer;
            const GeoPoint g = At(x, y);
            row.points << sc->ToXY(g.lon, g.lat);
            w.Add(row);
            height.Reset();
            height.BindAll({std::round(DemoHeight(x, y) * 10) / 10, id});
            height.Exec();
        }
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO SchemIdSeq (IdObject, LastId) VALUES (1, ?)"), {id});
    db.Exec(QStringLiteral("UPDATE Schem SET Ycap = -20, IsCapVisible = 0 WHERE IdObject = 1 AND Id >= ?"), {first});

    // The surface of every height point and contour line of the object, as the client builds it.
    TDelaunayTriangle model;
    for (int tip : {50, 51}) {
        SqlQuery q(db, QStringLiteral("SELECT Shape, Geo FROM Schem WHERE IdObject = 1 AND Tip = ? ORDER BY Id"));
        q.BindAll({tip});
        while (q.Next()) {
            TRealPointsArr pts;
            TRealPoint p;
            if (tip == 50 && ReadPointFromBytes(q.Value(0).toByteArray(), p))
                model.AddPoint(p.X, p.Y, q.Value(1).toDouble(), true);
            else if (tip == 51 && ReadPolylineFromBytes(q.Value(0).toByteArray(), pts))
                model.AddContour(pts, q.Value(1).toDouble());
        }
    }
    model.DoTriangulate();
    model.SetEdgeWidth(0);
    model.SetIsLight(true);
    QString error;
    const QString params = model.ParamsText(&error);
    if (params.isEmpty())
        throw std::runtime_error(error.toStdString());
    // First in the tree: painted under the other backgrounds, and the relief the read-out uses.
    db.Exec(QStringLiteral("INSERT INTO SchemLayers (IdObject, IdFrom, Tip, Caption, IsVisible, Params, Ord) VALUES "
                           "(1, 0, 5, 'Рельеф', 0, ?, -1)"),
            {params});
}
