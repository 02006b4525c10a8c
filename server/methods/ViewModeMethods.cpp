// The view modes of the schematic: the rows a colouring mode reads (SchemViewMode by group and
// mode), the elements of the network fed from a source (group 7), and the dispatching marks of
// the integration bus (GetNSI_MUID).
#include "CalcResultModes.h"
#include "Edges.h"
#include "MethodRegistry.h"
#include "ServerEngine.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include "platform/core/IntegrationBus.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

QString JsonList(const QVector<int> &ids)
{
    QJsonArray a;
    for (int id : ids)
        a.append(id);
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// SchemViewMode(7, var TypeInd, var IdNetwork, WasteType, IdText): "Tip", "Id" of the element
// and of every edge and node reached from it over the network's edges (with a waste type above
// 0 only along that type's routes), of the session's object.
QVariant NetOfSource(MethodContext &c)
{
    c.Need(5);
    bool ok = false;
    const int start = c.Str(4).trimmed().toInt(&ok);
    if (!ok)
        throw MethodError(QStringLiteral("Неверный номер элемента: \"%1\"").arg(c.Str(4).left(40)));
    const int idObject = c.SessionObject();
    const int tip = c.Int(1);
    QVector<int> ids;
    if (c.Db().Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND Id = ? AND Tip = ?"), {idObject, start, tip}).isValid())
        ids = NetFromNode(c.Db(), idObject, c.Int(2), start, 0, {}, c.Int(3));
    c.Position(QStringLiteral("dspLoadSchem"),
               QStringLiteral("SELECT Tip, Id FROM Schem WHERE IdObject = ? AND Id IN (SELECT value FROM json_each(?)) ORDER BY Id"),
               {idObject, JsonList(ids)});
    return QVariant();
}

// The contours of the object open to the session's role.
QVector<int> OpenKonturs(MethodContext &c, int idObject)
{
    QVector<int> open;
    SqlQuery q(c.Db(), QStringLiteral("SELECT Id FROM Konturs WHERE IdObject = ?"));
    q.BindAll({idObject});
    while (q.Next()) {
        const int k = q.Value(0).toInt();
        if (rights::KonturOpen(c.Session(), k))
            open << k;
    }
    return open;
}

// Ids in a text of decimal numbers joined by ","; a piece that is no number is refused.
QVector<int> IdsOfText(const QString &text)
{
    QVector<int> ids;
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = piece.trimmed().toInt(&ok);
        if (!ok)
            throw MethodError(QStringLiteral("Неверный список источников: \"%1\"").arg(text.left(40)));
        ids << id;
    }
    return ids;
}

// One row source of a colouring mode: the columns over the element rows "s" of the scope.
struct TModeQuery
{
    int group;
    int mode;
    const char *sql; // %1: the scope condition over s
};

const TModeQuery kModeQueries[] = {
    // owners of pipes, consumers, buildings
    {2, 3, "SELECT s.Id, p.Color AS PrinColor, p.Cap AS PrinCap, p.Id AS PrinId FROM Schem s JOIN UchInfo i ON i.IdObject = s.IdObject "
           "AND i.Id = s.Id JOIN Prin p ON p.Id = i.IdPrin WHERE s.Tip = 2 AND %1 ORDER BY s.Id"},
    {22, 3, "SELECT s.Id, p.Color AS PrinColor, p.Cap AS PrinCap, p.Id AS PrinId FROM Schem s JOIN UchHydroInfo i ON i.IdObject = "
            "s.IdObject AND i.Id = s.Id JOIN Prin p ON p.Id = i.IdPrin WHERE s.Tip = 22 AND %1 ORDER BY s.Id"},
    {23, 3, "SELECT s.Id, p.Color AS PrinColor, p.Cap AS PrinCap, p.Id AS PrinId FROM Schem s JOIN UchDrainInfo i ON i.IdObject = "
            "s.IdObject AND i.Id = s.Id JOIN Prin p ON p.Id = i.IdPrin WHERE s.Tip = 23 AND %1 ORDER BY s.Id"},
    {1, 50, "SELECT s.Id, p.Color AS PrinColor, p.Cap AS PrinCap, p.Id AS PrinId FROM Schem s JOIN PotrInfo i ON i.IdObject = "
            "s.IdObject AND i.Id = s.Id JOIN Prin p ON p.Id = i.IdPrin WHERE s.Tip = 1 AND %1 ORDER BY s.Id"},
    {5, 50, "SELECT s.Id, p.Color AS PrinColor, p.Cap AS PrinCap, p.Id AS PrinId FROM Schem s JOIN BuildingInfo i ON i.IdObject = "
            "s.IdObject AND i.Id = s.Id JOIN Prin p ON p.Id = i.IdPrin WHERE s.Tip = 5 AND %1 ORDER BY s.Id"},
    // social purpose
    {1, 51, "SELECT s.Id, n.Color AS NaznColor, n.Cap AS NaznCap, n.Id AS NaznId FROM Schem s JOIN PotrInfo i ON i.IdObject = "
            "s.IdObject AND i.Id = s.Id JOIN spr_Nazn n ON n.Id = i.IdNazn WHERE s.Tip = 1 AND %1 ORDER BY s.Id"},
    {5, 51, "SELECT s.Id, n.Color AS NaznColor, n.Cap AS NaznCap, n.Id AS NaznId FROM Schem s JOIN BuildingInfo i ON i.IdObject = "
            "s.IdObject AND i.Id = s.Id JOIN spr_Nazn n ON n.Id = i.Nazn WHERE s.Tip = 5 AND %1 ORDER BY s.Id"},
    // laying periods over the pipes' year
    {2, 6, "SELECT s.Id, d.Color, d.GodMin, d.GodMax, d.Id AS cId FROM Schem s JOIN UchInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id "
           "JOIN UchPeriods d ON i.God BETWEEN d.GodMin AND d.GodMax WHERE s.Tip = 2 AND %1 ORDER BY s.Id"},
    {22, 6, "SELECT s.Id, d.Color, d.GodMin, d.GodMax, d.Id AS cId FROM Schem s JOIN UchHydroInfo i ON i.IdObject = s.IdObject AND "
            "i.Id = s.Id JOIN UchPeriods d ON i.God BETWEEN d.GodMin AND d.GodMax WHERE s.Tip = 22 AND %1 ORDER BY s.Id"},
    {23, 6, "SELECT s.Id, d.Color, d.GodMin, d.GodMax, d.Id AS cId FROM Schem s JOIN UchDrainInfo i ON i.IdObject = s.IdObject AND "
            "i.Id = s.Id JOIN UchPeriods d ON i.God BETWEEN d.GodMin AND d.GodMax WHERE s.Tip = 23 AND %1 ORDER BY s.Id"},
    // main lines, balance status of pipes and substations
    {2, 10, "SELECT s.Id, 255 AS Color FROM Schem s JOIN UchInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id "
            "WHERE s.Tip = 2 AND i.Highway = 1 AND %1 ORDER BY s.Id"},
    {2, 8, "SELECT s.Id, b.Color FROM Schem s JOIN UchInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id JOIN BalTypes b ON b.Id = "
           "i.IdBalType WHERE s.Tip = 2 AND %1 ORDER BY s.Id"},
    {72, 1, "SELECT s.Id, b.Color FROM Schem s JOIN CTPInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id JOIN BalTypes b ON b.Id = "
            "i.IdBalType WHERE s.Tip = 72 AND %1 ORDER BY s.Id"},
    // voltage classes of overhead and cable lines
    {310, 1, "SELECT s.Tip, s.Id, u.Color, REPLACE(printf('%g', COALESCE(u.U, 0)), '.', ',') || ' кВ' AS Caption, u.Id AS UId FROM Schem s LEFT JOIN EL_AirLineInfo a ON a.IdObject = "
             "s.IdObject AND a.Id = s.Id LEFT JOIN EL_KabLineInfo k ON k.IdObject = s.IdObject AND k.Id = s.Id JOIN UClasses u ON "
             "u.Id = COALESCE(a.IdU, k.IdU) WHERE s.Tip IN (310, 311) AND %1 ORDER BY s.Id"},
    // valves, regulators with a head, pumping stations with a pump or a head
    {10, 1, "SELECT s.Id, COALESCE(z.InfoZad, 0) AS InfoZad, COALESCE(z.StepP, 0) AS StepP, COALESCE(z.StepO, 0) AS StepO FROM "
            "Schem s JOIN ZadInfo z ON z.IdObject = s.IdObject AND z.Id = s.Id WHERE s.Tip = 10 AND %1 ORDER BY s.Id"},
    // a regulator has a head when a set-head text of its card is other than empty and "0"
    {11, 1, "SELECT s.Id FROM Schem s JOIN RegulInfo r ON r.IdObject = s.IdObject AND r.Id = s.Id WHERE s.Tip = 11 AND "
            "((r.FixNaporP IS NOT NULL AND r.FixNaporP <> 0 AND r.FixNaporP <> '') OR "
            "(r.FixNaporO IS NOT NULL AND r.FixNaporO <> 0 AND r.FixNaporO <> '')) AND %1 ORDER BY s.Id"},
    {73, 1, "SELECT s.Id FROM Schem s JOIN PNSTable p ON p.IdObject = s.IdObject AND p.Id = s.Id WHERE s.Tip = 73 AND p.Kol > 0 "
            "AND %1 ORDER BY s.Id"},
    {73, 2, "SELECT s.Id FROM Schem s JOIN PNSTable p ON p.IdObject = s.IdObject AND p.Id = s.Id WHERE s.Tip = 73 AND p.Napor > 0 "
            "AND %1 ORDER BY s.Id"},
    // chambers with an internal scheme
    {3, 1, "SELECT s.Id FROM Schem s WHERE s.Tip = 3 AND EXISTS (SELECT 1 FROM ElemSchems e WHERE e.IdObject = s.IdObject "
           "AND e.IdElem = s.Id) AND %1 ORDER BY s.Id"},
    // drain wells' flows
    {101, 1, "SELECT s.Id AS IdObj, COALESCE(d.RashodK, 0) AS RashodK, COALESCE(d.RashodN, 0) AS RashodN FROM Schem s JOIN "
             "DrKolodecInfo d ON d.IdObject = s.IdObject AND d.Id = s.Id WHERE s.Tip = 101 AND %1 ORDER BY s.Id"},
};

const TModeQuery *FindModeQuery(int group, int mode)
{
    for (const TModeQuery &q : kModeQueries)
        if (q.group == group && q.mode == mode)
            return &q;
    return nullptr;
}

// SchemViewMode(Group, Mode, var IdNetwork, SourceKind, SourceIds): the rows of a colouring mode
// into dspSpisok, of the session's object and its contours open to the role. Source kinds 0 to 2
// keep the elements reached from the sources (their ids in the text; the chamber mode passes its
// source as the fourth argument), the elements of the network that are no nodes or edges of its
// walk, and the buildings; sources that feed nothing of the network give the network; 3 the
// whole object.
QVariant ModeRows(MethodContext &c)
{
    c.Need(5);
    const int group = c.Int(0), mode = c.Int(1);
    const TModeQuery *q = FindModeQuery(group, mode);
    const QString sql = q ? QString::fromLatin1(q->sql) : ResultModeSql(group, mode, c.Session().UserId());
    if (sql.isEmpty())
        throw MethodError(QStringLiteral("Режим отображения %1/%2 сервером не поддерживается").arg(group).arg(mode));
    const int idObject = c.SessionObject();
    const int network = c.Int(2);
    QVariantList params{idObject, JsonList(OpenKonturs(c, idObject))};
    QString scope = QStringLiteral("s.IdObject = ? AND (s.IdKontur = 0 OR s.IdKontur IN (SELECT value FROM json_each(?)))");
    // The chamber mode names its source in place of the kind; the waste balances name a waste
    // scheme in place of the network and are told over the whole object.
    int kind = c.Int(3);
    QVector<int> sources;
    if (group == 3) {
        sources = {kind};
        kind = 0;
    } else if (kind != 3) {
        sources = IdsOfText(c.Str(4));
    }
    // The substations' balance status is theirs whatever feeds them.
    if (kind != 3 && group != 200 && group != 72) {
        QSet<int> reached;
        for (int s : sources)
            for (int id : NetFromNode(c.Db(), idObject, network, s, 0))
                reached.insert(id);
        const QString ids = JsonList(QVector<int>(reached.begin(), reached.end()));
        // Sources that feed nothing of the network (a network without sources): the network.
        const bool feeds = c.Db()
                               .Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = ? AND IdNetwork = ? AND Tip NOT IN (71, 72) "
                                                      "AND Id IN (SELECT value FROM json_each(?)) LIMIT 1"),
                                       {idObject, network, ids})
                               .isValid();
        if (!feeds) {
            scope += QStringLiteral(" AND (s.IdNetwork = ? OR s.Tip = 5)");
            params << network;
        } else {
            // What the walk does not go through (consumers, fittings on pipes, pumping stations)
            // goes with the network; buildings belong to none.
            scope += QStringLiteral(" AND (s.Id IN (SELECT value FROM json_each(?)) OR s.Tip = 5 OR (s.IdNetwork = ? AND s.Tip NOT IN "
                                    "(3, 4, 71, 72, 15, 101, 102, 103, 201, 202, 203, 204, 205, 301, 302, 303, 304, 306, 307) "
                                    "AND s.Tip NOT IN (%1)))")
                         .arg(EdgeTypeCodes);
            params << ids << network;
        }
    }
    c.Position(QStringLiteral("dspSpisok"), sql.arg(scope), params);
    return QVariant();
}

// GetNSI_MUID(var IdObject, -IdKontur, Kind): the elements the integration bus marks as
// dispatched (kind 0 consumers, 7 substations) into dspDop, of the object's contours open to the
// role. A bus the settings mark unreachable answers a fault of its own.
QVariant DispatchedMarks(MethodContext &c)
{
    c.Need(3);
    const int idObject = c.Int(0);
    const int kontur = -c.Int(1);
    if (kontur > 0 && !rights::KonturOpen(c.Session(), kontur))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("контур закрыт для роли пользователя"));
    if (!c.Engine().Config().integrationBus)
        throw MethodError(BusUnreachablePrefix() + QStringLiteral(": нет ответа от веб-сервиса"));
    const int tip = c.Int(2) == 7 ? 72 : 1;
    c.Position(QStringLiteral("dspDop"),
               QStringLiteral("SELECT s.Id FROM Schem s JOIN NSI_MUID m ON m.IdObject = s.IdObject AND m.Id = s.Id WHERE s.IdObject = ? "
                              "AND s.Tip = ? AND (s.IdKontur = 0 OR s.IdKontur IN (SELECT value FROM json_each(?))) ORDER BY s.Id"),
               {idObject, tip, JsonList(OpenKonturs(c, idObject))});
    return QVariant();
}

} // namespace

void RegisterViewModeMethods(MethodRegistry &r)
{
    // 7 the network of a source; 200 the waste balances (with the user's calculated inflow).
    std::vector<MethodRule::Mode> modes{{7, MethodAccess::LoggedIn()}, {200, MethodAccess::LoggedIn()}};
    QSet<int> groups{200};
    for (const TModeQuery &q : kModeQueries)
        if (!groups.contains(q.group)) {
            groups.insert(q.group);
            modes.push_back({q.group, MethodAccess::LoggedIn()});
        }
    r.Add(QStringLiteral("SchemViewMode"), MethodRule::PerMode(0, modes), [](MethodContext &c) {
        return c.Int(0) == 7 ? NetOfSource(c) : ModeRows(c);
    });
    r.Add(QStringLiteral("GetNSI_MUID"), MethodAccess::Object(0), DispatchedMarks);
}

void SeedDemoViewModes(SqlDb &db, int idObject)
{
    const QVariantList o{idObject};
    // Dictionaries with their colours (platform colour numbers: blue * 65536 + green * 256 + red).
    db.Exec(QStringLiteral("INSERT INTO Prin (ShortCap, Cap, Color) VALUES ('МУП Теплосеть', 'МУП \"Теплосеть\"', 16744448), "
                           "('Энергосервис', 'ООО \"Энергосервис\"', 32768), ('Абонент', 'Абонент', 8421631)"));
    db.Exec(QStringLiteral("INSERT INTO spr_Nazn (Cap, Color) VALUES ('Жилой дом', 4227327), ('Школа', 16711808), "
                           "('Детский сад', 65280)"));
    db.Exec(QStringLiteral("INSERT INTO UchPeriods (GodMin, GodMax, Color) VALUES (1960, 1989, 255), (1990, 2009, 33023), "
                           "(2010, 2030, 32768)"));
    db.Exec(QStringLiteral("INSERT INTO BalTypes (Caption, Color) VALUES ('На балансе', 32768), ('Бесхозяйный', 255)"));
    db.Exec(QStringLiteral("INSERT INTO UClasses (U, Color) VALUES (0.4, 16711680), (10, 255)"));
    auto id = [&db](const char *table, const char *col, const char *value) {
        return db.Scalar(QStringLiteral("SELECT MAX(Id) FROM %1 WHERE %2 = ?").arg(QLatin1String(table), QLatin1String(col)),
                         {QString::fromUtf8(value)});
    };
    const QVariant teplo = id("Prin", "ShortCap", "МУП Теплосеть"), energo = id("Prin", "ShortCap", "Энергосервис"),
                   abonent = id("Prin", "ShortCap", "Абонент");
    // Pipes: card rows, owners (the northern district the service company's), years; the main
    // of contour 1 is a main line; balance status.
    for (const char *table : {"UchInfo", "UchHydroInfo", "UchDrainInfo"})
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = %2")
                    .arg(QLatin1String(table))
                    .arg(QLatin1String(table) == QLatin1String("UchInfo") ? 2 : QLatin1String(table) == QLatin1String("UchHydroInfo") ? 22 : 23),
                o);
    db.Exec(QStringLiteral("UPDATE UchInfo SET IdPrin = CASE WHEN (SELECT IdKontur FROM Schem s WHERE s.IdObject = UchInfo.IdObject "
                           "AND s.Id = UchInfo.Id) = 2 THEN ? ELSE ? END, God = 1965 + Id % 3 * 25, "
                           "Highway = (SELECT IdKontur = 1 FROM Schem s WHERE s.IdObject = UchInfo.IdObject AND s.Id = UchInfo.Id), "
                           "IdBalType = (SELECT MIN(Id) FROM BalTypes) + Id % 2 WHERE IdObject = ?"),
            {energo, teplo, idObject});
    db.Exec(QStringLiteral("UPDATE UchHydroInfo SET IdPrin = ?, God = 1995 WHERE IdObject = ?"), {teplo, idObject});
    db.Exec(QStringLiteral("UPDATE UchDrainInfo SET IdPrin = ?, God = 1975 + Id % 2 * 40 WHERE IdObject = ?"), {energo, idObject});
    // Consumers and buildings: owners and purposes by their names.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO PotrInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 1"), o);
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO BuildingInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 5"), o);
    const QString purpose = QStringLiteral("(SELECT n.Id FROM spr_Nazn n WHERE n.Cap = CASE WHEN s.Cod LIKE '%Школа%' OR s.Cod LIKE '%Северная, 3' "
                                           "THEN 'Школа' WHEN s.Cod LIKE '%Южная%' THEN 'Детский сад' ELSE 'Жилой дом' END ORDER BY n.Id DESC LIMIT 1)");
    db.Exec(QStringLiteral("UPDATE PotrInfo SET IdPrin = CASE WHEN (SELECT s.Cod FROM Schem s WHERE s.IdObject = PotrInfo.IdObject AND "
                           "s.Id = PotrInfo.Id) LIKE 'Жилой%' THEN ? ELSE ? END, IdNazn = (SELECT %1 FROM Schem s WHERE "
                           "s.IdObject = PotrInfo.IdObject AND s.Id = PotrInfo.Id) WHERE IdObject = ?")
                .arg(purpose),
            {abonent, teplo, idObject});
    db.Exec(QStringLiteral("UPDATE BuildingInfo SET IdPrin = ?, Nazn = (SELECT %1 FROM Schem s WHERE s.IdObject = BuildingInfo.IdObject "
                           "AND s.Id = BuildingInfo.Id) WHERE IdObject = ?")
                .arg(purpose),
            {energo, idObject});
    // Substations and electric lines.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO CTPInfo (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = 72"), o);
    db.Exec(QStringLiteral("UPDATE CTPInfo SET IdBalType = (SELECT MIN(Id) FROM BalTypes) WHERE IdObject = ?"), o);
    for (const char *table : {"EL_AirLineInfo", "EL_KabLineInfo"}) {
        const bool air = QLatin1String(table) == QLatin1String("EL_AirLineInfo");
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND Tip = %2")
                    .arg(QLatin1String(table))
                    .arg(air ? 310 : 311),
                o);
        db.Exec(QStringLiteral("UPDATE %1 SET IdU = (SELECT %2(Id) FROM UClasses) WHERE IdObject = ?").arg(QLatin1String(table),
                                                                                                         air ? QStringLiteral("MAX") : QStringLiteral("MIN")),
                o);
    }
    // Valves: З-1 open, З-2 half-open (its supply closed), З-3 an information valve, З-4 closed.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO ZadInfo (IdObject, Id, InfoZad, StepP, StepO) SELECT IdObject, Id, Cod = 'З-3', "
                           "CASE Cod WHEN 'З-4' THEN 2 WHEN 'З-2' THEN 1 ELSE 0 END, CASE Cod WHEN 'З-4' THEN 1 ELSE 0 END "
                           "FROM Schem WHERE IdObject = ? AND Tip = 10"),
            o);
    // The regulator has its head, the pumping station its pump.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO RegulInfo (IdObject, Id, Hust, FixNaporP, FixNaporO) SELECT IdObject, Id, 25, 45, 25 "
                           "FROM Schem WHERE IdObject = ? AND Tip = 11"),
            o);
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO PNSTable (IdObject, Id, Kol, Napor) SELECT IdObject, Id, 1, 30 FROM Schem "
                           "WHERE IdObject = ? AND Tip = 73"),
            o);
    // The drop well's flows disagree; the waste storage site takes more than it holds.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO DrKolodecInfo (IdObject, Id, RashodK, RashodN) SELECT IdObject, Id, 10.0, 10.5 "
                           "FROM Schem WHERE IdObject = ? AND Tip = 101"),
            o);
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO TKOBalances (IdObject, Id, Balance, Prihod) SELECT IdObject, Id, 100, 120 "
                           "FROM Schem WHERE IdObject = ? AND Tip IN (202, 203, 204)"),
            o);
    // The bus confirms the school and the substation.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO NSI_MUID (IdObject, Id) SELECT IdObject, Id FROM Schem WHERE IdObject = ? AND "
                           "((Tip = 1 AND Cod LIKE 'Школа%') OR Tip = 72)"),
            o);
    SeedDemoCalcResults(db, idObject);
}
