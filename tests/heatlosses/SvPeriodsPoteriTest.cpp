// The heat-loss summary by periods on the calculator of the two-period fixture: every row and
// number against an independent python3 recomputation for a table of check-box settings, the
// selection mode with its questions, the cell texts and the failure that stops a refresh.
#include "ExternalTool.h"
#include "TPSvRecordingBackend.h"
#include "heatlosses/SvPeriodsPoteri.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QStandardPaths>
#include <QToolButton>
#include <cmath>
#include <functional>

namespace {

using namespace tpsvtest;

// The fixture's sections with what the summary reads: ids, diameters, lengths, flows, ends.
QJsonObject SummaryFixture()
{
    // Starts from the shared fixture and replaces its sections. Under "10:1" sections 201 to 205
    // are to become rows. 206 has a Prokladka of 6, outside the 1 to 5 of the others, and 207 has
    // zero losses, so both must stay out; the losses of 1000 on 206 would show up plainly in a
    // total. 203 has IsPipeO false although its return diameter and length are filled in.
    QJsonObject fx = BaseFixture();
    fx["uch"] = Json(R"({"uch": {"10:1": [
   {"Id": 201, "Prin": 1, "UchType": 1, "Prokladka": 1, "NormTeploPoteriP": 40.5, "NormTeploPoteriO": 25.25, "KoefNormPoteriP": 1.1,
    "KoefNormPoteriO": 1.2, "UDiamP": 219, "UDiamO": 219, "DlinaP": 150, "DlinaO": 150, "RashodP": 80, "RashodO": 78, "SysVolume": 1.5,
    "Cod_NU": "Котельная №1", "Cod_KU": "ТК-1"},
   {"Id": 202, "Prin": 2, "UchType": 2, "Prokladka": 3, "NormTeploPoteriP": 12, "NormTeploPoteriO": 8, "UDiamP": 108, "UDiamO": 89,
    "DlinaP": 80, "DlinaO": 60, "RashodP": 20, "RashodO": 0, "Cod_NU": "ТК-1", "Cod_KU": "1", "Tip_KU": 1, "ShortCap_KU": " ул. Ленина ",
    "Number_KU": " 5 "},
   {"Id": 203, "Prin": 2, "UchType": 2, "Prokladka": 2, "NormTeploPoteriP": 30, "NormTeploPoteriO": 20, "KoefNormPoteriP": 1.15,
    "UDiamP": 76, "DlinaP": 40, "IsPipeO": false, "UDiamO": 76, "DlinaO": 40, "RashodP": 5, "RashodO": 5},
   {"Id": 204, "Prin": 3, "UchType": 2, "Prokladka": 4, "NormTeploPoteriP": 9, "NormTeploPoteriO": 6, "UDiamP": 57, "UDiamO": 57,
    "DlinaP": 30, "DlinaO": 30, "RashodP": 3, "RashodO": 3},
   {"Id": 205, "Prin": 8, "UchType": 2, "Prokladka": 5, "NormTeploPoteriP": 7, "NormTeploPoteriO": 5, "KoefNormPoteriO": 0.9,
    "UDiamP": 57, "UDiamO": 57, "DlinaP": 20, "DlinaO": 20},
   {"Id": 206, "Prin": 8, "UchType": 1, "Prokladka": 6, "NormTeploPoteriP": 1000, "NormTeploPoteriO": 1000, "UDiamP": 50, "DlinaP": 10},
   {"Id": 207, "Prin": 1, "UchType": 1, "Prokladka": 2, "NormTeploPoteriP": 0, "NormTeploPoteriO": 0, "UDiamP": 50, "DlinaP": 10}],
  "11:1": [{"Id": 301, "Prin": 3, "UchType": 2, "Prokladka": 1, "NormTeploPoteriP": 20, "NormTeploPoteriO": 10, "UDiamP": 159,
            "UDiamO": 159, "DlinaP": 300, "DlinaO": 300}],
  "10:2": [{"Id": 401, "Prin": 8, "UchType": 1, "Prokladka": 3, "NormTeploPoteriP": 5, "NormTeploPoteriO": 4, "UDiamP": 76,
            "UDiamO": 76, "DlinaP": 50, "DlinaO": 50}]}})")["uch"];
    return fx;
}

// The calculator's state the summary reads, for the python script.
QJsonObject CalculatorState(const TTPSvCalculator &c)
{
    // The key names are what the script receives, and some differ in case from the members, such
    // as pzap for pZap. Rename a key here and in the script together.
    QJsonObject o;
    QJsonArray per;
    for (const TTPPeriodRec &p : c.periods)
        per.append(QJsonObject{{"KolChasov", p.KolChasov}, {"TempVozd", p.TempVozd}, {"TempGrunt", p.TempGrunt}, {"isOtop", p.isOtop},
                               {"isZap", p.isZap}, {"isIsp", p.isIsp}});
    o["periods"] = per;
    o["tempPomesch"] = c.tempPomesch;
    o["tempPodval"] = c.tempPodval;
    o["Nzap"] = c.Nzap;
    o["Nisp"] = c.Nisp;
    o["pzap"] = c.pZap;
    o["pisp"] = c.pIsp;
    o["Tempzap"] = c.TempZap;
    o["Tempisp"] = c.TempIsp;
    o["THzap"] = c.THzap;
    o["THisp"] = c.THisp;
    QJsonArray prins;
    for (int p : c.Prins)
        prins.append(p);
    o["prins"] = prins;
    QJsonArray ists;
    for (const TTPIstItemRec &ist : c.istoks) {
        QJsonArray layers;
        for (const TTPNetworkParams &n : ist.Networks) {
            QJsonArray ps;
            for (const TTPNetwordPeriodRec &p : n.Periods)
                ps.append(QJsonObject{{"tempP", p.tempP}, {"tempO", p.tempO}, {"Qut", p.Qut}});
            // The layer's Id is looked up through the calculator's NetData, while the temperatures
            // and volumes come from the network record itself.
            layers.append(QJsonObject{{"Id", c.NetData(n).Id},
                                      {"Periods", ps},
                                      {"Tempers", QJsonObject{{"TotP", n.Tempers.TotP}, {"TotO", n.Tempers.TotO}, {"TotG", n.Tempers.TotG},
                                                              {"TotV", n.Tempers.TotV}}},
                                      {"Votop", n.Volume.Votop},
                                      {"Vnootop", n.Volume.Vnootop}});
        }
        ists.append(QJsonObject{{"Id", ist.Id}, {"layers", layers}});
    }
    o["istoks"] = ists;
    return o;
}

QJsonArray PythonSummary(const QJsonObject &input)
{
    // The input is handed over as the third argument, apart from the command line.
    const auto py = RunExternalToolFull(QStringLiteral("python3"), {QStringLiteral(VELMOR_FIXTURES "/heatlosses/sv_periods.py")},
                                        QString::fromUtf8(QJsonDocument(input).toJson(QJsonDocument::Compact)));
    // The function returns a value, so it cannot use ASSERT. After a failed start it returns an
    // empty array, and the row comparison then fails on the size as well.
    EXPECT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "python3 absent");
    return py ? QJsonDocument::fromJson(py->Out.toUtf8()).array() : QJsonArray();
}

// Holds one calculated fixture with a form on it. The hooks are global and capture this object, so
// keep one alive at a time and do not copy it: a second one would take over the hooks, and the
// destructor of either clears them for both.
struct TSummaryRun
{
    // Holds the calculator that the form points to. Members are destroyed after the destructor
    // body, so the form is gone before its calculator.
    TRun run;
    TSvPeriodsPoteriForm *form = nullptr;
    QStringList shown;     // the error handler's and message box's texts
    QStringList questions;
    // The reply given to each question; set it before calling Prepare.
    bool answer = true;

    explicit TSummaryRun(QJsonObject fx) : run(std::move(fx))
    {
        // The parameter has been moved into run by now, so the fixture is read back from the
        // backend. Calc comes before the form is built, so Prepare finds calculated periods.
        Configure(run.calc, run.backend.fx);
        run.calc.Calc();
        form = new TSvPeriodsPoteriForm(nullptr);
        form->TPCalculator = &run.calc;
        MessageHook = [this](const QString &t) { shown << t; };
        RequestHook = [this](const QString &q, bool, bool) {
            questions << q;
            return answer;
        };
    }
    ~TSummaryRun()
    {
        // The hooks are emptied, not set back to an earlier value, so that no later message calls
        // a lambda whose object is gone.
        MessageHook = nullptr;
        RequestHook = nullptr;
        delete form;
    }
    // Every row of the tree in order as [nType, Id, values].
    QJsonArray Rows() const
    {
        QJsonArray out;
        // Nodes yields the rows of the nested levels too, so comparing this flat list also checks
        // the order of sources, layers, pipes and loss rows.
        for (TTreeNode *n : form->PoteriVST->Nodes()) {
            const auto *d = n->DataAs<TSvPeriodsPoteriForm::TItemNode>();
            QJsonArray v;
            for (double x : d->Values)
                v.append(x);
            out.append(QJsonArray{d->nType, d->Id, v});
        }
        return out;
    }
};

// ASSERT needs a void function, and it leaves this helper alone, not the calling test. A wrong
// count, type or Id ends the comparison, because the rows after it would no longer line up;
// differing values are reported column by column.
void ExpectRowsEqual(const QJsonArray &got, const QJsonArray &want, const std::string &what)
{
    ASSERT_EQ(got.size(), want.size()) << what << "\n got " << QJsonDocument(got).toJson().toStdString();
    for (qsizetype i = 0; i < got.size(); ++i) {
        const std::string at = what + " row " + std::to_string(i);
        ASSERT_EQ(got[i][0].toInt(), want[i][0].toInt()) << at;
        ASSERT_EQ(got[i][1].toInt(), want[i][1].toInt()) << at;
        const QJsonArray g = got[i][2].toArray(), w = want[i][2].toArray();
        ASSERT_EQ(g.size(), w.size()) << at;
        for (qsizetype k = 0; k < g.size(); ++k)
            ExpectNear(g[k].toDouble(), w[k].toDouble(), at + " column " + std::to_string(k));
    }
}

} // namespace

// Each case states its setting twice, as check boxes on the form and as options for the script.
// The two have to agree, otherwise the test compares different summaries.
TEST(HeatLossSummary, RowsAndValuesEqualThePythonRecomputationForEachSetting)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    struct TCase
    {
        const char *name;
        std::function<void(TSvPeriodsPoteriForm &)> set;
        QJsonObject options;
    };
    // One flag per laying. The first is the channel and the last the rooms, as the final case
    // shows; the three between belong to the boxes it clears.
    const QJsonArray all{true, true, true, true, true};
    // The form as opened corresponds to nulls true with rash and leak false, so a case changes
    // just the flag whose box it touches.
    const auto opts = [&](bool nulls, bool rash, bool leak, QJsonArray layings) {
        return QJsonObject{{"nulls", nulls}, {"rash", rash}, {"leak", leak}, {"layings", layings}};
    };
    const TCase cases[] = {
        {"as opened", [](TSvPeriodsPoteriForm &) {}, opts(true, false, false, all)},
        {"with leaks", [](TSvPeriodsPoteriForm &f) { f.WithUtechCB->setChecked(true); }, opts(true, false, true, all)},
        {"with flows", [](TSvPeriodsPoteriForm &f) { f.RashCB->setChecked(true); }, opts(true, true, false, all)},
        {"zero sections kept by the check box still add no row", [](TSvPeriodsPoteriForm &f) { f.NullsCBox->setChecked(false); },
         opts(false, false, false, all)},
        {"channel and rooms only",
         [](TSvPeriodsPoteriForm &f) {
             // Three of the five laying boxes are cleared, which leaves the channel and the rooms.
             f.VozdCBox->setChecked(false);
             f.ZemlyaCBox->setChecked(false);
             f.PodCBox->setChecked(false);
         },
         opts(true, false, false, QJsonArray{true, false, false, false, true})},
    };
    for (const TCase &c : cases) {
        // A new run for each case keeps the boxes set in one from carrying over to the next.
        TSummaryRun s(SummaryFixture());
        // The boxes must be set before Prepare, which builds the rows from them.
        c.set(*s.form);
        s.form->Prepare();
        EXPECT_TRUE(s.shown.isEmpty()) << c.name << ": " << s.shown.join('|').toStdString();
        // The script gets the calculator's state and the raw sections, not the form's rows, so it
        // repeats the summary's arithmetic from the inputs.
        const QJsonArray want = PythonSummary(QJsonObject{{"calc", CalculatorState(s.run.calc)}, {"uch", s.run.backend.fx["uch"]}, {"options", c.options}});
        ExpectRowsEqual(s.Rows(), want, c.name);
        // A depth of 0 means that each wait begun during Prepare was also ended.
        EXPECT_EQ(s.run.backend.waitDepth, 0) << c.name;
    }
}

TEST(HeatLossSummary, TheRequestsCellsAndTotalsOfTheSummary)
{
    TSummaryRun s(SummaryFixture());
    // The constructor has already run the calculator, so the log is emptied to leave just what
    // Prepare requests.
    s.run.backend.calls.clear();
    s.form->Prepare();
    TTreeGrid &g = *s.form->PoteriVST;
    // Six fixed columns and one per period, the annual one last.
    ASSERT_EQ(g.ColumnCount(), 6 + 3);
    // Value i of a row stands in column 6 + i: column 6 is January, 7 is July and 8 the annual
    // figure.
    EXPECT_EQ(g.Column(8).Caption, QStringLiteral("Среднегодовое"));
    // Two loss requests per layer, each with the source schedule's outdoor temperature.
    const QStringList requests = s.run.backend.calls.filter(QStringLiteral("CalcUchTeploPoteri:"));
    // The test stops here on a wrong count, since requests[0] is read next.
    ASSERT_EQ(requests.size(), 2);
    // The prefix "CalcUchTeploPoteri:" is 19 characters long, so mid(19) leaves the JSON alone.
    const QJsonObject annual = QJsonDocument::fromJson(requests[0].mid(19).toUtf8()).object();
    EXPECT_EQ(annual["CurrTemp"].toDouble(), -26);
    EXPECT_EQ(annual["TemperP"].toDouble(), 100);
    EXPECT_FALSE(annual["NeedSys"].toBool());

    // Source, layer, pipes; the last top row is the overall total with the summed length.
    ASSERT_EQ(g.TopCount(), 2);
    TTreeNode *src = g.TopNode(0), *total = g.TopNode(1);
    EXPECT_EQ(g.Text(total, 0), QStringLiteral("ИТОГО (суммарные):"));
    // The sum is 320, the supply lengths of sections 201 to 205. Section 202 counts with its
    // supply length of 80, not the 60 of its return, and the 10 each of 206 and 207 are left out.
    EXPECT_EQ(g.Text(total, 5), FloatToLocaleStr(150 + 80 + 40 + 30 + 20));
    TTreeNode *layer = src->Child(0);
    ASSERT_EQ(layer->ChildCount(), 5) << "the sections with a laying and losses";
    // The pipes keep the order of the fixture, so these are sections 201, 202 and 203.
    TTreeNode *first = layer->Child(0), *ground = layer->Child(1), *air = layer->Child(2);
    EXPECT_EQ(g.Text(first, 0), QStringLiteral("Котельная №1"));
    EXPECT_EQ(g.Text(first, 1), QStringLiteral("ТК-1"));
    EXPECT_EQ(g.Text(first, 3), QStringLiteral("Канальная"));
    // Equal supply and return diameters are written once; different ones are written as a pair, as
    // in the next check.
    EXPECT_EQ(g.Text(first, 4), QStringLiteral("219"));
    EXPECT_EQ(g.Text(ground, 4), QStringLiteral("108/89"));
    EXPECT_EQ(g.Text(ground, 5), QStringLiteral("80"));
    // The fixture pads this text with spaces. The check looks just for the street inside the cell,
    // so it does not fix how the number is joined to it.
    EXPECT_TRUE(g.Text(ground, 1).contains(QStringLiteral("ул. Ленина"))) << g.Text(ground, 1).toStdString();
    // No return pipe: the supply diameter, "/" and 0; the volume counts the supply alone.
    EXPECT_EQ(g.Text(air, 4), QStringLiteral("76/0"));
    const auto *airItem = air->DataAs<TSvPeriodsPoteriForm::TItemNode>();
    // The diameter of 76 mm becomes a radius of 0.038 m, and over 40 m that gives about 0.1815
    // cubic metres. Counting the return pipe as well would double it.
    EXPECT_DOUBLE_EQ(airItem->GetObem(), 3.14159265358979323846 * 0.038 * 0.038 * 40);
    // Loss rows: sections, filling, testing; a heating-season section has nothing outside heating.
    ASSERT_EQ(air->ChildCount(), 3);
    EXPECT_EQ(g.Text(air->Child(0), 2), QStringLiteral("Потери на участках, МКал"));
    EXPECT_EQ(g.Text(air->Child(1), 2), QStringLiteral("Потери на заполнение, МКал"));
    EXPECT_EQ(g.Text(air->Child(2), 2), QStringLiteral("Потери на испытание, МКал"));
    EXPECT_TRUE(g.Text(air->Child(0), 7).isEmpty()) << "July is outside the heating season";
    // The first two loss rows fill opposite columns: the sections row has a January value and a
    // blank July, the filling row a blank January and a July value. A period that does not apply
    // shows as empty text.
    EXPECT_FALSE(g.Text(air->Child(0), 6).isEmpty());
    EXPECT_FALSE(g.Text(air->Child(1), 7).isEmpty()) << "filling follows the filling month";
    EXPECT_TRUE(g.Text(air->Child(1), 6).isEmpty());
    EXPECT_EQ(g.Text(air->Child(0), 5), QString()) << "loss rows show no length";
    // The total row equals the source row; the source row is bold.
    for (int c = 6; c < g.ColumnCount(); ++c)
        EXPECT_EQ(g.Text(total, c), g.Text(src, c)) << c;
    // Values in Gcal with the unit's captions.
    const int unit = ParamSet.Tables.EdIzm, digits = ParamSet.Tables.ZTeplPoteri;
    // These settings are global; they were saved above and are put back at the end, so that later
    // tests see the earlier unit and digits.
    ParamSet.Tables.EdIzm = 1;
    ParamSet.Tables.ZTeplPoteri = 4;
    // Taken before the refresh, in Mcal. The cell must then show this number divided by 1000, so
    // 2500 would read as 2.5 Gcal with four digits.
    const double jan = src->DataAs<TSvPeriodsPoteriForm::TItemNode>()->Values[0];
    s.form->RefreshTable();
    // After the refresh the rows are fetched from the grid again instead of through the node
    // pointers taken earlier.
    EXPECT_EQ(g.Text(g.TopNode(0), 6), FixedWithSeparator(jan / 1000, 4));
    EXPECT_EQ(g.Text(g.TopNode(0)->Child(0)->Child(0)->Child(0), 2), QStringLiteral("Потери на участках, ГКал"));
    ParamSet.Tables.EdIzm = unit;
    ParamSet.Tables.ZTeplPoteri = digits;
}

// The script gets the expected flow as esel together with the selected pipes, so scaling and
// filtering are both recomputed outside the form.
TEST(HeatLossSummary, SelectionModeScalesByTheConsumersFlowOrStopsAsTold)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    struct TCase
    {
        const char *name;
        // The selected consumers as JSON text, parsed into the fixture below.
        const char *selPotrs;
        bool answer;
        QString message, question;
        double esel;  // < 0: the table stays empty
    };
    const QString many = QStringLiteral("Выделено более одного потребителя! Суммировать нагрузку?");
    // An empty message or question means that none may appear. Two consumers are summed after a
    // yes, 2.5 + 4 = 6.5, and a no leaves the table empty. A flow of 0 is expected to leave the
    // values unscaled.
    const TCase cases[] = {
        {"no consumer", "[]", true, QStringLiteral("Потребитель не выделен!"), QString(), -1},
        {"one consumer", "[500]", true, QString(), QString(), 2.5},
        {"one consumer without a flow leaves the values", "[502]", true, QString(), QString(), 0},
        {"two summed", "[500, 501]", true, QString(), many, 2.5 + 4},
        {"two, answered no", "[500, 501]", false, QString(), many, -1},
    };
    for (const TCase &c : cases) {
        QJsonObject fx = SummaryFixture();
        fx["activeNetwork"] = 1;
        fx["selPotrs"] = QJsonDocument::fromJson(QByteArray("{\"v\":") + c.selPotrs + "}").object()["v"];
        // Three of the five sections that would otherwise get a row.
        fx["selPipes"] = QJsonArray{201, 202, 205};
        fx["potrFlows"] = QJsonObject{{"500", 2.5}, {"501", 4}, {"502", 0}};
        TSummaryRun s(fx);
        s.answer = c.answer;
        // Both the reply and the selection button are set before Prepare, which asks the question
        // and builds the rows in the same call.
        s.form->ShowSelBtn->setChecked(true);
        s.form->Prepare();
        // A message may arrive through the hook or through the backend, so both lists are joined;
        // the comparison also catches an extra message.
        EXPECT_EQ((s.shown + s.run.backend.messages).join('|'), c.message) << c.name;
        EXPECT_EQ(s.questions.join('|'), c.question) << c.name;
        EXPECT_EQ(s.run.backend.waitDepth, 0) << c.name;
        // When the refresh is refused there is not even a total row, and nothing is left to
        // compare with the script.
        if (c.esel < 0) {
            EXPECT_EQ(s.form->PoteriVST->TopCount(), 0) << c.name;
            continue;
        }
        const QJsonObject options{{"nulls", true},   {"rash", false},     {"leak", false}, {"layings", QJsonArray{true, true, true, true, true}},
                                  {"esel", c.esel}, {"selMode", true}, {"selPipes", QJsonArray{201, 202, 205}}};
        ExpectRowsEqual(s.Rows(), PythonSummary(QJsonObject{{"calc", CalculatorState(s.run.calc)}, {"uch", s.run.backend.fx["uch"]}, {"options", options}}),
                        c.name);
    }
}

// Two ways for a refresh to stop: silently when no laying is chosen, and with a message when a
// section cannot be computed.
TEST(HeatLossSummary, NoLayingAndAZeroReferenceDifferenceStopTheRefresh)
{
    {
        TSummaryRun s(SummaryFixture());
        // These are the five laying boxes; with none checked no section could qualify.
        for (QCheckBox *b : {s.form->KanalCBox, s.form->VozdCBox, s.form->ZemlyaCBox, s.form->PodCBox, s.form->PomCBox})
            b->setChecked(false);
        s.run.backend.calls.clear();
        s.form->Prepare();
        EXPECT_EQ(s.form->PoteriVST->TopCount(), 0);
        EXPECT_TRUE(s.shown.isEmpty());
        // The refresh has to stop before it asks the backend for the layings, not after filtering
        // out the answers.
        EXPECT_TRUE(s.run.backend.calls.filter(QStringLiteral("UchProkladka")).isEmpty());
    }
    {
        // The heating season's supply reference equal to its air temperature: the above-ground
        // section cannot be split; the refresh says so, no inf reaches a cell, the rows built stay.
        TSummaryRun s(SummaryFixture());
        // Changed after the constructor has run Calc, so the edit is made on the calculated state
        // that Prepare works from.
        TTPTempRec &t = s.run.calc.istoks[0].Networks[0].Tempers;
        t.TotP = t.TotV;
        s.form->Prepare();
        // Exactly one message is required, and the test stops otherwise because shown[0] is read
        // next.
        ASSERT_EQ(s.shown.size(), 1);
        EXPECT_TRUE(s.shown[0].contains(QStringLiteral("нулевая разность"))) << s.shown[0].toStdString();
        // The wait must be ended on the failing path too.
        EXPECT_EQ(s.run.backend.waitDepth, 0);
        // Some rows must remain, otherwise the loop below would pass without looking at a single
        // value.
        EXPECT_GT(s.form->PoteriVST->Nodes().size(), 0);
        for (TTreeNode *n : s.form->PoteriVST->Nodes())
            for (double v : n->DataAs<TSvPeriodsPoteriForm::TItemNode>()->Values)
                EXPECT_TRUE(std::isfinite(v));
    }
}
