// The heating pipe section's card: its rows (from Passport), the materials and diameters book
// (UchDiametrs, PipeBookMethods.cpp), the local resistances (SKMS), the accidents of a section (UchDam) and the
// section's heat losses (CalcUchTeploPoteri, UchProkladka, IstokNetworkParams mode 15).
#include "PipeCard.h"
#include "HeatCalc.h"
#include "HeatLossNorms.h"
#include "Edges.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "SectionHeatLoss.h"
#include "SectionLossRows.h"
#include "ServerLog.h"
#include "ServerSession.h"
#include "calc/core/TempSchedule.h"
#include "db/SqlDb.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <iterator>

// The caption fields of one end's node (suffix "_NU" or "_KU") joined on alias a (node row)
// and h (its house) and st (the house's street).
QString PipeNodeFields(const char *suffix, const char *a)
{
    // Both names become part of the SQL text and are not bound as values, so they have to be fixed
    // names from the code.
    const QString s = QString::fromLatin1(suffix), n = QString::fromLatin1(a);
    // The alias also forms the names of the joined tables: for "nu" the street is nust, the house
    // nuh and the consumer row nup. PipeNodeJoin must therefore be called with the same alias.
    // With suffix "_NU" the first field reads IFNULL(nu.Id, 0) AS SchemID_NU, so an end without a
    // node shows 0 there and nulls in the rest.
    return QStringLiteral("IFNULL(%2.Id, 0) AS SchemID%1, %2.Tip AS Tip%1, %2.Cod AS Cod%1, %2st.ShortCap AS ShortCap%1, "
                          "%2h.Number AS Number%1, %2h.Block AS Block%1, %2h.Structure AS Structure%1, %2p.AbonNumber AS AbonNumber%1")
        .arg(s, n);
}

// Finds the node by the absolute value of the section's column, so -57 and 57 lead to the same
// node 57, and 0 joins nothing. The house is joined only for a node of type 1, and the street
// through that house. The joins are LEFT ones, so a section keeps its row when a node, house or
// consumer row is absent. The caller's query must name the section row u.
QString PipeNodeJoin(const char *column, const char *a)
{
    const QString c = QString::fromLatin1(column), n = QString::fromLatin1(a);
    return QStringLiteral(" LEFT JOIN Schem %2 ON %2.IdObject = u.IdObject AND %2.Id = abs(u.%1) AND u.%1 <> 0"
                          " LEFT JOIN Houses %2h ON %2h.Id = %2.IdAddr AND %2.Tip = 1"
                          " LEFT JOIN AddrObjs %2st ON %2st.Id = %2h.ParentId"
                          " LEFT JOIN PotrInfo %2p ON %2p.IdObject = %2.IdObject AND %2p.Id = %2.Id")
        .arg(c, n);
}

namespace {

const QString kUchastkiProvider = QStringLiteral("dspUchastki");
const QString kUchInfoProvider = QStringLiteral("dspUchInfo");
const QString kPotrSystemProvider = QStringLiteral("dspPotrSystem");
const char *const kAvarKey = "Dat_Uch_Avar";
const char *const kSkmsKey = "Dat_Uch_SKMS";
const char *const kProklKey = "Dat_Uch_Prokl";

// The contour of a heating pipe (with Water: or of a water pipe, as damages are).
int PipeKontur(SqlDb &db, int idObject, int id, bool Water = false)
{
    // Without Water the second type in the list is 2 again, so one statement serves both cases.
    // The lookup doubles as the existence check: an element of another type, or of another object,
    // counts as not found.
    const QVariant k = db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ? AND Tip IN (2, ?)"),
                                 {idObject, id, Water ? 22 : 2});
    if (!k.isValid())
        throw MethodError(QStringLiteral("Трубопровод %1 не найден").arg(id));
    return k.toInt();
}

// Full access to key in the pipe's contour, else a refusal.
void NeedPipeRight(MethodContext &c, int idObject, int id, const char *key, const QString &what, bool Water = false)
{
    // The pipe is looked up first, so an unknown pipe is reported as not found and not as a
    // refused right. The level is taken for the pipe's own contour, so a user may edit in one
    // contour and be refused in the next.
    const int kontur = PipeKontur(c.Db(), idObject, id, Water);
    if (rights::KeyLevel(c.Session(), QString::fromLatin1(key), kontur) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + what);
}

// The source whose graph holds the element (lowest id), 0 none.
int FeedingSource(SqlDb &db, int idObject, int id)
{
    // MIN over no rows yields null, which reads as 0; that is how an element outside every
    // source's graph gets the answer "none".
    return db.Scalar(QStringLiteral("SELECT MIN(IdIstok) FROM IstokGraph WHERE IdObject = ? AND IdElem = ?"), {idObject, id}).toInt();
}

// SKMS(var Id, var Cap, var KMS, Mode): 0 the list into dspDop, 1 a new record (its id
// returned), 2 the caption and coefficient stored as typed, 3 a record deleted.
QVariant Skms(MethodContext &c)
{
    c.Need(4);
    SqlDb &db = c.Db();
    switch (c.Int(3)) {
    case 0:
        c.Position(kDop, QStringLiteral("SELECT Id, Cap, KMS FROM SKMS ORDER BY Id"));
        return QVariant();
    case 1: {
        const double k = c.Float(2);
        if (!std::isfinite(k))
            throw MethodError(QStringLiteral("Некорректное значение коэффициента!"));
        // The coefficient is kept as text. Fifteen significant digits give 0.3 back as "0.3",
        // where seventeen would show the rounding tail of the binary number.
        db.Exec(QStringLiteral("INSERT INTO SKMS (Cap, KMS) VALUES (?, ?)"), {c.Str(1).left(250), QString::number(k, 'g', 15)});
        // The new id is the result; the Id argument is left as the caller sent it.
        return int(db.LastInsertId());
    }
    case 2: {
        const QString cap = c.Str(1).left(250), kms = c.Str(2).trimmed();
        bool ok = false;
        // The comma is replaced in a temporary copy used for the check alone. A typed "0,5" is
        // tested as 0.5 and stored as "0,5", so whoever reads KMS must accept both separators.
        QString(kms).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            throw MethodError(QStringLiteral("Некорректное значение коэффициента!"));
        db.Exec(QStringLiteral("UPDATE SKMS SET Cap = ?, KMS = ? WHERE Id = ?"), {cap, kms, c.Int(0)});
        // The result is the number of rows changed, 0 for an unknown id.
        return db.Changes();
    }
    case 3:
        db.Exec(QStringLiteral("DELETE FROM SKMS WHERE Id = ?"), {c.Int(0)});
        return db.Changes();
    }
    return QVariant();
}

// A period bound of UchDam: days since 30.12.1899 (0 open) as the stored text's form.
QVariant PeriodBound(const QVariant &v)
{
    // A date-time in 1900 or earlier counts as open, which covers a zero date that arrives as
    // 30.12.1899. The null returned for an open side makes the "IS NULL OR" part of the damage
    // queries true, so that side does not limit anything.
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().isValid() && v.toDateTime().date().year() > 1900 ? v : QVariant();
    bool ok = false;
    const double days = v.toDouble(&ok);
    // Text that is no number, zero, negative values and day counts above the limit mean an open
    // side; none of them raises an error.
    if (!ok || !std::isfinite(days) || days <= 0 || days > 2958465)
        return QVariant();
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return base.addMSecs(qint64(std::llround(days * 86400000.0)));
}

// Split at comma and space in UchDamMethod to get the changeable columns, so keep exactly that
// separator and plain column names without expressions. A column added here becomes both readable
// and changeable.
const QString kDamColumns = QStringLiteral("Id, IdPipe, Data, DateEnd, HoursR, Dlina, Temp, Harakter, Vid, Sposob, Potr1, Potr2, Potr3, "
                                           "People, Adres, Opisanie, Prichina, Prim, FromPassport, IsClosed, IdIstok, PoteriR, PoteriT, PipeType, "
                                           "SlivP, SlivO, SlivZads, Zads, Potrs, CallStatus");

// The ids of a comma-separated text; what is not a number is left out.
QVector<int> DamageIdsOfText(const QString &Text)
{
    // Keeps the order and any repeats: "3, x,,13200" gives 3 and 13200. UchDam mode 21 passes
    // consumer ids through it, and mode 31 damage ids.
    QVector<int> out;
    for (const QString &t : Text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = t.trimmed().toInt(&ok);
        if (ok)
            out << id;
    }
    return out;
}
} // namespace

// Meant to be pasted into a query whose element row is aliased s and has IdObject, IdAddr and the
// four bounds. An own address of 0 or null is passed over, and the building is then sought: an
// element of type 5 in the same object whose rectangle holds the element's, edges included. Where
// several do, the lowest id with an address wins. An element with IdAddr 0 inside a building with
// address 12 gives 12.
QString ElementAddressSql()
{
    return QStringLiteral("COALESCE(NULLIF(s.IdAddr, 0), (SELECT b.IdAddr FROM Schem bs JOIN BuildingInfo b ON b.IdObject = bs.IdObject AND "
                          "b.Id = bs.Id WHERE bs.IdObject = s.IdObject AND bs.Tip = 5 AND bs.XMin <= s.XMin AND bs.XMax >= s.XMax AND "
                          "bs.YMin <= s.YMin AND bs.YMax >= s.YMax AND b.IdAddr > 0 ORDER BY bs.Id LIMIT 1), 0)");
}

namespace {

// UchDam(var IdNetwork, var IdIstok, State, var Date1, var Date2, "", 10): the damages of the
// pipes the source feeds in the network of the session's object with the pipes' node captions;
// State 1 open ones, 2 closed ones, else all; a bound of 0 (or none) leaves that side open.
void PositionSourceDamages(MethodContext &c)
{
    SqlDb &db = c.Db();
    const int idObject = c.SessionObject(), state = c.Int(2);
    // Stays empty when the session has no object or no source is given. The query below still runs
    // on the empty list, so the caller gets its columns without rows.
    std::vector<int> pipes;
    if (idObject > 0 && c.Int(1) > 0) {
        // A water network: the water pipes reachable from the source over the network's edges.
        if (db.Scalar(QStringLiteral("SELECT IdBase FROM NetworkTypes WHERE Id = ?"), {c.Int(0)}).toInt() == 2) {
            // The walk over the network also meets elements that are not pipes; the query below
            // keeps those of type 22.
            const QVector<int> reached = NetFromNode(db, idObject, c.Int(0), c.Int(1), 0);
            // Ids travel in and out as one JSON text, so a single bound parameter holds a list of
            // any length. With no match json_group_array gives [], which the loop reads as no
            // pipes.
            const QString water = db.Scalar(QStringLiteral("SELECT json_group_array(Id) FROM Schem WHERE IdObject = ? AND Tip = 22 "
                                                           "AND Id IN (SELECT value FROM json_each(?))"),
                                            {idObject, IdsJson(reached)})
                                      .toString();
            for (const QJsonValue v : QJsonDocument::fromJson(water.toUtf8()).array())
                pipes.push_back(v.toInt());
        } else {
            pipes = SourcePipes(db, idObject, c.Int(1), c.Int(0));
        }
    }
    // A null IsClosed counts as open in both filters. The text is one of three fixed pieces, which
    // is why it may be pasted into the query.
    const QString closed = state == 1 ? QStringLiteral(" AND IFNULL(d.IsClosed, 0) = 0")
                         : state == 2 ? QStringLiteral(" AND IFNULL(d.IsClosed, 0) <> 0")
                                      : QString();
    // The pipe list drives the query, and the inner join leaves pipes without damages out; the
    // other joins are LEFT ones, so a damage stays listed even if its pipe's rows are incomplete.
    // Both period bounds are inclusive and compared through julianday, as moments and not as text.
    // A damage without a date drops out once a bound is set. The '%Y' of strftime survives arg(),
    // which replaces only a percent sign followed by a digit.
    c.Position(kPotrSystemProvider,
               QStringLiteral("SELECT d.Id, d.IdPipe AS IdUch, IFNULL(s.IdKontur, 0) AS IdKontur, d.Data, d.DateEnd, d.Dlina, "
                              "IFNULL(CAST(i.DiamP AS TEXT), '') AS DiamP, IFNULL(CAST(i.DiamO AS TEXT), '') AS DiamO, "
                              "IFNULL(CAST(strftime('%Y', u.DataVvoda) AS INTEGER), 0) AS God, IFNULL(i.ProklType, 0) AS Prokladka, "
                              "d.HoursR, d.PoteriR, d.PoteriT, d.Temp, d.Harakter, d.Vid, d.Sposob, d.Potr1, d.Potr2, d.Potr3, d.People, "
                              "d.PipeType, d.SlivP, d.SlivO, d.Adres, d.Opisanie, d.Prichina, d.Prim, d.FromPassport, d.IsClosed, d.CallStatus, "
                              "%1, %2 FROM json_each(?1) j JOIN UchDam d ON d.IdObject = ?2 AND d.IdPipe = j.value "
                              "LEFT JOIN Schem s ON s.IdObject = d.IdObject AND s.Id = d.IdPipe "
                              "LEFT JOIN UchInfo i ON i.IdObject = d.IdObject AND i.Id = d.IdPipe "
                              "LEFT JOIN Uchastki u ON u.IdObject = d.IdObject AND u.Id = d.IdPipe%3%4 "
                              "WHERE (?3 IS NULL OR julianday(d.Data) >= julianday(?3)) AND (?4 IS NULL OR julianday(d.Data) <= julianday(?4))%5 "
                              "ORDER BY d.Data, d.Id")
                   .arg(PipeNodeFields("_NU", "nu"), PipeNodeFields("_KU", "ku"), PipeNodeJoin("Nusel", "nu"), PipeNodeJoin("Kusel", "ku"),
                        closed),
               {IdsJson(QVector<int>(pipes.begin(), pipes.end())), idObject, PeriodBound(c.Args().value(3)), PeriodBound(c.Args().value(4))});
}

// UchDam(IdObject, IdPipe, var RecId, Date1, Date2, Text, Mode): 2 the pipe's records in the
// period into dspPotrSystem, 1 a new record (its id into RecId, positioned), 30 and 3 one
// record, 4 a record deleted; 21 one row per address of the consumers listed in Text with the
// notification contacts linked to it; 31 kind, pipe and buildings of the damages listed in Text. Changes need "Dat_Uch_Avar" at full level in the pipe's contour.
QVariant UchDamMethod(MethodContext &c)
{
    c.Need(7);
    SqlDb &db = c.Db();
    const int idObject = c.Int(0), mode = c.Int(6);
    // The pipe of a record; 0 for a record the object lacks.
    auto recordPipe = [&](int rec) {
        return db.Scalar(QStringLiteral("SELECT IdPipe FROM UchDam WHERE IdObject = ? AND Id = ?"), {idObject, rec}).toInt();
    };
    // Mode 3 adds the feeding source's caption (IstCap).
    auto positionRecord = [&](int rec, int pipe, bool withSource = false) {
        // The contour comes from the pipe, because the damage key is checked per contour when the
        // row is changed. A record whose pipe no longer exists ends in "not found" here.
        const int kontur = PipeKontur(db, idObject, pipe, true);
        // The changeable columns are the selected ones less the two that tie the record to its
        // place; IstCap is a computed caption and is not among them.
        QStringList columns = kDamColumns.split(QStringLiteral(", "));
        columns.removeAll(QStringLiteral("Id"));
        columns.removeAll(QStringLiteral("IdPipe"));
        const QString source = withSource ? QStringLiteral(", COALESCE((SELECT s.Cod FROM Schem s WHERE s.IdObject = UchDam.IdObject "
                                                           "AND s.Id = UchDam.IdIstok), '') AS IstCap")
                                          : QString();
        c.Position(kPotrSystemProvider, QStringLiteral("SELECT IdObject, %1%2 FROM UchDam WHERE IdObject = ? AND Id = ?").arg(kDamColumns, source),
                   {idObject, rec},
                   ProviderAccess::Table(QStringLiteral("UchDam"))
                       .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                       .Update(columns)
                       .NeedKey(kAvarKey, kontur));
    };
    switch (mode) {
    case 2: {
        const int pipe = c.Int(1);
        // Called for its refusal alone: an unknown pipe gives an error instead of an empty list.
        PipeKontur(db, idObject, pipe, true);
        // SQLite numbers a plain ? one above the highest parameter so far, so the first two are 1
        // and 2 and the bounds can be named ?3 and ?4, each used twice. Putting another ? in front
        // would shift the bound values.
        c.Position(kPotrSystemProvider,
                   QStringLiteral("SELECT %1 FROM UchDam WHERE IdObject = ? AND IdPipe = ? "
                                  "AND (?3 IS NULL OR julianday(Data) >= julianday(?3)) AND (?4 IS NULL OR julianday(Data) <= julianday(?4)) "
                                  "ORDER BY Data, Id")
                       .arg(kDamColumns),
                   {idObject, pipe, PeriodBound(c.Args().value(3)), PeriodBound(c.Args().value(4))});
        return QVariant();
    }
    case 1: {
        const int pipe = c.Int(1);
        // The right is checked before the insert; the access rule of the method knows the object
        // and the key but not the pipe's contour.
        NeedPipeRight(c, idObject, pipe, kAvarKey, QStringLiteral("нет права изменять аварии участка"), true);
        // Record ids count up within one object: the first is 1, and after a highest id of 13202
        // comes 13203. Id is therefore unique only together with IdObject, which is why both are
        // key fields.
        const int rec = db.Scalar(QStringLiteral("SELECT IFNULL(MAX(Id), 0) + 1 FROM UchDam WHERE IdObject = ?"), {idObject}).toInt();
        // Only the pipe, the current moment and the FromPassport mark are set; the user fills the
        // rest in the row opened below.
        db.Exec(QStringLiteral("INSERT INTO UchDam (IdObject, Id, IdPipe, Data, FromPassport) VALUES (?, ?, ?, ?, 1)"),
                {idObject, rec, pipe, QDateTime::currentDateTime()});
        c.Set(2, rec);
        positionRecord(rec, pipe);
        return QVariant();
    }
    case 3:
    case 30: {
        const int rec = c.Int(2), pipe = recordPipe(rec);
        // The condition 0 is true for no row, so a missing record gives an empty set that still
        // has the record's columns.
        if (pipe == 0)
            c.Position(kPotrSystemProvider, QStringLiteral("SELECT IdObject, %1 FROM UchDam WHERE 0").arg(kDamColumns));
        else
            positionRecord(rec, pipe, mode == 3);
        return QVariant();
    }
    case 21: {
        // Phones of every contact linked to the address, quotes dropped, joined by ";".
        const auto joined = [](const char *f) {
            // A contact left blank after the quotes are dropped becomes null, and group_concat
            // skips nulls, so the list gets no empty entries between semicolons. The address is
            // that of s in the outer query.
            return QStringLiteral("(SELECT group_concat(NULLIF(REPLACE(d.%1, '\"', ''), ''), ';') FROM DispOrgs d "
                                  "JOIN DispOrgAddresses l ON l.IdDispOrg = d.Id WHERE l.IdAddress = s.IdAddr)")
                .arg(QLatin1String(f));
        };
        // The inner query replaces the consumer's own address with the one ElementAddressSql
        // finds, so the contacts and the house are looked up by the building's address where the
        // consumer has none. Consumers without either are left out, and the order follows the
        // listed ids. A null part drops out of the address together with its punctuation: "ул",
        // "Северная" and "5" give "ул. Северная, д. 5", and without a house number "ул. Северная"
        // remains.
        c.Position(kPotrSystemProvider,
                   QStringLiteral("SELECT s.Id, COALESCE(s.Cod, '') AS Caption, COALESCE(%1, '') AS GPhones, COALESCE(%2, '') AS MPhones, "
                                  "COALESCE(%3, '') AS Mailes, s.IdAddr, TRIM(COALESCE(a.TypeCaption || '. ', '') || COALESCE(a.ShortCap, '') || "
                                  "COALESCE(', д. ' || h.Number, '')) AS PotrAddress FROM json_each(?) j JOIN (SELECT Id, Cod, %4 AS IdAddr FROM Schem s "
                                  "WHERE s.IdObject = ?) s ON s.Id = j.value LEFT JOIN Houses h ON h.Id = s.IdAddr LEFT JOIN AddrObjs a ON a.Id = h.ParentId "
                                  "WHERE s.IdAddr > 0 ORDER BY j.key, s.IdAddr")
                       .arg(joined("GPhones"), joined("MPhones"), joined("Mailes"), ElementAddressSql()),
                   {IdsJson(DamageIdsOfText(c.Str(5))), idObject});
        return QVariant();
    }
    case 31:
        // The rows come in the order the ids were listed; ids the object does not have are passed
        // over.
        c.Position(kPotrSystemProvider,
                   QStringLiteral("SELECT d.Id, d.Vid, d.IdPipe AS IdUch, d.FromPassport, d.Potrs FROM json_each(?) j JOIN UchDam d "
                                  "ON d.IdObject = ? AND d.Id = j.value ORDER BY j.key"),
                   {IdsJson(DamageIdsOfText(c.Str(5))), idObject});
        return QVariant();
    case 10:
        PositionSourceDamages(c);
        return QVariant();
    case 4: {
        const int rec = c.Int(2), pipe = recordPipe(rec);
        // A record that is already gone is no error: the result is 0 and no right is asked for.
        // Otherwise the pipe behind the record decides the contour in which the right is needed.
        if (pipe == 0)
            return 0;
        NeedPipeRight(c, idObject, pipe, kAvarKey, QStringLiteral("нет права изменять аварии участка"), true);
        db.Exec(QStringLiteral("DELETE FROM UchDam WHERE IdObject = ? AND Id = ?"), {idObject, rec});
        return db.Changes();
    }
    }
    return QVariant();
}

// The coolant temperatures of a section: the request's, else the network type's fixed ones,
// else the feeding source's schedule at the outdoor temperature.
void LineTemperatures(SqlDb &db, int idObject, int id, int idIstok, int idNetwork, const TLossParams &p, double tau[2])
{
    // Stay 0 when the network type is unknown, so that case ends with temperatures of 0 unless the
    // request or the schedule supplies them.
    double fixedP = 0, fixedO = 0;
    SqlQuery q(db, QStringLiteral("SELECT IFNULL(PTemp, 0), IFNULL(OTemp, 0) FROM NetworkTypes WHERE Id = ?"));
    q.BindAll({idNetwork});
    if (q.Next()) {
        fixedP = q.Value(0).toDouble();
        fixedO = q.Value(1).toDouble();
    }
    // The schedule's values start as the fixed ones. With no source, no schedule row or a failed
    // calculation they stay so, and the line still gets a temperature.
    double schedP = fixedP, schedO = fixedO;
    // The schedule is needed only if the request wants it and leaves at least one line open; with
    // both temperatures given it is not read.
    if (!p.IsSetTemp && (p.TemperP <= 0 || p.TemperO <= 0)) {
        const int source = idIstok > 0 ? idIstok : FeedingSource(db, idObject, id);
        if (const std::optional<TTempGraphRow> row = ReadSchedule(db, idObject, source, idNetwork)) {
            TTempRezhimCalc t;
            try {
                if (t.Calc(*row, p.CurrTemp) == 0) {
                    schedP = t.Tau1o;
                    schedO = t.Tau2o;
                }
            } catch (const ETempScheduleError &e) {
                // A schedule that cannot be evaluated is logged and the losses are computed with
                // the fixed temperatures; the call does not fail for it.
                qCWarning(lcServer) << "heat loss schedule:" << e.Text();
            }
        }
    }
    // The two lines are decided separately, and a requested temperature counts only above zero.
    // With TemperP 90, TemperO 0, IsSetTemp false and a schedule giving 70 for the return, the
    // result is 90 and 70.
    tau[0] = p.TemperP > 0 ? p.TemperP : p.IsSetTemp ? fixedP : schedP;
    tau[1] = p.TemperO > 0 ? p.TemperO : p.IsSetTemp ? fixedO : schedO;
}

} // namespace

// Both ranges include their ends, and where several tables fit the lowest id is taken. If none
// fits, the caller's table is left as it was.
bool NormTable(SqlDb &db, int laying, int year, int hours, TNormTable &table)
{
    SqlQuery t(db, QStringLiteral("SELECT Id, TipTemper, TipTable, TipPoteri FROM NormUchTeploPoteriList WHERE TipProkl = ? "
                                  "AND ? BETWEEN GodMin AND GodMax AND ? BETWEEN KolChasovMin AND KolChasovMax ORDER BY Id LIMIT 1"));
    t.BindAll({laying, year, hours});
    if (!t.Next())
        return false;
    const int id = t.Value(0).toInt();
    table.tipTemper = t.Value(1).toInt();
    table.tipTable = t.Value(2).toInt();
    table.tipPoteri = t.Value(3).toInt();
    // Clears what an earlier call may have left, so rows of two tables cannot mix.
    table.rows.clear();
    // A row without a second temperature uses the first for both lines, and a missing second loss
    // reads as 0. The demo rows rely on this: 50, 50, 20 is read as diameter 50, temperatures 50
    // and 50, losses 20 and 0.
    SqlQuery r(db, QStringLiteral("SELECT Diam, TempP, IFNULL(TempO, TempP), PoteriP, IFNULL(PoteriO, 0) FROM NormUchTeploPoteri WHERE IdTable = ? ORDER BY Id"));
    r.BindAll({id});
    while (r.Next())
        table.rows.push_back({r.Value(0).toDouble(), r.Value(1).toDouble(), r.Value(2).toDouble(), r.Value(3).toDouble(), r.Value(4).toDouble()});
    return true;
}

QVariant CalcPipeSectionLosses(MethodContext &c)
{
    c.Need(6);
    if (c.Int(5) != 10)
        throw MethodError(QStringLiteral("Неизвестный режим расчета тепловых потерь участка: %1").arg(c.Int(5)));
    // The object comes from the session, as the call has no argument for it.
    const int idObject = c.SessionObject(), id = c.Int(0);
    NeedPipeRight(c, idObject, id, kProklKey, QStringLiteral("нет права рассчитывать тепловые потери участка"));
    TLossParams p;
    QString error;
    // An empty text is refused because it is no JSON object; a caller content with the defaults
    // has to send {}.
    if (!ReadLossParams(c.Str(4), p, error))
        throw MethodError(error);
    // The Formula argument works both ways: any non-blank text in it asks for the calculation
    // steps, which then replace it.
    const bool wantFormula = !c.Str(3).trimmed().isEmpty();
    QString formula;
    // A nonzero code is a normal return and not an exception, so the zeros stored for a loss that
    // could not be computed are kept along with it.
    const int code = c.Db().InTransaction([&] { return ComputeSectionLosses(c.Db(), idObject, id, c.Int(1), p, wantFormula ? &formula : nullptr); });
    if (wantFormula)
        c.Set(3, formula);
    // Reads the stored row back after the computation, so the caller sees exactly what UchPoteri
    // now holds.
    c.Position(kDop, QStringLiteral("SELECT TeploPoteriP, TeploPoteriO, NormTeploPoteriP, NormTeploPoteriO FROM UchPoteri "
                                    "WHERE IdObject = ? AND Id = ?"),
               {idObject, id});
    return code;
}

namespace {

// UchProkladka(IdObject, Id, 0, 5, 0): the section's losses recomputed with the default
// parameters after its diameters or lengths changed.
QVariant UchProkladka(MethodContext &c)
{
    c.Need(5);
    const int idObject = c.Int(0), id = c.Int(1);
    NeedPipeRight(c, idObject, id, kProklKey, QStringLiteral("нет права рассчитывать тепловые потери участка"));
    // Source 0 makes the computation look up the feeding source itself. Default parameters have
    // IsSetTemp on, so the lines take the fixed temperatures of the network type and no schedule
    // is read.
    return c.Db().InTransaction([&] { return ComputeSectionLosses(c.Db(), idObject, id, 0, TLossParams(), nullptr); });
}

} // namespace

bool ReadLossParams(const QString &Json, TLossParams &P, QString &Error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(Json.toUtf8(), &pe);
    // A text that does not parse gives an empty document, which is not an object either, so this
    // one test covers both kinds of bad input.
    if (!doc.isObject()) {
        Error = QStringLiteral("Неверные параметры расчета тепловых потерь");
        return false;
    }
    return ReadLossParams(doc.object(), P, Error);
}

bool ReadLossParams(const QJsonObject &o, TLossParams &P, QString &Error)
{
    bool ok = true;
    // An absent member leaves the default in place. A wrong kind, JSON null included, marks the
    // request as bad, but reading goes on, so P may be partly filled when the function returns
    // false.
    auto num = [&](const char *key, double &v) {
        const QJsonValue j = o.value(QLatin1String(key));
        if (j.isUndefined())
            return;
        if (!j.isDouble() || !std::isfinite(j.toDouble()))
            ok = false;
        else
            v = j.toDouble();
    };
    auto flag = [&](const char *key, bool &v) {
        const QJsonValue j = o.value(QLatin1String(key));
        if (j.isUndefined())
            return;
        if (!j.isBool())
            ok = false;
        else
            v = j.toBool();
    };
    // Year and hours are read as doubles and converted only after the range check below, so a huge
    // number cannot reach the cast to int.
    double year = P.DefYear, hours = P.KolChasov;
    num("CurrTemp", P.CurrTemp);
    flag("IsSetTemp", P.IsSetTemp);
    num("UsredTempVozduh", P.UsredTempVozduh);
    num("UsredTempGrunt", P.UsredTempGrunt);
    num("TempPomesch", P.TempPomesch);
    num("TempPodval", P.TempPodval);
    num("DefYear", year);
    num("TemperP", P.TemperP);
    num("TemperO", P.TemperO);
    num("KolChasov", hours);
    // 8784 is 366 days of 24 hours. Zero hours are valid and mean "not given":
    // ComputeSectionLosses then chooses the hours by the section's type.
    if (!ok || year < 0 || year > 9999 || hours < 0 || hours > 8784) {
        Error = QStringLiteral("Неверные параметры расчета тепловых потерь");
        return false;
    }
    // The cast drops a fraction, so a year of 1990.7 becomes 1990.
    P.DefYear = int(year);
    P.KolChasov = int(hours);
    return true;
}

int ComputeSectionLosses(SqlDb &Db, int IdObject, int Id, int IdIstok, const TLossParams &P, QString *Formula)
{
    const std::vector<TLossSectionRow> found = ReadLossSections(Db, IdObject, Id, 0);
    if (found.empty())
        throw MethodError(QStringLiteral("Трубопровод %1 не найден").arg(Id));
    const TLossSectionRow &row = found.front();
    // A copy, because the temperatures and surroundings are filled in below while the row keeps
    // what was read from the database.
    TLossSection s = row.s;
    double tau[2];
    // Settled once here, since the soil conductivity below needs the same source as the
    // temperatures.
    const int source = IdIstok > 0 ? IdIstok : FeedingSource(Db, IdObject, Id);
    LineTemperatures(Db, IdObject, Id, source, row.idNetwork, P, tau);
    s.line[0].tau = tau[0];
    s.line[1].tau = tau[1];
    // Without a source, or without a stored value, this is 0, and SetSurroundings receives it as
    // such.
    const double lambdaG = Db.Scalar(QStringLiteral("SELECT KoefGrunt FROM IstokInfo WHERE IdObject = ? AND Id = ?"), {IdObject, source}).toDouble();
    SetSurroundings(s, row, P, lambdaG);
    const QDate vvod = row.vvod;
    const int uchType = row.uchType;

    const TCalcLoss calc = CalculatedLoss(s);
    // The year of commissioning picks the normative table; DefYear stands in for a section that
    // has no valid date.
    const int year = vvod.isValid() ? vvod.year() : P.DefYear;
    // Hours from the request come first; otherwise type 1 counts as 8400 hours a year and the
    // other types as 5000.
    const int hours = P.KolChasov > 0 ? P.KolChasov : uchType == 1 ? 8400 : 5000;
    TNormTable table;
    // A section with no laying type set skips the search. NormativeLoss then gets a null table and
    // reports that through its code, which becomes the result at the end.
    const bool hasTable = s.laying > 0 && NormTable(Db, s.laying, year, hours, table);
    const TNormLoss norm = NormativeLoss(s, hasTable ? &table : nullptr);

    // Makes sure the row exists and leaves an existing one alone, so its other columns, such as
    // the norm coefficients, survive. Replacing the row would reset them.
    Db.Exec(QStringLiteral("INSERT OR IGNORE INTO UchPoteri (IdObject, Id) VALUES (?, ?)"), {IdObject, Id});
    // A part that could not be computed is stored as zeros, so values from an earlier run do not
    // pass for current ones. The two parts are independent: if only the calculated loss fails, the
    // normative one is still stored.
    Db.Exec(QStringLiteral("UPDATE UchPoteri SET TeploPoteriP = ?, TeploPoteriO = ?, NormTeploPoteriP = ?, NormTeploPoteriO = ?, "
                           "NormStamp = julianday('now') WHERE IdObject = ? AND Id = ?"),
            {calc.ok ? calc.mcal[0] : 0.0, calc.ok ? calc.mcal[1] : 0.0, norm.code == 0 ? norm.mcal[0] : 0.0,
             norm.code == 0 ? norm.mcal[1] : 0.0, IdObject, Id});
    // Both formula texts are added even if their part failed, and this comes before the return
    // below, so the caller gets the steps along with an error code.
    if (Formula) {
        QStringList f{QStringLiteral("Температуры: τп = %1 °C, τо = %2 °C, окружающая среда %3 °C")
                          .arg(tau[0]).arg(tau[1]).arg(SurroundingTemperature(s))};
        f << QStringLiteral("Расчетные тепловые потери:") << calc.formula << QStringLiteral("Нормативные тепловые потери:") << norm.formula;
        *Formula = f.join(QLatin1Char('\n'));
    }
    // A failed calculated loss hides the normative code: with both failing the result is 1.
    if (!calc.ok)
        return 1;
    return norm.code;
}

// dspUchastki: the section row with the joined node captions and the street's caption; its own
// columns but those left out changed with key at full level in the section's contour.
void PositionSectionRow(MethodContext &c, int idObject, int id, const QStringList &leftOut, const char *key, int kontur)
{
    QStringList uch;
    // The changeable columns are taken from the table as it stands, so a new column of Uchastki
    // becomes changeable with no edit here unless leftOut names it. The two key columns stay out,
    // as the row is found by them.
    for (const QString &f : c.Db().TableFields(QStringLiteral("Uchastki")))
        if (f != QLatin1String("IdObject") && f != QLatin1String("Id") && !leftOut.contains(f))
            uch << f;
    // The node and street captions are only shown: they come from joined tables and are not in the
    // update list. The aliases nu and ku must be the same in the field and join calls.
    c.Position(kUchastkiProvider,
               QStringLiteral("SELECT u.*, %1, %2, st.Caption AS StreetCap FROM Uchastki u %3 %4 "
                              "LEFT JOIN AddrObjs st ON st.Id = u.Street WHERE u.IdObject = ? AND u.Id = ?")
                   .arg(PipeNodeFields("_NU", "nu"), PipeNodeFields("_KU", "ku"), PipeNodeJoin("Nusel", "nu"), PipeNodeJoin("Kusel", "ku")),
               {idObject, id},
               ProviderAccess::Table(QStringLiteral("Uchastki"))
                   .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                   .Update(uch)
                   .NeedKey(key, kontur));
}

namespace {

// The card of the network edges other than the heating pipe: its key and its hydraulic table.
struct NetPipeCard
{
    // Element type the entry is looked up by. Heating pipes, type 2, have no entry, since
    // PositionPipeCardRows serves them.
    int tip;
    // The right a change needs, checked in the section's contour; the route shares the water
    // pipe's key.
    const char *key;
    const char *table;   // none: the route, whose card keeps only the section row
};
const NetPipeCard kNetPipeCards[] = {
    {22, "Dat_Uch_HydroParams", "UchHydroInfo"},
    {23, "Dat_Uch_DrainParams", "UchDrainInfo"},
    {210, "Dat_Uch_HydroParams", nullptr},
};

} // namespace

// The insert comes before the positioning so that an editor finds a dspUchInfo row to change. It
// selects from Uchastki, so an unknown section creates nothing. Opening a card can thus write to
// the database.
void PositionPipeCardRows(MethodContext &c, int idObject, int id, int kontur)
{
    SqlDb &db = c.Db();
    // A missing line row is made for a role that may edit the section; another reads none.
    if (rights::KeyLevel(c.Session(), QStringLiteral("fn_Edit"), kontur) >= int(AccLevel::Edit))
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO UchInfo (IdObject, Id) SELECT IdObject, Id FROM Uchastki WHERE IdObject = ? AND Id = ?"),
                {idObject, id});
    // Dlina is still shown through u.* but is kept out of the changeable columns.
    PositionSectionRow(c, idObject, id, {QStringLiteral("Dlina")}, "fn_Edit", kontur);
    // The row carries these values twice, under the table's names through i.* and under the
    // card's. The aliases lead a change of a card name back to its column; IdDiamTabP is really
    // IdMater, while IdDiamTabO is a column of its own.
    c.Position(kUchInfoProvider,
               QStringLiteral("SELECT i.*, i.IdMater AS IdDiamTabP, i.IdPrin AS Prin, i.IdOtvet AS Otvet, i.ProklType AS Prokladka "
                              "FROM UchInfo i WHERE i.IdObject = ? AND i.Id = ?"),
               {idObject, id},
               ProviderAccess::Table(QStringLiteral("UchInfo"))
                   .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                   .Update({QStringLiteral("IdMater"), QStringLiteral("IdDiamTabO"), QStringLiteral("IdDiamP"), QStringLiteral("IdDiamO"),
                            QStringLiteral("SherP"), QStringLiteral("SherO"), QStringLiteral("DolP"), QStringLiteral("DolO"),
                            QStringLiteral("IsPipeP"), QStringLiteral("IsPipeO"), QStringLiteral("IdPrin"), QStringLiteral("IdOtvet"),
                            QStringLiteral("ProklType")})
                   .Alias(QStringLiteral("IdDiamTabP"), QStringLiteral("IdMater"))
                   .Alias(QStringLiteral("Prin"), QStringLiteral("IdPrin"))
                   .Alias(QStringLiteral("Otvet"), QStringLiteral("IdOtvet"))
                   .Alias(QStringLiteral("Prokladka"), QStringLiteral("ProklType"))
                   .NeedKey("fn_Edit", kontur));
}

bool PositionNetPipeCardRows(MethodContext &c, int idObject, int id, int tip, int kontur)
{
    // An unlisted type returns false before anything is positioned, so the caller can still try
    // another card.
    const auto card = std::find_if(std::begin(kNetPipeCards), std::end(kNetPipeCards), [tip](const NetPipeCard &k) { return k.tip == tip; });
    if (card == std::end(kNetPipeCards))
        return false;
    SqlDb &db = c.Db();
    PositionSectionRow(c, idObject, id, {}, card->key, kontur);
    // These cards keep no heat-loss row: the card row is the section's, read only.
    c.Position(kPotrInfo, QStringLiteral("SELECT IdObject, Id FROM Uchastki WHERE IdObject = ? AND Id = ?"), {idObject, id});
    if (!card->table) {
        // The route keeps nothing beside its section row: the second row is that row, read only.
        c.Position(kUchInfoProvider, QStringLiteral("SELECT IdObject, Id FROM Uchastki WHERE IdObject = ? AND Id = ?"), {idObject, id});
        return true;
    }
    const QString table = QString::fromLatin1(card->table);
    // Gives an editor a hydraulic row to change; a reader's call writes nothing and relies on the
    // LEFT JOIN below.
    if (rights::KeyLevel(c.Session(), QString::fromLatin1(card->key), kontur) >= int(AccLevel::Edit))
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (IdObject, Id) SELECT IdObject, Id FROM Uchastki WHERE IdObject = ? AND Id = ?").arg(table),
                {idObject, id});
    QStringList columns{QStringLiteral("IdMater"), QStringLiteral("IdDiam"), QStringLiteral("Sher"), QStringLiteral("Sopr"),
                        QStringLiteral("Dol"),     QStringLiteral("IsPipe"), QStringLiteral("IdPrin"), QStringLiteral("IdOtvet")};
    // Only the drainage table gets this column added, and since the same list feeds the select and
    // the update it becomes shown and changeable at once.
    if (tip == 23)
        columns << QStringLiteral("UchType");
    // A reader without the row gets one of nulls.
    QStringList selected;
    for (const QString &f : columns)
        selected << QStringLiteral("i.") + f;
    // The keys come from the section row, not from the joined one, so they are filled even if the
    // hydraulic row is missing.
    c.Position(kUchInfoProvider,
               QStringLiteral("SELECT u.IdObject, u.Id, %2, i.IdMater AS IdDiamTab, i.IdPrin AS Prin, i.IdOtvet AS Otvet FROM Uchastki u "
                              "LEFT JOIN %1 i ON i.IdObject = u.IdObject AND i.Id = u.Id WHERE u.IdObject = ? AND u.Id = ?")
                   .arg(table, selected.join(QStringLiteral(", "))),
               {idObject, id},
               ProviderAccess::Table(table)
                   .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                   .Update(columns)
                   .Alias(QStringLiteral("IdDiamTab"), QStringLiteral("IdMater"))
                   .Alias(QStringLiteral("Prin"), QStringLiteral("IdPrin"))
                   .Alias(QStringLiteral("Otvet"), QStringLiteral("IdOtvet"))
                   .NeedKey(card->key, kontur));
    return true;
}

void PositionPipeSchedule(MethodContext &c)
{
    // Argument 1 is the network, and the object is the session's. With several sources feeding the
    // pipe, the lowest id decides whose schedule is shown.
    const int idObject = c.SessionObject(), id = c.Int(0);
    const int source = FeedingSource(c.Db(), idObject, id);
    c.Position(kDop, QStringLiteral("SELECT * FROM IstokParams WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = ?"),
               {idObject, source, c.Int(1)});
}

void RegisterPipeCardMethods(MethodRegistry &r)
{
    r.Add(QStringLiteral("SKMS"), MethodRule::PerMode(3, {{0, MethodAccess::LoggedIn()},
                                                          {1, MethodAccess::Key(kSkmsKey, AccLevel::Edit)},
                                                          {2, MethodAccess::Key(kSkmsKey, AccLevel::Edit)},
                                                          {3, MethodAccess::Key(kSkmsKey, AccLevel::Delete)}}),
          Skms);
    // The rule reads the object from argument 0, which holds for the UchDam modes that start with
    // IdObject. Mode 10 passes a network there and takes its object from the session, so it is
    // registered with a login alone. The rules do not know the pipe's contour; modes 1 and 4 check
    // it again through NeedPipeRight.
    const MethodAccess pipeObject = MethodAccess::Object(0);
    // Reads for the object's users; a new record, its edit and its deletion need the damage key.
    r.Add(QStringLiteral("UchDam"), MethodRule::PerMode(6, {{2, pipeObject}, {3, pipeObject}, {21, pipeObject}, {31, pipeObject},
                                                            {10, MethodAccess::LoggedIn()},
                                                            {30, pipeObject.AndKey(kAvarKey, AccLevel::Edit)},
                                                            {1, pipeObject.AndKey(kAvarKey, AccLevel::Edit)},
                                                            {4, pipeObject.AndKey(kAvarKey, AccLevel::Edit)}}),
          UchDamMethod);
    // Mode 10 reads the source's sections with the caller's own normative losses, mode 11 those
    // of a list of sources.
    r.Add(QStringLiteral("UchProkladka"),
          MethodRule::PerMode(3, {{5, MethodAccess::Object(0).AndKey(kProklKey, AccLevel::Edit)},
                                  {10, MethodAccess::LoggedIn()},
                                  {11, MethodAccess::LoggedIn()}}),
          [](MethodContext &c) {
              // Modes 10 and 11 only read and are handled by other functions; the default is mode
              // 5, the recomputation, which checks its own right in the pipe's contour.
              switch (c.Int(3)) {
              case 10: return NormSourceRows(c);
              case 11: return NormSourcesRows(c);
              default: return UchProkladka(c);
              }
          });
}

void SeedDemoPipeCards(SqlDb &db, int idObject)
{
    // The ids are fixed because the diameters below and the later book seed refer to them by
    // number.
    db.Exec(QStringLiteral("INSERT INTO Materials (Id, Cap, FavNets, Sher) VALUES "
                           "(101, 'Сталь', '#0#1#', 0.5), (102, 'Полиэтилен', '#2#', 0.01), (103, 'Чугун', '', 1)"));
    // In these rows the outer diameter is the inner one plus two walls, for example 207 + 2 * 6 =
    // 219 and 82 + 2 * 3.5 = 89.
    db.Exec(QStringLiteral("INSERT INTO Diametrs (IdMater, DiamV, DiamU, DiamN, Stenka, DiamIsol) VALUES "
                           "(101, 51, 50, 57, 3, 140), (101, 82, 80, 89, 3.5, 180), (101, 100, 100, 108, 4, 200), "
                           "(101, 150, 150, 159, 4.5, 250), (101, 207, 200, 219, 6, 315), "
                           "(102, 90, 100, 110, 10, 0), (103, 100, 100, 118, 9, 0)"));
    db.Exec(QStringLiteral("INSERT INTO SKMS (Id, Cap, KMS) VALUES (1, 'Задвижка', '0.5'), (2, 'Отвод 90°', '0.3'), "
                           "(3, 'Тройник на проход', '1.2')"));
    // Normative tables of channel and channel-less laying, q in kcal/(m h).
    db.Exec(QStringLiteral("INSERT INTO NormUchTeploPoteriList (Id, Cap, TipProkl, GodMin, GodMax) VALUES "
                           "(1, 'Канальная прокладка', 1, 0, 9999), (2, 'Бесканальная прокладка', 3, 0, 9999)"));
    // Second temperatures and losses are left out, so NormTable fills them in: the first
    // temperature for both lines and 0 for the second loss.
    db.Exec(QStringLiteral("INSERT INTO NormUchTeploPoteri (IdTable, Diam, TempP, PoteriP) VALUES "
                           "(1, 50, 50, 20), (1, 50, 100, 36), (1, 100, 50, 28), (1, 100, 100, 48), "
                           "(1, 150, 50, 33), (1, 150, 100, 56), (1, 200, 50, 38), (1, 200, 100, 64), "
                           "(2, 50, 50, 24), (2, 50, 100, 41), (2, 100, 50, 31), (2, 100, 100, 53), "
                           "(2, 150, 50, 37), (2, 150, 100, 62), (2, 200, 50, 43), (2, 200, 100, 71)"));
    const QVariantList o{idObject};
    // Steel pipes: a record for every diameter the demo's heating pipes have, each pipe on the
    // record of its diameter (the diameters and laying types the colouring modes show stay).
    db.Exec(QStringLiteral("INSERT INTO Diametrs (IdMater, DiamV, DiamU, DiamN, Stenka, DiamIsol) SELECT DISTINCT 101, d, d, d + 8, 4.5, d + 100 "
                           "FROM (SELECT DiamP AS d FROM UchInfo WHERE IdObject = ?1 UNION SELECT DiamO FROM UchInfo WHERE IdObject = ?1) "
                           "WHERE d > 0 AND d NOT IN (SELECT DiamV FROM Diametrs WHERE IdMater = 101) ORDER BY d"),
            o);
    // Has to follow the insert above, which makes sure that a steel record exists for each
    // diameter in use; without a match the subquery would leave the reference null. MIN picks one
    // record where several share a diameter.
    db.Exec(QStringLiteral("UPDATE UchInfo SET IdMater = 101, IdDiamTabO = 101, "
                           "IdDiamP = (SELECT MIN(Id) FROM Diametrs WHERE IdMater = 101 AND DiamV = UchInfo.DiamP), "
                           "IdDiamO = (SELECT MIN(Id) FROM Diametrs WHERE IdMater = 101 AND DiamV = UchInfo.DiamO) "
                           "WHERE IdObject = ?1 AND Id IN (SELECT Id FROM Schem WHERE IdObject = ?1 AND Tip = 2)"),
            o);
    // The date gives the pipes a commissioning year, 1985, so the loss computation does not need
    // DefYear for them.
    db.Exec(QStringLiteral("UPDATE Uchastki SET Glubina = 1.5, Visota = 0.6, Shirina = 1, SoprP = 0, SoprO = 0, DataVvoda = "
                           "'1985-06-01T00:00:00.000', UchType = 2 WHERE IdObject = ?1 AND Id IN (SELECT Id FROM Schem WHERE IdObject = ?1 AND Tip = 2)"),
            o);
    db.Exec(QStringLiteral("UPDATE UchPoteri SET P_Stepen = 1, O_Stepen = 1, P_Armatura = 0.15, O_Armatura = 0.15, "
                           "KoefNormPoteriP = 1, KoefNormPoteriO = 1 WHERE IdObject = ?"),
            o);
    // Accidents on the first heating pipe: two finished, one still being repaired.
    const int pipe = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = ? AND Tip = 2"), o).toInt();
    // The repair hours match the dates: 08:30 to 16:00 is 7.5 hours, and two days and two hours
    // make 50. The open accident has no end date and 0 hours.
    db.Exec(QStringLiteral("INSERT INTO UchDam (IdObject, Id, IdPipe, Data, DateEnd, HoursR, Dlina, Temp, Harakter, Vid, Sposob, "
                           "Potr1, Potr2, Potr3, People, Adres, Opisanie, Prichina, FromPassport, IsClosed) VALUES "
                           "(?1, 1, ?2, '2024-01-15T08:30:00.000', '2024-01-15T16:00:00.000', 7.5, 2, -12, 0, 0, 0, 0, 1, 3, 120, "
                           "'ул. Северная, 1', 'Разрыв подающего трубопровода', 'Коррозия', 1, 1), "
                           "(?1, 2, ?2, '2023-08-02T10:00:00.000', '2023-08-04T12:00:00.000', 50, 12, 22, 2, 1, 1, 0, 0, 2, 40, "
                           "'ул. Северная, 3', 'Замена участка', 'Износ', 0, 1), "
                           "(?1, 3, ?2, '2025-02-10T06:15:00.000', NULL, 0, 1, -5, 1, 0, 0, 1, 0, 0, 0, "
                           "'ул. Южная, 2', 'Течь в камере', 'Не установлена', 1, 0)"),
            {idObject, pipe});
    // On the next heating pipe a cut-off record of both lines still open with a notification made;
    // a water pipe's damages, one open and one closed.
    db.Exec(QStringLiteral("INSERT INTO UchDam (IdObject, Id, IdPipe, Data, DateEnd, HoursR, Dlina, Temp, Harakter, Vid, Sposob, Potr1, Potr2, "
                           "Potr3, People, Adres, Opisanie, Prichina, FromPassport, IsClosed, PoteriR, PoteriT, PipeType, SlivP, SlivO, CallStatus) "
                           "VALUES (?1, 13200, ?2, '2025-12-01T07:20:00.000', NULL, 0, 3, -8, 0, 0, 0, 0, 2, 4, 260, 'ул. Северная, 5', "
                           "'Порыв на обоих трубопроводах', 'Гидроудар', 0, 0, 1850, 1420, 2, 12.5, 10, 1)"),
            {idObject, db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = ? AND Tip = 2 AND Id > ?"), {idObject, pipe})});
    const QVariant water = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = ? AND Tip = 22"), o);
    // MIN over no rows gives null, so an object without water pipes skips these records instead of
    // getting damages tied to no pipe.
    if (!water.isNull())
        db.Exec(QStringLiteral("INSERT INTO UchDam (IdObject, Id, IdPipe, Data, DateEnd, HoursR, Dlina, Temp, Harakter, Vid, Sposob, Potr1, "
                               "Potr2, Potr3, People, Adres, Opisanie, Prichina, FromPassport, IsClosed, PoteriR, SlivP) VALUES "
                               "(?1, 13201, ?2, '2025-11-18T11:00:00.000', NULL, 0, 2, -3, 0, 2, 1, 0, 0, 6, 90, 'ул. Южная, 7', "
                               "'Течь водопровода', 'Износ', 1, 0, 4.5, 3), "
                               "(?1, 13202, ?2, '2025-06-05T09:00:00.000', '2025-06-05T15:30:00.000', 6.5, 4, 19, 1, 2, 0, 0, 0, 2, 30, "
                               "'ул. Южная, 9', 'Замена задвижки', 'Отказ арматуры', 1, 1, 1.5, 2)"),
                {idObject, water});
}
