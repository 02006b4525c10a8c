#pragma once
// The input-data tables of point elements on the stand-in server (SourceDatMethods.cpp).
#include <QString>
#include <QVariantList>

class MethodContext;
class MethodRegistry;
class SqlDb;

// The area condition on the elements s (" AND ..." with its values appended to params): the part
// of the network a source's walk reaches (areaKind 1), or a contour the role may open.
QString ElementArea(MethodContext &c, int network, int area, int areaKind, QVariantList &params);

// SourceDat: the rows of a table type, and the record of one cell's save.
void RegisterSourceDatMethods(MethodRegistry &r);
// The demo values of the point elements' input tables (a shut valve, a meter's instruments ...).
void SeedDemoInputTables(SqlDb &db, int idObject);
// The materials and diameter records of the demo water and drainage pipes (after the pipe cards'
// book of materials is seeded).
void SeedDemoPipeTables(SqlDb &db, int idObject);
// The demo values of the electric point elements' input tables: a second substation, a switching
// device and a switchgear (ids 9210-9212), the substations' loads (after the internal schemes are
// seeded: a substation with a scheme says so).
void SeedDemoElectricTables(SqlDb &db, int idObject);
// The demo values of the consumers' input tables: every kind of heat system on one of the three
// heat consumers, a supporting orifice, the water consumer's cold water, the buildings' purpose
// and owner, life periods on a few elements, the line sections' electric line (after the consumer
// cards, heat systems and electric lines are seeded).
void SeedDemoConsumerAndLineTables(SqlDb &db, int idObject);
