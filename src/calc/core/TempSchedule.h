#pragma once
// Temperature schedule arithmetic of a heat source: supply, return and mixed-water temperatures
// at an outdoor temperature, the break point and the upper cut-off, the heating-water flow of a
// heating system and the return temperature behind a parallel hot-water heater; the actual
// (measured) schedule as a list of points. Widget-free and SQL-free: the client and the stand-in
// server both use it.
#include "platform/core/TextError.h"
#include <QString>
#include <QVector>

// Non-physical schedule data: a bounded search found no answer. The text is for the user.
class ETempScheduleError : public ETextError
{
public:
    using ETextError::ETextError;
};

// One stored schedule row of a source and network type.
struct TTempGraphRow
{
    double Tnvoz = 0;      // design outdoor temperature
    double Tvvoz = 0;      // design indoor temperature
    double Tvod_p = 0;     // design supply temperature
    double Tvod_o = 0;     // design return temperature
    double Tvod_vhod = 0;  // design temperature entering the heating systems (after mixing)
    double Tvod_ns = 0;    // supply temperature of the lower cut-off (break point); 0 none
    double Tvod_vs = 0;    // supply temperature of the upper cut-off; 0 none
    bool UseTfact = false; // use Tfact when the outdoor temperature equals Tnfact
    double Tfact = 0;
    double Tnfact = 0;
};

// The schedule at one outdoor temperature; fields as the client's global record has them.
struct TTempRezhimCalc
{
    int IdIstok = 0;
    int IdNetwork = 0;
    double Tn = 0;
    double Tnvoz_or = 0;
    double Tvnvoz_r_ist = 0;
    double Tau1o_r = 0;
    double Tau2o_r = 0;
    double Tau3o_r = 0;
    double Tau1o_ns = 0;
    double Tau1g_r = 0;
    double Tau1o_vs = 0;
    double Tau1o = 0;
    double Tau2o = 0;
    double Tau3o = 0;
    double Tau2g_r = 0;
    double Tn_ns = 0;
    double Tn_vs = 0;
    double Tau2v_r = 0;
    double Qo_ot_izl = 0;
    double Tn_izl = 0;
    double Tn_vsr = 0;
    bool UseF = false;

    // Supply temperature at relative load Q over the record's design fields.
    double TauByLoad(double Q) const;
    // The relative load at which the supply temperature is tau; raises on non-physical data.
    double GetQ(double tau) const;
    // Supply temperature at Tn: the actual one with Tf, else the formula within the cut-offs.
    static double GetTauO1(const TTempGraphRow &r, bool Tf, double Tn);
    // Return temperature at constant flow; raises on non-physical data.
    static double GetTauO2(const TTempGraphRow &r, bool UseF, double Tn);
    // Temperature entering the heating systems after mixing.
    static double GetTauO3(const TTempGraphRow &r, bool UseF, double Tn);
    // Heating-water flow (t/h) of a heating system of design load N_otop (Mcal/h) at outdoor T.
    double GetG_otop(const TTempGraphRow &r, double T, double N_otop) const;
    // Return temperature and flow behind a parallel hot-water heater of load N_gvp at outdoor t;
    // raises on non-physical data.
    void GetTau2GVP(const TTempGraphRow &r, double t, double N_gvp, double &T_gvp, double &G_gvp) const;
    // The schedule at Temp: 0 done, 2 design supply or return temperature not above 0, 3 design
    // indoor temperature not above Temp. Raises on non-physical data (a failed search).
    int Calc(const TTempGraphRow &r, double Temp);
};

// One point of an actual schedule.
struct TFactTemp
{
    double NV = 0;  // outdoor temperature
    double Pod = 0; // supply temperature
    double OIn = 0; // temperature entering the heating systems
    double Obr = 0; // return temperature
    void Init() { *this = TFactTemp(); }
};

// An actual schedule, warmest point first, stored as JSON text {"Temps": [...]}.
struct TFactRezhim
{
    QVector<TFactTemp> temps;

    void Clear() { temps.clear(); }
    // Appends a point of zeros; its index.
    int Add();
    void Delete(int _Ind);
    // Moves the point at _Ind to its place in descending order of NV; its new index.
    int Update(int _Ind);
    void LoadFromJSON(const QString &_JSONStr);
    QString AsJSON() const;
    int Count() const { return int(temps.size()); }
    // The point itself, for editing in place; none out of range.
    TFactTemp *Temp(int _Ind) { return _Ind >= 0 && _Ind < temps.size() ? &temps[_Ind] : nullptr; }
    // Supply temperature at _NV, interpolated (extrapolated beyond the ends); 0 without points.
    double GetTempP(double _NV) const;
};
