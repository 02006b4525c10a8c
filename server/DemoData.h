#pragma once
// The demo network seeded into a new database.
class SqlDb;
struct ServerConfig;

void SeedDemoData(SqlDb &db, const ServerConfig &config);
// Symbols, line styles and fill styles of the demo (server/StyleDemoData.cpp).
void SeedStyleDemoData(SqlDb &db);
