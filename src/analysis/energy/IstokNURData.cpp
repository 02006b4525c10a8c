// The own-needs norm document: data, JSON text, text accessors and the server reads and writes.
#include "analysis/energy/IstokNURData.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/OrderedJson.h"
#include "shell/Globals.h"
#include "shell/TempRezhim.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <cmath>

QString NURFloatText(double V)
{
    return FloatToLocaleStr(V);
}

// NaN is the fallback for text that does not parse. V is written only on success, so the caller's
// old value survives bad input.
bool NURTextToFloat(const QString &Text, double &V)
{
    const double v = StrToFloatAnySep(Text, std::nan(""));
    if (std::isnan(v))
        return false;
    V = v;
    return true;
}

namespace {

// A Byte keeps the low eight bits of the integer read.
bool NURTextToByte(const QString &Text, quint8 &B)
{
    bool ok = false;
    const qlonglong v = Text.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    // Larger or negative numbers are accepted and wrap: 300 becomes 44 and -1 becomes 255.
    B = quint8(v & 0xFF);
    return true;
}

// The equipment row of a kind's item mode into cdsSpisok; false when the server has none.
bool OpenNURItem(int IdIstok, int Id, int Mode)
{
    // The result stays in the shared cdsSpisok for the caller to read and close, so rows another
    // reader still needs must not be in it.
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    int object = TIstokNURData::ObjectId(), istok = IdIstok, id = Id;
    DM->AppServer(QStringLiteral("IstOborud"), {VarRef(object), VarRef(istok), VarRef(id), Mode});
    ds.Open();
    return !ds.IsEmpty();
}

} // namespace

// Elements

TOrderedJson TNURObject::AsJSON() const
{
    // Only the Id is stored for equipment taken from the server; the other fields are read again
    // by FromJSON, so a reopened document follows the current equipment data.
    TOrderedJson j = TOrderedJson::Object();
    j.Add(QStringLiteral("Id"), Id);
    return j;
}

void TNURObject::FromJSON(const QJsonObject &JObj)
{
    Id = JObj.value(QStringLiteral("Id")).toInt();
    // With ReadsServer off, the element has just its Id and the values it was built with, which
    // lets a text be parsed without server calls.
    if (owner && owner->ReadsServer)
        LoadFromBase();
}

void TNURKotel::LoadFromBase()
{
    // Declared before the request, so the dataset is closed on each way out, including the early
    // return and an exception.
    TCloseOnExit close{DM->cdsSpisok};
    // Mode 1 asks for a boiler. When the server has no such row, the element stays in the document
    // with its Id and its fields unchanged, and no error is raised.
    if (!OpenNURItem(owner->IdIstok, Id, 1))
        return;
    TClientDataSet &ds = DM->cdsSpisok;
    Name = ds.FieldByName("StanNum").AsString();
    Tip = ds.FieldByName("Tip").AsInteger();
    ForsTip = ds.FieldByName("ForsTip").AsInteger();
    IdToplivo = ds.FieldByName("IdToplivo").AsInteger();
    ProduvType = ds.FieldByName("ProduvType").AsInteger();
    RashodDo12_Otop = ds.FieldByName("RDo12_O").AsFloat();
    RashodDo12_Neotop = ds.FieldByName("RDo12_N").AsFloat();
    RashodPosle12_Otop = ds.FieldByName("RPosle12_O").AsFloat();
    RashodPosle12_Neotop = ds.FieldByName("RPosle12_N").AsFloat();
    Q5 = ds.FieldByName("Q5").AsFloat();
    // Calc multiplies the start-up rates by this value, so a boiler without it adds nothing to
    // item 2.
    Q_pasp = ds.FieldByName("Proizv").AsFloat();
}

void TNURMazProvod::LoadFromBase()
{
    TCloseOnExit close{DM->cdsSpisok};
    // Mode 41 selects this kind of equipment; the same Id under another mode would address another
    // kind.
    if (!OpenNURItem(owner->IdIstok, Id, 41))
        return;
    TClientDataSet &ds = DM->cdsSpisok;
    Name = ds.FieldByName("Name").AsString();
    L = ds.FieldByName("L").AsFloat();
    D = ds.FieldByName("D").AsFloat();
    q = ds.FieldByName("q").AsFloat();
    // Calc compares this with ntpNadzem to choose the factor 1.25 or 1.2.
    Prokladka = ds.FieldByName("Prokladka").AsInteger();
}

void TNURBak::LoadFromBase()
{
    TCloseOnExit close{DM->cdsSpisok};
    // Mode 21 selects tanks of this kind, whose q, F and Tg feed item 10.
    if (!OpenNURItem(owner->IdIstok, Id, 21))
        return;
    TClientDataSet &ds = DM->cdsSpisok;
    Name = ds.FieldByName("Name").AsString();
    q = ds.FieldByName("q").AsFloat();
    F = ds.FieldByName("F").AsFloat();
    Tg = ds.FieldByName("Tg").AsFloat();
}

void TNURTankStorage::LoadFromBase()
{
    TCloseOnExit close{DM->cdsSpisok};
    // Mode 31 selects storage tanks; F, V and K feed item 6, and IdToplivo must match a row of
    // Fuel for the tank to count there.
    if (!OpenNURItem(owner->IdIstok, Id, 31))
        return;
    TClientDataSet &ds = DM->cdsSpisok;
    Name = ds.FieldByName("Name").AsString();
    Tip = ds.FieldByName("Tip").AsInteger();
    IdToplivo = ds.FieldByName("IdToplivo").AsInteger();
    F = ds.FieldByName("F").AsFloat();
    V = ds.FieldByName("V").AsFloat();
    K = ds.FieldByName("K").AsFloat();
}

// A delivery tank is entered by hand in its dialog and has no equipment row to read back, so all
// its fields go into the text, unlike the other elements.
TOrderedJson TNURTankDelivery::AsJSON() const
{
    TOrderedJson j = TOrderedJson::Object();
    j.Add(QStringLiteral("Id"), Id);
    j.Add(QStringLiteral("Name"), Name);
    j.Add(QStringLiteral("IdToplivo"), IdToplivo);
    j.Add(QStringLiteral("K"), K);
    return j;
}

// Replaces the base version without calling LoadFromBase, since the text already holds everything.
void TNURTankDelivery::FromJSON(const QJsonObject &JObj)
{
    Id = JObj.value(QStringLiteral("Id")).toInt();
    Name = JObj.value(QStringLiteral("Name")).toString();
    IdToplivo = JObj.value(QStringLiteral("IdToplivo")).toInt();
    K = JObj.value(QStringLiteral("K")).toDouble();
}

// Monthly records

QString TNURObjectMonth::ValueByIndex(int Ind) const
{
    // Each parameter points either to a byte or to a double. B is tested first and D is used only
    // when B is null, so an entry must set exactly one of them.
    const QVector<TParamRef> p = ConstParams();
    if (Ind < 0 || Ind >= p.size())
        return QString();
    return p[Ind].B ? QString::number(*p[Ind].B) : NURFloatText(*p[Ind].D);
}

bool TNURObjectMonth::SetValueByIndex(int Ind, const QString &Value)
{
    const QVector<TParamRef> p = Params();
    if (Ind < 0 || Ind >= p.size())
        return false;
    // False means a bad index or text that does not parse; in both cases the stored value is
    // unchanged.
    return p[Ind].B ? NURTextToByte(Value, *p[Ind].B) : NURTextToFloat(Value, *p[Ind].D);
}

TOrderedJson TNURObjectMonth::AsJSON() const
{
    TOrderedJson j = TOrderedJson::Object();
    // An unbound record writes back the id it was read with, so saving a document with a missing
    // element keeps the link.
    j.Add(QStringLiteral("Id"), Elem ? Elem->Id : StoredId);
    for (const TParamRef &p : ConstParams())
        j.Add(QString::fromLatin1(p.Key), p.B ? QJsonValue(int(*p.B)) : QJsonValue(*p.D));
    return j;
}

void TNURObjectMonth::FromJSON(const QJsonObject &JObj)
{
    // A key missing from the text reads as 0, so a parameter added later starts at 0 in stored
    // documents. The Id is not read here; FromJSONText handles it.
    for (const TParamRef &p : Params()) {
        const QJsonValue v = JObj.value(QString::fromLatin1(p.Key));
        // Bytes wrap as in NURTextToByte: a stored 300 is read as 44.
        if (p.B)
            *p.B = quint8(qint64(v.toDouble()) & 0xFF);
        else
            *p.D = v.toDouble();
    }
}

QString TNURKotelMonth::ParamCaption(int Ind)
{
    static const char *const kCaptions[] = {"Расход натурального топлива котлоагрегатом в расчетном месяце, т",
                                            "Количество растопок из горячего состояния",
                                            "Количество растопок из холодного состояния",
                                            "Количество часов работы",
                                            "Средняя за время работы производительность, т/ч",
                                            "Количество мазута, поданного в топку горелочными устройствами, т",
                                            "Количество распыляемого мазута, т",
                                            "Количество произведенной тепловой энергии, Гкал"};
    return Ind >= 0 && Ind < ParamsCount() ? QString::fromUtf8(kCaptions[Ind]) : QString();
}

// The position in this list is the parameter index used by the accessors, so it has to agree with
// ParamCaption and ParamsCount. The key is the name in the saved text: renaming one makes stored
// values read as 0.
QVector<TNURObjectMonth::TParamRef> TNURKotelMonth::Params()
{
    return {{"B", &B}, {"NRastopG", nullptr, &KolRastopGor}, {"NRastopH", nullptr, &KolRastopHol}, {"NHours", &KolChasov},
            {"G_ki", &G_ki}, {"Mp", &Mp}, {"Bm", &Bm}, {"Q", &Q}};
}

QString TNURMazProvodMonth::ParamCaption(int Ind)
{
    return Ind == 0 ? QStringLiteral("Количество часов обогрева") : QString();
}

QVector<TNURObjectMonth::TParamRef> TNURMazProvodMonth::Params()
{
    return {{"R", &R}};
}

QString TNURBakMonth::ParamCaption(int Ind)
{
    return Ind == 0 ? QStringLiteral("Количество однотипных баков") : Ind == 1 ? QStringLiteral("Продолжительность работы баков") : QString();
}

// The tank count is a byte, so it is edited as a whole number of 0 to 255, while the working time
// is a double.
QVector<TNURObjectMonth::TParamRef> TNURBakMonth::Params()
{
    return {{"Kol", nullptr, &Kol}, {"Rb", &Rb}};
}

QString TNURTankStorageMonth::ParamCaption(int Ind)
{
    return Ind == 0   ? QStringLiteral("Количество мазута, хранимого в расчетном периоде, т")
           : Ind == 1 ? QStringLiteral("Время хранения, ч")
                      : QString();
}

QVector<TNURObjectMonth::TParamRef> TNURTankStorageMonth::Params()
{
    return {{"M", &M}, {"R", &R}};
}

QString TNURTankDeliveryMonth::ParamCaption(int Ind)
{
    return Ind == 0   ? QStringLiteral("Температура начальная, °С")
           : Ind == 1 ? QStringLiteral("Количество сливаемого за расчетный период мазута, т")
                      : QString();
}

// The key in the text is Tn although the field is T_n; stored documents depend on the key.
QVector<TNURObjectMonth::TParamRef> TNURTankDeliveryMonth::Params()
{
    return {{"Tn", &T_n}, {"M", &M}};
}

// Periods

double &TNURPeriodResult::Item(int Ind)
{
    double *items[] = {&Q_pomesch, &Q_KA,      &Q_rastop,  &Q_produv, &Q_obduv, &Q_msliv, &Q_mhran, &Q_mpodogr,
                       &Q_mraspul, &Q_mprovod, &Q_bak,     &Q_hvo,    &Q_hbn,   &Q_other, &Q_dutie};
    return *items[std::clamp(Ind, 0, 14)];
}

namespace {
template <class T>
TNURObjectMonth *RecordAt(const std::vector<std::unique_ptr<T>> &List, int Ind)
{
    // The record lists differ in type, so one template gives them the same bounds check, with null
    // for an index outside the list.
    return Ind >= 0 && Ind < int(List.size()) ? List[size_t(Ind)].get() : nullptr;
}
template <class T>
void RemoveRecords(std::vector<std::unique_ptr<T>> &List, const TNURObject *Elem)
{
    // Records are matched by the element's address and not its id. A null Elem would match all
    // unbound records in the list.
    List.erase(std::remove_if(List.begin(), List.end(), [Elem](const std::unique_ptr<T> &r) { return r->Elem == Elem; }), List.end());
}
} // namespace

int TNURPeriod::RecordCount(TNURElemType ET) const
{
    switch (ET) {
    case netKotel: return int(mKotels.size());
    case netMazProv: return int(mMazProvs.size());
    case netBak: return int(mBaks.size());
    case netTankStor: return int(mTankStors.size());
    case netTankDeliv: return int(mTankDelivs.size());
    default: return 0;
    }
}

// Null for a bad index or a kind that has no records. The method is const, yet the record it
// returns can be changed; SetStrValue relies on that.
TNURObjectMonth *TNURPeriod::Record(TNURElemType ET, int Ind) const
{
    switch (ET) {
    case netKotel: return RecordAt(mKotels, Ind);
    case netMazProv: return RecordAt(mMazProvs, Ind);
    case netBak: return RecordAt(mBaks, Ind);
    case netTankStor: return RecordAt(mTankStors, Ind);
    case netTankDeliv: return RecordAt(mTankDelivs, Ind);
    default: return nullptr;
    }
}

// Elem must not be null, as its Kind picks the list. There is no check for an existing record, so
// a second call for the same element adds a second one.
void TNURPeriod::AddRecord(TNURObject *Elem)
{
    switch (Elem->Kind()) {
    case netKotel: mKotels.push_back(std::make_unique<TNURKotelMonth>(Elem)); break;
    case netMazProv: mMazProvs.push_back(std::make_unique<TNURMazProvodMonth>(Elem)); break;
    case netBak: mBaks.push_back(std::make_unique<TNURBakMonth>(Elem)); break;
    case netTankStor: mTankStors.push_back(std::make_unique<TNURTankStorageMonth>(Elem)); break;
    case netTankDeliv: mTankDelivs.push_back(std::make_unique<TNURTankDeliveryMonth>(Elem)); break;
    default: break;
    }
}

// All five lists are searched, so the caller need not know the element's kind. This must run
// before the element is destroyed, because the records hold plain pointers to it.
void TNURPeriod::RemoveRecordsOf(const TNURObject *Elem)
{
    RemoveRecords(mKotels, Elem);
    RemoveRecords(mMazProvs, Elem);
    RemoveRecords(mBaks, Elem);
    RemoveRecords(mTankStors, Elem);
    RemoveRecords(mTankDelivs, Elem);
}

void TNURPeriod::ClearRecords()
{
    mKotels.clear();
    mMazProvs.clear();
    mBaks.clear();
    mTankStors.clear();
    mTankDelivs.clear();
}

// The document

TIstokNURData::TIstokNURData()
{
    // The starting temperature for a new document; LoadData replaces it when a stored row is read.
    Temp = TempRezhim.Tn;
    // Alfa searches this table by position, so new rows must keep the temperatures descending and
    // distinct.
    static const TNURAlfa kAlfa[] = {{0, 2.05},   {-5, 1.67},  {-10, 1.45}, {-15, 1.29}, {-20, 1.17}, {-25, 1.08},
                                     {-30, 1.00}, {-35, 0.95}, {-40, 0.90}, {-45, 0.85}, {-50, 0.82}, {-55, 0.80}};
    for (const TNURAlfa &a : kAlfa)
        alfaArr << a;
}

TIstokNURData::~TIstokNURData() = default;

int TIstokNURData::ObjectId()
{
    // The active object wins when the manager exists and the id is positive; otherwise
    // CurrObjectId is used.
    return ObjectsManadger && ObjectsManadger->ActiveObject.Id > 0 ? ObjectsManadger->ActiveObject.Id : CurrObjectId;
}

void TIstokNURData::FreeAll()
{
    // Periods go first because their records point to the elements freed after them.
    Periods.clear();
    Rooms.clear();
    Kotels.clear();
    MazProvods.clear();
    Baks.clear();
    TankStorages.clear();
    TankDeliveries.clear();
    Fuel.clear();
}

void TIstokNURData::LoadData()
{
    FreeAll();
    // A document without an Id has no stored row: it keeps its current field values, and only
    // rooms and fuels are read.
    if (Id > 0) {
        TClientDataSet &ds = DM->cdsDop;
        TCloseOnExit close{ds};
        ds.Close();
        // 23 is the mode for an existing document; SaveData uses the same one to open the row for
        // writing.
        DM->AppServer(QStringLiteral("GetIstokInfo"), {VarRef(Id), VarRef(IdIstok), 0, 0, 23});
        ds.Open();
        Caption = ds.FieldByName("Caption").AsString();
        Year = ds.FieldByName("Year").AsInteger();
        Temp = ds.FieldByName("Temp").AsFloat();
        GeoPlace = ds.FieldByName("GeoPlace").AsInteger();
        IsPodogrSV = ds.FieldByName("IsPodogrSV").AsBoolean();
        IsOhlVupar = ds.FieldByName("IsOhlVupar").AsBoolean();
        IsBakVzruh = ds.FieldByName("IsBakVzruh").AsBoolean();
        I_Vipar = ds.FieldByName("I_Vipar").AsFloat();
        I_IshVoda = ds.FieldByName("I_IshVoda").AsFloat();
        I_par = ds.FieldByName("I_par").AsFloat();
        I_pitvoda = ds.FieldByName("I_pitvoda").AsFloat();
        TW_BefBak = ds.FieldByName("TW_BefBak").AsFloat();
        TW_AftBak = ds.FieldByName("TW_AftBak").AsFloat();
        K_HVO = ds.FieldByName("K_HVO").AsFloat();
        // The percentage is capped at 2, so a stored 5 is used as 2. SaveData applies the same cap
        // to an edited value.
        DutiePercent = std::min(ds.FieldByName("DutiePercent").AsFloat(), 2.0);
        HBN_PersonalCount = ds.FieldByName("HBN_PersonalCount").AsInteger();
        HBN_DushCount = ds.FieldByName("HBN_DushCount").AsInteger();
        HBN_Kdush = ds.FieldByName("HBN_Kdush").AsFloat();
        HBN_Alfa = ds.FieldByName("HBN_Alfa").AsFloat();
        HBN_Tgv = ds.FieldByName("HBN_Tgv").AsFloat();
        DopInfo = ds.FieldByName("DopInfo").AsString();
        // The text is copied out and the row closed before parsing, because FromJSONText may send
        // a server request for each element it reads.
        const QString data = ds.FieldByName("Data").AsString();
        ds.Close();
        FromJSONText(data);
    }
    // Rooms are not part of the saved text, so they come from the server for new and stored
    // documents alike. This method appends without clearing and relies on FreeAll above.
    LoadRooms();
    LoadFuels();
}

void TIstokNURData::LoadRooms()
{
    TClientDataSet &ds = DM->cdsSpisok;
    TCloseOnExit close{ds};
    ds.Close();
    int object = ObjectId(), istok = IdIstok;
    // Item id 0 with mode 10 asks for the source's rooms as a list, where OpenNURItem asks for one
    // item by its id.
    DM->AppServer(QStringLiteral("IstOborud"), {VarRef(object), VarRef(istok), 0, 10});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        auto r = std::make_unique<TNURRoom>(this);
        r->Id = ds.FieldByName("Id").AsInteger();
        r->Name = ds.FieldByName("Name").AsString();
        r->WithPerson = ds.FieldByName("WithPerson").AsBoolean();
        r->Temp = ds.FieldByName("Temp").AsFloat();
        r->Vol = ds.FieldByName("Vol").AsFloat();
        Rooms.push_back(std::move(r));
    }
}

// Appends to Fuel, which FreeAll has emptied. Until this has run FindFuel returns null, and Calc
// then leaves out the items that need a fuel.
void TIstokNURData::LoadFuels()
{
    TWaitScope wait;
    TClientDataSet &ds = DM->cdsDop;
    TCloseOnExit close{ds};
    ds.Close();
    DM->AppServer(QStringLiteral("Toplivo"), {0, 1});
    ds.Open();
    Fuel.reserve(ds.RecordCount());
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TFuel f;
        f.Id = ds.FieldByName("Id").AsInteger();
        f.Caption = ds.FieldByName("Caption").AsString();
        f.Tip = ds.FieldByName("Tip").AsInteger();
        f.Qr = float(ds.FieldByName("Qr").AsFloat());
        f.Tk_sliv = ds.FieldByName("Tk_sliv").AsFloat();
        f.T_hran = ds.FieldByName("T_hran").AsFloat();
        f.R_teplo = ds.FieldByName("R_teplo").AsFloat();
        f.R_holod = ds.FieldByName("R_holod").AsFloat();
        // The indices are the same constants as the boiler's ForsTip, which lets Calc pick the
        // rate directly by that type.
        f.Qmp[nftPar] = ds.FieldByName("Qmp_Par").AsFloat();
        f.Qmp[nftMeh] = ds.FieldByName("Qmp_Meh").AsFloat();
        f.Qmp[nftVoz] = ds.FieldByName("Qmp_Voz").AsFloat();
        f.Qmr = ds.FieldByName("Qmr").AsFloat();
        f.Plot = ds.FieldByName("Plot").AsFloat();
        Fuel << f;
    }
}

bool TIstokNURData::SaveData()
{
    // The cap is put back into the field itself, so the document in memory and the stored row
    // agree after a save.
    DutiePercent = std::min(DutiePercent, 2.0);
    TClientDataSet &ds = DM->cdsDop;
    TCloseOnExit close{ds};
    ds.Close();
    // A document with an Id opens its own row with mode 23; a new one uses mode 22.
    DM->AppServer(QStringLiteral("GetIstokInfo"), {VarRef(Id), VarRef(IdIstok), 0, 0, Id > 0 ? 23 : 22});
    ds.Open();
    ds.Edit();
    // Only what differs from the stored row is written.
    const auto put = [&ds](const char *Field, const QVariant &V) {
        TField &f = ds.FieldByName(Field);
        const QVariant old = f.Value();
        // Strings are compared as text and the rest as numbers. A null in the row counts as
        // different, so a 0 over a null is written, while a 0 over a 0 is not.
        const bool same = !old.isNull() && (V.typeId() == QMetaType::QString ? old.toString() == V.toString() : old.toDouble() == V.toDouble());
        if (!same)
            f.SetValue(V);
    };
    put("Caption", Caption);
    put("Year", Year);
    put("Temp", Temp);
    put("GeoPlace", GeoPlace);
    // Flags are passed as 0 or 1, which suits the numeric comparison in put.
    put("IsPodogrSV", int(IsPodogrSV));
    put("IsOhlVupar", int(IsOhlVupar));
    put("IsBakVzruh", int(IsBakVzruh));
    put("I_Vipar", I_Vipar);
    put("I_IshVoda", I_IshVoda);
    put("I_par", I_par);
    put("I_pitvoda", I_pitvoda);
    put("TW_BefBak", TW_BefBak);
    put("TW_AftBak", TW_AftBak);
    put("K_HVO", K_HVO);
    put("DutiePercent", DutiePercent);
    put("HBN_PersonalCount", HBN_PersonalCount);
    put("HBN_DushCount", HBN_DushCount);
    put("HBN_Kdush", HBN_Kdush);
    put("HBN_Alfa", HBN_Alfa);
    put("HBN_Tgv", HBN_Tgv);
    put("DopInfo", DopInfo);
    // The elements, periods and monthly records share this one text column; the values above have
    // columns of their own.
    put("Data", JSONText());
    // Post only ends the edit in the client dataset; the next call sends the change to the server,
    // and its result is what the caller gets.
    ds.Post();
    return ApplyUpdatesOrShow(ds, QStringLiteral("Проблемы с записью данных"));
}

// Rooms and calculated results are left out: the rooms are read again on loading and Calc rebuilds
// the results. An empty list writes no key, which FromJSONText reads as an empty list.
QString TIstokNURData::JSONText() const
{
    TOrderedJson root = TOrderedJson::Object();
    const auto addList = [&root](const char *Key, const auto &List) {
        if (List.empty())
            return;
        TOrderedJson a = TOrderedJson::Array();
        for (const auto &e : List)
            a.Append(e->AsJSON());
        root.Add(QString::fromLatin1(Key), a);
    };
    if (!Periods.empty()) {
        TOrderedJson periods = TOrderedJson::Array();
        for (const auto &p : Periods) {
            TOrderedJson j = TOrderedJson::Object();
            j.Add(QStringLiteral("month"), p->Month);
            j.Add(QStringLiteral("IsOtop"), p->IsOtop);
            j.Add(QStringLiteral("Temp"), p->VozTemper);
            j.Add(QStringLiteral("Thv"), p->Thv);
            j.Add(QStringLiteral("Hours"), p->Hours);
            j.Add(QStringLiteral("G_HVO"), p->G_HVO);
            j.Add(QStringLiteral("G_Deaer"), p->G_Deaer);
            j.Add(QStringLiteral("R_HVO"), p->R_HVO);
            j.Add(QStringLiteral("R_Deaer"), p->R_Deaer);
            // These keys start with a capital and sit inside a period, unlike the element lists at
            // the root. FromJSONText looks for both spellings exactly as written.
            const auto addRecords = [&j](const char *Key, const auto &List) {
                if (List.empty())
                    return;
                TOrderedJson a = TOrderedJson::Array();
                for (const auto &r : List)
                    a.Append(r->AsJSON());
                j.Add(QString::fromLatin1(Key), a);
            };
            addRecords("Kotels", p->mKotels);
            addRecords("MazProvs", p->mMazProvs);
            addRecords("Baks", p->mBaks);
            addRecords("TankStors", p->mTankStors);
            addRecords("TankDelivs", p->mTankDelivs);
            periods.Append(j);
        }
        root.Add(QStringLiteral("periods"), periods);
    }
    addList("kotels", Kotels);
    addList("mazProvods", MazProvods);
    addList("baks", Baks);
    addList("tankStorages", TankStorages);
    addList("tankDeliveries", TankDeliveries);
    return root.ToText();
}

// Replaces the elements and periods but leaves rooms and fuels alone. IdIstok must already be set,
// since elements that read the server ask for equipment of that source.
void TIstokNURData::FromJSONText(const QString &Text)
{
    Periods.clear();
    Kotels.clear();
    MazProvods.clear();
    Baks.clear();
    TankStorages.clear();
    TankDeliveries.clear();
    // Empty text or text that is not valid JSON gives an empty object, so the document ends up
    // without elements and periods and no error is raised.
    const QJsonObject root = QJsonDocument::fromJson(Text.toUtf8()).object();
    const std::pair<const char *, TNURElemType> kinds[] = {
        {"kotels", netKotel}, {"mazProvods", netMazProv}, {"baks", netBak}, {"tankStorages", netTankStor}, {"tankDeliveries", netTankDeliv}};
    // Elements come before periods because each record looks up its element by id. AppendElement
    // returns null for some kinds, but none of those is in this table.
    for (const auto &[key, kind] : kinds)
        for (const QJsonValue v : root.value(QString::fromLatin1(key)).toArray())
            AppendElement(kind)->FromJSON(v.toObject());
    const std::pair<const char *, TNURElemType> records[] = {
        {"Kotels", netKotel}, {"MazProvs", netMazProv}, {"Baks", netBak}, {"TankStors", netTankStor}, {"TankDelivs", netTankDeliv}};
    for (const QJsonValue pv : root.value(QStringLiteral("periods")).toArray()) {
        // Missing period fields read as 0 or false.
        const QJsonObject o = pv.toObject();
        auto p = std::make_unique<TNURPeriod>(this);
        p->Month = o.value(QStringLiteral("month")).toInt();
        p->IsOtop = o.value(QStringLiteral("IsOtop")).toBool();
        p->VozTemper = o.value(QStringLiteral("Temp")).toDouble();
        p->Thv = o.value(QStringLiteral("Thv")).toDouble();
        p->Hours = o.value(QStringLiteral("Hours")).toDouble();
        p->G_HVO = o.value(QStringLiteral("G_HVO")).toDouble();
        p->G_Deaer = o.value(QStringLiteral("G_Deaer")).toDouble();
        p->R_HVO = o.value(QStringLiteral("R_HVO")).toDouble();
        p->R_Deaer = o.value(QStringLiteral("R_Deaer")).toDouble();
        for (const auto &[key, kind] : records)
            for (const QJsonValue rv : o.value(QString::fromLatin1(key)).toArray()) {
                const QJsonObject r = rv.toObject();
                const int id = r.value(QStringLiteral("Id")).toInt();
                // Null when the document has no element with this id. If two elements of a kind
                // share an id, the record is bound to the first.
                TNURObject *elem = FindElement(kind, id);
                // A record of an element the document lacks stays, unbound.
                std::unique_ptr<TNURObjectMonth> rec;
                // The concrete type decides which parameters FromJSON can fill, so the record must
                // be created before it is read.
                switch (kind) {
                case netKotel: rec = std::make_unique<TNURKotelMonth>(elem); break;
                case netMazProv: rec = std::make_unique<TNURMazProvodMonth>(elem); break;
                case netBak: rec = std::make_unique<TNURBakMonth>(elem); break;
                case netTankStor: rec = std::make_unique<TNURTankStorageMonth>(elem); break;
                default: rec = std::make_unique<TNURTankDeliveryMonth>(elem); break;
                }
                // Set for bound records too, but used in AsJSON only when there is no element.
                rec->StoredId = id;
                rec->FromJSON(r);
                // Ownership moves from the base pointer to the typed list. The casts hold because
                // the switch above created the record from the same kind; the two switches must
                // stay in step.
                switch (kind) {
                case netKotel: p->mKotels.emplace_back(static_cast<TNURKotelMonth *>(rec.release())); break;
                case netMazProv: p->mMazProvs.emplace_back(static_cast<TNURMazProvodMonth *>(rec.release())); break;
                case netBak: p->mBaks.emplace_back(static_cast<TNURBakMonth *>(rec.release())); break;
                case netTankStor: p->mTankStors.emplace_back(static_cast<TNURTankStorageMonth *>(rec.release())); break;
                default: p->mTankDelivs.emplace_back(static_cast<TNURTankDeliveryMonth *>(rec.release())); break;
                }
            }
        // Periods keep the order of the text; SortPeriods is not called here.
        Periods.push_back(std::move(p));
    }
}

// The new element has no id and no records yet; the caller sets both. The returned pointer stays
// valid while the list grows, because the vector holds owners and not the objects, and ends with
// DelElement or FreeAll.
TNURObject *TIstokNURData::AppendElement(TNURElemType ET)
{
    switch (ET) {
    case netKotel: return Kotels.emplace_back(std::make_unique<TNURKotel>(this)).get();
    case netMazProv: return MazProvods.emplace_back(std::make_unique<TNURMazProvod>(this)).get();
    case netBak: return Baks.emplace_back(std::make_unique<TNURBak>(this)).get();
    case netTankStor: return TankStorages.emplace_back(std::make_unique<TNURTankStorage>(this)).get();
    case netTankDeliv: return TankDeliveries.emplace_back(std::make_unique<TNURTankDelivery>(this)).get();
    case netRoom: return Rooms.emplace_back(std::make_unique<TNURRoom>(this)).get();
    default: return nullptr;
    }
}

// The answer is true even for an index outside the list, which changes nothing. The elements stay;
// only the period and its records go.
bool TIstokNURData::DelPeriod(int Index)
{
    if (Index >= 0 && Index < PeriodsCount())
        Periods.erase(Periods.begin() + Index);
    return true;
}

// The document still owns the period; the pointer is good until that period is deleted or the
// document is reloaded.
TNURPeriod *TIstokNURData::GetPeriod(int Index) const
{
    return Index >= 0 && Index < PeriodsCount() ? Periods[size_t(Index)].get() : nullptr;
}

// Ascending by month, with the heating period first within a month: 4 without heating, 4 with
// heating, 3 becomes 3, 4 with, 4 without. Equal periods keep their order. Indices held from
// before the sort may point to other periods.
void TIstokNURData::SortPeriods()
{
    std::stable_sort(Periods.begin(), Periods.end(), [](const auto &a, const auto &b) {
        if (a->Month != b->Month)
            return a->Month < b->Month;
        return a->IsOtop && !b->IsOtop;
    });
}

namespace {
template <class T>
bool EraseElement(std::vector<std::unique_ptr<T>> &List, int Index, TIstokNURData &Doc)
{
    if (Index < 0 || Index >= int(List.size()))
        return false;
    const TNURObject *elem = List[size_t(Index)].get();
    // The records of all periods go before the element, so no record is left pointing to freed
    // memory.
    for (const auto &p : Doc.Periods)
        p->RemoveRecordsOf(elem);
    List.erase(List.begin() + Index);
    return true;
}
template <class T>
TNURObject *FindInList(const std::vector<std::unique_ptr<T>> &List, int Id)
{
    for (const auto &e : List)
        if (e->Id == Id)
            return e.get();
    return nullptr;
}
} // namespace

// Returns true whether or not something was erased, so the result does not tell a bad index from a
// deletion. Monthly values of the element are lost in every period.
bool TIstokNURData::DelElement(TNURElemType ET, int Index)
{
    switch (ET) {
    case netKotel: EraseElement(Kotels, Index, *this); break;
    case netMazProv: EraseElement(MazProvods, Index, *this); break;
    case netBak: EraseElement(Baks, Index, *this); break;
    case netTankStor: EraseElement(TankStorages, Index, *this); break;
    case netTankDeliv: EraseElement(TankDeliveries, Index, *this); break;
    case netRoom: EraseElement(Rooms, Index, *this); break;
    default: break;
    }
    return true;
}

// Takes an element id and not a list position, unlike Object, and also searches the rooms.
TNURObject *TIstokNURData::FindElement(TNURElemType ET, int Id) const
{
    switch (ET) {
    case netKotel: return FindInList(Kotels, Id);
    case netMazProv: return FindInList(MazProvods, Id);
    case netBak: return FindInList(Baks, Id);
    case netTankStor: return FindInList(TankStorages, Id);
    case netTankDeliv: return FindInList(TankDeliveries, Id);
    case netRoom: return FindInList(Rooms, Id);
    default: return nullptr;
    }
}

// Rooms count as 0 here, which makes Object return null for them.
int TIstokNURData::ObjectsCount(TNURElemType ET) const
{
    switch (ET) {
    case netKotel: return int(Kotels.size());
    case netMazProv: return int(MazProvods.size());
    case netBak: return int(Baks.size());
    case netTankStor: return int(TankStorages.size());
    case netTankDeliv: return int(TankDeliveries.size());
    default: return 0;
    }
}

TNURObject *TIstokNURData::Object(TNURElemType ET, int Ind) const
{
    // This test also covers kinds without a case below: their count is 0, so they leave here and
    // the default branch is reached for netTankDeliv alone.
    if (Ind < 0 || Ind >= ObjectsCount(ET))
        return nullptr;
    switch (ET) {
    case netKotel: return Kotels[size_t(Ind)].get();
    case netMazProv: return MazProvods[size_t(Ind)].get();
    case netBak: return Baks[size_t(Ind)].get();
    case netTankStor: return TankStorages[size_t(Ind)].get();
    default: return TankDeliveries[size_t(Ind)].get();
    }
}

QString TIstokNURData::ObjectName(TNURElemType ET, int ObjInd) const
{
    const TNURObject *o = Object(ET, ObjInd);
    return o ? o->GetCaption() : QString();
}

int TIstokNURData::ParamsCount(TNURElemType ET)
{
    // A period has one flag and seven numbers; this 8 must agree with kPeriod and PeriodNumber.
    switch (ET) {
    case netPeriod: return 8;
    case netKotel: return TNURKotelMonth::ParamsCount();
    case netMazProv: return TNURMazProvodMonth::ParamsCount();
    case netBak: return TNURBakMonth::ParamsCount();
    case netTankStor: return TNURTankStorageMonth::ParamsCount();
    case netTankDeliv: return TNURTankDeliveryMonth::ParamsCount();
    default: return 0;
    }
}

QString TIstokNURData::ParamCaption(TNURElemType ET, int ParInd)
{
    static const char *const kPeriod[] = {"Отопительный",
                                          "Продолжительность периода",
                                          "Средняя температура окружающего воздуха, °С",
                                          "Температура холодной воды, °С",
                                          "Средний расход на ХВО за период, т/ч",
                                          "Средний расход на деаэр-ию за период, т/ч",
                                          "Продолжительность работы ХВО, ч",
                                          "Продолжительность работы деаэратора, ч"};
    switch (ET) {
    // The period captions have their own bounds check, as the record classes check only their own
    // indices.
    case netPeriod: return ParInd >= 0 && ParInd < 8 ? QString::fromUtf8(kPeriod[ParInd]) : QString();
    case netKotel: return TNURKotelMonth::ParamCaption(ParInd);
    case netMazProv: return TNURMazProvodMonth::ParamCaption(ParInd);
    case netBak: return TNURBakMonth::ParamCaption(ParInd);
    case netTankStor: return TNURTankStorageMonth::ParamCaption(ParInd);
    case netTankDeliv: return TNURTankDeliveryMonth::ParamCaption(ParInd);
    default: return QString();
    }
}

namespace {
// Index 0 is the heating flag, which is not a number, so the list is shifted by one: ParInd 2
// gives numbers[1], the air temperature. Null for 0 and for anything past 7.
double *PeriodNumber(TNURPeriod &p, int ParInd)
{
    double *numbers[] = {&p.Hours, &p.VozTemper, &p.Thv, &p.G_HVO, &p.G_Deaer, &p.R_HVO, &p.R_Deaer};
    return ParInd >= 1 && ParInd <= 7 ? numbers[ParInd - 1] : nullptr;
}
} // namespace

QString TIstokNURData::GetStrValue(TNURElemType ET, int Period, int ObjInd, int ParInd) const
{
    TNURPeriod *p = GetPeriod(Period);
    if (!p)
        return QString();
    // A period's own values ignore ObjInd; the other kinds use it to choose the record.
    if (ET == netPeriod) {
        // The flag shows as a star or as empty text, and SetStrValue accepts both back.
        if (ParInd == 0)
            return p->IsOtop ? QStringLiteral("*") : QString();
        const double *v = PeriodNumber(*p, ParInd);
        return v ? NURFloatText(*v) : QString();
    }
    const TNURObjectMonth *r = p->Record(ET, ObjInd);
    return r ? r->ValueByIndex(ParInd) : QString();
}

void TIstokNURData::SetStrValue(TNURElemType ET, int Period, int ObjInd, int ParInd, const QString &Value)
{
    TNURPeriod *p = GetPeriod(Period);
    if (!p)
        return;
    if (ET == netPeriod) {
        // Any text other than blanks switches the flag on, even "0"; only blank text switches it
        // off.
        if (ParInd == 0)
            p->IsOtop = !Value.trimmed().isEmpty();
        else if (double *v = PeriodNumber(*p, ParInd))
            NURTextToFloat(Value, *v);
        return;
    }
    // Text that does not parse is dropped without a message and the old value stays, so a caller
    // can read the value back to see what was kept. The results are not recalculated here.
    if (TNURObjectMonth *r = p->Record(ET, ObjInd))
        r->SetValueByIndex(ParInd, Value);
}

// Captions follow the order of TNURPeriodResult::Item; a new heat item has to be added to both at
// the same position.
QString TIstokNURData::ResultParamCaption(int ParInd)
{
    static const char *const kCaptions[] = {"Q помещ, Гкал",   "Q ка, Гкал",      "Q растопка, Гкал", "Q продув, Гкал",
                                            "Q обдув, Гкал",   "Q слив, Гкал",    "Q хран, Гкал",     "Q маз подогр, Гкал",
                                            "Q маз распыл, Гкал", "Q мп обогр, Гкал", "Q баки, Гкал",   "Q хво, Гкал",
                                            "Q хбн, Гкал",     "Q другие, Гкал",  "Q дутье, Гкал"};
    return ParInd >= 0 && ParInd < 15 ? QString::fromUtf8(kCaptions[ParInd]) : QString();
}

QString TIstokNURData::GetResultStrValue(int Period, int ParInd) const
{
    TNURPeriod *p = GetPeriod(Period);
    // The range is tested here because Item clamps: without it index 20 would show the value of
    // Q_dutie.
    if (!p || ParInd < 0 || ParInd > 14)
        return QString();
    return FixedWithSeparator(p->results.Item(ParInd), 2);
}

// The pointer leads into Fuel itself, so it must not be kept across a reload or any change to that
// list. Null means the id is not in the list, which Calc treats as a missing fuel.
const TFuel *TIstokNURData::FindFuel(int IdToplivo) const
{
    for (const TFuel &f : Fuel)
        if (f.Id == IdToplivo)
            return &f;
    return nullptr;
}
