// The columns of the independent heating, ventilation and two-stage hot-water systems that a
// session may change: each by its card's access group, the volume and notes of ventilation НВ
// under its state key and those of ventilation ВВ under its heat key; refused changes leave the
// rows as they were.
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>

namespace {

struct HeatSystemColumns : ::testing::Test
{
    void SetUp() override
    {
        garden = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QStringLiteral("Детский сад ул. Южная, 2")}).toInt();
        kontur = srv.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {garden}).toInt();
        auto admin = Admin(srv);
        for (int kind : {1, 7, 2, 3, 4, 13})
            EXPECT_FALSE(admin->Call(QStringLiteral("PotrSystems"), {garden, 1, kontur, 0, -1, kind, 1}).fault);
    }
    // Changes one column of the kind's system row in a new session: the apply's error count.
    int Change(int Kind, const char *Column, const QVariant &Value)
    {
        auto s = Admin(srv);
        if (s->Call(QStringLiteral("PotrSystems"), {garden, 1, kontur, 0, -1, Kind, 0}).fault)
            return -1;
        TClientDataSet &sys = s->dm.cdsPotrSystem;
        sys.Open();
        sys.Edit();
        sys.FieldByName(QLatin1String(Column)).SetValue(Value);
        sys.Post();
        const int errors = sys.ApplyUpdates(-1);
        sys.Close();
        return errors;
    }
    void Level(const char *Key, int Level)
    {
        srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName = ?"), {Level, QString::fromLatin1(Key)});
    }
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    int garden = 0, kontur = 0;
};

} // namespace

TEST_F(HeatSystemColumns, EachColumnFollowsItsCardsGroupPerKind)
{
    const struct
    {
        const char *key;
        int kind;
        const char *table, *column;
        QVariant value;
    } cases[] = {
        {"Dat_Potr_NZSO_Teplo", 1, "NezavisimSource", "Bak", 2},
        {"Dat_Potr_NZSO_Teplo", 1, "NezavisimSource", "Tau1", 95.0},
        {"Dat_Potr_Vvv_Teplo", 8, "VentVVSource", "ObemIspDoc", 2.5},
        {"Dat_Potr_Vvv_Teplo", 8, "VentVVSource", "DopInfo", QStringLiteral("калорифер")},
        {"Dat_Potr_Vvv_Teplo", 8, "VentVVSource", "Proizv", 1500.0},
        {"Dat_Potr_Vvv_DopInfo", 8, "VentVVSource", "Pred", QStringLiteral("Иванов")},
        {"Dat_Potr_Vnv_DopInfo", 7, "VentNVSource", "ObemIspDoc", 3.5},
        {"Dat_Potr_Vnv_DopInfo", 7, "VentNVSource", "DopInfo", QStringLiteral("приточная")},
        {"Dat_Potr_Vnv_DopInfo", 7, "VentNVSource", "Pred", QStringLiteral("Петров")},
        {"Dat_Potr_GVS2stup_Teplo", 3, "GVS2StupSource", "NagrS_ES", 12.5},
        {"Dat_Potr_Systems", 3, "GVS2StupSource", "IdVodPod2", 1},
        {"Dat_Potr_Systems", 2, "GVSparSource", "IdVodPod", 2},
        {"Dat_Potr_GVSpar_Teplo", 2, "GVSparSource", "StepNedogrev", 6.5},
        {"Dat_Potr_GVS2stup_Teplo", 3, "GVS2StupSource", "StepNedogrev", 4.5},
        {"Dat_Potr_GVSposlZSO_Teplo", 4, "GVSPoslZSOSource", "NagrGVS_Koef", 1.2},
        {"Dat_Potr_GVSposlZSO_Teplo", 4, "GVSPoslZSOSource", "LTempObr", 40.0},
        {"Dat_Potr_GVSposlZSO_Drossel", 4, "GVSPoslZSOSource", "LKol", 2},
        {"Dat_Potr_GVSposlZSO_Sopr", 4, "GVSPoslZSOSource", "Sopr2", 3.5},
        {"Dat_Potr_GVSposlNSO_Teplo", 13, "GVSPoslNSOSource", "StepNedogrevGVS", 5.0},
        {"Dat_Potr_GVSposlNSO_Teplo", 13, "GVSPoslNSOSource", "Bak", 1},
        {"Dat_Potr_GVSposlNSO_Drossel", 13, "GVSPoslNSOSource", "LDiam", 8.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const QString read = QStringLiteral("SELECT quote(%1) FROM %2 WHERE IdObject = 1 AND Id = ?").arg(QString::fromLatin1(c.column), QString::fromLatin1(c.table));
        const QString before = srv.Scalar(read, {garden}).toString();
        Level(c.key, 1);
        EXPECT_GT(Change(c.kind, c.column, c.value), 0);
        EXPECT_EQ(srv.Scalar(read, {garden}).toString(), before);
        Level(c.key, 2);
        EXPECT_EQ(Change(c.kind, c.column, c.value), 0);
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE IdObject = 1 AND Id = ?").arg(QString::fromLatin1(c.column), QString::fromLatin1(c.table)), {garden}),
                  c.value);
    }
    // The volume of ВВ does not follow its state key, nor that of НВ its heat key.
    Level("Dat_Potr_Vvv_DopInfo", 1);
    Level("Dat_Potr_Vnv_Teplo", 1);
    EXPECT_EQ(Change(8, "ObemIspDoc", 4.5), 0);
    EXPECT_EQ(Change(7, "ObemIspDoc", 5.5), 0);
}
