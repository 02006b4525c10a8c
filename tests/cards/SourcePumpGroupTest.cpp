// The pump group chart of a heat source against an independent python3 recomputation: parallel
// and series groups, absolute heads, a group short of head, the smallest step, a network beyond
// 1000 m and the inputs that make no chart; the orifice text in the C and Russian locales.
#include "ExternalTool.h"
#include "cards/heat/IstNasosChart.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Hands the same JSON inputs to BuildSourcePumpChart and to a python3 script and compares the two
// answers. PythonCharts sends the whole fixture list as one array, and a result belongs to its
// fixture by index alone, so both sides must keep the list's order. InputOf turns each JSON object
// into the C++ input. The suite runs once per locale, because the orifice text depends on the
// default QLocale that SetUp installs.
struct TFixture
{
    // Only a label for failure traces; the script receives Json alone.
    const char *Name;
    QJsonObject Json;
};

// Built once and returned by reference. A new case needs no other change here, as the loops take
// their bounds from this list.
const QList<TFixture> &Fixtures()
{
    static const QList<TFixture> f{
        {"parallel", {{"n", 2}, {"H0", 54}, {"Gnom", 315}, {"S", 0.00012}, {"NaporP", 60}, {"NaporO", 30}, {"G", 420}, {"Sk", 0.00002}}},
        {"series", {{"n", 2}, {"series", true}, {"H0", 30}, {"Gnom", 100}, {"S", 0.002}, {"NaporP", 55}, {"NaporO", 25}, {"G", 90}, {"Sk", 0.0005}}},
        {"absolute heads",
         {{"n", 2}, {"H0", 54}, {"Gnom", 315}, {"S", 0.00012}, {"NaporP", 60}, {"NaporO", 30}, {"G", 420}, {"Sk", 0.00002}, {"Geo", 12}, {"abs", true}}},
        {"missing head", {{"n", 2}, {"H0", 54}, {"Gnom", 315}, {"S", 0.00012}, {"NaporP", 60}, {"NaporO", 30}, {"G", 420}, {"Sk", 0.0021}}},
        {"smallest step", {{"n", 1}, {"H0", 40}, {"Gnom", 30}, {"S", 0.01}, {"NaporP", 50}, {"NaporO", 20}, {"G", 25}}},
        {"network beyond 1000 m", {{"n", 2}, {"H0", 54}, {"Gnom", 100}, {"S", 0.001}, {"NaporP", 900}, {"NaporO", 300}, {"G", 10}}},
        {"no flow", {{"n", 2}, {"H0", 54}, {"Gnom", 100}, {"S", 0.001}, {"NaporP", 60}, {"NaporO", 30}, {"G", 0}}},
        {"equal heads", {{"n", 2}, {"H0", 54}, {"Gnom", 100}, {"S", 0.001}, {"NaporP", 40}, {"NaporO", 40}, {"G", 100}}},
        {"no supply head", {{"n", 2}, {"H0", 54}, {"Gnom", 100}, {"S", 0.001}, {"NaporO", 40}, {"G", 100}}},
    };
    return f;
}

TSourcePumpInput InputOf(const QJsonObject &J)
{
    // An absent key becomes nullopt, not 0: "no supply head" leaves NaporP empty, while "no flow"
    // passes a real 0 in RashodP. Series, Geo and AbsHeads have no empty state and fall back to
    // false or 0.
    const auto opt = [&J](const char *K) { return J.contains(QLatin1String(K)) ? std::optional<double>(J[QLatin1String(K)].toDouble()) : std::nullopt; };
    TSourcePumpInput in;
    in.Kol = opt("n");
    in.H0 = opt("H0");
    in.Gnom = opt("Gnom");
    in.S = opt("S");
    in.Series = J["series"].toBool();
    in.NaporP = opt("NaporP");
    in.NaporO = opt("NaporO");
    in.RashodP = opt("G");
    in.Geo = J["Geo"].toDouble();
    in.SoprSP = opt("Sk");
    in.AbsHeads = J["abs"].toBool();
    return in;
}

QJsonArray PythonCharts()
{
    QJsonArray all;
    for (const TFixture &f : Fixtures())
        all.append(f.Json);
    const auto py = RunExternalToolFull(QStringLiteral("python3"), {QStringLiteral(VELMOR_FIXTURES "/pumpgroup/source_pump.py")},
                                        QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
    // EXPECT, since ASSERT cannot be used in a function returning a value. After a failed start
    // the empty array is stopped by the caller's size check.
    EXPECT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "python3 absent");
    return py ? QJsonDocument::fromJson(py->Out.toUtf8()).array() : QJsonArray();
}

void ExpectPoints(const std::vector<TChartPoint> &Got, const QJsonValue &Want, const char *What)
{
    const QJsonArray w = Want.toArray();
    // The size check guards the indexing below. It leaves this helper only, so the caller goes on
    // with its next curve.
    ASSERT_EQ(Got.size(), size_t(w.size())) << What;
    for (int i = 0; i < w.size(); ++i) {
        EXPECT_NEAR(Got[i].X, w[i][0].toDouble(), 1e-9) << What << " " << i;
        // The tolerance grows with the value above 1: a head of 900 may differ by 9e-7, one of 0.5
        // by 1e-9.
        EXPECT_NEAR(Got[i].Y, w[i][1].toDouble(), 1e-9 * std::max(1.0, std::fabs(Got[i].Y))) << What << " " << i;
    }
}

class SourcePumpGroup : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    // The default locale is global to the process, so it is put back for the tests that follow.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST_P(SourcePumpGroup, AgreesWithPythonOnEveryFixture)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    const QJsonArray want = PythonCharts();
    ASSERT_EQ(want.size(), Fixtures().size());
    const QChar sep = QLocale().decimalPoint().at(0);
    for (int i = 0; i < Fixtures().size(); ++i) {
        SCOPED_TRACE(Fixtures()[i].Name);
        const QJsonObject w = want[i].toObject();
        // Recognisable starting values: a field still holding its own number afterwards was not
        // written.
        TSourcePumpKept kept{1, 2, 3, 4};
        const TSourcePumpChart c = BuildSourcePumpChart(InputOf(Fixtures()[i].Json), kept);
        EXPECT_EQ(c.Error, w["error"].toString());
        if (!w.contains(QStringLiteral("group"))) {
            EXPECT_TRUE(c.Group.empty());
            // Nothing computed: the kept values stay.
            EXPECT_EQ(kept.G, 1.0f);
            EXPECT_EQ(kept.Hpump, 2.0f);
            continue;
        }
        // Compared exactly, unlike the computed figures, so another choice of step cannot pass as
        // rounding.
        EXPECT_EQ(c.Step, w["step"].toDouble());
        EXPECT_NEAR(c.Sdr, w["Sdr"].toDouble(), 1e-12);
        EXPECT_NEAR(c.AxisMax, w["axis"].toDouble(), 1e-9);
        ExpectPoints(c.Group, w["group"], "group");
        ExpectPoints(c.Throttled, w["throttled"], "throttled");
        ExpectPoints(c.AfterBoiler, w["after"], "after");
        ExpectPoints(c.Network, w["network"], "network");
        if (!w.contains(QStringLiteral("bubbles"))) {
            // The network failed: no bubbles, the flow and heads kept from before.
            EXPECT_TRUE(c.GroupPoint.empty());
            EXPECT_EQ(kept.G, 1.0f);
            EXPECT_EQ(kept.Hnet, 3.0f);
            continue;
        }
        const QJsonArray b = w["bubbles"].toArray();
        // The order must match the script's bubbles: group, network, after the boiler.
        const std::vector<TChartBubble> *got[] = {&c.GroupPoint, &c.NetworkPoint, &c.AfterPoint};
        for (int k = 0; k < 3; ++k) {
            // front() on an empty vector is undefined, so the size is asserted first.
            ASSERT_EQ(got[k]->size(), 1u);
            EXPECT_NEAR(got[k]->front().X, b[k][0].toDouble(), 1e-9);
            EXPECT_NEAR(got[k]->front().Y, b[k][1].toDouble(), 1e-9);
            EXPECT_NEAR(got[k]->front().R, b[k][2].toDouble(), 1e-12);
        }
        QStringList lines;
        for (const QJsonValue &l : w["orifice"].toArray())
            lines << l.toString().replace(QLatin1Char('.'), sep);
        // The text is made from kept, so this also checks what the chart call stored there.
        EXPECT_EQ(CentralOrificeText(kept), lines.join(QLatin1Char('\n')));
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, SourcePumpGroup, ::testing::Values("C", "ru_RU"));
