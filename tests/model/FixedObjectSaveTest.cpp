// Saving a point element against the stand-in server: the edges whose ends followed it are
// written by one group save, its failures are told to the user, an empty list sends nothing; the
// row's rectangle and point.
#include "PointTestKit.h"
#include "TestDM.h"
#include "UserTalk.h"
#include "model/SchemBounds.h"
#include "model/blob/GeomSQL.h"
#include "platform/ClientDataSet.h"
#include "shell/settings/VLSettings.h"

namespace {

struct FixedObjectSaveTest : PolyFixture
{
    void SetUp() override
    {
        PolyFixture::SetUp();
        // a node and three pipes of the demo object in contour 1
        srv.Run([](ServerEngine &e) {
            e.Db().Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur) VALUES (1, 10, 3, 1), (1, 20, 2, 1), (1, 21, 2, 1), (1, 22, 2, 1)");
        });
        ConnectTestDM(srv);
        ParamSet.AutoUsels = true;
    }
    void TearDown() override
    {
        delete DM;
        DM = nullptr;
        PolyFixture::TearDown();
    }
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
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT XMax FROM Schem WHERE IdObject = 1 AND Id = 21")).toInt(), 105);
}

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
        DM->SConnection1.Close();
        TUserTalk talk;
        node->SaveDepends();
        EXPECT_EQ(talk.Boxes, QStringList{message});
    }
}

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
    ds.Edit();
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
    EXPECT_EQ((QVariantList{SchemBounds.MaxX, SchemBounds.MaxY, SchemBounds.MinX, SchemBounds.MinY}), (QVariantList{100, 200, 100, 200}));

    // not in edit: the message, and False
    EXPECT_TRUE(talk.Boxes.isEmpty());
    EXPECT_FALSE(node->SaveXY(ds));
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка сохранения координат! Необходимо перезагрузить комплекс!")});
}
