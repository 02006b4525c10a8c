// The heat-loss summary table over a two-source fixture of stored results: the filters (laying,
// zero losses, ownership, the schematic's selection, the source choices), the length rule, the
// hours factor, the heat unit, the unit labels, the totals and "Итого", the virtual pipe, the
// sorting of composite columns, and the workbook read back by python3 (openpyxl and xlrd).
#include "ReportPdfText.h"
#include "TPSvRecordingBackend.h"
#include "WorkbookReadBack.h"
#include "exchange/Workbook.h"
#include "heatlosses/SvPoteri.h"
#include "heatlosses/SvPoteriReport.h"
#include "platform/TreeGrid.h"
#include "print/report/VLReportShablon.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

using namespace tpsvtest;

// Keys such as "10:1" join a source's Id to a layer's Id. Both sources have a record for layer 1
// and neither has one for layer 2, so the second layer yields no network row until a test adds
// "20:2".
QJsonObject SvFixture()
{
    // Each pipe carries one edge case. 102 has zero normative losses and calculated ones of 2 and
    // -2 that cancel, 103 has normative losses only, 104 has a laying code outside the five the
    // form offers, and -5 is virtual. The 100 in 104 is large so that a leak of that row into a
    // total would show at once.
    return Json(R"({
 "layers": [{"Id": 1, "IdBase": 0, "Caption": "Отопление"}, {"Id": 2, "IdBase": 2, "Caption": "Водопровод"}],
 "activeNetwork": 0,
 "active": {"Id": 10, "Caption": "Котельная"},
 "childs": [{"Id": 20, "Caption": "Вторая"}],
 "selected": [{"Id": 20, "Caption": "Вторая"}],
 "selPipes": [101],
 "orgs": [{"Id": 1, "Caption": "Горсети"}, {"Id": 2, "Caption": "Завод"}],
 "istochniki": {"10:1": [{"TipSetei": 1, "KolChasov": 8400}], "20:1": [{"TipSetei": 1, "KolChasov": 8400}]},
 "uch": {"10:1": [
   {"Id": 101, "Prokladka": 1, "Prin": 1, "PrinCap": "Горсети", "NormTeploPoteriP": 10, "NormTeploPoteriO": 6, "KoefNormPoteriP": 1.1,
    "KoefNormPoteriO": 1.2, "TeploPoteriP": 8, "TeploPoteriO": 5, "DlinaP": 10.2, "DlinaO": 10.3, "DiamP": 100, "DiamO": 80, "UDiamP": 108,
    "UDiamO": 89, "NormUtechP": 0.02, "NormUtechO": 0.01, "NormUtechTP": 1.6, "NormUtechTO": 0.5, "SysVolume": 1.5, "SysUtech": 0.004,
    "SysUtechT": 0.25, "DataVvoda": "1990-06-01", "Cod_NU": "Котельная", "Cod_KU": "ТК-1"},
   {"Id": 102, "Prokladka": 3, "Prin": 0, "NormTeploPoteriP": 0, "NormTeploPoteriO": 0, "TeploPoteriP": 2, "TeploPoteriO": -2,
    "DlinaP": 10, "DlinaO": 12, "Cod_NU": "ТК-1", "Cod_KU": "ТК-2"},
   {"Id": 103, "Prokladka": 2, "Prin": 2, "PrinCap": "Завод", "NormTeploPoteriP": 4, "NormTeploPoteriO": 3, "DlinaP": 15, "DlinaO": 9.5,
    "Cod_NU": "ТК-2", "Cod_KU": "ТК-3"},
   {"Id": 104, "Prokladka": 7, "Prin": 1, "NormTeploPoteriP": 100, "DlinaP": 1},
   {"Id": -5, "Prokladka": 5, "Prin": 1, "NormTeploPoteriP": 1, "NormTeploPoteriO": 1, "DlinaP": 3, "DlinaO": 3, "Cod_NU": "В-1"}],
  "20:1": [{"Id": 201, "Prokladka": 4, "Prin": 2, "PrinCap": "Завод", "NormTeploPoteriP": 20, "NormTeploPoteriO": 10,
            "TeploPoteriP": 15, "TeploPoteriO": 7, "DlinaP": 40, "DlinaO": 40, "DiamP": 150, "DiamO": 150, "Cod_NU": "ЦТП", "Cod_KU": "ТК-9"}]}
})");
}

// Member order matters here: the form holds a pointer to the backend, so the backend is declared
// first and destroyed last. gtest builds a fresh object for each test, so changes to the fixture
// don't carry over.
struct SvPoteri : ::testing::Test
{
    // Tests edit backend.fx in place and then refresh the form; the edited data shows up on that
    // next RefreshGrid.
    TRecordingBackend backend{SvFixture()};
    std::unique_ptr<TSvPoteriForm> form;
    // Copied while the object is constructed, which is before SetUp changes the global settings,
    // so TearDown can put the caller's values back.
    TTables saved = ParamSet.Tables;

    void SetUp() override
    {
        // The expected strings depend on these four settings, so they are pinned: unit 0 gives
        // "МКал", heat has 3 decimals, volumes and leaks have 4, and IspDiam 1 puts UDiamP rather
        // than DiamP in the diameter column.
        ParamSet.Tables.EdIzm = 0;
        ParamSet.Tables.ZTeplPoteri = 3;
        ParamSet.Tables.ZObem = 4;
        ParamSet.Tables.IspDiam = 1;
        // Built after the settings are pinned, so whatever the form reads from them on
        // construction is already the test's value.
        form = std::make_unique<TSvPoteriForm>(nullptr, &backend);
    }
    void TearDown() override
    {
        // The form goes first, so it doesn't outlive the settings it was tested with.
        form.reset();
        ParamSet.Tables = saved;
    }
    // Goes through the form pointer on each call, so it follows the new grid after a test replaces
    // the form.
    TTreeGrid &G() { return *form->PotUchVST; }
    // The ids of the pipe rows in tree order.
    QVector<int> PipeIds()
    {
        QVector<int> ids;
        // The row type has to be checked as well as the id, because source, network and total rows
        // have ids of their own. The virtual pipe counts as a pipe.
        for (TTreeNode *n : G().Nodes())
            if (form->NodeData(n)->NodeType == TSvPoteriForm::ntPipe)
                ids << n->Id;
        return ids;
    }
    // Returns null for a pipe that a filter left out. Take the node again after a refresh, as the
    // tests do, since the rows are filled anew.
    TTreeNode *Pipe(int id)
    {
        for (TTreeNode *n : G().Nodes())
            if (form->NodeData(n)->NodeType == TSvPoteriForm::ntPipe && n->Id == id)
                return n;
        return nullptr;
    }
    // Relies on "Итого" being the last top row, which holds after a refresh but not after a sort
    // by column 0. The grid must have at least one top row.
    TTreeNode *Total() { return G().TopNode(G().TopCount() - 1); }
    // Takes a value in the units of the fixture and formats it as a heat cell; the 3 must agree
    // with ZTeplPoteri from SetUp. With EdIzm 0 a 10 stays 10, with EdIzm 1 it becomes 0.010.
    QString Heat(double v) const { return FixedWithSeparator(v * EdIzmKoefs(ParamSet.Tables.EdIzm), 3); }
};

TEST_F(SvPoteri, TheRowsTheirValuesAndTheTotals)
{
    // This choice shows the active source 10 together with its child 20, which gives two sources
    // and the total.
    form->IstDependsRB->setChecked(true);
    form->RefreshGrid();
    // Sources by caption, each with its network; "Итого" last with zero id.
    ASSERT_EQ(G().TopCount(), 3);
    // Source 20 comes first although 10 is the active one, because the order is by caption.
    EXPECT_EQ(G().Text(G().TopNode(0), 0), QStringLiteral("Вторая"));
    EXPECT_EQ(G().Text(G().TopNode(1), 0), QStringLiteral("Котельная"));
    EXPECT_EQ(G().Text(Total(), 0), QStringLiteral("Итого"));
    EXPECT_EQ(Total()->Id, 0);
    EXPECT_EQ(G().Text(G().TopNode(1)->Child(0), 0), QStringLiteral("Отопление"));
    EXPECT_EQ(G().TopNode(1)->ChildCount(), 1) << "no network row of a type the source has no record of";
    // The unknown laying code is left out; the virtual pipe stays.
    EXPECT_EQ(PipeIds(), (QVector<int>{201, 101, 102, 103, -5}));

    TTreeNode *p = Pipe(101);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(G().Text(p, 1), QStringLiteral("ТК-1"));
    EXPECT_EQ(G().Text(p, 2), QStringLiteral("Горсети"));
    EXPECT_EQ(G().Text(p, 3), QStringLiteral("Канальная"));
    EXPECT_EQ(G().Text(p, 4), QStringLiteral("01.06.1990"));
    // 108 is UDiamP; DiamP of the same pipe is 100, so a mix-up of the two would fail here.
    EXPECT_EQ(G().Text(p, 6), FloatToLocaleStr(108));
    EXPECT_EQ(G().Text(p, 11), Heat(10));
    EXPECT_EQ(G().Text(p, 13), FloatToLocaleStr(1.1));
    // The normative loss times its coefficient: 10 * 1.1 = 11 for the supply pipe.
    EXPECT_EQ(G().Text(p, 15), Heat(11));
    // The return pipe adds 6 * 1.2 = 7.2, so the sum is 18.2.
    EXPECT_EQ(G().Text(p, 17), Heat(11 + 7.2));
    // Calculated losses are summed without coefficients: 8 + 5 = 13.
    EXPECT_EQ(G().Text(p, 20), Heat(13));
    EXPECT_EQ(G().Text(p, 23), FixedWithSeparator(0.03, 4));
    // The pipes' leaks of 0.02 and 0.01 plus the system's 0.004.
    EXPECT_EQ(G().Text(p, 25), FixedWithSeparator(0.034, 4));
    EXPECT_EQ(G().Text(p, 30), Heat(1.6 + 0.5 + 0.25));
    // Normative losses with coefficients, 18.2, plus the heat lost with all leaks, 2.35, give
    // 20.55.
    EXPECT_EQ(G().Text(p, 31), Heat(18.2 + 2.35));
    // Volume is pi * r * r * length, each pipe with its own length and with half of DiamP or DiamO
    // turned from millimetres to metres. That gives about 0.1319 here; the UDiam values shown in
    // column 6 play no part in it.
    const double vol = std::numbers::pi * (0.05 * 0.05 * 10.2 + 0.04 * 0.04 * 10.3);
    EXPECT_EQ(G().Text(p, 8), FixedWithSeparator(vol, 4));
    // The system's 1.5 comes on top of the pipes' volume, about 1.6319 in all.
    EXPECT_EQ(G().Text(p, 10), FixedWithSeparator(vol + 1.5, 4));
    // Pipe-only cells are empty on the other rows.
    for (int c : {1, 2, 3, 4, 6, 7, 13, 14})
        EXPECT_TRUE(G().Text(G().TopNode(1), c).isEmpty()) << c;
    // The lengths: equal whole parts keep the supply's, else the longer by whole parts.
    EXPECT_EQ(G().Text(Pipe(101), 5), FloatToLocaleStr(10.2));
    // 102 has 10 against 12, so the return's length wins; 103 keeps the supply's 15 against 9.5.
    // For 101 both whole parts are 10, so 10.3 doesn't displace 10.2.
    EXPECT_EQ(G().Text(Pipe(102), 5), FloatToLocaleStr(12));
    EXPECT_EQ(G().Text(Pipe(103), 5), FloatToLocaleStr(15));
    // Network, source and overall totals.
    const double norm10 = 10 + 0 + 4 + 1, norm20 = 20;
    // 101, 102, 103 and the virtual pipe give 15; with 104 it would be 115.
    EXPECT_EQ(G().Text(G().TopNode(1)->Child(0), 11), Heat(norm10));
    EXPECT_EQ(G().Text(G().TopNode(1), 11), Heat(norm10));
    EXPECT_EQ(G().Text(Total(), 11), Heat(norm10 + norm20));
    // The total adds up the lengths as shown, one per row and not supply plus return: 80.2.
    EXPECT_EQ(G().Text(Total(), 5), FloatToLocaleStr(10.2 + 12 + 15 + 3 + 40));
    EXPECT_EQ(form->SvIsts.size(), 2);
    // SvIsts follows the order of the top rows, so index 1 is "Котельная".
    EXPECT_EQ(form->SvIsts[1].Networks.size(), 1);
    EXPECT_DOUBLE_EQ(form->SvIsts[1].Networks[0].T[TSvPoteriForm::sNormPotP], norm10);
    EXPECT_EQ(form->SvIsts[1].Networks[0].KolChasov, 8400);
    // Units of a refresh without hours, over rows per hour: the hours controls are offered.
    EXPECT_EQ(form->Izmerenie, QStringLiteral("МКал/ч"));
    EXPECT_EQ(form->UtechIzm, QStringLiteral("м3/ч"));
    // isHidden is asked instead of isVisible because the form itself is not shown, and a child of
    // an unshown window reports itself as not visible in either case.
    EXPECT_FALSE(form->KolChasovCB->isHidden());
    // Only the beginning is compared, since the caption goes on with the name of the subcolumn.
    EXPECT_TRUE(G().Column(11).Caption.startsWith(QStringLiteral("Нормативные т/потери, МКал/ч")));
    EXPECT_TRUE(G().Column(21).Caption.startsWith(QStringLiteral("Нормативные утечки, м3/ч")));
    EXPECT_TRUE(G().Column(6).Caption.startsWith(QStringLiteral("Диаметр, мм условный")));
}

// Sections of two layers: each goes under its own source's network of that layer, the totals
// sum in the grid's order, and the hours flag is the grid's last row's (read before the second
// layer's rows, which carry a month's hours).
TEST_F(SvPoteri, TheSectionsOfTwoLayersGoUnderTheirSourcesNetworks)
{
    // QJsonValue hands out copies, so the object is taken out, changed and written back; a change
    // to the copy alone would not reach the backend.
    QJsonObject nets = backend.fx["istochniki"].toObject();
    // The helper parses an object, so the array is wrapped in "r" and taken out again. This record
    // is what lets source 20 have a second network row.
    nets["20:2"] = Json(R"({"r": [{"TipSetei": 2, "KolChasov": 8400}]})")["r"];
    backend.fx["istochniki"] = nets;
    QJsonObject uch = backend.fx["uch"].toObject();
    uch["20:2"] = Json(R"({"r": [{"Id": 202, "Prokladka": 1, "Prin": 2, "NormTeploPoteriP": 3, "DlinaP": 5, "DlinaO": 5, "UsedChasi": true},
                                 {"Id": 203, "Prokladka": 2, "Prin": 2, "NormTeploPoteriP": 0.5, "DlinaP": 2, "DlinaO": 2, "UsedChasi": true}]})")["r"];
    backend.fx["uch"] = uch;
    form->IstDependsRB->setChecked(true);
    form->RefreshGrid();
    // Order runs by source first and by layer within it, so 202 and 203 stand before the pipes of
    // the other source.
    EXPECT_EQ(PipeIds(), (QVector<int>{201, 202, 203, 101, 102, 103, -5}));
    TTreeNode *second = G().TopNode(0);
    ASSERT_EQ(second->ChildCount(), 2);
    EXPECT_EQ(G().Text(second->Child(0), 0), QStringLiteral("Отопление"));
    EXPECT_EQ(G().Text(second->Child(1), 0), QStringLiteral("Водопровод"));
    EXPECT_EQ(second->Child(0)->ChildCount(), 1);
    EXPECT_EQ(second->Child(1)->ChildCount(), 2);
    // 3 + 0.5 from the two added sections; together with 20 from pipe 201 the source comes to
    // 23.5.
    EXPECT_EQ(G().Text(second->Child(1), 11), Heat(3.5));
    EXPECT_EQ(G().Text(second, 11), Heat(23.5));
    EXPECT_EQ(G().Text(Total(), 11), Heat(15 + 23.5));
    // Index 0 is "Вторая" by caption order, and index 1 its second layer.
    EXPECT_DOUBLE_EQ(form->SvIsts[0].Networks[1].T[TSvPoteriForm::sNormPotP], 3.5);
    // The grid's last pipe row is -5, which has no UsedChasi, so the true values of 202 and 203
    // don't decide the flag.
    EXPECT_FALSE(form->UsedChasi);
    EXPECT_EQ(form->Izmerenie, QStringLiteral("МКал/ч"));
}

TEST_F(SvPoteri, TheFilters)
{
    // Each case sets up a fresh form, refreshes it and compares the remaining pipes in tree order.
    // Unless a case says otherwise only the active source 10 is shown, so 201 is absent from the
    // expected lists.
    const struct
    {
        const char *name;
        std::function<void(TSvPoteriForm &)> set;
        QVector<int> pipes;
    } cases[] = {
        {"the default", [](TSvPoteriForm &) {}, {101, 102, 103, -5}},
        {"no channel laying", [](TSvPoteriForm &f) { f.KanalCBox->setChecked(false); }, {102, 103, -5}},
        {"no room laying", [](TSvPoteriForm &f) { f.PomCBox->setChecked(false); }, {101, 102, 103}},
        {"zeros left out: the normative losses keep a row", [](TSvPoteriForm &f) { f.NullsCBox->setChecked(true); }, {101, 103, -5}},
        {"an owner in the filter hides the rows without one",
         [](TSvPoteriForm &f) {
             // The combo box has to be filled before an index can be picked. Index 1 is the second
             // owner, "Завод", and so only 103 stays: 101 and -5 belong to owner 1 and 102 to
             // none. Adding twice shows that the repeat does no harm to the filter.
             f.FillPrins();
             f.PrinCB->setCurrentIndex(1);
             f.AddPrinBtnClick();
             f.AddPrinBtnClick();
         },
         {103}},
        {"the selected pipes", [](TSvPoteriForm &f) { f.ShowSelBtn->setChecked(true); }, {101}},
        {"the selected sources", [](TSvPoteriForm &f) { f.IstSelectRB->setChecked(true); }, {201}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new form resets the controls, so a filter from one case can't leak into the next; the
        // backend stays the same.
        form = std::make_unique<TSvPoteriForm>(nullptr, &backend);
        c.set(*form);
        form->RefreshGrid();
        EXPECT_EQ(PipeIds(), c.pipes);
        EXPECT_EQ(G().Text(Total(), 0), QStringLiteral("Итого"));
    }
    // A repeated owner is added once; "-" takes the selected one away.
    form->FillPrins();
    // This goes on with the form of the last case, whose owner list is still empty.
    form->PrinCB->setCurrentIndex(0);
    form->AddPrinBtnClick();
    form->AddPrinBtnClick();
    EXPECT_EQ(form->PrinsListBox->count(), 1);
    // Removal works on the current row of the list, so one has to be made current first.
    form->PrinsListBox->setCurrentRow(0);
    form->DelPrinBtnClick();
    EXPECT_EQ(form->PrinsListBox->count(), 0);

    // Nothing selected: "Итого" alone, with zeros.
    backend.fx["selected"] = QJsonArray();
    form->IstSelectRB->setChecked(true);
    form->RefreshGrid();
    ASSERT_EQ(G().TopCount(), 1);
    // The total row is built even without sources, and its sums start from zero.
    EXPECT_EQ(G().Text(Total(), 11), Heat(0));

    // No laying type ticked: the message, the rows kept.
    form->IstActiveRB->setChecked(true);
    form->RefreshGrid();
    // Seven rows: the source, its network, four pipes and "Итого".
    const int rows = int(G().Nodes().size());
    // With all five boxes off the refresh has to stop before it empties the grid, which the
    // unchanged row count below confirms.
    for (QCheckBox *b : {form->KanalCBox, form->VozdCBox, form->ZemlyaCBox, form->PomCBox, form->PodCBox})
        b->setChecked(false);
    backend.messages.clear();
    form->RefreshGrid();
    EXPECT_EQ(backend.messages, QStringList{QStringLiteral("Не отмечен ни один из типов прокладки!")});
    EXPECT_EQ(int(G().Nodes().size()), rows);
    // The early return closes the wait it may have opened, so the depth is back at zero.
    EXPECT_EQ(backend.waitDepth, 0);
}

TEST_F(SvPoteri, HoursUnitsAndTheHeatUnit)
{
    // 24 hours: every heat and leak value times 24, the system volume as it is.
    form->KolChasovCB->setChecked(true);
    // The hours are read from the text at refresh time, so setting the text alone changes nothing
    // in the grid.
    form->KolChasovEdit->setText(QStringLiteral("24"));
    form->RefreshGrid();
    EXPECT_EQ(form->KoefHour, 24);
    TTreeNode *p = Pipe(101);
    EXPECT_EQ(G().Text(p, 11), Heat(240));
    // Calculated losses are scaled like normative ones: 8 * 24 = 192.
    EXPECT_EQ(G().Text(p, 18), Heat(8 * 24));
    EXPECT_EQ(G().Text(p, 21), FixedWithSeparator(0.02 * 24, 4));
    EXPECT_EQ(G().Text(p, 24), FixedWithSeparator(0.004 * 24, 4));
    // A volume is not a rate per hour, and neither is the coefficient checked next, so both keep
    // their values.
    EXPECT_EQ(G().Text(p, 9), FixedWithSeparator(1.5, 4));
    EXPECT_EQ(G().Text(p, 13), FloatToLocaleStr(1.1));
    // Once multiplied by hours the values are amounts, so the unit drops its "/ч".
    EXPECT_EQ(form->Izmerenie, QStringLiteral("МКал"));
    EXPECT_EQ(form->UtechIzm, QStringLiteral("м3"));
    // A text that is no whole number: the error, the grid update ended and the wait closed.
    form->KolChasovEdit->setText(QString());
    // The exception leaves RefreshGrid, so the wait has to be closed on the way out; the next line
    // checks that.
    EXPECT_THROW(form->RefreshGrid(), std::exception);
    EXPECT_EQ(backend.waitDepth, 0);

    // "ГКал/ч" divides the heat columns only.
    form->KolChasovCB->setChecked(false);
    ParamSet.Tables.EdIzm = 1;
    // The hours text is still empty, but with the box unticked it is not used, so this refresh
    // passes.
    form->RefreshGrid();
    p = Pipe(101);
    // 10 divided by 1000; the leak of 0.02 and the length below are not heat and stay as they
    // were.
    EXPECT_EQ(G().Text(p, 11), FixedWithSeparator(0.010, 3));
    EXPECT_EQ(G().Text(p, 21), FixedWithSeparator(0.02, 4));
    EXPECT_EQ(G().Text(p, 5), FloatToLocaleStr(10.2));
    EXPECT_EQ(form->Izmerenie, QStringLiteral("ГКал/ч"));

    // Rows that already carry a month's hours: the hours controls hide, the units lose "/ч".
    // (the last row read decides)
    QJsonObject uch = backend.fx["uch"].toObject();
    QJsonArray rows = uch["10:1"].toArray();
    // The last row of "10:1" is the virtual pipe -5, which is also the last pipe in the grid, so
    // its flag is the one that counts.
    QJsonObject tail = rows.last().toObject();
    tail["UsedChasi"] = true;
    rows[rows.size() - 1] = tail;
    uch["10:1"] = rows;
    backend.fx["uch"] = uch;
    form->RefreshGrid();
    EXPECT_TRUE(form->UsedChasi);
    EXPECT_TRUE(form->KolChasovCB->isHidden());
    // The hours box is off here, so the missing "/ч" comes from the rows' flag alone.
    EXPECT_EQ(form->Izmerenie, QStringLiteral("ГКал"));
    EXPECT_EQ(form->UtechIzm, QStringLiteral("м3"));
}

TEST_F(SvPoteri, SortingTheVirtualPipeAndShowing)
{
    form->RefreshGrid();
    // Only the active source is shown by default, so the first top row is "Котельная" and its
    // network holds four pipes.
    TTreeNode *net = G().TopNode(0)->Child(0);
    ASSERT_EQ(net->ChildCount(), 4);
    // The first click sorts descending; the composite volume column by its sum.
    form->SortByColumn(31);
    // The numbers behind the cells are compared, not their texts, since as text "9" would sort
    // after "10".
    QVector<double> shown;
    for (int i = 0; i < net->ChildCount(); ++i)
        shown << TSvPoteriForm::CellValue(*form->NodeData(net->Child(i)), 31);
    // Ascending when read backwards means descending in the grid.
    EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend())) << shown.size();
    // The direction flips with each call, even when the column changes: the call for 31 went down,
    // so this one goes up, and the two for column 0 below go down and then up.
    form->SortByColumn(8);
    shown.clear();
    for (int i = 0; i < net->ChildCount(); ++i)
        shown << TSvPoteriForm::CellValue(*form->NodeData(net->Child(i)), 8);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    // Sorting by the first column may move "Итого": descending, then ascending.
    form->SortByColumn(0);
    EXPECT_EQ(G().Text(G().TopNode(0), 0), QStringLiteral("Котельная"));
    form->SortByColumn(0);
    // From here on Total() would return the wrong row, which is why the top row is addressed
    // directly.
    EXPECT_EQ(G().Text(G().TopNode(0), 0), QStringLiteral("Итого"));

    G().SetFocusedNode(Pipe(-5));
    backend.messages.clear();
    form->ShowBtnClick();
    EXPECT_EQ(backend.messages, QStringList{QStringLiteral("Данный трубопровод является виртуальным!")});
    // "Итого" is the top row after the second sort. It stands for no pipe, so the button adds no
    // message and the count stays at 1.
    G().SetFocusedNode(G().TopNode(0));
    form->ShowBtnClick();
    EXPECT_EQ(backend.messages.size(), 1);
}

TEST_F(SvPoteri, TheWorkbookReadBack)
{
    form->IstDependsRB->setChecked(true);
    form->RefreshGrid();
    // The grid's grouped captions are flattened to one text per column, and the texts are compared
    // exactly, including the missing space before the unit in column 26.
    const QStringList headers = form->ExportHeaders();
    ASSERT_EQ(headers.size(), 32);
    EXPECT_EQ(headers[6], QStringLiteral("Диаметр, мм условный (под.)"));
    EXPECT_EQ(headers[15], QStringLiteral("Норм. т/потери с учетом коэф. в под.,МКал/ч"));
    EXPECT_EQ(headers[26], QStringLiteral("Потери тепла с норм. утечкой, в под.МКал/ч"));
    EXPECT_EQ(headers[21], QStringLiteral("Нормативные утечки в под., м3/ч"));
    QTemporaryDir dir;
    for (const char *ext : {".xlsx", ".xls"}) {
        SCOPED_TRACE(ext);
        // A format whose reader module is absent is skipped by itself, so the other one is still
        // checked.
        if (!HasSystemPythonModule(QByteArray(ext) == ".xlsx" ? "openpyxl" : "xlrd"))
            continue;
        TWorkbook book;
        form->FillWorkbook(book);
        const QString name = dir.filePath(QStringLiteral("sv") + QString::fromLatin1(ext));
        // The format has to agree with the extension, because the reading side depends on the kind
        // of file it gets.
        ASSERT_TRUE(book.Save(name, QByteArray(ext) == ".xlsx" ? TWorkbookFormat::Xlsx2007 : TWorkbookFormat::Xls97));
        QString error;
        const auto sheet = ReadBackWorkbook(name, &error);
        ASSERT_TRUE(sheet) << error.toStdString();
        // Row and column are counted from 0: row 0 names the source choice, row 1 the hours, row 2
        // the headers, and the grid's rows begin at 3.
        EXPECT_EQ(sheet->value({0, 0}).Value, QVariant(QStringLiteral("Связанные источники от: Котельная")));
        EXPECT_EQ(sheet->value({1, 0}).Value, QVariant(QStringLiteral("Количество часов: 1")));
        EXPECT_TRUE(sheet->value({1, 0}).Bold);
        for (int c = 0; c < 32; ++c)
            EXPECT_EQ(sheet->value({2, c}).Value, QVariant(headers[c])) << c;
        // Row 4 the first source, shaded and bold; its network in italics; a pipe plain, numbers.
        EXPECT_EQ(sheet->value({3, 0}).Value, QVariant(QStringLiteral("Вторая")));
        EXPECT_TRUE(sheet->value({3, 0}).Bold);
        EXPECT_EQ(sheet->value({3, 0}).Fill, QStringLiteral("D3E2DD"));
        EXPECT_TRUE(sheet->value({4, 0}).Italic);
        EXPECT_FALSE(sheet->value({4, 0}).Bold);
        EXPECT_EQ(sheet->value({5, 0}).Value, QVariant(QStringLiteral("ЦТП")));
        EXPECT_FALSE(sheet->value({5, 0}).Italic);
        // The value comes back as a number and not as formatted text, so it can be used in
        // formulas.
        EXPECT_EQ(sheet->value({5, 11}).Value, QVariant(20.0));
        // Grid row i lies in sheet row i + 3, so the last of n rows is in n + 2. Here n is 10: two
        // sources, two networks, five pipes and the total, which makes 12.
        const int last = int(G().Nodes().size()) + 2;
        EXPECT_EQ(sheet->value({last, 0}).Value, QVariant(QStringLiteral("Итого")));
        EXPECT_EQ(sheet->value({last, 0}).Fill, QStringLiteral("D3E2DD"));
    }
}

TEST_F(SvPoteri, ThePrintedTotalsAreTheOverallOnes)
{
    backend.messages.clear();
    backend.fx["selected"] = QJsonArray();
    form->IstSelectRB->setChecked(true);
    form->RefreshGrid();
    // "Итого" remains even when no source is selected, so the grid is cleared by hand to reach the
    // message about missing data.
    form->PotUchVST->Clear();
    form->PrintBtnClick();
    EXPECT_EQ(backend.messages, QStringList{QStringLiteral("Отсутствуют данные для печати")});

    form->IstDependsRB->setChecked(true);
    form->RefreshGrid();
    ASSERT_GE(G().TopCount(), 3);
    TTreeNode *source = G().TopNode(0), *network = source->Child(0);
    ASSERT_NE(network, nullptr);
    TTreeNode *pipe = network->Child(0);
    ASSERT_NE(pipe, nullptr);
    // Three nested bands: a line per source, per network type and per pipe; "ИТОГО:" with both
    // sources' sums, not the first source's.
    QTemporaryDir dir;
    std::unique_ptr<TReportShablon> rs = SvPoteriReport(*form);
    // Yields no value when pdftotext is absent; the test is then skipped, after the empty-grid
    // part has already been checked.
    const auto text = ReportPdfText(*rs, dir.filePath(QStringLiteral("sv.pdf")));
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    const QString t = *text;
    for (const QString &s : {QStringLiteral("Сводная таблица по тепловым потерям на участках"), QStringLiteral("С учетом количества часов: 1"),
                             QStringLiteral("Единица измерения потерь - ") + form->Izmerenie, QStringLiteral("Распечатано"),
                             QStringLiteral("начальный"), QStringLiteral("Суммар. расч."), QStringLiteral("Вельмор"),
                             QStringLiteral("Страница: 1"), G().Text(G().TopNode(1), 0), G().Text(pipe, 1), G().Text(pipe, 11)})
        EXPECT_TRUE(t.contains(s)) << s.toStdString() << "\n" << t.toStdString();
    // First occurrences, except for the last entry, where the search runs from the end to take the
    // final "ИТОГО:" line.
    const qsizetype at[] = {t.indexOf(G().Text(source, 0)), t.indexOf(G().Text(network, 0)), t.indexOf(G().Text(pipe, 0)),
                            t.indexOf(G().Text(G().TopNode(1), 0)), t.lastIndexOf(QStringLiteral("ИТОГО:"))};
    // Strictly rising offsets show the nesting: source, network, pipe, then the second source,
    // then the total. A text not found gives -1 and fails the check.
    for (int i = 0; i + 1 < int(std::size(at)); ++i) {
        EXPECT_GE(at[i], 0) << i;
        EXPECT_LT(at[i], at[i + 1]) << i << "\n" << t.toStdString();
    }
    // Under "ИТОГО:" the "Итого" row's length and losses in their column order.
    EXPECT_EQ(G().Text(Total(), 11), Heat(35));
    // Source 20 alone has 20 and the total 35; if the two were equal, the search below couldn't
    // tell which was printed.
    EXPECT_NE(G().Text(source, 11), G().Text(Total(), 11));
    qsizetype from = at[4];
    for (int c : {5, 11, 12, 15, 16, 17, 18, 19, 20}) {
        // Each search starts behind the previous hit, so the values must follow one another in the
        // order of the columns.
        const qsizetype next = t.indexOf(G().Text(Total(), c), from + 1);
        EXPECT_GT(next, from) << c << "\n" << t.toStdString();
        // A miss returns -1; keeping the larger offset stops the next search from going back above
        // the total line.
        from = std::max(from, next);
    }
}

} // namespace
