#pragma once
// The metering node's instruments and metered consumers (SchetchikPribors) and the demo data of
// the jumper, differential-pressure regulator, check valve and metering node cards
// (MeteringMethods.cpp).
class MethodRegistry;
class SqlDb;

void RegisterMeteringMethods(MethodRegistry &r);
// After the reference books and the input tables are seeded.
void SeedDemoEquipCards(SqlDb &db, int idObject);
