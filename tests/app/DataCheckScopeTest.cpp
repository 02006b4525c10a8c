// The scope id the data checks send: the active contour or the active source by the user's
// setting, negated when the calculation takes the dependent sources along.
#include "app/DataChecks.h"
#include "model/ObjectsManadger.h"
#include "shell/settings/VLSettings.h"
#include <gtest/gtest.h>

TEST(DataCheckScope, ContourOrSourceBySettingNegatedWithDependants)
{
    TObjectModelScope model;
    const TParamSet saved = ParamSet;
    ObjectsManadger->ActiveKontur.Id = 5;
    ObjectsManadger->ActiveIstok.Id = 7;
    struct Case
    {
        quint8 by, calcIsts;
        int expected;
    } cases[] = {{0, 0, 5}, {0, 1, -5}, {1, 0, 7}, {1, 1, -7}, {2, 0, 7}};
    for (const Case &c : cases) {
        ParamSet.ProblemElementsBy = c.by;
        ParamSet.Raschet.CalcIsts = c.calcIsts;
        EXPECT_EQ(ProblemScopeId(), c.expected) << int(c.by) << "/" << int(c.calcIsts);
    }
    ParamSet = saved;
}
