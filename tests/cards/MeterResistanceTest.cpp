// The resistance of a metering instrument from the texts of its diameter and length, against
// python3's arithmetic.
#include "ExternalTool.h"
#include "cards/common/MeterResistance.h"
#include <QLocale>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// python3's value for a diameter and length (None: not a number, 0 expected).
double PythonSopr(const QString &Diam, const QString &Length, bool &Ran)
{
    const QString program = QStringLiteral("import math\n"
                                           "d, l = %1, %2\n"
                                           "if d is None or l is None or d <= 0: print(0.0)\n"
                                           "else:\n"
                                           "    l = l if l > 0 else 0.15\n"
                                           "    D = d / 1000\n"
                                           "    k = 2 * math.log10(D / 0.001) + 1.14\n"
                                           "    print(repr(l / k**2 / 156.86 / 975 / 975 / D**5))\n")
                                .arg(Diam, Length);
    const auto py = RunExternalToolFull(QStringLiteral("python3"), {QStringLiteral("-c"), program});
    Ran = py && py->ExitCode == 0;
    return Ran ? py->Out.trimmed().toDouble() : 0;
}

TEST(MeterResistance, AgreesWithPythonOverATable)
{
    const struct
    {
        double diam, length;   // NAN: the text "abc"
        double approx;         // the value to 5 significant digits (0: none)
    } rows[] = {{50, 0, 1.5632e-4}, {100, 2, 5.0767e-5}, {0, 2, 0}, {80, -3, 0}, {NAN, 1, 0}, {50, NAN, 0}};
    for (const auto &r : rows) {
        auto text = [](double v) { return std::isnan(v) ? QStringLiteral("abc") : QLocale().toString(v); };
        auto py = [](double v) { return std::isnan(v) ? QStringLiteral("None") : QString::number(v); };
        SCOPED_TRACE(text(r.diam).toStdString() + " / " + text(r.length).toStdString());
        bool ran = false;
        const double expected = PythonSopr(py(r.diam), py(r.length), ran);
        if (!ran)
            GTEST_SKIP() << "python3 is not available";
        const double got = CalcSopr(text(r.diam), text(r.length));
        EXPECT_NEAR(got, expected, std::fabs(expected) * 1e-5);
        if (r.approx > 0)
            EXPECT_NEAR(got, r.approx, r.approx * 1e-4);
    }
    // An empty length is the short default; the number form agrees with the texts.
    EXPECT_DOUBLE_EQ(CalcSopr(QStringLiteral("50"), QString()), CalcSopr(50.0));
    EXPECT_DOUBLE_EQ(CalcSopr(QLocale().toString(100.0), QLocale().toString(2.0)), CalcSopr(100.0, 2.0));
}

} // namespace
