// The damage summaries: cell texts and code tables, the drained volume by line, the swapped
// sort of dates and numbers, and the heating window over the demo network: the state and
// period filters against python3's reading of the database, the printed columns (the detection
// date under "Дата обнаружения") and the empty grid's print message.
#include "ExternalTool.h"
#include "ReportPdfText.h"
#include "TestLogin.h"
#include "WorkbookReadBack.h"
#include "UserTalk.h"
#include "analysis/damage/CommunTask.h"
#include "analysis/damage/DamageCall.h"
#include "analysis/damage/SvUchDamageForm.h"
#include "model/ObjectsManadger.h"
#include "platform/TreeGrid.h"
#include "print/TableReport.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/settings/VLSettings.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// One record r serves both tables. The water table has no laying column, so from column 8 on its
// numbers run one lower: the temperature -8.00 is heating column 8 and water column 7. It also
// lacks heating column 21, so the drained volume 22.50 moves from 22 to 20.
TEST(DamageSummary, CellTextsFollowTheColumnsAndCodeTables)
{
    TSvDamRow r;
    r.CapN = QStringLiteral("ТК-2");
    r.CapK = QStringLiteral("ТК-4");
    r.DateB = QDateTime(QDate(2025, 12, 1), QTime(7, 20));
    r.Dlina = 3;
    r.Diam = QStringLiteral("100/80");
    r.God = 1985;
    r.Prokladka = 3;
    r.Temp = -8;
    r.Harakter = 3;
    r.Vid = 2;
    r.Sposob = 1;
    r.Potr2 = 2;
    // Both tables show the hours with two decimals. 1.255 has no exact binary form and its nearest
    // value lies just below, so the text is 1.25 and not 1.26.
    r.RHours = 1.255;
    r.PoteriR = 1.85;
    // Three decimals are shown for the losses, so 1.4249 rounds up to 1.425.
    r.PoteriT = 1.4249;
    r.Sliv = 22.5;
    r.CallStatus = 3;
    r.IsClosed = false;
    // The water flag chooses how the column number is read, which is why some numbers appear twice
    // with different texts. Columns 24 of heating and 21 of water are one past the last caption
    // and must give an empty text rather than fail.
    const struct { int column; bool water; const char *text; } rows[] = {
        {0, false, "ТК-2"}, {2, false, "01.12.2025 07:20"}, {3, false, ""}, {4, false, "3.00"}, {5, false, "100/80"},
        {6, false, "1985"}, {7, false, "Бесканальная"}, {8, false, "-8.00"}, {9, false, "капитальный ремонт"},
        {12, false, "ХВС"}, {14, false, "2"}, {17, false, "подряд"}, {18, false, "1.25"}, {20, false, "1.850"},
        {21, false, "1.425"}, {22, false, "22.50"}, {23, false, "есть неоповещенные"}, {24, false, ""},
        {7, true, "-8.00"}, {8, true, "капитальный ремонт"}, {11, true, "ХВС"}, {17, true, "1.25"}, {19, true, "1.850"},
        {20, true, "22.50"}, {21, true, ""}};
    for (const auto &c : rows) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SvDamCellText(r, c.column, c.water, 3), QString::fromUtf8(c.text)) << c.column << " " << c.water;
    }
    // Codes outside their tables give empty cells; a source row shows its caption alone.
    for (const int t : {0, 1, 2, 3, 4})
        EXPECT_EQ(SvDamCodeName(t, 7), QString());
    // Code 0 is not alike in the tables: in table 4 it has no text, in table 3 it is a state with
    // a text of its own.
    EXPECT_EQ(SvDamCodeName(4, 0), QString());
    EXPECT_EQ(SvDamCodeName(3, 0), QStringLiteral("нет оповещения"));
    TSvDamRow src;
    // With isKont set the row stands for a heat source and not for a damage, so column 9 is empty
    // even though the same column of a damage row names a code.
    src.isKont = true;
    src.CapN = QStringLiteral("Котельная №1");
    EXPECT_EQ(SvDamCellText(src, 0, false, 2), QStringLiteral("Котельная №1"));
    EXPECT_EQ(SvDamCellText(src, 9, false, 2), QString());
    // The unit passed in is appended to the caption of the calculated heating losses. The water
    // captions carry their units themselves, so the empty unit given here leaves "т/ч" and "м3" in
    // place.
    const QStringList heat = SvDamColumnCaptions(false, QStringLiteral("ГКал/ч")), water = SvDamColumnCaptions(true, QString());
    EXPECT_EQ(heat.size(), 24);
    EXPECT_EQ(heat[20], QStringLiteral("Оценка потерь (расч.), ГКал/ч"));
    EXPECT_EQ(water.size(), 21);
    EXPECT_EQ(water[19], QStringLiteral("Оценка потерь, т/ч"));
    EXPECT_EQ(water[20], QStringLiteral("Объём слитой воды, м3"));
}

TEST(DamageSummary, DrainedVolumeAndSortingRules)
{
    // Type 0 takes the first volume, 1 the second, 2 their sum, 12.5 + 10 = 22.5, and other types,
    // including the negative one, drain nothing. The values are exact in binary, so they can be
    // compared with ==.
    const struct { int type; double sliv; } sliv[] = {{0, 12.5}, {1, 10}, {2, 22.5}, {3, 0}, {-1, 0}};
    for (const auto &s : sliv)
        EXPECT_EQ(SvDamSliv(s.type, 12.5, 10), s.sliv) << s.type;
    // Row a has the earlier date, the smaller length and the smaller code, but the later caption.
    // The sign expected for each column below follows from that.
    TSvDamRow a, b;
    a.DateB = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    b.DateB = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    a.Dlina = 1;
    b.Dlina = 2;
    a.Harakter = 0;
    b.Harakter = 1;
    a.CapN = QStringLiteral("b");
    b.CapN = QStringLiteral("a");
    // Dates and numbers swapped (later / larger first ascending), codes and texts plain.
    EXPECT_GT(SvDamCompare(a, b, 2, false), 0);
    EXPECT_GT(SvDamCompare(a, b, 4, false), 0);
    EXPECT_LT(SvDamCompare(a, b, 9, false), 0);
    // Column 8 of the water table is the code that heating shows in column 9. If the comparison
    // ignored the flag it would look at the temperature, which neither row sets.
    EXPECT_LT(SvDamCompare(a, b, 8, true), 0);
    // Captions sort in plain order: "b" of row a comes after "a" of row b, so the result is
    // positive.
    EXPECT_GT(SvDamCompare(a, b, 0, false), 0);
}

namespace {

// GoogleTest builds a new fixture for each test, so each has its own server and database, and rows
// changed by one test are not seen by another. Members are destroyed in reverse order: the object
// model goes first and the server last.
class DamageSummaryWindow : public ::testing::Test
{
protected:
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    TUserTalk talk;
    TObjectModelScope objectModel;

    // The login comes first, then the damage module is installed, and then the active network and
    // source are set. The forms are made in the test bodies, after all of this.
    void SetUp() override
    {
        LogInTestUser(srv, TestServer::User, TestServer::Password);
        InstallDamage();
        // The network is that of the lowest-numbered row with Tip = 2 in object 1, looked up in
        // the seeded data so that no network id is fixed here.
        ObjectsManadger->ActiveNetwork.Id = srv.Scalar(QStringLiteral("SELECT IdNetwork FROM Schem WHERE IdObject = 1 AND Id = "
                                                                      "(SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2)")).toInt();
        ObjectsManadger->ActiveIstok.Id = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt();
        // The caption is set by hand and differs from the source's Cod, "Котельная №1". The tests
        // below that expect "Котельная" in the first printed row and in the workbook depend on
        // this text.
        ObjectsManadger->ActiveIstok.Caption = QStringLiteral("Котельная");
    }
    // This runs even when an ASSERT has left the test body early, so the login does not stay
    // behind for the next test.
    void TearDown() override { LogOutTestUser(); }
    // The heating damage ids python3 finds on the pipes of the demo network's first heating pipe's
    // network, by a state and a lower bound on the date ('' none).
    QList<int> Expected(int State, const QString &From)
    {
        // State 0 keeps all damages, 1 the open ones and 2 the closed ones, with a NULL IsClosed
        // counted as open. The bound is inclusive and compares the first ten characters as text,
        // which works because year-month-day text sorts as dates do. Sorting by date and then Id
        // lets callers check the order of the grid too.
        const auto r = RunExternalToolFull(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sqlite3, sys\nc = sqlite3.connect(sys.argv[1])\nstate = int(sys.argv[2]); lo = sys.argv[3]\n"
                            "ids = []\n"
                            "for i, closed, data in c.execute('SELECT d.Id, IFNULL(d.IsClosed, 0), d.Data FROM UchDam d JOIN Schem s ON "
                            "s.IdObject = d.IdObject AND s.Id = d.IdPipe WHERE d.IdObject = 1 AND s.Tip = 2 ORDER BY d.Data, d.Id'):\n"
                            "    if state == 1 and closed: continue\n"
                            "    if state == 2 and not closed: continue\n"
                            "    if lo and data[:10] < lo: continue\n"
                            "    ids.append(str(i))\n"
                            "print(','.join(ids))\n"),
             srv.DatabasePath(), QString::number(State), From});
        // The list stays empty when python cannot be run or exits with an error; no failure is
        // reported from here.
        QList<int> out;
        // With no ids python prints a blank line. Skipping empty parts keeps that from becoming a
        // single id 0.
        if (r && r->ExitCode == 0)
            for (const QString &t : r->Out.trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts))
                out << t.toInt();
        return out;
    }
    // Source rows are the top nodes, so a node with a parent is a damage. The ids come in node
    // order, which makes a comparison with Expected a check of the sorting as well.
    static QList<int> Shown(const TSvUchDamageBase &f)
    {
        QList<int> ids;
        for (TTreeNode *n : f.UchDamVST->Nodes())
            if (n->Parent())
                ids << n->Id;
        return ids;
    }
};

} // namespace

TEST_F(DamageSummaryWindow, StateAndPeriodFiltersReadWhatTheServerKeeps)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    TSvUchDamageForm f(nullptr);
    // The click has to come before the first RefreshGrid, while the grid is still empty. Comparing
    // the whole list of boxes also proves that exactly one message appeared.
    QTest::mouseClick(f.PrintBtn, Qt::LeftButton);
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Отсутствуют данные для печати!")});
    for (const int state : {0, 1, 2}) {
        // The button ids are the same numbers as the states in the python script, so one loop
        // variable drives both sides.
        f.IsClosedRG->button(state)->setChecked(true);
        f.RefreshGrid();
        const QList<int> want = Expected(state, QString());
        EXPECT_EQ(Shown(f), want) << state;
        // A source whose damages are all filtered out gets no row of its own, hence 0 top nodes
        // for an empty result and not 1.
        EXPECT_EQ(f.UchDamVST->TopCount(), want.isEmpty() ? 0 : 1);
    }
    f.IsClosedRG->button(0)->setChecked(true);
    f.FDateTP->setDate(QDate(2024, 6, 1));
    f.FirstDateCB->setChecked(true);
    EXPECT_TRUE(f.FDateTP->isEnabled());
    // The bound is kept as a count of days from 30.12.1899, so 1 June 2024 is 45444. Zero stands
    // for no bound, which is what clearing the box below restores.
    EXPECT_EQ(f.PeriodDate[0], double(QDate(1899, 12, 30).daysTo(QDate(2024, 6, 1))));
    f.RefreshGrid();
    EXPECT_EQ(Shown(f), Expected(0, QStringLiteral("2024-06-01")));
    f.FirstDateCB->setChecked(false);
    EXPECT_EQ(f.PeriodDate[0], 0);

    // The printed "Дата обнаружения" is the detection date of the grid's column 2.
    f.RefreshGrid();
    const QStringList caps = TSvUchDamageBase::PrintedCaptions(false);
    const int dateCol = int(caps.indexOf(QStringLiteral("Дата обнаружения")));
    ASSERT_GE(dateCol, 0);
    const QList<QStringList> printed = f.PrintedRows();
    // There is one printed row for each grid node, source rows included and captions left out.
    // That is what allows a node's index to be used as the index of its printed row.
    ASSERT_EQ(printed.size(), f.UchDamVST->Nodes().size());
    TTreeNode *n = f.UchDamVST->FindById(13200);
    ASSERT_NE(n, nullptr);
    const int at = int(f.UchDamVST->Nodes().indexOf(n));
    EXPECT_EQ(printed[at][dateCol], QStringLiteral("01.12.2025 07:20"));
    EXPECT_EQ(printed[0][0], QStringLiteral("Котельная"));
}

TEST_F(DamageSummaryWindow, RowsAreColouredByStateAndFocusAndTallAsTheirText)
{
    TSvUchDamageForm f(nullptr);
    f.resize(1200, 600);
    f.show();
    // The test measures cells and reads pixels, so the window must really be on screen before the
    // grid is filled and grabbed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.RefreshGrid();
    TTreeNode *open = f.UchDamVST->FindById(13200), *source = f.UchDamVST->TopNode(0), *closed = nullptr;
    // Source rows are skipped because their IsClosed says nothing about a damage. The last closed
    // damage found is used.
    for (TTreeNode *n : f.UchDamVST->Nodes())
        if (const TSvDamRow *r = f.RowOf(n); r && !r->isKont && r->IsClosed)
            closed = n;
    ASSERT_TRUE(open && source && closed);
    // The focus colour replaces the state colour, so the focus is parked on the source row while
    // the open and the closed rows are sampled.
    f.UchDamVST->SetFocusedNode(source);
    // Pending repaints are processed first, otherwise the grab could show the colours from before
    // the focus moved. The sample is taken 3 pixels inside the left edge at mid-height, and rgb()
    // makes both sides opaque, so alpha plays no part.
    const auto colourAt = [&](TTreeNode *n) {
        QApplication::processEvents();
        const QRect cell = f.UchDamVST->CellRect(n, 4);
        const QImage img = f.UchDamVST->viewport()->grab().toImage();
        return QColor(img.pixel(cell.left() + 3, cell.center().y())).rgb();
    };
    EXPECT_EQ(colourAt(open), QColor(255, 193, 193).rgb());
    EXPECT_EQ(colourAt(closed), QColor(Qt::white).rgb());
    f.UchDamVST->SetFocusedNode(open);
    EXPECT_EQ(colourAt(open), QColor(159, 255, 215).rgb());
    // "Порыв на обоих трубопроводах" wraps in its column: the row is taller than the source row.
    EXPECT_GT(f.UchDamVST->CellRect(open, 0).height(), f.UchDamVST->CellRect(source, 0).height());
    EXPECT_GE(f.UchDamVST->CellRect(source, 0).height(), QFontMetrics(f.UchDamVST->font()).height() + 10);
}

TEST_F(DamageSummaryWindow, ExportWritesTheGridWithShadedSourceRows)
{
    if (!HasSystemPythonModule("openpyxl"))
        GTEST_SKIP() << "python3-openpyxl is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damages.xlsx"));
    // AskExcelFileName is a replaceable function, swapped here so that no file dialog opens. It is
    // put back right after the click, before any ASSERT can leave the test, because the
    // replacement refers to the local path.
    const auto ask = AskExcelFileName;
    AskExcelFileName = [&](QWidget *, const QString &) { return path; };
    TSvUchDamageForm f(nullptr);
    f.RefreshGrid();
    QTest::mouseClick(f.ExcelBtn, Qt::LeftButton);
    AskExcelFileName = ask;
    QString error;
    const auto sheet = ReadBackWorkbook(path, &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    // Cells are addressed as row and column from 0. Row 0 holds the captions, so the first grid
    // node, the source, is row 1.
    EXPECT_EQ(sheet->value({0, 9}).Value.toString(), QStringLiteral("Характер нарушения"));
    EXPECT_EQ(sheet->value({1, 0}).Value.toString(), QStringLiteral("Котельная"));
    EXPECT_EQ(sheet->value({1, 0}).Fill, QStringLiteral("D3E2DD"));
    const QVector<TTreeNode *> nodes = f.UchDamVST->Nodes();
    const int at = int(nodes.indexOf(f.UchDamVST->FindById(13200)));
    // indexOf gives -1 for a missing node and 0 is the source row, so a damage must be above 0.
    // Its sheet row is at + 1 because of the caption row.
    ASSERT_GT(at, 0);
    EXPECT_EQ(sheet->value({at + 1, 9}).Value.toString(), QStringLiteral("авария"));
    EXPECT_DOUBLE_EQ(sheet->value({at + 1, 22}).Value.toDouble(), 22.5);
}

TEST_F(DamageSummaryWindow, OneReadPerSourceWithOpenBoundsAndTheNotificationButtons)
{
    // The engine's record of calls is copied out inside Run, so the returned list does not change
    // when later calls are made.
    const auto calls = [&] {
        QStringList c;
        srv.Run([&](ServerEngine &e) { c = e.InputCalls(); });
        return c;
    };
    // A record is one line of fields parted by "|", ending in a number for the kind of read. 10 is
    // the read of the damage table; the read of the cut-off areas, checked further down, ends in
    // 31.
    const auto reads = [&](const QStringList &from) {
        QStringList r;
        for (const QString &c : from)
            if (c.startsWith(QStringLiteral("UchDam|")) && c.endsWith(QStringLiteral("|10")))
                r << c;
        return r;
    };
    // The flag matters while the form is being built. It is switched off straight afterwards, and
    // the button must still be there.
    ParamSet.Disp.NeedCall = true;
    TSvUchDamageForm f(nullptr);
    ParamSet.Disp.NeedCall = false;
    // The form is never shown in this test, so isVisible would be false either way; isHidden tells
    // whether the button itself was hidden.
    EXPECT_FALSE(f.CheckCallStatusBtn->isHidden());
    // The active source and those it feeds: one read each, the switched-off upper bound 0.
    f.IstoksRG->button(1)->setChecked(true);
    f.FDateTP->setDate(QDate(2024, 1, 1));
    f.FirstDateCB->setChecked(true);
    const TIstsList sources = ObjectsManadger->GetIstoks(1, ObjectsManadger->ActiveIstok);
    ASSERT_FALSE(sources.isEmpty());
    // Counting the reads made so far and taking only those after them keeps earlier reads out of
    // the comparison.
    const int before = int(reads(calls()).size());
    f.RefreshGrid();
    const QStringList made = reads(calls()).mid(before);
    ASSERT_EQ(made.size(), sources.size()) << made.join(QLatin1Char('\n')).toStdString();
    // Of the eight fields, 2 is the source, 4 the lower bound and 5 the upper one. The reads must
    // follow the order of GetIstoks, and 1 January 2024 is day 45292.
    for (int i = 0; i < made.size(); ++i) {
        const QStringList a = made[i].split(QLatin1Char('|'));
        ASSERT_EQ(a.size(), 8) << made[i].toStdString();
        EXPECT_EQ(a[2].toInt(), sources[i].Id);
        EXPECT_EQ(a[4].toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2024, 1, 1))));
        EXPECT_EQ(a[5].toDouble(), 0.0);
    }
    f.FirstDateCB->setChecked(false);
    f.IstoksRG->button(0)->setChecked(true);
    f.RefreshGrid();
    QList<int> ids;
    for (TTreeNode *n : f.UchDamVST->Nodes())
        if (n->Parent())
            ids << n->Id;
    // The notification part below needs two damages, one for each starting state.
    ASSERT_GE(ids.size(), 2);

    // "Отключено" hands every listed damage, in table order, to one read of the cut-off areas.
    QTest::mouseClick(f.ShowOpenAreaBtn, Qt::LeftButton);
    const QString shown = calls().last();
    QStringList want;
    for (int id : ids)
        want << QString::number(id);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("UchDam|"))) << shown.toStdString();
    EXPECT_EQ(shown.section(QLatin1Char('|'), 6, 6), want.join(QLatin1Char(','))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("|31")));

    // "Проверить" reads the reports of states 1 and 3 only, then refreshes: the first damage
    // (state 1) becomes 3 by its report, the second (state 2) keeps its state beside its report.
    QTemporaryDir dir;
    // The outgoing path is a global setting. It is set before the report names are asked for and
    // cleared after the click, so it does not go on pointing at the temporary directory once that
    // is deleted.
    ParamSet.Disp.OutgoingPath = dir.path();
    srv.Exec(QStringLiteral("UPDATE UchDam SET CallStatus = 1 WHERE IdObject = 1 AND Id = ?"), {ids[0]});
    srv.Exec(QStringLiteral("UPDATE UchDam SET CallStatus = 2 WHERE IdObject = 1 AND Id = ?"), {ids[1]});
    // Both damages get the same report of one failed call, so only their states can make the
    // results differ. Each file is closed at the end of its pass, which puts the text on disk
    // before the button reads it.
    for (int id : {ids[0], ids[1]}) {
        QFile r(GetCallOtchetFileName(id));
        ASSERT_TRUE(r.open(QIODevice::WriteOnly));
        r.write("Record number;Full name;Type;Value;Time;Status;Success\r\n1;Дом;phone;8 900 1;2024-12-03 09:10;BUSY;no\r\n");
    }
    // The states were changed directly in the database, so the grid has to be read again before
    // the button is pressed.
    f.RefreshGrid();
    QTest::mouseClick(f.CheckCallStatusBtn, Qt::LeftButton);
    ParamSet.Disp.OutgoingPath.clear();
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT CallStatus FROM UchDam WHERE IdObject = 1 AND Id = ?"), {ids[0]}).toInt(), 3);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT CallStatus FROM UchDam WHERE IdObject = 1 AND Id = ?"), {ids[1]}).toInt(), 2);
    // The test does not refresh after the click, so the new text shows that the button did so
    // itself.
    EXPECT_EQ(f.UchDamVST->Text(f.UchDamVST->FindById(ids[0]), 23), QStringLiteral("есть неоповещенные"));
}

TEST_F(DamageSummaryWindow, ThePrintoutReadsBackThroughPdftotext)
{
    TSvUchDamageForm f(nullptr);
    f.RefreshGrid();
    // The report is filled from the same captions and rows that the form prints, then built and
    // turned into a PDF without going through the print button.
    TMainHooks::TTableReport t;
    t.Title = QStringLiteral("Аварии на участках трубопроводов");
    t.Captions = TSvUchDamageBase::PrintedCaptions(false);
    t.Rows = f.PrintedRows();
    TReportShablon rs;
    BuildTableReport(rs, t);
    QTemporaryDir dir;
    const auto text = ReportPdfText(rs, dir.filePath(QStringLiteral("damages.pdf")));
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // simplified() turns line breaks and runs of blanks into single spaces, so a title broken over
    // several lines can still be found as one string.
    const QString flat = text->simplified();
    EXPECT_TRUE(flat.contains(QStringLiteral("Аварии на участках трубопроводов"))) << flat.toStdString();
    // Narrow columns wrap their words: "Дата обнаружения" and a date's day and time come apart.
    EXPECT_TRUE(flat.contains(QStringLiteral("обнаружения"))) << flat.toStdString();
    EXPECT_TRUE(flat.contains(QStringLiteral("Котельная"))) << flat.toStdString();
    // The detection date of the open cut-off record (it has no liquidation date).
    EXPECT_TRUE(flat.contains(QStringLiteral("01.12.2025"))) << flat.toStdString();
    EXPECT_TRUE(flat.contains(QStringLiteral("07:20"))) << flat.toStdString();
    EXPECT_TRUE(flat.contains(QStringLiteral("Страница: 1"))) << flat.toStdString();
}
