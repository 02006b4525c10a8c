// The client's side of the calculations without a server: the refresh registry, the progress
// window's reports, the heating options text, the heating dialog's values and their restoring;
// the colouring after a calculation of every kind.
#include "UserTalk.h"
#include "calc/CalcRequests.h"
#include "calc/ProgressForm.h"
#include "calc/RasParamsForm.h"
#include "platform/TreeGrid.h"
#include "shell/CalcTriggers.h"
#include "shell/TempRezhim.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Shared setup for the tests below. They change process-wide state (ParamSet, TempRezhim,
// CalcTriggers, ProgressForm), so whatever a test touches there must be put back, or the next test
// starts from leftover values.
struct CalcClient : ::testing::Test
{
    // Copied when the fixture object is built. GoogleTest builds a new one for each test, so this
    // is the state just before the test body.
    TParamSet saved = ParamSet;
    double savedTn = TempRezhim.Tn;
    // Runs even when an ASSERT has ended the test body early, which is why the restoring is here
    // and not at the end of each test.
    void TearDown() override
    {
        ParamSet = saved;
        TempRezhim.Tn = savedTn;
        // The registered callbacks capture locals of the test body by reference. Those locals are
        // gone by now, so a later Process must not find the entries.
        CalcTriggers.Clear();
        // Deleting a null pointer does nothing, so this also suits tests that never opened the
        // window or have already closed it.
        delete ProgressForm.data();
    }
    // Joins the three columns of each stage line as "name|state|details", so one list comparison
    // checks the texts and the order of the lines together. Needs an existing ProgressForm, as the
    // pointer is not checked.
    QStringList StageTexts() const
    {
        QStringList out;
        for (TTreeNode *n : ProgressForm->ProgressVST->Nodes())
            out << ProgressForm->ProgressVST->Text(n, 0) + QLatin1Char('|') + ProgressForm->ProgressVST->Text(n, 1) + QLatin1Char('|')
                       + ProgressForm->ProgressVST->Text(n, 2);
        return out;
    }
};

} // namespace

TEST_F(CalcClient, TriggersRegisterOnceAndDieWithTheirWindows)
{
    auto a = std::make_unique<QObject>(), b = std::make_unique<QObject>();
    int ranA = 0, ranB = 0;
    CalcTriggers.Add(a.get(), [&] { ++ranA; });
    // The second registration of the same window is ignored and does not replace the first: after
    // one pass ranA is 1, where a replacement would give 100 and both callbacks 101.
    CalcTriggers.Add(a.get(), [&] { ranA += 100; });
    EXPECT_EQ(CalcTriggers.triggers.size(), 1u);
    CalcTriggers.Add(b.get(), [&] { ++ranB; });
    CalcTriggers.Process();
    EXPECT_EQ(ranA, 1);
    EXPECT_EQ(ranB, 1);
    // A window registered twice (as a caller of the array could do) goes with both entries.
    CalcTriggers.triggers.push_back(CalcTriggers.triggers.front());
    // The list is now a, b, a. Deleting must remove both entries of a and leave b's alone, hence
    // the size of 1.
    CalcTriggers.Delete(a.get());
    ASSERT_EQ(CalcTriggers.triggers.size(), 1u);
    EXPECT_FALSE(CalcTriggers.Has(a.get()));
    // A window destroyed while registered is skipped, and one removed by another's refresh too.
    b.reset();
    // The last entry left belonged to b, which has just been destroyed. A null lookup must not
    // take such an entry for a match.
    EXPECT_FALSE(CalcTriggers.Has(nullptr));
    CalcTriggers.Process();
    EXPECT_EQ(ranB, 1);
    auto c = std::make_unique<QObject>(), d = std::make_unique<QObject>();
    int ranD = 0;
    // c is registered before d, so its callback removes d while the pass is still running. The
    // pass must cope with the list changing under it. In the opposite order d would already have
    // run and ranD would be 1.
    CalcTriggers.Add(c.get(), [&] { CalcTriggers.Delete(d.get()); });
    CalcTriggers.Add(d.get(), [&] { ++ranD; });
    CalcTriggers.Process();
    EXPECT_EQ(ranD, 0);
}

TEST_F(CalcClient, ProgressReportsDriveTheWindow)
{
    CalcProgressReport(QStringLiteral("Расчет тепловой сети"), QStringLiteral("Чтение"), true);
    ASSERT_TRUE(ProgressForm);
    // The window title differs from the process text passed in; that text goes to LabelProcess.
    EXPECT_EQ(ProgressForm->windowTitle(), QStringLiteral("Расчет сетей"));
    // "-1" keeps a label.
    CalcProgressReport(QStringLiteral("-1"), QStringLiteral("Итерация 3"), true);
    EXPECT_EQ(ProgressForm->LabelProcess->text(), QStringLiteral("Расчет тепловой сети"));
    EXPECT_EQ(ProgressForm->DopLabel->text(), QStringLiteral("Итерация 3"));
    CalcProgressReport(QStringLiteral("Другое"), QStringLiteral("-1"), true);
    EXPECT_EQ(ProgressForm->LabelProcess->text(), QStringLiteral("Другое"));
    EXPECT_EQ(ProgressForm->DopLabel->text(), QStringLiteral("Итерация 3"));
    // One line per stage id; Mode 2 makes a done line "в процессе" again.
    EXPECT_TRUE(CalcStageReport(1, QStringLiteral("Чтение исходных данных"), QString(), 0));
    EXPECT_TRUE(CalcStageReport(2, QStringLiteral("Гидравлический расчет"), QString(), 0));
    // Stage 1 already has a line, so the new name is ignored and only the state and details
    // change. The line also keeps its place above stage 2.
    EXPECT_TRUE(CalcStageReport(1, QStringLiteral("другой текст"), QStringLiteral("узлов: 5"), 1));
    EXPECT_EQ(StageTexts(), (QStringList{QStringLiteral("Чтение исходных данных|выполнено|узлов: 5"), QStringLiteral("Гидравлический расчет|в процессе|")}));
    // An empty name does not blank the first column either, while the details are overwritten.
    EXPECT_TRUE(CalcStageReport(1, QString(), QStringLiteral("снова"), 2));
    EXPECT_EQ(StageTexts().front(), QStringLiteral("Чтение исходных данных|в процессе|снова"));
    // The stop button disables itself and says so; Continue false closes the window.
    QTest::mouseClick(ProgressForm->StopCalcBtn, Qt::LeftButton);
    EXPECT_FALSE(ProgressForm->StopCalcBtn->isEnabled());
    EXPECT_EQ(ProgressForm->DopLabel->text(), QStringLiteral("Остановка расчета..."));
    CalcProgressReport(QStringLiteral("-1"), QStringLiteral("-1"), false);
    // The pointer must be empty as soon as the call returns, with no event loop run in between.
    EXPECT_FALSE(ProgressForm);
    // Without a window a stage report returns false, unlike the reports above.
    EXPECT_FALSE(CalcStageReport(3, QStringLiteral("x"), QString(), 0));
    // Continue false with no window: made, updated and freed in one call.
    CalcProgressReport(QStringLiteral("a"), QStringLiteral("b"), false);
    EXPECT_FALSE(ProgressForm);
}

TEST_F(CalcClient, HeatingOptionsTextItems)
{
    TRaschetParams &r = ParamSet.Raschet;
    // r refers to the live ParamSet, so every later assignment is seen by the next
    // TeploOptionsText call. Starting from defaults keeps the optional items under the test's
    // control.
    r = TRaschetParams();
    r.Ras_Tochnost = 0.001;
    r.Dol_Poter = 20;
    r.MaxNapor = 25;
    r.MinSoplo = 3;
    r.MinShaiba = 3.5;
    r.TempGVSpar_obr = 30;
    r.TempHolZ = 5;
    r.TempHolL = 15;
    ParamSet.RasPoteri = TRasPoteriParams();
    TempRezhim.Tn = -10.5;
    // The text ends with "NaznIds=" and an empty value, so the ids are appended directly after it
    // and the conditional items follow.
    const QString base = QStringLiteral("Temp=-10.5, Ras_Tochnost=0.001, Dol_Poter=20, TeploKoefID=7, MaxNapor=25, MinSoplo=3, MinShaiba=3.5, "
                                        "TempGVS_obr=30, TempHVZ=5, TempHVL=15, NaznIds=");
    // Each conditional item on and off; the elevator item shows when the old method is off.
    r.OldElevMethod = true;
    EXPECT_EQ(TeploOptionsText(7, QString(), false), base);
    r.OldElevMethod = false;
    EXPECT_EQ(TeploOptionsText(7, QStringLiteral("3_5"), false), QStringLiteral("%1%2, IsNewElevMethod=1").arg(base, QStringLiteral("3_5")));
    // Back to the state that adds nothing, so that each item below can be compared with the bare
    // base text.
    r.OldElevMethod = true;
    struct TItem
    {
        std::function<void(bool)> set;
        QString text;
    };
    // Some setters also fill the values printed with their flag. These stay set after the flag is
    // cleared, so the return to the base text shows that the flag alone decides: UtechKoef is
    // still 0.0025, yet is no longer printed.
    const TItem items[] = {
        {[](bool v) { ParamSet.RasPoteri.PadTemp = v; ParamSet.RasPoteri.RasTeploPoteri_Tochnost = 5; ParamSet.TeploPoteri.TeploPoteriType = 1; },
         QStringLiteral(", IsPadTemp=1, Ras_TeploTochnost=5, TeploPoteriType=1")},
        {[](bool v) { ParamSet.Raschet.SaveSchemResults = v; }, QStringLiteral(", SaveSchemResults=1")},
        {[](bool v) { ParamSet.Raschet.LetRezhim = v; }, QStringLiteral(", LetRezhim=1")},
        {[](bool v) { ParamSet.Raschet.ZedoDiams = v; }, QStringLiteral(", ZedoDiams=1")},
        {[](bool v) { ParamSet.Raschet.MainAndPodpor = v; }, QStringLiteral(", UnionShaibu=1")},
        {[](bool v) { ParamSet.Raschet.IsCalcRUtech = v; ParamSet.Raschet.UtechKoef = 0.0025; }, QStringLiteral(", IsCalcRUtech=1, UtechKoef=0.0025")},
    };
    for (const TItem &i : items) {
        i.set(true);
        EXPECT_EQ(TeploOptionsText(7, QString(), false), base + i.text);
        i.set(false);
        EXPECT_EQ(TeploOptionsText(7, QString(), false), base);
    }
    // The parent contour's parameters go to the dependent sources only, with dependents chosen.
    r.ParentKontParams = true;
    // CTP_Params needs three things together: ParentKontParams, a nonzero CalcIsts and true as the
    // last argument. The checks below drop the last argument first, then CalcIsts.
    r.CalcIsts = 1;
    EXPECT_EQ(TeploOptionsText(7, QString(), false), base);
    EXPECT_EQ(TeploOptionsText(7, QString(), true), base + QStringLiteral(", CTP_Params=1"));
    r.CalcIsts = 0;
    EXPECT_EQ(TeploOptionsText(7, QString(), true), base);
    EXPECT_EQ(TeploResultText(1), QStringLiteral("Не сформирован график отпуска теплоты"));
    EXPECT_TRUE(TeploResultText(3).isEmpty());
}

TEST_F(CalcClient, HeatingDialogParsesFirstAndRestoresItsSettings)
{
    TUserTalk talk;
    // Known starting values, so that both the dialog's writes and the later restoring can be told
    // apart from defaults.
    ParamSet.Raschet.Ras_Tochnost = 0.002;
    ParamSet.Raschet.LetRezhim = false;
    ParamSet.RasPoteri.PadTemp = false;
    {
        // The dialog lives in its own block and is destroyed before RestoreRasSettings is called,
        // so the saved values must outlive it.
        TRasParamsForm d(nullptr);
        d.FormShow();
        // Shown with five decimals in the user's locale, so 0.002 appears as 0.00200 where the
        // decimal sign is a point.
        EXPECT_EQ(d.TochnostRaschetEdit->text(), QLocale().toString(0.002, 'f', 5));
        EXPECT_EQ(d.Pages->count(), 1);
        d.PadTempCBox->setChecked(true);
        // Setting a check box from code does not emit clicked() in Qt, so the handler is called by
        // hand.
        d.PadTempCBoxClick();
        EXPECT_EQ(d.Pages->count(), 2);
        d.PadTempCBox->setChecked(false);
        d.PadTempCBoxClick();
        // A bad number: nothing written, the dialog stays.
        d.LetRezhimCBox->setChecked(true);
        d.UtechKoefEdit->setText(QStringLiteral("x"));
        // LetRezhim is ticked while UtechKoef is unreadable. All fields must be parsed before
        // anything is stored, or LetRezhim would already be true here.
        d.OkBtnClick();
        EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Не верно заданы параметры!")});
        EXPECT_FALSE(ParamSet.Raschet.LetRezhim);
        EXPECT_EQ(d.result(), 0);
        // For this calculation only: the values hold until restored.
        d.UtechKoefEdit->setText(QLocale().toString(0.5));
        d.OkBtnClick();
        EXPECT_EQ(d.result(), 6);
        EXPECT_TRUE(d.BackSettings);
        EXPECT_TRUE(ParamSet.Raschet.LetRezhim);
        EXPECT_DOUBLE_EQ(ParamSet.Raschet.UtechKoef, 0.5);
        // Starts non-empty to show that the call clears its argument when no ids are chosen, and
        // does not append to it.
        QString ids = QStringLiteral("junk");
        d.NaznIdsStr(ids);
        EXPECT_TRUE(ids.isEmpty());
    }
    RestoreRasSettings();
    EXPECT_FALSE(ParamSet.Raschet.LetRezhim);
    EXPECT_DOUBLE_EQ(ParamSet.Raschet.Ras_Tochnost, 0.002);
}

TEST_F(CalcClient, OtherKindsOptionsTextsAndResultMessages)
{
    // Point decimals whatever the user's locale.
    const QLocale before;
    // Russian writes 12.5 as "12,5", which would clash with the commas between the items. The
    // fixture does not restore the locale, so the test does so itself below; the checks in between
    // are EXPECTs and cannot skip that line.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TRaschetParams &r = ParamSet.Raschet;
    r = TRaschetParams();
    r.Dol_Poter = 12.5;
    r.Ras_Tochnost = 0.001;
    // Drainage has its own accuracy and loss share. They differ from the general ones, so the
    // drain text would show a mix-up: 0.01 and 7.5, not 0.001 and 12.5.
    r.DrainRas_Tochnost = 0.01;
    r.Drain_Dol_Poter = 7.5;
    r.DrainTemper = 12;
    const QString water = QStringLiteral("Dol_Poter=12.5, aDay=3, Ras_Tochnost=0.001, aTime=24");
    const QString drain = QStringLiteral("Ras_Tochnost=0.01, aDay=1, Dol_Poter=7.5, aTime=5, Temper=12");
    const auto hvs = [](bool use, bool gidr) { return HVSOptionsText(3, 24, use, gidr); };
    EXPECT_EQ(hvs(false, false), water);
    EXPECT_EQ(hvs(true, false), water + QStringLiteral(", IsUse=1"));
    EXPECT_EQ(hvs(false, true), water + QStringLiteral(", WithPGidr=1"));
    r.IsCalcRUtech = true;
    r.UtechKoef = 0.25;
    EXPECT_EQ(hvs(true, true), water + QStringLiteral(", IsUse=1, WithPGidr=1, IsCalcRUtech=1, UtechKoef=0.25"));
    // IsCalcRUtech is still on from the water checks, yet the drainage text has no such item.
    EXPECT_EQ(DrainOptionsText(1, 5, false), drain);
    EXPECT_EQ(DrainOptionsText(1, 5, true), drain + QStringLiteral(", IsUse=1"));
    r.DrainSaveVisotu = true;
    EXPECT_EQ(DrainOptionsText(1, 5, true), drain + QStringLiteral(", SaveVisotu=1, IsUse=1"));
    // The electric text has no blanks after its commas.
    ParamSet.ElectroRaschet = TElectroRaschetParams{0, 0.0005, 4, 9};
    // With no classes chosen the key stays with an empty value.
    EXPECT_EQ(ElectroOptionsText(QString(), 0), QStringLiteral("Ras_Tochnost=0.0005,UClasses=,LineKZ=0,DefKabel=4,DefProvod=9"));
    EXPECT_EQ(ElectroOptionsText(QStringLiteral("1_3"), 77), QStringLiteral("Ras_Tochnost=0.0005,UClasses=1_3,LineKZ=77,DefKabel=4,DefProvod=9"));
    QLocale::setDefault(before);
    // Result codes per kind: heating and water share their messages; drainage, waste and
    // electric say "Расчет не проведен!" for every failure.
    const struct
    {
        int code;
        // A default QString compares equal to any empty one, so {} means "no message". For heating
        // that holds for code 3 as well as 0, so an empty text alone does not mean success.
        QString teplo, other;
    } codes[] = {
        {0, {}, {}},
        {1, QStringLiteral("Не сформирован график отпуска теплоты"), QStringLiteral("Расчет не проведен!")},
        {2, QStringLiteral("Ошибка расчета графика температурного режима! Проверьте правильность введенных значений!"), QStringLiteral("Расчет не проведен!")},
        {3, {}, QStringLiteral("Расчет не проведен!")},
    };
    for (const auto &c : codes) {
        EXPECT_EQ(TeploResultText(c.code), c.teplo) << c.code;
        EXPECT_EQ(DrainResultText(c.code), c.other) << c.code;
    }
}

// The colouring after a successful calculation, kind by kind: which sets are replaced and by what.
TEST(CalcColouringTable, EachKindReplacesTheSetsItsRulesName)
{
    using S = TViewsTypesSet;
    using O = std::optional<S>;
    // One case: the calculation's kind, the base and the sets shown before it, then the expected
    // replacements. An empty optional means the set is left as it is.
    struct TRow
    {
        const char *name;
        int kind, base;
        S potr, uch, tko;
        bool colours; // false: no colouring step
        O newPotr, newUch, newTko;
    };
    // In the last three columns {} and S{} differ: {} leaves the set alone, S{} replaces it with
    // an empty one. Heating on base 2 thus clears the consumers' {pNil} and keeps {uDiam}. The
    // base matters too: pKoefOtop stays on base 0 but becomes pKoefGVSdros on base 1.
    const TRow rows[] = {
        {"heating, nothing shown", 0, 0, {pNil}, {uNil}, {tkoNil}, true, S{pKoefOtop}, S{uHydroPoteri}, {}},
        {"heating keeps shown modes", 0, 0, {pKoefOtop}, {uDiam}, {tkoNil}, true, {}, {}, {}},
        {"heating over water coefficients", 0, 0, {pKoefHVS}, {uDiam}, {}, true, S{pKoefOtop}, {}, {}},
        {"heating over hot-water coefficients", 0, 0, {pKoefGVSdros}, {uNil}, {}, true, S{pKoefOtop}, S{uHydroPoteri}, {}},
        {"steam network without hot water", 0, 1, {pKoefOtop}, {uDiam}, {}, true, S{pKoefGVSdros}, {}, {}},
        {"steam network with hot water", 0, 1, {pKoefGVSdros}, {uDiam}, {}, true, {}, {}, {}},
        {"heating on another base", 0, 2, {pNil}, {uDiam}, {}, true, S{}, {}, {}},
        {"water, nothing shown", 2, 2, {pNil}, {uNil}, {}, true, S{pKoefHVS}, S{uHydroPoteri}, {}},
        {"water over heating coefficients", 2, 2, {pKoefOtop}, {uDiam}, {}, true, S{pKoefHVS}, {}, {}},
        {"water keeps its coefficients", 2, 2, {pKoefHVS}, {uDiam}, {}, true, {}, {}, {}},
        {"water on another base", 2, 0, {pKoefOtop}, {uNil}, {}, true, {}, S{uHydroPoteri}, {}},
        {"drainage, nothing shown", 3, 3, {pNil}, {uNil}, {}, true, S{pUrovenObr}, S{uHydroPoteri}, {}},
        {"drainage keeps shown modes", 3, 3, {pKoefOtop}, {uDiam}, {}, true, {}, {}, {}},
        {"waste, nothing shown", 4, 4, {pNil}, {uNil}, {tkoNil}, true, {}, {}, S{tkoBalance}},
        {"waste keeps a shown balance", 4, 4, {pNil}, {uNil}, {tkoBalance}, true, {}, {}, {}},
        {"electric has no colouring", 5, 5, {pNil}, {uNil}, {tkoNil}, false, {}, {}, {}},
    };
    for (const TRow &r : rows) {
        SCOPED_TRACE(r.name);
        const std::optional<TCalcColouring> c = CalcColouring(r.kind, r.base, r.potr, r.uch, r.tko);
        // A mismatch here ends the whole test, so later rows are not run. The EXPECTs below let
        // the loop go on.
        ASSERT_EQ(c.has_value(), r.colours);
        // The electric row has no result to look into, and dereferencing an empty optional is
        // undefined.
        if (!c)
            continue;
        EXPECT_EQ(c->Potr, r.newPotr);
        EXPECT_EQ(c->Uch, r.newUch);
        EXPECT_EQ(c->TKO, r.newTko);
    }
}
