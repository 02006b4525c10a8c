// The water network's equipment cards as a user meets them from "Инфо": a valve added at a well
// with its opening and drawn on the pipe end, the regulator's set head stored and its fill in the
// regulator mode, the valve's state stored.
#include "ScenarioKit.h"
#include "TypeText.h"
#include "cards/common/ValveSideFrame.h"
#include "cards/water/HydroKolodecForm.h"
#include "cards/water/RegulHydroDat.h"
#include "cards/water/TKHydroZadDat.h"
#include "cards/water/ZadHydroDat.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/NetEdge.h"
#include "platform/TreeGrid.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>

namespace {

using Scenario = TScenario;

// Clicks the tab by its caption, so the test doesn't depend on the page order. A caption that
// matches no tab clicks nothing and reports nothing, so the caller has to check that the page it
// wanted came up.
void ShowWellPage(QTabWidget *Pages, const QString &Caption)
{
    QTabBar *bar = Pages->tabBar();
    for (int i = 0; i < Pages->count(); ++i)
        if (Pages->tabText(i) == Caption)
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
}

// Pixels that differ between two pictures within Radius of At.
int WellPixelsDiffering(const QImage &A, const QImage &B, QPoint At, int Radius)
{
    // The area is a square, not a circle: Radius 30 compares up to 61 x 61 = 3721 pixels. Points
    // outside either picture are skipped, so an At near the edge just compares fewer.
    int n = 0;
    for (int dx = -Radius; dx <= Radius; ++dx)
        for (int dy = -Radius; dy <= Radius; ++dy) {
            const QPoint p = At + QPoint(dx, dy);
            if (A.rect().contains(p) && B.rect().contains(p))
                n += A.pixel(p) != B.pixel(p);
        }
    return n;
}

} // namespace

TEST_F(Scenario, AddAValveAtAWaterWellWithItsOpeningAndSeeItStoredAndDrawn)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Водопроводная сеть")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *well = ByCaption(obPozhGidr, QStringLiteral("ВК-2"));
    ASSERT_NE(well, nullptr);
    const int wellId = well->Id();
    // The pointer is kept for the whole test: it has no valve now, and the last checks look at the
    // same object again to show that saving updated it in place.
    auto *pipe = dynamic_cast<TNetEdge *>(ObjectsManadger->Objects(obHVSTruba)->Find(13103));
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(pipe->ZadN(), nullptr) << "no valve at the new pipe's end yet";
    Bring(well);
    // Taken after Bring and before the card opens, so that it shows the well in view but still
    // without the new valve.
    const QImage before = BoxImage();
    DoubleClick(CentreOfElem(well));
    Idle(50);
    auto *card = dynamic_cast<THydroKolodecForm *>(WindowCaptioned(QStringLiteral("Паспорт: Водопроводный колодец")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(card->RashodPanel->isVisibleTo(card)) << "a well with a fire hydrant shows head and flow";
    ShowWellPage(card->PageControl, QStringLiteral("Запорная арматура"));
    ASSERT_TRUE(card->ArmatVST->isVisible());
    ASSERT_EQ(card->ArmatVST->TopCount(), 3) << "two valves and one pipe end without";
    int greyRow = -1;
    // A row whose Id is 0 stands for a pipe end without a valve. If there is none, greyRow stays
    // -1 and the assertion below stops the test before the row is used.
    for (int i = 0; i < card->ArmatVST->TopCount(); ++i)
        if (card->ArmatVST->TopNode(i)->DataAs<TArmatNode>()->Id == 0)
            greyRow = i;
    ASSERT_GE(greyRow, 0);
    const QRect r = card->ArmatVST->CellRect(card->ArmatVST->TopNode(greyRow), 0);
    QTest::mouseClick(card->ArmatVST->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(ObjectsManadger->Objects(obHVSTruba)->Find(13103)->IsSelected()) << "the row's pipe selected";
    // With no valve in the row there is nothing to edit or delete, so only adding is on offer.
    EXPECT_TRUE(card->NewZBtn->isEnabled());
    EXPECT_FALSE(card->EditZBtn->isEnabled());
    EXPECT_FALSE(card->DelZBtn->isEnabled());
    // The driver closes any other window without a complaint, and then none of the checks inside
    // it run. This flag is what proves that the valve's own card came up.
    bool seen = false;
    {
        // Set up before the click on NewZBtn, because a modal dialog holds that click until it is
        // closed; the lambda does the user's part meanwhile.
        ModalDriver driver([&](QWidget *w) {
            auto *valve = dynamic_cast<TTKHydroZadDatForm *>(w);
            if (!valve) {
                w->close();
                return;
            }
            seen = true;
            EXPECT_EQ(valve->windowTitle(), QStringLiteral("Паспорт: Задвижка"));
            EXPECT_EQ(valve->POPageControl->count(), 1);
            valve->Pod.StepEdit->setFocus();
            // Selecting the old text makes the typed 30 replace it instead of being added to it.
            valve->Pod.StepEdit->selectAll();
            QTest::keyClicks(valve->Pod.StepEdit, QStringLiteral("30"));
            EXPECT_EQ(valve->Pod.StepTB->value(), 30);
            QTest::mouseClick(valve->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(card->NewZBtn, Qt::LeftButton);
        EXPECT_FALSE(driver.timedOut);
    }
    ASSERT_TRUE(seen);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    TTreeNode *added = nullptr;
    // Looked up by pipe rather than by greyRow, so the check holds even if the list is in another
    // order after the adding.
    for (TTreeNode *n : card->ArmatVST->Nodes())
        if (n->DataAs<TArmatNode>()->IdUch == 13103)
            added = n;
    ASSERT_NE(added, nullptr);
    EXPECT_GT(added->DataAs<TArmatNode>()->Id, 0);
    EXPECT_EQ(card->ArmatVST->Text(added, 2), QStringLiteral("30"));
    // 255 is red here because the low byte carries red, as in a Windows COLORREF; in Qt's QRgb the
    // same number would be blue.
    EXPECT_EQ(TTkDatForm::ArmatColor(*added->DataAs<TArmatNode>(), 2), 255) << "a partly open valve in red";
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    // The card works in percent and the table in fractions: 30 typed is stored as 0.3.
    EXPECT_DOUBLE_EQ(
        Server().Scalar(QStringLiteral("SELECT StepP FROM Zadvizhki WHERE IdObject = 1 AND IdTK = ? AND IdPipe = 13103"), {wellId}).toDouble(), 0.3);
    ASSERT_NE(pipe->ZadN(), nullptr) << "the pipe took its valve without a reload";
    // One changed pixel in the square around the well is enough; the shape of the drawn valve is
    // not checked.
    EXPECT_GT(WellPixelsDiffering(before, BoxImage(), ScreenOf(well), 30), 0) << "the valve drawn at the pipe end";
}

TEST_F(Scenario, SaveAWaterRegulatorsSetHeadAndAValvesStateFromTheirCards)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Водопроводная сеть")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *reg = ByCaption(obRegul, QStringLiteral("РВ-2"));
    ASSERT_NE(reg, nullptr);
    Bring(reg);
    DoubleClick(CentreOfElem(reg));
    Idle(50);
    auto *rc = dynamic_cast<TRegulHydroDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Регулятор")));
    ASSERT_NE(rc, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // Empty at the start, so the 12 read from the table later can only come from the typing.
    EXPECT_TRUE(rc->DBEdit3->text().isEmpty());
    rc->DBEdit3->setFocus();
    TypeText(rc->DBEdit3, QStringLiteral("12"));
    // Ctrl+Enter confirms the card in place of a click on its button; the zero passport count
    // below shows that it also closed.
    QTest::keyClick(rc->DBEdit3, Qt::Key_Return, Qt::ControlModifier);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT FixNaporP FROM RegulInfo WHERE IdObject = 1 AND Id = 13101")).toDouble(), 12);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT DiamP FROM RegulInfo WHERE IdObject = 1 AND Id = 13101")).toDouble(), 80) << "untouched";

    TSchemObject *zad = ByCaption(obZad, QStringLiteral("З-В1"));
    ASSERT_NE(zad, nullptr);
    Bring(zad);
    DoubleClick(CentreOfElem(zad));
    Idle(50);
    auto *zc = dynamic_cast<TZadHydroDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Задвижка")));
    ASSERT_NE(zc, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(zc->Side->StateCBox->currentText(), QStringLiteral("закр"));
    EXPECT_EQ(zc->Side->MarkaCBox->currentText(), QStringLiteral("Задвижка 30с41нж"));
    EXPECT_EQ(zc->Side->PrisoedCBox->currentText(), QStringLiteral("фланц."));
    // Setting the index from code emits currentIndexChanged but not activated, so the card must
    // take the choice from that signal or read the box when OK is pressed.
    zc->Side->StateCBox->setCurrentIndex(0);
    QTest::mouseClick(zc->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT StepP FROM ZadInfo WHERE IdObject = 1 AND Id = 13102")).toInt(), 0);
    // The diameter was not touched and must survive the save. It also shows that the row exists,
    // which the 0 above can't do alone, since an empty value converts to 0 as well.
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT DiamP FROM ZadInfo WHERE IdObject = 1 AND Id = 13102")).toDouble(), 150);
}
