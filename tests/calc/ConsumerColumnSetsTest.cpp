// The column sets of the consumers', line sections' and life periods' tables against the
// catalogue's index: counts, first and last headers, the load unit in the headers, the keys by
// system prefix and suffix, the load triples' binds only while the recalculation is on, the
// supporting orifice's composed key, the read-only columns and the hidden ones without a rule.
#include "calc/VLTables.h"
#include "calc/VLTablesCatalogue.h"
#include "platform/ClientDataSet.h"
#include "shell/access/AccRules.h"
#include "shell/settings/VLSettings.h"
#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct ConsumerColumnSets : ::testing::Test
{
    void SetUp() override { Rules({}); }
    void TearDown() override
    {
        AccRules.clear();
        ParamSet.Tables.EdIzm = 0;
        ParamSet.Tables.AutoCalcNagr = false;
    }
    static void Rules(const QStringList &keys, quint8 level = 2)
    {
        AccRules.clear();
        for (const QString &k : keys)
            AccRules.append({k.toLower(), level, false});
        std::sort(AccRules.begin(), AccRules.end(), [](const TAccRules &a, const TAccRules &b) { return a.RuleName < b.RuleName; });
    }
    // Every key the columns of a set use, for a user with rules on all of them.
    static QStringList KeysOf(int code)
    {
        TColsArr cols;
        SetVLTableType(code, cols);
        QStringList keys;
        for (const TColCapField &c : cols)
            if (c.Access != QLatin1String("read") && !keys.contains(c.Access))
                keys << c.Access;
        return keys;
    }
    static const TColCapField *ByField(const TColsArr &cols, const char *field)
    {
        for (const TColCapField &c : cols)
            if (c.Field == QLatin1String(field))
                return &c;
        return nullptr;
    }
};

} // namespace

TEST_F(ConsumerColumnSets, CountsHeadersAndKeysFollowTheIndex)
{
    struct Set
    {
        int code;
        const char *last, *prefix;
    };
    const Set sets[] = {{0, "Наличие регулятора", "Dat_Potr_NZSO_"},       {1, "Наличие регулятора", "Dat_Potr_ZSO_"},
                        {2, "Наличие регулятора", "Dat_Potr_GVSpar_"},     {3, "Наличие регулятора", "Dat_Potr_GVS2stup_"},
                        {4, "Диаметр подп. шайб, мм.", "Dat_Potr_GVSdros_"}, {5, "Наличие регулятора", "Dat_Potr_GVSposlZSO_"},
                        {7, "Наличие регулятора", "Dat_Potr_Vnv_"},        {8, "Наличие регулятора", "Dat_Potr_Vvv_"},
                        {9, "Наличие регулятора", "Dat_Potr_GVSpredZSO_"},  {10, "Наличие регулятора", "Dat_Potr_GVSposlNSO_"},
                        {12, "Изменение приходящего напора, м", "Dat_PotrHydro_"}, {13, "Высота, м", "Dat_Potr_VvodInfo"},
                        {300, "Глубина выпуска, м", "Dat_Potr_VvodInfo"}, {1000, "Коэффициент тепловой аккумуляции", "Dat_Potr_DopInfo"},
                        {310, "Проверен", "Dat_ELECTRO_AirLine"},        {311, "Проверен", "Dat_ELECTRO_KabLine"},
                        {10000, "Конец периода", "Dat_Pasports"}};
    for (const Set &s : sets) {
        SCOPED_TRACE(s.code);
        Rules(KeysOf(s.code));
        TColsArr cols;
        SetVLTableType(s.code, cols);
        ASSERT_EQ(cols.size(), FindVLTable(s.code)->Columns);
        EXPECT_EQ(cols.last().ColCap, QString::fromUtf8(s.last));
        EXPECT_TRUE(cols.first().inParent);
        EXPECT_EQ(cols.first().ColWidth, 160);
        for (const TColCapField &c : cols) {
            EXPECT_TRUE(c.isVisible) << c.ColCap.toStdString();
            EXPECT_TRUE(c.Access == QLatin1String("read") || c.Access.startsWith(QLatin1String(s.prefix))) << c.Access.toStdString();
        }
    }
}

TEST_F(ConsumerColumnSets, LoadColumnsTakeTheUnitAndTheTriplesTheirBindsOnlyWithRecalculation)
{
    for (int unit : {0, 1})
        for (bool recalc : {false, true}) {
            SCOPED_TRACE(unit * 10 + recalc);
            ParamSet.Tables.EdIzm = quint8(unit);
            ParamSet.Tables.AutoCalcNagr = recalc;
            TColsArr cols;
            SetVLTableType(3, cols);
            const TColCapField *es = ByField(cols, "NagrS_ES"), *koef = ByField(cols, "NagrS_Koef"), *load = ByField(cols, "SNagr");
            ASSERT_TRUE(es && koef && load);
            EXPECT_EQ(load->ColCap, QStringLiteral("Совмещ. тепл. нагрузка, ") + (unit ? QStringLiteral("ГКал/ч") : QStringLiteral("МКал/ч")));
            EXPECT_DOUBLE_EQ(load->Koef, unit ? 0.001 : 1.0);
            EXPECT_DOUBLE_EQ(koef->Koef, 1.0);
            EXPECT_EQ(es->Binds, recalc ? (QStringList{QStringLiteral("SNagr"), QStringLiteral("NagrS_Koef")}) : QStringList());
            EXPECT_EQ(koef->Binds, recalc ? (QStringList{QStringLiteral("SNagr"), QStringLiteral("NagrS_ES")}) : QStringList());
            EXPECT_EQ(bool(es->AfterUpdateTrigger), recalc);
            // the product of the second triple writes its own load only
            if (recalc) {
                TClientDataSet ds;
                ds.CreateDataSet({{QStringLiteral("SNagr"), vlproto::FieldType::Float}, {QStringLiteral("NagrS_ES"), vlproto::FieldType::Float},
                                  {QStringLiteral("NagrS_Koef"), vlproto::FieldType::Float}, {QStringLiteral("RNagr"), vlproto::FieldType::Float}},
                                 {{0.0, 1000.0, 0.5, 77.0}});
                ds.First();
                ds.Edit();
                TIshNode row;
                auto v = TIshValue::Create(TFType::tpFloat, &row);
                EXPECT_TRUE(koef->AfterUpdateTrigger(ds, *v));
                EXPECT_DOUBLE_EQ(ds.FieldByName("SNagr").AsFloat(), 500);
                EXPECT_DOUBLE_EQ(ds.FieldByName("RNagr").AsFloat(), 77);
            }
        }
}

TEST_F(ConsumerColumnSets, ParentFieldsAndReadOnlyColumns)
{
    TColsArr cols;
    SetVLTableType(1, cols);
    for (const char *f : {"Podpor", "DiamPodpor"}) {
        const TColCapField *c = ByField(cols, f);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Table, QStringLiteral("PipesIn"));
        EXPECT_TRUE(c->IsParentId);
        EXPECT_TRUE(c->GetFieldForQuery().contains(QStringLiteral("\"WhereId\":\"Cod='Zav' AND ParentId\""))) << c->GetFieldForQuery().toStdString();
    }
    // the floors: a parent field of the inlet in the outlets' table, the row's own in the inlets'
    SetVLTableType(300, cols);
    EXPECT_TRUE(ByField(cols, "Etazh")->IsParentId);
    EXPECT_EQ(ByField(cols, "Etazh")->Table, QStringLiteral("VvodInfo"));
    SetVLTableType(13, cols);
    EXPECT_FALSE(ByField(cols, "Etazh")->IsParentId);
    EXPECT_EQ(ByField(cols, "Geo")->Table, QStringLiteral("Schem"));
    // the hot-water and bypass orifices of table 9 keep the default key
    SetVLTableType(9, cols);
    for (const char *f : {"KolGVS", "DiamGVS", "KolBypass", "DiamShBypass"})
        EXPECT_EQ(ByField(cols, f)->Access, QStringLiteral("read")) << f;
    // without a rule for the orifices' key those columns are hidden, the rest shown
    Rules({QStringLiteral("Dat_Potr_ZSO_Teplo")});
    SetVLTableType(1, cols);
    EXPECT_FALSE(ByField(cols, "Kol")->isVisible);
    EXPECT_TRUE(ByField(cols, "Nagr")->isVisible);
    EXPECT_TRUE(ByField(cols, "AbonNumber")->isVisible);
    // the life periods without a rule show the names only
    SetVLTableType(10000, cols);
    EXPECT_FALSE(ByField(cols, "DateB")->isVisible);
    EXPECT_TRUE(cols[1].isVisible);
    // unknown codes stay empty
    for (int code : {6, 11, 9999}) {
        SetVLTableType(code, cols);
        EXPECT_TRUE(cols.isEmpty()) << code;
    }
}
