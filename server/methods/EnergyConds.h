#pragma once
// Energy-efficiency conditions of heat sources on the server (EnergyCond).
class MethodRegistry;
class SqlDb;

// EnergyCond(Id, IdObject, IdNetwork, IdIstok, Access, Prim, FullCap, IdUser, IdRole, Mode):
// 1 takes a snapshot of source IdIstok in network IdNetwork of object IdObject (0 the session's)
// owned by the session's user and role with the note Prim and returns its id, -1 when the
// source has no record for the network; 2 positions condition Id in dspSpisok (Access and Prim
// writable for who may change it) and returns "" when the caller may change it, else the
// refusal text; 3 lists into dspSpisok the conditions of network IdNetwork that pass the filters
// (object, source, user, role; 0 any) and that the caller may see; 4 deletes condition Id.
// Seeing: the owner; the owner's role for access 1 and 2; everybody for 3 and 4. Changing
// (modes 1, 4 and the update of 2) needs "fn_Edit" at Edit level, and then the owner, the
// owner's role for access 2, everybody for 4; else "Нет прав на изменение условия".
void RegisterEnergyCondMethods(MethodRegistry &r);
// Two conditions of the demo boiler house by the demo user (before and after an adjustment) and
// one of the second demo user readable by everybody.
void SeedDemoEnergyConds(SqlDb &db, int idObject);
