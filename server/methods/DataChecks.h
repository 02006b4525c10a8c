#pragma once
// The data checks of the stored network (DataCheckMethods.cpp) that other method families serve.

class MethodContext;
class QString;
class SqlDb;

// Utochnenie(var Scope, var IdObject, var IdNetwork, var By, Mode 1-3): the elements of the scope
// marked for a data check into dspSpisok: 1 buildings with their address parts, 2 edges with
// their end captions, 3 the other elements; each with its CheckInfo.
void PositionMarkedElements(MethodContext &c);
// BuildingInfo(Id, IdKadastr, 0, 6): plot IdKadastr into the building row of the address of
// consumer Id, at Edit level of "Dat_Elems_GroupKadastr" in its contour.
void SetBuildingKadastr(MethodContext &c);
// The plot (as text: an element id or a number) into the building row of the address, made when
// the address has none, in one transaction.
void WriteAddressPlot(SqlDb &db, int object, int addr, const QString &plot);
