#pragma once
// The actual monthly temperatures of the sources (IstokTempers): the rows of a month by network
// type, the coolant temperatures filled from the sources' heating schedules, and the demo rows.
#include <QString>
#include <vector>

class MethodContext;
class SqlDb;

// The ids of a source list text "(5,7)" (the brackets optional, repeats dropped); raises
// MethodError with a Russian text for anything else.
std::vector<int> ParseSourceTempersList(const QString &text);

// IstokTempers(var IdNetwork, var List, var Year, var Month, 1): per listed source of the network
// type, IdI, Caption, NaznCap, KolChasov, TempP, TempO, TempVoz, TempGrunt, TempHV: the stored
// values of that month, else the active norm document's.
void ReadSourceTempers(MethodContext &c);
// IstokTempers(..., 3): stores the schedule's supply and return temperatures at the month's air
// temperature (the stored one, else the norm document's) for each listed source of the network
// type that has a schedule; the other values of a new row come from the norm document.
void FillSourceTempers(MethodContext &c);

void SeedDemoSourceTempers(SqlDb &db, int idObject);
