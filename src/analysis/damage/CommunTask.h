#pragma once
#include <QString>
// The damage procedures of a pipe: the server's cut-off task (CommunTasks), its result's message,
// the cut-off area selected on the schematic.

// The message of a cut-off task's result code; empty for 0 and for codes without one (water: -5).
QString CommunTaskMessage(int Code, bool Water);

// The heating damage of pipe IdPipe fed by IdIstok in network IdNetwork at the outdoor
// temperature: true when the cut-off area was found and selected; otherwise the code's message.
bool DoCommunTask(int IdPipe, int IdIstok, int IdNetwork, double Temperature);
// The same on a water network (no temperature).
bool DoCommunTaskHVS(int IdPipe, int IdIstok, int IdNetwork);

// Fills EdgeLinks.DoCommunTask and EdgeLinks.DoCommunTaskHVS.
void InstallDamage();
