// The colouring modes over calculation results: consumer modes (group 1) and pipe modes (groups
// 2, 22, 23) read the user's rows of RezPotrSys, RezPotr, RezUch, RezUchHydro and RezUchDrain
// with the card data they compare with; the demo and generated results.
#include "CalcResultModes.h"
#include "HeatLossNorms.h"
#include "HeatCalc.h"
#include "db/SqlDb.h"
#include <stdexcept>
#include <utility>

namespace {

// The consumer systems of the coefficient modes (the system code is the mode number) and of the
// connected-system modes (mode, system code).
constexpr int kKoefModes[] = {1, 2, 3, 4, 6, 7, 9, 10, 11, 12, 13, 19, 61};
// The system code is mode minus 20 only up to mode 25: mode 27 is system 6, and mode 29 is system
// 9, so the pairs are listed instead of computed. Mode 31 is missing here because it has its own
// query in ConsumerSql.
constexpr std::pair<int, int> kNagrModes[] = {{21, 1}, {22, 2}, {23, 3}, {24, 4},  {25, 5},  {27, 6},
                                              {28, 7}, {29, 9}, {30, 10}, {32, 11}, {33, 12}, {34, 13}};

// Builds the query of a consumer mode for one user, or returns an empty string for an unknown
// mode. The returned text still holds one %1 after the last AND, which must be replaced by a
// condition before the query can run. The two mode lists and the switch share no number, so a new
// mode must be put in one place only.
QString ConsumerSql(int mode, const QString &user)
{
    // QString::arg fills the lowest marker left, so this call puts in the user and leaves %2 for
    // the system code. With user 7, sysJoin.arg(5) then gives "r.IdUser = 7 AND r.Sys = 5". It has
    // to be filled before it is joined to the WHERE part, or it would take that part's %1.
    const QString sysJoin = QStringLiteral("JOIN RezPotrSys r ON r.IdObject = s.IdObject AND r.Id = s.Id AND r.IdUser = %1 AND r.Sys = %2 ")
                                .arg(user);
    // An inner join: consumers without a result row of this user drop out of the mode.
    const QString rezJoin = QStringLiteral("JOIN RezPotr r ON r.IdObject = s.IdObject AND r.Id = s.Id AND r.IdUser = %1 ").arg(user);
    // A left join, so a consumer without a card stays in the result and its height is read as 0.
    const QString cardJoin = QStringLiteral("LEFT JOIN PotrInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id ");
    for (int m : kKoefModes)
        if (m == mode)
            return QStringLiteral("SELECT s.Tip, s.Id AS ObjId, r.Koef FROM Schem s ") + sysJoin.arg(mode)
                   + QStringLiteral("WHERE s.Tip IN (1, 72) AND %1 ORDER BY s.Id");
    // These modes only ask whether the user has a row for the system, whatever its coefficient.
    // The last arg puts a literal %1 back in place of %3; it must stay last, since an earlier one
    // would be overwritten by the next value. Mode 29 for user 7 gives "r.IdUser = 7 AND r.Sys =
    // 9) AND %1".
    for (const auto &[m, sys] : kNagrModes)
        if (m == mode)
            return QStringLiteral("SELECT s.Id AS ObjId FROM Schem s WHERE s.Tip = 1 AND EXISTS (SELECT 1 FROM RezPotrSys r WHERE "
                                  "r.IdObject = s.IdObject AND r.Id = s.Id AND r.IdUser = %1 AND r.Sys = %2) AND %3 ORDER BY s.Id")
                .arg(user)
                .arg(sys)
                .arg(QStringLiteral("%1"));
    switch (mode) {
    // System 5 is kept out of kKoefModes because it also needs the circulation flag and flow
    // beside the coefficient, and takes consumers of Tip 1 only.
    case 5:
        return QStringLiteral("SELECT s.Id AS ObjId, r.Koef, r.IsCirc, r.RashodC FROM Schem s ") + sysJoin.arg(5)
               + QStringLiteral("WHERE s.Tip = 1 AND %1 ORDER BY s.Id");
    case 31:
        return QStringLiteral("SELECT s.Id AS ObjId, r.Sposob, COALESCE(r.Napor, 0) AS Napor, COALESCE(r.Sopr, 0) AS Sopr, "
                              "COALESCE(r.PerepadElev, 0) AS PerepadElev FROM Schem s ")
               + rezJoin + QStringLiteral("WHERE s.Tip = 1 AND %1 ORDER BY s.Id");
    // Both modes read the same columns, so the difference between them lies with the reader of the
    // rows. The id is named IdObj here and in modes 43 and 71, but ObjId in the other consumer
    // modes; keep the names when editing.
    case 41:
    case 42:
        return QStringLiteral("SELECT s.Id AS IdObj, COALESCE(i.Visota, 0) AS PotrVisota, COALESCE(s.Geo, 0) AS Geo, "
                              "COALESCE(r.Napor, 0) AS Napor FROM Schem s ")
               + rezJoin + cardJoin + QStringLiteral("WHERE s.Tip = 1 AND %1 ORDER BY s.Id");
    // HVS_Source is joined on the left, so a consumer without a row there counts as IsGColonka = 0
    // instead of vanishing.
    case 43:
        return QStringLiteral("SELECT s.Id AS IdObj, COALESCE(r.NaporN, 0) AS NaporN, COALESCE(r.NaporK, 0) AS NaporK, "
                              "COALESCE(s.Geo, 0) AS Geo, COALESCE(i.Visota, 0) AS PotrVisota, COALESCE(h.IsGColonka, 0) AS IsGColonka "
                              "FROM Schem s ")
               + rezJoin + cardJoin
               + QStringLiteral("LEFT JOIN HVS_Source h ON h.IdObject = s.IdObject AND h.Id = s.Id WHERE s.Tip = 1 AND %1 ORDER BY s.Id");
    case 71:
        return QStringLiteral("SELECT s.Id AS IdObj, COALESCE(r.Napor, 0) AS Napor, COALESCE(s.Geo, 0) AS Geo, "
                              "COALESCE(r.Rashod, 0) AS Rashod FROM Schem s ")
               + rezJoin + QStringLiteral("WHERE s.Tip = 1 AND %1 ORDER BY s.Id");
    // A NULL is read as 1 here, while the other modes read it as 0, so that a figure never filled
    // in does not pass for a low one.
    case 80:
        return QStringLiteral("SELECT s.Tip, s.Id AS ObjId, COALESCE(r.P, 1) AS P, COALESCE(r.K, 1) AS K FROM Schem s ") + rezJoin
               + QStringLiteral("WHERE s.Tip IN (1, 72) AND %1 ORDER BY s.Id");
    default:
        return {};
    }
}

// Heat pipes: both lines; water pipes: the single line as the supply one; drainage pipes.
QString PipeSql(int group, int mode, const QString &user)
{
    // The three result joins differ only in the table. Each is an inner join on the user's rows,
    // so a pipe the user has not calculated is left out.
    const QString heat = QStringLiteral("JOIN RezUch r ON r.IdObject = s.IdObject AND r.Id = s.Id AND r.IdUser = %1 ").arg(user);
    const QString water = QStringLiteral("JOIN RezUchHydro r ON r.IdObject = s.IdObject AND r.Id = s.Id AND r.IdUser = %1 ").arg(user);
    const QString drain = QStringLiteral("JOIN RezUchDrain r ON r.IdObject = s.IdObject AND r.Id = s.Id AND r.IdUser = %1 ").arg(user);
    // The line flags are passed without COALESCE, so a stored NULL reaches the reader as NULL. The
    // space at the end separates the list from the FROM that follows.
    const QString heatLines = QStringLiteral("COALESCE(r.RashodP, 0) AS RashodP, COALESCE(r.DlinaP, 0) AS DlinaP, COALESCE(r.PoteriP, 0) "
                                             "AS PoteriP, COALESCE(r.RashodO, 0) AS RashodO, COALESCE(r.DlinaO, 0) AS DlinaO, "
                                             "COALESCE(r.PoteriO, 0) AS PoteriO, r.IsPipeP, r.IsPipeO ");
    // Group and mode make one key: group 22 with mode 1 gives 2201. The keys stay distinct as long
    // as a mode is below 100.
    switch (group * 100 + mode) {
    case 201: return QStringLiteral("SELECT s.Id, ") + heatLines + QStringLiteral("FROM Schem s ") + heat + QStringLiteral("WHERE s.Tip = 2 AND %1 ORDER BY s.Id");
    case 2201:
        // The single line takes the supply names of mode 201, so both kinds of pipe give the same
        // supply columns; there are no return columns at all.
        return QStringLiteral("SELECT s.Id, COALESCE(r.Rashod, 0) AS RashodP, COALESCE(r.Dlina, 0) AS DlinaP, COALESCE(r.Poteri, 0) AS "
                              "PoteriP, r.IsPipe AS IsPipeP FROM Schem s ")
               + water + QStringLiteral("WHERE s.Tip = 22 AND %1 ORDER BY s.Id");
    case 2301:
        return QStringLiteral("SELECT s.Id, COALESCE(r.Velocity, 0) AS Velocity, COALESCE(r.VelocityMin, 0) AS VelocityMin, "
                              "COALESCE(r.VelocityMax, 0) AS VelocityMax FROM Schem s ")
               + drain + QStringLiteral("WHERE s.Tip = 23 AND %1 ORDER BY s.Id");
    // diameters from the cards
    case 202:
        // The diameter modes read the cards and no result table, so they are the same for every
        // user and work before any calculation.
        return QStringLiteral("SELECT s.Id, COALESCE(i.DiamP, 0) AS DiamP, COALESCE(i.DiamO, 0) AS DiamO FROM Schem s JOIN UchInfo i ON "
                              "i.IdObject = s.IdObject AND i.Id = s.Id WHERE s.Tip = 2 AND %1 ORDER BY s.Id");
    case 2202:
        // The constant DiamO keeps the columns equal to those of mode 202, though the card has one
        // diameter.
        return QStringLiteral("SELECT s.Id, COALESCE(i.Diam, 0) AS DiamP, 0 AS DiamO FROM Schem s JOIN UchHydroInfo i ON i.IdObject = "
                              "s.IdObject AND i.Id = s.Id WHERE s.Tip = 22 AND %1 ORDER BY s.Id");
    case 2302:
        return QStringLiteral("SELECT s.Id, COALESCE(i.Diam, 0) AS DiamP, 0 AS DiamO FROM Schem s JOIN UchDrainInfo i ON i.IdObject = "
                              "s.IdObject AND i.Id = s.Id WHERE s.Tip = 23 AND %1 ORDER BY s.Id");
    // laying type from the card
    case 204:
        // An unset laying type becomes -1 because 0 is a code in use: the demo data below runs
        // from 0 to 6. The Tip column returned here is the laying type, not the element type of
        // Schem.
        return QStringLiteral("SELECT s.Id, COALESCE(i.ProklType, -1) AS Tip FROM Schem s JOIN UchInfo i ON i.IdObject = s.IdObject AND "
                              "i.Id = s.Id WHERE s.Tip = 2 AND %1 ORDER BY s.Id");
    // flow direction
    case 205: return QStringLiteral("SELECT s.Id, ") + heatLines + QStringLiteral("FROM Schem s ") + heat + QStringLiteral("WHERE s.Tip = 2 AND %1 ORDER BY s.Id");
    // The sign of the flow tells the direction, so it is passed on as stored. The columns are
    // named IsPipe and Rashod here, unlike the supply names of mode 2201.
    case 2205:
        return QStringLiteral("SELECT s.Id, r.IsPipe, COALESCE(r.Rashod, 0) AS Rashod FROM Schem s ") + water
               + QStringLiteral("WHERE s.Tip = 22 AND %1 ORDER BY s.Id");
    case 2305:
        return QStringLiteral("SELECT s.Id, r.IsPipe, COALESCE(r.Rashod, 0) AS Rashod FROM Schem s ") + drain
               + QStringLiteral("WHERE s.Tip = 23 AND %1 ORDER BY s.Id");
    // closed sections of every pipe type
    case 207:
        // One query under group 2 serves all three pipe types. COALESCE takes the first flag that
        // is not NULL, and a pipe without any result row counts as open. The two-argument arg
        // replaces both markers in one pass, so the %1 it inserts survives for the later
        // condition.
        return QStringLiteral("SELECT s.Id FROM Schem s LEFT JOIN RezUch a ON a.IdObject = s.IdObject AND a.Id = s.Id AND a.IdUser = %1 "
                              "LEFT JOIN RezUchHydro b ON b.IdObject = s.IdObject AND b.Id = s.Id AND b.IdUser = %1 "
                              "LEFT JOIN RezUchDrain c ON c.IdObject = s.IdObject AND c.Id = s.Id AND c.IdUser = %1 "
                              "WHERE s.Tip IN (2, 22, 23) AND COALESCE(a.IsClosed, b.IsClosed, c.IsClosed, 0) = 1 AND %2 ORDER BY s.Id")
            .arg(user, QStringLiteral("%1"));
    default: return {};
    }
}

} // namespace

// Turns a colouring group and mode into SQL over one user's results. An empty string means that
// there is no such mode; otherwise the text keeps a single %1 for a further condition on the rows,
// so it is not ready to execute as returned.
QString ResultModeSql(int group, int mode, int idUser)
{
    const QString user = QString::number(idUser);
    // Waste facilities: the capacity, and the inflow of the user's own calculation where there is one.
    if (group == 200 && mode == 1)
        return QStringLiteral("SELECT s.Tip, s.Id, COALESCE(b.Balance, 0) AS Balance, COALESCE(r.Prihod, b.Prihod) AS Prihod FROM Schem s "
                              "LEFT JOIN TKOBalances b ON b.IdObject = s.IdObject AND b.Id = s.Id LEFT JOIN RezTKO r ON r.IdObject = s.IdObject "
                              "AND r.Id = s.Id AND r.IdUser = %1 WHERE s.Tip IN (202, 203, 204) AND (b.Id IS NOT NULL OR r.Id IS NOT NULL) "
                              "AND %2 ORDER BY s.Id")
            .arg(user, QStringLiteral("%1"));
    // Every group other than 1 goes to PipeSql, which answers an unknown one with an empty string.
    return group == 1 ? ConsumerSql(mode, user) : PipeSql(group, mode, user);
}

// Writes hand-made results that show the cases of the colouring modes, the same for every user
// through the cross join with Users. Consumers are found by Cod, so one that is absent is skipped
// without an error. Users and the card rows must exist beforehand, since the cards are only
// updated here.
void SeedDemoCalcResults(SqlDb &db, int idObject)
{
    const QVariantList o{idObject};
    // Consumers of the heating network and its substation, per system: the coefficients below,
    // within and above the tolerance, one not positive; open hot water with and without
    // circulation; the kindergarten without the dependent heating.
    db.Exec(QStringLiteral(
                "INSERT OR REPLACE INTO RezPotrSys (IdObject, IdUser, Id, Sys, Koef, IsCirc, RashodC) "
                "SELECT s.IdObject, u.Id, s.Id, v.column2, v.column3, v.column4, v.column5 FROM Schem s CROSS JOIN Users u JOIN (VALUES "
                "('Жилой дом ул. Северная, 1', 1, 0.5, 0, 0), ('Школа ул. Северная, 3', 1, 1.6, 0, 0), ('ЦТП-1', 1, 1.3, 0, 0), "
                "('Жилой дом ул. Северная, 1', 9, 0, 0, 0), ('Школа ул. Северная, 3', 9, 1.01, 0, 0), "
                "('Детский сад ул. Южная, 2', 9, 0.7, 0, 0), "
                "('Жилой дом ул. Северная, 1', 2, 0.9, 0, 0), ('Школа ул. Северная, 3', 2, 1.1, 0, 0), "
                "('Жилой дом ул. Северная, 1', 5, 0, 0, 2.5), ('Школа ул. Северная, 3', 5, 0, 1, 1), "
                "('Детский сад ул. Южная, 2', 5, 1.2, 1, 1), "
                "('Жилой дом ул. Северная, 1', 19, 1, 0, 0), ('Школа ул. Северная, 3', 19, 1, 0, 0), "
                "('Детский сад ул. Южная, 2', 19, 1, 0, 0)) v ON v.column1 = s.Cod "
                "WHERE s.IdObject = ?"),
            o);
    // The inlet drop sufficient against the elevator and insufficient against the inlet; the
    // return head below the building, above the maximum and normal; reliability below the norm at
    // the school and the substation.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO RezPotr (IdObject, IdUser, Id, Sposob, Napor, Sopr, PerepadElev, NaporN, NaporK, Rashod, P, K) "
                           "SELECT s.IdObject, u.Id, s.Id, v.column2, v.column3, v.column4, v.column5, v.column3, 0, 1, v.column6, "
                           "v.column7 FROM Schem s CROSS JOIN Users u JOIN (VALUES "
                           "('Жилой дом ул. Северная, 1', 0, 160, 30, 10, 0.95, 0.99), "
                           "('Школа ул. Северная, 3', 1, 215, 230, 10, 0.85, 0.99), "
                           "('Детский сад ул. Южная, 2', 1, 170, 5, 10, 0.95, 0.98), "
                           "('ЦТП-1', 0, 0, 0, 0, 0.95, 0.9)) v ON v.column1 = s.Cod WHERE s.IdObject = ?"),
            o);
    // With the ground at 150, the heads 160, 215 and 170 stored above leave 10, 65 and 20. Against
    // the heights set next, 20, 10 and 5, the house falls short, the school is far above and the
    // kindergarten is normal. Changing one of these numbers can lose a case.
    db.Exec(QStringLiteral("UPDATE Schem SET Geo = 150 WHERE IdObject = ? AND Tip = 1 AND IdNetwork = 1"), o);
    db.Exec(QStringLiteral("UPDATE PotrInfo SET Visota = CASE (SELECT s.Cod FROM Schem s WHERE s.IdObject = PotrInfo.IdObject AND "
                           "s.Id = PotrInfo.Id) WHEN 'Жилой дом ул. Северная, 1' THEN 20 WHEN 'Школа ул. Северная, 3' THEN 10 ELSE 5 END "
                           "WHERE IdObject = ?"),
            o);
    // Heating pipes in their order (lengths 100 m): specific losses 3, 8, 15 and 30 mm/m; both
    // lines without flow; a supply line alone with and without a loss; no line at all (a closed
    // section); a reversed supply flow; a supply line without flow beside a flowing return line.
    // Diameters 100 to 500 mm, one pipe without; laying codes 0 to 6.
    const QString numbered = QStringLiteral("(SELECT Id, ROW_NUMBER() OVER (ORDER BY Id) AS n FROM Schem WHERE IdObject = ? AND Tip = %1)");
    // The first parameter is the object written to the rows, the second sits inside the numbered
    // subquery. A loss of 0.3 over 100 is 3 mm/m, and 3 is 30 mm/m. A normal return flow is
    // negative, so pipe 9 with -5 and 5 is reversed in both lines. Pipes from 11 on take the ELSE
    // values.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO RezUch (IdObject, IdUser, Id, RashodP, DlinaP, PoteriP, RashodO, DlinaO, PoteriO, "
                           "IsPipeP, IsPipeO, IsClosed) SELECT ?, u.Id, p.Id, "
                           "CASE p.n WHEN 5 THEN 0 WHEN 7 THEN 0 WHEN 8 THEN 0 WHEN 9 THEN -5 WHEN 10 THEN 0 ELSE 10 END, 100, "
                           "CASE p.n WHEN 1 THEN 0.3 WHEN 2 THEN 0.8 WHEN 3 THEN 1.5 WHEN 4 THEN 3 WHEN 6 THEN 1 ELSE 0.2 END, "
                           "CASE WHEN p.n IN (5, 6, 7, 8) THEN 0 WHEN p.n = 9 THEN 5 ELSE -10 END, 100, 0.2, "
                           "p.n <> 8, p.n NOT IN (6, 7, 8), p.n = 8 FROM %1 p CROSS JOIN Users u")
                .arg(numbered.arg(2)),
            {idObject, idObject});
    // The insert gave pipe 10 a return flow of -10; this turns it to 10. With fewer than ten pipes
    // the subquery is NULL and nothing changes.
    db.Exec(QStringLiteral("UPDATE RezUch SET RashodO = 10 WHERE IdObject = ? AND Id = (SELECT Id FROM %1 WHERE n = 10)").arg(numbered.arg(2)),
            {idObject, idObject});
    // Pipe 1 gets 200, pipe 4 gets 500 and pipe 5 gets 100. The subquery stands in the text twice,
    // hence three parameters. SeedDemoCalcInput fills zero diameters with 100, so running it after
    // this would remove the case of pipe 11.
    db.Exec(QStringLiteral("UPDATE UchInfo SET DiamP = (SELECT CASE p.n WHEN 11 THEN 0 ELSE 100 * (1 + p.n % 5) END FROM %1 p WHERE "
                           "p.Id = UchInfo.Id), ProklType = (SELECT p.n % 7 FROM %1 p WHERE p.Id = UchInfo.Id) WHERE IdObject = ?")
                .arg(numbered.arg(2)),
            {idObject, idObject, idObject});
    // Has to follow the update above, whose new diameters it copies, the zero of pipe 11 included.
    db.Exec(QStringLiteral("UPDATE UchInfo SET DiamO = DiamP WHERE IdObject = ?"), o);
    // Water pipes: 10 mm/m forward, 4 mm/m backward and closed, 150 and 300 mm; drainage pipes:
    // below the minimum velocity forward and within the range backward, 200 and 400 mm.
    const auto numberedPipes = [&](int tip, const char *sql) {
        // The statement passed in must be plain Latin-1 and hold exactly two parameters once %1 is
        // replaced: one of its own and the one in the subquery. Both are the object, so their
        // order does not matter.
        db.Exec(QString::fromLatin1(sql).arg(numbered.arg(tip)), {idObject, idObject});
    };
    // Only pipe 2 is closed; any further pipe repeats its backward flow and loss but stays open.
    numberedPipes(22, "INSERT OR REPLACE INTO RezUchHydro (IdObject, IdUser, Id, Rashod, Dlina, Poteri, IsPipe, IsClosed) SELECT ?, u.Id, "
                      "p.Id, CASE p.n WHEN 1 THEN 5 ELSE -3 END, 100, CASE p.n WHEN 1 THEN 1 ELSE 0.4 END, 1, p.n = 2 FROM %1 p "
                      "CROSS JOIN Users u");
    numberedPipes(22, "UPDATE UchHydroInfo SET Diam = (SELECT 150 * p.n FROM %1 p WHERE p.Id = UchHydroInfo.Id) WHERE IdObject = ?");
    // The range is 0.7 to 3, so 0.5 lies below it and 1.2 inside.
    numberedPipes(23, "INSERT OR REPLACE INTO RezUchDrain (IdObject, IdUser, Id, Rashod, IsPipe, Velocity, VelocityMin, VelocityMax) "
                      "SELECT ?, u.Id, p.Id, CASE p.n WHEN 1 THEN 4 ELSE -4 END, 1, CASE p.n WHEN 1 THEN 0.5 ELSE 1.2 END, 0.7, 3 "
                      "FROM %1 p CROSS JOIN Users u");
    numberedPipes(23, "UPDATE UchDrainInfo SET Diam = (SELECT 200 * p.n FROM %1 p WHERE p.Id = UchDrainInfo.Id) WHERE IdObject = ?");
}

// Replaces the stored results of an object with those of a real heating run over a generated
// network. The order matters: old rows go first, then the input is generated, the run is made for
// one user, and its rows are copied to the others. Without a source or a user it returns early,
// leaving the object with no results.
void GenerateCalcResults(SqlDb &db, int idObject)
{
    // Rows left by the demo belong to elements the generated ones replaced.
    for (const char *table : {"RezUch", "RezPotr", "RezPotrSys", "RezUchHydro", "RezUchDrain"})
        db.Exec(QStringLiteral("DELETE FROM %1 WHERE IdObject = ?").arg(QString::fromLatin1(table)), {idObject});
    const int root = GenerateHeatCalcInput(db, idObject);
    // MIN over an empty table still returns a row, holding NULL, so the test below is isNull and
    // not isValid.
    const QVariant first = db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Users"));
    if (root == 0 || first.isNull())
        return;
    // The first user's calculation at -10, copied to every other user.
    QStringList lines;
    // There is no session to report to, so the callbacks do nothing, and the empty check never
    // stops the run. They are given by position: progress, stage, check.
    const TCalcProgress quiet{[](const QString &, const QString &, bool) {}, [](int, const QString &, const QString &, int) {}, [] {}};
    // The two ones are the network and the mode. The messages are collected only for the error
    // text below.
    const int code = RunHeatCalc(db, idObject, first.toInt(), root, 1, 1, TCalcOptions(QStringLiteral("Temp=-10, Ras_Tochnost=0.001, Dol_Poter=20")),
                                 quiet, [&lines](const QString &line) { lines << line; });
    if (code != 0)
        throw std::runtime_error(QStringLiteral("Расчет сгенерированной сети не проведен (код %1): %2")
                                     .arg(code)
                                     .arg(lines.join(QStringLiteral("; ")))
                                     .toStdString());
    // One transaction for the three tables, so the other users never get only a part of the
    // results.
    db.InTransaction([&] {
        // The run is a heating one, so the water and drainage tables cleared above have nothing to
        // copy.
        for (const char *table : {"RezUch", "RezPotr", "RezPotrSys"}) {
            QStringList cols;
            // The columns come from the schema, so a column added to a table is copied without a
            // change here. IdUser is left out because each copy gets its own.
            SqlQuery q(db, QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE name NOT IN ('IdUser')"));
            q.BindAll({QString::fromLatin1(table)});
            while (q.Next())
                cols << q.Value(0).toString();
            // The join puts "r." before each column but the first, which has it from the template:
            // Id and Koef become "r.Id, r.Koef". The last condition keeps the first user's own
            // rows from being rewritten.
            db.Exec(QStringLiteral("INSERT OR REPLACE INTO %1 (IdUser, %2) SELECT u.Id, r.%3 FROM %1 r CROSS JOIN Users u "
                                   "WHERE r.IdObject = ? AND r.IdUser = ? AND u.Id <> r.IdUser")
                        .arg(QString::fromLatin1(table), cols.join(QStringLiteral(", ")), cols.join(QStringLiteral(", r."))),
                    {idObject, first});
        }
    });
    // The card data of the normative losses, once the results are stored.
    SeedGeneratedHeatLossCards(db, idObject);
    // The other sources' schedules (150/70, no heads: the calculation above keeps its one source),
    // so that a loss request of any generated source has its coolant temperatures.
    db.InTransaction([&] {
        // Sources that already have a supply temperature for network 1 are passed over, so an
        // existing schedule is not overwritten.
        SqlQuery q(db, QStringLiteral("SELECT s.Id FROM Schem s WHERE s.IdObject = ? AND s.Tip IN (71, 72) AND s.Id <> ? AND NOT EXISTS ("
                                      "SELECT 1 FROM IstokParams p WHERE p.IdObject = s.IdObject AND p.IdIstok = s.Id AND p.IdNetwork = 1 "
                                      "AND p.Tvod_p IS NOT NULL) ORDER BY s.Id"));
        q.BindAll({idObject, root});
        // The ids are gathered before any seeding, so that the select, which reads IstokParams, is
        // finished when the writing starts.
        QVector<int> sources;
        while (q.Next())
            sources << q.Value(0).toInt();
        for (int id : sources)
            SeedIstokTempGraph(db, idObject, id, 150);
    });
}
