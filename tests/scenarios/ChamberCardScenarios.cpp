// The chamber card as a user meets it from "Инфо": the valves list with its pipe ends, a valve
// record deleted, the internal-scheme switch with the valve icon beside the chamber, the fields
// saved; the viewer's read-only card.
#include "ScenarioKit.h"
#include "TypeText.h"
#include "cards/common/SchemInCalcSwitch.h"
#include "cards/common/ValveSideFrame.h"
#include "cards/heat/TKZadDat.h"
#include "cards/heat/TkDat.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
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

// The caption comes as a UTF-8 literal and is converted before comparing. The result is null when
// the array is missing or holds no such chamber, and the first match otherwise.
TSchemObject *ChamberByCaption(const char *Caption)
{
    TSchemObjectsArr *arr = ObjectsManadger->Objects(obTKam);
    for (int i = 0; arr && i < arr->Count(); ++i)
        if ((*arr)[i]->Caption() == QString::fromUtf8(Caption))
            return (*arr)[i];
    return nullptr;
}

// Opens the card by a click on the chamber, so the caller must already be in a mode where a click
// opens cards. The result is null when no card came up or it is of another class.
TTkDatForm *OpenChamberCard(TScenario &S, TSchemObject *Tk)
{
    S.Click(S.ScreenOf(Tk));
    return dynamic_cast<TTkDatForm *>(S.WindowCaptioned(QStringLiteral("Паспорт: Камера")));
}

// Clicks the tab itself at the middle of its rectangle, as a user does. A caption that no tab has
// clicks nothing, so callers check the page's contents afterwards.
void ShowTkPage(QTabWidget *Pages, const QString &Caption)
{
    QTabBar *bar = Pages->tabBar();
    for (int i = 0; i < Pages->count(); ++i)
        if (Pages->tabText(i) == Caption)
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
}

// Clicks the row of the valves list at Index.
void ClickArmatRow(TTreeGrid *Grid, int Index)
{
    // Index counts the top rows from zero and must name an existing one. The grid is not scrolled
    // here, so the row has to be in view already.
    const QRect r = Grid->CellRect(Grid->TopNode(Index), 0);
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

// One chamber goes through three stages: a valve record is deleted and replaced by a half-open
// one, the switch is turned off and the card saved, then the switch is turned on again. The list,
// the database and the drawing are compared at the stages they concern.
TEST_F(Scenario, DeleteAChambersValveAndSwitchItsSchemeOutOfTheCalculationAndBack)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *tk = ChamberByCaption("ТК-1");
    ASSERT_NE(tk, nullptr);
    const int id = tk->Id();
    // The count serves twice: it must be above zero for the first row to have a record to delete,
    // and the list must show just as many rows before the deletion and after it.
    const int records = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1 AND IdTK = ?"), {id}).toInt();
    ASSERT_GT(records, 0);
    // The picture and the number of icons are taken before the card is opened, for comparison once
    // the switch is off.
    const QImage withIcon = BoxImage();
    const int picsBefore = tk->PicsCount();
    TTkDatForm *card = OpenChamberCard(*this, tk);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    ShowTkPage(card->PageControl, QStringLiteral("Запорная арматура"));
    ASSERT_TRUE(card->ArmatVST->isVisible());
    ASSERT_EQ(card->ArmatVST->TopCount(), records);
    EXPECT_TRUE(card->SchemInRaschet->Box->isChecked()) << "the demo's switch is on";
    // Focusing a valve row selects its pipe on the schematic; a record may be edited or deleted.
    ClickArmatRow(card->ArmatVST, 0);
    // A copy and not a pointer: the deletion changes the list, and the ids of the record and its
    // pipe are still needed afterwards.
    const TArmatNode first = *card->ArmatVST->FocusedNode()->DataAs<TArmatNode>();
    TSchemObject *pipe = ObjectsManadger->Objects(obTruba)->Find(first.IdUch);
    ASSERT_NE(pipe, nullptr);
    EXPECT_TRUE(pipe->IsSelected());
    // This pipe end already has a valve, so a new one is not offered; it becomes possible on the
    // same end once its record is gone.
    EXPECT_FALSE(card->NewBtn->isEnabled());
    EXPECT_TRUE(card->DelBtn->isEnabled());
    // Deleted after the user's yes: the pipe end stays as a grey row that only takes a new valve.
    QTest::mouseClick(card->DelBtn, Qt::LeftButton);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Продолжить удаление запорной арматуры?")});
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1 AND Id = ?"), {first.Id}).toInt(), 0);
    ASSERT_EQ(card->ArmatVST->TopCount(), records);
    // The row is searched for by its pipe and a zero Id, which marks an end without a record, so
    // its place in the list after the deletion does not matter.
    TTreeNode *grey = nullptr;
    for (TTreeNode *n : card->ArmatVST->Nodes())
        if (n->DataAs<TArmatNode>()->IdUch == first.IdUch && n->DataAs<TArmatNode>()->Id == 0)
            grey = n;
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(card->ArmatVST->Text(grey, 2), QString());
    // The buttons follow the focused row, so moving the focus is enough here and no click is
    // needed.
    card->ArmatVST->SetFocusedNode(grey);
    EXPECT_TRUE(card->NewBtn->isEnabled());
    EXPECT_FALSE(card->EditBtn->isEnabled());
    EXPECT_FALSE(card->DelBtn->isEnabled());
    // "Добавить" on the grey row: the valve card for a new record; its supply half open.
    {
        // The click on NewBtn waits until the valve card closes, so the card is filled in from
        // this callback, set up beforehand. A window of another class is closed unused, which ends
        // the wait.
        ModalDriver driver([](QWidget *w) {
            auto *valve = dynamic_cast<TTKZadDatForm *>(w);
            if (!valve) {
                w->close();
                return;
            }
            valve->Pod.NameEdit->setFocus();
            TypeText(valve->Pod.NameEdit, QStringLiteral("З-новая"));
            valve->Pod.StepEdit->setFocus();
            // The field may already hold a value; selecting it makes the typed 50 replace it
            // instead of joining it.
            valve->Pod.StepEdit->selectAll();
            QTest::keyClicks(valve->Pod.StepEdit, QStringLiteral("50"));
            QTest::mouseClick(valve->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(card->NewBtn, Qt::LeftButton);
        EXPECT_FALSE(driver.timedOut);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // A column's name cannot be bound like a value, so it is put into the query's text from this
    // fixed list. The results keep the list's order: added[0] is StepP, added[1] CapP and added[2]
    // StepO.
    QVariantList added;
    for (const char *f : {"StepP", "CapP", "StepO"})
        added << Server().Scalar(QStringLiteral("SELECT %1 FROM Zadvizhki WHERE IdObject = 1 AND IdTK = ? AND IdPipe = ?").arg(QLatin1String(f)),
                                 {id, first.IdUch});
    // The opening is typed in percent and stored as a fraction: 50 becomes 0.5, and the untouched
    // side's 1.0 is fully open.
    EXPECT_DOUBLE_EQ(added[0].toDouble(), 0.5);
    EXPECT_EQ(added[1].toString(), QStringLiteral("З-новая"));
    EXPECT_DOUBLE_EQ(added[2].toDouble(), 1.0) << "the return side untouched";
    TTreeNode *halfOpen = nullptr;
    for (TTreeNode *n : card->ArmatVST->Nodes())
        if (n->DataAs<TArmatNode>()->IdUch == first.IdUch)
            halfOpen = n;
    ASSERT_NE(halfOpen, nullptr);
    // An Id above zero tells that the row has a record again; the empty end had 0.
    EXPECT_GT(halfOpen->DataAs<TArmatNode>()->Id, 0);
    EXPECT_EQ(card->ArmatVST->Text(halfOpen, 2), QStringLiteral("50"));
    EXPECT_EQ(TTkDatForm::ArmatColor(*halfOpen->DataAs<TArmatNode>(), 2), 255) << "painted red";
    // The switch off and a new length: both stored, the valve icon gone from beside the chamber.
    QTest::mouseClick(card->SchemInRaschet->Box, Qt::LeftButton, {}, QPoint(4, card->SchemInRaschet->Box->height() / 2));
    ShowTkPage(card->PageControl, QStringLiteral("Параметры"));
    card->DBEdit2->setFocus();
    card->DBEdit2->selectAll();
    // Typed with a decimal comma, the length must reach the database as the number 3.5 and come
    // back to the field as "3,5".
    QTest::keyClicks(card->DBEdit2, QStringLiteral("3,5"));
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT InCalc FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 0);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Dlina FROM TkInfo WHERE IdObject = 1 AND Id = ?"), {id}).toDouble(), 3.5);
    EXPECT_LT(tk->PicsCount(), picsBefore);
    const QPoint at = ScreenOf(tk);
    // Counts the pixels that differ in a square of 81 by 81 around the chamber, so changes
    // elsewhere in the drawing do not matter. Points outside either image are left out, since
    // pixel() may be asked only for points inside.
    auto differing = [&](const QImage &A, const QImage &B) {
        int n = 0;
        for (int dx = -40; dx <= 40; ++dx)
            for (int dy = -40; dy <= 40; ++dy) {
                const QPoint p = at + QPoint(dx, dy);
                if (A.rect().contains(p) && B.rect().contains(p))
                    n += A.pixel(p) != B.pixel(p);
            }
        return n;
    };
    // This picture is the reference for both comparisons: with the earlier drawing here, and with
    // the one made after the switch is on again.
    const QImage without = BoxImage();
    EXPECT_GT(differing(withIcon, without), 0) << "the icon went from the drawing";
    // Ticked again: stored, and the icon is drawn again.
    card = OpenChamberCard(*this, tk);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->DBEdit2->text(), QStringLiteral("3,5"));
    EXPECT_FALSE(card->SchemInRaschet->Box->isChecked());
    ShowTkPage(card->PageControl, QStringLiteral("Запорная арматура"));
    // The click goes 4 pixels from the left edge at half height, onto the tick itself. The default
    // point is the widget's middle, which in a wide check box can lie past its text, where a click
    // does nothing.
    QTest::mouseClick(card->SchemInRaschet->Box, Qt::LeftButton, {}, QPoint(4, card->SchemInRaschet->Box->height() / 2));
    QTest::keyClick(card->SchemInRaschet->Box, Qt::Key_Return, Qt::ControlModifier);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT InCalc FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 1);
    EXPECT_GT(tk->PicsCount(), 0);
    // The comparison is with the drawing without the icon. The first picture would not serve,
    // because a half-open valve has replaced the deleted one since it was taken.
    EXPECT_GT(differing(BoxImage(), without), 0) << "the icon drawn again";
}

TEST_F(Scenario, TheViewerSeesTheChamberCardReadOnly)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *tk = ChamberByCaption("ТК-1");
    ASSERT_NE(tk, nullptr);
    // InCalc and Cod of all the chambers are joined into one string, so one comparison at the end
    // shows a change to either column in any of them.
    const QByteArray before = Server().Scalar(QStringLiteral("SELECT group_concat(InCalc || ',' || Cod) FROM Schem WHERE IdObject = 1 AND Tip = 3")).toByteArray();
    TTkDatForm *card = OpenChamberCard(*this, tk);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // Either way of locking the field is accepted, read-only or disabled.
    EXPECT_TRUE(card->NameEdit->isReadOnly() || !card->NameEdit->isEnabled());
    EXPECT_FALSE(card->TypeCBox->isEnabled());
    EXPECT_TRUE(card->SchemInRaschet->Box->isHidden()) << "the switch needs full scheme rights";
    ShowTkPage(card->PageControl, QStringLiteral("Запорная арматура"));
    // With a row focused, the disabled buttons below cannot be put down to an empty selection. A
    // list without rows is allowed, and the buttons must be disabled then too.
    if (card->ArmatVST->TopCount() > 0)
        ClickArmatRow(card->ArmatVST, 0);
    EXPECT_FALSE(card->NewBtn->isEnabled());
    EXPECT_FALSE(card->DelBtn->isEnabled());
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT group_concat(InCalc || ',' || Cod) FROM Schem WHERE IdObject = 1 AND Tip = 3")).toByteArray(), before);
}
