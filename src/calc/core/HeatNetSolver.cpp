/*
 * Computes steady flow in a pipe network and then how the water cools along it. SolveHydraulics
 * repeatedly linearises the head loss of the pipes, solves a sparse system for the unknown heads
 * and corrects the flows from them. Temperatures needs that finished result, because it visits
 * nodes in falling order of head and follows the signs of the flows. A positive flow runs from a
 * pipe's from node to its to node, and a positive demand leaves the network. Flows are in t/h, so
 * dividing by 3.6 gives kg/s.
 */
#include "calc/core/HeatNetSolver.h"
#include <Eigen/Sparse>
#include <Eigen/SparseCholesky>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace heatcalc {

namespace {

constexpr double kPi = 3.14159265358979323846;

double Area(double d) { return kPi * d * d / 4; }

} // namespace

// Kinematic viscosity of water in m²/s for t in °C: 1.78e-6 at 0, and at 100 the divisor is 6.58,
// which gives about 2.7e-7.
double Viscosity(double t) { return 1.78e-6 / (1 + 0.0337 * t + 0.000221 * t * t); }

// k and d must be in the same unit, and Re above zero. For k/d = 0.005 and Re = 68000 the sum is
// 0.006 and the factor about 0.031; at large Re only the roughness still counts.
double AltshulLambda(double k, double d, double Re) { return 0.11 * std::pow(k / d + 68 / Re, 0.25); }

double Velocity(double G, double d) { return G / 3.6 / kRho / Area(d); }

double DarcyHeadLoss(double G, const TPipe &p, double nu, double rho)
{
    // Written as a negation so that a NaN diameter is caught too. The test comes before the one
    // for zero flow, so a pipe without a diameter gives NaN even when still.
    if (!(p.diam > 0))
        return std::numeric_limits<double>::quiet_NaN();
    // At zero flow Re is 0, the friction factor infinite and its product with v² NaN, hence the
    // early return.
    if (G == 0 || p.length == 0)
        return 0;
    const double v = std::fabs(G) / 3.6 / rho / Area(p.diam);
    const double l = AltshulLambda(p.rough, p.diam, v * p.diam / nu);
    return l * p.length / p.diam * (1 + p.localShare) * v * v / (2 * kG);
}

// Returns S in h = S·G·|G|. S depends on G itself through the friction factor, so it has to be
// taken anew whenever the flow changes.
double PipeResistance(const TPipe &p, double G, double nu, double *lambda)
{
    // The friction factor of a still pipe is taken at a tiny flow: the loss stays finite.
    const double g = std::max(std::fabs(G), 1e-9);
    const double Re = std::fabs(Velocity(g, p.diam)) * p.diam / nu;
    const double l = AltshulLambda(p.rough, p.diam, Re);
    if (lambda)
        *lambda = l;
    // h = l (L/d)(1 + share) v^2 / 2g with v = G / (3.6 rho A).
    const double a = Area(p.diam);
    return l * p.length / p.diam * (1 + p.localShare) / (2 * kG) / (3.6 * kRho * a) / (3.6 * kRho * a);
}

TResult SolveHydraulics(const TNetwork &net, const TOptions &opt)
{
    const int n = net.nodeCount;
    const int m = int(net.pipes.size());
    for (const TPipe &p : net.pipes)
        if (p.from < 0 || p.from >= n || p.to < 0 || p.to >= n || !(p.diam > 0) || !(p.length > 0))
            throw ECalcError(QStringLiteral("Неверные данные участка сети: длина и диаметр должны быть больше нуля"));
    // Unknown heads get consecutive indexes.
    std::vector<int> unknown(n, -1);
    // A NaN in fixedHead marks an unknown head: heads NaN, 50, NaN give the indexes 0, -1, 1 and
    // nu = 2.
    int nu = 0;
    for (int i = 0; i < n; ++i)
        if (std::isnan(net.fixedHead[i]))
            unknown[i] = nu++;
    // Without a fixed head the heads are defined only up to a common constant, and the system has
    // no single solution.
    if (nu == n)
        throw ECalcError(QStringLiteral("В сети нет узла с заданным напором"));
    const double visc = Viscosity(opt.temperature);
    TResult r;
    // The starting flows need not balance at the nodes: the balance is built into the equations,
    // so the first solve brings it in.
    r.flow.assign(m, 1.0);
    r.loss.assign(m, 0);
    r.velocity.assign(m, 0);
    r.lambda.assign(m, 0);
    r.head = net.fixedHead;
    std::vector<double> S(m), g(m), h(m);
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt;
    Eigen::SparseMatrix<double> L(nu, nu);
    std::vector<Eigen::Triplet<double>> trip;
    trip.reserve(size_t(4 * m));
    Eigen::VectorXd rhs(nu);
    // Keeps the slope of a nearly still pipe off zero, where g would be infinite. An accuracy of
    // 0.01 gives a floor of 1e-6.
    const double qFloor = std::max(1e-7, opt.accuracy * 1e-4);
    bool analysed = false;
    int reachedAt = 0;
    double lastChange = 0;
    for (int it = 1; it <= opt.maxIterations; ++it) {
        if (opt.tick)
            opt.tick(it);
        trip.clear();
        rhs.setZero();
        for (int i = 0; i < n; ++i)
            if (unknown[i] >= 0)
                rhs[unknown[i]] = -net.demand[i];
        for (int j = 0; j < m; ++j) {
            const TPipe &p = net.pipes[j];
            const double q = r.flow[j];
            S[j] = PipeResistance(p, q, visc, &r.lambda[j]);
            h[j] = S[j] * q * std::fabs(q);
            // The inverse slope of the loss curve, since dh/dq = 2S|q|. With S = 0.5 and q = 4, h
            // is 8 and g is 0.25.
            g[j] = 1 / (2 * S[j] * std::max(std::fabs(q), qFloor));
            // The linearised flow is c + g·(Hfrom - Hto), so c is its part free of the heads: 4 -
            // 0.25·8 = 2 in the same example. It moves to the right side, with opposite signs at
            // the two ends.
            const double c = q - g[j] * h[j];
            const int a = unknown[p.from], b = unknown[p.to];
            if (a >= 0) {
                rhs[a] -= c;
                trip.emplace_back(a, a, g[j]);
            }
            if (b >= 0) {
                rhs[b] += c;
                trip.emplace_back(b, b, g[j]);
            }
            if (a >= 0 && b >= 0) {
                trip.emplace_back(a, b, -g[j]);
                trip.emplace_back(b, a, -g[j]);
            }
            // A known head is no unknown of the system, so its term goes to the right side. A pipe
            // between two fixed heads adds nothing here, yet its flow is still corrected below.
            if (a >= 0 && b < 0)
                rhs[a] += g[j] * net.fixedHead[p.to];
            if (b >= 0 && a < 0)
                rhs[b] += g[j] * net.fixedHead[p.from];
        }
        // Repeated entries are added up, which gathers the diagonal from the pipes at a node and
        // joins parallel pipes.
        L.setFromTriplets(trip.begin(), trip.end());
        // The same pipes fill the same places in each iteration, so the pattern is analysed once
        // and only the numbers are factorised again.
        if (!analysed) {
            ldlt.analyzePattern(L);
            analysed = true;
        }
        ldlt.factorize(L);
        if (opt.tick)
            opt.tick(it);
        if (ldlt.info() != Eigen::Success)
            throw ECalcError(QStringLiteral("Система уравнений сети вырождена: часть сети не связана с источником"));
        const Eigen::VectorXd H = ldlt.solve(rhs);
        for (int i = 0; i < n; ++i)
            if (unknown[i] >= 0)
                r.head[i] = H[unknown[i]];
        double change = 0, scale = 1;
        for (int j = 0; j < m; ++j) {
            const TPipe &p = net.pipes[j];
            // With a head difference of 10 the flow 4 becomes 4 + 0.25·(10 - 8) = 4.5, close to
            // the exact 4.47. The correction vanishes once the head difference equals the loss.
            const double q = r.flow[j] + g[j] * (r.head[p.from] - r.head[p.to] - h[j]);
            change = std::max(change, std::fabs(q - r.flow[j]));
            scale = std::max(scale, std::fabs(q));
            r.flow[j] = q;
        }
        if (!std::isfinite(change))
            throw ECalcError(QStringLiteral("Гидравлический расчет не сходится: проверьте диаметры и длины участков"));
        r.iterations = it;
        // Once within the accuracy asked for, a few more steps make heads and losses agree: until
        // the changes vanish, stop shrinking (still pipes settle only by halving towards their
        // rounding floor) or twenty steps have passed.
        if (change < opt.accuracy && reachedAt == 0)
            reachedAt = it;
        const bool reached = reachedAt > 0;
        if (reached && (change < 1e-10 * scale || (it > reachedAt && change >= lastChange) || it >= reachedAt + 20))
            break;
        lastChange = change;
        // Fails only if the accuracy was never reached; running out of iterations during the extra
        // steps still counts as solved.
        if (it == opt.maxIterations && !reachedAt)
            throw ECalcError(QStringLiteral("Гидравлический расчет не сошелся за %1 итераций").arg(opt.maxIterations));
    }
    for (int j = 0; j < m; ++j) {
        const TPipe &p = net.pipes[j];
        const double q = r.flow[j];
        // The losses and friction factors from the loop belong to the flows before the last
        // correction, so they are taken again. The loss carries the sign of the flow.
        r.loss[j] = PipeResistance(p, q, visc, &r.lambda[j]) * q * std::fabs(q);
        r.velocity[j] = Velocity(q, p.diam);
    }
    return r;
}

// Resistance per metre of pipe, with delta added on both sides: d = 0.1, delta = 0.05 and lambdaIz
// = 0.05 give ln 2 / 0.314, about 2.2.
double InsulationResistance(double d, double delta, double lambdaIz) { return std::log((d + 2 * delta) / d) / (2 * kPi * lambdaIz); }

double ShukhovOutlet(double tin, double t0, double L, double R, double G)
{
    const double kg = std::fabs(G) / 3.6;
    // Still water, or a pipe without resistance, is taken to have reached t0; this also avoids a
    // division by zero below.
    if (kg <= 0 || R <= 0)
        return t0;
    // The excess over t0 decays exponentially: where L equals R·kg·kWaterC, 100 over a t0 of 0
    // leaves about 36.8.
    return t0 + (tin - t0) * std::exp(-L / (R * kg * kWaterC));
}

double PipeHeatLoss(double tin, double t0, double L, double R, double G)
{
    return std::fabs(G) / 3.6 * kWaterC * (tin - ShukhovOutlet(tin, t0, L, R, G));
}

std::vector<double> Temperatures(const TNetwork &net, const TResult &hydro, const std::vector<double> &inletTemp,
                                 const std::vector<double> &pipeR, double t0, std::vector<double> &pipeOut)
{
    return Temperatures(net, hydro, inletTemp, pipeR, std::vector<double>(net.pipes.size(), t0), t0, pipeOut);
}

std::vector<double> Temperatures(const TNetwork &net, const TResult &hydro, const std::vector<double> &inletTemp,
                                 const std::vector<double> &pipeR, const std::vector<double> &pipeT0, double t0,
                                 std::vector<double> &pipeOut)
{
    const int n = net.nodeCount;
    const int m = int(net.pipes.size());
    // Water goes from the higher head to the lower: nodes in that order see their inflows ready.
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Equal heads keep their index order, so the result is repeatable.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return hydro.head[a] > hydro.head[b]; });
    std::vector<std::vector<int>> touching(n);
    for (int j = 0; j < m; ++j) {
        touching[net.pipes[j].from].push_back(j);
        touching[net.pipes[j].to].push_back(j);
    }
    std::vector<double> T(n, t0);
    // A pipe with zero flow is never an outgoing one below, so it keeps this surrounding
    // temperature as its outlet.
    pipeOut = pipeT0;
    for (int i : order) {
        double outPipes = 0, inFlow = 0, heat = 0;
        for (int j : touching[i]) {
            const TPipe &p = net.pipes[j];
            const double q = hydro.flow[j];
            const bool into = (p.to == i && q > 0) || (p.from == i && q < 0);
            if (into) {
                inFlow += std::fabs(q);
                heat += std::fabs(q) * pipeOut[j];
            } else {
                outPipes += std::fabs(q);
            }
        }
        // What enters from outside: the fixed-head node's feed or a negative demand.
        const double injected = std::max(0.0, outPipes + net.demand[i] - inFlow);
        inFlow += injected;
        heat += injected * inletTemp[i];
        // Mixing is weighted by flow: 6 at 90° and 2 at 70° give 85°. A node that no water enters
        // shows its inlet temperature.
        T[i] = inFlow > 0 ? heat / inFlow : inletTemp[i];
        // A second pass is needed because the outgoing pipes start from the mixed temperature,
        // known only after the inflows are summed.
        for (int j : touching[i]) {
            const TPipe &p = net.pipes[j];
            const double q = hydro.flow[j];
            const bool out = (p.from == i && q > 0) || (p.to == i && q < 0);
            if (out)
                pipeOut[j] = ShukhovOutlet(T[i], pipeT0[j], p.length, pipeR[j], q);
        }
    }
    return T;
}

} // namespace heatcalc
