#pragma once
// The heating network of a generated object: which elements its pipes join so that one boiler
// house feeds the network over chambers and nodes, a few pipes close loops and every consumer
// hangs on the nearest node.
#include "geo/VLGeometry.h"
#include <cstdint>
#include <vector>

struct TGenHeatNode
{
    int id = 0;
    int tip = 0; // 71 boiler house, 3 chamber, 4 node, 1 consumer, 72 substation; others are ignored
    TRealPoint at;
};

// A pipe from an upstream element to a downstream one (element ids).
struct TGenHeatEdge
{
    int from = 0, to = 0;
};

// Up to pipeCount pipes: a tree grown from the first boiler house over the chambers and nodes
// nearest to it (each joins the nearest element already joined), about 1 % of the pipes closing
// loops between near nodes, each consumer and substation joined to the nearest tree node. Fewer
// when the elements do not need them all; none without a boiler house. The same for the same seed.
std::vector<TGenHeatEdge> PlanHeatNet(const std::vector<TGenHeatNode> &nodes, int pipeCount, std::uint32_t seed);
