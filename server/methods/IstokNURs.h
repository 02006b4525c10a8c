#pragma once
// The own-needs norm documents of a heat source on the server.
class MethodRegistry;
class SqlDb;

// GetIstokInfo(Id, IdIstok, IdObject, 0, Mode), by mode: 20 the source's documents into dspDop
// (Id, Caption, Year, DopInfo; by name); 22 makes a new document of the source and positions it
// for its fields, its id returned in argument 0; 23 positions the document Id; 25 deletes it.
// IdObject 0 is the session's object. Everyone who may open the object reads; making, changing
// and deleting need "Kot_Dat_Tehn" at Edit level in the source's contour.
void RegisterIstokNURMethods(MethodRegistry &r);
// The demo boiler house's own-needs equipment (a steam boiler on coal, a hot-water boiler on
// gas, a second fuel-oil pipe, tank and room besides the card's) and one norm document of three
// periods.
void SeedDemoIstokNURs(SqlDb &db, int idObject);
