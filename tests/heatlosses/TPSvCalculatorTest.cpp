// The normative heat-loss calculator on a recording fake server: a two-period fixture and the
// edge cases, every number compared with an independent python3 recomputation of the same
// fixture, the lines written and the requests sent.
#include "ExternalTool.h"
#include "TPSvRecordingBackend.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using namespace tpsvtest;

// python3's recomputation of each fixture.
QJsonArray PythonResults(const QJsonArray &fixtures)
{
    // All fixtures go to the script as one JSON array on its standard input, and the results come
    // back in the same order, so a whole table of cases costs one python3 start.
    const auto py = RunExternalToolFull(QStringLiteral("python3"), {QStringLiteral(VELMOR_FIXTURES "/heatlosses/tpsv_calc.py")},
                                        QString::fromUtf8(QJsonDocument(fixtures).toJson(QJsonDocument::Compact)));
    EXPECT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "python3 absent");
    // An absent python3 gives an empty array. Callers then fail on their own checks for an empty
    // result or a wrong count instead of comparing with zeros.
    return py ? QJsonDocument::fromJson(py->Out.toUtf8()).array() : QJsonArray();
}

// Every number of the run against python3's recomputation of its fixture.
void CompareWithPython(const TTPSvCalculator &c, const QJsonObject &r)
{
    // A failed ASSERT returns from this function only; the calling test goes on with its next
    // checks.
    ASSERT_FALSE(r.isEmpty());
    ExpectNear(c.pZap, r["pZap"].toDouble(), "pZap");
    ExpectNear(c.pIsp, r["pIsp"].toDouble(), "pIsp");
    // The script leaves these keys out when a fixture doesn't get as far as the filling values,
    // and then they are not compared.
    if (r.contains("THzap")) {
        ExpectNear(c.THzap, r["THzap"].toDouble(), "THzap");
        ExpectNear(c.THisp, r["THisp"].toDouble(), "THisp");
        EXPECT_EQ(c.Nzap, r["Nzap"].toInt());
        EXPECT_EQ(c.Nisp, r["Nisp"].toInt());
        EXPECT_EQ(c.kolChasOtop, r["kolChasOtop"].toInt());
        EXPECT_EQ(c.kolChasL, r["kolChasL"].toInt());
    }
    if (r.contains("annual")) {
        // The annual entry is the last of the periods, behind the months.
        ExpectNear(c.periods.last().TempVozd, r["annual"]["TempVozd"].toDouble(), "annual air");
        ExpectNear(c.periods.last().TempGrunt, r["annual"]["TempGrunt"].toDouble(), "annual ground");
    }
    const QJsonArray ists = r["istoks"].toArray();
    // Sizes are asserted before indexing. Sources, layers and periods are paired by position, so
    // the script has to put them in the same order as the calculator.
    ASSERT_EQ(c.istoks.size(), ists.size());
    for (qsizetype s = 0; s < ists.size(); ++s) {
        const TTPIstItemRec &ist = c.istoks[s];
        EXPECT_EQ(ist.Id, ists[s]["Id"].toInt());
        const QJsonArray lays = ists[s]["layers"].toArray();
        ASSERT_EQ(ist.Networks.size(), lays.size());
        for (qsizetype l = 0; l < lays.size(); ++l) {
            const TTPNetworkParams &n = ist.Networks[l];
            const QJsonObject pl = lays[l].toObject();
            // Goes into each message below, because one call compares hundreds of numbers and a
            // bare mismatch would not tell where it arose.
            const std::string at = "source " + std::to_string(ist.Id) + " layer " + std::to_string(l) + " ";
            EXPECT_EQ(n.TempRezhim.Inter, pl["Inter"].toBool()) << at;
            const TTPVolumeRec &v = n.Volume;
            const QJsonObject pv = pl["Volume"].toObject();
            // One entry has to spell out std::pair so that the element type can be deduced; the
            // braced ones convert to it. The names must match the script's keys, since a key that
            // is absent reads as 0.
            for (const auto &[name, value] : {std::pair{"VZ", v.VZ}, {"Vvv", v.Vvv}, {"Vnv", v.Vnv}, {"Vs", v.Vs}, {"Vug", v.Vug}, {"Vul", v.Vul},
                                              {"Votop", v.Votop}, {"Vnootop", v.Vnootop}})
                ExpectNear(value, pv[name].toDouble(), at + name);
            const TTPTempRec &t = n.Tempers;
            const QJsonObject pt = pl["Tempers"].toObject();
            for (const auto &[name, value] : {std::pair{"TotP", t.TotP}, {"TotO", t.TotO}, {"TotH", t.TotH}, {"TotG", t.TotG}, {"TotV", t.TotV}})
                ExpectNear(value, pt[name].toDouble(), at + name);
            const QJsonArray pp = pl["Periods"].toArray();
            ASSERT_EQ(n.Periods.size(), pp.size()) << at;
            for (qsizetype i = 0; i < pp.size(); ++i) {
                const TTPNetwordPeriodRec &p = n.Periods[i];
                const QJsonObject q = pp[i].toObject();
                for (const auto &[name, value] :
                     {std::pair{"tempP", p.tempP}, {"tempO", p.tempO}, {"Gut", p.Gut}, {"Qut", p.Qut}, {"Gzap", p.Gzap}, {"Gisp", p.Gisp},
                      {"Qzap", p.Qzap}, {"Qisp", p.Qisp}, {"GSARZ", p.GSARZ}, {"QSARZ", p.QSARZ}, {"Quch", p.Quch}}) {
                    ExpectNear(value, q[name].toDouble(), at + "period " + std::to_string(i) + " " + name);
                    // Checked apart from the comparison, so that a division by zero hours shows up
                    // as inf or NaN under its own message.
                    EXPECT_TRUE(std::isfinite(value));
                }
            }
        }
    }
}

// Matches a part of a line, which suits lines that begin with a time stamp; QStringList::contains
// would need the whole text.
bool HasLine(const QStringList &lines, const QString &text)
{
    for (const QString &l : lines)
        if (l.contains(text))
            return true;
    return false;
}

} // namespace

TEST(HeatLossCalculator, TwoPeriodFixtureEqualsThePythonRecomputation)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    // The fixture is held by the run's backend, and Configure then sets the calculator up from
    // that same copy, so both sides see equal input.
    TRun run(BaseFixture());
    Configure(run.calc, run.backend.fx);
    // The calculator writes its lines through this pointer, so the list has to outlive Calc.
    run.calc.InfoLines = &run.lines;
    run.calc.Calc();
    // The one fixture is sent as a list of one. If nothing came back, at(0) gives an undefined
    // value and an empty object, which the comparison rejects.
    CompareWithPython(run.calc, PythonResults({run.backend.fx}).at(0).toObject());
    // Every number of the fixture's layer shows up somewhere.
    const TTPNetworkParams &n = run.calc.istoks.at(0).Networks.at(0);
    // Two zeros would agree as well, so these checks make sure the fixture really exercises
    // losses, filling, leaks and drains.
    EXPECT_GT(n.Periods[0].Quch, 0);
    EXPECT_GT(n.Periods[1].Quch, 0);
    EXPECT_GT(n.Periods[1].Qzap, 0);
    EXPECT_GT(n.Periods[0].Qut, 0);
    EXPECT_GT(n.Periods[0].QSARZ, 0);
    EXPECT_EQ(n.Grafik, QStringLiteral("150/70"));
    EXPECT_EQ(run.calc.periods[1].Cap, QStringLiteral("Июль (опрессовка)"));
    // Index 2 is the annual entry; the two months of the fixture come before it.
    EXPECT_EQ(run.calc.periods[2].Cap, QStringLiteral("Среднегодовое"));
    // Stamped lines, no failures; the busy window and the pause are undone.
    ASSERT_GE(run.lines.size(), 4);
    // The stamp changes with the clock, so only its form is matched. The size was asserted first
    // because lines[0] on an empty list is not allowed.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\]Получение списка источников$")).match(run.lines[0]).hasMatch())
        << run.lines[0].toStdString();
    EXPECT_TRUE(run.lines.last().endsWith(QStringLiteral("]Окончание расчета источника: Котельная №1"))) << run.lines.join('\n').toStdString();
    EXPECT_EQ(run.lines.size(), 4) << run.lines.join('\n').toStdString();
    EXPECT_EQ(run.backend.pauseDepth, 0);
    EXPECT_EQ(run.backend.waitDepth, 0);
    // Two requests: annual values first, then the heating season's.
    QStringList requests = run.backend.calls.filter(QStringLiteral("CalcUchTeploPoteri:"));
    ASSERT_EQ(requests.size(), 2);
    // 19 is the length of "CalcUchTeploPoteri:"; what follows it is the JSON.
    const QJsonObject annual = QJsonDocument::fromJson(requests[0].mid(19).toUtf8()).object();
    const QJsonObject heating = QJsonDocument::fromJson(requests[1].mid(19).toUtf8()).object();
    // The annual request has 100 for the supply and the heating one 125, so swapped requests would
    // be noticed.
    EXPECT_EQ(annual["TemperP"].toDouble(), 100);
    EXPECT_EQ(annual["TemperO"].toDouble(), 55);
    EXPECT_EQ(annual["UsredTempVozduh"].toDouble(), 5.2);
    EXPECT_EQ(annual["DefYear"].toInt(), 1990);
    EXPECT_EQ(annual["KUtech"].toDouble(), 0.0025);
    EXPECT_EQ(annual["CurrTemp"].toDouble(), -5);
    EXPECT_EQ(heating["TemperP"].toDouble(), 125);
    EXPECT_EQ(heating["UsredTempVozduh"].toDouble(), -8.7);
    EXPECT_EQ(heating["TempPodval"].toDouble(), 12);
    // Counts the fields of the request, so a field added to or dropped from it has to be reflected
    // here.
    EXPECT_EQ(heating.size(), 17);
}

TEST(HeatLossCalculator, EdgeCasesEqualThePythonRecomputationAndReportTheirLines)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    using TPatch = std::function<void(QJsonObject &)>;
    // Makes a patch that replaces one top-level key of the fixture. The text is wrapped in an
    // object because QJsonDocument doesn't take a bare number such as 7 as a document. Only the
    // pointers are captured, so pass string literals.
    const auto set = [](const char *key, const char *json) {
        return [key, json](QJsonObject &fx) { fx[QLatin1String(key)] = QJsonDocument::fromJson(QByteArray("{\"v\":") + json + "}").object()["v"]; };
    };
    // Makes a patch for one number of one period: index 0 is the heating month, 1 the filling
    // month, 2 the annual entry. Each level is a copy, hence the writing back from the inside out.
    const auto period = [](int i, const char *key, double v) {
        return [=](QJsonObject &fx) {
            QJsonArray p = fx["periods"].toArray();
            QJsonObject o = p[i].toObject();
            o[QLatin1String(key)] = v;
            p[i] = o;
            fx["periods"] = p;
        };
    };
    // A case is a change to the base fixture plus what it should leave behind. An empty patch
    // means the base fixture itself, and an empty check means that the lines, calls and recomputed
    // numbers are enough.
    struct TCase
    {
        const char *name;
        TPatch patch;
        QStringList lines;    // expected among the lines
        QStringList calls;    // expected among the recorded calls
        std::function<void(const TRun &)> check;
        // Set for the one case that leaves InfoLines unset, to show that a run works without a
        // list to write to.
        bool noInfoLines = false;
    };
    const QString c1 = QStringLiteral("Котельная №1");
    // Besides its own expectations each case is compared number by number with the script, so the
    // checks here only pin down what the comparison doesn't show.
    const TCase cases[] = {
        {"no layers", set("layers", "[]"), {}, {}, [](const TRun &r) {
             ASSERT_EQ(r.calc.istoks.size(), 1);
             EXPECT_TRUE(r.calc.istoks[0].Networks.isEmpty());
         }},
        {"active network among no layer", set("activeNetwork", "7"), {}, {}, [](const TRun &r) { EXPECT_TRUE(r.calc.networks.isEmpty()); }},
        {"no schedule", set("grafik", R"({"10:1": [150, 0, -26]})"), {c1 + " - Отсутствует температурный график!"}, {}, [](const TRun &r) {
             // Without a supply temperature in the schedule the periods still exist, but their
             // section losses stay at zero.
             for (const TTPNetwordPeriodRec &p : r.calc.istoks[0].Networks[0].Periods)
                 EXPECT_EQ(p.Quch, 0);
         }},
        {"regime 140 between 130 and 150", set("grafik", R"({"10:1": [140, 70, -26]})"), {}, {}, [](const TRun &r) {
             EXPECT_TRUE(r.calc.istoks[0].Networks[0].TempRezhim.Inter);
             // 140 is midway between the regimes 130 and 150, so the supply temperature is midway
             // between 110 and 125: 117.5.
             EXPECT_DOUBLE_EQ(r.calc.istoks[0].Networks[0].Periods[0].tempP, 117.5);
         }},
        {"regime below every regime", set("grafik", R"({"10:1": [104, 70, -26]})"), {}, {}, [](const TRun &r) {
             EXPECT_TRUE(r.calc.istoks[0].Networks[0].TempRezhim.Inter);
             // Below the lowest regime the value is scaled in proportion: 104 / 130 = 0.8, and 110
             // * 0.8 = 88.
             EXPECT_DOUBLE_EQ(r.calc.istoks[0].Networks[0].Periods[0].tempP, 110 * 0.8);
         }},
        {"annual air 0 is the months' mean", period(2, "Temp_Voz", 0), {}, {}, [](const TRun &r) {
             // Each month is weighted by its hours, 744 and 720, but the divisor is 8400 and not
             // their sum of 1464. The result is about 0.81.
             EXPECT_DOUBLE_EQ(r.calc.periods[2].TempVozd, (744 * -8.7 + 720 * 18.4) / 8400);
         }},
        {"no filling month", period(1, "Zapolnenie", 0), {c1 + " - Расчет тепловых потерь с ПСВ на заполнение не выполнен!"}, {},
         [](const TRun &r) { EXPECT_EQ(r.calc.istoks[0].Networks[0].Periods[1].Gzap, 0); }},
        {"KUtech 0", [](QJsonObject &fx) {
             QJsonObject s = fx["settings"].toObject();
             s["UtechKoef"] = 0;
             fx["settings"] = s;
         },
         {c1 + " - Расчет потерь с утечками не выполнен! Слой сетей: Тепловая сеть"}, {}, nullptr},
        {"ownership filter and selected consumers", [](QJsonObject &fx) {
             fx["prins"] = QJsonArray{3, 8};
             fx["potrsSelect"] = true;
             // The consumer ids arrive in the call behind a leading 0. With none selected, as in
             // the next case, the list is therefore "(0)" and not empty.
             fx["selPotrs"] = QJsonArray{5, 6};
         },
         {}, {"CalcPotrObem(P3,8I(0,5,6),1)"}, nullptr},
        {"selected consumers, none selected", [](QJsonObject &fx) { fx["potrsSelect"] = true; }, {}, {"CalcPotrObem((0),0)"}, nullptr},
        {"selected pipes, none selected", [](QJsonObject &fx) { fx["pipesSelect"] = true; }, {}, {"Stat()"}, [](const TRun &r) {
             // The pipe list gets no leading 0: with none selected it is empty, both in "Stat()"
             // and in the request.
             EXPECT_TRUE(r.backend.calls.filter("CalcUchTeploPoteri:").at(0).contains("\"Pipes\":\"\""));
         }},
        {"selected pipes", [](QJsonObject &fx) {
             fx["pipesSelect"] = true;
             fx["selPipes"] = QJsonArray{5, 7};
         },
         {}, {"Stat(5,7)"}, nullptr},
        {"code 1 on the first layer of a source", [](QJsonObject &fx) {
             fx["filter"] = "depends";
             fx["childs"] = QJsonArray{QJsonObject{{"Id", 11}, {"Caption", "ЦТП-1"}}};
             // Two sources with two layers each, and the code is set for just one of the four
             // pairs, "10:1".
             fx["layers"] = QJsonArray{QJsonObject{{"Id", 1}, {"IdBase", 0}, {"Caption", "Тепловая сеть"}},
                                       QJsonObject{{"Id", 2}, {"IdBase", 1}, {"Caption", "Распределительная"}}};
             fx["codes"] = QJsonObject{{"10:1", 1}};
         },
         {c1 + " - Не указано количество часов работы! Слой сетей: Тепловая сеть"}, {"GetIstokChilds:10"}, [](const TRun &r) {
             ASSERT_EQ(r.calc.istoks.size(), 2);
             EXPECT_EQ(r.calc.istoks[1].Caption, QStringLiteral("ЦТП-1"));  // sorted by caption
             // The second layer of "Котельная №1" ends up without losses too, while the other
             // source is calculated as usual.
             EXPECT_EQ(r.calc.istoks[0].Networks[1].Periods[0].Quch, 0);
             EXPECT_GT(r.calc.istoks[1].Networks[0].Periods[0].Quch, 0);
             EXPECT_EQ(r.backend.calls.filter("CalcUchTeploPoteri:").size(), 3);
         }},
        {"code 2", set("codes", R"({"10:1": 2})"),
         {c1 + " - Не удалось вычислить параметры температурного графика отпуска теплоты! Слой сетей: Тепловая сеть"}, {}, nullptr},
        {"a period with tempP 0", set("normtemps", "[[101, 3, 1, 130, 110, 60], [101, 3, 2, 150, 125, 65], [113, 3, 6, 150, 100, 55]]"), {}, {},
         [](const TRun &r) {
             EXPECT_EQ(r.calc.istoks[0].Networks[0].Periods[1].Quch, 0);
             EXPECT_GT(r.calc.istoks[0].Networks[0].Periods[0].Quch, 0);
             // A zero supply temperature in a single month leaves that month without losses but is
             // not reported as missing data.
             EXPECT_FALSE(HasLine(r.lines, "отсутствуют данные"));  // a trunk layer's summer month
         }},
        {"InfoLines unset", nullptr, {}, {}, [](const TRun &r) { EXPECT_TRUE(r.lines.isEmpty()); }, true},
        {"failed drain request", set("fail", R"(["SARZ:10:1"])"), {c1 + " - Не удалось получить объем сливов САРЗ! Слой сетей: Тепловая сеть"}, {},
         nullptr},
        {"failed volume request", set("fail", R"(["CalcPotrObem:10:1", "Stat:10:1"])"),
         {c1 + " - Не удалось вычислить объемы систем! Слой сетей: Тепловая сеть",
          c1 + " - Не удалось вычислить объем трубопроводов! Слой сетей: Тепловая сеть"},
         {}, nullptr},
        {"failed section rows", set("fail", R"(["UchProkladka:10:1"])"),
         {c1 + " - Ошибка расчета тепловых потерь на участках! Слой сетей: Тепловая сеть"}, {}, nullptr},
        {"annual hours 0: leakage and drains fail, no inf", period(2, "KolChasov", 0),
         {c1 + " - Расчет потерь с утечками не выполнен! Слой сетей: Тепловая сеть",
          c1 + " - Не удалось получить объем сливов САРЗ! Слой сетей: Тепловая сеть"}, {}, nullptr},
        {"no norm document", set("periods", "[]"), {}, {}, [](const TRun &r) {
             ASSERT_EQ(r.backend.messages.size(), 1);
             EXPECT_TRUE(r.backend.messages[0].startsWith("Не определены температуры теплоносителя"));
             // The message box text has three lines, parted by two carriage returns.
             EXPECT_EQ(r.backend.messages[0].count('\r'), 2);
             EXPECT_TRUE(r.calc.istoks[0].Networks[0].Periods.isEmpty());
         }},
        {"no active source", set("active", R"({"Id": -1, "Caption": "Не выбран источник"})"), {}, {},
         [](const TRun &r) { EXPECT_TRUE(r.calc.istoks.isEmpty()); }},
        {"air temperatures unavailable", set("fail", R"(["GetNormTempersPodPom"])"), {"Ошибка получения температур воздуха в помещении и подвале!"}, {},
         [](const TRun &r) { EXPECT_TRUE(r.calc.istoks.isEmpty()); }},
        {"no density", set("density", "[]"), {"Не удалось вычислить плотность теплоносителя на заполнение!"}, {}, nullptr},
    };
    QJsonArray fixtures;
    for (const TCase &c : cases) {
        QJsonObject fx = BaseFixture();
        // Calling an empty std::function throws, so a case without a patch is passed over here.
        if (c.patch)
            c.patch(fx);
        fixtures.append(fx);
    }
    const QJsonArray expected = PythonResults(fixtures);
    // The results are matched to the cases by index below, so the counts have to agree first.
    ASSERT_EQ(expected.size(), fixtures.size());
    for (qsizetype k = 0; k < fixtures.size(); ++k) {
        const TCase &c = cases[k];
        SCOPED_TRACE(c.name);
        const QJsonObject fx = fixtures[k].toObject();
        // Every case gets a new backend and calculator, so lines, calls and failures don't mix
        // between cases.
        TRun run(fx);
        Configure(run.calc, fx);
        if (!c.noInfoLines)
            run.calc.InfoLines = &run.lines;
        run.calc.Calc();
        CompareWithPython(run.calc, expected[k].toObject());
        // Whole lines are compared, which also shows that the failure lines carry no time stamp.
        for (const QString &l : c.lines)
            EXPECT_TRUE(run.lines.contains(l)) << l.toStdString() << "\n in:\n" << run.lines.join('\n').toStdString();
        for (const QString &call : c.calls)
            EXPECT_TRUE(run.backend.calls.contains(call)) << call.toStdString() << "\n in:\n" << run.backend.calls.join('\n').toStdString();
        if (c.check)
            c.check(run);
        // The pause and the wait have to be undone after failed requests and early ends as well,
        // not just after a full run.
        EXPECT_EQ(run.backend.pauseDepth, 0);
        EXPECT_EQ(run.backend.waitDepth, 0);
    }
}

TEST(HeatLossCalculator, FillingHeatOfAVolumeBeforeAndAfterARun)
{
    // This test needs no python3: the values are round enough to be worked out by hand.
    QJsonObject fx = BaseFixture();
    // One more filling month: two filling periods at 5 C, filling water of 990 kg/m3.
    QJsonArray p = fx["periods"].toArray();
    // June is a copy of the filling month July with another id and month, so both count as filling
    // periods.
    QJsonObject june = p[1].toObject();
    june["Id"] = 106;
    june["Month"] = 6;
    june["TempHolodVoda"] = 5;
    QJsonObject july = p[1].toObject();
    july["TempHolodVoda"] = 5;
    p[1] = july;
    // Inserted before July to keep calendar order. July had to be stored first, because index 1
    // means June from here on.
    p.insert(1, june);
    fx["periods"] = p;
    // A pair of temperature and density; 45 matches the filling temperature set on the calculator
    // below.
    fx["density"] = QJsonArray{QJsonArray{45, 990.0}};
    TRun run(fx);
    // Starting from -1 shows that the calls write their zeros and don't just leave the variables
    // alone.
    double Q = -1, Qm = -1;
    // Before a run there are no filling periods to share the heat among, so both results are 0.
    run.calc.CalcUchQZap(100, Q, Qm);
    EXPECT_EQ(Q, 0);
    EXPECT_EQ(Qm, 0);
    run.calc.CalcUchQIsp(100, Q, Qm);
    EXPECT_EQ(Q, 0);
    run.calc.TempZap = run.calc.TempIsp = 45;
    run.calc.Calc();
    ASSERT_EQ(run.calc.Nzap, 2);
    run.calc.CalcUchQZap(100, Q, Qm);
    // Filling takes one and a half volumes: 100 becomes 150. The water is heated from 5 to 45,
    // that is by 40, which gives 5940.
    EXPECT_NEAR(Q, 150 * 990 * 40 * 0.001, 1e-9);
    // The second result is the share of one filling period: 5940 / 2 = 2970.
    EXPECT_NEAR(Qm, 2970, 1e-9);
    run.calc.CalcUchQIsp(100, Q, Qm);
    // The second kind takes half a volume, 50, so 1980 in all and 990 for each of its two periods.
    EXPECT_NEAR(Q, 50 * 990 * 40 * 0.001, 1e-9);
    EXPECT_NEAR(Qm, 990, 1e-9);
}
