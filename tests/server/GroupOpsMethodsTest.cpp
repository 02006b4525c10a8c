// MoveSchemElems on the stand-in server (listed elements into a contour or a network, buffer zones
// as free polygons) and CopyElement's placing of a copy: each call all or nothing.
#include "ServerTestKit.h"
#include "model/blob/GeomSQL.h"
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// Each test gets its own fixture, and so its own TestServer holding three known elements and one
// admin session. A test sends MoveSchemElems or CopyElement through the session, then reads the
// rows back with SQL directly on the server, so the check does not depend on the methods under
// test. Table-driven tests keep one server for all their cases, so they either seed again or
// measure the state before each case. A refused call must both report a fault and leave the rows
// as they were.
struct GroupOps : ::testing::Test
{
    void SetUp() override
    {
        Seed();
        admin = Admin(srv);
        // the session works in the demo object
        admin->Call(QStringLiteral("NetWorkTypes"), {0, 0});
    }
    // Elements 10 (a chamber), 30 (a free line) and 60 (a text) of the demo object in contour 1.
    void Seed()
    {
        // The delete comes first so that Seed can run again between table cases and put moved
        // elements back. Only these three rows are restored; other rows of the object stay as they
        // are.
        srv.Run([](ServerEngine &e) {
            e.Db().Exec(QStringLiteral("DELETE FROM Schem WHERE IdObject = 1 AND Id IN (10, 30, 60)"), {});
            e.Db().Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdNetwork, Shape, XMin, XMax, YMin, YMax) VALUES "
                                       "(1, 10, 3, 1, 1, ?, 100, 100, 200, 200), (1, 30, 6, 1, 0, ?, 0, 10, 0, 10), "
                                       "(1, 60, 1000, 1, 0, ?, 5, 5, 5, 5)"),
                        {SavePointToBytes({100, 200}), SavePolylineToBytes({{0, 0}, {10, 10}}), SavePointToBytes({5, 5})});
        });
    }
    // The column name is pasted into the statement because SQL cannot bind a name as a parameter;
    // only the Id is bound.
    QVariant Col(int id, const char *column)
    {
        return srv.Scalar(QStringLiteral("SELECT %1 FROM Schem WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(column)), {id});
    }
    // One string for the whole object in Id order, with parts such as "10:1:1,30:1:0". It shows a
    // changed contour or network and an added or removed row, but not a changed shape or colour.
    QString Digest()
    {
        return srv.Scalar(QStringLiteral("SELECT group_concat(Id || ':' || IdKontur || ':' || IdNetwork, ',') FROM "
                                         "(SELECT * FROM Schem WHERE IdObject = 1 ORDER BY Id)"))
            .toString();
    }
    // Declared before the session, so the session is destroyed first, while its server still
    // exists.
    TestServer srv;
    std::unique_ptr<TestSession> admin;
};

} // namespace

TEST_F(GroupOps, ListedElementsMoveIntoAContourOrANetworkAllOrNothing)
{
    struct Case
    {
        const char *what;
        // In call order: buffer radius, buffer colour, target, element list, mode. The target is a
        // contour in mode 0, a layer in mode 3 and a network in modes 1, 2 and 4.
        QVariantList args;
        bool fault;
        int id;
        const char *column;
        int value;
    };
    // For a refused call the expected value is the seeded one. In "(10,999)" element 10 alone
    // could move, so its staying in contour 1 shows that the list is not carried out in part. An
    // empty list is accepted and moves nothing.
    const Case cases[] = {
        {"into contour 3", {0, 0, 3, "(10,30)", 0}, false, 30, "IdKontur", 3},
        {"no contour", {0, 0, 0, "(10)", 0}, true, 10, "IdKontur", 1},
        {"an unknown element refuses the list", {0, 0, 3, "(10,999)", 0}, true, 10, "IdKontur", 1},
        {"a list without parentheses", {0, 0, 3, "10,30", 0}, true, 10, "IdKontur", 1},
        {"a list with text", {0, 0, 3, "(10;1)", 0}, true, 10, "IdKontur", 1},
        {"a contour of no object", {0, 0, 77, "(10)", 0}, true, 10, "IdKontur", 1},
        {"network elements", {0, 0, 2, "(10)", 1}, false, 10, "IdNetwork", 2},
        {"a free line is no network element", {0, 0, 2, "(30)", 1}, true, 30, "IdNetwork", 0},
        {"a network of another object", {0, 0, 99, "(10)", 1}, true, 10, "IdNetwork", 1},
        {"free lines into network 0", {0, 0, 0, "(30)", 4}, false, 30, "IdNetwork", 0},
        {"free lines into network 3", {0, 0, 3, "(30)", 4}, false, 30, "IdNetwork", 3},
        {"texts", {0, 0, 2, "(60)", 2}, false, 60, "IdNetwork", 2},
        {"a text is no line", {0, 0, 2, "(60)", 4}, true, 60, "IdNetwork", 0},
        {"an empty list", {0, 0, 3, "()", 0}, false, 10, "IdKontur", 1},
    };
    for (const Case &c : cases) {
        // Without a new seed the first case would leave 10 and 30 in contour 3, and the next case,
        // which expects 1, would fail.
        Seed();
        const QString before = Digest();
        const TestSession::Outcome o = admin->Call(QStringLiteral("MoveSchemElems"), c.args);
        EXPECT_EQ(o.fault, c.fault) << c.what << ": " << o.text.toStdString();
        EXPECT_EQ(Col(c.id, c.column).toInt(), c.value) << c.what;
        // The probed column covers one element; the digest covers every row of the object.
        if (c.fault)
            EXPECT_EQ(Digest(), before) << c.what;
    }
}

TEST_F(GroupOps, TheReadOnlyRoleMovesNothing)
{
    auto viewer = Viewer(srv);
    const QString before = Digest();
    // The targets are ones that would show: contour 2 or network 2 differs from element 10's own
    // 1, and a buffer zone made on layer 1 would add a row to the digest.
    for (int mode : {0, 1, 3})
        EXPECT_TRUE(viewer->Call(QStringLiteral("MoveSchemElems"), {2.0, 255, mode == 3 ? 1 : 2, "(10)", mode}).fault) << mode;
    EXPECT_EQ(Digest(), before);
}

TEST_F(GroupOps, BufferZonesBecomeFreePolygonsOfTheLayer)
{
    const int before = srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1")).toInt();
    // Zero, a negative number and a text are no radius. The row count is compared after all the
    // refusals, so a polygon left by one of them would be seen.
    for (const QVariant &radius : {QVariant(0.0), QVariant(-1.0), QVariant(QStringLiteral("abc"))})
        EXPECT_TRUE(admin->Call(QStringLiteral("MoveSchemElems"), {radius, 255, 1, "(10)", 3}).fault) << radius.toString().toStdString();
    EXPECT_TRUE(admin->Call(QStringLiteral("MoveSchemElems"), {2.0, 255, 4, "(10)", 3}).fault) << "a raster layer holds no elements";
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1")).toInt(), before);

    const TestSession::Outcome o = admin->Call(QStringLiteral("MoveSchemElems"), {2.0, 255, 2, "(10,30)", 3});
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    // The result is the number of zones made, one for each listed element.
    EXPECT_EQ(o.result.toInt(), 2);
    // 60 is the highest seeded Id, so the search starts above it; the lowest polygon found there
    // is the zone around element 10, as its rectangle below confirms.
    const int point = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Id > 60 AND Tip = 6")).toInt();
    // The one colour argument fills both colour columns, and the zone takes contour 1 from its
    // element.
    EXPECT_EQ((QVariantList{Col(point, "IdLayer"), Col(point, "Color"), Col(point, "ColorBorder"), Col(point, "IdKontur")}),
              (QVariantList{2, 255, 255, 1}));
    TGeometryPolygon g;
    ASSERT_TRUE(g.ReadFromBytes(Col(point, "Shape").toByteArray()));
    double area = 0;
    // Shoelace sum over the edges from j to i. Starting j at the last point includes the closing
    // edge, which adds nothing if the ring already repeats its first point. The sign depends on
    // the ring's direction, hence the abs below.
    for (size_t i = 0, j = g.pix.size() - 1; i < g.pix.size(); j = i++)
        area += (g.pix[j].X + g.pix[i].X) * (g.pix[j].Y - g.pix[i].Y);
    area = std::abs(area) / 2;
    // The circle of radius 2 has an area of about 12.57. A polygon with its corners on the circle
    // is always a little smaller, and 99 percent, about 12.44, takes a regular one of at least 26
    // corners.
    EXPECT_GT(area, 0.99 * std::numbers::pi * 4);
    EXPECT_LT(area, std::numbers::pi * 4);
    // The point (100, 200) widened by the radius 2 on each side.
    EXPECT_EQ((QVariantList{Col(point, "XMin"), Col(point, "XMax"), Col(point, "YMin"), Col(point, "YMax")}),
              (QVariantList{98, 102, 198, 202}));
}

TEST_F(GroupOps, ACopyLandsShiftedInTheGivenContourAndNetwork)
{
    struct Case
    {
        const char *options;
        bool fault;
        TRealPoint at;
        int xMin;
    };
    // X and Y count only together with inNewKoord=1: 100 + 5 = 105 and 200 - 3 = 197, while the
    // same X and Y without it leave the copy on the original. An unknown key and a number that
    // cannot be read refuse the call.
    const Case cases[] = {
        {"BaseNew=0, withLabels=1", false, {100, 200}, 100},
        {"BaseNew=0, withLabels=1, inNewKoord=1, X=5, Y=-3", false, {105, 197}, 105},
        {"BaseNew=0, withLabels=1, X=5, Y=-3", false, {100, 200}, 100},
        {"BaseNew=0, withLabels=1, WithSystems=1", false, {100, 200}, 100},
        {"BaseNew=0, Colour=1", true, {}, 0},
        {"BaseNew=0, X=five", true, {}, 0},
    };
    for (const Case &c : cases) {
        // Copies of earlier cases stay in the table, so the highest Id is read anew each time; a
        // copy must exceed it and a refusal must leave it.
        const int last = srv.Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1")).toInt();
        const TestSession::Outcome o = admin->Call(QStringLiteral("CopyElement"), {10, 1, 1, 2, 3, QString::fromLatin1(c.options), 3});
        EXPECT_EQ(o.fault, c.fault) << c.options << ": " << o.text.toStdString();
        const int copy = srv.Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1")).toInt();
        if (c.fault) {
            EXPECT_EQ(copy, last) << c.options;
            continue;
        }
        // Stops here if no copy was made, as the checks below would otherwise read an older row.
        ASSERT_GT(copy, last) << c.options;
        TRealPoint p;
        ASSERT_TRUE(ReadPointFromBytes(Col(copy, "Shape").toByteArray(), p));
        EXPECT_EQ(p, c.at) << c.options;
        EXPECT_EQ(Col(copy, "XMin").toInt(), c.xMin) << c.options;
        // The 2 and 3 in the call are the network and the contour of the copy.
        EXPECT_EQ((QVariantList{Col(copy, "IdKontur"), Col(copy, "IdNetwork")}), (QVariantList{3, 2})) << c.options;
    }
    // the original stays where it was
    EXPECT_EQ(Col(10, "IdKontur").toInt(), 1);
    // A text of no network copied while a network is active stays in none.
    const TestSession::Outcome text = admin->Call(QStringLiteral("CopyElement"), {60, 1, 1, 2, 3, QStringLiteral("BaseNew=0"), 1000});
    ASSERT_FALSE(text.fault) << text.text.toStdString();
    // Network 2 was passed here too, but the text's own network is 0 and that is kept; the contour
    // does change to 3.
    EXPECT_EQ((QVariantList{Col(text.result.toInt(), "IdKontur"), Col(text.result.toInt(), "IdNetwork")}), (QVariantList{3, 0}));
}

TEST_F(GroupOps, APipeCopiedWithItsLabelsTakesTheValvesOfItsEnds)
{
    // Pipe 40 from node 10 to node 11 with a valve at each end.
    srv.Run([](ServerEngine &e) {
        SqlDb &db = e.Db();
        db.Exec(QStringLiteral("DELETE FROM Schem WHERE IdObject = 1 AND Id = 40"), {});
        db.Exec(QStringLiteral("DELETE FROM Zadvizhki WHERE IdObject = 1"), {});
        db.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdNetwork, Shape, XMin, XMax, YMin, YMax) "
                               "VALUES (1, 40, 2, 1, 1, ?, 100, 120, 200, 200)"),
                {SavePolylineToBytes({{100, 200}, {120, 200}})});
        // The end node is stored as -11 while its valve names node 11, so valves are matched to
        // the ends without the sign.
        db.Exec(QStringLiteral("INSERT OR REPLACE INTO Uchastki (IdObject, Id, Nusel, Kusel) VALUES (1, 40, 10, -11)"), {});
        db.Exec(QStringLiteral("INSERT INTO Zadvizhki (IdObject, Id, IdTK, IdPipe, Pod, StepP, Obr, StepO) VALUES "
                               "(1, 1, 10, 40, 1, 0.5, 0, 1), (1, 2, 11, 40, 0, 1, 1, 0.25)"),
                {});
    });
    struct Case
    {
        const char *options;
        const char *valves; // of the copy: node:Pod:StepP:Obr:StepO
    };
    // The valve at node 10 moves to the new start 70 with its settings 1, 0.5, 0, 1; the one at
    // node 11 moves to 71, although Kusel is -71. An end given as 0 gets no valve.
    const Case cases[] = {
        {"BaseNew=0, withLabels=1, Nusel=70, Kusel=-71", "70:1:0.5:0:1.0,71:0:1.0:1:0.25"},
        {"BaseNew=0, withLabels=1, Nusel=70, Kusel=0", "70:1:0.5:0:1.0"},
        {"BaseNew=0, withLabels=1, Nusel=0, Kusel=0", ""},
        // a split's copy: the valves stay with the pipe they stand on
        {"BaseOld=0, BaseNew=0, Nusel=72, Kusel=-11", ""},
    };
    for (const Case &c : cases) {
        const TestSession::Outcome o = admin->Call(QStringLiteral("CopyElement"), {40, 1, 1, 1, 1, QString::fromLatin1(c.options), 2});
        ASSERT_FALSE(o.fault) << c.options << ": " << o.text.toStdString();
        const int copy = srv.Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1")).toInt();
        // group_concat over no rows gives NULL, which IFNULL turns into the empty text expected
        // for a copy without valves. The order by node puts 70 before 71.
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT IFNULL(group_concat(v, ','), '') FROM (SELECT IdTK || ':' || Pod || ':' || StepP || ':' "
                                            "|| Obr || ':' || StepO AS v FROM Zadvizhki WHERE IdObject = 1 AND IdPipe = ? ORDER BY IdTK)"),
                             {copy})
                      .toString(),
                  QString::fromLatin1(c.valves))
            << c.options;
    }
    // the original's valves stay
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1 AND IdPipe = 40")).toInt(), 2);
}
