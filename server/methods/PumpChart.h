#pragma once
// The pumping station's pump group chart on the stand-in server (PumpChartMethods.cpp).
class MethodRegistry;
class SqlDb;

// NasosChart: the station's hydraulic state (mode 1) and its group's characteristic (mode 0).
void RegisterPumpChartMethods(MethodRegistry &r);
// The demo pumping stations' pump data: shut-off head, impeller resistance, nominal flow.
void SeedDemoPumpStations(SqlDb &db, int idObject);
