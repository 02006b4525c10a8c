#pragma once
// What the element data cards share on the server: the element row and the source and contour
// row of a card (providers dspSchema and dspDop), for every element type.
class MethodContext;
class QString;
class SqlDb;

// Positions a provider on the element's row of a card table (key columns IdObject, Id first):
// made when missing and changed only with the key at full level in the contour; another user
// reads the stored row or one of nulls and stores nothing.
void PositionCardRow(MethodContext &c, const QString &table, const QString &provider, int idObject, int id, int kontur, const char *key);

// Positions dspSchema on the element's row (Cod, IdAddr, Geo, DateB, DateE and the columns of
// the element's kind, Tip, changed with the edit right in its contour) and dspDop on one row:
// SourceId, SourceTip, SourceCap (the source whose stored network holds the element, lowest id;
// 0 none), KonturId, KonturCap.
void PositionCardCommonRows(MethodContext &c, int idObject, int id, int kontur, int Tip = 0);
// DopParams(Id, IdObject, '', 4): the user parameters of the element's type into dspDop (Id,
// aType, Cap, sValue, nValue, ListValues; a list without a value -1).
void PositionElemDopParams(MethodContext &c);
// DopParams(Id, IdObject, Json, 5): stores the values of the document {"Params":[{"Id","nValue",
// "sValue"}]} in one transaction; every row must name a parameter of the element's type with a
// finite number and a text, else nothing is stored. Needs full "Dat_UsersParams" in the contour.
int StoreElemDopParams(MethodContext &c);
// The needs-checking mark of the demo chamber ТК-3, the consumers' user parameters.
void SeedDemoCards(SqlDb &db, int idObject);
