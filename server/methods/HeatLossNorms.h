#pragma once
// The normative heat losses of a source's network for the heat-loss calculator: the room and
// basement air of the object (GetNormTempersPodPom), the source's network records by layer
// (Istochniki with a negative source id), the per-section normative computation over the
// source's part of a layer (CalcUchTeploPoteri mode 1, first argument 0) and its rows
// (UchProkladka mode 10). The computation writes the caller's own rows only (UchNormPoteriUser);
// UchProkladka answers them where they are newer than the sections' shared losses.
#include "PipeCard.h"
#include "SectionLossRows.h"
#include <QHash>
#include <QJsonValue>
#include <QSet>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

class MethodContext;
class MethodRegistry;
class SqlDb;

// The normative losses (Mcal/h) of a section, with the code of its table look-up.
struct TNormSectionLoss
{
    int id = 0, code = 0;
    double q[2] = {0, 0};
};
// The normative losses of the source's sections of the layer (only the selected ones when any
// are) at the lines' temperatures p.TemperP and p.TemperO: code 1 when the source's network
// record of the layer has no operating hours, 2 when TemperP is not above TemperO or a line is
// not warmer than its surroundings (out empty then), else 0 with a row per section.
// The normative tables found by laying, year and hours (none: no table), kept over one call.
using TNormTableCache = std::map<std::tuple<int, int, int>, std::optional<TNormTable>>;
// The rows of every section of a network in id order, found by id.
struct TLossSectionTable
{
    std::vector<TLossSectionRow> rows;
    QHash<int, int> at;  // a section's place in rows
};
// What a call keeps over its sources and passes (nothing it reads changes within the call): the
// tables found, the sections walked from a source in a layer, the rows of them (of the layers
// whose rows it holds whole, else read by the call), the sources' operating hours by layer and
// the caller's last flows.
struct TNormCallCache
{
    TNormTableCache tables;
    std::map<std::pair<int, int>, std::vector<int>> pipes;
    std::map<int, std::shared_ptr<const TLossSectionTable>> networks;
    QHash<int, TLossSectionRow> rows;
    std::map<std::pair<int, int>, QVariant> hours;  // null: no record with hours
    std::optional<QHash<int, std::pair<double, double>>> flows;
    // The row of a section walked in the layer; null when it has none.
    const TLossSectionRow *Row(int idNetwork, int id) const;
    void DropSections()
    {
        pipes.clear();
        rows.clear();
    }
};
// How many times the server has read a network's section rows for the calculator's loss calls
// (tests).
qint64 LossSectionTableReads();
// A heating section as Stat mode 200 gives it: owner, all-year (a section without a mode counts
// as all-year), lines, diameters, lengths.
struct TStatPipe
{
    qint32 prin = 0, allYear = 1;
    bool isPipeP = true;
    double diamP = 0, dlinaP = 0;
    bool isPipeO = true;
    double diamO = 0, dlinaO = 0;
};
// The heating sections of a network as Stat mode 200 gives them, kept with the loss call's rows
// of the network while their card data is unchanged.
struct TStatPipes
{
    std::shared_ptr<const TLossSectionTable> table;
    std::shared_ptr<const std::vector<TStatPipe>> rows;  // in the table's order
    // The section's row; null when it is no heating section of the network.
    const TStatPipe *Find(int id) const
    {
        const auto at = table->at.constFind(id);
        return at == table->at.constEnd() ? nullptr : &(*rows)[size_t(*at)];
    }
};
TStatPipes KeptStatPipes(SqlDb &db, int idObject, int idNetwork);
// kept: what is kept over the call (none: for this source only).
int NormSourceLosses(SqlDb &db, int idObject, int user, int idIstok, int idNetwork, const TLossParams &p, bool withRashod,
                     const QSet<int> &selected, std::vector<TNormSectionLoss> &out, TNormCallCache *kept = nullptr);
// The water volume (m3) of the systems of the consumer a section ends at (alias s the section's
// Schem row, ku its end node): a stored volume, else 30 m3 per Gcal/h of dependent heating and
// 15 per Gcal/h of either ventilation.
QString SectionSysVolumeSql();
// The SQL functions the loss reads use on a connection (SectionEnd); on every server connection.
void RegisterLossSqlFunctions(SqlDb &db);
// How many times the server has read the ends of an object's sections for UchProkladka mode 11
// (tests).
qint64 SectionEndReads();

// CalcUchTeploPoteri(0, var IdIstok, var IdNetwork, Reserved, Params, 1): code 1 when the
// source's network record of the layer has no operating hours, 2 when TemperP is not above
// TemperO or a line is not warmer than its surroundings (nothing written then), else 0.
QVariant CalcNormSourceLosses(MethodContext &c);
// CalcUchTeploPoteri(0, 0, var IspDiam, '', Items, 11): mode 1 over a list of sources and layers
// in one call. Items: {"StopAtCode": bool, "Items": [{"IdIstok", "IdNetwork", "Params": [one or
// two parameter objects]}]}; each item's passes run in turn, each written as mode 1 writes it
// and its sections of the pass's mode (UchType 1, then 2) read as mode 10 reads them right after.
// The answer, a JSON text, has per item {"Passes": [{"Code", "Rows": [[fields]]}], "Error"}.
// With StopAtCode a code 1 or 2 ends the source's passes and later items and an item's error is
// its "Error"; without it every pass runs and the first error fails the call. With SumsOnly the
// answer is binary (QDataStream, Qt 6.0) with a row's first eight fields only: the item count,
// per item whether it failed, its error text, its pass count, per pass its code and row count,
// per row Id, Prin, UchType, Prokladka (qint32), KoefNormPoteriP, NormTeploPoteriP,
// KoefNormPoteriO, NormTeploPoteriO (double); a value the JSON answer gives as null, a text, or
// an integer field's fraction, is 0.
QVariant CalcNormSourcesLosses(MethodContext &c);
// A value of a row in a JSON answer: null, a number, or a text (always a text with text).
QJsonValue JsonCell(const QVariant &v, bool text = false);
// MethodError naming the first source of the list ("5,7") that is not a boiler house or
// substation of the session's object.
void CheckNormSources(MethodContext &c, const QString &list);
// The owner filter and the consumer list of a CalcPotrObem text: "P3,8I(0,5,6)" (mode 1) or
// "(0,5,6)" (mode 0); an empty list part means every consumer. False for any other text.
bool ParsePotrFilter(QString text, int mode, QSet<int> &prins, std::optional<QSet<int>> &potrs);
// The owners of a filter as a JSON array text.
QString PotrOwnersJson(const QSet<int> &prins);
// CalcPotrObem's fields ZSO, VNV and VVV of the consumers of list (an SQL expression of a JSON
// array of their ids): ?1 the object, ?3 the owners (PotrOwnersJson), ?4 1 when they filter.
QString PotrVolumesSql(const QString &list);
// SARZ mode 50's drain water as a scalar subquery: ?1 the object; source, network and list (a
// JSON array of the source and the substations it feeds) SQL expressions.
QString SarzDrainSql(const QString &source, const QString &network, const QString &list);
// TeploPoteriIstoki(Request): the calculator's reads of every listed source and layer in one
// call. Request: {"Sources": [ids], "Networks": [layer ids], "Potrs": CalcPotrObem's text,
// "PotrMode": its mode, "Pipes": Stat's pipe list}. The rows of Istochniki(-IdIstok, IdNetwork),
// IstokNetworkParams mode 50, CalcPotrObem and SARZ mode 50 ("Value") of every source and layer
// go to the providers dspTPIstochniki, dspTPGrafik, dspTPObem and dspTPSarz, each row with its
// item's number (Item; sources outer, layers inner). The result is binary (QDataStream, Qt 6.0):
// the count and numbers (qint32) of the items whose schedule is a dated period's, which the rows
// do not hold; the item count and per item the rows of Stat mode 200 (TStatPipe's fields in
// their order: qint32, qint32, bool, double, double, bool, double, double). Every read's rule is
// checked; a refused read, a bad filter or list fails the call.
QVariant LossSourcesReads(MethodContext &c);
// UchProkladka(var IdNetwork, var IdIstok, IspDiam, 10, 0): the source's sections of the layer,
// with the diameters of the kind IspDiam (0 inner, 1 nominal, 2 outer) as UDiamP/UDiamO and the
// system volume of the consumer at the section's end (SysVolume).
QVariant NormSourceRows(MethodContext &c);
// UchProkladka(var IdNetwork, Sources, IspDiam, 11, 0): the rows of mode 10 of every source of
// the list ("5,7") in one answer, each with its source's id (IdIstok), the sources in the listed
// order.
QVariant NormSourcesRows(MethodContext &c);

// SARZ(0, 0, var IdNetwork, var IdIstok, '', 0, 0, '', 0, 50): the annual drain water, m3, of
// the regulation devices installed at the substations the source feeds in the layer (the
// source itself when it is one): device discharge x its hours x the count installed.
QVariant SarzDrainWater(MethodContext &c);

void RegisterHeatLossNormMethods(MethodRegistry &r);
// The demo's network records with hours, the object's air temperatures and the normative
// tables of the five laying types.
void SeedDemoHeatLossNorms(SqlDb &db, int idObject);
// The generated network's heating pipes get the card data of the normative losses (laying 1 to
// 5, mode, commissioning year, fittings shares, coefficients) and its sources network records
// with hours.
void SeedGeneratedHeatLossCards(SqlDb &db, int idObject);
