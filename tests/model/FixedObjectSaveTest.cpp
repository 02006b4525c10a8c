// Saving a point element against the stand-in server: its row, then the edges whose ends
// followed it in one group save (failures told, an empty list sends nothing), or the edges
// looking for their nodes; cancelling reloads the edges; the row's rectangle and point.
#include "PointTestKit.h"
#include "SchemServerKit.h"
#include "TestDM.h"
#include "UserTalk.h"
#include "model/SchemBounds.h"
#include "model/blob/GeomSQL.h"
#include "db/SqlDb.h"
#include "platform/ClientDataSet.h"
#include "shell/settings/VLSettings.h"

namespace {

// Tests SaveDepends alone, with edges built in memory and matching rows on the server. What an
// edit gathers in depends is what the save sends.
struct FixedObjectSaveTest : PolyFixture
{
    void SetUp() override
    {
        PolyFixture::SetUp();
        // a node and three pipes of the demo object in contour 1
        srv.Run([](ServerEngine &e) {
            // The rows are inserted without a Shape, so an empty result from Stored later means
            // that the edge was not written.
            e.Db().Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur) VALUES (1, 10, 3, 1), (1, 20, 2, 1), (1, 21, 2, 1), (1, 22, 2, 1)");
        });
        ConnectTestDM(srv);
        // Has to be on before a node enters edit, because that is when the list of following edges
        // is filled.
        ParamSet.AutoUsels = true;
    }
    void TearDown() override
    {
        delete DM;
        DM = nullptr;
        PolyFixture::TearDown();
    }
    // The origin is (0, 0), so the vertices given are absolute coordinates. Nusel belongs to the
    // first vertex and Kusel to the last, and a negative number means the node's outlet.
    TNodeEdge *Edge(int Id, int Nusel, int Kusel, const TRealPointsArr &Pts)
    {
        TNodeEdge *e = MakePoly<TNodeEdge>(obTruba, {0, 0}, {Pts}, Id);
        e->Nusel = Nusel;
        e->Kusel = Kusel;
        return e;
    }
    TRealPointsArr Stored(int Id)
    {
        TRealPointsArr pts;
        ReadPolylineFromBytes(srv.Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = ?"), {Id}).toByteArray(), pts);
        return pts;
    }

    TestServer srv;
};

} // namespace

// Three edges touch (100, 100), but edge 22 has no node number and so stays out of the list: edges
// are gathered by number and not by place. The offset (5, -5) takes the bound ends to (105, 95),
// and the ends on the far side stay where they were.
TEST_F(FixedObjectSaveTest, TheMovedEndsAreStoredByOneGroupSave)
{
    Edge(20, 10, 0, {{100, 100}, {200, 100}});
    Edge(21, 0, -10, {{50, 50}, {100, 100}}); // bound to the node's outlet
    Edge(22, 0, 0, {{100, 100}, {0, 0}});
    TTestFixed *node = Make<TTestFixed>(obTKam, 10, 100, 100);
    node->SetInEdit(true);
    ASSERT_EQ(node->depends.size(), 2u);
    node->OffsetObj(5, -5, true);

    TUserTalk talk;
    node->SaveDepends();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Stored(20), (TRealPointsArr{{105, 95}, {200, 100}}));
    EXPECT_EQ(Stored(21), (TRealPointsArr{{50, 50}, {105, 95}}));
    EXPECT_TRUE(Stored(22).empty()) << "an edge elsewhere is not written";
    // The bounding columns are stored along with the line: edge 21 now runs from x = 50 to x =
    // 105.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT XMax FROM Schem WHERE IdObject = 1 AND Id = 21")).toInt(), 105);
}

// Failure comes in two forms that give the user the same message: the server answers with a
// refusal, or the call does not get through. In the first, one unknown edge is enough to keep the
// valid edge 20 from being stored too.
TEST_F(FixedObjectSaveTest, RefusalsAndFailedCallsAreToldAndChangeNothing)
{
    const QString message = QStringLiteral("Ошибка сохранения! Необходимо перезагрузить комплекс!");
    Edge(20, 10, 0, {{100, 100}, {200, 100}});
    Edge(99, 10, 0, {{100, 100}, {0, 100}}); // unknown to the server
    TTestFixed *node = Make<TTestFixed>(obTKam, 10, 100, 100);
    node->SetInEdit(true);
    ASSERT_EQ(node->depends.size(), 2u);
    node->OffsetObj(5, 5, true);
    {
        TUserTalk talk;
        node->SaveDepends();
        EXPECT_EQ(talk.Boxes, QStringList{message}) << "the answer 1";
        EXPECT_TRUE(Stored(20).empty()) << "the document is refused whole";
    }
    {
        // a call that fails on the way
        node->depends.pop_back();
        // One edge is left in the list, so there is still something to send, and the closed
        // connection makes the call itself fail.
        DM->SConnection1.Close();
        TUserTalk talk;
        node->SaveDepends();
        EXPECT_EQ(talk.Boxes, QStringList{message});
    }
}

// Edge 20 is bound to the node, so it is the setting and not a lack of edges that leaves the list
// empty. Silence on a closed connection proves that no call was tried.
TEST_F(FixedObjectSaveTest, AnEmptyListSendsNothing)
{
    Edge(20, 10, 0, {{100, 100}, {200, 100}});
    TTestFixed *node = Make<TTestFixed>(obTKam, 10, 100, 100);
    // with AutoUsels off the list stays empty
    ParamSet.AutoUsels = false;
    node->SetInEdit(true);
    ASSERT_TRUE(node->depends.empty());
    DM->SConnection1.Close(); // a call would fail and say so
    TUserTalk talk;
    node->SaveDepends();
    EXPECT_TRUE(talk.Boxes.isEmpty());
}

// SaveXY fills the current row of a data set and does not send it anywhere. The Shape keeps the
// exact point, while the rectangle columns hold whole numbers.
TEST_F(FixedObjectSaveTest, TheRowTakesTheRectangleAndThePoint)
{
    using vlproto::FieldType;
    TTestFixed *node = Make<TTestFixed>(obTKam, 10, 100.4, 199.6);
    TClientDataSet ds;
    ds.CreateDataSet({{QStringLiteral("Id"), FieldType::Integer},
                      {QStringLiteral("Shape"), FieldType::Blob},
                      {QStringLiteral("XMin"), FieldType::Integer},
                      {QStringLiteral("XMax"), FieldType::Integer},
                      {QStringLiteral("YMin"), FieldType::Integer},
                      {QStringLiteral("YMax"), FieldType::Integer}},
                     {{10, QVariant(), 0, 0, 0, 0}});
    ds.First();
    // SaveXY needs the row in edit state. Post ends that state, which is why the second call
    // further down is refused.
    ds.Edit();
    // The bounds are shared by the whole program, so they are emptied first and afterwards reflect
    // this one point.
    ClearSchemBounds();
    TUserTalk talk;
    ASSERT_TRUE(node->SaveXY(ds));
    ds.Post();
    TRealPoint p;
    ASSERT_TRUE(ReadPointFromBytes(ds.FieldByName(u"Shape").AsBytes(), p));
    EXPECT_EQ(p, (TRealPoint{100.4, 199.6}));
    // the default 5 x 5 square about the point, rounded
    EXPECT_EQ((QVariantList{ds.FieldByName(u"XMin").AsInteger(), ds.FieldByName(u"XMax").AsInteger(),
                            ds.FieldByName(u"YMin").AsInteger(), ds.FieldByName(u"YMax").AsInteger()}),
              (QVariantList{98, 103, 197, 202}));
    // The scheme bounds grow by the rounded point (100, 200) and not by its rectangle, so minimum
    // and maximum are equal.
    EXPECT_EQ((QVariantList{SchemBounds.MaxX, SchemBounds.MaxY, SchemBounds.MinX, SchemBounds.MinY}), (QVariantList{100, 200, 100, 200}));

    // not in edit: the message, and False
    EXPECT_TRUE(talk.Boxes.isEmpty());
    EXPECT_FALSE(node->SaveXY(ds));
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка сохранения координат! Необходимо перезагрузить комплекс!")});
}

namespace {

// A node and two pipes ending on it, stored in the demo object, loaded into test classes.
struct FixedObjectRowSave : SchemServerFixture
{
    // Builds the same node and two pipes twice, as rows with shapes and as objects in memory. The
    // ids and coordinates of both sides must agree, or the tests would compare unrelated lines.
    void SetUp() override
    {
        SchemServerFixture::SetUp();
        srv.Run([](ServerEngine &e) {
            const QString insert = QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdNetwork, Shape) VALUES (1, ?, ?, 1, 1, ?)");
            e.Db().Exec(insert, {90010, 3, SavePointToBytes({100, 100})});
            e.Db().Exec(insert, {90020, 2, SavePolylineToBytes({{100, 100}, {200, 100}})});
            e.Db().Exec(insert, {90021, 2, SavePolylineToBytes({{50, 50}, {100, 100}})});
        });
        ParamSet.AutoUsels = true;
        // The list of checked edges is static and outlives a test, so entries from an earlier one
        // have to go.
        TCheckedEdge::Checked().clear();
        Node = Make<TTestFixed>(obTKam, 90010, 100, 100);
        Node->SetIdKontur(1);
        Node->SetIdNetwork(1);
        Out = Edge(90020, 90010, 0, {{100, 100}, {200, 100}});
        In = Edge(90021, 0, 90010, {{50, 50}, {100, 100}});
    }
    // The cast holds because Use makes the pipe list create objects of TCheckedEdge. Add(-1) gives
    // an object without its final number, which SetId then sets.
    TCheckedEdge *Edge(int Id, int Nusel, int Kusel, const TRealPointsArr &Pts)
    {
        auto *e = static_cast<TCheckedEdge *>(Use<TCheckedEdge>(obTruba).Add(-1));
        e->SetId(Id);
        e->Set({0, 0}, {Pts});
        e->Nusel = Nusel;
        e->Kusel = Kusel;
        return e;
    }
    QByteArray Shape(int Id) { return Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = ?"), {Id}).toByteArray(); }
    TRealPointsArr StoredLine(int Id)
    {
        TRealPointsArr pts;
        ReadPolylineFromBytes(Shape(Id), pts);
        return pts;
    }
    TRealPointsArr Line(const TCheckedEdge *E) { return AbsoluteFigures(*E)[0]; }

    TLocalSystems Systems;
    TTestFixed *Node = nullptr;
    TCheckedEdge *Out = nullptr;
    TCheckedEdge *In = nullptr;
};

} // namespace

// SaveToBase stores the node's row first and then, because edges followed, sends them together.
// The start of the outgoing pipe and the end of the incoming one both land on (110, 95).
TEST_F(FixedObjectRowSave, AMovedNodeIsStoredWithItsEdgesInOneGroupSave)
{
    Node->SetInEdit(true);
    ASSERT_EQ(Node->depends.size(), 2u);
    Node->OffsetObj(10, -5, true);
    CountCalls(QStringLiteral("SaveElements"), 1);
    ASSERT_TRUE(Node->SaveToBase(false));
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('\n')).toStdString();
    TRealPoint p;
    ASSERT_TRUE(ReadPointFromBytes(Shape(90010), p));
    EXPECT_EQ(p, (TRealPoint{110, 95}));
    EXPECT_EQ(StoredLine(90020), (TRealPointsArr{{110, 95}, {200, 100}}));
    EXPECT_EQ(StoredLine(90021), (TRealPointsArr{{50, 50}, {110, 95}}));
    // Two edges were stored, yet the server saw a single SaveElements call.
    EXPECT_EQ(Calls.value(0), 1);
    EXPECT_TRUE(TCheckedEdge::Checked().empty()) << "the edges followed the node";
    EXPECT_FALSE(Node->InEdit());
}

// The opposite branch of the save: with an empty list no edge is sent, and the edges bound to this
// node are told to look for their nodes instead.
TEST_F(FixedObjectRowSave, WithoutFollowingEdgesTheEdgesLookForTheirNodes)
{
    ParamSet.AutoUsels = false;
    Node->SetInEdit(true);
    ASSERT_TRUE(Node->depends.empty());
    Node->OffsetObj(10, 0, true);
    EXPECT_EQ(Line(Out)[0], (TRealPoint{100, 100})) << "nothing moves";
    CountCalls(QStringLiteral("SaveElements"), 1);
    ASSERT_TRUE(Node->SaveToBase(false));
    EXPECT_EQ(Calls.value(0), 0);
    // Each pair holds the edge's number and then the number of the node that was saved.
    EXPECT_EQ(TCheckedEdge::Checked(), (std::vector<std::pair<int, int>>{{90020, 90010}, {90021, 90010}}));
    EXPECT_EQ(StoredLine(90020), (TRealPointsArr{{100, 100}, {200, 100}}));
}

// The order matters here: if the node's own row cannot be written, its edges must not be sent, or
// they would end at a point the node never reached in the database.
TEST_F(FixedObjectRowSave, AnUnwritablePointLeavesTheRowAndTheEdges)
{
    Node->SetInEdit(true);
    // 3e9 is more than a 32-bit integer can hold, whose limit is 2147483647.
    Node->OffsetObj(3e9, 0, true); // beyond the rectangle columns
    CountCalls(QStringLiteral("SaveElements"), 1);
    EXPECT_FALSE(Node->SaveToBase(false));
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка сохранения координат! Необходимо перезагрузить комплекс!")});
    TRealPoint p;
    ASSERT_TRUE(ReadPointFromBytes(Shape(90010), p));
    EXPECT_EQ(p, (TRealPoint{100, 100}));
    EXPECT_EQ(Calls.value(0), 0);
    EXPECT_EQ(StoredLine(90020), (TRealPointsArr{{100, 100}, {200, 100}}));
}

// The edges have already moved in memory by the time of the cancel, so their lines are fetched
// from the server again, both in one LoadInfo call. The node returns to (100, 100) as well.
TEST_F(FixedObjectRowSave, CancellingReloadsTheEdgesThatFollowed)
{
    Node->SetInEdit(true);
    Node->OffsetObj(10, 10, true);
    ASSERT_EQ(Line(Out)[0], (TRealPoint{110, 110}));
    CountCalls(QStringLiteral("LoadInfo"), 1);
    Node->Cancel();
    EXPECT_EQ(Node->Position(), (TRealPoint{100, 100}));
    EXPECT_EQ(Line(Out), (TRealPointsArr{{100, 100}, {200, 100}}));
    EXPECT_EQ(Line(In), (TRealPointsArr{{50, 50}, {100, 100}}));
    EXPECT_EQ(Calls.value(0), 1);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('\n')).toStdString();

    // no list: nothing reloaded
    ParamSet.AutoUsels = false;
    Node->SetInEdit(true);
    Node->Cancel();
    // The count is still 1, so cancelling with an empty list made no further LoadInfo call.
    EXPECT_EQ(Calls.value(0), 1);

    // a reload that fails is told
    ParamSet.AutoUsels = true;
    srv.Run([](ServerEngine &e) { e.Methods().Replace(QStringLiteral("LoadInfo"), [](MethodContext &) -> QVariant { throw MethodError(QStringLiteral("нет")); }); });
    Node->SetInEdit(true);
    Node->OffsetObj(1, 1, true);
    Node->Cancel();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка отмены изменений! Необходимо перезагрузить комплекс!")});
}
