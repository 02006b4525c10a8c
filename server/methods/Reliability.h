#pragma once
// The reliability indicators of a heating network (ReliabilityMethods.cpp).
#include <QHash>
#include <QString>
#include <vector>

class MethodRegistry;
class SqlDb;

// Reliability(var IdNetwork, var IdIstok, var Options, var RouteEndId, var RoutePath, Mode):
// 1 computes and stores the caller's indicators of the source's network (or of the route's
// sections and end building), 0 positions dspDop on the pipe rows, 10 on the building rows.
void RegisterReliabilityMethods(MethodRegistry &r);
// Storage factors and minimum indoor temperatures of the demo's heated buildings.
void SeedDemoReliability(SqlDb &db, int idObject);

// The model's input: the pipes and buildings of one source's network (or route).
struct TReliabilityPipe
{
    int id = 0, a = 0, b = 0;
    double length = 0;           // m
    double diam[2] = {0, 0};     // mm, supply and return
    int years = 1;               // in service
    double zone[2] = {0, 0};     // m, the zone the cut-off search isolates, per line
};
struct TReliabilityBuilding
{
    int id = 0, tip = 1;
    double nagr = 0;   // Gcal/h
    double beta = 40;  // h
    double tmin = 12;  // °C
};
struct TReliabilityInput
{
    int source = 0;
    std::vector<TReliabilityPipe> pipes;
    std::vector<TReliabilityBuilding> buildings;
    double tempMin = 0, tempSr = 0, tnvoz = -26, tauHol = 0, hours = 8760;
};
struct TReliabilityPipeResult
{
    int id = 0;
    double lambda[2] = {0, 0}, omega[2] = {0, 0}, z[2] = {0, 0}, verSost[2] = {0, 0};
};
struct TReliabilityBuildingResult
{
    int id = 0;
    double p = 1, k = 1, nedootpusk = 0;
};
struct TReliabilityResult
{
    std::vector<TReliabilityPipeResult> pipes;
    std::vector<TReliabilityBuildingResult> buildings;
};

// Failure rate, 1/(km h), of a pipe in service for the given years (at least 1).
double ReliabilityLambda(int years);
// The indicators: per line ω = λ L / 1000, z = 6 (1 + (0.5 + 0.0015 l)(D / 1000)^1.2),
// P0 = 1 / (1 + Σ ω z), VerSost = P0 ω z; per building its path (the pipes whose failure cuts it
// from the source: bridges between them), the critical lines of the path (z above the allowed
// time β ln((20 - TempMin) / (Tmin - TempMin))), P = exp(-T Σ ω crit), K = 1 - (TauHol + T Σ (ω z)
// crit) / T and the undersupply T Σ (ω z) path Nagr (20 - TempSr) / (20 - Tnvoz). A building the
// pipes do not join to the source has no path.
TReliabilityResult ComputeReliability(const TReliabilityInput &in);
