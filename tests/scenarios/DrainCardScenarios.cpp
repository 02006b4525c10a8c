// The drainage network's treatment facility and node cards as a user meets them from "Инфо": the
// absolute mark typed and the depth it gives stored, the node's first depth stored.
#include "ScenarioKit.h"
#include "TypeText.h"
#include "cards/drainage/DrainDepthCard.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using Scenario = TScenario;

} // namespace

TEST_F(Scenario, TypeTheFacilitysAbsoluteMarkAndTheNodesDepthAndSeeBothStored)
{
    const QLocale l;
    const auto retype = [](QLineEdit *Edit, const QString &Text) {
        Edit->setFocus();
        Edit->selectAll();
        TypeText(Edit, Text);
    };
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Сеть водоотведения")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *facility = ByCaption(obDrClear, QStringLiteral("ОС-1"));
    ASSERT_NE(facility, nullptr);
    Bring(facility);
    DoubleClick(CentreOfElem(facility));
    Idle(50);
    auto *card = dynamic_cast<TDrainDepthCard *>(WindowCaptioned(QStringLiteral("Паспорт: Очистное сооружение")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(card->GlubinaEdit->text(), l.toString(2.5));
    EXPECT_EQ(card->GlubinaAbsEdit->text(), l.toString(97.5));
    retype(card->GlubinaAbsEdit, QStringLiteral("95"));
    EXPECT_EQ(card->GlubinaEdit->text(), QStringLiteral("5"));
    QTest::keyClick(card->GlubinaAbsEdit, Qt::Key_Return, Qt::ControlModifier);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT GlubinaIn FROM DrainGlubins WHERE IdObject = 1 AND Id = ?"), {facility->Id()}).toDouble(), 5);
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT Geo FROM Schem WHERE IdObject = 1 AND Id = ?"), {facility->Id()}).toDouble(), 100);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT DopInfo FROM DrClearInfo WHERE IdObject = 1 AND Id = ?"), {facility->Id()}).toString(),
              QStringLiteral("Механическая очистка"));

    // The node: no depth yet; typed with a point, its mark follows; saved with "Готово".
    TSchemObject *node = ByCaption(obUsel, QStringLiteral("УК-1"));
    ASSERT_NE(node, nullptr);
    Bring(node);
    DoubleClick(CentreOfElem(node));
    Idle(50);
    card = dynamic_cast<TDrainDepthCard *>(WindowCaptioned(QStringLiteral("Паспорт: Узел")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(card->GlubinaEdit->text().isEmpty());
    EXPECT_EQ(card->GlubinaAbsEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(card->DBMemo1->toPlainText(), QStringLiteral("Узел на выпуске"));
    retype(card->GlubinaEdit, QStringLiteral("1.8"));
    EXPECT_EQ(card->GlubinaAbsEdit->text(), l.toString(116.4));
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT GlubinaIn FROM DrainGlubins WHERE IdObject = 1 AND Id = 12400")).toDouble(), 1.8);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT DopInfo FROM UzInfo WHERE IdObject = 1 AND Id = 12400")).toString(),
              QStringLiteral("Узел на выпуске"));
}
