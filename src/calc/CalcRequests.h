#pragma once
// The calculation requests: the parameter dialog, the sources, the data check of each source in
// the message panel, the server's calculation with its options text, the result's message, the
// labels, the refresh registry and the kind's colouring. Everything they report goes to the
// message panel or a message box.
#include "viewmodes/ViewModes.h"
#include <QString>
#include <QVector>
#include <optional>

struct TIst
{
    int Id = 0;
    QString Cap;
};
using TIstArray = QVector<TIst>;

struct TCalcNetworkRec
{
    int Id = 0;
    QString Cap;
    int Base = -1;
};
using TNetArray = QVector<TCalcNetworkRec>;

void RunRaschetTeplo(int Mode, int TeploKoefID);
void RunRaschetHVS(int Mode);
void RunRaschetDrain(int Mode);
void RunRaschetOthodu(int Mode);
// LineKZ: the line whose end's short-circuit current is asked (0 none).
void RunRaschetElectro(int Mode, int LineKZ);

// The sources to calculate: 0 the active one, 1 with its dependent ones (asked), 2 the selected.
void GetCalcIstoks(TIstArray &List, int Kind);
void AddIstokChilds(int IdIstok, TIstArray &List);
void GetCalcNetworks(TNetArray &Nets);
// True when the server found errors in the network's data (they are listed in the panel).
bool CheckCalcData(int IdIstok, const QString &IstokCap, int IdNetwork, int NetBase, int TeploKoefID);

// The options text of the heating calculation of the index-th source of the list.
QString TeploOptionsText(int TeploKoefID, const QString &NaznIds, bool NotFirstSource);
// The message of a heating or water result code; empty for success and for a failure without one.
QString TeploResultText(int Code);
// The message of a failed drainage, waste or electric calculation ("Расчет не проведен!").
QString DrainResultText(int Code);
// The options texts of the water, drainage and electric calculations (aTime 1..24).
QString HVSOptionsText(int aDay, int aTime, bool IsUse, bool WithPGidr);
QString DrainOptionsText(int aDay, int aTime, bool IsUse);
QString ElectroOptionsText(const QString &UClasses, int LineKZ);

// The calculation requests, the progress window's binding and the schedule record's hooks, installed at start-up.
void InstallCalc();

// The view-mode sets a successful calculation of a kind (0 or 1 heating, 2 water, 3 drainage,
// 4 waste, 5 electric) on a network of that Base replaces: each set given is the new one, an
// absent one stays as it is; none for a kind without a colouring step (electric).
struct TCalcColouring
{
    std::optional<TViewsTypesSet> Potr, Uch, TKO;
};
std::optional<TCalcColouring> CalcColouring(int Kind, int Base, const TViewsTypesSet &Potr, const TViewsTypesSet &Uch, const TViewsTypesSet &TKO);
