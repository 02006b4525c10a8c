// GetDispValuesTable(Kind, var IdObject, var IdKontur, var Agregat, var Date): the metered
// readings of the consumers (kind 1) or substations (kind 7) of one contour, averaged over the
// hour, day, month or year the date names (Agregat 0, 2, 3, 4; dates "dd_MM_yyyy hh",
// "dd_MM_yyyy", "MM_yyyy", "yyyy"), into dspPotrInfo (consumers) or dspDop (substations).
//
// The metering system stands in as an archive of hourly readings (DispArchive), derived once per
// object for the 60 days before the day of derivation from the calculated state of the network:
// the results of the stand-in's own heating calculation of each heating source at -10 under the
// archive's user 0, the design hot-water load, and the outdoor temperature of a seasonal and a
// daily curve. A substation reads as the calculated consumers of its contour. [Integration] Bus=0
// makes every call fail as the unreachable bus.
#include "Access.h"
#include "HeatCalc.h"
#include "LoadSummary.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerConfig.h"
#include "ServerEngine.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include "platform/core/IntegrationBus.h"
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kArchiveDays = 60;
// Meters stand at the first buildings of an object (by id): a large object's archive is made in
// seconds, not minutes, while it holds the database's write lock.
constexpr int kMaxMetered = 500;
constexpr int kArchiveUser = 0;
constexpr double kCalcTemp = -10, kInnerTemp = 18;
constexpr double kGvsPod = 60, kGvsObr = 45, kTapColdWater = 5;

// The calculated state of an element: heads, temperatures and flow of heating, hot-water load.
struct TDispState
{
    bool calculated = false;
    double napP = 0, napO = 0, tau1 = 0, tau2 = 0, g = 0, qGvs = 0;
};

// The outdoor temperature of an hour: -15 in mid-January, +5 in mid-July, 3 degrees warmer at
// 15 o'clock and colder at 3.
double OutdoorTemp(const QDateTime &At)
{
    const double pi = std::numbers::pi;
    const double season = -5 - 10 * std::cos(2 * pi * (At.date().dayOfYear() - 15) / 365.0);
    return season + 3 * std::cos(2 * pi * (At.time().hour() - 15) / 24.0);
}

// The share of the design heating an hour needs, 0 to 1.5.
double HeatShare(double Tvoz) { return std::clamp((kInnerTemp - Tvoz) / (kInnerTemp - kCalcTemp), 0.0, 1.5); }

// The hot-water draw of an hour against its mean: 1.5 at 19 o'clock, 0.5 at 7.
double DrawShare(int Hour) { return 1 + 0.5 * std::sin(2 * std::numbers::pi * (Hour - 13) / 24.0); }

// The calculated state the archive reads: the stand-in's heating calculation of each heating
// source at -10 under the archive's own user, run when that user has no results yet.
int StateUser(SqlDb &db, int idObject)
{
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM RezPotr WHERE IdObject = ? AND IdUser = ? LIMIT 1"), {idObject, kArchiveUser}).isNull())
        return kArchiveUser;
    QList<QPair<int, int>> sources;
    SqlQuery q(db, QStringLiteral("SELECT p.IdIstok, p.IdNetwork FROM IstokParams p JOIN NetworkTypes n ON n.Id = p.IdNetwork "
                                  "WHERE p.IdObject = ? AND n.IdBase IN (0, 1) ORDER BY p.IdIstok, p.IdNetwork"));
    q.BindAll({idObject});
    while (q.Next())
        sources.append({q.Value(0).toInt(), q.Value(1).toInt()});
    const TCalcProgress quiet{[](const QString &, const QString &, bool) {}, [](int, const QString &, const QString &, int) {}, [] {}};
    for (const auto &[istok, network] : sources) {
        QStringList lines;
        const int code = RunHeatCalc(db, idObject, kArchiveUser, istok, network, 1,
                                     TCalcOptions(QStringLiteral("Temp=-10, Ras_Tochnost=0.001, Dol_Poter=20")), quiet,
                                     [&lines](const QString &line) { lines << line; });
        if (code != 0)
            qWarning("metering archive: source %d not calculated (%d): %s", istok, code, qPrintable(lines.join(QStringLiteral("; "))));
    }
    return kArchiveUser;
}

// Derives the object's archive once.
void EnsureArchive(SqlDb &db, int idObject)
{
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM DispArchiveMade WHERE IdObject = ?"), {idObject}).isNull())
        return;
    // the calculation runs in transactions of its own
    const int user = StateUser(db, idObject);
    db.InTransaction([&] {
        if (!db.Scalar(QStringLiteral("SELECT 1 FROM DispArchiveMade WHERE IdObject = ?"), {idObject}).isNull())
            return;
        QHash<int, TDispState> consumers;
        QList<QPair<int, int>> elems; // (Id, Tip) in id order
        QHash<int, int> konturOf;
        {
            SqlQuery q(db, QStringLiteral("SELECT s.Id, s.Tip, s.IdKontur, r.NaporN, r.NaporK, r.Tau1, r.Tau2, r.G, IFNULL(l.GVS, 0), r.Id IS NOT NULL "
                                          "FROM Schem s JOIN NetworkTypes n ON n.Id = s.IdNetwork AND n.IdBase IN (0, 1) "
                                          "LEFT JOIN RezPotr r ON r.IdObject = s.IdObject AND r.IdUser = ? AND r.Id = s.Id "
                                          "LEFT JOIN %1 l ON l.IdObject = s.IdObject AND l.Id = s.Id "
                                          "WHERE s.IdObject = ? AND s.Tip IN (1, 72) ORDER BY s.Id")
                               .arg(ConsumerLoadsSql(false, false)));
            q.BindAll({user, idObject});
            while (q.Next()) {
                const int id = q.Value(0).toInt(), tip = q.Value(1).toInt();
                if (elems.size() < kMaxMetered)
                    elems.append({id, tip});
                konturOf.insert(id, q.Value(2).toInt());
                if (tip != 1)
                    continue;
                TDispState s;
                s.calculated = q.Value(9).toInt() != 0;
                if (s.calculated) {
                    s.napP = q.Value(3).toDouble();
                    s.napO = q.Value(4).toDouble();
                    s.tau1 = q.Value(5).toDouble();
                    s.tau2 = q.Value(6).toDouble();
                    s.g = q.Value(7).toDouble();
                }
                s.qGvs = q.Value(8).toDouble();
                consumers.insert(id, s);
            }
        }
        // A substation: the mean heads and temperatures and the summed flows of the calculated
        // consumers of its contour.
        QHash<int, TDispState> state = consumers;
        for (const auto &[id, tip] : elems) {
            if (tip != 72)
                continue;
            TDispState s;
            int n = 0;
            for (auto it = consumers.cbegin(); it != consumers.cend(); ++it) {
                if (!it->calculated || konturOf.value(it.key()) != konturOf.value(id))
                    continue;
                ++n;
                s.napP += it->napP;
                s.napO += it->napO;
                s.tau1 += it->tau1;
                s.tau2 += it->tau2;
                s.g += it->g;
                s.qGvs += it->qGvs;
            }
            if (n > 0) {
                s.calculated = true;
                s.napP /= n;
                s.napO /= n;
                s.tau1 /= n;
                s.tau2 /= n;
            }
            state.insert(id, s);
        }
        // wall-clock hours, every day 24 of them
        const QDateTime end(QDate::currentDate(), QTime(0, 0), Qt::UTC);
        const QDateTime start = end.addDays(-kArchiveDays);
        db.Exec(QStringLiteral("DELETE FROM DispArchive WHERE IdObject = ?"), {idObject});
        SqlQuery ins(db, QStringLiteral("INSERT INTO DispArchive (IdObject, Id, At, P_otop_pod, P_otop_obr, P_GVS_pod, P_GVS_obr, T_otop_pod, "
                                        "T_otop_obr, T_gvs_pod, T_gvs_obr, G_otop_pod, G_gvs_pod, T_voz) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (QDateTime at = start; at < end; at = at.addSecs(3600)) {
            const double tvoz = OutdoorTemp(at), k = HeatShare(tvoz), draw = DrawShare(at.time().hour());
            const QString when = at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            for (const auto &[id, tip] : elems) {
                const TDispState s = state.value(id);
                const bool gvs = s.calculated && s.qGvs > 0;
                ins.BindAll({idObject, id, when, s.napP, s.napO, gvs ? s.napP : 0.0, gvs ? s.napO : 0.0,
                             s.calculated ? kInnerTemp + (s.tau1 - kInnerTemp) * k : 0.0, s.calculated ? kInnerTemp + (s.tau2 - kInnerTemp) * k : 0.0,
                             gvs ? kGvsPod : 0.0, gvs ? kGvsObr : 0.0, s.g, gvs ? s.qGvs / (kGvsPod - kTapColdWater) * draw : 0.0, tvoz});
                ins.Exec();
                ins.Reset();
            }
        }
        db.Exec(QStringLiteral("INSERT INTO DispArchiveMade (IdObject, DateB, DateE) VALUES (?, ?, ?)"),
                {idObject, start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), end.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
    });
}

// The period [From, To) an aggregation code and its date text name; false for a code or a text
// that names none.
bool ReadingPeriod(int Agregat, const QString &Text, QDateTime &From, QDateTime &To)
{
    const QString t = Text.trimmed();
    switch (Agregat) {
    case 0:
        From = QDateTime::fromString(t, QStringLiteral("dd_MM_yyyy hh"));
        From.setTimeSpec(Qt::UTC);
        To = From.addSecs(3600);
        break;
    case 2:
        From = QDateTime(QDate::fromString(t, QStringLiteral("dd_MM_yyyy")), QTime(0, 0), Qt::UTC);
        To = From.addDays(1);
        break;
    case 3:
        From = QDateTime(QDate::fromString(t, QStringLiteral("MM_yyyy")), QTime(0, 0), Qt::UTC);
        To = From.addMonths(1);
        break;
    case 4:
        From = QDateTime(QDate::fromString(t, QStringLiteral("yyyy")), QTime(0, 0), Qt::UTC);
        To = From.addYears(1);
        break;
    default:
        return false;
    }
    return From.isValid() && From.date().isValid();
}

QVariant DispValuesTable(MethodContext &c)
{
    c.Need(5);
    const int kind = c.Int(0), idObject = c.Int(1), kontur = c.Int(2), agregat = c.Int(3);
    if (!c.Engine().Config().integrationBus)
        throw MethodError(BusUnreachablePrefix() + QStringLiteral(": нет ответа от веб-сервиса"));
    if (kind != 1 && kind != 7)
        throw MethodError(QStringLiteral("Неизвестный вид элементов показаний: %1").arg(kind));
    if (kontur > 0 && !rights::KonturOpen(c.Session(), kontur))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("контур закрыт для роли пользователя"));
    QDateTime from, to;
    if (!ReadingPeriod(agregat, c.Str(4), from, to))
        throw MethodError(QStringLiteral("Неверная дата показаний \"%1\" для агрегатного состояния %2").arg(c.Str(4)).arg(agregat));
    SqlDb &db = c.Db();
    EnsureArchive(db, idObject);
    const QString fmt = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    c.Position(kind == 1 ? kPotrInfo : kDop,
               QStringLiteral("SELECT s.Id AS Id, s.IdKontur AS IdKontur, COALESCE(k.Caption, '') AS konturCap, %1, "
                              "ROUND(AVG(a.P_otop_pod), 2) AS P_otop_pod, ROUND(AVG(a.P_otop_obr), 2) AS P_otop_obr, ROUND(AVG(a.P_GVS_pod), 2) AS P_GVS_pod, "
                              "ROUND(AVG(a.P_GVS_obr), 2) AS P_GVS_obr, ROUND(AVG(a.T_otop_pod), 2) AS T_otop_pod, ROUND(AVG(a.T_otop_obr), 2) AS T_otop_obr, "
                              "ROUND(AVG(a.T_gvs_pod), 2) AS T_gvs_pod, ROUND(AVG(a.T_gvs_obr), 2) AS T_gvs_obr, ROUND(AVG(a.G_otop_pod), 2) AS G_otop_pod, "
                              "ROUND(AVG(a.G_gvs_pod), 2) AS G_gvs_pod, ROUND(AVG(a.T_voz), 2) AS T_voz "
                              "FROM Schem s JOIN NetworkTypes n ON n.Id = s.IdNetwork AND n.IdBase IN (0, 1) JOIN DispArchive a ON a.IdObject = s.IdObject AND a.Id = s.Id AND a.At >= ? AND a.At < ? "
                              "LEFT JOIN Konturs k ON k.Id = s.IdKontur %2 "
                              "WHERE s.IdObject = ? AND s.Tip = ? AND s.IdKontur = ? GROUP BY s.Id ORDER BY s.Cod, s.Id")
                   .arg(AddressColumnsSql().arg(QString()), AddressJoinsSql()),
               {from.toString(fmt), to.toString(fmt), idObject, kind == 1 ? 1 : 72, kontur});
    return QVariant();
}

} // namespace

void RegisterDispValuesMethods(MethodRegistry &r)
{
    r.Add(QStringLiteral("GetDispValuesTable"), MethodAccess::Object(1), DispValuesTable);
}
