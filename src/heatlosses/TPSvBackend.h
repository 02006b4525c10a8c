#pragma once
// What the heat-loss calculator reads from outside: its server calls and the client state it
// uses (active source and network, selections, settings, busy window). The program's backend
// goes through DM->AppServer and the objects manager (TTPSvAppBackend); tests record calls on a
// fake. Every failing call raises (ETextError or another std::exception).
#include "heatlosses/PlotnostUnit.h"
#include "heatlosses/TPPeriodsDB.h"
#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

struct TTPSvLayerRow
{
    int Id = 0, IdBase = 0;
    QString Caption;
};

struct TTPSvIstokRow
{
    int Id = 0;
    QString Caption;
};

// One network record of a source in a layer (Istochniki with a negative source id).
struct TTPSvNetRow
{
    int TipSetei = 0;
    QString NaznCap;
    int BaseNazn = 0, KolChasov = 0;
};

// The schedule row of a source and layer (IstokNetworkParams mode 50).
struct TTPSvGrafikRow
{
    QString TextP, TextO;
    double Tvod_p = 0, Tvod_o = 0, Tnvoz = 0;
};

// A period of the active norm document (NormTempers mode 10).
struct TTPSvPeriodRow
{
    int Id = 0, Month = 0;
    QString Period;
    int KolChasov = 0;
    double Temp_Grunt = 0, Temp_Voz = 0, TempHolodVoda = 0;
    bool IsOtop = false, Zapolnenie = false, Ispitanie = false, SredneGod = false;
};

struct TTPSvVolumesRow
{
    double ZSO = 0, VNV = 0, VVV = 0;
};

// A pipe section of Stat mode 200.
struct TTPSvStatRow
{
    int Prin = 0, AllYear = 1;
    bool IsPipeP = true;
    double DiamP = 0, DlinaP = 0;
    bool IsPipeO = true;
    double DiamO = 0, DlinaO = 0;
};

// One end node of a section as UchProkladka mode 10 gives it (suffix _NU or _KU).
struct TTPSvUchEnd
{
    int Tip = 0;
    QString Cod, ShortCap, Number, Block, Structure, AbonNumber;
};

// The caption of a section's end: a consumer's address (potrTip its element type), else the
// node's code.
QString UchEndCaption(const TTPSvUchEnd &e, int potrTip);

// A pipe section of UchProkladka mode 10, with the fields the period summary reads too.
struct TTPSvUchRow
{
    int Id = 0;
    QString Cod;
    int Prin = 0, UchType = 1, Prokladka = 0;
    double KoefNormPoteriP = 1, NormTeploPoteriP = 0, KoefNormPoteriO = 1, NormTeploPoteriO = 0;
    bool IsPipeP = true, IsPipeO = true;
    double DiamP = 0, DiamO = 0, DlinaP = 0, DlinaO = 0, RashodP = 0, RashodO = 0;
    QString IspDiam;
    double UDiamP = 0, UDiamO = 0;  // the diameters of the chosen kind, mm
    double SysVolume = 0;           // the system volume the server attributes to the section, m3
    TTPSvUchEnd NU, KU;
    // The stored results of the heat-loss request (Mcal/h and m3/h, or of a month's hours when
    // UsedChasi), the owner's caption, the commissioning date and the row's hours factor.
    bool UsedChasi = false;
    double TeploPoteriP = 0, TeploPoteriO = 0;
    double NormUtechP = 0, NormUtechO = 0, NormUtechTP = 0, NormUtechTO = 0, SysUtech = 0, SysUtechT = 0;
    QString PrinCap;
    QDate DataVvoda;
    int KolChasov = 1;
};

// One source and layer of the loss computation over many (CalcUchTeploPoteriAll): its parameter
// objects, one per pass (the annual one, then the heating season's).
struct TTPSvLossItem
{
    int IdIstok = 0, IdLayer = 0;
    QStringList Params;
};

// What one item gave: per pass run its code and its sections of that pass's mode (UchType 1 for
// the first pass, 2 for the second); Failed when a call failed, with the text.
struct TTPSvLossAnswer
{
    struct TPass
    {
        int Code = 0;
        QVector<TTPSvUchRow> Rows;
    };
    QVector<TPass> Passes;
    bool Failed = false;
    QString Error;
};

// The settings the calculator reads (ParamSet and TempRezhim in the program).
struct TTPSvSettings
{
    double Tn = 0;          // current outdoor temperature
    int UchVvod = 0;        // default commissioning year of a section
    bool TPNullRash = false;
    double DolMasRash = 0;  // share of the flow lost by the supply pipe
    double UtechKoef = 0;   // normative leakage, share of the volume per hour
    bool NeedSys = false;   // the period summary asks for the systems' volumes too
};

class TTPSvBackend
{
public:
    virtual ~TTPSvBackend() = default;

    // --- server calls ---
    virtual QVector<TPlotnost_DB_Rec> PlotnostVoda() = 0;
    virtual void LoadPeriodsDB(TPeriodsDB &db) = 0;
    virtual QVector<TTPSvLayerRow> NetWorkTypes() = 0;
    virtual void GetNormTempersPodPom(double &tempPomesch, double &tempPodval) = 0;
    virtual QVector<TTPSvIstokRow> GetIstokChilds(int idIstok) = 0;
    virtual QVector<TTPSvNetRow> Istochniki(int idIstok, int idLayer) = 0;
    // Istochniki of every listed source in the layer, by source; one server call in the program.
    virtual QHash<int, QVector<TTPSvNetRow>> IstochnikiAll(const QVector<int> &sources, int idLayer);
    virtual TTPSvGrafikRow IstokNetworkParams(int idIstok, int idLayer) = 0;
    virtual QVector<TTPSvPeriodRow> NormTempers() = 0;
    // The first row; none when the server answered no rows.
    virtual std::optional<TTPSvVolumesRow> CalcPotrObem(int idLayer, int idIstok, const QString &potrs, int mode) = 0;
    virtual QVector<TTPSvStatRow> Stat(int idLayer, int idIstok, const QString &pipes) = 0;
    virtual double SARZ(int idLayer, int idIstok) = 0;
    virtual int CalcUchTeploPoteri(int idIstok, int idLayer, const QString &params) = 0;
    virtual QVector<TTPSvUchRow> UchProkladka(int idLayer, int idIstok) = 0;
    // CalcUchTeploPoteri of each item's passes in turn, each followed by UchProkladka's rows of the
    // pass's mode; the program makes it one server call. With stopAtCode a code 1 or 2 ends that
    // source's passes and later items and a failed call fails its item only; without it every
    // pass runs and the first failure raises. With sumsOnly a row needs only the fields the
    // calculator's sums read (Id, Prin, UchType, Prokladka, the norms and their coefficients).
    virtual QVector<TTPSvLossAnswer> CalcUchTeploPoteriAll(const QVector<TTPSvLossItem> &items, bool stopAtCode, bool sumsOnly);
    // The rows of UchProkladka of every listed source in the layer, by source; the program reads
    // them in one server call.
    virtual QHash<int, QVector<TTPSvUchRow>> UchProkladkaAll(int idLayer, const QVector<int> &sources);
    // The same rows given to `row` one at a time with their source, each source's rows in order;
    // the program gives them as they arrive, while the server still reads the later ones (the
    // row is valid during the call only).
    virtual void UchProkladkaEach(int idLayer, const QVector<int> &sources, const std::function<void(int idIstok, const TTPSvUchRow &row)> &row);
    // The reads of a run for every listed source and layer at once (Istochniki,
    // IstokNetworkParams, CalcPotrObem with potrs and potrMode, Stat with pipes, SARZ): the
    // program makes them one server call and answers those calls from it until DropReadsAhead;
    // a call it does not hold, or a failed read ahead, goes to the server as before.
    virtual void ReadAhead(const QVector<int> &, const QVector<int> &, const QString &, int, const QString &) {}
    virtual void DropReadsAhead() {}
    // The consumer's full flow of the user's last calculation, t/h.
    virtual double GetFullPotrRashod(int idPotr) = 0;
    // The organisations (Organiz 0, 1): Id and caption.
    virtual QVector<TTPSvIstokRow> Organizations() { return {}; }

    // --- client state ---
    virtual TTPSvIstokRow ActiveIstok() = 0;  // Id -1 when none
    virtual int ActiveNetworkId() = 0;        // 0: every network type
    // Selected boiler houses, then selected central substations, in array order.
    virtual QVector<TTPSvIstokRow> SelectedIstoks() = 0;
    virtual QVector<int> SelectedPotrs() = 0;
    virtual QVector<int> SelectedPipes() = 0;
    virtual bool IsPipeSelected(int id) = 0;
    virtual TTPSvSettings Settings() = 0;
    // The message box of a missing norm document.
    virtual void ShowMessage(const QString &text) = 0;
    virtual void PauseSynhro(bool pause) = 0;
    virtual void ShowWait() = 0;
    virtual void HideWait() = 0;
    virtual void SetProgressMax(int max) = 0;
    virtual void ResetProgress() = 0;
    virtual void StepProgress() = 0;
};

// The program's backend: DM->AppServer, the objects manager, ParamSet, TempRezhim, the wait window.
class TTPSvAppBackend : public TTPSvBackend
{
public:
    QVector<TPlotnost_DB_Rec> PlotnostVoda() override;
    void LoadPeriodsDB(TPeriodsDB &db) override;
    QVector<TTPSvLayerRow> NetWorkTypes() override;
    void GetNormTempersPodPom(double &tempPomesch, double &tempPodval) override;
    QVector<TTPSvIstokRow> GetIstokChilds(int idIstok) override;
    QVector<TTPSvNetRow> Istochniki(int idIstok, int idLayer) override;
    QHash<int, QVector<TTPSvNetRow>> IstochnikiAll(const QVector<int> &sources, int idLayer) override;
    TTPSvGrafikRow IstokNetworkParams(int idIstok, int idLayer) override;
    QVector<TTPSvPeriodRow> NormTempers() override;
    std::optional<TTPSvVolumesRow> CalcPotrObem(int idLayer, int idIstok, const QString &potrs, int mode) override;
    QVector<TTPSvStatRow> Stat(int idLayer, int idIstok, const QString &pipes) override;
    double SARZ(int idLayer, int idIstok) override;
    int CalcUchTeploPoteri(int idIstok, int idLayer, const QString &params) override;
    QVector<TTPSvUchRow> UchProkladka(int idLayer, int idIstok) override;
    QVector<TTPSvLossAnswer> CalcUchTeploPoteriAll(const QVector<TTPSvLossItem> &items, bool stopAtCode, bool sumsOnly) override;
    QHash<int, QVector<TTPSvUchRow>> UchProkladkaAll(int idLayer, const QVector<int> &sources) override;
    void UchProkladkaEach(int idLayer, const QVector<int> &sources, const std::function<void(int idIstok, const TTPSvUchRow &row)> &row) override;
    void ReadAhead(const QVector<int> &sources, const QVector<int> &layers, const QString &potrs, int potrMode, const QString &pipes) override;
    void DropReadsAhead() override;
    double GetFullPotrRashod(int idPotr) override;
    QVector<TTPSvIstokRow> Organizations() override;
    TTPSvIstokRow ActiveIstok() override;
    int ActiveNetworkId() override;
    QVector<TTPSvIstokRow> SelectedIstoks() override;
    QVector<int> SelectedPotrs() override;
    QVector<int> SelectedPipes() override;
    bool IsPipeSelected(int id) override;
    TTPSvSettings Settings() override;
    void ShowMessage(const QString &text) override;
    void PauseSynhro(bool pause) override;
    void ShowWait() override;
    void HideWait() override;
    void SetProgressMax(int max) override;
    void ResetProgress() override;
    void StepProgress() override;

private:
    struct TReadAhead;
    struct TReadsAhead;
    std::shared_ptr<TReadsAhead> fAhead;
    // The reads ahead of the source and layer; none when not held.
    const TReadAhead *Ahead(int idIstok, int idLayer) const;
};
