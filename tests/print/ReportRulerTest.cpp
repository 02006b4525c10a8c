// The designer's rulers count millimetres from the margin for any grid step; a step that is not
// positive draws no ticks.
#include "print/report/ReportRuler.h"
#include <gtest/gtest.h>

TEST(ReportRuler, TicksReadMillimetresFromTheMargin)
{
    const double mm = 96 / 25.4; // pixels of a millimetre at 96 dpi
    struct Case
    {
        const char *name;
        double origin, step, stepMM;
        int length;
        std::vector<std::pair<int, double>> ticks; // position, label
    };
    const Case cases[] = {
        {"5 mm grid, margin 10 mm in", 10 * mm, 5 * mm, 5, 100, {{0, -10}, {19, -5}, {38, 0}, {57, 5}, {76, 10}, {94, 15}}},
        {"10 mm grid", 10 * mm, 10 * mm, 10, 100, {{0, -10}, {38, 0}, {76, 10}}},
        {"margin scrolled out of view", -30 * mm, 10 * mm, 10, 60, {{0, 30}, {38, 40}}},
        {"zero step", 10, 0, 5, 100, {}},
        {"negative step", 10, -5, 5, 100, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<int, double>> got;
        for (const TRulerTick &t : RulerTicks(c.origin, c.step, c.length, c.stepMM))
            got.push_back({t.Pos, t.Label});
        ASSERT_EQ(got.size(), c.ticks.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.ticks[i].first) << i;
            EXPECT_NEAR(got[i].second, c.ticks[i].second, 1e-9) << i;
        }
    }
}
