#pragma once
// The colouring modes over the results of the last calculation: their row queries and the demo
// results.
#include <QString>

class SqlDb;

// The query of a result mode (consumer modes of group 1, pipe modes of groups 2, 22 and 23) over
// the user's results, "%1" standing for the scope condition over the element rows "s"; empty for
// any other group and mode.
QString ResultModeSql(int group, int mode, int idUser);

// Results for every user on the object's heating, water and drainage networks, chosen so that
// every class of every result mode shows.
void SeedDemoCalcResults(SqlDb &db, int idObject);
// The heating calculation of a generated object's network (its input made by
// GenerateHeatCalcInput) at -10 for the first user, copied to every user; nothing without a
// joined boiler house. Raises std::runtime_error when the calculation fails.
void GenerateCalcResults(SqlDb &db, int idObject);
