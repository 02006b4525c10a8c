#pragma once
// The load summaries of the stand-in server (LoadSummaryMethods.cpp).
#include <QString>
#include <QVariant>

class MethodContext;
class SqlDb;

// The heat loads per consumer (columns IdObject, Id, Otop, GVS, Vent), design or contract, over
// every heat system table, as a sub-select to join; skipSwitched leaves out the systems whose
// inlet has both lines shut.
QString ConsumerLoadsSql(bool contract, bool skipSwitched);
// The design heat load, Mcal/h, of a row of the heat system table given, alias t (heating, hot
// water and ventilation summed); empty for a table that holds no heat system.
QString SystemDesignLoadSql(const QString &table, const QString &alias);
// The design heat load, Mcal/h, of the element of alias e over every heat system table.
QString ElementDesignLoadSql(const QString &alias);
// The contract heat load, Mcal/h, of the consumer of alias e: its systems' contract columns
// summed, NULL when none holds a value. The consumer's "Qдог" (ConsumerContractLoad) is this sum.
QString ElementContractLoadSql(const QString &alias);
// The name and address columns of an element row s (the name field gets the prefix given as %1)
// and the joins they need.
QString AddressColumnsSql();
QString AddressJoinsSql();
// SourceDat mode 10: the consumers of an area entry with their loads into dspLoadSchem.
void PositionAreaLoads(MethodContext &c);
// Kadastr modes 6 to 11 into dspDop.
QVariant KadastrSummaryMode(MethodContext &c);
// The demo's plot numbers: the northern buildings on the demo plot, the southern one on none.
void SeedDemoLoadSummaries(SqlDb &db, int idObject);
