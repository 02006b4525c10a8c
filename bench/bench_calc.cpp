// The network solve alone on a generated heating line of about 40,000 nodes (a tree from one
// source with about 1 % of its pipes closing loops, consumers at the leaves, diameters stepping
// down with the load carried): HeatNetSolver's gradient iterations beside one Eigen
// SimplicialLDLT factorisation and solve of the same nodal matrix. Goal: the solve within 10x.
#include "calc/core/HeatNetSolver.h"

#include <Eigen/SparseCholesky>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kNodes = 40000;

const heatcalc::TNetwork &Net()
{
    static const heatcalc::TNetwork net = [] {
        std::mt19937 rng(20261214);
        heatcalc::TNetwork n;
        n.nodeCount = kNodes;
        n.demand.assign(kNodes, 0);
        n.fixedHead.assign(kNodes, heatcalc::kNoHead);
        n.fixedHead[0] = 80;
        std::vector<int> parent(kNodes, -1);
        std::vector<int> children(kNodes, 0);
        // Each node hangs on one of the 50 nodes made before it: a deep, branching tree.
        for (int i = 1; i < kNodes; ++i) {
            parent[i] = std::max(0, i - 1 - int(rng() % 50));
            ++children[parent[i]];
        }
        std::vector<double> load(kNodes, 0);
        for (int i = kNodes - 1; i > 0; --i) {
            if (children[i] == 0)
                n.demand[i] = load[i] = 0.5 + (rng() % 100) / 100.0;
            load[parent[i]] += load[i];
        }
        const auto diam = [](double G) { return std::clamp(0.03 * std::sqrt(G), 0.05, 1.2); };
        for (int i = 1; i < kNodes; ++i)
            n.pipes.push_back({parent[i], i, 20.0 + rng() % 80, diam(load[i]), 0.0005, 0.2});
        for (int k = 0; k < kNodes / 100; ++k) {
            const int a = 1 + int(rng() % (kNodes - 1)), b = 1 + int(rng() % (kNodes - 1));
            if (a != b)
                n.pipes.push_back({a, b, 50, diam(std::min(load[a], load[b])), 0.0005, 0.2});
        }
        return n;
    }();
    return net;
}

void BM_Solve(benchmark::State &state)
{
    heatcalc::TOptions o;
    o.accuracy = 0.001;
    int iterations = 0;
    for (auto _ : state) {
        const heatcalc::TResult r = heatcalc::SolveHydraulics(Net(), o);
        iterations = r.iterations;
        benchmark::DoNotOptimize(r.head.data());
    }
    state.counters["iterations"] = iterations;
}
BENCHMARK(BM_Solve)->Unit(benchmark::kMillisecond)->MinTime(2);

// The peer: the nodal matrix of the same network at unit flows, built, factorised and solved once.
void BM_OneFactorisationAndSolve(benchmark::State &state)
{
    const heatcalc::TNetwork &n = Net();
    const int nu = n.nodeCount - 1;
    for (auto _ : state) {
        std::vector<Eigen::Triplet<double>> trip;
        trip.reserve(n.pipes.size() * 4);
        Eigen::VectorXd rhs(nu);
        for (int i = 1; i < n.nodeCount; ++i)
            rhs[i - 1] = -n.demand[i];
        for (const heatcalc::TPipe &p : n.pipes) {
            const double g = 1 / (2 * heatcalc::PipeResistance(p, 1.0, heatcalc::Viscosity(70)));
            const int a = p.from - 1, b = p.to - 1;
            if (a >= 0)
                trip.emplace_back(a, a, g);
            if (b >= 0)
                trip.emplace_back(b, b, g);
            if (a >= 0 && b >= 0) {
                trip.emplace_back(a, b, -g);
                trip.emplace_back(b, a, -g);
            }
            if (a < 0)
                rhs[b] += g * n.fixedHead[0];
        }
        Eigen::SparseMatrix<double> L(nu, nu);
        L.setFromTriplets(trip.begin(), trip.end());
        Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt(L);
        const Eigen::VectorXd H = ldlt.solve(rhs);
        benchmark::DoNotOptimize(H.data());
    }
}
BENCHMARK(BM_OneFactorisationAndSolve)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

BENCHMARK_MAIN();
