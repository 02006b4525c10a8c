#pragma once
// The demo's damage data (CommunTaskMethods.cpp).
class SqlDb;

// A reservoir feeding the water network with a house beyond it, chamber heights, the buildings'
// categories, residents, heat storage and addresses with contacts, one stored damage record.
void SeedDemoDamage(SqlDb &db, int idObject);
