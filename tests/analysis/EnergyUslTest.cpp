// The arithmetic of the energy-efficiency conditions: the edit marker by access, owner and role;
// the misadjustment coefficients from the two-decimal texts under the Russian and the C locale;
// the totals against python3's 32-bit sums; the temperature regime's points against python3's
// schedule formulas; the comparison's savings against python3 with 32-bit rounding.
#include "ExternalTool.h"
#include "LocaleRerun.h"
#include "analysis/energy/EnergyUsl.h"
#include "calc/core/TempSchedule.h"
#include "platform/core/TextError.h"
#include "shell/settings/TextHelpers.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Sends In to the script as JSON on its standard input and parses what it prints. A run that fails
// is reported here with python's error text and gives nullopt, so callers assert on the result
// before using it. ADD_FAILURE is used because the fatal ASSERT macros need a function returning
// void.
std::optional<QJsonValue> EnergyPython(const char *Script, const QJsonValue &In)
{
    // A JSON document holds an array or an object at its top, so anything that is not an array is
    // sent as an object.
    const QJsonDocument doc = In.isArray() ? QJsonDocument(In.toArray()) : QJsonDocument(In.toObject());
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(Script)},
                                        QString::fromUtf8(doc.toJson(QJsonDocument::Compact)));
    if (!py || py->ExitCode != 0) {
        ADD_FAILURE() << (py ? py->Err.toStdString() : "no python");
        return std::nullopt;
    }
    const QJsonDocument out = QJsonDocument::fromJson(py->Out.toUtf8());
    return out.isArray() ? QJsonValue(out.array()) : QJsonValue(out.object());
}

} // namespace

TEST(EnergyUsl, TheEditMarkerByAccessOwnerAndRole)
{
    struct TCase
    {
        int access, rowUser, rowRole;
        bool edit; // for user 1 of role 1
    };
    // Under access 0 and 1 the owner alone may edit; under 0 the row's role makes no difference.
    // Access 2 refuses even the owner when the row's role is another one. Access 3 lets the owner
    // in despite a foreign role but not a stranger of that role, and access 4 lets in everyone
    // tried here.
    const TCase cases[] = {
        {0, 1, 1, true},  {0, 3, 1, false}, {0, 1, 2, true},  {1, 1, 1, true},  {1, 3, 1, false}, {2, 1, 1, true},
        {2, 1, 2, false}, {2, 3, 1, false}, {3, 1, 2, true},  {3, 2, 2, false}, {4, 2, 2, true},  {4, 3, 1, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("access %1, owner %2, role %3").arg(c.access).arg(c.rowUser).arg(c.rowRole).toStdString());
        // The last two arguments are the current user and role, both 1, so a row with owner 1 is
        // the user's own.
        EXPECT_EQ(UslIsEdit(c.access, c.rowUser, c.rowRole, 1, 1), c.edit);
    }
    EXPECT_EQ(UslAccessTexts().value(4), QStringLiteral("Для всех (измеение)"));
}

TEST(EnergyUsl, CoefficientsComeFromTheTwoDecimalTexts)
{
    const QString sep = GetDecimalSeparator();
    // Expected texts are written with a point and converted to the current separator. This lets
    // the same cases hold under the Russian locale and in the C locale rerun below.
    const auto t = [&](const char *s) { return QString::fromLatin1(s).replace(QLatin1Char('.'), sep); };
    struct TCase
    {
        double fact, plan;
        const char *koef;
    };
    // The coefficient is worked out from the displayed texts and not from the raw values: 3.35 /
    // 2.8 = 1.196 shows as 1.20. A plan shown as zero gives 0.00 whatever the fact is.
    const TCase cases[] = {
        {0.5, 0.004, "0.00"},   // a plan below half a hundredth shows as zero: no division
        {1.006, 1.004, "1.01"}, // 1.01 / 1.00, where the raw values give 1.00
        {3.35, 2.8, "1.20"},    {0, 0.3, "0.00"}, {0.72, 0, "0.00"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.koef);
        EXPECT_EQ(UslKoefText(FixedWithSeparator(c.fact, 2), FixedWithSeparator(c.plan, 2)), t(c.koef));
    }
    // The contrast to the second case: dividing the raw values gives 1.002, which shows as 1.00.
    EXPECT_EQ(FixedWithSeparator(1.006 / 1.004, 2), t("1.00"));
    // ADD_FAILURE is reached only if the call returns, so a missing exception fails the test just
    // as a wrong message does.
    try {
        UslKoefText(QStringLiteral("нет"), t("1.00"));
        ADD_FAILURE() << "no error for a text that is no number";
    } catch (const ETextError &e) {
        EXPECT_EQ(e.Text(), QStringLiteral("Ошибка при подсчете коэффициентов!"));
    }
    // The totals' version takes numbers instead of texts: a zero plan again gives 0.00, and 6.5 /
    // 5.2 = 1.25.
    EXPECT_EQ(UslTotalKoefText(5, 0), t("0.00"));
    EXPECT_EQ(UslTotalKoefText(6.5f, 5.2f), t("1.25"));
}

TEST(EnergyUsl, CoefficientsUnderTheCLocale)
{
    // The test is picked by its name given as a string, so renaming that test means changing this
    // line too.
    RerunTestsUnderLocale(QStringLiteral("EnergyUsl.CoefficientsComeFromTheTwoDecimalTexts"), QStringLiteral("C"), 120);
}

TEST(EnergyUsl, TotalsAreThirtyTwoBitSumsAsPythonGivesThem)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    // The last row tells one final rounding from rounding at each step. Its exact sum is
    // 10123502.51, and near 1e7 neighbouring 32-bit values are 1 apart, so the right total is
    // 10123503. Adding in 32 bits step by step would arrive at 10123502.
    const std::array<double, kUslKinds> loads[] = {
        {2.8, 0.6, 0.45, 0.3, 0.12, 0.25, 0.2, 0.15, 0.4, 0.35},
        {1234.5678, 0.001, 7.77, 0, 0, 19.99, 0.333333, 1e-7, 55.5, 0.1},
        {1e7, 3.3, 1e-3, 123456.789, 0, 0, 0, 0, 0, 42.42},
    };
    QJsonArray in;
    for (const auto &l : loads) {
        QJsonArray a;
        for (double v : l)
            a.append(v);
        in.append(a);
    }
    const auto out = EnergyPython(R"PY(
import json, struct, sys
f = lambda x: struct.unpack('f', struct.pack('f', x))[0]
print(json.dumps([f(sum(r)) for r in json.loads(sys.stdin.read())]))
)PY",
                                  in);
    // Without a result the loop below would dereference an empty optional, so the test stops here.
    ASSERT_TRUE(out);
    for (size_t i = 0; i < std::size(loads); ++i)
        EXPECT_EQ(UslTotal(loads[i]), float(out->toArray()[int(i)].toDouble())) << i;
}

TEST(EnergyUsl, TheRegimePointsAgainstPythonsScheduleFormulas)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    const TTempGraphRow row{-25.5, 18, 150, 70, 95, 70, 0, true, 120, -10};
    const QVector<TUslTempPoint> points = UslTempPoints(row);
    // -25.5 rounds to -26 (halves to even): -26 to +10 in steps of 0.5.
    ASSERT_EQ(points.size(), 73);
    // X is the outdoor temperature with its sign turned, so the axis runs from warm to cold: X =
    // -10 is +10 degrees and X = 26 is -26. The labels keep the true sign.
    EXPECT_EQ(points.first().X, -10);
    EXPECT_EQ(points.last().X, 26);
    const QString sep = GetDecimalSeparator();
    EXPECT_EQ(points.first().Label, QStringLiteral("10") + sep + QStringLiteral("0"));
    EXPECT_EQ(points.last().Label, QStringLiteral("-26") + sep + QStringLiteral("0"));
    EXPECT_EQ(points[1].Label, QStringLiteral("9") + sep + QStringLiteral("5"));
    // The sign is turned back here, because the script's formulas work with the real outdoor
    // temperature.
    QJsonArray xs;
    for (const TUslTempPoint &p : points)
        xs.append(-p.X);
    const QJsonObject in{{"Tnvoz", row.Tnvoz}, {"Tvvoz", row.Tvvoz}, {"Tvod_p", row.Tvod_p}, {"Tvod_o", row.Tvod_o},
                         {"Tvod_vhod", row.Tvod_vhod}, {"Tvod_ns", row.Tvod_ns}, {"Tvod_vs", row.Tvod_vs}, {"Tn", xs}};
    // The schedule's formulas solved exactly; the actual temperature is not used.
    const auto out = EnergyPython(R"PY(
import json, sys
c = json.loads(sys.stdin.read())
tn, tv, t1, t2, t3, ns, vs = c['Tnvoz'], c['Tvvoz'], c['Tvod_p'], c['Tvod_o'], c['Tvod_vhod'], c['Tvod_ns'], c['Tvod_vs']
dt = (t3 + t2) / 2 - tv; dtau = t1 - t2; th = t3 - t2
def bisect(f, a, b):
    fa = f(a)
    for _ in range(200):
        m = (a + b) / 2; fm = f(m)
        if (fm > 0) == (fa > 0): a, fa = m, fm
        else: b = m
    return (a + b) / 2
def tau1(x):
    r = t1 if x < tn else tv + ((tv - x) / (tv - tn)) ** 0.8 * dt + (tv - x) / (tv - tn) * (dtau - th / 2)
    if vs != 0 and r >= vs: r = vs
    if ns != 0 and r <= ns: r = ns
    return r
out = []
for T in c['Tn']:
    a1 = tau1(T)
    qf = bisect(lambda x: x - (a1 - T) / (dt / x ** 0.2 + (tv - tn) + (dtau - th / 2)), 1e-6, 5)
    a2 = a1 - qf * dtau
    u = (t1 - t3) / (t3 - t2)
    out.append([a1, (a1 + u * a2) / (1 + u), a2])
print(json.dumps(out))
)PY",
                                  in);
    ASSERT_TRUE(out);
    const QJsonArray e = out->toArray();
    ASSERT_EQ(e.size(), points.size());
    for (int i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(points[i].X);
        const QJsonArray v = e[i].toArray();
        // The script returns Tau1, Tau3 and Tau2 in that order. Tau1 follows directly from a
        // formula and must agree almost exactly. The other two depend on a relative flow that the
        // script finds by bisection, so they are allowed 0.15 degrees.
        EXPECT_NEAR(points[i].Tau1, v[0].toDouble(), 1e-9);
        EXPECT_NEAR(points[i].Tau3, v[1].toDouble(), 0.15);
        EXPECT_NEAR(points[i].Tau2, v[2].toDouble(), 0.15);
    }
    // A design temperature that rounds to 0 gives no points.
    EXPECT_TRUE(UslTempPoints(TTempGraphRow{-0.4, 18, 150, 70, 95, 0, 0, false, 0, 0}).isEmpty());
    // -0.5 is the half that shows the rounding rule: to even it becomes 0 and gives no points,
    // while rounding away from zero would give -1 and 23 points.
    EXPECT_EQ(UslTempPoints(TTempGraphRow{-0.5, 18, 150, 70, 95, 0, 0, false, 0, 0}).size(), 0);
    // -1.5 becomes -2, and from -2 to +10 in steps of 0.5 there are 12 / 0.5 + 1 = 25 points.
    EXPECT_EQ(UslTempPoints(TTempGraphRow{-1.5, 18, 150, 70, 95, 0, 0, false, 0, 0}).size(), 25);
}

namespace {

// Savings are taken as a minus b, so a positive result means that the second set of conditions
// uses less. The text names the case in a failure message.
struct TSravCase
{
    const char *what;
    TUslSravInput a, b;
};

// The shares 0.7, 0.1, 0.05, 0.05, 0.06 and 0.04 add up to 1, so the actual loads sum to Load:
// 10000 splits into 7000, 1000, 500, 500, 600 and 400. The hours stand before the efficiency in
// the argument list, and swapping the two would still compile.
TUslSravInput SravInput(double Load, int Hours, double Kpd, double Flow, double Head, double Pump, double PriceT, double PriceE, double Plan = 1)
{
    TUslSravInput in;
    in.KPDIst = Kpd;
    in.KPDNas = Pump;
    in.KolChasov = Hours;
    in.PriceT = PriceT;
    in.PriceE = PriceE;
    in.Rashod = Flow;
    in.Perepad = Head;
    in.Fact = {Load * 0.7, 0, Load * 0.1, 0, 0, Load * 0.05, 0, Load * 0.05, Load * 0.06, Load * 0.04};
    in.Plan = {Plan, 0, Plan / 4, 0, 0, 0, 0, 0, 0, 0};
    return in;
}

// The short keys are the ones the script below looks up, so both must change together. Plan is not
// sent, since none of the expected values depends on it.
QJsonObject SravJson(const TUslSravInput &In)
{
    QJsonArray fact;
    for (double v : In.Fact)
        fact.append(v);
    return {{"E", In.KPDIst}, {"N", In.KPDNas}, {"H", In.KolChasov}, {"T", In.PriceT}, {"P", In.PriceE},
            {"R", In.Rashod}, {"Per", In.Perepad}, {"F", fact}};
}

} // namespace

TEST(EnergyUsl, SavingsAgainstPythonWithThirtyTwoBitRounding)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    // Besides ordinary differences the cases cover a zero head, equal inputs, and a zero flow,
    // where the load per unit of flow would otherwise divide by zero.
    const TSravCase cases[] = {
        {"8760 h, 10000 against 9000 Mcal/h", SravInput(10000, 8760, 0.9, 100, 50, 0.7, 1850, 6.4),
         SravInput(9000, 8760, 0.9, 100, 50, 0.7, 1850, 6.4)},
        {"head 50 against 0", SravInput(100, 1000, 0.9, 100, 50, 0.7, 1000, 5), SravInput(100, 1000, 0.9, 100, 0, 0.7, 1000, 5)},
        {"itself", SravInput(7.13, 5160, 0.91, 412.5, 32, 0.78, 1850, 6.4), SravInput(7.13, 5160, 0.91, 412.5, 32, 0.78, 1850, 6.4)},
        {"a larger second load", SravInput(5.5, 5160, 0.91, 300, 26, 0.78, 1850, 6.4), SravInput(7.25, 5040, 0.89, 390, 30, 0.75, 1720, 5.9)},
        {"zero flow", SravInput(5.5, 5160, 0.91, 0, 26, 0.78, 1850, 6.4), SravInput(5.1, 5160, 0.91, 0, 20, 0.78, 1850, 6.4)},
    };
    QJsonArray in;
    for (const TSravCase &c : cases)
        in.append(QJsonArray{SravJson(c.a), SravJson(c.b)});
    const auto out = EnergyPython(R"PY(
import json, struct, sys
f = lambda x: struct.unpack('f', struct.pack('f', x))[0]
out = []
for a, b in json.loads(sys.stdin.read()):
    Qr, Qn = f(sum(a['F'])), f(sum(b['F']))
    R1, R2, P1, P2 = f(a['R']), f(b['R']), f(a['Per']), f(b['Per'])
    H1, H2 = a['H'], b['H']
    Qt = f(H1 * Qr - H2 * Qn)
    Top = f(H1 * Qr / 7000 / a['E'] - H2 * Qn / 7000 / b['E'])
    Ener = f(R1 / 3600 * 9.8 * P1 / a['N'] * H1 - R2 / 3600 * 9.8 * P2 / b['N'] * H2)
    td = f((H1 * Qr / a['E'] * a['T'] - H2 * Qn / b['E'] * b['T']) / 1000)
    ed = f(R1 / 3600 * 9.8 * P1 / a['N'] * H1 * a['P'] - R2 / 3600 * 9.8 * P2 / b['N'] * H2 * b['P'])
    k1 = Qr / R1 if R1 != 0 else 0
    out.append([Qt / 1000, Top, Ener, td, ed, td + ed, k1])
print(json.dumps(out))
)PY",
                                  in);
    ASSERT_TRUE(out);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TSravCase &c = cases[i];
        SCOPED_TRACE(c.what);
        const TUslSrav s = UslSravCalc(c.a, c.b);
        const QJsonArray e = out->toArray()[int(i)].toArray();
        // The order must match the list the script appends for each case: heat in thousands, fuel,
        // electricity, the two money savings, their sum and the load per unit of flow.
        const double got[] = {double(s.dQt()), s.Top_e, s.Ener_e, s.td, s.ed, double(s.Sum()), UslUseKoef(s.SumNagr_F_1, s.Ras_1)};
        for (int k = 0; k < 7; ++k) {
            const double want = e[k].toDouble();
            // The tolerance is relative, but never below 1e-6 for values under 1. For 8760 it is
            // almost 0.009, enough to let a different hundredth pass, so the two-decimal texts are
            // compared as well.
            EXPECT_NEAR(got[k], want, 1e-6 * std::max(1.0, std::fabs(want))) << k;
            EXPECT_EQ(QString::asprintf("%.2f", got[k]), QString::asprintf("%.2f", want)) << k;
        }
    }
    // The worked cases: 8760 Gcal and 1390.48 t saved; about 19444.44 kWh.
    const TUslSrav a = UslSravCalc(cases[0].a, cases[0].b);
    EXPECT_EQ(QString::asprintf("%.2f", double(a.dQt())), QStringLiteral("8760.00"));
    EXPECT_EQ(QString::asprintf("%.2f", double(a.Top_e)), QStringLiteral("1390.48"));
    // 19444.444 kWh stored in 32 bits is 19444.4453.
    EXPECT_NEAR(UslSravCalc(cases[1].a, cases[1].b).Ener_e, 19444.44, 0.01);
    // Equal inputs make both sides of each subtraction the same, so the savings must be exactly
    // zero and need no tolerance.
    const TUslSrav self = UslSravCalc(cases[2].a, cases[2].b);
    for (float v : {self.Qt, self.Top_e, self.Ener_e, self.td, self.ed})
        EXPECT_EQ(v, 0);
    // The second set has a larger load, flow and head. Its fewer hours and lower prices do not
    // outweigh that: 5160 * 5.5 = 28380 against 5040 * 7.25 = 36540, so every saving is negative.
    const TUslSrav larger = UslSravCalc(cases[3].a, cases[3].b);
    for (float v : {larger.Qt, larger.Top_e, larger.Ener_e, larger.td, larger.ed})
        EXPECT_LT(v, 0);
    EXPECT_EQ(UslUseKoef(5.5f, 0), 0);
    // A zero plan shows the ratio "0"; "%n" groups the thousands.
    EXPECT_EQ(UslSravRatioText(3, 0), QStringLiteral("0"));
    // The expected text is made with the default locale, so the check holds whichever locale the
    // tests run under.
    EXPECT_EQ(UslMoneyText(1234567.891L), QLocale().toString(1234567.89, 'f', 2));
}

TEST(EnergyUsl, MoneyTextsUnderTheRussianLocale)
{
    // A default-constructed QLocale is a copy of the current default. setDefault acts on the whole
    // process, so the text is taken first and the old locale restored before the check.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QString text = UslMoneyText(-1234567.891L);
    QLocale::setDefault(saved);
    // Thousands are parted by no-break spaces, not ordinary ones. The escape takes exactly four
    // hex digits, so the 234 and 567 that follow stay digits of the number.
    EXPECT_EQ(text, QStringLiteral("-1\u00a0234\u00a0567,89"));
}
