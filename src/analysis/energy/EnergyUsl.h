#pragma once
// Energy-efficiency conditions on the client: the grid node of a listed condition, the ten load
// kinds with their field names, labels and print names, the edit marker, the misadjustment
// coefficients from the shown texts, the totals, the points of a condition's temperature regime
// and the savings of the comparison of two conditions. Widget-free.
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

class TClientDataSet;
struct TTempGraphRow;

// One listed condition (EnergyCond mode 3).
struct TUslNode
{
    int Id = 0;
    int IdUser = 0;
    int IdRole = 0;
    int Access = 0;
    QString Cap;
    QString Prim;
    quint8 Usl = 0;   // 1 or 2 when chosen as comparison condition 1 or 2
    bool isEdit = false;
    double KPDIst = 0;
    double KPDNas = 0;
    int KolChasov = 0;
    double PriceE = 0;
    double PriceT = 0;
    int NetBase = 0;
};
using PUslNode = TUslNode *;

// One load kind: the stem of its fields ("Zav" for "Q_Zav_P", "Q_Zav_F"), the conditions
// window's label, the print stem of both reports, the loads chart's series title (empty: not
// charted), the comparison window's label and the condition report's row label.
struct TUslLoadKind
{
    const char *Stem;
    const char *Label;
    const char *PrintStem;
    const char *ChartTitle;
    const char *SravLabel;
    const char *ReportLabel;
};
constexpr int kUslKinds = 10;
// The kinds in the conditions window's order.
extern const std::array<TUslLoadKind, kUslKinds> UslLoadKinds;
// The comparison window's order of the kinds (ventilation ВВ before НВ): indexes into UslLoadKinds.
extern const std::array<int, kUslKinds> UslSravOrder;
// The loads chart's series in legend order: indexes into UslLoadKinds.
extern const std::array<int, 9> UslChartOrder;

// The five texts of the access list, index = access code.
QStringList UslAccessTexts();

// Whether the logged-in user (User, Role) may change a condition, as the grid marks it.
bool UslIsEdit(int Access, int RowUser, int RowRole, int User, int Role);

// The ten planned (Plan) or actual values of the dataset's row.
std::array<double, kUslKinds> UslLoads(TClientDataSet &Ds, bool Plan);
// Their total, summed in extended precision and stored in single precision.
float UslTotal(const std::array<double, kUslKinds> &Loads);

// The misadjustment coefficient from the two-decimal texts shown: fact / plan with "%.2f" when
// the plan text is a non-zero number, else "0" + separator + "00". Raises ETextError for a text
// that is no number.
QString UslKoefText(const QString &FactText, const QString &PlanText);
// The total coefficient from the single-precision totals, the same zero rule.
QString UslTotalKoefText(float Fact, float Plan);

// One point of a condition's temperature regime: X = -Tn, the three temperatures and the label.
struct TUslTempPoint
{
    double X = 0;
    double Tau1 = 0; // supply at the source's outlet (series 0)
    double Tau3 = 0; // entering the heating systems (series 1)
    double Tau2 = 0; // return to the source (series 2)
    QString Label;
};
// The points from the rounded design outdoor temperature (halves to even) to +10 in steps of
// 0.5, X ascending; none when it rounds to 0.
QVector<TUslTempPoint> UslTempPoints(const TTempGraphRow &Row);

// The comparison of two conditions: the inputs of each and the working fields, 32-bit floats
// evaluated left to right in extended precision as the comparison window does.
struct TUslSravInput
{
    double KPDIst = 0, KPDNas = 0, PriceT = 0, PriceE = 0;
    int KolChasov = 0;
    double Perepad = 0, Rashod = 0;
    std::array<double, kUslKinds> Plan{}, Fact{};
};
struct TUslSrav
{
    float Per_1 = 0, Per_2 = 0, Ras_1 = 0, Ras_2 = 0;
    float SumNagr_F_1 = 0, SumNagr_F_2 = 0, SumNagr_P_1 = 0, SumNagr_P_2 = 0;
    std::array<float, kUslKinds> P1{}, F1{}, P2{}, F2{};
    float Qr = 0, Qn = 0, Qt = 0, Top_e = 0, Ener_e = 0, td = 0, ed = 0;
    // The six shown savings: dQt (Gcal), fuel, electric energy, their money values and the sum.
    long double dQt() const { return static_cast<long double>(Qt) / 1000.0f; }
    long double Sum() const { return static_cast<long double>(td) + ed; }
};
TUslSrav UslSravCalc(const TUslSravInput &A, const TUslSravInput &B);
// The coefficient of use of supplied heat of a condition: total actual load / flow; 0 at no flow.
double UslUseKoef(float SumF, float Ras);
// The ratio text of a comparison tab: "%.2f" of fact / plan, "0" for a zero plan.
QString UslSravRatioText(float Fact, float Plan);
// "%n": two decimals with the locale's group and decimal separators.
QString UslMoneyText(long double V);
// The system's shortest general form of a number ("0,91").
QString UslGeneralText(double V);
