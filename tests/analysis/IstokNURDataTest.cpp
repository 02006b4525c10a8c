// The own-needs norm document without a server: its JSON text read back by python3's json (key
// order at both levels, empty arrays left out, unbound records kept), the period order, element
// deletion, the figures as texts, the correction factor, and every heat item of a fixture with
// every equipment kind recomputed by an independent python3 implementation.
#include "ExternalTool.h"
#include "NURCalcCheck.h"
#include "UserTalk.h"
#include "analysis/energy/IstokNURData.h"
#include "platform/core/OrderedJson.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// A stored text: three boilers (the second's record in March names boiler 9, which the document
// lacks), a pipe, a tank, a storage tank and a delivery tank; the periods out of month order.
const char *const kStoredText =
    R"({"periods":[{"month":3,"IsOtop":false,"Temp":2.5,"Thv":7,"Hours":244,"G_HVO":1.5,"G_Deaer":1.25,"R_HVO":240,"R_Deaer":244,)"
    R"("Kotels":[{"Id":1,"B":90.125,"NRastopG":0,"NRastopH":1,"NHours":240,"G_ki":4,"Mp":85,"Bm":80,"Q":600},)"
    R"({"Id":9,"B":1,"NRastopG":2,"NRastopH":3,"NHours":4,"G_ki":5,"Mp":6,"Bm":7,"Q":8},)"
    R"({"Id":3,"B":50,"NRastopG":0,"NRastopH":0,"NHours":244,"G_ki":2,"Mp":0,"Bm":0,"Q":400}],)"
    R"("MazProvs":[{"Id":4,"R":244}],"Baks":[{"Id":5,"Kol":2,"Rb":244}],"TankStors":[{"Id":6,"M":100,"R":244}],)"
    R"("TankDelivs":[{"Id":1,"Tn":4,"M":60}]},)"
    R"({"month":1,"IsOtop":true,"Temp":-12.5,"Thv":5,"Hours":744,"G_HVO":3.2,"G_Deaer":2.5,"R_HVO":700,"R_Deaer":720,)"
    R"("Kotels":[{"Id":1,"B":410,"NRastopG":2,"NRastopH":1,"NHours":700,"G_ki":6,"Mp":400,"Bm":380,"Q":2900},)"
    R"({"Id":2,"B":650,"NRastopG":1,"NRastopH":1,"NHours":690,"G_ki":5.5,"Mp":0,"Bm":0,"Q":2600},)"
    R"({"Id":3,"B":240,"NRastopG":3,"NRastopH":0,"NHours":710,"G_ki":3,"Mp":0,"Bm":0,"Q":1900}],)"
    R"("MazProvs":[{"Id":4,"R":744}],"Baks":[{"Id":5,"Kol":1,"Rb":600}],"TankStors":[{"Id":6,"M":320,"R":744}],)"
    R"("TankDelivs":[{"Id":1,"Tn":-5,"M":180}]}],)"
    R"("kotels":[{"Id":1},{"Id":2},{"Id":3}],"mazProvods":[{"Id":4}],"baks":[{"Id":5}],"tankStorages":[{"Id":6}],)"
    R"("tankDeliveries":[{"Id":1,"Name":"Цистерна \"М-100\"","IdToplivo":7,"K":0.9}]})";

// python3 reads both texts: equal documents, and the keys of the top level, of every period
// and of every element and record in the order the document writes them.
QString PythonJsonCheck(const QString &Stored, const QString &Written)
{
    // Both texts go in on standard input, joined by one line feed, and the script unpacks the
    // split into exactly two names. A raw line feed inside either text would make that unpacking
    // raise, so the written JSON has to be one line. The hook returns each object as a list of
    // pairs, which keeps the key order as it stands in the text.
    const auto r = RunExternalToolFull(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import json, sys
a, b = sys.stdin.read().split('\n')
print(json.loads(a) == json.loads(b))
w = json.loads(b, object_pairs_hook=lambda pairs: pairs)
top = [k for k, v in w]
print(','.join(top))
d = dict(w)
print('|'.join(','.join(k for k, v in p) for p in d.get('periods', [])))
rec = dict(d['periods'][0]) if 'periods' in d else {}
print(','.join(k for k, v in dict(rec).get('Kotels', [[]])[0]) if 'Kotels' in rec else '')
print(','.join(k for k, v in d['tankDeliveries'][0]) if 'tankDeliveries' in d else '')
)")}, Stored + QLatin1Char('\n') + Written);
    // Trimming drops the line feed after the last printed line, so splitting the result gives five
    // entries. With no python3 the one-line substitute fails the caller's count of five and shows
    // up in its message.
    return r ? r->Out.trimmed() : QStringLiteral("python3 absent");
}

} // namespace

// A round trip: the stored text is read, some bindings are checked in memory, then the text is
// written again and python3 compares the two. Values and key order are checked apart, because
// equality of python dictionaries ignores order.
TEST(NURDocument, StoredTextReadAndWrittenAgainReadsBackEqualInTheKeyOrder)
{
    TIstokNURData d;
    // Cleared before FromJSONText, as in every test here that reads a stored text.
    d.ReadsServer = false;
    d.FromJSONText(QString::fromUtf8(kStoredText));
    ASSERT_EQ(d.PeriodsCount(), 2);
    // The stored order stays; the record of the missing boiler stays, unbound.
    EXPECT_EQ(d.GetPeriod(0)->Month, 3);
    // An ASSERT and not an EXPECT, since the next lines index records 1 and 2 and would run past
    // the end of a shorter list.
    ASSERT_EQ(d.GetPeriod(0)->mKotels.size(), 3u);
    EXPECT_EQ(d.GetPeriod(0)->mKotels[1]->Elem, nullptr);
    // The record points at the very element the document owns, so the addresses are compared and
    // not just the ids.
    EXPECT_EQ(d.GetPeriod(0)->mKotels[2]->Elem, d.Kotels[2].get());
    EXPECT_EQ(d.TankDeliveries[0]->Name, QStringLiteral("Цистерна \"М-100\""));
    // The entries are: equality, top-level keys, the keys of each period joined by a bar, the keys
    // of the first boiler record, the keys of the first delivery tank.
    const QStringList lines = PythonJsonCheck(QString::fromUtf8(kStoredText), d.JSONText()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
    // Python counts 1 and 1.0 as equal, so this fixes the values and the order inside arrays, not
    // the spelling of the numbers.
    EXPECT_EQ(lines[0], QStringLiteral("True"));
    EXPECT_EQ(lines[1], QStringLiteral("periods,kotels,mazProvods,baks,tankStorages,tankDeliveries"));
    const QString period = QStringLiteral("month,IsOtop,Temp,Thv,Hours,G_HVO,G_Deaer,R_HVO,R_Deaer,Kotels,MazProvs,Baks,TankStors,TankDelivs");
    // Both stored periods carry all five record lists, so the same key list is expected twice.
    EXPECT_EQ(lines[2], period + QLatin1Char('|') + period);
    EXPECT_EQ(lines[3], QStringLiteral("Id,B,NRastopG,NRastopH,NHours,G_ki,Mp,Bm,Q"));
    EXPECT_EQ(lines[4], QStringLiteral("Id,Name,IdToplivo,K"));
}

// Deletes the only delivery tank and the only tank, then checks that their keys are gone at both
// levels and that a text without them reads back as empty lists.
TEST(NURDocument, WithoutDeliveryTanksNoDeliveryKeysAndEmptyListsRead)
{
    TIstokNURData d;
    d.ReadsServer = false;
    d.FromJSONText(QString::fromUtf8(kStoredText));
    // The element's monthly records have to go with it in both periods; otherwise the period key
    // TankDelivs would still be written below.
    d.DelElement(netTankDeliv, 0);
    d.DelElement(netBak, 0);
    const QString text = d.JSONText();
    EXPECT_FALSE(text.contains(QStringLiteral("tankDeliveries")));
    EXPECT_FALSE(text.contains(QStringLiteral("TankDelivs")));
    // The search is case-sensitive, so the two spellings are two separate checks: baks is the
    // top-level element list, Baks the record list inside a period.
    EXPECT_FALSE(text.contains(QStringLiteral("\"baks\"")));
    EXPECT_FALSE(text.contains(QStringLiteral("\"Baks\"")));
    // A fresh document, so that empty lists can only come from the text and not from an earlier
    // state.
    TIstokNURData back;
    back.ReadsServer = false;
    back.FromJSONText(text);
    EXPECT_TRUE(back.TankDeliveries.empty());
    EXPECT_TRUE(back.Baks.empty());
    EXPECT_TRUE(back.GetPeriod(1)->mTankDelivs.empty());
    EXPECT_EQ(back.GetPeriod(1)->mKotels.size(), 3u);
    // An empty document writes an empty object.
    TIstokNURData empty;
    // Not even the periods key is written when there are no periods.
    EXPECT_EQ(empty.JSONText(), QStringLiteral("{}"));
}

// The month decides first, and the heating flag only orders periods of the same month: March
// without heating still comes before December with heating.
TEST(NURDocument, PeriodsSortByMonthHeatingFirst)
{
    struct Case
    {
        // Each pair is a month and its heating flag; in is the order of insertion, out the order
        // expected after sorting.
        std::vector<std::pair<int, bool>> in, out;
    };
    const Case cases[] = {
        {{{3, false}, {3, true}, {1, false}}, {{1, false}, {3, true}, {3, false}}},
        {{{12, true}, {1, true}, {3, false}, {3, true}}, {{1, true}, {3, true}, {3, false}, {12, true}}},
        {{{2, false}}, {{2, false}}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        TIstokNURData d;
        for (const auto &[m, otop] : c.in) {
            auto p = std::make_unique<TNURPeriod>(&d);
            p->Month = m;
            p->IsOtop = otop;
            // The periods are pushed straight into the list, which owns them from here on, so the
            // order stays as given until SortPeriods is called.
            d.Periods.push_back(std::move(p));
        }
        d.SortPeriods();
        std::vector<std::pair<int, bool>> got;
        for (int i = 0; i < d.PeriodsCount(); ++i)
            got.emplace_back(d.GetPeriod(i)->Month, d.GetPeriod(i)->IsOtop);
        EXPECT_EQ(got, c.out);
    }
}

// Deletion must take the same boiler out of the element list and out of each period's records. If
// the two lists drifted apart, the third boiler would show the second one's figures.
TEST(NURDocument, DeletingTheSecondOfThreeBoilersKeepsTheThirdsFiguresInEveryPeriod)
{
    TIstokNURData d;
    d.ReadsServer = false;
    d.FromJSONText(QString::fromUtf8(kStoredText));
    // Bind the March record of boiler 9 to boiler 2, as a complete document has it.
    d.GetPeriod(0)->mKotels[1]->Elem = d.Kotels[1].get();
    // The arguments are kind, period, object and figure. Figure 7 of a boiler is Q and figure 0 is
    // B, so these are 400 for March and 240 for January. Boiler 3 has index 2 here and index 1
    // after the deletion.
    const QString thirdMarch = d.GetStrValue(netKotel, 0, 2, 7), thirdJanuary = d.GetStrValue(netKotel, 1, 2, 0);
    EXPECT_TRUE(d.DelElement(netKotel, 1));
    ASSERT_EQ(d.ObjectsCount(netKotel), 2);
    EXPECT_EQ(d.Kotels[1]->Id, 3);
    for (int p = 0; p < 2; ++p) {
        ASSERT_EQ(d.GetPeriod(p)->mKotels.size(), 2u);
        // After the deletion the record at index 1 must belong to the boiler at index 1, because
        // the accessors below reach a figure by the object's index.
        EXPECT_EQ(d.GetPeriod(p)->mKotels[1]->Elem, d.Kotels[1].get());
    }
    EXPECT_EQ(d.GetStrValue(netKotel, 0, 1, 7), thirdMarch);
    EXPECT_EQ(d.GetStrValue(netKotel, 1, 1, 0), thirdJanuary);
    EXPECT_EQ(thirdMarch, QStringLiteral("400"));
    EXPECT_EQ(thirdJanuary, QStringLiteral("240"));
    // FindElement: the first of that id; none for the other kinds.
    EXPECT_EQ(d.FindElement(netKotel, 3), d.Kotels[1].get());
    EXPECT_EQ(d.FindElement(netKotel, 2), nullptr);
    // Null although a period of month 1 exists: periods are not looked up by this call.
    EXPECT_EQ(d.FindElement(netPeriod, 1), nullptr);
    // For a period the call returns true, yet the count stays at 2.
    EXPECT_TRUE(d.DelElement(netPeriod, 0));
    EXPECT_EQ(d.PeriodsCount(), 2);
}

// The rows run in order on one document, so a typed value is still there for later rows: the flag
// set by "x" is what the blank text then clears, and 2.5 must survive "abc".
TEST(NURDocument, FiguresAsTextsThroughTheAccessors)
{
    TIstokNURData d;
    d.ReadsServer = false;
    d.FromJSONText(QString::fromUtf8(kStoredText));
    // Figures are shown with the decimal point of the default locale, so the expected texts are
    // built with it and hold under any locale. Typed text is accepted with either a point or a
    // comma, as the rows 0.1 and 1,25 show.
    const QString sep(QLocale().decimalPoint());
    struct Case
    {
        TNURElemType et;
        int period, obj, par;
        const char *typed; // nullptr: read only
        QString shown;
    };
    // Periods have no object, hence -1. Figure 2 of a period reads Temp, 2.5 in March, though Temp
    // comes right after IsOtop in the JSON, so figure indexes do not follow the key order. The
    // Byte rows wrap: 300 - 256 = 44 and 258 - 256 = 2. Out-of-range rows are each one past the
    // end: figure 8 of 8, boiler 3 of three, period 2 of two. Writing there does nothing visible
    // and reading gives an empty text.
    const Case cases[] = {
        {netPeriod, 1, -1, 0, nullptr, QStringLiteral("*")},
        {netPeriod, 0, -1, 0, nullptr, QString()},
        {netPeriod, 0, -1, 0, "x", QStringLiteral("*")},        // any text sets the heating flag
        {netPeriod, 0, -1, 0, "  ", QString()},                 // blank clears it
        {netPeriod, 0, -1, 2, nullptr, QStringLiteral("2") + sep + QStringLiteral("5")},
        {netPeriod, 0, -1, 2, "abc", QStringLiteral("2") + sep + QStringLiteral("5")}, // a non-number leaves the value
        {netPeriod, 0, -1, 1, "0.1", QStringLiteral("0") + sep + QStringLiteral("1")},
        {netPeriod, 0, -1, 1, "1,25", QStringLiteral("1") + sep + QStringLiteral("25")},
        {netKotel, 0, 0, 0, nullptr, QStringLiteral("90") + sep + QStringLiteral("125")},
        {netKotel, 0, 0, 1, "300", QStringLiteral("44")},       // a Byte keeps the low eight bits
        {netKotel, 0, 0, 2, "7", QStringLiteral("7")},
        {netKotel, 0, 0, 2, "7.5", QStringLiteral("7")},
        {netKotel, 0, 0, 3, "0.30000000000000004", QStringLiteral("0") + sep + QStringLiteral("3")}, // 15 significant digits
        {netBak, 1, 0, 0, "258", QStringLiteral("2")},
        {netTankDeliv, 1, 0, 0, "-7", QStringLiteral("-7")},
        {netKotel, 0, 0, 8, "5", QString()},                    // indexes out of range
        {netKotel, 0, 3, 0, "5", QString()},
        {netKotel, 2, 0, 0, "5", QString()},
        {netPeriod, 0, -1, 8, "5", QString()},
        {netRoom, 0, 0, 0, "5", QString()},
        {netNil, 0, 0, 0, "5", QString()},
    };
    for (const Case &c : cases) {
        // Rows with a null pointer must skip the write, since a blank text is itself a value that
        // clears the flag.
        if (c.typed)
            d.SetStrValue(c.et, c.period, c.obj, c.par, QString::fromUtf8(c.typed));
        EXPECT_EQ(d.GetStrValue(c.et, c.period, c.obj, c.par), c.shown) << c.et << " " << c.period << " " << c.obj << " " << c.par;
    }
    EXPECT_EQ(TIstokNURData::ParamsCount(netPeriod), 8);
    EXPECT_EQ(TIstokNURData::ParamsCount(netKotel), 8);
    EXPECT_EQ(TIstokNURData::ParamsCount(netRoom), 0);
    EXPECT_EQ(TIstokNURData::ParamCaption(netTankDeliv, 0), QStringLiteral("Температура начальная, °С"));
    EXPECT_EQ(TIstokNURData::ParamCaption(netBak, 2), QString());
    EXPECT_EQ(TIstokNURData::ResultParamCaption(14), QStringLiteral("Q дутье, Гкал"));
    // Result items run from 0 to 14, so 15 is the first index without a caption.
    EXPECT_EQ(TIstokNURData::ResultParamCaption(15), QString());
    // Calc has not run, so the item is still zero; results are shown with two decimals, unlike the
    // stored figures above.
    EXPECT_EQ(d.GetResultStrValue(0, 0), QStringLiteral("0") + sep + QStringLiteral("00"));
    EXPECT_EQ(d.GetResultStrValue(0, 15), QString());
    EXPECT_EQ(d.ObjectsCount(netRoom), 0);
    EXPECT_EQ(d.ObjectName(netPeriod, 0), QString());
}

// Values between rows are interpolated linearly: -2.5 lies midway between -5 and 0, and (1.67 +
// 2.05) / 2 = 1.86. Warmer than 0 the same line goes on: 2.05 + 0.38 = 2.43 at 5 degrees. On the
// cold side -55, -57.5 and -60 give 0.80, 0.79 and 0.78, so the factor is not held at an end
// value.
TEST(NURCalc, CorrectionFactorOnBetweenAndBeyondTheRows)
{
    TIstokNURData d;
    const std::pair<double, double> cases[] = {{-5, 1.67}, {-7, 1.582}, {5, 2.43}, {-60, 0.78}, {-26, 1.064}, {0, 2.05},
                                               {-55, 0.80}, {-30, 1.0}, {-2.5, 1.86}, {-57.5, 0.79}};
    for (const auto &[t, a] : cases)
        EXPECT_NEAR(d.Alfa(t), a, 1e-12) << t;
}

// A volume of exactly 10000 already takes the smaller factor 0.08, while anything just below takes
// 0.1. The heat therefore drops at the threshold, from about 0.05 to 0.04.
TEST(NURCalc, RoomFactorAtAndJustBelowItsVolumeThreshold)
{
    TUserTalk talk;
    TIstokNURData d;
    d.Temp = -30; // alpha 1
    // AppendElement returns a base pointer; the cast is valid because the kind asked for is
    // netRoom. The document keeps the element.
    for (double vol : {10000.0, 9999.999})
        static_cast<TNURRoom *>(d.AppendElement(netRoom))->Vol = vol;
    // With -30 outside, this gives the 50 degrees of difference used in the expected values.
    for (const auto &r : d.Rooms)
        r->Temp = 20;
    // The document has no periods here, and the rooms still get their Q.
    d.Calc();
    EXPECT_NEAR(d.Rooms[0]->Q, 10000 * 0.08 * 50 * 1e-6, 1e-15);
    EXPECT_NEAR(d.Rooms[1]->Q, 9999.999 * 0.1 * 50 * 1e-6, 1e-15);
}

namespace {

// Every equipment kind with its edge cases: fuel oil, coal, gas and missing fuels, boilers of
// each type and an unknown blowdown kind, both pipe layings and an unknown one, a tank at 5 °C,
// a storage tank without capacity, a room at the design temperature.
void FillCalcFixture(TIstokNURData &d)
{
    // Not a round row of the factor: -26 gives 1.064 by interpolation, so the fixture also
    // exercises that path.
    d.Temp = -26;
    d.IsPodogrSV = true;
    d.IsOhlVupar = false;
    d.IsBakVzruh = false;
    d.I_Vipar = 640, d.I_IshVoda = 10, d.I_par = 660, d.I_pitvoda = 104, d.TW_BefBak = 5, d.TW_AftBak = 25, d.K_HVO = 0.2;
    d.DutiePercent = 1.5;
    d.HBN_PersonalCount = 24, d.HBN_DushCount = 4, d.HBN_Kdush = 0.5, d.HBN_Alfa = 0.06, d.HBN_Tgv = 55;
    TFuel mazut{1, QStringLiteral("Мазут"), 9500.3f, ftMazut, 60, 80, 3, 6, 980, {35, 25, 20}, 0.3};
    TFuel coal{2, QStringLiteral("Уголь"), 5500.7f, ftCoal, 0, 0, 0, 0, 850, {0, 0, 0}, 0};
    TFuel gas{3, QStringLiteral("Газ"), 8000, ftGas, 0, 0, 0, 0, 0.73, {0, 0, 0}, 0};
    // Only ids 1 to 3 exist. The elements below use 0 for no fuel and 97, 98 and 99 for fuels the
    // document lacks.
    d.Fuel = {mazut, coal, gas};
    struct K
    {
        int id, tip, fors, fuel, produv;
        // The order in r is RashodDo12_Otop, RashodDo12_Neotop, RashodPosle12_Otop,
        // RashodPosle12_Neotop, as the loop below unpacks it.
        double r[4], q5, qp;
        const char *name;
    };
    const K kotels[] = {{1, nktVoda, nftMeh, 1, 0, {0.8, 0.6, 1.7, 1.5}, 1.5, 8.6, "1"},
                        {2, nktPar, nftPar, 2, 2, {0.9, 0.7, 2.1, 1.8}, 1.9, 4.2, "2"},
                        {3, nktVoda, nftVoz, 3, 1, {0.6, 0.5, 1.4, 1.2}, 1.2, 3.4, "3"},
                        {4, nktPar, nftVoz, 1, 1, {0.5, 0.4, 1.1, 1.0}, 1.1, 2.5, "4"},
                        {5, nktPar, nftPar, 0, 7, {0.3, 0.2, 0.9, 0.8}, 1.0, 2.0, "5"},
                        {6, nktNil, nftPar, 99, 0, {0.2, 0.1, 0.5, 0.4}, 0.9, 1.0, "6"},
                        {7, nktPar, nftMeh, 98, 0, {0.2, 0.1, 0.5, 0.4}, 0.9, 1.0, "7"}};
    for (const K &k : kotels) {
        auto *e = static_cast<TNURKotel *>(d.AppendElement(netKotel));
        e->Id = k.id, e->Tip = k.tip, e->ForsTip = k.fors, e->IdToplivo = k.fuel, e->ProduvType = k.produv;
        e->RashodDo12_Otop = k.r[0], e->RashodDo12_Neotop = k.r[1], e->RashodPosle12_Otop = k.r[2], e->RashodPosle12_Neotop = k.r[3];
        e->Q5 = k.q5, e->Q_pasp = k.qp, e->Name = QString::fromLatin1(k.name);
    }
    // The first entry spells out the tuple type and the braced ones after it are converted to it,
    // so its literals fix which fields are int and which are double. Layout 9 is the unknown one.
    for (const auto &[id, lay, L, q] : {std::tuple{1, int(ntpNadzem), 85.0, 0.045}, {2, int(ntpKanal), 40.0, 0.05}, {3, 9, 12.0, 0.06}}) {
        auto *e = static_cast<TNURMazProvod *>(d.AppendElement(netMazProv));
        e->Id = id, e->Prokladka = lay, e->L = L, e->q = q;
    }
    for (const auto &[id, q, F, Tg] : {std::tuple{1, 56.0, 120.0, 60.0}, {2, 48.0, 75.0, 5.0}}) {
        auto *e = static_cast<TNURBak *>(d.AppendElement(netBak));
        e->Id = id, e->q = q, e->F = F, e->Tg = Tg;
    }
    for (const auto &[id, fuel, F, V, Kk] : {std::tuple{1, 1, 210.0, 400.0, 1.2}, {2, 97, 100.0, 50.0, 1.0}, {3, 1, 80.0, 0.0, 1.1}}) {
        auto *e = static_cast<TNURTankStorage *>(d.AppendElement(netTankStor));
        e->Id = id, e->IdToplivo = fuel, e->F = F, e->V = V, e->K = Kk;
    }
    for (const auto &[id, fuel, Kk] : {std::tuple{1, 1, 0.9}, {2, 0, 1.1}}) {
        auto *e = static_cast<TNURTankDelivery *>(d.AppendElement(netTankDeliv));
        e->Id = id, e->IdToplivo = fuel, e->K = Kk;
    }
    // Room 1 is below the volume threshold and room 2 above it, so both factors are used; room 3
    // equals the outside temperature and has no difference to heat.
    for (const auto &[id, t, v] : {std::tuple{1, 16.0, 2400.0}, {2, 5.0, 12000.0}, {3, -26.0, 300.0}}) {
        auto *e = static_cast<TNURRoom *>(d.AppendElement(netRoom));
        e->Id = id, e->Temp = t, e->Vol = v;
    }
    // January and March heating (March with no hours of room heating), March without heating.
    const std::tuple<int, bool, double, double> periods[] = {{1, true, 744, -12.5}, {3, true, 0, -3}, {3, false, 244, 2}};
    // Shifts the figures from period to period so that a mix-up of periods shows. The third
    // period, for example, gets Thv 7, G_HVO 2.2, G_Deaer 1.9, R_HVO 500 and R_Deaer 540.
    int seed = 0;
    for (const auto &[m, otop, hours, vt] : periods) {
        auto p = std::make_unique<TNURPeriod>(&d);
        p->Month = m, p->IsOtop = otop, p->Hours = hours, p->VozTemper = vt;
        p->Thv = 5 + seed, p->G_HVO = 3.2 - seed * 0.5, p->G_Deaer = 2.5 - seed * 0.3, p->R_HVO = 700 - seed * 100, p->R_Deaer = 720 - seed * 90;
        for (TNURElemType et : {netKotel, netMazProv, netBak, netTankStor, netTankDeliv})
            for (int i = 0; i < d.ObjectsCount(et); ++i) {
                // Records are added in element order to a new period, so record i belongs to
                // element i and can be fetched by that index on the next line.
                p->AddRecord(d.Object(et, i));
                TNURObjectMonth *r = p->Record(et, i);
                // The remainder is 0 to 10, so no figure is below 1 before it is stored. Figures 1
                // and 2 stay whole numbers up to 11, which fits the boiler's Byte without
                // wrapping; the others are scaled by 37.25. With seed 0, element 1 and figure 3:
                // (3 + 15) % 11 = 7, and 1 + 7 * 37.25 = 261.75.
                for (int k = 0; k < TIstokNURData::ParamsCount(et); ++k)
                    r->SetValueByIndex(k, QString::number(1 + ((seed * 7 + i * 3 + k * 5) % 11) * (k == 1 || k == 2 ? 1 : 37.25)));
            }
        // A record of a boiler the document lacks.
        auto lost = std::make_unique<TNURKotelMonth>(nullptr);
        // Added after the bound records, so it does not shift their indexes. B and Q are not zero,
        // so that counting them on one side only can show in the comparison.
        lost->StoredId = 42, lost->B = 1000, lost->Q = 1000;
        p->mKotels.push_back(std::move(lost));
        d.Periods.push_back(std::move(p));
        ++seed;
    }
}

} // namespace

// The same document is worked out twice, by python3 and by Calc, and compared item by item. The
// user messages are then compared in order and counted by kind.
TEST(NURCalc, FifteenItemsOfEveryPeriodAndTheFuelMessagesAsPython3WorksThemOut)
{
    // Calc's messages are read from Boxes of this object, so it must exist before Calc and until
    // the last check.
    TUserTalk talk;
    TIstokNURData d;
    FillCalcFixture(d);
    // Runs before Calc, so python3 is handed the filled fixture and not a document that already
    // holds results.
    const auto r = NURCalcByPython(d);
    d.Calc();
    ASSERT_TRUE(r && r->ExitCode == 0) << (r ? r->Err.toStdString() : "python3 absent");
    const QStringList lines = r->Out.trimmed().split(QLatin1Char('\n'));
    // One line of numbers for each period, then a last line with the messages as a JSON array.
    ASSERT_EQ(lines.size(), d.PeriodsCount() + 1);
    for (int p = 0; p < d.PeriodsCount(); ++p) {
        const std::vector<double> want = NumbersOf(lines[p]);
        ASSERT_EQ(want.size(), 15u);
        for (int i = 0; i < 15; ++i) {
            const double got = d.GetPeriod(p)->results.Item(i);
            EXPECT_TRUE(std::isfinite(got));
            // The tolerance is relative above 1 and absolute below it: an item of 5000 may differ
            // by 5e-6, an item of 0.01 by 1e-9.
            EXPECT_NEAR(got, want[size_t(i)], 1e-9 * std::max(1.0, std::abs(want[size_t(i)]))) << "period " << p << " item " << i;
        }
    }
    // Every item has something to sum in January.
    for (int i = 0; i < 15; ++i)
        EXPECT_NE(d.GetPeriod(0)->results.Item(i), 0) << i;
    // March with no hours of room heating, and March without heating, heat no rooms.
    EXPECT_EQ(d.GetPeriod(1)->results.Q_pomesch, 0);
    EXPECT_EQ(d.GetPeriod(2)->results.Q_pomesch, 0);
    // Unlike room heat, this item does not vanish in a period without heating.
    EXPECT_NE(d.GetPeriod(2)->results.Q_hbn, 0);
    // The messages, period by period, as python3 lists them.
    QStringList want;
    for (const QJsonValue v : QJsonDocument::fromJson(lines.last().toUtf8()).array())
        want << v.toString();
    QStringList got;
    // Runs on across the periods, as Boxes is one flat list. Past its end value() yields an empty
    // text, so missing messages fail the comparison instead of stopping the test.
    int box = 0;
    for (int p = 0; p < d.PeriodsCount(); ++p) {
        // Boiler 5 (no fuel): 3 messages; boiler 6 (missing fuel, type not set): 4; boiler 7
        // (missing fuel, steam): 5; a storage tank and a delivery tank without fuel: 1 each.
        for (int k = 0; k < 14; ++k)
            got << talk.Boxes.value(box++);
        // Closes each period's group of 14, matching the marker in the python3 list.
        got << QStringLiteral("--");
    }
    // Three groups of 14 make 42; a larger list would mean messages that the loop did not take.
    EXPECT_EQ(box, talk.Boxes.size());
    EXPECT_EQ(got, want);
    // These counts add up to the 14 of a period: boiler 7 is named twice and boiler 6 once, the
    // general fuel message comes three times for each of boilers 5, 6 and 7, and the storage tank
    // and the delivery tank add one each: 2 + 1 + 9 + 1 + 1.
    EXPECT_EQ(talk.Boxes.count(QStringLiteral("Для котельного агрегата 7 не задан тип топлива!")), 2 * d.PeriodsCount());
    EXPECT_EQ(talk.Boxes.count(QStringLiteral("Для котельного агрегата 6 не задан тип топлива!")), d.PeriodsCount());
    EXPECT_EQ(talk.Boxes.count(QStringLiteral("Не указано топливо!")), 3 * 3 * d.PeriodsCount());
    EXPECT_EQ(talk.Boxes.count(QStringLiteral("Не указано топливо для хранения!")), d.PeriodsCount());
    EXPECT_EQ(talk.Boxes.count(QStringLiteral("Неуказано доставляемое топливо!")), d.PeriodsCount());
}
