#pragma once
// The rows of internal schemes as their reading methods give them (IstokSchem, KameraSchem,
// ElectricSchem, ElectricOneLineSchem): used by the families that register those names.
#include <QString>
#include <QVariant>
#include <initializer_list>

class MethodContext;
class SqlDb;

// Packet codes of the reading methods: the common elements, connecting lines, elements on a pipe,
// texts (60, last: their owners are loaded before them; "OwnerTip" the owner's type code), and
// the codes of classes still to come (no rows yet).
inline constexpr std::initializer_list<int> kGostPacketCodes = {51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 80};

// The joined row of the reading methods (alias e for the common row) of the elements of object
// and scheme (two parameters), without the packet's filter.
QString GostElemRowQuery();

// Reading(var Id, var IdObject, var IdNetwork, IdSchem, 0, var Packet[, Text]): the rows of the
// scheme's elements of that packet into dspLoadSchem; with Id > 0 that one element whatever the
// packet. An element of another scheme or object is never given.
QVariant ReadGostSchemRows(MethodContext &c);

// ElectricOneLineSchem(var Id, IdObject, IdParent, IdSchem, var TypeInd, Op, ''), Op 200, 201 or
// 203: the elements ("Id", "Tip") of the scheme that no feeding point reaches through closed
// devices (200, its cut-off zones), that a switching device switches off when opened (201) or that
// an entry/exit point feeds (203), by one walk over the scheme's own graph.
QVariant GostSchemArea(MethodContext &c);

// KameraSchem(var Id, var IdObject, 0, var Node, IdNewPipe, 30): pipe Id was split and its far end
// Node now belongs to the new piece IdNewPipe; the entry/exit points of Node's internal schemes
// entered through Id are entered through the piece. Nothing changes unless the piece ends at Node
// and Id no longer does. The number of points moved.
QVariant MoveSchemPointsToPiece(MethodContext &c);

// After a copy that gave the scheme rows new keys (vl_copy_keys holds old and new per table):
// the references inside the copied rows of object Target follow, the line ends ("Nusel",
// "Kusel" and the ids inside "XY"), the pipe of an element on a pipe, a regulator's link, a
// text's owner ("Vid") and the layer. A reference to a row not copied becomes 0.
void RemapGostSchemRefs(SqlDb &db, qint64 Target);
