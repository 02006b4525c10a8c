// The user-defined parameters of the element metadata from the stand-in server: every type's
// definitions read in one call, each element taking those of its own type in their order, and a
// type read again alone.
#include "SchemServerKit.h"
#include "model/MetaElements.h"
#include <atomic>

namespace {

struct MetaUserParams : SchemServerFixture
{
    void SetUp() override
    {
        SchemServerFixture::SetUp();
        srv.Exec("INSERT INTO DopParams (Id, ObjType, Cap, aType, OrderNum) VALUES (51, 5, 'Б', 0, 2), (52, 5, 'А', 1, 1), "
                 "(53, 2, 'В', 4, 0), (54, 9999, 'Чужой', 0, 0)");
        srv.Run([calls = calls](ServerEngine &e) {
            ServerMethod original = e.Methods().Find(QStringLiteral("DopParams"))->method;
            e.Methods().Replace(QStringLiteral("DopParams"), [calls, original](MethodContext &c) {
                ++*calls;
                return original(c);
            });
        });
        fromServer = MetaElements.ReadUserParamsFromServer;
        MetaElements.ReadUserParamsFromServer = true;
    }
    void TearDown() override
    {
        // the elements as the document alone gives them
        MetaElements.ReadUserParamsFromServer = false;
        MetaElements.Fill();
        MetaElements.ReadUserParamsFromServer = fromServer;
        SchemServerFixture::TearDown();
    }
    // The ids of the user-defined fields of every element of a type, one list an element.
    static QStringList UserIds(int Type)
    {
        QStringList lists;
        for (const auto &e : MetaElements.Elements) {
            if (e->aType != Type || e->IsGost())
                continue;
            QStringList ids;
            for (const TMetaField &f : e->Fields)
                if (f.Group == gtUser)
                    ids << QString::number(f.Id);
            lists << ids.join(QLatin1Char(','));
        }
        return lists;
    }
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    bool fromServer = true;
};

} // namespace

TEST_F(MetaUserParams, EveryTypeInOneCallEachElementWithItsOwnInOrder)
{
    MetaElements.Load_XML();
    MetaElements.Fill();
    EXPECT_EQ(calls->load(), 1);
    const QStringList fives = UserIds(5), twos = UserIds(2);
    ASSERT_FALSE(fives.isEmpty());
    ASSERT_FALSE(twos.isEmpty());
    for (const QString &ids : fives)
        EXPECT_EQ(ids, QStringLiteral("52,51"));
    for (const QString &ids : twos)
        EXPECT_EQ(ids, QStringLiteral("53"));
    // the demo's own definitions of type 1, in the order of the type's rows
    const QString ones =
        srv.Scalar("SELECT group_concat(Id) FROM (SELECT Id FROM DopParams WHERE ObjType = 1 ORDER BY OrderNum, Id)").toString();
    ASSERT_FALSE(ones.isEmpty());
    for (const QString &ids : UserIds(1))
        EXPECT_EQ(ids, ones);
    const TMetaElement *five = nullptr;
    for (const auto &e : MetaElements.Elements)
        if (e->aType == 5 && !five)
            five = e.get();
    const TMetaField &first = *std::find_if(five->Fields.begin(), five->Fields.end(), [](const TMetaField &f) { return f.Group == gtUser; });
    EXPECT_EQ(first.Cap, QStringLiteral("А"));
    EXPECT_EQ(first.aType, tpFloat);
    EXPECT_EQ(first.Alies, QStringLiteral("ПП_52"));
    // the shared dataset is left closed and unfiltered
    EXPECT_FALSE(DM->cdsDop.Active());
    EXPECT_FALSE(DM->cdsDop.Filtered());
    EXPECT_TRUE(DM->cdsDop.Filter().isEmpty());

    // one type read again: a new definition reaches it, the others keep theirs
    srv.Exec("INSERT INTO DopParams (Id, ObjType, Cap, aType, OrderNum) VALUES (55, 5, 'Д', 0, 3)");
    srv.Exec("DELETE FROM DopParams WHERE Id = 53");
    MetaElements.UpdateUserParams(5);
    for (const QString &ids : UserIds(5))
        EXPECT_EQ(ids, QStringLiteral("52,51,55"));
    for (const QString &ids : UserIds(2))
        EXPECT_EQ(ids, QStringLiteral("53"));
}
