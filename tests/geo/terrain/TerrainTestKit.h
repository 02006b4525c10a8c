/*
 * Compares and checks finished terrain meshes through node coordinates, edge links and edge flags.
 * One part turns triangles into order-free keys, so that two meshes can be compared however their
 * triangles are stored. Another walks every triangle once and tests its winding, neighbour links,
 * area and empty circle, collecting counts that become gtest expectations at the end. The rest
 * looks up nodes by position and follows flagged edges from node to node. Throughout, edge e of a
 * triangle is the one opposite node e, and the same index serves its neighbour and its constraint
 * flag.
 */
#pragma once
// Checks of a built terrain mesh shared by the terrain tests.
#include "geo/terrain/VLDelaunayTriangle.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace terrain_test {

// A triangle as the sorted coordinates of its nodes.
using TriKey = std::array<std::array<double, 3>, 3>;

// Sorting the corners makes the key the same whichever node comes first and whichever way the
// triangle winds, so winding has to be tested separately.
inline TriKey KeyOf(const TDTTriangle *t)
{
    TriKey k;
    for (int i = 0; i < 3; ++i)
        k[size_t(i)] = {t->Nodes[i]->X, t->Nodes[i]->Y, t->Nodes[i]->Z};
    std::sort(k.begin(), k.end());
    return k;
}

inline std::multiset<TriKey> Triangles(const TDelaunayTriangle &m)
{
    // A multiset keeps repeats, so a mesh holding one triangle twice does not compare equal to a
    // mesh holding it once.
    std::multiset<TriKey> s;
    for (int i = 0; i < m.TriangleCount(); ++i)
        s.insert(KeyOf(m.GetTriangle(i)));
    return s;
}

// Twice the signed area, positive when counter-clockwise: (0,0), (1,0), (0,1) gives 1.
inline double Area2(const TDTTriangle *t)
{
    const TDTNode &a = *t->Nodes[0], &b = *t->Nodes[1], &c = *t->Nodes[2];
    return (a.X - c.X) * (b.Y - c.Y) - (b.X - c.X) * (a.Y - c.Y);
}

// Squared distance of P from t's circumcentre less the squared radius.
inline double CircleExcess(const TDTTriangle *t, const TDTNode *P)
{
    // Coordinates are taken relative to node 0, which keeps large map coordinates from swamping
    // the differences. Node 0 lies on the circle, so the squared radius is simply ux² + uy². For
    // (0,0), (2,0), (0,2) the centre is (1,1), and P = (1,1) gives -2, negative meaning inside.
    const double ox = t->Nodes[0]->X, oy = t->Nodes[0]->Y;
    const double bx = t->Nodes[1]->X - ox, by = t->Nodes[1]->Y - oy;
    const double cx = t->Nodes[2]->X - ox, cy = t->Nodes[2]->Y - oy;
    const double d = 2 * (bx * cy - by * cx);
    // A triangle without area has no circumcircle; 0 counts as no violation.
    if (d == 0)
        return 0;
    const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    const double ux = (cy * b2 - by * c2) / d, uy = (bx * c2 - cx * b2) / d;
    const double px = P->X - ox - ux, py = P->Y - oy - uy;
    return px * px + py * py - (ux * ux + uy * uy);
}

// Mutual links over shared nodes, counter-clockwise triangles, cover of the extent, the empty
// circle except across constraints.
inline void ExpectMeshInvariants(const TDelaunayTriangle &m, const std::string &name, bool checkCircle = true)
{
    double area = 0;
    int badLinks = 0, cw = 0, circles = 0, border = 0;
    for (int i = 0; i < m.TriangleCount(); ++i) {
        const TDTTriangle *t = m.GetTriangle(i);
        if (!t->CheckCW())
            ++cw;
        area += Area2(t) / 2;
        for (int e = 0; e < 3; ++e) {
            // The ends of the edge opposite node e: 1-2, 0-2 and 0-1 for e = 0, 1, 2.
            const TDTNode *a = t->Nodes[e == 0 ? 1 : 0], *b = t->Nodes[e == 2 ? 1 : 2];
            const TDTTriangle *nb = t->Triangles[e];
            if (!nb) {
                // Exact comparison: an edge without a neighbour must have both ends precisely on
                // the same side of the extent.
                const bool onBorder = (a->X == m.MinX() && b->X == m.MinX()) || (a->X == m.MaxX() && b->X == m.MaxX()) ||
                                      (a->Y == m.MinY() && b->Y == m.MinY()) || (a->Y == m.MaxY() && b->Y == m.MaxY());
                if (!onBorder)
                    ++border;
                continue;
            }
            // The neighbour must contain both ends of the edge and point back across it. Its node
            // at that index is the one tested against t's circle. Inner edges are met from both
            // sides, so one fault may be counted twice.
            const int back = nb->GetOpposite(a, b);
            if (back < 0 || nb->Triangles[back] != t)
                ++badLinks;
            else if (checkCircle && !t->FixEdges[e] && CircleExcess(t, nb->Nodes[back]) < -0.011)
                ++circles;
        }
    }
    EXPECT_EQ(badLinks, 0) << name;
    EXPECT_EQ(cw, 0) << name;
    EXPECT_EQ(border, 0) << name << ": open edges inside the extent";
    const double rect = (m.MaxX() - m.MinX()) * (m.MaxY() - m.MinY());
    // The areas are signed, so a clockwise triangle subtracts and also shows up here, as does a
    // hole or an overlap. The tolerance grows with the extent but does not drop below 1e-7.
    EXPECT_NEAR(area, rect, 1e-7 * std::max(1.0, rect)) << name;
    EXPECT_EQ(circles, 0) << name << ": edges breaking the empty circle";
}

// Nodes of the mesh within 0.01 of (x, y); none when none.
inline const TDTNode *MeshNodeAt(const TDelaunayTriangle &m, double x, double y)
{
    // The tolerance applies to each axis separately, and the first match in triangle order is
    // returned. Nodes that belong to no triangle are not found.
    for (int i = 0; i < m.TriangleCount(); ++i)
        for (const TDTNode *n : m.GetTriangle(i)->Nodes)
            if (std::fabs(n->X - x) < 0.01 && std::fabs(n->Y - y) < 0.01)
                return n;
    return nullptr;
}

// Is there a chain of constraint edges from A to B lying along the segment A-B?
inline bool ConstraintChain(const TDelaunayTriangle &m, const TDTNode *A, const TDTNode *B)
{
    const double len = std::hypot(B->X - A->X, B->Y - A->Y);
    // The cross product over the length is the distance of n from the line through A and B. The
    // lower bound on the length avoids dividing by zero when A and B coincide.
    auto onSegment = [&](const TDTNode *n) {
        const double cr = (n->X - A->X) * (B->Y - A->Y) - (n->Y - A->Y) * (B->X - A->X);
        return std::fabs(cr) / std::max(len, 1e-9) < 0.05;
    };
    // Nodes enter the stack once, when first seen, so the walk ends even where constraint edges
    // form loops.
    std::set<const TDTNode *> seen{A};
    std::vector<const TDTNode *> todo{A};
    while (!todo.empty()) {
        const TDTNode *n = todo.back();
        todo.pop_back();
        if (n == B)
            return true;
        // The walk has no list of edges per node, so all triangles are scanned for each node taken
        // from the stack. A flag on either side of an edge is enough to follow it.
        for (int i = 0; i < m.TriangleCount(); ++i) {
            const TDTTriangle *t = m.GetTriangle(i);
            for (int e = 0; e < 3; ++e) {
                if (!t->FixEdges[e])
                    continue;
                const TDTNode *a = t->Nodes[e == 0 ? 1 : 0], *b = t->Nodes[e == 2 ? 1 : 2];
                const TDTNode *o = a == n ? b : b == n ? a : nullptr;
                if (o && onSegment(o) && seen.insert(o).second)
                    todo.push_back(o);
            }
        }
    }
    return false;
}

} // namespace terrain_test
