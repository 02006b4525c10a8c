// Network edges: their data-card rows (Passport, DoQuery mode 4), copying an edge for a split
// (CopyElement), the valves at pipe ends (TKarm), what the network behind an edge end holds
// (GetNetFromPipe) and the routes between nodes (GetUchPath). Node numbers are compared by
// absolute value: a negative number is the outlet side of a node.
#include "Edges.h"
#include "ArmSwitch.h"
#include "ConsumerCards.h"
#include "Cards.h"
#include "ElemRowsCopy.h"
#include "MethodRegistry.h"
#include "PipeCard.h"
#include "ProviderNames.h"
#include "ElemSchems.h"
#include "SectionElems.h"
#include "ServerLog.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include "db/StampedCache.h"
#include "model/blob/GeomSQL.h"
#include <QHash>
#include <QtEndian>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <tuple>

const QString EdgeTypeCodes = QStringLiteral("2,22,23,210,310,311");

bool IsEdgeTypeCode(int tip)
{
    return tip == 2 || tip == 22 || tip == 23 || tip == 210 || tip == 310 || tip == 311;
}

namespace {

const QString kUchInfo = QStringLiteral("dspUchInfo");

// The card tables of an edge and their providers.
struct CardTable
{
    const char *table;
    const QString *provider;
};
const CardTable kCards[] = {{"Uchastki", &kUchastki}, {"UchInfo", &kUchInfo}, {"UchPoteri", &kPotrInfo}};

// A card row of an element: updated or, when missing, inserted with its keys fixed; changes
// need the edit right in the element's contour.
void PositionCard(MethodContext &c, const CardTable &t, int idObject, int id, int kontur)
{
    const QString table = QString::fromLatin1(t.table);
    QStringList columns;
    for (const QString &f : c.Db().TableFields(table))
        if (f.compare(QLatin1String("IdObject"), Qt::CaseInsensitive) != 0 && f.compare(QLatin1String("Id"), Qt::CaseInsensitive) != 0)
            columns << f;
    c.Position(*t.provider, QStringLiteral("SELECT * FROM %1 WHERE IdObject = ? AND Id = ?").arg(table), {idObject, id},
               ProviderAccess::Table(table)
                   .KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")})
                   .Update(columns)
                   .Insert()
                   .Fixed(QStringLiteral("IdObject"), idObject)
                   .Fixed(QStringLiteral("Id"), id)
                   .NeedKey("fn_Edit", kontur));
}

} // namespace

// The valve columns of both ends of pipes ("Tip", "Id", "NId" ... "KStepO"); the valve at an end
// is the one of that pipe standing in the end's node.
QString PipeValvesSql(const QString &where)
{
    auto end = [](const char *prefix, const char *alias) {
        return QStringLiteral("%2.Id AS %1Id, %2.IdTK AS %1IdTk, %2.Pod AS %1Pod, %2.StepP AS %1StepP, %2.Obr AS %1Obr, %2.StepO AS %1StepO")
            .arg(QLatin1String(prefix), QLatin1String(alias));
    };
    auto join = [](const char *alias, const char *node) {
        return QStringLiteral(" LEFT JOIN Zadvizhki %1 ON %1.IdObject = s.IdObject AND %1.Id = (SELECT MIN(z.Id) FROM Zadvizhki z "
                              "WHERE z.IdObject = s.IdObject AND z.IdPipe = s.Id AND u.%2 <> 0 AND z.IdTK = abs(u.%2))")
            .arg(QLatin1String(alias), QLatin1String(node));
    };
    return QStringLiteral("SELECT s.Tip, s.Id, ") + end("N", "zn") + QStringLiteral(", ") + end("K", "zk")
           + QStringLiteral(" FROM Schem s JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id") + join("zn", "Nusel")
           + join("zk", "Kusel") + QStringLiteral(" WHERE s.IdObject = ? AND s.Tip IN (2, 22) ") + where + QStringLiteral(" ORDER BY s.Id");
}

namespace {

// The edges of a network as node pairs (absolute node numbers).
struct EdgeGraph
{
    struct Edge
    {
        int id, a, b;
    };
    QVector<Edge> edges;
    QHash<int, QVector<int>> at; // node -> indexes of its edges

    EdgeGraph(SqlDb &db, int idObject, int idNetwork, int wasteType = 0)
    {
        SqlQuery q(db, QStringLiteral("SELECT s.Id, abs(IFNULL(u.Nusel, 0)), abs(IFNULL(u.Kusel, 0)) FROM Schem s "
                                      "JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id "
                                      "WHERE s.IdObject = ? AND s.IdNetwork = ? AND s.Tip IN (%1) "
                                      "AND (? <= 0 OR s.Tip <> 210 OR IFNULL(u.UchType, 0) = ?)")
                                   .arg(EdgeTypeCodes));
        q.BindAll({idObject, idNetwork, wasteType, wasteType});
        while (q.Next()) {
            const Edge e{q.Value(0).toInt(), q.Value(1).toInt(), q.Value(2).toInt()};
            for (int n : {e.a, e.b})
                if (n > 0)
                    at[n] << int(edges.size());
            edges << e;
        }
    }
};

// "Key=value, Key=value" of CopyElement: the integer values of the known keys (named in any
// case); an unknown key or a value that is no integer refuses the call.
QHash<QString, int> CopyOptions(const QString &text)
{
    static const QStringList known{QStringLiteral("BaseOld"),    QStringLiteral("BaseNew"),    QStringLiteral("Nusel"),
                                   QStringLiteral("Kusel"),      QStringLiteral("WithSystems"), QStringLiteral("withLabels"),
                                   QStringLiteral("inNewKoord"), QStringLiteral("X"),          QStringLiteral("Y")};
    QHash<QString, int> out;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString key = part.left(eq).trimmed();
        bool ok = false;
        const int value = eq > 0 ? part.mid(eq + 1).trimmed().toInt(&ok) : 0;
        const auto name = std::find_if(known.begin(), known.end(), [&key](const QString &k) { return k.compare(key, Qt::CaseInsensitive) == 0; });
        if (!ok || name == known.end())
            throw MethodError(QStringLiteral("Неверные параметры копирования: \"%1\"").arg(part.trimmed().left(40)));
        out[*name] = value;
    }
    return out;
}

// A geometry field with every point moved by (dX, dY); a field that does not parse stays.
QByteArray ShiftedShape(QByteArray shape, double dX, double dY)
{
    geomblob::TLayout l;
    if (shape.isEmpty() || !geomblob::Parse(shape, l))
        return shape;
    char *data = shape.data();
    for (int i = 0; i < l.pointCount; ++i) {
        const TRealPoint p = geomblob::PointAt(data, l, i);
        const double x = qToLittleEndian(p.X + dX), y = qToLittleEndian(p.Y + dY);
        std::memcpy(data + l.pointsAt + qsizetype(i) * 16, &x, 8);
        std::memcpy(data + l.pointsAt + qsizetype(i) * 16 + 8, &y, 8);
    }
    return shape;
}

// A column of a copied row that takes the value given instead of the source's.
struct SetColumn
{
    QString name;
    QVariant value;
};

// Copies a row of a table of the object to another id: the columns named take the values given,
// a change stamp (WhenUpdated) the time of the copy, the others the source's. The statement's text
// is made once per table and column set on each worker thread (again when the table's fields
// change), so that the connection's kept statement serves every copy.
void CopyRow(SqlDb &db, const QString &table, int idObject, int from, int to, const QVector<SetColumn> &set)
{
    struct Made
    {
        QStringList fields;
        QString sql;
        QVector<int> bound; // per parameter: the index into set, -1 for the new id
    };
    thread_local QHash<QString, Made> made;
    const QStringList fields = db.TableFields(table);
    if (fields.isEmpty())
        return;
    QString key = table;
    for (const SetColumn &c : set)
        key += QLatin1Char('|') + c.name;
    Made &m = made[key];
    if (m.sql.isEmpty() || m.fields != fields) {
        QStringList exprs;
        m.bound.clear();
        for (const QString &f : fields) {
            const auto given =
                std::find_if(set.begin(), set.end(), [&f](const SetColumn &c) { return c.name.compare(f, Qt::CaseInsensitive) == 0; });
            if (f.compare(QLatin1String("Id"), Qt::CaseInsensitive) == 0) {
                exprs << QStringLiteral("?");
                m.bound << -1;
            } else if (given != set.end()) {
                exprs << QStringLiteral("?");
                m.bound << int(given - set.begin());
            } else if (f.compare(QLatin1String("WhenUpdated"), Qt::CaseInsensitive) == 0) {
                exprs << QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now')");
            } else {
                exprs << f;
            }
        }
        m.fields = fields;
        m.sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE IdObject = ? AND Id = ?")
                    .arg(table, fields.join(QLatin1Char(',')), exprs.join(QLatin1Char(',')));
    }
    QVariantList params;
    params.reserve(m.bound.size() + 2);
    for (int i : m.bound)
        params << (i < 0 ? QVariant(to) : set[i].value);
    params << idObject << from;
    db.Exec(m.sql, params);
}

// The valves of pipe `from` (object `source`) at its ends, copied onto pipe `to` (object
// `target`) at the copy's ends: the valve of an end goes to the node the copy has at that end;
// an end without a node keeps none.
void CopyEndValves(SqlDb &db, int source, int from, int target, int to)
{
    auto ends = [&db](int idObject, int id) {
        const QStringList v = db.Scalar(QStringLiteral("SELECT abs(IFNULL(Nusel, 0)) || ',' || abs(IFNULL(Kusel, 0)) FROM Uchastki "
                                                       "WHERE IdObject = ? AND Id = ?"),
                                        {idObject, id})
                                  .toString()
                                  .split(QLatin1Char(','));
        return std::pair{v.value(0).toInt(), v.value(1).toInt()};
    };
    const auto [oldN, oldK] = ends(source, from);
    const auto [newN, newK] = ends(target, to);
    for (const auto &[oldNode, newNode] : {std::pair{oldN, newN}, std::pair{oldK, newK}}) {
        if (oldNode == 0 || newNode == 0)
            continue;
        db.Exec(QStringLiteral("INSERT INTO Zadvizhki (IdObject, Id, IdTK, IdPipe, Pod, StepP, Obr, StepO) "
                               "SELECT ?, (SELECT IFNULL(MAX(Id), 0) + 1 FROM Zadvizhki WHERE IdObject = ?), ?, ?, Pod, StepP, Obr, StepO "
                               "FROM Zadvizhki WHERE IdObject = ? AND Id = (SELECT MIN(Id) FROM Zadvizhki WHERE IdObject = ? "
                               "AND IdPipe = ? AND IdTK = ?)"),
                {target, target, newNode, to, source, source, from, oldNode});
    }
}

void NeedEditKontur(MethodContext &c, int idObject, int kontur)
{
    if (kontur <= 0)
        return;
    if (!c.Db().Scalar(QStringLiteral("SELECT 1 FROM Konturs WHERE Id = ? AND IdObject = ?"), {kontur, idObject}).isValid())
        throw MethodError(QStringLiteral("Контур %1 не принадлежит объекту %2").arg(kontur).arg(idObject));
    if (rights::KeyLevel(c.Session(), QStringLiteral("fn_Edit"), kontur) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("контур %1 закрыт на редактирование").arg(kontur));
}

// CopyElement(Id, IdObject, var IdNetworkOld, var IdNetworkNew, var IdKontur, Options, TypeInd):
// a copy of element Id of object IdObject (one the role may open) with its card rows under a new
// id of the session's object, in contour IdKontur (the source's when 0) and network IdNetworkNew
// (an element of no network keeps none). Options: Nusel and Kusel the copy's end nodes,
// inNewKoord with X and Y a shift of its geometry, WithSystems a consumer's systems too,
// withLabels a pipe's end valves too, BaseOld and BaseNew taken. One transaction; dspSchema,
// dspUchastki and dspUchInfo on the copy.
QVariant CopyElement(MethodContext &c)
{
    c.Need(7);
    SqlDb &db = c.Db();
    const int id = c.Int(0), source = c.Int(1), netNew = c.Int(3), tip = c.Int(6);
    const QHash<QString, int> options = CopyOptions(c.Str(5));
    const int target = c.SessionObject();
    int kontur = 0;
    // The checks and the copy in one transaction: the rows read are those copied.
    const int copy = db.InTransaction([&] {
        // The source row's network, geometry and frame.
        SqlQuery src(db, QStringLiteral("SELECT IdNetwork, Shape, XMin, XMax, YMin, YMax FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = ?"));
        src.BindAll({source, id, tip});
        if (!src.Next())
            throw MethodError(QStringLiteral("Элемент %1 не найден").arg(id));
        const int sourceNetwork = src.Value(0).toInt();
        kontur = c.Int(4) > 0 ? c.Int(4) : (source == target ? StoredKontur(db, source, id) : 0);
        if (kontur <= 0 && source != target)
            throw MethodError(QStringLiteral("Контур для копии не задан"));
        NeedEditKontur(c, target, kontur);
        if (netNew != 0
            && !db.Scalar(QStringLiteral("SELECT 1 FROM ObjectNetworks WHERE IdObject = ? AND IdNetwork = ?"), {target, netNew}).isValid())
            throw MethodError(QStringLiteral("Сеть %1 не принадлежит объекту %2").arg(netNew).arg(target));
        const bool shift = options.value(QStringLiteral("inNewKoord")) == 1;
        const int dX = shift ? options.value(QStringLiteral("X")) : 0, dY = shift ? options.value(QStringLiteral("Y")) : 0;
        QVector<SetColumn> set{{QStringLiteral("IdObject"), target},
                               // an element of no network (a building, a text) stays so
                               {QStringLiteral("IdNetwork"), sourceNetwork == 0 ? 0 : netNew},
                               {QStringLiteral("IdKontur"), kontur},
                               {QStringLiteral("WhoUpdated"), c.Session().UserId()}};
        // Into another object the copy takes its contour's layer.
        if (source != target)
            set.append({QStringLiteral("IdLayer"),
                        db.Scalar(QStringLiteral("SELECT IdLayer FROM Konturs WHERE Id = ? AND IdObject = ?"), {kontur, target}).toInt()});
        // Shifted, the copy is written with its moved geometry and frame.
        if (dX != 0 || dY != 0) {
            auto moved = [](const QVariant &v, int d) {
                if (v.isNull())
                    return QVariant();
                return v.typeId() == QMetaType::Double ? QVariant(v.toDouble() + d) : QVariant(v.toLongLong() + d);
            };
            set.append({QStringLiteral("Shape"), ShiftedShape(src.Value(1).toByteArray(), dX, dY)});
            set.append({QStringLiteral("XMin"), moved(src.Value(2), dX)});
            set.append({QStringLiteral("XMax"), moved(src.Value(3), dX)});
            set.append({QStringLiteral("YMin"), moved(src.Value(4), dY)});
            set.append({QStringLiteral("YMax"), moved(src.Value(5), dY)});
        }
        src.Reset();
        const int copy = TakeElementId(db, target);
        CopyRow(db, QStringLiteral("Schem"), source, id, copy, set);
        // Every row of the element's own data the schema declares, a consumer's systems when
        // asked; results, the source graph and identifiers given outside stay with the source.
        ClearCopyElems(db);
        db.Exec(QStringLiteral("INSERT INTO vl_copy_elems (Id, NewId) VALUES (?, ?)"), {id, copy});
        ElemRowsCopy rows{source, target, false, true, {QString()}};
        const bool systems = options.value(QStringLiteral("WithSystems")) == 1;
        if (systems)
            rows.kinds << QStringLiteral("systems");
        CopyElementRows(db, rows);
        if (systems)
            RekeySystemRows(db, target, id, copy);
        db.Exec(QStringLiteral("DELETE FROM vl_copy_elems"));
        if (IsEdgeTypeCode(tip)) {
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO Uchastki (IdObject, Id) VALUES (?, ?)"), {target, copy});
            auto node = [&](const QString &key) { return options.value(key) == 0 ? QVariant() : QVariant(options.value(key)); };
            for (const QString &key : {QStringLiteral("Nusel"), QStringLiteral("Kusel")})
                if (options.contains(key))
                    db.Exec(QStringLiteral("UPDATE Uchastki SET %1 = ? WHERE IdObject = ? AND Id = ?").arg(key), {node(key), target, copy});
            // With its labels a pipe takes the valves standing at its ends.
            if ((tip == 2 || tip == 22) && options.value(QStringLiteral("withLabels")) == 1)
                CopyEndValves(db, source, id, target, copy);
        }
        return copy;
    });
    c.Position(QStringLiteral("dspSchema"), ElementRowsSql(QStringLiteral("s.Id = ?")), {target, copy});
    if (IsEdgeTypeCode(tip)) {
        PositionCard(c, kCards[0], target, copy, kontur);
        if (tip == 2 || tip == 22)
            c.Position(kUchInfo, PipeValvesSql(QStringLiteral("AND s.Id = ?")), {target, copy});
        else
            PositionCard(c, kCards[1], target, copy, kontur);
    }
    return copy;
}

// TKarm mode 7: the valves of pipe `pipe` standing in node `node` go to the pipe that now ends
// there in its place: the one (of the other pipes ending there) that shares a node with it,
// the newest when several do. Nothing moves while the pipe itself still ends there.
void MoveValves(SqlDb &db, int idObject, int node, int pipe)
{
    node = std::abs(node);
    if (node == 0)
        return;
    const QVariant own = db.Scalar(QStringLiteral("SELECT abs(IFNULL(Nusel, 0)) || ',' || abs(IFNULL(Kusel, 0)) FROM Uchastki "
                                                  "WHERE IdObject = ? AND Id = ?"),
                                   {idObject, pipe});
    if (!own.isValid())
        return;
    const QStringList ends = own.toString().split(QLatin1Char(','));
    const int n = ends.value(0).toInt(), k = ends.value(1).toInt();
    if (n == node || k == node)
        return;
    const QVariant target = db.Scalar(
        QStringLiteral("SELECT u.Id FROM Uchastki u JOIN Schem s ON s.IdObject = u.IdObject AND s.Id = u.Id AND s.Tip IN (2, 22) "
                       "WHERE u.IdObject = ? AND u.Id <> ? AND (abs(IFNULL(u.Nusel, 0)) = ? OR abs(IFNULL(u.Kusel, 0)) = ?) "
                       "ORDER BY (abs(IFNULL(u.Nusel, 0)) IN (?, ?) OR abs(IFNULL(u.Kusel, 0)) IN (?, ?)) DESC, u.Id DESC LIMIT 1"),
        {idObject, pipe, node, node, n, k, n, k});
    if (target.isValid())
        db.Exec(QStringLiteral("UPDATE Zadvizhki SET IdPipe = ? WHERE IdObject = ? AND IdPipe = ? AND IdTK = ?"),
                {target.toInt(), idObject, pipe, node});
}

// TKarm mode 0: dspSpisok the valve records of chamber idTK (with the node captions of their
// pipes and the catalogue captions of their types), dspDop the pipes ending at the chamber
// without a valve record there.
void PositionChamberValves(MethodContext &c, int idObject, int idTK)
{
    const QString nodes = PipeNodeFields("_NU", "nu") + QStringLiteral(", ") + PipeNodeFields("_KU", "ku") + QStringLiteral(", u.Nusel, u.Kusel");
    const QString joins = PipeNodeJoin("Nusel", "nu") + PipeNodeJoin("Kusel", "ku");
    c.Position(QStringLiteral("dspSpisok"),
               QStringLiteral("SELECT z.Id, z.IdPipe AS IdUch, %1, IFNULL(z.CapP, '') AS CapP, IFNULL(z.CapO, '') AS CapO, "
                              "IFNULL(z.Pod, 0) AS Pod, IFNULL(z.Obr, 0) AS Obr, IFNULL(z.DiamP, 0) AS DiamP, IFNULL(z.DiamO, 0) AS DiamO, "
                              "IFNULL(ap.Cap, '') AS CapMarkaP, IFNULL(ao.Cap, '') AS CapMarkaO, IFNULL(z.StepP, 0) AS StepP, "
                              "IFNULL(z.StepO, 0) AS StepO, IFNULL(z.IsWorkP, 0) AS IsWorkP, IFNULL(z.IsWorkO, 0) AS IsWorkO "
                              "FROM Zadvizhki z JOIN Uchastki u ON u.IdObject = z.IdObject AND u.Id = z.IdPipe%2 "
                              "LEFT JOIN Armatura ap ON ap.Id = z.MarkaP LEFT JOIN Armatura ao ON ao.Id = z.MarkaO "
                              "WHERE z.IdObject = ? AND z.IdTK = ? ORDER BY z.Id")
                   .arg(nodes, joins),
               {idObject, std::abs(idTK)});
    c.Position(QStringLiteral("dspDop"),
               QStringLiteral("SELECT u.Id AS IdUch, %1 FROM Uchastki u JOIN Schem s ON s.IdObject = u.IdObject AND s.Id = u.Id "
                              "AND s.Tip IN (2, 22)%2 WHERE u.IdObject = ?1 AND (abs(IFNULL(u.Nusel, 0)) = ?2 OR abs(IFNULL(u.Kusel, 0)) = ?2) "
                              "AND NOT EXISTS (SELECT 1 FROM Zadvizhki z WHERE z.IdObject = u.IdObject AND z.IdPipe = u.Id AND z.IdTK = ?2) "
                              "ORDER BY u.Id")
                   .arg(nodes, joins),
               {idObject, std::abs(idTK)});
}

// Whether node idTK of the object is a water well (its valves follow the valve keys, not the
// chamber's).
bool IsWaterWell(SqlDb &db, int idObject, int idTK)
{
    return db.Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = 15"), {idObject, std::abs(idTK)}).isValid();
}

// The columns of a water well's valve record the session may change in the well's contour: the
// name by "Dat_Zad_Cap", the technical ones by "Dat_Zad_Techn", dates and note by
// "Dat_Zad_DopInfo", each at level 2.
QStringList WellValveColumns(MethodContext &c, int kontur)
{
    const auto may = [&](const char *key) { return rights::KeyLevel(c.Session(), QString::fromLatin1(key), kontur) >= int(AccLevel::Edit); };
    QStringList cols;
    if (may("Dat_Zad_Cap"))
        cols << QStringLiteral("CapP");
    if (may("Dat_Zad_Techn"))
        cols << QStringLiteral("Pod") << QStringLiteral("IsWorkP") << QStringLiteral("StepP") << QStringLiteral("MarkaP")
             << QStringLiteral("DiamP") << QStringLiteral("PrisoedP");
    if (may("Dat_Zad_DopInfo"))
        cols << QStringLiteral("DataP") << QStringLiteral("DataRemP") << QStringLiteral("InfoP");
    return cols;
}

// TKarm mode 2: dspDop the valve record id of chamber idTK (its sides changed with
// "Dat_TK_Armat" in the chamber's contour; a water well's supply side by the valve keys,
// WellValveColumns; IdKontur the node's), dspSpisok its pipe with the node captions; no rows for
// a record the node lacks.
void PositionValveRecord(MethodContext &c, int idObject, int idTK, int id)
{
    const int kontur = StoredKontur(c.Db(), idObject, idTK);
    QStringList sides;
    for (const char *x : {"P", "O"})
        for (const char *f : {"Cap", "IsWork", "Diam", "Data", "DataRem", "Prisoed", "Marka", "Info", "Step"})
            sides << QString::fromLatin1(f) + QString::fromLatin1(x);
    sides << QStringLiteral("Pod") << QStringLiteral("Obr");
    ProviderAccess access = ProviderAccess::Table(QStringLiteral("Zadvizhki")).KeyFields({QStringLiteral("IdObject"), QStringLiteral("Id")});
    if (IsWaterWell(c.Db(), idObject, idTK)) {
        const QStringList cols = WellValveColumns(c, kontur);
        access = cols.isEmpty() ? ProviderAccess::ReadOnly() : access.Update(cols).CheckedByMethod();
    } else {
        access = access.Update(sides).NeedKey("Dat_TK_Armat", kontur);
    }
    c.Position(QStringLiteral("dspDop"),
               QStringLiteral("SELECT IdObject, Id, IdTK, IdPipe, %1, ? AS IdKontur FROM Zadvizhki WHERE IdObject = ? AND Id = ? AND IdTK = ?")
                   .arg(sides.join(QStringLiteral(", "))),
               {kontur, idObject, id, idTK}, access);
    c.Position(QStringLiteral("dspSpisok"),
               QStringLiteral("SELECT u.Id, %1, %2, u.Nusel, u.Kusel FROM Uchastki u%3%4 WHERE u.IdObject = ? "
                              "AND u.Id = (SELECT IdPipe FROM Zadvizhki WHERE IdObject = ? AND Id = ? AND IdTK = ?)")
                   .arg(PipeNodeFields("_NU", "nu"), PipeNodeFields("_KU", "ku"), PipeNodeJoin("Nusel", "nu"), PipeNodeJoin("Kusel", "ku")),
               {idObject, idObject, id, idTK});
}

// The key a change of node idTK's valve set needs at level 2 in the node's contour: a water
// well's valves "Dat_Zad_Techn", a chamber's "Dat_TK_Armat".
void NeedValveSetKey(MethodContext &c, int idObject, int idTK)
{
    const bool well = IsWaterWell(c.Db(), idObject, idTK);
    const QString key = well ? QStringLiteral("Dat_Zad_Techn") : QStringLiteral("Dat_TK_Armat");
    if (rights::KeyLevel(c.Session(), key, StoredKontur(c.Db(), idObject, idTK)) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + (well ? QStringLiteral("нет права изменять запорную арматуру колодца")
                                                     : QStringLiteral("нет права изменять запорную арматуру камеры")));
}

// TKarm mode 1: a new valve record on the end of pipe `pipe` at chamber idTK (the pipe must end
// there); its id.
int NewValveRecord(MethodContext &c, int idObject, int idTK, int pipe)
{
    SqlDb &db = c.Db();
    NeedValveSetKey(c, idObject, idTK);
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM Uchastki u JOIN Schem s ON s.IdObject = u.IdObject AND s.Id = u.Id AND s.Tip IN (2, 22) "
                                  "WHERE u.IdObject = ? AND u.Id = ? AND ? IN (abs(IFNULL(u.Nusel, 0)), abs(IFNULL(u.Kusel, 0)))"),
                   {idObject, pipe, idTK})
             .isValid())
        throw MethodError(QStringLiteral("Трубопровод %1 не примыкает к камере %2").arg(pipe).arg(idTK));
    return db.InTransaction([&] {
        const int id = db.Scalar(QStringLiteral("SELECT IFNULL(MAX(Id), 0) + 1 FROM Zadvizhki WHERE IdObject = ?"), {idObject}).toInt();
        db.Exec(QStringLiteral("INSERT INTO Zadvizhki (IdObject, Id, IdTK, IdPipe) VALUES (?, ?, ?, ?)"), {idObject, id, idTK, pipe});
        return id;
    });
}

// TKarm(var IdTK, var Id, var IdObject, Mode).
QVariant TKarm(MethodContext &c)
{
    c.Need(4);
    SqlDb &db = c.Db();
    const int idTK = c.Int(0), id = c.Int(1), idObject = c.Int(2);
    const QString spisok = QStringLiteral("dspSpisok");
    switch (c.Int(3)) {
    case 0: // the chamber's valve records and the ends of its pipes without one
        PositionChamberValves(c, idObject, idTK);
        break;
    case 1: // a new valve record on the end of pipe Id, positioned as mode 2
        PositionValveRecord(c, idObject, std::abs(idTK), NewValveRecord(c, idObject, std::abs(idTK), id));
        break;
    case 2: // the valve record Id
        PositionValveRecord(c, idObject, std::abs(idTK), id);
        break;
    case 5: // deletes valve Id standing in chamber IdTK
        NeedEditKontur(c, idObject, StoredKontur(db, idObject, idTK));
        if (IsWaterWell(db, idObject, idTK))
            NeedValveSetKey(c, idObject, idTK);
        db.Exec(QStringLiteral("DELETE FROM Zadvizhki WHERE IdObject = ? AND Id = ? AND IdTK = ?"), {idObject, id, idTK});
        return db.Changes();
    case 6: // the pipes ending at a chamber with the valves of their ends
        c.Position(spisok, PipeValvesSql(QStringLiteral("AND (abs(IFNULL(u.Nusel, 0)) = ? OR abs(IFNULL(u.Kusel, 0)) = ?)")),
                   {idObject, std::abs(idTK), std::abs(idTK)});
        break;
    case 7:
        NeedEditKontur(c, idObject, StoredKontur(db, idObject, id));
        MoveValves(db, idObject, idTK, id);
        break;
    case 8: // the valve columns of one pipe
        c.Position(spisok, PipeValvesSql(QStringLiteral("AND s.Id = ?")), {idObject, id});
        break;
    case 10: // the pipe-end valves of the chamber with their openings
        PositionChamberValveEnds(c, idObject, idTK);
        break;
    }
    return QVariant();
}

// GetNetFromPipe(var Id, var Node, var IdObject, var IdNetwork): "Tip", "Id" of the node and of
// every edge and node reachable from it over the network's edges without crossing the edge Id.
QVariant GetNetFromPipe(MethodContext &c)
{
    c.Need(4);
    const int idObject = c.Int(2);
    const QVector<int> ids = NetFromNode(c.Db(), idObject, c.Int(3), std::abs(c.Int(1)), c.Int(0));
    c.Position(QStringLiteral("dspLoadSchem"),
               QStringLiteral("SELECT Tip, Id FROM Schem WHERE IdObject = ? AND Id IN (SELECT value FROM json_each(?)) ORDER BY Id"),
               {idObject, IdsJson(ids)});
    return QVariant();
}

} // namespace

QString IdsJson(const QVector<int> &ids)
{
    QJsonArray a;
    for (int id : ids)
        a.append(id);
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

QVector<int> NetFromNode(SqlDb &db, int idObject, int idNetwork, int start, int skipEdge, const QSet<int> &stop, int wasteType)
{
    QVector<int> ids;
    if (start <= 0)
        return ids;
    const auto graph = TStampedCache<std::tuple<int, int, int>, EdgeGraph>::Get(db, {idObject, idNetwork, wasteType},
                                                                                [&] { return EdgeGraph(db, idObject, idNetwork, wasteType); });
    const EdgeGraph &g = *graph;
    QSet<int> seenNodes{start}, seenEdges;
    std::deque<int> todo{start};
    ids << start;
    while (!todo.empty()) {
        const int node = todo.front();
        todo.pop_front();
        for (int i : g.at.value(node)) {
            const EdgeGraph::Edge &e = g.edges[i];
            if (e.id == skipEdge || seenEdges.contains(e.id))
                continue;
            seenEdges.insert(e.id);
            ids << e.id;
            for (int next : {e.a, e.b})
                if (next > 0 && !seenNodes.contains(next) && !stop.contains(next)) {
                    seenNodes.insert(next);
                    ids << next;
                    todo.push_back(next);
                }
        }
    }
    return ids;
}

void PositionEdgeCards(MethodContext &c, int idObject, int id, int kontur)
{
    PositionCard(c, kCards[0], idObject, id, kontur);
    PositionCard(c, kCards[2], idObject, id, kontur);
}

void PositionPipeValves(MethodContext &c, const QString &provider, int idObject, const QString &konturFilter,
                        const QVariantList &konturParams)
{
    QVariantList params{idObject};
    params << konturParams;
    c.Position(provider, PipeValvesSql(QStringLiteral("AND (zn.Id IS NOT NULL OR zk.Id IS NOT NULL)") + konturFilter), params);
}

QVariant GetUchPath(MethodContext &c)
{
    c.Need(7);
    QVector<int> points;
    for (const QString &p : c.Str(5).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        points << std::abs(p.trimmed().toInt(&ok));
        if (!ok)
            throw MethodError(QStringLiteral("Неверный список точек маршрута: \"%1\"").arg(p.left(40)));
    }
    if (points.size() < 2)
        return QString();
    const EdgeGraph g(c.Db(), c.Int(0), c.Int(1));
    QStringList out;
    for (qsizetype i = 1; i < points.size(); ++i) {
        // Breadth-first from the previous point: the route with the fewest edges.
        QHash<int, int> via{{points[i - 1], -1}}; // node -> edge index it was reached by
        std::deque<int> todo{points[i - 1]};
        while (!todo.empty() && !via.contains(points[i])) {
            const int node = todo.front();
            todo.pop_front();
            for (int e : g.at.value(node)) {
                const int next = g.edges[e].a == node ? g.edges[e].b : g.edges[e].a;
                if (next > 0 && !via.contains(next)) {
                    via[next] = e;
                    todo.push_back(next);
                }
            }
        }
        if (!via.contains(points[i]))
            continue;
        QStringList leg;
        for (int node = points[i]; via.value(node) >= 0;) {
            const EdgeGraph::Edge &e = g.edges[via.value(node)];
            leg.prepend(QString::number(e.id));
            node = e.a == node ? e.b : e.a;
        }
        out << leg;
    }
    // In the order of travel, from the first point to the last.
    return out.join(QLatin1Char(','));
}

// Passport(var Id, var IdObject, var IdNetwork, var TypeInd) of an edge: its card rows.
QVariant EdgePassport(MethodContext &c)
{
    c.Need(4);
    const int id = c.Int(0), idObject = c.Int(1), tip = c.Int(3);
    if (!IsEdgeTypeCode(tip))
        throw MethodError(QStringLiteral("Карточка элемента типа %1 не ведется").arg(tip));
    if (!c.Db().Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = ?"), {idObject, id, tip}).isValid())
        throw MethodError(QStringLiteral("Элемент %1 не найден").arg(id));
    const int kontur = StoredKontur(c.Db(), idObject, id);
    for (const CardTable &t : kCards)
        PositionCard(c, t, idObject, id, kontur);
    // A heating pipe's card reads its section row with the node captions.
    if (tip == 2)
        PositionPipeCardRows(c, idObject, id, kontur);
    else if (!PositionLineSectionCardRows(c, idObject, id, tip, kontur))
        PositionNetPipeCardRows(c, idObject, id, tip, kontur);
    PositionCardCommonRows(c, idObject, id, kontur);
    return QVariant();
}

void RegisterEdgeMethods(MethodRegistry &r)
{
    const auto edit = [](int objectArg) { return MethodAccess::Object(objectArg).AndKey("fn_Edit", AccLevel::Edit); };

    // The source object (argument 2) must be open to the role; the copy goes into the session's
    // object, which the call leaves as it is.
    r.Add(QStringLiteral("CopyElement"), MethodAccess::OtherObject(1).AndKey("fn_Edit", AccLevel::Edit), CopyElement);
    r.Add(QStringLiteral("TKarm"),
          MethodRule::PerMode(3, {{0, MethodAccess::Object(2)}, {1, edit(2)}, {2, MethodAccess::Object(2)}, {5, edit(2)}, {6, MethodAccess::Object(2)}, {7, edit(2)}, {8, MethodAccess::Object(2)}, {10, MethodAccess::Object(2)}}), TKarm);
    r.Add(QStringLiteral("GetNetFromPipe"), MethodAccess::Object(2), GetNetFromPipe);
    // KameraSchem(var Id, var IdObject, 0, var Node, IdNewPipe, 30): a split pipe's far end moved,
    // the far chamber's entry points follow to the new piece;
    // with a packet code the rows of a chamber's internal scheme.
    // 31/32: the valves of a chamber's internal scheme, one for editing its opening.
    std::vector<MethodRule::Mode> kamera{{30, edit(1)}, {31, MethodAccess::Object(1)}, {32, MethodAccess::Object(1)}};
    for (int p : kGostPacketCodes)
        kamera.push_back({p, MethodAccess::Object(1)});
    r.Add(QStringLiteral("KameraSchem"), MethodRule::PerMode(5, kamera),
          [](MethodContext &c) {
              const int mode = c.Int(5);
              return mode == 30 ? MoveSchemPointsToPiece(c) : mode == 31 || mode == 32 ? ChamberSchemValves(c) : ReadGostSchemRows(c);
          });
}

void SeedDemoEdges(SqlDb &db, int idObject)
{
    // Nodes: chambers and nodes (points), the boiler house and the substation (rectangles).
    struct Node
    {
        int id, tip;
        TRealPoint p;
        double l, r, t, b;
    };
    QVector<Node> nodes;
    // Point nodes of every network, and the polygon nodes (sources, substations, facilities).
    static const QSet<int> polygons{71, 72, 102, 202, 203, 204, 301, 302};
    SqlQuery qn(db, QStringLiteral("SELECT Id, Tip, Shape, XMin, XMax, YMin, YMax FROM Schem WHERE IdObject = ? AND Tip IN "
                                   "(3, 4, 71, 72, 15, 101, 102, 103, 201, 202, 203, 204, 205, 301, 302, 303, 304, 306, 307)"));
    qn.BindAll({idObject});
    while (qn.Next()) {
        Node n{qn.Value(0).toInt(), qn.Value(1).toInt(), {}, qn.Value(3).toDouble(), qn.Value(4).toDouble(), qn.Value(5).toDouble(),
               qn.Value(6).toDouble()};
        if (!polygons.contains(n.tip))
            ReadPointFromBytes(qn.Value(2).toByteArray(), n.p);
        nodes << n;
    }
    auto nodeAt = [&](const TRealPoint &p) -> const Node * {
        for (const Node &n : nodes) {
            const bool hit = !polygons.contains(n.tip) ? std::hypot(n.p.X - p.X, n.p.Y - p.Y) < 1
                                                       : p.X >= n.l - 1 && p.X <= n.r + 1 && p.Y >= n.t - 1 && p.Y <= n.b + 1;
            if (hit)
                return &n;
        }
        return nullptr;
    };
    SqlQuery qp(db, QStringLiteral("SELECT Id, Shape, Tip FROM Schem WHERE IdObject = ? AND Tip IN (%1) ORDER BY Id").arg(EdgeTypeCodes));
    qp.BindAll({idObject});
    struct Pipe
    {
        int id, tip;
        const Node *n, *k;
        double len;
    };
    QVector<Pipe> pipes;
    while (qp.Next()) {
        TRealPointsArr pts;
        if (!ReadPolylineFromBytes(qp.Value(1).toByteArray(), pts) || pts.size() < 2)
            continue;
        double len = 0;
        for (size_t i = 1; i < pts.size(); ++i)
            len += std::hypot(pts[i].X - pts[i - 1].X, pts[i].Y - pts[i - 1].Y);
        pipes.push_back({qp.Value(0).toInt(), qp.Value(2).toInt(), nodeAt(pts.front()), nodeAt(pts.back()), len});
    }
    int valve = 0;
    for (const Pipe &p : pipes) {
        auto num = [](const Node *n) { return n ? QVariant(n->id) : QVariant(); };
        const double len = std::round(p.len * 10) / 10;
        db.Exec(QStringLiteral("INSERT OR REPLACE INTO Uchastki (IdObject, Id, Nusel, Kusel, Dlina, DlinaP, DlinaO, UchType) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
                {idObject, p.id, num(p.n), num(p.k), len, len, len});
        // A valve in every chamber (water well) a heating (water) pipe ends at; every third has
        // its supply line shut, every fifth both lines.
        for (const Node *n : {p.n, p.k})
            if (n && ((p.tip == 2 && n->tip == 3) || (p.tip == 22 && n->tip == 15))) {
                ++valve;
                const double stepP = valve % 3 == 0 || valve % 5 == 0 ? 0 : 1;
                const double stepO = valve % 5 == 0 ? 0 : 1;
                db.Exec(QStringLiteral("INSERT OR REPLACE INTO Zadvizhki (IdObject, Id, IdTK, IdPipe, Pod, StepP, Obr, StepO) "
                                       "VALUES (?, ?, ?, ?, 1, ?, 1, ?)"),
                        {idObject, valve, n->id, p.id, stepP, stepO});
            }
    }
}
