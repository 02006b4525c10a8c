/*
 * Turns the internal systems of one consumer into report text, one server request per installed
 * kind. SystemBandFeeds walks the band table, has SystemBandTexts fill a map from report object
 * name to text for the installed kinds, and hands the map's keys and values on as a one-row table.
 * InstalledSystemKinds translates the heating and hot-water codes into the kind numbers used by
 * the table and the server. The datasets belong to the shared DM, so they are closed before a
 * request, opened after it and closed again on the way out.
 */
#include "cards/consumer/SystemBands.h"
#include "platform/ClientDataSet.h"
#include "shell/TempRezhim.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QDate>
#include <QLocale>

namespace {

// A band: the system kind, the band (its source's name) and the prefix of its objects.
struct TBandOfKind
{
    // The number sent to the server as the system kind; the conditions in SystemBandTexts test the
    // same numbers.
    int Kind;
    const char *Band, *Prefix;
};
// In the order they print.
const TBandOfKind kBands[] = {{0, "ZSOChild", "GZSO"},       {1, "NSOChild", "GNSO"},   {7, "VentNVChild", "VNV"},
                              {8, "VentVVChild", "VVV"},      {2, "GParChild", "GPar"},  {3, "GSmChild", "GSm"},
                              {4, "GPoslZSOChild", "GPosl"}, {6, "GOpenChild", "GOpen"}, {5, "GPredChild", "GPred"},
                              {13, "GPoslNSOChild", "GPoslNSO"}};

// Gives null for a number outside the table, such as 9. The result points into the static table,
// so nobody frees it.
const TBandOfKind *BandOfKind(int Kind)
{
    for (const TBandOfKind &b : kBands)
        if (b.Kind == Kind)
            return &b;
    return nullptr;
}

// A column the answer lacks reads like a null one, as empty text, so the printed object stays
// blank and nothing is raised.
QString FieldText(TClientDataSet &Ds, const char *Field)
{
    const TField *f = Ds.FindField(QLatin1String(Field));
    return f && !f->IsNull() ? f->AsString() : QString();
}

// A missing or null flag counts as not set, and a number other than 0 as set.
bool FieldTrue(TClientDataSet &Ds, const char *Field)
{
    const TField *f = Ds.FindField(QLatin1String(Field));
    return f && !f->IsNull() && f->AsInteger() != 0;
}

// Default lets a caller tell "no value" from a stored 0: where 0 is itself a choice, as in
// SmesType or Sposob, -1 is passed.
int FieldInt(TClientDataSet &Ds, const char *Field, int Default = 0)
{
    const TField *f = Ds.FindField(QLatin1String(Field));
    return f && !f->IsNull() ? f->AsInteger() : Default;
}

// A factor of 0 or less is replaced by 1, so a load then prints as stored instead of vanishing or
// changing sign.
double LoadFactorOfUser()
{
    const double k = EdIzmKoefs(ParamSet.Tables.EdIzm);
    return k > 0 ? k : 1.0;
}

// The stored load is multiplied by the user's factor and written in the locale's format with up to
// 15 significant digits: 0.5 with a factor of 1000 prints as 500. A null load stays blank rather
// than printing as 0.
QString LoadText(TClientDataSet &Ds, const char *Field)
{
    const TField *f = Ds.FindField(QLatin1String(Field));
    return f && !f->IsNull() ? QLocale().toString(f->AsFloat() * LoadFactorOfUser(), 'g', 15) : QString();
}

// "dd.MM.yyyy"; none for no date or one of 0 or less.
QString DateText(TClientDataSet &Ds, const char *Field)
{
    const TField *f = Ds.FindField(QLatin1String(Field));
    if (!f || f->IsNull())
        return QString();
    const QDate d = f->AsDateTime().date();
    // 30.12.1899 is day 0 of the date count, and the comparison is strict, so 31.12.1899 is the
    // first date that prints.
    return d.isValid() && d > QDate(1899, 12, 30) ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// The first row's field of a one-row read, or "Нет" without a row.
QString LookupText(const QString &Method, const QVector<TServerArg> &Args, TClientDataSet &Ds, const char *Field)
{
    // The dataset is shared between lookups, so it is closed before the request and opened after
    // it, to read the rows of this call.
    Ds.Close();
    DM->AppServer(Method, Args);
    Ds.Open();
    TCloseOnExit closing{Ds};
    Ds.First();
    // "Нет" stands for a missing row; a row whose field is null gives empty text instead.
    return Ds.IsEmpty() ? QStringLiteral("Нет") : FieldText(Ds, Field);
}

// Reads through cdsSpisok, while the two lookups below use cdsDop. None of the three touches the
// datasets that SystemBandTexts holds open.
QString TeploPriborText(int Id)
{
    return LookupText(QStringLiteral("TeploPribor"), {Id, 0, 0, 0, 0, 0, 2}, DM->cdsSpisok, "Cap");
}

QString VodopodogrevText(int Id)
{
    return LookupText(QStringLiteral("Vodopodogrev"), {Id, 3}, DM->cdsDop, "Caption");
}

QString ElevTypeText(int Id)
{
    return LookupText(QStringLiteral("ElevTypes"), {Id, 0, 0, 5}, DM->cdsDop, "Caption");
}

} // namespace

// Fills the common objects first, then those of the kind, then the connection, and last the
// captions that need further requests. An object with no value to print may be absent from the map
// altogether, so a caller must not expect a fixed set of keys.
QMap<QString, QString> SystemBandTexts(const TSystemBandsOf &Of, int Kind)
{
    const TBandOfKind *band = BandOfKind(Kind);
    // An unknown kind ends here with an empty map, before a dataset is touched or the server
    // asked.
    if (!band)
        return {};
    const QString p = QString::fromLatin1(band->Prefix);
    TClientDataSet &sys = DM->cdsPotrSystem, &info = DM->cdsUchInfo, &inlet = DM->cdsUchastki;
    for (TClientDataSet *ds : {&sys, &info, &inlet})
        ds->Close();
    // The argument goes by reference, so a local copy is passed and whatever the call writes into
    // it does not reach the settings.
    int ispDiam = ParamSet.Tables.IspDiam;
    DM->AppServer(QStringLiteral("PotrSystems"), {Of.Id, Of.IdObject, Of.IdKontur, VarRef(ispDiam), -1, Kind, 0});
    for (TClientDataSet *ds : {&sys, &info, &inlet})
        ds->Open();
    // The guards hold the three datasets open to the end of the function, because the lambda and
    // the branches below read from them directly.
    TCloseOnExit closeSys{sys}, closeInfo{info}, closeInlet{inlet};
    // Every read before the first lookup: a lookup reuses the list datasets only.
    QMap<QString, QString> t;
    const QString unit = EdIzmCaps(ParamSet.Tables.EdIzm);
    // Puts the band's prefix before the name, so "DiamP" of kind 0 becomes "GZSODiamP". Setting a
    // name twice keeps the later text.
    const auto set = [&](const char *Name, const QString &Text) { t[p + QLatin1String(Name)] = Text; };
    const bool open = Kind == 6;

    // The inlet pipe of every system.
    set("DiamP", FieldText(info, "UDiamP"));
    set("DiamO", FieldText(info, "UDiamO"));
    // For these six the report object and the dataset field share one name; the pairs below differ
    // and are spelled out.
    for (const char *f : {"DlinaP", "DlinaO", "SherP", "SherO", "DolP", "DolO"})
        set(f, FieldText(inlet, f));
    set("SKMSP", FieldText(inlet, "SoprP"));
    set("SKMSO", FieldText(inlet, "SoprO"));
    set("SostP", FieldTrue(inlet, "IsPipeP") ? QStringLiteral("Откр") : QStringLiteral("Закр"));
    set("SostO", FieldTrue(inlet, "IsPipeO") ? QStringLiteral("Откр") : QStringLiteral("Закр"));
    // The design load of the one-load bands.
    if (Kind == 0 || Kind == 1 || Kind == 7 || Kind == 8 || Kind == 2) {
        set("NagrCap", QStringLiteral("Расчетная нагрузка, ") + unit);
        set("Nagr", LoadText(sys, "Nagr"));
    }
    // Orifices and the internal resistance; the regulator but on the open system.
    set("KolShaib", FieldText(sys, open ? "KolShaib" : "Kol"));
    set("DiamShaib", FieldText(sys, open ? "DiamShaib" : "Diam"));
    set("Sopr", FieldText(sys, "Sopr"));
    if (!open) {
        set("Reg", FieldTrue(sys, "UseRegul") ? QStringLiteral("ДА") : QStringLiteral("НЕТ"));
        set("RegInfo", FieldText(sys, "RegulInfo"));
    }
    // This return temperature comes from the temperature regime in memory, not from the system's
    // row. Kinds 0 and 4 print it where the others print their stored Tau2.
    const QString tau2o = QLocale().toString(TempRezhim.Tau2o_r, 'g', 15);
    switch (Kind) {
    case 0:
        set("NagrDogCap", QStringLiteral("Договорная нагрузка, ") + unit);
        set("NagrDog", LoadText(sys, "Nagr_ES"));
        set("Temp", FieldText(sys, "Temper"));
        set("Obem", FieldText(sys, "ObemIspDoc"));
        set("TempP", FieldText(sys, "Tau1"));
        set("TempO", tau2o);
        break;
    case 1: {
        set("NagrDogCap", QStringLiteral("Договорная нагрузка, ") + unit);
        set("NagrDog", LoadText(sys, "Nagr_ES"));
        set("Temp", FieldText(sys, "Temper"));
        const QString places[] = {QStringLiteral("Не определено"), QStringLiteral("ЦТП"), QStringLiteral("Потребитель")};
        // A missing value reads as 0 and one outside 0 to 2 falls back to the first caption, so
        // the index stays within the array.
        const int bak = FieldInt(sys, "Bak");
        set("BakPlace", bak >= 0 && bak <= 2 ? places[bak] : places[0]);
        set("TempP", FieldText(sys, "Tau1"));
        set("TempO", FieldText(sys, "Tau2"));
        break;
    }
    case 7:
    case 8: {
        // Both ventilations take the date from the field Data, but the report object is "Data" for
        // kind 7 and "Date" for kind 8.
        if (Kind == 7) {
            set("Temp", FieldText(sys, "Temper"));
            set("Data", DateText(sys, "Data"));
        } else {
            set("TempVh", FieldText(sys, "Temp_Vh"));
            set("TempVih", FieldText(sys, "Temp_Vih"));
            set("Proizv", FieldText(sys, "Proizv"));
            set("Date", DateText(sys, "Data"));
        }
        set("SysPred", FieldText(sys, "Pred"));
        set("TempPerepadP", FieldText(sys, "Tau1"));
        set("TempPerepadO", FieldText(sys, "Tau2"));
        // The system counts as out of work when both inlet pipes are closed; one open pipe is
        // enough for "работоспособное".
        const bool off = !FieldTrue(inlet, "IsPipeP") && !FieldTrue(inlet, "IsPipeO");
        set("Sost", off ? QStringLiteral("неработоспособное") : QStringLiteral("работоспособное"));
        set("DopInfo", FieldText(sys, "DopInfo"));
        break;
    }
    case 2:
        set("Temp", FieldText(sys, "Temper"));
        set("TempObr", FieldText(sys, "TempObr"));
        break;
    case 3:
        set("NagrCap", QStringLiteral("Расчетная нагрузка, ") + unit);
        set("NagrSCap", QStringLiteral("Совмещенная тепловая нагрузка, ") + unit);
        set("Nagr", LoadText(sys, "RNagr"));
        set("NagrS", LoadText(sys, "SNagr"));
        set("Temp", FieldText(sys, "Temper"));
        break;
    case 4:
    // The two sequential kinds share the loads, temperatures and losses; what follows differs in
    // object names and in the extra fields of kind 13.
    case 13:
        set("NagrGCap", QStringLiteral("Расчетная нагрузка, ") + unit);
        set("NagrOCap", QStringLiteral("Расчетная нагрузка, ") + unit);
        set("NagrG", LoadText(sys, "NagrGVS_R"));
        set("NagrO", LoadText(sys, "NagrO_R"));
        set("TempG", FieldText(sys, "TempGVS_R"));
        set("Poteri1", FieldText(sys, "Sopr1"));
        set("Poteri2", FieldText(sys, "Sopr2"));
        set("TempO", FieldText(sys, "TempO_R"));
        if (Kind == 4) {
            set("StepNed", FieldText(sys, "StepNedogrev"));
            set("ObemSyst", FieldText(sys, "ObemIspDoc"));
            set("TempPerepadP", FieldText(sys, "Tau1"));
            set("TempPerepadO", tau2o);
            // These two objects carry no band prefix, unlike their namesakes of kind 13, which
            // become "GPoslNSOLTemp" and "GPoslNSOLSopr".
            t[QStringLiteral("LTemp")] = FieldText(sys, "LTempObr");
            t[QStringLiteral("LSopr")] = FieldText(sys, "LSopr");
        } else {
            set("StepNedO", FieldText(sys, "StepNedogrev"));
            set("StepNedGVS", FieldText(sys, "StepNedogrevGVS"));
            set("Tau1", FieldText(sys, "Tau1"));
            set("Tau2", FieldText(sys, "Tau2"));
            set("LTemp", FieldText(sys, "LTempObr"));
            set("LSopr", FieldText(sys, "LSopr"));
            set("LDiam", FieldText(sys, "LDiam"));
            set("LKol", FieldText(sys, "LKol"));
        }
        break;
    case 6: {
        set("NagrCap", QStringLiteral("Расчетная нагрузка, ") + unit);
        set("Nagr", LoadText(sys, "NagrGVS"));
        set("TempVozd", FieldText(sys, "TempVoz"));
        set("Temp", FieldText(sys, "TempGVS"));
        set("KoefPS", FieldText(sys, "KoefPSush"));
        const QString drawOffs[] = {QStringLiteral("Под + Обр"), QStringLiteral("Под"), QStringLiteral("Обр")};
        // With -1 for a missing value the text stays empty, whereas a stored 0 is a real choice
        // and prints "Под + Обр".
        const int smes = FieldInt(sys, "SmesType", -1);
        set("TipRazbor", smes >= 0 && smes <= 2 ? drawOffs[smes] : QString());
        const int way = FieldInt(sys, "TipRashod", -1);
        // Way 0 prints the share and puts "Нет" for the temperature drop, way 1 the reverse. With
        // another value none of the three objects enters the map.
        if (way == 0) {
            set("RashodBy", QStringLiteral("доле от расхода ГВС"));
            set("Dolya", FieldText(sys, "DolRashodCirk"));
            set("PadTemp", QStringLiteral("Нет"));
        } else if (way == 1) {
            set("RashodBy", QStringLiteral("величине падения темп-ры"));
            set("PadTemp", FieldText(sys, "DeltaTemp"));
            set("Dolya", QStringLiteral("Нет"));
        }
        break;
    }
    case 5:
        set("NagrGCap", QStringLiteral("Расчетная нагрузка (ГВС), ") + unit);
        set("NagrG", LoadText(sys, "NagrGVS"));
        set("NagrOCap", QStringLiteral("Расчетная нагрузка (СО), ") + unit);
        set("NagrO", LoadText(sys, "NagrO"));
        set("TempG", FieldText(sys, "TempGVS"));
        set("Poteri", FieldText(sys, "SoprGVS"));
        set("TempV", FieldText(sys, "TempO"));
        set("ShaibGDiam", FieldText(sys, "DiamGVS"));
        set("ShaibGKol", FieldText(sys, "KolGVS"));
        set("ShaibODiam", FieldText(sys, "DiamShBypass"));
        set("ShaibOKol", FieldText(sys, "KolBypass"));
        break;
    default:
        break;
    }
    // The connection and the back-pressure orifice of the three dependent ones.
    int elevType = -1;
    if (Kind == 0 || Kind == 4 || Kind == 5) {
        // The object for the elevator number is "GPoslElevNumber" for kind 4, but "GZSOElevNum"
        // and "GPredElevNum" for the other two.
        const QString number = p + (Kind == 4 ? QStringLiteral("ElevNumber") : QStringLiteral("ElevNum"));
        const int sposob = FieldInt(sys, "Sposob", -1);
        if (sposob == 0) {
            set("TipPrisoed", QStringLiteral("Элеваторное"));
            t[number] = FieldText(sys, "NumElev");
            set("DiamSoplo", FieldText(sys, "Soplo"));
            set("DiamKam", FieldText(sys, "DiamKam"));
            // Set for the elevator connection alone. For a direct one it stays -1, so the lookup
            // at the end is skipped and "Нет" is left in TipElev.
            elevType = FieldInt(sys, "ElevType");
        } else if (sposob == 1) {
            set("TipPrisoed", QStringLiteral("Прямое"));
            for (const QString &o : {number, p + QStringLiteral("DiamSoplo"), p + QStringLiteral("DiamKam"), p + QStringLiteral("TipElev")})
                t[o] = QStringLiteral("Нет");
        }
        // Here too kind 4 has a name of its own, "GPoslPodpor" in place of the usual prefix with
        // "DiamPodpor". The diameter prints only while the orifice is marked as used, even if one
        // is stored.
        t[Kind == 4 ? QStringLiteral("GPoslPodpor") : p + QStringLiteral("DiamPodpor")] =
            FieldTrue(inlet, "Podpor") ? FieldText(inlet, "DiamPodpor") : QStringLiteral("Нет");
    }
    // The lookups last: they reuse the list datasets.
    const int pribor = FieldInt(sys, "TeploPribor");
    // A missing id becomes 0 and is still looked up; when the server returns no row for it, the
    // object prints "Нет".
    const int vodPod = FieldInt(sys, "IdVodPod"), vodPod1 = FieldInt(sys, "IdVodPod1"), vodPod2 = FieldInt(sys, "IdVodPod2");
    if (Kind == 0 || Kind == 1 || Kind == 7 || Kind == 8 || Kind == 4 || Kind == 13)
        set("TPrib", TeploPriborText(pribor));
    if (Kind == 2)
        set("VodPod", VodopodogrevText(vodPod));
    if (Kind == 3 || Kind == 4 || Kind == 13) {
        set("VodPod1", VodopodogrevText(vodPod1));
        set("VodPod2", VodopodogrevText(vodPod2));
    }
    if (Kind == 5)
        set("VodPod1", VodopodogrevText(vodPod1));
    if (elevType >= 0)
        set("TipElev", ElevTypeText(elevType));
    return t;
}

// Translates the codes into kinds in printing order: heating, the two ventilations, hot water. A
// code out of range adds nothing and raises nothing.
QList<int> InstalledSystemKinds(const TSystemBandsOf &Of)
{
    static const int kHeating[] = {-1, 0, 1};
    // Indexed by the hot-water code, with index 0 as a filler for "none". The order is not that of
    // the kinds: code 4 gives kind 6, code 5 kind 5 and code 6 kind 13.
    static const int kHotWater[] = {-1, 2, 3, 4, 6, 5, 13};
    QList<int> installed;
    if (Of.Otop >= 1 && Of.Otop <= 2)
        installed << kHeating[Of.Otop];
    if (Of.VentNV)
        installed << 7;
    if (Of.VentVV)
        installed << 8;
    if (Of.Gvs >= 1 && Of.Gvs <= 6)
        installed << kHotWater[Of.Gvs];
    return installed;
}

// Gives empty text for a kind without a band.
QString SystemBandName(int Kind)
{
    const TBandOfKind *b = BandOfKind(Kind);
    return b ? QString::fromLatin1(b->Band) : QString();
}

QStringList SystemBandNames()
{
    QStringList out;
    for (const TBandOfKind &b : kBands)
        out << QString::fromLatin1(b.Band);
    return out;
}

// Makes an entry for each band of the table, installed or not, so the report finds a source under
// every band name. An installed kind costs at least one server request, and an error raised by a
// read leaves the function without a result.
QMap<QString, std::shared_ptr<TReportRowFeed>> SystemBandFeeds(const TSystemBandsOf &Of)
{
    const QList<int> installed = InstalledSystemKinds(Of);
    QMap<QString, std::shared_ptr<TReportRowFeed>> feeds;
    for (const TBandOfKind &b : kBands) {
        QStringList fields, row;
        if (installed.contains(b.Kind)) {
            const QMap<QString, QString> t = SystemBandTexts(Of, b.Kind);
            // QMap returns keys and values in the same key order, so column i and text i belong
            // together.
            fields = t.keys();
            row = t.values();
        }
        // A kind that is not installed gets a table without fields and without rows. An installed
        // one gets a list holding its single row.
        feeds.insert(QString::fromLatin1(b.Band), ReportTableFeed(fields, installed.contains(b.Kind) ? QList<QStringList>{row} : QList<QStringList>()));
    }
    return feeds;
}
