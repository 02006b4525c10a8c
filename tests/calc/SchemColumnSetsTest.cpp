// The column sets of the internal-scheme tables against the catalogue's index: counts, the first
// column (the element's caption in its scheme record, 120 wide; the pipe's two ends, 160 wide),
// the one key of the schemes, the valve's connection list and opening limits, the pipe's
// material with its diameter reset, the boilers' read-only columns and their load unit.
#include "calc/VLTables.h"
#include "calc/VLTablesCatalogue.h"
#include "platform/ClientDataSet.h"
#include "shell/access/AccRules.h"
#include "shell/settings/VLSettings.h"
#include <gtest/gtest.h>

namespace {

struct SchemColumnSets : ::testing::Test
{
    // The access rules and the settings are globals shared with other tests, so this test starts
    // from a list that holds one rule only, dat_tk_schem at level 2.
    void SetUp() override
    {
        AccRules.clear();
        AccRules.append({QStringLiteral("dat_tk_schem"), 2, false});
    }
    void TearDown() override
    {
        AccRules.clear();
        // The boilers' part leaves EdIzm at 1. Resetting it here also covers a test that a failed
        // ASSERT ends early.
        ParamSet.Tables.EdIzm = 0;
    }
    // The result points into the caller's array, so it is good only while cols lives and is not
    // refilled. An unknown field gives null.
    static const TColCapField *ByField(const TColsArr &cols, const char *field)
    {
        const int i = FindColumnByField(QString::fromLatin1(field), cols);
        return i < 0 ? nullptr : &cols[i];
    }
};

} // namespace

TEST_F(SchemColumnSets, CountsFirstColumnsAndTheOneKeyFollowTheIndex)
{
    struct Set
    {
        int code;
        const char *table, *first, *last;
        int width;
    };
    const Set sets[] = {{503, "Kam_Zads", "Наименование", "Степень открытия, доля", 120},
                        {504, "Kam_Reguls", "Наименование", "Дата посл. ремонта", 120},
                        {505, "Kam_Pipes", "Начальный узел", "Доля потерь", 160},
                        {506, "Kam_Shaibs", "Наименование", "Дата установки", 120},
                        {507, "Kam_PNS", "Наименование", "Изменение приходящего напора, м", 120},
                        {621, "Ist_Kotel", "Наименование", "Регистрационный №", 120}};
    for (const Set &s : sets) {
        SCOPED_TRACE(s.code);
        TColsArr cols;
        SetVLTableType(s.code, cols);
        // ASSERT returns from the whole test, so a wrong count in one set also skips the sets
        // after it. The first() and last() below need a filled array.
        ASSERT_EQ(cols.size(), FindVLTable(s.code)->Columns);
        EXPECT_EQ(cols.first().ColCap, QString::fromUtf8(s.first));
        EXPECT_EQ(cols.last().ColCap, QString::fromUtf8(s.last));
        EXPECT_EQ(cols.first().ColWidth, s.width);
        EXPECT_TRUE(cols.first().inParent);
        EXPECT_EQ(cols.first().Access, QStringLiteral("read"));
        // The pipe's first column is a node, not the caption of a scheme record. Its table is left
        // to the loop below, which demands Kam_Pipes of it unless its field is Caption.
        if (s.code != 505)
            EXPECT_EQ(cols.first().Table, QStringLiteral("TK_Schem"));
        for (const TColCapField &c : cols) {
            EXPECT_TRUE(c.isVisible) << c.ColCap.toStdString();
            // The comparison is case sensitive: a column has to carry Dat_TK_Schem in this
            // spelling, although SetUp writes the rule in lower case.
            EXPECT_TRUE(c.Access == QLatin1String("read") || c.Access == QLatin1String("Dat_TK_Schem")) << c.Access.toStdString();
            if (c.Field != QLatin1String("Caption"))
                EXPECT_EQ(c.Table, QString::fromLatin1(s.table)) << c.Field.toStdString();
        }
    }
}

TEST_F(SchemColumnSets, ValvesPipesAndBoilersKeepTheirOwnRules)
{
    TColsArr valves;
    SetVLTableType(503, valves);
    const TColCapField *join = ByField(valves, "Prisoed");
    ASSERT_NE(join, nullptr);
    // List equality covers the order too, so a connection type that changes its position fails
    // here.
    EXPECT_EQ(join->strValues, (QStringList{"???", "фланц", "муфтовое", "приварное"}));
    const TColCapField *step = ByField(valves, "Step");
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->IsMin && step->IsMax);
    EXPECT_EQ(step->MaxValue, 1);

    // The setting has to be in place before SetVLTableType fills the columns; the diameter's
    // caption and field below are those expected with IspDiam at 1.
    ParamSet.Tables.IspDiam = 1;
    TColsArr pipes;
    SetVLTableType(505, pipes);
    const TColCapField *mat = ByField(pipes, "IdDiamTab"), *diam = ByField(pipes, "IdDiam");
    ASSERT_TRUE(mat && diam);
    EXPECT_EQ(mat->FieldCap, QStringLiteral("MatCap"));
    EXPECT_EQ(mat->ColWidth, 160);
    EXPECT_EQ(mat->Binds, QStringList{QStringLiteral("IdDiam")});
    // Only the presence of the trigger is checked; the test does not run it.
    ASSERT_TRUE(mat->AfterUpdateTrigger);
    EXPECT_EQ(diam->ColCap, QStringLiteral("Диаметр условный, мм"));
    EXPECT_EQ(diam->FieldCap, QStringLiteral("DiamU"));
    EXPECT_EQ(diam->fSubType, stpFloat);
    EXPECT_TRUE(ByField(pipes, "Dlina")->inParent);
    // TearDown resets EdIzm alone, so this setting goes back to 0 here.
    ParamSet.Tables.IspDiam = 0;

    // the boilers' brand and numbers are read only; the power follows the load unit
    ParamSet.Tables.EdIzm = 1;
    TColsArr boilers;
    SetVLTableType(621, boilers);
    for (const char *f : {"Marka", "StanNumber", "RegNumber"})
        EXPECT_EQ(ByField(boilers, f)->Access, QStringLiteral("read")) << f;
    EXPECT_EQ(ByField(boilers, "Marka")->ColWidth, 120);
    EXPECT_EQ(ByField(boilers, "RegNumber")->ColWidth, 100);
    EXPECT_TRUE(ByField(boilers, "Power")->ColCap.endsWith(QStringLiteral("ГКал/ч"))) << ByField(boilers, "Power")->ColCap.toStdString();
    EXPECT_DOUBLE_EQ(ByField(boilers, "NomPower")->Koef, 0.001);
}
