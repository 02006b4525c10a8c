// The own-needs norms of the demo boiler house as a user meets them: its card's "НУР" opens the
// source's list; the demo norm opened, an April period added, a boiler's figures typed into the
// grid, "Расчет" showing what python3 works out, "Готово" storing one record whose Data python3
// reads with the typed figures; the viewer's list without a working "Добавить".
#include "NURCalcCheck.h"
#include "ScenarioKit.h"
#include "SourceCardDrive.h"
#include "analysis/energy/IstNURsForm.h"
#include "analysis/energy/IstokNURForm.h"
#include "analysis/energy/NURPeriodForm.h"
#include "cards/heat/IstKotel.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/TreeGrid.h"
#include "shell/settings/TextHelpers.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

using Scenario = TScenario;

// A row of the periods grid by its caption, under a parent row when one is given.
TTreeNode *NURGridRow(TTreeGrid *G, const QString &Caption, TTreeNode *Under = nullptr)
{
    // Returns the first match in the grid's node order, or null when there is none. With Under
    // given, direct children alone count, which tells apart rows whose short captions, such as a
    // boiler's "2", may repeat elsewhere.
    for (TTreeNode *n : G->Nodes())
        if (G->Text(n, 0) == Caption && (!Under || n->Parent() == Under))
            return n;
    return nullptr;
}

// A click on a grid cell as the user does it.
void ClickNURCell(TTreeGrid *G, TTreeNode *N, int Column)
{
    // The cell has to be scrolled into view first: its rectangle is in viewport coordinates, and
    // the centre of a cell outside the view would not be a point the click can hit.
    G->scrollTo(G->IndexOf(N, Column));
    QTest::mouseClick(G->viewport(), Qt::LeftButton, {}, G->CellRect(N, Column).center());
}

// Types a figure into a cell: a click focuses it, F2 opens its editor, Enter commits.
bool TypeNURCell(TTreeGrid *G, TTreeNode *N, int Column, const QString &Text)
{
    // An editor closed by the previous call may still be waiting for its deferred deletion.
    // Flushing it first keeps the findChild below from returning the old editor instead of the new
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ClickNURCell(G, N, Column);
    QTest::keyClick(G, Qt::Key_F2);
    auto *editor = G->viewport()->findChild<QLineEdit *>();
    // No editor means that the cell did not open for typing. The caller gets false, and no keys
    // are sent.
    if (!editor)
        return false;
    editor->selectAll();
    QTest::keyClicks(editor, Text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets work queued by the commit run before the next cell is clicked.
    QCoreApplication::processEvents();
    return true;
}

// Clicks the tab itself instead of setting the index. The tab is found from its page, so the order
// of the tabs may change without harm.
void ClickNURTab(QTabWidget *Tabs, QWidget *Page)
{
    QTabBar *bar = Tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Tabs->indexOf(Page)).center());
}

} // namespace

// The dialogs nest: the card's button opens the list, its edit button opens the editor, and the
// editor's button opens the period. Each driver is set up before the click that opens its dialog,
// and the values to be compared are copied to locals because the windows are closed by then.
TEST_F(Scenario, AddAnAprilPeriodToTheDemoNormCalculateAndStoreIt)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TIstKotelDatForm *card = OpenBoilerHouseCard(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const int source = card->Id();
    ASSERT_TRUE(card->NURBtn->isVisible());
    const int before = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokNUR WHERE IdObject = 1 AND IdIstok = ?"), {source}).toInt();
    QStringList listed, columns, results, expected;
    QString pythonError;
    bool listSeen = false, editorSeen = false, periodSeen = false;
    TModalOf<TIstNURsForm> list([&](TIstNURsForm *l) {
        listSeen = true;
        EXPECT_EQ(l->windowTitle(), QStringLiteral("НУР источника"));
        for (int i = 0; i < l->NURVST->TopCount(); ++i)
            listed << l->NURVST->Text(l->NURVST->TopNode(i), 0);
        // With no norm to open, the list is closed at once so that the card's click can return.
        // The flags asserted after it then fail the test.
        if (l->NURVST->TopCount() == 0)
            return l->reject();
        ClickNURCell(l->NURVST, l->NURVST->TopNode(0), 0);
        TModalOf<TIstokNURForm> editor([&](TIstokNURForm *e) {
            editorSeen = true;
            ClickNURTab(e->PageControl, e->SourceTS);
            // "Период" → "Новый": April, heating, 720 hours at 4,5 °С.
            ClickNURCell(e->PeriodsVST, NURGridRow(e->PeriodsVST, QStringLiteral("Период")), 0);
            TModalOf<TNURPeriodForm> period([&](TNURPeriodForm *p) {
                periodSeen = true;
                // The box counts from zero, so index 3 is April, which the stored document holds
                // as month 4.
                p->MonthCB->setCurrentIndex(3);
                p->HoursEdit->selectAll();
                QTest::keyClicks(p->HoursEdit, QStringLiteral("720"));
                p->TVozdEdit->selectAll();
                // The decimal sign must be the one of the current locale: where that is a comma,
                // the typed text is "4,5".
                QTest::keyClicks(p->TVozdEdit, QLocale().toString(4.5));
                QTest::mouseClick(p->OkBtn, Qt::LeftButton);
            });
            QTest::mouseClick(e->NewPeriodBtn, Qt::LeftButton);
            // Column 0 holds the row captions, so periods start at 1. Three demo periods and the
            // new one fill columns 1 to 4, which is why April is column 4 below.
            for (int c = 1; c < e->PeriodsVST->ColumnCount(); ++c)
                columns << e->PeriodsVST->Column(c).Caption;
            // The steam boiler's April figures.
            TTreeNode *kotels = NURGridRow(e->PeriodsVST, QStringLiteral("Котлы"));
            TTreeNode *boiler = kotels ? NURGridRow(e->PeriodsVST, QStringLiteral("2"), kotels) : nullptr;
            if (!boiler)
                return e->reject();
            const int april = 4; // the column of the fourth period
            // Pairs of a child row's index under the boiler and its figure. The script below reads
            // them back as B, NRastopG, NRastopH, NHours, G_ki and Q; rows 5 and 6 are left as
            // they are.
            const std::pair<int, double> figures[] = {{0, 310.5}, {1, 2}, {2, 1}, {3, 700}, {4, 5.25}, {7, 1850}};
            // Whole figures are typed without decimals and the others with two: 700 goes in as
            // 700, while 5.25 keeps its two digits after the separator.
            for (const auto &[row, value] : figures)
                EXPECT_TRUE(TypeNURCell(e->PeriodsVST, boiler->Child(row), april, FixedWithSeparator(value, value == int(value) ? 0 : 2)));
            QTest::mouseClick(e->CalcBtn, Qt::LeftButton);
            ClickNURTab(e->PageControl, e->ResultsTS);
            // Collected row by row, so with four periods item i takes places i*4 to i*4+3, and i*4
            // is its January.
            for (int i = 0; i < e->ResultsVST->TopCount(); ++i)
                for (int c = 1; c < e->ResultsVST->ColumnCount(); ++c)
                    results << e->ResultsVST->Text(e->ResultsVST->TopNode(i), c);
            // python3's items of the same document, with two decimals.
            const auto r = NURCalcByPython(e->NURData);
            // A failure is kept as text and asserted after the dialogs have closed, since an
            // ASSERT inside the callback would leave just the callback.
            if (!r || r->ExitCode != 0)
                pythonError = r ? r->Err : QStringLiteral("python3 absent");
            else {
                const QStringList lines = r->Out.trimmed().split(QLatin1Char('\n'));
                QVector<std::vector<double>> byPeriod;
                // The last output line is not a period's and is left out: five lines give four
                // periods.
                for (int p = 0; p + 1 < lines.size(); ++p)
                    byPeriod << NumbersOf(lines[p]);
                // python3 prints a line per period while the grid has a row per item, so the loops
                // are turned round to match the order of results. A line without exactly 15
                // numbers yields -1 and a visible mismatch instead of a read past its end.
                for (int i = 0; i < 15; ++i)
                    for (const auto &items : byPeriod)
                        expected << FixedWithSeparator(items.size() == 15 ? items[size_t(i)] : -1.0, 2);
            }
            // Pressed after the python3 calculation, because that needs the NURData of the open
            // editor.
            QTest::mouseClick(e->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(l->EditBtn, Qt::LeftButton);
        l->reject();
    });
    QTest::mouseClick(card->NURBtn, Qt::LeftButton);
    ASSERT_TRUE(listSeen && editorSeen && periodSeen);
    EXPECT_EQ(listed, QStringList{QStringLiteral("НУР котельной на 2025 год")});
    EXPECT_EQ(columns, (QStringList{QStringLiteral("Январь"), QStringLiteral("Март"), QStringLiteral("Март (н/о)"), QStringLiteral("Апрель")}));
    ASSERT_TRUE(pythonError.isEmpty()) << pythonError.toStdString();
    // Must be an ASSERT: the January loop below indexes results up to 56.
    ASSERT_EQ(results.size(), 15 * 4);
    EXPECT_EQ(results.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
    // The demo fills every item of its January.
    for (int i = 0; i < 15; ++i)
        EXPECT_NE(results[i * 4], FixedWithSeparator(0, 2)) << i;
    // One record, still; python3 reads the typed April figures from its Data.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokNUR WHERE IdObject = 1 AND IdIstok = ?"), {source}).toInt(), before);
    // A separate process opens the database file, so the stored JSON is checked without the
    // program's own reader. With -c the arguments start at sys.argv[1]: the path, then the
    // source's Id.
    const auto read = RunExternalToolFull(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import json, sqlite3, sys
c = sqlite3.connect(sys.argv[1])
rows = c.execute('SELECT Data FROM IstokNUR WHERE IdObject = 1 AND IdIstok = ?', (int(sys.argv[2]),)).fetchall()
d = json.loads(rows[0][0])
p = [x for x in d['periods'] if x['month'] == 4]
k = [r for r in p[0]['Kotels'] if r['Id'] == 2][0]
print(len(rows), len(d['periods']), p[0]['IsOtop'], *(float(x) for x in (p[0]['Hours'], p[0]['Temp'], k['B'])), k['NRastopG'], k['NRastopH'],
      *(float(x) for x in (k['NHours'], k['G_ki'], k['Q'])))
)"), Server().DatabasePath(), QString::number(source)});
    ASSERT_TRUE(read && read->ExitCode == 0) << (read ? read->Err.toStdString() : "python3 absent");
    // One record, four periods, heating on, then the typed figures. Most pass through float, so
    // 700 prints as 700.0, but the two start-up counts are printed as stored: a 2.0 there would
    // fail.
    EXPECT_EQ(read->Out.trimmed().toStdString(), "1 4 True 720.0 4.5 310.5 2 1 700.0 5.25 1850.0");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Scenario, TheViewerSeesTheBoilerHousesNormsWithoutAWorkingAdd)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    TIstKotelDatForm *card = OpenBoilerHouseCard(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(card->NURBtn->isVisible());
    const int before = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokNUR")).toInt();
    // The starting values are the failing ones, so the expectations below cannot pass if the list
    // never opens.
    int rows = -1;
    bool addWorks = true, delWorks = true;
    TModalOf<TIstNURsForm> list([&](TIstNURsForm *l) {
        rows = l->NURVST->TopCount();
        addWorks = l->AddBtn->isEnabled();
        delWorks = l->DelBtn->isEnabled();
        // The button is clicked although it should be disabled. The unchanged count over the whole
        // table then shows that nothing was added for any source.
        QTest::mouseClick(l->AddBtn, Qt::LeftButton);
        l->reject();
    });
    QTest::mouseClick(card->NURBtn, Qt::LeftButton);
    EXPECT_EQ(rows, 1);
    EXPECT_FALSE(addWorks);
    EXPECT_FALSE(delWorks);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokNUR")).toInt(), before);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}
