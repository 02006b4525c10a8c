// The demo user opens "Аварийные ситуации" of the heating network, filters the summary to open
// damages, refreshes, opens a cut-off record through "Паспорт" and changes "Характер
// нарушения": sqlite3 shows the field changed and the documents untouched, the row its new text.
#include "ScenarioKit.h"
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "analysis/damage/SvUchDamageForm.h"
#include "analysis/damage/SvUchDamageHVSForm.h"
#include "analysis/damage/UchDamGlobEditForm.h"
#include "analysis/damage/UchDamHVSEditForm.h"
#include "model/ObjectsManadger.h"
#include "platform/TreeGrid.h"
#include "schemcore/ObjTypeParams.h"
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

using Scenario = TScenario;

// The damage ids of the summary's rows under their sources, in tree order.
QList<int> SvDamIds(const TSvUchDamageBase *f)
{
    // A node without a parent is a source row, so only nodes with a parent count as damages. The
    // list keeps the order of Nodes(), which lets the first scenario compare it directly with ids
    // ordered by SQL.
    QList<int> ids;
    for (TTreeNode *n : f->UchDamVST->Nodes())
        if (n->Parent())
            ids << n->Id;
    return ids;
}

} // namespace

TEST_F(Scenario, TheDamageSummaryFiltersOpensAndStoresARecord)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    // Reads the record in a separate python3 process, so the check rests on the database file and
    // not on what the form shows. The result is the printed tuple, such as "(0, ...". A failed run
    // gives an empty string and a missing record gives "None", and both fail the prefix checks
    // below.
    const auto stored = [&](int id) {
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral("-c"),
                                             QStringLiteral("import sqlite3, sys\nc = sqlite3.connect(sys.argv[1])\n"
                                                            "print(repr(c.execute('SELECT Harakter, Zads, Potrs, SlivZads, Temp, "
                                                            "CallStatus FROM UchDam WHERE IdObject = 1 AND Id = ?', (int(sys.argv[2]),)).fetchone()))"),
                                             Server().DatabasePath(), QString::number(id)});
        return py && py->ExitCode == 0 ? py->Out.trimmed() : QString();
    };
    const QString before = stored(13200);
    // Harakter is the first selected field, so the prefix "(0, " fixes its starting value at 0.
    // Without this the later change to 2 might be no change.
    ASSERT_TRUE(before.startsWith(QStringLiteral("(0, ")));
    // The open heating damages the server keeps, by python3 over the database.
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral("-c"),
                                         QStringLiteral("import sqlite3, sys\nc = sqlite3.connect(sys.argv[1])\n"
                                                        "print(','.join(str(r[0]) for r in c.execute('SELECT d.Id FROM UchDam d JOIN Schem s ON "
                                                        "s.IdObject = d.IdObject AND s.Id = d.IdPipe WHERE d.IdObject = 1 AND s.Tip = 2 AND "
                                                        "IFNULL(d.IsClosed, 0) = 0 ORDER BY d.Data, d.Id')))"),
                                         Server().DatabasePath()});
    ASSERT_TRUE(py && py->ExitCode == 0);
    QList<int> openIds;
    // Skipping empty parts turns an empty answer into an empty list; otherwise the single empty
    // part would become a damage with id 0.
    for (const QString &t : py->Out.trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts))
        openIds << t.toInt();
    ASSERT_TRUE(openIds.contains(13200));

    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("Аварийные ситуации")));
    auto *f = dynamic_cast<TSvUchDamageForm *>(WindowCaptioned(QStringLiteral("Сводная таблица по авариям на участках трубопроводов")));
    ASSERT_NE(f, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f->UchDamVST->TopCount(), 0);
    EXPECT_EQ(f->UchDamVST->ColumnCount(), 24);
    // The filter is chosen before the refresh, since the tree is still empty and the refresh loads
    // the rows. Button 1 has to match the SQL above, where a NULL IsClosed counts as open.
    QTest::mouseClick(f->IsClosedRG->button(1), Qt::LeftButton);
    QTest::mouseClick(f->RefreshBtn, Qt::LeftButton);
    ASSERT_EQ(f->UchDamVST->TopCount(), 1);
    EXPECT_EQ(f->UchDamVST->Text(f->UchDamVST->TopNode(0), 0), ObjectsManadger->ActiveIstok.Caption);
    // This compares order as well as content: the query sorts by Data and then Id, and the tree
    // has to list the damages in the same way.
    EXPECT_EQ(SvDamIds(f), openIds);

    // "Паспорт" on the cut-off record: "Характер нарушения" becomes "плановый ремонт".
    TTreeNode *row = f->UchDamVST->FindById(13200);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(f->UchDamVST->Text(row, 22), QStringLiteral("22.50"));
    EXPECT_EQ(f->UchDamVST->Text(row, 9), QStringLiteral("авария"));
    f->UchDamVST->SetFocusedNode(row);
    {
        // The driver is set up before the click on "Паспорт" because the modal editor has to be
        // operated and closed by this handler while it is open.
        TModalOf<TUchDamGlobEditForm> editor([](TUchDamGlobEditForm *e) {
            e->HarakterCB->setFocus();
            // Home moves to the first entry whatever was chosen before, and two Down keys then
            // reach index 2. That is the number expected in Harakter afterwards.
            QTest::keyClick(e->HarakterCB, Qt::Key_Home);
            QTest::keyClick(e->HarakterCB, Qt::Key_Down);
            QTest::keyClick(e->HarakterCB, Qt::Key_Down);
            QTest::mouseClick(e->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(f->PasportBtn, Qt::LeftButton);
        // If the click opened no editor the handler would never run; this check reports that
        // directly instead of leaving only a wrong database value to explain.
        EXPECT_TRUE(editor.seen);
    }
    const QString after = stored(13200);
    EXPECT_TRUE(after.startsWith(QStringLiteral("(2, "))) << after.toStdString();
    // mid(2) cuts the bracket and the one-digit Harakter, so "(0, 5" and "(2, 5" both leave ", 5".
    // The rest of the tuple must be equal, which shows that the save touched none of the other
    // selected fields. A two-digit value would break this cut.
    EXPECT_EQ(after.mid(2), before.mid(2));
    // The row is looked up again by id, so the check does not depend on a node pointer taken
    // before the save.
    row = f->UchDamVST->FindById(13200);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(f->UchDamVST->Text(row, 9), QStringLiteral("плановый ремонт"));
    f->close();
}

TEST_F(Scenario, TheWaterDamageSummaryFiltersAndOpensAWaterRecord)
{
    // The demo's two water damages put on the pipe the reservoir feeds first.
    Server().Exec(QStringLiteral("UPDATE UchDam SET IdPipe = 9500 WHERE IdObject = 1 AND Id IN (13201, 13202)"));
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Водопроводная сеть")));
    // The reservoir activated from its menu.
    TSchemObject *reservoir = ByCaption(GetObjTypeByTypeInd(74), QStringLiteral("РЧВ-1"));
    ASSERT_NE(reservoir, nullptr);
    // The element is brought into view first, because the right click below goes to its position
    // inside the window.
    Bring(reservoir);
    {
        TMenuDriver menu(QStringLiteral("Активировать"));
        Click(CentreOfElem(reservoir), Qt::RightButton);
        menu.Wait();
        ASSERT_TRUE(menu.Seen);
    }
    // The summary is opened only once the reservoir has become the active source; opening it
    // earlier could show the damages of another source.
    ASSERT_TRUE(Until([&] { return ObjectsManadger->ActiveIstok.Id == reservoir->Id(); }));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("Аварийные ситуации")));
    // The heating summary has the same caption, so the cast is what proves that the water form was
    // opened. A different form gives null and stops the scenario.
    auto *f = dynamic_cast<TSvUchDamageHVSForm *>(WindowCaptioned(QStringLiteral("Сводная таблица по авариям на участках трубопроводов")));
    ASSERT_NE(f, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(f->CheckCallStatusBtn->isVisible());
    // Finished ones: the closed water damage alone; then all: the open one too, heating ones never.
    QTest::mouseClick(f->IsClosedRG->button(2), Qt::LeftButton, {}, QPoint(8, f->IsClosedRG->button(2)->height() / 2));
    QTest::mouseClick(f->RefreshBtn, Qt::LeftButton);
    EXPECT_EQ(SvDamIds(f), QList<int>{13202}) << messages.join(QLatin1Char('|')).toStdString();
    QTest::mouseClick(f->IsClosedRG->button(0), Qt::LeftButton, {}, QPoint(8, f->IsClosedRG->button(0)->height() / 2));
    ASSERT_TRUE(f->IsClosedRG->button(0)->isChecked());
    QTest::mouseClick(f->RefreshBtn, Qt::LeftButton);
    // Only the set of damages matters here, so the ids are sorted before they are compared.
    QList<int> all = SvDamIds(f);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (QList<int>{13201, 13202}));
    TTreeNode *row = f->UchDamVST->FindById(13201);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(f->UchDamVST->Text(row, 10), QStringLiteral("Течь водопровода"));
    // "Паспорт" of a record typed in by hand: the simple water editor, left with "Отмена".
    f->UchDamVST->SetFocusedNode(row);
    {
        // Rejecting the dialog is the same as leaving with "Отмена"; the query below then confirms
        // that the stored description is still the one shown in the row.
        TModalOf<TUchDamHVSEditForm> editor([](TUchDamHVSEditForm *e) { e->reject(); });
        QTest::mouseClick(f->PasportBtn, Qt::LeftButton);
        EXPECT_TRUE(editor.seen);
    }
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Opisanie FROM UchDam WHERE IdObject = 1 AND Id = 13201")).toString(),
              QStringLiteral("Течь водопровода"));
    f->close();
}
