// The heads and flows of a source by period against the stand-in server: the period list and the
// period the active date chooses, the checks as a table (nothing written, the period kept), a
// switch writing only the changed values of the shown period, the current setting that cannot be
// dated or deleted, the energy defaults and the read-only dialog.
#include "CardKit.h"
#include "../common/ModalDriver.h"
#include "../common/UserTalk.h"
#include "cards/heat/NaporRashod.h"
#include "shell/dialogs/SetPeriodForm.h"
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QToolButton>

namespace {

// Drives the heads and flows dialog as a user would and checks both what its widgets show and what
// the IstokNapor row holds. SetUp looks up the source and saves the active period, which the tests
// change on shared state; Open then builds a dialog for that source and network 1. Stored reads
// the row directly, so a check of what was written does not rest on the dialog's own display. A
// bare Log() discards the calls recorded so far, so the next Log() shows just the step under test.
class NaporRashod : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        fPeriod = Man().ActivePeriod;
        LogCalls({{"IstokNetworkParams", 3}});
        source = ElemId("Котельная №1");
    }
    void TearDown() override
    {
        // The dialog goes before the shared state it works with is restored and the base torn
        // down. The QPointer is null when a test has already deleted the form, and deleting null
        // does nothing.
        delete fForm.data();
        Man().ActivePeriod = fPeriod;
        CardFixture::TearDown();
    }
    // The keys and the access level are set before show(), and the tests expect filled widgets as
    // soon as this returns. Only the last form is tracked for TearDown, so a test that opens
    // another must delete the previous one first. Level 2 allows editing; the last test uses 1 for
    // read-only.
    TNapornRashodForm *Open(int AccEdit = 2)
    {
        fForm = new TNapornRashodForm(nullptr);
        fForm->IdIstok = source;
        fForm->IdNetwork = 1;
        fForm->AccEdit = AccEdit;
        fForm->show();
        return fForm.data();
    }
    // The column name is put into the SQL text because a name cannot be bound, while source and
    // period are bound values. Period 0 is the current setting. An invalid result is how the tests
    // recognise a deleted row.
    QVariant Stored(const char *Field, int Period)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM IstokNapor WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1 AND IdPeriod = ?")
                          .arg(QString::fromLatin1(Field)),
                      {source, Period});
    }
    static QStringList Items(QComboBox *Box)
    {
        QStringList out;
        for (int i = 0; i < Box->count(); ++i)
            out << Box->itemText(i);
        return out;
    }

    int source = 0;
    QPointer<TNapornRashodForm> fForm;
    TActivePeriod fPeriod;
};

TEST_F(NaporRashod, ThePeriodsAreListedAndTheActiveDateChoosesOneStrictlyInside)
{
    struct Case
    {
        const char *date;   // none: no active period
        int selected;
    } const cases[] = {{nullptr, 0}, {"2025-01-15", 1}, {"2024-10-01", 0}, {"2025-04-30", 0}, {"2026-01-15", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date ? c.date : "none");
        Man().ActivePeriod.Active = c.date != nullptr;
        // The active date is a day count from 30.12.1899 and the half puts it at midday:
        // 2025-01-15 becomes 45672.5. That makes the begin date a real edge case: 2024-10-01 gives
        // 45566.5, already past 45566, yet index 0 is expected, so the time of day must not count.
        Man().ActivePeriod.aDate = c.date ? QDate(1899, 12, 30).daysTo(QDate::fromString(QString::fromLatin1(c.date), Qt::ISODate)) + 0.5 : 0;
        TNapornRashodForm *form = Open();
        EXPECT_EQ(Items(form->PeriodCB), (QStringList{QStringLiteral("Настоящее время"), QStringLiteral("01.10.2024 - 30.04.2025")}));
        EXPECT_EQ(form->PeriodCB->currentIndex(), c.selected);
        EXPECT_EQ(form->NaporPEdit->text(), c.selected == 1 ? QStringLiteral("58") : QStringLiteral("60"));
        EXPECT_EQ(form->FixRashodCB->isChecked(), c.selected == 1);
        // Formatted through the locale, so the check holds whether the decimal separator is a
        // comma or a point.
        EXPECT_EQ(form->KPDIstEd->text(), QLocale().toString(c.selected == 1 ? 0.89 : 0.91, 'g', 15));
        delete form;
    }
}

TEST_F(NaporRashod, ARefusedCheckWritesNothingAndKeepsThePeriodShown)
{
    struct Case
    {
        const char *what;
        // Each change starts from the stored current setting, so values it leaves alone still take
        // part in the check: a fixed make-up of 500 is refused against the stored greatest flow of
        // 420.
        std::function<void(TNapornRashodForm *)> set;
        const char *message;
    } const cases[] = {
        {"equal heads", [](TNapornRashodForm *f) { f->NaporPEdit->setText(QStringLiteral("40")); f->NaporOEdit->setText(QStringLiteral("40")); },
         "Напор в подающей магистрали должен быть выше чем в обратной!"},
        {"make-up above the fixed flow",
         [](TNapornRashodForm *f) { f->FixRashodCB->setChecked(true); f->FixRashodEdit->setText(QStringLiteral("10")); f->MaxPodpitkaEdit->setText(QStringLiteral("12")); },
         "Максимальная подпитка должна быть меньше фиксированного расхода!"},
        {"fixed make-up above the fixed flow",
         [](TNapornRashodForm *f) {
             f->FixRashodCB->setChecked(true);
             f->FixPodpitkaCB->setChecked(true);
             // Equal values, 10 and 10, are enough for a refusal: the make-up must be strictly
             // less than the flow.
             f->FixRashodEdit->setText(QStringLiteral("10"));
             f->FixPodpitkaEdit->setText(QStringLiteral("10"));
         },
         "Фиксированная подпитка должна быть меньше фиксированного расхода!"},
        {"fixed make-up above the greatest flow",
         [](TNapornRashodForm *f) { f->FixPodpitkaCB->setChecked(true); f->FixPodpitkaEdit->setText(QStringLiteral("500")); },
         "Фиксированная подпитка должна быть меньше максимального расхода!"},
        {"efficiency above 1", [](TNapornRashodForm *f) { f->KPDIstEd->setText(QLocale().toString(1.01)); }, "Некорректное значение \"КПД источника\"!"},
        {"no number", [](TNapornRashodForm *f) { f->MaxRashodEdit->setText(QStringLiteral("1,2,3")); },
         "Некорректное значение поля \"Максимальный расход, т/ч\"!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Created afresh for each case, so the message counts below start from zero.
        TUserTalk talk;
        TNapornRashodForm *form = Open();
        c.set(form);
        Log();
        // Switching keeps the period and its edits; "Готово" keeps the dialog open.
        form->PeriodCB->setCurrentIndex(1);
        EXPECT_EQ(form->PeriodCB->currentIndex(), 0);
        ASSERT_EQ(talk.Boxes, QStringList{QString::fromUtf8(c.message)});
        form->OkBtnClick();
        EXPECT_TRUE(form->isVisible());
        // One message from the refused switch and one from the button, so the check ran both
        // times.
        EXPECT_EQ(talk.Boxes.size(), 2);
        // The write and the read of a switch are both logged under this text, so its absence shows
        // that neither took place.
        EXPECT_FALSE(Log().contains(QStringLiteral("IstokNetworkParams 7")));
        EXPECT_DOUBLE_EQ(Stored("NaporP", 0).toDouble(), 60);
        EXPECT_DOUBLE_EQ(Stored("MaxRashod", 0).toDouble(), 420);
        EXPECT_DOUBLE_EQ(Stored("KPDist", 0).toDouble(), 0.91);
        delete form;
    }
}

TEST_F(NaporRashod, EfficiencyOneIsTakenAndASwitchWritesOnlyTheChangedValues)
{
    TUserTalk talk;
    TNapornRashodForm *form = Open();
    // Another user changes another value meanwhile: it stays.
    srv.Exec(QStringLiteral("UPDATE IstokNapor SET PriceEnergy = 7.1 WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1 AND IdPeriod = 0"), {source});
    // Exactly 1 is the highest efficiency accepted; the table above has 1.01 refused.
    form->KPDIstEd->setText(QStringLiteral("1"));
    form->KPDNasEd->setText(QLocale().toString(-0.5));
    // An emptied edit is stored as 0 and comes back as the text "0", not as an empty one.
    form->OtopSezEd->clear();
    form->NaporOEdit->setText(QStringLiteral("30"));
    Log();
    form->PeriodCB->setCurrentIndex(1);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    // The shown record written, then the chosen one read.
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("IstokNetworkParams 7"), QStringLiteral("IstokNetworkParams 7")}));
    EXPECT_DOUBLE_EQ(Stored("KPDist", 0).toDouble(), 1);
    EXPECT_DOUBLE_EQ(Stored("KPDnas", 0).toDouble(), -0.5);
    EXPECT_DOUBLE_EQ(Stored("KolChasov", 0).toDouble(), 0);
    // The form was opened before this price changed and still holds the old one; writing the whole
    // record would have put it back.
    EXPECT_DOUBLE_EQ(Stored("PriceEnergy", 0).toDouble(), 7.1);
    EXPECT_EQ(form->NaporPEdit->text(), QStringLiteral("58"));
    // Back and "Готово" with nothing changed: read, nothing sent.
    form->PeriodCB->setCurrentIndex(0);
    EXPECT_EQ(form->OtopSezEd->text(), QStringLiteral("0"));
    Log();
    form->OkBtnClick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(NaporRashod, APeriodIsAddedDatedAndDeletedAndTheCurrentOneIsNeither)
{
    TUserTalk talk;
    TNapornRashodForm *form = Open();
    Log();
    // "Настоящее время": neither dated nor deleted.
    form->EditPeriodBtnClick();
    form->DelPeriodBtnClick();
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_TRUE(talk.Questions.isEmpty());
    // A new period; an end before the begin is refused first.
    QStringList seen;
    // Must exist before the button is clicked, because the period dialog is modal and the click
    // returns only once it has closed.
    ModalDriver driver([&seen](QWidget *w) {
        auto *p = dynamic_cast<TSetPeriodForm *>(w);
        if (!p)
            return;
        p->DateBDTP->setDate(QDate(2027, 1, 10));
        p->DateEDTP->setDate(QDate(2027, 1, 1));
        p->OkBtnClick();
        // "1" records that the dialog stayed open after the refused dates; the corrected end then
        // lets the second click close it.
        seen << QString::number(p->isVisible());
        p->DateEDTP->setDate(QDate(2027, 3, 31));
        p->OkBtnClick();
    });
    form->AddPeriodBtnClick();
    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(seen, QStringList{QStringLiteral("1")});
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Начальное значение периода не должно превышать конечное!")});
    EXPECT_EQ(form->PeriodCB->currentText(), QStringLiteral("10.01.2027 - 31.03.2027"));
    // The key is kept because the item's text changes with the dates, while the key still finds
    // the row after the edit and the deletion.
    const int made = form->PeriodCB->currentData().toInt();
    EXPECT_EQ(Stored("DateB", made).toString(), QStringLiteral("2027-01-10"));
    EXPECT_EQ(form->NaporPEdit->text(), QStringLiteral("60")) << "the current values";
    // Its dates changed.
    ModalDriver again([](QWidget *w) {
        if (auto *p = dynamic_cast<TSetPeriodForm *>(w)) {
            EXPECT_EQ(p->DateBDTP->date(), QDate(2027, 1, 10));
            p->DateEDTP->setDate(QDate(2027, 4, 30));
            p->OkBtnClick();
        }
    });
    form->EditPeriodBtnClick();
    EXPECT_EQ(Stored("DateE", made).toString(), QStringLiteral("2027-04-30"));
    EXPECT_EQ(form->PeriodCB->currentText(), QStringLiteral("10.01.2027 - 30.04.2027"));
    // Deleted after the question; "Нет" keeps it.
    talk.Answers = {false, true};
    // Takes the first queued answer, false, so the row must survive; the next click takes true.
    form->DelPeriodBtnClick();
    EXPECT_TRUE(Stored("DateB", made).isValid());
    form->DelPeriodBtnClick();
    // The braces build a list of two equal strings, one question for each click.
    EXPECT_EQ(talk.Questions, (QStringList{2, QStringLiteral("Удаление текущей записи по периоду. Продолжить?")}));
    EXPECT_FALSE(Stored("DateB", made).isValid());
    EXPECT_EQ(form->PeriodCB->count(), 2);
    EXPECT_EQ(form->PeriodCB->currentIndex(), 0);
}

TEST_F(NaporRashod, TheEnergyDefaultsFillTheFiveEditsAndLevelOneIsReadOnly)
{
    // ParamSet is shared beyond this test, so its values are put back right after the comparison.
    // A failed EXPECT does not leave the test, so the restoring line is still reached.
    const TEnergy kept = ParamSet.Energy;
    ParamSet.Energy = {0.92, 0.8, 5208, 1900.5, 6.75};
    TNapornRashodForm *form = Open();
    form->FillEnergyBrnClick();
    EXPECT_EQ((QStringList{form->KPDIstEd->text(), form->KPDNasEd->text(), form->OtopSezEd->text(), form->ToplivoEd->text(), form->EnergyEd->text()}),
              (QStringList{QLocale().toString(0.92, 'g', 15), QLocale().toString(0.8, 'g', 15), QLocale().toString(5208.0, 'g', 15),
                           QLocale().toString(1900.5, 'g', 15), QLocale().toString(6.75, 'g', 15)}));
    ParamSet.Energy = kept;
    delete form;
    form = Open(1);
    // Read-only access treats widgets differently: this edit is marked ReadOnly, while the boxes
    // below and SetupQEdit are Off.
    EXPECT_EQ(AccStateOf(form->NaporPEdit), TAccState::ReadOnly);
    EXPECT_EQ(AccStateOf(form->NaporPCB), TAccState::Off);
    EXPECT_EQ(AccStateOf(form->TipSeteiCB), TAccState::Off);
    EXPECT_EQ(AccStateOf(form->SetupQEdit), TAccState::Off);
    EXPECT_FALSE(form->EnergyGB->isEnabled());
    EXPECT_FALSE(form->PeriodGB->isEnabled());
    Log();
    // With level 1 the button still closes the dialog as accepted, but no call is logged.
    form->OkBtnClick();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(Log().isEmpty());
}

} // namespace
