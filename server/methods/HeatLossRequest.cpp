/*
 * Computes heat losses and normative leaks of network sections source by source and stores them in
 * UchPoteri. Both entry points turn the JSON parameters into a TRequest, check the sources against
 * the session's object, let SourceRows compute rows in memory and pass them to StoreRows.
 * SourceRows settles the temperatures first, because the normative and the calculated part both
 * start from them, then merges the two parts by section id. A bad parameter, source or schedule
 * raises MethodError before the first write.
 */
#include "HeatLossRequest.h"
#include "HeatCalc.h"
#include "HeatLossNorms.h"
#include "MethodRegistry.h"
#include "ServerSession.h"
#include "SourceTempers.h"
#include "calc/core/TempSchedule.h"
#include "db/SqlDb.h"
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>
#include <numbers>
#include <optional>

namespace {

// Both entry points demand this key at the Edit level, CalcAllUchTeploPoteri through its
// registration and CalcSourceLossRequest by its own check, so the two must stay in step.
const char *const kRequestKey = "Dat_Uch_Prokl";

// The temperatures a source's sections are computed at, and the hours of a month's request.
struct TRequestTemps
{
    double tn = 0;             // outdoor air
    double tp = 0, to = 0;     // supply and return coolant
    double grunt = 0, hv = 0;  // ground (0: the network type's), cold water
    double hours = 0;          // the month's hours; 0 without a month
};

// One section's values to store.
struct TRequestRow
{
    int id = 0;
    // These flags tell WriteRows which group of columns to update; the columns of an unset group
    // keep what is stored.
    bool norm = false, ras = false;
    // Index 0 is the supply pipe and 1 the return pipe, here and in the leak arrays.
    double normQ[2] = {0, 0}, rasW[2] = {0, 0};
    double utech[2] = {0, 0}, utechT[2] = {0, 0}, sysUtech = 0, sysUtechT = 0;
    double hours = 0, tn = 0;
};

// The parsed request. The JSON object is kept because SourceTemps still reads TempHV from it;
// month and year are set together or not at all, so testing month is enough.
struct TRequest
{
    QJsonObject o;
    TLossParams p;
    bool withRashod = false, needSys = false;
    double kUtech = 0, b = 0;
    std::optional<int> month, year;
};

// Reads a required whole number from lo to hi. A missing key is no number and is refused, and so
// is 3.5, which differs from its floor 3.
int IntKey(const QJsonObject &o, const char *key, int lo, int hi)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble() || v.toDouble() != std::floor(v.toDouble()) || v.toDouble() < lo || v.toDouble() > hi)
        throw MethodError(QStringLiteral("Неверные параметры расчета тепловых потерь"));
    return v.toInt();
}

// Reads an optional number: a missing key gives 0, but a JSON null or a string is present and
// therefore refused.
double NumKey(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return 0;
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        throw MethodError(QStringLiteral("Неверные параметры расчета тепловых потерь"));
    return v.toDouble();
}

TRequest ReadRequest(const QString &params)
{
    TRequest r;
    QString error;
    if (!ReadLossParams(params, r.p, error))
        throw MethodError(error);
    r.o = QJsonDocument::fromJson(params.toUtf8()).object();
    r.withRashod = r.o.value(QStringLiteral("WithRashod")).toBool();
    r.needSys = r.o.value(QStringLiteral("NeedSys")).toBool();
    r.kUtech = NumKey(r.o, "KUtech");
    r.b = NumKey(r.o, "B");
    // KUtech is the share of the water lost per hour and B weighs supply against return as B and 1
    // - B, so a value outside 0..1 would give a negative weight or a leak above the volume.
    if (r.kUtech < 0 || r.kUtech > 1 || r.b < 0 || r.b > 1)
        throw MethodError(QStringLiteral("Неверные параметры расчета тепловых потерь"));
    // Either key selects the month form and then both are required: Month alone fails when Year is
    // read.
    if (r.o.contains(QStringLiteral("Month")) || r.o.contains(QStringLiteral("Year"))) {
        r.month = IntKey(r.o, "Month", 1, 12);
        r.year = IntKey(r.o, "Year", 1900, 2200);
    } else if (!r.o.value(QStringLiteral("CurrTemp")).isDouble()) {
        // Without a month nothing else supplies the outdoor temperature, and a silent 0 would pass
        // for a real one.
        throw MethodError(QStringLiteral("Не задана температура наружного воздуха для перерасчета тепловых потерь"));
    }
    return r;
}

// Proves that the id is a boiler house or substation (Tip 71 or 72) of the session's object and
// returns that object's id for the caller's further queries.
int CheckSource(MethodContext &c, int id)
{
    const int idObject = c.SessionObject();
    if (!c.Db().Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND Tip IN (71, 72)"), {idObject, id}).isValid())
        throw MethodError(QStringLiteral("Источник %1 не найден в текущем объекте").arg(id));
    return idObject;
}

// The schedule's coolant temperatures at air temperature tn; MethodError naming the source when
// it has no schedule or the schedule gives no answer.
std::pair<double, double> ScheduleTemps(SqlDb &db, int idObject, int idIstok, int idNetwork, double tn, const QString &cap)
{
    const std::optional<TTempGraphRow> row = ReadSchedule(db, idObject, idIstok, idNetwork);
    if (!row)
        throw MethodError(QStringLiteral("Источник \"%1\": не задан температурный график").arg(cap));
    double tp = 0, to = 0;
    // A schedule exception is turned into NaN so that it and a non-finite result end in the same
    // message below.
    try {
        tp = TTempRezhimCalc::GetTauO1(*row, false, tn);
        to = TTempRezhimCalc::GetTauO2(*row, false, tn);
    } catch (const ETempScheduleError &) {
        tp = to = NAN;
    }
    if (!std::isfinite(tp) || !std::isfinite(to))
        throw MethodError(QStringLiteral("Источник \"%1\": не удалось вычислить параметры температурного графика отпуска теплоты").arg(cap));
    return {tp, to};
}

// Without a month the air and ground temperatures come from the request, the coolant's from the
// schedule, and hours stays 0.
TRequestTemps SourceTemps(SqlDb &db, int idObject, int idIstok, int idNetwork, const TRequest &r, const QString &cap)
{
    TRequestTemps t;
    // This value lasts only in the form without a month, since both month branches overwrite it.
    t.hv = NumKey(r.o, "TempHV");
    if (!r.month) {
        t.tn = r.p.CurrTemp;
        t.grunt = r.p.UsredTempGrunt;
        std::tie(t.tp, t.to) = ScheduleTemps(db, idObject, idIstok, idNetwork, t.tn, cap);
        return t;
    }
    // The month's stored actual values, else the active norm document's month.
    SqlQuery q(db, QStringLiteral("SELECT TempP, TempO, TempVoz, TempGrunt, TempHV, KolChasov FROM IstokTempers "
                                  "WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = ? AND Year = ? AND Month = ?"));
    q.BindAll({idObject, idIstok, idNetwork, *r.year, *r.month});
    // A stored row is taken whole, coolant temperatures included, so this branch does not consult
    // the schedule.
    if (q.Next()) {
        t.tp = q.Value(0).toDouble();
        t.to = q.Value(1).toDouble();
        t.tn = q.Value(2).toDouble();
        t.grunt = q.Value(3).toDouble();
        t.hv = q.Value(4).toDouble();
        t.hours = q.Value(5).toDouble();
        return t;
    }
    // The lowest Id decides between several active groups or several periods of one month, which
    // keeps the choice repeatable. With no active group the comparison with NULL matches nothing
    // and the error below follows.
    SqlQuery m(db, QStringLiteral("SELECT p.Temp_Voz, p.Temp_Grunt, p.TempHolodVoda, p.KolChasov FROM NormPeriods p WHERE p.Month = ? AND p.IdGroup = "
                                  "(SELECT Id FROM NormPeriodGroups WHERE IsActive <> 0 ORDER BY Id LIMIT 1) ORDER BY p.Id LIMIT 1"));
    m.BindAll({*r.month});
    if (!m.Next())
        throw MethodError(QStringLiteral("Нет данных нормативного документа за месяц %1").arg(*r.month));
    t.tn = m.Value(0).toDouble();
    t.grunt = m.Value(1).toDouble();
    t.hv = m.Value(2).toDouble();
    t.hours = m.Value(3).toDouble();
    std::tie(t.tp, t.to) = ScheduleTemps(db, idObject, idIstok, idNetwork, t.tn, cap);
    return t;
}

// The rows of one source and layer; none when the source feeds no section of the layer.
std::vector<TRequestRow> SourceRows(SqlDb &db, int user, int idObject, int idIstok, int idNetwork, const TRequest &r, int mode)
{
    const std::vector<int> pipes = SourcePipes(db, idObject, idIstok, idNetwork);
    // Leaving before the temperatures are looked up keeps a source without sections in this layer
    // from failing over a missing schedule.
    if (pipes.empty())
        return {};
    const QString cap = db.Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = ? AND Id = ?"), {idObject, idIstok}).toString();
    const TRequestTemps t = SourceTemps(db, idObject, idIstok, idNetwork, r, cap);
    QHash<int, TRequestRow> rows;
    std::vector<int> order;
    // Finds or creates a section's row. QHash has no stable order, so order remembers the ids as
    // first met. The reference holds only until the next insertion; fetch it anew for each
    // section.
    const auto row = [&](int id) -> TRequestRow & {
        if (!rows.contains(id)) {
            order.push_back(id);
            rows.insert(id, TRequestRow{id});
        }
        return rows[id];
    };
    if (mode == 10 || mode == 1) {
        // A copy, because the request is shared by all sources while these temperatures belong to
        // one.
        TLossParams p = r.p;
        p.CurrTemp = t.tn;
        p.TemperP = t.tp;
        p.TemperO = t.to;
        // Without a month the average air and ground temperatures stay as the request gave them.
        if (r.month) {
            p.UsredTempVozduh = t.tn;
            p.UsredTempGrunt = t.grunt;
        }
        std::vector<TNormSectionLoss> norm;
        // Codes 1 and 2 become errors that name the source; otherwise the sections in norm are
        // used.
        const int code = NormSourceLosses(db, idObject, user, idIstok, idNetwork, p, r.withRashod, {}, norm);
        if (code == 1)
            throw MethodError(QStringLiteral("Источник \"%1\": не указано количество часов работы").arg(cap));
        if (code == 2)
            throw MethodError(QStringLiteral("Источник \"%1\": не удалось вычислить параметры температурного графика отпуска теплоты").arg(cap));
        for (const TNormSectionLoss &n : norm) {
            TRequestRow &x = row(n.id);
            x.norm = true;
            x.normQ[0] = n.q[0];
            x.normQ[1] = n.q[1];
        }
        // The lines' normative leak, a share of their water volume per hour, and the heat it
        // carries (1 t of water per m3, 1 Mcal per t and degree); the systems' likewise at the
        // supply share B of their water.
        SqlQuery v(db, QStringLiteral("SELECT s.Id, IFNULL(i.IsPipeP, 1), IFNULL(i.IsPipeO, 1), IFNULL(i.DiamP, 0), IFNULL(i.DiamO, 0), "
                                      "COALESCE(u.DlinaP, NULLIF(u.Dlina, 0), 0), COALESCE(u.DlinaO, NULLIF(u.Dlina, 0), 0), %1 "
                                      "FROM Schem s LEFT JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id "
                                      "LEFT JOIN UchInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id "
                                      "LEFT JOIN Schem ku ON ku.IdObject = u.IdObject AND ku.Id = abs(u.Kusel) AND u.Kusel <> 0 "
                                      "WHERE s.IdObject = ? AND s.Id IN (SELECT value FROM json_each(?))")
                                  .arg(SectionSysVolumeSql()));
        // The ids travel as one JSON array, such as [5,7], so a single bound parameter serves any
        // number of sections. A size above 1 means that an id already follows the bracket.
        QString ids = QStringLiteral("[");
        for (const TNormSectionLoss &n : norm)
            ids += (ids.size() > 1 ? QStringLiteral(",") : QString()) + QString::number(n.id);
        v.BindAll({idObject, ids + QStringLiteral("]")});
        while (v.Next()) {
            TRequestRow &x = row(v.Value(0).toInt());
            // The query returns supply and return columns side by side: 1-2 presence, 3-4
            // diameter, 5-6 length, so adding k picks the pipe. A pipe without its own length
            // takes the section's Dlina. Keep this order when changing the SELECT.
            for (int k = 0; k < 2; ++k) {
                const double d = v.Value(3 + k).toDouble() / 2 / 1000;
                // The diameter in mm has become a radius in m. A 200 mm pipe of 100 m gives 0.1
                // and about 3.14 m3; with KUtech 0.0025 it leaks 0.00785 m3/h, which at 95 degrees
                // against cold water of 5 carries about 0.71 Mcal/h.
                const double vol = v.Value(1 + k).toInt() != 0 ? std::numbers::pi * d * d * v.Value(5 + k).toDouble() : 0.0;
                x.utech[k] = r.kUtech * vol;
                x.utechT[k] = x.utech[k] * ((k == 0 ? t.tp : t.to) - t.hv);
            }
            // When the systems are not asked for, their two values stay 0 and are stored as 0 with
            // the other normative columns.
            if (r.needSys) {
                x.sysUtech = r.kUtech * v.Value(7).toDouble();
                // With B 0.5, supply 95, return 70 and cold water 5 the difference is 47.5 + 35 -
                // 5 = 77.5 degrees.
                x.sysUtechT = x.sysUtech * (r.b * t.tp + (1 - r.b) * t.to - t.hv);
            }
        }
    }
    if (mode == 10 || mode == 0) {
        std::vector<TPipeLoss> losses;
        try {
            // Of the temperatures settled above, this part is given only the outdoor one.
            losses = HeatNetworkLosses(db, idObject, user, idIstok, idNetwork, t.tn);
        } catch (const ECalcError &e) {
            throw MethodError(QStringLiteral("Источник \"%1\": %2").arg(cap, e.Text()));
        }
        for (const TPipeLoss &l : losses) {
            // In mode 10 a section that already has normative values gets these in the same row,
            // so it is stored and counted once per source.
            TRequestRow &x = row(l.id);
            x.ras = true;
            x.rasW[0] = l.q[0];
            x.rasW[1] = l.q[1];
        }
    }
    std::vector<TRequestRow> out;
    for (int id : order) {
        out.push_back(rows.value(id));
        out.back().hours = t.hours;
        out.back().tn = t.tn;
    }
    return out;
}

// Every row computed first, then all stored in one transaction (StoreRows): a failing source leaves the
// stored values as they were.
void WriteRows(SqlDb &db, int idObject, const std::vector<TRequestRow> &rows, bool month)
{
    {
        // Makes sure that the updates below find a row, while an existing one keeps its other
        // columns.
        SqlQuery add(db, QStringLiteral("INSERT OR IGNORE INTO UchPoteri (IdObject, Id) VALUES (?, ?)"));
        SqlQuery norm(db, QStringLiteral("UPDATE UchPoteri SET NormTeploPoteriP = ?, NormTeploPoteriO = ?, NormStamp = julianday('now'), "
                                         "NormUtechP = ?, NormUtechO = ?, NormUtechTP = ?, NormUtechTO = ?, SysUtech = ?, SysUtechT = ? "
                                         "WHERE IdObject = ? AND Id = ?"));
        SqlQuery ras(db, QStringLiteral("UPDATE UchPoteri SET QRasP = ?, QRasO = ?, TempRas = ? WHERE IdObject = ? AND Id = ?"));
        SqlQuery hours(db, QStringLiteral("UPDATE UchPoteri SET UsedChasi = ?, ReqHours = ? WHERE IdObject = ? AND Id = ?"));
        for (const TRequestRow &r : rows) {
            // The statements are prepared once for all rows; SQLite accepts new bindings on a used
            // statement only after a reset.
            add.Reset();
            add.BindAll({idObject, r.id});
            add.Exec();
            if (r.norm) {
                norm.Reset();
                norm.BindAll({r.normQ[0], r.normQ[1], r.utech[0], r.utech[1], r.utechT[0], r.utechT[1], r.sysUtech, r.sysUtechT, idObject, r.id});
                norm.Exec();
            }
            if (r.ras) {
                ras.Reset();
                ras.BindAll({r.rasW[0], r.rasW[1], r.tn, idObject, r.id});
                ras.Exec();
            }
            // Written for every row whatever its mode. Without a month the flag becomes 0 and
            // ReqHours NULL, so the hours of an earlier month request do not linger.
            hours.Reset();
            hours.BindAll({month ? 1 : 0, month ? QVariant(r.hours) : QVariant(), idObject, r.id});
            hours.Exec();
        }
    }
}

void StoreRows(SqlDb &db, int idObject, const std::vector<TRequestRow> &rows, bool month)
{
    db.InTransaction([&] { WriteRows(db, idObject, rows, month); });
}

// SourceRows merely compares the mode with the known values and would return no rows for an
// unknown one, so both entry points check it here before computing.
int RequestMode(int mode)
{
    if (mode != 0 && mode != 1 && mode != 10)
        throw MethodError(QStringLiteral("Неверный режим расчета тепловых потерь: %1").arg(mode));
    return mode;
}

// CalcAllUchTeploPoteri(Sources, var IdNetwork, Params, var Mode): the number of sections stored.
QVariant CalcAllUchTeploPoteri(MethodContext &c)
{
    c.Need(4);
    const int idNetwork = c.Int(1), mode = RequestMode(c.Int(3));
    const TRequest r = ReadRequest(c.Str(2));
    const std::vector<int> sources = RequestSources(c, c.Str(0));
    const int idObject = c.SessionObject();
    std::vector<TRequestRow> rows;
    for (int id : sources)
        for (TRequestRow &x : SourceRows(c.Db(), c.Session().UserId(), idObject, id, idNetwork, r, mode))
            rows.push_back(x);
    // Rows go in the order of the sources; where two sources give the same section, the values of
    // the later one remain.
    StoreRows(c.Db(), idObject, rows, r.month.has_value());
    return int(rows.size());
}

} // namespace

std::vector<int> RequestSources(MethodContext &c, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    std::vector<int> ids;
    if (t.startsWith(QLatin1Char('*'))) {
        bool ok = false;
        // The text after the star must be one whole number, so "*" and "*5,7" are both refused.
        const int id = t.mid(1).toInt(&ok);
        if (!ok)
            throw MethodError(QStringLiteral("Неверный список источников: \"%1\"").arg(t.left(40)));
        const int idObject = CheckSource(c, id);
        ids.push_back(id);
        // The source is already first in the list, so it is skipped here and not computed twice.
        for (const auto &[child, cap] : HeatIstokChilds(c.Db(), idObject, id))
            if (child != id)
                ids.push_back(child);
        return ids;
    }
    if (t.contains(QLatin1Char('(')))
        throw MethodError(QStringLiteral("Неверный список источников: \"%1\"").arg(t.left(40)));
    ids = ParseSourceTempersList(t);
    // One unsuitable id refuses the whole list before anything is computed.
    for (int id : ids)
        CheckSource(c, id);
    return ids;
}

// Text that is no JSON object parses to an empty one and so answers true; ReadRequest then refuses
// it.
bool IsLossRequest(const QString &params)
{
    return !QJsonDocument::fromJson(params.toUtf8()).object().contains(QStringLiteral("Pipes"));
}

QVariant CalcSourceLossRequest(MethodContext &c)
{
    c.Need(6);
    const int idIstok = c.Int(1), idNetwork = c.Int(2), mode = RequestMode(c.Int(5));
    // Mode 1 is open to every role for the calculator's own rows; the shared rows need the key.
    if (rights::KeyLevel(c.Session(), QString::fromLatin1(kRequestKey)) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права рассчитывать тепловые потери участков"));
    const TRequest r = ReadRequest(c.Str(4));
    const int idObject = CheckSource(c, idIstok);
    const std::vector<TRequestRow> rows = SourceRows(c.Db(), c.Session().UserId(), idObject, idIstok, idNetwork, r, mode);
    StoreRows(c.Db(), idObject, rows, r.month.has_value());
    return int(rows.size());
}

void SeedDemoHeatLossRequest(SqlDb &db, int idObject)
{
    const QVariant boiler =
        db.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ? AND Tip = 71 AND IdNetwork = 1 ORDER BY Id LIMIT 1"), {idObject});
    if (!boiler.isValid())
        return;
    // No Month makes this a request for -10 degrees, and without TempHV the leak's heat is counted
    // from 0 degrees.
    const TRequest r = ReadRequest(QStringLiteral("{\"CurrTemp\":-10,\"IsSetTemp\":true,\"TempPomesch\":20,\"TempPodval\":5,\"DefYear\":1990,"
                                                  "\"WithRashod\":false,\"B\":0.5,\"KUtech\":0.0025,\"KolChasov\":0,\"NeedSys\":true}"));
    // A demo whose network cannot be computed starts without stored results.
    try {
        // SourceRows runs before WriteRows is entered, so a failed computation writes nothing.
        WriteRows(db, idObject, SourceRows(db, 0, idObject, boiler.toInt(), 1, r, 10), false);
    } catch (const MethodError &e) {
        qWarning("demo heat-loss request: %s", qPrintable(e.Text()));
    }
}

void RegisterHeatLossRequestMethods(MethodRegistry &r)
{
    // Writes the sections' shared loss rows: the pipe laying data's edit right.
    r.Add(QStringLiteral("CalcAllUchTeploPoteri"), MethodAccess::Key(kRequestKey, AccLevel::Edit), CalcAllUchTeploPoteri);
}
