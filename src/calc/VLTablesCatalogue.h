#pragma once
// The catalogue of the input-data table types: the index of the codes, the column set of a code
// (`SetVLTableType`) with the shared conventions (visibility by access key, the load unit, the
// load product, the pipe diameter kind, the link lists, the routines run after a save).
#include "calc/VLTables.h"
#include <QVector>

// One table type of the index.
struct TVLTableIndexEntry
{
    int Code = 0;
    const char *Caption = "";     // the name after "Исходные данные - " (or the window's own)
    const char *Rows = "";
    const char *WindowClass = "";
    const char *Action = "";
    int Columns = 0;
};
// Every table type, in the catalogue's order.
const QVector<TVLTableIndexEntry> &VLTableIndex();
// The entry of a code; none for an unknown code.
const TVLTableIndexEntry *FindVLTable(int Code);

// Empties Cols and appends the columns of the code (none for a code without a set), then hides
// the columns whose access key the user has no rule for.
void SetVLTableType(int TableType, TColsArr &Cols);

// The reference lists of link columns.
enum class TLinkList {
    TeploPribor, Nazn, Organizations, IsolTypes, Otvet, MaterialsTK, MaterialsOpora, TKTypes, PipeMaterials,
    Diameters, Kabeli, Trubu, ComAppTypes, ComPrivods, ELines, Provoda
};
// The SQL text of a list (Diameters: of the material MaterialId, "" none).
QString LinkListSql(TLinkList List, const QString &MaterialId = QString());
// The link query of a list's column; for the diameters, the material from the row's column
// MaterialField; a row without a material gives an empty text (only "Не указано" is offered).
TFieldGetLinkQueryFunction LinkQuery(TLinkList List, const QString &MaterialField = QString());

// The routines run after a save.
// L := L_ES × L_Koef (both read from the record); refreshes the binds.
TFieldUpdateProcedure LoadProduct(const QString &L, const QString &L_ES, const QString &L_Koef);
// The diameter choice Field reset to 0 (as an integer, or as a number when AsFloat).
TFieldUpdateProcedure DiameterReset(const QString &Field, bool AsFloat);
// Sopr from Diam (CalcSopr).
TFieldUpdateProcedure MeterResistance();
// The switching event of a valve's degree of opening (ArmSwitchEvent); refuses the
// save (ETextError) when no event is stored for a changed opening.
TFieldUpdateProcedure ArmSwitchRoutine(bool InSchem, int IsPod);
