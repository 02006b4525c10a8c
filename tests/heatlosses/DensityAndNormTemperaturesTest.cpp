// The water density table and the norm temperature table of the heat-loss calculator.
#include "heatlosses/PlotnostUnit.h"
#include "heatlosses/TPPeriodsDB.h"
#include <gtest/gtest.h>

namespace {

// Builds a table from one case's rows, so no case sees the rows of another.
TPlotnost_DB_Table Table(QVector<TPlotnost_DB_Rec> rows)
{
    TPlotnost_DB_Table t;
    t.SetRecords(std::move(rows));
    return t;
}

} // namespace

TEST(WaterDensity, LooksUpAtBetweenBelowAndAboveTheRows)
{
    const QVector<TPlotnost_DB_Rec> two{{40, 992.2}, {50, 988.0}};
    struct TCase
    {
        const char *name;
        QVector<TPlotnost_DB_Rec> rows;
        double T, expected;
    };
    // At 45 the value lies halfway: 992.2 + 5 / 10 * (988.0 - 992.2) = 990.1. At 40.02 the same
    // formula gives 992.1916. A zero density at a row that is needed makes the answer 0 instead of
    // a blend.
    const TCase cases[] = {
        {"between", two, 45, 990.1},
        {"within 0.01 of a row", two, 40.005, 992.2},
        {"just beyond 0.01 interpolates", two, 40.02, 992.2 + 0.02 / 10 * (988.0 - 992.2)},
        {"on the last row", two, 50, 988.0},
        {"below the table: the first row", two, 30, 992.2},
        {"above the table: the last row", two, 60, 988.0},
        {"rows out of order are sorted", {{50, 988.0}, {40, 992.2}}, 30, 992.2},
        {"empty table", {}, 45, 0},
        {"a zero density between", {{40, 0}, {50, 988.0}}, 45, 0},
        {"a zero density at a row", {{40, 992.2}, {50, 0}}, 50, 0},
        {"equal densities", {{40, 990}, {50, 990}}, 47, 990},
        {"one row", {{20, 998.2}}, 70, 998.2},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance is tight enough to tell a row hit from interpolation: at 40.005
        // interpolating would be off by 0.0021.
        EXPECT_NEAR(Table(c.rows).GetByTemp(c.T), c.expected, 1e-9);
    }
}

TEST(NormTemperatures, AddItemOverwritesTheSameRegimeAndKeepsArrivalOrder)
{
    // The arguments are period, network type, regime, then Rezhim_Pod, Temp_Pod and Temp_Obr.
    TPeriodsDB db;
    db.AddItem(7, 1, 10, 150, 110, 60);
    db.AddItem(7, 1, 11, 130, 100, 55);
    db.AddItem(7, 1, 10, 150, 112, 61);  // the same period, network type and regime
    db.AddItem(8, 1, 10, 150, 90, 50);
    db.AddItem(7, 2, 12, 95, 80, 60);
    ASSERT_EQ(db.Periods.size(), 2);
    const TPeriodNetDB n = db.GetNet(7, 1);
    ASSERT_EQ(n.Id, 1);
    // Five calls leave two regimes here: the repeated regime 10 replaced its values in place and
    // kept index 0 ahead of 11.
    ASSERT_EQ(n.Rezhims.size(), 2);
    EXPECT_EQ(n.Rezhims[0].Id, 10);
    EXPECT_EQ(n.Rezhims[0].Temp_Pod, 112);
    EXPECT_EQ(n.Rezhims[0].Temp_Obr, 61);
    EXPECT_EQ(n.Rezhims[1].Id, 11);
    EXPECT_EQ(n.Rezhims[1].Rezhim_Pod, 130);
    EXPECT_EQ(db.Periods[0].Nets.size(), 2);
    EXPECT_EQ(db.GetNet(8, 1).Rezhims[0].Temp_Pod, 90);
    // A missing network of a period and a missing period.
    EXPECT_EQ(db.GetNet(8, 2).Id, -1);
    // A miss is reported by Id -1 with no regimes, so a caller has to check the Id before indexing
    // Rezhims.
    EXPECT_TRUE(db.GetNet(8, 2).Rezhims.isEmpty());
    EXPECT_EQ(db.GetNet(9, 1).Id, -1);
}
