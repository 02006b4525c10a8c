#pragma once
// The norm temperature table of the heat-loss calculator: for each period of the active norm
// document and each network type, the normative supply and return water temperatures of every
// temperature regime (a regime named by its design supply temperature).
#include <QVector>

struct TPeriodRezhimDB
{
    int Id = 0;
    int Rezhim_Pod = 0;   // design supply temperature of the regime
    double Temp_Pod = 0;  // normative supply water temperature of the period
    double Temp_Obr = 0;  // normative return water temperature of the period
};

struct TPeriodNetDB
{
    int Id = 0;  // network type; -1 for a missing entry
    QVector<TPeriodRezhimDB> Rezhims;  // in arrival order
};

struct TPeriodDB
{
    int Id = 0;
    QVector<TPeriodNetDB> Nets;
};

class TPeriodsDB
{
public:
    QVector<TPeriodDB> Periods;

    // Replaces the table by the server's rows (NormTempers mode 111); raises the server's error.
    void LoadFromBase();
    // Sets regime _IdRezhim of network _IdNet of period _IdPeriod, adding what is missing at the
    // end; an existing regime is overwritten.
    void AddItem(int _IdPeriod, int _IdNet, int _IdRezhim, int _Rezh_Pod, double _TP, double _TO);
    // A copy of network _IdNet of period _IdPeriod; Id -1 when either is missing.
    TPeriodNetDB GetNet(int _IdPeriod, int _IdNet) const;
};
