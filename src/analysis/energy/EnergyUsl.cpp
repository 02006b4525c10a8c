/*
 * Holds the table of load kinds and the calculations on energy conditions: reading loads from a
 * dataset row, totals, fact-to-plan ratios, temperature chart points and the savings between two
 * conditions. UslLoads returns loads in table order, and UslSravCalc totals them, narrows them to
 * float and derives the savings in long double. The text helpers format results with the locale's
 * separator. Apart from the dataset passed in, the functions keep no state between calls.
 */
#include "analysis/energy/EnergyUsl.h"
#include "calc/core/TempSchedule.h"
#include "platform/ClientDataSet.h"
#include "platform/core/TextError.h"
#include "shell/settings/TextHelpers.h"
#include <QLocale>
#include <cfenv>
#include <cmath>

// A kind's position here is its index in every load array and in UslSravOrder and UslChartOrder,
// so inserting or moving an entry shifts them all.
const std::array<TUslLoadKind, kUslKinds> UslLoadKinds = {{
    {"Zav", "Зависимая СО - ", "ZSO", "Отопление", "- зависимая СО", "Отопление - "},
    {"NSO", "Независимая СО - ", "NSO", "", "- независимая СО", "Независимая СО - "},
    {"GVSpar", "ГВС парал. включения - ", "GVSPar", "ГВС парал. включения", "- ГВС парал. включения", "ГВС парал. включения - "},
    {"GVS2s", "ГВС 2-ступ. смешанная - ", "GVSSm", "ГВС 2-ступ. смешанная", "- ГВС 2-ступ. смешанная", "ГВС 2-ступ. смешанная - "},
    {"GVSo", "ГВС открытая - ", "GVSOpen", "ГВС открытая", "- ГВС открытая", "ГВС открытая - "},
    {"GVS2sp", "ГВС 2-ст. посл.+ЗСО - ", "GVSPosl", "ГВС 2-ст. посл.+ЗСО", "- ГВС 2-ст. посл. + ЗСО", "ГВС 2-ст. посл.+ЗСО - "},
    {"GVS2spNSO", "ГВС 2-ст. посл.+НСО - ", "GVSPoslNSO", "ГВС 2-ст. посл.+НСО", "- ГВС 2-ст. посл. + НСО", "ГВС 2-ст. посл.+НСО - "},
    {"GVSpred", "ГВС 1-ст. пред.+ЗСО - ", "GVSPred", "ГВС 1-ст. пред.+ЗСО", "- ГВС 1-ст. пред. + ЗСО", "ГВС 1-ст. пред.+ЗСО - "},
    {"Vnv", "Вентиляция НВ - ", "VentNV", "Вентиляция НВ", "- вентиляция НВ", "Вентиляция НВ - "},
    {"Vvv", "Вентиляция ВВ - ", "VentVV", "Вентиляция ВВ", "- вентиляция ВВ", "Вентиляция ВВ - "},
}};

const std::array<int, kUslKinds> UslSravOrder = {0, 1, 2, 3, 4, 5, 6, 7, 9, 8};
// Leaves out kind 1, whose fourth text is empty.
const std::array<int, 9> UslChartOrder = {0, 2, 3, 4, 5, 6, 9, 8, 7};

QStringList UslAccessTexts()
{
    return {QStringLiteral("Текущий пользователь"), QStringLiteral("Текущая роль (просмотр)"), QStringLiteral("Текущая роль (изменение)"),
            QStringLiteral("Для всех (просмотр)"), QStringLiteral("Для всех (измеение)")};
}

// Codes 0, 1 and 3 let only the row's own user edit.
bool UslIsEdit(int Access, int RowUser, int RowRole, int User, int Role)
{
    switch (Access) {
    case 0:
    case 1:
    case 3: return RowUser == User;
    case 2: return RowUser == User && RowRole == Role;
    default: return true;
    }
}

// Ds must be open on the condition's row. A kind with stem X is read from Q_X_P for the plan or
// Q_X_F for the fact.
std::array<double, kUslKinds> UslLoads(TClientDataSet &Ds, bool Plan)
{
    std::array<double, kUslKinds> out{};
    for (int i = 0; i < kUslKinds; ++i)
        out[size_t(i)] = Ds.FieldByName(QStringLiteral("Q_%1_%2").arg(QLatin1String(UslLoadKinds[size_t(i)].Stem), Plan ? QStringLiteral("P") : QStringLiteral("F")))
                             .AsFloat();
    return out;
}

float UslTotal(const std::array<double, kUslKinds> &Loads)
{
    // Summed in long double and rounded to float once, at the end.
    long double s = 0;
    for (double v : Loads)
        s += v;
    return static_cast<float>(s);
}

namespace {

QString UslZeroKoef()
{
    return QStringLiteral("0") + GetDecimalSeparator() + QStringLiteral("00");
}

double UslTextNumber(const QString &Text)
{
    bool ok = false;
    // Empty text also fails to parse and so raises the error.
    const double v = QLocale().toDouble(Text.trimmed(), &ok);
    if (!ok)
        throw ETextError(QStringLiteral("Ошибка при подсчете коэффициентов!"));
    return v;
}

} // namespace

QString UslKoefText(const QString &FactText, const QString &PlanText)
{
    // Both texts are parsed before the zero test, so a bad fact throws even when the plan is 0.
    // Fact 50 and plan 200 give 0.25.
    const double plan = UslTextNumber(PlanText);
    const double fact = UslTextNumber(FactText);
    return plan != 0 ? FixedWithSeparator(fact / plan, 2) : UslZeroKoef();
}

QString UslTotalKoefText(float Fact, float Plan)
{
    return Plan != 0 ? FixedWithSeparator(static_cast<long double>(Fact) / Plan, 2) : UslZeroKoef();
}

// Steps from the rounded Tnvoz to 10 by 0.5. With 8.4 it starts at 8 and gives five points, X from
// -10 to -8. A start of 0 or above 10 gives none.
QVector<TUslTempPoint> UslTempPoints(const TTempGraphRow &Row)
{
    QVector<TUslTempPoint> out;
    const int saved = std::fegetround();
    // nearbyint follows the current rounding mode, so it is set to ties-to-even (2.5 becomes 2)
    // and then restored.
    std::fesetround(FE_TONEAREST);
    double Tn = std::nearbyint(Row.Tnvoz);
    std::fesetround(saved);
    if (Tn == 0)
        return out;
    for (; Tn <= 10; Tn += 0.5) {
        TUslTempPoint p;
        p.X = -Tn;
        p.Tau1 = TTempRezhimCalc::GetTauO1(Row, false, Tn);
        p.Tau2 = TTempRezhimCalc::GetTauO2(Row, false, Tn);
        p.Tau3 = TTempRezhimCalc::GetTauO3(Row, false, Tn);
        p.Label = FixedWithSeparator(Tn, 1);
        // X is the negated temperature and falls as Tn grows; prepending leaves the points in
        // ascending X.
        out.prepend(p);
    }
    return out;
}

namespace {

// The two conditions' loads, heads and flows stored as 32-bit fields.
void UslSravRead(const TUslSravInput &In, float &Per, float &Ras, float &SumF, float &SumP, std::array<float, kUslKinds> &P,
                 std::array<float, kUslKinds> &F)
{
    Per = static_cast<float>(In.Perepad);
    Ras = static_cast<float>(In.Rashod);
    SumF = UslTotal(In.Fact);
    SumP = UslTotal(In.Plan);
    for (int i = 0; i < kUslKinds; ++i) {
        P[size_t(i)] = static_cast<float>(In.Plan[size_t(i)]);
        F[size_t(i)] = static_cast<float>(In.Fact[size_t(i)]);
    }
}

} // namespace

// Each saving is condition 1 minus condition 2, negative when the second uses more. The
// efficiencies E and N must not be zero.
TUslSrav UslSravCalc(const TUslSravInput &A, const TUslSravInput &B)
{
    using LD = long double;
    TUslSrav s;
    UslSravRead(A, s.Per_1, s.Ras_1, s.SumNagr_F_1, s.SumNagr_P_1, s.P1, s.F1);
    UslSravRead(B, s.Per_2, s.Ras_2, s.SumNagr_F_2, s.SumNagr_P_2, s.P2, s.F2);
    const float c1000 = 1000, c7000 = 7000, c3600 = 3600;
    const LD g = 9.8L;
    const LD H1 = A.KolChasov, H2 = B.KolChasov;
    const LD E1 = A.KPDIst, E2 = B.KPDIst, N1 = A.KPDNas, N2 = B.KPDNas;
    const LD T1 = A.PriceT, T2 = B.PriceT, P1 = A.PriceE, P2 = B.PriceE;
    s.Qr = s.SumNagr_F_1;
    s.Qn = s.SumNagr_F_2;
    s.Qt = static_cast<float>(H1 * s.Qr - H2 * s.Qn);
    // With 1000 hours and efficiency 0.5 on both sides, loads of 700 and 350 give 200 - 100 = 100.
    s.Top_e = static_cast<float>(H1 * s.Qr / c7000 / E1 - H2 * s.Qn / c7000 / E2);
    // Flow 360, head 20, efficiency 0.7 and 100 hours give 0.1 × 9.8 × 20 / 0.7 × 100 = 2800 for
    // one condition.
    s.Ener_e = static_cast<float>(LD(s.Ras_1) / c3600 * g * s.Per_1 / N1 * H1 - LD(s.Ras_2) / c3600 * g * s.Per_2 / N2 * H2);
    // Loads are in Mcal and the price is per Gcal, hence the division by 1000.
    s.td = static_cast<float>((H1 * s.Qr / E1 * T1 - H2 * s.Qn / E2 * T2) / c1000);
    s.ed = static_cast<float>(LD(s.Ras_1) / c3600 * g * s.Per_1 / N1 * H1 * P1 - LD(s.Ras_2) / c3600 * g * s.Per_2 / N2 * H2 * P2);
    return s;
}

double UslUseKoef(float SumF, float Ras)
{
    return Ras != 0 ? static_cast<double>(static_cast<long double>(SumF) / Ras) : 0.0;
}

// Unlike UslTotalKoefText, a zero plan gives a bare "0".
QString UslSravRatioText(float Fact, float Plan)
{
    return Plan != 0 ? FixedWithSeparator(static_cast<long double>(Fact) / Plan, 2) : QStringLiteral("0");
}

QString UslMoneyText(long double V)
{
    return QLocale().toString(static_cast<double>(V), 'f', 2);
}

QString UslGeneralText(double V)
{
    return FloatToLocaleStr(V);
}
