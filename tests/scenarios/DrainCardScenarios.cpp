// The drainage network's cards as a user meets them from "Инфо": the treatment facility's
// absolute mark typed and the depth it gives stored, the node's first depth stored, a drop well's
// booster station drawn and taken away, an inspection well's mark cleared.
#include "ScenarioKit.h"
#include "TypeText.h"
#include "cards/drainage/DrKolodecForm.h"
#include "cards/drainage/DrainDepthCard.h"
#include "cards/drainage/DrSeeWellForm.h"
#include <QComboBox>
#include <QCheckBox>
#include <QGroupBox>
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using Scenario = TScenario;

} // namespace

// Ground level, depth and absolute mark are tied by mark = ground - depth. The test edits the mark
// on one card and the depth on the other, and expects the other field to follow before any save.
TEST_F(Scenario, TypeTheFacilitysAbsoluteMarkAndTheNodesDepthAndSeeBothStored)
{
    // Fractions are compared through the default locale, because the decimal sign the card shows
    // depends on it.
    const QLocale l;
    // Selecting the whole text first makes the typed characters replace the old value; without it
    // they would be inserted into "97.5".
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
    // The cast yields null both when no such window is open and when it is of another class, so
    // the assertion below must precede any use of the card.
    auto *card = dynamic_cast<TDrainDepthCard *>(WindowCaptioned(QStringLiteral("Паспорт: Очистное сооружение")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(card->GlubinaEdit->text(), l.toString(2.5));
    // The ground level here is 100, as the Geo query below confirms: 100 - 2.5 = 97.5.
    EXPECT_EQ(card->GlubinaAbsEdit->text(), l.toString(97.5));
    retype(card->GlubinaAbsEdit, QStringLiteral("95"));
    // 100 - 95 = 5, already shown while the card is open and nothing has been saved.
    EXPECT_EQ(card->GlubinaEdit->text(), QStringLiteral("5"));
    QTest::keyClick(card->GlubinaAbsEdit, Qt::Key_Return, Qt::ControlModifier);
    Idle(50);
    // A count of zero means that the save closed the card; the pointer is not used again until it
    // is assigned anew.
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT GlubinaIn FROM DrainGlubins WHERE IdObject = 1 AND Id = ?"), {facility->Id()}).toDouble(), 5);
    // The ground level must stay at 100: a new absolute mark changes the depth and does not shift
    // the ground.
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT Geo FROM Schem WHERE IdObject = 1 AND Id = ?"), {facility->Id()}).toDouble(), 100);
    // This text was not touched on the card, so the save has to leave it as it was.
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
    // With no depth entered the mark reads 0 and not the ground level, so an empty depth is not
    // treated as a depth of zero.
    EXPECT_EQ(card->GlubinaAbsEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(card->DBMemo1->toPlainText(), QStringLiteral("Узел на выпуске"));
    retype(card->GlubinaEdit, QStringLiteral("1.8"));
    // The ground level at the node is 118.2, hence 118.2 - 1.8 = 116.4. The input has a point
    // whatever the locale, while the result is shown in the locale's own form.
    EXPECT_EQ(card->GlubinaAbsEdit->text(), l.toString(116.4));
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The id is written out here, so the check holds only while УК-1 has id 12400 in the demo
    // data.
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT GlubinaIn FROM DrainGlubins WHERE IdObject = 1 AND Id = 12400")).toDouble(), 1.8);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT DopInfo FROM UzInfo WHERE IdObject = 1 AND Id = 12400")).toString(),
              QStringLiteral("Узел на выпуске"));
}

TEST_F(Scenario, TickADropWellsBoosterStationAndSeeItsIconDrawnThenUntickIt)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Сеть водоотведения")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *well = ByCaption(obDrKolodec, QStringLiteral("ПК-1"));
    ASSERT_NE(well, nullptr);
    Bring(well);
    // The point is computed once, after the well is brought into view, and serves the clicks and
    // the pictures alike. The view must not move in between, or the pictures would show different
    // places.
    const QPoint at = ScreenOf(well);
    // What is drawn around the well, compared pixel by pixel with an earlier picture.
    auto around = [&] { return BoxImage().copy(QRect(at - QPoint(30, 30), QSize(61, 61))); };
    // Counts the differing pixels. The loops run over the size of A, so both pictures must be
    // equally large; here each is 61 by 61.
    auto changed = [](const QImage &A, const QImage &B) {
        int n = 0;
        for (int y = 0; y < A.height(); ++y)
            for (int x = 0; x < A.width(); ++x)
                n += A.pixel(x, y) != B.pixel(x, y);
        return n;
    };
    // Taken before the card is first opened, as the reference for both the drawn and the removed
    // icon.
    const QImage before = around();
    const int id = well->Id();
    auto open = [&]() -> TDrKolodecForm * {
        DoubleClick(at);
        Idle(50);
        return dynamic_cast<TDrKolodecForm *>(WindowCaptioned(QStringLiteral("Паспорт: Перепадный колодец")));
    };
    TDrKolodecForm *card = open();
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(card->PNSGB->isEnabled());
    // A check box reacts only over its indicator and label, so the click goes near the left edge;
    // the middle of a wide box could miss them.
    QTest::mouseClick(card->IsNasosCB, Qt::LeftButton, {}, QPoint(4, card->IsNasosCB->height() / 2));
    EXPECT_TRUE(card->PNSGB->isEnabled());
    QTest::keyClick(card->IsNasosCB, Qt::Key_Return, Qt::ControlModifier);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IsNas FROM DrainKolodec WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 1);
    // The condition takes a new picture each time it is evaluated. More than 20 of the 3721 pixels
    // must differ, so a few stray ones do not pass for an icon.
    EXPECT_TRUE(Until([&] { return changed(before, around()) > 20; })) << "the pumping station's icon drawn";

    card = open();
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // The reopened card must show the tick that was saved, otherwise the next click would set it
    // instead of clearing it.
    EXPECT_TRUE(card->IsNasosCB->isChecked());
    QTest::mouseClick(card->IsNasosCB, Qt::LeftButton, {}, QPoint(4, card->IsNasosCB->height() / 2));
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    // The flag is read from Schem this time, while the tick was checked in DrainKolodec; the save
    // has to keep both tables in step.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IsNas FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 0);
    // Not one pixel may differ from the first picture, so a leftover frame or highlight fails this
    // as well as a leftover icon.
    EXPECT_TRUE(Until([&] { return changed(before, around()) == 0; })) << "the icon gone";
}

TEST_F(Scenario, ClearAnInspectionWellsMarkAndItsDepthBecomesTheGroundLevel)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Сеть водоотведения")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *well = ByCaption(obDrSeeWell, QStringLiteral("СК-2"));
    ASSERT_NE(well, nullptr);
    Bring(well);
    DoubleClick(ScreenOf(well));
    Idle(50);
    auto *card = dynamic_cast<TDrSeeWellForm *>(WindowCaptioned(QStringLiteral("Паспорт: Смотровой колодец")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // hasFocus() is true only in the active window, while focusWidget() also names the field in an
    // inactive one, so either answer is accepted.
    EXPECT_TRUE(card->NameEdit->hasFocus() || card->focusWidget() == card->NameEdit);
    card->GlubinaAbsEdit->setFocus();
    card->GlubinaAbsEdit->selectAll();
    QTest::keyClick(card->GlubinaAbsEdit, Qt::Key_Delete);
    // Deleting the selected text does not leave the field empty: it turns into 0, and the depth is
    // then 120 - 0 = 120, the whole ground level.
    EXPECT_EQ(card->GlubinaAbsEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(card->GlubinaEdit->text(), QStringLiteral("120"));
    card->LukCB->setFocus();
    // One step down the list is expected to be stored as 1 in Luk.
    QTest::keyClick(card->LukCB, Qt::Key_Down);
    QTest::keyClick(card->LukCB, Qt::Key_Return, Qt::ControlModifier);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT GlubinaIn FROM DrainGlubins WHERE IdObject = 1 AND Id = ?"), {well->Id()}).toDouble(), 120);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Luk FROM DrainSeeWell WHERE IdObject = 1 AND Id = ?"), {well->Id()}).toInt(), 1);
}
