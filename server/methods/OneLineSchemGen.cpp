// The one-line scheme of an electric network drawn from its rows. The substations reached from
// the network's power sources by NetFromNode become horizontal bus bars with a caption: a column
// per walk depth (the substations on the way, this one included), a row per order of discovery
// within the column, at fixed millimetre steps. Every network line joining two placed
// substations becomes a one-line line bound to a node of each bar, in the chosen style of its
// kind; with a switching-device symbol chosen, a device stands where the line leaves its first
// bar. A bar keeps its substation ("LinkId"), a device placed from a substation's own scheme
// keeps that device.
#include "OneLineSchemGen.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "Edges.h"
#include "db/SqlDb.h"
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointF>
#include <QSet>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <map>

namespace {

// The first four codes are matched against Schem.Tip, the network's own rows.
constexpr int kTPTip = 301, kSourceTip = 302, kAirTip = 310, kCableTip = 311;
// These codes are values of ElemsSchemsContent.Tip. The first three are written by the generator;
// the last is only looked up, as the type of a device on a substation's own scheme.
constexpr int kBarTip = 850, kDeviceTip = 805, kOneLineTip = 831, kOwnDeviceTip = 705;
// Layout in millimetres.
constexpr double kLeft = 20, kTop = 30, kColStep = 140, kRowStep = 70, kBarLen = 80, kBarWidth = 5;
// A line's horizontal run lies 25 to 40 mm below the lower of its two bars. That stays under the
// 70 mm row step, so the run does not reach the bars of the next row.
constexpr double kCaptionUp = 8, kDeviceDown = 10, kLineDrop = 25, kLineDropStep = 5;

// Zero in an id or style means "not chosen" and skips its book check. HasTP and HasCA are true
// only for a positive id, so a zero or negative one counts as not given.
struct TGenParams
{
    int UId = 0, CASymb = 0, ALS = 0, KLS = 0, IdTP = 0, IdCA = 0, TPX = 0, TPY = 0;
    bool HasTP = false, HasCA = false;
};

// The integer members of the parameters; a member that is no whole number refuses the call.
TGenParams ReadParams(const QString &text)
{
    QJsonParseError err;
    const QJsonDocument doc = ClientJson(text, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw MethodError(QStringLiteral("Неверные параметры создания схемы"));
    const QJsonObject o = doc.object();
    TGenParams p;
    // An absent or null member returns false and leaves the field at its zero default; only a
    // present but bad value throws.
    const auto get = [&o](const char *name, int &out) {
        const QJsonValue v = o.value(QLatin1String(name));
        if (v.isUndefined() || v.isNull())
            return false;
        // The limit of 1e9 keeps the cast to int in range. For example 3.0 is accepted as 3, while
        // 12.5, 1e10 and the string "3" are refused.
        const double d = v.toDouble(-0.5);
        if (!v.isDouble() || d != std::floor(d) || std::abs(d) > 1e9)
            throw MethodError(QStringLiteral("Неверный параметр создания схемы \"%1\"").arg(QLatin1String(name)));
        out = int(d);
        return true;
    };
    get("UId", p.UId);
    get("CASymb", p.CASymb);
    get("ALS", p.ALS);
    get("KLS", p.KLS);
    // The call must stand before the comparison, because it is what fills p.IdTP.
    p.HasTP = get("IdTP", p.IdTP) && p.IdTP > 0;
    p.HasCA = get("IdCA", p.IdCA) && p.IdCA > 0;
    get("TPX", p.TPX);
    get("TPY", p.TPY);
    return p;
}

// A chosen id (other than 0) must name a row of its book.
void NeedBookRow(SqlDb &db, int id, const QString &sql, const QString &what)
{
    if (id != 0 && !db.Scalar(sql, {id}).isValid())
        throw MethodError(QStringLiteral("%1 %2 не найден").arg(what).arg(id));
}

// Called before a transaction is opened, so a bad choice is refused with nothing written. The
// symbol must also belong to the device type; both line styles come from the same book.
void CheckBooks(SqlDb &db, const TGenParams &p)
{
    NeedBookRow(db, p.UId, QStringLiteral("SELECT 1 FROM UClasses WHERE Id = ?"), QStringLiteral("Класс напряжения"));
    NeedBookRow(db, p.CASymb, QStringLiteral("SELECT 1 FROM Symbols WHERE Id = ? AND ObjType = %1").arg(kDeviceTip),
                QStringLiteral("Символ коммутационного аппарата"));
    NeedBookRow(db, p.ALS, QStringLiteral("SELECT 1 FROM LineStyles WHERE Id = ?"), QStringLiteral("Стиль линии"));
    NeedBookRow(db, p.KLS, QStringLiteral("SELECT 1 FROM LineStyles WHERE Id = ?"), QStringLiteral("Стиль линии"));
}

void NeedNetwork(SqlDb &db, int idObject, int network)
{
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM ObjectNetworks WHERE IdObject = ? AND IdNetwork = ?"), {idObject, network}).isValid())
        throw MethodError(QStringLiteral("Сеть %1 не найдена в объекте").arg(network));
}

// The geometry field: vertices in millimetres, little-endian.
void PutDoubles(QByteArray &b, const QVector<QPointF> &pts)
{
    // Each point takes 16 bytes, x before y, appended after whatever the buffer already holds;
    // LineXY relies on this to put its end records first.
    for (const QPointF &p : pts)
        for (double v : {p.x(), p.y()}) {
            char s[8];
            qToLittleEndian(v, s);
            b.append(s, 8);
        }
}

QByteArray PointsXY(const QVector<QPointF> &pts)
{
    QByteArray b;
    PutDoubles(b, pts);
    return b;
}

// A line's field: both ends bound to a bar's node (no pivot code), then the vertices.
QByteArray LineXY(int n, int np, int k, int kp, const QVector<QPointF> &pts)
{
    QByteArray b;
    // The first bar's record comes first, matching the vertices, which also start at that bar.
    for (const auto &[id, pivot] : {std::pair{n, np}, std::pair{k, kp}}) {
        // Each end takes 14 bytes: the bar's element id at 0, the node index at 4, and six bytes
        // left zero by the initialiser. With four vertices a line's field is 28 + 64 = 92 bytes.
        char s[14] = {};
        qToLittleEndian<qint32>(id, s);
        qToLittleEndian<qint32>(pivot, s + 4);
        b.append(s, 14);
    }
    PutDoubles(b, pts);
    return b;
}

// Writes the generated elements of one scheme under fresh ids of the object.
class TSchemWriter
{
public:
    TSchemWriter(SqlDb &db, int idObject, int idSchem, int layer) : fDb(db), fObject(idObject), fSchem(idSchem), fLayer(layer)
    {
        // Element ids are unique per object, across all its schemes, so the maximum is taken over
        // the object. It is read once and then counted in memory: two writers alive at once for
        // one object would hand out the same ids. Both callers create the writer inside their
        // transaction.
        fNext = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) FROM ElemsSchemsContent WHERE IdObject = ?"), {idObject}).toInt();
    }

    // Returns the new element's id and records it for ElemsText. The meaning of vid depends on the
    // type: the symbol for a device, the style for a line, the owning bar's id for a caption text.
    int Add(int tip, const QString &caption, const QByteArray &xy, int vid, double angle = 0)
    {
        const int id = ++fNext;
        fDb.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption, IdLayer, XY, Vid, Angle) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {fObject, fSchem, id, tip, caption, fLayer, xy, vid, angle});
        fElems.append(QJsonObject{{QStringLiteral("Tip"), tip}, {QStringLiteral("Id"), id}});
        return id;
    }
    // The column name is spliced into the SQL text, so it must be a fixed name from the code and
    // not client input. The upsert lets several calls for one element fill different columns of a
    // single row, as Device does with IsSwitch and LinkId.
    void State(int id, const QString &column, int value)
    {
        fDb.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, %1) VALUES (?, ?, ?) "
                                "ON CONFLICT (IdObject, Id) DO UPDATE SET %1 = excluded.%1").arg(column),
                 {fObject, id, value});
    }
    // A bar with its caption text above it, linked to the substation.
    int Bar(int tp, const QString &cod, const QVector<QPointF> &pts)
    {
        // A bar's width is stored in the Angle column. The bar is added before its text because
        // the text needs the bar's id.
        const int bar = Add(kBarTip, cod, PointsXY(pts), 0, kBarWidth);
        State(bar, QStringLiteral("LinkId"), tp);
        // The text is centred over the bar: for a bar from (20, 30) to (100, 30) it stands at (60,
        // 22).
        const int text = Add(kTextTip, cod, PointsXY({{(pts.front().x() + pts.back().x()) / 2, pts.front().y() - kCaptionUp}}), bar);
        State(text, QStringLiteral("ByParent"), 1);
        return bar;
    }
    // A link of 0 means the device has no counterpart on a substation's scheme, and LinkId is then
    // not written.
    int Device(const QString &caption, const QPointF &at, int symbol, int link)
    {
        const int d = Add(kDeviceTip, caption, PointsXY({at}), symbol);
        State(d, QStringLiteral("IsSwitch"), 1);
        if (link > 0)
            State(d, QStringLiteral("LinkId"), link);
        return d;
    }
    // Lists the elements in the order they were added, for example
    // {"Elems":[{"Id":41,"Tip":850},{"Id":42,...}]}, so a bar comes before its caption.
    QString ElemsText() const
    {
        return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("Elems"), fElems}}).toJson(QJsonDocument::Compact));
    }

private:
    SqlDb &fDb;
    int fObject, fSchem, fLayer, fNext = 0;
    QJsonArray fElems;
};

// Column and row count from zero and are turned into millimetres by BarStart.
struct TPlaced
{
    int id = 0;
    QString cod;
    int col = 0, row = 0;
    QVector<int> lines; // the lines bound to the bar, in line order
};

// a and b are the node ids at the line's ends, 0 when an end is not set; u is the voltage class, 0
// when unknown.
struct TNetLine
{
    int id = 0, tip = 0, a = 0, b = 0, u = 0;
    QString cod;
};

// The substations of the network in the order the walks from its sources find them, each with
// its column (substations on the way) and its row within the column.
QVector<TPlaced> WalkSubstations(SqlDb &db, int idObject, int network)
{
    QHash<int, QString> tps;
    {
        SqlQuery q(db, QStringLiteral("SELECT Id, IFNULL(Cod, '') FROM Schem WHERE IdObject = ? AND IdNetwork = ? AND Tip = ?"));
        q.BindAll({idObject, network, kTPTip});
        while (q.Next())
            tps.insert(q.Value(0).toInt(), q.Value(1).toString());
    }
    QHash<int, std::pair<int, int>> ends;
    {
        // End numbers are taken without their sign so that they can be compared with Schem ids; a
        // null end becomes 0, which the walk below skips.
        SqlQuery q(db, QStringLiteral("SELECT s.Id, abs(IFNULL(u.Nusel, 0)), abs(IFNULL(u.Kusel, 0)) FROM Schem s JOIN Uchastki u "
                                      "ON u.IdObject = s.IdObject AND u.Id = s.Id WHERE s.IdObject = ? AND s.IdNetwork = ? AND s.Tip IN (%1)")
                           .arg(EdgeTypeCodes));
        q.BindAll({idObject, network});
        while (q.Next())
            ends.insert(q.Value(0).toInt(), {q.Value(1).toInt(), q.Value(2).toInt()});
    }
    QVector<int> sources;
    {
        SqlQuery q(db, QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ? AND IdNetwork = ? AND Tip = ? ORDER BY Id"));
        q.BindAll({idObject, network, kSourceTip});
        while (q.Next())
            sources << q.Value(0).toInt();
    }
    QVector<TPlaced> placed;
    // Shared by all sources: a substation reached from several sources is placed once, in the
    // column found from the source with the lowest id.
    QSet<int> seen;
    std::map<int, int> rowsOfCol;
    for (int source : sources) {
        // Substations on the way to each node reached, the source counting none.
        QHash<int, int> depth{{source, 0}};
        // The depth is carried across edges, so it depends on the walk giving an edge after the
        // node it is reached from and before the node beyond it.
        for (int id : NetFromNode(db, idObject, network, source, 0)) {
            const auto e = ends.constFind(id);
            if (e != ends.constEnd()) {
                const auto [a, b] = *e;
                // The far end gets the near end's depth, plus one if it is itself a substation.
                // From source 5 at 0, an edge to substation 7 gives 1, on to plain node 9 still 1,
                // and on to substation 12 gives 2. An edge whose ends are both known closes a loop
                // and changes nothing, so the first depth found stays.
                if (depth.contains(a) && !depth.contains(b) && b > 0)
                    depth.insert(b, depth.value(a) + (tps.contains(b) ? 1 : 0));
                else if (depth.contains(b) && !depth.contains(a) && a > 0)
                    depth.insert(a, depth.value(b) + (tps.contains(a) ? 1 : 0));
                continue;
            }
            if (!tps.contains(id) || seen.contains(id))
                continue;
            seen.insert(id);
            // Depth 1, the first substation after a source, is column 0. A substation without a
            // recorded depth also falls into column 0.
            const int col = std::max(0, depth.value(id, 1) - 1);
            // The first use of a column creates its counter at 0, so rows run 0, 1, 2 in order of
            // discovery.
            placed.push_back({id, tps.value(id), col, rowsOfCol[col]++, {}});
        }
    }
    return placed;
}

// The network's lines (air and cable) with their ends and voltage class.
QVector<TNetLine> NetworkLines(SqlDb &db, int idObject, int network)
{
    QVector<TNetLine> r;
    // The left joins keep a line that has no row in its info table, with class 0; such a line is
    // drawn only when no class is chosen. The order by id fixes the order of nodes on the bars and
    // the stagger of the runs.
    SqlQuery q(db, QStringLiteral("SELECT s.Id, s.Tip, abs(IFNULL(u.Nusel, 0)), abs(IFNULL(u.Kusel, 0)), "
                                  "IFNULL(CASE s.Tip WHEN %1 THEN a.IdU ELSE k.IdU END, 0), IFNULL(s.Cod, '') FROM Schem s "
                                  "JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id "
                                  "LEFT JOIN EL_AirLineInfo a ON a.IdObject = s.IdObject AND a.Id = s.Id "
                                  "LEFT JOIN EL_KabLineInfo k ON k.IdObject = s.IdObject AND k.Id = s.Id "
                                  "WHERE s.IdObject = ? AND s.IdNetwork = ? AND s.Tip IN (%1, %2) ORDER BY s.Id")
                       .arg(kAirTip)
                       .arg(kCableTip));
    q.BindAll({idObject, network});
    while (q.Next())
        r.push_back({q.Value(0).toInt(), q.Value(1).toInt(), q.Value(2).toInt(), q.Value(3).toInt(), q.Value(4).toInt(), q.Value(5).toString()});
    return r;
}

// Column 2, row 1 starts at (20 + 2 * 140, 30 + 70) = (300, 100).
QPointF BarStart(const TPlaced &t)
{
    return {kLeft + t.col * kColStep, kTop + t.row * kRowStep};
}

// The bar's vertices: its ends and one node per bound line, evenly spread.
QVector<QPointF> BarPoints(const QPointF &at, int nodes)
{
    // Vertex 0 is the bar's start, so node j is vertex j. Dividing by nodes + 1 keeps the nodes
    // off the bar's ends: three nodes on a bar from 20 to 100 fall at 40, 60 and 80. With no nodes
    // only the two ends remain.
    QVector<QPointF> pts{at};
    for (int j = 1; j <= nodes; ++j)
        pts << QPointF(at.x() + kBarLen * j / (nodes + 1), at.y());
    pts << QPointF(at.x() + kBarLen, at.y());
    return pts;
}

// Layer ids, like element ids, are counted over the whole object and not per scheme.
int NewSchemLayer(SqlDb &db, int idObject, int idSchem)
{
    const int layer = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) + 1 FROM ElemsSchemsLayers WHERE IdObject = ?"), {idObject}).toInt();
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsLayers (IdObject, IdSchem, Id, Caption) VALUES (?, ?, ?, 'Схема сети')"), {idObject, idSchem, layer});
    return layer;
}

// The lines are chosen before anything is drawn, because a bar's nodes depend on how many lines it
// carries. The bars are then written before the lines, which store the bars' ids. Runs inside the
// caller's transaction and returns the new scheme's id.
int GenerateSchem(SqlDb &db, int idObject, int network, const TGenParams &p)
{
    QVector<TPlaced> placed = WalkSubstations(db, idObject, network);
    QHash<int, int> indexOf;
    for (int i = 0; i < placed.size(); ++i)
        indexOf.insert(placed[i].id, i);
    QVector<TNetLine> lines;
    // Both ends must themselves be placed substations; a line ending at some other node, or
    // starting and ending at the same one, is left out. A substation that keeps no line still gets
    // its bar, without nodes.
    for (const TNetLine &l : NetworkLines(db, idObject, network))
        if (l.a != l.b && indexOf.contains(l.a) && indexOf.contains(l.b) && (p.UId == 0 || l.u == p.UId)) {
            lines << l;
            placed[indexOf.value(l.a)].lines << l.id;
            placed[indexOf.value(l.b)].lines << l.id;
        }
    const int schem = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) + 1 FROM ElemSchems WHERE IdObject = ?"), {idObject}).toInt();
    // The number in the caption counts this network's one-line schemes, while the id counts over
    // all schemes of the object.
    const int number = db.Scalar(QStringLiteral("SELECT COUNT(*) + 1 FROM ElemSchems WHERE IdObject = ? AND IdNetwork = ? AND IdElem <= 0"),
                                 {idObject, network}).toInt();
    // A negative IdElem marks a one-line scheme: scheme 7 stores -7. A substation's own scheme
    // holds the substation's id there, and the queries tell the two apart by this sign.
    db.Exec(QStringLiteral("INSERT INTO ElemSchems (IdObject, Id, IdElem, IdNetwork, Caption) VALUES (?, ?, ?, ?, ?)"),
            {idObject, schem, -schem, network, QStringLiteral("Однолинейная схема №%1").arg(number)});
    TSchemWriter w(db, idObject, schem, NewSchemLayer(db, idObject, schem));
    // From a substation's id to the element id of its bar.
    QHash<int, int> barOf;
    for (const TPlaced &t : placed)
        barOf.insert(t.id, w.Bar(t.id, t.cod, BarPoints(BarStart(t), int(t.lines.size()))));
    int devices = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const TNetLine &l = lines[i];
        const TPlaced &a = placed[indexOf.value(l.a)], &b = placed[indexOf.value(l.b)];
        // One is added because vertex 0 is the bar's end and not a node. Parallel lines between
        // the same bars have different ids and so get separate nodes.
        const int na = int(a.lines.indexOf(l.id)) + 1, nb = int(b.lines.indexOf(l.id)) + 1;
        const QPointF pa = BarPoints(BarStart(a), int(a.lines.size()))[na], pb = BarPoints(BarStart(b), int(b.lines.size()))[nb];
        // The stagger over four levels keeps neighbouring lines' runs from lying on each other.
        // For bars at y 30 and 100 and line index 5, the run is at 100 + 25 + 5 * 1 = 130.
        const double low = std::max(pa.y(), pb.y()) + kLineDrop + kLineDropStep * (i % 4);
        // Down from the first bar's node, across, and back up to the second bar's node.
        const QVector<QPointF> path{pa, {pa.x(), low}, {pb.x(), low}, pb};
        const int line = w.Add(kOneLineTip, l.cod, LineXY(barOf.value(l.a), na, barOf.value(l.b), nb, path), l.tip == kAirTip ? p.ALS : p.KLS);
        // The same two bars as in the line's geometry field, in the same order; the two records
        // must agree.
        db.Exec(QStringLiteral("INSERT INTO ElemsSchemsLines (IdObject, Id, Nusel, Kusel) VALUES (?, ?, ?, ?)"),
                {idObject, line, barOf.value(l.a), barOf.value(l.b)});
        // The device sits 10 mm below the node, on the vertical leg, which is at least 25 mm long.
        // Captions run Q-1, Q-2 in line order.
        if (p.CASymb > 0)
            w.Device(QStringLiteral("Q-%1").arg(++devices), {pa.x(), pa.y() + kDeviceDown}, p.CASymb, 0);
    }
    return schem;
}

// The one-line scheme of the network to add to.
void NeedOneLineSchem(SqlDb &db, int idObject, int network, int idSchem)
{
    // The test on IdElem refuses a substation's own scheme even when its id is given.
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM ElemSchems WHERE IdObject = ? AND Id = ? AND IdElem <= 0 AND IdNetwork = ?"),
                   {idObject, idSchem, network})
             .isValid())
        throw MethodError(QStringLiteral("Однолинейная схема %1 не найдена").arg(idSchem));
}

QString SubstationCod(SqlDb &db, int idObject, int network, int tp)
{
    // The null replacement lets a substation without a code return an empty string, so an invalid
    // value means that no such substation exists in the network.
    const QVariant cod = db.Scalar(QStringLiteral("SELECT IFNULL(Cod, '') FROM Schem WHERE IdObject = ? AND IdNetwork = ? AND Id = ? AND Tip = ?"),
                                   {idObject, network, tp, kTPTip});
    if (!cod.isValid())
        throw MethodError(QStringLiteral("ТП %1 не найдена в сети").arg(tp));
    return cod.toString();
}

} // namespace

// Parameter 5 selects the operation and parameter 6 carries the JSON settings. Parameter 0 is the
// substation when listing devices, and receives the new scheme's id after generation.
QVariant OneLineSchemGeneration(MethodContext &c)
{
    c.Need(7);
    SqlDb &db = c.Db();
    const int idObject = c.Int(1), network = c.Int(2), idSchem = c.Int(3);
    switch (c.Int(5)) {
    case olgListTP:
        c.Position(kDop, QStringLiteral("SELECT Id, IFNULL(Cod, '') AS Cod FROM Schem WHERE IdObject = ? AND IdNetwork = ? AND Tip = ? ORDER BY Cod, Id"),
                   {idObject, network, kTPTip});
        return QVariant();
    case olgListCA:
        // The substation id is bound twice: the extra test for a positive value makes a negative
        // id list nothing instead of matching a one-line scheme, whose IdElem is negative.
        c.Position(kDop, QStringLiteral("SELECT e.Id, e.Caption AS Cod FROM ElemsSchemsContent e JOIN ElemSchems s ON s.IdObject = e.IdObject "
                                        "AND s.Id = e.IdSchem WHERE e.IdObject = ? AND s.IdElem = ? AND ? > 0 AND e.Tip = ? ORDER BY e.Caption, e.Id"),
                   {idObject, c.Int(0), c.Int(0), kOwnDeviceTip});
        return QVariant();
    case olgNewSchem: {
        const TGenParams p = ReadParams(c.Str(6));
        NeedNetwork(db, idObject, network);
        CheckBooks(db, p);
        const int schem = db.InTransaction([&] { return GenerateSchem(db, idObject, network, p); });
        c.Set(0, schem);
        return schem;
    }
    case olgAddTP:
    case olgAddCA: {
        const TGenParams p = ReadParams(c.Str(6));
        NeedOneLineSchem(db, idObject, network, idSchem);
        CheckBooks(db, p);
        if (!p.HasTP)
            throw MethodError(QStringLiteral("Не задана ТП"));
        const QString cod = SubstationCod(db, idObject, network, p.IdTP);
        const QPointF at(p.TPX, p.TPY);
        QString answer;
        db.InTransaction([&] {
            // New elements go to the scheme's lowest-numbered layer; a result of 0 means it has
            // none and one is created.
            const int layer = db.Scalar(QStringLiteral("SELECT COALESCE(MIN(Id), 0) FROM ElemsSchemsLayers WHERE IdObject = ? AND IdSchem = ?"),
                                        {idObject, idSchem})
                                  .toInt();
            TSchemWriter w(db, idObject, idSchem, layer > 0 ? layer : NewSchemLayer(db, idObject, idSchem));
            if (c.Int(5) == olgAddTP) {
                // A substation may have one bar per scheme, recognised by the bar's LinkId and not
                // by its caption.
                if (db.Scalar(QStringLiteral("SELECT 1 FROM ElemsSchemsContent e JOIN ElemsSchemsState s ON s.IdObject = e.IdObject AND s.Id = e.Id "
                                             "WHERE e.IdObject = ? AND e.IdSchem = ? AND e.Tip = ? AND s.LinkId = ?"),
                              {idObject, idSchem, kBarTip, p.IdTP})
                        .isValid())
                    throw MethodError(QStringLiteral("ТП \"%1\" уже есть на схеме").arg(cod));
                // The given point is the bar's left end; the bar is added without nodes, since no
                // lines are bound to it here.
                w.Bar(p.IdTP, cod, BarPoints(at, 0));
            } else {
                if (!p.HasCA)
                    throw MethodError(QStringLiteral("Не задан коммутационный аппарат"));
                // The device must stand on the chosen substation's own scheme, so a device id from
                // another substation is refused. Its caption is reused for the symbol placed here.
                const QVariant caption = db.Scalar(QStringLiteral("SELECT e.Caption FROM ElemsSchemsContent e JOIN ElemSchems s ON s.IdObject = e.IdObject "
                                                                  "AND s.Id = e.IdSchem WHERE e.IdObject = ? AND e.Id = ? AND e.Tip = ? AND s.IdElem = ?"),
                                                   {idObject, p.IdCA, kOwnDeviceTip, p.IdTP});
                if (!caption.isValid())
                    throw MethodError(QStringLiteral("Коммутационный аппарат %1 не найден на схеме ТП \"%2\"").arg(p.IdCA).arg(cod));
                w.Device(caption.toString(), at, p.CASymb, p.IdCA);
            }
            // Taken inside the lambda, because the writer and its list of added elements end with
            // it.
            answer = w.ElemsText();
        });
        c.Set(6, answer);
        return QVariant();
    }
    default:
        throw MethodError(QStringLiteral("Неизвестная операция однолинейной схемы: %1").arg(c.Int(5)));
    }
}
