// The independent heating and the two ventilation system cards against the stand-in server:
// every control from the stored value to the shown text and back under both load units, the
// untouched and unshowable values kept, the air-flow computation cross-checked by python3, its
// handlers run once per change, the state list and the inlet pipes, and the access levels.
#include "SystemCardKit.h"
#include "UserTalk.h"
#include "ExternalTool.h"
#include "TypeText.h"
#include "cards/consumer/InletPipeGroup.h"
#include "cards/consumer/NezavisimForm.h"
#include "cards/consumer/PotrForm.h"
#include "cards/consumer/VentForm.h"
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

// Drives the heating and ventilation cards through their widgets and compares the shown text with
// the rows a save leaves in the database. The base fixture is set up first, and the elements and
// the device are looked up from its data. A test then usually writes a row by SQL, opens a card on
// it, types or clicks, calls SaveSystem and reads the columns back. Settings, access rules and
// rows have to be in place before Open, so a changed starting state is checked on a newly opened
// card. The unit setting and the rules are shared state outside the card, which is why the tests
// set them explicitly where they matter.
struct HeatSystemCards : SystemCardFixture
{
    void SetUp() override
    {
        SystemCardFixture::SetUp();
        house = ElemId("Жилой дом ул. Северная, 1");
        garden = ElemId("Детский сад ул. Южная, 2");
        // A real device Id is needed because the first entry of the device lists stores 0. With a
        // nonzero Id, a later choice of entry 0 is a visible change in the column.
        device = Scalar(QStringLiteral("SELECT MIN(Id) FROM TeploPribor")).toInt();
        LogCalls({{"PotrSystems", 6}});
    }
    int house = 0, garden = 0, device = 0;
};

} // namespace

TEST_F(HeatSystemCards, TheIndependentHeatingCardShowsAndStoresEveryFieldInEitherUnit)
{
    MakeSystem("NezavisimSource", "NSO", house);
    using T = TNezavisimForm;
    // Each row names a column, the edit that shows it, the value stored at the start and the value
    // typed over it. The first flag marks loads, whose shown number depends on the unit setting.
    // The second is set for edits of the inlet group, whose columns belong to the pipe record and
    // not to the system's own table.
    const QVector<SysEditRow<T>> rows = {
        {"Nagr", [](T &c) { return c.NagrDBEdit; }, 1500, 2.5, true},
        {"Nagr_ES", [](T &c) { return c.NagrESDBEdit; }, 1200, 3.25, true},
        {"Nagr_Koef", [](T &c) { return c.KoefNagrEdit; }, 1.25, 1.5, false},
        {"Temper", [](T &c) { return c.TemperDBEdit; }, 20, 18, false},
        {"Sopr", [](T &c) { return c.SoprDBEdit; }, 2.5, 3.5, false},
        {"Kol", [](T &c) { return c.KolShaibDBEdit; }, 3, 4, false},
        {"Diam", [](T &c) { return c.DiamDBEdit; }, 12.5, 9.5, false},
        {"Tau1", [](T &c) { return c.TempPEdit; }, 95, 90, false},
        {"Tau2", [](T &c) { return c.TempOEdit; }, 70, 65, false},
        {"DlinaP", [](T &c) { return c.Inlet->DlinaPEdit; }, 10, 12.5, false, true},
        {"SoprO", [](T &c) { return c.Inlet->SkmsOEdit; }, 1.5, 2, false, true},
    };
    SysCheckEveryEdit<T>(*this, "NezavisimSource", "NSO", house, rows);

    // Lists and the regulator: stored → shown → chosen → stored.
    Exec(QStringLiteral("UPDATE NezavisimSource SET Bak = 2, TeploPribor = ?, UseRegul = 1, RegulInfo = 'РТ-1' WHERE IdObject = 1 AND Id = ?"), {device, house});
    auto c = Open<T>(house);
    EXPECT_EQ(c->BakCB->currentText(), QStringLiteral("Потребитель"));
    EXPECT_EQ(c->TeploPribCB->currentData().toInt(), device);
    EXPECT_TRUE(c->UseRegCBox->isChecked());
    EXPECT_EQ(c->DBEdit2->text(), QStringLiteral("РТ-1"));
    c->BakCB->setCurrentIndex(1);
    c->TeploPribCB->setCurrentIndex(0);
    c->UseRegCBox->setChecked(false);
    SysTypeIn(c->DBEdit2, QStringLiteral("РТ-2"));
    ASSERT_TRUE(c->SaveSystem());
    // Joining the columns with || checks them in one query. In SQL a single NULL would turn the
    // whole string into NULL, so this form also proves that none of the four was stored as NULL.
    EXPECT_EQ(Stored(QStringLiteral("SELECT Bak || '/' || TeploPribor || '/' || UseRegul || '/' || RegulInfo FROM NezavisimSource WHERE IdObject = 1 AND Id = ?"), {house})
                  .toString(),
              QStringLiteral("1/0/0/РТ-2"));
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Паспорт: Независимая система отопления"));
    EXPECT_EQ(c->OkBtn->toolTip(), QStringLiteral("Записать изменеия и закрыть окно"));
}

TEST_F(HeatSystemCards, ANewIndependentSystemKeepsItsTankAndTemperaturesAsStoredAndAnUnshowableTankSurvives)
{
    // The row is fresh, so the tank is 0, shown as the "not defined" entry, and both temperatures
    // are NULL, shown as empty text.
    MakeSystem("NezavisimSource", "NSO", house);
    auto c = Open<TNezavisimForm>(house);
    EXPECT_EQ(c->BakCB->currentText(), QStringLiteral("Не определено"));
    EXPECT_EQ(c->TempPEdit->text(), QString());
    EXPECT_EQ(c->TempOEdit->text(), QString());
    SysTypeIn(c->TemperDBEdit, QStringLiteral("21"));
    ASSERT_TRUE(c->SaveSystem());
    // IFNULL puts '-' for a missing temperature; without it one NULL would wipe out the whole
    // string. The expected 0/-/- shows that saving an empty edit writes neither 0 nor an empty
    // text. The ".0" in 21.0 is SQLite's text form of a real number.
    EXPECT_EQ(Stored(QStringLiteral("SELECT Bak || '/' || IFNULL(Tau1, '-') || '/' || IFNULL(Tau2, '-') || '/' || Temper FROM NezavisimSource WHERE IdObject = 1 AND Id = ?"),
                     {house})
                  .toString(),
              QStringLiteral("0/-/-/21.0"));
    // A tank the list cannot show: nothing chosen, kept by a save that leaves it alone.
    Exec(QStringLiteral("UPDATE NezavisimSource SET Bak = 7, Tau2 = 0 WHERE IdObject = 1 AND Id = ?"), {house});
    // The right side runs first, so the new card is opened while the previous one still exists;
    // the old card is destroyed only when the pointer is reassigned.
    c = Open<TNezavisimForm>(house);
    EXPECT_EQ(c->BakCB->currentIndex(), -1);
    EXPECT_EQ(c->TempOEdit->text(), QStringLiteral("0"));
    // Another field has to change so that the save really writes the row; only then does the
    // surviving 7 show that the tank was left alone.
    SysTypeIn(c->SoprDBEdit, QStringLiteral("4"));
    ASSERT_TRUE(c->SaveSystem());
    EXPECT_EQ(Stored(QStringLiteral("SELECT Bak || '/' || Tau2 || '/' || Sopr FROM NezavisimSource WHERE IdObject = 1 AND Id = ?"), {house}).toString(),
              QStringLiteral("7/0.0/4.0"));
}

TEST_F(HeatSystemCards, RefusedAppliesOfTheIndependentSystemAreToldByTheirOwnTexts)
{
    MakeSystem("NezavisimSource", "NSO", house);
    // Each trigger makes the database abort updates of one table, so the system's record and the
    // inlet pipe's record fail separately and each must be reported with its own text.
    const struct
    {
        const char *trigger, *text;
    } cases[] = {
        {"CREATE TRIGGER Refuse BEFORE UPDATE ON NezavisimSource BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "Проблемы с записью данных по потребителю Независимой СО"},
        {"CREATE TRIGGER Refuse BEFORE UPDATE ON PipesIn BEGIN SELECT RAISE(ABORT, 'refused'); END", "Проблемы с записью данных Независимой СО (подв. участок)"},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.text);
        Exec(QString::fromLatin1(cs.trigger));
        auto c = Open<TNezavisimForm>(house);
        // Both records are edited in both cases. An unchanged record might not be written at all,
        // and then its trigger would never fire.
        SysTypeIn(c->TemperDBEdit, QStringLiteral("19"));
        SysTypeIn(c->Inlet->DlinaPEdit, QStringLiteral("7"));
        // The talk object has to exist before the save, since it collects the message boxes that
        // the save raises.
        TUserTalk talk;
        EXPECT_FALSE(c->SaveSystem());
        ASSERT_FALSE(talk.Boxes.isEmpty());
        EXPECT_TRUE(talk.Boxes.first().startsWith(QString::fromUtf8(cs.text))) << talk.Boxes.join('|').toStdString();
        // The word raised by the trigger is the database's own error text. The user should see the
        // card's message only, so the word must appear in none of the boxes.
        for (const QString &b : talk.Boxes)
            EXPECT_FALSE(b.contains(QStringLiteral("refused"))) << b.toStdString();
        // Both cases use the same trigger name, so the first must be dropped before the second can
        // be created.
        Exec(QStringLiteral("DROP TRIGGER Refuse"));
    }
}

TEST_F(HeatSystemCards, TheIndependentCardsAccessClosesTheSecondCircuitAsAGroupAtLevelZero)
{
    MakeSystem("NezavisimSource", "NSO", house);
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        SetLevel("NZSO", level);
        auto c = Open<TNezavisimForm>(house);
        c->resize(900, 500);
        // Level 0 disables these edits without making them read-only, level 1 keeps them enabled
        // but read-only, and level 2 opens them. The grey colour covers both closed levels, so it
        // alone does not tell them apart.
        for (QLineEdit *e : {c->NagrDBEdit, c->TemperDBEdit, c->KolShaibDBEdit, c->SoprDBEdit}) {
            EXPECT_EQ(e->isEnabled(), level >= 1);
            EXPECT_EQ(e->isReadOnly(), level == 1);
            EXPECT_EQ(SysPaintedGrey(e), level < 2);
        }
        // The second circuit: the group off at 0, its edits read-only at 1.
        EXPECT_EQ(c->TempGroup->isEnabled(), level >= 1);
        // In Qt a child of a disabled group reports itself disabled, so at level 0 this follows
        // from the group. At level 1 the group is on and the edit's own read-only flag does the
        // closing.
        EXPECT_EQ(c->TempPEdit->isEnabled(), level >= 1);
        EXPECT_EQ(c->TempPEdit->isReadOnly(), level == 1);
        for (QWidget *w : QList<QWidget *>{c->BakCB, c->TeploPribCB, c->TeploPribBtn, c->Inlet->TipMaterCB, c->Inlet->IsPodCB})
            EXPECT_EQ(w->isEnabled(), level == 2) << w->metaObject()->className();
        EXPECT_EQ(c->BakCB->palette().color(QPalette::Button) == kSysGrey, level < 2);
        // isVisibleTo tells whether the box would be seen if the card were shown, so the result
        // does not depend on the card being on screen.
        EXPECT_EQ(c->UseRegCBox->isVisibleTo(c.get()), level > 0);
        EXPECT_EQ(c->DBEdit2->isReadOnly(), level < 2);
        // The buttons belong to no group.
        EXPECT_TRUE(c->ApplyBtn->isEnabled() && c->OkBtn->isEnabled() && c->CancelBtn->isEnabled());
    }
}

TEST_F(HeatSystemCards, AirFlowAndLoadFollowTheFormulaRecomputedByPython)
{
    // (value, t1, t2, factor): the load of an air flow and the air flow of a shown load.
    const struct
    {
        bool load;
        double value, t1, t2, k;
    } cases[] = {
        {true, 1000, -25, 20, 1.0},   {true, 1000, -25, 20, 0.001}, {true, 4500, -31, 18, 1.0}, {true, 250.5, 5, 40, 0.001},
        {true, 1000, 10, 10, 1.0},    {false, 11.6987060998152, -25, 20, 1.0}, {false, 0.0116987060998152, -25, 20, 0.001},
        {false, 50, -31, 18, 1.0},    {false, 3, 15, 15, 1.0},      {true, 100, -273, -273, 1.0},
    };
    QJsonArray json;
    for (const auto &c : cases)
        json.append(QJsonArray{c.load ? "load" : "air", c.value, c.t1, c.t2, c.k});
    // All cases go to the script as one compact JSON argument, and it answers with one line per
    // case in the same order. The size check below guards the indexing of cases by line number.
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELMOR_FIXTURES "/consumer/vent_air.py"),
                                                                             QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "python3 is not installed");
    const QStringList want = py->Out.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(want.size(), int(std::size(cases)));
    for (int i = 0; i < want.size(); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(i);
        const double got = c.load ? TVentForm::LoadOfAir(c.value, c.t1, c.t2, c.k) : TVentForm::AirOfLoad(c.value, c.t1, c.t2, c.k);
        // The tolerance is relative for results above 1 and absolute below: a result near 1000 may
        // differ by 1e-6, one near 0.0117 by 1e-9.
        EXPECT_NEAR(got, want[i].toDouble(), 1e-9 * std::max(1.0, std::fabs(got)));
    }
    // A fixed number catches a change made alike in the C++ formula and in the script, which the
    // comparison above would pass. The next line checks that the two functions are inverse to each
    // other.
    EXPECT_NEAR(TVentForm::LoadOfAir(1000, -25, 20, 1.0), 11.698336, 1e-6);
    EXPECT_NEAR(TVentForm::AirOfLoad(TVentForm::LoadOfAir(1000, -25, 20, 1.0), -25, 20, 1.0), 1000, 1e-9);
}

TEST_F(HeatSystemCards, TheAirFlowCardsEditsFollowEachOtherOnceAndTurnBadTextToZero)
{
    // With this unit the shown loads use the factor 0.001, which is why it is passed to each
    // formula call in this test. Stored loads use 1.0.
    ParamSet.Tables.EdIzm = 1;
    auto c = Open<TVvvForm>(garden);
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Паспорт: Вентиляция ВВ"));
    EXPECT_TRUE(c->CalcNagrCBox->isChecked());
    EXPECT_TRUE(c->NagrEdit->isReadOnly());
    EXPECT_FALSE(c->ProizvEdit->isReadOnly());
    // The demo's temperatures: −25 before, 18 after. An air flow typed: the load follows.
    SysTypeIn(c->TempVihEdit, QStringLiteral("20"));
    // The counters are cleared after the temperature is typed, so they cover only the keys of the
    // next edit.
    c->Runs = {};
    SysTypeIn(c->ProizvEdit, QStringLiteral("1000"));
    EXPECT_EQ(c->Runs.Proizv, 4);   // one per key
    // The load's text is changed by the air flow's handler, yet its own handler must not run. If
    // it did, the two edits would keep recomputing each other.
    EXPECT_EQ(c->Runs.Nagr, 0);
    EXPECT_EQ(c->Runs.Temp, 0);
    EXPECT_EQ(c->NagrEdit->text(), SysText(TVentForm::LoadOfAir(1000, -25, 20, 0.001)));
    // Bad and empty texts give 0.
    const struct
    {
        QLineEdit *edit;
        const char *text;
        const char *shown;
    } bad[] = {{c->ProizvEdit, "", "0"}, {c->TempVihEdit, "", "0"}};
    for (const auto &b : bad) {
        SysTypeIn(b.edit, QString::fromLatin1(b.text));
        EXPECT_EQ(b.edit->text(), QString::fromLatin1(b.shown));
    }
    EXPECT_EQ(c->NagrEdit->text(), QStringLiteral("0"));
    // The 0 put into a cleared edit is replaced by the next key.
    SysTypeIn(c->TempVihEdit, QString());
    // Plain key clicks are used here, without the helper, to show that the 0 is gone: were it
    // kept, the text would hold "0" beside "-5".
    QTest::keyClicks(c->TempVihEdit, QStringLiteral("-5"));
    EXPECT_EQ(c->TempVihEdit->text(), QStringLiteral("-5"));
    // The temperatures are now −25 and −5, so the difference is not zero and the 0 load can only
    // come from the unreadable air flow.
    c->ProizvEdit->setText(QStringLiteral("abc"));
    EXPECT_EQ(c->NagrEdit->text(), QStringLiteral("0"));
    // Equal temperatures: no divisor, 0.
    c->TempVhEdit->setText(QStringLiteral("5"));
    c->TempVihEdit->setText(QStringLiteral("5"));
    c->ProizvEdit->setText(QStringLiteral("1000"));
    EXPECT_EQ(c->NagrEdit->text(), QStringLiteral("0"));

    // The load typed: the air flow follows; a temperature change recomputes the air flow.
    c->TempVhEdit->setText(QStringLiteral("-25"));
    c->TempVihEdit->setText(QStringLiteral("20"));
    // The click reverses the direction of the calculation: the load becomes the input and the air
    // flow the read-only result.
    c->CalcNagrCBox->click();
    EXPECT_FALSE(c->NagrEdit->isReadOnly());
    EXPECT_TRUE(c->ProizvEdit->isReadOnly());
    c->Runs = {};
    const QString load = SysText(TVentForm::LoadOfAir(1000, -25, 20, 0.001));
    SysTypeIn(c->NagrEdit, load);
    EXPECT_EQ(c->Runs.Proizv, 0);
    // One run per typed character, as with the air flow before; the air flow's own handler stays
    // silent although its text changes.
    EXPECT_EQ(c->Runs.Nagr, load.size());
    EXPECT_NEAR(QLocale().toDouble(c->ProizvEdit->text()), 1000, 1e-6);
    c->Runs = {};
    SysTypeIn(c->TempVhEdit, QStringLiteral("-30"));
    EXPECT_EQ(c->Runs.Temp, 3);
    EXPECT_EQ(c->Runs.Proizv + c->Runs.Nagr, 0);
    // The expected value is computed from the load's text as typed, not from the unrounded load,
    // because the card knows only the digits in the edit.
    EXPECT_EQ(c->ProizvEdit->text(), SysText(TVentForm::AirOfLoad(QLocale().toDouble(load), -30, 20, 0.001)));
    // The contract load with the setting: the design load and then the air flow follow.
    ParamSet.Tables.AutoCalcNagr = true;
    c = Open<TVvvForm>(garden);
    SysTypeIn(c->NagrESEdit, QStringLiteral("2"));
    SysTypeIn(c->KoefNagrEdit, QStringLiteral("0,5"));
    EXPECT_EQ(c->NagrEdit->text(), SysText(1));
    EXPECT_EQ(c->ProizvEdit->text(), SysText(TVentForm::AirOfLoad(1, -25, 18, 0.001)));
    SysTypeIn(c->KoefNagrEdit, QString());
    EXPECT_EQ(c->KoefNagrEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(c->NagrEdit->text(), QStringLiteral("0"));
}

TEST_F(HeatSystemCards, AStoredLoadThatDisagreesWithTheAirFlowShowsTheDerivedFlowAndKeepsTheStoredOneUntilChanged)
{
    // A load of 20 does not match an air flow of 500 at these temperatures. The card trusts the
    // load and shows the flow derived from it, but that shown number is not an edit by the user:
    // saving another field must leave 500 in place.
    Exec(QStringLiteral("UPDATE VentVVSource SET Nagr = 20, Proizv = 500 WHERE IdObject = 1 AND Id = ?"), {garden});
    auto c = Open<TVvvForm>(garden);
    EXPECT_EQ(c->NagrEdit->text(), SysText(20));
    EXPECT_EQ(c->ProizvEdit->text(), SysText(TVentForm::AirOfLoad(20, -25, 18, 1.0)));
    SysTypeIn(c->SoprEdit, QStringLiteral("4"));
    ASSERT_TRUE(c->SaveSystem());
    EXPECT_EQ(Stored(QStringLiteral("SELECT Proizv || '/' || Nagr || '/' || Sopr FROM VentVVSource WHERE IdObject = 1 AND Id = ?"), {garden}).toString(),
              QStringLiteral("500.0/20.0/4.0"));
    // Agreeing stored values show the stored air flow; an untouched card asks nothing of the server.
    const double load = TVentForm::LoadOfAir(1234.5, -25, 18, 1.0);
    Exec(QStringLiteral("UPDATE VentVVSource SET Nagr = ?, Proizv = 1234.5 WHERE IdObject = 1 AND Id = ?"), {load, garden});
    c = Open<TVvvForm>(garden);
    EXPECT_EQ(c->ProizvEdit->text(), SysText(1234.5));
    // Reading the log here discards the calls made while the card was opening, so the check below
    // sees only what the save sends.
    Log();
    ASSERT_TRUE(c->SaveSystem());
    EXPECT_TRUE(Log().isEmpty());
    // The air flow typed: both stored.
    SysTypeIn(c->ProizvEdit, QStringLiteral("2000"));
    ASSERT_TRUE(c->SaveSystem());
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("SELECT Proizv FROM VentVVSource WHERE IdObject = 1 AND Id = ?"), {garden}).toDouble(), 2000);
    EXPECT_NEAR(Stored(QStringLiteral("SELECT Nagr FROM VentVVSource WHERE IdObject = 1 AND Id = ?"), {garden}).toDouble(),
                TVentForm::LoadOfAir(2000, -25, 18, 1.0), 1e-9);
}

TEST_F(HeatSystemCards, TheVentilationCardsShowAndStoreEveryFieldInEitherUnit)
{
    {
        using T = TVvvForm;
        // Nagr has no row here because on this card it is the result of the air flow and cannot be
        // typed while the switch is on.
        const QVector<SysEditRow<T>> rows = {
            {"Nagr_ES", [](T &c) { return c.NagrESEdit; }, 1200, 3.25, true},
            {"Nagr_Koef", [](T &c) { return c.KoefNagrEdit; }, 1.25, 1.5, false},
            {"Temp_Vh", [](T &c) { return c.TempVhEdit; }, -20, -26, false},
            {"Temp_Vih", [](T &c) { return c.TempVihEdit; }, 16, 19, false},
            {"Proizv", [](T &c) { return c.ProizvEdit; }, 0, 3000, false},
            {"Kol", [](T &c) { return c.KolShaibEdit; }, 3, 4, false},
            {"Diam", [](T &c) { return c.DiamEdit; }, 12.5, 9.5, false},
            {"Sopr", [](T &c) { return c.SoprEdit; }, 2.5, 3.5, false},
            {"Tau1", [](T &c) { return c.TempPerPEd; }, 95, 90, false},
            {"Tau2", [](T &c) { return c.TempPerOEd; }, 70, 65, false},
            {"ObemIspDoc", [](T &c) { return c.DBEdit1; }, 1.5, 2.25, false},
            {"DlinaO", [](T &c) { return c.Inlet->DlinaOEdit; }, 6, 7.5, false, true},
        };
        // The extra statement zeroes the stored load to agree with the starting air flow of 0.
        // With any other load the card would show the flow derived from it, and the Proizv row
        // would not find its stored value.
        SysCheckEveryEdit<T>(*this, "VentVVSource", "Vvv", garden, rows, QStringLiteral("UPDATE VentVVSource SET Nagr = 0 WHERE IdObject = 1 AND Id = ?"));
        // The load stored is the air flow's.
        EXPECT_NEAR(Stored(QStringLiteral("SELECT Nagr FROM VentVVSource WHERE IdObject = 1 AND Id = ?"), {garden}).toDouble(),
                    TVentForm::LoadOfAir(3000, -26, 19, 1.0), 1e-9);
    }
    {
        MakeSystem("VentNVSource", "Vnv", house);
        using T = TVnvForm;
        const QVector<SysEditRow<T>> rows = {
            {"Nagr", [](T &c) { return c.NagrDBEdit; }, 1500, 2.5, true},
            {"Nagr_ES", [](T &c) { return c.NagrESDBEdit; }, 1200, 3.25, true},
            {"Nagr_Koef", [](T &c) { return c.KoefNagrEdit; }, 1.25, 1.5, false},
            {"Temper", [](T &c) { return c.TemperDBEdit; }, 16, 18, false},
            {"Kol", [](T &c) { return c.KolShaibDBEdit; }, 3, 4, false},
            {"Diam", [](T &c) { return c.DiamDBEdit; }, 12.5, 9.5, false},
            {"Sopr", [](T &c) { return c.SoprDBEdit; }, 2.5, 3.5, false},
            {"Tau1", [](T &c) { return c.TempPerPEd; }, 95, 90, false},
            {"Tau2", [](T &c) { return c.TempPerOEd; }, 70, 65, false},
            {"ObemIspDoc", [](T &c) { return c.DBEdit1; }, 1.5, 2.25, false},
            {"SherP", [](T &c) { return c.Inlet->SherPEdit; }, 0.5, 1, false, true},
        };
        SysCheckEveryEdit<T>(*this, "VentNVSource", "Vnv", house, rows);
    }
    // Texts, the date and the device of both: stored → shown → typed → stored.
    for (const auto &[kind, table, id] : {std::tuple{8, "VentVVSource", garden}, std::tuple{7, "VentNVSource", house}}) {
        SCOPED_TRACE(table);
        Exec(QStringLiteral("UPDATE %1 SET Pred = 'Иванов', DopInfo = 'Калорифер КСк', TeploPribor = ?, Data = NULL WHERE IdObject = 1 AND Id = ?").arg(table),
             {device, id});
        // The pointer is to the common base class, so the same checks run on both cards whatever
        // class was opened.
        std::unique_ptr<TVentForm> c;
        if (kind == 8)
            c = Open<TVvvForm>(id);
        else
            c = Open<TVnvForm>(id);
        EXPECT_EQ(c->DBEdit16->text(), QStringLiteral("Иванов"));
        EXPECT_EQ(c->DBMemo1->toPlainText(), QStringLiteral("Калорифер КСк"));
        EXPECT_EQ(c->TeploPribCB->currentData().toInt(), device);
        // The check looks for digits instead of an empty text, since an empty date edit may still
        // hold its separators.
        EXPECT_FALSE(c->DBEdit17->text().contains(QRegularExpression(QStringLiteral("\\d"))));
        // An untouched date stays empty.
        SysTypeIn(c->DBEdit16, QStringLiteral("Петров"));
        ASSERT_TRUE(c->SaveSystem());
        EXPECT_FALSE(Stored(QStringLiteral("SELECT Data FROM %1 WHERE IdObject = 1 AND Id = ?").arg(table), {id}).isValid());
        c->DBEdit17->setFocus();
        // The eight digits are typed without dots, so the cursor has to stand at the start for
        // day, month and year to land in their places.
        c->DBEdit17->setCursorPosition(0);
        QTest::keyClicks(c->DBEdit17, QStringLiteral("01092024"));
        c->DBMemo1->setPlainText(QStringLiteral("Новый калорифер"));
        c->TeploPribCB->setCurrentIndex(0);
        ASSERT_TRUE(c->SaveSystem());
        EXPECT_EQ(Stored(QStringLiteral("SELECT Pred || '/' || DopInfo || '/' || TeploPribor || '/' || date(Data) FROM %1 WHERE IdObject = 1 AND Id = ?").arg(table), {id})
                      .toString(),
                  QStringLiteral("Петров/Новый калорифер/0/2024-09-01"));
        // The two branches give pointers to different classes, so both are converted to the base
        // pointer to give the conditional one type.
        c = kind == 8 ? std::unique_ptr<TVentForm>(Open<TVvvForm>(id)) : std::unique_ptr<TVentForm>(Open<TVnvForm>(id));
        EXPECT_EQ(c->DBEdit17->text(), QStringLiteral("01.09.2024"));
    }
}

TEST_F(HeatSystemCards, TheStateListMirrorsTheInletPipesBothWaysAndIsNotStored)
{
    // Both pipes start off, so the first click below is the one that turns the state from 1 to 0.
    Exec(QStringLiteral("UPDATE PipesIn SET IsPipeP = 0, IsPipeO = 0 WHERE IdObject = 1 AND ParentId = ? AND Cod = 'Vvv'"), {garden});
    auto c = Open<TVvvForm>(garden);
    EXPECT_EQ(c->SCbox->currentText(), QStringLiteral("неработоспос-ое"));
    // One pipe on: "работоспос-ое"; both cleared again: "неработоспос-ое".
    const struct
    {
        QCheckBox *box;
        int state;
    } clicks[] = {{c->Inlet->IsPodCB, 0}, {c->Inlet->IsObrCB, 0}, {c->Inlet->IsPodCB, 0}, {c->Inlet->IsObrCB, 1}};
    for (const auto &k : clicks) {
        k.box->click();
        EXPECT_EQ(c->SCbox->currentIndex(), k.state);
    }
    // The list sets both pipes.
    c->SCbox->setCurrentIndex(0);
    // The handler is called directly after the index is set, so the check does not rest on a
    // signal from the list.
    c->SCboxChange();
    EXPECT_TRUE(c->Inlet->IsPodCB->isChecked() && c->Inlet->IsObrCB->isChecked());
    c->SCbox->setCurrentIndex(1);
    c->SCboxChange();
    EXPECT_FALSE(c->Inlet->IsPodCB->isChecked() || c->Inlet->IsObrCB->isChecked());
    // The pipes are switched on again before the save because they were off in the database; "11"
    // can then only come from the list's choice.
    c->SCbox->setCurrentIndex(0);
    c->SCboxChange();
    ASSERT_TRUE(c->SaveSystem());
    EXPECT_EQ(Stored(QStringLiteral("SELECT IsPipeP || IsPipeO FROM PipesIn WHERE IdObject = 1 AND ParentId = ? AND Cod = 'Vvv'"), {garden}).toString(),
              QStringLiteral("11"));
}

TEST_F(HeatSystemCards, TheVentilationCardsAccessByLevelAndTheSwitchNeverOpensWhatAccessClosed)
{
    MakeSystem("VentNVSource", "Vnv", house);
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        SetLevel("Vvv", level);
        SetLevel("Vnv", level);
        auto v = Open<TVvvForm>(garden);
        v->resize(900, 600);
        for (QLineEdit *e : {v->NagrESEdit, v->TempVhEdit, v->KolShaibEdit, v->SoprEdit, v->DBEdit16, v->DBEdit1}) {
            EXPECT_EQ(e->isEnabled(), level >= 1);
            EXPECT_EQ(e->isReadOnly(), level == 1);
            EXPECT_EQ(SysPaintedGrey(e), level < 2);
        }
        // The air flow is off below 2; the switch opens neither edit.
        EXPECT_EQ(v->ProizvEdit->isEnabled(), level == 2);
        // The card opens with the switch on, so the first click makes the load the input and the
        // second returns to the air flow. Both directions are tried at every level, and an edit
        // counts as open only if it is enabled and not read-only.
        for (int i = 0; i < 2; ++i) {
            v->CalcNagrCBox->click();
            EXPECT_EQ(v->ProizvEdit->isEnabled(), level == 2);
            EXPECT_EQ(!v->NagrEdit->isReadOnly() && v->NagrEdit->isEnabled(), level == 2 && !v->CalcNagrCBox->isChecked());
            EXPECT_EQ(!v->ProizvEdit->isReadOnly() && v->ProizvEdit->isEnabled(), level == 2 && v->CalcNagrCBox->isChecked());
        }
        // The switch itself stays usable at every level, which is why the edits' access must hold
        // against it.
        EXPECT_TRUE(v->CalcNagrCBox->isEnabled());
        EXPECT_EQ(v->DBMemo1->isReadOnly(), level == 1);
        for (QWidget *w : QList<QWidget *>{v->SCbox, v->TeploPribCB, v->TeploPribBtn, v->Inlet->DiamPCBox})
            EXPECT_EQ(w->isEnabled(), level == 2) << w->metaObject()->className();
        EXPECT_EQ(v->UseRegCBox->isVisibleTo(v.get()), level > 0);

        auto n = Open<TVnvForm>(house);
        n->resize(900, 600);
        for (QLineEdit *e : {n->NagrDBEdit, n->TemperDBEdit, n->DiamDBEdit, n->SoprDBEdit, n->DBEdit17, n->DBEdit1}) {
            EXPECT_EQ(e->isEnabled(), level >= 1);
            EXPECT_EQ(e->isReadOnly(), level == 1);
            EXPECT_EQ(SysPaintedGrey(e), level < 2);
        }
        EXPECT_EQ(n->SCbox->isEnabled(), level == 2);
        EXPECT_EQ(n->OkBtn->isEnabled(), true);
    }
    // The volume and notes follow the state's key on НВ, the heat's on ВВ.
    SetLevel("Vvv", 2);
    SetLevel("Vnv", 2);
    // The rules are changed after SetLevel, so everything else stays at level 2 and only the two
    // DopInfo keys drop to 1. An edit that is read-only below must therefore follow a DopInfo key.
    Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE IdRole = 1 AND ObjName IN ('Dat_Potr_Vnv_DopInfo', 'Dat_Potr_Vvv_DopInfo')"));
    // The table was changed by plain SQL, so the rules are loaded again before the cards are
    // opened.
    LoadAccRules();
    auto v = Open<TVvvForm>(garden);
    auto n = Open<TVnvForm>(house);
    EXPECT_FALSE(v->DBEdit1->isReadOnly());
    EXPECT_TRUE(n->DBEdit1->isReadOnly());
    EXPECT_TRUE(v->DBEdit16->isReadOnly());
}
