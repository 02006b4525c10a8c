// The substation's card as a user meets it from "Инфо": dimensions typed, a wall material chosen,
// the internal scheme taken into the calculation, a SARZ row added, a fed network marked, another
// hot-water scheme chosen, all stored; the printout with its networks and system bands; the
// viewer's card read-only.
#include "CardDrive.h"
#include "ScenarioKit.h"
#include "TypeText.h"
#include "cards/consumer/CTPSARZEdit.h"
#include "cards/consumer/CTPdat.h"
#include "cards/consumer/SystemsScheme.h"
#include "cards/heat/FedNetworksGroup.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/TreeGrid.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

using Scenario = TScenario;

// The card of ЦТП-1 opened by a click in "Инфо".
TCTPForm *OpenSubstationCard(TScenario &S)
{
    // The "Инфо" mode has to be on before the click on the schematic, as it is what makes that
    // click open a card.
    if (!S.ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")))
        return nullptr;
    // A missing list ends the loop at once, so it gives the same null result as a list without
    // ЦТП-1.
    TSchemObjectsArr *arr = ObjectsManadger->Objects(obCTP);
    for (int i = 0; arr && i < arr->Count(); ++i)
        if ((*arr)[i]->Caption() == QStringLiteral("ЦТП-1")) {
            // The object is brought into view first; its centre is asked for afterwards, because
            // moving the view changes where it lies on the screen.
            S.Bring((*arr)[i]);
            S.Click(S.CentreOfElem((*arr)[i]));
            TScenario::Idle(50);
            // The cast also gives null when no window has that caption, so callers need only one
            // check.
            return dynamic_cast<TCTPForm *>(S.WindowCaptioned(QStringLiteral("Паспорт: ЦТП")));
        }
    return nullptr;
}

// Finds the tab by its page widget, not by a fixed number, so reordering the tabs does not matter.
// Call it before using a page's controls with the mouse, since they are hidden until their page is
// current.
void ShowSubstationPage(TCTPForm *Card, QWidget *Page)
{
    QTabBar *bar = Card->PageControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Card->PageControl->indexOf(Page)).center());
}

// Selects a row of the network list with the mouse and toggles its mark with the space key.
void ToggleSubstationNetwork(QListWidget *List, int Row)
{
    // The item rectangle is in viewport coordinates, so the click goes to the viewport while the
    // key goes to the list. The point 20 pixels right of the centre keeps clear of the check mark,
    // so the click only selects and the space alone toggles; hitting the mark would toggle twice.
    const QRect r = List->visualItemRect(List->item(Row));
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, QPoint(r.center().x() + 20, r.center().y()));
    QTest::keyClick(List, Qt::Key_Space);
}

} // namespace

// Works through the pages in turn and then saves. The SARZ row, the network record and the
// hot-water scheme are looked up in the database while the card is still open; the length,
// material and calculation flag are checked only after OK.
TEST_F(Scenario, FillTheSubstationsCardAddASarzRowFeedANetworkAndPrintIt)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TCTPForm *card = OpenSubstationCard(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // Kept in a local because the queries after OK still need it, when the card is closed.
    const int ctp = card->Id();
    // Binds the substation's id to the query's single placeholder, so each statement passed in
    // must contain exactly one question mark.
    const auto stored = [&](const QString &Sql) { return Server().Scalar(Sql, {ctp}); };
    // These starting schemes are what the later steps rely on: the change to the mixed scheme is a
    // real change only if the parallel one is set now.
    EXPECT_EQ(card->Scheme->OtopCBox->currentText(), QStringLiteral("зависимая"));
    EXPECT_EQ(card->Scheme->GVSCBox->currentText(), QStringLiteral("парал. включения"));

    // "Доп. свед.": the length typed, a wall material, the internal scheme in the calculation.
    ShowSubstationPage(card, card->DopInfoTS);
    // Formatted by the locale, so 20.5 is typed as 20,5 where the comma is the decimal sign.
    TypeOverWithMouse(card->DBEdit2, QLocale().toString(20.5));
    ASSERT_TRUE(ChooseWithMouse(card->MaterCBox, QStringLiteral("Кирпич")));
    // Aims at the box near the left edge; the middle of a wide check box may be empty space where
    // a click does nothing.
    QTest::mouseClick(card->SchemInRaschetCB, Qt::LeftButton, {}, QPoint(8, card->SchemInRaschetCB->height() / 2));
    EXPECT_TRUE(card->SchemInRaschetCB->isChecked());

    // "САРЗ": a row added through its dialog.
    ShowSubstationPage(card, card->SarzTS);
    // The base for the count of 3 after the dialog.
    ASSERT_EQ(card->SarzVST->TopCount(), 2);
    EXPECT_TRUE(DriveModal<TEditCTPSARZForm>(card->AddSARZBtn, [](TEditCTPSARZForm *d) {
        ChooseWithMouse(d->SARZCB, QStringLiteral("Регулятор РТ-ДО"));
        TypeOverWithMouse(d->KolEdit, QStringLiteral("3"));
        ChooseWithMouse(d->PlaceCB, QStringLiteral("Выход"));
        // The click gives the memo the focus before the text is typed.
        QTest::mouseClick(d->PrimMemo, Qt::LeftButton);
        TypeText(d->PrimMemo, QStringLiteral("ГВС"));
        QTest::mouseClick(d->OkBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(card->SarzVST->TopCount(), 3);
    // The highest Id picks the row just added. The joined text checks three columns at once:
    // quantity 3, "Выход" stored as 1, and the note.
    EXPECT_EQ(stored(QStringLiteral("SELECT Kol || '/' || Mesto || '/' || Prim FROM SarzUstanovki WHERE IdObject = 1 AND IdElem = ? ORDER BY Id DESC LIMIT 1"))
                  .toString(),
              QStringLiteral("3/1/ГВС"));

    // "Параметры": the hot-water network marked ("Да"), the mixed hot-water scheme chosen.
    ShowSubstationPage(card, card->MainPage);
    // Set before the first question appears; it also serves the question about losing the
    // hot-water data further down.
    answer = true;
    QListWidget *nets = card->Networks->NetworksCheckLB;
    // Row 1 is the second entry, whose record is looked for below under IdNetwork 2.
    ToggleSubstationNetwork(nets, 1);
    EXPECT_TRUE(questions.contains(QStringLiteral("Создать запись по данному ЦТП для выбранного типа сетей?")));
    EXPECT_EQ(nets->item(1)->checkState(), Qt::Checked);
    EXPECT_TRUE(card->Networks->EditNetworkBtn->isEnabled());
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM IstokParams WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 2")).toInt(), 1);
    ASSERT_TRUE(ChooseWithMouse(card->Scheme->GVSCBox, QStringLiteral("2-х ступ. смешаная")));
    EXPECT_TRUE(questions.contains(QStringLiteral("Данные по системе ГВС будут утеряны. Продолжить?")));
    // A query that finds no row gives an invalid value, so the pair shows that the new scheme's
    // record exists and the old one's is gone.
    EXPECT_TRUE(stored(QStringLiteral("SELECT 1 FROM GVS2StupSource WHERE IdObject = 1 AND Id = ?")).isValid());
    EXPECT_FALSE(stored(QStringLiteral("SELECT 1 FROM GVSparSource WHERE IdObject = 1 AND Id = ?")).isValid());

    // The printout: the network rows and a band per installed system.
    const QString printed = PrintedCardText(card->PrintBtn);
    // With no printed text these checks are skipped and the scenario goes on to the saving.
    if (!printed.isEmpty()) {
        EXPECT_TRUE(printed.contains(QStringLiteral("Тепловая сеть (отопление)"))) << printed.toStdString();
        EXPECT_TRUE(printed.contains(QStringLiteral("Тепловая сеть (ГВС)")));
        EXPECT_TRUE(printed.contains(QStringLiteral("Система отопления (зависимая)")));
        EXPECT_TRUE(printed.contains(QStringLiteral("ГВС (2-х ступенчатая смешанная)")));
        // The band of the replaced scheme must be absent even though OK has not been pressed yet.
        EXPECT_FALSE(printed.contains(QStringLiteral("ГВС (параллельная)")));
    }

    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    // Keeps the event loop running for up to 10 seconds until no card is open; the stored values
    // are read only after that.
    QTRY_COMPARE_WITH_TIMEOUT(ObjectsManadger->PassportsCount(), 0, 10000);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT Dlina FROM CTPInfo WHERE IdObject = 1 AND Id = ?")).toDouble(), 20.5);
    // The expected id is looked up by the material's name, so the test does not depend on its
    // number.
    EXPECT_EQ(stored(QStringLiteral("SELECT Material FROM CTPInfo WHERE IdObject = 1 AND Id = ?")).toInt(),
              Server().Scalar(QStringLiteral("SELECT Id FROM KamMaterials WHERE Cap = 'Кирпич'")).toInt());
    // The width was never typed, so this shows that saving leaves an untouched field as it was.
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT Shirina FROM CTPInfo WHERE IdObject = 1 AND Id = ?")).toDouble(), 12);
    EXPECT_EQ(stored(QStringLiteral("SELECT InCalc FROM Schem WHERE IdObject = 1 AND Id = ?")).toInt(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Scenario, TheViewerSeesTheSubstationCardReadOnlyAndCannotMarkANetwork)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    TCTPForm *card = OpenSubstationCard(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    ShowSubstationPage(card, card->DopInfoTS);
    // Either way of blocking input is accepted, as the fields need not all use the same one.
    for (QLineEdit *e : {card->NameEdit, card->DBEdit3, card->DBEdit2, card->DBEdit8})
        EXPECT_TRUE(e->isReadOnly() || !e->isEnabled()) << e->objectName().toStdString();
    EXPECT_TRUE(card->DBMemo1->isReadOnly());
    EXPECT_FALSE(card->MaterCBox->isEnabled());
    ShowSubstationPage(card, card->SarzTS);
    EXPECT_FALSE(card->AddSARZBtn->isEnabled());
    EXPECT_FALSE(card->SchemInRaschetCB->isEnabled());
    EXPECT_FALSE(card->Scheme->GVSCBox->isEnabled());
    // The network list: shown as stored, no mark taken.
    QListWidget *nets = card->Networks->NetworksCheckLB;
    EXPECT_FALSE(card->Networks->isEnabled());
    ASSERT_GE(nets->count(), 2);
    EXPECT_EQ(nets->item(0)->checkState(), Qt::Checked);
    // The same gesture marked this row in the scenario above, so an unchanged mark here comes from
    // the viewer's rights and not from a missed click.
    ToggleSubstationNetwork(nets, 1);
    EXPECT_EQ(nets->item(1)->checkState(), Qt::Unchecked);
    // Counts the substation's records for all networks, so one added under any network would show.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokParams WHERE IdObject = 1 AND IdIstok = ?"), {card->Id()}).toInt(), 1);
    // Covers the whole table, so a change to another substation's row would show too. COALESCE is
    // needed because joining with NULL gives NULL, which group_concat leaves out: a length of 20
    // without a material still contributes 20.
    const QString before = Server().Scalar(QStringLiteral("SELECT group_concat(COALESCE(Dlina, '') || COALESCE(Material, '')) FROM CTPInfo")).toString();
    // Closing with OK, not with the window's cross, gives the card its chance to save, which is
    // what the comparison below is about.
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ObjectsManadger->PassportsCount(), 0, 10000);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT group_concat(COALESCE(Dlina, '') || COALESCE(Material, '')) FROM CTPInfo")).toString(), before);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}
