// Symbol figures: geometry, hit testing, validity, codes and the JSON form, kind by kind.
#include "styles/VLSymbols.h"
#include "PinPPI.h"
#include "schemcore/SchemViewParams.h"
#include <QJsonArray>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// Replaces the two vertices that Create supplies with exactly the points given, so a test can have
// none, one or many. A chord then needs UpdateChordGeometry, because writing the list directly
// bypasses it; that step may move or swap the points, so a chord's vertices can differ from those
// passed in.
std::unique_ptr<TSymbolFigure> Figure(TFigureTypes kind, std::initializer_list<TRealPoint> pts, double pen = 1,
                                      TSymbol *parent = nullptr)
{
    auto f = TSymbolFigure::Create(kind, parent, {}, nullptr);
    f->Vertex().vertexes.assign(pts.begin(), pts.end());
    f->SetPenWidth(pen);
    if (kind == ftChord)
        static_cast<TSymbolFigureChord &>(*f).UpdateChordGeometry();
    return f;
}

void ExpectPoints(const std::vector<TRealPoint> &got, const std::vector<TRealPoint> &want)
{
    // A size mismatch ends this helper at once, so the loop cannot index past the shorter list.
    // The calling test goes on, since an ASSERT returns from its own function alone.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].X, want[i].X, 1e-9) << "vertex " << i;
        EXPECT_NEAR(got[i].Y, want[i].Y, 1e-9) << "vertex " << i;
    }
}

// Expected rectangles are written in the order Left, Right, Top, Bottom. A failure is reported at
// a line in here, so callers with tables set a SCOPED_TRACE to name the row.
void ExpectRect(const TRealRect &r, const TRealRect &e)
{
    EXPECT_NEAR(r.Left, e.Left, 1e-9);
    EXPECT_NEAR(r.Right, e.Right, 1e-9);
    EXPECT_NEAR(r.Top, e.Top, 1e-9);
    EXPECT_NEAR(r.Bottom, e.Bottom, 1e-9);
}

} // namespace

TEST(SymbolFigures, CreateGivesTheKindDefaults)
{
    // The default pen width is derived from the resolution, so it has to be fixed before a figure
    // is created.
    PinPPI ppi(96);
    // Indexed by the numeric kind, so the order must follow the values of TFigureTypes, and a new
    // kind needs an entry here or the loop reads past the end.
    const char *caps[] = {"Прямоугольник", "Эллипс", "Линия", "Полигон", "Хорда", "Текст"};
    for (int k = 0; k < FigureTypesCount; ++k) {
        SCOPED_TRACE(k);
        auto f = TSymbolFigure::Create(k, nullptr, {3, 4}, nullptr);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->aType(), k);
        EXPECT_EQ(f->Caption(), QString::fromUtf8(caps[k]));
        // The default pen is 0.4 mm turned into units: 96 * 0.4 / 25.4 is about 1.512.
        EXPECT_NEAR(f->PenWidth(), 96 * 0.4 / 25.4, 1e-12);
        EXPECT_EQ(f->PenColor(), 0);
        EXPECT_TRUE(f->Cod().isEmpty());
        ASSERT_EQ(f->Vertex().Count(), 2);
        // A new figure starts with both vertices on the given point, so it has no size until the
        // second one is moved.
        EXPECT_EQ(f->Vertex().vertex(0), (TRealPoint{3, 4}));
        EXPECT_EQ(f->Vertex().vertex(1), (TRealPoint{3, 4}));
    }
    // A kind outside 0 to 5 gives a null pointer on either side of the range, so callers that take
    // the kind from data have to check the result.
    EXPECT_EQ(TSymbolFigure::Create(-1, nullptr, {}, nullptr), nullptr);
    EXPECT_EQ(TSymbolFigure::Create(6, nullptr, {}, nullptr), nullptr);

    auto rect = TSymbolFigure::Create(ftRect, nullptr, {}, nullptr);
    EXPECT_EQ(static_cast<TSymbolFigureRect &>(*rect).BrushColor(), 0xFFFFFF);
    EXPECT_TRUE(static_cast<TSymbolFigureRect &>(*rect).IsFill());
    auto poly = TSymbolFigure::Create(ftPolygon, nullptr, {}, nullptr);
    EXPECT_FALSE(static_cast<TSymbolFigurePolygon &>(*poly).IsClose());
    EXPECT_FALSE(static_cast<TSymbolFigurePolygon &>(*poly).IsFill());
    auto text = TSymbolFigure::Create(ftText, nullptr, {}, nullptr);
    const auto &t = static_cast<TSymbolFigureText &>(*text);
    // The default text is not blank and its height is positive, which are the two conditions the
    // IsValid rows put on a text.
    EXPECT_EQ(t.Text(), QStringLiteral("A"));
    EXPECT_EQ(t.Font(), QStringLiteral("Arial"));
    EXPECT_EQ(t.Height(), 10);
}

TEST(SymbolFigures, GetRectWithAndWithoutAWidePen)
{
    const struct
    {
        TFigureTypes kind;
        // An initializer_list does not own its points. Writing them in braces inside the table
        // keeps them alive as long as the table; a list copied in from a shorter-lived one would
        // dangle.
        std::initializer_list<TRealPoint> pts;
        double pen;
        TRealRect rect; // Left, Right, Top, Bottom
    } rows[] = {
        {ftRect, {{10, 5}, {0, 0}}, 1, {0, 10, 0, 5}},
        {ftRect, {{10, 5}, {0, 0}}, 3, {-1.5, 11.5, -1.5, 6.5}},
        {ftEllipse, {{-4, 2}, {6, -3}}, 0.5, {-4, 6, -3, 2}},
        {ftEllipse, {{-4, 2}, {6, -3}}, 2, {-5, 7, -4, 3}},
        {ftLine, {{2, 3}, {-4, 7}}, 1, {-4, 2, 3, 7}},
        {ftLine, {{2, 3}, {-4, 7}}, 1.5, {-4.75, 2.75, 2.25, 7.75}},
        {ftPolygon, {{0, 0}, {10, 0}, {5, 8}}, 0.5, {0, 10, 0, 8}},
        {ftPolygon, {{0, 0}, {10, 0}, {5, 8}}, 4, {-2, 12, -2, 10}},
        {ftPolygon, {}, 4, {0, 0, 0, 0}},
        {ftText, {{1, 2}, {31, 14}}, 1, {1, 31, 2, 14}},
        // a chord's rectangle is the whole circle's bounding square
        {ftChord, {{-10, 0}, {10, 0}, {0, -10}}, 1, {-10, 10, -10, 10}},
        {ftChord, {{-10, 0}, {10, 0}, {0, -10}}, 2, {-11, 11, -11, 11}},
        // collinear: no circle, so an empty rectangle, plus half a wide pen
        {ftChord, {{0, 0}, {10, 0}, {5, 0}}, 1, {0, 0, 0, 0}},
        {ftChord, {{0, 0}, {10, 0}, {5, 0}}, 3, {-1.5, 1.5, -1.5, 1.5}},
        // two points only: not yet an arc
        {ftChord, {{0, 0}, {10, 0}}, 1, {0, 0, 0, 0}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << int(r.kind) << " pen " << r.pen);
        ExpectRect(Figure(r.kind, r.pts, r.pen)->GetRect(), r.rect);
    }
}

// The centre is the mean of the segment midpoints weighted by segment length, not the mean of the
// vertices. One point is its own centre. With two equal points the total length is zero, nothing
// can be divided by it, and the result is (0, 0) rather than the point.
TEST(SymbolFigures, CenterCountsTheClosingSegment)
{
    // Length of the closing segment from (10, 10) to (0, 0), about 14.142. With it the open
    // polyline's centre is (50 + 100 + 70.71) / 34.142 = 6.464 across and (0 + 50 + 70.71) /
    // 34.142 = 3.536 down.
    const double d = std::sqrt(200.0);
    const struct
    {
        std::initializer_list<TRealPoint> pts;
        TRealPoint center;
    } rows[] = {
        {{}, {0, 0}},
        {{{3, 4}}, {3, 4}},
        {{{2, 2}, {2, 2}}, {0, 0}}, // zero length
        {{{0, 0}, {10, 0}}, {5, 0}},
        // open polyline: its closing segment (10,10)-(0,0) counts
        {{{0, 0}, {10, 0}, {10, 10}}, {(5 * 10 + 10 * 10 + 5 * d) / (20 + d), (0 + 5 * 10 + 5 * d) / (20 + d)}},
        // already closed: no extra segment
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {5, 5}},
    };
    for (const auto &r : rows) {
        // The polygon keeps its default open state, so the closing segment is counted whatever
        // IsClose says about drawing.
        auto f = Figure(ftPolygon, r.pts);
        const TRealPoint c = f->Center();
        EXPECT_NEAR(c.X, r.center.X, 1e-9);
        EXPECT_NEAR(c.Y, r.center.Y, 1e-9);
    }
}

// The rule depends on the kind. Ellipses and closed polygons are hit anywhere inside. Lines and
// open polygons are hit when the distance to the stroke is strictly less than half the pen, which
// also covers a little space past the ends: with pen 2, x = 10.5 hits a line ending at 10 and x =
// 11 does not. Rectangles and chords go by their box with a margin of one unit.
TEST(SymbolFigures, HitTest)
{
    // Held by shared_ptr because three rows use the same figure, and made ahead of the table
    // because closing it takes a separate call. Its slanted side is x + y = 10: (2, 2) lies
    // inside, while (6, 6) is in the box but about 1.41 beyond that side, more than half the pen.
    std::shared_ptr<TSymbolFigure> closed = Figure(ftPolygon, {{0, 0}, {10, 0}, {0, 10}}, 1);
    static_cast<TSymbolFigurePolygon &>(*closed).SetIsClose(true);
    const struct
    {
        const char *name;
        std::shared_ptr<TSymbolFigure> f;
        // For the 20 x 10 ellipse the centre is (10, 5) and the half axes are 10 and 5. The point
        // (19, 5) gives 0.9² = 0.81, inside; (19, 9) gives 0.81 + 0.64 = 1.45, above 1 and so
        // outside although its box contains it.
        double x, y;
        bool hit;
    } rows[] = {
        {"ellipse centre", Figure(ftEllipse, {{0, 0}, {20, 10}}), 10, 5, true},
        {"ellipse near the side", Figure(ftEllipse, {{0, 0}, {20, 10}}), 19, 5, true},
        {"ellipse corner of its box", Figure(ftEllipse, {{0, 0}, {20, 10}}), 19, 9, false},
        {"ellipse, corners given the other way", Figure(ftEllipse, {{20, 10}, {0, 0}}), 1.5, 5, true},
        {"ellipse outside", Figure(ftEllipse, {{0, 0}, {20, 10}}), 25, 5, false},
        {"open polygon within half the pen", Figure(ftPolygon, {{0, 0}, {10, 0}}, 2), 5, 0.9, true},
        {"open polygon at half the pen", Figure(ftPolygon, {{0, 0}, {10, 0}}, 2), 5, 1, false},
        {"open polygon past an end", Figure(ftPolygon, {{0, 0}, {10, 0}}, 2), -0.5, 0, true},
        {"open polygon inside its ring", Figure(ftPolygon, {{0, 0}, {10, 0}, {0, 10}}, 1), 2, 2, false},
        {"closed polygon inside", closed, 2, 2, true},
        {"closed polygon in its box only", closed, 6, 6, false},
        {"closed polygon far away", closed, 20, 20, false},
        {"line within half the pen", Figure(ftLine, {{0, 0}, {10, 0}}, 2), 5, 0.9, true},
        {"line at half the pen", Figure(ftLine, {{0, 0}, {10, 0}}, 2), 5, 1, false},
        {"line beyond its end", Figure(ftLine, {{0, 0}, {10, 0}}, 2), 10.5, 0, true},
        {"line further beyond", Figure(ftLine, {{0, 0}, {10, 0}}, 2), 11, 0, false},
        {"rectangle within a unit of its box", Figure(ftRect, {{0, 0}, {10, 5}}), 10.9, 5.9, true},
        {"rectangle beyond a unit", Figure(ftRect, {{0, 0}, {10, 5}}), 11.1, 2, false},
        {"chord by its box", Figure(ftChord, {{-10, 0}, {10, 0}, {0, -10}}), 10.5, 10.5, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.f->HitTest(r.x, r.y, 1), r.hit);
    }
}

// Rectangles and ellipses are refused when both corners practically coincide; a difference of
// 0.000001 still counts as the same point, but size in one direction is enough. A line needs
// exactly two distinct points. An empty polygon and a chord with all its points together are
// accepted.
TEST(SymbolFigures, IsValid)
{
    // Starts from the valid default text and changes its string and height, so each failing row
    // breaks a single condition.
    auto text = [](const char *s, int h) {
        auto f = TSymbolFigure::Create(ftText, nullptr, {}, nullptr);
        auto &t = static_cast<TSymbolFigureText &>(*f);
        t.SetText(QString::fromUtf8(s));
        t.SetHeight(h);
        return f;
    };
    const struct
    {
        const char *name;
        // Takes over the figure from the unique_ptr that Figure or the lambda returns.
        std::shared_ptr<TSymbolFigure> f;
        bool valid;
    } rows[] = {
        {"rectangle of a click", Figure(ftRect, {{3, 3}, {3, 3.000001}}), false},
        {"rectangle of no width", Figure(ftRect, {{3, 3}, {3, 8}}), true},
        {"ellipse of a click", Figure(ftEllipse, {{3, 3}, {3, 3}}), false},
        {"ellipse of no height", Figure(ftEllipse, {{3, 3}, {9, 3}}), true},
        {"line of a click", Figure(ftLine, {{1, 1}, {1, 1}}), false},
        {"line", Figure(ftLine, {{1, 1}, {2, 1}}), true},
        {"line of three points", Figure(ftLine, {{1, 1}, {2, 1}, {3, 1}}), false},
        {"polygon", Figure(ftPolygon, {}), true},
        {"chord", Figure(ftChord, {{1, 1}, {1, 1}}), true},
        {"text", text("Т1", 10), true},
        {"blank text", text("  ", 10), false},
        {"text of no height", text("A", 0), false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.f->IsValid(), r.valid);
    }
}

// The step leaves the third vertex on the perpendicular bisector of the first two and orders the
// ends to suit the arc's direction. With ends (-10, 0) and (10, 0) and arc point (3, 10), the
// distance to the chord is 10 and the chord's middle is (0, 0), so the point becomes (0, 10).
// Points on one line or equal ends define no circle; they stay as given and the rectangle is zero.
TEST(SymbolFigures, ChordGeometry)
{
    const struct
    {
        const char *name;
        std::initializer_list<TRealPoint> pts;
        TRealPoint p0, p1, p2; // after the geometry step
        TRealRect rect;
    } rows[] = {
        // arc point above the chord: the ends swap so that the counter-clockwise arc passes it
        {"above, swapped", {{-10, 0}, {10, 0}, {0, -10}}, {10, 0}, {-10, 0}, {0, -10}, {-10, 10, -10, 10}},
        {"below, kept", {{-10, 0}, {10, 0}, {0, 10}}, {-10, 0}, {10, 0}, {0, 10}, {-10, 10, -10, 10}},
        // off the bisector: moved onto it at the same distance from the chord
        {"moved onto the bisector", {{-10, 0}, {10, 0}, {3, 10}}, {-10, 0}, {10, 0}, {0, 10}, {-10, 10, -10, 10}},
        {"vertical chord", {{0, -10}, {0, 10}, {10, 4}}, {0, 10}, {0, -10}, {10, 0}, {-10, 10, -10, 10}},
        {"collinear", {{0, 0}, {10, 0}, {5, 0}}, {0, 0}, {10, 0}, {5, 0}, {0, 0, 0, 0}},
        {"chord of one point", {{2, 2}, {2, 2}, {6, 2}}, {2, 2}, {2, 2}, {6, 2}, {0, 0, 0, 0}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        auto f = Figure(ftChord, r.pts);
        // Each row has three points, so index 2 exists. A row with a two-point chord would read
        // past the end here.
        const TVertexArr &v = f->Vertex();
        for (auto [i, e] : {std::pair{0, r.p0}, std::pair{1, r.p1}, std::pair{2, r.p2}}) {
            EXPECT_NEAR(v.X(i), e.X, 1e-9) << "vertex " << i;
            EXPECT_NEAR(v.Y(i), e.Y, 1e-9) << "vertex " << i;
        }
        ExpectRect(static_cast<TSymbolFigureChord &>(*f).ChordRect(), r.rect);
    }
}

// A figure is drawn when its own code and its layer's code are both in the list, an empty code
// setting no condition. Thus code "b" on the layer coded "a" needs both: "b" alone is not enough,
// and neither is "a".
TEST(SymbolFigures, MatchesCodesOfLayerAndFigure)
{
    TSymbol s;
    TSymbolLayer *a = s.AddLayer(1);
    a->Cod = QStringLiteral("a");
    s.AddLayer(2); // no code
    const struct
    {
        int layer;
        const char *cod;
        QStringList codes;
        bool drawn;
    } rows[] = {
        {0, "", {}, true},
        {0, "Open", {QStringLiteral("Open")}, false}, // codes are held in lower case
        {0, "Open", {QStringLiteral("open")}, true},
        {0, "open", {}, false},
        {1, "", {}, false},
        {1, "", {QStringLiteral("a")}, true},
        {1, "b", {QStringLiteral("a")}, false},
        {1, "b", {QStringLiteral("b")}, false},
        {1, "b", {QStringLiteral("b"), QStringLiteral("a")}, true},
        {2, "", {}, true},
        {2, "b", {QStringLiteral("b")}, true},
        {7, "", {}, true}, // an unknown layer id gives no layer
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.layer << " " << r.cod << " " << r.codes.join(',').toStdString());
        auto f = TSymbolFigure::Create(ftRect, &s, {}, nullptr);
        // The id is looked up among the layers of the parent symbol, so they must have been added
        // before this call. Id 7 is not found: the figure then reports id 0 and behaves as one
        // without a layer.
        f->SetIdLayer(r.layer);
        EXPECT_EQ(f->IdLayer(), r.layer == 7 ? 0 : r.layer);
        // SetCod turns "Open" into "open", but MatchesCodes compares the list as it is given, so
        // callers must pass lower-case codes.
        f->SetCod(QString::fromUtf8(r.cod));
        EXPECT_EQ(f->MatchesCodes(r.codes), r.drawn);
    }
}

// Stored values are millimetres and figures hold units, with units = mm * ppi / 25.4. The stored
// -2.54 becomes -9.6 at 96 and -12 at 120.
TEST(SymbolFigures, MillimetresToUnitsAndBack)
{
    for (double ppi : {96.0, 120.0}) {
        SCOPED_TRACE(ppi);
        // Made anew in each pass and destroyed at its end, so the two resolutions do not overlap.
        PinPPI pin(ppi);
        const QJsonObject stored{{"Type", 2}, {"pWidth", 0.4}, {"vCount", 2},
                                 {"V", QJsonArray{QJsonObject{{"x", 10}, {"y", -2.54}}, QJsonObject{{"x", 0.01}, {"y", 0}}}}};
        auto f = TSymbolFigure::Create(ftLine, nullptr, {}, nullptr);
        f->FromJSON(stored);
        EXPECT_NEAR(f->PenWidth(), ppi * 0.4 / 25.4, 1e-12);
        EXPECT_NEAR(f->Vertex().X(0), ppi * 10 / 25.4, 1e-12);
        EXPECT_NEAR(f->Vertex().Y(0), -ppi / 10, 1e-12);
        const QJsonObject back = f->ToJSON();
        // Exact comparison works because ToJSON rounds to two decimals; without rounding, the way
        // to units and back could leave a tiny error in the last digits.
        EXPECT_EQ(back.value("pWidth").toDouble(), 0.4);
        EXPECT_EQ(back.value("V").toArray().at(0).toObject().value("x").toDouble(), 10);
        EXPECT_EQ(back.value("V").toArray().at(0).toObject().value("y").toDouble(), -2.54);
        EXPECT_EQ(back.value("V").toArray().at(1).toObject().value("x").toDouble(), 0.01);
        EXPECT_EQ(back.value("vCount").toInt(), 2);
    }
    PinPPI pin(96);
    auto f = TSymbolFigure::Create(ftLine, nullptr, {}, nullptr);
    f->SetPenWidth(1.0); // 0.2645833 mm
    EXPECT_EQ(f->ToJSON().value("pWidth").toDouble(), 0.26);
}

TEST(SymbolFigures, ReadingMissingKeysAndVertexCounts)
{
    PinPPI pin(25.4); // one unit per millimetre
    // The figure starts with vertices at (7, 7), a code and its default pen. A key that is missing
    // from the object must therefore reset its field, and a value that survives from creation
    // shows up as a failure.
    auto read = [](TFigureTypes kind, const QJsonObject &o) {
        auto f = TSymbolFigure::Create(kind, nullptr, {7, 7}, nullptr);
        f->SetCod(QStringLiteral("x"));
        f->FromJSON(o);
        return f;
    };
    auto rect = read(ftRect, {{"Type", 0}});
    // The caption is the exception among missing keys: it falls back to the name of the kind. The
    // rest become zero, empty or false, even where Create sets something else, such as the white
    // brush and the fill.
    EXPECT_EQ(rect->Caption(), QStringLiteral("Прямоугольник"));
    EXPECT_TRUE(rect->Cod().isEmpty());
    EXPECT_EQ(rect->Layer(), nullptr);
    EXPECT_EQ(rect->PenColor(), 0);
    EXPECT_EQ(rect->PenWidth(), 0);
    EXPECT_EQ(rect->Vertex().Count(), 0);
    EXPECT_EQ(static_cast<TSymbolFigureRect &>(*rect).BrushColor(), 0);
    EXPECT_FALSE(static_cast<TSymbolFigureRect &>(*rect).IsFill());

    // A caption of spaces counts as missing. The text itself has no such fallback and becomes
    // empty, not the "A" of a new figure.
    auto text = read(ftText, {{"Caption", "   "}});
    const auto &t = static_cast<TSymbolFigureText &>(*text);
    EXPECT_EQ(t.Caption(), QStringLiteral("Текст"));
    EXPECT_TRUE(t.Text().isEmpty());
    EXPECT_TRUE(t.Font().isEmpty());
    EXPECT_EQ(t.Height(), 0);

    const QJsonArray three{QJsonObject{{"x", 1}, {"y", 2}}, QJsonObject{{"x", 3}, {"y", 4}}, QJsonObject{{"x", 5}, {"y", 6}}};
    const struct
    {
        // Kept as a JSON value so that a row can hold null, which reads as 0 and gives no
        // vertices.
        QJsonValue count;
        std::vector<TRealPoint> vertices;
    } rows[] = {
        {2, {{1, 2}, {3, 4}}},                       // more entries than the count
        {5, {{1, 2}, {3, 4}, {5, 6}, {0, 0}, {0, 0}}}, // fewer: the rest (0, 0)
        {-1, {}},
        {QJsonValue(), {}},
        {1e12, {}}, // a damaged count is capped; checked for its first vertices only below
    };
    // The count decides, not the length of the array: 2 drops the third entry, 5 adds two vertices
    // at (0, 0), and a negative count gives none.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.count.toDouble());
        auto f = read(ftPolygon, {{"vCount", r.count}, {"V", three}});
        // The row's own vertex list is not compared here. Without the cap, reading would try to
        // allocate a trillion vertices; with it, the entries that do exist must still arrive, so
        // the third has Y = 6.
        if (r.count.toDouble() > 1e9) {
            EXPECT_LE(f->Vertex().Count(), 1000000);
            EXPECT_NEAR(f->Vertex().vertex(2).Y, 6, 1e-9);
            continue;
        }
        ExpectPoints(f->Vertex().vertexes, r.vertices);
    }
}

TEST(SymbolFigures, JSONRoundTripPerKind)
{
    PinPPI pin(96);
    TSymbol parent;
    // Layer 4 must exist before SetIdLayer and before FromJSON, as both find it by its id in the
    // parent.
    parent.AddLayer(4)->Cod = QStringLiteral("on");
    for (int k = 0; k < FigureTypesCount; ++k) {
        SCOPED_TRACE(k);
        auto f = TSymbolFigure::Create(k, &parent, {}, nullptr);
        // three points a chord keeps as they are (on the bisector, in counter-clockwise order)
        f->Vertex().vertexes = {{MMToPix(-4), MMToPix(0)}, {MMToPix(4), MMToPix(0)}, {MMToPix(0), MMToPix(3.25)}};
        f->SetPenColor(0x123456);
        f->SetPenWidth(MMToPix(0.75));
        f->SetCod(QStringLiteral("Run"));
        f->SetCaption(QStringLiteral("Своя"));
        f->SetIdLayer(4);
        // These casts choose by class and not by kind, so a kind derived from one of the classes
        // gets the same settings.
        if (auto *r = dynamic_cast<TSymbolFigureRect *>(f.get())) {
            r->SetBrushColor(0x00FF00);
            r->SetIsFill(false);
        }
        if (auto *p = dynamic_cast<TSymbolFigurePolygon *>(f.get())) {
            p->SetBrushColor(0x0000FF);
            p->SetIsClose(true);
            p->SetIsFill(true);
        }
        if (auto *t = dynamic_cast<TSymbolFigureText *>(f.get())) {
            t->SetFont(QStringLiteral("Liberation Sans"));
            t->SetIsBold(true);
            t->SetIsUnderline(true);
            t->SetText(QStringLiteral("Ц/7"));
            t->SetHeight(14);
            f->Vertex().vertexes.push_back({MMToPix(1), MMToPix(1)});
        }
        const QJsonObject o = f->ToJSON();
        auto g = TSymbolFigure::Create(k, &parent, {}, nullptr);
        g->FromJSON(o);
        // Comparing the whole object covers each key the kind writes. The lengths have at most two
        // decimals in millimetres, so rounding takes nothing from them.
        EXPECT_EQ(g->ToJSON(), o);
        EXPECT_EQ(g->Cod(), QStringLiteral("run"));
        EXPECT_EQ(g->Layer(), parent.GetLayerById(4));
        EXPECT_EQ(o.value("Type").toInt(), k);
        // the kind's own keys and only those
        EXPECT_EQ(o.contains("bCol"), k != ftLine && k != ftText);
        EXPECT_EQ(o.contains("Close"), k == ftPolygon || k == ftChord);
        EXPECT_EQ(o.contains("Text"), k == ftText);

        auto copy = TSymbolFigure::Create(k, nullptr, {}, nullptr);
        // Assign copies everything ToJSON writes, the layer reference included, but leaves the
        // target's parent alone, here null.
        ASSERT_TRUE(copy->Assign(*g));
        EXPECT_EQ(copy->ToJSON(), o);
        EXPECT_EQ(copy->Parent(), nullptr);
        // The next kind, with 5 wrapping to 0, is always a different one, and Assign refuses it by
        // returning false.
        EXPECT_FALSE(TSymbolFigure::Create((k + 1) % FigureTypesCount, nullptr, {}, nullptr)->Assign(*g));
    }
}

TEST(SymbolFigures, TransformMovesAndScalesAboutTheCentre)
{
    TSchemViewParams view;
    // Translation comes in view pixels and is divided by this scale: (6, -4) moves the vertices by
    // (3, -2).
    view.dScale = 2;
    auto f = Figure(ftRect, {{0, 0}, {10, 4}});
    TTransformData d;
    d.InitTranslate(6, -4);
    EXPECT_TRUE(f->Transform(view, d));
    EXPECT_EQ(f->Vertex().vertexes, (std::vector<TRealPoint>{{3, -2}, {13, 2}}));
    // The point (8, 0) is the middle of the moved rectangle. Its half sizes 5 and 2 become 10 and
    // 1, which gives -2 to 18 across and -1 to 1 down.
    d.InitScale(8, 0, 2, 0.5);
    f->Transform(view, d);
    EXPECT_EQ(f->Vertex().vertexes, (std::vector<TRealPoint>{{-2, -1}, {18, 1}}));
    // A rectangle is held as two corners, and a rotation leaves both of them as they were.
    d.InitRotate(90, 0, 0);
    f->Transform(view, d);
    EXPECT_EQ(f->Vertex().vertexes, (std::vector<TRealPoint>{{-2, -1}, {18, 1}}));

    // a text figure keeps its extent after vertex 0 moves
    auto t = TSymbolFigure::Create(ftText, nullptr, {}, nullptr);
    // The second vertex of a text is computed from the measured string. As the first is at the
    // origin, it equals the text's size, which depends on the installed fonts and is therefore
    // checked just for being positive.
    static_cast<TSymbolFigureText &>(*t).UpdateExtent();
    const TRealPoint extent = t->Vertex().vertex(1);
    EXPECT_GT(extent.X, 0);
    EXPECT_GT(extent.Y, 0);
    t->UpdateVertex(0, {5, 5});
    EXPECT_NEAR(t->Vertex().X(1), extent.X + 5, 1e-9);
    EXPECT_NEAR(t->Vertex().Y(1), extent.Y + 5, 1e-9);
    // A typed character is appended and the extent measured again, so the right edge moves
    // outwards.
    t->KeyPress(QLatin1Char('B'));
    EXPECT_EQ(static_cast<TSymbolFigureText &>(*t).Text(), QStringLiteral("AB"));
    EXPECT_GT(t->Vertex().X(1), extent.X + 5);
    // Character 8 is backspace. Two of them remove "AB"; the third finds the text empty and leaves
    // it so.
    t->KeyPress(QChar(8));
    t->KeyPress(QChar(8));
    t->KeyPress(QChar(8));
    EXPECT_TRUE(static_cast<TSymbolFigureText &>(*t).Text().isEmpty());
}

TEST(SymbolFigures, DistanceToThePolyline)
{
    // With no vertices the distance is the largest double, so such a figure loses any search for
    // the nearest.
    EXPECT_EQ(Figure(ftPolygon, {})->DistanceTo(1, 1), std::numeric_limits<double>::max());
    EXPECT_DOUBLE_EQ(Figure(ftPolygon, {{0, 0}})->DistanceTo(3, 4), 5);
    // The repeated first point makes a segment of zero length, which must be measured as a point;
    // projecting onto it would divide by zero.
    auto f = Figure(ftPolygon, {{0, 0}, {0, 0}, {10, 0}, {10, 10}});
    EXPECT_DOUBLE_EQ(f->DistanceTo(-3, 4), 5);   // before the first end
    EXPECT_DOUBLE_EQ(f->DistanceTo(5, 2), 2);    // perpendicular
    EXPECT_DOUBLE_EQ(f->DistanceTo(13, 14), 5);  // past the last end
    // The nearest segment is the one at x = 10, at distance 6. A closing segment along y = x would
    // be about 3.54 away and would win if it were counted.
    EXPECT_DOUBLE_EQ(f->DistanceTo(4, 9), 6);    // the open polyline has no closing segment
}
