// The load summaries as a user opens them from the heating tab: "Потребители" → "Сводная по
// нагрузкам" and "Исходные" → "Кадастровые участки"; the loads against a python3 recomputation
// from the database, the unit of the settings, the totals line kept last by sorting, the
// keep-alive after each read, "выделенные" with nothing selected, print and export.
#include "ExternalTool.h"
#include "ScenarioKit.h"
#include "ServerEngine.h"
#include "calc/KadastrSource.h"
#include "calc/NagrsSource.h"
#include "model/ObjectsManadger.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/MainHooks.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Opens the two summaries and checks them against an independent calculation: ElementIds takes the
// consumers from the grid, Recomputed has python3 work out their loads from the same database, and
// ExpectLoads compares the result with the displayed text.
struct LoadSummaryScenario : TScenario
{
    void TearDown() override
    {
        // ParamSet is shared by all tests of the program, so a unit left at 1 would change the
        // captions and figures of the next test.
        ParamSet.Tables.EdIzm = 0;
        TScenario::TearDown();
    }
    TNagrsSourceForm *OpenNagrs()
    {
        // The menu driver is set up before the ribbon click that opens the menu; Wait then lets it
        // finish before the window is looked for.
        TMenuDriver menu(QStringLiteral("Сводная по нагрузкам"));
        if (!ClickRibbon(QStringLiteral("Теплоснабжение"), QStringLiteral("Потребители")))
            return nullptr;
        menu.Wait();
        Idle(20);
        // Null comes back when no window has this caption or the window is of another class.
        return qobject_cast<TNagrsSourceForm *>(WindowCaptioned(QStringLiteral("Нагрузки - сводная")));
    }
    TKadastrSourceForm *OpenKadastr()
    {
        // This button opens the summary directly, so no menu driver is needed here.
        if (!ClickRibbon(QStringLiteral("Теплоснабжение"), QStringLiteral("Кадастровые участки")))
            return nullptr;
        Idle(20);
        return qobject_cast<TKadastrSourceForm *>(WindowCaptioned(QStringLiteral("Кадастровые участки - сводная")));
    }
    // The lines as shown: each line's cells joined by "|", children indented by two spaces.
    static QStringList Shown(TLoadSummaryForm &w)
    {
        QStringList out;
        for (TTreeNode *n : w.Grid->Nodes()) {
            QStringList cells;
            for (int c = 0; c < w.Grid->ColumnCount(); ++c)
                cells << w.Grid->Text(n, c);
            out << QString(n->Level() * 2, QLatin1Char(' ')) + cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // The loads of consumers recomputed by python3 from the database.
    QJsonObject Recomputed(const QList<int> &ids, bool contract, bool skipSwitched)
    {
        // The ids travel as one argument, for example "3,7,9", and the two flags as "1" or "0".
        QStringList parts;
        for (int id : ids)
            parts << QString::number(id);
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral(VELMOR_FIXTURES "/calc/load_summary.py"), Server().DatabasePath(), QStringLiteral("1"),
                                             parts.join(QLatin1Char(',')), contract ? QStringLiteral("1") : QStringLiteral("0"),
                                             skipSwitched ? QStringLiteral("1") : QStringLiteral("0")});
        // A failed run marks the test as failed but does not stop it. Without a result the object
        // is empty, and ExpectLoads then stops at its check for three loads.
        EXPECT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        return py ? QJsonDocument::fromJson(py->Out.toUtf8()).object() : QJsonObject();
    }
    // The element lines' ids in tree order.
    static QList<int> ElementIds(TLoadSummaryForm &w)
    {
        QList<int> ids;
        for (TTreeNode *n : w.Grid->Nodes())
            if (const TElemNode *l = TLoadSummaryForm::Line(n); l && !l->isParent)
                ids << l->Id;
        return ids;
    }
    // Every element line, group line and the totals against the recomputed loads in a unit.
    void ExpectLoads(TLoadSummaryForm &w, const QJsonObject &loads, double koef, int digits)
    {
        // The totals are built up from the recomputed loads, not from the grid's own figures, so
        // an error in the grid's adding up shows.
        double total[3] = {0, 0, 0};
        for (int i = 0; i < w.Grid->TopCount(); ++i) {
            TTreeNode *g = w.Grid->TopNode(i);
            // The line with Id -1 is kept out of the sums; the totals line is compared after the
            // loop.
            if (TLoadSummaryForm::Line(g)->Id == -1)
                continue;
            double sum[3] = {0, 0, 0};
            for (int k = 0; k < g->ChildCount(); ++k) {
                TTreeNode *e = g->Child(k);
                // The script's result is keyed by the consumer's id as text and holds three loads,
                // which belong to columns 1 to 3. An id it does not know gives an empty array and
                // ends the comparison.
                const QJsonArray v = loads.value(QString::number(TLoadSummaryForm::Line(e)->Id)).toArray();
                ASSERT_EQ(v.size(), 3) << TLoadSummaryForm::Line(e)->Id;
                for (int c = 0; c < 3; ++c) {
                    // The comparison is made on text, so the unit, the number of digits and the
                    // locale's decimal sign all have to match. With koef 0.001 and four digits,
                    // 1234.5 is expected as 1.2345.
                    EXPECT_EQ(w.Grid->Text(e, c + 1), QLocale().toString(v[c].toDouble() * koef, 'f', digits)) << TLoadSummaryForm::Line(e)->Id;
                    // Sums take the unrounded values: two loads of 1.004 show as 1.00 each, but
                    // their group must show 2.01, not 2.00.
                    sum[c] += v[c].toDouble() * koef;
                }
                EXPECT_EQ(w.Grid->Text(e, 4), QLocale().toString((v[0].toDouble() + v[1].toDouble() + v[2].toDouble()) * koef, 'f', digits));
            }
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(w.Grid->Text(g, c + 1), QLocale().toString(sum[c], 'f', digits));
                total[c] += sum[c];
            }
        }
        // The last top line is taken by position, so this also checks that the totals stand at the
        // end.
        TTreeNode *last = w.Grid->TopNode(w.Grid->TopCount() - 1);
        EXPECT_EQ(w.Grid->Text(last, 0), QStringLiteral("ИТОГО:"));
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(w.Grid->Text(last, c + 1), QLocale().toString(total[c], 'f', digits));
    }
};

} // namespace

// One window is refreshed through the changes of unit, load kind and switched systems. The order
// matters, since the database update in the middle changes the loads for everything after it.
TEST_F(LoadSummaryScenario, TheLoadSummaryOfTheActiveSourceInBothUnitsWithTheTotalsLast)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TNagrsSourceForm *w = OpenNagrs();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(w->AreaIstok->isChecked());
    EXPECT_EQ(w->Grid->objectName(), QStringLiteral("SourceVST"));
    EXPECT_EQ(w->Grid->Column(1).Caption, QStringLiteral("Отопление, МКал/ч"));
    EXPECT_EQ(w->Grid->Column(4).Caption, QStringLiteral("Всего, МКал/ч"));
    // One group: the boiler house with the three consumers it feeds.
    ASSERT_EQ(w->Grid->TopCount(), 2) << Shown(*w).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w->Grid->Text(w->Grid->TopNode(0), 0), QStringLiteral("Котельная №1"));
    // The ids are taken once and reused after the refreshes; loads are looked up by id, so a
    // changed row order does no harm.
    const QList<int> ids = ElementIds(*w);
    ASSERT_EQ(ids.size(), 3) << Shown(*w).join(QLatin1Char('\n')).toStdString();
    // Computed before the database is changed, this result serves both units and later shows that
    // the change had an effect.
    const QJsonObject design = Recomputed(ids, false, true);
    ExpectLoads(*w, design, 1, 2);
    // A keep-alive after each read of the fill.
    QStringList calls;
    // The list of calls is copied out inside the callback, and the checks below work on that copy.
    Server().Run([&](ServerEngine &e) { calls = e.InputCalls(); });
    // The last matching read is taken, and a call must follow it before calls[read + 1] may be
    // looked at.
    const int read = int(calls.lastIndexOf(QRegularExpression(QStringLiteral("^SourceDat\\|.*\\|10\\|.*"))));
    ASSERT_GE(read, 0) << calls.join(QLatin1Char('\n')).toStdString();
    ASSERT_LT(read + 1, calls.size());
    EXPECT_EQ(calls[read + 1], QStringLiteral("IamLive"));

    // The unit of the settings: Gcal/h with four digits.
    ParamSet.Tables.EdIzm = 1;
    QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
    EXPECT_EQ(w->Grid->Column(2).Caption, QStringLiteral("ГВС, ГКал/ч"));
    ExpectLoads(*w, design, 0.001, 4);

    // Sorting both ways by the total: the consumers in order, the totals line last.
    for (int click = 0; click < 2; ++click) {
        // The click lands five pixels inside the left edge of column 4, the total. The second
        // click sorts the other way.
        QTest::mouseClick(w->Grid->header()->viewport(), Qt::LeftButton, {},
                          QPoint(w->Grid->header()->sectionViewportPosition(4) + 5, w->Grid->header()->height() / 2));
        TTreeNode *g = w->Grid->TopNode(0);
        ASSERT_EQ(g->ChildCount(), 3);
        const double a = TLoadSummaryForm::Line(g->Child(0))->Summ, c = TLoadSummaryForm::Line(g->Child(2))->Summ;
        // The expected order follows the direction the grid reports, so the test does not depend
        // on which one comes first. The comparison is strict and needs the first and third
        // consumers to have different totals.
        EXPECT_TRUE(w->Grid->SortDirection() == Qt::AscendingOrder ? a < c : a > c) << click;
        EXPECT_EQ(w->Grid->Text(w->Grid->TopNode(w->Grid->TopCount() - 1), 0), QStringLiteral("ИТОГО:")) << click;
    }

    // Contract loads, and the systems with shut inlets counted only with "Отключенные".
    const int school = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Школа ул. Северная, 3'")).toInt();
    // Both inlet flags of one of the school's systems are cleared directly in the database; the
    // open window takes this up at the next refresh.
    Server().Exec(QStringLiteral("UPDATE PipesIn SET IsPipeP = 0, IsPipeO = 0 WHERE IdObject = 1 AND ParentId = ? AND Cod = 'Zav'"), {school});
    // Back to the first unit, as the checks below expect factor 1 and two digits.
    ParamSet.Tables.EdIzm = 0;
    w->NagrContract->setChecked(true);
    QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
    ExpectLoads(*w, Recomputed(ids, true, true), 1, 2);
    w->NagrDesign->setChecked(true);
    QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
    const QJsonObject without = Recomputed(ids, false, true);
    // If the update had touched no row, the checks with and without switched systems would expect
    // the same figures and prove nothing; this comparison rules that out.
    EXPECT_NE(without.value(QString::number(school)), design.value(QString::number(school)));
    ExpectLoads(*w, without, 1, 2);
    // The box and the script's flag are opposites: ticked means switched systems are counted, so
    // skipSwitched is false.
    w->IsSwitchedCB->setChecked(true);
    QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
    ExpectLoads(*w, Recomputed(ids, false, false), 1, 2);

    // "выделенные" with nothing selected: only the totals line with zeros.
    ObjectsManadger->CancelObjSelection();
    QTest::mouseClick(w->ShowSelBtn, Qt::LeftButton);
    const QString zero = QLocale().toString(0.0, 'f', 2);
    // The single arg call fills all four places marked %1, giving "ИТОГО:|0,00|0,00|0,00|0,00"
    // where the decimal sign is a comma.
    EXPECT_EQ(Shown(*w), QStringList{QStringLiteral("ИТОГО:|%1|%1|%1|%1").arg(zero)});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// The loads are checked first, and the same filled grid then serves as the reference for the
// printed and exported tables.
TEST_F(LoadSummaryScenario, ThePlotSummaryGroupsByPlotAndIsPrintedAndExported)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TKadastrSourceForm *w = OpenKadastr();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->Grid->objectName(), QStringLiteral("KadastrVST"));
    // The demo plot with the northern consumers, the southern ones on none.
    QStringList tops;
    for (int i = 0; i < w->Grid->TopCount(); ++i)
        tops << w->Grid->Text(w->Grid->TopNode(i), 0);
    EXPECT_EQ(tops, (QStringList{QStringLiteral("не назначен"), QStringLiteral("66:41:0102003:15"), QStringLiteral("ИТОГО:")}))
        << Shown(*w).join(QLatin1Char('\n')).toStdString();
    // Index 1 is the plot, as the group without a plot comes first.
    TTreeNode *plot = w->Grid->TopNode(1);
    QStringList onPlot;
    for (int k = 0; k < plot->ChildCount(); ++k)
        onPlot << w->Grid->Text(plot->Child(k), 0);
    EXPECT_EQ(onPlot.size(), 2) << onPlot.join(QLatin1Char('|')).toStdString();
    // The consumers' loads.
    const QJsonObject loads = Recomputed(ElementIds(*w), false, false);
    ExpectLoads(*w, loads, 1, 2);
    // Each plot read followed by the keep-alive.
    QStringList calls;
    Server().Run([&](ServerEngine &e) { calls = e.InputCalls(); });
    int reads = 0;
    for (int i = 0; i < calls.size(); ++i)
        if (calls[i].startsWith(QStringLiteral("Kadastr|")) && (calls[i].endsWith(QStringLiteral("|10")) || calls[i].endsWith(QStringLiteral("|11")))) {
            ++reads;
            ASSERT_LT(i + 1, calls.size());
            EXPECT_EQ(calls[i + 1], QStringLiteral("IamLive")) << calls[i].toStdString();
        }
    // The exact count keeps the loop from passing when it matches no call at all.
    EXPECT_EQ(reads, 4) << calls.join(QLatin1Char('\n')).toStdString();

    // Print: the table as the report gets it.
    TMainHooks::TTableReport printed;
    // The hook is global and the replacement writes to a local variable, so the old one is put
    // back right after the click, before that variable goes out of scope.
    const auto print = MainHooks.PrintTable;
    MainHooks.PrintTable = [&](const TMainHooks::TTableReport &t) { printed = t; };
    QTest::mouseClick(w->PrintBtn, Qt::LeftButton);
    MainHooks.PrintTable = print;
    EXPECT_EQ(printed.Title, QStringLiteral("Кадастровые участки - нагрузка"));
    EXPECT_EQ(printed.Captions.value(4), QStringLiteral("Всего, МКал/ч"));
    // The report has a row for every grid line, children included. Captions travel separately, so
    // row 0 is already the first group.
    EXPECT_EQ(printed.Rows.size(), w->Grid->Nodes().size());
    EXPECT_EQ(printed.Rows.value(0).value(0), QStringLiteral("не назначен"));

    // Export: read back by openpyxl, the top lines shaded.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kadastr.xlsx"));
    // The replacement answers with a file in the temporary directory, so no dialog waits for a
    // user; the former function returns as soon as the export is done.
    const auto ask = AskExcelFileName;
    AskExcelFileName = [&](QWidget *, const QString &) { return file; };
    QTest::mouseClick(w->ToExcelBtn, Qt::LeftButton);
    AskExcelFileName = ask;
    ASSERT_TRUE(QFile::exists(file));
    // The script counts sheet rows from 1 but puts the fills in a list from 0, so fills[i] belongs
    // to rows[i]. The colours go through str so that json can write whatever openpyxl returns.
    const auto py = RunExternalToolFull(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QStringLiteral("import sys, json, openpyxl\n"
                                              "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                              "rows = [[c.value for c in r] for r in ws.iter_rows()]\n"
                                              "fills = [ws.cell(row=i + 1, column=1).fill.fgColor.rgb for i in range(len(rows))]\n"
                                              "print(json.dumps({'rows': rows, 'fills': [str(f) for f in fills]}))\n"),
         file});
    // The skip comes this late so that the print checks and the existence of the file are tested
    // even without openpyxl.
    if (!py || py->ExitCode != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const QJsonObject book = QJsonDocument::fromJson(py->Out.toUtf8()).object();
    const QJsonArray rows = book.value(QStringLiteral("rows")).toArray();
    // The extra row is the header with the column captions.
    ASSERT_EQ(rows.size(), w->Grid->Nodes().size() + 1) << py->Out.toStdString();
    EXPECT_EQ(rows[0].toArray()[0].toString(), QStringLiteral("Наименование"));
    EXPECT_EQ(rows[1].toArray()[0].toString(), QStringLiteral("не назначен"));
    EXPECT_EQ(rows[rows.size() - 1].toArray()[0].toString(), QStringLiteral("ИТОГО:"));
    const QJsonArray fills = book.value(QStringLiteral("fills")).toArray();
    // Row 1 is the first group and row 2 its first consumer, so one must be shaded and the other
    // not. Comparing the end of the text ignores the alpha digits in front, as in "FFD3E2DD".
    EXPECT_TRUE(fills[1].toString().endsWith(QStringLiteral("D3E2DD"), Qt::CaseInsensitive)) << py->Out.toStdString();
    EXPECT_FALSE(fills[2].toString().endsWith(QStringLiteral("D3E2DD"), Qt::CaseInsensitive)) << py->Out.toStdString();
}
