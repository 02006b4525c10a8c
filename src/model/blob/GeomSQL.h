#pragma once
// The element geometry field "Shape": SQL Server geometry serialisation, format version 1.
// Little-endian; a point is X then Y (two doubles). Header: int32 SRID (written 0), byte version
// (1), byte properties. Forms written here:
//   single point   props 0x0C: X, Y                                   (22 bytes)
//   two-point line props 0x14: P1, P2, figure and shape tables        (60 bytes)
//   other lines    props 0x04: int32 n, n points, figure and shape tables
//   polygons       props 0x04: int32 n, points, int32 figure count, figures (byte tip, int32
//                  offset), int32 shape count, shapes (int32 parent, int32 figure, byte type)
// Readers check the whole layout against the length of the field and refuse anything else;
// Z and M arrays, when flagged, are skipped.
#include "geo/VLGeometry.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace geomblob {
// Properties flags.
constexpr std::uint8_t kHasZ = 0x01;
constexpr std::uint8_t kHasM = 0x02;
constexpr std::uint8_t kValid = 0x04;
constexpr std::uint8_t kSinglePoint = 0x08;
constexpr std::uint8_t kSingleLine = 0x10;
constexpr std::uint8_t kKnownFlags = 0x1F;
constexpr std::uint8_t kVersion = 1;
constexpr int kHeaderSize = 6;
constexpr std::uint8_t kFigureStroke = 0x01;
constexpr std::uint8_t kShapeLineString = 0x02;
constexpr std::uint8_t kShapePolygon = 0x03;

// Where the parts of a checked field lie. Offsets are byte offsets in the field; a table that
// the form does not carry has offset -1 and count 0.
struct TLayout
{
    std::int32_t srid = 0;
    std::uint8_t props = 0;
    std::int32_t pointCount = 0;
    qsizetype pointsAt = -1;
    std::int32_t figureCount = 0;
    qsizetype figuresAt = -1;
    std::int32_t shapeCount = 0;
    qsizetype shapesAt = -1;
};

// Checks a whole field: header, every count against the length, figure offsets within the points
// and rising, shape parents before their shapes, shape figures within the figures, known flags
// and types, nothing left over. On failure gives false and a Russian reason.
bool Parse(const char *data, qsizetype size, TLayout &layout, QString *error = nullptr);
inline bool Parse(const QByteArray &field, TLayout &layout, QString *error = nullptr)
{
    return Parse(field.constData(), field.size(), layout, error);
}
// Point i of a checked field.
TRealPoint PointAt(const char *data, const TLayout &layout, int i);
} // namespace geomblob

struct TFigParams
{
    std::uint8_t tip = 0;
    std::int32_t offset = 0;
    bool operator==(const TFigParams &) const = default;
};
struct TShapeParams
{
    std::uint8_t tip = 0;
    std::int32_t offsetP = -1;
    std::int32_t offsetF = 0;
    bool operator==(const TShapeParams &) const = default;
};
using TFigParamsArr = std::vector<TFigParams>;
using TShapeParamsArr = std::vector<TShapeParams>;

// Polygon with any number of rings: the points of all rings one after the other, the figures
// (first point of each ring) and the shapes.
struct TGeometryPolygon
{
    TRealPointsArr pix;
    TFigParamsArr figs;
    TShapeParamsArr shapes;

    TGeometryPolygon() { Init(); }
    // No points or figures; one polygon shape without parent starting at figure 0.
    void Init();
    void AddPix(const TRealPoint &_P) { pix.push_back(_P); }
    // A figure starting at the next point to be added.
    void AddFigure(std::uint8_t _Tip);

    QByteArray SaveToBytes() const;
    // The general form (not the single point or two-point forms). On failure the polygon is left
    // as after Init and the reason goes to error.
    bool ReadFromBytes(const QByteArray &field, QString *error = nullptr);
};

QByteArray SavePointToBytes(const TRealPoint &P);
// Only the single point form.
bool ReadPointFromBytes(const QByteArray &field, TRealPoint &P, QString *error = nullptr);

// Points shifted by (dX, dY). Exactly two points take the two-point form, any other number the
// counted form (a shorter line never claims points it lacks).
QByteArray SavePolylineToBytes(const TRealPointsArr &Pts, double dX = 0, double dY = 0);
// The two-point or counted form; the points in order. On failure Pts is emptied.
bool ReadPolylineFromBytes(const QByteArray &field, TRealPointsArr &Pts, QString *error = nullptr);
