#pragma once
// The demo's damage data and the zones of the cut-off search (CommunTaskMethods.cpp).
#include <vector>

class SqlDb;

// The length, m, of the zone the cut-off search isolates around a heating pipe, per line
// (0 supply, 1 return): the pipe and every pipe the walk reaches from its ends without meeting
// a valve of the line or a source.
struct TCutZoneLength
{
    int id = 0;
    double length[2] = {0, 0};
};
// Every pipe of the heating network that has both ends on known elements.
std::vector<TCutZoneLength> CutZoneLengths(SqlDb &db, int idObject, int idNetwork);

// A reservoir feeding the water network with a house beyond it, chamber heights, the buildings'
// categories, residents, heat storage and addresses with contacts, one stored damage record.
void SeedDemoDamage(SqlDb &db, int idObject);
