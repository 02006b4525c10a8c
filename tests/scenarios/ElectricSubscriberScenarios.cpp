// The electric subscriber's card as a user meets it: "Электроснабжение" -> "Приборы учета ЭЭ" ->
// "Добавить" stores a new meter; in "Инфо" on the electric network a double click on the
// subscriber opens "Паспорт: Абонент"; the new meter chosen on "Узел учета", phase B and "Ноль"
// ticked on "Ввод", Ctrl+Enter stores them and nothing else of the subscriber.
#include "CardDrive.h"
#include "ScenarioKit.h"
#include "TypeText.h"
#include "cards/electric/EL_PotrDat.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "refbooks/RefBookDialog.h"
#include "refbooks/RefBookForm.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

using Scenario = TScenario;

// Serves both as the object id given to Find and, as text, as the Id in the SQL conditions, so the
// card on screen and the rows checked belong to one subscriber.
const int kElectroSubscriber = 12900;

// One value the sqlite3 tool reads from the server's database file.
QString SubscriberSqlite(const QString &Db, const QString &Sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {Db, Sql});
    // False after 20000 ms or when the tool cannot be started; the caller then gets this text in
    // place of a value.
    if (!p.waitForFinished(20000))
        return QStringLiteral("sqlite3 did not finish");
    // Trimming drops the newline sqlite3 prints after a row. No row and a NULL both come back as
    // an empty string.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Finds the tab by its caption and clicks the centre of its rectangle. An unknown caption clicks
// nothing, so callers check currentWidget afterwards.
void ShowSubscriberPage(QTabWidget *Pages, const QString &Caption)
{
    QTabBar *bar = Pages->tabBar();
    for (int i = 0; i < Pages->count(); ++i)
        if (Pages->tabText(i) == Caption)
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
}

} // namespace

TEST_F(Scenario, ANewMeterAndTwoPhasesAreChosenOnTheSubscribersCard)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    const QString db = Server().DatabasePath();
    const QString id = QString::number(kElectroSubscriber);
    // IFNULL is needed because one NULL operand makes the whole || chain NULL, which would hide
    // changes in the other columns. A row with only IdPlace = 1 reads "1///". IdPribor is left out
    // because the test changes it.
    const QString untouched = QStringLiteral("SELECT IFNULL(IdPlace, '') || '/' || IFNULL(IdPriborMethod, '') || '/' || IFNULL(Number, '') || '/' || "
                                             "IFNULL(DateProduce, '') FROM PotrElectroInfo WHERE IdObject = 1 AND Id = %1")
                                  .arg(id);
    const QString before = SubscriberSqlite(db, untouched);
    // IsB and IsZ are left out, being the two flags the test ticks; the rest must read the same
    // afterwards.
    const QString powers = QStringLiteral("SELECT P || '/' || IsA || IsC || '/' || Tip || '/' || Category FROM Electro_Source WHERE IdObject = 1 AND Id = %1").arg(id);
    const QString powersBefore = SubscriberSqlite(db, powers);

    // The meter's book from the ribbon: a new meter.
    ModalDriver list([&](QWidget *w) {
        list.guard.stop();
        auto *f = qobject_cast<TRefBookForm *>(w);
        ASSERT_NE(f, nullptr);
        // Has to exist before AddBtn is clicked: the click returns only once the dialog is closed,
        // so the typing must happen from inside it.
        ModalDriver dialog([&](QWidget *d) {
            auto *e = static_cast<TRefBookDialog *>(d);
            auto *caption = static_cast<QLineEdit *>(e->Control(QStringLiteral("Caption")));
            TypeText(caption, QStringLiteral("СЕ-301"));
            QTest::mouseClick(e->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(f->AddBtn, Qt::LeftButton);
        EXPECT_FALSE(dialog.timedOut);
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Электроснабжение"), QStringLiteral("Приборы учета ЭЭ"), QStringLiteral("Справочники")));
    EXPECT_FALSE(list.timedOut);
    const QString meter = SubscriberSqlite(db, QStringLiteral("SELECT Id FROM EL_Pribors WHERE Caption = 'СЕ-301'"));
    // Stops here if the meter was not stored; otherwise an empty id could match an empty IdPribor
    // at the end.
    ASSERT_FALSE(meter.isEmpty());

    // The subscriber's card from "Инфо".
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Электрическая сеть")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *potr = ObjectsManadger->Objects(obPotr)->Find(kElectroSubscriber);
    ASSERT_NE(potr, nullptr);
    Bring(potr);
    DoubleClick(CentreOfElem(potr));
    Idle(50);
    // The cast gives null both for a missing window and for a window of another type, so the next
    // check covers both.
    auto *card = dynamic_cast<TPotrElectroForm *>(WindowCaptioned(QStringLiteral("Паспорт: Абонент")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(card->LSchetEdit->text(), QStringLiteral("5001"));
    // The old meter differs from the one chosen below, so a match in the database proves a real
    // change.
    EXPECT_EQ(card->PriborCB->currentText(), QStringLiteral("Меркурий 230"));

    ShowSubscriberPage(card->PageControl, QStringLiteral("Узел учета"));
    ASSERT_EQ(card->PageControl->currentWidget(), card->UchetTS);
    ASSERT_TRUE(ChooseWithMouse(card->PriborCB, QStringLiteral("СЕ-301")));
    ShowSubscriberPage(card->PageControl, QStringLiteral("Ввод"));
    ASSERT_EQ(card->PageControl->currentWidget(), card->VvodTS);
    // A click toggles, so both boxes must start clear to end up ticked.
    QTest::mouseClick(card->DBCheckBox2, Qt::LeftButton);
    QTest::mouseClick(card->DBCheckBox4, Qt::LeftButton);
    EXPECT_TRUE(card->DBCheckBox2->isChecked());
    QTest::keyClick(card->DBCheckBox4, Qt::Key_Return, Qt::ControlModifier);
    // The passport count falls to zero when the card has closed; the database is read after that,
    // and card is not used again.
    EXPECT_TRUE(Until([] { return ObjectsManadger->PassportsCount() == 0; }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

    EXPECT_EQ(SubscriberSqlite(db, QStringLiteral("SELECT IdPribor FROM PotrElectroInfo WHERE IdObject = 1 AND Id = %1").arg(id)), meter);
    // Phases A and C must already be 1: the clicks add only B and the neutral, and the powers
    // comparison below demands that A and C are unchanged.
    EXPECT_EQ(SubscriberSqlite(db, QStringLiteral("SELECT IsA || IsB || IsC || IsZ FROM Electro_Source WHERE IdObject = 1 AND Id = %1").arg(id)),
              QStringLiteral("1111"));
    // Nothing else of the subscriber changed.
    EXPECT_EQ(SubscriberSqlite(db, untouched), before);
    EXPECT_EQ(SubscriberSqlite(db, powers), powersBefore);
}
