// The network solver against an independent python3 (numpy) solution of the same network: a
// loop, three consumers, a fixed head at the source; losses, heads and temperatures consistent
// with the flows.
#include "ExternalTool.h"
#include "calc/core/HeatNetSolver.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Node heads by Newton's method on the node balances (numerical Jacobian), each pipe's flow
// from its head difference by fixed-point iteration on the friction factor.
constexpr const char *kNetworkPy = R"PY(
import json, sys, math
import numpy as np
d = json.loads(sys.stdin.read())
pipes, dem, H0, T = d['pipes'], np.array(d['demand'], dtype=float), d['head0'], d['t']
nu = 1.78e-6 / (1 + 0.0337 * T + 0.000221 * T * T)
def S(p, G):
    g = max(abs(G), 1e-9)
    a = math.pi * p['d'] ** 2 / 4
    v = g / 3.6 / 1000 / a
    lam = 0.11 * (p['k'] / p['d'] + 68 / (v * p['d'] / nu)) ** 0.25
    return lam * p['L'] / p['d'] * (1 + p['share']) / (2 * 9.81) / (3.6 * 1000 * a) ** 2
def flow(p, dh):
    G = 1.0
    for _ in range(200):
        G = math.copysign(math.sqrt(abs(dh) / S(p, G)), dh) if dh != 0 else 0.0
    return G
n = len(dem)
def heads(x): return np.concatenate(([H0], x))
def balance(x):
    h = heads(x); r = -dem.copy()
    for p in pipes:
        G = flow(p, h[p['a']] - h[p['b']])
        r[p['b']] += G; r[p['a']] -= G
    return r[1:]
x = np.full(n - 1, H0 - 1.0) - np.arange(n - 1) * 0.1
for _ in range(100):
    f = balance(x)
    J = np.zeros((n - 1, n - 1))
    for j in range(n - 1):
        e = np.zeros(n - 1); e[j] = 1e-7
        J[:, j] = (balance(x + e) - f) / 1e-7
    x = x - np.linalg.solve(J, f)
    if np.max(np.abs(f)) < 1e-10: break
h = heads(x)
print(json.dumps({'head': list(h), 'flow': [flow(p, h[p['a']] - h[p['b']]) for p in pipes]}))
)PY";

// A pipe is given as from, to, length, diameter, roughness and local-loss share. The demands add
// up to 30 + 20 + 15 = 65, so a balanced solution sends 65 through pipe 0, while pipe 2 carries
// only the 30 of node 3. Each call builds a fresh network, so the failure cases below can damage
// their own copy.
heatcalc::TNetwork LoopNetwork()
{
    heatcalc::TNetwork net;
    net.nodeCount = 6;
    // 0 the source; 1, 2 chambers; 3, 4, 5 consumers; 1-2-4 a loop.
    net.pipes = {{0, 1, 200, 0.2, 0.0005, 0.2},   {1, 2, 150, 0.15, 0.0005, 0.2}, {2, 3, 80, 0.1, 0.0005, 0.2},
                 {1, 4, 120, 0.125, 0.0005, 0.2}, {4, 2, 100, 0.1, 0.0005, 0.2},   {4, 5, 60, 0.08, 0.0005, 0.2}};
    net.demand = {0, 0, 0, 30, 20, 15};
    net.fixedHead = {80, heatcalc::kNoHead, heatcalc::kNoHead, heatcalc::kNoHead, heatcalc::kNoHead, heatcalc::kNoHead};
    return net;
}

} // namespace

TEST(HeatNetSolver, LoopAgreesWithPythonNewton)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    const heatcalc::TNetwork net = LoopNetwork();
    heatcalc::TOptions opt;
    // The accuracy doubles as the tolerance of the flow comparison below, and the temperature must
    // equal the t sent to python, which derives its viscosity from it.
    opt.accuracy = 0.001;
    opt.temperature = 110;
    int ticks = 0;
    opt.tick = [&](int) { ++ticks; };
    const heatcalc::TResult r = heatcalc::SolveHydraulics(net, opt);
    // The hook has to be called twice per iteration, so a change in where the solver ticks shows
    // here even while the numbers still agree.
    EXPECT_EQ(ticks, 2 * r.iterations);
    QJsonArray pipes;
    for (const heatcalc::TPipe &p : net.pipes)
        pipes.append(QJsonObject{{"a", p.from}, {"b", p.to}, {"L", p.length}, {"d", p.diam}, {"k", p.rough}, {"share", p.localShare}});
    // Demands, head and temperature are typed a second time here instead of being taken from net
    // and opt, so a change of LoopNetwork has to be repeated in this line.
    const QJsonObject in{{"pipes", pipes}, {"demand", QJsonArray{0, 0, 0, 30, 20, 15}}, {"head0", 80}, {"t", 110}};
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kNetworkPy)},
                                        QString::fromUtf8(QJsonDocument(in).toJson(QJsonDocument::Compact)));
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
    const QJsonObject e = QJsonDocument::fromJson(py->Out.toUtf8()).object();
    for (int j = 0; j < int(net.pipes.size()); ++j)
        EXPECT_NEAR(r.flow[j], e["flow"].toArray()[j].toDouble(), opt.accuracy) << "pipe " << j;
    for (int i = 0; i < net.nodeCount; ++i)
        EXPECT_NEAR(r.head[i], e["head"].toArray()[i].toDouble(), 1e-4) << "node " << i;
    // The loop carries flow both ways round; every node balances.
    for (int i = 1; i < net.nodeCount; ++i) {
        // A pipe adds its signed flow at its end node and takes it away at its start node. At node
        // 2 this is flow 1 plus flow 4 minus flow 2, which must come to 0. Node 0 is left out
        // because it feeds the whole demand.
        double in = 0;
        for (int j = 0; j < int(net.pipes.size()); ++j)
            in += (net.pipes[j].to == i ? 1 : net.pipes[j].from == i ? -1 : 0) * r.flow[j];
        EXPECT_NEAR(in, net.demand[i], 1e-6);
    }
    // Losses are the heads' differences, to 1e-6 relative.
    for (int j = 0; j < int(net.pipes.size()); ++j) {
        const heatcalc::TPipe &p = net.pipes[j];
        // The loss is signed like the head difference, so a pipe flowing against its from-to
        // direction has a negative one; the absolute value keeps the tolerance positive.
        EXPECT_NEAR(r.loss[j], r.head[p.from] - r.head[p.to], 1e-6 * std::fabs(r.loss[j])) << "pipe " << j;
    }
}

TEST(HeatNetSolver, ShukhovTemperaturesMixByFlow)
{
    const heatcalc::TNetwork net = LoopNetwork();
    heatcalc::TOptions opt;
    const heatcalc::TResult r = heatcalc::SolveHydraulics(net, opt);
    std::vector<double> R(net.pipes.size());
    for (size_t j = 0; j < R.size(); ++j)
        R[j] = heatcalc::InsulationResistance(net.pipes[j].diam, 0.05, 0.05);
    // Every node starts at 5, the same value as the surroundings, and only the source is raised to
    // 110, so heat enters at node 0 alone.
    std::vector<double> inlet(net.nodeCount, 5.0);
    inlet[0] = 110;
    std::vector<double> out;
    const std::vector<double> T = heatcalc::Temperatures(net, r, inlet, R, 5, out);
    EXPECT_DOUBLE_EQ(T[0], 110);
    for (size_t j = 0; j < net.pipes.size(); ++j) {
        const heatcalc::TPipe &p = net.pipes[j];
        // Positive flow runs from the from node to the to node, so the sign tells which end's
        // temperature the water starts with.
        const int up = r.flow[j] > 0 ? p.from : p.to;
        // The excess over 5 decays exponentially along the pipe, so a longer pipe or a smaller
        // flow cools more. The factor |G| / 3.6 * 4187 is the one that turns the temperature drop
        // into the heat loss below.
        const double expect = 5 + (T[up] - 5) * std::exp(-p.length / (R[j] * std::fabs(r.flow[j]) / 3.6 * 4187));
        EXPECT_NEAR(out[j], expect, 1e-9) << "pipe " << j;
        EXPECT_LT(out[j], T[up]);
        // The loss of heat is the flow's cooling.
        EXPECT_NEAR(heatcalc::PipeHeatLoss(T[up], 5, p.length, R[j], r.flow[j]), std::fabs(r.flow[j]) / 3.6 * 4187 * (T[up] - out[j]), 1e-6);
    }
    // Node 2 mixes the straight pipe and the one round the loop.
    double w = 0, heat = 0;
    // Both directions are tested because the loop's flow may run against a pipe's definition. The
    // weight cannot be zero, as the 30 of node 3 passes through node 2.
    for (size_t j = 0; j < net.pipes.size(); ++j)
        if ((net.pipes[j].to == 2 && r.flow[j] > 0) || (net.pipes[j].from == 2 && r.flow[j] < 0)) {
            w += std::fabs(r.flow[j]);
            heat += std::fabs(r.flow[j]) * out[j];
        }
    EXPECT_NEAR(T[2], heat / w, 1e-9);
}

TEST(HeatNetSolver, BadNetworksFailWithAMessage)
{
    heatcalc::TNetwork net = LoopNetwork();
    // Without any fixed head the flows depend on head differences only, so the heads have no
    // unique solution.
    net.fixedHead[0] = heatcalc::kNoHead;
    EXPECT_THROW(heatcalc::SolveHydraulics(net, {}), ECalcError);
    net = LoopNetwork();
    net.pipes[2].diam = 0;
    EXPECT_THROW(heatcalc::SolveHydraulics(net, {}), ECalcError);
    // A node cut off from the source makes the system singular.
    net = LoopNetwork();
    // Node 6 has a demand but no pipe. Both per-node vectors grow together with nodeCount, so that
    // the missing pipe is the only fault.
    net.nodeCount = 7;
    net.demand.push_back(5);
    net.fixedHead.push_back(heatcalc::kNoHead);
    EXPECT_THROW(heatcalc::SolveHydraulics(net, {}), ECalcError);
    // A tick may stop the run.
    net = LoopNetwork();
    heatcalc::TOptions opt;
    // The exception has to leave SolveHydraulics as EAbort, not turned into ECalcError, so that a
    // caller can tell a stop from a failed calculation.
    opt.tick = [](int it) {
        if (it == 2)
            throw EAbort(QStringLiteral("stop"));
    };
    EXPECT_THROW(heatcalc::SolveHydraulics(net, opt), EAbort);
}
