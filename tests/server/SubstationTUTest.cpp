// The technical conditions, additional conditions and connection requests of a substation on the
// stand-in server: the viewer reads them and every change it asks for is refused with nothing
// stored; the administrator's records belong to the substation named, a record of another
// substation is out of reach, an additional condition needs a condition of that substation, a
// deleted condition takes its additional conditions along, and the JSON texts stay as sent.
#include "MethodRegistry.h"
#include "ServerEngine.h"
#include "ServerTestKit.h"
#include <gtest/gtest.h>

namespace {

struct SubstationTU : ::testing::Test
{
    void SetUp() override
    {
        // Two substations of object 1, the first with the demo's records.
        srv.Run([](ServerEngine &e) {
            e.Db().Exec("INSERT OR IGNORE INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork, Cod) VALUES "
                        "(1, 15520, 301, 1, 1, 6, 'ТП-1'), (1, 15521, 301, 1, 1, 6, 'ТП-9')");
            SeedDemoSubstationTU(e.Db(), 1);
        });
        tp = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 301 AND Cod = 'ТП-1'")).toInt();
    }
    int Count(const char *Table, const QString &Where = QStringLiteral("1"))
    {
        return srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IdObject = 1 AND %2").arg(QLatin1String(Table), Where)).toInt();
    }
    TestServer srv;
    int tp = 0;
};

TEST_F(SubstationTU, TheViewerReadsAndChangesNothing)
{
    ASSERT_GT(tp, 0);
    auto viewer = Viewer(srv);
    // The session works in object 1.
    ASSERT_FALSE(viewer->Call(QStringLiteral("EL_Passp_Damages"), {0, tp, 0, 1, 0}).fault);
    const int tu = Count("EL_TU"), dop = Count("EL_DopTU"), req = Count("EL_ZPrisoed");
    for (const QVariantList &args : {QVariantList{0, tp, 0, 0}, QVariantList{0, tp, 15510, 10}, QVariantList{0, tp, 0, 20},
                                     QVariantList{15510, 0, 0, 2}})
        EXPECT_FALSE(viewer->Call(QStringLiteral("EL_Passp_TU"), args).fault);
    const QVariantList refused[] = {{0, tp, 0, 1},     {15510, tp, 0, 3},  {0, tp, 15510, 11},
                                    {15512, tp, 0, 13}, {0, tp, 0, 21},     {15515, tp, 0, 23}};
    for (const QVariantList &args : refused) {
        SCOPED_TRACE(args.last().toInt());
        const auto o = viewer->Call(QStringLiteral("EL_Passp_TU"), args);
        EXPECT_TRUE(o.fault);
        EXPECT_TRUE(o.text.startsWith(QStringLiteral("Отказано в доступе"))) << o.text.toStdString();
    }
    EXPECT_EQ(Count("EL_TU"), tu);
    EXPECT_EQ(Count("EL_DopTU"), dop);
    EXPECT_EQ(Count("EL_ZPrisoed"), req);
}

TEST_F(SubstationTU, RecordsBelongToTheirSubstation)
{
    ASSERT_GT(tp, 0);
    auto admin = Admin(srv);
    ASSERT_FALSE(admin->Call(QStringLiteral("EL_Passp_Damages"), {0, tp, 0, 1, 0}).fault);
    const auto call = [&](QVariantList args) { return admin->Call(QStringLiteral("EL_Passp_TU"), args); };
    // Not a substation, and an additional condition of another substation's condition.
    const int other = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 301 AND Id <> ?"), {tp}).toInt();
    ASSERT_GT(other, 0);
    EXPECT_EQ(call({0, 987654, 0, 1}).text, QStringLiteral("Подстанция не найдена"));
    EXPECT_EQ(call({0, other, 15510, 11}).text, QStringLiteral("Технические условия не найдены"));
    // Deletes name the substation: another one's delete removes nothing.
    EXPECT_EQ(call({15510, other, 0, 3}).result.toInt(), 0);
    EXPECT_EQ(call({15512, other, 0, 13}).result.toInt(), 0);
    EXPECT_EQ(call({15515, other, 0, 23}).result.toInt(), 0);
    EXPECT_EQ(Count("EL_TU", QStringLiteral("Id = 15510")), 1);
    // A new request is the substation's; a condition's delete takes its additions along.
    const auto made = call({0, tp, 0, 21});
    EXPECT_FALSE(made.fault) << made.text.toStdString();
    EXPECT_EQ(Count("EL_ZPrisoed", QStringLiteral("Id = %1 AND IdParent = %2").arg(made.result.toInt()).arg(tp)), 1);
    EXPECT_EQ(call({15510, tp, 0, 3}).result.toInt(), 1);
    EXPECT_EQ(Count("EL_DopTU", QStringLiteral("IdTab = 15510")), 0);
    EXPECT_EQ(Count("EL_DopTU", QStringLiteral("IdTab = 15511")), 1);
    // The lists: additions of one condition, requests of the substation.
    EXPECT_FALSE(call({0, tp, 15511, 10}).fault);
    EXPECT_TRUE(call({0, tp, 0, 7}).fault);
}

} // namespace
