// The temperature schedule window as a user meets it from "Расчет" -> "Температурный график" and
// from the boiler house card's "Темп. график": its periods, the table and curves rebuilt after a
// changed lower cut-off (checked against python3), the actual points, a period added and deleted,
// and the reader's window that stores nothing.
#include "ScenarioKit.h"
#include "ExternalTool.h"
#include "calc/RezhimForm.h"
#include "cards/heat/IstKotel.h"
#include "model/SchemObjectsArr.h"
#include "model/ObjectsManadger.h"
#include "platform/TreeGrid.h"
#include "shell/TempRezhim.h"
#include "shell/dialogs/SetPeriodForm.h"
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>

namespace {

using Scenario = TScenario;

// The window's supply column and break point recomputed by python3 from the stored schedule row:
// lines "t tau1", then "ns <outdoor temperature of the lower cut-off>".
QStringList PythonSchedule(double Tnvoz, double Tvvoz, double Tp, double To, double Tvh, double Tns, double Tvs)
{
    // At t = Tnvoz the load Q is 1 and the terms add up to exactly Tp, so the curve joins the
    // constant part for colder weather; at t = Tvvoz it is 0 and the result is Tvvoz. A cut-off of
    // 0 means there is none. The break point is searched by load: Q goes 1.1, 1.05, 1.0 and so on
    // down, and the step is halved with each turn until the temperature is within 0.001 of Tns.
    const QString script = QStringLiteral(R"(
import sys
Tnvoz, Tvvoz, Tp, To, Tvh, Tns, Tvs = map(float, sys.argv[1:8])
dt = (Tvh + To) / 2 - Tvvoz
def tau1(t):
    if t < Tnvoz:
        r = Tp
    else:
        Q = (Tvvoz - t) / (Tvvoz - Tnvoz)
        r = Tvvoz + Q ** 0.8 * dt + Q * ((Tp - To) - (Tvh - To) / 2)
    if Tvs != 0 and r >= Tvs: r = Tvs
    if Tns != 0 and r <= Tns: r = Tns
    return r
def by_load(Q):
    return Tvvoz + Q ** 0.8 * dt + Q * ((Tp - To) - (Tvh - To) / 2)
t0 = round(Tnvoz)
k = 0
while t0 + 0.5 * k <= 10:
    t = t0 + 0.5 * k
    print('%.1f %.1f' % (t, tau1(t)))
    k += 1
Q, step, d, diff = 1.0, 0.1, 1, 10.0
while diff > 0.001:
    Q += d * step
    v = by_load(Q)
    if d > 0 and v > Tns:
        step /= 2; d = -1
    elif d < 0 and v < Tns:
        step /= 2; d = 1
    diff = abs(v - Tns)
    if v < 0: break
print('ns %.3f' % (Tvvoz - (Tvvoz - Tnvoz) * Q))
)");
    QProcess p;
    QStringList args{QStringLiteral("-c"), script};
    // The order has to match the names unpacked from sys.argv in the script. Seventeen significant
    // digits carry a double over without loss, so rounding of the arguments cannot cause a
    // difference.
    for (double v : {Tnvoz, Tvvoz, Tp, To, Tvh, Tns, Tvs})
        args << QString::number(v, 'g', 17);
    p.start(QStringLiteral("python3"), args);
    p.waitForFinished(60000);
    // Skipping empty parts drops the piece after the last newline, so the list has one item per
    // printed line. If python3 does not run, the list is empty and the caller's size check fails.
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Replaces the text by keystrokes instead of setText, so the edit's own key handling runs and
// textEdited is emitted as for a user.
void TypeIntoScheduleEdit(QLineEdit *Edit, const QString &Text)
{
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClick(Edit, Qt::Key_Backspace);
    QTest::keyClicks(Edit, Text);
}

// Takes the text as displayed, from top-level nodes, so an index in the list is the row number in
// the grid.
QStringList TableColumn(const TTreeGrid *Grid, int Column)
{
    QStringList out;
    for (int i = 0; i < Grid->TopCount(); ++i)
        out << Grid->Text(Grid->TopNode(i), Column);
    return out;
}

} // namespace

TEST_F(Scenario, TheTemperatureScheduleRebuildsWithANewLowerCutOffAndStoresIt)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    const int source = ObjectsManadger->ActiveIstok.Id;
    ASSERT_GT(source, 0);
    // Reads one column of the source's row for network 1. A column name cannot be bound as a
    // parameter, so it is put into the text with arg, while the source id is bound. Each call
    // queries the server again, so it gives the state at that moment.
    const auto stored = [&](const char *Field) {
        return Server()
            .Scalar(QStringLiteral("SELECT %1 FROM IstokParams WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1").arg(QString::fromLatin1(Field)),
                    {source});
    };
    // The driver's function fills these while the window is open; they are declared before it so
    // that they outlive it.
    QStringList periods, supplyBefore, supplyAfter, nsShown;
    int linesBefore = 0, flowPoints = 0;
    bool readOnlyTns = false, calcEnabled = false;
    QString factOrder;
    ModalDriver drive([&](QWidget *w) {
        auto *f = dynamic_cast<TRezhimForm *>(w);
        if (!f)
            return;
        // The rows can arrive after the window is shown, so nothing is read until the table has
        // some.
        QTRY_VERIFY_WITH_TIMEOUT(f->TempsVST->TopCount() > 0, 10000);
        for (int i = 0; i < f->PeriodCB->count(); ++i)
            periods << f->PeriodCB->itemText(i);
        // The current text goes after the list items, which is why the expected list has three
        // entries and names "Настоящее время" twice.
        periods << f->PeriodCB->currentText();
        linesBefore = f->TempsVST->TopCount();
        // Kept to prove that the new cut-off really changes the supply column.
        supplyBefore = TableColumn(f->TempsVST, 1);
        readOnlyTns = f->TnsEdit->isReadOnly();
        calcEnabled = f->CalcBtn->isEnabled();
        // The lower cut-off 75 with a point typed as the other decimal mark, then "Построить".
        TypeIntoScheduleEdit(f->Tvod_nsEdit, QStringLiteral("75"));
        QTest::mouseClick(f->CalcBtn, Qt::LeftButton);
        // Read right after the click, so the rebuild has to be finished when the button's handler
        // returns.
        supplyAfter = TableColumn(f->TempsVST, 1);
        nsShown << f->TnsEdit->text();
        flowPoints = int(f->TotalFlowSer->count());
        // An actual point added at -5 and moved to its place among the demo's three.
        f->MainPC->setCurrentIndex(2);
        QTest::mouseClick(f->NewFactBtn, Qt::LeftButton);
        // The new point is expected to be the focused node, which is how the test finds the row to
        // edit.
        TTreeNode *n = f->FactChartVST->FocusedNode();
        if (n) {
            f->FactChartVST->SetFocusedNode(n);
            f->FactChartVST->setCurrentIndex(f->FactChartVST->IndexOf(n, 0));
            // A character typed on the grid opens the cell's editor; the check on "-" below makes
            // sure that this first key is not lost.
            QTest::keyClick(f->FactChartVST, Qt::Key_Minus);
            QLineEdit *ed = nullptr;
            // The editor is a child of the viewport. Hidden line edits are passed over, as they
            // are not the one being typed in.
            for (auto *line : f->FactChartVST->viewport()->findChildren<QLineEdit *>())
                if (line->isVisible())
                    ed = line;
            EXPECT_NE(ed, nullptr);
            if (ed) {
                EXPECT_EQ(ed->text(), QStringLiteral("-"));
                // Added to the minus already there, this gives -5, and Return commits it.
                QTest::keyClicks(ed, QStringLiteral("5"));
                QTest::keyClick(ed, Qt::Key_Return);
            }
        }
        // The points are kept from warm to cold, so among 0, -10 and -20 the new -5 belongs at
        // index 1. Waiting for both the count and the place covers the sorting as well as the
        // adding.
        QTRY_VERIFY_WITH_TIMEOUT(f->aFactRezhim.Count() == 4 && f->aFactRezhim.temps[1].NV == -5, 10000);
        for (const TFactTemp &p : f->aFactRezhim.temps)
            factOrder += QString::number(p.NV) + QLatin1Char(' ');
        // Escape closes the window; the stored values are read after that.
        QTest::keyClick(f, Qt::Key_Escape);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Температурный график")));
    QTRY_VERIFY_WITH_TIMEOUT(!drive.seen.isEmpty() && !QApplication::activeModalWidget(), 20000);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(periods, (QStringList{QStringLiteral("Настоящее время"), QStringLiteral("01.10.2025 - 30.04.2026"), QStringLiteral("Настоящее время")}));
    EXPECT_TRUE(readOnlyTns);
    EXPECT_TRUE(calcEnabled);
    // Design outdoor temperature -26: 73 lines from -26 to 10.
    EXPECT_EQ(linesBefore, 73);
    EXPECT_EQ(flowPoints, 73);
    EXPECT_NE(supplyBefore, supplyAfter);
    // The stored row: the new cut-off, its break point, the actual points in order.
    EXPECT_DOUBLE_EQ(stored("Tvod_ns").toDouble(), 75);
    // The trailing space comes from the loop, which adds one after every number.
    EXPECT_EQ(factOrder, QStringLiteral("0 -5 -10 -20 "));
    EXPECT_TRUE(stored("FactChart").toString().contains(QStringLiteral("\"NV\":-5")));
    // The other parameters come from the stored row, so python3 works from what the server holds,
    // while the cut-off is the value typed.
    const QStringList py = PythonSchedule(stored("Tnvoz").toDouble(), stored("Tvvoz").toDouble(), stored("Tvod_p").toDouble(),
                                          stored("Tvod_o").toDouble(), stored("Tvod_vhod").toDouble(), 75, stored("Tvod_vs").toDouble());
    // From -26 to 10 in steps of 0.5 there are 36 / 0.5 + 1 = 73 lines, and the "ns" line makes
    // 74.
    ASSERT_EQ(py.size(), 74) << py.join(QLatin1Char('|')).toStdString();
    // Compared as text, so the grid has to show one decimal place with a point, as the script
    // prints it. value(i) gives an empty string past the end, so a short column fails the
    // comparison without a crash.
    for (int i = 0; i < 73; ++i)
        EXPECT_EQ(supplyAfter.value(i), py[i].section(QLatin1Char(' '), 1, 1)) << i;
    // The last item is "ns" followed by the temperature; section takes the part after the space,
    // and the stored number is printed with three decimals to match.
    EXPECT_EQ(QString::asprintf("%.3f", stored("Tnvoz_ns").toDouble()), py[73].section(QLatin1Char(' '), 1, 1));
    // The edit has to show the same break point as the database, to the same three decimals.
    EXPECT_EQ(nsShown, QStringList{py[73].section(QLatin1Char(' '), 1, 1)});
    // Closing recomputed the main window's schedule with the new cut-off.
    EXPECT_EQ(TempRezhim.Tau1o_ns, 75);
}

// Two drivers are nested here: the outer one works in the schedule window, the inner one in the
// date dialog opened from it. Both dialogs are modal, so each driver is created before the click
// that opens its window.
TEST_F(Scenario, ASchedulePeriodAddedAndDeletedAgain)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    const int source = ObjectsManadger->ActiveIstok.Id;
    QStringList seen;
    ModalDriver drive([&](QWidget *w) {
        auto *f = dynamic_cast<TRezhimForm *>(w);
        if (!f)
            return;
        // The demo data has two entries in the list; the later counts of 3 and 2 build on that.
        QTRY_VERIFY_WITH_TIMEOUT(f->PeriodCB->count() == 2, 10000);
        // An end before the begin is refused; then a valid season.
        QStringList refusals;
        ModalDriver dates([&](QWidget *p) {
            auto *d = dynamic_cast<TSetPeriodForm *>(p);
            if (!d)
                return;
            // First 01.10.2027 to 01.09.2027, which has to be refused with the dialog left open.
            // Then the end alone is changed to 30.04.2028, so the second OK is accepted.
            d->DateBDTP->setDate(QDate(2027, 10, 1));
            d->DateEDTP->setDate(QDate(2027, 9, 1));
            QTest::mouseClick(d->OkBtn, Qt::LeftButton);
            // Copied between the two clicks, so it holds what the refusal said and nothing from
            // the accepted attempt.
            refusals = messages;
            d->DateEDTP->setDate(QDate(2028, 4, 30));
            QTest::mouseClick(d->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(f->AddPeriodBtn, Qt::LeftButton);
        // Three strings are added here and three more after the deletion; the check for a size of
        // 6 comes before the list is indexed.
        seen << refusals.join(QLatin1Char('|')) << f->PeriodCB->currentText() << QString::number(f->PeriodCB->count());
        // The new period is shown; its supply temperature changed, then the period deleted.
        TypeIntoScheduleEdit(f->Tvod_pEdit, QStringLiteral("140"));
        answer = true;
        QTest::mouseClick(f->DelPeriodBtn, Qt::LeftButton);
        seen << f->PeriodCB->currentText() << QString::number(f->PeriodCB->count()) << f->Tvod_pEdit->text();
        QTest::keyClick(f, Qt::Key_Escape);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Температурный график")));
    QTRY_VERIFY_WITH_TIMEOUT(!drive.seen.isEmpty() && !QApplication::activeModalWidget(), 20000);
    // The refusal is expected and already kept in seen, so it is taken out before checking that no
    // other message came up.
    messages.removeAll(QStringLiteral("Начальное значение периода не должно превышать конечное!"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(seen.size(), 6);
    EXPECT_EQ(seen[0], QStringLiteral("Начальное значение периода не должно превышать конечное!"));
    EXPECT_EQ(seen[1], QStringLiteral("01.10.2027 - 30.04.2028"));
    EXPECT_EQ(seen[2], QStringLiteral("3"));
    EXPECT_EQ(seen[3], QStringLiteral("Настоящее время"));
    EXPECT_EQ(seen[4], QStringLiteral("2"));
    // Nothing of the deleted period was saved, the open period kept its supply temperature.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokParamPeriods WHERE IdObject = 1 AND IdIstok = ?"), {source}).toInt(), 1);
    // The 140 typed for the added season must not reach the row of the open period, which still
    // has to hold 150.
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT Tvod_p FROM IstokParams WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1"), {source})
                         .toDouble(),
                     150);
}

TEST_F(Scenario, TheReaderSeesTheScheduleAndStoresNothing)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    // Joins four columns of every row into one string, so a change in one of them shows up. In
    // SQLite joining with NULL gives NULL, and group_concat skips it; without IFNULL a row with
    // one empty column would drop out of the comparison.
    const QString digest = QStringLiteral("SELECT group_concat(IFNULL(Tvod_ns, '') || IFNULL(Tnvoz_ns, '') || IFNULL(FactChart, '') || IFNULL(Veter, '')) "
                                          "FROM IstokParams");
    const QString before = Server().Scalar(digest).toString();
    QStringList seen;
    ModalDriver drive([&](QWidget *w) {
        auto *f = dynamic_cast<TRezhimForm *>(w);
        if (!f)
            return;
        QTRY_VERIFY_WITH_TIMEOUT(f->TempsVST->TopCount() > 0, 10000);
        // The flags are kept as "0" and "1": both buttons and the check box are disabled, the
        // cut-off edit is read-only, and its background is the grey of a locked field.
        seen << QString::number(f->CalcBtn->isEnabled()) << QString::number(f->NewFactBtn->isEnabled())
             << QString::number(f->Tvod_nsEdit->isReadOnly()) << QString::number(f->UsetFactCB->isEnabled())
             << f->Tvod_nsEdit->palette().color(QPalette::Base).name();
        // Typing into the locked edit, switching the period there and back and closing the window
        // are done in turn; the stored data must be the same after them.
        QTest::keyClicks(f->Tvod_nsEdit, QStringLiteral("5"));
        f->PeriodCB->setCurrentIndex(1);
        f->PeriodCB->setCurrentIndex(0);
        QTest::keyClick(f, Qt::Key_Escape);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Температурный график")));
    QTRY_VERIFY_WITH_TIMEOUT(!drive.seen.isEmpty() && !QApplication::activeModalWidget(), 20000);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("#ebebeb")}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar(digest).toString(), before);
}

TEST_F(Scenario, TheBoilerHouseCardOpensTheScheduleAndItsClimateDataAreStored)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *source = nullptr;
    // The loop condition also covers a null array: source then stays null and the assertion below
    // stops the test.
    TSchemObjectsArr *arr = ObjectsManadger->Objects(obKotel);
    for (int i = 0; arr && i < arr->Count(); ++i)
        if ((*arr)[i]->Caption() == QStringLiteral("Котельная №1"))
            source = (*arr)[i];
    ASSERT_NE(source, nullptr);
    Click(CentreOfElem(source));
    // A card that did not open and a window of another class both give null here.
    auto *card = dynamic_cast<TIstKotelDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Источник теплоснабжения")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    QListWidget *nets = card->NetworksCheckLB;
    // The item's rectangle is in viewport coordinates, so the viewport gets the click. With the
    // first network chosen, the schedule button has to be enabled, which is asserted next.
    QTest::mouseClick(nets->viewport(), Qt::LeftButton, {}, nets->visualItemRect(nets->item(0)).center() + QPoint(20, 0));
    ASSERT_TRUE(card->TempGrafBtn->isEnabled());
    EXPECT_EQ(card->TempGrafBtn->toolTip(), QStringLiteral("Открыть форму редактирования температурного графика выбранной сети"));
    QStringList shown;
    ModalDriver drive([&](QWidget *w) {
        auto *f = dynamic_cast<TRezhimForm *>(w);
        if (!f)
            return;
        QTRY_VERIFY_WITH_TIMEOUT(f->TempsVST->TopCount() > 0, 10000);
        // Read before the typing below, so these are the values the window loaded.
        shown << f->VeterEdit->text() << f->KoefGruntEdit->text();
        TypeIntoScheduleEdit(f->VeterEdit, QStringLiteral("5"));
        QTest::keyClick(f, Qt::Key_Escape);
    });
    QTest::mouseClick(card->TempGrafBtn, Qt::LeftButton);
    // The results are checked once the schedule window is gone; the card is a separate window that
    // is still used for its Id.
    QTRY_VERIFY_WITH_TIMEOUT(!drive.seen.isEmpty() && QApplication::activeModalWidget() == nullptr, 20000);
    // The numbers are formatted with the current locale, so the check holds with a decimal comma
    // as well as with a point.
    EXPECT_EQ(shown, (QStringList{QLocale().toString(4.2), QLocale().toString(1.74)}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The card's own id names the source, which ties the stored row to the object that was clicked
    // on the scheme.
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT Veter FROM IstokParams WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1"),
                                     {card->Id()}).toDouble(),
                     5);
    // The other climate values stayed as they were.
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT KoefGrunt FROM IstokParams WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1"),
                                     {card->Id()}).toDouble(),
                     1.74);
}
