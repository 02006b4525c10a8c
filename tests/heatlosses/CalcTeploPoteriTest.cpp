// The heat-loss request dialog's pieces: the mode of the two boxes, the sources text of each
// choice, the parameter object read back by python3's json per choice, the year list and the
// period group, and the message with no request when no source is active.
#include "ExternalTool.h"
#include "heatlosses/CalcTeploPoteri.h"
#include "model/ObjectsManadger.h"
#include "platform/MessageBox.h"
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using TCalcForm = TCalcTeploPoteriForm;

// These three helpers are called on the class itself, so the test needs no form instance.
TEST(CalcTeploPoteri, ModeSourcesTextAndYears)
{
    const struct
    {
        // The result depends on both flags: 10 when both are set, 1 for norm alone, and 0 whenever
        // norm is off, whatever rasch says.
        bool norm, rasch;
        int mode;
    } modes[] = {{true, true, 10}, {true, false, 1}, {false, true, 0}, {false, false, 0}};
    for (const auto &m : modes)
        EXPECT_EQ(TCalcForm::Mode(m.norm, m.rasch), m.mode) << m.norm << m.rasch;

    // The id argument counts for the two source choices, where the depends choice puts a star
    // before it. The selected choice ignores the id and joins the list with commas.
    EXPECT_EQ(TCalcForm::SourcesText(TCalcForm::caActivePeriod, 901, {}), QStringLiteral("901"));
    EXPECT_EQ(TCalcForm::SourcesText(TCalcForm::caDepends, 901, {}), QStringLiteral("*901"));
    EXPECT_EQ(TCalcForm::SourcesText(TCalcForm::caSelected, 901, {5, 7, 12}), QStringLiteral("5,7,12"));
    // An empty list gives an empty text, not the -1 passed as the id. Null and empty QStrings
    // compare equal, so either satisfies the check.
    EXPECT_EQ(TCalcForm::SourcesText(TCalcForm::caSelected, -1, {}), QString());

    // The list runs from 2005 to five years past the given one, both ends included: 2026 + 5 =
    // 2031, and 2031 - 2005 + 1 = 27 entries.
    const QStringList years = TCalcForm::Years(2026);
    EXPECT_EQ(years.first(), QStringLiteral("2005"));
    EXPECT_EQ(years.last(), QStringLiteral("2031"));
    EXPECT_EQ(years.size(), 27);
}

TEST(CalcTeploPoteri, TheParameterObjectPerChoiceAsPythonReadsIt)
{
    // The fields are filled by position, so reordering the struct changes their meaning here. The
    // numbers read back below all differ, so a swap between them would show.
    const TCalcForm::TLossSettings s{-12.5, true, 18, 5, 1985, true, 0.75, 0.0025, true};
    const struct
    {
        TCalcForm::TCalcArea area;
        // Says whether the object must carry Month and Year.
        bool period;
    } cases[] = {{TCalcForm::caActive, false}, {TCalcForm::caActivePeriod, true}, {TCalcForm::caDepends, true}, {TCalcForm::caSelected, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.area));
        const QString text = QString::fromUtf8(QJsonDocument(TCalcForm::Params(c.area, s, 5, 2019)).toJson(QJsonDocument::Compact));
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            GTEST_SKIP() << "python3 is not installed";
        // The script prints one array: the sorted key names at index 0, then the values in the
        // order listed. A missing key read with o[...] raises and gives a non-zero exit code,
        // while Month and Year go through get and come back as null.
        const auto py = RunExternalToolFull(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json,sys; o=json.loads(sys.argv[1]); print(json.dumps([sorted(o), o['CurrTemp'], o['IsSetTemp'], o['B'], "
                            "o['KUtech'], o['DefYear'], o['WithRashod'], o['NeedSys'], o['NeedVirtual'], o['TemperP'], o.get('Month'), o.get('Year')]))"),
             text});
        ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        const QJsonArray r = QJsonDocument::fromJson(py->Out.toUtf8()).array();
        QStringList keys;
        for (const QJsonValue &k : r[0].toArray())
            keys << k.toString();
        QStringList want{"B", "CurrTemp", "DefYear", "IsSetTemp", "KUtech", "KolChasov", "NeedSys", "NeedVirtual", "TempHV", "TempPodval",
                         "TempPomesch", "TemperO", "TemperP", "UsredTempGrunt", "UsredTempVozduh", "WithRashod"};
        if (c.period)
            want << QStringLiteral("Month") << QStringLiteral("Year");
        // Month and Year were appended at the end, while python returned its keys sorted. Both
        // sorts go by character code, so KUtech comes before KolChasov in each.
        want.sort();
        EXPECT_EQ(keys, want);
        EXPECT_FALSE(keys.contains(QStringLiteral("Pipes")));
        EXPECT_EQ(r[1].toDouble(), -12.5);
        EXPECT_TRUE(r[2].toBool());
        EXPECT_EQ(r[3].toDouble(), 0.75);
        EXPECT_EQ(r[4].toDouble(), 0.0025);
        EXPECT_EQ(r[5].toInt(), 1985);
        EXPECT_TRUE(r[6].toBool());
        EXPECT_TRUE(r[7].toBool());
        EXPECT_FALSE(r[8].toBool());
        EXPECT_EQ(r[9].toDouble(), 0);
        // Index 10 is Month; it must be null exactly when the choice has no period.
        EXPECT_EQ(r[10].isNull(), !c.period);
        if (c.period) {
            EXPECT_EQ(r[10].toInt(), 5);
            EXPECT_EQ(r[11].toInt(), 2019);
        }
    }
}

TEST(CalcTeploPoteri, ThePeriodGroupTheYearListAndNoActiveSource)
{
    // The click checks at the end depend on this, so the test stops here if an earlier test left a
    // manager behind.
    ASSERT_EQ(ObjectsManadger, nullptr) << "no active source without the objects manager";
    TCalcForm f(nullptr);
    // Called directly, so the lists are filled without putting a window on the screen.
    f.FormShow();
    const QDate today = QDate::currentDate();
    EXPECT_EQ(f.YearCB->count(), today.year() + 5 - 2005 + 1);
    EXPECT_EQ(f.YearCB->currentText(), QString::number(today.year()));
    // Combo box indexes start at 0 and QDate months at 1, so May is index 4.
    EXPECT_EQ(f.MonthCB->currentIndex(), today.month() - 1);
    // The form itself is never shown, so isVisible would be false for any child; isHidden tells
    // whether the group was hidden explicitly.
    EXPECT_TRUE(f.PeriodGB->isHidden());
    for (QRadioButton *r : {f.ActivePeriodRB, f.DependsRB, f.SelectedRB}) {
        // setChecked emits toggled but not clicked, so the group has to follow the check state
        // rather than a mouse click.
        r->setChecked(true);
        EXPECT_FALSE(f.PeriodGB->isHidden());
    }
    f.ActiveRB->setChecked(true);
    EXPECT_TRUE(f.PeriodGB->isHidden());
    // The first three choices need an active source: the message and no request.
    QStringList shown;
    // The hook is global and the lambda refers to the local list, so the earlier hook must be put
    // back before that list goes away.
    const auto saved = MessageHook;
    MessageHook = [&](const QString &text) { shown << text; };
    for (QRadioButton *r : {f.ActiveRB, f.ActivePeriodRB, f.DependsRB}) {
        r->setChecked(true);
        f.RaschetBtnClick();
    }
    MessageHook = saved;
    EXPECT_EQ(shown, QStringList(3, QStringLiteral("Не выбран активный источник теплоснабжения!")));
    // The dialog result is still 0, so none of the three clicks accepted the form.
    EXPECT_EQ(f.result(), 0);
}

} // namespace
