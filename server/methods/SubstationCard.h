#pragma once
// The substation card on the server: its SARZ list (SARZ modes 11, 20, 30, 40 over
// SarzUstanovki, the rows the heat losses read too) and the demo substation's card data.
#include <QVariant>

class MethodContext;
class SqlDb;

// SARZ(IdRec, IdElem or type, IdObject, place, '', 0, 0, note, count, mode) for a substation:
// 11 the rows of element argument 1 into dspSpisok (Id, IdSARZ, Caption, Kol, Prim, Mesto);
// 30 adds a row (type argument 0, element argument 1); 20 changes row argument 0 (type argument
// 1); 40 deletes row argument 0. Changes need "Dat_CTP_DopInfo" at Edit level in the element's
// contour; a type the book lacks, a place other than 0 or 1 and a count below 0 are refused.
QVariant SubstationSarzMode(MethodContext &c, int Mode);
// The demo ЦТП-1: an address with its building row, its card row, a dependent heating and a
// parallel hot-water system with their inlets, two SARZ rows and the heads and flows of the
// heating network it feeds.
void SeedDemoSubstationCard(SqlDb &db, int idObject);
