/*
 * Calculates a heating schedule from a load formula with the load to the power 0.8, and keeps a
 * measured schedule as a list of points. Calc has to run first on a record: it copies the row into
 * the design fields that TauByLoad, GetQ, GetG_otop and GetTau2GVP read. The static GetTauO
 * functions need only their arguments, return and mixed temperatures building on the supply one.
 * Unknowns inside the formulas are found by stepping searches that halve the step when they turn
 * back and raise ETempScheduleError when they fail.
 */
#include "calc/core/TempSchedule.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace {

// A search that has not converged after this many steps is given up.
constexpr int kMaxSearchSteps = 10000;

[[noreturn]] void SearchFailed(const char *what)
{
    throw ETempScheduleError(QStringLiteral("Температурный график не рассчитан: %1 не находится при заданных параметрах графика")
                                 .arg(QString::fromUtf8(what)));
}

// Δt' of a row: mean heating-system temperature above the indoor one at the design point.
double RowDeltaT(const TTempGraphRow &r) { return (r.Tvod_vhod + r.Tvod_o) / 2 - r.Tvvoz; }

} // namespace

// Q = 1 gives back Tau1o_r and Q = 0 the indoor temperature. A negative Q makes the power NaN,
// which ends the search in GetQ with an error.
double TTempRezhimCalc::TauByLoad(double Q) const
{
    const double dt = (Tau3o_r + Tau2o_r) / 2 - Tvnvoz_r_ist;
    const double dtau = Tau1o_r - Tau2o_r;
    const double theta = Tau3o_r - Tau2o_r;
    return Tvnvoz_r_ist + std::pow(Q, 0.8) * dt + Q * (dtau - theta / 2);
}

double TTempRezhimCalc::GetQ(double tau) const
{
    // The first load tried is 1.1; each time the search passes tau it turns back with half the
    // step. The initial diff of 10 only lets the loop start.
    double Q = 1, step = 0.1, dir = 1, diff = 10;
    for (int n = 0; diff > 0.001 && !std::isnan(diff); ++n) {
        if (n >= kMaxSearchSteps)
            SearchFailed("относительная нагрузка");
        Q += dir * step;
        const double t = TauByLoad(Q);
        if (dir > 0 && t > tau) {
            step /= 2;
            dir = -1;
        } else if (dir < 0 && t < tau) {
            step /= 2;
            dir = 1;
        }
        diff = std::fabs(t - tau);
        if (t < 0)
            break;
    }
    if (std::isnan(diff) || std::isnan(Q))
        SearchFailed("относительная нагрузка");
    return Q;
}

double TTempRezhimCalc::GetTauO1(const TTempGraphRow &r, bool Tf, double Tn)
{
    if (Tf)
        return r.Tfact;
    double result;
    // At Tn = Tnvoz the formula has Q = 1 and gives Tvod_p, so the branches meet there. Tn above
    // Tvvoz makes Q negative and the result NaN. The cut-offs below bound both branches.
    if (Tn < r.Tnvoz) {
        result = r.Tvod_p;
    } else {
        const double Q = (r.Tvvoz - Tn) / (r.Tvvoz - r.Tnvoz);
        result = r.Tvvoz + std::pow(Q, 0.8) * RowDeltaT(r) + Q * ((r.Tvod_p - r.Tvod_o) - (r.Tvod_vhod - r.Tvod_o) / 2);
    }
    if (r.Tvod_vs != 0 && result >= r.Tvod_vs)
        result = r.Tvod_vs;
    if (r.Tvod_ns != 0 && result <= r.Tvod_ns)
        result = r.Tvod_ns;
    return result;
}

double TTempRezhimCalc::GetTauO2(const TTempGraphRow &r, bool UseF, double Tn)
{
    const double tau1 = GetTauO1(r, UseF, Tn);
    const double dt = RowDeltaT(r);
    const double dtau = r.Tvod_p - r.Tvod_o;
    const double theta = r.Tvod_vhod - r.Tvod_o;
    // The load formula with the indoor temperature left free: Tn + x * (Tvvoz - Tnvoz) stands in
    // for it, and x to the power 0.8 is written as x / x^0.2. The load sought is where f(x) = x;
    // at the design point f(1) = 1.
    const auto f = [&](double x) { return (tau1 - Tn) / (dt / std::pow(x, 0.2) + (r.Tvvoz - r.Tnvoz) + (dtau - theta / 2)); };
    double x = 0.001, y = f(x), step = 1, dir = 1;
    if (!std::isfinite(y))
        SearchFailed("температура обратной воды");
    for (int n = 0; std::fabs(y - x) > 0.01; ++n) {
        if (n >= kMaxSearchSteps || std::isnan(y) || std::isnan(x))
            SearchFailed("температура обратной воды");
        x += step * dir;
        y = f(x);
        if (dir < 0 && y - x > 0) {
            dir = 1;
            step /= 2;
        } else if (dir > 0 && y - x < 0) {
            dir = -1;
            step /= 2;
        }
    }
    return tau1 - y * dtau;
}

double TTempRezhimCalc::GetTauO3(const TTempGraphRow &r, bool UseF, double Tn)
{
    // Parts of return water mixed into one part of supply water. For 150/95/70, u = 55 / 25 = 2.2,
    // and the design point gives (150 + 2.2 * 70) / 3.2 = 95.
    const double u = (r.Tvod_p - r.Tvod_vhod) / (r.Tvod_vhod - r.Tvod_o);
    return (GetTauO1(r, UseF, Tn) + u * GetTauO2(r, UseF, Tn)) / (1 + u);
}

double TTempRezhimCalc::GetG_otop(const TTempGraphRow &r, double T, double N_otop) const
{
    const double tau1 = GetTauO1(r, UseF, T);
    const double dt = (Tau3o_r + Tau2o_r) / 2 - Tvnvoz_r_ist;
    const double dtau = Tau1o_r - Tau2o_r;
    const double theta = Tau3o_r - Tau2o_r;
    const double Q = (Tvnvoz_r_ist - T) / (Tvnvoz_r_ist - Tnvoz_or);
    // While tau1 follows the formula, the denominator equals Q * (dtau - theta / 2) and the flow
    // stays N_otop / dtau, for example 800 / 80 = 10 t/h. A tau1 held up by the lower cut-off
    // enlarges the denominator and reduces the flow.
    return N_otop / dtau * Q * (dtau - theta / 2) / ((tau1 - T) - Q * (Tvnvoz_r_ist - Tnvoz_or) - std::pow(Q, 0.8) * dt);
}

void TTempRezhimCalc::GetTau2GVP(const TTempGraphRow &r, double t, double N_gvp, double &T_gvp, double &G_gvp) const
{
    const double tau1 = GetTauO1(r, UseF, t);
    // The heater is sized at the break point, so Calc must have filled Tau1g_r and Tau2g_r. Water
    // is heated from 5 to 55 degrees; dtl is the log-mean temperature difference.
    const double G1 = N_gvp / (Tau1g_r - Tau2g_r);
    const double W = N_gvp / (55.0 - 5.0);
    const double dtl = ((Tau2g_r - 5) - (Tau1g_r - 55)) / std::log((Tau2g_r - 5) / (Tau1g_r - 55));
    const double phi = (N_gvp / dtl) / std::sqrt(W * G1);
    if (!std::isfinite(phi) || !std::isfinite(tau1))
        SearchFailed("температура после подогревателя ГВС");
    double tau2 = 5 + 10, step = 15, dir = 1, G = 0;
    for (int n = 0;; ++n) {
        if (n >= kMaxSearchSteps)
            SearchFailed("температура после подогревателя ГВС");
        G = N_gvp / (tau1 - tau2);
        const double wmin = std::min(G, W), wmax = std::max(G, W);
        const double eps = std::min(1.0, 1 / (std::sqrt(wmin / wmax) / phi + 0.35 * wmin / wmax + 0.65));
        // Compares the cooling that the effectiveness eps gives with the assumed drop tau1 - tau2.
        // A positive res means the water would cool further, so tau2 has to go down.
        const double res = ((wmin / G) * eps * (tau1 - 5) + (tau2 - tau1)) / tau2;
        if (std::isnan(res))
            SearchFailed("температура после подогревателя ГВС");
        if (res > 0 && dir > 0) {
            dir = -1;
            step /= 2;
        } else if (res < 0 && dir < 0) {
            dir = 1;
            step /= 2;
        }
        if (std::fabs(res) < 0.0005)
            break;
        tau2 += dir * step;
    }
    T_gvp = tau2;
    G_gvp = G;
}

int TTempRezhimCalc::Calc(const TTempGraphRow &r, double Temp)
{
    Tnvoz_or = r.Tnvoz;
    Tn = Temp;
    Tvnvoz_r_ist = r.Tvvoz;
    Tau1o_r = r.Tvod_p;
    Tau2o_r = r.Tvod_o;
    Tau3o_r = r.Tvod_vhod;
    Tau1o_ns = Tau1g_r = r.Tvod_ns;
    // These checks come before the formulas; an indoor temperature above Tn keeps the relative
    // load positive for the power 0.8. On codes 2 and 3 the design fields are already new, the
    // calculated ones still old.
    if (Tau1o_r <= 0 || Tau2o_r <= 0)
        return 2;
    if (Tvnvoz_r_ist <= Tn)
        return 3;
    UseF = r.UseTfact && r.Tnfact == Tn;
    Tau1o = GetTauO1(r, UseF, Tn);
    Tau2o = GetTauO2(r, UseF, Tn);
    Tau3o = GetTauO3(r, UseF, Tn);
    Tau1o_vs = r.Tvod_vs;
    Tau2v_r = Tau2o_r;
    const double dtau = Tau1o_r - Tau2o_r;
    if (Tau1g_r >= 30) {
        Qo_ot_izl = GetQ(Tau1g_r);
        Tn_izl = Tvnvoz_r_ist - (Tvnvoz_r_ist - Tnvoz_or) * Qo_ot_izl;
        Tau2g_r = Tau1g_r - dtau * Qo_ot_izl;
    } else {
        Qo_ot_izl = Tn_izl = Tau2g_r = 0;
    }
    Tn_vs = 0;
    if (Tau1o_vs > 0)
        Tn_vs = Tvnvoz_r_ist - (Tvnvoz_r_ist - Tnvoz_or) * GetQ(Tau1o_vs);
    return 0;
}

int TFactRezhim::Add()
{
    temps.append(TFactTemp());
    return int(temps.size()) - 1;
}

void TFactRezhim::Delete(int _Ind)
{
    if (_Ind >= 0 && _Ind < temps.size())
        temps.remove(_Ind);
}

int TFactRezhim::Update(int _Ind)
{
    if (_Ind < 0 || _Ind >= temps.size())
        return _Ind;
    const TFactTemp p = temps[_Ind];
    int i = 0;
    // Stops at the first strictly colder point, so points of equal NV stay ahead of the moved one.
    while (i < temps.size() && !(temps[i].NV < p.NV))
        ++i;
    if (i >= temps.size()) {
        temps.remove(_Ind);
        temps.append(p);
        return int(temps.size()) - 1;
    }
    if (i < _Ind) {
        for (int k = _Ind; k > i; --k)
            temps[k] = temps[k - 1];
        temps[i] = p;
        return i;
    }
    // Closing the point's old slot shifts its target to i - 1. With NV -3, 0, -5 and _Ind = 0, i
    // is 2 and the point ends at index 1.
    if (i > _Ind) {
        for (int k = _Ind; k < i - 1; ++k)
            temps[k] = temps[k + 1];
        temps[i - 1] = p;
        return i - 1;
    }
    return _Ind;
}

void TFactRezhim::LoadFromJSON(const QString &_JSONStr)
{
    // The old points go even when the text has no Temps. The stored order is kept, and GetTempP
    // needs it to be descending by NV.
    Clear();
    const QJsonObject o = QJsonDocument::fromJson(_JSONStr.toUtf8()).object();
    if (!o.contains(QLatin1String("Temps")))
        return;
    for (const QJsonValue &v : o.value(QLatin1String("Temps")).toArray()) {
        const QJsonObject p = v.toObject();
        temps.append(TFactTemp{p.value(QLatin1String("NV")).toDouble(), p.value(QLatin1String("Pod")).toDouble(),
                               p.value(QLatin1String("OIn")).toDouble(), p.value(QLatin1String("Obr")).toDouble()});
    }
}

QString TFactRezhim::AsJSON() const
{
    QJsonArray a;
    for (const TFactTemp &p : temps)
        a.append(QJsonObject{{QStringLiteral("NV"), p.NV}, {QStringLiteral("Pod"), p.Pod}, {QStringLiteral("OIn"), p.OIn}, {QStringLiteral("Obr"), p.Obr}});
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("Temps"), a}}).toJson(QJsonDocument::Compact));
}

double TFactRezhim::GetTempP(double _NV) const
{
    const int n = int(temps.size());
    if (n == 0)
        return 0;
    if (n == 1)
        return temps[0].Pod;
    const auto between = [&](int ia, int ib) {
        const TFactTemp &a = temps[ia], &b = temps[ib];
        if (a.NV == b.NV)
            return b.Pod;
        return b.Pod + (_NV - b.NV) / (a.NV - b.NV) * (a.Pod - b.Pod);
    };
    // The first colder point closes the interval. With supply 60 at 5 and 80 at -5, _NV = 0 gives
    // 80 + 5 / 10 * (60 - 80) = 70.
    for (int i = 0; i < n; ++i) {
        if (temps[i].NV == _NV)
            return temps[i].Pod;
        if (temps[i].NV < _NV)
            return i == 0 ? between(0, 1) : between(i - 1, i);
    }
    return between(n - 2, n - 1);
}
