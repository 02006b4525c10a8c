// Checks of the stored network for the main window's reports: pipes with missing or unknown ends,
// shut pipes, unconnected buildings and chambers, pipes no source reaches, dead ends of a
// source's network, electric line sections, couplings and substations (GetProblemElements); the
// elements marked for a data check (Utochnenie 1-3); a building's cadastral plot (BuildingInfo 6).
#include "DataChecks.h"
#include "Access.h"
#include "Edges.h"
#include "MethodRegistry.h"
#include "PipeCard.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

// Each check takes three steps: CheckedNet loads one network of the object and works out which
// elements lie in the scope and in contours open to the role, a finder picks the ids that meet its
// condition, and PositionFindings selects the display rows of those ids into a dataset. Finders
// judge connections over the whole network and apply the scope only to what they report. The lists
// of marked elements reuse the first and last steps. The plot assignment stands apart: it checks a
// right and writes to BuildingInfo.
constexpr int kCheckPotrTip = 1, kCheckPipeTip = 2, kCheckChamberTip = 3, kCheckNodeTip = 4, kCheckBuildingTip = 5, kCheckPlotTip = 60;
constexpr int kCheckElTPTip = 301, kCheckCouplingTip = 304;
// The bad-end and shut-pipe checks take all these types, while the unreached-pipe check takes
// kCheckPipeTip alone.
const QSet<int> kCheckedPipeTips{2, 22, 23};
const QSet<int> kCheckedLineTips{310, 311};
const QSet<int> kCheckedSourceTips{71, 72};
const char *const kPlotKey = "Dat_Elems_GroupKadastr";

// One element of the checked network, with its ends when it is an edge.
struct CheckedElem
{
    int id = 0, tip = 0, kontur = 0;
    // Both stay 0 when the element is no edge or the stored end is empty. A value may be negative,
    // so compare and look up by its absolute value.
    qint64 nusel = 0, kusel = 0;
    // Set by the presence of an Uchastki row, not by the type.
    bool edge = false;
};

// The stored network of the object and the part of it the check covers.
class CheckedNet
{
public:
    // The order matters: elements and degrees are read for the whole network first, and only then
    // is the scope cut out of them. A chamber in scope whose only pipe lies in another contour
    // therefore still has degree 1 and is not reported as unconnected.
    CheckedNet(MethodContext &c, int object, int network, int by, int scope) : fObject(object), fNetwork(network)
    {
        SqlDb &db = c.Db();
        // The left join keeps elements without an Uchastki row, which are the nodes and buildings.
        // A network not listed for the object in ObjectNetworks yields no elements, so every check
        // on it finds nothing.
        SqlQuery q(db, QStringLiteral("SELECT s.Id, s.Tip, IFNULL(s.IdKontur, 0), IFNULL(u.Nusel, 0), IFNULL(u.Kusel, 0), u.Id IS NOT NULL "
                                      "FROM Schem s LEFT JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id "
                                      "WHERE s.IdObject = ? AND s.IdNetwork = ? AND EXISTS (SELECT 1 FROM ObjectNetworks n "
                                      "WHERE n.IdObject = s.IdObject AND n.IdNetwork = s.IdNetwork)"));
        q.BindAll({object, network});
        while (q.Next()) {
            CheckedElem e{q.Value(0).toInt(), q.Value(1).toInt(), q.Value(2).toInt(), q.Value(3).toLongLong(), q.Value(4).toLongLong(),
                      q.Value(5).toBool()};
            if (e.edge) {
                // Degrees are keyed by the absolute node number, and an edge with both ends on one
                // node counts once: ends -15 and 15 add 1 to node 15, not 2. Empty ends gather
                // under key 0.
                ++fDegree[int(qAbs(e.nusel))];
                if (qAbs(e.kusel) != qAbs(e.nusel))
                    ++fDegree[int(qAbs(e.kusel))];
            }
            fElems.push_back(e);
        }
        // The contours the role may open; a contour scope with the contours below it.
        QSet<int> open;
        SqlQuery k(db, QStringLiteral("SELECT Id FROM Konturs WHERE IdObject = ?"));
        k.BindAll({object});
        while (k.Next())
            if (rights::KonturOpen(c.Session(), k.Value(0).toInt()))
                open.insert(k.Value(0).toInt());
        // Elements without a contour have no right of their own to test, so they are visible only
        // when the configuration opens all contours.
        const bool unplacedOpen = c.Session().Engine().Config().allKontursAccess;
        QSet<int> konturs;
        // Scope 0 means the whole network for either value of by, so neither filter is switched on
        // then.
        const bool byKontur = by == 0 && scope != 0;
        if (byKontur) {
            // Walks down from the chosen contour through IdFrom. UNION, unlike UNION ALL, drops
            // ids already found, so the recursion ends even if the parent links form a loop.
            SqlQuery sub(db, QStringLiteral("WITH RECURSIVE sub(Id) AS (SELECT Id FROM Konturs WHERE Id = ? AND IdObject = ? "
                                            "UNION SELECT k.Id FROM Konturs k JOIN sub ON k.IdFrom = sub.Id WHERE k.IdObject = ?) SELECT Id FROM sub"));
            // The sign of a contour scope is ignored, whereas a source scope is passed on with its
            // sign, which there carries a meaning.
            sub.BindAll({qAbs(scope), object, object});
            while (sub.Next())
                konturs.insert(sub.Value(0).toInt());
        }
        QSet<int> part;
        const bool bySource = by != 0 && scope != 0;
        // SourcePart gives its ids as JSON text. Text that does not parse to an array leaves the
        // set empty, and then no element is in scope.
        if (bySource)
            for (const QJsonValue &v : QJsonDocument::fromJson(SourcePart(db, object, network, scope).toUtf8()).array())
                part.insert(v.toInt());
        for (const CheckedElem &e : fElems) {
            // A contour id that is not among the object's own Konturs rows is never in the open
            // set, so its elements stay hidden.
            const bool visible = e.kontur == 0 ? unplacedOpen : open.contains(e.kontur);
            if (!visible || (byKontur && !konturs.contains(e.kontur)) || (bySource && !part.contains(e.id)))
                continue;
            fScope.insert(e.id);
        }
    }

    const std::vector<CheckedElem> &Elems() const { return fElems; }
    bool InScope(int id) const { return fScope.contains(id); }
    // Whether a node number names an element of the object (read on first use).
    bool Known(SqlDb &db, qint64 node) const
    {
        // The ids are read once for the whole object, not just this network, so an edge that ends
        // at an element of another network counts as properly joined. Checks that never ask for
        // ends are spared the query.
        if (!fKnownRead) {
            SqlQuery all(db, QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ?"));
            all.BindAll({fObject});
            while (all.Next())
                fKnown.insert(all.Value(0).toInt());
            fKnownRead = true;
        }
        // An empty end (0) is never known, and the sign is dropped before the lookup.
        return node != 0 && fKnown.contains(int(qAbs(node)));
    }
    // The edges of the network that end at the node.
    int Degree(int id) const { return fDegree.value(id); }
    int Object() const { return fObject; }
    int Network() const { return fNetwork; }

private:
    int fObject, fNetwork;
    std::vector<CheckedElem> fElems;
    QSet<int> fScope;
    // Mutable because Known fills the set on first use from a const net; the flag, not the set's
    // size, tells whether it was read.
    mutable QSet<int> fKnown;
    mutable bool fKnownRead = false;
    QHash<int, int> fDegree;
};

// The pipes of the given types in scope with an empty end or one that names no element.
QVector<int> WithBadEnds(MethodContext &c, const CheckedNet &net, const QSet<int> &tips)
{
    QVector<int> out;
    // One bad end is enough, and a pipe with two is still listed once.
    for (const CheckedElem &e : net.Elems())
        if (e.edge && tips.contains(e.tip) && net.InScope(e.id) && (!net.Known(c.Db(), e.nusel) || !net.Known(c.Db(), e.kusel)))
            out << e.id;
    return out;
}

// The elements of the given types in scope with exactly `degree` edges (or, with atLeast, more).
QVector<int> WithDegree(const CheckedNet &net, const QSet<int> &tips, int degree, bool atLeast = false)
{
    QVector<int> out;
    // With degree 3 and atLeast, an element with 3 or 4 edges is listed and one with 2 is not;
    // without atLeast only exactly 3 would match.
    for (const CheckedElem &e : net.Elems())
        if (tips.contains(e.tip) && net.InScope(e.id) && (atLeast ? net.Degree(e.id) >= degree : net.Degree(e.id) == degree))
            out << e.id;
    return out;
}

// The heating pipes in scope that no walk from a source of the network reaches.
QVector<int> UnreachedPipes(MethodContext &c, const CheckedNet &net)
{
    QSet<int> reached;
    // Walks start from the sources of the whole network, not only those in scope, so a pipe fed
    // from another contour is not reported. A source that an earlier walk reached is not walked
    // again. In a network without sources every pipe of the type in scope is a finding.
    for (const CheckedElem &e : net.Elems())
        if (kCheckedSourceTips.contains(e.tip) && !reached.contains(e.id))
            for (int id : NetFromNode(c.Db(), net.Object(), net.Network(), e.id, 0))
                reached.insert(id);
    QVector<int> out;
    for (const CheckedElem &e : net.Elems())
        if (e.edge && e.tip == kCheckPipeTip && net.InScope(e.id) && !reached.contains(e.id))
            out << e.id;
    return out;
}

// Pipes in scope whose supply and return lines are both shut by an end valve.
QVector<int> ShutPipes(MethodContext &c, const CheckedNet &net)
{
    QSet<int> shut;
    // Grouping by pipe lets different valve rows shut the two lines: one row with Pod = 1, StepP =
    // 0 and another with Obr = 1, StepO = 0 make the pipe shut, though neither row does so alone.
    // If only one line is shut, the pipe is left out.
    SqlQuery q(c.Db(), QStringLiteral("SELECT IdPipe FROM Zadvizhki WHERE IdObject = ? GROUP BY IdPipe "
                                      "HAVING MAX(Pod <> 0 AND StepP = 0) = 1 AND MAX(Obr <> 0 AND StepO = 0) = 1"));
    q.BindAll({net.Object()});
    while (q.Next())
        shut.insert(q.Value(0).toInt());
    QVector<int> out;
    for (const CheckedElem &e : net.Elems())
        if (e.edge && kCheckedPipeTips.contains(e.tip) && net.InScope(e.id) && shut.contains(e.id))
            out << e.id;
    return out;
}

// Substations in scope that no element of a one-line scheme links to.
QVector<int> OffOneLineSchemes(MethodContext &c, const CheckedNet &net)
{
    QSet<int> linked;
    // Only links from schemes with a nonzero IdNetwork count; a substation linked solely from
    // other schemes is still reported.
    SqlQuery q(c.Db(), QStringLiteral("SELECT st.LinkId FROM ElemsSchemsState st JOIN ElemsSchemsContent e ON e.IdObject = st.IdObject "
                                      "AND e.Id = st.Id JOIN ElemSchems m ON m.IdObject = e.IdObject AND m.Id = e.IdSchem "
                                      "WHERE st.IdObject = ? AND m.IdNetwork <> 0 AND st.LinkId <> 0"));
    q.BindAll({net.Object()});
    while (q.Next())
        linked.insert(q.Value(0).toInt());
    QVector<int> out;
    for (const CheckedElem &e : net.Elems())
        if (e.tip == kCheckElTPTip && net.InScope(e.id) && !linked.contains(e.id))
            out << e.id;
    return out;
}

const QString kCheckAddressFields = QStringLiteral(
    "IFNULL(a.Caption, '') AS StreetCap, IFNULL(a.ShortCap, '') AS ShortCap, IFNULL(h.Number, '') AS Number, IFNULL(h.Block, '') AS Block, "
    "IFNULL(h.Structure, '') AS Structure, IFNULL(s.Cod, '') AS Cod, IFNULL(p.AbonNumber, '') AS AbonNumber");
// Left joins keep a building that has no house, street or card row; its address parts then come
// out as empty strings instead of the finding disappearing.
const QString kCheckAddressJoins = QStringLiteral(
    " LEFT JOIN Houses h ON h.Id = s.IdAddr LEFT JOIN AddrObjs a ON a.Id = h.ParentId "
    "LEFT JOIN PotrInfo p ON p.IdObject = s.IdObject AND p.Id = s.Id");

// The id column's name is a parameter because the lists differ in it (ID or Id). The extra text
// goes straight after the last field, so it must bring its own leading comma, and extraJoin its
// own leading space.
QString CheckedPipeRowsSql(const QString &idName, const QString &extra, const QString &extraJoin)
{
    return QStringLiteral("SELECT s.Id AS %1, s.Tip AS Tip, u.Nusel AS Nusel, u.Kusel AS Kusel, %2, %3%4 FROM Schem s "
                          "JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id")
               .arg(idName, PipeNodeFields("_NU", "nu"), PipeNodeFields("_KU", "ku"), extra)
        + PipeNodeJoin("Nusel", "nu") + PipeNodeJoin("Kusel", "ku") + extraJoin;
}

QString CheckedAddressRowsSql(const QString &idName, const QString &extra, const QString &extraJoin)
{
    return QStringLiteral("SELECT s.Id AS %1, s.Tip AS Tip, %2%3 FROM Schem s").arg(idName, kCheckAddressFields, extra) + kCheckAddressJoins + extraJoin;
}

// The ids travel as one JSON parameter, so the length of a list does not change the statement or
// its number of bound values.
const QString kFindingsWhere = QStringLiteral(" WHERE s.IdObject = ? AND s.Id IN (SELECT value FROM json_each(?)) ORDER BY s.Id");

// The select must name Schem as s and carry neither a WHERE nor parameters of its own, since the
// clause is appended and only the object and the ids are bound. Rows come out by id whatever order
// the finder used.
void PositionFindings(MethodContext &c, const QString &select, const CheckedNet &net, const QVector<int> &ids, const QString &provider = kSpisok)
{
    c.Position(provider, select + kFindingsWhere, {net.Object(), IdsJson(ids)});
}

// An empty list with the fields of an internal-scheme finding.
void PositionNoSchemeFindings(MethodContext &c)
{
    c.Position(kSpisok, QStringLiteral("SELECT 0 AS ParID, 0 AS ParTip, '' AS ParCod, 0 AS ElemID, 0 AS ElemTip, '' AS ElemCod, '' AS Msg WHERE 0"));
}

// GetProblemElements(var IdNetwork, var By, var Scope, Mode) into dspSpisok. Scope: by 0 a contour
// with the contours below it (0 the whole network), else a source's network (negative: with the
// sources it feeds).
QVariant GetProblemElements(MethodContext &c)
{
    c.Need(4);
    const int mode = c.Int(3);
    if (mode == 30 || mode == 41) {
        // The internal schemes have no checks yet: no findings, the network not read.
        c.SessionObject();
        PositionNoSchemeFindings(c);
        return QVariant();
    }
    // The object comes from the session, not from the caller's arguments.
    const CheckedNet net(c, c.SessionObject(), c.Int(0), c.Int(1), c.Int(2));
    const QString pipes = CheckedPipeRowsSql(QStringLiteral("ID"), QString(), QString());
    const QString points = QStringLiteral("SELECT s.Id AS ID, s.Tip AS Tip, IFNULL(s.Cod, '') AS Cod FROM Schem s");
    switch (mode) {
    case 2: PositionFindings(c, pipes, net, WithBadEnds(c, net, kCheckedPipeTips)); break;
    case 40: PositionFindings(c, pipes, net, WithBadEnds(c, net, kCheckedLineTips)); break;
    case 22: PositionFindings(c, pipes, net, ShutPipes(c, net)); break;
    case 8: PositionFindings(c, pipes, net, UnreachedPipes(c, net)); break;
    case 1: PositionFindings(c, CheckedAddressRowsSql(QStringLiteral("ID"), QString(), QString()), net, WithDegree(net, {kCheckPotrTip}, 0)); break;
    case 3: PositionFindings(c, points, net, WithDegree(net, {kCheckChamberTip, kCheckNodeTip}, 0)); break;
    case 202: PositionFindings(c, points, net, WithDegree(net, {kCheckChamberTip, kCheckNodeTip}, 1)); break;
    case 42:
        // This list names its id and code columns ParID and ParCod, unlike the other point lists.
        PositionFindings(c, QStringLiteral("SELECT s.Id AS ParID, IFNULL(s.Cod, '') AS ParCod, s.Tip AS Tip FROM Schem s"), net,
                    WithDegree(net, {kCheckCouplingTip}, 3, true));
        break;
    case 43:
        PositionFindings(c, QStringLiteral("SELECT s.Id AS Id, s.Tip AS Tip, IFNULL(s.Cod, '') AS Cod FROM Schem s"), net, OffOneLineSchemes(c, net));
        break;
    case 44: PositionFindings(c, pipes, net, {}); break;
    default: throw MethodError(QStringLiteral("Неизвестный вид проверки: %1").arg(mode));
    }
    return QVariant();
}

} // namespace

// The building is read first because its contour decides the right, and the right is tested before
// the plot is looked up. The plot is stored by address, so it applies to whatever shares that
// address.
void SetBuildingKadastr(MethodContext &c)
{
    SqlDb &db = c.Db();
    const int object = c.SessionObject(), id = c.Int(0), plot = c.Int(1);
    SqlQuery q(db, QStringLiteral("SELECT IFNULL(IdKontur, 0), IFNULL(IdAddr, 0) FROM Schem WHERE IdObject = ? AND Id = ? AND Tip IN (?, ?)"));
    q.BindAll({object, id, kCheckPotrTip, kCheckBuildingTip});
    if (!q.Next())
        throw MethodError(QStringLiteral("Строение %1 не найдено").arg(id));
    const int kontur = q.Value(0).toInt(), addr = q.Value(1).toInt();
    q.Reset();
    if (rights::KeyLevel(c.Session(), QString::fromLatin1(kPlotKey), kontur) < int(AccLevel::Edit))
        throw MethodError(AccessDeniedPrefix + QStringLiteral("нет права назначать кадастры строениям"));
    const QVariant number = db.Scalar(QStringLiteral("SELECT %1 FROM Schem p LEFT JOIN KadastrInfo k ON k.IdObject = p.IdObject AND k.Id = p.Id "
                                                     "WHERE p.IdObject = ? AND p.Id = ? AND p.Tip = ?")
                                          .arg(PlotNumberSql()),
                                      {object, plot, kCheckPlotTip});
    // Invalid means no such plot row. A plot with neither number nor name gives an empty string,
    // which passes and is written.
    if (!number.isValid())
        throw MethodError(QStringLiteral("Кадастровый участок %1 не найден").arg(plot));
    // The write finds its row by address, and a negated address may serve as a new row's key, so
    // it needs a positive one.
    if (addr <= 0)
        throw MethodError(QStringLiteral("У строения %1 нет адреса").arg(id));
    WriteAddressPlot(db, object, addr, number.toString());
}

// The caller's query must use the aliases p and k. A KadNum of blanks trims to an empty string,
// becomes null and gives way to Cod.
QString PlotNumberSql()
{
    return QStringLiteral("IFNULL(NULLIF(TRIM(k.KadNum), ''), IFNULL(p.Cod, ''))");
}

void WriteAddressPlot(SqlDb &db, int object, int addr, const QString &plot)
{
    db.InTransaction([&] {
        // The building row of the address, keyed as the consumer's card keys it.
        if (!db.Scalar(QStringLiteral("SELECT 1 FROM BuildingInfo WHERE IdObject = ? AND IdAddr = ?"), {object, addr}).isValid()) {
            // Takes the lowest building at the address whose id has no BuildingInfo row yet. With
            // buildings 45 and 52 at address 120, and 45 already used, the key is 52; with none
            // free, MIN gives null and the key is -120.
            const QVariant building = db.Scalar(QStringLiteral("SELECT MIN(s.Id) FROM Schem s WHERE s.IdObject = ? AND s.Tip = ? AND s.IdAddr = ? "
                                                               "AND NOT EXISTS (SELECT 1 FROM BuildingInfo b WHERE b.IdObject = s.IdObject AND b.Id = s.Id)"),
                                                {object, kCheckBuildingTip, addr});
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO BuildingInfo (IdObject, Id, IdAddr) VALUES (?, ?, ?)"),
                    {object, building.isNull() ? -addr : building.toInt(), addr});
        }
        // When several rows share the address, only the one with the lowest id gets the plot.
        db.Exec(QStringLiteral("UPDATE BuildingInfo SET Kadastr = ? WHERE IdObject = ? AND Id = (SELECT MIN(Id) FROM BuildingInfo "
                               "WHERE IdObject = ? AND IdAddr = ?)"),
                {plot, object, object, addr});
        return 0;
    });
}

// The arguments come in another order than in GetProblemElements: scope, object, network, by,
// mode. Access follows the same contour rules, through CheckedNet.
void PositionMarkedElements(MethodContext &c)
{
    c.Need(5);
    const int mode = c.Int(4), object = c.Int(1);
    // The contour rights are those of the session, so a different object is refused before
    // anything is read.
    if (object != c.SessionObject())
        throw MethodError(QStringLiteral("Объект %1 не открыт").arg(object));
    const CheckedNet net(c, object, c.Int(2), c.Int(3), c.Int(0));
    const QString marked = QStringLiteral(", m.CheckInfo AS CheckInfo");
    const QString markJoin = QStringLiteral(" JOIN PassUtoch m ON m.IdObject = s.IdObject AND m.Id = s.Id");
    QSet<int> marks;
    SqlQuery q(c.Db(), QStringLiteral("SELECT Id FROM PassUtoch WHERE IdObject = ?"));
    q.BindAll({object});
    while (q.Next())
        marks.insert(q.Value(0).toInt());
    QVector<int> ids;
    for (const CheckedElem &e : net.Elems()) {
        if (!marks.contains(e.id))
            continue;
        const bool building = e.tip == kCheckPotrTip || e.tip == kCheckBuildingTip;
        const bool pipe = e.edge;
        // The three lists split by type first: mode 1 takes buildings, mode 2 edges, mode 3 what
        // is neither, such as a chamber.
        if (net.InScope(e.id) && (mode == 1 ? building : mode == 2 ? pipe : !building && !pipe))
            ids << e.id;
    }
    // These lists go to kDop, not to the default provider of PositionFindings.
    switch (mode) {
    case 1: PositionFindings(c, CheckedAddressRowsSql(QStringLiteral("ID"), marked, markJoin), net, ids, kDop); break;
    case 2: PositionFindings(c, CheckedPipeRowsSql(QStringLiteral("Id"), marked, markJoin), net, ids, kDop); break;
    case 3:
        PositionFindings(c, QStringLiteral("SELECT s.Id AS Id, s.Tip AS Tip, IFNULL(s.Cod, '') AS Cod%1 FROM Schem s%2").arg(marked, markJoin), net, ids, kDop);
        break;
    default: throw MethodError(QStringLiteral("Неизвестный список элементов: %1").arg(mode));
    }
}

void RegisterDataCheckMethods(MethodRegistry &r)
{
    // GetProblemElements(var IdNetwork, var By, var Scope, Mode): the findings of check Mode in the
    // scope, rows of the session's object only, in contours the role may open.
    std::vector<MethodRule::Mode> modes;
    // The mode is argument 3, the same one GetProblemElements switches on, so a new check needs
    // both a case there and an entry here.
    for (int m : {1, 2, 3, 8, 22, 30, 40, 41, 42, 43, 44, 202})
        modes.push_back({m, MethodAccess::LoggedIn()});
    r.Add(QStringLiteral("GetProblemElements"), MethodRule::PerMode(3, modes), GetProblemElements);
}
