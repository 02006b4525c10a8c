// The switching apparatus card as a user meets it: in "Инфо" on the electric network a double
// click on QS-1 opens "Паспорт: Коммутационный аппарат"; on "РЗиА" "Добавить" with an empty time
// setting shows the save error and leaves no record on the server; with both settings the record
// is stored and listed.
#include "CardDrive.h"
#include "ScenarioKit.h"
#include "TypeText.h"
#include "cards/electric/EL_ComAppDat.h"
#include "cards/electric/journals/EL_EditRZ.h"
#include "model/ObjectsManadger.h"
#include "platform/TreeGrid.h"
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

using Scenario = TScenario;

// One value the sqlite3 tool reads from the server's database file.
QString SwitchgearSqlite(const QString &Db, const QString &Sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {Db, Sql});
    if (!p.waitForFinished(20000))
        return QStringLiteral("sqlite3 did not finish");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

TEST_F(Scenario, ARelayProtectionRecordIsAddedOnTheSwitchingApparatusCard)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    const QString db = Server().DatabasePath();
    const QString count = QStringLiteral("SELECT COUNT(*) FROM EL_ReleZazhita WHERE IdObject = 1 AND IdParent = 9211");
    ASSERT_EQ(SwitchgearSqlite(db, count), QStringLiteral("2"));
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Электрическая сеть")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *qs = ByCaption(obEL_ComApparat, QStringLiteral("QS-1"));
    ASSERT_NE(qs, nullptr);
    Bring(qs);
    DoubleClick(ScreenOf(qs));
    Idle(50);
    auto *card = dynamic_cast<TEL_ComAppDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Коммутационный аппарат")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    QTabBar *bar = card->PageControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(card->PageControl->indexOf(card->RZTS)).center());
    ASSERT_EQ(card->PageControl->currentWidget(), card->RZTS);
    ASSERT_EQ(card->RZVST->TopCount(), 2);

    bool refused = false;
    const bool seen = DriveModal<TEl_EditRZForm>(card->RZAddBtn, [&](TEl_EditRZForm *d) {
        TypeText(static_cast<QLineEdit *>(d->Control(QStringLiteral("TipEdit"))), QStringLiteral("МТЗ-3"));
        TypeText(d->UstavkaIEdit, QStringLiteral("300"));
        // The time setting left empty: the save error, the dialog stays, nothing on the server.
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        refused = d->isVisible() && !messages.isEmpty() && messages.last().startsWith(QStringLiteral("Ошибка сохранения!"))
               && SwitchgearSqlite(db, count) == QStringLiteral("2");
        messages.clear();
        TypeText(d->UstavkaTEdit, QStringLiteral("0,7"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    ASSERT_TRUE(seen);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(Until([card] { return card->RZVST->TopCount() == 3; }));
    QStringList types;
    for (int i = 0; i < card->RZVST->TopCount(); ++i)
        types << card->RZVST->Text(card->RZVST->TopNode(i), 0);
    EXPECT_TRUE(types.contains(QStringLiteral("МТЗ-3"))) << types.join(u'|').toStdString();
    EXPECT_EQ(SwitchgearSqlite(db, QStringLiteral("SELECT Tip || '|' || UstavkaI || '|' || UstavkaT FROM EL_ReleZazhita WHERE IdObject = 1 "
                                                  "AND IdParent = 9211 AND Tip = 'МТЗ-3'")),
              QStringLiteral("МТЗ-3|300.0|0.7"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}
