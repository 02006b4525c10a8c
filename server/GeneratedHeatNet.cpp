/*
 * Plans the pipes of a generated network as a tree grown outward from one root, plus a few loops
 * and a last link for consumers. PlanHeatNet sorts the nodes into root, inner and consumers,
 * splits the pipe budget, then joins the inner nodes by rising distance from the root. TGenGrid
 * answers the nearest-point questions and knows just the nodes given to Add, so a node must be
 * joined before others can hang on it. The loops read the parent array that the tree step fills.
 * Consumers come last and stay out of the grid.
 */
#include "GeneratedHeatNet.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace {

// Points put into a square grid of cells; the nearest one kept that a filter accepts.
class TGenGrid
{
public:
    TGenGrid(const std::vector<TGenHeatNode> &nodes, std::size_t expected) : fNodes(nodes)
    {
        double l = std::numeric_limits<double>::max(), r = -l, t = l, b = -l;
        for (const TGenHeatNode &n : nodes) {
            l = std::min(l, n.at.X);
            r = std::max(r, n.at.X);
            t = std::min(t, n.at.Y);
            b = std::max(b, n.at.Y);
        }
        fLeft = l;
        fTop = t;
        fSide = int(std::ceil(std::sqrt(double(std::max<std::size_t>(expected, 1)))));
        // Cells are square, sized by the longer side of the bounds: 10 expected points give a side
        // of 4, so a 100 wide area has cells of about 25. The 1.0 keeps the size above zero when
        // the nodes coincide.
        fCell = std::max({r - l, b - t, 1.0}) / fSide + 1e-9;
        fCells.resize(std::size_t(fSide) * fSide);
    }

    void Add(int k) { fCells[Cell(fNodes[k].at)].push_back(k); }

    // The index of the nearest point added that accept takes; -1 when none.
    template <class Accept> int Nearest(const TRealPoint &p, Accept accept) const
    {
        const int cx = Clamp((p.X - fLeft) / fCell), cy = Clamp((p.Y - fTop) / fCell);
        int best = -1;
        double bestD = std::numeric_limits<double>::max();
        for (int ring = 0; ring < fSide; ++ring) {
            // Every point of this ring and beyond lies at least (ring - 1) cells away.
            if (best >= 0 && (ring - 1) * fCell > std::sqrt(bestD))
                break;
            for (int x = cx - ring; x <= cx + ring; ++x)
                for (int y = cy - ring; y <= cy + ring; ++y) {
                    // Keeps the cells on the border of the square and skips its inside, which
                    // smaller rings have covered.
                    if (x < 0 || y < 0 || x >= fSide || y >= fSide || (std::abs(x - cx) != ring && std::abs(y - cy) != ring))
                        continue;
                    for (int k : fCells[std::size_t(x) * fSide + y]) {
                        const double dx = fNodes[k].at.X - p.X, dy = fNodes[k].at.Y - p.Y;
                        const double d = dx * dx + dy * dy;
                        // The distance test comes first, so accept runs for closer points alone;
                        // on a tie the point met first stays.
                        if (d < bestD && accept(k)) {
                            bestD = d;
                            best = k;
                        }
                    }
                }
        }
        return best;
    }

private:
    int Clamp(double v) const { return std::clamp(int(v), 0, fSide - 1); }
    std::size_t Cell(const TRealPoint &p) const { return std::size_t(Clamp((p.X - fLeft) / fCell)) * fSide + Clamp((p.Y - fTop) / fCell); }

    // Held by reference: the node vector must outlive the grid.
    const std::vector<TGenHeatNode> &fNodes;
    double fLeft = 0, fTop = 0, fCell = 1;
    int fSide = 1;
    std::vector<std::vector<int>> fCells;
};

double Dist2(const TRealPoint &a, const TRealPoint &b) { return (a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y); }

} // namespace

std::vector<TGenHeatEdge> PlanHeatNet(const std::vector<TGenHeatNode> &nodes, int pipeCount, std::uint32_t seed)
{
    std::vector<TGenHeatEdge> out;
    int root = -1;
    std::vector<int> inner, consumers;
    for (int k = 0; k < int(nodes.size()); ++k) {
        const int tip = nodes[k].tip;
        if (tip == 71 && root < 0)
            root = k;
        else if (tip == 3 || tip == 4)
            inner.push_back(k);
        else if (tip == 1 || tip == 72)
            consumers.push_back(k);
    }
    if (root < 0 || pipeCount <= 0)
        return out;
    // The budget: the consumers' links first, about 1 % loops, the rest grows the tree.
    const int loops = pipeCount / 100;
    const int links = std::min<int>(int(consumers.size()), std::max(0, pipeCount - loops));
    // With 200 pipes and 150 consumers, 2 go to loops, 150 to links and at most 48 to the tree.
    const int treeEdges = std::min<int>(int(inner.size()), std::max(0, pipeCount - loops - links));
    const TRealPoint origin = nodes[root].at;
    std::stable_sort(inner.begin(), inner.end(), [&](int a, int b) { return Dist2(nodes[a].at, origin) < Dist2(nodes[b].at, origin); });
    // Cuts off the farthest nodes, which is why the sort comes first.
    inner.resize(std::size_t(treeEdges));

    TGenGrid grid(nodes, inner.size() + 1);
    std::vector<int> parent(nodes.size(), -1);
    std::vector<char> joined(nodes.size(), 0);
    grid.Add(root);
    joined[std::size_t(root)] = 1;
    const auto any = [](int) { return true; };
    for (int k : inner) {
        const int p = grid.Nearest(nodes[k].at, any);
        out.push_back({nodes[p].id, nodes[k].id});
        parent[std::size_t(k)] = p;
        grid.Add(k);
        joined[std::size_t(k)] = 1;
    }
    // Loops: a tree node and the nearest other one not next to it in the tree.
    std::mt19937 rng(seed);
    std::set<std::pair<int, int>> looped;
    for (int i = 0; i < loops && inner.size() >= 3; ++i) {
        const int a = inner[rng() % inner.size()];
        const int b = grid.Nearest(nodes[a].at, [&](int k) {
            // A pair is stored smaller index first, so a loop drawn from its other end counts as
            // the same one.
            return k != a && parent[std::size_t(k)] != a && parent[std::size_t(a)] != k && !looped.count({std::min(a, k), std::max(a, k)});
        });
        // A failed draw uses up its turn, so fewer loops than planned can come out.
        if (b < 0)
            continue;
        looped.insert({std::min(a, b), std::max(a, b)});
        out.push_back({nodes[a].id, nodes[b].id});
    }
    for (int i = 0; i < links; ++i) {
        const int c = consumers[std::size_t(i)];
        const int p = grid.Nearest(nodes[c].at, any);
        out.push_back({nodes[p].id, nodes[c].id});
    }
    return out;
}
