// Valve switching from the main window. The demo object keeps its switching journal: the demo
// user opens "Журнал положений запорной арматуры", refreshes it, opens "Переключения", finds ТК-2,
// closes an open supply valve by a double click on its state and records the event in the
// dialog (sqlite3: the opening 0 and one new journal row whose JSON python3 parses), then finds
// the event in the journal filtered by chamber. The viewer sees the journal without the changing
// buttons, and a write forced past them is refused.
#include "ScenarioKit.h"
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "analysis/damage/ArmSwitchInfoForm.h"
#include "analysis/damage/ArmSwitchJournalForm.h"
#include "analysis/damage/SwitchArmsForm.h"
#include "platform/TreeGrid.h"
#include "shell/server/ClientDataModul.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using Scenario = TScenario;

// A cell double-clicked as the user does: a click, then the double click.
void ArmScDoubleClickCell(TTreeGrid *Grid, TTreeNode *Node, int Column)
{
    // The mouse events go to viewport coordinates, so the row is scrolled into view before its
    // rectangle is read. A rectangle taken earlier would point to the row's old place.
    Grid->scrollTo(Grid->IndexOf(Node));
    const QPoint at = Grid->CellRect(Node, Column).center();
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

// Follows one switching from the journal window through the valve list and the dialog to the
// database, then back through the filtered journal. The journal window stays open behind the
// switching window, because its filter is used at the end.
TEST_F(Scenario, TheDispatcherClosesAValveOfTK2AndFindsItInTheJournal)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    // Set before the client starts, so the client opens an object that already keeps the journal.
    Server().Exec(QStringLiteral("UPDATE Objects SET IsARMJournal = 1 WHERE Id = 1"));
    const int tk2 = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ТК-2'")).toInt();
    // An open supply valve of ТК-2.
    const int valve = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Zadvizhki WHERE IdObject = 1 AND IdTK = ? AND Pod AND StepP > 0"), {tk2}).toInt();
    // MIN over no rows gives NULL, which toInt turns into 0. This one check therefore stops the
    // test both when ТК-2 is not found and when it has no open supply valve.
    ASSERT_GT(valve, 0);
    // Taken before the switching, so the later checks compare with this count and do not depend on
    // how many rows the demo data has.
    const int events = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ArmSwitchJournal")).toInt();

    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("Журнал положений запорной арматуры")));
    auto *journal = dynamic_cast<TArmSwitchJournalForm *>(WindowCaptioned(QStringLiteral("Журнал положений запорной арматуры")));
    ASSERT_NE(journal, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // The window opens with an empty list; the rows come with the first press of the refresh
    // button.
    EXPECT_EQ(journal->JournalVST->TopCount(), 0);
    QTest::mouseClick(journal->RefreshBtn, Qt::LeftButton);
    EXPECT_EQ(journal->JournalVST->TopCount(), events);

    QTest::mouseClick(journal->SwitchBtn, Qt::LeftButton);
    auto *sw = dynamic_cast<TSwitchArmsForm *>(WindowCaptioned(QStringLiteral("Переключение запорной арматуры")));
    ASSERT_NE(sw, nullptr);
    sw->TKNameEdit->setText(QStringLiteral("ТК-2"));
    // setText sends no key events, so it is this Return that starts the search.
    QTest::keyClick(sw->TKNameEdit, Qt::Key_Return);
    TTreeNode *chamber = sw->TKVST->FindById(tk2);
    ASSERT_NE(chamber, nullptr);
    sw->TKVST->scrollTo(sw->TKVST->IndexOf(chamber));
    QTest::mouseClick(sw->TKVST->viewport(), Qt::LeftButton, {}, sw->TKVST->CellRect(chamber, 0).center());
    ASSERT_EQ(sw->CurrentTK(), tk2);
    TTreeNode *row = nullptr;
    // The Id alone does not settle the row: it must also be on the supply side and must not come
    // from the scheme.
    for (TTreeNode *n : sw->ArmVST->Nodes())
        if (n->Id == valve && sw->ArmOf(n)->IsPod && !sw->ArmOf(n)->FromSchem)
            row = n;
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(sw->ArmVST->Text(row, 0).startsWith(QStringLiteral("[П]")));
    EXPECT_EQ(sw->ArmVST->Text(row, 1), QStringLiteral("открыта"));
    {
        // Set up before the double click, since the dialog is modal and has to be answered while
        // it is open. "seen" afterwards proves that it appeared at all.
        TModalOf<TArmSwitchInfoForm> dialog([](TArmSwitchInfoForm *d) {
            // The dialog shows the opening in percent, while the journal's JSON holds it as a
            // fraction: 100 here is 1 in "Old" below.
            EXPECT_EQ(d->OldEdit->text(), QStringLiteral("100"));
            EXPECT_EQ(d->NewEdit->text(), QStringLiteral("0"));
            // Eight pixels from the left edge at half height hits the box itself and not the empty
            // space beside its text.
            QTest::mouseClick(d->DateFactCB, Qt::LeftButton, {}, QPoint(8, d->DateFactCB->height() / 2));
            d->ReasonCB->setCurrentIndex(1);
            d->MasterEdit->setText(QStringLiteral("Кузнецов"));
            QTest::mouseClick(d->OkBtn, Qt::LeftButton);
        });
        ArmScDoubleClickCell(sw->ArmVST, row, 1);
        EXPECT_TRUE(dialog.seen);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT StepP FROM Zadvizhki WHERE IdObject = 1 AND Id = ?"), {valve}).toDouble(), 0.0);
    // The row is looked up again, so the check does not rely on the old node outliving the change
    // of the list.
    row = nullptr;
    for (TTreeNode *n : sw->ArmVST->Nodes())
        if (n->Id == valve && sw->ArmOf(n)->IsPod && !sw->ArmOf(n)->FromSchem)
            row = n;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(sw->ArmVST->Text(row, 1), QStringLiteral("закрыта"));
    // One new row; python3 reads its JSON.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ArmSwitchJournal")).toInt(), events + 1);
    // The database path arrives as argv[1] and the newest row is the one with the highest Id. The
    // date is only tested to be positive, as its value differs from run to run.
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral("-c"),
                                         QStringLiteral("import sqlite3, sys, json\nc = sqlite3.connect(sys.argv[1])\n"
                                                        "p = c.execute('SELECT Params FROM ArmSwitchJournal ORDER BY Id DESC LIMIT 1').fetchone()[0]\n"
                                                        "j = json.loads(p)\n"
                                                        "print(j['IdArm'], j['IdTK'], j['Old'], j['New'], j['IsPod'], j['InSchem'], j['MasterId'], j['FIOFact'], "
                                                        "j['DateFact'] > 0)\n"),
                                         Server().DatabasePath()});
    ASSERT_TRUE(py && py->ExitCode == 0);
    // For valve 7 in chamber 12 the expected line is "7 12 1 0 True False -1 Кузнецов True". The
    // -1 is the master's id that goes with a name typed by hand.
    EXPECT_EQ(py->Out.trimmed(), QStringLiteral("%1 %2 1 0 True False -1 Кузнецов True").arg(valve).arg(tk2));
    sw->close();

    // The journal filtered by the chamber: the new event at the end, closed to 0.
    auto *tkFilter = qobject_cast<QLineEdit *>(journal->FilterControls.at(0));
    ASSERT_NE(tkFilter, nullptr);
    // Typed in lower case on purpose: the filter has to find "ТК-2" whatever the case of the
    // letters.
    tkFilter->setText(QStringLiteral("тк-2"));
    QTest::mouseClick(journal->RefreshBtn, Qt::LeftButton);
    const int onTK2 = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ArmSwitchJournal WHERE IdTK = ?"), {tk2}).toInt();
    ASSERT_EQ(journal->JournalVST->TopCount(), onTK2);
    // The list runs from the oldest event to the newest, so the new one has the index onTK2 - 1.
    TTreeNode *last = journal->JournalVST->TopNode(onTK2 - 1);
    EXPECT_EQ(journal->JournalVST->Text(last, 0), QStringLiteral("ТК-2"));
    EXPECT_EQ(journal->JournalVST->Text(last, 10), QStringLiteral("0.00"));
    EXPECT_EQ(journal->JournalVST->Text(last, 11), QStringLiteral("Кузнецов"));
    journal->close();
}

// Checks the restriction at two levels: the window hides its changing buttons, and the server
// refuses the same changes when it is called directly.
TEST_F(Scenario, TheViewerReadsTheSwitchingJournalAndCannotWriteIt)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("Журнал положений запорной арматуры")));
    auto *journal = dynamic_cast<TArmSwitchJournalForm *>(WindowCaptioned(QStringLiteral("Журнал положений запорной арматуры")));
    ASSERT_NE(journal, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    QTest::mouseClick(journal->RefreshBtn, Qt::LeftButton);
    const int events = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ArmSwitchJournal")).toInt();
    EXPECT_EQ(journal->JournalVST->TopCount(), events);
    EXPECT_FALSE(journal->EditBtn->isVisible());
    EXPECT_FALSE(journal->DeleteBtn->isVisible());
    EXPECT_FALSE(journal->SwitchBtn->isVisible());
    // A deletion and an event forced past the window are refused by the server.
    int id = journal->JournalVST->TopNode(0)->Id;
    // The id belongs to a row that is in the journal, so the refusal is not due to a missing
    // record.
    EXPECT_ANY_THROW(DM->AppServer(QStringLiteral("ArmSwitchJournal"), {VarRef(id), QString(), 3}));
    int zero = 0;
    EXPECT_ANY_THROW(DM->AppServer(QStringLiteral("ArmSwitchJournal"), {VarRef(zero), QStringLiteral("{}"), 1}));
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ArmSwitchJournal")).toInt(), events);
    journal->close();
}
