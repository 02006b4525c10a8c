// The source balances and the heat-supply radii: the figures of a balance and of a source's
// scheme as tables of cases, the year dialog, and the windows against the stand-in server with
// their rows equal to python3's reading of the database, the reserve colours by pixel probe, the
// charts' values, colours and labels, their clipboard pictures read back by independent tools, and
// the radius table's export with and without the identifier column.
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "TestLogin.h"
#include "UserTalk.h"
#include "WorkbookReadBack.h"
#include "analysis/energy/IstBalanceGraphForm.h"
#include "analysis/energy/IstNagrsGraphForm.h"
#include "analysis/energy/IstokBalancesForm.h"
#include "analysis/energy/SchemaTeplosnabForm.h"
#include "analysis/energy/SelectYearForm.h"
#include "analysis/energy/SvTKRadiusesForm.h"
#include "geo/SystemCoordinates.h"
#include "model/ObjectsManadger.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QCheckBox>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDateEdit>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QValueAxis>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <cmath>

namespace {

using TBalance = TIstokBalancesForm::TBalance;

// Checks the arithmetic of a balance on plain values, with no server or window. The four inputs
// are installed capacity, available capacity, own needs and connected load.
TEST(HeatSupplyFigures, TheBalanceRowsAndTheReserve)
{
    struct Case
    {
        TBalance b;
        // The six quantities stand in the order of their type numbers. In the first case the net
        // capacity is 27.5 - 0.5 = 27, and the reserve is 100 - 100 * 13.5 / 27 = 50. With a net
        // of 4 and a load of 6 the reserve falls to -50.
        double q[6], reserve;
    } const cases[] = {
        {{30, 27.5, 0.5, 13.5}, {30, 27.5, 0.5, 27, 100 * 0.5 / 27.5, 13.5}, 50},
        {{10, 0, 2, 1}, {10, 0, 2, -2, 0, 1}, 0},        // no available capacity: share and reserve 0
        {{10, 5, 5, 1}, {10, 5, 5, 0, 100, 1}, 0},       // nothing net
        {{10, 5, 1, 6}, {10, 5, 1, 4, 20, 6}, -50},      // overloaded
        {{0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0},           // no balance at the date
    };
    for (const Case &c : cases) {
        // Types count from 1 and the array from 0, hence the shift.
        for (int t = 1; t <= 6; ++t)
            EXPECT_DOUBLE_EQ(TIstokBalancesForm::QuantityOf(t, c.b), c.q[t - 1]) << t;
        EXPECT_DOUBLE_EQ(TIstokBalancesForm::Reserve(c.b), c.reserve);
    }
    // A type past the six known ones gives 0.
    EXPECT_EQ(TIstokBalancesForm::QuantityOf(7, {1, 2, 3, 4}), 0);
    const QColor red(0xFC, 0xC5, 0xD2), yellow(0xFF, 0xFF, 0xAA), green(0x8F, 0xED, 0xCE);
    // The bounds belong to the lower band: 0 is still red and 10 is still yellow, so values just
    // above each bound are tried as well.
    const std::pair<double, QColor> bands[] = {{-3, red}, {0, red}, {0.001, yellow}, {10, yellow}, {10.01, green}, {99, green}};
    for (const auto &[r, c] : bands)
        EXPECT_EQ(TIstokBalancesForm::ReserveColor(r), c) << r;
}

TEST(HeatSupplyFigures, TheDateColumnsMergeByTheirText)
{
    // Builds a moment from an ISO date and an hour. The hour lets two moments fall on the same
    // day.
    const auto at = [](const char *d, int h = 0) { return QDateTime(QDate::fromString(QString::fromLatin1(d), Qt::ISODate), QTime(h, 0)); };
    // The server's day before "По" lands on "По"; the later of the same day wins; ascending.
    const QVector<QDateTime> got = TIstokBalancesForm::ColumnDates(at("2024-01-01"), {at("2025-09-30"), at("2024-09-30"), at("2024-09-30", 5)},
                                                                   at("2025-10-01"));
    // The five moments passed in leave three columns. The size is asserted because the lines below
    // index into the result.
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0], at("2024-01-01"));
    // Both moments of 30 September 2024 move on to 1 October, and the one at five o'clock is kept
    // because it is later.
    EXPECT_EQ(got[1], at("2024-10-01", 5));
    // 30 September 2025 moves on to 1 October, where it shares a column with the upper bound.
    EXPECT_EQ(got[2], at("2025-10-01"));
    // Both bounds off and no data: no column.
    EXPECT_TRUE(TIstokBalancesForm::ColumnDates(QDateTime(), {}, QDateTime()).isEmpty());
}

TEST(HeatSupplyFigures, TheYearDialogChecksItsRange)
{
    // There are two refusals: one for a year that is missing or out of range, one for a period
    // that runs backwards.
    const QString bad = QStringLiteral("Некорректное значение года"), order = QStringLiteral("Начальное значение периода не должно быть больше конечного!");
    struct Case
    {
        const char *from, *to;
        // An empty message means the pair is accepted. Both ends, 1900 and 3000, are allowed, and
        // so are equal years. The pair 3001 and 1899 is also reversed but gets the range message,
        // so the range is checked before the order.
        QString message;
    } const cases[] = {{"1899", "2000", bad}, {"1900", "2000", {}}, {"2000", "3000", {}}, {"2000", "3001", bad}, {"", "2000", bad},
                       {"2000", "", bad},     {"2010", "2005", order}, {"2005", "2005", {}}, {"3001", "1899", bad}};
    for (const Case &c : cases) {
        int lo = 0, hi = 0;
        EXPECT_EQ(TSelectYearForm::CheckYears(QString::fromLatin1(c.from), QString::fromLatin1(c.to), lo, hi), c.message) << c.from << ".." << c.to;
        // The returned years are compared only for accepted pairs, as the test sets no rule for
        // them after a refusal.
        if (c.message.isEmpty()) {
            EXPECT_EQ(lo, QString::fromLatin1(c.from).toInt());
            EXPECT_EQ(hi, QString::fromLatin1(c.to).toInt());
        }
    }
    // The dialog stays open on a refusal and closes with the years on OK.
    TUserTalk talk;
    TSelectYearForm f(nullptr);
    EXPECT_EQ(f.YearFromEdit->text(), QStringLiteral("2000"));
    EXPECT_EQ(f.YearToEdit->text(), QStringLiteral("2000"));
    f.show();
    f.YearFromEdit->setText(QStringLiteral("2010"));
    f.YearToEdit->setText(QStringLiteral("2005"));
    QTest::mouseClick(f.OkBtn, Qt::LeftButton);
    EXPECT_EQ(talk.Boxes, QStringList{order});
    EXPECT_TRUE(f.isVisible());
    // The result is still 0 because the refusal did not finish the dialog.
    EXPECT_EQ(f.result(), 0);
    f.YearToEdit->setText(QStringLiteral("2012"));
    // Ctrl+Enter has to do the same as the OK button, so the accepted path is tried by keyboard.
    QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    EXPECT_EQ(f.aYearMin, 2010);
    EXPECT_EQ(f.aYearMax, 2012);
}

// Checks the figures of one source on hand-made rows, including the cases where a divisor is 0.
TEST(HeatSupplyFigures, TheSchemeFiguresOfASource)
{
    using Row = TSchemaTeplosnabForm::TLoadRow;
    TSchemaTeplosnabForm::TItogNode n;
    n.SumMH = 12;
    n.SumNagr = 4;
    // A row holds the straight distance, the load and the distance along the network. Length comes
    // in metres and is kept in kilometres, so 2500 gives 2.5.
    TSchemaTeplosnabForm::FillFigures(n, 2500, {{1.5, 1, 2}, {0, 3, 0}, {0.5, 0, 4}});
    EXPECT_DOUBLE_EQ(n.UdSumMH, 3);
    EXPECT_DOUBLE_EQ(n.L, 2.5);
    EXPECT_DOUBLE_EQ(n.UdL, 0.625);
    // Load times straight distance, summed and divided by the total load: (1 * 1.5 + 3 * 0 + 0 *
    // 0.5) / 4 = 0.375.
    EXPECT_DOUBLE_EQ(n.TMoment, 1.5 / 4);
    // The same with the distance along the network: (1 * 2 + 3 * 0 + 0 * 4) / 4 = 0.5, which makes
    // the coefficient below 0.5 / 0.375 = 1.33.
    EXPECT_DOUBLE_EQ(n.FMoment, 2.0 / 4);
    EXPECT_DOUBLE_EQ(n.Koef, (2.0 / 4) / (1.5 / 4));
    // The average radius counts each row, even one without a load: (1.5 + 0 + 0.5) / 3.
    EXPECT_DOUBLE_EQ(n.Radius, 2.0 / 3);
    // No load: the specific values, both moments and the coefficient 0.
    TSchemaTeplosnabForm::TItogNode z;
    // The total load is left at its initial 0, so everything divided by it has to come out as 0.
    // The average radius is divided by the number of rows and stays 1.
    z.SumMH = 5;
    TSchemaTeplosnabForm::FillFigures(z, 1000, {Row{1, 1, 1}});
    EXPECT_EQ(z.UdSumMH, 0);
    EXPECT_EQ(z.UdL, 0);
    EXPECT_EQ(z.TMoment, 0);
    EXPECT_EQ(z.FMoment, 0);
    EXPECT_EQ(z.Koef, 0);
    EXPECT_EQ(z.Radius, 1);
    // Coinciding points: average radius and theoretical moment 0, so the coefficient too.
    TSchemaTeplosnabForm::TItogNode c;
    c.SumNagr = 2;
    TSchemaTeplosnabForm::FillFigures(c, 0, {Row{0, 1, 3}, Row{0, 1, 1}});
    EXPECT_EQ(c.Radius, 0);
    EXPECT_EQ(c.TMoment, 0);
    // The network distances still count: (1 * 3 + 1 * 1) / 2 = 2. Only the coefficient, which
    // would divide by the theoretical moment of 0, is set to 0.
    EXPECT_DOUBLE_EQ(c.FMoment, 2);
    EXPECT_EQ(c.Koef, 0);
    // No load rows at all.
    TSchemaTeplosnabForm::TItogNode e;
    TSchemaTeplosnabForm::FillFigures(e, 0, {});
    // With no rows the average must not divide by a count of 0.
    EXPECT_EQ(e.Radius, 0);
    // Codes 1 to 5 have names. The codes on either side, 0 and 6, are shown as plain numbers.
    const char *const laying[] = {"0", "Канальная", "Воздушная", "Бесканальная", "В подвале", "В помещении", "6"};
    for (int i = 0; i <= 6; ++i)
        EXPECT_EQ(TSvTKRadiusesForm::ProklCaption(i), QString::fromUtf8(laying[i]));
}

// Fixture for the window tests. Beside the logged-in user and the active source it adds a second
// dated capacity record, so the balances have two dates to show, and it offers an independent
// reading of the same database through python3.
class HeatSupplyWindows : public ::testing::Test
{
protected:
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    TUserTalk talk;
    TObjectModelScope objectModel;
    int boiler = 0;

    void SetUp() override
    {
        LogInTestUser(srv, TestServer::User, TestServer::Password);
        boiler = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt();
        ObjectsManadger->ActiveNetwork.Id = 1;
        ObjectsManadger->ActiveIstok.Id = boiler;
        ObjectsManadger->ActiveIstok.Caption = QStringLiteral("Котельная №1");
        DM->AppServer(QStringLiteral("UpdateGraph"), {QString::number(boiler), 1, 0, 0.0});
        // A second dated period beside the demo's 2024/25 season.
        srv.Exec(QStringLiteral("INSERT INTO IstokNapor (IdObject, IdIstok, IdNetwork, IdPeriod, DateB, DateE, SetupQ, RaspQ, Nugdu) "
                                "VALUES (1, ?, 1, 2, '2025-10-01', '2026-04-30', 32, 29.5, 0.7)"),
                 {boiler});
    }
    void TearDown() override
    {
        // The export option and the file-name hook are globals. They are reset here because
        // TearDown runs even when an assertion has ended the test early.
        ParamSet.ExpOpt.IsId = false;
        AskExcelFileName = nullptr;
        LogOutTestUser();
    }
    // Runs a script on the database file of this test's server and parses what it prints as JSON.
    // The path goes in front of the caller's arguments. A failed run is recorded as a test
    // failure, and a missing interpreter gives an empty document.
    QJsonDocument Python(const QString &Script, const QStringList &Args)
    {
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), QStringList{Script, srv.DatabasePath()} + Args);
        EXPECT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        return py ? QJsonDocument::fromJson(py->Out.toUtf8()) : QJsonDocument();
    }
    // The colour of a cell's middle as drawn.
    static QColor CellPixel(TTreeGrid *Grid, TTreeNode *Node, int Column)
    {
        // Only the visible part of the grid is drawn, so the row and the column must be in view.
        // The probe point lies 3 pixels in from the cell's left edge.
        const QImage shot = Grid->viewport()->grab().toImage();
        const QRect r = Grid->CellRect(Node, Column);
        return shot.pixelColor(r.left() + 3, r.center().y());
    }
};

// The script supplies only the four raw figures for each date. The test works out the rest itself,
// so the window is checked against a second calculation and not against its own functions.
TEST_F(HeatSupplyWindows, TheBalancesEqualPythonAndTheReserveIsColouredByItsBands)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    TIstokBalancesForm f(nullptr);
    // Wide and tall enough for the probed cells to be in view when the picture is taken.
    f.resize(1200, 500);
    f.show();
    EXPECT_TRUE(f.FromCB->isChecked());
    EXPECT_TRUE(f.ToCB->isChecked());
    EXPECT_EQ(f.FromDate->date(), QDate::currentDate());
    EXPECT_EQ(f.IstokVST->TopCount(), 0) << "the window does not load by itself";
    // "С" off: the server's dates a day later, and "По" on the day after the last of them makes
    // one column with it.
    f.FromCB->setChecked(false);
    EXPECT_FALSE(f.FromDate->isEnabled());
    // The server's last date is 30 September 2025, which moves on to 1 October and so falls on
    // this bound.
    f.ToDate->setDate(QDate(2025, 10, 1));
    QTest::mouseClick(f.RefreshBtn, Qt::LeftButton);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.DateCaptions(), (QStringList{QStringLiteral("01.10.2024"), QStringLiteral("01.10.2025")}));
    ASSERT_EQ(f.IstokVST->TopCount(), 1);
    TTreeNode *top = f.IstokVST->TopNode(0);
    EXPECT_FALSE(f.IstokVST->IsExpanded(top));
    // One child for each of the six quantities. The source's own row shows the reserve.
    ASSERT_EQ(top->ChildCount(), 6);
    EXPECT_EQ(f.IstokVST->Text(top, 0), QStringLiteral("Котельная №1"));
    const QJsonObject want = Python(QStringLiteral(VELMOR_FIXTURES "/energy/heat_supply.py"),
                                    {QStringLiteral("1"), QString::number(boiler), QStringLiteral("1"), QStringLiteral("balance"),
                                     QStringLiteral("2024-10-01"), QStringLiteral("2025-10-01")})
                                 .object();
    const QStringList iso{QStringLiteral("2024-10-01"), QStringLiteral("2025-10-01")};
    for (int c = 0; c < 2; ++c) {
        const QJsonArray w = want.value(iso[c]).toArray();
        // The figures are taken by position below, so a date with no record must stop the test
        // here.
        ASSERT_EQ(w.size(), 4);
        const TBalance b{w[0].toDouble(), w[1].toDouble(), w[2].toDouble(), w[3].toDouble()};
        // With no connected load the reserve would be 100 whatever the net capacity was, and the
        // comparison would show little.
        EXPECT_GT(b.PrisoedQ, 0);
        const double netto = b.RaspQ - b.Nugdu;
        // Worked out here in the order of the child rows and not through QuantityOf, so a mistake
        // there would not repeat itself in the expected values.
        const double q[6] = {b.SetupQ, b.RaspQ, b.Nugdu, netto, 100 * b.Nugdu / b.RaspQ, b.PrisoedQ};
        // A 0 stands for the general number format, not for zero decimals. The share of own needs
        // has four decimals and the load three.
        const int dec[6] = {0, 0, 0, 0, 4, 3};
        for (int t = 0; t < 6; ++t) {
            const QString text = dec[t] == 0 ? FloatToLocaleStr(q[t]) : QLocale().toString(q[t], 'f', dec[t]);
            // Column 0 holds the captions, so the date at index c is shown in column c + 1.
            EXPECT_EQ(f.IstokVST->Text(top->Child(t), c + 1), text) << t;
        }
        EXPECT_EQ(f.IstokVST->Text(top, c + 1), QLocale().toString(100 - 100 * b.PrisoedQ / netto, 'f', 2));
    }
    // The reserve cells by their bands as drawn: exactly 10 yellow, just above green, 0 red;
    // the quantity rows white.
    f.IstokVST->SetExpanded(top, true);
    TIstokBalancesForm::TResNode *r = TIstokBalancesForm::Row(top);
    const std::pair<double, QColor> probes[] = {{10, QColor(0xFF, 0xFF, 0xAA)}, {10.01, QColor(0x8F, 0xED, 0xCE)}, {0, QColor(0xFC, 0xC5, 0xD2)}};
    for (const auto &[v, colour] : probes) {
        // The reserve is written straight into the row to hit the bounds exactly. Index 1 is the
        // second date, drawn in column 2.
        r->QArr[1] = v;
        // The grid does not know that the value was changed from outside, so the row is marked for
        // redrawing before the probe.
        f.IstokVST->InvalidateNode(top);
        EXPECT_EQ(CellPixel(f.IstokVST, top, 2), colour) << v;
    }
    EXPECT_EQ(CellPixel(f.IstokVST, top->Child(0), 2), QColor(Qt::white));

    f.IstokVST->SetFocusedNode(top->Child(2));
    // Should a window open after all, this closes it and records it, so the test fails and does
    // not hang.
    TModalOf<QDialog> none([](QDialog *d) { d->reject(); });
    QTest::mouseClick(f.GraphBtn, Qt::LeftButton);
    EXPECT_FALSE(none.seen) << "a child row opens no chart";
}

// Opens both charts from the source's row. The values are read inside the handlers while the
// windows exist, and the copied pictures are checked after the first one has closed.
TEST_F(HeatSupplyWindows, TheChartsShowTheRowsAndCopyThemselves)
{
    TIstokBalancesForm f(nullptr);
    f.show();
    // With both bounds off the columns come from the server's dates alone.
    f.FromCB->setChecked(false);
    f.ToCB->setChecked(false);
    QTest::mouseClick(f.RefreshBtn, Qt::LeftButton);
    ASSERT_EQ(f.DateCaptions(), (QStringList{QStringLiteral("01.10.2024"), QStringLiteral("01.10.2025")}));
    TTreeNode *top = f.IstokVST->TopNode(0);
    TIstokBalancesForm::TResNode *reserve = TIstokBalancesForm::Row(top);
    reserve->QArr = {-5, 10}; // one red and one yellow bar
    f.IstokVST->SetFocusedNode(top);

    // Declared outside the handler, because the copies are examined once the chart window has
    // closed.
    QImage png;
    QByteArray emf, svg;
    QBrush restored;
    TModalOf<TIstBalanceGraphForm> bars([&](TIstBalanceGraphForm *g) {
        EXPECT_EQ(g->windowTitle(), QStringLiteral("Резерв тепловой мощности - Котельная №1"));
        EXPECT_EQ(g->Chart->toolTip(), QStringLiteral("Правая кнопка мышки - копировать в память"));
        EXPECT_FALSE(g->Chart->chart()->legend()->isVisible());
        EXPECT_EQ(g->Series1->name(), QStringLiteral("Отопление"));
        EXPECT_TRUE(g->Series1->isLabelsVisible());
        // Each date has a value in just one of the three coloured sets and 0 in the others.
        // Stacked, they look like a single bar in the colour of its band: -5 in red and 10, the
        // upper bound, in yellow.
        EXPECT_EQ(g->RedSet->at(0), -5);
        EXPECT_EQ(g->YellowSet->at(0), 0);
        EXPECT_EQ(g->YellowSet->at(1), 10);
        EXPECT_EQ(g->RedSet->at(1), 0);
        EXPECT_EQ(g->GreenSet->at(0) + g->GreenSet->at(1), 0);
        EXPECT_EQ(g->RedSet->color(), QColor(0xFC, 0xC5, 0xD2));
        EXPECT_EQ(g->YellowSet->color(), QColor(0xFF, 0xFF, 0xAA));
        EXPECT_EQ(g->GreenSet->color(), QColor(0x8F, 0xED, 0xCE));
        const auto axes = g->Chart->chart()->axes(Qt::Horizontal);
        ASSERT_EQ(axes.size(), 1);
        EXPECT_EQ(static_cast<QBarCategoryAxis *>(axes[0])->categories(), (QStringList{QStringLiteral("01.10.2024"), QStringLiteral("01.10.2025")}));
        EXPECT_EQ(g->Chart->chart()->axes(Qt::Vertical).value(0)->titleText(), QStringLiteral("%"));
        const QList<QAction *> menu = g->CopyMenu->actions();
        ASSERT_EQ(menu.size(), 2);
        EXPECT_EQ(menu[0]->text(), QStringLiteral("Растровый файл (BitMap)"));
        EXPECT_EQ(menu[1]->text(), QStringLiteral("Векторный файл (Metafile)"));
        // A dark background makes the next checks meaningful: the copy must be white all the same,
        // and the window must get its own colour back.
        g->Chart->chart()->setBackgroundBrush(QColor(Qt::darkGray));
        menu[0]->trigger();
        // Read before the second menu entry runs, since that one replaces the clipboard's content.
        png = QApplication::clipboard()->image();
        menu[1]->trigger();
        const QMimeData *m = QApplication::clipboard()->mimeData();
        // The vector copy puts two formats on the clipboard at once, and each is checked on its
        // own below.
        emf = m->data(QStringLiteral("image/x-emf"));
        svg = m->data(QStringLiteral("image/svg+xml"));
        restored = g->Chart->chart()->backgroundBrush();
        g->accept();
    });
    QTest::mouseClick(f.GraphBtn, Qt::LeftButton);
    ASSERT_TRUE(bars.seen);
    EXPECT_EQ(restored.color(), QColor(Qt::darkGray)) << "the background comes back after the copies";
    // The bitmap is on white and survives a PNG round trip.
    ASSERT_FALSE(png.isNull());
    // A point close to the top edge at half the width, where the background shows.
    EXPECT_EQ(png.pixelColor(png.width() / 2, 3), QColor(Qt::white));
    QByteArray pngBytes;
    QBuffer buf(&pngBytes);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(png.save(&buf, "PNG"));
    EXPECT_FALSE(QImage::fromData(pngBytes, "PNG").isNull());
    // The SVG parses; the EMF converts with emf2svg.
    ASSERT_FALSE(svg.isEmpty());
    // Reading to the end is needed, because the reader reports an error only when it reaches the
    // faulty place.
    QXmlStreamReader xml(svg);
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(svg.contains("<svg"));
    ASSERT_FALSE(emf.isEmpty());
    QTemporaryDir dir;
    QFile ef(dir.filePath(QStringLiteral("chart.emf")));
    ASSERT_TRUE(ef.open(QIODevice::WriteOnly));
    ef.write(emf);
    ef.close();
    const auto conv = RunExternalToolFull(QStringLiteral("emf2svg-conv"), {QStringLiteral("-i"), ef.fileName(), QStringLiteral("-o"),
                                                                            dir.filePath(QStringLiteral("chart.svg"))});
    // Without the converter only this check is left out. The rest of the test goes on.
    if (conv) {
        EXPECT_EQ(conv->ExitCode, 0) << conv->Err.toStdString();
        QFile out(dir.filePath(QStringLiteral("chart.svg")));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_TRUE(out.readAll().contains("<svg"));
    }

    // The balance: two stair lines, green net capacity and red connected load, legend on top.
    const TIstokBalancesForm::TResNode *netto = f.ChildRow(top, 4), *prisoed = f.ChildRow(top, 6);
    ASSERT_TRUE(netto && prisoed);
    TModalOf<TIstNagrsGraphForm> lines([&](TIstNagrsGraphForm *g) {
        EXPECT_EQ(g->windowTitle(), QStringLiteral("Тепловой баланс источника - Котельная №1"));
        EXPECT_EQ(g->NettoSeries->name(), QStringLiteral("Тепловая мощность (нетто)"));
        EXPECT_EQ(g->PrisoedSeries->name(), QStringLiteral("Присоединенная нагрузка"));
        EXPECT_EQ(g->NettoSeries->pen().color(), QColor(Qt::green));
        EXPECT_EQ(g->PrisoedSeries->pen().color(), QColor(Qt::red));
        EXPECT_EQ(g->Chart->chart()->legend()->alignment(), Qt::AlignTop);
        // A value holds until the next date and then jumps. Two dates therefore give three points:
        // the first value at 0 and at 1, then the second value at 1.
        const QList<QPointF> want{{0, netto->QArr[0]}, {1, netto->QArr[0]}, {1, netto->QArr[1]}};
        EXPECT_EQ(g->NettoSeries->points(), want);
        EXPECT_EQ(g->PrisoedSeries->points().value(2), QPointF(1, prisoed->QArr[1]));
        auto *x = static_cast<QCategoryAxis *>(g->Chart->chart()->axes(Qt::Horizontal).value(0));
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->categoriesLabels(), (QStringList{QStringLiteral("01.10.2024"), QStringLiteral("01.10.2025")}));
        EXPECT_EQ(g->Chart->chart()->axes(Qt::Vertical).value(0)->titleText(), QStringLiteral("ГКал/ч"));
        // Nothing is drawn without a row.
        g->SetData({QStringLiteral("01.10.2024")}, nullptr, &prisoed->QArr);
        EXPECT_EQ(g->NettoSeries->count() + g->PrisoedSeries->count(), 0);
        g->accept();
    });
    QTest::mouseClick(f.NagrGraphBtn, Qt::LeftButton);
    EXPECT_TRUE(lines.seen);
}

// Compares the table with the script's rows, then checks sorting, export, the filter by selection
// and a wrong year. The order matters, because the export is read back in the sorted order.
TEST_F(HeatSupplyWindows, TheRadiusTableEqualsPythonAndIsExportedWithOrWithoutIds)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    TSvTKRadiusesForm f(nullptr);
    f.show();
    EXPECT_EQ(f.YearFromEdit->text(), QStringLiteral("2000"));
    EXPECT_EQ(f.YearToEdit->text(), QStringLiteral("2020"));
    // The period is moved away from the defaults, so the reload has to use the typed years.
    f.YearFromEdit->setText(QStringLiteral("2021"));
    f.YearToEdit->setText(QStringLiteral("2025"));
    QTest::mouseClick(f.RefreshBtn, Qt::LeftButton);
    const QJsonArray want = Python(QStringLiteral(VELMOR_FIXTURES "/energy/heat_supply.py"),
                                   {QStringLiteral("1"), QString::number(boiler), QStringLiteral("1"), QStringLiteral("radii"), QStringLiteral("2021"),
                                    QStringLiteral("2025")})
                                .array();
    ASSERT_EQ(f.RadiusVST->TopCount(), want.size());
    // A fixed count as well, so two equally empty results cannot pass as agreement.
    EXPECT_EQ(want.size(), 11);
    for (int i = 0; i < want.size(); ++i) {
        const QJsonArray w = want[i].toArray();
        TTreeNode *n = f.RadiusVST->TopNode(i);
        // The script's fields are put into the order of the table's columns. The laying method
        // arrives as a code and is compared by its caption, and field 0 is the row's id, checked
        // separately.
        const QStringList shown{w[2].toString(),       QString::number(w[4].toInt()),  FloatToLocaleStr(w[5].toDouble()),
                                w[6].toString(),       TSvTKRadiusesForm::ProklCaption(w[7].toInt()), w[3].toString(),
                                FloatToLocaleStr(w[8].toDouble()), FloatToLocaleStr(w[9].toDouble()), FloatToLocaleStr(w[10].toDouble())};
        for (int c = 0; c < 9; ++c)
            EXPECT_EQ(f.RadiusVST->Text(n, c), shown[c]) << i << " " << c;
        EXPECT_EQ(n->Id, w[0].toInt());
    }
    // Sorting by the radius numerically.
    f.RadiusVST->SortTree(8, Qt::DescendingOrder);
    for (int i = 1; i < f.RadiusVST->TopCount(); ++i)
        EXPECT_GE(TSvTKRadiusesForm::Row(f.RadiusVST->TopNode(i - 1))->R, TSvTKRadiusesForm::Row(f.RadiusVST->TopNode(i))->R);

    // Export without and with the identifier column.
    QTemporaryDir dir;
    for (bool withId : {false, true}) {
        ParamSet.ExpOpt.IsId = withId;
        const QString file = dir.filePath(withId ? QStringLiteral("ids.xlsx") : QStringLiteral("plain.xlsx"));
        // The hook stands in for the file dialog. It captures the name by value because it stays
        // installed after this pass has ended.
        AskExcelFileName = [file](QWidget *, const QString &) { return file; };
        QTest::mouseClick(f.ExcelBtn, Qt::LeftButton);
        ASSERT_TRUE(QFile::exists(file)) << withId;
        QString error;
        const auto sheet = ReadBackWorkbook(file, &error);
        if (!sheet) {
            ADD_FAILURE() << error.toStdString();
            // A workbook that cannot be read is reported, and the other variant is still tried.
            continue;
        }
        // Cells are addressed by row and column from 0. The table has nine columns, so the
        // identifier can only be the tenth, and without the option that cell is empty.
        EXPECT_EQ(sheet->value({0, 9}).Value.toString(), withId ? QStringLiteral("Идентификатор") : QString()) << withId;
        EXPECT_EQ(sheet->value({0, 0}).Value.toString(), QStringLiteral("Тепловая камера"));
        // The first data row must belong to the chamber that is on top now, so the export follows
        // the sorting.
        EXPECT_EQ(sheet->value({1, 1}).Value.toDouble(), TSvTKRadiusesForm::Row(f.RadiusVST->TopNode(0))->Year);
    }

    // Only the chambers selected, none selected: empty. A year that is no number: told, empty.
    ObjectsManadger->CancelObjSelection();
    const int shown = f.RadiusVST->TopCount();
    QTest::mouseClick(f.ShowSelBtn, Qt::LeftButton);
    EXPECT_EQ(f.RadiusVST->TopCount(), shown) << "the button does not reload";
    QTest::mouseClick(f.RefreshBtn, Qt::LeftButton);
    EXPECT_EQ(f.RadiusVST->TopCount(), 0);
    // The second click switches the filter off again, so the empty table below can only come from
    // the wrong year.
    QTest::mouseClick(f.ShowSelBtn, Qt::LeftButton);
    f.YearToEdit->setText(QStringLiteral("abc"));
    QTest::mouseClick(f.RefreshBtn, Qt::LeftButton);
    EXPECT_EQ(f.RadiusVST->TopCount(), 0);
    // The boxes were never cleared in this test, so this also shows that the steps before it gave
    // no message.
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("\"abc\" не является целым числом")});
}

// The window's figures are rebuilt from the script's coordinates and loads, with the straight
// distances measured by an independent geodesic tool.
TEST_F(HeatSupplyWindows, TheSchemeFiguresEqualPythonWithGeodesicDistances)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    // Distances measured in a projected system, as the displayed one.
    TSystemCoord merc(2, QStringLiteral("Меркатор"), QStringLiteral("+proj=merc +a=6378137 +b=6378137 +units=m +no_defs"), 3857, 1);
    TSystemCoord *keep = ViewSystemCoord;
    ViewSystemCoord = &merc;
    TSchemaTeplosnabForm f(nullptr);
    f.show();
    QTest::mouseClick(f.RefreshBtn, Qt::LeftButton);
    // The global pointer is put back right after the reload, before any assertion can leave the
    // test. Otherwise it would go on pointing at the local object.
    ViewSystemCoord = keep;
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(f.IstokVST->TopCount(), 1);
    const TSchemaTeplosnabForm::TItogNode *n = TSchemaTeplosnabForm::Row(f.IstokVST->TopNode(0));
    const QJsonObject want = Python(QStringLiteral(VELMOR_FIXTURES "/radii/source_radius.py"),
                                    {QStringLiteral("1"), QString::number(boiler), QStringLiteral("1"), QStringLiteral("1")})
                                 .object();
    const QJsonObject rows = want.value(QStringLiteral("Rows")).toObject();
    // The figures are averages and sums, so a single row would not tell them apart.
    ASSERT_GT(rows.size(), 1);
    QString input;
    QVector<std::pair<double, double>> loads; // Nagr, Rf
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        // Each row holds the plane coordinates of two points, then the load and the distance along
        // the network.
        const QJsonArray r = it.value().toArray();
        const RLatLon a = merc.ToLatLon(r[0].toDouble(), r[1].toDouble()), b = merc.ToLatLon(r[2].toDouble(), r[3].toDouble());
        input += QString::asprintf("%.12f %.12f %.12f %.12f\n", a.lat, a.lon, b.lat, b.lon);
        loads.append({r[4].toDouble(), r[5].toDouble()});
    }
    // The option -e gives the same sphere with a flattening of 0, -i asks for the distance between
    // two points, and -p sets the digits. One line of input gives one line of output.
    const auto out = RunExternalTool(QStringLiteral("GeodSolve"), {"-e", "6378137", "0", "-i", "-p", "9"}, input);
    if (!out)
        GTEST_SKIP() << "GeodSolve (geographiclib-tools) is not installed";
    const QStringList lines = out->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Distances and loads are paired by position below, so their counts must agree.
    ASSERT_EQ(lines.size(), loads.size());
    const double sumNagr = want.value(QStringLiteral("SumLoad")).toDouble();
    double sumD = 0, theor = 0, fact = 0;
    for (int i = 0; i < lines.size(); ++i) {
        // An output line holds two azimuths and then the distance in metres, so the third value is
        // taken and turned into kilometres.
        const double d = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts).value(2).toDouble() / 1000;
        sumD += d;
        // Load times straight distance for the theoretical moment. The next line uses the distance
        // along the network for the actual one.
        theor += loads[i].first * d;
        fact += loads[i].first * loads[i].second;
    }
    // The tolerance is relative for large values and absolute below 1: 0.0002 for a figure of 200,
    // and 0.000001 for a figure of 0.5.
    const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-6 * std::max(1.0, std::abs(b)); };
    EXPECT_TRUE(near(n->SumMH, want.value(QStringLiteral("SumDL")).toDouble())) << n->SumMH;
    EXPECT_TRUE(near(n->SumNagr, sumNagr));
    EXPECT_TRUE(near(n->FRadius, want.value(QStringLiteral("MaxRf")).toDouble()));
    // The script gives the length in metres and the window keeps kilometres.
    EXPECT_TRUE(near(n->L, want.value(QStringLiteral("L")).toDouble() / 1000));
    EXPECT_TRUE(near(n->Radius, sumD / lines.size())) << n->Radius << " " << sumD / lines.size();
    EXPECT_TRUE(near(n->TMoment, theor / sumNagr)) << n->TMoment;
    EXPECT_TRUE(near(n->FMoment, fact / sumNagr)) << n->FMoment;
    EXPECT_TRUE(near(n->Koef, (fact / sumNagr) / (theor / sumNagr)));
    // A coefficient of 0 is what the window gives when a divisor is missing, so agreement on 0
    // would not be enough.
    EXPECT_GT(n->Koef, 0);
    EXPECT_EQ(f.IstokVST->Text(f.IstokVST->TopNode(0), 9), QLocale().toString(n->Koef, 'f', 3));
    // The space at the end is part of the caption and has to stay in the expected text.
    EXPECT_EQ(f.IstokVST->Column(7).Caption, QStringLiteral("Теорет. момент тепловой нагрузки, км*Гкал/ч "));
}

} // namespace
