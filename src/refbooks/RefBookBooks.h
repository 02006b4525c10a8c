#pragma once
#include <QString>
// The list-and-dialog books, registered by name (RefBooks.h), one unit per group of books.
// Responsible persons ("TOtvetForm", variant 111: the sources' equipment).
void RegisterOtvetBook();
// Valve types ("TArmForm"), organisations ("TPrinForm"), materials ("TMatForm").
void RegisterArmPrinMatBooks();
// Building purposes ("TNaznForm"), insulation types ("TIsolForm").
void RegisterNaznIsolBooks();
// Notification contacts ("TDispOrgsForm"), valve switching reasons ("TArmSwitchReasonsForm").
void RegisterDispOrgsReasonsBooks();
// Heat meters, calculators and the temperature, flow and pressure sensors ("TSchetForm", ...).
void RegisterMeterBooks();
// Network types ("TNetWorkTypesForm", keeping the objects manager and the "Сеть" box current),
// chamber types ("TTKtypesForm").
void RegisterNetworkTkBooks();
// The base name of a network kind 0…5; empty outside.
QString NetworkBaseName(int IdBase);
// Water heaters ("Tspr_VodopodogrevForm"), fuels ("Tspr_ToplivoForm").
void RegisterHeaterFuelBooks();
// Heat-consumption coefficient sets of the open object ("TPeriodForm").
void RegisterTeploKoefBook();
// Heat-exchange devices ("TTeploPribForm", a window of its own kind).
void RegisterTeploPribBook();
// Regulation devices ("TSARZForm"), water density ("TPlotnostForm"), elevator types
// ("TElevatorsForm"): dialogs that take the listed row and store by one call with the values.
void RegisterSarzPlotnostElevBooks();
// Voltage classes, consumer types, metering methods, wire, cable, duct-pipe and coupling brands,
// repair kinds of substations and lines ("TElectricUClassesForm", ...).
void RegisterElectricBooks();
// Container types, waste types, operators ("TTKOKonteinerTypesForm", "TTKOTypesForm",
// "TTKO_OperatorsForm").
void RegisterWasteBooks();
// Masters ("TMastersForm", a window of its own kind).
void RegisterMastersBook();
// Pipe materials and their diameter rows ("TDiamSpravForm", one MDI window).
void RegisterDiamSpravBook();
// Laying periods ("TPeriodSetForm", a window of its own kind), planning periods ("TPeriodsForm").
void RegisterPeriodBooks();
// Drainage particles ("TDrainChastiForm") and velocity limits ("TVelocityForm").
void RegisterDrainBooks();
// Construction and repair price lists ("TPrisesListsForm", with their values window).
void RegisterPriceBooks();
