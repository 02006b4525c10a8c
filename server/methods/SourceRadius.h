#pragma once
// The supply radii of a heat source over what the last network determination (IstokGraph) says
// it feeds in a network, and its heat-supply-scheme figures.
#include <QVariant>

class MethodContext;
class MethodRegistry;
class SqlDb;

// RadiusTeplo(a, IdIstok, IdNetwork, b, var A, var B, var C, var D, Mode) of the session's object:
// 2 returns the total length, m, of the source's pipes; 1 positions dspSpisok on one row per fed
// consumer and substation (Id, Xi, Yi its point, X, Y the source's, Nagr its design load, Rf its
// path length along the network, km) and sets A = sum of d L of the source's pipes (m2), B = sum
// of the design loads, C = the largest Rf, D = the largest plane distance, km; 5 sets C = the
// calculated loads of the caller's last results, D = the contract loads (the systems' contract
// columns, Gcal/h); 4 returns the length-weighted mean specific hydraulic loss, mm/m, of the pipes
// with results.
void RegisterSourceRadiusMethods(MethodRegistry &r);
// The design loads, Gcal/h, of the consumers and substations the source feeds in the network (the
// sum RadiusTeplo 1 gives); 0 when it feeds none.
double FedDesignLoad(SqlDb &db, int idObject, int idIstok, int idNetwork);
// IstokNetworkParams(IdIstok, IdNetwork, 0, 2): the scheme figures and radii of the source in the
// network (made when missing for a session that may change them) in dspDop, changeable with
// "Kot_Dat_Ras" or "fn_Edit" at Edit level in the source's contour.
QVariant SourceSchemeParams(MethodContext &c, int idObject);
