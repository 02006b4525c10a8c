#pragma once
// The pump group of a heat source against its network: the head-flow curves of the group, of the
// group behind the throttle and behind the boiler equipment, of the network, the working points
// at the source's flow and the central orifice that balances the group and the network.
// Widget-free; the pump group dialog draws what it returns.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct TSourcePumpInput
{
    // The group: pumps, shut-off head of one pump (m), nominal flow (t/h), impeller resistance
    // (m·h²/t²), in series (else in parallel).
    std::optional<double> Kol, H0, Gnom, S;
    bool Series = false;
    // The source in the network: supply and return heads (m), supply flow (t/h), ground level (m)
    // and the boiler equipment's resistance (none counts as 0).
    std::optional<double> NaporP, NaporO, RashodP;
    double Geo = 0;
    std::optional<double> SoprSP;
    // Heads above the ground ("Абс. напоры" off) or absolute (the return head less Geo).
    bool AbsHeads = false;
};

struct TChartPoint
{
    double X = 0, Y = 0;
};

struct TChartBubble
{
    double X = 0, Y = 0, R = 0;
};

// The values of the last whole computation the orifice is worked out from (single precision).
struct TSourcePumpKept
{
    float G = 0, Hpump = 0, Hnet = 0, Hafter = 0;
};

struct TSourcePumpChart
{
    std::vector<TChartPoint> Group, Throttled, AfterBoiler, Network;
    // The working points at the source's flow: the group's, the network's, behind the boiler.
    std::vector<TChartBubble> GroupPoint, NetworkPoint, AfterPoint;
    double Step = 1;      // flow step of the curves, t/h
    double Sdr = 0;       // throttle resistance
    double Snet = 0;      // network resistance
    double AxisMax = 24;  // the flow axis' end
    // Empty when the computation ran to its end; else what failed (the curves keep their points).
    QString Error;
};

// Computes the curves; Kept takes the new group head at the flow, and the flow, network head and
// head behind the boiler only when the whole computation succeeds.
TSourcePumpChart BuildSourcePumpChart(const TSourcePumpInput &In, TSourcePumpKept &Kept);

// The text of "Центральная шайба" from the kept values, lines joined by "\n", numbers with two
// decimals and the orifice in whole millimetres, with the locale's separator.
QString CentralOrificeText(const TSourcePumpKept &Kept);
