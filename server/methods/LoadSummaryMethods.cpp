// The load summaries: SourceDat mode 10 (the consumers of an area entry with their heating,
// hot-water and ventilation loads, design or contract) and Kadastr modes 6 to 11 (the plot
// numbers of an area's consumers and substations, then per plot its consumers and substations
// with their loads).
#include "Access.h"
#include "Edges.h"
#include "InputTables.h"
#include "LoadSummary.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

// Values of Schem.Tip the queries here select by; they are bound or written into the SQL as plain
// numbers.
constexpr int kSummaryConsumerTip = 1, kSummaryCtpTip = 72, kSummaryBuildingTip = 5;

// A heat system table, the code of its inlet, and its load columns: heating, hot water,
// ventilation, each design and contract (empty: the table has no such load).
struct TLoadColumns
{
    // Inlet is matched against PipesIn.Cod when systems with shut lines are left out. The table
    // and column names go into the SQL unquoted, so they must be plain identifiers.
    const char *Table, *Inlet;
    // A load the table lacks is an empty string, not a null pointer: the builders below test the
    // first character by dereferencing it.
    const char *Otop, *OtopDog, *GVS, *GVSDog, *Vent, *VentDog;
};
// The load builders below loop over this list, so a row added here enters the design and the
// contract sums alike. Each row needs at least one design column, or ElementDesignLoadSql would
// build a SELECT with nothing to select.
const TLoadColumns kLoadColumns[] = {
    {"ZavisimSource", "Zav", "Nagr", "Nagr_ES", "", "", "", ""},
    {"NezavisimSource", "NSO", "Nagr", "Nagr_ES", "", "", "", ""},
    {"GVSparSource", "GVSpar", "", "", "Nagr", "Nagr_ES", "", ""},
    {"GVS2StupSource", "GVS2sm", "", "", "RNagr", "Nagr_ES", "", ""},
    {"GVSPoslZSOSource", "GVSsp", "NagrO_R", "NagrO_ES", "NagrGVS_R", "NagrGVS_ES", "", ""},
    {"GVSPredZSOSource", "GVS1p", "NagrO", "NagrO_ES", "NagrGVS", "NagrGVS_ES", "", ""},
    {"GVSelevSource", "GVSel", "", "", "NagrGVS", "Nagr_ES", "", ""},
    {"VentNVSource", "Vnv", "", "", "", "", "Nagr", "Nagr_ES"},
    {"VentVVSource", "Vvv", "", "", "", "", "Nagr", "Nagr_ES"},
    {"GVSPoslNSOSource", "GVSspNSO", "NagrO_R", "NagrO_ES", "NagrGVS_R", "NagrGVS_ES", "", ""},
};

// Lets a list of any length go to a query as one bound value that json_each unfolds: 3 and 7
// become "[3,7]", and an empty list becomes "[]", which yields no rows.
QString IdsJsonText(const QList<int> &ids)
{
    QJsonArray a;
    for (int id : ids)
        a.append(id);
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// The area's entries from a ","-joined text: at most 100000 positive ids, each once.
QList<int> AreaIdsOfText(const QString &text)
{
    // Order of first appearance is kept, and bad parts are dropped without an error: "4, 7,4,x,-2"
    // gives 4, 7.
    QList<int> out;
    QSet<int> seen;
    for (const QStringView part : QStringView(text).split(u',')) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok || id <= 0 || seen.contains(id))
            continue;
        // Tested after the duplicate check, so repeats do not count towards the limit; one more
        // distinct id throws and no partial list is returned.
        if (out.size() >= 100000)
            throw MethodError(QStringLiteral("Слишком длинный список области сбора"));
        seen.insert(id);
        out << id;
    }
    return out;
}

// The plot number of the element s: the number the building holding it keeps, else that of the
// building at its address; empty for none.
QString PlotOfElementSql()
{
    // Shared tail of both lookups: blank numbers are passed over and the lowest building Id wins.
    // It ends in ORDER BY and LIMIT, so it has to stay the last part of each WHERE.
    const QString named = QStringLiteral("TRIM(IFNULL(b.Kadastr, '')) <> '' ORDER BY b.Id LIMIT 1");
    // Holding is judged by bounding boxes: with a building spanning X 0 to 10, an element at 2 to
    // 4 can match, one at 8 to 12 cannot and falls through to the address. IdAddr > 0 keeps
    // elements without an address from matching buildings that have none either. The text refers
    // to s, so the outer query must give its Schem row that alias.
    return QStringLiteral(
               "COALESCE((SELECT TRIM(b.Kadastr) FROM Schem bs JOIN BuildingInfo b ON b.IdObject = bs.IdObject AND b.Id = bs.Id "
               "WHERE bs.IdObject = s.IdObject AND bs.Tip = %1 AND bs.XMin <= s.XMin AND bs.XMax >= s.XMax AND bs.YMin <= s.YMin "
               "AND bs.YMax >= s.YMax AND %2), "
               "(SELECT TRIM(b.Kadastr) FROM BuildingInfo b WHERE b.IdObject = s.IdObject AND s.IdAddr > 0 AND b.IdAddr = s.IdAddr AND %2), '')")
        .arg(kSummaryBuildingTip)
        .arg(named);
}

// The elements of the area (contours or sources by areaKind) of a type, as a JSON array text.
QList<int> AreaElements(MethodContext &c, int network, const QList<int> &entries, int areaKind, int tip)
{
    SqlDb &db = c.Db();
    const int idObject = c.SessionObject();
    QList<int> out;
    QSet<int> seen;
    for (int entry : entries) {
        // Built afresh for each entry, because ElementArea receives the list by reference; the
        // first three values answer the three placeholders that stand before the area's condition.
        QVariantList params{idObject, network, tip};
        const QString where = ElementArea(c, network, entry, areaKind, params);
        SqlQuery q(db, QStringLiteral("SELECT s.Id FROM Schem s WHERE s.IdObject = ? AND s.IdNetwork = ? AND s.Tip = ?%1 ORDER BY s.Id").arg(where));
        q.BindAll(params);
        while (q.Next()) {
            const int id = q.Value(0).toInt();
            // Areas may overlap: entries yielding 5, 9 and then 3, 9 give 5, 9, 3. The result is
            // thus not sorted as a whole, and the queries that use it do their own ordering.
            if (!seen.contains(id)) {
                seen.insert(id);
                out << id;
            }
        }
    }
    return out;
}

} // namespace

QString AddressColumnsSql()
{
    // The %1 stays open for the caller: "r" makes the column rCod, an empty string makes it Cod.
    // The aliases ho, ad and pa exist only if AddressJoinsSql is in the same query.
    return QStringLiteral("s.Cod AS %1Cod, COALESCE(ho.Block, '') AS Block, COALESCE(ho.Structure, '') AS Structure, "
                          "COALESCE(pa.AbonNumber, '') AS AbonNumber, COALESCE(ho.Number, '') AS Number, COALESCE(ad.ShortCap, '') AS ShortCap, "
                          "COALESCE(ad.Caption, '') AS StreetCap");
}

QString AddressJoinsSql()
{
    // Left joins keep elements without a house or consumer record, whose columns then come out as
    // empty strings. Houses must come before AddrObjs, which is reached through ho.ParentId.
    return QStringLiteral("LEFT JOIN Houses ho ON ho.Id = s.IdAddr LEFT JOIN AddrObjs ad ON ad.Id = ho.ParentId "
                          "LEFT JOIN PotrInfo pa ON pa.IdObject = s.IdObject AND pa.Id = s.Id");
}

namespace {

// Kadastr(0, var IdNetwork, var Ids, Number, Mode) into dspDop.
QVariant KadastrSummary(MethodContext &c)
{
    c.Need(5);
    const int mode = c.Int(4), network = c.Int(1), idObject = c.SessionObject();
    // Modes 6 to 8 and 9 to 11 are the same three reads for the two area kinds: plot numbers, then
    // consumers of a plot, then its substations.
    const int areaKind = mode >= 9 ? 1 : 0;
    const QList<int> entries = AreaIdsOfText(c.Str(2));
    // Both lists are read whatever the mode: the plot list joins them, and the substation rows
    // need the consumers to filter what each substation feeds.
    const QList<int> consumers = AreaElements(c, network, entries, areaKind, kSummaryConsumerTip);
    const QList<int> ctps = AreaElements(c, network, entries, areaKind, kSummaryCtpTip);
    const QString plot = PlotOfElementSql();
    // Elements without a plot add one empty Number to the list; passing that empty text back as
    // Number selects exactly those elements in the other modes.
    if (mode == 6 || mode == 9) {
        c.Position(kDop,
                   QStringLiteral("SELECT DISTINCT %1 AS Number FROM json_each(?2) j JOIN Schem s ON s.IdObject = ?1 AND s.Id = j.value "
                                  "ORDER BY Number")
                       .arg(plot),
                   {idObject, IdsJsonText(consumers + ctps)});
        return QVariant();
    }
    const QString number = c.Str(3).trimmed();
    const bool ctpRows = mode == 8 || mode == 11;
    // A substation carries the loads of the consumers it feeds.
    QString loads = ConsumerLoadsSql(false, false);
    QString values = QStringLiteral("IFNULL(l.Otop, 0) AS Otop, IFNULL(l.GVS, 0) AS GVS, IFNULL(l.Vent, 0) AS Vent");
    QString loadJoin = QStringLiteral("LEFT JOIN %1 l ON l.IdObject = s.IdObject AND l.Id = s.Id").arg(loads);
    // The order fixes the numbered placeholders: ?1 object, ?2 element ids, ?3 plot number. Only
    // the substation query uses ?4, appended below.
    QVariantList params{idObject, IdsJsonText(ctpRows ? ctps : consumers), number};
    if (ctpRows) {
        // the sums of each substation's consumers, by a table of (substation, consumer)
        QJsonArray pairs;
        // A substation 40 feeding consumers 7 and 9 gives [40,7] and [40,9]. A consumer reached
        // from two substations is paired with both, so its load counts in each of their rows.
        for (int ctp : ctps)
            for (int id : NetFromNode(c.Db(), idObject, network, ctp, 0))
                if (id != ctp && consumers.contains(id))
                    pairs.append(QJsonArray{ctp, id});
        // The extra pair with consumer 0 gives even a substation that feeds no listed consumer a
        // group of its own, with sums of 0 as long as no load row has Id 0.
        for (int ctp : ctps)
            pairs.append(QJsonArray{ctp, 0});
        // The outer alias is again l with the same column names, so the values text above fits
        // both kinds of rows. Grouping by Ctp leaves one row per substation, so the join does not
        // multiply the result.
        loadJoin = QStringLiteral("LEFT JOIN (SELECT json_extract(p.value, '$[0]') AS Ctp, SUM(IFNULL(l.Otop, 0)) AS Otop, SUM(IFNULL(l.GVS, 0)) AS GVS, "
                                  "SUM(IFNULL(l.Vent, 0)) AS Vent FROM json_each(?4) p LEFT JOIN %1 l ON l.IdObject = ?1 AND "
                                  "l.Id = json_extract(p.value, '$[1]') GROUP BY Ctp) l ON l.Ctp = s.Id")
                       .arg(loads);
        params << QString::fromUtf8(QJsonDocument(pairs).toJson(QJsonDocument::Compact));
        // consumers outside the area are not summed: the walk's consumers were filtered above
    }
    c.Position(kDop,
               QStringLiteral("SELECT s.Id AS rId, s.Tip AS rTip, %1, %2 FROM json_each(?2) j JOIN Schem s ON s.IdObject = ?1 AND s.Id = j.value "
                              "%3 %4 WHERE %5 = ?3 ORDER BY s.Cod, s.Id")
                   .arg(AddressColumnsSql().arg(QStringLiteral("r")), values, AddressJoinsSql(), loadJoin, plot),
               params);
    return QVariant();
}

} // namespace

QString ConsumerLoadsSql(bool contract, bool skipSwitched)
{
    QStringList parts;
    for (const TLoadColumns &t : kLoadColumns) {
        // A missing load becomes a literal 0 so that all parts of the union have the same columns:
        // ZavisimSource in design gives IFNULL(t.Nagr, 0), 0, 0.
        const auto col = [&](const char *design, const char *dog) {
            const char *name = contract ? dog : design;
            return *name ? QStringLiteral("IFNULL(t.%1, 0)").arg(QString::fromLatin1(name)) : QStringLiteral("0");
        };
        // The row's Id is that of the element the system belongs to, which is what the grouping
        // below sums by.
        QString part = QStringLiteral("SELECT t.IdObject, t.Id, %1 AS Otop, %2 AS GVS, %3 AS Vent FROM %4 t")
                           .arg(col(t.Otop, t.OtopDog), col(t.GVS, t.GVSDog), col(t.Vent, t.VentDog), QString::fromLatin1(t.Table));
        // a system whose inlet has both lines shut is disconnected
        if (skipSwitched)
            part += QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM PipesIn pi WHERE pi.IdObject = t.IdObject AND pi.ParentId = t.Id "
                                   "AND pi.Cod = '%1' AND pi.IsPipeP = 0 AND pi.IsPipeO = 0)").arg(QString::fromLatin1(t.Inlet));
        parts << part;
    }
    // UNION ALL matters: a consumer with 0.2 of heating in both ZavisimSource and NezavisimSource
    // gives two identical rows, which a plain UNION would merge into 0.2 instead of summing to
    // 0.4.
    return QStringLiteral("(SELECT IdObject, Id, SUM(Otop) AS Otop, SUM(GVS) AS GVS, SUM(Vent) AS Vent FROM (%1) GROUP BY IdObject, Id)")
        .arg(parts.join(QStringLiteral(" UNION ALL ")));
}

QString SystemDesignLoadSql(const QString &table, const QString &alias)
{
    for (const TLoadColumns &t : kLoadColumns) {
        if (table.compare(QLatin1String(t.Table), Qt::CaseInsensitive) != 0)
            continue;
        QStringList terms;
        // For GVSPoslZSOSource and alias t this gives "IFNULL(t.NagrO_R, 0) + IFNULL(t.NagrGVS_R,
        // 0)". There are no brackets around the sum, so a caller putting it into a larger
        // expression must add them.
        for (const char *column : {t.Otop, t.GVS, t.Vent})
            if (*column)
                terms << QStringLiteral("IFNULL(%1.%2, 0)").arg(alias, QString::fromLatin1(column));
        return terms.join(QStringLiteral(" + "));
    }
    return QString();
}

QString ElementContractLoadSql(const QString &alias)
{
    // The columns are left without IFNULL on purpose of the result: SUM skips NULLs, so NULL and
    // 0.3 give 0.3, while all NULL or no rows give NULL, which stays distinct from a contract load
    // of 0. The alias passed must not be t, which the inner selects use themselves.
    QStringList values;
    for (const TLoadColumns &t : kLoadColumns)
        for (const char *column : {t.OtopDog, t.GVSDog, t.VentDog})
            if (*column)
                values << QStringLiteral("SELECT t.%1 AS v FROM %2 t WHERE t.IdObject = %3.IdObject AND t.Id = %3.Id")
                              .arg(QString::fromLatin1(column), QString::fromLatin1(t.Table), alias);
    return QStringLiteral("(SELECT SUM(v) FROM (%1))").arg(values.join(QStringLiteral(" UNION ALL ")));
}

QString ElementDesignLoadSql(const QString &alias)
{
    // Each table adds one scalar subquery, and IFNULL turns a table without a row for the element
    // into 0, so unlike the contract sum this is 0 and not NULL for an element with no systems.
    // Here too the alias must differ from t.
    QStringList terms;
    for (const TLoadColumns &t : kLoadColumns)
        terms << QStringLiteral("IFNULL((SELECT %1 FROM %2 t WHERE t.IdObject = %3.IdObject AND t.Id = %3.Id), 0)")
                     .arg(SystemDesignLoadSql(QString::fromLatin1(t.Table), QStringLiteral("t")), QString::fromLatin1(t.Table), alias);
    return QStringLiteral("(") + terms.join(QStringLiteral(" + ")) + QStringLiteral(")");
}

void PositionAreaLoads(MethodContext &c)
{
    // SourceDat(var IdNetwork, var IdEntry, AreaKind, NagrType, 10, Date, SkipSwitched)
    c.Need(7);
    const int network = c.Int(0), idObject = c.SessionObject();
    // The placeholders are unnumbered, so values must be added in the order their conditions
    // appear in the SQL: object, network, type, then the area's, then the dates.
    QVariantList params{idObject, network, kSummaryConsumerTip};
    QString where = ElementArea(c, network, c.Int(1), c.Int(2) == 1 ? 1 : 0, params);
    // Cut to ten characters to compare with the date part of DateB and DateE as text, which orders
    // correctly for year-month-day. Both ends are inclusive, a NULL end is open, and an empty date
    // applies no period filter.
    const QString date = c.Str(5).trimmed().left(10);
    if (!date.isEmpty()) {
        where += QStringLiteral(" AND (s.DateB IS NULL OR substr(s.DateB, 1, 10) <= ?) AND (s.DateE IS NULL OR substr(s.DateE, 1, 10) >= ?)");
        params << date << date;
    }
    // The loads are left-joined, so a consumer with no systems, or with all of them left out by
    // SkipSwitched, is still listed with loads of 0.
    c.Position(kLoadSchem,
               QStringLiteral("SELECT s.Id AS Id, s.Tip AS Tip, %1, IFNULL(l.Otop, 0) AS Otop, IFNULL(l.GVS, 0) AS GVS, IFNULL(l.Vent, 0) AS Vent "
                              "FROM Schem s %2 LEFT JOIN %3 l ON l.IdObject = s.IdObject AND l.Id = s.Id "
                              "WHERE s.IdObject = ? AND s.IdNetwork = ? AND s.Tip = ?%4 ORDER BY s.Cod, s.Id")
                   .arg(AddressColumnsSql().arg(QString()), AddressJoinsSql(), ConsumerLoadsSql(c.Int(3) == 1, c.Int(6) != 0), where),
               params);
}

// Gives the function in the unnamed namespace a name that other sources can link to.
QVariant KadastrSummaryMode(MethodContext &c) { return KadastrSummary(c); }

// Both statements pick their ids from Schem and the second only updates, so the demo's Schem and
// BuildingInfo rows must be in place before this runs.
void SeedDemoLoadSummaries(SqlDb &db, int idObject)
{
    // The northern plot holds both northern buildings; the southern building has no plot.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO KadastrInfo (IdObject, Id, KadNum, Area) SELECT IdObject, Id, '66:41:0102003:15', 5400 "
                           "FROM Schem WHERE IdObject = ? AND Tip = 60"),
            {idObject});
    // This is the column PlotOfElementSql reads, so it is what puts the elements in or at these
    // buildings on the plot; the KadastrInfo row above plays no part in that lookup.
    db.Exec(QStringLiteral("UPDATE BuildingInfo SET Kadastr = '66:41:0102003:15' "
                           "WHERE IdObject = ?1 AND Id IN (SELECT Id FROM Schem WHERE IdObject = ?1 AND Tip = ?2 "
                           "AND Cod IN ('ул. Северная, 1', 'ул. Северная, 3'))"),
            {idObject, kSummaryBuildingTip});
}
