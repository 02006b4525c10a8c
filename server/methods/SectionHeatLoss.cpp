/*
 * Computes what a pipe section's supply and return lines lose to their surroundings, in two
 * independent ways. The calculated path validates the section, solves a small network of thermal
 * resistances once with insulation and, if part of a line is bare, once without, then blends the
 * two and scales by length. The line law inverts that result into one resistance per line, from
 * which a loss can be found for another inlet temperature and flow. The normative path
 * interpolates a table by temperature and diameter instead. No state is kept between calls;
 * failures come back as flags, codes or formula text.
 */
#include "SectionHeatLoss.h"
#include "calc/core/HeatNetSolver.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const double kPi = 3.14159265358979323846;

// Eight significant digits serve the formula text only; the arithmetic keeps full doubles.
QString Num(double v)
{
    return QString::number(v, 'g', 8);
}

// Resistance of the ground above a pipe (or channel) of diameter d, axis at depth h.
double GroundResistance(double h, double d, double lambdaG)
{
    // The logarithm below is arcosh(2h/d). With h = 1, d = 0.5 and lambda = 1.74, x = 4 and the
    // result is ln(7.873) / 10.93 = 0.189 m K/W. The clamp keeps the root real when the axis lies
    // less than a radius deep.
    const double x = 2 * h / d;
    return std::log(x + std::sqrt(std::max(x * x - 1, 0.0))) / (2 * kPi * lambdaG);
}

// Index 0 is the supply and 1 the return, as in every two-element array here.
QString LineName(int l)
{
    return l == 0 ? QStringLiteral("Подающий") : QStringLiteral("Обратный");
}

double SurfaceResistance(double d)
{
    // Per metre of pipe the surface is pi * d, so d = 0.1 m gives 1 / (3.1416 * 0.1 * 11.6) =
    // 0.274 m K/W.
    return 1 / (kPi * d * kSurfaceAlpha);
}

// Losses per metre, W/m, of the present lines with insulation (bare: none).
void LossPerMetre(const TLossSection &s, bool bare, double q[2], QStringList &f)
{
    const double t = SurroundingTemperature(s);
    double riz[2] = {0, 0}, dout[2] = {0, 0};
    for (int l = 0; l < 2; ++l) {
        const TLossLine &ln = s.line[l];
        q[l] = 0;
        if (!ln.present)
            continue;
        dout[l] = bare ? ln.dn : ln.dn + 2 * ln.delta;
        // Missing thickness or conductivity counts as no insulation resistance, which also avoids
        // a division by zero conductivity.
        riz[l] = bare || ln.delta <= 0 || ln.lambdaIz <= 0 ? 0 : heatcalc::InsulationResistance(ln.dn, ln.delta, ln.lambdaIz);
    }
    const QString tag = bare ? QStringLiteral("без изоляции") : QStringLiteral("с изоляцией");
    switch (s.laying) {
    case lyAir:
    case lyBasement:
    case lyRoom:
        for (int l = 0; l < 2; ++l)
            if (s.line[l].present) {
                // In air the lines do not affect each other: insulation and surface resistances
                // stand in series for each one.
                const double rs = SurfaceResistance(dout[l]);
                q[l] = (s.line[l].tau - t) / (riz[l] + rs);
                f << QStringLiteral("%1 (%2): Rиз = %3, Rн = %4, q = (%5 - %6) / (Rиз + Rн) = %7 Вт/м")
                         .arg(LineName(l), tag, Num(riz[l]), Num(rs), Num(s.line[l].tau), Num(t), Num(q[l]));
            }
        break;
    case lyChannelLess: {
        double r[2] = {0, 0};
        for (int l = 0; l < 2; ++l)
            if (s.line[l].present) {
                r[l] = riz[l] + GroundResistance(s.depth, dout[l], s.lambdaGround);
                f << QStringLiteral("%1 (%2): R = Rиз + Rгр = %3 + %4 = %5")
                         .arg(LineName(l), tag, Num(riz[l]), Num(r[l] - riz[l]), Num(r[l]));
            }
        // Two buried lines warm each other's ground, so their losses come from a pair of
        // equations, d1 = q1*R1 + q2*R0 and d2 = q1*R0 + q2*R2, solved by determinants. With h =
        // 1, b = 0.5 and lambda = 1.74, R0 = ln(sqrt(17)) / 10.93 = 0.13. A colder return can come
        // out negative, meaning it gains heat from the supply.
        if (s.line[0].present && s.line[1].present && s.distance > 0) {
            const double x = 2 * s.depth / s.distance;
            const double r0 = std::log(std::sqrt(1 + x * x)) / (2 * kPi * s.lambdaGround);
            const double den = r[0] * r[1] - r0 * r0;
            const double d1 = s.line[0].tau - t, d2 = s.line[1].tau - t;
            q[0] = (d1 * r[1] - d2 * r0) / den;
            q[1] = (d2 * r[0] - d1 * r0) / den;
            f << QStringLiteral("R0 = %1; q1 = ((%2)R2 - (%3)R0) / (R1R2 - R0²) = %4 Вт/м; q2 = %5 Вт/м")
                     .arg(Num(r0), Num(d1), Num(d2), Num(q[0]), Num(q[1]));
        } else {
            // With one line, or no distance given, there is no mutual term and each line loses
            // through its own resistance.
            for (int l = 0; l < 2; ++l)
                if (s.line[l].present)
                    q[l] = (s.line[l].tau - t) / r[l];
        }
        break;
    }
    case lyChannel: {
        // Equivalent diameter, four areas over the perimeter: a 1.2 by 0.6 m channel gives 1.44 /
        // 1.8 = 0.8 m.
        const double de = 2 * s.width * s.height / (s.width + s.height);
        const double rk = SurfaceResistance(de) + GroundResistance(s.depth, de, s.lambdaGround);
        // The channel air temperature tk balances the heat coming from the lines with that leaving
        // through the walls and ground. It is the mean of t and the present lines' tau, each
        // weighted by the inverse of its resistance, so it must be complete before any line's q is
        // taken.
        double r[2] = {0, 0}, num = t / rk, den = 1 / rk;
        for (int l = 0; l < 2; ++l)
            if (s.line[l].present) {
                r[l] = riz[l] + SurfaceResistance(dout[l]);
                num += s.line[l].tau / r[l];
                den += 1 / r[l];
            }
        const double tk = num / den;
        for (int l = 0; l < 2; ++l)
            if (s.line[l].present)
                q[l] = (s.line[l].tau - tk) / r[l];
        f << QStringLiteral("dэ = %1 м, Rк = %2, tк = %3 °C (%4): q1 = %5 Вт/м, q2 = %6 Вт/м")
                 .arg(Num(de), Num(rk), Num(tk), tag, Num(q[0]), Num(q[1]));
        break;
    }
    default:
        break;
    }
}

} // namespace

double SurroundingTemperature(const TLossSection &s)
{
    return s.laying == lyChannel || s.laying == lyChannelLess ? s.tGround : s.tAir;
}

TCalcLoss CalculatedLoss(const TLossSection &s)
{
    TCalcLoss out;
    // The range test relies on the laying codes running without a gap from lyChannel to lyRoom.
    if (s.laying < lyChannel || s.laying > lyRoom) {
        out.formula << QStringLiteral("Не указан тип прокладки");
        return out;
    }
    for (const TLossLine &l : s.line)
        if (l.present && l.dn <= 0) {
            out.formula << QStringLiteral("Не задан наружный диаметр трубопровода");
            return out;
        }
    const bool channel = s.laying == lyChannel, ground = channel || s.laying == lyChannelLess;
    // Depth is a divisor's partner in every ground formula and the channel's sides form its
    // equivalent diameter, so these are refused before the solver runs.
    if (ground && (s.depth <= 0 || (channel && (s.width <= 0 || s.height <= 0)))) {
        out.formula << QStringLiteral("Не заданы размеры прокладки");
        return out;
    }
    double ins[2], bare[2];
    LossPerMetre(s, false, ins, out.formula);
    const bool anyBare = (s.line[0].present && s.line[0].s < 1) || (s.line[1].present && s.line[1].s < 1);
    // The second pass treats both lines as bare, even if only one has a bare share; bare is left
    // unset otherwise and must be read only under anyBare.
    if (anyBare)
        LossPerMetre(s, true, bare, out.formula);
    for (int l = 0; l < 2; ++l) {
        const TLossLine &ln = s.line[l];
        if (!ln.present)
            continue;
        // The insulated share weighs the two passes: s = 0.9 with 30 and 200 W/m gives 27 + 20 =
        // 47 W/m. A fully insulated line gives the bare pass no weight.
        out.qW[l] = anyBare ? ln.s * ins[l] + (1 - ln.s) * bare[l] : ins[l];
        // 1 Mcal/h is 1163 W, so 47 W/m over 100 m with beta 0.2 is 5640 / 1163 = 4.85 Mcal/h.
        out.mcal[l] = out.qW[l] * ln.L * (1 + ln.beta) / 1163;
        // Catches a zero determinant or other degenerate input. The arrays may already hold
        // figures by then, so ok must be checked before using them.
        if (!std::isfinite(out.mcal[l])) {
            out.formula << QStringLiteral("Расчет не сходится");
            return out;
        }
        out.formula << QStringLiteral("%1: Q = q·L·(1+β)/1163 = %2·%3·(1+%4)/1163 = %5 Мкал/ч")
                           .arg(LineName(l), Num(out.qW[l]), Num(ln.L), Num(ln.beta), Num(out.mcal[l]));
    }
    out.ok = true;
    return out;
}

TLineLaw LineLaw(const TLossSection &s)
{
    TLineLaw law;
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity is the starting value, so an absent line, or one skipped below, loses nothing in
    // LineHeatLoss.
    law.R[0] = law.R[1] = inf;
    if (s.laying == lyNone) {
        law.t = s.tGround;
        for (int l = 0; l < 2; ++l) {
            const TLossLine &ln = s.line[l];
            if (!ln.present)
                continue;
            if (ln.dn <= 0)
                return law;
            // Thickness and conductivity fall back separately. Dividing by 1 + beta puts the
            // fittings' loss into the resistance, so users of the law must not add it again.
            law.R[l] = heatcalc::InsulationResistance(ln.dn, ln.delta > 0 ? ln.delta : 0.05, ln.lambdaIz > 0 ? ln.lambdaIz : 0.05) / (1 + ln.beta);
        }
        law.ok = true;
        return law;
    }
    const TCalcLoss calc = CalculatedLoss(s);
    if (!calc.ok)
        return law;
    law.t = SurroundingTemperature(s);
    for (int l = 0; l < 2; ++l) {
        const TLossLine &ln = s.line[l];
        // Both lines' mutual influence is folded into one resistance: tau 90, t 5, q 50 W/m and
        // beta 0.2 give 85 / 60 = 1.417 m K/W. Requiring q and d to have the same sign keeps R
        // positive.
        const double q = calc.qW[l] * (1 + ln.beta), d = ln.tau - law.t;
        // A line that loses nothing or takes heat from its neighbour keeps its warmth.
        if (ln.present && q != 0 && d != 0 && (q > 0) == (d > 0))
            law.R[l] = d / q;
    }
    law.ok = true;
    return law;
}

double LineHeatLoss(const TLossSection &s, const TLineLaw &law, int l, double tin, double G)
{
    const TLossLine &ln = s.line[l];
    const double R = law.R[l];
    if (!ln.present || !law.ok || !std::isfinite(R) || R <= 0)
        return 0;
    if (G != 0)
        return heatcalc::PipeHeatLoss(tin, law.t, ln.L, R, G);
    // Without flow there is no cooling along the pipe, so the whole length stays at tin: 85 * 100
    // / 1.417 is about 6000 W.
    return (tin - law.t) * ln.L / R;
}

bool NormQ(const std::vector<TNormRow> &rows, double diamU, double temp, double &q)
{
    std::vector<double> diams;
    for (const TNormRow &r : rows)
        diams.push_back(r.diamU);
    std::sort(diams.begin(), diams.end());
    diams.erase(std::unique(diams.begin(), diams.end()), diams.end());
    // Diameters are never extrapolated, unlike temperatures, which are held at the nearest row.
    if (diams.empty() || diamU < diams.front() || diamU > diams.back())
        return false;
    // q of one diameter at temp: linear between its bracketing temperatures, held at the ends.
    auto atDiam = [&](double d) {
        // d must be one of the collected diameters, so pts has at least one point.
        std::vector<std::pair<double, double>> pts;
        for (const TNormRow &r : rows)
            if (r.diamU == d)
                pts.emplace_back(r.temp, r.q);
        std::sort(pts.begin(), pts.end());
        if (temp <= pts.front().first)
            return pts.front().second;
        for (size_t i = 1; i < pts.size(); ++i)
            if (temp <= pts[i].first) {
                const auto &a = pts[i - 1], &b = pts[i];
                // Earlier points were all below temp, so the two temperatures differ and the
                // divisor is not zero, even with duplicate rows.
                return a.second + (b.second - a.second) * (temp - a.first) / (b.first - a.first);
            }
        return pts.back().second;
    };
    const auto hi = std::lower_bound(diams.begin(), diams.end(), diamU);
    // An exact match returns first; past it diamU exceeds the smallest diameter, so hi - 1 exists.
    if (*hi == diamU) {
        q = atDiam(*hi);
        return true;
    }
    const double d1 = *(hi - 1), d2 = *hi;
    const double q1 = atDiam(d1), q2 = atDiam(d2);
    // With q 40 at diameter 100 and 52 at 150, a diameter of 125 gives 46.
    q = q1 + (q2 - q1) * (diamU - d1) / (d2 - d1);
    return true;
}

TNormLoss NormativeLoss(const TLossSection &s, const TNormTable *table, bool withFormula)
{
    TNormLoss out;
    if (!table || table->rows.empty() || (table->tipPoteri != 0 && table->tipTable != 0 && table->tipTable != 1)) {
        if (withFormula)
            out.formula << QStringLiteral("Нет таблицы нормативных тепловых потерь для прокладки");
        return out;
    }
    const double t = SurroundingTemperature(s);
    // The temperature to look up must be on the table's own scale: tau 90 over ground at 5 is 90
    // or 85.
    auto key = [&](int l) { return table->tipTemper == 1 ? s.line[l].tau - t : s.line[l].tau; };
    // The (diameter, temperature, q) rows of a line.
    auto rowsOf = [&](int l) {
        std::vector<TNormRow> rows;
        for (const TNormTableRow &r : table->rows) {
            if (table->tipPoteri == 0)
                rows.push_back({r.diam, (r.tempP + r.tempO) / 2, r.poteriP});
            else if (table->tipTable == 1 && l == 1)
                rows.push_back({r.diam, r.tempO, r.poteriO});
            else
                rows.push_back({r.diam, r.tempP, r.poteriP});
        }
        return rows;
    };
    double q[2] = {0, 0};
    const bool both = s.line[0].present && s.line[1].present;
    if (table->tipPoteri == 0 && both) {
        double qs = 0;
        const double tm = (key(0) + key(1)) / 2;
        // The supply's nominal diameter stands for both lines in a summed lookup.
        if (!NormQ(rowsOf(0), s.line[0].diamU, tm, qs)) {
            out.code = 50;
            return out;
        }
        const double d1 = s.line[0].tau - t, d2 = s.line[1].tau - t;
        const double sum = d1 + d2;
        // With qs = 60 and differences of 80 and 40 the shares are 40 and 20. A zero sum would
        // divide by zero, so it is halved; taking the return as the remainder keeps the total
        // equal to qs.
        q[0] = sum != 0 ? qs * d1 / sum : qs / 2;
        q[1] = qs - q[0];
        if (withFormula)
            out.formula << QStringLiteral("qсум(%1 °C) = %2 ккал/(м·ч), доли %3 и %4").arg(Num(tm), Num(qs), Num(q[0]), Num(q[1]));
    } else {
        for (int l = 0; l < 2; ++l)
            if (s.line[l].present) {
                if (!NormQ(rowsOf(l), s.line[l].diamU, key(l), q[l])) {
                    out.code = 50;
                    return out;
                }
                if (withFormula)
                    out.formula << QStringLiteral("%1: q(Dу %2, %3 °C) = %4 ккал/(м·ч)")
                                       .arg(LineName(l), Num(s.line[l].diamU), Num(key(l)), Num(q[l]));
            }
    }
    // Reached only after every lookup succeeded, so a code 50 result carries zero losses. Dividing
    // by 1000 turns kcal into Mcal.
    for (int l = 0; l < 2; ++l)
        if (s.line[l].present) {
            out.mcal[l] = q[l] * s.line[l].L * (1 + s.line[l].beta) / 1000;
            if (withFormula)
                out.formula << QStringLiteral("%1: Qн = q·L·(1+β)/1000 = %2 Мкал/ч").arg(LineName(l), Num(out.mcal[l]));
        }
    out.code = 0;
    return out;
}
