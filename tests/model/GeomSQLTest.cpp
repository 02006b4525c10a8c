// The "Shape" geometry codec: exact bytes of every form, round trips, and refusal of truncated,
// lying and foreign fields.
#include "model/GeomSQLFields.h"
#include "schemcore/ModelMessages.h"
#include "model/blob/GeomSQL.h"
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>
#include <QtEndian>
#include <cmath>
#include <limits>

namespace {
// QByteArray::fromHex skips characters that are not hex digits, so the spaces merely group the
// bytes.
QByteArray Hex(const char *text) { return QByteArray::fromHex(QByteArray(text)); }

// Little-endian doubles used below.
#define D_0 "00 00 00 00 00 00 00 00"
// These are macros because adjacent string literals join at compile time, so a field can be
// written as a row of them. The sign and exponent come last: 3F F0 at the end is 1.0, and C0 08 is
// -3.
#define D_1 "00 00 00 00 00 00 F0 3F"
#define D_2 "00 00 00 00 00 00 00 40"
#define D_3 "00 00 00 00 00 00 08 40"
#define D_4 "00 00 00 00 00 00 10 40"
#define D_10_5 "00 00 00 00 00 00 25 40"
#define D_M3 "00 00 00 00 00 00 08 C0"
// The tables after a line's points, 22 bytes: a figure count of 1 with a type byte and the offset
// 0, then a shape count of 1 with parent -1, first figure 0 and type 2.
#define LINE_TABLES "01 00 00 00  01 00 00 00 00  01 00 00 00  FF FF FF FF 00 00 00 00 02"

// Byte 4 is the version and byte 5 the flags. A single point has the bit 08 set and carries
// neither a count nor tables, so the field is 6 + 16 = 22 bytes.
const QByteArray kPoint = Hex("00 00 00 00 01 0C " D_10_5 D_M3);
// The bit 10 marks exactly two points, which follow without a count: 6 + 32 = 38 bytes, then the
// tables.
const QByteArray kTwoPointLine = Hex("00 00 00 00 01 14 " D_1 D_2 D_3 D_4 LINE_TABLES);
// The general form has neither short-form bit, so a 32-bit point count stands between the flags
// and the coordinates.
const QByteArray kThreePointLine = Hex("00 00 00 00 01 04 03 00 00 00 " D_1 D_2 D_3 D_4 D_0 D_1 LINE_TABLES);

// Gives n points, of which n - 1 are computed and the last repeats the first exactly, so the ring
// closes without rounding error. n must be at least 2, or front() would be taken from an empty
// array.
TRealPointsArr Ring(double x0, double y0, int n)
{
    TRealPointsArr pts;
    for (int i = 0; i < n - 1; ++i)
        pts.push_back({x0 + std::cos(i * 2.0) * 10, y0 + std::sin(i * 2.0) * 10});
    pts.push_back(pts.front());
    return pts;
}

// Nine points in two figures: the first starts at point 0 with 5 points, the second at point 5
// with 4. AddFigure comes before the points of its ring, since it fixes where the figure starts.
TGeometryPolygon TwoRings()
{
    TGeometryPolygon g;
    for (const TRealPointsArr &ring : {Ring(100, 200, 5), Ring(300.25, -40.5, 4)}) {
        g.AddFigure(0);
        for (const TRealPoint &p : ring)
            g.AddPix(p);
    }
    return g;
}

// Checks no bounds, so the caller makes sure of the size first. The position needs no alignment.
std::int32_t I32At(const QByteArray &b, qsizetype pos)
{
    return qFromLittleEndian<std::int32_t>(b.constData() + pos);
}
} // namespace

TEST(GeomSQL, WritesTheExactBytesOfEachForm)
{
    EXPECT_EQ(SavePointToBytes({10.5, -3}), kPoint);
    EXPECT_EQ(SavePolylineToBytes({{1, 2}, {3, 4}}), kTwoPointLine);
    EXPECT_EQ(SavePolylineToBytes({{1, 2}, {3, 4}, {0, 1}}), kThreePointLine);
    // The shift applies to every point.
    EXPECT_EQ(SavePolylineToBytes({{0, 1}, {2, 3}}, 1, 1), kTwoPointLine);

    const QByteArray poly = TwoRings().SaveToBytes();
    // The header, the point count, 9 points of 16 bytes, the figure count, 2 figures of 5, the
    // shape count and one shape of 9: 181 bytes in all. An ASSERT, as the reads below depend on
    // that length.
    ASSERT_EQ(poly.size(), 6 + 4 + 9 * 16 + 4 + 2 * 5 + 4 + 9);
    EXPECT_EQ(poly.left(6), Hex("00 00 00 00 01 04"));
    EXPECT_EQ(I32At(poly, 6), 9);
    const qsizetype figs = 10 + 9 * 16;
    EXPECT_EQ(I32At(poly, figs), 2);
    // Two records of a type byte and a 32-bit offset: the rings start at points 0 and 5.
    EXPECT_EQ(poly.mid(figs + 4, 10), Hex("00 00 00 00 00  00 05 00 00 00"));
    EXPECT_EQ(poly.mid(figs + 14), Hex("01 00 00 00  FF FF FF FF 00 00 00 00 03"));
}

TEST(GeomSQL, RoundTripsEveryForm)
{
    TRealPoint p;
    ASSERT_TRUE(ReadPointFromBytes(kPoint, p));
    EXPECT_EQ(p, (TRealPoint{10.5, -3}));

    struct Case { const char *name; TRealPointsArr pts; };
    const Case lines[] = {
        {"two points", {{1, 2}, {3, 4}}},
        {"three points", {{1, 2}, {3, 4}, {0, 1}}},
        {"long line", Ring(5e6, 6e6, 500)},
        {"one point", {{7, 8}}},
        {"empty", {}},
    };
    for (const Case &c : lines) {
        // Starts with a point in it, so a reader that appended instead of replacing would be
        // caught, also in the empty case.
        TRealPointsArr back{{99, 99}};
        ASSERT_TRUE(ReadPolylineFromBytes(SavePolylineToBytes(c.pts), back)) << c.name;
        EXPECT_EQ(back, c.pts) << c.name;
    }

    const TGeometryPolygon g = TwoRings();
    TGeometryPolygon back;
    ASSERT_TRUE(back.ReadFromBytes(g.SaveToBytes()));
    EXPECT_EQ(back.pix, g.pix);
    EXPECT_EQ(back.figs, (TFigParamsArr{{0, 0}, {0, 5}}));
    // Both rings belong to a single shape of type 3 without a parent, whose first figure is 0.
    EXPECT_EQ(back.shapes, (TShapeParamsArr{{3, -1, 0}}));
    // A polygon read as a line gives all of its points.
    TRealPointsArr all;
    ASSERT_TRUE(ReadPolylineFromBytes(g.SaveToBytes(), all));
    EXPECT_EQ(all, g.pix);
}

TEST(GeomSQL, SkipsFlaggedZAndMArrays)
{
    // A point with Z and M; a two-point line with M; a counted line with Z.
    const QByteArray pointZM = Hex("00 00 00 00 01 0F " D_10_5 D_M3 D_4 D_4);
    // Flag 02 adds one double per point after the coordinates and before the tables. Flag 01 does
    // the same for Z, and the counted line below therefore has three extra doubles. A reader that
    // ignored them would take them for the tables.
    const QByteArray lineM = Hex("00 00 00 00 01 16 " D_1 D_2 D_3 D_4 D_0 D_0 LINE_TABLES);
    const QByteArray lineZ = Hex("00 00 00 00 01 05 03 00 00 00 " D_1 D_2 D_3 D_4 D_0 D_1 D_4 D_4 D_4 LINE_TABLES);
    TRealPoint p;
    ASSERT_TRUE(ReadPointFromBytes(pointZM, p));
    EXPECT_EQ(p, (TRealPoint{10.5, -3}));
    TRealPointsArr pts;
    ASSERT_TRUE(ReadPolylineFromBytes(lineM, pts));
    EXPECT_EQ(pts, (TRealPointsArr{{1, 2}, {3, 4}}));
    ASSERT_TRUE(ReadPolylineFromBytes(lineZ, pts));
    EXPECT_EQ(pts, (TRealPointsArr{{1, 2}, {3, 4}, {0, 1}}));
    // The flag without its array is short.
    EXPECT_FALSE(ReadPointFromBytes(Hex("00 00 00 00 01 0D " D_10_5 D_M3), p));
}

TEST(GeomSQL, RefusesEveryTruncation)
{
    // The two-point form is complete with or without its tables.
    const QByteArray twoPointNoTables = kTwoPointLine.left(38);
    TRealPointsArr pts;
    EXPECT_TRUE(ReadPolylineFromBytes(twoPointNoTables, pts));
    EXPECT_EQ(pts.size(), 2u);

    const QByteArray poly = TwoRings().SaveToBytes();
    // Feeds each proper prefix, the empty one included, to all three readers, so a cut inside a
    // count, a coordinate or a table is covered for the four forms.
    for (const QByteArray *field : {&kPoint, &kTwoPointLine, &kThreePointLine, &poly}) {
        for (qsizetype n = 0; n < field->size(); ++n) {
            // An exact-size copy, so that a read past the end is a read past the allocation.
            const QByteArray cut(field->constData(), n);
            // The one prefix that is a complete field.
            if (field == &kTwoPointLine && n == 38)
                continue;
            TRealPoint p;
            TGeometryPolygon g;
            QString why;
            EXPECT_FALSE(ReadPointFromBytes(cut, p, &why)) << n;
            EXPECT_FALSE(ReadPolylineFromBytes(cut, pts, &why)) << n;
            // A refused line leaves the array empty rather than partly filled.
            EXPECT_TRUE(pts.empty());
            EXPECT_FALSE(g.ReadFromBytes(cut, &why)) << n;
            EXPECT_FALSE(why.isEmpty());
            EXPECT_TRUE(g.pix.empty() && g.figs.empty());
        }
    }
}

TEST(GeomSQL, RefusesLyingAndForeignFields)
{
    // Works on its own copy and replaces as many bytes as it puts in, so the length and the later
    // positions stay valid and one value alone is wrong.
    auto patched = [](QByteArray b, qsizetype pos, const char *hex) {
        const QByteArray bytes = Hex(hex);
        b.replace(pos, bytes.size(), bytes);
        return b;
    };
    const QByteArray poly = TwoRings().SaveToBytes();
    // Positions of the figure count, 154, and the shape count, 168. A figure's type is at figs + 4
    // and its offset at figs + 5; the second offset is at figs + 10. A shape's parent, figure and
    // type are at shapes + 4, + 8 and + 12.
    const qsizetype figs = 10 + 9 * 16, shapes = figs + 4 + 10;
    TGeometryPolygon falling = TwoRings();
    falling.AddFigure(0);
    // Makes the figure starts 0, 5, 3. The offset 3 is inside the point array, so the falling
    // order is the reason for refusal.
    falling.figs.back().offset = 3;
    struct Case { const char *name; QByteArray field; const char *reason; };
    // In "count short of the points" the count 2 makes the third point be read as tables; its x is
    // 0.0, so the figure count comes out as 0 and the points belong to no figure. The huge count
    // would need about 34 GB of coordinates, so it has to be refused against the field's length
    // before anything is allocated.
    const Case cases[] = {
        {"version 2", patched(kThreePointLine, 4, "02"), "версия"},
        {"version 0", patched(kPoint, 4, "00"), "версия"},
        {"unknown flag", patched(kThreePointLine, 5, "44"), "байт свойств"},
        {"point and segment flags", patched(kTwoPointLine, 5, "1C"), "байт свойств"},
        {"count beyond the end", patched(kThreePointLine, 6, "05 00 00 00"), "число точек 5"},
        {"huge count", patched(kThreePointLine, 6, "FF FF FF 7F"), "число точек"},
        {"negative count", patched(kThreePointLine, 6, "FF FF FF FF"), "число точек -1"},
        {"count short of the points", patched(kThreePointLine, 6, "02 00 00 00"), "не входят ни в одну фигуру"},
        {"figure count beyond the end", patched(poly, figs, "FF 00 00 00"), "число фигур 255"},
        {"figure offset beyond the points", patched(poly, figs + 10, "0A 00 00 00"), "смещение фигуры 1"},
        {"figure offsets falling", falling.SaveToBytes(), "смещение фигуры 2"},
        {"first figure not at 0", patched(poly, figs + 5, "01 00 00 00"), "смещение фигуры 0"},
        {"unknown figure type", patched(poly, figs + 4, "09"), "вид фигуры 9"},
        {"no figures", patched(kThreePointLine, 6 + 4 + 48, "00 00 00 00"), "не входят ни в одну фигуру"},
        {"shape count beyond the end", patched(poly, shapes, "02 00 00 00"), "число форм 2"},
        {"shape parent after itself", patched(poly, shapes + 4, "00 00 00 00"), "родитель формы 0"},
        {"shape figure beyond the figures", patched(poly, shapes + 8, "07 00 00 00"), "на фигуру вне таблицы"},
        {"unknown shape type", patched(poly, shapes + 12, "0C"), "тип формы 12"},
        {"trailing bytes", kThreePointLine + Hex("00"), "лишние байты"},
        {"trailing bytes after a point", kPoint + Hex("00"), "лишние байты"},
        {"NaN coordinate", patched(kPoint, 6, "00 00 00 00 00 00 F8 7F"), "не является числом"},
    };
    for (const Case &c : cases) {
        TRealPoint p;
        TRealPointsArr pts;
        TGeometryPolygon g;
        geomblob::TLayout l;
        QString why;
        EXPECT_FALSE(geomblob::Parse(c.field, l, &why)) << c.name;
        // The reason is matched by a fragment, which shows that the field was refused for the
        // intended fault and not for another one.
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.reason))) << c.name << ": " << why.toStdString();
        EXPECT_FALSE(ReadPointFromBytes(c.field, p)) << c.name;
        EXPECT_FALSE(ReadPolylineFromBytes(c.field, pts)) << c.name;
        EXPECT_FALSE(g.ReadFromBytes(c.field)) << c.name;
    }

    // Each reader takes only its own forms.
    TRealPoint p;
    TRealPointsArr pts;
    TGeometryPolygon g;
    // These fields are valid in themselves. The line reader does accept a polygon, as the round
    // trip test shows, but a point is refused by both of the others.
    EXPECT_FALSE(ReadPointFromBytes(kTwoPointLine, p));
    EXPECT_FALSE(ReadPointFromBytes(poly, p));
    EXPECT_FALSE(ReadPolylineFromBytes(kPoint, pts));
    EXPECT_FALSE(g.ReadFromBytes(kPoint));
    EXPECT_FALSE(g.ReadFromBytes(kTwoPointLine));
}

TEST(GeomSQL, FieldsOfADataSet)
{
    TClientDataSet ds(QStringLiteral("cdsSchema"));
    ds.CreateDataSet({{QStringLiteral("Id"), vlproto::FieldType::Integer},
                      {QStringLiteral("Tip"), vlproto::FieldType::Integer},
                      {QStringLiteral("Shape"), vlproto::FieldType::Blob}},
                     {{17, 2, QVariant()}});
    QVector<TBadElement> bad;
    // The hook is global and captures the local list by reference, so it has to be reset before
    // the list goes out of scope.
    BadElementHook = [&bad](const TBadElement &b) { bad.append(b); };

    // Writers need the edit state, as any field write does.
    EXPECT_THROW(SavePointToField({1, 2}, ds), EDatabaseError);

    ds.Edit();
    ASSERT_TRUE(SavePolylineToField({{1, 2}, {3, 4}, {0, 1}}, ds));
    ds.Post();
    // The field in the data set holds the same bytes as the codec writes directly.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Shape")).AsBytes(), kThreePointLine);
    TVertexArr fig;
    ASSERT_TRUE(ReadPolylineFromField(fig, ds));
    EXPECT_EQ(fig.Count(), 3);
    EXPECT_EQ(fig.vertex(2), (TRealPoint{0, 1}));

    // The line is not a point: the row is reported with its id and type code.
    TRealPoint p{5, 5};
    EXPECT_FALSE(ReadPointFromField(p, ds));
    // A failed read leaves the caller's point as it was.
    EXPECT_EQ(p, (TRealPoint{5, 5}));
    // Exactly one report: the successful read of the line before it added none.
    ASSERT_EQ(bad.size(), 1);
    EXPECT_EQ(bad[0].Id, 17);
    EXPECT_EQ(bad[0].TypeInd, 2);
    EXPECT_FALSE(bad[0].Reason.isEmpty());

    ds.Edit();
    const TGeometryPolygon g = TwoRings();
    ASSERT_TRUE(SaveToField(g, ds));
    ds.Post();
    TGeometryPolygon back;
    ASSERT_TRUE(ReadFromField(back, ds));
    EXPECT_EQ(back.pix, g.pix);

    // An empty field is refused too.
    ds.Edit();
    // Empties the field that held a polygon a moment ago; the refusal is reported through the hook
    // like a malformed field.
    ds.FieldByName(QStringLiteral("Shape")).Clear();
    ds.Post();
    EXPECT_FALSE(ReadFromField(back, ds));
    EXPECT_EQ(bad.size(), 2);
    BadElementHook = nullptr;
}
