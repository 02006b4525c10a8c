#pragma once
// The head a pump group adds against its flow: parallel pumps H0 - (S/n²)·G², pumps in series
// n·H0 - S·G², or a fixed head change; and the characteristic over a flow range as points of
// the head behind the group. Widget-free: the stand-in server and the client both use it.
#include <vector>

struct TPumpGroup
{
    double H0 = 0;          // shut-off head of one pump, m
    double S = 0;           // impeller resistance of one pump, m·h²/t²
    int Count = 1;          // number of pumps (below 1 counts as 1)
    bool Series = false;    // connected in series; false: in parallel
    bool FixedHead = false; // the group is given as a fixed head change
    double FixedDH = 0;     // that head change, m
};

struct TPumpPoint
{
    double G = 0;   // flow, t/h
    double H = 0;   // head behind the group, m
};

// The head the group adds at flow G, m (negative past the group's reach).
double PumpGroupHead(const TPumpGroup &Group, double G);

// Points k = 0 .. Count - 1 at G = G1 + k·(G2 - G1)/(Count - 1), each with the head H plus the
// group's head (Supply) or H less it (return), ending before the first flow where the group's
// head is below 0. None when Count < 2 or G2 <= G1.
std::vector<TPumpPoint> PumpGroupCurve(const TPumpGroup &Group, double G1, double G2, int Count, double H, bool Supply);
