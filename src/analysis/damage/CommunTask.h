#pragma once
#include <QString>
#include <QVariant>
#include <QVector>
// The damage procedures of a pipe: the server's cut-off task (CommunTasks), its result's message,
// the cut-off area selected on the schematic.

// Ids of damage records.
using TIdsArr = QVector<int>;

// The server's cut-off task of the pipe in Mode (0/1 heat, 10/11 water; Data: the valve-ids
// document in, the cut-off data out) with the schematic's selection cleared first and, on 0,
// the area selected; the result code. Raises what the server raises (wait window closed).
int RunCommunTask(int IdPipe, int IdIstok, int IdNetwork, QVariant Temperature, int Mode, QString &Data);

// The message of a cut-off task's result code; empty for 0 and for codes without one (water: -5).
QString CommunTaskMessage(int Code, bool Water);

// The heating damage of pipe IdPipe fed by IdIstok in network IdNetwork at the outdoor
// temperature: true when the cut-off area was found, selected and its window (TCommunTaskForm)
// opened; otherwise the code's message.
bool DoCommunTask(int IdPipe, int IdIstok, int IdNetwork, double Temperature);
// The same on a water network (no temperature).
bool DoCommunTaskHVS(int IdPipe, int IdIstok, int IdNetwork);

// Marks the pipes of the damages and selects the buildings their cut-off tasks listed.
void ShowDamagesOnSchem(const TIdsArr &Ids);

// Fills EdgeLinks.DoCommunTask, EdgeLinks.DoCommunTaskHVS and MainHooks.EditDamage.
void InstallDamage();
