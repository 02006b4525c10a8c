// SaveElements on the stand-in server: a group-save document writes the geometry, rectangle and
// drawing attributes of every element it names in one transaction; a malformed document, an
// unknown element or one of another type changes nothing.
#include "ServerTestKit.h"
#include "model/blob/GeomSQL.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The tests build group-save documents as JSON with the small helpers below, send them through
// SaveElements and compare the stored columns or a checksum of the database. Two kinds of refusal
// are kept apart: a document that is malformed or names a wrong element returns 1 without a fault,
// while missing rights raise a fault with the access-denied text. A successful save returns 0.
// Each test has its own server, seeded before the admin session is opened.
struct GroupSave : ::testing::Test
{
    void SetUp() override
    {
        // elements of the demo object 1 in contour 1; element 70 of object 2, closed to the demo roles
        srv.Run([](ServerEngine &e) {
            e.Db().Exec("INSERT INTO Objects (Id, IdFrom, Caption, IdSC) VALUES (2, 0, 'Закрытая сеть', 1)");
            e.Db().Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (2, 1)");
            e.Db().Exec("INSERT INTO Konturs (Id, IdObject, IdFrom, Caption) VALUES (4, 2, 0, 'Закрытый контур')");
            // The colours 111 and 222 and the nonzero angles and symbols are marks: a column the
            // save must not touch can be recognised by its seeded value. Element 80 lies in
            // contour 3 for the test of contour rights.
            e.Db().Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, Angle, Symbol, Color, ColorBorder) VALUES "
                        "(1, 10, 3, 1, 45, 7, 111, 222), (1, 20, 2, 1, 0, 0, 111, 222), (1, 30, 6, 1, 0, 0, 111, 222), "
                        "(1, 40, 61, 1, 4, 0, 111, 222), (1, 50, 10, 1, 30, 0, 111, 222), (1, 60, 1000, 1, 0, 5, 111, 222), "
                        "(1, 80, 3, 3, 0, 0, 111, 222), (2, 70, 3, 4, 0, 0, 111, 222)");
        });
        admin = Admin(srv);
    }
    TestSession::Outcome Save(TestSession &s, const QString &text) { return s.Call(QStringLiteral("SaveElements"), {text, 0}); }
    // The object is a parameter because element 70 belongs to object 2; the default serves the
    // elements of the demo object.
    QVariant Col(int id, const char *column, int object = 1)
    {
        return srv.Scalar(QStringLiteral("SELECT %1 FROM Schem WHERE IdObject = ? AND Id = ?").arg(QLatin1String(column)),
                          {object, id});
    }

    TestServer srv;
    std::unique_ptr<TestSession> admin;
};

// An element of the document with the always-present members.
QJsonObject Elem(int id, int tip, bool fixed, int gType)
{
    // Colours of -1 mean no change. "Tol" and "Figures" are left out on purpose: points must not
    // have figures, and the width is optional.
    return QJsonObject{{"Id", id},     {"Tip", tip},     {"Xo", 100.25},   {"Yo", -50.5},       {"Xmin", 1},
                       {"Ymin", 2},    {"Xmax", 3},      {"Ymax", 4},      {"IsFixed", fixed},  {"g_type", gType},
                       {"bCol", -1},   {"bgCol", -1},    {"LS", 0},        {"FS", 0},           {"SS", 0}};
}

// The count is taken from the points, so the two agree unless a test overwrites one of them.
QJsonObject Figure(const TRealPointsArr &pts)
{
    QJsonArray points;
    for (const TRealPoint &p : pts)
        points.append(QJsonObject{{"x", p.X}, {"y", p.Y}});
    return QJsonObject{{"XYCount", int(pts.size())}, {"Points", points}};
}

// A polygon or polyline element with its width and figures.
QJsonObject Poly(int id, int tip, int gType, double tol, const std::vector<TRealPointsArr> &figures)
{
    // IsFixed is false for lines and polygons here, while the tests pass true for points, texts
    // and valves.
    QJsonObject e = Elem(id, tip, false, gType);
    e["Tol"] = tol;
    QJsonArray list;
    for (const TRealPointsArr &f : figures)
        list.append(Figure(f));
    e["Figures"] = list;
    return e;
}

// Takes any JSON values, not just objects, so that a test can put a bare number among the
// elements.
QString Doc(const QList<QJsonValue> &elems)
{
    QJsonArray a;
    for (const QJsonValue &e : elems)
        a.append(e);
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"Elems", a}}).toJson(QJsonDocument::Compact));
}

// The element is taken by value, so the caller's object stays unchanged and can serve several
// rows. The member is added if missing and replaced if present.
QJsonObject With(QJsonObject e, const char *key, const QJsonValue &v)
{
    e[QLatin1String(key)] = v;
    return e;
}

// Also works on a copy; removing a member that is not there changes nothing.
QJsonObject Without(QJsonObject e, const char *key)
{
    e.remove(QLatin1String(key));
    return e;
}

const TRealPointsArr kLinePts{{5, 6}, {7, 8}, {9, 6}};
// The ring is left open, without its first point repeated at the end, so that the closing done by
// the save can be seen.
const TRealPointsArr kSquarePts{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

} // namespace

TEST_F(GroupSave, EveryKindOfElementIsWrittenIntoItsColumns)
{
    // The second ring has two points only and must not reach the stored polygon.
    QJsonObject polygon = Poly(30, 6, 1, 2.5, {kSquarePts, {{1, 1}, {2, 2}}});
    polygon["bCol"] = 255;
    polygon["bgCol"] = 65280;
    polygon["LS"] = 4;
    polygon["FS"] = 5;
    QJsonObject road = Poly(40, 61, 0, 1.5, {kLinePts});
    // Both colours are sent as 999, so a write to the wrong column would show: "Color" must become
    // 999 and "ColorBorder" must keep 222.
    road["bCol"] = 999;
    road["bgCol"] = 999;
    // One document with a point, a line, a polygon, a road, a valve and a text, so a single call
    // must treat each by its own type.
    const QString doc = Doc({With(Elem(10, 3, true, 0), "SS", 12), Poly(20, 2, 0, 1.5, {kLinePts, {{0, 0}, {1, 1}}}), polygon,
                             road, With(Elem(50, 10, true, 0), "Tol", 1), With(Elem(60, 1000, true, 0), "bgCol", 0x00AA33)});
    const TestSession::Outcome o = Save(*admin, doc);
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    EXPECT_EQ(o.result.toInt(), 0);

    // points from Xo/Yo; the symbol of point elements, none for texts and valves
    TRealPoint p;
    ASSERT_TRUE(ReadPointFromBytes(Col(10, "Shape").toByteArray(), p));
    // 100.25 and -50.5 are exact in binary, so they can be compared without a tolerance.
    EXPECT_EQ(p, (TRealPoint{100.25, -50.5}));
    EXPECT_EQ(Col(10, "Symbol").toInt(), 12);
    // The document sends SS 0 for the text, yet the seeded 5 remains.
    EXPECT_EQ(Col(60, "Symbol").toInt(), 5);
    // a text's fill is its font colour; its other colour columns stay
    EXPECT_EQ((QVariantList{Col(60, "FontColor"), Col(60, "Color"), Col(60, "ColorBorder")}), (QVariantList{0x00AA33, 111, 222}));
    ASSERT_TRUE(ReadPointFromBytes(Col(50, "Shape").toByteArray(), p));
    EXPECT_EQ(Col(50, "Tol").toDouble(), 1);
    EXPECT_EQ(Col(50, "Angle").toDouble(), 30) << "a valve's angle is not its width";
    // the rectangle and who wrote it
    EXPECT_EQ((QVariantList{Col(10, "XMin"), Col(10, "YMin"), Col(10, "XMax"), Col(10, "YMax")}), (QVariantList{1, 2, 3, 4}));
    EXPECT_EQ(Col(10, "WhoUpdated").toInt(), 1);

    // a line: its first figure; a polygon: every ring of three points or more, closed
    TRealPointsArr line;
    ASSERT_TRUE(ReadPolylineFromBytes(Col(20, "Shape").toByteArray(), line));
    // The second figure, from (0, 0) to (1, 1), is not stored.
    EXPECT_EQ(line, kLinePts);
    EXPECT_EQ(Col(20, "Tol").toDouble(), 1.5);
    TGeometryPolygon poly;
    ASSERT_TRUE(poly.ReadFromBytes(Col(30, "Shape").toByteArray()));
    // The four corners come back as five points, the first one repeated at the end.
    EXPECT_EQ(poly.pix, (TRealPointsArr{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    EXPECT_EQ((QVariantList{Col(30, "Tol"), Col(30, "LineStyle"), Col(30, "FillStyle"), Col(30, "ColorBorder"), Col(30, "Color")}),
              (QVariantList{2.5, 4, 5, 255, 65280}));
    // colours of -1 leave the columns; a road's width goes into "Angle", its one colour into
    // "Color" (the column it is read from), its "ColorBorder" stays
    EXPECT_EQ((QVariantList{Col(20, "ColorBorder"), Col(20, "Color")}), (QVariantList{222, 111}));
    EXPECT_EQ((QVariantList{Col(40, "ColorBorder"), Col(40, "Color")}), (QVariantList{222, 999}));
    EXPECT_EQ(Col(40, "Angle").toDouble(), 1.5);
    EXPECT_EQ(Col(40, "Tol").toDouble(), 1) << "the default stays";
}

// An element without "Tol" keeps its stored width (the document carries only the width a user
// set); a line's styles are still written, never a symbol.
TEST_F(GroupSave, AWidthNotInTheDocumentStaysAsStored)
{
    // 7.5 differs from the column default of 1 and from the 1.5 that Poly puts in, so only a width
    // left alone passes. Symbol 3 likewise differs from the SS 0 that is sent.
    srv.Exec(QStringLiteral("UPDATE Schem SET Tol = 7.5, Symbol = 3 WHERE IdObject = 1 AND Id IN (20, 50)"));
    // Poly always sets "Tol", so it is taken out again; the valve below never had it, because Elem
    // does not write it.
    QJsonObject line = Without(Poly(20, 2, 0, 1.5, {kLinePts}), "Tol");
    line["LS"] = 4;
    const QJsonObject valve = With(Elem(50, 10, true, 0), "FS", 6);
    const TestSession::Outcome o = Save(*admin, Doc({line, valve}));
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    EXPECT_EQ(o.result.toInt(), 0);
    TRealPointsArr stored;
    ASSERT_TRUE(ReadPolylineFromBytes(Col(20, "Shape").toByteArray(), stored));
    EXPECT_EQ(stored, kLinePts);
    EXPECT_EQ((QVariantList{Col(20, "Tol").toDouble(), Col(20, "LineStyle"), Col(20, "Symbol")}), (QVariantList{7.5, 4, 3}));
    EXPECT_EQ((QVariantList{Col(50, "Tol").toDouble(), Col(50, "FillStyle"), Col(50, "Symbol")}), (QVariantList{7.5, 6, 3}));
}

TEST_F(GroupSave, ADocumentWithoutElementsChangesNothing)
{
    const QByteArray before = DbChecksum(srv);
    // A missing "Elems" and an empty one both count as success with nothing to do, unlike an
    // "Elems" of the wrong kind, which is refused in the next test.
    for (const char *text : {"{}", R"({"Elems":[]})"}) {
        SCOPED_TRACE(text);
        const TestSession::Outcome o = Save(*admin, QString::fromLatin1(text));
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        EXPECT_EQ(o.result.toInt(), 0);
    }
    EXPECT_EQ(DbChecksum(srv), before);
}

TEST_F(GroupSave, AMalformedDocumentIsRefusedWhole)
{
    // Stands first in many of the documents below. It could be saved by itself, so an unchanged
    // checksum proves that nothing is written before the whole document has been accepted.
    const QJsonObject good = Elem(10, 3, true, 0);
    const QJsonObject line = Poly(20, 2, 0, 1.5, {kLinePts});
    QJsonObject badCount = line;
    // The line has three points while the count claims four.
    badCount["Figures"] = QJsonArray{With(Figure(kLinePts), "XYCount", 4)};
    QJsonObject noY = line;
    noY["Figures"] = QJsonArray{With(Figure(kLinePts), "Points", QJsonArray{QJsonObject{{"x", 1}}})};
    QJsonObject pointWithFigures = good;
    pointWithFigures["Figures"] = line["Figures"];
    struct Row
    {
        const char *name;
        QString text;
    };
    // Each row departs from a valid document. 4294967296 is 2 to the power of 32, which would turn
    // into 0 if it were merely cut to 32 bits. The last three rows are well formed but name an
    // element that does not exist, has another type or belongs to another object.
    const Row rows[] = {
        {"not JSON", QStringLiteral("Elems")},
        {"an array", QStringLiteral("[]")},
        {"Elems not an array", QStringLiteral(R"({"Elems":{}})")},
        {"an element that is no object", Doc({good, 5})},
        {"Id missing", Doc({good, Without(line, "Id")})},
        {"Id a text", Doc({With(good, "Id", "10")})},
        {"Xmin not whole", Doc({With(good, "Xmin", 1.5)})},
        {"Xmin beyond 32 bits", Doc({With(good, "Xmin", 4294967296.0)})},
        {"IsFixed a number", Doc({With(good, "IsFixed", 1)})},
        {"g_type out of range", Doc({Poly(30, 6, 2, 1, {kSquarePts})})},
        {"SS missing", Doc({Without(good, "SS")})},
        {"a line without figures", Doc({Without(line, "Figures")})},
        {"a line with an empty figure list", Doc({With(line, "Figures", QJsonArray())})},
        {"XYCount not the number of points", Doc({badCount})},
        {"a point without y", Doc({noY})},
        {"a point element with figures", Doc({pointWithFigures})},
        {"an unknown element", Doc({good, Elem(99, 3, true, 0)})},
        {"an element of another type", Doc({good, Elem(20, 3, true, 0)})},
        {"an element of another object", Doc({good, Elem(70, 3, true, 0)})},
    };
    // One checksum serves all the rows, since each of them must leave the database as it was.
    const QByteArray before = DbChecksum(srv);
    for (const Row &r : rows) {
        // Names the row in a failure message, as all rows share the same checks.
        SCOPED_TRACE(r.name);
        const TestSession::Outcome o = Save(*admin, r.text);
        // A refused document is an ordinary answer with result 1, not a fault.
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        EXPECT_EQ(o.result.toInt(), 1);
        EXPECT_EQ(DbChecksum(srv), before);
    }
}

TEST_F(GroupSave, ElementsOutsideTheRightsAreRefused)
{
    const QByteArray before = DbChecksum(srv);
    // the read-only role may not call it at all
    auto viewer = Viewer(srv);
    TestSession::Outcome o = Save(*viewer, Doc({Elem(10, 3, true, 0)}));
    EXPECT_TRUE(o.fault);
    EXPECT_TRUE(o.text.startsWith(AccessDeniedPrefix)) << o.text.toStdString();
    // a contour the role only views: nothing of the document is stored
    srv.Run([](ServerEngine &e) {
        // Contour rights are checked for the editing role only once this switch is on; the next
        // statement then makes contour 3 view-only for it.
        e.Db().Exec("UPDATE AccRules SET CheckKontur = 1 WHERE IdRole = 1 AND ObjName = 'fn_Edit'");
        e.Db().Exec("INSERT INTO KonturRoles (IdKontur, IdRole, ViewOnly) VALUES (3, 1, 1)");
    });
    // The rule changes alter the checksum themselves, so a new one is needed to compare the
    // refused save with.
    const QByteArray withRules = DbChecksum(srv);
    // Element 10 in contour 1 comes before element 80 in the view-only contour 3, so a save that
    // stored elements one by one would already have changed 10.
    o = Save(*admin, Doc({Elem(10, 3, true, 0), Elem(80, 3, true, 0)}));
    EXPECT_TRUE(o.fault);
    EXPECT_TRUE(o.text.startsWith(AccessDeniedPrefix)) << o.text.toStdString();
    EXPECT_EQ(DbChecksum(srv), withRules);
    // Shows that the checksum does react to changed rows, without which the equal checksums above
    // would prove nothing.
    EXPECT_NE(before, withRules);
}
