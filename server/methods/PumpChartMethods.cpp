// NasosChart(Id, IdObject, Json, Mode) of a pumping station: mode 1 positions dspDop on the
// station's state (its elevation, the heads at it and the largest flows of the pipes ending at
// it, from the caller's last heating calculation); mode 0 answers a request for the pump group's
// characteristic with the points of the group law over the asked flow range.
#include "PumpChart.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "calc/core/PumpGroupLaw.h"
#include "db/SqlDb.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

enum : int { ncCurve = 0, ncState = 1 };
// Points of one answer at most: a request asking more is refused.
constexpr int kMaxChartPoints = 10000;

// The station Id of the object; raises when the object has no pumping station of that id.
void NeedStation(SqlDb &db, int idObject, int id)
{
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = 73"), {idObject, id}).isValid())
        throw MethodError(QStringLiteral("Насосная станция не найдена"));
}

// The state row: for each line the pipe ending at the station with the largest flow gives the
// flow and the head at the station's end; 0 without results.
void PositionStationState(MethodContext &c, int idObject, int id)
{
    const QString sql = QStringLiteral(
        "WITH p AS (SELECT u.Id, u.Nusel = ? AS AtStart FROM Uchastki u WHERE u.IdObject = ? AND (u.Nusel = ? OR u.Kusel = ?)), "
        "r AS (SELECT ABS(IFNULL(z.RashodP, 0)) AS GP, ABS(IFNULL(z.RashodO, 0)) AS GO, "
        "CASE WHEN p.AtStart THEN IFNULL(z.HPN, 0) ELSE IFNULL(z.HPK, 0) END AS HP, "
        "CASE WHEN p.AtStart THEN IFNULL(z.HON, 0) ELSE IFNULL(z.HOK, 0) END AS HO "
        "FROM p JOIN RezUch z ON z.IdObject = ? AND z.IdUser = ? AND z.Id = p.Id) "
        "SELECT IFNULL((SELECT Geo FROM Schem WHERE IdObject = ? AND Id = ?), 0) AS Geo, "
        "IFNULL((SELECT HP FROM r ORDER BY GP DESC LIMIT 1), 0) AS NaporP, "
        "IFNULL((SELECT HO FROM r ORDER BY GO DESC LIMIT 1), 0) AS NaporO, "
        "IFNULL((SELECT MAX(GP) FROM r), 0) AS RashodP, IFNULL((SELECT MAX(GO) FROM r), 0) AS RashodO");
    const int user = c.Session().UserId();
    c.Position(kDop, sql, {id, idObject, id, id, idObject, user, idObject, id});
}

// A finite number of the request; false for a missing or non-numeric member.
bool RequestNumber(const QJsonObject &Req, const char *Name, double &Value)
{
    const QJsonValue v = Req.value(QLatin1String(Name));
    if (!v.isDouble())
        return false;
    Value = v.toDouble();
    return std::isfinite(Value);
}

// The answer text of a request; empty when the request is not one the law can answer.
QString CurveAnswer(SqlDb &db, int idObject, int id, const QString &Request)
{
    QJsonParseError err;
    const QJsonDocument doc = ClientJson(Request, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return QString();
    const QJsonObject req = doc.object();
    double g1 = 0, g2 = 0, h = 0, count = 0, tip = 0;
    if (!RequestNumber(req, "G1", g1) || !RequestNumber(req, "G2", g2) || !RequestNumber(req, "H", h) || !RequestNumber(req, "cP", count)
        || !RequestNumber(req, "Tip", tip))
        return QString();
    if (count != std::floor(count) || count < 2 || count > kMaxChartPoints || !(g2 > g1) || (tip != 0 && tip != 1))
        return QString();
    SqlQuery q(db, QStringLiteral("SELECT IFNULL(Napor, 0), IFNULL(Sopr, 0), IFNULL(Kol, 1), IFNULL(Schem, 0), IFNULL(IsDopNapor, 0), "
                                  "IFNULL(DopNapor, 0) FROM PNSTable WHERE IdObject = ? AND Id = ?"));
    q.BindAll({idObject, id});
    TPumpGroup group;
    if (q.Next()) {
        group.H0 = q.Value(0).toDouble();
        group.S = q.Value(1).toDouble();
        group.Count = q.Value(2).toInt();
        group.Series = q.Value(3).toInt() == 1;
        group.FixedHead = q.Value(4).toInt() != 0;
        group.FixedDH = q.Value(5).toDouble();
    }
    QJsonArray points;
    for (const TPumpPoint &p : PumpGroupCurve(group, g1, g2, int(count), h, tip == 0))
        points.append(QJsonObject{{QStringLiteral("G"), p.G}, {QStringLiteral("H"), p.H}});
    const QJsonObject curve{{QStringLiteral("Pipe"), QString::number(id)}, {QStringLiteral("Cap"), QStringLiteral("Насосная группа")},
                            {QStringLiteral("Points"), points}};
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("Usels"), QJsonArray{curve}}}).toJson(QJsonDocument::Compact));
}

QVariant NasosChart(MethodContext &c)
{
    c.Need(4);
    SqlDb &db = c.Db();
    const int id = c.Int(0), idObject = c.Int(1);
    NeedStation(db, idObject, id);
    switch (c.Int(3)) {
    case ncState:
        PositionStationState(c, idObject, id);
        return 0;
    case ncCurve: {
        const QString answer = CurveAnswer(db, idObject, id, c.Str(2));
        if (answer.isEmpty())
            return 1;
        c.Set(2, answer);
        return 0;
    }
    default:
        throw MethodError(QStringLiteral("Неизвестный режим построения характеристики"));
    }
}

} // namespace

void RegisterPumpChartMethods(MethodRegistry &r)
{
    const MethodAccess read = MethodAccess::Object(1);
    r.Add(QStringLiteral("NasosChart"), MethodRule::PerMode(3, {{ncCurve, read}, {ncState, read}}), NasosChart);
}

void SeedDemoPumpStations(SqlDb &db, int idObject)
{
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO PNSTable (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 73"), {idObject});
    db.Exec(QStringLiteral("UPDATE PNSTable SET Napor = COALESCE(Napor, 30), Sopr = COALESCE(Sopr, 0.0002), MaxRashod = COALESCE(MaxRashod, 250), "
                           "Kol = 2, Mesto = COALESCE(Mesto, 0), Schem = COALESCE(Schem, 0), IsDopNapor = COALESCE(IsDopNapor, 0), "
                           "DopNapor = COALESCE(DopNapor, 0), IsDogrev = COALESCE(IsDogrev, 0), HasRegul = COALESCE(HasRegul, 1), "
                           "RegNapor = COALESCE(RegNapor, 40), RegBefore = COALESCE(RegBefore, 0), "
                           "DopInfo = COALESCE(DopInfo, 'Два насоса, работают параллельно') WHERE IdObject = ?"),
            {idObject});
}
