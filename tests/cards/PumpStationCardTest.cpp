// The pumping station's card on the demo network: its two rows loaded and only what changed
// stored, a refused apply of each row stopping what follows, the head-change rule at each level
// of the technical key, the hidden regulator still saved, the printout; its pump group chart:
// the state it shows, the defaults of each direction, the request python3 reads, a rebuild
// replacing the curves and bad input told with nothing drawn.
#include "CardKit.h"
#include "cards/common/ChartCopy.h"
#include "cards/common/SchemInCalcSwitch.h"
#include "cards/heat/NasosGraphic.h"
#include "cards/heat/PNSDat.h"
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QTemporaryDir>

namespace {

// Cards and charts opened by a test are kept in fOpen as guarded pointers, so a test may delete
// one itself or leave it to TearDown(). The helpers work on object 1 and the station ПНС-1, and
// read results straight from the database rather than from the card.
struct PumpStationCard : CardFixture
{
    void TearDown() override
    {
        // A QPointer reads null once its widget is gone, and deleting null does nothing, so cards
        // a test has already deleted are passed over. The widgets go before the base fixture is
        // torn down.
        for (QPointer<QWidget> &c : fOpen)
            delete c.data();
        CardFixture::TearDown();
    }
    int Station() { return ElemId("ПНС-1"); }
    // The card comes back loaded but not shown. isVisible() is false for every child of an unshown
    // window, so a test that checks visibility must call show() first.
    TPNSDatForm *Open()
    {
        auto *card = new TPNSDatForm(nullptr);
        fOpen << card;
        card->Init(Station(), 1, 3, Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {Station()}).toInt(), obPNS);
        return card;
    }
    TNasosGraphicForm *Chart()
    {
        auto *chart = new TNasosGraphicForm(nullptr);
        // Closing the chart must not delete it here; its lifetime is left to TearDown() through
        // fOpen.
        chart->setAttribute(Qt::WA_DeleteOnClose, false);
        fOpen << chart;
        // Both ids are in place before show(), and the tests read the filled fields as soon as
        // this helper returns, with no separate load call.
        chart->Id = Station();
        chart->IdObject = 1;
        chart->show();
        return chart;
    }
    // A column name cannot be bound as a query parameter, so Field is spliced into the text and
    // must be a plain column of PNSTable; the station id is bound.
    QVariant Stored(const char *Field)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM PNSTable WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(Field)), {Station()});
    }
    // Changing the row is not enough: LoadAccRules() must follow for the new level to count. Call
    // this before Open(), as the tests do, so that the card is built under the new level.
    void SetLevel(const char *Key, int Level)
    {
        srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName = ?"), {Level, QString::fromLatin1(Key)});
        LoadAccRules();
    }
    QList<QPointer<QWidget>> fOpen;
};

TEST_F(PumpStationCard, TheStationRowLoadsAndOnlyWhatChangedIsStored)
{
    // Expected numbers are formatted with the default locale because the card shows them that way.
    // The typed texts further down use a decimal comma, so "42,5" has to reach the table as 42.5.
    const QLocale l;
    auto *card = Open();
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Паспорт: Подкачивающая насосная станция"));
    EXPECT_EQ(card->NameEdit->text(), QStringLiteral("ПНС-1"));
    EXPECT_EQ(card->DBEdit4->text(), l.toString(Scalar(QStringLiteral("SELECT Geo FROM Schem WHERE IdObject = 1 AND Id = ?"), {Station()}).toDouble()));
    EXPECT_EQ(card->DBEdit1->text(), QStringLiteral("30"));
    EXPECT_EQ(card->DBEdit2->text(), l.toString(0.0002));
    EXPECT_EQ(card->DBEdit6->text(), QStringLiteral("250"));
    EXPECT_EQ(card->DBEdit5->text(), QStringLiteral("2"));
    EXPECT_EQ(card->MestoCBox->currentText(), QStringLiteral("на подающей"));
    EXPECT_EQ(card->SchemCBox->currentText(), QStringLiteral("ПАР"));
    EXPECT_FALSE(card->DBCheckBox1->isChecked());
    EXPECT_TRUE(card->HasRegulCB->isChecked());
    EXPECT_EQ(card->DBEdit7->text(), QStringLiteral("40"));
    EXPECT_EQ(card->DBMemo1->toPlainText(), QStringLiteral("Два насоса, работают параллельно"));
    card->show();
    EXPECT_TRUE(card->RegPanel->isVisible());
    // Changed: the number of pumps, the connection, the regulator head with its panel hidden.
    card->DBEdit5->setText(QStringLiteral("3"));
    // The combo index itself is what gets stored: index 1 here is read back as Schem 1, and index
    // 2 on the next line as Mesto 2.
    card->SchemCBox->setCurrentIndex(1);
    card->MestoCBox->setCurrentIndex(2);
    card->DBEdit7->setText(QStringLiteral("42,5"));
    card->HasRegulCB->setChecked(false);
    EXPECT_FALSE(card->RegPanel->isVisible());
    // The element row is not written: a write to it would be refused.
    srv.Exec(QStringLiteral("CREATE TRIGGER RefuseSchem BEFORE UPDATE ON Schem BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    talk.Clear();
    // The result is kept in a variable so that the trigger is dropped before ASSERT_TRUE, which
    // leaves the test at once on failure.
    const bool saved = card->SaveData();
    srv.Exec(QStringLiteral("DROP TRIGGER RefuseSchem"));
    ASSERT_TRUE(saved) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Stored("Kol").toInt(), 3);
    EXPECT_EQ(Stored("Schem").toInt(), 1);
    EXPECT_EQ(Stored("Mesto").toInt(), 2);
    EXPECT_EQ(Stored("HasRegul").toInt(), 0);
    EXPECT_DOUBLE_EQ(Stored("RegNapor").toDouble(), 42.5) << "the hidden regulator's head is still saved";
    // Head and resistance were not touched on the card, so they must still hold the loaded 30 and
    // 0.0002.
    EXPECT_DOUBLE_EQ(Stored("Napor").toDouble(), 30);
    EXPECT_DOUBLE_EQ(Stored("Sopr").toDouble(), 0.0002);
}

// Saving goes in a fixed order: the element row in Schem, the station row in PNSTable, then the
// calculation switch. Each round makes one of the two tables refuse updates and checks how far the
// save got.
TEST_F(PumpStationCard, ARefusedApplyStopsWhatFollows)
{
    const struct
    {
        const char *table;
        const char *told;
    } cases[] = {
        {"Schem", "Ошибка записи данных (Схема)"},
        {"PNSTable", "Ошибка записи данных (Инфо)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        // Each round starts from the same known values, all different from what is entered below,
        // so a value that was written can be told from one that was not.
        srv.Exec(QStringLiteral("UPDATE Schem SET Geo = 148.5, InCalc = 0 WHERE IdObject = 1 AND Id = ?"), {Station()});
        srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 2 WHERE ObjName = 'Dat_PNS_Schem'"));
        srv.Exec(QStringLiteral("UPDATE PNSTable SET Kol = 2, Mesto = 0"));
        auto *card = Open();
        card->DBEdit4->setText(QStringLiteral("150"));
        card->DBEdit5->setText(QStringLiteral("4"));
        card->MestoCBox->setCurrentIndex(1);
        card->SchemInRaschet->Box->setChecked(true);
        // The trigger comes after the resets and after Open(), since it would abort the resetting
        // updates as well. It is dropped straight after the save so that the next round can write
        // to the table.
        srv.Exec(QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(QLatin1String(c.table)));
        talk.Clear();
        card->OkBtnClick();
        srv.Exec(QStringLiteral("DROP TRIGGER Refuse"));
        // Two messages are expected in this order: the one naming the refused row, then the
        // general one from the OK handler.
        EXPECT_EQ(talk.Boxes, (QStringList{QString::fromUtf8(c.told), QStringLiteral("Ошибка сохранения")}));
        EXPECT_FALSE(fOpen.last().isNull()) << "the card stays open";
        // The first write is not rolled back when the second fails. With Schem refused Geo stays
        // 148.5; with PNSTable refused the new 150 is already stored.
        const bool schemaRefused = QLatin1String(c.table) == QLatin1String("Schem");
        EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT Geo FROM Schem WHERE IdObject = 1 AND Id = ?"), {Station()}).toDouble(),
                         schemaRefused ? 148.5 : 150);
        EXPECT_EQ(Stored("Kol").toInt(), 2) << "the station row is not written after a refusal";
        EXPECT_EQ(Stored("Mesto").toInt(), 0);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT InCalc FROM Schem WHERE IdObject = 1 AND Id = ?"), {Station()}).toInt(), 0)
            << "nor the switch";
        EXPECT_EQ(card->DBEdit5->text(), QStringLiteral("4")) << "the input stays";
        delete card;
    }
}

// At level 2 the head-change tick decides which fields can be edited: ticked opens DBEdit3 and
// closes DBEdit5 and the connection list, unticked does the reverse. Below level 2 the tick makes
// no difference.
TEST_F(PumpStationCard, TheHeadChangeRuleAtEachLevelOfTheTechnicalKey)
{
    // Background expected on a field that cannot be edited, whether the access level or the tick
    // closes it.
    const QColor grey(235, 235, 235);
    for (int level = 0; level <= 2; ++level)
        for (const bool fixed : {false, true}) {
            SCOPED_TRACE(QStringLiteral("level %1, head change %2").arg(level).arg(fixed).toStdString());
            // The tick is stored before Open(), so the first checks cover the state set on
            // loading; the change made by hand is tried at the end of the round.
            srv.Exec(QStringLiteral("UPDATE PNSTable SET IsDopNapor = ?"), {fixed});
            SetLevel("Dat_PNS_Tehn", level);
            auto *card = Open();
            card->show();
            // Level 0 gives Off and level 1 ReadOnly. At level 2 this also comes out as ReadOnly,
            // but the checks below do not use it there.
            const TAccState below = level == 0 ? TAccState::Off : TAccState::ReadOnly;
            EXPECT_EQ(AccStateOf(card->DBEdit1), level == 2 ? TAccState::On : below);
            EXPECT_EQ(AccStateOf(card->DBEdit3), level == 2 ? (fixed ? TAccState::On : TAccState::Off) : below);
            EXPECT_EQ(AccStateOf(card->DBEdit5), level == 2 ? (fixed ? TAccState::Off : TAccState::On) : below);
            EXPECT_EQ(card->SchemCBox->isEnabled(), level == 2 && !fixed);
            EXPECT_EQ(card->DBEdit3->palette().color(QPalette::Base) == grey, level < 2 || !fixed);
            EXPECT_EQ(card->DBEdit5->palette().color(QPalette::Base) == grey, level < 2 || fixed);
            EXPECT_EQ(card->DBCheckBox1->isEnabled(), level == 2);
            EXPECT_EQ(card->RegPanel->isEnabled(), level == 2);
            // setChecked() works on a disabled box too, so the tick is turned only at the level
            // where a user could do it.
            if (level == 2) {
                // Ticking turns it round.
                card->DBCheckBox1->setChecked(!fixed);
                EXPECT_EQ(AccStateOf(card->DBEdit3), fixed ? TAccState::Off : TAccState::On);
                EXPECT_EQ(card->SchemCBox->isEnabled(), fixed);
            }
            delete card;
        }
    SetLevel("Dat_PNS_Tehn", 2);
}

TEST_F(PumpStationCard, TheSchemeKeyHidesTheSwitchAndTheChart)
{
    for (int level = 0; level <= 2; ++level) {
        SCOPED_TRACE(level);
        SetLevel("Dat_PNS_Schem", level);
        auto *card = Open();
        card->show();
        // The three controls do not share one threshold: at level 1 the chart button is visible
        // and the scheme button enabled, while the switch stays hidden until level 2.
        EXPECT_EQ(card->SchemInRaschet->Box->isVisible(), level == 2);
        EXPECT_EQ(card->ChartBtn->isVisible(), level > 0);
        EXPECT_EQ(card->ElemSchemBtn->isEnabled(), level > 0);
        // A hidden switch writes nothing.
        card->SchemInRaschet->Box->setChecked(!card->SchemInRaschet->Box->isChecked());
        // The box was just inverted, so its state does differ from the loaded one at every level;
        // below 2, Changed() has to ignore that difference.
        EXPECT_EQ(card->SchemInRaschet->Changed(), level == 2);
        delete card;
    }
    SetLevel("Dat_PNS_Schem", 2);
}

// The printout takes its texts from the card's current input: nothing is saved here, yet the typed
// 12,5 is printed.
TEST_F(PumpStationCard, ThePrintoutShowsTheHeadChangeOnlyWhenTicked)
{
    auto *card = Open();
    card->DBEdit3->setText(QStringLiteral("12,5"));
    // Unticked goes first, to show that "Нет" is printed although the field already holds 12,5.
    // The loop ends ticked, which the PDF check for "12,5" below depends on.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        card->DBCheckBox1->setChecked(on);
        card->DBCheckBox2->setChecked(on);
        const QMap<QString, QString> t = card->PrintTexts();
        EXPECT_EQ(t.value(QStringLiteral("IzmNaporMemo")), on ? QStringLiteral("12,5") : QStringLiteral("Нет"));
        EXPECT_EQ(t.value(QStringLiteral("DogrevMemo")), on ? QStringLiteral("Да") : QStringLiteral("Нет"));
        EXPECT_EQ(t.value(QStringLiteral("SchemMemo")), QStringLiteral("ПАР"));
        EXPECT_EQ(t.value(QStringLiteral("SetupMemo")), QStringLiteral("на подающей"));
        EXPECT_EQ(t.value(QStringLiteral("NasosValueMemo")), QStringLiteral("2"));
    }
    QTemporaryDir dir;
    // An empty result means the text could not be extracted, and the test is then marked as
    // skipped; the PrintTexts() checks above have run by that point.
    auto text = PdfText(*card->Report(), dir.filePath(QStringLiteral("pns.pdf")));
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_TRUE(text->contains(QStringLiteral("Паспортные данные ПНС"))) << text->toStdString();
    EXPECT_TRUE(text->contains(QStringLiteral("ПНС-1")));
    EXPECT_TRUE(text->contains(QStringLiteral("12,5"))) << text->toStdString();
}

TEST_F(PumpStationCard, TheChartShowsTheStateAndEachDirectionsDefaults)
{
    const QLocale l;
    srv.Exec(QStringLiteral("UPDATE Schem SET Geo = 148.5 WHERE IdObject = 1 AND Id = ?"), {Station()});
    // Nusel ties section 13001 to the station, and the results row below carries the same section
    // id. That row is stored under the test login's user id.
    srv.Exec(QStringLiteral("INSERT INTO Uchastki (IdObject, Id, Nusel, Kusel) VALUES (1, 13001, ?, 999999)"), {Station()});
    srv.Exec(QStringLiteral("INSERT INTO RezUch (IdObject, IdUser, Id, RashodP, RashodO, HPN, HON) "
                            "SELECT 1, Id, 13001, 120.5, -110, 175.25, 160 FROM Users WHERE Login = ?"),
             {QString::fromLatin1(TestServer::User)});
    auto *chart = Chart();
    EXPECT_EQ(chart->windowTitle(), QStringLiteral("Характеристика насосной группы"));
    EXPECT_EQ(chart->GfPEdit->text(), l.toString(120.5, 'f', 2));
    // The return flow is stored as -110 but shown without its sign.
    EXPECT_EQ(chart->GfOEdit->text(), l.toString(110.0, 'f', 2));
    EXPECT_EQ(chart->HEdit->text(), l.toString(175.25, 'f', 2));
    // The default end of the flow range is the actual flow plus 1000: 120.5 gives 1120.5 here, and
    // 110 gives 1110 after the switch to the other direction.
    EXPECT_EQ(chart->EndGEdit->text(), l.toString(1120.5, 'f', 2));
    // The excess head is the head less the station's Geo: 175.25 - 148.5 = 26.75, and 160 - 148.5
    // = 11.5 for the other direction. It is shown without padding zeros, unlike the two-decimal
    // fields.
    EXPECT_EQ(chart->HIzbEdit->text(), l.toString(175.25 - 148.5, 'g', 15));
    chart->TypeCB->setCurrentIndex(1);
    EXPECT_EQ(chart->NaporLabel->text(), QStringLiteral("Напор на выходе, м"));
    EXPECT_EQ(chart->HEdit->text(), l.toString(160.0, 'f', 2));
    EXPECT_EQ(chart->EndGEdit->text(), l.toString(1110.0, 'f', 2));
    EXPECT_EQ(chart->HIzbEdit->text(), l.toString(160 - 148.5, 'g', 15));
    chart->TypeCB->setCurrentIndex(0);
    EXPECT_EQ(chart->NaporLabel->text(), QStringLiteral("Напор на входе, м"));
    EXPECT_EQ(chart->HEdit->text(), l.toString(175.25, 'f', 2));
    // A head that is not a number turns the excess into 0 as it is typed; the message about a
    // wrong value belongs to the build button.
    chart->HEdit->setText(QStringLiteral("абв"));
    EXPECT_EQ(chart->HIzbEdit->text(), QStringLiteral("0"));
}

TEST_F(PumpStationCard, TheRequestIsWhatPythonReadsAndARebuildReplacesTheCurves)
{
    auto *chart = Chart();
    chart->TypeCB->setCurrentIndex(1);
    chart->StartGEdit->setText(QStringLiteral("10,5"));
    chart->EndGEdit->setText(QStringLiteral("510"));
    chart->PointsEdit->setText(QStringLiteral("6"));
    chart->HEdit->setText(QStringLiteral("50"));
    const QString req = chart->RequestText();
    // A real JSON parser checks the request. Numbers typed with a comma must arrive with a point,
    // and the point count must be an integer, not 6.0. If the tool gives no result, this check is
    // passed over.
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral("-c"), QStringLiteral("import json,sys; r=json.loads(sys.argv[1]); "
                                                                              "print(r['G1'], r['G2'], r['cP'], isinstance(r['cP'], int), r['H'], r['Tip'])"),
                                         req});
    if (py) {
        ASSERT_EQ(py->ExitCode, 0) << py->Err.toStdString();
        EXPECT_EQ(py->Out.trimmed(), QStringLiteral("10.5 510 6 True 50 1")) << req.toStdString();
    }
    for (int round = 0; round < 2; ++round) {
        chart->BtnClick();
        const QList<QAbstractSeries *> series = chart->NasosChart->chart()->series();
        // The second round would find four series if the old ones were kept. The assertion also
        // guards the indexing below.
        ASSERT_EQ(series.size(), 2) << "a rebuild replaces the curves";
        auto *curve = qobject_cast<QLineSeries *>(series[0]);
        auto *gf = qobject_cast<QLineSeries *>(series[1]);
        EXPECT_EQ(curve->objectName(), QStringLiteral("S_%1").arg(Station()));
        EXPECT_EQ(curve->name(), QStringLiteral("Насосная группа"));
        EXPECT_EQ(curve->pen().width(), 2);
        // Parallel: 50 − (30 − 0.00005·G²) at each G while the group's head is not below 0.
        const QList<QPointF> pts = curve->points();
        ASSERT_EQ(pts.size(), 6);
        double lo = 1e9, hi = -1e9;
        for (int k = 0; k < pts.size(); ++k) {
            // Six points make five equal steps from 10.5 to 510: 499.5 / 5 = 99.9, so the last
            // point falls exactly on the end flow.
            const double g = 10.5 + k * 99.9;
            EXPECT_NEAR(pts[k].x(), g, 1e-9);
            // Two parallel pumps divide the resistance by 2² = 4, giving 0.00005. At G = 510 the
            // group adds 30 - 13.005 = 16.995, and since this direction subtracts it from the
            // entered head, the point lies at 33.005.
            EXPECT_NEAR(pts[k].y(), 50 - (30 - 0.0002 / 4 * g * g), 1e-9);
            lo = std::min(lo, pts[k].y());
            hi = std::max(hi, pts[k].y());
        }
        EXPECT_EQ(gf->objectName(), QStringLiteral("S_GF"));
        EXPECT_EQ(gf->name(), QStringLiteral("Фактический расход, т/ч"));
        // The actual-flow line is vertical and spans the curve's lowest to highest value. It
        // stands at 0 because this test stores no calculated flows.
        EXPECT_EQ(gf->points(), (QList<QPointF>{{0, lo}, {0, hi}}));
    }
    // The copy on white leaves the chart's background as it was.
    chart->NasosChart->chart()->setBackgroundBrush(Qt::darkBlue);
    const QImage img = ChartImageOnWhite(chart->NasosChart);
    // A pixel by the corner shows background only, clear of curves and labels. Dark blue was
    // chosen above so that a background left unchanged would not pass for white.
    EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(chart->NasosChart->chart()->backgroundBrush().color(), QColor(Qt::darkBlue));
}

TEST_F(PumpStationCard, BadChartInputIsToldAndNothingIsDrawn)
{
    // In order: no start flow, an end flow that is not a number, an empty range, a single point,
    // no point count, and a lone minus as the head. One point is refused because the step divides
    // the range by the point count less one.
    const struct
    {
        const char *g1, *g2, *points, *h;
    } cases[] = {
        {"", "100", "5", "0"}, {"1", "x", "5", "0"}, {"100", "100", "5", "0"}, {"1", "100", "1", "0"}, {"1", "100", "", "0"}, {"1", "100", "5", "-"},
    };
    auto *chart = Chart();
    chart->BtnClick();
    // Something must be on the chart first, so that the first bad case proves the old curves are
    // removed and not just that no new ones appear.
    ASSERT_FALSE(chart->NasosChart->chart()->series().isEmpty());
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(c.g1, c.g2, c.points, c.h).toStdString());
        chart->StartGEdit->setText(QString::fromUtf8(c.g1));
        chart->EndGEdit->setText(QString::fromUtf8(c.g2));
        chart->PointsEdit->setText(QString::fromUtf8(c.points));
        chart->HEdit->setText(QString::fromUtf8(c.h));
        talk.Clear();
        chart->BtnClick();
        EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Неверное значение параметра!")});
        EXPECT_TRUE(chart->NasosChart->chart()->series().isEmpty());
    }
    // A station whose group adds nothing at the first flow: no curve points, no actual-flow line.
    srv.Exec(QStringLiteral("UPDATE PNSTable SET IsDopNapor = 1, DopNapor = -1"));
    // Valid input again, so that the empty curve can come only from the station row just changed.
    // The chart is already open, so the build has to pick up the new row by itself.
    chart->StartGEdit->setText(QStringLiteral("1"));
    chart->EndGEdit->setText(QStringLiteral("100"));
    chart->PointsEdit->setText(QStringLiteral("5"));
    chart->HEdit->setText(QStringLiteral("10"));
    talk.Clear();
    chart->BtnClick();
    // A group head of -1 is not an input error, so no message appears. The curve is still added,
    // without points, and the actual-flow line is left out because it has no lowest and highest
    // value to span.
    EXPECT_TRUE(talk.Boxes.isEmpty());
    const QList<QAbstractSeries *> series = chart->NasosChart->chart()->series();
    ASSERT_EQ(series.size(), 1);
    EXPECT_TRUE(qobject_cast<QLineSeries *>(series[0])->points().isEmpty());
}

} // namespace
