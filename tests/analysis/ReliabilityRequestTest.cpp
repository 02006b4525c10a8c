// The reliability request's pieces: the options text for a table of settings (every optional
// item on and off, decimals with a point under a comma locale, TauMin equal to TauHol) with its
// key order read back by python3; the route text the server gives; the restoration rate of a
// line that never fails or has no restoration time; the tint at and just below the thresholds;
// the two windows' cell formats.
#include "ExternalTool.h"
#include "analysis/reliability/PipesReliabilityForm.h"
#include "analysis/reliability/PotrsReliabilityForm.h"
#include "analysis/reliability/ReliabilityCalcParamsForm.h"
#include "model/ObjectsManadger.h"
#include "platform/core/TextError.h"
#include "shell/TempRezhim.h"
#include "shell/settings/VLSettings.h"
#include <QLocale>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Swaps the process-wide default locale for the lifetime of one object. A test keeps it as a
// local, so the earlier locale comes back on every way out of the scope.
struct TLocaleScope
{
    // A default-constructed QLocale copies the current default. Members are initialised before the
    // constructor body runs, so this holds the earlier locale and not the new one.
    QLocale old;
    explicit TLocaleScope(const QLocale &l) { QLocale::setDefault(l); }
    ~TLocaleScope() { QLocale::setDefault(old); }
};

} // namespace

TEST(ReliabilityRequest, TheOptionsTextFollowsTheSettingsInItsFixedOrder)
{
    TObjectModelScope objectModel;
    const TLocaleScope russian(QLocale(QLocale::Russian, QLocale::Russia));
    // ParamSet is global. Starting from default values keeps settings left by another test out of
    // the expected text.
    ParamSet = TParamSet{};
    TRaschetParams &r = ParamSet.Raschet;
    r.Ras_Tochnost = 0.001;
    r.Dol_Poter = 5.5;
    r.MaxNapor = 120;
    r.MinSoplo = 3;
    r.MinShaiba = 2.5;
    r.TempGVSpar_obr = 30;
    r.TempHolZ = 5;
    r.TempHolL = 15;
    r.UtechKoef = 0.25;
    ParamSet.RasPoteri.RasTeploPoteri_Tochnost = 0.01;
    ParamSet.RasPoteri.UchVvod = 1985;
    ParamSet.TeploPoteri.TeploPoteriType = 2;
    TempRezhim.Tn = -12.5;
    // The period is held as a serial day number. 7 March 2025 must come out day first and
    // zero-padded, as 07.03.2025 in the tail.
    ObjectsManadger->ActivePeriod.aDate = DateTimeToSerial(QDateTime(QDate(2025, 3, 7), QTime(0, 0)));
    // TeploKoefID=4 comes from the argument passed to ReliabilityCalcOptionsText, not from a
    // setting. The UtechKoef of 0.25 set above is missing here because it is written only together
    // with IsCalcRUtech.
    const QString head = QStringLiteral("Temp=-12.5, Ras_Tochnost=0.001, Ras_TeploTochnost=0.01, Dol_Poter=5.5, TeploPoteriType=2, "
                                        "TeploKoefID=4, MaxNapor=120, MinSoplo=3, MinShaiba=2.5, TempGVS_obr=30, TempHVZ=5, TempHVL=15");
    const QString tail = QStringLiteral(", DefYear=1985, Period=07.03.2025");
    struct TCase
    {
        bool pad, let, oldElev, union_, utech;
        const char *items;
    };
    // OldElevMethod works inversely: true writes nothing and false writes IsNewElevMethod=1, so
    // the row with no items has it true. The middle rows change one flag each, and the last turns
    // on every item to fix their relative order.
    const TCase cases[] = {
        {false, false, true, false, false, ""},
        {true, false, true, false, false, ", IsPadTemp=1"},
        {false, true, true, false, false, ", LetRezhim=1"},
        {false, false, false, false, false, ", IsNewElevMethod=1"},
        {false, false, true, true, false, ", UnionShaibu=1"},
        {false, false, true, false, true, ", IsCalcRUtech=1, UtechKoef=0.25"},
        {true, true, false, true, true, ", IsPadTemp=1, LetRezhim=1, IsNewElevMethod=1, UnionShaibu=1, IsCalcRUtech=1, UtechKoef=0.25"},
    };
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.items);
        ParamSet.RasPoteri.PadTemp = k.pad;
        r.LetRezhim = k.let;
        r.OldElevMethod = k.oldElev;
        r.MainAndPodpor = k.union_;
        r.IsCalcRUtech = k.utech;
        const QString calc = ReliabilityCalcOptionsText(4);
        EXPECT_EQ(calc, head + QString::fromUtf8(k.items) + tail);
        // The temperatures arrive as typed text: "-30,5" has to become -30.5. The single value 120
        // fills both TauMin and TauHol.
        const QString all = ReliabilityOptionsText(calc, QStringLiteral("-30,5"), QStringLiteral("-3"), QStringLiteral("120"));
        EXPECT_TRUE(all.endsWith(QStringLiteral(", TempMin=-30.5, TempSr=-3, TauMin=120, TauHol=120"))) << all.toStdString();
        // python3 reads the pairs back in their order
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral("-c"), QStringLiteral("import sys; print(','.join(p.split('=')[0] for p in sys.argv[1].split(', ')))"), all});
        // Without a result from python3 only the key check is skipped; the text comparisons above
        // have already run.
        if (!py)
            continue;
        QStringList keys{QStringLiteral("Temp"), QStringLiteral("Ras_Tochnost"), QStringLiteral("Ras_TeploTochnost"), QStringLiteral("Dol_Poter"),
                         QStringLiteral("TeploPoteriType"), QStringLiteral("TeploKoefID"), QStringLiteral("MaxNapor"), QStringLiteral("MinSoplo"),
                         QStringLiteral("MinShaiba"), QStringLiteral("TempGVS_obr"), QStringLiteral("TempHVZ"), QStringLiteral("TempHVL")};
        // The items text starts with a separator, so splitting gives an empty first part that must
        // be dropped. For ", IsCalcRUtech=1, UtechKoef=0.25" the keys added are IsCalcRUtech and
        // UtechKoef.
        for (const QString &item : QString::fromUtf8(k.items).split(QStringLiteral(", "), Qt::SkipEmptyParts))
            keys << item.section(QLatin1Char('='), 0, 0);
        keys << QStringLiteral("DefYear") << QStringLiteral("Period") << QStringLiteral("TempMin") << QStringLiteral("TempSr")
             << QStringLiteral("TauMin") << QStringLiteral("TauHol");
        EXPECT_EQ(py->Out.trimmed(), keys.join(QLatin1Char(',')));
    }
    // a temperature that is no number stops the request before it is sent
    for (const char *bad : {"", "-", "1,2,3"})
        EXPECT_THROW(ReliabilityOptionsText(QStringLiteral("Temp=0"), QString::fromUtf8(bad), QStringLiteral("0"), QStringLiteral("0")), ETextError)
            << bad;
    // Puts the defaults back so that later tests in the same process do not inherit these
    // settings.
    ParamSet = TParamSet{};
}

TEST(ReliabilityRequest, TheRouteKeepsItsLastSectionWhole)
{
    // Only the trailing comma goes. The same route without one must come back unchanged, with 145
    // not cut off.
    EXPECT_EQ(RoutePathOf(QStringLiteral("12,13,145,")), QStringLiteral("12,13,145"));
    EXPECT_EQ(RoutePathOf(QStringLiteral("12,13,145")), QStringLiteral("12,13,145"));
    EXPECT_EQ(RoutePathOf(QStringLiteral("7")), QStringLiteral("7"));
    EXPECT_EQ(RoutePathOf(QString()), QString());
}

TEST(ReliabilityRequest, RestorationRateAndTintAtTheirEdges)
{
    // Either argument being zero gives a rate of 0, so a zero time never leads to a division.
    EXPECT_EQ(PipeIntVost(0, 5), 0);
    EXPECT_EQ(PipeIntVost(1e-4, 0), 0);
    // The rate is the reciprocal of the time, 1 / 4 = 0.25; the failure flow of 1e-4 does not
    // scale it.
    EXPECT_DOUBLE_EQ(PipeIntVost(1e-4, 4), 0.25);
    TPipeNode pipe;
    pipe.PotokOtkaz = 0;
    pipe.ZTime = 7;
    pipe.IntVost = PipeIntVost(pipe.PotokOtkaz, pipe.ZTime);
    const TLocaleScope russian(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(TPipesReliabilityForm::CellText(pipe, 9), QStringLiteral("0,00"));
    pipe.Diam = 1200;
    pipe.aType = 1;
    // The expected text is built through QLocale because the Russian thousands separator is not an
    // ordinary space.
    EXPECT_EQ(TPipesReliabilityForm::CellText(pipe, 3), QLocale().toString(1200.0, 'f', 2));
    EXPECT_EQ(TPipesReliabilityForm::CellText(pipe, 2), QStringLiteral("обратный"));
    pipe.VerSost = 1.5e-7;
    // Nine fixed decimals keep a value as small as 1.5e-7 readable instead of rounding it to zero
    // or switching to an exponent.
    EXPECT_EQ(TPipesReliabilityForm::CellText(pipe, 10), QStringLiteral("0,000000150"));

    struct TTint
    {
        double k, p;
        bool tinted;
    };
    // std::nextafter gives the closest double below a threshold, which proves the comparison is
    // strict: exactly 0.97 and 0.9 stay white, while one step lower in either value alone is
    // enough to tint.
    const TTint tints[] = {{0.97, 0.9, false}, {std::nextafter(0.97, 0.0), 0.9, true}, {0.97, std::nextafter(0.9, 0.0), true}, {1, 1, false}};
    for (const TTint &t : tints) {
        TPotrNode n;
        n.K = t.k;
        n.P = t.p;
        EXPECT_EQ(PotrRowColor(n, 0.97, 0.9), t.tinted ? kBelowThresholdColor : QColor(Qt::white)) << t.k << " " << t.p;
        // A source row stays white even when its figures are below the thresholds.
        n.isIstok = true;
        EXPECT_EQ(PotrRowColor(n, 0.97, 0.9), QColor(Qt::white));
    }
    EXPECT_EQ(kBelowThresholdColor, QColor(0xF7, 0xD4, 0xD4));
    TPotrNode b;
    b.Tmin = 0;
    // A Tmin of zero is shown as a dash, not as a number.
    EXPECT_EQ(TPotrsReliabilityForm::CellText(b, 3), QStringLiteral("-"));
    b.P = 0.123456;
    // Five decimals with rounding: 0.123456 becomes 0,12346, with a comma because the Russian
    // locale is still in force.
    EXPECT_EQ(TPotrsReliabilityForm::CellText(b, 4), QStringLiteral("0,12346"));
}
