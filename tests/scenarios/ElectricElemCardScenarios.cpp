// The small electric cards as a user meets them from "Инфо": a click on a pole of the electric
// network opens "Паспорт: Опора"; another "Тип опоры" chosen with the keys and Ctrl+Enter store
// its index, and nothing else of the pole changes.
#include "ScenarioKit.h"
#include "cards/electric/EL_ElemDat.h"
#include "model/ObjectsManadger.h"
#include <QComboBox>

namespace {

using Scenario = TScenario;

} // namespace

TEST_F(Scenario, APolesTypeIsChosenAndStored)
{
    // The demo data must hold the pole "Оп-2" with a row in EL_OporaInfo, and both stored values
    // are read before the card opens, so that they show the state before the edit.
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Электрическая сеть")));
    TSchemObject *pole = ByCaption(obEL_Opora, QStringLiteral("Оп-2"));
    ASSERT_NE(pole, nullptr);
    const int id = pole->Id();
    // Four columns are joined with slashes so that one comparison covers the type and its
    // neighbours. IFNULL is needed because in SQLite a NULL operand turns the whole concatenation
    // into NULL.
    const QString before = Server().Scalar(QStringLiteral("SELECT Tip || '/' || IFNULL(Material, '') || '/' || IFNULL(Prin, '') || '/' || "
                                                          "IFNULL(DopInfo, '') FROM EL_OporaInfo WHERE IdObject = 1 AND Id = ?"),
                                           {id}).toString();
    const int tip = Server().Scalar(QStringLiteral("SELECT Tip FROM EL_OporaInfo WHERE IdObject = 1 AND Id = ?"), {id}).toInt();
    Bring(pole);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    Click(ScreenOf(pole));
    auto *card = dynamic_cast<TEL_ElemDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Опора")));
    // The titles of the visible windows serve only the failure text below, where they show what
    // opened instead of the card.
    QStringList titles;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            titles << w->windowTitle();
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString() << titles.join(u'|').toStdString();
    auto *tipCB = qobject_cast<QComboBox *>(card->Control(QStringLiteral("Tip")));
    ASSERT_NE(tipCB, nullptr);
    EXPECT_EQ(tipCB->currentIndex(), tip);
    tipCB->setFocus();
    // The step goes up from index 3, so 1 becomes 2 and 3 becomes 2. The assertion after it stops
    // the test if the key changed nothing.
    QTest::keyClick(tipCB, tip < 3 ? Qt::Key_Down : Qt::Key_Up);
    const int chosen = tipCB->currentIndex();
    ASSERT_NE(chosen, tip);
    QTest::keyClick(tipCB, Qt::Key_Return, Qt::ControlModifier);
    // The row is read only after no passport is left open.
    EXPECT_TRUE(Until([] { return ObjectsManadger->PassportsCount() == 0; }));
    QString expected = before;
    // Only the text before the first slash is replaced: with 2 chosen, "1/a/b/c" becomes
    // "2/a/b/c", so a change in another column would fail the comparison.
    expected.replace(0, expected.indexOf(u'/'), QString::number(chosen));
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Tip || '/' || IFNULL(Material, '') || '/' || IFNULL(Prin, '') || '/' || "
                                             "IFNULL(DopInfo, '') FROM EL_OporaInfo WHERE IdObject = 1 AND Id = ?"),
                              {id}).toString(),
              expected);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}
