#pragma once
// The heating network calculation of the stand-in server: the network a source feeds, walked
// over its open lines; consumer demands from the consumer-system tables and the source's
// temperature schedule; both lines solved and the results written in place of the caller's rows.
#include "calc/core/TempSchedule.h"
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

// The consumer element type and the pipes' roughness without a card value (mm), of every
// network calculation.
inline constexpr int kTipPotr = 1;
inline constexpr double kDefaultRough = 0.5;

class MethodContext;
class SqlDb;

// "Key=value, Key=value" options of a calculation; numbers with a point.
class TCalcOptions
{
public:
    explicit TCalcOptions(const QString &text);
    double Num(const char *key, double def) const;
    bool Flag(const char *key) const { return Num(key, 0) != 0; }
    QString Text(const char *key) const { return fValues.value(QString::fromLatin1(key).toLower()); }

private:
    QHash<QString, QString> fValues; // lower-case key -> value
};

// A data error of the network a source feeds: element type code, element id, text.
struct TCalcFinding
{
    int objType = 0;
    int id = 0;
    QString msg;
};

// The progress of a run as the client's progress window shows it; Check raises EAbort when the
// user asked to stop.
struct TCalcProgress
{
    std::function<void(const QString &msg, const QString &dopMsg, bool more)> progress;
    std::function<void(int id, const QString &caption, const QString &dopInfo, int mode)> stage;
    std::function<void()> check;
};

// A run on the call's worker: its progress and lines go to the client as they are made, a stop
// asked meanwhile ends it with the line "Расчет прерван пользователем" and stoppedCode; the
// progress window is closed at the end whatever happened.
QVariant RunCalc(MethodContext &c, int stoppedCode,
                 const std::function<int(const TCalcProgress &, const std::function<void(const QString &)> &)> &run);

// Throttles the progress reports to one per 100 ms and asks for a stop at each tick.
class TCalcTicker
{
public:
    explicit TCalcTicker(const TCalcProgress &p);
    void Tick(const QString &dop);

private:
    const TCalcProgress &fP;
    QElapsedTimer fClock;
};

// The heads a source keeps in its supply and return lines for the period in force.
std::optional<std::pair<double, double>> ReadIstokHeads(SqlDb &db, int idObject, int idIstok, int idNetwork);

// The heating calculation of source idIstok in network idNetwork of object idObject for user
// idUser. Result codes: 0 done, 1 no temperature schedule, 2 the schedule cannot be computed,
// 3 failed (lines telling why go through addMsg).
int RunHeatCalc(SqlDb &db, int idObject, int idUser, int idIstok, int idNetwork, int mode, const TCalcOptions &opt,
                const TCalcProgress &p, const std::function<void(const QString &)> &addMsg);

// What keeps the network of a source from being calculated.
std::vector<TCalcFinding> FindHeatDataErrors(SqlDb &db, int idObject, int idIstok, int idNetwork, bool checkDiams);

// The sources (boiler houses, substations) the heating network of a source reaches: id, caption.
std::vector<std::pair<int, QString>> HeatIstokChilds(SqlDb &db, int idObject, int idIstok);

// The heat lost by each line of the pipes of a source's heating network at outdoor temperature
// temp (W): water of the line's schedule temperature at the user's last calculated flow (none:
// the steady loss of a full pipe), by the one heat-loss law of the calculation (PipeHeatLoss).
// Raises ECalcError without a schedule that serves temp.
struct TPipeLoss
{
    int id = 0;
    double q[2] = {0, 0};
};
std::vector<TPipeLoss> HeatNetworkLosses(SqlDb &db, int idObject, int idUser, int idIstok, int idNetwork, double temp);
// How many times the server has read a heating network from its tables (tests).
qint64 HeatNetReads();
// The pipes a source feeds in network idNetwork (either line open), in the walk's order.
std::vector<int> SourcePipes(SqlDb &db, int idObject, int idIstok, int idNetwork);
// The consumers the walk from a source reaches in network idNetwork, in the walk's order.
std::vector<int> SourceConsumers(SqlDb &db, int idObject, int idIstok, int idNetwork);
// The temperature schedule row of a source and network; none when it lacks one.
std::optional<TTempGraphRow> ReadSchedule(SqlDb &db, int idObject, int idIstok, int idNetwork);

// The temperature schedule of a heat source in network 1 (tvod_p/70 mixed to 95 with a lower
// cut-off at 70, design outdoor -26, indoor 18) and the heads it keeps from 1900 on.
void SeedIstokSchedule(SqlDb &db, int idObject, int idIstok, double tvod_p, double naporP, double naporO);
// The temperature schedule alone (network 1), without heads: the source stays out of the
// hydraulic calculation's sources.
void SeedIstokTempGraph(SqlDb &db, int idObject, int idIstok, double tvod_p);

// The calculation input of a generated heating network (vlserver --generate): the schedule and
// heads of its first joined boiler house, consumer loads and resistances, diameters stepping
// down with the load each pipe carries; earlier input rows of the object go. The boiler house's
// id, or 0 when the object has no joined boiler house.
int GenerateHeatCalcInput(SqlDb &db, int idObject);
