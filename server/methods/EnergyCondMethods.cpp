// Energy-efficiency conditions of heat sources (EnergyCond) and their demo rows.
#include "EnergyConds.h"
#include "Access.h"
#include "HeatCalc.h"
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QDateTime>
#include <QStringList>

namespace {

// Stores snapshots of a heat source's loads, flow, prices and temperature schedule as rows of
// EnergyCond, and opens, lists and deletes them. Creation gathers the figures from several tables
// into one INSERT. Opening and deleting first read the row's owner, then decide by access code and
// key level. Listing applies the same visibility rule inside its SQL. Registration sets the access
// demanded for each mode, and a separate seeding function adds fixed demo rows.
enum : int { ecCreate = 1, ecOpen = 2, ecList = 3, ecDelete = 4 };

// Shared by the refusal that opening returns as its result and the one that deletion throws, so
// both give the same text.
const QString kNoRight = QStringLiteral("Нет прав на изменение условия");

// One load kind of a condition: its field stem, the design-load columns of its system table and
// the system's code in the disregulation results (RezPotrSys.Sys).
struct TEnergyLoadKind
{
    // Forms two column names of EnergyCond: "Zav" gives Q_Zav_P and Q_Zav_F.
    const char *Stem;
    const char *Table;
    // An SQL expression over one row of Table, not always a plain column. It is pasted into the
    // query text, so it must stay a constant of the code.
    const char *Columns;
    int Sys;
};
// The sums of two columns guard each term with its own IFNULL, because NULL plus a number is NULL
// in SQL. With NagrO_R NULL and NagrGVS_R 0.3 the load is 0.3; the outer IFNULL in CreateCond
// alone would turn it into 0.
const TEnergyLoadKind kEnergyLoadKinds[] = {
    {"Zav", "ZavisimSource", "Nagr", 1},
    {"NSO", "NezavisimSource", "Nagr", 9},
    {"GVSpar", "GVSparSource", "Nagr", 2},
    {"GVS2s", "GVS2StupSource", "RNagr", 3},
    {"GVSo", "GVSelevSource", "NagrGVS", 5},
    {"GVS2sp", "GVSPoslZSOSource", "IFNULL(NagrO_R, 0) + IFNULL(NagrGVS_R, 0)", 4},
    {"GVS2spNSO", "GVSPoslNSOSource", "IFNULL(NagrO_R, 0) + IFNULL(NagrGVS_R, 0)", 13},
    {"GVSpred", "GVSPredZSOSource", "IFNULL(NagrO, 0) + IFNULL(NagrGVS, 0)", 10},
    {"Vnv", "VentNVSource", "Nagr", 6},
    {"Vvv", "VentVVSource", "Nagr", 7},
};

struct TCondOwner
{
    // Access 0 leaves the condition to its owner alone, as neither the role rule nor the rule for
    // everybody matches it.
    int IdUser = 0, IdRole = 0, Access = 0;
};

// Who may see a condition, as an SQL condition over table alias e (parameters: user, role).
const char *const kVisibleSql = "(e.IdUser = ? OR (e.Access IN (1, 2) AND e.IdRole = ?) OR e.Access IN (3, 4))";

// The same rule as kVisibleSql, applied to a row already read. Change both together, or the list
// and the opening of a condition will disagree.
bool MaySeeCond(const ServerSession &s, const TCondOwner &o)
{
    return o.IdUser == s.UserId() || ((o.Access == 1 || o.Access == 2) && o.IdRole == s.RoleId()) || o.Access == 3 || o.Access == 4;
}

// Empty when the session may change the condition, else the refusal.
QString CondChangeRefusal(ServerSession &s, const TCondOwner &o)
{
    // The key is tested before ownership, so even the owner is refused without Edit level.
    if (rights::KeyLevel(s, QStringLiteral("fn_Edit")) < int(AccLevel::Edit))
        return kNoRight;
    // Codes 1 and 3 open a condition for reading only: with access 3 another user passes
    // MaySeeCond but is refused here.
    if (o.IdUser == s.UserId() || (o.Access == 2 && o.IdRole == s.RoleId()) || o.Access == 4)
        return QString();
    return kNoRight;
}

// The condition's owner and access; refused when there is none or the caller may not see it.
TCondOwner ReadCondOwner(MethodContext &c, int id)
{
    // Only the id is bound, so the text from ObjectOpenSql must bring no placeholders of its own.
    SqlQuery q(c.Db(), QStringLiteral("SELECT IdUser, IdRole, Access FROM EnergyCond WHERE Id = ? AND ") + c.ObjectOpenSql(QStringLiteral("EnergyCond.IdObject")));
    q.BindAll({id});
    if (!q.Next())
        throw MethodError(QStringLiteral("Условие %1 не найдено").arg(id));
    const TCondOwner o{q.Value(0).toInt(), q.Value(1).toInt(), q.Value(2).toInt()};
    // A condition the caller may not see gets the same message as a missing one, so the answer
    // does not reveal that it exists.
    if (!MaySeeCond(c.Session(), o))
        throw MethodError(QStringLiteral("Условие %1 не найдено").arg(id));
    return o;
}

// The snapshot of a source and network into a new row; -1 without the source's record.
int CreateCond(MethodContext &c, int idObject, int idNetwork, int idIstok, const QString &prim)
{
    SqlDb &db = c.Db();
    // The value order matters, as the fields are later taken by index: 0 is the head difference
    // NaporP minus NaporO, 1 the fixed flow, and 2 to 6 go to KPDIst, KPDNas, KolChasov and the
    // two prices.
    SqlQuery rec(db, QStringLiteral("SELECT COALESCE(NaporP, 0) - COALESCE(NaporO, 0), COALESCE(FixRashod, 0), COALESCE(KPDist, 0), "
                                    "COALESCE(KPDnas, 0), CAST(ROUND(COALESCE(KolChasov, 0)) AS INTEGER), COALESCE(PriceToplivo, 0), "
                                    "COALESCE(PriceEnergy, 0) FROM IstokNapor WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = ? AND IdPeriod = 0"));
    rec.BindAll({idObject, idIstok, idNetwork});
    // Leaves before anything is written, so -1 means that no row was added.
    if (!rec.Next())
        return -1;
    const QString source = db.Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = ? AND Id = ?"), {idObject, idIstok}).toString();
    const QVariant base = db.Scalar(QStringLiteral("SELECT IdBase FROM NetworkTypes WHERE Id = ?"), {idNetwork});
    const QString network = db.Scalar(QStringLiteral("SELECT Caption FROM NetworkTypes WHERE Id = ?"), {idNetwork}).toString();
    const int user = c.Session().UserId(), role = c.Session().RoleId();
    const std::vector<int> consumers = SourceConsumers(db, idObject, idIstok, idNetwork);
    QStringList ids;
    for (int id : consumers)
        ids << QString::number(id);
    // With no consumers the filter becomes IN (NULL), which is valid SQL and matches no row: the
    // loads then sum to 0 and the flow to NULL. The ids are integers, so joining them into the
    // text needs no quoting.
    const QString in = ids.isEmpty() ? QStringLiteral("NULL") : ids.join(QLatin1Char(','));
    // Columns and values are parallel lists: each name added here or below needs its value at the
    // same position, or later figures land in the wrong columns.
    QStringList columns{QStringLiteral("IdObject"), QStringLiteral("IdIstok"), QStringLiteral("IdNetwork"), QStringLiteral("IdUser"),
                        QStringLiteral("IdRole"), QStringLiteral("Access"), QStringLiteral("Prim"), QStringLiteral("FullCap"),
                        QStringLiteral("BaseNet"), QStringLiteral("Perepad"), QStringLiteral("Rashod"), QStringLiteral("KPDIst"),
                        QStringLiteral("KPDNas"), QStringLiteral("KolChasov"), QStringLiteral("PriceToplivo"), QStringLiteral("PriceEnergy")};
    // The user's flows into the consumers the source feeds stand for its flow.
    const QVariant flow = db.Scalar(QStringLiteral("SELECT SUM(G) FROM RezPotr WHERE IdObject = ? AND IdUser = ? AND Id IN (%1)").arg(in),
                                    {idObject, user});
    // The three texts are put in by one arg call, so a percent mark with a digit inside a source
    // or network name is not taken for a placeholder.
    const QString caption = QStringLiteral("%1 – %2 – %3").arg(source, network, QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    // Access starts at 0, so a new snapshot is private until Access is changed. SUM over no rows
    // is NULL, and then the fixed flow of the source record is used; a real sum of 0 is kept as 0.
    QVariantList values{idObject, idIstok, idNetwork, user, role, 0, prim, caption, base.toInt() != 0 ? 1 : 0, rec.Value(0),
                        flow.isNull() ? rec.Value(1) : flow, rec.Value(2), rec.Value(3), rec.Value(4), rec.Value(5), rec.Value(6)};
    for (const TEnergyLoadKind &k : kEnergyLoadKinds) {
        // P is the plain sum of design loads, F the sum with each load multiplied by the user's
        // coefficient. Loads 0.4 with Koef 1.2 and 0.3 without a result row give P 0.7 and F 0.48
        // + 0.3 = 0.78. The conditions on r stand in the join; in WHERE they would drop consumers
        // that have no result.
        SqlQuery q(db, QStringLiteral("SELECT COALESCE(SUM(%1), 0), COALESCE(SUM((%1) * COALESCE(r.Koef, 1)), 0) FROM %2 t "
                                      "LEFT JOIN RezPotrSys r ON r.IdObject = t.IdObject AND r.Id = t.Id AND r.IdUser = ? AND r.Sys = ? "
                                      "WHERE t.IdObject = ? AND t.Id IN (%3)")
                           .arg(QStringLiteral("IFNULL(%1, 0)").arg(QString::fromLatin1(k.Columns)), QString::fromLatin1(k.Table), in));
        // The order follows the placeholders in the text: the two of the join come before the one
        // of WHERE.
        q.BindAll({user, k.Sys, idObject});
        // An aggregate without GROUP BY gives one row even when nothing matches, so the result
        // needs no test.
        q.Next();
        columns << QStringLiteral("Q_%1_P").arg(QString::fromLatin1(k.Stem)) << QStringLiteral("Q_%1_F").arg(QString::fromLatin1(k.Stem));
        values << q.Value(0) << q.Value(1);
    }
    // These names serve both as columns read from IstokParams and as columns written to
    // EnergyCond, so a name added here must exist in both tables.
    const QStringList schedule{QStringLiteral("Tvod_p"), QStringLiteral("Tvod_o"), QStringLiteral("Tvod_vhod"), QStringLiteral("Tvod_ns"),
                               QStringLiteral("Tvod_vs"), QStringLiteral("Tnvoz"),  QStringLiteral("Tvvoz"),     QStringLiteral("UseTfact"),
                               QStringLiteral("Tfact"),  QStringLiteral("Tnfact")};
    // Joining with the closing and opening text wraps each name separately: COALESCE(Tvod_p, 0),
    // COALESCE(Tvod_o, 0) and so on.
    SqlQuery g(db, QStringLiteral("SELECT %1 FROM IstokParams WHERE IdObject = ? AND IdIstok = ? AND IdNetwork = ?")
                       .arg(QStringLiteral("COALESCE(") + schedule.join(QStringLiteral(", 0), COALESCE(")) + QStringLiteral(", 0)")));
    g.BindAll({idObject, idIstok, idNetwork});
    // A source without a schedule is no failure: the snapshot is still made, with zeros in these
    // columns.
    const bool hasSchedule = g.Next();
    for (int i = 0; i < schedule.size(); ++i) {
        columns << schedule[i];
        values << (hasSchedule ? g.Value(i) : QVariant(0));
    }
    // One placeholder per column: 16 general ones, 20 for the ten load kinds and 10 for the
    // schedule make 46.
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    db.Exec(QStringLiteral("INSERT INTO EnergyCond (%1) VALUES (%2)").arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))), values);
    return int(db.LastInsertId());
}

// Creating and deleting report a refusal by throwing, while opening returns it as the result and
// still gives the row.
QVariant EnergyCond(MethodContext &c)
{
    c.Need(10);
    ServerSession &s = c.Session();
    const int mode = c.Int(9);
    switch (mode) {
    case ecCreate: {
        const int idObject = c.Int(1) > 0 ? c.Int(1) : c.SessionObject();
        // Checked on the resolved object, after 0 has been replaced by the session's one, and
        // before the snapshot is taken.
        const QString refusal = rights::ObjectEditRefusal(s, idObject);
        if (!refusal.isEmpty())
            throw MethodError(refusal);
        const int id = CreateCond(c, idObject, c.Int(2), c.Int(3), c.Str(5));
        // Hands the object, user and role actually used back through the arguments. This also
        // happens when the result is -1.
        c.Set(1, idObject);
        c.Set(7, s.UserId());
        c.Set(8, s.RoleId());
        return id;
    }
    case ecOpen: {
        const int id = c.Int(0);
        // Throws for a missing or hidden condition, so the row below is positioned only for a
        // caller who may see it.
        const TCondOwner o = ReadCondOwner(c, id);
        const QString refusal = CondChangeRefusal(s, o);
        const QString sql = QStringLiteral("SELECT * FROM EnergyCond WHERE Id = ?");
        // Write access is attached only when there is no refusal, and covers just two columns; the
        // snapshot's figures stay read-only.
        if (refusal.isEmpty())
            c.Position(kSpisok, sql, {id},
                       ProviderAccess::Table(QStringLiteral("EnergyCond")).Update({QStringLiteral("Access"), QStringLiteral("Prim")}).CheckedByMethod());
        else
            c.Position(kSpisok, sql, {id});
        return refusal;
    }
    case ecList: {
        QString where = QStringLiteral("e.IdNetwork = ? AND %1 AND %2").arg(QString::fromLatin1(kVisibleSql), c.ObjectOpenSql(QStringLiteral("e.IdObject")));
        // The first three values answer the network placeholder and then the user and role inside
        // kVisibleSql; the filters append theirs after them in the same order as their text.
        QVariantList params{c.Int(2), s.UserId(), s.RoleId()};
        // Pairs an argument's index with the column it filters. Zero skips the filter: with
        // argument 3 equal to 5 and the others 0, only e.IdIstok = 5 is added.
        const std::pair<int, const char *> filters[] = {{1, "e.IdObject"}, {3, "e.IdIstok"}, {7, "e.IdUser"}, {8, "e.IdRole"}};
        for (const auto &[arg, column] : filters)
            if (c.Int(arg) != 0) {
                where += QStringLiteral(" AND %1 = ?").arg(QString::fromLatin1(column));
                params << c.Int(arg);
            }
        c.Position(kSpisok,
                   QStringLiteral("SELECT e.Id, e.IdUser, e.IdRole, e.BaseNet, e.Access, e.FullCap, e.Prim, e.KPDIst, e.KPDNas, e.KolChasov, "
                                  "e.PriceToplivo, e.PriceEnergy FROM EnergyCond e WHERE %1 ORDER BY e.Id")
                       .arg(where),
                   params);
        return QVariant();
    }
    // Deletion is handled here, so a newly registered mode needs its own case above; without one
    // it would delete.
    default: {
        const int id = c.Int(0);
        const QString refusal = CondChangeRefusal(s, ReadCondOwner(c, id));
        if (!refusal.isEmpty())
            throw MethodError(refusal);
        c.Db().Exec(QStringLiteral("DELETE FROM EnergyCond WHERE Id = ?"), {id});
        // Read straight after the DELETE, as it counts the rows of the latest change.
        return c.Db().Changes();
    }
    }
}

} // namespace

void RegisterEnergyCondMethods(MethodRegistry &r)
{
    // Demands both the object and the key level before the method runs; the owner and role rules
    // need the row itself and are applied inside.
    const MethodAccess changer = MethodAccess::Object(1).AndKey("fn_Edit", AccLevel::Edit);
    // Opening asks only for a login here, because the condition's object is known only from its
    // row, where ReadCondOwner checks it.
    r.Add(QStringLiteral("EnergyCond"),
          MethodRule::PerMode(9, {{ecCreate, changer}, {ecOpen, MethodAccess::LoggedIn()}, {ecList, MethodAccess::Object(1)}, {ecDelete, changer}}),
          EnergyCond);
}

// Fixed ids with INSERT OR IGNORE make a repeated run harmless: rows already there keep their
// changes.
void SeedDemoEnergyConds(SqlDb &db, int idObject)
{
    // MIN gives NULL when the object has no such source, and the WHERE of each insert then adds
    // nothing. The numbered ?1 lets one bound object id serve each place where it occurs.
    const QString source = QStringLiteral("(SELECT MIN(Id) FROM Schem WHERE IdObject = ?1 AND Tip = 71 AND Cod = 'Котельная №1')");
    // The order differs from that in CreateCond, with Perepad and Rashod after the schedule. Each
    // SELECT below must follow it exactly; the loads come in pairs, P then F, so the first row has
    // 2.8 and 3.35 for Zav.
    const QString columns = QStringLiteral(
        "IdObject, IdIstok, IdNetwork, IdUser, IdRole, Access, Prim, FullCap, BaseNet, KPDIst, KPDNas, KolChasov, PriceToplivo, PriceEnergy, "
        "Tvod_p, Tvod_o, Tvod_vhod, Tvod_ns, Tvod_vs, Tnvoz, Tvvoz, UseTfact, Tfact, Tnfact, Perepad, Rashod, "
        "Q_Zav_P, Q_Zav_F, Q_NSO_P, Q_NSO_F, Q_GVSpar_P, Q_GVSpar_F, Q_GVS2s_P, Q_GVS2s_F, Q_GVSo_P, Q_GVSo_F, Q_GVS2sp_P, Q_GVS2sp_F, "
        "Q_GVS2spNSO_P, Q_GVS2spNSO_F, Q_GVSpred_P, Q_GVSpred_F, Q_Vnv_P, Q_Vnv_F, Q_Vvv_P, Q_Vvv_F");
    // Before the adjustment: the consumers overheated, a larger flow at a larger head.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO EnergyCond (Id, %1) SELECT 14901, ?1, %2, 1, 1, 1, 0, 'До наладки', "
                           "'Котельная №1 – Тепловая сеть (отопление) – 01.10.2025 09:00:00', 0, 0.91, 0.78, 5160, 1850, 6.4, "
                           "150, 70, 95, 70, 0, -26, 18, 0, 0, 0, 32, 412.5, "
                           "2.8, 3.35, 0.6, 0.72, 0.45, 0.52, 0.3, 0.34, 0.12, 0.15, 0.25, 0.29, 0.2, 0.23, 0.15, 0.17, 0.4, 0.47, 0.35, 0.41 "
                           "WHERE %2 IS NOT NULL")
                .arg(columns, source),
            {idObject});
    // After it: the loads near the plan, the flow and head lower; an actual supply temperature.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO EnergyCond (Id, %1) SELECT 14902, ?1, %2, 1, 1, 1, 0, 'После наладки', "
                           "'Котельная №1 – Тепловая сеть (отопление) – 01.02.2026 09:00:00', 0, 0.91, 0.78, 5160, 1850, 6.4, "
                           "150, 70, 95, 70, 0, -26, 18, 1, 128.5, -15, 26, 318.4, "
                           "2.8, 2.86, 0.6, 0.61, 0.45, 0.46, 0.3, 0.3, 0.12, 0.12, 0.25, 0.26, 0.2, 0.2, 0.15, 0, 0.4, 0.41, 0.35, 0.36 "
                           "WHERE %2 IS NOT NULL")
                .arg(columns, source),
            {idObject});
    // The second demo user's condition, readable by everybody.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO EnergyCond (Id, %1) SELECT 14903, ?1, %2, 1, 2, 2, 3, 'Обследование', "
                           "'Котельная №1 – Тепловая сеть (отопление) – 15.01.2026 12:00:00', 0, 0.9, 0.75, 5040, 1720, 5.9, "
                           "150, 70, 95, 70, 0, -26, 18, 0, 0, 0, 30, 390, "
                           "2.8, 3.1, 0.6, 0.66, 0.45, 0.5, 0.3, 0.32, 0.12, 0.13, 0.25, 0.27, 0.2, 0.21, 0.15, 0.16, 0.4, 0.44, 0.35, 0.38 "
                           "WHERE %2 IS NOT NULL AND EXISTS (SELECT 1 FROM Users WHERE Id = 2)")
                .arg(columns, source),
            {idObject});
}
