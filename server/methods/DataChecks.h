#pragma once
// The data checks of the stored network (DataCheckMethods.cpp) that other method families serve.

class MethodContext;
class QString;
class SqlDb;

// Utochnenie(var Scope, var IdObject, var IdNetwork, var By, Mode 1-3): the elements of the scope
// marked for a data check into dspSpisok: 1 buildings with their address parts, 2 edges with
// their end captions, 3 the other elements; each with its CheckInfo.
void PositionMarkedElements(MethodContext &c);
// BuildingInfo(Id, IdKadastr, 0, 6): the number of plot IdKadastr into the building row of the
// address of consumer Id, at Edit level of "Dat_Elems_GroupKadastr" in its contour.
void SetBuildingKadastr(MethodContext &c);
// The plot's number into the building row of the address, made when the address has none, in
// one transaction. A building row keeps its plot as the plot's number, whoever writes it.
void WriteAddressPlot(SqlDb &db, int object, int addr, const QString &plot);
// The number of a plot, Schem p (Tip 60) joined to its KadastrInfo k: its cadastral number,
// else its name.
QString PlotNumberSql();
