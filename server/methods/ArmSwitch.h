#pragma once
// The valve switching journal and the valve positions of a chamber (ArmSwitchMethods.cpp).
#include <QVariant>

class MethodContext;
class MethodRegistry;
class SqlDb;

// TKarm mode 10: dspSpisok the pipe-end valves of chamber idTK (Id, Pod, CapP, StepP, Obr, CapO,
// StepO; a blank name as "З-" and the id).
void PositionChamberValveEnds(MethodContext &c, int idObject, int idTK);
// KameraSchem(var Id, var IdObject, 0, var Chamber, 0, Mode): 31 dspDop the valves of the
// chamber's internal scheme (Id, Caption, Step), 32 valve Id's opening for editing ("Step", with
// "Dat_Zad_Techn" at level 2 in the chamber's contour).
QVariant ChamberSchemValves(MethodContext &c);
void RegisterArmSwitchMethods(MethodRegistry &r);
// Three events of a valve of ТК-2, of both lines, with and without an actual date.
void SeedDemoArmSwitchJournal(SqlDb &db, int idObject);
