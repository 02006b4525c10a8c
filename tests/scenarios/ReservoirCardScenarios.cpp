// The clean water reservoir's card as a user meets it from "Инфо" on the water network: a zero
// head refused with the focus on it, then the head's box unticked and a fixed flow stored.
#include "ScenarioKit.h"
#include "TypeText.h"
#include "cards/water/HydroRezervWhaterForm.h"
#include "model/ObjectsManadger.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using Scenario = TScenario;

} // namespace

TEST_F(Scenario, AReservoirRefusesAZeroHeadThenStoresAFixedFlow)
{
    const auto retype = [](QLineEdit *Edit, const QString &Text) {
        Edit->setFocus();
        Edit->selectAll();
        TypeText(Edit, Text);
    };
    const auto tick = [](QCheckBox *Box) { QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(4, Box->height() / 2)); };
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Водопроводная сеть")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *reservoir = ByCaption(obReservuar, QStringLiteral("РЧВ-1"));
    ASSERT_NE(reservoir, nullptr);
    Bring(reservoir);
    // Inside the outline, beside the caption in its middle.
    const TRealRect r = reservoir->FrameRect();
    DoubleClick(ScreenOf(r.Left + (r.Right - r.Left) * 0.2, r.Top + (r.Bottom - r.Top) * 0.2));
    Idle(50);
    auto *card = dynamic_cast<THydroRezervWhaterForm *>(WindowCaptioned(QStringLiteral("Паспорт: Резервуар чистой воды")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const QString napor = QStringLiteral("SELECT %1 FROM ReservNapor WHERE IdObject = 1 AND Id = ?");
    auto stored = [&](const char *Field) { return Server().Scalar(napor.arg(QLatin1String(Field)), {reservoir->Id()}); };

    // A zero head: told, the focus on it, nothing stored, the card still open.
    retype(card->NaporPEdit, QStringLiteral("0"));
    QTest::keyClick(card->NaporPEdit, Qt::Key_Return, Qt::ControlModifier);
    Idle(50);
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Напор должен быть отличен от 0!"), QStringLiteral("Ошибка сохранения")}));
    messages.clear();
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 1);
    EXPECT_EQ(card->focusWidget(), card->NaporPEdit);
    EXPECT_DOUBLE_EQ(stored("NaporP").toDouble(), 32.5);

    // The head's box off: its edit goes grey and disabled, its text is no longer checked; the
    // flow's box on: its edit opens for the flow.
    tick(card->UseNaporPCBox);
    EXPECT_FALSE(card->NaporPEdit->isEnabled());
    EXPECT_FALSE(card->FixRashodEdit->isEnabled());
    tick(card->FixRashodCBox);
    ASSERT_TRUE(card->FixRashodEdit->isEnabled());
    retype(card->FixRashodEdit, QStringLiteral("150"));
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stored("UseNaporP").toInt(), 0);
    EXPECT_EQ(stored("UseFixRashod").toInt(), 1);
    EXPECT_DOUBLE_EQ(stored("FixRashod").toDouble(), 150);
    EXPECT_DOUBLE_EQ(stored("NaporP").toDouble(), 0) << "the typed head is stored as typed once its box is off";
}
