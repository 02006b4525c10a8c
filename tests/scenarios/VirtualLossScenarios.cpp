// The virtual networks of the heat losses as the user reaches them: "Тепловые потери" →
// "Виртуальные трубопроводы" opens the window with the demo group; a click shows its pipes,
// sorted numerically by length; a new pipe typed into its dialog (letters dropped, "." taken as
// the separator, Ctrl+Enter) is stored; a new group without a name is refused, then stored with
// no source as -1; a refresh keeps the focused pipe; a pipe in stored results is not deleted.
#include "ScenarioKit.h"
#include "TreeGridDriver.h"
#include "TypeText.h"
#include "heatlosses/EditVirtualTeploPoteriGroup.h"
#include "heatlosses/EditVirtualTeploPoteriPipe.h"
#include "heatlosses/FreeTeploPoteri.h"
#include "platform/TreeGrid.h"
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

namespace {

using Scenario = TScenario;

void ClickHeader(TTreeGrid *Grid, int Column)
{
    QHeaderView *h = Grid->header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(Column) + h->sectionSize(Column) / 2, h->height() / 2));
}

QStringList ColumnTexts(TTreeGrid *Grid, int Column)
{
    QStringList out;
    for (int i = 0; i < Grid->TopCount(); ++i)
        out << Grid->Text(Grid->TopNode(i), Column);
    return out;
}

} // namespace

TEST_F(Scenario, VirtualPipesAreListedAddedAndKeptWhenInUse)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Тепловые потери"), QStringLiteral("Виртуальные трубопроводы")));
    TFreeTeploPoteriForm *w = nullptr;
    ASSERT_TRUE(Until([&] { return (w = qobject_cast<TFreeTeploPoteriForm *>(WindowCaptioned(QStringLiteral("Тепловые потери - виртуальные сети")))); }));
    ASSERT_TRUE(Until([&] { return w->GroupsVST->TopCount() == 1; }));
    TTreeGrid *groups = w->GroupsVST, *pipes = w->PipesVST;
    EXPECT_EQ(groups->Text(groups->TopNode(0), 0), QStringLiteral("Квартальные сети"));
    EXPECT_EQ(groups->Text(groups->TopNode(0), 1), QStringLiteral("Котельная №1"));
    EXPECT_EQ(groups->Text(groups->TopNode(0), 3), QStringLiteral("Разводящие"));

    ClickNode(groups, groups->TopNode(0));
    ASSERT_EQ(pipes->TopCount(), 2);
    EXPECT_EQ(pipes->Text(pipes->TopNode(0), 3), QStringLiteral("канальная"));
    EXPECT_EQ(pipes->Text(pipes->TopNode(0), 4), QStringLiteral("отопительный период"));
    // "Длина,м под": the first click sorts descending, by number (text order would put 45 first).
    ClickHeader(pipes, 6);
    EXPECT_EQ(ColumnTexts(pipes, 0), (QStringList{QStringLiteral("12"), QStringLiteral("14")}));
    ClickHeader(pipes, 0);
    EXPECT_EQ(ColumnTexts(pipes, 0), (QStringList{QStringLiteral("14"), QStringLiteral("12")}));

    // A new pipe: letters are dropped from the node, "." becomes the separator, Ctrl+Enter saves.
    {
        TModalOf<TEditVirtualTeploPoteriPipeForm> dialog([&](TEditVirtualTeploPoteriPipeForm *d) {
            Retype(d->NCapEdit, QStringLiteral("2x7"));
            Retype(d->KCapEdit, QStringLiteral("28"));
            d->ProkladkaCB->setCurrentIndex(3);
            Retype(d->YearEdit, QStringLiteral("20x10"));
            Retype(d->DiamPEdit, QStringLiteral("100"));
            Retype(d->DlinaPEdit, QStringLiteral("33.25"));
            EXPECT_EQ(d->DlinaPEdit->text().size(), 5);
            QTest::keyClick(d->DlinaPEdit, Qt::Key_Return, Qt::ControlModifier);
        });
        QTest::mouseClick(w->AddParamBtn, Qt::LeftButton);
    }
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT NuselCap || '|' || KuselCap || '|' || Prokladka || '|' || Year || '|' || DiamP || '|' || DlinaP "
                                             "|| '|' || (DiamO IS NULL) || '|' || IsolP FROM VirtualTPPipes WHERE IdGroup = 14100 AND NuselCap = '27'"))
                  .toString(),
              QStringLiteral("27|28|3|2010|100.0|33.25|1|0"));
    ASSERT_EQ(pipes->TopCount(), 3);

    // A refresh keeps the focused pipe.
    ClickNode(pipes, pipes->FindById(14102));
    QTest::mouseClick(w->ParamsRefreshSB, Qt::LeftButton);
    ASSERT_NE(pipes->FocusedNode(), nullptr);
    EXPECT_EQ(pipes->FocusedNode()->Id, 14102);

    // A pipe in stored results stays; the user is told why.
    Server().Exec(QStringLiteral("INSERT INTO VirtualTPResults (IdObject, IdGroup, IdPipe, Stamp) VALUES (1, 14100, 14102, 1)"));
    messages.clear();
    answer = true;
    QTest::mouseClick(w->DeleteParamBtn, Qt::LeftButton);
    EXPECT_TRUE(questions.contains(QStringLiteral("Удаление текущей записи параметров трубопроводов! Продолжить?")));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Данная запись используется! Удаление не возможно!")});
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM VirtualTPPipes WHERE IdGroup = 14100")).toInt(), 3);
    EXPECT_EQ(pipes->TopCount(), 3);

    // A new group: no name is refused, then a name stores it with no source chosen (-1).
    messages.clear();
    {
        bool stayed = false;
        TModalOf<TEditVirtualTeploPoteriGroupForm> dialog([&](TEditVirtualTeploPoteriGroupForm *d) {
            EXPECT_EQ(d->IstoksCB->currentText(), QStringLiteral("не задан"));
            QTest::keyClick(d->CapEdit, Qt::Key_Return, Qt::ControlModifier);
            stayed = d->isVisible();
            Retype(d->CapEdit, QStringLiteral("Вводы"));
            Retype(d->TempGEdit, QStringLiteral("4.5"));
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(w->AddTypeBtn, Qt::LeftButton);
        EXPECT_TRUE(stayed);
    }
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Не указано наименование!"), QStringLiteral("Ошибка сохранения")}));
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IdIstok || '|' || TempG || '|' || (Hours IS NULL) FROM VirtualTPGroups WHERE Caption = 'Вводы'")).toString(),
              QStringLiteral("-1|4.5|1"));
    EXPECT_EQ(groups->TopCount(), 2);
    // The focused group stayed through the reload, and with it its pipes.
    ASSERT_NE(groups->FocusedNode(), nullptr);
    EXPECT_EQ(groups->FocusedNode()->Id, 14100);
    EXPECT_EQ(pipes->TopCount(), 3);
}
