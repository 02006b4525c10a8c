// The reference book of normative heat-loss tables as the user reaches it: "Тепловые потери" →
// "Справочники" → "Нормативные тепловые потери". A two-pipe, a summed and a one-pipe table show
// their row layouts; a row typed into the one-pipe table's dialog is stored; wrong laying years
// give their two messages in order and store nothing; a new table is stored; deleting a summed
// table's row sends the layout it was listed in; a viewer sees only the refreshes and "Периоды".
#include "ScenarioKit.h"
#include "TreeGridDriver.h"
#include "TypeText.h"
#include "MethodRegistry.h"
#include "heatlosses/DvuPoteriForm.h"
#include "heatlosses/EditPotTable.h"
#include "heatlosses/OdnoPoteriForm.h"
#include "heatlosses/PoteriForm.h"
#include "platform/TreeGrid.h"
#include "shell/access/AccRules.h"
#include <algorithm>
#include <QComboBox>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using Scenario = TScenario;

// Reads the headers a grid has at this moment, in column order. The book reuses one rows grid for
// its tables and reshapes it on a click, so call this after selecting a table and before selecting
// the next.
QStringList Captions(TTreeGrid *Grid)
{
    QStringList out;
    for (int c = 0; c < Grid->ColumnCount(); ++c)
        out << Grid->Column(c).Caption;
    return out;
}

} // namespace

TEST_F(Scenario, NormLossTablesShowTheirLayoutsAndStoreTypedRows)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // The delete's arguments as the server gets them.
    QStringList deletes;
    // The current body is copied out before Replace, so the wrapper can record a delete and still
    // run it. Without the inner call the row would stay, and both the row count and the query by
    // Id below would fail.
    Server().Run([&](ServerEngine &e) {
        const ServerMethod body = e.Methods().Find(QStringLiteral("NormUchTeploPoteri"))->method;
        e.Methods().Replace(QStringLiteral("NormUchTeploPoteri"), [&deletes, body](MethodContext &c) {
            // Argument 3 tells the action, and 4 is the one the delete sends. Other calls of the
            // method pass through unrecorded, so the list holds deletes alone.
            if (c.Int(3) == 4)
                deletes << QStringLiteral("%1 %2 %3").arg(c.Int(0)).arg(c.Int(1)).arg(c.Int(2));
            return body(c);
        });
    });
    // The row is chosen by its Id before the book opens, so the test does not depend on the grid's
    // sorting. An empty table would give NULL, which toInt turns into 0 and the assertion below
    // stops.
    const int summedRow = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM NormUchTeploPoteri WHERE IdTable = 1")).toInt();
    const int summedRows = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM NormUchTeploPoteri WHERE IdTable = 1")).toInt();
    ASSERT_GT(summedRow, 0);
    // The checks inside the dialog callbacks run only if the dialog appears. These flags are
    // asserted at the end, so a dialog that never opened fails the test instead of passing
    // unnoticed.
    bool seenRow = false, seenBad = false, seenNew = false;
    QStringList twoPipe, summed, onePipe;
    {
        // The driver has to exist before the ribbon click at the end of this block, because that
        // click opens the modal book. What the callback reads goes into outer variables, as the
        // final comparisons run after the book has closed.
        TModalOf<TPoteriForm> book([&](TPoteriForm *w) {
            // The tables may arrive after the window is shown, hence the wait. An ASSERT here
            // leaves the callback, not the whole test.
            ASSERT_TRUE(Until([&] { return w->TablesVST->TopCount() >= 5; }));
            EXPECT_TRUE(w->AddRowBtn->isVisible());
            ClickNode(w->TablesVST, w->TablesVST->FindById(3));
            twoPipe = Captions(w->PoteriVST);
            EXPECT_EQ(w->PoteriVST->TopCount(), 4);
            ClickNode(w->TablesVST, w->TablesVST->FindById(1));
            summed = Captions(w->PoteriVST);
            EXPECT_EQ(w->PoteriVST->TopCount(), summedRows);
            // The summed table's row dialog hides the return losses.
            {
                bool hidden = false;
                TModalOf<TDvuPoteriForm> d([&](TDvuPoteriForm *r) {
                    // isHidden tells that the field itself was hidden. Testing isVisible instead
                    // would also be affected by whether its parents are on screen.
                    hidden = r->PoteriOEdit->isHidden();
                    EXPECT_EQ(r->windowTitle(), QStringLiteral("Редактирование записи"));
                    r->reject();
                });
                // This click also picks the row for the delete further down. The edit dialog is
                // rejected, so the row is unchanged and still the current one when the delete
                // button is pressed.
                ClickNode(w->PoteriVST, w->PoteriVST->FindById(summedRow));
                QTest::mouseClick(w->EditRowBtn, Qt::LeftButton);
                EXPECT_TRUE(hidden);
            }
            answer = true;
            QTest::mouseClick(w->DeleteRowBtn, Qt::LeftButton);
            EXPECT_EQ(w->PoteriVST->TopCount(), summedRows - 1);

            ClickNode(w->TablesVST, w->TablesVST->FindById(4));
            onePipe = Captions(w->PoteriVST);
            {
                TModalOf<TOdnoPoteriForm> d([&](TOdnoPoteriForm *r) {
                    seenRow = true;
                    EXPECT_EQ(r->windowTitle(), QStringLiteral("Новая запись"));
                    // The edit does not take the letter x: the stored row is looked up below with
                    // Diam = 125.
                    Retype(r->DiamEdit, QStringLiteral("1x25"));
                    Retype(r->TempEdit, QStringLiteral("65.5"));
                    Retype(r->PoteriEdit, QStringLiteral("31"));
                    QTest::mouseClick(r->btnOk, Qt::LeftButton);
                });
                QTest::mouseClick(w->AddRowBtn, Qt::LeftButton);
            }
            EXPECT_EQ(w->PoteriVST->TopCount(), 5);

            // Wrong years: both messages, nothing stored; then a good table.
            {
                TModalOf<TEditPotTable> d([&](TEditPotTable *t) {
                    EXPECT_EQ(t->ProklCB->currentText(), QStringLiteral("Канальная"));
                    EXPECT_EQ(t->TempLabel->text(), QStringLiteral("Температура грунта, °С:"));
                    // Index 2 switches the temperature label from ground to air, and the same
                    // number is expected in TipProkl after saving.
                    t->ProklCB->setCurrentIndex(2);
                    EXPECT_EQ(t->TempLabel->text(), QStringLiteral("Температура воздуха, °С:"));
                    Retype(t->CapEdit, QStringLiteral("Новая таблица"));
                    Retype(t->GodMinEdit, QStringLiteral("1990"));
                    Retype(t->GodMaxEdit, QStringLiteral("1980"));
                    // Cleared before each press of OK, so the exact list comparison covers that
                    // one attempt: first the particular reason, then the general save error.
                    messages.clear();
                    QTest::mouseClick(t->btnOk, Qt::LeftButton);
                    EXPECT_EQ(messages, (QStringList{QStringLiteral("Год конца периода не должен быть меньше года начала!"), QStringLiteral("Ошибка сохранения")}));
                    // An empty end year is a different case from 1980 before 1990 and has a
                    // message of its own.
                    t->GodMaxEdit->clear();
                    messages.clear();
                    QTest::mouseClick(t->btnOk, Qt::LeftButton);
                    EXPECT_EQ(messages, (QStringList{QStringLiteral("Указаны некорректные значения периода закладки!"), QStringLiteral("Ошибка сохранения")}));
                    // After two refused saves the dialog must still be open, so that the user can
                    // correct the year in place.
                    seenBad = t->isVisible();
                    messages.clear();
                    Retype(t->GodMaxEdit, QStringLiteral("2000"));
                    // Index 1 is expected in TipTable of the stored record. With 1990 to 2000 the
                    // period is now in order, so this press of OK closes the dialog.
                    t->TipTableCB->setCurrentIndex(1);
                    QTest::mouseClick(t->btnOk, Qt::LeftButton);
                    seenNew = !t->isVisible();
                });
                QTest::mouseClick(w->AddTableBtn, Qt::LeftButton);
            }
            w->close();
        });
        ClickRibbon(QStringLiteral("Тепловые потери"), QStringLiteral("Нормативные тепловые потери"));
        ASSERT_TRUE(book.seen);
        EXPECT_FALSE(book.timedOut);
    }
    EXPECT_EQ(twoPipe, (QStringList{QStringLiteral("Диаметр, мм"), QStringLiteral("Темп. под., °С"), QStringLiteral("Т/потери под., ккал/(м*ч)"),
                                    QStringLiteral("Темп. обр., °С"), QStringLiteral("Т/потери обр., ккал/(м*ч)")}));
    EXPECT_EQ(summed, (QStringList{QStringLiteral("Диаметр, мм"), QStringLiteral("Темп. под., °С"), QStringLiteral("Темп. обр., °С"),
                                   QStringLiteral("Т/потери сумм., ккал/(м*ч)")}));
    EXPECT_EQ(onePipe, (QStringList{QStringLiteral("Диаметр, мм"), QStringLiteral("Темп., °С"), QStringLiteral("Т/потери, ккал/(м*ч)")}));
    // The summed table's row went with the layout it was listed in.
    EXPECT_EQ(deletes, QStringList{QStringLiteral("%1 1 1").arg(summedRow)});
    EXPECT_FALSE(Server().Scalar(QStringLiteral("SELECT 1 FROM NormUchTeploPoteri WHERE Id = ?"), {summedRow}).isValid());
    EXPECT_TRUE(seenRow);
    // In SQL, joining NULL into a string makes the whole string NULL, so TempO is tested with IS
    // NULL, which gives 1. The typed 31 reads back as 31.0 because the column yields a real
    // number.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Diam || '|' || TempP || '|' || PoteriP || '|' || (TempO IS NULL) FROM NormUchTeploPoteri "
                                             "WHERE IdTable = 4 AND Diam = 125")).toString(),
              QStringLiteral("125.0|65.5|31.0|1"));
    EXPECT_TRUE(seenBad);
    EXPECT_TRUE(seenNew);
    // A count of one covers both sides: the two refused attempts left no record, and the accepted
    // one left a single record.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM NormUchTeploPoteriList WHERE Cap = 'Новая таблица'")).toInt(), 1);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT TipProkl || '|' || GodMin || '|' || GodMax || '|' || TipTable FROM NormUchTeploPoteriList "
                                             "WHERE Cap = 'Новая таблица'")).toString(),
              QStringLiteral("2|1990|2000|1"));
}

TEST_F(Scenario, NormLossTablesAtReadLevelShowOnlyRefreshesAndPeriods)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // The book's key read-only for this user.
    const QString key = QStringLiteral("spravochnik_normteplpoteri");
    // A binary search, which relies on AccRules being sorted by RuleName. For an absent key it
    // returns the next greater entry or the end, so the next line compares the name before the
    // rule is changed.
    auto it = std::lower_bound(AccRules.begin(), AccRules.end(), key, [](const TAccRules &r, const QString &v) { return r.RuleName < v; });
    ASSERT_TRUE(it != AccRules.end() && it->RuleName == key);
    // The level is changed in the program's own list, not in the database, and applied to the main
    // form before the book is opened.
    it->AccType = 1;
    form->ApplyAccessRules();
    QStringList visible;
    int tables = 0;
    {
        TModalOf<TPoteriForm> book([&](TPoteriForm *w) {
            // The result of the wait is not asserted here, so that the callback still reaches
            // close. A timeout shows up afterwards as zero tables.
            Until([&] { return w->TablesVST->TopCount() > 0; });
            tables = w->TablesVST->TopCount();
            // The search goes through nested widgets too, so a newly added button that stays
            // visible at this level will break the expected list. Buttons without text are named
            // by their tooltip.
            for (QPushButton *b : w->findChildren<QPushButton *>())
                if (b->isVisible())
                    visible << (b->text().isEmpty() ? b->toolTip() : b->text());
            w->close();
        });
        ClickRibbon(QStringLiteral("Тепловые потери"), QStringLiteral("Нормативные тепловые потери"));
        ASSERT_TRUE(book.seen);
    }
    EXPECT_GT(tables, 0);
    // findChildren follows the widget tree, not the screen, so both sides are compared in sorted
    // order.
    visible.sort();
    EXPECT_EQ(visible, (QStringList{QStringLiteral("Обновить"), QStringLiteral("Обновить содержимое таблицы"), QStringLiteral("Периоды")}));
}
