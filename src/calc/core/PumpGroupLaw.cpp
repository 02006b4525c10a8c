/*
 * Evaluates a pump group's head at a flow and samples it into a curve, PumpGroupCurve calling
 * PumpGroupHead for each point.
 */
#include "calc/core/PumpGroupLaw.h"

double PumpGroupHead(const TPumpGroup &Group, double G)
{
    if (Group.FixedHead)
        return Group.FixedDH;
    const double n = Group.Count < 1 ? 1.0 : double(Group.Count);
    if (Group.Series)
        return n * Group.H0 - Group.S * G * G;
    // Each parallel pump carries G / n: with n = 2, H0 = 50, S = 0.01 and G = 100 the head is 50 -
    // 0.0025 * 10000 = 25.
    return Group.H0 - Group.S / (n * n) * G * G;
}

std::vector<TPumpPoint> PumpGroupCurve(const TPumpGroup &Group, double G1, double G2, int Count, double H, bool Supply)
{
    std::vector<TPumpPoint> out;
    if (Count < 2 || !(G2 > G1))
        return out;
    const double step = (G2 - G1) / (Count - 1);
    out.reserve(Count);
    for (int k = 0; k < Count; ++k) {
        const double g = G1 + k * step;
        const double dh = PumpGroupHead(Group, g);
        if (dh < 0)
            break;
        out.push_back({g, Supply ? H + dh : H - dh});
    }
    return out;
}
