/*
 * Supplies the heat-loss calculator with data: it calls server methods, turns the returned
 * datasets into plain rows and passes on the program's selection, settings and wait window. Single
 * reads mostly use the data module's shared datasets, while the list versions fetch several
 * sources in one call; the base class gives the same kind of result by looping over single reads.
 * ReadAhead can fetch the reads of many sources and layers at once, and the single reads then
 * answer from that batch when their parameters match. The batch stays until DropReadsAhead or the
 * next ReadAhead, even if the server's data changes meanwhile.
 */
#include "TPSvBackend.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "shell/TempRezhim.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "platform/core/TextError.h"
#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <cmath>
#include <utility>

namespace {

// Calls the method, opens ds on its rows (asked for in the call's round trip) and gives each
// row to read.
template <class Row>
QVector<Row> ReadRows(TClientDataSet &ds, const QString &method, const QVector<TServerArg> &args, const std::function<Row(TClientDataSet &)> &read)
{
    // Closes the dataset on every way out, an exception from the call or from read included, so
    // that the next read can use it.
    TCloseOnExit closing{ds};
    DM->AppServerThenOpen(method, args, {&ds});
    QVector<Row> out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out.push_back(read(ds));
    return out;
}

double F(TClientDataSet &ds, const char *name)
{
    const TField *f = ds.FindField(name);
    return f ? f->AsFloat() : 0.0;
}

int I(TClientDataSet &ds, const char *name)
{
    const TField *f = ds.FindField(name);
    return f ? f->AsInteger() : 0;
}

QString S(TClientDataSet &ds, const char *name)
{
    const TField *f = ds.FindField(name);
    return f ? f->AsString() : QString();
}

// The default covers both a missing field and a null one. StatRow passes true, so a pipe counts as
// present unless the server says otherwise.
bool B(TClientDataSet &ds, const char *name, bool absent = false)
{
    const TField *f = ds.FindField(name);
    return f && !f->IsNull() ? f->AsBoolean() : absent;
}

} // namespace

// The reads of a source and layer sent ahead.
struct TTPSvAppBackend::TReadAhead
{
    QVector<TTPSvNetRow> Net;
    // Set from the server's answer; IstokNetworkParams then passes over Grafik and sends its own
    // request.
    bool OwnGrafik = false;  // the schedule is asked by itself
    QVector<TTPSvGrafikRow> Grafik;
    QVector<TTPSvVolumesRow> Volumes;
    QVector<TTPSvStatRow> Stat;
    // Stays 0 when the answer has no row for the item.
    double Sarz = 0;
};

// One batch together with the parameters it was asked with. The volumes depend on Potrs and
// PotrMode and the pipe statistics on Pipes, so those two reads compare them first; the others
// need only the source and layer.
struct TTPSvAppBackend::TReadsAhead
{
    QString Potrs, Pipes;
    int PotrMode = 0;
    QHash<std::pair<int, int>, TReadAhead> Items;  // by source and layer
};

namespace {

// A row of each read of the calculator, as its dataset holds it.
TTPSvNetRow NetRow(TClientDataSet &ds)
{
    return TTPSvNetRow{I(ds, "TipSetei"), S(ds, "NaznCap"), I(ds, "BaseNazn"), I(ds, "KolChasov")};
}

// The two schedule temperatures are kept both as text and as numbers, read from the same fields.
TTPSvGrafikRow GrafikRow(TClientDataSet &ds)
{
    return TTPSvGrafikRow{S(ds, "Tvod_p"), S(ds, "Tvod_o"), F(ds, "Tvod_p"), F(ds, "Tvod_o"), F(ds, "Tnvoz")};
}

TTPSvVolumesRow VolumesRow(TClientDataSet &ds)
{
    return TTPSvVolumesRow{F(ds, "ZSO"), F(ds, "VNV"), F(ds, "VVV")};
}

TTPSvStatRow StatRow(TClientDataSet &ds)
{
    return TTPSvStatRow{I(ds, "Prin"), I(ds, "AllYear"), B(ds, "IsPipeP", true), F(ds, "DiamP"), F(ds, "DlinaP"), B(ds, "IsPipeO", true), F(ds, "DiamO"), F(ds, "DlinaO")};
}

} // namespace


// Only an end of type potrTip gets an address made from its trimmed parts; another end shows its
// code as it is. The short caption serves as both of the first two arguments.
QString UchEndCaption(const TTPSvUchEnd &e, int potrTip)
{
    if (e.Tip != potrTip)
        return e.Cod;
    const QString street = e.ShortCap.trimmed();
    return MakeAddressCaption(street, street, e.Number.trimmed(), e.Block.trimmed(), e.Structure.trimmed(), e.Cod.trimmed(),
                              e.AbonNumber.trimmed());
}

QVector<TPlotnost_DB_Rec> TTPSvAppBackend::PlotnostVoda()
{
    TPlotnost_DB_Table t;
    t.Load();
    return t.records;
}

void TTPSvAppBackend::LoadPeriodsDB(TPeriodsDB &db)
{
    db.LoadFromBase();
}

QVector<TTPSvLayerRow> TTPSvAppBackend::NetWorkTypes()
{
    return ReadRows<TTPSvLayerRow>(DM->cdsDop, QStringLiteral("NetWorkTypes"), {0, 0},
                                   [](TClientDataSet &ds) { return TTPSvLayerRow{I(ds, "Id"), I(ds, "IdBase"), S(ds, "Caption")}; });
}

void TTPSvAppBackend::GetNormTempersPodPom(double &tempPomesch, double &tempPodval)
{
    // The server can change the values through the references, so the variants start from the
    // caller's numbers and are copied back afterwards. If the call throws, the caller's numbers
    // stay as they were.
    QVariant pom = tempPomesch, pod = tempPodval;
    DM->AppServer(QStringLiteral("GetNormTempersPodPom"), {VarRef(pom), VarRef(pod)});
    tempPomesch = pom.toDouble();
    tempPodval = pod.toDouble();
}

QVector<TTPSvIstokRow> TTPSvAppBackend::GetIstokChilds(int idIstok)
{
    // VarRef refers to a variant, hence the local copy; whatever the call writes into it is
    // dropped.
    QVariant id = idIstok;
    return ReadRows<TTPSvIstokRow>(DM->cdsSpisok, QStringLiteral("GetIstokChilds"), {VarRef(id), 0, 0},
                                   [](TClientDataSet &ds) { return TTPSvIstokRow{I(ds, "Id"), S(ds, "Caption")}; });
}

QVector<TTPSvNetRow> TTPSvAppBackend::Istochniki(int idIstok, int idLayer)
{
    // An empty stored list is an answer too: the pair was fetched and has no networks, so the
    // server is not asked again.
    if (const TReadAhead *read = Ahead(idIstok, idLayer))
        return read->Net;
    QVariant layer = idLayer;
    // The source id goes out negated here, 5 as -5, while IstochnikiAll sends its ids unchanged.
    return ReadRows<TTPSvNetRow>(DM->cdsSpisok, QStringLiteral("Istochniki"), {-idIstok, VarRef(layer)}, NetRow);
}

QHash<int, QVector<TTPSvNetRow>> TTPSvBackend::IstochnikiAll(const QVector<int> &sources, int idLayer)
{
    // One Istochniki call per distinct id: a repeated source is not asked twice, and each listed
    // source gets an entry, empty or not.
    QHash<int, QVector<TTPSvNetRow>> out;
    for (int id : sources)
        if (!out.contains(id))
            out.insert(id, Istochniki(id, idLayer));
    return out;
}

namespace {

// The listed ids as the server's list text ("5,7").
QString IdsText(const QVector<int> &ids)
{
    QStringList list;
    for (int id : ids)
        list << QString::number(id);
    return list.join(QLatin1Char(','));
}

const QString kBadReadsAnswer = QStringLiteral("Неверный ответ сервера на чтение данных источников");

} // namespace

// Fetches five kinds of reads for each pair of source and layer in one round trip. The batch is
// stored only after the whole answer has been checked; a failure caught below leaves no batch, so
// it costs the caller speed but not data.
void TTPSvAppBackend::ReadAhead(const QVector<int> &sources, const QVector<int> &layers, const QString &potrs, int potrMode, const QString &pipes)
{
    // The old batch goes first, so an empty or failed request can't leave outdated rows behind.
    fAhead.reset();
    if (sources.isEmpty() || layers.isEmpty())
        return;
    QJsonArray s, l;
    for (int id : sources)
        s.append(id);
    for (int id : layers)
        l.append(id);
    const QJsonObject request{{QStringLiteral("Sources"), s}, {QStringLiteral("Networks"), l}, {QStringLiteral("Potrs"), potrs},
                              {QStringLiteral("PotrMode"), potrMode}, {QStringLiteral("Pipes"), pipes}};
    // Each read's rows of every source and layer in a dataset of its own, by the item's number
    // (sources outer, layers inner); the pipes in the call's answer.
    const char *const providers[] = {"dspTPIstochniki", "dspTPGrafik", "dspTPObem", "dspTPSarz"};
    // Four datasets have to be open together, so the shared ones are not used. The unique_ptrs
    // keep the addresses collected in open stable while the vector grows.
    std::vector<std::unique_ptr<TClientDataSet>> sets;
    QVector<TClientDataSet *> open;
    for (const char *provider : providers) {
        auto &ds = sets.emplace_back(std::make_unique<TClientDataSet>(QString::fromLatin1(provider)));
        ds->ProviderName = QString::fromLatin1(provider);
        ds->RemoteServer = &DM->SConnection1;
        ds->ReadOnly = true;
        open << ds.get();
    }
    auto ahead = std::make_shared<TReadsAhead>();
    ahead->Potrs = potrs;
    ahead->Pipes = pipes;
    ahead->PotrMode = potrMode;
    // Indexed by the item's number: with sources 5, 7 and layers 1, 2, 3, item 4 is source 7 with
    // layer 2, since 1 * 3 + 1 = 4.
    std::vector<TReadAhead> items(size_t(sources.size() * layers.size()));
    try {
        const QByteArray bytes =
            DM->AppServerThenOpen(QStringLiteral("TeploPoteriIstoki"), {QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact))}, open)
                .toByteArray();
        // The items whose schedule is read by itself, then each item's pipes.
        QDataStream in(bytes);
        // Fixes the binary format, which has to agree with the one the server writes.
        in.setVersion(QDataStream::Qt_6_0);
        quint32 count = 0;
        in >> count;
        // The status test ends the loop when the data runs out, whatever count claims. Numbers
        // outside the items are ignored.
        for (quint32 k = 0; k < count && in.status() == QDataStream::Ok; ++k) {
            qint32 i = -1;
            in >> i;
            if (i >= 0 && i < qint64(items.size()))
                items[size_t(i)].OwnGrafik = true;
        }
        in >> count;
        // The pipe lists carry no item number and are matched by position, so there must be
        // exactly one for each item.
        if (count != items.size())
            throw ETextError(kBadReadsAnswer);
        for (TReadAhead &r : items) {
            // A row takes 4 + 4 + 1 + 8 + 8 + 1 + 8 + 8 = 42 bytes, so an answer of 420 bytes
            // holds 10 rows at most. Checking this before the resize keeps a damaged count from
            // claiming a huge list.
            quint32 rows = 0;
            in >> rows;
            // Eight fields of 42 bytes a row.
            if (in.status() != QDataStream::Ok || rows > quint32(bytes.size() / 42))
                throw ETextError(kBadReadsAnswer);
            r.Stat.resize(rows);
            for (TTPSvStatRow &p : r.Stat)
                in >> p.Prin >> p.AllYear >> p.IsPipeP >> p.DiamP >> p.DlinaP >> p.IsPipeO >> p.DiamO >> p.DlinaO;
        }
        // Bytes left over mean that the layout differs from the one read here, so the answer is
        // refused even when each single read succeeded.
        if (in.status() != QDataStream::Ok || !in.atEnd())
            throw ETextError(kBadReadsAnswer);
        // Walks a dataset and hands over the item each record belongs to; the callback takes the
        // values from the current record. A record whose Item is out of range is skipped, and
        // without that field all of them are, because the number is then -1.
        const auto each = [&items](TClientDataSet &ds, const std::function<void(TReadAhead &)> &read) {
            const TField *item = ds.FindField("Item");
            for (ds.First(); !ds.Eof(); ds.Next())
                if (const qsizetype i = item ? item->AsInteger() : -1; i >= 0 && i < qsizetype(items.size()))
                    read(items[size_t(i)]);
        };
        each(*sets[0], [&](TReadAhead &r) { r.Net.push_back(NetRow(*sets[0])); });
        each(*sets[1], [&](TReadAhead &r) { r.Grafik.push_back(GrafikRow(*sets[1])); });
        each(*sets[2], [&](TReadAhead &r) { r.Volumes.push_back(VolumesRow(*sets[2])); });
        // Assigned and not appended, so of several rows for one item the last one counts.
        each(*sets[3], [&](TReadAhead &r) { r.Sarz = F(*sets[3], "Value"); });
    } catch (const std::exception &) {
        return;  // each read then goes to the server by itself
    }
    // This walk has to follow the numbering, sources outside and layers inside, or the results
    // would be stored under the wrong key.
    auto item = items.begin();
    for (int id : sources)
        for (int layer : layers)
            ahead->Items.insert({id, layer}, std::move(*item++));
    fAhead = std::move(ahead);
}

void TTPSvAppBackend::DropReadsAhead()
{
    fAhead.reset();
}

// The pointer leads into the stored batch and is valid only until ReadAhead or DropReadsAhead
// discards it. Null means that the pair was not fetched and the caller has to ask the server.
const TTPSvAppBackend::TReadAhead *TTPSvAppBackend::Ahead(int idIstok, int idLayer) const
{
    if (!fAhead)
        return nullptr;
    const auto it = fAhead->Items.constFind({idIstok, idLayer});
    return it == fAhead->Items.constEnd() ? nullptr : &*it;
}

// One call for the whole list. Each listed source gets its entry up front, so a source without
// rows is still found, with an empty list, as in the base version.
QHash<int, QVector<TTPSvNetRow>> TTPSvAppBackend::IstochnikiAll(const QVector<int> &sources, int idLayer)
{
    QHash<int, QVector<TTPSvNetRow>> out;
    for (int id : sources)
        out.insert(id, {});
    if (sources.isEmpty())
        return out;
    QVariant layer = idLayer;
    // Rows of several sources arrive in one dataset, so each is paired with its source id and then
    // sorted into its list, keeping the order of arrival.
    const QVector<std::pair<int, TTPSvNetRow>> rows = ReadRows<std::pair<int, TTPSvNetRow>>(
        DM->cdsSpisok, QStringLiteral("IstochnikiList"), {VarRef(layer), IdsText(sources)}, [](TClientDataSet &ds) {
            return std::pair{I(ds, "IdIstok"), TTPSvNetRow{I(ds, "TipSetei"), S(ds, "NaznCap"), I(ds, "BaseNazn"), I(ds, "KolChasov")}};
        });
    for (const auto &[id, row] : rows)
        out[id].push_back(row);
    return out;
}

TTPSvGrafikRow TTPSvAppBackend::IstokNetworkParams(int idIstok, int idLayer)
{
    QVariant ist = idIstok, layer = idLayer;
    const TReadAhead *read = Ahead(idIstok, idLayer);
    // The batch is passed over for an item that the server marked to be asked by itself. Only the
    // first row is used; with no rows both texts are "0".
    const QVector<TTPSvGrafikRow> rows = read && !read->OwnGrafik
                                             ? read->Grafik
                                             : ReadRows<TTPSvGrafikRow>(DM->cdsDop, QStringLiteral("IstokNetworkParams"), {VarRef(ist), VarRef(layer), 0, 50}, GrafikRow);
    return rows.isEmpty() ? TTPSvGrafikRow{QStringLiteral("0"), QStringLiteral("0")} : rows.first();
}

// The same server method as in TPeriodsDB::LoadFromBase, but with 10 and not 111 as the last
// argument; the rows read here describe the periods.
QVector<TTPSvPeriodRow> TTPSvAppBackend::NormTempers()
{
    return ReadRows<TTPSvPeriodRow>(DM->cdsSpisok, QStringLiteral("NormTempers"),
                                    {0, 0, 0, QString(), 0, 0, 0, 0, 0, 0, 0, QString(), 0, 0, 10}, [](TClientDataSet &ds) {
                                        return TTPSvPeriodRow{I(ds, "Id"),          I(ds, "Month"),         S(ds, "Period"),
                                                              I(ds, "KolChasov"),   F(ds, "Temp_Grunt"),    F(ds, "Temp_Voz"),
                                                              F(ds, "TempHolodVoda"), B(ds, "IsOtop"),      B(ds, "Zapolnenie"),
                                                              B(ds, "Ispitanie"),   B(ds, "SredneGod")};
                                    });
}

// No rows give nullopt, so the caller can tell a lacking answer from volumes that are zero.
std::optional<TTPSvVolumesRow> TTPSvAppBackend::CalcPotrObem(int idLayer, int idIstok, const QString &potrs, int mode)
{
    QVariant ist = idIstok, text = potrs;
    // Stored volumes hold for one consumer text and one mode. The text is compared as written, so
    // after a batch for "5,7" a call with "7,5" goes to the server.
    const TReadAhead *read = fAhead && fAhead->Potrs == potrs && fAhead->PotrMode == mode ? Ahead(idIstok, idLayer) : nullptr;
    const QVector<TTPSvVolumesRow> rows =
        read ? read->Volumes : ReadRows<TTPSvVolumesRow>(DM->cdsDop, QStringLiteral("CalcPotrObem"), {idLayer, VarRef(ist), VarRef(text), mode}, VolumesRow);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QVector<TTPSvStatRow> TTPSvAppBackend::Stat(int idLayer, int idIstok, const QString &pipes)
{
    QVariant ist = idIstok, text = pipes;
    // As with the volumes, the stored rows apply only to the exact pipe text they were asked with.
    if (const TReadAhead *read = fAhead && fAhead->Pipes == pipes ? Ahead(idIstok, idLayer) : nullptr)
        return read->Stat;
    return ReadRows<TTPSvStatRow>(DM->cdsDop, QStringLiteral("Stat"), {idLayer, VarRef(ist), 0, VarRef(text), 200}, StatRow);
}

double TTPSvAppBackend::SARZ(int idLayer, int idIstok)
{
    QVariant ist = idIstok;
    if (const TReadAhead *read = Ahead(idIstok, idLayer))
        return read->Sarz;
    return DM->AppServer(QStringLiteral("SARZ"), {0, 0, idLayer, VarRef(ist), QString(), 0, 0, QString(), 0, 50}).toDouble();
}

// Runs one pass and returns the server's code. The computed rows are not part of the answer; the
// base class's CalcUchTeploPoteriAll reads them afterwards with UchProkladka.
int TTPSvAppBackend::CalcUchTeploPoteri(int idIstok, int idLayer, const QString &params)
{
    QVariant ist = idIstok, layer = idLayer;
    return DM->AppServer(QStringLiteral("CalcUchTeploPoteri"), {0, VarRef(ist), VarRef(layer), QString(), params, 1}).toInt();
}

namespace {

// The fields of UchProkladka mode 10, looked up once a read rather than once a row.
struct TUchFields
{
    // The pointers belong to the dataset the object was made from, so build it after that dataset
    // is opened and use it only while it stays open. A field the answer lacks is null, which the
    // static readers below turn into a default.
    const TField *Id, *Cod, *Prin, *UchType, *Prokladka, *KoefNormPoteriP, *NormTeploPoteriP, *KoefNormPoteriO, *NormTeploPoteriO,
        *IsPipeP, *IsPipeO, *DiamP, *DiamO, *DlinaP, *DlinaO, *RashodP, *RashodO, *IspDiam, *UDiamP, *UDiamO, *SysVolume, *UsedChasi,
        *TeploPoteriP, *TeploPoteriO, *NormUtechP, *NormUtechO, *NormUtechTP, *NormUtechTO, *SysUtech, *SysUtechT, *PrinCap, *DataVvoda,
        *KolChasov;
    struct TEnd
    {
        const TField *Tip, *Cod, *ShortCap, *Number, *Block, *Structure, *AbonNumber;
    } NU, KU;

    explicit TUchFields(TClientDataSet &ds)
    {
        const auto f = [&ds](const char *name) -> const TField * { return ds.FindField(name); };
        Id = f("Id"), Cod = f("Cod"), Prin = f("Prin"), UchType = f("UchType"), Prokladka = f("Prokladka");
        KoefNormPoteriP = f("KoefNormPoteriP"), NormTeploPoteriP = f("NormTeploPoteriP");
        KoefNormPoteriO = f("KoefNormPoteriO"), NormTeploPoteriO = f("NormTeploPoteriO");
        IsPipeP = f("IsPipeP"), IsPipeO = f("IsPipeO"), DiamP = f("DiamP"), DiamO = f("DiamO"), DlinaP = f("DlinaP"), DlinaO = f("DlinaO");
        RashodP = f("RashodP"), RashodO = f("RashodO"), IspDiam = f("IspDiam"), UDiamP = f("UDiamP"), UDiamO = f("UDiamO");
        SysVolume = f("SysVolume"), UsedChasi = f("UsedChasi"), TeploPoteriP = f("TeploPoteriP"), TeploPoteriO = f("TeploPoteriO");
        NormUtechP = f("NormUtechP"), NormUtechO = f("NormUtechO"), NormUtechTP = f("NormUtechTP"), NormUtechTO = f("NormUtechTO");
        SysUtech = f("SysUtech"), SysUtechT = f("SysUtechT"), PrinCap = f("PrinCap"), DataVvoda = f("DataVvoda"), KolChasov = f("KolChasov");
        // Both ends use the same field names and differ in the suffix: Tip is read from Tip_NU for
        // NU and from Tip_KU for KU.
        for (auto [end, suffix] : {std::pair{&NU, "_NU"}, std::pair{&KU, "_KU"}}) {
            const auto g = [&](const char *name) { return ds.FindField(QByteArray(name) + suffix); };
            *end = {g("Tip"), g("Cod"), g("ShortCap"), g("Number"), g("Block"), g("Structure"), g("AbonNumber")};
        }
    }

    // These hide the free helpers of the same names inside the struct; they take a field already
    // found, so no name is searched for each row.
    static double F(const TField *f) { return f ? f->AsFloat() : 0.0; }
    static int I(const TField *f) { return f ? f->AsInteger() : 0; }
    static QString S(const TField *f) { return f ? f->AsString() : QString(); }
    static bool B(const TField *f, bool absent = false) { return f && !f->IsNull() ? f->AsBoolean() : absent; }

    // The current record into r, a row already in its list's storage (a row is ~600 bytes and
    // fourteen texts: made in place, not moved).
    void Fill(TTPSvUchRow &r) const
    {
        // No assignment here depends on the row's earlier contents, so one row can be filled
        // repeatedly, as UchProkladkaEach does.
        r.Id = I(Id);
        r.Cod = S(Cod);
        r.Prin = I(Prin);
        r.UchType = I(UchType);
        r.Prokladka = I(Prokladka);
        r.KoefNormPoteriP = F(KoefNormPoteriP);
        r.NormTeploPoteriP = F(NormTeploPoteriP);
        r.KoefNormPoteriO = F(KoefNormPoteriO);
        r.NormTeploPoteriO = F(NormTeploPoteriO);
        // A missing or null flag counts as an existing pipe.
        r.IsPipeP = B(IsPipeP, true);
        r.IsPipeO = B(IsPipeO, true);
        r.DiamP = F(DiamP);
        r.DiamO = F(DiamO);
        r.DlinaP = F(DlinaP);
        r.DlinaO = F(DlinaO);
        r.RashodP = F(RashodP);
        r.RashodO = F(RashodO);
        r.IspDiam = S(IspDiam);
        r.UDiamP = F(UDiamP);
        r.UDiamO = F(UDiamO);
        r.SysVolume = F(SysVolume);
        r.UsedChasi = B(UsedChasi);
        r.TeploPoteriP = F(TeploPoteriP);
        r.TeploPoteriO = F(TeploPoteriO);
        r.NormUtechP = F(NormUtechP);
        r.NormUtechO = F(NormUtechO);
        r.NormUtechTP = F(NormUtechTP);
        r.NormUtechTO = F(NormUtechTO);
        r.SysUtech = F(SysUtech);
        r.SysUtechT = F(SysUtechT);
        r.PrinCap = S(PrinCap);
        // A missing or null date gives an invalid QDate.
        r.DataVvoda = DataVvoda && !DataVvoda->IsNull() ? DataVvoda->AsDateTime().date() : QDate();
        r.KolChasov = KolChasov ? I(KolChasov) : 1;
        for (auto [to, from] : {std::pair{&r.NU, &NU}, std::pair{&r.KU, &KU}})
            *to = {I(from->Tip), S(from->Cod), S(from->ShortCap), S(from->Number), S(from->Block), S(from->Structure), S(from->AbonNumber)};
    }
};

} // namespace

QHash<int, QVector<TTPSvUchRow>> TTPSvBackend::UchProkladkaAll(int idLayer, const QVector<int> &sources)
{
    // One read per distinct source, so a source listed twice is read once.
    QHash<int, QVector<TTPSvUchRow>> out;
    for (int id : sources)
        if (!out.contains(id))
            out.insert(id, UchProkladka(idLayer, id));
    return out;
}

void TTPSvBackend::UchProkladkaEach(int idLayer, const QVector<int> &sources, const std::function<void(int, const TTPSvUchRow &)> &row)
{
    // The base version loads everything before it gives the first row. Rows then come source by
    // source in the order of the list, not of the hash, and a repeated source is given once.
    const QHash<int, QVector<TTPSvUchRow>> all = UchProkladkaAll(idLayer, sources);
    QSet<int> given;
    for (int id : sources)
        if (!given.contains(id)) {
            given.insert(id);
            for (const TTPSvUchRow &r : all.value(id))
                row(id, r);
        }
}

// Built on the row-by-row read, the reverse of the base class. UchProkladkaEach of this class must
// therefore not call this method, or the two would recurse.
QHash<int, QVector<TTPSvUchRow>> TTPSvAppBackend::UchProkladkaAll(int idLayer, const QVector<int> &sources)
{
    QHash<int, QVector<TTPSvUchRow>> out;
    for (int id : sources)
        out.insert(id, {});
    int current = 0;
    // Saves a hash lookup per row while the source stays the same. Null forces the lookup for the
    // first row, even if its id equals the initial 0. The pointer is renewed whenever out is
    // accessed, so a growing hash can't leave it dangling.
    QVector<TTPSvUchRow> *to = nullptr;
    UchProkladkaEach(idLayer, sources, [&](int id, const TTPSvUchRow &r) {
        if (!to || id != current) {
            current = id;
            to = &out[current];
        }
        to->push_back(r);
    });
    return out;
}

// Gives the rows in the order in which the server sends them. The callback gets a reference to one
// reused row, so it has to copy whatever it keeps.
void TTPSvAppBackend::UchProkladkaEach(int idLayer, const QVector<int> &sources, const std::function<void(int, const TTPSvUchRow &)> &row)
{
    if (sources.isEmpty())
        return;
    QVariant layer = idLayer;
    // Read forward only: each frame's rows are given while the server still reads the next.
    TClientDataSet ds(QStringLiteral("UchProkladka"));
    // A dataset of its own with cdsDop's provider: it stays open while the callback runs, and
    // cdsDop itself is not occupied for that time.
    ds.ProviderName = DM->cdsDop.ProviderName;
    ds.RemoteServer = &DM->SConnection1;
    ds.ReadOnly = true;
    ds.UniDirectional = true;
    TCloseOnExit closing{ds};
    // Differs from the single read below in the ids sent as a list text and in 11 instead of 10;
    // the source of each row is taken from IdIstok.
    DM->AppServerThenOpen(QStringLiteral("UchProkladka"), {VarRef(layer), IdsText(sources), 0, 11, ParamSet.Tables.IspDiam}, {&ds});
    const TUchFields fields(ds);
    const TField *istok = ds.FindField("IdIstok");
    TTPSvUchRow r;
    // There is no First() before the loop: the dataset only moves forward and stands on its first
    // row once opened.
    for (; !ds.Eof(); ds.Next()) {
        fields.Fill(r);
        row(TUchFields::I(istok), r);
    }
}

QVector<TTPSvUchRow> TTPSvAppBackend::UchProkladka(int idLayer, int idIstok)
{
    QVariant ist = idIstok;
    TClientDataSet &ds = DM->cdsDop;
    TCloseOnExit closing{ds};
    DM->AppServerThenOpen(QStringLiteral("UchProkladka"), {idLayer, VarRef(ist), 0, 10, ParamSet.Tables.IspDiam}, {&ds});
    // Made after the call, because the fields looked up are those of the opened answer.
    const TUchFields fields(ds);
    QVector<TTPSvUchRow> out;
    out.reserve(ds.RecordCount());
    // Each row is created inside the list and filled there; the reserve above keeps the finished
    // rows from being moved as the list grows.
    for (ds.First(); !ds.Eof(); ds.Next())
        fields.Fill(out.emplace_back());
    return out;
}

// Runs the passes one after another, each with a calculation call and a read of the rows. The last
// argument is ignored: full rows contain the sums' fields as well. There is one answer for each
// item, in the same order.
QVector<TTPSvLossAnswer> TTPSvBackend::CalcUchTeploPoteriAll(const QVector<TTPSvLossItem> &items, bool stopAtCode, bool)
{
    QVector<TTPSvLossAnswer> out;
    QSet<int> stopped;
    for (const TTPSvLossItem &item : items) {
        TTPSvLossAnswer &a = out.emplace_back();
        // Later items of a stopped source stay in the result as empty answers, without passes and
        // not marked as failed, so positions still match the items.
        if (stopped.contains(item.IdIstok))
            continue;
        try {
            for (qsizetype k = 0; k < item.Params.size(); ++k) {
                TTPSvLossAnswer::TPass &pass = a.Passes.emplace_back();
                pass.Code = CalcUchTeploPoteri(item.IdIstok, item.IdLayer, item.Params[k]);
                // Codes 1 and 2 stop the source: this pass keeps its code but gets no rows, and
                // the remaining passes and later items of the source are not run. Without
                // stopAtCode the rows are read whatever the code is.
                if (stopAtCode && (pass.Code == 1 || pass.Code == 2)) {
                    stopped.insert(item.IdIstok);
                    break;
                }
                // Passes count from 0 and UchType from 1, so the first pass keeps the rows of type
                // 1 and the second those of type 2.
                for (const TTPSvUchRow &r : UchProkladka(item.IdLayer, item.IdIstok))
                    if (r.UchType == k + 1)
                        pass.Rows.push_back(r);
            }
        } catch (const std::exception &e) {
            // Without stopAtCode an error ends the whole run. With it the error is noted in this
            // item, which keeps the passes begun so far, and the next items go on, those of the
            // same source too.
            if (!stopAtCode)
                throw;
            a.Failed = true;
            a.Error = QString::fromUtf8(e.what());
        }
    }
    return out;
}

namespace {

const QString kBadLossAnswer = QStringLiteral("Неверный ответ сервера на расчет тепловых потерь");

// The binary answer of the loss call with the sums' fields only, of count items.
QVector<TTPSvLossAnswer> SumsAnswers(const QByteArray &bytes, qsizetype count)
{
    // The layout is the number of items, then for each item the failure flag, the error text and
    // the number of passes, and for each pass its code, row count and rows.
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 items = 0;
    in >> items;
    // Answers are matched to items by position, so a different count makes the whole answer
    // unusable.
    if (items != count)
        throw ETextError(kBadLossAnswer);
    QVector<TTPSvLossAnswer> out(count);
    for (TTPSvLossAnswer &a : out) {
        quint32 passes = 0;
        in >> a.Failed >> a.Error >> passes;
        // The number of passes is not compared with the answer's size; the status test is what
        // ends the loop when the data is cut short.
        for (quint32 k = 0; k < passes && in.status() == QDataStream::Ok; ++k) {
            TTPSvLossAnswer::TPass &pass = a.Passes.emplace_back();
            // Four ints and four doubles make 16 + 32 = 48 bytes a row, so an answer of 480 bytes
            // holds 10 rows at most. A larger count is refused before the resize.
            quint32 rows = 0;
            in >> pass.Code >> rows;
            // Eight fields of 4 and 8 bytes a row.
            if (rows > quint32(bytes.size() / 48))
                throw ETextError(kBadLossAnswer);
            pass.Rows.resize(rows);
            // Only these eight fields are in the answer; the row's other members keep their
            // defaults.
            for (TTPSvUchRow &r : pass.Rows)
                in >> r.Id >> r.Prin >> r.UchType >> r.Prokladka >> r.KoefNormPoteriP >> r.NormTeploPoteriP >> r.KoefNormPoteriO >> r.NormTeploPoteriO;
        }
    }
    if (in.status() != QDataStream::Ok || !in.atEnd())
        throw ETextError(kBadLossAnswer);
    return out;
}

} // namespace

// Sends all items in one server call, where the base class needs a call for each pass. Stopping at
// a code is left to the server, which gets the flag within the request.
QVector<TTPSvLossAnswer> TTPSvAppBackend::CalcUchTeploPoteriAll(const QVector<TTPSvLossItem> &items, bool stopAtCode, bool sumsOnly)
{
    if (items.isEmpty())
        return {};
    // The request's text put together: each pass's parameters are an object's text already
    // (another text stands as an empty object).
    QByteArray text = QByteArrayLiteral("{\"Items\":[");
    for (const TTPSvLossItem &item : items) {
        // Comparing addresses tells the first element from the others, so commas stand only
        // between elements; the parameters below use the same test.
        if (&item != &items.first())
            text += ',';
        text += "{\"IdIstok\":" + QByteArray::number(item.IdIstok) + ",\"IdNetwork\":" + QByteArray::number(item.IdLayer) + ",\"Params\":[";
        for (const QString &p : item.Params) {
            if (&p != &item.Params.first())
                text += ',';
            const QByteArray object = p.toUtf8();
            // A text that begins and ends with braces is pasted without parsing, so its contents
            // are not checked here.
            text += object.startsWith('{') && object.endsWith('}') ? object : QJsonDocument(QJsonDocument::fromJson(object).object()).toJson(QJsonDocument::Compact);
        }
        text += "]}";
    }
    // For source 5, layer 1 and two passes the finished text reads
    // {"Items":[{"IdIstok":5,"IdNetwork":1,"Params":[{...},{...}]}],"StopAtCode":true,"SumsOnly":false}.
    text += "],\"StopAtCode\":" + QByteArray(stopAtCode ? "true" : "false") + ",\"SumsOnly\":" + QByteArray(sumsOnly ? "true" : "false") + '}';
    const QString request = QString::fromUtf8(text);
    QVariant zero = 0, ispDiam = ParamSet.Tables.IspDiam;
    // With 11 as the last argument the places are filled differently than in CalcUchTeploPoteri: 0
    // instead of a source id, the IspDiam setting instead of the layer and the whole request
    // instead of one pass's parameters.
    const QVariant result = DM->AppServer(QStringLiteral("CalcUchTeploPoteri"), {0, VarRef(zero), VarRef(ispDiam), QString(), request, 11});
    // The form of the reply follows the flag that was sent: binary for the sums only, JSON text
    // otherwise.
    if (sumsOnly)
        return SumsAnswers(result.toByteArray(), items.size());
    const QJsonArray answer = QJsonDocument::fromJson(result.toString().toUtf8()).array();
    // Checked for the same reason as in SumsAnswers: only the position links an answer to its
    // item. Text that is not a JSON array gives 0 answers and is refused here as well.
    if (answer.size() != items.size())
        throw ETextError(kBadLossAnswer);
    QVector<TTPSvLossAnswer> out;
    out.reserve(items.size());
    for (const QJsonValue &v : answer) {
        TTPSvLossAnswer &a = out.emplace_back();
        const QJsonObject o = v.toObject();
        a.Error = o.value(QStringLiteral("Error")).toString();
        // The presence of the key decides, so an error with an empty text still counts as a
        // failure.
        a.Failed = o.contains(QStringLiteral("Error"));
        for (const QJsonValue &pv : o.value(QStringLiteral("Passes")).toArray()) {
            TTPSvLossAnswer::TPass &pass = a.Passes.emplace_back();
            pass.Code = pv[QStringLiteral("Code")].toInt();
            const QJsonArray rows = pv[QStringLiteral("Rows")].toArray();
            pass.Rows.reserve(rows.size());
            for (const QJsonValue &rv : rows) {
                // The fields in the server's order of its answer.
                const QJsonArray f = rv.toArray();
                // Fields are taken by position, so these indexes have to change together with the
                // server's order.
                const auto d = [&f](int i) { return f.at(i).toDouble(); };
                const auto t = [&f](int i) { return f.at(i).toString(); };
                TTPSvUchRow &r = pass.Rows.emplace_back();
                r.Id = f.at(0).toInt();
                r.Prin = f.at(1).toInt();
                r.UchType = f.at(2).toInt();
                r.Prokladka = f.at(3).toInt();
                r.KoefNormPoteriP = d(4);
                r.NormTeploPoteriP = d(5);
                r.KoefNormPoteriO = d(6);
                r.NormTeploPoteriO = d(7);
                if (f.size() <= 8)
                    continue;  // the sums' fields only
                // Null means that the pipe exists, the same default as in TUchFields::Fill.
                r.IsPipeP = f.at(8).isNull() || f.at(8).toInt() != 0;
                r.IsPipeO = f.at(9).isNull() || f.at(9).toInt() != 0;
                r.DiamP = d(10);
                r.DiamO = d(11);
                r.DlinaP = d(12);
                r.DlinaO = d(13);
                r.RashodP = d(14);
                r.RashodO = d(15);
                r.UDiamP = d(16);
                r.UDiamO = d(17);
                r.SysVolume = d(18);
                // Each end takes seven neighbouring fields: 19 to 25 for NU and 26 to 32 for KU.
                for (auto [end, at] : {std::pair{&r.NU, 19}, std::pair{&r.KU, 26}})
                    *end = {f.at(at).toInt(), t(at + 1), t(at + 2), t(at + 3), t(at + 4), t(at + 5), t(at + 6)};
            }
        }
    }
    return out;
}

double TTPSvAppBackend::GetFullPotrRashod(int idPotr)
{
    // Without an object manager the object id is sent as 0.
    QVariant object = ObjectsManadger ? ObjectsManadger->ActiveObject.Id : 0, potr = idPotr;
    const QVector<double> flow =
        ReadRows<double>(DM->cdsSpisok, QStringLiteral("GetFullPotrRashod"), {VarRef(object), 0, VarRef(potr)}, [](TClientDataSet &ds) {
            // The flow is taken from the first column, whatever its name. Only the first row
            // counts, and no rows give 0.
            return ds.FieldCount() > 0 ? ds.Fields(0).AsFloat() : 0.0;
        });
    return flow.isEmpty() ? 0.0 : flow.first();
}

QVector<TTPSvIstokRow> TTPSvAppBackend::Organizations()
{
    return ReadRows<TTPSvIstokRow>(DM->cdsDop, QStringLiteral("Organiz"), {0, 1},
                                   [](TClientDataSet &ds) { return TTPSvIstokRow{I(ds, "Id"), S(ds, "Cap")}; });
}

TTPSvIstokRow TTPSvAppBackend::ActiveIstok()
{
    // Id -1 tells the caller that there is no manager and so no active source.
    if (!ObjectsManadger)
        return {-1, QString()};
    return {ObjectsManadger->ActiveIstok.Id, ObjectsManadger->ActiveIstok.Caption};
}

int TTPSvAppBackend::ActiveNetworkId()
{
    // The leading :: selects the free function; without it the method would call itself.
    // ShowMessage, ShowWait and HideWait need it for the same reason.
    return ::ActiveNetworkId();
}

QVector<TTPSvIstokRow> TTPSvAppBackend::SelectedIstoks()
{
    QVector<TTPSvIstokRow> out;
    // Without a manager the list is empty, just as when nothing is selected; the reads of selected
    // consumers and pipes behave alike.
    if (ObjectsManadger)
        for (const TIstokRec &r : ObjectsManadger->GetIstoks(2, ObjectsManadger->ActiveIstok))
            out.push_back({r.Id, r.Cap});
    return out;
}

QVector<int> TTPSvAppBackend::SelectedPotrs()
{
    return ObjectsManadger ? ObjectsManadger->SelectedIds(obPotr) : QVector<int>();
}

QVector<int> TTPSvAppBackend::SelectedPipes()
{
    return ObjectsManadger ? ObjectsManadger->SelectedIds(obTruba) : QVector<int>();
}

bool TTPSvAppBackend::IsPipeSelected(int id)
{
    // The selection is asked by the type's index, which comes from the table of object types.
    return ObjectsManadger && ObjectsManadger->IsElemSelected(id, ObjTypes()[obTruba].TypeInd);
}

TTPSvSettings TTPSvAppBackend::Settings()
{
    // Filled by position, so the order has to follow the members of TTPSvSettings. The struct is
    // put together anew on each call and should be asked for again after the settings change.
    return {TempRezhim.Tn,
            ParamSet.RasPoteri.UchVvod,
            ParamSet.RasPoteri.TPNullRash,
            ParamSet.TeploPoteri.DolMasRash,
            ParamSet.Raschet.UtechKoef,
            ParamSet.TeploPoteri.NeedSys};
}

void TTPSvAppBackend::ShowMessage(const QString &text)
{
    ::ShowMessage(text);
}

void TTPSvAppBackend::PauseSynhro(bool pause)
{
    // Without a manager the call does nothing.
    if (ObjectsManadger)
        ObjectsManadger->PauseSynhro(pause);
}

void TTPSvAppBackend::ShowWait()
{
    ::ShowWait();
}

void TTPSvAppBackend::HideWait()
{
    ::HideWait();
}

void TTPSvAppBackend::SetProgressMax(int max)
{
    SetWaitProgressMax(max);
}

void TTPSvAppBackend::ResetProgress()
{
    ResetWaitProgress();
}

void TTPSvAppBackend::StepProgress()
{
    // One call is one step, so the maximum given to SetProgressMax is the number of steps
    // expected.
    StepWaitProgress(1);
}
