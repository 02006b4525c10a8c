#pragma once
// Schematic elements written by the server itself: the demo district-heating network and the
// generated networks of the benchmarks.
#include "geo/VLGeometry.h"
#include <QString>
#include <QVector>
#include <cstdint>

class SqlDb;
class SqlQuery;

// Appends element rows to the element table of one object through one prepared statement.
class ElementRowWriter
{
public:
    ElementRowWriter(SqlDb &db, int idObject);
    ~ElementRowWriter();
    ElementRowWriter(const ElementRowWriter &) = delete;
    ElementRowWriter &operator=(const ElementRowWriter &) = delete;

    enum Geometry { Point, Line, Polygon };
    struct Row
    {
        int id = 0;
        int tip = 0;
        int kontur = 0;
        int layer = 0;
        int network = 0;
        QString cod;
        Geometry geometry = Point;
        // Schematic coordinates of the object's system; a polygon's ring is closed here.
        QVector<TRealPoint> points;
    };
    void Add(const Row &row);

private:
    int fObject;
    SqlQuery *fInsert;
};

// The demo network of object 1 (its contours 1 to 3 and their layers), placed from geographic
// coordinates through the object's coordinate system, which must be projected.
void SeedSchemDemoData(SqlDb &db);

// The demo object's raster layer gets two generated pictures written into folder (beside the
// database): a district plan (PNG, three control points in degrees) and a park sheet (TIFF, six
// control points in metres), drawn light, white transparent, under the network.
void SeedDemoRasters(SqlDb &db, const QString &folder);

// Replaces the elements of an object by count generated ones of a realistic mix of types (lines
// of 2 to 20 vertices, polygons of 5 to 30), the same for the same seed. The elements spread over
// a square around the object's centre, spread over the given contours and their layers.
void GenerateElements(SqlDb &db, int idObject, int count, std::uint32_t seed = 20240611);

// A chamber scheme of count generated elements (a tenth of them figures, a quarter right-angled
// pipes crossing each other with a valve on each, a fifth regulators, nodes and orifices, a fifth
// captions following them) owned by the object's first chamber that has none, on a square of
// 2 m side per 10,000 elements; the same for the same seed. The scheme's id; 0 without a free
// chamber.
int GenerateChamberScheme(SqlDb &db, int idObject, int count, std::uint32_t seed = 105);

// Height points of the demo object over its network (a hidden element layer "Высотные отметки"
// under the boiler house's layer) and the relief layer built from them and the contour lines,
// stored hidden and shaded.
void SeedDemoRelief(SqlDb &db);

// The demo rows of the internal schemes: a symbol for every point type of their catalogue, layers
// and drawn elements of the chamber's and the boiler house's schemes, a substation scheme of ТП-1.
void SeedGostDemoData(SqlDb &db);
