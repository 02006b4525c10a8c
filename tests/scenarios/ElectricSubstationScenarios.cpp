// The transformer substation's card as a user meets it: in "Инфо" on the electric network a
// click on ТП-1 opens "Паспорт: ТП/РП"; on "Тех. условия" a new condition with the point
// "Ввод 1" of power "2,75" is stored and listed (python3's json reads one such point with the
// number 2.75); focusing the other condition brings its additional conditions; on "ТО и ремонт" a
// deleted row goes after the question; "Распечатать" gives three pages.
#include "CardDrive.h"
#include "ExternalTool.h"
#include "ScenarioKit.h"
#include "TypeText.h"
#include "cards/electric/EL_TPDat.h"
#include "cards/electric/journals/EL_EditTU.h"
#include "cards/electric/journals/ElJournalGrid.h"
#include "cards/electric/journals/ElJsonGrid.h"
#include "platform/TreeGrid.h"
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

namespace {

using Scenario = TScenario;

void TpClickTab(QTabWidget *Tabs, QWidget *Page)
{
    QTabBar *bar = Tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Tabs->indexOf(Page)).center());
}

// A click on a row's first cell.
void TpClickRow(TTreeGrid *G, int Row)
{
    G->scrollTo(G->model()->index(Row, 0));
    QTest::mouseClick(G->viewport(), Qt::LeftButton, {}, G->visualRect(G->model()->index(Row, 0)).center());
}

// A cell clicked and typed into, then Enter.
void TpTypeIntoCell(QTableWidget *G, int Row, int Column, const QString &Text)
{
    QTest::mouseClick(G->viewport(), Qt::LeftButton, {}, G->visualRect(G->model()->index(Row, Column)).center());
    if (!G->indexWidget(G->currentIndex()))
        QTest::mouseDClick(G->viewport(), Qt::LeftButton, {}, G->visualRect(G->model()->index(Row, Column)).center());
    auto *e = qobject_cast<QLineEdit *>(G->indexWidget(G->currentIndex()));
    ASSERT_NE(e, nullptr);
    TypeText(e, Text);
    QTest::keyClick(e, Qt::Key_Return);
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(Scenario, ATechnicalConditionIsAddedOnTheSubstationCard)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Электрическая сеть")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *tp = ByCaption(obEL_TP, QStringLiteral("ТП-1"));
    ASSERT_NE(tp, nullptr);
    Bring(tp);
    Click(CentreOfElem(tp));
    Idle(50);
    auto *card = dynamic_cast<TEL_TPDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: ТП/РП")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(card->Id(), tp->Id());

    TpClickTab(card->PageControl, card->TUTS);
    ASSERT_EQ(card->PageControl->currentWidget(), card->TUTS);
    TTreeGrid *tu = card->TUGrid->Grid;
    ASSERT_EQ(tu->TopCount(), 2);
    const bool seen = DriveModal<TEl_EditTUForm>(card->TUGrid->AddBtn, [&](TEl_EditTUForm *d) {
        TypeText(static_cast<QLineEdit *>(d->Control(QStringLiteral("NumberEdit"))), QStringLiteral("ТУ-77/24"));
        TpTypeIntoCell(d->PivotsGrid->Grid, 0, 0, QStringLiteral("Ввод 1"));
        TpTypeIntoCell(d->PivotsGrid->Grid, 0, 1, QStringLiteral("2,75"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    ASSERT_TRUE(seen);
    ASSERT_TRUE(Until([tu] { return tu->TopCount() == 3; }));
    QStringList numbers;
    for (int i = 0; i < tu->TopCount(); ++i)
        numbers << tu->Text(tu->TopNode(i), 2);
    EXPECT_TRUE(numbers.contains(QStringLiteral("ТУ-77/24"))) << numbers.join(u'|').toStdString();
    const QString pivots = Server()
                               .Scalar(QStringLiteral("SELECT Pivots FROM EL_TU WHERE IdObject = 1 AND IdParent = ? AND Number = 'ТУ-77/24'"), {tp->Id()})
                               .toString();
    const auto py = RunExternalToolFull(QStringLiteral("python3"),
                                        {QStringLiteral("-c"), QStringLiteral("import json,sys\nd=json.loads(sys.stdin.read())['Pivots']\n"
                                                                              "print(len(d), d[0]['Name'], repr(d[0]['Power']))")},
                                        pivots);
    if (py)
        EXPECT_EQ(py->Out.trimmed(), QStringLiteral("1 Ввод 1 2.75")) << pivots.toStdString() << py->Err.toStdString();

    // The lower grid follows the focused condition.
    TpClickRow(tu, 0);
    EXPECT_TRUE(Until([card] { return card->DopTUGrid->Grid->TopCount() == 2; }));
    TpClickRow(tu, 1);
    EXPECT_TRUE(Until([card] { return card->DopTUGrid->Grid->TopCount() == 1; }));

    // A repair record deleted after the question: gone at once and on the server.
    TpClickTab(card->PageControl, card->RemontsTS);
    TTreeGrid *rem = card->RemontsTS->Grid;
    ASSERT_EQ(rem->TopCount(), 2);
    TpClickRow(rem, 0);
    const int gone = rem->FocusedNode() ? rem->FocusedNode()->Id : 0;
    ASSERT_GT(gone, 0);
    questions.clear();
    answer = true;
    QTest::mouseClick(card->RemontsTS->DelBtn, Qt::LeftButton);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Удалить выбранную запись?")});
    EXPECT_EQ(rem->TopCount(), 1);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM EL_TPRemontRecs WHERE IdObject = 1 AND Id = ?"), {gone}).toInt(), 0);

    // "Распечатать": the preview's PDF has three pages.
    const QString printed = PrintedCardText(card->PrintBtn);
    if (!printed.isEmpty()) {
        QStringList pages = printed.split(QLatin1Char('\f'));
        while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        EXPECT_EQ(pages.size(), 3) << printed.toStdString();
        EXPECT_TRUE(printed.contains(QStringLiteral("ТУ-77/24"))) << printed.toStdString();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}
