// The normative heat losses as the user reaches them: the boiler house made active from its menu,
// the window opened from the ribbon, the filling temperature typed, "Расчет", the result tree,
// the export read back by python3-xlrd, a bad temperature, and the viewer's run.
#include "ScenarioKit.h"
#include "WorkbookReadBack.h"
#include "heatlosses/SvPeriodsPoteri.h"
#include "heatlosses/TeploRaschet.h"
#include "model/ObjectsManadger.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

using Scenario = TScenario;

// Activates the demo boiler house from its menu and opens the heat-loss window from the ribbon.
TTeploRaschetForm *OpenWindow(TScenario &s, TSchemObject *&kotel)
{
    // kotel is handed back through the reference even when a later step fails, so the caller can
    // use it apart from the returned window.
    kotel = s.FirstOf(obKotel);
    if (!kotel)
        return nullptr;
    s.Bring(kotel);
    {
        // The inner block ends the menu driver's life before the ribbon is used; within it the
        // driver must exist before the right click.
        TMenuDriver menu(QStringLiteral("Активировать"));
        s.Click(s.CentreOfElem(kotel), Qt::RightButton);
        menu.Wait();
    }
    if (!TScenario::Until([&] { return ObjectsManadger->ActiveIstok.Id == kotel->Id(); }))
        return nullptr;
    // The global pointer is cleared first, so that the wait below accepts only a window opened by
    // this click and not one left from earlier.
    TeploRaschetForm = nullptr;
    if (!s.ClickRibbon(QStringLiteral("Тепловые потери"), QStringLiteral("Нормативные теплопотери - сводный расчет")))
        return nullptr;
    if (!TScenario::Until([] { return TeploRaschetForm && TeploRaschetForm->isVisible(); }))
        return nullptr;
    return TeploRaschetForm;
}

// Replaces the whole text of the field: without the selection, typing 50 after "abc" would mix the
// two.
void TypeTemperature(QLineEdit *e, const QString &text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}

// Splitting an empty text still gives one empty line, so calling last() on the result is valid
// even before anything has been written.
QStringList MemoLines(const TTeploRaschetForm &w)
{
    return w.InfoMemo->toPlainText().split(QLatin1Char('\n'));
}

} // namespace

TEST_F(Scenario, TheDemoBoilerHousesNormativeHeatLossesAreCalculatedShownAndExported)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *kotel = nullptr;
    TTeploRaschetForm *w = OpenWindow(*this, kotel);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Тепловые потери"));

    // A filling temperature that is not a number: a Russian message, nothing run, the time line.
    messages.clear();
    TypeTemperature(w->TempZapSrEdit, QStringLiteral("abc"));
    QTest::mouseClick(w->RaschetBtn, Qt::LeftButton);
    ASSERT_TRUE(Until([&] { return !messages.isEmpty(); }));
    // The list was emptied just before typing, so the first message belongs to this input.
    EXPECT_EQ(messages.first(), QStringLiteral("\"abc\" не является числом"));
    // The time line closes the memo even when the run was refused, so its presence alone does not
    // mean that results exist; the empty tree below shows that none were made.
    EXPECT_TRUE(MemoLines(*w).last().startsWith(QStringLiteral("Время выполнения расчета: "))) << w->InfoMemo->toPlainText().toStdString();
    EXPECT_EQ(w->PoteriVST->TopCount(), 0);

    TypeTemperature(w->TempZapSrEdit, QStringLiteral("50"));
    QTest::mouseClick(w->RaschetBtn, Qt::LeftButton);
    // The switch to page 1, which holds the results, is taken as the sign that the calculation has
    // finished.
    ASSERT_TRUE(Until([&] { return w->PageControl->currentIndex() == 1; }));
    const QStringList lines = MemoLines(*w);
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Время выполнения расчета: "))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Вывод результатов расчета по всем источникам!")));
    EXPECT_DOUBLE_EQ(w->Calculator().TempZap, 50);
    // The fragments are searched for in the whole memo. The search is case-sensitive, which is why
    // "Отсутствует" and "отсутствуют" are both listed.
    for (const char *failure : {"Не удалось", "не выполнен", "Ошибка", "Отсутствует", "отсутствуют", "Не указано"})
        EXPECT_FALSE(w->InfoMemo->toPlainText().contains(QString::fromUtf8(failure))) << lines.join('\n').toStdString();

    // The source, its layer with fourteen rows, and the overall total equal to the source row.
    TTreeGrid &g = *w->PoteriVST;
    // One source and the overall total. The ASSERT stops the test here if a row is missing, before
    // TopNode(1) is used.
    ASSERT_EQ(g.TopCount(), 2) << lines.join('\n').toStdString();
    TTreeNode *src = g.TopNode(0), *total = g.TopNode(1);
    EXPECT_EQ(g.Text(src, 0), kotel->GetCaption());
    EXPECT_EQ(g.Text(total, 0), QStringLiteral("Суммарный итог"));
    ASSERT_GE(src->ChildCount(), 1);
    TTreeNode *layer = src->Child(0);
    ASSERT_EQ(layer->ChildCount(), 14);
    // 22 is the length of the compared beginning, comma included: 5 + 1 + 8 + 1 + 6 + 1. What
    // follows the comma is left open.
    EXPECT_EQ(g.Text(layer->Child(13), 0).left(22), QStringLiteral("ИТОГО тепловые потери,"));
    const int columns = g.ColumnCount();
    ASSERT_GE(columns, 3);
    int shown = 0;
    // Starts at 1 because column 0 holds the captions, which differ. With a single source, each
    // sum must equal that source's own value.
    for (int c = 1; c < columns; ++c) {
        EXPECT_EQ(g.Text(total, c), g.Text(src, c)) << c;
        // Two empty cells are also equal, so filled ones are counted to make sure that real
        // figures were compared.
        shown += !g.Text(src, c).isEmpty();
    }
    EXPECT_GT(shown, 0) << "the source row shows losses";
    // The captions of the faulty rows are collected first, so one failure names them all.
    QStringList empty;
    for (int k = 0; k < 14; ++k)
        if (g.Text(layer->Child(k), columns - 1).isEmpty())
            empty << g.Text(layer->Child(k), 0);
    EXPECT_TRUE(empty.isEmpty()) << "rows without an annual value: " << empty.join('|').toStdString();
    // The sources tree and a layer's read-only parameters.
    ASSERT_EQ(w->IstoksTV->TopCount(), 1);
    // No layer has been focused yet, so the field shows only a dash; focusing the source's first
    // child below must replace it.
    EXPECT_EQ(w->GrafikEdit->text(), QStringLiteral("-"));
    w->PageControl->setCurrentIndex(0);
    w->IstoksTV->SetFocusedNode(w->IstoksTV->TopNode(0)->Child(0));
    EXPECT_NE(w->GrafikEdit->text(), QStringLiteral("-"));
    EXPECT_NE(w->KolChasovEdit->text(), QStringLiteral("-"));
    w->PageControl->setCurrentIndex(1);

    // "Экспорт" to a name without extension: report.xls, read back by xlrd.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("report"));
    // Stands in for the file dialog, which would otherwise wait for a user. The lambda holds name
    // by reference, so the hook is reset right after the export, while name still exists.
    AskExcelFileName = [&](QWidget *, const QString &) { return name; };
    QTest::mouseClick(w->ExcelBtn, Qt::LeftButton);
    AskExcelFileName = nullptr;
    ASSERT_TRUE(QFile::exists(name + QStringLiteral(".xls")));
    // Without xlrd only the reading back is left out; the file must exist in either case, and the
    // rest of the scenario still runs.
    if (HasSystemPythonModule("xlrd")) {
        QString error;
        const auto sheet = ReadBackWorkbook(name + QStringLiteral(".xls"), &error);
        ASSERT_TRUE(sheet) << error.toStdString();
        // Cells are addressed as row, then column: row 0 is the header, row 1 the source, row 2
        // its layer and row 3 the first of the fourteen rows. The sheet thus follows the tree from
        // top to bottom.
        EXPECT_EQ(sheet->value({0, 1}).Value, QVariant(g.Column(1).Caption));
        EXPECT_TRUE(sheet->value({0, 1}).Bold);
        EXPECT_EQ(sheet->value({1, 0}).Value, QVariant(kotel->GetCaption()));
        EXPECT_TRUE(sheet->value({1, 0}).Bold);
        EXPECT_EQ(sheet->value({1, 0}).Fill, QStringLiteral("D3E2DD"));
        EXPECT_EQ(sheet->value({2, 0}).Fill, QStringLiteral("D3E2DD"));  // the layer
        EXPECT_FALSE(sheet->value({2, 0}).Bold);
        // A double means that the value was exported as a number a spreadsheet can calculate with,
        // not as text.
        EXPECT_EQ(sheet->value({3, 1}).Value.typeId(), QMetaType::Double);  // hours of the first period
        EXPECT_EQ(sheet->value({3, 0}).Value, QVariant(QStringLiteral("Режим работы, ч")));
    }

    // "Трубопроводы": the demo pipes with their losses by period; "Показать" centres one.
    QTest::mouseClick(w->UchTableBtn, Qt::LeftButton);
    TSvPeriodsPoteriForm *sv = nullptr;
    // The pipes' window is a child of the heat-loss window, so it is looked for there, and the
    // condition stores it in sv.
    ASSERT_TRUE(Until([&] { return (sv = w->findChild<TSvPeriodsPoteriForm *>()) && sv->isVisible(); }));
    EXPECT_EQ(sv->windowTitle(), QStringLiteral("Сводная таблица по тепловым потерям на участках"));
    TTreeGrid &t = *sv->PoteriVST;
    ASSERT_EQ(t.TopCount(), 2);
    EXPECT_EQ(t.Text(t.TopNode(1), 0), QStringLiteral("ИТОГО (суммарные):"));
    ASSERT_GE(t.TopNode(0)->ChildCount(), 1);
    TTreeNode *svLayer = t.TopNode(0)->Child(0);
    ASSERT_GE(svLayer->ChildCount(), 2) << "the demo pipes";
    // The pipe farthest from the middle of the view.
    TSchemObject *far = nullptr;
    TTreeNode *farRow = nullptr;
    // Starts below any possible distance, so the first pipe is taken even if it lies exactly in
    // the middle.
    int farDistance = -1;
    for (int i = 0; i < svLayer->ChildCount(); ++i) {
        // The row's id is the pipe's id in the scheme, which links the table to the element drawn.
        TSchemObject *pipe = ObjectsManadger->Objects(obTruba)->Find(svLayer->Child(i)->Id);
        ASSERT_NE(pipe, nullptr) << svLayer->Child(i)->Id;
        EXPECT_FALSE(t.Text(svLayer->Child(i), 3).isEmpty());
        // The distance is the horizontal plus the vertical offset in pixels: 30 across and 40 down
        // give 70.
        const int d = (ScreenOf(pipe->Xo(), pipe->Yo()) - Box()->rect().center()).manhattanLength();
        if (d > farDistance) {
            farDistance = d;
            far = pipe;
            farRow = svLayer->Child(i);
        }
    }
    // The pipe must start clearly off centre, or the check after "Показать" could pass without the
    // view having moved.
    EXPECT_GT(farDistance, 10);
    t.SetFocusedNode(farRow);
    QTest::mouseClick(sv->ShowBtn, Qt::LeftButton);
    // The position is computed again on each try, as the view moves. Two pixels are allowed for
    // rounding.
    EXPECT_TRUE(Until([&] { return (ScreenOf(far->Xo(), far->Yo()) - Box()->rect().center()).manhattanLength() <= 2; }));
    // The source row's annual value is the total of the summary.
    EXPECT_FALSE(t.Text(t.TopNode(0), t.ColumnCount() - 1).isEmpty());
    EXPECT_EQ(t.Text(t.TopNode(1), t.ColumnCount() - 1), t.Text(t.TopNode(0), t.ColumnCount() - 1));
    w->close();
}

TEST_F(Scenario, TheViewerRunsTheNormativeHeatLossesOfTheDemoBoilerHouse)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *kotel = nullptr;
    TTeploRaschetForm *w = OpenWindow(*this, kotel);
    ASSERT_NE(w, nullptr);
    // The filling temperature is left as the window offers it, so this run also covers the
    // untouched default.
    QTest::mouseClick(w->RaschetBtn, Qt::LeftButton);
    ASSERT_TRUE(Until([&] { return w->PageControl->currentIndex() == 1; })) << messages.join('|').toStdString();
    ASSERT_EQ(w->PoteriVST->TopCount(), 2) << w->InfoMemo->toPlainText().toStdString();
    // The viewer's rows are its own.
    const int viewer = Server().Scalar(QStringLiteral("SELECT Id FROM Users WHERE Login = ?"), {QString::fromLatin1(TestServer::Viewer)}).toInt();
    // Counted by the viewer's own id, so rows stored for other users cannot satisfy the check.
    EXPECT_GT(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM UchNormPoteriUser WHERE IdUser = ?"), {viewer}).toInt(), 0);
    w->close();
}
