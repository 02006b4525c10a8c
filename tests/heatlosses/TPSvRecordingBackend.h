/*
 * Feeds the calculator rows cut from a JSON object, so that a run needs no server. The overrides
 * look up a table by name in that object and, where the answer depends on source and layer, by a
 * "source:layer" key inside it, then build the row structs the calculator takes. Part of them
 * first write a line to a shared call list, and some of these throw when the fixture names that
 * line. TRun joins such a backend to a calculator; Configure is a separate step that copies the
 * filters and temperatures from the same kind of object into the calculator.
 */
#pragma once
// A fake server for the heat-loss calculator and its windows: answers every call from a JSON
// fixture (the python scripts read the same one) and records the calls; the two-period fixture.
#include "heatlosses/TPSvRaschet.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <stdexcept>

namespace tpsvtest {

class TRecordingBackend : public TTPSvBackend
{
public:
    // The answers are read from fx at the moment of each call, so a test may change fx between two
    // calls and the next answer follows the change.
    explicit TRecordingBackend(QJsonObject fixture) : fx(std::move(fixture)) {}

    QJsonObject fx;
    QJsonValue V(const char *key) const { return fx.value(QLatin1String(key)); }
    // In the order of the calls. Only the overrides that append here leave a trace; Istochniki or
    // NormTempers, for example, do not.
    QStringList calls;
    QStringList messages;
    // Each opening call adds one and each closing call takes one away, so both are 0 after
    // balanced pairs and negative if something was closed too often.
    int pauseDepth = 0, waitDepth = 0;

    // The source comes first, then the layer: source 10 and layer 1 give "10:1". Several overrides
    // receive the layer first, so they must swap their arguments here or they would read another
    // pair's data.
    static QString Key(int a, int b) { return QStringLiteral("%1:%2").arg(a).arg(b); }
    // Records the call before it looks for a failure, so a call that throws is in the list too.
    // The fixture's "fail" entries are compared as whole strings: "SARZ:10:1" breaks SARZ for
    // source 10 and layer 1 and leaves the other pairs working.
    void Fail(const QString &call)
    {
        calls << call;
        for (const QJsonValue &v : V("fail").toArray())
            if (v.toString() == call)
                throw std::runtime_error("fake failure");
    }
    static TTPSvIstokRow Istok(const QJsonValue &v) { return {v[QStringLiteral("Id")].toInt(), v[QStringLiteral("Caption")].toString()}; }

    QVector<TPlotnost_DB_Rec> PlotnostVoda() override
    {
        // Each row is a bare pair of numbers, so their order in the fixture has to follow the
        // order of the struct's fields.
        QVector<TPlotnost_DB_Rec> out;
        for (const QJsonValue &r : V("density").toArray())
            out.push_back({r[0].toDouble(), r[1].toDouble()});
        return out;
    }
    void LoadPeriodsDB(TPeriodsDB &db) override
    {
        // The table belongs to the caller and may already be filled; clearing it makes a second
        // load replace the rows where it would otherwise add to them.
        db.Periods.clear();
        for (const QJsonValue &r : V("normtemps").toArray())
            db.AddItem(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt(), r[4].toDouble(), r[5].toDouble());
    }
    QVector<TTPSvLayerRow> NetWorkTypes() override
    {
        QVector<TTPSvLayerRow> out;
        for (const QJsonValue &r : V("layers").toArray())
            out.push_back({r[QStringLiteral("Id")].toInt(), r[QStringLiteral("IdBase")].toInt(), r[QStringLiteral("Caption")].toString()});
        return out;
    }
    void GetNormTempersPodPom(double &tempPomesch, double &tempPodval) override
    {
        // Stands before the assignments: on a requested failure both output arguments keep the
        // caller's values.
        Fail(QStringLiteral("GetNormTempersPodPom"));
        tempPomesch = V("podPom")[0].toDouble();
        tempPodval = V("podPom")[1].toDouble();
    }
    QVector<TTPSvIstokRow> GetIstokChilds(int idIstok) override
    {
        calls << QStringLiteral("GetIstokChilds:%1").arg(idIstok);
        QVector<TTPSvIstokRow> out;
        for (const QJsonValue &r : V("childs").toArray())
            out.push_back(Istok(r));
        return out;
    }
    QVector<TTPSvNetRow> Istochniki(int idIstok, int idLayer) override
    {
        QVector<TTPSvNetRow> out;
        for (const QJsonValue &r : V("istochniki")[Key(idIstok, idLayer)].toArray())
            out.push_back({r[QStringLiteral("TipSetei")].toInt(), r[QStringLiteral("NaznCap")].toString(), r[QStringLiteral("BaseNazn")].toInt(),
                           r[QStringLiteral("KolChasov")].toInt()});
        return out;
    }
    TTPSvGrafikRow IstokNetworkParams(int idIstok, int idLayer) override
    {
        const QJsonArray g = V("grafik")[Key(idIstok, idLayer)].toArray();
        // The first two numbers go out twice, as text and as numbers: [150, 70, -26] becomes
        // "150", "70", 150, 70, -26. A pair without an entry gives "0", "0" and zeros.
        return {QString::number(g[0].toDouble()), QString::number(g[1].toDouble()), g[0].toDouble(), g[1].toDouble(), g[2].toDouble()};
    }
    QVector<TTPSvPeriodRow> NormTempers() override
    {
        QVector<TTPSvPeriodRow> out;
        for (const QJsonValue &r : V("periods").toArray())
            out.push_back({r[QStringLiteral("Id")].toInt(), r[QStringLiteral("Month")].toInt(), r[QStringLiteral("Period")].toString(),
                           r[QStringLiteral("KolChasov")].toInt(), r[QStringLiteral("Temp_Grunt")].toDouble(), r[QStringLiteral("Temp_Voz")].toDouble(),
                           r[QStringLiteral("TempHolodVoda")].toDouble(), r[QStringLiteral("IsOtop")].toBool(), r[QStringLiteral("Zapolnenie")].toBool(),
                           r[QStringLiteral("Ispitanie")].toBool(), r[QStringLiteral("SredneGod")].toBool()});
        return out;
    }
    std::optional<TTPSvVolumesRow> CalcPotrObem(int idLayer, int idIstok, const QString &potrs, int mode) override
    {
        // One call leaves two lines, the first with the source and layer for "fail" to match, the
        // second with the arguments. When the first throws, the second is not written.
        Fail(QStringLiteral("CalcPotrObem:") + Key(idIstok, idLayer));
        calls << QStringLiteral("CalcPotrObem(%1,%2)").arg(potrs).arg(mode);
        const QJsonValue v = V("volumes")[Key(idIstok, idLayer)];
        // No entry for the pair means no answer at all, which the caller can tell from an entry of
        // zeros such as [0, 0, 0].
        if (!v.isArray())
            return std::nullopt;
        return TTPSvVolumesRow{v[0].toDouble(), v[1].toDouble(), v[2].toDouble()};
    }
    QVector<TTPSvStatRow> Stat(int idLayer, int idIstok, const QString &pipes) override
    {
        Fail(QStringLiteral("Stat:") + Key(idIstok, idLayer));
        calls << QStringLiteral("Stat(%1)").arg(pipes);
        QVector<TTPSvStatRow> out;
        // Omitted keys take the ordinary case: AllYear is 1 and both pipes exist. A fixture row
        // has to say "IsPipeO": false to lose its second pipe; diameters and lengths left out are
        // 0.
        for (const QJsonValue &r : V("stat")[Key(idIstok, idLayer)].toArray())
            out.push_back({r[QStringLiteral("Prin")].toInt(), r[QStringLiteral("AllYear")].toInt(1), r[QStringLiteral("IsPipeP")].toBool(true),
                           r[QStringLiteral("DiamP")].toDouble(), r[QStringLiteral("DlinaP")].toDouble(), r[QStringLiteral("IsPipeO")].toBool(true),
                           r[QStringLiteral("DiamO")].toDouble(), r[QStringLiteral("DlinaO")].toDouble()});
        return out;
    }
    double SARZ(int idLayer, int idIstok) override
    {
        Fail(QStringLiteral("SARZ:") + Key(idIstok, idLayer));
        return V("sarz")[Key(idIstok, idLayer)].toDouble();
    }
    int CalcUchTeploPoteri(int idIstok, int idLayer, const QString &params) override
    {
        // Only the parameter string is logged, without the source and layer, and "fail" has no
        // effect here. A pair missing from "codes" returns 0, as it does with the base fixture's
        // empty table.
        calls << QStringLiteral("CalcUchTeploPoteri:") + params;
        return V("codes")[Key(idIstok, idLayer)].toInt();
    }
    QVector<TTPSvUchRow> UchProkladka(int idLayer, int idIstok) override
    {
        Fail(QStringLiteral("UchProkladka:") + Key(idIstok, idLayer));
        QVector<TTPSvUchRow> out;
        // Fixture rows name just the fields a test needs. The two KoefNorm factors and KolChasov
        // default to 1 and the pipe flags to true, so that an omitted factor does not wipe out a
        // product; the remaining fields become 0, false or empty.
        for (const QJsonValue &v : V("uch")[Key(idIstok, idLayer)].toArray()) {
            TTPSvUchRow r;
            r.Prin = v[QStringLiteral("Prin")].toInt();
            r.UchType = v[QStringLiteral("UchType")].toInt();
            r.Prokladka = v[QStringLiteral("Prokladka")].toInt();
            r.NormTeploPoteriP = v[QStringLiteral("NormTeploPoteriP")].toDouble();
            r.NormTeploPoteriO = v[QStringLiteral("NormTeploPoteriO")].toDouble();
            r.KoefNormPoteriP = v[QStringLiteral("KoefNormPoteriP")].toDouble(1);
            r.KoefNormPoteriO = v[QStringLiteral("KoefNormPoteriO")].toDouble(1);
            r.Id = v[QStringLiteral("Id")].toInt();
            r.IsPipeP = v[QStringLiteral("IsPipeP")].toBool(true);
            r.IsPipeO = v[QStringLiteral("IsPipeO")].toBool(true);
            r.UDiamP = v[QStringLiteral("UDiamP")].toDouble();
            r.UDiamO = v[QStringLiteral("UDiamO")].toDouble();
            r.DlinaP = v[QStringLiteral("DlinaP")].toDouble();
            r.DlinaO = v[QStringLiteral("DlinaO")].toDouble();
            r.RashodP = v[QStringLiteral("RashodP")].toDouble();
            r.RashodO = v[QStringLiteral("RashodO")].toDouble();
            r.SysVolume = v[QStringLiteral("SysVolume")].toDouble();
            r.DiamP = v[QStringLiteral("DiamP")].toDouble();
            r.DiamO = v[QStringLiteral("DiamO")].toDouble();
            r.UsedChasi = v[QStringLiteral("UsedChasi")].toBool();
            r.TeploPoteriP = v[QStringLiteral("TeploPoteriP")].toDouble();
            r.TeploPoteriO = v[QStringLiteral("TeploPoteriO")].toDouble();
            r.NormUtechP = v[QStringLiteral("NormUtechP")].toDouble();
            r.NormUtechO = v[QStringLiteral("NormUtechO")].toDouble();
            r.NormUtechTP = v[QStringLiteral("NormUtechTP")].toDouble();
            r.NormUtechTO = v[QStringLiteral("NormUtechTO")].toDouble();
            r.SysUtech = v[QStringLiteral("SysUtech")].toDouble();
            r.SysUtechT = v[QStringLiteral("SysUtechT")].toDouble();
            r.PrinCap = v[QStringLiteral("PrinCap")].toString();
            // Expects year-month-day text; a missing or malformed date gives an invalid QDate.
            r.DataVvoda = QDate::fromString(v[QStringLiteral("DataVvoda")].toString(), Qt::ISODate);
            r.KolChasov = v[QStringLiteral("KolChasov")].toInt(1);
            r.NU.Cod = v[QStringLiteral("Cod_NU")].toString();
            r.KU.Cod = v[QStringLiteral("Cod_KU")].toString();
            r.KU.Tip = v[QStringLiteral("Tip_KU")].toInt();
            r.KU.ShortCap = v[QStringLiteral("ShortCap_KU")].toString();
            r.KU.Number = v[QStringLiteral("Number_KU")].toString();
            out.push_back(r);
        }
        return out;
    }
    QVector<TTPSvIstokRow> Organizations() override
    {
        QVector<TTPSvIstokRow> out;
        for (const QJsonValue &r : V("orgs").toArray())
            out.push_back(Istok(r));
        return out;
    }
    TTPSvIstokRow ActiveIstok() override { return Istok(V("active")); }
    int ActiveNetworkId() override { return V("activeNetwork").toInt(); }
    QVector<TTPSvIstokRow> SelectedIstoks() override
    {
        QVector<TTPSvIstokRow> out;
        for (const QJsonValue &r : V("selected").toArray())
            out.push_back(Istok(r));
        return out;
    }
    static QVector<int> Ints(const QJsonValue &v)
    {
        QVector<int> out;
        for (const QJsonValue &x : v.toArray())
            out << x.toInt();
        return out;
    }
    QVector<int> SelectedPotrs() override { return Ints(V("selPotrs")); }
    QVector<int> SelectedPipes() override { return Ints(V("selPipes")); }
    // Reads the same list as SelectedPipes, so the two answers cannot disagree.
    bool IsPipeSelected(int id) override { return Ints(V("selPipes")).contains(id); }
    double GetFullPotrRashod(int idPotr) override
    {
        // Logged with the consumer's id, which alone is the key in "potrFlows"; an id not listed
        // there has a flow of 0.
        calls << QStringLiteral("GetFullPotrRashod:%1").arg(idPotr);
        return V("potrFlows")[QString::number(idPotr)].toDouble();
    }
    TTPSvSettings Settings() override
    {
        const QJsonObject s = V("settings").toObject();
        return {s[QStringLiteral("Tn")].toDouble(), s[QStringLiteral("UchVvod")].toInt(), s[QStringLiteral("TPNullRash")].toBool(),
                s[QStringLiteral("DolMasRash")].toDouble(), s[QStringLiteral("UtechKoef")].toDouble(), s[QStringLiteral("NeedSys")].toBool()};
    }
    void ShowMessage(const QString &text) override { messages << text; }
    void PauseSynhro(bool pause) override { pauseDepth += pause ? 1 : -1; }
    void ShowWait() override { ++waitDepth; }
    void HideWait() override { --waitDepth; }
    // Progress is neither counted nor logged, so a test cannot check it through this class.
    void SetProgressMax(int) override {}
    void ResetProgress() override {}
    void StepProgress() override {}
};

// Text that does not parse gives an empty object without any message, and the backend then answers
// with empty lists and zeros. After editing a fixture, check its syntax first if a whole run comes
// out empty.
inline QJsonObject Json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// A heating month, a filling-and-testing month and the annual row; one source with one layer;
// sections of every laying kind, one of them in use all year.
inline QJsonObject BaseFixture()
{
    // The tables also answer for source 11 and layer 2, which "active" and "layers" do not name,
    // so a test can add them to the lists without writing their data. The first number in each
    // "normtemps" row repeats an Id from "periods"; change them together. "TempZap", "TempIsp" and
    // "filter" stand outside "settings" because Configure reads them, not Settings().
    return Json(R"({
 "settings": {"Tn": -5, "UchVvod": 1990, "TPNullRash": false, "DolMasRash": 0.75, "UtechKoef": 0.0025},
 "TempZap": 50, "TempIsp": 45,
 "density": [[5, 1000.0], [40, 992.2], [45, 990.2], [50, 988.0], [60, 983.2], [70, 977.8], [80, 971.8], [100, 958.4]],
 "layers": [{"Id": 1, "IdBase": 0, "Caption": "Тепловая сеть"}],
 "activeNetwork": 0,
 "active": {"Id": 10, "Caption": "Котельная №1"},
 "filter": "active",
 "podPom": [20, 12],
 "istochniki": {"10:1": [{"TipSetei": 3, "NaznCap": "Магистральные", "BaseNazn": 0, "KolChasov": 8400}],
                "11:1": [{"TipSetei": 3, "NaznCap": "Магистральные", "BaseNazn": 0, "KolChasov": 8400}],
                "10:2": [{"TipSetei": 3, "NaznCap": "Распределительные", "BaseNazn": 1, "KolChasov": 8400}]},
 "grafik": {"10:1": [150, 70, -26], "11:1": [130, 70, -26], "10:2": [150, 70, -26]},
 "periods": [
  {"Id": 101, "Month": 1, "Period": "", "KolChasov": 744, "Temp_Grunt": 2.5, "Temp_Voz": -8.7, "TempHolodVoda": 5, "IsOtop": true},
  {"Id": 107, "Month": 7, "Period": "опрессовка", "KolChasov": 720, "Temp_Grunt": 12.1, "Temp_Voz": 18.4, "TempHolodVoda": 15,
   "Zapolnenie": true, "Ispitanie": true},
  {"Id": 113, "Month": 13, "Period": "", "KolChasov": 8400, "Temp_Grunt": 0, "Temp_Voz": 5.2, "TempHolodVoda": 0, "SredneGod": true}],
 "normtemps": [[101, 3, 1, 130, 110, 60], [101, 3, 2, 150, 125, 65], [107, 3, 3, 130, 70, 40], [107, 3, 4, 150, 75, 42],
               [113, 3, 5, 130, 90, 50], [113, 3, 6, 150, 100, 55]],
 "volumes": {"10:1": [120.5, 30.25, 12.0], "11:1": [40, 0, 2], "10:2": [10, 1, 1]},
 "stat": {"10:1": [{"Prin": 1, "AllYear": 1, "DiamP": 219, "DlinaP": 150, "DiamO": 219, "DlinaO": 150},
                   {"Prin": 2, "AllYear": 2, "DiamP": 108, "DlinaP": 80, "IsPipeO": false, "DiamO": 108, "DlinaO": 80}],
          "11:1": [{"Prin": 3, "AllYear": 2, "DiamP": 159, "DlinaP": 300, "DiamO": 159, "DlinaO": 300}],
          "10:2": [{"Prin": 8, "AllYear": 2, "DiamP": 76, "DlinaP": 50, "DiamO": 76, "DlinaO": 50}]},
 "sarz": {"10:1": 150.0, "11:1": 0, "10:2": 20},
 "codes": {},
 "uch": {"10:1": [
   {"Prin": 1, "UchType": 1, "Prokladka": 1, "NormTeploPoteriP": 40.5, "NormTeploPoteriO": 25.25, "KoefNormPoteriP": 1.1, "KoefNormPoteriO": 1.2},
   {"Prin": 2, "UchType": 2, "Prokladka": 3, "NormTeploPoteriP": 12, "NormTeploPoteriO": 8},
   {"Prin": 2, "UchType": 2, "Prokladka": 2, "NormTeploPoteriP": 30, "NormTeploPoteriO": 20, "KoefNormPoteriP": 1.15},
   {"Prin": 3, "UchType": 2, "Prokladka": 4, "NormTeploPoteriP": 9, "NormTeploPoteriO": 6},
   {"Prin": 8, "UchType": 2, "Prokladka": 5, "NormTeploPoteriP": 7, "NormTeploPoteriO": 5, "KoefNormPoteriO": 0.9},
   {"Prin": 8, "UchType": 1, "Prokladka": 6, "NormTeploPoteriP": 1000, "NormTeploPoteriO": 1000}],
  "11:1": [{"Prin": 3, "UchType": 2, "Prokladka": 1, "NormTeploPoteriP": 20, "NormTeploPoteriO": 10}],
  "10:2": [{"Prin": 8, "UchType": 1, "Prokladka": 3, "NormTeploPoteriP": 5, "NormTeploPoteriO": 4}]}
})");
}

struct TRun
{
    // Must stay declared before calc: members are built in order of declaration, and calc takes
    // this object in its initializer.
    TRecordingBackend backend;
    TTPSvCalculator calc{backend};
    QStringList lines;
    explicit TRun(QJsonObject fx) : backend(std::move(fx)) {}
};

// The calculator's filters from the fixture's keys.
inline void Configure(TTPSvCalculator &c, const QJsonObject &fx)
{
    const QString f = fx.value(QLatin1String("filter")).toString();
    // An absent or unknown filter name falls back to the active source, so a misspelt "depends"
    // does not fail here but calculates for another set of sources.
    c.istoksFilter = f == QLatin1String("depends") ? ifDepends : f == QLatin1String("select") ? ifSelect : ifActive;
    c.potrsFilter = fx.value(QLatin1String("potrsSelect")).toBool() ? ptfSelect : ptfAll;
    c.pipesFilter = fx.value(QLatin1String("pipesSelect")).toBool() ? ppfSelect : ppfAll;
    // Without "prins" no AddPrin call is made.
    for (const QJsonValue &p : fx.value(QLatin1String("prins")).toArray())
        c.AddPrin(p.toInt());
    // A fixture without these keys sets both temperatures to 0, whatever the calculator held
    // before.
    c.TempZap = fx.value(QLatin1String("TempZap")).toDouble();
    c.TempIsp = fx.value(QLatin1String("TempIsp")).toDouble();
}

// The tolerance is relative for large values and absolute for small ones: 1e-6 when 1000 is
// wanted, 1e-9 when 0 is wanted. Without the floor of 1, a wanted zero would demand an exact
// match.
inline void ExpectNear(double got, double want, const std::string &what)
{
    EXPECT_NEAR(got, want, 1e-9 * std::max(1.0, std::fabs(want))) << what;
}

} // namespace tpsvtest
