#pragma once
// The pipe books of the stand-in server (PipeBookMethods.cpp): UchDiametrs, UchZakladkaColors,
// PipesVelocity, Prices and the planning-period modes of SetPeriod.
#include "Access.h"
#include <QVariant>
#include <vector>

class MethodContext;
class MethodRegistry;
class SqlDb;

void RegisterPipeBookMethods(MethodRegistry &r);
// SetPeriod(0, 0, var Id, 0, 0, Mode) with the modes 10 (list), 11 (new), 12 (one), 13 (delete);
// raises for another mode.
QVariant PlanningPeriods(MethodContext &c);
// The access rules of those modes.
std::vector<MethodRule::Mode> PlanningPeriodRules();
// The demo rows: the materials' properties, ceramics, particles, velocities, planning periods,
// a price list. Runs after the pipe cards' demo rows.
void SeedDemoPipeBooks(SqlDb &db);
