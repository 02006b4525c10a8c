#pragma once
// The consumer and building cards' rows on the server, used by Passport, BuildingInfo and
// CopyElement.
class MethodContext;
class MethodRegistry;
class SqlDb;

// Beside a consumer's card rows in a drainage network: dspUchastki on its outlet (IdObject, Id,
// GlubinaIn), made when missing for a role that may change it; nothing in other networks.
void PositionConsumerOutlet(MethodContext &c, int idObject, int id, int kontur);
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
