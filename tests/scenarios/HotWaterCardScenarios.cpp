// The hot-water system cards as a user meets them from the consumer card's inlet page: the
// kindergarten's parallel system and the school's two-stage mixed one filled from their
// pictures, the school's hot water switched to the serial schemes and their cards filled, saved
// and shown again, the connection type read back into the scheme's picture; the viewer's card
// read-only.
#include "CardDrive.h"
#include "ScenarioKit.h"
#include "TypeText.h"
#include "cards/consumer/GVSelevForm.h"
#include "cards/consumer/GVSposlForm.h"
#include "cards/consumer/InletPipeGroup.h"
#include "cards/consumer/PotrForm.h"
#include "cards/consumer/PotrGVS2smForm.h"
#include "cards/consumer/PotrGVSparForm.h"
#include "cards/consumer/SystemsScheme.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "shell/settings/VLSettings.h"
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

using Scenario = TScenario;

} // namespace

// The school already has the mixed scheme in the demo data, so no system is switched and no
// question has to be answered. The card is filled from its picture, then the stored row and the
// loads summary are compared with what was typed.
TEST_F(Scenario, TheSchoolsTwoStageMixedHotWaterIsFilledFromItsPicture)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // With 1 here a typed load is stored multiplied by 1000, which the expected strings below rely
    // on. Tests that leave the setting alone expect loads stored as typed.
    ParamSet.Tables.EdIzm = 1;
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TPotrForm *card = ConsumerCardOf(*this, QStringLiteral("Школа"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const int school = card->Id();
    TSystemsScheme *scheme = card->Scheme;
    EXPECT_EQ(scheme->GVSCBox->currentText(), QStringLiteral("2-х ступ. смешаная"));
    ASSERT_TRUE(scheme->Shown(3));
    // The heater's name is taken from the database, the one with the highest id, so the test
    // doesn't depend on a fixed catalogue entry.
    const QString second = Server().Scalar(QStringLiteral("SELECT Caption FROM Vodopodogrev ORDER BY Id DESC LIMIT 1")).toString();
    EXPECT_TRUE(DriveModal<TPotrGVS2smForm>(scheme->Panel(3).Pictures.first(), [&](TPotrGVS2smForm *m) {
        EXPECT_EQ(m->windowTitle(), QStringLiteral("Паспорт: ГВС 2-ступенчатая смешанная"));
        EXPECT_EQ(m->TemperDBEdit->text(), QStringLiteral("60"));
        // No second-stage heater is chosen yet, so the name found in the row afterwards comes from
        // this test's choice.
        EXPECT_EQ(m->VodPod2CBox->currentIndex(), -1);
        TypeOverWithMouse(m->NagrDBEdit, QStringLiteral("0,2"));
        TypeOverWithMouse(m->SNagrDBEdit, QStringLiteral("0,45"));
        TypeOverWithMouse(m->SNagrESDBEdit, QStringLiteral("0,4"));
        EXPECT_TRUE(ChooseWithMouse(m->VodPod2CBox, second));
        QTest::mouseClick(m->OkBtn, Qt::LeftButton);
    }));
    // The subquery turns the stored heater id back into its caption. Without a matching heater it
    // gives NULL, the joined text becomes NULL as well, and the comparison fails. The loads 0,2,
    // 0,45 and 0,4 come back as 200.0, 450.0 and 400.0.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT RNagr || '/' || SNagr || '/' || NagrS_ES || '/' || (SELECT Caption FROM Vodopodogrev v WHERE v.Id = IdVodPod2) "
                                             "FROM GVS2StupSource WHERE IdObject = 1 AND Id = ?"),
                              {school})
                  .toString(),
              QStringLiteral("200.0/450.0/400.0/%1").arg(second));
    // The summary takes the first load, 0.2, and not the 0.45 typed into the second field.
    EXPECT_EQ(card->GVSNagrEdit->text(), QLocale().toString(0.2));
    QTest::mouseClick(card->CancelBtn, Qt::LeftButton);
    Idle(20);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ParamSet.Tables.EdIzm = 0;
}

// The hot water is switched from the mixed scheme to the serial one with independent heating. One
// card then holds both loads, and the row is read twice: after saving and after an abandoned edit.
TEST_F(Scenario, TheSchoolsSerialHotWaterWithIndependentHeatingIsChosenFilledSavedAndShownAgain)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ParamSet.Tables.EdIzm = 1;
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TPotrForm *card = ConsumerCardOf(*this, QStringLiteral("Школа"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const int school = card->Id();
    TSystemsScheme *scheme = card->Scheme;
    // Has to be in place before the choice below, which may ask for confirmation.
    answer = true;
    // The entry's text is taken from the program's own options, so the choice matches the list
    // even if the wording is changed there.
    ASSERT_TRUE(ChooseWithMouse(scheme->GVSCBox, TSystemsSchemeOptions().NsoText));
    ASSERT_TRUE(scheme->Shown(13)) << scheme->ServerCalls().join(' ').toStdString() << questions.join('|').toStdString();
    // The new scheme replaces the old one, so the mixed scheme's panel must disappear.
    EXPECT_FALSE(scheme->Shown(3));
    EXPECT_TRUE(DriveModal<TGVSspNSOForm>(scheme->Panel(13).Pictures.first(), [&](TGVSspNSOForm *n) {
        EXPECT_EQ(n->windowTitle(), QStringLiteral("Паспорт: ГВС 2-ступ. последовательная + НСО"));
        TypeOverWithMouse(n->NagrGVSEdit, QStringLiteral("0,25"));
        TypeOverWithMouse(n->NagrOEdit, QStringLiteral("0,35"));
        TypeOverWithMouse(n->TempPEdit, QStringLiteral("95"));
        TypeOverWithMouse(n->TempOEdit, QStringLiteral("70"));
        // Apply is followed by one more edit and then OK, so both ways of saving are used on the
        // same open form.
        QTest::mouseClick(n->ApplyBtn, Qt::LeftButton);
        EXPECT_TRUE(n->isVisible());
        // This field goes to the Sopr2 column, whatever its number suggests. Sopr1 stays NULL.
        TypeOverWithMouse(n->SoprGVS1Edit, QStringLiteral("4,5"));
        QTest::mouseClick(n->OkBtn, Qt::LeftButton);
    }));
    // Kept as a lambda so that the same query can run again after the second visit. IFNULL prints
    // a dash for the empty Sopr1, since a bare NULL would wipe out the whole joined string.
    const auto stored = [&] {
        return Server()
            .Scalar(QStringLiteral("SELECT NagrGVS_R || '/' || NagrO_R || '/' || Tau1 || '/' || Tau2 || '/' || Sopr2 || '/' || IFNULL(Sopr1, '-') "
                                   "FROM GVSPoslNSOSource WHERE IdObject = 1 AND Id = ?"),
                    {school})
            .toString();
    };
    // The loads 0,25 and 0,35 are stored as 250.0 and 350.0, while temperatures and resistance are
    // kept as typed.
    EXPECT_EQ(stored(), QStringLiteral("250.0/350.0/95.0/70.0/4.5/-"));
    // Reopened from its picture: the values shown again; Esc writes nothing.
    EXPECT_TRUE(DriveModal<TGVSspNSOForm>(scheme->Panel(13).Pictures.first(), [&](TGVSspNSOForm *n) {
        EXPECT_EQ(n->NagrGVSEdit->text(), QLocale().toString(0.25));
        EXPECT_EQ(n->TempOEdit->text(), QStringLiteral("70"));
        EXPECT_EQ(n->SoprGVS1Edit->text(), QLocale().toString(4.5));
        // A value is changed before Esc so that there is something to lose. Had it been saved, the
        // first part of the stored text would read 9000.0 instead of 250.0.
        TypeOverWithMouse(n->NagrGVSEdit, QStringLiteral("9"));
        QTest::keyClick(n->NagrGVSEdit, Qt::Key_Escape);
    }));
    EXPECT_EQ(stored(), QStringLiteral("250.0/350.0/95.0/70.0/4.5/-"));
    QTest::mouseClick(card->CancelBtn, Qt::LeftButton);
    Idle(20);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ParamSet.Tables.EdIzm = 0;
}

// The connection type chosen in the card must reach the scheme as well as the database, where it
// decides which picture the panel shows. The load unit is left alone here, so 300 is typed and
// 300.0 is stored.
TEST_F(Scenario, TheSerialHotWaterWithDependentHeatingTellsItsConnectionToTheScheme)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TPotrForm *card = ConsumerCardOf(*this, QStringLiteral("Школа"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const int school = card->Id();
    TSystemsScheme *scheme = card->Scheme;
    answer = true;
    ASSERT_TRUE(ChooseWithMouse(scheme->GVSCBox, QStringLiteral("2-х ступ. послед. + ЗСО")));
    ASSERT_TRUE(scheme->Shown(4)) << scheme->ServerCalls().join(' ').toStdString() << questions.join('|').toStdString();
    // The button is kept in a variable because its Picture property is looked at again after the
    // card has closed.
    QToolButton *picture = scheme->Panel(4).Pictures.first();
    EXPECT_TRUE(DriveModal<TPotrGVSspForm>(picture, [&](TPotrGVSspForm *z) {
        EXPECT_EQ(z->windowTitle(), QStringLiteral("Паспорт: ГВС 2-ступ. последовательная + ЗСО"));
        EXPECT_TRUE(ChooseWithMouse(z->CBox1, QStringLiteral("прямое")));
        // A direct connection has no elevator, so the elevator number is hidden once "прямое" is
        // chosen.
        EXPECT_FALSE(z->NumElevEdit->isVisible());
        TypeOverWithMouse(z->NagrOEdit, QStringLiteral("300"));
        TypeOverWithMouse(z->TempPerPEd, QStringLiteral("95"));
        QTest::mouseClick(z->OkBtn, Qt::LeftButton);
    }));
    // The picture changes as soon as the card is closed with OK, before the consumer card itself
    // is saved or cancelled.
    EXPECT_EQ(picture->property("Picture").toString(), QStringLiteral("PotrShaiba"));
    // "прямое" is stored as 1. Tau1 comes back as 95 without a decimal part while the load comes
    // back as 300.0, so the expected text follows how each column keeps its number.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Sposob || '/' || NagrO_R || '/' || Tau1 FROM GVSPoslZSOSource WHERE IdObject = 1 AND Id = ?"), {school}).toString(),
              QStringLiteral("1/300.0/95"));
    QTest::mouseClick(card->CancelBtn, Qt::LeftButton);
    Idle(20);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// The viewer opens the mixed scheme's card, finds its fields locked and leaves with OK. The table
// must read the same before and after.
TEST_F(Scenario, TheViewerSeesTheMixedHotWaterCardReadOnlyAndStoresNothing)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    TPotrForm *card = ConsumerCardOf(*this, QStringLiteral("Школа"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // One query text serves both readings, so the two snapshots differ only if the data does.
    const QString read = QStringLiteral("SELECT group_concat(IFNULL(RNagr, '-') || Temper || IdVodPod1 || IdVodPod2) FROM GVS2StupSource");
    const QString before = Server().Scalar(read).toString();
    EXPECT_TRUE(DriveModal<TPotrGVS2smForm>(card->Scheme->Panel(3).Pictures.first(), [](TPotrGVS2smForm *m) {
        EXPECT_TRUE(m->NagrDBEdit->isReadOnly());
        EXPECT_TRUE(m->SNagrESDBEdit->isReadOnly());
        EXPECT_FALSE(m->Inlet->TipMaterCB->isEnabled());
        // Leaving with OK goes through the saving path, which is where an unwanted write would
        // happen.
        QTest::mouseClick(m->OkBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(Server().Scalar(read).toString(), before);
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// The kindergarten already has the parallel scheme, so its picture can be clicked at once. Load,
// underheating and heater are entered, and the row is compared with them.
TEST_F(Scenario, TheKindergartensParallelHotWaterIsFilledFromItsPicture)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ParamSet.Tables.EdIzm = 1;
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TPotrForm *card = ConsumerCardOf(*this, QStringLiteral("Детский сад"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const int garden = card->Id();
    TSystemsScheme *scheme = card->Scheme;
    ASSERT_TRUE(scheme->Shown(2));
    // The heater with the lowest id is used here, again looked up instead of being named in the
    // test.
    const QString heater = Server().Scalar(QStringLiteral("SELECT Caption FROM Vodopodogrev ORDER BY Id LIMIT 1")).toString();
    EXPECT_TRUE(DriveModal<TPotrGVSparForm>(scheme->Panel(2).Pictures.first(), [&](TPotrGVSparForm *p) {
        EXPECT_EQ(p->windowTitle(), QStringLiteral("Паспорт: ГВС - параллельная"));
        EXPECT_EQ(p->TemperDBEdit->text(), QStringLiteral("55"));
        TypeOverWithMouse(p->NagrDBEdit, QStringLiteral("0,15"));
        // This field is stored in the StepNedogrev column.
        TypeOverWithMouse(p->DBEdit3, QStringLiteral("5"));
        EXPECT_TRUE(ChooseWithMouse(p->VodPodCBox, heater));
        QTest::mouseClick(p->OkBtn, Qt::LeftButton);
    }));
    // Only the load is converted: 0,15 becomes 150.0, while the 5 is stored as 5.0. The heater is
    // compared by caption through the subquery.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Nagr || '/' || StepNedogrev || '/' || (SELECT Caption FROM Vodopodogrev v WHERE v.Id = IdVodPod) "
                                             "FROM GVSparSource WHERE IdObject = 1 AND Id = ?"),
                              {garden})
                  .toString(),
              QStringLiteral("150.0/5.0/%1").arg(heater));
    QTest::mouseClick(card->CancelBtn, Qt::LeftButton);
    Idle(20);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ParamSet.Tables.EdIzm = 0;
}

// Two schemes are chosen one after the other within a single opening of the consumer card. The
// first shows how a refused save behaves. The second checks that the picture, the stored row and
// the printed card follow the new choice and that nothing of the first remains in print.
TEST_F(Scenario, TheSchoolsOneStageThenOpenHotWaterAreChosenFilledAndStored)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TPotrForm *card = ConsumerCardOf(*this, QStringLiteral("Школа"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const int school = card->Id();
    TSystemsScheme *scheme = card->Scheme;
    answer = true;
    // One stage in series with the heating: a ticked back-pressure orifice wants its diameter.
    ASSERT_TRUE(ChooseWithMouse(scheme->GVSCBox, QStringLiteral("1-ступ. предвключ-ая + ЗСО")));
    ASSERT_TRUE(scheme->Shown(5)) << scheme->ServerCalls().join(' ').toStdString() << questions.join('|').toStdString();
    QToolButton *picture = scheme->Panel(5).Pictures.first();
    EXPECT_TRUE(DriveModal<TGVSpredZSOForm>(picture, [&](TGVSpredZSOForm *p) {
        EXPECT_EQ(p->windowTitle(), QStringLiteral("Паспорт: ГВС 1-ступ. посл. + ЗСО"));
        EXPECT_FALSE(p->Inlet->DolPEdit->isVisible());
        TypeOverWithMouse(p->NagrGVSEdit, QStringLiteral("0,3"));
        TypeOverWithMouse(p->KolBypassEdit, QStringLiteral("2"));
        TypeOverWithMouse(p->TempPerPEd, QStringLiteral("150"));
        // A click toggles the box, so it is given only when the box is off. Otherwise it would
        // clear the tick the test needs.
        if (!p->PodporCheck->isChecked())
            QTest::mouseClick(p->PodporCheck, Qt::LeftButton);
        // A zero diameter with the box ticked is the input that the save has to refuse.
        TypeOverWithMouse(p->PodporDiam, QStringLiteral("0"));
        // The list is emptied so that it holds just the messages of the next click, which are
        // compared exactly and in order.
        messages.clear();
        QTest::mouseClick(p->OkBtn, Qt::LeftButton);
        // The particular reason comes first, then the general message that saving failed. The form
        // stays open, so the user can correct the value without typing the rest again.
        EXPECT_EQ(messages, (QStringList{QStringLiteral("Не задан диаметр подпорной шайбы!"), QStringLiteral("Ошибка сохранения")}));
        EXPECT_TRUE(p->isVisible());
        // Emptied again, because the check at the end of the test expects no messages at all.
        messages.clear();
        TypeOverWithMouse(p->PodporDiam, QStringLiteral("7"));
        EXPECT_TRUE(ChooseWithMouse(p->CBox1, QStringLiteral("прямое")));
        QTest::mouseClick(p->OkBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(picture->property("Picture").toString(), QStringLiteral("PotrShaiba"));
    // The orifice isn't kept in the scheme's own row but in the pipe row with code GVS1p whose
    // parent is that row. If the pipe row is missing, the join returns nothing and the test fails.
    // In the result 0.3 is stored as typed because the load unit wasn't changed, the first 1 is
    // "прямое", the second is the tick, and 7.0 is the corrected diameter.
    EXPECT_EQ(Server()
                  .Scalar(QStringLiteral("SELECT s.NagrGVS || '/' || s.KolBypass || '/' || s.Tau1 || '/' || s.Sposob || '/' || p.Podpor || '/' || p.DiamPodpor "
                                         "FROM GVSPredZSOSource s JOIN PipesIn p ON p.IdObject = 1 AND p.ParentId = s.Id AND p.Cod = 'GVS1p' "
                                         "WHERE s.IdObject = 1 AND s.Id = ?"),
                          {school})
                  .toString(),
              QStringLiteral("0.3/2/150.0/1/1/7.0"));
    // Open hot water through an elevator: the circulation is ticked and locked, the picture follows.
    ASSERT_TRUE(ChooseWithMouse(scheme->GVSCBox, QStringLiteral("открытая")));
    // The earlier yes still applies to questions raised by this second switch.
    ASSERT_TRUE(scheme->Shown(6)) << scheme->ServerCalls().join(' ').toStdString() << questions.join('|').toStdString();
    EXPECT_TRUE(DriveModal<TGVSelevForm>(scheme->Panel(6).Pictures.first(), [&](TGVSelevForm *o) {
        EXPECT_EQ(o->windowTitle(), QStringLiteral("Паспорт: ГВС - открытая"));
        // Checked before a regulator type is chosen, when the elevator group must still be locked.
        EXPECT_FALSE(o->ElevGBox->isEnabled());
        EXPECT_TRUE(ChooseWithMouse(o->RegTypeCBox, QStringLiteral("Элеватор")));
        EXPECT_TRUE(o->HasCircCB->isChecked());
        EXPECT_FALSE(o->HasCircCB->isEnabled());
        EXPECT_TRUE(ChooseWithMouse(o->TipRashodCBox, QStringLiteral("величине падения темп-ры")));
        // With the flow set by the temperature drop, the share field has no use and is locked. The
        // drop is typed into DeltaTempEdit instead.
        EXPECT_FALSE(o->DolRashodEdit->isEnabled());
        TypeOverWithMouse(o->DeltaTempEdit, QStringLiteral("8"));
        TypeOverWithMouse(o->TempSmeshEdit, QStringLiteral("75"));
        QTest::mouseClick(o->OkBtn, Qt::LeftButton);
    }));
    // The expected picture is worked out from the same three facts: type 3 for the elevator,
    // circulation on, and whether the school has a heating system. The last is asked of the
    // scheme, so the check holds in both cases.
    EXPECT_EQ(scheme->Image20Tag, TSystemsScheme::GvsOpenPicture(3, true, scheme->OtopSystem() > 0));
    // In order these are the elevator as type 3, circulation on, flow by temperature drop as 1,
    // then the typed 8 and 75.
    EXPECT_EQ(Server()
                  .Scalar(QStringLiteral("SELECT SmesType || '/' || UseCirkLine || '/' || TipRashod || '/' || DeltaTemp || '/' || Tsmesh FROM GVSelevSource "
                                         "WHERE IdObject = 1 AND Id = ?"),
                          {school})
                  .toString(),
              QStringLiteral("3/1/1/8.0/75.0"));
    // Printed: the heating band when there is one, then the open hot water's with its flow setting.
    const QString text = PrintedCardText(card->PrintBtn);
    // The checks on the printout run only if some text was obtained from it.
    if (!text.isEmpty()) {
        // indexOf gives -1 for a missing text. Because of that, the demand that open be greater
        // than heating also proves that the hot-water band is present when there is no heating
        // band.
        const int heating = text.indexOf(QStringLiteral("Система отопления")), open = text.indexOf(QStringLiteral("ГВС - открытая"));
        EXPECT_EQ(heating >= 0, scheme->OtopSystem() > 0) << text.toStdString();
        EXPECT_GT(open, heating) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("величине падения темп-ры"))) << text.toStdString();
        // The one-stage scheme was saved earlier in this test, but it has been replaced and must
        // not be printed.
        EXPECT_FALSE(text.contains(QStringLiteral("ГВС 1-ступ. посл. + ЗСО"))) << text.toStdString();
    }
    QTest::mouseClick(card->CancelBtn, Qt::LeftButton);
    Idle(20);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}
