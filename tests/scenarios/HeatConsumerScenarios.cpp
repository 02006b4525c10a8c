// The heat consumer's card as a user meets it: the school's card from "Инфо", its heating chosen
// on the inlet page, the dependent heating card filled from its picture, a purpose and a tenant,
// all stored and shown again on reopening; the viewer's card read-only.
#include "CardDrive.h"
#include "ScenarioKit.h"
#include "TypeText.h"
#include "cards/common/ArendEditForm.h"
#include "cards/common/BuildingPages.h"
#include "cards/consumer/InletPipeGroup.h"
#include "cards/consumer/PotrForm.h"
#include "cards/consumer/SystemsScheme.h"
#include "cards/consumer/ZavisimForm.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/TreeGrid.h"
#include "shell/settings/VLSettings.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

using Scenario = TScenario;

// A null from WindowCaptioned passes through the cast, and a window of another type becomes null,
// so callers have one pointer to test for both cases.
TPotrForm *HeatCard(const TScenario &S)
{
    return dynamic_cast<TPotrForm *>(S.WindowCaptioned(QStringLiteral("Паспорт: Потребитель")));
}

// The school's consumer element of the heating network, brought into view.
TSchemObject *School(TScenario &S)
{
    // A missing obPotr list gives a null pointer; the loop condition tests it first, so that case
    // ends in the same nullptr as a list without a match.
    TSchemObjectsArr *a = ObjectsManadger->Objects(obPotr);
    // The first caption containing the word wins, in list order. The comparison is case-sensitive,
    // so a caption with "школа" in lower case would not match.
    for (int i = 0; a && i < a->Count(); ++i)
        if ((*a)[i]->Caption().contains(QStringLiteral("Школа")))
            return (*a)[i];
    return nullptr;
}

// Returns null when the school is not among the elements or when its card has not appeared. The
// element is brought into view before its centre is computed, because the double click goes to a
// position on the visible scheme.
TPotrForm *OpenSchoolCard(TScenario &S)
{
    TSchemObject *potr = School(S);
    if (!potr)
        return nullptr;
    S.Bring(potr);
    S.DoubleClick(S.CentreOfElem(potr));
    // The card is looked up once after this pause, with no repeated polling as in the Until waits
    // of other scenarios.
    TScenario::Idle(50);
    return HeatCard(S);
}

} // namespace

// The steps build on each other: the system must be removed and made again before its picture is
// filled in, and the card must be closed with "Готово" before the building and tenant rows are
// read back and the card is reopened.
TEST_F(Scenario, ChooseTheSchoolsHeatingFillItsCardAddATenantAndSeeItAllStored)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // Set before the card opens, because the title and the loads are checked in ГКал/ч: with this
    // unit the card shows 0.5 where the database holds 500.
    ParamSet.Tables.EdIzm = 1;
    ParamSet.Tables.AutoCalcNagr = true;
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TPotrForm *card = OpenSchoolCard(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // The id is copied out as a number, so the queries do not depend on the card window, which is
    // closed and opened again further down.
    const int school = card->Id();
    TSystemsScheme *scheme = card->Scheme;
    // Binds the school's id to the single "?" of the query, so each statement passed here needs
    // exactly one placeholder. Each call asks the server again and so sees what the last step
    // wrote.
    const auto stored = [&](const QString &sql) { return Server().Scalar(sql, {school}); };
    // The calculation input gives the school a dependent heating system: shown, nothing made.
    EXPECT_EQ(scheme->OtopCBox->currentText(), QStringLiteral("зависимая"));
    EXPECT_FALSE(scheme->ServerCalls().contains(QStringLiteral("0:1")));
    EXPECT_TRUE(card->SumNagrsGB->title().endsWith(QStringLiteral("ГКал/ч")));
    // The expected text is formatted with the default locale, so the check holds with either a
    // comma or a point as the decimal separator.
    EXPECT_EQ(card->OtopNagrEdit->text(), QLocale().toString(0.5));

    // Removed ("Да"), then chosen again: the system and its section exist.
    answer = true;
    ASSERT_TRUE(ChooseWithMouse(scheme->OtopCBox, QStringLiteral("не установлена")));
    EXPECT_TRUE(questions.contains(QStringLiteral("Данные по системе ЗСО будут утеряны")));
    // SELECT 1 yields a value only if the row exists, so an invalid QVariant stands for "no row".
    // Reading a number instead would blur a missing row with a stored zero.
    EXPECT_FALSE(stored(QStringLiteral("SELECT 1 FROM ZavisimSource WHERE IdObject = 1 AND Id = ?")).isValid());
    EXPECT_EQ(card->OtopNagrEdit->text(), QStringLiteral("0"));
    ASSERT_TRUE(ChooseWithMouse(scheme->OtopCBox, QStringLiteral("зависимая")));
    // The code is made from the element's id: for id 12 it must be "Zav_12".
    EXPECT_EQ(stored(QStringLiteral("SELECT Cod FROM ZavisimSource WHERE IdObject = 1 AND Id = ?")).toString(), QStringLiteral("Zav_%1").arg(school));
    // Exactly one section: removing the system and choosing it again must neither leave the
    // section out nor double it.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM PipesIn WHERE IdObject = 1 AND ParentId = ? AND Cod = 'Zav'")).toInt(), 1);
    EXPECT_TRUE(scheme->Shown(0));

    // Its picture: a contract load and a coefficient typed, the design load follows, "Готово".
    QString design;
    EXPECT_TRUE(DriveModal<TZavisimForm>(scheme->Podogr_Otop, [&](TZavisimForm *z) {
        z->NagrESDBEdit->setFocus();
        // Selecting the old text makes the typed keys replace it; otherwise they would be inserted
        // into the load already shown.
        z->NagrESDBEdit->selectAll();
        QTest::keyClicks(z->NagrESDBEdit, QStringLiteral("0,4"));
        z->KoefNagrEdit->setFocus();
        z->KoefNagrEdit->selectAll();
        // Typed with a point, while the load above has a comma, so both separators have to be
        // understood.
        QTest::keyClicks(z->KoefNagrEdit, QStringLiteral("1.25"));
        // Read before "Готово" is pressed, so it proves that the design load follows the typing
        // and not the saving. The text is copied out for the check after the dialog has ended.
        design = z->NagrDBEdit->text();
        QTest::mouseClick(z->OkBtn, Qt::LeftButton);
    }));
    // 0.4 contract load × 1.25 coefficient = 0.5 design load.
    EXPECT_EQ(design, QLocale().toString(0.5));
    EXPECT_EQ(card->OtopNagrEdit->text(), QLocale().toString(0.5));
    // The loads are stored a thousand times larger than shown: 0.5 becomes 500 and 0.4 becomes
    // 400. The coefficient has no unit and stays 1.25.
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT Nagr FROM ZavisimSource WHERE IdObject = 1 AND Id = ?")).toDouble(), 500);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT Nagr_ES FROM ZavisimSource WHERE IdObject = 1 AND Id = ?")).toDouble(), 400);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT Nagr_Koef FROM ZavisimSource WHERE IdObject = 1 AND Id = ?")).toDouble(), 1.25);

    // "Строение": a purpose; "Арендаторы": a tenant.
    QTabWidget *tabs = card->PageControl;
    TBuildingPages *pages = card->Pages();
    ASSERT_TRUE(tabs->isTabVisible(tabs->indexOf(pages->BuildTS)));
    tabs->setCurrentWidget(pages->BuildTS);
    // The last entry is taken, and its id must be above zero. An empty list would give an invalid
    // item whose id reads as 0, so it stops at the ASSERT below.
    const QString purpose = pages->NaznCBox->itemText(pages->NaznCBox->count() - 1);
    const int purposeId = pages->NaznCBox->itemData(pages->NaznCBox->count() - 1).toInt();
    ASSERT_GT(purposeId, 0);
    ASSERT_TRUE(ChooseWithMouse(pages->NaznCBox, purpose));
    tabs->setCurrentWidget(pages->ArendTS);
    EXPECT_TRUE(DriveModal<TArendEditForm>(pages->AddSB, [](TArendEditForm *d) {
        d->CapEdit->setFocus();
        // QTest::keyClicks works from Latin-1 characters, so the Cyrillic name goes through
        // TypeText, while the digits below can be typed directly.
        TypeText(d->CapEdit, QStringLiteral("Секция «Шахматы»"));
        d->NagrOtopEdit->setFocus();
        QTest::keyClicks(d->NagrOtopEdit, QStringLiteral("0,02"));
        QTest::mouseClick(d->OkBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(pages->ArendVST->TopCount(), 1);
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    // The building row is found by its address, not by the consumer's id, so the stored helper
    // does not fit here.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Nazn FROM BuildingInfo WHERE IdObject = 1 AND IdAddr = 2")).toInt(), purposeId);
    // The same factor of a thousand applies to the tenant: 0,02 typed is 20 stored.
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT Nagr_Otop FROM Arendators WHERE Cap = 'Секция «Шахматы»' AND IdAddr = 2")).toDouble(), 20);

    // Reopened: everything shown again, nothing made.
    const int sections = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM PipesIn WHERE IdObject = 1")).toInt();
    // The first card has been closed, so scheme, tabs and pages taken from it are no longer used;
    // everything below goes through the new pointer.
    card = OpenSchoolCard(*this);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Scheme->OtopCBox->currentText(), QStringLiteral("зависимая"));
    EXPECT_FALSE(card->Scheme->ServerCalls().contains(QStringLiteral("0:1")));
    EXPECT_EQ(card->OtopNagrEdit->text(), QLocale().toString(0.5));
    EXPECT_EQ(card->Pages()->NaznCBox->currentText(), purpose);
    EXPECT_EQ(card->Pages()->ArendVST->TopCount(), 1);
    // The count was taken just before reopening and covers the whole object, so a section made
    // anywhere by merely showing the card would be noticed.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM PipesIn WHERE IdObject = 1")).toInt(), sections);
    QTest::mouseClick(card->CancelBtn, Qt::LeftButton);
    Idle(20);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // ParamSet is global and outlives the scenario, so the units and the calculation switch are
    // put back for the scenarios that run after it.
    ParamSet.Tables.EdIzm = 0;
    ParamSet.Tables.AutoCalcNagr = false;
}

TEST_F(Scenario, TheViewerSeesTheHeatConsumersCardAndItsSystemReadOnly)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    TPotrForm *card = OpenSchoolCard(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    for (QWidget *w : QList<QWidget *>{card->Scheme->OtopCBox, card->Scheme->GVSCBox, card->Scheme->VentNVCB, card->Scheme->VentVVCB,
                                       card->AddressBtn, card->DelAddressSB, card->Pages()->NaznCBox, card->Pages()->AddSB})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    // Either form of locking is accepted: a field may be read-only or disabled altogether.
    for (QLineEdit *e : {card->NameEdit, card->AbonEdit, card->GeoDBEdit, card->EtagiDBEdit})
        EXPECT_TRUE(e->isReadOnly() || !e->isEnabled());
    // The picture opens the system's card, read-only; "Готово" writes nothing.
    const QString before = Server().Scalar(QStringLiteral("SELECT group_concat(IFNULL(Nagr, '-') || IFNULL(Nagr_ES, '-')) FROM ZavisimSource")).toString();
    EXPECT_TRUE(DriveModal<TZavisimForm>(card->Scheme->Podogr_Otop, [](TZavisimForm *z) {
        EXPECT_TRUE(z->NagrESDBEdit->isReadOnly());
        EXPECT_FALSE(z->CBox1->isEnabled());
        EXPECT_FALSE(z->Inlet->TipMaterCB->isEnabled());
        QTest::mouseClick(z->OkBtn, Qt::LeftButton);
    }));
    // All rows are joined into one string, so a change to either load in any system shows up.
    // IFNULL is needed because joining with NULL gives NULL, which group_concat leaves out; a row
    // with both loads empty still adds "--".
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT group_concat(IFNULL(Nagr, '-') || IFNULL(Nagr_ES, '-')) FROM ZavisimSource")).toString(), before);
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}
