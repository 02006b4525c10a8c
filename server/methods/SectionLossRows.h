#pragma once
// The card data of heating pipe sections as every heat-loss computation reads it (the pipe card,
// the network's losses, the calculation's thermal step and the normative losses of a source):
// lines, lengths, diameters, insulation, fittings and laying, one query for one section or a
// whole network.
#include "PipeCard.h"
#include "SectionHeatLoss.h"
#include <QDate>
#include <QVariant>
#include <functional>
#include <vector>

class SqlDb;
class SqlQuery;

struct TLossSectionRow
{
    int id = 0;
    int idNetwork = 0;
    int uchType = 0;      // 1 all year, 2 heating season, 0 unset
    int prin = 0;         // owner
    TLossSection s;       // temperatures and surroundings not set yet
    QVariant veter;       // the section's own air temperature (basement, room); null: none
    QDate vvod;           // commissioning date; null when unset
    QVariant grunt;       // the network type's ground temperature; null: none
};

// Fields read beside a section's row in the same query: `fields` (over the query's tables s
// Schem, u Uchastki, i UchInfo, p UchPoteri and those of `joins`, with the first of `params` on
// the first number after the read's own: ?3 for ReadLossSectionsOf, ?4 for ReadLossSections)
// handed to `read` with the row and the index of their first column.
struct TLossRowsExtra
{
    QString fields, joins;
    QVariantList params;
    std::function<void(const SqlQuery &q, int first, const TLossSectionRow &row)> read;
};
// Section id (not 0) of the object, or every section of network idNetwork (id 0), in id order;
// none for an unknown id.
std::vector<TLossSectionRow> ReadLossSections(SqlDb &db, int idObject, int id, int idNetwork, const TLossRowsExtra *extra = nullptr);
// The rows of the listed sections.
std::vector<TLossSectionRow> ReadLossSectionsOf(SqlDb &db, int idObject, const std::vector<int> &ids, const TLossRowsExtra *extra = nullptr);

// Surroundings of a section by the request: ground UsredTempGrunt (0: the network type's),
// air UsredTempVozduh (0: CurrTemp), basement and room the section's own air (else TempPodval,
// TempPomesch); lambdaG the ground's conductivity (0 or less: the default).
void SetSurroundings(TLossSection &s, const TLossSectionRow &r, const TLossParams &p, double lambdaG);
