#pragma once
// The colour rules of the modes over calculation results, apart from the rows they read: the
// disregulation coefficient's gradients, the consumers' head and drop classes, the pipes'
// specific-loss classes, widths by diameter, dash types by laying type and flow directions.
#include <QString>

// The ranges of the coefficients below and above 1 over every row (values of 0 and below and of
// exactly 1 take part in neither).
struct TKoefRange
{
    double MinLow = 10000, MaxLow = -10000, MinHigh = 10000, MaxHigh = -10000;
    void Add(double K);
    // "Пределы: 1-1", or "Пределы: " + MinLow + " - " + MaxHigh with two decimals.
    QString LimitsText() const;
};

struct TFillBorder
{
    int Fill = 0;
    int Border = 0;
};

// The colours of a coefficient K within Tolerance of 1, by the ranges; false for K of 0 and below
// (the element keeps its neutral colours).
bool KoefColours(const TKoefRange &Range, double K, double Tolerance, TFillBorder &Out);

// Consumers: the inlet drop is sufficient (by Sposob: 0 against the elevator's drop, else against
// the inlet's resistance).
bool PerepSufficient(int Sposob, double Napor, double Sopr, double PerepadElev);
// The return head's fill; Border is set only for the normal class (else 0).
TFillBorder UrovenObrColours(double Geo, double PotrVisota, double Napor, double MaxNaporObr);
// The water head's fill; false when the row has no head (start head not positive, end head 0).
bool NaporHVSFill(double NaporN, double NaporK, double Geo, double PotrVisota, bool IsGColonka, int &Fill);
int NaporDrainFill(double Napor, double Geo, double Rashod);
int NadezhFill(double P, double K);

// Pipes: the specific loss of a line in mm/m (single precision), -1 without flow or length.
float LineLoss(double Rashod, double Dlina, double Poteri);
// The line colour of a heat pipe by its lines' losses and presence; false: the pipe keeps its
// neutral colour.
bool HeatLossColour(float Sp, float So, bool IsPipeP, bool IsPipeO, double UdPot0, double UdPot1, double UdPot2, int &Colour);
// The line colour of a water pipe (its single line).
int WaterLossColour(float S, bool IsPipeP, double UdPot0, double UdPot1, double UdPot2);
int VelocityColour(double Velocity, double VelocityMin, double VelocityMax);
// The line width of a pipe of diameter D when the largest is Dmax: 22 for the largest, at least 1.
int DiamWidth(double Dmax, double D);
// The dash type of a laying type code.
int LayingLineType(int Tip);
// The flow direction of a heat pipe (+1, -1, 0 without flow) and of a single-line pipe.
int HeatFlowOrientation(bool IsPipeP, double RashodP, bool IsPipeO, double RashodO);
int LineFlowOrientation(bool IsPipe, double Rashod);
// A limit of the loss legend: shortest general form, the locale's decimal separator.
QString LimitText(double Value);
