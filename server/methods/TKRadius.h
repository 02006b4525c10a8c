#pragma once
// The supply radius records of heat chambers (TKRadiuses) and the radius computation.
#include <QString>
#include <vector>

class MethodRegistry;
class SqlDb;

// One diameter of a material for the radius computation: inner diameter DiamV and nominal DiamU,
// mm, and q, the normative loss of the supply and return lines together per metre, kcal/(m h)
// (not valid: the normative table does not reach that diameter).
struct TRadiusDiam
{
    double diamV = 0, diamU = 0;
    bool qValid = false;
    double q = 0;
};

struct TRadiusInput
{
    double Q = 0;                  // load, Gcal/h
    double tau1 = 0, tau2 = 0;     // supply and return temperatures, C
    double k = 0.5;                // roughness, mm
    double dopuskTP = 0;           // allowed heat losses, %
    double dopuskGP = 0;           // allowed hydraulic losses, mm/m
    std::vector<TRadiusDiam> diams;   // ascending by DiamV
};

struct TRadiusResult
{
    double R = 0;                  // km; 0 when no diameter fits
    int chosen = -1;               // index into diams, -1 none
    QString diamsR;                // {"Diams":[{"V":..,"R":..}, ...]}
};

// Specific hydraulic loss, mm/m, of G t/h of water in a pipe of inner diameter dMm, mm, with
// roughness kMm, mm; negative when the roughness leaves no friction factor.
double RadiusPipeLoss(double G, double dMm, double kMm);
// The radius of a load by the smallest diameter whose loss is within the allowed one and the
// table of value pairs by diameter (the largest load each diameter takes and its radius).
TRadiusResult ComputeTKRadius(const TRadiusInput &In);

// TKRadiuses(Id, IdTK, IdNetwork, 0, Mode) over the session's object, into dspDop:
// 0 the chamber's records with the captions of their network, source, price book, material and
// period group; 1 an empty answer whose one inserted row becomes the chamber's next record; 2 the
// record Id for editing; 3 deletes it; 4 the sources that feed the chamber in the network by the
// last network determination (every source of the network when none is stored), Id and Cod;
// 5 computes the record's radius R and its table DiamsR and stores them;
// TKRadiuses(YearFrom, YearTo, IdNetwork, IdIstok, Mode) over the records of those years of the
// source in the network (any network for 0): 6 IdTK, R, Color; 7 Id, IdTK, Cap (the chamber's),
// PriceCap, aYear, Q, MaterialCap, ProklType, DopuskTP, DopuskGP, R. Changes need
// "Dat_TK_Params" or "fn_Edit" at Edit level in the chamber's contour.
void RegisterTKRadiusMethods(MethodRegistry &r);
// A radius record at the demo's chamber ТК-1, and records of ТК-2 and ТК-3 for 2020 to 2025.
void SeedDemoTKRadius(SqlDb &db, int idObject);
