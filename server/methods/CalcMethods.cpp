// The network calculations: the data check of a source's network (FindDataErrors), the sources it
// feeds (GetIstokChilds), the heating calculation (DoRaschetTeploSet) on the call's worker with
// its progress sent to the client as it goes, and StopCalc (answered by the event loop itself,
// ServerSession::AnswerAtOnce; registered here for its access rule).
#include "HeatCalc.h"
#include "HeatLossNorms.h"
#include "HeatLossRequest.h"
#include "NetCalcs.h"
#include "PipeCard.h"
#include "calc/core/HeatNetSolver.h"
#include "calc/core/TempSchedule.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Rows made by the server itself, served through a provider: one JSON array parameter.
void PositionRows(MethodContext &c, const QString &provider, const QStringList &fields, const QJsonArray &rows)
{
    QStringList cols;
    for (int i = 0; i < fields.size(); ++i)
        cols << QStringLiteral("json_extract(value, '$[%1]') AS %2").arg(i).arg(fields[i]);
    c.Position(provider, QStringLiteral("SELECT %1 FROM json_each(?) ORDER BY key").arg(cols.join(QStringLiteral(", "))),
               {QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))});
}

// The source types of a network kind: heating, water, drainage, waste (every facility, a
// container site too), electric.
QString IstokTips(int base)
{
    switch (base) {
    case 2: return QStringLiteral("74");
    case 3: return QStringLiteral("102");
    case 4: return QStringLiteral("201, 202, 203, 204, 205");
    case 5: return QStringLiteral("302");
    default: return QStringLiteral("71, 72");
    }
}

// The source must be an element of its kind in the session's object.
int CheckIstok(MethodContext &c, int idIstok, int base = 0)
{
    const int idObject = c.SessionObject();
    if (!c.Db().Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND Tip IN (%1)").arg(IstokTips(base)), {idObject, idIstok})
             .isValid())
        throw MethodError(QStringLiteral("Источник %1 не найден в текущем объекте").arg(idIstok));
    return idObject;
}

// FindDataErrors(var IdIstok, var IdNetwork, var NetBase, Params): true with the findings in cdsDop.
QVariant FindDataErrors(MethodContext &c)
{
    c.Need(4);
    const int idIstok = c.Int(0), idNetwork = c.Int(1), base = c.Int(2);
    const int idObject = CheckIstok(c, idIstok, base);
    const QJsonObject params = QJsonDocument::fromJson(c.Str(3).toUtf8()).object();
    const bool checkDiams = params.value(QStringLiteral("CheckDiams")).toBool(true);
    std::vector<TCalcFinding> found;
    if (base == 0 || base == 1)
        found = FindHeatDataErrors(c.Db(), idObject, idIstok, idNetwork, checkDiams);
    else if (base == 2 || base == 3 || base == 5)
        found = FindNetDataErrors(c.Db(), idObject, idIstok, idNetwork, base, checkDiams);
    QJsonArray rows;
    for (const TCalcFinding &f : found)
        rows.append(QJsonArray{f.objType, f.id, f.msg});
    PositionRows(c, kDop, {QStringLiteral("ErrObjType"), QStringLiteral("ErrIdObj"), QStringLiteral("Msg")}, rows);
    return QVariant(!found.empty());
}

// GetIstokChilds(IdIstok, 0, 0): the sources the heating network of the source reaches.
QVariant GetIstokChilds(MethodContext &c)
{
    c.Need(1);
    const int idIstok = c.Int(0);
    const int idObject = CheckIstok(c, idIstok);
    QJsonArray rows;
    for (const auto &[id, cap] : HeatIstokChilds(c.Db(), idObject, idIstok))
        rows.append(QJsonArray{id, cap});
    PositionRows(c, kSpisok, {QStringLiteral("Id"), QStringLiteral("Caption")}, rows);
    return QVariant();
}

// The progress of a run goes to the client at once; a stop asked meanwhile ends the run.
TCalcProgress LiveProgress(ServerSession &s)
{
    TCalcProgress p;
    p.progress = [&s](const QString &msg, const QString &dop, bool more) { s.SendProgress({msg, dop, more}, more); };
    p.stage = [&s](int id, const QString &caption, const QString &dop, int mode) { s.SendCallbackNow(7, {id, caption, dop, mode}); };
    p.check = [&s] {
        if (s.StopAsked())
            throw EAbort(QStringLiteral("Расчет прерван пользователем"));
    };
    return p;
}

// DoRaschetTeploSet(var IdIstok, var IdNetwork, var Mode, var Options, var Reserved): result code.
QVariant DoRaschetTeploSet(MethodContext &c)
{
    c.Need(4);
    const int idIstok = c.Int(0), idNetwork = c.Int(1), mode = c.Int(2);
    const int idObject = CheckIstok(c, idIstok);
    const TCalcOptions opt(c.Str(3));
    return RunCalc(c, 3, [&](const TCalcProgress &p, const auto &addMsg) {
        return RunHeatCalc(c.Db(), idObject, c.Session().UserId(), idIstok, idNetwork, mode, opt, p, addMsg);
    });
}

// DoRaschetHVS, DoRaschetDrain, DoRaschetOthodu, DoRaschetElectro(var IdIstok, var IdNetwork,
// var Options, var Mode): result code.
ServerMethod OtherCalc(int base)
{
    return [base](MethodContext &c) {
        c.Need(4);
        const int idIstok = c.Int(0), idNetwork = c.Int(1), mode = c.Int(3);
        const int idObject = CheckIstok(c, idIstok, base);
        const TCalcOptions opt(c.Str(2));
        const int user = c.Session().UserId();
        return RunCalc(c, base == 2 ? 3 : 1, [&](const TCalcProgress &p, const auto &addMsg) {
            switch (base) {
            case 2: return RunWaterCalc(c.Db(), idObject, user, idIstok, idNetwork, mode, opt, p, addMsg);
            case 3: return RunDrainCalc(c.Db(), idObject, user, idIstok, idNetwork, opt, p, addMsg);
            case 4: return RunWasteCalc(c.Db(), idObject, user, idNetwork, opt, p, addMsg);
            default: return RunElectroCalc(c.Db(), idObject, user, idIstok, idNetwork, opt, p, addMsg);
            }
        });
    };
}

// CalcUchTeploPoteri(0, var IdIstok, var IdNetwork, Reserved, Params, var Mode): the calculated
// heat losses of the pipes of the source's network at the Params' CurrTemp, stored in UchPoteri for
// the thermal step and the cards. Mode 0 calculated; 10 both (the calculated part); the
// normative recalculation (mode 1) is not built here.
QVariant CalcUchTeploPoteri(MethodContext &c)
{
    c.Need(6);
    const int idIstok = c.Int(1), idNetwork = c.Int(2), mode = c.Int(5);
    const int idObject = CheckIstok(c, idIstok);
    if (mode != 0 && mode != 10)
        throw MethodError(QStringLiteral("Перерасчет нормативных тепловых потерь (режим %1) сервером не поддерживается").arg(mode));
    const QJsonValue temp = QJsonDocument::fromJson(c.Str(4).toUtf8()).object().value(QStringLiteral("CurrTemp"));
    if (!temp.isDouble())
        throw MethodError(QStringLiteral("Не задана температура наружного воздуха для перерасчета тепловых потерь"));
    std::vector<TPipeLoss> losses;
    try {
        losses = HeatNetworkLosses(c.Db(), idObject, c.Session().UserId(), idIstok, idNetwork, temp.toDouble());
    } catch (const ECalcError &e) {
        throw MethodError(e.Text());
    }
    c.Db().InTransaction([&] {
        SqlQuery q(c.Db(), QStringLiteral("INSERT INTO UchPoteri (IdObject, Id, QRasP, QRasO, TempRas) VALUES (?, ?, ?, ?, ?) "
                                          "ON CONFLICT (IdObject, Id) DO UPDATE SET QRasP = excluded.QRasP, QRasO = excluded.QRasO, "
                                          "TempRas = excluded.TempRas"));
        for (const TPipeLoss &l : losses) {
            q.BindAll({idObject, l.id, l.q[0], l.q[1], temp.toDouble()});
            q.Exec();
            q.Reset();
        }
    });
    return QVariant(int(losses.size()));
}

} // namespace

QVariant RunCalc(MethodContext &c, int stoppedCode,
                 const std::function<int(const TCalcProgress &, const std::function<void(const QString &)> &)> &run)
{
    ServerSession &s = c.Session();
    s.ClearStop();
    const TCalcProgress p = LiveProgress(s);
    const auto addMsg = [&s](const QString &text) { s.SendCallbackNow(3, {text, QString(), QString()}); };
    int code = stoppedCode;
    try {
        code = run(p, addMsg);
    } catch (const EAbort &e) {
        addMsg(e.Text());
        code = stoppedCode;
    } catch (...) {
        p.progress(QStringLiteral("-1"), QStringLiteral("-1"), false);
        s.ClearStop();
        throw;
    }
    p.progress(QStringLiteral("-1"), QStringLiteral("-1"), false);
    s.ClearStop();
    return QVariant(code);
}

void RegisterCalcMethods(MethodRegistry &r)
{
    // The calculations read the object's data and write only the caller's own results: every role
    // that opens the object may run them (SessionObject checks it).
    r.Add(QStringLiteral("FindDataErrors"), MethodAccess::LoggedIn(), FindDataErrors);
    r.Add(QStringLiteral("GetIstokChilds"), MethodAccess::LoggedIn(), GetIstokChilds);
    r.Add(QStringLiteral("DoRaschetTeploSet"), MethodAccess::LoggedIn(), DoRaschetTeploSet);
    r.Add(QStringLiteral("DoRaschetHVS"), MethodAccess::LoggedIn(), OtherCalc(2));
    r.Add(QStringLiteral("DoRaschetDrain"), MethodAccess::LoggedIn(), OtherCalc(3));
    r.Add(QStringLiteral("DoRaschetOthodu"), MethodAccess::LoggedIn(), OtherCalc(4));
    r.Add(QStringLiteral("DoRaschetElectro"), MethodAccess::LoggedIn(), OtherCalc(5));
    // Writes the pipes' loss columns: the pipe laying data's edit right. One section (the card,
    // argument 0 its id) or the network of a source (argument 0 is 0).
    // The normative losses of a source (mode 1) write only the caller's own rows: every role that
    // opens the object runs them; the request form (no "Pipes") writes the shared rows and checks
    // the key itself.
    const MethodAccess prokl = MethodAccess::Key("Dat_Uch_Prokl", AccLevel::Edit);
    // Mode 11 is mode 1 over a list of sources and layers.
    r.Add(QStringLiteral("CalcUchTeploPoteri"),
          MethodRule::PerMode(5, {{0, prokl}, {10, prokl}, {1, MethodAccess::LoggedIn()}, {11, MethodAccess::LoggedIn()}}),
          [](MethodContext &c) {
              c.Need(6);
              if (c.Int(5) == 11)
                  return CalcNormSourcesLosses(c);
              if (c.Int(0) == 0 && IsLossRequest(c.Str(4)))
                  return CalcSourceLossRequest(c);
              if (c.Int(5) == 1 && c.Int(0) == 0)
                  return CalcNormSourceLosses(c);
              return c.Int(0) != 0 ? CalcPipeSectionLosses(c) : CalcUchTeploPoteri(c);
          });
    // Answered by the event loop (ServerSession::AnswerAtOnce); a session stops only its own run.
    r.Add(QStringLiteral("StopCalc"), MethodAccess::LoggedIn(), [](MethodContext &) { return QVariant(); });
}

void SeedDemoCalcInput(SqlDb &db, int idObject)
{
    const QVariantList o{idObject};
    // The pipes to the buildings end at them; the substation's pipe stays unjoined with both its
    // lines shut (the substation is fed from elsewhere); the valves of the heating network stand
    // open; the kindergarten's pipe has a diameter.
    const auto endAt = [&](const char *pipeFrom, int nth, const char *to) {
        db.Exec(QStringLiteral("UPDATE Uchastki SET Kusel = (SELECT Id FROM Schem WHERE IdObject = ?1 AND Cod = ?3) WHERE IdObject = ?1 AND Id = "
                               "(SELECT u.Id FROM Uchastki u JOIN Schem n ON n.IdObject = u.IdObject AND n.Id = u.Nusel WHERE u.IdObject = ?1 "
                               "AND n.Cod = ?2 AND COALESCE(u.Kusel, 0) = 0 ORDER BY u.Id LIMIT 1 OFFSET ?4)"),
                {idObject, QString::fromUtf8(pipeFrom), QString::fromUtf8(to), nth});
    };
    endAt("ТК-4", 0, "Жилой дом ул. Северная, 1");
    endAt("ТК-4", 0, "Школа ул. Северная, 3");
    endAt("ТК-5", 0, "Детский сад ул. Южная, 2");
    // Closed heating valves opened; partly open ones keep their opening.
    db.Exec(QStringLiteral("UPDATE Zadvizhki SET StepP = CASE WHEN COALESCE(StepP, 0) <= 0 THEN 1 ELSE StepP END, "
                           "StepO = CASE WHEN COALESCE(StepO, 0) <= 0 THEN 1 ELSE StepO END WHERE IdObject = ? AND IdPipe IN "
                           "(SELECT Id FROM Schem WHERE IdObject = ? AND Tip = 2)"),
            {idObject, idObject});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO UchInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 2"), o);
    db.Exec(QStringLiteral("UPDATE UchInfo SET DiamP = 100, DiamO = 100 WHERE IdObject = ? AND COALESCE(DiamP, 0) = 0 AND Id IN "
                           "(SELECT Id FROM Schem WHERE IdObject = ? AND Tip = 2)"),
            {idObject, idObject});
    db.Exec(QStringLiteral("UPDATE UchInfo SET SherP = 0.5, SherO = 0.5 WHERE IdObject = ?"), o);
    db.Exec(QStringLiteral("UPDATE UchInfo SET IsPipeP = 0, IsPipeO = 0 WHERE IdObject = ?1 AND Id IN (SELECT u.Id FROM Uchastki u JOIN Schem n "
                           "ON n.IdObject = u.IdObject AND n.Id = u.Nusel WHERE u.IdObject = ?1 AND n.Cod = 'У-2' AND COALESCE(u.Kusel, 0) = 0)"),
            o);
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO UchPoteri (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 2"), o);
    db.Exec(QStringLiteral("UPDATE UchPoteri SET P_TolIzol = 60, O_TolIzol = 40, P_TipIzol = 1, O_TipIzol = 1 WHERE IdObject = ?"), o);
    // Schedules 150/70 mixed to 95 with a lower cut-off at 70, and heads, of the boiler house and
    // the substation.
    for (const char *cod : {"Котельная №1", "ЦТП-1"}) {
        const QVariant id = db.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ? AND Cod = ?"), {idObject, QString::fromUtf8(cod)});
        if (!id.isValid())
            continue;
        const bool boiler = QString::fromUtf8(cod).startsWith(QStringLiteral("Котельная"));
        SeedIstokSchedule(db, idObject, id.toInt(), boiler ? 150.0 : 130.0, boiler ? 60 : 40, boiler ? 25 : 20);
    }
    // Consumer loads (Mcal/h) and resistances (m); the house also heats its tap water.
    const auto load = [&](const char *cod, double nagr, double sopr) {
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO ZavisimSource (IdObject, Id, Cod) SELECT IdObject, Id, 'Zav_' || Id FROM Schem "
                               "WHERE IdObject = ? AND Cod = ?"),
                {idObject, QString::fromUtf8(cod)});
        db.Exec(QStringLiteral("UPDATE ZavisimSource SET Nagr = ?, Sopr = ? WHERE IdObject = ? AND Id = (SELECT Id FROM Schem WHERE IdObject = ? AND Cod = ?)"),
                {nagr, sopr, idObject, idObject, QString::fromUtf8(cod)});
    };
    load("Жилой дом ул. Северная, 1", 350, 3);
    load("Школа ул. Северная, 3", 500, 4);
    load("Детский сад ул. Южная, 2", 200, 2);
    SeedDemoNetCalcInput(db, idObject);
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO GVSparSource (IdObject, Id, Cod, Nagr, Sopr) SELECT IdObject, Id, 'GVSpar_' || Id, 120, 2 "
                           "FROM Schem WHERE IdObject = ? AND Cod = 'Жилой дом ул. Северная, 1'"),
            o);
}
