/*
 * Turns points, polylines and polygons into the bytes of a geometry field and back. Reading goes
 * through Parse, which walks the field once with a running position, checks it and records in a
 * TLayout where the points and tables lie; the readers then accept or refuse the form and copy
 * values from those offsets without further bounds checks. Writing goes through BlobWriter, whose
 * buffer is sized exactly beforehand, so the size formula of a save function must change together
 * with what it writes.
 */
#include "model/blob/GeomSQL.h"
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace geomblob {
namespace {
constexpr qsizetype kPointSize = 16;
constexpr qsizetype kFigureSize = 5;
constexpr qsizetype kShapeSize = 9;

std::int32_t I32(const char *p) { return qFromLittleEndian<std::int32_t>(p); }

// The bytes are put into host order as an integer and then copied into the double. p need not be
// aligned, which matters because the points start at byte 6 or 10 of the field.
double F64(const char *p)
{
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

bool Fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Reads a table count at pos; checks that count records of recSize fit in the field.
bool TakeCount(const char *data, qsizetype size, qsizetype &pos, qsizetype recSize, std::int32_t &count,
               const char *what, QString *error)
{
    if (size - pos < 4)
        return Fail(error, QStringLiteral("поле геометрии обрывается перед числом %1").arg(QString::fromUtf8(what)));
    count = I32(data + pos);
    pos += 4;
    // The product is taken in 64 bits, so a huge count cannot wrap round and pass. With 40 bytes
    // left, 2 points of 16 bytes fit and 3 (48 bytes) are refused.
    if (count < 0 || qint64(count) * recSize > qint64(size - pos))
        return Fail(error, QStringLiteral("число %1 %2 не помещается в поле геометрии").arg(QString::fromUtf8(what)).arg(count));
    return true;
}

// Skips the Z and M arrays of n points.
bool SkipZM(qsizetype size, qsizetype &pos, std::uint8_t props, qint64 n, QString *error)
{
    // Each flagged array holds one double per point: 3 points with both flags skip 2 * 3 * 8 = 48
    // bytes.
    const qint64 arrays = ((props & kHasZ) ? 1 : 0) + ((props & kHasM) ? 1 : 0);
    if (arrays * n * 8 > qint64(size - pos))
        return Fail(error, QStringLiteral("массивы Z и M не помещаются в поле геометрии"));
    pos += qsizetype(arrays * n * 8);
    return true;
}

bool CheckPoints(const char *data, const TLayout &l, QString *error)
{
    for (int i = 0; i < l.pointCount; ++i) {
        const TRealPoint p = PointAt(data, l, i);
        if (!std::isfinite(p.X) || !std::isfinite(p.Y))
            return Fail(error, QStringLiteral("точка %1 поля геометрии не является числом").arg(i));
    }
    return true;
}

// Reads the figure table and then the shape table, leaving pos just past them. l.pointCount must
// be set already, because the figure offsets are checked against it.
bool ParseTables(const char *data, qsizetype size, qsizetype &pos, TLayout &l, QString *error)
{
    if (!TakeCount(data, size, pos, kFigureSize, l.figureCount, "фигур", error))
        return false;
    l.figuresAt = pos;
    std::int32_t prev = 0;
    for (int i = 0; i < l.figureCount; ++i) {
        const char *f = data + pos + i * kFigureSize;
        const std::uint8_t tip = std::uint8_t(f[0]);
        const std::int32_t offset = I32(f + 1);
        if (tip > 3)
            return Fail(error, QStringLiteral("неизвестный вид фигуры %1").arg(tip));
        // The first figure starts at point 0 and later offsets may not fall; equal ones pass. With
        // 8 points, offsets 0, 4 are accepted, while 0, 5, 4 and 0, 9 are refused.
        if (offset < prev || offset > l.pointCount || (i == 0 && offset != 0))
            return Fail(error, QStringLiteral("смещение фигуры %1 вне точек поля геометрии").arg(i));
        prev = offset;
    }
    if (l.pointCount > 0 && l.figureCount == 0)
        return Fail(error, QStringLiteral("точки поля геометрии не входят ни в одну фигуру"));
    pos += l.figureCount * kFigureSize;

    if (!TakeCount(data, size, pos, kShapeSize, l.shapeCount, "форм", error))
        return false;
    l.shapesAt = pos;
    if (l.shapeCount == 0)
        return Fail(error, QStringLiteral("в поле геометрии нет ни одной формы"));
    for (int i = 0; i < l.shapeCount; ++i) {
        const char *s = data + pos + i * kShapeSize;
        const std::int32_t parent = I32(s);
        const std::int32_t figure = I32(s + 4);
        const std::uint8_t type = std::uint8_t(s[8]);
        // Shape 0 must have parent -1 and each later shape an earlier one as parent, so the shapes
        // form one tree without cycles. Shape 2, for instance, may name 0 or 1.
        if (parent < -1 || parent >= i || (i > 0 && parent < 0))
            return Fail(error, QStringLiteral("неверный родитель формы %1").arg(i));
        // A shape pointing just past the figures is empty.
        if (figure < -1 || figure > l.figureCount)
            return Fail(error, QStringLiteral("ссылка формы %1 на фигуру вне таблицы").arg(i));
        if (type < 1 || type > 7)
            return Fail(error, QStringLiteral("неизвестный тип формы %1").arg(type));
    }
    pos += l.shapeCount * kShapeSize;
    return true;
}
} // namespace

// Resets l first and fills it step by step, so after a failure it may hold a partial layout and
// must not be used.
bool Parse(const char *data, qsizetype size, TLayout &l, QString *error)
{
    l = TLayout();
    if (size < kHeaderSize)
        return Fail(error, QStringLiteral("поле геометрии короче заголовка (%1 байт)").arg(size));
    l.srid = I32(data);
    const std::uint8_t version = std::uint8_t(data[4]);
    l.props = std::uint8_t(data[5]);
    if (version != kVersion)
        return Fail(error, QStringLiteral("неподдерживаемая версия формата геометрии %1").arg(version));
    // Both short forms at once are refused because the point count below is chosen by these two
    // flags. kValid is not demanded.
    if ((l.props & ~kKnownFlags) != 0 || ((l.props & kSinglePoint) && (l.props & kSingleLine)))
        return Fail(error, QStringLiteral("неверный байт свойств геометрии 0x%1").arg(l.props, 2, 16, QLatin1Char('0')));

    qsizetype pos = kHeaderSize;
    if (l.props & (kSinglePoint | kSingleLine)) {
        l.pointCount = (l.props & kSinglePoint) ? 1 : 2;
        if (qint64(l.pointCount) * kPointSize > qint64(size - pos))
            return Fail(error, QStringLiteral("поле геометрии короче своих точек"));
        l.pointsAt = pos;
        pos += l.pointCount * kPointSize;
        if (!SkipZM(size, pos, l.props, l.pointCount, error))
            return false;
        // The two-point form may carry the tables of a line string after its points.
        if ((l.props & kSingleLine) && pos < size) {
            if (!ParseTables(data, size, pos, l, error))
                return false;
        }
    } else {
        if (!TakeCount(data, size, pos, kPointSize, l.pointCount, "точек", error))
            return false;
        l.pointsAt = pos;
        pos += l.pointCount * kPointSize;
        if (!SkipZM(size, pos, l.props, l.pointCount, error) || !ParseTables(data, size, pos, l, error))
            return false;
    }
    if (pos != size)
        return Fail(error, QStringLiteral("после данных геометрии остались лишние байты (%1)").arg(size - pos));
    return CheckPoints(data, l, error);
}

// Does no range check: the layout must come from a successful Parse of the same data, and i must
// lie in 0 to pointCount - 1.
TRealPoint PointAt(const char *data, const TLayout &l, int i)
{
    const char *p = data + l.pointsAt + qsizetype(i) * kPointSize;
    return {F64(p), F64(p + 8)};
}
} // namespace geomblob

using namespace geomblob;

namespace {
// Writes little-endian values into a field of known size.
class BlobWriter
{
public:
    // fBytes is declared before fAt, so its buffer exists when fAt is pointed at it. The array is
    // never resized, which keeps fAt valid; the writes themselves do not check for the end.
    explicit BlobWriter(qsizetype size) : fBytes(size, Qt::Uninitialized), fAt(fBytes.data()) {}
    void Header(std::uint8_t props)
    {
        I32(0);
        U8(kVersion);
        U8(props);
    }
    void U8(std::uint8_t v) { *fAt++ = char(v); }
    void I32(std::int32_t v)
    {
        qToLittleEndian(v, fAt);
        fAt += 4;
    }
    void F64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        qToLittleEndian(bits, fAt);
        fAt += 8;
    }
    void Point(const TRealPoint &p)
    {
        F64(p.X);
        F64(p.Y);
    }
    // One stroke figure over all points, one line string shape.
    void LineTables()
    {
        I32(1);
        U8(kFigureStroke);
        I32(0);
        I32(1);
        I32(-1);
        I32(0);
        U8(kShapeLineString);
    }
    QByteArray Take()
    {
        // Catches a size formula that disagrees with the writes, in builds with assertions on. The
        // bytes are then moved out, so the writer is finished.
        Q_ASSERT(fAt == fBytes.data() + fBytes.size());
        return std::move(fBytes);
    }

private:
    QByteArray fBytes;
    char *fAt;
};

constexpr qsizetype kLineTablesSize = 4 + 5 + 4 + 9;
} // namespace

// The starting shape refers to figure 0, which does not exist yet. Saved as it stands, the polygon
// takes 6 + 12 + 9 = 27 bytes, and Parse accepts it as empty.
void TGeometryPolygon::Init()
{
    pix.clear();
    figs.clear();
    shapes.assign(1, TShapeParams{kShapePolygon, -1, 0});
}

// Call it before adding the ring's points: the offset is the current point count, so after a first
// ring of 5 points the second figure gets 5.
void TGeometryPolygon::AddFigure(std::uint8_t _Tip)
{
    figs.push_back({_Tip, std::int32_t(pix.size())});
}

QByteArray TGeometryPolygon::SaveToBytes() const
{
    // The 12 bytes are the three counts. One ring of 4 points gives 6 + 12 + 64 + 5 + 9 = 96
    // bytes.
    BlobWriter w(kHeaderSize + 12 + qsizetype(pix.size()) * 16 + qsizetype(figs.size()) * 5 +
                 qsizetype(shapes.size()) * 9);
    w.Header(kValid);
    w.I32(std::int32_t(pix.size()));
    for (const TRealPoint &p : pix)
        w.Point(p);
    w.I32(std::int32_t(figs.size()));
    for (const TFigParams &f : figs) {
        w.U8(f.tip);
        w.I32(f.offset);
    }
    w.I32(std::int32_t(shapes.size()));
    for (const TShapeParams &s : shapes) {
        w.I32(s.offsetP);
        w.I32(s.offsetF);
        w.U8(s.tip);
    }
    return w.Take();
}

bool TGeometryPolygon::ReadFromBytes(const QByteArray &field, QString *error)
{
    Init();
    TLayout l;
    if (!Parse(field, l, error))
        return false;
    // figuresAt stays -1 when the field has no tables; a two-point line may have them, hence the
    // separate flag test.
    if (l.figuresAt < 0 || (l.props & kSingleLine))
        return Fail(error, QStringLiteral("поле геометрии не содержит многоугольника (свойства 0x%1)")
                               .arg(l.props, 2, 16, QLatin1Char('0')));
    const char *data = field.constData();
    pix.resize(size_t(l.pointCount));
    for (int i = 0; i < l.pointCount; ++i)
        pix[size_t(i)] = PointAt(data, l, i);
    figs.resize(size_t(l.figureCount));
    for (int i = 0; i < l.figureCount; ++i) {
        const char *f = data + l.figuresAt + qsizetype(i) * 5;
        figs[size_t(i)] = {std::uint8_t(f[0]), qFromLittleEndian<std::int32_t>(f + 1)};
    }
    shapes.resize(size_t(l.shapeCount));
    for (int i = 0; i < l.shapeCount; ++i) {
        const char *s = data + l.shapesAt + qsizetype(i) * 9;
        shapes[size_t(i)] = {std::uint8_t(s[8]), qFromLittleEndian<std::int32_t>(s), qFromLittleEndian<std::int32_t>(s + 4)};
    }
    return true;
}

QByteArray SavePointToBytes(const TRealPoint &P)
{
    BlobWriter w(kHeaderSize + 16);
    w.Header(kValid | kSinglePoint);
    w.Point(P);
    return w.Take();
}

bool ReadPointFromBytes(const QByteArray &field, TRealPoint &P, QString *error)
{
    TLayout l;
    if (!Parse(field, l, error))
        return false;
    if (!(l.props & kSinglePoint))
        return Fail(error, QStringLiteral("поле геометрии не содержит точки (свойства 0x%1)")
                               .arg(l.props, 2, 16, QLatin1Char('0')));
    P = PointAt(field.constData(), l, 0);
    return true;
}

// The two-point form has no count because its flag implies it: 2 points take 6 + 32 + 22 = 60
// bytes, 3 points 6 + 4 + 48 + 22 = 80. An empty array still gets count 0 and the line tables, and
// reads back as no points.
QByteArray SavePolylineToBytes(const TRealPointsArr &Pts, double dX, double dY)
{
    const bool twoPoint = Pts.size() == 2;
    BlobWriter w(kHeaderSize + (twoPoint ? 0 : 4) + qsizetype(Pts.size()) * 16 + kLineTablesSize);
    w.Header(twoPoint ? (kValid | kSingleLine) : kValid);
    if (!twoPoint)
        w.I32(std::int32_t(Pts.size()));
    for (const TRealPoint &p : Pts)
        w.Point({p.X + dX, p.Y + dY});
    w.LineTables();
    return w.Take();
}

// Copies the points of all figures into one run in field order; the figure boundaries are not
// kept.
bool ReadPolylineFromBytes(const QByteArray &field, TRealPointsArr &Pts, QString *error)
{
    Pts.clear();
    TLayout l;
    if (!Parse(field, l, error))
        return false;
    if (l.props & kSinglePoint)
        return Fail(error, QStringLiteral("поле геометрии содержит точку, а не линию"));
    Pts.resize(size_t(l.pointCount));
    for (int i = 0; i < l.pointCount; ++i)
        Pts[size_t(i)] = PointAt(field.constData(), l, i);
    return true;
}
