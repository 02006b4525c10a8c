// The source balances and heat-supply radii as the demo user reaches them: "Теплоснабжение" →
// "Тепловые балансы" → "Обновить" with the rows equal to python3's reading of the database, the
// reserve chart copied through its context menu; "Схема теплоснабжения" → "Сводная по радиусам",
// "Характеристики источников" and "Радиусы теплоснабжения" with the year dialog.
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "ScenarioKit.h"
#include "analysis/energy/IstBalanceGraphForm.h"
#include "analysis/energy/IstokBalancesForm.h"
#include "analysis/energy/SchemaTeplosnabForm.h"
#include "analysis/energy/SelectYearForm.h"
#include "analysis/energy/SvTKRadiusesForm.h"
#include "model/ObjectsManadger.h"
#include "model/elements/TKam.h"
#include "platform/TreeGrid.h"
#include "shell/settings/TextHelpers.h"
#include "viewmodes/ViewModes.h"
#include <QAction>
#include <QApplication>
#include <QBarSet>
#include <QCheckBox>
#include <QChartView>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

namespace {

// Fixture whose expected numbers come from a python3 script that reads the test server's own
// database file, so they don't pass through the program's calculation code. A test drives a window
// with mouse and keyboard, asks Python() for the same data and compares the grid cell by cell.
// ClickCell() gives a grid row the focus as a user's click would.
struct HeatSupplyScenario : TScenario
{
    // Args go after the script path and the database path. The check is an EXPECT because an
    // ASSERT can't be used in a function that returns a value. If python3 can't be run the result
    // is a null document, whose object() and array() are empty, so callers must check sizes before
    // they trust the values.
    QJsonDocument Python(const QStringList &Args)
    {
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            QStringList{QStringLiteral(VELMOR_FIXTURES "/energy/heat_supply.py"), Server().DatabasePath()} + Args);
        EXPECT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        return py ? QJsonDocument::fromJson(py->Out.toUtf8()) : QJsonDocument();
    }
    // The click goes to the viewport because a Qt scroll area receives its mouse events there. The
    // centre of column 0 is the target.
    static void ClickCell(TTreeGrid *Grid, TTreeNode *Node)
    {
        QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Grid->CellRect(Node, 0).center());
    }
};

} // namespace

TEST_F(HeatSupplyScenario, TheUserRefreshesTheBalancesAndCopiesTheReserveChart)
{
    // Without python3 there is nothing to compare with, so the test is skipped rather than failed.
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Теплоснабжение"), QStringLiteral("Тепловые балансы")));
    Idle(20);
    auto *w = dynamic_cast<TIstokBalancesForm *>(WindowCaptioned(QStringLiteral("Тепловые балансы")));
    ASSERT_NE(w, nullptr);
    // The click lands near the left edge, on the check indicator, because the middle of a wide
    // check box can lie outside its clickable part. The next line makes sure that the box really
    // went off.
    QTest::mouseClick(w->FromCB, Qt::LeftButton, {}, QPoint(4, w->FromCB->height() / 2));
    ASSERT_FALSE(w->FromCB->isChecked());
    QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    // The demo's 2024/25 season starts a column; "По" is today.
    ASSERT_EQ(w->DateCaptions(), (QStringList{QStringLiteral("01.10.2024"), today}));
    ASSERT_EQ(w->IstokVST->TopCount(), 1);
    TTreeNode *top = w->IstokVST->TopNode(0);
    // The row's Id is the source's database id, which the script needs to pick the same source.
    const int source = top->Id;
    const QStringList iso{QStringLiteral("2024-10-01"), QDate::currentDate().toString(Qt::ISODate)};
    // The answer is an object keyed by ISO date, while the column captions use dd.MM.yyyy. Both
    // lists keep the same order, so iso[c] belongs to grid column c + 1, column 0 being the row's
    // name.
    const QJsonObject want = Python(QStringList{QStringLiteral("1"), QString::number(source), QStringLiteral("1"), QStringLiteral("balance")} + iso).object();
    for (int c = 0; c < 2; ++c) {
        const QJsonArray b = want.value(iso[c]).toArray();
        // A date missing from the script's answer gives an empty array and stops here, before its
        // items are read.
        ASSERT_EQ(b.size(), 4) << c;
        // The top row shows the percentage of the net value left after b[3]. With b[1] = 12, b[2]
        // = 2 and b[3] = 7.5 the net is 10 and the cell reads 100 - 75 = 25 with two decimals. A
        // net of zero or less shows 0, which also avoids a division by zero.
        const double netto = b[1].toDouble() - b[2].toDouble();
        EXPECT_EQ(w->IstokVST->Text(top, c + 1), QLocale().toString(netto > 0 ? 100 - 100 * b[3].toDouble() / netto : 0, 'f', 2)) << c;
        // The sixth child row shows b[3] itself, with three decimals in the locale's format.
        EXPECT_EQ(w->IstokVST->Text(top->Child(5), c + 1), QLocale().toString(b[3].toDouble(), 'f', 3)) << c;
    }

    // The reserve chart of the source row, copied as a bitmap through its context menu.
    ClickCell(w->IstokVST, top);
    // The chart is drawn for the focused row, so the click must have moved the focus before the
    // button is pressed.
    ASSERT_EQ(w->IstokVST->FocusedNode(), top);
    // Emptied first, so that an image found later was put there by the menu command and is not
    // left from before.
    QApplication::clipboard()->clear();
    QStringList menuItems;
    // The driver must exist before GraphBtn is clicked, because its callback works inside the open
    // dialog and closes it with accept().
    TModalOf<TIstBalanceGraphForm> chart([&](TIstBalanceGraphForm *g) {
        // Likewise set up before the event that opens the menu. The items are copied to the outer
        // list because this driver ends with the callback.
        TMenuDriver menu(QStringLiteral("Растровый файл (BitMap)"));
        // The menu key over the chart.
        QContextMenuEvent ev(QContextMenuEvent::Keyboard, QPoint(50, 50), g->Chart->mapToGlobal(QPoint(50, 50)));
        QApplication::sendEvent(g->Chart, &ev);
        menu.Wait();
        menuItems = menu.Items;
        // One bar for each of the two date columns.
        EXPECT_EQ(g->YellowSet->count(), 2);
        g->accept();
    });
    QTest::mouseClick(w->GraphBtn, Qt::LeftButton);
    // If the dialog never came up, the callback didn't run and the checks below would have nothing
    // to look at.
    ASSERT_TRUE(chart.seen);
    EXPECT_EQ(menuItems, (QStringList{QStringLiteral("Растровый файл (BitMap)"), QStringLiteral("Векторный файл (Metafile)")}));
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    // A pixel near the top edge must be the white background, so the chart wasn't copied on a
    // transparent or dark one.
    EXPECT_EQ(copied.pixelColor(copied.width() / 2, 3), QColor(Qt::white));
}

TEST_F(HeatSupplyScenario, TheUserOpensTheRadiusSummaryTheSchemeAndTheChamberRadii)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // The active source is the key for the script's query here and for the row check in the scheme
    // window further down.
    const int source = ObjectsManadger->ActiveIstok.Id;
    ASSERT_GT(source, 0);

    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема теплоснабжения"), QStringLiteral("Сводная по радиусам")));
    Idle(20);
    auto *r = dynamic_cast<TSvTKRadiusesForm *>(WindowCaptioned(QStringLiteral("Радиусы")));
    ASSERT_NE(r, nullptr);
    // Selecting the old text first makes the typed year replace it instead of being inserted into
    // it.
    r->YearFromEdit->selectAll();
    QTest::keyClicks(r->YearFromEdit, QStringLiteral("2020"));
    r->YearToEdit->selectAll();
    QTest::keyClicks(r->YearToEdit, QStringLiteral("2025"));
    QTest::mouseClick(r->RefreshBtn, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QJsonArray rows = Python({QStringLiteral("1"), QString::number(source), QStringLiteral("1"), QStringLiteral("radii"), QStringLiteral("2020"),
                                    QStringLiteral("2025")})
                                .array();
    // Equal counts are required before the loop, which takes a top node for each script row.
    ASSERT_EQ(r->RadiusVST->TopCount(), rows.size());
    // A fixed count keeps the test from passing when the grid and the script are both empty.
    EXPECT_EQ(rows.size(), 13);
    for (int i = 0; i < rows.size(); ++i) {
        // The script's rows carry two more leading items than the grid: column 0 is item 2 and
        // column 8 is item 10.
        EXPECT_EQ(r->RadiusVST->Text(r->RadiusVST->TopNode(i), 0), rows[i].toArray()[2].toString());
        EXPECT_EQ(r->RadiusVST->Text(r->RadiusVST->TopNode(i), 8), FloatToLocaleStr(rows[i].toArray()[10].toDouble()));
    }

    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема теплоснабжения"), QStringLiteral("Характеристики источников")));
    Idle(20);
    auto *s = dynamic_cast<TSchemaTeplosnabForm *>(WindowCaptioned(QStringLiteral("Схема теплоснабжения")));
    ASSERT_NE(s, nullptr);
    QTest::mouseClick(s->RefreshBtn, Qt::LeftButton);
    ASSERT_EQ(s->IstokVST->TopCount(), 1);
    EXPECT_EQ(s->IstokVST->TopNode(0)->Id, source);

    // The chamber radii of 2020 to 2025 on the schematic, then off again.
    QAction *view = nullptr;
    // The action is found by object name so that its enabled and checked state can be followed
    // while the command itself is given through the ribbon.
    for (QAction *a : form->Actions())
        if (a->objectName() == QLatin1String("acViewRadiuses"))
            view = a;
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isEnabled());
    // Set up before the ribbon click, since that click opens the year dialog and the callback has
    // to fill it.
    TModalOf<TSelectYearForm> years([](TSelectYearForm *d) {
        d->YearFromEdit->selectAll();
        QTest::keyClicks(d->YearFromEdit, QStringLiteral("2020"));
        d->YearToEdit->selectAll();
        QTest::keyClicks(d->YearToEdit, QStringLiteral("2025"));
        QTest::mouseClick(d->OkBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема теплоснабжения"), QStringLiteral("Радиусы теплоснабжения")));
    Idle(20);
    EXPECT_TRUE(years.seen);
    // The display mode set and the action's check mark must change together, both when switched on
    // here and when switched off below.
    EXPECT_TRUE(TKModes.Contains(tkRadius));
    EXPECT_TRUE(view->isChecked());
    auto *tk2 = dynamic_cast<TTKam *>(ByCaption(obTKam, QStringLiteral("ТК-2")));
    // The cast gives null both when no object has this caption and when it is of another type.
    ASSERT_NE(tk2, nullptr);
    // One radius for each year with both ends included: 2025 - 2020 + 1 = 6.
    EXPECT_EQ(tk2->Radiuses().size(), 6u);
    // The same command is a toggle, so a second click takes the mode away again.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема теплоснабжения"), QStringLiteral("Радиусы теплоснабжения")));
    Idle(20);
    EXPECT_FALSE(TKModes.Contains(tkRadius));
    EXPECT_FALSE(view->isChecked());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}
