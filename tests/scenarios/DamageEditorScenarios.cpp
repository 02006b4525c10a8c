// The demo user opens the accidents of the pipe between ТК-2 and ТК-4 from its card, edits the
// record a cut-off task wrote in its damage card ("Характер нарушения", "Готово"): sqlite3 shows
// the field changed and the documents untouched; a record typed in by hand is added through the
// short editor and a cancelled new one leaves nothing.
#include "ScenarioKit.h"
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "analysis/damage/UchDamEditForm.h"
#include "analysis/damage/UchDamGlobEditForm.h"
#include "cards/pipe/PipeDat.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectsArr.h"
#include "platform/TreeGrid.h"
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace {

using Scenario = TScenario;

// Chooses the combo's item with that text by keys.
bool ChooseHarakterByKeys(QComboBox *Box, const QString &Text)
{
    // Goes to the item the way a user would: Home to the first item, then Down once per step, so
    // an item at index 2 takes two presses. A text that is not in the list returns false before
    // any key is sent, and the final comparison catches keys that did not arrive.
    Box->setFocus();
    const int target = Box->findText(Text);
    if (target < 0)
        return false;
    QTest::keyClick(Box, Qt::Key_Home);
    for (int i = 0; i < target; ++i)
        QTest::keyClick(Box, Qt::Key_Down);
    return Box->currentIndex() == target;
}

// The button of a window with that caption; none when missing.
QPushButton *ButtonCaptioned(QWidget *W, const QString &Text)
{
    // Returns the first match among all descendants, so the caption should be unique within the
    // window.
    for (QPushButton *b : W->findChildren<QPushButton *>())
        if (b->text() == Text)
            return b;
    return nullptr;
}

} // namespace

// Takes a printout of the stored record before and after the edit. Apart from its first field the
// two must be identical, which is how an unwanted write to any listed column is noticed.
TEST_F(Scenario, TheDamageCardOfAPipeWritesOnlyWhatTheUserChanged)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    const auto idOf = [&](const char *cod) {
        return Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(cod)}).toInt();
    };
    // The pipe is found by its two ends in this order; with the ends swapped the query would find
    // nothing and the id would be 0.
    const int pipeId = Server()
                           .Scalar(QStringLiteral("SELECT Id FROM Uchastki WHERE IdObject = 1 AND Nusel = ? AND Kusel = ?"),
                                   {idOf("ТК-2"), idOf("ТК-4")})
                           .toInt();
    const int full = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM UchDam WHERE IdObject = 1 AND IdPipe = ? AND FromPassport = 0"), {pipeId}).toInt();
    ASSERT_GT(full, 0);
    // The row is read from the database file by a separate process, so the check does not depend
    // on the program's own reading. Python's repr keeps 0, 0.0, None and an empty text apart. Any
    // failure gives an empty string.
    const auto stored = [&] {
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral("-c"),
                                             QStringLiteral("import sqlite3, sys\nc = sqlite3.connect(sys.argv[1])\n"
                                                            "print(repr(c.execute('SELECT Harakter, Temp, Zads, Potrs, SlivZads, Potr1, People, "
                                                            "PoteriR, Data, DateEnd, FromPassport FROM UchDam WHERE IdObject = 1 AND Id = ?', "
                                                            "(int(sys.argv[2]),)).fetchone()))"),
                                             Server().DatabasePath(), QString::number(full)});
        return py && py->ExitCode == 0 ? py->Out.trimmed() : QString();
    };
    const QString before = stored();
    // The four characters "(0, " are cut off and replaced at the end: "(0, 5, ..." must become
    // "(2, 5, ...". This check makes that cut valid and also rejects the empty string of a failed
    // read.
    ASSERT_TRUE(before.startsWith(QStringLiteral("(0, ")));
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // The info mode is switched on first; the click on the pipe below is expected to open its
    // card.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *pipe = ObjectsManadger->Objects(obTruba)->Find(pipeId);
    ASSERT_NE(pipe, nullptr);
    const TRealPoint c = static_cast<TPolyPixObject *>(pipe)->GetCenterLine();
    Click(ScreenOf(c.X, c.Y));
    auto *card = dynamic_cast<TPipeDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Трубопровод")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();

    // Filled inside the nested window handlers and compared after the list has closed. The row
    // counts start at -1, which no count from the database can equal, so a handler that gave up
    // early is noticed.
    QString source, harakter;
    int buildings = 0, rowsAfter = -1, rowsBefore = -1;
    {
        ModalDriver list([&](QWidget *w) {
            list.guard.start(60000); // the editors open inside this list
            auto *grid = w->findChild<TTreeGrid *>();
            QPushButton *add = ButtonCaptioned(w, QStringLiteral("Добавить")), *edit = ButtonCaptioned(w, QStringLiteral("Редактировать"));
            // An unexpected window is closed and not just left, because the click on DamBtn does
            // not return while a modal window is open.
            if (w->windowTitle() != QStringLiteral("Аварии на участке") || !grid || !add || !edit) {
                w->close();
                return;
            }
            rowsBefore = grid->TopCount();
            // The new record cancelled by "Отмена".
            {
                // Each editor opens inside the click on its button, so its driver must be built
                // first; the braces end one driver before the next is made.
                TModalOf<TUchDamEditForm> editor([](TUchDamEditForm *f) { QTest::mouseClick(f->CancelBtn, Qt::LeftButton); });
                QTest::mouseClick(add, Qt::LeftButton);
                EXPECT_TRUE(editor.seen);
            }
            // The record is looked up by id and focused after the cancelled addition, so that
            // "Редактировать" acts on this record and not on whichever row had the focus.
            for (int i = 0; i < grid->TopCount(); ++i)
                if (grid->TopNode(i)->Id == full)
                    grid->SetFocusedNode(grid->TopNode(i));
            {
                TModalOf<TUchDamGlobEditForm> editor([&](TUchDamGlobEditForm *f) {
                    // Read while the editor is open, since its widgets are not to be used once it
                    // has closed.
                    source = f->IstokCapEdit->text();
                    buildings = f->PotrsVST->TopCount();
                    ChooseHarakterByKeys(f->HarakterCB, QStringLiteral("плановый ремонт"));
                    harakter = f->HarakterCB->currentText();
                    QTest::mouseClick(f->OkBtn, Qt::LeftButton);
                });
                QTest::mouseClick(edit, Qt::LeftButton);
                EXPECT_FALSE(editor.timedOut);
            }
            rowsAfter = grid->TopCount();
            w->close();
        });
        QTest::mouseClick(card->DamBtn, Qt::LeftButton);
        EXPECT_FALSE(list.timedOut);
    }
    EXPECT_EQ(source, QStringLiteral("Котельная №1"));
    EXPECT_EQ(buildings, 3); // two buildings and "ИТОГО"
    EXPECT_EQ(harakter, QStringLiteral("плановый ремонт"));
    EXPECT_EQ(rowsAfter, rowsBefore);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // Only Harakter moved: the temperature, documents, counts, estimate and dates are as stored.
    EXPECT_EQ(stored(), QStringLiteral("(2, ") + before.mid(4));
    // The list and the table must agree on the number of records, which also shows that the
    // cancelled new record was not stored.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM UchDam WHERE IdObject = 1 AND IdPipe = ?"), {pipeId}).toInt(), rowsBefore);
}
