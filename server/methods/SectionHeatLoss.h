#pragma once
// The heat loss of one pipe section, its two lines computed together: the normative loss from a
// table of q by nominal diameter and temperature, the calculated loss by the thermal resistances
// of insulation, surface, ground or channel. Pure arithmetic: the server's methods read the rows.
#include <QString>
#include <QStringList>
#include <vector>

// Laying types of a section (UchInfo.ProklType).
enum TLaying : int { lyNone = 0, lyChannel = 1, lyAir = 2, lyChannelLess = 3, lyBasement = 4, lyRoom = 5 };

// Heat transfer coefficient of a surface to air, W/(m2 K).
constexpr double kSurfaceAlpha = 11.6;
// Ground conductivity when the source sets none, W/(m K).
constexpr double kDefaultGroundLambda = 1.74;

struct TLossLine
{
    bool present = false;
    double L = 0;          // length, m
    double beta = 0;       // share of losses in fittings
    double s = 1;          // insulated share of the length, 0..1
    double dn = 0;         // outer diameter, m
    double delta = 0;      // insulation thickness, m
    double lambdaIz = 0;   // insulation conductivity, W/(m K)
    double tau = 0;        // coolant temperature, C
    double diamU = 0;      // nominal diameter, mm (normative table)
};

struct TLossSection
{
    int laying = lyNone;
    double tAir = 0;           // surroundings of air, basement and room sections, C
    double tGround = 0;        // ground, C
    double lambdaGround = kDefaultGroundLambda;
    double depth = 0;          // h, m: the lines' axis (channel-less) or the channel's axis
    double distance = 0;       // b, m, between the lines' centres
    double width = 0, height = 0;  // channel, m
    TLossLine line[2];
};

// Calculated loss: false when a present line has no outer diameter or the laying is none (the
// text says why); qW the loss per metre, W/m; mcal the section's loss, Mcal/h.
struct TCalcLoss
{
    bool ok = false;
    double qW[2] = {0, 0};
    double mcal[2] = {0, 0};
    QStringList formula;
};
TCalcLoss CalculatedLoss(const TLossSection &s);

// The one loss law of a section's lines, which the pipe card, the network's losses and the
// calculation's thermal step all use: each present line's resistance per metre of its length
// with its fittings, m K/W, at the section's temperatures (two lines in the ground or a channel
// share their heat: the resistance is the temperature difference over that line's loss), and the
// surroundings' temperature t. A section without a laying loses through its insulation (none:
// 50 mm of 0.05 W/(m K)) to the ground. An infinite resistance loses nothing; ok false when a
// laid section cannot be computed (CalculatedLoss).
struct TLineLaw
{
    bool ok = false;
    double R[2] = {0, 0};
    double t = 0;
};
TLineLaw LineLaw(const TLossSection &s);
// Heat lost by line l, W, of water entering at tin with G t/h: the flow's cooling by Shukhov's
// law over the line's length; G 0 the steady loss of a full pipe. 0 for an absent line.
double LineHeatLoss(const TLossSection &s, const TLineLaw &law, int l, double tin, double G);

// The surroundings' temperature of a section as the laying puts it (channel and channel-less:
// the ground).
double SurroundingTemperature(const TLossSection &s);

// One row of a normative table.
struct TNormRow
{
    double diamU = 0, temp = 0, q = 0;
};
// q, kcal/(m h), of a table at a nominal diameter and temperature: linear in temperature within
// each bracketing diameter, then linear in diameter; false when the diameter lies outside.
bool NormQ(const std::vector<TNormRow> &rows, double diamU, double temp, double &q);

// A normative table as its reference book keeps it: TipTemper 0 rows by the coolant's
// temperature, 1 by its difference from the surroundings; TipTable 0 one-pipe rows (TempP,
// PoteriP serve either line), 1 two-pipe rows (TempP, PoteriP the supply's, TempO, PoteriO the
// return's); TipPoteri 0 summed rows (PoteriP of both lines at their mean temperature, the mean
// of TempP and TempO).
struct TNormTableRow
{
    double diam = 0, tempP = 0, tempO = 0, poteriP = 0, poteriO = 0;
};
struct TNormTable
{
    int tipTemper = 0, tipTable = 0, tipPoteri = 1;
    std::vector<TNormTableRow> rows;
};

// Normative loss, Mcal/h: code 0 done, 10 no table (or one of an unknown layout), 50 a diameter
// outside the table.
struct TNormLoss
{
    int code = 10;
    double mcal[2] = {0, 0};
    QStringList formula;
};
// table null: no table. A summed table's q of both lines at their mean temperature is split by
// their temperature differences from the surroundings; with one line it is that line's.
// withFormula false: the numbers only, no formula lines.
TNormLoss NormativeLoss(const TLossSection &s, const TNormTable *table, bool withFormula = true);
