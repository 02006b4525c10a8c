#pragma once
// The consumer and building cards' rows on the server, used by Passport, BuildingInfo and
// CopyElement.
class MethodContext;
class MethodRegistry;
class SqlDb;
class QVariant;

// Beside a consumer's card rows in a drainage network: dspUchastki on its outlet (IdObject, Id,
// GlubinaIn), made when missing for a role that may change it; nothing in other networks.
void PositionConsumerOutlet(MethodContext &c, int idObject, int id, int kontur);
// Beside a consumer's card rows in an electric network: dspUchastki on its metering point
// (Pribor, IdPlace, IdMethod, Prin, Number, ...; made when missing and changed with
// "Dat_ELECTRO_Potr" at level 2 in the contour, else the stored row or one of nulls) and dspUchInfo
// on its supply line's caption (LineCap, read only); nothing in other networks.
void PositionElectricSubscriberRows(MethodContext &c, int idObject, int id, int kontur);
// The demo's electric subscriber 12900 beside ТП-1 at the second house: its card, system and
// metering rows naming the first meter, place, method, type and organisation.
void SeedDemoElectricSubscriber(SqlDb &db, int idObject);
// The system rows of copy id keyed again by their kind's prefix and that id where they carried
// the key of the source from.
void RekeySystemRows(SqlDb &db, int idObject, int from, int id);
// BuildingInfo 1: dspBuilding on the building row of the address (one per address of the object,
// made when missing for a role that may change it; an unsaved empty row for another role).
void PositionBuildingRow(MethodContext &c, int idObject, int addr);
// BuildingInfo 3: dspBuilding on the object's network layers (Id, Caption, cCount: the consumers
// with the address in the layer).
void PositionAddressLayers(MethodContext &c, int idObject, int addr);
// BuildingInfo 4: a consumer with the address in the layer, with the building's outline, contour
// and layer; its id, 0 when refused (no building, no address, no right in the contour, a layer
// the object lacks).
int CreateAddressConsumer(MethodContext &c, int idObject, int building, int network, int addr);
// BuildingInfo 7: dspBuilding on the ids of the consumers with the address in the layer.
void PositionAddressConsumers(MethodContext &c, int idObject, int addr, int network);
void RegisterConsumerCardMethods(MethodRegistry &r);
// The demo's water and drainage consumers at the first house, its building row, tenants, contact
// and readings.
void SeedDemoConsumerCards(SqlDb &db, int idObject);
// The generated network's consumers (vlserver --generate): a house of the register for each on
// forty streets, the building beside it with its row and a plot of the object, the plots'
// numbers, and tenants at every third house.
void GenerateConsumerAddresses(SqlDb &db, int idObject);

// The heat consumer's systems (PotrSystemMethods.cpp): whether PotrSystems kind is a heat system
// (0 to 8, 13); its modes 0 (dspPotrSystem, dspUchastki on the inlet section, dspUchInfo with its
// diameters by IspDiam), 1 (made, "Dat_Potr_Systems" in the consumer's contour) and 2 (deleted:
// -1 the row refused, -2 the section refused, else 1).
bool IsHeatSystemKind(int kind);
QVariant HeatPotrSystems(MethodContext &c);
// CTPDat(0, 0, Id, 3, '', 0): dspDop on the sums of the consumer's design loads (Otop, GVS, Vent).
void PositionConsumerLoads(MethodContext &c);
// The heat system rows of copy id keyed again by their kind's prefix and that id.
void RekeyHeatSystemRows(SqlDb &db, int idObject, int from, int id);
void RegisterPotrSystemMethods(MethodRegistry &r);
// The demo's three heat consumers (the house, the school, the kindergarten); all 0 when one is
// missing.
struct TDemoHeatConsumers
{
    int house = 0, school = 0, garden = 0;
};
TDemoHeatConsumers DemoHeatConsumers(SqlDb &db, int idObject);
// The demo's heat consumers: card rows, systems with their inlet sections, the lists' books.
void SeedDemoHeatConsumers(SqlDb &db, int idObject);
// The keys of the heat consumer's systems: 2 for the administrators, 1 for the viewer.
void SeedHeatConsumerKeys(SqlDb &db);
