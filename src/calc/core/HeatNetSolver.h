#pragma once
// Hydraulics and heat transport of a pipe network: the flows and heads of one line (supply or
// return) by the global gradient method, head losses by Darcy–Weisbach with Altshul's friction
// factor, and the water temperatures along the flows by Shukhov's law with flow-weighted mixing.
// Flows are in t/h, heads and losses in metres of water, lengths in metres, diameters and
// roughness in metres, temperatures in degrees Celsius.
#include "platform/core/TextError.h"
#include <functional>
#include <limits>
#include <vector>

// A network that cannot be calculated (no convergence, a singular system); the text is for the user.
class ECalcError : public ETextError
{
public:
    using ETextError::ETextError;
};

namespace heatcalc {

constexpr double kRho = 1000.0;  // kg/m3
constexpr double kG = 9.81;      // m/s2
constexpr double kWaterC = 4187; // J/(kg K)
constexpr double kNoHead = std::numeric_limits<double>::quiet_NaN();

struct TPipe
{
    int from = 0, to = 0;  // node indexes; positive flow goes from -> to
    double length = 0;     // m
    double diam = 0;       // inner diameter, m
    double rough = 0.0005; // equivalent roughness, m
    double localShare = 0; // local losses as a share of the linear ones (0.2 for 20 %)
};

struct TNetwork
{
    int nodeCount = 0;
    std::vector<TPipe> pipes;
    std::vector<double> demand;    // per node: t/h leaving the network there (negative: entering)
    std::vector<double> fixedHead; // per node: the head kept there, or kNoHead
};

struct TOptions
{
    double accuracy = 0.001;  // stop when no flow changes by more than this, t/h
    double temperature = 70;  // water temperature for the viscosity
    int maxIterations = 500;
    std::function<void(int iteration)> tick; // called twice each iteration; may raise to stop the run
};

struct TResult
{
    std::vector<double> flow;     // per pipe, t/h
    std::vector<double> loss;     // per pipe, head loss from -> to, m
    std::vector<double> velocity; // per pipe, m/s (signed as the flow)
    std::vector<double> lambda;   // per pipe, friction factor
    std::vector<double> head;     // per node, m
    int iterations = 0;
};

// Kinematic viscosity of water at t, m2/s.
double Viscosity(double t);
// Altshul's friction factor at roughness k and diameter d (m) and Reynolds number Re.
double AltshulLambda(double k, double d, double Re);
// Resistance S of a pipe at flow G (t/h) and viscosity nu: its loss is S * G * |G|.
double PipeResistance(const TPipe &p, double G, double nu, double *lambda = nullptr);
// Velocity of G t/h in a pipe of diameter d, m/s.
double Velocity(double G, double d);
// Head loss of G t/h (either sign) through pipe p by Darcy–Weisbach with Altshul's friction
// factor, water of density rho (kg/m3) and kinematic viscosity nu, m: 0 without flow or length;
// NaN without a diameter.
double DarcyHeadLoss(double G, const TPipe &p, double nu, double rho);

// Flows and heads of one line. Every node must reach a node of fixed head through the pipes;
// raises ECalcError when the iterations do not converge or the system is singular.
TResult SolveHydraulics(const TNetwork &net, const TOptions &opt);

// Thermal resistance of a pipe's insulation per metre, m K/W: ln((d + 2 delta)/d) / (2 pi lambda).
double InsulationResistance(double d, double delta, double lambdaIz);
// Shukhov: water of tin flowing G t/h through length L of resistance R to ground at t0.
double ShukhovOutlet(double tin, double t0, double L, double R, double G);
// Heat lost by that water, W.
double PipeHeatLoss(double tin, double t0, double L, double R, double G);

// Temperatures along the flows: water entering at a node (a fixed-head node feeding the line,
// or a negative demand) has that node's inletTemp; pipes cool it by Shukhov's law with their
// resistance R (m K/W) to ground at t0; nodes mix their inflows by flow. Node temperatures, and
// each pipe's outlet temperature in pipeOut.
std::vector<double> Temperatures(const TNetwork &net, const TResult &hydro, const std::vector<double> &inletTemp,
                                 const std::vector<double> &pipeR, double t0, std::vector<double> &pipeOut);
// The same with each pipe's own surroundings pipeT0 (sized as the pipes); t0 is the temperature
// of a node nothing flows into.
std::vector<double> Temperatures(const TNetwork &net, const TResult &hydro, const std::vector<double> &inletTemp,
                                 const std::vector<double> &pipeR, const std::vector<double> &pipeT0, double t0,
                                 std::vector<double> &pipeOut);

} // namespace heatcalc
