#pragma once
// The normative heat-loss calculator: water volumes, filling, testing, leakage, drains and the
// insulation losses of the pipe sections, per source, network layer and period of the active
// norm document. Widget-free: everything outside comes through a TTPSvBackend.
#include "heatlosses/PlotnostUnit.h"
#include "heatlosses/TPPeriodsDB.h"
#include "heatlosses/TPSvBackend.h"
#include <QJsonObject>
#include <QStringList>
#include <QVector>

struct TTPNetworkRec
{
    int Id = 0;
    QString Cap;
    int Base = 0;
};

struct TTPPeriodRec
{
    int Id = 0;
    QString Cap;
    int KolChasov = 0;
    double TempVozd = 0, TempGrunt = 0;
    bool isOtop = false, isZap = false, isIsp = false;
    double tHol = 0;
};

struct TTPNetwordPeriodRec
{
    double tempP = 0, tempO = 0;
    double Gut = 0, Qut = 0;
    double Gzap = 0, Gisp = 0, Qzap = 0, Qisp = 0;
    double GSARZ = 0, QSARZ = 0;
    double Quch = 0;
    double Summ = 0;  // written by the owner window
};

struct TTPVolumeRec
{
    double VZ = 0, Vvv = 0, Vnv = 0, Vs = 0, Vug = 0, Vul = 0, Votop = 0, Vnootop = 0;
};

struct TTPTempRec
{
    double TotP = 0, TotO = 0, TotH = 0, TotG = 0, TotV = 0;
};

struct TTPIstRezhim
{
    double Tau1o_r = 0, Tau2o_r = 0, Tn = 0;
    bool Inter = false;
};

struct TTPNetworkParams
{
    int NetIndex = -1;  // index of the layer in the calculator's networks
    int IdTipSetei = 0, BaseNazn = 0;
    QString CapTipSetei;
    int KolChasov = 0;
    QString Grafik;
    TTPVolumeRec Volume;
    TTPTempRec Tempers;
    TTPIstRezhim TempRezhim;
    QVector<TTPNetwordPeriodRec> Periods;
};

struct TTPIstItemRec
{
    int Id = 0;
    QString Caption;
    QVector<TTPNetworkParams> Networks;
};

enum TTPIstoksFilter { ifActive, ifDepends, ifSelect };
enum TTPPotrsFilter { ptfAll, ptfSelect };
enum TTPPipesFilter { ppfAll, ppfSelect };

class TTPSvCalculator
{
public:
    // The density table is loaded here; a failing load leaves it empty (every density 0).
    explicit TTPSvCalculator(TTPSvBackend &backend);

    TTPIstoksFilter istoksFilter = ifActive;
    TTPPotrsFilter potrsFilter = ptfAll;
    TTPPipesFilter pipesFilter = ppfAll;
    QVector<int> Prins;
    double TempZap = 45.0, TempIsp = 45.0;
    double tempPodval = 0, tempPomesch = 0;
    QString selPipes;
    QVector<TTPPeriodRec> periods;  // the annual row last
    QVector<TTPNetworkRec> networks;
    QVector<TTPIstItemRec> istoks;
    QStringList *InfoLines = nullptr;

    int Nzap = 0, Nisp = 0, Notop = 0, Nnootop = 0;
    int kolChasOtop = 0, kolChasL = 0, kolChasZ = 0, kolChasI = 0;
    double pZap = 0, pIsp = 0, THzap = 0, THisp = 0;
    TPlotnost_DB_Table plotnost_DB;

    void Calc();
    void AddPrin(int _Id) { Prins.push_back(_Id); }
    bool IsNeedPrin(int _Id) const { return Prins.isEmpty() || Prins.contains(_Id); }
    void CalcUchQZap(double _Vol, double &Q, double &Qm) const;
    void CalcUchQIsp(double _Vol, double &Q, double &Qm) const;

    TTPSvBackend &Backend() const { return fBackend; }
    // The layer record of a source's layer entry.
    const TTPNetworkRec &NetData(const TTPNetworkParams &n) const { return networks[n.NetIndex]; }
    // The parameter object of one CalcUchTeploPoteri request (annual or heating season).
    QString LossRequest(const TTPNetworkParams &net, bool heating) const;
    QJsonObject LossParams(const TTPNetworkParams &net, bool heating) const;

private:
    TTPSvBackend &fBackend;
    TPeriodsDB fPeriodsDB;
    TTPSvSettings fSettings;

    void Line(const QString &text) const;
    void Stamped(const QString &text) const;
    void LoadNetworks();
    void LoadIstoks();
    void LoadPeriods();
    // A source's steps but its insulation losses; false when the source failed.
    bool CalcIstok(TTPIstItemRec &ist);
    // The insulation losses of every source computed by the server in one call, then each
    // source's lines (kept apart meanwhile) and its insulation losses in source order.
    void CalcInsulations(const std::vector<QStringList> &lines, const std::vector<bool> &done);
    void CalcSysVolumes(TTPIstItemRec &ist, TTPNetworkParams &net);
    // CalcPotrObem's consumer text of the run's filters, and its mode.
    QString PotrsText(int &mode) const;
    void CalcPipeVolumes(TTPIstItemRec &ist, TTPNetworkParams &net);
    void CalcFilling(TTPIstItemRec &ist, TTPNetworkParams &net, bool testing);
    void CalcLeaks(TTPIstItemRec &ist, TTPNetworkParams &net);
    // False when the drains of the remaining layers are skipped.
    bool CalcDrains(TTPIstItemRec &ist, TTPNetworkParams &net);
    // The insulation losses of a layer from the server's answer for it; false when those of the
    // remaining layers are skipped.
    bool CalcInsulation(TTPIstItemRec &ist, TTPNetworkParams &net, const TTPSvLossAnswer &answer);
};
