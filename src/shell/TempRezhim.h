#pragma once
// The temperature schedule of the active source and network at the calculation outdoor
// temperature (`TempRezhim`), over a schedule row of a client dataset (server
// IstokNetworkParams mode 50); the arithmetic itself is calc/core/TempSchedule.
#include "calc/core/TempSchedule.h"

class TClientDataSet;

struct TTempRezhim : TTempRezhimCalc
{
    // The schedule row the dataset stands on (absent fields read as 0).
    static TTempGraphRow RowOf(TClientDataSet &_CDS);
    using TTempRezhimCalc::GetG_otop;
    using TTempRezhimCalc::GetTau2GVP;
    double GetTauO1(TClientDataSet &_CDS, bool Tf, double Tn) { return TTempRezhimCalc::GetTauO1(RowOf(_CDS), Tf, Tn); }
    double GetTauO2(TClientDataSet &_CDS, double Tn) { return TTempRezhimCalc::GetTauO2(RowOf(_CDS), UseF, Tn); }
    double GetTauO3(TClientDataSet &_CDS, double Tn) { return TTempRezhimCalc::GetTauO3(RowOf(_CDS), UseF, Tn); }
    double GetG_otop(TClientDataSet &_CDS, double T, double N_otop) { return GetG_otop(RowOf(_CDS), T, N_otop); }
    void GetTau2GVP(TClientDataSet &_CDS, double t, double N_gvp, double &T_gvp, double &G_gvp)
    {
        GetTau2GVP(RowOf(_CDS), t, N_gvp, T_gvp, G_gvp);
    }
    // The schedule at Temp (0 done, 2 or 3 invalid design data); without IsInfo the break point's
    // and the upper cut-off's outdoor temperatures are written back into the row on the server
    // ("Ошибка записи данных температурного графика!" when refused).
    int Calc(TClientDataSet &_CDS, double Temp, bool IsInfo);
    // Reads the schedule row of this record's source and network and recalculates the global
    // TempRezhim at _Temp.
    void Update(double _Temp);
};

// The schedule of the active source and network at the calculation outdoor temperature.
extern TTempRezhim TempRezhim;
