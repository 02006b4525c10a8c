#pragma once
// The heat-loss request: the sections' shared losses of one or more sources' networks stored for
// every user. CalcUchTeploPoteri(0, var IdIstok, var IdNetwork, '', Params, var Mode) with no
// "Pipes" in Params, and CalcAllUchTeploPoteri(Sources, var IdNetwork, Params, var Mode). Mode
// 10 stores the normative and the calculated losses, 1 the normative ones, 0 the calculated ones;
// the normative part stores the lines' normative leaks and the heat they carry too. With Month
// and Year in Params the values are those of that month: the actual temperatures stored for it
// (IstokTempers), else the norm document's air temperature and the schedule's, and the month's
// hours applied on reading (UsedChasi).
#include <QString>
#include <QVariant>
#include <vector>

class MethodContext;
class MethodRegistry;
class SqlDb;

// The sources of a request text: "" none, "5" one, "*5" the source and the sources it feeds,
// "5,7" a list. Raises MethodError for any other text or an id that is no boiler house or
// substation of the session's object.
std::vector<int> RequestSources(MethodContext &c, const QString &text);
// CalcUchTeploPoteri's request form (first argument 0, no "Pipes" key).
bool IsLossRequest(const QString &params);
QVariant CalcSourceLossRequest(MethodContext &c);

void RegisterHeatLossRequestMethods(MethodRegistry &r);
// The demo boiler house's request (normative and calculated, at -10) stored for every user.
void SeedDemoHeatLossRequest(SqlDb &db, int idObject);
