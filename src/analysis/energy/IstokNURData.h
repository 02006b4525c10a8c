#pragma once
// An own-needs norm document of a boiler house: its parameters, the periods (months) with the
// monthly figures of every item of the source's equipment, the fuel list and the 15 heat items
// of every period worked out by Calc. The equipment is read from the server by id; only the fuel
// delivery tanks live in the document. Stored as one record of the source (GetIstokInfo) with
// the periods and equipment ids as one JSON text in Data.
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

enum TNURElemType { netNil, netPeriod, netKotel, netMazProv, netBak, netRoom, netTankStor, netTankDeliv };
enum TNURKotelType { nktNil, nktVoda, nktPar };
enum TNURForsunkaType { nftPar, nftMeh, nftVoz };
enum TNURProkladkaType { ntpTonnel, ntpKanal, ntpPomesch, ntpNadzem };
enum TNURTankType { nttMet, nttMetIzol, nttPodzem };
enum TNURGeoPlace { ngpUgPoyas, ngpSevPoyas, ngpSibir };
enum TFuelType { ftMazut, ftCoal, ftGas };

class QJsonObject;
class TOrderedJson;
class TIstokNURData;

struct TFuel
{
    int Id = 0;
    QString Caption;
    float Qr = 0;
    int Tip = ftMazut;
    double Tk_sliv = 0, T_hran = 0, R_teplo = 0, R_holod = 0, Plot = 0;
    double Qmp[3] = {0, 0, 0};
    double Qmr = 0;
};

struct TNURAlfa
{
    qint8 T = 0;
    double Alfa = 0;
};

// One element of the document: an item of the source's equipment (by its server id) or a
// delivery tank of the document.
class TNURObject
{
public:
    explicit TNURObject(TIstokNURData *Owner) : owner(Owner) {}
    virtual ~TNURObject() = default;
    TNURObject(const TNURObject &) = delete;
    TNURObject &operator=(const TNURObject &) = delete;
    virtual TNURElemType Kind() const = 0;
    // Reads the item from the server; the base reads nothing.
    virtual void LoadFromBase() {}
    virtual TOrderedJson AsJSON() const;
    // Reads "Id", then the item from the server.
    virtual void FromJSON(const QJsonObject &JObj);
    QString GetCaption() const { return Name; }

    TIstokNURData *owner;
    int Id = 0;
    QString Name;
};

class TNURKotel : public TNURObject
{
public:
    using TNURObject::TNURObject;
    TNURElemType Kind() const override { return netKotel; }
    void LoadFromBase() override;
    int Tip = nktPar;
    int ForsTip = nftPar;
    int IdToplivo = 0;
    int ProduvType = 0;
    double RashodDo12_Otop = 0, RashodDo12_Neotop = 0, RashodPosle12_Otop = 0, RashodPosle12_Neotop = 0;
    double Q5 = 0, Q_pasp = 0;
};

class TNURMazProvod : public TNURObject
{
public:
    using TNURObject::TNURObject;
    TNURElemType Kind() const override { return netMazProv; }
    void LoadFromBase() override;
    double L = 0, D = 0, q = 0;
    int Prokladka = ntpTonnel;
};

class TNURBak : public TNURObject
{
public:
    using TNURObject::TNURObject;
    TNURElemType Kind() const override { return netBak; }
    void LoadFromBase() override;
    double q = 0, F = 0, Tg = 0;
};

class TNURTankStorage : public TNURObject
{
public:
    using TNURObject::TNURObject;
    TNURElemType Kind() const override { return netTankStor; }
    void LoadFromBase() override;
    int IdToplivo = 0;
    double F = 0, V = 0;
    int Tip = nttMet;
    double K = 0;
};

class TNURTankDelivery : public TNURObject
{
public:
    using TNURObject::TNURObject;
    TNURElemType Kind() const override { return netTankDeliv; }
    TOrderedJson AsJSON() const override;
    void FromJSON(const QJsonObject &JObj) override;
    int IdToplivo = 0;
    double K = 0;
};

class TNURRoom : public TNURObject
{
public:
    using TNURObject::TNURObject;
    TNURElemType Kind() const override { return netRoom; }
    bool WithPerson = true;
    double Temp = 0, Vol = 0;
    double Q = 0; // heating load, Gcal/h, filled by Calc
};

// One element's figures in one period.
class TNURObjectMonth
{
public:
    explicit TNURObjectMonth(TNURObject *Elem) : Elem(Elem) {}
    virtual ~TNURObjectMonth() = default;
    TNURObjectMonth(const TNURObjectMonth &) = delete;
    TNURObjectMonth &operator=(const TNURObjectMonth &) = delete;
    // Text of parameter Ind; empty outside the class's parameters.
    virtual QString ValueByIndex(int Ind) const;
    // False, changing nothing, when the text does not convert or Ind is outside.
    virtual bool SetValueByIndex(int Ind, const QString &Value);
    TOrderedJson AsJSON() const;
    void FromJSON(const QJsonObject &JObj);

    TNURObject *Elem; // not owned; none when the stored record names an element the document lacks
    int StoredId = 0; // the element id the record was read with

protected:
    struct TParamRef
    {
        const char *Key;
        double *D = nullptr;
        quint8 *B = nullptr;
    };
    // The class's parameters in index order.
    virtual QVector<TParamRef> Params() = 0;
    QVector<TParamRef> ConstParams() const { return const_cast<TNURObjectMonth *>(this)->Params(); }
};

class TNURKotelMonth : public TNURObjectMonth
{
public:
    using TNURObjectMonth::TNURObjectMonth;
    static int ParamsCount() { return 8; }
    static QString ParamCaption(int Ind);
    double B = 0;
    quint8 KolRastopGor = 0, KolRastopHol = 0;
    double KolChasov = 0, G_ki = 0, Mp = 0, Bm = 0, Q = 0;

protected:
    QVector<TParamRef> Params() override;
};

class TNURMazProvodMonth : public TNURObjectMonth
{
public:
    using TNURObjectMonth::TNURObjectMonth;
    static int ParamsCount() { return 1; }
    static QString ParamCaption(int Ind);
    double R = 0;

protected:
    QVector<TParamRef> Params() override;
};

class TNURBakMonth : public TNURObjectMonth
{
public:
    using TNURObjectMonth::TNURObjectMonth;
    static int ParamsCount() { return 2; }
    static QString ParamCaption(int Ind);
    quint8 Kol = 0;
    double Rb = 0;

protected:
    QVector<TParamRef> Params() override;
};

class TNURTankStorageMonth : public TNURObjectMonth
{
public:
    using TNURObjectMonth::TNURObjectMonth;
    static int ParamsCount() { return 2; }
    static QString ParamCaption(int Ind);
    double M = 0, R = 0;

protected:
    QVector<TParamRef> Params() override;
};

class TNURTankDeliveryMonth : public TNURObjectMonth
{
public:
    using TNURObjectMonth::TNURObjectMonth;
    static int ParamsCount() { return 2; }
    static QString ParamCaption(int Ind);
    double T_n = 0, M = 0;

protected:
    QVector<TParamRef> Params() override;
};

// The 15 heat items of a period, Gcal.
struct TNURPeriodResult
{
    double Q_pomesch = 0, Q_KA = 0, Q_rastop = 0, Q_produv = 0, Q_obduv = 0, Q_msliv = 0, Q_mhran = 0, Q_mpodogr = 0,
           Q_mraspul = 0, Q_mprovod = 0, Q_bak = 0, Q_hvo = 0, Q_hbn = 0, Q_other = 0, Q_dutie = 0;
    void Init() { *this = TNURPeriodResult(); }
    double &Item(int Ind);
};

class TNURPeriod
{
public:
    explicit TNURPeriod(TIstokNURData *Owner) : owner(Owner) {}
    TIstokNURData *owner;
    TNURPeriodResult results;
    std::vector<std::unique_ptr<TNURKotelMonth>> mKotels;
    std::vector<std::unique_ptr<TNURMazProvodMonth>> mMazProvs;
    std::vector<std::unique_ptr<TNURBakMonth>> mBaks;
    std::vector<std::unique_ptr<TNURTankStorageMonth>> mTankStors;
    std::vector<std::unique_ptr<TNURTankDeliveryMonth>> mTankDelivs;
    int Month = 1;
    bool IsOtop = true;
    double Hours = 0, VozTemper = 0, Thv = 0, G_HVO = 0, G_Deaer = 0, R_HVO = 0, R_Deaer = 0;

    // The monthly records of a kind (none for other kinds).
    int RecordCount(TNURElemType ET) const;
    TNURObjectMonth *Record(TNURElemType ET, int Ind) const;
    // Appends a zero record of the element's kind bound to it.
    void AddRecord(TNURObject *Elem);
    // Removes the records bound to Elem.
    void RemoveRecordsOf(const TNURObject *Elem);
    void ClearRecords();
};

class TIstokNURData
{
public:
    TIstokNURData();
    ~TIstokNURData();
    TIstokNURData(const TIstokNURData &) = delete;
    TIstokNURData &operator=(const TIstokNURData &) = delete;

    int Id = 0;
    int IdIstok = 0;
    QString Caption;
    int Year = 0;
    QString DopInfo;
    double Temp = 0;
    int GeoPlace = ngpSevPoyas;
    bool IsPodogrSV = false, IsOhlVupar = false, IsBakVzruh = false;
    double I_Vipar = 0, I_IshVoda = 0, I_par = 0, I_pitvoda = 0, TW_BefBak = 0, TW_AftBak = 0, K_HVO = 0, DutiePercent = 0;
    int HBN_PersonalCount = 0, HBN_DushCount = 0;
    double HBN_Kdush = 0, HBN_Alfa = 0, HBN_Tgv = 0;

    std::vector<std::unique_ptr<TNURPeriod>> Periods;
    std::vector<std::unique_ptr<TNURKotel>> Kotels;
    std::vector<std::unique_ptr<TNURMazProvod>> MazProvods;
    std::vector<std::unique_ptr<TNURBak>> Baks;
    std::vector<std::unique_ptr<TNURTankStorage>> TankStorages;
    std::vector<std::unique_ptr<TNURTankDelivery>> TankDeliveries;
    std::vector<std::unique_ptr<TNURRoom>> Rooms;
    QVector<TFuel> Fuel;
    QVector<TNURAlfa> alfaArr;
    // Off: elements read from JSON keep only what the text holds (no server is asked).
    bool ReadsServer = true;

    // The document Id (none: a new one) with the source's rooms and the fuel list.
    void LoadData();
    // Writes the document; a new one takes the id the server gives it. False when the server
    // refused the write ("Проблемы с записью данных" shown).
    bool SaveData();
    // The JSON text of Data, and the document built from one (elements and periods replaced).
    QString JSONText() const;
    void FromJSONText(const QString &Text);

    bool DelPeriod(int Index);
    TNURPeriod *GetPeriod(int Index) const;
    int PeriodsCount() const { return int(Periods.size()); }
    void SortPeriods();
    bool DelElement(TNURElemType ET, int Index);
    TNURObject *FindElement(TNURElemType ET, int Id) const;
    int ObjectsCount(TNURElemType ET) const;
    TNURObject *Object(TNURElemType ET, int Ind) const;
    QString ObjectName(TNURElemType ET, int ObjInd) const;
    static int ParamsCount(TNURElemType ET);
    static QString ParamCaption(TNURElemType ET, int ParInd);
    QString GetStrValue(TNURElemType ET, int Period, int ObjInd, int ParInd) const;
    void SetStrValue(TNURElemType ET, int Period, int ObjInd, int ParInd, const QString &Value);
    static int ResultParamsCount() { return 15; }
    static QString ResultParamCaption(int ParInd);
    QString GetResultStrValue(int Period, int ParInd) const;

    // The fuel with that id; none when the list lacks it.
    const TFuel *FindFuel(int IdToplivo) const;
    // The heating correction factor at the outdoor temperature T.
    double Alfa(double T) const;
    // The room loads and the 15 items of every period.
    void Calc();

    // The dialogs that grow the document; true when it changed.
    bool AddPeriod();
    bool AddElement(TNURElemType ET);
    bool AddTankDelivery();
    // A new element of a kind, appended to its list (none for other kinds).
    TNURObject *AppendElement(TNURElemType ET);

    // The object the source lies in, for the equipment calls.
    static int ObjectId();

private:
    void FreeAll();
    void LoadRooms();
    void LoadFuels();
};

// Number texts as the document shows them: 15 significant digits, the locale's separator; a
// text read with either separator, false when it is no number.
QString NURFloatText(double V);
bool NURTextToFloat(const QString &Text, double &V);
