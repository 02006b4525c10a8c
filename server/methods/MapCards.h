#pragma once
// What the stand-in server keeps for the data cards of the map objects (geographic point,
// isoline, measuring segment, symbol, cadastral plot, road): the plot number handed to the
// consumers inside a plot, the cards' access keys and their demo rows.
#include <QVariant>

class MethodContext;
class SqlDb;

// Kadastr(IdConsumer, var IdNetwork, Number, '', 2): the plot number, as sent, into the building
// row of the consumer's address (the consumer's network into IdNetwork). 1 when stored; 0 for a
// consumer without an address, which has no building row to hold it. Needs
// "Dat_Elems_GroupKadastr" at level 2 in the consumer's contour.
QVariant GivePlotNumber(MethodContext &c);
// The cards' keys ("Dat_GeoLab", "Dat_Isoline", "Dat_Distance_Main", "Dat_Road") at 2 for the
// administrators, 1 for the viewer.
void SeedMapCardKeys(SqlDb &db);
// A symbol (16000, "Символ 1") beside the demo geographic point.
void SeedDemoMapCards(SqlDb &db, int idObject);
