// The temperature schedule arithmetic against an independent recomputation in python3 (numpy):
// the design point, colder days, the cut-offs, the break point, the heating flow and the return
// temperature behind a parallel heater; the actual schedule's order, interpolation and JSON; the
// searches give up on non-physical data.
#include "ExternalTool.h"
#include "calc/core/TempSchedule.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The schedule's formulas solved exactly (bisection) rather than by the stepped searches.
constexpr const char *kSchedulePy = R"PY(
import json, sys, math
import numpy as np
cases = json.loads(sys.stdin.read())
def bisect(f, a, b):
    fa = f(a)
    for _ in range(200):
        m = (a + b) / 2
        fm = f(m)
        if (fm > 0) == (fa > 0):
            a, fa = m, fm
        else:
            b = m
    return (a + b) / 2
out = []
for c in cases:
    tn, tv, t1, t2, t3, ns, vs, T = c['Tnvoz'], c['Tvvoz'], c['Tvod_p'], c['Tvod_o'], c['Tvod_vhod'], c['Tvod_ns'], c['Tvod_vs'], c['T']
    dt = (t3 + t2) / 2 - tv; dtau = t1 - t2; th = t3 - t2
    def tau_q(q): return tv + np.power(q, 0.8) * dt + q * (dtau - th / 2)
    def tau1(x):
        r = t1 if x < tn else tau_q((tv - x) / (tv - tn))
        if vs != 0 and r >= vs: r = vs
        if ns != 0 and r <= ns: r = ns
        return float(r)
    a1 = tau1(T)
    qf = bisect(lambda x: x - (a1 - T) / (dt / x ** 0.2 + (tv - tn) + (dtau - th / 2)), 1e-6, 5)
    a2 = a1 - qf * dtau
    u = (t1 - t3) / (t3 - t2)
    a3 = (a1 + u * a2) / (1 + u)
    r = {'Tau1o': a1, 'Tau2o': a2, 'Tau3o': a3}
    if ns >= 30:
        q = bisect(lambda x: tau_q(x) - ns, 1e-9, 3)
        r['Tn_izl'] = tv - (tv - tn) * q; r['Tau2g_r'] = ns - dtau * q
    else:
        r['Tn_izl'] = 0; r['Tau2g_r'] = 0
    r['Tn_vs'] = tv - (tv - tn) * bisect(lambda x: tau_q(x) - vs, 1e-9, 3) if vs > 0 else 0
    q = (tv - T) / (tv - tn)
    r['G_otop'] = 1.0 / dtau * q * (dtau - th / 2) / ((a1 - T) - q * (tv - tn) - q ** 0.8 * dt)
    if ns >= 30 and c['N_gvp'] > 0:
        N = c['N_gvp']; g1 = N / (ns - r['Tau2g_r']); W = N / 50.0
        dl = ((r['Tau2g_r'] - 5) - (ns - 55)) / math.log((r['Tau2g_r'] - 5) / (ns - 55))
        phi = (N / dl) / math.sqrt(W * g1)
        def res(x):
            G = N / (a1 - x); wmin, wmax = min(G, W), max(G, W)
            eps = min(1.0, 1 / (math.sqrt(wmin / wmax) / phi + 0.35 * wmin / wmax + 0.65))
            return ((wmin / G) * eps * (a1 - 5) + (x - a1)) / x
        x = bisect(res, 5.5, a1 - 1e-6)
        r['T_gvp'] = x; r['G_gvp'] = N / (a1 - x)
    out.append(r)
print(json.dumps(out))
)PY";

struct TScheduleCase
{
    const char *what;
    TTempGraphRow row;
    double T;
    double N_gvp;
};

QJsonObject CaseJson(const TScheduleCase &c)
{
    const TTempGraphRow &r = c.row;
    return QJsonObject{{"Tnvoz", r.Tnvoz},       {"Tvvoz", r.Tvvoz},     {"Tvod_p", r.Tvod_p}, {"Tvod_o", r.Tvod_o},
                       {"Tvod_vhod", r.Tvod_vhod}, {"Tvod_ns", r.Tvod_ns}, {"Tvod_vs", r.Tvod_vs}, {"T", c.T},
                       {"N_gvp", c.N_gvp}};
}

TTempGraphRow Schedule(double ns, double vs) { return TTempGraphRow{-26, 18, 150, 70, 95, ns, vs, false, 0, 0}; }

} // namespace

TEST(TempSchedule, AgreesWithPythonRecomputation)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    const TScheduleCase cases[] = {
        {"design point, no cut-offs", Schedule(0, 0), -26, 0},
        {"colder than the design point", Schedule(0, 0), -35, 0},
        {"mild day", Schedule(0, 0), -5, 0},
        {"break point 70 on a warm day", Schedule(70, 0), 5, 0.4},
        {"break point 70 on a cold day", Schedule(70, 0), -15, 0.4},
        {"upper cut-off 130 at the design point", Schedule(0, 130), -26, 0},
        {"both cut-offs", Schedule(65, 130), -20, 0.2},
        {"break point below 30", Schedule(25, 0), -10, 0},
        {"schedule 95/70 without mixing", TTempGraphRow{-30, 20, 95, 70, 95, 60, 0, false, 0, 0}, -12, 0.3},
    };
    QJsonArray in;
    for (const TScheduleCase &c : cases)
        in.append(CaseJson(c));
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kSchedulePy)},
                                        QString::fromUtf8(QJsonDocument(in).toJson(QJsonDocument::Compact)));
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
    const QJsonArray out = QJsonDocument::fromJson(py->Out.toUtf8()).array();
    ASSERT_EQ(out.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TScheduleCase &c = cases[i];
        const QJsonObject e = out[int(i)].toObject();
        SCOPED_TRACE(c.what);
        TTempRezhimCalc t;
        ASSERT_EQ(t.Calc(c.row, c.T), 0);
        EXPECT_NEAR(t.Tau1o, e["Tau1o"].toDouble(), 1e-9);
        // The stepped searches stop within their own tolerances.
        EXPECT_NEAR(t.Tau2o, e["Tau2o"].toDouble(), 0.15);
        EXPECT_NEAR(t.Tau3o, e["Tau3o"].toDouble(), 0.15);
        EXPECT_NEAR(t.Tn_izl, e["Tn_izl"].toDouble(), 0.02);
        EXPECT_NEAR(t.Tau2g_r, e["Tau2g_r"].toDouble(), 0.02);
        EXPECT_NEAR(t.Tn_vs, e["Tn_vs"].toDouble(), 0.02);
        EXPECT_NEAR(t.GetG_otop(c.row, c.T, 1.0), e["G_otop"].toDouble(), 1e-9);
        if (e.contains("T_gvp")) {
            double T_gvp = 0, G_gvp = 0;
            t.GetTau2GVP(c.row, c.T, c.N_gvp, T_gvp, G_gvp);
            EXPECT_NEAR(T_gvp, e["T_gvp"].toDouble(), 0.1);
            EXPECT_NEAR(G_gvp, e["G_gvp"].toDouble(), 0.01 * e["G_gvp"].toDouble());
        }
    }
}

TEST(TempSchedule, EdgeCasesOfTheRecord)
{
    TTempRezhimCalc t;
    // At and below the design point the supply temperature is the design one.
    EXPECT_EQ(TTempRezhimCalc::GetTauO1(Schedule(0, 0), false, -26), 150);
    EXPECT_EQ(TTempRezhimCalc::GetTauO1(Schedule(0, 0), false, -40), 150);
    // The lower cut-off lifts a warm day's value; the upper one caps the design point.
    EXPECT_LT(TTempRezhimCalc::GetTauO1(Schedule(0, 0), false, 8), 70);
    EXPECT_EQ(TTempRezhimCalc::GetTauO1(Schedule(70, 0), false, 8), 70);
    EXPECT_EQ(TTempRezhimCalc::GetTauO1(Schedule(0, 130), false, -26), 130);
    // A break point below 30 leaves the break-point fields at 0.
    ASSERT_EQ(t.Calc(Schedule(25, 0), -10), 0);
    EXPECT_EQ(t.Qo_ot_izl, 0);
    EXPECT_EQ(t.Tn_izl, 0);
    EXPECT_EQ(t.Tau2g_r, 0);
    // The actual temperature only at its own outdoor temperature.
    TTempGraphRow f = Schedule(0, 0);
    f.UseTfact = true;
    f.Tfact = 111;
    f.Tnfact = -10;
    ASSERT_EQ(t.Calc(f, -11), 0);
    EXPECT_FALSE(t.UseF);
    ASSERT_EQ(t.Calc(f, -10), 0);
    EXPECT_TRUE(t.UseF);
    EXPECT_EQ(t.Tau1o, 111);
    // Invalid design data and too warm a day.
    EXPECT_EQ(t.Calc(TTempGraphRow{-26, 18, 0, 70, 95, 0, 0, false, 0, 0}, -10), 2);
    EXPECT_EQ(t.Calc(Schedule(0, 0), 18), 3);
}

TEST(TempSchedule, SearchesFailOnNonPhysicalData)
{
    TTempRezhimCalc t;
    ASSERT_EQ(t.Calc(Schedule(0, 0), -10), 0);
    // A supply temperature below the indoor one has no load.
    EXPECT_THROW(t.GetQ(10), ETempScheduleError);
    // A break point colder than the heater's outlet has no heater balance.
    TTempRezhimCalc g = t;
    g.Tau1g_r = 50;
    g.Tau2g_r = 40;
    double T_gvp = 0, G_gvp = 0;
    EXPECT_THROW(g.GetTau2GVP(Schedule(0, 0), -10, 0.3, T_gvp, G_gvp), ETempScheduleError);
    // A day warmer than the rooms gives no return temperature.
    EXPECT_THROW(TTempRezhimCalc::GetTauO2(Schedule(0, 0), false, 25), ETempScheduleError);
}

TEST(TempSchedule, ActualScheduleOrderInterpolationAndJson)
{
    TFactRezhim f;
    EXPECT_EQ(f.GetTempP(0), 0);
    const double points[][2] = {{-10, 120}, {8, 70}, {-30, 150}, {0, 90}};
    for (const auto &p : points) {
        const int i = f.Add();
        f.Temp(i)->NV = p[0];
        f.Temp(i)->Pod = p[1];
        f.Update(i);
    }
    ASSERT_EQ(f.Count(), 4);
    const double order[] = {8, 0, -10, -30};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.Temp(i)->NV, order[i]);
    // Moving a point warmer and colder keeps the order.
    f.Temp(3)->NV = 10;
    EXPECT_EQ(f.Update(3), 0);
    f.Temp(0)->NV = -40;
    EXPECT_EQ(f.Update(0), 3);
    f.Temp(3)->NV = -30;
    // Between 8 and -10 the mean at -1; on a point its value; beyond the ends extrapolated.
    TFactRezhim g;
    g.LoadFromJSON(QStringLiteral("{\"Temps\":[{\"NV\":8,\"Pod\":70,\"OIn\":60,\"Obr\":40},{\"NV\":-10,\"Pod\":120,\"OIn\":90,\"Obr\":60}]}"));
    ASSERT_EQ(g.Count(), 2);
    EXPECT_DOUBLE_EQ(g.GetTempP(-1), 95);
    EXPECT_DOUBLE_EQ(g.GetTempP(8), 70);
    EXPECT_DOUBLE_EQ(g.GetTempP(17), 45);
    EXPECT_DOUBLE_EQ(g.GetTempP(-28), 170);
    TFactRezhim h;
    h.LoadFromJSON(g.AsJSON());
    ASSERT_EQ(h.Count(), 2);
    EXPECT_EQ(h.Temp(1)->Obr, 60);
    EXPECT_EQ(h.Temp(0)->OIn, 60);
    h.Delete(0);
    EXPECT_EQ(h.Count(), 1);
    EXPECT_EQ(h.Temp(0)->NV, -10);
}
