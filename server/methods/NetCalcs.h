#pragma once
// The water, drainage, waste and electric calculations of the stand-in server: each walks the
// network of its source over the object's edges, computes, and writes its results in place of
// the caller's rows in one transaction (a failed or stopped run keeps the old ones).
#include "HeatCalc.h"

// Share of the daily consumption drawn in hour aTime (1..24) of day kind aDay (0 weekday,
// 1 Saturday, 2 Sunday, 3 holiday), as a coefficient of the mean hour (the 24 of a day average 1).
double HourlyCoefficient(int aDay, int aTime);

// The part-full flow of a circular pipe by Manning: diameter d (m), slope, roughness n, flow q
// (m3/s). Filling angle (rad; 2 pi full), velocity (m/s); full is set when q exceeds what the
// pipe carries at its best filling (the velocity is then that of the full section).
struct TPartFull
{
    double angle = 0, velocity = 0, filling = 0; // filling: depth / diameter
    bool full = false;
};
TPartFull ManningPartFull(double d, double slope, double n, double q);

// Water supply (result codes 0 done, 3 failed), drainage, waste and electric (0 done, 1 failed):
// the lines telling why a run failed go through addMsg.
int RunWaterCalc(SqlDb &db, int idObject, int idUser, int idIstok, int idNetwork, int mode, const TCalcOptions &opt,
                 const TCalcProgress &p, const std::function<void(const QString &)> &addMsg);
int RunDrainCalc(SqlDb &db, int idObject, int idUser, int idIstok, int idNetwork, const TCalcOptions &opt, const TCalcProgress &p,
                 const std::function<void(const QString &)> &addMsg);
int RunWasteCalc(SqlDb &db, int idObject, int idUser, int idNetwork, const TCalcOptions &opt, const TCalcProgress &p,
                 const std::function<void(const QString &)> &addMsg);
int RunElectroCalc(SqlDb &db, int idObject, int idUser, int idIstok, int idNetwork, const TCalcOptions &opt, const TCalcProgress &p,
                   const std::function<void(const QString &)> &addMsg);

// What keeps the water (2), drainage (3) or electric (5) network of a source from being calculated.
std::vector<TCalcFinding> FindNetDataErrors(SqlDb &db, int idObject, int idIstok, int idNetwork, int base, bool checkDiams);

// The demo's input of the four calculations: joined ends, diameters, slopes, flows, heads,
// loads, brands.
void SeedDemoNetCalcInput(SqlDb &db, int idObject);
