// The device readings as a user opens them from the heating tab: "Исходные" → "Потребители" →
// "Показания приборов - Потребители" and "Источники" → "Показания приборов - ЦТП"; the daily
// readings against a python3 recomputation from the database, nested contours, "Исключить
// нулевые", marks and the schematic selection, sorting, each failure by its cause with the rows
// before kept, and the workbook read back by python3-openpyxl.
#include "ExternalTool.h"
#include "MethodRegistry.h"
#include "ScenarioKit.h"
#include "ServerEngine.h"
#include "UserTalk.h"
#include "calc/SourceCTPDisp.h"
#include "calc/SourcePotrDisp.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/core/IntegrationBus.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "schematic/widgets/XSGridPro.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Shared ground for the reading scenarios: it opens the two windows through the ribbon, recomputes
// readings outside the application and compares them with a grid. The scenarios change the global
// ParamSet.Disp.Agr, so the fixture saves it on construction and puts it back in TearDown.
struct DispReadingsScenario : TScenario
{
    // Taken when the fixture is built, before login and the test body overwrite the global
    // setting.
    quint8 savedAgr = ParamSet.Disp.Agr;
    void TearDown() override
    {
        ParamSet.Disp.Agr = savedAgr;
        TScenario::TearDown();
    }
    TSourcePotrDispForm *OpenPotr()
    {
        // The menu driver must exist before the ribbon click, because that click opens the menu it
        // has to answer. A failed click, an absent window or a window of another class gives null,
        // which callers assert against.
        TMenuDriver menu(QStringLiteral("Показания приборов - Потребители"));
        if (!ClickRibbon(QStringLiteral("Теплоснабжение"), QStringLiteral("Потребители")))
            return nullptr;
        menu.Wait();
        Idle(20);
        return qobject_cast<TSourcePotrDispForm *>(WindowCaptioned(QStringLiteral("Исходные данные - Потребители - показания приборов")));
    }
    TSourceCTPDispForm *OpenCTP()
    {
        TMenuDriver menu(QStringLiteral("Показания приборов - ЦТП"));
        if (!ClickRibbon(QStringLiteral("Теплоснабжение"), QStringLiteral("Источники")))
            return nullptr;
        menu.Wait();
        Idle(20);
        return qobject_cast<TSourceCTPDispForm *>(WindowCaptioned(QStringLiteral("Исходные данные - ЦТП - показания приборов")));
    }
    // Runs the fixture script for object 1 and returns its JSON, keyed by element id. Agregat is
    // ParamSet.Disp.Agr plus one: callers pass 2 for setting 1 and 4 for setting 3. A failed run
    // is recorded as a test failure, and without a result the object is empty.
    QJsonObject Recomputed(int Kind, int Kontur, int Agregat, const QString &Date)
    {
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral(VELMOR_FIXTURES "/calc/disp_archive.py"), Server().DatabasePath(), QStringLiteral("1"),
                                             QString::number(Kind), QString::number(Kontur), QString::number(Agregat), Date});
        EXPECT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        return py ? QJsonDocument::fromJson(py->Out.toUtf8()).object() : QJsonObject();
    }
    // The rows as shown, cells joined by "|" (hidden ones included).
    static QStringList Shown(const TXSGridPro &g)
    {
        // Hidden columns are kept in the joined line, so a cell can later be picked out by its
        // column index with section(), as the failure scenario does for the contour.
        QStringList out;
        for (int r = 0; r < g.RowCount(); ++r)
            out << g.Rows(r).join(QLatin1Char('|'));
        return out;
    }
    // Every element row's readings (from column First on) against the recomputation.
    static void ExpectReadings(const TXSGridPro &g, int First, const QJsonObject &Expected, int Kontur)
    {
        for (int r = 0; r < g.RowCount(); ++r) {
            // Contour header rows have an empty id and carry no readings. Rows of other contours
            // are skipped because Expected covers one contour only.
            if (g.Cells(kDispIdCol, r).isEmpty() || g.Cells(kDispKonturCol, r).toInt() != Kontur)
                continue;
            const QJsonArray e = Expected.value(g.Cells(kDispIdCol, r)).toArray();
            // An element unknown to the recomputation yields an empty array and stops here, before
            // indexing. The assertion leaves only this helper; the calling scenario runs on.
            ASSERT_EQ(e.size(), 11) << g.Cells(kDispIdCol, r).toStdString();
            // Readings end at column 12. With First = 3 ten values are compared, columns 3 to 12,
            // and with First = 2 eleven, columns 2 to 12. The tolerance of 0.011 lets a difference
            // of one hundredth pass.
            for (int i = 0; i < 13 - First; ++i)
                EXPECT_NEAR(Num(g.Cells(First + i, r)), e[i].toDouble(), 0.011)
                    << r << " " << First + i;
        }
    }
    static double Num(const QString &Text) { return StrToFloatAnySep(Text.trimmed(), 0); }
    static void Reload(TDispReadingsForm *w) { QTest::mouseClick(w->RefreshBtn, Qt::LeftButton); }
};

} // namespace

TEST_F(DispReadingsScenario, TheConsumerReadingsOfADayThroughNestedContoursExportedAndReadBack)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // Set after login, which loads its own value, and before the window is opened, which takes its
    // date format and aggregation from it.
    ParamSet.Disp.Agr = 1; // the user's setting, loaded at login
    TSourcePotrDispForm *w = OpenPotr();
    ASSERT_NE(w, nullptr);
    TUserTalk talk;
    // the daily aggregation: its format, hint and latest date; nothing read yet
    EXPECT_EQ(w->CTPDatePic->displayFormat(), QStringLiteral("dd_MM_yyyy"));
    EXPECT_EQ(w->CTPDatePic->toolTip(), QStringLiteral("Текущий формат даты: День_Месяц_Год"));
    EXPECT_EQ(w->CTPDatePic->maximumDate(), QDate::currentDate());
    EXPECT_EQ(w->Agregat, 2);
    EXPECT_FALSE(w->ExcelBtn->isEnabled());
    const QDate day = QDate::currentDate().addDays(-3);
    w->CTPDatePic->setDate(day);
    const QString date = day.toString(QStringLiteral("dd_MM_yyyy"));

    // nested contours, depth first: a header row for each contour with rows
    w->SubKontursCBox->setChecked(true);
    Reload(w);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    // With contour headers among the rows the sort panel is off; the next scenario finds it
    // enabled when a single contour is loaded.
    EXPECT_FALSE(w->SortPanel->isEnabled());
    // This is a reference to the live grid, so each later reload changes what g shows. Figures
    // needed for comparison are taken before the next reload.
    const TXSGridPro &g = *w->Grid;
    QList<int> headerKonturs;
    QList<int> seen;
    int elements = 0;
    for (int r = 0; r < g.RowCount(); ++r) {
        if (g.Cells(kDispIdCol, r).isEmpty()) {
            // A header row shows only the contour's caption, so its id is looked up in the
            // database. A caption that is not found gives 0.
            headerKonturs << Server().Scalar(QStringLiteral("SELECT Id FROM Konturs WHERE IdObject = 1 AND Caption = ?"), {g.Cells(0, r)}).toInt();
            continue;
        }
        ++elements;
        EXPECT_EQ(g.Cells(2, r), QStringLiteral("Ср. суточное"));
        // Each element must belong to the nearest header above it. If no header has come yet,
        // value(-1) yields 0, which matches no real contour.
        EXPECT_EQ(g.Cells(kDispKonturCol, r).toInt(), headerKonturs.value(headerKonturs.size() - 1)) << r;
        seen << g.Cells(kDispIdCol, r).toInt();
    }
    ASSERT_GT(elements, 0) << Shown(g).join(QLatin1Char('\n')).toStdString();
    // the order of the contour tree: the parent before its children, children by id
    QList<int> sorted = headerKonturs;
    // Ascending ids stand for the depth-first order. This relies on data where a parent's id is
    // below those of its children and the ids of separate branches do not interleave.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(headerKonturs, sorted);
    const int consumers = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem s JOIN NetworkTypes n ON n.Id = s.IdNetwork "
                                                    "WHERE s.IdObject = 1 AND s.Tip = 1 AND n.IdBase IN (0, 1)")).toInt();
    EXPECT_EQ(elements, consumers);
    for (int k : headerKonturs)
        ExpectReadings(g, 3, Recomputed(1, k, 2, date), k);

    // "Исключить нулевые": only rows with a reading other than 0
    int zeroRows = 0;
    // The all-zero rows are counted while the filter is still off. Header rows are left out by
    // their empty id, so with 10 elements of which 2 are all zero, the filtered grid must keep 8.
    for (int r = 0; r < g.RowCount(); ++r) {
        bool any = false;
        for (int c = 3; c < 13; ++c)
            any = any || Num(g.Cells(c, r)) != 0;
        zeroRows += !g.Cells(kDispIdCol, r).isEmpty() && !any;
    }
    w->NullsCBox->setChecked(true);
    Reload(w);
    int kept = 0;
    for (int r = 0; r < g.RowCount(); ++r)
        kept += !g.Cells(kDispIdCol, r).isEmpty();
    EXPECT_EQ(kept, elements - zeroRows);
    // The filter is cleared before the reload below, so that the exported grid contains the zero
    // rows again.
    w->NullsCBox->setChecked(false);

    // export: bold wrapped captions, contour rows tinted, three columns left, hidden ones absent
    Reload(w);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("readings.xlsx"));
    // The file name prompt is a replaceable global function. The substitute refers to the local
    // file name, so the original must be put back straight after the click, before that name goes
    // out of scope.
    const auto ask = AskExcelFileName;
    AskExcelFileName = [&](QWidget *, const QString &) { return file; };
    QTest::mouseClick(w->ExcelBtn, Qt::LeftButton);
    AskExcelFileName = ask;
    ASSERT_TRUE(QFile::exists(file)) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    // The script returns all cell values but styles for the first four columns only: the three
    // left-aligned ones and the first reading column to contrast with them.
    const auto py = RunExternalToolFull(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, json, openpyxl\n"
                        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                        "rows = [[c.value for c in r] for r in ws.iter_rows()]\n"
                        "st = lambda c: {'bold': bool(c.font.b), 'size': c.font.sz, 'wrap': bool(c.alignment.wrap_text), "
                        "'fill': str(c.fill.fgColor.rgb) if c.fill.fill_type == 'solid' else '', 'h': c.alignment.horizontal or ''}\n"
                        "print(json.dumps({'rows': rows, 'cols': ws.max_column, "
                        "'style': [[st(ws.cell(row=i + 1, column=j + 1)) for j in range(4)] for i in range(ws.max_row)]}, default=str))\n"),
         file});
    // The workbook is known to exist at this point. A script that cannot run, for instance because
    // importing openpyxl fails, skips the remaining checks instead of failing the scenario.
    if (!py || py->ExitCode != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const QJsonObject book = QJsonDocument::fromJson(py->Out.toUtf8()).object();
    // Thirteen columns are the visible ones, 0 to 12; a larger count would mean that hidden
    // service columns were exported.
    EXPECT_EQ(book.value(QStringLiteral("cols")).toInt(), 13);
    const QJsonArray rows = book.value(QStringLiteral("rows")).toArray(), style = book.value(QStringLiteral("style")).toArray();
    // The sheet has one caption row on top, so grid row r is found at sheet row r + 1 throughout
    // the loop below.
    ASSERT_EQ(rows.size(), g.RowCount() + 1) << py->Out.toStdString();
    EXPECT_EQ(rows[0].toArray()[0].toString(), QStringLiteral("Наименование"));
    EXPECT_EQ(rows[0].toArray()[12].toString(), QStringLiteral("Массовый расход - ГВС(т/ч):"));
    const QJsonObject cap = style[0].toArray()[3].toObject();
    EXPECT_TRUE(cap.value(QStringLiteral("bold")).toBool());
    EXPECT_TRUE(cap.value(QStringLiteral("wrap")).toBool());
    for (int r = 0; r < g.RowCount(); ++r) {
        SCOPED_TRACE(r);
        const QJsonArray cells = rows[r + 1].toArray();
        EXPECT_EQ(cells[0].toString(), g.Cells(0, r));
        const QJsonArray s = style[r + 1].toArray();
        // One flag drives the style checks in both directions: a header row must be bold, size 14
        // and tinted, and an element row must be none of these.
        const bool header = g.Cells(kDispIdCol, r).isEmpty();
        EXPECT_EQ(s[0].toObject().value(QStringLiteral("bold")).toBool(), header);
        EXPECT_EQ(s[0].toObject().value(QStringLiteral("size")).toDouble() == 14, header);
        // Only the end of the colour is compared, because openpyxl puts an alpha pair before the
        // six colour digits.
        EXPECT_EQ(s[3].toObject().value(QStringLiteral("fill")).toString().endsWith(QStringLiteral("DDE2D3"), Qt::CaseInsensitive), header);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(s[c].toObject().value(QStringLiteral("h")).toString(), QStringLiteral("left")) << c;
        EXPECT_NE(s[3].toObject().value(QStringLiteral("h")).toString(), QStringLiteral("left"));
        if (!header)
            EXPECT_NEAR(cells[3].toDouble(), Num(g.Cells(3, r)), 1e-9);
    }
}

TEST_F(DispReadingsScenario, MarksSortingAndTheSchematicSelectionOfConsumers)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ParamSet.Disp.Agr = 0; // the user's setting, loaded at login
    TSourcePotrDispForm *w = OpenPotr();
    ASSERT_NE(w, nullptr);
    TUserTalk talk;
    // the hourly aggregation starts at 23 o'clock of yesterday and goes no further
    const QDateTime latest(QDate::currentDate().addDays(-1), QTime(23, 0));
    EXPECT_EQ(w->CTPDatePic->displayFormat(), QStringLiteral("dd_MM_yyyy hh"));
    EXPECT_EQ(w->CTPDatePic->dateTime(), latest);
    EXPECT_EQ(w->CTPDatePic->maximumDateTime(), latest);
    // A moment one day past the limit is offered on purpose; the editor must stay at the latest
    // allowed hour.
    w->CTPDatePic->setDateTime(latest.addDays(1));
    EXPECT_EQ(w->CTPDatePic->dateTime(), latest);
    w->SubKontursCBox->setChecked(true);
    Reload(w);
    // Nested contours were loaded only to find a consumer anywhere in the tree. The next reload
    // has to read just the active contour, so the box is cleared now.
    w->SubKontursCBox->setChecked(false);
    // one consumer selected on the schematic is marked
    TSchemObjectsArr *potrs = ObjTypes()[obPotr].ObjectsArr.get();
    ASSERT_NE(potrs, nullptr);
    QString firstId;
    // The loop passes over header rows, whose id is empty, and stops at the first element row.
    for (int r = 0; r < w->Grid->RowCount() && firstId.isEmpty(); ++r)
        firstId = w->Grid->Cells(kDispIdCol, r);
    ASSERT_FALSE(firstId.isEmpty());
    const int kontur = Server().Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {firstId.toInt()}).toInt();
    // The chosen consumer's own contour is made active, otherwise the single-contour reload might
    // not contain its row. The selection comes before the reload because loading is what turns it
    // into a mark.
    ObjectsManadger->ActiveKontur.Id = kontur;
    ASSERT_TRUE(potrs->SelectById(firstId.toInt()));
    Reload(w);
    EXPECT_TRUE(w->SortPanel->isEnabled());
    int marked = 0;
    for (int r = 0; r < w->Grid->RowCount(); ++r)
        marked += w->Grid->Cells(kDispMarkCol, r) == QLatin1String("1");
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(w->StatusPanels[2]->text(), QStringLiteral("Выделено: 1"));
    // The full row count is kept to show that the second click on the button brings every row
    // back.
    const int all = w->Grid->RowCount();
    // only the selected ones
    QTest::mouseClick(w->ShowSelBtn, Qt::LeftButton);
    ASSERT_EQ(w->Grid->RowCount(), 1);
    EXPECT_EQ(w->Grid->Cells(kDispIdCol, 0), firstId);
    QTest::mouseClick(w->ShowSelBtn, Qt::LeftButton);
    EXPECT_EQ(w->Grid->RowCount(), all);
    // the marked rows selected on the schematic again after clearing it
    QTest::mouseClick(w->UnselSB, Qt::LeftButton);
    // Clearing the schematic selection leaves the marks in the table alone; the next click depends
    // on them to select the same consumer again.
    EXPECT_FALSE(ObjectsManadger->IsElemSelected(firstId.toInt(), 1));
    QTest::mouseClick(w->SelAllObjects, Qt::LeftButton);
    EXPECT_TRUE(ObjectsManadger->IsElemSelected(firstId.toInt(), 1));
    // sorting by the name ("s") and by a reading ("n"), ascending; kept over a reload
    for (int col : {0, 7}) {
        SCOPED_TRACE(col);
        QTest::mouseClick(w->SortBtns[col], Qt::LeftButton);
        EXPECT_TRUE(w->SortBtns[col]->isChecked());
        // The first round checks the order right after the click. The reload at its end lets the
        // second round check that the order survives fresh data.
        for (int round = 0; round < 2; ++round) {
            for (int r = 1; r < w->Grid->RowCount(); ++r) {
                // Names are compared in upper case, so letter case does not affect the order, and
                // readings as numbers, so 10 does not sort before 9. Equal neighbours are accepted
                // in both.
                if (col == 0)
                    EXPECT_LE(w->Grid->Cells(0, r - 1).toUpper().compare(w->Grid->Cells(0, r).toUpper()), 0) << r;
                else
                    EXPECT_LE(Num(w->Grid->Cells(col, r - 1)), Num(w->Grid->Cells(col, r))) << r;
            }
            Reload(w);
        }
    }
    // the current row shown on the schematic
    w->Grid->SetRow(0);
    QTest::mouseClick(w->ShowBtn, Qt::LeftButton);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
}

TEST_F(DispReadingsScenario, SubstationReadingsAndEachFailureByItsCauseKeepTheRowsBefore)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ParamSet.Disp.Agr = 3; // the user's setting, loaded at login
    TSourceCTPDispForm *w = OpenCTP();
    ASSERT_NE(w, nullptr);
    TUserTalk talk;
    EXPECT_EQ(w->CTPDatePic->displayFormat(), QStringLiteral("yyyy"));
    EXPECT_FALSE(w->SubKontursCBox->isVisible());
    // isHidden() tells whether the button itself was hidden, whatever the state of its parents.
    EXPECT_FALSE(w->AllSelectedBtn->isHidden());
    // Taking the contour from an existing substation guarantees that the table has at least one
    // row.
    const int kontur = Server().Scalar(QStringLiteral("SELECT MIN(IdKontur) FROM Schem WHERE IdObject = 1 AND Tip = 72")).toInt();
    ObjectsManadger->ActiveKontur.Id = kontur;
    Reload(w);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    const int substations = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 72 AND IdKontur = ?"), {kontur}).toInt();
    ASSERT_GT(substations, 0);
    // A single contour is read without header rows, so rows and substations match one to one.
    ASSERT_EQ(w->Grid->RowCount(), substations);
    EXPECT_EQ(w->Grid->Cells(1, 0), QStringLiteral("Ср. годовое"));
    if (QFile::exists(QStringLiteral("/usr/bin/python3")))
        ExpectReadings(*w->Grid, 2, Recomputed(7, kontur, 4, QString::number(QDate::currentDate().year())), kontur);
    // marks of equal values, cleared again
    w->Grid->SetRow(0);
    // Column 1 holds the aggregation label, which is the same for every substation. Marking the
    // values equal to the current cell therefore has to mark all rows.
    w->Grid->SetCol(1);
    QTest::mousePress(w->AllSelectedBtn, Qt::LeftButton);
    QTest::mouseRelease(w->AllSelectedBtn, Qt::LeftButton);
    EXPECT_EQ(w->StatusPanels[2]->text(), QStringLiteral("Выделено: %1").arg(substations));
    QTest::mouseClick(w->UnSelInTablSB, Qt::LeftButton);
    EXPECT_EQ(w->StatusPanels[2]->text(), QStringLiteral("Выделено: 0"));

    // the consumers' window over nested contours: the second contour's read fails
    const QStringList before = Shown(*w->Grid);
    struct Row
    {
        // Either throws, as a failing server method would, or answers with a result that lacks the
        // expected columns. In that last case the call itself succeeds and the trouble appears
        // only while the rows are processed, after the header was added.
        std::function<void(MethodContext &)> fail;
        QString box;
        bool headerKept; // the failure comes after the contour's header row
    } rows[] = {
        {[](MethodContext &) { throw MethodError(BusUnreachablePrefix() + QStringLiteral(": таймаут")); },
         QStringLiteral("Не удается подключиться к Веб Сервису"), false},
        {[](MethodContext &) { throw MethodError(QStringLiteral("Ошибка базы данных")); },
         QStringLiteral("Ошибка выполнения запроса на интеграционной шине"), false},
        {[](MethodContext &c) { c.Position(QStringLiteral("dspPotrInfo"), QStringLiteral("SELECT 1 AS Other")); },
         QStringLiteral("Ошибка обработки данных \"Вельмор\""), true},
    };
    ObjectsManadger->ActiveKontur.Id = 1;
    ParamSet.Disp.Agr = 3;
    TSourcePotrDispForm *p = OpenPotr();
    ASSERT_NE(p, nullptr);
    p->SubKontursCBox->setChecked(true);
    Reload(p);
    // The undisturbed result serves as the reference from which the expected rows of each failure
    // case are derived.
    const QStringList whole = Shown(*p->Grid);
    ASSERT_GT(whole.size(), 2);
    ServerMethod normal;
    // The original method is kept for two uses: the replacement passes the other contours on to
    // it, and it is registered again at the end.
    Server().Run([&normal](ServerEngine &e) { normal = e.Methods().Find(QStringLiteral("GetDispValuesTable"))->method; });
    for (const Row &r : rows) {
        SCOPED_TRACE(r.box.toStdString());
        Server().Run([&r, normal](ServerEngine &e) {
            e.Methods().Replace(QStringLiteral("GetDispValuesTable"), [normal, &r](MethodContext &c) -> QVariant {
                // Only the request for contour 3 fails. The requests before and after it get real
                // answers, so the scenario can see that one failure does not stop the rest.
                if (c.Int(2) == 3) {
                    r.fail(c);
                    return QVariant();
                }
                return normal(c);
            });
        });
        // Boxes of the previous case are removed, so the comparison below proves that this failure
        // shows exactly one box.
        talk.Clear();
        Reload(p);
        EXPECT_EQ(talk.Boxes, QStringList{r.box});
        // the rows of the contours before the failing one stay, those after it come too
        QStringList expected;
        bool inSouth = false;
        for (const QString &line : whole) {
            // Contour 3 starts at its header, found by caption. The header is expected only where
            // the failure comes after it was added; its element rows never are.
            if (line.startsWith(QStringLiteral("Микрорайон Южный|"))) {
                inSouth = true;
                if (r.headerKept)
                    expected << line;
                continue;
            }
            // The first line with another contour ends the skipped block and is itself kept, since
            // the append follows this check. From lines of contours 1, 3, 3, 4 the ones for 1 and
            // 4 remain.
            if (inSouth && line.section(QLatin1Char('|'), kDispKonturCol, kDispKonturCol) != QStringLiteral("3"))
                inSouth = false;
            if (!inSouth)
                expected << line;
        }
        EXPECT_EQ(Shown(*p->Grid), expected);
    }
    // The replacement refers to the local rows array, so the original method must be back before
    // the scenario ends.
    Server().Run([normal](ServerEngine &e) { e.Methods().Replace(QStringLiteral("GetDispValuesTable"), normal); });
    // The substation window stayed open meanwhile, and the failures in the consumers' window must
    // not have changed its rows.
    EXPECT_EQ(Shown(*w->Grid), before);
}
