#pragma once
// The demo network seeded into a new database.
class SqlDb;
struct ServerConfig;

void SeedDemoData(SqlDb &db, const ServerConfig &config);
