// The schematic elements of an object: one element row (DoQuery), the whole schematic in packets
// (LoadSchem), geometry of listed elements (LoadInfo), the active period (SetPeriod), elements
// changed since a moment (Synhro kind 0), child sources, pipe routes and the valves at a chamber.
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "Synhro.h"
#include "Edges.h"
#include "PipeBooks.h"
#include "db/SqlDb.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

namespace {

const QString kLoad = QStringLiteral("dspLoadSchem");
const QString kTable = QStringLiteral("Schem");

// Type codes of the packets of LoadSchem that hold one type each, and of the two grouped
// packets; packet 24 takes every other code, so every element comes in exactly one packet.
const QString kSingleCodes = QStringLiteral("6,5,1,3,4,72,22,23,310,311,61,1000");
const QString kHeatingCodes = QStringLiteral("2,10,11,12,13,14,16,17,71,73");   // packet 0
const QString kWaterCodes = QStringLiteral("15,74,101,102,103");                 // packet 21

// The packet of a code as an SQL condition on Tip; empty for a code that is no packet.
QString PacketCondition(int code)
{
    switch (code) {
    case 0: return QStringLiteral("Tip IN (%1)").arg(kHeatingCodes);
    case 21: return QStringLiteral("Tip IN (%1)").arg(kWaterCodes);
    case 24: return QStringLiteral("Tip NOT IN (%1,%2,%3)").arg(kSingleCodes, kHeatingCodes, kWaterCodes);
    default:
        for (const QString &c : kSingleCodes.split(QLatin1Char(',')))
            if (c.toInt() == code)
                return QStringLiteral("Tip = %1").arg(code);
        return QString();
    }
}

// A contour and every contour below it, of that object, as an SQL list for "IdKontur IN (...)";
// the parameters are the contour and the object.
const QString kKonturSubtree = QStringLiteral(
    "WITH RECURSIVE vl_k(Id) AS (SELECT Id FROM Konturs WHERE Id = ? AND IdObject = ? "
    "UNION SELECT c.Id FROM Konturs c JOIN vl_k ON c.IdFrom = vl_k.Id) SELECT Id FROM vl_k");

// "AND IdKontur IN (subtree)" with its parameters, for FromKont above 0.
QString KonturFilter(int fromKont, int idObject, QVariantList &params)
{
    if (fromKont <= 0)
        return QString();
    params << fromKont << idObject;
    return QStringLiteral(" AND IdKontur IN (%1)").arg(kKonturSubtree);
}

// The columns an element row may change: every column of the table but its keys and its type;
// the server stamps who changed it and when.
QStringList UpdatableColumns(SqlDb &db)
{
    QStringList out;
    for (const QString &f : db.TableFields(kTable))
        if (f.compare(QLatin1String("IdObject"), Qt::CaseInsensitive) != 0 && f.compare(QLatin1String("Id"), Qt::CaseInsensitive) != 0
            && f.compare(QLatin1String("Tip"), Qt::CaseInsensitive) != 0
            && f.compare(QLatin1String("WhoUpdated"), Qt::CaseInsensitive) != 0
            && f.compare(QLatin1String("WhenUpdated"), Qt::CaseInsensitive) != 0)
            out << f;
    return out;
}

} // namespace

// Rows of object idObject stored in contour kontur; a row moves only into a contour the role
// may edit, and its layer and network are ones of its object.
ProviderAccess ElementRowAccess(MethodContext &c, int idObject, int kontur)
{
    return ProviderAccess::Table(kTable)
        .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
        .Update(UpdatableColumns(c.Db()))
        .Fixed(QStringLiteral("WhoUpdated"), c.Session().UserId())
        .Stamp(QStringLiteral("WhenUpdated"))
        .NeedKey("fn_Edit", kontur)
        .KonturColumn(QStringLiteral("IdKontur"), idObject)
        .SameObject(QStringLiteral("IdLayer"), QStringLiteral("SchemLayers"), idObject)
        .SameObject(QStringLiteral("IdNetwork"), QStringLiteral("ObjectNetworks"), idObject, QStringLiteral("IdNetwork"));
}

// The contour an element is stored in; 0 when it is not stored.
int StoredKontur(SqlDb &db, int idObject, int id)
{
    return db.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = ? AND Id = ?"), {idObject, id}).toInt();
}

// A contour argument must be one of the object's contours (0: none) and editable for the user.
void CheckEditKontur(MethodContext &c, int idObject, int kontur)
{
    const QString refusal = rights::KonturEditRefusal(c.Session(), QStringLiteral("fn_Edit"), idObject, kontur);
    if (!refusal.isEmpty())
        throw MethodError(refusal);
}

namespace {

int NeedObject(MethodContext &c, int i)
{
    const int id = c.Int(i);
    if (id <= 0)
        throw MethodError(QStringLiteral("Не выбран объект сети"));
    return id;
}

// DoQuery(var Id, var IdObject, var IdNetwork, var IdKontur, var TypeInd, Mode)
QVariant DoQuery(MethodContext &c)
{
    c.Need(6);
    SqlDb &db = c.Db();
    const int mode = c.Int(5);
    const int idObject = c.Int(1);
    int id = c.Int(0);
    const int tip = c.Int(4);
    switch (mode) {
    case 1:
        c.Position(kSchema, ElementRowsSql(QStringLiteral("s.Id = ?")), {idObject, id},
                   ElementRowAccess(c, idObject, StoredKontur(db, idObject, id)));
        break;
    case 4: {
        NeedObject(c, 1);
        const int kontur = c.Int(3);
        CheckEditKontur(c, idObject, kontur);
        ProviderAccess access = ElementRowAccess(c, idObject, id > 0 ? StoredKontur(db, idObject, id) : kontur);
        if (id <= 0) {
            // The row is made by the save that follows: a save that fails leaves nothing, and the
            // id is not given again.
            id = NextElementId(db, idObject);
            c.Set(0, id);
            access = access.Insert()
                         .Fixed(QStringLiteral("IdObject"), idObject)
                         .Fixed(QStringLiteral("Id"), id)
                         .Fixed(QStringLiteral("Tip"), tip);
        }
        c.Position(kSchema, QStringLiteral("SELECT * FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = ?"), {idObject, id, tip}, access);
        if (IsEdgeTypeCode(tip))
            PositionEdgeCards(c, idObject, id, access.KonturId());
        break;
    }
    case 5:
        c.Position(kDop,
                   QStringLiteral("SELECT IdObject, Id, Xcap, Ycap, CapAng, IsCapVisible, Style FROM Schem WHERE IdObject = ? AND Id = ?"),
                   {idObject, id},
                   ProviderAccess::Table(kTable)
                       .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                       .Update({QStringLiteral("Xcap"), QStringLiteral("Ycap"), QStringLiteral("CapAng"),
                                QStringLiteral("IsCapVisible"), QStringLiteral("Style")})
                       .NeedKey("fn_Edit", StoredKontur(db, idObject, id)));
        break;
    case 10: {
        NeedObject(c, 1);
        const int kontur = StoredKontur(db, idObject, id);
        if (kontur > 0 && rights::KeyLevel(c.Session(), QStringLiteral("fn_Edit"), kontur) < int(AccLevel::Delete))
            throw MethodError(AccessDeniedPrefix + QStringLiteral("контур %1 закрыт на редактирование").arg(kontur));
        db.Begin();
        try {
            db.Exec(QStringLiteral("DELETE FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = ?"), {idObject, id, tip});
            const int deleted = db.Changes();
            // The element's card rows go with it.
            if (deleted > 0) {
                QStringList tables;
                SqlQuery q(db, QStringLiteral("SELECT Name FROM ElemTables WHERE ElemColumn = 'Id' AND Parent = ''"));
                while (q.Next())
                    tables << q.Value(0).toString();
                for (const QString &t : tables)
                    if (db.TableFields(t).contains(QStringLiteral("IdObject"), Qt::CaseInsensitive))
                        db.Exec(QStringLiteral("DELETE FROM %1 WHERE IdObject = ? AND Id = ?").arg(t), {idObject, id});
            }
            db.Commit();
            return deleted;
        } catch (...) {
            db.Rollback();
            throw;
        }
    }
    case 11:
        // Pipes of other networks ending at the node; edges name their nodes once they carry
        // node columns.
        if (db.TableFields(kTable).contains(QStringLiteral("Nusel"), Qt::CaseInsensitive))
            c.Position(kDop,
                       QStringLiteral("SELECT COUNT(*) AS Cnt FROM Schem WHERE IdObject = ? AND Tip IN (2, 22, 23) AND IdNetwork <> ? "
                                      "AND (abs(Nusel) = ? OR abs(Kusel) = ?)"),
                       {idObject, c.Int(2), id, id});
        else
            c.Position(kDop, QStringLiteral("SELECT 0 AS Cnt"));
        break;
    }
    return QVariant();
}

// LoadSchem(IdObject, Mode, 0, Flag, FromKont); the result is the server's clock before the rows
// are read: changes from then on come with the next synchronisation.
QVariant LoadSchem(MethodContext &c)
{
    c.Need(5);
    const QString mark = ServerTimeMark();
    const int idObject = c.Int(0);
    const int mode = c.Int(1);
    QVariantList params{idObject};
    const QString kontur = KonturFilter(c.Int(4), idObject, params);
    switch (mode) {
    case 10:
        c.Position(kLoad,
                   QStringLiteral("SELECT Tip AS elTip, COUNT(*) AS cnt FROM Schem WHERE IdObject = ?%1 GROUP BY Tip ORDER BY Tip").arg(kontur),
                   params);
        break;
    case 11:
        // A building takes the networks in which its address has a consumer.
        c.Position(kLoad,
                   QStringLiteral("SELECT DISTINCT b.Id AS Id, p.IdNetwork AS IdNetwork FROM BuildingInfo b "
                                  "JOIN Schem s ON s.IdObject = b.IdObject AND s.Id = b.Id AND s.Tip = 5 "
                                  "JOIN Schem p ON p.IdObject = b.IdObject AND p.Tip = 1 AND p.IdAddr = b.IdAddr "
                                  "WHERE b.IdObject = ? AND b.IdAddr > 0%1 ORDER BY b.Id, p.IdNetwork")
                       .arg(QString(kontur).replace(QStringLiteral(" AND IdKontur"), QStringLiteral(" AND s.IdKontur"))),
                   params);
        break;
    case 15:
        PositionPipeValves(c, kLoad, idObject, kontur, params.mid(1));
        break;
    case 1:
    case 5:
        // Consumers and buildings with the parts of their address.
        c.Position(kLoad,
                   ElementRowsSql(QStringLiteral("s.Tip = %1").arg(mode)
                                  + QString(kontur).replace(QStringLiteral(" AND IdKontur"), QStringLiteral(" AND s.IdKontur"))),
                   params);
        break;
    case 61:
        // Roads with the caption of the street their "Vid" names in the address register.
        c.Position(kLoad,
                   QStringLiteral("SELECT s.*, (SELECT a.Caption FROM AddrObjs a WHERE a.Id = s.Vid AND s.Vid > 0) AS StreetCap "
                                  "FROM Schem s WHERE s.IdObject = ? AND s.Tip = 61%1 ORDER BY s.Id")
                       .arg(kontur),
                   params);
        break;
    default:
        c.Position(kLoad, QStringLiteral("SELECT * FROM Schem WHERE IdObject = ? AND %1%2 ORDER BY Id").arg(PacketCondition(mode), kontur),
                   params);
        break;
    }
    return mark;
}

// "1,2,3" (or "(1,2,3)") as a JSON array of integers; anything else in the text is refused.
QString IdsAsJson(const QString &text)
{
    QJsonArray ids;
    // "1,2,3" or "(1,2,3)".
    QString list = text.trimmed();
    if (list.startsWith(QLatin1Char('(')) && list.endsWith(QLatin1Char(')')))
        list = list.mid(1, list.size() - 2);
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok)
            throw MethodError(QStringLiteral("Неверный список элементов: \"%1\"").arg(part.left(40)));
        ids.append(id);
    }
    return QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact));
}

// The moment of a synchronisation argument in the form of WhenUpdated; empty when the argument
// is no date-time.
QString MarkOf(const QVariant &v)
{
    QDateTime dt;
    if (v.typeId() == QMetaType::QDateTime)
        dt = v.toDateTime();
    else if (v.typeId() == QMetaType::QString)
        dt = QDateTime::fromString(v.toString().trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (v.typeId() == QMetaType::QString && dt.isValid())
        dt.setTimeSpec(Qt::UTC);
    if (!dt.isValid())
        return QString();
    return dt.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

QString ElementRowsSql(const QString &condition)
{
    return QStringLiteral("SELECT s.*, a.Caption AS Cap, a.ShortCap AS ShortCap, h.Number AS Number, h.Block AS Block, "
                          "h.Structure AS Structure, p.AbonNumber AS AbonNumber FROM Schem s "
                          "LEFT JOIN Houses h ON s.Tip IN (1, 5) AND h.Id = s.IdAddr LEFT JOIN AddrObjs a ON a.Id = h.ParentId "
                          "LEFT JOIN PotrInfo p ON s.Tip = 1 AND p.IdObject = s.IdObject AND p.Id = s.Id "
                          "WHERE s.IdObject = ? AND %1 ORDER BY s.Id")
        .arg(condition);
}

int TakeElementId(SqlDb &db, int idObject)
{
    // One statement: the counter past both its last value and the largest id stored (from 0
    // for an object without one).
    return db.Scalar(QStringLiteral("INSERT INTO SchemIdSeq (IdObject, LastId) "
                                    "VALUES (?1, max(0, IFNULL((SELECT MAX(Id) FROM Schem WHERE IdObject = ?1), 0)) + 1) "
                                    "ON CONFLICT (IdObject) DO UPDATE SET "
                                    "LastId = max(LastId, IFNULL((SELECT MAX(Id) FROM Schem WHERE IdObject = ?1), 0)) + 1 "
                                    "RETURNING LastId"),
                     {idObject})
        .toInt();
}

int NextElementId(SqlDb &db, int idObject)
{
    return db.InTransaction([&] { return TakeElementId(db, idObject); });
}

void SynhroElements(MethodContext &c, const QString &since)
{
    // The client's own moment (the mark of its last load or synchronisation) when it gives one.
    const QString client = MarkOf(c.Args().value(2));
    const QString from = client.isEmpty() ? since : client;
    const int idObject = c.Int(1);
    QVariantList params{idObject, from};
    const QString kontur = KonturFilter(c.Int(0), idObject, params);
    // A row changed into a contour outside the client's part leaves that part: for the client it
    // is deleted (a client that does not hold it changes nothing).
    QString left;
    if (!kontur.isEmpty()) {
        params << idObject << from;
        KonturFilter(c.Int(0), idObject, params);
        left = QStringLiteral("UNION ALL SELECT Tip, Id, 1, WhenUpdated FROM Schem WHERE IdObject = ? AND WhenUpdated >= ?%1 ")
                   .arg(QString(kontur).replace(QStringLiteral(" AND IdKontur IN"), QStringLiteral(" AND IdKontur NOT IN")));
    }
    params << idObject << from;
    c.Position(QStringLiteral("dspSynhro"),
               QStringLiteral("SELECT Tip, Id, IsDeleted FROM ("
                              "SELECT Tip, Id, 0 AS IsDeleted, WhenUpdated AS W FROM Schem WHERE IdObject = ? AND WhenUpdated >= ?%1 "
                              "%2UNION ALL SELECT Tip, Id, 1, WhenDeleted FROM SchemDeleted WHERE IdObject = ? AND WhenDeleted >= ?"
                              ") ORDER BY W, IsDeleted, Id")
                   .arg(kontur, left),
               params);
}

void RegisterSchemMethods(MethodRegistry &r)
{
    const MethodAccess read = MethodAccess::Object(1);
    r.Add(QStringLiteral("DoQuery"),
          MethodRule::PerMode(5, {{1, read},
                                  {4, read.AndKey("fn_Edit", AccLevel::Edit)},
                                  {5, read},
                                  {10, read.AndKey("fn_Edit", AccLevel::Delete)},
                                  {11, read}}),
          DoQuery);

    std::vector<MethodRule::Mode> loadModes;
    for (int m : {10, 11, 15, 6, 0, 5, 1, 3, 4, 72, 21, 22, 23, 24, 310, 311, 61, 1000})
        loadModes.push_back({m, MethodAccess::Object(0)});
    r.Add(QStringLiteral("LoadSchem"), MethodRule::PerMode(1, loadModes), LoadSchem);

    // LoadInfo(Ids, Mode): geometry rows of the listed elements of the session's object.
    r.Add(QStringLiteral("LoadInfo"), MethodAccess::LoggedIn(), [](MethodContext &c) {
        c.Need(2);
        const QString ids = IdsAsJson(c.Str(0));
        c.Position(kDop,
                   QStringLiteral("SELECT * FROM Schem t WHERE t.IdObject = ? AND t.Id IN (SELECT value FROM json_each(?)) AND %1 ORDER BY t.Id")
                       .arg(c.ObjectOpenSql(QStringLiteral("t.IdObject"))),
                   {c.SessionObject(), ids});
        return QVariant();
    });

    // SetPeriod(DateFrom, DateTo, 0, 0, 0, 0): the date at which the session judges element validity;
    // the modes 10…13 (argument 6) serve the planning periods' book.
    std::vector<MethodRule::Mode> periodRules = PlanningPeriodRules();
    periodRules.push_back({0, MethodAccess::LoggedIn()});
    r.Add(QStringLiteral("SetPeriod"), MethodRule::PerMode(5, periodRules), [](MethodContext &c) {
        c.Need(2);
        if (c.ArgCount() >= 6 && c.Int(5) != 0)
            return PlanningPeriods(c);
        const QDateTime d = c.Args()[0].toDateTime();
        if (!d.isValid())
            throw MethodError(QStringLiteral("Неверная дата периода"));
        c.Session().SetPeriod(d);
        return QVariant();
    });

    // GetUchPath(IdObject, IdNetwork, IdIstok, '', '', Points, Mode): the edges of the route through
    // the points, comma-separated.
    r.Add(QStringLiteral("GetUchPath"), MethodAccess::Object(0), GetUchPath);

    RegisterEdgeMethods(r);
    RegisterViewModeMethods(r);
}
