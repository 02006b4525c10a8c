#pragma once
// The heating pipe section's card on the server: its rows, the books it lists (materials and
// diameters, local resistances), the accidents of a section and the section's heat losses.
#include <QString>
#include <QStringList>
#include <QVariant>

class MethodContext;
class MethodRegistry;
class QJsonObject;
class SqlDb;

// The caption fields of one end's node (suffix "_NU" or "_KU": SchemID, Tip, Cod, ShortCap,
// Number, Block, Structure, AbonNumber) read through alias a, which PipeNodeJoin joins on the
// section's column (Nusel or Kusel) of the Uchastki row aliased u.
QString PipeNodeFields(const char *suffix, const char *a);
QString PipeNodeJoin(const char *column, const char *a);

// dspUchastki: the section row of id with the joined node captions and the street's caption
// (StreetCap); its columns but those left out changed with key at full level in contour kontur.
void PositionSectionRow(MethodContext &c, int idObject, int id, const QStringList &leftOut, const char *key, int kontur);
// Positions dspUchastki (the section row with the joined node captions SchemID_NU ...
// AbonNumber_NU / _KU and StreetCap) and dspUchInfo (material, diameter records, lines, owner,
// responsible, laying type under the card's names) of heating pipe id; changes need the edit
// right in its contour.
void PositionPipeCardRows(MethodContext &c, int idObject, int id, int kontur);
// The rows of a water (22) or drainage (23) pipe's or a waste route's (210) card: dspUchastki as
// the heating pipe's (Dlina changeable) and dspUchInfo, the pipe's hydraulic row under the card's
// names (IdDiamTab, Prin, Otvet); the route's dspUchInfo is its section row, read only. Changes
// need the card's key at full level in the section's contour. False for another type.
bool PositionNetPipeCardRows(MethodContext &c, int idObject, int id, int tip, int kontur);
// IstokNetworkParams(Id, IdNetwork, 0, 15): the schedule row of the source feeding pipe Id into
// dspDop (no row when none feeds it).
void PositionPipeSchedule(MethodContext &c);

// The parameters of a section's heat-loss computation (the client's request; defaults otherwise).
struct TLossParams
{
    double CurrTemp = 0;
    bool IsSetTemp = true;
    double UsredTempVozduh = 0, UsredTempGrunt = 0;
    double TempPomesch = 18, TempPodval = 5;
    int DefYear = 1990;
    double TemperP = 0, TemperO = 0;
    int KolChasov = 0;
};
// Reads a request's JSON text; false (with the reason) for a text that is no JSON object or a
// member of the wrong kind.
bool ReadLossParams(const QString &Json, TLossParams &P, QString &Error);
// The same of a request's object.
bool ReadLossParams(const QJsonObject &o, TLossParams &P, QString &Error);
// Computes the section's calculated and normative losses and stores them into UchPoteri. Codes:
// 0 done, 1 the calculated losses cannot be computed, 10 no normative table, 50 a diameter
// outside the table. Formula, when given, gets the steps with their numbers.
int ComputeSectionLosses(SqlDb &Db, int IdObject, int Id, int IdIstok, const TLossParams &P, QString *Formula);

// The first normative table of the laying type whose laying years and operating hours hold year
// and hours; false when there is none.
struct TNormTable;
bool NormTable(SqlDb &db, int laying, int year, int hours, TNormTable &table);

// CalcUchTeploPoteri(Id, IdIstok, IdNetwork, var Formula, Params, 10) of one section (Id not 0):
// its losses computed and stored, dspDop positioned on them; the code above is the result.
QVariant CalcPipeSectionLosses(MethodContext &c);

void RegisterPipeCardMethods(MethodRegistry &r);
// Lines, materials, diameters, laying and insulation of the demo heating pipes; the normative
// table of two laying types; the local resistances; three accidents (one unfinished).
void SeedDemoPipeCards(SqlDb &db, int idObject);

// SQL of the address of the element aliased s: its own, else that of the building (of the
// register) it stands in; 0 when none.
QString ElementAddressSql();
