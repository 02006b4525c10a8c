// The heat source's card as a user meets it from "Инфо": its stored data shown, a fed network
// type added after the question (and kept as it was after "Нет"), a value changed and only that
// value stored; a boiler added on the equipment page; the viewer's read-only card.
#include "ScenarioKit.h"
#include "cards/heat/IstKotel.h"
#include "cards/heat/NaporRashod.h"
#include "shell/dialogs/SetPeriodForm.h"
#include <QDateEdit>
#include <QToolButton>
#include "platform/TreeGrid.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

using Scenario = TScenario;

// Returns the first source with this caption, or null when there is no array or no match. The
// caption is decoded as UTF-8, so Cyrillic literals compare correctly.
TSchemObject *SourceCaptioned(const char *Caption)
{
    TSchemObjectsArr *arr = ObjectsManadger->Objects(obKotel);
    for (int i = 0; arr && i < arr->Count(); ++i)
        if ((*arr)[i]->Caption() == QString::fromUtf8(Caption))
            return (*arr)[i];
    return nullptr;
}

// The card of Котельная №1 opened by a click in "Инфо".
TIstKotelDatForm *OpenSourceCard(TScenario &S)
{
    // "Инфо" has to be switched on first, as it makes the click on the source open its card. The
    // cast at the end gives null both when no such window appeared and when it is of another
    // class.
    if (!S.ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")))
        return nullptr;
    TSchemObject *source = SourceCaptioned("Котельная №1");
    if (!source)
        return nullptr;
    S.Click(S.CentreOfElem(source));
    return dynamic_cast<TIstKotelDatForm *>(S.WindowCaptioned(QStringLiteral("Паспорт: Источник теплоснабжения")));
}

// Selects a row of the network list with the mouse and toggles its mark with the space key.
void ToggleNetworkRow(QListWidget *List, int Row)
{
    // The click lands 20 pixels right of the row's centre, away from the check mark at its left.
    // It should only select the row: if it toggled the mark too, the space key would toggle it
    // back.
    QListWidgetItem *item = List->item(Row);
    const QRect r = List->visualItemRect(item);
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, QPoint(r.center().x() + 20, r.center().y()));
    QTest::keyClick(List, Qt::Key_Space);
}

} // namespace

TEST_F(Scenario, AddAFedNetworkToTheBoilerHouseAndStoreOneChangedValue)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TIstKotelDatForm *card = OpenSourceCard(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // Read while the card is open, because the last queries run after the card has closed.
    const int source = card->Id();
    // The demo's stored data, in the user's number format.
    EXPECT_EQ(card->NameEdit->text(), QStringLiteral("Котельная №1"));
    // Fifteen significant digits keep the stored value from being rounded to the default six;
    // 0.0021 still prints in plain form, with the locale's decimal sign.
    EXPECT_EQ(card->DBEdit2->text(), QLocale().toString(0.0021, 'g', 15));
    EXPECT_EQ(card->DBEdit28->text(), QStringLiteral("46"));
    EXPECT_EQ(card->DeaerCBox->currentText(), QStringLiteral("атмосферный"));
    // The network types of the object: heating fed, the others not.
    QListWidget *nets = card->NetworksCheckLB;
    // Guards the item calls below, which give null for a row that does not exist.
    ASSERT_EQ(nets->count(), 6);
    EXPECT_EQ(nets->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(nets->item(1)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(card->TempGrafBtn->isVisible());
    // Counts the source's records for one network id. Ids run one ahead of the list rows used
    // here: row 1 is network 2 and row 2 is network 3. A result of 1 also rules out a duplicate
    // record.
    auto fed = [&](int Network) {
        return Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokParams WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = ?"),
                               {source, Network}).toInt();
    };
    // "Нет" keeps the mark and the server as they were.
    answer = false;
    // The answer is set beforehand because the question comes up while the space key is being
    // handled.
    ToggleNetworkRow(nets, 1);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.last(), QStringLiteral("Создать запись по данному источнику для выбранного типа сетей?"));
    EXPECT_EQ(nets->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(fed(2), 0);
    // Row 1 is still the selected row, and without a record of its own it leaves the schedule
    // button disabled.
    EXPECT_FALSE(card->TempGrafBtn->isEnabled());
    // "Да" makes the source's record of that type.
    answer = true;
    ToggleNetworkRow(nets, 1);
    // The list of questions keeps growing, so 2 means the second toggle asked exactly once more.
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(nets->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(fed(2), 1);
    // The water supply row is fed too, and its schedule button opens nothing.
    ToggleNetworkRow(nets, 2);
    EXPECT_EQ(fed(3), 1);
    ASSERT_TRUE(card->TempGrafBtn->isEnabled());
    QTest::mouseClick(card->TempGrafBtn, Qt::LeftButton);
    // One value changed while another user changes another: only the changed one is written.
    Server().Exec(QStringLiteral("UPDATE IstInfo SET TrubaMat = 'Сталь' WHERE IdObject = 1 AND Id = ?"), {source});
    // The other user's update was made after the card had loaded its data. If "Готово" wrote the
    // whole record, the card's older TrubaMat would replace "Сталь", and the query below would
    // show it.
    card->DBEdit13->setFocus();
    card->DBEdit13->selectAll();
    QTest::keyClicks(card->DBEdit13, QLocale().toString(31.5));
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    // The card's closing is the sign that the save has run, so the database is read only after the
    // count of open passports drops to 0, waiting up to ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(ObjectsManadger->PassportsCount(), 0, 10000);
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT MaxNagr FROM IstInfo WHERE IdObject = 1 AND Id = ?"), {source}).toDouble(), 31.5);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT TrubaMat FROM IstInfo WHERE IdObject = 1 AND Id = ?"), {source}).toString(), QStringLiteral("Сталь"));
    // A field nobody touched must keep its exact value, not one reread from the text of its edit.
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT SoprSP FROM IstInfo WHERE IdObject = 1 AND Id = ?"), {source}).toDouble(), 0.0021);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Scenario, TheViewerSeesTheBoilerHouseCardReadOnly)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    TIstKotelDatForm *card = OpenSourceCard(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // Either state keeps the user from typing, so a field passes when it is read-only or disabled;
    // the object name tells which one failed.
    for (QLineEdit *e : {card->NameEdit, card->DBEdit2, card->DBEdit13, card->DBEdit24, card->DBEdit33, card->DBEdit39})
        EXPECT_TRUE(e->isReadOnly() || !e->isEnabled()) << e->objectName().toStdString();
    EXPECT_FALSE(card->NetworksGB->isEnabled());
    EXPECT_FALSE(card->PrinCBox->isEnabled());
    // isHidden is asked rather than isVisible, because a widget on a tab page that is not current
    // is invisible anyway. Only isHidden shows that the widget itself was hidden.
    EXPECT_TRUE(card->SchemInRaschetCB->isHidden());
    for (QWidget *panel : card->OborPanels)
        EXPECT_TRUE(panel->isHidden());
    // The shown network list is the stored one; "Готово" writes nothing and closes.
    EXPECT_EQ(card->NetworksCheckLB->item(0)->checkState(), Qt::Checked);
    // In SQL, NULL joined to a text gives NULL, and group_concat skips NULLs. COALESCE keeps a row
    // with an empty MaxNagr in the snapshot, so a change to its TrubaMat would show too.
    const QString before = Server().Scalar(QStringLiteral("SELECT group_concat(COALESCE(MaxNagr, '') || TrubaMat) FROM IstInfo")).toString();
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ObjectsManadger->PassportsCount(), 0, 10000);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT group_concat(COALESCE(MaxNagr, '') || TrubaMat) FROM IstInfo")).toString(), before);
}

TEST_F(Scenario, AddABoilerOnTheBoilerHousesEquipmentPage)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TIstKotelDatForm *card = OpenSourceCard(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // "Оборудование", then "Котлы".
    QTabBar *pages = card->PageControl->tabBar();
    // The outer page is found through its widget, so its position may change; the inner tab is
    // clicked by number and its caption is checked right after.
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(card->PageControl->indexOf(card->OborudTS)).center());
    QTabBar *kinds = card->OborudPC->tabBar();
    QTest::mouseClick(kinds, Qt::LeftButton, {}, kinds->tabRect(1).center());
    ASSERT_EQ(card->OborudPC->tabText(1), QStringLiteral("Котлы"));
    // The boiler grid and its button panel have index 0 although their tab has index 1.
    TTreeGrid *boilers = card->OborGrids[0];
    ASSERT_TRUE(boilers->isVisible());
    // The count before adding is also the zero-based index of the new row: with one boiler at the
    // start, the new one is TopNode(1).
    const int demo = boilers->TopCount();
    ASSERT_GE(demo, 1);
    EXPECT_EQ(boilers->Text(boilers->TopNode(0), 1), QStringLiteral("КВ-ГМ-10"));
    QPushButton *add = nullptr;
    for (QPushButton *b : card->OborPanels[0]->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Новый"))
            add = b;
    ASSERT_NE(add, nullptr);
    QString title;
    // The driver must exist before "Новый" is clicked, since that click does not return until the
    // modal dialog closes. The title is taken first, so it is known even when one of the fields is
    // not found.
    ModalDriver driver([&title](QWidget *w) {
        title = w->windowTitle();
        auto *marka = w->findChild<QLineEdit *>(QStringLiteral("MarkaEdit"));
        auto *tip = w->findChild<QComboBox *>(QStringLiteral("TipCBox"));
        auto *q = w->findChild<QLineEdit *>(QStringLiteral("Q_paspEdit"));
        if (!marka || !tip || !q)
            return;
        marka->setFocus();
        QTest::keyClicks(marka, QStringLiteral("KVGM-20"));
        tip->setFocus();
        // One step down selects the type that the grid then shows as "не задано" and the record
        // holds as Tip 0.
        QTest::keyClick(tip, Qt::Key_Down);
        q->setFocus();
        q->selectAll();
        QTest::keyClicks(q, QLocale().toString(17.5));
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Готово"))
                QTest::mouseClick(b, Qt::LeftButton);
    });
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("Котел"));
    EXPECT_FALSE(driver.timedOut);
    ASSERT_EQ(boilers->TopCount(), demo + 1);
    EXPECT_EQ(boilers->Text(boilers->TopNode(demo), 1), QStringLiteral("KVGM-20"));
    EXPECT_EQ(boilers->Text(boilers->TopNode(demo), 2), QStringLiteral("не задано"));
    const int source = card->Id();
    // The highest Id is taken as the boiler just added. A NULL in any of the three columns would
    // make the whole joined text NULL and fail the comparison.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Marka || ' ' || Tip || ' ' || Proizv FROM IstOborKotel WHERE IdObject = 1 AND IdIstok = ? "
                                             "ORDER BY Id DESC LIMIT 1"),
                              {source}).toString(),
              QStringLiteral("KVGM-20 0 17.5"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The boiler was already found in the database while the card was open, so its storing does
    // not depend on the card's own "Готово".
    card->close();
}

namespace {

// Presses a dialog's button of that text.
void PressSourceDialogButton(QWidget *Dialog, const QString &Text)
{
    // Hidden buttons with the same text are passed over. When nothing matches the function does
    // nothing, and the callers notice through their later checks. It returns right after the
    // click, because the click may close the dialog that owns the buttons.
    for (QAbstractButton *b : Dialog->findChildren<QAbstractButton *>())
        if (b->text() == Text && b->isVisible()) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
}

// Types a number into an edit as the user does.
void TypeSourceNumber(QLineEdit *Edit, double Value)
{
    // Selecting the old text first makes the typed number replace it instead of being added to it.
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClicks(Edit, QLocale().toString(Value));
}

} // namespace

TEST_F(Scenario, TheBoilerHousesHeadsGetANewPeriodAfterARefusedPairAndTheSourceMenuOpensThem)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TIstKotelDatForm *card = OpenSourceCard(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const int source = card->Id();
    QListWidget *nets = card->NetworksCheckLB;
    // Selecting the fed heating row is what the buttons below need before they can act on a
    // network.
    QTest::mouseClick(nets->viewport(), Qt::LeftButton, {}, nets->visualItemRect(nets->item(0)).center() + QPoint(20, 0));
    ASSERT_TRUE(card->EditNetworkBtn->isVisible());
    ASSERT_TRUE(card->EditNetworkBtn->isEnabled());
    // These are filled inside the dialog's driver and compared only after the modal click has
    // returned.
    QStringList periods, shownAfterRefusal;
    bool periodDialog = false;
    ModalDriver heads([&](QWidget *w) {
        auto *form = dynamic_cast<TNapornRashodForm *>(w);
        if (!form)
            return;
        // Read before the new period is added, so two entries are expected here and three when the
        // dialog is opened again.
        for (int i = 0; i < form->PeriodCB->count(); ++i)
            periods << form->PeriodCB->itemText(i);
        // A new period from 01.11.2027 to 31.03.2028.
        ModalDriver dates([&](QWidget *p) {
            // This driver is nested in the other one: the period dialog opens on top of the heads
            // dialog and has to close before the heads can be typed.
            auto *d = dynamic_cast<TSetPeriodForm *>(p);
            if (!d)
                return;
            periodDialog = true;
            d->DateBDTP->setFocus();
            d->DateBDTP->setDate(QDate(2027, 11, 1));
            d->DateEDTP->setDate(QDate(2028, 3, 31));
            QTest::mouseClick(d->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(form->AddPeriodBtn, Qt::LeftButton);
        // Equal heads are refused and the dialog stays on the period.
        form->NaporPCB->setChecked(true);
        form->NaporOCB->setChecked(true);
        TypeSourceNumber(form->NaporPEdit, 40);
        // 40 against 40 is the boundary case: the supply head must be strictly above the return
        // head. The later 60 and 30 satisfy the rule.
        TypeSourceNumber(form->NaporOEdit, 40);
        PressSourceDialogButton(form, QStringLiteral("Готово"));
        // Records "1" for a dialog still open and the period it shows, so both a closed dialog and
        // a jump to another period would be caught.
        shownAfterRefusal << QString::number(form->isVisible()) << form->PeriodCB->currentText();
        TypeSourceNumber(form->NaporPEdit, 60);
        TypeSourceNumber(form->NaporOEdit, 30);
        PressSourceDialogButton(form, QStringLiteral("Готово"));
    });
    QTest::mouseClick(card->EditNetworkBtn, Qt::LeftButton);
    EXPECT_FALSE(heads.timedOut);
    EXPECT_TRUE(periodDialog);
    EXPECT_EQ(periods, (QStringList{QStringLiteral("Настоящее время"), QStringLiteral("01.10.2024 - 30.04.2025")}));
    EXPECT_EQ(shownAfterRefusal, (QStringList{QStringLiteral("1"), QStringLiteral("01.11.2027 - 31.03.2028")}));
    // Comparing the whole list shows that the refused pair gave this message once and the accepted
    // pair gave none.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Напор в подающей магистрали должен быть выше чем в обратной!")});
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT DateB || ' ' || DateE || ' ' || NaporP || ' ' || NaporO FROM IstokNapor WHERE IdObject = 1 "
                                             "AND IdIstok = ? AND IdNetwork = 1 AND IdPeriod = 2"),
                              {source}).toString(),
              QStringLiteral("2027-11-01 2028-03-31 60.0 30.0"));
    card->close();

    // The source's menu on the schematic opens the same dialog.
    messages.clear();
    // First holds the class name of whatever window opens, so a failure names the wrong window.
    // For the expected dialog it is replaced by the name with the period count, 3 after the
    // addition above.
    QByteArray seen;
    ModalDriver again([&](QWidget *w) {
        seen = w->metaObject()->className();
        if (auto *form = dynamic_cast<TNapornRashodForm *>(w)) {
            seen = "TNapornRashodForm " + QByteArray::number(form->PeriodCB->count());
            PressSourceDialogButton(form, QStringLiteral("Закрыть"));
        }
    });
    {
        TMenuDriver menu(QStringLiteral("Напоры/расходы"));
        Click(CentreOfElem(SourceCaptioned("Котельная №1")), Qt::RightButton);
        menu.Wait();
        EXPECT_TRUE(menu.Items.contains(QStringLiteral("Напоры/расходы")));
    }
    // The dialog may open only after the menu has been handled, so the test polls for it up to ten
    // seconds before comparing.
    QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 10000);
    EXPECT_EQ(seen, QByteArray("TNapornRashodForm 3"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}
