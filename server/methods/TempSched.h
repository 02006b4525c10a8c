#pragma once
// The temperature schedule window's rows on the server: the periods of a source's schedule, the
// schedule row of a period, the climate data, and the summed design loads of its consumers.
#include <QVariant>

class MethodContext;
class MethodRegistry;
class SqlDb;

// IstokNetworkParams(IdIstok, IdNetwork, IdPeriod, Mode) of the schedule window: 9 the source's
// climate data (Veter, KoefGrunt, TempGrunt, TempHV) into dspSpisok; 20 the periods into dspDop
// (IdPeriod, DateB, DateE; the open period 0 first, then by begin date; none when the source has
// no schedule of that network); 21 makes a dated period from the open one's values and positions
// its dates (returns its IdPeriod); 22 positions a dated period's dates; 23 deletes a dated
// period; 8 positions the schedule row of a period; 51 returns the period in force at the
// session's period date (today without one), 0 when no dated period covers it. Changes need
// "TempRezhim" at Edit level in the source's contour; without it the rows are read only and 21 to
// 23 are refused. False when the mode is none of these.
bool TempScheduleMode(MethodContext &c, int mode, QVariant &Result);
// Positions the schedule row of period IdPeriod of the source and network in the arguments into
// dspDop (IstokNetworkParams mode 8 for that period).
void PositionTempSchedulePeriod(MethodContext &c, int IdPeriod);
// The dated period of a source's schedule in force at the session's period date, 0 for none.
int TempSchedulePeriodInForce(MethodContext &c, int idObject, int idIstok, int idNetwork);
// GetSumNagr(Text, var IdIstok, var IdNetwork, Mode): the summed design heating (Mode 3) or
// hot-water (Mode 4) load of the consumers the walk from the source reaches in the network.
void RegisterTempSchedMethods(MethodRegistry &r);
// The demo boiler house's schedule: climate data, actual points and last season's period.
void SeedDemoTempSchedule(SqlDb &db, int idObject);
