// The consumer's system cards as a user meets them from the consumer card's inlet page: the
// kindergarten's ventilation ВВ filled by its air flow, the school's heating switched to an
// independent one and its card filled, saved and shown again; the viewer's cards read-only.
#include "CardDrive.h"
#include "ScenarioKit.h"
#include "TypeText.h"
#include "cards/consumer/InletPipeGroup.h"
#include "cards/consumer/NezavisimForm.h"
#include "cards/consumer/PotrForm.h"
#include "cards/consumer/SystemsScheme.h"
#include "cards/consumer/VentForm.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "shell/settings/VLSettings.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

using Scenario = TScenario;

} // namespace

// Flow and temperatures are typed into the ventilation card, which works out the load itself. The
// result is then followed to three places: the card's own field, the VentVVSource row and the
// loads summary of the consumer card.
TEST_F(Scenario, TheKindergartensVentilationLoadFollowsItsTypedAirFlowAndIsStored)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // With 1 here loads are shown and typed in units a thousand times larger than the stored ones.
    // It must be set before the card opens. The setting is shared by the whole program, so it goes
    // back to 0 at the end.
    ParamSet.Tables.EdIzm = 1;
    // Tests that edit as the demo user give this ribbon command before they open the card. The
    // viewer's test does without it.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TPotrForm *card = ConsumerCardOf(*this, QStringLiteral("Детский сад"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const int garden = card->Id();
    TSystemsScheme *scheme = card->Scheme;
    EXPECT_TRUE(scheme->VentVVCB->isChecked());
    // Panel 8 holds the picture that opens the ventilation card. It has to be shown, or the click
    // below has no target.
    ASSERT_TRUE(scheme->Shown(8));
    QString shownLoad;
    // DriveModal clicks the picture and hands the opened form to the callback. The callback must
    // close the form itself, here with OK.
    EXPECT_TRUE(DriveModal<TVvvForm>(scheme->Panel(8).Pictures.first(), [&](TVvvForm *v) {
        EXPECT_EQ(v->windowTitle(), QStringLiteral("Паспорт: Вентиляция ВВ"));
        // With this box ticked the load follows the flow and temperatures, which is why the test
        // never types into NagrEdit.
        EXPECT_TRUE(v->CalcNagrCBox->isChecked());
        TypeOverWithMouse(v->ProizvEdit, QStringLiteral("1000"));
        TypeOverWithMouse(v->TempVhEdit, QStringLiteral("-25"));
        TypeOverWithMouse(v->TempVihEdit, QStringLiteral("20"));
        // Read before OK, while the form is still open.
        shownLoad = v->NagrEdit->text();
        QTest::mouseClick(v->OkBtn, Qt::LeftButton);
    }));
    // 1000 m³/h from −25 to 20 °C: 11.698 Mcal/h, shown in Gcal/h.
    EXPECT_NEAR(QLocale().toDouble(shownLoad), 0.0116983364, 1e-9);
    // A placeholder can bind a value but not a column name, so the column is put into the text and
    // only the id is bound.
    const auto stored = [&](const char *Column) {
        return Server().Scalar(QStringLiteral("SELECT %1 FROM VentVVSource WHERE IdObject = 1 AND Id = ?").arg(QString::fromLatin1(Column)), {garden}).toDouble();
    };
    EXPECT_DOUBLE_EQ(stored("Proizv"), 1000);
    EXPECT_DOUBLE_EQ(stored("Temp_vh"), -25);
    EXPECT_DOUBLE_EQ(stored("Temp_vih"), 20);
    // The 45 is the span from -25 to 20 °C. Step by step: 1000 * 0.24 * 45 = 10800, times 293 /
    // 270.5 is 11698.34, and divided by 1000 is 11.698. That is a thousand times the value shown
    // in the card.
    EXPECT_NEAR(stored("Nagr"), 1000 * 0.24 * 45 * 293 / 270.5 / 1000, 1e-9);
    // The loads summary counts it.
    EXPECT_NEAR(QLocale().toDouble(card->VentNagrEdit->text()), 0.0116983364, 1e-9);
    // The row was already checked while the consumer card was open, so the ventilation card stores
    // on its own OK and doesn't wait for this one.
    QTest::mouseClick(card->CancelBtn, Qt::LeftButton);
    Idle(20);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ParamSet.Tables.EdIzm = 0;
}

// Choosing the independent scheme creates its row at once, and the card opened from the picture
// then fills it. Apply, OK and a second opening are gone through in turn to see that values
// survive the trip to the database and back.
TEST_F(Scenario, TheSchoolsIndependentHeatingIsChosenFilledSavedAndShownAgain)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ParamSet.Tables.EdIzm = 1;
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TPotrForm *card = ConsumerCardOf(*this, QStringLiteral("Школа"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const int school = card->Id();
    TSystemsScheme *scheme = card->Scheme;
    // Set before the choice, so that a question asked while the system is being switched gets a
    // yes. The questions are collected and printed if the panel doesn't appear.
    answer = true;
    ASSERT_TRUE(ChooseWithMouse(scheme->OtopCBox, QStringLiteral("независимая")));
    ASSERT_TRUE(scheme->Shown(1)) << scheme->ServerCalls().join(' ').toStdString();
    EXPECT_TRUE(scheme->ServerCalls().contains(QStringLiteral("1:1"))) << scheme->ServerCalls().join(' ').toStdString() << messages.join('|').toStdString()
                                                                      << questions.join('|').toStdString();
    // Each query has one placeholder, which is bound to the school's id.
    const auto stored = [&](const QString &Sql) { return Server().Scalar(Sql, {school}); };
    // The row exists before its card was ever opened, with a code made from the consumer's id: id
    // 12 would give NSO_12.
    EXPECT_EQ(stored(QStringLiteral("SELECT Cod FROM NezavisimSource WHERE IdObject = 1 AND Id = ?")).toString(), QStringLiteral("NSO_%1").arg(school));
    EXPECT_TRUE(DriveModal<TNezavisimForm>(scheme->Panel(1).Pictures.first(), [&](TNezavisimForm *n) {
        // A newly created row has no tank choice yet, so the list stands at its undefined entry.
        EXPECT_EQ(n->BakCB->currentText(), QStringLiteral("Не определено"));
        TypeOverWithMouse(n->NagrDBEdit, QStringLiteral("0,35"));
        TypeOverWithMouse(n->NagrESDBEdit, QStringLiteral("0,3"));
        TypeOverWithMouse(n->TempPEdit, QStringLiteral("95"));
        TypeOverWithMouse(n->TempOEdit, QStringLiteral("70"));
        EXPECT_TRUE(ChooseWithMouse(n->BakCB, QStringLiteral("ЦТП")));
        // Apply must leave the form open. The temperature is typed after it, so the final query
        // covers values entered before Apply as well as one that only OK can store.
        QTest::mouseClick(n->ApplyBtn, Qt::LeftButton);
        EXPECT_TRUE(n->isVisible());
        TypeOverWithMouse(n->TemperDBEdit, QStringLiteral("20"));
        QTest::mouseClick(n->OkBtn, Qt::LeftButton);
    }));
    // Joining with || checks six columns in one comparison, and a NULL in any of them makes the
    // whole result NULL and fails the test. The loads 0,35 and 0,3 become 350.0 and 300.0, the
    // temperatures stay as typed, and "ЦТП" is stored as 1.
    EXPECT_EQ(stored(QStringLiteral("SELECT Nagr || '/' || Nagr_ES || '/' || Tau1 || '/' || Tau2 || '/' || Bak || '/' || Temper FROM NezavisimSource "
                                    "WHERE IdObject = 1 AND Id = ?"))
                  .toString(),
              QStringLiteral("350.0/300.0/95.0/70.0/1/20.0"));
    EXPECT_EQ(card->OtopNagrEdit->text(), QLocale().toString(0.35));
    // Reopened from its picture: the values shown again; "Отмена" writes nothing.
    EXPECT_TRUE(DriveModal<TNezavisimForm>(scheme->Panel(1).Pictures.first(), [&](TNezavisimForm *n) {
        // The stored 350 is divided by 1000 again for display and written with the locale's
        // decimal separator.
        EXPECT_EQ(n->NagrDBEdit->text(), QLocale().toString(0.35));
        EXPECT_EQ(n->TempPEdit->text(), QStringLiteral("95"));
        EXPECT_EQ(n->BakCB->currentText(), QStringLiteral("ЦТП"));
        QTest::keyClick(n->NagrDBEdit, Qt::Key_Escape);
    }));
    QTest::mouseClick(card->CancelBtn, Qt::LeftButton);
    Idle(20);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ParamSet.Tables.EdIzm = 0;
}

// The viewer opens the card, tries its controls and presses OK. A text snapshot of the table taken
// before and after shows whether anything was written.
TEST_F(Scenario, TheViewerSeesTheVentilationCardReadOnlyAndStoresNothing)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    TPotrForm *card = ConsumerCardOf(*this, QStringLiteral("Детский сад"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // In SQL a NULL makes the whole || expression NULL, and group_concat leaves such rows out.
    // IFNULL puts a dash for a missing load or flow so that the row stays in the snapshot.
    const QString before = Server().Scalar(QStringLiteral("SELECT group_concat(IFNULL(Nagr, '-') || IFNULL(Proizv, '-') || Temp_Vh) FROM VentVVSource")).toString();
    EXPECT_TRUE(DriveModal<TVvvForm>(card->Scheme->Panel(8).Pictures.first(), [](TVvvForm *v) {
        // Locked fields come in two kinds, read-only and disabled, so each control is checked for
        // the state it really uses.
        EXPECT_TRUE(v->TempVhEdit->isReadOnly());
        EXPECT_FALSE(v->ProizvEdit->isEnabled());
        EXPECT_TRUE(v->NagrEdit->isReadOnly());
        // Toggling the calculation must not unlock the load field for this user. If the box is
        // disabled, click() does nothing, and the check below holds for that case too.
        v->CalcNagrCBox->click();
        EXPECT_TRUE(v->NagrEdit->isReadOnly());
        EXPECT_FALSE(v->TeploPribBtn->isEnabled());
        EXPECT_FALSE(v->Inlet->TipMaterCB->isEnabled());
        // OK rather than Cancel, because the point is that the saving way out stores nothing
        // either.
        QTest::mouseClick(v->OkBtn, Qt::LeftButton);
    }));
    // The query text must stay the same as the one above, or the two snapshots can't be compared.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT group_concat(IFNULL(Nagr, '-') || IFNULL(Proizv, '-') || Temp_Vh) FROM VentVVSource")).toString(), before);
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}
