// What the import from the other drawing program decides on the client: which outlines are
// closed, open or skipped, the angle of a text over its base line, and the blobs it reads.
#include "exchange/forms/ImportMarvost.h"
#include "MarvostFixture.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Source points (x, y) in source units, as the blob holds them.
TRealPointsArr Vertices(const std::vector<double> &Source)
{
    // Goes through the real blob reader, so the points come back as the import sees them, with Y
    // negated. A failed read is reported but does not stop the test.
    TRealPointsArr p;
    EXPECT_TRUE(MarvostVertices(MvXyb(Source), p));
    return p;
}

} // namespace

TEST(MarvostImport, OutlinesAreClosedOpenOrSkippedByTheirVertices)
{
    // An outline counts as closed when its flag is set and its first and last vertices are equal;
    // a gap of 0.001 already makes it open. A closed one is kept from 4 vertices up, closing point
    // included, and an open one from 2.
    struct Row
    {
        const char *what;
        int close;
        std::vector<double> xy;
        bool kept, closed;
    } rows[] = {
        {"closed square of 5 vertices", 1, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, true, true},
        {"closed triangle of 4 vertices", 1, {0, 0, 1, 0, 1, 1, 0, 0}, true, true},
        {"closed of 3 vertices (degenerate, with its closing point)", 1, {0, 0, 5, 5, 0, 0}, false, true},
        {"closing point a thousandth away: open", 1, {0, 0, 1, 0, 1, 1, 0.000, 0.001}, true, false},
        {"CLOSE 1 with differing ends: open", 1, {0, 0, 1, 0, 1, 1, 0, 2}, true, false},
        {"open of 2 vertices", 0, {0, 0, 10, 0}, true, false},
        {"open of 1 vertex", 0, {3, 3}, false, false},
        {"CLOSE 0 with meeting ends: open", 0, {0, 0, 1, 0, 1, 1, 0, 0}, true, false},
        {"no vertices", 1, {}, false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TMarvostLine l;
        l.Close = r.close == 1;
        l.Vertices = Vertices(r.xy);
        // Starts from the opposite of the expected value, so the check fails if the function
        // leaves the result unset.
        bool closed = !r.closed;
        EXPECT_EQ(MarvostLineKept(l, closed), r.kept);
        EXPECT_EQ(closed, r.closed);
    }
}

TEST(MarvostImport, TextAngleFollowsTheBaseLine)
{
    // Angles are counter-clockwise in source coordinates, so the negated Y of the read points is
    // undone. A horizontal line gives 0 even when it runs to the left, though its neighbour (-10,
    // 10) gives 135. The last row has tan = 1/√3, which is 30 degrees.
    struct Row
    {
        double x1, y1, x2, y2;   // source coordinates
        double angle;
    } rows[] = {
        {0, 0, 10, 0, 0},     {0, 0, 10, 10, 45},   {0, 0, 0, 10, 90},   {0, 0, 10, -10, -45},
        {0, 0, -10, 0, 0},    {0, 0, -10, 10, 135}, {0, 0, 0, -10, -90}, {5, 5, 5 + std::sqrt(3.0), 6, 30},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.x1 << "," << r.y1 << " -> " << r.x2 << "," << r.y2);
        const TRealPointsArr p = Vertices({r.x1, r.y1, r.x2, r.y2});
        ASSERT_EQ(p.size(), 2u);
        EXPECT_NEAR(MarvostTextAngle(p[0], p[1]), r.angle, 1e-3);
    }
}

TEST(MarvostImport, BlobsAreReadOnlyWhole)
{
    TRealPointsArr p;
    ASSERT_TRUE(MarvostVertices(MvXyb({1.5, 2.25, -3, 4}), p));
    ASSERT_EQ(p.size(), 2u);
    // thousandths, Y negated
    EXPECT_DOUBLE_EQ(p[0].X, 1.5);
    EXPECT_DOUBLE_EQ(p[0].Y, -2.25);
    EXPECT_DOUBLE_EQ(p[1].X, -3);
    EXPECT_DOUBLE_EQ(p[1].Y, -4);
    // Lengths that hold no whole number of vertices. p still has the two points read above, so the
    // check for empty shows that a refused blob clears the result.
    for (int bytes : {1, 4, 12, 15}) {
        SCOPED_TRACE(bytes);
        EXPECT_FALSE(MarvostVertices(QByteArray(bytes, '\x7f'), p));
        EXPECT_TRUE(p.empty());
    }
    // A blob of zero length is valid and means an outline without vertices.
    EXPECT_TRUE(MarvostVertices(QByteArray(), p));
    EXPECT_TRUE(p.empty());
}

TEST(MarvostImport, RequestCarriesTheNamesAndTheIncrementForLayersOnly)
{
    const TMarvostBases b{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E")};
    const QJsonObject plain = QJsonDocument::fromJson(MarvostRequest(b, false, 3).toUtf8()).object();
    // The increment 3 is passed here too, but the plain request holds just the five base names.
    EXPECT_EQ(plain.size(), 5);
    EXPECT_EQ(plain.value(QStringLiteral("db_twn")).toString(), QStringLiteral("D"));
    const QJsonObject layers = QJsonDocument::fromJson(MarvostRequest(b, true, 3).toUtf8()).object();
    // The default of -1 tells a missing key from a real value.
    EXPECT_EQ(layers.value(QStringLiteral("layer_delta")).toInt(-1), 3);
}
